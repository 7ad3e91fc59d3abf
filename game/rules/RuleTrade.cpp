/*
 * Runs one trade on the host as a series of states at the top of the pending stack: edit, review,
 * then close. The offer has no record of its own; it is spread over the game state as receivers on
 * lots and jail cards, cash amounts between seats, and deal records flagged as pending. Editing
 * messages change those marks, submitting turns the edit into a review, and answers are collected
 * per seat until the last one needed executes the trade. Refusing, or accepting a side that is
 * unbalanced or beyond the seat's means, wipes the marks and closes it. The marks must therefore
 * be cleared before a new trade opens.
 */
#include "game/rules/RuleTrade.h"

#include <algorithm>
#include <iterator>

#include "game/core/MessageCodes.h"
#include "game/core/MessageViews.h"
#include "game/core/Net.h"
#include "game/rules/RuleHoldings.h"
#include "game/rules/RuleMoney.h"
#include "game/rules/RuleNewGame.h"
#include "game/rules/RulePending.h"
#include "game/rules/RuleState.h"
#include "game/rules/RuleTurn.h"
#include "game/rules/Rules.h"

namespace {

constexpr int TEXT_ITEM_REFUSED = 41;
constexpr int TEXT_TRADE_ACCEPTED = 42;
constexpr int TEXT_TRADE_REJECTED = 43;
constexpr int TEXT_EDITOR_PROPOSES = 44;
constexpr int TEXT_CANNOT_AFFORD = 45;
constexpr int TEXT_GROUP_HAS_BUILDINGS = 46;
constexpr int TEXT_NO_COUNTER_OFFER = 47;
constexpr int TEXT_ONE_SIDED = 48;
constexpr int TEXT_NO_DEAL_RECORD = 54;
constexpr int TEXT_TRADE_ALREADY_OPEN = 68;

// The edit checks: the trade is being edited and the sender is its editor.
bool CheckEditor(const GameMessage* m) {
  const PendingState top = RULE_TopPending();
  if (top.type != PENDING_TRADE_EDIT) {
    RULE_RejectWrongState(m);
    return false;
  }
  // In a trade state second_seat is the editor, while seat is the proposer; the two can differ
  // after the editing has been passed on.
  if (m->from != top.second_seat || !RULE_SeatPlays(m->from)) {
    RULE_RejectSender(m);
    return false;
  }
  return true;
}

// The owner test matters because a lot can carry a receiver while no seat owns it, and such a lot
// is not an item of the trade.
bool SeatOwnsLotInTrade(const LotState& lot) { return lot.owner < GAME_MAX_SEATS && lot.receiver != SEAT_NONE; }

// RULE_SubmitTrade uses this to treat submitting an empty offer as a cancellation. Deals count
// only while pending, so deals already in force do not make a trade non-empty.
bool TradeHasItems() {
  const GameState& g = RULE_Host();
  for (const LotState& lot : g.lots)
    if (SeatOwnsLotInTrade(lot)) return true;
  for (const CardDeck& deck : g.decks)
    if (deck.jail_card_receiver != SEAT_NONE) return true;
  for (const SeatRecord& seat : g.seats)
    for (std::int32_t cash : seat.trade_cash)
      if (cash > 0) return true;
  for (const DealRecord& deal : g.deals)
    if (deal.receiver != SEAT_NONE && deal.is_pending) return true;
  return false;
}

// Replaces the trade's state instead of popping it, so debts and hand-overs pushed afterwards lie
// above the close and are dealt with before it.
void CloseTrade() { RULE_SetTopPending(PENDING_TRADE_CLOSE, 0, 0, 0); }

// Adding 50 before dividing rounds to the nearest unit: 75 at 10 percent gives (750 + 50) / 100 =
// 8. The 64-bit argument keeps the product from overflowing.
std::int32_t Interest(std::int64_t value) {
  return static_cast<std::int32_t>((value * RULE_Host().rules.mortgage_interest + 50) / 100);
}

// Seats from the proposer downward, wrapping.
int SeatFrom(int proposer, int step) {
  // The second modulo brings negative results back into range. With 4 seats and proposer 1, steps
  // 0 to 3 give seats 1, 0, 3, 2.
  const int count = RULE_SeatCount();
  return count > 0 ? ((proposer - step) % count + count) % count : 0;
}

// Turns the accepted marks into pending work. The stack serves the last push first, so the cash
// between seats is settled before the mortgage interest and the lot hand-overs. Pending deals are
// left untouched here, as they take effect at the close.
void ExecuteTrade(std::uint8_t proposer) {
  GameState& g = RULE_Host();
  CloseTrade();
  std::int32_t masks[GAME_MAX_SEATS] = {};
  std::int64_t mortgaged[GAME_MAX_SEATS] = {};
  for (int q = 0; q < GAME_SQUARES; ++q) {
    const LotState& lot = g.lots[q];
    if (!SeatOwnsLotInTrade(lot) || lot.receiver >= GAME_MAX_SEATS) continue;
    // The receiver is copied because lot refers to the live record, which the calls below may
    // change.
    const std::uint8_t receiver = lot.receiver;
    masks[receiver] |= lot_bit_table[q];
    // Buildings of the whole group are sold before the lot is reassigned, so this must stay ahead
    // of RULE_AssignDealtLot.
    RULE_SellGroupBuildings(q);
    if (lot.mortgaged) mortgaged[receiver] += lot_info_table[q].mortgage;
    RULE_AssignDealtLot(q, receiver);
  }
  const int count = RULE_SeatCount();
  // A receiver gets one hand-over for all its lots and one interest debt on their summed
  // mortgages, rounded once on the total. The interest is pushed second and so falls due before
  // that seat's hand-over.
  for (int step = 0; step < count; ++step) {
    const auto seat = static_cast<std::uint8_t>(SeatFrom(proposer, step));
    if (masks[seat] != 0) RULE_PushPending(PENDING_HAND_OVER_LOTS, 0, seat, masks[seat]);
    if (mortgaged[seat] > 0) RULE_PushDebt(seat, SEAT_HOST, Interest(mortgaged[seat]));
  }
  for (int d = 0; d < GAME_DECKS; ++d) {
    const CardDeck& deck = g.decks[d];
    // RULE_MoveJailCard also resets jail_card_receiver, which takes the card out of the trade
    // marks.
    if (deck.jail_card_receiver != SEAT_NONE) RULE_MoveJailCard(deck.jail_card_holder, deck.jail_card_receiver, d);
  }
  for (int step = 0; step < count; ++step) {
    const auto payer = static_cast<std::uint8_t>(SeatFrom(proposer, step));
    for (int k = 0; k < count; ++k) {
      const auto payee = static_cast<std::uint8_t>(SeatFrom(payer, k));
      const std::int32_t amount = g.seats[payer].trade_cash[payee];
      if (amount > 0) RULE_PushDebt(payer, payee, amount);
    }
  }
}

// What the seat gives and receives in the trade.
void SeatSides(std::uint8_t seat, bool* gives, bool* receives) {
  const GameState& g = RULE_Host();
  *gives = false;
  *receives = false;
  for (const LotState& lot : g.lots) {
    if (!SeatOwnsLotInTrade(lot)) continue;
    if (lot.owner == seat) *gives = true;
    if (lot.receiver == seat) *receives = true;
  }
  for (const CardDeck& deck : g.decks) {
    if (deck.jail_card_receiver == SEAT_NONE) continue;
    if (deck.jail_card_holder == seat) *gives = true;
    if (deck.jail_card_receiver == seat) *receives = true;
  }
  for (const DealRecord& deal : g.deals) {
    // Only pending records belong to this offer; a deal from an earlier trade must not count as
    // something given or received now.
    if (deal.receiver == SEAT_NONE || !deal.is_pending) continue;
    if (deal.grantor == seat) *gives = true;
    if (deal.receiver == seat) *receives = true;
  }
  for (int i = 0; i < GAME_MAX_SEATS; ++i) {
    // The range check comes first because seat is used as an array index in both tests.
    if (seat < GAME_MAX_SEATS && g.seats[seat].trade_cash[i] > 0) *gives = true;
    if (seat < GAME_MAX_SEATS && g.seats[i].trade_cash[seat] > 0) *receives = true;
  }
}

// What the seat must pay for its side, and what it could raise.
void DueAndMeans(std::uint8_t seat, std::int64_t* due, std::int64_t* means) {
  const GameState& g = RULE_Host();
  *due = 0;
  // The seat owes the cash it offers plus interest on each mortgaged lot it would receive. Cash it
  // would get from others is not added to its means, so an offer cannot rest on money that has yet
  // to arrive.
  for (std::int32_t cash : g.seats[seat].trade_cash) *due += std::max(cash, 0);
  *means = g.seats[seat].cash;
  for (int q = 0; q < GAME_SQUARES; ++q) {
    const LotState& lot = g.lots[q];
    if (SeatOwnsLotInTrade(lot) && lot.receiver == seat && lot.mortgaged) *due += Interest(lot_info_table[q].mortgage);
    if (lot.owner != seat) continue;
    // Only a lot the seat keeps can still be mortgaged for cash. Buildings count even on lots
    // given away, since executing the trade sells them: 3 levels at 25 add (75 + 1) / 2 = 38.
    const bool keeps = lot.receiver == SEAT_NONE;
    if (keeps && !lot.mortgaged) *means += lot_info_table[q].mortgage;
    *means += (static_cast<std::int64_t>(lot.level) * lot_info_table[q].building_cost + 1) / 2;
  }
}

void Answer(const GameMessage* m, std::int32_t accept, std::int32_t outcome);

}  // namespace

