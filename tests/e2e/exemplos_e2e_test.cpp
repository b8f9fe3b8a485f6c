// The request files of examples/, sent by the real kvtclient to the real
// korvatel serving a demo central (with quillon-sim answering the vehicle
// commands): every file has a row in the examples table of docs/protocol.md,
// and the reply code that row documents comes back. The central has no
// tRegraRastreadorKVT, as many production centrals: the server starts and the
// vehicle commands follow the rules of section RASTREADORES of its INI.
#include <gtest/gtest.h>

#include <QProcess>

#include <algorithm>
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
  // outputs together hold every reply that reaches a logged-in client. The
  // clients run until every reply is seen (or the time is up) and are then
  // stopped, so a fast machine is not held up by a fixed wait (well under a
  // minute on an idle machine; about four minutes in the sanitizer build on
  // two cores shared with several builds, hence the limit).
  std::vector<std::vector<std::string>> lotes(3);
  std::size_t n = 0;
  for (const Exemplo& e : tabela)
    if (e.arquivo != "login.xml") lotes[n++ % lotes.size()].push_back(e.arquivo);
  std::vector<std::unique_ptr<QProcess>> clientes;
  clientes.push_back(cliente({"login.xml"}, "", 600));
  for (const auto& lote : lotes) clientes.push_back(cliente(lote, "ADMIN:admin", 600));

  // A reply line with the documented code; a reply shared by several
  // requests (status/error replies, send status events) names the request by
  // its IdSeqMsg, or by its command code when it has none.
  std::vector<std::regex> padroes;
  std::vector<std::string> textos;
  for (const Exemplo& e : tabela) {
    const std::string pedido = test::readFile((test::sourceDir() / "examples" / e.arquivo).string());
    std::string padrao = "<CodMsg>\\s*" + e.resposta + "\\s*</CodMsg>";
    const std::string seq = elemento(pedido, "IdSeqMsg");
    const bool compartilhada = e.resposta == "-40" || e.resposta.front() != '-';
    if (compartilhada && !seq.empty())
      padrao += ".*<IdStatus>\\s*" + seq + "\\s*</IdStatus>";
    else if (compartilhada)
      padrao += ".*<Telecomando>\\s*" + elemento(pedido, "CodMsg") + "\\s*</Telecomando>";
    padroes.emplace_back(padrao, std::regex::icase);
    textos.push_back(padrao);
  }
  std::vector<bool> visto(tabela.size(), false);
  bool recusaDoIni = false;
  std::set<std::string> codigos;  // every CodMsg seen, for the failure message
  std::vector<std::string> pendente(clientes.size());
  const std::regex codigo("<CodMsg>\\s*(-?\\w+)\\s*</CodMsg>");
  const auto consome = [&](std::size_t cliente, const std::string& linha) {
    std::smatch m;
    if (std::regex_search(linha, m, codigo)) codigos.insert(m[1]);
    recusaDoIni |= linha.find("valido somente para os modelo de Rastreadores 2, 3, 6, 7, 8, 9") != std::string::npos;
    for (std::size_t i = 0; i < tabela.size(); ++i)
      if (!visto[i] && (tabela[i].arquivo == "login.xml") == (cliente == 0) && std::regex_search(linha, padroes[i]))
        visto[i] = true;
  };
  const auto todos = [&] { return std::all_of(visto.begin(), visto.end(), [](bool v) { return v; }) && recusaDoIni; };
  const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(420);
  while (!todos() && std::chrono::steady_clock::now() < limite) {
    for (std::size_t c = 0; c < clientes.size(); ++c) {
      // each process's pipe is read only inside its own wait: a client whose
      // output is not read blocks, and the server's flushes to it with it
      clientes[c]->waitForReadyRead(25);
      pendente[c] += clientes[c]->readAllStandardOutput().toStdString();
      for (std::size_t fim; (fim = pendente[c].find('\n')) != std::string::npos; pendente[c].erase(0, fim + 1))
        consome(c, pendente[c].substr(0, fim));
    }
    for (const auto& c : clientes)
      ASSERT_EQ(c->state(), QProcess::Running) << c->readAllStandardError().toStdString();
  }
  for (const auto& c : clientes) {
    c->terminate();
    c->waitForFinished(5000);
  }

  std::string recebidos;
  for (const std::string& c : codigos) recebidos += c + " ";
  for (std::size_t i = 0; i < tabela.size(); ++i)
    EXPECT_TRUE(visto[i]) << tabela[i].arquivo << " expects " << textos[i] << "; codes received: " << recebidos;
  // without the table the refusal quotes the models of the INI's section
  EXPECT_TRUE(recusaDoIni);
}
