// The one way the rules files reach the host's state and its seat count.
#pragma once
#include <algorithm>

#include "game/core/CustomBoard.h"
#include "game/core/GameState.h"

// The authoritative state of the game, kept on the host.
inline GameState& RULE_Host() { return host_game_state; }
// The board the host machine chose for the game being set up, which the
// rules notices carry to every machine.
extern GameBoardChoice host_board;
// The seats of the game, never more than there are seat records (a loaded
// or received count is not trusted beyond them).
inline int RULE_SeatCount() { return std::min<int>(host_game_state.seat_count, GAME_MAX_SEATS); }
