// Rolls, moves, landing, rent, jail and taxes on the host.
#include <functional>
#include <string>

#include "game/rules/Cards.h"
#include "game/rules/RuleNewGame.h"
#include "rules_fixture.h"

namespace {

// Parameter row for the Rent test. The last two fields have defaults, so a row names them only
// when it varies a rule: "1, 2, 6, 5, 0" reads as dice 1 and 2, rent 6, hotel level 5 and
// count_mortgaged 0.
struct RentCase {
  const char* name;
  int square;                   // landed on by seat 0 (seat 1 owns it)
  std::function<void()> setup;  // further ownership
  int first, second;            // the dice
  int rent;
  int hotel_level = 5;
  int count_mortgaged = 1;
};

class Rent : public RulesGame, public ::testing::WithParamInterface<RentCase> {};

// Places seat 0 exactly one roll short of the square, so the rent comes from an ordinary move. Own
// gives the landed lot to seat 1 before setup runs, so setup can still change that lot's level or
// mortgage it.
TEST_P(Rent, IsChargedToTheLandingSeat) {
  const RentCase& c = GetParam();
  HouseRules rules = rules_test::TestRules();
  rules.hotel_level = static_cast<std::uint8_t>(c.hotel_level);
  rules.bank_houses = 32;
  rules.count_mortgaged = c.count_mortgaged;
  // Enough to pay the largest rent in the table, 2000, out of cash, so the turn reaches its end
  // without a step to raise money.
  rules.start_cash = 5000;
  Start(2, rules);
  Own(c.square, 1);
  c.setup();
  // Counts back from the square by the dice total: square 6 with 1 and 2 starts at 3. Adding 40
  // before the remainder keeps the start on the board for a square lower than the dice total.
  Seat(0).square = (c.square - c.first - c.second + 40) % 40;
  const std::int32_t owner_cash = Seat(1).cash;
  Roll(c.first, c.second);
  EXPECT_EQ(Seat(0).square, c.square);
  EXPECT_EQ(Seat(1).cash - owner_cash, c.rent);
  const GameMessage* text = host->Last(NOTIFY_TEXT);
  if (c.rent > 0) {
    ASSERT_NE(text, nullptr);
    auto rent_texts = host->Notes(NOTIFY_TEXT);
    bool found = false;
    // Text 39 carries the rent, the owner's seat and the square. The whole list is searched
    // because other texts may come before or after it.
    for (auto* t : rent_texts) found = found || (t->i0 == 39 && t->i1 == c.rent && t->i2 == 1 && t->i3 == c.square);
    EXPECT_TRUE(found) << "rent text";
  }
  // The dice of each row differ, so no second roll is due and a paid rent leaves just the end of
  // the turn.
  EXPECT_EQ(rules_test::TopType(), PENDING_TURN_END);
}

// Gives further lots to seat 1 and sets their level as well, 0 unless told otherwise. It writes to
// host_game_state directly because the setups are captureless lambdas in a table and have no
// fixture to call.
void Owned(std::initializer_list<int> squares, int level = 0) {
  for (int q : squares) {
    host_game_state.lots[q].owner = 1;
    host_game_state.lots[q].level = static_cast<std::uint8_t>(level);
  }
}
void Mortgage(int q) { host_game_state.lots[q].mortgaged = 1; }
void Level(int q, int level) { host_game_state.lots[q].level = static_cast<std::uint8_t>(level); }

// Each group of rows changes one factor at a time. Square 6 charges 6 alone and 12 with its group;
// railways double from 25 per further one owned; utilities charge four times the dice for one (4 x
// 5 = 20) and ten times for both (10 x 5 = 50, 10 x 11 = 110).
const RentCase kRents[] = {
    {"street_alone", 6, [] {}, 1, 2, 6},
    {"street_whole_group_doubled", 6,
     [] {
       Owned({8, 9});
     },
     1, 2, 12},
    {"street_group_with_mortgaged_lot_counted", 6,
     [] {
       // With mortgaged lots counted, lot 9 still completes the group, so the rent of 6 is doubled
       // to 12.
       Owned({8, 9});
       Mortgage(9);
     },
     1, 2, 12},
    {"street_group_with_mortgaged_lot_not_counted", 6,
     [] {
       // The same lots as the row above, but count_mortgaged is 0: lot 9 no longer counts, the
       // group is incomplete and the rent stays at 6.
       Owned({8, 9});
       Mortgage(9);
     },
     1, 2, 6, 5, 0},
    {"street_mortgaged", 6, [] { Mortgage(6); }, 1, 2, 0},
    {"street_one_house", 39,
     [] {
       // Square 37 is the other lot of this group. The test itself has already given 39 to seat 1,
       // so only its level is left to set.
       Owned({37}, 1);
       Level(39, 1);
     },
     1, 2, 200},
    {"street_two_houses", 39,
     [] {
       Owned({37}, 2);
       Level(39, 2);
     },
     1, 2, 600},
    {"street_three_houses", 39,
     [] {
       Owned({37}, 3);
       Level(39, 3);
     },
     1, 2, 1400},
    {"street_four_houses", 39,
     [] {
       Owned({37}, 4);
       Level(39, 4);
     },
     1, 2, 1700},
    {"street_hotel", 39,
     [] {
       Owned({37}, 5);
       Level(39, 5);
     },
     1, 2, 2000},
    {"street_hotel_at_level_four", 39,
     [] {
       // The rules put the hotel at level 4 here, so level 4 charges the hotel rent of 2000 and
       // not the 1700 of four houses.
       Owned({37}, 4);
       Level(39, 4);
     },
     1, 2, 2000, 4},
    {"street_three_houses_hotel_at_four", 39,
     [] {
       // A lower hotel level changes nothing beneath it: three houses still charge 1400.
       Owned({37}, 3);
       Level(39, 3);
     },
     1, 2, 1400, 4},
    {"railway_one", 15, [] {}, 1, 2, 25},
    {"railway_two", 15, [] { Owned({5}); }, 1, 2, 50},
    {"railway_three", 15,
     [] {
       Owned({5, 25});
     },
     1, 2, 100},
    {"railway_four", 15,
     [] {
       Owned({5, 25, 35});
     },
     1, 2, 200},
    {"utility_one", 12, [] {}, 2, 3, 20},
    {"utility_both", 12, [] { Owned({28}); }, 2, 3, 50},
    {"utility_both_high_roll", 28, [] { Owned({12}); }, 6, 5, 110},
};

INSTANTIATE_TEST_SUITE_P(EveryKindOfSquare, Rent, ::testing::ValuesIn(kRents),
                         [](const auto& test_info) { return std::string(test_info.param.name); });

}  // namespace

