// The main window's areas of what arrives: the text, the tree and the
// message list under the filter bar, with copy and save of documents, the
// views that follow new documents, and the live chart's timer.

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QScrollBar>
#include <QShortcut>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

#include "client/janela_principal.h"
#include "client/texto_qt.h"
#include "platform/clock/clock.h"

namespace kvt::cliente {

namespace {

// Builds a label from UTF-8 source text.
QLabel* rotulo(const char* utf8, QWidget* pai) { return new QLabel(QString::fromUtf8(utf8), pai); }

template <typename W>
W* nomeado(W* w, const char* nome) {
  w->setObjectName(nome);
  return w;
}

// The tree's top items carry the id of their document.
constexpr int kPapelDocumento = Qt::UserRole;

// Mirrors a NoArvore recursively as tree items carrying only the text. acrescentaNo puts the
// document id on the top item.
QTreeWidgetItem* itemDoNo(const NoArvore& no) {
  auto* item = new QTreeWidgetItem(QStringList{qs(no.texto)});
  for (const NoArvore& f : no.filhos) item->addChild(itemDoNo(f));
  return item;
}

// The error reply of the server stands out in the tree and in the list.
void destaca(QTreeWidgetItem* item) {
  item->setForeground(0, QColor(0xB0, 0x00, 0x00));
  QFont f = item->font(0);
  f.setBold(true);
  item->setFont(0, f);
}

// A view follows what is added at its end, unless the user scrolled away.
bool rolagemNoFim(const QAbstractScrollArea* area) {
  // A view counts as at its end when the scroll bar is at its maximum. This includes a view with
  // nothing to scroll, whose maximum is 0.
  const QScrollBar* b = area->verticalScrollBar();
  return b->value() >= b->maximum();
}
void rolaAoFim(QAbstractScrollArea* area) {
  // Item views go through scrollToBottom, and other scroll areas move their bar directly.
  if (auto* lista = qobject_cast<QAbstractItemView*>(area))
    lista->scrollToBottom();  // lays out what waits first
  else
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
}

// Adds to a view and follows its end when it showed it: once for a burst of
// documents, when the burst is over, so that a load run does not lay the
// view out again for every line.
template <typename F>
void acrescentaSeguindo(QAbstractScrollArea* area, F&& acrescenta) {
  // The pending flag lives on the view itself and marks that a scroll to the end is already
  // queued. While it is set, later additions skip the position check. For a burst of 100 lines,
  // the first sees the end and queues one scroll, and the other 99 only append. The queued call
  // then runs once when control returns to the event loop. It is dropped if the view is destroyed
  // first.
  static const char* const kPendente = "kvtSeguePendente";
  const bool pendente = area->property(kPendente).toBool();
  // The decision is taken before adding, because adding raises the maximum and the view would no
  // longer count as at its end.
  const bool seguir = !pendente && rolagemNoFim(area);
  acrescenta();
  if (!seguir) return;
  area->setProperty(kPendente, true);
  QTimer::singleShot(0, area, [area] {
    area->setProperty(kPendente, false);
    rolaAoFim(area);
  });
}

// The path of indexes from the top item down to this one.
std::vector<int> caminhoDoItem(QTreeWidgetItem* item) {
  std::vector<int> caminho;
  // Walks up to the top, collecting each item's index in its parent. Child 2 of child 0 of top
  // item 5 gives {5, 0, 2} after the reverse.
  for (; item->parent(); item = item->parent()) caminho.push_back(item->parent()->indexOfChild(item));
  caminho.push_back(item->treeWidget()->indexOfTopLevelItem(item));
  std::reverse(caminho.begin(), caminho.end());
  return caminho;
}

const QTreeWidgetItem* topoDoItem(const QTreeWidgetItem* item) {
  while (item->parent()) item = item->parent();
  return item;
}

}  // namespace

// Three equal columns, in order: the text of all documents, their tree, and the message list with
// its Limpar button.
QWidget* JanelaPrincipal::montaExibicao() {
  auto* divisor = new QSplitter(Qt::Horizontal, this);
  auto* esquerda = new QWidget(divisor);
  auto* le = new QVBoxLayout(esquerda);
  le->setContentsMargins(0, 0, 0, 0);
  le->addWidget(rotulo("Representação Textual de todos XML recebidos (Válidos e com Erros)", esquerda));
  reXMLRec = nomeado(new QPlainTextEdit(esquerda), "reXMLRec");
  reXMLRec->setReadOnly(true);
  reXMLRec->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  le->addWidget(reXMLRec);

  auto* meio = new QWidget(divisor);
  auto* lm = new QVBoxLayout(meio);
  lm->setContentsMargins(0, 0, 0, 0);
  lm->addWidget(rotulo("Representação em Árvore", meio));
  trvDadosXML = nomeado(new QTreeWidget(meio), "trvDadosXML");
  trvDadosXML->setHeaderHidden(true);
  trvDadosXML->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(trvDadosXML, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) { menuArvore(p); });
  // WidgetShortcut makes Ctrl+C and Ctrl+Shift+C act only while the tree has focus.
  auto* copiarNo = new QShortcut(QKeySequence::Copy, trvDadosXML, nullptr, nullptr, Qt::WidgetShortcut);
  connect(copiarNo, &QShortcut::activated, this, [this] { copiaNo(trvDadosXML->currentItem()); });
  auto* copiarDoc = new QShortcut(QKeySequence("Ctrl+Shift+C"), trvDadosXML, nullptr, nullptr, Qt::WidgetShortcut);
  connect(copiarDoc, &QShortcut::activated, this, [this] { copiaDocumento(trvDadosXML->currentItem()); });
  lm->addWidget(trvDadosXML);

