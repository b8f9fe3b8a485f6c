// The main window offscreen, as a user meets it: its size, the boxes, the
// log-in window's cancel, what a lost connection and a refused log-in show,
// the reconnection, the filter bar, copy and save of received documents and
// the live chart. Against a server on a real socket of 127.0.0.1.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include "client/janela_login.h"
#include "client/janela_principal.h"
#include "client/texto_qt.h"
#include "platform/clock/clock.h"
#include "platform/text/cp1252.h"
#include "tests/client/janela_apoio.h"
#include "tests/client/servidor_falso.h"
#include "tests/support/temp_dir.h"

using namespace kvt;
using namespace kvt::cliente;
using namespace kvt::text::literals;
using test::abreJanela;
using test::caixaAberta;
using test::fotografa;

namespace {

// The fixture's conecta waits only for the session to report a connection. Log-in tests would
// otherwise block, because sending stays disabled until the log-in is accepted.
struct JanelaFixture : ::testing::Test {
  test::TempDir dir;
  test::ServidorFalso servidor;
  std::unique_ptr<JanelaPrincipal> j;

  void abre(const std::string& extra = "") {
    test::writeFile(dir.file("KVTCLIENT.INI"), "[Geral]\r\nPorta=" + servidor.porta() + "\r\n" + extra);
    j = abreJanela(dir.path().string());
  }
  void conecta() {
    QTest::mouseClick(j->btnConnect, Qt::LeftButton);
    ASSERT_TRUE(servidor.esperaConexao());
    ASSERT_TRUE(QTest::qWaitFor([&] { return j->sessao().conectado(); }, 5000));
  }
  // Sends and waits until the window took every document.
  void envia(const std::string& documentos, int quantos) {
    // The wait is measured from the count before sending, so earlier documents do not end it
    // early.
    const auto antes = j->sessao().NumXMLRecebidos();
    servidor.envia(documentos);
    ASSERT_TRUE(QTest::qWaitFor([&] { return j->sessao().NumXMLRecebidos() >= antes + quantos; }, 5000));
    QTest::qWait(1);  // the views follow once the burst is over
  }
  // The list must not be empty when this is called.
  QString ultimaMensagem() const { return j->lberro->item(j->lberro->count() - 1)->text(); }
  // The log-in window: type and leave it by the given way.
  void preencheLogin(const char* operador, const char* senha) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return j->frmLogin() != nullptr; }, 5000));
    QTest::keyClicks(j->frmLogin()->edOperador, operador);
    QTest::keyClicks(j->frmLogin()->edSenha, senha);
  }
  // Builds a -58 log-in reply with the spacing of a real one. LoginOperador is added only when a
  // login is given, and sts 0 means accepted.
  static std::string resposta58(const std::string& nome, int sts, const std::string& login = "") {
    return test::teleEvento(" <DataHoraEm> 02/01/2024 </DataHoraEm>  <CodMsg> -58 </CodMsg> " +
                            (login.empty() ? "" : " <LoginOperador> " + login + " </LoginOperador> ") +
                            " <NomeOperador> " + nome + " </NomeOperador>  <StsLogin> " + std::to_string(sts) +
                            " </StsLogin>");
  }
};

// The search restarts one character past each match, so overlapping matches count: "aa" in "aaa"
// gives 2.
int conta(const std::string& texto, const std::string& trecho) {
  int n = 0;
  for (auto p = texto.find(trecho); p != std::string::npos; p = texto.find(trecho, p + 1)) ++n;
  return n;
}

