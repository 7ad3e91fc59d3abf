// UDTRADE: the trade screen. A trade is prepared here as a list of stored
// items that reaches the host only when the host names this machine's
// player as the trade's editor; every machine shows the trade the host runs
// as its trade notifications arrive. The screen decides nothing about the
// game and only reads the game's copy.
#pragma once
#include <cstdint>

#include "TrevLib/L_Queue.h"
#include "game/core/GameMessage.h"
#include "game/core/GameState.h"

constexpr std::int32_t TRADE_NO_SEAT = 6;     // proposer and partner: none
constexpr std::int32_t TRADE_NO_SENDER = -1;  // no local trade is being prepared
constexpr std::int32_t TRADE_NO_PAIR = -1;    // pair code not yet computed
constexpr int TRADE_MAX_ITEMS = 105;
constexpr int TRADE_MAX_DEAL_USES = 99;
constexpr int TRADE_PAIR_FACTOR = 10;  // pair code = proposer x 10 + partner
// The cadences of the screen, in milliseconds.
constexpr std::uint32_t TRADE_REDRAW_MS = 500, TRADE_SLIDE_STEP_MS = 24, TRADE_NUDGE_MS = 5000;

// The host lines the trade plays.
enum TradeHostLine : int {
  TRADE_LINE_PARTNER_SET = 81,  // two seats: the other is the partner
  TRADE_LINE_BOTH_MUST_GIVE = 82,
  TRADE_LINE_CHOOSE_PARTNER = 84,
  TRADE_LINE_ACCEPTED = 85,
  TRADE_LINE_REJECTED = 86,
  TRADE_LINE_PERSON_WAITS = 131,    // a person's offer waits for a person here
  TRADE_LINE_COMPUTER_WAITS = 132,  // a computer player's offer waits
};
constexpr int TRADE_VOICE_MODE = 0;

// The deal pickers' modes (the pickers are the next part of the screen).
enum TradePickerMode : std::int32_t {
  TRADE_PICKER_CLOSED = 0,
  TRADE_PICKER_VIEWING = 6,  // looking at the host's trade only
};
enum TradePicker : int { TRADE_PICKER_FUTURE_RENT = 0, TRADE_PICKER_IMMUNITY = 1, TRADE_PICKERS = 2 };

// What storing an item did.
enum TradeStoreResult : int {
  TRADE_STORE_IGNORED = 0,  // not an item kind, or a deal of 0 uses matching nothing
  TRADE_STORE_ADDED = 1,
  TRADE_STORE_REPLACED = 2,
  TRADE_STORE_REMOVED = 3,    // a deal of 0 uses took its match out
  TRADE_STORE_LIST_FULL = 4,  // refused: the list holds TRADE_MAX_ITEMS
};

// Roles: seats 0-5, TRADE_NO_SEAT none.
extern std::int32_t trade_proposer;
extern std::int32_t trade_partner;
extern std::int32_t trade_sender_seat;  // TRADE_NO_SENDER when no local trade is prepared
extern std::int32_t trade_pair_code;
// Flags.
extern std::int32_t trade_offer_editable;
extern std::int32_t trade_locked;
extern std::int32_t trade_screen_hidden;
extern std::int32_t trade_proposer_is_computer;
extern std::int32_t trade_buttons_lit;
// The host's trade this screen shows (its own flag: the game's copy has set
// trade_open before the screen hears of the opening).
extern std::int32_t trade_host_shown;
extern std::uint32_t trade_last_nudge_tick;
extern std::uint32_t trade_last_redraw_tick;
// The host line last played by the screen, and how many it played.
extern std::int32_t trade_last_line, trade_lines_played;

