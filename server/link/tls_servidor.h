#pragma once

// TLS on the client port: the configuration read from the files that section
// KORVATEL of KORVATEL.INI names, and the listening socket that hands the
// client link only connections whose TLS handshake completed.
//
//   if (auto tls = link::ConfiguracaoTlsServidor(cfg.TLS_CERTIFICADO, cfg.TLS_CHAVE, cfg.TLS_CA_CLIENTES, pasta))
//     servidor.UsaTls(*tls);   // throws net::TlsError naming the file and the reason
//
// Without a configuration ServidorTls is a plain QTcpServer.

#include <QSslConfiguration>
#include <QTcpServer>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QSslSocket;

namespace kvt::link {

// The server's TLS configuration: TLS 1.2 or newer, the certificate chain and
// its key, and, when caClientes names a file, a client certificate signed by
// one of its authorities is required. Relative names start at pastaPrograma.
// nullopt when neither certificado nor chave is set; throws net::TlsError when
// a file is missing, unreadable, not PEM, or the key is not the certificate's.
std::optional<QSslConfiguration> ConfiguracaoTlsServidor(const std::string& certificado, const std::string& chave,
                                                         const std::string& caClientes,
                                                         const std::string& pastaPrograma);

class ServidorTls : public QTcpServer {
  Q_OBJECT

 public:
  // The longest a new connection may take to complete its handshake, and how
  // many may be handshaking at once.
  static constexpr std::uint32_t kEsperaHandshakeMs = 10000;
  static constexpr std::size_t kMaxHandshakes = 32;

  // A connection turned away before it became a client: its address, port and why.
  using Recusa = std::function<void(const std::string& ip, std::int32_t porta, const std::string& motivo)>;

  explicit ServidorTls(QObject* parent = nullptr);
  ~ServidorTls() override;

  void UsaTls(const QSslConfiguration& configuracao);
  bool Tls() const { return tls_.has_value(); }
  void AoRecusar(Recusa recusa) { recusa_ = std::move(recusa); }
  std::size_t HandshakesEmCurso() const { return handshakes_.size(); }

  // Turns away the connections whose handshake has taken kEsperaHandshakeMs.
  void tmrHandshakeTimer();

 protected:
  void incomingConnection(qintptr descritor) override;

 private:
  struct Handshake {
    QSslSocket* socket;
    std::string ip;
    std::int32_t porta;
    std::uint32_t inicio;
  };
  void concluido(QSslSocket* socket);
  void recusa(QSslSocket* socket, const std::string& motivo);
  void armaTimer();

  std::optional<QSslConfiguration> tls_;
  Recusa recusa_;
  std::vector<Handshake> handshakes_;
  QTimer tmrHandshake_;
};

}  // namespace kvt::link
