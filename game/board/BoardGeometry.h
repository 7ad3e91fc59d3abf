// Where everything stands on the 3D board and which camera preset shows it:
// the square points, the token slots, the house, hotel and marker spots, the
// 39 camera presets and the square-to-camera rules. Pure functions of the
// square number, header only, so that the data builder (which draws the board
// mesh, the 2D board views and the 2D markers) and the game use one table.
//
// Board units: the board lies in y = 0 from (0, 0) to (486, 486); side 0
// (squares 0-9) runs along x = 0 with z growing, side 1 (10-19) along z = 486
// with x growing, side 2 (20-29) along x = 486 with z falling, side 3 (30-39)
// along z = 0 with x falling. Headings are radians about y.
#pragma once
#include <cstdint>

#include "game/board/BoardSquares.h"

struct BoardPoint {
  float x, y, z;
};

// A place on the board and the heading of what stands there.
struct BoardSpot {
  float x, y, z, heading;
};

// A camera pose: eye, viewing direction, up; the last float is unused (0).
struct CameraPreset {
  BoardPoint eye, direction, up;
  float spare;
};

constexpr float BOARD_SIDE = 486.0f;
constexpr float BOARD_FIRST_SQUARE = 64.5f;  // depth of the corners, point of the first square
constexpr float BOARD_SQUARE_STEP = 39.5f;   // width of a square along its side
constexpr float BOARD_PI = 3.14159265358979f;
constexpr int BOARD_SQUARE_JAIL = 40;
constexpr int BOARD_SQUARE_OUT = 41;
constexpr int CAMERA_PRESET_COUNT = 39;
constexpr int CAMERA_PRESET_DEFAULT = 15;
constexpr int CAMERA_PRESET_JAIL_CORNER = 16;
constexpr int CAMERA_OVERVIEW_PRESETS = 3;  // presets 0-2

// The presets fall in five groups, in this order of numbers.
enum CameraGroup : int {
  CAMERA_GROUP_OVERVIEW,   // 0-2
  CAMERA_GROUP_CLOSE,      // 3-14, three to a side
  CAMERA_GROUP_CORNER,     // 15-18
  CAMERA_GROUP_HALF_SIDE,  // 19-26, two to a side
  CAMERA_GROUP_WIDE,       // 27-38, three to a side
  CAMERA_GROUP_COUNT
};

constexpr CameraGroup CAMERA_PresetGroup(int preset) {
  return preset <= 2    ? CAMERA_GROUP_OVERVIEW
         : preset <= 14 ? CAMERA_GROUP_CLOSE
         : preset <= 18 ? CAMERA_GROUP_CORNER
         : preset <= 26 ? CAMERA_GROUP_HALF_SIDE
                        : CAMERA_GROUP_WIDE;
}

// The point of square n: the outer edge of the board, at the square's end
// along its side.
constexpr BoardPoint BOARD_SquarePoint(int n) {
  if (n >= 0 && n <= 9) return {0, 0, BOARD_FIRST_SQUARE + BOARD_SQUARE_STEP * static_cast<float>(n)};
  if (n >= 10 && n <= 19) return {BOARD_FIRST_SQUARE + BOARD_SQUARE_STEP * static_cast<float>(n - 10), 0, BOARD_SIDE};
  if (n >= 20 && n <= 29) return {BOARD_SIDE, 0, 421.5f - BOARD_SQUARE_STEP * static_cast<float>(n - 20)};
  if (n >= 30 && n <= 39) return {421.5f - BOARD_SQUARE_STEP * static_cast<float>(n - 30), 0, 0};
  if (n == BOARD_SQUARE_JAIL) return {64.5f, 0, 466.5f};
  return {64.5f, 0, 104.0f};  // off the board
}

namespace board_detail {
struct SquarePoints {
  BoardPoint table[42];
  constexpr SquarePoints() : table{} {
    for (int n = 0; n < 42; ++n) table[n] = BOARD_SquarePoint(n);
  }
};
inline constexpr SquarePoints square_points{};
}  // namespace board_detail

// The points of squares 0-39, the jail cell (40) and off the board (41).
inline constexpr const BoardPoint (&square_positions)[42] = board_detail::square_points.table;

