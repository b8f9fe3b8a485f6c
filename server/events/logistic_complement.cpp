/*
 * Turns the hex-coded complement of a logistic tele-event into XML fragments, choosing a decoder
 * by the logistic event number. Complemento and ComplementoLogistico are the entry points: the
 * latter switches on the number to one Complemento* method, and each of those cuts fixed positions
 * out of the complement with Pedaco, converts them with hex or hexu and formats the result. A
 * failed conversion throws FalhaConversao, which that method catches. It then reports through
 * lista, and for some events through registra, and returns an empty or partial fragment. Each of
 * the three callbacks given to the constructor may be empty, and an empty one drops its output.
 */
#include "server/events/logistic_complement.h"

#include <cmath>
#include <cstdio>
#include <utility>

#include "platform/clock/clock.h"
#include "platform/text/cp1252.h"
#include "platform/text/date_time.h"
#include "platform/text/float_text.h"
#include "platform/text/trim.h"
#include "server/events/complement_hex.h"

namespace kvt::events {

using namespace kvt::text::literals;

namespace {

// Routine name passed as the first argument of every log_ call made through registra.
constexpr const char* kRotina = "TFPrincipal.Post2XML";

// A piece of the complement that cannot be converted (it is empty).
struct FalhaConversao {};

// Signed conversion of a piece. Throwing instead of returning an empty optional lets a decoder
// read many pieces in one try block and handle any failure in one place.
std::int32_t hex(std::string_view pedaco) {
  const auto v = HexParaInt(pedaco);
  if (!v) throw FalhaConversao{};
  return *v;
}

// Unsigned counterpart of hex, built on HexParaNum, with the same throwing rule.
std::uint32_t hexu(std::string_view pedaco) {
  const auto v = HexParaNum(pedaco);
  if (!v) throw FalhaConversao{};
  return *v;
}

template <class T>
std::string num(T v) {
  return std::to_string(v);
}

// Bit k of x as "0" or "1"; for example bit(4, 2) gives "1".
std::string bit(std::int64_t x, int k) { return num((x >> k) & 1); }

// Upper-case hex padded with zeros to at least `digitos` digits: hexMaiusculo(0x1234, 5) gives
// "01234". A longer value is not cut.
std::string hexMaiusculo(std::uint32_t v, int digitos) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*X", digitos, v);
  return buf;
}

// Default failure line sent to lista by the decoders that have no wording of their own, naming the
// event number, the raw complement and the terminal.
std::string erroGenerico(std::int32_t n, std::string_view c, std::int32_t t) {
  return "Erro ao processar o complemento do teleevento logístico "_cp + num(n) + ". ComplementoEvt = " +
         std::string(c) + "; IdTerminal = " + num(t);
}

// The caller passes the decimal digit plus one, so digit 0 maps to 1 and a missing digit to 0.
// Values above 4 give an empty text.
std::string textoTratamento(int tratamento) {
  switch (tratamento) {
    case 0: return "Falha no tratamento";
    case 1: return "Teleevento normal";
    case 2: return "Alerta";
    case 3: return "Alarme";
    case 4: return "Bloqueio";
    default: return {};
  }
}

// -1 marks a missing digit. Digits 6 to 9 give an empty text.
std::string textoArea(int area) {
  switch (area) {
    case -1: return "Falha no Tipo Area";
    case 0: return "Cerca de saída restrita"_cp;
    case 1: return "Cerca de entrada restrita";
    case 2: return "Cerca de patio";
    case 3: return "Cerca de passagem";
    case 4: return "Rota";
    case 5: return "Alvo";
    default: return {};
  }
}

// Reads the single character at `posicao` as a decimal digit. It yields nothing when the piece is
// empty or not in '0'..'9'.
std::optional<int> digitoDecimal(std::string_view c, int posicao) {
  const std::string_view d = Pedaco(c, posicao, posicao);
  if (d.empty() || d[0] < '0' || d[0] > '9') return std::nullopt;
  return d[0] - '0';
}

// Three texts per reception event. cabecalho starts the success log line, listado the lista
// failure line and registrado the log failure line; each is completed with the terminal.
struct TextosRecepcao {
  std::string cabecalho;
  std::string listado;     // followed by t + "]."
  std::string registrado;  // followed by t + "] +ComplementoEvt[" + c + "]"
};

// Maps event 169, 178 or 179 to its texts, held in function statics built once. Any other number
// gives nullptr, which ComplementoRecepcao turns into an empty result.
const TextosRecepcao* textosRecepcao(std::int32_t n) {
  static const TextosRecepcao ok{
      "Recebido TeleEvento Logistico[0x95] Evento[RECEPCAO_OK=169] para IdTerminal [",
      "Erro ao processar o complemento do teleevento logístico Evento[RECEPCAO_OK=169] para IdTerminal["_cp,
      "Erro ao processar complemento do TeleEvento Logistico[0x95] Evento[RECEPCAO_OK=169] para IdTerminal ["};
  static const TextosRecepcao timeout{
      "Recebido TeleEvento Logistico[0x95] Evento[TIMEOUT_RECEPCAO=178] para IdTerminal [",
      "Erro ao processar o complemento do teleevento logístico Evento[TIMEOUT_RECEPCAO=178] para IdTerminal["_cp,
      "Erro ao processar complemento do TeleEvento Logistico[0x95] Evento[TIMEOUT_RECEPCAO=178] para IdTerminal ["};
  static const TextosRecepcao falha{
      "Recebido TeleEvento Logistico[0x95] Evento[FALHA_PROCESSAMENTO=179] para IdTerminal para [",
      "Erro ao processar o complemento do teleevento logístico Evento[FALHA_PROCESSAMENTO=179] IdTerminal["_cp,
      "Erro ao processar complemento do  TeleEvento Logistico[0x95] Evento[FALHA_PROCESSAMENTO=179] para "
      "IdTerminal ["};
  switch (n) {
    case 169: return &ok;
    case 178: return &timeout;
    case 179: return &falha;
    default: return nullptr;
  }
}

// The alarm and event blocks of the Hyundai telemetry.
std::string blocosHyundai(std::int32_t b) {
  // Bits 0 to 4 of b are single alarm flags, followed by two-bit fields at bits 5–6 and 8–9. For b
  // = 0x123 the alarms read 1,1,0,0,0, ModoPotencia is 1 and ModoUsuario is 1.
  return "<AlarmesHyundai> "
         "<NivelBaixoLiqRefr> " + bit(b, 0) + " </NivelBaixoLiqRefr>"
         "<EngineCheck> " + bit(b, 1) + " </EngineCheck>"
         "<PressaoAltaOleoMotor> " + bit(b, 2) + " </PressaoAltaOleoMotor>"
         "<OleoHidrTempAlta> " + bit(b, 3) + " </OleoHidrTempAlta>"
         "<LiqRefrSuperAquec> " + bit(b, 4) + " </LiqRefrSuperAquec>"
         " </AlarmesHyundai> "
         "<EventosHyundai> "
         "<ModoPotencia> " + num((b >> 5) & 3) + " </ModoPotencia>"
         "<ModoUsuario> " + num((b >> 8) & 3) + " </ModoUsuario>"
         " </EventosHyundai> ";
}

// One engine-fault slot: bytes x, y, z from the characters at `inicio`.
std::string falhaMotor(std::string_view c, int inicio, std::int32_t b, int slot) {
  // Each of x, y and z comes from two hex characters, so each lies in 0..255.
  const std::int32_t x = hex(Pedaco(c, inicio, inicio + 1));
  const std::int32_t y = hex(Pedaco(c, inicio + 2, inicio + 3));
  const std::int32_t z = hex(Pedaco(c, inicio + 4, inicio + 5));
  // The top three bits of x become bits 16–18 of the SPN and its low five bits the FMI. For
  // example x = 0xA3, y = 0x12, z = 0x34 give SPN 0x51234, written "51234", and FMI 3, written
  // "03".
  const auto spn = static_cast<std::uint32_t>((x >> 5) * 65536 + y * 256 + z);
  const auto fmi = static_cast<std::uint32_t>(x & 31);
  const std::string k = num(slot);
  // Ativo<k> is bit k of the flag byte b, so a slot's activity flag and its fault share the same
  // index.
  return "<Ativo" + k + "> " + bit(b, slot) + " </Ativo" + k + ">" + "<SPN" + k + "> " + hexMaiusculo(spn, 5) +
         " </SPN" + k + ">" + "<FMI" + k + "> " + hexMaiusculo(fmi, 2) + " </FMI" + k + ">";
}

// The whole complement is the bit field. A complement that does not convert throws to
// ComplementoHyundai.
std::string hyundai193(std::string_view c) { return blocosHyundai(hex(c)); }

std::string hyundai194(std::string_view c) {
  // The flag byte sits after the three six-character slots. Slot 0 is read from position 13, slot
  // 1 from 7 and slot 2 from 1, so slot order runs backwards through the text.
  const std::int32_t b = hex(Pedaco(c, 19, 20));
  return "<FalhaMotorHyundai> " + falhaMotor(c, 13, b, 0) + falhaMotor(c, 7, b, 1) + falhaMotor(c, 1, b, 2) +
         "</FalhaMotorHyundai> ";
}

std::string hyundai195(std::string_view c) {
  std::string out = "<FalhaMaquinaHyundai> ";
  // Eight two-character pieces, taken from position 15 back to 1, each written unconverted and
  // followed by a space.
  for (int posicao = 15; posicao >= 1; posicao -= 2) {
    out += TextoElemento(Pedaco(c, posicao, posicao + 1));  // copied as written, so escaped
    out += ' ';
  }
  return out + "</FalhaMaquinaHyundai>";
}

std::string hyundai196(std::string_view c) {
  // The alarm/event bits come from the 16-bit value at 29..32, while f re-reads only its first
  // byte (29..30). So bits 2–5 and 6 of f are bits 10–13 and 14 of that value.
  std::string out = blocosHyundai(hex(Pedaco(c, 29, 32))) + " <InfoPeriodicasHyundai> ";
  const std::int32_t f = hex(Pedaco(c, 29, 30));
  // Fuel level scales a 0..15 field where 12 is full: a field of 6 gives lround(50.0) = 50, and 15
  // gives 125.
  out += "<NivelCombustivel> " + num(std::lround(((f >> 2) & 15) * 100 / 12.0)) + " </NivelCombustivel> ";
  out += "<ComunicacaoCLP> " + bit(f, 6) + " </ComunicacaoCLP> ";
  const std::int32_t e = hex(Pedaco(c, 25, 28));
  // 65535 marks efficiency as absent, and then neither Eficiencia nor the three time counters are
  // written. The counters are still read, so a bad piece there still fails the whole event.
  const bool comEficiencia = e != 65535;
  if (comEficiencia) out += "<Eficiencia> " + num(e) + " </Eficiencia> ";
  out += "<Horimetro> " + num(hex(Pedaco(c, 21, 24)) & 65535) + " </Horimetro> ";
  // Six hex characters give at most 24 bits, so the mask keeps each value as read.
  const std::int32_t potenciaH = hex(Pedaco(c, 15, 20)) & 16777215;
  const std::int32_t potenciaS = hex(Pedaco(c, 9, 14)) & 16777215;
  const std::int32_t usuarioM = hex(Pedaco(c, 3, 8)) & 16777215;
  if (comEficiencia) {
    out += "<TempoPotenciaH> " + num(potenciaH) + " </TempoPotenciaH> ";
    out += "<TempoPotenciaS> " + num(potenciaS) + " </TempoPotenciaS> ";
    out += "<TempoUsuarioM> " + num(usuarioM) + " </TempoUsuarioM> ";
  }
  // Signal is a five-bit value scaled to percent: 31 gives 100 and 15 gives lround(48.39) = 48.
  out += "<SinalGSM> " + num(std::lround((hex(Pedaco(c, 1, 2)) & 31) * 100 / 31.0)) + " </SinalGSM> ";
  return out + " </InfoPeriodicasHyundai> ";
}

}  // namespace

