// Building rules: whether a seat may put a house or hotel on a lot or take
// one off, the masks built from that check, and the shared lot-mask queries.
// The bank's stock of houses and hotels is always counted from the board.
#pragma once
#include <cstdint>

#include "game/core/GameState.h"

// Rule codes; each is also the number of the text shown on refusal.
enum BuildRule : int {
  BUILD_OK = 0,
  BUILD_NOT_OWNER = 15,
  BUILD_NOT_WHOLE_GROUP = 16,
  BUILD_NOT_STREET = 17,
  BUILD_NO_HOTEL_LEFT = 18,
  BUILD_NO_HOUSE_LEFT = 19,
  BUILD_HOTEL_NEEDS_HOUSES = 20,
  BUILD_UNEVEN = 21,
  BUILD_TOO_EXPENSIVE = 23,
  BUILD_HAS_HOTEL = 29,
  BUILD_NOTHING_TO_SELL = 32,
  BUILD_GROUP_MORTGAGED = 35,
};

// The host's check on any copy of the state; every out pointer may be null.
int RULE_CheckBuildSell(const GameState* state, std::uint8_t seat, int square, int build, int* is_hotel, int* left,
                        int* value);
// The twin the screens use: no exemption for won buildings, never BUILD_HOTEL_NEEDS_HOUSES.
int GAME_CheckBuildSell(const GameState* state, std::uint8_t seat, int square, int build, int unused1, int unused2,
                        int* is_hotel, int* left, int* value);
// On mirror_game_state: the lots where the seat may build, or sell.
std::int32_t GAME_BuildableLotsMask(std::uint8_t seat);
std::int32_t GAME_SellableLotsMask(std::uint8_t seat);

// During PENDING_PLACE_BUILDING: the lots where the won building may go.
std::int32_t RULE_PlaceableLotsMask();
// The seats that could now build a hotel (flag set) or a house somewhere.
std::uint8_t RULE_BuildersMask(bool hotel);

// The seat owns every lot of the square's group.
bool RULE_HoldsWholeGroup(const GameState* state, std::uint8_t seat, int square);
// Every square whose owner byte equals the value (any value).
std::int32_t RULE_LotsOwnedMask(const GameState* state, std::uint8_t owner);
// Houses and hotels on the lots the seat owns.
void RULE_CountBuildings(const GameState* state, std::uint8_t seat, int* houses, int* hotels);
// 1 when the seat's cash covers lifting the lot's mortgage (interest waived
// for the lots in the waiver mask).
int RULE_CanAffordUnmortgage(std::uint8_t seat, int square, const GameState* state, std::int32_t waiver_mask);
// Houses and hotels still in the bank.
void RULE_BankStock(const GameState* state, int* houses_left, int* hotels_left);
