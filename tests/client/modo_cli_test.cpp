// kvtclient --cli against the real korvatel and quillon-sim on the demo
// central: the program as scripts and the demo run it.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTest>

#include <cstdio>

#include <sstream>

#include "client/modo_cli.h"
#include "platform/text/cp1252.h"
#include "tests/client/korvatel_demo.h"
#include "tests/client/servidor_falso.h"
#include "tests/support/certificados_tls.h"

using namespace kvt;

namespace {

// Result of one kvtclient run: the exit code (left at -1 until the process has finished), standard
// output split into lines, and standard error kept as one text for substring checks.
struct Execucao {
  int codigo = -1;
  std::vector<std::string> linhas;
  std::string erros;
};

// Runs the built kvtclient with the given folder as its working directory, writes any input to its
// standard input, then waits up to 5 s for it to start and up to 60 s for it to end. A failed wait
// is only a non-fatal EXPECT, so whatever was read is still returned and checked.
Execucao executa(const QStringList& args, const std::string& pasta, const QByteArray& entrada = {}) {
  QProcess p;
  p.setWorkingDirectory(QString::fromStdString(pasta));
  p.setProgram(QString::fromStdString((test::binaryDir() / "bin" / "kvtclient").string()));
  // --cli and --dir with the test folder always come first, so each caller passes only the options
  // under test.
  p.setArguments(QStringList{"--cli", "--dir", QString::fromStdString(pasta)} + args);
  p.start();
  EXPECT_TRUE(p.waitForStarted(5000));
  if (!entrada.isEmpty()) p.write(entrada);
  // The write channel is closed even when no input was written, so a program that reads standard
  // input gets end of file instead of waiting.
  p.closeWriteChannel();
  EXPECT_TRUE(p.waitForFinished(60000));
  Execucao e;
  e.codigo = p.exitCode();
  std::istringstream saida(p.readAllStandardOutput().toStdString());
  // getline strips only the '\n'. A final line without one still becomes an entry, and a '\r'
  // would stay on its line.
  for (std::string l; std::getline(saida, l);) e.linhas.push_back(l);
  e.erros = p.readAllStandardError().toStdString();
  return e;
}

// Substring test used by every check on output and logs.
bool contem(const std::string& s, const std::string& t) { return s.find(t) != std::string::npos; }

}  // namespace

TEST(ModoCliArgs, WrongArgumentsAreRefused) {
  std::string erro;
  // A --login value with no colon is refused with this exact message.
  EXPECT_FALSE(cliente::LeOpcoesCli({"--cli", "--login", "ADMIN"}, erro));
  EXPECT_EQ(erro, "--login espera USUARIO:SENHA");
  // A count of 0, a time-out that is not a number, a --port with no value and an unknown option
  // are each refused.
  EXPECT_FALSE(cliente::LeOpcoesCli({"--count", "0"}, erro));
  EXPECT_FALSE(cliente::LeOpcoesCli({"--timeout", "x"}, erro));
  EXPECT_FALSE(cliente::LeOpcoesCli({"--port"}, erro));
  EXPECT_FALSE(cliente::LeOpcoesCli({"--bogus"}, erro));
  // The log-in is split at its first colon only, so "A:b:c" gives operator "A" and password "b:c".
  // Repeated --send values are kept in order, and "-" is kept as plain text.
  const auto o = cliente::LeOpcoesCli({"--cli", "--login", "A:b:c", "--send", "x", "--send", "-", "--count", "3",
                                       "--timeout", "1.5"},
                                      erro);
  ASSERT_TRUE(o);
  EXPECT_EQ(*o->operador, "A");
  EXPECT_EQ(o->senha, "b:c");
  EXPECT_EQ(o->envios, (std::vector<std::string>{"x", "-"}));
  EXPECT_EQ(*o->count, 3);
  EXPECT_DOUBLE_EQ(*o->timeout, 1.5);
  // Each control character becomes one space, so "\r\n" becomes two spaces and the tab one space.
  // The single high byte comes out as the letter the expectation shows.
  EXPECT_EQ(cliente::LinhaDoDocumento("a\r\nb\t\xE3"), "a  b ã");
}

