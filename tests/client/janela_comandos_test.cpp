// The composer's tabs as a user drives them, offscreen: against the real
// korvatel on the demo central, and against a server on a real socket where
// the exact bytes sent matter.
#include <gtest/gtest.h>

#include <QFileDialog>
#include <QTest>

#include "client/janela_principal.h"
#include "client/modelos_telecomando.h"
#include "client/texto_qt.h"
#include "platform/db/db.h"
#include "platform/text/cp1252.h"
#include "tests/client/janela_apoio.h"
#include "tests/client/korvatel_demo.h"
#include "tests/client/servidor_falso.h"

using namespace kvt;
using namespace kvt::cliente;
using namespace kvt::text::literals;
using test::abreJanela;
using test::caixaAberta;
using test::fotografa;

namespace {

// Looks the item up by its text after converting it from CP-1252, so labels with accents match. A
// missing item fails with that label in the message, but a failed ASSERT ends only this helper,
// not the calling test.
void seleciona(QComboBox* c, const std::string& itemCp1252) {
  const int i = c->findText(qs(itemCp1252));
  ASSERT_GE(i, 0) << itemCp1252;
  c->setCurrentIndex(i);
}

// Selects the tab through its page widget, so tests name tabs by the Aba value instead of by
// position.
void mostraAba(JanelaPrincipal& j, Aba aba) { j.PG_Comandos->setCurrentWidget(j.PG_Comandos->pagina(aba)); }

// Searches the plain text of the received-documents view. The tests poll it with qWaitFor until a
// reply from the server shows up.
bool textoContem(JanelaPrincipal& j, const char* texto) { return j.reXMLRec->toPlainText().contains(texto); }

// Every test in this fixture starts with the demo korvatel running and the window already logged
// in as ADMIN.
struct ComandosE2E : ::testing::Test {
  test::KorvatelDemo demo;
  std::string pasta;
  std::unique_ptr<JanelaPrincipal> j;

  // The order matters. The demo must be running before the INI is written, because the INI needs
  // its port and database URL. The INI must exist before abreJanela, which reads it when the
  // window opens.
  void SetUp() override {
    ASSERT_TRUE(demo.inicia()) << demo.log();
    pasta = demo.dir.file("cliente");
    std::filesystem::create_directory(pasta);
    // EnviarLogin=SIM makes the client require a log-in before sending. DiretorioImportacao points
    // at this same folder, which the first test checks in the import field.
    test::writeFile(pasta + "/KVTCLIENT.INI", "[Geral]\r\nPorta=" + std::to_string(demo.porta) +
                                                  "\r\nEnviarLogin=SIM\r\nDiretorioImportacao=" + pasta +
                                                  "\r\n[BANCOS]\r\ndbZenthora=" + demo.files.urlZenthora + "\r\n");
    j = abreJanela(pasta);
    // Sending stays disabled until the log-in is accepted, and every test here sends.
    ASSERT_TRUE(test::entra(*j, "ADMIN", "admin")) << demo.log();
  }
};

}  // namespace

