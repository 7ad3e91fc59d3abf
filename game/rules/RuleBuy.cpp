/*
 * Runs purchases, auctions and the offers made when buildings are scarce, each as an entry on the
 * pending stack. RULE_AuctionTick advances whichever countdown is on top; its third step sells to
 * the high bidder or lets the builder's purchase through, while a demand turns an offer into an
 * auction. Both countdowns share auction_ticks, auction_steps and ack_requested, so leftovers from
 * one must not reach the next.
 */
#include "game/rules/RuleBuy.h"

#include <algorithm>

#include "game/core/MessageCodes.h"
#include "game/core/MessageViews.h"
#include "game/core/Net.h"
#include "game/rules/RuleBuild.h"
#include "game/rules/RuleMoney.h"
#include "game/rules/RuleNewGame.h"
#include "game/rules/RulePending.h"
#include "game/rules/Rules.h"
#include "game/rules/RuleState.h"

namespace {

constexpr int TEXT_BUILDER_MAY_NOT_DEMAND = 30;
constexpr int TEXT_BUILDING_BOUGHT = 60;
constexpr int TEXT_DEBUG_ACTION = 63;
// Lots are tested as 0 to 39, so 40 and 41 let auction_lot name a building without clashing with a
// square.
constexpr int LOT_HOUSE = 40;
constexpr int LOT_HOTEL = 41;

bool InMask(std::uint8_t mask, int seat) { return RULE_IsSeat(seat) && (mask & (1u << seat)); }

// With no winner a lot goes back to being unowned, and an unsold building leaves the board as it
// was.
void SellAuction() {
  const std::uint8_t winner = RULE_Host().auction_high_bidder;
  const std::int32_t lot = RULE_Host().auction_lot;
  const bool building = lot == LOT_HOUSE || lot == LOT_HOTEL;
  if (winner < GAME_MAX_SEATS) {
    if (building) {
      RULE_PopPending();
      // The debt is pushed before the placement, so the winner places the building first and the
      // bid is settled after that.
      RULE_PushDebt(winner, SEAT_HOST, RULE_Host().auction_high_bid);
      RULE_PushPending(PENDING_PLACE_BUILDING, winner, SEAT_NONE, lot == LOT_HOTEL ? 1 : -1);
      RULE_Resolve();
    } else if (lot >= 0 && lot < 40) {
      RULE_AssignDealtLot(lot, winner);
      // The auction entry becomes the hand-over, and the debt goes above it so that payment is
      // dealt with first.
      RULE_SetTopPending(PENDING_HAND_OVER_LOTS, 0, winner, lot_bit_table[lot]);
      RULE_PushDebtAndResolve(winner, SEAT_HOST, RULE_Host().auction_high_bid);
    } else {
      RULE_PopPendingAndResolve();
    }
    return;
  }
  if (!building && lot >= 0 && lot < 40) {
    LotState& l = RULE_Host().lots[lot];
    // Sent before the owner is overwritten, because it reports the old one.
    RULE_Notify(NotifyLotOwner{.lot = lot, .owner = SEAT_NONE, .old_owner = l.owner});
    l.owner = SEAT_NONE;
    l.receiver = SEAT_NONE;
  }
  RULE_PopPendingAndResolve();
}

void StepAuction() {
  // The count holds at 255, and goes on while the step waits for the queue or an acknowledgement.
  if (RULE_Host().auction_ticks < 255) RULE_Host().auction_ticks += 1;
  if (RULE_Host().auction_ticks < RULE_Host().rules.auction_pace) return;
  if (NET_QueueCount() != 0) return;
  // The first full count only asks for an acknowledgement. The ticks are not cleared, so the step
  // itself comes on a later tick that gets this far.
  if (!ack_requested) {
    ack_requested = 1;
    RULE_WaitForAcknowledge(NOTIFY_AUCTION_STEP);
    return;
  }
  RULE_Host().auction_ticks = 0;
  RULE_Host().auction_steps += 1;
  RULE_Notify(NotifyAuctionStep{.bidder = RULE_Host().auction_high_bidder,
                                .bid = RULE_Host().auction_high_bid,
                                .lot = RULE_Host().auction_lot,
                                .step = RULE_Host().auction_steps});
  if (RULE_Host().auction_steps >= 3) SellAuction();
}

void StepBuildingOffer() {
  const PendingState top = RULE_TopPending();
  // All three values are zero only on the offer's first tick, which asks the machines to
  // acknowledge before any time is counted.
  if (RULE_Host().auction_ticks == 0 && RULE_Host().auction_steps == 0 && !ack_requested) {
    ack_requested = 1;
    RULE_WaitForAcknowledge(NOTIFY_BUILDING_SHORTAGE);
    return;
  }
  if (RULE_Host().auction_ticks < 255) RULE_Host().auction_ticks += 1;
  if (RULE_Host().auction_ticks < RULE_Host().rules.auction_pace) return;
  RULE_Host().auction_ticks = 0;
  RULE_Host().auction_steps += 1;
  const std::uint8_t builders = RULE_BuildersMask(top.argument > 0);
  // If the builder is the only seat able to use the building, nobody is left to demand an auction
  // and the offer ends at once. For seat 2 that is a mask of 1 << 2 = 4.
  if (top.seat < GAME_MAX_SEATS && builders == (1u << top.seat)) RULE_Host().auction_steps = 3;
  RULE_Notify(NotifyBuildingShortage{.seat = top.seat,
                                     .lot = top.second_seat,
                                     .left = top.argument,
                                     .step = RULE_Host().auction_steps,
                                     .mask = builders});
  if (RULE_Host().auction_steps < 3) return;
  // In an offer entry second_seat holds the square, put there by RULE_OfferBuildingAuction.
  const int square = top.second_seat;
  if (RULE_IsSeat(top.seat) && square < GAME_SQUARES) {
    const std::int32_t cost = lot_info_table[square].building_cost;
    RULE_TransferCash(top.seat, SEAT_HOST, cost, 1);
    RULE_AddBuilding(square);
    RULE_Notify(NotifyText{.text = TEXT_BUILDING_BOUGHT, .value1 = top.seat, .value2 = cost, .value3 = square});
  }
  RULE_PopPendingAndResolve();
}

}  // namespace

