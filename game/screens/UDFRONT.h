// UDFRONT: the front end: game set-up, players, tokens, board, house rules,
// hall of fame. One table of buttons; each screen owns a range of it, and a
// screen change fades the old range out and the new one in.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "TrevLib/L_Data.h"
#include "TrevLib/L_Queue.h"
#include "TrevLib/L_Types.h"
#include "game/core/GameMessage.h"
#include "game/core/GameState.h"
#include "game/core/Presentation.h"

constexpr int UDFRONT_SCREENS = 11;
enum FrontEndScreen : int {
  FRONT_NONE = 0,
  FRONT_HALL_OF_FAME = 1,
  FRONT_MAIN = 2,
  FRONT_NAME_LIST = 3,
  FRONT_NAME_ENTRY = 4,
  FRONT_TOKEN = 5,
  FRONT_ROSTER = 6,
  FRONT_REMOVE_PLAYER = 7,
  FRONT_COMPUTER_LEVEL = 8,
  FRONT_BOARD = 9,
  FRONT_RULES_CHOICE = 10,
  FRONT_HOUSE_RULES = 11,
};

constexpr int UDFRONT_BUTTONS = 145;
// Buttons of the front end's table (front_end_buttons), by index.
namespace front_button {
enum : int {
  kHallBackground = 0,
  kHallPanel = 1,
  kContinue = 2,
  kThisMachine = 3,
  kNetworkGame = 4,
  kLoadGame = 5,
  kNameListBack = 6,
  kNewName = 7,
  kNextNames = 8,
  kFirstNameRow = 9,
  kFirstNameLabel = 17,
  kNameEntryBack = 25,
  kTypedNamePanel = 26,
  kNameDecoration = 27,
  kNameOk = 28,
  kTokenBack = 29,
  kTokenDecoration = 30,
  kFirstTokenPicture = 31,
  kFirstTokenButton = 42,
  kTokenOk = 53,
  kAddPerson = 54,
  kAddComputer = 55,
  kRemovePlayer = 56,
  kStart = 57,
  kRemovePanel = 58,
  kRemoveBack = 59,
  kLevelBack = 60,
  kLevel1 = 61,
  kLevel3 = 63,
  kClassicBoard = 64,
  kCustomBoards = 65,
  kBoardFrame = 66,
  kBoardNamePanel = 67,
  kPreviousBoard = 68,
  kNextBoard = 69,
  kBoardOk = 70,
  kStandardRules = 71,
  kHouseRules = 72,
  kRulesAccept = 75,
};
}  // namespace front_button
constexpr int UDFRONT_TOKENS = 11;
constexpr int UDFRONT_BOARDS = 11;
constexpr int UDFRONT_NAME_CHARS = 40;
constexpr int UDFRONT_KNOWN_NAMES = 100;
constexpr int UDFRONT_KNOWN_NAME_CHARS = 12;
// Characters of a typed name besides the cursor.
constexpr int UDFRONT_TYPED_NAME_MAX = 10;
// Text numbers of the token names (920 + token) and the board names (960 + board).
constexpr int UDFRONT_TEXT_TOKEN_NAMES = 920;
constexpr int UDFRONT_TEXT_BOARD_NAMES = 960;
constexpr int UDFRONT_TEXT_REMOVE_LINE = 3173;
constexpr int UDFRONT_TEXT_REMOVE_TITLE = 3174;
constexpr int UDFRONT_TEXT_LEFT_NETWORK = 954;
// How long a notice stays on the front end, in engine ticks (60 a second).
constexpr std::uint32_t UDFRONT_NOTICE_TICKS = 10 * 60;

struct FrontRect {
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;
  bool Contains(std::int32_t x, std::int32_t y) const { return left <= x && x < right && top <= y && y < bottom; }
};

struct FrontPoint {
  std::int32_t x = 0, y = 0;
};

struct FrontEndButton {
  std::int32_t shown_item = 0;  // started now (0 none)
  std::int32_t wanted_item = 0;
  std::int32_t normal_item = 0;  // steady picture, or a text panel's bitmap object
  std::int32_t alternate_item = 0;
  std::int32_t appear_item = 0;
  std::int32_t vanish_item = 0;
  std::int32_t after_appear_item = 0;
  std::int32_t after_vanish_item = 0;
  std::int32_t priority = 1000;
  std::int32_t x = 0, y = 0;
  std::int32_t end_mode = 2;
  FrontRect hit;
  std::int32_t enabled = 0;
};

