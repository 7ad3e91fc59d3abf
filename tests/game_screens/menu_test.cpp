// The in-game menu: the armed input, the main page, and the save and load
// lists over slots the test holds in place of the shell's files.
#include <array>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "PC3D/PC3D.h"
#include "PC3D/Rend3D.h"
#include "TrevLib/L_Fonts.h"
#include "TrevLib/L_Grafix.h"
#include "game/scene/UDUTILS.h"
#include "drawn_screen_fixture.h"
#include "game/core/CustomBoard.h"
#include "game/core/MemBlock.h"
#include "game/core/MessageViews.h"
#include "game/screens/UDFRONT.h"
#include "golden.h"
#include "ibar_fixture.h"

namespace {

// One save slot as the tests hold it: the game's raw bytes and the record with its title. Both are
// plain values, so copying a FakeSlot copies the whole saved game.
struct FakeSlot {
  std::vector<std::uint8_t> game;
  SaveSlotRecord record;
};
// An empty optional stands for a slot without a saved game. The hooks are plain functions without
// a context argument, so they reach this state through globals, which the fixtures clear in SetUp.
std::array<std::optional<FakeSlot>, UDMENU_SAVE_SLOTS> fake_slots;
std::vector<std::pair<int, int>> asked_saves;  // seat, slot
int loaded_games_started = 0;

// Stands in for reading a slot's file. The range test comes before the array access, so -1 or a
// number past the end is refused without indexing. On false neither output is written.
bool ReadFakeSlot(int slot, std::vector<std::uint8_t>* game, SaveSlotRecord* record) {
  if (slot < 0 || slot >= UDMENU_SAVE_SLOTS || !fake_slots[slot]) return false;
  *game = fake_slots[slot]->game;
  *record = fake_slots[slot]->record;
  return true;
}
// Notes the request and reports that it was taken, but stores nothing in fake_slots. A save test
// therefore has to look at asked_saves, not at the slot's contents.
int AskFakeSave(std::uint8_t seat, int slot) {
  asked_saves.emplace_back(seat, slot);
  return 1;
}
void StartFakeLoadedGame() { ++loaded_games_started; }

// Fills a slot with bytes that depend on the slot number, so a load that picks up the wrong slot
// shows in a comparison: slot 2 starts 2, 9, 16 and slot 1 starts 1, 8, 15, each value cut to
// eight bits. The caller must pass a valid slot and a title that fits the record.
void PutSlot(int slot, const char16_t* title, std::size_t game_bytes = 64) {
  FakeSlot s;
  s.game.resize(game_bytes);
  for (std::size_t i = 0; i < game_bytes; ++i) s.game[i] = static_cast<std::uint8_t>(i * 7 + slot);
  std::memcpy(s.record.title, title, std::char_traits<char16_t>::length(title) * sizeof(char16_t));
  fake_slots[slot] = s;
}

// Middles of the menu's records.
constexpr int kMainX = 291 + 110;
// Indexed by the MENU_BUTTON_ values, so the order here must follow theirs. Each entry is a top
// edge plus 31 to land inside the button: the first is 114 + 31 = 145.
constexpr int kMainY[MENU_MAIN_BUTTONS] = {114 + 31, 180 + 31, 247 + 31, 314 + 31, 401 + 31};
constexpr int kRowX = 152 + 100;
// Rows are 68 apart and 17 reaches into the row, so row 2 is clicked at 112 + 136 + 17 = 265.
int RowY(int row) { return 112 + 68 * row + 17; }
constexpr int kOkX = 500 + 10, kCloseX = 600 + 10, kButtonY = 430 + 10;

// Drives the menu through UDMENU_HandleEvent and UDMENU_Update by hand, with the slot hooks
// pointing at the fakes above. What the menu sends is read back through Posted(), and the host's
// reply is played with Answer.
class Menu : public IbarTest {
 protected:
  void SetUp() override {
    IbarTest::SetUp();
    fake_slots = {};
    asked_saves.clear();
    loaded_games_started = 0;
    // The hooks are in place before UDMENU_Init, so whatever the menu reads from slots from here
    // on comes from fake_slots.
    menu_slot_hooks = {ReadFakeSlot, AskFakeSave, StartFakeLoadedGame};
    UDMENU_Init();
    // The page state lives in globals that outlast a test. -1 means that no page is shown and no
    // opening screen is noted.
    menu_shown_page = -1;
    menu_page_ready = 0;
    menu_opened_from_screen = -1;
    menu_input_armed = 1;
    // Two seats with seat 0 on this machine: the load tests expect it as the sender, and the save
    // test as the seat that asks.
    Seats(2, {0});
    game_running = 1;
  }
  // The page is hidden while the menu is still set up, and the base fixture is taken down last,
  // the reverse of SetUp. Clearing the hooks keeps later tests from calling the fakes.
  void TearDown() override {
    UDMENU_HideMainPage();
    UDMENU_Shutdown();
    menu_slot_hooks = {};
    game_running = 0;
    IbarTest::TearDown();
  }
  // The control bar's menu button opens the menu from the board; the menu
  // shows its page in the next frame.
  void OpenFromBar() {
    screen_mode = SCREEN_BOARD;
    last_screen_mode = SCREEN_BOARD;
    menu_return_mode = SCREEN_BOARD;
    menu_opened_from_screen = 0;
    // Undoes the arming done in SetUp, so the menu is in the state it has right after the click
    // that opened it.
    menu_input_armed = 0;
    UDBOARD_SetScreenMode(SCREEN_GAME_MENU);
    menu_page = MENU_PAGE_MAIN;
    UDMENU_Update();
    last_screen_mode = SCREEN_GAME_MENU;
  }
  static void MenuEvent(std::uint8_t type, std::uint32_t a, std::uint32_t b = 0) {
    LE_QUEUE_MessageRecord m;
    m.type = type;
    m.a = a;
    m.b = b;
    UDMENU_HandleEvent(&m);
  }
  static void MenuClick(int x, int y) {
    MenuEvent(UIMSG_LEFT_BUTTON_DOWN, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
  }
  // An armed menu on the main page.
  void OpenArmed() {
    OpenFromBar();
    // The first event after opening is used up to arm the input. A mouse move does that without
    // pressing anything, so the test's next click acts at once.
    MenuEvent(UIMSG_MOUSE_MOVE, 0, 0);
  }
  // No host runs in these tests, so its reply is handed straight to the menu. The seat defaults to
  // 0, the one whose loads the tests post.
  static void Answer(std::int32_t action, std::int32_t accepted, std::int32_t seat = 0) {
    UDMENU_HandleActionResult(action, accepted, seat);
  }
};

TEST_F(Menu, TheClickThatOpenedTheMenuDoesNotActAndTheNextOneDoes) {
  OpenFromBar();
  EXPECT_EQ(menu_main_shown, 1);
  MenuClick(kMainX, kMainY[MENU_BUTTON_RESUME]);
  EXPECT_EQ(screen_mode, SCREEN_GAME_MENU) << "the opening click is not the menu's";
  // The same click at the same point as before: only the arming differs between the two, so the
  // change of mode can't come from the position.
  MenuClick(kMainX, kMainY[MENU_BUTTON_RESUME]);
  EXPECT_EQ(screen_mode, SCREEN_BOARD);
  // Leaving the mode puts the page away.
  UDMENU_Update();
  EXPECT_EQ(menu_main_shown, 0);
  EXPECT_EQ(menu_page_ready, 0);
  EXPECT_EQ(menu_opened_from_screen, -1);
}

// The page tabs under the in-game menu change its page, from the help page
// as from any: the Game tab shows the main page and the menu stays.
TEST_F(Menu, TheGameTabFromTheHelpPageShowsTheMainPage) {
  OpenArmed();
  UDIBAR_SelectMenuPage(MENU_PAGE_HELP);
  UDMENU_Update();
  UDIBAR_Update();  // the tab row
  ASSERT_EQ(menu_shown_page, MENU_PAGE_HELP);
  ASSERT_EQ(menu_tabs_shown, 1);
  LE_QUEUE_MessageRecord m;
  m.type = UIMSG_LEFT_BUTTON_DOWN;
  m.a = 100;  // the Game tab
  m.b = 520;
  UDIBAR_HandleEvent(&m);
  // The menu receives the very click that the bar has just taken as a tab press. It must not act
  // on it as a click on the help page, or the menu would not stay open on the main page as checked
  // below.
  UDMENU_HandleEvent(&m);
  UDMENU_Update();
  UDIBAR_Update();
  EXPECT_EQ(screen_mode, SCREEN_GAME_MENU);
  EXPECT_EQ(menu_shown_page, MENU_PAGE_MAIN);
  EXPECT_EQ(menu_main_shown, 1);
}

TEST_F(Menu, NewGameAndQuitAskThroughTheQuitBox) {
  for (const int button : {MENU_BUTTON_NEW_GAME, MENU_BUTTON_QUIT}) {
    SCOPED_TRACE(button);
    OpenArmed();
    MenuClick(kMainX, kMainY[button]);
    EXPECT_EQ(quit_popup_open, 1);
    // Both buttons open the same box, so the flag is what tells which question was asked.
    EXPECT_EQ(button == MENU_BUTTON_NEW_GAME ? new_game_asked : quit_asked, 1);
    // A second ask leaves the box open (no synthetic Escape to close it).
    UDMENU_MainButtonClick(button, MENU_HIT_MAIN);
    EXPECT_EQ(quit_popup_open, 1);
    UDIBAR_AnswerQuitPopup(false);
    EXPECT_EQ(screen_mode, SCREEN_BOARD) << "No returns to the game";
    // Lets the menu notice that its mode was left and put its page away, so the second button of
    // the loop starts from a freshly opened menu.
    UDMENU_Update();
  }
}

TEST_F(Menu, TheLoadListOffersOnlySlotsWithAGameAndPicksNoneByItself) {
  // Slots 1, 3 and upwards stay empty, so there are gaps between and after the rows that can be
  // picked.
  PutSlot(2, u"Third");
  PutSlot(0, u"First");
  OpenArmed();
  MenuClick(kMainX, kMainY[MENU_BUTTON_LOAD]);
  EXPECT_EQ(load_list_shown, 1);
  EXPECT_EQ(menu_main_shown, 0);
  EXPECT_EQ(save_slot, -1);
  EXPECT_EQ(std::u16string(save_slot_records[2].title), u"Third");
  // A row without a game answers -1, as if nothing were there: row 1 gives -1 while row 2 gives 2.
  // The index is the slot number, not a position among the filled slots.
  for (int row = 0; row < UDMENU_SAVE_SLOTS; ++row)
    EXPECT_EQ(UDMENU_HitTest(kRowX, RowY(row), MENU_HIT_SLOT_ROWS), row == 0 || row == 2 ? row : -1) << row;
  // OK with no pick loads nothing (not slot 1) and closes the list.
  MenuClick(kOkX, kButtonY);
  EXPECT_TRUE(Posted().empty());
  EXPECT_EQ(load_list_shown, 0);
  EXPECT_EQ(menu_main_shown, 1);
}

// The front end's load button opens the menu on the load list: its Close
// goes back to the front end, not onto the menu's main page.
TEST_F(Menu, TheLoadListOpenedFromTheFrontEndClosesBackToIt) {
  PutSlot(0, u"First");
  screen_mode = SCREEN_FRONT_END;
  last_screen_mode = SCREEN_FRONT_END;
  // The return mode is what separates this case from OpenFromBar, where it is the board. Close has
  // to lead here.
  menu_return_mode = SCREEN_FRONT_END;
  menu_opened_from_screen = FRONT_MAIN;
  UDBOARD_SetScreenMode(SCREEN_GAME_MENU);
  UDIBAR_SelectMenuPage(MENU_PAGE_SAVE_LOAD);
  UDMENU_Update();
  last_screen_mode = SCREEN_GAME_MENU;
  ASSERT_EQ(load_list_shown, 1);
  MenuClick(kCloseX, kButtonY);
  EXPECT_EQ(load_list_shown, 0);
  EXPECT_EQ(menu_main_shown, 0);
  EXPECT_EQ(screen_mode, SCREEN_FRONT_END);
  UDMENU_Update();
  // The update after the mode change is what forgets the page, so the next opening starts with
  // none shown.
  EXPECT_EQ(menu_shown_page, -1);
}

TEST_F(Menu, ALoadIsDoneWhenTheHostAcceptsItNotWhenItIsPosted) {
  // 300 bytes rather than PutSlot's default of 64, so the size check below can't pass by matching
  // a default.
  PutSlot(2, u"Third", 300);
  OpenArmed();
  MenuClick(kMainX, kMainY[MENU_BUTTON_LOAD]);
  MenuClick(kRowX, RowY(2));
  EXPECT_EQ(save_slot, 2);
  MenuClick(kOkX, kButtonY);
  std::vector<GameMessage> posted = Posted();
  ASSERT_EQ(posted.size(), 1u);
  GameMessage& m = posted[0];
  EXPECT_EQ(m.code, ACTION_LOAD_GAME);
  EXPECT_EQ(m.from, 0);
  EXPECT_EQ(m.to, SEAT_HOST);
  EXPECT_EQ(GAME_Read<ActionLoadGame>(m).keep_screen, 1);
  std::size_t size = 0;
  const std::uint8_t* bytes = GAME_MessageBlobBytes(&m, &size);
  ASSERT_EQ(size, 300u);
  EXPECT_EQ(std::vector<std::uint8_t>(bytes, bytes + size), fake_slots[2]->game);
  // Posted() hands the messages to the test, and with them the duty to free the attached game
  // bytes once they have been compared.
  NET_FreeMessageBlob(&m);
  EXPECT_EQ(loaded_games_started, 0);
  EXPECT_EQ(screen_mode, SCREEN_GAME_MENU);
  // Another machine's action result is not this load's answer.
  Answer(ACTION_SAVE_GAME, 1);
  Answer(ACTION_LOAD_GAME, 1, 1);
  EXPECT_EQ(loaded_games_started, 0) << "another action, another seat's load";
  Answer(ACTION_LOAD_GAME, 1);
  EXPECT_EQ(loaded_games_started, 1);
  EXPECT_EQ(screen_mode, SCREEN_BOARD);
  EXPECT_EQ(save_slot, 2);
  // The first acceptance ended the wait for this load, so a repeated one must not start the game
  // again.
  Answer(ACTION_LOAD_GAME, 1);
  EXPECT_EQ(loaded_games_started, 1) << "one answer per load";
}

TEST_F(Menu, ALoadNamesTheBoardOfItsSlotAndACustomBoardsFolder) {
  PutSlot(2, u"Third", 300);
  fake_slots[2]->record.board = GAME_BOARD_CUSTOM;
  std::strcpy(fake_slots[2]->record.custom_folder, "boards\\mine\\");
  OpenArmed();
  MenuClick(kMainX, kMainY[MENU_BUTTON_LOAD]);
  MenuClick(kRowX, RowY(2));
  MenuClick(kOkX, kButtonY);
  std::vector<GameMessage> posted = Posted();
  ASSERT_EQ(posted.size(), 1u);
  GameMessage& m = posted[0];
  EXPECT_EQ(GAME_Read<ActionLoadGame>(m).board, GAME_BOARD_CUSTOM);
  EXPECT_EQ(GAME_Read<ActionLoadGame>(m).has_board, 1);
  // The board number travels in the action's own fields, but the folder goes in the message's text
  // field as narrow characters, hence the cast before comparing.
  EXPECT_STREQ(reinterpret_cast<const char*>(m.text), "boards\\mine\\");
  NET_FreeMessageBlob(&m);
}

TEST_F(Menu, ARefusedLoadLeavesThePersonOnTheMenuAndTheGameAsItWas) {
  PutSlot(1, u"Second");
  OpenArmed();
  MenuClick(kMainX, kMainY[MENU_BUTTON_LOAD]);
  MenuClick(kRowX, RowY(1));
  MenuClick(kOkX, kButtonY);
  // The request is taken off the queue and its bytes are freed. The refusal that follows needs
  // only the menu's own note that a load is waiting.
  for (GameMessage& m : Posted()) NET_FreeMessageBlob(&m);
  Answer(ACTION_LOAD_GAME, 0);
  EXPECT_EQ(loaded_games_started, 0);
  EXPECT_EQ(screen_mode, SCREEN_GAME_MENU);
  EXPECT_EQ(menu_main_shown, 1);
  EXPECT_EQ(load_list_shown, 0);
  EXPECT_EQ(game_running, 1);
}

TEST_F(Menu, AGameFileOfElevenBytesOrLessIsNotPosted) {
  // The sizes sit on both sides of the limit: 0 and 11 bytes are refused, 12 is the smallest that
  // is posted.
  for (const std::size_t bytes : {std::size_t{0}, std::size_t{11}, std::size_t{12}}) {
    SCOPED_TRACE(bytes);
    PutSlot(0, u"Short", bytes);
    const int posted = UDMENU_LoadGameFile(0);
    std::vector<GameMessage> messages = Posted();
    EXPECT_EQ(posted, bytes > 11 ? 1 : 0);
    EXPECT_EQ(messages.size(), bytes > 11 ? 1u : 0u);
    for (GameMessage& m : messages) NET_FreeMessageBlob(&m);
    // No answer comes for the load posted at 12 bytes, so the wait for it is ended by hand and
    // can't affect the calls that follow.
    menu_load_pending_slot = -1;
  }
  EXPECT_EQ(UDMENU_LoadGameFile(3), 0) << "an empty slot";
  EXPECT_EQ(UDMENU_LoadGameFile(5), 0);
  EXPECT_EQ(UDMENU_LoadGameFile(-1), 0);
}

TEST_F(Menu, ASaveGoesToThePickedSlotWithItsTitleAndOnlyFromASeatOfThisMachine) {
  OpenArmed();
  MenuClick(kMainX, kMainY[MENU_BUTTON_SAVE]);
  EXPECT_EQ(save_list_shown, 1);
  EXPECT_EQ(UDMENU_HitTest(kRowX, RowY(4), MENU_HIT_SLOT_ROWS), 4) << "every row of the save list";
  // OK with no pick asks for nothing.
  MenuClick(kOkX, kButtonY);
  EXPECT_TRUE(asked_saves.empty());
  MenuClick(kMainX, kMainY[MENU_BUTTON_SAVE]);
  MenuClick(kRowX, RowY(3));
  for (const char16_t c : std::u16string(u"Day 2")) MenuEvent(UIMSG_KEY_CHAR, c);
  // Return in the title does the work of the OK button: it asks for the save and closes the list.
  MenuEvent(UIMSG_KEY_DOWN, LE_KEYBRD_KEY_RETURN);
  ASSERT_EQ(asked_saves.size(), 1u);
  EXPECT_EQ(asked_saves[0], std::make_pair(0, 3));
  // The fake save stores nothing, so this title was put into the list's record by the menu itself.
  EXPECT_EQ(std::u16string(save_slot_records[3].title), u"Day 2");
  EXPECT_EQ(save_list_shown, 0);
  // A machine without a seat of its own asks for no save.
  seat_is_local[0] = local_human_seats[0] = 0;
  MenuClick(kMainX, kMainY[MENU_BUTTON_SAVE]);
  MenuClick(kRowX, RowY(1));
  MenuClick(kOkX, kButtonY);
  // Still the one save from before: the picked row and the OK click added no request for a machine
  // without a local seat.
  EXPECT_EQ(asked_saves.size(), 1u);
  EXPECT_TRUE(Posted().empty());
}

TEST_F(Menu, TitleTypingKeepsPrintableCharactersWithinTheRecord) {
  OpenArmed();
  UDMENU_ShowSaveSlots();
  EXPECT_EQ(UDMENU_TypeTitleChar(u'A'), 0) << "no row picked";
  // Picks row 0 through the click function directly, with the row index and the kind of hit in
  // place of screen coordinates.
  UDMENU_MainButtonClick(0, MENU_HIT_SLOT_ROWS);
  struct Case {
    char16_t c;
    int kept;
  };
  // Values on each side of the edges of the kept ranges: 32 to 126 is kept, 127 to 159 is dropped,
  // and from 160 on characters are kept again. 0x4E2D checks that a character far beyond Latin
  // letters passes too.
  const Case cases[] = {{31, 0}, {32, 1}, {126, 1}, {127, 0}, {128, 0}, {159, 0}, {160, 1}, {0x4E2D, 1}};
  std::u16string expected;
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.c));
    EXPECT_EQ(UDMENU_TypeTitleChar(c.c), c.kept);
    if (c.kept) expected += c.c;
    EXPECT_EQ(std::u16string(save_title), expected);
  }
  EXPECT_EQ(UDMENU_TitleKey(LE_KEYBRD_KEY_BACKSPACE), 1);
  expected.pop_back();
  EXPECT_EQ(std::u16string(save_title), expected);
  // However narrow the characters, the title ends within the record's 100.
  for (int i = 0; i < 200; ++i) UDMENU_TypeTitleChar(u'i');
  // One place fewer than the array, because the last one holds the terminating zero.
  EXPECT_EQ(std::u16string(save_title).size(), static_cast<std::size_t>(UDMENU_TITLE_CHARS - 1));
  // Backspace returns 1 for as long as it removes a character, so the loop ends with the first 0,
  // on an empty title.
  while (UDMENU_TitleKey(LE_KEYBRD_KEY_BACKSPACE)) {
  }
  EXPECT_EQ(save_title[0], 0);
  EXPECT_EQ(UDMENU_TitleKey(LE_KEYBRD_KEY_BACKSPACE), 0) << "Backspace on an empty title";
}

