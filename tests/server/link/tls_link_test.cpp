// The client port over TLS: the real link on 127.0.0.1, certificates made by
// openssl at test time, clients on Qt's TLS socket. Only connections whose
// handshake completed become clients; everything after that (framing, the
// log-in gate, the flush and its time-out) is the link's plain behaviour.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QSslSocket>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/net/tls_files.h"
#include "platform/text/cp1252.h"
#include "tests/server/link/link_env.h"
#include "tests/support/certificados_tls.h"

using namespace kvt;
using namespace kvt::test;
using namespace kvt::text::literals;
using link::ResultadoEnvio;

namespace {

const CertificadosTls& certs() { return CertificadosTls::compartilhados(); }

// A TLS client of the test. lento: a socket that reads only when told, with
// (recepcaoMinima) a receive buffer as small as the system allows, so the
// server soon cannot hand it more.
struct ClienteTls {
  QSslSocket socket;
  std::string recebido;
  QList<QSslError> errosTls;

  ClienteTls(quint16 porta, const QSslConfiguration& configuracao, bool lento = false, bool recepcaoMinima = true) {
    socket.setSslConfiguration(configuracao);
    QObject::connect(&socket, &QSslSocket::sslErrors, [this](const QList<QSslError>& e) { errosTls = e; });
    if (!lento) {
      QObject::connect(&socket, &QSslSocket::readyRead, [this] { le(); });
      socket.connectToHostEncrypted("127.0.0.1", porta);
      return;
    }
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    int pequeno = 1;
    if (recepcaoMinima) ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &pequeno, sizeof pequeno);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(porta);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socket.setReadBufferSize(65536);
    socket.setSocketDescriptor(fd);
    socket.setPeerVerifyName("127.0.0.1");
    socket.startClientEncryption();
  }
  void le() {
    const QByteArray b = socket.readAll();
    recebido.append(b.constData(), static_cast<std::size_t>(b.size()));
  }
  void envia(const std::string& bytes) {
    socket.write(bytes.data(), static_cast<qint64>(bytes.size()));
    socket.flush();
  }
  std::int32_t portaLocal() const { return socket.localPort(); }
};

struct TlsLinkTest : ::testing::Test, LinkEnv {
  // The link with the server's certificate; caClientes: the authority a
  // client certificate must come from ("": none asked).
  void criaTls(const std::string& caClientes = "") {
    cria();
    link->UsaTls(*link::ConfiguracaoTlsServidor(certs().arquivo("servidor.crt"), certs().arquivo("servidor.key"),
                                                caClientes.empty() ? "" : certs().arquivo(caClientes + ".crt"), ""));
  }
  std::unique_ptr<ClienteTls> conectaTls(const QSslConfiguration& c, bool lento = false, bool recepcaoMinima = true) {
    const int antes = link->NumConexoes();
    auto cliente = std::make_unique<ClienteTls>(porta(), c, lento, recepcaoMinima);
    EXPECT_TRUE(esperaAte([&] { return link->NumConexoes() == antes + 1 && cliente->socket.isEncrypted(); }));
    return cliente;
  }
  // The refusal entries of the log.
  int recusas() const {
    const std::string todo = logTexto();
    int n = 0;
    for (std::size_t p = todo.find("falha no handshake TLS"); p != std::string::npos;
         p = todo.find("falha no handshake TLS", p + 1))
      ++n;
    return n;
  }
  std::string linhaRecusa(std::int32_t porta) const {
    return linhaLog("Cliente IP 127.0.0.1 Porta " + std::to_string(porta) + " recusado: falha no handshake TLS");
  }
};

std::string doc(const std::string& corpo) { return "<telecomando>" + corpo + "</telecomando>"; }

}  // namespace

// ------------------------------------------------------------ configuration

