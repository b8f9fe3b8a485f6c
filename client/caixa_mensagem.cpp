/*
 * Shows a modal message box: a critical icon for Erro or a warning icon otherwise, beside
 * selectable plain text in a scroll area, with an OK button. ajustaTamanho sizes the dialog to its
 * text, capped at kFracaoTela of the available screen, so long texts scroll instead of growing
 * past it.
 */
#include "client/caixa_mensagem.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace kvt::cliente {

namespace {

// The width a line of text may take before it wraps.
constexpr int kLarguraTexto = 560;

}  // namespace

CaixaMensagem::CaixaMensagem(Tipo tipo, const QString& titulo, const QString& texto, QWidget* parent)
    : QDialog(parent), tipo_(tipo) {
  setObjectName("caixaMensagem");
  setWindowTitle(titulo);
  setModal(true);
  auto* icone = new QLabel(this);
  const QStyle::StandardPixmap p = tipo == Tipo::Erro ? QStyle::SP_MessageBoxCritical : QStyle::SP_MessageBoxWarning;
  icone->setPixmap(style()->standardIcon(p).pixmap(32, 32));
  icone->setAlignment(Qt::AlignTop);
  lbTexto = new QLabel(texto);
  lbTexto->setObjectName("lbTexto");
  // Plain text, so markup characters in the message are shown as written.
  lbTexto->setTextFormat(Qt::PlainText);
  lbTexto->setWordWrap(true);
  lbTexto->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  lbTexto->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  rolagem = new QScrollArea(this);
  rolagem->setObjectName("rolagem");
  rolagem->setFrameShape(QFrame::NoFrame);
  rolagem->setWidgetResizable(true);
  // Only vertical scrolling is offered: the text wraps to the width, and the label resizes with
  // the area.
  rolagem->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  rolagem->setWidget(lbTexto);
  btnOk = new QPushButton("OK", this);
  btnOk->setObjectName("btnOk");
  btnOk->setDefault(true);
  // OK accepts the dialog; being the default button, Enter does the same.
  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);

  auto* corpo = new QHBoxLayout;
  corpo->addWidget(icone);
  corpo->addWidget(rolagem, 1);
  auto* botoes = new QHBoxLayout;
  botoes->addStretch();
  botoes->addWidget(btnOk);
  auto* tudo = new QVBoxLayout(this);
  tudo->addLayout(corpo, 1);
  tudo->addLayout(botoes);
  ajustaTamanho();
}

void CaixaMensagem::ajustaTamanho() {
  // Uses the parent's screen when there is one, and falls back to a fixed 800 by 600 rectangle
  // when no screen is found.
  QScreen* tela = parentWidget() ? parentWidget()->screen() : QApplication::primaryScreen();
  const QRect livre = tela ? tela->availableGeometry() : QRect(0, 0, 800, 600);
  const QSize maximo(static_cast<int>(livre.width() * kFracaoTela), static_cast<int>(livre.height() * kFracaoTela));
  setMaximumSize(maximo);
  // the text as wide as it needs up to a line's width, as tall as it needs
  // up to what the screen leaves; beyond that it scrolls
  const int largura = std::min(lbTexto->sizeHint().width(), kLarguraTexto);
  // The wrapped height at that width; a text wider than 560 is measured wrapped at 560.
  const int altura = lbTexto->heightForWidth(largura);
  const int barra = rolagem->verticalScrollBar()->sizeHint().width();
  const int folga = 120;  // icon, button row and margins
  // The width adds room for the scroll bar; the height is at least 16 and at most what the screen
  // cap leaves after the 120-pixel allowance.
  rolagem->setMinimumSize(std::min(largura + barra, maximo.width() - folga),
                          std::clamp(altura, 16, std::max(16, maximo.height() - folga)));
  adjustSize();
}

}  // namespace kvt::cliente