namespace {

using Turn = RulesGame;

// Seat 0 owns every lot, so no move ends in a rent or a purchase.
HouseRules Salary(int double_salary) {
  HouseRules rules = rules_test::TestRules();
  rules.double_salary = double_salary;
  return rules;
}

struct SalaryCase {
  const char* name;
  int double_salary;
  int from;
  int first, second;
  int square;
  int salary;
};

class SalaryTable : public RulesGame, public ::testing::WithParamInterface<SalaryCase> {};

// The cash difference is the salary alone, because seat 0 owns whatever lot it lands on. One note
// is expected for any salary, also for a doubled one and for landing on the start rather than
// passing it.
TEST_P(SalaryTable, IsPaidOnPassingAndLandingOnTheStart) {
  const SalaryCase& c = GetParam();
  Start(2, Salary(c.double_salary));
  OwnAll(0);
  Seat(0).square = c.from;
  const std::int32_t cash = Seat(0).cash;
  Roll(c.first, c.second);
  EXPECT_EQ(Seat(0).square, c.square);
  EXPECT_EQ(Seat(0).cash - cash, c.salary);
  EXPECT_EQ(host->Count(NOTIFY_PASSED_GO), c.salary > 0 ? 1 : 0);
}

// The double salary is for landing only: 36 + 5 wraps to square 1 and pays 200 under either rule,
// while 35 + 5 wraps to square 0 and pays 400 with the rule on.
const SalaryCase kSalaries[] = {
    {"passing", 0, 36, 2, 3, 1, 200},  {"passing_with_double_salary", 1, 36, 2, 3, 1, 200},
    {"landing", 0, 35, 2, 3, 0, 200},  {"landing_with_double_salary", 1, 35, 2, 3, 0, 400},
    {"not_passing", 1, 1, 2, 3, 6, 0},
};
INSTANTIATE_TEST_SUITE_P(Start, SalaryTable, ::testing::ValuesIn(kSalaries),
                         [](const auto& test_info) { return std::string(test_info.param.name); });

// 38 + 4 wraps to square 2, a card square. The card is still waiting to be drawn when the cash is
// checked, so the salary must have been paid during the move.
TEST_F(Turn, ARollOfDoublesOverTheStartPaysTheSalaryBeforeTheCard) {
  Start();
  Seat(0).square = 38;
  const std::int32_t cash = Seat(0).cash;
  Roll(2, 2);
  EXPECT_EQ(Seat(0).square, 2);
  EXPECT_EQ(Seat(0).cash - cash, 200);
  EXPECT_EQ(rules_test::TopType(), PENDING_CARD);
  EXPECT_EQ(G().doubles_count, 1);
}

// The third doubles would have led from 16 to 22. The seat goes to jail instead, by a direct move
// that neither passes the start nor pays a salary, and the doubles earn no further roll.
TEST_F(Turn, DoublesRollAgainAndTheThirdGoesStraightToJail) {
  Start();
  OwnAll(0);
  Seat(0).square = 10;
  const std::int32_t cash = Seat(0).cash;
  Roll(1, 1);
  EXPECT_EQ(Seat(0).square, 12);
  EXPECT_EQ(rules_test::TopType(), PENDING_ROLL);
  Roll(2, 2);
  EXPECT_EQ(Seat(0).square, 16);
  EXPECT_EQ(rules_test::TopType(), PENDING_ROLL);
  Roll(3, 3);
  EXPECT_EQ(Seat(0).square, SQUARE_JAIL);
  EXPECT_EQ(Seat(0).cash, cash);
  EXPECT_EQ(host->Count(NOTIFY_PASSED_GO), 0);
  const GameMessage* move = host->Last(NOTIFY_MOVE_DIRECT);
  ASSERT_NE(move, nullptr);
  EXPECT_EQ(move->i0, SQUARE_JAIL);
  EXPECT_EQ(rules_test::TopType(), PENDING_TURN_END);
}

TEST_F(Turn, SquareThirtySendsTheSeatToJail) {
  Start();
  Seat(0).square = 25;
  Roll(2, 3);
  EXPECT_EQ(Seat(0).square, SQUARE_JAIL);
  // The counter is 0 on arrival and becomes 1 when that turn ends. InJail below starts from 1 for
  // this reason.
  EXPECT_EQ(Seat(0).jail_turns, 0);
  EXPECT_EQ(rules_test::TopType(), PENDING_TURN_END);
  Act(ACTION_END_TURN);
  EXPECT_EQ(Seat(0).jail_turns, 1);
  EXPECT_EQ(G().current_seat, 1);
}

class Jail : public RulesGame {
 protected:
  // Seat 0 starts its turn in jail, after the turn it was sent there.
  void InJail(const HouseRules& rules = rules_test::TestRules()) {
    Start(2, rules);
    OwnAll(0);
    Seat(0).square = SQUARE_JAIL;
    Seat(0).jail_turns = 1;
    BeginTurn(0);
    // A failed ASSERT returns from this helper only, not from the test that called it.
    ASSERT_EQ(rules_test::TopType(), PENDING_JAIL_CHOICE);
  }
  // Seat 1's turn passes without a move.
  void OtherTurn() {
    // Plays seat 1's turn, then hands the turn back to seat 0 by hand and runs its start up to the
    // next decision. Seat 0 owns every lot, so this roll can bring it rent: read its cash after
    // this call, not before.
    BeginTurn(1);
    Roll(1, 2);
    Act(ACTION_END_TURN);
    G().current_seat = 0;
    SetStack({PENDING_TURN_START});
    host->RunToDecision();
  }
};

// The fine is paid before rolling, so the seat stands on square 10 and still has its normal roll:
// 10 + 3 = 13.
TEST_F(Jail, PayingTheFineLeavesAtOnceAndTheTurnGoesOn) {
  InJail();
  const std::int32_t cash = Seat(0).cash;
  Act(ACTION_JAIL_CHOICE, 1);
  EXPECT_EQ(Seat(0).cash, cash - 50);
  EXPECT_EQ(Seat(0).square, 10);
  EXPECT_EQ(rules_test::TopType(), PENDING_ROLL);
  Roll(1, 2);
  EXPECT_EQ(Seat(0).square, 13);
}

TEST_F(Jail, TheCardLeavesAtOnceAndGoesBackUnderItsDeck) {
  InJail();
  HoldJailCard(0, 0);
  // A reference, so the checks below see the deck after the card has gone back: 16 cards again,
  // with the jail card in the last place, index 15.
  const CardDeck& deck = G().decks[0];
  Act(ACTION_JAIL_CHOICE, 2);
  EXPECT_EQ(deck.jail_card_holder, SEAT_NONE);
  EXPECT_EQ(deck.count, 16);
  EXPECT_EQ(deck.cards[15], CARD_DECK0_JAIL);
  EXPECT_EQ(Seat(0).square, 10);
  EXPECT_EQ(rules_test::TopType(), PENDING_ROLL);
}

// The roll that frees the seat also moves it, 10 + 8 = 18. These doubles earn no extra roll, so
// the turn is at its end.
TEST_F(Jail, DoublesLeaveAndMoveByTheRollWithoutAnotherRoll) {
  InJail();
  Act(ACTION_JAIL_CHOICE, 0);
  ASSERT_EQ(rules_test::TopType(), PENDING_JAIL_ROLL);
  Roll(4, 4);
  EXPECT_EQ(Seat(0).square, 18);
  EXPECT_EQ(rules_test::TopType(), PENDING_TURN_END);
}

// Follows the jail through three failed rolls. After the first two the turn simply ends; after the
// third the seat is asked again, and paying is the one choice accepted of the three tried.
TEST_F(Jail, AFailedRollStaysUntilTheThirdWhichForcesTheFine) {
  InJail();
  Act(ACTION_JAIL_CHOICE, 0);
  Roll(1, 2);
  EXPECT_EQ(Seat(0).square, SQUARE_JAIL);
  ASSERT_EQ(rules_test::TopType(), PENDING_TURN_END);
  Act(ACTION_END_TURN);
  OtherTurn();
  Act(ACTION_JAIL_CHOICE, 0);
  Roll(1, 2);
  EXPECT_EQ(Seat(0).square, SQUARE_JAIL);
  Act(ACTION_END_TURN);
  OtherTurn();
  // The third failed roll: no roll left, and a held card no longer helps.
  HoldJailCard(1, 0);
  Act(ACTION_JAIL_CHOICE, 0);
  Roll(1, 2);
  ASSERT_EQ(rules_test::TopType(), PENDING_JAIL_CHOICE);
  // 99 is not a count of turns but the mark that the fine is due.
  EXPECT_EQ(Seat(0).jail_turns, 99);
  const GameMessage* prompt = host->Last(NOTIFY_PROMPT_JAIL);
  ASSERT_NE(prompt, nullptr);
  EXPECT_EQ(prompt->i1, 0);  // may not roll
  EXPECT_EQ(prompt->i3, 0);  // may not use the card
  host->ClearNotes();
  // Both refused choices leave the decision open. The refusals add up, 1 after the card and 2
  // after the roll, since the notes are not cleared in between.
  Act(ACTION_JAIL_CHOICE, 2);
  ASSERT_EQ(host->RefusedSeatActions(), 1);
  EXPECT_NE(std::find_if(host->notes.begin(), host->notes.end(),
                         [](const GameMessage& m) { return m.code == NOTIFY_TEXT && m.i0 == 12; }),
            host->notes.end());
  Act(ACTION_JAIL_CHOICE, 0);
  ASSERT_EQ(host->RefusedSeatActions(), 2);
  // Read only now, because seat 1's turns in between may have changed seat 0's cash.
  const std::int32_t cash = Seat(0).cash;
  Act(ACTION_JAIL_CHOICE, 1);
  EXPECT_EQ(Seat(0).cash, cash - 50);
  // The third roll of 1 and 2 is kept while the fine is due and used once it is paid: 10 + 3 = 13.
  EXPECT_EQ(Seat(0).square, 13);  // moved on by the failed roll
  EXPECT_EQ(rules_test::TopType(), PENDING_TURN_END);
}

// A setting of 0 still allows one try, so it acts like a setting of 1.
TEST_F(Jail, WithoutRollsTheFirstFailedRollForcesTheFine) {
  HouseRules rules = rules_test::TestRules();
  rules.jail_rolls = 0;
  InJail(rules);
  Act(ACTION_JAIL_CHOICE, 0);
  Roll(5, 6);
  EXPECT_EQ(rules_test::TopType(), PENDING_JAIL_CHOICE);
  EXPECT_EQ(Seat(0).jail_turns, 99);
}

// The house rules' tries to roll out of jail: the last failed one makes the fine due.
TEST_F(Jail, TheFineIsDueAtTheLastOfTheTriesOfTheRules) {
  for (int tries : {1, 2, 3, 4}) {
    SCOPED_TRACE(tries);
    HouseRules rules = rules_test::TestRules();
    rules.jail_rolls = static_cast<std::uint8_t>(tries);
    // Each pass starts a new game. Without this wrapper a failed check inside InJail would not
    // stop the test, and the loop would run on from a wrong state.
    ASSERT_NO_FATAL_FAILURE(InJail(rules));
    int failed = 0;
    for (;;) {
      Act(ACTION_JAIL_CHOICE, 0);
      Roll(5, 6);
      ++failed;
      // The last failed roll is known by the mark 99. Leaving here skips the end of the turn,
      // because the seat now has to answer the jail choice.
      if (Seat(0).jail_turns == 99) break;
      // Keeps the loop from running forever if the fine never falls due; the largest setting tried
      // is 4.
      ASSERT_LT(failed, 5);
      EXPECT_EQ(Seat(0).square, SQUARE_JAIL);
      Act(ACTION_END_TURN);
      OtherTurn();
      ASSERT_EQ(rules_test::TopType(), PENDING_JAIL_CHOICE);
    }
    EXPECT_EQ(failed, tries);
    EXPECT_EQ(rules_test::TopType(), PENDING_JAIL_CHOICE) << "now the fine or a card";
  }
}

TEST_F(Jail, AChoiceOutOfRangeIsRefused) {
  InJail();
  Act(ACTION_JAIL_CHOICE, 7);
  EXPECT_EQ(host->RefusedSeatActions(), 1);
  EXPECT_EQ(rules_test::TopType(), PENDING_JAIL_CHOICE);
  EXPECT_EQ(Seat(0).square, SQUARE_JAIL);
}

struct TaxCase {
  const char* name;
  int square;
  int percent;  // income_tax_percent of the rules
  int choice;   // the income-tax choice, -1 none asked
  std::int32_t cash;
  std::int32_t tax;
};

class Taxes : public RulesGame, public ::testing::WithParamInterface<TaxCase> {};

// Starts three squares before the tax. The cash is set after Start, and the seat is given no lots,
// so the percentage is taken from the cash in the row.
TEST_P(Taxes, AreChargedAsChosen) {
  const TaxCase& c = GetParam();
  HouseRules rules = rules_test::TestRules();
  rules.income_tax_percent = c.percent;
  Start(2, rules);
  Seat(0).square = c.square - 3;
  host->SetCash(0, c.cash);
  Roll(1, 2);
  // A row with choice -1 expects the tax to be charged during the roll, with no question to
  // answer.
  if (c.choice >= 0) {
    ASSERT_EQ(rules_test::TopType(), PENDING_INCOME_TAX);
    const GameMessage* prompt = host->Last(NOTIFY_PROMPT_INCOME_TAX);
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->i1, 200);
    EXPECT_EQ(prompt->i2, c.percent);
    Act(ACTION_INCOME_TAX, c.choice);
  }
  EXPECT_EQ(Seat(0).cash, c.cash - c.tax);
  // The pot starts at pot_seed, and the whole tax is added to it.
  EXPECT_EQ(G().parking_pot, rules.pot_seed + c.tax);
  EXPECT_EQ(rules_test::TopType(), PENDING_TURN_END);
}

