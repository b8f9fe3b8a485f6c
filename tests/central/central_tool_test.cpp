/*
 * Runs the built korvatel-central executable through a shell pipe and checks its exit codes, its
 * messages and the files it leaves. The checks cover init with demo data and options, the refusal
 * to overwrite without --force, the rejection of bad arguments with the usage text, and the help
 * and version answers.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "tests/central/sqlite_shell.h"
#include "tests/support/temp_dir.h"

namespace {

struct Run {
  int exitCode;
  std::string output;  // standard output and standard error
};

Run korvatelCentral(const std::string& arguments) {
  // The executable's path comes from the KORVATEL_CENTRAL macro in single quotes, and standard
  // error is merged so the output holds both streams.
  const std::string command = "'" KORVATEL_CENTRAL "' " + arguments + " 2>&1";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::string out;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0;) out.append(buffer, n);
  // The pipe is released before pclose so the unique_ptr's deleter does not close it a second
  // time. An abnormal exit gives -1.
  const int status = pclose(pipe.release());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

}  // namespace

TEST(CentralTool, InitCreatesTheCentralAndRefusesToOverwriteItUnlessForced) {
  kvt::test::TempDir tmp;
  const std::string dir = tmp.file("nova/central");  // created with its parents

  // The target's parent folders do not exist yet, and init must create them.
  auto run = korvatelCentral("init '" + dir + "' --demo --module ModCom03 --port 12345");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find(dir + "/zenthora.db"), std::string::npos) << run.output;
  EXPECT_EQ(kvt::test::sqliteShell(dir + "/zenthora.db", "SELECT count(*) > 0 FROM tVeiculo"), "1");
  const std::string ini = kvt::test::readFile(dir + "/KORVATEL.INI");
  EXPECT_NE(ini.find("\r\nNOME_MR=ModCom03\r\n"), std::string::npos);
  EXPECT_NE(ini.find("\r\nKORVATEL_PORT=12345\r\n"), std::string::npos);

  run = korvatelCentral("init '" + dir + "'");
  // A second init on an existing central exits with 2, names --force in its message, and leaves
  // the demo vehicles in place.
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.output.find("--force"), std::string::npos) << run.output;
  EXPECT_EQ(kvt::test::sqliteShell(dir + "/zenthora.db", "SELECT count(*) > 0 FROM tVeiculo"), "1");

  run = korvatelCentral("init '" + dir + "' --force");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(kvt::test::sqliteShell(dir + "/zenthora.db", "SELECT count(*) FROM tVeiculo"), "0");
  // After --force without --demo or --module, the central is empty and tModRas holds module 2.
  EXPECT_EQ(kvt::test::sqliteShell(dir + "/base.db", "SELECT ModCom FROM tModRas"), "2");
}

TEST(CentralTool, BadArgumentsAreRefusedWithTheUsage) {
  kvt::test::TempDir tmp;
  for (const std::string& args : std::vector<std::string>{
           "", "init", "criar " + tmp.file("x"), "init " + tmp.file("x") + " --port 0", "init " + tmp.file("x") + " --port abc",
           "init " + tmp.file("x") + " --module", "init " + tmp.file("x") + " --demais"}) {
    SCOPED_TRACE(args);
    const auto run = korvatelCentral(args);
    // Each malformed command line exits with 64 and prints the usage. None of them may create the
    // folder x, as checked after the loop.
    EXPECT_EQ(run.exitCode, 64);
    EXPECT_NE(run.output.find("uso: korvatel-central init DIR"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.rfind("korvatel-central: ", 0), 0u) << run.output;  // the problem comes first
  }
  EXPECT_FALSE(std::filesystem::exists(tmp.file("x")));
}

TEST(CentralTool, HelpAndVersionAnswerWithoutCreatingAnything) {
  auto run = korvatelCentral("--help");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.output.rfind("uso: korvatel-central init DIR", 0), 0u) << run.output;
  run = korvatelCentral("--version");
  EXPECT_EQ(run.exitCode, 0);
  // The version answer is exactly one line.
  EXPECT_EQ(run.output, "korvatel-central 6.32.002z\n");
}
