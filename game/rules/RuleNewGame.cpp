/*
 * Carries a game from reset to its first turn, and works out moves and snapshots while it runs.
 * RULE_ResetGame wipes the state behind RULE_Host() and leaves a lobby entry on the pending stack.
 * Once the rules are agreed, each seat's trade_cash[0] holds its order key, RULE_SortSeatsByRoll
 * renumbers the seats by it, and RULE_StartNewGame clears the keys, so the sort must come first.
 * The deal does not hand lots over itself: it pushes entries that RULE_ResolvePending settles
 * later. The preview and the snapshot read the same state and post it to the seats.
 */
#include "game/rules/RuleNewGame.h"

#include <algorithm>
#include <utility>

#include "game/core/MessageViews.h"
#include "game/rules/Cards.h"
#include "game/core/GameNotify.h"
#include "game/core/Lang.h"
#include "game/core/MessageCodes.h"
#include "game/core/Net.h"
#include "game/core/Options.h"
#include "game/core/Random.h"
#include "game/rules/RuleHost.h"
#include "game/rules/RuleMoney.h"
#include "game/rules/RulePending.h"
#include "game/rules/RuleSeats.h"
#include "game/rules/Rules.h"
#include "game/rules/RuleState.h"
#include "platform/timer.h"
#include "platform/wstr.h"

namespace {

// The key is read as unsigned because a first total of 8 or more sets the top bit: a 9 gives
// 0x90000000, which would be negative, and so the lowest, as a signed number.
std::uint32_t OrderKey(int seat) { return static_cast<std::uint32_t>(RULE_Host().seats[seat].trade_cash[0]); }

bool IsCardSquare(int square) {
  // The range check comes first so that a destination off the table simply counts as no card
  // square.
  return square >= 0 && square < GAME_SQUARES &&
         (lot_info_table[square].kind == SQUARE_DECK1_CARD || lot_info_table[square].kind == SQUARE_DECK2_CARD);
}

// The top card of the deck drawn on a card square; 0 elsewhere.
std::uint8_t TopCardAt(int square) {
  if (!IsCardSquare(square)) return 0;
  const CardDeck& deck = RULE_Host().decks[lot_info_table[square].kind == SQUARE_DECK2_CARD ? 1 : 0];
  return deck.count > 0 ? deck.cards[0] : 0;
}

std::uint32_t new_game_seed = 0;

}  // namespace

void RULE_SetNewGameSeed(std::uint32_t seed) { new_game_seed = seed; }

void RULE_SeedNewGame() {
  if (new_game_seed) GAME_SeedRandom(new_game_seed);
}

// The seats must already be in playing order, since seat 0 gets the first turn. Ends with a posted
// resolve, which starts on whatever the deal has left on top of the stack.
void RULE_StartNewGame() {
  RULE_LoadLotNames(RULE_Host().rules);
  CARD_InitDecks(&RULE_Host());
  for (int s = 0; s < RULE_SeatCount(); ++s) {
    SeatRecord& seat = RULE_Host().seats[s];
    seat.cash = RULE_Host().rules.start_cash;
    seat.square = 0;
    seat.has_moved = 0;
  }
  // The agreement marks and order keys are done with; left standing they
  // would read as cash offered in a trade.
  for (SeatRecord& seat : RULE_Host().seats) seat.trade_cash[0] = 0;
  for (LotState& lot : RULE_Host().lots) {
    lot.owner = SEAT_NONE;
    lot.receiver = SEAT_NONE;
    lot.level = 0;
    lot.mortgaged = 0;
    lot.rent_collected = 0;
  }
  RULE_Host().current_seat = 0;
  RULE_Host().game_clock = 0;
  // The snapshot leaves before the deal, so it shows a board without owners; the lots dealt
  // afterwards are reported one by one by RULE_AssignDealtLot.
  RULE_SendBoardSnapshot(SEAT_ALL, 1);
  RULE_Notify(NOTIFY_GAME_STARTED);
  RULE_Notify(NotifyText{.text = 70, .value1 = 0, .value2 = RULE_Host().current_seat});
  // The turn start replaces the entry that led here and must be in place before the deal, whose
  // hand-overs and debts are pushed above it and so are settled before the first turn.
  RULE_SetTopPending(PENDING_TURN_START, 0, 0, 0);
  RULE_DealStartingLots();
  RULE_AddToFreeParking(RULE_Host().rules.pot_seed);
  RULE_Resolve();
}

