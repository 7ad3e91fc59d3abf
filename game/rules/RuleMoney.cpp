/*
 * Moves cash between seats, works out what a seat could raise or is worth, and reports money,
 * trades and auction bidders. A payer or payee at or above the seat count has no balance here, so
 * just the other side of a payment changes. The functions read and write the shared host state,
 * except RULE_SeatWorth, which values whatever state it is given. Trade items live in the lots,
 * cash table, decks and deals themselves, and RULE_SendTradeState and RULE_SeatHasTradeItems both
 * gather them from there.
 */
#include "game/rules/RuleMoney.h"

#include <algorithm>

#include "game/core/MessageCodes.h"
#include "game/core/MessageViews.h"
#include "game/core/Net.h"
#include "game/rules/RuleBuild.h"
#include "game/rules/RulePending.h"
#include "game/rules/RuleState.h"

namespace {

void NotifyTradeItem(std::int32_t giver, std::int32_t receiver, std::int32_t kind, std::int32_t value,
                     std::int32_t mask = 0) {
  RULE_Notify(NOTIFY_TRADE_ITEM,
              TradeItemValues{.giver = giver, .receiver = receiver, .kind = kind, .value = value, .lot_mask = mask});
}
}  // namespace

// Does not check that the payer can afford the amount, so cash may go below zero; zero and
// negative amounts do nothing. If seat 1 pays 50 to a number outside the seats, seat 1 loses 50
// and no seat gains.
void RULE_TransferCash(std::uint8_t payer, std::uint8_t payee, std::int32_t amount, int send_balances) {
  if (amount <= 0) return;
  const int count = RULE_SeatCount();
  if (payer < count) RULE_Host().seats[payer].cash -= amount;
  if (payee < count) RULE_Host().seats[payee].cash += amount;
  if (send_balances) {
    PaymentBalances balances;
    // Read after both changes, so the message carries the new balances.
    for (int s = 0; s < count; ++s) balances.cash[s] = RULE_Host().seats[s].cash;
    std::uint8_t bytes[PAYMENT_BALANCES_BYTES];
    GAME_WritePaymentBalances(balances, bytes);
    NET_Post(SEAT_HOST, SEAT_ALL, NotifyPayment{.payer = payer, .payee = payee, .amount = amount}, bytes,
             PAYMENT_BALANCES_BYTES);
  }
  if (payer < count) RULE_NotifyCash(payer, amount);
  if (payee < count) RULE_NotifyCash(payee, amount);
}

// The change is sent as given: RULE_TransferCash passes the same positive amount for payer and
// payee, and the cash field shows the result.
void RULE_NotifyCash(std::uint8_t seat, std::int32_t amount) {
  if (seat >= GAME_MAX_SEATS) return;
  RULE_Notify(NotifyCash{.seat = seat, .change = amount, .cash = RULE_Host().seats[seat].cash});
}