// ---- The options page ----

// Middles of the options page's records.
constexpr int kToggleLeft[MENU_TOGGLES] = {25, 25, 25, 457, 457, 457, 457, 457, 457};
// With the table above this gives each toggle's left and top edge, to which ClickToggle adds its
// offsets. Toggle 0 is at 25, 135 and toggle 4 at 457, 175.
constexpr int kToggleTop[MENU_TOGGLES] = {135, 175, 215, 135, 175, 215, 255, 295, 335};
constexpr int kOptionsOkX = 350 + 60, kOptionsOkY = 450 + 18;

// Starts with all nine options on, in the settings and in the engine, so a toggle that fails to
// reach its target shows as a 1 left behind. Much of this state is global, so SetUp saves the
// render settings, filters and dithering and TearDown puts them back.
class MenuOptions : public Menu {
 protected:
  void SetUp() override {
    Menu::SetUp();
    std::memcpy(saved_render_, render_settings, sizeof saved_render_);
    saved_board_3d_ = board_3d_enabled;
    GAME_ResetPresentationOptions();
    // With all bits set, both the filtering bits (0x88) and the dithering bits (0x44) that
    // Controlled tests are on.
    render_settings[0] = 0xFF;
    render_settings[1] = UDUTILS_USE_3D_BOARD;
    // Has to follow a change of render_settings, so that the options drawn from these bytes match
    // them; TearDown and NextStart keep the same order.
    UDUTILS_TakeRenderOptions();
    board_3d_enabled = 1;
    music_on = 1;
    music_tune = 0;
    music_allowed = 1;
    UDSOUND_UpdateMusic();
    // Gives the slots views of 10, 11 and so on, none of them -1, so the test can see that
    // switching the 3D board off clears them.
    for (int i = 0; i < BOARD_VIEW_SLOTS; ++i) board_view_slots[i].view = 10 + i;
    camera_refresh_pending = camera_refresh_ready = 0;
    saved_dithering_ = rend3d_dithering;
    std::memcpy(saved_filters_, textureFilter, sizeof saved_filters_);
    SetDithering(1);
    SetBilinearFiltering(0, 1);
  }
  void TearDown() override {
    std::memcpy(render_settings, saved_render_, sizeof saved_render_);
    UDUTILS_TakeRenderOptions();
    board_3d_enabled = saved_board_3d_;
    for (BoardViewSlot& slot : board_view_slots) slot.view = -1;
    camera_fixed = camera_refresh_pending = camera_refresh_ready = 0;
    music_on = 1;
    music_tune = 0;
    rend3d_dithering = saved_dithering_;
    std::memcpy(textureFilter, saved_filters_, sizeof saved_filters_);
    music_allowed = 0;
    // With music no longer allowed, this update lets the sound code act on it before the next
    // test.
    UDSOUND_UpdateMusic();
    GAME_ResetPresentationOptions();
    Menu::TearDown();
  }
  // The options tab pressed on the armed menu.
  void OpenOptions() {
    OpenArmed();
    UDIBAR_SelectMenuPage(MENU_PAGE_OPTIONS);
    UDMENU_Update();
  }
  // A toggle has two halves 59 apart, and a click on either one flips it. Toggle 3 with half 1 is
  // clicked at 457 + 59 + 20 = 536, 135 + 16 = 151.
  static void ClickToggle(int t, int half = 0) { MenuClick(kToggleLeft[t] + 59 * half + 20, kToggleTop[t] + 16); }
  // What each toggle controls, as the game reads it.
  static std::array<int, MENU_TOGGLES> Controlled() {
    // The entries are in toggle order. Where an option has an effect in the engine, that is tested
    // along with the setting, so one that is stored but not applied reads 0. The masks need both
    // bits: 0x80 alone does not count as filtering for 0x88.
    return {option_token_voices,
            option_host_lines,
            music_on != 0 && music_playing_item == UDSOUND_FIRST_TUNE + static_cast<LE_DATA_DataId>(music_tune),
            option_animations,
            option_auto_camera && !camera_fixed,
            option_effects,
            board_3d_enabled && (render_settings[1] & UDUTILS_USE_3D_BOARD),
            textureFilter[0] == 2 && (render_settings[0] & 0x88) == 0x88,
            rend3d_dithering && (render_settings[0] & 0x44) == 0x44};
  }
  // A new start of the program reads the settings file.
  static void NextStart() {
    // The values in memory are wiped first, so what is found afterwards comes from the file or
    // from a default, not from the session before.
    GAME_ResetPresentationOptions();
    render_settings[0] = render_settings[1] = 0;
    music_on = 1;
    music_tune = 0;
    // A failed assertion here leaves only this helper; the calling test goes on and its own checks
    // then fail as well.
    ASSERT_EQ(UDUTILS_ReadRenderSettings(), 1);
    UDUTILS_TakeRenderOptions();
    UDUTILS_ReadPresentationOptions();
  }
  int saved_dithering_ = 0;
  std::uint8_t saved_filters_[3] = {};
  std::uint8_t saved_render_[2] = {};
  std::int32_t saved_board_3d_ = 0;
};

