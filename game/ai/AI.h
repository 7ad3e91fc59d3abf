// The computer players: the seats this machine plays by computer, the pacing
// of their actions, their answers to the host's prompts and their unprompted
// plans. They read mirror_game_state and act only by posting actions.
#pragma once
#include <cstdint>

#include "game/ai/AIQueries.h"
#include "game/ai/AIStrategy.h"
#include "game/core/GameMessage.h"
#include "game/core/GameState.h"
#include "game/core/MemBlock.h"
#include "game/core/MessageViews.h"

// An action waiting out its pause, or held until the seat's raise-cash
// session is open. It owns its blob until it is posted or dropped.
struct PacedAction {
  std::int32_t type = 0;  // also the code of the last action posted for the seat
  std::uint8_t from = 0;
  std::uint8_t to = 0;
  std::int32_t i0 = 0, i1 = 0, i2 = 0, i3 = 0;
  std::uint8_t text[GAME_MESSAGE_TEXT_BYTES] = {};
  std::int32_t text_length = 0;  // 0: text is a wide string (or none)
  bool has_text = false;
  MemBlock blob = nullptr;
  std::int32_t delay = 0;  // AI ticks left; 0: not waiting
};

struct AIControlBlock {
  std::int32_t outstanding = 0;
  GameMessage reminder;
  PacedAction paced;
  PacedAction deferred;
  std::int32_t deferred_held = 0;
  std::int32_t in_debt = 0;
  std::uint32_t last_remark_time = 0;
  std::int32_t counters_made = 0;
  float best_trade_score = 0;
  std::int32_t traded_lots_seen[GAME_MAX_SEATS] = {};
  std::int32_t traded_lots_repeated[GAME_MAX_SEATS] = {};
  std::int32_t forget_turns = 0;
  std::int32_t last_building_lot = 0;
  std::int32_t debt_amount = 0;
  // AI ticks with actions counted in flight and none waiting here; a count
  // the host never answers is given up after AI_STALE_TICKS.
  std::int32_t stale_ticks = 0;
  // The last prompt passed over while something was in flight (code 0 none).
  GameMessage passed_prompt;
  // A raise-cash session was asked for and has not closed: a reminder that
  // the session would refuse waits for its close.
  std::int32_t session_asked = 0;
  // Turns left during which the seat makes no offer to each seat that turned
  // its last one down.
  std::int32_t offer_pause_turns[GAME_MAX_SEATS] = {};
};
constexpr std::int32_t AI_STALE_TICKS = 8;
// Turns of the game (any seat's) after a rejection before the seat offers the
// seat that rejected it anything again.
constexpr std::int32_t AI_TURNS_BEFORE_OFFERING_AGAIN = 6;

extern AIControlBlock ai_control[GAME_MAX_SEATS];

// Module state (one per machine).
extern std::int32_t ai_auction_open;
extern std::int32_t ai_auction_bid;
extern std::int32_t ai_auction_bidder;
extern std::int32_t ai_auction_lot;
extern std::int32_t ai_bid_outstanding;
extern std::int32_t ai_buy_prompt_seat;
extern std::int32_t ai_buy_prompt_lot;
extern std::int32_t ai_roll_prompt_seat;
extern std::uint32_t ai_roll_prompt_time;
extern std::uint32_t ai_quiet_since;
extern std::int32_t ai_raise_cash_seat;
extern std::int32_t ai_received_lots_busy;
extern std::int32_t ai_shortage_offer_open;
extern std::int32_t ai_placing_building;
extern std::int32_t ai_trade_stage;
extern std::int32_t ai_trade_author;
extern std::int32_t ai_trade_editor;
extern std::int32_t ai_trade_open_seen;
extern std::int32_t ai_review_seen;
extern std::int32_t ai_turn_counts[GAME_MAX_SEATS];
extern std::int32_t ai_auction_bidders;  // seat mask of the running auction's bidders

// The computer players' millisecond clock (the tick count unless a test or
// the series drives it).
using AI_ClockFunction = std::uint32_t (*)();
void AI_SetClock(AI_ClockFunction clock);
std::uint32_t AI_Now();

// The game core's link to the computer players is installed by the program
// and by tests that play with them.
void AI_InstallLink();

// Seats and pacing.
int AI_Reset();
void AI_ResetTurnState();
int AI_QueueAction(int type, std::uint8_t seat, std::uint8_t to, std::int32_t i0 = 0, std::int32_t i1 = 0,
                   std::int32_t i2 = 0, std::int32_t i3 = 0, const void* text = nullptr, std::int32_t length = 0,
                   MemBlock blob = nullptr);
