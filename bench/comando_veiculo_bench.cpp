// One vehicle command for 100 vehicles through the telecommand processor
// (registration and model checks, the transmission check and spCmdAvulso for
// each vehicle) against the bare spCmdAvulso executions of the same 100 rows,
// and one formatted message (6A: size of the form, checks, padding) against the
// bare spMensagemFormatada execution of the same row, on the embedded central,
// in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "bench/bench_support.h"
#include "bench/ratio_reporter.h"
#include "platform/db/db.h"
#include "platform/ini/ini_file.h"
#include "server/common/visibilidade_veiculos.h"
#include "server/runtime/configuracao.h"
#include "server/telecmd/comando_veiculo.h"
#include "server/telecmd/mensagens_formatadas.h"

namespace {

using namespace kvt;

// Each command names this many vehicles, and the baseline executes spCmdAvulso this many times per
// iteration. The recursive inserts count i from 0 to kVeiculos - 1, so 100 rows.
constexpr int kVeiculos = 100;
// First IdTerminal. The vehicles are 0x1000 to 0x1063 (4096 to 4195). documentoCem writes them in
// hex, so 0x1000 becomes "1000", the same spelling kFormatada uses for the row the
// formatted-message baseline binds as kPrimeiro.
constexpr int kPrimeiro = 0x1000;

// One logged-in client; what would go out is only counted.
class CanalMemoria : public telecmd::CanalClientes {
 public:
  Cliente LocalizaCliente(const std::string&, int) const override { return {true, "Sim", 7, "Maria"}; }
  void RegistraLogin(const std::string&, int, std::int32_t, const std::string&) override {}
  int NumClientes() const override { return 1; }
  // The body is counted unwrapped. BM_ComandoVeiculoCem only asks whether anything went out, so
  // the size itself does not matter.
  void Enfileira_XML_Envio(const std::string& corpo) override { bytes += corpo.size(); }
  void EscreveEmTodasConexoes(const std::string& documento) override { bytes += documento.size(); }
  std::size_t bytes = 0;
};

// Telecmd "1,106,-27" is written as the TELECMD key. It holds the message codes the processor lets
// through.
struct Servidor : bench::ServidorTelecmd<CanalMemoria> {
  std::unique_ptr<common::VisibilidadeVeiculos> visibilidade;

