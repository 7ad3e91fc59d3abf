// Building, selling, mortgages, hotel break-ups, the bank's stock running
// out, raise-cash sessions and bankruptcy, as seats send them to the host.
#include <cstring>
#include <functional>
#include <string>

#include "game/rules/RuleBuild.h"
#include "game/rules/RuleHoldings.h"
#include "game/rules/RuleTurn.h"
#include "game/rules/Rules.h"
#include "rules_fixture.h"

namespace {

// Base for the fixtures below. Start leaves each seat with a script that merely acknowledges, so a
// prompt stays on the stack until the test answers it through Do, and the state can be inspected
// between two actions.
class Holdings : public RulesGame {
 protected:
  void Start(int seats = 2, const HouseRules& rules = rules_test::TestRules()) {
    RulesGame::Start(seats, rules);
    host->SetAllScripts([] { return std::make_shared<rules_test::AckScript>(); });
  }
  // Posts an action from the seat (i3 1: outside a session) and delivers what follows.
  void Do(int seat, int code, std::int32_t i0 = 0, std::int32_t i1 = 0, std::int32_t i3 = 1) {
    // The zero is i2. i3 is 1 by default; tests pass 0 when the action belongs to an open session
    // such as a raise-cash, a hotel break-up or a house placement.
    host->Post(code, static_cast<std::uint8_t>(seat), i0, i1, 0, i3);
    // Pump empties the ring but does not tick, so auction countdowns stand still between two calls
    // of Do. A test that needs time to pass calls RunUntil or RunToDecision.
    host->Pump();
  }
  // The seat owes the amount to the creditor, during the roll of the next seat.
  void Owe(int seat, int creditor, std::int32_t amount) {
    // The debtor is deliberately not the seat whose turn it is. The remainder wraps the index:
    // with two seats, debtor 0 makes seat 1 current.
    G().current_seat = static_cast<std::uint8_t>((seat + 1) % G().seat_count);
    SetStack({PENDING_ROLL, PENDING_AFTER_MOVE});
    RULE_PushPending(PENDING_DEBT, static_cast<std::uint8_t>(seat), static_cast<std::uint8_t>(creditor), amount);
    // The debt was written straight onto the stack, so the host is told to resolve it. The payment
    // prompt that follows is what Bankruptcy reads after calling this.
    host->Post(ACTION_RESOLVE, SEAT_HOST);
    host->Pump();
  }
  // Squares and levels are paired by position. The iterator moves once per square without a check,
  // so the second list must be at least as long as the first.
  static void Levels(std::initializer_list<int> squares, std::initializer_list<int> levels) {
    auto l = levels.begin();
    for (int q : squares) G().lots[q].level = static_cast<std::uint8_t>(*l++);
  }
};

// One request on group 1 of seat 0 with the even-building rule on or off. A text other than 0 is
// the refusal the seat must be told.
struct EvenCase {
  const char* name;
  int even;
  int levels[3];  // squares 6, 8, 9 (group 1, building cost 50)
  // 1 builds on the square, 0 sells from it.
  int build;
  int square;
  int text;  // 0: accepted
};

class EvenBuilding : public Holdings, public ::testing::WithParamInterface<EvenCase> {};

// Level and cash must move together or not at all: an accepted build costs 50, an accepted sale
// returns half of that, 25, and a refusal changes neither.
TEST_P(EvenBuilding, HoldsBothWaysWhenTheRuleIsOn) {
  const EvenCase& c = GetParam();
  HouseRules rules = rules_test::TestRules();
  rules.even_building = c.even;
  Start(2, rules);
  for (int q : {6, 8, 9}) Own(q, 0);
  Levels({6, 8, 9}, {c.levels[0], c.levels[1], c.levels[2]});
  const int level = G().lots[c.square].level;
  const std::int32_t cash = Seat(0).cash;
  host->ClearNotes();
  Do(0, c.build ? ACTION_BUILD : ACTION_SELL_BUILDING, c.square);
  if (c.text == 0) {
    EXPECT_EQ(G().lots[c.square].level, level + (c.build ? 1 : -1));
    EXPECT_EQ(Seat(0).cash, cash + (c.build ? -50 : 25));
    EXPECT_TRUE(Said(c.build ? 60 : 61));
  } else {
    EXPECT_EQ(G().lots[c.square].level, level);
    EXPECT_EQ(Seat(0).cash, cash);
    EXPECT_EQ(Result(c.build ? ACTION_BUILD : ACTION_SELL_BUILDING), 0);
    EXPECT_TRUE(Said(c.text));
  }
  // Accepted or refused, the request leaves no decision of its own on the stack and the turn goes
  // on where it was.
  EXPECT_EQ(rules_test::TopType(), PENDING_ROLL);
}

// With the rule on, levels may differ by one at most. Building on 6 from 1, 0, 0 would give 2
// beside 0 and is refused with text 21; selling from 6 at 1, 2, 2 would give 0 beside 2 and gets
// the same text. Each has a twin with the rule off that passes. Selling at level 0 has its own
// text, 32.
const EvenCase kEven[] = {
    {"build_level", 1, {1, 1, 1}, 1, 6, 0},          {"build_ahead", 1, {1, 0, 0}, 1, 6, 21},
    {"build_catching_up", 1, {1, 0, 1}, 1, 8, 0},    {"build_ahead_rule_off", 0, {1, 0, 0}, 1, 6, 0},
    {"sell_behind", 1, {1, 2, 2}, 0, 6, 21},         {"sell_highest", 1, {1, 2, 2}, 0, 8, 0},
    {"sell_behind_rule_off", 0, {1, 2, 2}, 0, 6, 0}, {"sell_nothing", 1, {0, 0, 0}, 0, 6, 32},
};
// The case name becomes part of the test name, so names must be unique within the table and hold
// nothing but letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, EvenBuilding, ::testing::ValuesIn(kEven), [](const auto& i) { return i.param.name; });

struct RefusalCase {
  const char* name;
  int code;
  int seat;
  // Signed and wide enough to carry squares off the board, such as -7 or 41, to the host
  // unchanged.
  std::int32_t lot;
  std::int32_t i3;
  int text;
};

class HoldingsRefusals : public Holdings, public ::testing::WithParamInterface<RefusalCase> {};

// The lot and its owner are checked before anything of the seat is read.
TEST_P(HoldingsRefusals, ComeBeforeAnyCashIsRead) {
  const RefusalCase& c = GetParam();
  Start(3);
  for (int q : {6, 8, 9}) Own(q, 0);
  // Seat 1 sends the requests on lots it does not own. With no cash it could also be refused for
  // lack of money, so the ownership text shows which check came first.
  host->SetCash(1, 0);
  host->ClearNotes();
  // A full copy, taken after the set-up, so the loops below can show that a refusal left the cash
  // of the three seats and every lot as they were.
  const GameState before = G();
  Do(c.seat, c.code, c.lot, 0, c.i3);
  EXPECT_EQ(Result(c.code), 0);
  EXPECT_TRUE(Said(c.text));
  for (int s = 0; s < 3; ++s) EXPECT_EQ(Seat(s).cash, before.seats[s].cash);
  for (int q = 0; q < GAME_SQUARES; ++q) EXPECT_EQ(G().lots[q], before.lots[q]);
}

// Text 5 answers squares off the board and also the last case, where i3 is 0 although the stack
// holds no session. Another seat's lot gives 15 for buildings but 33 for a mortgage, and a sender
// without a seat gets 6 even for a valid lot.
const RefusalCase kRefusals[] = {
    {"build_on_another_seats_lot", ACTION_BUILD, 1, 6, 1, 15},
    {"sell_on_another_seats_lot", ACTION_SELL_BUILDING, 1, 6, 1, 15},
    {"mortgage_another_seats_lot", ACTION_TOGGLE_MORTGAGE, 1, 6, 1, 33},
    {"build_below_the_board", ACTION_BUILD, 0, -1, 1, 5},
    {"build_beyond_the_board", ACTION_BUILD, 0, 40, 1, 5},
    {"sell_below_the_board", ACTION_SELL_BUILDING, 0, -7, 1, 5},
    {"mortgage_below_the_board", ACTION_TOGGLE_MORTGAGE, 0, -1, 1, 5},
    {"mortgage_beyond_the_board", ACTION_TOGGLE_MORTGAGE, 0, 41, 1, 5},
    {"build_from_no_seat", ACTION_BUILD, SEAT_UNSEATED, 6, 1, 6},
    {"mortgage_from_no_seat", ACTION_TOGGLE_MORTGAGE, SEAT_UNSEATED, 6, 1, 6},
    {"build_in_a_session_that_is_not_open", ACTION_BUILD, 0, 6, 0, 5},
};
INSTANTIATE_TEST_SUITE_P(Table, HoldingsRefusals, ::testing::ValuesIn(kRefusals),
                         [](const auto& i) { return i.param.name; });

struct MortgageCase {
  const char* name;
  int lot;
  int interest;
  bool received;  // in the mask of lots just received with their mortgages
  std::int32_t cost;
};

class LiftingMortgages : public Holdings, public ::testing::WithParamInterface<MortgageCase> {};

TEST_P(LiftingMortgages, CostsTheValueAndTheRoundedInterest) {
  const MortgageCase& c = GetParam();
  HouseRules rules = rules_test::TestRules();
  rules.mortgage_interest = c.interest;
  Start(2, rules);
  Own(c.lot, 0, 0, true);
  if (c.received) {
    // SetStack takes types alone, so the receiving seat and the mask of its lots are filled in by
    // hand. The first type listed is the one at pending[0].
    SetStack({PENDING_RECEIVED_MORTGAGES, PENDING_ROLL});
    G().pending[0].second_seat = 0;
    G().pending[0].argument = lot_bit_table[c.lot];
  }
  const std::int32_t cash = Seat(0).cash;
  // i3 is 0 for a received lot because the request then belongs to the open received-mortgages
  // decision.
  Do(0, ACTION_TOGGLE_MORTGAGE, c.lot, 0, c.received ? 0 : 1);
  EXPECT_EQ(cash - Seat(0).cash, c.cost);
  EXPECT_EQ(G().lots[c.lot].mortgaged, 0);
  const GameMessage* text = host->Last(NOTIFY_TEXT);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->i0, 38);
  EXPECT_EQ(text->i1, c.cost);
}

