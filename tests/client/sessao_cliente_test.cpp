// SessaoCliente against a server on a real socket: reception, log-in, sending
// paced by its timer, the display limits and the connection's failures.
#include <gtest/gtest.h>

#include <QTest>

#include "client/sessao_cliente.h"
#include "platform/text/ascii_case.h"
#include "platform/text/cp1252.h"
#include "tests/client/servidor_falso.h"
#include "tests/support/certificados_tls.h"
#include "tests/support/temp_dir.h"

using namespace kvt;
using namespace kvt::cliente;
using namespace kvt::text::literals;

namespace {

// Each test gets a fresh folder, a fake server and a default configuration. Tests change cfg
// before cria or conecta, because the session receives it when it is built.
struct SessaoFixture : ::testing::Test {
  test::TempDir dir;
  test::ServidorFalso servidor;
  ConfiguracaoCliente cfg;
  std::unique_ptr<SessaoCliente> sessao;
  // aviso and erro both end up here, so a test can check every box regardless of its kind.
  std::vector<std::pair<std::string, std::string>> caixas;  // title, text of every box shown
  int pedidosLogin = 0;

  // The slots are connected right after construction, so no signal emitted during a later
  // connection is missed.
  void cria() {
    sessao = std::make_unique<SessaoCliente>(cfg, dir.path().string());
    QObject::connect(sessao.get(), &SessaoCliente::aviso,
                     [this](const std::string& t, const std::string& m) { caixas.emplace_back(t, m); });
    QObject::connect(sessao.get(), &SessaoCliente::erro,
                     [this](const std::string& t, const std::string& m) { caixas.emplace_back(t, m); });
    QObject::connect(sessao.get(), &SessaoCliente::pedeLogin, [this] { ++pedidosLogin; });
  }
  // The host is given with spaces around it and still connects. conecta waits both for the server
  // to accept and for the session to report that it is connected.
  void conecta() {
    if (!sessao) cria();
    sessao->btnConnectClick(" 127.0.0.1 ", servidor.porta());
    ASSERT_TRUE(servidor.esperaConexao());
    ASSERT_TRUE(QTest::qWaitFor([this] { return sessao->conectado(); }, 5000));
  }
  // Uses >=, so documents counted beyond n still satisfy the wait.
  bool esperaRecebidos(std::int64_t n) {
    return QTest::qWaitFor([&] { return sessao->NumXMLRecebidos() >= n; }, 5000);
  }
};

}  // namespace

TEST_F(SessaoFixture, DocumentsAreShownWithTheirSeparatorsCountedAndLogged) {
  // Turning on GravarLog makes the session write KVTCLIENT.LOG in the test folder.
  cfg.GravarLog = "sim";
  conecta();
  EXPECT_EQ(sessao->captionConectar(), "&Desconectar");
  // Without a log-in asked for, sending is enabled as soon as the connection is made.
  EXPECT_TRUE(sessao->envioHabilitado());  // no log-in asked for
  const std::string a = test::teleEvento("<CodMsg> 1 </CodMsg> <IdTerminal> 1E240 </IdTerminal>");
  const std::string b = test::teleEvento("<CodMsg> 2 </CodMsg>");
  servidor.envia(a + b);  // two documents in one read
  ASSERT_TRUE(esperaRecebidos(2));
  const std::string la = text::lowerAscii(a), lb = text::lowerAscii(b);
  // The text area holds each document lower-cased, each followed by the valid separator.
  EXPECT_EQ(sessao->reXMLRec(), la + kSeparadorValido + lb + kSeparadorValido);
  // Bytes are counted from the original documents, not from the displayed text.
  EXPECT_EQ(sessao->BytesRecebidos(), static_cast<std::int64_t>(a.size() + b.size()));
  EXPECT_EQ(sessao->lberro(), (std::vector<std::string>(2, "Recebido XML válido do KVT:[127.0.0.1]"_cp)));
  ASSERT_EQ(sessao->trvDadosXML().topos().size(), 2u);
  // The tree shows the lower-cased value followed by 123456, which is 0x1E240.
  EXPECT_EQ(sessao->trvDadosXML().topos()[0].texto, "CodMsg: 1, IdTerminal: 1e240 (123456)");

  // a document that does not parse: the error separator, its parser's lines, not counted
  const std::string ruim = "<TeleEvento> <A> </TeleEvento>";
  servidor.envia(ruim);
  ASSERT_TRUE(QTest::qWaitFor([&] { return sessao->lberro().size() > 2; }, 5000));
  // A document that fails to parse does not raise the received count.
  EXPECT_EQ(sessao->NumXMLRecebidos(), 2);
  EXPECT_EQ(sessao->lberro()[2], "Recebido XML com erros do KVT:[127.0.0.1]");
  EXPECT_GT(sessao->lberro().size(), 3u);  // the parser's own words follow
  EXPECT_EQ(sessao->reXMLRec().substr(sessao->reXMLRec().size() - ruim.size() - std::string(kSeparadorErro).size()),
            text::lowerAscii(ruim) + kSeparadorErro);
  // In the log file the separator goes before each document, while in the text area it goes after.
  // The file holds two valid entries and one with the error separator.
  EXPECT_EQ(test::readFile(dir.file("KVTCLIENT.LOG")),
            std::string(kSeparadorValido) + la + kSeparadorValido + lb + kSeparadorErro + text::lowerAscii(ruim));

  // Clearing resets both counters, the text, the list and the tree together.
  sessao->btn_LimparClick();
  EXPECT_EQ(sessao->NumXMLRecebidos(), 0);
  EXPECT_EQ(sessao->BytesRecebidos(), 0);
  EXPECT_TRUE(sessao->reXMLRec().empty());
  EXPECT_TRUE(sessao->lberro().empty());
  EXPECT_EQ(sessao->trvDadosXML().numNos(), 0u);
}

