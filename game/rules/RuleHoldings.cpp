/*
 * Carries out what seats do with their holdings: building, selling, mortgaging, raising cash and
 * going bankrupt. A handler checks the top pending entry and the sender, then applies the change,
 * announces it and lets the pending stack resolve where the change may have settled something.
 * Raising cash, placing a won building and breaking up a hotel are sessions, each an entry on that
 * stack. host_snapshot_stack[0] keeps the state that undoing a breakup or declaring bankruptcy
 * goes back to.
 */
#include "game/rules/RuleHoldings.h"

#include <algorithm>

#include "game/core/MessageCodes.h"
#include "game/core/MessageViews.h"
#include "game/core/Net.h"
#include "game/rules/RuleBuild.h"
#include "game/rules/RuleBuy.h"
#include "game/rules/RuleMoney.h"
#include "game/rules/RuleNewGame.h"
#include "game/rules/RulePending.h"
#include "game/rules/RuleState.h"
#include "game/rules/RuleTurn.h"
#include "game/rules/Rules.h"

namespace {

constexpr int TEXT_BANKRUPT = 24;
constexpr int TEXT_BANKRUPT_UNDONE = 25;
constexpr int TEXT_NOT_THE_WON_BUILDING = 27;
constexpr int TEXT_MORTGAGE_NOT_OWNER = 33;
constexpr int TEXT_MORTGAGE_TOO_DEAR = 34;
constexpr int TEXT_MORTGAGE_BUILDINGS = 36;
constexpr int TEXT_MORTGAGED = 37;
constexpr int TEXT_MORTGAGE_LIFTED = 38;
constexpr int TEXT_BUILT = 60;
constexpr int TEXT_SOLD = 61;
constexpr int TEXT_GROUP_SOLD = 62;
constexpr int TEXT_CAN_STILL_PAY = 67;

bool IsLot(std::int32_t square) { return square >= 0 && square <= 39; }

// Sends the result first and then the reason. Callers return right after it, before the action has
// changed a lot or any cash.
void Refuse(const GameMessage* m, int text, std::int32_t i1, std::int32_t i2, std::int32_t i3) {
  RULE_Notify(NotifyActionResult{.action = m->code, .accepted = 0, .seat = m->from});
  RULE_Notify(NotifyText{.text = text, .value1 = i1, .value2 = i2, .value3 = i3});
}

// A building rule refuses: its code is the text, with the detail, the seat and the lot.
void RefuseRule(const GameMessage* m, int code, std::int32_t detail) {
  Refuse(m, code, detail, m->from, GAME_Read<ActionLot>(*m).lot);
}

// The state and sender checks of building and selling: outside a session
// (i3 1) any seat on the board in the allowed states or the session type;
// inside one (i3 0) only the session's seat. False after a refusal.
bool CheckBuildingAction(const GameMessage* m, std::int32_t session) {
  const auto action = GAME_Read<ActionLot>(*m);
  const PendingState top = RULE_TopPending();
  if (action.outside_session != 0) {
    if (!RULE_SeatMayActNow(top.type) && top.type != PENDING_RAISE_CASH && top.type != session) {
      RULE_RejectWrongState(m);
      return false;
    }
    if (!RULE_SeatPlays(m->from)) {
      RULE_RejectSender(m);
      return false;
    }
  } else {
    if (top.type != PENDING_RAISE_CASH && top.type != session) {
      RULE_RejectWrongState(m);
      return false;
    }
    if (m->from != top.seat || !RULE_SeatPlays(m->from)) {
      RULE_RejectSender(m);
      return false;
    }
  }
  // The lot comes from the message, so its range is tested before it is used as an index below.
  if (!IsLot(action.lot)) {
    RULE_RejectWrongState(m);
    return false;
  }
  // Nothing about another seat's lot is looked at (its cash least of all).
  if (RULE_Host().lots[action.lot].owner != m->from) {
    RefuseRule(m, BUILD_NOT_OWNER, 0);
    return false;
  }
  return true;
}

// The session of the top entry belongs to the sender.
bool InOwnSession(const GameMessage* m, std::int32_t session) {
  const PendingState top = RULE_TopPending();
  return top.type == session && top.seat == m->from;
}

// Lots at hotel_level hold a hotel and add no houses.
std::int32_t HousesOnBoard() {
  std::int32_t houses = 0;
  for (const LotState& lot : RULE_Host().lots)
    if (lot.level < RULE_Host().rules.hotel_level) houses += lot.level;
  return houses;
}

// Rounds to the nearest unit, halves upward: 55 at 10 percent is (550 + 50) / 100 = 6. The 64-bit
// value keeps the product from overflowing.
std::int32_t Interest(std::int64_t value) {
  return static_cast<std::int32_t>((value * RULE_Host().rules.mortgage_interest + 50) / 100);
}

// A copy with what the comparison leaves out made equal.
GameState Comparable(const GameState& state) {
  GameState copy = state;
  // The clock and the activity fields move on without any change in holdings, since each message
  // from a seat stamps them, and the valid flag differs between a snapshot and the live state.
  // Left in, they would make equal positions look different.
  copy.game_clock = 0;
  copy.snapshot_valid = 0;
  for (SeatRecord& seat : copy.seats) {
    seat.last_activity = 0;
    seat.idle_strikes = 0;
  }
  return copy;
}

// Uses of 0 mark the deal as over; RULE_RestoreSnapshot sends the same notice with the real count.
void NotifyDealEnded(const DealRecord& deal) {
  RULE_Notify(deal.deal_kind == DEAL_IMMUNITY ? NOTIFY_IMMUNITY_DEAL : NOTIFY_RENT_DEAL,
              DealValues{.receiver = deal.receiver,
                         .uses = 0,
                         .square = SQUARE_OUT,
                         .grantor = deal.grantor,
                         .lot_mask = deal.lot_mask});
}

}  // namespace

