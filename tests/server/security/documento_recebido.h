#pragma once

// A document as the link hands it to the telecommand processor: cut by the
// framing of the connection, which lower-cases every ASCII letter, values
// included. The imports' tests send their documents through it, so they see
// the names the server really stores and looks up.

#include <optional>
#include <string>

#include "server/link/framing.h"

namespace kvt::test {

inline std::string DocumentoRecebido(const std::string& xml) {
  link::CortadorTelecomando cortador;
  cortador.Acrescenta(xml);
  const std::optional<std::string> documento = cortador.ProximoDocumento();
  return documento ? *documento : cortador.Descarta();
}

}  // namespace kvt::test