// What the seat could raise by selling buildings and mortgaging lots, plus its cash. With cash 100
// and one whole-group lot at level 2, mortgage 60 and building cost 50, the result is 100 + 60 + 2
// * 25 = 210. A seat out of the game gives 0.
std::int32_t RULE_LiquidationValue(std::uint8_t seat) {
  if (seat >= RULE_SeatCount() || RULE_Host().seats[seat].square > SQUARE_JAIL) return 0;
  std::int64_t value = RULE_Host().seats[seat].cash;
  for (int s = 0; s < GAME_SQUARES; ++s) {
    const LotState& lot = RULE_Host().lots[s];
    if (lot.owner != seat) continue;
    // Buildings are sold only off a group the seat wholly holds, and a lot is
    // mortgaged only once its group stands bare.
    const bool whole = RULE_HoldsWholeGroup(&RULE_Host(), seat, s);
    bool built = false;
    // Lots of the same kind form the group, so a building on one of them blocks mortgaging the
    // others unless the seat holds the whole group.
    for (int q = 0; q < GAME_SQUARES; ++q)
      built = built || (lot_info_table[q].kind == lot_info_table[s].kind && RULE_Host().lots[q].level > 0);
    if (!lot.mortgaged && (whole || !built)) value += lot_info_table[s].mortgage;
    if (whole) value += static_cast<std::int64_t>(lot.level) * ((lot_info_table[s].building_cost + 1) / 2);
  }
  // The sum is kept in 64 bits and clamped, so an extreme value stops at the limit instead of
  // changing sign.
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

// The pot grows even when the free parking rule is off; the rule decides just whether the seats
// are told.
int RULE_AddToFreeParking(std::int32_t amount) {
  RULE_Host().parking_pot += amount;
  if (RULE_Host().rules.free_parking) RULE_Notify(NotifyParkingPot{.pot = RULE_Host().parking_pot, .added = amount});
  return 1;
}

void RULE_PushDebtAndResolve(std::uint8_t payer, std::uint8_t payee, std::int32_t amount) {
  RULE_PushDebt(payer, payee, amount);
  RULE_Resolve();
}

// Counts buildings at full cost, unlike RULE_LiquidationValue. With mortgage_value set, a
// mortgaged lot counts at its mortgage value; otherwise it counts at full price.
std::int64_t RULE_SeatWorth(const GameState& state, int seat, bool mortgage_value) {
  if (seat < 0 || seat >= GAME_MAX_SEATS) return 0;
  std::int64_t worth = state.seats[seat].cash;
  for (int s = 0; s < GAME_SQUARES; ++s) {
    const LotState& lot = state.lots[s];
    if (lot.owner != seat) continue;
    worth += mortgage_value && lot.mortgaged ? lot_info_table[s].mortgage : lot_info_table[s].price;
    worth += static_cast<std::int64_t>(lot.level) * lot_info_table[s].building_cost;
  }
  return worth;
}

// Announces the open trade first, then sends one message for each item in it.
void RULE_SendTradeState() {
  RULE_Notify(NotifyTradeOpen{.proposer = RULE_TopPending().seat, .last_outcome = trade_outcome});
  for (int s = 0; s < GAME_SQUARES; ++s) {
    const LotState& lot = RULE_Host().lots[s];
    if (lot.owner < GAME_MAX_SEATS && lot.receiver != SEAT_NONE)
      NotifyTradeItem(lot.owner, lot.receiver, TRADE_ITEM_LOT, s);
  }
  // The table is directed: row i, column j is what i gives j, so two seats may each offer cash to
  // the other.
  for (int i = 0; i < GAME_MAX_SEATS; ++i)
    for (int j = 0; j < GAME_MAX_SEATS; ++j)
      if (RULE_Host().seats[i].trade_cash[j] > 0)
        NotifyTradeItem(i, j, TRADE_ITEM_CASH, RULE_Host().seats[i].trade_cash[j]);
  for (int d = 0; d < GAME_DECKS; ++d) {
    const CardDeck& deck = RULE_Host().decks[d];
    if (deck.jail_card_receiver != SEAT_NONE)
      NotifyTradeItem(deck.jail_card_holder, deck.jail_card_receiver, TRADE_ITEM_JAIL_CARD, d);
  }
  for (const DealRecord& deal : RULE_Host().deals) {
    if (deal.receiver == SEAT_NONE || !deal.is_pending) continue;
    NotifyTradeItem(deal.grantor, deal.receiver,
                    deal.deal_kind == DEAL_IMMUNITY ? TRADE_ITEM_IMMUNITY : TRADE_ITEM_FUTURE_RENT, deal.uses,
                    deal.lot_mask);
  }
}

// Uses the same tests as RULE_SendTradeState and must be changed with it, or a seat could be shown
// in a trade yet not asked to review it by RULE_SeatsDueMask.
int RULE_SeatHasTradeItems(std::uint8_t seat) {
  for (const LotState& lot : RULE_Host().lots)
    if (lot.owner < GAME_MAX_SEATS && lot.receiver != SEAT_NONE && (lot.owner == seat || lot.receiver == seat))
      return 1;
  for (int i = 0; i < GAME_MAX_SEATS; ++i)
    for (int j = 0; j < GAME_MAX_SEATS; ++j)
      if (RULE_Host().seats[i].trade_cash[j] >= 1 && (i == seat || j == seat)) return 1;
  for (const CardDeck& deck : RULE_Host().decks)
    if (deck.jail_card_receiver != SEAT_NONE && (deck.jail_card_holder == seat || deck.jail_card_receiver == seat))
      return 1;
  for (const DealRecord& deal : RULE_Host().deals)
    if (deal.receiver != SEAT_NONE && deal.is_pending && (deal.grantor == seat || deal.receiver == seat)) return 1;
  return 0;
}

int RULE_StartAuction(std::uint8_t) {
  const PendingState top = RULE_TopPending();
  if (top.type != PENDING_AUCTION) return 0;
  RULE_Host().auction_ticks = 0;
  RULE_Host().auction_steps = 0;
  RULE_Host().auction_lot = top.argument;
  // SEAT_HOST as high bidder, with a bid of 0, means that no seat has bid yet.
  RULE_Host().auction_high_bidder = SEAT_HOST;
  RULE_Host().auction_high_bid = 0;
  ack_requested = 0;
  RULE_Resolve();
  return 1;
}

std::uint8_t RULE_AuctionBiddersMask() {
  if (RULE_TopPending().type != PENDING_AUCTION) return 0;
  const std::int32_t lot = RULE_Host().auction_lot;
  // Lots 40 and 41 take their bidders from RULE_BuildersMask, which is passed false for 40 and
  // true for 41; for other lots the seats still in the game may bid.
  if (lot == 40 || lot == 41) return RULE_BuildersMask(lot == 41);
  std::uint8_t mask = 0;
  for (int s = 0; s < RULE_SeatCount(); ++s)
    if (RULE_Host().seats[s].square <= SQUARE_JAIL) mask |= static_cast<std::uint8_t>(1u << s);
  return mask;
}

// Counts the machines without a human seat. A machine with computer seats alone counts too, as
// their addresses are not gathered. With three peers of which two hold human seats the result is
// 1, however many seats those two share.
int RULE_CountUnseatedPeers() {
  if (!is_networked) return 0;
  PeerAddress seated[GAME_MAX_SEATS];
  int humans = 0;
  for (int s = 0; s < RULE_SeatCount(); ++s)
    if (RULE_Host().seats[s].kind == SEAT_KIND_HUMAN)
      NET_GetSeatAddress(static_cast<std::uint8_t>(s), &seated[humans++]);
  // Peer 0 is this machine, whose seats have the empty address.
  int unseated = 0;
  PeerAddress peer;
  for (int n = 0; NET_GetPeerAddress(n, &peer); ++n) {
    bool found = false;
    for (int k = 0; k < humans && !found; ++k) found = seated[k] == peer;
    unseated += found ? 0 : 1;
  }
  return unseated;
}
