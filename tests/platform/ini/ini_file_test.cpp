/*
 * Exercises IniFile reads and write-backs, and readRegionalSettings, over files in a TempDir.
 * Reads match sections and keys without regard to case, trim blanks, drop surrounding quotes and
 * fall back to the default passed in. Writes replace a value in place, add a new key after the
 * last line of its section and a new section at the end, and keep every other byte, the file's
 * line ends and its mode. The static before-rename hook lets tests count rewrites or end the
 * process between writing the temporary file and renaming it over the original.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/ini/ini_file.h"
#include "platform/ini/regional_settings.h"
#include "tests/support/temp_dir.h"

using kvt::ini::IniFile;
using kvt::test::readFile;
using kvt::test::TempDir;
using kvt::test::writeFile;

namespace {

// CRLF line ends, a comment line, a padded key, an unparsable value, a quoted value and a key
// repeated in [Controle], so reads and rewrites can be checked byte for byte.
const char* kSample =
    "; KORVATEL settings\r\n"
    "[KORVATEL]\r\n"
    "Num_Arquivos_Log=3\r\n"
    "  tam_max_arq_log = 2000 \r\n"
    "Arq_Log_Corrente=abc\r\n"
    "NOME_MR=\"ModCom03\"\r\n"
    "TELECMD = 1E,5C \r\n"
    "\r\n"
    "[Controle]\r\n"
    "; positions\r\n"
    "ULTIMO_NUM_SEQ_PROCESSADO=17\r\n"
    "ULTIMO_NUM_SEQ_PROCESSADO=99\r\n"
    "\r\n"
    "[OUTRA]\r\n"
    "X=1\r\n";

}  // namespace

TEST(IniFile, ReadsWithThePlatformRules) {
  TempDir dir;
  writeFile(dir.file("K.INI"), kSample);
  IniFile ini(dir.file("K.INI"));
  struct Case {
    const char* section;
    const char* key;
    int expected;
  } integers[] = {
      {"KORVATEL", "Num_Arquivos_Log", 3},          // plain
      {"korvatel", "TAM_MAX_ARQ_LOG", 2000},        // case-insensitive, blanks trimmed
      {"KORVATEL", "Arq_Log_Corrente", -5},         // unparsable: default
      {"KORVATEL", "KORVATEL_PORT", -5},            // missing: default
      {"CONTROLE", "ULTIMO_NUM_SEQ_PROCESSADO", 17}, // first occurrence wins
      {"NADA", "X", -5},                            // missing section
  };
  // -5 is the default passed in, so each case expecting -5 shows a fallback: "abc" does not parse,
  // and the missing key and missing section both give the default.
  for (const auto& c : integers) EXPECT_EQ(ini.readInteger(c.section, c.key, -5), c.expected) << c.key;
  EXPECT_EQ(ini.readString("KORVATEL", "NOME_MR", ""), "ModCom03");  // quotes dropped
  EXPECT_EQ(ini.readString("KORVATEL", "TELECMD", ""), "1E,5C");
  EXPECT_EQ(ini.readString("KORVATEL", "TELEEVT", "none"), "none");
  // A comment line is never read as a key, although its text sits at the start of a line like one.
  EXPECT_FALSE(ini.hasKey("KORVATEL", "; KORVATEL settings"));

  // the edges of a line: what comes before any section, a header with text
  // after its bracket, quotes of either kind, a lone quote, a last line
  // without its line end
  writeFile(dir.file("B.INI"),
            "solto=1\r\n[ Sec ] resto\r\na='x y'\r\nb=\"\r\n\tc\t=\t\"\"\r\nd = \"v\"'\r\n=sem\r\ne=fim\r");
  // Line by line: "solto" lies before any header and belongs to no section; "[ Sec ] resto" still
  // names Sec; single and double quotes are both stripped; a lone quote and the mismatched "v"'
  // are kept as written; "=sem" gives no key; the last line, ended by a bare CR, still reads
  // "fim".
  IniFile bordas(dir.file("B.INI"));
  struct Texto {
    const char* section;
    const char* key;
    const char* expected;  // null: absent
  } textos[] = {{"", "solto", nullptr}, {"Sec", "a", "x y"},  {"SEC", "b", "\""},   {"Sec", "c", ""},
                {"Sec", "d", "\"v\"'"}, {"Sec", "", nullptr}, {"Sec", "e", "fim"}};
  for (const auto& t : textos) {
    EXPECT_EQ(bordas.hasKey(t.section, t.key), t.expected != nullptr) << t.key;
    if (t.expected) {
      EXPECT_EQ(bordas.readString(t.section, t.key, "?"), t.expected) << t.key;
    }
  }
}

TEST(IniFile, WriteBackReplacesOneValueAndKeepsEveryOtherByte) {
  TempDir dir;
  const std::string path = dir.file("K.INI");
  writeFile(path, kSample);
  IniFile ini(path);
  ini.writeInteger("controle", "ULTIMO_NUM_SEQ_PROCESSADO", 123456);
  std::string expected = kSample;
  // Only the first occurrence changes: 13 is the length of "PROCESSADO=17", so the later line with
  // 99 and every CRLF stay as they were.
  expected.replace(expected.find("PROCESSADO=17"), 13, "PROCESSADO=123456");
  EXPECT_EQ(readFile(path), expected);
  EXPECT_EQ(ini.readInteger("CONTROLE", "ULTIMO_NUM_SEQ_PROCESSADO", 0), 123456);

  // a new key goes after the last line of its section, a new section at the end
  ini.writeInteger("KORVATEL", "Arq_Log_Corrente", 4);  // existing, replaced
  // The new key lands after the 99 line, the last line of [Controle], and before the blank line
  // that precedes [OUTRA].
  ini.writeString("CONTROLE", "ULTIMO_NUM_SEQ_PROCESSADO_CTRL", "8");
  ini.writeString("NOVA", "A", "b");
  const std::string after = readFile(path);
  EXPECT_NE(after.find("Arq_Log_Corrente=4\r\n"), std::string::npos);
  EXPECT_NE(after.find("ULTIMO_NUM_SEQ_PROCESSADO=99\r\nULTIMO_NUM_SEQ_PROCESSADO_CTRL=8\r\n\r\n[OUTRA]"),
            std::string::npos);
  EXPECT_TRUE(after.ends_with("\r\n[OUTRA]\r\nX=1\r\n[NOVA]\r\nA=b\r\n")) << after;
  IniFile again(path);
  EXPECT_EQ(again.readString("NOVA", "A", ""), "b");
  EXPECT_EQ(again.readInteger("OUTRA", "X", 0), 1);
  // No temporary file is left beside the INI once the writes are done.
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
}

TEST(IniFile, WriteBackKeepsUnixLineEndsAndCreatesMissingFiles) {
  TempDir dir;
  // A file with LF line ends gets its new key with LF too, after the comment line that closes the
  // section.
  writeFile(dir.file("a.ini"), "[S]\nk=1\n# x\n");
  IniFile a(dir.file("a.ini"));
  a.writeString("S", "j", "2");
  EXPECT_EQ(readFile(dir.file("a.ini")), "[S]\nk=1\n# x\nj=2\n");

  IniFile b(dir.file("new.ini"));
  EXPECT_FALSE(b.exists());
  b.writeString("KORVATEL", "Arq_Log_Corrente", "2");
  // A missing file is created with CRLF line ends, holding just the new section and key.
  EXPECT_EQ(readFile(dir.file("new.ini")), "[KORVATEL]\r\nArq_Log_Corrente=2\r\n");
}

TEST(IniFileDeathTest, CrashBeforeTheRenameLeavesTheOldFileWhole) {
  TempDir dir;
  const std::string path = dir.file("KORVATEL.INI");
  writeFile(path, kSample);
  // The hook exits with code 7 inside the death-test child, before the rename; the parent then
  // finds the file untouched and still reads 17.
  EXPECT_EXIT(
      {
        IniFile::setBeforeRenameHook([](const std::string&) { std::_Exit(7); });
        IniFile ini(path);
        ini.writeInteger("CONTROLE", "ULTIMO_NUM_SEQ_PROCESSADO", 5);
      },
      ::testing::ExitedWithCode(7), "");
  EXPECT_EQ(readFile(path), kSample);
  EXPECT_EQ(IniFile(path).readInteger("CONTROLE", "ULTIMO_NUM_SEQ_PROCESSADO", 0), 17);
  // the next write-back replaces the leftover temporary file and succeeds
  IniFile ini(path);
  ini.writeInteger("CONTROLE", "ULTIMO_NUM_SEQ_PROCESSADO", 5);
  EXPECT_EQ(IniFile(path).readInteger("CONTROLE", "ULTIMO_NUM_SEQ_PROCESSADO", 0), 5);
}

TEST(IniFile, SeveralKeysOfOneSectionGoInOneRewrite) {
  TempDir dir;
  const std::string path = dir.file("KORVATEL.INI");
  writeFile(path, kSample);
  int renames = 0;
  // The hook counts renames, so writeIntegers with two keys must rename once; it is reset to
  // nullptr afterwards so no later test sees it.
  IniFile::setBeforeRenameHook([&](const std::string&) { ++renames; });
  IniFile ini(path);
  const std::pair<std::string_view, std::int32_t> posicoes[] = {{"ULTIMO_NUM_SEQ_PROCESSADO", 41},
                                                                {"ULTIMO_NUM_SEQ_PROCESSADO_CTRL", 7}};
  ini.writeIntegers("CONTROLE", posicoes);
  IniFile::setBeforeRenameHook(nullptr);
  EXPECT_EQ(renames, 1);
  // the same bytes as the two single writes give
  std::string expected = kSample;
  expected.replace(expected.find("PROCESSADO=17"), 13, "PROCESSADO=41");
  // 15 is the length of "PROCESSADO=99\r\n": the new key goes right after the section's last line,
  // just as a single writeString would place it.
  expected.replace(expected.find("PROCESSADO=99\r\n"), 15, "PROCESSADO=99\r\nULTIMO_NUM_SEQ_PROCESSADO_CTRL=7\r\n");
  EXPECT_EQ(readFile(path), expected);
  IniFile again(path);
  EXPECT_EQ(again.readInteger("CONTROLE", "ULTIMO_NUM_SEQ_PROCESSADO", 0), 41);
  EXPECT_EQ(again.readInteger("CONTROLE", "ULTIMO_NUM_SEQ_PROCESSADO_CTRL", 0), 7);

  // a crash before the rename leaves both old
  const std::pair<std::string_view, std::int32_t> outras[] = {{"ULTIMO_NUM_SEQ_PROCESSADO", 50},
                                                              {"ULTIMO_NUM_SEQ_PROCESSADO_CTRL", 9}};
  EXPECT_EXIT(
      {
        IniFile::setBeforeRenameHook([](const std::string&) { std::_Exit(7); });
        IniFile(path).writeIntegers("CONTROLE", outras);
      },
      ::testing::ExitedWithCode(7), "");
  // The file still holds 41 and 7 from the earlier call, not 50 and 9.
  EXPECT_EQ(readFile(path), expected);
}

TEST(IniFile, WriteBackIntoAnUnwritableFolderThrowsAndKeepsTheFile) {
  if (geteuid() == 0) GTEST_SKIP() << "root ignores folder permissions";
  TempDir dir;
  const std::string path = dir.file("K.INI");
  writeFile(path, kSample);
  // The folder becomes read-and-search only, so no temporary file can be made there; the write
  // throws and the original keeps every byte. Full permissions come back before the file is read.
  std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  IniFile ini(path);
  EXPECT_THROW(ini.writeInteger("KORVATEL", "Arq_Log_Corrente", 2), std::runtime_error);
  std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all);
  EXPECT_EQ(readFile(path), kSample);
}

TEST(RegionalSettings, OverridesComeFromSectionRegional) {
  TempDir dir;
  writeFile(dir.file("K.INI"), "[REGIONAL]\nShortDateFormat=yyyy-mm-dd\nDateSeparator=-\nDecimalSeparator=.\n");
  const auto r = kvt::ini::readRegionalSettings(IniFile(dir.file("K.INI")));
  EXPECT_EQ(r.shortDateFormat, "yyyy-mm-dd");
  EXPECT_EQ(r.dateSeparator, '-');
  EXPECT_EQ(r.decimalSeparator, '.');
  // [REGIONAL] sets no thousand separator or long time format, so both keep their defaults.
  EXPECT_EQ(r.thousandSeparator, '.');  // Brazilian default kept
  EXPECT_EQ(r.longTimeFormat, "hh:nn:ss");
}

TEST(IniFile, WriteBackKeepsTheModeAndOwnerOfTheFile) {
  TempDir dir;
  const std::string path = dir.file("KORVATEL.INI");
  const auto estado = [&] {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st;
  };
  const mode_t antes = ::umask(022);
  // Each mode is set, then the write-back runs, and the rewritten file must carry that mode and
  // the new value.
  for (const mode_t modo : {0600u, 0640u, 0604u, 0644u}) {
    writeFile(path, kSample);
    ASSERT_EQ(::chmod(path.c_str(), modo), 0);
    IniFile(path).writeInteger("CONTROLE", "ULTIMO_NUM_SEQ_PROCESSADO", 5);
    EXPECT_EQ(estado().st_mode & 07777, modo);
    EXPECT_EQ(IniFile(path).readInteger("CONTROLE", "ULTIMO_NUM_SEQ_PROCESSADO", 0), 5);
  }
  // a file written where there was none is not for every user
  std::filesystem::remove(path);
  IniFile(path).writeInteger("KORVATEL", "Arq_Log_Corrente", 2);
  // A file created where none existed gets 0640 under umask 022, like AppendFile's default.
  EXPECT_EQ(estado().st_mode & 07777, 0640u);
  ::umask(antes);

  if (geteuid() != 0) GTEST_SKIP() << "only root gives a file to another owner";
  // 65534 serves only as an owner other than root; after the rewrite, owner, group and 0600 must
  // all be the same as before it.
  ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
  ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
  IniFile(path).writeInteger("KORVATEL", "Arq_Log_Corrente", 3);
  EXPECT_EQ(estado().st_uid, 65534u);
  EXPECT_EQ(estado().st_gid, 65534u);
  EXPECT_EQ(estado().st_mode & 07777, 0600u);
}
