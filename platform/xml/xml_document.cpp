/*
 * Wraps pugixml so that Windows-1252 bytes parse unchanged, and a walk that finds nothing yields a
 * none Element instead of failing. Document::parse loads the bytes as UTF-8 with escape decoding
 * off, then checks the top level for what fragment mode lets through: text outside the root, a
 * declaration that is not first, no root or several roots. On any error it clears errors_ and
 * resets the tree. Element holds a raw pugixml node pointer into the Document's tree, so it is
 * only valid while that tree lives and until the next parse. Texts read through Element go through
 * decodeEntities.
 */
#include "platform/xml/xml_document.h"

#include <pugixml.hpp>

#include "platform/text/ascii_case.h"
#include "platform/text/cp1252.h"
#include "platform/text/trim.h"

namespace kvt::xml {

namespace {

// A pugi::xml_node made from null is empty, and its walks and names give empty results, which is
// what lets a none Element call these freely.
pugi::xml_node wrap(pugi::xml_node_struct* n) { return pugi::xml_node(n); }

bool isText(const pugi::xml_node& n) { return n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata; }

bool onlyBlanks(std::string_view s) {
  for (char c : s)
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
  return true;
}

// The first text child; a text of blanks only counts with `blanks`.
pugi::xml_node firstText(pugi::xml_node_struct* n, bool blanks = false) {
  for (pugi::xml_node c = wrap(n).first_child(); c; c = c.next_sibling())
    if (isText(c) && (blanks || c.type() == pugi::node_cdata || !onlyBlanks(c.value()))) return c;
  return {};
}

// What went wrong, as the windows and the log show it.
std::string descricaoErro(pugi::xml_parse_status status) {
  using namespace text::literals;
  switch (status) {
    case pugi::status_file_not_found: return "arquivo não encontrado"_cp;
    case pugi::status_io_error: return "erro de leitura"_cp;
    case pugi::status_out_of_memory: return "memória insuficiente"_cp;
    case pugi::status_unrecognized_tag: return "marcação não reconhecida"_cp;
    case pugi::status_bad_pi: return "instrução de processamento inválida"_cp;
    case pugi::status_bad_comment: return "comentário inválido"_cp;
    case pugi::status_bad_cdata: return "seção CDATA inválida"_cp;
    case pugi::status_bad_doctype: return "declaração de tipo de documento inválida"_cp;
    case pugi::status_bad_pcdata: return "texto inválido"_cp;
    case pugi::status_bad_start_element: return "marca de abertura inválida"_cp;
    case pugi::status_bad_attribute: return "atributo inválido"_cp;
    case pugi::status_bad_end_element: return "marca de fechamento inválida"_cp;
    case pugi::status_end_element_mismatch: return "marca de abertura sem a marca de fechamento correspondente"_cp;
    case pugi::status_append_invalid_root: return "elemento raiz inválido"_cp;
    case pugi::status_no_document_element: return "documento sem elemento raiz"_cp;
    // Also reached for any status this switch does not name; parse calls it only after a failed
    // load.
    default: return "erro de sintaxe"_cp;
  }
}

}  // namespace

std::string Element::name() const { return node_ ? wrap(node_).name() : std::string(); }
std::string Element::upperName() const { return text::upperAscii(name()); }
bool Element::is(std::string_view upper) const { return node_ && text::equalsIgnoreCase(wrap(node_).name(), upper); }

Element Element::firstChildElement() const {
  if (!node_) return {};
  // Skips comments, processing instructions and text to find the next element.
  for (pugi::xml_node c = wrap(node_).first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element) return Element(c.internal_object());
  return {};
}

Element Element::nextSiblingElement() const {
  if (!node_) return {};
  for (pugi::xml_node c = wrap(node_).next_sibling(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element) return Element(c.internal_object());
  return {};
}

Element Element::child(std::string_view upper) const {
  // A linear scan; on a none element firstChildElement is none, so the loop ends at once.
  for (Element e = firstChildElement(); e; e = e.nextSiblingElement())
    if (e.is(upper)) return e;
  return {};
}

bool Element::hasTextChild() const { return node_ && firstText(node_); }
bool Element::hasTextNode() const { return node_ && firstText(node_, true); }

std::string Element::rawValue() const {
  if (!node_) return {};
  pugi::xml_node t = firstText(node_);
  if (!t) return {};
  // CDATA is returned as stored, so "&lt;" inside it stays as written; plain text is decoded here
  // because parse leaves escapes undecoded.
  return t.type() == pugi::node_cdata ? std::string(t.value()) : decodeEntities(t.value());
}

// The trim runs after decoding, so it applies to the decoded text.
std::string Element::value() const { return text::trim(rawValue()); }

Document::Document() : doc_(std::make_unique<pugi::xml_document>()) {}
Document::~Document() = default;
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;

bool Document::parse(std::string_view bytes) {
  errors_.clear();
  // The old tree is dropped first, so a failed parse never leaves the previous document readable.
  doc_->reset();
  // escapes are decoded by decodeEntities, so references land in Windows-1252
  // fragment mode keeps text outside the root element, so it can be refused below;
  // an element whose only child is a text of blanks keeps that text
  const unsigned options =
      (pugi::parse_default | pugi::parse_declaration | pugi::parse_fragment | pugi::parse_ws_pcdata_single) &
      ~pugi::parse_escapes;
  // With encoding_utf8 pugixml does no detection or conversion, so the Windows-1252 bytes are kept
  // as given; load_buffer copies them, so the caller's bytes need not outlive the document.
  const pugi::xml_parse_result result = doc_->load_buffer(bytes.data(), bytes.size(), options, pugi::encoding_utf8);
  using namespace text::literals;
  if (!result) {
    // result.offset is the byte offset in the input where the parser stopped.
    errors_.push_back("Erro na posição "_cp + std::to_string(result.offset) + ": " + descricaoErro(result.status));
    doc_->reset();
    return false;
  }
  int roots = 0;
  // Comments and processing instructions may stand anywhere at the top level; only elements, text
  // and declarations are checked.
  for (pugi::xml_node n = doc_->first_child(); n; n = n.next_sibling()) {
    if (n.type() == pugi::node_element) ++roots;
    // roots counts the elements seen so far, so text between two roots is reported as after the
    // root: "<a/>x<b/>" gives that error and "Mais de um elemento raiz".
    if (isText(n) && !onlyBlanks(n.value())) {
      errors_.push_back(roots ? "Texto após o elemento raiz"_cp : "Texto antes do elemento raiz"_cp);
    }
    if (n.type() == pugi::node_declaration && n != doc_->first_child()) {
      errors_.push_back("Declaração XML fora do início do documento"_cp);
    }
  }
  if (roots == 0) errors_.push_back("Documento sem elemento raiz"_cp);
  if (roots > 1) errors_.push_back("Mais de um elemento raiz"_cp);
  if (!errors_.empty()) {
    doc_->reset();
    return false;
  }
  return true;
}

// document_element is the first element child; after a failed parse the tree is empty, so this is
// a none Element.
Element Document::root() const { return Element(doc_->document_element().internal_object()); }

// Scans left to right; an '&' that is not part of a recognised reference is copied and the scan
// goes on from the next byte, so "&foo;" comes out exactly as written.
std::string decodeEntities(std::string_view s) {
  if (s.find('&') == std::string_view::npos) return std::string(s);
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '&') {
      out += s[i];
      continue;
    }
    const auto semi = s.find(';', i);
    // The ';' must lie within ten bytes of the '&', so the name is at most nine bytes: "&#x2122;"
    // has its ';' seven bytes on and is decoded.
    if (semi == std::string_view::npos || semi - i > 10) {
      out += s[i];
      continue;
    }
    const std::string_view name = s.substr(i + 1, semi - i - 1);
    char replacement = 0;
    if (name == "lt") replacement = '<';
    else if (name == "gt") replacement = '>';
    else if (name == "amp") replacement = '&';
    else if (name == "apos") replacement = '\'';
    else if (name == "quot") replacement = '"';
    else if (name.size() > 1 && name[0] == '#') {
      char32_t cp = 0;
      const bool hex = name[1] == 'x' || name[1] == 'X';
      // At least one digit is required: "&#;" is skipped by the size test above, and "&#x;" fails
      // here.
      bool ok = name.size() > (hex ? 2u : 1u);
      for (std::size_t k = hex ? 2 : 1; ok && k < name.size(); ++k) {
        const char c = name[k];
        int d = (c >= '0' && c <= '9') ? c - '0'
                : (hex && c >= 'a' && c <= 'f') ? c - 'a' + 10
                : (hex && c >= 'A' && c <= 'F') ? c - 'A' + 10
                                                : -1;
        // Once cp reaches 0x110000 the next digit fails the reference before it is added, so the
        // sum cannot wrap and an oversized reference stays as written.
        ok = d >= 0 && cp < 0x110000;
        cp = cp * (hex ? 16 : 10) + static_cast<char32_t>(d);
      }
      // The mapping gives '?' for any code point Windows-1252 lacks, so an unknown character is
      // still replaced: "&#65;" becomes 'A', a CJK reference becomes '?'.
      if (ok) replacement = text::detail::codePointToCp1252(cp);
      // Only code point 0 maps to byte 0, so "&#0;" is refused and left as written.
      if (ok && replacement == 0 && cp == 0) ok = false;
      if (!ok) replacement = 0;
    }
    if (replacement == 0) {
      out += s[i];
      continue;
    }
    out += replacement;
    // i is set to the ';' and the loop's ++i moves past it.
    i = semi;
  }
  return out;
}

}  // namespace kvt::xml