TEST(ConfiguracaoTls, WithoutKeysThereIsNoTlsAndEveryBadFileIsNamedWithItsReason) {
  const auto& c = certs();
  EXPECT_FALSE(link::ConfiguracaoTlsServidor("", "", "", "/x"));
  const auto ok = link::ConfiguracaoTlsServidor("servidor.crt", "servidor.key", "ca.crt", c.pasta().path().string());
  ASSERT_TRUE(ok);  // relative names start at the program folder
  EXPECT_EQ(ok->peerVerifyMode(), QSslSocket::VerifyPeer);
  EXPECT_EQ(ok->protocol(), QSsl::TlsV1_2OrLater);
  EXPECT_EQ(ok->caCertificates().size(), 1);

  test::TempDir d;
  writeFile(d.file("lixo.pem"), "isto não é PEM");
  std::filesystem::create_directory(d.file("pasta.pem"));
  const std::string crt = c.arquivo("servidor.crt"), key = c.arquivo("servidor.key");
  struct Caso {
    std::string certificado, chave, ca, esperado;
  };
  const Caso casos[] = {
      {d.file("falta.crt"), key, "", "Arquivo " + d.file("falta.crt") + ": não encontrado"},
      {d.file("pasta.pem"), key, "", "Arquivo " + d.file("pasta.pem") + ": é uma pasta, não um arquivo"},
      {d.file("lixo.pem"), key, "", "Arquivo " + d.file("lixo.pem") + ": não contém certificado PEM"},
      {crt, d.file("lixo.pem"), "", "Arquivo " + d.file("lixo.pem") + ": não contém chave privada PEM (RSA ou EC)"},
      {crt, c.arquivo("cliente.key"), "",
       "Arquivo " + c.arquivo("cliente.key") + ": a chave privada não corresponde ao certificado " + crt},
      {crt, key, d.file("falta.pem"), "Arquivo " + d.file("falta.pem") + ": não encontrado"},
      {crt, "", "", "TLS_CERTIFICADO sem TLS_CHAVE no KORVATEL.INI"},
      {"", key, "", "TLS_CHAVE sem TLS_CERTIFICADO no KORVATEL.INI"},
      {"", "", c.arquivo("ca.crt"), "TLS_CA_CLIENTES exige TLS_CERTIFICADO e TLS_CHAVE no KORVATEL.INI"},
  };
  for (const Caso& caso : casos) {
    try {
      link::ConfiguracaoTlsServidor(caso.certificado, caso.chave, caso.ca, "");
      ADD_FAILURE() << "accepted: " << caso.esperado;
    } catch (const net::TlsError& e) {
      EXPECT_EQ(e.what(), text::utf8ToCp1252(caso.esperado));
    }
  }
}

// ------------------------------------------------------------------ clients

TEST_F(TlsLinkTest, AHandshakenClientIsAClientLikeAnyOther) {
  cfg.SolicitaLogin = true;
  criaTls();
  auto a = conectaTls(certs().cliente());
  ASSERT_EQ(link->NumClientes(), 1);
  EXPECT_TRUE(logTem("Cliente IP 127.0.0.1 Porta " + std::to_string(a->portaLocal()) + " conectado"));
  // framing: two documents, the second split over two writes
  a->envia(doc("<codmsg>-1</codmsg>") + "<telecomando><codmsg>");
  a->envia("-2</codmsg></telecomando>");
  ASSERT_TRUE(esperaAte([&] { return documentos.size() == 2; }));
  EXPECT_EQ(documentos[0], (DocumentoRecebido{doc("<codmsg>-1</codmsg>"), "127.0.0.1", a->portaLocal()}));
  EXPECT_EQ(documentos[1].documento, doc("<codmsg>-2</codmsg>"));

  // the log-in gate: nothing until it logs in; then the flush reaches it
  link->Enfileira_Post_Envio("<a> 1 </a>", link::OrigemDocumento::Evento(11));
  estado.UltimoNumSeqProcessado = 11;
  EXPECT_EQ(link->Esvazia_Buffer_Envio(), ResultadoEnvio::Falhou);
  link->RegistraLogin("127.0.0.1", a->portaLocal(), 3, "ana");
  link->Enfileira_Post_Envio("<a> 2 </a>", link::OrigemDocumento::Evento(12));
  estado.UltimoNumSeqProcessado = 12;
  EXPECT_EQ(link->Esvazia_Buffer_Envio(), ResultadoEnvio::Entregue);
  EXPECT_EQ(iniInteiro("ULTIMO_NUM_SEQ_PROCESSADO"), 12);
  // direct writes share the stream, in order
  link->EscreveEmTodasConexoes("<erro/>");
  const std::string esperado = envelope("<a> 2 </a>") + "<erro/>";
  ASSERT_TRUE(esperaAte([&] { return a->recebido.size() >= esperado.size(); }));
  EXPECT_EQ(a->recebido, esperado);
  EXPECT_EQ(recusas(), 0);
  EXPECT_TRUE(excecoes.empty());
}

