/*
 * Drives the game's rules in a test by queueing actions, handling them one at a time and playing
 * the seats' part. Pump takes a message from the ring, gives it to the rules, and passes
 * notifications to the recorded notes, the money checks and the seat scripts, whose answers go
 * back into the ring. After each message the invariants compare the game state with what the
 * notifications told. The rules' clock advances only through Tick. The game state, the ring and
 * the ledgers are globals, so two hosts alive at once would share them.
 */
#include "rules_harness.h"

#include <algorithm>
#include <set>
#include <vector>

#include "game/rules/Cards.h"
#include "game/core/GameNotify.h"
#include "game/core/MessageCodes.h"
#include "game/core/Net.h"
#include "game/core/Options.h"
#include "game/core/Random.h"
#include "game/rules/RuleBuild.h"
#include "game/rules/RuleBuy.h"
#include "game/rules/RuleHost.h"
#include "game/rules/RuleMoney.h"
#include "game/rules/RuleNewGame.h"
#include "game/rules/RulePending.h"
#include "game/rules/Rules.h"
#include "platform/timer.h"
#include "core_reset.h"

namespace rules_test {

namespace {

// Const, so the checks and scripts here can read the game but not change it.
const GameState& G() { return host_game_state; }

// The money and the pot as the notifications tell them, folded in the order
// the host posted them.
struct Ledger {
  // False until the snapshot of a new game arrives; until then cash and pot are not compared.
  bool active = false;
  std::int64_t base = 0;  // the seats' cash when the game started
  std::int64_t net = 0;   // what the seats received from the bank, less what they paid it
  std::int64_t pot = 0;   // the pot as last announced
  // A purchase at the buy prompt: the buyer, the lot on its way to it, and
  // whether the buyer has paid the price to the bank since.
  int buyer = -1;
  // -1 until the first lot goes to OWNER_HANDOVER after the purchase was accepted.
  int bought_lot = -1;
  bool price_paid = false;
  std::string unpaid;  // a lot handed over to its buyer unpaid

