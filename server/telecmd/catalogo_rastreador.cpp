/*
 * Reads the tracker catalogue rules from the INI lists and from the central's optional table, and
 * answers the command checks from the merged list. LeRegrasDoIni splits each INI key's comma list
 * into RegraRastreador entries, sorted by model within each key, and sets aside the entries it
 * cannot read. Carrega then lets the table's rows replace, rule by rule, what the INI gave. The
 * resulting object only reads its list: each query scans it for rows whose Regra matches, so order
 * matters only where the first match is returned.
 */
#include "server/telecmd/catalogo_rastreador.h"

#include <algorithm>
#include <charconv>

namespace kvt::telecmd {

// Ordered by rule then model, so the table's rows of one rule come in model order, as the INI's do
// after sorting.
KVT_SQL(sqlRegrasRastreador,
        "select Regra, Rastreador, VersaoMinima, VersaoMaxima from tRegraRastreadorKVT order by Regra, Rastreador",
        "select Regra, Rastreador, VersaoMinima, VersaoMaxima from tRegraRastreadorKVT order by Regra, Rastreador");

// One row, with a non-null Id, only when the table exists.
KVT_SQL(sqlTabelaRegrasExiste, "select OBJECT_ID('tRegraRastreadorKVT', 'U') as Id",
        "SELECT name AS Id FROM sqlite_master WHERE type = 'table' AND name = 'tRegraRastreadorKVT'");

namespace {

std::string_view apara(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::optional<std::int32_t> modelo(std::string_view s) {
  s = apara(s);
  std::int32_t n = 0;
  const auto [fim, erro] = std::from_chars(s.data(), s.data() + s.size(), n);
  // The whole trimmed text must be an integer: " 3 " gives 3, while "3a" or an empty text give
  // nothing.
  if (s.empty() || erro != std::errc() || fim != s.data() + s.size()) return std::nullopt;
  return n;
}

// "3", "3:3.0" (that version only), "3:3.0..", "3:..2.9", "3:3.0..3.5".
std::optional<RegraRastreador> entrada(std::string_view regra, std::string_view texto, bool comVersoes) {
  const auto doisPontos = texto.find(':');
  const auto m = modelo(texto.substr(0, doisPontos));
  if (!m) return std::nullopt;
  RegraRastreador r{std::string(regra), *m, {}, {}};
  if (doisPontos == std::string_view::npos) return r;
  // A version part on a key that takes none makes the entry unreadable.
  if (!comVersoes) return std::nullopt;
  const std::string_view versoes = apara(texto.substr(doisPontos + 1));
  const auto faixa = versoes.find("..");
  if (faixa == std::string_view::npos) {
    // With no "..", the text is one exact version; "3:" alone is unreadable, while "3:.." leaves
    // both bounds open and accepts every version.
    if (versoes.empty()) return std::nullopt;
    r.VersaoMinima = r.VersaoMaxima = std::string(versoes);
    return r;
  }
  r.VersaoMinima = std::string(apara(versoes.substr(0, faixa)));
  r.VersaoMaxima = std::string(apara(versoes.substr(faixa + 2)));
  return r;
}

void leLista(std::string_view regra, std::string_view texto, bool comVersoes, bool umSo, RegrasDoIni& out) {
  std::vector<RegraRastreador> lidas;
  while (!texto.empty()) {
    const auto virgula = texto.find(',');
    const std::string_view item = apara(texto.substr(0, virgula));
    texto = virgula == std::string_view::npos ? std::string_view() : texto.substr(virgula + 1);
    if (item.empty()) continue;
    // With umSo, only the first readable entry is kept and any later one is reported as
    // unreadable, so ModeloComPlano=1,2 keeps 1 and quotes "ModeloComPlano=2".
    if (auto r = entrada(regra, item, comVersoes); r && !(umSo && !lidas.empty()))
      lidas.push_back(std::move(*r));
    else
      out.ilegiveis.push_back(std::string(regra) + "=" + std::string(item));
  }
  // Stable, so entries of one model keep their written order; "6, 2,3" is stored as 2, 3, 6.
  std::stable_sort(lidas.begin(), lidas.end(),
                   [](const RegraRastreador& a, const RegraRastreador& b) { return a.Rastreador < b.Rastreador; });
  out.regras.insert(out.regras.end(), lidas.begin(), lidas.end());
}

}  // namespace

RegrasDoIni LeRegrasDoIni(const runtime::RegrasRastreadorIni& ini) {
  using C = tCatalogoRastreadores;
  RegrasDoIni out;
  leLista(C::kModeloComPlano, ini.ModeloComPlano, false, true, out);
  leLista(C::kModelosMensagemPre, ini.ModelosMensagemPre, false, false, out);
  leLista(C::kAceitaTextoSatelite, ini.AceitaTextoSatelite, true, false, out);
  leLista(C::kAceitaFormatadaSatelite, ini.AceitaFormatadaSatelite, true, false, out);
  return out;
}

bool tCatalogoRastreadores::TabelaExiste(db::Connection& dbZenthora) {
  db::Statement qr(dbZenthora, sqlTabelaRegrasExiste());
  qr.open();
  // SQL Server's OBJECT_ID gives one row with a null when the table is missing, while
  // sqlite_master gives no row; both read as absent.
  return !qr.eof() && !qr.field("Id").isNull();
}

tCatalogoRastreadores tCatalogoRastreadores::Carrega(db::Connection& dbZenthora,
                                                     const std::vector<RegraRastreador>& doIni) {
  std::vector<RegraRastreador> daTabela;
  if (TabelaExiste(dbZenthora)) {
    db::Statement qr(dbZenthora, sqlRegrasRastreador());
    qr.open();
    for (; !qr.eof(); qr.next())
      daTabela.push_back({qr.field("Regra").asString(), qr.field("Rastreador").asInt(),
                          qr.field("VersaoMinima").asString(), qr.field("VersaoMaxima").asString()});
  }
  // A rule the table names is the table's alone; the others stay the INI's.
  const auto naTabela = [&daTabela](const std::string& regra) {
    return std::any_of(daTabela.begin(), daTabela.end(), [&](const RegraRastreador& r) { return r.Regra == regra; });
  };
  std::vector<RegraRastreador> regras;
  for (const RegraRastreador& r : doIni)
    if (!naTabela(r.Regra)) regras.push_back(r);
  // The INI's remaining rules come first, then the table's rows; for example INI
  // ModelosMensagemPre=2,3,6 with one table row of that rule for model 4 leaves only model 4.
  regras.insert(regras.end(), daTabela.begin(), daTabela.end());
  return tCatalogoRastreadores(std::move(regras));
}

tCatalogoRastreadores tCatalogoRastreadores::Carrega(db::Connection& dbZenthora, const runtime::tConfiguracao& cfg) {
  return Carrega(dbZenthora, LeRegrasDoIni(cfg.RASTREADORES).regras);
}

std::optional<std::int32_t> tCatalogoRastreadores::ModeloComPlano() const {
  // Only the first matching row counts: from the INI there is at most one, and from the table it
  // is the lowest model.
  for (const RegraRastreador& r : regras_)
    if (r.Regra == kModeloComPlano) return r.Rastreador;
  return std::nullopt;
}

std::vector<std::int32_t> tCatalogoRastreadores::ModelosMensagemPre() const {
  std::vector<std::int32_t> modelos;
  for (const RegraRastreador& r : regras_)
    if (r.Regra == kModelosMensagemPre) modelos.push_back(r.Rastreador);
  return modelos;
}

bool tCatalogoRastreadores::AceitaMensagemPre(std::int32_t rastreador) const {
  for (const RegraRastreador& r : regras_)
    if (r.Regra == kModelosMensagemPre && r.Rastreador == rastreador) return true;
  return false;
}

std::string tCatalogoRastreadores::TextoModelosMensagemPre() const {
  std::string texto;
  for (const std::int32_t modelo : ModelosMensagemPre()) {
    if (!texto.empty()) texto += ", ";
    texto += std::to_string(modelo);
  }
  return texto;
}

bool tCatalogoRastreadores::aceita(std::string_view regra, std::int32_t rastreador, const std::string& versao) const {
  for (const RegraRastreador& r : regras_) {
    if (r.Regra != regra || r.Rastreador != rastreador) continue;
    // Bounds compare as texts, both ends inclusive: version "3.5" passes "3.2".."3.9", and an
    // empty bound accepts any version.
    if (!r.VersaoMinima.empty() && versao < r.VersaoMinima) continue;
    if (!r.VersaoMaxima.empty() && versao > r.VersaoMaxima) continue;
    return true;
  }
  return false;
}

bool tCatalogoRastreadores::AceitaTextoSatelite(std::int32_t rastreador, const std::string& versao) const {
  return aceita(kAceitaTextoSatelite, rastreador, versao);
}

bool tCatalogoRastreadores::AceitaFormatadaSatelite(std::int32_t rastreador, const std::string& versao) const {
  return aceita(kAceitaFormatadaSatelite, rastreador, versao);
}

}  // namespace kvt::telecmd
