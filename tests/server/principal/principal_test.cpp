/*
 * Tests server::TFPrincipal's start-up, status model, timers and error handling against a fresh
 * embedded central in a temporary folder. ServidorFixture builds the central in SetUp. Each test
 * then calls cria, which opens the dbZenthora connection into the shared bancos and constructs the
 * server with callbacks that record exit codes, message boxes and standard-error lines. Tests then
 * call FormCreate, timer handlers or guard directly, with no event loop running, and check the
 * state, the status model, the log file and the database rows, usually ending with FormClose. exec
 * and execBase change the central's databases before or between those calls.
 */
#include <gtest/gtest.h>

#include <QTcpSocket>
#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

#include "central/central.h"
#include "platform/db/db.h"
#include "platform/ini/ini_file.h"
#include "platform/text/cp1252.h"
#include "server/principal.h"
#include "tests/support/temp_dir.h"

using namespace kvt;
using namespace kvt::text::literals;

namespace {

// A server object on a fresh embedded central in a temporary folder, listening
// on an ephemeral port, with the fatal exits recorded instead of taken.
struct ServidorFixture : ::testing::Test {
  // Holds the central's files, and is both programDir and workDir for the server made by cria, so
  // the log file is written here too.
  test::TempDir dir;
  central::CentralFiles files;
  runtime::Bancos bancos;
  // Set only by the termina callback, so an empty value means no fatal exit was requested.
  std::optional<int> codigoSaida;
  std::vector<std::string> mensagens;
  std::vector<std::string> avisos;  // the lines for standard error
  // Kept in the fixture so the server outlives cria's return, and so a test can reset it before
  // building another.
  std::unique_ptr<server::TFPrincipal> principal;

  void SetUp() override {
    central::CentralOptions opt;
    opt.port = 0;
    files = central::createCentral(dir.path().string(), opt);
  }

  // Each call opens its own connection, apart from the one the server holds in bancos; execBase
  // does the same against the base database.
  void exec(const std::string& sql) {
    auto c = db::Connection::open(files.urlZenthora);
    db::Statement(*c, sql).execute();
  }
  void execBase(const std::string& sql) {
    auto c = db::Connection::open(files.urlBase);
    db::Statement(*c, sql).execute();
  }

  // The interval goes to the heartbeat timer; a later test shows that 0 leaves tmrDiagnostico
  // stopped. Assigning to principal destroys any earlier server only after the new one has been
  // built.
  server::TFPrincipal& cria(std::uint32_t intervaloDiagnosticoMs = 1000) {
    bancos.dbZenthora = db::Connection::open(files.urlZenthora);
    server::OpcoesServidor opcoes;
    opcoes.programDir = dir.path().string();
    opcoes.workDir = dir.path().string();
    // The callbacks record what happened in place of exiting, showing a box or writing to standard
    // error, so the tests can assert on them.
    opcoes.termina = [this](int code) { codigoSaida = code; };
    opcoes.mostraMensagem = [this](const std::string& m) { mensagens.push_back(m); };
    opcoes.avisaFalha = [this](const std::string& m) { avisos.push_back(m); };
    principal = std::make_unique<server::TFPrincipal>(opcoes, bancos, intervaloDiagnosticoMs);
    return *principal;
  }

  // Only the first numbered log file is read, which is where these tests expect their entries to
  // go.
  std::string logText() { return test::readFile(dir.file("KORVATEL01.log")); }
};

}  // namespace

