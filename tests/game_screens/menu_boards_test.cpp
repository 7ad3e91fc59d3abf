// The menu's custom-board page over boards in the test's home folder, and
// its help page over help texts there: paging, choosing, refusing; and the
// pictures of the board list and a help page.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "TrevLib/L_DirIni.h"
#include "TrevLib/L_Fonts.h"
#include "TrevLib/L_Grafix.h"
#include "drawn_screen_fixture.h"
#include "game/screens/UDFRONT.h"
#include "game/screens/UDMENUBoards.h"
#include "game/screens/UDMENUHelp.h"
#include "golden.h"
#include "ibar_fixture.h"
#include "platform/bytes.h"
#include "platform/wstr.h"
#include "tools/datamaker/BarPictures.h"
#include "tools/datamaker/DataSet.h"

namespace {

std::string ReadContent(const std::string& name) {
  datawriter::Bytes bytes;
  EXPECT_TRUE(datawriter::ReadFile(std::string(ESTATORY_CONTENT_DIR) + "/" + name, &bytes)) << name;
  return std::string(bytes.begin(), bytes.end());
}

std::string BoardBytes(std::int32_t version) {
  std::vector<std::uint8_t> bytes;
  plat::AppendLE32(bytes, static_cast<std::uint32_t>(version));
  return std::string(bytes.begin(), bytes.end());
}

// A board file with its folder in the home folder.
void PutBoard(const TempFolder& home, const std::string& name, std::int32_t version = CUSTOM_BOARD_DATA_VERSION,
              bool folder = true) {
  home.Write("custbrds/" + name + ".brd", BoardBytes(version));
  if (folder) std::filesystem::create_directories(home.path() + "custbrds/" + name);
}

std::string Numbered(int n) {
  char name[16];
  std::snprintf(name, sizeof name, "Board %03d", n);
  return name;
}

constexpr int kRowX = 152 + 100;
int RowY(int row) { return 112 + 68 * row + 17; }

class MenuBoards : public IbarTest {
 protected:
  void SetUp() override {
    IbarTest::SetUp();
    UDMENU_Init();
    display_board = 3;
    front_board_choice = 3;
    custom_board_folder[0] = 0;
    // The front end is on its board screen (an earlier test may leave it on another).
    front_screen = front_requested_screen = FRONT_BOARD;
  }
  void TearDown() override {
    UDMENU_HideCustomBoards();
    UDMENU_HideHelpPage(1);
    UDMENU_Shutdown();
    display_board = 0;
    front_board_choice = 0;
    custom_board_folder[0] = 0;
    IbarTest::TearDown();
  }
  // The front end's custom-board button has opened the menu on the page.
  void Open() {
    screen_mode = SCREEN_GAME_MENU;
    menu_return_mode = SCREEN_FRONT_END;
    UDMENU_ListCustomBoards();
  }
  static std::vector<int> ClickableRows() {
    std::vector<int> rows;
    for (int row = 0; row < UDMENU_BOARD_ROWS; ++row)
      if (UDMENU_HitBoards(kRowX, RowY(row), MENU_HIT_BOARD_ROWS) == row) rows.push_back(row);
    return rows;
  }
  static void Ok() { UDMENU_LoadCustomBoard(MENU_BOARD_OK, MENU_HIT_BOARD_BUTTONS); }
};

TEST_F(MenuBoards, BoardsArePagedFiveAtATime) {
  struct Case {
    int boards;
    std::vector<std::vector<int>> pages;  // the clickable rows of each page reached by next
  };
  const std::vector<int> all = {0, 1, 2, 3, 4};
  const Case cases[] = {
      {0, {{}}},
      {1, {{0}}},
      {5, {all, {}}},  // next shows, then an empty page and hides itself
      {7, {all, {0, 1}}},
      {10, {all, all}},
      {12, {all, all, {0, 1}}},
      {101, std::vector<std::vector<int>>(20, all)},  // only the first 100 are listed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.boards);
    std::filesystem::remove_all(home_.path() + "custbrds");
    for (int b = 0; b < c.boards; ++b) PutBoard(home_, Numbered(b));
    Open();
    EXPECT_EQ(board_count, std::min(c.boards, CUSTOM_BOARDS_MAX));
    for (std::size_t page = 0; page < c.pages.size(); ++page) {
      SCOPED_TRACE(page);
      EXPECT_EQ(ClickableRows(), c.pages[page]);
      EXPECT_EQ(custom_board_choice, c.pages[page].empty() ? -1 : 0);
      EXPECT_EQ(UDMENU_BoardButtonShown(MENU_BOARD_PREVIOUS), page > 0);
      EXPECT_EQ(UDMENU_BoardButtonShown(MENU_BOARD_NEXT), page + 1 < c.pages.size());
      if (!c.pages[page].empty()) {
        EXPECT_EQ(std::u16string(board_file_names[board_page_start]),
                  plat::Utf8ToWide(Numbered(5 * static_cast<int>(page)) + ".brd"));
      }
      UDMENU_LoadCustomBoard(MENU_BOARD_NEXT, MENU_HIT_BOARD_BUTTONS);
    }
    // Back to the first page.
    for (std::size_t page = c.pages.size(); page-- > 1;)
      UDMENU_LoadCustomBoard(MENU_BOARD_PREVIOUS, MENU_HIT_BOARD_BUTTONS);
    EXPECT_EQ(board_page_start, 0);
    EXPECT_FALSE(UDMENU_BoardButtonShown(MENU_BOARD_PREVIOUS));
    EXPECT_EQ(UDMENU_BoardButtonShown(MENU_BOARD_NEXT), c.boards >= UDMENU_BOARD_ROWS);
    UDMENU_HideCustomBoards();
  }
}

TEST_F(MenuBoards, OkPlaysThePickedBoardFromItsOwnFolder) {
  for (int b = 0; b < 7; ++b) PutBoard(home_, Numbered(b));
  Open();
  UDMENU_LoadCustomBoard(MENU_BOARD_NEXT, MENU_HIT_BOARD_BUTTONS);
  UDMENU_LoadCustomBoard(1, MENU_HIT_BOARD_ROWS);
  EXPECT_EQ(custom_board_choice, 1);
  UDMENU_LoadCustomBoard(4, MENU_HIT_BOARD_ROWS);  // an empty row takes no click
  EXPECT_EQ(custom_board_choice, 1);
  Ok();
  EXPECT_EQ(display_board, -1);
  EXPECT_EQ(front_board_choice, -1);
  EXPECT_STREQ(custom_board_folder, "custbrds\\Board 006\\") << "relative, so a saved game finds it anywhere";
  EXPECT_EQ(front_requested_screen, FRONT_RULES_CHOICE);
  EXPECT_EQ(board_list_shown, 0);
  EXPECT_EQ(screen_mode, SCREEN_FRONT_END);
}

TEST_F(MenuBoards, BadBoardsAreListedAsUnusableAndRefused) {
  PutBoard(home_, "A Good One");
  PutBoard(home_, "B Older", CUSTOM_BOARD_DATA_VERSION + 1);
  PutBoard(home_, "C No Folder", CUSTOM_BOARD_DATA_VERSION, false);
  PutBoard(home_, "D " + std::string(92, 'x'));  // its folder would not fit a saved game's record
  home_.Write("custbrds/E Short.brd", "ab");
  std::filesystem::create_directories(home_.path() + "custbrds/E Short");
  Open();
  ASSERT_EQ(board_count, 5);
  EXPECT_EQ(std::vector<CustomBoardCheck>(board_checks, board_checks + 5),
            (std::vector<CustomBoardCheck>{CUSTOM_BOARD_USABLE, CUSTOM_BOARD_OTHER_VERSION, CUSTOM_BOARD_UNOPENABLE,
                                           CUSTOM_BOARD_NAME_TOO_LONG, CUSTOM_BOARD_NOT_A_BOARD}));
  for (int row = 1; row < 5; ++row) {
    SCOPED_TRACE(row);
    UDMENU_LoadCustomBoard(row, MENU_HIT_BOARD_ROWS);
    Ok();
    EXPECT_EQ(display_board, 3) << "the board chosen before stays";
    EXPECT_STREQ(custom_board_folder, "");
    EXPECT_EQ(board_list_shown, 1) << "the page stays";
    EXPECT_EQ(front_requested_screen, FRONT_BOARD);
  }
  // A board that went bad since it was listed is refused when it is chosen.
  home_.Write("custbrds/A Good One.brd", BoardBytes(CUSTOM_BOARD_DATA_VERSION - 1));
  UDMENU_LoadCustomBoard(0, MENU_HIT_BOARD_ROWS);
  Ok();
  EXPECT_EQ(board_checks[0], CUSTOM_BOARD_OTHER_VERSION);
  EXPECT_EQ(display_board, 3);
}

TEST_F(MenuBoards, OkOnAnEmptyPageOrWithoutBoardsChoosesNothing) {
  for (const int boards : {5, 0}) {
    SCOPED_TRACE(boards);
    for (int b = 0; b < boards; ++b) PutBoard(home_, Numbered(b));
    Open();
    if (boards) UDMENU_LoadCustomBoard(MENU_BOARD_NEXT, MENU_HIT_BOARD_BUTTONS);
    EXPECT_EQ(custom_board_choice, -1);
    Ok();
    EXPECT_EQ(display_board, 3) << "not the first board";
    EXPECT_STREQ(custom_board_folder, "");
    EXPECT_EQ(board_list_shown, 0) << "OK closes the page";
    EXPECT_EQ(screen_mode, SCREEN_FRONT_END);
    EXPECT_EQ(front_requested_screen, FRONT_BOARD) << "the front end stays on the board screen";
    std::filesystem::remove_all(home_.path() + "custbrds");
  }
}

// ---- help ----

// The help texts call squares and buttons by the names the board and the
// control bar give them: never a name neither has.
TEST(MenuHelpTexts, TheHelpUsesTheBoardsAndTheBarsOwnWords) {
  datawriter::TextTable texts;
  std::string error;
  ASSERT_TRUE(datawriter::ParseTextTable(ReadContent("texts_en.tsv"), &texts, &error)) << error;
  const auto square = [&](int n) { return plat::WideToUtf8(texts.at(static_cast<std::uint32_t>(1001 + n))); };
  std::set<std::string> labels;
  for (int slot = 0; slot < datawriter::kBarSlots; ++slot)
    labels.insert(plat::WideToUtf8(datawriter::BarSlotLabel(slot)));
  const struct {
    const char* wrong;  // a word the game's screens do not use
    std::string right;  // what the board or the bar calls it
    bool on_bar;
  } words[] = {
      {" Go", square(0), false},         {"free parking", square(20), false}, {"go to jail", square(30), false},
      {"luxury tax", square(38), false}, {"station", "railway", false},       {"service", "utilit", false},
      {"decline", "Auction", true},      {"click the dice", "Roll", true},
  };
  for (const char* file : {"help/qhelp01.txt", "help/esta01.txt"}) {
    const std::string help = ReadContent(file);
    std::string lower = help;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const auto& w : words) {
      const std::string wrong = w.wrong;
      const bool exact = wrong[0] == ' ';
      const std::string& where = exact ? help : lower;
      for (std::size_t at = where.find(wrong); at != std::string::npos; at = where.find(wrong, at + 1)) {
        // " Go" is wrong as a word of its own, not as the start of "Good".
        const char next = at + wrong.size() < where.size() ? where[at + wrong.size()] : ' ';
        const bool a_word = !exact || !std::isalpha(static_cast<unsigned char>(next));
        EXPECT_FALSE(a_word) << file << " says \"" << w.wrong << "\": " << where.substr(at, 60);
      }
      // A right word in small letters is a word of the text in any case.
      const bool any_case = std::none_of(w.right.begin(), w.right.end(),
                                         [](unsigned char c) { return std::isupper(c); });
      EXPECT_NE((any_case ? lower : help).find(w.right), std::string::npos) << file << " lacks " << w.right;
      EXPECT_TRUE(!w.on_bar || labels.count(w.right)) << w.right << " is no button of the bar";
    }
  }
}

