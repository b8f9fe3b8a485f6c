/*
 * Builds the single-line texts a start-up failure prints: an unreadable INI, a database that
 * failed, a listening port that could not be opened, and another instance already running.
 * Connection URLs are shown only after UrlSemSenha has masked their passwords. The database and
 * port texts also pass through UmaLinha, so line breaks inside a system cause cannot split the
 * line.
 */
#include "server/runtime/falha_partida.h"

#include <cstring>

#include "platform/text/ascii_case.h"
#include "platform/text/cp1252.h"
#include "platform/text/trim.h"

namespace kvt::runtime {

using namespace text::literals;

// A CR, LF or tab only sets quebra; the next ordinary character then gets one blank before it,
// unless the line is still empty or already ends in a blank. For example, "a\r\n\tb" gives "a b",
// and breaks at the end add nothing.
std::string UmaLinha(std::string_view texto) {
  std::string linha;
  bool quebra = false;
  for (char c : texto) {
    if (c == '\r' || c == '\n' || c == '\t') {
      quebra = true;
      continue;
    }
    if (quebra && !linha.empty() && linha.back() != ' ') linha += ' ';
    quebra = false;
    linha += c;
  }
  return text::trim(linha);
}

std::string UrlSemSenha(std::string_view url) {
  // Only URLs beginning with "odbc:" (in any case) are rewritten; every other URL, sqlite ones
  // included, is returned exactly as given.
  if (url.size() < 5 || !text::equalsIgnoreCase(url.substr(0, 5), "odbc:")) return std::string(url);
  std::string saida(url.substr(0, 5));
  std::string_view resto = url.substr(5);
  // Each ';'-separated part is copied unchanged unless its trimmed key is PWD or Password (in any
  // case); then its value becomes ***. For example, "odbc:DSN=x;PWD=s" gives "odbc:DSN=x;PWD=***".
  // A part without '=' has an empty key and is copied whole.
  while (!resto.empty()) {
    const auto fim = resto.find(';');
    const std::string_view parte = resto.substr(0, fim);
    const auto igual = parte.find('=');
    const std::string chave = text::trim(parte.substr(0, igual == std::string_view::npos ? 0 : igual));
    if (igual != std::string_view::npos &&
        (text::equalsIgnoreCase(chave, "PWD") || text::equalsIgnoreCase(chave, "Password")))
      saida += std::string(parte.substr(0, igual + 1)) + "***";
    else
      saida += parte;
    // The separator is written back only when another part follows it, so a trailing ';' survives
    // as an empty last part.
    if (fim == std::string_view::npos) break;
    saida += ';';
    resto = resto.substr(fim + 1);
  }
  return saida;
}

std::string TextoIniIlegivel(const std::string& caminho, int erro) {
  return "KORVATEL.INI não pode ser lido: "_cp + caminho + ": " + std::strerror(erro);
}

std::string TextoFalhaBanco(const std::string& nome, const std::string& url, std::string_view causa) {
  // An empty URL drops the parenthesised part entirely instead of showing "()".
  const std::string onde = url.empty() ? "" : " (" + UrlSemSenha(url) + ")";
  return UmaLinha("Falha de conexão com "_cp + nome + onde + ": " + std::string(causa));
}

std::string TextoFalhaPorta(const std::string& endereco, std::int32_t porta, std::string_view causa) {
  const std::string onde = endereco.empty() ? "todos os endereços"_cp : endereco;
  return UmaLinha("Falha na conexão com a porta do KVT."_cp + " Porta " + std::to_string(porta) + " em " + onde +
                  " (KORVATEL_PORT, ENDERECO_ESCUTA): " + std::string(causa));
}

std::string TextoOutraInstancia(const std::string& maquina, const std::string& programa, std::uint32_t intervaloMs) {
  // Milliseconds are rounded up to whole seconds so the advice never says to wait too little: 1500
  // gives "2", 1000 gives "1".
  const std::string segundos = std::to_string((intervaloMs + 999) / 1000);
  return "O KORVATEL já está em execução na máquina "_cp + maquina + ". Verifique" + " se o " + programa +
         " ainda roda nessa máquina e pare-o antes; se ele já parou, espere mais de "_cp + segundos +
         " s sem atualização da linha "_cp + programa + " de tDiagnostico (dbZenthora) e inicie de novo.";
}

}  // namespace kvt::runtime
