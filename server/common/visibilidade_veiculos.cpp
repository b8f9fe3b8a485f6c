/*
 * Caches each user's vehicle list through weak pointers, so a list lives only while some
 * connection holds it, while the all-vehicles list is held for good and decides when every list
 * reloads.
 */
#include "server/common/visibilidade_veiculos.h"

namespace kvt::common {

VisibilidadeVeiculos::VisibilidadeVeiculos(db::Connection& dbZenthora)
    : dbZenthora_(dbZenthora), todos_(std::make_shared<tListaVeiculo>(dbZenthora, tListaVeiculo::kTodos)) {}

std::shared_ptr<tListaVeiculo> VisibilidadeVeiculos::lista(std::int32_t usuario, bool recarrega) {
  if (usuario == tListaVeiculo::kTodos) {
    if (recarrega) todos_->CarregaLista(tListaVeiculo::kTodos);
    return todos_;
  }
  // operator[] inserts an empty weak entry for a new user; it is filled just below.
  auto& fraca = listas_[usuario];
  if (auto existente = fraca.lock()) {
    if (recarrega) existente->CarregaLista(usuario);
    return existente;
  }
  auto nova = std::make_shared<tListaVeiculo>(dbZenthora_, usuario);
  fraca = nova;
  // Lists that no connection holds any more are forgotten.
  std::erase_if(listas_, [](const auto& par) { return par.second.expired(); });
  return nova;
}

VisibilidadeVeiculos::Lista VisibilidadeVeiculos::CarregaUsuario(std::int32_t usuario) { return lista(usuario, true); }

VisibilidadeVeiculos::Lista VisibilidadeVeiculos::DoUsuario(std::int32_t usuario) { return lista(usuario, false); }

void VisibilidadeVeiculos::Atualiza() {
  // Only the all-vehicles list reads the refresh counters; when it reports no change, no list
  // reloads.
  if (!todos_->ListaDesatualizada()) return;
  todos_->CarregaLista(tListaVeiculo::kTodos);
  for (auto it = listas_.begin(); it != listas_.end();) {
    if (auto lista = it->second.lock()) {
      lista->CarregaLista(it->first);
      ++it;
    } else {
      // An expired entry is dropped instead of reloaded.
      it = listas_.erase(it);
    }
  }
}

}  // namespace kvt::common