// Slot layouts: 0 a plain corner, 1 the jail cell, 2 the jail corner when only
// visiting, 3 a lot with a colour band, 4 any other square.
enum SquareLayoutKind : std::int32_t {
  LAYOUT_CORNER = 0,
  LAYOUT_JAIL_CELL = 1,
  LAYOUT_JUST_VISITING = 2,
  LAYOUT_LOT = 3,
  LAYOUT_OTHER = 4,
};
inline constexpr std::int32_t square_layout_kinds[41] = {
    0, 3, 4, 3, 4, 4, 3, 4, 3, 3,  // 0-9
    2, 3, 4, 3, 3, 4, 3, 4, 3, 3,  // 10-19
    0, 3, 4, 3, 3, 4, 3, 3, 4, 3,  // 20-29
    0, 3, 3, 4, 3, 4, 4, 3, 4, 3,  // 30-39
    1,                             // the jail cell
};

// Per layout kind, six slots of {dx, dz, heading in degrees}.
inline constexpr std::int32_t token_slot_offsets[5][6][3] = {
    {{-22, 7, 45}, {-22, -34, 45}, {23, 6, -45}, {-22, -14, 45}, {0, -38, -45}, {24, -40, -45}},
    {{9, -25, -135}, {-4, -24, -118}, {9, -13, -150}, {-6, -14, -40}, {-10, -25, -90}, {9, -10, -180}},
    {{7, 22, 45}, {-26, 22, 45}, {-38, -10, -45}, {-38, 11, 45}, {-9, 22, 45}, {-38, 27, -45}},
    {{-21, 10, 90}, {15, -10, -45}, {15, 10, -45}, {-21, -10, 90}, {-25, 0, 0}, {-29, -10, 0}},
    {{-20, 10, 90}, {20, -10, -90}, {20, 10, -90}, {-20, -10, 90}, {30, 0, 0}, {-15, 0, 0}},
};
constexpr int BOARD_TOKEN_SLOTS = 6;

// The tokens whose models turn to their slot's heading; the others keep the
// side's heading.
constexpr bool BOARD_TokenTurnsInSlot(int token) {
  return token == 0 || token == 1 || token == 2 || token == 6 || token == 7 || token == 9;
}

// The lot numbers the ownership markers' pictures are numbered by.
inline constexpr const std::int16_t (&ownable_lot_index)[42] = square_lot_index;

inline constexpr CameraPreset camera_presets[CAMERA_PRESET_COUNT] = {
    {{242.9f, 1200, 243}, {0.0045f, -1, 0}, {1, 0, 0}, 0},            // 0 straight down
    {{-420, 605, 243}, {0.7071f, -0.7071f, 0}, {0, 1, 0}, 0},         // 1 overview, side 0
    {{-370, 645, -370}, {0.5417f, -0.6428f, 0.5417f}, {0, 1, 0}, 0},  // 2 overview, start corner
    {{-139, 78, 124.5f}, {0.9336f, -0.3584f, 0}, {0, 1, 0}, 0},       // 3-5 close, side 0
    {{-139, 78, 243}, {0.9336f, -0.3584f, 0}, {0, 1, 0}, 0},
    {{-139, 78, 361.5f}, {0.9336f, -0.3584f, 0}, {0, 1, 0}, 0},
    {{124.5f, 78, 625}, {0, -0.3584f, -0.9336f}, {0, 1, 0}, 0},  // 6-8 close, side 1
    {{243, 78, 625}, {0, -0.3584f, -0.9336f}, {0, 1, 0}, 0},
    {{361.5f, 78, 625}, {0, -0.3584f, -0.9336f}, {0, 1, 0}, 0},
    {{625, 78, 361.5f}, {-0.9336f, -0.3584f, 0}, {0, 1, 0}, 0},  // 9-11 close, side 2
    {{625, 78, 243}, {-0.9336f, -0.3584f, 0}, {0, 1, 0}, 0},
    {{625, 78, 124.5f}, {-0.9336f, -0.3584f, 0}, {0, 1, 0}, 0},
    {{361.5f, 78, -139}, {0, -0.3584f, 0.9336f}, {0, 1, 0}, 0},  // 12-14 close, side 3
    {{243, 78, -139}, {0, -0.3584f, 0.9336f}, {0, 1, 0}, 0},
    {{124.5f, 78, -139}, {0, -0.3584f, 0.9336f}, {0, 1, 0}, 0},
    {{-105, 143, -105}, {0.5771f, -0.5779f, 0.5771f}, {0, 1, 0}, 0},  // 15 start corner (default)
    {{-105, 143, 591}, {0.5771f, -0.5779f, -0.5771f}, {0, 1, 0}, 0},  // 16 jail corner
    {{591, 143, 591}, {-0.5771f, -0.5779f, -0.5771f}, {0, 1, 0}, 0},  // 17 third corner
    {{591, 143, -105}, {-0.5771f, -0.5779f, 0.5771f}, {0, 1, 0}, 0},  // 18 go-to-jail corner
    {{-226, 130, 164}, {0.9336f, -0.3584f, 0}, {0, 1, 0}, 0},         // 19-20 half side 0
    {{-226, 130, 322}, {0.9336f, -0.3584f, 0}, {0, 1, 0}, 0},
    {{164, 130, 712}, {0, -0.3584f, -0.9336f}, {0, 1, 0}, 0},  // 21-22 half side 1
    {{322, 130, 712}, {0, -0.3584f, -0.9336f}, {0, 1, 0}, 0},
    {{712, 130, 322}, {-0.9336f, -0.3584f, 0}, {0, 1, 0}, 0},  // 23-24 half side 2
    {{712, 130, 164}, {-0.9336f, -0.3584f, 0}, {0, 1, 0}, 0},
    {{322, 130, -226}, {0, -0.3584f, 0.9336f}, {0, 1, 0}, 0},  // 25-26 half side 3
    {{164, 130, -226}, {0, -0.3584f, 0.9336f}, {0, 1, 0}, 0},
    {{-291, 255, -126}, {0.6124f, -0.5f, 0.6124f}, {0, 1, 0}, 0},  // 27-29 wide, side 0
    {{-280, 285, 337}, {0.8192f, -0.5736f, 0}, {0, 1, 0}, 0},
    {{-209, 227, 650}, {0.718f, -0.5f, -0.4843f}, {0, 1, 0}, 0},
    {{-126, 255, 777}, {0.6124f, -0.5f, -0.6124f}, {0, 1, 0}, 0},  // 30-32 wide, side 1
    {{337, 285, 766}, {0, -0.5736f, -0.8192f}, {0, 1, 0}, 0},
    {{650, 227, 695}, {-0.4843f, -0.5f, -0.718f}, {0, 1, 0}, 0},
    {{777, 255, 612}, {-0.6124f, -0.5f, -0.6124f}, {0, 1, 0}, 0},  // 33-35 wide, side 2
    {{766, 285, 149}, {-0.8192f, -0.5736f, 0}, {0, 1, 0}, 0},
    {{695, 227, -164}, {-0.718f, -0.5f, 0.4843f}, {0, 1, 0}, 0},
    {{612, 255, -291}, {-0.6124f, -0.5f, 0.6124f}, {0, 1, 0}, 0},  // 36-38 wide, side 3
    {{149, 285, -280}, {0, -0.5736f, 0.8192f}, {0, 1, 0}, 0},
    {{-164, 227, -209}, {0.4843f, -0.5f, 0.718f}, {0, 1, 0}, 0},
};