tComplementoEvento::tComplementoEvento(RegistroLog log, ListaAtividades lista, PesquisaAlvo pesquisaAlvo)
    : log_(std::move(log)), lista_(std::move(lista)), pesquisaAlvo_(std::move(pesquisaAlvo)) {}

// Sends a message to the log callback under kRotina; with no callback the message is dropped.
void tComplementoEvento::registra(const std::string& mensagem) const {
  if (log_) log_(kRotina, mensagem);
}

// Sends a line to the listing callback, or drops it when none was given.
void tComplementoEvento::lista(const std::string& linha) const {
  if (lista_) lista_(linha);
}

std::string tComplementoEvento::Complemento(std::string_view codigoEvento, std::int32_t numeroLogistico,
                                            std::string_view complemento, std::int32_t terminal,
                                            std::int32_t indicadorSolar) const {
  std::string out;
  // For event code "92" the raw complement is first copied verbatim inside <Complemento>. Any
  // other code gives only the decoded part.
  if (codigoEvento == "92") out = "<Complemento>" + std::string(complemento) + "</Complemento>";
  return out + ComplementoLogistico(numeroLogistico, complemento, terminal, indicadorSolar);
}

std::string tComplementoEvento::ComplementoLogistico(std::int32_t n, std::string_view c, std::int32_t t,
                                                     std::int32_t indicadorSolar) const {
  // Every logistic number not listed yields an empty string. So does a solar number when
  // indicadorSolar is zero or negative.
  switch (n) {
    case 4: case 5: case 13: case 14: case 24: case 25:
      return ComplementoReferencia(n, c, t);
    case 22: case 23:
      return ComplementoTratamentoArea(n, c);
    case 53:
      return ComplementoTemperatura(n, c, t);
    case 113: case 114: case 132: case 133: case 134: case 135: case 138:
      return indicadorSolar > 0 ? ComplementoRastreadorSolar(n, c, t) : std::string();
    case 120: case 121: case 122: case 123:
      return ComplementoOrdemAlvo(n, c, t);
    case 124: case 125:
      return ComplementoResultadoAlvo(n, c, t);
    case 148: case 149:
      return ComplementoSequenciaMensagem(n, c, t);
    case 169: case 178: case 179:
      return ComplementoRecepcao(n, c, t);
    case 184:
      return ComplementoInfracao(n, c, t);
    case 193: case 194: case 195: case 196:
      return ComplementoHyundai(n, c, t);
    default:
      return {};
  }
}