  void Apply(const GameMessage& m) {
    switch (m.code) {
      case NOTIFY_ACTION_RESULT:
        if (m.i0 == ACTION_RESET_GAME && m.i1 == 1) *this = Ledger{};
        // i3 tells a purchase from a declined lot, and only a purchase starts the watch on the
        // price.
        if (m.i0 == ACTION_BUY && m.i1 == 1 && m.i3 != 0) {
          buyer = m.i2;
          bought_lot = -1;
          price_paid = false;
        }
        break;
      case NOTIFY_LOT_OWNER:
        if (buyer < 0) break;
        if (bought_lot < 0 && m.i1 == OWNER_HANDOVER) {
          bought_lot = m.i0;
        } else if (m.i0 == bought_lot && m.i2 == OWNER_HANDOVER) {
          // The lot may leave the hand-over for someone other than the buyer, and then no price is
          // expected.
          if (m.i1 == buyer && !price_paid)
            unpaid = "lot " + std::to_string(m.i0) + " handed over to seat " + std::to_string(buyer) +
                     ", who bought it, without its price paid";
          // The purchase is over either way, so later hand-overs are not held against this buyer.
          buyer = -1;
        }
        break;
      case NOTIFY_BOARD_SNAPSHOT: {
        BoardSnapshot s;
        GAME_ReadBoardSnapshot(m.text, &s);
        // A new game (1) starts the count; a restored snapshot (3, 4) puts
        // back the cash of an earlier moment, from which it goes on.
        if (s.reason != 1 && s.reason != 3 && s.reason != 4) break;
        // A restored snapshot cannot start the count, since no new game has set it going.
        if (s.reason != 1 && !active) break;
        active = true;
        base = 0;
        for (std::int32_t cash : s.cash) base += cash;
        net = 0;
        break;
      }
      case NOTIFY_PAYMENT: {
        // Only a payment of exactly the lot's price to the host counts as paying for it.
        if (m.i0 == buyer && m.i1 == SEAT_HOST && bought_lot >= 0 && m.i2 == lot_info_table[bought_lot].price)
          price_paid = true;
        const int seats = G().seat_count;
        // Both sides are tested on their own, so a payment between two seats adds and subtracts
        // the same sum. Seat 0 paying 100 to the host gives -100; seat 0 paying 50 to seat 1 gives
        // 0.
        if (m.i1 < seats) net += m.i2;
        if (m.i0 < seats) net -= m.i2;
        break;
      }
      case NOTIFY_PARKING_POT:
        // The message carries the whole pot and not a change, so it replaces the old value.
        pot = m.i0;
        break;
      default:
        break;
    }
  }
};

Ledger delivered_ledger;

// The host tick's clock: one second a tick.
std::uint32_t harness_clock_ms = 0;
// Installed as rule_tick_source, so the rules read a time that moves only when a test ticks, and a
// run does not depend on the speed of the machine.
std::uint32_t HarnessClock() { return harness_clock_ms; }

// What the rules say each payment must be, worked out here from the lot
// table, the house rules and the cards' printed amounts, as the seats see the
// reason for it (a move, a card, a choice). A payment between the same two
// parties must then carry that amount. Payments the check cannot foresee
// (trades, auctions, building, lots that deals cover) pass unchecked.
struct Due {
  int payer;
  int payee;
  std::int64_t amount;
  std::string why;
};

// Works the rent out from the lot table and the current owners, independently of the rules' own
// code. The caller has made sure that the lot is owned and not mortgaged.
std::int64_t RentOf(int square) {
  const GameState& g = G();
  const LotState& lot = g.lots[square];
  const LotInfo& info = lot_info_table[square];
  int group = 0;
  int owned = 0;
  for (int q = 0; q < GAME_SQUARES; ++q) {
    if (lot_info_table[q].kind != info.kind) continue;
    ++group;
    // A mortgaged lot counts towards the owner's group only where the house rules say so.
    if (g.lots[q].owner == lot.owner && (!g.lots[q].mortgaged || g.rules.count_mortgaged)) ++owned;
  }
  if (info.kind < SQUARE_RAILWAY) {
    const std::int64_t base = info.rent[lot.level];
    // The double rent for a full group applies to bare lots only; with buildings the table's
    // figure stands.
    return lot.level == 0 && owned == group ? 2 * base : base;
  }
  // The number of railways owned is the index into the rent table. The lot itself counts, so it is
  // at least 1.
  if (info.kind == SQUARE_RAILWAY) return info.rent[owned];
  // With dice of 3 and 4, one utility costs 4 x 7 = 28 and the full group 10 x 7 = 70.
  return (owned == group ? 10 : 4) * (g.dice[0] + g.dice[1]);
}

// A deal that is still pending covers the lot as well, so its rent is left unchecked from then on.
bool DealCovers(int square) {
  for (const DealRecord& deal : G().deals)
    if (deal.receiver != SEAT_NONE && (deal.lot_mask & lot_bit_table[square])) return true;
  return false;
}

// The cards that move money and nobody: what the seat collects (+) or pays (-).
struct CardMoney {
  int card;
  std::int32_t amount;
};
constexpr CardMoney kCardMoney[] = {{4, 150},  {5, 50},   {13, -15}, {65, 100}, {66, 100},  {67, 100}, {68, 10},
                                    {70, -50}, {71, 200}, {72, 20},  {75, 45},  {78, -150}, {79, 25},  {80, -100}};
// Repairs: per house and per hotel.
struct CardRepairs {
  int card;
  std::int32_t house;
  std::int32_t hotel;
};
constexpr CardRepairs kCardRepairs[] = {{11, 25, 100}, {73, 40, 115}};
// Fifty between the drawer and every other seat in play: 6 the drawer pays, 76 it collects.
constexpr int kCardPaysEach = 6;
constexpr int kCardCollectsEach = 76;
constexpr std::int32_t kCardEachAmount = 50;
constexpr int kIncomeTaxSquare = 4;
constexpr int kLuxuryTaxSquare = 38;

// Notes what each announcement makes due, then compares the next payment between the same two
// parties with it. A due that is never paid is not a failure here, and neither is a payment
// without a due.
class PaymentCheck {
 public:
  void Reset() { dues_.clear(); }

