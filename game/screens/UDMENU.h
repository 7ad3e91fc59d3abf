// UDMENU: the in-game menu: its page machine, the main page, and the save
// and load pages over the five save slots.
#pragma once
#include <cstdint>
#include <vector>

#include "TrevLib/L_Queue.h"
#include "game/core/Presentation.h"

// One save slot as the save page lists it.
struct SaveSlotRecord {
  char16_t title[100] = {};
  std::int32_t board = 0;
  std::int32_t currency = 0;
  std::int32_t rent_collected[42] = {};
  char custom_folder[100] = {};
};
constexpr int UDMENU_SAVE_SLOTS = 5;
constexpr int UDMENU_TITLE_CHARS = 100;  // the record's title, terminator included
constexpr int UDMENU_TITLE_WIDTH = 446;  // the row's bitmap less 50 units

extern std::int32_t save_slot;  // 0-4, -1: none picked
extern SaveSlotRecord save_slot_records[UDMENU_SAVE_SLOTS];

// The main page's buttons, in their hit order.
enum MenuMainButton : std::int32_t {
  MENU_BUTTON_NEW_GAME = 0,
  MENU_BUTTON_LOAD = 1,
  MENU_BUTTON_SAVE = 2,
  MENU_BUTTON_QUIT = 3,
  MENU_BUTTON_RESUME = 4,
};
constexpr int MENU_MAIN_BUTTONS = 5;
// The slot page's text buttons.
enum MenuSlotButton : std::int32_t { MENU_SLOT_OK = 0, MENU_SLOT_CLOSE = 1 };
// Hit groups of the menu's records (the page tabs are the control bar's).
enum MenuHitGroup : std::int32_t {
  MENU_HIT_TABS = 1,
  MENU_HIT_MAIN = 2,
  MENU_HIT_OPTIONS_OK = 3,
  MENU_HIT_CREDITS = 4,
  MENU_HIT_SLOT_ROWS = 6,
  MENU_HIT_TOGGLES = 7,
  MENU_HIT_TUNES = 8,
  MENU_HIT_SLOT_BUTTONS = 12,
};

// The options page's toggles, in their order on the page.
enum MenuToggle : std::int32_t {
  MENU_TOGGLE_TOKEN_VOICES = 0,
  MENU_TOGGLE_HOST_LINES = 1,
  MENU_TOGGLE_MUSIC = 2,
  MENU_TOGGLE_ANIMATIONS = 3,
  MENU_TOGGLE_AUTO_CAMERA = 4,
  MENU_TOGGLE_EFFECTS = 5,
  MENU_TOGGLE_3D_BOARD = 6,
  MENU_TOGGLE_BILINEAR = 7,
  MENU_TOGGLE_DITHERING = 8,
};
constexpr int MENU_TOGGLES = 9;
// The toggle states shown on the options page, applied only by its OK.
extern std::int32_t option_pending[MENU_TOGGLES];
// The tune when the options page opened: leaving it without OK plays it again.
extern std::int32_t saved_music_tune;
extern std::int32_t menu_options_shown;
// The titles of the five tunes.
const char16_t* UDMENU_TuneTitle(int tune);

// The credits page: on show, the clock its scroll started at, and where the
// picture stands in its bitmap.
extern std::int32_t menu_credits_shown;
extern std::uint32_t credits_scroll_start;
extern std::int32_t credits_picture_y;
constexpr int UDMENU_CREDITS_HEIGHT = 486;

// What the menu asks of the shell, which keeps the slot files and starts a
// loaded game; installed by the shell at start-up.
struct MenuSlotHooks {
  // The slot's saved game and record; false when it has none.
  bool (*read_slot)(int slot, std::vector<std::uint8_t>* game, SaveSlotRecord* record) = nullptr;
  // Asks the host for the saved game of the seat into the slot; 1 when posted.
  int (*ask_saved_game)(std::uint8_t seat, int slot) = nullptr;
  // The client side of a game the host has just loaded.
  void (*start_loaded_game)() = nullptr;
};
extern MenuSlotHooks menu_slot_hooks;

void UDMENU_Init();
void UDMENU_Shutdown();
void UDMENU_Update();
void UDMENU_HandleEvent(const LE_QUEUE_MessageRecord* message);

// The menu's page on show (-1 none), and whether the asked-for page is shown.
extern std::int32_t menu_shown_page;
extern std::int32_t menu_page_ready;
// Cleared by the control bar when it opens the menu: the menu acts on
// input only after it has seen one event.
extern std::int32_t menu_input_armed;
// The screen mode the menu returns to, the front-end screen it was opened
// from (-1 when closed), opened from the game, and the exit mark a click on
// the credits page sets.
extern std::int32_t menu_return_mode;
extern std::int32_t menu_opened_from_screen;
extern std::int32_t menu_opened_from_game;
extern std::int32_t menu_exit_mark;
// The slot page: works as the load list (1) or the save list (0); which
// list is on show; the title typed for a save.
extern std::int32_t slot_page_is_load;
extern std::int32_t load_list_shown, save_list_shown;
extern char16_t save_title[UDMENU_TITLE_CHARS];
// The slot whose load was posted and not yet answered by the host (-1 none).
extern std::int32_t menu_load_pending_slot;
// The main page's buttons on show.
extern std::int32_t menu_main_shown;

// The last step of quitting: asks the engine to stop the program (once).
extern std::int32_t menu_quit_posted;
void UDMENU_QuitProgram();
// Hides the page on show and shows the credits page at once.
void UDMENU_ShowCreditsAtOnce();

// The screen mode a closing menu goes to: the mode itself, the board for
// the auction (it cannot be resumed).
int UDMENU_ReturnMode(int mode);
void UDMENU_ReturnToMode(int mode);
void UDMENU_ShowMainPage();
void UDMENU_HideMainPage();
void UDMENU_HidePage(int page);
void UDMENU_ShowLoadSlots();
void UDMENU_ShowSaveSlots();
void UDMENU_HideLoadSlots();
void UDMENU_HideSaveSlots();
// The front end's entry: the load list with the main page counted as shown.
void UDMENU_ShowSaveLoadPage();
void UDMENU_ShowOptionsPage();
void UDMENU_HideOptionsPage();
void UDMENU_OptionsClick(int index, int group);
void UDMENU_ShowCredits();
void UDMENU_HideCredits();
// A click or key on the credits: ends the program while quitting, else
// leaves the menu.
void UDMENU_CreditsClick();
// The index of the shown record of the group that holds the point, or -1.
int UDMENU_HitTest(int x, int y, int group);
void UDMENU_MainButtonClick(int index, int group);
// A typed character or key on the save list; 1 when the title changed.
int UDMENU_TypeTitleChar(char16_t c);
int UDMENU_TitleKey(int key);
// Reads the slot's game and posts it to the host; 1 when posted, 0 after a
// failure (the failure sound played).
int UDMENU_LoadGameFile(int slot);
// The host's answer to an action of a seat (NOTIFY_ACTION_RESULT): a load
// asked for here is done, or refused.
void UDMENU_HandleActionResult(std::int32_t action, std::int32_t accepted, std::int32_t seat);
