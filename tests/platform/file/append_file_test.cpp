/*
 * Checks AppendFile against changes made to the file under its name: in each case follow and
 * append run, something touches the path, then follow and append run again, and the file's bytes
 * and size() are compared. Other tests cover names that are folders or lie in missing folders, and
 * the modes of created and existing files under two umasks.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <functional>

#include "platform/file/append_file.h"
#include "tests/support/temp_dir.h"

using kvt::file::AppendFile;
using kvt::test::readFile;
using kvt::test::TempDir;
using kvt::test::writeFile;

// Between two appends someone else does something to the file; the second
// append goes to what the name leads to then, and the size is that file's.
TEST(AppendFile, FollowsTheNameWhateverHappenedToTheFileBetweenAppends) {
  // In "deleted" and "renamed away" the second append makes a new file under the name, so only "b"
  // is found there afterwards.
  struct Caso {
    const char* nome;
    std::function<void(const std::string& path)> meanwhile;
    std::string expected;  // the file under the name after the second append
  };
  const Caso casos[] = {
      {"nothing", [](const std::string&) {}, "ab"},
      {"deleted", [](const std::string& p) { std::filesystem::remove(p); }, "b"},
      {"replaced by rename",
       [](const std::string& p) {
         writeFile(p + ".new", "xyz");
         std::filesystem::rename(p + ".new", p);
       },
       "xyzb"},
      {"renamed away", [](const std::string& p) { std::filesystem::rename(p, p + ".old"); }, "b"},
      {"grown by another writer", [](const std::string& p) {
         std::FILE* f = std::fopen(p.c_str(), "ab");
         std::fputs("--", f);
         std::fclose(f);
       },
       "a--b"},
  };
  for (const Caso& c : casos) {
    TempDir dir;
    const std::string path = dir.file("f.txt");
    AppendFile f;
    ASSERT_TRUE(f.follow(path)) << c.nome;
    ASSERT_TRUE(f.append("a")) << c.nome;
    c.meanwhile(path);
    // The second follow is what points the append at whatever the name now leads to; size() then
    // counts that file, 4 for "xyzb".
    ASSERT_TRUE(f.follow(path)) << c.nome;
    ASSERT_TRUE(f.append("b")) << c.nome;
    EXPECT_EQ(readFile(path), c.expected) << c.nome;
    EXPECT_EQ(f.size(), static_cast<std::int64_t>(c.expected.size())) << c.nome;
  }
}

TEST(AppendFile, ANameThatIsNoRegularFileOrCannotBeCreatedFails) {
  TempDir dir;
  AppendFile f;
  std::filesystem::create_directory(dir.file("folder"));
  EXPECT_FALSE(f.follow(dir.file("folder")));
  EXPECT_FALSE(f.follow(dir.file("missing-folder/f.txt")));
  // With both follows failed, append fails too and isOpen stays false.
  EXPECT_FALSE(f.append("x"));
  EXPECT_FALSE(f.isOpen());
}

TEST(AppendFile, CreatesFilesForOwnerAndGroupOnlyAndKeepsTheModeOfAnExistingOne) {
  TempDir dir;
  // The umask is pinned to 022 and restored before the checks, so the expected modes do not depend
  // on the process's own umask.
  const mode_t antes = ::umask(022);
  const auto modo = [](const std::string& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 07777u;
  };
  AppendFile padrao;
  ASSERT_TRUE(padrao.follow(dir.file("novo.log")));
  AppendFile privado(0600);
  ASSERT_TRUE(privado.follow(dir.file("privado.log")));
  writeFile(dir.file("existente.log"), "x");
  ::chmod(dir.file("existente.log").c_str(), 0604);
  AppendFile existente;
  ASSERT_TRUE(existente.follow(dir.file("existente.log")));
  ASSERT_TRUE(existente.append("y"));
  ::umask(077);  // a stricter umask still applies
  AppendFile restrito;
  ASSERT_TRUE(restrito.follow(dir.file("restrito.log")));
  ::umask(antes);
  // Under 022 the default gives 0640, the 0600 passed to the constructor is kept, and the existing
  // file's 0604 survives the append.
  EXPECT_EQ(modo(dir.file("novo.log")), 0640u);
  EXPECT_EQ(modo(dir.file("privado.log")), 0600u);
  EXPECT_EQ(modo(dir.file("existente.log")), 0604u);
  EXPECT_EQ(modo(dir.file("restrito.log")), 0600u);
}
