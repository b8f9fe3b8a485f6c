/*
 * Checks the three database connections and reads two figures for the metrics and health pages.
 * Each query runs on a Statement built from a pair of texts. Every function turns a missing or
 * closed connection, or any exception, into its own failure value (false, -1 or empty) instead of
 * throwing.
 */
#include "server/service/sonda_bancos.h"

namespace kvt::service {

namespace {

// WHERE 1 = 0 returns no rows, so opening the statement only shows that the connection answers and
// the table can be reached.
KVT_SQL(sqlSondaZenthora, "SELECT COUNT(*) AS n FROM tDiagnostico WHERE 1 = 0",
        "SELECT COUNT(*) AS n FROM tDiagnostico WHERE 1 = 0");
KVT_SQL(sqlSondaBase, "SELECT COUNT(*) AS n FROM tModRas WHERE 1 = 0", "SELECT COUNT(*) AS n FROM tModRas WHERE 1 = 0");
KVT_SQL(sqlSondaSSE, "SELECT COUNT(*) AS n FROM tAlvo WHERE 1 = 0", "SELECT COUNT(*) AS n FROM tAlvo WHERE 1 = 0");

// dbSSE and any value outside the enum both fall through to the SSE probe.
const db::SqlText& textoSonda(BancoSondado banco) {
  switch (banco) {
    case BancoSondado::dbZenthora: return sqlSondaZenthora();
    case BancoSondado::dbBase: return sqlSondaBase();
    case BancoSondado::dbSSE: break;
  }
  return sqlSondaSSE();
}

// Runs once during static initialization, registering the composed texts built with the sample
// arguments 2 and tEvtPost02.
[[maybe_unused]] const bool kComposedRegistered = [] {
  db::registerComposed("sqlContaComandos", sqlContaComandos(2));
  db::registerComposed("sqlTopoTabelaEventos", sqlTopoTabelaEventos("tEvtPost02"));
  return true;
}();

}  // namespace

db::SqlText sqlContaComandos(int numModCom) {
  const std::string texto = "SELECT COUNT(*) AS n FROM tFilaComandoKVT WHERE ModCom = " + std::to_string(numModCom);
  return {texto, texto};
}

std::int64_t ComandosNaFila(db::Connection* dbZenthora, int numModCom) {
  if (!dbZenthora || !dbZenthora->isOpen()) return -1;
  try {
    db::Statement st(*dbZenthora, sqlContaComandos(numModCom));
    st.open();
    // No row reads as 0; -1 is kept for an unreachable or failing connection.
    return st.eof() ? 0 : st.field("n").asInt64();
  } catch (...) {
    return -1;
  }
}

db::SqlText sqlTopoTabelaEventos(const std::string& tabela) {
  // The first text uses TOP 1 with NOLOCK, the second LIMIT 1 for the other dialect.
  return {"SELECT TOP 1 NumSeq FROM " + tabela + " WITH (NOLOCK) ORDER BY NumSeq DESC",
          "SELECT NumSeq FROM " + tabela + " ORDER BY NumSeq DESC LIMIT 1"};
}

std::optional<std::int32_t> TopoTabelaEventos(db::Connection* dbBase, const std::string& tabela) {
  if (!dbBase || !dbBase->isOpen()) return std::nullopt;
  try {
    db::Statement st(*dbBase, sqlTopoTabelaEventos(tabela));
    st.open();
    // An empty table reads as 0, the topo EsperaEventos expects for an empty table.
    return st.eof() ? 0 : st.field("NumSeq").asInt();
  } catch (...) {
    return std::nullopt;
  }
}

bool SondaBanco(db::Connection* conexao, BancoSondado banco) {
  if (!conexao || !conexao->isOpen()) return false;
  try {
    db::Statement st(*conexao, textoSonda(banco));
    st.open();
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace kvt::service
