#include <algorithm>
#include <climits>
#include <cstring>

#include "ai_fixture.h"
#include "game/rules/RuleMoney.h"
#include "game/rules/RuleState.h"

namespace {

class Decisions : public AITest {
 protected:
  void SetUp() override {
    AITest::SetUp();
    for (int s = 0; s < 4; ++s) Computer(s);
  }
  // A two-seat board of computer players in the mirror.
  static GameState& TwoComputers() {
    mirror_game_state = Board(2);
    Computer(0);
    Computer(1);
    return mirror_game_state;
  }
  // Seats 0 and 1 answer each other's bids for the lot until neither bids
  // (or 4000 answers pass).
  struct Bidding {
    std::int32_t bid = 0;
    std::int32_t highest[2] = {};  // each seat's last bid
    bool ended = false;
  };
  static Bidding BidAgainstEachOther(const GameState& g, int lot) {
    Bidding r;
    int bidder = SEAT_NONE;
    int quiet = 0;
    for (int answer = 0; answer < 4000 && quiet < 2; ++answer) {
      const int seat = answer % 2;
      const std::int32_t next = AI_BidFor(g, seat, lot, r.bid, bidder);
      quiet = next == 0 ? quiet + 1 : 0;
      if (next == 0) continue;
      r.bid = r.highest[seat] = next;
      bidder = seat;
    }
    r.ended = quiet == 2;
    return r;
  }
};

TEST_F(Decisions, SpendableCashKeepsTheReserveItsStrategyNames) {
  GameState& g = mirror_game_state;
  Own(g, 1, {31, 32, 34}, 2);  // an opponent's built group makes payments expected
  Own(g, 0, {1});
  g.seats[0].cash = 800;
  const std::int32_t available = AI_AvailableMoney(g, 0, false, false);
  EXPECT_EQ(available, 800 + 30);
  const std::int32_t with_built = AI_ExpectedPayments(g, 0, 0, true, 1.0f);
  const std::int32_t without_built = AI_ExpectedPayments(g, 0, 0, false, 1.0f);
  ASSERT_GT(with_built, without_built);
  ai_strategies[0].minimum_cash_on_hand = 100;
  struct Case {
    int strategy;
    std::int32_t expected;
  } cases[] = {
      {0, available - 100},
      {1, available - std::max(100, with_built)},
      {2, available - std::max(100, without_built)},
      {7, 0},  // no such strategy: nothing to spend
  };
  for (const Case& c : cases) {
    ai_strategies[0].cash_strategy = c.strategy;
    EXPECT_EQ(AI_SpendableCash(g, 0, false), c.expected) << c.strategy;
  }
  ai_strategies[0].cash_strategy = 3;  // plus the top rent of a built group of others
  std::int32_t top = 0;
  AI_TopRentSquareOfOthers(g, 0, &top);
  EXPECT_EQ(AI_SpendableCash(g, 0, false), available - std::max(100, top + without_built));
  ai_strategies[0].minimum_cash_on_hand = 0;
  EXPECT_EQ(AI_SpendableCash(g, 0, false), available - (top + without_built));
  ai_strategies[0].minimum_cash_on_hand = 100;
  ai_strategies[0].cash_strategy = 0;
  ai_strategies[0].minimum_cash_on_hand = 5000;
  EXPECT_EQ(AI_SpendableCash(g, 0, true), 0);  // never below 0
}

TEST_F(Decisions, ASaleSpreadsTheGroupEvenlyAndBreaksHotelsTheBankCannotFill) {
  struct Case {
    int squares[3];
    int count;
    int levels[3];
    int bank_houses;
    int sold_from;
    int after[3];
  } cases[] = {
      {{9, 6, 8}, 3, {3, 3, 2}, 32, 6, {3, 2, 2}},    // 8 houses, one sold from square 6
      {{39, 37, 0}, 2, {5, 5, 0}, 2, 39, {1, 1, 0}},  // two hotels, two houses in the bank
      {{39, 37, 0}, 2, {5, 4, 0}, 32, 39, {4, 4, 0}},
      {{39, 37, 0}, 2, {0, 0, 0}, 32, 39, {0, 0, 0}},  // nothing to sell changes nothing
  };
  for (const Case& c : cases) {
    GameState g = Board(2);
    g.rules.bank_houses = static_cast<std::uint8_t>(c.bank_houses);
    for (int i = 0; i < c.count; ++i) {
      g.lots[c.squares[i]].owner = 0;
      g.lots[c.squares[i]].level = static_cast<std::uint8_t>(c.levels[i]);
    }
    AI_SimSellHouse(g, c.squares, c.count, c.sold_from);
    for (int i = 0; i < c.count; ++i) EXPECT_EQ(g.lots[c.squares[i]].level, c.after[i]) << c.squares[i];
  }
}

TEST_F(Decisions, AHouseSoldForCashKeepsTheGroupEven) {
  // Group 1 (6, 8, 9), the seat asked to sell from the lot named.
  const struct {
    int levels[3];
    int named;
  } cases[] = {
      {{3, 3, 2}, 9}, {{3, 3, 2}, 6}, {{2, 3, 3}, 6}, {{1, 2, 1}, 9}, {{4, 4, 4}, 8}, {{1, 1, 1}, 6},
  };
  const int squares[] = {6, 8, 9};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.levels[0] << c.levels[1] << c.levels[2] << " from " << c.named);
    mirror_game_state = Board(2);
    GameState& g = mirror_game_state;
    for (int i = 0; i < 3; ++i) Own(g, 1, {squares[i]}, c.levels[i]);
    ai_control[1] = AIControlBlock{};
    ai_raise_cash_seat = 1;
    AI_SellHouse(g, 1, c.named, false);
    const std::vector<GameMessage> sent = Sent();
    ASSERT_EQ(Codes(sent), std::vector<int>{ACTION_SELL_BUILDING});
    g.lots[sent[0].i0].level -= 1;
    int low = 9, high = 0;
    for (int q : squares) {
      low = std::min<int>(low, g.lots[q].level);
      high = std::max<int>(high, g.lots[q].level);
    }
    EXPECT_LE(high - low, 1) << "sold from " << sent[0].i0;
  }
}

