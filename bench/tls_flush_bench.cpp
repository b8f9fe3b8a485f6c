// One flush of the outbound buffer (the documents of one flush at the default
// limit) to ten TLS connections, against the same flush to ten plain TCP
// connections, in the same run. The clients read on a thread of their own
// (Qt sockets in its event loop), so the time is the server's: encrypting and
// handing each connection its bytes, until every client has all of them.
// The server's certificate is made by the openssl program when the benchmark starts.
#include <benchmark/benchmark.h>

#include "bench/ratio_reporter.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QSslSocket>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "server/link/client_link.h"
#include "server/link/tls_servidor.h"

namespace {

constexpr int kClientes = 10;

// A self-signed certificate for 127.0.0.1, made once.
struct Certificado {
  std::filesystem::path pasta = std::filesystem::temp_directory_path() / "kvt-tls-flush-bench";
  Certificado() {
    std::filesystem::create_directories(pasta);
    const std::string comando =
        "cd '" + pasta.string() +
        "' && openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout servidor.key "
        "-out servidor.crt -days 2 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 >/dev/null 2>&1";
    if (std::system(comando.c_str()) != 0) std::abort();
  }
  ~Certificado() { std::filesystem::remove_all(pasta); }
  std::string arquivo(const char* nome) const { return (pasta / nome).string(); }
};

const Certificado& certificado() {
  static const Certificado c;
  return c;
}

// The documents of one flush at the default limit.
std::vector<std::string> corposDeUmEnvio() {
  std::vector<std::string> corpos;
  std::size_t total = 0;
  for (int i = 0; total + 400 < 65536; ++i) {
    corpos.push_back(" <DataHoraEm> 06/05/2024 07:08:09 </DataHoraEm>  <CodMsg> 81 </CodMsg>  <IdTerminal> 1A2B" +
                     std::to_string(i) + " </IdTerminal> <Latitude> -22.9 </Latitude> <Longitude> -47.06 </Longitude>" +
                     std::string(200, 'x'));
    total += corpos.back().size() + 60;
  }
  return corpos;
}

// Ten clients on a thread of their own, counting what they read.
class Leitores {
 public:
  Leitores(quint16 porta, bool tls) {
    thread_.start();
    contexto_.moveToThread(&thread_);
    QMetaObject::invokeMethod(
        &contexto_,
        [this, porta, tls] {
          for (int i = 0; i < kClientes; ++i) {
            auto* s = new QSslSocket(&contexto_);
            QObject::connect(s, &QSslSocket::readyRead, [this, s] {
              lidos_ += static_cast<std::size_t>(s->readAll().size());
            });
            if (tls) {
              QSslConfiguration c = QSslConfiguration::defaultConfiguration();
              c.setPeerVerifyMode(QSslSocket::VerifyNone);  // the cost of the stream, not of trust
              s->setSslConfiguration(c);
              s->connectToHostEncrypted("127.0.0.1", porta);
            } else {
              s->connectToHost(QHostAddress::LocalHost, porta);
            }
          }
        },
        Qt::BlockingQueuedConnection);
  }
  ~Leitores() {
    QMetaObject::invokeMethod(
        &contexto_, [this] { qDeleteAll(contexto_.findChildren<QSslSocket*>()); }, Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
  }
  std::size_t lidos() const { return lidos_.load(); }

 private:
  QThread thread_;
  QObject contexto_;
  std::atomic<std::size_t> lidos_{0};
};

struct AmbienteEnvio {
  std::filesystem::path pasta;
  kvt::runtime::tConfiguracao cfg;
  kvt::runtime::EstadoServidor estado;
  kvt::runtime::HistoryList historico;
  std::unique_ptr<kvt::runtime::LogFiles> logs;
  std::unique_ptr<kvt::link::LinkClientes> link;
  std::unique_ptr<Leitores> leitores;

  explicit AmbienteEnvio(bool tls)
      : pasta(std::filesystem::temp_directory_path() / (tls ? "kvt-tls-bench-tls" : "kvt-tls-bench-plain")) {
    cfg.Contador_Analisar_Estat = 0;  // the limit stays put: every flush carries the same bytes
    std::filesystem::create_directories(pasta);
    const std::string ini = (pasta / "KORVATEL.INI").string();
    std::FILE* f = std::fopen(ini.c_str(), "wb");
    std::fputs("[KORVATEL]\r\nNOME_MR=ModCom02\r\n[CONTROLE]\r\nULTIMO_NUM_SEQ_PROCESSADO=0\r\n", f);
    std::fclose(f);
    logs = std::make_unique<kvt::runtime::LogFiles>(cfg.log, ini, historico, pasta.string());
    kvt::link::OpcoesLink op;
    op.iniPath = ini;
    op.pastaBuffer = pasta.string();
    link = std::make_unique<kvt::link::LinkClientes>(cfg, estado, *logs, op);
    if (tls)
      link->UsaTls(*kvt::link::ConfiguracaoTlsServidor(certificado().arquivo("servidor.crt"),
                                                       certificado().arquivo("servidor.key"), "", ""));
    link->Ativa(QHostAddress::LocalHost, 0);
    leitores = std::make_unique<Leitores>(link->PortaEscuta(), tls);
    while (link->NumConexoes() < kClientes) QCoreApplication::processEvents();
  }
  ~AmbienteEnvio() {
    leitores.reset();
    link.reset();
    std::filesystem::remove_all(pasta);
  }
};

void esvaziaParaTodos(AmbienteEnvio& amb, std::size_t esperado, std::size_t& esperas) {
  if (amb.link->Esvazia_Buffer_Envio() == kvt::link::ResultadoEnvio::Falhou) std::abort();
  while (amb.leitores->lidos() < esperado || amb.link->EnvioEmAndamento()) {
    QCoreApplication::processEvents();
    QThread::yieldCurrentThread();  // the readers' thread gets the core meanwhile
    if (amb.link->EnvioEmAndamento()) {
      ++esperas;
      amb.link->tmrTentativaEnvioTimer();
    }
  }
}

void flushDezClientes(benchmark::State& state, bool tls) {
  AmbienteEnvio amb(tls);
  const auto corpos = corposDeUmEnvio();
  std::size_t bytes = 0, esperas = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (const auto& c : corpos) amb.link->Enfileira_XML_Envio(c);
    const std::size_t tamanho = amb.link->Buffer().Conteudo().size();
    const std::size_t esperado = amb.leitores->lidos() + tamanho * kClientes;
    state.ResumeTiming();
    esvaziaParaTodos(amb, esperado, esperas);
    bytes += tamanho * kClientes;
  }
  if (amb.estado.TotalEvtEnviados == 0) std::abort();
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  state.counters["esperas"] = static_cast<double>(esperas) / static_cast<double>(state.iterations());
}

void BM_FlushDezClientesTcp(benchmark::State& state) { flushDezClientes(state, false); }
BENCHMARK(BM_FlushDezClientesTcp)->Unit(benchmark::kMicrosecond)->UseRealTime()->Repetitions(5);

void BM_FlushDezClientesTls(benchmark::State& state) { flushDezClientes(state, true); }
BENCHMARK(BM_FlushDezClientesTls)->Unit(benchmark::kMicrosecond)->UseRealTime()->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  return kvt::bench::executaBenchmarks(argc, argv, [](const kvt::bench::Coletor& c) {
    kvt::bench::imprimeRazoes(c, "BM_FlushDezClientesTls/repeats:5/real_time", "BM_FlushDezClientesTcp/repeats:5/real_time",
                              "one flush of 64 KiB to ten TLS connections against ten plain ones; target <= 3");
  });
}