TEST(MenuHelpTexts, TheFilesAreNamedByLanguageAndDecodedSafely) {
  EXPECT_EQ(UDMENU_HelpFileName(HELP_TEXT_QUICK, 1), "qhelp01.txt");
  EXPECT_EQ(UDMENU_HelpFileName(HELP_TEXT_FILE, 1), "esta01.txt");
  EXPECT_EQ(UDMENU_HelpFileName(HELP_TEXT_QUICK, 10), "qhelp10.txt");
  const std::string bytes = "One\r\nTwo\rThree\n\xC3\xA9\xFF\xC3";
  EXPECT_EQ(UDMENU_DecodeHelpText(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
            u"One\nTwo\nThree\n\u00E9\uFFFD\uFFFD");
  // Empty lines hold a blank, so the box's layout keeps them (it drops a bare line feed).
  const std::string paragraphs = "\nAim\n\nTurn\r\n\r\n\r\nJail\n";
  EXPECT_EQ(UDMENU_DecodeHelpText(reinterpret_cast<const std::uint8_t*>(paragraphs.data()), paragraphs.size()),
            u" \nAim\n \nTurn\n \n \nJail\n");
}

}  // namespace

namespace {

constexpr int kW = 800, kH = 600;

// The board list and a quick-help page on the engine's memory display with
// the built data set and its help texts.
class MenuPagesDrawn : public DrawnScreenFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartScreen(kW, kH, "Dat_Est/dat_main.dat", 2));
    LE_FONTS_SaveFont(0);
    saved_home_ = plat::HomeFolder();
    plat::SetHomeFolder(home_.path());
    screen_mode = SCREEN_GAME_MENU;
    last_screen_mode = SCREEN_GAME_MENU;
    menu_page_ready = 0;
    menu_shown_page = -1;
    UDMENU_Init();
  }
  void TearDown() override {
    UDMENU_HidePage(menu_shown_page);
    UDMENU_Shutdown();
    plat::SetHomeFolder(saved_home_);
    screen_mode = SCREEN_INTRO;
    menu_page_ready = 0;
    menu_shown_page = -1;
    display_language = 0;
    StopScreen();
  }
  static void Draw() {
    UDMENU_Update();
    Frame(1);
    FillRender(0x000000);
    LE_GRAFIX_InvalidateRect(nullptr);
    Frame(1);
  }
  TempFolder home_;
  std::string saved_home_;
};