// Either builds at once or, when the building is scarce and others could use it, hands the
// purchase over to an offer.
void RULE_Build(const GameMessage* m) {
  if (!m || !CheckBuildingAction(m, PENDING_PLACE_BUILDING)) return;
  const auto action = GAME_Read<ActionLot>(*m);
  GameState& g = RULE_Host();
  const int lot = action.lot;
  int is_hotel = 0;
  int left = 0;
  int detail = 0;
  const int code = RULE_CheckBuildSell(&g, m->from, lot, 1, &is_hotel, &left, &detail);
  if (code != BUILD_OK) {
    RefuseRule(m, code, detail);
    return;
  }
  const bool placing = InOwnSession(m, PENDING_PLACE_BUILDING);
  const PendingState top = RULE_TopPending();
  // The winner must place the kind it won. A won house is refused on a lot whose next level is the
  // hotel.
  if (placing && (is_hotel != 0) != (top.argument > 0)) {
    Refuse(m, TEXT_NOT_THE_WON_BUILDING, 0, m->from, lot);
    return;
  }
  if (!placing) {
    const std::uint8_t builders = RULE_BuildersMask(is_hotel != 0);
    const int shortage = is_hotel ? g.rules.hotel_shortage : g.rules.house_shortage;
    // Example: the bank has 3 houses, house_shortage is 5 and another seat could build too, so an
    // offer opens with -3. Nothing is charged or built here then; StepBuildingOffer does both if
    // nobody demands an auction.
    if (builders != (1u << m->from) && left <= shortage) {
      RULE_OfferBuildingAuction(m->from, lot, is_hotel ? left : -left);
      return;
    }
  }
  RULE_AcceptAction(m);
  // A won building costs nothing here because SellAuction already pushed the bid as a debt.
  const std::int32_t cost = placing ? 0 : lot_info_table[lot].building_cost;
  RULE_TransferCash(m->from, SEAT_HOST, cost, 1);
  RULE_AddBuilding(lot);
  RULE_Notify(NotifyText{.text = TEXT_BUILT, .value1 = m->from, .value2 = cost, .value3 = lot});
  // Removes the placement so that the entry beneath it, the debt for the bid, comes up.
  if (placing) RULE_PopPendingAndResolve();
}

