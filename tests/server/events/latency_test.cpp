// How long a document waits in the outbound buffer under a steady flow of
// events: the real link and passes on 127.0.0.1, the embedded central, the
// manual clock moved in steps of 100 ms, and each timer's handler called when
// its time comes (the polling timer every second, tmrBuffer when it is due,
// the next send attempt of a flush that waits). Five events a second keep
// restarting the wait for the latest document, so only the bound on the
// oldest one's wait (Espera_Max_Buffer) lets the timed flush come. Then the
// flush at the end of a tick (Descarga_Fim_Passagem), driven the same way.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#include "tests/server/events/pipeline_fixture.h"

using namespace kvt;
using namespace kvt::test;

namespace {

struct FluxoConstante : Pipeline {
  static constexpr std::uint32_t kPassoMs = 100;
  static constexpr std::uint32_t kIntervaloEventoMs = 200;  // 5 events a second
  static constexpr std::uint32_t kIntervaloPollingMs = 1000;
  // A row waits at most three polling ticks for its pass, a queued log-in as long for its turn.
  static constexpr std::uint32_t kEsperaLeituraMs = 3 * kIntervaloPollingMs;

  std::uint32_t agora = 0;  // simulated milliseconds since the flow began
  int proximoId = 1;
  std::map<int, std::uint32_t> postadoEm;

  std::string postEvento(int id) {
    const std::string v = std::to_string(id);
    return "#5,2,20#21,4,1A2B#2A," + std::to_string(v.size()) + "," + v;
  }

  // One step of 100 ms: the flow writes its events, the timers that are due
  // run, and the socket bytes move.
  void passo() {
    relogio.advance(kPassoMs);
    agora += kPassoMs;
    if (agora % kIntervaloEventoMs == 0) {
      postadoEm[proximoId] = agora;
      posta("tEvtPost02", postEvento(proximoId++));
    }
    if (agora % kIntervaloPollingMs == 0) leitura->ProcessFromDatabase();
    if (link->TmrBuffer().isActive() &&
        static_cast<std::int32_t>(clk::tickCount() - link->TmrBufferVence()) >= 0)
      link->tmrBufferTimer();
    if (link->EnvioEmAndamento()) link->tmrTentativaEnvioTimer();
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  }

  // The simulated time at which each event (by its Velocidade) first reached the client.
  struct Chegadas {
    std::map<int, std::uint32_t> em;
    std::size_t lido = 0;
    void atualiza(const std::string& recebido, std::uint32_t agora) {
      static const std::string marca = "<Velocidade> ";
      for (std::size_t p = recebido.find(marca, lido); p != std::string::npos; p = recebido.find(marca, p + 1)) {
        em.emplace(std::atoi(recebido.c_str() + p + marca.size()), agora);
        lido = p + 1;
      }
    }
  };
};

}  // namespace

TEST_F(FluxoConstante, AClientLoggingInMidFlowGetsItsReplyAndEventsWithinTheLongestWait) {
  cria();
  const std::int64_t esperaMax = link->EsperaMaxBufferMs();
  ASSERT_EQ(esperaMax, 3 * cfg.TIMER_BUFFER * 1000) << "the default: three times TIMER_BUFFER";
  ASSERT_LT(kIntervaloEventoMs, static_cast<std::uint32_t>(cfg.TIMER_BUFFER) * 1000)
      << "the flow must come faster than TIMER_BUFFER for the bound to matter";

  auto primeiro = conecta();
  login(*primeiro);
  for (int i = 0; i < 200; ++i) passo();  // 20 s of flow: the buffer is never empty for long

  auto novo = conecta();
  const std::uint32_t loginEm = agora;
  novo->envia(kLogin);
  std::optional<std::uint32_t> respostaEm;
  Chegadas chegadas;
  for (int i = 0; i < 600; ++i) {  // 60 s more
    passo();
    if (!respostaEm && novo->recebido.find("<CodMsg> -58 </CodMsg>") != std::string::npos) respostaEm = agora;
    chegadas.atualiza(novo->recebido, agora);
  }
  ASSERT_TRUE(excecoes.empty()) << excecoes.front();

  const std::uint32_t limite = kEsperaLeituraMs + static_cast<std::uint32_t>(esperaMax) + kPassoMs;
  ASSERT_TRUE(respostaEm.has_value()) << "no -58 reply in 60 s\n" << log().substr(0, 3000);
  EXPECT_LE(*respostaEm - loginEm, limite) << "the -58 reply waited past the longest wait";
  ASSERT_FALSE(chegadas.em.empty()) << "no event reached the new client";
  std::uint32_t primeiraChegada = agora;
  for (const auto& [id, em] : chegadas.em) primeiraChegada = std::min(primeiraChegada, em);
  EXPECT_LE(primeiraChegada - loginEm, limite) << "its first events waited past the longest wait";
  // and so does every event written once it was served, for as long as the flow runs
  int depois = 0;
  for (const auto& [id, em] : postadoEm) {
    if (em < *respostaEm || em + limite > agora) continue;
    ++depois;
    ASSERT_TRUE(chegadas.em.count(id)) << "event " << id << " written at " << em << " ms never arrived";
    EXPECT_LE(chegadas.em.at(id) - em, limite) << "event " << id << " written at " << em << " ms";
  }
  EXPECT_GT(depois, 100);
}