extern FrontEndButton front_end_buttons[UDFRONT_BUTTONS];
extern std::int32_t display_system;  // the currency system
extern std::int32_t front_screen;    // the screen now current
extern std::int32_t front_requested_screen;
extern std::int32_t front_shown_screen;  // differs from front_screen while the old buttons fade
extern std::int32_t front_roster_changed;
extern std::int32_t front_start_requested;
extern char16_t front_typed_name[UDFRONT_NAME_CHARS];
extern std::int32_t front_token_choice;
extern std::int32_t computer_level_choice;  // 0 a person, 1-3 a computer player
extern std::int32_t front_board_choice;
extern char16_t known_names[UDFRONT_KNOWN_NAMES][UDFRONT_KNOWN_NAME_CHARS];
extern std::int32_t known_name_count;
extern std::int32_t known_name_page;  // the first name of the page shown
extern char16_t token_names[UDFRONT_TOKENS][UDFRONT_NAME_CHARS];
extern char16_t board_display_names[UDFRONT_BOARDS][100];
extern std::int32_t front_prompt_line, front_played_line, front_prompt_mode;
extern std::int32_t remove_local_seats_only, remove_computer_seats_only;
// The seat count of the last set-up notification acted on (-1 none since a game started).
extern std::int32_t last_seat_count;

void UDFRONT_Init();
void UDFRONT_Shutdown();
void UDFRONT_Update();
void UDFRONT_HandleEvent(const LE_QUEUE_MessageRecord* message);
// Asks for a front-end screen; the change happens in a later update.
void UDFRONT_SetScreen(int screen);
// Back from the in-game menu opened on a front-end screen: the screen, whose
// buttons the menu put away, is set up again.
void UDFRONT_ShowScreenAgain();
// A notice of the network (a refusal, a connection lost) shown under the
// title of the front end's screens for UDFRONT_NOTICE_TICKS; nothing in other
// screen modes, where the chat window shows it.
void UDFRONT_ShowNotice(const char16_t* text);
// A player panel clicked on the remove screen: the seat is given up.
void UDFRONT_RemoveRosterPlayer(int seat);
// The house-rules screen: buttons 73-144 of the table.
enum FrontRulesButton : int {
  RULES_BACKGROUND = 73,
  RULES_TEXT_PANEL = 74,
  RULES_ACCEPT = 75,
  RULES_STANDARD = 76,
  RULES_ALTERNATE = 77,
  RULES_FIRST_LAMP = 78,     // rows 0-15: 2 lamps, then 4 each, up to 139
  RULES_FIRST_TOGGLE = 140,  // rows 16-20: one lamp each
  RULES_LAST_LAMP = 144,     // row 20: laid out, never shown
};
constexpr int UDFRONT_RULES_ROWS = 21;
constexpr int UDFRONT_TEXT_RULES_LABELS = 3119;  // + row
constexpr int UDFRONT_TEXT_RULES_HOST_ONLY = 3171;
extern HouseRules rules_shown_copy;  // the rules the lamps show
extern FrontPoint rules_label_positions[UDFRONT_RULES_ROWS];
// The row of a lamp button, -1 for other buttons.
int UDFRONT_RulesRowOfButton(int button);
// The rules of the screen's rows at their standard values, the others as given.
HouseRules UDFRONT_SetDefaultRules(HouseRules rules);
// The standard values, but hotels at level 4 and two free lots dealt to each seat.
HouseRules UDFRONT_SetAlternateRules(HouseRules rules);
// The lamps' pictures and places, and the presets' places (labels measured at 8 points).
void UDFRONT_InitRulesButtons();
// Brings the lamps in line with rules and copies them into shown; initial:
// every lamp is switched off first. A value with no lamp lights none and is
// written after its row's label.
void UDFRONT_ShowRulesButtons(const HouseRules& rules, HouseRules* shown, int initial);
// The lines of a text wrapped to width at the current font.
std::vector<std::u16string> UDFRONT_WrapText(const char16_t* text, int width, int max_lines, int line_size);
void UDFRONT_DrawRulesValues();
void UDFRONT_RedrawRulesText();
void UDFRONT_EnableRulesScreen();
void UDFRONT_LeaveRulesScreen();
// Agrees from this machine's first person (else its first seat) to the rules.
void UDFRONT_AgreeToRules(const HouseRules& rules);
// A click on button 75-143; 1 when it acted.
int UDFRONT_ClickRulesButton(int button);
// NOTIFY_RULES after the mirror took it: the lamps follow on every machine.
void UDFRONT_FollowRulesNotice(const GameMessage* message);
// Draws the hall of fame into its panel; 0 when there is nothing to show.
int UDFRONT_ShowHallOfFame();