// A full start returns true, sets the flags and caption, and writes the log steps listed below in
// this order.
TEST_F(ServidorFixture, CleanStartListensAndLogsEachStep) {
  auto& p = cria();
  ASSERT_TRUE(p.FormCreate()) << logText();
  EXPECT_TRUE(p.estado().Inicializado);
  EXPECT_TRUE(p.estado().ModuloValido);
  EXPECT_FALSE(p.estado().Integracao);
  EXPECT_TRUE(p.timersAtivos());
  EXPECT_EQ(p.status().caption, "Interface de Acesso à Central Talvero - Versão 6.32.002z"_cp);
  const std::string log = logText();
  std::size_t at = 0;
  for (const char* step : {"] Iniciando Korvatel [V6.32.002z]...", "] Conectando ao banco dbZenthora...",
                           "] dbZenthora conectado com sucesso", "] Conectando ao banco dbBase...",
                           "] dbBase conectado com sucesso", "] Ponto 1", "] Ponto 2", "] Ponto 3",
                           "] Korvatel inicializado corretamente", "[TFPrincipal.AtualizaDataHoraCarga] inicio KORVATEL2",
                           "[TFPrincipal.AtualizaDataHoraCarga] fim KORVATEL2"}) {
    // Each search starts at the previous match, so a step that is logged out of order is not found
    // and the test fails.
    at = log.find(step, at);
    ASSERT_NE(at, std::string::npos) << step << "\n" << log;
  }
  // the load record of this instance
  auto c = db::Connection::open(files.urlZenthora);
  // The last start-up step writes this instance's load record; it must carry the program name and
  // version.
  db::Statement q(*c, std::string("SELECT NomePrograma, Versao FROM tDiagnostico WHERE CodigoPrograma = 12"));
  q.open();
  ASSERT_FALSE(q.eof());
  EXPECT_EQ(q.field("NomePrograma").asString(), "KORVATEL2");
  EXPECT_EQ(q.field("Versao").asString(), "6.32.002z");

  // A successful connect to portaEscuta shows the server is listening.
  QTcpSocket s;
  s.connectToHost("127.0.0.1", p.portaEscuta());
  EXPECT_TRUE(s.waitForConnected(2000));
  bool fechado = false;
  // The callback must already have run when FormClose returns, and a normal close requests no
  // exit.
  p.FormClose([&] { fechado = true; });
  EXPECT_TRUE(fechado);
  EXPECT_FALSE(codigoSaida);
}

// With no module row, start-up stops: one message box, the same text logged as INFO, no timers and
// not Inicializado.
TEST_F(ServidorFixture, ModuleWithoutRowEndsStartUp) {
  execBase("DELETE FROM tModRas");
  auto& p = cria();
  EXPECT_FALSE(p.FormCreate());
  const std::string texto = "ModCom02 inválido, verifique a configuração na Quillon e no arquivo KORVATEL.INI"_cp;
  ASSERT_EQ(mensagens.size(), 1u);
  EXPECT_EQ(mensagens[0], texto);
  EXPECT_NE(logText().find("[INFO]"), std::string::npos);
  EXPECT_NE(logText().find(texto), std::string::npos);
  EXPECT_FALSE(p.timersAtivos());
  EXPECT_FALSE(p.estado().Inicializado);
}

// A CCRO of 1 on the module row switches on integration mode, which uses the shorter caption.
TEST_F(ServidorFixture, IntegrationModuleChangesTheCaption) {
  execBase("UPDATE tModRas SET CCRO = 1");
  auto& p = cria();
  ASSERT_TRUE(p.FormCreate());
  EXPECT_TRUE(p.estado().Integracao);
  EXPECT_EQ(p.status().caption, "KVT(6.32.002z) INTEGRAÇÃO ZENTHORA (ModCom02)"_cp);
  p.FormClose(nullptr);
}

