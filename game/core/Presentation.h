// What the board scene and the screens share below the shell: the busy count
// that holds the game's messages while a presentation runs, the menu's
// presentation options, the screens' state that the scene reads (the control
// bar's dice flags and state, the menu page, the custom board's folder), and
// the presentation's own random generator, so that what a machine shows never
// draws from the game's generator.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr std::uint32_t GAME_BUSY_TIMEOUT_TICKS = 900;

extern std::int32_t busy_count;
extern std::uint32_t busy_since;

int GAME_BeginBusy();
int GAME_EndBusy();
// Counts the pump's time-outs that dropped every raise of the busy count: a
// presentation that raised it before a time-out has nothing left to lower.
extern std::uint32_t busy_generation;

// One raise of the busy count that a presentation holds: lowered once, and
// not at all when the pump's time-out has dropped every raise since. Every
// hold on the game goes through one of these.
struct GameBusyHold {
  bool held = false;
  std::uint32_t generation = 0;
  void Raise();
  void Release();
  // Holds a raise that no time-out has dropped.
  bool Holds() const;
};

// The dice presentation's hold: raised when a roll arrives, lowered when
// its presentation ends.
extern GameBusyHold dice_roll_hold;

// The menu's presentation options (1 on).
extern std::int32_t option_token_voices;
extern std::int32_t option_host_lines;
extern std::int32_t option_animations;
extern std::int32_t option_auto_camera;
extern std::int32_t option_effects;
// Turns every one of them on (a new start of the game).
void GAME_ResetPresentationOptions();
// The options by number, for the options page and the settings file.
enum PresentationOption : int {
  GAME_OPTION_TOKEN_VOICES = 0,
  GAME_OPTION_HOST_LINES = 1,
  GAME_OPTION_ANIMATIONS = 2,
  GAME_OPTION_AUTO_CAMERA = 3,
  GAME_OPTION_EFFECTS = 4,
};
constexpr int GAME_PRESENTATION_OPTIONS = 5;
// Sets an option to 0 or 1 (any other number of option does nothing); its value, 0 for none.
void GAME_SetPresentationOption(int option, int on);
int GAME_PresentationOption(int option);

extern std::uint32_t present_random_state;

void GAME_SeedPresentRandom(std::uint32_t seed);
// The next presentation number, 0-32767.
int GAME_PresentRandom();

// The control bar's dice flags, read by the dice presentation: a roll is being
// shown, the engine tick it arrived, and the roll prompt asks for the die
// faces to be drawn again.
extern std::int32_t dice_roll_shown;
extern std::uint32_t dice_roll_tick;
extern std::int32_t dice_overlay_dirty;
// A roll arrived at engine tick `tick`: it is shown and the dice's hold holds
// the game until GAME_EndDiceRoll.
void GAME_BeginDiceRoll(std::uint32_t tick);
void GAME_EndDiceRoll();
// The roll is no longer shown, the hold left as it is (the scene's start).
void GAME_ForgetDiceRoll();
// The die faces are drawn again at the next update; the scene says it drew them.
void GAME_RedrawDiceFaces();
void GAME_DiceFacesDrawn();

// The control bar's state (0-26); the scene shows the roll prompt's dice in
// IBAR_ROLL.
constexpr std::int32_t IBAR_ROLL = 1;
extern std::int32_t ibar_state;
// The screens' bar shows state.
void GAME_SetIbarState(std::int32_t state);

// What the person at this machine is in the middle of (PersonBusy bits, 0
// when nothing): an offer from or between other seats waits while any is
// set. The shell writes it every tick from the screens' state
// (GAME_SetPersonBusy); the computer players read it.
enum PersonBusy : std::uint32_t {
  PERSON_DECIDES = 1u << 0,  // their turn, a decision of theirs on the bar, or the quit box
  PERSON_PICKS = 1u << 1,    // a lot pick on the bar
  PERSON_PANEL = 1u << 2,    // the status panel
  PERSON_IN_MENU = 1u << 3,  // the in-game menu, its help included
  PERSON_TRADES = 1u << 4,   // a trade of their own being composed or under way
};
extern std::uint32_t person_busy;
void GAME_SetPersonBusy(std::uint32_t reasons);

// Set by the screens when the user quits; the shell's tick then ends the loop.
extern std::int32_t quit_requested;

// The in-game menu's page asked for.
enum MenuPage : std::int32_t {
  MENU_PAGE_MAIN = 0,
  MENU_PAGE_OPTIONS = 1,
  MENU_PAGE_CREDITS = 2,
  MENU_PAGE_HELP = 3,
  MENU_PAGE_BOARDS = 4,
  MENU_PAGE_SAVE_LOAD = 5,
};
// Pages MENU_PAGE_MAIN to MENU_PAGE_HELP have a tab on the bar.
constexpr int MENU_PAGE_TABS = 4;
extern std::int32_t menu_page;

// The folder of the custom board in use, ending in a backslash; empty for
// none. Sized for real paths.
constexpr std::size_t GAME_FOLDER_CHARS = 4096;
extern char custom_board_folder[GAME_FOLDER_CHARS];
// Stores a folder (null clears it); 0, leaving the folder as it was, when it
// does not fit: a cut folder would name another one.
int GAME_SetCustomBoardFolder(const char* folder);