std::string tComplementoEvento::ComplementoReferencia(std::int32_t n, std::string_view c, std::int32_t t) const {
  try {
    // The whole complement is one hex number; for example "1A" gives <Referencia>26</Referencia>.
    return "<Referencia>" + num(hex(c)) + "</Referencia>";
  } catch (const FalhaConversao&) {
    lista(erroGenerico(n, c, t));
    return {};
  }
}

std::string tComplementoEvento::ComplementoTratamentoArea(std::int32_t n, std::string_view c) const {
  // Failures here go to lista with a timestamp and never stop decoding. A missing digit just
  // selects the failure text.
  const auto erro = [&](const char* parte) {
    lista("[" + text::dateTimeToStr(clk::now()) + "] Erro ao obter complemento (" + parte +
          ") do teleevento logístico nr. "_cp + num(n) + " (Entrada de Area). ComplementoEvt = " + std::string(c));
  };
  const auto digitoTratamento = digitoDecimal(c, 1);
  if (!digitoTratamento) erro("Tratamento");
  // Digit 2 gives tratamento 3, "Alarme"; a missing digit gives 0, "Falha no tratamento".
  const int tratamento = digitoTratamento ? *digitoTratamento + 1 : 0;
  std::string out = "<Tipo_Tratamento>" + textoTratamento(tratamento) + "</Tipo_Tratamento>";
  const auto digitoArea = digitoDecimal(c, 2);
  if (!digitoArea) erro("Tipo_Area");
  // The area digit is used as is: '4' gives "Rota", and a missing digit gives -1 and its failure
  // text.
  const int area = digitoArea ? *digitoArea : -1;
  return out + "<Tipo_Area>" + textoArea(area) + "</Tipo_Area>";
}