// Ten percent is rounded to the nearest unit, halves up: 1234 gives 123.4 and so 123, 1235 gives
// 123.5 and so 124. At 0 percent there is nothing to choose, and the fixed 200 is charged at once.
const TaxCase kTaxes[] = {
    {"income_fixed_chosen", 4, 10, 0, 1500, 200},
    {"income_percent_rounds_down", 4, 10, 1, 1234, 123},
    {"income_percent_rounds_up", 4, 10, 1, 1235, 124},
    {"income_fixed_without_a_choice", 4, 0, -1, 1500, 200},
    {"luxury", 38, 10, -1, 1500, 75},
};
INSTANTIATE_TEST_SUITE_P(BothTaxes, Taxes, ::testing::ValuesIn(kTaxes),
                         [](const auto& test_info) { return std::string(test_info.param.name); });

TEST_F(Turn, IncomeTaxCountsTheLotsAndBuildingsTheSeatOwns) {
  Start();
  Own(1, 0, 2);        // price 60, two houses at 50
  Own(3, 0, 0, true);  // mortgaged, price 60 counts all the same
  host->SetCash(0, 1000);
  Seat(0).square = 1;
  Roll(1, 2);
  Act(ACTION_INCOME_TAX, 1);
  // The worth is 1000 + 60 + 100 + 60 = 1220. Adding 5 before the integer division rounds to the
  // nearest unit: 1225 / 10 = 122, which leaves 878.
  EXPECT_EQ(Seat(0).cash, 1000 - (1000 + 60 + 100 + 60 + 5) / 10);
}

