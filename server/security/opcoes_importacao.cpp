/*
 * Reads an import's options and vehicles in one pass over the root's children: each IDTERMINAL
 * under VEICULO is tested against the vehicle table through one tCadastroVeiculos, and every other
 * element is matched by name against the option list. LeituraNaLista supplies the callback that
 * loads accepted vehicles into a list, and ApagaAssociacoesDosVeiculos walks that same list with
 * one prepared statement.
 */
#include "server/security/opcoes_importacao.h"

#include <memory>
#include <utility>

#include "platform/text/cp1252.h"
#include "platform/text/hex_text.h"
#include "server/common/elemento.h"
#include "server/common/veiculo.h"

namespace kvt::security {

using namespace kvt::text::literals;

namespace {

// false when the walk must end at this element
bool leVeiculo(const xml::Element& id, const LeituraVeiculos& leitura, common::tCadastroVeiculos& cadastro,
               telecmd::RespostaStatusErro& respostas) {
  const std::string texto = common::TextoDoElemento(id);
  const auto idTerminal = text::HexParaInt(texto);
  // Text that HexParaInt cannot read ends the walk here, so the options after it keep their
  // defaults.
  if (!idTerminal) return false;
  try {
    if (cadastro.VeiculoCadastrado(*idTerminal)) {
      leitura.adiciona(*idTerminal);
    } else {
      respostas.Retorna_Status_Erro_XML(" Veículo "_cp + texto + " não está cadastrado !"_cp, leitura.telecomando,
                                        leitura.terminalNaResposta ? texto : std::string(), 0, -1);
    }
  } catch (const db::DbError& falha) {
    // Only a lost connection leaves; any other database failure, from the test or from
    // leitura.adiciona, stops the walk with false.
    if (falha.connectionLost()) throw;
    return false;
  }
  return true;
}

}  // namespace

bool LeOpcoesEVeiculos(const xml::Element& raiz, std::vector<OpcaoImportacao>& opcoes, const LeituraVeiculos& leitura,
                       db::Connection& dbZenthora, telecmd::RespostaStatusErro& respostas) {
  // Defaults go in first, so an option absent from the document, or after an early stop, holds
  // padrao.
  for (OpcaoImportacao& o : opcoes) o.valor = o.padrao;
  common::tCadastroVeiculos cadastro(dbZenthora);
  for (xml::Element e = raiz.firstChildElement(); e; e = e.nextSiblingElement()) {
    const std::string nome = common::NomeDoElemento(e);
    if (nome == "VEICULO") {
      for (xml::Element id = e.firstChildElement(); id; id = id.nextSiblingElement())
        if (common::ElementoChamado(id, "IDTERMINAL") && !leVeiculo(id, leitura, cadastro, respostas)) return false;
      continue;
    }
    // An element matching no option is ignored; a repeated option keeps the value of its last
    // element.
    for (OpcaoImportacao& o : opcoes)
      if (nome == o.nome) o.valor = common::InteiroDoElemento(e, o.padrao);
  }
  return true;
}

LeituraVeiculos LeituraNaLista(std::string telecomando, common::tListaEncadeada& veiculos, db::Connection& dbZenthora) {
  LeituraVeiculos leitura;
  leitura.telecomando = std::move(telecomando);
  leitura.adiciona = [&veiculos, &dbZenthora](std::int32_t idTerminal) {
    // InsereUnico keeps each terminal once; the captured references must outlive the returned
    // LeituraVeiculos.
    veiculos.InsereUnico(std::make_unique<common::tVeiculo>(dbZenthora, idTerminal));
  };
  return leitura;
}

void ApagaAssociacoesDosVeiculos(db::Connection& dbSSE, const db::SqlText& apaga,
                                 const common::tListaEncadeada& veiculos) {
  db::Statement st(dbSSE, apaga);
  for (const common::tNoListaEncadeada* no = veiculos.Primeiro(); no; no = no->Proximo()) {
    st.bindInt("idTerminal", static_cast<const common::tVeiculo&>(no->Valor()).IdTerminal());
    st.execute();
  }
}

std::int32_t ValorOpcao(const std::vector<OpcaoImportacao>& opcoes, std::string_view nome) {
  for (const OpcaoImportacao& o : opcoes)
    if (o.nome == nome) return o.valor;
  return 0;
}

}  // namespace kvt::security
