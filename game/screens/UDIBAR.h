// UDIBAR: the control bar: the buttons of the decision the game waits for,
// the deed strip, the player panels and the bank panel, the quit and
// new-game box, and the account history.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "TrevLib/L_Queue.h"
#include "TrevLib/L_Types.h"
#include "game/core/GameMessage.h"
#include "game/core/GameState.h"
#include "game/core/Presentation.h"
#include "platform/types.h"

// IbarState values (IBAR_ROLL, 1, is the game core's).
constexpr std::int32_t IBAR_IDLE = 0;
constexpr std::int32_t IBAR_PICK_BUILD = 2;
constexpr std::int32_t IBAR_PICK_SELL = 3;
constexpr std::int32_t IBAR_PICK_MORTGAGE = 4;
constexpr std::int32_t IBAR_PICK_UNMORTGAGE = 5;
constexpr std::int32_t IBAR_MANAGE = 6;
constexpr std::int32_t IBAR_RAISE_CASH = 7;
constexpr std::int32_t IBAR_END_TURN = 8;
constexpr std::int32_t IBAR_SQUARE_ACTIONS = 9;
constexpr std::int32_t IBAR_VIEW_OTHER = 10;
constexpr std::int32_t IBAR_BUY_OR_AUCTION = 11;
constexpr std::int32_t IBAR_DRAW_CARD = 12;
constexpr std::int32_t IBAR_JAIL_ROLL_PAY_CARD = 13;
constexpr std::int32_t IBAR_JAIL_ROLL_PAY = 14;
constexpr std::int32_t IBAR_JAIL_PAY_CARD = 15;
constexpr std::int32_t IBAR_JAIL_PAY = 16;
constexpr std::int32_t IBAR_TRADE_REVIEW = 17;
constexpr std::int32_t IBAR_RECEIVED_MORTGAGES = 18;
constexpr std::int32_t IBAR_INCOME_TAX = 19;
constexpr std::int32_t IBAR_BUILDING_AUCTION_OFFER = 20;  // houses
constexpr std::int32_t IBAR_BUILDING_AUCTION_OFFER_HOTELS = 21;
constexpr std::int32_t IBAR_PLACE_WON_BUILDING = 22;  // a house
constexpr std::int32_t IBAR_PLACE_WON_HOTEL = 23;
constexpr std::int32_t IBAR_HOTEL_BREAK_UP = 24;
constexpr std::int32_t IBAR_GAME_OVER = 25;
constexpr std::int32_t IBAR_UNUSED_STATE = 26;  // accepted, requested by nothing; as IBAR_IDLE
constexpr int IBAR_STATES = 27;
constexpr int IBAR_BUTTONS = 9;
// The nine buttons (hit rectangles) of the bar.
enum IbarButton : int {
  IBAR_BUTTON_NONE = -1,
  IBAR_BUTTON_MENU = 0,
  IBAR_BUTTON_TRADE = 1,
  IBAR_BUTTON_BUILD = 2,
  IBAR_BUTTON_UNMORTGAGE = 3,
  IBAR_BUTTON_SELL = 4,      // also the second choice of several prompts
  IBAR_BUTTON_MORTGAGE = 5,  // also the third choice of several prompts
  IBAR_BUTTON_MAIN = 6,      // the decision of the state
  IBAR_BUTTON_CAMERA = 7,
  IBAR_BUTTON_VIEW = 8,  // board / status panel
};
// The button slots: the pictures the bar shows, each on a button.
enum IbarSlot : int {
  IBAR_SLOT_NONE = -1,
  IBAR_SLOT_DECLINE = 0,  // send the lot to auction
  IBAR_SLOT_BUY = 1,
  IBAR_SLOT_CAMERA = 2,
  IBAR_SLOT_DONE = 3,  // done, end turn, draw card
  IBAR_SLOT_SELL = 4,
  IBAR_SLOT_TAX_FIXED = 5,
  IBAR_SLOT_TAX_PERCENT = 6,
  IBAR_SLOT_BUILD = 7,
  IBAR_SLOT_TRADE_ANSWER_A = 8,  // 8, 9, 11: the three trade answers (the pictures tell which)
  IBAR_SLOT_TRADE_ANSWER_B = 9,
  IBAR_SLOT_BANKRUPT = 10,
  IBAR_SLOT_TRADE_ANSWER_C = 11,
  IBAR_SLOT_MORTGAGE = 12,
  IBAR_SLOT_SHOW_BOARD = 13,
  IBAR_SLOT_MENU = 14,
  IBAR_SLOT_PAY_FINE = 15,
  IBAR_SLOT_GAME_OVER_A = 16,  // 16, 21: quit or new game (the pictures tell which)
  IBAR_SLOT_ROLL = 17,
  IBAR_SLOT_SHOW_STATUS = 18,
  IBAR_SLOT_TRADE = 19,
  IBAR_SLOT_UNMORTGAGE = 20,
  IBAR_SLOT_GAME_OVER_B = 21,
  IBAR_SLOT_NEVER_SHOWN = 22,
  IBAR_SLOT_USE_JAIL_CARD = 23,
  IBAR_SLOT_HOUSE_AUCTION = 24,
  IBAR_SLOT_HOTEL_AUCTION = 25,
  IBAR_SLOT_PLACE_HOUSE = 26,
  IBAR_SLOT_PLACE_HOTEL = 27,
};
constexpr int IBAR_BUTTON_RECTS = 18;
constexpr int IBAR_SLOTS = 28;
constexpr int IBAR_STRIP_LOTS = 28;
constexpr int IBAR_BANK = 6;  // ibar_player and panel index of the bank
// Property action bits (ibar_available_actions, ibar_lot_action_flags).
constexpr int IBAR_ACT_BUILD = 1, IBAR_ACT_SELL = 2, IBAR_ACT_MORTGAGE = 4, IBAR_ACT_UNMORTGAGE = 8;
// The click a forwarded lot-grid click carries in its fifth value.
constexpr std::uint32_t IBAR_FORWARDED_CLICK = 4;
constexpr int IBAR_QUIT_TIMEOUT_TICKS = 600;
constexpr int IBAR_CASH_SOUND_TICKS = 20;
constexpr int IBAR_MASK_REFRESH_TICKS = 60;