// Every control of the area has at least the room it asks for and lies
// inside its parent: nothing is cut.
void esperaInteiro(QWidget* area) {
  // Hidden and parentless widgets are skipped. So are widgets inside a scroll area, either
  // directly or as children of its viewport, and tool buttons such as the tab bar's scroll arrows.
  for (QWidget* w : area->findChildren<QWidget*>()) {
    if (!w->isVisible() || w->parentWidget() == nullptr) continue;
    const bool controle = qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w) ||
                          qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QGroupBox*>(w) ||
                          qobject_cast<QAbstractScrollArea*>(w);
    if (!controle || qobject_cast<QAbstractScrollArea*>(w->parentWidget()) ||
        qobject_cast<QAbstractScrollArea*>(w->parentWidget()->parentWidget()) || qobject_cast<QToolButton*>(w))
      continue;
    // Failure messages name the widget by its object name, or by its class when it has none.
    const QString nome = w->objectName().isEmpty() ? QString(w->metaObject()->className()) : w->objectName();
    const QSize minimo = w->minimumSizeHint();
    // Widgets with no valid minimum size hint are checked only for lying inside their parent.
    if (minimo.isValid()) {
      EXPECT_GE(w->width(), minimo.width()) << nome.toStdString();
      EXPECT_GE(w->height(), minimo.height()) << nome.toStdString();
    }
    EXPECT_TRUE(w->parentWidget()->rect().contains(w->geometry())) << nome.toStdString();
  }
}

}  // namespace

TEST_F(JanelaFixture, AtItsDefaultSizeEveryTabAndEveryAreaIsWhole) {
  abre();
  // The window opens at its default size.
  EXPECT_EQ(j->size(), j->tamanhoPadrao());
  const QRect tela = j->screen()->availableGeometry();
  // no larger than the screen unless the window cannot be smaller
  EXPECT_EQ(j->width(), std::max(j->minimumSizeHint().width(), std::min(1280, tela.width())));
  EXPECT_EQ(j->height(), std::max(j->minimumSizeHint().height(), std::min(860, tela.height())));

  QTabBar* abas = j->PG_Comandos->tabBar();
  // The tab bar shows its scroll arrows only when the tabs do not fit, so arrows that stay hidden
  // mean every tab fits.
  for (QToolButton* b : abas->findChildren<QToolButton*>()) EXPECT_FALSE(b->isVisible());  // no scroll arrows
  for (int i = 0; i < abas->count(); ++i) {
    const QRect r = abas->tabRect(i);
    EXPECT_TRUE(abas->rect().contains(r)) << abas->tabText(i).toStdString();
    // Each tab must be at least as wide as its text.
    EXPECT_GE(r.width(), abas->fontMetrics().horizontalAdvance(abas->tabText(i))) << abas->tabText(i).toStdString();
  }
  esperaInteiro(j.get());
  // The interval field must fit five digits.
  EXPECT_GE(j->edIntervalo->width(), j->edIntervalo->fontMetrics().horizontalAdvance("99999"));
  // "Mensagens": a long line wraps, nothing runs out of sight
  j->sessao().registraMensagem("Conexão com o KVT 127.0.0.1:12000 perdida às 10:11:12 (the remote host closed the "
                               "connection); reconectando em 5 s"_cp);
  QTest::qWait(1);
  // A horizontal scroll range of 0 means the long line was wrapped rather than cut.
  EXPECT_EQ(j->lberro->horizontalScrollBar()->maximum(), 0);
  EXPECT_LE(j->lberro->visualItemRect(j->lberro->item(j->lberro->count() - 1)).width(), j->lberro->viewport()->width());
  // SCOPED_TRACE labels each failure with the tab it occurred on.
  for (int i = 0; i < kNumAbas; ++i) {
    j->PG_Comandos->setCurrentIndex(i);
    SCOPED_TRACE(abas->tabText(i).toStdString());
    esperaInteiro(j->PG_Comandos->currentWidget());
  }
  // "Mensagens" with the most fields it shows
  j->PG_Comandos->setCurrentWidget(j->PG_Comandos->pagina(Aba::Mensagens));
  // Of the message kinds, the free message shows the most fields.
  j->PG_Comandos->cbMensagem->setCurrentIndex(static_cast<int>(TipoMensagem::Livre));
  esperaInteiro(j->PG_Comandos->TS_Mensagem);
  // "Configurações" with the stop-list group shown
  j->PG_Comandos->setCurrentWidget(j->PG_Comandos->pagina(Aba::Configuracoes));
  // The -28 item is found by its prefix. The short wait lets the layout settle once the group is
  // shown.
  j->PG_Comandos->cmb_configuracoes->setCurrentIndex(j->PG_Comandos->cmb_configuracoes->findText("-28", Qt::MatchStartsWith));
  QTest::qWait(10);
  esperaInteiro(j->PG_Comandos->pagina(Aba::Configuracoes));
}

