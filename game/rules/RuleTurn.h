// A turn on the host: dice, moves, the square landed on (rent, taxes, cards,
// free parking, jail), the jail and income-tax choices and the end of a turn.
// Moves and landings are actions the host posts to itself, one message a step.
#pragma once
#include <cstdint>

#include "game/core/GameState.h"

// Charges the current seat the rent of the lot it stands on.
void RULE_ChargeRent();
// Spends one use of a deal on the square; frees the record at 0 uses.
void RULE_UseDeal(DealRecord* deal, int square);
// Passes a deck's get-out-of-jail card from one seat to another (above 5:
// the deck itself); true when it moved.
bool RULE_MoveJailCard(std::uint8_t from, std::uint8_t to, int deck);
// Ends the game: the richest seat on the board wins.
void RULE_EndGame();