TEST_F(MenuOptions, EveryToggleReachesWhatItControlsOnOkAndIsReadBackAtTheNextStart) {
  std::array<int, MENU_TOGGLES> all_on;
  all_on.fill(1);
  ASSERT_EQ(Controlled(), all_on);
  OpenOptions();
  EXPECT_EQ(menu_options_shown, 1);
  // Odd toggles are clicked on the second half and even ones on the first, so both halves are
  // tried in one pass.
  for (int t = 0; t < MENU_TOGGLES; ++t) ClickToggle(t, t % 2);
  EXPECT_EQ(Controlled(), all_on) << "nothing changes before OK";
  MenuClick(kOptionsOkX, kOptionsOkY);
  std::array<int, MENU_TOGGLES> all_off{};
  EXPECT_EQ(Controlled(), all_off);
  EXPECT_EQ(screen_mode, SCREEN_BOARD) << "OK leaves the menu";
  EXPECT_EQ(menu_options_shown, 0);
  // The 3D board switched off forgets the 2D views and hands the camera back.
  for (const BoardViewSlot& slot : board_view_slots) EXPECT_EQ(slot.view, -1);
  EXPECT_EQ(camera_refresh_pending, 1);
  EXPECT_EQ(camera_refresh_ready, 1);
  EXPECT_EQ(camera_user_control, 0);
  // Voices and host lines say nothing.
  EXPECT_EQ(UDSOUND_PlayTokenVoice(0, 1, 0), 0);

  NextStart();
  // A sum of 0 over the nine flags stands for all of them off; after switching back on, the same
  // sum must equal MENU_TOGGLES.
  EXPECT_EQ(option_token_voices + option_host_lines + music_on + option_animations + option_auto_camera +
                option_effects + option_3d_board + option_bilinear + option_dithering,
            0);
  // 0xCC joins the two masks, 0x88 and 0x44, so neither filtering nor dithering bits may have come
  // back from the file.
  EXPECT_EQ(render_settings[0] & 0xCC, 0);

  // And back on.
  UDMENU_Update();
  OpenOptions();
  for (int t = 0; t < MENU_TOGGLES; ++t) ClickToggle(t);
  MenuClick(kOptionsOkX, kOptionsOkY);
  EXPECT_EQ(Controlled(), all_on);
  NextStart();
  EXPECT_EQ(option_token_voices + option_host_lines + music_on + option_animations + option_auto_camera +
                option_effects + option_3d_board + option_bilinear + option_dithering,
            MENU_TOGGLES);
}

