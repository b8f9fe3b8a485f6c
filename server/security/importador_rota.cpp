/*
 * Imports the routes of one XML group into the SSE database and answers with a -50 status reply.
 * ImportaRotas reads the options and vehicles, finds the first GRUPOROTA, and opens or creates the
 * group. For each ROTA element it reads the name, tolerance and points into p_, the state shared
 * by all steps, and decideEGrava chooses whether to store the route. For a stored route, gravaRota
 * writes the row, GravaPontosRota replaces the points inside one transaction, and associa links it
 * to each listed vehicle, sending an error reply for each vehicle it cannot link. Statements are
 * created on the spot for each call, and the outcomes collected in p_.StatusRotas make up the
 * final reply.
 */
#include "server/security/importador_rota.h"

#include <cstdio>
#include <vector>

#include "platform/clock/clock.h"
#include "platform/text/cp1252.h"
#include "platform/text/date_time.h"
#include "platform/text/trim.h"
#include "server/common/elemento.h"
#include "server/common/veiculo.h"
#include "server/security/texto_coordenada.h"
#include "server/security/nomes_importacao.h"
#include "server/security/opcoes_importacao.h"
#include "server/telecmd/texto_xml.h"

namespace kvt::security {

using namespace kvt::text::literals;

// The SQLite text names only the two columns of the row; abreGrupo reads IDGrupoRota, so that
// column must stay in both texts.
KVT_SQL(sqlGrupoRota, "select * from tGrupoRota where Nome = :Nome",
        "SELECT IDGrupoRota, Nome FROM tGrupoRota WHERE Nome = :Nome");
KVT_SQL(sqlInsereGrupoRota, "execute spInsertGrupoRota :Nome", "execute spInsertGrupoRota :Nome");
// gravaRota reads IDRota from this row, and whether a row exists decides between modify and
// insert.
KVT_SQL(sqlRota, "select * from tRota where Nome = :nome", "SELECT * FROM tRota WHERE Nome = :nome");

// These are positional arguments of spInsertRota, so their order decides the parameter each value
// fills. The list serves both the insert and the fallback at the end of sqlModificaRota.
#define KVT_INSERE_ROTA                                                   \
  "execute spInsertRota :IDGrupoRota, :Nome, :Rua, :Numero, :Cidade, :UF, :CEP, \r\n" \
  ":Tolerancia, :Acao,  :Extremidade1, :Extremidade2, :Obs, :IdPerfil"
KVT_SQL(sqlInsereRota, KVT_INSERE_ROTA, KVT_INSERE_ROTA);
// Updates the row found by :OLD_IDRota and inserts a new one when no row changed. gravaRota binds
// IDRota and OLD_IDRota to the same id, so the row keeps its identity.
KVT_SQL(sqlModificaRota,
        "update tRota\r\n"
        "set\r\n"
        "  IDRota = :IDRota,\r\n"
        "  IDGrupoRota = :IDGrupoRota,\r\n"
        "  Nome = :Nome,\r\n"
        "  Rua = :Rua,\r\n"
        "  Numero = :Numero,\r\n"
        "  Cidade = :Cidade,\r\n"
        "  UF = :UF,\r\n"
        "  CEP = :CEP,\r\n"
        "  Tolerancia = :Tolerancia,\r\n"
        "  Acao = :Acao,\r\n"
        "  Extremidade1 = :Extremidade1,\r\n"
        "  Extremidade2 = :Extremidade2,\r\n"
        "  Obs = :Obs,\r\n"
        "  IdPerfil = :IdPerfil\r\n"
        "where\r\n"
        "  IDRota = :OLD_IDRota\r\n"
        "if @@rowcount = 0\r\n" KVT_INSERE_ROTA,
        "UPDATE tRota SET IDRota = :IDRota, IDGrupoRota = :IDGrupoRota, Nome = :Nome, Rua = :Rua, Numero = :Numero, "
        "Cidade = :Cidade, UF = :UF, CEP = :CEP, Tolerancia = :Tolerancia, Acao = :Acao, "
        "Extremidade1 = :Extremidade1, Extremidade2 = :Extremidade2, Obs = :Obs, idPerfil = :IdPerfil "
        "WHERE IDRota = :OLD_IDRota; "
        "INSERT INTO tRota (IDGrupoRota, Nome, Rua, Numero, Cidade, UF, CEP, Tolerancia, Acao, Extremidade1, "
        "Extremidade2, Obs, idPerfil) "
        "SELECT :IDGrupoRota, :Nome, :Rua, :Numero, :Cidade, :UF, :CEP, :Tolerancia, :Acao, :Extremidade1, "
        ":Extremidade2, :Obs, :IdPerfil WHERE changes() = 0");
#undef KVT_INSERE_ROTA
// An existence test only: rotaExiste looks at whether a row comes back.
KVT_SQL(sqlNomeRotaExiste, "select idRota from tRota where nome =:nome", "SELECT idRota FROM tRota WHERE Nome = :nome");
// idRota reads the id of the route just written, by its name in use.
KVT_SQL(sqlIdRota, "select idRota from tRota where Nome =:nome", "SELECT idRota FROM tRota WHERE Nome = :nome");
// The default route profile id as tParam holds it; leTolerancia reads it as an integer.
KVT_SQL(sqlPerfilRotaPadrao, "select ValParamDefault from tParam where IdModulo = :IdModulo and IdParam = :IdParam",
        "SELECT ValParamDefault FROM tParam WHERE IdModulo = :IdModulo AND IdParam = :IdParam");
// The tolerance of a route profile, used when the document gives none.
KVT_SQL(sqlToleranciaPerfilRota, "select Tolerancia from tPerfilRota where idPerfil = :idPerfil",
        "SELECT Tolerancia FROM tPerfilRota WHERE idPerfil = :idPerfil");

// The id is written into the text rather than bound, so each route gets its own statement.
// std::to_string of an int32 yields only digits and a minus sign.
db::SqlText sqlApagaPontosRota(std::int32_t idRota) {
  const std::string t = "delete from tPontoRota where IDRota = " + std::to_string(idRota);
  return {t, t};
}
KVT_SQL_COMPOSED(sqlApagaPontosRota, sqlApagaPontosRota(1));

// IDPonto is the point's index in the route, starting from 0, and Origem is the value set by
// lePonto.
KVT_SQL(sqlInserePontoRota,
        "insert into tPontoRota (IDRota, IDPonto, Latitude, Longitude, Origem) values (:IDRota, :IDPonto, :Latitude, "
        ":Longitude, :Origem)",
        "INSERT INTO tPontoRota (IDRota, IDPonto, Latitude, Longitude, Origem) "
        "VALUES (:IDRota, :IDPonto, :Latitude, :Longitude, :Origem)");
// Begin, commit and rollback bracket the point writes of GravaPontosRota.
KVT_SQL(sqlIniciaTransacao, "begin transaction", "BEGIN");
KVT_SQL(sqlConfirmaTransacao, "commit transaction", "COMMIT");
KVT_SQL(sqlDesfazTransacao, "rollback transaction", "ROLLBACK");
// Removes every route association of one vehicle; it is run for all listed vehicles when
// ASSOCIACAOROTASVEICULOS is 0.
KVT_SQL(sqlApagaRotasVeiculo, "Delete From tRotaVeic Where idVeiculo = :idTerminal",
        "DELETE FROM tRotaVeic WHERE idVeiculo = :idTerminal");

// One result row: rows inserted, vehicle found (1) or not, the vehicle's
// routes before the insert, and the points of its routes plus the new route's.
KVT_SQL(sqlAssociaRotaVeic,
        "declare @IdRota int,\r\n"
        "        @IdTransp int,\r\n"
        "        @IdFrota int,\r\n"
        "        @IdTerminal int,\r\n"
        "        @rcVeiculo int,\r\n"
        "        @NumRotasVeic int,\r\n"
        "        @NumPontosRota int\r\n"
        "\r\n"
        "select @IdRota = IdRota\r\n"
        "from dbModRas..tRota\r\n"
        "where Nome = :Nome\r\n"
        "\r\n"
        "select @IdTransp = IdTransp, @IdFrota = IdFrota, @IdTerminal = IdTerminal\r\n"
        "from dbZenthora..tVeiculo\r\n"
        "where IdTerminal = :IdTerminal\r\n"
        "\r\n"
        "set @rcveiculo = @@rowcount\r\n"
        "\r\n"
        "select @NumRotasVeic = count(*)\r\n"
        "from tRotaVeic\r\n"
        "where IDVeiculo = @IdTerminal\r\n"
        "\r\n"
        "select @NumPontosRota = count(*)\r\n"
        "from tRotaVeic RV inner join tRota R on RV.IdRota = R.IdRota inner join tPontoRota P on R.IdRota = P.IdRota\r\n"
        "where RV.IDVeiculo = @IdTerminal\r\n"
        "\r\n"
        "set @NumPontosRota = @NumPontosRota + :NumPtoRota\r\n"
        "\r\n"
        "if ((select count(*)\r\n"
        "    from tRotaVeic\r\n"
        "    where IdRota = @IdRota and\r\n"
        "          IdVeiculo = @IdTerminal) = 0) and (@rcveiculo = 1) and (@NumRotasVeic < :MAX_ROTA_VEICULO) and "
        "(@NumPontosRota < :MAX_PONTO_ROTA_VEICULO)\r\n"
        "begin\r\n"
        "     insert into tRotaVeic(IdTransp, IdFrota, IdVeiculo, IdRota, Status, DataHora, Origem) --Origem 1 = KVT\r\n"
        "     values (@IdTransp, @IdFrota, @IdTerminal, @IdRota, 3, getDate(), 1)\r\n"
        "end\r\n"
        "\r\n"
        "select @@rowcount, @rcveiculo, @NumRotasVeic, @NumPontosRota",
        // the counts are taken by the insert's own conditions, before it
        // writes; the row reports them as they were, from what it changed
        "INSERT INTO tRotaVeic (IdTransp, IdFrota, IdVeiculo, IdRota, Status, DataHora, Origem) "
        "SELECT V.IdTransp, V.IdFrota, V.IdTerminal, R.IdRota, 3, datetime('now','localtime'), 1 "
        "FROM dbZenthora.tVeiculo V, (SELECT max(IdRota) AS IdRota FROM tRota WHERE Nome = :Nome) R "
        "WHERE V.IdTerminal = :IdTerminal AND R.IdRota IS NOT NULL "
        "AND NOT EXISTS (SELECT 1 FROM tRotaVeic WHERE IdRota = R.IdRota AND IdVeiculo = V.IdTerminal) "
        "AND (SELECT count(*) FROM tRotaVeic WHERE IdVeiculo = V.IdTerminal) < :MAX_ROTA_VEICULO "
        "AND (SELECT count(*) FROM tRotaVeic RV JOIN tRota R2 ON RV.IdRota = R2.IdRota "
        "     JOIN tPontoRota P ON R2.IdRota = P.IdRota WHERE RV.IdVeiculo = V.IdTerminal) + :NumPtoRota "
        "    < :MAX_PONTO_ROTA_VEICULO; "
        "SELECT changes() AS Inseridas, "
        "(SELECT count(*) FROM dbZenthora.tVeiculo WHERE IdTerminal = :IdTerminal) AS rcVeiculo, "
        "(SELECT count(*) FROM tRotaVeic WHERE IdVeiculo = :IdTerminal) - changes() AS NumRotasVeic, "
        "(SELECT count(*) FROM tRotaVeic RV JOIN tRota R ON RV.IdRota = R.IdRota "
        " JOIN tPontoRota P ON R.IdRota = P.IdRota WHERE RV.IdVeiculo = :IdTerminal) "
        "- changes() * (SELECT count(*) FROM tPontoRota "
        "               WHERE IdRota = (SELECT max(IdRota) FROM tRota WHERE Nome = :Nome)) "
        "+ :NumPtoRota AS NumPontosRota");

namespace {

// Route names are a column of 40 characters (tRota.Nome), as group names are:
// a name is cut before anything looks it up, so every step finds the route
// under the name it was stored with, and a suffix always stays whole.
constexpr std::size_t kLarguraNomeRota = 40;
constexpr std::size_t kSufixoSemNome = 11;  // " [00000001]"

// Keys of the tParam row that holds the default route profile id.
constexpr std::int32_t kModuloRota = 2;
constexpr std::int32_t kParamPerfilPadrao = 3;
// Passed to InteiroDoElemento as the fallback. Getting it back, or reading 255 from the document,
// sends leTolerancia to the default profile.
constexpr std::int32_t kToleranciaAusente = 255;

}  // namespace

// Holds only references, which must outlive the importer; statements are built per call.
tImportadorRota::tImportadorRota(const Dependencias& d)
    : canal_(d.canal), respostas_(d.respostas), dbZenthora_(d.dbZenthora), dbSSE_(d.dbSSE) {}

void tImportadorRota::ImportaRotas(const xml::Element& raiz) {
  leOpcoesEVeiculos(raiz);

  // Looks only at the root's direct children and stops at the first GRUPOROTA; any later one is
  // ignored.
  xml::Element grupo;
  for (xml::Element e = raiz.firstChildElement(); e && !grupo; e = e.nextSiblingElement())
    if (common::ElementoChamado(e, "GRUPOROTA")) grupo = e;
  const xml::Element primeiro = grupo.firstChildElement();
  // A missing GRUPOROTA gives a null element whose first child is also null, so both cases land
  // here. The options have already been read by now, so with ASSOCIACAOROTASVEICULOS 0 the
  // vehicles' associations are already gone, even though no route is imported and no -50 reply is
  // sent.
  if (!primeiro) {
    respostas_.Retorna_Status_Erro_XML(
        "Tag <GrupoRota> está em branco, não é possível realizar a Importação de Rotas"_cp, "", "", 0, -1);
    return;
  }

  // The reply shows the received name. The name in use is that name, or the current date when it
  // is empty, cut to kLarguraNomeGrupo.
  p_.NomeGrupoRecebido = common::TextoDoFilho(primeiro, "NOMEGRUPO");
  p_.NomeGrupo = CortaTexto(p_.NomeGrupoRecebido.empty() ? text::dateToStr(clk::now()) : p_.NomeGrupoRecebido,
                            kLarguraNomeGrupo);
  // Group id 0 when the group could be neither found nor created, as abreGrupo notes.
  const std::int32_t idGrupo = abreGrupo();

  // Walks the group's children from the first one; elements other than ROTA are skipped.
  for (xml::Element rota = primeiro; rota; rota = rota.nextSiblingElement()) {
    if (!common::ElementoChamado(rota, "ROTA")) continue;
    p_.ContadorSemNome = 0;
    if (const xml::Element filho = rota.firstChildElement()) leRota(filho);
    decideEGrava(idGrupo);
  }
  // Sent once, after every route, whatever their outcome.
  enviaStatus();
}

// Vehicles are read from dbZenthora_ into p_.Veiculos with the code "-11", and the three options
// take the values the document gives.
bool tImportadorRota::leOpcoesEVeiculos(const xml::Element& raiz) {
  std::vector<OpcaoImportacao> opcoes = {{"ACAONOVOS"}, {"ACAOCADASTRADOS"}, {"ASSOCIACAOROTASVEICULOS"}};
  const LeituraVeiculos leitura = LeituraNaLista("-11", p_.Veiculos, dbZenthora_);
  const bool completa = LeOpcoesEVeiculos(raiz, opcoes, leitura, dbZenthora_, respostas_);
  p_.AcaoNovos = ValorOpcao(opcoes, "ACAONOVOS");
  p_.AcaoCadastrados = ValorOpcao(opcoes, "ACAOCADASTRADOS");
  p_.AssociacaoRotasVeiculos = ValorOpcao(opcoes, "ASSOCIACAOROTASVEICULOS");
  // Existing associations are removed only when the reading completed and the option is 0, so an
  // incomplete reading leaves them untouched.
  if (completa && p_.AssociacaoRotasVeiculos == 0)
    ApagaAssociacoesDosVeiculos(dbSSE_, sqlApagaRotasVeiculo(), p_.Veiculos);
  return completa;
}

// Same pattern as the fence group: find the group by name, otherwise insert it and query again. A
// second empty result gives 0.
std::int32_t tImportadorRota::abreGrupo() {
  db::Statement qrGrupoRota(dbSSE_, sqlGrupoRota());
  qrGrupoRota.bindText("Nome", p_.NomeGrupo);
  qrGrupoRota.open();
  if (qrGrupoRota.eof()) {
    try {
      db::Statement upGrupoRota(dbSSE_, sqlInsereGrupoRota());
      upGrupoRota.bindText("Nome", p_.NomeGrupo).execute();
    } catch (const db::DbError& falha) {
      if (falha.connectionLost()) throw;  // a group that cannot be created leaves its routes in group 0
    }
    qrGrupoRota.close();
    // Reopened with the same binding, so the query sees the inserted group.
    qrGrupoRota.open();
  }
  return qrGrupoRota.eof() ? 0 : qrGrupoRota.field("IDGrupoRota").asInt();
}

// Clears the previous route's points and its invalid-tolerance flag. Tolerancia and IdPerfilRota
// are not cleared, so a route without a TOLERANCIA element is written with the values left by the
// route before it.
void tImportadorRota::leRota(const xml::Element& primeiro) {
  typRegRota& r = p_.Rota;
  r.Pontos.clear();
  p_.ToleranciaInvalida = false;
  p_.NomeRotaRecebido = common::TextoDoFilho(primeiro, "NOMEROTA");
  // NomeRotaRecebido keeps the untouched text for the reply.
  r.Nome = CortaTexto(p_.NomeRotaRecebido, kLarguraNomeRota);
  for (xml::Element e = primeiro; e; e = e.nextSiblingElement()) {
    if (common::ElementoChamado(e, "TOLERANCIA")) {
      // Once a tolerance has been refused, later TOLERANCIA elements of the same route are not
      // read, so a valid one cannot undo the refusal.
      if (!p_.ToleranciaInvalida) leTolerancia(e);
    } else if (common::ElementoChamado(e, "PONTOROTA")) {
      // Points are kept in document order, which becomes their IDPonto order.
      lePonto(e);
    }
  }
}

// An explicit value keeps profile -1, while the fallback 255 goes to the default profile. For
// example, a tParam row naming profile 4 whose tPerfilRota row says 3 gives tolerance 3 and
// profile 4.
void tImportadorRota::leTolerancia(const xml::Element& elemento) {
  std::int32_t tolerancia = common::InteiroDoElemento(elemento, kToleranciaAusente);
  std::int32_t perfil = -1;
  if (tolerancia == kToleranciaAusente) {
    // the default profile: its id as tParam gives it (0 without a row), its
    // tolerance 0 when either row is missing
    tolerancia = 0;
    perfil = 0;
    db::Statement qrParam(dbSSE_, sqlPerfilRotaPadrao());
    qrParam.bindInt("IdModulo", kModuloRota).bindInt("IdParam", kParamPerfilPadrao).open();
    if (!qrParam.eof()) {
      perfil = qrParam.field("ValParamDefault").asInt();
      db::Statement qrPerfil(dbSSE_, sqlToleranciaPerfilRota());
      qrPerfil.bindInt("idPerfil", perfil).open();
      if (!qrPerfil.eof()) tolerancia = qrPerfil.field("Tolerancia").asInt();
    }
  }
  // The explicit value and the profile value are checked alike, so a profile tolerance out of
  // range also refuses the route.
  if (!ToleranciaRotaValida(tolerancia)) {
    // the route is not imported; the tolerance in force stays for the next ones
    respostas_.Retorna_Status_Erro_XML("Tag <Tolerancia> está com valores inváidos. Informe valores entre 0 e 8."_cp,
                                       "", "", 0, -1);
    // decideEGrava sees this flag and returns before adding any status. The route is therefore
    // missing from the -50 reply, and the error reply here is its only answer.
    p_.ToleranciaInvalida = true;
    return;
  }
  p_.Rota.Tolerancia = tolerancia;
  p_.IdPerfilRota = perfil;
}

// A pair refused after FormataCoordenada is dropped without any reply, and the route goes on with
// its other points.
void tImportadorRota::lePonto(const xml::Element& ponto) {
  const xml::Element primeiro = ponto.firstChildElement();
  typPontoRota p;
  p.Latitude = FormataCoordenada(Eixo::Latitude, common::TextoDoFilho(primeiro, "LATITUDE"));
  p.Longitude = FormataCoordenada(Eixo::Longitude, common::TextoDoFilho(primeiro, "LONGITUDE"));
  if (ParCoordenadasRecusado(p.Latitude, p.Longitude)) return;
  // Every imported point gets kOrigemCliente.
  p.Origem = kOrigemCliente;
  p_.Rota.Pontos.push_back(std::move(p));
}

// Records the name in use and the received name with the status. It returns the node just appended
// so that associa can add the vehicles' results to it.
tStatusRota& tImportadorRota::adicionaStatus(std::int32_t status) {
  p_.StatusRotas.Adiciona(std::make_unique<tStatusRota>(p_.Rota.Nome, p_.NomeRotaRecebido, status));
  return static_cast<tStatusRota&>(p_.StatusRotas.Ultimo()->Valor());
}

// The steps run in this order: skip a route refused for tolerance, name an unnamed one, apply
// AcaoCadastrados or AcaoNovos, check the point count, write the row, write the points, then make
// the associations. Each refusal adds a status and stops before anything is written.
void tImportadorRota::decideEGrava(std::int32_t idGrupo) {
  typRegRota& r = p_.Rota;
  if (p_.ToleranciaInvalida) return;  // answered while reading the route

  if (text::trim(r.Nome).empty()) {
    ++p_.ContadorSemNome;
    // The trimmed group name is cut to 40 - 11 = 29 characters, so that it plus the 11-character
    // suffix fits the 40-character name column.
    r.Nome = NomeSemNome(CortaTexto(text::trim(p_.NomeGrupo), kLarguraNomeRota - kSufixoSemNome), p_.ContadorSemNome);
  }
  // AcaoCadastrados 0 keeps the name and lets gravaRota overwrite the stored route;
  // AcaoCadastrados 1 stores the route under a free name found by NomeLivre.
  if (rotaExiste(r.Nome)) {
    if (p_.AcaoCadastrados == 1) {
      r.Nome = NomeLivre(r.Nome, kLarguraNomeRota, [this](const std::string& nome) { return rotaExiste(nome); });
    } else if (p_.AcaoCadastrados != 0) {  // 2, and any value we do not know: the stored route stays
      adicionaStatus(kRotaExistenteRecusada);
      return;
    }
  } else if (p_.AcaoNovos != 0) {  // 1, and any value we do not know: nothing new is stored
    adicionaStatus(kRotaNovaRecusada);
    return;
  }

  // A DensificaRota result at or above MAX_PONTO_ROTA_VEICULO refuses the route before any write,
  // so the stored route stays as it was.
  if (DensificaRota(r) >= MAX_PONTO_ROTA_VEICULO) {
    adicionaStatus(kRotaPontosDemais);
    return;
  }
  // The id is read back by name after the write; it is -1 when gravaRota failed or no row carries
  // that name.
  const std::int32_t id = gravaRota(idGrupo) ? idRota(r.Nome) : -1;
  if (id == -1) {  // the route row could not be stored: no points under a wrong id, no associations
    adicionaStatus(kRotaNovaRecusada);
    return;
  }
  // GravaPontosRota rethrows any failure. A database error while writing points therefore leaves
  // this function and ImportaRotas with no status and no reply.
  GravaPontosRota(id, r);
  // Only routes that reach this line are linked to vehicles, and their status records those links.
  associa(adicionaStatus(kRotaGravada));
}

// Builds a fresh statement per call; NomeLivre may call this many times for one route.
bool tImportadorRota::rotaExiste(const std::string& nome) {
  db::Statement q(dbSSE_, sqlNomeRotaExiste());
  q.bindText("nome", nome).open();
  return !q.eof();
}

std::int32_t tImportadorRota::idRota(const std::string& nome) {
  db::Statement q(dbSSE_, sqlIdRota());
  q.bindText("nome", nome).open();
  return q.eof() ? -1 : q.field("idRota").asInt();
}

// Returns false on any database error other than a lost connection, which decideEGrava reports as
// kRotaNovaRecusada. The address fields and Extremidade texts are written empty, Acao as 0 and Obs
// as an empty memo, so an overwritten route loses what those columns held.
bool tImportadorRota::gravaRota(std::int32_t idGrupo) {
  const typRegRota& r = p_.Rota;
  try {
    db::Statement qrRota(dbSSE_, sqlRota());
    qrRota.bindText("nome", r.Nome).open();
    const bool existe = !qrRota.eof();
    // An existing row is modified under its own id; otherwise the insert procedure is used.
    db::Statement upRota(dbSSE_, existe ? sqlModificaRota() : sqlInsereRota());
    if (existe) {
      const std::int32_t id = qrRota.field("IDRota").asInt();
      upRota.bindInt("IDRota", id).bindInt("OLD_IDRota", id);
    }
    upRota.bindInt("IDGrupoRota", idGrupo)
        .bindText("Nome", r.Nome)
        .bindText("Rua", "")
        .bindText("Numero", "")
        .bindText("Cidade", "")
        .bindText("UF", "")
        .bindText("CEP", "")
        .bindInt("Tolerancia", r.Tolerancia)
        .bindInt("Acao", 0)
        .bindText("Extremidade1", "")
        .bindText("Extremidade2", "")
        .bindMemo("Obs", "")
        .bindInt("IdPerfil", p_.IdPerfilRota);
    upRota.execute();
    return true;
  } catch (const db::DbError& falha) {
    if (falha.connectionLost()) throw;
    return false;
  }
}

void tImportadorRota::GravaPontosRota(std::int32_t idRota, const typRegRota& rota) {
  // one transaction: a failure leaves the route with the points it had, never
  // with part of them, and thousands of points are written in one commit
  db::Statement(dbSSE_, sqlIniciaTransacao()).execute();
  try {
    // All old points go first, so the route ends with exactly the list in Pontos, and with no
    // points when that list is empty.
    db::Statement apaga(dbSSE_, sqlApagaPontosRota(idRota));
    apaga.execute();
    db::Statement insere(dbSSE_, sqlInserePontoRota());
    for (std::size_t i = 0; i < rota.Pontos.size(); ++i) {
      const typPontoRota& p = rota.Pontos[i];
      // IDPonto is the index in Pontos, 0 for the first point.
      insere.bindInt("IDRota", idRota)
          .bindInt("IDPonto", static_cast<std::int64_t>(i))
          .bindText("Latitude", p.Latitude)
          .bindText("Longitude", p.Longitude)
          .bindInt("Origem", p.Origem);
      insere.execute();
    }
    db::Statement(dbSSE_, sqlConfirmaTransacao()).execute();
  } catch (...) {
    // A failed rollback is swallowed, so the original exception, rethrown below, is what the
    // caller sees.
    try {
      db::Statement(dbSSE_, sqlDesfazTransacao()).execute();
    } catch (const db::DbError&) {
      // the first failure is the one that counts (a lost connection has no transaction left)
    }
    throw;
  }
}

// For each listed vehicle, one statement tries the insert and returns a row read by position: rows
// inserted, vehicle found, the vehicle's route count, and its point count including this route.
// One inserted row gives status 0. Otherwise the status is 1 and an error reply gives the reason,
// checked in order: vehicle not found, route limit, point limit, and otherwise already associated.
void tImportadorRota::associa(tStatusRota& status) {
  for (common::tNoListaEncadeada* no = p_.Veiculos.Primeiro(); no; no = no->Proximo()) {
    const auto& v = static_cast<const common::tVeiculo&>(no->Valor());
    // The terminal text appears in the not-found message and is sent as terminalDoErro.
    const std::string terminal = common::TextoTerminal(v.IdTerminal());
    const std::string nome = text::trim(v.veiculo());
    std::string mensagem;
    std::string terminalDoErro;
    std::int32_t stsEnvio = 0;
    std::int32_t resultado = 1;
    try {
      db::Statement qrAssociaRotaVeic(dbSSE_, sqlAssociaRotaVeic());
      qrAssociaRotaVeic.bindText("Nome", p_.Rota.Nome)
          .bindInt("IdTerminal", v.IdTerminal())
          .bindInt("NumPtoRota", static_cast<std::int64_t>(p_.Rota.Pontos.size()))
          .bindInt("MAX_ROTA_VEICULO", MAX_ROTA_VEICULO)
          .bindInt("MAX_PONTO_ROTA_VEICULO", MAX_PONTO_ROTA_VEICULO);
      qrAssociaRotaVeic.open();
      // An empty result is turned into a database error, so the generic message and status 1 below
      // handle it.
      if (qrAssociaRotaVeic.eof()) throw db::DbError("qrAssociaRotaVeic não retornou resultado"_cp);
      const std::int64_t inseridas = qrAssociaRotaVeic.field(std::size_t{0}).asInt64();
      const std::int64_t encontrado = qrAssociaRotaVeic.field(std::size_t{1}).asInt64();
      const std::int64_t rotas = qrAssociaRotaVeic.field(std::size_t{2}).asInt64();
      // If the vehicle's routes hold 900 points and this route holds 200, pontos is 1100, and the
      // link is refused whenever MAX_PONTO_ROTA_VEICULO is at most 1100.
      const std::int64_t pontos = qrAssociaRotaVeic.field(std::size_t{3}).asInt64();
      if (inseridas >= 1) {
        resultado = 0;
      } else if (encontrado == 0) {
        mensagem = " Veículo "_cp + terminal + " não encontrado"_cp;
        terminalDoErro = terminal;
        // Only this case names the terminal and passes 302 as stsEnvio; the others send an empty
        // terminal and 0.
        stsEnvio = 302;
      } else if (rotas >= MAX_ROTA_VEICULO) {
        // snprintf cuts a message longer than 159 characters, for example one built from a long
        // vehicle name.
        char t[160];
        std::snprintf(t, sizeof t, "Excedido o número de %d rotas permitidas no veículo %s"_cp.c_str(),
                      MAX_ROTA_VEICULO, nome.c_str());
        mensagem = t;
      } else if (pontos >= MAX_PONTO_ROTA_VEICULO) {
        char t[160];
        std::snprintf(t, sizeof t, "Excedido o número de %d pontos permitidos no veículo %s"_cp.c_str(),
                      MAX_PONTO_ROTA_VEICULO, nome.c_str());
        mensagem = t;
      } else {
        mensagem = "Veículo "_cp + nome + " já estava associado"_cp;
      }
    } catch (const db::DbError& falha) {
      // A lost connection ends the import. Any other error becomes a generic message and status 1,
      // replacing whatever the try had set.
      if (falha.connectionLost()) throw;
      mensagem = "Erro no banco de dados ao associar o veículo "_cp + v.veiculo();
      terminalDoErro.clear();
      stsEnvio = 0;
      resultado = 1;
    }
    // Each vehicle that is not linked gets its own error reply, sent before and apart from the -50
    // reply.
    if (!mensagem.empty()) respostas_.Retorna_Status_Erro_XML(mensagem, "", terminalDoErro, stsEnvio, -1);
    status.Veiculos().Adiciona(std::make_unique<common::tStatusAssociacaoVeiculo>(v.IdTerminal(), resultado));
  }
}

// The reply shows the group name as received and every recorded route with its received name,
// status and vehicle results. Routes refused for tolerance have no record and do not appear. Each
// text goes through LimpaTextoXML, and the whole body goes through LimpaAcentos before it is
// queued.
void tImportadorRota::enviaStatus() {
  using telecmd::LimpaTextoXML;
  std::string corpo = " <CodMsg> -50 </CodMsg>  <GrupoRota>  <DataHoraEm> " + telecmd::DataHoraAtual() +
                      " </DataHoraEm>  <NomeGrupo> " + LimpaTextoXML(p_.NomeGrupoRecebido) + " </NomeGrupo> ";
  for (common::tNoListaEncadeada* no = p_.StatusRotas.Primeiro(); no; no = no->Proximo()) {
    const auto& s = static_cast<const tStatusRota&>(no->Valor());
    corpo += " <Rota>  <NomeRota>" + LimpaTextoXML(s.NomeRecebido()) + "</NomeRota>  <StsImportacao>" +
             std::to_string(s.Status()) + "</StsImportacao> ";
    for (common::tNoListaEncadeada* nv = s.Veiculos().Primeiro(); nv; nv = nv->Proximo()) {
      const auto& v = static_cast<const common::tStatusAssociacaoVeiculo&>(nv->Valor());
      corpo += " <Veiculo>  <IdTerminal>" + v.Terminal() + "</IdTerminal>  <StsAssociacao>" +
               std::to_string(v.Status()) + "</StsAssociacao>  </Veiculo> ";
    }
    corpo += " </Rota> ";
  }
  corpo += " </GrupoRota> ";
  canal_.Enfileira_XML_Envio(telecmd::LimpaAcentos(corpo));
}

}  // namespace kvt::security