// The offer: stored items (as ACTION_SET_TRADE_ITEM), entries 0 .. count - 1.
extern GameMessage trade_items[TRADE_MAX_ITEMS];
extern std::int32_t trade_item_count;
// Cash: [0] proposer after the trade, [1] partner after, [2] offered by
// the proposer, [3] offered by the partner.
enum TradeCashPlate : int {
  TRADE_CASH_PROPOSER = 0,
  TRADE_CASH_PARTNER = 1,
  TRADE_CASH_PROPOSER_OFFERS = 2,
  TRADE_CASH_PARTNER_OFFERS = 3,
  TRADE_CASH_PLATES = 4
};
extern std::int32_t trade_cash_values[TRADE_CASH_PLATES];
extern std::int32_t trade_active_side;
extern std::int32_t trade_picker_count;
extern std::int32_t trade_picker_lots;
// Open popups of the input (partner list, cash keypad, the two deal pickers).
extern std::int32_t trade_partner_list_open, trade_keypad_open;
extern std::int32_t trade_picker_mode[TRADE_PICKERS];  // TradePickerMode

void UDTRADE_Init();
void UDTRADE_Shutdown();
void UDTRADE_Update();
void UDTRADE_HandleEvent(const LE_QUEUE_MessageRecord* message);
// Trade notifications, and the results of ACTION_RESET_GAME and ACTION_OPEN_TRADE.
void UDTRADE_HandleTradeMessage(const GameMessage* message);

// The seat that would make a trade from this machine: from ibar_player
// downwards, wrapping, the first local person still in the game;
// TRADE_NO_SEAT when there is none.
int UDTRADE_FindTradingPlayer();
// Starts a trade prepared here (the screen's entry with no host trade).
void UDTRADE_StartTrade();
// Empties the offer being prepared.
void UDTRADE_ResetOffer();
// Proposes the offer prepared here (ACTION_OPEN_TRADE); when the host then
// names the sender the trade's editor, the stored items and the submission
// leave. Only an offer proposed here is sent.
void UDTRADE_Propose();
extern std::int32_t trade_proposed_here;
// An offer is set up here: leaving the screen and coming back keeps it.
bool UDTRADE_OfferSetUp();

// The stored items. Storing replaces an item of the same identity (any cash
// item; a lot or jail card for the same receiver; a deal for the same
// receiver and lot mask); a deal of 0 uses removes its match. A deal's uses
// are capped so that with the receiver's live deal they come to at most 99
// (the caller's item is changed too).
TradeStoreResult UDTRADE_StoreTradeItem(GameMessage* item);
// The uses a deal item of the kind may carry to the receiver: within
// -99..99, and at most 99 with the receiver's live deal on the same lots.
std::int32_t UDTRADE_CapDealUses(std::int32_t receiver, std::int32_t kind, std::int32_t lot_mask, std::int32_t uses);
// Removes item index; the items after it move up, so the list keeps the
// order the items were stored in.
void UDTRADE_RemoveTradeItem(int index);
// Removes every lot or jail card item of that kind and value.
void UDTRADE_TakeBackItem(std::int32_t kind, std::int32_t value);
// Deal items settled by the lots of the trade itself: an item granting a
// deal on lots that end with its receiver goes, and with it the item of its
// pair (a live deal handed over: the same kind and lots, the seats swapped,
// negative uses), so the holder keeps those uses. after_lots: the lot masks
// of proposer and partner after the trade.
void UDTRADE_DropSettledDeals(const std::int32_t after_lots[2]);
// Posts every stored item to the host, first to last.
void UDTRADE_SendTradeItems();

// The screen's redraw (below the protocol: leaving the screen when a party
// left the game).
void UDTRADE_Redraw();
// The offer drawn again as it stands (an amount as it is typed), the popups left as they are.
void UDTRADE_DrawOffer();

// ---- What the screen shows, derived from the game's copy and the offer ----