TEST_F(MenuOptions, LeavingByATabWithoutOkKeepsEveryOptionAndTheTune) {
  OpenOptions();
  for (int t = 0; t < MENU_TOGGLES; ++t) ClickToggle(t);
  // Clicks change a pending copy of the options. The live values are written from it on OK, which
  // is why leaving by a tab loses nothing.
  EXPECT_EQ(option_pending[MENU_TOGGLE_MUSIC], 0);
  // A tune row plays its tune at once.
  UDMENU_OptionsClick(3, MENU_HIT_TUNES);
  EXPECT_EQ(music_tune, 3);
  UDSOUND_UpdateMusic();
  EXPECT_EQ(music_playing_item, UDSOUND_FIRST_TUNE + 3);
  UDIBAR_SelectMenuPage(MENU_PAGE_MAIN);
  UDMENU_Update();
  EXPECT_EQ(menu_options_shown, 0);
  EXPECT_EQ(menu_main_shown, 1);
  EXPECT_EQ(music_tune, 0) << "the tune picked without OK is dropped";
  std::array<int, MENU_TOGGLES> all_on;
  all_on.fill(1);
  // Controlled compares the item being played with music_tune, so the sound code must first go
  // back from tune 3 to tune 0.
  UDSOUND_UpdateMusic();
  EXPECT_EQ(Controlled(), all_on);
  EXPECT_FALSE(std::filesystem::exists(home_.path() + "/Estatory.ini")) << "nothing written without OK";
  // A tune picked with OK stays and is kept.
  UDIBAR_SelectMenuPage(MENU_PAGE_OPTIONS);
  UDMENU_Update();
  UDMENU_OptionsClick(2, MENU_HIT_TUNES);
  UDMENU_OptionsClick(0, MENU_HIT_OPTIONS_OK);
  EXPECT_EQ(music_tune, 2);
  NextStart();
  EXPECT_EQ(music_tune, 2);
}

