/*
 * Carries a turn on the host from the dice to the next seat, and the game to its end. Handlers
 * check the sender and the top pending state, change the game state, then either post a follow-up
 * action to the host or rework the pending stack and resolve it. A roll sets the move state and
 * posts a move, the move posts a landing, and the landing leads to rent, a purchase, a card, a tax
 * or jail. Cards that move the seat rejoin that path, and the card stays recorded so the rent
 * calculation can apply its special terms. The dice, the separate utility dice and the jail
 * counter are shared between these steps.
 */
#include "game/rules/RuleTurn.h"

#include <algorithm>

#include "game/core/MessageViews.h"
#include "game/rules/Cards.h"
#include "game/core/MessageCodes.h"
#include "game/core/GameState.h"
#include "game/core/Net.h"
#include "game/rules/RuleBuild.h"
#include "game/rules/RuleMoney.h"
#include "game/rules/RuleNewGame.h"
#include "game/rules/RulePending.h"
#include "game/rules/RuleSeats.h"
#include "game/rules/Rules.h"
#include "game/rules/RuleState.h"

namespace {

constexpr int TEXT_OFF_BOARD = 8;
constexpr int TEXT_JAIL_REFUSED = 10;  // + the choice
constexpr int TEXT_FINE_ABOVE_CASH = 11;
constexpr int TEXT_CARD_WITHOUT_EFFECT = 22;
constexpr int TEXT_TAX = 40;
constexpr int TEXT_IMMUNITY_USED = 56;
constexpr int TEXT_GAME_OVER_WORTH = 57;
constexpr int TEXT_GAME_OVER_TIME = 58;
constexpr int TEXT_GAME_OVER_BANKRUPTCIES = 59;
constexpr int TEXT_DEBUG_ACTION = 63;
constexpr int TEXT_REPAIRS = 64;
constexpr int TEXT_FUTURE_RENT_USED = 75;
constexpr int TEXT_POT_PAID = 79;
// The squares that are neither lots nor card squares.
constexpr int kSquareStart = 0, kSquareIncomeTax = 4, kSquareJailCorner = 10, kSquareFreeParking = 20,
              kSquareGoToJail = 30, kSquareLuxuryTax = 38;

// Moves travel as messages from the host to itself, and the move handlers refuse any other sender.
// The move state must be on top of the stack by the time the message is handled.
void PostMove(int code, int destination) { NET_Post(code, SEAT_HOST, SEAT_HOST, ActionMove{destination}); }

void PostLand() { PostMove(ACTION_LAND, 0); }

int DeckAt(int square) {
  return square >= 0 && square < GAME_SQUARES && lot_info_table[square].kind == SQUARE_DECK2_CARD ? 1 : 0;
}

// Looks at the card without drawing it, so a move message can announce it ahead of the draw.
// Returns 0 for squares without cards and for an empty deck.
std::uint8_t TopCardAt(int square) {
  if (square < 0 || square >= GAME_SQUARES) return 0;
  const int kind = lot_info_table[square].kind;
  if (kind != SQUARE_DECK1_CARD && kind != SQUARE_DECK2_CARD) return 0;
  const CardDeck& deck = RULE_Host().decks[kind == SQUARE_DECK2_CARD ? 1 : 0];
  return deck.count > 0 ? deck.cards[0] : 0;
}

void PaySalary(std::uint8_t seat, bool doubled) {
  RULE_Notify(NOTIFY_PASSED_GO, SeatValues{.seat = seat});
  // Doubling is done in 64 bits and capped, so a very large salary setting cannot overflow into a
  // negative payment.
  const std::int64_t salary = static_cast<std::int64_t>(RULE_Host().rules.salary) * (doubled ? 2 : 1);
  RULE_TransferCash(SEAT_HOST, seat, static_cast<std::int32_t>(std::min<std::int64_t>(salary, INT32_MAX)), 1);
}

// The move handlers' shared checks; the current seat, or SEAT_NONE after a refusal.
std::uint8_t CheckMove(const GameMessage* m, int last_square) {
  const auto action = GAME_Read<ActionMove>(*m);
  if (m->from != SEAT_HOST) {
    RULE_RejectSender(m);
    return SEAT_NONE;
  }
  const std::uint8_t seat = RULE_CurrentSeat();
  // The move state stays on top through the move, because RULE_LandOnSquare requires it too.
  // last_square is 39 for moves along the board and SQUARE_JAIL for direct ones.
  if (RULE_TopPending().type != PENDING_MOVE || seat == SEAT_NONE || action.destination < 0 ||
      action.destination > last_square) {
    RULE_RejectWrongState(m);
    return SEAT_NONE;
  }
  return seat;
}

// The current state is popped before the debt is pushed; the other way round the pop would remove
// the debt. What is paid to the host also feeds the free parking pot.
void Pay(std::uint8_t seat, std::int32_t amount) {
  RULE_PopPending();
  RULE_PushDebtAndResolve(seat, SEAT_HOST, amount);
  RULE_AddToFreeParking(amount);
}

void Collect(std::uint8_t seat, std::int32_t amount) {
  RULE_TransferCash(SEAT_HOST, seat, amount, 1);
  RULE_PopPendingAndResolve();
}

// Every other seat on the board, nearest before the current seat first, owes
// (or is owed) 50; the seat after the current one is settled first.
void CollectFromOthers(std::uint8_t seat, bool seat_pays, std::int32_t amount) {
  RULE_PopPending();
  const int count = RULE_SeatCount();
  // With 4 seats and seat 1 moving, debts are pushed for seats 0, 3 and 2, so seat 2 is on top and
  // settles first.
  for (int step = 1; step < count; ++step) {
    const auto other = static_cast<std::uint8_t>((seat - step + count) % count);
    if (!RULE_SeatPlays(other)) continue;
    if (seat_pays) {
      RULE_PushDebt(seat, other, amount);
    } else {
      RULE_PushDebt(other, seat, amount);
    }
  }
  RULE_Resolve();
}

void Repairs(std::uint8_t seat, int per_house, int per_hotel) {
  int houses = 0;
  int hotels = 0;
  RULE_CountBuildings(&RULE_Host(), seat, &houses, &hotels);
  // For example, 3 houses at 25 and 1 hotel at 100 make 175.
  const std::int32_t total = houses * per_house + hotels * per_hotel;
  RULE_PopPending();
  RULE_PushDebtAndResolve(seat, SEAT_HOST, total);
  RULE_AddToFreeParking(total);
  RULE_Notify(NotifyText{.text = TEXT_REPAIRS, .value1 = total, .value2 = seat, .value3 = houses, .value4 = hotels});
}

// A negative receiver matches a deal held by anyone. The first match in table order is returned as
// a pointer into the live table, so RULE_UseDeal changes the record itself.
DealRecord* FindDeal(std::int32_t kind, int lot, int receiver) {
  for (DealRecord& deal : RULE_Host().deals) {
    if (deal.receiver == SEAT_NONE || deal.deal_kind != kind || !(deal.lot_mask & lot_bit_table[lot])) continue;
    if (receiver >= 0 && deal.receiver != receiver) continue;
    return &deal;
  }
  return nullptr;
}

}  // namespace

