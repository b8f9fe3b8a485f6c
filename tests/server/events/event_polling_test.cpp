#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "central/central.h"
#include "platform/clock/clock.h"
#include "platform/db/db.h"
#include "platform/ini/ini_file.h"
#include "platform/text/cp1252.h"
#include "platform/text/regional.h"
#include "server/common/lista_veiculo.h"
#include "server/events/event_polling.h"
#include "server/events/post_format.h"
#include "server/events/post_xml.h"
#include "server/events/status_feedback.h"
#include "server/runtime/configuracao.h"
#include "server/runtime/estado_servidor.h"
#include "server/runtime/log_files.h"
#include "server/runtime/watchdog.h"
#include "tests/support/temp_dir.h"

#include "tests/server/events/central_eventos.h"

using namespace kvt;
using namespace kvt::text::literals;

namespace {

// The link as the passes see it, recording what they do with it.
struct CanalGravador : events::CanalEventos {
  // Returned by HaConexaoAberta; setting it false makes the passes skip their reading while the
  // command turn still runs.
  bool conectado = true;
  // Filled in hand-on order; tests compare it against the exact post texts the passes forwarded.
  std::vector<std::string> posts;
  std::vector<events::LinhaEvento> linhasPosts, linhasConcluidas;
  int renumeracoes = 0;
  int chamadasComando = 0;
  int comandosNaFila = 0;
  // Runs after the post is recorded, so posts.size() already counts the current one; tests use it
  // to move the clock, raise EvtNoBuffer or rewind positions in the middle of a pass.
  std::function<void(const std::string&)> aoEnfileirar;
  bool HaConexaoAberta() const override { return conectado; }
  void Enfileira_Post_Envio(const std::string& post, events::LinhaEvento linha, std::int32_t) override {
    posts.push_back(post);
    linhasPosts.push_back(linha);
    if (aoEnfileirar) aoEnfileirar(post);
  }
  void LinhaConcluida(events::LinhaEvento linha) override { linhasConcluidas.push_back(linha); }
  void LinhasRenumeradas(bool) override { ++renumeracoes; }
  // Counts every call and consumes one queued command; returning false on an empty queue is what
  // ends a command turn early (2 queued, 3 calls).
  bool tratarTelecmd() override {
    ++chamadasComando;
    if (comandosNaFila == 0) return false;
    --comandosNaFila;
    return true;
  }
  // Counts the end-of-tick flush offers; it stays 0 unless Descarga_Fim_Passagem is 1.
  int fimPassagem = 0;
  void DescarregaFimPassagem() override { ++fimPassagem; }
};

// The passes over a fresh central, with its real files, tables and log.
struct PollingFixture : ::testing::Test {
  test::TempDir dir;
  // The reader's ticks come from this clock, installed by escopo: a pause requested before any
  // advance records tick 100000.
  clk::ManualClock relogio{100000, {2024, 6, 11, 10, 20, 30, 0}};
  clk::ScopedClock escopo{relogio};
  // Members initialise in declaration order, so the temp dir exists before the central is created,
  // and the central exists before both connections open its URLs.
  central::CentralFiles files = central::createCentral(dir.file("central"));
  std::unique_ptr<db::Connection> dbZenthora = db::Connection::open(files.urlZenthora);
  std::unique_ptr<db::Connection> dbBase = db::Connection::open(files.urlBase);
  runtime::tConfiguracao cfg;
  runtime::EstadoServidor estado;
  runtime::HistoryList historico;
  runtime::StatusModel status;
  // Built in SetUp because it needs cfg.log and the central's INI path.
  std::unique_ptr<runtime::LogFiles> logs;
  runtime::SinalDeVida sinal;
  std::optional<int> saida;
  CanalGravador canal;
  // Both are created only in cria(), so a test can change cfg or the tables first; declared last,
  // they are destroyed before the members they reference.
  std::unique_ptr<common::tListaVeiculo> lista;
  std::unique_ptr<events::tLeituraEventos> leitura;