// One import file holds three documents. The first is sent on the click and the other two on later
// ticks of the send timer, and each gets its own reply.
TEST_F(ComandosE2E, ThreeDocumentsOfOneFileGoOneSecondApartAndAreAnswered) {
  // an import file as a user keeps it: declaration, upper case, blank lines
  const std::string arquivo = pasta + "/listas.xml";
  // The file holds CodMsg -6, -7 and -8, with CRLF line ends and a blank line between the first
  // two documents. The replies awaited below are -45, -46 and -47.
  test::writeFile(arquivo,
                  "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n"
                  "<Telecomando>\r\n  <CodMsg>-6</CodMsg>\r\n  <DataHoraEmissao>x</DataHoraEmissao>\r\n</Telecomando>\r\n"
                  "\r\n<Telecomando>\r\n  <CodMsg>-7</CodMsg>\r\n</Telecomando>\r\n"
                  "<Telecomando>\r\n  <CodMsg>-8</CodMsg>\r\n</Telecomando>\r\n");
  mostraAba(*j, Aba::Seguranca);
  // Before the user types anything, the field holds the import folder named in the INI.
  EXPECT_EQ(j->PG_Comandos->ed_nomeArquivo->text().toStdString(), pasta);  // DiretorioImportacao
  j->PG_Comandos->ed_nomeArquivo->setText(QString::fromStdString(arquivo));
  // Loading copies the file into mem_seg_eletr. Finding the middle document there shows the blank
  // line and the declaration did not cut the file short.
  QTest::mouseClick(j->PG_Comandos->btn_Carrega, Qt::LeftButton);
  EXPECT_TRUE(j->PG_Comandos->mem_seg_eletr->toPlainText().contains("<CodMsg>-7</CodMsg>"));

  // The count is taken as a baseline rather than compared with zero, because the log-in has
  // already sent a document.
  const auto enviados = j->sessao().NumXMLEnviados();
  QTest::mouseClick(j->btnEnviar, Qt::LeftButton);
  // the first at once; the others wait for the one-second timer, the window stays live
  EXPECT_EQ(j->sessao().NumXMLEnviados(), enviados + 1);
  EXPECT_TRUE(j->sessao().enviando());
  EXPECT_EQ(SessaoCliente::kIntervaloEnvioMs, 1000);
  // The timer slot is called directly, so each tick runs without waiting the real second.
  j->sessao().tmrEnvioTimer();
  EXPECT_EQ(j->sessao().NumXMLEnviados(), enviados + 2);
  j->sessao().tmrEnvioTimer();
  EXPECT_EQ(j->sessao().NumXMLEnviados(), enviados + 3);
  // After the third tick the queue is empty, so the session leaves the sending state.
  EXPECT_FALSE(j->sessao().enviando());
  // The counter label shows the same total as the session.
  EXPECT_EQ(j->lbNumXMLEnv->text().toLongLong(), enviados + 3);
  // The window shows replies in lower case, with spaces around each value. Each wait lasts up to
  // 20 s and prints the demo's log if it fails.
  for (const char* resposta : {"<codmsg> -45 </codmsg>", "<codmsg> -46 </codmsg>", "<codmsg> -47 </codmsg>"})
    EXPECT_TRUE(QTest::qWaitFor([&] { return textoContem(*j, resposta); }, 20000)) << resposta << demo.log();
  fotografa(*j, "kvtclient-aba-seguranca.png");
}

TEST_F(ComandosE2E, VehicleCommandOfTheFirstTabBecomesATelecommandRow) {
  // This is a separate connection to the database the demo server writes to. The test uses it to
  // see the row the command creates.
  auto zenthora = db::Connection::open(demo.files.urlZenthora);
  // demo terminal 001004 was heard over GPRS a moment ago, so every command may go to it
  const std::int64_t terminal = 0x1004;
  // The field takes decimal, so it gets QString::number(0x1004), which is "4100".
  j->edidterminal->setText(QString::number(terminal));
  mostraAba(*j, Aba::Normais);
  seleciona(j->PG_Comandos->cmb_codmsg, "15 : Bloquear");
  // Choosing the item loads the template for that code. The %x in it puts IdTerminal into the
  // document in hexadecimal.
  EXPECT_TRUE(j->PG_Comandos->mem_normal->toPlainText().contains("<IdTerminal>%x</IdTerminal>"));
  fotografa(*j, "kvtclient-aba-normais.png");
  QTest::mouseClick(j->btnEnviar, Qt::LeftButton);
  // The count is queried again on every poll, because the server writes the row some time after
  // the send.
  const auto linhas = [&] {
    db::Statement q(*zenthora, "SELECT COUNT(*) AS n FROM tTelecomando WHERE IdTerminal = " + std::to_string(terminal));
    q.open();
    return q.field("n").asInt();
  };
  ASSERT_TRUE(QTest::qWaitFor([&] { return linhas() > 0; }, 20000)) << demo.log();
  db::Statement q(*zenthora, "SELECT CodMsg, IdSeqMsg FROM tTelecomando WHERE IdTerminal = " + std::to_string(terminal));
  q.open();
  ASSERT_FALSE(q.eof());
  // The "15" in the combo label is hexadecimal, so the stored CodMsg is 0x15, which is 21.
  EXPECT_EQ(q.field("CodMsg").asInt(), 0x15);
  // the row carries the IdSeqMsg the client composed (shown in its tree)
  QTreeWidgetItem* enviado = nullptr;
  // Sent documents appear in the tree under a "CodMsg: …" label. If several match, the last one is
  // kept.
  for (int i = 0; i < j->trvDadosXML->topLevelItemCount(); ++i)
    if (j->trvDadosXML->topLevelItem(i)->text(0).startsWith("CodMsg: 15")) enviado = j->trvDadosXML->topLevelItem(i);
  ASSERT_NE(enviado, nullptr);
  // The first child of the sent node is its IdSeqMsg line. Matching it against the row's IdSeqMsg
  // ties that row to this send.
  EXPECT_EQ(enviado->child(0)->text(0).toStdString(), "<idseqmsg> " + q.field("IdSeqMsg").asString() + " </idseqmsg>");
}