// The cost is the mortgage value plus interest, with a fraction rounded up: 75 at 10 percent is 75
// + 7.5, charged as 83. A lot in the received mask costs its bare value, 100 instead of 110.
const MortgageCase kMortgages[] = {
    {"value_100_at_10", 5, 10, false, 110},
    {"value_100_at_15", 5, 15, false, 115},
    {"value_75_at_10_rounds_up", 12, 10, false, 83},
    {"value_150_at_0", 31, 0, false, 150},
    {"received_lot_pays_no_interest_again", 5, 10, true, 100},
};
INSTANTIATE_TEST_SUITE_P(Table, LiftingMortgages, ::testing::ValuesIn(kMortgages),
                         [](const auto& i) { return i.param.name; });

TEST_F(Holdings, MortgagingPaysTheValueAndIsRefusedWithBuildingsOrShortCash) {
  Start(2);
  for (int q : {6, 8, 9}) Own(q, 0);
  Own(5, 0);
  const std::int32_t cash = Seat(0).cash;
  Do(0, ACTION_TOGGLE_MORTGAGE, 5);
  EXPECT_EQ(Seat(0).cash, cash + 100);
  EXPECT_EQ(G().lots[5].mortgaged, 1);
  // The house stands on 6 while the mortgage is asked for 8: a building anywhere in the group
  // blocks the mortgage, not just one on the lot itself.
  Levels({6}, {1});
  Do(0, ACTION_TOGGLE_MORTGAGE, 8);
  EXPECT_TRUE(Said(36));
  EXPECT_EQ(G().lots[8].mortgaged, 0);
  // One short of the 110 that lifting a value of 100 costs at 10 percent, so the refusal must
  // count the interest and not just the value.
  host->SetCash(0, 109);
  Do(0, ACTION_TOGGLE_MORTGAGE, 5);
  EXPECT_TRUE(Said(34));
  EXPECT_EQ(G().lots[5].mortgaged, 1);
  EXPECT_EQ(Seat(0).cash, 109);
}

