#pragma once

// The warning and error boxes of KVTClient. A long text (a template that no
// longer matches, a document with errors) scrolls inside the box, which never
// grows past the screen it opens on.

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

namespace kvt::cliente {

class CaixaMensagem : public QDialog {
  Q_OBJECT

 public:
  enum class Tipo { Aviso, Erro };
  // Share of the screen's free area the box may take at most.
  static constexpr double kFracaoTela = 0.8;

  CaixaMensagem(Tipo tipo, const QString& titulo, const QString& texto, QWidget* parent = nullptr);

  Tipo tipo() const { return tipo_; }
  QString text() const { return lbTexto->text(); }

  QLabel* lbTexto;
  QScrollArea* rolagem;
  QPushButton* btnOk;

 private:
  void ajustaTamanho();

  Tipo tipo_;
};

}  // namespace kvt::cliente