void RULE_RollDice(const GameMessage* m) {
  if (!m) return;
  const std::int32_t type = RULE_TopPending().type;
  // Four states share this handler; type is read once here because the switch below replaces or
  // pops the state.
  if (type != PENDING_ORDER_ROLL && type != PENDING_ROLL && type != PENDING_JAIL_ROLL && type != PENDING_UTILITY_ROLL) {
    RULE_RejectWrongState(m);
    return;
  }
  const std::uint8_t seat = RULE_CurrentSeat();
  if (seat == SEAT_NONE || m->from != seat) {
    RULE_RejectSender(m);
    return;
  }
  std::uint8_t roll[2];
  // Chosen dice need the debug rule. Without it the same message falls through to an ordinary
  // random roll.
  if (m->code == ACTION_ROLL_CHOSEN && RULE_Host().rules.debug_actions) {
    const auto chosen = GAME_Read<ActionRollChosen>(*m);
    roll[0] = static_cast<std::uint8_t>(std::clamp(chosen.die0, 1, 6));
    roll[1] = static_cast<std::uint8_t>(std::clamp(chosen.die1, 1, 6));
    RULE_Notify(NotifyText{.text = TEXT_DEBUG_ACTION, .value1 = 0, .value2 = m->from});
  } else {
    // Each ordinary roll uses the pair drawn at the previous one and then draws the next. A first
    // die of 0 means nothing has been drawn yet, so this roll draws its own pair.
    if (RULE_Host().next_dice[0] == 0) {
      RULE_DrawDicePair(roll);
    } else {
      roll[0] = RULE_Host().next_dice[0];
      roll[1] = RULE_Host().next_dice[1];
    }
    RULE_DrawDicePair(RULE_Host().next_dice);
  }
  const bool doubles = roll[0] == roll[1];
  const int total = roll[0] + roll[1];
  RULE_AcceptAction(m);
  RULE_Notify(NotifyDice{.die0 = roll[0], .die1 = roll[1], .seat = seat});
  SeatRecord& s = RULE_Host().seats[seat];
  switch (type) {
    case PENDING_ROLL:
      RULE_Host().dice[0] = roll[0];
      RULE_Host().dice[1] = roll[1];
      if (doubles) RULE_Host().doubles_count += 1;
      // Set before posting, because CheckMove refuses a move without this state on top.
      RULE_SetTopPending(PENDING_MOVE, 0, 0, 0);
      // The third doubles sends the seat to jail instead of moving it. The direct move pays no
      // salary, as its destination is not square 0.
      if (RULE_Host().doubles_count >= 3) {
        PostMove(ACTION_MOVE_DIRECT, SQUARE_JAIL);
      } else {
        PostMove(ACTION_MOVE_FORWARD, RULE_ForwardSquare(std::min(s.square, 39), total));
      }
      break;
    case PENDING_JAIL_ROLL:
      RULE_Host().dice[0] = roll[0];
      RULE_Host().dice[1] = roll[1];
      // Tells the landing on the jail corner to carry the seat on by these dice instead of ending
      // the move there.
      RULE_Host().rolled_in_jail = 1;
      if (doubles) {
        RULE_SetTopPending(PENDING_LEAVE_JAIL, 0, 0, 0);
        RULE_Resolve();
      } else if (RULE_Host().rules.jail_rolls != 0 && s.jail_turns < RULE_Host().rules.jail_rolls) {
        // A failed roll with attempts left ends the jail roll. jail_turns already counts the turn
        // that brought the seat to jail, so with jail_rolls 3 it reads 1, 2 and 3 on successive
        // rolls, and the third failure goes to the branch below.
        RULE_PopPendingAndResolve();
      } else {
        // 99 marks that only paying is left: RULE_JailChoice refuses both another roll and a card
        // at this value. With jail_rolls 0 the first failure already leads here.
        s.jail_turns = 99;
        RULE_SetTopPending(PENDING_JAIL_CHOICE, 0, 0, 0);
        RULE_Resolve();
      }
      break;
    case PENDING_UTILITY_ROLL:
      RULE_Host().utility_dice[0] = roll[0];
      RULE_Host().utility_dice[1] = roll[1];
      // The second pass through RULE_ChargeRent finds the utility dice filled in and charges the
      // rent. These dice are kept apart from the turn's own, so they do not affect doubles.
      RULE_PopPending();
      RULE_ChargeRent();
      RULE_Resolve();
      break;
    default:  // PENDING_ORDER_ROLL
      RULE_Host().dice[0] = roll[0];
      RULE_Host().dice[1] = roll[1];
      RULE_AddOrderRoll(seat, total);
      // In this state pending seat is a set of bits for the seats still to roll. When seat 2
      // rolls, 7 becomes 3, leaving seats 0 and 1.
      RULE_Host().pending[0].seat = static_cast<std::uint8_t>(RULE_Host().pending[0].seat & ~(1u << seat));
      RULE_Resolve();
      break;
  }
}

