// Trades of the computer players: the offers they score on copies of the
// game state, the cash they balance, the proposals they make, and how they
// follow, answer and counter the trade on the table.
#pragma once
#include <cstdint>

#include "game/ai/AIStrategy.h"
#include "game/core/GameState.h"

// One seat's side of an offer.
struct TradeShare {
  std::int32_t lots_given = 0;
  std::int32_t lots_received = 0;
  std::int32_t cash_in = 0;
  std::int32_t cash_out = 0;
  std::int32_t jail_given[GAME_DECKS] = {};
  std::int32_t jail_received[GAME_DECKS] = {};

  bool operator==(const TradeShare&) const = default;
};

struct TradeOffer {
  TradeShare share[GAME_MAX_SEATS];

  bool operator==(const TradeOffer&) const = default;
};

// A rent deal of the trade on the table.
struct AITradeDeal {
  std::int32_t lot_mask = 0;
  std::uint8_t grantor = 0;
  std::uint8_t receiver = 0;
  std::uint8_t uses = 0;  // 0: a free entry
  std::int32_t kind = 0;  // TRADE_ITEM_IMMUNITY or TRADE_ITEM_FUTURE_RENT
};

extern TradeOffer ai_tracked_offer;
extern TradeOffer ai_scratch_offer;
extern AITradeDeal ai_trade_deals[GAME_DEALS];
// Cash of the trade on the table by payer and payee; the tracked offer's
// cash is its net per seat.
extern std::int32_t ai_tracked_cash[GAME_MAX_SEATS][GAME_MAX_SEATS];
extern std::int32_t ai_countering;
extern std::int32_t ai_counter_seat;
extern std::int32_t ai_counter_pending;

// Group ranking by the money a seat has (rows: colour groups).
constexpr int AI_ODDS_COLUMNS = 21;
extern const double ai_group_odds[8][AI_ODDS_COLUMNS];
int AI_MoneyColumn(std::int32_t money);
// The eight colour groups by key: 0 ascending, 1 descending, 2 random.
void AI_OrderGroups(std::int32_t money, int out[8], int type);

// Evaluation.
void AI_ApplyOffer(GameState& copy, const TradeOffer& offer);
bool AI_ShareHasItems(const TradeShare& share);
bool AI_OfferHasItems(const TradeOffer& offer, int seat);
int AI_UnownedInGroup(const GameState& state, int seat, int square);
int AI_CountGroupsTouched(std::int32_t mask);
// The seat's strategic position; column is the money column of its group weights.
double AI_PositionValue(const GameState& state, int seat, int strategy_seat, int column, int* estatories,
                        double* estatory_sum);
double AI_EvaluateTradeEffect(const GameState& before, const GameState& after, int seat, int strategy_seat,
                              const TradeOffer& offer, bool give_away);
float AI_EvaluateOffer(const GameState& state, int seat, int strategy_seat, const TradeOffer& offer);
// The untraded side of an evaluation, made once for many offers on one state.
struct AITradeBase {
  GameState before;
  float odds_before[GAME_MAX_SEATS] = {};
  int strategy_seat = SEAT_NONE;
};
void AI_PrepareTradeBase(const GameState& state, int strategy_seat, AITradeBase& base);
float AI_EvaluateOfferFrom(const AITradeBase& base, int seat, const TradeOffer& offer);
void AI_EvaluateOfferForAllFrom(const AITradeBase& base, const std::uint8_t* seats, int count, const TradeOffer& offer,
                                float* scores, bool give_away);

// Cash balancing and offer checks.
double AI_AttitudeFactor(int seat, int other);
std::int32_t AI_ReceivedMortgageCost(const GameState& state, std::int32_t mask);
bool AI_BalanceCash(const GameState& state, int seat, const std::uint8_t* partners, int count, TradeOffer& offer,
                    std::int32_t range, bool give_away);
bool AI_OfferIsValid(const GameState& state, const TradeOffer& offer);
void AI_MakeOfferValid(const GameState& state, TradeOffer& offer);
// Cash in and out of every seat reduced to the one side that remains.
void AI_NetCash(TradeOffer& offer);

// Attitudes and trade memory.
void AI_ObserveTrade(int author, int observed, bool accepted);
void AI_RememberTrade(int seat, int other, const TradeOffer& offer);
std::int32_t AI_TradeRemembered(int seat, int other, const TradeOffer& offer, int times);
void AI_AgeTradeMemory(int seat);

