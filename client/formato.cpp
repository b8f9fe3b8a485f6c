/*
 * Fills a template's "%" directives from typed arguments: "d" for integers, "x" for upper-case
 * hexadecimal and "s" for strings, with "%%" giving a literal percent. Each directive takes the
 * next argument, and "index:" moves that position. A directive that is malformed, runs past the
 * arguments or does not match its argument's type raises ErroFormato carrying the index of its
 * "%".
 */
#include "client/formato.h"

#include <cstdio>

#include "platform/text/integer_text.h"

namespace kvt::cliente {

namespace {

[[noreturn]] void invalido(std::string_view modelo, std::size_t posicao) {
  throw ErroFormato("Format '" + std::string(modelo) + "' invalid or incompatible with argument", posicao);
}

std::string hexadecimal(std::int64_t v) {
  char b[24];
  // Only the low 32 bits are shown; for example, -1 becomes "FFFFFFFF".
  std::snprintf(b, sizeof b, "%X", static_cast<unsigned>(static_cast<std::uint32_t>(v)));
  return b;
}

}  // namespace

std::string Formata(std::string_view modelo, const std::vector<ArgumentoFormato>& args) {
  std::string out;
  out.reserve(modelo.size() + 64);
  std::size_t proximo = 0;  // the next argument when no index is given
  for (std::size_t i = 0; i < modelo.size(); ++i) {
    const char c = modelo[i];
    if (c != '%') {
      out += c;
      continue;
    }
    const std::size_t inicio = i;
    // A "%" at the very end has no type letter.
    if (++i >= modelo.size()) invalido(modelo, inicio);
    if (modelo[i] == '%') {
      out += '%';
      continue;
    }
    // [index:] [-] [width] [.precision] type
    auto numero = [&](std::size_t& p) -> int {
      int n = -1;
      while (p < modelo.size() && modelo[p] >= '0' && modelo[p] <= '9') {
        n = (n < 0 ? 0 : n) * 10 + (modelo[p] - '0');
        if (n > 100000) invalido(modelo, inicio);
        ++p;
      }
      return n;
    };
    std::size_t p = i;
    int primeiro = numero(p);
    // The number before ":" sets the position, and unindexed directives continue after it. For
    // example, "%2:d" is followed by argument 3.
    if (p < modelo.size() && modelo[p] == ':') {
      if (primeiro < 0) invalido(modelo, inicio);
      proximo = static_cast<std::size_t>(primeiro);
      ++p;
      primeiro = -1;
    }
    bool esquerda = false;
    // "-" is accepted only before the width, so "%-5s" is left-aligned while "%5-s" reads "-" as
    // its type and fails.
    if (primeiro < 0 && p < modelo.size() && modelo[p] == '-') {
      esquerda = true;
      ++p;
    }
    const int largura = primeiro >= 0 ? primeiro : numero(p);
    int precisao = -1;
    if (p < modelo.size() && modelo[p] == '.') {
      ++p;
      precisao = numero(p);
    }
    if (p >= modelo.size()) invalido(modelo, inicio);
    // OR-ing 0x20 makes upper-case type letters work: "D" reads as "d".
    const char tipo = static_cast<char>(modelo[p] | 0x20);
    i = p;
    if (proximo >= args.size()) invalido(modelo, inicio);
    const ArgumentoFormato& a = args[proximo++];
    std::string campo;
    switch (tipo) {
      case 'd': {
        const auto* v = std::get_if<std::int64_t>(&a);
        if (!v) invalido(modelo, inicio);
        campo = std::to_string(*v < 0 ? -*v : *v);
        if (precisao > 0 && campo.size() < static_cast<std::size_t>(precisao))
          campo.insert(0, static_cast<std::size_t>(precisao) - campo.size(), '0');
        // The magnitude is zero-padded and the sign is added afterwards, so -5 with "%.3d" gives
        // "-005".
        if (*v < 0) campo.insert(0, 1, '-');
        break;
      }
      case 'x': {
        const auto* v = std::get_if<std::int64_t>(&a);
        if (!v) invalido(modelo, inicio);
        campo = hexadecimal(*v);
        // For example, 255 with "%.4x" gives "00FF".
        if (precisao > 0 && campo.size() < static_cast<std::size_t>(precisao))
          campo.insert(0, static_cast<std::size_t>(precisao) - campo.size(), '0');
        break;
      }
      case 's': {
        const auto* v = std::get_if<std::string>(&a);
        if (!v) invalido(modelo, inicio);
        // Precision truncates strings: "abcdef" with "%.3s" gives "abc".
        campo = precisao >= 0 ? v->substr(0, static_cast<std::size_t>(precisao)) : *v;
        break;
      }
      default:
        invalido(modelo, inicio);
    }
    // Width only pads with spaces and never cuts. For example, "ab" gives "   ab" with "%5s" and
    // "ab   " with "%-5s".
    if (largura > 0 && campo.size() < static_cast<std::size_t>(largura)) {
      const std::string brancos(static_cast<std::size_t>(largura) - campo.size(), ' ');
      campo = esquerda ? campo + brancos : brancos + campo;
    }
    out += campo;
  }
  return out;
}

std::int32_t StrToInt(std::string_view texto) {
  const auto v = text::tryParseInt(texto);
  // This error carries no template position.
  if (!v) throw ErroFormato("'" + std::string(texto) + "' is not a valid integer value");
  return *v;
}

}  // namespace kvt::cliente
