// The request files of examples/, sent by the real kvtclient to the real
// korvatel serving a demo central (with quillon-sim answering the vehicle
// commands): every file has a row in the examples table of docs/protocol.md,
// and the reply code that row documents comes back. The central has no
// tRegraRastreadorKVT, as many production centrals: the server starts and the
// vehicle commands follow the rules of section RASTREADORES of its INI.
#include <gtest/gtest.h>

#include <QProcess>

#include <chrono>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "central/central.h"
#include "platform/db/db.h"
#include "platform/ini/ini_file.h"
#include "tests/support/central_processos.h"
#include "tests/support/temp_dir.h"

using namespace kvt;

namespace {

// A row of the examples table: the file and the reply code it documents.
struct Exemplo {
  std::string arquivo;
  std::string resposta;
};

std::vector<Exemplo> tabelaDoDocumento() {
  const std::string doc = test::readFile((test::sourceDir() / "docs" / "protocol.md").string());
  const auto inicio = doc.find("## Example requests");
  EXPECT_NE(inicio, std::string::npos) << "docs/protocol.md lacks its examples table";
  std::vector<Exemplo> linhas;
  if (inicio == std::string::npos) return linhas;
  const std::regex linha(R"re(^\| `examples/([a-z0-9.-]+)` \| [^|]+ \| `(-?[0-9A-F]+)`)re");
  std::istringstream texto(doc.substr(inicio));
  std::string l;
  std::getline(texto, l);
  while (std::getline(texto, l) && !l.starts_with("## ")) {
    std::smatch m;
    if (std::regex_search(l, m, linha)) linhas.push_back({m[1], m[2]});
  }
  return linhas;
}

// The value of one element of a request file, or empty.
std::string elemento(const std::string& documento, const std::string& nome) {
  const std::regex e("<" + nome + ">\\s*([^<]*?)\\s*</" + nome + ">", std::regex::icase);
  std::smatch m;
  return std::regex_search(documento, m, e) ? m[1].str() : "";
}

struct ExemplosE2E : ::testing::Test {
  test::TempDir dir;
  central::CentralFiles files;
  int porta = 0;
  std::unique_ptr<QProcess> quillon, servidor;

  void SetUp() override {
    central::CentralOptions opt;
    opt.demo = true;
    files = test::centralParaProcessos(dir.path().string(), opt);
    ini::IniFile ini(files.ini);
    porta = ini.readInteger("KORVATEL", "KORVATEL_PORT", 0);
    ini.writeInteger("KORVATEL", "TIMER_BUFFER", 1);
    // three clients send one document a second each: the queue keeps pace
    ini.writeInteger("KORVATEL", "Comandos_Por_Ciclo", 10);
    auto zenthora = db::Connection::open(files.urlZenthora);
    db::Statement(*zenthora, std::string("DROP TABLE tRegraRastreadorKVT")).execute();
  }

  void TearDown() override {
    for (QProcess* p : {servidor.get(), quillon.get()}) {
      if (!p || p->state() == QProcess::NotRunning) continue;
      p->terminate();
      if (!p->waitForFinished(15000)) p->kill();
    }
  }

  std::unique_ptr<QProcess> inicia(const char* programa, const QStringList& argumentos) {
    auto p = std::make_unique<QProcess>();
    p->setWorkingDirectory(QString::fromStdString(dir.path().string()));
    p->setProgram(QString::fromStdString((test::binaryDir() / "bin" / programa).string()));
    p->setArguments(argumentos);
    p->start();
    EXPECT_TRUE(p->waitForStarted(5000));
    return p;
  }

