/*
 * Tests turn a module name into its number and event-table names, and read the settings file into
 * tConfiguracao. LeChavesLog, LeChavesKorvatel and LeChavesControle each fill part of the same
 * configuration and are called here in that order. Malformed or missing values must fall back to
 * defaults or derived values. The example file shipped in deploy must also read as a working
 * configuration.
 */
#include <gtest/gtest.h>

#include "server/runtime/configuracao.h"
#include "tests/support/temp_dir.h"

using namespace kvt;
using namespace kvt::runtime;

// As the cases show, a number is taken only from the exact "ModCom" followed by two digits; any
// other name gives 2. The table names keep whatever follows the sixth character, which is empty
// for "MC".
TEST(Configuracao, ModuleNumberAndEventTables) {
  struct Case {
    const char* nome;
    int num;
    const char* tabela;
    const char* ctrl;
  } cases[] = {
      {"ModCom02", 2, "tEvtPost02", "tEvtPostCtrl02"}, {"ModCom03", 3, "tEvtPost03", "tEvtPostCtrl03"},
      {"ModCom05", 5, "tEvtPost05", "tEvtPostCtrl05"}, {"modcom03", 2, "tEvtPost03", "tEvtPostCtrl03"},
      {"ModCom9", 2, "tEvtPost9", "tEvtPostCtrl9"},    {"MC", 2, "tEvtPost", "tEvtPostCtrl"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NumModComDe(c.nome), c.num) << c.nome;
    EXPECT_EQ(TabelaEventos(c.nome), c.tabela) << c.nome;
    EXPECT_EQ(TabelaEventosCtrl(c.nome), c.ctrl) << c.nome;
  }
}

// Lower-case "sim" still enables log-in, a port of "x" gives 12000, and TIMEOUT is read in
// seconds, so 2 becomes 2000 ms.
TEST(Configuracao, DefaultsDerivedValuesAndNegativePositions) {
  test::TempDir dir;
  test::writeFile(dir.file("KORVATEL.INI"),
                  "[KORVATEL]\nSOLICITA_LOGIN=sim\nListaEvtLogistico=1,2\nKORVATEL_PORT=x\n"
                  "[CONTROLE]\nULTIMO_NUM_SEQ_PROCESSADO=-5\nULTIMO_NUM_SEQ_PROCESSADO_CTRL=7\nTIMEOUT=2\n");
  ini::IniFile ini(dir.file("KORVATEL.INI"));
  tConfiguracao cfg;
  LeChavesLog(ini, cfg);
  LeChavesKorvatel(ini, cfg);
  LeChavesControle(ini, cfg);
  EXPECT_TRUE(cfg.SolicitaLogin);
  EXPECT_EQ(cfg.ListaTeleCmdPermitidos, ",-29,-30,-31,-32");
  EXPECT_EQ(cfg.ListaEvtLogistico, "");  // read only when FiltraEvtLogistico is 1
  EXPECT_EQ(cfg.KORVATEL_PORT, 12000);
  // A negative position is read as the int32 maximum rather than kept.
  EXPECT_EQ(cfg.ULTIMO_NUM_SEQ_PROCESSADO, 2147483647);
  EXPECT_EQ(cfg.ULTIMO_NUM_SEQ_PROCESSADO_CTRL, 7);
  EXPECT_EQ(cfg.TIMEOUT, 2000);
  EXPECT_EQ(cfg.log.Arq_Log_Corrente, 1);
  EXPECT_EQ(cfg.NOME_MR, "ModCom02");
  EXPECT_EQ(cfg.Intervalo_Polling_ms, 1000);
  EXPECT_EQ(cfg.Descarga_Fim_Passagem, 0);
}

// The commented example shipped with the package works as it is: its lists let
// the log-in and every control request through and pass the events, and the
// client port listens on every interface unless ENDERECO_ESCUTA names one.
TEST(Configuracao, TheShippedExampleAllowsTheLogInAndPassesTheEvents) {
  // The example must let every control code from -33 to 255 through, except 0.
  const ini::IniFile ini((test::sourceDir() / "deploy" / "KORVATEL.INI.example").string());
  tConfiguracao cfg;
  LeChavesLog(ini, cfg);
  LeChavesKorvatel(ini, cfg);
  LeChavesControle(ini, cfg);
  for (int code = -33; code <= 255; ++code) {
    if (code == 0) continue;
    // Commas on both sides stop ",1," from matching inside ",12,".
    const std::string entre = std::string(",").append(std::to_string(code)).append(",");
    EXPECT_NE(cfg.ListaTeleCmdPermitidos.find(entre), std::string::npos) << code;
  }
  for (const char* evento : {",1,", ",129,", ",140,", ",149,", ",255,"})
    EXPECT_NE(cfg.TELEEVT.find(evento), std::string::npos) << evento;
  EXPECT_EQ(cfg.ENDERECO_ESCUTA, "");
  EXPECT_EQ(cfg.KORVATEL_PORT, 12000);
  EXPECT_EQ(cfg.PORTA_HTTP, 0);
}