// Against a server on a real socket: exactly N documents are printed even
// when one read brings more, each on one line in the server's letter case.
TEST(ModoCliContagem, StopsAtTheCountEvenInsideOneRead) {
  // A listener on a real localhost socket. The session connects to it with --port alone, so the
  // default host reaches 127.0.0.1.
  test::ServidorFalso servidor;
  test::TempDir dir;
  std::string erro;
  // --count 2 makes the run end once two documents have been printed.
  auto opcoes = cliente::LeOpcoesCli({"--port", servidor.porta(), "--count", "2"}, erro);
  ASSERT_TRUE(opcoes);
  // Temporary files take the place of standard output and error, so everything printed can be read
  // back after a rewind.
  std::FILE* saida = std::tmpfile();
  std::FILE* erros = std::tmpfile();
  cliente::ModoCli cli(*opcoes, cliente::ConfiguracaoCliente{}, dir.path().string(), saida, erros);
  int codigo = -1;
  // terminou carries the exit code. -1 means the run has not ended.
  QObject::connect(&cli, &cliente::ModoCli::terminou, [&](int c) { codigo = c; });
  cli.inicia();
  ASSERT_TRUE(servidor.esperaConexao());
  // All three documents go out in one write, so the count is reached in the middle of a single
  // read, and the third must not be printed.
  servidor.envia(test::teleEvento("<CodMsg> 1 </CodMsg>\r\n<Texto>Linha\tUm</Texto>") +
                 test::teleEvento("<CodMsg> 2 </CodMsg>") + test::teleEvento("<CodMsg> 3 </CodMsg>"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return codigo >= 0; }, 5000));
  EXPECT_EQ(codigo, cliente::kSaidaOk);
  std::rewind(saida);
  std::string impresso(4096, '\0');
  impresso.resize(std::fread(impresso.data(), 1, impresso.size(), saida));
  // The "\r\n" in the first document becomes two spaces and the tab one space. The letter case is
  // kept, each document ends with "\n", and document 3 is absent.
  EXPECT_EQ(impresso, test::teleEvento("<CodMsg> 1 </CodMsg>  <Texto>Linha Um</Texto>") + "\n" +
                          test::teleEvento("<CodMsg> 2 </CodMsg>") + "\n");
  std::fclose(saida);
  std::fclose(erros);
}

