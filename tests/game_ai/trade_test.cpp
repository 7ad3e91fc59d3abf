#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include "game/ai/AI.h"
#include "game/ai/AITrade.h"
#include "game/core/Presentation.h"
#include "game/rules/Cards.h"
#include "game/rules/RuleSaveGame.h"
#include "series_fixture.h"

namespace {

// Computer seats playing the shipped level-3 strategies on small boards.
class Trades : public SeriesTest {
 protected:
  void SetUp() override {
    SeriesTest::SetUp();
    mirror_game_state = Board(3);
  }
  static void Player(int seat, int token) {
    computer_seats[seat] = seat_is_local[seat] = 1;
    ASSERT_EQ(AI_LoadStrategyFile(seat, token, 3), 1);
  }
  // Every street owned, no group whole: seats 0 and 1 would each complete
  // a group by trading (light blue for seat 0, brown for seat 1).
  static GameState Streets() {
    GameState g = Board(3);
    Own(g, 0, {1, 6, 8, 11, 24});
    Own(g, 1, {3, 9, 13, 19, 26, 27, 34, 37});
    Own(g, 2, {14, 16, 18, 21, 23, 29, 31, 32, 39});
    return g;
  }
  static TradeOffer Swap(int giver, int receiver, std::initializer_list<int> lots, std::int32_t cash) {
    TradeOffer o;
    for (int q : lots) {
      o.share[giver].lots_given |= lot_bit_table[q];
      o.share[receiver].lots_received |= lot_bit_table[q];
    }
    o.share[receiver].cash_out = cash;
    o.share[giver].cash_in = cash;
    return o;
  }
  // Three level-3 seats on Streets(); seat 0 offers nothing but cash for what
  // it asks (seat 1's lot 9).
  static void CashForLightBlue() {
    Player(0, 0);
    Player(1, 1);
    Player(2, 2);
    for (TradeBand& b : ai_strategies[0].bands) b.group_rule = b.lot_rounds = b.rail_utility_rounds = 0;
    mirror_game_state = Streets();
  }
  static std::int32_t Net(const TradeOffer& o, int seat) { return o.share[seat].cash_in - o.share[seat].cash_out; }
  // Seat 0's trade, a lot of seat 1's for 1, put to seat 1 (which counters
  // whatever scores too low) for review.
  static void ReviewTooLowToAccept() {
    Player(1, 1);
    mirror_game_state = Streets();
    ai_strategies[1].probability_countering = 1.0f;
    mirror_game_state.trade_open = 1;
    Notify(NOTIFY_TRADE_OPEN, 0);
    Notify(NOTIFY_TRADE_ITEM, 1, 0, TRADE_ITEM_LOT, 9);
    Notify(NOTIFY_TRADE_ITEM, 0, 1, TRADE_ITEM_CASH, 1);
    Notify(NOTIFY_TRADE_REVIEW, 0b010, 0b011);
  }
};

TEST_F(Trades, ASeatProposesTheTradeThatCompletesItsGroupAndPaysThePartner) {
  CashForLightBlue();
  ASSERT_TRUE(AI_ProposeTrade(mirror_game_state, 0, 0, SEAT_NONE));
  EXPECT_EQ(Codes(Sent()), std::vector<int>{ACTION_OPEN_TRADE});
  EXPECT_EQ(ai_trade_stage, 1);
  EXPECT_EQ(ai_scratch_offer.share[0].lots_received, lot_bit_table[9]);
  EXPECT_EQ(ai_scratch_offer.share[1].lots_given, lot_bit_table[9]);
  EXPECT_GT(Net(ai_scratch_offer, 1), 0) << "the partner is paid";
  EXPECT_EQ(Net(ai_scratch_offer, 0), -Net(ai_scratch_offer, 1));

  // Once the host hands it the trade, the items go out and the trade is submitted.
  Result(ACTION_OPEN_TRADE, 1, 0);
  mirror_game_state.trade_open = 1;
  Notify(NOTIFY_TRADE_OPEN, 0);
  Notify(NOTIFY_TRADE_EDITOR, 0);
  const std::vector<GameMessage> sent = Sent();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0].code, ACTION_SET_TRADE_ITEM);
  EXPECT_EQ(std::vector<int>({sent[0].i0, sent[0].i1, sent[0].i2, sent[0].i3}),
            std::vector<int>({0, 1, TRADE_ITEM_CASH, Net(ai_scratch_offer, 1)}));
  EXPECT_EQ(std::vector<int>({sent[1].i0, sent[1].i1, sent[1].i2, sent[1].i3}),
            std::vector<int>({1, 0, TRADE_ITEM_LOT, 9}));
  EXPECT_EQ(sent[2].code, ACTION_SUBMIT_TRADE);
  EXPECT_EQ(sent[2].i0, 0);
  EXPECT_EQ(ai_trade_stage, 4);
}


TEST_F(Trades, GivingAWholeGroupToARivalForTooLittleIsRefused) {
  Player(0, 0);
  Player(1, 1);
  mirror_game_state = Streets();
  ai_strategies[1].probability_countering = 0.0f;  // answers without countering
  const struct {
    std::int32_t cash;
    bool refused;
  } cases[] = {{1, true}, {50, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cash);
    AI_ClearTradeTracking();
    ai_control[1] = AIControlBlock{};
    mirror_game_state.trade_open = 1;
    ai_trade_author = ai_trade_editor = 0;
    Notify(NOTIFY_TRADE_ITEM, 1, 0, TRADE_ITEM_LOT, 9);
    Notify(NOTIFY_TRADE_ITEM, 0, 1, TRADE_ITEM_CASH, c.cash);
    EXPECT_LT(AI_EvaluateOffer(mirror_game_state, 1, 1, ai_tracked_offer), ai_strategies[1].minimum_evaluation_benefit);
    Notify(NOTIFY_TRADE_REVIEW, 0b010, 0b011);
    const std::vector<GameMessage> sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].code, ACTION_ANSWER_TRADE);
    EXPECT_EQ(sent[0].i0, c.refused ? 0 : 1);
  }
}

TEST_F(Trades, ASeatWithNothingInTheTradeAcceptsAndKeepsTheOutcome) {
  Player(2, 2);
  mirror_game_state = Streets();
  mirror_game_state.trade_open = 1;
  Notify(NOTIFY_TRADE_ITEM, 1, 0, TRADE_ITEM_LOT, 9);
  Notify(NOTIFY_TRADE_REVIEW, 0b100, 0b011);
  const std::vector<GameMessage> sent = Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(std::vector<int>({sent[0].code, sent[0].i0, sent[0].i1}), std::vector<int>({ACTION_ANSWER_TRADE, 1, 3}));
}

