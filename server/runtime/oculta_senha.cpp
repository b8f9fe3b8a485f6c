#include "server/runtime/oculta_senha.h"

#include "platform/text/ascii_case.h"

namespace kvt::runtime {

namespace {

constexpr std::string_view kElemento = "senha";
constexpr std::string_view kCData = "<![CDATA[";
constexpr std::string_view kComentario = "<!--";

bool branco(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The tag name that starts at p (blanks before it are skipped) is Senha, with
// or without a prefix; fim receives the position just after the name.
bool ehSenha(std::string_view t, std::size_t p, std::size_t& fim) {
  while (p < t.size() && branco(t[p])) ++p;
  const std::size_t inicio = p;
  while (p < t.size() && !branco(t[p]) && t[p] != '>' && t[p] != '/' && t[p] != '<') ++p;
  std::string_view nome = t.substr(inicio, p - inicio);
  if (const auto dois = nome.rfind(':'); dois != std::string_view::npos) nome.remove_prefix(dois + 1);
  if (!text::equalsIgnoreCase(nome, kElemento)) return false;
  fim = p;
  return true;
}

// Where the closing tag of the element whose content starts at p begins; the
// end of the text when there is none. CDATA sections and comments are passed
// over whole, so a closing tag written inside them ends nothing.
std::size_t fimDoConteudo(std::string_view t, std::size_t p) {
  while ((p = t.find('<', p)) != std::string_view::npos) {
    const std::string_view resto = t.substr(p);
    if (resto.starts_with(kCData)) {
      const std::size_t fim = t.find("]]>", p + kCData.size());
      if (fim == std::string_view::npos) return t.size();
      p = fim + 3;
    } else if (resto.starts_with(kComentario)) {
      const std::size_t fim = t.find("-->", p + kComentario.size());
      if (fim == std::string_view::npos) return t.size();
      p = fim + 3;
    } else {
      std::size_t fimNome;
      if (resto.size() > 1 && resto[1] == '/' && ehSenha(t, p + 2, fimNome)) return p;
      ++p;
    }
  }
  return t.size();
}

// An opening tag that closes itself (<senha/>), with no quoted attribute
// value whose slash could mislead.
bool fechaASi(std::string_view t, std::size_t fimNome, std::size_t maior) {
  if (maior == 0 || t[maior - 1] != '/') return false;
  const std::string_view atributos = t.substr(fimNome, maior - fimNome);
  return atributos.find_first_of("\"'") == std::string_view::npos;
}

}  // namespace

void AcrescentaOcultandoSenha(std::string& destino, std::string_view texto) {
  std::size_t copiado = 0;
  std::size_t p = 0;
  while ((p = texto.find('<', p)) != std::string_view::npos) {
    std::size_t fimNome;
    if (p + 1 >= texto.size() || texto[p + 1] == '/' || !ehSenha(texto, p + 1, fimNome)) {
      ++p;
      continue;
    }
    const std::size_t maior = texto.find('>', fimNome);
    if (maior == std::string_view::npos) {
      // cut inside the opening tag: whatever follows the name may be the password
      destino.append(texto.substr(copiado, fimNome - copiado)).append(kSenhaOculta);
      return;
    }
    if (fechaASi(texto, fimNome, maior)) {
      p = maior + 1;
      continue;
    }
    const std::size_t fim = fimDoConteudo(texto, maior + 1);
    destino.append(texto.substr(copiado, maior + 1 - copiado)).append(kSenhaOculta);
    copiado = p = fim;
    if (fim == texto.size()) return;
  }
  destino.append(texto.substr(copiado));
}

std::string OcultaSenha(std::string_view texto) {
  std::string saida;
  saida.reserve(texto.size());
  AcrescentaOcultandoSenha(saida, texto);
  return saida;
}

}  // namespace kvt::runtime