void RULE_ClearTradeItems() {
  GameState& g = RULE_Host();
  // A lot without a seat as owner keeps its receiver, because that mark belongs to a hand-over in
  // progress and losing it would lose the lot's destination.
  for (LotState& lot : g.lots)
    if (lot.owner < GAME_MAX_SEATS) lot.receiver = SEAT_NONE;
  for (SeatRecord& seat : g.seats) std::fill(std::begin(seat.trade_cash), std::end(seat.trade_cash), 0);
  for (CardDeck& deck : g.decks) deck.jail_card_receiver = SEAT_NONE;
  // Deals already in force are skipped. Setting receiver to SEAT_NONE is what frees a record for
  // reuse.
  for (DealRecord& deal : g.deals) {
    if (!deal.is_pending) continue;
    deal.receiver = SEAT_NONE;
    deal.is_pending = 0;
  }
}

void RULE_SetTradeEditor(std::uint8_t seat) {
  // The proposer in top.seat is carried over and the items stay in place, so a counter-offer
  // starts from the offer under review.
  const PendingState top = RULE_TopPending();
  RULE_SetTopPending(PENDING_TRADE_EDIT, top.seat, seat, 0);
  RULE_Resolve();
}

void RULE_OpenTrade(const GameMessage* m) {
  if (!m) return;
  if (!RULE_SeatPlays(m->from)) {
    RULE_RejectSender(m);
    return;
  }
  const PendingState top = RULE_TopPending();
  // During a review this message is a request to make a counter-offer, not to open a second trade.
  // With argument 0 any playing seat may do so; otherwise the seat needs an item in the trade.
  if (top.type == PENDING_TRADE_REVIEW) {
    if (top.argument == 0 || RULE_SeatHasTradeItems(m->from)) {
      RULE_AcceptAction(m);
      RULE_SetTradeEditor(m->from);
    } else {
      RULE_Notify(NotifyText{.text = TEXT_NO_COUNTER_OFFER, .value1 = 0, .value2 = m->from});
      RULE_Notify(NotifyActionResult{.action = m->code, .accepted = 0, .seat = m->from});
    }
    return;
  }
  if (!RULE_SeatMayActNow(top.type)) {
    RULE_RejectWrongState(m);
    return;
  }
  if (RULE_Host().trade_open) {
    RULE_Notify(NotifyActionResult{.action = m->code, .accepted = 0, .seat = m->from});
    NET_Post(SEAT_HOST, m->from, NotifyText{.text = TEXT_TRADE_ALREADY_OPEN, .value1 = 0, .value2 = m->from});
    return;
  }
  // Marks may remain from the last executed trade, such as its cash amounts, and would otherwise
  // become part of this offer.
  RULE_ClearTradeItems();
  // Pushing leaves the interrupted state underneath, to be resumed after the trade. The opener
  // starts as both proposer and editor.
  RULE_PushPending(PENDING_TRADE_EDIT, m->from, m->from, 0);
  RULE_Host().trade_open = 1;
  ack_requested = 0;
  RULE_Resolve();
  RULE_AcceptAction(m);
}

