// INI profile files: lookups, edits that keep the rest of the file, and the
// file functions over them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/ini.h"
#include "temp_folder.h"

namespace {

TEST(IniLookup, Cases) {
  struct Case {
    const char* text;
    const char* section;
    const char* key;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"[Sound]\r\nMusic=1\r\n", "sound", "MUSIC", "1"},             // letter case, CRLF
      {"[Sound]\nMusic=1\n", "Sound", "Music", "1"},                 // LF
      {"[A]\n  k  =  spaced value \t\n", "A", "k", "spaced value"},  // trimmed
      {"[ A ]\nk=1", "A", "k", "1"},                                 // header trimmed, no final break
      {"[A]\nk=\"quoted \"\n", "A", "k", "quoted "},                 // one pair of quotes removed
      {"[A]\nk='single'\n", "A", "k", "single"},
      {"[A]\nk=\"\"twice\"\"\n", "A", "k", "\"twice\""},
      {"[A]\nk=\"unmatched'\n", "A", "k", "\"unmatched'"},
      {"[A]\nk=\"\n", "A", "k", "\""},
      {"[A]\nk=a=b\n", "A", "k", "a=b"},
      {"[A]\nk=\n", "A", "k", ""},                       // present but empty
      {"[A]\nk\n", "A", "k", std::nullopt},              // no '='
      {"[A]\n;k=1\n", "A", "k", std::nullopt},           // comment
      {"[A]\nx=1\n", "A", "k", std::nullopt},            // missing key
      {"[A]\nk=1\n", "B", "k", std::nullopt},            // missing section
      {"[A]\nk=1\n[B]\nx=2\n", "B", "k", std::nullopt},  // key of another section
      {"k=1\n[A]\n", "A", "k", std::nullopt},            // before any section
      {"[A]\nk=1\nK=2\n", "A", "k", "1"},                // first match
      {"[A]\nx=1\n[B]\n[a]\nk=3\n", "A", "k", "3"},      // a later section of the same name
      {"[A\nk=1\n", "A", "k", std::nullopt},             // broken header is no section
  };
  for (const Case& c : cases) EXPECT_EQ(plat::IniLookup(c.text, c.section, c.key), c.expected) << c.text;
}

