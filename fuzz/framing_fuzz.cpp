// The receive framing of the server's connections: several connections whose
// bytes arrive in arbitrary chunks, interleaved, each cut into telecomando
// documents as the link cuts them (every complete document taken after each
// read, an incomplete one dropped past the size limit). Each connection is
// compared with a plain model of the same rules written without the
// framing's bookkeeping: lower-case the bytes, cut after every
// "</telecomando>", drop the blanks and control characters that follow a
// taken document.
//
// Input: the first byte chooses the size limit; then records of
// [connection (low 2 bits) | length] followed by that many bytes.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/support/fuzz_apoio.h"
#include "server/link/framing.h"

using kvt::fuzz::confere;
using kvt::link::CortadorTelecomando;

namespace {

struct Modelo {
  std::string pendente;
  bool aposDocumento = false;

  std::vector<std::string> acrescenta(std::string_view bytes) {
    if (aposDocumento) {
      while (!bytes.empty() && static_cast<unsigned char>(bytes.front()) <= 0x20) bytes.remove_prefix(1);
      if (bytes.empty()) return {};
      aposDocumento = false;
    }
    for (char c : bytes) pendente += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    std::vector<std::string> documentos;
    for (std::size_t p; (p = pendente.find(CortadorTelecomando::kFimDocumento)) != std::string::npos;) {
      const std::size_t fim = p + CortadorTelecomando::kFimDocumento.size();
      documentos.push_back(pendente.substr(0, fim));
      std::size_t resto = fim;
      while (resto < pendente.size() && static_cast<unsigned char>(pendente[resto]) <= 0x20) ++resto;
      pendente.erase(0, resto);
      aposDocumento = pendente.empty();
    }
    return documentos;
  }
  void descarta() {
    pendente.clear();
    aposDocumento = false;
  }
};

struct Conexao {
  CortadorTelecomando cortador;
  Modelo modelo;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static constexpr std::size_t kLimites[] = {16, 40, 100, 1000, 5000, 1048576};
  const std::size_t limite = kLimites[data[0] % std::size(kLimites)];
  std::array<Conexao, 4> conexoes;
  std::size_t i = 1;
  while (i < size) {
    Conexao& c = conexoes[data[i] & 3];
    const std::size_t n = std::min<std::size_t>(data[i] >> 2, size - i - 1);
    const std::string_view bytes = kvt::fuzz::comoTexto(data + i + 1, n);
    i += 1 + n;

    // the link: append, take every complete document, drop what grew too long
    c.cortador.Acrescenta(bytes);
    std::vector<std::string> cortados;
    if (c.cortador.TemDocumento())
      while (auto d = c.cortador.ProximoDocumento()) cortados.push_back(*d);
    confere(!c.cortador.TemDocumento(), "a document is left once every one was taken");

    const std::vector<std::string> esperados = c.modelo.acrescenta(bytes);
    confere(cortados.size() == esperados.size(), "as many documents as closing tags",
            std::to_string(cortados.size()) + " vs " + std::to_string(esperados.size()));
    for (std::size_t k = 0; k < cortados.size(); ++k) {
      confere(cortados[k] == esperados[k], "document differs from the model", cortados[k] + "\n--\n" + esperados[k]);
      confere(cortados[k].find(CortadorTelecomando::kFimDocumento) + CortadorTelecomando::kFimDocumento.size() ==
                  cortados[k].size(),
              "a document ends at its first closing tag", cortados[k]);
    }
    confere(c.cortador.Texto() == c.modelo.pendente, "text left differs from the model",
            std::string(c.cortador.Texto()) + "\n--\n" + c.modelo.pendente);
    confere(c.cortador.Tamanho() == c.cortador.Texto().size() && c.cortador.Vazio() == c.cortador.Texto().empty(),
            "size and text agree");
    if (c.cortador.Tamanho() > limite) {
      const std::string descartado = c.cortador.Descarta();
      confere(descartado == c.modelo.pendente, "the discarded text is the text left");
      confere(c.cortador.Vazio() && !c.cortador.TemDocumento(), "nothing left after a discard");
      c.modelo.descarta();
    }
  }
  return 0;
}