TEST_F(Decisions, CashIsRaisedCheapLotsFirstKeepingPairsOfRailroadsAndWholeGroups) {
  GameState g = mirror_game_state;
  Own(g, 0, {1, 6, 8, 9, 5, 15, 12, 39});
  g.seats[0].cash = -2000;
  std::vector<int> order;
  const GameState before = mirror_game_state;
  while (AI_RaiseCashStep(g, 0, false, false, true)) {
    for (int q = 0; q < 40; ++q)
      if (g.lots[q].mortgaged && std::find(order.begin(), order.end(), q) == order.end()) order.push_back(q);
    ASSERT_LT(order.size(), 10u);
  }
  // Lots outside whole groups in the fixed order, the lone utility, then the
  // railroads that were passed over while two of them were held.
  ASSERT_EQ(order.size(), 5u);
  EXPECT_EQ(order[0], 1);
  EXPECT_EQ(order[1], 39);
  EXPECT_EQ(order[2], 12);
  EXPECT_TRUE((order[3] == 5 && order[4] == 15) || (order[3] == 15 && order[4] == 5));
  EXPECT_FALSE(g.lots[6].mortgaged);  // the whole group waits for house sales
  EXPECT_TRUE(AI_RaiseCashStep(g, 0, true, true, true));
  EXPECT_TRUE(std::memcmp(&before, &mirror_game_state, sizeof before) == 0);  // the apply form changes the copy only
  EXPECT_TRUE(Sent().empty());
}