// Group 1 (6, 8, 9) of seat 0 and group 2 (11, 13, 14) of seat 1 could both
// take a house; the bank keeps 12 houses.
class BankStock : public Holdings {
 protected:
  void SetUp() override {
    HouseRules rules = rules_test::TestRules();
    rules.bank_houses = 12;
    // The threshold for asking the others: a build with 5 houses left opens an auction offer,
    // while one with 6 left goes straight through.
    rules.house_shortage = 5;
    rules.auction_pace = 1;
    Start(3, rules);
    for (int q : {6, 8, 9}) Own(q, 0, 1);
    // Group 1 takes three houses and this group four, so 12 - 3 - 4 = 5 remain, exactly the
    // shortage threshold.
    for (int q : {11, 13, 14}) Own(q, 1, q == 14 ? 2 : 1);
  }
  int HousesLeft() const {
    int houses = 0;
    // The house count comes back through the pointer; the last argument is null because these
    // tests do not use that output.
    RULE_BankStock(&G(), &houses, nullptr);
    return houses;
  }
};

TEST_F(BankStock, ABuildWithPlentyLeftIsPlain) {
  // Taking one house off raises the stock from 5 to 6, just above the threshold, so no offer is
  // opened.
  G().lots[14].level = 1;
  Do(0, ACTION_BUILD, 6);
  EXPECT_EQ(G().lots[6].level, 2);
  EXPECT_EQ(rules_test::TopType(), PENDING_ROLL);
}

