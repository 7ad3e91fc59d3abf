// The board's ownable lots in board order: the table that the game, the scene
// and the data builder (which draws a marker picture per lot) number lots by.
// Header only, so the builder can use it without linking the game.
#pragma once
#include <cstdint>

// The lot number 0-27 of each square 0-41 (board order), -1 for squares that
// cannot be owned. Lot n is bit n of a lot mask.
inline constexpr std::int16_t square_lot_index[42] = {
    -1, 0,  -1, 1,  -1, 2,  3,  -1, 4,  5,   // squares 0-9
    -1, 6,  7,  8,  9,  10, 11, -1, 12, 13,  // 10-19
    -1, 14, -1, 15, 16, 17, 18, 19, 20, 21,  // 20-29
    -1, 22, 23, -1, 24, 25, -1, 26, -1, 27,  // 30-39
    -1, -1,                                  // jail, out
};
constexpr int BOARD_OWNABLE_LOTS = 28;

// The lot number of a square, -1 for a square that cannot be owned or is not
// a square.
constexpr int GAME_SquareLot(int square) { return square >= 0 && square < 42 ? square_lot_index[square] : -1; }