TEST_F(MenuPagesDrawn, TheBoardListWithAGoodBoardAndABadOne) {
  PutBoard(home_, "Harbour Lights");
  PutBoard(home_, "Old Version", CUSTOM_BOARD_DATA_VERSION + 1);
  PutBoard(home_, "Riverside");
  menu_page = MENU_PAGE_BOARDS;
  Draw();
  UDMENU_LoadCustomBoard(2, MENU_HIT_BOARD_ROWS);
  Draw();
  EXPECT_TRUE(MatchesGolden("menu/boards", Screen()));
}

TEST_F(MenuPagesDrawn, TheHelpPageAndTheSecondPageOfTheQuickHelp) {
  display_language = 1;
  menu_page = MENU_PAGE_HELP;
  Draw();
  EXPECT_TRUE(MatchesGolden("menu/help", Screen()));
  UDMENU_OpenHelp(MENU_HELP_QUICK, MENU_HIT_HELP);
  ASSERT_EQ(quick_help_box_shown, 1) << "the built quick help";
  UDMENU_OpenHelp(QUICK_HELP_NEXT, MENU_HIT_QUICK_HELP);
  EXPECT_EQ(quick_help_page, 1);
  Draw();
  EXPECT_TRUE(MatchesGolden("menu/quick_help", Screen()));
}

