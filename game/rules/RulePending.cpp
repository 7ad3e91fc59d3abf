// The stack of pending decisions and RULE_ResolvePending, which prompts the
// seat whose decision the top entry waits for or takes the next automatic step.
#include "game/rules/RulePending.h"

#include <algorithm>

#include "game/core/MessageViews.h"
#include "game/rules/Cards.h"
#include "game/core/MessageCodes.h"
#include "game/core/Net.h"
#include "game/core/Options.h"
#include "game/rules/RuleBuild.h"
#include "game/rules/RuleMoney.h"
#include "game/rules/RuleNewGame.h"
#include "game/rules/RuleSaveGame.h"
#include "game/rules/RuleSeats.h"
#include "game/rules/Rules.h"
#include "game/rules/RuleState.h"

// Runs parallel to the pending stack: slot k holds the game state saved for pending[k], and pushes
// and pops shift both together.
GameState host_snapshot_stack[GAME_PENDING];
// Set once the trade or auction on top has asked the seats to acknowledge, so that resolving the
// same entry again does not ask a second time.
std::int32_t ack_requested = 0;
// Sent to the seats when a trade closes, then put back to 2 for the next one.
std::int32_t trade_outcome = 0;

namespace {

constexpr int kJailCorner = 10;  // where a seat leaving jail stands

// A depth read from a loaded game is never trusted beyond the stack's size.
int Depth() { return std::min<int>(RULE_Host().pending_depth, GAME_PENDING); }

// Copies the whole state only if it is valid; for an empty slot it is enough to clear the flag.
void MoveSnapshot(int to, int from) {
  if (host_snapshot_stack[from].snapshot_valid) {
    host_snapshot_stack[to] = host_snapshot_stack[from];
  } else {
    host_snapshot_stack[to].snapshot_valid = 0;
  }
}

// Replaces the top entry instead of pushing, so the step that led here is used up and does not run
// again after the turn ends.
void PromptTurnEnd() {
  RULE_SetTopPending(PENDING_TURN_END, 0, 0, 0);
  RULE_Notify(NOTIFY_PROMPT_END_TURN, SeatValues{.seat = RULE_Host().current_seat});
}

// Before a game starts, trade_cash[0] is the seat's agreement mark. With three seats of which only
// seat 1 has agreed, the mask is binary 101, or 5.
std::uint8_t SeatsNotAgreedMask() {
  std::uint8_t mask = 0;
  for (int s = 0; s < std::min<int>(RULE_Host().seat_count, GAME_MAX_SEATS); ++s)
    if (RULE_Host().seats[s].trade_cash[0] == 0) mask |= static_cast<std::uint8_t>(1u << s);
  return mask;
}

void ResolveLobby() {
  RULE_Notify(NOTIFY_LOBBY);
  RULE_Notify(NotifySeatCount{.seats = RULE_Host().seat_count});
  for (int s = 0; s < std::min<int>(RULE_Host().seat_count, GAME_MAX_SEATS); ++s) RULE_NotifySeatInfo(SEAT_ALL, s);
}

// Runs on each resolve of this stage: sends the rules with the seats still to agree, and goes on
// to the order of play once that mask is empty.
void ResolveAgreeRules() {
  const std::uint8_t mask = SeatsNotAgreedMask();
  GameMessage rules;
  rules.from = SEAT_HOST;
  rules.to = SEAT_ALL;
  // While the rules are being agreed, auction_ticks carries the seat that changed them last.
  GAME_WriteValues(&rules, NotifyRules{.last_changer = RULE_Host().auction_ticks,
                                       .to_agree_mask = mask,
                                       .deal_rules = 1,
                                       .board = host_board.board});
  GAME_WriteBoardFolder(&rules, host_board.folder);
  if (OPTS_AttachRulesBlob(&RULE_Host().rules, &rules)) NET_QueueMessage(&rules);
  if (mask != 0) return;
  // The seed is set before the first draw of the agreed game, so the random order and the deal
  // that follow both repeat with it.
  RULE_SeedNewGame();
  if (RULE_Host().rules.order_roll) {
    // The marks must go before the rolls begin, or they would be taken for totals already rolled.
    for (SeatRecord& seat : RULE_Host().seats) seat.trade_cash[0] = 0;
    RULE_SetTopPending(PENDING_ORDER_ROLL, 0, 0, 0);
    RULE_Resolve();
  } else {
    RULE_RollForOrderAtRandom();
    RULE_StartNewGame();
  }
}

// Decides what follows a finished move: an auction of bank lots, a jail choice, another roll or
// the end of the turn. It acts on the host's own message alone, so a resolve asked for by a seat
// cannot push these steps again.
void ResolveAfterMove(const GameMessage* m) {
  if (!m || m->from != SEAT_HOST) return;
  // A card's special rent applies to the rent of the move it caused only.
  RULE_Host().card_in_effect = 0;
  const std::uint8_t seat = RULE_CurrentSeat();
  if (seat == SEAT_NONE || RULE_Host().seats[seat].square >= SQUARE_OUT) {
    PromptTurnEnd();
    return;
  }
  const std::int32_t bank_lots = RULE_LotsOwnedMask(&RULE_Host(), SEAT_HOST);
  // One bank lot is auctioned at a time, the lowest first. This entry stays beneath the auction
  // and is resolved again after it, until the bank has no lots left.
  if (bank_lots != 0) {
    RULE_PushPending(PENDING_AUCTION, 0, 0, RULE_LowestLotInMask(bank_lots));
    RULE_StartAuction();
    return;
  }
  if (RULE_Host().seats[seat].square == SQUARE_JAIL) {
    // A drawn die is never 0, so a first die of 0 means that no roll stands for this turn and the
    // seat may choose how to leave. With a roll standing, the turn is over.
    if (RULE_Host().dice[0] == 0) {
      RULE_PushPending(PENDING_JAIL_CHOICE, 0, 0, 0);
      RULE_Resolve();
    } else {
      PromptTurnEnd();
    }
    return;
  }
  // Equal dice earn another roll unless they were rolled in jail. Two dice still at 0 are equal
  // too, so a seat that has not rolled yet also gets its roll here.
  if (RULE_Host().dice[0] == RULE_Host().dice[1] && RULE_Host().rolled_in_jail == 0) {
    RULE_PushPending(PENDING_ROLL, 0, 0, 0);
    RULE_Resolve();
  } else {
    PromptTurnEnd();
  }
}

int DeckOfSquare(int square) {
  // Squares that do not belong to the second deck, including numbers off the table, fall back to
  // deck 0.
  return square >= 0 && square < GAME_SQUARES && lot_info_table[square].kind == SQUARE_DECK2_CARD ? 1 : 0;
}

// Relies on RULE_ResolvePending having checked that there is a current seat and that it is still
// playing, since the seat is used as an index at once. Prompts for a decision send the move
// preview first.
void ResolveSeatPrompt(std::int32_t type) {
  const std::uint8_t seat = RULE_CurrentSeat();
  const SeatRecord& s = RULE_Host().seats[seat];
  switch (type) {
    case PENDING_ROLL:
    case PENDING_JAIL_ROLL:
    case PENDING_UTILITY_ROLL:
      RULE_PreviewNextMove();
      RULE_Notify(NotifyPromptRoll{.seat = seat, .square = s.square});
      break;
    case PENDING_CARD: {
      RULE_PreviewNextMove();
      const int deck = DeckOfSquare(s.square);
      const CardDeck& d = RULE_Host().decks[deck];
      RULE_Notify(NOTIFY_PROMPT_CARD, CardValues{.seat = seat, .deck = deck, .card = d.count > 0 ? d.cards[0] : 0});
      break;
    }
    case PENDING_JAIL_CHOICE: {
      RULE_PreviewNextMove();
      // From 99 jail turns on the seat may not roll, and the card is then reported as not held
      // even if the seat has one.
      const bool may_roll = s.jail_turns < 99;
      const bool holds_card = RULE_Host().decks[0].jail_card_holder == seat ||
                              RULE_Host().decks[1].jail_card_holder == seat;
      RULE_Notify(NotifyPromptJail{.seat = seat,
                                   .may_roll = may_roll ? 1 : 0,
                                   .can_pay_fine = s.cash >= RULE_Host().rules.jail_fine ? 1 : 0,
                                   .holds_card = may_roll && holds_card ? 1 : 0});
      break;
    }
    case PENDING_LEAVE_JAIL:
      // The entry becomes PENDING_MOVE before the move is posted; resolving that type does
      // nothing, so a resolve arriving in between cannot post the move twice.
      RULE_SetTopPending(PENDING_MOVE, 0, 0, 0);
      NET_Post(ACTION_MOVE_DIRECT, SEAT_HOST, SEAT_HOST, ActionMove{kJailCorner});
      break;
    case PENDING_INCOME_TAX:
      RULE_PreviewNextMove();
      RULE_Notify(NotifyPromptIncomeTax{
          .seat = seat, .fixed = RULE_Host().rules.income_tax_fixed, .percent = RULE_Host().rules.income_tax_percent});
      break;
    case PENDING_BUY_OR_AUCTION: {
      RULE_PreviewNextMove();
      const int square = s.square >= 0 && s.square < GAME_SQUARES ? s.square : SQUARE_OUT;
      RULE_Notify(NotifyPromptBuy{.seat = seat, .square = square, .price = lot_info_table[square].price});
      break;
    }
    default:
      break;
  }
}

void ResolveTradeReview(const PendingState& top) {
  std::uint8_t waiting = 0;
  std::uint8_t parties = 0;
  for (int s = 0; s < std::min<int>(RULE_Host().seat_count, GAME_MAX_SEATS); ++s) {
    if (!RULE_SeatPlays(s)) continue;
    const bool has = RULE_SeatHasTradeItems(static_cast<std::uint8_t>(s)) != 0;
    const auto bit = static_cast<std::uint8_t>(1u << s);
    if (has) parties |= bit;
    // With argument 0 each playing seat has to answer; otherwise just those with items in the
    // trade. If seats 0, 1 and 2 play, none has answered and 0 and 2 have items, the mask is 7 in
    // the first case and 5 in the second.
    if (RULE_Host().seats[s].trade_answered == 0 && (top.argument == 0 || has)) waiting |= bit;
  }
  RULE_Notify(NotifyTradeReview{.deciding_mask = waiting, .parties_mask = parties});
}

// Turns the deals agreed in the trade into standing ones and closes it.
void ResolveTradeClose(const GameMessage* m) {
  // Closing waits for an empty queue, so messages posted earlier are handled while the trade is
  // still open.
  if (!m || m->from != SEAT_HOST || NET_QueueCount() != 0) return;
  RULE_Host().trade_open = 0;
  for (int j = 0; j < GAME_DEALS; ++j) {
    DealRecord& deal = RULE_Host().deals[j];
    if (deal.receiver == SEAT_NONE || !deal.is_pending) continue;
    std::int64_t total = deal.uses;
    for (int k = 0; k < GAME_DEALS; ++k) {
      DealRecord& other = RULE_Host().deals[k];
      if (k == j || other.receiver == SEAT_NONE) continue;
      // A new deal swallows others with the same lots, receiver and kind: their uses are added up
      // and their slots freed, so one record stands for them all.
      if (other.lot_mask == deal.lot_mask && other.receiver == deal.receiver && other.deal_kind == deal.deal_kind) {
        total += other.uses;
        other.receiver = SEAT_NONE;
      }
    }
    // Uses are kept within 0 to 127: deals of 100 and 50 merge into 127, not 150.
    total = std::clamp<std::int64_t>(total, 0, 127);
    deal.uses = static_cast<std::int32_t>(total);
    // Marks the deal as standing, so the close of a later trade does not announce it again as new.
    deal.is_pending = 0;
    const bool immunity = deal.deal_kind == DEAL_IMMUNITY;
    RULE_Notify(immunity ? NOTIFY_IMMUNITY_DEAL : NOTIFY_RENT_DEAL, DealValues{.receiver = deal.receiver,
                                                                               .uses = deal.uses,
                                                                               .square = SQUARE_OUT,
                                                                               .grantor = deal.grantor,
                                                                               .lot_mask = deal.lot_mask});
    RULE_Notify(NotifyText{.text = immunity ? 55 : 74,
                           .value1 = deal.grantor,
                           .value2 = deal.receiver,
                           .value3 = deal.uses,
                           .value4 = deal.lot_mask});
    // A deal without uses is still announced, then its slot is given up.
    if (deal.uses == 0) deal.receiver = SEAT_NONE;
  }
  RULE_Notify(NotifyTradeClosed{.outcome = trade_outcome});
  trade_outcome = 2;
  RULE_PopPendingAndResolve();
}

// Settles the debt on top if it can be paid or a party is out; otherwise it prompts the payer and
// leaves the entry, so each later resolve tries again.
void ResolveDebt(const PendingState& top) {
  const std::uint8_t payer = top.seat;
  const std::uint8_t payee = top.second_seat;
  const std::int32_t amount = top.argument;
  // A seat number that is no seat of the game counts as a seat out.
  auto out = [](std::uint8_t s) { return s < GAME_MAX_SEATS && !RULE_SeatPlays(s); };
  // The payee is tested first, so if both parties are out the debt is dropped with this text
  // alone.
  if (out(payee)) {
    RULE_Notify(NotifyText{.text = 31, .value1 = payer, .value2 = payee, .value3 = amount});
    RULE_PopPendingAndResolve();
    return;
  }
  if (out(payer)) {
    RULE_Notify(NotifyText{.text = 9, .value1 = payer, .value2 = payee, .value3 = amount});
    RULE_PopPendingAndResolve();
    return;
  }
  // A payer that is no seat, such as the bank, can always pay. That test stands first because it
  // also keeps the number from being used as an index.
  if (payer >= GAME_MAX_SEATS || RULE_Host().seats[payer].cash >= amount) {
    RULE_TransferCash(payer, payee, amount, 1);
    // Goes to the paying seat; larger numbers are brought down to SEAT_HOST, so a payment by the
    // bank is reported to the host.
    NET_Post(SEAT_HOST, std::min<std::uint8_t>(payer, SEAT_HOST),
             NotifyActionResult{.action = NOTIFY_PROMPT_PAY, .accepted = 1, .seat = payer});
    RULE_PopPendingAndResolve();
    return;
  }
  // Taken at the first prompt only. Later resolves of the same debt keep it, so it still shows the
  // game as it was before the payer began to raise cash.
  if (!host_snapshot_stack[0].snapshot_valid) RULE_TakeSnapshot();
  // Worked out in 64 bits, since negative cash would add to the amount. A debt of 500 with 320 in
  // cash leaves 180 short, and if selling and mortgaging everything would bring the seat to 450,
  // cannot_cover is 1.
  const std::int64_t shortfall = static_cast<std::int64_t>(amount) - RULE_Host().seats[payer].cash;
  RULE_Notify(
      NotifyPromptPay{.payer = payer,
                      .payee = payee,
                      .amount = amount,
                      .shortfall = static_cast<std::int32_t>(std::clamp<std::int64_t>(shortfall, INT32_MIN, INT32_MAX)),
                      .cannot_cover = RULE_LiquidationValue(payer) < amount ? 1 : 0});
}

// Ends the waiting of dealt or traded lots. Only lots in the mask that are still OWNER_HANDOVER
// for this very receiver change hands, so others on their way elsewhere are left alone.
void ResolveHandOver(const GameMessage* m, const PendingState& top) {
  if (!m || m->from != SEAT_HOST) return;
  const std::uint8_t receiver = top.second_seat;
  const bool out = !RULE_SeatPlays(receiver);
  for (int s = 0; s < GAME_SQUARES; ++s) {
    LotState& lot = RULE_Host().lots[s];
    if (!(lot_bit_table[s] & top.argument) || lot.owner != OWNER_HANDOVER || lot.receiver != receiver) continue;
    // If the receiver has dropped out meanwhile, the bank gets the lot.
    lot.owner = out ? SEAT_HOST : receiver;
    lot.receiver = SEAT_NONE;
    RULE_Notify(NotifyLotOwner{.lot = s, .owner = lot.owner, .old_owner = OWNER_HANDOVER});
  }
  // The same mask goes on to the next stage, which picks out the lots that arrived mortgaged.
  RULE_SetTopPending(PENDING_RECEIVED_MORTGAGES, 0, receiver, top.argument);
  RULE_Resolve();
}

void ResolveReceivedMortgages(const PendingState& top) {
  const std::uint8_t receiver = top.second_seat;
  if (!RULE_SeatPlays(receiver)) {
    RULE_PopPendingAndResolve();
    return;
  }
  std::int32_t mask = 0;
  for (int s = 0; s < GAME_SQUARES; ++s)
    if ((lot_bit_table[s] & top.argument) && RULE_Host().lots[s].owner == receiver && RULE_Host().lots[s].mortgaged)
      mask |= lot_bit_table[s];
  // The mask shrinks to the lots that the receiver still holds mortgaged, and the entry goes once
  // none is left. It is written to the stack itself because top is the caller's copy.
  RULE_Host().pending[0].argument = mask;
  if (mask != 0) {
    RULE_Notify(NotifyPromptReceivedLots{.seat = receiver, .lot_mask = mask});
  } else {
    RULE_PopPendingAndResolve();
  }
}

void ResolveRaiseCash(const PendingState& top) {
  if (!RULE_SeatPlays(top.seat)) {
    RULE_Notify(NotifyPromptRaiseCash{.seat = SEAT_NONE, .amount = 0, .own_debt = 0, .creditor = SEAT_NONE});
    RULE_PopPendingAndResolve();
    return;
  }
  std::int32_t debt = 0;
  std::int32_t creditor = SEAT_NONE;
  // A debt of the same seat directly beneath is shown with the prompt. The depth check matters
  // because pending[1] means nothing with a single entry.
  if (Depth() >= 2 && RULE_Host().pending[1].type == PENDING_DEBT && RULE_Host().pending[1].seat == top.seat) {
    debt = RULE_Host().pending[1].argument;
    creditor = RULE_Host().pending[1].second_seat;
  }
  RULE_Notify(NotifyPromptRaiseCash{.seat = top.seat, .amount = top.argument, .own_debt = debt, .creditor = creditor});
}

// The entry's seat field counts the computers still to report, and the save goes ahead when it
// reaches 0.
void ResolveSave(const PendingState& top) {
  RULE_Notify(NotifySaving{.computers_left = top.seat, .requester = top.second_seat});
  if (top.seat != 0) return;
  GameMessage saved;
  saved.code = NOTIFY_SAVED_GAME;
  saved.from = SEAT_HOST;
  saved.to = top.second_seat;
  // The save entry is popped before the game is written, so a loaded game does not resume in the
  // middle of saving. The answer's target was noted beforehand, and top is a copy that outlives
  // the pop.
  RULE_PopPendingAndResolve();
  if (RULE_BuildSavedGame(&RULE_Host(), host_seat_blobs, &saved)) {
    NET_QueueMessage(&saved);
  } else {
    NET_FreeMessageBlob(&saved);
    RULE_Notify(NotifyText{.text = 50, .value1 = 0, .value2 = top.second_seat});
  }
  // The seats' data was collected for this one save and is released whether it succeeded or not.
  RULE_FreeSeatBlobs();
}

}  // namespace

