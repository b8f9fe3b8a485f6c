/*
 * Builds the QSslConfiguration of the client's connection from the configured file names, and
 * turns the errors about the server's certificate into one Portuguese line. The files are read and
 * checked in this call, so a missing or mismatched certificate or key surfaces here as
 * net::TlsError.
 */
#include "client/tls_cliente.h"

#include <QSslSocket>

#include "platform/net/tls_files.h"
#include "platform/text/cp1252.h"

namespace kvt::cliente {

using namespace text::literals;

namespace {

std::string naPasta(const std::string& arquivo, const std::string& pasta) {
  // Empty names, absolute paths and an empty folder are returned unchanged; otherwise ca.pem in
  // /opt/kvt becomes /opt/kvt/ca.pem, with no doubled slash when the folder already ends in one.
  if (arquivo.empty() || arquivo.front() == '/' || pasta.empty()) return arquivo;
  return pasta.back() == '/' ? pasta + arquivo : pasta + "/" + arquivo;
}

std::string motivo(const QSslError& e) {
  switch (e.error()) {
    case QSslError::CertificateExpired:
      return "o certificado do servidor expirou"_cp;
    case QSslError::CertificateNotYetValid:
      return "o certificado do servidor ainda não é válido"_cp;
    case QSslError::SelfSignedCertificate:
    case QSslError::SelfSignedCertificateInChain:
    case QSslError::UnableToGetLocalIssuerCertificate:
    case QSslError::UnableToGetIssuerCertificate:
    case QSslError::UnableToVerifyFirstCertificate:
    case QSslError::CertificateUntrusted:
      return "o certificado do servidor não foi emitido por uma autoridade confiável"_cp;
    case QSslError::HostNameMismatch:
      return "o certificado do servidor não é do endereço conectado"_cp;
    case QSslError::CertificateRevoked:
      return "o certificado do servidor foi revogado"_cp;
    case QSslError::NoPeerCertificate:
      return "o servidor não apresentou certificado"_cp;
    default:
      // Errors without a clause of their own use Qt's text, converted from UTF-8 to Windows-1252
      // like the clauses above.
      return text::utf8ToCp1252(e.errorString().toStdString());
  }
}

}  // namespace

QSslConfiguration ConfiguracaoTlsCliente(const ConfiguracaoCliente& cfg, const std::string& programDir) {
  net::requireTlsBackend();
  QSslConfiguration c = QSslConfiguration::defaultConfiguration();
  c.setProtocol(QSsl::TlsV1_2OrLater);
  c.setPeerVerifyMode(QSslSocket::VerifyPeer);
  // With no ArquivoCA the default configuration's authorities stay in place.
  if (!cfg.ArquivoCA.empty()) c.setCaCertificates(net::readCertificates(naPasta(cfg.ArquivoCA, programDir)));
  // The certificate and the key must be named together; when only one is set, the call throws and
  // the message names the one missing.
  if (cfg.ArquivoCertificado.empty() != cfg.ArquivoChave.empty())
    throw net::TlsError(cfg.ArquivoChave.empty() ? "Certificado de cliente sem a chave (ArquivoChave / --key)"_cp
                                                 : "Chave sem o certificado de cliente (ArquivoCertificado / --cert)"_cp);
  if (!cfg.ArquivoCertificado.empty()) {
    const std::string certificado = naPasta(cfg.ArquivoCertificado, programDir);
    const std::string chave = naPasta(cfg.ArquivoChave, programDir);
    const QList<QSslCertificate> cadeia = net::readCertificates(certificado);
    const QSslKey chavePrivada = net::readPrivateKey(chave);
    // The key is checked against the first certificate of the chain, the one the client presents
    // as its own.
    net::checkKeyMatches(cadeia.first(), certificado, chave);
    c.setLocalCertificateChain(cadeia);
    c.setPrivateKey(chavePrivada);
  }
  return c;
}

std::string MotivoTls(const QList<QSslError>& erros) {
  std::string texto;
  for (const QSslError& e : erros) {
    const std::string m = motivo(e);
    // Several error kinds share one clause, such as a self-signed certificate and an untrusted
    // one, so a clause already in the text is not added again.
    if (texto.find(m) != std::string::npos) continue;
    texto += (texto.empty() ? "" : "; ") + m;
  }
  return texto;
}

}  // namespace kvt::cliente
