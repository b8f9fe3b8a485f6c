#pragma once

// The vehicles the request being handled may name: those of the operator of
// the connection that sent it (every vehicle of the central while that
// connection has no operator). The handlers' central lookups (registration,
// tracker model) treat any other vehicle as one the central does not hold, so
// that a reply tells nothing about the vehicles of others; each such vehicle
// is logged once per request.
//
// The telecommand processor keeps one of these alive while it handles a
// request; with none alive (and with Visibilidade_Global=1, where it makes
// none) every vehicle may be named. Requests run on the main thread only; one
// started inside another (a telecommand taken during a pass) has its own, and
// the outer one's comes back when it ends.

#include <cstdint>
#include <functional>
#include <set>
#include <string>

#include "server/common/visibilidade_veiculos.h"

namespace kvt::common {

class VeiculosDoPedido {
 public:
  using Registra = std::function<void(const std::string& mensagem)>;

  // lista: the sender's operator's vehicles; operador and codMsg name the
  // request in the log entries of refused vehicles.
  VeiculosDoPedido(VisibilidadeVeiculos::Lista lista, std::string operador, std::int32_t codMsg, Registra registra);
  ~VeiculosDoPedido();
  VeiculosDoPedido(const VeiculosDoPedido&) = delete;
  VeiculosDoPedido& operator=(const VeiculosDoPedido&) = delete;

  // Whether the request being handled may name the terminal; a refusal is
  // logged once per request and vehicle.
  static bool Permitido(std::int32_t terminal);
  // The same without a log entry, for the lists a query filters.
  static bool Contem(std::int32_t terminal);

 private:
  VisibilidadeVeiculos::Lista lista_;
  std::string operador_;
  std::int32_t codMsg_;
  Registra registra_;
  std::set<std::int32_t> recusados_;
  VeiculosDoPedido* anterior_;
};

}  // namespace kvt::common