// Deals in whole rounds: a round first picks a lot for each seat and assigns them when all the
// picks succeeded. No seat ends up with more lots than another, even when lots or money run out
// early.
void RULE_DealStartingLots() {
  const int count = RULE_SeatCount();
  const int rounds = RULE_Host().rules.lots_per_seat;
  if (rounds == 0 || count == 0) return;
  std::int64_t budget[GAME_MAX_SEATS] = {};
  std::int64_t owed[GAME_MAX_SEATS] = {};
  std::int32_t dealt[GAME_MAX_SEATS] = {};
  for (int s = 0; s < count; ++s) budget[s] = RULE_Host().seats[s].cash;
  bool dealing = true;
  for (int round = 0; round < rounds && dealing; ++round) {
    int chosen[GAME_MAX_SEATS];
    for (int s = 0; s < count && dealing; ++s) {
      int candidates[GAME_SQUARES];
      int n = 0;
      for (int q = 0; q < GAME_SQUARES; ++q) {
        if (RULE_Host().lots[q].owner != SEAT_NONE || lot_info_table[q].kind >= SQUARE_DECK2_CARD) continue;
        // Picks of the current round have no owner yet, so they are compared by hand; without this
        // two seats could be given the same lot.
        if (std::find(chosen, chosen + s, q) != chosen + s) continue;
        // In a paid deal a seat can draw a lot only if its price fits what earlier rounds left of
        // its cash: with 100 left, a lot at 100 qualifies and one at 120 does not.
        if (!RULE_Host().rules.free_deal && lot_info_table[q].price > budget[s]) continue;
        candidates[n++] = q;
      }
      if (n == 0) {
        // One seat without a candidate ends the whole deal, and the picks already made in this
        // round are dropped unassigned.
        dealing = false;
      } else {
        chosen[s] = candidates[GAME_Random() % n];
      }
    }
    if (!dealing) break;
    for (int s = 0; s < count; ++s) {
      // Assigning changes the owner from SEAT_NONE, which keeps the lot out of the candidates of
      // later rounds.
      RULE_AssignDealtLot(chosen[s], static_cast<std::uint8_t>(s));
      if (!RULE_Host().rules.free_deal) {
        owed[s] += lot_info_table[chosen[s]].price;
        budget[s] -= lot_info_table[chosen[s]].price;
      }
      dealt[s] |= lot_bit_table[chosen[s]];
    }
  }
  for (int s = 0; s < count; ++s) {
    // The hand-over is pushed before the debt, so the debt lies above it and is settled first.
    // With two paying seats the stack reads, from the top: debt of 1, lots of 1, debt of 0, lots
    // of 0, turn start.
    if (dealt[s] != 0) RULE_PushPending(PENDING_HAND_OVER_LOTS, 0, static_cast<std::uint8_t>(s), dealt[s]);
    if (owed[s] != 0) RULE_PushDebt(static_cast<std::uint8_t>(s), SEAT_HOST, static_cast<std::int32_t>(owed[s]));
  }
}

// The lot does not reach the seat here: it waits as OWNER_HANDOVER with its receiver noted until
// ResolveHandOver finds it through a PENDING_HAND_OVER_LOTS entry, which the caller has to push.
void RULE_AssignDealtLot(int square, std::uint8_t seat) {
  if (square < 0 || square >= GAME_SQUARES) return;
  LotState& lot = RULE_Host().lots[square];
  const std::uint8_t old_owner = lot.owner;
  if (RULE_SeatPlays(seat)) {
    RULE_Notify(NotifyLotOwner{.lot = square, .owner = OWNER_HANDOVER, .old_owner = old_owner});
    lot.owner = OWNER_HANDOVER;
    lot.receiver = seat;
    return;
  }
  RULE_Notify(NotifyLotOwner{.lot = square, .owner = SEAT_HOST, .old_owner = old_owner});
  lot.owner = SEAT_HOST;
  lot.receiver = SEAT_NONE;
  // A lot that falls to the bank loses its mortgage; ResolveAfterMove later puts the bank's lots
  // up for auction.
  if (lot.mortgaged) {
    RULE_Notify(NotifyLotMortgage{.lot = square, .mortgaged = 0, .was_mortgaged = 1});
    lot.mortgaged = 0;
  }
}