  void SetUp() override {
    text::setRegional({});
    // Codes 32 and 129 are 0x20 and 0x81, so evento("20") and evento("81") pass the filter while
    // evento("99") (0x99 = 153) is dropped.
    cfg.TELEEVT = ",32,129,";
    // 6699 and 6700 are the hex terminals 1A2B and 1A2C that the posts carry in field 21; any
    // other terminal is not a vehicle of the central.
    exec("insert into tVeiculo (IdTerminal) values (6699), (6700)");  // 1A2B, 1A2C
    logs = std::make_unique<runtime::LogFiles>(cfg.log, files.ini, historico, dir.path().string());
  }
  // The exit callback stores the code in saida instead of ending the process, so a test can check
  // that a failure would have exited with code 1.
  events::tLeituraEventos& cria() {
    lista = std::make_unique<common::tListaVeiculo>(*dbZenthora);
    leitura = std::make_unique<events::tLeituraEventos>(events::DependenciasLeitura{
        cfg, estado, *logs, sinal, files.ini, *dbBase, *dbZenthora, *lista, canal, [this](int c) { saida = c; },
        &status});
    return *leitura;
  }
  void exec(const std::string& sql) { db::Statement(*dbZenthora, sql).execute(); }
  void execBase(const std::string& sql) { db::Statement(*dbBase, sql).execute(); }
  void posta(const char* tabela, const std::string& post) { test::postaEvento(*dbBase, tabela, post); }
  // Unlike posta, this sets NumSeq explicitly, for out-of-order rows or large positions.
  void postaEm(const char* tabela, int numSeq, const std::string& post) {
    db::Statement st(*dbBase, std::string("insert into ") + tabela + " (NumSeq, Post) values (:n, :Post)");
    st.bindInt("n", numSeq).bindMemo("Post", post).execute();
  }
  int conta(db::Connection& c, const std::string& sql) { return test::contaLinhas(c, sql); }
  std::vector<std::string> comandosPost() { return test::codigosComandoPost(*dbZenthora); }
  // A missing key reads as -99, so it cannot be mistaken for a committed position of 0.
  std::int32_t ini(const char* chave) { return ini::IniFile(files.ini).readInteger("CONTROLE", chave, -99); }
  std::string log() { return test::readFile(dir.file("KORVATEL01.log")); }
  // The monitor asks the base to pause (D0), as it does once the event table
  // has grown; a pause answer posted after this answers the request.
  void pedePausa(events::tLeituraEventos& l) {
    // With the limit at -1 even position 0 counts as processed past it, which forces the monitor
    // to ask for the pause; the limit is restored so later monitor calls use the configured value.
    const auto limite = cfg.MAX_EVT_PROCESSADOS;
    cfg.MAX_EVT_PROCESSADOS = -1;
    l.tmrMonitorAcumuloTimer();
    cfg.MAX_EVT_PROCESSADOS = limite;
    ASSERT_TRUE(l.PausaSolicitada());
  }
  // A tick of each kind, in the order the timer takes them.
  void ciclo() {
    // Three calls give each turn one run, since the turns rotate per call.
    for (int i = 0; i < 3; ++i) leitura->ProcessFromDatabase();
  }
};

// The code and the terminal are length-prefixed fields, e.g. evento("20") is "#5,2,20#21,4,1A2B";
// the terminal length is written as 4, so only four-character terminals fit.
std::string evento(const char* codigo, const char* terminal = "1A2B") {
  return std::string("#5,") + std::to_string(std::string(codigo).size()) + "," + codigo + "#21,4," + terminal;
}

// Every statement of the event road, in the text the embedded central runs.
TEST_F(PollingFixture, EveryStatementPreparesOnTheEmbeddedCentral) {
  // These take the table name and the row limit; the second one checks that a different table and
  // limit also prepare.
  const db::SqlText base[] = {events::sqlLeituraEventos("tEvtPost02", 100), events::sqlLeituraEventos("tEvtPostCtrl05", 7),
                              events::sqlUltimoNumSeq("tEvtPostCtrl02"), events::sqlApagaEventos("tEvtPost03")};
  // prepareSqlite returns the error messages, so an empty vector means the statement prepared.
  for (const auto& s : base) EXPECT_EQ(db::prepareSqlite(*dbBase, s.sqlite), std::vector<std::string>{}) << s.sqlite;
  const db::SqlText* zenthora[] = {
      &events::sqlSendPost(),           &events::sqlGeraAlertaGenerico(),     &events::sqlCatalogoTokens(),
      &events::sqlMensagensPreZeta(),   &events::sqlAtualizaStatusEnvio(),    &events::sqlObtemCmdViaStatus(),
      &events::sqlAtualizaCallProgress(), &events::sqlTentativasTelecomando(), &common::sqlListaTodosVeiculos(),
      &common::sqlListaVeiculosUsuario(), &common::sqlRefreshUsuarioVeiculo(), &common::sqlRefreshVeiculoIns()};
  for (const auto* s : zenthora)
    EXPECT_EQ(db::prepareSqlite(*dbZenthora, s->sqlite), std::vector<std::string>{}) << s->sqlite;
  // the texts for the central's SQL Server, as the passes compose them
  EXPECT_EQ(events::sqlLeituraEventos("tEvtPost02", 100).mssql,
            "SELECT TOP 100 NumSeq, Post\r\nFROM tEvtPost02 WITH (NOLOCK)\r\nWHERE NumSeq >:NumSeq ");
  EXPECT_EQ(events::sqlUltimoNumSeq("tEvtPostCtrl02").mssql, "SELECT TOP 1 NumSeq\r\nFROM tEvtPostCtrl02\r\nORDER BY NumSeq DESC");
  EXPECT_EQ(events::sqlApagaEventos("tEvtPost02").mssql, "TRUNCATE TABLE tEvtPost02");
}

TEST_F(PollingFixture, EventFilter) {
  // The code is matched as decimal text against the list: 0x1D is 29, found inside "129"; 0x20 is
  // 32, not found.
  cfg.TELEEVT = ",129,";
  cfg.ListaEvtLogistico = ",169,178,";
  auto& l = cria();
  struct Caso {
    std::int32_t codigo;
    std::string post;
    bool filtraLogistico;
    bool permitido;
  };
  // 0x95 is 149, the logistic code; with the filter on, only field 38 being in ",169,178," admits
  // it. Missing or empty field 38 rejects it.
  const Caso casos[] = {
      {0x81, "", false, true},
      {0x1, "", false, true},   // "1", "2", "9", "12" and "29" are all inside ",129,"
      {0x2, "", false, true},
      {0x9, "", false, true},
      {0x0C, "", false, true},
      {0x1D, "", false, true},
      {0x20, "", false, false},
      {0x95, "#38,3,169", false, false},   // without the logistic filter: TELEEVT decides
      {0x95, "#38,3,169", true, true},     // by field 38 alone
      {0x95, "#38,3,149", true, false},
      {0x95, "#5,2,95", true, false},      // no field 38
      {0x95, "#38,0,", true, false},
      {0x81, "#38,3,999", true, true},     // the list only concerns 95
  };
  for (const auto& c : casos) {
    // Changed per case on the same reader, since EventoPermitido reads the flag at each call.
    cfg.FiltraEvtLogistico = c.filtraLogistico ? 1 : 0;
    EXPECT_EQ(l.EventoPermitido(c.codigo, c.post), c.permitido) << std::hex << c.codigo << " " << c.post;
  }
}

TEST_F(PollingFixture, TurnsTakeControlEventsThenEventsThenCommands) {
  cfg.Comandos_Por_Ciclo = 3;
  auto& l = cria();
  posta("tEvtPostCtrl02", evento("20"));
  posta("tEvtPost02", evento("20"));
  posta("tEvtPost02", evento("20"));
  canal.comandosNaFila = 2;

  relogio.setTick(200000);
  // First turn: only the control table is read (one row, control position 1), and the life signal
  // takes the current tick.
  l.ProcessFromDatabase();
  EXPECT_EQ(sinal.ultimo(), 200000u);
  EXPECT_EQ(estado.UltimoNumSeqProcessadoCtrl, 1);
  EXPECT_EQ(estado.UltimoNumSeqProcessado, 0);
  // Second turn: both event rows, so three hand-ons in total counting the control one; no command
  // was taken yet.
  l.ProcessFromDatabase();
  EXPECT_EQ(estado.UltimoNumSeqProcessado, 2);
  EXPECT_EQ(canal.posts.size(), 3u);
  EXPECT_EQ(canal.chamadasComando, 0);
  // Third turn: two queued commands, and the third call finds the queue empty; the rotation is
  // then back at turn 0.
  l.ProcessFromDatabase();
  EXPECT_EQ(canal.chamadasComando, 3);  // up to 3 per tick; the third finds the queue empty
  EXPECT_EQ(l.VezProcessamento(), 0);
  canal.comandosNaFila = 10;
  // Only the command turn of this cycle calls tratarTelecmd, three more times with ten queued: 3 +
  // 3 = 6.
  ciclo();
  EXPECT_EQ(canal.chamadasComando, 6);
  // nothing was committed by the passes themselves
  EXPECT_EQ(ini("ULTIMO_NUM_SEQ_PROCESSADO"), 0);
  EXPECT_EQ(ini("ULTIMO_NUM_SEQ_PROCESSADO_CTRL"), 0);
  // by default what a tick leaves waits for the timed flush; with
  // Descarga_Fim_Passagem 1 every tick ends by offering it to the link
  EXPECT_EQ(canal.fimPassagem, 0);
  cfg.Descarga_Fim_Passagem = 1;
  ciclo();
  EXPECT_EQ(canal.fimPassagem, 3);
  EXPECT_EQ(l.VezProcessamento(), 0);
}

TEST_F(PollingFixture, NoReadingWithoutConnectionOrDuringAFlush) {
  auto& l = cria();
  posta("tEvtPostCtrl02", evento("20"));
  posta("tEvtPost02", evento("20"));
  canal.conectado = false;
  // Without a connection both reading turns do nothing; the command turn makes one call, which
  // finds the queue empty.
  ciclo();
  EXPECT_EQ(estado.UltimoNumSeqProcessado, 0);
  EXPECT_EQ(estado.UltimoNumSeqProcessadoCtrl, 0);
  EXPECT_EQ(canal.chamadasComando, 1);  // the third tick still takes a command
  canal.conectado = true;
  // A flush in progress blocks reading just as the missing connection did; once it clears, the
  // next cycle forwards both rows.
  estado.EnviandoBuffer = true;
  ciclo();
  EXPECT_EQ(estado.UltimoNumSeqProcessado, 0);
  EXPECT_TRUE(canal.posts.empty());
  estado.EnviandoBuffer = false;
  ciclo();
  EXPECT_EQ(canal.posts.size(), 2u);
  (void)l;
}

TEST_F(PollingFixture, ACommandBeforeEverySixthRowAndLifeMarkedPerRow) {
  auto& l = cria();
  // Even i writes "99" (filtered) and odd i writes "20", so rows 2, 4, ... are handed on: 50 of
  // the first 100.
  for (int i = 0; i < 150; ++i) posta("tEvtPost02", evento(i % 2 ? "20" : "99"));
  std::vector<std::uint32_t> marcas;
  canal.aoEnfileirar = [&](const std::string&) {
    relogio.advance(7);
    marcas.push_back(relogio.tickCount());
  };
  const std::uint32_t inicio = relogio.tickCount();
  l.processEvt();
  // Every 6th row read triggers one command before it: rows 6, 12, ..., 96 give 96 / 6 = 16 calls,
  // and the log count then restarts, so "Processados 7" never appears.
  EXPECT_EQ(estado.UltimoNumSeqProcessado, 100);  // at most 100 rows a pass
  EXPECT_EQ(canal.posts.size(), 50u);              // filtered rows move the position too
  EXPECT_EQ(canal.chamadasComando, 16);            // before rows 6, 12, ... 96
  // the last row handed on was marked only after the clock moved for the one before
  EXPECT_EQ(sinal.ultimo(), inicio + 7 * 49);
  const std::string texto = log();
  std::size_t n = 0;
  const std::string entrada = "[TFPrincipal.processEvt] Processados 6Eventos - vamos processar 1 comando\r\n";
  for (std::size_t p = texto.find(entrada); p != std::string::npos; p = texto.find(entrada, p + 1)) ++n;
  EXPECT_EQ(n, 16u);
  EXPECT_EQ(texto.find("Processados 7"), std::string::npos);

  // 40 rows take the position from 100 to 140; a limit of 0 falls back to 100, which leaves only
  // the remaining 10.
  cfg.Eventos_Por_Leitura = 40;
  l.processEvt();
  EXPECT_EQ(estado.UltimoNumSeqProcessado, 140);
  cfg.Eventos_Por_Leitura = 0;  // nonsense reads as the default
  l.processEvt();
  EXPECT_EQ(estado.UltimoNumSeqProcessado, 150);
}

TEST_F(PollingFixture, RowsAreTakenInAscendingOrderFromThePosition) {
  auto& l = cria();
  // Inserted as 30, 10, 20; from position 10 the strict ">" skips row 10 and yields 20 and then 30
  // by NumSeq.
  postaEm("tEvtPost02", 30, evento("20") + "#2A,1,c");
  postaEm("tEvtPost02", 10, evento("20") + "#2A,1,a");
  postaEm("tEvtPost02", 20, evento("20") + "#2A,1,b");
  estado.UltimoNumSeqProcessado = 10;
  l.processEvt();
  EXPECT_EQ(canal.posts, (std::vector<std::string>{evento("20") + "#2A,1,b", evento("20") + "#2A,1,c"}));
  EXPECT_EQ(estado.UltimoNumSeqProcessado, 30);
}

TEST_F(PollingFixture, VisibilityAndIntegration) {
  exec("insert into tUsuarioVeiculo (idUsuario, IdTerminal) values (42, 6700)");
  auto& l = cria();
  posta("tEvtPost02", evento("20", "1A2B"));
  posta("tEvtPost02", evento("20", "1A2C"));
  // FFFF is not in tVeiculo, so it is read but not forwarded.
  posta("tEvtPost02", evento("20", "FFFF"));  // not a vehicle of the central
  l.processEvt();
  EXPECT_EQ(canal.posts.size(), 2u);
  canal.posts.clear();
  estado.UltimoNumSeqProcessado = 0;
  // With a logged user, only vehicles linked to that user in tUsuarioVeiculo pass: user 42 sees
  // 6700 (1A2C).
  estado.IdUsuarioLogado = 42;
  l.processEvt();
  EXPECT_EQ(canal.posts, std::vector<std::string>{evento("20", "1A2C")});
  canal.posts.clear();
  estado.UltimoNumSeqProcessado = 0;
  // In integration mode nothing is forwarded, yet all three rows are consumed (position 3).
  estado.Integracao = true;
  l.processEvt();
  EXPECT_TRUE(canal.posts.empty());
  EXPECT_EQ(estado.UltimoNumSeqProcessado, 3);
}

TEST_F(PollingFixture, APassStopsWhenAHandOnRewoundThePosition) {
  auto& l = cria();
  for (int i = 0; i < 5; ++i) posta("tEvtPost02", evento("20"));
  for (int i = 0; i < 5; ++i) posta("tEvtPostCtrl02", evento("20"));
  // the second hand-on fills the buffer past its limit and the flush fails:
  // the positions go back to what KORVATEL.INI holds
  canal.aoEnfileirar = [&](const std::string&) {
    // On the second hand-on both positions are reset to the INI values (0); each pass notices the
    // rewind and stops after that row.
    if (canal.posts.size() == 2) {
      estado.UltimoNumSeqProcessado = ini("ULTIMO_NUM_SEQ_PROCESSADO");
      estado.UltimoNumSeqProcessadoCtrl = ini("ULTIMO_NUM_SEQ_PROCESSADO_CTRL");
    }
  };
  l.processEvt();
  EXPECT_EQ(canal.posts.size(), 2u);
  EXPECT_EQ(estado.UltimoNumSeqProcessado, 0);
  canal.posts.clear();
  l.processEvtCtrl();
  EXPECT_EQ(canal.posts.size(), 2u);
  EXPECT_EQ(estado.UltimoNumSeqProcessadoCtrl, 0);
  // The control log names the code in hex, the terminal in decimal (6699 for 1A2B) and the control
  // row number.
  EXPECT_NE(log().find("[TFPrincipal.ProcessFromDatabase] Recebido TeleEvento [0x20] para IdTerminal [6699] "
                       "NumSeqCtrl[2] na tEvtPostCtrlxx"),
            std::string::npos);
}

TEST_F(PollingFixture, ControlPassDatabaseFailureEndsTheProcess) {
  auto& l = cria();
  estado.UltimoNumSeqProcessadoCtrl = 7;
  // A failing control pass ends the process through the exit callback with code 1 and logs the
  // failed position.
  execBase("drop table tEvtPostCtrl02");
  l.ProcessFromDatabase();
  EXPECT_EQ(saida, 1);
  const std::string texto = log();
  const std::size_t p = texto.find(
      "][TFPrincipal.ProcessFromDatabase] Falha no processamento da tabela qrProcessCtrlFromDatabase  NumSeqCtrl[7], "
      "tabela será fechada e processada novamente dentro de 1 segundo ["_cp);
  ASSERT_NE(p, std::string::npos) << texto;
  // Log entries are separated by a blank line; the entry holding the message must begin with
  // "[ERRO][".
  const std::size_t inicio = texto.rfind("\r\n\r\n", p);
  EXPECT_EQ(texto.compare(inicio == std::string::npos ? 0 : inicio + 4, 7, "[ERRO]["), 0);
  EXPECT_EQ(historico.size(), 0u);  // not shown
  // the event pass lets its errors through to the application's handler
  execBase("drop table tEvtPost02");
  saida.reset();
  // An event-pass failure is thrown as DbError rather than exiting.
  EXPECT_THROW(l.ProcessFromDatabase(), db::DbError);
  EXPECT_FALSE(saida);
}

TEST_F(PollingFixture, MonitorCorrectsPositionsAndCountsTheWaiting) {
  auto& l = cria();
  for (int i = 0; i < 7; ++i) posta("tEvtPost02", evento("20"));
  struct Caso {
    std::int32_t posicao, esperada;
    std::uint32_t aguardando;
  };
  // a position past the newest row goes to newest - 1; a stored negative one
  // (held as 2147483647) too
  for (const Caso c : {Caso{2, 2, 5}, Caso{7, 7, 0}, Caso{50, 6, 0}, Caso{2147483647, 6, 0}, Caso{-5, 6, 0}}) {
    estado.UltimoNumSeqProcessado = c.posicao;
    l.tmrMonitorAcumuloTimer();
    EXPECT_EQ(estado.UltimoNumSeqProcessado, c.esperada) << c.posicao;
    EXPECT_EQ(l.NumEvtAguardando(), c.aguardando) << c.posicao;
    EXPECT_EQ(status.lbNumEvtAguardando, std::to_string(c.aguardando)) << c.posicao;
    // The INI is rewritten only when the monitor corrected the position.
    if (c.esperada != c.posicao) {
      EXPECT_EQ(ini("ULTIMO_NUM_SEQ_PROCESSADO"), c.esperada);
    }
  }
  // an emptied table: 0, so that every row written after is read
  execBase("delete from tEvtPost02");
  posta("tEvtPostCtrl02", evento("81"));
  estado.UltimoNumSeqProcessado = 6;
  estado.UltimoNumSeqProcessadoCtrl = 3;
  l.tmrMonitorAcumuloTimer();
  EXPECT_EQ(estado.UltimoNumSeqProcessado, 0);
  EXPECT_EQ(estado.UltimoNumSeqProcessadoCtrl, 0);
  EXPECT_EQ(ini("ULTIMO_NUM_SEQ_PROCESSADO"), 0);
  EXPECT_EQ(ini("ULTIMO_NUM_SEQ_PROCESSADO_CTRL"), 0);
  // A second run with the table still empty keeps 0, so the three rows written next all count as
  // waiting and are all read.
  l.tmrMonitorAcumuloTimer();  // no client read meanwhile: nothing skipped
  for (int i = 0; i < 3; ++i) posta("tEvtPost02", evento("20"));
  l.tmrMonitorAcumuloTimer();
  EXPECT_EQ(estado.UltimoNumSeqProcessado, 0);
  EXPECT_EQ(l.NumEvtAguardando(), 3u);
  l.processEvt();
  EXPECT_EQ(canal.posts.size(), 3u);
}

TEST_F(PollingFixture, BacklogAlertRecursAfterItsInterval) {
  // Alert when more than 3 rows wait, repeating after 10 minutes (600000 ms); 4 rows are waiting
  // here.
  cfg.Alarme_Tamanho_Buffer_Disco = 3;
  cfg.Tempo_Recorrencia_Alarme = 10;
  auto& l = cria();
  for (int i = 0; i < 4; ++i) posta("tEvtPost02", evento("20"));
  const auto alertas = [&] { return conta(*dbZenthora, "select count(*) from tAlertaGenerico"); };
  // 600000 is not more than the interval after tick 0, so there is no alert yet; 600001 gives the
  // first.
  relogio.setTick(600000);  // not more than 10 minutes after tick 0
  l.tmrMonitorAcumuloTimer();
  EXPECT_EQ(alertas(), 0);
  relogio.setTick(600001);
  l.tmrMonitorAcumuloTimer();
  EXPECT_EQ(alertas(), 1);
  db::Statement a(*dbZenthora, std::string("select IdTerminal, FusoHorario, IdOcorrencia from tAlertaGenerico"));
  a.open();
  EXPECT_EQ(a.field("IdTerminal").asInt(), 0);
  EXPECT_DOUBLE_EQ(a.field("FusoHorario").asFloat(), 0.125);
  EXPECT_EQ(a.field("IdOcorrencia").asInt(), 123);
  EXPECT_EQ(l.TickUltimoAlarme(), 600001u);
  // Again 600000 after the last alarm is not enough, and one more millisecond is.
  relogio.advance(600000);
  l.tmrMonitorAcumuloTimer();
  EXPECT_EQ(alertas(), 1);
  relogio.advance(1);
  l.tmrMonitorAcumuloTimer();
  EXPECT_EQ(alertas(), 2);
  // Position 1 leaves 3 waiting, which is not above the threshold, so no alert however long it has
  // been.
  estado.UltimoNumSeqProcessado = 1;  // 3 waiting: not more than the threshold
  relogio.advance(700000);
  l.tmrMonitorAcumuloTimer();
  EXPECT_EQ(alertas(), 2);
}

TEST_F(PollingFixture, PauseRequestNeedsASmallBacklogAndWaitsForTheAnswer) {
  auto& l = cria();
  postaEm("tEvtPost02", 12700, evento("20"));
  // Too large a backlog blocks the request; at 500 waiting the D0 goes out, stamped with the
  // current tick.
  estado.UltimoNumSeqProcessado = 12000;  // 700 waiting, more than MAX_EVT_ACUMULADOS
  l.tmrMonitorAcumuloTimer();
  EXPECT_TRUE(comandosPost().empty());
  estado.UltimoNumSeqProcessado = 12200;  // 500 waiting
  l.tmrMonitorAcumuloTimer();
  EXPECT_EQ(comandosPost(), std::vector<std::string>{"D0"});
  EXPECT_TRUE(l.PausaSolicitada());
  EXPECT_EQ(l.TickUltimaPausa(), 100000u);
  ASSERT_GE(historico.size(), 2u);
  // The history lists the newest entry first: at(0) is the request and at(1) is the count line
  // logged before it.
  EXPECT_NE(historico.at(1).find("Eventos processados = 12200 > 10000."), std::string::npos);
  EXPECT_NE(historico.at(0).find("Solicitando para que a Quillon pare o processamento!"), std::string::npos);
  EXPECT_NE(log().find("[TFPrincipal.tmrMonitorAcumuloTimer] Eventos processados = 12200 > 10000."),
            std::string::npos);

  // An unanswered request is not repeated, even 120 s later.
  relogio.advance(120000);
  l.tmrMonitorAcumuloTimer();  // still waiting for the answer
  EXPECT_EQ(comandosPost().size(), 1u);

  // the answer comes; nothing is unread in either table but the control one
  postaEm("tEvtPost02", 12701, evento("D2"));
  posta("tEvtPostCtrl02", evento("81"));
  l.processEvt();
  EXPECT_FALSE(l.PausaSolicitada());
  EXPECT_EQ(comandosPost(), (std::vector<std::string>{"D0", "D1"}));
  // 120 + 30 s after the first request, and answered, so a new D0 goes out; the next run does not
  // repeat it.
  relogio.advance(30000);
  l.tmrMonitorAcumuloTimer();  // answered, and 150 s after the last request
  EXPECT_EQ(comandosPost(), (std::vector<std::string>{"D0", "D1", "D0"}));
  l.tmrMonitorAcumuloTimer();
  EXPECT_EQ(comandosPost().size(), 3u);
}

TEST_F(PollingFixture, PauseRequestsAreAtLeastAMinuteApart) {
  auto& l = cria();
  postaEm("tEvtPost02", 10100, evento("20"));
  estado.UltimoNumSeqProcessado = 10050;
  // The gap must exceed 60000 ms: at exactly 60000 after tick 0 there is no request, and 60001
  // gets one.
  relogio.setTick(60000);
  l.tmrMonitorAcumuloTimer();  // exactly a minute after tick 0: not yet
  EXPECT_TRUE(comandosPost().empty());
  relogio.setTick(60001);
  l.tmrMonitorAcumuloTimer();
  EXPECT_EQ(comandosPost().size(), 1u);
  postaEm("tEvtPost02", 10101, evento("D2"));
  posta("tEvtPostCtrl02", evento("20"));  // unread: no truncation
  l.processEvt();
  // After the request at 60001, +59999 and then +1 give gaps of 59999 and 60000, neither enough;
  // +1 more (60001) sends D0.
  relogio.advance(59999);
  l.tmrMonitorAcumuloTimer();
  EXPECT_EQ(comandosPost(), (std::vector<std::string>{"D0", "D1"}));
  relogio.advance(1);
  l.tmrMonitorAcumuloTimer();
  EXPECT_EQ(comandosPost(), (std::vector<std::string>{"D0", "D1"}));
  relogio.advance(1);
  l.tmrMonitorAcumuloTimer();
  EXPECT_EQ(comandosPost(), (std::vector<std::string>{"D0", "D1", "D0"}));
}

TEST_F(PollingFixture, D2WithUnreadRowsKeepsTheTablesAndResumes) {
  cfg.NOME_MR = "ModCom02";
  auto& l = cria();
  posta("tEvtPost02", evento("20"));
  pedePausa(l);
  historico.clear();
  posta("tEvtPost02", evento("D2"));
  posta("tEvtPost02", evento("20"));
  // Reading 2 rows takes the "20" and the D2, leaving one row unread, so the tables are kept and
  // D1 is still sent.
  cfg.Eventos_Por_Leitura = 2;  // the last row stays unread
  l.processEvt();
  EXPECT_EQ(conta(*dbBase, "select count(*) from tEvtPost02"), 3);
  EXPECT_EQ(comandosPost(), (std::vector<std::string>{"D0", "D1"}));
  const std::string texto = log();
  EXPECT_NE(texto.find("[INFO]"), std::string::npos);
  EXPECT_NE(texto.find("][TFPrincipal.ProcessFromDatabase] Limpeza do tEvtPost02 e tEvtPostCtrl02 não realizada \r\n"_cp),
            std::string::npos);
  EXPECT_NE(texto.find("][TFPrincipal.ProcessFromDatabase] Ainda existem [1] acumulados após o recebimento do Evento "
                       "de PARAR PROCESSAMENTO da Quillon\r\n"_cp),
            std::string::npos);
  // The INFO entry about the skipped cleanup goes only to the log; the leftover count also reaches
  // the history.
  ASSERT_EQ(historico.size(), 1u);  // only the error is shown
  EXPECT_NE(historico.at(0).find("Ainda existem [1]"), std::string::npos);
  EXPECT_EQ(estado.UltimoNumSeqProcessado, 2);
}

TEST_F(PollingFixture, TruncationWaitsUntilTheEventsReadAreDelivered) {
  auto& l = cria();
  posta("tEvtPostCtrl02", evento("20"));
  posta("tEvtPost02", evento("20"));
  pedePausa(l);
  posta("tEvtPost02", evento("D2"));
  l.processEvtCtrl();
  // Counting each hand-on in EvtNoBuffer stands for documents still undelivered; the truncation
  // then waits.
  canal.aoEnfileirar = [&](const std::string&) { ++estado.EvtNoBuffer; };
  l.processEvt();
  // read but still in the outbound buffer: not yet
  EXPECT_TRUE(l.TruncamentoPendente());
  EXPECT_EQ(conta(*dbBase, "select count(*) from tEvtPost02"), 2);
  EXPECT_EQ(comandosPost(), std::vector<std::string>{"D0"});
  EXPECT_EQ(l.VezProcessamento(), 0);
  l.ProcessFromDatabase();  // the flush has not run yet
  EXPECT_TRUE(l.TruncamentoPendente());

  // delivered: the flush committed the positions and emptied the buffer
  estado.EvtNoBuffer = 0;
  ini::IniFile(files.ini).writeInteger("CONTROLE", "ULTIMO_NUM_SEQ_PROCESSADO", 2);
  l.ProcessFromDatabase();
  EXPECT_FALSE(l.TruncamentoPendente());
  EXPECT_EQ(conta(*dbBase, "select count(*) from tEvtPost02"), 0);
  EXPECT_EQ(conta(*dbBase, "select count(*) from tEvtPostCtrl02"), 0);
  EXPECT_EQ(comandosPost(), (std::vector<std::string>{"D0", "D1"}));
  EXPECT_EQ(estado.UltimoNumSeqProcessado, 0);
  EXPECT_EQ(estado.UltimoNumSeqProcessadoCtrl, 0);
  EXPECT_EQ(ini("ULTIMO_NUM_SEQ_PROCESSADO"), 0);
  EXPECT_EQ(ini("ULTIMO_NUM_SEQ_PROCESSADO_CTRL"), 0);
  ASSERT_GE(historico.size(), 1u);
  EXPECT_NE(historico.at(0).find("Truncando a tabela de Teleeventos. Foram removidos [2] Eventos."),
            std::string::npos);
}

TEST_F(PollingFixture, AFailedDeliveryCancelsTheWaitingTruncation) {
  auto& l = cria();
  posta("tEvtPost02", evento("20"));
  pedePausa(l);
  posta("tEvtPost02", evento("D2"));
  canal.aoEnfileirar = [&](const std::string&) { ++estado.EvtNoBuffer; };
  l.processEvt();
  ASSERT_TRUE(l.TruncamentoPendente());
  // the flush failed: buffer discarded, positions back to KORVATEL.INI
  estado.EvtNoBuffer = 0;
  estado.UltimoNumSeqProcessado = 0;
  l.ProcessFromDatabase();
  EXPECT_FALSE(l.TruncamentoPendente());
  EXPECT_EQ(conta(*dbBase, "select count(*) from tEvtPost02"), 2);
  EXPECT_EQ(comandosPost(), (std::vector<std::string>{"D0", "D1"}));
  EXPECT_NE(log().find("Ainda existem [2]"), std::string::npos);
}

TEST_F(PollingFixture, AWaitingTruncationGivesUpAfterFiveMinutes) {
  auto& l = cria();
  posta("tEvtPost02", evento("20"));
  pedePausa(l);
  posta("tEvtPost02", evento("D2"));
  canal.aoEnfileirar = [&](const std::string&) { ++estado.EvtNoBuffer; };
  l.processEvt();
  // One millisecond short of the limit it still waits, and the monitor sends no new D0 meanwhile
  // despite the large position.
  relogio.advance(events::tLeituraEventos::kEsperaEntregaMaxMs - 1);
  l.ProcessFromDatabase();
  EXPECT_TRUE(l.TruncamentoPendente());
  // no new pause request meanwhile
  estado.UltimoNumSeqProcessado = 20000;
  l.tmrMonitorAcumuloTimer();
  EXPECT_EQ(comandosPost(), std::vector<std::string>{"D0"});
  estado.UltimoNumSeqProcessado = 2;
  // Reaching kEsperaEntregaMaxMs (300 s in the log) cancels the truncation, keeps the rows and
  // sends D1.
  relogio.advance(1);
  l.ProcessFromDatabase();
  EXPECT_FALSE(l.TruncamentoPendente());
  EXPECT_EQ(conta(*dbBase, "select count(*) from tEvtPost02"), 2);
  EXPECT_EQ(comandosPost(), (std::vector<std::string>{"D0", "D1"}));
  EXPECT_NE(log().find("Truncamento cancelado: o buffer de envio não foi entregue em 300 segundos"_cp),
            std::string::npos);
}

}  // namespace