// The log-in confirmation is this connection's own -58: another
// connection's (named for another log-in, or arriving when none is in wait)
// neither confirms nor refuses it.
TEST(ModoCliLogin, OnlyItsOwnLogInReplyConfirmsOrRefuses) {
  // Builds a -58 reply. An empty login leaves out the LoginOperador element altogether.
  const auto resposta = [](const std::string& login, int sts) {
    return test::teleEvento(" <CodMsg> -58 </CodMsg> " +
                            (login.empty() ? "" : " <LoginOperador> " + login + " </LoginOperador> ") +
                            " <NomeOperador> Nome </NomeOperador>  <StsLogin> " + std::to_string(sts) + " </StsLogin>");
  };
  // One scenario: the replies sent in order, the expected exit code (-1: the run is still going),
  // and a text that must appear on standard error.
  struct Caso {
    std::vector<std::string> respostas;
    int codigo;
    const char* mensagem;
  };
  // First case: another log-in's refusal (2) and acceptance (0) are ignored, then ADMIN's own 0
  // accepts. Second case: the acceptance is ignored and ADMIN's own 2 refuses. Third case: a reply
  // naming no log-in is taken as this connection's own.
  const std::vector<Caso> casos = {
      // another connection's refusal and acceptance first, then its own
      {{resposta("SUPERVISOR", 2), resposta("SUPERVISOR", 0), resposta("ADMIN", 0)}, -1, "login aceito: Operador [nome]"},
      {{resposta("SUPERVISOR", 0), resposta("ADMIN", 2)}, cliente::kSaidaLoginRecusado,
       "Login de ADMIN recusado pelo KVT (StsLogin 2: senha não confere)"},
      {{resposta("", 0)}, -1, "login aceito: Operador [nome]"},  // a server that names no log-in
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.mensagem);
    test::ServidorFalso servidor;
    test::TempDir dir;
    std::string erro;
    // No --count, so after an acceptance the run does not end by itself and codigo stays -1.
    auto opcoes = cliente::LeOpcoesCli({"--port", servidor.porta(), "--login", "ADMIN:admin"}, erro);
    ASSERT_TRUE(opcoes);
    std::FILE* saida = std::tmpfile();
    std::FILE* erros = std::tmpfile();
    cliente::ModoCli cli(*opcoes, cliente::ConfiguracaoCliente{}, dir.path().string(), saida, erros);
    int codigo = -1;
    QObject::connect(&cli, &cliente::ModoCli::terminou, [&](int n) { codigo = n; });
    cli.inicia();
    ASSERT_TRUE(servidor.esperaConexao());
    // Replies are sent only after the log-in document has arrived, so that a log-in is in wait
    // when they come.
    ASSERT_TRUE(servidor.esperaRecebido("</Telecomando> "));
    for (const std::string& r : c.respostas) servidor.envia(r);
    // Waits until the session has counted every reply. The short wait after it leaves time for a
    // terminou emitted for the last reply.
    ASSERT_TRUE(QTest::qWaitFor([&] { return cli.sessao().NumXMLRecebidos() == static_cast<std::int64_t>(c.respostas.size()); }, 5000));
    QTest::qWait(20);
    EXPECT_EQ(codigo, c.codigo);
    std::rewind(erros);
    std::string texto(4096, '\0');
    texto.resize(std::fread(texto.data(), 1, texto.size(), erros));
    EXPECT_TRUE(contem(texto, c.mensagem)) << texto;
    // The acceptance text must never appear in a case that ends the run.
    EXPECT_FALSE(contem(texto, "login aceito: Operador [nome]") && c.codigo != -1) << texto;
    // "login aceito" appears exactly when the run is still going, so a refused log-in prints no
    // acceptance first.
    EXPECT_EQ(contem(texto, "login aceito"), c.codigo == -1) << texto;
    std::fclose(saida);
    std::fclose(erros);
  }
}

TEST(ModoCliE2E, LogsInReceivesTheReplyAndEventsAndSendsFiles) {
  test::KorvatelDemo demo;
  ASSERT_TRUE(demo.inicia()) << demo.log();
  const std::string porta = std::to_string(demo.porta);
  // The file holds one document with code -999, whose -40 reply names -999 and can be counted
  // below.
  test::writeFile(demo.dir.file("pedido.xml"),
                  "<Telecomando><CodMsg>-999</CodMsg><DataHoraEmissao>x</DataHoraEmissao></Telecomando>\r\n");

  // The 6 s time-out ends the run, and that ending gives exit code 0 after a log-in that
  // succeeded.
  Execucao ok = executa({"--host", "127.0.0.1", "--port", QString::fromStdString(porta), "--login", "ADMIN:admin",
                         "--send", QString::fromStdString(demo.dir.file("pedido.xml")), "--timeout", "6"},
                        demo.dir.path().string());
  EXPECT_EQ(ok.codigo, 0) << ok.erros;
  ASSERT_FALSE(ok.linhas.empty()) << ok.erros;
  // the -58 reply (it may share the server's flush with events that were
  // waiting), events and the reply to the file's document, one per line, in
  // the server's letter case; ADMIN sees every vehicle, so the run lasts its
  // whole time-out rather than a count of documents
  int logins = 0, eventos = 0, respostas = 0;
  for (const std::string& l : ok.linhas) {
    // Every printed line must be one whole TeleEvento.
    EXPECT_TRUE(contem(l, "<TeleEvento>") && contem(l, "</TeleEvento>")) << l;
    logins += contem(l, "<CodMsg> -58 </CodMsg>") && contem(l, "<StsLogin> 0 </StsLogin>");
    eventos += contem(l, "<IdTerminal>") && contem(l, "<Localizacao>");
    respostas += contem(l, "<CodMsg> -40") && contem(l, "<Telecomando> -999 </Telecomando>");
  }
  // One acceptance and one reply to the file, but any positive number of vehicle events.
  EXPECT_EQ(logins, 1);
  EXPECT_GT(eventos, 0);
  EXPECT_EQ(respostas, 1);
  EXPECT_TRUE(contem(ok.erros, "login aceito: Operador [")) << ok.erros;

  // A wrong password gives exit code 2 and this message on standard error.
  Execucao recusado = executa({"--port", QString::fromStdString(porta), "--login", "ADMIN:errada", "--timeout", "2"},
                              demo.dir.path().string());
  EXPECT_EQ(recusado.codigo, 2);
  EXPECT_TRUE(contem(recusado.erros, "não confirmou o login de ADMIN")) << recusado.erros;

  // A free port that nothing listens on gives exit code 1 and the connection failure message.
  Execucao semServidor = executa({"--port", QString::number(test::portaLivre()), "--timeout", "5"},
                                 demo.dir.path().string());
  EXPECT_EQ(semServidor.codigo, 1);
  EXPECT_TRUE(contem(semServidor.erros, "Falha !! Não foi possível conectar-se ao KVT!")) << semServidor.erros;

  // A --send file that does not exist gives exit code 3.
  Execucao semArquivo = executa({"--port", QString::fromStdString(porta), "--send", "/nao/existe.xml"},
                                demo.dir.path().string());
  EXPECT_EQ(semArquivo.codigo, 3);
}

