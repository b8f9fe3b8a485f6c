/*
 * Builds the server's TLS configuration from the INI's file names, and runs a listening server
 * that holds each accepted TLS socket through its handshake before it becomes a pending
 * connection. Sockets in handshake sit in handshakes_ with peer address and start tick; the first
 * outcome, success through concluido or error, disconnection, overflow or time-out through recusa,
 * removes the entry. One single-shot timer, rearmed after each change, fires when the nearest
 * handshake runs out of time.
 */
#include "server/link/tls_servidor.h"

#include <QHostAddress>
#include <QSslSocket>

#include <algorithm>

#include "platform/clock/clock.h"
#include "platform/net/tls_files.h"
#include "platform/text/cp1252.h"

namespace kvt::link {

using namespace text::literals;

namespace {

// A relative name is taken from the program's folder: "cert.pem" in "/opt/kvt" gives
// "/opt/kvt/cert.pem"; an absolute name or an empty folder leaves it unchanged.
std::string naPasta(const std::string& arquivo, const std::string& pasta) {
  if (arquivo.empty() || arquivo.front() == '/' || pasta.empty()) return arquivo;
  return pasta.back() == '/' ? pasta + arquivo : pasta + "/" + arquivo;
}

// An IPv4 peer seen through an IPv6 socket is written in dotted IPv4 form.
std::string enderecoPonto(const QHostAddress& endereco) {
  bool ipv4 = false;
  const quint32 v4 = endereco.toIPv4Address(&ipv4);
  return (ipv4 ? QHostAddress(v4) : endereco).toString().toStdString();
}

}  // namespace

std::optional<QSslConfiguration> ConfiguracaoTlsServidor(const std::string& certificado, const std::string& chave,
                                                         const std::string& caClientes,
                                                         const std::string& pastaPrograma) {
  // Neither file named means no TLS; a client authority alone, or one of the pair without the
  // other, is a configuration error.
  if (certificado.empty() && chave.empty()) {
    if (!caClientes.empty())
      throw net::TlsError("TLS_CA_CLIENTES exige TLS_CERTIFICADO e TLS_CHAVE no KORVATEL.INI"_cp);
    return std::nullopt;
  }
  if (certificado.empty()) throw net::TlsError("TLS_CHAVE sem TLS_CERTIFICADO no KORVATEL.INI"_cp);
  if (chave.empty()) throw net::TlsError("TLS_CERTIFICADO sem TLS_CHAVE no KORVATEL.INI"_cp);
  net::requireTlsBackend();

  const std::string arqCertificado = naPasta(certificado, pastaPrograma);
  const std::string arqChave = naPasta(chave, pastaPrograma);
  const QList<QSslCertificate> cadeia = net::readCertificates(arqCertificado);
  const QSslKey chavePrivada = net::readPrivateKey(arqChave);
  net::checkKeyMatches(cadeia.first(), arqCertificado, arqChave);

  QSslConfiguration c = QSslConfiguration::defaultConfiguration();
  c.setProtocol(QSsl::TlsV1_2OrLater);
  c.setLocalCertificateChain(cadeia);
  c.setPrivateKey(chavePrivada);
  // Without a client authority clients are not asked for a certificate; with one, each must
  // present a certificate from those authorities.
  if (caClientes.empty()) {
    c.setPeerVerifyMode(QSslSocket::VerifyNone);
  } else {
    // only these authorities, never the system's
    c.setCaCertificates(net::readCertificates(naPasta(caClientes, pastaPrograma)));
    c.setPeerVerifyMode(QSslSocket::VerifyPeer);
  }
  return c;
}

ServidorTls::ServidorTls(QObject* parent) : QTcpServer(parent) {
  tmrHandshake_.setSingleShot(true);
  connect(&tmrHandshake_, &QTimer::timeout, this, [this] { tmrHandshakeTimer(); });
}

// Slots are cut before abort so the sockets' signals cannot reach recusa while the server is
// destroyed.
ServidorTls::~ServidorTls() {
  for (const Handshake& h : handshakes_) {
    QObject::disconnect(h.socket, nullptr, this, nullptr);
    h.socket->abort();
    delete h.socket;
  }
}

void ServidorTls::UsaTls(const QSslConfiguration& configuracao) { tls_ = configuracao; }

void ServidorTls::incomingConnection(qintptr descritor) {
  if (!tls_) {
    QTcpServer::incomingConnection(descritor);
    return;
  }
  auto* socket = new QSslSocket(this);
  if (!socket->setSocketDescriptor(descritor)) {
    delete socket;  // the descriptor went with it
    return;
  }
  const std::string ip = enderecoPonto(socket->peerAddress());
  const std::int32_t porta = socket->peerPort();
  // Over the limit the socket is still entered, so recusa finds it, aborts it and reports it like
  // any refusal.
  if (handshakes_.size() >= kMaxHandshakes) {
    handshakes_.push_back({socket, ip, porta, clk::tickCount()});
    recusa(socket, "conexões em handshake TLS demais ("_cp + std::to_string(kMaxHandshakes) + ")");
    return;
  }
  handshakes_.push_back({socket, ip, porta, clk::tickCount()});
  socket->setSslConfiguration(*tls_);
  // concluido and recusa act only while the socket is in handshakes_, so an error followed by a
  // disconnection is refused once.
  connect(socket, &QSslSocket::encrypted, this, [this, socket] { concluido(socket); });
  connect(socket, &QSslSocket::errorOccurred, this, [this, socket](QAbstractSocket::SocketError) {
    recusa(socket, socket->errorString().toStdString());
  });
  connect(socket, &QSslSocket::sslErrors, this, [this, socket](const QList<QSslError>& erros) {
    std::string motivo;
    for (const QSslError& e : erros) motivo += (motivo.empty() ? "" : "; ") + e.errorString().toStdString();
    recusa(socket, motivo);
  });
  connect(socket, &QSslSocket::disconnected, this,
          [this, socket] { recusa(socket, "a conexão terminou antes do fim do handshake"_cp); });
  socket->startServerEncryption();
  armaTimer();
}

void ServidorTls::concluido(QSslSocket* socket) {
  const auto h = std::find_if(handshakes_.begin(), handshakes_.end(),
                              [&](const Handshake& x) { return x.socket == socket; });
  if (h == handshakes_.end()) return;
  handshakes_.erase(h);
  QObject::disconnect(socket, nullptr, this, nullptr);
  addPendingConnection(socket);
  armaTimer();
  emit newConnection();
}

void ServidorTls::recusa(QSslSocket* socket, const std::string& motivo) {
  const auto h = std::find_if(handshakes_.begin(), handshakes_.end(),
                              [&](const Handshake& x) { return x.socket == socket; });
  if (h == handshakes_.end()) return;  // one entry per connection, whatever follows
  // The entry is copied before erase invalidates the iterator; the socket is deleted later because
  // recusa can run inside its own signal.
  const Handshake recusado = *h;
  handshakes_.erase(h);
  QObject::disconnect(socket, nullptr, this, nullptr);
  socket->abort();
  socket->deleteLater();
  armaTimer();
  if (recusa_) recusa_(recusado.ip, recusado.porta, text::utf8ToCp1252(motivo));
}

void ServidorTls::armaTimer() {
  if (handshakes_.empty()) {
    tmrHandshake_.stop();
    return;
  }
  // With a limit of 10 s, handshakes 3 s and 8 s old arm the timer for 2 s; one already past arms
  // it for 0.
  std::uint32_t menor = kEsperaHandshakeMs;
  for (const Handshake& h : handshakes_) {
    const std::uint32_t passou = clk::ticksBetween(h.inicio, clk::tickCount());
    menor = std::min(menor, passou >= kEsperaHandshakeMs ? 0u : kEsperaHandshakeMs - passou);
  }
  tmrHandshake_.start(static_cast<int>(menor));
}

void ServidorTls::tmrHandshakeTimer() {
  // Expired sockets are gathered first because recusa erases from handshakes_.
  std::vector<QSslSocket*> vencidos;
  for (const Handshake& h : handshakes_)
    if (clk::ticksBetween(h.inicio, clk::tickCount()) >= kEsperaHandshakeMs) vencidos.push_back(h.socket);
  for (QSslSocket* s : vencidos)
    recusa(s, "handshake TLS não concluído em "_cp + std::to_string(kEsperaHandshakeMs / 1000) + " segundos");
  armaTimer();
}

}  // namespace kvt::link
