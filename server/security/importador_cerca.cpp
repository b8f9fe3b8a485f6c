/*
 * Imports the fences of one XML group into the SSE database and answers with a -49 status reply.
 * ImportaCercas sets the order of work. First leOpcoesEVeiculos reads the two options and the
 * vehicle list, and it may refuse the whole document. Then abreGrupo sets idGrupo_, and each CERCA
 * element with children is read by leCerca, judged by decideEGrava and written by grava, which
 * fills the profile columns through carregaPerfil. After the fence loop, associa links the fences
 * with status 0 to the listed vehicles, and enviaStatus builds the reply from the group records.
 * The member statements are prepared once on dbSSE_ and re-bound for every fence and vehicle.
 */
#include "server/security/importador_cerca.h"

#include "platform/clock/clock.h"
#include "platform/text/cp1252.h"
#include "platform/text/date_time.h"
#include "platform/text/integer_text.h"
#include "platform/text/trim.h"
#include "server/common/elemento.h"
#include "server/common/veiculo.h"
#include "server/security/texto_coordenada.h"
#include "server/security/nomes_importacao.h"
#include "server/security/opcoes_importacao.h"
#include "server/telecmd/texto_xml.h"

namespace kvt::security {

using namespace text::literals;

// Each KVT_SQL here gives the same statement in two dialects: the first in Transact-SQL (execute,
// getDate, @@rowcount), the second in SQLite (changes(), datetime('now','localtime')), so an edit
// to one must be made to the other. abreGrupo reads IDGrupoCerca from the row this procedure
// returns.
KVT_SQL(sqlGrupoCerca, "execute spOpenGrupoCerca :Abertura, :Nome", "exec spOpenGrupoCerca :Abertura, :Nome");
KVT_SQL(sqlInsereGrupoCerca, "execute spInsertGrupoCerca :Nome", "exec spInsertGrupoCerca :Nome");
// grava reads IDCerca and Obs from this row, and whether a row exists decides between modify and
// insert.
KVT_SQL(sqlCerca, "select * from tcerca where Nome  = :Nome", "select * from tcerca where Nome  = :Nome");

// These are positional arguments of spInsertCerca, so their order decides which parameter each
// value fills. The SQLite insert in sqlModificaCerca names its columns in this same order, so the
// two lists must change together.
#define KVT_PARAMETROS_CERCA                                                                                      \
  ":IDGrupoCerca, :Nome, :Latitude, :Longitude, :Referencia, :Cidade, :UF, :CEP, :Endereco, :Numero, :Bairro, "    \
  ":Complemento, :Fone1, :Fone2, :Fax, :obs, :Formato, :Tipo, :Lado_A, :Lado_B, :EntDeslacreBau, "                 \
  ":EntDeslacreCabine, :EntDeslacreCarreta, :EntLibPortas, :EntDestrava, :EntLibMov, :EntLacreBau, "               \
  ":EntLacreCabine, :EntLacreCarreta, :EntAcao, :SaiLacreBau, :SaiLacreCabine, :SaiLacreCarreta, "                 \
  ":SaiAtivaRastreador, :SaiAcao, :idPerfil"

// New fences go through the procedure. grava binds every name in the list, with obs set to null.
KVT_SQL(sqlInsereCerca, "execute spInsertCerca " KVT_PARAMETROS_CERCA, "exec spInsertCerca " KVT_PARAMETROS_CERCA);

// The identity column IDCerca is the row's key and is not set again.
KVT_SQL(sqlModificaCerca,
        "update tCerca\r\n"
        "set\r\n"
        "  Nome = :Nome,\r\n"
        "  Latitude = :Latitude,\r\n"
        "  Longitude = :Longitude,\r\n"
        "  Referencia = :Referencia,\r\n"
        "  Cidade = :Cidade,\r\n"
        "  UF = :UF,\r\n"
        "  CEP = :CEP,\r\n"
        "  Endereco = :Endereco,\r\n"
        "  Numero = :Numero,\r\n"
        "  Bairro = :Bairro,\r\n"
        "  Complemento = :Complemento,\r\n"
        "  Fone1 = :Fone1,\r\n"
        "  Fone2 = :Fone2,\r\n"
        "  Fax = :Fax,\r\n"
        "  Formato = :Formato,\r\n"
        "  Tipo = :Tipo,\r\n"
        "  Lado_A = :Lado_A,\r\n"
        "  Lado_B = :Lado_B,\r\n"
        "  Obs = :Obs,\r\n"
        "  IDGrupoCerca = :IDGrupoCerca,\r\n"
        "  EntDeslacreBau = :EntDeslacreBau,\r\n"
        "  EntDeslacreCabine = :EntDeslacreCabine,\r\n"
        "  EntDeslacreCarreta = :EntDeslacreCarreta,\r\n"
        "  EntLibPortas = :EntLibPortas,\r\n"
        "  EntDestrava = :EntDestrava,\r\n"
        "  EntLibMov = :EntLibMov,\r\n"
        "  EntLacreBau = :EntLacreBau,\r\n"
        "  EntLacreCabine = :EntLacreCabine,\r\n"
        "  EntLacreCarreta = :EntLacreCarreta,\r\n"
        "  EntAcao = :EntAcao,\r\n"
        "  SaiLacreBau = :SaiLacreBau,\r\n"
        "  SaiLacreCabine = :SaiLacreCabine,\r\n"
        "  SaiLacreCarreta = :SaiLacreCarreta,\r\n"
        "  SaiAcao = :SaiAcao,\r\n"
        "  SaiAtivaRastreador = :SaiAtivaRastreador,\r\n"
        "  idPerfil = :idPerfil\r\n"
        "where\r\n"
        "  IDCerca = :OLD_IDCerca\r\n"
        "if @@rowcount = 0\r\n"
        "execute spInsertCerca " KVT_PARAMETROS_CERCA,
        "UPDATE tCerca SET Nome = :Nome, Latitude = :Latitude, Longitude = :Longitude, Referencia = :Referencia, "
        "Cidade = :Cidade, UF = :UF, CEP = :CEP, Endereco = :Endereco, Numero = :Numero, Bairro = :Bairro, "
        "Complemento = :Complemento, Fone1 = :Fone1, Fone2 = :Fone2, Fax = :Fax, Formato = :Formato, Tipo = :Tipo, "
        "Lado_A = :Lado_A, Lado_B = :Lado_B, Obs = :Obs, IDGrupoCerca = :IDGrupoCerca, "
        "EntDeslacreBau = :EntDeslacreBau, EntDeslacreCabine = :EntDeslacreCabine, "
        "EntDeslacreCarreta = :EntDeslacreCarreta, EntLibPortas = :EntLibPortas, EntDestrava = :EntDestrava, "
        "EntLibMov = :EntLibMov, EntLacreBau = :EntLacreBau, EntLacreCabine = :EntLacreCabine, "
        "EntLacreCarreta = :EntLacreCarreta, EntAcao = :EntAcao, SaiLacreBau = :SaiLacreBau, "
        "SaiLacreCabine = :SaiLacreCabine, SaiLacreCarreta = :SaiLacreCarreta, SaiAcao = :SaiAcao, "
        "SaiAtivaRastreador = :SaiAtivaRastreador, idPerfil = :idPerfil WHERE IDCerca = :OLD_IDCerca;\n"
        "INSERT INTO tCerca (IDGrupoCerca, Nome, Latitude, Longitude, Referencia, Cidade, UF, CEP, Endereco, Numero, "
        "Bairro, Complemento, Fone1, Fone2, Fax, Obs, Formato, Tipo, Lado_A, Lado_B, EntDeslacreBau, "
        "EntDeslacreCabine, EntDeslacreCarreta, EntLibPortas, EntDestrava, EntLibMov, EntLacreBau, EntLacreCabine, "
        "EntLacreCarreta, EntAcao, SaiLacreBau, SaiLacreCabine, SaiLacreCarreta, SaiAtivaRastreador, SaiAcao, "
        "idPerfil) SELECT " KVT_PARAMETROS_CERCA " WHERE changes() = 0");

// Reads the default profile id as text from tParam, keyed by kModuloCerca and kParamPerfilCerca;
// carregaPerfil parses it.
KVT_SQL(sqlPerfilCercaPadrao, "select ValParamDefault from tParam where IdModulo = :IdModulo and IdParam = :IdParam",
        "select ValParamDefault from tParam where IdModulo = :IdModulo and IdParam = :IdParam");
// One profile row; carregaPerfil copies its shape, sides and fifteen settings into the fence.
KVT_SQL(sqlPerfilCerca,
        "select * from tPerfilcerca\r\n"
        "where idPerfil = :idPerfil",
        "select * from tPerfilcerca where idPerfil = :idPerfil");
// nomeExiste only tests whether a row comes back. NomeLivre calls it repeatedly while it looks for
// a free name.
KVT_SQL(sqlNomeCercaExiste, "select idCerca from tCerca where Nome =:nome", "select idCerca from tCerca where Nome =:nome");
// associa reads the stored fence's id by its name in use, so a fence renamed by NomeLivre is found
// under its new name.
KVT_SQL(sqlIdCerca, "select IdCerca from tCerca where Nome = :Nome", "select IdCerca from tCerca where Nome = :Nome");
// The delete runs before the insert, so importing the same fence again leaves one row per vehicle
// and fence, with a fresh DataHora. Origem is written as 1 in both dialects.
KVT_SQL(sqlAssociaCercaVeic,
        "delete from tCercaVeic\r\n"
        "where IdVeiculo = :IdVeiculo and\r\n"
        "          IdCerca   = :IdCerca\r\n"
        "\r\n"
        "insert into tCercaVeic \r\n"
        "(IDTransp, IDFrota, IDVeiculo, IDCerca, Status, DataHora, Origem) --Origem 1 = KVT\r\n"
        "values \r\n"
        "(:IDTransp, :IDFrota, :IDVeiculo, :IDCerca, :Status, getDate(), 1)",
        "delete from tCercaVeic where IdVeiculo = :IdVeiculo and IdCerca = :IdCerca;\n"
        "insert into tCercaVeic (IDTransp, IDFrota, IDVeiculo, IDCerca, Status, DataHora, Origem) "
        "values (:IDTransp, :IDFrota, :IDVeiculo, :IDCerca, :Status, datetime('now','localtime'), 1)");
// associa runs this after the delete and insert to see whether the pair really has a row. That
// answer, not the insert's outcome, becomes the vehicle's status.
KVT_SQL(sqlCercaVeicExiste,
        "select IdVeiculo, IdCerca \r\n"
        "from tCercaVeic \r\n"
        "where IDVeiculo = :IDVeiculo and\r\n"
        "      IDCerca = :IdCerca ",
        "select IdVeiculo, IdCerca from tCercaVeic where IDVeiculo = :IDVeiculo and IDCerca = :IdCerca ");

namespace {

// Passed unchanged as :Abertura to spOpenGrupoCerca.
constexpr std::int32_t kAbertura = 4;
// Keys of the tParam row that holds the default fence profile id.
constexpr std::int32_t kModuloCerca = 1, kParamPerfilCerca = 5;
// Status written on every tCercaVeic row that associa creates.
constexpr std::int32_t kStatusAssociacao = 3;

// Column widths of tCerca.
constexpr std::size_t kLarguraCoordenada = 14, kLarguraCidade = 25, kLarguraUF = 2, kLarguraCEP = 9,
                      kLarguraEndereco = 50, kLarguraNumero = 6, kLarguraBairro = 20, kLarguraFone = 15;

// Only a lost connection escapes. Every other database error is left to the caller, which turns it
// into a status or ignores it.
void relancaSePerdida(const db::DbError& falha) {
  if (falha.connectionLost()) throw falha;
}

}  // namespace

// Equal only to another tParametroCerca whose name in use matches. A node of any other type
// compares unequal, because the cast yields null.
bool tParametroCerca::Igual(const common::tValorNo& outro) const {
  const auto* o = dynamic_cast<const tParametroCerca*>(&outro);
  return o && o->Nome == Nome;
}

// Same rule for groups: equal only to a tGrupoCerca with the same name in use.
bool tGrupoCerca::Igual(const common::tValorNo& outro) const {
  const auto* o = dynamic_cast<const tGrupoCerca*>(&outro);
  return o && o->Nome == Nome;
}

// Every member statement is prepared here on dbSSE_ and kept for the importer's lifetime. The
// connections, channel and reply object are held by reference and must outlive the importer.
tImportadorCerca::tImportadorCerca(const Dependencias& d)
    : canal_(d.canal),
      respostas_(d.respostas),
      dbZenthora_(d.dbZenthora),
      dbSSE_(d.dbSSE),
      qrNomeExiste_(d.dbSSE, sqlNomeCercaExiste()),
      qrPerfilPadrao_(d.dbSSE, sqlPerfilCercaPadrao()),
      qrPerfil_(d.dbSSE, sqlPerfilCerca()),
      qrCerca_(d.dbSSE, sqlCerca()),
      upInsere_(d.dbSSE, sqlInsereCerca()),
      upModifica_(d.dbSSE, sqlModificaCerca()),
      qrIdCerca_(d.dbSSE, sqlIdCerca()),
      qrAssocia_(d.dbSSE, sqlAssociaCercaVeic()),
      qrPresenca_(d.dbSSE, sqlCercaVeicExiste()) {}

tImportadorCerca::~tImportadorCerca() = default;

void tImportadorCerca::ImportaCercas(const xml::Element& raiz) {
  // A false return means an option was out of range and the error reply has already been sent. No
  // group is opened and no -49 reply goes out.
  if (!leOpcoesEVeiculos(raiz)) return;

  const xml::Element primeiro = raiz.child("GRUPOCERCA").firstChildElement();
  if (!primeiro) return;  // an empty group: nothing is imported and nothing answered

  auto novo = std::make_unique<tGrupoCerca>();
  novo->NomeRecebido = common::TextoDoFilho(primeiro, "NOMEGRUPO");
  // An absent or empty NOMEGRUPO gives a name made from the current date. Either name is cut to
  // kLarguraNomeGrupo, while NomeRecebido keeps the text as received.
  novo->Nome = CortaTexto(novo->NomeRecebido.empty() ? text::dateToStr(clk::now()) : novo->NomeRecebido,
                          kLarguraNomeGrupo);
  novo->AcaoNovos = acaoNovos_;
  novo->AcaoCadastrados = acaoCadastrados_;
  // The reference is taken before the move, because novo no longer holds the group afterwards.
  tGrupoCerca& grupo = *novo;
  grupos_.AdicionaUnico(std::move(novo));
  // Every grava binds idGrupo_, so it must be set before the first fence. It is 0 when the group
  // could be neither found nor created.
  idGrupo_ = abreGrupo(grupo.Nome);

  // Posicao counts only CERCA elements with children, starting from 1. With children CERCA, PONTO,
  // CERCA, the two fences get positions 1 and 2, and NomeSemNome uses these for unnamed fences.
  std::int32_t posicao = 0;
  for (xml::Element e = primeiro; e; e = e.nextSiblingElement()) {
    // Other elements and empty CERCA elements get no record, so they appear nowhere in the reply.
    if (!common::ElementoChamado(e, "CERCA") || !e.firstChildElement()) continue;
    auto cerca = std::make_unique<tParametroCerca>();
    cerca->Posicao = ++posicao;
    // Set before leCerca, which needs the group name to build a name for a fence that has none.
    cerca->NomeGrupo = grupo.Nome;
    leCerca(e.firstChildElement(), *cerca);
    // Fences are written one by one in document order. A name stored by an earlier fence therefore
    // already counts as existing for a later fence with the same name.
    decideEGrava(grupo, *cerca);
    grupo.Cercas.Adiciona(std::move(cerca));
  }

  // Associations wait until every fence has been judged; associa skips fences whose status is not
  // 0.
  for (auto* no = grupo.Cercas.Primeiro(); no; no = no->Proximo()) associa(static_cast<tParametroCerca&>(no->Valor()));
  // One -49 reply is sent for each group held in grupos_.
  for (auto* no = grupos_.Primeiro(); no; no = no->Proximo()) enviaStatus(static_cast<const tGrupoCerca&>(no->Valor()));
}

// Options and vehicles; an option value the import does not know refuses the
// whole document before anything is changed.
bool tImportadorCerca::leOpcoesEVeiculos(const xml::Element& raiz) {
  // Both options start from 0; the range checks below decide whether the import goes on.
  std::vector<OpcaoImportacao> opcoes{{"ACAONOVOS", 0}, {"ACAOCADASTRADOS", 0}};
  // The vehicles named in the document are read from dbZenthora_ into veiculos_, with "-10", the
  // code the refusal reply also uses.
  const LeituraVeiculos leitura = LeituraNaLista("-10", veiculos_, dbZenthora_);
  LeOpcoesEVeiculos(raiz, opcoes, leitura, dbZenthora_, respostas_);
  acaoNovos_ = ValorOpcao(opcoes, "ACAONOVOS");
  acaoCadastrados_ = ValorOpcao(opcoes, "ACAOCADASTRADOS");

  // Sends one error reply with code -10 naming the tag and value, then returns false so the caller
  // can return it directly.
  auto recusa = [this](const char* tag, std::int32_t valor) {
    respostas_.Retorna_Status_Erro_XML(std::string("Tag <") + tag + "> com valor inválido ("_cp + std::to_string(valor) +
                                           "), não é possível realizar a Importação de Cercas"_cp,
                                       "-10", "", 0, -1);
    return false;
  };
  // AcaoNovos accepts 0 or 1, and AcaoCadastrados accepts 0 to 2. For example, AcaoCadastrados 3
  // sends "Tag <AcaoCadastrados> com valor inválido (3)..." and stops the import. AcaoNovos is
  // checked first, so a document with both wrong reports only AcaoNovos.
  if (acaoNovos_ != 0 && acaoNovos_ != 1) return recusa("AcaoNovos", acaoNovos_);
  if (acaoCadastrados_ < 0 || acaoCadastrados_ > 2) return recusa("AcaoCadastrados", acaoCadastrados_);
  return true;
}

// Opens the group of that name, creating it when there is none; 0 when it
// cannot be created.
std::int32_t tImportadorCerca::abreGrupo(const std::string& nome) {
  // This is a local statement, not a member, because a group is opened once per document.
  db::Statement qr(dbSSE_, sqlGrupoCerca());
  qr.bindInt("Abertura", kAbertura).bindText("Nome", nome);
  qr.open();
  // With no row, the insert procedure is tried and the same query is run again. An insert failure
  // other than a lost connection is ignored, so the second run finds nothing and 0 is returned.
  if (qr.eof()) {
    try {
      db::Statement insere(dbSSE_, sqlInsereGrupoCerca());
      insere.bindText("Nome", nome);
      insere.execute();
    } catch (const db::DbError& falha) {
      relancaSePerdida(falha);
    }
    // Closed and opened again with the same bindings, so the query sees the newly inserted group.
    qr.close();
    qr.open();
  }
  return qr.eof() ? 0 : qr.field("IDGrupoCerca").asInt();
}

// Walks the fence's child elements. Unknown tags are ignored, and a tag given twice keeps its last
// text. The coordinates and name keep their received text apart for the reply, while the
// normalized or generated values are the ones stored.
void tImportadorCerca::leCerca(const xml::Element& primeiro, tParametroCerca& cerca) {
  for (xml::Element e = primeiro; e; e = e.nextSiblingElement()) {
    const std::string nome = common::NomeDoElemento(e);
    const std::string texto = common::TextoDoElemento(e);
    if (nome == "LATITUDE") {
      cerca.LatitudeRecebida = texto;
      cerca.Latitude = FormataCoordenada(Eixo::Latitude, texto);
    } else if (nome == "LONGITUDE") {
      cerca.LongitudeRecebida = texto;
      cerca.Longitude = FormataCoordenada(Eixo::Longitude, texto);
    } else if (nome == "NOMECERCA") {
      cerca.NomeRecebido = texto;
      // A name that is blank after trimming, such as "   ", becomes NomeSemNome of the group name
      // and position. A non-blank name is kept untrimmed.
      cerca.Nome = text::trim(texto).empty() ? NomeSemNome(cerca.NomeGrupo, cerca.Posicao) : texto;
      // The cut comes after the generated name, so both kinds of name fit kLarguraNomeItem.
      cerca.Nome = CortaTexto(cerca.Nome, kLarguraNomeItem);
    } else if (nome == "RUAAVENIDA") {
      cerca.RuaAvenida = texto;
    } else if (nome == "BAIRRO") {
      cerca.Bairro = texto;
    } else if (nome == "CIDADE") {
      cerca.Cidade = texto;
    } else if (nome == "UF") {
      cerca.UF = texto;
    } else if (nome == "NUMERO") {
      cerca.Numero = texto;
    } else if (nome == "CEP") {
      cerca.CEP = texto;
    } else if (nome == "FONE1") {
      cerca.Fone1 = texto;
    } else if (nome == "FONE2") {
      cerca.Fone2 = texto;
    } else if (nome == "FAX") {
      cerca.Fax = texto;
    }
  }
}

// Re-binds the member statement and closes it again, so the next call runs the query afresh with
// the new name.
bool tImportadorCerca::nomeExiste(const std::string& nome) {
  qrNomeExiste_.bindText("nome", nome);
  qrNomeExiste_.open();
  const bool existe = !qrNomeExiste_.eof();
  qrNomeExiste_.close();
  return existe;
}

// Status starts at 1 and stays 1 on every early return. That covers coordinates refused by
// ParCoordenadasRecusado, an existing name with AcaoCadastrados 2, and a new name with AcaoNovos
// 1. With AcaoCadastrados 0 the name is kept, and grava overwrites the stored row.
void tImportadorCerca::decideEGrava(tGrupoCerca& grupo, tParametroCerca& cerca) {
  cerca.StatusImportacao = 1;
  if (ParCoordenadasRecusado(cerca.Latitude, cerca.Longitude)) return;
  if (nomeExiste(cerca.Nome)) {
    if (grupo.AcaoCadastrados == 2) return;
    // AcaoCadastrados 1 stores a copy under a name NomeLivre finds free by asking nomeExiste, with
    // kLarguraNomeItem as the width.
    if (grupo.AcaoCadastrados == 1)
      cerca.Nome = NomeLivre(cerca.Nome, kLarguraNomeItem, [this](const std::string& n) { return nomeExiste(n); });
  } else if (grupo.AcaoNovos == 1) {
    return;
  }
  // 0 when the fence was written, 1 when grava met a database error.
  cerca.StatusImportacao = grava(cerca);
}

// The default fence profile (tParam), or the fixed defaults when tParam names
// no profile.
void tImportadorCerca::carregaPerfil(tParametroCerca& cerca) {
  // IdPerfil is -1 in each fresh fence record, so tParam is read once per written fence.
  if (cerca.IdPerfil == -1) {
    db::Statement& padrao = qrPerfilPadrao_;
    padrao.bindInt("IdModulo", kModuloCerca).bindInt("IdParam", kParamPerfilCerca);
    padrao.open();
    // ValParamDefault is trimmed and parsed, with -1 for text that is not a number: " 7 " gives 7,
    // "abc" gives -1.
    if (!padrao.eof()) cerca.IdPerfil = text::strToIntDef(text::trim(padrao.field("ValParamDefault").asString()), -1);
    padrao.close();
  }
  db::Statement& qr = qrPerfil_;
  qr.bindInt("idPerfil", cerca.IdPerfil);
  qr.open();
  tValoresPerfilCerca& v = cerca.Perfil;
  // When no profile row exists, including for IdPerfil -1, every value goes back to the struct's
  // defaults (sides 50.0, all else 0), and IdPerfil -1 is what gets stored.
  if (qr.eof()) {
    v = {};
    cerca.IdPerfil = -1;
    qr.close();
    return;
  }
  // Shorthand for the integer columns; Lado_A and Lado_B are read as floats.
  auto i = [&](const char* coluna) { return qr.field(coluna).asInt(); };
  v.Formato = i("Formato");
  v.Tipo = i("Tipo");
  v.Lado_A = qr.field("Lado_A").asFloat();
  v.Lado_B = qr.field("Lado_B").asFloat();
  v.EntDeslacreBau = i("EntDeslacreBau");
  v.EntDeslacreCabine = i("EntDeslacreCabine");
  v.EntDeslacreCarreta = i("EntDeslacreCarreta");
  v.EntLibPortas = i("EntLibPortas");
  v.EntDestrava = i("EntDestrava");
  v.EntLibMov = i("EntLibMov");
  v.EntLacreBau = i("EntLacreBau");
  v.EntLacreCabine = i("EntLacreCabine");
  v.EntLacreCarreta = i("EntLacreCarreta");
  v.EntAcao = i("EntAcao");
  v.SaiLacreBau = i("SaiLacreBau");
  v.SaiLacreCabine = i("SaiLacreCabine");
  v.SaiLacreCarreta = i("SaiLacreCarreta");
  v.SaiAcao = i("SaiAcao");
  v.SaiAtivaRastreador = i("SaiAtivaRastreador");
  qr.close();
}

// Reads the row by name, then runs the modify statement for an existing row or
// the insert procedure for a new one. A failure gives the fence status 1.
std::int32_t tImportadorCerca::grava(tParametroCerca& cerca) {
  // carregaPerfil runs inside the try, so a failure while reading the profile also gives status 1.
  try {
    carregaPerfil(cerca);
    db::Statement& qr = qrCerca_;
    qr.bindText("Nome", cerca.Nome);
    qr.open();
    // With AcaoCadastrados 1 the name is already free, so this finds no row and the insert
    // procedure is used.
    const bool existente = !qr.eof();

    db::Statement& up = existente ? upModifica_ : upInsere_;
    if (existente) {
      // For an existing row, the old id selects the row to update and its Obs is copied back, so
      // the import keeps the stored observation.
      up.bindInt("OLD_IDCerca", qr.field("IDCerca").asInt64()).bind("Obs", qr.field("Obs"));
    } else {
      up.bindNull("obs");
    }
    // The fields are read before close, which ends the row.
    qr.close();
    const tValoresPerfilCerca& v = cerca.Perfil;
    // Each text goes through CortaTexto with its tCerca width. Referencia and Complemento are
    // always empty, and the profile values fill the rest.
    up.bindInt("IDGrupoCerca", idGrupo_)
        .bindText("Nome", cerca.Nome)
        .bindText("Latitude", CortaTexto(cerca.Latitude, kLarguraCoordenada))
        .bindText("Longitude", CortaTexto(cerca.Longitude, kLarguraCoordenada))
        .bindText("Referencia", "")
        .bindText("Cidade", CortaTexto(cerca.Cidade, kLarguraCidade))
        .bindText("UF", CortaTexto(cerca.UF, kLarguraUF))
        .bindText("CEP", CortaTexto(cerca.CEP, kLarguraCEP))
        .bindText("Endereco", CortaTexto(cerca.RuaAvenida, kLarguraEndereco))
        .bindText("Numero", CortaTexto(cerca.Numero, kLarguraNumero))
        .bindText("Bairro", CortaTexto(cerca.Bairro, kLarguraBairro))
        .bindText("Complemento", "")
        .bindText("Fone1", CortaTexto(cerca.Fone1, kLarguraFone))
        .bindText("Fone2", CortaTexto(cerca.Fone2, kLarguraFone))
        .bindText("Fax", CortaTexto(cerca.Fax, kLarguraFone))
        .bindInt("Formato", v.Formato)
        .bindInt("Tipo", v.Tipo)
        .bindFloat("Lado_A", v.Lado_A)
        .bindFloat("Lado_B", v.Lado_B)
        .bindInt("EntDeslacreBau", v.EntDeslacreBau)
        .bindInt("EntDeslacreCabine", v.EntDeslacreCabine)
        .bindInt("EntDeslacreCarreta", v.EntDeslacreCarreta)
        .bindInt("EntLibPortas", v.EntLibPortas)
        .bindInt("EntDestrava", v.EntDestrava)
        .bindInt("EntLibMov", v.EntLibMov)
        .bindInt("EntLacreBau", v.EntLacreBau)
        .bindInt("EntLacreCabine", v.EntLacreCabine)
        .bindInt("EntLacreCarreta", v.EntLacreCarreta)
        .bindInt("EntAcao", v.EntAcao)
        .bindInt("SaiLacreBau", v.SaiLacreBau)
        .bindInt("SaiLacreCabine", v.SaiLacreCabine)
        .bindInt("SaiLacreCarreta", v.SaiLacreCarreta)
        .bindInt("SaiAcao", v.SaiAcao)
        .bindInt("SaiAtivaRastreador", v.SaiAtivaRastreador)
        .bindInt("idPerfil", cerca.IdPerfil);
    up.execute();
    return 0;
  } catch (const db::DbError& falha) {
    // Any other database error is reported only through this fence's status of 1.
    relancaSePerdida(falha);
    return 1;
  }
}

// Runs only for fences written with status 0, and only when the document listed vehicles. The id
// is read by the name in use; if no row is found, IdCerca keeps -1 from the record.
void tImportadorCerca::associa(tParametroCerca& cerca) {
  if (cerca.StatusImportacao != 0) return;
  if (veiculos_.Vazia()) return;
  qrIdCerca_.bindText("Nome", cerca.Nome);
  qrIdCerca_.open();
  if (!qrIdCerca_.eof()) cerca.IdCerca = qrIdCerca_.field("IdCerca").asInt();
  qrIdCerca_.close();
  for (auto* no = veiculos_.Primeiro(); no; no = no->Proximo()) {
    const auto& veiculo = static_cast<const common::tVeiculo&>(no->Valor());
    // An error in the delete or insert, other than a lost connection, is not reported here; the
    // presence check below decides the vehicle's status.
    try {
      db::Statement& associa = qrAssocia_;
      associa.bindInt("IdVeiculo", veiculo.IdTerminal())
          .bindInt("IdCerca", cerca.IdCerca)
          .bindInt("IDTransp", veiculo.idTransp())
          .bindInt("IDFrota", veiculo.idFrota())
          .bindInt("Status", kStatusAssociacao);
      associa.execute();
    } catch (const db::DbError& falha) {
      relancaSePerdida(falha);
    }
    db::Statement& presenca = qrPresenca_;
    presenca.bindInt("IDVeiculo", veiculo.IdTerminal()).bindInt("IdCerca", cerca.IdCerca);
    presenca.open();
    // Status 1 when no row links the pair after the attempt, 0 when one does. The entries follow
    // the order of veiculos_.
    const bool ausente = presenca.eof();
    presenca.close();
    cerca.Veiculos.Adiciona(std::make_unique<common::tStatusAssociacaoVeiculo>(veiculo.IdTerminal(), ausente ? 1 : 0));
  }
}

// The reply carries the group's name in use. For each fence it gives the name and coordinates as
// received, the fence's status, and one entry per vehicle from associa. Each text goes through
// LimpaTextoXML, and the whole body goes through LimpaAcentos before it is queued on canal_.
void tImportadorCerca::enviaStatus(const tGrupoCerca& grupo) {
  using telecmd::LimpaTextoXML;
  // CodMsg -49 and the current time open the body.
  std::string corpo = " <CodMsg> -49 </CodMsg>  <GrupoCerca>  <DataHoraEm> " + telecmd::DataHoraAtual() +
                      " </DataHoraEm>  <NomeGrupo> " + LimpaTextoXML(grupo.Nome) + " </NomeGrupo> ";
  for (auto* no = grupo.Cercas.Primeiro(); no; no = no->Proximo()) {
    const auto& c = static_cast<const tParametroCerca&>(no->Valor());
    corpo += " <Cerca>  <NomeCerca>" + LimpaTextoXML(c.NomeRecebido) + "</NomeCerca>  <Latitude>" +
             LimpaTextoXML(c.LatitudeRecebida) + "</Latitude>  <Longitude>" + LimpaTextoXML(c.LongitudeRecebida) +
             "</Longitude>  <StsImportacao>" + std::to_string(c.StatusImportacao) + "</StsImportacao> ";
    for (auto* v = c.Veiculos.Primeiro(); v; v = v->Proximo()) {
      const auto& a = static_cast<const common::tStatusAssociacaoVeiculo&>(v->Valor());
      corpo += " <Veiculo>  <IdTerminal>" + a.Terminal() + "</IdTerminal>  <StsAssociacao>" +
               std::to_string(a.Status()) + "</StsAssociacao>  </Veiculo> ";
    }
    corpo += " </Cerca> ";
  }
  corpo += " </GrupoCerca> ";
  canal_.Enfileira_XML_Envio(telecmd::LimpaAcentos(corpo));
}

}  // namespace kvt::security