extern std::int32_t offered_deed_sprite;  // the picture of the lot offered for purchase
extern std::int32_t ibar_player;          // 0-5, IBAR_BANK, -1 before the first frame
extern std::int32_t ibar_follows_game;
extern std::int32_t game_running;
extern std::int32_t tokens_need_placing;
extern std::int32_t ibar_requested_state;  // the state last asked for
extern std::int32_t ibar_requested_player;
extern std::int32_t ibar_player_remote;
extern std::int32_t ibar_selected_square;
extern std::int32_t ibar_lot_action_flags;
extern std::int32_t ibar_flags_cash;
extern std::int32_t ibar_available_actions;
extern std::int32_t ibar_inactive;
extern std::int32_t ibar_last_inactive;
extern std::int32_t ibar_pressed_button;  // slot whose press plays next; -1 none
extern std::int32_t ibar_redraw;
extern std::int32_t buildable_lots, sellable_lots;
extern std::int32_t debt_uncoverable;
extern std::int32_t received_mortgaged_lots;
extern std::int32_t won_building_lots;
extern std::int32_t quit_pending;  // quitting was confirmed; a busy state then never times out
extern std::int32_t quit_popup_open, quit_popup_tick, quit_asked, new_game_asked;
extern std::int32_t game_reset_requested;
extern std::int32_t camera_cycle_count;
extern std::int32_t hovered_strip_lot;
extern std::int32_t hovered_panel;
// Slots wanted by the last frame (1 shown).
extern std::uint8_t ibar_slot_wanted[IBAR_SLOTS];
// The card picture each ownable square shows in the deed strip (0 none).
extern std::int32_t strip_card_picture[42];