namespace {

// Descarga_Fim_Passagem: what a tick's job (a pass, a queued telecommand)
// leaves in the outbound buffer goes when the job ends, not TIMER_BUFFER later.
struct FimDePassagem : Pipeline, ::testing::WithParamInterface<int> {
  static std::string postEvento(int id, const std::string& texto = {}) {
    const std::string v = std::to_string(id);
    std::string post = "#5,2,20#21,4,1A2B#2A," + std::to_string(v.size()) + "," + v;
    if (!texto.empty()) post += "#26," + std::to_string(texto.size()) + "," + texto;
    return post;
  }
  static bool tem(const std::string& recebido, const std::string& trecho) {
    return recebido.find(trecho) != std::string::npos;
  }
};

// A client on a plain socket with a receive buffer as small as the system
// allows, read only when the test says: a flush that carries more than the
// connection holds in flight waits on it.
struct LeitorLento {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  std::string recebido;
  explicit LeitorLento(quint16 porta) {
    int pequeno = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &pequeno, sizeof pequeno);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(porta);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  }
  ~LeitorLento() { ::close(fd); }
  void envia(const std::string& bytes) { ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
  void le() {
    char b[65536];
    for (ssize_t n; (n = ::recv(fd, b, sizeof b, MSG_DONTWAIT)) > 0;) recebido.append(b, static_cast<std::size_t>(n));
  }
};

}  // namespace

TEST_P(FimDePassagem, ATickThatLeavesDocumentsFlushesThemOnlyWithTheKey) {
  const bool imediata = GetParam() == 1;
  cfg.Descarga_Fim_Passagem = GetParam();
  cria();
  auto c = conecta();
  c->envia(kLogin);
  ASSERT_TRUE(esperaAte([&] { return fila_() == 1; }));
  while (fila_() > 0) leitura->ProcessFromDatabase();
  // the log-in's reply: at the end of the tick that took it, or with the timed flush
  EXPECT_EQ(esperaAte([&] { return tem(c->recebido, "<CodMsg> -58 </CodMsg>"); }, 300), imediata);
  if (!imediata) {
    ASSERT_TRUE(link->TmrBuffer().isActive());
    link->tmrBufferTimer();
    ASSERT_TRUE(esperaAte([&] { return tem(c->recebido, "<CodMsg> -58 </CodMsg>"); }));
  }
  c->recebido.clear();

  for (int id = 1; id <= 3; ++id) posta("tEvtPost02", postEvento(id));
  ciclo();
  giraLoop();
  if (imediata) {
    EXPECT_TRUE(esperaAte([&] { return tem(c->recebido, "<Velocidade> 3 </Velocidade>"); })) << c->recebido;
    EXPECT_TRUE(tem(c->recebido, "<Velocidade> 1 </Velocidade>"));
    EXPECT_EQ(link->Buffer().TamBufferEnvio(), 0);
    EXPECT_EQ(ini("ULTIMO_NUM_SEQ_PROCESSADO"), 3);
  } else {
    // exactly as before: the documents wait TIMER_BUFFER seconds for the timed flush
    EXPECT_EQ(c->recebido, "");
    EXPECT_EQ(link->Buffer().Documentos(), 3);
    EXPECT_EQ(ini("ULTIMO_NUM_SEQ_PROCESSADO"), 0);
    ASSERT_TRUE(link->TmrBuffer().isActive());
    EXPECT_EQ(link->TmrBuffer().interval(), cfg.TIMER_BUFFER * 1000);
    link->tmrBufferTimer();
    EXPECT_TRUE(esperaAte([&] { return tem(c->recebido, "<Velocidade> 3 </Velocidade>"); }));
    EXPECT_EQ(ini("ULTIMO_NUM_SEQ_PROCESSADO"), 3);
  }

  // rows filtered out leave no document: they wait for the timed flush in both cases
  posta("tEvtPost02", "#5,2,21#21,4,1A2B");
  ciclo();
  EXPECT_EQ(estado.UltimoNumSeqProcessado, 4);
  EXPECT_EQ(ini("ULTIMO_NUM_SEQ_PROCESSADO"), 3);
  EXPECT_TRUE(link->TmrBuffer().isActive());
  link->tmrBufferTimer();
  EXPECT_EQ(ini("ULTIMO_NUM_SEQ_PROCESSADO"), 4);
  EXPECT_TRUE(excecoes.empty()) << excecoes.front();
}