// ---------------------------------------------------------------------- TLS

namespace {

// The demo's server with its client port over TLS; caClientes: the authority
// a client certificate must come from (empty: none asked).
bool iniciaComTls(test::KorvatelDemo& demo, const std::string& caClientes = "") {
  // The TLS keys are written into the demo's ini before inicia, so the server reads them when it
  // starts.
  const auto& certs = test::CertificadosTls::compartilhados();
  ini::IniFile ini(demo.files.ini);
  ini.writeString("KORVATEL", "TLS_CERTIFICADO", certs.arquivo("servidor.crt"));
  ini.writeString("KORVATEL", "TLS_CHAVE", certs.arquivo("servidor.key"));
  // The client-authority key is written only when one is named. Without it, no client certificate
  // is asked for.
  if (!caClientes.empty()) ini.writeString("KORVATEL", "TLS_CA_CLIENTES", certs.arquivo(caClientes));
  return demo.inicia();
}

// Full path of a shared test certificate file, ready to pass as an argument.
QString arquivoTls(const char* nome) {
  return QString::fromStdString(test::CertificadosTls::compartilhados().arquivo(nome));
}

// A run counts as logged in when the acceptance text is on its standard error.
bool logado(const Execucao& e) { return contem(e.erros, "login aceito: Operador ["); }

// Counts handshake failures in the server log. Each search restarts one character after the last
// match, so each entry counts once.
int contaRecusas(const std::string& log) {
  int n = 0;
  for (auto p = log.find("falha no handshake TLS"); p != std::string::npos; p = log.find("falha no handshake TLS", p + 1))
    ++n;
  return n;
}

}  // namespace

