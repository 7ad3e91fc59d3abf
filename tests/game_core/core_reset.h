// Puts the game core's module state back to what a fresh process has: an
// empty ring, a reset host copy and mirror, no local seats, no roster, no
// busy presentation. Every fixture of the game core starts here.
#pragma once
#include "game/core/GameNotify.h"
#include "game/core/GameState.h"
#include "game/core/Net.h"
#include "game/core/Options.h"
#include "game/core/Presentation.h"

inline void ResetGameCore() {
  NET_Reset();
  host_game_state = GameState{};
  OPTS_SetDefaultRules(&host_game_state.rules);
  host_game_state.pending_depth = 1;
  mirror_game_state = GameState{};
  mirror_set_up = 0;
  for (int s = 0; s < GAME_MAX_SEATS; ++s) seat_is_local[s] = local_human_seats[s] = computer_seats[s] = 0;
  while (roster_count > 0) GAME_RemoveRosterName(roster_names[0]);
  busy_count = 0;
  person_busy = 0;
}
