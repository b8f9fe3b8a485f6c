/*
 * Keeps a per-thread stack of request scopes: each VeiculosDoPedido becomes the current one on
 * construction and restores the one it displaced on destruction, so scopes must end in reverse
 * order of creation. The static queries consult only the innermost scope.
 */
#include "server/common/veiculos_do_pedido.h"

#include <utility>

#include "platform/text/cp1252.h"

namespace kvt::common {

using namespace text::literals;

namespace {
thread_local VeiculosDoPedido* atual = nullptr;
}

VeiculosDoPedido::VeiculosDoPedido(VisibilidadeVeiculos::Lista lista, std::string operador, std::int32_t codMsg,
                                   Registra registra)
    : lista_(std::move(lista)),
      operador_(std::move(operador)),
      codMsg_(codMsg),
      registra_(std::move(registra)),
      anterior_(std::exchange(atual, this)) {}

VeiculosDoPedido::~VeiculosDoPedido() { atual = anterior_; }

bool VeiculosDoPedido::Contem(std::int32_t terminal) {
  // No scope, or a scope with a null list, allows every terminal.
  return atual == nullptr || !atual->lista_ || atual->lista_->Contem(terminal);
}

bool VeiculosDoPedido::Permitido(std::int32_t terminal) {
  if (Contem(terminal)) return true;
  // atual is non-null here, since Contem returns true without a scope; insert reports true only
  // the first time, so each terminal is logged once per scope.
  if (atual->recusados_.insert(terminal).second && atual->registra_)
    atual->registra_("Veículo "_cp + std::to_string(terminal) + " fora da visibilidade do operador [" +
                     atual->operador_ + "]: telecomando " + std::to_string(atual->codMsg_) +
                     " respondido como veículo não cadastrado"_cp);
  return false;
}

}  // namespace kvt::common
