/*
 * Reads the PEM files of TLS for Qt's TLS classes and turns every way a file can fail to serve
 * into a TlsError whose Windows-1252 message names the path and the reason. Each public function
 * reads the file whole through readWhole, which calls stat first so that a missing path, a folder
 * and an unreadable file get different reasons. Qt parses the certificates and keys.
 * checkKeyMatches parses both again with OpenSSL, holding each OpenSSL object in a unique_ptr
 * whose deleter frees it on every exit, the throws included.
 */
#include "platform/net/tls_files.h"

#include <QSslSocket>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <sys/stat.h>

#include "platform/text/cp1252.h"

namespace kvt::net {

using namespace text::literals;

namespace {

// Always throws, so a caller may end a path with it, as readPrivateKey does after its loop with no
// return.
[[noreturn]] void falha(const std::string& path, const std::string& motivo) {
  throw TlsError("Arquivo "_cp + path + ": " + motivo);
}

// The whole file; a missing or unreadable one is told apart.
QByteArray readWhole(const std::string& path) {
  struct stat st {};
  // stat runs before the open so that a missing path, or one whose folder part is a file
  // (ENOTDIR), is told apart from a file that exists but cannot be read.
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) falha(path, "não encontrado"_cp);
    falha(path, "não pode ser lido ("_cp + std::strerror(errno) + ")");
  }
  if (S_ISDIR(st.st_mode)) falha(path, "é uma pasta, não um arquivo"_cp);
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (errno == EACCES) falha(path, "sem permissão de leitura"_cp);
    falha(path, "não pode ser lido ("_cp + std::strerror(errno) + ")");
  }
  // An empty file gives an empty array, which each caller then refuses as holding no PEM content.
  std::ostringstream s;
  s << in.rdbuf();
  const std::string bytes = s.str();
  return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// Deleters for unique_ptr, so the OpenSSL objects in checkKeyMatches are freed on every exit.
struct LiberaBio {
  void operator()(BIO* b) const { BIO_free(b); }
};
struct LiberaX509 {
  void operator()(X509* x) const { X509_free(x); }
};
struct LiberaChave {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};

}  // namespace

QList<QSslCertificate> readCertificates(const std::string& path) {
  const QByteArray pem = readWhole(path);
  // fromData gives every certificate it can parse, in file order; an empty list means no PEM block
  // was found at all.
  QList<QSslCertificate> certificados = QSslCertificate::fromData(pem, QSsl::Pem);
  if (certificados.isEmpty()) falha(path, "não contém certificado PEM"_cp);
  for (const QSslCertificate& c : certificados)
    if (c.isNull()) falha(path, "contém um certificado PEM inválido"_cp);
  return certificados;
}

QSslKey readPrivateKey(const std::string& path) {
  const QByteArray pem = readWhole(path);
  // The bytes are searched before any parse, so a PEM header or Proc-Type line marked ENCRYPTED is
  // refused without Qt ever asking for a passphrase.
  if (pem.contains("ENCRYPTED")) falha(path, "a chave privada está protegida por senha"_cp);
  // QSslKey must be told the algorithm, so each one is tried in turn and the first key that is not
  // null is returned.
  for (const QSsl::KeyAlgorithm algoritmo : {QSsl::Rsa, QSsl::Ec, QSsl::Dsa}) {
    QSslKey chave(pem, algoritmo, QSsl::Pem, QSsl::PrivateKey);
    if (!chave.isNull()) return chave;
  }
  falha(path, "não contém chave privada PEM (RSA ou EC)"_cp);
}

void checkKeyMatches(const QSslCertificate& certificate, const std::string& certificatePath,
                     const std::string& keyPath) {
  const QByteArray certPem = certificate.toPem();
  const QByteArray keyPem = readWhole(keyPath);
  // BIO_new_mem_buf reads the QByteArray in place; both arrays are declared before the BIOs, so
  // they outlive them.
  std::unique_ptr<BIO, LiberaBio> bioCert(BIO_new_mem_buf(certPem.constData(), static_cast<int>(certPem.size())));
  std::unique_ptr<BIO, LiberaBio> bioChave(BIO_new_mem_buf(keyPem.constData(), static_cast<int>(keyPem.size())));
  if (!bioCert || !bioChave) throw TlsError("Sem memória para conferir a chave "_cp + keyPath);
  std::unique_ptr<X509, LiberaX509> x509(PEM_read_bio_X509(bioCert.get(), nullptr, nullptr, nullptr));
  std::unique_ptr<EVP_PKEY, LiberaChave> chave(PEM_read_bio_PrivateKey(bioChave.get(), nullptr, nullptr, nullptr));
  // Failed PEM reads leave entries on OpenSSL's error queue; they are cleared before either throw.
  if (!x509 || !chave) ERR_clear_error();
  if (!x509) falha(certificatePath, "não contém certificado PEM"_cp);
  if (!chave) falha(keyPath, "não contém chave privada PEM (RSA ou EC)"_cp);
  // Only a return of exactly 1 counts as a match; every other result is treated as a mismatch.
  const bool corresponde = X509_check_private_key(x509.get(), chave.get()) == 1;
  ERR_clear_error();  // nothing of this check is left for the TLS back end to report later
  if (!corresponde)
    falha(keyPath, "a chave privada não corresponde ao certificado "_cp + certificatePath);
}

// supportsSsl is false when Qt could not load OpenSSL at run time; the message adds the version Qt
// was built against.
void requireTlsBackend() {
  if (!QSslSocket::supportsSsl())
    throw TlsError("TLS indisponível: o Qt não encontrou a biblioteca OpenSSL ("_cp +
                   QSslSocket::sslLibraryBuildVersionString().toStdString() + ")");
}

}  // namespace kvt::net
