/*
 * Keeps, per client address, the ticks of recent refused log-ins and whether a block is in force,
 * and both public calls first prune what has expired through esquece, so their answers follow the
 * current tick.
 */
#include "server/telecmd/bloqueio_login.h"

#include "platform/clock/clock.h"

namespace kvt::telecmd {

void tBloqueioLogin::esquece(std::uint32_t agora) {
  for (auto it = enderecos_.begin(); it != enderecos_.end();) {
    Endereco& e = it->second;
    // An expired block resets the whole entry, refusals included, so the address starts afresh.
    if (e.bloqueado && clk::ticksBetween(e.inicioBloqueio, agora) >= kBloqueioMs) e = Endereco{};
    std::erase_if(e.recusas, [agora](std::uint32_t t) { return clk::ticksBetween(t, agora) >= kJanelaMs; });
    if (!e.bloqueado && e.recusas.empty())
      it = enderecos_.erase(it);
    else
      ++it;
  }
}

bool tBloqueioLogin::Bloqueado(const std::string& ip) {
  esquece(clk::tickCount());
  const auto it = enderecos_.find(ip);
  return it != enderecos_.end() && it->second.bloqueado;
}

bool tBloqueioLogin::RegistraRecusa(const std::string& ip) {
  const std::uint32_t agora = clk::tickCount();
  esquece(agora);
  Endereco& e = enderecos_[ip];
  if (e.bloqueado) return false;
  e.recusas.push_back(agora);
  if (e.recusas.size() < kMaxRecusas) return false;
  e.recusas.clear();
  e.bloqueado = true;
  e.inicioBloqueio = agora;
  return true;
}

}  // namespace kvt::telecmd