// The account history: turns counted, the seat of the last record, records written.
extern std::int32_t account_history_turns;
extern std::int32_t account_history_last_seat;
extern std::uint16_t account_history_count;
constexpr const char* UDIBAR_ACCOUNT_HISTORY_FILE = "acchist.txt";
// One record of the history file: 1008 bytes, little-endian, no header.
constexpr int ACCOUNT_HISTORY_TEXT_CHARS = 500;  // UTF-16 units, zero-terminated
constexpr std::size_t ACCOUNT_HISTORY_RECORD_BYTES = 8 + 2 * ACCOUNT_HISTORY_TEXT_CHARS;
constexpr int ACCOUNT_HISTORY_LINE_CHARS = 100;  // a composed line with its terminator
struct AccountHistoryRecord {
  std::int32_t player = -1;  // 0-5
  std::int32_t turn = 0;     // turn starts since the history was emptied
  char16_t text[ACCOUNT_HISTORY_TEXT_CHARS] = {};
};
void UDIBAR_EncodeHistoryRecord(const AccountHistoryRecord& record, std::uint8_t* out);
// The records of a history file's bytes. The file comes from outside: a
// record with a seat outside 0-5 or a text without its terminator is
// skipped, and so is a short last record. indices receives each good
// record's place among the whole records of the bytes.
std::vector<AccountHistoryRecord> UDIBAR_ReadHistoryRecords(const std::uint8_t* bytes, std::size_t size,
                                                            std::vector<std::size_t>* indices = nullptr);
// Up to count records of the history file from record first on (before any
// is skipped); none when the file cannot be read. indices receives each good
// record's index in the file, consumed the number of whole records read.
std::vector<AccountHistoryRecord> UDIBAR_LoadAccountHistory(std::size_t first, std::size_t count,
                                                            std::vector<std::size_t>* indices = nullptr,
                                                            std::size_t* consumed = nullptr);
// Counts the times the history file was emptied: a reader's places in it are void after each.
extern std::uint32_t account_history_resets;
// Appends a line for a seat (0-5; others write nothing); the text is cut to
// ACCOUNT_HISTORY_LINE_CHARS - 1 units. A file that cannot be opened loses it.
void UDIBAR_AppendHistoryLine(int player, const char16_t* text);
// A turn start: the first one since the history was emptied empties the file.
void UDIBAR_HistoryTurnStep();

// ---- Geometry (800 x 600 layout) ----
extern const plat::Rect ibar_button_rects[IBAR_BUTTON_RECTS];
extern plat::Rect ibar_button_rects_buy[IBAR_BUTTON_RECTS];
extern plat::Rect ibar_button_rects_tax[IBAR_BUTTON_RECTS];
extern plat::Rect ibar_button_rects_trade[IBAR_BUTTON_RECTS];
extern const std::int8_t strip_grid_position[IBAR_STRIP_LOTS];
extern plat::Rect strip_card_rect[IBAR_STRIP_LOTS];  // by lot number
// The button rectangles of a state.
const plat::Rect* UDIBAR_ButtonRects(int state);
// The button slot sits on (0-8), -1 for the slots without a button.
int UDIBAR_SlotButton(int slot, int state);
// Player panel i of n seats; the bank panel is index IBAR_BANK.
constexpr int IBAR_PANEL_Y = 560;
constexpr int IBAR_BANK_PANEL_X = 755, IBAR_BANK_PANEL_W = 45, IBAR_BANK_PANEL_BOTTOM = 592;
int UDIBAR_PanelX(int index, int seat_count);
int UDIBAR_PanelWidth(int seat_count);
constexpr int IBAR_PANEL_HEIGHT = 32;
// The panel under a point: 0 to seat_count - 1, IBAR_BANK, or -1.
int UDIBAR_PanelAt(int x, int y, int seat_count);
// A seat's panel is drawn (the remove screen shows only the seats it may remove).
bool UDIBAR_PanelEnabled(int seat);
// A state that asks its seat for a decision (a roll, a buy, a card, jail, a debt...).
bool UDIBAR_IsDecision(int state);
// The game asks a person at this machine for a decision the bar shows or is to show.
bool UDIBAR_PersonHereAsked();
// What the person here is in the middle of, as the screens show it (PersonBusy bits).
std::uint32_t UDIBAR_PersonBusy();