// Sells a whole group's buildings or a single level. A hotel the bank cannot replace with houses
// is still sold, but opens a session in which the seat must bring the houses down.
void RULE_SellBuilding(const GameMessage* m) {
  if (!m || !CheckBuildingAction(m, PENDING_HOTEL_BREAKUP)) return;
  const auto action = GAME_Read<ActionLot>(*m);
  GameState& g = RULE_Host();
  const int lot = action.lot;
  if (action.whole_group == 1) {
    // RULE_SellGroupBuildings clears every lot of the kind and pays one owner, so the sender must
    // hold them all.
    if (!RULE_HoldsWholeGroup(&g, m->from, lot)) {
      RefuseRule(m, BUILD_NOT_WHOLE_GROUP, 0);
      return;
    }
    RULE_AcceptAction(m);
    RULE_SellGroupBuildings(lot);
    return;
  }
  bool breaking_up = InOwnSession(m, PENDING_HOTEL_BREAKUP);
  int detail = 0;
  const int code = RULE_CheckBuildSell(&g, m->from, lot, 0, nullptr, nullptr, &detail);
  if (code == BUILD_HOTEL_NEEDS_HOUSES && !breaking_up) {
    // A prompt for SEAT_NONE clears the raise-cash prompt before the breakup covers that session.
    if (RULE_TopPending().type == PENDING_RAISE_CASH)
      RULE_Notify(NotifyPromptRaiseCash{.seat = SEAT_NONE, .amount = 0, .own_debt = 0, .creditor = SEAT_NONE});
    RULE_PushPending(PENDING_HOTEL_BREAKUP, m->from, SEAT_NONE, lot);
    // Taken after the push and before the level drops, so a restore brings back the hotel with the
    // breakup entry still on top for RULE_UndoBuilding to pop.
    RULE_TakeSnapshot();
    RULE_Resolve();
    breaking_up = true;
  } else if (code != BUILD_OK) {
    RefuseRule(m, code, detail);
    return;
  }
  LotState& l = g.lots[lot];
  // A hotel falls to hotel_level - 1, which the count below reads as that many houses.
  l.level = static_cast<std::uint8_t>(l.level - 1);
  RULE_AcceptAction(m);
  // Half the cost, rounded up: 75 gives 76 / 2 = 38.
  const std::int32_t refund = (lot_info_table[lot].building_cost + 1) / 2;
  RULE_TransferCash(SEAT_HOST, m->from, refund, 1);
  RULE_Notify(NotifyLotBuildings{.lot = lot, .level = l.level, .hotel_level = g.rules.hotel_level});
  RULE_Notify(NotifyText{.text = TEXT_SOLD, .value1 = m->from, .value2 = refund, .value3 = lot});
  if (breaking_up) {
    // The session lasts until the houses fit the bank's total. With 32 in the bank and 30 on other
    // lots, a hotel broken into 4 makes 34, so two more must be sold.
    if (HousesOnBoard() > g.rules.bank_houses) {
      RULE_Resolve();
    } else {
      RULE_PopPendingAndResolve();
    }
  }
  // The refund may now cover a waiting debt, so it is looked at again.
  if (action.outside_session == 1 && RULE_TopPending().type == PENDING_DEBT) RULE_Resolve();
}

void RULE_UndoBuilding(const GameMessage* m) {
  if (!m || !RULE_CheckSessionSeat(m, PENDING_HOTEL_BREAKUP)) return;
  RULE_AcceptAction(m);
  // The restored state still has the breakup entry on its stack, so the pop below is needed in
  // either case.
  if (host_snapshot_stack[0].snapshot_valid) RULE_RestoreSnapshot(4);
  RULE_PopPendingAndResolve();
}