namespace board_detail {
// Squares outside 0-41 (a seat out of the game may hold any square above 41)
// stand where square 41 does.
constexpr int Square(int square) { return square >= 0 && square <= BOARD_SQUARE_OUT ? square : BOARD_SQUARE_OUT; }
// The square that selects the side and the point: the jail cell sits on the
// jail corner's side.
constexpr int SideSquare(int square) {
  square = Square(square);
  return square == BOARD_SQUARE_JAIL ? 10 : square;
}
constexpr int Side(int square) {
  square = SideSquare(square);
  return square <= 9 ? 0 : square <= 19 ? 1 : square >= 30 ? 3 : 2;
}
constexpr float SideHeading(int side) {
  return side == 0 ? 0.0f : side == 1 ? BOARD_PI / 2 : side == 2 ? BOARD_PI : -BOARD_PI / 2;
}
// The spot at `across` from the square's outer edge and `back` from its point,
// turned by the side.
constexpr BoardSpot Spot(int square, float across, float back) {
  const int side = Side(square);
  const BoardPoint p = square_positions[SideSquare(square)];
  switch (side) {
    case 0:
      return {p.x + across, 0, p.z - back, SideHeading(side)};
    case 1:
      return {p.x - back, 0, p.z - across, SideHeading(side)};
    case 2:
      return {p.x - across, 0, p.z + back, SideHeading(side)};
    default:
      return {p.x + back, 0, p.z + across, SideHeading(side)};
  }
}
}  // namespace board_detail

// The point in front of a square where a moving token stands, and the side's
// heading.
constexpr float BOARD_EDGE_ACROSS = 30;  // from the board's outer edge
constexpr float BOARD_EDGE_BACK = 19;    // back from the square's point
constexpr BoardSpot UDSCENE_GetSquareEdgePoint(int square) {
  return board_detail::Spot(square, BOARD_EDGE_ACROSS, BOARD_EDGE_BACK);
}
// How far a corner's front lies past the line the side's fronts lead along,
// along that line and across it.
constexpr float BOARD_CORNER_REACH = BOARD_FIRST_SQUARE - BOARD_EDGE_BACK - BOARD_EDGE_ACROSS;