  // Folds one delivered notification; a wrong payment is reported through fail.
  template <typename Fail>
  void Apply(const GameMessage& m, Fail&& fail) {
    const GameState& g = G();
    // Limited to the array size, because seats is the bound for indexing g.seats below.
    const int seats = std::min<int>(g.seat_count, GAME_MAX_SEATS);
    switch (m.code) {
      case NOTIFY_ACTION_RESULT:
        if (m.i0 == ACTION_RESET_GAME && m.i1 == 1) Reset();
        // A jail choice of 1 is paying the fine; the other choices make nothing due at once.
        if (m.i0 == ACTION_JAIL_CHOICE && m.i1 == 1 && m.i3 == 1)
          Expect(m.i2, SEAT_HOST, g.rules.jail_fine, "the jail fine");
        if (m.i0 == ACTION_INCOME_TAX && m.i1 == 1 && m.i3 == 0)
          Expect(m.i2, SEAT_HOST, g.rules.income_tax_fixed, "the fixed income tax");
        if (m.i0 == ACTION_GO_BANKRUPT && m.i1 == 1) Forget(m.i2);  // what it owes is settled otherwise
        break;
      case NOTIFY_PROMPT_PAY:
        // A debt the payer cannot pay yet: its amount is checked now, since
        // what the seat pays later may be settled by other means.
        Settle(m.i0, m.i1, m.i2, fail);
        break;
      case NOTIFY_PASSED_GO: {
        const int seat = m.i0;
        // Salary is doubled only for a seat standing on square 0, not for one that passes it: 200
        // becomes 400 there.
        const bool doubled = g.rules.double_salary && seat < seats && g.seats[seat].square == 0;
        Expect(SEAT_HOST, seat, std::int64_t{g.rules.salary} * (doubled ? 2 : 1), "the salary");
        break;
      }
      case NOTIFY_MOVE_FORWARD:
      case NOTIFY_MOVE_BACK:
      case NOTIFY_MOVE_DIRECT: {
        const int square = m.i0;
        const int seat = m.i2;
        // Comes before the range test, so a seat going out is forgotten whether or not its square
        // passes that test.
        if (square == SQUARE_OUT) Forget(seat);
        if (square < 0 || square >= GAME_SQUARES || seat >= seats) break;
        // Without a percentage there is nothing to choose, and landing alone makes the fixed tax
        // due. With one, the due comes from the ACTION_INCOME_TAX result instead.
        if (square == kIncomeTaxSquare && g.rules.income_tax_percent == 0)
          Expect(seat, SEAT_HOST, g.rules.income_tax_fixed, "the income tax");
        if (square == kLuxuryTaxSquare) Expect(seat, SEAT_HOST, g.rules.luxury_tax, "the luxury tax");
        const LotState& lot = g.lots[square];
        const int card = g.card_in_effect;
        // The cards that change a rent (a doubled railway, a utility rolled for) are not foreseen.
        if (lot.owner < seats && lot.owner != seat && !lot.mortgaged && !DealCovers(square) && card != 3 && card != 9 &&
            card != 10 && lot_info_table[square].kind <= SQUARE_UTILITY)
          Expect(seat, lot.owner, RentOf(square), "the rent of square " + std::to_string(square));
        break;
      }
      case NOTIFY_CARD_DRAWN: {
        const int seat = m.i0;
        const int card = m.i2;
        for (const CardMoney& c : kCardMoney) {
          if (c.card != card) continue;
          if (c.amount > 0) Expect(SEAT_HOST, seat, c.amount, "card " + std::to_string(card));
          // Amounts are entered as positive sums with payer and payee swapped, since Expect drops
          // anything that is not above zero.
          if (c.amount < 0) Expect(seat, SEAT_HOST, -c.amount, "card " + std::to_string(card));
        }
        for (const CardRepairs& c : kCardRepairs) {
          if (c.card != card) continue;
          std::int64_t total = 0;
          for (int q = 0; q < GAME_SQUARES; ++q) {
            const LotState& lot = g.lots[q];
            if (lot.owner != seat || lot.level == 0) continue;
            // A hotel costs one flat sum instead of a sum per level. For card 11, two houses and a
            // hotel come to 2 x 25 + 100 = 150.
            total += lot.level >= g.rules.hotel_level ? c.hotel : std::int64_t{c.house} * lot.level;
          }
          Expect(seat, SEAT_HOST, total, "the repairs of card " + std::to_string(card));
        }
        if (card == kCardPaysEach || card == kCardCollectsEach) {
          for (int other = 0; other < seats; ++other) {
            // Squares above SQUARE_JAIL belong to seats out of the game; a seat in jail still pays
            // and collects.
            if (other == seat || g.seats[other].square > SQUARE_JAIL) continue;
            if (card == kCardPaysEach) Expect(seat, other, kCardEachAmount, "card 6");
            if (card == kCardCollectsEach) Expect(other, seat, kCardEachAmount, "card 76");
          }
        }
        break;
      }
      case NOTIFY_PAYMENT:
        Settle(m.i0, m.i1, m.i2, fail);
        break;
      default:
        break;
    }
  }