void RULE_SetTradeItem(const GameMessage* m) {
  if (!m || !CheckEditor(m)) return;
  const auto action = GAME_Read<TradeItemValues>(*m);
  GameState& g = RULE_Host();
  const std::uint8_t editor = m->from;
  // The giver sent in the message counts only for cash and deals. For lots and jail cards it is
  // replaced by the recorded owner or holder.
  std::int32_t giver = action.giver;
  const std::int32_t receiver = action.receiver;
  const std::int32_t kind = action.kind;
  std::int32_t value = action.value;
  const std::int32_t mask = action.lot_mask;
  bool ok = RULE_SeatPlays(receiver) && kind >= TRADE_ITEM_CASH && kind <= TRADE_ITEM_FUTURE_RENT;
  int lot_with_receiver = -1;
  if (ok) {
    switch (kind) {
      case TRADE_ITEM_CASH: {
        ok = RULE_SeatPlays(giver) && value >= 0;
        if (!ok) break;
        // Cash between two seats runs one way only. If seat 2 offered seat 0 100 and seat 0 now
        // offers 30, the 100 is dropped and announced as 0, leaving 30 rather than a net 70.
        std::int32_t& back = g.seats[receiver].trade_cash[giver];
        if (back != 0) {
          back = 0;
          RULE_Notify(NOTIFY_TRADE_ITEM,
                      TradeItemValues{.giver = receiver, .receiver = giver, .kind = TRADE_ITEM_CASH, .value = 0});
        }
        g.seats[giver].trade_cash[receiver] = value;
        break;
      }
      case TRADE_ITEM_LOT: {
        ok = value >= 0 && value < GAME_SQUARES && lot_bit_table[value] != 0 && RULE_IsSeat(g.lots[value].owner);
        if (!ok) break;
        LotState& lot = g.lots[value];
        giver = lot.owner;
        // Naming the present owner as receiver takes the lot out of the trade; jail cards below
        // follow the same convention.
        lot.receiver = receiver == lot.owner ? SEAT_NONE : static_cast<std::uint8_t>(receiver);
        if (lot.receiver != SEAT_NONE) lot_with_receiver = value;
        break;
      }
      case TRADE_ITEM_JAIL_CARD: {
        ok = value >= 0 && value < GAME_DECKS && RULE_IsSeat(g.decks[value].jail_card_holder);
        if (!ok) break;
        CardDeck& deck = g.decks[value];
        giver = deck.jail_card_holder;
        deck.jail_card_receiver = receiver == deck.jail_card_holder ? SEAT_NONE : static_cast<std::uint8_t>(receiver);
        break;
      }
      default: {  // a deal
        const bool immunity = kind == TRADE_ITEM_IMMUNITY;
        ok = RULE_SeatPlays(giver) && mask != 0 && (immunity ? g.rules.immunity_deals : g.rules.future_rent_deals) != 0;
        if (!ok) break;
        value = std::clamp(value, -128, 127);
        const std::int32_t deal_kind = immunity ? DEAL_IMMUNITY : DEAL_FUTURE_RENT;
        DealRecord* found = nullptr;
        // A pending deal is identified by lots, receiver and kind, so sending it again changes its
        // number of uses instead of adding a second record. A value of 0 removes it.
        for (DealRecord& deal : g.deals) {
          if (deal.receiver != SEAT_NONE && deal.is_pending && deal.lot_mask == mask && deal.receiver == receiver &&
              deal.deal_kind == deal_kind) {
            found = &deal;
            break;
          }
        }
        if (found) {
          if (value != 0) {
            found->uses = value;
          } else {
            *found = DealRecord{};
            found->receiver = SEAT_NONE;
          }
          break;
        }
        DealRecord* free = nullptr;
        for (DealRecord& deal : g.deals) {
          if (deal.receiver == SEAT_NONE) {
            free = &deal;
            break;
          }
        }
        // With the table full the offer stays as it was, and the refusal is sent here because the
        // common one below carries a different text.
        if (!free) {
          RULE_Notify(NotifyActionResult{.action = m->code, .accepted = 0, .seat = m->from});
          RULE_Notify(NotifyText{.text = TEXT_NO_DEAL_RECORD, .value1 = GAME_DEALS, .value2 = editor});
          return;
        }
        *free = DealRecord{mask, giver, receiver, deal_kind, 1, value};
        break;
      }
    }
  }
  if (!ok) {
    RULE_Notify(NotifyActionResult{.action = m->code, .accepted = 0, .seat = m->from});
    NET_Post(SEAT_HOST, editor, NotifyText{.text = TEXT_ITEM_REFUSED, .value1 = 0, .value2 = editor});
    return;
  }
  RULE_AcceptAction(m);
  // This is a reference to the live top state. Whoever changes an item becomes the proposer, which
  // later decides the order of settlement in ExecuteTrade.
  PendingState& top = g.pending[0];
  if (editor != top.seat) {
    NET_Post(SEAT_HOST, editor, NotifyText{.text = TEXT_EDITOR_PROPOSES, .value1 = 0, .value2 = editor});
    top.seat = editor;
  }
  // Lots and cards report the receiver as stored, so clients see SEAT_NONE when the item was just
  // taken out.
  std::int32_t shown_receiver = receiver;
  if (kind == TRADE_ITEM_LOT) shown_receiver = g.lots[value].receiver;
  if (kind == TRADE_ITEM_JAIL_CARD) shown_receiver = g.decks[value].jail_card_receiver;
  RULE_Notify(
      NOTIFY_TRADE_ITEM,
      TradeItemValues{.giver = giver, .receiver = shown_receiver, .kind = kind, .value = value, .lot_mask = mask});
  // A notice only, the item stays in. One built lot in the group is enough to trigger it, because
  // executing the trade sells the buildings of the group.
  if (lot_with_receiver >= 0) {
    const int group = lot_info_table[lot_with_receiver].kind;
    for (int q = 0; q < GAME_SQUARES; ++q) {
      if (lot_info_table[q].kind == group && g.lots[q].level > 0) {
        NET_Post(SEAT_HOST, editor,
                 NotifyText{.text = TEXT_GROUP_HAS_BUILDINGS, .value1 = 0, .value2 = g.lots[q].owner, .value3 = q});
        break;
      }
    }
  }
}