TEST_F(BankStock, TheBanksLastHousesGoToTheBuilderWhenNobodyDemandsAnAuction) {
  ASSERT_EQ(HousesLeft(), 5);
  const std::int32_t cash = Seat(0).cash;
  Do(0, ACTION_BUILD, 6);
  EXPECT_EQ(rules_test::TopType(), PENDING_BUILDING_AUCTION_OFFER);
  // The build is held back while the offer is open: the level, and with it the charge of 50, comes
  // after the offer has run out by ticks.
  EXPECT_EQ(G().lots[6].level, 1);
  ASSERT_TRUE(host->RunUntil([] { return rules_test::TopType() == PENDING_ROLL; }, 60));
  EXPECT_EQ(G().lots[6].level, 2);
  EXPECT_EQ(Seat(0).cash, cash - 50);
  EXPECT_GE(host->Count(NOTIFY_BUILDING_SHORTAGE), 3);
}

TEST_F(BankStock, ADemandedAuctionSellsTheHouseToTheHighestBidderWhoPlacesIt) {
  Do(0, ACTION_BUILD, 6);
  ASSERT_EQ(rules_test::TopType(), PENDING_BUILDING_AUCTION_OFFER);
  host->RunUntil([] { return RULE_TopPending().type == PENDING_BUILDING_AUCTION_OFFER && NET_QueueCount() == 0; }, 5);
  Do(1, ACTION_JOIN_BUILDING_AUCTION);
  ASSERT_TRUE(host->RunUntil([] { return rules_test::TopType() == PENDING_AUCTION; }, 5));
  // 40 is one past the last square, which marks the auction as one for a building and not for a
  // lot.
  EXPECT_EQ(G().auction_lot, 40);
  Do(1, ACTION_BID, 80, 0, 0);
  // A later but lower bid must not displace the 80 of seat 1.
  Do(0, ACTION_BID, 70, 0, 0);
  // Read before the auction is settled, so the final comparison covers everything seat 1 pays: the
  // 80 it bid and no building cost of 50 on top.
  const std::int32_t cash = Seat(1).cash;
  ASSERT_TRUE(host->RunUntil([] { return rules_test::TopType() == PENDING_PLACE_BUILDING; }, 60));
  EXPECT_EQ(host->Last(NOTIFY_PROMPT_PLACE_BUILDING)->i0, 1);
  // Another seat builds meanwhile: it pays, and the placement stays the winner's.
  G().rules.house_shortage = 0;
  const std::int32_t cash0 = Seat(0).cash;
  // With the shortage threshold now at 0 this build does not open a second offer, which would
  // otherwise cover the pending placement.
  Do(0, ACTION_BUILD, 8);
  EXPECT_EQ(G().lots[8].level, 2);
  EXPECT_EQ(Seat(0).cash, cash0 - 50);
  EXPECT_EQ(rules_test::TopType(), PENDING_PLACE_BUILDING);
  // The winner places the house without paying its cost; the bid is its debt.
  Do(1, ACTION_BUILD, 11, 0, 0);
  EXPECT_EQ(G().lots[11].level, 2);
  // The bid is settled after the placement, so the queue has to run on before the winner's cash is
  // compared.
  host->RunToDecision();
  EXPECT_EQ(Seat(1).cash, cash - 80);
  EXPECT_EQ(rules_test::TopType(), PENDING_ROLL);
}

TEST_F(BankStock, NoHouseLeftRefusesTheBuild) {
  // These five houses use up what the bank had left. An empty stock refuses the build outright
  // with text 19 instead of offering an auction.
  Own(16, 2, 2);
  Own(18, 2, 2);
  Own(19, 2, 1);
  Do(0, ACTION_BUILD, 6);
  EXPECT_TRUE(Said(19));
  EXPECT_EQ(G().lots[6].level, 1);
}