// A review that scores too low is countered: the counter goes out as a new
// trade, its items follow when the host hands it the editing, and the cash it
// settles stays within what the halving steps can move.
TEST_F(Trades, ACounterOfferBalancesItsCashWithinTheSteps) {
  Player(0, 0);
  ReviewTooLowToAccept();
  EXPECT_EQ(Codes(Sent()), std::vector<int>{ACTION_OPEN_TRADE});
  EXPECT_EQ(ai_counter_pending, 1);
  const TradeOffer counter = ai_scratch_offer;
  EXPECT_TRUE(AI_OfferIsValid(mirror_game_state, counter));
  EXPECT_GE(AI_EvaluateOffer(mirror_game_state, 1, 1, counter),
            AI_EvaluateOffer(mirror_game_state, 1, 1, ai_tracked_offer));
  // Steps of 1250, 625, ... 4 and a last 5, bent by the attitude factor of at most the hostile band's.
  double factor = 0;
  for (const TradeBand& b : ai_strategies[1].bands) factor = std::max(factor, b.factor);
  EXPECT_LE(std::abs(Net(counter, 1)), static_cast<int>(2497 * factor) + 2);
  EXPECT_EQ(Net(counter, 0) + Net(counter, 1), 0);
  Result(ACTION_OPEN_TRADE, 1, 1);
  EXPECT_EQ(ai_counter_pending, 0);
  Notify(NOTIFY_TRADE_OPEN, 1);
  Notify(NOTIFY_TRADE_ITEM, 1, 0, TRADE_ITEM_LOT, 9);
  Notify(NOTIFY_TRADE_ITEM, 0, 1, TRADE_ITEM_CASH, 1);
  Notify(NOTIFY_TRADE_EDITOR, 1);
  const std::vector<GameMessage> sent = Sent();
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.back().code, ACTION_SUBMIT_TRADE);
  EXPECT_EQ(sent.back().i0, 0) << "a reviewing seat's counter is put to the vote";
}

// The balancing asks the best-off partner for halving steps while the
// seat's own score is short, and the attitude factor bends what was moved.
TEST_F(Trades, BalancingMovesHalvingStepsBentByTheAttitudeFactor) {
  Player(0, 0);
  Player(1, 1);
  mirror_game_state = Streets();
  mirror_game_state.seats[1].cash = 20000;
  ai_strategies[0].minimum_evaluation_benefit = 1e9f;  // never reached: every step is asked for
  const struct {
    double factor;
    std::int32_t paid;
  } cases[] = {{1.0, 2497}, {1.5, 2497 + 1248}, {0.5, 2497 - 1248}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.factor);
    for (TradeBand& b : ai_strategies[0].bands) b.factor = c.factor;
    TradeOffer o = Swap(0, 1, {1}, 0);
    o.share[1].lots_given = lot_bit_table[9];
    o.share[0].lots_received = lot_bit_table[9];
    const std::uint8_t partner[1] = {1};
    EXPECT_TRUE(AI_BalanceCash(mirror_game_state, 0, partner, 1, o, 2500, false));
    EXPECT_EQ(Net(o, 1), -c.paid);
    EXPECT_EQ(Net(o, 0), c.paid);
  }
  // A partner that cannot pay sinks the offer.
  for (TradeBand& b : ai_strategies[0].bands) b.factor = 1.0;
  mirror_game_state.seats[1].cash = 0;
  TradeOffer o = Swap(1, 0, {9}, 0);
  const std::uint8_t partner[1] = {1};
  EXPECT_FALSE(AI_BalanceCash(mirror_game_state, 0, partner, 1, o, 2500, false));
}

// What the partner must be able to pay: its cash and what its kept lots
// raise, less the interest on the mortgaged lots it receives.
TEST_F(Trades, BalancingAsksNoMoreThanThePartnerCanPay) {
  Player(0, 0);
  Player(1, 1);
  ai_strategies[0].minimum_evaluation_benefit = 1e9f;  // every step is asked for: 2497 in all
  for (TradeBand& b : ai_strategies[0].bands) b.factor = 1.0;
  const struct {
    bool mortgaged;  // lot 1, which the partner receives
    std::int32_t spare;
    bool balanced;
  } cases[] = {{false, 0, true}, {false, -1, false}, {true, 0, true}, {true, -1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.mortgaged ? "mortgaged, " : "") << c.spare);
    mirror_game_state = Streets();
    GameState& g = mirror_game_state;
    g.lots[1].mortgaged = c.mortgaged ? 1 : 0;
    TradeOffer o = Swap(0, 1, {1}, 0);
    o.share[1].lots_given = lot_bit_table[9];
    o.share[0].lots_received = lot_bit_table[9];
    const std::int32_t keeps = AI_SeatMask(g, 1) & ~lot_bit_table[9];
    g.seats[1].cash = 2497 - AI_RaisableValue(g, keeps, false, false) + AI_ReceivedMortgageCost(g, lot_bit_table[1]) +
                      c.spare;
    ASSERT_GT(g.seats[1].cash, 0);
    const std::uint8_t partner[1] = {1};
    EXPECT_EQ(AI_BalanceCash(g, 0, partner, 1, o, 2500, false), c.balanced);
    if (c.balanced) {
      EXPECT_EQ(Net(o, 1), -2497);
    }
  }
}

// Scores with one term at a time: the seat's own odds, its worth, and the
// position it gains less what its partner gains.
TEST_F(Trades, ATradeScoresTheSeatsGainsAgainstThePartners) {
  Player(0, 0);
  mirror_game_state = Streets();
  AIStrategy& st = ai_strategies[0];
  st.max_winning_factor_loss = 1e9f;
  auto only = [&](float odds, float cash, float position) {
    st.odds_of_winning_factor = odds;
    st.cash_factor = cash;
    st.property_strategic_factor = position;
  };
  const GameState& g = mirror_game_state;
  // Seat 0 completes light blue (6, 8, 9) with seat 1's lot 9.
  const TradeOffer completes = Swap(1, 0, {9}, 0);
  const TradeOffer gives_it_away = Swap(0, 1, {8}, 0);
  only(1, 0, 0);
  EXPECT_GT(AI_EvaluateOffer(g, 0, 0, completes), 0.0f) << "better odds score up";
  EXPECT_LT(AI_EvaluateOffer(g, 0, 0, gives_it_away), 0.0f) << "worse odds score down";
  only(0, 1, 0);
  EXPECT_GT(AI_EvaluateOffer(g, 0, 0, Swap(0, 1, {8}, 300)), AI_EvaluateOffer(g, 0, 0, Swap(0, 1, {8}, 0)))
      << "cash received scores up";
  // Lot 1 completes brown for seat 1 (it holds 3) but nothing for seat 2.
  only(0, 0, 1);
  EXPECT_LT(AI_EvaluateOffer(g, 0, 0, Swap(0, 1, {1}, 0)), AI_EvaluateOffer(g, 0, 0, Swap(0, 2, {1}, 0)))
      << "what the partner gains counts against the seat";
}

