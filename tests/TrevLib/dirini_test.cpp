// The search-path list: start-up from the INI file, write-back at shut-down,
// adding and joining folders, and the order in which files are looked for.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "TrevLib/L_DirIni.h"
#include "TrevLib/L_Memory.h"
#include "platform/files.h"
#include "platform/ini.h"
#include "platform/msgbox.h"
#include "platform/window.h"
#include "temp_folder.h"

namespace {

class DirIniTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::SetHomeFolder(home.path());
    LI_MEMORY_InitSystem();
    dirini_global_paths = nullptr;
    dirini_media_root[0] = '\0';
  }
  void TearDown() override {
    LE_DIRINI_FreePathList(&caller_list);
    LE_DIRINI_FreePathList(&dirini_global_paths);
    LI_MEMORY_RemoveSystem();
    plat::SetHomeFolder("");
  }

  static std::vector<std::string> Folders(LE_DIRINI_PathListPointer list) {
    std::vector<std::string> folders;
    char out[LE_DIRINI_MAX_INI_VALUE + 2];
    for (int i = 0; LE_DIRINI_GetPath(i, out, sizeof out, list); ++i) folders.push_back(out);
    return folders;
  }

  TempFolder home;
  LE_DIRINI_PathListPointer caller_list = nullptr;
};

TEST_F(DirIniTest, StartUpReadsUntilTheFirstEmptyKeyThenAddsTheProgramFolder) {
  home.Write("Estatory.ini", "[Global Pathnames]\r\nPath0=\r\nPath1=old\\\r\n");
  LI_DIRINI_InitSystem("Estatory.ini");
  EXPECT_EQ(std::string(dirini_ini_path), home.game_path() + "Estatory.ini");
  EXPECT_EQ(std::string(dirini_media_root), home.game_path());
  EXPECT_EQ(Folders(dirini_global_paths), std::vector<std::string>{home.game_path()});

  home.Write("Estatory.ini", "[global pathnames]\nPATH0=Dat_Est\nPath1=\"AVI\\\"\nPath2=\n");
  LI_DIRINI_InitSystem("Estatory.ini");
  EXPECT_EQ(Folders(dirini_global_paths), (std::vector<std::string>{"Dat_Est\\", "AVI\\", home.game_path()}));
}

TEST_F(DirIniTest, StartUpReadsAtMostTheStatedNumberOfFolders) {
  std::string ini = "[Global Pathnames]\n";
  for (int n = 0; n < LE_DIRINI_MAX_INI_PATHS + 5; ++n)
    ini += "Path" + std::to_string(n) + "=f" + std::to_string(n) + "\n";
  ini += "path0=not this one\n";  // the first of a key given twice counts
  home.Write("Estatory.ini", ini);
  LI_DIRINI_InitSystem("Estatory.ini");
  const std::vector<std::string> folders = Folders(dirini_global_paths);
  ASSERT_EQ(folders.size(), static_cast<std::size_t>(LE_DIRINI_MAX_INI_PATHS) + 1);
  EXPECT_EQ(folders.front(), "f0\\");
  EXPECT_EQ(folders[LE_DIRINI_MAX_INI_PATHS - 1], "f" + std::to_string(LE_DIRINI_MAX_INI_PATHS - 1) + "\\");
  EXPECT_EQ(folders.back(), home.game_path());
}

TEST_F(DirIniTest, AddPathKeepsOneEntryPerFolderInAnyLetterCase) {
  EXPECT_EQ(LE_DIRINI_AddPath("a\\b", &caller_list), 1);
  EXPECT_EQ(LE_DIRINI_AddPath("A\\B\\", &caller_list), 1);
  EXPECT_EQ(LE_DIRINI_AddPath("c", &caller_list), 1);
  EXPECT_EQ(Folders(caller_list), (std::vector<std::string>{"a\\b\\", "c\\"}));
  EXPECT_EQ(caller_list->total_length, std::strlen("a\\b\\") + 1 + std::strlen("c\\") + 1);

  EXPECT_EQ(LE_DIRINI_AddPath(nullptr, &caller_list), 0);
  EXPECT_EQ(LE_DIRINI_AddPath("", &caller_list), 0);
  EXPECT_EQ(LE_DIRINI_AddPath("x", nullptr), 0);

  char out[8];
  EXPECT_EQ(LE_DIRINI_GetPath(-1, out, sizeof out, caller_list), 0);
  EXPECT_EQ(LE_DIRINI_GetPath(2, out, sizeof out, caller_list), 0);
  EXPECT_EQ(LE_DIRINI_GetPath(0, out, sizeof out, nullptr), 0);
  EXPECT_EQ(LE_DIRINI_GetPath(0, out, 3, caller_list), 1);  // cut to the buffer
  EXPECT_STREQ(out, "a\\");
}