TEST_F(ComandosE2E, StopListTransmissionComposedWithTheGroupValues) {
  mostraAba(*j, Aba::Configuracoes);
  PainelComandos& p = *j->PG_Comandos;
  // The group for the stop-list fields stays hidden until the -28 item is chosen.
  EXPECT_FALSE(p.gb_ELP->isVisible());
  // The label has non-ASCII letters, so it is written as a CP-1252 literal for seleciona.
  seleciona(p.cmb_configuracoes, "-28: Transmitir Mensagens de Extensão Logística de Parada"_cp);
  EXPECT_TRUE(p.gb_ELP->isVisible());
  // Both option groups start at index 2. The test then sets them to 0 and 1, so the sent values
  // differ from the defaults.
  EXPECT_EQ(PainelComandos::itemIndex(p.opChegada), 2);
  EXPECT_EQ(PainelComandos::itemIndex(p.opSaida), 2);
  PainelComandos::selecionaItem(p.opChegada, 0);
  PainelComandos::selecionaItem(p.opSaida, 1);
  p.ed_Titulo->setText("Entregas Zona Sul");
  p.chk_NaturezaOperacao->setChecked(true);
  fotografa(*j, "kvtclient-aba-configuracoes.png");
  // One send adds exactly one top-level node, so the sent document sits at index antes.
  const int antes = j->trvDadosXML->topLevelItemCount();
  QTest::mouseClick(j->btnEnviar, Qt::LeftButton);
  ASSERT_EQ(j->trvDadosXML->topLevelItemCount(), antes + 1);
  QTreeWidgetItem* enviado = j->trvDadosXML->topLevelItem(antes);
  QStringList filhos;
  for (int i = 0; i < enviado->childCount(); ++i) filhos << enviado->child(i)->text(0);
  // The tree shows every child in lower case, so the title typed as "Entregas Zona Sul" appears as
  // "entregas zona sul". The checked box becomes naturezaoperacao 1. The window's default
  // IdTerminal 123456 goes out as hexadecimal 1e240.
  EXPECT_TRUE(filhos.contains("<codmsg> -28 </codmsg>")) << filhos.join("|").toStdString();
  EXPECT_TRUE(filhos.contains("<titulolistaparadas> entregas zona sul </titulolistaparadas>"));
  EXPECT_TRUE(filhos.contains("<tipochegada> 0 </tipochegada>"));
  EXPECT_TRUE(filhos.contains("<tiposaida> 1 </tiposaida>"));
  EXPECT_TRUE(filhos.contains("<listaparadas> 0 </listaparadas>"));
  EXPECT_TRUE(filhos.contains("<naturezaoperacao> 1 </naturezaoperacao>"));
  EXPECT_TRUE(filhos.contains("<idterminal> 1e240 </idterminal>"));
  // Choosing any other configuration item hides the stop-list group again.
  seleciona(p.cmb_configuracoes, "-3 : Associar Operação"_cp);
  EXPECT_FALSE(p.gb_ELP->isVisible());
}

