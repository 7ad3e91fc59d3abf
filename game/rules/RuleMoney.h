// Money on the host: every payment goes through RULE_TransferCash; what a seat
// cannot pay at once waits on the pending stack as a debt. Also the
// free-parking pot, the trade broadcast and the start of an auction.
#pragma once
#include <cstdint>

#include "game/core/GameState.h"

// Moves money; seat numbers at or above the seat count (the bank) keep no cash.
void RULE_TransferCash(std::uint8_t payer, std::uint8_t payee, std::int32_t amount, int send_balances);
// Posts the seat's new cash with the (positive) amount moved.
void RULE_NotifyCash(std::uint8_t seat, std::int32_t amount);
// Cash plus what selling every building and mortgaging every lot would raise.
std::int32_t RULE_LiquidationValue(std::uint8_t seat);
int RULE_AddToFreeParking(std::int32_t amount);
// Records a debt and resolves.
void RULE_PushDebtAndResolve(std::uint8_t payer, std::uint8_t payee, std::int32_t amount);
// Cash plus, for every lot the seat owns, its price (or its mortgage value
// when mortgaged and mortgage_value is set) and its buildings at cost.
std::int64_t RULE_SeatWorth(const GameState& state, int seat, bool mortgage_value);

// Posts the trade under way and every item of it.
void RULE_SendTradeState();
int RULE_SeatHasTradeItems(std::uint8_t seat);

// Starts the auction of the top PENDING_AUCTION entry's lot; 0 when the top
// entry is no auction.
int RULE_StartAuction(std::uint8_t seat = SEAT_HOST);
std::uint8_t RULE_AuctionBiddersMask();

// Machines of a network game with no human seat of theirs, this machine
// counted as one; 0 outside a network game.
int RULE_CountUnseatedPeers();