// An action with a view's values (of at most four: the pacing keeps four).
template <GameMessageView V>
int AI_QueueAction(int type, std::uint8_t seat, std::uint8_t to, const V& values) {
  static_assert(sizeof(V) <= 4 * sizeof(std::int32_t), "a paced action keeps four values");
  const GameMessage m = GAME_Make(type, seat, to, values);
  return AI_QueueAction(type, seat, to, m.i0, m.i1, m.i2, m.i3);
}
template <GameMessageCodeView V>
int AI_QueueAction(std::uint8_t seat, std::uint8_t to, const V& values) {
  return AI_QueueAction(V::kCode, seat, to, values);
}
bool AI_IsActionPaced(const GameState& state, int type, int seat);
std::int32_t AI_GetActionPause(int type, int seat);
void AI_Tick();
bool AI_PlanTurn(const GameState& state, int seat);
bool AI_HasPendingDebt(const GameState& state, int seat);
void AI_SendRoll(int seat);
void AI_SendEndTurn(int seat);
void AI_SendResolve(int seat);
void AI_OnActionResult(const GameMessage* message);
void AI_OnPromptRaiseCash(int seat);
bool AI_IsComputerSeat(int seat);

// Notifications.
void AI_HandleNotification(const GameMessage* message);
void AI_OnPromptRoll(int seat);
void AI_OnPromptEndTurn(int seat);

// Attitudes and the seat blob.
void AI_UpdateAttitudes();
void AI_SendStrategySnapshots(std::uint32_t seat_mask);
void AI_LoadStrategySnapshot(const GameMessage* message);

// Cash, mortgages and houses.
std::int32_t AI_SpendableCash(const GameState& state, int seat, bool cash_only);
bool AI_RaiseCashStep(GameState& state, int seat, bool with_houses, bool whole_groups_ready, bool apply);
void AI_SimSellHouse(GameState& state, const int* squares, int count, int square);
void AI_SellHouse(const GameState& state, int seat, int square, bool remember);
bool AI_WantsUnmortgage(const GameState& state, int seat);
std::int32_t AI_Unmortgage(GameState& state, int seat, bool estatories_only, bool apply);
int AI_CanBuyHouses(const GameState& state, int seat);
bool AI_BuyHouses(const GameState& state, int seat, int flags);
// Places a building won at auction on the best of the allowed lots (a mask
// of lot bits) the seat owns; false when none is.
bool AI_PlaceWonBuilding(const GameState& state, int seat, std::int32_t allowed);
bool AI_SimBuyHouse(GameState& copy, int seat);
// The same, for a caller that holds the seat's lot mask (buying changes no owner).
bool AI_SimBuyHouse(GameState& copy, int seat, std::int32_t mask);
bool AI_UnmortgageForBuilding(const GameState& state, int seat, int square);
void AI_SimSettleDebts(GameState& copy);
void AI_OnPromptPay(int seat, int payee, std::int32_t amount);
void AI_OnPromptReceivedLots(int seat, std::int32_t lot_mask);
void AI_OnBuildingShortage(std::uint32_t seat_mask, std::int32_t count, int building_seat);
std::int32_t AI_SpendableAfterBuilding(const GameState& state, int seat);

constexpr int AI_BUY_HOTELS_ONLY = 1;
constexpr int AI_BUY_NO_HOTELS = 2;
constexpr int AI_BUY_NOT_NORMAL = 4;

// Buying, jail, auctions and bids.
bool AI_DecideBuy(const GameState& state, int seat, int square);
void AI_OnPromptBuy(int seat, int square, std::int32_t price);
int AI_GroupCompletion(const GameState& state, int square, int excluded, int buyer);
int AI_CoalitionForGroup(const GameState& state, int seat, std::int32_t group_mask, std::uint8_t* seats, int count);
// The same judged with the given lot mask of every seat.
int AI_CoalitionForMasks(const std::int32_t* masks, int seat, std::int32_t group_mask, std::uint8_t* seats, int count);
// Whether that search would find any partners.
bool AI_CoalitionExists(const std::int32_t* masks, int seat, std::int32_t group_mask, const std::uint8_t* seats,
                        int count);
bool AI_CanCompleteByTrade(const GameState& state, int seat, int excluded);
bool AI_EstatoryUnchallenged(const GameState& state, int seat);
int AI_JailChoice(const GameState& state, int seat, bool may_roll, bool can_pay, bool holds_card);
void AI_OnPromptJail(int seat, bool may_roll, bool can_pay, bool holds_card);
int AI_IncomeTaxChoice(const GameState& state, int seat);
void AI_OnPromptIncomeTax(int seat);
void AI_OnRules(const GameMessage* message);
bool AI_AuctionBid(const GameState& state);
std::int32_t AI_BidFor(const GameState& state, int seat, int lot, std::int32_t bid, int bidder);
std::int32_t AI_WorthOutbidding(const GameState& state, int seat, int lot, std::int32_t bid, int bidder);
std::int32_t AI_WeightedWorth(const GameState& state, int seat, int strategy_seat);
// What the lot adds to the seat's weighted worth: the most it bids for a lot
// that completes no group.
std::int32_t AI_LotValuation(const GameState& state, int seat, int lot);
// The seats' odds of winning judged by the strategy seat's parameters; with
// out, every seat's odds are written and 0 returned.
float AI_WinOdds(const GameState& state, int seat, int strategy_seat, float* out);
// The seat's strategic position with the group weights of its own money.
double AI_PositionValue(const GameState& state, int seat, int strategy_seat);
