// Localised texts: the built English language files hold every text of the
// table in content/, missing numbers show their fallback, and the language
// files are opened along the search paths.
#include <gtest/gtest.h>

#include <charconv>
#include <fstream>
#include <sstream>
#include <string>

#include "TrevLib/L_Data.h"
#include "TrevLib/L_DirIni.h"
#include "TrevLib/L_Fonts.h"
#include "TrevLib/L_Memory.h"
#include "game/core/Lang.h"
#include "platform/msgbox.h"
#include "platform/window.h"
#include "temp_folder.h"
#include "tools/datamaker/DataSet.h"

namespace {

using datawriter::Item;
using datawriter::TextTable;

// Reads a whole file unchanged; binary mode keeps line ends as they are. A file that cannot be
// opened gives an empty string and no error, so callers have to notice that themselves.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs the language module without a real window and collects the message boxes it would show. A
// test first puts files on the search path, through WriteLanguage or SearchIn, and then calls
// LANG_Init or LANG_LoadFiles. The path list, the presenter and the language variables are global,
// so they are reset around each test.
class LangTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::SelectBackend(plat::Backend::Null);
    // Answering at once with 0 keeps a message box from waiting for a user, and the kept text lets
    // a test check that something was reported.
    plat::SetBoxPresenter([this](const plat::BoxRequest& r) {
      shown.push_back(r.text);
      return 0;
    });
    // Memory starts before the data module and is removed after it, so the data module can still
    // release what it holds.
    LI_MEMORY_InitSystem();
    LI_DATA_InitSystem();
    display_language = 0;
    lang_text_count = 0;
  }
  void TearDown() override {
    LI_DATA_RemoveSystem();  // closes the language groups
    LI_MEMORY_RemoveSystem();
    // A path left in the list would let the next test find this test's files.
    LE_DIRINI_FreePathList(&dirini_global_paths);
    // The presenter holds a pointer to this fixture and must not outlive it.
    plat::SetBoxPresenter(nullptr);
  }
  void SearchIn(const std::string& game_folder) {
    // A failed assertion here leaves only this function; the calling test goes on.
    ASSERT_TRUE(LE_DIRINI_AddPath(game_folder.c_str(), &dirini_global_paths));
  }
  // The three files of language 01 in a temporary folder.
  void WriteLanguage(const TextTable& texts, bool with_pictures = true, bool with_items = true) {
    // Packs the items into a data file and stores it under the given name, replacing an earlier
    // file of that name.
    auto write = [this](const char* name, const std::vector<Item>& items) {
      const datawriter::Bytes b = datawriter::BuildDataFile(items);
      folder.Write(std::string("Dat_Est/") + name, std::string(b.begin(), b.end()));
    };
    write("dat_ln01.dat", datawriter::LanguageTextItems(texts));
    // One small item is enough to give the file contents; the flags leave a file out to imitate an
    // incomplete installation.
    if (with_pictures) write("dat_lm01.dat", {Item{3, datawriter::Uap(2, 2, 0)}});
    if (with_items) write("dat_lk01.dat", {Item{8, datawriter::WaveSilence(1)}});
    SearchIn(folder.game_path());
  }

  TempFolder folder;
  std::vector<std::string> shown;
};

TEST_F(LangTest, TheBuiltFilesHoldEveryTextOfTheTable) {
  TextTable table;
  std::string error;
  ASSERT_TRUE(datawriter::ParseTextTable(ReadText(ESTATORY_CONTENT_DIR "/texts_en.tsv"), &table, &error)) << error;
  SearchIn(ESTATORY_GAME_DIR "/");
  ASSERT_EQ(LANG_Init(), 1) << (shown.empty() ? "" : shown[0]);
  EXPECT_EQ(display_language, 1);
  EXPECT_EQ(lobby_language, 1);
  // The count is really the highest text number and not how many texts there are: with texts 0, 7
  // and 12 it is 12. The table is sorted, so its last key gives the same value.
  EXPECT_EQ(lang_text_count, static_cast<std::int32_t>(table.rbegin()->first));
  for (const auto& [number, text] : table) {
    const char16_t* got = LANG_GetText(static_cast<int>(number));
    ASSERT_EQ(std::u16string(got), text) << "text " << number;
  }
  // The classic board names every square; a city board names its own lots.
  EXPECT_NE(std::u16string(LANG_GetText(LANG_TEXT_FIRST_LOT_NAME + 40)), u"*");
  EXPECT_EQ(LE_DATA_GetType(LE_DATA_IdFromGroupItem(LANG_GROUP_PICTURES, 4)), LE_DATA_DataUAP) << "the intro splash";
}

