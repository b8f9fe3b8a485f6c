// The real korvatel's start-up seen from outside: each failure writes one line
// on standard error naming what failed and why, the usage and the version, and
// the files it writes landing in its folder whatever the working directory.
#include <gtest/gtest.h>

#include <QNetworkInterface>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <grp.h>
#include <thread>
#include <unistd.h>

#include "central/central.h"
#include "platform/db/db.h"
#include "platform/ini/ini_file.h"
#include "platform/text/cp1252.h"
#include "tests/support/central_processos.h"
#include "tests/support/temp_dir.h"

using namespace kvt;
namespace fs = std::filesystem;

namespace {

struct Saida {
  int codigo = -1;
  std::string erro;   // standard error (UTF-8)
  std::string saida;  // standard output
};

std::string linhas(const std::string& texto) {
  return std::to_string(std::count(texto.begin(), texto.end(), '\n')) + " linha(s): " + texto;
}

struct PartidaE2E : ::testing::Test {
  test::TempDir dir;
  test::TempDir trabalho;  // the working directory of the program, never its folder
  central::CentralFiles files;

  void SetUp() override { files = test::centralParaProcessos(dir.path().string()); }

  int porta() { return ini::IniFile(files.ini).readInteger("KORVATEL", "KORVATEL_PORT", 0); }
  std::string log() { return test::readFile(dir.file("KORVATEL01.log")); }

