/*
 * Turns XML documents into a tree of text nodes. percorre walks the child elements recursively: an
 * element with children becomes a "<name>" node and is walked in turn, and a leaf becomes "<name>
 * value </name>". Each leaf also extends the summary of the node holding it, and ArvoreXML keeps
 * the top nodes together with a running count of all nodes.
 */
#include "client/arvore_xml.h"

#include "platform/text/hex_text.h"

namespace kvt::cliente {

namespace {

std::size_t contaNos(const NoArvore& no) {
  // Counts the node itself, so a document with two leaves adds 3.
  std::size_t n = 1;
  for (const NoArvore& f : no.filhos) n += contaNos(f);
  return n;
}

void estendeResumo(NoArvore& pai, const std::string& nomeMaiusculo, const std::string& valor) {
  // Only CodMsg is written without a leading comma, so the summary reads well when CodMsg is the
  // first of these leaves.
  if (nomeMaiusculo == "CODMSG")
    pai.texto += "CodMsg: " + valor;
  else if (nomeMaiusculo == "EVENTO")
    pai.texto += ", Evento: " + valor;
  else if (nomeMaiusculo == "DATAHORAEVENTO")
    pai.texto += ", DataHoraEvento: " + valor;
  else if (nomeMaiusculo == "IDTERMINAL")
    pai.texto += ", IdTerminal: " + valor + " (" + std::to_string(DecimalDoHexadecimal(valor)) + ")";
}

void escreveNo(const NoArvore& no, std::size_t nivel, std::string& out) {
  out.append(2 * nivel, ' ');
  // Windows line endings, with two blanks per level of depth.
  out += no.texto + "\r\n";
  for (const NoArvore& f : no.filhos) escreveNo(f, nivel + 1, out);
}

void percorre(const xml::Element& elemento, NoArvore& pai) {
  for (xml::Element e = elemento.firstChildElement(); e; e = e.nextSiblingElement()) {
    const std::string nome = e.name();
    if (e.firstChildElement()) {
      pai.filhos.push_back({"<" + nome + ">", {}, -1});
      percorre(e, pai.filhos.back());
    } else {
      const std::string valor = e.value();
      pai.filhos.push_back({"<" + nome + "> " + valor + " </" + nome + ">", {}, -1});
      // The summary goes onto the leaf's direct parent, so for a top node only leaves directly
      // below the root count.
      estendeResumo(pai, e.upperName(), valor);
    }
  }
}

}  // namespace

// Yields 0 when HexParaNum gives no value.
std::uint32_t DecimalDoHexadecimal(std::string_view texto) { return text::HexParaNum(texto).value_or(0); }

std::string TextoDoNo(const NoArvore& no) {
  std::string out;
  escreveNo(no, 0, out);
  return out;
}

NoArvore MontaNoDocumento(const xml::Element& raiz) {
  NoArvore topo;
  percorre(raiz, topo);
  return topo;
}

// The returned reference points into topos_ and is valid only until the next adiciona or limpa.
NoArvore& ArvoreXML::adiciona(const xml::Element& raiz) {
  topos_.push_back(MontaNoDocumento(raiz));
  numNos_ += contaNos(topos_.back());
  return topos_.back();
}

void ArvoreXML::limpa() {
  topos_.clear();
  numNos_ = 0;
}

}  // namespace kvt::cliente
