// The builder draws the board from the same square points the game places
// tokens, buildings and markers by.
#include <gtest/gtest.h>

#include "game/board/BoardGeometry.h"
#include "tools/meshwriter/BoardModel.h"

namespace {

bool Inside(const meshwriter::BoardRect& r, float x, float z) {
  return x >= r.x0 && x <= r.x1 && z >= r.z0 && z <= r.z1;
}

TEST(BoardAgreement, SquaresTileTheBoardFromTheGamesPoints) {
  double area = 0;
  for (int n = 0; n < 40; ++n) {
    SCOPED_TRACE(n);
    const meshwriter::BoardRect r = meshwriter::BoardSquareRect(n);
    ASSERT_LT(r.x0, r.x1);
    ASSERT_LT(r.z0, r.z1);
    EXPECT_GE(r.x0, 0);
    EXPECT_GE(r.z0, 0);
    EXPECT_LE(r.x1, BOARD_SIDE);
    EXPECT_LE(r.z1, BOARD_SIDE);
    area += (r.x1 - r.x0) * (r.z1 - r.z0);
    // The square's point is on its outer edge.
    const BoardPoint p = square_positions[n];
    EXPECT_TRUE(Inside(r, p.x, p.z));
    EXPECT_TRUE(p.x == 0 || p.x == BOARD_SIDE || p.z == 0 || p.z == BOARD_SIDE);
    // No two squares overlap.
    for (int m = 0; m < n; ++m) {
      const meshwriter::BoardRect o = meshwriter::BoardSquareRect(m);
      const bool apart = o.x1 <= r.x0 || r.x1 <= o.x0 || o.z1 <= r.z0 || r.z1 <= o.z0;
      EXPECT_TRUE(apart) << "overlaps square " << m;
    }
  }
  // The ring of squares: the board less its middle.
  const double middle = BOARD_SIDE - 2 * BOARD_FIRST_SQUARE;
  EXPECT_DOUBLE_EQ(area, BOARD_SIDE * BOARD_SIDE - middle * middle);
}

TEST(BoardAgreement, TokensBuildingsAndMarkersStandOnTheirSquares) {
  for (int n = 0; n < 40; ++n) {
    SCOPED_TRACE(n);
    const meshwriter::BoardRect r = meshwriter::BoardSquareRect(n);
    const BoardSpot edge = UDSCENE_GetSquareEdgePoint(n);
    EXPECT_TRUE(Inside(r, edge.x, edge.z));
    const BoardSpot hotel = UDSCENE_GetHotelSpot(n);
    EXPECT_TRUE(Inside(r, hotel.x, hotel.z));
    for (int h = 0; h < 4; ++h) {
      const BoardSpot house = UDSCENE_GetHouseSpot(n, h);
      EXPECT_TRUE(Inside(r, house.x, house.z)) << "house " << h;
    }
    // The marker floats beside the square, just off the board.
    const BoardSpot marker = UDBOARD_GetMarkerSpot(n);
    const bool off = marker.x < 0 || marker.x > BOARD_SIDE || marker.z < 0 || marker.z > BOARD_SIDE;
    EXPECT_TRUE(off);
    const bool along_z = (n / 10) % 2 == 0;
    if (along_z) {
      EXPECT_TRUE(marker.z >= r.z0 && marker.z <= r.z1);
    } else {
      EXPECT_TRUE(marker.x >= r.x0 && marker.x <= r.x1);
    }
  }
  // The jail cell's tokens wait on the jail corner.
  const meshwriter::BoardRect jail = meshwriter::BoardSquareRect(10);
  for (int slot = 0; slot < BOARD_TOKEN_SLOTS; ++slot) {
    const BoardSpot in_cell = UDSCENE_GetSlotSpot(BOARD_SQUARE_JAIL, slot, 0);
    const BoardSpot visiting = UDSCENE_GetSlotSpot(10, slot, 0);
    EXPECT_TRUE(Inside(jail, in_cell.x, in_cell.z)) << slot;
    EXPECT_TRUE(Inside(jail, visiting.x, visiting.z)) << slot;
  }
}

}  // namespace
