// A database that stops answering while events and telecommands flow: a
// second connection takes the database's write lock (BEGIN EXCLUSIVE) and
// holds it past the server's busy time-out, at random moments (seeded), on
// the central's application database (the command queue, the vehicle
// commands, the status of the commands) or on the event database (the event
// tables). The server either carries on or ends with exit code 1 and the
// reason in its log; it is then started again once the lock is gone. In the
// end every event row reaches the client at least once, no telecommand runs
// twice, and every telecommand that was seen queued ran, was refused with a
// reply, or was dropped with a log entry because its connection had gone.
//
// The databases are in WAL mode, where a lock stops writers only: the episodes
// stop the server's writes (queue, commands, status, truncation) while its
// reads go on.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>

#include "central/central.h"
#include "central/quillon/quillon_sim.h"
#include "platform/db/db.h"
#include "platform/ini/ini_file.h"
#include "platform/text/cp1252.h"
#include "tests/soak/processo_soak.h"
#include "tests/support/central_processos.h"
#include "tests/support/temp_dir.h"

using namespace kvt;
using namespace kvt::soak;

namespace {

constexpr int kPrimeiroIdSeqMsg = 700000;

// A position request for the first demo vehicle, which OPERADOR sees and whose plan allows it.
std::string comandoPosicao(int idSeqMsg) {
  return "<telecomando><CodMsg>01</CodMsg><IdSeqMsg>" + std::to_string(idSeqMsg) +
         "</IdSeqMsg><IdTerminal>1000</IdTerminal></telecomando>";
}

// The number between two texts, or -1.
int numeroEntre(const std::string& s, const std::string& antes, const std::string& depois, std::size_t de = 0) {
  const std::size_t a = s.find(antes, de);
  if (a == std::string::npos) return -1;
  const std::size_t b = s.find(depois, a + antes.size());
  if (b == std::string::npos) return -1;
  try {
    return std::stoi(s.substr(a + antes.size(), b - a - antes.size()));
  } catch (const std::exception&) {
    return -1;
  }
}

struct FalhaBanco : ::testing::Test {
  test::TempDir dir;
  central::CentralFiles files;
  std::unique_ptr<db::Connection> base, zenthora;
  std::unique_ptr<quillon::QuillonSim> quillon;
  int porta = 0;

  // the lock episode under way: its connection and which database
  std::unique_ptr<db::Connection> trava;
  bool travaBase = false;

  void SetUp() override {
    files = test::centralParaProcessos(dir.path().string(), {.demo = true});
    ini::IniFile ini(files.ini);
    ini.writeInteger("KORVATEL", "TIMER_BUFFER", 1);
    ini.writeInteger("KORVATEL", "Comandos_Por_Ciclo", 5);
    porta = ini.readInteger("KORVATEL", "KORVATEL_PORT", 0);
    base = db::Connection::open(files.urlBase);
    zenthora = db::Connection::open(files.urlZenthora);
    quillon::SimOptions opcoes;
    opcoes.heartbeatSeconds = 60;  // the base stays up across an episode
    quillon = std::make_unique<quillon::QuillonSim>(*zenthora, *base, opcoes);
    quillon->heartbeat();
  }

  void travaBanco(bool ehBase) {
    trava = db::Connection::open(ehBase ? files.urlBase : files.urlZenthora);
    db::Statement(*trava, std::string("BEGIN EXCLUSIVE")).execute();
    travaBase = ehBase;
  }
  void soltaBanco() {
    db::Statement(*trava, std::string("COMMIT")).execute();
    trava.reset();
  }
  // Event rows go through the lock's own connection while it holds the event database.
  void posta(int id) {
    db::Statement s(trava && travaBase ? *trava : *base, std::string("insert into tEvtPost02 (Post) values (:Post)"));
    s.bindMemo("Post", postEvento(id, 40)).execute();
  }
  std::int32_t posicaoIni() { return ini::IniFile(files.ini).readInteger("CONTROLE", "ULTIMO_NUM_SEQ_PROCESSADO", -1); }
  std::int64_t numero(const std::string& sql) {
    db::Statement st(*zenthora, sql);
    st.open();
    return st.eof() ? 0 : st.field(std::size_t{0}).asInt64();
  }
  std::string logCompleto() {
    std::string tudo;
    for (int i = 0; i <= 5; ++i) {
      char nome[32];
      std::snprintf(nome, sizeof nome, "KORVATEL%02d.log", i);
      if (std::filesystem::exists(dir.file(nome))) tudo += test::readFile(dir.file(nome));
    }
    return tudo;
  }
  // The queue rows now: NroSeq and the IdSeqMsg of its document.
  void fotografaFila(std::map<int, int>& vistos) {
    db::Statement st(*zenthora, std::string("select NroSeq, XML from tFilaComandoKVT"));
    st.open();
    for (; !st.eof(); st.next()) {
      const int id = numeroEntre(st.field("XML").asString(), "<idseqmsg>", "</idseqmsg>");
      if (id >= kPrimeiroIdSeqMsg) vistos[st.field("NroSeq").asInt()] = id;
    }
  }
};

}  // namespace

