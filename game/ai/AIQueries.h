// Pure questions the computer players (and the screens) ask of a game
// state: groups and masks, money, rents and landing estimates. Square
// arguments that name a group must be ownable squares; others give empty
// answers.
#pragma once
#include <cstdint>

#include "game/core/GameState.h"

extern const double square_landing_weight[40];

// Ownable: a street, railroad or utility square.
bool AI_IsOwnable(int square);
bool AI_IsStreet(int square);
std::int32_t AI_SeatMask(const GameState& state, int seat);
// The masks of seats 0-5 at once.
void AI_SeatMasks(const GameState& state, std::int32_t* masks);
std::int32_t AI_GroupMask(int square);
int AI_CountBits(std::int32_t mask);
bool AI_MaskCoversGroup(std::int32_t mask, int square);
int AI_CountWholeGroups(std::int32_t mask);
// The group's squares in board order, the one with the highest base rent first.
int AI_GroupSquares(int* out, int square);
int AI_GroupLevelSum(const GameState& state, int square);
bool AI_OwnsInGroup(const GameState& state, int seat, int square);
int AI_GroupOwner(const GameState& state, int square);
bool AI_OwnerHoldsGroup(const GameState& state, int square);
bool AI_MaskHoldsGroup(const GameState& state, int square, bool unmortgaged, std::int32_t mask);
int AI_CountOfKindInMask(const GameState& state, int kind, bool unmortgaged, std::int32_t mask);
bool AI_AnyEstatory(const GameState& state);
bool AI_HasEstatory(const GameState& state, int seat, bool skip_first_group);
int AI_ListEstatories(const GameState& state, int seat, int* out, bool unmortgaged);
bool AI_IsRailOrUtility(int square);
int AI_CountUnownedStreets(const GameState& state);

std::int32_t AI_GetTotalWorth(const GameState& state, int seat);
std::int32_t AI_RaisableValue(const GameState& state, std::int32_t mask, bool sell, bool whole_groups);
std::int32_t AI_AvailableMoney(const GameState& state, int seat, bool sell, bool whole_groups);
int AI_BankHousesLeft(const GameState& state);
bool AI_BankHousesAtMost(const GameState& state, int n);
std::uint8_t AI_BankHotelsLeft(const GameState& state);

// The rent a visitor would pay, with the mask as the owner's holdings;
// mortgaged lots count toward a group exactly as the host's rent does.
std::int32_t AI_GetSquareRent(const GameState& state, int square, std::int32_t mask);
std::int32_t AI_GetRentRoll(const GameState& state, int seat);
float AI_GetExpectedRent(const GameState& state, int first_square, bool skip_built, float factor, std::int32_t mask);
std::int32_t AI_ExpectedPayments(const GameState& state, int seat, int first_square, bool include_built, float factor);
// The same with each other seat's expected rent from the first square given.
std::int32_t AI_ExpectedPaymentsOf(const GameState& state, int seat, int first_square, const float* rents);
std::int32_t AI_PaymentsThisLap(const GameState& state, int seat);
int AI_MostExposedSeat(const GameState& state);
int AI_RichestRentRollSeat(const GameState& state);
int AI_TopRentSquareOfOthers(const GameState& state, int seat, std::int32_t* rent);
bool AI_OpponentWithin(const GameState& state, int seat, int square, int min, int max);
bool AI_OpponentNearAny(const GameState& state, int seat, const int* squares, int n);
int AI_GameStage(const GameState& state, int seat);
int AI_ChooseLotToMortgage(const GameState& state, int seat, std::int32_t candidates);
int AI_ChooseLotToUnmortgage(GameState& state, int seat, std::int32_t mask, std::int32_t cash);
int AI_BuyPromptLot(int* seat);
// The seat's debt from its last payment prompt when it is a computer seat of this machine.
std::int32_t AI_DebtAmount(int seat);
int AI_SeatCount(const GameState& state);
bool AI_SeatPlays(const GameState& state, int seat);
