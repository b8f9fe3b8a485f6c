// The figures and the health verdict, as the monitoring endpoint publishes them.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "central/central.h"
#include "platform/db/db.h"
#include "server/service/metricas.h"
#include "server/service/sonda_bancos.h"
#include "tests/support/temp_dir.h"

using namespace kvt;
using service::Metricas;
using service::Saude;

// Every field gets a distinct value, so a figure printed under the wrong name shows up as a wrong
// value below, not as a pass.
TEST(FormataMetricas, EverySampleIsValidTextExpositionWithItsHelpAndTypeAndNoFreeLabels) {
  Metricas m;
  m.eventosLidos = 120;
  m.eventosEntregues = 118;
  m.descargas = 7;
  m.tentativas = 9;
  m.falhas = 1;
  m.retrocessos = 1;
  m.clientesConectados = 2;
  m.comandosNaFila = 4;
  m.tamanhoBuffer = 512;
  m.limiteBuffer = 65536;
  // The largest signed 32-bit value, used to check the position is printed whole, digit for digit.
  m.posicaoEventos = 2147483647;
  m.posicaoControle = 33;
  m.eventosAguardando = 5;
  m.msEsperaMaisAntiga = 4200;
  const std::string texto = service::FormataMetricas(m);
  ASSERT_FALSE(texto.empty());
  ASSERT_EQ(texto.back(), '\n');

  // A sample is a lowercase name, at most one tabela label whose value can only be eventos or
  // controle, one space and an integer; any other label, a quoted value or a fraction fails the
  // match at the ASSERT below.
  const std::regex amostra(R"re(([a-z_]+)(\{tabela="(eventos|controle)"\})? (-?[0-9]+))re");
  const std::regex ajuda(R"re(# HELP ([a-z_]+) [^\n]+)re");
  const std::regex tipo(R"re(# TYPE ([a-z_]+) (counter|gauge))re");
  // ajudas and tipos collect names from HELP and TYPE lines; vistas holds name plus label text, so
  // the two tabela series of korvatel_posicao_numseq are distinct, while the same series printed
  // twice is caught.
  std::set<std::string> ajudas, tipos, vistas;
  std::map<std::string, std::string> valores;
  std::istringstream linhas(texto);
  for (std::string l; std::getline(linhas, l);) {
    std::smatch s;
    if (std::regex_match(l, s, ajuda)) {
      // insert(...).second is false when the name is already in the set, which flags a second HELP
      // for the same metric.
      EXPECT_TRUE(ajudas.insert(s[1]).second) << l;
    } else if (std::regex_match(l, s, tipo)) {
      EXPECT_TRUE(tipos.insert(s[1]).second) << l;
      if (s[2] == "counter") {
        // Only counters must end in _total; gauges such as korvatel_buffer_bytes have no suffix
        // rule here.
        EXPECT_TRUE(s[1].str().ends_with("_total")) << l;
      }
    } else {
      ASSERT_TRUE(std::regex_match(l, s, amostra)) << "not a sample: " << l;
      // tipos only holds names met earlier in the scan, so this fails when a sample comes before
      // its own TYPE line.
      EXPECT_TRUE(tipos.count(s[1])) << "sample before its TYPE: " << l;
      EXPECT_TRUE(vistas.insert(s[1].str() + s[2].str()).second) << "repeated: " << l;
      // The key is the name plus the label text exactly as printed, for example
      // korvatel_posicao_numseq{tabela="controle"}, which the lookups below spell out in full.
      valores[s[1].str() + s[2].str()] = s[4];
    }
  }
  // Each name with a HELP has a TYPE and each name with a TYPE has a HELP.
  EXPECT_EQ(ajudas, tipos);
  EXPECT_EQ(valores["korvatel_eventos_lidos_total"], "120");
  EXPECT_EQ(valores["korvatel_eventos_entregues_total"], "118");
  EXPECT_EQ(valores["korvatel_descargas_total"], "7");
  EXPECT_EQ(valores["korvatel_tentativas_envio_total"], "9");
  EXPECT_EQ(valores["korvatel_falhas_descarga_total"], "1");
  EXPECT_EQ(valores["korvatel_retrocessos_total"], "1");
  EXPECT_EQ(valores["korvatel_clientes_conectados"], "2");
  EXPECT_EQ(valores["korvatel_comandos_na_fila"], "4");
  EXPECT_EQ(valores["korvatel_buffer_bytes"], "512");
  EXPECT_EQ(valores["korvatel_buffer_limite_bytes"], "65536");
  EXPECT_EQ(valores["korvatel_posicao_numseq{tabela=\"eventos\"}"], "2147483647");
  EXPECT_EQ(valores["korvatel_posicao_numseq{tabela=\"controle\"}"], "33");
  EXPECT_EQ(valores["korvatel_eventos_aguardando"], "5");
  EXPECT_EQ(valores["korvatel_espera_evento_mais_antigo_ms"], "4200");
}

