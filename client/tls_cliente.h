#pragma once

// TLS of the test client: the configuration of its connection, read from the
// files KVTCLIENT.INI or the command line name, and the Portuguese words for
// a server certificate that does not verify.

#include <QList>
#include <QSslConfiguration>
#include <QSslError>

#include <string>

#include "client/config_cliente.h"

namespace kvt::cliente {

// TLS 1.2 or newer; the server's certificate must verify against ArquivoCA
// (the system's authorities when it is empty) and name the host; with
// ArquivoCertificado and ArquivoChave the client presents that certificate.
// Relative names start at programDir. Throws net::TlsError naming the file
// and the reason.
QSslConfiguration ConfiguracaoTlsCliente(const ConfiguracaoCliente& cfg, const std::string& programDir);

// Why the server's certificate was refused, one clause per error (Windows-1252).
std::string MotivoTls(const QList<QSslError>& erros);

}  // namespace kvt::cliente