TEST_F(LangTest, TheTableHoldsEveryNumberTheGameUses) {
  TextTable table;
  std::string error;
  ASSERT_TRUE(datawriter::ParseTextTable(ReadText(ESTATORY_CONTENT_DIR "/texts_en.tsv"), &table, &error)) << error;
  // Each line holds one number or a range such as "12-15"; blank lines and lines starting with #
  // are skipped.
  std::istringstream required(ReadText(ESTATORY_CONTENT_DIR "/texts_required.txt"));
  int ranges = 0;
  for (std::string line; std::getline(required, line);) {
    if (line.empty() || line[0] == '#') continue;
    const std::size_t dash = line.find('-');
    unsigned first = 0, last = 0;
    // Parsing stops at the first character that is not a digit, so "12-15" gives 12 here and the
    // part after the dash gives 15. Without a dash, the range is the single number.
    std::from_chars(line.data(), line.data() + line.size(), first);
    last = first;
    if (dash != std::string::npos) std::from_chars(line.data() + dash + 1, line.data() + line.size(), last);
    ++ranges;
    for (unsigned n = first; n <= last; ++n) {
      // The presence check must come first and end the test, because table[n] would add an empty
      // entry for a missing number.
      ASSERT_TRUE(table.count(n)) << "text " << n << " is missing from the table";
      EXPECT_FALSE(table[n].empty()) << "text " << n;
    }
  }
  // An unreadable list would yield no lines and let the loop pass without checking anything; this
  // catches that.
  EXPECT_GT(ranges, 20);
  // Lot names: 11 boards of 42 squares, each a name of its own or "*".
  for (unsigned n = 1001; n <= 1462; ++n) EXPECT_TRUE(table.count(n)) << n;
}

TEST_F(LangTest, MissingNumbersShowTheirNumberAndTheFallback) {
  // Text 0 is the ending of the fallback, placed directly after "#" and the number, so its leading
  // space is what separates the two.
  WriteLanguage({{0, u" (no such text)"}, {7, u"Seven"}, {12, u"Twelve"}});
  ASSERT_EQ(LANG_Init(), 1);
  EXPECT_EQ(lang_text_count, 12);
  EXPECT_EQ(std::u16string(LANG_GetText(7)), u"Seven");
  EXPECT_EQ(std::u16string(LANG_GetText(8)), u"#8 (no such text)");
  EXPECT_EQ(std::u16string(LANG_GetText(5000)), u"#5000 (no such text)") << "above the highest number";
  EXPECT_EQ(std::u16string(LANG_GetText(-3)), u"#-3 (no such text)");
  // Lookup reports a miss with null, where LANG_GetText builds a readable replacement, so callers
  // can choose between the two.
  EXPECT_EQ(LANG_LookupText(8), nullptr);
  EXPECT_EQ(LANG_LookupText(5000), nullptr);
  // The fallbacks of a few misses in a row stay intact.
  const char16_t* first = LANG_GetText(9);
  // If misses shared a single buffer, this call would turn the earlier pointer's text into "#10".
  LANG_GetText(10);
  EXPECT_EQ(std::u16string(first), u"#9 (no such text)");
}

TEST_F(LangTest, WithoutTextZeroTheFixedSentenceFollowsTheNumber) {
  WriteLanguage({{7, u"Seven"}});
  ASSERT_EQ(LANG_Init(), 1);
  EXPECT_EQ(std::u16string(LANG_GetText(5000)), u"#5000 message not available.  (1:^1, 2:^2, 3:^3, A:^A, P:^P, S:^S)");
  // Number 0 is missing as well in this set, so asking for it gives the same built-in sentence.
  EXPECT_EQ(std::u16string(LANG_GetText(0)), u"#0 message not available.  (1:^1, 2:^2, 3:^3, A:^A, P:^P, S:^S)");
}

TEST_F(LangTest, TrimmedTextsLoseTrailingBlanksAndControls) {
  // The set covers a mixed tail, a text of blanks only, control characters, a text that is too
  // long and an empty one.
  WriteLanguage({{1, u"abc  \n"}, {2, u"   "}, {3, u"x\t\r"}, {4, std::u16string(600, u'w')}, {5, u""}});
  ASSERT_EQ(LANG_Init(), 1);
  EXPECT_EQ(std::u16string(LANG_GetTrimmedText(1)), u"abc");
  EXPECT_EQ(std::u16string(LANG_GetTrimmedText(2)), u" ") << "keeps its first character";
  EXPECT_EQ(std::u16string(LANG_GetTrimmedText(3)), u"x");
  // Trimmed texts are cut at 511 characters, which with the terminator makes 512.
  EXPECT_EQ(std::u16string(LANG_GetTrimmedText(4)), std::u16string(511, u'w'));
  EXPECT_EQ(std::u16string(LANG_GetTrimmedText(5)), u"");
  EXPECT_EQ(std::u16string(LANG_GetText(1)), u"abc  \n") << "the text itself is untouched";
}