TEST_F(DirIniTest, MakePathJoinsWithOneBackslash) {
  std::strcpy(dirini_media_root, "\\media\\cd\\");
  struct Case {
    const char* folder;
    const char* name;
    const char* expected;  // null: fails
  };
  const Case cases[] = {
      {"Dat_Est", "x.dat", "Dat_Est\\x.dat"},
      {"Dat_Est\\", "x.dat", "Dat_Est\\x.dat"},
      {"Dat_Est\\", "\\x.dat", "Dat_Est\\x.dat"},
      {"CD:\\Dat_Est\\", "x.dat", "\\media\\cd\\Dat_Est\\x.dat"},
      {"cd:Dat_Est", "x.dat", "\\media\\cd\\Dat_Est\\x.dat"},
      {"CD:\\", "x.dat", "\\media\\cd\\x.dat"},
      {nullptr, "x.dat", nullptr},
      {"Dat_Est", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    std::string out = "unchanged";
    EXPECT_EQ(LE_DIRINI_MakePath(c.folder, c.name, &out), c.expected ? 1 : 0);
    if (c.expected) {
      EXPECT_EQ(out, c.expected);
    }
  }
  dirini_media_root[0] = '\0';  // no medium: "CD:" folders cannot be joined
  std::string out;
  EXPECT_EQ(LE_DIRINI_MakePath("CD:\\Dat_Est\\", "x.dat", &out), 0);
  EXPECT_EQ(LE_DIRINI_MakePath("Dat_Est", "x.dat", nullptr), 0);
}

TEST_F(DirIniTest, FindFileTriesTheCandidatesInOrder) {
  // Every candidate is made, then they are removed one at a time: each search
  // must find the first one still there, and never a decoy. The caller's list
  // comes before the global list; one relative and one absolute folder.
  ASSERT_EQ(LE_DIRINI_AddPath("c1", &caller_list), 1);
  ASSERT_EQ(LE_DIRINI_AddPath((home.game_path() + "g2").c_str(), &dirini_global_paths), 1);

  struct Case {
    const char* name;
    std::vector<std::string> candidates;  // native, below the home folder, in the order looked for
    std::vector<std::string> decoys;
  };
  const Case cases[] = {
      {"sub\\x.uap",
       {"sub/x.uap", "x.uap", "TCB/x.uap", "c1/sub/x.uap", "c1/x.uap", "c1/TCB/x.uap", "g2/sub/x.uap", "g2/x.uap",
        "g2/TCB/x.uap"},
       {}},
      // A drive-letter name is never joined whole to a folder.
      {"C:\\d\\x.cnk",
       {"x.cnk", "SEQ/x.cnk", "c1/x.cnk", "c1/SEQ/x.cnk", "g2/x.cnk", "g2/SEQ/x.cnk"},
       {"C:/d/x.cnk", "c1/C:/d/x.cnk", "g2/C:/d/x.cnk"}},
      {"noext", {"noext", "c1/noext", "g2/noext"}, {}},
      {"y.tab", {"y.tab", "TCB/y.tab", "c1/y.tab", "c1/TCB/y.tab", "g2/y.tab", "g2/TCB/y.tab"}, {"TAB/y.tab"}},
      {"z.cky", {"z.cky", "SEQ/z.cky", "c1/z.cky"}, {"CKY/z.cky"}},
      {"v.avi", {"v.avi", "AVI/v.avi", "c1/v.avi", "c1/AVI/v.avi"}, {}},
  };
  for (const Case& c : cases) {
    for (const std::string& f : c.candidates) home.Write(f, f);
    for (const std::string& d : c.decoys) home.Write(d, d);
    for (const std::string& f : c.candidates) {
      std::string out;
      ASSERT_EQ(LE_DIRINI_FindFile(c.name, &out, caller_list), 1) << c.name << ": " << f;
      std::string expected = home.game_path() + f;
      for (char& ch : expected)
        if (ch == '/') ch = '\\';
      EXPECT_EQ(out, expected) << c.name;
      std::filesystem::remove(home.path() + f);
    }
    std::string out = "unchanged";
    EXPECT_EQ(LE_DIRINI_FindFile(c.name, &out, caller_list), 0) << c.name;
    EXPECT_EQ(out, "unchanged");
  }
}

TEST_F(DirIniTest, FindFileMatchesLetterCaseAndSkipsCdFoldersWithoutAMedium) {
  home.Write("dat_est/DAT_MAIN.DAT", "data");
  ASSERT_EQ(LE_DIRINI_AddPath("CD:\\Dat_Est\\", &caller_list), 1);
  std::string out;
  EXPECT_EQ(LE_DIRINI_FindFile("dat_main.dat", &out, caller_list), 0);

  std::strcpy(dirini_media_root, home.game_path().c_str());
  ASSERT_EQ(LE_DIRINI_FindFile("dat_main.dat", &out, caller_list), 1);
  EXPECT_EQ(out, home.game_path() + "Dat_Est\\dat_main.dat");
  EXPECT_EQ(LE_DIRINI_FindFile("Dat_Est\\dat_main.dat", &out, nullptr), 1);
  EXPECT_TRUE(plat::FileExists(out));
  EXPECT_EQ(LE_DIRINI_FileExists("Dat_Est"), 0);  // a folder
  EXPECT_EQ(LE_DIRINI_FileExists("Dat_Est\\Dat_Main.dat"), 1);
}

// A name from data may not leave the home and search folders by any of the
// parts the search tries, nor through a symbolic link inside them.
TEST_F(DirIniTest, AnUntrustedNameIsFoundOnlyInsideTheGameFolders) {
  TempFolder outside;
  outside.Write("x", "secret");
  outside.Write("y.wav", "secret");
  std::string outside_native = outside.path() + "x";
  const std::string escapes[] = {"CD:/" + outside_native, "ab:" + outside_native, "x\\" + outside_native,
                                 "Dat_Est\\" + outside_native, "CD:" + outside_native};
  for (const std::string& name : escapes) {
    std::string out;
    EXPECT_EQ(LE_DIRINI_FindFile(name.c_str(), &out, nullptr, plat::Trust::Untrusted), 0) << name;
  }
  std::filesystem::create_symlink(outside.path(), home.path() + "link");
  std::string out;
  EXPECT_EQ(LE_DIRINI_FindFile("link\\y.wav", &out, nullptr, plat::Trust::Untrusted), 0);
  // The game's own names still follow the link.
  EXPECT_EQ(LE_DIRINI_FindFile("link\\y.wav", &out, nullptr), 1);

  // Inside, an untrusted name is found at home and in every search folder, a
  // folder outside the home folder included.
  home.Write("Dat_Est/in.wav", "in");
  EXPECT_EQ(LE_DIRINI_FindFile("Dat_Est\\in.wav", &out, nullptr, plat::Trust::Untrusted), 1);
  EXPECT_EQ(out, home.game_path() + "Dat_Est\\in.wav");
  ASSERT_EQ(LE_DIRINI_AddPath(outside.game_path().c_str(), &dirini_global_paths), 1);
  EXPECT_EQ(LE_DIRINI_FindFile("y.wav", &out, nullptr, plat::Trust::Untrusted), 1);
  EXPECT_EQ(out, outside.game_path() + "y.wav");
}

TEST_F(DirIniTest, ShutDownWritesTheListBackWithNoGap) {
  const std::string before = "; settings\r\n[Voice Chat]\r\nEnabled=1\r\n[Global Pathnames]\r\n";
  const std::string after = "[Player1]\r\nName=Ann\r\n";
  home.Write("Estatory.ini", before + "Path0=one\\\r\nPath1=two\\\r\nPath5=stale\r\n" + after);
  LI_DIRINI_InitSystem("Estatory.ini");
  ASSERT_EQ(LE_DIRINI_AddPath("Dat_Est\\", &dirini_global_paths), 1);
  ASSERT_EQ(LE_DIRINI_AddPath("avi", &dirini_global_paths), 1);
  ASSERT_EQ(LE_DIRINI_AddPath("DAT_EST", &dirini_global_paths), 1);  // already there
  LI_DIRINI_RemoveSystem();
  EXPECT_EQ(dirini_global_paths, nullptr);
  // The program's folder is written as "CD:".
  EXPECT_EQ(home.Read("Estatory.ini"), before +
                                           "Path0=one\\\r\nPath1=two\\\r\nPath2=CD:\\\r\n"
                                           "Path3=Dat_Est\\\r\nPath4=avi\\\r\n" +
                                           after);

  // The next run reads them back in order, then adds the program's folder.
  LI_DIRINI_InitSystem("Estatory.ini");
  EXPECT_EQ(Folders(dirini_global_paths),
            (std::vector<std::string>{"one\\", "two\\", "CD:\\", "Dat_Est\\", "avi\\", home.game_path()}));
  // And writes them back unchanged: the program's folder once.
  const std::string written = home.Read("Estatory.ini");
  LI_DIRINI_RemoveSystem();
  EXPECT_EQ(home.Read("Estatory.ini"), written);
}

// A copy of the game moved to another folder searches where it runs now:
// nothing of the first folder is written into the INI file.
TEST_F(DirIniTest, AMovedCopySearchesItsOwnFolder) {
  home.Write("Lang/texts.dat", "first");
  home.Write("Estatory.ini", "[Global Pathnames]\r\n");
  LI_DIRINI_InitSystem("Estatory.ini");
  ASSERT_EQ(LE_DIRINI_AddPath((home.game_path() + "Lang").c_str(), &dirini_global_paths), 1);
  LI_DIRINI_RemoveSystem();
  EXPECT_EQ(home.Read("Estatory.ini").find(home.game_path()), std::string::npos);

  TempFolder moved;
  moved.Write("Estatory.ini", home.Read("Estatory.ini"));
  moved.Write("Lang/texts.dat", "moved");
  plat::SetHomeFolder(moved.path());
  LI_DIRINI_InitSystem("Estatory.ini");
  std::string out;
  ASSERT_EQ(LE_DIRINI_FindFile("texts.dat", &out, nullptr), 1);
  EXPECT_EQ(out, moved.game_path() + "Lang\\texts.dat");
}

TEST_F(DirIniTest, ShutDownCreatesTheIniFile) {
  LI_DIRINI_InitSystem("Estatory.ini");
  LI_DIRINI_RemoveSystem();
  EXPECT_EQ(home.Read("Estatory.ini"), "[Global Pathnames]\r\nPath0=CD:\\\r\n");
}

TEST_F(DirIniTest, OverlongValuesAreDroppedNeverOverflow) {
  const std::string huge(5000, 'x');
  home.Write("Estatory.ini", "[Global Pathnames]\r\nPath0=first\r\nPath1=" + huge + "\r\nPath2=third\r\n");
  LI_DIRINI_InitSystem("Estatory.ini");
  EXPECT_EQ(Folders(dirini_global_paths), (std::vector<std::string>{"first\\", "third\\", home.game_path()}));

  // A folder longer than an INI value can hold is refused; 1022 characters
  // and the backslash still fit.
  EXPECT_EQ(LE_DIRINI_AddPath(huge.c_str(), &caller_list), 0);
  EXPECT_EQ(LE_DIRINI_AddPath(std::string(1023, 'y').c_str(), &caller_list), 0);
  EXPECT_EQ(LE_DIRINI_AddPath(std::string(1022, 'y').c_str(), &caller_list), 1);

  // Long names and joins are whole strings, never cut or overflowing.
  std::string out;
  ASSERT_EQ(LE_DIRINI_MakePath(huge.c_str(), huge.c_str(), &out), 1);
  EXPECT_EQ(out.size(), 2 * huge.size() + 1);
  EXPECT_EQ(LE_DIRINI_FindFile(huge.c_str(), &out, caller_list), 0);

  LI_DIRINI_RemoveSystem();
  EXPECT_EQ(plat::GetProfileString(home.path() + "Estatory.ini", "Global Pathnames", "Path1", ""), "third\\");
}

TEST_F(DirIniTest, AnIniPathPastTheLimitIsFatal) {
  // A home folder so deep that folder + INI name exceeds the path field.
  std::string deep = home.path() + std::string(120, 'a') + "/" + std::string(120, 'b') + "/";
  std::filesystem::create_directories(deep);
  plat::SetHomeFolder(deep);
  plat::SelectBackend(plat::Backend::Null);
  plat::SetBoxPresenter([](const plat::BoxRequest& r) {
    std::fputs(r.text.c_str(), stderr);
    return 0;
  });
  EXPECT_EXIT(LI_DIRINI_InitSystem("Estatory.ini"), ::testing::ExitedWithCode(254),
              "Unable to get path name of this program's executable file!");
  plat::SetBoxPresenter(nullptr);
}

}  // namespace
