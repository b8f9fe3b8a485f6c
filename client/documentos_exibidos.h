#pragma once

// The documents the client shows, received and sent, with what the filter
// bar looks at (CodMsg, IdTerminal, any text): the tree's top nodes and the
// message list's lines point at them, a filter picks them, and the received
// ones can be saved to a file.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

#include "platform/xml/xml_document.h"

namespace kvt::cliente {

inline constexpr std::int64_t kSemDocumento = -1;

// What a line of the message list is about.
struct LinhaMensagem {
  std::int64_t documento = kSemDocumento;
  bool destaque = false;  // an error reply of the server, or a lost connection or log-in
};

struct DocumentoExibido {
  std::int64_t id = kSemDocumento;
  bool recebido = false;
  bool valido = false;
  std::string codMsg;      // the root's CodMsg, trimmed ("" when it has none)
  std::string idTerminal;  // the root's IdTerminal, trimmed
  std::string msgErro;     // the MsgErro of an error reply
  std::string texto;       // received: as the server sent it; sent: as sent
  // the server's status/error reply (-40)
  bool erroServidor() const { return codMsg == "-40"; }
};

// Fills codMsg, idTerminal and msgErro from the root's children.
void ResumeDocumento(const xml::Element& raiz, DocumentoExibido& d);

struct FiltroDocumentos {
  std::string codMsg;      // equal, without case ("-40", "5c")
  std::string idTerminal;  // the hexadecimal text as sent, or its decimal value
  std::string texto;       // anywhere in the document, without case

  bool vazio() const;
  bool aceita(const DocumentoExibido& d) const;
  // A line follows its document; a line about none (the client's own) is
  // kept by a filter of text alone that it contains.
  bool aceitaLinha(const std::string& linha, const DocumentoExibido* d) const;
};

class DocumentosExibidos {
 public:
  // the oldest are forgotten past this many
  static constexpr std::size_t kMaxDocumentos = 5000;

  // Keeps the document; returns its id.
  std::int64_t adiciona(DocumentoExibido d);
  // nullptr when unknown or forgotten
  const DocumentoExibido* documento(std::int64_t id) const;
  const std::deque<DocumentoExibido>& todos() const { return docs_; }
  void limpa() { docs_.clear(); }

  // The received documents that pass the filter, as the server sent them,
  // each followed by CR LF: the content of a saved file.
  std::string TextoRecebidos(const FiltroDocumentos& filtro) const;
  std::size_t contaRecebidos(const FiltroDocumentos& filtro) const;

 private:
  std::deque<DocumentoExibido> docs_;
  std::int64_t proximoId_ = 0;
};

// Writes the text to the file (created or replaced); false and the reason in
// erro when it cannot.
bool SalvaArquivo(const std::string& caminho, const std::string& texto, std::string& erro);

}  // namespace kvt::cliente
