/*
 * Answers the electronic-security telecommands: it registers one handler per request on tTeleCmd,
 * builds the -45, -46 and -47 listing documents from three statements prepared once on dbZenthora
 * and reused by every request, and hands each import document to a new importer built from the
 * same channel, reply and database dependencies. Each listing is sent through
 * canal_.Enfileira_XML_Envio as text built in place, with names passed through LimpaTextoXML.
 */
#include "server/security/seg_eletronica.h"

#include <string>

#include "server/security/importacao_mensagens_elp.h"
#include "server/security/importador_rota.h"
#include "server/security/importador_alvo.h"
#include "server/security/importador_cerca.h"
#include "server/telecmd/tele_cmd.h"
#include "server/telecmd/texto_xml.h"

namespace kvt::security {

// Two texts per query, one per SQL dialect; Item tells the profile tables apart, 0 for tPerfilAlvo
// and 1 for tPerfilCerca, and the second text also sorts by id, then Item.
KVT_SQL(sqlPerfilDefinicao,
        "SELECT IdPerfil, Nome, Item=0 \r\n"
        "FROM dbModRas..TPerfilAlvo\r\n"
        "UNION\r\n"
        "SELECT IdPerfil, Nome, Item=1 \r\n"
        "FROM dbModRas..TPerfilCerca",
        "SELECT idPerfil AS IdPerfil, Nome, 0 AS Item FROM dbModRas.tPerfilAlvo "
        "UNION "
        "SELECT idPerfil AS IdPerfil, Nome, 1 AS Item FROM dbModRas.tPerfilCerca "
        "ORDER BY 1, 3");

// Ordered by group id so that listaPorGrupo can gather a group's rows as one run; only the second
// text also orders the items inside a group.
KVT_SQL(sqlListaAlvos,
        "SELECT G.IdGrupo, G.Nome_Grupo, A.IdAlvo, A.Nome_Alvo, A.Lat_Alvo, A.Lon_Alvo\r\n"
        "FROM dbModRas..tAlvo AS A INNER JOIN dbModRas..tGrupo  AS G\r\n"
        "     ON A.IdGrupo = G.IdGrupo\r\n"
        "ORDER BY G.IdGrupo",
        "SELECT G.IdGrupo, G.Nome_Grupo, A.IdAlvo, A.Nome_Alvo, A.Lat_Alvo, A.Lon_Alvo "
        "FROM dbModRas.tAlvo AS A INNER JOIN dbModRas.tGrupo AS G ON A.IdGrupo = G.IdGrupo "
        "ORDER BY G.IdGrupo, A.IdAlvo");

KVT_SQL(sqlListaCercas,
        "SELECT G.IdGrupoCerca, G.Nome AS NomeGrupo, C.IdCerca, C.Nome AS NomeCerca, C.Latitude, C.Longitude\r\n"
        "FROM dbModRas..tCerca AS C INNER JOIN dbModRas..tGrupoCerca  AS G\r\n"
        "     ON C.IdGrupoCerca = G.IdGrupoCerca\r\n"
        "ORDER BY G.IdGrupoCerca",
        "SELECT G.IdGrupoCerca, G.Nome AS NomeGrupo, C.IdCerca, C.Nome AS NomeCerca, C.Latitude, C.Longitude "
        "FROM dbModRas.tCerca AS C INNER JOIN dbModRas.tGrupoCerca AS G ON C.IdGrupoCerca = G.IdGrupoCerca "
        "ORDER BY G.IdGrupoCerca, C.IdCerca");

// The element and column names of one grouped list.
struct TdmSegEletronica::FormatoLista {
  // codMsg is the reply code and the next five are element names written to the document; the col
  // fields name the query columns read for each row.
  const char* codMsg;
  const char* grupo;     // GrupoAlvo
  const char* item;      // Alvo
  const char* idItem;    // IdAlvo
  const char* nomeItem;  // NomeAlvo
  const char* contagem;  // NumAlvosXML
  const char* colIdGrupo;
  const char* colNomeGrupo;
  const char* colIdItem;
  const char* colNomeItem;
  const char* colLatitude;
  const char* colLongitude;
};

namespace {

using telecmd::LimpaTextoXML;

std::string inicioCorpo(const char* codMsg) { return std::string(" <CodMsg> ") + codMsg + " </CodMsg> "; }

std::string elementoContagem(const char* nome, int contagem) {
  return std::string(" <") + nome + "> " + std::to_string(contagem) + " </" + nome + ">";
}

// Closes the query when it is open, then runs it.
void reabre(db::Statement& qr) {
  // Closing first lets the same prepared statement run again on every request, even one left open
  // by an earlier failure.
  if (qr.isOpen()) qr.close();
  qr.open();
}

}  // namespace

// The three listing statements are built here, once, on dbZenthora; the imports receive the
// connections themselves.
TdmSegEletronica::TdmSegEletronica(const Dependencias& d)
    : canal_(d.canal),
      respostas_(d.respostas),
      logs_(d.logs),
      dbZenthora_(d.dbZenthora),
      dbSSE_(d.dbSSE),
      qrPerfilDefinicao_(std::make_unique<db::Statement>(d.dbZenthora, sqlPerfilDefinicao())),
      qrListaAlvos_(std::make_unique<db::Statement>(d.dbZenthora, sqlListaAlvos())),
      qrListaCercas_(std::make_unique<db::Statement>(d.dbZenthora, sqlListaCercas())) {}

TdmSegEletronica::~TdmSegEletronica() = default;

void TdmSegEletronica::RegistraTratadores(telecmd::tTeleCmd& teleCmd) {
  using telecmd::PedidoTeleCmd;
  using telecmd::Tratador;
  // Every handler returns true whatever the work did; exceptions thrown by the work pass out of
  // the handler.
  teleCmd.DefineTratador(Tratador::ListaPerfisDefinicao, [this](const PedidoTeleCmd&) {
    ListaPerfisDefinicao();
    return true;
  });
  teleCmd.DefineTratador(Tratador::ListaAlvos, [this](const PedidoTeleCmd&) {
    ListaAlvos();
    return true;
  });
  teleCmd.DefineTratador(Tratador::ListaCercas, [this](const PedidoTeleCmd&) {
    ListaCercas();
    return true;
  });
  teleCmd.DefineTratador(Tratador::ImportaAlvos, [this](const PedidoTeleCmd& p) {
    Importar_Alvos(p.raiz);
    return true;
  });
  teleCmd.DefineTratador(Tratador::ImportaCercas, [this](const PedidoTeleCmd& p) {
    Importar_Cercas(p.raiz);
    return true;
  });
  teleCmd.DefineTratador(Tratador::ImportaRotas, [this](const PedidoTeleCmd& p) {
    Importar_Rotas(p.raiz);
    return true;
  });
  teleCmd.DefineTratador(Tratador::ImportaMensagensELP, [this](const PedidoTeleCmd& p) {
    Importar_MensagensELP(p.raiz);
    return true;
  });
}

void TdmSegEletronica::Importar_Alvos(const xml::Element& raiz) {
  logs_.log("tTeleCmd", "TdmSegEletronica.Importar_Alvos (inicio) teste 3");
  // A new importer per document, so no parameters or status lists carry over between requests;
  // only the target import also receives logs_.
  tImportadorAlvo importador({canal_, respostas_, logs_, dbZenthora_, dbSSE_});
  importador.ImportaAlvos(raiz);
  logs_.log("tTeleCmd", "TdmSegEletronica.Importar_Alvos (fim) 2");
}

void TdmSegEletronica::Importar_Cercas(const xml::Element& raiz) {
  tImportadorCerca importador({canal_, respostas_, dbZenthora_, dbSSE_});
  importador.ImportaCercas(raiz);
}

void TdmSegEletronica::Importar_Rotas(const xml::Element& raiz) {
  tImportadorRota importador({canal_, respostas_, dbZenthora_, dbSSE_});
  importador.ImportaRotas(raiz);
}

void TdmSegEletronica::Importar_MensagensELP(const xml::Element& raiz) {
  tImportacaoMensagensELP importacao({canal_, respostas_, dbZenthora_});
  importacao.Importa(raiz);
}

void TdmSegEletronica::ListaPerfisDefinicao() {
  db::Statement& qr = *qrPerfilDefinicao_;
  reabre(qr);
  std::string corpo = inicioCorpo("-45");
  // One PerfilDefinicao per row; with no rows the document holds only CodMsg.
  for (; !qr.eof(); qr.next()) {
    corpo += " <PerfilDefinicao> ";
    corpo += "<IdPerfilDefinicao> " + std::to_string(qr.field("IdPerfil").asInt()) + " </IdPerfilDefinicao>";
    corpo += "<NomePerfilDefinicao> " + LimpaTextoXML(qr.field("Nome").asString()) + " </NomePerfilDefinicao>";
    corpo += "<Item> " + std::to_string(qr.field("Item").asInt()) + " </Item>";
    corpo += " </PerfilDefinicao> ";
  }
  qr.close();
  canal_.Enfileira_XML_Envio(corpo);
}

void TdmSegEletronica::ListaAlvos() {
  static const FormatoLista kAlvos{"-46",     "GrupoAlvo", "Alvo",   "IdAlvo",    "NomeAlvo", "NumAlvosXML",
                                   "IdGrupo", "Nome_Grupo", "IdAlvo", "Nome_Alvo", "Lat_Alvo", "Lon_Alvo"};
  listaPorGrupo(*qrListaAlvos_, kAlvos);
}

void TdmSegEletronica::ListaCercas() {
  static const FormatoLista kCercas{"-47",          "GrupoCerca", "Cerca",   "IdCerca",   "NomeCerca", "NumCercasXML",
                                    "IdGrupoCerca", "NomeGrupo",  "IdCerca", "NomeCerca", "Latitude",  "Longitude"};
  listaPorGrupo(*qrListaCercas_, kCercas);
}

// Groups in query order; a document holds at most 1000 items, and a group cut
// by a full document is opened again, with its name, in the next one.
void TdmSegEletronica::listaPorGrupo(db::Statement& qr, const FormatoLista& f) {
  // Example with kItensPorDocumento 1000 and one group of 1500 rows: the inner loop stops at 1000,
  // the group is closed, count 1000 appended and the document sent; the outer loop then opens the
  // same group again, with its name, and the last 500 go out with count 500.
  reabre(qr);
  std::string corpo = inicioCorpo(f.codMsg);
  int contagem = 0;
  while (!qr.eof()) {
    // The inner loop ends where a row with another id starts, so each group's rows must arrive
    // together, as the query's ORDER BY gives.
    const std::int64_t grupo = qr.field(f.colIdGrupo).asInt64();
    corpo += std::string("<") + f.grupo + "> " + "<NomeGrupo> " + LimpaTextoXML(qr.field(f.colNomeGrupo).asString()) +
             " </NomeGrupo>";
    // The row read for the group header is always written, so a group element is never empty.
    do {
      corpo += std::string(" <") + f.item + "> ";
      corpo += std::string("<") + f.idItem + "> " + std::to_string(qr.field(f.colIdItem).asInt()) + " </" + f.idItem + ">";
      corpo += std::string("<") + f.nomeItem + "> " + LimpaTextoXML(qr.field(f.colNomeItem).asString()) + " </" +
               f.nomeItem + ">";
      corpo += "<Latitude> " + qr.field(f.colLatitude).asString() + " </Latitude>";
      corpo += "<Longitude> " + qr.field(f.colLongitude).asString() + " </Longitude>";
      corpo += std::string(" </") + f.item + "> ";
      qr.next();
      ++contagem;
    } while (!qr.eof() && qr.field(f.colIdGrupo).asInt64() == grupo && contagem < kItensPorDocumento);
    corpo += std::string(" </") + f.grupo + ">";
    // contagem counts the items of the whole document, not of the group; at the limit the document
    // is sent and a fresh one started.
    if (contagem == kItensPorDocumento) {
      corpo += elementoContagem(f.contagem, contagem);
      canal_.Enfileira_XML_Envio(corpo);
      corpo = inicioCorpo(f.codMsg);
      contagem = 0;
    }
  }
  qr.close();
  // The last document is always sent: with no rows, or when the rows ended exactly at the limit,
  // it carries only CodMsg and a count of 0.
  corpo += elementoContagem(f.contagem, contagem);
  canal_.Enfileira_XML_Envio(corpo);
}

}  // namespace kvt::security
