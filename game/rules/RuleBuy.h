// Buying lots, auctions of declined lots and of scarce buildings, and the
// building-shortage offer that may turn a purchase into an auction.
#pragma once
#include <cstdint>

// One more building level on the lot, announced to all.
void RULE_AddBuilding(int square);
// Turns a purchase of one of the bank's last buildings into an offer that
// other builders may answer by demanding an auction; left is the count the
// bank still has (positive: hotels, negative: minus the houses).
void RULE_OfferBuildingAuction(std::uint8_t builder, int square, std::int32_t left);
// One host tick of the auction or building-shortage countdown on top.
void RULE_AuctionTick();
