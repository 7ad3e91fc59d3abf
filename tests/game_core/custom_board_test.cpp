// Custom boards from outside: their names, their files' headers and the
// whole check of a board in a home folder of the test's own.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "game/core/CustomBoard.h"
#include "platform/bytes.h"
#include "platform/files.h"
#include "temp_folder.h"

namespace {

// Builds the contents of a board file: the version in four bytes, low byte first, then `extra`
// filler bytes, so the size is 4 + extra. The string may contain zero bytes, so callers must pass
// its size along and not treat it as terminated text.
std::string BoardFile(std::int32_t version, std::size_t extra = 0) {
  std::vector<std::uint8_t> bytes;
  plat::AppendLE32(bytes, static_cast<std::uint32_t>(version));
  bytes.resize(bytes.size() + extra, 0x5A);
  return std::string(bytes.begin(), bytes.end());
}

TEST(CustomBoardHeader, TheVersionIsReadLittleEndianAndSizesAreBounded) {
  struct Case {
    std::string bytes;
    CustomBoardCheck check;
  };
  // The sizes probe both ends. Three bytes cannot hold the version, and an empty file even less,
  // while CUSTOM_BOARD_FILE_MAX_BYTES of filler plus the four version bytes is just over the
  // limit. Shifting the version by 24 moves its low byte to the top, which must read as another
  // version and not as a match.
  const Case cases[] = {
      {BoardFile(CUSTOM_BOARD_DATA_VERSION), CUSTOM_BOARD_USABLE},
      {BoardFile(CUSTOM_BOARD_DATA_VERSION, 100), CUSTOM_BOARD_USABLE},
      {BoardFile(CUSTOM_BOARD_DATA_VERSION + 1), CUSTOM_BOARD_OTHER_VERSION},
      {BoardFile(CUSTOM_BOARD_DATA_VERSION << 24), CUSTOM_BOARD_OTHER_VERSION},  // the other byte order
      {std::string("\x01\x00\x00", 3), CUSTOM_BOARD_NOT_A_BOARD},
      {std::string(), CUSTOM_BOARD_NOT_A_BOARD},
      {BoardFile(CUSTOM_BOARD_DATA_VERSION, CUSTOM_BOARD_FILE_MAX_BYTES), CUSTOM_BOARD_NOT_A_BOARD},
  };
  for (const Case& c : cases) {
    CustomBoardHeader header;
    EXPECT_EQ(
        GAME_ReadCustomBoardHeader(reinterpret_cast<const std::uint8_t*>(c.bytes.data()), c.bytes.size(), &header),
        c.check)
        << c.bytes.size();
  }
  // The table looks only at the verdicts; this confirms that a usable file also hands its version
  // to the caller.
  const std::string ok = BoardFile(CUSTOM_BOARD_DATA_VERSION);
  CustomBoardHeader header;
  GAME_ReadCustomBoardHeader(reinterpret_cast<const std::uint8_t*>(ok.data()), ok.size(), &header);
  EXPECT_EQ(header.data_version, CUSTOM_BOARD_DATA_VERSION);
}

TEST(CustomBoardName, NamesThatCouldLeaveTheFolderOrNotFitTheRecordAreRefused) {
  // The fixed parts take 9 + 1 + 1 = 11 bytes, so this name fills the record exactly and one more
  // letter must be refused.
  const std::string longest(CUSTOM_BOARD_FOLDER_BYTES - 11, 'a');  // "custbrds\" + name + "\" + terminator
  struct Case {
    std::string name;
    CustomBoardCheck check;
    std::string folder;
  };
  // The extension matches in either case. Bytes above 127 pass when they form UTF-8, as in C3 BC,
  // but a lone FF does not. With the extension removed, "..brd" leaves ".", "...brd" leaves ".."
  // and ".brd" leaves nothing, and all three are refused, as are separators, colons and control
  // characters.
  const Case cases[] = {
      {"Lakeside.brd", CUSTOM_BOARD_USABLE, "custbrds\\Lakeside\\"},
      {"Old Town.BRD", CUSTOM_BOARD_USABLE, "custbrds\\Old Town\\"},
      {"Z\xC3\xBCrich.brd", CUSTOM_BOARD_USABLE, "custbrds\\Z\xC3\xBCrich\\"},
      {longest + ".brd", CUSTOM_BOARD_USABLE, "custbrds\\" + longest + "\\"},
      {longest + "a.brd", CUSTOM_BOARD_NAME_TOO_LONG, ""},
      {"..brd", CUSTOM_BOARD_BAD_NAME, ""},
      {"...brd", CUSTOM_BOARD_BAD_NAME, ""},
      {"a..b.brd", CUSTOM_BOARD_BAD_NAME, ""},
      {"a\\b.brd", CUSTOM_BOARD_BAD_NAME, ""},
      {"a/b.brd", CUSTOM_BOARD_BAD_NAME, ""},
      {"C:x.brd", CUSTOM_BOARD_BAD_NAME, ""},
      {"tab\there.brd", CUSTOM_BOARD_BAD_NAME, ""},
      {"bad\xFF.brd", CUSTOM_BOARD_BAD_NAME, ""},
      {".brd", CUSTOM_BOARD_BAD_NAME, ""},
      {"Lakeside.txt", CUSTOM_BOARD_BAD_NAME, ""},
  };
  for (const Case& c : cases) {
    // A refused name must leave the caller's string alone, which this starting value makes
    // visible.
    std::string folder = "unchanged";
    EXPECT_EQ(GAME_CustomBoardFolderOf(c.name, &folder), c.check) << c.name;
    EXPECT_EQ(folder, c.check == CUSTOM_BOARD_USABLE ? c.folder : "unchanged") << c.name;
  }
  // A folder from a saved game or the host is a board's folder or nothing.
  EXPECT_TRUE(GAME_IsCustomBoardFolder("custbrds\\Lakeside\\"));
  EXPECT_TRUE(GAME_IsCustomBoardFolder("custbrds\\" + longest + "\\"));
  // Each entry breaks one part of the form: the prefix, a name that is not empty, a single level,
  // the closing backslash or the length limit.
  for (const std::string& bad : std::vector<std::string>{"", "custbrds\\", "custbrds\\\\", "custbrds\\Lakeside",
                                                         "custbrds\\..\\", "custbrds\\a\\b\\", "Cities\\City01\\",
                                                         "\\custbrds\\x\\", "custbrds\\" + longest + "a\\"})
    EXPECT_FALSE(GAME_IsCustomBoardFolder(bad)) << bad;
}

// Points the home folder at a temporary one for each test, so boards are looked up there and not
// in the user's own files. The previous home folder is put back afterwards because the setting
// outlives the test.
class CustomBoardFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_home_ = plat::HomeFolder();
    plat::SetHomeFolder(folder_.path());
  }
  void TearDown() override { plat::SetHomeFolder(saved_home_); }
  // Writes a board file and, unless told otherwise, the folder of the same name that a usable
  // board needs beside it. Without the folder, a test can check its absence or put a link in its
  // place.
  void Board(const std::string& name, const std::string& bytes, bool with_folder = true) {
    folder_.Write("custbrds/" + name + ".brd", bytes);
    if (with_folder) std::filesystem::create_directories(folder_.path() + "custbrds/" + name);
  }
  // The second folder stands for a place beyond the home folder, as a target for links.
  TempFolder folder_, outside_;
  std::string saved_home_;
};