TEST_F(Trades, OffersAreValidWhenEveryPartyGivesAndReceives) {
  const struct {
    const char* what;
    TradeOffer offer;
    bool valid;
    bool valid_after_repair;
  } cases[] = {
      {"empty", TradeOffer{}, false, false},
      {"lot for cash", Swap(1, 0, {9}, 100), true, true},
      {"a gift", Swap(1, 0, {9}, 0), false, true},
      {"cash both ways nets to nothing",
       [] {
         TradeOffer o = Swap(1, 0, {9}, 100);
         o.share[0].cash_in = 100;
         o.share[1].cash_out = 100;
         return o;
       }(),
       false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(AI_OfferIsValid(mirror_game_state, c.offer), c.valid);
    TradeOffer repaired = c.offer;
    AI_MakeOfferValid(mirror_game_state, repaired);
    EXPECT_EQ(AI_OfferIsValid(mirror_game_state, repaired), c.valid_after_repair);
  }
}

// The tracked trade is what the table holds: cash by payer and payee,
// netted per seat, whatever order the items came in.
TEST_F(Trades, TheTrackedTradeNetsCashOfEveryPairAndEveryParty) {
  struct Item {
    int giver, receiver, kind;
    std::int32_t value;
  };
  const struct {
    const char* what;
    std::vector<Item> items;
    std::int32_t net[3];
    std::int32_t lots_received_by_1;
  } cases[] = {
      {"both ways, then changed", {{0, 1, 0, 100}, {1, 0, 0, 50}, {1, 0, 0, 80}}, {-20, 20, 0}, 0},
      {"cleared by the other way", {{0, 1, 0, 100}, {1, 0, 0, 0}}, {-100, 100, 0}, 0},
      {"three parties", {{0, 1, 0, 100}, {1, 2, 0, 30}, {2, 0, 0, 10}}, {-90, 70, 20}, 0},
      {"a lot moved and taken back", {{0, 1, 1, 6}, {0, 7, 1, 6}}, {0, 0, 0}, 0},
      {"a lot moved to another seat", {{0, 2, 1, 6}, {0, 1, 1, 6}}, {0, 0, 0}, lot_bit_table[6]},
      {"seats, squares and decks that cannot be",
       {{9, 1, 0, 100}, {0, 12, 0, 5}, {0, 1, 1, 77}, {0, 1, 2, 5}},
       {0, 0, 0},
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    AI_ClearTradeTracking();
    for (const Item& i : c.items) AI_OnTradeItem(i.kind, i.value, i.giver, i.receiver, 0);
    for (int s = 0; s < 3; ++s) EXPECT_EQ(Net(ai_tracked_offer, s), c.net[s]) << "seat " << s;
    EXPECT_EQ(ai_tracked_offer.share[1].lots_received, c.lots_received_by_1);
  }
  // Every deal entry taken: the next deal is not tracked.
  AI_ClearTradeTracking();
  for (int k = 0; k <= GAME_DEALS; ++k) AI_OnTradeItem(TRADE_ITEM_IMMUNITY, 1, 0, 1, k + 1);
  int used = 0;
  for (const AITradeDeal& d : ai_trade_deals) used += d.uses != 0;
  EXPECT_EQ(used, GAME_DEALS);
  EXPECT_TRUE(AI_SeatInDeal(1));
}

// An offer whose cash does not balance still goes out with an end: the
// payout stops when no payer is left.
// Seat 0's offer of cash for seat 1's lot 9 (completing its light blue group),
// put while the person at this machine is in the middle of something: it
// waits, the seat playing on, and goes out once the person is free; an opening
// the host refuses waits again; an offer that no longer holds is given up; a
// trade for a debt is not offered over the person's screen at all.
TEST_F(Trades, AnOfferWaitsWhileThePersonHereIsBusy) {
  CashForLightBlue();
  auto fresh = [] {
    AI_OnTradeClosed();
    AI_ForgetWaitingOffer();
    for (AIControlBlock& c : ai_control) c.outstanding = 0;
    for (AIStrategy& st : ai_strategies) std::fill(std::begin(st.trade_slot_timers), std::end(st.trade_slot_timers), 0);
    (void)Sent();
  };
  for (const std::uint32_t busy : {PERSON_DECIDES, PERSON_PICKS, PERSON_PANEL, PERSON_IN_MENU, PERSON_TRADES}) {
    SCOPED_TRACE(busy);
    fresh();
    person_busy = busy;
    EXPECT_FALSE(AI_ProposeTrade(mirror_game_state, 0, 0, SEAT_NONE)) << "the seat plays on";
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(ai_waiting_offer_seat, 0);
    EXPECT_FALSE(AI_WantsToTrade(mirror_game_state, 1, 0)) << "one offer waits at a time";
    EXPECT_FALSE(AI_PostWaitingOffer(mirror_game_state, 0));
    EXPECT_TRUE(Sent().empty());
    person_busy = 0;
    mirror_game_state.trade_open = 1;
    EXPECT_FALSE(AI_PostWaitingOffer(mirror_game_state, 0)) << "another trade goes first";
    mirror_game_state.trade_open = 0;
    ai_roll_prompt_seat = SEAT_NONE;
    AI_PlanTurn(mirror_game_state, 0);
    EXPECT_EQ(ai_waiting_offer_seat, 0) << "no roll prompt up: a moment the host may open no trade at";
    (void)Sent();
    ai_control[0].outstanding = 0;
    ai_roll_prompt_seat = 1;
    EXPECT_TRUE(AI_PlanTurn(mirror_game_state, 0));
    EXPECT_EQ(Codes(Sent()), std::vector<int>{ACTION_OPEN_TRADE});
    EXPECT_EQ(ai_waiting_offer_seat, SEAT_NONE);
    EXPECT_EQ(ai_trade_stage, 1);
  }
  ai_roll_prompt_seat = SEAT_NONE;
  // The host refuses the opening (no trade at that moment): the offer waits again.
  Result(ACTION_OPEN_TRADE, 0, 0);
  EXPECT_EQ(ai_waiting_offer_seat, 0);
  EXPECT_EQ(ai_trade_stage, 0);
  // Lot 9 changed hands meanwhile: the offer is given up, nothing sent.
  ai_control[0].outstanding = 0;
  mirror_game_state.lots[9].owner = 2;
  EXPECT_FALSE(AI_PostWaitingOffer(mirror_game_state, 0));
  EXPECT_EQ(ai_waiting_offer_seat, SEAT_NONE);
  EXPECT_TRUE(Sent().empty());
  mirror_game_state = Streets();
  fresh();
  person_busy = PERSON_PANEL;
  EXPECT_FALSE(AI_ProposeTrade(mirror_game_state, 0, AI_TRADE_RAISING_CASH | AI_TRADE_FOR_DEBT, SEAT_NONE));
  EXPECT_EQ(ai_waiting_offer_seat, SEAT_NONE) << "no trade for a debt waits";
  EXPECT_TRUE(Sent().empty());
  person_busy = 0;
}

// After seat 1 turns seat 0's offer down, seat 0 offers seat 1 nothing for
// AI_TURNS_BEFORE_OFFERING_AGAIN turns of the game, then may again.
TEST_F(Trades, ARejectedOfferIsNotMadeAgainToTheSameSeatForSomeTurns) {
  CashForLightBlue();
  AI_ObserveTrade(0, 1, false);
  ai_strategies[0].player_attitude[1] = 0;  // only the pause keeps seat 1 out
  auto offers_seat_1 = [] {
    AI_OnTradeClosed();
    for (AIControlBlock& c : ai_control) c.outstanding = 0;
    std::fill(std::begin(ai_strategies[0].trade_slot_timers), std::end(ai_strategies[0].trade_slot_timers), 0);
    (void)Sent();
    ai_scratch_offer = TradeOffer{};
    const bool made = AI_ProposeTrade(mirror_game_state, 0, 0, SEAT_NONE);
    return made && (ai_scratch_offer.share[1].lots_given | ai_scratch_offer.share[1].lots_received |
                    ai_scratch_offer.share[1].cash_in | ai_scratch_offer.share[1].cash_out) != 0;
  };
  for (int turn = 0; turn < AI_TURNS_BEFORE_OFFERING_AGAIN; ++turn) {
    SCOPED_TRACE(turn);
    EXPECT_FALSE(offers_seat_1());
    AI_UpdateAttitudes();
  }
  EXPECT_TRUE(offers_seat_1());
}

TEST_F(Trades, AnUnbalancedPayoutEnds) {
  Computer(0);
  mirror_game_state = Streets();
  mirror_game_state.trade_open = 1;
  ai_scratch_offer = Swap(1, 0, {9}, 0);
  ai_scratch_offer.share[1].cash_in = 300;  // nobody pays it
  ASSERT_TRUE(AI_PostTrade(mirror_game_state, 0, false));
  const std::vector<GameMessage> sent = Sent();
  EXPECT_EQ(Codes(sent), std::vector<int>({ACTION_SET_TRADE_ITEM, ACTION_SUBMIT_TRADE}));
}

// A computer player posts its offer as the changes against the marks of the
// game's copy. A trade turned down leaves its marks there until the host
// opens the next trade, whose items the host then sends afresh: the next
// offer of the same lot to the same seat still goes out whole.
TEST_F(Trades, AnOfferAfterATurnedDownTradeGoesOutWhole) {
  Computer(0);
  mirror_game_state = Streets();
  const auto deliver = [](int code, std::int32_t i0, std::int32_t i1 = 0, std::int32_t i2 = 0, std::int32_t i3 = 0) {
    const GameMessage m = GAME_MakeMessage(code, SEAT_HOST, SEAT_ALL, i0, i1, i2, i3, 0);
    GAME_UpdateMirror(&m);
  };
  deliver(NOTIFY_TRADE_OPEN, 0);
  deliver(NOTIFY_TRADE_ITEM, 1, 0, TRADE_ITEM_LOT, 9);
  deliver(NOTIFY_TRADE_ITEM, 0, 1, TRADE_ITEM_CASH, 120);
  deliver(NOTIFY_TRADE_CLOSED, TRADE_OUTCOME_REJECTED);
  deliver(NOTIFY_TRADE_OPEN, 0);  // the next trade, no items yet
  ai_scratch_offer = Swap(1, 0, {9}, 120);
  ASSERT_TRUE(AI_PostTrade(mirror_game_state, 0, false));
  bool lot = false, cash = false;
  for (const GameMessage& m : Sent()) {
    if (m.code != ACTION_SET_TRADE_ITEM) continue;
    lot |= m.i2 == TRADE_ITEM_LOT && m.i3 == 9 && m.i1 == 0;
    cash |= m.i2 == TRADE_ITEM_CASH && m.i3 == 120 && m.i1 == 1;
  }
  EXPECT_TRUE(lot) << "the lot goes out";
  EXPECT_TRUE(cash) << "the cash goes out";
}

// A counter's request to open a trade can reach the host after the trade it
// answers has closed: the host opens a new trade for the seat, which has
// nothing planned for it. Played against a host that passes the editing as
// asked, the seat must end that trade (or put items in it) within a few
// steps; handing the editing to itself would go on for ever.
TEST_F(Trades, ATradeOpenedAfterTheCounteredOneClosedEnds) {
  ReviewTooLowToAccept();
  ASSERT_EQ(Codes(Sent()), std::vector<int>{ACTION_OPEN_TRADE});
  // The reviewed trade closes before the host takes the request.
  mirror_game_state.trade_open = 0;
  Notify(NOTIFY_TRADE_CLOSED, TRADE_OUTCOME_REJECTED);
  Result(ACTION_OPEN_TRADE, 1, 1);
  mirror_game_state.trade_open = 1;
  Notify(NOTIFY_TRADE_OPEN, 1, 2);
  Notify(NOTIFY_TRADE_EDITOR, 1);
  bool ended = false;
  for (int step = 0; step < 20 && !ended; ++step) {
    const std::vector<GameMessage> sent = Sent();
    ASSERT_FALSE(sent.empty()) << "the editor acts, step " << step;
    for (const GameMessage& m : sent) {
      if (m.code == ACTION_SET_TRADE_ITEM || (m.code == ACTION_SUBMIT_TRADE && m.i0 != SUBMIT_TRADE_PASS)) {
        ended = true;
        continue;
      }
      ASSERT_EQ(m.code, ACTION_SUBMIT_TRADE);
      Result(ACTION_SUBMIT_TRADE, 1, 1);
      Notify(NOTIFY_TRADE_EDITOR, m.i1);
    }
  }
  EXPECT_TRUE(ended) << "the seat kept handing the editing on";
}

TEST_F(Trades, AThreePartyOfferPostsNothing) {
  Computer(0);
  mirror_game_state = Streets();
  TradeOffer three = Swap(1, 0, {9}, 0);
  three.share[0].lots_given = lot_bit_table[1];
  three.share[2].lots_received = lot_bit_table[1];
  three.share[2].cash_out = 100;
  three.share[1].cash_in = 100;
  for (int open : {0, 1}) {
    SCOPED_TRACE(open);
    mirror_game_state.trade_open = open;
    ai_scratch_offer = three;
    EXPECT_FALSE(AI_PostTrade(mirror_game_state, 0, false));
    EXPECT_TRUE(Sent().empty());
  }
  mirror_game_state.trade_open = 0;
  ai_scratch_offer = Swap(1, 0, {9}, 100);
  EXPECT_TRUE(AI_PostTrade(mirror_game_state, 0, false)) << "two parties go out";
  EXPECT_EQ(Codes(Sent()), std::vector<int>{ACTION_OPEN_TRADE});
}

TEST_F(Trades, TheAttitudeFactorBlendsTheBandsAroundTheAttitude) {
  Computer(0);
  AIStrategy& st = ai_strategies[0];
  for (int k = 0; k < AI_TRADE_BANDS; ++k) st.bands[k].factor = 1.0 + 0.1 * k;
  const struct {
    float attitude;
    double factor;
  } cases[] = {
      {-5.0f, 1.0},                       // below -1: the lowest band alone
      {-0.95f, 1.0},                      // still band 0
      {-0.25f, 0.75 * 1.7 + 0.25 * 1.6},  // band 7, three quarters of the way
      {0.0f, 1.9},                        // band 10 by a weight of 0: band 9
      {0.25f, 0.25 * 2.2 + 0.75 * 2.1},   // band 12
      {5.0f, 0.999 * 2.9 + 0.001 * 2.8},  // above 1: band 19
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.attitude);
    st.player_attitude[1] = c.attitude;
    EXPECT_NEAR(AI_AttitudeFactor(0, 1), c.factor, 1e-6);
  }
}

TEST_F(Trades, TheReceiverOfMortgagedLotsPaysTheHostsInterest) {
  GameState g = Streets();
  g.lots[6].mortgaged = g.lots[8].mortgaged = 1;
  const std::int32_t mortgages = lot_info_table[6].mortgage + lot_info_table[8].mortgage;
  for (std::int32_t interest : {0, 10, 25}) {
    g.rules.mortgage_interest = interest;
    EXPECT_EQ(AI_ReceivedMortgageCost(g, lot_bit_table[6] | lot_bit_table[8] | lot_bit_table[1]),
              (mortgages * interest + 50) / 100);
  }
}

TEST_F(Trades, OddsStayFiniteAndSumToOneForAnyBoard) {
  Player(0, 0);
  const struct {
    const char* what;
    std::int32_t cash[3];
  } cases[] = {
      {"even", {1500, 1500, 1500}},
      {"all deep in debt", {-2000000000, -2000000000, -2000000000}},
      {"one far ahead", {2000000000, -2000000000, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    GameState g = Streets();
    for (int s = 0; s < 3; ++s) g.seats[s].cash = c.cash[s];
    float odds[GAME_MAX_SEATS];
    AI_WinOdds(g, SEAT_NONE, 0, odds);
    float sum = 0;
    for (int s = 0; s < 3; ++s) {
      EXPECT_TRUE(std::isfinite(odds[s]));
      sum += odds[s];
    }
    EXPECT_NEAR(sum, 1.0f, 1e-5f);
    EXPECT_TRUE(std::isfinite(AI_EvaluateOffer(g, 0, 0, Swap(1, 0, {9}, 10))));
  }
}

TEST_F(Trades, AttitudesDriftTowardTheNeutralValue) {
  Computer(0);
  AIStrategy& st = ai_strategies[0];
  st.turns_before_forgetting = 100;
  st.attitude_neutral = 0.0f;
  st.attitude_change_per_tick = 0.0f;
  st.player_attitude[1] = 0.35f;
  for (int turn = 0; turn < 5; ++turn) Notify(NOTIFY_TURN_START, 0);
  EXPECT_FLOAT_EQ(st.player_attitude[1], 0.35f) << "no drift";
  st.attitude_change_per_tick = 0.1f;
  const float expected[] = {0.25f, 0.15f, 0.05f, -0.05f, 0.05f, -0.05f};
  for (float e : expected) {
    Notify(NOTIFY_TURN_START, 0);
    EXPECT_NEAR(st.player_attitude[1], e, 1e-5f);
  }
}

TEST_F(Trades, TradesMoveAttitudesUnlessTheSeatHasARentDeal) {
  Player(0, 0);
  Player(1, 1);
  Player(2, 2);  // an observer
  mirror_game_state = Streets();
  AIStrategy& st0 = ai_strategies[0];
  const float lost = st0.attitude_lost_rejecting;
  // Seat 0 proposed, seat 1 turned it down: the author thinks less of it.
  ai_trade_author = 0;
  AI_ClearTradeTracking();
  AI_OnTradeItem(TRADE_ITEM_LOT, 9, 1, 0, 0);
  AI_OnTradeItem(TRADE_ITEM_CASH, 2000, 0, 1, 0);
  const float before = st0.player_attitude[1];
  const float observer_before = ai_strategies[1].player_attitude[1];
  const float third_before = ai_strategies[2].player_attitude[1];
  ASSERT_GT(AI_EvaluateOffer(mirror_game_state, 1, 2, ai_tracked_offer), 0.0f);
  Notify(NOTIFY_TEXT, 43, 0, 1);
  EXPECT_LT(st0.player_attitude[1], before - lost + 1e-6f);
  // Turning down a trade that scored well for it makes the others think less of it.
  EXPECT_LE(ai_strategies[1].player_attitude[1], observer_before);
  EXPECT_LT(ai_strategies[2].player_attitude[1], third_before);
  // With a rent deal in the trade, only the author reacts.
  AI_OnTradeItem(TRADE_ITEM_IMMUNITY, 2, 1, 0, lot_bit_table[3]);
  const float observer = ai_strategies[1].player_attitude[1];
  const float third = ai_strategies[2].player_attitude[1];
  const float author = st0.player_attitude[1];
  Notify(NOTIFY_TEXT, 43, 0, 1);
  EXPECT_FLOAT_EQ(ai_strategies[2].player_attitude[1], third);
  EXPECT_FLOAT_EQ(st0.player_attitude[1], author - lost);
  Notify(NOTIFY_TEXT, 42, 0, 1);
  EXPECT_FLOAT_EQ(ai_strategies[1].player_attitude[1], observer);
  EXPECT_FLOAT_EQ(ai_strategies[2].player_attitude[1], third);
  EXPECT_FLOAT_EQ(st0.player_attitude[1], author);
  // A seat number that cannot be is ignored.
  Notify(NOTIFY_TEXT, 42, 0, 9);
}

TEST_F(Trades, TheTradeMemoryCountsToThreeAndFades) {
  Computer(0);
  AIStrategy& st = ai_strategies[0];
  st.turns_before_forgetting = 2;
  const TradeOffer o = Swap(1, 0, {9}, 10);
  const struct {
    int offers;
    int turns;
    int count;
  } cases[] = {{1, 0, 1}, {2, 0, 2}, {4, 0, 3}, {4, 2, 2}, {4, 6, 0}, {3, 3, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.offers << " offers, " << c.turns << " turns");
    ai_control[0] = AIControlBlock{};
    for (int k = 0; k < c.offers; ++k) AI_RememberTrade(0, 1, o);
    for (int t = 0; t < c.turns; ++t) Notify(NOTIFY_TURN_START, 1);
    int count = 0;
    for (int times = 1; times <= 3; ++times)
      if (AI_TradeRemembered(0, 1, o, times) == lot_bit_table[9]) count = times;
    EXPECT_EQ(count, c.count);
    EXPECT_EQ(AI_TradeRemembered(0, 1, o, 0), 0);
    EXPECT_EQ(AI_TradeRemembered(0, 2, o, 1), 0) << "memories are per seat";
  }
}

// The seats' blocks travel in the saved game: after loading it the attitudes
// and trade slots of each computer seat are as they were; a block of
// another layout leaves the seat with its strategy file's values.
TEST_F(Trades, ASavedGameBringsTheComputerSeatsMemoriesBack) {
  Player(1, 1);
  Player(2, 2);
  mirror_game_state = Streets();
  ai_strategies[1].player_attitude[0] = -0.6f;
  ai_strategies[1].trade_slot_timers[0] = 4;
  ai_strategies[2].player_attitude[1] = 0.7f;
  const AIStrategy saved1 = ai_strategies[1];
  const AIStrategy saved2 = ai_strategies[2];
  Notify(NOTIFY_SAVING, 0b110);
  MemBlock blobs[GAME_MAX_SEATS] = {};
  GameMessage m;
  while (NET_QueuePop(&m)) {
    ASSERT_EQ(m.code, ACTION_SEAT_SAVE_DATA);
    blobs[m.from] = m.blob;
  }
  ASSERT_TRUE(blobs[1] && blobs[2]);
  GameState game = mirror_game_state;  // a game as the host keeps it
  CARD_InitDecks(&game);
  for (DealRecord& deal : game.deals) deal.receiver = SEAT_NONE;
  game.pending_depth = 1;
  game.pending[0] = PendingState{PENDING_ROLL, 0, 0, 0};
  // Every seat of a game has a name, which a loaded game takes it back by.
  for (int s = 0; s < game.seat_count; ++s) game.seats[s].name[0] = static_cast<char16_t>(u'A' + s);
  GameMessage file;
  ASSERT_EQ(RULE_BuildSavedGame(&game, blobs, &file), 1);
  for (MemBlock& b : blobs)
    if (b) GAME_BlockFree(b), b = nullptr;

  // A new session: fresh blocks from the strategy files, then the saved game.
  AI_Reset();
  Player(1, 1);
  Player(2, 2);
  GameState loaded;
  std::size_t size = 0;
  const std::uint8_t* bytes = GAME_MessageBlobBytes(&file, &size);
  ASSERT_EQ(RULE_ReadSavedGame(bytes, size, &loaded, blobs), 1);
  NET_FreeMessageBlob(&file);
  for (int s = 1; s <= 2; ++s) {
    GameMessage note = GAME_MakeMessage(NOTIFY_SEAT_SAVE_DATA, SEAT_HOST, SEAT_ALL, s);
    note.blob = blobs[s];
    note.blob_size = static_cast<std::uint32_t>(GAME_BlockSize(blobs[s]));
    AI_HandleNotification(&note);
  }
  EXPECT_EQ(std::memcmp(&ai_strategies[1], &saved1, sizeof saved1), 0);
  EXPECT_EQ(std::memcmp(&ai_strategies[2], &saved2, sizeof saved2), 0);

  // Another tag or size: refused, the seat keeps its strategy file's block.
  auto* raw = static_cast<std::uint8_t*>(GAME_BlockLock(blobs[1]));
  raw[4] = 0x71;
  GAME_BlockUnlock(blobs[1]);
  AI_Reset();
  Player(1, 1);
  const AIStrategy fresh = ai_strategies[1];
  GameMessage note = GAME_MakeMessage(NOTIFY_SEAT_SAVE_DATA, SEAT_HOST, SEAT_ALL, 1);
  note.blob = blobs[1];
  note.blob_size = static_cast<std::uint32_t>(GAME_BlockSize(blobs[1]));
  AI_HandleNotification(&note);
  EXPECT_EQ(std::memcmp(&ai_strategies[1], &fresh, sizeof fresh), 0);
  for (MemBlock& b : blobs)
    if (b) GAME_BlockFree(b);
}

}  // namespace

namespace {

// A seat in debt with nothing left to mortgage offers a trade for cash to a
// seat other than its creditor; a refused opening has the debt prompted again.
TEST_F(Trades, ADebtIsMetByATradeForCashWithAnotherSeat) {
  Player(0, 0);
  Player(1, 1);
  Player(2, 2);
  GameState g = Streets();
  for (int q = 0; q < 40; ++q)
    if (g.lots[q].owner == 0) g.lots[q].mortgaged = 1;
  g.lots[5].owner = 2;
  g.seats[0].cash = 20;
  g.seats[2].cash = 3000;
  mirror_game_state = g;
  Notify(NOTIFY_PROMPT_PAY, 0, 1, 200);
  const std::vector<GameMessage> sent = Sent();
  ASSERT_EQ(Codes(sent), std::vector<int>{ACTION_OPEN_TRADE});
  EXPECT_FALSE(AI_OfferHasItems(ai_scratch_offer, 1)) << "not with the creditor";
  EXPECT_GT(Net(ai_scratch_offer, 0), 0);
  Result(ACTION_OPEN_TRADE, 0, 0);
  EXPECT_EQ(Codes(Sent()), std::vector<int>{ACTION_RESOLVE});
  EXPECT_EQ(ai_trade_stage, 0);
}

}  // namespace

namespace {

// Band factors of nothing or less (a block from elsewhere) bend nothing.
TEST_F(Trades, UnplayableBandFactorsCountAsNeutral) {
  Computer(0);
  AIStrategy& st = ai_strategies[0];
  const struct {
    double factor;
    double expected;
  } cases[] = {{0.0, 1.0}, {-2.0, 1.0}, {std::numeric_limits<double>::quiet_NaN(), 1.0}, {1.25, 1.25}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.factor);
    for (TradeBand& b : st.bands) b.factor = c.factor;
    for (float attitude : {-2.0f, -0.35f, 0.0f, 0.6f, 3.0f}) {
      st.player_attitude[1] = attitude;
      EXPECT_DOUBLE_EQ(AI_AttitudeFactor(0, 1), c.expected);
    }
  }
}

// The mood compares a seat's lap income with the leader's; a seat earning
// nothing or less is behind any leader rather than a division by zero.
TEST_F(Trades, TheTradeMoodOfASeatEarningNothing) {
  GameState g = Streets();
  g.rules.salary = 0;
  g.rules.luxury_tax = 0;
  for (int q = 0; q < 40; ++q)
    if (g.lots[q].owner == 0) g.lots[q].owner = SEAT_NONE;  // seat 0 collects no rent
  g.lots[6].owner = g.lots[11].owner = g.lots[24].owner = 1;
  EXPECT_EQ(AI_TradeMood(g, 0), 1);
  EXPECT_TRUE(AI_TradeMood(g, 1) == 2 || AI_TradeMood(g, 2) == 2) << "the leader itself";
  GameState even = Streets();
  even.rules.salary = 0;
  even.rules.luxury_tax = 0;
  for (LotState& lot : even.lots) lot.mortgaged = 1;  // nobody collects rent
  EXPECT_EQ(AI_TradeMood(even, 0), 2) << "nobody ahead";
}

}  // namespace

namespace {

// Stalemates: the turns without a lot changing hands, and the points the
// trade minimums give way by.
class Stalemates : public Trades {
 protected:
  static void Turns(const GameState& g, int n) {
    for (int t = 0; t < n; ++t) AI_CountUnchangedTurns(g);
  }
  // Two seats; seat 0 holds the brown group with hotels, every other group
  // is split between the two, and both have long stopped being short of cash.
  static GameState SplitBoard() {
    GameState g = Board(2);
    Own(g, 0, {1, 3}, 5);
    Own(g, 0, {5, 6, 8, 13, 16, 18, 21, 25, 26, 28, 31, 37});
    Own(g, 1, {9, 11, 12, 14, 15, 19, 23, 24, 27, 29, 32, 34, 35, 39});
    g.seats[0].cash = 80000;
    g.seats[1].cash = 70000;
    return g;
  }
  // The offer put on the table by its author, item by item, for review.
  static void Table(const TradeOffer& o, int author) {
    AI_ClearTradeTracking();
    mirror_game_state.trade_open = 1;
    ai_trade_author = ai_trade_editor = author;
    for (int s = 0; s < GAME_MAX_SEATS; ++s)
      for (int q = 0; q < 40; ++q)
        if (o.share[s].lots_received & lot_bit_table[q])
          Notify(NOTIFY_TRADE_ITEM, mirror_game_state.lots[q].owner, s, TRADE_ITEM_LOT, q);
    TradeOffer cash = o;
    AI_NetCash(cash);
    for (int p = 0; p < GAME_MAX_SEATS; ++p)
      for (int r = 0; r < GAME_MAX_SEATS; ++r)
        if (cash.share[p].cash_out > 0 && cash.share[r].cash_in > 0)
          Notify(NOTIFY_TRADE_ITEM, p, r, TRADE_ITEM_CASH, std::min(cash.share[p].cash_out, cash.share[r].cash_in));
  }
};

TEST_F(Stalemates, TheMinimumsGiveWayRoundByRoundOnceNoLotMoves) {
  GameState g = Streets();  // three seats
  const int grace = AI_STALEMATE_GRACE_ROUNDS * 3;
  const struct {
    int turns;  // turn starts after the first
    bool stalemate;
    float allowance;
  } cases[] = {
      {0, false, 0},
      {grace - 1, false, 0},
      {grace, true, 0},
      {grace + 3 * 7 + 2, true, 7 * AI_STALEMATE_POINTS_PER_ROUND},
      {grace + 3 * 1000, true, AI_STALEMATE_MOST_POINTS},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.turns);
    AI_ResetStalemate();
    Turns(g, 1 + c.turns);
    EXPECT_EQ(AI_InStalemate(g), c.stalemate);
    EXPECT_FLOAT_EQ(AI_StalemateAllowance(g), c.allowance);
    EXPECT_FLOAT_EQ(AI_TradeMinimum(g, 5.0f), 5.0f - c.allowance);
  }
  EXPECT_GT(AI_STALEMATE_MOST_POINTS, 0.0f);
  EXPECT_LT(5.0f - AI_STALEMATE_MOST_POINTS, -5.0f);
  EXPECT_GT(5.0f - AI_STALEMATE_MOST_POINTS, -50.0f) << "a hard refusal stays a refusal";

  // A lot changing hands, a seat leaving the game and a reset each start the count again.
  const auto moved = [](GameState& s) { s.lots[24].owner = 1; };
  const auto left = [](GameState& s) { s.seats[2].square = SQUARE_OUT; };
  for (const auto& change : {std::function<void(GameState&)>(moved), std::function<void(GameState&)>(left)}) {
    GameState h = g;
    AI_ResetStalemate();
    Turns(h, grace + 3 * 10);
    ASSERT_GT(AI_StalemateAllowance(h), 0.0f);
    change(h);
    Turns(h, 1);
    EXPECT_EQ(ai_turns_unchanged, 0);
    EXPECT_FALSE(AI_InStalemate(h));
    Turns(h, 5);
    EXPECT_EQ(ai_turns_unchanged, 5);
  }
  AI_Reset();
  EXPECT_EQ(ai_turns_unchanged, 0);
}

// With the bank down to its last houses a seat holds back its hotels to keep
// the houses, while lots still move; in a stalemate it builds them.
TEST_F(Stalemates, HousesHeldBackFromTheBankGoUpToHotelsOnceNothingMoves) {
  Computer(0);
  GameState g = Board(2);
  Own(g, 0, {37, 39}, 4);
  Own(g, 1, {1, 3}, 4);
  g.rules.bank_houses = 18;  // 16 on the board: two left
  g.seats[0].cash = 20000;
  ASSERT_LT(AI_BankHousesLeft(g), 4);
  Turns(g, 1);
  EXPECT_EQ(AI_CanBuyHouses(g, 0), 0) << "the group stands at the level below hotels";
  Turns(g, 2 * AI_STALEMATE_GRACE_ROUNDS);
  ASSERT_TRUE(AI_InStalemate(g));
  EXPECT_EQ(AI_CanBuyHouses(g, 0), 1);
  g.rules.bank_houses = 40;
  EXPECT_EQ(AI_CanBuyHouses(g, 0), 1) << "with houses to spare the stalemate changes nothing";
}

// A two-seat position from a series game that went on until the time limit
// before: seat 0 has hotels on brown, every other group is split between the
// two, and both have piled up cash. While lots still move, neither seat's
// proposals get anywhere; once none has moved for long enough, a trade goes
// through, and then the minimums stand again.
TEST_F(Stalemates, TwoSeatsWithEveryGroupSplitTradeOnceNothingMoves) {
  for (int seat : {0, 1}) {
    computer_seats[seat] = seat_is_local[seat] = 1;
    ASSERT_EQ(AI_LoadStrategyFile(seat, seat, 1), 1);
  }
  GameState g = Board(2);
  Own(g, 0, {1, 3}, 5);
  Own(g, 0, {5, 8, 9, 14, 16, 18, 21, 24, 26, 29, 32, 34, 39});
  Own(g, 1, {6, 11, 12, 13, 15, 19, 23, 25, 27, 28, 31, 35, 37});
  g.seats[0].cash = 81517;
  g.seats[1].cash = 71951;
  g.seats[0].kind = g.seats[1].kind = 1;
  mirror_game_state = g;
  Turns(g, 1);

  int traded_in_round = -1;
  TradeOffer offer;
  const int rounds = AI_STALEMATE_GRACE_ROUNDS + static_cast<int>(AI_STALEMATE_MOST_POINTS) + 20;
  for (int round = 0; round < rounds && traded_in_round < 0; ++round) {
    for (int seat : {0, 1}) {
      AI_CountUnchangedTurns(g);
      AI_UpdateAttitudes();
      ai_trade_stage = 0;
      if (!AI_ProposeTrade(g, seat, 0, SEAT_NONE)) continue;
      ASSERT_EQ(Codes(Sent()), std::vector<int>{ACTION_OPEN_TRADE});
      offer = ai_scratch_offer;
      ai_trade_stage = 0;
      ai_control[1 - seat].outstanding = 0;
      mirror_game_state = g;
      Table(offer, seat);
      Notify(NOTIFY_TRADE_REVIEW, 1 << (1 - seat), 0b011);
      const std::vector<GameMessage> sent = Sent();
      ASSERT_FALSE(sent.empty());
      if (sent[0].code == ACTION_ANSWER_TRADE && sent[0].i0 == 1) {
        traded_in_round = round;
        break;
      }
      AI_OnTradeClosed();
      mirror_game_state.trade_open = 0;
    }
  }
  ASSERT_GE(traded_in_round, AI_STALEMATE_GRACE_ROUNDS) << "no trade before the stalemate";
  std::int32_t moved = 0;
  for (const TradeShare& share : offer.share) moved |= share.lots_received;
  EXPECT_NE(moved, 0) << "lots change hands";

  // The trade carried out: the minimums stand again.
  AI_ApplyOffer(g, offer);
  Turns(g, 1);
  EXPECT_FALSE(AI_InStalemate(g));
  EXPECT_FLOAT_EQ(AI_TradeMinimum(g, 5.0f), 5.0f);
}

// The "-testoffer" aid: seat 0 the person at this machine, seats 1 and 2 computer players.
class TestOffer : public AITest {
 protected:
  void SetUp() override {
    AITest::SetUp();
    seat_is_local[0] = 1;
    Computer(1);
    Computer(2);
    mirror_game_state = Board(3);
    Own(mirror_game_state, 0, {1}, 1);
    Own(mirror_game_state, 0, {3, 6});
    Own(mirror_game_state, 1, {8});
  }
  void TearDown() override {
    AI_SetTestOffer(false);
    AITest::TearDown();
  }
};

TEST_F(TestOffer, TheFirstComputerSeatToPlanOffersThePersonCashForAnUnbuiltLotTillTheHostOpensIt) {
  EXPECT_FALSE(AI_MakeTestOffer(mirror_game_state, 1)) << "off unless asked";
  AI_SetTestOffer(true);
  EXPECT_FALSE(AI_MakeTestOffer(mirror_game_state, 0)) << "a person's seat makes no offer";
  ASSERT_TRUE(AI_PlanTurn(mirror_game_state, 1));
  EXPECT_EQ(Codes(Sent()), std::vector<int>{ACTION_OPEN_TRADE});
  const TradeOffer& offer = ai_scratch_offer;
  EXPECT_EQ(offer.share[0].lots_given, lot_bit_table[3]) << "the first lot without buildings";
  EXPECT_EQ(offer.share[1].lots_received, lot_bit_table[3]);
  EXPECT_EQ(offer.share[1].cash_out, lot_info_table[3].price);
  EXPECT_EQ(offer.share[0].cash_in, lot_info_table[3].price);
  EXPECT_TRUE(AI_OfferIsValid(mirror_game_state, offer));

  // The host refuses a trade but at a decision: the offer is made again at a later plan.
  Result(ACTION_OPEN_TRADE, 0, 1);
  EXPECT_TRUE(AI_TestOfferArmed());
  ASSERT_TRUE(AI_PlanTurn(mirror_game_state, 1));
  EXPECT_EQ(Codes(Sent()), std::vector<int>{ACTION_OPEN_TRADE});
  Result(ACTION_OPEN_TRADE, 1, 1);
  EXPECT_FALSE(AI_TestOfferArmed()) << "spent once opened";
  AI_OnTradeClosed();
  EXPECT_FALSE(AI_MakeTestOffer(mirror_game_state, 2)) << "once a game";
  AI_ArmTestOffer();  // a game's set-up
  EXPECT_TRUE(AI_TestOfferArmed());
}

TEST_F(TestOffer, TheOfferIsCappedByTheComputerSeatsCashAndNeedsAPersonWithALot) {
  AI_SetTestOffer(true);
  struct Case {
    const char* what;
    std::int32_t cash;
    bool person_here, person_has_lot, made;
    std::int32_t paid;
  };
  const Case cases[] = {
      {"the price when the seat has it", 1500, true, true, true, lot_info_table[3].price},
      {"what the seat has below the price", 25, true, true, true, 25},
      {"no cash, no offer", 0, true, true, false, 0},
      {"no person at this machine", 1500, false, true, false, 0},
      {"the person holds only built lots", 1500, true, false, false, 0},
  };
  for (const Case& c : cases) {
    GameState g = mirror_game_state;
    g.seats[2].cash = c.cash;
    seat_is_local[0] = c.person_here ? 1 : 0;
    if (!c.person_has_lot) Own(g, 0, {3, 6}, 1);
    ai_trade_stage = 0;
    ai_scratch_offer = TradeOffer{};
    EXPECT_EQ(AI_MakeTestOffer(g, 2), c.made) << c.what;
    if (c.made) {
      EXPECT_EQ(ai_scratch_offer.share[2].cash_out, c.paid) << c.what;
    }
    Sent();
  }
}

}  // namespace