// Mortgages the lot, or lifts its mortgage if it has one. Both directions need the sender to own
// the lot and the group to be free of buildings.
void RULE_ToggleMortgage(const GameMessage* m) {
  if (!m) return;
  const auto action = GAME_Read<ActionLot>(*m);
  const PendingState top = RULE_TopPending();
  if (action.outside_session != 0) {
    if (!RULE_SeatMayActNow(top.type) && top.type != PENDING_RAISE_CASH) {
      RULE_RejectWrongState(m);
      return;
    }
    if (!RULE_SeatPlays(m->from)) {
      RULE_RejectSender(m);
      return;
    }
  } else {
    const bool raising = top.type == PENDING_RAISE_CASH;
    if (!raising && top.type != PENDING_RECEIVED_MORTGAGES) {
      RULE_RejectWrongState(m);
      return;
    }
    // The two sessions keep the acting seat in different fields: seat when raising cash,
    // second_seat when settling received mortgages.
    if (m->from != (raising ? top.seat : top.second_seat) || !RULE_SeatPlays(m->from)) {
      RULE_RejectSender(m);
      return;
    }
  }
  if (!IsLot(action.lot)) {
    RULE_RejectWrongState(m);
    return;
  }
  GameState& g = RULE_Host();
  const int lot = action.lot;
  LotState& l = g.lots[lot];
  const std::int32_t value = lot_info_table[lot].mortgage;
  if (l.owner != m->from) {
    Refuse(m, TEXT_MORTGAGE_NOT_OWNER, value, m->from, lot);
    return;
  }
  // One building anywhere in the group blocks the action, even if this lot has none.
  for (int q = 0; q < GAME_SQUARES; ++q) {
    if (lot_info_table[q].kind == lot_info_table[lot].kind && g.lots[q].level > 0) {
      Refuse(m, TEXT_MORTGAGE_BUILDINGS, value, m->from, lot);
      return;
    }
  }
  const bool was_mortgaged = l.mortgaged != 0;
  std::int32_t amount = value;
  if (was_mortgaged) {
    // The argument of the received-mortgages entry is a mask of the lots that may be lifted
    // without interest.
    const bool waived = top.type == PENDING_RECEIVED_MORTGAGES && (top.argument & lot_bit_table[lot]);
    if (!waived) amount += Interest(value);
    if (g.seats[m->from].cash < amount) {
      Refuse(m, TEXT_MORTGAGE_TOO_DEAR, amount, m->from, lot);
      return;
    }
    RULE_TransferCash(m->from, SEAT_HOST, amount, 1);
    if (waived) {
      // Clears the lot's waiver so that it serves once. The entry is written directly because top
      // is only a copy.
      g.pending[0].argument &= ~lot_bit_table[lot];
      RULE_Resolve();
    }
  } else {
    RULE_TransferCash(SEAT_HOST, m->from, amount, 1);
  }
  RULE_AcceptAction(m, was_mortgaged ? 0 : 1);
  RULE_Notify(
      NotifyLotMortgage{.lot = lot, .mortgaged = was_mortgaged ? 0 : 1, .was_mortgaged = was_mortgaged ? 1 : 0});
  RULE_Notify(NotifyText{.text = was_mortgaged ? TEXT_MORTGAGE_LIFTED : TEXT_MORTGAGED,
                         .value1 = amount,
                         .value2 = m->from,
                         .value3 = lot});
  // Only mortgaging brings in cash, so only that can help a waiting debt.
  if (action.outside_session == 1 && RULE_TopPending().type == PENDING_DEBT && !was_mortgaged) RULE_Resolve();
  l.mortgaged = was_mortgaged ? 0 : 1;
}

// Ends the receiving seat's chance to lift mortgages. The waiver mask goes with the popped entry,
// so lifting one of those lots later costs interest.
void RULE_FinishReceivedLots(const GameMessage* m) {
  if (!m) return;
  const PendingState top = RULE_TopPending();
  if (m->from != top.second_seat || !RULE_IsSeat(m->from)) {
    RULE_RejectSender(m);
    return;
  }
  if (top.type != PENDING_RECEIVED_MORTGAGES) {
    RULE_RejectWrongState(m);
    return;
  }
  RULE_AcceptAction(m);
  RULE_PopPendingAndResolve();
}

void RULE_StartRaiseCash(const GameMessage* m) {
  if (!m) return;
  const auto action = GAME_Read<ActionRaiseCash>(*m);
  const PendingState top = RULE_TopPending();
  if (top.type == PENDING_RAISE_CASH) {
    if (m->from == top.seat) {
      // Asking again within the session replaces the amount instead of stacking a second session.
      RULE_Host().pending[0].argument = action.amount;
      RULE_AcceptAction(m);
      RULE_Resolve();
    } else {
      RULE_RejectWrongState(m);
    }
    return;
  }
  if (!RULE_SeatPlays(m->from)) {
    RULE_RejectSender(m);
    return;
  }
  if (!RULE_SeatMayActNow(top.type)) {
    RULE_RejectWrongState(m);
    return;
  }
  RULE_AcceptAction(m);
  RULE_PushPending(PENDING_RAISE_CASH, m->from, SEAT_NONE, action.amount);
  RULE_Resolve();
}