// Before the first status tick, no tray icon is set.
TEST_F(ServidorFixture, BaseStatusFollowsTheQuillonHeartbeat) {
  auto& p = cria();
  ASSERT_TRUE(p.FormCreate());
  using Cor = runtime::StatusModel::Cor;
  EXPECT_EQ(p.status().icone, runtime::StatusModel::IconeBandeja::Nenhum);
  struct Caso {
    const char* preparo;
    bool ativa;
  } casos[] = {
      {"DELETE FROM tDiagnostico WHERE NomePrograma = 'Quillon'", false},
      {"INSERT INTO tDiagnostico(CodigoPrograma, NomePrograma, DataHoraUltimaAtualizacao, IntervaloAtualizacao) "
       "VALUES (1, 'Quillon', datetime('now', 'localtime', '-1 seconds'), NULL)",
       true},  // a null interval counts as 3 s
      {"UPDATE tDiagnostico SET DataHoraUltimaAtualizacao = datetime('now', 'localtime', '-10 seconds') "
       "WHERE NomePrograma = 'Quillon'",
       false},  // stale
      {"UPDATE tDiagnostico SET IntervaloAtualizacao = 30 WHERE NomePrograma = 'Quillon'", true},
  };
  // The cases build on each other's rows. No row gives inactive; a row 1 s old with a null
  // interval gives active; 10 s old gives stale; an interval of 30 makes the same 10 s age active
  // again.
  for (const auto& caso : casos) {
    exec(caso.preparo);
    // Called directly: one tick recomputes BaseAtiva and the four status texts from the current
    // row.
    p.tmrStatusQuillonTimer();
    EXPECT_EQ(p.estado().BaseAtiva, caso.ativa) << caso.preparo;
    EXPECT_EQ(p.status().st_Sts_Base.fundo, caso.ativa ? Cor::Verde : Cor::Amarelo) << caso.preparo;
    EXPECT_EQ(p.status().st_Sts_Base.texto, caso.ativa ? "Conectado à Base"_cp : "Quillon fora do ar !");
    EXPECT_EQ(p.status().mnuBase, caso.ativa ? "Base: Conectada" : "Base: Quillon fora do ar !");
    EXPECT_EQ(p.status().dicaBandeja, caso.ativa ? "KORVATEL - Ativo" : "KORVATEL - Aguardando...");
  }
  p.FormClose(nullptr);
}

// The INI positions differ from the in-memory ones, so the checks show that a list-index error
// reloads 40 and 7 from the file. It also clears the send flag and the event count, adds a line to
// lberro, and requests no exit.
TEST_F(ServidorFixture, ListIndexErrorResetsPositionsAndGoesOn) {
  auto& p = cria();
  ASSERT_TRUE(p.FormCreate());
  ini::IniFile(files.ini).writeInteger("CONTROLE", "ULTIMO_NUM_SEQ_PROCESSADO", 40);
  ini::IniFile(files.ini).writeInteger("CONTROLE", "ULTIMO_NUM_SEQ_PROCESSADO_CTRL", 7);
  p.estado().UltimoNumSeqProcessado = 90;
  p.estado().UltimoNumSeqProcessadoCtrl = 12;
  p.estado().EnviandoBuffer = true;
  p.estado().EvtNoBuffer = 5;
  p.guard([] { throw std::out_of_range("List index out of bounds (3)"); });
  EXPECT_FALSE(codigoSaida);
  EXPECT_EQ(p.estado().UltimoNumSeqProcessado, 40);
  EXPECT_EQ(p.estado().UltimoNumSeqProcessadoCtrl, 7);
  EXPECT_FALSE(p.estado().EnviandoBuffer);
  EXPECT_EQ(p.estado().EvtNoBuffer, 0);
  ASSERT_GE(p.status().lberro.size(), 1u);
  EXPECT_NE(p.status().lberro.at(0).find("Lista de Clientes atualizada"), std::string::npos);

  // a lost database ends the process with code 1 after its log entry
  p.guard([] { throw db::DbError("General SQL error.\r\ngone", true); });
  EXPECT_EQ(codigoSaida, 1);
  EXPECT_NE(logText().find("[ERRO]"), std::string::npos);
  EXPECT_NE(logText().find("o KVT será finalizado com erro !\r\n[General SQL error.\r\ngone]"_cp), std::string::npos);
  EXPECT_FALSE(bancos.dbZenthora->isOpen());
  p.FormClose(nullptr);
}

