#pragma once

// The vehicles each operator may see, one list per operator shared by all of
// his connections, and the all-vehicles list for connections without an
// operator. A list is loaded when a connection of its operator logs in and
// reloaded when the refresh counters of tRefresh change; the lists are kept
// only while a connection holds them.
//
// The event passes call Atualiza() before they read, so that the counters are
// read (and a database error surfaces) there; the flush asks Contem() of the
// lists its connections hold, which never touches the database.

#include <cstdint>
#include <map>
#include <memory>

#include "server/common/lista_veiculo.h"

namespace kvt::common {

class VisibilidadeVeiculos {
 public:
  using Lista = std::shared_ptr<const tListaVeiculo>;

  explicit VisibilidadeVeiculos(db::Connection& dbZenthora);

  // The list of a user (tListaVeiculo::kTodos: every vehicle), loaded now;
  // connections of the same user share it.
  Lista CarregaUsuario(std::int32_t usuario);
  // The list of a user as it is, loaded only when no connection holds it yet.
  Lista DoUsuario(std::int32_t usuario);
  // Reloads every list in use when a refresh counter changed (the counters
  // are read at most once a minute).
  void Atualiza();

 private:
  std::shared_ptr<tListaVeiculo> lista(std::int32_t usuario, bool recarrega);

  db::Connection& dbZenthora_;
  std::map<std::int32_t, std::weak_ptr<tListaVeiculo>> listas_;
  std::shared_ptr<tListaVeiculo> todos_;  // kept for the life of the server; it reads the counters
};

}  // namespace kvt::common