void RULE_ClearTrade(const GameMessage* m) {
  if (!m || !CheckEditor(m)) return;
  RULE_ClearTradeItems();
  RULE_AcceptAction(m);
  RULE_Resolve();
}

void RULE_ClearTradeDeals(const GameMessage* m) {
  if (!m || !CheckEditor(m)) return;
  const auto action = GAME_Read<ActionClearTradeDeals>(*m);
  RULE_AcceptAction(m);
  if (action.receiver < 0 || action.receiver >= GAME_MAX_SEATS) return;
  for (DealRecord& deal : RULE_Host().deals) {
    if (deal.receiver != action.receiver || !deal.is_pending || deal.deal_kind != action.deal_kind) continue;
    // Sent before the record is reset, since the message is built from its fields. A value of 0
    // means removal, as in RULE_SetTradeItem.
    RULE_Notify(NOTIFY_TRADE_ITEM, TradeItemValues{.giver = deal.grantor,
                                                   .receiver = deal.receiver,
                                                   .kind = deal.deal_kind == DEAL_FUTURE_RENT ? TRADE_ITEM_FUTURE_RENT
                                                                                              : TRADE_ITEM_IMMUNITY,
                                                   .value = 0,
                                                   .lot_mask = deal.lot_mask});
    deal = DealRecord{};
    deal.receiver = SEAT_NONE;
  }
}