TEST_F(Decisions, ThePaymentPromptMortgagesSellsAndOnlyThenGoesBankrupt) {
  GameState& g = mirror_game_state;
  Own(g, 2, {1, 6, 8, 9}, 0);
  g.lots[6].level = g.lots[8].level = g.lots[9].level = 1;
  g.seats[2].cash = 0;
  g.current_seat = 2;
  ai_raise_cash_seat = SEAT_NONE;
  AI_OnPromptPay(2, 1, 500);
  EXPECT_EQ(ai_control[2].in_debt, 1);
  EXPECT_EQ(ai_control[2].debt_amount, 500);
  std::vector<GameMessage> sent = Sent();
  ASSERT_EQ(Codes(sent), std::vector<int>{ACTION_RAISE_CASH});  // the mortgage waits for the session
  EXPECT_EQ(ai_control[2].deferred.type, ACTION_TOGGLE_MORTGAGE);
  EXPECT_EQ(ai_control[2].deferred.i0, 1);
  EXPECT_EQ(ai_control[2].reminder.code, ACTION_RESOLVE);
  Notify(NOTIFY_PROMPT_RAISE_CASH, 2, 500, 500, 1);
  sent = Sent();
  ASSERT_EQ(Codes(sent), std::vector<int>{ACTION_TOGGLE_MORTGAGE});
  EXPECT_EQ(sent[0].i0, 1);

  // With nothing left to mortgage, the houses go, one at a time.
  for (AIControlBlock& c : ai_control) c = AIControlBlock{};
  g.lots[1].mortgaged = 1;
  ai_raise_cash_seat = 2;
  AI_OnPromptPay(2, 1, 500);
  sent = Sent();
  ASSERT_EQ(Codes(sent), std::vector<int>{ACTION_SELL_BUILDING});
  // Nothing at all: bankruptcy.
  for (AIControlBlock& c : ai_control) c = AIControlBlock{};
  for (int q : {6, 8, 9}) g.lots[q].level = 0, g.lots[q].mortgaged = 1;
  AI_OnPromptPay(2, 1, 500);
  EXPECT_EQ(Codes(Sent()), std::vector<int>{ACTION_GO_BANKRUPT});
}

TEST_F(Decisions, HousesGoOnTheLowestLotOfTheGroupWhenBuildingIsEven) {
  GameState& g = mirror_game_state;
  Own(g, 1, {6, 8, 9});
  g.lots[6].level = 1;
  g.lots[8].level = 1;
  g.seats[1].cash = 1200;
  g.current_seat = 1;
  ASSERT_EQ(AI_CanBuyHouses(g, 1), 1);
  ai_raise_cash_seat = 1;
  ASSERT_TRUE(AI_BuyHouses(g, 1, 0));
  std::vector<GameMessage> sent = Sent();
  ASSERT_EQ(Codes(sent), std::vector<int>{ACTION_BUILD});
  EXPECT_EQ(sent[0].i0, 9);
  EXPECT_EQ(ai_control[1].last_building_lot, 9);
  // Bit 1 of the building strategy waits for the money for three houses a lot.
  ai_strategies[1].buying_house_strategy = 1;
  g.seats[1].cash = 300;
  EXPECT_EQ(AI_CanBuyHouses(g, 1), 0);
  // Bit 2 holds back while no opponent can land on the group next roll.
  ai_strategies[1].buying_house_strategy = 2;
  g.seats[1].cash = 1200;
  for (int s = 0; s < 4; ++s) g.seats[s].square = 30;
  EXPECT_EQ(AI_CanBuyHouses(g, 1), 2);
  g.seats[2].square = 2;
  EXPECT_EQ(AI_CanBuyHouses(g, 1), 1);
  // With the bank down to three houses the bits stop counting.
  ai_strategies[1].buying_house_strategy = 3;
  g.seats[2].square = 30;
  g.rules.bank_houses = 5;
  EXPECT_EQ(AI_CanBuyHouses(g, 1), 1);
}

TEST_F(Decisions, BuyingALotDependsOnCashReserveAndWhatItCompletes) {
  struct Case {
    const char* what;
    std::int32_t cash;
    std::int32_t minimum;
    std::int32_t others_cash;
    bool owns_partner;
    bool buys;
  } cases[] = {
      {"completes its own group", 200, 100, 1500, true, true},
      {"completes its own group, but short of the reserve", 90, 100, 1500, true, false},
      {"nobody else could pay: the lot goes to auction", 1500, 100, 10, false, false},
      {"plenty of cash", 1500, 100, 1500, false, true},
      {"a reserve above its cash", 700, 2000, 1500, false, false},
  };
  for (const Case& c : cases) {
    GameState g = Board(3);
    for (int s = 0; s < 3; ++s) g.seats[s].cash = c.others_cash;
    g.seats[0].cash = c.cash;
    if (c.owns_partner) g.lots[1].owner = 0;
    ai_strategies[0].minimum_cash_on_hand = c.minimum;
    EXPECT_EQ(AI_DecideBuy(g, 0, 3), c.buys) << c.what;
  }
  GameState g = Board(2);
  g.seats[1].square = SQUARE_OUT;
  EXPECT_FALSE(AI_DecideBuy(g, 1, 3));  // a seat out of the game never buys
}