// Returns 0 and changes nothing when the stack is full.
int RULE_PushPending(std::int32_t type, std::uint8_t seat, std::uint8_t second_seat, std::int32_t argument) {
  const int depth = Depth();
  if (depth >= GAME_PENDING) return 0;
  // Shifts from the deep end up, so no entry is overwritten before it has been copied.
  for (int k = depth; k >= 1; --k) {
    RULE_Host().pending[k] = RULE_Host().pending[k - 1];
    MoveSnapshot(k, k - 1);
  }
  RULE_Host().pending_depth = static_cast<std::uint8_t>(depth + 1);
  RULE_Host().pending[0] = PendingState{type, seat, second_seat, argument};
  // The slot may still hold the snapshot of the entry just moved down; the new one starts without
  // any.
  host_snapshot_stack[0].snapshot_valid = 0;
  return 1;
}

// Popping an empty stack puts the lobby there and returns 0, so the stack does not stay without an
// entry.
int RULE_PopPending() {
  const int depth = Depth();
  if (depth < 1) {
    RULE_Host().pending_depth = 0;
    RULE_PushPending(PENDING_LOBBY, 0, 0, 0);
    return 0;
  }
  RULE_Host().pending_depth = static_cast<std::uint8_t>(depth - 1);
  for (int k = 0; k < depth - 1; ++k) {
    RULE_Host().pending[k] = RULE_Host().pending[k + 1];
    MoveSnapshot(k, k + 1);
  }
  RULE_Host().pending[depth - 1] = PendingState{};
  host_snapshot_stack[depth - 1].snapshot_valid = 0;
  return 1;
}