TEST_F(SessaoFixture, IncompleteDocumentWaitsForTheNextRead) {
  conecta();
  servidor.envia("<TeleEvento> <CodMsg> 1 </Cod");
  // While part of a document is pending, the session reports that it is waiting for one.
  ASSERT_TRUE(QTest::qWaitFor([&] { return sessao->esperandoDocumento(); }, 5000));
  // The timer is called directly. It ends the wait without dropping the partial text or counting
  // it.
  sessao->tmrEsperaTimer();  // the wait ends; the piece stays for the next read
  EXPECT_EQ(sessao->NumXMLRecebidos(), 0);
  servidor.envia("Msg> </TeleEvento>");
  ASSERT_TRUE(esperaRecebidos(1));
  EXPECT_FALSE(sessao->esperandoDocumento());
  // The two reads are joined and parsed as a single document.
  EXPECT_EQ(sessao->reXMLRec(), "<teleevento> <codmsg> 1 </codmsg> </teleevento>" + std::string(kSeparadorValido));
}

TEST_F(SessaoFixture, LogInKeepsSendingDisabledUntilStsLoginZero) {
  cfg.EnviarLogin = "Sim";
  // This number is sent as UltimoTeleEventoProcessado in the log-in document.
  cfg.ULTIMO_NUM_SEQ_PROCESSADO = 15;
  conecta();
  // With a log-in asked for, the session waits for it, asks for it once, and keeps sending
  // disabled.
  EXPECT_EQ(sessao->estado(), EstadoConexao::AguardandoLogin);
  EXPECT_EQ(pedidosLogin, 1);
  EXPECT_TRUE(sessao->loginVisivel());
  EXPECT_FALSE(sessao->envioHabilitado());

  EXPECT_FALSE(sessao->enviaLogin("", "X", true));  // an empty field sends nothing
  ASSERT_TRUE(sessao->enviaLogin("ADMIN", "ADMIN", true));
  ASSERT_TRUE(servidor.esperaRecebido("</Telecomando> "));
  // The log-in document starts with code -27 and is sent without the xml declaration line that
  // ordinary documents get.
  EXPECT_EQ(servidor.recebido.rfind("<Telecomando> <CodMsg>-27</CodMsg><DataHoraEmissao>", 0), 0u);
  EXPECT_NE(servidor.recebido.find("<LoginOperador>ADMIN</LoginOperador><Senha>ADMIN</Senha> "
                                   "<UltimoTeleEventoProcessado> 15 </UltimoTeleEventoProcessado></Telecomando> "),
            std::string::npos);
  EXPECT_EQ(servidor.recebido.find("<?xml"), std::string::npos);
  // The log-in document is not counted as a sent document.
  EXPECT_EQ(sessao->NumXMLEnviados(), 0);

  // These replies name no LoginOperador, so they match whichever log-in is in wait.
  const auto resposta = [](const char* nome, int sts) {
    return test::teleEvento(" <DataHoraEm> 02/01/2024 </DataHoraEm>  <CodMsg> -58 </CodMsg>  <NomeOperador> " +
                            std::string(nome) + " </NomeOperador>  <StsLogin> " + std::to_string(sts) +
                            " </StsLogin>");
  };
  std::vector<std::string> recusas;
  QObject::connect(sessao.get(), &SessaoCliente::loginRecusado, [&](const std::string& t) { recusas.push_back(t); });
  servidor.envia(resposta("Ana", 1));
  ASSERT_TRUE(esperaRecebidos(1));
  EXPECT_FALSE(sessao->envioHabilitado());
  EXPECT_EQ(sessao->lb_login(), "");
  // StsLogin 1 refuses with this reason, and the log-in is no longer in wait.
  EXPECT_EQ(recusas, (std::vector<std::string>{"Login de ADMIN recusado pelo KVT (StsLogin 1: usuário inexistente)"_cp}));
  EXPECT_FALSE(sessao->loginAguardado());

  // a reply that answers no log-in in wait is another connection's
  servidor.envia(resposta("Ana", 0));
  ASSERT_TRUE(esperaRecebidos(2));
  EXPECT_FALSE(sessao->envioHabilitado());
  EXPECT_EQ(sessao->lberro().back(), "Resposta de login de outra conexão ignorada (Operador [ana])"_cp);

  // Only after the log-in is sent again does the acceptance enable sending and hide the log-in
  // controls.
  ASSERT_TRUE(sessao->enviaLogin("ADMIN", "ADMIN", true));
  servidor.envia(resposta("Ana", 0));
  ASSERT_TRUE(esperaRecebidos(3));
  EXPECT_TRUE(sessao->envioHabilitado());
  EXPECT_FALSE(sessao->loginVisivel());
  EXPECT_EQ(sessao->lb_login(), "Operador [ana]");  // the text is read lower-cased

  // Once sending is enabled, a later -58 leaves the operator label as it is.
  servidor.envia(resposta("Bia", 0));  // while sending is enabled: nothing changes
  ASSERT_TRUE(esperaRecebidos(4));
  EXPECT_EQ(sessao->lb_login(), "Operador [ana]");

  // UltimoTeleEventoProcessado is read from any received document, not only from log-in replies.
  servidor.envia(test::teleEvento("<UltimoTeleEventoProcessado> 99 </UltimoTeleEventoProcessado>"));
  ASSERT_TRUE(esperaRecebidos(5));
  EXPECT_EQ(sessao->UltimoTeleEventoProcessado(), 99);
}

