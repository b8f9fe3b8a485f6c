/*
 * Implements the polling timer and the backlog monitor for the two event tables.
 * ProcessFromDatabase rotates among the control pass, the event pass and queued telecommands; each
 * pass reads rows past its position in EstadoServidor, moves that position row by row, hands
 * filtered Posts to CanalEventos and stops early when the position moves under it. The monitor
 * corrects positions, raises alerts and requests a pause; the pause answer seen by the event pass
 * leads to truncation, possibly deferred until the outbound buffer empties. Positions are shared
 * with the channel's flush, which commits or rewinds them.
 */
#include "server/events/event_polling.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/clock/clock.h"
#include "platform/ini/ini_file.h"
#include "platform/text/cp1252.h"
#include "server/events/complement_hex.h"
#include "server/events/post_format.h"

namespace kvt::events {

using namespace kvt::text::literals;

namespace {

constexpr const char* kRotinaTimer = "TFPrincipal.ProcessFromDatabase";
constexpr const char* kRotinaCtrl = "TFPrincipal.processEvtCtrl";
constexpr const char* kRotinaEvt = "TFPrincipal.processEvt";
constexpr const char* kRotinaMonitor = "TFPrincipal.tmrMonitorAcumuloTimer";
constexpr const char* kSecaoControle = "CONTROLE";
constexpr const char* kChavePosicao = "ULTIMO_NUM_SEQ_PROCESSADO";
constexpr const char* kChavePosicaoCtrl = "ULTIMO_NUM_SEQ_PROCESSADO_CTRL";

constexpr std::int32_t kEventoStatus = 0x81;
constexpr std::int32_t kEventoCallProgress = 0x8C;
constexpr std::int32_t kEventoLogistico = 0x95;
constexpr std::int32_t kEventoParado = 0xD2;
constexpr int kLinhasPorComando = 5;
constexpr std::uint32_t kIntervaloPausasMs = 60000;

std::uint32_t u32(std::int32_t v) { return static_cast<std::uint32_t>(v); }

}  // namespace

// Zero or negative configured values fall back to one second.
int IntervaloPollingMs(const runtime::tConfiguracao& cfg) {
  return cfg.Intervalo_Polling_ms > 0 ? cfg.Intervalo_Polling_ms : 1000;
}

// The first text has no ORDER BY and reads with NOLOCK, so lePassagem sorts the rows itself; the
// second orders and limits. The table name is pasted into the text as given.
db::SqlText sqlLeituraEventos(std::string_view tabela, std::int32_t linhas) {
  const std::string t(tabela);
  const std::string n = std::to_string(linhas);
  return {"SELECT TOP " + n + " NumSeq, Post\r\nFROM " + t + " WITH (NOLOCK)\r\nWHERE NumSeq >:NumSeq ",
          "SELECT NumSeq, Post FROM " + t + " WHERE NumSeq > :NumSeq ORDER BY NumSeq LIMIT " + n};
}

db::SqlText sqlUltimoNumSeq(std::string_view tabela) {
  const std::string t(tabela);
  return {"SELECT TOP 1 NumSeq\r\nFROM " + t + "\r\nORDER BY NumSeq DESC",
          "SELECT NumSeq FROM " + t + " ORDER BY NumSeq DESC LIMIT 1"};
}

// The first dialect uses TRUNCATE, the second DELETE FROM.
db::SqlText sqlApagaEventos(std::string_view tabela) {
  const std::string t(tabela);
  return {"TRUNCATE TABLE " + t, "DELETE FROM " + t};
}

// These register statements for the tEvtPost02 tables with 100 rows; the passes build their own
// from tabela_, tabelaCtrl_ and linhasPorLeitura.
KVT_SQL_COMPOSED(sqlLeituraEventos, sqlLeituraEventos("tEvtPost02", 100));
KVT_SQL_COMPOSED(sqlUltimoNumSeq, sqlUltimoNumSeq("tEvtPost02"));
KVT_SQL_COMPOSED(sqlApagaEventos, sqlApagaEventos("tEvtPostCtrl02"));

KVT_SQL(sqlGeraAlertaGenerico, "exec spGeraAlertaGenerico :IdTerminal, :FusoHorario, :IdOcorrencia",
        "exec spGeraAlertaGenerico :IdTerminal, :FusoHorario, :IdOcorrencia");

tLeituraEventos::tLeituraEventos(DependenciasLeitura d)
    : d_(std::move(d)),
      retorno_(d_.dbZenthora, d_.logs,
               [this](const std::string& post) {
                 // the status documents name the vehicle of their telecommand
                 std::int32_t terminal = 0;
                 // Documents raised by status feedback are queued under linhaEmCurso_, so they
                 // commit with the row being processed; a missing or non-hex field 21 gives
                 // terminal 0.
                 if (const ValorCampo campo = ObtemCampoPost(post, "21")) terminal = HexParaInt(campo.valor).value_or(0);
                 d_.canal.Enfileira_Post_Envio(post, linhaEmCurso_, terminal);
               }),
      tabela_(runtime::TabelaEventos(d_.cfg.NOME_MR)),
      tabelaCtrl_(runtime::TabelaEventosCtrl(d_.cfg.NOME_MR)) {}

void tLeituraEventos::log(std::string_view rotina, std::string_view mensagem, bool erro, bool mostra) {
  d_.logs.log(rotina, mensagem, erro, mostra);
}

std::int32_t tLeituraEventos::linhasPorLeitura() const {
  // A value of 0 or below reads 100 rows per pass.
  return d_.cfg.Eventos_Por_Leitura > 0 ? d_.cfg.Eventos_Por_Leitura : 100;
}

void tLeituraEventos::ProcessFromDatabase() {
  // Marking life first keeps the watchdog fed even when the tick's job is long.
  d_.sinal.marca(clk::tickCount());
  // A deferred truncation is settled before this tick reads anything.
  if (truncamentoPendente_) resolveTruncamentoPendente();
  switch (vezProcessamento_) {
    case 0: processEvtCtrl(); break;
    case 1: processEvt(); break;
    default: {
      // Up to Comandos_Por_Ciclo telecommands, at least one, stopping as soon as none is taken.
      const int comandos = d_.cfg.Comandos_Por_Ciclo > 0 ? d_.cfg.Comandos_Por_Ciclo : 1;
      for (int i = 0; i < comandos; ++i)
        if (!d_.canal.tratarTelecmd()) break;
      break;
    }
  }
  // Turns go 0, 1, 2, 0; an exception out of processEvt skips this advance, so the next tick
  // retries the event pass.
  vezProcessamento_ = (vezProcessamento_ + 1) % 3;
  if (d_.cfg.Descarga_Fim_Passagem == 1) d_.canal.DescarregaFimPassagem();
}

void tLeituraEventos::processEvtCtrl() {
  try {
    lePassagem(true);
  } catch (const db::DbError& e) {
    // The positions in KORVATEL.INI are those of the last complete delivery,
    // so a restart reads the unread rows again.
    log(kRotinaTimer,
        "Falha no processamento da tabela qrProcessCtrlFromDatabase  NumSeqCtrl[" +
            std::to_string(d_.estado.UltimoNumSeqProcessadoCtrl) +
            "], tabela será fechada e processada novamente dentro de 1 segundo ["_cp + e.what() + "]",
        true, false);
    // Without a termina callback the error is only logged and the turn moves on.
    if (d_.termina) d_.termina(1);
  }
}

void tLeituraEventos::processEvt() { lePassagem(false); }

void tLeituraEventos::lePassagem(bool controle) {
  // Rechecked before each row because a telecommand or a queued Post can start a flush or leave no
  // connection open.
  const auto podeLer = [this] { return !d_.estado.EnviandoBuffer && d_.canal.HaConexaoAberta(); };
  if (!podeLer()) return;  // events wait in the tables
  // The operators' lists follow the refresh counters; a database error
  // surfaces here, before anything of the pass is read.
  if (visibilidadePorConexao()) d_.visibilidade->Atualiza();
  // A reference into the shared state, so the flush's rewinds and the log-in's moves are seen
  // here.
  std::int32_t& posicao = controle ? d_.estado.UltimoNumSeqProcessadoCtrl : d_.estado.UltimoNumSeqProcessado;

  std::vector<std::pair<std::int32_t, std::string>> linhas;
  {
    // The rows are copied out and the statement released before any row is handled, since handling
    // runs other statements.
    db::Statement qr(d_.dbBase, sqlLeituraEventos(controle ? tabelaCtrl_ : tabela_, linhasPorLeitura()));
    qr.bindInt("NumSeq", posicao);
    qr.open();
    linhas.reserve(qr.rowCount());
    for (; !qr.eof(); qr.next()) linhas.emplace_back(qr.field("NumSeq").asInt(), qr.field("post").asString());
  }
  // Rows are taken in ascending NumSeq whatever order the database used.
  std::stable_sort(linhas.begin(), linhas.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

  int n = 0;
  for (const auto& [numSeq, post] : linhas) {
    if (!podeLer()) break;
    d_.sinal.marca(clk::tickCount());
    // n restarts at 0 on the sixth row, so one telecommand runs before rows 6, 12, 18 of the pass.
    if (++n > kLinhasPorComando) {
      log(controle ? kRotinaCtrl : kRotinaEvt,
          "Processados " + std::to_string(n) + "Eventos - vamos processar 1 comando");
      const std::int32_t antes = posicao;
      d_.canal.tratarTelecmd();
      n = 0;
      // The command's reply may have started a flush, or one that failed
      // rewound the position, or a log-in moved it back: the pass stops here
      // and the rows are read again from where the position now is.
      if (posicao != antes || !podeLer()) break;
    }
    // The position moves before the row is handed on; the checks in passagemControle and
    // passagemEventos detect whether it was rewound or reset afterwards.
    posicao = numSeq;
    linhaEmCurso_ = {controle, numSeq};
    ++d_.estado.EventosLidos;

    std::int32_t codigo = 0;
    std::string textoCodigo;
    // The event code is the hex field 5, 0 when missing or not hex; its text is kept for the log.
    if (const ValorCampo campo = ObtemCampoPost(post, "5")) {
      textoCodigo = std::string(campo.valor);
      codigo = HexParaInt(campo.valor).value_or(0);
    }
    std::int32_t terminal = 0;
    if (const ValorCampo campo = ObtemCampoPost(post, "21")) terminal = HexParaInt(campo.valor).value_or(0);

    const bool continua = controle ? passagemControle(numSeq, codigo, textoCodigo, terminal, post)
                                   : passagemEventos(numSeq, codigo, terminal, post);
    if (!continua) break;
    // Unless a truncation restarted the count, the row is done.
    if (posicao == numSeq) d_.canal.LinhaConcluida({controle, numSeq});
  }
}

bool tLeituraEventos::visibilidadePorConexao() const {
  // Per-connection filtering needs the visibility object and a Visibilidade_Global other than 1.
  return d_.visibilidade != nullptr && d_.cfg.Visibilidade_Global != 1;
}

bool tLeituraEventos::encaminhavel(std::int32_t codigo, std::int32_t terminal, const std::string& post) {
  // In integration mode nothing is forwarded; otherwise, without per-connection filtering, only
  // vehicles of the logged-in user pass.
  if (d_.estado.Integracao || !EventoPermitido(codigo, post)) return false;
  return visibilidadePorConexao() || d_.listaVeiculo.VeiculoVisivel(terminal, d_.estado.IdUsuarioLogado);
}

// The tests after each hand-on stop the pass when the position went back
// under it: a flush that failed inside the hand-on rewound it, or a
// truncation restarted it at 0.
bool tLeituraEventos::passagemControle(std::int32_t numSeq, std::int32_t codigo, const std::string& textoCodigo,
                                       std::int32_t terminal, const std::string& post) {
  const std::int32_t& posicao = d_.estado.UltimoNumSeqProcessadoCtrl;
  if (codigo == kEventoStatus) {
    retorno_.Processa_StatusEnvio_Telecomando(post);
    if (posicao < numSeq) return false;
  }
  // A call-progress event also updates the telecommand table before the general filter may forward
  // it.
  if (codigo == kEventoCallProgress) retorno_.Processa_CallProgress_Telecomando(post);
  if (encaminhavel(codigo, terminal, post)) {
    log(kRotinaTimer, "Recebido TeleEvento [0x" + textoCodigo + "] para IdTerminal [" + std::to_string(terminal) +
                          "] NumSeqCtrl[" + std::to_string(posicao) + "] na tEvtPostCtrlxx");
    d_.canal.Enfileira_Post_Envio(post, {true, numSeq}, terminal);
    if (posicao < numSeq) return false;
  }
  return true;
}

bool tLeituraEventos::passagemEventos(std::int32_t numSeq, std::int32_t codigo, std::int32_t terminal,
                                      const std::string& post) {
  if (encaminhavel(codigo, terminal, post)) {
    d_.canal.Enfileira_Post_Envio(post, {false, numSeq}, terminal);
    if (u32(numSeq) > u32(d_.estado.UltimoNumSeqProcessado)) return false;
  }
  // A pause answer is handled whether or not it was forwarded.
  if (codigo == kEventoParado) trataParada(numSeq);
  return true;
}

bool tLeituraEventos::EventoPermitido(std::int32_t codigo, std::string_view post) const {
  // With the filter on, a logistic event ignores TELEEVT: it passes only when field 38 exists and
  // its text occurs in ListaEvtLogistico.
  if (d_.cfg.FiltraEvtLogistico == 1 && codigo == kEventoLogistico) {
    const ValorCampo numero = ObtemCampoPost(post, "38");
    return numero && d_.cfg.ListaEvtLogistico.find(numero.valor) != std::string::npos;
  }
  // The decimal text of the code is searched as a substring of TELEEVT.
  return d_.cfg.TELEEVT.find(std::to_string(codigo)) != std::string::npos;
}

std::int32_t tLeituraEventos::ultimoNumSeq(bool controle) {
  db::Statement qr(d_.dbBase, sqlUltimoNumSeq(controle ? tabelaCtrl_ : tabela_));
  qr.open();
  // An empty table gives 0.
  return qr.eof() ? 0 : qr.field("NumSeq").asInt();
}

void tLeituraEventos::gravaPosicao(const char* chave, std::int32_t valor) {
  ini::IniFile(d_.iniPath).writeInteger(kSecaoControle, chave, valor);
}

void tLeituraEventos::trataParada(std::int32_t numSeq) {
  // Only the answer to the pause request still outstanding means that the
  // base has stopped writing: a pause answer read again after a rewind, or
  // one from before a resume, must not empty the tables under new rows.
  if (!pausaSolicitada_ || u32(numSeq) <= u32(numSeqPausa_)) {
    log(kRotinaTimer, "Evento de PARAR PROCESSAMENTO da Quillon NumSeq[" + std::to_string(numSeq) +
                          "] não responde a uma solicitação pendente: tabelas mantidas"_cp);
    // Resume is sent only when no pause request or truncation is outstanding, so a pending cycle
    // is not undone.
    if (!pausaSolicitada_ && !truncamentoPendente_) EnviaPostRetomar(d_.dbZenthora, d_.cfg);
    return;
  }
  // The request is consumed whatever happens below.
  pausaSolicitada_ = false;
  const std::int32_t topo = ultimoNumSeq(false);
  const std::int32_t topoCtrl = ultimoNumSeq(true);
  // Rows past either position mean something is still unread, so the tables stay and the base
  // resumes.
  if (topo != d_.estado.UltimoNumSeqProcessado || topoCtrl != d_.estado.UltimoNumSeqProcessadoCtrl) {
    recusaTruncamento(topo);
    return;
  }
  if (d_.estado.EnviandoBuffer || d_.estado.EvtNoBuffer > 0) {
    // Everything was read, but events read just now still sit in the outbound
    // buffer: the tables are emptied only once the flush has delivered them.
    truncamentoPendente_ = true;
    tickTruncamentoPendente_ = clk::tickCount();
    log(kRotinaTimer, "Truncamento das tabelas de Teleeventos aguardando a entrega do buffer de envio");
    return;
  }
  trunca();
}

void tLeituraEventos::resolveTruncamentoPendente() {
  if (d_.estado.EnviandoBuffer || d_.estado.EvtNoBuffer > 0) {
    const std::uint32_t espera = clk::ticksBetween(tickTruncamentoPendente_, clk::tickCount());
    // After kEsperaEntregaMaxMs of waiting, the truncation is dropped and the base told to resume.
    if (espera < kEsperaEntregaMaxMs) return;
    truncamentoPendente_ = false;
    log(kRotinaTimer, "Truncamento cancelado: o buffer de envio não foi entregue em "_cp +
                          std::to_string(espera / 1000) + " segundos");
    recusaTruncamento(ultimoNumSeq(false));
    return;
  }
  truncamentoPendente_ = false;
  // A failed flush rewound the positions: the rows are read again, and the
  // tables are not emptied under them.
  const std::int32_t topo = ultimoNumSeq(false);
  if (topo == d_.estado.UltimoNumSeqProcessado && ultimoNumSeq(true) == d_.estado.UltimoNumSeqProcessadoCtrl)
    trunca();
  else
    recusaTruncamento(topo);
}

// The control table is emptied first; if an execute throws, positions, channel and INI stay
// untouched.
void tLeituraEventos::trunca() {
  db::Statement(d_.dbBase, sqlApagaEventos(tabelaCtrl_)).execute();
  db::Statement(d_.dbBase, sqlApagaEventos(tabela_)).execute();
  log(kRotinaTimer,
      "Truncando a tabela de Teleeventos. Foram removidos [" + std::to_string(d_.estado.UltimoNumSeqProcessado) +
          "] Eventos.",
      false, true);
  d_.estado.UltimoNumSeqProcessado = 0;
  d_.estado.UltimoNumSeqProcessadoCtrl = 0;
  d_.canal.LinhasRenumeradas(false);
  d_.canal.LinhasRenumeradas(true);
  EnviaPostRetomar(d_.dbZenthora, d_.cfg);
  // The INI is written last, after the base was told to resume.
  gravaPosicao(kChavePosicao, 0);
  gravaPosicao(kChavePosicaoCtrl, 0);
}

void tLeituraEventos::recusaTruncamento(std::int32_t topo) {
  const std::string& nomeMr = d_.cfg.NOME_MR;
  const std::string nn = nomeMr.size() > 6 ? nomeMr.substr(6, 2) : std::string();
  log(kRotinaTimer, "Limpeza do tEvtPost" + nn + " e tEvtPostCtrl" + nn + " não realizada "_cp);
  // The unread count is the newest row minus the event position, taken unsigned.
  log(kRotinaTimer,
      "Ainda existem [" + std::to_string(u32(topo) - u32(d_.estado.UltimoNumSeqProcessado)) + "]" +
          " acumulados após o recebimento do Evento de PARAR PROCESSAMENTO da Quillon"_cp,
      true, true);
  EnviaPostRetomar(d_.dbZenthora, d_.cfg);
}

void tLeituraEventos::tmrMonitorAcumuloTimer() {
  const std::uint32_t agora = clk::tickCount();
  // A position past the newest row: the table was emptied or renumbered. The
  // position goes to the newest row − 1, or to 0 for an empty table, so that
  // the rows still to come are all read.
  std::int32_t topoEventos = 0;
  // Example: position 900 with newest row 10 sets the position to 9, so row 10 is read; an empty
  // table sets 0.
  const auto corrige = [this, &topoEventos](bool controle) -> std::uint32_t {
    std::int32_t& posicao = controle ? d_.estado.UltimoNumSeqProcessadoCtrl : d_.estado.UltimoNumSeqProcessado;
    const std::int32_t topo = ultimoNumSeq(controle);
    if (!controle) topoEventos = topo;
    if (u32(topo) < u32(posicao)) {
      posicao = topo > 0 ? topo - 1 : 0;
      d_.canal.LinhasRenumeradas(controle);
      gravaPosicao(controle ? kChavePosicaoCtrl : kChavePosicao, posicao);
      return 0;
    }
    // Rows waiting past the position, e.g. newest 1200 at position 1000 gives 200.
    return u32(topo) - u32(posicao);
  };
  const std::uint32_t aguardando = corrige(false);
  numEvtAguardando_ = aguardando;
  if (d_.status) d_.status->lbNumEvtAguardando = std::to_string(aguardando);
  corrige(true);

  // Example: Tempo_Recorrencia_Alarme 5 allows one alert every 300000 ms; the first alert fires
  // once the tick count is more than 300000 ms past 0.
  if (aguardando > u32(d_.cfg.Alarme_Tamanho_Buffer_Disco) &&
      clk::ticksBetween(tickUltimoAlarme_, agora) > u32(d_.cfg.Tempo_Recorrencia_Alarme) * 60000u) {
    db::Statement sp(d_.dbZenthora, sqlGeraAlertaGenerico());
    sp.bindInt("IdTerminal", 0).bindFloat("FusoHorario", 0.125).bindInt("IdOcorrencia", 123);
    sp.execute();
    tickUltimoAlarme_ = agora;
  }

  // A pause is asked only with no request or truncation outstanding and at most once per minute.
  if (d_.estado.UltimoNumSeqProcessado > d_.cfg.MAX_EVT_PROCESSADOS && aguardando <= u32(d_.cfg.MAX_EVT_ACUMULADOS) &&
      !pausaSolicitada_ && !truncamentoPendente_ && clk::ticksBetween(tickUltimaPausa_, agora) > kIntervaloPausasMs) {
    EnviaPostParar(d_.dbZenthora, d_.cfg);
    pausaSolicitada_ = true;
    // The newest event row read just above becomes the threshold trataParada uses to accept the
    // answer.
    numSeqPausa_ = topoEventos;
    tickUltimaPausa_ = agora;
    log(kRotinaMonitor,
        "Eventos processados = " + std::to_string(d_.estado.UltimoNumSeqProcessado) + " > " +
            std::to_string(d_.cfg.MAX_EVT_PROCESSADOS) + ".",
        false, true);
    log(kRotinaMonitor, "Solicitando para que a Quillon pare o processamento!", false, true);
  }
}

}  // namespace kvt::events