// Packs up to eight totals into the key, four bits each, from the top down; a zero group is a free
// one, which works because a total of two dice is 2 to 12. A 9 followed by a tie-break of 4 gives
// 0x90000000, then 0x94000000, so earlier rolls outweigh later ones. A ninth total is dropped.
void RULE_AddOrderRoll(std::uint8_t seat, int total) {
  if (seat >= GAME_MAX_SEATS) return;
  std::uint32_t key = OrderKey(seat);
  for (int shift = 28; shift >= 0; shift -= 4) {
    if (((key >> shift) & 0xF) == 0) {
      key |= (static_cast<std::uint32_t>(total) & 0xF) << shift;
      break;
    }
  }
  RULE_Host().seats[seat].trade_cash[0] = static_cast<std::int32_t>(key);
}

// The top entry's seat field is a mask of the seats that still have to roll. The stage begins with
// an empty mask and all keys at 0, so the tie search below finds everyone equal and asks them all
// for a first roll.
void RULE_ResolveOrderRoll() {
  PendingState& top = RULE_Host().pending[0];
  const int count = RULE_SeatCount();
  // Bits beyond the seat count are cut off: with 3 seats the mask keeps bits 0 to 2.
  const std::uint8_t mask = static_cast<std::uint8_t>(top.seat & ((1u << count) - 1));
  if (mask != 0) {
    int seat = 0;
    while (!(mask & (1u << seat))) ++seat;
    RULE_Host().current_seat = static_cast<std::uint8_t>(seat);
    RULE_Notify(NotifyPromptRoll{.seat = seat, .square = SQUARE_OUT});
    return;
  }
  for (int s = 0; s < count; ++s) {
    std::uint8_t tied = 0;
    int n = 0;
    for (int t = 0; t < count; ++t) {
      if (OrderKey(t) == OrderKey(s)) {
        tied |= static_cast<std::uint8_t>(1u << t);
        ++n;
      }
    }
    // A tie is rolled again while the lowest four bits are free. When all eight rolls are used up
    // the tie stands, and the stable sort keeps those seats in their present order.
    if (n > 1 && (OrderKey(s) & 0xF) == 0) {
      // One tied group at a time rolls again; another group is found when this mask has emptied
      // and the search runs once more.
      top.seat = tied;
      RULE_Resolve();
      RULE_Notify(NotifyText{.text = 69, .value1 = n - 1, .value2 = s, .value3 = n});
      return;
    }
  }
  RULE_SortSeatsByRoll();
  RULE_StartNewGame();
}

// After the sort, order[b] is the old number of the seat that becomes seat b. First totals of 5, 9
// and 7 give the order 1, 2, 0.
void RULE_SortSeatsByRoll() {
  const int count = RULE_SeatCount();
  int order[GAME_MAX_SEATS];
  for (int s = 0; s < count; ++s) order[s] = s;
  // A stable exchange sort, highest key first; keys compare unsigned.
  for (int i = 0; i < count; ++i)
    for (int j = 0; j + 1 < count - i; ++j)
      if (OrderKey(order[j]) < OrderKey(order[j + 1])) std::swap(order[j], order[j + 1]);
  // Records and addresses are copied out first, since writing in place would overwrite seats not
  // yet moved. Both move together so that a seat's messages still reach the same machine.
  SeatRecord seats[GAME_MAX_SEATS];
  PeerAddress addresses[GAME_MAX_SEATS];
  for (int s = 0; s < count; ++s) {
    seats[s] = RULE_Host().seats[s];
    NET_GetSeatAddress(static_cast<std::uint8_t>(s), &addresses[s]);
  }
  for (int b = 0; b < count; ++b) {
    RULE_Host().seats[b] = seats[order[b]];
    NET_SetSeatAddress(static_cast<std::uint8_t>(b), addresses[order[b]]);
  }
  for (int s = 0; s < count; ++s) RULE_NotifySeatInfo(SEAT_ALL, s);
}