TEST_F(MenuOptions, TheTunesHaveTitlesOfTheirOwn) {
  for (int tune = 0; tune < UDUTILS_MUSIC_TUNES; ++tune) {
    ASSERT_NE(UDMENU_TuneTitle(tune), nullptr);
    EXPECT_GT(std::u16string(UDMENU_TuneTitle(tune)).size(), 3u);
    // Comparing with the earlier tunes alone covers each pair once: tune 2 is checked against 0
    // and 1.
    for (int other = 0; other < tune; ++other)
      EXPECT_NE(std::u16string(UDMENU_TuneTitle(tune)), UDMENU_TuneTitle(other));
  }
  EXPECT_EQ(UDMENU_TuneTitle(UDUTILS_MUSIC_TUNES), nullptr);
}

// ---- Quitting through the credits ----

TEST_F(Menu, AConfirmedQuitShowsTheCreditsAndTheNextPressEndsTheProgram) {
  OpenArmed();
  MenuClick(kMainX, kMainY[MENU_BUTTON_QUIT]);
  ASSERT_EQ(quit_popup_open, 1);
  // Yes: the bar sees the click first, then the menu sees the same click.
  UDIBAR_AnswerQuitPopup(true);
  // A press on the credits ends the program while a quit is pending, so the click that confirmed
  // the quit must be used up before it can count as that press.
  MenuClick(299 + 40, 183 + 20);
  EXPECT_EQ(quit_pending, 1);
  EXPECT_EQ(menu_credits_shown, 1);
  EXPECT_EQ(menu_page, MENU_PAGE_CREDITS);
  EXPECT_EQ(quit_requested, 0) << "the confirming click does not also end it";
  EXPECT_EQ(menu_quit_posted, 0);
  UDMENU_Update();
  EXPECT_EQ(menu_credits_shown, 1);
  EXPECT_EQ(quit_requested, 0) << "the credits stay until a press";
  // A mouse move is an event but not a press, so the credits stay.
  MenuEvent(UIMSG_MOUSE_MOVE, 10, 10);
  EXPECT_EQ(quit_requested, 0);
  MenuEvent(UIMSG_KEY_DOWN, 'A');
  EXPECT_EQ(quit_requested, 1);
  EXPECT_EQ(menu_quit_posted, 1);
  EXPECT_EQ(quit_pending, 0);
  EXPECT_EQ(menu_credits_shown, 0);
  EXPECT_EQ(screen_mode, SCREEN_INTRO);
  // These globals are put back by hand, since other tests check that no quit has been requested.
  quit_requested = 0;
  menu_quit_posted = 0;
}

