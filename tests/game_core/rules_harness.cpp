/*
 * Runs the rules host in-process so that tests can play whole games without a network or screens.
 * Messages go round one loop: Pump takes them from the ring, hands actions to the rules, and
 * delivers notifications to the scripted seats, whose answers go back into the ring. Tick stands
 * for the passing of time when no message is waiting to move the game on. After each message the
 * host state can be checked against a ledger built from the notifications alone. The ring, the
 * host state and the ledger are global, so one host can run at a time.
 */
#include "rules_harness.h"

#include <algorithm>
#include <set>
#include <vector>

#include "game/rules/Cards.h"
#include "game/core/MessageCodes.h"
#include "game/core/Net.h"
#include "game/core/Options.h"
#include "game/core/Random.h"
#include "game/rules/RuleBuild.h"
#include "game/rules/RuleBuy.h"
#include "game/rules/RuleMoney.h"
#include "game/rules/RuleNewGame.h"
#include "game/rules/RulePending.h"
#include "game/rules/Rules.h"

namespace rules_test {

namespace {

const GameState& G() { return host_game_state; }

// The money and the pot as the notifications tell them, folded in the order
// the host posted them.
struct Ledger {
  // Stays false until a starting snapshot is seen; without a starting sum the cash and pot checks
  // are skipped.
  bool active = false;
  std::int64_t base = 0;  // the seats' cash when the game started
  std::int64_t net = 0;   // what the seats received from the bank, less what they paid it
  std::int64_t pot = 0;   // the pot as last announced