TEST_F(LangTest, TextsStayValidWhileOtherItemsComeAndGo) {
  WriteLanguage({{1, u"first"}, {2, u"second"}});
  ASSERT_EQ(LANG_Init(), 1);
  const char16_t* text = LANG_GetText(1);
  // Unloading everything unlocked must not move or free a text already handed out, so the pointer
  // and its contents are compared afterwards.
  EXPECT_EQ(LE_DATA_UnloadAllUnlocked(), 1);
  EXPECT_EQ(LANG_GetText(1), text);
  EXPECT_EQ(std::u16string(text), u"first");
}

TEST_F(LangTest, ADamagedTextIsTreatedAsMissing) {
  // Text 2's item lacks its terminating zero.
  std::vector<Item> items = datawriter::LanguageTextItems({{0, u"!"}, {1, u"good"}, {2, u"bad"}});
  // A character takes two bytes, so dropping two removes just the terminator and leaves the
  // letters.
  items[3].bytes.resize(items[3].bytes.size() - 2);  // items: the index, texts 0, 1, 2
  const datawriter::Bytes b = datawriter::BuildDataFile(items);
  WriteLanguage({});  // the other two files; the text file is replaced
  folder.Write("Dat_Est/dat_ln01.dat", std::string(b.begin(), b.end()));
  // Loading still reports success, which is 0 here, although LANG_Init uses 1 for success. One
  // damaged text costs only itself: text 1 is used and text 2 gets the fallback.
  ASSERT_EQ(LANG_LoadFiles(1), 0);
  EXPECT_EQ(std::u16string(LANG_GetText(1)), u"good");
  EXPECT_EQ(std::u16string(LANG_GetText(2)), u"#2!");
}