TEST_F(SessaoFixture, DocumentsGoOneSecondApartWithTheDeclarationLine) {
  conecta();
  // Three documents separated by "\r\n" go into one call.
  sessao->enviaTexto(
      "<Telecomando><CodMsg>-1</CodMsg></Telecomando>\r\n<Telecomando><CodMsg>-2</CodMsg></Telecomando>\r\n"
      "<Telecomando><CodMsg>-4</CodMsg></Telecomando>");
  // Each document goes out lower-cased, after a declaration line and followed by "\r\n".
  const std::string d1 = "<?xml version = \"1.0\"?>\r\n<telecomando><codmsg>-1</codmsg></telecomando>\r\n";
  ASSERT_TRUE(servidor.esperaRecebido(d1));
  // The first document goes out at once. Each timer tick sends one more, and the test calls the
  // timer directly instead of waiting a second.
  EXPECT_TRUE(sessao->enviando());  // the rest waits for the pacing timer
  EXPECT_EQ(sessao->NumXMLEnviados(), 1);
  sessao->tmrEnvioTimer();
  sessao->tmrEnvioTimer();
  EXPECT_FALSE(sessao->enviando());
  const std::string d3 = "<?xml version = \"1.0\"?>\r\n<telecomando><codmsg>-4</codmsg></telecomando>\r\n";
  ASSERT_TRUE(servidor.esperaRecebido(d3));
  EXPECT_EQ(servidor.recebido,
            d1 + "<?xml version = \"1.0\"?>\r\n<telecomando><codmsg>-2</codmsg></telecomando>\r\n" + d3);
  EXPECT_EQ(sessao->NumXMLEnviados(), 3);
  // 46 is the length of one document's own text, for example
  // "<Telecomando><CodMsg>-1</CodMsg></Telecomando>". The declaration line and the trailing "\r\n"
  // are not counted.
  EXPECT_EQ(sessao->BytesEnviados(), 3 * 46);
  EXPECT_EQ(sessao->lberro(), std::vector<std::string>(3, "Enviado XML válido para KVT"_cp));
  EXPECT_EQ(sessao->trvDadosXML().topos().size(), 3u);

  // a document that does not parse is not sent and its text is shown
  caixas.clear();
  // A document that fails to parse is not sent. Its lower-cased text is shown in the warning box.
  sessao->enviaTexto("<Telecomando><CodMsg>-1</Cod></Telecomando>");
  ASSERT_EQ(caixas.size(), 1u);
  EXPECT_EQ(caixas[0].first, "Aviso XML com erros !");
  EXPECT_EQ(caixas[0].second, "<telecomando><codmsg>-1</cod></telecomando>");
  EXPECT_EQ(sessao->NumXMLEnviados(), 3);
  EXPECT_EQ(sessao->lberro().back(), "Gerado XML com erros no Cliente");
}