// Each case copies a healthy baseline, changes one thing and expects either 200 or 503, so every
// verdict is traced to a single cause.
TEST(AvaliaSaude, ServiceableOnlyWithEveryConnectionStartedAndPassesRunning) {
  Saude bom;
  // Baseline: the three connections up, startup done, the last pass 1 s ago, and the oldest
  // waiting row at 1.5 s against a 60 s limit.
  bom.dbZenthora = bom.dbBase = bom.dbSSE = bom.inicializado = true;
  bom.msDesdePassagem = 1000;
  bom.clientesConectados = 2;
  bom.eventosAguardando = 7;
  bom.msEsperaMaisAntiga = 1500;
  bom.limiteEsperaMs = 60000;
  // The lambdas capture nothing, so they convert to the plain function pointer muda; a lambda with
  // a capture would not compile here.
  struct Caso {
    const char* nome;
    void (*muda)(Saude&);
    int status;
  } casos[] = {
      {"all good", [](Saude&) {}, 200},
      {"base down is reported, not a failure", [](Saude& s) { s.baseAtiva = false; }, 200},
      {"no flush yet is fine", [](Saude& s) { s.msDesdeDescarga.reset(); }, 200},
      {"pass at the limit", [](Saude& s) { s.msDesdePassagem = service::kLimitePassagemMs; }, 200},
      {"pass too old", [](Saude& s) { s.msDesdePassagem = service::kLimitePassagemMs + 1; }, 503},
      {"no pass yet", [](Saude& s) { s.msDesdePassagem.reset(); }, 503},
      {"dbZenthora lost", [](Saude& s) { s.dbZenthora = false; }, 503},
      {"dbBase lost", [](Saude& s) { s.dbBase = false; }, 503},
      {"dbSSE lost", [](Saude& s) { s.dbSSE = false; }, 503},
      {"still starting", [](Saude& s) { s.inicializado = false; }, 503},
      {"oldest row at the limit", [](Saude& s) { s.msEsperaMaisAntiga = 60000; }, 200},
      {"oldest row past the limit with a client", [](Saude& s) { s.msEsperaMaisAntiga = 60001; }, 503},
      {"past the limit with nobody connected",
       [](Saude& s) {
         // A row 600 s old passes when no client is connected, so the wait limit is only enforced
         // while someone could be receiving.
         s.msEsperaMaisAntiga = 600000;
         s.clientesConectados = 0;
       },
       200},
      {"no limit set", [](Saude& s) {
         s.msEsperaMaisAntiga = 600000;
         // A limit of zero turns the wait check off even for a 600 s old row.
         s.limiteEsperaMs = 0;
       },
       200},
  };
  // Baseline cases, read in order: dbBase's own flag and baseAtiva false still give 200, a missing
  // flush time is fine, but a missing pass time fails, and the pass limit is inclusive:
  // kLimitePassagemMs passes, one more fails.
  for (const auto& c : casos) {
    Saude s = bom;
    c.muda(s);
    const auto r = service::AvaliaSaude(s);
    EXPECT_EQ(r.status, c.status) << c.nome << ": " << r.corpo;
    // The body's status field follows the HTTP code: "ok" with 200 and "falha" with 503.
    EXPECT_NE(r.corpo.find(c.status == 200 ? "\"status\":\"ok\"" : "\"status\":\"falha\""), std::string::npos)
        << c.nome;
  }
  // Body checks: a false connection flag is printed, an absent pass time is printed as null, and a
  // flush time as its number.
  Saude s = bom;
  s.dbBase = false;
  s.msDesdeDescarga = 2500;
  s.msDesdePassagem.reset();
  const auto corpo = service::AvaliaSaude(s).corpo;
  EXPECT_NE(corpo.find("\"dbBase\":false"), std::string::npos) << corpo;
  EXPECT_NE(corpo.find("\"dbZenthora\":true"), std::string::npos) << corpo;
  EXPECT_NE(corpo.find("\"msDesdeUltimaPassagem\":null"), std::string::npos) << corpo;
  EXPECT_NE(corpo.find("\"msDesdeUltimaDescarga\":2500"), std::string::npos) << corpo;
  // The last four fields are matched as one run that closes the object, so their order and place
  // at the end of the JSON are part of what is tested.
  EXPECT_NE(corpo.find("\"clientesConectados\":2,\"eventosAguardando\":7,\"msEsperaEventoMaisAntigo\":1500,"
                       "\"msEsperaMaxima\":60000}"),
            std::string::npos)
      << corpo;
  // An absent wait age is printed as null as well.
  s.msEsperaMaisAntiga.reset();
  EXPECT_NE(service::AvaliaSaude(s).corpo.find("\"msEsperaEventoMaisAntigo\":null"), std::string::npos);
}