TEST(ModoCliTlsE2E, OverTlsTheClientLogsInAndReceivesEventsAndAPlainOrDistrustingOneIsRefused) {
  test::KorvatelDemo demo;
  ASSERT_TRUE(iniciaComTls(demo)) << demo.log();
  // The server's log is in CP-1252, so the expected text is converted to that encoding before the
  // search.
  EXPECT_TRUE(contem(demo.log(), text::utf8ToCp1252("Conexões de clientes com TLS: certificado"))) << demo.log();
  const QString porta = QString::number(demo.porta);

  // With --tls and the right authority, the run ends after 20 documents or 6 s, whichever comes
  // first.
  Execucao ok = executa({"--tls", "--ca", arquivoTls("ca.crt"), "--host", "127.0.0.1", "--port", porta, "--login",
                         "ADMIN:admin", "--count", "20", "--timeout", "6"},
                        demo.dir.path().string());
  EXPECT_EQ(ok.codigo, 0) << ok.erros;
  EXPECT_TRUE(logado(ok)) << ok.erros;
  int eventos = 0;
  for (const std::string& l : ok.linhas) eventos += contem(l, "<IdTerminal>") && contem(l, "<Localizacao>");
  EXPECT_GT(eventos, 0);
  // A client that completes the handshake leaves no failure entry in the log.
  EXPECT_EQ(contaRecusas(demo.log()), 0);

  // a plain client: the server closes it after the failed handshake, one entry naming it
  Execucao simples = executa({"--port", porta, "--login", "ADMIN:admin", "--timeout", "5"}, demo.dir.path().string());
  // A client without TLS cannot get through, and ends with the no-connection code.
  EXPECT_EQ(simples.codigo, cliente::kSaidaSemConexao) << simples.erros;
  EXPECT_FALSE(logado(simples));
  // The server writes its log on its own schedule, so the test waits for the one failure entry
  // rather than reading the log at once.
  EXPECT_TRUE(QTest::qWaitFor([&] { return contaRecusas(demo.log()) == 1; }, 5000)) << demo.log();
  EXPECT_TRUE(contem(demo.log(), "[ERRO]")) << demo.log();
  EXPECT_TRUE(contem(demo.log(), "Cliente IP 127.0.0.1 Porta ")) << demo.log();

  // a client that trusts another authority refuses the server's certificate
  Execucao desconfiado = executa({"--ca", arquivoTls("outra_ca.crt"), "--port", porta, "--login", "ADMIN:admin",
                                  "--timeout", "5"},
                                 demo.dir.path().string());
  EXPECT_EQ(desconfiado.codigo, cliente::kSaidaSemConexao);
  EXPECT_TRUE(contem(desconfiado.erros, "Falha !! Conexão segura com o KVT recusada: o certificado do servidor não "
                                        "foi emitido por uma autoridade confiável"))
      << desconfiado.erros;
  EXPECT_FALSE(logado(desconfiado));
}

TEST(ModoCliTlsE2E, MutualTlsLetsInOnlyAClientWithACertificateOfTheAuthority) {
  test::KorvatelDemo demo;
  // ca.crt becomes the authority that client certificates must come from.
  ASSERT_TRUE(iniciaComTls(demo, "ca.crt")) << demo.log();
  const QString porta = QString::number(demo.porta);

  // A certificate and key issued by that authority. --count 1 ends the run after the first
  // document.
  Execucao comCertificado = executa({"--ca", arquivoTls("ca.crt"), "--cert", arquivoTls("cliente.crt"), "--key",
                                     arquivoTls("cliente.key"), "--port", porta, "--login", "ADMIN:admin", "--count",
                                     "1", "--timeout", "6"},
                                    demo.dir.path().string());
  EXPECT_EQ(comCertificado.codigo, 0) << comCertificado.erros;
  EXPECT_TRUE(logado(comCertificado)) << comCertificado.erros;

  Execucao semCertificado = executa({"--ca", arquivoTls("ca.crt"), "--port", porta, "--login", "ADMIN:admin",
                                     "--timeout", "5"},
                                    demo.dir.path().string());
  // Only a nonzero exit code is required of a client without a certificate.
  EXPECT_NE(semCertificado.codigo, 0) << semCertificado.erros;
  EXPECT_FALSE(logado(semCertificado));
  // Failures build up in the one demo log, so this first refusal makes the count 1.
  EXPECT_TRUE(QTest::qWaitFor([&] { return contaRecusas(demo.log()) == 1; }, 5000)) << demo.log();

  // a certificate of another authority is refused the same way
  Execucao outraAutoridade = executa({"--ca", arquivoTls("ca.crt"), "--cert", arquivoTls("cliente_outra_ca.crt"),
                                      "--key", arquivoTls("cliente_outra_ca.key"), "--port", porta, "--login",
                                      "ADMIN:admin", "--timeout", "5"},
                                     demo.dir.path().string());
  EXPECT_NE(outraAutoridade.codigo, 0);
  EXPECT_FALSE(logado(outraAutoridade));
  // The count is cumulative across this test, so the second refusal makes it 2.
  EXPECT_TRUE(QTest::qWaitFor([&] { return contaRecusas(demo.log()) == 2; }, 5000)) << demo.log();
}