TEST_F(Menu, TheCreditsOutsideAQuitScrollAndAClickLeavesTheMenu) {
  OpenArmed();
  UDIBAR_SelectMenuPage(MENU_PAGE_CREDITS);
  UDMENU_Update();
  ASSERT_EQ(menu_credits_shown, 1);
  // The picture starts at 486 and rises 2 pixels for every 5 full ticks: 4 ticks leave it at 486,
  // 5 give 484, and 500 give 486 - 200 = 286.
  const std::pair<std::uint32_t, int> steps[] = {{0, 486}, {4, 486}, {5, 484}, {10, 482}, {500, 286}};
  for (const auto& [ticks, y] : steps) {
    timers_clock = credits_scroll_start + ticks;
    UDMENU_Update();
    EXPECT_EQ(credits_picture_y, y) << ticks;
  }
  // The bottom edge is exclusive: 485 is the last row that belongs to the credits.
  EXPECT_EQ(UDMENU_HitTest(400, 485, MENU_HIT_CREDITS), 0);
  EXPECT_EQ(UDMENU_HitTest(400, 486, MENU_HIT_CREDITS), -1) << "the tabs' row is no part of it";
  MenuClick(400, 300);
  EXPECT_EQ(screen_mode, SCREEN_BOARD);
  EXPECT_EQ(quit_requested, 0);
  timers_clock = kNow;
}

