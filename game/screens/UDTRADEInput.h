// The trade screen's input: the editing hot spots, the partner list, the
// cash keypad and the two deal pickers (rent immunity and future rent),
// which turn presses and typed characters into changes of the stored offer.
#pragma once
#include <cstdint>
#include <string>

#include "TrevLib/L_Data.h"
#include "game/screens/UDTRADE.h"

// A rectangle of layout units: contains x, y when left <= x < right and top <= y < bottom.
struct TradeRect {
  int left, top, right, bottom;
  bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

// ---- Editing hot spots ----

// The sides of an offer: the proposer's (left) and the partner's (right).
enum TradeSide : std::int32_t { TRADE_SIDE_PROPOSER = 0, TRADE_SIDE_PARTNER = 1, TRADE_SIDES = 2 };

enum TradeHotSpot : int {
  TRADE_SPOT_CASH_PROPOSER,  // open the keypad for the proposer's cash
  TRADE_SPOT_CASH_PARTNER,
  TRADE_SPOT_OFFERED_PROPOSER,  // take the proposer's offered cash back
  TRADE_SPOT_OFFERED_PARTNER,
  TRADE_SPOT_NEW_FUTURE_RENT,  // the help panel's "new deal" buttons
  TRADE_SPOT_NEW_IMMUNITY,
  TRADE_SPOT_PROPOSE,
  TRADE_SPOT_CANCEL,
  TRADE_SPOTS,
};
// Two rectangles each (the second empty where a spot has one).
extern const TradeRect trade_hot_spots[TRADE_SPOTS][2];

// The jail card buttons of a deck by place, and the deal buttons of a kind:
// the holdings of either party and the offer of either party, in the order
// of the state bits (TradeHoldBits).
enum TradeButtonPlace : int {
  TRADE_PLACE_PROPOSER_HOLDS = 0,
  TRADE_PLACE_PARTNER_HOLDS = 1,
  TRADE_PLACE_PROPOSER_OFFERS = 2,
  TRADE_PLACE_PARTNER_OFFERS = 3,
  TRADE_PLACES = 4,
};
extern const TradeRect trade_jail_card_rects[GAME_DECKS][TRADE_PLACES];
extern const TradeRect trade_deal_button_rects[TRADE_PICKERS][TRADE_PLACES];


// The deed under a point: area x 100 + square, or -1. The squares are tried
// in trade_stack_order, so overlapping deeds resolve by that order.
constexpr int TRADE_OWNABLE_SQUARES = 28;
int UDTRADE_HitTestDeedStacks(int x, int y);
extern const int trade_stack_order[TRADE_OWNABLE_SQUARES];

// The deed under the pointer for the control bar's popup (trade_hover_deed):
// -1, or the hit plus TRADE_HOVER_PICKERS_CLOSED while neither deal picker
// takes the right-hand panel, where the popup then shows. Nothing is hovered
// while the keypad or the partner list is open.
constexpr std::int32_t TRADE_NO_HOVER = -1, TRADE_HOVER_PICKERS_CLOSED = 1000;
void UDTRADE_HoverDeed(int x, int y);

// The offer gives and gets something for the proposer: ACTION_OPEN_TRADE is
// posted when the buttons are lit; else host line 82.
bool UDTRADE_OfferGivesAndGets();

// The input's share of a full redraw: a keypad whose pressed pictures have
// ended closes.
void UDTRADE_InputRedraw();
// Closes the partner list, the keypad and the pickers (those in viewing mode
// only when keep_viewing is false).
void UDTRADE_ClosePopups(bool keep_viewing);

// ---- Partner list ----

constexpr int TRADE_LIST_X = 306, TRADE_LIST_Y = 234, TRADE_LIST_W = 188, TRADE_LIST_H = 209;
constexpr int TRADE_LIST_ROW_H = 32;
constexpr LE_DATA_DataId TRADE_LIST_PICTURE = 0x3058F;
constexpr LE_DATA_DataId TRADE_TOKEN_ICONS = 0x201C0;  // + token
constexpr std::uint16_t TRADE_LIST_LABEL = 205;
constexpr int TRADE_TEXT_CHOOSE_PARTNER = 2015;
extern std::int32_t trade_partner_picked;  // -1 none
extern TradeRect trade_partner_rects[GAME_MAX_SEATS];
extern LE_DATA_DataId trade_partner_bitmap;

void UDTRADE_InitPartnerList();
void UDTRADE_OpenPartnerList();
// k 1-6 names seat k - 1.
void UDTRADE_PickPartner(int key);
void UDTRADE_ClosePartnerList();

// ---- Cash keypad ----

enum TradeKeypadButton : int {
  TRADE_KEY_500,
  TRADE_KEY_100,
  TRADE_KEY_50,
  TRADE_KEY_20,
  TRADE_KEY_10,
  TRADE_KEY_5,
  TRADE_KEY_1,
  TRADE_KEY_ACCEPT,
  TRADE_KEY_CLEAR,
  TRADE_KEY_CANCEL,
  TRADE_KEYS,
  TRADE_KEY_AMOUNTS = TRADE_KEY_ACCEPT,
};
// Rectangles relative to the keypad's place.
extern const TradeRect trade_keypad_rects[TRADE_KEYS];
extern const std::int32_t trade_keypad_amounts[TRADE_KEY_AMOUNTS];
constexpr std::int32_t TRADE_KEYPAD_MAX = 999999;
constexpr std::int32_t TRADE_KEYPAD_DIGITS_BELOW = 100000;  // a digit is appended while the value is below
constexpr int TRADE_KEYPAD_Y = 324, TRADE_KEYPAD_SIDE_X = 600, TRADE_KEYPAD_MARGIN = 4;
constexpr int TRADE_KEYPAD_W = 188, TRADE_KEYPAD_H = 209;
// The button pictures carry the offset of a keypad placed at these.
constexpr int TRADE_KEYPAD_PICTURE_X = 310, TRADE_KEYPAD_PICTURE_Y = 353;
constexpr LE_DATA_DataId TRADE_KEYPAD_PANEL = 0x5118A;
constexpr LE_DATA_DataId TRADE_KEYPAD_CLEAR_UP = 0x502D9, TRADE_KEYPAD_CLEAR_DOWN = 0x502DA,
                         TRADE_KEYPAD_ACCEPT_UP = 0x502DB, TRADE_KEYPAD_ACCEPT_DOWN = 0x502DC,
                         TRADE_KEYPAD_CANCEL_UP = 0x502DD, TRADE_KEYPAD_CANCEL_DOWN = 0x502DE;
enum TradeKeypadLabel : std::uint16_t {
  TRADE_KEYPAD_LABEL_BASE = 1974,
  TRADE_KEYPAD_LABEL_PANEL = 1975,
  TRADE_KEYPAD_LABEL_BUTTONS = 1976,
  TRADE_KEYPAD_LABEL_PRESSED = 1977,
};
enum TradeKey : std::int32_t { TRADE_CHAR_BACKSPACE = 8, TRADE_CHAR_RETURN = 13 };

extern std::int32_t trade_keypad_value;
extern std::int32_t trade_keypad_x, trade_keypad_y;
extern std::int32_t trade_keypad_closing;
extern std::int32_t trade_keypad_remembered[TRADE_SIDES];

void UDTRADE_InitCashEntry();
void UDTRADE_OpenCashEntry(int side);
// kind UIMSG_LEFT_BUTTON_DOWN with x, y, or UIMSG_KEY_CHAR with the character.
void UDTRADE_CashEntryInput(int kind, int x_or_char, int y);
void UDTRADE_CloseCashEntry();
// Each party's cash after the trade, as 32-bit values (saturated).
std::int32_t UDTRADE_CashAfter(std::int32_t cash, std::int32_t gives, std::int32_t gets);

// ---- Deal pickers ----

enum DealPickerMode : std::int32_t {
  DEAL_PICKER_START = 0,  // a press on a deed area chooses the receiving party
  DEAL_PICKER_LOTS = 1,   // presses on deeds toggle lots
  DEAL_PICKER_COUNT = 2,  // the use count is typed
  DEAL_PICKER_CONFIRM = 3,
  DEAL_PICKER_HAND_OVER = 4,  // a party's live deals, marked to hand over
  DEAL_PICKER_TAKE_OUT = 5,   // the deals a party grants in the offer, marked to take out
  DEAL_PICKER_VIEW = 6,       // the same, only viewed
};
static_assert(static_cast<int>(DEAL_PICKER_VIEW) == static_cast<int>(TRADE_PICKER_VIEWING));

constexpr int TRADE_PICKER_ROWS = 28, TRADE_PICKER_VISIBLE_ROWS = 5, TRADE_PICKER_ROW_CHARS = 64;
constexpr int TRADE_PICKER_MAX_COUNT = 99;
constexpr int TRADE_PICKER_X = 600, TRADE_PICKER_Y = 0, TRADE_PICKER_W = 200, TRADE_PICKER_H = 225;
constexpr std::uint16_t TRADE_PICKER_LABEL_BASE = 524, TRADE_PICKER_ARROW_LABEL = 525;
constexpr LE_DATA_DataId TRADE_PICKER_ARROW_UP = 0x20009, TRADE_PICKER_ARROW_DOWN = 0x20007;
extern const TradeRect trade_picker_ok_rect, trade_picker_up_rect, trade_picker_down_rect;

struct TradePickerRow {
  char16_t text[TRADE_PICKER_ROW_CHARS] = {};  // always ended by a 0
  std::int32_t lot_mask = 0;
  std::int32_t uses = 0;  // the count the row stands for
  std::int32_t marked = 0;
};
extern TradePickerRow trade_picker_rows[TRADE_PICKER_ROWS];
extern std::int32_t trade_picker_row_count, trade_picker_top_row;
extern std::int32_t trade_picker_open[TRADE_PICKERS];
extern LE_DATA_DataId trade_picker_panel;  // the 200 x 225 bitmap the pickers draw into

void UDTRADE_InitPickers();
void UDTRADE_ShutdownInput();
// Opens (or redraws) the picker in its current mode for the side.
void UDTRADE_ShowPicker(int picker, int side);
void UDTRADE_PickerInput(int picker, int kind, int x_or_char, int y);
void UDTRADE_ClosePicker(int picker);
// The row under a point, or -1.
int UDTRADE_HitTestPickerRow(int x, int y);
inline void UDTRADE_ShowFutureRentPicker(int side) { UDTRADE_ShowPicker(TRADE_PICKER_FUTURE_RENT, side); }
inline void UDTRADE_ShowImmunityPicker(int side) { UDTRADE_ShowPicker(TRADE_PICKER_IMMUNITY, side); }