  // comVisibilidade: the request is judged by the vehicles of its operator
  // (user 7, who may see the 100 vehicles and 100 more).
  explicit Servidor(bool comVisibilidade = false) : ServidorTelecmd("kvt-cmdveic-bench", "1,106,-27") {
    // The base constructor reads only the log and KORVATEL keys, so the CONTROLE keys are read
    // here, before ligaProcessador hands cfg to the processor.
    ini::IniFile ini(central.ini);
    runtime::LeChavesControle(ini, cfg);
    // One tracker (2) and 100 vehicles on it. The recursive CTE yields i = 0..99, so the
    // IdTerminal values run from 4096 to 4195.
    db::Statement(*dbZenthora,
                  "INSERT INTO tRastreador (Rastreador, ListaKVT) VALUES (2, 1);"
                  "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                      std::to_string(kVeiculos - 1) +
                      ") INSERT INTO tVeiculo (IdTerminal, Rastreador, Versao, TipoComunicacao) "
                      "SELECT " + std::to_string(kPrimeiro) + " + i, 2, '2.0', 1 FROM n")
        .execute();
    // 200 rows for user 7 starting at kPrimeiro - 50. They cover 4046..4245: the 100 vehicles plus
    // 50 below and 50 above.
    if (comVisibilidade) {
      db::Statement(*dbZenthora,
                    "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 199) "
                    "INSERT INTO tUsuarioVeiculo (idUsuario, IdTerminal) SELECT 7, " +
                        std::to_string(kPrimeiro - 50) + " + i FROM n")
          .execute();
      visibilidade = std::make_unique<common::VisibilidadeVeiculos>(*dbZenthora);
      lista = visibilidade->CarregaUsuario(7);  // held as the operator's connection holds it
    }
    // The processor is built only now, after the rows are in. Without comVisibilidade the pointer
    // is null and requests are not judged by any operator's list.
    ligaProcessador(visibilidade.get());
    estado.BaseAtiva = true;
    // one form of 40 bytes for the first vehicle
    db::Statement(*dbZenthora,
                  "INSERT INTO tCfgMacro (idMacro, Titulo, Terminal, Hash) VALUES (439041101, 'ENTREGA', 5, 439041101);"
                  "INSERT INTO tCfgMacroCampos (idMacro, idCampo, Hash, Nome, Tipo, Tam) VALUES "
                  "(439041101, 1, 439041101, 'NF', 1, 10), (439041101, 2, 439041101, 'RECEBEDOR', 1, 30);"
                  "INSERT INTO tMacroVeic (idMacro, idTerminal, IdSeq) VALUES (439041101, " +
                      std::to_string(kPrimeiro) + ", 1)")
        .execute();
  }
  // Stays empty when comVisibilidade is false.
  common::VisibilidadeVeiculos::Lista lista;
  // Counts the rows stored by spCmdAvulso or spMensagemFormatada. Benchmarks call it after the
  // timed loop to check that every request left its rows.
  std::int64_t linhas() {
    db::Statement st(*dbZenthora, std::string("SELECT count(*) FROM tTelecomando"));
    st.open();
    return st.field(std::size_t{0}).asInt64();
  }
};

// Builds a CodMsg 01 document naming all 100 vehicles in hex, from "1000" to "1063". id[16] holds
// any int in hex with its terminator.
std::string documentoCem() {
  std::string xml = "<telecomando><CodMsg>01</CodMsg><IdSeqMsg>1</IdSeqMsg><Veiculo>";
  char id[16];
  for (int i = 0; i < kVeiculos; ++i) {
    std::snprintf(id, sizeof id, "%X", kPrimeiro + i);
    xml += std::string("<IdTerminal>") + id + "</IdTerminal>";
  }
  return xml + "</Veiculo></telecomando>";
}

// The baseline: the 100 executions of spCmdAvulso alone, prepared once.
void BM_BaseSpCmdAvulsoCem(benchmark::State& state) {
  Servidor s;
  db::Statement sp(*s.dbZenthora, telecmd::sqlCmdAvulso());
  // Keeps rising across iterations, so every execution gets its own IdSeqMsg.
  std::int32_t seq = 1;
  for (auto _ : state) {
    for (int i = 0; i < kVeiculos; ++i) {
      sp.bindText("MSG_CmdAvulso", "1")
          .bindInt("IdTerminal", kPrimeiro + i)
          .bindText("Origem", "ModCom02")
          .bindInt("DESABILITAR_GPRS", 0)
          .bindInt("IdUsuario", 7)
          .bindText("Token1", "")
          .bindText("Token2", "")
          .bindInt("IdSeqMsg", seq++);
      // Each row is opened, its first field read so the work is kept, and closed before the next
      // binds.
      sp.open();
      benchmark::DoNotOptimize(sp.field(std::size_t{0}).asInt());
      sp.close();
    }
  }
  // Items are vehicles, so the rate compares directly with BM_ComandoVeiculoCem.
  state.SetItemsProcessed(state.iterations() * kVeiculos);
}

void BM_ComandoVeiculoCem(benchmark::State& state) {
  // range(0) == 1 loads user 7's vehicles and has every IdTerminal checked against them.
  Servidor s(state.range(0) == 1);
  const std::string xml = documentoCem();
  for (auto _ : state) s.teleCmd->ProcessaTeleCmd(xml, "127.0.0.1", 40000);
  // Each pass must store one row per vehicle. For example, 3 iterations must leave 300 rows.
  if (s.linhas() != static_cast<std::int64_t>(state.iterations()) * kVeiculos)
    state.SkipWithError("not every vehicle was stored");
  // Any byte sent to the client means a reply was queued, which this benchmark takes as a refusal.
  if (s.canal.bytes != 0) state.SkipWithError("a command was refused");
  state.SetItemsProcessed(state.iterations() * kVeiculos);
}

// "NF 123 JOSE" is 11 bytes for a form of 40 (fields of 10 and 30).
const std::string kFormatada = "<telecomando><CodMsg>6A</CodMsg><IdSeqMsg>9</IdSeqMsg><IdTerminal>1000</IdTerminal>"
                               "<Texto>NF 123 JOSE</Texto><IdMensagem>4</IdMensagem><NroSeqMacro>1A2B3C4D</NroSeqMacro>"
                               "</telecomando>";

void BM_BaseSpMensagemFormatada(benchmark::State& state) {
  Servidor s;
  db::Statement sp(*s.dbZenthora, telecmd::sqlMensagemFormatada());
  // Padded to the form's 40 bytes: 11 characters plus 29 spaces.
  const std::string texto = "NF 123 JOSE" + std::string(29, ' ');
  for (auto _ : state) {
    sp.bindInt("IdTerminal", kPrimeiro)
        .bindText("Mensagem", texto)
        .bindInt("ConfirmaRecebimento", 0)
        .bindText("Hash", "439041101")
        .bindText("Origem", "ModCom02")
        .bindInt("DESABILITAR_GPRS", 0)
        .bindInt("IdUsuario", 7)
        .bindInt("IdSeqMsg", 9)
        .bindInt("IdMensagem", 4);
    sp.open();
    benchmark::DoNotOptimize(sp.field(std::size_t{0}).asInt());
    sp.close();
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_MensagemFormatada(benchmark::State& state) {
  Servidor s;
  for (auto _ : state) s.teleCmd->ProcessaTeleCmd(kFormatada, "127.0.0.1", 40000);
  // One stored row per message.
  if (s.linhas() != static_cast<std::int64_t>(state.iterations())) state.SkipWithError("a message was not stored");
  state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(BM_BaseSpMensagemFormatada)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MensagemFormatada)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaseSpCmdAvulsoCem)->Unit(benchmark::kMillisecond);
// 0: every vehicle may be named; 1: each is checked against the operator's list
BENCHMARK(BM_ComandoVeiculoCem)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  // executaBenchmarks runs the benchmarks and then calls this with what was collected, so each
  // ratio is taken from a single run.
  return kvt::bench::executaBenchmarks(argc, argv, [](const kvt::bench::Coletor& coletor) {
    kvt::bench::imprimeRazao(coletor, "BM_ComandoVeiculoCem/0", "BM_BaseSpCmdAvulsoCem",
                             "one command for 100 vehicles against the bare spCmdAvulso executions of the same rows");
    // Isolates the cost of the visibility check by comparing the two arguments of the same
    // benchmark.
    kvt::bench::imprimeRazao(coletor, "BM_ComandoVeiculoCem/1", "BM_ComandoVeiculoCem/0",
                             "the same command judged by the operator's vehicles against without the check");
    kvt::bench::imprimeRazao(coletor, "BM_MensagemFormatada", "BM_BaseSpMensagemFormatada",
                             "one formatted message against the bare spMensagemFormatada execution of the same row");
  });
}