void RULE_MoveForward(const GameMessage* m) {
  if (!m) return;
  const auto action = GAME_Read<ActionMove>(*m);
  const std::uint8_t seat = CheckMove(m, 39);
  if (seat == SEAT_NONE) return;
  SeatRecord& s = RULE_Host().seats[seat];
  const int destination = action.destination;
  // Sent before the record changes, since it reports the old square and whether this is the seat's
  // first move.
  RULE_Notify(NOTIFY_MOVE_FORWARD, MoveValues{.destination = destination,
                                              .origin = s.square,
                                              .seat = seat,
                                              .top_card = TopCardAt(destination),
                                              .first_move = s.has_moved ? 0 : 1});
  s.has_moved = 1;
  // A destination at or below the current square means the seat went past the start: from 35 to 3
  // it earns the salary. The doubled salary needs an exact stop on square 0.
  if (s.square >= destination) PaySalary(seat, RULE_Host().rules.double_salary && destination == 0);
  s.square = destination;
  PostLand();
}

void RULE_MoveDirect(const GameMessage* m) {
  if (!m) return;
  const auto action = GAME_Read<ActionMove>(*m);
  const std::uint8_t seat = CheckMove(m, SQUARE_JAIL);
  if (seat == SEAT_NONE) return;
  SeatRecord& s = RULE_Host().seats[seat];
  const int destination = action.destination;
  RULE_Notify(NOTIFY_MOVE_DIRECT, MoveValues{.destination = destination, .origin = s.square, .seat = seat});
  // A direct move pays only when it ends on the start square; other squares may be skipped over
  // without salary, as on the way to jail.
  if (destination == 0) PaySalary(seat, RULE_Host().rules.double_salary != 0);
  s.square = destination;
  PostLand();
}