void RULE_StopRaiseCash(const GameMessage* m) {
  if (!m || !RULE_CheckSessionSeat(m, PENDING_RAISE_CASH)) return;
  RULE_AcceptAction(m);
  // The empty prompt goes out before the pop, so it cannot wipe out a prompt raised by the resolve
  // that follows.
  RULE_Notify(NotifyPromptRaiseCash{.seat = SEAT_NONE, .amount = 0, .own_debt = 0, .creditor = SEAT_NONE});
  RULE_PopPendingAndResolve();
}

// Takes the debtor out of the game and passes its holdings to the creditor, provided a debt is on
// top and the debtor itself asks. The steps depend on their order: restore, sell buildings, move
// lots, then cash, cards and deals.
void RULE_DeclareBankruptcy(const GameMessage* m) {
  if (!m) return;
  PendingState top = RULE_TopPending();
  if (top.type != PENDING_DEBT) {
    RULE_RejectWrongState(m);
    return;
  }
  if (m->from != top.seat || !RULE_SeatPlays(m->from)) {
    RULE_RejectSender(m);
    return;
  }
  // Without an earlier snapshot the present state becomes one, and the comparison below then finds
  // nothing to undo.
  if (!host_snapshot_stack[0].snapshot_valid) RULE_TakeSnapshot();
  GameState& g = RULE_Host();
  // Bankruptcy is refused while selling up could still pay: a value of 500 against a debt of 500
  // is refused, 499 is not.
  if (RULE_LiquidationValue(top.seat) >= top.argument) {
    RULE_Notify(NotifyActionResult{.action = m->code, .accepted = 0, .seat = m->from});
    RULE_Notify(
        NotifyText{.text = TEXT_CAN_STILL_PAY, .value1 = top.second_seat, .value2 = top.seat, .value3 = top.argument});
    RULE_Resolve();
    return;
  }
  RULE_AcceptAction(m);
  // Whatever changed since the snapshot is rolled back, so the creditor receives the holdings as
  // they stood then.
  const bool undone = RULE_StateDiffers(host_snapshot_stack[0], g);
  if (undone) {
    RULE_RestoreSnapshot(3);
    // The restore replaced the pending stack too, so the debt has to be read again.
    top = RULE_TopPending();
  }
  const std::uint8_t debtor = top.seat;
  const std::uint8_t creditor = top.second_seat;
  std::int32_t mask = 0;
  std::int64_t mortgaged_total = 0;
  for (int q = 0; q < GAME_SQUARES; ++q) {
    const LotState& lot = g.lots[q];
    // Lots still being handed over to the debtor count as its own.
    if (lot.owner != debtor && !(lot.owner == OWNER_HANDOVER && lot.receiver == debtor)) continue;
    mask |= lot_bit_table[q];
    // Buildings go while the debtor still owns the lot, since the refund is paid to the owner on
    // record. One call clears the whole group, so its other lots find nothing left to sell.
    RULE_SellGroupBuildings(q);
    if (lot.mortgaged) mortgaged_total += lot_info_table[q].mortgage;
    RULE_AssignDealtLot(q, creditor);
  }
  // Comes after the loop so that the refunds for buildings are passed on as well.
  RULE_TransferCash(debtor, creditor, g.seats[debtor].cash, 1);
  for (int d = 0; d < GAME_DECKS; ++d)
    if (g.decks[d].jail_card_holder == debtor) RULE_MoveJailCard(debtor, creditor, d);
  for (DealRecord& deal : g.deals) {
    if (deal.receiver != debtor) continue;
    // The notice reads the record, so it must go out before the record is cleared.
    NotifyDealEnded(deal);
    deal = DealRecord{};
    // SEAT_NONE marks a free record; RULE_RestoreSnapshot skips those.
    deal.receiver = SEAT_NONE;
  }
  RULE_Notify(NotifyText{.text = undone ? TEXT_BANKRUPT_UNDONE : TEXT_BANKRUPT,
                         .value1 = creditor,
                         .value2 = debtor,
                         .value3 = top.argument});
  // Sent before the square is overwritten, because it carries the old one as origin.
  RULE_Notify(NOTIFY_MOVE_DIRECT,
              MoveValues{.destination = SQUARE_OUT, .origin = g.seats[debtor].square, .seat = debtor});
  g.seats[debtor].square = SQUARE_OUT;
  if (!RULE_IsSeat(creditor)) {
    RULE_PopPendingAndResolve();
  } else {
    // The debt entry becomes the hand-over of all the lots in the mask, with the interest on their
    // mortgages as a new debt above it. It is rounded once on the total: mortgages of 60 and 100
    // at 10 percent cost (1600 + 50) / 100 = 16.
    RULE_SetTopPending(PENDING_HAND_OVER_LOTS, 0, creditor, mask);
    RULE_PushDebtAndResolve(creditor, SEAT_HOST, Interest(mortgaged_total));
  }
  // Seats out of the game stand on a square above SQUARE_JAIL. The game ends when at most one is
  // left, so with four seats the third bankruptcy ends it.
  int out = 0;
  for (int s = 0; s < RULE_SeatCount(); ++s)
    if (g.seats[s].square > SQUARE_JAIL) ++out;
  if (out >= RULE_SeatCount() - 1) RULE_EndGame();
}