// Set-up notifications, prompts, and the result of ACTION_START_GAME. Passes
// NOTIFY_SEAT_INFO, NOTIFY_SEAT_NAME and NOTIFY_SEAT_REMOVED to the roster
// and NOTIFY_RULES to the rules receiver.
void UDFRONT_HandleSetupMessage(const GameMessage* message);

// Player records: sections "Player1"-"Player100" of Estatory.ini
// (dirini_ini_path) with "Name", "Wins" and "GreatestNetWorth". A name is
// stored as UTF-8 with '%', quotes, control characters and blanks at its
// edges written as %XX, so the settings file keeps it whole.
constexpr int UDFRONT_PLAYER_RECORDS = 100;
constexpr int UDFRONT_HALL_ROWS = 8;
struct PlayerRecord {
  std::u16string name;  // empty: a free record
  std::int32_t wins = 0;
  std::int32_t worth = 0;  // the greatest net worth of a won game
};
extern std::int32_t win_recorded;  // the end of the current game has been counted
std::string UDFRONT_EncodeRecordName(std::u16string_view name);
std::u16string UDFRONT_DecodeRecordName(std::string_view text);
// Names of one player: equal once blanks at their edges are left out; a
// blank name is nobody's.
bool UDFRONT_SameRecordName(std::u16string_view a, std::u16string_view b);
// Records 1-100 (index 0 is record 1), from one read of the file.
std::vector<PlayerRecord> UDFRONT_ReadPlayerRecords();
// The same from a settings file's text.
std::vector<PlayerRecord> UDFRONT_PlayerRecordsOfText(std::string_view text);
// The record a new name goes into: the first free one; with all taken, the
// one with the fewest wins, then the smallest greatest worth, then the first,
// leaving out the records of the names in keep (the players of the game).
// -1 when every record is kept.
int UDFRONT_RecordToReplace(const std::vector<PlayerRecord>& records, const std::vector<std::u16string>& keep);
// The best rows (by wins, then worth; equal keys in record order, a name once
// among them) as texts; the number of rows filled.
int UDFRONT_ReadHallOfFame(char16_t* names, int name_size, char16_t* wins, int wins_size, char16_t* worth,
                           int worth_size, int rows);
// Draws the hall of fame into the panel's bitmap; 0 when there is nothing to show.
int UDFRONT_DrawHallOfFame(LE_DATA_DataId bitmap);
// Fills known_names with the records' names (cut to 10 characters) that no
// seat of the game holds; their count.
int UDFRONT_ReadKnownNames();
// A game starts: a record for each person of it who has none.
void UDFRONT_RegisterPlayerRecords();
// A game ends: a person's win counts once in the winner's record.
void UDFRONT_RecordPlayerWin(const char16_t* name, std::int32_t worth, int seat_kind);

// The screen machine's parts, for the tests.
void UDFRONT_InitButtons();
// 1 while a button of the screen's range (0: all) is in its appear
// (appearing 1) or vanish transition.
int UDFRONT_ButtonsFaded(int screen, int appearing);
void UDFRONT_AnimateButtons();
void UDFRONT_HideAllButtons();
// The first enabled button containing the point, else -1.
int UDFRONT_ButtonAt(std::int32_t x, std::int32_t y);

// Typing a name: 1 when the name changed.
int UDFRONT_TypeNameChar(char16_t ch);
int UDFRONT_NameBackspace();
// Characters of the typed name, the cursor included (a surrogate pair counts once).
int UDFRONT_TypedNameLength();

// Tokens and colours that no seat of the mirror holds.
int UDFRONT_TokenIsFree(int token);
int UDFRONT_NextFreeToken(int token);
int UDFRONT_TokenForName(const char16_t* name);
int UDFRONT_NextFreeColour(int colour);
int UDFRONT_SelectToken(int token);
// The name a computer player of the token takes: the token's, cut to fit.
std::u16string UDFRONT_ComputerPlayerName(int token);
int UDFRONT_CountHumanSeats();
// The roster screen's buttons 54-57 that take clicks, as bits 0-3.
int UDFRONT_RosterButtonMask();
