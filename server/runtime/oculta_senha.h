#pragma once

// No password reaches a log file: every log entry passes through here, and
// the content of each Senha element of the text (any case, with attributes or
// a namespace prefix, as documents arrive or lower-cased as the link keeps
// them) is written as "***". A text cut inside the element (an incomplete
// document) hides everything after the element's name.
//
//   OcultaSenha("<senha>abc</senha>")   // "<senha>***</senha>"

#include <string>
#include <string_view>

namespace kvt::runtime {

inline constexpr std::string_view kSenhaOculta = "***";

// Appends texto to destino with every password hidden.
void AcrescentaOcultandoSenha(std::string& destino, std::string_view texto);

std::string OcultaSenha(std::string_view texto);

}  // namespace kvt::runtime
