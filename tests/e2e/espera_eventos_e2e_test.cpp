// The real korvatel's monitoring endpoint with event rows piled up before it
// started: the waiting count is right at once, with no client connected and
// before the accumulation monitor ran, and /health fails on the oldest row's
// wait only once a client is connected.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTcpSocket>

#include <chrono>
#include <regex>
#include <thread>

#include "central/central.h"
#include "platform/db/db.h"
#include "platform/ini/ini_file.h"
#include "tests/support/central_processos.h"
#include "tests/support/temp_dir.h"

using namespace kvt;

namespace {

// Status 0 with an empty body means no HTTP reply was recognised: either the connection failed or
// the reply did not start with an HTTP status line.
struct Http {
  int status = 0;
  std::string corpo;
};

Http get(int porta, const std::string& caminho) {
  QTcpSocket s;
  s.connectToHost("127.0.0.1", static_cast<quint16>(porta));
  if (!s.waitForConnected(3000)) return {};
  const std::string pedido = "GET " + caminho + " HTTP/1.0\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
  s.write(pedido.data(), static_cast<qint64>(pedido.size()));
  std::string r;
  while (s.state() == QAbstractSocket::ConnectedState && s.waitForReadyRead(3000)) r += s.readAll().toStdString();
  r += s.readAll().toStdString();
  Http h;
  const auto fim = r.find("\r\n\r\n");
  if (r.rfind("HTTP/1.", 0) != 0 || fim == std::string::npos) return h;
  h.status = std::stoi(r.substr(9, 3));
  h.corpo = r.substr(fim + 4);
  return h;
}

// Returns the first integer that follows padrao, or -1 when there is none. padrao is taken as a
// regular expression, not as literal text. A leading \n ties a metrics name to the start of a
// line, and the trailing space keeps a longer name with the same start from matching.
long long valor(const std::string& texto, const std::string& padrao) {
  std::smatch m;
  return std::regex_search(texto, m, std::regex(padrao + "(-?[0-9]+)")) ? std::stoll(m[1]) : -1;
}

}  // namespace

TEST(EsperaEventosE2E, WaitingRowsAreCountedWithoutClientsAndHealthFailsOnTheirAgeOnlyWithOne) {
  test::TempDir dir;
  const central::CentralFiles files = test::centralParaProcessos(dir.path().string());
  const int portaHttp = test::portaLivre();
  ini::IniFile ini(files.ini);
  ini.writeInteger("KORVATEL", "PORTA_HTTP", portaHttp);
  // The limit is one second: /health later reports it as msEsperaMaxima 1000, and the 1.5 s sleep
  // below makes the oldest row older than that.
  ini.writeInteger("KORVATEL", "Espera_Max_Evento", 1);
  ini.writeInteger("KORVATEL", "Eventos_Por_Leitura", 1);  // a backlog that drains slowly
  {
    auto base = db::Connection::open(files.urlBase);
    // Writes 158 rows, with NumSeq 1 to 158, before the server starts, so every one of them is
    // already waiting when it comes up.
    for (int i = 1; i <= 158; ++i)
      db::Statement(*base, "INSERT INTO tEvtPost02 (NumSeq, Post) VALUES (" + std::to_string(i) + ", '#5,1,2')")
          .execute();
  }

  QProcess servidor;
  servidor.setWorkingDirectory(QString::fromStdString(dir.path().string()));
  servidor.setProgram(QString::fromStdString((test::binaryDir() / "bin" / "korvatel").string()));
  servidor.setArguments({"--dir", QString::fromStdString(dir.path().string()), "--headless"});
  servidor.start();
  ASSERT_TRUE(servidor.waitForStarted(5000));
  const auto log = [&] { return test::readFile(dir.file("KORVATEL01.log")); };
  // Polls the log every 50 ms for up to 30 s until the monitoring endpoint announces itself;
  // /metrics can only be asked after that.
  for (int t = 0; t < 30000 && log().find("Monitoramento em http") == std::string::npos; t += 50)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_NE(log().find("Monitoramento em http"), std::string::npos) << log();

  // nobody connected: every row waits, and that is no failure
  const Http metricas = get(portaHttp, "/metrics");
  EXPECT_EQ(valor(metricas.corpo, "\nkorvatel_eventos_aguardando "), 158) << metricas.corpo;
  // Waits past the 1 s limit, so the 200 below can only come from having no client connected, not
  // from the rows still being young.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  Http saude = get(portaHttp, "/health");
  EXPECT_EQ(saude.status, 200) << saude.corpo;
  EXPECT_EQ(valor(saude.corpo, "\"eventosAguardando\":"), 158) << saude.corpo;
  EXPECT_GT(valor(saude.corpo, "\"msEsperaEventoMaisAntigo\":"), 1000) << saude.corpo;
  EXPECT_GT(valor(get(portaHttp, "/metrics").corpo, "\nkorvatel_espera_evento_mais_antigo_ms "), 1000);

  // a client connects: the oldest row has waited past the limit
  QTcpSocket cliente;
  // The client port comes from the INI's KORVATEL_PORT, which is separate from the PORTA_HTTP
  // written above.
  cliente.connectToHost("127.0.0.1",
                        static_cast<quint16>(ini::IniFile(files.ini).readInteger("KORVATEL", "KORVATEL_PORT", 0)));
  ASSERT_TRUE(cliente.waitForConnected(5000));
  // Polls /health every 200 ms, up to 50 times, because the server sees the new client on its own
  // schedule. saude keeps the last reply for the checks below.
  for (int t = 0; t < 10000 && (saude = get(portaHttp, "/health")).status != 503; t += 200)
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(saude.status, 503) << saude.corpo;
  EXPECT_EQ(valor(saude.corpo, "\"clientesConectados\":"), 1) << saude.corpo;
  EXPECT_NE(saude.corpo.find("\"msEsperaMaxima\":1000"), std::string::npos) << saude.corpo;

  // SIGTERM must end the server with code 0, even with a client still connected and rows still
  // waiting.
  servidor.terminate();
  ASSERT_TRUE(servidor.waitForFinished(15000));
  EXPECT_EQ(servidor.exitCode(), 0) << servidor.readAllStandardError().toStdString();
}