TEST_F(MenuPagesDrawn, AMissingOrOversizedTextIsNotShownAndAKeptOneIsShownAgain) {
  display_language = 7;  // a language the game folder has no help for
  screen_mode = SCREEN_GAME_MENU;
  UDMENU_ShowHelpPage();
  UDMENU_OpenHelp(MENU_HELP_QUICK, MENU_HIT_HELP);
  EXPECT_EQ(quick_help_box_shown, 0);
  EXPECT_EQ(quick_help_loaded[HELP_TEXT_QUICK], 0);
  home_.Write("qhelp07.txt", std::string(QUICK_HELP_FILE_MAX_BYTES + 1, 'a'));
  UDMENU_OpenHelp(MENU_HELP_QUICK, MENU_HIT_HELP);
  EXPECT_EQ(quick_help_loaded[HELP_TEXT_QUICK], 0) << "larger than any help text";
  home_.Write("qhelp07.txt", "Short help.");
  UDMENU_OpenHelp(MENU_HELP_QUICK, MENU_HIT_HELP);
  EXPECT_EQ(quick_help_box_shown, 1);
  EXPECT_EQ(UDMENU_HitHelp(291 + 10, 180 + 10, MENU_HIT_HELP), -1) << "the page's buttons are hidden";
  // A short text: next shows but does nothing.
  EXPECT_TRUE(UDMENU_QuickHelpButtonShown(QUICK_HELP_NEXT));
  UDMENU_OpenHelp(QUICK_HELP_NEXT, MENU_HIT_QUICK_HELP);
  EXPECT_EQ(quick_help_page, 0);
  UDMENU_OpenHelp(QUICK_HELP_CLOSE, MENU_HIT_QUICK_HELP);
  EXPECT_EQ(quick_help_box_shown, 0);
  std::filesystem::remove(home_.path() + "qhelp07.txt");
  UDMENU_OpenHelp(MENU_HELP_QUICK, MENU_HIT_HELP);
  EXPECT_EQ(quick_help_box_shown, 1) << "the text is read once a run";
}

