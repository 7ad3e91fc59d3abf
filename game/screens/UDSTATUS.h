// UDSTATUS: the status panel with the odds calculator, the bank page and the
// account history: its frame, hot spots and lot picker, the players and
// properties pages, and the wrapped-text helpers other screens use too.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "TrevLib/L_Queue.h"
#include "TrevLib/L_Types.h"
#include "game/core/GameState.h"
#include "game/screens/UDIBAR.h"
#include "platform/types.h"

// The bank page shows count x 50 and count x 200.

void UDSTATUS_Init();
void UDSTATUS_Shutdown();
void UDSTATUS_Update();
void UDSTATUS_HandleEvent(const LE_QUEUE_MessageRecord* message);

// The panel comes and goes with screen mode 4.
void UDSTATUS_EnterPanel();
void UDSTATUS_LeavePanel();
extern std::int32_t status_panel_hidden;

// The pages the tab bars switch between.
void UDSTATUS_ShowPlayersTab();
void UDSTATUS_ShowPropertiesTab();
void UDSTATUS_ShowBankTab();
void UDSTATUS_HidePlayersTab();
void UDSTATUS_HidePropertiesTab();
void UDSTATUS_HideBankTab();
void UDSTATUS_HidePlayerAssets();
void UDSTATUS_HideNamePlates();
void UDSTATUS_ShowPlayerAssets();
void UDSTATUS_ShowNamePlates();
void UDSTATUS_BuildNamePlates();
void UDSTATUS_SortPlayersBySeat();
void UDSTATUS_SortPlayersByWorth();
void UDSTATUS_SortPlayersByRentRoll();
void UDSTATUS_SortPlayersByCash();
void UDSTATUS_HideLotGrid();
void UDSTATUS_ShowLotGrid();
void UDSTATUS_SortLotsByPrice();
void UDSTATUS_SortLotsByOwner();
void UDSTATUS_SortLotsByRent();
void UDSTATUS_SortLotsByCollected();
void UDSTATUS_HideBankPage(int sub_page);
void UDSTATUS_ShowBuildingsPage();
void UDSTATUS_ShowDeedsPage();
void UDSTATUS_ShowBankTotalsPage();
void UDSTATUS_ShowHistoryPage();

// ---- Layout (800 x 600 units) ----
constexpr int STATUS_LAYOUT_WIDTH = 800;
// Font slots of the engine's saved-font table the panel keeps.
constexpr int STATUS_FONT_BASE = 0, STATUS_FONT_NAME = 1, STATUS_FONT_SMALL = 2, STATUS_FONT_HEADING = 3;
constexpr int STATUS_NAME_POINTS = 14, STATUS_SMALL_POINTS = 8, STATUS_HEADING_POINTS = 10;
constexpr int STATUS_NAME_WEIGHT = 500, STATUS_SMALL_WEIGHT = 500, STATUS_HEADING_WEIGHT = 700;
// A name shrinks to fit no lower than this, then is cut.
constexpr int STATUS_MIN_NAME_POINTS = 6;

// Drawing priorities.
constexpr std::uint16_t STATUS_PANEL_LABEL = 10, STATUS_PROPERTIES_LABEL = 20, STATUS_PLATE_LABEL = 500,
                        STATUS_PLATE_PICTURE_LABEL = 501, STATUS_CARD_LABEL = 510, STATUS_DEED_FRAME_LABEL = 600,
                        STATUS_DEED_BITMAP_LABEL = 601, STATUS_DEED_PICTURE_LABEL = 602;

// Pictures.
constexpr LE_DATA_DataId STATUS_PANEL_BACKGROUND = 0x50089, STATUS_PROPERTIES_BACKGROUND = 0x200CD,
                         STATUS_DEED_FRAME = 0x200C6, STATUS_VALUE_BACKGROUND = 0x200D0, STATUS_OWNER_SWATCH = 0x200C7,
                         STATUS_PLATE_WIDE = 0x20349, STATUS_PLATE_NARROW = 0x2034F, STATUS_MONEY_ICON = 0x20355,
                         STATUS_CARD_MORTGAGED = 0x305CA, STATUS_CARD_NORMAL = 0x305E6, STATUS_JAIL_CARD = 0x50992,
                         STATUS_FUTURE_RENT_ICON = 0x51027, STATUS_IMMUNITY_ICON = 0x51053,
                         STATUS_DEED_PICTURE = 0x50CD0;