TEST_F(LangTest, LanguagesAndMissingFiles) {
  WriteLanguage({{1, u"one"}});
  struct Case {
    int language;
    int result;
    int shown_language;
  };
  // Numbers that are not accepted, such as 0, 11 and 0x8000, fall back to language 1 and load its
  // files. Language 2 is accepted but has no files here, so the load fails while the display
  // language still changes. It comes last because the checks after the loop depend on that state.
  const Case cases[] = {{0x8000, 0, 1}, {0xFFFF, 0, 1}, {1, 0, 1}, {11, 0, 1}, {0, 0, 1}, {2, 1, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    EXPECT_EQ(LANG_LoadFiles(c.language), c.result);
    EXPECT_EQ(display_language, c.shown_language);
  }
  EXPECT_EQ(lang_text_count, 0) << "language 2 has no text file";
  // The install language stays 1 even while language 2 is displayed.
  EXPECT_EQ(LANG_GetInstallLanguage(), 1);
}

TEST_F(LangTest, StartUpFailsWhenALanguageFileIsMissing) {
  WriteLanguage({{1, u"one"}}, true, false);
  // The start-up message goes to the error stream, so capturing has to begin before the call.
  testing::internal::CaptureStderr();
  EXPECT_EQ(LANG_Init(), 0);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(shown.empty()) << "the data module names the missing file";
  EXPECT_NE(said.find("Estatory cannot start: the language file \"dat_est\\dat_lk01.dat\" is missing or damaged."),
            std::string::npos)
      << said;
  EXPECT_EQ(std::u16string(LANG_GetText(1)), u"one") << "the texts that did open are used";
}

// At start-up a language file with a damaged text, or with no texts, is named
// in plain words and the start fails.
TEST_F(LangTest, StartUpNamesALanguageFileWithDamagedTexts) {
  struct Case {
    const char* name;
    std::vector<Item> items;
    const char* said;
  };
  std::vector<Item> damaged = datawriter::LanguageTextItems({{0, u"!"}, {1, u"good"}, {2, u"bad"}});
  damaged[3].bytes.resize(damaged[3].bytes.size() - 2);  // text 2 lacks its terminating zero
  // The first set fails because of a single text, the second because an empty table leaves nothing
  // to show; each must be named in its own words.
  const Case cases[] = {
      {"damaged text", damaged, "has a damaged text (number 2)"},
      {"no texts", datawriter::LanguageTextItems({}), "holds no texts"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // This supplies the other two files and the search path, so the text file replaced below is
    // the only cause of the failure.
    WriteLanguage({});
    const datawriter::Bytes b = datawriter::BuildDataFile(c.items);
    folder.Write("Dat_Est/dat_ln01.dat", std::string(b.begin(), b.end()));
    testing::internal::CaptureStderr();
    EXPECT_EQ(LANG_Init(), 0);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find(std::string("the language file \"dat_est\\dat_ln01.dat\" ") + c.said), std::string::npos)
        << said;
    // WriteLanguage adds the folder to the path again in each round, so the list is emptied in
    // between.
    LE_DIRINI_FreePathList(&dirini_global_paths);
  }
}

TEST_F(LangTest, TextStyles) {
  LANG_ResetTextStyle(1);
  EXPECT_EQ(lang_text_style.font_index, 2);
  EXPECT_EQ(lang_text_style.size, 12);
  EXPECT_EQ(lang_text_style.style, 3);
  LANG_FontSettings f = LANG_FontSettingsOf(lang_text_style);
  EXPECT_EQ(f.point_size, 12);
  EXPECT_EQ(f.weight, 400);
  EXPECT_FALSE(f.italic);
  EXPECT_FALSE(f.reset_font);

  // The arguments start with font, size and style. A size of 100 is limited to 72, and style 4
  // gives the bold weight 700.
  LANG_SetTextStyle(-1, 100, 4, -1);
  f = LANG_FontSettingsOf(lang_text_style);
  EXPECT_EQ(f.point_size, 72);
  EXPECT_EQ(f.weight, 700);
  EXPECT_FALSE(f.italic);
  EXPECT_EQ(lang_text_style.font_index, 2) << "-1 keeps the field";

  LANG_SetTextStyle(5, -1, 5, -1);  // a new font forgets the size
  f = LANG_FontSettingsOf(lang_text_style);
  EXPECT_TRUE(f.reset_font);
  // Style 5 is italic at the regular weight, so the 700 from style 4 must not linger.
  EXPECT_EQ(f.weight, 400);
  EXPECT_TRUE(f.italic);
  LANG_SetTextStyle(5, 2, -1, -1);
  // Sizes are limited from below too: 2 becomes 4.
  EXPECT_EQ(LANG_FontSettingsOf(lang_text_style).point_size, 4);
}

// Styles reach the fonts module, whose measures the text wrappers give.
TEST_F(LangTest, StylesSetTheFontAndTextsAreMeasured) {
  // Only this test needs the fonts module. It has to run before a style is set, and it is removed
  // at the end while the memory system is still up.
  LI_FONTS_InitSystem();
  EXPECT_EQ(LANG_TextWidth(nullptr), 0);
  EXPECT_EQ(LANG_TextWidth(u""), 0);
  EXPECT_EQ(LANG_TextHeight(u""), 0);
  LANG_ResetTextStyle(1);
  EXPECT_EQ(fonts_point_size, 12);
  EXPECT_EQ(fonts_weight, 400);
  EXPECT_EQ(LE_FONTS_GetLogFont()->italic, 0);
  // Kept to compare with the bold width below; the wrapper must also agree with the fonts module's
  // own measure.
  const std::int16_t regular = LANG_TextWidth(u"Estate");
  EXPECT_EQ(regular, LE_FONTS_GetStringWidth(u"Estate"));
  EXPECT_EQ(LANG_TextHeight(u"Estate"), LE_FONTS_GetStringHeight(u"Estate"));

  LANG_SetTextStyle(-1, -1, 4, -1);
  EXPECT_EQ(fonts_weight, 700);
  EXPECT_GT(LANG_TextWidth(u"Estate"), regular);
  LANG_SetTextStyle(-1, 30, 5, -1);
  // At 96 dots per inch, 30 points are 30 * 96 / 72 = 40 pixels; the minus sign marks a character
  // height and not a cell height.
  EXPECT_EQ(LE_FONTS_GetLogFont()->height, -40);
  EXPECT_EQ(LE_FONTS_GetLogFont()->italic, 1);
  EXPECT_EQ(fonts_weight, 400);
  LANG_SetTextStyle(7, -1, -1, -1);  // a new font resets it, keeping the height and the style
  EXPECT_EQ(LE_FONTS_GetLogFont()->italic, 1);
  EXPECT_EQ(LE_FONTS_GetLogFont()->height, -40);
  LI_FONTS_RemoveSystem();
}

}  // namespace
