/*
 * Builds the document a tab sends from the values the window holds, and picks the template each
 * tab or message type shows for the selected item. ComporTelecomando hands the work to compoe,
 * which pairs each tab's template (as edited) with its arguments in template order and fills it
 * through Formata. A bad number field surfaces as ErroCampo and a template that does not fit as
 * ErroFormato; both become an ErroComposicao that names the tab. The selection helpers read the
 * code from the item's leading characters through CodigoDoItem and return references into the
 * prepared ModelosTelecomando.
 */
#include "client/compositor.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>

#include "client/formato.h"
#include "client/modelos_telecomando.h"
#include "platform/text/cp1252.h"
#include "platform/text/trim.h"

namespace kvt::cliente {

using namespace text::literals;

// Indexed by the enum's value, so the titles must stay in the order of Aba; the "_cp" strings are
// in Windows-1252.
const char* TituloAba(Aba aba) {
  static const std::string titulos[kNumAbas] = {"Telecomandos Normais",
                                                "Telecomandos de Controle",
                                                "Troca Operadora Celular",
                                                "Mensagens",
                                                "Autorizações"_cp,
                                                "Configurações"_cp,
                                                "Segurança Eletrônica / Mensagens ELP"_cp};
  return titulos[static_cast<int>(aba)].c_str();
}

// The seed XORs two clocks and keeps the low 32 bits. The generator lives in a shared_ptr, so
// every copy of the returned function advances one shared state.
Aleatorio AleatorioSemeado() {
  auto gerador = std::make_shared<std::mt19937>(static_cast<std::uint32_t>(
      std::chrono::steady_clock::now().time_since_epoch().count() ^
      std::chrono::system_clock::now().time_since_epoch().count()));
  return [gerador](std::uint32_t n) -> std::uint32_t {
    // Without this guard, n - 1 would wrap to the largest uint32 when n is 0, and the draw would
    // cover the whole range.
    if (n == 0) return 0;
    return std::uniform_int_distribution<std::uint32_t>(0, n - 1)(*gerador);
  };
}

// substr clamps a short item, and trimming drops the separator. With n = 3, an item starting "-3 "
// yields "-3", while "-14" keeps all three characters.
std::string CodigoDoItem(const std::string& item, std::size_t n) { return text::trim(item.substr(0, n)); }

// Each input character is looked at once, so the "&" of an entity this loop has just added is
// never escaped again; single quotes pass unchanged.
std::string EscapaTextoLivre(const std::string& texto) {
  std::string out;
  out.reserve(texto.size());
  for (char c : texto) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c;
    }
  }
  return out;
}

bool TeclaAceitaTextoLivre(char c) { return c != '~' && c != '`'; }

const std::string& ModeloNormal(const std::string& item) {
  const ModelosTelecomando& m = ModelosTelecomando::preparados();
  // The item's first two characters choose the template; only "E6" gets the one with a time
  // argument.
  return CodigoDoItem(item, 2) == "E6" ? m.NormalComTempo : m.Normal;
}

const std::string& ModeloMensagem(TipoMensagem tipo) {
  const ModelosTelecomando& m = ModelosTelecomando::preparados();
  // Binaria and any value outside the listed cases fall through to the binary template after the
  // switch.
  switch (tipo) {
    case TipoMensagem::Livre: return m.MensagemLivre;
    case TipoMensagem::Configuracao: return m.ConfigMensagemFormatada;
    case TipoMensagem::PreDefinida: return m.MensagemPreDefinida;
    case TipoMensagem::Formatada: return m.MensagemFormatada;
    case TipoMensagem::Binaria: break;
  }
  return m.MensagemBinaria;
}

CamposMensagem CamposDaMensagem(TipoMensagem tipo) {
  // The brace order follows CamposMensagem: texto, confirmaLeitura, confirmaRecebimento, msgPre,
  // hash. Configuracao shows none of them.
  switch (tipo) {
    case TipoMensagem::Livre: return {true, true, true, false, false};
    case TipoMensagem::Configuracao: return {};
    case TipoMensagem::PreDefinida: return {false, false, true, true, false};
    case TipoMensagem::Formatada: return {true, false, true, false, true};
    case TipoMensagem::Binaria: break;
  }
  return {true, false, true, false, false};
}