int RULE_PopPendingAndResolve() {
  const int popped = RULE_PopPending();
  RULE_Resolve();
  return popped;
}

// Changes the stage without touching the entries beneath. On an empty stack the depth is raised to
// 1, or the entry would not count.
void RULE_SetTopPending(std::int32_t type, std::uint8_t seat, std::uint8_t second_seat, std::int32_t argument) {
  if (RULE_Host().pending_depth < 1) RULE_Host().pending_depth = 1;
  RULE_Host().pending[0] = PendingState{type, seat, second_seat, argument};
}

void RULE_TakeSnapshot() {
  host_snapshot_stack[0] = RULE_Host();
  // The flag is set after the copy, which would otherwise overwrite it with the live state's own
  // value.
  host_snapshot_stack[0].snapshot_valid = 1;
}

int RULE_PushDebt(std::uint8_t payer, std::uint8_t payee, std::int32_t amount) {
  return RULE_PushPending(PENDING_DEBT, payer, payee, amount);
}

// The entry's seat field becomes the mask of seats still to answer, and the game clock serves as a
// stamp that tells this request from older ones. The code must fit in 8 bits, as it travels in
// second_seat.
void RULE_WaitForAcknowledge(std::int32_t code) {
  RULE_PushPending(PENDING_ACKNOWLEDGE, RULE_PlayingSeatsMask(), static_cast<std::uint8_t>(code),
                   static_cast<std::int32_t>(RULE_Host().game_clock));
  RULE_Resolve();
}