struct PotCase {
  const char* name;
  int free_parking;
};

class Pot : public RulesGame, public ::testing::WithParamInterface<PotCase> {};

// Taxes go into the pot under either setting, 500 + 75 = 575. The rule decides whether the pot is
// announced and whether square 20 pays it out.
TEST_P(Pot, TaxesFeedItAndFreeParkingPaysItOnlyWhenTheRuleIsOn) {
  HouseRules rules = rules_test::TestRules();
  rules.free_parking = GetParam().free_parking;
  Start(2, rules);
  Seat(0).square = 35;
  Roll(1, 2);  // luxury tax
  EXPECT_EQ(G().parking_pot, 500 + 75);
  EXPECT_EQ(host->Count(NOTIFY_PARKING_POT), rules.free_parking ? 2 : 0);
  Act(ACTION_END_TURN);
  // Gives the turn straight back to seat 0, so the same seat that paid the tax can reach free
  // parking.
  BeginTurn(0);
  Seat(0).square = 17;
  const std::int32_t cash = Seat(0).cash;
  Roll(1, 2);
  EXPECT_EQ(Seat(0).square, 20);
  if (rules.free_parking) {
    EXPECT_EQ(Seat(0).cash, cash + 575);
    // After paying out, the pot goes back to its seed of 500 and not to zero, and the last note
    // reports that amount.
    EXPECT_EQ(G().parking_pot, 500);
    const GameMessage* pot = host->Last(NOTIFY_PARKING_POT);
    ASSERT_NE(pot, nullptr);
    EXPECT_EQ(pot->i0, 500);
  } else {
    EXPECT_EQ(Seat(0).cash, cash);
    EXPECT_EQ(G().parking_pot, 575);
  }
}