TEST_F(MenuPagesDrawn, PagesStartWhereTheLastOneStoppedAndPreviousGoesBack) {
  std::u16string text;
  for (int line = 0; line < 200; ++line) text += u"Line " + plat::IntToWide(line) + u"\n";
  quick_help_text[HELP_TEXT_QUICK] = text;
  quick_help_loaded[HELP_TEXT_QUICK] = 1;
  screen_mode = SCREEN_GAME_MENU;
  UDMENU_ShowHelpPage();
  UDMENU_OpenHelp(MENU_HELP_QUICK, MENU_HIT_HELP);
  ASSERT_EQ(quick_help_box_shown, 1);
  std::vector<int> starts = {0};
  EXPECT_FALSE(UDMENU_QuickHelpButtonShown(QUICK_HELP_PREVIOUS));
  while (UDMENU_QuickHelpButtonShown(QUICK_HELP_NEXT) && starts.size() < 50) {
    const int end = quick_help_end;
    UDMENU_OpenHelp(QUICK_HELP_NEXT, MENU_HIT_QUICK_HELP);
    if (quick_help_start == starts.back()) break;
    EXPECT_EQ(quick_help_start, end) << "a page starts where the one before stopped";
    starts.push_back(quick_help_start);
    EXPECT_TRUE(UDMENU_QuickHelpButtonShown(QUICK_HELP_PREVIOUS));
  }
  EXPECT_GT(starts.size(), 3u);
  EXPECT_LT(starts.size(), 50u);
  EXPECT_FALSE(UDMENU_QuickHelpButtonShown(QUICK_HELP_NEXT)) << "the last page";
  for (std::size_t page = starts.size() - 1; page-- > 0;) {
    UDMENU_OpenHelp(QUICK_HELP_PREVIOUS, MENU_HIT_QUICK_HELP);
    EXPECT_EQ(quick_help_start, starts[page]);
    EXPECT_TRUE(UDMENU_QuickHelpButtonShown(QUICK_HELP_NEXT));
  }
  EXPECT_EQ(quick_help_page, 0);
  EXPECT_FALSE(UDMENU_QuickHelpButtonShown(QUICK_HELP_PREVIOUS));
  // Resume leaves the menu and puts the page and box away.
  menu_return_mode = SCREEN_BOARD;
  UDMENU_OpenHelp(QUICK_HELP_CLOSE, MENU_HIT_QUICK_HELP);
  UDMENU_OpenHelp(MENU_HELP_RESUME, MENU_HIT_HELP);
  EXPECT_EQ(screen_mode, SCREEN_BOARD);
  EXPECT_EQ(help_page_shown, 0);
}