// Seat 0 holds three hotels on group 1; seat 1's nine houses leave the bank
// three of its twelve, too few to break a hotel into four houses.
class BreakUp : public Holdings {
 protected:
  void SetUp() override {
    HouseRules rules = rules_test::TestRules();
    rules.bank_houses = 12;
    // With the rule on, taking one hotel down while the others stay at level 5 could be refused
    // for unevenness before the break-up is reached.
    rules.even_building = 0;
    Start(2, rules);
    for (int q : {6, 8, 9}) Own(q, 0, 5);
    for (int q : {11, 13, 14}) Own(q, 1, 3);
    // Taken before the hotel is sold, so the tests can add up refunds from here and check that an
    // undo returns to this exact amount. The sale on the next line means each test starts inside
    // the break-up.
    cash_ = Seat(0).cash;
    Do(0, ACTION_SELL_BUILDING, 6);
  }
  std::int32_t cash_ = 0;
};

TEST_F(BreakUp, SellingAHotelTheBankCannotBreakStartsABreakUp) {
  // The lot goes to level 4 although the bank has three houses. The state is one house over the
  // stock until the seat sells on or undoes.
  EXPECT_EQ(G().lots[6].level, 4);
  EXPECT_EQ(Seat(0).cash, cash_ + 25);
  EXPECT_EQ(rules_test::TopType(), PENDING_HOTEL_BREAKUP);
  const GameMessage* prompt = host->Last(NOTIFY_PROMPT_BREAK_UP);
  ASSERT_NE(prompt, nullptr);
  EXPECT_EQ(prompt->i0, 0);
  EXPECT_EQ(prompt->i1, 1);  // one house more than the bank holds
  // Selling one more house brings the lot to 3, which the bank can cover, and that ends the
  // break-up. Each step down pays 25, so the total is 50.
  Do(0, ACTION_SELL_BUILDING, 6, 0, 0);
  EXPECT_EQ(G().lots[6].level, 3);
  EXPECT_EQ(Seat(0).cash, cash_ + 50);
  EXPECT_EQ(rules_test::TopType(), PENDING_ROLL);
}

TEST_F(BreakUp, UndoPutsTheHotelAndTheCashBack) {
  Do(0, ACTION_UNDO_BREAK_UP);
  EXPECT_EQ(G().lots[6].level, 5);
  EXPECT_EQ(Seat(0).cash, cash_);
  EXPECT_EQ(rules_test::TopType(), PENDING_ROLL);
  BoardSnapshot snapshot;
  const GameMessage* board = host->Last(NOTIFY_BOARD_SNAPSHOT);
  ASSERT_NE(board, nullptr);
  // The snapshot travels in the message text. It must carry the restored level and cash, since it
  // is what tells the seats that the sale was taken back.
  GAME_ReadBoardSnapshot(board->text, &snapshot);
  EXPECT_EQ(snapshot.reason, 4);
  EXPECT_EQ(snapshot.level[6], 5);
  EXPECT_EQ(snapshot.cash[0], cash_);
}

TEST_F(BreakUp, AnotherSeatNeitherEndsNorUndoesIt) {
  // This sale returns a house to the bank, which then covers the four on lot 6. The break-up still
  // stays open, because another seat's action does not settle it.
  Do(1, ACTION_SELL_BUILDING, 11);
  EXPECT_EQ(G().lots[11].level, 2);
  EXPECT_EQ(rules_test::TopType(), PENDING_HOTEL_BREAKUP);
  Do(1, ACTION_UNDO_BREAK_UP);
  EXPECT_EQ(Result(ACTION_UNDO_BREAK_UP), 0);
  EXPECT_EQ(G().lots[6].level, 4);
  EXPECT_EQ(rules_test::TopType(), PENDING_HOTEL_BREAKUP);
}

TEST_F(Holdings, ARaiseCashSessionKeepsItsAmountAndClosesOnlyForItsSeat) {
  Start(2);
  Own(5, 0);
  Owe(0, 1, 5000);
  Do(0, ACTION_RAISE_CASH, 0, 300);
  ASSERT_EQ(rules_test::TopType(), PENDING_RAISE_CASH);
  const GameMessage* prompt = host->Last(NOTIFY_PROMPT_RAISE_CASH);
  ASSERT_NE(prompt, nullptr);
  EXPECT_EQ(prompt->i1, 300);
  EXPECT_EQ(prompt->i2, 5000);
  EXPECT_EQ(prompt->i3, 1);
  // An end request from a seat that did not open the session leaves it on top; the same request
  // from seat 0 below uncovers the debt again.
  Do(1, ACTION_END_RAISE_CASH);
  EXPECT_EQ(rules_test::TopType(), PENDING_RAISE_CASH);
  Do(0, ACTION_TOGGLE_MORTGAGE, 5, 0, 0);
  EXPECT_EQ(G().lots[5].mortgaged, 1);
  Do(0, ACTION_END_RAISE_CASH);
  EXPECT_EQ(rules_test::TopType(), PENDING_DEBT);
}