TEST(MenuReturn, TheMenuReturnsToTheModeItWasOpenedFromButTheAuction) {
  // The auction is the one named mode here that is not returned to. A number just past the trade
  // screen falls back to the board as well.
  const std::pair<int, int> cases[] = {{SCREEN_FRONT_END, SCREEN_FRONT_END}, {SCREEN_STATUS_PANEL, SCREEN_STATUS_PANEL},
                                       {SCREEN_BOARD, SCREEN_BOARD},         {SCREEN_AUCTION, SCREEN_BOARD},
                                       {SCREEN_TRADE, SCREEN_TRADE},         {SCREEN_TRADE + 1, SCREEN_BOARD}};
  for (const auto& [mode, back] : cases) EXPECT_EQ(UDMENU_ReturnMode(mode), back) << mode;
}

}  // namespace

namespace {

constexpr int kW = 800, kH = 600;

// The menu's pages on the engine's memory display with the built data set.
class MenuScreens : public DrawnScreenFixture {
 protected:
  void SetUp() override {
    // A fatal failure inside StartScreen would leave only that function, so the wrapper ends SetUp
    // too, before anything uses the missing screen.
    ASSERT_NO_FATAL_FAILURE(StartScreen(kW, kH, "Dat_Est/dat_main.dat", 2));
    LE_FONTS_SaveFont(0);
    NET_Reset();
    fake_slots = {};
    menu_slot_hooks = {ReadFakeSlot, AskFakeSave, StartFakeLoadedGame};
    screen_mode = SCREEN_GAME_MENU;
    last_screen_mode = SCREEN_GAME_MENU;
    menu_page = MENU_PAGE_MAIN;
    menu_page_ready = 0;
    menu_shown_page = -1;
    menu_return_mode = SCREEN_FRONT_END;  // as at start, whatever a test before left
    UDMENU_Init();
  }
  void TearDown() override {
    UDMENU_HideMainPage();
    UDMENU_Shutdown();
    menu_slot_hooks = {};
    screen_mode = SCREEN_INTRO;
    menu_page_ready = 0;
    menu_shown_page = -1;
    NET_Reset();
    StopScreen();
  }
  static void Draw() {
    UDMENU_Update();
    Frame(1);
    // The first frame lets the page start its pictures. Then the surface is blacked out and marked
    // dirty as a whole, so the second frame redraws everything and no leftovers reach the compared
    // image.
    FillRender(0x000000);
    LE_GRAFIX_InvalidateRect(nullptr);
    Frame(1);
  }
};

TEST_F(MenuScreens, TheMainPageAndTheSaveListWithThreeGamesAreDrawn) {
  Draw();
  EXPECT_TRUE(MatchesGolden("menu/main", Screen()));
  PutSlot(0, u"Monday evening");
  PutSlot(2, u"Zo\u00EB's big lead");
  PutSlot(3, u"Two hotels on the last row");
  UDMENU_MainButtonClick(MENU_BUTTON_SAVE, MENU_HIT_MAIN);
  // Row 1 is the empty slot between two filled ones, so the image shows a title being typed beside
  // stored ones.
  UDMENU_MainButtonClick(1, MENU_HIT_SLOT_ROWS);
  for (const char16_t c : std::u16string(u"New title")) UDMENU_TypeTitleChar(c);
  Draw();
  EXPECT_TRUE(MatchesGolden("menu/save", Screen()));
}

// The options page as set (music on, tune 2; the camera fixed and
// dithering off), the credits part-way up and the load list with a pick,
// each under the menu's tab row.
TEST_F(MenuScreens, TheOptionsCreditsAndLoadPagesAreDrawnUnderTheTabRow) {
  UDTABS_Init();
  GAME_ResetPresentationOptions();
  const std::uint8_t render_before[2] = {render_settings[0], render_settings[1]};
  // 0x88 sets the filtering bits and leaves those of 0x44 clear, so the page shows dithering off.
  render_settings[0] = 0x88;
  render_settings[1] = UDUTILS_USE_3D_BOARD;
  music_on = 1;
  music_tune = 2;
  camera_fixed = 1;
  UDTABS_ShowMenuRow();
  UDIBAR_SelectMenuPage(MENU_PAGE_OPTIONS);
  Draw();
  EXPECT_TRUE(MatchesGolden("menu/options", Screen()));

  UDIBAR_SelectMenuPage(MENU_PAGE_CREDITS);
  UDMENU_Update();
  // The update before this opens the page and sets credits_scroll_start, so the clock can be
  // placed relative to it: 320 steps of 2 pixels give 486 - 640 = -154.
  timers_clock = credits_scroll_start + 5 * 320;  // the picture's top 154 above the screen's
  Draw();
  EXPECT_TRUE(MatchesGolden("menu/credits", Screen()));
  // While quitting, the last line says what ends the credits.
  quit_pending = 1;
  // One step further than the image before, so the picture's top is at -156.
  timers_clock = credits_scroll_start + 5 * 321;
  Draw();
  EXPECT_TRUE(MatchesGolden("menu/credits-quitting", Screen()));
  quit_pending = 0;

  UDIBAR_SelectMenuPage(MENU_PAGE_MAIN);
  UDMENU_Update();
  PutSlot(0, u"Monday evening");
  PutSlot(1, u"Two hotels on the last row");
  PutSlot(4, u"The long game");
  UDMENU_MainButtonClick(MENU_BUTTON_LOAD, MENU_HIT_MAIN);
  UDMENU_MainButtonClick(1, MENU_HIT_SLOT_ROWS);
  Draw();
  EXPECT_TRUE(MatchesGolden("menu/load", Screen()));
  // MenuScreens does not restore the tab row, the camera, the tune or the render settings in its
  // TearDown, so the test puts them back itself.
  UDTABS_HideMenuRow();
  camera_fixed = 0;
  music_tune = 0;
  render_settings[0] = render_before[0];
  render_settings[1] = render_before[1];
}

}  // namespace