// Resolving goes through a message and not a direct call. It comes from SEAT_HOST, the sender that
// automatic steps such as ResolveAfterMove and ResolveHandOver insist on.
void RULE_Resolve() { NET_Post(ACTION_RESOLVE, SEAT_HOST, SEAT_HOST); }

// An empty stack yields a default entry, so callers can read the type without checking the depth.
PendingState RULE_TopPending() { return Depth() > 0 ? RULE_Host().pending[0] : PendingState{}; }

void RULE_Notify(int code) { NET_Post(code, SEAT_HOST, SEAT_ALL); }

// Returns the current seat when it sent the message and the given type is on top; otherwise it
// refuses and returns SEAT_NONE. When both are wrong, sender_first chooses which refusal is sent.
std::uint8_t RULE_CheckSeatAction(const GameMessage* m, std::int32_t type, bool sender_first) {
  if (!m) return SEAT_NONE;
  const std::uint8_t seat = RULE_CurrentSeat();
  const bool right_sender = seat != SEAT_NONE && m->from == seat;
  const bool right_state = RULE_TopPending().type == type;
  if (!right_sender && (sender_first || right_state)) {
    RULE_RejectSender(m);
    return SEAT_NONE;
  }
  if (!right_state) {
    RULE_RejectWrongState(m);
    return SEAT_NONE;
  }
  return seat;
}

