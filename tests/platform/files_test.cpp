// The path resolver over a temporary tree: letter case, "CD:", refusals of
// names from outside, full path names, and the file operations.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/files.h"
#include "temp_folder.h"

namespace {

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home.Write("dat_est/DAT_MAIN.DAT", "data");
    home.Write("a/x.txt", "lower");
    home.Write("a/X.TXT", "upper");
    plat::SetHomeFolder(home.path());
  }
  void TearDown() override { plat::SetHomeFolder(""); }
  TempFolder home;
};

TEST_F(FilesTest, ComponentsMatchInAnyLetterCase) {
  struct Case {
    const char* name;
    std::string expected;  // below the home folder
  };
  const Case cases[] = {
      {"Dat_Est\\dat_main.dat", "dat_est/DAT_MAIN.DAT"},
      {"DAT_EST/Dat_Main.Dat", "dat_est/DAT_MAIN.DAT"},
      {"dat_est\\\\.\\DAT_MAIN.DAT", "dat_est/DAT_MAIN.DAT"},  // empty and "." components dropped
      {"a\\x.txt", "a/x.txt"},                                 // exact spelling first
      {"a\\X.TXT", "a/X.TXT"},
      {"A\\x.TxT", "a/X.TXT"},  // else the first match in byte order
      // From the first component that does not exist on, names stay as given.
      {"Dat_Est\\NEW\\File.Sav", "dat_est/NEW/File.Sav"},
      {"New\\DAT_EST", "New/DAT_EST"},
      // "CD:" is the home folder.
      {"CD:\\Dat_Est\\dat_main.dat", "dat_est/DAT_MAIN.DAT"},
      {"cd:dat_est\\dat_main.dat", "dat_est/DAT_MAIN.DAT"},
      {"Cd:/DAT_EST/dat_main.dat", "dat_est/DAT_MAIN.DAT"},
  };
  for (const Case& c : cases) EXPECT_EQ(plat::ResolvePath(c.name), home.path() + c.expected) << c.name;
  // Absolute names are matched too.
  EXPECT_EQ(plat::ResolvePath(home.game_path() + "DAT_EST\\dat_main.dat"), home.path() + "dat_est/DAT_MAIN.DAT");
}

TEST_F(FilesTest, UntrustedNamesStayBelowTheHomeFolder) {
  const char* refused[] = {"\\etc\\passwd", "/etc/passwd", "C:\\x.dat", "c:x.dat",  "..",        "..\\x",
                           "a\\..\\..\\x",  "a/../x",      "a\\..",     "CD:..\\x", "CD:\\..\\x"};
  for (const char* name : refused) {
    EXPECT_EQ(plat::ResolvePath(name, plat::Trust::Untrusted), std::nullopt) << name;
    EXPECT_EQ(plat::OpenFile(name, "rb", plat::Trust::Untrusted), nullptr) << name;
  }
  const char* accepted[] = {"a\\x.txt", "CD:\\a\\x.txt", "a..b\\c", "...\\x", "savegame\\slot1.sav"};
  for (const char* name : accepted) EXPECT_NE(plat::ResolvePath(name, plat::Trust::Untrusted), std::nullopt) << name;

  // Trusted names may be absolute and hold "..", never a drive letter.
  EXPECT_EQ(plat::ResolvePath("a\\..\\Dat_Est"), home.path() + "a/../dat_est");
  EXPECT_EQ(plat::ResolvePath("\\"), "/");
  EXPECT_EQ(plat::ResolvePath("C:\\x.dat"), std::nullopt);
  EXPECT_EQ(plat::ResolvePath(std::string_view("a\0b", 3)), std::nullopt);
}

TEST_F(FilesTest, ExistenceOfFilesAndFolders) {
  EXPECT_TRUE(plat::FileExists("Dat_Est\\dat_main.dat"));
  EXPECT_FALSE(plat::FileExists("Dat_Est"));
  EXPECT_FALSE(plat::FileExists("Dat_Est\\missing.dat"));
  EXPECT_TRUE(plat::DirectoryExists("DAT_EST"));
  EXPECT_TRUE(plat::DirectoryExists("CD:\\"));
  EXPECT_FALSE(plat::DirectoryExists("Dat_Est\\dat_main.dat"));
}