void RULE_SubmitTrade(const GameMessage* m) {
  if (!m || !CheckEditor(m)) return;
  const auto action = GAME_Read<ActionSubmitTrade>(*m);
  RULE_AcceptAction(m);
  // Step 0 puts the offer up for review, 1 passes the editing to another seat and 2 withdraws the
  // trade. An empty offer at step 0 is handled as a withdrawal.
  std::int32_t mode = action.step;
  if (mode == 0 && !TradeHasItems()) mode = 2;
  switch (mode) {
    case 1: {
      if (!RULE_SeatPlays(action.seat)) {
        RULE_RejectSender(m);
        return;
      }
      // Only the editor changes; the proposer stays the same until the new editor changes an item.
      RULE_Host().pending[0].second_seat = static_cast<std::uint8_t>(action.seat);
      RULE_Notify(NotifyTradeEditor{.editor = action.seat});
      return;
    }
    case 2:
      RULE_Notify(NotifyText{.text = TEXT_TRADE_REJECTED, .value1 = 0, .value2 = m->from});
      RULE_ClearTradeItems();
      CloseTrade();
      RULE_Resolve();
      return;
    case 0: {
      // Acceptances given to an earlier version of the offer must not count for this one, so they
      // are cleared before the review starts.
      for (SeatRecord& seat : RULE_Host().seats) seat.trade_answered = 0;
      const PendingState top = RULE_TopPending();
      // For this step action.seat is a flag: nonzero limits the review to seats with items in the
      // trade, zero asks all playing seats.
      RULE_SetTopPending(PENDING_TRADE_REVIEW, top.seat, 0, action.seat != 0 ? 1 : 0);
      RULE_Resolve();
      // Submitting is the submitter's acceptance.
      GameMessage answer = *m;
      answer.code = 0;
      Answer(&answer, 1, 1);
      return;
    }
    default:
      RULE_Resolve();
      return;
  }
}