  auto* direita = new QWidget(divisor);
  auto* ld = new QVBoxLayout(direita);
  ld->setContentsMargins(0, 0, 0, 0);
  ld->addWidget(rotulo("Mensagens", direita));
  lberro = nomeado(new QListWidget(direita), "lberro");
  // long lines wrap instead of running out of sight
  lberro->setWordWrap(true);
  // Adjust lays the items out again on resize, so wrapped lines follow the list's width.
  lberro->setResizeMode(QListView::Adjust);
  lberro->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  ld->addWidget(lberro);
  btn_Limpar = nomeado(new QPushButton("Limpar", direita), "btn_Limpar");
  ld->addWidget(btn_Limpar);

  divisor->setChildrenCollapsible(false);
  divisor->setStretchFactor(0, 3);
  divisor->setStretchFactor(1, 3);
  divisor->setStretchFactor(2, 3);
  return divisor;
}

QWidget* JanelaPrincipal::montaFiltro() {
  auto* barra = nomeado(new QWidget(this), "barraFiltro");
  edFiltroCodMsg = nomeado(new QLineEdit(barra), "edFiltroCodMsg");
  edFiltroCodMsg->setMaximumWidth(80);
  edFiltroIdTerminal = nomeado(new QLineEdit(barra), "edFiltroIdTerminal");
  edFiltroIdTerminal->setMaximumWidth(110);
  edFiltroIdTerminal->setToolTip(QString::fromUtf8("Hexadecimal como no documento, ou o valor decimal"));
  edFiltroTexto = nomeado(new QLineEdit(barra), "edFiltroTexto");
  edFiltroTexto->setPlaceholderText(QString::fromUtf8("qualquer texto do documento"));
  btnLimparFiltro = nomeado(new QPushButton("Limpar filtro", barra), "btnLimparFiltro");
  lbFiltro = nomeado(new QLabel(barra), "lbFiltro");
  btnSalvarRecebidos = nomeado(new QPushButton("&Salvar recebidos...", barra), "btnSalvarRecebidos");
  auto* l = new QHBoxLayout(barra);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(rotulo("Filtro:  CodMsg", barra));
  l->addWidget(edFiltroCodMsg);
  l->addWidget(rotulo("IdTerminal", barra));
  l->addWidget(edFiltroIdTerminal);
  l->addWidget(rotulo("Texto", barra));
  l->addWidget(edFiltroTexto, 1);
  l->addWidget(btnLimparFiltro);
  l->addWidget(lbFiltro);
  l->addWidget(btnSalvarRecebidos);
  // Every keystroke reapplies the filter. Limpar filtro clears each field, and each clear
  // reapplies it through textChanged.
  for (QLineEdit* e : {edFiltroCodMsg, edFiltroIdTerminal, edFiltroTexto})
    connect(e, &QLineEdit::textChanged, this, [this] { aplicaFiltro(); });
  connect(btnLimparFiltro, &QPushButton::clicked, this, [this] {
    for (QLineEdit* e : {edFiltroCodMsg, edFiltroIdTerminal, edFiltroTexto}) e->clear();
  });
  connect(btnSalvarRecebidos, &QPushButton::clicked, this, [this] { btnSalvarRecebidosClick(); });
  return barra;
}