const std::string& ModeloConfiguracao(const std::string& item) {
  // The static empty string lets an unknown or blank code return a reference that stays valid.
  static const std::string vazio;
  const ModelosTelecomando& m = ModelosTelecomando::preparados();
  const std::string codigo = CodigoDoItem(item, 3);
  if (codigo == "-3") return m.Configuracao3;
  if (codigo == "-5") return m.Configuracao5;
  if (codigo == "-14" || codigo == "-21" || codigo == "-26") return m.Configuracao14_21_26;
  if (codigo == "-22") return m.Configuracao22;
  if (codigo == "-23") return m.Configuracao23;
  if (codigo == "-24" || codigo == "-25") return m.Configuracao24_25;
  if (codigo == "-28") return m.Configuracao28;
  return vazio;
}

bool MostraELP(const std::string& item) { return CodigoDoItem(item, 3) == "-28"; }

namespace {

using Args = std::vector<ArgumentoFormato>;

// A number field that does not read: which field it is, for the message.
struct ErroCampo {
  // Carries the field's label and its raw text up to ComporTelecomando, separate from ErroFormato,
  // so a bad field and a bad template get different messages.
  std::string campo, texto;
};

// The labels of the fields, as the window shows them.
constexpr const char* kCampoIdTerminal = "IdTerminal";
constexpr const char* kCampoCodMsg = "Valor da Tag CodMsg";

// Turns StrToInt's ErroFormato into ErroCampo so that the failure names the field rather than a
// template position.
std::int64_t inteiro(const std::string& texto, const std::string& campo) {
  try {
    return StrToInt(texto);
  } catch (const ErroFormato&) {
    throw ErroCampo{campo, texto};
  }
}
// The one-argument form is used only for IdTerminal, so its label is fixed.
std::int64_t inteiro(const std::string& texto) { return inteiro(texto, kCampoIdTerminal); }
std::int64_t marcado(bool b) { return b ? 1 : 0; }

// The head's values in template order: IdSeqMsg, Origem, Destino, CodMsg,
// DataHoraEmissao, IdTerminal.
Args cabecalho(std::int64_t idSeqMsg, const CamposComposicao& c, const std::string& codMsg,
               const std::string& dataHora) {
  // The order must match the template's unindexed placeholders. IdTerminal is parsed here, so a
  // bad IdTerminal fails in every tab that uses the head.
  return {idSeqMsg, c.Origem, c.Destino, codMsg, dataHora, inteiro(c.IdTerminal)};
}

// Appends the tab's own arguments after the head, in the order given.
template <typename... T>
Args mais(Args a, T&&... resto) {
  // built in place: GCC 12 at -O2 takes the move of a temporary variant for a
  // read of its inactive string (a false -Wmaybe-uninitialized)
  (a.emplace_back(std::forward<T>(resto)), ...);
  return a;
}

Composicao compoe(Aba aba, const CamposComposicao& c, const Aleatorio& aleatorio, const std::string& dataHora) {
  // Draws from 0 to 99998.
  const auto seqCurta = [&] { return static_cast<std::int64_t>(aleatorio(99999)); };
  switch (aba) {
    case Aba::Normais: {
      // Draws from 0 to 99999998.
      const std::int64_t idSeq = aleatorio(99999999);
      const std::string codMsg = c.cmb_codmsg.substr(0, 2);
      // E6 items carry a time in characters 20 to 23 of the item text. A shorter item gives "",
      // which fails as an empty CodMsg field. The time goes after CodMsg and before the date, so
      // the head helper cannot be used here.
      if (CodigoDoItem(c.cmb_codmsg, 2) == "E6") {
        const std::int64_t tempo =
            inteiro(text::trim(c.cmb_codmsg.size() > 20 ? c.cmb_codmsg.substr(20, 4) : ""), kCampoCodMsg);
        return {Formata(c.mem_normal, {idSeq, c.Origem, c.Destino, codMsg, tempo, dataHora, inteiro(c.IdTerminal)}),
                {}};
      }
      return {Formata(c.mem_normal, cabecalho(idSeq, c, codMsg, dataHora)), {}};
    }
    case Aba::Troca: {
      const std::int64_t idSeq = seqCurta();
      // The operator is the item's last character and the CodMsg its first two; an empty item
      // yields "" and fails as an empty field.
      const std::string operadora = c.cmb_codmsgtroca.empty() ? "" : c.cmb_codmsgtroca.substr(c.cmb_codmsgtroca.size() - 1);
      return {Formata(c.mem_troca, mais(cabecalho(idSeq, c, c.cmb_codmsgtroca.substr(0, 2), dataHora),
                                        inteiro(operadora, kCampoCodMsg))),
              {}};
    }
    case Aba::Controle:
      return {Formata(c.mem_controle, {CodigoDoItem(c.cmb_controle, 3), dataHora}), {}};
    case Aba::Autorizacoes: {
      // Only an empty ID is caught here, and it returns a warning instead of a document.
      if (c.ed_idautorizacao.empty()) return {"", "Digite um ID de autorização válido !"_cp};
      const std::int64_t idSeq = seqCurta();
      return {Formata(c.mem_autorizacao, mais(cabecalho(idSeq, c, c.cmb_autorizacao.substr(0, 2), dataHora),
                                              inteiro(c.ed_idautorizacao, "Tag Id Autorização"_cp))),
              {}};
    }
    case Aba::Mensagens: {
      const std::int64_t idSeq = seqCurta();
      // Escaped once and shared by the Livre, Formatada and Binaria cases.
      const std::string texto = EscapaTextoLivre(c.ed_msg_livre);
      switch (c.cbMensagem) {
        case TipoMensagem::Livre:
          // aleatorio(255) yields 0 to 254. Each check box becomes 1 or 0 through marcado.
          return {Formata(c.mem_msg, mais(cabecalho(idSeq, c, "13", dataHora), texto,
                                          static_cast<std::int64_t>(aleatorio(255)), marcado(c.chk_ConfirmaLeitura),
                                          marcado(c.chk_ConfirmaRecebimento))),
                  {}};
        case TipoMensagem::Configuracao:
          return {Formata(c.mem_msg, cabecalho(idSeq, c, "5C", dataHora)), {}};
        case TipoMensagem::PreDefinida:
          return {Formata(c.mem_msg, mais(cabecalho(idSeq, c, "60", dataHora), inteiro(c.ed_msg_pre, "Id Msg Pre"),
                                          marcado(c.chk_ConfirmaRecebimento))),
                  {}};
        case TipoMensagem::Formatada:
          return {Formata(c.mem_msg, mais(cabecalho(idSeq, c, "6A", dataHora),
                                          static_cast<std::int64_t>(aleatorio(255)), EscapaTextoLivre(c.ed_hash),
                                          texto, marcado(c.chk_ConfirmaRecebimento))),
                  {}};
        case TipoMensagem::Binaria:
          return {Formata(c.mem_msg, mais(cabecalho(idSeq, c, "6B", dataHora), texto,
                                          static_cast<std::int64_t>(aleatorio(255)),
                                          marcado(c.chk_ConfirmaRecebimento))),
                  {}};
      }
      // Reached only for a value outside the listed message types; the empty Composicao has no
      // text and no warning.
      return {};
    }
    case Aba::Configuracoes: {
      // Both codes are the item's first three characters, trimmed. For example, "-5 " reads as
      // "-5".
      const std::string codigo = CodigoDoItem(c.cmb_configuracoes, 3);
      const std::string tipoConf = CodigoDoItem(c.cmb_OpcaoConf, 3);
      if (codigo == "-3")
        return {Formata(c.mem_trans, {codigo, dataHora, inteiro(c.ed_Operacao, "Id Operação"_cp), inteiro(c.IdTerminal)}), {}};
      if (codigo == "-5")
        return {Formata(c.mem_trans, {codigo, dataHora, inteiro(c.ed_Configuracao, "Id Configuração"_cp), tipoConf, inteiro(c.IdTerminal)}),
                {}};
      if (codigo == "-14" || codigo == "-21" || codigo == "-26")
        return {Formata(c.mem_trans, {codigo, dataHora, inteiro(c.IdTerminal)}), {}};
      if (codigo == "-22")
        return {Formata(c.mem_trans, {seqCurta(), codigo, dataHora, tipoConf, inteiro(c.IdTerminal)}), {}};
      if (codigo == "-23")
        return {Formata(c.mem_trans, {seqCurta(), codigo, dataHora, std::int64_t{c.rg_caracteristica},
                                      std::int64_t{c.rg_atendimento}, std::int64_t{c.rg_sobreposicao},
                                      inteiro(c.IdTerminal)}),
                {}};
      if (codigo == "-24" || codigo == "-25")
        return {Formata(c.mem_trans, {seqCurta(), codigo, dataHora, inteiro(c.IdTerminal)}), {}};
      if (codigo == "-28")
        return {Formata(c.mem_trans, {seqCurta(), codigo, dataHora, EscapaTextoLivre(c.ed_Titulo),
                                      std::int64_t{c.opChegada}, std::int64_t{c.opSaida},
                                      marcado(c.chk_ListaParadas), marcado(c.chk_NaturezaOperacao),
                                      inteiro(c.IdTerminal)}),
                {}};
      return {Formata(c.mem_trans, {}), {}};  // the blank item: its (empty) template as it stands
    }
    case Aba::Seguranca:
      // Sent as it stands. It never goes through Formata, so a "%" in it is not read as a format.
      return {c.mem_seg_eletr, {}};
  }
  return {};
}

// The template the tab composes from, as edited.
const std::string& modeloDaAba(Aba aba, const CamposComposicao& c) {
  switch (aba) {
    case Aba::Normais: return c.mem_normal;
    case Aba::Controle: return c.mem_controle;
    case Aba::Troca: return c.mem_troca;
    case Aba::Mensagens: return c.mem_msg;
    case Aba::Autorizacoes: return c.mem_autorizacao;
    case Aba::Configuracoes: return c.mem_trans;
    case Aba::Seguranca: break;
  }
  return c.mem_seg_eletr;
}

// posicao is the index of the "%" Formata rejected. For "A\nB%3q" it is 3: one "\n" precedes it,
// so linha is 2. The scan then passes "3" and stops at "q", and formato is "%3q". substr clamps a
// format that runs to the end. A position outside the template leaves only the general sentence.
std::string textoModeloIncompativel(Aba aba, const std::string& modelo, std::size_t posicao) {
  std::string texto = "Aba \""_cp + TituloAba(aba) + "\": o modelo não corresponde mais aos valores da aba"_cp;
  if (posicao < modelo.size()) {
    const std::size_t linha = 1 + static_cast<std::size_t>(std::count(modelo.begin(),
                                                                       modelo.begin() + static_cast<std::ptrdiff_t>(posicao), '\n'));
    // the format as written: from its "%" through its type letter
    std::size_t fim = posicao + 1;
    while (fim < modelo.size() && std::string_view("0123456789:-.").find(modelo[fim]) != std::string_view::npos) ++fim;
    const std::string formato = modelo.substr(posicao, fim + 1 - posicao);
    texto += "; o formato \"" + formato + "\" da linha " + std::to_string(linha) +
             " é inválido ou não combina com o valor que lhe cabe"_cp;
  }
  return texto + ". Nada foi enviado.\r\n\r\nModelo:\r\n" + modelo;
}

}  // namespace

std::string TextoInteiroInvalido(const std::string& texto) {
  // Trimmed only for the emptiness test; otherwise the text is quoted as typed.
  if (text::trim(texto).empty()) return "está vazio; digite um número inteiro."_cp;
  return "'" + texto + "' não é um número inteiro válido."_cp;
}

Composicao ComporTelecomando(Aba aba, const CamposComposicao& c, const Aleatorio& aleatorio,
                             const std::string& dataHora) {
  // All arguments are evaluated before Formata runs, so a bad field is reported even when the
  // template is also bad. An ErroFormato reaching this point therefore comes from Formata, because
  // inteiro has already converted those raised by StrToInt.
  try {
    return compoe(aba, c, aleatorio, dataHora);
  } catch (const ErroCampo& e) {
    throw ErroComposicao("Aba \""_cp + TituloAba(aba) + "\", campo \"" + e.campo + "\": " +
                         TextoInteiroInvalido(e.texto));
  } catch (const ErroFormato& e) {
    throw ErroComposicao(textoModeloIncompativel(aba, modeloDaAba(aba, c), e.posicao()));
  }
}

}  // namespace kvt::cliente
