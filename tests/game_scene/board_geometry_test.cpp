/*
 * Checks the board's lookup tables and the functions that turn a square into a place, a heading or
 * a camera preset. Squares 0 to 39 run round the four sides, 40 is the jail cell and 41 stands for
 * a place off the board. Later tests lean on what earlier ones pin down: square positions give
 * edge spots, slot spots are measured from the edge, and the camera of a move comes from the
 * cameras of single squares. Expected values are mostly written out as literals, with loops adding
 * rules that hold across a whole table.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "game/core/GameState.h"
#include "game/board/BoardGeometry.h"

namespace {

constexpr float kPi = BOARD_PI;

TEST(BoardGeometry, SquarePointsRunAroundTheBoard) {
  struct Case {
    int square;
    float x, z;
  };
  const Case cases[] = {
      {0, 0, 64.5f}, {9, 0, 420},     {10, 64.5f, 486}, {19, 420, 486},      {20, 486, 421.5f},
      {29, 486, 66}, {30, 421.5f, 0}, {39, 66, 0},      {40, 64.5f, 466.5f}, {41, 64.5f, 104},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.square);
    // Exact comparison works because the coordinates are whole or half units, which a float holds
    // without rounding.
    EXPECT_EQ(square_positions[c.square].x, c.x);
    EXPECT_EQ(square_positions[c.square].y, 0);
    EXPECT_EQ(square_positions[c.square].z, c.z);
  }
  // Neighbours along a side are one square apart.
  for (int n = 0; n < 40; ++n) {
    // Squares 9, 19, 29 and 39 are followed by a corner, where the gap is larger: from 9 at (0,
    // 420) to 10 at (64.5, 486) it is 130.5, not 39.5.
    if (n % 10 == 9) continue;
    const BoardPoint a = square_positions[n], b = square_positions[n + 1];
    // Only one coordinate changes along a side, so the sum of both differences is the distance
    // itself.
    EXPECT_EQ(std::fabs(b.x - a.x) + std::fabs(b.z - a.z), BOARD_SQUARE_STEP) << n;
  }
}

TEST(BoardGeometry, LayoutKindsAndLotNumbers) {
  // Square 10 is missing here because it has a layout kind of its own, as does the jail cell 40.
  const int corners[] = {0, 20, 30};
  for (int s : corners) EXPECT_EQ(square_layout_kinds[s], LAYOUT_CORNER) << s;
  EXPECT_EQ(square_layout_kinds[40], LAYOUT_JAIL_CELL);
  EXPECT_EQ(square_layout_kinds[10], LAYOUT_JUST_VISITING);
  const int banded[] = {1, 3, 6, 8, 9, 11, 13, 14, 16, 18, 19, 21, 23, 24, 26, 27, 29, 31, 32, 34, 37, 39};
  int lots = 0;
  for (int s : banded) EXPECT_EQ(square_layout_kinds[s], LAYOUT_LOT) << s;
  // The count closes the list: 22 squares are named above, so a total of 22 means that no other
  // square is a lot. Index 41 is not read from this table.
  for (int s = 0; s < 41; ++s) lots += square_layout_kinds[s] == LAYOUT_LOT;
  EXPECT_EQ(lots, 22);

  // Lots are numbered in board order, 0-27, the unownable squares -1.
  const int unownable[] = {0, 2, 4, 7, 10, 17, 20, 22, 30, 33, 36, 38, 40, 41};
  for (int s : unownable) EXPECT_EQ(ownable_lot_index[s], -1) << s;
  int next = 0;
  for (int s = 0; s < 42; ++s)
    if (ownable_lot_index[s] >= 0) {
      // Comparing with a running counter rules out gaps, repeats and a wrong order at once.
      // Squares 1, 3 and 5 must give lots 0, 1 and 2.
      EXPECT_EQ(ownable_lot_index[s], next++) << s;
    }
  EXPECT_EQ(next, BOARD_OWNABLE_LOTS);
  // Lot n is bit n of the rules' lot masks.
  for (int s = 0; s < GAME_SQUARES; ++s) {
    const int lot = ownable_lot_index[s];
    // A square without a lot has an empty mask, so combining it changes nothing. Square 5 is lot 2
    // and has mask 4; the highest lot, 27, still fits a signed 32-bit value.
    EXPECT_EQ(lot_bit_table[s], lot < 0 ? 0 : std::int32_t{1} << lot) << s;
  }
  EXPECT_EQ(GAME_SquareLot(39), 27);
  // A square number outside the board on either side gives -1, the same answer as for an unownable
  // square.
  EXPECT_EQ(GAME_SquareLot(42), -1);
  EXPECT_EQ(GAME_SquareLot(-1), -1);
}

// Positions and headings get a small tolerance because they come out of float arithmetic; the
// height must be exactly 0. Headings are in radians and are compared as they stand, so a full turn
// more would fail.
void ExpectSpot(const BoardSpot& spot, float x, float z, float heading) {
  EXPECT_NEAR(spot.x, x, 1e-4);
  EXPECT_EQ(spot.y, 0);
  EXPECT_NEAR(spot.z, z, 1e-4);
  EXPECT_NEAR(spot.heading, heading, 1e-5);
}

TEST(BoardGeometry, EdgeHotelHouseAndMarkerSpotsPerSide) {
  struct Case {
    const char* what;
    BoardSpot spot;
    float x, z, heading;
  };
  // An edge spot lies 30 units inside the board's outline and 19 back towards the previous square.
  // Square 1 stands at (0, 104), which gives (30, 85); square 21 at (486, 382) gives (456, 401),
  // as that side runs the other way. Square 41 is treated like side 3: (64.5 + 19, 104 + 30) is
  // (83.5, 134). Hotels sit 58.25 inside and markers 8 outside, hence 494 on the far sides.
  const Case cases[] = {
      {"edge side 0", UDSCENE_GetSquareEdgePoint(1), 30, 85, 0},
      {"edge side 1", UDSCENE_GetSquareEdgePoint(11), 85, 456, kPi / 2},
      {"edge side 2", UDSCENE_GetSquareEdgePoint(21), 456, 401, kPi},
      {"edge side 3", UDSCENE_GetSquareEdgePoint(31), 401, 30, -kPi / 2},
      {"edge jail cell on the jail corner", UDSCENE_GetSquareEdgePoint(40), 45.5f, 456, kPi / 2},
      {"edge off the board", UDSCENE_GetSquareEdgePoint(41), 83.5f, 134, -kPi / 2},
      {"edge beyond 41 as 41", UDSCENE_GetSquareEdgePoint(57), 83.5f, 134, -kPi / 2},
      {"hotel side 0", UDSCENE_GetHotelSpot(1), 58.25f, 85, 0},
      {"hotel side 1", UDSCENE_GetHotelSpot(11), 85, 427.75f, kPi / 2},
      {"hotel side 2", UDSCENE_GetHotelSpot(21), 427.75f, 401, kPi},
      {"hotel side 3", UDSCENE_GetHotelSpot(31), 401, 58.25f, -kPi / 2},
      {"house 0 side 0", UDSCENE_GetHouseSpot(1, 0), 58.25f, 99.1f, 0},
      {"house 3 side 1", UDSCENE_GetHouseSpot(11, 3), 70.9f, 427.75f, kPi / 2},
      {"house 4 on the square's line", UDSCENE_GetHouseSpot(21, 4), 427.75f, 382, kPi},
      {"house 2 side 3", UDSCENE_GetHouseSpot(31, 2), 405.7f, 58.25f, -kPi / 2},
      {"marker side 0", UDBOARD_GetMarkerSpot(1), -8, 85, 0},
      {"marker side 1", UDBOARD_GetMarkerSpot(11), 85, 494, kPi / 2},
      {"marker side 2", UDBOARD_GetMarkerSpot(21), 494, 401, kPi},
      {"marker side 3", UDBOARD_GetMarkerSpot(31), 401, -8, -kPi / 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectSpot(c.spot, c.x, c.z, c.heading);
  }
}

TEST(BoardGeometry, SlotSpotsTurnBySideAndTurnOnlyTheNamedTokens) {
  struct Case {
    const char* what;
    int square, slot, token;
    float x, z, heading;
  };
  // Each result is the edge spot plus a slot offset turned to a side, which for corners need not
  // be their own. Square 12 has its edge at (124.5, 456), and slot 1 moves it to (114.5, 436).
  // Square 20 has its edge at (456, 440.5), and slot 1 moves it to (478, 474.5). A slot number
  // past the table leaves the edge spot unchanged, heading included, even for a token that turns.
  const Case cases[] = {
      {"start corner, token 0 turns", 0, 0, 0, 8, 52.5f, kPi / 4},
      {"start corner, token 3 keeps the side", 0, 0, 3, 8, 52.5f, 0},
      {"just visiting as side 0", 10, 2, 1, 7.5f, 446, kPi / 4},
      {"just visiting, token 4", 10, 2, 4, 7.5f, 446, kPi / 2},
      {"jail cell as side 0, kind 1", 40, 0, 2, 54.5f, 431, -kPi / 4},
      {"third corner as side 2", 20, 1, 6, 478, 474.5f, kPi + kPi / 4},
      {"go-to-jail corner as side 2", 30, 2, 7, 417.5f, 24, -kPi / 2 - kPi / 4},
      {"go-to-jail corner, token 10", 30, 2, 10, 417.5f, 24, -kPi / 2},
      {"banded lot, side 0", 1, 4, 9, 5, 85, 0},
      {"other square, side 1", 12, 1, 0, 114.5f, 436, 0},
      {"other square, side 1, token 5", 12, 1, 5, 114.5f, 436, kPi / 2},
      {"banded lot, side 2", 21, 0, 1, 477, 391, kPi + kPi / 2},
      {"other square, side 3", 35, 2, 8, 233, 50, -kPi / 2},
      {"off the board: no offset, kind 0 heading", 41, 3, 0, 83.5f, 134, -kPi / 4},
      {"no such slot", 1, 6, 0, 30, 85, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectSpot(UDSCENE_GetSlotSpot(c.square, c.slot, c.token), c.x, c.z, c.heading);
  }
  // Token 3 faces the side on every square and slot; token 0 turns by the
  // slot's degrees.
  for (int s = 0; s <= 41; ++s)
    for (int slot = 0; slot < BOARD_TOKEN_SLOTS; ++slot) {
      const BoardSpot edge = UDSCENE_GetSquareEdgePoint(s);
      // Exact equality is wanted here: a token that doesn't turn must get the edge heading
      // untouched, not one recomputed with a zero angle.
      EXPECT_EQ(UDSCENE_GetSlotSpot(s, slot, 3).heading, edge.heading) << s << " " << slot;
      // The layout table isn't consulted for 41, which takes its slot angles from kind 0.
      const int kind = s == 41 ? 0 : square_layout_kinds[s];
      EXPECT_NEAR(UDSCENE_GetSlotSpot(s, slot, 0).heading - edge.heading, token_slot_offsets[kind][slot][2] * kPi / 180,
                  1e-5);
    }
  // The turning tokens are exactly 0, 1, 2, 6, 7 and 9.
  int turning = 0;
  // One bit per token gathers all eleven answers in a single number, so a failure shows which
  // token differs.
  for (int token = 0; token <= 10; ++token) turning |= BOARD_TokenTurnsInSlot(token) << token;
  EXPECT_EQ(turning, 0b1011000111);
}

TEST(BoardGeometry, SquareToCameraTables) {
  struct Case {
    int square, close, half, wide;
  };
  // Rows stand on both sides of the steps between views. The close view changes between 3 and 4
  // and between 6 and 7, the half-side view between 5 and 6. A corner has its own close view but
  // shares the wide view of the squares after it, as 0 and 1 share 27. For 40, 41 and -1 all three
  // functions agree on one corner view.
  const Case cases[] = {
      {0, 15, 19, 27},  {1, 3, 19, 27},   {3, 3, 19, 27},   {4, 4, 19, 28},   {5, 4, 19, 28},   {6, 4, 20, 28},
      {7, 5, 20, 29},   {9, 5, 20, 29},   {10, 16, 21, 30}, {11, 6, 21, 30},  {13, 6, 21, 30},  {14, 7, 21, 31},
      {16, 7, 22, 31},  {17, 8, 22, 32},  {19, 8, 22, 32},  {20, 17, 23, 33}, {21, 9, 23, 33},  {24, 10, 23, 34},
      {26, 10, 24, 34}, {27, 11, 24, 35}, {29, 11, 24, 35}, {30, 18, 25, 36}, {31, 12, 25, 36}, {34, 13, 25, 37},
      {35, 13, 25, 37}, {36, 13, 26, 37}, {37, 14, 26, 38}, {39, 14, 26, 38}, {40, 16, 16, 16}, {41, 15, 15, 15},
      {-1, 15, 15, 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.square);
    EXPECT_EQ(UDSCENE_GetCloseCamera(c.square), c.close);
    EXPECT_EQ(UDSCENE_GetHalfSideCamera(c.square), c.half);
    EXPECT_EQ(UDSCENE_GetWideCamera(c.square), c.wide);
  }
}

TEST(BoardGeometry, MoveCameraCornerRule) {
  struct Case {
    int from, squares, preset;
    const char* why;
  };
  // Hop length is judged before corners: 3 plus 9 passes square 10 yet gets the wide view 27 of
  // square 3, while 15 plus 8 passes square 20 and gets that corner's view 17. Counting wraps at
  // 40, so 38 plus 2 lands on square 0.
  const Case cases[] = {
      {0, 0, 15, "staying on a corner: that corner"},
      {10, 0, 16, "staying on the jail corner"},
      {30, 0, 18, "staying on the go-to-jail corner"},
      {5, 0, 16, "no hop mid-side: the next corner"},
      {0, 3, 3, "landing in the side's first three: close view"},
      {0, 4, 19, "landing further on: half side of the square before"},
      {2, 7, 20, "half side of square 8"},
      {5, 5, 16, "landing on the corner: its close view"},
      {5, 6, 16, "passing the corner: the corner's view"},
      {15, 8, 17, "passing the third corner"},
      {35, 6, 15, "passing the start corner"},
      {38, 2, 15, "landing on the start square"},
      {20, 2, 9, "close view across the corner's side"},
      {27, 2, 24, "half side of square 28"},
      {3, 9, 27, "a long hop: the wide view of the start"},
      {12, 12, 30, "a longer hop: wide view"},
  };
  for (const Case& c : cases) EXPECT_EQ(UDSCENE_GetMoveCamera(c.from, c.squares), c.preset) << c.why;
}

TEST(BoardGeometry, CameraPresets) {
  const CameraPreset& top = camera_presets[0];
  EXPECT_EQ(top.eye.x, 242.9f);
  EXPECT_EQ(top.eye.y, 1200);
  // Preset 0 has its up vector along x, which is why the loop below checks for an up vector along
  // y only from preset 1 on.
  EXPECT_EQ(top.up.x, 1);
  const CameraPreset& start = camera_presets[CAMERA_PRESET_DEFAULT];
  EXPECT_EQ(start.eye.x, -105);
  EXPECT_EQ(start.direction.y, -0.5779f);
  const CameraPreset& last = camera_presets[38];
  EXPECT_EQ(last.eye.z, -209);
  EXPECT_EQ(last.direction.z, 0.718f);
  for (int i = 0; i < CAMERA_PRESET_COUNT; ++i) {
    SCOPED_TRACE(i);
    const CameraPreset& p = camera_presets[i];
    const BoardPoint d = p.direction;
    EXPECT_NEAR(d.x * d.x + d.y * d.y + d.z * d.z, 1.0, 2e-3);
    EXPECT_EQ(p.spare, 0);
    // Every preset looks down at the board (or just beside it).
    ASSERT_LT(d.y, 0);
    // The view ray meets the board plane where eye.y + t * d.y is 0. The assertion before it keeps
    // d.y negative, so the division is defined and t is positive for an eye above the board.
    const float t = -p.eye.y / d.y;
    EXPECT_GT(p.eye.x + t * d.x, -60);
    EXPECT_LT(p.eye.x + t * d.x, BOARD_SIDE + 60);
    EXPECT_GT(p.eye.z + t * d.z, -60);
    EXPECT_LT(p.eye.z + t * d.z, BOARD_SIDE + 60);
    if (i > 0) {
      EXPECT_EQ(p.up.y, 1);
    }
  }
  // A square's close view looks at its side within a square and a half of it.
  for (int s = 1; s < 40; ++s) {
    if (s % 10 == 0) continue;
    const CameraPreset& p = camera_presets[UDSCENE_GetCloseCamera(s)];
    const float t = -p.eye.y / p.direction.y;
    const BoardSpot edge = UDSCENE_GetSquareEdgePoint(s);
    // Sides 0 and 2 run along z, sides 1 and 3 along x, so only the coordinate along the square's
    // own side is compared. For square 11, 11 / 10 is 1, which selects x. The limit is 1.5 * 39.5,
    // or 59.25 units.
    const float along = (s / 10) % 2 == 0 ? p.eye.z + t * p.direction.z - edge.z : p.eye.x + t * p.direction.x - edge.x;
    EXPECT_LT(std::fabs(along), 1.5f * BOARD_SQUARE_STEP) << s;
  }
}

}  // namespace