std::string tComplementoEvento::ComplementoTemperatura(std::int32_t n, std::string_view c, std::int32_t t) const {
  try {
    // Position 14 is one hex character of flags: bit 0 is validity, bit 1 is control and the bits
    // from 2 up are the technology.
    const std::uint32_t a = hexu(Pedaco(c, 14, 14));
    std::string out = " <Temperatura_Validade> " + bit(a, 0) + " </Temperatura_Validade> " +
                      " <Temperatura_Controle> " + bit(a, 1) + " </Temperatura_Controle> " +
                      " <Temperatura_Tecnologia> " + num((a >> 2) & 63) + " </Temperatura_Tecnologia> ";
    const std::uint32_t v = hexu(Pedaco(c, 9, 12));
    // Four hex characters are read as a signed 16-bit value in tenths. 0x00FA gives 25.0, and
    // 0xFF9C (65436) gives -100, passed on as -10.0.
    const std::int64_t s16 = v < 32768 ? static_cast<std::int64_t>(v) : static_cast<std::int64_t>(v) - 65536;
    out += " <Temperatura_Valor> " + text::floatToStr(static_cast<double>(s16) / 10) + " </Temperatura_Valor> ";
    // Cast to unsigned, so a negative result of hex prints as its unsigned 32-bit value.
    out += " <Temperatura_Intervalo> " + num(static_cast<std::uint32_t>(hex(Pedaco(c, 1, 8)))) +
           " </Temperatura_Intervalo> ";
    out += " <Temperatura_AcaoAlarme> " + num(hex(Pedaco(c, 15, 15)) & 255) + " </Temperatura_AcaoAlarme> ";
    out += " <Temperatura_Codigo> " + num(hex(Pedaco(c, 16, 16)) & 255) + " </Temperatura_Codigo> ";
    return out;
  } catch (const FalhaConversao&) {
    lista(erroGenerico(n, c, t));
    return {};
  }
}