TEST_F(FalhaBanco, ADatabaseThatStopsAnsweringLosesNoEventAndRunsNoCommandTwice) {
  constexpr int kEpisodios = 6;
  constexpr int kDuracaoEpisodioMs = 12500;  // past the 10 s busy time-out
  constexpr int kEventosPorSegundo = 20;
  std::uint32_t semente = std::random_device{}();
  if (const char* s = std::getenv("KVT_SOAK_SEED")) semente = static_cast<std::uint32_t>(std::strtoul(s, nullptr, 10));
  std::printf("soak seed %u (KVT_SOAK_SEED=%u gives this run's episodes again)\n", semente, semente);
  RecordProperty("seed", std::to_string(semente));
  std::mt19937 aleatorio(semente);
  std::uniform_int_distribution<int> intervalo(2000, 9000);  // ms from one episode (or the start) to the next

  Servidor servidor(dir.path().string());
  Leitor leitor(porta);
  ASSERT_NO_FATAL_FAILURE(servidor.inicia());
  for (int i = 0; i < 3000 && !leitor.logado(); ++i) {
    leitor.gira();
    dorme(10);
  }
  ASSERT_TRUE(leitor.logado()) << servidor.saidaDaVez();

  const auto inicio = Relogio::now();
  auto agoraMs = [&] { return static_cast<int>(segundosDesde(inicio) * 1000); };
  int episodios = 0, fimEpisodio = -1, proximoEpisodio = intervalo(aleatorio);
  int eventos = 0, proximoComando = kPrimeiroIdSeqMsg, fins = 0, ultimoComandoMs = 0, ultimaFotoMs = 0,
      ultimoBatimentoMs = 0;
  std::map<int, int> enfileirados;  // NroSeq -> IdSeqMsg, as seen in the queue
  std::string finsServidor;

  auto vigia = [&] {
    const auto st = servidor.terminou();
    if (!st) return;
    const std::string saida = servidor.saidaDaVez();
    finsServidor += saida;
    EXPECT_TRUE(WIFEXITED(*st) && WEXITSTATUS(*st) == 1) << "status " << *st << "\n" << saida;
    // a start refused while the last instance's heartbeat is fresh is tried again
    if (saida.find("em execu") == std::string::npos) ++fins;
  };

  while (episodios < kEpisodios || trava) {
    const int t = agoraMs();
    for (const int devidos = t * kEventosPorSegundo / 1000; eventos < devidos;) posta(++eventos);
    if (!trava && episodios < kEpisodios && t >= proximoEpisodio) {
      travaBanco(aleatorio() % 3 != 0);  // mostly the application database, where the server writes
      fimEpisodio = t + kDuracaoEpisodioMs;
      ++episodios;
    } else if (trava && t >= fimEpisodio) {
      soltaBanco();
      proximoEpisodio = t + intervalo(aleatorio);
    }
    const bool zenthoraLivre = !trava || travaBase;
    if (zenthoraLivre && t - ultimoBatimentoMs >= 1000) {
      quillon->heartbeat();
      ultimoBatimentoMs = t;
    }
    if (t - ultimaFotoMs >= 150) {
      fotografaFila(enfileirados);
      ultimaFotoMs = t;
    }
    if (leitor.logado() && t - ultimoComandoMs >= 400) {
      if (leitor.envia(comandoPosicao(proximoComando))) ++proximoComando;
      ultimoComandoMs = t;
    }
    leitor.gira();
    vigia();
    if (!servidor.vivo() && !trava) {
      ASSERT_NO_FATAL_FAILURE(servidor.inicia());
    }
    dorme(5);
  }

  // no more faults: every event must arrive and the queue must drain
  const auto drenagem = Relogio::now();
  while (segundosDesde(drenagem) < 180) {
    leitor.gira();
    vigia();
    if (!servidor.vivo()) {
      ASSERT_NO_FATAL_FAILURE(servidor.inicia());
    }
    fotografaFila(enfileirados);
    quillon->heartbeat();
    std::map<int, int> recebidos = eventosRecebidos(leitor.recebido);
    if (posicaoIni() == eventos && static_cast<int>(recebidos.size()) == eventos &&
        numero("select count(*) from tFilaComandoKVT") == 0)
      break;
    dorme(200);
  }

  const std::map<int, int> recebidos = eventosRecebidos(leitor.recebido);
  std::vector<int> faltam;
  for (int id = 1; id <= eventos; ++id)
    if (!recebidos.count(id)) faltam.push_back(id);
  const std::string log = logCompleto();
  int executados = 0, recusados = 0, descartados = 0;
  std::vector<std::string> perdidos, repetidos;
  std::set<int> ids;
  for (const auto& [nroSeq, id] : enfileirados) ids.insert(id);
  for (int id = kPrimeiroIdSeqMsg; id < proximoComando; ++id) {
    const std::int64_t linhas = numero("select count(*) from tTelecomando where IdSeqMsg = " + std::to_string(id));
    if (linhas > 1) repetidos.push_back(std::to_string(id) + " ran " + std::to_string(linhas) + " times");
    executados += linhas == 1;
  }
  for (const auto& [nroSeq, id] : enfileirados) {
    if (numero("select count(*) from tTelecomando where IdSeqMsg = " + std::to_string(id)) > 0) continue;
    if (leitor.recebido.find("<IdStatus> " + std::to_string(id) + " </IdStatus>") != std::string::npos) {
      ++recusados;
      continue;
    }
    if (log.find("comando nroseq= " + std::to_string(nroSeq) + " removido") != std::string::npos) {
      ++descartados;
      continue;
    }
    perdidos.push_back(std::to_string(id) + " (queue row " + std::to_string(nroSeq) + ")");
  }
  std::printf("database faults: %d episodes of %d ms, %d events, %d telecommands sent, %zu seen queued: %d ran, "
              "%d refused, %d dropped with their connection; the server ended by itself %d time(s); %.0f s in all\n",
              episodios, kDuracaoEpisodioMs, eventos, proximoComando - kPrimeiroIdSeqMsg, ids.size(), executados,
              recusados, descartados, fins, segundosDesde(inicio));

  EXPECT_TRUE(faltam.empty()) << faltam.size() << " events never reached the client, the first " << faltam.front()
                              << " (seed " << semente << ")\n" << log.substr(log.size() > 4000 ? log.size() - 4000 : 0);
  EXPECT_EQ(posicaoIni(), eventos);
  EXPECT_TRUE(repetidos.empty()) << repetidos.front();
  EXPECT_TRUE(perdidos.empty()) << perdidos.size() << " queued telecommands were lost, the first " << perdidos.front()
                                << " (seed " << semente << ")";
  EXPECT_GT(executados, 0) << "no telecommand ran at all";
  // every end of the server says why in its log
  int motivos = 0;
  for (const char* motivo : {"será finalizado com erro", "Ocorreu uma falha no aplicativo", "Falha no processamento da tabela"}) {
    const std::string m = text::utf8ToCp1252(motivo);
    for (std::size_t p = log.find(m); p != std::string::npos; p = log.find(m, p + 1)) ++motivos;
  }
  EXPECT_GE(motivos, fins) << finsServidor;
  EXPECT_EQ(numero("select count(*) from tFilaComandoKVT"), 0);
  EXPECT_EQ(servidor.para(), 0) << finsServidor;
}