TEST_F(Decisions, JailChoices) {
  struct Case {
    const char* what;
    int jail_turns;
    bool may_roll;
    bool holds_card;
    int fine;
    int expected;  // 0 roll, 1 pay, 2 card
  } cases[] = {
      {"a card on the last roll", 2, true, true, 50, 2},
      {"no roll left, a card", 99, false, true, 50, 2},
      {"no roll left, no card", 99, false, false, 50, 1},
      {"a cheap fine is paid", 0, true, false, 50, 1},
      {"a cheap fine with a card uses it", 0, true, true, 50, 2},
      {"a fine above what a lap is worth: stay", 0, true, false, 500, 0},
  };
  for (const Case& c : cases) {
    GameState g = Board(2);
    g.seats[0].square = SQUARE_JAIL;
    g.seats[0].jail_turns = static_cast<std::uint8_t>(c.jail_turns);
    g.rules.jail_fine = c.fine;
    EXPECT_EQ(AI_JailChoice(g, 0, c.may_roll, true, c.holds_card), c.expected) << c.what;
  }
  // Staying put is worth it while a lot that completes a group waits to be had.
  GameState g = Board(2);
  g.seats[0].square = SQUARE_JAIL;
  Own(g, 1, {11, 13});
  EXPECT_EQ(AI_JailChoice(g, 0, true, true, false), 0);
}

TEST_F(Decisions, IncomeTaxTakesThePercentageWhenTheFixedAmountIsNotSmaller) {
  GameState& g = mirror_game_state;
  g.rules.income_tax_fixed = 200;
  g.rules.income_tax_percent = 10;
  g.seats[0].cash = 2000;
  EXPECT_EQ(AI_IncomeTaxChoice(g, 0), 1);
  g.seats[0].cash = 2010;
  EXPECT_EQ(AI_IncomeTaxChoice(g, 0), 0);
  g.rules.income_tax_fixed = 2000000000;
  g.seats[0].cash = 2000000000;  // no overflow in worth x percent
  EXPECT_EQ(AI_IncomeTaxChoice(g, 0), 1);
}

TEST_F(Decisions, BidsRiseByFiveOrTenNeverPastTheirValueAndNeverAgainstThemselves) {
  GameState& g = mirror_game_state;
  Own(g, 1, {1});
  g.seats[0].cash = 1500;
  EXPECT_EQ(AI_BidFor(g, 0, 3, 50, 0), 0);  // already the high bidder
  std::int32_t last = 0;
  for (int round = 0; round < 40; ++round) {
    const std::int32_t bid = AI_BidFor(g, 0, 3, last, 1);
    if (bid == 0) break;
    EXPECT_TRUE(bid - last == 5 || bid - last == 10) << bid;
    EXPECT_LE(bid, AI_SpendableCash(g, 0, false));
    last = bid;
  }
  EXPECT_GT(last, 0);
  g.seats[0].cash = 0;
  EXPECT_EQ(AI_BidFor(g, 0, 3, 0, 1), 0);  // nothing to spend
}