 private:
  // A payment (or a debt asked for) between the parties of a due must be its amount.
  template <typename Fail>
  void Settle(int payer, int payee, std::int32_t amount, Fail&& fail) {
    // Takes the oldest due between the two parties, so several dues of one pair must be paid in
    // the order they arose.
    auto due = std::find_if(dues_.begin(), dues_.end(),
                            [&](const Due& d) { return d.payer == payer && d.payee == payee; });
    if (due == dues_.end()) return;
    if (due->amount != amount)
      fail("payment of " + std::to_string(amount) + " from " + std::to_string(payer) + " to " + std::to_string(payee) +
           ": " + due->why + " is " + std::to_string(due->amount));
    // Removed even when the amount was wrong, so one wrong payment is reported once and does not
    // upset the next.
    dues_.erase(due);
  }
  void Expect(int payer, int payee, std::int64_t amount, std::string why) {
    // A sum of zero brings no payment to match. Kept, it would be held against the next unrelated
    // payment between the two.
    if (amount > 0) dues_.push_back({payer, payee, amount, std::move(why)});
  }
  // A seat out of the game settles nothing more.
  void Forget(int seat) {
    // Dues owed to the seat go as well as those it owes.
    std::erase_if(dues_, [&](const Due& d) { return d.payer == seat || d.payee == seat; });
  }
  std::vector<Due> dues_;
};

PaymentCheck payment_check;

// The waiting messages of the ring, oldest first.
template <typename F>
void ForEachQueued(F&& f) {
  // A negative newest slot marks an empty ring.
  if (message_queue_newest < 0) return;
  // The end is tested after the call, so the newest message is included and a ring with one
  // message is visited once. The modulo carries the walk from the last slot back to slot 0. The
  // callback must not queue or take messages, as both ends are read while walking.
  for (int slot = message_queue_oldest;; slot = (slot + 1) % NET_QUEUE_SIZE) {
    f(message_queue[slot]);
    if (slot == message_queue_newest) break;
  }
}

// The stack entries that a roll answers. Pump uses this to decide when a prepared pair of dice may
// be spent.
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

// Blanks the fields that differ between two otherwise equal states, such as a state and its
// restored snapshot. Both sides of a comparison have to pass through it with the same stamp. It
// works on its own copy, so the caller's state is untouched.
GameState WithoutTheMoment(GameState g, std::uint32_t stamp) {
  g.dice[0] = g.dice[1] = g.next_dice[0] = g.next_dice[1] = 0;
  g.parking_pot = 0;
  g.trade_open = 0;
  g.snapshot_valid = 0;
  g.auction_ticks = g.auction_steps = 0;
  g.auction_high_bidder = 0;
  g.auction_high_bid = g.auction_lot = 0;
  for (SeatRecord& seat : g.seats) {
    seat.last_activity = stamp;
    seat.idle_strikes = 0;
    seat.trade_answered = 0;
    for (std::int32_t& cash : seat.trade_cash) cash = 0;
  }
  // A lot being handed over keeps its receiver (its hand-over names it).
  for (LotState& lot : g.lots) {
    if (lot.owner != OWNER_HANDOVER) lot.receiver = SEAT_NONE;
    lot.rent_collected = 0;
  }
  for (CardDeck& deck : g.decks) {
    deck.jail_card_receiver = SEAT_NONE;
    // Places past the count hold leftovers of drawn cards and are no part of the deck.
    for (int i = deck.count; i < GAME_DECK_CARDS; ++i) deck.cards[i] = 0;
  }
  // Live deals come back first, in record order; pending ones are dropped.
  DealRecord deals[GAME_DEALS];
  int n = 0;
  for (const DealRecord& d : g.deals)
    if (d.receiver != SEAT_NONE && !d.is_pending) deals[n++] = d;
  for (int j = 0; j < GAME_DEALS; ++j) {
    g.deals[j] = j < n ? deals[j] : DealRecord{};
    // SEAT_NONE as the receiver is what marks a record as unused.
    if (j >= n) g.deals[j].receiver = SEAT_NONE;
  }
  return g;
}

// Answers a prompt only if it is addressed to this seat and the top of the stack still asks for
// it. Further messages may have been handled since the notification was queued, and an answer to
// an outdated prompt would be refused.
void PlayerScript::OnNotify(RulesHost& host, int seat, const GameMessage& m) {
  const auto me = static_cast<std::uint8_t>(seat);
  const PendingState top = RULE_TopPending();
  const bool my_turn = RULE_CurrentSeat() == me;
  auto act = [&](int code, std::int32_t i0 = 0) {
    // One action per code and seat may wait in the ring, so a repeated prompt does not bring a
    // second answer.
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
      // Paying is the fallback: rolling needs a nonzero i1 in the prompt and using a card a
      // nonzero i3.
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
      // A buys function, when set, decides alone. Otherwise the seat must keep cash_margin after
      // paying: with 150 in cash, a price of 100 and a margin of 60 it declines.
      const bool buy = buys ? buys(seat, m.i1) : G().seats[seat].cash - m.i2 >= cash_margin;
      act(ACTION_BUY, buy ? 1 : 0);
      break;
    }
    case NOTIFY_AUCTION_BID:
    case NOTIFY_AUCTION_STEP: {
      if (bid_percent <= 0 || top.type != PENDING_AUCTION) break;
      // The seat holding the high bid stays quiet; otherwise it would raise against itself.
      if (!(RULE_AuctionBiddersMask() & (1u << seat)) || G().auction_high_bidder == seat) break;
      const std::int32_t lot = G().auction_lot;
      // A building auction has a lot number outside the board and no price in the table, so 100
      // stands in for it.
      const std::int64_t price = lot >= 0 && lot < 40 ? lot_info_table[lot].price : 100;
      const std::int64_t limit = price * bid_percent / 100;
      const std::int64_t bid = G().auction_high_bid + 10;
      // Bids rise by 10 while they stay within both the limit and the cash. With a price of 100
      // and 65 percent, the seat still bids 60 over 50 but gives up at 70. These limits are what
      // ends the bidding between scripts.
      if (bid <= limit && bid <= G().seats[seat].cash) act(ACTION_BID, static_cast<std::int32_t>(bid));
      break;
    }
    case NOTIFY_ACK_REQUEST:
      // The argument must match as well, so a request for an earlier acknowledgement does not
      // answer the current one.
      if (top.type == PENDING_ACKNOWLEDGE && (top.seat & (1u << seat)) && top.argument == m.i1)
        act(ACTION_ACKNOWLEDGE, m.i1);
      break;
    default:
      break;
  }
}

// The acknowledging part of PlayerScript alone, for seats whose other actions the test posts
// itself.
void AckScript::OnNotify(RulesHost& host, int seat, const GameMessage& m) {
  const PendingState top = RULE_TopPending();
  const auto me = static_cast<std::uint8_t>(seat);
  if (m.code == NOTIFY_ACK_REQUEST && top.type == PENDING_ACKNOWLEDGE && (top.seat & (1u << seat)) &&
      top.argument == m.i1 && !RulesHost::Queued(ACTION_ACKNOWLEDGE, me))
    host.Post(ACTION_ACKNOWLEDGE, me, m.i1);
}

RulesHost::RulesHost(std::uint32_t seed) {
  ResetGameCore();
  GAME_SeedRandom(seed);
  // The ledger, the clock and the payment check are globals that outlive a host, so each is set
  // back before the first Pump delivers anything.
  delivered_ledger = Ledger{};
  harness_clock_ms = 0;
  // The source is in place before RULE_StartClock, so the clock starts on the harness time and not
  // on the platform's.
  rule_tick_source = HarnessClock;
  RULE_StartClock();
  payment_check.Reset();
  RULE_ResetGame(nullptr);
  Pump();
}

RulesHost::~RulesHost() {
  NET_Reset();
  // Gives the rules the platform's clock back, so code that runs after the host does not read the
  // harness time.
  rule_tick_source = plat::GetTickCount;
}

void RulesHost::StartGame(int seats, const HouseRules& rules) {
  for (int s = 0; s < seats; ++s) {
    GameMessage m = GAME_MakeMessage(ACTION_SET_SEAT, SEAT_UNSEATED, SEAT_HOST, SEAT_ALL, 0, s, s);
    const std::u16string name = u"Seat " + std::u16string(1, static_cast<char16_t>(u'A' + s));
    GAME_SetMessageText(&m, name.c_str());
    NET_QueueMessage(&m);
  }
  // The seats are all taken before the start is posted.
  Pump();
  Post(ACTION_START_GAME, SEAT_HOST);
  GameMessage proposal = GAME_MakeMessage(ACTION_SET_RULES, 0, SEAT_HOST, 0, 0, 1, 1);
  // The rules travel as a blob on the message, so they must be attached before it is queued.
  OPTS_AttachRulesBlob(&rules, &proposal);
  NET_QueueMessage(&proposal);
  // Waits out the rolls for the order of play, for which the scripts must be set already. It gives
  // up after 100 ticks without reporting it, so callers check the top entry themselves.
  RunUntil([] { return IsRollState(TopType()) && TopType() != PENDING_ORDER_ROLL; }, 100);
}

void RulesHost::SetScript(int seat, std::shared_ptr<SeatScript> script) {
  if (seat >= 0 && seat < GAME_MAX_SEATS) scripts_[seat] = std::move(script);
}

void RulesHost::SetAllScripts(const std::function<std::shared_ptr<SeatScript>()>& make) {
  // Calls make for each slot, in seat order, so that no two seats share a script unless make
  // returns the same one.
  for (auto& script : scripts_) script = make();
}

void RulesHost::Post(int code, std::uint8_t from, std::int32_t i0, std::int32_t i1, std::int32_t i2, std::int32_t i3,
                     std::int32_t i4) {
  // Only queues the message; nothing is handled before the next Pump.
  NET_PostMessageEx(code, from, SEAT_HOST, i0, i1, i2, i3, i4, nullptr, 0, nullptr);
}

bool RulesHost::Queued(int code, std::uint8_t from) {
  bool found = false;
  // Compares code and sender but not the arguments, so a bid of 20 counts as queued while a bid of
  // 10 waits.
  ForEachQueued([&](const GameMessage& m) { found = found || (m.code == code && m.from == from); });
  return found;
}

// Tries one seed after another until the rules' own draw gives the wanted pair, so the roll itself
// runs unchanged. Both dice must be 1 to 6, because the search ends only on a match.
void RulesHost::PresetDice(int first, int second) {
  std::uint8_t pair[2];
  for (std::uint32_t seed = random_state;; ++seed) {
    GAME_SeedRandom(seed);
    RULE_DrawDicePair(pair);
    if (pair[0] == first && pair[1] == second) {
      // The trial draw used the generator up to here; seeding it again lets the real roll draw the
      // same pair.
      GAME_SeedRandom(seed);
      host_game_state.next_dice[0] = host_game_state.next_dice[1] = 0;
      return;
    }
  }
}

// Also handles what the rules and scripts queue along the way, until the ring is empty or the
// limit is reached. Returns the number of messages taken.
int RulesHost::Pump(int limit) {
  int n = 0;
  GameMessage m;
  while (n < limit && NET_GetMessage(&m)) {
    ++n;
    ++messages_handled;
    // A pair is spent only on a roll by the current seat while a roll is asked for, so a roll out
    // of turn leaves the prepared dice for the right one.
    if ((m.code == ACTION_ROLL || m.code == ACTION_ROLL_CHOSEN) && !dice_queue.empty() && IsRollState(TopType()) &&
        m.from == RULE_CurrentSeat()) {
      PresetDice(dice_queue.front().first, dice_queue.front().second);
      dice_queue.pop_front();
    }
    // The rules run before the delivery, so checks and scripts see the state that the message left
    // behind.
    if (m.to == SEAT_HOST || m.to == SEAT_ALL) RULE_HandleAction(&m);
    if (m.code >= GAME_FIRST_NOTIFY) Deliver(m);
    // Freed only after delivery; the copy kept in notes no longer points to the blob.
    NET_FreeMessageBlob(&m);
    if (check_invariants) CheckInvariants();
  }
  return n;
}

// Delivers a notification that the caller took from the ring itself. CheckAfterMessage is its
// counterpart for counting and checking that message.
void RulesHost::Observe(const GameMessage& m) {
  if (m.code >= GAME_FIRST_NOTIFY) Deliver(m);
}

void RulesHost::CheckAfterMessage() {
  ++messages_handled;
  if (check_invariants) CheckInvariants();
}

void RulesHost::Deliver(const GameMessage& m) {
  GameMessage copy = m;
  // The notes outlive the message's blob, which Pump frees, so the copy must not keep pointers to
  // it.
  copy.blob = nullptr;
  copy.blob_data = nullptr;
  notes.push_back(copy);
  // The ledger and the payment check come before the scripts, so they see the state before any
  // script reacts.
  delivered_ledger.Apply(copy);
  if (check_invariants)
    payment_check.Apply(copy, [&](std::string what) { failures.push_back({messages_handled, std::move(what)}); });
  // Scripts get only what is addressed to their seat or to all, while notes keeps every
  // notification.
  for (int s = 0; s < GAME_MAX_SEATS; ++s)
    if (scripts_[s] && (m.to == SEAT_ALL || m.to == s)) scripts_[s]->OnNotify(*this, s, copy);
}

void RulesHost::SetCash(int seat, std::int32_t cash) {
  if (seat < 0 || seat >= GAME_MAX_SEATS) return;
  // Moves the ledger's base by the same difference: going from 1500 to 40 lowers it by 1460, and
  // the cash invariant still holds.
  delivered_ledger.base += static_cast<std::int64_t>(cash) - host_game_state.seats[seat].cash;
  host_game_state.seats[seat].cash = cash;
}

void RulesHost::Tick() {
  harness_clock_ms += 1000;
  GameMessage tick = GAME_MakeMessage(ACTION_TICK, SEAT_HOST, SEAT_ALL);
  // Passes by the ring, so the tick is not counted as a message. Whatever it causes is delivered
  // and checked at the next Pump.
  RULE_HandleAction(&tick);
}

bool RulesHost::RunUntil(const std::function<bool()>& done, int max_ticks) {
  for (int ticks = 0;; ++ticks) {
    // Pumps before the first test, so a condition that needs no time is met without a tick, even
    // with max_ticks of 0.
    Pump();
    if (done()) return true;
    if (ticks >= max_ticks) return false;
    Tick();
  }
}

bool RulesHost::RunToDecision(int max_ticks) {
  return RunUntil(
      [] {
        const std::int32_t t = TopType();
        // These entries move on with the ticks and need no seat's decision, so they are run
        // through; everything else stops the run.
        return t != PENDING_TURN_START && t != PENDING_AUCTION && t != PENDING_BUILDING_AUCTION_OFFER &&
               t != PENDING_TRADE_CLOSE;
      },
      max_ticks);
}

std::vector<const GameMessage*> RulesHost::Notes(int code) const {
  std::vector<const GameMessage*> out;
  // The pointers lead into notes itself, so they are good only as long as those entries stay where
  // they are.
  for (const GameMessage& m : notes)
    if (m.code == code) out.push_back(&m);
  return out;
}

int RulesHost::Count(int code) const {
  return static_cast<int>(
      std::count_if(notes.begin(), notes.end(), [&](const GameMessage& m) { return m.code == code; }));
}

const GameMessage* RulesHost::Last(int code) const {
  for (auto it = notes.rbegin(); it != notes.rend(); ++it)
    if (it->code == code) return &*it;
  return nullptr;
}

int RulesHost::RefusedSeatActions() const {
  return static_cast<int>(std::count_if(notes.begin(), notes.end(), [](const GameMessage& m) {
    // i2 is the sender, and only refusals of seat numbers count; those of other senders are left
    // out.
    return m.code == NOTIFY_ACTION_RESULT && m.i1 == 0 && m.i2 < GAME_MAX_SEATS;
  }));
}

void RulesHost::CheckInvariants() { CheckHostInvariants(messages_handled, &failures); }

// Clears the money ledger alone, for callers that run the invariants without a RulesHost; the
// payment check keeps its dues.
void ResetInvariantLedger() { delivered_ledger = Ledger{}; }

// Feeds the ledger only, so these messages are not checked against the dues.
void ObserveForInvariants(const GameMessage& m) { delivered_ledger.Apply(m); }

void CheckHostInvariants(std::uint64_t message_index, std::vector<InvariantFailure>* failures) {
  auto fail = [&](std::string what) { failures->push_back({message_index, std::move(what)}); };
  const GameState& g = G();
  const int seats = std::min<int>(g.seat_count, GAME_MAX_SEATS);

  // The state changes before its notifications leave the ring. The waiting ones are therefore
  // applied to a copy, or cash just paid would look lost; the real ledger gets them on delivery.
  Ledger ledger = delivered_ledger;
  ForEachQueued([&](const GameMessage& m) { ledger.Apply(m); });
  if (ledger.active) {
    std::int64_t cash = 0;
    for (int s = 0; s < seats; ++s) cash += g.seats[s].cash;
    if (cash != ledger.base + ledger.net)
      fail("cash " + std::to_string(cash) + " is not the start cash " + std::to_string(ledger.base) +
           " plus the bank's payments " + std::to_string(ledger.net));
    // The pot is compared only under the free parking rule.
    if (g.rules.free_parking && g.parking_pot != ledger.pot)
      fail("pot " + std::to_string(g.parking_pot) + " is not the announced " + std::to_string(ledger.pot));
  }
  if (g.parking_pot < 0) fail("pot below zero");
  if (!delivered_ledger.unpaid.empty()) {
    fail(delivered_ledger.unpaid);
    // Cleared once reported, so a single unpaid lot does not fail again after every later message.
    delivered_ledger.unpaid.clear();
  }

  for (int q = 0; q < GAME_SQUARES; ++q) {
    const LotState& lot = g.lots[q];
    const bool ownable = lot_info_table[q].kind < SQUARE_DECK2_CARD;
    const bool seat_owner = lot.owner < seats;
    if (!ownable && (lot.owner != SEAT_NONE || lot.level != 0))
      fail("square " + std::to_string(q) + " cannot be owned");
    if (ownable && !seat_owner && lot.owner != SEAT_HOST && lot.owner != SEAT_NONE && lot.owner != OWNER_HANDOVER)
      fail("lot " + std::to_string(q) + " has owner " + std::to_string(lot.owner));
    // A lot between owners must name the seat it goes to.
    if (lot.owner == OWNER_HANDOVER && lot.receiver >= seats)
      fail("lot " + std::to_string(q) + " is handed to no seat");
    if (lot.level > g.rules.hotel_level) fail("lot " + std::to_string(q) + " above the hotel level");
    if (lot.level > 0 && (lot_info_table[q].kind > 7 || !seat_owner))
      fail("lot " + std::to_string(q) + " has buildings it cannot have");
  }
  if (g.pending_depth > 0 || g.seat_count > 0) {
    int houses = 0;
    int hotels = 0;
    RULE_BankStock(&g, &houses, &hotels);
    // A hotel broken up stands as houses the bank lacks until enough are sold.
    bool breaking_up = false;
    // The depth is only checked further down, so it is limited here to keep the index within the
    // array.
    for (int k = 0; k < std::min<int>(g.pending_depth, GAME_PENDING); ++k)
      breaking_up = breaking_up || g.pending[k].type == PENDING_HOTEL_BREAKUP;
    if ((houses < 0 && !breaking_up) || hotels < 0) fail("bank stock below zero");
  }
  // Even between actions at least one entry must be left, since the top of the stack says what the
  // game waits for.
  if (g.pending_depth < 1 || g.pending_depth > GAME_PENDING) fail("pending depth " + std::to_string(g.pending_depth));

  // Before a game has filled the decks both are empty, and there is nothing to check.
  if (g.decks[0].count > 0 || g.decks[1].count > 0) {
    for (int d = 0; d < GAME_DECKS; ++d) {
      const CardDeck& deck = g.decks[d];
      const bool held = deck.jail_card_holder != SEAT_NONE;
      if (held && deck.jail_card_holder >= seats) fail("jail card held by no seat");
      // A deck has all its cards, or one fewer while a seat holds its jail card.
      if (deck.count != GAME_DECK_CARDS - (held ? 1 : 0)) fail("deck " + std::to_string(d) + " lost a card");
      // A set drops repeats, so a size below the count means that a card is in the deck twice.
      std::set<int> ids(deck.cards, deck.cards + std::min<int>(deck.count, GAME_DECK_CARDS));
      if (static_cast<int>(ids.size()) != std::min<int>(deck.count, GAME_DECK_CARDS))
        fail("deck " + std::to_string(d) + " holds a card twice");
      for (int id : ids)
        if (CARD_DeckOfCard(id) != d) fail("deck " + std::to_string(d) + " holds card " + std::to_string(id));
    }
  }
}

// Enters the address in the first free peer slot unless it is already connected. It returns the
// address in every case, so the call can stand where the address is used; with no free slot the
// table stays as it was.
PeerAddress Connected(const PeerAddress& address) {
  if (NET_PeerConnected(address)) return address;
  for (KnownPeer& peer : known_peers) {
    if (peer.address.kind != PEER_NONE) continue;
    peer.address = address;
    peer.announced = 1;
    break;
  }
  return address;
}

}  // namespace rules_test