void RULE_MoveBackward(const GameMessage* m) {
  if (!m) return;
  const auto action = GAME_Read<ActionMove>(*m);
  const std::uint8_t seat = CheckMove(m, 39);
  if (seat == SEAT_NONE) return;
  SeatRecord& s = RULE_Host().seats[seat];
  const int destination = action.destination;
  RULE_Notify(
      NOTIFY_MOVE_BACK,
      MoveValues{.destination = destination, .origin = s.square, .seat = seat, .top_card = TopCardAt(destination)});
  // Going backward earns no salary, not even when the seat stops on square 0.
  s.square = destination;
  PostLand();
}

void RULE_LandOnSquare(const GameMessage* m) {
  if (!m) return;
  if (m->from != SEAT_HOST) {
    RULE_RejectSender(m);
    return;
  }
  if (RULE_TopPending().type != PENDING_MOVE) {
    RULE_RejectWrongState(m);
    return;
  }
  const std::uint8_t seat = RULE_CurrentSeat();
  RULE_ReportLobbyStatus(0, seat);
  // Without a current seat the square reads as SQUARE_OUT, so the check below returns before
  // SEAT_NONE could be used as an index.
  const int square = seat != SEAT_NONE ? RULE_Host().seats[seat].square : SQUARE_OUT;
  if (square < 0 || square > SQUARE_JAIL) {
    RULE_Notify(NotifyText{.text = TEXT_OFF_BOARD, .value1 = 0, .value2 = seat, .value3 = square});
    RULE_PopPendingAndResolve();
    return;
  }
  const HouseRules& rules = RULE_Host().rules;
  SeatRecord& s = RULE_Host().seats[seat];
  const int kind = lot_info_table[square].kind;
  if (kind == SQUARE_DECK1_CARD || kind == SQUARE_DECK2_CARD) {
    // The card is not drawn yet; that happens in RULE_ApplyCard when the seat acts on this state.
    RULE_SetTopPending(PENDING_CARD, 0, 0, 0);
    RULE_Resolve();
    return;
  }
  switch (square) {
    case kSquareStart:
      RULE_PopPendingAndResolve();
      return;
    case kSquareIncomeTax:
      // A percentage of 0 means there is nothing to choose, so the fixed tax is charged straight
      // away.
      if (rules.income_tax_percent != 0) {
        RULE_SetTopPending(PENDING_INCOME_TAX, 0, 0, 0);
        RULE_Resolve();
      } else {
        Pay(seat, rules.income_tax_fixed);
        RULE_Notify(NotifyText{.text = TEXT_TAX, .value1 = rules.income_tax_fixed, .value2 = seat});
      }
      return;
    case kSquareJailCorner:
      if (RULE_Host().rolled_in_jail == 0) {
        RULE_PopPendingAndResolve();
      } else {
        // The seat got here by leaving jail after a roll, so it moves on with that roll: 3 and 3
        // take it 6 squares past the corner.
        PostMove(ACTION_MOVE_FORWARD, RULE_ForwardSquare(kSquareJailCorner, RULE_Host().dice[0] + RULE_Host().dice[1]));
      }
      return;
    case kSquareFreeParking:
      if (rules.free_parking) {
        const std::int32_t pot = RULE_Host().parking_pot;
        RULE_TransferCash(SEAT_HOST, seat, pot, 1);
        RULE_Notify(NotifyText{.text = TEXT_POT_PAID, .value1 = pot, .value2 = seat});
        // The pot is emptied after the payout and before the seed is added, so the next seat to
        // stop here finds the seed plus whatever has come in since.
        RULE_Host().parking_pot = 0;
        RULE_AddToFreeParking(rules.pot_seed);
      }
      RULE_PopPendingAndResolve();
      return;
    case kSquareGoToJail:
      // The move state is still on top, so the posted move is valid and its own landing finishes
      // in the jail case below.
      PostMove(ACTION_MOVE_DIRECT, SQUARE_JAIL);
      return;
    case kSquareLuxuryTax:
      Pay(seat, rules.luxury_tax);
      return;
    case SQUARE_JAIL:
      // Starts a new stay with a fresh count, which also removes a 99 left by an earlier one.
      s.jail_turns = 0;
      RULE_PopPendingAndResolve();
      return;
    default:
      break;
  }
  const std::uint8_t owner = RULE_Host().lots[square].owner;
  if (owner < GAME_MAX_SEATS) {
    // Popped first, because RULE_ChargeRent may push a debt or a utility roll that has to end up
    // on top.
    RULE_PopPending();
    RULE_ChargeRent();
    RULE_Resolve();
  } else if (owner == SEAT_NONE) {
    RULE_SetTopPending(PENDING_BUY_OR_AUCTION, 0, 0, 0);
    RULE_Resolve();
  } else {
    // The owner is neither a seat nor SEAT_NONE, so there is nobody to pay and nothing to buy.
    RULE_PopPendingAndResolve();
  }
}