INSTANTIATE_TEST_SUITE_P(Rule, Pot, ::testing::Values(PotCase{"off", 0}, PotCase{"on", 1}),
                         [](const auto& test_info) { return std::string(test_info.param.name); });

TEST_F(Turn, TheJailFineFeedsThePot) {
  Start();
  Seat(0).square = SQUARE_JAIL;
  Seat(0).jail_turns = 1;
  BeginTurn(0);
  Act(ACTION_JAIL_CHOICE, 1);
  // The seed of 500 plus the fine of 50.
  EXPECT_EQ(G().parking_pot, 550);
}

// The rent of a nearest-railway card is doubled for the move it caused only.
TEST_F(Turn, ARailwayCardDoublesNoLaterRentOfTheTurn) {
  Start();
  Own(25, 1, 0, true);  // mortgaged: the card's move charges nothing
  Own(35, 1);
  Seat(0).square = 18;
  CardOnTop(9);
  // Doubles lead to the card at 22 and also leave another roll afterwards, so the card's move and
  // a later rent fall in the same turn.
  Roll(2, 2);
  ASSERT_EQ(rules_test::TopType(), PENDING_CARD);
  Act(ACTION_DRAW_CARD);
  EXPECT_EQ(Seat(0).square, 25);
  ASSERT_EQ(rules_test::TopType(), PENDING_ROLL);
  const std::int32_t owner_cash = Seat(1).cash;
  Roll(4, 6);
  EXPECT_EQ(Seat(0).square, 35);
  // The mortgaged railway still counts towards the number owned, so the rent is 50; a doubling
  // left over from the card would make it 100.
  EXPECT_EQ(Seat(1).cash - owner_cash, 50);  // two railways, not doubled
}

