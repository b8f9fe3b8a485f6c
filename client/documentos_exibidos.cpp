/*
 * Keeps a bounded history of shown documents under consecutive ids and tests them against the
 * filter bar. ResumeDocumento copies the fields the filter compares from the root's direct
 * children. FiltroDocumentos requires every non-empty criterion to match. DocumentosExibidos drops
 * the oldest document past kMaxDocumentos, so the kept ids stay consecutive and lookup is an
 * offset from the front. SalvaArquivo writes the saved text.
 */
#include "client/documentos_exibidos.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include "client/arvore_xml.h"
#include "platform/text/ascii_case.h"
#include "platform/text/cp1252.h"
#include "platform/text/trim.h"

namespace kvt::cliente {

using namespace text::literals;

namespace {

// Lower case in Windows-1252: the ASCII letters and the accented capitals
// À to Þ (but the multiplication sign).
std::string minusculas(const std::string& s) {
  std::string out = text::lowerAscii(s);
  for (char& c : out) {
    const auto u = static_cast<unsigned char>(c);
    // Bytes 0xC0 to 0xDE, except 0xD7, move up by 0x20; for example, 0xC9 becomes 0xE9.
    if (u >= 0xC0 && u <= 0xDE && u != 0xD7) c = static_cast<char>(u + 0x20);
  }
  return out;
}

bool contemSemCaixa(const std::string& texto, const std::string& procurado) {
  // Both sides are lowered, so neither one's case matters.
  return minusculas(texto).find(minusculas(procurado)) != std::string::npos;
}

bool soDigitos(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

bool mesmoTerminal(const std::string& doDocumento, const std::string& procurado) {
  if (doDocumento.empty()) return false;
  // A textual match ignores case. Otherwise a filter of at most ten digits is compared as a
  // number; ten digits cannot overflow stoull.
  if (text::equalsIgnoreCase(doDocumento, procurado)) return true;
  // the decimal value the tree shows in brackets
  return soDigitos(procurado) && procurado.size() <= 10 &&
         std::stoull(procurado) == DecimalDoHexadecimal(doDocumento);
}

}  // namespace

void ResumeDocumento(const xml::Element& raiz, DocumentoExibido& d) {
  // Only direct children count, names compare upper-cased, and the first of each name wins because
  // filled fields are not overwritten.
  for (xml::Element e = raiz.firstChildElement(); e; e = e.nextSiblingElement()) {
    const std::string nome = e.upperName();
    if (nome == "CODMSG" && d.codMsg.empty())
      d.codMsg = text::trim(e.value());
    else if (nome == "IDTERMINAL" && d.idTerminal.empty())
      d.idTerminal = text::trim(e.value());
    else if (nome == "MSGERRO" && d.msgErro.empty())
      d.msgErro = text::trim(e.value());
  }
}

bool FiltroDocumentos::vazio() const {
  return text::trim(codMsg).empty() && text::trim(idTerminal).empty() && text::trim(texto).empty();
}

bool FiltroDocumentos::aceita(const DocumentoExibido& d) const {
  const std::string cod = text::trim(codMsg), terminal = text::trim(idTerminal), trecho = text::trim(texto);
  // The criteria combine with AND, and an all-blank filter accepts every document.
  if (!cod.empty() && !text::equalsIgnoreCase(d.codMsg, cod)) return false;
  if (!terminal.empty() && !mesmoTerminal(d.idTerminal, terminal)) return false;
  if (!trecho.empty() && !contemSemCaixa(d.texto, trecho)) return false;
  return true;
}

bool FiltroDocumentos::aceitaLinha(const std::string& linha, const DocumentoExibido* d) const {
  if (vazio()) return true;
  if (d) return aceita(*d);
  // A line with no document passes only a text-only filter that it contains; any CodMsg or
  // IdTerminal criterion rejects it.
  const std::string trecho = text::trim(texto);
  return text::trim(codMsg).empty() && text::trim(idTerminal).empty() && contemSemCaixa(linha, trecho);
}

std::int64_t DocumentosExibidos::adiciona(DocumentoExibido d) {
  // proximoId_ is never reset, not even by limpa, so ids stay unique and consecutive from the
  // front.
  d.id = proximoId_++;
  docs_.push_back(std::move(d));
  if (docs_.size() > kMaxDocumentos) docs_.pop_front();
  return docs_.back().id;
}

const DocumentoExibido* DocumentosExibidos::documento(std::int64_t id) const {
  // For example, with the front at 100, id 150 is index 50; ids below the front were dropped.
  if (docs_.empty() || id < docs_.front().id || id > docs_.back().id) return nullptr;
  // ids are consecutive from the oldest kept
  return &docs_[static_cast<std::size_t>(id - docs_.front().id)];
}

std::string DocumentosExibidos::TextoRecebidos(const FiltroDocumentos& filtro) const {
  std::string out;
  for (const DocumentoExibido& d : docs_)
    if (d.recebido && filtro.aceita(d)) out += d.texto + "\r\n";
  return out;
}

std::size_t DocumentosExibidos::contaRecebidos(const FiltroDocumentos& filtro) const {
  std::size_t n = 0;
  for (const DocumentoExibido& d : docs_) n += d.recebido && filtro.aceita(d);
  return n;
}

bool SalvaArquivo(const std::string& caminho, const std::string& texto, std::string& erro) {
  // Binary mode keeps the text's CR LF as written, and trunc replaces any existing file.
  std::ofstream f(caminho, std::ios::binary | std::ios::trunc);
  if (f) f.write(texto.data(), static_cast<std::streamsize>(texto.size()));
  if (f) f.flush();
  if (!f) {
    // The reason is taken from errno as it stands after the failed stream step.
    erro = "Não foi possível gravar "_cp + caminho + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace kvt::cliente
