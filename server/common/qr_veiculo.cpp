/*
 * Looks up a terminal's tracker among the vehicles whose tracker has ListaKVT = 1, through one
 * statement bound once to the connection and reused on every call.
 */
#include "server/common/qr_veiculo.h"

#include "server/common/veiculos_do_pedido.h"

namespace kvt::common {

KVT_SQL(sqlQrVeiculo,
        "SELECT IdTerminal, Rastreador\r\n"
        "FROM  tVeiculo AS V\r\n"
        "WHERE Rastreador in (select rastreador from trastreador where ListaKVT = 1)  AND\r\n"
        "      V.IdTerminal = :IdTerminal",
        "SELECT IdTerminal, Rastreador\r\n"
        "FROM  tVeiculo AS V\r\n"
        "WHERE Rastreador in (select rastreador from trastreador where ListaKVT = 1)  AND\r\n"
        "      V.IdTerminal = :IdTerminal");

tQrVeiculo::tQrVeiculo(db::Connection& dbZenthora) : qr_(dbZenthora, sqlQrVeiculo()) {}

std::optional<std::int32_t> tQrVeiculo::Rastreador(std::int32_t idTerminal) {
  // a vehicle the request may not name is one the central does not hold
  if (!VeiculosDoPedido::Permitido(idTerminal)) return std::nullopt;
  // The parameter is bound again and the query reopened on each call; the close below lets the
  // next call open it again.
  qr_.bindInt("IdTerminal", idTerminal);
  qr_.open();
  std::optional<std::int32_t> rastreador;
  // No row, because the terminal is unknown or its tracker is not listed, leaves the optional
  // empty.
  if (!qr_.eof()) rastreador = qr_.field("Rastreador").asInt();
  qr_.close();
  return rastreador;
}

}  // namespace kvt::common
