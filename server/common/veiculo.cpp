/*
 * Loads a vehicle's fleet, carrier, name, tracker and version from the central's vehicle table by
 * terminal, and answers whether a terminal is registered there. Two constructors fill the object
 * through carrega, one reusing a statement the caller prepared and one preparing it on the
 * connection; the third builds an already found vehicle from given values. The registration check
 * first asks VeiculosDoPedido, so a vehicle the current request may not name reads as unregistered
 * without a query. Both Igual methods compare values of their own type by terminal alone.
 */
#include "server/common/veiculo.h"

#include "server/common/elemento.h"
#include "server/common/veiculos_do_pedido.h"

namespace kvt::common {

// The application connection of the SQLite central is either the central
// itself or the security database with the central attached: the unqualified
// table name resolves to the central's table in both.
KVT_SQL(sqlCarregaVeiculo,
        "select idFrota, idTransp, veiculo, rastreador, versao from dbZenthora..tVeiculo where IdTerminal = :IdTerminal",
        "select idFrota, idTransp, veiculo, rastreador, versao from tVeiculo where IdTerminal = :IdTerminal");
KVT_SQL(sqlVeiculoCadastrado, "select idTerminal from dbZenthora..tVeiculo where idTerminal =:idTerminal",
        "select idTerminal from tVeiculo where idTerminal =:idTerminal");

// The statement must carry the :IdTerminal parameter of sqlCarregaVeiculo; it is bound, opened and
// closed here, so one statement can load many vehicles in turn.
tVeiculo::tVeiculo(db::Statement& qrCarregaVeiculo, std::int32_t idTerminal) : idTerminal_(idTerminal) {
  carrega(qrCarregaVeiculo);
}

tVeiculo::tVeiculo(db::Connection& conexao, std::int32_t idTerminal) : idTerminal_(idTerminal) {
  db::Statement qr(conexao, sqlCarregaVeiculo());
  carrega(qr);
}

tVeiculo::tVeiculo(std::int32_t idTerminal, std::int32_t idFrota, std::int32_t idTransp, std::int32_t rastreador,
                   std::string versao, std::string veiculo)
    : idTerminal_(idTerminal),
      idFrota_(idFrota),
      idTransp_(idTransp),
      rastreador_(rastreador),
      versao_(std::move(versao)),
      veiculo_(std::move(veiculo)),
      encontrado_(true) {}

// With no row, encontrado_ and every field keep their defaults; with several rows, only the first
// is read.
void tVeiculo::carrega(db::Statement& qr) {
  qr.bindInt("IdTerminal", idTerminal_);
  qr.open();
  if (!qr.eof()) {
    encontrado_ = true;
    idFrota_ = qr.field("idFrota").asInt();
    idTransp_ = qr.field("idTransp").asInt();
    veiculo_ = qr.field("veiculo").asString();
    rastreador_ = qr.field("rastreador").asInt();
    versao_ = qr.field("versao").asString();
  }
  // Closing lets the same statement be rebound for the next terminal.
  qr.close();
}

bool tVeiculo::Igual(const tValorNo& outro) const {
  const auto* v = dynamic_cast<const tVeiculo*>(&outro);
  // A value of another type gives a null cast and so false; fleet, carrier and version are not
  // compared.
  return v && v->idTerminal_ == idTerminal_;
}

tStatusAssociacaoVeiculo::tStatusAssociacaoVeiculo(std::int32_t idTerminal, std::int32_t status)
    : terminal_(TextoTerminal(idTerminal)), status_(status) {}

// Two statuses with the same terminal text are equal whatever their status value.
bool tStatusAssociacaoVeiculo::Igual(const tValorNo& outro) const {
  const auto* s = dynamic_cast<const tStatusAssociacaoVeiculo*>(&outro);
  return s && s->terminal_ == terminal_;
}

tCadastroVeiculos::tCadastroVeiculos(db::Connection& conexao) : qr_(conexao, sqlVeiculoCadastrado()) {}

bool tCadastroVeiculos::VeiculoCadastrado(std::int32_t idTerminal) {
  // a vehicle the request may not name is one the central does not hold
  if (!VeiculosDoPedido::Permitido(idTerminal)) return false;
  // qr_ is prepared once per tCadastroVeiculos and rebound on each call, so repeated checks reuse
  // one statement.
  qr_.bindInt("idTerminal", idTerminal);
  qr_.open();
  const bool cadastrado = !qr_.eof();
  qr_.close();
  return cadastrado;
}

bool VeiculoCadastrado(db::Connection& conexao, std::int32_t idTerminal) {
  // Prepares a new statement on every call; a caller checking many terminals keeps a
  // tCadastroVeiculos instead.
  return tCadastroVeiculos(conexao).VeiculoCadastrado(idTerminal);
}

}  // namespace kvt::common
