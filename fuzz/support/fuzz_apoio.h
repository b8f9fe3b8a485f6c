#pragma once

// What every fuzz target shares: a scratch folder for the process, whole-file
// helpers, and the report of a broken invariant (which libFuzzer takes for a
// crash, keeping the input as the reproducer).

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace kvt::fuzz {

// A folder of this process (in /dev/shm when there is one, so files cost no
// disk), removed when the process ends normally.
const std::filesystem::path& pastaDoProcesso();

std::string leArquivo(const std::filesystem::path& caminho);
void gravaArquivo(const std::filesystem::path& caminho, std::string_view bytes);

// Prints what broke and the text that shows it, then aborts.
[[noreturn]] void falha(std::string_view invariante, std::string_view detalhe = {});
inline void confere(bool ok, std::string_view invariante, std::string_view detalhe = {}) {
  if (!ok) falha(invariante, detalhe);
}

// The input as a text of bytes.
inline std::string_view comoTexto(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// A reply or a rendered event as the peer receives it: parses, with the
// parser both programs use, as one document whose root element is TeleEvento.
// Empty when it is sound, else what is wrong.
std::string defeitoTeleEvento(std::string_view documento);

}  // namespace kvt::fuzz
