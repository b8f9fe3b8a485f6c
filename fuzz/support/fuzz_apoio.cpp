/*
 * Implements the helpers every fuzz target shares: a scratch folder per process, whole-file
 * reading and writing, an aborting report of a broken invariant, and the TeleEvento parse check.
 * The folder lives in a function-local static, so the first call to pastaDoProcesso creates it,
 * and it is removed when static objects are destroyed at a normal exit.
 */
#include "fuzz/support/fuzz_apoio.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/xml/xml_document.h"

namespace kvt::fuzz {

namespace {

struct Pasta {
  std::filesystem::path caminho;
  Pasta() {
    std::error_code ec;
    const std::filesystem::path base =
        std::filesystem::is_directory("/dev/shm", ec) ? std::filesystem::path("/dev/shm") : std::filesystem::temp_directory_path();
    // The process id in the name keeps parallel fuzzing processes apart, and remove_all first
    // clears a folder an earlier process with the same id left behind.
    caminho = base / ("kvt-fuzz-" + std::to_string(::getpid()));
    std::filesystem::remove_all(caminho, ec);
    std::filesystem::create_directories(caminho);
  }
  ~Pasta() {
    std::error_code ec;
    std::filesystem::remove_all(caminho, ec);
  }
};

}  // namespace

const std::filesystem::path& pastaDoProcesso() {
  static Pasta pasta;
  return pasta.caminho;
}

std::string leArquivo(const std::filesystem::path& caminho) {
  std::ifstream in(caminho, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void gravaArquivo(const std::filesystem::path& caminho, std::string_view bytes) {
  std::ofstream out(caminho, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void falha(std::string_view invariante, std::string_view detalhe) {
  std::fprintf(stderr, "\n==KVT== invariant broken: %.*s\n", static_cast<int>(invariante.size()), invariante.data());
  if (!detalhe.empty()) {
    // Detail is cut to 4000 bytes so a huge input does not flood the report, and "..." marks the
    // cut.
    const std::size_t n = detalhe.size() > 4000 ? 4000 : detalhe.size();
    std::fprintf(stderr, "==KVT== [%.*s]%s\n", static_cast<int>(n), detalhe.data(), n < detalhe.size() ? "..." : "");
  }
  std::fflush(stderr);
  std::abort();
}

std::string defeitoTeleEvento(std::string_view documento) {
  xml::Document d;
  // When the parser gives no error text, the result is still non-empty: "not well-formed: " with
  // nothing after.
  if (!d.parse(documento)) return "not well-formed: " + (d.errors().empty() ? std::string() : d.errors().front());
  if (!d.root().is("TELEEVENTO")) return "root is not TeleEvento";
  return {};
}

}  // namespace kvt::fuzz