void RULE_AnswerTrade(const GameMessage* m) {
  if (!m) return;
  const auto action = GAME_Read<ActionAnswerTrade>(*m);
  Answer(m, action.accept, action.outcome);
}

namespace {

void Answer(const GameMessage* m, std::int32_t accept, std::int32_t outcome) {
  const PendingState top = RULE_TopPending();
  if (top.type != PENDING_TRADE_REVIEW) {
    RULE_RejectWrongState(m);
    return;
  }
  const std::uint8_t seat = m->from;
  const bool has_items = RULE_SeatPlays(seat) && RULE_SeatHasTradeItems(seat);
  // In a restricted review a seat without items has no say. In an open one it may accept, but the
  // next check keeps it from rejecting a trade it has no part in.
  if (!RULE_SeatPlays(seat) || (top.argument == 1 && !has_items)) {
    RULE_Notify(NotifyActionResult{.action = m->code, .accepted = 0, .seat = m->from});
    return;
  }
  if (!has_items && accept == 0) {
    RULE_RejectSender(m);
    return;
  }
  // An outcome of 3 leaves the previously stored value as it is.
  if (outcome != 3) trade_outcome = outcome;
  RULE_AcceptAction(m);
  GameState& g = RULE_Host();
  if (accept == 0) {
    RULE_Notify(NotifyText{.text = TEXT_TRADE_REJECTED, .value1 = 0, .value2 = seat});
    RULE_ClearTradeItems();
    CloseTrade();
    RULE_Resolve();
    return;
  }
  bool gives = false;
  bool receives = false;
  SeatSides(seat, &gives, &receives);
  // A party must both give and receive. A bystander does neither, so both flags are false and it
  // passes.
  if (gives != receives) {
    RULE_Notify(NotifyText{.text = TEXT_ONE_SIDED, .value1 = 0, .value2 = seat});
    RULE_ClearTradeItems();
    CloseTrade();
    RULE_Resolve();
    return;
  }
  std::int64_t due = 0;
  std::int64_t means = 0;
  DueAndMeans(seat, &due, &means);
  // Means equal to the amount due are enough. Falling short ends the trade for all seats, not just
  // this answer.
  if (means < due) {
    auto clamp = [](std::int64_t v) {
      return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
    };
    NET_Post(SEAT_HOST, seat,
             NotifyText{.text = TEXT_CANNOT_AFFORD, .value1 = clamp(due), .value2 = seat, .value3 = clamp(means)});
    RULE_ClearTradeItems();
    CloseTrade();
    RULE_Resolve();
    return;
  }
  g.seats[seat].trade_answered = 1;
  RULE_Notify(NotifyText{.text = TEXT_TRADE_ACCEPTED, .value1 = 0, .value2 = seat});
  // One missing answer from a playing seat keeps the review open; in a restricted review, seats
  // without items are not waited for.
  bool everyone = true;
  for (int s = 0; s < RULE_SeatCount(); ++s) {
    if (!RULE_SeatPlays(s)) continue;
    if (top.argument == 1 && !RULE_SeatHasTradeItems(static_cast<std::uint8_t>(s))) continue;
    if (!g.seats[s].trade_answered) everyone = false;
  }
  // top was copied before the state changed, so top.seat still names the proposer here.
  if (everyone) ExecuteTrade(top.seat);
  RULE_Resolve();
}

}  // namespace