TEST_F(ComandosE2E, TargetFileOfTheImportTabIsImportedAndItsReplyShown) {
  const std::string arquivo = pasta + "/alvos.xml";
  // The non-ASCII letters are written as single-byte escapes, to match the declared ISO-8859-1
  // encoding. The literal is split after \xB0 because the "32" that follows would otherwise be
  // read as more hex digits of the same escape.
  test::writeFile(arquivo,
                  "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<Telecomando>\r\n  <CodMsg>-9</CodMsg>\r\n"
                  "  <DataHoraEmissao>02/01/2024 03:04:05</DataHoraEmissao>\r\n  <AcaoNovos>0</AcaoNovos>\r\n"
                  "  <AcaoCadastrados>0</AcaoCadastrados>\r\n  <GrupoAlvo>\r\n    <NomeGrupo>CLIENTES SP</NomeGrupo>\r\n"
                  "    <Alvo>\r\n      <NomeAlvo>DEPOSITO CENTRAL</NomeAlvo>\r\n"
                  "      <Latitude>23\xB0" "32'51.0\" S</Latitude>\r\n      <Longitude>46\xB0" "38'10.0\" O</Longitude>\r\n"
                  "      <Cidade>S\xC3O PAULO</Cidade>\r\n      <UF>SP</UF>\r\n    </Alvo>\r\n  </GrupoAlvo>\r\n"
                  "</Telecomando>\r\n");
  mostraAba(*j, Aba::Seguranca);
  j->PG_Comandos->ed_nomeArquivo->setText(QString::fromStdString(arquivo));
  // The slot is called directly so its success can be asserted. The click in the other import test
  // gives no result to check.
  ASSERT_TRUE(j->PG_Comandos->btn_CarregaClick());
  QTest::mouseClick(j->btnEnviar, Qt::LeftButton);
  // -48 is the server's reply to the -9 import.
  ASSERT_TRUE(QTest::qWaitFor([&] { return textoContem(*j, "<codmsg> -48 </codmsg>"); }, 20000)) << demo.log();
  // The reply echoes the target's name, lower-cased like everything the view shows.
  EXPECT_TRUE(textoContem(*j, "deposito central"));
  // the reply's top node in the tree
  bool noResposta = false;
  for (int i = 0; i < j->trvDadosXML->topLevelItemCount(); ++i)
    noResposta |= j->trvDadosXML->topLevelItem(i)->text(0) == "CodMsg: -48";
  EXPECT_TRUE(noResposta);
}

// --------------------------------------------------------------------------

namespace {

// A scripted server on a real socket records every byte the client sends. It lets the tests check
// exact output and send replies the demo never produces.
struct ComandosFixture : ::testing::Test {
  test::TempDir dir;
  test::ServidorFalso servidor;
  std::unique_ptr<JanelaPrincipal> j;

  // The INI holds only the port plus whatever the test adds. Any extra lines must carry their own
  // CRLF.
  void abre(const std::string& extra = "") {
    test::writeFile(dir.file("KVTCLIENT.INI"), "[Geral]\r\nPorta=" + servidor.porta() + "\r\n" + extra);
    j = abreJanela(dir.path().string());
  }
  // The INI has no log-in key by default, so sending is enabled as soon as the connection is
  // accepted.
  void conecta() {
    QTest::mouseClick(j->btnConnect, Qt::LeftButton);
    ASSERT_TRUE(servidor.esperaConexao());
    ASSERT_TRUE(QTest::qWaitFor([&] { return j->btnEnviar->isEnabled(); }, 5000));
  }
};

}  // namespace

TEST_F(ComandosFixture, ComposedDocumentsGoInLowerCaseWhileTheSimulatorsKeepTheirCase) {
  abre();
  conecta();
  QTest::mouseClick(j->btnEnviar, Qt::LeftButton);
  // The closing tag is in lower case, so this wait only ends on a document composed from the tabs.
  ASSERT_TRUE(servidor.esperaRecebido("</telecomando>\r\n"));
  // rfind(…, 0) == 0 checks for a prefix. A composed document starts with a declaration that has
  // spaces around "=", and its first tag is idseqmsg.
  EXPECT_EQ(servidor.recebido.rfind("<?xml version = \"1.0\"?>\r\n<telecomando>\r\n  <idseqmsg>", 0), 0u)
      << servidor.recebido;
  EXPECT_NE(servidor.recebido.find("<origem>modcom02</origem>"), std::string::npos);
  // 1e240 is the hexadecimal form of the default IdTerminal 123456.
  EXPECT_NE(servidor.recebido.find("<idterminal>1e240</idterminal>"), std::string::npos);

  // The buffer is cleared so the next checks see only what the simulator sends.
  servidor.recebido.clear();
  j->edIntervalo->setText("50");  // not above 50: refused
  QTest::mouseClick(j->btnIniciarSimulacao, Qt::LeftButton);
  EXPECT_FALSE(j->simulador().rodando());
  // A refused interval leaves the button on "&Iniciar" and the simulator stopped.
  EXPECT_EQ(j->btnIniciarSimulacao->text(), "&Iniciar");
  j->edIntervalo->setText("1000");
  QTest::mouseClick(j->btnIniciarSimulacao, Qt::LeftButton);
  ASSERT_TRUE(j->simulador().rodando());
  EXPECT_EQ(j->btnIniciarSimulacao->text(), "&Parar");
  // Manual sending is disabled for as long as the simulator runs.
  EXPECT_FALSE(j->btnEnviar->isEnabled());
  // Calling the timer slot makes the simulator send one document now.
  j->simulador().tmrSimuladorTeleCmdTimer();
  ASSERT_TRUE(servidor.esperaRecebido("</Telecomando>\r\n"));
  // The simulator keeps its tags in mixed case, and its IdSeqMsg counting starts at 1.
  EXPECT_EQ(servidor.recebido.rfind("<Telecomando>\r\n  <IdSeqMsg>1</IdSeqMsg>\r\n  <Origem>ModCom02</Origem>", 0), 0u)
      << servidor.recebido;
  EXPECT_NE(servidor.recebido.find("<CodMsg>14</CodMsg>"), std::string::npos);
  // A second click stops the simulator and enables manual sending again.
  QTest::mouseClick(j->btnIniciarSimulacao, Qt::LeftButton);
  EXPECT_FALSE(j->simulador().rodando());
  EXPECT_TRUE(j->btnEnviar->isEnabled());
}

