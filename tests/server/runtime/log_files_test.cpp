/*
 * Tests runtime::LogFiles: the entry format, the on-screen history, rotation over numbered files,
 * the size check, write failures, password masking and file modes. LogFixture pins the clock at a
 * fixed instant with ManualClock and ScopedClock, so the expected timestamps are exact. It resets
 * the regional settings and writes a small INI whose Arq_Log_Corrente the rotation rewrites. logs
 * builds a LogFiles over the fixture's settings and history, and tests change settings between
 * calls and see the object follow them.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "platform/clock/clock.h"
#include "platform/ini/ini_file.h"
#include "platform/text/regional.h"
#include "server/runtime/log_files.h"
#include "tests/support/temp_dir.h"

using namespace kvt;
using kvt::test::readFile;
using kvt::test::TempDir;
using kvt::test::writeFile;

namespace {

struct LogFixture : ::testing::Test {
  TempDir dir;
  runtime::LogSettings settings;
  runtime::HistoryList history;
  // A fixed instant, so the expected text can spell out each timestamp.
  clk::ManualClock manual{0, {2024, 5, 6, 7, 8, 9, 0}};
  clk::ScopedClock scope{manual};
  std::string ini = dir.file("KORVATEL.INI");

  void SetUp() override {
    // Default regional settings fix the day/month/year order shown in the entries.
    text::setRegional({});
    writeFile(ini, "[KORVATEL]\r\n; log\r\nArq_Log_Corrente=1\r\n[CONTROLE]\r\nTIMEOUT=60\r\n");
  }
  // The tests change settings after this call and read Arq_Log_Corrente back, relying on the
  // object acting on the fixture's own settings.
  runtime::LogFiles logs() { return runtime::LogFiles(settings, ini, history, dir.path().string()); }
  std::int64_t size(const std::string& name) {
    std::error_code ec;
    auto s = std::filesystem::file_size(dir.file(name), ec);
    // -1 marks a missing file.
    return ec ? -1 : static_cast<std::int64_t>(s);
  }
};

}  // namespace

// The fourth argument picks ERRO over INFO, and the fifth copies the entry to history. History
// drops the tag and source and keeps the newest first.
TEST_F(LogFixture, EntryFormatAndHistoryList) {
  auto log = logs();
  EXPECT_EQ(log.NomeArquivoLog(), "KORVATEL01.log");
  log.GravaLog(log.NomeArquivoLog(), "TFPrincipal.Inicializa", "Ponto 1", false, false);
  log.GravaLog(log.NomeArquivoLog(), "tTeleCmd", "falhou\r\nlinha 2", true, true);
  // At exact midnight the time part is left out of the timestamp.
  manual.setNow({2024, 5, 7, 0, 0, 0, 0});
  log.log("TFPrincipal.X", "meia-noite", false, true);
  EXPECT_EQ(readFile(dir.file("KORVATEL01.log")),
            "[INFO][06/05/2024 07:08:09][TFPrincipal.Inicializa] Ponto 1\r\n\r\n"
            "[ERRO][06/05/2024 07:08:09][tTeleCmd] falhou\r\nlinha 2\r\n\r\n"
            "[INFO][07/05/2024][TFPrincipal.X] meia-noite\r\n\r\n");
  ASSERT_EQ(history.size(), 2u);  // only on-screen entries, newest first
  EXPECT_EQ(history.at(0), "[07/05/2024] meia-noite");
  EXPECT_EQ(history.at(1), "[06/05/2024 07:08:09] falhou\r\nlinha 2");
}

// A limit of 200 with 250-character messages makes every entry overflow its file. The index moves
// 01…05, wraps to 00, then reuses 01, which restarts empty, and 02, ending at 3.
TEST_F(LogFixture, RotationOrderWithTheDefaults) {
  // by the calling rule written out, and by log(), which looks at the file
  // once for both of its steps
  const std::function<void(runtime::LogFiles&, const std::string&)> chamadas[] = {
      [](runtime::LogFiles& log, const std::string& m) { log.GravaLog(log.NomeArquivoLog(), "T.R", m, false, false); },
      [](runtime::LogFiles& log, const std::string& m) { log.log("T.R", m); }};
  for (const auto& chama : chamadas) {
    // Each calling form starts with no log files, a fresh INI and default settings.
    for (const auto& f : std::filesystem::directory_iterator(dir.path()))
      if (f.path().extension() == ".log") std::filesystem::remove(f.path());
    SetUp();
    settings = {};
    settings.Tam_Max_Arq_Log = 200;  // each entry takes a file over the limit
    auto log = logs();
    std::vector<std::string> used;
    for (int i = 0; i < 8; ++i) {
      const std::string marca = "entrada" + std::to_string(i) + "-";
      chama(log, marca + std::string(250 - marca.size(), 'x'));
      for (int n = 0; n <= 5; ++n) {
        const std::string name = "KORVATEL0" + std::to_string(n) + ".log";
        // Records which numbered files hold this entry's marker; a file restarted later has
        // already been recorded.
        if (size(name) >= 0 && readFile(dir.file(name)).find(marca) != std::string::npos) used.push_back(name);
      }
    }
    const std::vector<std::string> expected = {"KORVATEL01.log", "KORVATEL02.log", "KORVATEL03.log",
                                               "KORVATEL04.log", "KORVATEL05.log", "KORVATEL00.log",
                                               "KORVATEL01.log", "KORVATEL02.log"};
    EXPECT_EQ(used, expected);
    // the old file of the cycle restarted empty, and the index reached the INI
    EXPECT_LT(size("KORVATEL01.log"), 400);
    EXPECT_EQ(ini::IniFile(ini).readInteger("KORVATEL", "Arq_Log_Corrente", -1), 3);
    EXPECT_NE(readFile(ini).find("; log\r\nArq_Log_Corrente=3\r\n[CONTROLE]\r\nTIMEOUT=60\r\n"), std::string::npos);
  }
}

// With no numbered cycle, the single file 00 is kept, and a full file is deleted when its name is
// next looked up.
TEST_F(LogFixture, SingleFileWhenNumArquivosLogIsZero) {
  settings.Num_Arquivos_Log = 0;
  settings.Arq_Log_Corrente = 0;
  settings.Tam_Max_Arq_Log = 200;
  auto log = logs();
  log.log("T.R", std::string(250, 'a'));
  EXPECT_EQ(settings.Arq_Log_Corrente, 0);
  EXPECT_GT(size("KORVATEL00.log"), 250);
  log.log("T.R", "b");  // NomeArquivoLog deletes the full file first
  EXPECT_EQ(readFile(dir.file("KORVATEL00.log")).find("aaaa"), std::string::npos);
  EXPECT_NE(readFile(dir.file("KORVATEL00.log")).find("] b\r\n\r\n"), std::string::npos);
}

// File sizes are rounded down to a multiple of 128 before the limit check. 10000127 rounds to
// 10000000 and does not rotate; 10000128 is already a multiple and rotates.
TEST_F(LogFixture, SizesAreRoundedDownTo128Bytes) {
  struct Case {
    std::int64_t existing;
    bool rotates;
  } cases[] = {{10000127 - 41, false}, {10000128 - 41, true}};
  // the entry written below is 41 bytes long, so the file ends at 10000127 or 10000128
  for (const auto& c : cases) {
    settings = {};
    writeFile(dir.file("KORVATEL01.log"), std::string(static_cast<std::size_t>(c.existing), 'z'));
    auto log = logs();
    EXPECT_EQ(log.NomeArquivoLog(), "KORVATEL01.log");
    // NomeArquivoLog saw the file below the limit, so it left it in place.
    EXPECT_EQ(size("KORVATEL01.log"), c.existing) << "not deleted before the write";
    log.GravaLog("KORVATEL01.log", "T.R", "1234", false, false);
    ASSERT_EQ(size("KORVATEL01.log"), c.existing + 41);
    // Writing past the limit advances the index but does not delete the file.
    EXPECT_EQ(settings.Arq_Log_Corrente, c.rotates ? 2 : 1) << c.existing;
    // the same file seen again by NomeArquivoLog is deleted only past the limit
    settings.Arq_Log_Corrente = 1;
    log.NomeArquivoLog();
    EXPECT_EQ(size("KORVATEL01.log") == -1, c.rotates) << c.existing;
  }
}

TEST_F(LogFixture, UnwritableLogFileRaisesAnIoError) {
  // A folder at the log path makes the write fail. GravaLog throws LogIoError and adds nothing to
  // history, even with the on-screen flag set.
  std::filesystem::create_directory(dir.file("KORVATEL01.log"));  // a folder cannot be opened as a file
  auto log = logs();
  EXPECT_THROW(log.GravaLog("KORVATEL01.log", "T.R", "x", false, true), runtime::LogIoError);
  EXPECT_EQ(history.size(), 0u);
}

TEST_F(LogFixture, AnEntryFollowsTheNameWhenTheFileWasDeletedOrReplacedMeanwhile) {
  auto log = logs();
  const std::string path = dir.file("KORVATEL01.log");
  // The three cases are the file deleted, the file replaced, and the file grown past the limit. In
  // each, the second entry must land in a file holding "depois" without "antes", and the index
  // stays at 1.
  const std::function<void()> cases[] = {[&] { std::filesystem::remove(path); },
                                         [&] { writeFile(path, "outro\r\n"); },
                                         // grown past the limit in place: the entry's own look at the
                                         // name deletes it, and the entry goes to a new file
                                         [&] {
                                           std::ofstream(path, std::ios::app) << std::string(300, 'x');
                                           settings.Tam_Max_Arq_Log = 200;
                                         }};
  for (const auto& mexe : cases) {
    // Reset in each case because the third case lowers the limit.
    settings.Tam_Max_Arq_Log = 10000000;
    log.log("T.R", "antes");
    mexe();
    log.log("T.R", "depois");
    EXPECT_NE(readFile(path).find("] depois\r\n\r\n"), std::string::npos) << readFile(path);
    EXPECT_EQ(readFile(path).find("antes"), std::string::npos);
    EXPECT_EQ(settings.Arq_Log_Corrente, 1);
  }
}

TEST_F(LogFixture, EntriesHidePasswordsAndNewFilesAreNotWorldReadable) {
  // Under umask 022 a plain create would allow reading by every user; the log files must still end
  // at 0640.
  const mode_t antes = ::umask(022);
  settings.Tam_Max_Arq_Log = 200;  // the second entry rotates, so a second file is created
  auto log = logs();
  log.log("TFPrincipal.SSocketClientRead", "Tratando XML=<telecomando><senha>segredo</senha></telecomando>");
  // A password element cut off before its end tag and padded past the limit; it must be hidden
  // anyway, and this entry starts a second file.
  log.log("tTeleCmd", "XML com erro sintaxe:\r\n<telecomando><Senha>segredo</Senha" + std::string(200, ' '), true,
          true);
  log.log("T.R", "depois");
  ::umask(antes);

  const std::string todo = readFile(dir.file("KORVATEL01.log")) + readFile(dir.file("KORVATEL02.log"));
  EXPECT_EQ(todo.find("segredo"), std::string::npos) << todo;
  EXPECT_NE(todo.find("Tratando XML=<telecomando><senha>***</senha></telecomando>\r\n"), std::string::npos) << todo;
  EXPECT_NE(todo.find("<telecomando><Senha>***</Senha"), std::string::npos) << todo;
  // Only the second entry went to history, and it too is masked.
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history.at(0).find("segredo"), std::string::npos);
  for (const char* nome : {"KORVATEL01.log", "KORVATEL02.log"}) {
    struct stat st {};
    ASSERT_EQ(::stat(dir.file(nome).c_str(), &st), 0) << nome;
    EXPECT_EQ(st.st_mode & 07777, 0640u) << nome;
  }
}