// Before FormCreate, the same list-index error counts as a connection failure: exit 1 and one box
// with the cause in brackets.
TEST_F(ServidorFixture, ErrorBeforeStartUpCompletedIsAConnectionFailure) {
  auto& p = cria();
  p.guard([] { throw std::out_of_range("List index out of bounds (3)"); });
  EXPECT_EQ(codigoSaida, 1);
  ASSERT_EQ(mensagens.size(), 1u);
  // the box's text, then the cause on the same line
  EXPECT_EQ(mensagens[0],
            "Falha na conexão com o Servidor SQL. Verifique o Driver ODBC! [List index out of bounds (3)]"_cp);
}

// The watchdog's record goes to the server's folder, like the log files and
// BufferEnvio.txt, and its end of the process is the server's.
TEST_F(ServidorFixture, TheWatchdogRecordGoesToTheServersFolder) {
  // This test builds the server by hand because it needs a watchdog and a workDir separate from
  // programDir.
  bancos.dbZenthora = db::Connection::open(files.urlZenthora);
  test::TempDir pasta;
  server::OpcoesServidor opcoes;
  opcoes.programDir = dir.path().string();
  opcoes.workDir = pasta.path().string();
  // The watchdog checks every 10 ms and gives up after 50 ms. No event loop runs here, so nothing
  // signals liveness and the limit is soon passed.
  opcoes.watchdog = {.intervaloMs = 10, .limiteMs = 50};
  // Atomic because termina may be called from the watchdog's side while this thread polls the
  // value.
  std::atomic<int> fim{0};
  opcoes.termina = [&fim](int code) { fim = code; };
  opcoes.mostraMensagem = [this](const std::string& m) { mensagens.push_back(m); };
  principal = std::make_unique<server::TFPrincipal>(opcoes, bancos, 1000);
  ASSERT_TRUE(principal->FormCreate());
  // the loop does not run here, so the main thread shows no sign of life
  for (int i = 0; i < 200 && fim == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  principal->FormClose(nullptr);
  EXPECT_EQ(fim, 1);
  std::vector<std::string> nomes;
  // The WatchDog_ record and the log go to workDir; programDir must hold no log.
  for (const auto& e : std::filesystem::directory_iterator(pasta.path())) nomes.push_back(e.path().filename().string());
  EXPECT_NE(std::find_if(nomes.begin(), nomes.end(), [](const std::string& n) { return n.rfind("WatchDog_", 0) == 0; }),
            nomes.end());
  EXPECT_NE(std::find(nomes.begin(), nomes.end(), "KORVATEL01.log"), nomes.end());
  EXPECT_FALSE(std::filesystem::exists(dir.file("KORVATEL01.log")));
}

// The row's timestamp is set far in the past, so a single heartbeat tick must visibly rewrite it
// and log its start and end entries.
TEST_F(ServidorFixture, HeartbeatRefreshesItsOwnRow) {
  auto& p = cria();
  ASSERT_TRUE(p.FormCreate());
  exec("UPDATE tDiagnostico SET DataHoraUltimaAtualizacao = '2001-01-01 00:00:00' WHERE CodigoPrograma = 12");
  p.tmrDiagnosticoTimer();
  auto c = db::Connection::open(files.urlZenthora);
  db::Statement q(*c, std::string("SELECT DataHoraUltimaAtualizacao AS d FROM tDiagnostico WHERE CodigoPrograma = 12"));
  q.open();
  EXPECT_GT(q.field("d").asDateTime().year, 2001);
  EXPECT_NE(logText().find("[TFPrincipal.AtualizaIntervaloCodigo - 12] Inicio"), std::string::npos);
  EXPECT_NE(logText().find("[TFPrincipal.AtualizaIntervaloCodigo] fim"), std::string::npos);
  p.FormClose(nullptr);
}

namespace {

// A heartbeat interval of 0 (IntervaloAtualizacao 0 or negative) must not make
// the timer fire on every pass of the loop: it does not run.
TEST_F(ServidorFixture, AHeartbeatIntervalOfZeroLeavesItsTimerStopped) {
  // An interval of 0 leaves the timer stopped. The reset destroys the first server before the
  // second is built.
  auto& p = cria(0);
  ASSERT_TRUE(p.FormCreate()) << logText();
  EXPECT_FALSE(p.tmrDiagnostico().isActive());
  principal.reset();
  auto& q = cria(3000);
  ASSERT_TRUE(q.FormCreate()) << logText();
  EXPECT_TRUE(q.tmrDiagnostico().isActive());
  EXPECT_EQ(q.tmrDiagnostico().interval(), 3000);
}

// The polling timer ticks at Intervalo_Polling_ms; a value below 1 keeps the second.
TEST_F(ServidorFixture, ThePollingTimerTicksAtItsConfiguredInterval) {
  // Absent, 0 and negative values give 1000 ms, and 50 gives 50. The cases share one INI, so the
  // absent case must run first.
  const struct {
    const char* valor;  // nullptr: the key is absent
    int intervalo;
  } casos[] = {{nullptr, 1000}, {"50", 50}, {"0", 1000}, {"-20", 1000}};
  for (const auto& c : casos) {
    if (c.valor) ini::IniFile(files.ini).writeString("KORVATEL", "Intervalo_Polling_ms", c.valor);
    auto& p = cria();
    ASSERT_TRUE(p.FormCreate()) << logText();
    EXPECT_TRUE(p.tmrProcessa().isActive());
    EXPECT_EQ(p.tmrProcessa().interval(), c.intervalo) << (c.valor ? c.valor : "absent");
    p.FormClose(nullptr);
    // Destroyed before the next iteration so two servers never exist at once.
    principal.reset();
  }
}

// A mistyped path in section BANCOS fails naming the path, before any
// "conectado com sucesso", and creates no empty database.
TEST_F(ServidorFixture, AMistypedDatabasePathFailsNamingItAndCreatesNothing) {
  // A misspelled file name: opening it must fail and must not create the file.
  const std::string errado = dir.file("bsae.db");
  ini::IniFile(dir.file("KORVATEL.INI")).writeString("BANCOS", "dbBase", "sqlite:" + errado);
  auto& p = cria();
  EXPECT_FALSE(p.FormCreate());
  EXPECT_FALSE(std::filesystem::exists(errado));
  const std::string log = logText();
  EXPECT_NE(log.find("Falha de conexão com dbBase: "_cp), std::string::npos) << log;
  EXPECT_NE(log.find(errado), std::string::npos) << log;
  EXPECT_EQ(log.find("dbBase conectado com sucesso"), std::string::npos) << log;
  // One standard-error line, naming the connection URL and the reason.
  ASSERT_EQ(avisos.size(), 1u);
  EXPECT_EQ(avisos[0], "Falha de conexão com dbBase (sqlite:"_cp + errado +
                           "): General SQL error. O arquivo do banco dbBase não existe: "_cp + errado);
}

// The last step of start-up writes this instance's load record: a central
// database that refuses it ends the process with the reason on standard
// error, naming the database and the table.
TEST_F(ServidorFixture, AStartUpStepThatFailsAfterThePortOpenedTellsItsReason) {
  // With the table gone, the last start-up step fails. FormCreate's result is ignored; the exit
  // code and the standard-error line carry the outcome.
  exec("DROP TABLE tDiagnostico");
  auto& p = cria();
  p.FormCreate();
  EXPECT_EQ(codigoSaida, 1);
  ASSERT_EQ(avisos.size(), 1u);
  // An rfind at position 0 that returns 0 is a starts-with test.
  EXPECT_EQ(avisos[0].rfind("Ocorreu uma falha no aplicativo. dbZenthora, tDiagnostico: ", 0), 0u) << avisos[0];
  EXPECT_NE(avisos[0].find("no such table"), std::string::npos) << avisos[0];
  p.FormClose(nullptr);
}

}  // namespace