TEST_F(ComandosFixture, BoxesInsteadOfSendingAndTheFieldsOfEachTab) {
  abre();
  conecta();
  PainelComandos& p = *j->PG_Comandos;
  // The tabs sit at the bottom, and the first tab is current when the window opens.
  EXPECT_EQ(p.tabPosition(), QTabWidget::South);
  EXPECT_EQ(p.currentIndex(), 0);

  // a template edited so that it no longer matches its arguments
  p.mem_normal->appendPlainText("<Extra>%d</Extra>");
  // A line with %d but no value to fill it is refused. The box names the tab and quotes the
  // offending line.
  QTest::mouseClick(j->btnEnviar, Qt::LeftButton);
  // caixaAberta returns the open message box or null. fechaCaixas closes any open boxes before the
  // test goes on.
  CaixaMensagem* caixa = caixaAberta(*j);
  ASSERT_NE(caixa, nullptr);
  EXPECT_TRUE(caixa->text().startsWith(qs("Aba \"Telecomandos Normais\": o modelo não corresponde mais"_cp)))
      << caixa->text().toStdString();
  EXPECT_TRUE(caixa->text().contains("<Extra>%d</Extra>"));
  test::fechaCaixas(*j);
  // E6 items take the template with Tempo
  seleciona(p.cmb_codmsg, "E6 : Lacrar Motor - 30");
  EXPECT_TRUE(p.mem_normal->toPlainText().contains("<Tempo>%d</Tempo>"));

  // an empty authorisation id: the warning box
  mostraAba(*j, Aba::Autorizacoes);
  // The authorisation template is read-only, so it changes only through the tab's fields.
  EXPECT_TRUE(p.mem_autorizacao->isReadOnly());
  // An empty authorisation id stops the send and shows a warning box.
  p.ed_idautorizacao->clear();
  QTest::mouseClick(j->btnEnviar, Qt::LeftButton);
  caixa = caixaAberta(*j);
  ASSERT_NE(caixa, nullptr);
  EXPECT_EQ(caixa->windowTitle(), "Aviso");
  EXPECT_EQ(caixa->text(), QString::fromUtf8("Digite um ID de autorização válido !"));
  test::fechaCaixas(*j);
  p.ed_idautorizacao->setText("5");
  fotografa(*j, "kvtclient-aba-autorizacoes.png");

  // the messages tab starts again at its first item; each kind shows its fields
  mostraAba(*j, Aba::Mensagens);
  // The pre-defined kind shows its own field and hides the free-text one.
  seleciona(p.cbMensagem, "Mensagem Pré- Definida"_cp);
  EXPECT_TRUE(p.ed_msg_pre->isVisible());
  EXPECT_FALSE(p.ed_msg_livre->isVisible());
  mostraAba(*j, Aba::Controle);
  fotografa(*j, "kvtclient-aba-controle.png");
  // Coming back to the tab resets the kind to index 0, the free message, which shows the free text
  // and read-confirmation fields.
  mostraAba(*j, Aba::Mensagens);
  EXPECT_EQ(p.cbMensagem->currentIndex(), 0);
  EXPECT_TRUE(p.ed_msg_livre->isVisible());
  EXPECT_TRUE(p.chk_ConfirmaLeitura->isVisible());
  EXPECT_FALSE(p.ed_hash->isVisible());
  p.ed_msg_livre->clear();
  // The field drops "~" and "`" as they are typed, so only "abc" is left.
  QTest::keyClicks(p.ed_msg_livre, "a~b`c");
  EXPECT_EQ(p.ed_msg_livre->text(), "abc");
  fotografa(*j, "kvtclient-aba-mensagens.png");
  mostraAba(*j, Aba::Troca);
  fotografa(*j, "kvtclient-aba-troca.png");

  // the import file: its dialog, and a name that cannot be loaded
  mostraAba(*j, Aba::Seguranca);
  test::writeFile(dir.file("rotas.xml"), "<Telecomando><CodMsg>-11</CodMsg></Telecomando>");
  // The field holds the folder, so the dialog opens in it (checked below).
  p.ed_nomeArquivo->setText(QString::fromStdString(dir.path().string()));
  QTest::mouseClick(p.btn_Procura, Qt::LeftButton);
  // This gives the test the dialog that the click opened, so the test can drive it.
  QFileDialog* dialogo = p.dialogoArquivo();
  ASSERT_NE(dialogo, nullptr);
  EXPECT_EQ(dialogo->windowTitle(), QString::fromUtf8("Importação de Alvo, Cercas ou Rotas"));
  EXPECT_EQ(dialogo->nameFilters(),
            (QStringList{"Arquivos XML (*.xml)", "Arquivos Texto (*.txt)", "Todos Arquivos (*.*)"}));
  EXPECT_EQ(dialogo->directory().absolutePath().toStdString(), dir.path().string());
  dialogo->selectFile(QString::fromStdString(dir.file("rotas.xml")));
  // The cast is needed because QFileDialog makes accept() protected. Calling it through QDialog*
  // still reaches QFileDialog's override.
  static_cast<QDialog*>(dialogo)->accept();
  // Accepting the dialog writes the chosen path into the field.
  EXPECT_EQ(p.ed_nomeArquivo->text().toStdString(), dir.file("rotas.xml"));
  ASSERT_TRUE(p.btn_CarregaClick());
  // The file is loaded as written, with no line ends added or changed.
  EXPECT_EQ(p.mem_seg_eletr->toPlainText(), "<Telecomando><CodMsg>-11</CodMsg></Telecomando>");
  p.ed_nomeArquivo->setText(QString::fromStdString(dir.file("nao-existe.xml")));
  // A path that cannot be read shows a warning instead of loading.
  QTest::mouseClick(p.btn_Carrega, Qt::LeftButton);
  caixa = caixaAberta(*j);
  ASSERT_NE(caixa, nullptr);
  EXPECT_EQ(caixa->windowTitle(), "Aviso");
  EXPECT_EQ(caixa->text(), QString::fromUtf8("Nome do Arquivo inválido !"));
  test::fechaCaixas(*j);
  EXPECT_TRUE(servidor.recebido.empty());  // nothing of all this was sent
}

TEST_F(ComandosFixture, ServersBeforeVersion6GetFewerTabsAndNoLogIn) {
  // With VersaoKVT below 6, the window shows fewer tabs and ignores EnviarLogin=SIM.
  abre("VersaoKVT=5\r\nEnviarLogin=SIM\r\n");
  PainelComandos& p = *j->PG_Comandos;
  // The Aba values are the tab indices, so casting one gives the index that isTabVisible expects.
  EXPECT_FALSE(p.isTabVisible(static_cast<int>(Aba::Configuracoes)));
  EXPECT_FALSE(p.isTabVisible(static_cast<int>(Aba::Troca)));
  EXPECT_FALSE(p.isTabVisible(static_cast<int>(Aba::Seguranca)));
  EXPECT_TRUE(p.isTabVisible(static_cast<int>(Aba::Mensagens)));
  // At this version the control combo offers a single command.
  ASSERT_EQ(p.cmb_controle->count(), 1);
  EXPECT_EQ(p.cmb_controle->itemText(0), "-1 : Solicitar Lista de Rastreadores");
  conecta();  // sending is enabled at once: no log-in before version 6
  EXPECT_FALSE(j->btnLogin->isVisible());
}