TEST_F(Holdings, BankruptcyIsRefusedWhileSellingAndMortgagingWouldPay) {
  // Lot 39 mortgages for its value; a debt up to cash plus that value can be paid.
  const std::int32_t value = lot_info_table[39].mortgage;
  const auto lot_39 = [] { Own(39, 0); };
  // Houses on lot 6 of a group seat 1 shares (a damaged state): the rules let
  // seat 0 neither sell them nor mortgage the lot, so only its cash counts.
  const auto split_group = [] {
    Own(6, 0, 2);
    Own(8, 1);
    Own(9, 1);
  };
  const struct {
    const char* name;
    // Run after Start, because each case begins a new game and lots handed out earlier would be
    // lost.
    std::function<void()> holdings;
    std::int32_t above_cash;
    bool bankrupt;
  } cases[] = {
      {"below_the_mortgage", lot_39, value - 50, false},
      {"the_mortgage", lot_39, value, false},
      {"above_the_mortgage", lot_39, value + 1, true},
      {"houses_on_a_split_group", split_group, 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Start(2);
    c.holdings();
    // The debt is measured from the seat's present cash, so above_cash is exactly what holdings
    // must bring in. Equal to the mortgage value, the debt can still be paid; one more and
    // bankruptcy is accepted.
    Owe(0, 1, Seat(0).cash + c.above_cash);
    const GameState before = G();
    host->ClearNotes();
    Do(0, ACTION_GO_BANKRUPT);
    EXPECT_EQ(Result(ACTION_GO_BANKRUPT), c.bankrupt ? 1 : 0);
    EXPECT_EQ(Said(67), !c.bankrupt);
    if (c.bankrupt) {
      EXPECT_EQ(Seat(0).square, SQUARE_OUT);
      // The remaining checks say that a refusal changes nothing, which does not hold for a seat
      // that has just gone out.
      continue;
    }
    EXPECT_EQ(Seat(0).square, before.seats[0].square);
    EXPECT_EQ(G().lots[39].owner, 0);
    EXPECT_EQ(rules_test::TopType(), PENDING_DEBT);
  }
}

TEST_F(Holdings, HousesOnAGroupAnotherSeatSharesAreNeitherSoldNorTheirLotMortgaged) {
  Start(2);
  Own(6, 0, 2);
  Own(8, 1, 1);
  Own(9, 1);
  const std::int32_t cash = Seat(0).cash;
  // Sent once with i1 at 1 and once with 0: both forms of the sale must be refused.
  Do(0, ACTION_SELL_BUILDING, 6, 1);
  EXPECT_EQ(Result(ACTION_SELL_BUILDING), 0);
  Do(0, ACTION_SELL_BUILDING, 6);
  EXPECT_EQ(Result(ACTION_SELL_BUILDING), 0);
  Do(0, ACTION_TOGGLE_MORTGAGE, 6);
  EXPECT_EQ(Result(ACTION_TOGGLE_MORTGAGE), 0);
  EXPECT_EQ(G().lots[6].level, 2);
  EXPECT_EQ(G().lots[8].level, 1);
  EXPECT_EQ(Seat(0).cash, cash);
}

TEST_F(Holdings, ARaiseCashSessionAsksForWhatItsSeatSaysAndShowsTheDebtBelow) {
  Start(2);
  Own(5, 0);
  Own(15, 0);
  Owe(0, 1, 5000);
  Do(0, ACTION_RAISE_CASH, 0, 300);
  ASSERT_EQ(rules_test::TopType(), PENDING_RAISE_CASH);
  // First up, then down: a new request replaces the amount of the open session and does not add to
  // it or keep the larger one.
  for (std::int32_t amount : {450, 120}) {
    SCOPED_TRACE(amount);
    host->ClearNotes();
    Do(0, ACTION_RAISE_CASH, 0, amount);
    const GameMessage* prompt = host->Last(NOTIFY_PROMPT_RAISE_CASH);
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->i1, amount);
    EXPECT_EQ(prompt->i2, 5000);
  }
  // Cash raised during the session leaves the amount and the debt as they are.
  Do(0, ACTION_TOGGLE_MORTGAGE, 15, 0, 0);
  ASSERT_EQ(G().lots[15].mortgaged, 1);
  host->ClearNotes();
  // Asks the host to prompt again after the mortgage has paid out. The notes were cleared just
  // before, so the prompt read below cannot be the earlier one.
  host->Post(ACTION_RESOLVE, SEAT_HOST);
  host->Pump();
  const GameMessage* prompt = host->Last(NOTIFY_PROMPT_RAISE_CASH);
  ASSERT_NE(prompt, nullptr);
  EXPECT_EQ(prompt->i1, 120);
  EXPECT_EQ(prompt->i2, 5000);
  EXPECT_EQ(prompt->i3, 1);
}

