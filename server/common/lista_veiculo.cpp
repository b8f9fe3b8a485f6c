/*
 * Keeps the sorted terminal ids that one user may see, or that every vehicle has for kTodos, and
 * answers membership by binary search. VeiculoVisivel first reloads when ListaDesatualizada sees a
 * changed counter in tRefresh, which it reads at most once per kIntervaloVerificacaoMs. It also
 * reloads when the list holds every vehicle and a specific user asks. A closed connection leaves
 * the list as it was, empty if it never loaded.
 */
#include "server/common/lista_veiculo.h"

#include <algorithm>
#include <memory>

#include "platform/clock/clock.h"

namespace kvt::common {

KVT_SQL(sqlListaTodosVeiculos,
        "select IdTerminal from tVeiculo with (NOLOCK)\r\n"
        "order by IdTerminal",
        "select IdTerminal from tVeiculo order by IdTerminal");
KVT_SQL(sqlListaVeiculosUsuario,
        "select IdTerminal from tUsuarioveiculo with (NOLOCK)\r\n"
        "where idUsuario = :idUsuario\r\n"
        "order by IdTerminal",
        "select IdTerminal from tUsuarioveiculo where idUsuario = :idUsuario order by IdTerminal");
KVT_SQL(sqlRefreshUsuarioVeiculo,
        " select * from tRefresh where tabela = 'tUsuarioVeiculo' ",
        " select * from tRefresh where tabela = 'tUsuarioVeiculo' ");
KVT_SQL(sqlRefreshVeiculoIns,
        " select * from tRefresh where tabela = 'tVeiculo_INS' ",
        " select * from tRefresh where tabela = 'tVeiculo_INS' ");

// The list is loaded before the user is recorded; with a closed connection it starts empty.
tListaVeiculo::tListaVeiculo(db::Connection& dbZenthora, std::int32_t usuario) : dbZenthora_(dbZenthora) {
  CarregaLista(usuario);
  usuario_ = usuario;
}

bool tListaVeiculo::VeiculoVisivel(std::int32_t terminal, std::int32_t usuario) {
  // A change from one user to another is picked up at the next counter change.
  if (ListaDesatualizada() || (usuario_ == kTodos && usuario != kTodos)) CarregaLista(usuario);
  usuario_ = usuario;
  return Contem(terminal);
}

bool tListaVeiculo::Contem(std::int32_t terminal) const { return std::binary_search(ids_.begin(), ids_.end(), terminal); }

void tListaVeiculo::CarregaLista(std::int32_t usuario) {
  if (!dbZenthora_.isOpen()) return;
  std::unique_ptr<db::Statement> qr;
  if (usuario == kTodos) {
    qr = std::make_unique<db::Statement>(dbZenthora_, sqlListaTodosVeiculos());
  } else {
    qr = std::make_unique<db::Statement>(dbZenthora_, sqlListaVeiculosUsuario());
    qr->bindInt("idUsuario", usuario);
  }
  qr->open();
  std::vector<std::int32_t> ids;
  ids.reserve(qr->rowCount());
  for (; !qr->eof(); qr->next()) ids.push_back(qr->field("idTerminal").asInt());
  // The ordering clause sorts the database's values; the bisection needs the
  // order of the 32-bit ids it compares.
  std::sort(ids.begin(), ids.end());
  // The ids are swapped in only after every row has been read, so a query that throws leaves the
  // previous list in place.
  ids_ = std::move(ids);
}

namespace {

std::int32_t contador(db::Connection& conexao, const db::SqlText& sql) {
  db::Statement qr(conexao, sql);
  qr.open();
  return qr.field("Contador").asInt();
}

}  // namespace

bool tListaVeiculo::ListaDesatualizada() {
  if (!dbZenthora_.isOpen()) return false;
  const std::uint32_t agora = clk::tickCount();
  // Calls less than a minute after the last check return false without touching the database.
  if (clk::ticksBetween(ultimaVerificacao_, agora) < kIntervaloVerificacaoMs) return false;
  bool mudou = false;
  // Both counters start at zero, so the first check reloads unless tRefresh holds zero. The
  // insertion counter is read only when the user counter is unchanged; when both changed, the
  // second change is seen one interval later and causes one more reload.
  const std::int32_t usuarios = contador(dbZenthora_, sqlRefreshUsuarioVeiculo());
  if (usuarios != contadorUsuarioVeiculo_) {
    contadorUsuarioVeiculo_ = usuarios;
    mudou = true;
  } else {
    const std::int32_t novos = contador(dbZenthora_, sqlRefreshVeiculoIns());
    if (novos != contadorVeiculoIns_) {
      contadorVeiculoIns_ = novos;
      mudou = true;
    }
  }
  // The time is recorded whether or not anything changed, so the counters are read at most once
  // per interval.
  ultimaVerificacao_ = agora;
  return mudou;
}

}  // namespace kvt::common
