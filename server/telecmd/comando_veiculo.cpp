/*
 * Turns one vehicle telecommand request into rows for the communication base. EnviaComandoVeiculo
 * builds a Comando from the request, collects the vehicles from the header and the VEICULO
 * elements, and reads the other elements. It then checks the reference terminal's model, the
 * service plan when that model is the catalogue's ModeloComPlano, the per-code parameters, the
 * base state and the sequence range. Only then is each vehicle passed to the transmission check,
 * and the permitted ones are stored. Refusals go out as error replies through respostas_; the
 * three statements are members reused per vehicle, and the pre-defined message catalogue is read
 * once, on first use.
 */
#include "server/telecmd/comando_veiculo.h"

#include <cstdio>
#include <limits>
#include <optional>
#include <stdexcept>

#include "platform/text/cp1252.h"
#include "platform/text/integer_text.h"
#include "server/common/elemento.h"
#include "server/telecmd/lista_veiculos_cmd.h"
#include "server/telecmd/texto_terminal.h"
#include "server/telecmd/texto_xml.h"

namespace kvt::telecmd {

using namespace text::literals;

KVT_SQL(sqlCmdAvulso,
        "execute spCmdAvulso :MSG_CmdAvulso,:IdTerminal,:Origem,:DESABILITAR_GPRS,:IdUsuario,:Token1,:Token2,:IdSeqMsg",
        "execute spCmdAvulso :MSG_CmdAvulso,:IdTerminal,:Origem,:DESABILITAR_GPRS,:IdUsuario,:Token1,:Token2,:IdSeqMsg");
KVT_SQL(sqlRecMensagemEnv, "execute spRecMensagemEnv :IdSequencia, :Texto, :StsConfirmacao, :StsConfReceb, :IdMensagem",
        "execute spRecMensagemEnv :IdSequencia, :Texto, :StsConfirmacao, :StsConfReceb, :IdMensagem");
// Counts the links between the terminal's plan and the command's two-digit hex code; a count of
// zero means the plan does not allow the command.
KVT_SQL(sqlPlanoComando,
        "select count(*) as Quantidade from tveiculo a, tlnk_planoXcomando b \r\n"
        "where a.idterminal=:idTerminal and a.linker_plano=b.TX_Plano \r\n"
        "and idComandoHex=:codCMD",
        "select count(*) as Quantidade from tveiculo a, tlnk_planoXcomando b \r\n"
        "where a.idterminal=:idTerminal and a.linker_plano=b.TX_Plano \r\n"
        "and idComandoHex=:codCMD");
KVT_SQL(sqlTrocaOperadoraCelular,
        "insert into tCfgTrocaOperadoraCelular (IdSequencia, IdTerminal, OperadoraCelular) values (:IdSequencia, "
        ":IdTerminal, :OperadoraCelular)",
        "insert into tCfgTrocaOperadoraCelular (IdSequencia, IdTerminal, OperadoraCelular) values (:IdSequencia, "
        ":IdTerminal, :OperadoraCelular)");
KVT_SQL(sqlMensagensPreDefinidas,
        " Select dp.* , (Select count(idMsg) From tmensagempre_zeta Where idMsg=dp.idMsg) As quant  From "
        "tmensagempre_zeta As dp  Order By dp.idMsg, dp.idMsgSub ",
        " Select dp.* , (Select count(idMsg) From tmensagempre_zeta Where idMsg=dp.idMsg) As quant  From "
        "tmensagempre_zeta As dp  Order By dp.idMsg, dp.idMsgSub ");

namespace {

// Codes the steps below treat apart; a code not listed takes only the tokens that the IP and PORTA
// elements set, if any.
constexpr std::int32_t kMensagemLivre = 0x13;
constexpr std::int32_t kMensagemBinaria = 0x6B;
constexpr std::int32_t kMensagemPreDefinida = 0x60;
constexpr std::int32_t kTrocaOperadora = 0xE3;
constexpr std::int32_t kParametrosComunicacao = 0xE4;
constexpr std::int32_t kLacreTemporizado = 0xE6;
constexpr std::int32_t kComplementoLacre = 0xF5;
constexpr std::int32_t kComplementoDeslacre = 0xF6;
constexpr std::int32_t kAutorizacao = 0x1E;

// The binary message text may have at most 1024 bytes, Tempo must be 0 to 1800, and a pre-defined
// message id must fall in the groups of eight from 31 to 42, that is ids 248 to 343.
constexpr std::size_t kMaxMensagemBinaria = 1024;
constexpr std::int32_t kTempoMaximo = 1800;
constexpr std::int32_t kPrimeiroGrupoPre = 31;
constexpr std::int32_t kUltimoGrupoPre = 42;

// field code, comma, length of the value, comma, value
std::string token(std::string_view campo, std::string_view valor) {
  return std::string(campo) + "," + std::to_string(valor.size()) + "," + std::string(valor);
}

std::optional<std::int32_t> numero(const xml::Element& e) {
  // An element with no text child, or with text that is not an integer, yields nothing, which
  // callers report as a blank tag.
  if (!e.hasTextChild()) return std::nullopt;
  return text::tryParseInt(e.value());
}

std::string hexa2(std::int32_t codMsg) {
  char t[16];
  // At least two uppercase hex digits, the form bound to codCMD of the plan query: 5 gives "05"
  // and 0x1E gives "1E".
  std::snprintf(t, sizeof t, "%02X", static_cast<std::uint32_t>(codMsg));
  return t;
}

}  // namespace

// The working values of one request.
struct tComandoVeiculo::Comando {
  std::int32_t codMsg = 0;
  std::string codigo;  // the code text
  std::int32_t IdSeqMsg = 0;
  std::int32_t IdUsuario = -1;
  std::int32_t referencia = 0;  // the reference terminal
  std::string referenciaTexto;
  tListaVeiculosCmd veiculos;