TEST_F(FilesTest, FullPathNamesAreFoldedInGameForm) {
  const std::string game_home = home.game_path();
  struct Case {
    const char* name;
    std::string expected;
  };
  const Case cases[] = {
      {"a\\.\\b\\..\\c.txt", game_home + "a\\c.txt"},
      {"Dat_Est/dat_main.dat", game_home + "Dat_Est\\dat_main.dat"},  // spelling as given
      {"sub\\", game_home + "sub\\"},
      {"CD:\\", game_home},
      {"CD:Dat_Est\\x", game_home + "Dat_Est\\x"},
      {"\\x\\..\\..\\y", "\\y"},
      {"/", "\\"},
      {"C:\\x", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(plat::GetFullPathName(c.name), c.expected) << c.name;
}

TEST_F(FilesTest, CreateOpenAndDelete) {
  EXPECT_TRUE(plat::CreateFolder("SaveGame"));
  EXPECT_FALSE(plat::CreateFolder("savegame"));  // exists already
  std::FILE* f = plat::OpenFile("SAVEGAME\\Slot1.sav", "wb", plat::Trust::Untrusted);
  ASSERT_NE(f, nullptr);
  std::fputs("saved", f);
  std::fclose(f);
  EXPECT_EQ(home.Read("SaveGame/Slot1.sav"), "saved");
  EXPECT_FALSE(plat::DeleteFile("savegame"));  // a folder
  EXPECT_TRUE(plat::DeleteFile("savegame\\slot1.SAV"));
  EXPECT_FALSE(home.Exists("SaveGame/Slot1.sav"));
  EXPECT_FALSE(plat::DeleteFile("savegame\\slot1.sav"));
}

TEST_F(FilesTest, AReplacedFileHoldsTheNewBytesAndKeepsItsMode) {
  home.Write("a/game.esv", "the old game");
  const std::string path = home.path() + "a/game.esv";
  std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  const std::string bytes(2000, 'n');  // several write steps
  int steps = 0;
  EXPECT_TRUE(plat::ReplaceFile(
      "A\\Game.esv", bytes.data(), bytes.size(), plat::Trust::Untrusted, [](void* n) { ++*static_cast<int*>(n); },
      &steps));
  EXPECT_EQ(home.Read("a/game.esv"), bytes);
  EXPECT_GE(steps, 6);
  EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  int files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(home.path() + "a")) ++files;
  EXPECT_EQ(files, 3);  // x.txt, X.TXT and the game: no temporary file is left
  EXPECT_FALSE(plat::ReplaceFile("..\\escape.esv", "x", 1, plat::Trust::Untrusted));
  EXPECT_FALSE(plat::ReplaceFile("nofolder\\game.esv", "x", 1));
  EXPECT_FALSE(home.Exists("nofolder"));
}

TEST(Files, TheExecutableAndTheDefaultHomeFolder) {
  plat::SetHomeFolder("");
  const std::string exe = plat::GetModuleFileName();
  ASSERT_FALSE(exe.empty());
  EXPECT_EQ(exe.front(), '\\');
  EXPECT_EQ(exe.find('/'), std::string::npos);
  EXPECT_TRUE(plat::FileExists(exe));
  std::string folder = exe.substr(0, exe.rfind('\\') + 1);
  for (char& c : folder)
    if (c == '\\') c = '/';
  EXPECT_EQ(plat::HomeFolder(), folder);
}

// Only regular files open: a FIFO in a file's place would hang the game in
// open() for good, a device would read without end.
TEST_F(FilesTest, OnlyRegularFilesOpenAndNoneWaits) {
  ASSERT_EQ(mkfifo((home.path() + "pipe.wav").c_str(), 0600), 0);
  for (const char* mode : {"rb", "wb", "ab", "r+b"}) {
    EXPECT_EQ(plat::OpenFile("pipe.wav", mode), nullptr) << mode;
    EXPECT_EQ(plat::OpenFile("/dev/zero", mode), nullptr) << mode;
  }
  EXPECT_FALSE(plat::FileExists("pipe.wav"));
  EXPECT_FALSE(plat::FileExists("/dev/null"));
  // A regular file still opens in every mode, and reads and writes as before.
  std::FILE* f = plat::OpenFile("new.txt", "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("one", f);
  std::fclose(f);
  f = plat::OpenFile("new.txt", "ab");
  ASSERT_NE(f, nullptr);
  std::fputs("two", f);
  std::fclose(f);
  EXPECT_EQ(home.Read("new.txt"), "onetwo");
  f = plat::OpenFile("new.txt", "rb");
  ASSERT_NE(f, nullptr);
  char text[8] = {};
  EXPECT_EQ(std::fread(text, 1, sizeof text, f), 6u);
  std::fclose(f);
}

// The tests' temporary folders go even when a test ends its process (a death
// test's child calling exit), and a forked child leaves its parent's alone.
TEST(TempFolderDeathTest, FoldersGoWhenTheProcessExitsAndStayForTheParent) {
  TempFolder base;
  const char* saved = std::getenv("TMPDIR");
  const std::string saved_tmpdir = saved ? saved : "";
  setenv("TMPDIR", base.path().c_str(), 1);
  auto exit_holding_a_folder = [] {
    TempFolder held;
    held.Write("f", "x");
    std::exit(3);
  };
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(exit_holding_a_folder(), ::testing::ExitedWithCode(3), "");
  GTEST_FLAG_SET(death_test_style, "fast");
  TempFolder mine;
  mine.Write("kept", "x");
  EXPECT_EXIT(std::exit(4), ::testing::ExitedWithCode(4), "");
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  if (saved) {
    setenv("TMPDIR", saved_tmpdir.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
  EXPECT_TRUE(mine.Exists("kept"));
  int left = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(base.path())) ++left;
  EXPECT_EQ(left, 1) << "only this process's own folder is left";
}

}  // namespace
