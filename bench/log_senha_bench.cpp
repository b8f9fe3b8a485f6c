// Hiding passwords in every log entry: appending a message with its Senha
// elements hidden against appending the same bytes as they are, for the kinds
// of message the server logs (a short line, a received log-in document, a
// 64 KB buffer dump); and a whole log entry written to its file against one
// write of the same bytes and against an entry as long without tags.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/bench_support.h"
#include "bench/ratio_reporter.h"
#include "platform/clock/clock.h"
#include "platform/file/append_file.h"
#include "server/runtime/log_files.h"
#include "server/runtime/oculta_senha.h"

namespace {

std::string mensagem(int tipo) {
  switch (tipo) {
    case 0:
      return "vai tratar comando nroseq= 123456";
    case 1:
      return "Tratando XML=<telecomando><codmsg>-27</codmsg><loginoperador>operador</loginoperador><senha>segredo"
             "</senha><ultimoteleeventoprocessado>1200</ultimoteleeventoprocessado></telecomando>";
    default: {
      const std::string evento =
          "<?xml version=\"1.0\" ?>  <TeleEvento>  <DataHoraEm> 02/01/2024 03:04:05 </DataHoraEm>  <CodMsg> 1 "
          "</CodMsg>  <IdTerminal> 1A2B </IdTerminal>  <Latitude> 23\xB0 32' 51.6\" S </Latitude>  <Longitude> "
          "46\xB0 38' 10.2\" W </Longitude>  <Velocidade> 42 </Velocidade> </TeleEvento>";
      std::string m = "Buffer: ";
      while (m.size() < 64 * 1024) m += evento;
      return m;
    }
  }
}

void BM_BaseAnexa(benchmark::State& state) {
  const std::string m = mensagem(static_cast<int>(state.range(0)));
  std::string entrada;
  for (auto _ : state) {
    entrada.assign("[INFO][02/01/2024 03:04:05][tTeleCmd] ");
    entrada.append(m);
    benchmark::DoNotOptimize(entrada.data());
  }
}
BENCHMARK(BM_BaseAnexa)->Arg(0)->Arg(1)->Arg(2);

void BM_AnexaOcultandoSenha(benchmark::State& state) {
  const std::string m = mensagem(static_cast<int>(state.range(0)));
  std::string entrada;
  for (auto _ : state) {
    entrada.assign("[INFO][02/01/2024 03:04:05][tTeleCmd] ");
    kvt::runtime::AcrescentaOcultandoSenha(entrada, m);
    benchmark::DoNotOptimize(entrada.data());
  }
}
BENCHMARK(BM_AnexaOcultandoSenha)->Arg(0)->Arg(1)->Arg(2);

// Both write into a file that grows without rotating.
void BM_BaseEscreveArquivo(benchmark::State& state) {
  kvt::bench::PastaTemporaria dir("kvt-log-senha");
  const std::string m = "[INFO][02/01/2024 03:04:05][tTeleCmd] " + mensagem(1) + "\r\n\r\n";
  kvt::file::AppendFile f;
  f.follow((dir.caminho() / "KORVATEL01.log").string());
  for (auto _ : state) f.append(m);
}
BENCHMARK(BM_BaseEscreveArquivo);

// A log entry through LogFiles: a received log-in document (state.range(0)
// 1), or a message as long without any tag (0), which the hiding passes over
// at once; the difference is what hiding costs a real entry.
void BM_GravaLog(benchmark::State& state) {
  kvt::bench::PastaTemporaria dir("kvt-log-senha");
  kvt::clk::ManualClock relogio;
  kvt::clk::ScopedClock escopo(relogio);
  kvt::runtime::LogSettings settings;
  settings.Tam_Max_Arq_Log = 2000000000;
  kvt::runtime::HistoryList historico;
  kvt::runtime::LogFiles logs(settings, (dir.caminho() / "KORVATEL.INI").string(), historico, dir.caminho().string());
  std::string m = mensagem(1);
  if (state.range(0) == 0)
    for (char& c : m)
      if (c == '<') c = '[';
  for (auto _ : state) logs.log("tTeleCmd", m);
}
BENCHMARK(BM_GravaLog)->Arg(0)->Arg(1);

}  // namespace

int main(int argc, char** argv) {
  return kvt::bench::executaBenchmarks(argc, argv, [](const kvt::bench::Coletor& c) {
    const char* textos[] = {"a short line", "a received log-in document", "a 64 KB buffer dump"};
    for (int i = 0; i < 3; ++i) {
      const std::string medido = "BM_AnexaOcultandoSenha/" + std::to_string(i);
      const std::string base = "BM_BaseAnexa/" + std::to_string(i);
      const std::string texto = std::string("hiding passwords in ") + textos[i] + " against appending it as it is";
      kvt::bench::imprimeRazoes(c, medido.c_str(), base.c_str(), texto.c_str());
    }
    kvt::bench::imprimeRazoes(c, "BM_GravaLog/1", "BM_GravaLog/0",
                              "a log entry of a log-in document against one as long without tags");
    kvt::bench::imprimeRazoes(c, "BM_GravaLog/1", "BM_BaseEscreveArquivo",
                              "a log entry of a log-in document against one write of its bytes");
  });
}
