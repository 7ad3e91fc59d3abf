// The life of a game around its turns: reset to the lobby, the lot names of
// the board, the new game and its starting deal, the order of play, the next
// seat, the preview of the next move and the board snapshot.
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
void RULE_StartNewGame();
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