TEST_F(Holdings, AGameOverGoesToTheRichestSeatAndATieToTheLowerSeat) {
  // Ties between seats 0 and 1, 1 and 2, and 0 and 2 go to the lower index. In the last case the
  // seat with 900 is out, so the 200 of seat 1 wins.
  const struct {
    std::int32_t cash[3];
    bool third_out;
    int winner;
  } cases[] = {
      {{100, 300, 200}, false, 1}, {{300, 300, 200}, false, 0}, {{100, 300, 300}, false, 1},
      {{300, 200, 300}, false, 0}, {{100, 200, 900}, true, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.cash[0] << " " << c.cash[1] << " " << c.cash[2]);
    Start(3);
    for (int s = 0; s < 3; ++s) host->SetCash(s, c.cash[s]);
    if (c.third_out) Seat(2).square = SQUARE_OUT;
    host->ClearNotes();
    RULE_EndGame();
    host->Pump();
    const GameMessage* over = host->Last(NOTIFY_GAME_OVER);
    ASSERT_NE(over, nullptr);
    EXPECT_EQ(over->i0, c.winner);
    // No seat owns a lot here, so the winner's total is its cash alone.
    EXPECT_EQ(over->i1, c.cash[c.winner]);
  }
}

struct BankruptcyCase {
  const char* name;
  int creditor;      // a seat or SEAT_HOST
  bool raise_first;  // mortgages in a raise-cash session before giving up
};

class Bankruptcy : public Holdings, public ::testing::WithParamInterface<BankruptcyCase> {};

