// What the host and the tokens say at landings, rents, purchases, turn
// starts and trips to jail, from a small game in the mirror.
#include "sound_fixture.h"

namespace {

// Seat indices, not kinds. SetUp gives seat s token 3 + s, so an expected "token 3 ..." is the
// human seat speaking and "token 4 ..." the computer seat.
constexpr int kHuman = 0, kComputer = 1;

class VoiceEvents : public SoundTest {
 protected:
  // Builds a three-seat game with no lot owned and replaces the sound module's game queries with
  // fixed answers. A test then changes only the fields its case depends on; worth and rent are
  // reset here because they are static and would otherwise carry over from the test before.
  void SetUp() override {
    SoundTest::SetUp();
    mirror_game_state.seat_count = 3;
    for (int s = 0; s < 3; ++s) {
      mirror_game_state.seats[s].token = 3 + s;
      // Seat 0 gets kind 0 and seats 1 and 2 get kind 2, which is what separates the host's lines
      // from the token's in the tables below.
      mirror_game_state.seats[s].kind = s == kHuman ? 0 : 2;
    }
    for (LotState& lot : mirror_game_state.lots) lot.owner = SEAT_NONE;
    // These lambdas capture nothing and read the static worth and rent when called, so a test can
    // change either value after SetUp without installing the query again.
    udsound_queries.total_worth = [](const GameState&, int) { return worth; };
    udsound_queries.square_rent = [](const GameState&, int, std::int32_t) { return rent; };
    udsound_queries.lots_owned_mask = [](const GameState*, std::uint8_t) { return 0; };
    udsound_queries.has_moved = [](std::uint8_t) { return 1; };
    worth = 1500;
    rent = 10;
  }
  // The voices started by one event, each frame ending at once.
  template <typename F>
  std::vector<std::string> Said(F event) {
    // Drops what earlier calls recorded, so that the result holds only the voices of this event.
    sound_calls.clear();
    event();
    std::vector<std::string> said;
    // One event can queue a second voice behind the first, for example a square's name and then a
    // token's remark. Each round collects what has started and then moves time on, so the queued
    // voice gets its turn and the returned list is in speaking order.
    for (int frame = 0; frame < 4; ++frame) {
      for (LE_DATA_DataId id : TakeStarts()) said.push_back(VoiceOf(id));
      NextFrame();
      UDSOUND_Advance(1);
    }
    // The last UDSOUND_Advance in the loop may itself have started a voice, so the starts are
    // collected once more.
    for (LE_DATA_DataId id : TakeStarts()) said.push_back(VoiceOf(id));
    return said;
  }
  static inline std::int32_t worth = 0, rent = 0;
};

using Lines = std::vector<std::string>;

// One landing and the exact voices expected from it, in order. An empty list means that the
// landing must be silent.
struct LandingCase {
  const char* name;
  int seat, square;
  int double_salary, pot, someone_in_jail;
  Lines said;  // with the presentation generator seeded 1
};

class Landings : public VoiceEvents, public ::testing::WithParamInterface<LandingCase> {};

// Sets up both owned lots for every case, although only the cases on squares 13 and 16 land on
// them. The comparison is of ordered lists, so a square's name has to come before the remark about
// it.
TEST_P(Landings, BySquareAndSeatKind) {
  const LandingCase& c = GetParam();
  mirror_game_state.rules.double_salary = c.double_salary;
  mirror_game_state.rules.free_parking = c.pot;
  // Seat 2 is the prisoner because neither landing seat may be in jail itself. It turns the
  // human's line on square 10 from host 52 into token 3 event 48.
  if (c.someone_in_jail) mirror_game_state.seats[2].square = SQUARE_JAIL;
  mirror_game_state.lots[13].owner = 1;  // the computer's own lot
  mirror_game_state.lots[16].owner = 2;  // another seat's
  // The case's name is also input: the flag stays set only if the name contains "card", as in
  // "fund_card_square" or "rent_after_a_card_is_not_said". Renaming a case can therefore change
  // what it tests.
  card_just_drawn = 1;
  if (std::string(c.name).find("card") == std::string::npos) card_just_drawn = 0;
  EXPECT_EQ(Said([&] { UDSOUND_SayLanding(c.seat, c.square); }), c.said);
  // The landing has to use up the flag whichever square it was, or the next landing would still
  // count as the result of a card.
  EXPECT_EQ(card_just_drawn, 0);
}

// Square names: clip 2408 + square; host names by seed: see VoiceOf.
INSTANTIATE_TEST_SUITE_P(
    Table, Landings,
    ::testing::Values(
        LandingCase{"start_double_computer", kComputer, 0, 1, 0, 0, {"token 4 event 31"}},
        LandingCase{"start_double_human", kHuman, 0, 1, 0, 0, {"host 59"}},
        LandingCase{"start_plain", kComputer, 0, 0, 0, 0, {"host 58"}},
        LandingCase{"fund_card_square", kComputer, 17, 0, 0, 0, {"host 49"}},
        LandingCase{"lucky_card_square", kHuman, 36, 0, 0, 0, {"host 48"}},
        LandingCase{"income_tax_rich_computer", kComputer, 4, 0, 0, 0, {"token 4 event 44"}},
        LandingCase{"income_tax_human", kHuman, 4, 0, 0, 0, {"host 61"}},
        LandingCase{"visiting_someone_in_human", kHuman, 10, 0, 0, 1, {"token 3 event 48"}},
        LandingCase{"visiting_nobody_human", kHuman, 10, 0, 0, 0, {"host 52"}},
        LandingCase{"visiting_nobody_computer", kComputer, 10, 0, 0, 0, {"token 4 event 49"}},
        LandingCase{"go_to_jail_square", kComputer, 30, 0, 0, 0, {}},
        LandingCase{"luxury_tax_computer", kComputer, 38, 0, 0, 0, {"token 4 event 45"}},
        LandingCase{"luxury_tax_human", kHuman, 38, 0, 0, 0, {"host 60"}},
        LandingCase{"own_lot_computer", kComputer, 13, 0, 0, 0, {"clip 2421", "token 4 event 36"}},
        LandingCase{"unowned_human_says_the_name", kHuman, 11, 0, 0, 0, {"clip 2419"}},
        LandingCase{"unowned_dear_computer", kComputer, 32, 0, 0, 0, {"clip 2440", "token 4 event 46"}},
        LandingCase{"unowned_dearest_computer", kComputer, 39, 0, 0, 0, {"clip 2447", "token 4 event 37"}},
        LandingCase{"unowned_utility_computer", kComputer, 12, 0, 0, 0, {"clip 2420", "token 4 event 56"}},
        LandingCase{"unowned_railroad_computer", kComputer, 5, 0, 0, 0, {"clip 2413", "token 4 event 53"}},
        LandingCase{"unowned_other_computer", kComputer, 21, 0, 0, 0, {"clip 2429", "token 4 event 71"}},
        LandingCase{"rent_after_a_card_is_not_said", kComputer, 16, 0, 0, 0, {"clip 2424"}}),
    [](const auto& i) { return std::string(i.param.name); });

// Plays 200 landings under each free parking rule and tallies the lines. At one in five the host
// should speak about 40 times in 200, so the lower bound of 10 leaves wide room for chance.
TEST_F(VoiceEvents, FreeParkingIsTheHostsLineOneTimeInFive) {
  std::map<std::string, int> heard;
  for (int pot = 0; pot < 2; ++pot) {
    mirror_game_state.rules.free_parking = pot;
    for (int i = 0; i < 200; ++i)
      for (const std::string& s : Said([] { UDSOUND_SayLanding(kComputer, 20); })) ++heard[s];
  }
  // Exactly four different lines in all: a host line and a token line for each of the two rules. A
  // spoken square name would add a fifth and fail here.
  EXPECT_EQ(heard.size(), 4u);
  EXPECT_GT(heard["token 4 event 41"], heard["host 54"]);
  EXPECT_GT(heard["host 54"], 10);
  EXPECT_GT(heard["host 53"], 10);
  EXPECT_GT(heard["token 4 event 51"], heard["host 53"]);
}

// A rent and the lander's total worth, with the token event expected for their ratio.
struct RentCase {
  const char* name;
  std::int32_t rent, worth;
  int event;
};

class Rents : public VoiceEvents, public ::testing::WithParamInterface<RentCase> {};

// The owner holds only lot 16 of its group, so the line for a whole group can't come up and the
// choice rests on rent against worth alone.
TEST_P(Rents, AgainstTheLandersWorth) {
  const RentCase& c = GetParam();
  rent = c.rent;
  worth = c.worth;
  mirror_game_state.lots[16].owner = 2;  // not the whole group
  EXPECT_EQ(Said([] { UDSOUND_SayRent(kComputer, 16); }), Lines{"token 4 event " + std::to_string(c.event)});
}

// Each bracket includes its lower bound: 750 of 1000 is 75 percent and gives event 29, while 749
// falls to event 34. A worth of 0 must give the top line too, so it can't simply be used as a
// divisor.
INSTANTIATE_TEST_SUITE_P(Table, Rents,
                         ::testing::Values(RentCase{"exactly_75_percent", 750, 1000, 29},
                                           RentCase{"more_than_worth", 5000, 1000, 29},
                                           RentCase{"just_under_75", 749, 1000, 34},
                                           RentCase{"exactly_50", 500, 1000, 34}, RentCase{"exactly_25", 250, 1000, 40},
                                           RentCase{"exactly_10", 100, 1000, 47}, RentCase{"exactly_4", 40, 1000, 50},
                                           RentCase{"below_4", 39, 1000, 54}, RentCase{"nothing_owed", 0, 1000, 54},
                                           RentCase{"broke_lander", 10, 0, 29}),
                         [](const auto& i) { return std::string(i.param.name); });

// With the hotel level at 5, level 5 is a hotel and levels 4, 2 and 0 each have a line of their
// own. Every round checks the set of lines heard, so a line from another level fails as surely as
// a missing one.
TEST_F(VoiceEvents, RentOnAWholeGroupByBuildingLevelOrMortgaged) {
  mirror_game_state.rules.hotel_level = 5;
  for (int sq : {16, 18, 19}) mirror_game_state.lots[sq].owner = 2;
  const std::pair<int, int> levels[] = {{5, 27}, {4, 30}, {0, 35}, {2, 32}};
  for (auto [level, event] : levels) {
    mirror_game_state.lots[18].level = static_cast<std::uint8_t>(level);
    std::set<std::string> heard;
    // With two equally likely lines, 60 tries make it practically impossible to miss either one.
    for (int i = 0; i < 60; ++i)
      for (const std::string& s : Said([] { UDSOUND_SayRent(kComputer, 18); })) heard.insert(s);
    // Half the time the group line, else the worth comparison (10 of 1500: trifling).
    EXPECT_EQ(heard, (std::set<std::string>{"token 4 event " + std::to_string(event), "token 4 event 54"})) << level;
  }
  // The lot still has level 2 from the last round, yet the line must be 33 and not 32: the
  // mortgage is looked at before the buildings.
  mirror_game_state.lots[18].mortgaged = 1;
  EXPECT_EQ(Said([] { UDSOUND_SayRent(kHuman, 18); }), Lines{"token 3 event 33"});
}

TEST_F(VoiceEvents, GoingToJail) {
  mirror_game_state.current_seat = kHuman;
  local_human_seats[kHuman] = 1;
  // Owns 25 entries, the most at which the early-game lines still play. One more, set below,
  // switches to the late-game line.
  for (int sq = 0; sq < 25; ++sq) mirror_game_state.lots[sq].owner = 1;
  EXPECT_EQ(Said([] { UDSOUND_SayGoToJail(); }), Lines{"host 55"});
  mirror_game_state.current_seat = kComputer;
  EXPECT_EQ(Said([] { UDSOUND_SayGoToJail(); }), Lines{"token 4 event 38"});
  mirror_game_state.lots[25].owner = 1;  // 26 owned: the token's line even for a local person
  mirror_game_state.current_seat = kHuman;
  EXPECT_EQ(Said([] { UDSOUND_SayGoToJail(); }), Lines{"token 3 event 39"});
}

// The first ten purchases are made with no lot owned, so none of them completes a group and the
// line depends on the square and the kind of seat.
TEST_F(VoiceEvents, LotBought) {
  struct Case {
    int seat, square;
    std::string said;
  };
  const Case cases[] = {{kComputer, 12, "token 4 event 71"}, {kHuman, 28, "host 47"},
                        {kComputer, 25, "token 4 event 71"}, {kHuman, 15, "host 46"},
                        {kComputer, 6, "token 4 event 60"},  {kHuman, 6, "host 42"},
                        {kComputer, 13, "token 4 event 59"}, {kHuman, 24, "host 44"},
                        {kComputer, 34, "token 4 event 57"}, {kHuman, 34, "host 45"}};
  // UDSOUND_SayLotBought takes the square first and the seat second, the reverse of
  // UDSOUND_SayLanding and UDSOUND_SayRent. Both are integers, so the compiler would not notice a
  // swap.
  for (const Case& c : cases)
    EXPECT_EQ(Said([&] { UDSOUND_SayLotBought(c.square, c.seat); }), Lines{c.said}) << c.square;
  // The buyer's lot completes its group before its new owner arrives.
  mirror_game_state.lots[39].owner = kHuman;
  // Lot 37 still has no owner at this call. The buyer has to be counted as its owner already, or
  // the group of 37 and 39 would not look complete.
  EXPECT_EQ(Said([] { UDSOUND_SayLotBought(37, kHuman); }), Lines{"host 74"});
  EXPECT_EQ(Said([] { UDSOUND_SayLotDeclined(37, kHuman); }), Lines{});
  EXPECT_EQ(Said([] { UDSOUND_SayLotDeclined(37, kComputer); }), Lines{"token 4 event 61"});
}

// Either lot of a complete group must give the same answer, and a group of three is not complete
// until the third lot, here 9, has the same owner.
TEST_F(VoiceEvents, WholeGroups) {
  mirror_game_state.lots[37].owner = mirror_game_state.lots[39].owner = 2;
  EXPECT_EQ(UDSOUND_OwnsWholeGroup(39), 1);
  EXPECT_EQ(UDSOUND_OwnsWholeGroup(37), 1);
  EXPECT_EQ(UDSOUND_OwnsWholeGroup(38), 0);  // not a lot of the group: the tax square
  mirror_game_state.lots[5].owner = mirror_game_state.lots[15].owner = 2;
  EXPECT_EQ(UDSOUND_OwnsWholeGroup(5), 0);  // railroads are no colour group
  mirror_game_state.lots[6].owner = mirror_game_state.lots[8].owner = 1;
  EXPECT_EQ(UDSOUND_OwnsWholeGroup(8), 0);
  mirror_game_state.lots[9].owner = 1;
  EXPECT_EQ(UDSOUND_OwnsWholeGroup(8), 1);
}

TEST_F(VoiceEvents, TurnStartsAndDiceTotals) {
  // Makes this the seat's first turn, which brings the extra token line, event 6, after the
  // host's.
  udsound_queries.has_moved = [](std::uint8_t) { return 0; };
  const Lines first = Said([] { UDSOUND_SayTurnStart(kHuman); });
  ASSERT_EQ(first.size(), 2u);
  EXPECT_TRUE(first[0] == "host 21" || first[0] == "host 29") << first[0];
  EXPECT_EQ(first[1], "token 3 event 6");
  udsound_queries.has_moved = [](std::uint8_t) { return 1; };
  int token_lines = 0;
  // On later turns the computer's token adds its remark only now and then, so 80 turns are counted
  // against loose bounds, while the human's token must never add one.
  for (int i = 0; i < 80; ++i) {
    const Lines said = Said([] { UDSOUND_SayTurnStart(kComputer); });
    ASSERT_GE(said.size(), 1u);
    if (said.size() == 2) {
      EXPECT_EQ(said[1], "token 4 event 8");
      ++token_lines;
    }
    EXPECT_TRUE(Said([] { UDSOUND_SayTurnStart(kHuman); }).size() == 1);
  }
  EXPECT_GT(token_lines, 2);
  EXPECT_LT(token_lines, 30);
  // The total's line is 28 + total, so 7 gives host 35. Animations are turned off for one call,
  // which must be silent, and back on before the 13, so that the silence there comes from the
  // total being out of range.
  EXPECT_EQ(Said([] { UDSOUND_SayDiceTotal(7); }), Lines{"host 35"});
  option_animations = 0;
  EXPECT_EQ(Said([] { UDSOUND_SayDiceTotal(7); }), Lines{});
  option_animations = 1;
  EXPECT_EQ(Said([] { UDSOUND_SayDiceTotal(13); }), Lines{});
  EXPECT_EQ(Said([] { UDSOUND_SayBuyOffer(kHuman); }), Lines{"host 41"});
  EXPECT_EQ(Said([] { UDSOUND_SayBuyOffer(kComputer); }), Lines{});
}

}  // namespace
