/*
 * Holds the connections and collaborators that TdmOperacao is given and prepares all of its
 * statements once, in the constructor. Three of them use dbSSE and the rest use dbZenthora. The
 * list methods and command handlers reuse these prepared statements, and send every reply through
 * the small helpers below: one checks whether a vehicle is enabled, one queues a body on the
 * client channel, one returns a status error, and one answers a transmission.
 */
#include "server/operations/operacao.h"

#include "server/operations/resposta.h"

namespace kvt::operations {

namespace {

// Each member statement is built on the connection it queries and stays prepared for the object's
// whole life.
std::unique_ptr<db::Statement> prepara(db::Connection& conexao, const db::SqlText& sql) {
  return std::make_unique<db::Statement>(conexao, sql);
}

}  // namespace

TdmOperacao::TdmOperacao(const Dependencias& d)
    : dbZenthora_(d.dbZenthora),
      dbSSE_(d.dbSSE),
      canal_(d.canal),
      respostas_(d.respostas),
      permissao_(d.permissao),
      cfg_(d.cfg),
      estado_(d.estado) {
  qrVeiculo_ = std::make_unique<common::tQrVeiculo>(dbZenthora_);
  // The tracker catalogue is loaded once here; changes made to it in the database later are not
  // seen by this instance.
  verificaTransmissao_ = std::make_unique<telecmd::tVerificaTransmissao>(
      dbZenthora_, cfg_.TIMEOUT_DESABILITAR_GPRS_TELECMD, telecmd::tCatalogoRastreadores::Carrega(dbZenthora_, cfg_));
  qrOperacaoItens_ = prepara(dbZenthora_, sqlOperacaoItens());
  qrOpcoesOperacao_ = prepara(dbZenthora_, sqlOpcoesOperacao());
  qrItensConfiguracao_ = prepara(dbZenthora_, sqlItensConfiguracao());
  qrListaMsgFormatada_ = prepara(dbZenthora_, sqlListaMsgFormatada());
  qrMensagemExtensaoLogistica_ = prepara(dbZenthora_, sqlMensagemExtensaoLogistica());
  qrMensagemExtensaoLogisticaRast_ = prepara(dbZenthora_, sqlMensagemExtensaoLogisticaRast());
  qrListaMsgPre_ = prepara(dbZenthora_, sqlListaMsgPre());
  qrOperacao_ = prepara(dbZenthora_, sqlOperacao());
  spAssociaOperacao_ = prepara(dbZenthora_, sqlAssociaOperacao());
  qrPerfilConfiguracao_ = prepara(dbZenthora_, sqlPerfilConfiguracao());
  spAssociaPerfil_ = prepara(dbZenthora_, sqlAssociaPerfil());
  qrTransOperacao_ = prepara(dbZenthora_, sqlTransOperacao());
  spTransItemOperacao_ = prepara(dbZenthora_, sqlTransItemOperacao());
  qrLastTransOperacao_ = prepara(dbZenthora_, sqlLastTransOperacao());
  qrStatusTransOperacao_ = prepara(dbZenthora_, sqlStatusTransOperacao());
  qrAlvoVeicSE_ = prepara(dbSSE_, sqlAlvoVeicSE());
  qrCercaVeicSE_ = prepara(dbSSE_, sqlCercaVeicSE());
  qrRotaVeicSE_ = prepara(dbSSE_, sqlRotaVeicSE());
  spCfgAlvos_ = prepara(dbZenthora_, sqlCfgAlvos());
  qrMsgChegadaELP_ = prepara(dbZenthora_, sqlMsgChegadaELP());
  qrMsgSaidaELP_ = prepara(dbZenthora_, sqlMsgSaidaELP());
  spCfgMensagemExtLog_ = prepara(dbZenthora_, sqlCfgMensagemExtLog());
}

TdmOperacao::~TdmOperacao() = default;

// A terminal counts as enabled when qrVeiculo_ finds a tracker for it.
bool TdmOperacao::veiculoHabilitado(std::int32_t terminal) { return qrVeiculo_->Rastreador(terminal).has_value(); }

// Replies are not written to the socket here; they are queued on the channel with
// Enfileira_XML_Envio.
void TdmOperacao::envia(const std::string& corpo) { canal_.Enfileira_XML_Envio(corpo); }

// Sends the same status error that the list methods send directly, with empty extra fields, 0 and
// -1.
void TdmOperacao::erro(const std::string& mensagem) { respostas_.Retorna_Status_Erro_XML(mensagem, "", "", 0, -1); }

// The terminal is repeated as text through Literal; status is the number sent inside
// StsTransmissao.
void TdmOperacao::RespostaTransmissao(std::string_view codigo, const std::string& terminal, std::int32_t status) {
  envia(CabecalhoResposta(codigo) + " <IdTerminal> " + Literal(terminal) + " </IdTerminal>" + " <StsTransmissao>" +
        std::to_string(status) + "</StsTransmissao>");
}

}  // namespace kvt::operations