constexpr int STATUS_PROPERTIES_X = 5, STATUS_PROPERTIES_Y = 229;
constexpr int STATUS_CARD_W = 36, STATUS_CARD_H = 42;
constexpr int STATUS_VALUE_W = 52, STATUS_VALUE_H = 13;
constexpr int STATUS_GRID_COLUMNS = 7;
constexpr int STATUS_DEED_W = 400, STATUS_DEED_H = 235;
// The deed card's x offset on the right half: the card keeps inside 800 units.
constexpr int STATUS_DEED_RIGHT_OFFSET = STATUS_LAYOUT_WIDTH - 10 - STATUS_DEED_W;
constexpr int STATUS_PLATE_Y = 224;
constexpr int STATUS_PLATE_GAP = 3;

// Deed-card texts.
constexpr int STATUS_TEXT_OWNER = 3205, STATUS_TEXT_RENT_NOW = 3206, STATUS_TEXT_COLLECTED = 3207,
              STATUS_TEXT_GROUP_RENT = 3208, STATUS_TEXT_BANK = 900;

// Hot-spot kinds of UDSTATUS_HitTest.
enum StatusHitKind : int {
  STATUS_HIT_CALC_MENU = 1,
  STATUS_HIT_CALC_KEYS = 2,
  STATUS_HIT_CALC_TOKENS = 3,
  STATUS_HIT_NOTHING = 4,
  STATUS_HIT_SUB_PAGE = 5,
  STATUS_HIT_MAIN_TAB = 6,
  STATUS_HIT_CALC_GRID = 7,
  STATUS_HIT_MORTGAGE_LOT = 8,
  STATUS_HIT_BUILD_LOT = 9,
  STATUS_HIT_HISTORY_ARROW = 10,
  STATUS_HIT_RENT_DEAL = 11,
  STATUS_HIT_IMMUNITY_DEAL = 12,
  STATUS_HIT_POPUP_ARROW = 13,
};
// The hot spot of the kind under the message's pointer, -1 for none.
int UDSTATUS_HitTest(const LE_QUEUE_MessageRecord* message, int kind);
int UDSTATUS_HitTestAt(int kind, int x, int y);

// ---- The lot picker ----
// The lot picking states of the bar (2-5).
bool UDSTATUS_IsPickState(int state);
// The square qualifies for the picking state of the seat: in the buildable
// (2) or sellable (3) mask, mortgageable (4), mortgaged (5).
bool UDSTATUS_LotQualifies(int square, int state, int seat);
// The change-detection mask of a picking state (0 outside them): state 5
// counts only the lots the seat can pay off, less the lots just received
// mortgaged while the bar asks about them.
std::int32_t UDSTATUS_PickMask(int state, int seat);
extern std::int32_t status_pick_mask;
// The picking seat is a person at this machine: the pages then show only it.
bool UDSTATUS_LocalPicker();

// ---- Lists and sort orders ----
// The indices 0..n-1 ordered by key, largest first: for each position the
// first largest key of the rest is swapped in, so equal keys may change order.
void UDSTATUS_SelectionSortDescending(const std::int32_t* keys, int n, std::int8_t* order);
// Smallest first by 42 passes of neighbour swaps: equal keys keep their order.
void UDSTATUS_BubbleSortAscending(const std::int32_t* keys, int n, std::int8_t* order);

struct StatusLotEntry {
  std::int8_t square = -1;  // the square shown at this grid position
  // Square k's card on the grid.
  std::uint16_t label = 0;
  plat::Rect rect{};
  LE_DATA_DataId picture = 0;
};
extern StatusLotEntry lot_display_order[GAME_SQUARES];

struct StatusValueLabel {
  LE_DATA_DataId bitmap = LED_EI;
  bool has_value = false;
  bool shown = false;
  std::uint16_t label = 0;
  int x = 0, y = 0;
};
extern StatusValueLabel lot_value_labels[GAME_SQUARES];

struct StatusPlate {
  std::int8_t seat = -1;  // the seat shown at this plate position
  // Seat k's plate.
  LE_DATA_DataId picture = 0;
  LE_DATA_DataId bitmap = LED_EI;
  std::uint16_t label = 0;
  std::u16string name;
  int name_points = 0;  // the point size the name was drawn in
  bool shown = false;
};
extern StatusPlate player_plates[GAME_MAX_SEATS];
// The beeps of players pages with no seats (one per page switch).
extern std::int32_t status_empty_beeps;

