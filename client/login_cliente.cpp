/*
 * Builds the -27 log-in document, reads a received document for the -58 reply and turns a refused
 * or unanswered log-in into the text shown. VerificaRespostaLogin fills a VerificacaoLogin.
 * RespostaDoProprioLogin then decides whether that reply answers the log-in this client awaits,
 * and TextoLoginRecusado uses the stsLogin it read.
 */
#include "client/login_cliente.h"

#include "platform/text/ascii_case.h"
#include "platform/text/cp1252.h"
#include "platform/text/integer_text.h"
#include "platform/text/trim.h"

namespace kvt::cliente {

std::string DocumentoLogin(const std::string& operador, const std::string& senha, bool enviarUltimo,
                           std::int32_t ultimoTeleEventoProcessado, const std::string& dataHora) {
  std::string doc = "<Telecomando> <CodMsg>-27</CodMsg><DataHoraEmissao>" + dataHora + "</DataHoraEmissao>" +
                    "<LoginOperador>" + operador + "</LoginOperador>" + "<Senha>" + senha + "</Senha>";
  // Without enviarUltimo the element is left out entirely, not sent as 0; with it, 42 gives "
  // <UltimoTeleEventoProcessado> 42 </UltimoTeleEventoProcessado>", with the inner spaces.
  if (enviarUltimo)
    doc += " <UltimoTeleEventoProcessado> " + std::to_string(ultimoTeleEventoProcessado) +
           " </UltimoTeleEventoProcessado>";
  doc += "</Telecomando> ";
  return doc;
}

VerificacaoLogin VerificaRespostaLogin(const xml::Element& raiz) {
  VerificacaoLogin v;
  // Starts at -1 so that a reply lacking StsLogin never counts as logged in, since logado needs
  // exactly 0.
  std::int32_t status = -1;
  for (xml::Element e = raiz.firstChildElement(); e; e = e.nextSiblingElement()) {
    const std::string nome = e.upperName();
    if (nome == "ULTIMOTELEEVENTOPROCESSADO") {
      const auto valor = text::tryParseInt(e.value());
      // An unparseable number ends the walk at once and returns what was read so far with logado
      // still false; later CodMsg or StsLogin elements are never looked at.
      if (!valor) return v;
      v.ultimoTeleEvento = *valor;
    } else if (nome == "CODMSG") {
      const auto valor = text::tryParseInt(e.value());
      // A CodMsg other than -58 stops the walk: the document is not a log-in reply, and
      // respostaLogin stays false.
      if (!valor || *valor != -58) return v;
      v.respostaLogin = true;
    } else if (nome == "LOGINOPERADOR") {
      v.loginOperador = text::trim(e.value());
    } else if (nome == "NOMEOPERADOR") {
      v.nomeOperador = e.value();
    } else if (nome == "STSLOGIN") {
      const auto valor = text::tryParseInt(e.value());
      if (!valor) return v;
      status = *valor;
      v.stsLogin = status;
    }
  }
  // Example: CodMsg -58 with StsLogin 0 gives logado true; with StsLogin 2 it is false and
  // stsLogin holds 2.
  v.logado = v.respostaLogin && status == 0;
  return v;
}

bool RespostaDoProprioLogin(const VerificacaoLogin& v, const std::optional<std::string>& loginAguardado) {
  if (!v.respostaLogin || !loginAguardado) return false;
  // A reply naming no log-in is accepted. One that names a log-in must match ignoring case:
  // awaited " op1 " matches "OP1". Only the awaited side is trimmed here because the reply's was
  // trimmed when read.
  return !v.loginOperador || text::equalsIgnoreCase(*v.loginOperador, text::trim(*loginAguardado));
}

std::string TextoLoginRecusado(const std::string& login, std::int32_t stsLogin) {
  using namespace text::literals;
  std::string motivo;
  // Codes with no case here add no reason, giving "(StsLogin 5)".
  switch (stsLogin) {
    case 1: motivo = ": usuário inexistente"_cp; break;
    case 2: motivo = ": senha não confere"_cp; break;
    case 3: motivo = ": usuário não habilitado para o KVT"_cp; break;
    case 4: motivo = ": usuário inativo"_cp; break;
    case -1: motivo = ": conexão não encontrada no KVT"_cp; break;
    default: break;
  }
  return "Login de " + login + " recusado pelo KVT (StsLogin " + std::to_string(stsLogin) + motivo + ")";
}

std::string TextoLoginSemResposta(const std::string& login, int segundos) {
  using namespace text::literals;
  return "O KVT não confirmou o login de "_cp + login + " em " + std::to_string(segundos) +
         " s (sem resposta -58 com StsLogin 0): login recusado ou KVT sem resposta";
}

}  // namespace kvt::cliente
