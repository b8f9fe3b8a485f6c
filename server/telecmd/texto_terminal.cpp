/*
 * Folds text sent to a tracker's console according to the console type stored for its terminal.
 * Type 5 receives text unchanged; other types receive only the characters consoleMostra accepts.
 * FiltraTextoTerminal turns any other character into a zero byte, and FiltraNomeConsole turns it
 * into an unaccented letter or a blank. Both keep every character in its place.
 */
#include "server/telecmd/texto_terminal.h"

#include "server/telecmd/texto_xml.h"

namespace kvt::telecmd {

db::SqlText sqlTipoConsoleTerminal(std::int32_t idTerminal) {
  // The id goes into the statement as its decimal digits. Two forms are returned: one names the
  // table through its database and one names it bare.
  const std::string id = std::to_string(idTerminal);
  return {"select TipoConsole from dbZenthora..tVeiculo where IdTerminal = " + id,
          "select TipoConsole from tVeiculo where IdTerminal = " + id};
}
KVT_SQL_COMPOSED(sqlTipoConsoleTerminal, sqlTipoConsoleTerminal(1));

namespace {

constexpr unsigned char kCedilhaMinusculo = 0xE7;  // ç in Windows-1252
constexpr unsigned char kCedilhaMaiusculo = 0xC7;  // Ç

bool consoleMostra(unsigned char c) {
  // The range 32 to 90 runs from the blank to "Z", so it holds digits and upper-case letters.
  // Lower-case letters (97 and up) never pass, which is why both filters fold them first.
  return c == 8 || c == 13 || (c >= 32 && c <= 90) || c == 92 || c == 95 || c == kCedilhaMaiusculo;
}

}  // namespace

std::string FiltraTextoTerminal(std::string_view texto, std::int32_t tipoConsole) {
  std::string saida(texto);
  if (tipoConsole == kConsoleCompleto) return saida;
  for (char& ch : saida) {
    auto c = static_cast<unsigned char>(ch);
    if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 'a' + 'A');
    else if (c == kCedilhaMinusculo) c = kCedilhaMaiusculo;
    // A character that cannot be shown becomes a zero byte in its own position. For example, "é"
    // (0xE9) is neither folded nor shown, so it becomes 0.
    ch = consoleMostra(c) ? static_cast<char>(c) : '\0';
  }
  return saida;
}

std::string FiltraNomeConsole(std::string_view texto, std::int32_t tipoConsole) {
  std::string saida(texto);
  if (tipoConsole == kConsoleCompleto) return saida;
  for (char& ch : saida) {
    auto c = static_cast<unsigned char>(ch);
    if (c == kCedilhaMinusculo) c = kCedilhaMaiusculo;
    // Only the single byte goes to LimpaAcentos, and its first character is taken. For example,
    // "ã" becomes "a" here and "A" on the next line.
    if (!consoleMostra(c)) c = static_cast<unsigned char>(LimpaAcentos(std::string_view(&ch, 1))[0]);
    if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 'a' + 'A');
    // Backspace and carriage return pass consoleMostra but would break a stored name, so they
    // become blanks too, as does anything still not shown.
    ch = consoleMostra(c) && c != 8 && c != 13 ? static_cast<char>(c) : ' ';
  }
  return saida;
}

std::int32_t TipoConsoleTerminal(db::Connection& dbZenthora, std::int32_t idTerminal) {
  db::Statement qr(dbZenthora, sqlTipoConsoleTerminal(idTerminal));
  qr.open();
  // No row for the terminal gives -1 rather than a console type.
  return qr.eof() ? -1 : qr.field("TipoConsole").asInt();
}

}  // namespace kvt::telecmd