// Two computer players bid against each other for one lot, each answering
// the other's bid, until neither bids: the lot goes at or below the higher of
// their valuations, however much they have to spend.
TEST_F(Decisions, TwoComputerPlayersEndAnAuctionAtOrBelowTheHigherValuation) {
  const struct {
    const char* name;
    int lot;
    std::int32_t cash;
    std::initializer_list<int> seat1_holds;
  } cases[] = {
      {"a_street_between_the_rich", 6, 1000000, {}},
      {"a_street_beside_the_rival", 6, 1000000, {8}},
      {"a_railway_beside_the_rival", 15, 1000000, {5, 25}},
      {"the_dearest_street", 39, 20000, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GameState& g = TwoComputers();
    Own(g, 1, c.seat1_holds);
    g.seats[0].cash = g.seats[1].cash = c.cash;
    const std::int32_t valuation = std::max(AI_LotValuation(g, 0, c.lot), AI_LotValuation(g, 1, c.lot));
    const Bidding r = BidAgainstEachOther(g, c.lot);
    EXPECT_TRUE(r.ended) << "still bidding at " << r.bid;
    EXPECT_LE(r.bid, valuation);
  }
}

// A $140 lot that would complete seat 1's group, bid up against seat 1 by a
// seat that is short of cash: seat 0 may go past its cash on the strength of
// lots it can mortgage, but never past what the host would let it raise
// (cash, mortgages and half the buildings) less what it already owes.
TEST_F(Decisions, AShortSeatNeverBidsPastWhatItCanRaise) {
  const struct {
    const char* what;
    std::int32_t cash;
    std::int32_t owes;  // a debt the host has prompted it to pay
    std::initializer_list<int> holds;
    int level;
    bool bids_past_cash;
  } cases[] = {
      {"below zero, no lots", -323, 0, {}, 0, false},
      {"below zero, lots of built groups", -323, 0, {1, 3}, 2, false},
      {"little cash, nothing to mortgage", 50, 0, {}, 0, false},
      {"owing more than it holds", 300, 500, {21}, 0, false},
      {"owing, with lots to mortgage", 300, 400, {1, 6, 16, 26, 31, 37}, 0, true},
      {"little cash, lots to mortgage", 347, 0, {1, 6, 16, 26, 31, 37}, 0, true},
  };
  const GameState saved_host = host_game_state;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    GameState& g = TwoComputers();
    Own(g, 0, c.holds, c.level);
    Own(g, 1, {11, 14});
    g.seats[0].cash = c.cash;
    ai_control[0].in_debt = c.owes > 0;
    ai_control[0].debt_amount = c.owes;
    host_game_state = g;
    const std::int64_t raisable = std::int64_t{RULE_LiquidationValue(0)} - c.owes;
    const Bidding r = BidAgainstEachOther(g, 13);
    EXPECT_TRUE(r.ended) << "still bidding at " << r.bid;
    EXPECT_LE(r.highest[0], std::max<std::int64_t>(raisable, 0));
    EXPECT_EQ(r.highest[0] > std::max(c.cash, 0), c.bids_past_cash) << r.highest[0];
  }
  host_game_state = saved_host;
}

TEST_F(Decisions, AWonBuildingGoesOnALotThePromptAllows) {
  // Seat 1 holds groups 1 (6, 8, 9) and 7 (37, 39) with three houses a lot.
  const struct {
    const char* what;
    std::int32_t allowed;
    std::int32_t hotel;  // the prompt's i1: 1 a hotel, -1 a house
    std::int32_t cash;
    int lot;  // -1: nothing is sent
  } cases[] = {
      {"a house on the one lot allowed", lot_bit_table[8], -1, 1500, 8},
      {"a hotel on the one lot allowed", lot_bit_table[39], 1, 1500, 39},
      {"without cash: the building is paid for", lot_bit_table[6], -1, 0, 6},
      {"a lot of another seat", lot_bit_table[1], -1, 1500, -1},
      {"no lot", 0, -1, 1500, -1},
      // Of several allowed lots the best-scoring one: a lot an opponent lands on
      // with a seven, else the group that pays best for a house.
      {"of several, the one seven ahead of an opponent", lot_bit_table[6] | lot_bit_table[8] | lot_bit_table[37], -1,
       1500, 8},
      {"of several, the better group", lot_bit_table[9] | lot_bit_table[37], -1, 1500, 37},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    mirror_game_state = Board(4);
    GameState& g = mirror_game_state;
    Own(g, 1, {6, 8, 9, 37, 39}, 3);
    Own(g, 2, {1, 3});
    g.seats[1].cash = c.cash;
    g.seats[0].square = 1;
    g.seats[2].square = g.seats[3].square = 20;
    ai_control[1] = AIControlBlock{};
    Notify(NOTIFY_PROMPT_PLACE_BUILDING, 1, c.hotel, c.allowed);
    const std::vector<GameMessage> sent = Sent();
    if (c.lot < 0) {
      EXPECT_TRUE(sent.empty());
      continue;
    }
    ASSERT_EQ(Codes(sent), std::vector<int>{ACTION_BUILD});
    EXPECT_EQ(sent[0].from, 1);
    EXPECT_EQ(sent[0].i0, c.lot);
  }
}