TEST_F(TlsLinkTest, APlainClientIsClosedWithOneLogEntryAndNeverBecomesAClient) {
  criaTls();
  ClienteQt simples;
  simples.conecta(porta());
  ASSERT_TRUE(esperaAte([&] { return simples.socket.state() == QAbstractSocket::ConnectedState; }));
  const std::int32_t portaSimples = simples.portaLocal();
  simples.envia(doc("<codmsg>-27</codmsg><loginoperador>x</loginoperador>"));
  ASSERT_TRUE(esperaAte([&] { return simples.socket.state() == QAbstractSocket::UnconnectedState; }));
  giraLoop();
  EXPECT_EQ(link->NumConexoes(), 0);
  EXPECT_EQ(link->NumClientes(), 0);
  EXPECT_TRUE(documentos.empty());
  EXPECT_EQ(recusas(), 1) << logTexto();
  EXPECT_TRUE(linhaRecusa(portaSimples).starts_with("[ERRO]")) << logTexto();
  EXPECT_FALSE(logTem(" conectado"));
  EXPECT_EQ(link->Servidor().HandshakesEmCurso(), 0u);
}

TEST_F(TlsLinkTest, AClientThatSaysNothingIsTurnedAwayWhenTheHandshakeTimesOut) {
  criaTls();
  ClienteLento mudo(porta());
  ASSERT_TRUE(esperaAte([&] { return link->Servidor().HandshakesEmCurso() == 1; }));
  relogio.advance(link::ServidorTls::kEsperaHandshakeMs - 1);
  link->Servidor().tmrHandshakeTimer();
  EXPECT_EQ(link->Servidor().HandshakesEmCurso(), 1u);
  relogio.advance(1);
  link->Servidor().tmrHandshakeTimer();
  EXPECT_EQ(link->Servidor().HandshakesEmCurso(), 0u);
  EXPECT_TRUE(linhaRecusa(mudo.portaLocal()).ends_with("(handshake TLS não concluído em 10 segundos)"_cp))
      << logTexto();
  EXPECT_TRUE(esperaAte([&] { return !mudo.le(); }));  // closed
  EXPECT_EQ(link->NumConexoes(), 0);
}

// Who is let in, by what the client trusts and what it presents.
TEST_F(TlsLinkTest, TrustAndClientCertificatesDecideWhoGetsIn) {
  struct Caso {
    const char* nome;
    const char* caClientes;  // "" : no client certificate asked
    const char* autoridade;  // what the client trusts
    const char* certificado;  // what it presents
    bool entra;
  };
  const Caso casos[] = {
      {"trusting another authority", "", "outra_ca", "", false},
      {"mutual, with its certificate", "ca", "ca", "cliente", true},
      {"mutual, without a certificate", "ca", "ca", "", false},
      {"mutual, certificate of another authority", "ca", "ca", "cliente_outra_ca", false},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    criaTls(caso.caClientes);
    const int recusasAntes = recusas();
    ClienteTls c(porta(), certs().cliente(caso.autoridade, caso.certificado));
    if (caso.entra) {
      ASSERT_TRUE(esperaAte([&] { return link->NumClientes() == 1 && c.socket.isEncrypted(); }));
      c.envia(doc("<codmsg>-1</codmsg>"));
      EXPECT_TRUE(esperaAte([&] { return documentos.size() == 1; }));
      documentos.clear();
    } else {
      ASSERT_TRUE(esperaAte([&] { return c.socket.state() == QAbstractSocket::UnconnectedState; }));
      giraLoop();
      EXPECT_EQ(link->NumClientes(), 0);
      EXPECT_EQ(recusas(), recusasAntes + 1) << logTexto();
      EXPECT_TRUE(documentos.empty());
    }
    if (std::string(caso.autoridade) == "outra_ca") {
      ASSERT_FALSE(c.errosTls.isEmpty());  // the client refused the server's certificate
    }
    link.reset();
    QCoreApplication::processEvents();
  }
  EXPECT_TRUE(excecoes.empty());
}

// ------------------------------------------------------------------- flush

// A document bigger than everything loopback buffers can hold in flight.
std::string documentoGrande() { return std::string(6 * 1024 * 1024, 'k'); }