// Proposals.
constexpr int AI_TRADE_RAISING_CASH = 1;
constexpr int AI_TRADE_ANY_PARTNER = 2;
constexpr int AI_TRADE_FOR_DEBT = 4;
constexpr int AI_TRADE_NO_GROUPS = 8;
bool AI_WantsToTrade(const GameState& state, int seat, int flags);
bool AI_ProposeTrade(const GameState& state, int seat, int flags, int excluded);
int AI_FreeTradeSlot(int seat);
int AI_TradeMood(const GameState& state, int seat);
bool AI_NeedsGiveAway(const GameState& state, int seat);
int AI_RichestOpponent(const GameState& state, int seat);
bool AI_AddGroupFromPool(const GameState& state, int seat, std::int32_t& pool, int rule, TradeOffer& offer);
bool AI_AddOfferItem(const GameState& state, const GameState& copy, int receiver, int asking, std::int32_t& pool,
                     int kind, TradeOffer& offer, const std::int32_t* masks, bool descending);
bool AI_BuildOffer(const GameState& state, int seat, int flags, int excluded, TradeOffer& offer);
// Opens the trade of ai_scratch_offer (or, in a trade open, sends its items).
// A proposal (not reviewing, not for a debt) that the person at this machine
// would be interrupted by waits instead (AI_PostWaitingOffer).
bool AI_PostTrade(const GameState& state, int seat, bool reviewing, int flags = 0);
// The seat whose offer waits for the person at this machine (SEAT_NONE none).
extern std::int32_t ai_waiting_offer_seat;
// Opens the waiting offer of the seat once the person is free and no trade
// is open; drops it when it no longer holds. True when it was sent.
bool AI_PostWaitingOffer(const GameState& state, int seat);
// The host's answer to opening a trade: a waiting offer it refused waits again
// (a few times).
void AI_OnOpenTradeResult(int seat, bool accepted);
// No offer waits (a new or loaded game).
void AI_ForgetWaitingOffer();
// The seat makes no offer to the other now (a rejection not long ago).
bool AI_OfferPaused(int seat, int other);
// A test aid ("-testoffer"): once a game, the first computer seat to plan
// offers the first person's seat at this machine the lot's price in cash for
// that seat's first lot without buildings, so that a test sees an offer to
// the person by construction. Off unless set; a game's set-up (a new or a
// loaded game) arms it.
void AI_SetTestOffer(bool on);
[[nodiscard]] bool AI_TestOfferArmed();
void AI_ArmTestOffer();
// The seat's test offer posted; false when the aid is off or spent, or the
// offer cannot be made now.
bool AI_MakeTestOffer(const GameState& state, int seat);
// The host's answer to the seat's opening of a trade: the test offer is
// spent once the host opened it, and made again at a later plan if refused.
void AI_OnTestOfferOpened(int seat, bool ok);
int AI_FirstCashReceiver(const TradeOffer& offer);

// Stalemates: when no lot has changed hands for a while (every group split,
// say), each seat's trade minimums and the odds a trade may cost it give way
// a little more every round, seats holding an estatory are asked and ask for
// group trades, and no seat holds back hotels for a bank short of houses,
// until a lot moves again.
// Rounds without a lot changing hands before the minimums give way, the
// points they give a round after that, and the most they give: a trade that
// costs the seat more than its hard refusal (-50) stays refused.
constexpr int AI_STALEMATE_GRACE_ROUNDS = 20;
constexpr float AI_STALEMATE_POINTS_PER_ROUND = 1.0f;
constexpr float AI_STALEMATE_MOST_POINTS = 40.0f;
extern std::int32_t ai_turns_unchanged;
void AI_ResetStalemate();
// At every turn start: counts it, or starts again when an owner changed.
void AI_CountUnchangedTurns(const GameState& state);
// Rounds of play (turn starts per seat still playing) without a lot moving.
int AI_UnchangedRounds(const GameState& state);
bool AI_InStalemate(const GameState& state);
// Points by which the trade minimums have given way (0 outside a stalemate).
float AI_StalemateAllowance(const GameState& state);
// A minimum of the seat's strategy less that allowance.
float AI_TradeMinimum(const GameState& state, float minimum);
// The odds of winning the strategy gives up at most in a trade, plus the
// allowance counted in odds at its ODDS OF WINNING FACTOR.
double AI_TradeOddsLoss(const GameState& state, const AIStrategy& strategy);

// Tracking and answers.
void AI_ClearTradeTracking();
void AI_OnTradeItem(int kind, std::int32_t value, int giver, int receiver, std::int32_t mask);
bool AI_SeatInDeal(int seat);
void AI_OnTradeReview(std::uint32_t mask);
void AI_OnTradeEditor(int seat);
void AI_OnTradeClosed();
bool AI_AnswerTrade(const GameState& state, int seat, bool reviewing);
