#pragma once

// The operator's log-in from the client's side: the -27 document it sends and
// the check of every valid received document for the -58 reply.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/xml/xml_document.h"

namespace kvt::cliente {

// "<Telecomando> <CodMsg>-27</CodMsg>..." exactly as sent: no declaration, not
// lower-cased; the last processed event goes only when enviarUltimo is set.
std::string DocumentoLogin(const std::string& operador, const std::string& senha, bool enviarUltimo,
                           std::int32_t ultimoTeleEventoProcessado, const std::string& dataHora);

struct VerificacaoLogin {
  // an UltimoTeleEventoProcessado read before the check ended
  std::optional<std::int32_t> ultimoTeleEvento;
  // the document is a -58 reply
  bool respostaLogin = false;
  // the reply's StsLogin (when it carried a number) and LoginOperador (when
  // the server names the log-in it answers)
  std::optional<std::int32_t> stsLogin;
  std::optional<std::string> loginOperador;
  // the document is a -58 reply with StsLogin 0
  bool logado = false;
  std::string nomeOperador;
};

// Walks the root's children in order (names compared in upper case).
VerificacaoLogin VerificaRespostaLogin(const xml::Element& raiz);

// A -58 reply answers this client's log-in when one is waiting for its reply
// and the reply names that log-in, or names none. A server sends the -58 of
// one connection's log-in to every connection; the others' must not log this
// one in.
bool RespostaDoProprioLogin(const VerificacaoLogin& v, const std::optional<std::string>& loginAguardado);

// What a refused log-in shows: "Login de X recusado pelo KVT (StsLogin n: ...)".
std::string TextoLoginRecusado(const std::string& login, std::int32_t stsLogin);
// What a log-in that got no reply in time shows.
std::string TextoLoginSemResposta(const std::string& login, int segundos);

}  // namespace kvt::cliente