void RULE_BuyOrDecline(const GameMessage* m) {
  const auto action = GAME_Read<ActionBuy>(*m);
  const std::uint8_t seat = RULE_CheckSeatAction(m, PENDING_BUY_OR_AUCTION);
  if (seat == SEAT_NONE) return;
  // The lot is the one the seat stands on, not one named by the message.
  const int lot = RULE_Host().seats[seat].square;
  if (lot < 0 || lot > 39 || lot_info_table[lot].kind >= SQUARE_DECK2_CARD) {
    RULE_RejectWrongState(m);
    return;
  }
  RULE_AcceptAction(m, action.buy);
  if (action.buy != 0) {
    RULE_AssignDealtLot(lot, seat);
    // The buy entry becomes the hand-over, with the price pushed as a debt above it.
    RULE_SetTopPending(PENDING_HAND_OVER_LOTS, 0, seat, lot_bit_table[lot]);
    RULE_PushDebtAndResolve(seat, SEAT_HOST, lot_info_table[lot].price);
  } else {
    RULE_Host().lots[lot].owner = SEAT_HOST;
    RULE_PopPendingAndResolve();
  }
}

void RULE_PlaceBid(const GameMessage* m) {
  if (!m) return;
  const auto action = GAME_Read<ActionBid>(*m);
  if (RULE_TopPending().type != PENDING_AUCTION) {
    RULE_RejectWrongState(m);
    return;
  }
  const std::uint8_t bidders = RULE_AuctionBiddersMask();
  if (!InMask(bidders, m->from)) {
    RULE_RejectSender(m);
    return;
  }
  RULE_AcceptAction(m);
  // A bid that only equals the high one changes nothing, so the earlier bidder stays ahead; the
  // action has still been answered as accepted.
  if (action.bid <= RULE_Host().auction_high_bid) return;
  RULE_Host().auction_high_bidder = m->from;
  RULE_Host().auction_high_bid = action.bid;
  // Each higher bid starts the countdown over, so three full steps must pass without one before
  // the sale.
  RULE_Host().auction_steps = 0;
  RULE_Host().auction_ticks = 0;
  RULE_Notify(NotifyAuctionBid{
      .high_bidder = m->from, .bid = action.bid, .lot = RULE_Host().auction_lot, .bidders_mask = bidders});
}

void RULE_CheatEndAuction(const GameMessage* m) {
  if (!m) return;
  if (RULE_TopPending().type != PENDING_AUCTION) {
    RULE_RejectWrongState(m);
    return;
  }
  if (!RULE_Host().rules.debug_actions) return;
  // Leaves one step to go: the next tick finds the count full and, once the queue is empty and the
  // acknowledgement asked for, makes step 3 and sells.
  RULE_Host().auction_ticks = RULE_Host().rules.auction_pace;
  RULE_Host().auction_steps = 2;
  RULE_Notify(NotifyText{.text = TEXT_DEBUG_ACTION, .value1 = 0, .value2 = m->from});
}

void RULE_DemandBuildingAuction(const GameMessage* m) {
  if (!m) return;
  const PendingState top = RULE_TopPending();
  if (top.type != PENDING_BUILDING_AUCTION_OFFER) {
    RULE_RejectWrongState(m);
    return;
  }
  if (m->from == top.seat) {
    RULE_Notify(NotifyActionResult{.action = m->code, .accepted = 0, .seat = m->from});
    RULE_Notify(
        NotifyText{.text = TEXT_BUILDER_MAY_NOT_DEMAND, .value1 = 0, .value2 = top.seat, .value3 = top.second_seat});
    return;
  }
  if (!InMask(RULE_BuildersMask(top.argument > 0), m->from)) {
    RULE_RejectSender(m);
    return;
  }
  RULE_AcceptAction(m);
  // The offer entry itself becomes the auction, so the builder's purchase lapses without having
  // been charged.
  RULE_SetTopPending(PENDING_AUCTION, 0, 0, top.argument > 0 ? LOT_HOTEL : LOT_HOUSE);
  RULE_StartAuction();
}

// Checks neither the rules nor the bank's stock; callers do that first.
void RULE_AddBuilding(int square) {
  if (square < 0 || square >= GAME_SQUARES) return;
  LotState& lot = RULE_Host().lots[square];
  if (lot.level < 255) lot.level += 1;
  RULE_Notify(NotifyLotBuildings{.lot = square, .level = lot.level, .hotel_level = RULE_Host().rules.hotel_level});
}

void RULE_OfferBuildingAuction(std::uint8_t builder, int square, std::int32_t left) {
  // The sign of left keeps the kind of building: the last 2 houses arrive as -2, the last 2 hotels
  // as 2.
  RULE_PushPending(PENDING_BUILDING_AUCTION_OFFER, builder, static_cast<std::uint8_t>(square), left);
  RULE_Host().auction_ticks = 0;
  RULE_Host().auction_steps = 0;
  ack_requested = 0;
  RULE_Resolve();
}

void RULE_AuctionTick() {
  const std::int32_t type = RULE_TopPending().type;
  if (type == PENDING_AUCTION) {
    StepAuction();
  } else if (type == PENDING_BUILDING_AUCTION_OFFER) {
    StepBuildingOffer();
  }
}