FiltroDocumentos JanelaPrincipal::filtro() const {
  return {cp(edFiltroCodMsg->text()), cp(edFiltroIdTerminal->text()), cp(edFiltroTexto->text())};
}

// A top item shows when the filter is empty or its document is found and accepted, so under a
// non-empty filter an item whose document is gone is hidden. A list line with no matching info
// entry is judged with no document, and one beyond the session's lines is judged as empty text.
void JanelaPrincipal::aplicaFiltro() {
  const FiltroDocumentos f = filtro();
  const DocumentosExibidos& docs = sessao_->documentos();
  // views that showed their end show it again under the new filter
  const bool seguirArvore = rolagemNoFim(trvDadosXML), seguirLista = rolagemNoFim(lberro);
  for (int i = 0; i < trvDadosXML->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = trvDadosXML->topLevelItem(i);
    const DocumentoExibido* d = docs.documento(item->data(0, kPapelDocumento).toLongLong());
    item->setHidden(!(f.vazio() || (d && f.aceita(*d))));
  }
  const std::vector<LinhaMensagem>& info = sessao_->lberroInfo();
  for (int i = 0; i < lberro->count(); ++i) {
    const std::size_t k = static_cast<std::size_t>(i);
    const DocumentoExibido* d = k < info.size() ? docs.documento(info[k].documento) : nullptr;
    lberro->item(i)->setHidden(!f.aceitaLinha(k < sessao_->lberro().size() ? sessao_->lberro()[k] : "", d));
  }
  if (seguirArvore) trvDadosXML->scrollToBottom();
  if (seguirLista) lberro->scrollToBottom();
  // The count appears only under an active filter, for example "3 de 10 documentos".
  lbFiltro->setText(f.vazio() ? QString()
                              : QString::fromUtf8("%1 de %2 documentos").arg(contaVisiveis()).arg(trvDadosXML->topLevelItemCount()));
}

int JanelaPrincipal::contaVisiveis() const {
  int n = 0;
  for (int i = 0; i < trvDadosXML->topLevelItemCount(); ++i) n += !trvDadosXML->topLevelItem(i)->isHidden();
  return n;
}

void JanelaPrincipal::acrescentaTexto(const std::string& t) {
  QString texto = qs(t);
  // CRLF becomes a single newline before insertion.
  texto.replace("\r\n", "\n");
  acrescentaSeguindo(reXMLRec, [&] {
    // A separate cursor at the document's end appends without moving the user's cursor or
    // selection.
    QTextCursor fim(reXMLRec->document());
    fim.movePosition(QTextCursor::End);
    fim.insertText(texto);
  });
}

void JanelaPrincipal::acrescentaMensagem(const std::string& linha, std::int64_t documento, bool destaque) {
  auto* item = new QListWidgetItem(qs(linha));
  if (destaque) item->setForeground(QColor(0xB0, 0x00, 0x00));
  // The current filter is applied on arrival, so a new line that does not match starts hidden.
  const FiltroDocumentos f = filtro();
  const DocumentoExibido* d = sessao_->documentos().documento(documento);
  acrescentaSeguindo(lberro, [&] {
    lberro->addItem(item);
    if (!f.vazio()) item->setHidden(!f.aceitaLinha(linha, d));
  });
}

void JanelaPrincipal::menuArvore(const QPoint& ponto) {
  // The menu opens only over an item.
  QTreeWidgetItem* item = trvDadosXML->itemAt(ponto);
  if (!item) return;
  QMenu menu(this);
  menu.addAction(QString::fromUtf8("Copiar nó"), this, [this, item] { copiaNo(item); });
  menu.addAction("Copiar documento", this, [this, item] { copiaDocumento(item); });
  menu.exec(trvDadosXML->viewport()->mapToGlobal(ponto));
}