  void Apply(const GameMessage& m) {
    switch (m.code) {
      case NOTIFY_ACTION_RESULT:
        // An accepted reset forgets the old game, so its sums do not run on into the next one.
        if (m.i0 == ACTION_RESET_GAME && m.i1 == 1) *this = Ledger{};
        break;
      case NOTIFY_BOARD_SNAPSHOT: {
        BoardSnapshot s;
        GAME_ReadBoardSnapshot(m.text, &s);
        // Just the snapshot with reason 1 sets a new base. Doing it for others would drop the
        // payments counted so far.
        if (s.reason != 1) break;
        active = true;
        base = 0;
        for (std::int32_t cash : s.cash) base += cash;
        net = 0;
        break;
      }
      case NOTIFY_PAYMENT: {
        const int seats = G().seat_count;
        // A number at or above the seat count is not a seat, such as the bank. If seat 1 pays the
        // bank 200, net falls by 200; if it pays seat 2, the two lines cancel out.
        if (m.i1 < seats) net += m.i2;
        if (m.i0 < seats) net -= m.i2;
        break;
      }
      case NOTIFY_PARKING_POT:
        pot = m.i0;
        break;
      default:
        break;
    }
  }
};

Ledger delivered_ledger;

// The waiting messages of the ring, oldest first.
template <typename F>
void ForEachQueued(F&& f) {
  // A newest slot below zero marks an empty ring.
  if (message_queue_newest < 0) return;
  // The end is tested after the call, so a single message is visited once and a full ring is
  // visited in full, although its oldest slot directly follows its newest.
  for (int slot = message_queue_oldest;; slot = (slot + 1) % NET_QUEUE_SIZE) {
    f(message_queue[slot]);
    if (slot == message_queue_newest) break;
  }
}

bool IsRollState(std::int32_t type) {
  return type == PENDING_ROLL || type == PENDING_JAIL_ROLL || type == PENDING_UTILITY_ROLL ||
         type == PENDING_ORDER_ROLL;
}

}  // namespace

HouseRules TestRules() {
  HouseRules rules;
  OPTS_SetDefaultRules(&rules);
  return rules;
}

std::int32_t TopType() { return RULE_TopPending().type; }

// A notification may be out of date by the time it is delivered, so a prompt is answered just when
// the host's top pending state still asks for it. Turn prompts must also name this seat and come
// during its turn.
void PlayerScript::OnNotify(RulesHost& host, int seat, const GameMessage& m) {
  const auto me = static_cast<std::uint8_t>(seat);
  const PendingState top = RULE_TopPending();
  const bool my_turn = RULE_CurrentSeat() == me;
  // Skips an answer that is already waiting from this seat, so a repeated prompt does not make it
  // act twice.
  auto act = [&](int code, std::int32_t i0 = 0) {
    if (!RulesHost::Queued(code, me)) host.Post(code, me, i0);
  };
  switch (m.code) {
    case NOTIFY_PROMPT_ROLL:
      if (m.i0 == seat && my_turn && IsRollState(top.type)) act(ACTION_ROLL);
      break;
    case NOTIFY_PROMPT_END_TURN:
      if (m.i0 == seat && my_turn && top.type == PENDING_TURN_END) act(ACTION_END_TURN);
      break;
    case NOTIFY_PROMPT_CARD:
      if (m.i0 == seat && my_turn && top.type == PENDING_CARD) act(ACTION_DRAW_CARD);
      break;
    case NOTIFY_PROMPT_JAIL: {
      if (m.i0 != seat || !my_turn || top.type != PENDING_JAIL_CHOICE) break;
      // Choice 1 is the fallback. Rolling or using a card is chosen only if the script prefers it
      // and the prompt's i1 or i3 allows it.
      int choice = 1;
      if (jail == JAIL_ROLL && m.i1) choice = 0;
      if (jail == JAIL_CARD_THEN_PAY && m.i3) choice = 2;
      act(ACTION_JAIL_CHOICE, choice);
      break;
    }
    case NOTIFY_PROMPT_INCOME_TAX:
      if (m.i0 == seat && my_turn && top.type == PENDING_INCOME_TAX) act(ACTION_INCOME_TAX, income_tax_choice);
      break;
    case NOTIFY_PROMPT_BUY: {
      if (m.i0 != seat || !my_turn || top.type != PENDING_BUY_OR_AUCTION) break;
      // A buys callback decides alone if there is one. Otherwise the seat buys when enough cash
      // remains: with 500 in cash, a price of 200 and a margin of 300 it still buys.
      const bool buy = buys ? buys(seat, m.i1) : G().seats[seat].cash - m.i2 >= cash_margin;
      act(ACTION_BUY, buy ? 1 : 0);
      break;
    }
    case NOTIFY_AUCTION_BID:
    case NOTIFY_AUCTION_STEP: {
      if (bid_percent <= 0 || top.type != PENDING_AUCTION) break;
      // A seat that has left the auction stays out, and the high bidder does not raise its own
      // bid.
      if (!(RULE_AuctionBiddersMask() & (1u << seat)) || G().auction_high_bidder == seat) break;
      const std::int32_t lot = G().auction_lot;
      // Falls back to 100 when the auction is not for a square of the board, which also keeps the
      // table index in range.
      const std::int64_t price = lot >= 0 && lot < 40 ? lot_info_table[lot].price : 100;
      // With a price of 200 and 80 percent the limit is 160, so the seat tops a bid of 150 with
      // 160 but does not answer 160 with 170.
      const std::int64_t limit = price * bid_percent / 100;
      const std::int64_t bid = G().auction_high_bid + 10;
      if (bid <= limit && bid <= G().seats[seat].cash) act(ACTION_BID, static_cast<std::int32_t>(bid));
      break;
    }
    case NOTIFY_ACK_REQUEST:
      // In this state the pending seat is a bit mask of seats, not a seat number. Matching the
      // argument keeps an old request from answering a newer one.
      if (top.type == PENDING_ACKNOWLEDGE && (top.seat & (1u << seat)) && top.argument == m.i1)
        act(ACTION_ACKNOWLEDGE, m.i1);
      break;
    default:
      break;
  }
}

// Clears the globals left by an earlier host. The seed is set before the reset, so random draws
// made from there on can be repeated, and the pump then handles what the reset queued.
RulesHost::RulesHost(std::uint32_t seed) {
  NET_Reset();
  GAME_SeedRandom(seed);
  mirror_game_state = GameState{};
  delivered_ledger = Ledger{};
  RULE_ResetGame(nullptr);
  Pump();
}

RulesHost::~RulesHost() { NET_Reset(); }

void RulesHost::StartGame(int seats, const HouseRules& rules) {
  for (int s = 0; s < seats; ++s) {
    GameMessage m = GAME_MakeMessage(ACTION_SET_SEAT, SEAT_UNSEATED, SEAT_HOST, SEAT_ALL, 0, s, s);
    const std::u16string name = u"Seat " + std::u16string(1, static_cast<char16_t>(u'A' + s));
    GAME_SetMessageText(&m, name.c_str());
    NET_QueueMessage(&m);
  }
  // Handles the seat messages first, so the seats are taken before the start is requested.
  Pump();
  Post(ACTION_START_GAME, SEAT_HOST);
  GameMessage proposal = GAME_MakeMessage(ACTION_SET_RULES, 0, SEAT_HOST, 0, 0, 1, 1);
  // The rules travel as a block on the message, and queueing hands that block to the ring.
  OPTS_AttachRulesBlob(&rules, &proposal);
  NET_QueueMessage(&proposal);
  // Runs past any rolls for the turn order and stops at the first real roll of a turn. Those
  // earlier rolls need scripts that answer them.
  RunUntil([] { return IsRollState(TopType()) && TopType() != PENDING_ORDER_ROLL; }, 100);
}

void RulesHost::SetScript(int seat, std::shared_ptr<SeatScript> script) {
  if (seat >= 0 && seat < GAME_MAX_SEATS) scripts_[seat] = std::move(script);
}

void RulesHost::SetAllScripts(const std::function<std::shared_ptr<SeatScript>()>& make) {
  // Calls make once per seat, so seats can have scripts with their own state. A null script leaves
  // a seat silent.
  for (auto& script : scripts_) script = make();
}

void RulesHost::Post(int code, std::uint8_t from, std::int32_t i0, std::int32_t i1, std::int32_t i2, std::int32_t i3,
                     std::int32_t i4) {
  NET_PostMessageEx(code, from, SEAT_HOST, i0, i1, i2, i3, i4, nullptr, 0, nullptr);
}

bool RulesHost::Queued(int code, std::uint8_t from) {
  bool found = false;
  ForEachQueued([&](const GameMessage& m) { found = found || (m.code == code && m.from == from); });
  return found;
}

// Tries seeds upward from the current state until one draws the wanted pair, then seeds again
// because the trial draw moved the generator on. The pair is ordered, so 2 and 5 is not 5 and 2,
// and it must be one the dice can show or the search does not end.
void RulesHost::PresetDice(int first, int second) {
  std::uint8_t pair[2];
  for (std::uint32_t seed = random_state;; ++seed) {
    GAME_SeedRandom(seed);
    RULE_DrawDicePair(pair);
    if (pair[0] == first && pair[1] == second) {
      GAME_SeedRandom(seed);
      host_game_state.next_dice[0] = host_game_state.next_dice[1] = 0;
      return;
    }
  }
}

// Handles up to limit messages, including those that rules and scripts post on the way, and
// returns how many. The order matters: the rules act first so that scripts see the new state, and
// the block is freed after both have run.
int RulesHost::Pump(int limit) {
  int n = 0;
  GameMessage m;
  while (n < limit && NET_GetMessage(&m)) {
    ++n;
    ++messages_handled;
    // A preset pair is used up only by a roll from the current seat in a state that expects one,
    // so a stray roll does not shift the pairs meant for later.
    if ((m.code == ACTION_ROLL || m.code == ACTION_ROLL_CHOSEN) && !dice_queue.empty() && IsRollState(TopType()) &&
        m.from == RULE_CurrentSeat()) {
      PresetDice(dice_queue.front().first, dice_queue.front().second);
      dice_queue.pop_front();
    }
    if (m.to == SEAT_HOST || m.to == SEAT_ALL) RULE_HandleAction(&m);
    if (m.code >= GAME_FIRST_NOTIFY) Deliver(m);
    NET_FreeMessageBlob(&m);
    if (check_invariants) CheckInvariants();
  }
  return n;
}

void RulesHost::Deliver(const GameMessage& m) {
  GameMessage copy = m;
  // Pump frees the block after delivery, so the kept copy must not point to it. Notes hold values
  // and text but no block.
  copy.blob = nullptr;
  copy.blob_data = nullptr;
  notes.push_back(copy);
  // The message has left the ring by now, so it must enter the ledger here, before the invariants
  // are checked.
  delivered_ledger.Apply(copy);
  for (int s = 0; s < GAME_MAX_SEATS; ++s)
    if (scripts_[s] && (m.to == SEAT_ALL || m.to == s)) scripts_[s]->OnNotify(*this, s, copy);
}

void RulesHost::SetCash(int seat, std::int32_t cash) {
  if (seat < 0 || seat >= GAME_MAX_SEATS) return;
  // Moves the ledger's base by the same difference, since no payment announces this change. Going
  // from 1500 to 2000 adds 500.
  delivered_ledger.base += static_cast<std::int64_t>(cash) - host_game_state.seats[seat].cash;
  host_game_state.seats[seat].cash = cash;
}

void RulesHost::Tick() {
  host_game_state.game_clock += 1;
  switch (TopType()) {
    case PENDING_TURN_START:
      // Waits for an empty ring, so that a start already waiting is not posted a second time.
      if (NET_QueueCount() == 0) Post(ACTION_START_TURN, SEAT_HOST);
      break;
    case PENDING_TRADE_CLOSE:
      if (NET_QueueCount() == 0) RULE_Resolve();
      break;
    case PENDING_AUCTION:
    case PENDING_BUILDING_AUCTION_OFFER:
      RULE_AuctionTick();
      break;
    default:
      break;
  }
}

// Pumps before each test, so done sees a state with no message left over from the last tick. With
// max_ticks 0 it still pumps and tests once.
bool RulesHost::RunUntil(const std::function<bool()>& done, int max_ticks) {
  for (int ticks = 0;; ++ticks) {
    Pump();
    if (done()) return true;
    if (ticks >= max_ticks) return false;
    Tick();
  }
}

bool RulesHost::RunToDecision(int max_ticks) {
  return RunUntil(
      [] {
        // These are the four states that Tick moves on by itself; in any other the game waits for
        // a seat. The two lists have to stay in step.
        const std::int32_t t = TopType();
        return t != PENDING_TURN_START && t != PENDING_AUCTION && t != PENDING_BUILDING_AUCTION_OFFER &&
               t != PENDING_TRADE_CLOSE;
      },
      max_ticks);
}

// The pointers refer to entries of notes, so they last only as long as notes keeps those entries
// in place.
std::vector<const GameMessage*> RulesHost::Notes(int code) const {
  std::vector<const GameMessage*> out;
  for (const GameMessage& m : notes)
    if (m.code == code) out.push_back(&m);
  return out;
}

int RulesHost::Count(int code) const {
  return static_cast<int>(std::count_if(notes.begin(), notes.end(), [&](const GameMessage& m) { return m.code == code; }));
}

const GameMessage* RulesHost::Last(int code) const {
  for (auto it = notes.rbegin(); it != notes.rend(); ++it)
    if (it->code == code) return &*it;
  return nullptr;
}

int RulesHost::RefusedSeatActions() const {
  return static_cast<int>(std::count_if(notes.begin(), notes.end(), [](const GameMessage& m) {
    // A result with i1 of 0 is a refusal. The test on i2 leaves out results that do not belong to
    // a seat.
    return m.code == NOTIFY_ACTION_RESULT && m.i1 == 0 && m.i2 < GAME_MAX_SEATS;
  }));
}

void RulesHost::CheckInvariants() { CheckHostInvariants(messages_handled, &failures); }

void ResetInvariantLedger() { delivered_ledger = Ledger{}; }

// For callers that take messages from the ring themselves. Pass a message once and after it has
// left the ring, because CheckHostInvariants adds the waiting ones on its own.
void ObserveForInvariants(const GameMessage& m) { delivered_ledger.Apply(m); }

void CheckHostInvariants(std::uint64_t message_index, std::vector<InvariantFailure>* failures) {
  auto fail = [&](std::string what) { failures->push_back({message_index, std::move(what)}); };
  const GameState& g = G();
  const int seats = std::min<int>(g.seat_count, GAME_MAX_SEATS);

  Ledger ledger = delivered_ledger;
  // The host state already includes changes whose notifications are still waiting, so they are
  // added to a copy. If two seats start with 1500 and one pays the bank 200, the seats hold 2800
  // at once, and the waiting payment brings the ledger to 3000 - 200.
  ForEachQueued([&](const GameMessage& m) { ledger.Apply(m); });
  if (ledger.active) {
    std::int64_t cash = 0;
    for (int s = 0; s < seats; ++s) cash += g.seats[s].cash;
    if (cash != ledger.base + ledger.net)
      fail("cash " + std::to_string(cash) + " is not the start cash " + std::to_string(ledger.base) +
           " plus the bank's payments " + std::to_string(ledger.net));
    if (g.rules.free_parking && g.parking_pot != ledger.pot)
      fail("pot " + std::to_string(g.parking_pot) + " is not the announced " + std::to_string(ledger.pot));
  }
  if (g.parking_pot < 0) fail("pot below zero");

  for (int q = 0; q < GAME_SQUARES; ++q) {
    const LotState& lot = g.lots[q];
    // Relies on the order of the square kinds: those before SQUARE_DECK2_CARD can be owned.
    const bool ownable = lot_info_table[q].kind < SQUARE_DECK2_CARD;
    const bool seat_owner = lot.owner < seats;
    if (!ownable && (lot.owner != SEAT_NONE || lot.level != 0))
      fail("square " + std::to_string(q) + " cannot be owned");
    if (ownable && !seat_owner && lot.owner != SEAT_HOST && lot.owner != SEAT_NONE && lot.owner != OWNER_HANDOVER)
      fail("lot " + std::to_string(q) + " has owner " + std::to_string(lot.owner));
    // A lot being handed over has a marker for its owner, so its receiver must be a real seat.
    if (lot.owner == OWNER_HANDOVER && lot.receiver >= seats)
      fail("lot " + std::to_string(q) + " is handed to no seat");
    if (lot.level > g.rules.hotel_level) fail("lot " + std::to_string(q) + " above the hotel level");
    // Kinds above 7 take no buildings, and a lot with buildings must belong to a seat, not to the
    // bank or a handover.
    if (lot.level > 0 && (lot_info_table[q].kind > 7 || !seat_owner))
      fail("lot " + std::to_string(q) + " has buildings it cannot have");
  }
  if (g.pending_depth > 0 || g.seat_count > 0) {
    int houses = 0;
    int hotels = 0;
    RULE_BankStock(&g, &houses, &hotels);
    if (houses < 0 || hotels < 0) fail("bank stock below zero");
  }
  if (g.pending_depth < 1 || g.pending_depth > GAME_PENDING) fail("pending depth " + std::to_string(g.pending_depth));

  // Two empty decks mean that no cards have been set up yet, so there is nothing to check.
  if (g.decks[0].count > 0 || g.decks[1].count > 0) {
    for (int d = 0; d < GAME_DECKS; ++d) {
      const CardDeck& deck = g.decks[d];
      const bool held = deck.jail_card_holder != SEAT_NONE;
      if (held && deck.jail_card_holder >= seats) fail("jail card held by no seat");
      // A jail card held by a seat is out of its deck, which is then exactly one card short.
      if (deck.count != GAME_DECK_CARDS - (held ? 1 : 0)) fail("deck " + std::to_string(d) + " lost a card");
      // The set drops repeats, so it is smaller than the count if a card is there twice. The
      // minimum keeps a wrong count from reading past the array.
      std::set<int> ids(deck.cards, deck.cards + std::min<int>(deck.count, GAME_DECK_CARDS));
      if (static_cast<int>(ids.size()) != std::min<int>(deck.count, GAME_DECK_CARDS))
        fail("deck " + std::to_string(d) + " holds a card twice");
      for (int id : ids)
        if (CARD_DeckOfCard(id) != d) fail("deck " + std::to_string(d) + " holds card " + std::to_string(id));
    }
  }
}

}  // namespace rules_test
