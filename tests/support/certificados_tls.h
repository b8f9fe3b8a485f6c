#pragma once

// Certificates for the TLS tests, made when a test program first asks for
// them by running the openssl program into a temporary folder: an authority
// ("ca") that signs the server's certificate (for 127.0.0.1 and localhost),
// an expired server certificate and a client's certificate; another
// authority ("outra_ca") that signs a client certificate of its own. EC P-256
// keys, so the whole set takes a moment. Header only: the programs that use
// it link Qt Network already.

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "tests/support/temp_dir.h"

namespace kvt::test {

class CertificadosTls {
 public:
  // The set shared by every test of the program.
  static const CertificadosTls& compartilhados() {
    static const CertificadosTls c;
    return c;
  }

  CertificadosTls() {
    writeFile(dir_.file("gera.sh"), kScript);
    const std::string comando = "cd '" + dir_.path().string() + "' && sh gera.sh >gera.log 2>&1";
    if (std::system(comando.c_str()) != 0)
      throw std::runtime_error("openssl could not make the test certificates: " + readFile(dir_.file("gera.log")));
  }

  // The PEM file of a name above: "ca.crt", "servidor.key", "expirado.crt"...
  std::string arquivo(const std::string& nome) const { return dir_.file(nome); }
  const TempDir& pasta() const { return dir_; }

  // A client that trusts only `autoridade` and, when given, presents the
  // certificate `cliente` ("cliente", "cliente_outra_ca").
  QSslConfiguration cliente(const std::string& autoridade = "ca", const std::string& cliente = {}) const {
    QSslConfiguration c = QSslConfiguration::defaultConfiguration();
    c.setProtocol(QSsl::TlsV1_2OrLater);
    c.setPeerVerifyMode(QSslSocket::VerifyPeer);
    c.setCaCertificates(QSslCertificate::fromPath(QString::fromStdString(arquivo(autoridade + ".crt"))));
    if (!cliente.empty()) {
      c.setLocalCertificateChain(QSslCertificate::fromPath(QString::fromStdString(arquivo(cliente + ".crt"))));
      c.setPrivateKey(QSslKey(QByteArray::fromStdString(readFile(arquivo(cliente + ".key"))), QSsl::Ec));
    }
    return c;
  }

 private:
  static constexpr const char* kScript = R"(set -e
k() { openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out "$1"; }
ca() { k "$1.key"; openssl req -x509 -new -key "$1.key" -out "$1.crt" -days 2 -subj "/CN=$2"; }
cert() {
  k "$1.key"; openssl req -new -key "$1.key" -out "$1.csr" -subj "/CN=$1"
  printf '%s\n' "$4" > "$1.ext"
  openssl x509 -req -in "$1.csr" -CA "$2.crt" -CAkey "$2.key" -CAcreateserial -out "$1.crt" -days "$3" -extfile "$1.ext"
  rm -f "$1.csr" "$1.ext"
}
ca ca "KVT CA de teste"
ca outra_ca "Outra CA de teste"
srv='subjectAltName=IP:127.0.0.1,DNS:localhost
extendedKeyUsage=serverAuth
basicConstraints=CA:FALSE'
cli='extendedKeyUsage=clientAuth
basicConstraints=CA:FALSE'
cert servidor ca 2 "$srv"
cert expirado ca -1 "$srv"
cert cliente ca 2 "$cli"
cert cliente_outra_ca outra_ca 2 "$cli"
)";

  TempDir dir_;
};

}  // namespace kvt::test