std::string tComplementoEvento::ComplementoRastreadorSolar(std::int32_t n, std::string_view c,
                                                           std::int32_t t) const {
  try {
    // Position 2 packs two 2-bit fields, the supply in bits 0–1 and the charger in bits 2–3. So
    // 0xB gives Alimentacao 3 and Carregador 2.
    const std::int32_t alimentacao = hex(Pedaco(c, 2, 2));
    // All pieces are converted while the array is built, so one bad piece throws before anything
    // is written and the event yields an empty string. Voltages are tenths: 0x0082 (130) becomes
    // 13.0 in formatFixed7_1's format.
    const std::pair<const char*, std::string> valores[] = {
        {"Tensao_Bat", text::formatFixed7_1(hex(Pedaco(c, 13, 16)) / 10.0)},
        {"Tensao_Painel", text::formatFixed7_1(hex(Pedaco(c, 9, 12)) / 10.0)},
        {"Corrente_Bat", num(hex(Pedaco(c, 5, 8)))},
        {"Temperatura", num(hex(Pedaco(c, 3, 4)))},
        {"Alimentacao", num(alimentacao & 3)},
        {"Carregador", num((alimentacao & 12) / 4)},
        {"Nivel_Bateria", TextoElemento(Pedaco(c, 1, 1))},  // copied as written, so escaped
    };
    std::string out;
    // Each pair becomes an element named RISOLAR_<name>, in array order.
    for (const auto& [nome, valor] : valores)
      out += std::string(" <RISOLAR_") + nome + "> " + valor + " </RISOLAR_" + nome + "> ";
    return out;
  } catch (const FalhaConversao&) {
    lista(erroGenerico(n, c, t));
    return {};
  }
}

