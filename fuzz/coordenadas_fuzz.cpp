// The coordinate texts of the imports, both directions. A client's text read
// as a coordinate is empty, the marker of its axis or a canonical text, and a
// canonical text reads back as itself; degrees written as a canonical text
// read back within a tenth of an arc-second, with their sign, and the text
// reads back as itself too.
//
// Input: the first byte chooses the axis; with 4 more bytes they are taken
// as a float of degrees as well; the rest (and the whole input) is a client's text.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/support/fuzz_apoio.h"
#include "server/security/texto_coordenada.h"
#include "tests/server/security/coordinate_shape.h"

using kvt::fuzz::confere;
using kvt::security::Eixo;

namespace {

void confereTexto(Eixo eixo, const std::string& texto) {
  const std::string r = kvt::security::FormataCoordenada(eixo, texto);
  confere(kvt::test::saidaAceita(eixo, r), "a client's text gives an empty text, the marker or a canonical text",
          texto + " -> " + r);
  if (!kvt::test::formaCanonica(r)) return;
  confere(kvt::security::FormataCoordenada(eixo, r) == r, "a canonical text reads back as itself", texto + " -> " + r);
  const float graus = kvt::security::GMSParaGraus(eixo, r);
  confere(std::isfinite(graus) && std::fabs(graus) < 100.0f, "a canonical text reads as degrees in range", r);
}

void confereGraus(Eixo eixo, float x) {
  const std::string t = kvt::security::GrausParaGMS(eixo, x);
  const std::string& marcador = kvt::security::MarcadorInvalido(eixo);
  if (!std::isfinite(x) || std::fabs(x) >= 100.0f) {
    confere(t == marcador, "degrees out of range give the marker", t);
    return;
  }
  confere(kvt::test::formaCanonica(t) || t == marcador, "degrees give a canonical text", t);
  if (t == marcador) return;
  confere(kvt::security::FormataCoordenada(eixo, t) == t, "a written coordinate reads back as itself", t);
  const float y = kvt::security::GMSParaGraus(eixo, t);
  const float folga = 1.0f / 36000.0f + 2.0f * (std::nextafter(std::fabs(x), 200.0f) - std::fabs(x));
  confere(std::fabs(x - y) <= folga, "a written coordinate reads back within a tenth of an arc-second",
          t + " " + std::to_string(x) + " " + std::to_string(y));
  if (y != 0.0f) confere((y < 0) == (x < 0), "a written coordinate keeps its sign", t);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const Eixo eixo = (data[0] & 1) ? Eixo::Longitude : Eixo::Latitude;
  if (size >= 5) {
    float x;
    std::memcpy(&x, data + 1, sizeof x);
    confereGraus(eixo, x);
  }
  const std::string texto(kvt::fuzz::comoTexto(data + 1, size - 1));
  confereTexto(Eixo::Latitude, texto);
  confereTexto(Eixo::Longitude, texto);
  return 0;
}