TEST_F(Turn, AUtilityCardAsksForNoRollAtALaterUtilityOfTheTurn) {
  HouseRules rules = rules_test::TestRules();
  rules.count_mortgaged = 0;
  // OwnAll comes first because the Own calls after it hand three of those lots to seat 1.
  Start(2, rules);
  OwnAll(0);
  Own(12, 1, 0, true);  // mortgaged: the card's move charges nothing
  Own(28, 1);
  Own(18, 1);  // a street's rent leaves the card alone
  Seat(0).square = 3;
  CardOnTop(3);
  // Two doubles in a row give the turn three moves: 3 + 4 to the card at 7, which leads to 12,
  // then 12 + 6 to the street at 18, then 18 + 10 to the utility at 28.
  Roll(2, 2);
  Act(ACTION_DRAW_CARD);
  ASSERT_EQ(Seat(0).square, 12);
  Roll(3, 3);
  // Read after the street's rent at 18, so the difference below is the utility's rent alone, 4 x
  // 10.
  const std::int32_t owner_cash = Seat(1).cash;
  Roll(4, 6);
  EXPECT_EQ(Seat(0).square, 28);
  EXPECT_EQ(rules_test::TopType(), PENDING_TURN_END);
  EXPECT_EQ(Seat(1).cash - owner_cash, 40);  // four times the dice, one utility counted
}

// One railway charges 25, and the card doubles it to 50.
TEST_F(Turn, ARailwayCardDoublesTheRentWhereItLeads) {
  Start();
  Own(25, 1);
  AtCard(22, 10);
  const std::int32_t owner_cash = Seat(1).cash;
  Act(ACTION_DRAW_CARD);
  EXPECT_EQ(Seat(1).cash - owner_cash, 50);
}

// The way from 36 to 12 passes the start, so the salary of 200 comes in before the rent of 10 x 8
// = 80 goes out. The card stays in effect until this second roll is settled, then it is cleared.
TEST_F(Turn, AUtilityCardMakesThePayerRollForTenTimesTheDice) {
  Start();
  Own(12, 1);
  AtCard(36, 3);
  const std::int32_t cash = Seat(0).cash;
  Act(ACTION_DRAW_CARD);
  EXPECT_EQ(Seat(0).square, 12);
  ASSERT_EQ(rules_test::TopType(), PENDING_UTILITY_ROLL);
  Roll(3, 5);
  EXPECT_EQ(Seat(0).cash, cash + 200 - 80);
  EXPECT_EQ(G().card_in_effect, 0);
}

