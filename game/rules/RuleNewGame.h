// The life of a game around its turns: reset to the lobby, the lot names of
// the board, the new game and its starting deal, the order of play, the next
// seat, the preview of the next move and the board snapshot.
#pragma once
#include <cstdint>

#include "game/core/GameState.h"
#include "game/core/LotNames.h"

void RULE_StartNewGame();
// Every new game this host starts draws from the seed (its order of play,
// deal, decks and dice), a test aid; 0 leaves the generator as it runs.
void RULE_SetNewGameSeed(std::uint32_t seed);
// The generator started from that seed, when one is set: the agreed game's first step.
void RULE_SeedNewGame();
void RULE_DealStartingLots();
// Marks the lot as being handed to the seat (to the bank when the seat no
// longer plays).
void RULE_AssignDealtLot(int square, std::uint8_t seat);
void RULE_ResolveOrderRoll();
void RULE_SortSeatsByRoll();
void RULE_RollForOrderAtRandom();
// Adds an order roll's total to the seat's order key.
void RULE_AddOrderRoll(std::uint8_t seat, int total);
// The seat that plays after this roll; SEAT_NONE when no roll decision is on top.
std::uint8_t RULE_NextSeat();
void RULE_PreviewNextMove();
void RULE_SendBoardSnapshot(std::uint8_t target, std::uint8_t reason);
int RULE_HasMoved(std::uint8_t seat);

// Two dice as the game draws them: first die, three draws unused, second die.
void RULE_DrawDicePair(std::uint8_t out[2]);
// The square a forward move of total squares from the square ends on.
int RULE_ForwardSquare(int square, int total);
// The destination of a card's move from a square: kind is NOTIFY_MOVE_FORWARD,
// NOTIFY_MOVE_BACK or NOTIFY_MOVE_DIRECT; 0 for a card that does not move.
int RULE_CardMove(int card, int square, int* destination);