// Works out the rent for the square the current seat stands on, then lets deals redirect or cancel
// it. A utility reached by card takes two passes: the first may only ask for a roll, and
// RULE_RollDice calls this again with the result.
void RULE_ChargeRent() {
  const std::uint8_t payer = RULE_CurrentSeat();
  if (payer == SEAT_NONE) return;
  const int square = RULE_Host().seats[payer].square;
  if (square < 0 || square > 39) return;
  const LotState& lot = RULE_Host().lots[square];
  const LotInfo& info = lot_info_table[square];
  const std::uint8_t owner = lot.owner;
  // A seat owes no rent on its own lot, whatever deals cover it.
  if (owner == payer) {
    // Cleared so that the card's special terms cannot carry over to a later landing.
    RULE_Host().card_in_effect = 0;
    return;
  }
  std::int64_t rent = 0;
  bool needs_roll = false;
  // A mortgaged lot earns no rent, but the deals covering it are still looked up and used below.
  if (!lot.mortgaged) {
    int group = 0;
    int owned = 0;
    for (int q = 0; q < GAME_SQUARES; ++q) {
      if (lot_info_table[q].kind != info.kind) continue;
      ++group;
      // Mortgaged lots count towards the owner's holdings only under the house rule. Without it,
      // one mortgaged lot is enough to stop the doubling for a full group.
      if (RULE_Host().lots[q].owner == owner && (!RULE_Host().lots[q].mortgaged || RULE_Host().rules.count_mortgaged))
        ++owned;
    }
    if (info.kind < SQUARE_RAILWAY) {
      rent = info.rent[std::min<int>(lot.level, 5)];
      // Doubling applies to the unbuilt lot only; a lot with buildings takes its rent from the
      // table as it is, even in a full group.
      if (lot.level == 0 && owned == group) rent *= 2;
    } else if (info.kind == SQUARE_RAILWAY) {
      // Here the rent table is indexed by the number of railways owned, not by building level.
      rent = info.rent[std::min(owned, 5)];
      if (CARD_Effect(RULE_Host().card_in_effect).kind == CARD_MOVE_NEAREST_RAILWAY) {
        RULE_Host().card_in_effect = 0;
        rent *= 2;
      }
    } else if (CARD_Effect(RULE_Host().card_in_effect).kind == CARD_MOVE_NEAREST_UTILITY) {
      // A first utility die of 0 means the roll has not been made yet.
      if (RULE_Host().utility_dice[0] == 0) {
        needs_roll = true;
        rent = 1;  // due; the amount waits for the roll
      } else {
        RULE_Host().card_in_effect = 0;
        // The card's terms are always ten times the roll, however many utilities are owned: 4 and
        // 3 make 70. The dice are then zeroed so the next such card asks for a new roll.
        rent = 10 * (RULE_Host().utility_dice[0] + RULE_Host().utility_dice[1]);
        RULE_Host().utility_dice[0] = RULE_Host().utility_dice[1] = 0;
      }
    } else {
      // An ordinary landing uses the dice that moved the seat: 4 and 3 cost 28 with one utility
      // owned and 70 with more.
      rent = (owned > 1 ? 10 : 4) * (RULE_Host().dice[0] + RULE_Host().dice[1]);
    }
  }
  DealRecord* future_rent = FindDeal(DEAL_FUTURE_RENT, square, -1);
  // A future rent deal puts its receiver in the owner's place. If that receiver is the payer,
  // nothing is due and no immunity is looked up, so none is used up.
  const std::uint8_t payee = future_rent ? static_cast<std::uint8_t>(future_rent->receiver) : owner;
  DealRecord* immunity = payer != payee ? FindDeal(DEAL_IMMUNITY, square, payer) : nullptr;
  const std::int32_t amount = immunity || payer == payee
                                  ? 0
                                  : static_cast<std::int32_t>(std::min<std::int64_t>(rent, INT32_MAX));
  if (needs_roll && amount > 0) {
    // Returning here leaves the card and the deals untouched for the second pass, which is the one
    // that charges the rent and uses the deals.
    RULE_PushPending(PENDING_UTILITY_ROLL, 0, 0, 0);
    return;
  }
  // An immunity or the payer's own rent deal made the roll unnecessary, so the card is finished
  // without it.
  if (needs_roll) RULE_Host().card_in_effect = 0;
  if (amount > 0) {
    RULE_Notify(NotifyText{.text = TEXT_RENT, .value1 = amount, .value2 = payee, .value3 = square});
    RULE_PushDebt(payer, payee, amount);
    RULE_Host().lots[square].rent_collected += amount;
  }
  if (future_rent) {
    // Saved first, because the last use resets receiver to SEAT_NONE. The uses field survives and
    // can still be read for the message.
    const std::int32_t receiver = future_rent->receiver;
    RULE_UseDeal(future_rent, square);
    RULE_Notify(NotifyText{.text = TEXT_FUTURE_RENT_USED,
                           .value1 = receiver,
                           .value2 = owner,
                           .value3 = square,
                           .value4 = future_rent->uses});
  }
  if (immunity) {
    RULE_UseDeal(immunity, square);
    RULE_Notify(NotifyText{
        .text = TEXT_IMMUNITY_USED, .value1 = payer, .value2 = payee, .value3 = square, .value4 = immunity->uses});
  }
}