TEST_F(Decisions, ABuildingAtAuctionIsWorthItsCostAndTheRentItAddsWithinTheCash) {
  // Seat 0 holds group 7 (37, 39) with two houses a lot; seat 1 bids against it.
  const LotInfo& top = lot_info_table[39];
  // Its cost and half the rent it adds on the lot it fits best (the group's dearer one).
  const double worth = top.building_cost + (top.rent[3] - top.rent[2]) / 2.0;
  ASSERT_LT(lot_info_table[37].building_cost + (lot_info_table[37].rent[3] - lot_info_table[37].rent[2]) / 2.0,
            worth - 10);
  const struct {
    const char* what;
    int bank_houses;  // the bank's stock: the board holds 4
    std::int32_t cash;
  } cases[] = {
      {"the bank's last house", 5, 20000},
      {"houses to spare", 32, 20000},
      {"little cash", 5, 420},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    mirror_game_state = Board(4);
    GameState& g = mirror_game_state;
    g.rules.bank_houses = c.bank_houses;
    Own(g, 0, {37, 39}, 2);
    g.seats[0].cash = c.cash;
    std::int32_t last = 0;
    for (int round = 0; round < 4000; ++round) {
      const std::int32_t bid = AI_BidFor(g, 0, 40, last, 1);
      if (bid == 0) break;
      ASSERT_LE(bid, AI_SpendableCash(g, 0, false));
      last = bid;
    }
    EXPECT_LE(last, worth);
    if (c.cash > 10 * worth) {
      EXPECT_GT(last, worth - 10) << "the bidding goes as far as the building is worth";
    }
    EXPECT_EQ(AI_BidFor(g, 0, 41, 0, 1), 0) << "no lot of the group takes a hotel yet";
  }
}

TEST_F(Decisions, ComputerSeatsAgreeToTheRulesTheyAreAskedAbout) {
  HouseRules rules;
  OPTS_SetDefaultRules(&rules);
  rules.salary = 400;
  GameMessage m = GAME_MakeMessage(NOTIFY_RULES, SEAT_HOST, SEAT_ALL, 0, 0b0101, 1);
  ASSERT_TRUE(OPTS_AttachRulesBlob(&rules, &m));
  ai_control[2].outstanding = 1;  // waits for a result: asked again later
  AI_HandleNotification(&m);
  NET_FreeMessageBlob(&m);
  const std::vector<GameMessage> sent = Sent();
  ASSERT_EQ(Codes(sent), std::vector<int>{ACTION_SET_RULES});
  EXPECT_EQ(sent[0].from, 0);
  EXPECT_EQ(sent[0].i2, 1);
  EXPECT_EQ(ai_control[0].outstanding, 1);
}

// A host may send any cash and any bid: the computer player's auction
// arithmetic stays defined (the sanitizer build checks it) and never bids
// past what a bid can hold.
TEST_F(Decisions, ExtremeCashAndBidsFromAHostGiveNoBidBeyondTheRange) {
  struct Case {
    std::int32_t cash0, cash1, bid;
  };
  const Case cases[] = {{INT32_MIN, INT32_MIN, INT32_MAX},
                        {INT32_MAX, INT32_MAX, INT32_MAX - 3},
                        {INT32_MIN, INT32_MAX, 0},
                        {INT32_MAX, INT32_MIN, INT32_MAX - 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bid);
    mirror_game_state = Board(2);
    Computer(0);
    Computer(1);
    mirror_game_state.seats[0].cash = c.cash0;
    mirror_game_state.seats[1].cash = c.cash1;
    const std::int32_t bid = AI_BidFor(mirror_game_state, 0, 6, c.bid, 1);
    EXPECT_TRUE(bid == 0 || bid > c.bid);
    const std::int32_t outbid = AI_WorthOutbidding(mirror_game_state, 0, 6, c.bid, 1);
    EXPECT_TRUE(outbid == 0 || outbid > c.bid);
  }
}

}  // namespace