  std::string Texto;
  std::string Complemento;
  std::string CausaAutorizacao;
  std::string OperCelAOperar;
  // -1 marks an element that was not sent; aplicaTokens and enviaParaVeiculos test for it.
  std::int32_t IdMensagem = -1;
  std::int32_t IdMensagemPre = -1;
  std::int32_t ConfirmaLeitura = -1;
  std::int32_t ConfirmaRecebimento = 0;
  std::int32_t Tempo = 0;

  // Bound as they stand to spCmdAvulso; leElementos sets them for IP and PORTA, and verificaPlano,
  // aplicaTokens or enviaParaVeiculos may overwrite them per code.
  std::string Token1;
  std::string Token2;
  std::string tokenIP;     // the forms without "#" that code E4 uses
  std::string tokenPorta;
  std::string tokenOperacao;  // "#CC,..."
  // Set per vehicle in enviaParaVeiculos, so the last vehicle's transmission check decides the
  // value returned, and a request stopped before that loop returns true.
  bool resultado = true;
};

// The three statements are prepared once on dbZenthora and reused for every request and vehicle,
// so each use binds all its parameters again.
tComandoVeiculo::tComandoVeiculo(const Dependencias& d)
    : dbZenthora_(d.dbZenthora),
      cfg_(d.cfg),
      estado_(d.estado),
      logs_(d.logs),
      respostas_(d.respostas),
      verifica_(d.verifica),
      cadastro_(d.cadastro),
      qrVeiculo_(d.qrVeiculo),
      spCmdAvulso_(d.dbZenthora, sqlCmdAvulso()),
      spRecMensagemEnv_(d.dbZenthora, sqlRecMensagemEnv()),
      qrPlano_(d.dbZenthora, sqlPlanoComando()) {}

// Uppercase hex with no padding: 5 gives "5" and 0xE3 gives "E3"; this text is the code sent to
// spCmdAvulso, quoted in replies and passed to the transmission check.
std::string tComandoVeiculo::TextoCodigo(std::int32_t codMsg) {
  char t[16];
  std::snprintf(t, sizeof t, "%X", static_cast<std::uint32_t>(codMsg));
  return t;
}

void tComandoVeiculo::log(std::string_view mensagem) { logs_.log("tTeleCmd", mensagem); }

void tComandoVeiculo::erro(const Comando& c, const std::string& mensagem, std::int32_t stsEnvio) {
  respostas_.RetornaErroXML(mensagem, c.codigo, c.referenciaTexto, stsEnvio, c.IdSeqMsg);
}

bool tComandoVeiculo::EnviaComandoVeiculo(const PedidoTeleCmd& pedido) {
  Comando c;
  c.codMsg = pedido.CodMsg;
  c.codigo = TextoCodigo(pedido.CodMsg);
  c.IdSeqMsg = pedido.IdSeqMsg;
  c.IdUsuario = pedido.IdUsuario;
  c.referencia = pedido.IdTerminal;
  // The header terminal is the reference until a VEICULO element names another; referenciaTexto is
  // what replies and logs quote.
  c.referenciaTexto = common::TextoTerminal(pedido.IdTerminal);

  // 1. the header's vehicle
  if (pedido.IdTerminal != 0) {
    // An unregistered header vehicle gets an error reply with status 302 but does not stop the
    // request, so other vehicles may still be served.
    if (cadastro_.VeiculoCadastrado(pedido.IdTerminal))
      c.veiculos.Adiciona(pedido.IdTerminal);
    else
      erro(c, " Veículo "_cp + c.referenciaTexto + " não está cadastrado !"_cp, 302);
  }
  // 2. the elements
  if (!leElementos(c, pedido.raiz)) return c.resultado;
  // 3. the model of the reference terminal
  const std::optional<std::int32_t> rastreador = qrVeiculo_.Rastreador(c.referencia);
  // The model comes from the last reference terminal, the header's unless a VEICULO element named
  // another; no model refuses the whole request with status 302.
  if (!rastreador) {
    erro(c, "Terminal desconhecido ou modelo incompativel para esse telecomando", 302);
    return c.resultado;
  }
  // 4. the service plan of the model that follows one
  if (const std::optional<std::int32_t> comPlano = verifica_.Catalogo().ModeloComPlano();
      comPlano && *comPlano == *rastreador && !verificaPlano(c, *rastreador))
    return c.resultado;
  // 5. the parameters of each code
  if (!aplicaTokens(c, *rastreador)) return c.resultado;
  // 6. the communication base
  if (!estado_.BaseAtiva) {
    // This check comes after every parameter check, so a malformed request is reported as such
    // even while the base is down.
    erro(c, "Base fora do ar, não é possível realizar a transmissão do telecomando"_cp, 306);
    return c.resultado;
  }
  // each vehicle served takes the next sequence number: the last one must still be a 32-bit number
  if (!sequenciaCabe(c)) {
    erro(c, "IdSeqMsg inválido para o Telecomando="_cp + std::to_string(c.codMsg));
    return c.resultado;
  }
  // 7. every vehicle, from the front
  enviaParaVeiculos(c);
  return c.resultado;
}

bool tComandoVeiculo::sequenciaCabe(const Comando& c) {
  // No vehicle means nothing is stored, so any IdSeqMsg fits.
  const std::size_t veiculos = c.veiculos.Terminais().size();
  // Example: IdSeqMsg 2147483646 with two vehicles uses 2147483646 and 2147483647 and passes; with
  // three it is refused before anything is stored.
  return veiculos == 0 ||
         static_cast<std::int64_t>(c.IdSeqMsg) + static_cast<std::int64_t>(veiculos) - 1 <=
             std::numeric_limits<std::int32_t>::max();
}

bool tComandoVeiculo::leElementos(Comando& c, const xml::Element& raiz) {
  // Children are read in document order, so a repeated element overwrites the earlier value, and
  // each IDTERMINAL inside VEICULO adds one more vehicle.
  for (xml::Element e = raiz.firstChildElement(); e; e = e.nextSiblingElement()) {
    const std::string nome = common::NomeDoElemento(e);
    if (nome == "VEICULO") {
      for (xml::Element v = e.firstChildElement(); v; v = v.nextSiblingElement()) {
        if (!common::ElementoChamado(v, "IDTERMINAL")) continue;
        const std::string texto = common::TextoDoElemento(v);
        if (texto.empty()) return false;  // ends the handler without a reply
        // An IDTERMINAL that HexParaInt cannot read becomes terminal 0, which then goes through
        // the same registration check.
        c.referencia = HexParaInt(texto).value_or(0);
        // The last IDTERMINAL read becomes the reference terminal whose model decides the later
        // checks.
        c.referenciaTexto = texto;
        if (cadastro_.VeiculoCadastrado(c.referencia))
          c.veiculos.Adiciona(c.referencia);
        else
          erro(c, " Veículo "_cp + texto + " não está cadastrado !"_cp, 302);
      }
    } else if (nome == "TEXTO") {
      // Unlike the other blank tags, a blank TEXTO throws with this message instead of sending an
      // error reply.
      if (!e.hasTextChild()) throw std::runtime_error("Tag <Texto> está em branco"_cp);
      c.Texto = e.rawValue();
    } else if (nome == "COMPLEMENTO") {
      c.Complemento = e.rawValue();
    } else if (nome == "CAUSAAUTORIZACAO") {
      c.CausaAutorizacao = e.rawValue();
    } else if (nome == "IDMENSAGEM") {
      const auto v = numero(e);
      if (!v) {
        erro(c, "Tag <IdMensagem> está em branco, não é possível realizar a transmissão da mensagem livre"_cp);
        return false;
      }
      c.IdMensagem = *v;
    } else if (nome == "IDMENSAGEMPRE") {
      const auto v = numero(e);
      if (!v) {
        erro(c, "Tag <IdMensagemPre> está em branco, não é possível realizar a transmissão da mensagem Pre-Definida"_cp);
        return false;
      }
      c.IdMensagemPre = *v;
    } else if (nome == "CONFIRMALEITURA") {
      const auto v = numero(e);
      // the base reads the confirmation as one character ("24,1,"): a number of
      // more digits would make the token lie about its length
      if (!v || *v < 0 || *v > 9) {
        erro(c, "Tag <ConfirmaLeitura> está em branco, não é possível realizar a transmissão da mensagem livre"_cp);
        return false;
      }
      c.ConfirmaLeitura = *v;
    } else if (nome == "CONFIRMARECEBIMENTO") {
      const auto v = numero(e);
      if (!v) {
        erro(c, "Tag <ConfirmaRecebimento> está em branco, não é possível realizar a transmissão da mensagem"_cp);
        return false;
      }
      // Only 0 and 1 pass; the value becomes the one-character field of the "29,1," token.
      if (*v != 0 && *v != 1) {
        erro(c, "Tag <ConfirmaRecebimento> inválida, não é possível realizar a transmissão da mensagem"_cp);
        return false;
      }
      c.ConfirmaRecebimento = *v;
    } else if (nome == "IP") {
      const std::string ip = e.value();
      if (ip.empty()) {
        erro(c, "Tag <IP> está em branco, não é possível realizar a transmissão do telecomando avulso"_cp, 303);
        return false;
      }
      // IP and PORTA keep both forms: the bare token, which code E4 joins in aplicaTokens, and the
      // "#" form in Token1 and Token2 for any other code.
      c.tokenIP = token("B0", ip);
      c.Token1 = "#" + c.tokenIP;
    } else if (nome == "PORTA") {
      const std::string porta = e.value();
      if (porta.empty()) {
        erro(c, "Tag <Porta> está em branco, não é possível realizar a transmissão do telecomando avulso"_cp, 304);
        return false;
      }
      c.tokenPorta = token("B1", porta);
      c.Token2 = "#" + c.tokenPorta;
    } else if (nome == "OPERACAO") {
      const std::string operacao = e.value();
      if (operacao.empty()) {
        erro(c, "Tag <Operacao> está em branco, não é possível realizar a transmissão do telecomando avulso"_cp, 305);
        return false;
      }
      // Read only by the E4 case in aplicaTokens, where it follows the port token.
      c.tokenOperacao = "#" + token("CC", operacao);
    } else if (nome == "OPERCELAOPERAR" && c.codMsg == kTrocaOperadora) {
      // Only code E3 reads this element; for any other code it matches no branch and is ignored.
      c.OperCelAOperar = e.value();
      if (c.OperCelAOperar.empty()) {
        erro(c, "Tag <OperCelAOperar> está em branco, não é possível realizar a transmissão da mensagem livre"_cp);
        return false;
      }
    } else if (nome == "TEMPO" && c.codMsg == kLacreTemporizado) {
      // Only code E6 reads TEMPO, and both 0 and 1800 are accepted.
      const auto v = numero(e);
      if (!v) {
        erro(c, "Tag <Tempo> inválida, não é possível realizar a transmissão do lacre de motor"_cp);
        return false;
      }
      if (*v < 0 || *v > kTempoMaximo) {
        erro(c, "Tag <Tempo> inválida. Deve ser entre 0 e 1800, não é possível realizar a transmissão do lacre de motor"_cp);
        return false;
      }
      c.Tempo = *v;
    }
  }
  // Every element read was valid; unregistered vehicles were reported but do not fail the read.
  return true;
}

// Runs only when the reference terminal's model is the catalogue's ModeloComPlano; a missing count
// row and a count of zero both refuse the command for the plan.
bool tComandoVeiculo::verificaPlano(Comando& c, std::int32_t /*rastreador*/) {
  // Code 5 is looked up as "05" here, while TextoCodigo gives "5".
  const std::string codigo2 = hexa2(c.codMsg);
  log("select count(*) as Quantidade from tveiculo a, tlnk_planoXcomando b where a.idterminal=" + c.referenciaTexto +
      " and a.linker_plano=b.TX_Plano " + "and idComandoHex=" + codigo2);
  qrPlano_.bindInt("idTerminal", c.referencia);
  qrPlano_.bindText("codCMD", codigo2);
  qrPlano_.open();
  std::optional<std::int64_t> quantidade;
  if (!qrPlano_.eof()) quantidade = qrPlano_.field("Quantidade").asInt64();
  qrPlano_.close();
  if (!quantidade) {
    log("ponto 1");
    erro(c, "Telecomando não permitido para esse plano"_cp);
    return false;
  }
  log("ponto 2");
  if (*quantidade == 0) {
    log("ponto 3");
    erro(c, "Telecomando não permitido para esse plano"_cp);
    return false;
  }

  // These tokens are built only here, so for a model other than ModeloComPlano codes F5, F6 and 1E
  // go with just the tokens the elements set.
  switch (c.codMsg) {
    case kComplementoLacre:
    case kComplementoDeslacre:
      if (c.Complemento.empty()) {
        erro(c, "Necessario Complemento");
        return false;
      }
      // Example: COMPLEMENTO "AB" gives Token1 "FA,2,AB" for code F5 and "F9,2,AB" for F6.
      c.Token1 = token(c.codMsg == kComplementoLacre ? "FA" : "F9", c.Complemento);
      break;
    case kAutorizacao: {
      bool valida = false;
      // CausaAutorizacao must equal one of the texts in kCausasAutorizacao exactly; any other is
      // refused with a reply that lists causes.
      for (const char* causa : kCausasAutorizacao) valida = valida || c.CausaAutorizacao == causa;
      if (!valida) {
        erro(c, "Deslacre Motor: 2,130 Abertura Bau: 3,131 Executar Macro: 14,142 ");
        return false;
      }
      // Code 1E sends the complement under F9 even when it is empty, which gives "F9,0,".
      c.Token1 = token("F9", c.Complemento);
      c.Token2 = token("36", c.CausaAutorizacao);
      break;
    }
    default:
      break;
  }
  return true;
}

// Read on first use and then kept, so every later pre-defined request reuses the rows read then.
const common::tCatalogoMensagensPre& tComandoVeiculo::mensagensPre() {
  if (!mensagensPre_) {
    db::Statement qr(dbZenthora_, sqlMensagensPreDefinidas());
    qr.open();
    std::vector<common::LinhaMensagemPre> linhas;
    for (; !qr.eof(); qr.next())
      linhas.push_back({qr.field("idMsg").asInt(), qr.field("idMsgSub").asInt(), qr.field("Mensagem").asString()});
    mensagensPre_ = std::make_unique<common::tCatalogoMensagensPre>(linhas);
  }
  return *mensagensPre_;
}

// Checks and builds the tokens for codes 6B, 60, E3, E6 and E4; each refusal sends its own error
// reply and returns false, and any other code passes unchanged.
bool tComandoVeiculo::aplicaTokens(Comando& c, std::int32_t rastreador) {
  switch (c.codMsg) {
    case kMensagemBinaria:
      if (c.Texto.empty() || c.IdMensagem == -1) {
        erro(c, "Telecomando (Mensagem Binária) incompleto"_cp);
        return false;
      }
      // This reply carries an empty code and IdSeqMsg -1, unlike the replies sent through erro.
      if (c.Texto.size() > kMaxMensagemBinaria) {
        respostas_.RetornaErroXML("Tag <Texto> inválida. O tamanho do campo deve ser inferior a 1024"_cp, "",
                                  c.referenciaTexto, 0, -1);
        return false;
      }
      // Example: Texto "OLA", IdMensagem 7 and ConfirmaRecebimento 1 give Token1 "26,3,OLA" and
      // Token2 "25,1,7#29,1,1".
      c.Token1 = token("26", c.Texto);
      c.Token2 = token("25", std::to_string(c.IdMensagem)) + "#29,1," + std::to_string(c.ConfirmaRecebimento);
      return true;

    case kMensagemPreDefinida: {
      if (c.IdMensagemPre == -1) {
        erro(c, "Telecomando (Mensagem Pre-Definida) incompleto");
        return false;
      }
      const tCatalogoRastreadores& catalogo = verifica_.Catalogo();
      if (!catalogo.AceitaMensagemPre(rastreador)) {
        erro(c, "Telecomando (Mensagem Pre-Definida) valido somente para os modelo de Rastreadores " +
                    catalogo.TextoModelosMensagemPre());
        return false;
      }
      // Ids group by eight: 250 is in group 31 and accepted, while 344 is in group 43 and refused.
      const std::int32_t grupo = c.IdMensagemPre / 8;
      if (c.IdMensagemPre < 0 || grupo < kPrimeiroGrupoPre || grupo > kUltimoGrupoPre) {
        erro(c, "Telecomando (Mensagem Pre-Definida) a token IdMensagemPre esta com um valor invalido");
        return false;
      }
      const common::LinhaMensagemPre* linha = mensagensPre().Procura(c.IdMensagemPre);
      if (!linha) {
        erro(c,
             "Telecomando (Mensagem Pre-Definida) a token IdMensagemPre nao foi encontra na lista de mensagens "
             "pre-definidas validas");
        return false;
      }
      // The catalogue's text replaces any TEXTO sent, and ConfirmaLeitura 0 makes armazena record
      // StsConfirmacao "N".
      c.Texto = linha->Mensagem;
      c.ConfirmaLeitura = 0;
      // The token declares length 3, and every accepted id from 248 to 343 has three digits.
      c.Token1 = "D5,3," + std::to_string(c.IdMensagemPre);
      c.Token2 = "29,1," + std::to_string(c.ConfirmaRecebimento);
      // Example: IdMensagemPre 250, ConfirmaRecebimento 0 and IdMensagem 9 give Token1 "D5,3,250"
      // and Token2 "29,1,0#25,1,9".
      if (c.IdMensagem != -1) c.Token2 += "#" + token("25", std::to_string(c.IdMensagem));
      return true;
    }

    case kTrocaOperadora:
      // Exactly one character is required, and only "1" or "2" passes; the second refusal replies
      // with no code or sequence.
      if (c.OperCelAOperar.size() != 1) {
        erro(c, "Campo operadora celular a comunicar não informada corretamente"_cp);
        return false;
      }
      if (c.OperCelAOperar != "1" && c.OperCelAOperar != "2") {
        respostas_.RetornaErroXML("Operadora celular desconhecida", "", c.referenciaTexto, 0, -1);
        return false;
      }
      c.Token1 = "E5,1," + c.OperCelAOperar;
      return true;

    case kLacreTemporizado:
      // Example: Tempo 600 gives "23,3,600".
      c.Token1 = token("23", std::to_string(c.Tempo));
      return true;

    case kParametrosComunicacao:
      // Code E4 drops the "#" forms that leElementos put in Token1 and Token2, giving "B0,..." and
      // "B1,...#CC,..."; a missing element leaves its part empty.
      c.Token1 = c.tokenIP;
      c.Token2 = c.tokenPorta + c.tokenOperacao;
      return true;

    default:
      return true;
  }
}

// A permitted vehicle is stored; a refused one gets an error reply with 308 when it sleeps and 301
// otherwise, and the loop goes on to the next vehicle.
bool tComandoVeiculo::enviaParaVeiculos(Comando& c) {
  for (const std::int32_t veiculo : c.veiculos.Terminais()) {
    if (c.codMsg == kMensagemLivre) {
      // A value missing from the request is refused at the first vehicle, before anything is
      // stored.
      if (c.Texto.empty() || c.IdMensagem == -1 || c.ConfirmaLeitura == -1) {
        erro(c, "Telecomando (Mensagem Livre) incompleto");
        return false;
      }
      // The text is filtered for the console type of the reference terminal before its length goes
      // into token 26, so the token counts the filtered text.
      c.Texto = FiltraTextoTerminal(c.Texto, TipoConsoleTerminal(dbZenthora_, c.referencia));
      c.Token1 = token("26", c.Texto);
      // Example: ConfirmaLeitura 1, IdMensagem 12 and ConfirmaRecebimento 0 give Token2
      // "24,1,1#25,2,12#29,1,0".
      c.Token2 = "24,1," + std::to_string(c.ConfirmaLeitura) + "#" + token("25", std::to_string(c.IdMensagem)) +
                 "#29,1," + std::to_string(c.ConfirmaRecebimento);
    }
    const Transmissao t = verifica_.VerificaTransmissao(c.codigo, veiculo);
    if (t.permitido) {
      armazena(c, veiculo, t);
      c.resultado = true;
    } else {
      if (t.sleep)
        erro(c,
             "RI (" + std::to_string(veiculo) +
                 ") esta em modo economia (ModoSleep) e nao é permitido o envio do telecomando"_cp,
             308);
      else
        erro(c,
             "RI (" + std::to_string(veiculo) + ") esta sem comunicacao GPRS e o telecomando (" + c.codigo +
                 ") nao e permitido envio em Satelite",
             301);
      c.resultado = false;
    }
  }
  return true;
}

// Stores one vehicle's command through spCmdAvulso, then the rows that depend on its sequence id:
// the sent message for free and pre-defined messages, and the operator change for code E3.
void tComandoVeiculo::armazena(Comando& c, std::int32_t veiculo, const Transmissao& t) {
  spCmdAvulso_.bindText("MSG_CmdAvulso", c.codigo)
      .bindInt("IdTerminal", veiculo)
      .bindText("Origem", cfg_.NOME_MR)
      .bindInt("DESABILITAR_GPRS", t.DESABILITAR_GPRS)
      .bindInt("IdUsuario", c.IdUsuario)
      .bindText("Token1", c.Token1)
      .bindText("Token2", c.Token2)
      .bindInt("IdSeqMsg", c.IdSeqMsg);
  spCmdAvulso_.open();
  // The first column of the first row is the stored command's sequence; with no row it is 0, and
  // the follow-up rows are still written with 0.
  const std::int32_t idSequencia = spCmdAvulso_.eof() ? 0 : spCmdAvulso_.field(std::size_t{0}).asInt();
  spCmdAvulso_.close();

  if (c.codMsg == kMensagemLivre)
    log("Enviando Mensagens Livre para IdTerminal[" + std::to_string(c.referencia) + "] IdSeqMsg[" +
        std::to_string(c.IdSeqMsg) + "] IdMensagem[" + std::to_string(c.IdMensagem) + "] Texto[" + c.Texto + "]");
  // Each stored vehicle moves IdSeqMsg on by one, so later replies and vehicles carry the next
  // number; sequenciaCabe already checked that the last vehicle's number fits.
  if (c.IdSeqMsg < std::numeric_limits<std::int32_t>::max()) ++c.IdSeqMsg;  // the last number ends no sequence

  if (c.codMsg == kMensagemLivre || c.codMsg == kMensagemPreDefinida) {
    // StsConfirmacao is "P" when the low byte of ConfirmaLeitura is non-zero; since leElementos
    // accepts only 0 to 9, that means any value but 0.
    spRecMensagemEnv_.bindInt("IdSequencia", idSequencia)
        .bindText("Texto", c.Texto)
        .bindText("StsConfirmacao", (c.ConfirmaLeitura & 0xFF) != 0 ? "P" : "N")
        .bindInt("StsConfReceb", c.ConfirmaRecebimento)
        .bindInt("IdMensagem", c.IdMensagem);
    spRecMensagemEnv_.execute();
  }
  if (c.codMsg == kTrocaOperadora) {
    db::Statement troca(dbZenthora_, sqlTrocaOperadoraCelular());
    // aplicaTokens already limited OperCelAOperar to "1" or "2", so this mapping covers every
    // value that can reach it.
    troca.bindInt("IdSequencia", idSequencia)
        .bindInt("IdTerminal", veiculo)
        .bindInt("OperadoraCelular", c.OperCelAOperar == "1" ? 1 : 2)
        .execute();
  }
}

}  // namespace kvt::telecmd