TEST_F(CustomBoardFiles, EachBoardIsCheckedThroughItsFileAndFolder) {
  Board("Good", BoardFile(CUSTOM_BOARD_DATA_VERSION));
  Board("Older", BoardFile(CUSTOM_BOARD_DATA_VERSION - 1));
  Board("Short", "ab");
  // The size is 4 + 10 bytes over the limit while the version is right, so only the size can cause
  // the refusal.
  Board("Huge", BoardFile(CUSTOM_BOARD_DATA_VERSION, CUSTOM_BOARD_FILE_MAX_BYTES + 10));
  Board("NoFolder", BoardFile(CUSTOM_BOARD_DATA_VERSION), false);
  // A board whose file or folder is a link out of the boards' folder.
  outside_.Write("elsewhere.brd", BoardFile(CUSTOM_BOARD_DATA_VERSION));
  // Both link targets exist and the linked file has a valid version, so a refusal comes from where
  // the links lead and not from a broken target.
  std::filesystem::create_directories(outside_.path() + "graphics");
  std::filesystem::create_symlink(outside_.path() + "elsewhere.brd", folder_.path() + "custbrds/LinkedFile.brd");
  std::filesystem::create_directories(folder_.path() + "custbrds/LinkedFile");
  // The folder is left out here because the link made next takes its name.
  Board("LinkedFolder", BoardFile(CUSTOM_BOARD_DATA_VERSION), false);
  std::filesystem::create_directory_symlink(outside_.path() + "graphics", folder_.path() + "custbrds/LinkedFolder");
  // A folder named like a board file is not one.
  std::filesystem::create_directories(folder_.path() + "custbrds/Dir.brd");
  struct Case {
    const char* name;
    CustomBoardCheck check;
  };
  // A missing file, a missing folder and a link leading outside share one verdict, whereas wrong
  // contents are told apart as another version or not a board.
  for (const Case& c :
       {Case{"Good.brd", CUSTOM_BOARD_USABLE}, Case{"Older.brd", CUSTOM_BOARD_OTHER_VERSION},
        Case{"Short.brd", CUSTOM_BOARD_NOT_A_BOARD}, Case{"Huge.brd", CUSTOM_BOARD_NOT_A_BOARD},
        Case{"NoFolder.brd", CUSTOM_BOARD_UNOPENABLE}, Case{"Missing.brd", CUSTOM_BOARD_UNOPENABLE},
        Case{"LinkedFile.brd", CUSTOM_BOARD_UNOPENABLE}, Case{"LinkedFolder.brd", CUSTOM_BOARD_UNOPENABLE}}) {
    std::string folder;
    EXPECT_EQ(GAME_CheckCustomBoard(c.name, &folder), c.check) << c.name;
    if (c.check == CUSTOM_BOARD_USABLE) {
      EXPECT_EQ(folder, "custbrds\\Good\\");
    }
  }
  // The listing takes regular files (and links to them) by their extension, in order.
  EXPECT_EQ(plat::ListFolder(CUSTOM_BOARDS_FOLDER, CUSTOM_BOARD_EXTENSION, CUSTOM_BOARDS_MAX),
            (std::vector<std::string>{"Good.brd", "Huge.brd", "LinkedFile.brd", "LinkedFolder.brd", "NoFolder.brd",
                                      "Older.brd", "Short.brd"}));
  // The limit keeps the first names in sorted order: "Huge" is kept although "Older" and "Short"
  // were written before it.
  EXPECT_EQ(plat::ListFolder(CUSTOM_BOARDS_FOLDER, CUSTOM_BOARD_EXTENSION, 2),
            (std::vector<std::string>{"Good.brd", "Huge.brd"}));
}

}  // namespace