TEST_F(JanelaFixture, ErrorsNameTheTabAndTheFieldAndALongTemplateScrollsInsideTheBox) {
  abre();
  conecta();
  // an empty IdTerminal
  j->edidterminal->clear();
  QTest::mouseClick(j->btnEnviar, Qt::LeftButton);
  CaixaMensagem* caixa = caixaAberta(*j);
  ASSERT_NE(caixa, nullptr);
  EXPECT_EQ(caixa->text(), qs("Aba \"Telecomandos Normais\", campo \"IdTerminal\": está vazio; digite um número "
                              "inteiro."_cp));
  test::fechaCaixas(*j);
  j->edidterminal->setText("123456");

  // a template of three hundred lines with a format out of step in its middle
  j->PG_Comandos->setCurrentWidget(j->PG_Comandos->pagina(Aba::Controle));
  QString modelo = "<Telecomando>\n";
  for (int i = 0; i < 150; ++i) modelo += QString("  <Linha%1>x</Linha%1>\n").arg(i);
  modelo += "  <CodMsg>%d</CodMsg>\n";
  for (int i = 0; i < 150; ++i) modelo += QString("  <Fim%1>x</Fim%1>\n").arg(i);
  modelo += "</Telecomando>";
  j->PG_Comandos->mem_controle->setPlainText(modelo);
  QTest::mouseClick(j->btnEnviar, Qt::LeftButton);
  caixa = caixaAberta(*j);
  ASSERT_NE(caixa, nullptr);
  EXPECT_TRUE(caixa->text().startsWith(qs("Aba \"Telecomandos de Controle\": o modelo não corresponde mais aos "
                                          "valores da aba; o formato \"%d\" da linha 152 é inválido"_cp)))
      << caixa->text().toStdString();
  QTest::qWait(20);
  const QRect tela = caixa->screen()->availableGeometry();
  // The box never grows past the screen. Its text scrolls inside rolagem, and the Ok button stays
  // in view.
  EXPECT_LE(caixa->frameGeometry().height(), tela.height());
  EXPECT_LE(caixa->frameGeometry().width(), tela.width());
  EXPECT_GT(caixa->rolagem->verticalScrollBar()->maximum(), 0);  // the text scrolls
  EXPECT_TRUE(caixa->btnOk->isVisible());
  fotografa(*caixa, "kvtclient-erro-modelo.png");
  test::fechaCaixas(*j);
  // Both sends were refused, so nothing went out.
  EXPECT_EQ(j->sessao().NumXMLEnviados(), 0);
}

TEST_F(JanelaFixture, EscapeOrTheTitleBarsCloseCancelTheLogIn) {
  abre("EnviarLogin=SIM\r\n");
  conecta();
  preencheLogin("ADMIN", "admin");
  // Escape closes the log-in window without sending anything.
  QTest::keyClick(j->frmLogin(), Qt::Key_Escape);
  ASSERT_TRUE(QTest::qWaitFor([&] { return j->frmLogin() == nullptr; }, 2000));

  QTest::mouseClick(j->btnLogin, Qt::LeftButton);
  preencheLogin("ADMIN", "admin");
  j->frmLogin()->close();  // the title bar's close
  ASSERT_TRUE(QTest::qWaitFor([&] { return j->frmLogin() == nullptr; }, 2000));
  QTest::qWait(50);
  // Neither way of leaving the window sent anything, and the session is not waiting for a log-in
  // reply.
  EXPECT_TRUE(servidor.recebido.empty()) << servidor.recebido;
  EXPECT_FALSE(j->sessao().aguardandoRespostaLogin());

  QTest::mouseClick(j->btnLogin, Qt::LeftButton);
  preencheLogin("ADMIN", "admin");
  QTest::mouseClick(j->frmLogin()->btnEnviar, Qt::LeftButton);
  // Only the window's send button sends the log-in.
  EXPECT_TRUE(servidor.esperaRecebido("<LoginOperador>ADMIN</LoginOperador>"));
}