// Maps the item's index path into the session's NoArvore tree and copies TextoDoNo of that node,
// rather than the widget's text. A path that leaves the session's tree copies nothing.
void JanelaPrincipal::copiaNo(QTreeWidgetItem* item) {
  if (!item) return;
  const std::vector<int> caminho = caminhoDoItem(item);
  const auto& topos = sessao_->trvDadosXML().topos();
  if (caminho.empty() || caminho[0] < 0 || static_cast<std::size_t>(caminho[0]) >= topos.size()) return;
  const NoArvore* no = &topos[static_cast<std::size_t>(caminho[0])];
  for (std::size_t i = 1; i < caminho.size(); ++i) {
    if (caminho[i] < 0 || static_cast<std::size_t>(caminho[i]) >= no->filhos.size()) return;
    no = &no->filhos[static_cast<std::size_t>(caminho[i])];
  }
  QGuiApplication::clipboard()->setText(qs(TextoDoNo(*no)));
}

void JanelaPrincipal::copiaDocumento(QTreeWidgetItem* item) {
  if (!item) return;
  // The document comes from the id on the item's top-level ancestor, so any node copies its whole
  // document. An unknown id copies nothing.
  const DocumentoExibido* d =
      sessao_->documentos().documento(topoDoItem(item)->data(0, kPapelDocumento).toLongLong());
  if (d) QGuiApplication::clipboard()->setText(qs(d->texto));
}

void JanelaPrincipal::btnSalvarRecebidosClick() {
  // QPointer becomes null when the dialog deletes itself on close, which lets the next click open
  // a new one. Until then, clicks are ignored.
  if (dialogoSalvar_) return;
  dialogoSalvar_ = new QFileDialog(this, QString::fromUtf8("Salvar os documentos recebidos"),
                                   QString::fromStdString(programDir_),
                                   "Arquivos XML (*.xml);;Arquivos Texto (*.txt);;Todos Arquivos (*.*)");
  dialogoSalvar_->setObjectName("dlgSalvar");
  dialogoSalvar_->setAcceptMode(QFileDialog::AcceptSave);
  dialogoSalvar_->setDefaultSuffix("xml");
  dialogoSalvar_->setAttribute(Qt::WA_DeleteOnClose);
  // fileSelected fires only when the user accepts a file, with the default suffix "xml" added when
  // none was typed.
  connect(dialogoSalvar_, &QFileDialog::fileSelected, this,
          [this](const QString& f) { salvaRecebidos(f.toStdString()); });
  dialogoSalvar_->open();
}

// Writes the text of the received documents that the current filter accepts. On success, it
// records a message with their count and the path.
bool JanelaPrincipal::salvaRecebidos(const std::string& caminho) {
  const FiltroDocumentos f = filtro();
  std::string erro;
  if (!SalvaArquivo(caminho, sessao_->documentos().TextoRecebidos(f), erro)) {
    mostraCaixa(true, "Aviso", erro);
    return false;
  }
  sessao_->registraMensagem(std::to_string(sessao_->documentos().contaRecebidos(f)) +
                            " documentos recebidos salvos em " + caminho);
  return true;
}

// The chart gets the session's per-second series as of the current tick count.
void JanelaPrincipal::tmrGraficoTimer() { graficoTaxa->mostra(sessao_->taxaRecepcao().serie(clk::tickCount())); }

void JanelaPrincipal::acrescentaNo(const NoArvore& no) {
  QTreeWidgetItem* item = itemDoNo(no);
  // The id on the top item is what the filter, Copiar documento and the counter use to find the
  // document.
  item->setData(0, kPapelDocumento, QVariant::fromValue<qlonglong>(no.documento));
  const DocumentoExibido* d = sessao_->documentos().documento(no.documento);
  // Only received documents that are server error replies are highlighted.
  if (d && d->recebido && d->erroServidor()) destaca(item);
  const FiltroDocumentos f = filtro();
  acrescentaSeguindo(trvDadosXML, [&] {
    trvDadosXML->addTopLevelItem(item);
    // A document that cannot be found is hidden under an active filter, as in aplicaFiltro.
    if (!f.vazio()) item->setHidden(!(d && f.aceita(*d)));
  });
  // The "n de m documentos" label is refreshed only while a filter is active, because an empty
  // filter shows no count.
  if (!f.vazio())
    lbFiltro->setText(QString::fromUtf8("%1 de %2 documentos").arg(contaVisiveis()).arg(trvDadosXML->topLevelItemCount()));
}

}  // namespace kvt::cliente