// ---- Lot eligibility (on the game's copy) ----
int UDIBAR_CanMortgageSquare(int square);
// The price of lifting the lot's mortgage with the copy's interest.
std::int32_t UDIBAR_PayOffPrice(int square);
// The owner's cash covers lifting the mortgage of a mortgaged lot.
bool UDIBAR_CanPayOff(int square);
void UDIBAR_UpdateLotActionFlags();
// Lots of the seat that pass UDIBAR_CanMortgageSquare / can be paid off.
std::int32_t UDIBAR_MortgageableLots(int seat);
std::int32_t UDIBAR_PayableLots(int seat);
// Builds buildable_lots and sellable_lots for the seat (0 for the bank).
void UDIBAR_RefreshLotMasks(int seat, std::uint32_t now);
// The next refresh computes the masks whatever the player.
void UDIBAR_ResetLotMasks();
// The deed strip's sets in a state for the seat: the selectable and the
// payable lots (lot masks); every other card of a browsing state is "other".
struct UDIBAR_StripSets {
  std::int32_t selectable = 0;
  std::int32_t payable = 0;
  bool every_card = false;  // the browsing states: every card shows
};
UDIBAR_StripSets UDIBAR_StripCardSets(int state, int seat);
// Card pictures: selectable, payable, other.
constexpr std::int32_t IBAR_CARD_SELECTABLE = 0x20163, IBAR_CARD_PAYABLE = 0x2019B, IBAR_CARD_OTHER = 0x2017F;
// Fills strip_card_picture for the current state, player and screen mode.
void UDIBAR_UpdateStripCards();

// ---- The frame ----
void UDIBAR_Init();
void UDIBAR_Shutdown();
void UDIBAR_Advance(std::uint32_t elapsed_ticks);
void UDIBAR_Update();
// Adopts the requested state and player while following the game.
void UDIBAR_AdoptRequestedState();
// Marks the slots the state shows and rebuilds ibar_available_actions and ibar_inactive.
void UDIBAR_WantSlots();
// The shown player is a local human of this machine.
bool UDIBAR_IsLocalHuman(int seat);

// ---- The bar's drawing ----
// Notification state the drawing shows: the money popup (its bitmap, the tick
// of its last start, a new text waiting) and the card being drawn (-1 none).
extern LE_DATA_DataId money_popup;
extern std::int32_t money_popup_tick;
extern std::int32_t money_popup_new_text;
extern std::int32_t prompted_card;
// The trade screen's hovered deed: -1, or area x 100 + square, plus 1000
// when no deal picker is open.
extern std::int32_t trade_hover_deed;
// Button slots: -1 hidden, 0 appearing, 1 shown, 2 hiding, 3 pressed; the
// picture of each (0 none).
extern std::int32_t ibar_slot_state[IBAR_SLOTS];
extern LE_DATA_DataId ibar_slot_picture[IBAR_SLOTS];
constexpr LE_DATA_DataId IBAR_SLOT_ACTIVE = 0x5008A, IBAR_SLOT_INACTIVE = 0x50106;
constexpr int IBAR_SLOT_APPEAR = 0, IBAR_SLOT_SHOWN = 1, IBAR_SLOT_HIDE = 2, IBAR_SLOT_PRESS = 3;
constexpr int IBAR_POPUP_REST_TICKS = 36;
constexpr int IBAR_MONEY_POPUP_TICKS = 240;
// The picture of a slot's frame in the set the slot uses now.
LE_DATA_DataId UDIBAR_SlotFrame(int slot, int frame);
// The card presentation's step: -1 idle, 0-4 while a card is drawn.
// The steps of the card being drawn (card_step).
enum IbarCardStep : std::int32_t {
  IBAR_CARD_IDLE = -1,
  IBAR_CARD_TURNING = 0,  // the camera's own turn of the card
  IBAR_CARD_RISING = 1,
  IBAR_CARD_READ = 2,     // with the card's voice clip
  IBAR_CARD_HELD = 3,     // until the draw is done
  IBAR_CARD_LEAVING = 4,  // plays once, then the card is forgotten
};
extern std::int32_t card_step;
// A title deed's picture for a square of the board shown (0 for no lot).
LE_DATA_DataId UDIBAR_DeedPicture(int square);
// The bank's building stock less what stands on the board.
int UDIBAR_HousesLeft();
int UDIBAR_HotelsLeft();
// What the bar shows of a player panel and the bank's counters.
struct UDIBAR_PanelShown {
  LE_DATA_DataId token = 0, panel = 0, bars = 0, text = 0;
  int x = 0, y = 0;
};
extern UDIBAR_PanelShown panel_shown[GAME_MAX_SEATS];
// The last numbers drawn into the houses and hotels counters.
extern std::int32_t counter_drawn[2];
// Makes the bar's bitmaps (once) and forgets every element shown.
void UDIBAR_InitDrawing();