struct DealCase {
  const char* name;
  std::int32_t kind;
  int receiver;       // the deal's receiving seat
  bool mortgaged;     // the lot
  int lander;         // the seat landing
  std::int32_t paid;  // by the lander
  int paid_to;        // seat receiving it, -1 none
  bool used;          // the deal lost a use
};

class Deals : public RulesGame, public ::testing::WithParamInterface<DealCase> {};

// The deal covers lot 6, owned by seat 1, and starts with two uses, so a used one still stands
// with one left. Every seat but the lander is checked, so money going to the wrong seat fails too.
TEST_P(Deals, ChangeWhoPaysAndLoseAUse) {
  const DealCase& c = GetParam();
  Start(3);
  Own(6, 1, 0, c.mortgaged);
  DealRecord& deal = G().deals[0];
  deal = DealRecord{lot_bit_table[6], 1, c.receiver, c.kind, 0, 2};
  G().current_seat = static_cast<std::uint8_t>(c.lander);
  Seat(c.lander).square = 3;
  // The stack is listed from the top: the roll is decided first, and what follows the move waits
  // beneath it.
  SetStack({PENDING_ROLL, PENDING_AFTER_MOVE});
  host->Pump();
  std::int32_t before[3] = {Seat(0).cash, Seat(1).cash, Seat(2).cash};
  Roll(1, 2);
  EXPECT_EQ(before[c.lander] - Seat(c.lander).cash, c.paid);
  for (int s = 0; s < 3; ++s) {
    if (s == c.lander) continue;
    EXPECT_EQ(Seat(s).cash - before[s], s == c.paid_to ? c.paid : 0) << "seat " << s;
  }
  EXPECT_EQ(deal.uses, c.used ? 1 : 2);
}

// A deal can lose a use without money changing hands, as with a mortgaged lot or a lander who
// would be paying itself. It keeps its uses when it does not apply to the lander, as with another
// seat's immunity.
const DealCase kDeals[] = {
    {"immunity", DEAL_IMMUNITY, 0, false, 0, 0, -1, true},
    {"immunity_of_another_seat", DEAL_IMMUNITY, 2, false, 0, 6, 1, false},
    {"future_rent", DEAL_FUTURE_RENT, 2, false, 0, 6, 2, true},
    {"future_rent_of_a_mortgaged_lot", DEAL_FUTURE_RENT, 2, true, 0, 0, -1, true},
    {"future_rent_to_the_lander", DEAL_FUTURE_RENT, 0, false, 0, 0, -1, true},
    // The owner pays nothing on its own lot and the deal keeps its uses.
    {"future_rent_the_owner_lands", DEAL_FUTURE_RENT, 2, false, 1, 0, -1, false},
};
INSTANTIATE_TEST_SUITE_P(RentDeals, Deals, ::testing::ValuesIn(kDeals),
                         [](const auto& test_info) { return std::string(test_info.param.name); });

TEST_F(Turn, ADealWithItsLastUseIsFreed) {
  Start();
  Own(6, 1);
  G().deals[0] = DealRecord{lot_bit_table[6], 1, 0, DEAL_IMMUNITY, 0, 1};
  Seat(0).square = 3;
  Roll(1, 2);
  // A receiver of SEAT_NONE marks the slot as free.
  EXPECT_EQ(G().deals[0].receiver, SEAT_NONE);
}

// Even with a move pending, a seat may not post one itself, and the host's own moves are checked
// for range. Each refused action still gets a result: 1 from the seat and 6 from the host make 7.
TEST_F(Turn, MovesComeOnlyFromTheHostWithASquareOnTheBoard) {
  Start();
  SetStack({PENDING_MOVE, PENDING_AFTER_MOVE});
  host->Pump();
  host->ClearNotes();
  host->Post(ACTION_MOVE_FORWARD, 0, 5);
  host->Pump();
  EXPECT_EQ(host->RefusedSeatActions(), 1);
  for (int destination : {-1, 40, 41, 1000}) host->Post(ACTION_MOVE_FORWARD, SEAT_HOST, destination);
  host->Post(ACTION_MOVE_DIRECT, SEAT_HOST, 41);
  host->Post(ACTION_MOVE_BACK, SEAT_HOST, -3);
  host->Pump();
  EXPECT_EQ(Seat(0).square, 0);
  EXPECT_EQ(host->Count(NOTIFY_ACTION_RESULT), 7);
  EXPECT_EQ(rules_test::TopType(), PENDING_MOVE);
}