// A random number takes the place of the rolled totals as key, overwriting the agreement mark;
// equal keys keep their seat order.
void RULE_RollForOrderAtRandom() {
  for (int s = 0; s < RULE_SeatCount(); ++s) RULE_Host().seats[s].trade_cash[0] = GAME_Random();
  RULE_SortSeatsByRoll();
}

std::uint8_t RULE_NextSeat() {
  if (!RULE_IsTurnDecision(RULE_TopPending().type)) return SEAT_NONE;
  const std::uint8_t current = RULE_CurrentSeat();
  if (current == SEAT_NONE) return SEAT_NONE;
  // Doubles keep the turn with the same seat, judged by the dice of the last roll and not by
  // next_dice.
  if (RULE_Host().dice[0] == RULE_Host().dice[1]) return current;
  const int count = RULE_SeatCount();
  for (int step = 1; step < count; ++step) {
    // The search wraps round: with 4 seats and seat 3 current it tries 0, 1, 2. If all of them are
    // out, the current seat goes on.
    const int s = (current + step) % count;
    if (RULE_Host().seats[s].square < SQUARE_OUT) return static_cast<std::uint8_t>(s);
  }
  return current;
}

void RULE_DrawDicePair(std::uint8_t out[2]) {
  out[0] = static_cast<std::uint8_t>(GAME_Random() % 6 + 1);
  // These draws move the generator on; without them a given seed would yield different dice.
  for (int i = 0; i < 3; ++i) GAME_Random();
  out[1] = static_cast<std::uint8_t>(GAME_Random() % 6 + 1);
}

int RULE_ForwardSquare(int square, int total) {
  int to = square + total;
  // Takes off a single lap, which is enough for a board square plus two dice: 38 + 5 = 43 ends on
  // 3.
  if (to > 39) to -= 40;
  return to;
}

int RULE_CardMove(int card, int square, int* destination) {
  const CardEffect effect = CARD_Effect(card);
  int to = effect.square;
  int kind = NOTIFY_MOVE_FORWARD;
  switch (effect.kind) {
    case CARD_MOVE_DIRECT:
      kind = NOTIFY_MOVE_DIRECT;
      break;
    case CARD_MOVE_FORWARD:
      break;
    case CARD_MOVE_NEAREST_UTILITY:
      // The next one ahead, not the closer one: from 22 it is 28, from 36 it is 12 past the start,
      // and from 28 itself it is 12.
      to = square >= 12 && square < 28 ? 28 : 12;
      break;
    case CARD_MOVE_NEAREST_RAILWAY:
      // Looks ahead in the same way: 7 goes to 15, 22 to 25 and 36 round to 5; standing on 5 leads
      // to 15.
      to = square >= 35 || square < 5 ? 5 : square < 15 ? 15 : square < 25 ? 25 : 35;
      break;
    case CARD_MOVE_BACK:
      kind = NOTIFY_MOVE_BACK;
      to = square - effect.amount;
      // Going back past the start wraps: 3 back from square 2 is -1, which becomes 39.
      if (to < 0) to += 40;
      break;
    default:
      return 0;
  }
  if (destination) *destination = to;
  return kind;
}

