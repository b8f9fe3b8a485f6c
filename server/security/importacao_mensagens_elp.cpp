/*
 * Imports ELP messages. Importa reads the vehicles named in the document and takes the first
 * MENSAGENSELP element. It writes each valid MENSAGEMELP in it as a message of the first vehicle,
 * through stored procedures. Every other vehicle then has its own configuration deleted and is
 * associated with the first vehicle's configuration. Finally a -61 status document listing each
 * vehicle is queued. Each refused message is answered through respostas_ and does not stop the
 * rest. faltou_ records whether any message was left out and becomes every vehicle's status. The
 * four statements are prepared once on dbZenthora and rebound for each call.
 */
#include "server/security/importacao_mensagens_elp.h"

#include "platform/text/cp1252.h"
#include "platform/text/integer_text.h"
#include "platform/text/trim.h"
#include "server/common/elemento.h"
#include "server/security/opcoes_importacao.h"
#include "server/telecmd/texto_xml.h"

namespace kvt::security {

using namespace kvt::text::literals;

KVT_SQL(sqlCfgMensagemExtLogDelete, "exec spCfgMensagemExtLogDelete;1 @IdTerminal = :IdTerminal, @TipoMsg = :TipoMsg",
        "exec spCfgMensagemExtLogDelete;1 @IdTerminal = :IdTerminal, @TipoMsg = :TipoMsg");
KVT_SQL(sqlMensagemExtLogInsert, "exec spMensagemExtLogInsert;1 @TipoMsg = :TipoMsg, @Mensagem = :Mensagem",
        "exec spMensagemExtLogInsert;1 @TipoMsg = :TipoMsg, @Mensagem = :Mensagem");
KVT_SQL(sqlCfgMensagemExtLogInsert,
        "exec spCfgMensagemExtLogInsert;1 @IdTerminal = :IdTerminal, @IdSequencia = :IdSequencia, "
        "@Sequencia = :Sequencia, @IdConfig = :IdConfig, @IdMsg = :IdMsg, @TipoMsg = :TipoMsg, @Origem = :Origem",
        "exec spCfgMensagemExtLogInsert;1 @IdTerminal = :IdTerminal, @IdSequencia = :IdSequencia, "
        "@Sequencia = :Sequencia, @IdConfig = :IdConfig, @IdMsg = :IdMsg, @TipoMsg = :TipoMsg, @Origem = :Origem");
KVT_SQL(sqlCfgMensagemExtLogAssociaPerfil,
        "exec spCfgMensagemExtLogAssociaPerfil;1 @IdTerminal = :IdTerminal, @IdConfig = :IdConfig, "
        "@IdTerminalOrigem = :IdTerminalOrigem",
        "exec spCfgMensagemExtLogAssociaPerfil;1 @IdTerminal = :IdTerminal, @IdConfig = :IdConfig, "
        "@IdTerminalOrigem = :IdTerminalOrigem");

namespace elp {

// Vehicles are equal only by terminal, so InsereUnico keeps one node per terminal; a value of any
// other type never compares equal.
bool tVeiculo::Igual(const common::tValorNo& outro) const {
  const auto* v = dynamic_cast<const tVeiculo*>(&outro);
  return v && v->idTerminal_ == idTerminal_;
}

}  // namespace elp

namespace {

// The text is built once, on first use, and shared by every error of this import.
const std::string& complemento() {
  static const std::string c =
      ", não é possível realizar a Importação de Mensagens de Extensão Logística de Parada"_cp;
  return c;
}

const std::string& semEssaMensagem() {
  static const std::string s = "A configuração será gravada sem essa mensagem"_cp;
  return s;
}

// The static_cast relies on veiculos_ holding only tVeiculo values, which leVeiculos ensures
// because it inserts nothing else.
elp::tVeiculo& veiculoDo(common::tNoListaEncadeada* no) { return static_cast<elp::tVeiculo&>(no->Valor()); }

}  // namespace

tImportacaoMensagensELP::tImportacaoMensagensELP(const Dependencias& d)
    : canal_(d.canal),
      respostas_(d.respostas),
      dbZenthora_(d.dbZenthora),
      spApaga_(d.dbZenthora, sqlCfgMensagemExtLogDelete()),
      spMensagem_(d.dbZenthora, sqlMensagemExtLogInsert()),
      spConfiguracao_(d.dbZenthora, sqlCfgMensagemExtLogInsert()),
      spAssociaPerfil_(d.dbZenthora, sqlCfgMensagemExtLogAssociaPerfil()) {}

void tImportacaoMensagensELP::erro(const std::string& mensagem) {
  respostas_.Retorna_Status_Erro_XML(mensagem, "", "", 0, -1);
}

void tImportacaoMensagensELP::Importa(const xml::Element& raiz) {
  leVeiculos(raiz);
  // With no vehicle, nothing is deleted or written and no status is sent.
  if (veiculos_.Vazia()) {
    erro("Tag <Veiculo> está em branco"_cp + complemento());
    return;
  }
  xml::Element mensagens;
  // Only the first MENSAGENSELP child is used, because the loop stops once one is found; without
  // any, the import ends silently with no error and no status.
  for (xml::Element e = raiz.firstChildElement(); e && !mensagens; e = e.nextSiblingElement())
    if (common::ElementoChamado(e, "MENSAGENSELP")) mensagens = e;
  if (!mensagens) return;
  // An element with no child element is an error, and nothing is deleted.
  if (!mensagens.firstChildElement()) {
    erro("Tag <MensagensELP> está em branco"_cp + complemento());
    return;
  }
  configuraMensagens(mensagens);
  enviaStatus();
}

void tImportacaoMensagensELP::leVeiculos(const xml::Element& raiz) {
  std::vector<OpcaoImportacao> semOpcoes;
  LeituraVeiculos leitura;
  leitura.terminalNaResposta = false;
  // Each terminal read is added once; a repeated terminal is dropped by Igual.
  leitura.adiciona = [this](std::int32_t idTerminal) {
    veiculos_.InsereUnico(std::make_unique<elp::tVeiculo>(idTerminal));
  };
  LeOpcoesEVeiculos(raiz, semOpcoes, leitura, dbZenthora_, respostas_);
}

bool tImportacaoMensagensELP::leMensagem(const xml::Element& mensagem, std::int32_t& tipo, std::string& texto) {
  // Both outputs are reset, so a message lacking a tag is refused below as incomplete.
  tipo = -1;
  texto.clear();
  for (xml::Element e = mensagem.firstChildElement(); e; e = e.nextSiblingElement()) {
    if (common::ElementoChamado(e, "TIPOMSG")) {
      // A TipoMsg with no text or with text that is not a whole number is an error, and tipo stays
      // -1. When the element repeats, the last valid one wins.
      const auto lido = e.hasTextChild() ? text::tryParseInt(common::TextoDoElemento(e)) : std::nullopt;
      if (lido) {
        tipo = *lido;
      } else {
        erro("Tag <TipoMsg> informado erroneamente. "_cp + semEssaMensagem());
        faltou_ = kStsELPIncompleto;
      }
    } else if (common::ElementoChamado(e, "MENSAGEM")) {
      // a text of blanks is a text: it trims to nothing and is answered as empty
      if (e.hasTextNode()) {
        texto = common::TextoDoElemento(e);
        if (texto.empty()) erro("Tag <Mensagem> vazia. "_cp + semEssaMensagem());
      } else {
        erro("Tag <Mensagem> informado erroneamente. "_cp + semEssaMensagem());
        faltou_ = kStsELPIncompleto;
      }
    }
  }
  std::string recusa;
  // A missing type or text is checked before the range. A parsed -1 therefore counts as missing,
  // while -5 is reported as an invalid type.
  if (tipo == -1 || texto.empty())
    recusa = "Configuração de mensagem incompleto. "_cp;
  else if (tipo < 0 || tipo >= static_cast<std::int32_t>(SequenciasELP.size()))
    recusa = "Tipo de mensagem inválido. "_cp;
  if (recusa.empty()) return true;
  erro(recusa + semEssaMensagem() + ": " + texto);
  faltou_ = kStsELPIncompleto;
  return false;
}

void tImportacaoMensagensELP::configuraMensagens(const xml::Element& mensagens) {
  // Each message type has its own counter, starting at the first sequence of its range.
  std::array<std::int32_t, SequenciasELP.size()> sequencia{};
  for (std::size_t t = 0; t < SequenciasELP.size(); ++t) sequencia[t] = SequenciasELP[t].primeira;
  // The import starts as complete; every refused or skipped message turns it incomplete.
  faltou_ = kStsELPCompleto;
  elp::tVeiculo& v1 = veiculoDo(veiculos_.Primeiro());

  // The first vehicle's configuration of every type is deleted before writing, so a document
  // replaces rather than adds. This happens even if every message is then refused.
  apagaConfiguracao(v1.IdTerminal());
  for (xml::Element m = mensagens.firstChildElement(); m; m = m.nextSiblingElement()) {
    if (!common::ElementoChamado(m, "MENSAGEMELP")) continue;
    std::int32_t tipo = -1;
    std::string texto;
    if (!leMensagem(m, tipo, texto)) continue;
    const auto t = static_cast<std::size_t>(tipo);
    // Past the last sequence of its type, a message is refused and the counter stays where it is.
    if (sequencia[t] > SequenciasELP[t].ultima) {
      erro("Configuração atingiu o limite do número de mensagens. "_cp + semEssaMensagem() + ": " + texto);
      faltou_ = kStsELPIncompleto;
      continue;
    }
    // The text is cut to kTamanhoMensagemELP characters before it is stored.
    gravaMensagem(v1.IdTerminal(), tipo, sequencia[t], texto.substr(0, kTamanhoMensagemELP));
    ++sequencia[t];
  }
  // The first vehicle's status is set only after all its messages have been handled.
  v1.DefineStatus(faltou_);

  // Each other vehicle gets its own configuration deleted, is associated with the first vehicle's
  // terminal, and takes the same status.
  for (common::tNoListaEncadeada* no = veiculos_.Primeiro()->Proximo(); no; no = no->Proximo()) {
    elp::tVeiculo& v = veiculoDo(no);
    apagaConfiguracao(v.IdTerminal());
    db::Statement& associa = spAssociaPerfil_;
    associa.bindInt("IdTerminal", v.IdTerminal()).bindInt("IdConfig", 0).bindInt("IdTerminalOrigem", v1.IdTerminal());
    associa.execute();
    v.DefineStatus(faltou_);
  }
}

void tImportacaoMensagensELP::apagaConfiguracao(std::int32_t idTerminal) {
  db::Statement& apaga = spApaga_;
  // One deletion runs for each type index, from 0 to the size of SequenciasELP minus 1.
  for (std::int32_t tipo = 0; tipo < static_cast<std::int32_t>(SequenciasELP.size()); ++tipo) {
    apaga.bindInt("IdTerminal", idTerminal).bindInt("TipoMsg", tipo);
    apaga.execute();
  }
}

void tImportacaoMensagensELP::gravaMensagem(std::int32_t idTerminal, std::int32_t tipo, std::int32_t sequencia,
                                            const std::string& texto) {
  db::Statement& mensagem = spMensagem_;
  mensagem.bindInt("TipoMsg", tipo).bindText("Mensagem", texto);
  // The procedure must return a row carrying IdMsg. With no row, DbError propagates out of
  // Importa, so the remaining messages are not written and no status is sent.
  mensagem.open();
  if (mensagem.eof()) throw db::DbError("spMensagemExtLogInsert não retornou o IdMsg da mensagem "_cp + texto);
  const std::int32_t idMsg = mensagem.field("IdMsg").asInt();
  // The result is closed before the statement is bound again for the next message.
  mensagem.close();

  db::Statement& cfg = spConfiguracao_;
  // IdSequencia, IdConfig and Origem are always 0, 0 and 1; only the terminal, sequence, message
  // and type vary.
  cfg.bindInt("IdTerminal", idTerminal)
      .bindInt("IdSequencia", 0)
      .bindInt("Sequencia", sequencia)
      .bindInt("IdConfig", 0)
      .bindInt("IdMsg", idMsg)
      .bindInt("TipoMsg", tipo)
      .bindInt("Origem", 1);
  cfg.execute();
}

void tImportacaoMensagensELP::enviaStatus() {
  std::string corpo = " <CodMsg> -61 </CodMsg>  <MensagensELP>  <DataHoraEm> " + telecmd::DataHoraAtual() +
                      " </DataHoraEm> ";
  // One Veiculo block is written per vehicle, in list order, with the status each was given.
  for (common::tNoListaEncadeada* no = veiculos_.Primeiro(); no; no = no->Proximo()) {
    const elp::tVeiculo& v = veiculoDo(no);
    corpo += " <Veiculo>  <IdTerminal>" + common::TextoTerminal(v.IdTerminal()) + "</IdTerminal>  <StsAssociacao>" +
             std::to_string(v.Status()) + "</StsAssociacao>  </Veiculo> ";
  }
  corpo += " </MensagensELP> ";
  // Accents are removed from the whole body, vehicle text included, before it is queued for
  // sending.
  canal_.Enfileira_XML_Envio(telecmd::LimpaAcentos(corpo));
}

}  // namespace kvt::security
