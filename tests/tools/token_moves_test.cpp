// The token moves made by the data builder: placed as the scene places them,
// every hop ends where the scene starts the next one, and every walk ends on
// the spot the resting token is drawn at.
#include <gtest/gtest.h>

#include <cmath>

#include "game/board/BoardGeometry.h"
#include "tools/datamaker/TokenMoves.h"

namespace {

using tokenmoves::Key;
using tokenmoves::TokenMoveKeys;

constexpr float kPi = 3.14159265358979f;

// A key's pose on the board for a sequence started at `at`.
BoardSpot OnBoard(const BoardSpot& at, const tokenmoves::Pose& p) {
  const float c = std::cos(at.heading), s = std::sin(at.heading);
  return {at.x + p.x * c + p.z * s, p.y, at.z - p.x * s + p.z * c, at.heading + p.heading};
}

// Where the scene starts a corner turn on corner square `corner`: where the
// side's hops end, a corner's reach short of the corner's front either way.
BoardSpot CornerTurnStart(int corner) {
  BoardSpot at = UDSCENE_GetSquareEdgePoint(corner);
  at.heading -= kPi / 2;
  const float r = BOARD_CORNER_REACH;
  const float dx[4] = {r, -r, -r, r}, dz[4] = {-r, -r, r, r};
  at.x += dx[corner / 10], at.z += dz[corner / 10];
  return at;
}

float Angle(float a) { return std::remainder(a, 2 * kPi); }

void ExpectAt(const BoardSpot& got, const BoardSpot& want, float tolerance, const std::string& why) {
  EXPECT_NEAR(got.x, want.x, tolerance) << why;
  EXPECT_NEAR(got.z, want.z, tolerance) << why;
  EXPECT_NEAR(got.y, 0, 1e-4) << why << ": standing on the board";
  EXPECT_NEAR(Angle(got.heading - want.heading), 0, 1e-3) << why;
}

TEST(TokenMoves, HopsEndWhereTheNextStepStarts) {
  struct Case {
    const char* why;
    int offset;
    BoardSpot start, end;
  };
  const auto E = UDSCENE_GetSquareEdgePoint;
  const Case cases[] = {
      {"one square", 24, E(3), E(4)},
      {"seven squares from a corner", 30, E(20), E(27)},
      {"to a corner: the corner turn follows", 28, E(15), CornerTurnStart(20)},
      {"nine to a corner", 32, E(31), CornerTurnStart(0)},
      {"three to the jail corner", 26, E(7), CornerTurnStart(10)},
      {"three to the go-to-jail corner", 26, E(27), CornerTurnStart(30)},
      {"a whole side, corner to corner", 33, E(10), E(20)},
      {"corner turn on the start corner", 0, CornerTurnStart(0), E(0)},
      {"corner turn on the jail corner", 0, CornerTurnStart(10), E(10)},
      {"corner turn on the third corner", 0, CornerTurnStart(20), E(20)},
      {"corner turn on the go-to-jail corner", 0, CornerTurnStart(30), E(30)},
      {"two around a corner", 1, E(9), E(11)},
      {"three, ending two past", 2, E(39), E(2)},
      {"three, ending one past", 3, E(28), E(31)},
      {"four around a corner", 4, E(18), E(22)},
  };
  for (const Case& c : cases)
    for (int token : {0, 5, 10}) {
      const std::vector<Key> keys = TokenMoveKeys(token, c.offset);
      ASSERT_GE(keys.size(), 2u) << c.why;
      ExpectAt(OnBoard(c.start, keys.front().pose), c.start, 1e-3f, std::string(c.why) + " starts in place");
      ExpectAt(OnBoard(c.start, keys.back().pose), c.end, 0.01f, c.why);
      for (std::size_t i = 1; i < keys.size(); ++i) EXPECT_GT(keys[i].tick, keys[i - 1].tick) << c.why;
    }
}

TEST(TokenMoves, MovesBackStartThreeSquaresAhead) {
  const struct { int offset, to; } cases[] = {{34, 4}, {35, 19}, {36, 33}};
  for (const auto& c : cases) {
    const std::vector<Key> keys = TokenMoveKeys(2, c.offset);
    const BoardSpot at = UDSCENE_GetSquareEdgePoint(c.to);
    ExpectAt(OnBoard(at, keys.front().pose), UDSCENE_GetSquareEdgePoint(c.to + 3), 1.0f, "from three ahead");
    ExpectAt(OnBoard(at, keys.back().pose), at, 1e-3f, "onto the square");
  }
}

TEST(TokenMoves, SlotWalksJoinTheSquareFrontAndTheSlot) {
  const int squares[] = {0, 20, 10, BOARD_SQUARE_JAIL, 1, 12, 37};
  for (int square : squares)
    for (int slot = 0; slot < BOARD_TOKEN_SLOTS; ++slot)
      for (int token : {0, 3}) {
        const int kind = square_layout_kinds[square];
        BoardSpot at = UDSCENE_GetSquareEdgePoint(square);
        if (kind <= LAYOUT_JUST_VISITING) at.heading -= kPi / 2;
        const std::string why = "square " + std::to_string(square) + " slot " + std::to_string(slot);
        const std::vector<Key> in = TokenMoveKeys(token, 37 + 12 * kind + 2 * slot);
        const std::vector<Key> out = TokenMoveKeys(token, 38 + 12 * kind + 2 * slot);
        const BoardSpot front = UDSCENE_GetSquareEdgePoint(square);
        const BoardSpot spot = UDSCENE_GetSlotSpot(square, slot, token);
        ExpectAt(OnBoard(at, in.front().pose), front, 1e-3f, why + " in, from the front");
        ExpectAt(OnBoard(at, in.back().pose), spot, 1e-3f, why + " in, to the slot");
        ExpectAt(OnBoard(at, out.front().pose), spot, 1e-3f, why + " out, from the slot");
        ExpectAt(OnBoard(at, out.back().pose), front, 1e-3f, why + " out, to the front");
      }
}

// The token sent to jail is the mover: it rests at the cell's front until the
// turn passes, and the turn's slot walk takes it into its place.
TEST(TokenMoves, TheTokenDropsIntoTheCellWhereItThenRests) {
  for (int token = 0; token < 11; ++token) {
    const std::vector<Key> keys = TokenMoveKeys(token, 98);
    const BoardSpot at = UDSCENE_GetSquareEdgePoint(10);
    ExpectAt(OnBoard(at, keys.back().pose), UDSCENE_GetSquareEdgePoint(BOARD_SQUARE_JAIL), 1e-3f, "cell's front");
    EXPECT_EQ(keys.back().pose.scale, 1.0f);
  }
}

TEST(TokenMoves, EverySequenceIsMade) {
  for (int token = 0; token < 11; ++token)
    for (int offset = 0; offset < tokenmoves::kMovesPerToken; ++offset)
      EXPECT_FALSE(tokenmoves::TokenMoveSequence(token, offset).empty()) << token << " " << offset;
  for (int e = 0; e < tokenmoves::kEscortSequences; ++e) EXPECT_FALSE(tokenmoves::EscortSequence(e).empty());
  EXPECT_FALSE(tokenmoves::EscortModel().empty());
}

}  // namespace
