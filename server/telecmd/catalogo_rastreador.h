#pragma once

// The rules of the maker's tracker catalogue that decide how a vehicle command
// may go: the model whose commands are checked against its vehicle's service
// plan, the models that take pre-defined messages, and the models and firmware
// versions that take free-text and binary, or formatted, messages by
// satellite. They come from section RASTREADORES of KORVATEL.INI; a central
// may override any of them with rows of its table tRegraRastreadorKVT, which
// it need not have (README, "Tracker catalogue rules"). Read once when the
// server starts.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/db.h"
#include "server/runtime/configuracao.h"

namespace kvt::telecmd {

const db::SqlText& sqlRegrasRastreador();
const db::SqlText& sqlTabelaRegrasExiste();

// One row: a rule, a tracker model and, for the satellite rules, the firmware
// versions from VersaoMinima to VersaoMaxima (texts compared as texts; an
// empty bound is open).
struct RegraRastreador {
  std::string Regra;
  std::int32_t Rastreador = 0;
  std::string VersaoMinima;
  std::string VersaoMaxima;

  bool operator==(const RegraRastreador&) const = default;
};

// The rules written in section RASTREADORES, and the entries that could not
// be read (each quoted as "Chave=entrada").
struct RegrasDoIni {
  std::vector<RegraRastreador> regras;
  std::vector<std::string> ilegiveis;
};

// ModeloComPlano=1, ModelosMensagemPre=2,3,6, AceitaTextoSatelite=3:3.0..,
// AceitaFormatadaSatelite=3:3.2..3.9,4 (MODEL, or MODEL:VERSION for one
// version, or MODEL:LOWEST..HIGHEST with either end left open).
RegrasDoIni LeRegrasDoIni(const runtime::RegrasRastreadorIni& ini);

class tCatalogoRastreadores {
 public:
  static constexpr std::string_view kModeloComPlano = "ModeloComPlano";
  static constexpr std::string_view kModelosMensagemPre = "ModelosMensagemPre";
  static constexpr std::string_view kAceitaTextoSatelite = "AceitaTextoSatelite";
  static constexpr std::string_view kAceitaFormatadaSatelite = "AceitaFormatadaSatelite";

  tCatalogoRastreadores() = default;
  explicit tCatalogoRastreadores(std::vector<RegraRastreador> regras) : regras_(std::move(regras)) {}
  // The rules of the INI, each rule that has rows in the central's table
  // taking those rows instead. A central without the table keeps the INI's.
  static tCatalogoRastreadores Carrega(db::Connection& dbZenthora, const std::vector<RegraRastreador>& doIni = {});
  // The same with the rules of section RASTREADORES (entries that cannot be
  // read are left out).
  static tCatalogoRastreadores Carrega(db::Connection& dbZenthora, const runtime::tConfiguracao& cfg);
  // Whether the central has the table tRegraRastreadorKVT.
  static bool TabelaExiste(db::Connection& dbZenthora);

  // The model whose commands are checked against the plan (the first rule
  // row), or nothing when the central names none.
  std::optional<std::int32_t> ModeloComPlano() const;
  // The models that take pre-defined messages, in model order.
  std::vector<std::int32_t> ModelosMensagemPre() const;
  bool AceitaMensagemPre(std::int32_t rastreador) const;
  // The model list as the refusal quotes it: "2, 3, 6".
  std::string TextoModelosMensagemPre() const;
  // Whether free-text and binary messages may go by satellite to this model
  // and firmware version.
  bool AceitaTextoSatelite(std::int32_t rastreador, const std::string& versao) const;
  // The same for formatted messages.
  bool AceitaFormatadaSatelite(std::int32_t rastreador, const std::string& versao) const;

  const std::vector<RegraRastreador>& Regras() const { return regras_; }

 private:
  bool aceita(std::string_view regra, std::int32_t rastreador, const std::string& versao) const;

  std::vector<RegraRastreador> regras_;
};

}  // namespace kvt::telecmd