// Checks against the seat named in the top entry, which need not be the one whose turn it is.
bool RULE_CheckSessionSeat(const GameMessage* m, std::int32_t type) {
  const PendingState top = RULE_TopPending();
  if (top.type != type) {
    RULE_RejectWrongState(m);
    return false;
  }
  if (m->from != top.seat) {
    RULE_RejectSender(m);
    return false;
  }
  return true;
}

// These are the stages for which RULE_NextSeat gives an answer.
bool RULE_IsTurnDecision(std::int32_t type) {
  switch (type) {
    case PENDING_ROLL:
    case PENDING_JAIL_ROLL:
    case PENDING_UTILITY_ROLL:
    case PENDING_CARD:
    case PENDING_JAIL_CHOICE:
    case PENDING_INCOME_TAX:
    case PENDING_BUY_OR_AUCTION:
      return true;
    default:
      return false;
  }
}

bool RULE_SeatMayActNow(std::int32_t type) {
  return RULE_IsTurnDecision(type) || type == PENDING_TURN_END || type == PENDING_DEBT ||
         type == PENDING_RECEIVED_MORTGAGES;
}

void RULE_AcceptAction(const GameMessage* m, std::int32_t detail) {
  RULE_Notify(NotifyActionResult{.action = m->code, .accepted = 1, .seat = m->from, .detail = detail});
}

