// The odds calculator's eight measures on a fixed board, with the expected
// answers worked out by hand from the board's rents and landing weights.
#include <gtest/gtest.h>

#include <string>

#include "game/core/GameState.h"
#include "game/core/Options.h"
#include "game/screens/UDSTATUS.h"

namespace {

std::string Narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

class CalculatorMeasures : public ::testing::Test {
 protected:
  void SetUp() override {
    mirror_game_state = GameState{};
    OPTS_SetDefaultRules(&mirror_game_state.rules);
    for (LotState& l : mirror_game_state.lots) l.owner = l.receiver = SEAT_NONE;
    // Seat 0 at square 5, seat 1 in jail, seat 2 out of the game, seat 3 at square 30.
    GameState& g = mirror_game_state;
    g.seat_count = 4;
    const int squares[4] = {5, SQUARE_JAIL, SQUARE_OUT, 30};
    const std::int32_t cash[4] = {500, 700, 0, 1000};
    for (int s = 0; s < 4; ++s) {
      g.seats[s].square = squares[s];
      g.seats[s].cash = cash[s];
    }
    g.current_seat = 0;
    // Seat 3 holds the whole group 11, 13, 14 (rents 10, 10, 12; doubled when whole).
    for (int q : {11, 13, 14}) g.lots[q].owner = 3;
    // Seat 0 holds 16 and 18 of the group 16, 18, 19 (rent 14 each) and 39 (rent 50); 18 is mortgaged.
    for (int q : {16, 18, 39}) g.lots[q].owner = 0;
    g.lots[18].mortgaged = 1;
    // Seat 1 holds the railway 15 (one railway: 25).
    g.lots[15].owner = 1;
  }
  void TearDown() override { mirror_game_state = GameState{}; }
};

TEST_F(CalculatorMeasures, RollingSquaresAndTheNextSeatStillPlaying) {
  EXPECT_EQ(UDSTATUS_RollingSquare(0), 5);
  EXPECT_EQ(UDSTATUS_RollingSquare(1), 10) << "a jailed seat rolls from the jail's square";
  EXPECT_EQ(UDSTATUS_RollingSquare(2), -1) << "out of the game";
  EXPECT_EQ(UDSTATUS_RollingSquare(4), -1) << "not seated";
  EXPECT_EQ(UDSTATUS_NextPlayingSeat(), 1);
  mirror_game_state.current_seat = 1;
  EXPECT_EQ(UDSTATUS_NextPlayingSeat(), 3) << "seat 2 is out";
  mirror_game_state.current_seat = 3;
  EXPECT_EQ(UDSTATUS_NextPlayingSeat(), 0);
}

TEST_F(CalculatorMeasures, EachMeasureOnAFixedBoard) {
  struct Row {
    int current, measure, lot, seat;
    const char* answer;  // "" for no answer
    const char* why;
  };
  const Row rows[] = {
      // 0: landing odds of the current seat, k / 36 x 100 in single precision.
      {0, MEASURE_LANDING_ODDS, 12, -1, "16.7%", "7 ahead of 5: 6/36"},
      {0, MEASURE_LANDING_ODDS, 17, -1, "2.8%", "12 ahead: 1/36"},
      {0, MEASURE_LANDING_ODDS, 6, -1, "0.0%", "1 ahead"},
      {0, MEASURE_LANDING_ODDS, 18, -1, "0.0%", "13 ahead"},
      {0, MEASURE_LANDING_ODDS, 3, -1, "0.0%", "behind: 38 around the board"},
      {3, MEASURE_LANDING_ODDS, 2, -1, "2.8%", "from 30 around the board to 2: 12 ahead"},
      {3, MEASURE_LANDING_ODDS, 38, -1, "13.9%", "8 ahead: 5/36"},
      {1, MEASURE_LANDING_ODDS, 17, -1, "16.7%", "jailed: from square 10, 7 ahead"},
      {2, MEASURE_LANDING_ODDS, 12, -1, "", "the current seat is out"},
      // 1: net worth, cash + prices + buildings.
      {0, MEASURE_NET_WORTH, -1, 3, "1440", "1000 + 140 + 140 + 160"},
      {0, MEASURE_NET_WORTH, -1, 0, "1260", "500 + 180 + 180 (mortgaged) + 400"},
      {0, MEASURE_NET_WORTH, -1, 2, "", "out of the game"},
      // 2: rent on the lot for the next seat's roll (seat 1, jailed: 12-22 ahead), the owner's group.
      {0, MEASURE_RENT_NEXT_ROLL, 13, -1, "20", "3 ahead of 10, seat 3's whole group: 2 x 10"},
      {0, MEASURE_RENT_NEXT_ROLL, 18, -1, "0", "mortgaged"},
      {0, MEASURE_RENT_NEXT_ROLL, 16, -1, "14", "6 ahead, half a group"},
      {0, MEASURE_RENT_NEXT_ROLL, 23, -1, "0", "13 ahead"},
      {0, MEASURE_RENT_NEXT_ROLL, 21, -1, "0", "unowned"},
      {1, MEASURE_RENT_NEXT_ROLL, 39, -1, "50", "next after seat 1 is seat 3 (2 is out): 39 is 9 ahead of 30"},
      // 3: the lot's rent with the picked seat's holdings times its landing weight, truncated.
      {0, MEASURE_WEIGHTED_RENT, 14, 3, "22", "seat 3's whole group: 2 x 12 x 0.95 = 22.8"},
      {0, MEASURE_WEIGHTED_RENT, 14, 0, "11", "seat 0 holds none of the group: 12 x 0.95 = 11.4"},
      {0, MEASURE_WEIGHTED_RENT, 11, 0, "0", "1 ahead of 10"},
      {0, MEASURE_WEIGHTED_RENT, 14, 2, "", "the picked seat is out"},
      // 4: most the seat may pay with the next roll: only the next seat rolls.
      {0, MEASURE_MOST_TO_PAY, -1, 1, "24", "from 10: 13 (20), 14 (24), 16 (14), 18 (mortgaged)"},
      {0, MEASURE_MOST_TO_PAY, -1, 3, "0", "seat 3 does not roll next"},
      {0, MEASURE_MOST_TO_PAY, -1, 2, "", "out of the game"},
      // 5: expected rent of the seat's lots from square 0: (20 x 1.05 + 20 x 0.87 + 24 x 0.95) / 7 = 8.74.
      {0, MEASURE_EXPECTED_RENT, -1, 3, "8", "61.2 / 7"},
      {0, MEASURE_EXPECTED_RENT, -1, 1, "3", "25 x 1.08 / 7 = 3.86"},
      // 6: most the seat may collect from the next seat's roll.
      {0, MEASURE_MOST_TO_COLLECT, -1, 3, "24", "14 is 4 ahead of 10"},
      {0, MEASURE_MOST_TO_COLLECT, -1, 0, "14", "16; 18 is mortgaged"},
      {0, MEASURE_MOST_TO_COLLECT, -1, 1, "0", "seat 1 rolls next and pays itself nothing"},
      // 7: rent roll.
      {0, MEASURE_RENT_ROLL, -1, 3, "64", "2 x 10 + 2 x 10 + 2 x 12"},
      {0, MEASURE_RENT_ROLL, -1, 0, "78", "14 + 14 + 50"},
      {0, MEASURE_RENT_ROLL, -1, 2, "", "out of the game"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string("measure ") + std::to_string(r.measure) + ": " + r.why);
    mirror_game_state.current_seat = static_cast<std::uint8_t>(r.current);
    EXPECT_EQ(Narrow(UDSTATUS_MeasureText(r.measure, r.lot, r.seat)), r.answer);
  }
}

TEST_F(CalculatorMeasures, OneSeatCollectsNothingFromItself) {
  GameState& g = mirror_game_state;
  g.seat_count = 1;
  g.seats[0].square = 10;
  g.lots[13].owner = 0;
  EXPECT_EQ(UDSTATUS_NextPlayingSeat(), 0);
  EXPECT_EQ(Narrow(UDSTATUS_MeasureText(MEASURE_MOST_TO_COLLECT, -1, 0)), "0");
  g.seats[0].square = SQUARE_OUT;
  EXPECT_EQ(UDSTATUS_NextPlayingSeat(), -1);
  EXPECT_EQ(Narrow(UDSTATUS_MeasureText(MEASURE_RENT_NEXT_ROLL, 13, -1)), "") << "nobody rolls next";
}

}  // namespace