// Each of the central's three databases answers its own probe through a real embedded central
// built in a temporary directory.
TEST(SondaBanco, AnswersForEachDatabaseOfTheCentralAndFailsQuietlyWhenItIsGone) {
  test::TempDir dir;
  const auto files = central::createCentral(dir.path().string());
  auto zenthora = db::Connection::open(files.urlZenthora);
  auto base = db::Connection::open(files.urlBase);
  auto sse = db::Connection::open(files.urlSse);
  EXPECT_TRUE(service::SondaBanco(zenthora.get(), service::BancoSondado::dbZenthora));
  EXPECT_TRUE(service::SondaBanco(base.get(), service::BancoSondado::dbBase));
  EXPECT_TRUE(service::SondaBanco(sse.get(), service::BancoSondado::dbSSE));
  // a connection that points at the wrong database does not pass for the right one
  EXPECT_FALSE(service::SondaBanco(base.get(), service::BancoSondado::dbSSE));
  // A null connection answers false rather than crashing.
  EXPECT_FALSE(service::SondaBanco(nullptr, service::BancoSondado::dbZenthora));
  sse->close();
  EXPECT_FALSE(service::SondaBanco(sse.get(), service::BancoSondado::dbSSE));

  // the file overwritten under an open connection: the database is gone for it
  for (const std::string sufixo : {"", "-wal", "-shm"}) {
    // Opening for read and write without truncation overwrites the first 8192 bytes of the main
    // file and of the -wal and -shm files in place; a file that does not exist fails to open and
    // is skipped by the if.
    std::fstream f(files.zenthora + sufixo, std::ios::in | std::ios::out | std::ios::binary);
    if (f) f << std::string(8192, 'Z');
  }
  EXPECT_FALSE(service::SondaBanco(zenthora.get(), service::BancoSondado::dbZenthora));
}

// Counts queued rows of tFilaComandoKVT filtered by ModCom on a fresh central.
TEST(ComandosNaFila, CountsOnlyTheModulesDocumentsAndAnswersMinusOneWhenItCannot) {
  test::TempDir dir;
  const auto files = central::createCentral(dir.path().string());
  auto zenthora = db::Connection::open(files.urlZenthora);
  // A new central starts with an empty queue, which answers 0, not -1.
  EXPECT_EQ(service::ComandosNaFila(zenthora.get(), 2), 0);
  // Three rows: two for module 2 and one for module 3, so the counts below are 2 and 1.
  for (int modulo : {2, 2, 3})
    db::Statement(*zenthora, "INSERT INTO tFilaComandoKVT (XML, IP, Porta, DHEntrada, ModCom) VALUES ('<x/>', "
                             "'127.0.0.1', 1, datetime('now'), " + std::to_string(modulo) + ")")
        .execute();
  EXPECT_EQ(service::ComandosNaFila(zenthora.get(), 2), 2);
  EXPECT_EQ(service::ComandosNaFila(zenthora.get(), 3), 1);
  // -1 marks a count that could not be made, on a null or a closed connection, distinct from an
  // empty queue's 0.
  EXPECT_EQ(service::ComandosNaFila(nullptr, 2), -1);
  zenthora->close();
  EXPECT_EQ(service::ComandosNaFila(zenthora.get(), 2), -1);
}
