// The building rule check on the host and its twin, and the lot queries.
#include <string>

#include "game/rules/RuleBuild.h"
#include "game/rules/Rules.h"
#include "rules_fixture.h"

namespace {

// Checks the answers of the building rules, where 0 means allowed and other codes name the
// refusal. Each table case alters a started game in host_game_state, then asks the host's check
// and its twin the same question and compares code, value and hotel flag. The remaining tests
// cover placing a won building, lifting mortgages and the lot masks, and the last reads
// mirror_game_state instead of the host's copy.
struct BuildCase {
  const char* name;
  std::function<void()> setup;  // seat 0 owns group 1 (6, 8, 9) unless changed
  int square;
  int build;
  int host_code;
  int twin_code;
  int value = -1;     // reported value, -1 not checked
  int is_hotel = -1;  // reported, -1 not checked
};

class BuildRules : public RulesGame, public ::testing::WithParamInterface<BuildCase> {};

void Level(std::initializer_list<int> squares, int level) {
  for (int q : squares) host_game_state.lots[q].level = static_cast<std::uint8_t>(level);
}

TEST_P(BuildRules, AnswerWithTheFirstFailingRule) {
  const BuildCase& c = GetParam();
  Start(2);
  for (int q : {6, 8, 9}) Own(q, 0);
  // Runs after the group is handed to seat 0, so that a case can take a lot away again.
  c.setup();
  for (bool twin : {false, true}) {
    int is_hotel = -1;
    int left = -1;
    int value = -1;
    const int code = twin ? GAME_CheckBuildSell(&G(), 0, c.square, c.build, 0, 0, &is_hotel, &left, &value)
                          : RULE_CheckBuildSell(&G(), 0, c.square, c.build, &is_hotel, &left, &value);
    EXPECT_EQ(code, twin ? c.twin_code : c.host_code) << (twin ? "twin" : "host");
    if (c.value >= 0 && code != 0) {
      EXPECT_EQ(value, c.value) << (twin ? "twin" : "host");
    }
    if (c.is_hotel >= 0) {
      EXPECT_EQ(is_hotel, c.is_hotel) << (twin ? "twin" : "host");
    }
  }
}

// Twelve hotels on lots of seat 1.
void TwelveHotels() {
  int n = 0;
  for (int q = 11; q < 40 && n < 12; ++q) {
    // Starting at 11 and passing over kinds above 7 leaves the tested group 6, 8, 9 untouched.
    if (lot_info_table[q].kind > 7) continue;
    host_game_state.lots[q].owner = 1;
    host_game_state.lots[q].level = 5;
    ++n;
  }
}

// Where several rules fail, the expected code shows their order: in cost_before_ownership seat 0
// neither owns lot 11 nor has its cost of 100, and the answer is 23, not 15. For uneven levels the
// value is the level that stands in the way, 1 when building and 2 when selling.
const BuildCase kBuilds[] = {
    {"allowed", [] {}, 6, 1, 0, 0, -1, 0},
    {"not_the_owner", [] { host_game_state.lots[8].owner = 1; }, 8, 1, 15, 15},
    {"not_the_whole_group", [] { host_game_state.lots[8].owner = 1; }, 6, 1, 16, 16},
    {"railway", [] {}, 5, 1, 17, 17},
    {"utility", [] {}, 12, 1, 17, 17},
    {"group_mortgaged", [] { host_game_state.lots[9].mortgaged = 1; }, 6, 1, 35, 35},
    {"cost_before_ownership", [] { host_game_state.seats[0].cash = 99; }, 11, 1, 23, 23, 100},
    {"uneven_building",
     [] {
       Level({6, 9}, 2);
       Level({8}, 1);
     },
     6, 1, 21, 21, 1},
    {"uneven_selling",
     [] {
       Level({6, 9}, 1);
       Level({8}, 2);
     },
     6, 0, 21, 21, 2},
    {"hotel_already",
     [] {
       Level({6, 8, 9}, 5);
     },
     6, 1, 29, 29},
    {"nothing_to_sell", [] {}, 6, 0, 32, 32},
    {"no_hotel_left",
     [] {
       Level({6, 8, 9}, 4);
       TwelveHotels();
     },
     6, 1, 18, 18, -1, 1},
    {"no_house_left",
     [] {
       Level({6, 8, 9}, 2);
       // 13 lots with 2 houses make 26, and the group's own 6 bring the total to 32, which leaves
       // none.
       for (int q : {11, 13, 14, 16, 18, 19, 21, 23, 24, 26, 27, 29, 31}) {
         host_game_state.lots[q].owner = 1;
         host_game_state.lots[q].level = 2;
       }
     },
     6, 1, 19, 19, -1, 0},
    {"hotel_sale_without_the_houses",
     [] {
       // Selling a hotel puts 4 houses back on the lot. With 3 left the host refuses with 20,
       // while the twin allows it.
       Level({6, 8, 9}, 5);
       for (int q : {11, 13, 14, 16, 18, 19, 21}) {
         host_game_state.lots[q].owner = 1;
         host_game_state.lots[q].level = 4;
       }
       host_game_state.lots[23].owner = 1;  // 29 houses: 3 left
       host_game_state.lots[23].level = 1;
     },
     6, 0, 20, 0, 4, 1},
};
INSTANTIATE_TEST_SUITE_P(Table, BuildRules, ::testing::ValuesIn(kBuilds),
                         [](const auto& test_info) { return std::string(test_info.param.name); });

using Build = RulesGame;

// The exemption from cash belongs to the host's own state object: a copy with equal contents is
// refused with 23, as is the twin's check.
TEST_F(Build, AWonBuildingIsPlacedWithoutCashOnTheHostOnly) {
  Start();
  for (int q : {6, 8, 9}) Own(q, 0);
  host->SetCash(0, 0);
  SetStack({PENDING_PLACE_BUILDING, PENDING_DEBT, PENDING_TURN_END});
  G().pending[0] = PendingState{PENDING_PLACE_BUILDING, 0, SEAT_NONE, -1};
  EXPECT_EQ(RULE_CheckBuildSell(&G(), 0, 6, 1, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(GAME_CheckBuildSell(&G(), 0, 6, 1, 0, 0, nullptr, nullptr, nullptr), 23);
  const GameState copy = G();  // a copy is never exempt
  EXPECT_EQ(RULE_CheckBuildSell(&copy, 0, 6, 1, nullptr, nullptr, nullptr), 23);
  EXPECT_EQ(RULE_PlaceableLotsMask(), lot_bit_table[6] | lot_bit_table[8] | lot_bit_table[9]);
  G().pending[0].argument = 1;  // a hotel fits nowhere yet
  EXPECT_EQ(RULE_PlaceableLotsMask(), 0);
}

// The range checks must come before any table or seat is indexed with these values.
TEST_F(Build, SquaresAndSeatsOutOfRangeAreRefused) {
  Start();
  for (int square : {-1, 42, 1000}) EXPECT_EQ(RULE_CheckBuildSell(&G(), 0, square, 1, nullptr, nullptr, nullptr), 17);
  for (std::uint8_t seat : {std::uint8_t{6}, std::uint8_t{7}, std::uint8_t{255}})
    EXPECT_EQ(RULE_CheckBuildSell(&G(), seat, 6, 1, nullptr, nullptr, nullptr), 15);
}

// The full price is 75 plus interest of 8, so 82 is too little and 83 is enough. With the lot's
// waiver bit set, 75 will do.
TEST_F(Build, LiftingAMortgageCostsTheValueAndTheRoundedInterest) {
  Start();
  Own(12, 0, 0, true);  // mortgage value 75
  for (auto [cash, waiver, affordable] : {std::tuple{82, 0, 0}, std::tuple{83, 0, 1}, std::tuple{75, 1, 1}}) {
    host->SetCash(0, cash);
    EXPECT_EQ(RULE_CanAffordUnmortgage(0, 12, &G(), waiver ? lot_bit_table[12] : 0), affordable) << cash;
  }
  EXPECT_EQ(RULE_CanAffordUnmortgage(1, 12, &G(), 0), 0);
  EXPECT_EQ(RULE_CanAffordUnmortgage(6, 12, &G(), 0), 0);
  EXPECT_EQ(RULE_CanAffordUnmortgage(0, 40, &G(), 0), 0);
}

TEST_F(Build, LotQueriesCountOwnersLotsAndBuildings) {
  Start();
  EXPECT_EQ(RULE_LowestLotInMask(0), SQUARE_OUT);
  EXPECT_EQ(RULE_LowestLotInMask(lot_bit_table[39] | lot_bit_table[1]), 1);
  Own(1, 0, 3);
  Own(3, 0, 5);
  Own(5, 0);
  Own(6, SEAT_HOST);
  EXPECT_EQ(RULE_LotsOwnedMask(&G(), 0), lot_bit_table[1] | lot_bit_table[3] | lot_bit_table[5]);
  EXPECT_EQ(RULE_LotsOwnedMask(&G(), SEAT_HOST), lot_bit_table[6]);
  int houses = -1;
  int hotels = -1;
  RULE_CountBuildings(&G(), 0, &houses, &hotels);
  EXPECT_EQ(houses, 3);
  EXPECT_EQ(hotels, 1);
  // The result has one bit per seat. Lot 3 already has its hotel and lot 1 has 3 houses, so seat 0
  // can add a house but not yet a hotel.
  EXPECT_EQ(RULE_BuildersMask(false), 0b1);  // lot 1 takes a fourth house
  EXPECT_EQ(RULE_BuildersMask(true), 0);
}

TEST_F(Build, TheScreensMasksComeFromTheMirror) {
  Start();
  mirror_game_state = G();
  // Only the mirror gets these owners and levels, so masks taken from the host's state would miss
  // them.
  for (int q : {1, 3}) {
    mirror_game_state.lots[q].owner = 0;
    mirror_game_state.lots[q].level = 1;
  }
  EXPECT_EQ(GAME_BuildableLotsMask(0), lot_bit_table[1] | lot_bit_table[3]);
  EXPECT_EQ(GAME_SellableLotsMask(0), lot_bit_table[1] | lot_bit_table[3]);
  EXPECT_EQ(GAME_BuildableLotsMask(1), 0);
  mirror_game_state = GameState{};
}

}  // namespace
