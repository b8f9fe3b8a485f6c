/*
 * Sends simulated telecommand documents through the session at a fixed interval until a second
 * click or a disconnection stops it. Starting resets the sequence and the per-minute count and,
 * with all vehicles asked for, loads the terminal ids from the central's vehicle table. Each tick
 * then reads the fields through campos_, so edits in the view apply to the next document, and
 * formats one document from the simulator model for enviaDocumentoDireto.
 */
#include "client/simulador.h"

#include <exception>
#include <stdexcept>

#include "client/compositor.h"
#include "client/formato.h"
#include "client/modelos_telecomando.h"
#include "client/sessao_cliente.h"
#include "platform/clock/clock.h"
#include "platform/db/db.h"
#include "platform/text/cp1252.h"
#include "platform/text/date_time.h"

namespace kvt::cliente {

using namespace text::literals;

namespace {

// The vehicles the simulator goes through, in the table's order.
const db::SqlText& sqlVeiculosSimulador() {
  static const db::SqlText sql{"select IdTerminal\r\nfrom tVeiculo", "SELECT IdTerminal FROM tVeiculo"};
  return sql;
}

// A number field of the simulator, read or refused with the field's name.
std::int32_t inteiroDoCampo(const std::string& texto, const char* campo) {
  try {
    // StrToInt's ErroFormato is thrown again with the field's name, so the error box tells which
    // field was wrong.
    return StrToInt(texto);
  } catch (const ErroFormato&) {
    throw ErroFormato("Simulador de Telecomandos, campo \"" + std::string(campo) + "\": " + TextoInteiroInvalido(texto));
  }
}

}  // namespace

SimuladorTeleCmd::SimuladorTeleCmd(SessaoCliente& sessao, std::function<Campos()> campos, QObject* parent)
    : QObject(parent), sessao_(sessao), campos_(std::move(campos)) {
  // An exception from a tick becomes the session's error box while the timer keeps running, so a
  // bad field repeats the box at each interval.
  connect(&tmrSimuladorTeleCmd_, &QTimer::timeout, this, [this] {
    try {
      tmrSimuladorTeleCmdTimer();
    } catch (const std::exception& e) {
      emit sessao_.erro("KVTClient", e.what());
    }
  });
  // disconnecting stops the simulator
  connect(&sessao_, &SessaoCliente::estadoMudou, this, [this] {
    if (!sessao_.conectado() && rodando()) para();
  });
}

void SimuladorTeleCmd::btnIniciarSimulacaoClick(const std::string& intervalo, bool todos) {
  if (rodando()) {
    para();
    return;
  }
  seq_ = 1;
  contMinuto_ = 0;
  inicioMinuto_ = clk::tickCount();
  const std::int32_t ms = inteiroDoCampo(intervalo, "Intervalo entre TeleCmd em mili segundos");
  // The sequence and minute counters are already reset here; an interval at or below
  // kIntervaloMinimoMs returns with the simulator still stopped and no message.
  if (ms <= kIntervaloMinimoMs) return;
  todos_ = todos;
  veiculos_.clear();
  veiculoAtual_ = 0;
  if (todos_) {
    db::Connection* banco = sessao_.dbZenthora();
    if (!banco)
      throw std::runtime_error(
          "A tabela de veículos da central não está disponível: configure dbZenthora na seção BANCOS de KVTCLIENT.INI"_cp);
    db::Statement q(*banco, sqlVeiculosSimulador());
    q.open();
    for (; !q.eof(); q.next()) veiculos_.push_back(q.field(std::size_t{0}).asInt64());
    if (veiculos_.empty()) throw std::runtime_error("A tabela de veículos da central está vazia"_cp);
  }
  tmrSimuladorTeleCmd_.start(ms);
  emit estadoMudou();
}

void SimuladorTeleCmd::para() {
  tmrSimuladorTeleCmd_.stop();
  veiculos_.clear();
  emit estadoMudou();
}

void SimuladorTeleCmd::tmrSimuladorTeleCmdTimer() {
  const Campos c = campos_();
  std::int64_t idTerminal = 0;
  if (todos_ && !veiculos_.empty()) {
    idTerminal = veiculos_[veiculoAtual_];
    // Round robin over the table's rows: with three vehicles the ticks use indices 0, 1, 2, 0 and
    // so on.
    veiculoAtual_ = (veiculoAtual_ + 1) % veiculos_.size();
  } else {
    idTerminal = inteiroDoCampo(c.IdTerminal, "IdTerminal");
  }
  // The entry follows the sequence: seq_ 1 picks entry 1 and seq_ 11 picks entry 0; only the
  // entry's first two characters go into the document.
  const std::string& entrada =
      ListasTelecomando::listas().rotacaoSimulador[static_cast<std::size_t>(seq_) % 11];
  const std::string documento =
      Formata(ModelosTelecomando::preparados().Simulador,
              {std::int64_t{seq_}, c.Origem, c.Destino, entrada.substr(0, 2), text::dateTimeToStr(clk::now()),
               idTerminal});
  sessao_.enviaDocumentoDireto(documento);
  ++seq_;
  ++contMinuto_;
  const std::uint32_t agora = clk::tickCount();
  // The figure shown is the count sent since the window began, taken once more than kMinutoMs has
  // passed; the next tick starts a new window.
  if (clk::ticksBetween(inicioMinuto_, agora) > kMinutoMs) {
    inicioMinuto_ = agora;
    media_ = std::to_string(contMinuto_);
    contMinuto_ = 0;
    emit mediaMudou();
  }
}

}  // namespace kvt::cliente