// Puts the whole host state back, pending stack included, so a caller holding a copy of the top
// entry must read it again.
void RULE_RestoreSnapshot(std::uint8_t reason) {
  GameState& g = RULE_Host();
  // Kept before the state is overwritten, to tell afterwards whether the pot changed.
  const std::int32_t pot = g.parking_pot;
  g = host_snapshot_stack[0];
  // The copy brought the flag along, so it is cleared in both places and the snapshot cannot be
  // used twice.
  g.snapshot_valid = 0;
  host_snapshot_stack[0].snapshot_valid = 0;
  RULE_SendBoardSnapshot(SEAT_ALL, reason);
  // The board snapshot carries neither the pot nor the deals; a restore
  // that changed them tells every seat again.
  if (g.parking_pot != pot) RULE_Notify(NotifyParkingPot{.pot = g.parking_pot, .added = 0});
  for (const DealRecord& deal : g.deals) {
    if (deal.receiver == SEAT_NONE || deal.is_pending) continue;
    RULE_Notify(deal.deal_kind == DEAL_IMMUNITY ? NOTIFY_IMMUNITY_DEAL : NOTIFY_RENT_DEAL,
                DealValues{.receiver = deal.receiver,
                           .uses = deal.uses,
                           .square = SQUARE_OUT,
                           .grantor = deal.grantor,
                           .lot_mask = deal.lot_mask});
  }
}

bool RULE_StateDiffers(const GameState& snapshot, const GameState& state) {
  return !(Comparable(snapshot) == Comparable(state));
}

// Empties every lot of the square's kind and pays the refund in one sum to that square's owner.
// Callers see to it that this is the right seat.
void RULE_SellGroupBuildings(int square) {
  if (square < 0 || square >= GAME_SQUARES) return;
  GameState& g = RULE_Host();
  const int kind = lot_info_table[square].kind;
  std::int64_t refund = 0;
  for (int q = 0; q < GAME_SQUARES; ++q) {
    if (lot_info_table[q].kind != kind) continue;
    LotState& lot = g.lots[q];
    const int level = lot.level;
    lot.level = 0;
    if (level == 0) continue;
    RULE_Notify(NotifyLotBuildings{.lot = q, .level = 0, .hotel_level = g.rules.hotel_level});
    // Half of each lot's building cost, rounded up per lot: 3 houses at 50 give 151 / 2 = 75.
    refund += (static_cast<std::int64_t>(level) * lot_info_table[q].building_cost + 1) / 2;
  }
  // A group without buildings causes neither a transfer nor a text.
  if (refund < 1) return;
  const std::uint8_t owner = g.lots[square].owner;
  // The sum is built in 64 bits and capped, because the transfer takes a 32-bit amount.
  const auto amount = static_cast<std::int32_t>(std::min<std::int64_t>(refund, INT32_MAX));
  RULE_TransferCash(SEAT_HOST, owner, amount, 1);
  RULE_Notify(NotifyText{.text = TEXT_GROUP_SOLD, .value1 = owner, .value2 = amount, .value3 = square});
}