// Foretells the move that should follow the decision on top and posts it to all seats. Nothing is
// posted while kind stays 0, as when the current seat is out or the top entry is no turn decision.
void RULE_PreviewNextMove() {
  const std::uint8_t current = RULE_CurrentSeat();
  if (current == SEAT_NONE || RULE_Host().seats[current].square >= SQUARE_OUT) return;
  int origin = RULE_Host().seats[current].square;
  // A first die of 0 means the pair is not drawn yet. Once drawn it is kept, so a prompt repeated
  // in the meantime previews the same move.
  if (RULE_Host().next_dice[0] == 0) RULE_DrawDicePair(RULE_Host().next_dice);
  const int total = RULE_Host().next_dice[0] + RULE_Host().next_dice[1];
  const bool doubles = RULE_Host().next_dice[0] == RULE_Host().next_dice[1];
  int kind = 0;
  int destination = 0;
  std::uint8_t previewed = current;
  auto next_seat_roll = [&] {
    const std::uint8_t next = RULE_NextSeat();
    // RULE_NextSeat may answer SEAT_NONE; kind then stays 0 and no preview goes out.
    if (!RULE_SeatPlays(next)) return;
    previewed = next;
    origin = RULE_Host().seats[next].square;
    kind = NOTIFY_MOVE_FORWARD;
    destination = RULE_ForwardSquare(origin, total);
  };
  switch (RULE_TopPending().type) {
    case PENDING_CARD: {
      const int deck = IsCardSquare(origin) && lot_info_table[origin].kind == SQUARE_DECK2_CARD ? 1 : 0;
      const CardDeck& d = RULE_Host().decks[deck];
      kind = RULE_CardMove(d.count > 0 ? d.cards[0] : 0, origin, &destination);
      // A card that does not move the seat leaves the next roll as the next move.
      if (kind == 0) next_seat_roll();
      break;
    }
    case PENDING_ROLL:
    case PENDING_JAIL_ROLL:
    case PENDING_JAIL_CHOICE:
      // With two doubles already counted, a third pair sends the seat to jail instead of forward.
      if (doubles && RULE_Host().doubles_count >= 2) {
        kind = NOTIFY_MOVE_DIRECT;
        destination = SQUARE_JAIL;
      } else {
        kind = NOTIFY_MOVE_FORWARD;
        // Jail has a square number of its own, so the move is counted from its corner, 10: a total
        // of 7 leads to 17.
        destination = RULE_ForwardSquare(origin == SQUARE_JAIL ? 10 : origin, total);
      }
      break;
    case PENDING_INCOME_TAX:
    case PENDING_UTILITY_ROLL:
    case PENDING_BUY_OR_AUCTION:
      next_seat_roll();
      break;
    default:
      break;
  }
  if (kind == 0) return;
  NET_Post(SEAT_HOST, SEAT_ALL,
           NotifyMovePreview{.kind = kind,
                             .destination = destination,
                             .origin = origin,
                             .seat = previewed,
                             .top_card = TopCardAt(destination)});
}

void RULE_SendBoardSnapshot(std::uint8_t target, std::uint8_t reason) {
  BoardSnapshot snapshot;
  for (int q = 0; q < 40; ++q) {
    const LotState& lot = RULE_Host().lots[q];
    // Lots without an owning seat, such as those of the bank or still being handed over, leave no
    // bits in the snapshot.
    if (lot.owner >= GAME_MAX_SEATS) continue;
    snapshot.owned_mask[lot.owner] |= lot_bit_table[q];
    if (lot.mortgaged) snapshot.mortgaged_mask |= lot_bit_table[q];
    snapshot.level[q] = lot.level;
  }
  for (int s = 0; s < RULE_SeatCount(); ++s) {
    snapshot.cash[s] = RULE_Host().seats[s].cash;
    snapshot.square[s] = RULE_Host().seats[s].square;
    if (RULE_Host().seats[s].has_moved) snapshot.moved_mask |= static_cast<std::uint8_t>(1u << s);
  }
  snapshot.jail_card_holder[0] = RULE_Host().decks[0].jail_card_holder;
  snapshot.jail_card_holder[1] = RULE_Host().decks[1].jail_card_holder;
  snapshot.reason = reason;
  snapshot.pending_type = static_cast<std::uint8_t>(RULE_TopPending().type);
  snapshot.current_seat = RULE_Host().current_seat;
  std::uint8_t bytes[BOARD_SNAPSHOT_BYTES];
  GAME_WriteBoardSnapshot(snapshot, bytes);
  NET_Post(NOTIFY_BOARD_SNAPSHOT, SEAT_HOST, target, bytes, BOARD_SNAPSHOT_BYTES);
}

