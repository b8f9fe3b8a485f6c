/*
 * Converts between UTF-8 and Windows-1252 at run time with the decoder and table the header shares
 * with the compile-time literals. literalConvertido keeps one converted string for each distinct
 * literal text behind a mutex.
 */
#include "platform/text/cp1252.h"

#include <mutex>
#include <unordered_map>

namespace kvt::text {

namespace detail {

const std::string& literalConvertido(const char* utf8, std::size_t n) {
  static std::mutex mutex;
  // Keyed by the literal's content, so equal texts share one entry.
  static std::unordered_map<std::string_view, std::string> convertidos;  // nodes: the strings never move
  const std::string_view literal(utf8, n);  // a string literal: it lives as long as the program
  const std::lock_guard lock(mutex);
  auto it = convertidos.find(literal);
  if (it == convertidos.end()) it = convertidos.emplace(literal, utf8ToCp1252(literal)).first;
  return it->second;
}

}  // namespace detail

std::string utf8ToCp1252(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  // decodeUtf8 always advances i, by one for a malformed byte, so the loop ends.
  for (std::size_t i = 0; i < utf8.size();) out.push_back(detail::codePointToCp1252(detail::decodeUtf8(utf8, i)));
  return out;
}

static void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    // Every code point reaching here is at most 0xFF or a table value below 0x10000, so three
    // bytes suffice.
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::string cp1252ToUtf8(std::string_view cp1252) {
  std::string out;
  // Bytes from 0x80 up take two or three UTF-8 bytes; the extra quarter is a first guess, and
  // push_back grows beyond it.
  out.reserve(cp1252.size() + cp1252.size() / 4);
  for (char c : cp1252) {
    const auto b = static_cast<unsigned char>(c);
    char32_t cp = b;
    // A byte in 0x80..0x9F with no table entry keeps its own value as its code point.
    if (b >= 0x80 && b < 0xA0) cp = detail::kHighControls[b - 0x80] ? detail::kHighControls[b - 0x80] : b;
    appendUtf8(out, cp);
  }
  return out;
}

}  // namespace kvt::text
