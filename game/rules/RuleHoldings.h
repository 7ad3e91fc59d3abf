// What a seat does with its holdings on the host: building and selling
// houses and hotels, mortgages, raise-cash sessions, the hotel break-up and
// its undo, the lots received with mortgages, and bankruptcy.
#pragma once
#include <cstdint>

#include "game/core/GameState.h"

// Sells every building of the lot's colour group; the bank pays half their
// cost (rounded up) to the lot's owner.
void RULE_SellGroupBuildings(int square);
// Puts back the top entry's snapshot and tells every seat the board again
// (reason 3 bankruptcy, 4 break-up undone).
void RULE_RestoreSnapshot(std::uint8_t reason);
// The state differs from the snapshot in what the game is made of: the
// clock, the seats' activity stamps and the snapshot mark are not compared.
bool RULE_StateDiffers(const GameState& snapshot, const GameState& state);
