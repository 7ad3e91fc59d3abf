// The board table of the game in progress: the rent columns of its hotel
// level and the lot names of its board, loaded the same on every machine.
#pragma once
#include <cstdint>

#include "game/core/GameState.h"

// The rent columns 4 and 5 of lot_info_table are swapped (hotel at level 4).
extern std::int32_t rents_swapped;
// The board whose lot names are loaded; -1 none.
extern std::int32_t loaded_lot_names_board;

// Sets lot_info_table for a game with these rules: the rent columns of its
// hotel level and the lot names of display_board. 1 when the names were
// loaded. Every machine runs it when a game's rules arrive, so the table is
// the same on all of them.
int RULE_LoadLotNames(const HouseRules& rules);