// The four deed areas and their origins; two more stacks hold each party's
// lots after the trade (never drawn: they tell which deed moves).
enum TradeArea : int {
  TRADE_AREA_PROPOSER_HOLDS = 0,
  TRADE_AREA_PARTNER_HOLDS = 1,
  TRADE_AREA_PROPOSER_OFFERS = 2,
  TRADE_AREA_PARTNER_OFFERS = 3,
  TRADE_STACK_PROPOSER_AFTER = 4,
  TRADE_STACK_PARTNER_AFTER = 5,
  TRADE_AREAS = 4,
  TRADE_STACKS = 6,
};
constexpr int TRADE_AREA_W = 200, TRADE_AREA_H = 225;
constexpr int TRADE_DEED_W = 36, TRADE_DEED_H = 42;
constexpr int TRADE_COLUMN_GROUPS = 11;
constexpr int TRADE_STACK_SQUARES = 42;
extern const std::int32_t trade_area_origin[TRADE_AREAS][2];

struct DeedStack {
  std::int16_t id = 0;
  std::int16_t dirty = 0;
  std::int16_t group_column[TRADE_COLUMN_GROUPS][3] = {};
  std::int16_t column_count = -1;
  std::int32_t group_present[TRADE_COLUMN_GROUPS] = {};
  std::uint32_t picture[TRADE_STACK_SQUARES] = {};  // data ID, 0 none
  std::int32_t mortgaged_picture[TRADE_STACK_SQUARES] = {};
  std::int32_t moving[TRADE_STACK_SQUARES] = {};
  std::uint16_t label[TRADE_STACK_SQUARES] = {};
  std::int32_t rect[TRADE_STACK_SQUARES][4] = {};  // left, top, right, bottom from the area origin
  std::int32_t lots = 0;                           // the lot mask grouped, the deeds moving in with it
};
extern DeedStack trade_stacks[TRADE_STACKS];

// Deed pictures of a square's lot; 0 for a square that cannot be owned.
constexpr std::uint32_t TRADE_DEED_PICTURES = 0x305E6, TRADE_MORTGAGED_DEED_PICTURES = 0x305CA;
std::uint32_t UDTRADE_DeedPicture(int square, bool mortgaged);
// The strip slot (column x 3 + row) of a square's lot; -1 when it cannot be owned.
int UDTRADE_SquareSlot(int square);
void UDTRADE_InitStacks();
void UDTRADE_ClearStack(DeedStack* stack);
// The column groups with a deed of lot masks a or b, or moving in, numbered
// in column order.
void UDTRADE_GroupStack(std::int32_t a, std::int32_t b, DeedStack* stack);
// The square's deed rectangle and label offset in its stack.
void UDTRADE_GroupColumnLayout(DeedStack* stack, int slot, int square);

// State bits of a jail card and of a deal kind: held (a live deal received)
// by either party, or in the offer from either party.
enum TradeHoldBits : std::int32_t {
  TRADE_HELD_BY_PROPOSER = 1,
  TRADE_HELD_BY_PARTNER = 2,
  TRADE_OFFERED_BY_PROPOSER = 4,
  TRADE_OFFERED_BY_PARTNER = 8,
};
enum TradeDealFlag : int { TRADE_FLAGS_FUTURE_RENT = 0, TRADE_FLAGS_IMMUNITY = 1 };

// The trade as the screen shows it: each party's holdings and offer as lot
// masks (unmortgaged and mortgaged), the jail cards' and deals' state bits,
// the offered cash and each party's cash after the trade.
struct TradeView {
  std::int32_t holds[2] = {}, holds_mortgaged[2] = {};
  std::int32_t offers[2] = {}, offers_mortgaged[2] = {};
  std::int32_t jail_card_state[GAME_DECKS] = {};
  std::int32_t deal_flags[2] = {};
  std::int32_t cash_offered[2] = {};
  std::int32_t cash_after[2] = {};
  std::int32_t lots_after[2] = {};  // every lot each party has after the trade
};
// Derives the view (and drops the deal items the trade's own lots settle,
// which needs the lots after the trade).
TradeView UDTRADE_ComputeView();
extern TradeView trade_view;