// The plate layout of the seat count.
struct StatusPlateLayout {
  int width, height, card_x, card_y, measure;
  LE_DATA_DataId pictures;
};
StatusPlateLayout UDSTATUS_PlateLayout(int seat_count);
// The left edge of plate position i of n seats (inside 800 units).
int UDSTATUS_PlateX(int position, int seat_count);
// The gap between plates of n seats.
int UDSTATUS_PlateGap(int seat_count);

// Asset slot (column x 3 + row) of each lot number 0-27.
extern const std::int8_t status_asset_slot[28];
struct StatusAssetCard {
  LE_DATA_DataId picture = 0;
  std::uint16_t label = 0;
  plat::Rect rect{};
  bool shown = false;
};
struct StatusDealIcon {
  LE_DATA_DataId picture = 0;
  plat::Rect rect{};
  std::uint16_t label = 0;
  int seat = -1;
};
struct StatusAssetPage {
  bool column_used[11] = {};
  int column_position[11] = {};
  int used_columns = -1;
  StatusAssetCard cards[GAME_SQUARES];
};
extern StatusAssetPage status_asset_pages[GAME_MAX_SEATS];
extern StatusDealIcon status_immunity_icons[GAME_MAX_SEATS], status_rent_icons[GAME_MAX_SEATS];
// The card spacing of an asset page with the used columns.
int UDSTATUS_AssetSpacing(int measure, int used_columns);

// What the rent lines of the panel say about a square: the rent now with the
// owner's holdings (0 unowned), and the rent once the owner (or a buyer)
// holds the whole group, with its buildings as they stand.
std::int32_t UDSTATUS_CurrentRent(int square);
std::int32_t UDSTATUS_GroupRent(int square);

// The deed card: shown for a square on the right half (side 1) or the left.
void UDSTATUS_ShowDeedCard(int square, LE_DATA_DataId deed_picture, int side);
void UDSTATUS_HideDeedCard();
extern std::int32_t status_deed_square;  // -1 while no deed card is shown
extern LE_DATA_DataId status_deed_bitmap;

// ---- Text helpers (the current font) ----
// The text's width; the x offset is width - text width for mode 2 (right), else 0.
constexpr int STATUS_ALIGN_RIGHT = 2;
int UDSTATUS_AlignText(const char16_t* text, int mode, int width, int* x_offset);
// Copies the next line from start into line (line_size units with the
// terminator): taken while narrower than width, fewer than count and not a
// control character; a line that reached the width is cut after its last
// blank, or keeps what fits (at least one character). The characters taken.
int UDSTATUS_FitWords(const char16_t* text, int start, int width, int count, char16_t* line, int line_size);
// One laid-out line of wrapped text.
struct StatusTextLine {
  int start = 0, length = 0;  // characters of the text
  int y = 0;
};
// The lines a wrapped text takes from y while a line starts above bottom;
// line_height receives the height of every line.
std::vector<StatusTextLine> UDSTATUS_LayOutWrappedText(const char16_t* text, int y, int width, int bottom,
                                                       int* line_height);
// Draws the text wrapped (white), and the height it takes; Measure gives the
// same height without drawing.
int UDSTATUS_DrawWrappedText(LE_DATA_DataId bitmap, const char16_t* text, int x, int y, int width, int bottom);
int UDSTATUS_MeasureWrappedText(const char16_t* text, int unused, int y, int width, int bottom);

// ---- The odds calculator ----
enum StatusCalcStep : int {
  CALC_IDLE = 0,
  CALC_ARMED = 1,        // a menu item is hovered
  CALC_FIRST_PICK = 2,   // waiting for the lot or player
  CALC_SECOND_PICK = 3,  // waiting for the player of the weighted rent (or holding the net worth)
  CALC_ANSWERED = 4,
  CALC_HOLDING = 5,
};
enum StatusMeasure : int {
  MEASURE_LANDING_ODDS = 0,
  MEASURE_NET_WORTH = 1,
  MEASURE_RENT_NEXT_ROLL = 2,
  MEASURE_WEIGHTED_RENT = 3,
  MEASURE_MOST_TO_PAY = 4,
  MEASURE_EXPECTED_RENT = 5,
  MEASURE_MOST_TO_COLLECT = 6,
  MEASURE_RENT_ROLL = 7,
  MEASURE_COUNT = 8,
};
constexpr int CALC_DIGITS = 10, CALC_RESET_KEY = 10, CALC_KEYS = 11;
enum StatusButtonState : int { CALC_BUTTON_HIDDEN = -1, CALC_BUTTON_NORMAL = 0, CALC_BUTTON_PRESSED = 1 };