TEST_F(SessaoFixture, DisplayLimitsClearTheListTreeAndText) {
  cria();
  // 1001 lines are still kept in the list.
  for (int i = 0; i < 1001; ++i) sessao->Valida("<a/>", "Localhost");
  EXPECT_EQ(sessao->lberro().size(), 1001u);
  sessao->Valida("<a/>", "Localhost");  // the 1001 lines go before this one is added
  EXPECT_EQ(sessao->lberro().size(), 1u);

  std::string folhas;
  // 45000 leaves plus the root give the 45001 nodes checked below.
  for (int i = 0; i < 45000; ++i) folhas += "<b/>";
  xml::Document grande;
  ASSERT_TRUE(grande.parse("<a>" + folhas + "</a>"));
  sessao->AdicionaNaArvore(grande);  // 45001 nodes
  EXPECT_EQ(sessao->trvDadosXML().numNos(), 45001u);
  // Adding a second time would bring the tree to 90002 nodes, so it is cleared, and the document
  // is not added either.
  sessao->AdicionaNaArvore(grande);  // 90002: cleared
  EXPECT_EQ(sessao->trvDadosXML().numNos(), 0u);

  // the text area is cleared by the tree routine of the next valid document
  conecta();
  // A document longer than 90000 characters, so that the text-area limit comes into play.
  const std::string longo = test::teleEvento("<T>" + std::string(90000, 'x') + "</T>");
  const std::string curto = test::teleEvento("<CodMsg> 3 </CodMsg>");
  servidor.envia(longo);
  ASSERT_TRUE(esperaRecebidos(1));
  EXPECT_GT(sessao->reXMLRec().size(), 90000u);  // cleared only at the next document
  servidor.envia(curto);
  ASSERT_TRUE(esperaRecebidos(2));
  // The next valid document clears the long text, and only that document is left.
  EXPECT_EQ(sessao->reXMLRec(), text::lowerAscii(curto) + kSeparadorValido);
}

TEST_F(SessaoFixture, FailuresShowTheWarningBoxAndLeaveTheClientDisconnected) {
  cria();
  // Asking to log in while disconnected only shows a box.
  sessao->btnLoginClick();
  ASSERT_EQ(caixas.size(), 1u);
  EXPECT_EQ(caixas[0], std::make_pair(std::string("Aviso"), "Falha !! O cliente não está conectado ao KVTPLUS!"_cp));

  const std::string porta = servidor.porta();
  // Closing the listener makes the next connection attempt fail.
  servidor.servidor.close();  // nobody listens there now
  sessao->btnConnectClick("127.0.0.1", porta);
  ASSERT_TRUE(QTest::qWaitFor([&] { return caixas.size() == 2; }, 5000));
  EXPECT_EQ(caixas[1], std::make_pair(std::string("Aviso"), "Falha !! Não foi possível conectar-se ao KVT!"_cp));
  EXPECT_EQ(sessao->estado(), EstadoConexao::Desconectado);
  EXPECT_EQ(sessao->captionConectar(), "&Conectar");
  EXPECT_FALSE(sessao->envioHabilitado());
}