// Writes the target order number and then a name. When the lookup callback exists and returns a
// name for (terminal, target), that name is written escaped; otherwise a fixed NAO IDENTIFICADO
// text with the number.
std::string tComplementoEvento::ElementoAlvo(std::int32_t alvo, std::int32_t terminal) const {
  const std::string out = "<OrdemEnvioAlvo> " + num(alvo) + " </OrdemEnvioAlvo> ";
  const std::optional<std::string> nome = pesquisaAlvo_ ? pesquisaAlvo_(terminal, alvo) : std::nullopt;
  if (nome) return out + "<Nome_Alvo> " + TextoElemento(*nome) + " </Nome_Alvo>";
  return out + "<Nome_Alvo> ALVO NR. " + num(alvo) + " NAO IDENTIFICADO " + " </Nome_Alvo>";
}

std::string tComplementoEvento::ComplementoOrdemAlvo(std::int32_t n, std::string_view c, std::int32_t t) const {
  std::int32_t alvo = 0;
  try {
    // On failure alvo stays 0, so after the failure is listed the event still renders a target
    // element for 0.
    alvo = hex(Pedaco(c, 1, 8));
  } catch (const FalhaConversao&) {
    lista(erroGenerico(n, c, t));
  }
  return ElementoAlvo(alvo, t);
}

std::string tComplementoEvento::ComplementoResultadoAlvo(std::int32_t n, std::string_view c, std::int32_t t) const {
  const auto sufixo = [&] {
    return num(n) + ". ComplementoEvt = " + std::string(c) + "; IdTerminal = " + num(t);
  };
  std::int32_t alvo = 0;
  try {
    // Target id and result are read in separate try blocks, so a bad target still keeps a good
    // result and the other way round. Each failure leaves its value at 0.
    alvo = hex(Pedaco(c, 3, 8));
  } catch (const FalhaConversao&) {
    lista("Erro ao obter IdAlvo do complemento do teleevento logístico nr. "_cp + sufixo());
  }
  std::int32_t resultado = 0;
  try {
    resultado = hex(Pedaco(c, 1, 2));
  } catch (const FalhaConversao&) {
    lista("Erro ao obter Resultado_Operacao do complemento do teleevento logístico nr. "_cp + sufixo());
  }
  return ElementoAlvo(alvo, t) + " <Resultado_Operacao> " + num(resultado) + " </Resultado_Operacao>";
}

std::string tComplementoEvento::ComplementoSequenciaMensagem(std::int32_t n, std::string_view c,
                                                             std::int32_t t) const {
  // An 8-character complement (after trimming) uses the short layout, and any other length the
  // long one. Positions shift by 8: 7/5 versus 15/13.
  const bool curto = text::trim(c).size() == 8;
  std::string out;
  try {
    const int p = curto ? 7 : 15;
    const std::int32_t b = hex(Pedaco(c, p, p + 1));
    // Bit 7 of the byte is inverted into TipoMsg (clear gives 1), and the low seven bits are the
    // arrival sequence. So 0x85 gives TipoMsg 0 and SequenciaChegada 5.
    out += ((b >> 7) & 1) == 0 ? " <TipoMsg> 1 </TipoMsg>" : " <TipoMsg> 0 </TipoMsg>";
    out += " <SequenciaChegada> " + num(b & 127) + " </SequenciaChegada>";
    // Only 149 adds the departure sequence. If that piece fails, the elements already written are
    // still returned, since out lives outside the try.
    if (n == 149) {
      const int q = curto ? 5 : 13;
      out += " <SequenciaSaida> " + num(hex(Pedaco(c, q, q + 1))) + " </SequenciaSaida>";
    }
  } catch (const FalhaConversao&) {
    lista(erroGenerico(n, c, t));
  }
  return out;
}