int RULE_HasMoved(std::uint8_t seat) { return seat < GAME_MAX_SEATS ? RULE_Host().seats[seat].has_moved : 0; }

int RULE_StartDefaultGame() {
  GAME_SeedRandom(plat::GetTickCount());
  RULE_StartClock();
  // These rules serve only to load the lot names; RULE_ResetGame fills in the host's own rules. If
  // the names fail to load, no reset takes place and the result is 0.
  HouseRules rules;
  rules.hotel_level = 5;
  if (!RULE_LoadLotNames(rules)) return 0;
  RULE_ResetGame(nullptr);
  return 1;
}

// A null message is the host's own reset, which needs no check of the sender and keeps no seats.
void RULE_ResetGame(const GameMessage* m) {
  const auto action = m ? GAME_Read<ActionResetGame>(*m) : ActionResetGame{};
  if (m && !RULE_Host().rules.debug_actions && m->from >= RULE_SeatCount() && m->from != SEAT_HOST) {
    RULE_RejectSender(m);
    return;
  }
  int keep = 0;
  SeatRecord kept_seats[GAME_MAX_SEATS];
  HouseRules kept_rules;
  // Seats and rules survive only a reset asked for at the end of a game. They are copied aside
  // because the whole state is overwritten below.
  if (m && RULE_TopPending().type == PENDING_GAME_OVER && action.same_seats != 0) {
    keep = RULE_SeatCount();
    std::copy(std::begin(RULE_Host().seats), std::end(RULE_Host().seats), kept_seats);
    kept_rules = RULE_Host().rules;
  }
  RULE_Notify(
      NotifyActionResult{.action = ACTION_RESET_GAME, .accepted = 1, .seat = m ? m->from : SEAT_HOST, .detail = keep});
  RULE_Host() = GameState{};
  host_unclaimed_seats = 0;
  host_left_seats = 0;
  // No trade, auction or offer of a game before this one is remembered.
  ack_requested = 0;
  trade_outcome = 2;
  // The snapshots live outside the game state, so clearing that state does not touch them.
  for (GameState& snapshot : host_snapshot_stack) snapshot.snapshot_valid = 0;
  RULE_FreeSeatBlobs();
  RULE_Host().current_seat = SEAT_NONE;
  for (LotState& lot : RULE_Host().lots) {
    lot.owner = SEAT_NONE;
    lot.receiver = SEAT_NONE;
    lot.rent_collected = 0;
  }
  for (CardDeck& deck : RULE_Host().decks) deck.jail_card_holder = deck.jail_card_receiver = SEAT_NONE;
  if (keep > 0) {
    RULE_Host().seat_count = static_cast<std::uint8_t>(keep);
    RULE_Host().rules = kept_rules;
    // Name, token, colour and kind carry over; cash, square and the rest of the record begin
    // afresh.
    for (int s = 0; s < keep; ++s) {
      SeatRecord& seat = RULE_Host().seats[s];
      plat::WStrCopy(seat.name, GAME_NAME_CHARS, kept_seats[s].name);
      seat.token = kept_seats[s].token;
      seat.colour = kept_seats[s].colour;
      seat.kind = kept_seats[s].kind;
    }
  } else {
    OPTS_SetDefaultRules(&RULE_Host().rules);
  }
  for (DealRecord& deal : RULE_Host().deals) deal.receiver = SEAT_NONE;
  RULE_PushPending(PENDING_LOBBY, 0, 0, 0);
  if (keep > 0) {
    // With the seats kept there is nobody to wait for in the lobby, so the host posts the start to
    // itself.
    NET_Post(ACTION_START_GAME, SEAT_HOST, SEAT_HOST);
  } else {
    RULE_Notify(NotifyText{.text = 78, .value1 = GAME_MAX_SEATS - RULE_Host().seat_count});
    RULE_Resolve();
  }
}