TEST(IniEdit, KeepsEveryOtherLine) {
  struct Case {
    const char* before;
    const char* section;
    const char* key;
    const char* value;
    std::optional<std::string> after;
  };
  const Case cases[] = {
      // A new file is written with CRLF.
      {"", "A", "k", "v", "[A]\r\nk=v\r\n"},
      // Replacing a value keeps the key's spelling, the line break and every other line.
      {"; top\r\n[Sound]\r\nMusic=1\r\nOther = 2 \r\n", "SOUND", "music", "0",
       "; top\r\n[Sound]\r\nMusic=0\r\nOther = 2 \r\n"},
      // A new key goes after the section's last line, before the blank line; LF kept.
      {"[A]\nx=1\n\n[B]\ny=2\n", "a", "k", "v", "[A]\nx=1\nk=v\n\n[B]\ny=2\n"},
      {"[A]\nx=1", "A", "k", "v", "[A]\nx=1\nk=v\n"},
      {"[A]", "A", "k", "v", "[A]\r\nk=v\r\n"},
      // A new section goes at the end.
      {"[A]\nx=1", "B", "k", "v", "[A]\nx=1\n[B]\nk=v\n"},
      // Deleting a key removes it (every copy) from the section only.
      {"[A]\r\nk=1\r\n;c\r\nK=2\r\n[B]\r\nk=3\r\n", "a", "k", nullptr, "[A]\r\n;c\r\n[B]\r\nk=3\r\n"},
      {"[A]\nx=1\n", "A", "k", nullptr, "[A]\nx=1\n"},
      // Deleting a section removes its lines up to the next section.
      {"; c\n[A]\nk=1\n\n[B]\nk=2\n[a]\nz=1\n", "A", nullptr, nullptr, "; c\n[B]\nk=2\n"},
      // Refused: what would not read back as written.
      {"", nullptr, "k", "v", std::nullopt},
      {"", "", "k", "v", std::nullopt},
      {"", "A\r\n[B]", "k", "v", std::nullopt},
      {"", "A", "k=x", "v", std::nullopt},
      {"", "A", ";k", "v", std::nullopt},
      {"", "A", "[k", "v", std::nullopt},
      {"", "A", "k", "v\n[Global Pathnames]\nPath0=x", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(plat::IniEdit(c.before, c.section, c.key, c.value), c.after)
        << c.before << " / " << (c.section ? c.section : "(null)") << " / " << (c.key ? c.key : "(null)");
  }
}

TEST(IniEdit, WrittenValuesReadBack) {
  struct Case {
    const char* written;
    const char* read;
  };
  std::string text = "[A]\nx=1\n";
  for (const Case& c : {Case{"plain", "plain"}, Case{"  padded  ", "padded"}, Case{"with = sign", "with = sign"}}) {
    text = plat::IniEdit(text, "B", "Key", c.written).value();
    EXPECT_EQ(plat::IniLookup(text, "b", "key"), c.read);
  }
  EXPECT_EQ(plat::IniLookup(text, "A", "x"), "1");
}

class IniFileTest : public ::testing::Test {
 protected:
  std::string File(const char* name = "settings.ini") const { return folder.path() + name; }
  TempFolder folder;
};

TEST_F(IniFileTest, GetStringTruncatesAndAlwaysTerminates) {
  folder.Write("settings.ini", "[A]\r\nk=abcdef\r\n");
  struct Case {
    std::uint32_t size;
    const char* expected;
  };
  for (const Case& c : {Case{4, "abc"}, Case{1, ""}, Case{7, "abcdef"}, Case{100, "abcdef"}}) {
    char out[104];
    std::memset(out, '#', sizeof out);
    EXPECT_EQ(plat::GetPrivateProfileString("A", "k", "", out, c.size, File()), std::strlen(c.expected));
    EXPECT_STREQ(out, c.expected);
    EXPECT_EQ(out[c.size], '#') << "wrote past the buffer of " << c.size;
  }
  char untouched = '#';
  EXPECT_EQ(plat::GetPrivateProfileString("A", "k", "", &untouched, 0, File()), 0u);
  EXPECT_EQ(untouched, '#');
}

TEST_F(IniFileTest, LongValueIsCutToTheBuffer) {
  const std::string long_value(5000, 'x');
  folder.Write("settings.ini", "[A]\nk=" + long_value + "\n");
  char out[1024];
  EXPECT_EQ(plat::GetPrivateProfileString("A", "k", "", out, sizeof out, File()), 1023u);
  EXPECT_EQ(std::string(out), long_value.substr(0, 1023));
  EXPECT_EQ(plat::GetProfileString(File(), "A", "k", ""), long_value);
}

TEST_F(IniFileTest, MissingValuesReadAsTheDefault) {
  char out[16];
  EXPECT_EQ(plat::GetPrivateProfileString("A", "k", "dflt", out, sizeof out, File("none.ini")), 4u);
  EXPECT_STREQ(out, "dflt");
  EXPECT_EQ(plat::GetPrivateProfileString("A", "k", nullptr, out, sizeof out, File("none.ini")), 0u);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(plat::GetProfileString(File("none.ini"), "A", "k", "d"), "d");
  EXPECT_EQ(plat::GetPrivateProfileInt("A", "k", 4294967295u, File("none.ini")), 4294967295u);
}

TEST_F(IniFileTest, GetIntReadsLeadingDecimalDigits) {
  folder.Write("settings.ini",
               "[N]\nplain=42\nneg= -7 \nplus=+5\ntail=12abc\nword=abc\nempty=\nsign=-\nquoted=\"15\"\n");
  struct Case {
    const char* key;
    std::uint32_t expected;
  };
  const Case cases[] = {{"plain", 42},  {"neg", static_cast<std::uint32_t>(-7)},
                        {"plus", 5},    {"tail", 12},
                        {"word", 99},   {"empty", 99},
                        {"sign", 99},   {"quoted", 15},
                        {"missing", 99}};
  for (const Case& c : cases) EXPECT_EQ(plat::GetPrivateProfileInt("N", c.key, 99, File()), c.expected) << c.key;
}

TEST_F(IniFileTest, WriteCreatesTheFileAndKeepsTheRest) {
  ASSERT_TRUE(plat::WritePrivateProfileString("Sound", "Music", "1", File()));
  EXPECT_EQ(folder.Read("settings.ini"), "[Sound]\r\nMusic=1\r\n");

  const std::string other = "; hand-written\r\n[Player1]\r\nName=Ann\r\nWins=3\r\n\r\n";
  folder.Write("settings.ini", other + "[Sound]\r\nMusic=1\r\n");
  ASSERT_TRUE(plat::WritePrivateProfileString("sound", "music", "0", File()));
  ASSERT_TRUE(plat::WritePrivateProfileString("Sound", "Volume", "7", File()));
  EXPECT_EQ(folder.Read("settings.ini"), other + "[Sound]\r\nMusic=0\r\nVolume=7\r\n");
  ASSERT_TRUE(plat::WritePrivateProfileString("Sound", nullptr, nullptr, File()));
  EXPECT_EQ(folder.Read("settings.ini"), other);
}

TEST_F(IniFileTest, DeletingFromAMissingFileCreatesNothing) {
  EXPECT_TRUE(plat::WritePrivateProfileString("A", "k", nullptr, File()));
  EXPECT_TRUE(plat::WritePrivateProfileString("A", nullptr, nullptr, File()));
  EXPECT_FALSE(folder.Exists("settings.ini"));
}

// A settings file that cannot be written (a read-only folder; here a folder
// that is a file, which stops even the superuser) fails the write, is named
// on stderr once, and leaves every later write free to try.
TEST_F(IniFileTest, AnUnwritableFileIsNamedOnceAndTheWritesGoOn) {
  folder.Write("blocked", "a file, not a folder");
  const std::string file = folder.path() + "blocked/settings.ini";
  testing::internal::CaptureStderr();
  EXPECT_FALSE(plat::WritePrivateProfileString("A", "k", "1", file));
  EXPECT_FALSE(plat::WritePrivateProfileString("A", "k", "2", file));
  EXPECT_FALSE(plat::WritePrivateProfileKeys("A", {{"k", "3"}}, file));
  const std::string said = testing::internal::GetCapturedStderr();
  const std::string named = "cannot save settings to \"" + file + "\"";
  ASSERT_NE(said.find(named), std::string::npos) << said;
  EXPECT_EQ(said.find(named, said.find(named) + 1), std::string::npos) << "said once: " << said;
  EXPECT_TRUE(plat::WritePrivateProfileString("A", "k", "3", File()));
  EXPECT_EQ(plat::GetProfileString(File(), "A", "k", ""), "3");
}

TEST_F(IniFileTest, ASectionIsReadWholeAndWrittenInOneGo) {
  folder.Write("settings.ini", "[P]\r\nPath0=a\r\n[Q]\r\nPath0=q\r\n[p]\r\n path1 = \"b c\" \r\nPATH0=late\r\n");
  const std::vector<std::pair<std::string, std::string>> want = {{"Path0", "a"}, {"path1", "b c"}, {"PATH0", "late"}};
  EXPECT_EQ(plat::GetProfileSection(File(), "P"), want);
  EXPECT_TRUE(plat::GetProfileSection(File(), "R").empty());
  EXPECT_TRUE(plat::GetProfileSection(File("none.ini"), "P").empty());

  ASSERT_TRUE(plat::WritePrivateProfileKeys("Q", {{"Path0", "x"}, {"Path1", "y"}, {"Path2", nullptr}}, File()));
  EXPECT_EQ(plat::GetProfileSection(File(), "Q"),
            (std::vector<std::pair<std::string, std::string>>{{"Path0", "x"}, {"Path1", "y"}}));
  // One refused write leaves the file as it was.
  const std::string before = folder.Read("settings.ini");
  EXPECT_FALSE(plat::WritePrivateProfileKeys("Q", {{"Path0", "z"}, {"Bad=key", "1"}}, File()));
  EXPECT_EQ(folder.Read("settings.ini"), before);
}

// A FIFO where the settings file should be reads as no file, never waited on.
TEST_F(IniFileTest, AFifoInTheFilesPlaceReadsAsNoFile) {
  ASSERT_EQ(mkfifo(File().c_str(), 0600), 0);
  EXPECT_EQ(plat::GetProfileString(File(), "A", "k", "none"), "none");
}

TEST_F(IniFileTest, WriteReplacesTheFileWholeAndKeepsItsMode) {
  folder.Write("settings.ini", "[A]\nk=1\n");
  ASSERT_EQ(chmod(File().c_str(), 0640), 0);
  ASSERT_TRUE(plat::WritePrivateProfileString("A", "k", "2", File()));
  struct stat st;
  ASSERT_EQ(stat(File().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  // No temporary file is left beside it.
  int entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(folder.path())) ++entries, (void)e;
  EXPECT_EQ(entries, 1);
}

TEST_F(IniFileTest, FileNameMatchesInAnyLetterCase) {
  folder.Write("Settings.INI", "[A]\nk=1\n");
  EXPECT_EQ(plat::GetProfileString(File("SETTINGS.ini"), "A", "k", ""), "1");
  ASSERT_TRUE(plat::WritePrivateProfileString("A", "k", "2", File("settings.ini")));
  EXPECT_EQ(folder.Read("Settings.INI"), "[A]\nk=2\n");
  EXPECT_FALSE(folder.Exists("settings.ini"));
}

// Every change to the file is seen at the next read, whoever made it: an
// edit in place of the same size at once after a read, a replacement, a
// removal, and a write of our own.
TEST_F(IniFileTest, EveryChangeIsSeenAtTheNextRead) {
  folder.Write("settings.ini", "[A]\nk=1\n");
  EXPECT_EQ(plat::GetProfileString(File(), "A", "k", ""), "1");
  {
    std::fstream same_size(File(), std::ios::in | std::ios::out | std::ios::binary);
    same_size.seekp(6);
    same_size.put('2');
  }
  EXPECT_EQ(plat::GetProfileString(File(), "A", "k", ""), "2");
  folder.Write("other.ini", "[A]\nk=three\n");
  std::filesystem::rename(File("other.ini"), File());
  EXPECT_EQ(plat::GetProfileString(File(), "A", "k", ""), "three");
  ASSERT_TRUE(plat::WritePrivateProfileString("A", "j", "4", File()));
  EXPECT_EQ(plat::GetProfileString(File(), "A", "j", ""), "4");
  EXPECT_EQ(plat::GetProfileString(File(), "A", "k", ""), "three");
  std::filesystem::remove(File());
  EXPECT_EQ(plat::GetProfileString(File(), "A", "k", "gone"), "gone");
}

// A file over 1 MB is no settings file: named once, read as empty (a sparse
// gigabyte is refused by its size), never written over.
TEST_F(IniFileTest, AFileTooLargeIsNamedOnceReadAsEmptyAndKept) {
  folder.Write("settings.ini", "[A]\nk=1\n");
  std::filesystem::resize_file(File(), std::uintmax_t{1} << 30);
  testing::internal::CaptureStderr();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(plat::GetProfileString(File(), "A", "k", "default"), "default");
  EXPECT_EQ(plat::GetPrivateProfileInt("A", "k", 5, File()), 5u);
  EXPECT_TRUE(plat::GetProfileSection(File(), "A").empty());
  EXPECT_FALSE(plat::WritePrivateProfileString("A", "k", "2", File()));
  EXPECT_FALSE(plat::WritePrivateProfileKeys("A", {{"k", "3"}}, File()));
  const std::string said = testing::internal::GetCapturedStderr();
  const std::string named = "the settings file \"" + File() + "\" holds 1073741824 bytes";
  ASSERT_NE(said.find(named), std::string::npos) << said;
  EXPECT_EQ(said.find(named, said.find(named) + 1), std::string::npos) << "said once: " << said;
  EXPECT_EQ(std::filesystem::file_size(File()), std::uintmax_t{1} << 30);
  // Brought back to a sane size, it is read again.
  std::filesystem::resize_file(File(), 8);
  EXPECT_EQ(plat::GetProfileString(File(), "A", "k", "default"), "1");
}

TEST_F(IniFileTest, WriteFailuresReturnFalse) {
  EXPECT_FALSE(plat::WritePrivateProfileString("A", "k", "v", File("no-such-folder/settings.ini")));
  EXPECT_FALSE(plat::WritePrivateProfileString("A", "k", "line\nbreak", File()));
  EXPECT_FALSE(folder.Exists("settings.ini"));
}

}  // namespace