// Seat 0 owes more than it has: lot 5 (mortgaged, value 100), group 1 with a
// house each (half their cost back: 75), lot 31 (value 150), deck 0's jail
// card and a future-rent deal it receives.
TEST_P(Bankruptcy, HandsEverythingToTheCreditor) {
  const BankruptcyCase& c = GetParam();
  Start(3);
  Own(5, 0, 0, true);
  for (int q : {6, 8, 9}) Own(q, 0, 1);
  Own(31, 0);
  HoldJailCard(0, 0);
  // The lots come first, then the seat that grants and the seat that receives. Seat 0 receives
  // this one, so it must be cleared when seat 0 goes out.
  G().deals[0] = DealRecord{lot_bit_table[1], 2, 0, DEAL_FUTURE_RENT, 0, 3};
  // Deals it granted, and deals between others, stay.
  G().deals[1] = DealRecord{lot_bit_table[31], 0, 2, DEAL_IMMUNITY, 0, 2};
  G().deals[2] = DealRecord{lot_bit_table[39], 1, 2, DEAL_FUTURE_RENT, 0, 4};
  const DealRecord granted = G().deals[1];
  const DealRecord others = G().deals[2];
  host->SetCash(0, 40);
  Owe(0, c.creditor, 5000);
  ASSERT_EQ(host->Last(NOTIFY_PROMPT_PAY)->i4, 1);  // cannot be covered
  if (c.raise_first) {
    Do(0, ACTION_RAISE_CASH, 0, 100);
    Do(0, ACTION_TOGGLE_MORTGAGE, 31, 0, 0);
    // 40 in cash plus the 150 that lot 31 mortgages for.
    ASSERT_EQ(Seat(0).cash, 190);
    Do(0, ACTION_END_RAISE_CASH);
  }
  // SEAT_HOST is not an index into the seats, so the bank's cases must not read a cash value
  // through it.
  const std::int32_t creditor_cash = c.creditor < GAME_MAX_SEATS ? Seat(c.creditor).cash : 0;
  host->ClearNotes();
  Do(0, ACTION_GO_BANKRUPT);
  EXPECT_EQ(Result(ACTION_GO_BANKRUPT), 1);
  // Only a raise that changed something is undone first.
  EXPECT_TRUE(Said(c.raise_first ? 25 : 24));
  EXPECT_FALSE(Said(c.raise_first ? 24 : 25));
  EXPECT_EQ(Seat(0).square, SQUARE_OUT);
  EXPECT_EQ(Seat(0).cash, 0);
  EXPECT_EQ(G().deals[0].receiver, SEAT_NONE);
  EXPECT_TRUE(G().deals[1] == granted);
  EXPECT_TRUE(G().deals[2] == others);
  for (int q : {6, 8, 9}) EXPECT_EQ(G().lots[q].level, 0);
  const bool to_seat = c.creditor < GAME_MAX_SEATS;
  EXPECT_EQ(G().decks[0].jail_card_holder, to_seat ? c.creditor : SEAT_NONE);
  // The owners are checked after the queue has run on to the next decision, while the cash, levels
  // and jail card are checked right after the bankruptcy.
  host->RunToDecision();
  for (int q : {5, 6, 8, 9, 31}) EXPECT_EQ(G().lots[q].owner, to_seat ? c.creditor : SEAT_HOST) << q;
  if (to_seat) {
    // The debtor's cash and building refund, less 10 % of the mortgage value received.
    EXPECT_EQ(Seat(c.creditor).cash, creditor_cash + 40 + 75 - 10);
    EXPECT_EQ(G().lots[5].mortgaged, 1);
    EXPECT_EQ(G().lots[31].mortgaged, 0);
    EXPECT_EQ(rules_test::TopType(), PENDING_RECEIVED_MORTGAGES);
    // The mask names lot 5 alone, as the other lots come without a mortgage.
    EXPECT_EQ(host->Last(NOTIFY_PROMPT_RECEIVED_LOTS)->i1, lot_bit_table[5]);
    Do(c.creditor, ACTION_DONE_RECEIVED_LOTS);
  } else {
    // Lots that fall to the bank lose their mortgage, where a seat receives them still mortgaged.
    EXPECT_EQ(G().lots[5].mortgaged, 0);
  }
  EXPECT_NE(rules_test::TopType(), PENDING_DEBT);
}

const BankruptcyCase kBankruptcies[] = {
    {"to_a_seat", 1, false},
    {"to_a_seat_after_raising_cash", 1, true},
    {"to_the_bank", SEAT_HOST, false},
    {"to_the_bank_after_raising_cash", SEAT_HOST, true},
};
INSTANTIATE_TEST_SUITE_P(Table, Bankruptcy, ::testing::ValuesIn(kBankruptcies),
                         [](const auto& i) { return i.param.name; });

TEST_F(Holdings, TheSecondBankruptcyOfThreeSeatsEndsTheGameForTheRichest) {
  Start(3);
  // Marked out directly, so the bankruptcy of seat 1 leaves a single seat in the game.
  Seat(2).square = SQUARE_OUT;
  Own(39, 0);
  host->SetCash(1, 10);
  Owe(1, SEAT_HOST, 500);
  Do(1, ACTION_GO_BANKRUPT);
  host->RunToDecision();
  EXPECT_EQ(rules_test::TopType(), PENDING_GAME_OVER);
  const GameMessage* over = host->Last(NOTIFY_GAME_OVER);
  ASSERT_NE(over, nullptr);
  EXPECT_EQ(over->i0, 0);
  // The total counts property as well as cash: lot 39 adds 400 to what seat 0 holds.
  EXPECT_EQ(over->i1, Seat(0).cash + 400 + 0);
  EXPECT_TRUE(Said(57));
}

TEST(SnapshotComparison, LooksAtValuesNotStampsOrPadding) {
  GameState a;
  GameState b;
  std::memset(static_cast<void*>(&b), 0x5A, sizeof b);
  b = GameState{};  // the same values over different padding bytes
  // The clock, the snapshot flag, the activity stamp and the idle strikes all differ from here on,
  // yet the states must compare as equal. A single unit of cash is then enough to make them
  // differ.
  b.game_clock = 99;
  b.snapshot_valid = 1;
  b.seats[2].last_activity = 7;
  b.seats[2].idle_strikes = 2;
  EXPECT_FALSE(RULE_StateDiffers(a, b));
  b.seats[2].cash = 1;
  EXPECT_TRUE(RULE_StateDiffers(a, b));
}

}  // namespace
