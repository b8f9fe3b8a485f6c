#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kvt::runtime {

// The one line a start-up failure writes on standard error: what failed, the
// file, port or database it is about, and the cause as the system told it.
// Every text is Windows-1252; CR and LF inside a cause become blanks, so each
// failure stays on one line.

// Collapses every run of CR, LF and tab into one blank and trims the ends.
std::string UmaLinha(std::string_view texto);

// A connection URL as it may be shown: "sqlite:" URLs whole, the value of
// every PWD= or Password= of an "odbc:" URL replaced by ***.
std::string UrlSemSenha(std::string_view url);

// KORVATEL.INI exists but cannot be read (errno of the failed open).
std::string TextoIniIlegivel(const std::string& caminho, int erro);

// A database of section BANCOS could not be opened or queried.
std::string TextoFalhaBanco(const std::string& nome, const std::string& url, std::string_view causa);

// The listening port could not be opened: the fixed text of the failure, the
// address and port tried, and the cause.
std::string TextoFalhaPorta(const std::string& endereco, std::int32_t porta, std::string_view causa);

// Another instance refreshed its diagnostics row during the check: the fixed
// text, then what to verify before starting again.
std::string TextoOutraInstancia(const std::string& maquina, const std::string& programa, std::uint32_t intervaloMs);

}  // namespace kvt::runtime