// Seat 1 is out of the game, so the turn goes from seat 0 straight to seat 2.
TEST_F(Turn, EndingTheTurnPassesToTheNextSeatOnTheBoard) {
  Start(3);
  OwnAll(0);
  Seat(1).square = SQUARE_OUT;
  Roll(1, 2);
  Act(ACTION_END_TURN);
  EXPECT_EQ(G().current_seat, 2);
  EXPECT_EQ(rules_test::TopType(), PENDING_ROLL);
}

// The clock is looked at when the turn ends, and reaching the limit exactly is enough. Seat 2 wins
// on cash against a seat owning every lot. All seats are then taken off the board, the winner
// included.
TEST_F(Turn, TheTimeLimitEndsTheGameWithTheRichestSeat) {
  HouseRules rules = rules_test::TestRules();
  rules.time_limit = 60;
  Start(3, rules);
  OwnAll(0);
  host->SetCash(2, 100000);
  Roll(1, 2);
  G().game_clock = 60;
  Act(ACTION_END_TURN);
  EXPECT_EQ(rules_test::TopType(), PENDING_GAME_OVER);
  const GameMessage* over = host->Last(NOTIFY_GAME_OVER);
  ASSERT_NE(over, nullptr);
  EXPECT_EQ(over->i0, 2);
  for (int s = 0; s < 3; ++s) EXPECT_EQ(Seat(s).square, SQUARE_OUT);
}

// A decision nobody makes (a machine that never answers) would hold the game
// inside a turn past its time limit for good: a minute past it, it ends.
TEST_F(Turn, TheTimeLimitEndsAGameHeldInsideATurn) {
  HouseRules rules = rules_test::TestRules();
  rules.time_limit = 60;
  Start(2, rules);
  SetStack({PENDING_RAISE_CASH, PENDING_TURN_END});
  // Each tick adds one to the clock. The first gives 119 and the game goes on; the second gives
  // 120, the limit plus 60, and ends it although the decision on top is still open.
  G().game_clock = 60 + 58;
  host->Tick();
  host->Pump();
  EXPECT_EQ(rules_test::TopType(), PENDING_RAISE_CASH) << "the turn's end ends the game a minute past the limit";
  host->Tick();
  host->Pump();
  EXPECT_EQ(rules_test::TopType(), PENDING_GAME_OVER);
  EXPECT_NE(host->Last(NOTIFY_GAME_OVER), nullptr);
}

struct GameOverCase {
  const char* name;
  int seats;
  int out;  // seats 1..out are out of the game
  int bankruptcy_limit;
  int over_text;  // the game-over text, or 0 while the game goes on
};

class GameOver : public RulesGame, public ::testing::WithParamInterface<GameOverCase> {};

// The end of a turn ends the game at the bankruptcy limit or with one seat left.
TEST_P(GameOver, ComesAtTheLimitOrWithOneSeatLeft) {
  const GameOverCase& c = GetParam();
  HouseRules rules = rules_test::TestRules();
  rules.bankruptcy_limit = static_cast<std::uint8_t>(c.bankruptcy_limit);
  Start(c.seats, rules);
  OwnAll(0);
  for (int s = 1; s <= c.out; ++s) Seat(s).square = SQUARE_OUT;
  G().current_seat = 0;
  Roll(1, 2);
  // Drops the notes of the roll, so the checks below see only what the end of the turn sent.
  host->ClearNotes();
  Act(ACTION_END_TURN);
  if (c.over_text == 0) {
    EXPECT_NE(rules_test::TopType(), PENDING_GAME_OVER);
    EXPECT_EQ(host->Count(NOTIFY_GAME_OVER), 0);
    return;
  }
  EXPECT_EQ(rules_test::TopType(), PENDING_GAME_OVER);
  bool told = false;
  // Searches all texts, since the reason for the end need not be the last one sent.
  for (const GameMessage* text : host->Notes(NOTIFY_TEXT)) told = told || text->i0 == c.over_text;
  EXPECT_TRUE(told);
}

constexpr int kOverByWorth = 57;
constexpr int kOverByBankruptcies = 59;
// A limit of 0 means none, so the game goes on until one seat is left. Otherwise the number of
// seats out decides: with a limit of 2, one out plays on and two out end it, even with two seats
// still in.
const GameOverCase kGameOvers[] = {
    {"two_left_without_a_limit", 4, 2, 0, 0},       {"one_left_without_a_limit", 4, 3, 0, kOverByWorth},
    {"one_left_of_two", 2, 1, 0, kOverByWorth},     {"below_the_limit", 4, 1, 2, 0},
    {"at_the_limit", 4, 2, 2, kOverByBankruptcies}, {"limit_of_one", 3, 1, 1, kOverByBankruptcies},
};
INSTANTIATE_TEST_SUITE_P(Rules, GameOver, ::testing::ValuesIn(kGameOvers),
                         [](const auto& test_info) { return std::string(test_info.param.name); });

}  // namespace