  std::string log() { return test::readFile(dir.file("KORVATEL01.log")); }
  bool esperaLog(const std::string& texto) {
    for (int t = 0; t < 30000; t += 50) {
      if (log().find(texto) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  // kvtclient --cli sending the files; `login` empty sends no log-in.
  std::unique_ptr<QProcess> cliente(const std::vector<std::string>& arquivos, const std::string& login, int segundos) {
    QStringList args{"--cli", "--host", "127.0.0.1", "--port", QString::number(porta), "--dir",
                     QString::fromStdString(dir.path().string()), "--timeout", QString::number(segundos)};
    if (!login.empty()) args << "--login" << QString::fromStdString(login);
    for (const std::string& a : arquivos)
      args << "--send" << QString::fromStdString((test::sourceDir() / "examples" / a).string());
    return inicia("kvtclient", args);
  }
};

}  // namespace

TEST_F(ExemplosE2E, EveryExampleIsDocumentedAndGetsItsDocumentedReplyFromTheDemo) {
  const std::vector<Exemplo> tabela = tabelaDoDocumento();
  std::set<std::string> documentados;
  for (const Exemplo& e : tabela) documentados.insert(e.arquivo);
  std::set<std::string> arquivos;
  for (const auto& f : std::filesystem::directory_iterator(test::sourceDir() / "examples"))
    arquivos.insert(f.path().filename().string());
  EXPECT_EQ(documentados, arquivos) << "every file of examples/ has one row in docs/protocol.md, and no more";
  ASSERT_TRUE(arquivos.count("lista-veiculos.xml"));

  quillon = inicia("quillon-sim", {"--ini", QString::fromStdString(files.ini), "--rate", "1", "--vehicles", "5"});
  servidor = inicia("korvatel", {"--dir", QString::fromStdString(dir.path().string()), "--headless"});
  ASSERT_TRUE(esperaLog("Korvatel inicializado corretamente")) << log();
  EXPECT_NE(log().find("Tabela tRegraRastreadorKVT ausente"), std::string::npos) << log();
  // (the vehicle commands come last in the table: by then the server has
  // seen quillon-sim's heartbeat, which it checks every 2 s)

  // The log-in example on a connection of its own (its reply goes to it
  // alone); the others over three logged-in connections at once, whose
  // outputs together hold every reply that reaches a logged-in client.
  std::vector<std::vector<std::string>> lotes(3);
  std::size_t n = 0;
  for (const Exemplo& e : tabela)
    if (e.arquivo != "login.xml") lotes[n++ % lotes.size()].push_back(e.arquivo);
  std::vector<std::unique_ptr<QProcess>> clientes;
  clientes.push_back(cliente({"login.xml"}, "", 8));
  const int segundos = static_cast<int>(lotes[0].size()) + 25;
  for (const auto& lote : lotes) clientes.push_back(cliente(lote, "ADMIN:admin", segundos));
  std::map<std::string, std::string> saidas;  // per log-in: what the client printed
  std::string todas;
  for (std::size_t i = 0; i < clientes.size(); ++i) {
    ASSERT_TRUE(clientes[i]->waitForFinished((segundos + 30) * 1000));
    EXPECT_EQ(clientes[i]->exitCode(), 0) << clientes[i]->readAllStandardError().toStdString();
    const std::string saida = clientes[i]->readAllStandardOutput().toStdString();
    (i == 0 ? saidas["login"] : todas) += saida;
  }

  for (const Exemplo& e : tabela) {
    const std::string pedido = test::readFile((test::sourceDir() / "examples" / e.arquivo).string());
    const std::string& saida = e.arquivo == "login.xml" ? saidas["login"] : todas;
    // A reply line with the documented code; a reply shared by several
    // requests (status/error replies, send status events) names the request
    // by its IdSeqMsg, or by its command code when it has none.
    std::string padrao = "<CodMsg>\\s*" + e.resposta + "\\s*</CodMsg>";
    const std::string seq = elemento(pedido, "IdSeqMsg");
    const bool compartilhada = e.resposta == "-40" || e.resposta.front() != '-';
    if (compartilhada && !seq.empty())
      padrao += ".*<IdStatus>\\s*" + seq + "\\s*</IdStatus>";
    else if (compartilhada)
      padrao += ".*<Telecomando>\\s*" + elemento(pedido, "CodMsg") + "\\s*</Telecomando>";
    EXPECT_TRUE(std::regex_search(saida, std::regex(padrao, std::regex::icase)))
        << e.arquivo << " expects " << padrao << "\n" << saida.substr(0, 3000);
  }
  EXPECT_NE(saidas["login"].find("<StsLogin> 0 </StsLogin>"), std::string::npos) << saidas["login"];
  // without the table the refusal quotes the models of the INI's section
  EXPECT_NE(todas.find("valido somente para os modelo de Rastreadores 2, 3, 6, 7, 8, 9"), std::string::npos);
}