// The stalled client over TLS: the bytes the TLS socket took but could not
// hand to the system are not counted as sent, so the flush waits, times out,
// closes the client and rewinds, as it does on plain TCP.
TEST_F(TlsLinkTest, AClientThatReadsNothingIsClosedAfterTimeoutAndThePositionsRewind) {
  cfg.TIMEOUT = 2000;
  cfg.Tamanho_Buffer = 1024;
  criaTls();
  auto lento = conectaTls(certs().cliente(), true);
  auto rapido = conectaTls(certs().cliente());
  const std::int32_t portaLenta = lento->portaLocal();
  link->Enfileira_Post_Envio(documentoGrande(), link::OrigemDocumento::Evento(41));
  estado.UltimoNumSeqProcessado = 41;
  QSignalSpy fim(link.get(), &link::LinkClientes::envioTerminado);
  ASSERT_EQ(link->Esvazia_Buffer_Envio(), ResultadoEnvio::EmAndamento);
  for (int i = 0; i < 6; ++i) {
    giraLoop(5);  // the socket's own writes run meanwhile
    relogio.advance(300);
    link->tmrTentativaEnvioTimer();
  }
  EXPECT_TRUE(estado.EnviandoBuffer);
  relogio.advance(300);
  link->tmrTentativaEnvioTimer();
  EXPECT_FALSE(estado.EnviandoBuffer);
  ASSERT_EQ(fim.count(), 1);
  EXPECT_FALSE(fim.at(0).at(0).toBool());
  EXPECT_EQ(link->Clientes().LocalizaCliente("127.0.0.1", portaLenta), -1);
  EXPECT_TRUE(logTem("Timeout (2 seg) para envio de buffer. Cliente IP 127.0.0.1 Porta " + std::to_string(portaLenta) +
                     ". Cliente desconectado pelo KVT"));
  EXPECT_EQ(iniInteiro("ULTIMO_NUM_SEQ_PROCESSADO"), 10);  // never committed
  EXPECT_EQ(estado.UltimoNumSeqProcessado, 10);            // rewound
  giraLoop();
  EXPECT_EQ(rapido->recebido, "");  // the client after it got nothing
  EXPECT_TRUE(excecoes.empty());
}

// A TLS client that reads slowly receives the flush whole, exactly once, and
// the flush is over only when the last byte left the process.
TEST_F(TlsLinkTest, ASlowReaderReceivesEveryByteOnceAndDirectWritesWaitOutsideTheDocuments) {
  cfg.Tamanho_Buffer = 1024;
  criaTls();
  auto lento = conectaTls(certs().cliente(), true, false);
  std::string grande = documentoGrande();
  for (std::size_t i = 0; i < grande.size(); i += 4096) grande.replace(i, 12, std::to_string(100000000000 + i));
  link->Enfileira_Post_Envio(grande, link::OrigemDocumento::Evento(30));
  estado.UltimoNumSeqProcessado = 30;
  ASSERT_EQ(link->Esvazia_Buffer_Envio(), ResultadoEnvio::EmAndamento);
  link->EscreveEmTodasConexoes("<erro/>");  // held back: never inside the flush's document
  int voltas = 0;
  while (link->EnvioEmAndamento() && voltas < 200000) {
    lento->le();
    QCoreApplication::processEvents();
    if (++voltas % 16 == 0) link->tmrTentativaEnvioTimer();
  }
  EXPECT_FALSE(link->EnvioEmAndamento());
  const int pos = link->Clientes().LocalizaCliente("127.0.0.1", lento->portaLocal());
  ASSERT_GT(pos, 0);
  EXPECT_GT(link->Clientes()[pos].Tentativas, 1);  // the flush had to wait for it
  EXPECT_EQ(iniInteiro("ULTIMO_NUM_SEQ_PROCESSADO"), 30);
  const std::string esperado = envelope(grande) + "<erro/>";
  ASSERT_TRUE(esperaAte(
      [&] {
        lento->le();
        return lento->recebido.size() >= esperado.size();
      },
      20000));
  giraLoop();
  lento->le();
  EXPECT_EQ(lento->recebido.size(), esperado.size());
  EXPECT_TRUE(lento->recebido == esperado);
  EXPECT_TRUE(excecoes.empty());
}