// Counts off one use and frees the record when none is left. A count of zero or less also ends
// here, since it is held at 0.
void RULE_UseDeal(DealRecord* deal, int square) {
  if (!deal) return;
  deal->uses = std::max(deal->uses - 1, 0);
  // Clients are told while the receiver is still set; freeing the record first would announce
  // SEAT_NONE.
  RULE_Notify(deal->deal_kind == DEAL_IMMUNITY ? NOTIFY_IMMUNITY_DEAL : NOTIFY_RENT_DEAL,
              DealValues{.receiver = deal->receiver,
                         .uses = deal->uses,
                         .square = square,
                         .grantor = deal->grantor,
                         .lot_mask = deal->lot_mask});
  if (deal->uses == 0) deal->receiver = SEAT_NONE;
}

void RULE_JailChoice(const GameMessage* m) {
  const auto action = GAME_Read<ActionJailChoice>(*m);
  const std::uint8_t seat = RULE_CheckSeatAction(m, PENDING_JAIL_CHOICE);
  if (seat == SEAT_NONE) return;
  const SeatRecord& s = RULE_Host().seats[seat];
  const std::int32_t fine = RULE_Host().rules.jail_fine;
  // A seat holding both cards uses the one from deck 0 first.
  const int holds = RULE_Host().decks[0].jail_card_holder == seat   ? 0
                    : RULE_Host().decks[1].jail_card_holder == seat ? 1
                                                                    : -1;
  switch (action.choice) {
    case JAIL_CHOICE_ROLL:
      if (s.jail_turns > 98) break;
      RULE_AcceptAction(m, JAIL_CHOICE_ROLL);
      RULE_SetTopPending(PENDING_JAIL_ROLL, 0, 0, 0);
      RULE_Resolve();
      return;
    case JAIL_CHOICE_PAY:
      RULE_AcceptAction(m, JAIL_CHOICE_PAY);
      // Too little cash does not block the choice. The seat is only told, and the fine becomes a
      // debt like any other.
      if (s.cash < fine)
        RULE_Notify(NotifyText{.text = TEXT_FINE_ABOVE_CASH, .value1 = fine, .value2 = seat, .value3 = s.cash});
      // Leaving jail is set first and the debt pushed over it, so the fine has to be dealt with
      // before the seat leaves.
      RULE_SetTopPending(PENDING_LEAVE_JAIL, 0, 0, 0);
      RULE_PushDebtAndResolve(seat, SEAT_HOST, fine);
      RULE_AddToFreeParking(fine);
      return;
    case JAIL_CHOICE_CARD:
      if (s.jail_turns >= 99 || holds < 0) break;
      RULE_AcceptAction(m, JAIL_CHOICE_CARD);
      RULE_MoveJailCard(seat, SEAT_NONE, holds);
      RULE_SetTopPending(PENDING_LEAVE_JAIL, 0, 0, 0);
      RULE_Resolve();
      return;
    default:
      break;
  }
  // Refused choices end up here with the jail choice still on top of the stack, so the seat can
  // choose again.
  RULE_Notify(NotifyActionResult{.action = m->code, .accepted = 0, .seat = m->from});
  RULE_Resolve();
  if (action.choice >= 0 && action.choice <= 2)
    RULE_Notify(
        NotifyText{.text = TEXT_JAIL_REFUSED + action.choice, .value1 = fine, .value2 = seat, .value3 = s.cash});
}