TEST_F(MenuPagesDrawn, ThePagesAreBoundedHoweverLongTheText) {
  std::u16string text;
  for (int line = 0; line < 40 * QUICK_HELP_MAX_PAGES; ++line) text += u"x\n";
  quick_help_text[HELP_TEXT_QUICK] = text;
  quick_help_loaded[HELP_TEXT_QUICK] = 1;
  screen_mode = SCREEN_GAME_MENU;
  UDMENU_ShowHelpPage();
  UDMENU_OpenHelp(MENU_HELP_QUICK, MENU_HIT_HELP);
  // Far on, two pages before the last one kept: a full page.
  const int page_height = quick_help_end;
  ASSERT_GT(page_height, 0);
  quick_help_page = QUICK_HELP_MAX_PAGES - 2;
  quick_help_start = quick_help_page * page_height;
  quick_help_end = quick_help_start + quick_help_limit;
  UDMENU_OpenHelp(QUICK_HELP_NEXT, MENU_HIT_QUICK_HELP);
  EXPECT_EQ(quick_help_page, QUICK_HELP_MAX_PAGES - 1);
  EXPECT_FALSE(UDMENU_QuickHelpButtonShown(QUICK_HELP_NEXT)) << "no page past the last one kept";
  UDMENU_OpenHelp(QUICK_HELP_NEXT, MENU_HIT_QUICK_HELP);
  EXPECT_EQ(quick_help_page, QUICK_HELP_MAX_PAGES - 1);
}

// The help says what the game does: the corners by the board's own names
// (texts 1001 and 1031), the bar's Roll button, no end of a game that nothing
// in the game offers, and a hotel after four houses, not five.
TEST(ShippedHelp, SaysOnlyWhatTheGameDoes) {
  auto read = [](const std::string& path) {
    std::ifstream in(path);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  };
  const std::string texts = read(ESTATORY_CONTENT_DIR "/texts_en.tsv");
  for (const char* corner : {"1001\tStart\n", "1031\tOff to Jail\n"})
    ASSERT_TRUE(std::regex_search(texts, std::regex(corner))) << corner;
  for (const char* file : {"qhelp01.txt", "esta01.txt"}) {
    SCOPED_TRACE(file);
    const std::string help = read(std::string(ESTATORY_CONTENT_DIR "/help/") + file);
    ASSERT_FALSE(help.empty());
    for (const char* wrong : {"\\bGo\\b", "click the dice", "players agree", "five houses"})
      EXPECT_FALSE(std::regex_search(help, std::regex(wrong))) << wrong;
  }
  EXPECT_NE(read(ESTATORY_CONTENT_DIR "/help/qhelp01.txt").find("click Roll"), std::string::npos);
}

}  // namespace
