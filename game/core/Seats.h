// Seat numbers as every library asks about them.
#pragma once

#include <algorithm>

#include "game/core/GameState.h"

// A seat number: below the most seats a game has.
inline bool GAME_IsSeat(int seat) { return seat >= 0 && seat < GAME_MAX_SEATS; }
// The seats of this machine's copy of the game, at most the most seats.
inline int GAME_SeatCount() { return std::min<int>(mirror_game_state.seat_count, GAME_MAX_SEATS); }
// A seat of the game in play: below this machine's seat count.
inline bool GAME_IsSeatInPlay(int seat) { return seat >= 0 && seat < GAME_SeatCount(); }