TEST_F(JanelaFixture, ARefusedLogInAndALostConnectionShowAndTheConnectionComesBackWithTheLogIn) {
  // The reconnection message below reports the 7 s set by IntervaloReconexao.
  abre("EnviarLogin=SIM\r\nReconexaoAutomatica=Sim\r\nIntervaloReconexao=7\r\n");
  conecta();
  // The status bar shows that the connection is waiting for a log-in.
  EXPECT_TRUE(j->lbSituacao->text().contains("aguardando o login"));
  preencheLogin("ADMIN", "errada");
  QTest::mouseClick(j->frmLogin()->btnEnviar, Qt::LeftButton);
  // The password goes out in upper case.
  ASSERT_TRUE(servidor.esperaRecebido("<Senha>ERRADA</Senha>"));
  // the server answers a wrong password with nothing: the wait ends
  EXPECT_TRUE(j->sessao().aguardandoRespostaLogin());
  // Calling the slot directly ends the wait without the 10 s passing. The status bar and the list
  // report it, the list line in red, and the log-in button returns.
  j->sessao().tmrLoginTimer();
  const QString semResposta = qs("O KVT não confirmou o login de ADMIN em 10 s"_cp);
  EXPECT_TRUE(j->lbSituacao->text().startsWith(semResposta)) << j->lbSituacao->text().toStdString();
  EXPECT_TRUE(ultimaMensagem().startsWith(semResposta));
  EXPECT_EQ(j->lberro->item(j->lberro->count() - 1)->foreground().color(), QColor(0xB0, 0x00, 0x00));
  EXPECT_TRUE(j->btnLogin->isVisible());
  EXPECT_FALSE(j->btnEnviar->isEnabled());

  // another connection's log-in while this one waits is not this one's
  QTest::mouseClick(j->btnLogin, Qt::LeftButton);
  preencheLogin("ADMIN", "admin");
  QTest::mouseClick(j->frmLogin()->btnEnviar, Qt::LeftButton);
  ASSERT_TRUE(servidor.esperaRecebido("<Senha>ADMIN</Senha>"));
  // This reply names SUPERVISOR while the log-in for ADMIN is still waiting, so the client ignores
  // it.
  envia(resposta58("Supervisor", 0, "SUPERVISOR"), 1);
  EXPECT_FALSE(j->btnEnviar->isEnabled());
  EXPECT_TRUE(j->lb_login->text().isEmpty());
  EXPECT_EQ(ultimaMensagem(), qs("Resposta de login de outra conexão ignorada (Operador [supervisor])"_cp));
  envia(resposta58("Administrador", 0), 1);  // this server names no log-in: the one in wait is this one's
  EXPECT_TRUE(j->btnEnviar->isEnabled());
  EXPECT_EQ(j->lb_login->text(), "Operador [administrador]");
  EXPECT_TRUE(j->lbSituacao->text().endsWith("Operador [administrador]"));
  envia(resposta58("Supervisor", 0), 1);  // after it, a -58 is another connection's
  EXPECT_EQ(j->lb_login->text(), "Operador [administrador]");

  // the server goes away: the status bar and the list say so, no box, and
  // the reconnection waits its interval
  servidor.conexao->close();
  servidor.conexao = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] { return j->btnConnect->text() == "&Conectar"; }, 5000));
  // The status names the server's address and port and the time the connection was lost.
  EXPECT_TRUE(j->lbSituacao->text().contains(qs("Conexão com o KVT 127.0.0.1:"_cp + servidor.porta() + " perdida às"_cp)))
      << j->lbSituacao->text().toStdString();
  EXPECT_TRUE(j->lbSituacao->text().endsWith("reconectando em 7 s"));
  EXPECT_TRUE(ultimaMensagem().contains("perdida"));
  EXPECT_EQ(caixaAberta(*j), nullptr);
  // The key is on, so a reconnection is scheduled instead of the connection being left closed.
  ASSERT_TRUE(j->sessao().reconexaoAgendada());

  servidor.recebido.clear();
  // Calling the slot reconnects at once instead of after 7 s. The last accepted credentials are
  // sent again without the window.
  j->sessao().tmrReconexaoTimer();
  ASSERT_TRUE(servidor.esperaConexao());
  // the accepted log-in goes again by itself, no log-in window
  ASSERT_TRUE(servidor.esperaRecebido("<LoginOperador>ADMIN</LoginOperador><Senha>ADMIN</Senha>"));
  EXPECT_EQ(j->frmLogin(), nullptr);
  envia(resposta58("Administrador", 0), 1);
  EXPECT_TRUE(j->btnEnviar->isEnabled());
  bool reconectado = false;
  // The list records the reconnection.
  for (int i = 0; i < j->lberro->count(); ++i) reconectado |= j->lberro->item(i)->text().startsWith("Reconectado ao KVT");
  EXPECT_TRUE(reconectado);

  // a user's "&Desconectar" is no loss: no reconnection
  QTest::mouseClick(j->btnConnect, Qt::LeftButton);
  EXPECT_FALSE(j->sessao().reconexaoAgendada());
  EXPECT_EQ(j->lbSituacao->text(), "Desconectado");
}