TEST_F(SessaoFixture, ServerClosingTheConnectionDisconnectsWithoutABox) {
  conecta();
  int encerradas = 0;
  // Connected before the close, so the single signal it emits is counted.
  QObject::connect(sessao.get(), &SessaoCliente::conexaoEncerrada, [&] { ++encerradas; });
  servidor.conexao->close();
  ASSERT_TRUE(QTest::qWaitFor([&] { return sessao->estado() == EstadoConexao::Desconectado; }, 5000));
  EXPECT_EQ(encerradas, 1);
  // A close by the server ends the connection without any box.
  EXPECT_TRUE(caixas.empty());
  EXPECT_FALSE(sessao->envioHabilitado());
  EXPECT_EQ(sessao->captionConectar(), "&Conectar");
}

// ---------------------------------------------------------------------- TLS

namespace {

// The server presents the named certificate with its EC private key. VerifyNone means it asks the
// client for no certificate.
QSslConfiguration servidorTls(const std::string& certificado) {
  const auto& certs = test::CertificadosTls::compartilhados();
  QSslConfiguration c = QSslConfiguration::defaultConfiguration();
  c.setLocalCertificateChain(QSslCertificate::fromPath(QString::fromStdString(certs.arquivo(certificado + ".crt"))));
  c.setPrivateKey(QSslKey(QByteArray::fromStdString(test::readFile(certs.arquivo(certificado + ".key"))), QSsl::Ec));
  c.setPeerVerifyMode(QSslSocket::VerifyNone);
  return c;
}

}  // namespace

// The server's certificate decides: one that verifies gives a connection like
// any other; one that does not is refused with the reason, never accepted.
TEST_F(SessaoFixture, OverTlsOnlyAServerCertificateThatVerifiesIsAccepted) {
  const auto& certs = test::CertificadosTls::compartilhados();
  struct Caso {
    const char* servidor;
    const char* autoridade;
    std::string aviso;  // empty: connects
  };
  // A certificate that verifies connects. An expired one or one from another authority is refused.
  // An authority file that is missing gives a TLS configuration message with its full path.
  const Caso casos[] = {
      {"servidor", "ca.crt", ""},
      {"expirado", "ca.crt", "Falha !! Conexão segura com o KVT recusada: o certificado do servidor expirou"_cp},
      {"servidor", "outra_ca.crt",
       "Falha !! Conexão segura com o KVT recusada: o certificado do servidor não foi emitido por uma autoridade "
       "confiável"_cp},
      {"servidor", "falta.crt",
       "Falha !! TLS não configurado: Arquivo "_cp + certs.arquivo("falta.crt") + ": não encontrado"_cp},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(std::string(caso.servidor) + " / " + caso.autoridade);
    test::ServidorFalsoTls tls(servidorTls(caso.servidor));
    caixas.clear();
    cfg.UsarTLS = true;
    // The session is built on the certificate folder, so the CA file name resolves inside it.
    cfg.ArquivoCA = caso.autoridade;  // relative to the program folder
    // A new session for each case, built with the case's cfg.
    sessao = std::make_unique<SessaoCliente>(cfg, certs.pasta().path().string());
    QObject::connect(sessao.get(), &SessaoCliente::aviso,
                     [this](const std::string& t, const std::string& m) { caixas.emplace_back(t, m); });
    sessao->btnConnectClick("127.0.0.1", tls.porta());
    if (caso.aviso.empty()) {
      // Waits both for the session to connect and for the server's handshake to complete before
      // any data is sent.
      ASSERT_TRUE(QTest::qWaitFor([&] { return sessao->conectado() && tls.conexao; }, 5000));
      tls.envia(test::teleEvento("<CodMsg> 1 </CodMsg>"));
      EXPECT_TRUE(QTest::qWaitFor([&] { return sessao->NumXMLRecebidos() == 1; }, 5000));
      EXPECT_TRUE(caixas.empty());
    } else {
      ASSERT_TRUE(QTest::qWaitFor([&] { return !caixas.empty(); }, 5000));
      EXPECT_EQ(caixas[0], std::make_pair(std::string("Aviso"), caso.aviso));
      EXPECT_EQ(caixas.size(), 1u);
      EXPECT_EQ(sessao->estado(), EstadoConexao::Desconectado);
      EXPECT_FALSE(sessao->envioHabilitado());
      // Leaves time for a late handshake, so that a null conexao shows the server never finished
      // one.
      QTest::qWait(50);
      EXPECT_EQ(tls.conexao, nullptr);  // no handshake completed on the server
    }
    // The session is destroyed while this case's server still exists, before the next case begins.
    sessao.reset();
  }
}