// Passes a card between the deck and the seats, with SEAT_NONE standing for the deck on either
// side. It fails without changing anything if from is not the recorded holder.
bool RULE_MoveJailCard(std::uint8_t from, std::uint8_t to, int deck) {
  if (to > 5) to = SEAT_NONE;
  if (from > 5) from = SEAT_NONE;
  if (deck < 0 || deck >= GAME_DECKS) return false;
  CardDeck& d = RULE_Host().decks[deck];
  if (d.jail_card_holder != from) return false;
  if (to == SEAT_NONE) CARD_ReturnCard(&RULE_Host(), deck == 0 ? CARD_DECK0_JAIL : CARD_DECK1_JAIL);
  d.jail_card_holder = to;
  // A card that changes hands or is used also drops out of any open trade.
  d.jail_card_receiver = SEAT_NONE;
  RULE_Notify(NotifyJailCardHolder{.holder = to, .deck = deck});
  return true;
}

void RULE_ApplyCard(const GameMessage* m) {
  const std::uint8_t seat = RULE_CheckSeatAction(m, PENDING_CARD);
  if (seat == SEAT_NONE) return;
  const int square = RULE_Host().seats[seat].square;
  const int deck = DeckAt(square);
  const std::uint8_t card = deck == 1 ? CARD_DrawDeck2(&RULE_Host()) : CARD_DrawDeck1(&RULE_Host());
  RULE_AcceptAction(m);
  RULE_Notify(NOTIFY_CARD_DRAWN, CardValues{.seat = seat, .deck = deck, .card = card});
  // Recorded before the move is posted, because RULE_ChargeRent reads it after the landing to
  // apply the nearest railway or utility terms.
  RULE_Host().card_in_effect = card;
  int destination = 0;
  const int move = RULE_CardMove(card, square, &destination);
  if (move != 0) {
    // The card state becomes a move state, which the posted move needs to pass CheckMove.
    RULE_SetTopPending(PENDING_MOVE, 0, 0, 0);
    PostMove(move == NOTIFY_MOVE_DIRECT ? ACTION_MOVE_DIRECT
             : move == NOTIFY_MOVE_BACK ? ACTION_MOVE_BACK
                                        : ACTION_MOVE_FORWARD,
             destination);
  } else {
    const CardEffect effect = CARD_Effect(card);
    switch (effect.kind) {
      case CARD_COLLECT:
        Collect(seat, effect.amount);
        break;
      case CARD_PAY:
        Pay(seat, effect.amount);
        break;
      case CARD_PAY_EACH_OTHER:
        CollectFromOthers(seat, true, effect.amount);
        break;
      case CARD_COLLECT_FROM_EACH:
        CollectFromOthers(seat, false, effect.amount);
        break;
      case CARD_REPAIRS:
        Repairs(seat, effect.amount, effect.per_hotel);
        break;
      case CARD_GET_OUT_OF_JAIL:
        RULE_MoveJailCard(SEAT_NONE, seat, deck);
        RULE_PopPendingAndResolve();
        // Returning early skips the call below that puts the card back, so it stays out of the
        // deck until RULE_MoveJailCard gives it up.
        return;  // kept by the seat, not returned
      default:
        RULE_Notify(NotifyText{.text = TEXT_CARD_WITHOUT_EFFECT, .value1 = card, .value2 = seat, .value3 = square});
        RULE_PopPendingAndResolve();
        break;
    }
  }
  // Other cards go back at once, even if their move is still to come; card_in_effect keeps the
  // number for the rent.
  CARD_ReturnCard(&RULE_Host(), card);
}

void RULE_ChooseIncomeTax(const GameMessage* m) {
  const auto action = GAME_Read<ActionIncomeTax>(*m);
  const std::uint8_t seat = RULE_CheckSeatAction(m, PENDING_INCOME_TAX, true);
  if (seat == SEAT_NONE) return;
  if (action.choice != INCOME_TAX_FIXED && action.choice != INCOME_TAX_PERCENT) {
    RULE_RejectWrongState(m);
    return;
  }
  std::int64_t tax = RULE_Host().rules.income_tax_fixed;
  // Rounded to the nearest unit: a worth of 1235 at 10 percent gives (12350 + 50) / 100 = 124. A
  // negative worth is raised to a tax of 0 by the clamp below.
  if (action.choice == INCOME_TAX_PERCENT)
    tax = (RULE_SeatWorth(RULE_Host(), seat, false) * RULE_Host().rules.income_tax_percent + 50) / 100;
  const auto amount = static_cast<std::int32_t>(std::clamp<std::int64_t>(tax, 0, INT32_MAX));
  RULE_AcceptAction(m, action.choice);
  Pay(seat, amount);
  RULE_Notify(NotifyText{.text = TEXT_TAX, .value1 = amount, .value2 = seat});
}