TEST_F(JanelaFixture, WithoutTheKeyALostConnectionIsShownAndNotReopened) {
  // The INI lacks the reconnection key here, so a lost connection is only reported.
  abre();
  conecta();
  servidor.conexao->close();
  ASSERT_TRUE(QTest::qWaitFor([&] { return j->btnConnect->text() == "&Conectar"; }, 5000));
  EXPECT_TRUE(j->lbSituacao->text().contains("perdida"));
  EXPECT_FALSE(j->sessao().reconexaoAgendada());
}

TEST_F(JanelaFixture, FilterBarErrorRepliesStandOutViewsFollowCopyAndSave) {
  abre();
  conecta();
  // b is a -40 error reply whose MsgErro holds escaped angle brackets. c carries an accented word.
  // Both b and c have IdTerminal 1000.
  const std::string a = test::teleEvento("<CodMsg> 5 </CodMsg> <Evento> 30 </Evento> <IdTerminal> 1E240 </IdTerminal>");
  const std::string b = test::teleEvento(
      " <DataHoraEm> 02/01/2024 </DataHoraEm> <CodMsg> -40</CodMsg>  <IdTerminal> 1000 </IdTerminal> <MsgErro> Tag "
      "&lt;IdTerminal&gt; está em branco </MsgErro>"_cp);
  const std::string c = test::teleEvento("<CodMsg> 5 </CodMsg> <IdTerminal> 1000 </IdTerminal> <Texto>Baú</Texto>"_cp);
  envia(a + b + c, 3);
  ASSERT_EQ(j->trvDadosXML->topLevelItemCount(), 3);

  // the error reply stands out, in the tree and with its words in the list
  QTreeWidgetItem* erro = j->trvDadosXML->topLevelItem(1);
  EXPECT_TRUE(erro->font(0).bold());
  EXPECT_EQ(erro->foreground(0).color(), QColor(0xB0, 0x00, 0x00));
  EXPECT_FALSE(j->trvDadosXML->topLevelItem(0)->font(0).bold());
  QListWidgetItem* linhaErro = nullptr;
  for (int i = 0; i < j->lberro->count(); ++i)
    if (j->lberro->item(i)->text().startsWith("Erro do KVT (-40): ")) linhaErro = j->lberro->item(i);
  ASSERT_NE(linhaErro, nullptr);
  // The list line quotes MsgErro with its entities decoded, lower-cased and trimmed.
  EXPECT_EQ(linhaErro->text(), qs("Erro do KVT (-40): tag <idterminal> está em branco"_cp));
  EXPECT_EQ(linhaErro->foreground().color(), QColor(0xB0, 0x00, 0x00));

  // the filter: by CodMsg, by IdTerminal (as sent, or decimal), by any text
  const auto visiveis = [&] {
    std::vector<int> v;
    for (int i = 0; i < j->trvDadosXML->topLevelItemCount(); ++i)
      if (!j->trvDadosXML->topLevelItem(i)->isHidden()) v.push_back(i);
    return v;
  };
  const auto linhasVisiveis = [&] {
    int n = 0;
    for (int i = 0; i < j->lberro->count(); ++i) n += !j->lberro->item(i)->isHidden();
    return n;
  };
  const int todasLinhas = j->lberro->count();
  // The code filter also hides the list lines of other documents.
  QTest::keyClicks(j->edFiltroCodMsg, "-40");
  EXPECT_EQ(visiveis(), std::vector<int>{1});
  EXPECT_EQ(linhasVisiveis(), 2);  // its validation line and its error line
  EXPECT_FALSE(linhaErro->isHidden());
  EXPECT_EQ(j->lbFiltro->text(), "1 de 3 documentos");
  j->edFiltroCodMsg->clear();
  // Both the decimal 123456 and the hex 1e240 as sent find a. 1000 finds b and c, and adding
  // CodMsg 5 leaves only c, so the filters combine.
  j->edFiltroIdTerminal->setText("123456");
  EXPECT_EQ(visiveis(), std::vector<int>{0});
  j->edFiltroIdTerminal->setText("1e240");
  EXPECT_EQ(visiveis(), std::vector<int>{0});
  j->edFiltroIdTerminal->setText("1000");
  EXPECT_EQ(visiveis(), (std::vector<int>{1, 2}));
  j->edFiltroCodMsg->setText("5");
  EXPECT_EQ(visiveis(), std::vector<int>{2});
  QTest::mouseClick(j->btnLimparFiltro, Qt::LeftButton);
  // "BAÚ" matches "Baú" regardless of case, accented letters included.
  j->edFiltroTexto->setText(qs("BAÚ"_cp));  // without case, accented letters too
  EXPECT_EQ(visiveis(), std::vector<int>{2});
  // a document arriving under a filter is hidden unless it passes
  j->edFiltroTexto->clear();
  j->edFiltroCodMsg->setText("5");
  // The new documents are nodes 3 (CodMsg 7), which stays hidden, and 4 (CodMsg 5), which is
  // shown. That makes 3 of 5 documents visible.
  envia(test::teleEvento("<CodMsg> 7 </CodMsg>") + test::teleEvento("<CodMsg> 5 </CodMsg>"), 2);
  EXPECT_EQ(visiveis(), (std::vector<int>{0, 2, 4}));
  EXPECT_EQ(j->lbFiltro->text(), "3 de 5 documentos");
  fotografa(*j, "kvtclient-filtro.png");

  // save: the received documents the filter shows, as the server sent them
  const std::string arquivo = dir.file("recebidos.xml");
  // Only the filtered documents are saved, each as received followed by CRLF: a, c and the new
  // CodMsg 5.
  ASSERT_TRUE(j->salvaRecebidos(arquivo));
  EXPECT_EQ(test::readFile(arquivo), a + "\r\n" + c + "\r\n" + test::teleEvento("<CodMsg> 5 </CodMsg>") + "\r\n");
  EXPECT_EQ(ultimaMensagem().toStdString(), "3 documentos recebidos salvos em " + arquivo);
  QTest::mouseClick(j->btnLimparFiltro, Qt::LeftButton);
  // With the filter cleared every list line is shown again. The list has grown since the count was
  // taken, for example by the save message.
  EXPECT_EQ(j->lberro->count() - linhasVisiveis(), 0);
  EXPECT_GT(j->lberro->count(), todasLinhas);
  // through the dialog
  QTest::mouseClick(j->btnSalvarRecebidos, Qt::LeftButton);
  ASSERT_NE(j->dialogoSalvar(), nullptr);
  j->dialogoSalvar()->selectFile(QString::fromStdString(dir.file("todos.xml")));
  static_cast<QDialog*>(j->dialogoSalvar())->accept();
  EXPECT_EQ(conta(test::readFile(dir.file("todos.xml")), "</TeleEvento>"), 5);
  // A path that cannot be written returns false and opens a box.
  EXPECT_FALSE(j->salvaRecebidos(dir.file("nao/existe/x.xml")));
  ASSERT_NE(caixaAberta(*j), nullptr);
  test::fechaCaixas(*j);

  // copy: a node with what is below it, or the whole document as received
  QTreeWidgetItem* primeiro = j->trvDadosXML->topLevelItem(0);
  // A leaf node copies as its own line plus CRLF. A top node copies as its label with each child
  // indented two spaces, every line ending in CRLF.
  j->copiaNo(primeiro->child(2));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "<idterminal> 1e240 </idterminal>\r\n");
  j->copiaNo(primeiro);
  EXPECT_EQ(QGuiApplication::clipboard()->text(),
            "CodMsg: 5, Evento: 30, IdTerminal: 1e240 (123456)\r\n  <codmsg> 5 </codmsg>\r\n  <evento> 30 </evento>\r\n"
            "  <idterminal> 1e240 </idterminal>\r\n");
  // From any node, copiaDocumento copies the whole document exactly as received.
  j->copiaDocumento(primeiro->child(1));
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), a);

  // the views follow new documents while they show the end, not once the
  // user scrolled away
  std::string muitos;
  // 80 documents are enough to make the tree scroll.
  for (int i = 0; i < 80; ++i) muitos += test::teleEvento("<CodMsg> " + std::to_string(i) + " </CodMsg>");
  envia(muitos, 80);
  QScrollBar* barra = j->trvDadosXML->verticalScrollBar();
  ASSERT_GT(barra->maximum(), 0);
  EXPECT_EQ(barra->value(), barra->maximum());
  EXPECT_EQ(j->lberro->verticalScrollBar()->value(), j->lberro->verticalScrollBar()->maximum());
  EXPECT_EQ(j->reXMLRec->verticalScrollBar()->value(), j->reXMLRec->verticalScrollBar()->maximum());
  // With the tree and text scrolled to the top, new documents leave them there while the list
  // keeps following. Back at the end, the tree follows again.
  barra->setValue(0);
  j->reXMLRec->verticalScrollBar()->setValue(0);
  envia(test::teleEvento("<CodMsg> 99 </CodMsg>"), 1);
  EXPECT_EQ(barra->value(), 0);
  EXPECT_EQ(j->reXMLRec->verticalScrollBar()->value(), 0);
  EXPECT_EQ(j->lberro->verticalScrollBar()->value(), j->lberro->verticalScrollBar()->maximum());
  barra->setValue(barra->maximum());
  envia(test::teleEvento("<CodMsg> 100 </CodMsg>"), 1);
  EXPECT_EQ(barra->value(), barra->maximum());
}