  // The server with these arguments, in the working folder; `comoNobody` runs
  // it as the user nobody (a root test cannot be refused a file otherwise).
  std::unique_ptr<QProcess> inicia(const QStringList& args, bool comoNobody = false) {
    auto p = std::make_unique<QProcess>();
    p->setWorkingDirectory(QString::fromStdString(trabalho.path().string()));
    p->setProgram(QString::fromStdString((test::binaryDir() / "bin" / "korvatel").string()));
    p->setArguments(args);
    if (comoNobody) {
      auto env = QProcessEnvironment::systemEnvironment();
      env.insert("ASAN_OPTIONS", "detect_leaks=0");  // the leak check needs ptrace, refused after setuid
      p->setProcessEnvironment(env);
      p->setChildProcessModifier([] {
        const gid_t nogroup = 65534;
        if (::setgroups(1, &nogroup) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(99);
      });
    }
    p->start();
    EXPECT_TRUE(p->waitForStarted(5000));
    return p;
  }

  Saida executa(const QStringList& args, bool comoNobody = false) {
    auto p = inicia(args, comoNobody);
    EXPECT_TRUE(p->waitForFinished(30000));
    return {p->exitCode(), p->readAllStandardError().toStdString(), p->readAllStandardOutput().toStdString()};
  }

  Saida executaNaPasta(bool comoNobody = false) {
    return executa({"--dir", QString::fromStdString(dir.path().string()), "--headless"}, comoNobody);
  }

  bool esperaLog(const std::string& texto) {
    for (int ms = 0; ms < 20000; ms += 50) {
      if (log().find(texto) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
};

struct Falha {
  const char* nome;
  std::function<void()> prepara;
  std::vector<std::string> naSaida;  // pieces of the one line on standard error
  std::string noLog;                 // an entry the log must hold too ("" when it has none)
};

}  // namespace

// Each failure: exit code 1, exactly one line on standard error with what
// failed, the file, port or database, and the cause; no password shown.
TEST_F(PartidaE2E, EveryStartUpFailureWritesOneLineNamingWhatFailedAndWhy) {
  QTcpServer ocupante;
  ini::IniFile ini(files.ini);
  const std::vector<Falha> falhas = {
      {"dbZenthora ausente",
       [&] { ini.writeString("BANCOS", "dbZenthora", "sqlite:/nonexistent-folder/zenthora.db"); },
       {"Falha de conexão com dbZenthora (sqlite:/nonexistent-folder/zenthora.db): ", "não existe"},
       ""},
      {"ODBC com Attach sem Dialect=sqlite",
       [&] {
         ini.writeString("BANCOS", "dbZenthora", "odbc:DSN=central;UID=kvt;PWD=segredo;Attach=dbModRas:/tmp/sse.db");
       },
       {"Falha de conexão com dbZenthora (odbc:DSN=central;UID=kvt;PWD=***;Attach=dbModRas:/tmp/sse.db): ",
        "Attach só vale para ODBC com Dialect=sqlite."},
       ""},
      {"dbSSE sem URL",
       [&] { ini.writeString("BANCOS", "dbSSE", ""); },
       {"Falha de conexão com dbSSE: ", "dbSSE não está configurada na seção BANCOS de " + files.ini},
       ""},
      {"dbBase ausente",
       [&] { ini.writeString("BANCOS", "dbBase", "sqlite:" + dir.file("bsae.db")); },
       {"Falha de conexão com dbBase (sqlite:" + dir.file("bsae.db") + "): ", "não existe"},
       "[TFPrincipal.Inicializa] Falha de conexão com dbBase: "},
      {"porta ocupada",
       [&] { ASSERT_TRUE(ocupante.listen(QHostAddress::Any, static_cast<quint16>(porta()))); },
       {"Falha na conexão com a porta do KVT. Porta " + std::to_string(porta()) +
            " em todos os endereços (KORVATEL_PORT, ENDERECO_ESCUTA): ",
        "in use"},
       "Falha na conexão com a porta do KVT. Porta " + std::to_string(porta())},
      {"ENDERECO_ESCUTA inválido",
       [&] { ini.writeString("KORVATEL", "ENDERECO_ESCUTA", "300.1.2.3"); },
       {"Falha na conexão com a porta do KVT. Porta ", " em 300.1.2.3 ", "ENDERECO_ESCUTA não é um endereço IP"},
       "ENDERECO_ESCUTA não é um endereço IP"},
  };
  const std::string original = test::readFile(files.ini);
  for (const Falha& f : falhas) {
    SCOPED_TRACE(f.nome);
    test::writeFile(files.ini, original);
    f.prepara();
    const std::size_t antes = log().size();
    const Saida s = executaNaPasta();
    ocupante.close();
    EXPECT_EQ(s.codigo, 1);
    EXPECT_EQ(std::count(s.erro.begin(), s.erro.end(), '\n'), 1) << linhas(s.erro);
    for (const std::string& trecho : f.naSaida) EXPECT_NE(s.erro.find(trecho), std::string::npos) << trecho << "\n" << s.erro;
    EXPECT_EQ(s.erro.find("segredo"), std::string::npos) << s.erro;
    if (!f.noLog.empty()) {
      EXPECT_NE(log().find(text::utf8ToCp1252(f.noLog), antes), std::string::npos) << log().substr(antes);
    }
  }
}

// A log file, a database and KORVATEL.INI that the server may not write or
// read: it runs as nobody, for whom the central's root-owned files are what
// their modes say.
TEST_F(PartidaE2E, UnwritableLogAndDatabaseAndUnreadableIniAreNamed) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the server as nobody";
  const auto permissoes = [](const std::string& caminho, fs::perms p) { fs::permissions(caminho, p); };
  const fs::perms rw = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                       fs::perms::group_write | fs::perms::others_read | fs::perms::others_write;
  const fs::perms r = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
  permissoes(dir.path().string(), fs::perms::all);
  for (const std::string& f : {files.zenthora, files.base, files.sse, files.ini}) permissoes(f, rw);

  // a log file of another user: the first log entry cannot be written
  test::writeFile(dir.file("KORVATEL01.log"), "");
  permissoes(dir.file("KORVATEL01.log"), r);
  Saida s = executaNaPasta(true);
  EXPECT_EQ(s.codigo, 1);
  EXPECT_EQ(std::count(s.erro.begin(), s.erro.end(), '\n'), 1) << linhas(s.erro);
  EXPECT_EQ(s.erro.rfind("Falha na conexão com o Servidor SQL. Verifique o Driver ODBC! [", 0), 0u) << s.erro;
  EXPECT_NE(s.erro.find(dir.file("KORVATEL01.log") + ": Permission denied]"), std::string::npos) << s.erro;
  fs::remove(dir.file("KORVATEL01.log"));
  for (const char* resto : {"-shm", "-wal"}) fs::remove(files.zenthora + resto);

  // a read-only central database
  permissoes(files.zenthora, r);
  s = executaNaPasta(true);
  EXPECT_EQ(s.codigo, 1);
  EXPECT_EQ(std::count(s.erro.begin(), s.erro.end(), '\n'), 1) << linhas(s.erro);
  EXPECT_EQ(s.erro, "Ocorreu uma falha no aplicativo. dbZenthora, tDiagnostico: attempt to write a readonly database\n");
  permissoes(files.zenthora, rw);
  for (const char* resto : {"-shm", "-wal"}) fs::remove(files.zenthora + resto);

  // KORVATEL.INI that nobody may read
  permissoes(files.ini, fs::perms::owner_read | fs::perms::owner_write);
  s = executaNaPasta(true);
  EXPECT_EQ(s.codigo, 1);
  EXPECT_EQ(s.erro, "KORVATEL.INI não pode ser lido: " + files.ini + ": Permission denied\n");
}

TEST_F(PartidaE2E, HelpVersionAndWrongArgumentsNeverStartTheServer) {
  Saida s = executa({"--help"});
  EXPECT_EQ(s.codigo, 0);
  EXPECT_EQ(s.saida.rfind("uso: korvatel [MAQUINA] [--dir PASTA] [--headless] [--show]\n", 0), 0u) << s.saida;
  EXPECT_NE(s.saida.find("--version"), std::string::npos);
  s = executa({"--version"});
  EXPECT_EQ(s.codigo, 0);
  EXPECT_EQ(s.saida, "korvatel 6.32.002z\n");
  for (const QStringList& errados : {QStringList{"--dir"}, QStringList{"--porta", "12000"},
                                     QStringList{"MAQUINA1", "MAQUINA2"}, QStringList{"-x"}}) {
    SCOPED_TRACE(errados.join(' ').toStdString());
    s = executa(errados + QStringList{"--headless"});
    EXPECT_EQ(s.codigo, 64);
    EXPECT_EQ(s.erro.rfind("korvatel: ", 0), 0u) << s.erro;
    EXPECT_NE(s.erro.find("uso: korvatel [MAQUINA]"), std::string::npos) << s.erro;
  }
  EXPECT_FALSE(fs::exists(dir.file("KORVATEL01.log")));
  EXPECT_TRUE(fs::is_empty(trabalho.path()));
}

// Started from another working directory, the server writes its log files and
// the outbound buffer's mirror into its folder and nothing where it was started;
// with ENDERECO_ESCUTA it answers on that address only.
TEST_F(PartidaE2E, FilesGoToItsFolderAndThePortListensOnTheConfiguredAddress) {
  central::CentralOptions opt;
  opt.demo = true;
  opt.overwrite = true;
  files = test::centralParaProcessos(dir.path().string(), opt);
  ASSERT_EQ(ini::IniFile(files.ini).readString("KORVATEL", "ENDERECO_ESCUTA", ""), "127.0.0.1");
  // the log-in reply waits in the outbound buffer (and its disk mirror) for a minute
  ini::IniFile(files.ini).writeInteger("KORVATEL", "TIMER_BUFFER", 60);
  ini::IniFile(files.ini).writeInteger("KORVATEL", "Espera_Max_Buffer", 120);
  auto p = inicia({"--dir", QString::fromStdString(dir.path().string()), "--headless"});
  ASSERT_TRUE(esperaLog("Korvatel inicializado corretamente")) << log();

  // the port is not open on the machine's other addresses
  for (const QHostAddress& endereco : QNetworkInterface::allAddresses()) {
    if (endereco.isLoopback() || endereco.protocol() != QAbstractSocket::IPv4Protocol) continue;
    QTcpSocket fora;
    fora.connectToHost(endereco, static_cast<quint16>(porta()));
    EXPECT_FALSE(fora.waitForConnected(2000)) << endereco.toString().toStdString();
  }

  QTcpSocket cliente;
  cliente.connectToHost("127.0.0.1", static_cast<quint16>(porta()));
  ASSERT_TRUE(cliente.waitForConnected(5000));
  cliente.write("<telecomando><CodMsg>-27</CodMsg><LoginOperador>ADMIN</LoginOperador><Senha>admin</Senha>"
                "</telecomando>");
  ASSERT_TRUE(cliente.waitForBytesWritten(5000));
  for (int ms = 0; ms < 20000 && !fs::exists(dir.file("BufferEnvio.txt")); ms += 50)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(fs::exists(dir.file("BufferEnvio.txt"))) << log();

  p->terminate();
  ASSERT_TRUE(p->waitForFinished(10000));
  EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
  EXPECT_TRUE(fs::exists(dir.file("KORVATEL01.log")));
  EXPECT_TRUE(fs::exists(dir.file("BufferEnvio.txt")));  // kept for the next start
  std::string achados;
  for (const auto& e : fs::directory_iterator(trabalho.path())) achados += e.path().filename().string() + " ";
  EXPECT_EQ(achados, "");
}

// The test client answers --help and --version without a display and refuses
// what it does not know with the usage and 64.
TEST(KvtclientArgumentos, HelpVersionAndWrongArguments) {
  auto roda = [](const QStringList& args) {
    QProcess p;
    p.setProgram(QString::fromStdString((test::binaryDir() / "bin" / "kvtclient").string()));
    p.setArguments(args);
    p.start();
    EXPECT_TRUE(p.waitForFinished(30000));
    return Saida{p.exitCode(), p.readAllStandardError().toStdString(), p.readAllStandardOutput().toStdString()};
  };
  Saida s = roda({"--help"});
  EXPECT_EQ(s.codigo, 0);
  EXPECT_EQ(s.saida.rfind("uso: kvtclient [--dir PASTA] | --help | --version\n", 0), 0u) << s.saida;
  EXPECT_NE(s.saida.find("uso: kvtclient --cli"), std::string::npos) << s.saida;
  s = roda({"--version"});
  EXPECT_EQ(s.codigo, 0);
  EXPECT_EQ(s.saida, "kvtclient 6.32.002z\n");
  for (const QStringList& errados : {QStringList{"--porta"}, QStringList{"--dir"}, QStringList{"extra"}}) {
    s = roda(errados);
    EXPECT_EQ(s.codigo, 64) << errados.join(' ').toStdString();
    EXPECT_EQ(s.erro.rfind("kvtclient: ", 0), 0u) << s.erro;
  }
}