void RULE_EndTurn(const GameMessage* m) {
  const auto action = GAME_Read<ActionEndTurn>(*m);
  const std::uint8_t seat = RULE_CheckSeatAction(m, PENDING_TURN_END, true);
  if (seat == SEAT_NONE) return;
  SeatRecord& s = RULE_Host().seats[seat];
  // Counts turns ended in jail, including the one that sent the seat there. The limit keeps the
  // counter from passing 255.
  if (s.square == SQUARE_JAIL && s.jail_turns < 255) s.jail_turns += 1;
  const int count = RULE_SeatCount();
  // Looks for the next seat still on the board, wrapping from the last to 0. The final step comes
  // back to the seat itself, so it can follow itself when all others are out.
  for (int step = 1; step <= count; ++step) {
    const int next = (seat + step) % count;
    if (RULE_Host().seats[next].square <= SQUARE_JAIL) {
      RULE_Host().current_seat = static_cast<std::uint8_t>(next);
      break;
    }
  }
  int out = 0;
  for (int q = 0; q < count; ++q)
    if (RULE_Host().seats[q].square > SQUARE_JAIL) ++out;
  const HouseRules& rules = RULE_Host().rules;
  // The game stops at the bankruptcy limit, at the time limit, or when at most one seat is left. A
  // limit of 0 switches that rule off. This is tested only at the end of a turn, so a turn under
  // way is played out.
  if ((rules.bankruptcy_limit != 0 && out >= rules.bankruptcy_limit) ||
      (rules.time_limit != 0 && RULE_Host().game_clock >= rules.time_limit) || count - out <= 1) {
    RULE_EndGame();
    return;
  }
  RULE_AcceptAction(m, action.echo);
  RULE_SetTopPending(PENDING_TURN_START, 0, 0, 0);
  // The next turn is started from here only if no other message is waiting in the queue.
  if (NET_QueueCount() == 0) NET_Post(ACTION_START_TURN, SEAT_HOST, SEAT_HOST);
}

// Picks the winner by worth among the seats still in, publishes the result and then takes all of
// them off the board. The reason for the end is worked out again here rather than passed in.
void RULE_EndGame() {
  RULE_Host().current_seat = SEAT_NONE;
  const int count = RULE_SeatCount();
  int winner = SEAT_NONE;
  std::int64_t best = 0;
  int out = 0;
  for (int s = 0; s < count; ++s) {
    if (RULE_Host().seats[s].square > SQUARE_JAIL) {
      // Counted before the loop below moves the remaining seats out; after that the number of
      // bankruptcies could no longer be told from the squares.
      ++out;
      continue;
    }
    const std::int64_t worth = RULE_SeatWorth(RULE_Host(), s, true);
    // The test for SEAT_NONE lets the first seat lead even with a worth of zero or less. On a tie
    // the lower seat number wins, as a later one must be strictly better.
    if (winner == SEAT_NONE || worth > best) {
      winner = s;
      best = worth;
    }
  }
  const auto worth = static_cast<std::int32_t>(std::clamp<std::int64_t>(best, INT32_MIN, INT32_MAX));
  RULE_PushPending(PENDING_GAME_OVER, static_cast<std::uint8_t>(winner), SEAT_NONE, worth);
  RULE_Resolve();
  for (int s = 0; s < count; ++s) {
    SeatRecord& seat = RULE_Host().seats[s];
    if (seat.square > SQUARE_JAIL) continue;
    RULE_Notify(NOTIFY_MOVE_DIRECT, MoveValues{.destination = SQUARE_OUT, .origin = seat.square, .seat = s});
    seat.square = SQUARE_OUT;
  }
  const HouseRules& rules = RULE_Host().rules;
  // The order sets which reason is reported when several apply: bankruptcies first, then time,
  // then plain worth. The lobby gets 1, 2 or 3 to match.
  if (rules.bankruptcy_limit != 0 && out >= rules.bankruptcy_limit) {
    RULE_Notify(NotifyText{.text = TEXT_GAME_OVER_BANKRUPTCIES, .value1 = winner, .value2 = worth, .value3 = out});
    RULE_ReportLobbyStatus(1, static_cast<std::uint8_t>(winner));
  } else if (rules.time_limit != 0 && RULE_Host().game_clock >= rules.time_limit) {
    RULE_Notify(NotifyText{.text = TEXT_GAME_OVER_TIME, .value1 = winner, .value2 = worth, .value3 = rules.time_limit});
    RULE_ReportLobbyStatus(2, static_cast<std::uint8_t>(winner));
  } else {
    RULE_Notify(NotifyText{.text = TEXT_GAME_OVER_WORTH, .value1 = winner, .value2 = worth, .value3 = 0});
    RULE_ReportLobbyStatus(3, static_cast<std::uint8_t>(winner));
  }
  NET_SendLobbyGameEnded();
}
