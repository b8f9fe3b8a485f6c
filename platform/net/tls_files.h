#pragma once

// The PEM files of TLS (certificate chains, private keys, lists of trusted
// authorities) read for Qt's TLS classes, with a reason that names the file
// when one cannot serve. The server and the test client both read theirs here.
//
//   const auto cadeia = net::readCertificates(cfg.certificado);   // throws net::TlsError
//   const QSslKey chave = net::readPrivateKey(cfg.chave);
//   net::checkKeyMatches(cadeia.first(), cfg.certificado, cfg.chave);

#include <QList>
#include <QSslCertificate>
#include <QSslKey>

#include <stdexcept>
#include <string>

namespace kvt::net {

// A TLS file or setting that cannot serve; the message (Windows-1252) names
// the file and the reason.
class TlsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The certificates of a PEM file, in file order (a chain starts with its own).
QList<QSslCertificate> readCertificates(const std::string& path);
// The private key of a PEM file: RSA or EC, not protected by a passphrase.
QSslKey readPrivateKey(const std::string& path);
// Throws unless the key of keyPath is the private half of the certificate.
void checkKeyMatches(const QSslCertificate& certificate, const std::string& certificatePath,
                     const std::string& keyPath);
// Throws when this Qt has no working TLS back end (OpenSSL).
void requireTlsBackend();

}  // namespace kvt::net