struct StatusButton {
  int state = CALC_BUTTON_HIDDEN;
  LE_DATA_DataId normal = 0, pressed = 0;
  plat::Rect rect{};
};
extern std::int16_t calc_step, calc_measure, calc_lot, calc_player, calc_turns;
extern StatusButton calc_menu_buttons[MEASURE_COUNT];
extern StatusButton calc_keys[CALC_KEYS];
extern bool calc_grid_shown, calc_tokens_shown;
extern LE_DATA_DataId calc_result_bitmap, calc_prompt_bitmap, calc_help_bitmap, calc_grid_bitmap;
// The text of the answer on show, empty when none.
extern std::u16string calc_answer;

void UDSTATUS_ShowCalculator();
void UDSTATUS_HideCalculator();
void UDSTATUS_CalculatorClick(const LE_QUEUE_MessageRecord* message);
void UDSTATUS_HoverCalculatorMenu(const LE_QUEUE_MessageRecord* message);
void UDSTATUS_ResetCalculator();
void UDSTATUS_ShowMeasure(int measure);

// The square a seat rolls from (a jailed seat from the jail's square on the
// board), -1 for a seat out of the game or not seated.
int UDSTATUS_RollingSquare(int seat);
// The next seat after the current one that is still playing (the current
// seat itself when no other plays), -1 when none plays.
int UDSTATUS_NextPlayingSeat();
// A measure's answer for the lot and seat as the calculator prints it;
// empty when it has no answer (a seat out of the game).
std::u16string UDSTATUS_MeasureText(int measure, int lot, int seat);

// ---- The bank pages, the account history and the deals popup ----
enum StatusBankPage : int { BANK_PAGE_BUILDINGS = 0, BANK_PAGE_DEEDS = 1, BANK_PAGE_TOTALS = 2, BANK_PAGE_HISTORY = 3 };
enum StatusArrow : int { ARROW_DOWN = 0, ARROW_UP = 1 };
constexpr int STATUS_PAGE_X = 7, STATUS_PAGE_Y = 226, STATUS_PAGE_W = 786, STATUS_PAGE_H = 223;
constexpr int HISTORY_BUFFER_RECORDS = 20;
constexpr int DEALS_POPUP_ENTRIES = 42;
constexpr int DEALS_POPUP_LINES = 10;  // entry lines the popup shows at once
enum StatusDealsKind : int { DEALS_IMMUNITY = 1, DEALS_FUTURE_RENT = 2 };

// The two scroll arrows the history page and the deals popup share.
extern StatusButton status_arrows[2];
extern LE_DATA_DataId status_page_bitmap;

// Where the history viewer stands, in file record indices.
extern std::int32_t history_buffer_first, history_loaded_end, history_top, history_shown_end, history_scroll_offset;
// The records in the buffer and their file indices.
extern std::vector<AccountHistoryRecord> history_buffer;
extern std::vector<std::size_t> history_buffer_index;
// The records drawn by the last showing, by file index.
extern std::vector<std::size_t> history_drawn;

struct StatusDealEntry {
  std::u16string name;
  std::u16string uses;
};
extern bool deals_popup_shown;
extern std::int32_t deals_popup_mask, deals_popup_scroll, deals_popup_count;
extern StatusDealEntry deals_popup_entries[DEALS_POPUP_ENTRIES];
extern LE_DATA_DataId deals_popup_bitmap;

void UDSTATUS_ShowAccountHistory(int direction);
void UDSTATUS_ShowDealsPopup(int kind, int plate_position);
void UDSTATUS_ScrollDealsPopup(int arrow);
void UDSTATUS_HideDealsPopup();
// The x of house r of n on its line of a building row, and its line (0 or 1),
// for the bank's house stock.
int UDSTATUS_HouseX(int r, int houses, int bank_houses, int* line);