INSTANTIATE_TEST_SUITE_P(Descarga_Fim_Passagem, FimDePassagem, ::testing::Values(0, 1));

// The flush a pass started still waits on a slow client when the telecommand
// tick queues a reply: the reply is not sent by that flush but by the one the
// next tick starts once it is over.
TEST_F(FimDePassagem, ARunningFlushLeavesWhatATickQueuedForTheNextOne) {
  cfg.Descarga_Fim_Passagem = 1;
  cria();
  LeitorLento lento(link->PortaEscuta());
  ASSERT_TRUE(esperaAte([&] { return link->NumConexoes() == 1; }));
  lento.envia(kLogin);
  ASSERT_TRUE(esperaAte([&] { return fila_() == 1; }));
  while (fila_() > 0) leitura->ProcessFromDatabase();
  ASSERT_TRUE(esperaAte([&] {
    lento.le();
    return tem(lento.recebido, "<CodMsg> -58 </CodMsg>");
  }));

  posta("tEvtPost02", postEvento(1, std::string(3 * 1024 * 1024, 'g')));
  ciclo();
  ASSERT_TRUE(link->EnvioEmAndamento()) << "the pass's flush should wait on the slow client";
  EXPECT_EQ(estado.UltimoNumSeqProcessado, 1);

  auto rapido = conecta();
  rapido->envia(kLogin);
  ASSERT_TRUE(esperaAte([&] { return fila_() == 1; }));
  while (fila_() > 0) leitura->ProcessFromDatabase();  // the passes wait; the telecommand tick runs
  ASSERT_TRUE(link->EnvioEmAndamento());
  EXPECT_EQ(link->Buffer().Documentos(), 2);  // the event being sent, the reply after it
  giraLoop();
  EXPECT_FALSE(tem(rapido->recebido, "<CodMsg> -58 </CodMsg>"));

  // the slow client takes everything; the flush ends with the event only
  ASSERT_TRUE(esperaAte([&] {
    lento.le();
    if (link->EnvioEmAndamento()) link->tmrTentativaEnvioTimer();
    return !link->EnvioEmAndamento();
  }, 20000));
  EXPECT_EQ(ini("ULTIMO_NUM_SEQ_PROCESSADO"), 1);
  EXPECT_EQ(link->Buffer().Documentos(), 1);
  giraLoop();
  EXPECT_FALSE(tem(rapido->recebido, "<CodMsg> -58 </CodMsg>"));

  leitura->ProcessFromDatabase();  // any tick: its end starts the next flush
  EXPECT_TRUE(esperaAte([&] { return tem(rapido->recebido, "<CodMsg> -58 </CodMsg>"); })) << log().substr(0, 2000);
  EXPECT_EQ(link->Buffer().TamBufferEnvio(), 0);
  EXPECT_TRUE(excecoes.empty()) << excecoes.front();
}