// The count is capped so that a number accepted here stays within the seats array.
bool RULE_IsSeat(int seat) { return seat >= 0 && seat < std::min<int>(RULE_Host().seat_count, GAME_MAX_SEATS); }

bool RULE_SeatPlays(int seat) { return RULE_IsSeat(seat) && RULE_Host().seats[seat].square < SQUARE_OUT; }

// Yields SEAT_NONE while no valid seat is current, as after RULE_ResetGame; callers must test for
// it before using it as an index.
std::uint8_t RULE_CurrentSeat() { return RULE_IsSeat(RULE_Host().current_seat) ? RULE_Host().current_seat : SEAT_NONE; }

std::uint8_t RULE_PlayingSeatsMask() {
  std::uint8_t mask = 0;
  for (int s = 0; s < GAME_MAX_SEATS; ++s)
    if (RULE_SeatPlays(s)) mask |= static_cast<std::uint8_t>(1u << s);
  return mask;
}

// The top entry alone decides what happens. A prompt leaves it in place, so resolving again
// repeats the prompt, while automatic steps replace or pop it and post another resolve.
void RULE_ResolvePending(const GameMessage* m) {
  if (Depth() < 1) {
    // With no entry at all the waiting messages belong to nothing, so they are drained and their
    // blobs freed before a reset is posted.
    GameMessage waiting;
    while (NET_GetMessage(&waiting)) NET_FreeMessageBlob(&waiting);
    NET_Post(ACTION_RESET_GAME, SEAT_HOST, SEAT_ALL);
    return;
  }
  // A copy, because the handlers pop or replace the entry and go on reading its old values.
  const PendingState top = RULE_Host().pending[0];
  switch (top.type) {
    case PENDING_ROLL:
    case PENDING_JAIL_ROLL:
    case PENDING_UTILITY_ROLL:
    case PENDING_CARD:
    case PENDING_JAIL_CHOICE:
    case PENDING_LEAVE_JAIL:
    case PENDING_INCOME_TAX:
    case PENDING_BUY_OR_AUCTION: {
      const std::uint8_t seat = RULE_CurrentSeat();
      if (seat == SEAT_NONE || RULE_Host().seats[seat].square >= SQUARE_OUT) {
        // A decision of a seat that is out is dropped, and the entry beneath takes over.
        RULE_PopPendingAndResolve();
      } else {
        ResolveSeatPrompt(top.type);
      }
      return;
    }
    case PENDING_LOBBY:
      ResolveLobby();
      return;
    case PENDING_AGREE_RULES:
      ResolveAgreeRules();
      return;
    case PENDING_ORDER_ROLL:
      RULE_ResolveOrderRoll();
      return;
    case PENDING_TURN_START:
    case PENDING_MOVE:
      // Nothing to prompt here: these stages wait for another message to move them on.
      return;
    case PENDING_TURN_END:
      RULE_Notify(NOTIFY_PROMPT_END_TURN, SeatValues{.seat = RULE_Host().current_seat});
      return;
    case PENDING_AFTER_MOVE:
      ResolveAfterMove(m);
      return;
    case PENDING_TRADE_EDIT:
      RULE_SendTradeState();
      // The first resolve asks the seats to confirm that the trade is open. That request lies on
      // top until it is answered; then this entry is resolved again and names the editor.
      if (!ack_requested) {
        ack_requested = 1;
        RULE_WaitForAcknowledge(NOTIFY_TRADE_OPEN);
      } else {
        RULE_Notify(NotifyTradeEditor{.editor = top.second_seat});
      }
      return;
    case PENDING_TRADE_REVIEW:
      ResolveTradeReview(top);
      return;
    case PENDING_TRADE_CLOSE:
      ResolveTradeClose(m);
      return;
    case PENDING_AUCTION:
      RULE_Notify(NotifyAuctionBid{.high_bidder = RULE_Host().auction_high_bidder,
                                   .bid = RULE_Host().auction_high_bid,
                                   .lot = RULE_Host().auction_lot,
                                   .bidders_mask = RULE_AuctionBiddersMask()});
      // The bid notice goes out on each resolve, the request to acknowledge just once.
      if (!ack_requested) {
        ack_requested = 1;
        RULE_WaitForAcknowledge(NOTIFY_AUCTION_BID);
      }
      return;
    case PENDING_BUILDING_AUCTION_OFFER:
      // The countdown was set when the offer was made; asking again only repeats the notice.
      RULE_Notify(NotifyBuildingShortage{.seat = top.seat,
                                         .lot = top.second_seat,
                                         .left = top.argument,
                                         .step = RULE_Host().auction_steps,
                                         .mask = RULE_BuildersMask(top.argument > 0)});
      return;
    case PENDING_DEBT:
      ResolveDebt(top);
      return;
    case PENDING_HAND_OVER_LOTS:
      ResolveHandOver(m, top);
      return;
    case PENDING_RECEIVED_MORTGAGES:
      ResolveReceivedMortgages(top);
      return;
    case PENDING_GAME_OVER:
      RULE_Notify(NotifyGameOver{.winner = top.seat, .worth = top.argument});
      return;
    case PENDING_RAISE_CASH:
      ResolveRaiseCash(top);
      return;
    case PENDING_HOTEL_BREAKUP: {
      std::int32_t houses = 0;
      // Levels below hotel_level are houses: if that is 5, a lot at level 4 counts 4 and a lot at
      // level 5 counts none. With 35 houses standing and 32 in the bank's stock, houses_over is 3.
      for (const LotState& lot : RULE_Host().lots)
        if (lot.level < RULE_Host().rules.hotel_level) houses += lot.level;
      RULE_Notify(NotifyPromptBreakUp{.seat = top.seat, .houses_over = houses - RULE_Host().rules.bank_houses});
      return;
    }
    case PENDING_PLACE_BUILDING: {
      const std::int32_t mask = RULE_PlaceableLotsMask();
      // A building with no lot to go to, or whose seat is out, would block the game, so the entry
      // is dropped.
      if (!RULE_SeatPlays(top.seat) || mask == 0) {
        RULE_PopPendingAndResolve();
      } else {
        RULE_Notify(NotifyPromptPlaceBuilding{.seat = top.seat, .building = top.argument, .lot_mask = mask});
      }
      return;
    }
    case PENDING_SAVE:
      ResolveSave(top);
      return;
    case PENDING_PAUSED:
      RULE_Notify(NOTIFY_PAUSED);
      return;
    case PENDING_ACKNOWLEDGE:
      RULE_Notify(NotifyAckRequest{.seats_mask = top.seat, .stamp = top.argument, .code = top.second_seat});
      // An empty mask means that nobody is left to wait for, be it after the last answer or
      // because no seat was playing when it was asked.
      if (top.seat == 0) RULE_PopPendingAndResolve();
      return;
    default:
      // An unknown type cannot be continued, so the host resets the game.
      NET_Post(ACTION_RESET_GAME, SEAT_HOST, SEAT_HOST);
      return;
  }
}

void RULE_Acknowledge(const GameMessage* m) {
  const auto action = GAME_Read<ActionAcknowledge>(*m);
  // The sender must be a seat before its number is used as a bit below.
  if (!RULE_SenderIsSeat(m)) {
    RULE_RejectSender(m);
    return;
  }
  // Each request sent again during a wait is answered again, so a seat's
  // answers can outlive the wait: like a stale stamp, they do nothing. A
  // refusal would prompt the decision on top once more.
  if (RULE_TopPending().type != PENDING_ACKNOWLEDGE || Depth() < 1) return;
  PendingState& top = RULE_Host().pending[0];
  const auto bit = static_cast<std::uint8_t>(1u << m->from);
  // Ignores answers to an earlier request and second answers from a seat whose bit is already
  // cleared.
  if (action.stamp != top.argument || !(top.seat & bit)) return;
  // With a mask of 7, an answer from seat 1 leaves 5. The answer that empties the mask posts the
  // resolve that pops the entry.
  top.seat = static_cast<std::uint8_t>(top.seat & ~bit);
  if (top.seat == 0) RULE_Resolve();
}