std::string tComplementoEvento::ComplementoRecepcao(std::int32_t n, std::string_view c, std::int32_t t) const {
  const TextosRecepcao* textos = textosRecepcao(n);
  // A number without texts yields an empty string before any parsing.
  if (!textos) return {};
  const int tamanho = static_cast<int>(c.size());
  try {
    // Both values are counted from the end of the complement: the last two characters are the
    // message type and the two before them the confirmation id. For a complement ending in "0C07",
    // tipo is 7 and confirmacao 12.
    const std::uint32_t tipo = hexu(Pedaco(c, tamanho - 1, tamanho));
    const std::uint32_t confirmacao = hexu(Pedaco(c, tamanho - 3, tamanho - 2));
    // Success is logged as well as rendered.
    registra(textos->cabecalho + num(t) + "] TipoMensagem[" + num(tipo) + "] IdMsgConfirmacao[" +
             num(confirmacao) + "]");
    return " <TipoMensagem> " + num(tipo) + " </TipoMensagem>" + " <IdMsgConfirmacao> " + num(confirmacao) +
           " </IdMsgConfirmacao>";
  } catch (const FalhaConversao&) {
    // A failure goes to both outputs: a short line to lista and a line carrying the raw complement
    // to the log.
    lista(textos->listado + num(t) + "].");
    registra(textos->registrado + num(t) + "] +ComplementoEvt[" + std::string(c) + "]");
    return {};
  }
}

std::string tComplementoEvento::ComplementoInfracao(std::int32_t n, std::string_view c, std::int32_t t) const {
  // Shared tail of the received, processed and error log lines.
  const std::string codigo = "[CODIGO=" + num(n) + "] para IdTerminal para [" + num(t) + "]";
  registra("Recebido TeleEvento Logistico[0x95] Evento Telemetria Trovik " + codigo);
  try {
    // The type at position 6 decides which pieces are read. Types 0 and 1 take the maximum from
    // 9..10 as is, type 2 multiplies it by 100 ("1E" gives 3000), and higher types leave it 0.
    // Types 3 and 4 skip the duration at 13..16; every other type reads it.
    const std::uint32_t tipo = hexu(Pedaco(c, 6, 6));
    std::uint32_t valor = 0;
    if (tipo <= 1) valor = hexu(Pedaco(c, 9, 10));
    if (tipo == 2) valor = hexu(Pedaco(c, 9, 10)) * 100;
    const std::uint32_t duracao = tipo == 3 || tipo == 4 ? 0 : hexu(Pedaco(c, 13, 16));
    const std::string out = "<TipoInfracao> " + num(tipo) + " </TipoInfracao>" + "<ValorMaximoMedido> " +
                            num(valor) + " </ValorMaximoMedido> " + "<DuracaoInfracao>" + num(duracao) +
                            "</DuracaoInfracao> ";
    // The processed line is logged only after every piece has converted.
    registra("Processado TeleEvento Logistico[0x95] Evento Telemetria Trovik " + codigo);
    return out;
  } catch (const FalhaConversao&) {
    lista("Erro ao processar o complemento do teleevento logístico Evento Telemetria Trovik [CODIGO="_cp + num(n) +
          "] IdTerminal[" + num(t) + "].");
    registra("Erro ao processar complemento do TeleEvento Logistico[0x95] Evento Telemetria Trovik [CODIGO=" +
             num(n) + "] para IdTerminal [" + num(t) + "] +ComplementoEvt[" + std::string(c) + "]");
    return {};
  }
}

std::string tComplementoEvento::ComplementoHyundai(std::int32_t n, std::string_view c, std::int32_t t) const {
  // The received line is logged before decoding, whatever the outcome.
  registra("Recebido TeleEvento Logistico[0x95] Evento Telemetria Hyundai [CODIGO=" + num(n) +
           "] para IdTerminal para [" + num(t) + "]");
  try {
    // Each decoder builds its whole string before returning, so a conversion failure inside one
    // yields an empty result rather than a partial one.
    switch (n) {
      case 193: return hyundai193(c);
      case 194: return hyundai194(c);
      case 195: return hyundai195(c);
      case 196: return hyundai196(c);
      default: return {};
    }
  } catch (const FalhaConversao&) {
    lista("Erro ao processar o complemento do teleevento logístico Evento Telemetria Hyundai [CODIGO="_cp + num(n) +
          "] IdTerminal[" + num(t) + "].");
    registra("Erro ao processar complemento do  TeleEvento Logistico[0x95]Evento Telemetria Hyundai [CODIGO=" +
             num(n) + "]  para IdTerminal [" + num(t) + "] +ComplementoEvt[" + std::string(c) + "]");
    return {};
  }
}

}  // namespace kvt::events