// ---- Input ----
void UDIBAR_HandleEvent(const LE_QUEUE_MessageRecord* message);
void UDIBAR_PressButton(int button);
void UDIBAR_ClickCard(int square);
void UDIBAR_ClickPanel(int panel);
void UDIBAR_StepCamera();
void UDIBAR_OpenQuitPopup();
void UDIBAR_CloseQuitPopup();  // Escape: keeps quit_asked and new_game_asked
void UDIBAR_AnswerQuitPopup(bool yes);

// ---- Game ----
// Prompts and game events (codes 22, 87-106, 109-111, 123-125, 129, 135).
void UDIBAR_HandleNotification(const GameMessage* message);
// NOTIFY_ACTION_RESULT.
void UDIBAR_HandleActionResult(const GameMessage* message);
// The history's line for an outcome the host tells in a notice (a trade
// accepted or turned down, a request of a person here refused, a failed save)
// or in an auction's last step (its winner).
void UDIBAR_RecordOutcome(const GameMessage* message);
// The line for a save this machine asked for, into the slot 1-5, or its failure.
void UDIBAR_RecordSave(int player, int slot, bool saved);
// The line for a counter-offer: its maker now proposes, the sides swapped.
void UDIBAR_RecordCounterOffer(int player);
// Asks for a control-bar state (0-26) for a player.
void UDIBAR_SetIbarState(int state, int player);
// Shows a state at once (0-26).
void UDIBAR_ShowIbarState(int state);
void UDIBAR_EmptyTurnHook(int value);

// What the notifications keep for the bar's frames (prompted_card, above,
// is the card offered as a picture index: 0-15 first deck, 16-31 second
// deck); shortage_offer_seats the seats that may still call the building
// auction.
extern std::int32_t shortage_offer_seats;
extern std::int32_t shortage_last_step;
extern std::int32_t turns_started;
// Clears what the notifications keep (module start).
void UDIBAR_ResetNotifications();

// ---- The money popup ----
// The text money_popup (above; LED_EI while it is not made) shows.
constexpr int MONEY_POPUP_WIDTH = 120, MONEY_POPUP_HEIGHT = 20;
constexpr int MONEY_POPUP_CHARS = 32;
constexpr std::uint32_t MONEY_POPUP_TRANSPARENT = 0x00FF00;
extern char16_t money_popup_text[MONEY_POPUP_CHARS];
extern std::uint32_t money_popup_colour;  // 0x00BBGGRR
// Sets the popup's text and colour, draws it into money_popup when that
// exists and asks the frame to restart the popup.
void UDIBAR_SetMoneyPopup(const char16_t* text, std::uint32_t colour);
// Draws the popup's text into a bitmap object: cleared to the transparent
// colour, right-aligned, 12 points, weight 900. Nothing for LED_EI.
void UDIBAR_DrawMoneyPopupText(LE_DATA_DataId bitmap);

// ---- The raise-cash line ----
// The host reminds a seat that owes money at most once every this many ticks.
constexpr std::uint32_t IBAR_RAISE_CASH_LINE_TICKS = 2400;
extern std::int32_t debt_amount;
extern std::uint32_t raise_cash_line_tick[GAME_MAX_SEATS];
// Plays the reminder for the seat when it is due; 1 when it played.
int UDIBAR_RaiseCashLine(int seat);

// ---- Player panels' cash ----
// The cash a panel shows moves to the game's value, with the cash sound of
// its direction, once IBAR_CASH_SOUND_TICKS have passed since it last fell.
struct UDIBAR_PanelCash {
  std::int32_t shown = 0;
  std::uint32_t last_fall = 0;
  bool started = false;
};
extern UDIBAR_PanelCash panel_cash[GAME_MAX_SEATS];
// 1 when the shown cash changed (a sound played).
int UDIBAR_StepPanelCash(UDIBAR_PanelCash* panel, std::int32_t cash, std::uint32_t now);