TEST_F(JanelaFixture, TheLiveChartCountsDocumentsPerSecond) {
  // The manual clock starts at 1000 ms and moves only when advance is called, so the seconds
  // counted are fixed.
  clk::ManualClock relogio(1000);
  clk::ScopedClock usa(relogio);
  abre();
  conecta();
  envia(test::teleEvento("<CodMsg> 1 </CodMsg>") + test::teleEvento("<CodMsg> 2 </CodMsg>") +
            test::teleEvento("<CodMsg> 3 </CodMsg>"),
        3);
  // Three documents arrive in one second and two in the next. After 2.5 s more and a tick, the
  // series ends 3, 2, 0, 0 and its maximum is 3.
  relogio.advance(1000);
  envia(test::teleEvento("<CodMsg> 4 </CodMsg>") + test::teleEvento("<CodMsg> 5 </CodMsg>"), 2);
  relogio.advance(2500);
  j->tmrGraficoTimer();
  const std::deque<std::uint32_t>& serie = j->graficoTaxa->serie();
  // The series always holds kSegundos entries.
  ASSERT_EQ(serie.size(), TaxaRecepcao::kSegundos);
  EXPECT_EQ((std::vector<std::uint32_t>(serie.end() - 4, serie.end())), (std::vector<std::uint32_t>{3, 2, 0, 0}));
  EXPECT_EQ(j->graficoTaxa->maximo(), 3u);
  EXPECT_TRUE(j->graficoTaxa->isVisible());
  // the chart sits beside the counters
  EXPECT_EQ(j->graficoTaxa->parentWidget(), j->lbNumXMLRec->parentWidget());
  fotografa(*j->graficoTaxa->parentWidget(), "kvtclient-status-grafico.png");
  // After 61 more seconds the counted seconds have left the series, so its maximum falls to 0.
  relogio.advance(61000);
  j->tmrGraficoTimer();
  EXPECT_EQ(j->graficoTaxa->maximo(), 0u);
}