// Where the token waits in slot 0-5 of a square: the edge point plus the
// slot's offset for the square's layout, turned by the side (the start and
// jail corners as side 0, the third and go-to-jail corners as side 2).
constexpr BoardSpot UDSCENE_GetSlotSpot(int square, int slot, int token) {
  square = board_detail::Square(square);
  BoardSpot spot = UDSCENE_GetSquareEdgePoint(square);
  const int kind = square == BOARD_SQUARE_OUT ? LAYOUT_CORNER : square_layout_kinds[square];
  const bool has_slot = slot >= 0 && slot < BOARD_TOKEN_SLOTS;
  if (has_slot && square != BOARD_SQUARE_OUT) {
    const float dx = static_cast<float>(token_slot_offsets[kind][slot][0]);
    const float dz = static_cast<float>(token_slot_offsets[kind][slot][1]);
    const int turned = board_detail::SideSquare(square);
    const int side = board_detail::Side(square);
    if (side == 0 || turned == 0 || turned == 10) {
      spot.x += dx, spot.z += dz;
    } else if (side == 1) {
      spot.x += dz, spot.z -= dx;
    } else if (side == 2 || turned == 20 || turned == 30) {
      spot.x -= dx, spot.z -= dz;
    } else {
      spot.x -= dz, spot.z += dx;
    }
  }
  if (has_slot && BOARD_TokenTurnsInSlot(token))
    spot.heading += static_cast<float>(token_slot_offsets[kind][slot][2]) * BOARD_PI / 180.0f;
  return spot;
}

// The hotel's spot: on the inner half of the square.
constexpr BoardSpot UDSCENE_GetHotelSpot(int square) { return board_detail::Spot(square, 58.25f, 19); }

// House 0-3 of a square, in a row along the inner edge; other house numbers
// stand on the line through the square point.
constexpr BoardSpot UDSCENE_GetHouseSpot(int square, int house) {
  constexpr float kAlong[4] = {4.9f, 14.3f, 23.7f, 33.1f};
  return board_detail::Spot(square, 58.25f, house >= 0 && house < 4 ? kAlong[house] : 0.0f);
}

// The ownership marker floats just outside the square's outer edge.
constexpr BoardSpot UDBOARD_GetMarkerSpot(int square) { return board_detail::Spot(square, -8, 19); }

// The close view of a square (three per side); corners have their own.
constexpr int UDSCENE_GetCloseCamera(int square) {
  if (square == 10 || square == BOARD_SQUARE_JAIL) return 16;
  if (square == 20) return 17;
  if (square == 30) return 18;
  if (square < 1 || square > 39) return CAMERA_PRESET_DEFAULT;
  return 3 + 3 * (square / 10) + (square % 10 - 1) / 3;
}

// The view of the half side a square lies on.
constexpr int UDSCENE_GetHalfSideCamera(int square) {
  if (square == BOARD_SQUARE_JAIL) return 16;
  if (square < 0 || square > 39) return CAMERA_PRESET_DEFAULT;
  return 19 + 2 * (square / 10) + (square % 10 >= 6 ? 1 : 0);
}

// The wide view of a square's third of its side.
constexpr int UDSCENE_GetWideCamera(int square) {
  if (square == BOARD_SQUARE_JAIL) return 16;
  if (square < 0 || square > 39) return CAMERA_PRESET_DEFAULT;
  const int k = square % 10;
  return 27 + 3 * (square / 10) + (k > 0 ? (k - 1) / 3 : 0);
}

// The preset for a hop of `squares` from square `from`: a long hop takes the
// wide view; a hop that reaches or passes the next corner (or stays on a
// corner) takes that corner's view; else the close view of the landing square,
// or the half-side view when it lands past the side's first three squares.
constexpr int UDSCENE_GetMoveCamera(int from, int squares) {
  int to_corner = 10 - from % 10;
  if (from % 10 == 0 && squares == 0) to_corner = 0;
  if (squares >= 9) return UDSCENE_GetWideCamera(from);
  if (squares == 0 || squares > to_corner) {
    switch ((from + to_corner) / 10) {
      case 1:
        return 16;
      case 2:
        return 17;
      case 3:
        return 18;
      default:
        return CAMERA_PRESET_DEFAULT;
    }
  }
  const int to = from + squares;
  if (to % 10 > 3) return UDSCENE_GetHalfSideCamera((to - 1) % 40);
  return UDSCENE_GetCloseCamera(to % 40);
}
