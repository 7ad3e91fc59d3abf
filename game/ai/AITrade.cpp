// The computer players' trades: the trade on the table as the host's notices
// describe it, the memory of lots traded with each seat, attitudes moved by
// trades, the proposals a seat makes and its answers and counter-offers.
#include "game/ai/AITrade.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "game/ai/AI.h"
#include "game/core/GameNotify.h"
#include "game/core/MessageCodes.h"
#include "game/core/MessageViews.h"
#include "game/core/Net.h"
#include "game/core/Presentation.h"
#include "game/core/Random.h"
#include "platform/log.h"
#include "platform/wstr.h"
#include "game/core/Seats.h"

// Keeps a picture of the open trade from the host's notices and turns it into proposals, answers
// and counter-offers for computer seats. A proposal is built in the scratch offer, kept as the
// planned offer while the host opens the trade, and posted item by item once the seat becomes
// editor. Answers score the tracked offer first, then accept, refuse or extend a scratch copy of
// it. The trade stage ties these steps together: it must be 0 before a seat starts something, and
// closing the trade resets it.
TradeOffer ai_tracked_offer;
// Work area shared by all seats: proposals, counter-offers and the test offer are built here, and
// AI_PostTrade reads it. Whatever must outlive the current call is copied to planned_offer.
TradeOffer ai_scratch_offer;
// An entry with uses 0 is free; the other fields of such an entry mean nothing.
AITradeDeal ai_trade_deals[GAME_DEALS];
// Gross amounts as [giver][receiver]. The shares of the tracked offer hold only the net result,
// which Recount derives from this table.
std::int32_t ai_tracked_cash[GAME_MAX_SEATS][GAME_MAX_SEATS] = {};
// Set just before AI_PostTrade posts a counter-offer, because that call reads it to choose between
// passing the editing back to the author and submitting the trade.
std::int32_t ai_countering = 0;
std::int32_t ai_counter_seat = SEAT_NONE;
// While set, AI_OnTradeReview ignores further review notices, so one review can't start two
// counter-offers.
std::int32_t ai_counter_pending = 0;
std::int32_t ai_turns_unchanged = 0;
// The seat whose planned_offer waits for the person here. While it is set, AI_WantsToTrade refuses
// every seat, since there is room for only one planned offer.
std::int32_t ai_waiting_offer_seat = SEAT_NONE;

namespace {

// Times a waiting offer is sent again after the host refused to open it
// (a moment that allows no trade), before it is given up.
constexpr int kWaitingOfferTries = 5;
// Counts refusals by the host. The first five put the offer back in waiting, the sixth drops it.
int waiting_offer_tries = 0;
std::int32_t waiting_offer_sent = SEAT_NONE;  // the seat whose waiting offer the host was asked to open

constexpr std::int32_t kRange = 2500;
constexpr std::int32_t kGiveAwayRange = 16000;
// Upper bound for the loop that improves a counter-offer; it normally ends earlier, when the pool
// has nothing left that fits.
constexpr int kCounterRounds = 10000;
// Group-trade rounds of every seat in a stalemate (those of a seat that
// trails the leader).
constexpr int kStalemateGroupRounds = 7;

// Each square's owner (and the seats still playing) at the last turn start.
std::int8_t seen_owners[GAME_SQUARES + GAME_MAX_SEATS] = {};

// The offer a seat asked the host to open, sent once it edits the trade.
TradeOffer planned_offer;

const AIStrategy& StrategyOf(int seat) { return GAME_IsSeat(seat) ? ai_strategies[seat] : ai_default_strategy; }
int Seats(const GameState& state) { return AI_SeatCount(state); }
double Rand01() { return GAME_Random() / 32767.0; }
std::int32_t FirstMoney(const GameState& state, int seat) { return AI_AvailableMoney(state, seat, false, false); }
bool LevelThree(const GameState& state, int seat) { return state.seats[seat].kind == 3; }
std::int32_t GroupMaskOf(int g) { return AI_GroupMask(group_last_square[g]); }

void Masks(const GameState& state, std::int32_t* masks) { AI_SeatMasks(state, masks); }

// Maps an attitude to a trade band by tenths: 0.0 gives (0+1)*10 = 10, 0.35 gives 13, and 1.0 or
// more stays at 19.
int Band(int seat, int other) {
  const float x = GAME_IsSeat(other) ? StrategyOf(seat).player_attitude[other] : 0.0f;
  // Written as a negated comparison so that a NaN attitude also lands in band 0 instead of
  // reaching the integer conversion.
  if (!(x > -1.0f)) return 0;
  return std::min(19, static_cast<int>(std::trunc((x + 1.0) * 10)));
}

// The lots move to the receiver, each given by its owner in the state.
void GiveLots(const GameState& state, TradeOffer& offer, int receiver, std::int32_t lots) {
  for (int q = 0; q < 40; ++q) {
    if (!(lots & lot_bit_table[q])) continue;
    const int owner = state.lots[q].owner;
    // Lots of the bank and lots the receiver already owns are passed over, so callers may hand in
    // a whole group mask.
    if (owner == receiver || !GAME_IsSeat(owner)) continue;
    offer.share[owner].lots_given |= lot_bit_table[q];
    offer.share[receiver].lots_received |= lot_bit_table[q];
  }
}

std::int32_t TouchedLots(const TradeOffer& offer) {
  std::int32_t m = 0;
  for (const TradeShare& s : offer.share) m |= s.lots_given | s.lots_received;
  return m;
}

int PartiesWithItems(const TradeOffer& offer) {
  int n = 0;
  for (int s = 0; s < GAME_MAX_SEATS; ++s) n += AI_OfferHasItems(offer, s) ? 1 : 0;
  return n;
}

bool IsRail(int q) { return lot_info_table[q].kind == SQUARE_RAILWAY; }
bool IsUtility(int q) { return lot_info_table[q].kind == SQUARE_UTILITY; }

// Turns the gross cash table into one net figure per seat. If seat 0 pays seat 1 300 and gets 100
// back, seat 0 has cash_out 200 and seat 1 has cash_in 200; a seat never has both.
void Recount(TradeOffer& offer) {
  for (int s = 0; s < GAME_MAX_SEATS; ++s) {
    // The sums are 64 bits wide because several large 32-bit amounts could overflow before the
    // clamp below.
    std::int64_t in = 0;
    std::int64_t out = 0;
    for (int j = 0; j < GAME_MAX_SEATS; ++j) {
      in += ai_tracked_cash[j][s];
      out += ai_tracked_cash[s][j];
    }
    const std::int64_t net = in - out;
    offer.share[s].cash_in = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(std::max<std::int64_t>(net, 0), 0, INT32_MAX));
    offer.share[s].cash_out = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(std::max<std::int64_t>(-net, 0), 0, INT32_MAX));
  }
}

}  // namespace

// ---- Tracking the trade on the table ----

void AI_ClearTradeTracking() {
  ai_tracked_offer = TradeOffer{};
  for (AITradeDeal& d : ai_trade_deals) d = AITradeDeal{};
  std::memset(ai_tracked_cash, 0, sizeof ai_tracked_cash);
}

// Applies one notice to the tracked trade. A receiver of SEAT_NONE means the item was taken off
// the table; notices with other bad seats or values leave the tracking untouched.
void AI_OnTradeItem(int kind, std::int32_t value, int giver, int receiver, std::int32_t mask) {
  TradeOffer& t = ai_tracked_offer;
  const bool removed = receiver == SEAT_NONE;
  if (!removed && !GAME_IsSeat(receiver)) return;
  switch (kind) {
    case TRADE_ITEM_CASH:
      if (!GAME_IsSeat(giver) || removed) return;
      // The amount replaces the earlier one for this pair rather than adding to it, so a notice of
      // 0 clears the payment.
      ai_tracked_cash[giver][receiver] = std::max(value, 0);
      break;
    case TRADE_ITEM_LOT: {
      if (value < 0 || value >= 40 || lot_bit_table[value] == 0) return;
      const std::int32_t bit = lot_bit_table[value];
      // The lot is wiped from every share first. A notice that redirects a lot to another seat
      // would otherwise leave it promised to two receivers.
      for (TradeShare& s : t.share) {
        s.lots_given &= ~bit;
        s.lots_received &= ~bit;
      }
      // An item handed back to its own giver counts as withdrawn, which is how AI_PostTrade takes
      // a lot off the table.
      if (removed || !GAME_IsSeat(giver) || giver == receiver) break;
      t.share[giver].lots_given |= bit;
      t.share[receiver].lots_received |= bit;
      break;
    }
    case TRADE_ITEM_JAIL_CARD:
      if (value < 0 || value >= GAME_DECKS) return;
      for (TradeShare& s : t.share) s.jail_given[value] = s.jail_received[value] = 0;
      if (removed || !GAME_IsSeat(giver) || giver == receiver) break;
      t.share[giver].jail_given[value] = 1;
      t.share[receiver].jail_received[value] = 1;
      break;
    case TRADE_ITEM_IMMUNITY:
    case TRADE_ITEM_FUTURE_RENT: {
      if (!GAME_IsSeat(giver) || removed) return;
      // Only 0 may mean "deleted", so any other value is kept at 1 or more after the cut to one
      // byte: 5 stays 5, while 256 has a low byte of 0 and becomes 1.
      const auto uses = static_cast<std::uint8_t>(value == 0 ? 0 : std::max(1, value & 0xFF));
      for (AITradeDeal& d : ai_trade_deals) {
        // Kind, lots and receiver identify a deal already listed. Its use count is overwritten,
        // and a count of 0 frees the entry.
        if (d.uses != 0 && d.kind == kind && d.lot_mask == mask && d.receiver == receiver) {
          d.uses = uses;
          return;
        }
      }
      if (uses == 0) return;
      // A new deal takes the first free entry; with the table full it is not recorded.
      for (AITradeDeal& d : ai_trade_deals) {
        if (d.uses != 0) continue;
        d = AITradeDeal{mask, static_cast<std::uint8_t>(giver), static_cast<std::uint8_t>(receiver), uses, kind};
        return;
      }
      return;
    }
    default:
      return;
  }
  Recount(t);
}

// True for either side of an immunity or future-rent deal. Callers use it to leave such trades
// unscored or refuse them, as the offer's shares carry no such deals.
bool AI_SeatInDeal(int seat) {
  for (const AITradeDeal& d : ai_trade_deals)
    if (d.uses != 0 && (d.grantor == seat || d.receiver == seat)) return true;
  return false;
}

// ---- Memory and attitudes ----

void AI_RememberTrade(int seat, int other, const TradeOffer& offer) {
  // The two masks together form a counter from 0 to 3 for each lot, with repeated as the high bit
  // and seen as the low bit. A lot traded again and again goes 01, 10, 11 and then stays at 11.
  if (!GAME_IsSeat(seat) || !GAME_IsSeat(other)) return;
  AIControlBlock& c = ai_control[seat];
  const std::int32_t lots = offer.share[seat].lots_given | offer.share[seat].lots_received;
  std::int32_t& s = c.traded_lots_seen[other];
  std::int32_t& r = c.traded_lots_repeated[other];
  // The old high bit is needed below: the low bit is cleared only on the step from 1 to 2, not
  // when the counter is already at 3.
  const std::int32_t r_old = r;
  r = r | (lots & s);
  s = (lots | s) & ~(lots & s & ~r_old);
}

// Returns those lots of the seat's share whose counter has reached the given number. Callers
// compare the result with all lots of the share, so a single new lot makes the trade count as new.
std::int32_t AI_TradeRemembered(int seat, int other, const TradeOffer& offer, int times) {
  if (!GAME_IsSeat(seat) || !GAME_IsSeat(other)) return 0;
  const AIControlBlock& c = ai_control[seat];
  const std::int32_t lots = offer.share[seat].lots_given | offer.share[seat].lots_received;
  const std::int32_t s = c.traded_lots_seen[other];
  const std::int32_t r = c.traded_lots_repeated[other];
  switch (times) {
    case 1:
      // Either bit set means a count of at least 1; the high bit alone means at least 2, and both
      // bits mean 3.
      return lots & (s | r);
    case 2:
      return lots & r;
    case 3:
      return lots & r & s;
    default:
      // Outside 1 to 3 nothing counts as remembered, so such a setting turns the check for
      // repeated trades off.
      return 0;
  }
}

// Lowers each lot's counter by one without going below 0: 11 becomes 10, 10 becomes 01, and 01
// becomes 00.
void AI_AgeTradeMemory(int seat) {
  if (!GAME_IsSeat(seat)) return;
  AIControlBlock& c = ai_control[seat];
  for (int j = 0; j < GAME_MAX_SEATS; ++j) {
    const std::int32_t seen = c.traded_lots_seen[j];
    const std::int32_t repeated = c.traded_lots_repeated[j];
    c.traded_lots_seen[j] = repeated & ~seen;
    c.traded_lots_repeated[j] = repeated & seen;
  }
}

// Moves attitudes towards the observed seat after its answer. Every computer seat reacts to the
// scored offer, and the author, if a computer, adds a flat change on top.
void AI_ObserveTrade(int author, int observed, bool accepted) {
  if (!GAME_IsSeat(author) || !GAME_IsSeat(observed)) return;
  const GameState& state = mirror_game_state;
  if (!AI_SeatInDeal(observed)) {
    for (int i = 0; i < Seats(state); ++i) {
      if (!AI_IsComputerSeat(i)) continue;
      AIStrategy& st = ai_strategies[i];
      const double score = AI_EvaluateOffer(state, observed, i, ai_tracked_offer);
      const double limit = std::fabs(st.attitude_lost_rejecting);
      // The change is proportional to the score but capped both ways. With 0.01 per point and a
      // limit of 0.5, a score of -20 gives -0.2, and accepting such an offer raises the attitude
      // by 0.2.
      const double d = std::clamp(score * st.attitude_lost_per_point, -limit, limit);
      // The clamp lets a NaN through, and once added to an attitude it would stay there for good.
      if (!std::isfinite(d)) continue;
      // Only two of the four cases count: accepting a trade with a negative score earns goodwill,
      // and rejecting one with a positive score costs it.
      if (accepted && d < 0) st.player_attitude[observed] += static_cast<float>(-d);
      if (!accepted && d > 0) st.player_attitude[observed] -= static_cast<float>(d);
    }
  }
  if (AI_IsComputerSeat(author)) {
    AIStrategy& st = ai_strategies[author];
    st.player_attitude[observed] += accepted ? st.attitude_lost_rejecting : -st.attitude_lost_rejecting;
    // A rejection also stops the author from making offers to this seat for a number of turns;
    // AI_OfferPaused reads the counter.
    if (!accepted && observed != author)
      ai_control[author].offer_pause_turns[observed] = AI_TURNS_BEFORE_OFFERING_AGAIN;
  }
}

// ---- Stalemates ----

void AI_ResetStalemate() {
  ai_turns_unchanged = 0;
  // The tail of the array holds flags that are only 0 or 1, so -1 can't match and the next count
  // is bound to see a change and start from 0.
  std::fill(std::begin(seen_owners), std::end(seen_owners), std::int8_t{-1});
}

void AI_CountUnchangedTurns(const GameState& state) {
  std::int8_t now[GAME_SQUARES + GAME_MAX_SEATS];
  for (int q = 0; q < GAME_SQUARES; ++q) now[q] = static_cast<std::int8_t>(state.lots[q].owner);
  // The playing flags are compared along with the owners, so a seat leaving the game also ends a
  // stalemate.
  for (int s = 0; s < GAME_MAX_SEATS; ++s) now[GAME_SQUARES + s] = AI_SeatPlays(state, s) ? 1 : 0;
  if (std::equal(std::begin(now), std::end(now), std::begin(seen_owners))) {
    // Stops at the largest value instead of overflowing.
    if (ai_turns_unchanged < INT32_MAX) ++ai_turns_unchanged;
    return;
  }
  std::copy(std::begin(now), std::end(now), std::begin(seen_owners));
  ai_turns_unchanged = 0;
}

// Converts turns to full rounds of the seats still playing: 13 unchanged turns with 4 players are
// 3 rounds. The lower bound of 1 avoids a division by zero.
int AI_UnchangedRounds(const GameState& state) {
  int playing = 0;
  for (int s = 0; s < Seats(state); ++s) playing += AI_SeatPlays(state, s) ? 1 : 0;
  return ai_turns_unchanged / std::max(1, playing);
}

bool AI_InStalemate(const GameState& state) { return AI_UnchangedRounds(state) >= AI_STALEMATE_GRACE_ROUNDS; }

// Grows with each round beyond the grace period up to a fixed cap. In the very round
// AI_InStalemate turns true it is still 0.
float AI_StalemateAllowance(const GameState& state) {
  const int rounds = AI_UnchangedRounds(state) - AI_STALEMATE_GRACE_ROUNDS;
  if (rounds <= 0) return 0;
  return std::min(AI_STALEMATE_MOST_POINTS, static_cast<float>(rounds) * AI_STALEMATE_POINTS_PER_ROUND);
}

// The longer nothing changes hands, the lower the score a trade must reach. Proposals,
// counter-offers and reviews share this so that they loosen together.
float AI_TradeMinimum(const GameState& state, float minimum) { return minimum - AI_StalemateAllowance(state); }

double AI_TradeOddsLoss(const GameState& state, const AIStrategy& strategy) {
  const double factor = strategy.odds_of_winning_factor;
  const double allowance = AI_StalemateAllowance(state);
  if (allowance <= 0 || !(factor > 0)) return strategy.max_winning_factor_loss;
  // The allowance is in score points, so dividing by the points per unit of odds converts it: 10
  // points at a factor of 200 permit 0.05 more loss.
  return strategy.max_winning_factor_loss + allowance / factor;
}

// An invalid seat number is never paused.
bool AI_OfferPaused(int seat, int other) {
  return GAME_IsSeat(seat) && GAME_IsSeat(other) && ai_control[seat].offer_pause_turns[other] > 0;
}

// ---- Proposals ----

int AI_FreeTradeSlot(int seat) {
  // A slot is free when its timer is 0. The limit from the strategy is clamped to the array, and
  // with no free slot the result is -1, which keeps the seat from proposing.
  if (!GAME_IsSeat(seat)) return -1;
  const AIStrategy& st = ai_strategies[seat];
  const int slots = std::clamp(st.max_trades, 0, AI_TRADE_SLOTS);
  for (int j = 0; j < slots; ++j)
    if (st.trade_slot_timers[j] == 0) return j;
  return -1;
}

// Yields the index into the round table of AI_ProposeTrade: 0 for no group trades, 1 for a seat
// that has to catch up, 2 for the rest. Once anyone holds an estatory, every seat without one has
// to catch up.
int AI_TradeMood(const GameState& state, int seat) {
  if (AI_AnyEstatory(state)) return AI_HasEstatory(state, seat, false) ? 0 : 1;
  if (AI_CountUnownedStreets(state) > 2) return 0;
  const int seats = Seats(state);
  double net[GAME_MAX_SEATS] = {};
  int leader = -1;
  for (int s = 0; s < seats; ++s) {
    // Estimated income per round: rent from each of the other seats, less the seat's own expected
    // payments, plus the salary.
    net[s] = static_cast<double>(AI_GetExpectedRent(state, 0, false, 1.0f, AI_SeatMask(state, s))) * (seats - 1) -
             AI_ExpectedPayments(state, s, 0, true, 1.0f) + state.rules.salary;
    // A seat with negative income can't lead, and of equal incomes the later seat wins.
    if (net[s] >= 0 && (leader < 0 || net[s] >= net[leader])) leader = s;
  }
  if (leader < 0 || leader == seat) return 2;
  const double gap = net[leader] - net[seat];
  if (gap <= 0) return 2;
  // A seat earning nothing or less is behind any leader.
  if (net[seat] <= 0) return 1;
  // Behind means trailing by more than a fifth of the seat's own income. Against a leader at 500,
  // a seat at 400 trails by 0.25 and gets 1; one at 450 trails by 0.11 and gets 2.
  return gap / net[seat] > 0.2 ? 1 : 2;
}

// Considers only playing opponents without an estatory. The strict comparison means SEAT_NONE
// comes back when none of them has money.
int AI_RichestOpponent(const GameState& state, int seat) {
  int best = SEAT_NONE;
  std::int32_t money = 0;
  for (int s = 0; s < Seats(state); ++s) {
    if (s == seat || !AI_SeatPlays(state, s) || AI_HasEstatory(state, s, false)) continue;
    const std::int32_t m = FirstMoney(state, s);
    if (m > money) {
      money = m;
      best = s;
    }
  }
  return best;
}

// Tells whether an estatory holder would still have thinly built groups after spending all it can.
// The spending is played out on a copy, so the real state isn't touched.
bool AI_NeedsGiveAway(const GameState& state, int seat) {
  if (!GAME_IsSeat(seat) || !AI_HasEstatory(state, seat, false) || AI_BankHousesAtMost(state, 3)) return false;
  if (AI_RichestOpponent(state, seat) == SEAT_NONE || AI_EstatoryUnchallenged(state, seat)) return false;
  GameState copy = state;
  // Lifting mortgages can open groups for building, so both steps repeat until neither makes
  // progress; the fixed bounds guarantee an end.
  for (int guard = 0; guard < 32; ++guard) {
    const bool lifted = AI_Unmortgage(copy, seat, true, true) != 0;
    bool bought = false;
    for (int n = 0; n < 200 && AI_SimBuyHouse(copy, seat); ++n) bought = true;
    if (!lifted && !bought) break;
  }
  const int max_houses = StrategyOf(seat).give_away_max_houses;
  int list[8];
  const int n = AI_ListEstatories(copy, seat, list, false);
  for (int k = 0; k < n; ++k) {
    int squares[4];
    const int lots = AI_GroupSquares(squares, list[k]);
    // The limit is per lot: with give_away_max_houses 2, a group of three lots counts as thin up
    // to a level sum of 6.
    if (AI_GroupLevelSum(copy, list[k]) <= max_houses * lots) return true;
  }
  return false;
}

// Decides by chance whether the seat proposes now, and only while no trade is open, under way or
// waiting.
bool AI_WantsToTrade(const GameState& state, int seat, int flags) {
  if (!GAME_IsSeat(seat) || ai_trade_stage != 0 || state.trade_open || ai_waiting_offer_seat != SEAT_NONE) return false;
  // While one seat raises cash, the others hold back their own proposals.
  if (ai_raise_cash_seat != SEAT_NONE && ai_raise_cash_seat != seat) return false;
  if (AI_FreeTradeSlot(seat) < 0) return false;
  // A seat in need of cash skips the dice, but still needs a free slot.
  if (flags & AI_TRADE_RAISING_CASH) return true;
  const AIStrategy& st = ai_strategies[seat];
  if (AI_NeedsGiveAway(state, seat) && Rand01() <= st.give_away_probability) return true;
  // A fresh draw, so a seat that failed the give-away roll above still has its ordinary chance.
  const double r = Rand01();
  return r <= (AI_TradeMood(state, seat) == 1 ? st.estatory_trade_probability : st.propose_trade_probability);
}

// Gives the receiver the first group, in the order its money suggests, that lies wholly in the
// pool, and removes it from the pool. Returns false with the offer unchanged when there is none.
bool AI_AddGroupFromPool(const GameState& state, int seat, std::int32_t& pool, int rule, TradeOffer& offer) {
  int order[8];
  AI_OrderGroups(FirstMoney(state, seat), order, rule == 11 ? 1 : 0);
  for (int g : order) {
    const std::int32_t gm = GroupMaskOf(g);
    if ((pool & gm) != gm) continue;
    GiveLots(state, offer, seat, gm);
    pool &= ~gm;
    return true;
  }
  return false;
}

// Adds something for seat k to the offer, judged by seat a. Kind 0 is a whole package laid down by
// a's trade band, kinds 1 to 3 are street lots, 4 is a railway and 5 a utility. Each success takes
// the lots out of the pool, so they can't be offered twice.
bool AI_AddOfferItem(const GameState& state, const GameState& copy, int k, int a, std::int32_t& pool, int kind,
                     TradeOffer& offer, const std::int32_t* masks, bool descending) {
  if (!GAME_IsSeat(k) || !GAME_IsSeat(a)) return false;
  if (kind == 0) {
    if (k == a) return AI_AddGroupFromPool(state, k, pool, 11, offer);
    // The band follows a's attitude towards k, so a seat that is liked better can be given a
    // different package.
    const TradeBand& band = StrategyOf(a).bands[Band(a, k)];
    if ((band.group_rule == 10 || band.group_rule == 11) &&
        !AI_AddGroupFromPool(state, k, pool, band.group_rule, offer))
      return false;
    // The round counts come from a strategy block, so they are held to the number of squares.
    int rounds = std::clamp(band.lot_rounds, 0, 40);
    int done = 0;
    for (; done < rounds; ++done)
      if (!AI_AddOfferItem(state, copy, k, a, pool, 1, offer, masks, descending) &&
          !AI_AddOfferItem(state, copy, k, a, pool, 2, offer, masks, descending) &&
          !AI_AddOfferItem(state, copy, k, a, pool, 3, offer, masks, descending))
        break;
    // Lot rounds that found nothing are carried over: with 3 lot rounds of which 1 succeeded and 1
    // railway or utility round, 3 tries remain here.
    rounds = rounds - done + std::clamp(band.rail_utility_rounds, 0, 40);
    for (done = 0; done < rounds; ++done)
      if (!AI_AddOfferItem(state, copy, k, a, pool, 4, offer, masks, descending) &&
          !AI_AddOfferItem(state, copy, k, a, pool, 5, offer, masks, descending))
        break;
    return true;
  }
  std::int32_t chosen = 0;
  if (kind == 4 || kind == 5) {
    const auto wanted = kind == 4 ? IsRail : IsUtility;
    // A receiver already giving away a lot of this kind gets none back, which would be a pointless
    // swap.
    for (int q = 0; q < 40; ++q)
      if (wanted(q) && (offer.share[k].lots_given & lot_bit_table[q])) return false;
    for (int q = 0; q < 40 && !chosen; ++q)
      if (wanted(q) && (pool & lot_bit_table[q]) && !(masks[k] & lot_bit_table[q])) chosen = lot_bit_table[q];
  } else if (kind >= 1 && kind <= 3) {
    // Groups already touched by the offer are left alone, so an added lot can't undo an earlier
    // part of the trade.
    const std::int32_t touched = TouchedLots(offer);
    int order[8];
    AI_OrderGroups(FirstMoney(copy, k), order, descending ? 1 : 0);
    std::uint8_t partners[GAME_MAX_SEATS];
    int n_partners = 0;
    for (int s = 0; s < Seats(copy); ++s)
      if (s != k && AI_SeatPlays(copy, s) && !AI_HasEstatory(copy, s, false))
        partners[n_partners++] = static_cast<std::uint8_t>(s);
    for (int g : order) {
      const std::int32_t gm = GroupMaskOf(g);
      const std::int32_t in_pool = pool & gm;
      // Nothing to gain here if the pool has no lot of the group, has all of it (that is a matter
      // for kind 0), or has only lots k already owns.
      if ((touched & gm) || in_pool == 0 || in_pool == gm || in_pool == (masks[k] & gm)) continue;
      const std::int32_t candidates = in_pool & ~masks[k];
      if (candidates == 0) continue;
      bool take = false;
      if (kind == 1) {
        if (g == 0 && k == a) continue;
        std::int32_t moved[GAME_MAX_SEATS];
        // Ownership as it would be after k got these lots. The group is chosen only if k could
        // then still complete it with one or more of the partners.
        for (int s = 0; s < GAME_MAX_SEATS; ++s) moved[s] = s == k ? masks[s] | candidates : masks[s] & ~candidates;
        take = AI_CoalitionExists(moved, k, gm, partners, n_partners);
      } else {
        take = AI_UnownedInGroup(copy, k, group_last_square[g]) == kind - 3;
      }
      if (take) {
        chosen = candidates;
        break;
      }
    }
  }
  if (chosen == 0) return false;
  GiveLots(state, offer, k, chosen);
  pool &= ~chosen;
  return true;
}

namespace {

// Asks for every missing lot of group g, then builds a package for each partner from the remaining
// lots of all parties and lets cash settle the rest.
bool TryGroupTrade(const GameState& state, int seat, int g, const std::uint8_t* partners, int count,
                   const std::int32_t* masks, TradeOffer& offer) {
  const std::int32_t gm = GroupMaskOf(g);
  const std::int32_t wanted = gm & ~masks[seat];
  GiveLots(state, offer, seat, wanted);
  std::int32_t pool = masks[seat];
  for (int k = 0; k < count; ++k) pool |= masks[partners[k]];
  // The wanted lots leave the pool; otherwise a partner could be handed back the very lots it is
  // giving up.
  pool &= ~wanted;
  for (int k = 0; k < count; ++k) {
    // A new copy for each partner, since the packages of earlier partners already changed the
    // offer.
    GameState copy = state;
    AI_ApplyOffer(copy, offer);
    AI_AddOfferItem(state, copy, partners[k], seat, pool, 0, offer, masks, false);
  }
  return AI_BalanceCash(state, seat, partners, count, offer, kRange, false);
}

// Offers a package of the seat's lots to opponents without an estatory, beginning with the given
// seat and going round the table until one offer balances and is valid.
bool TryGiveAway(const GameState& state, int seat, int start, const std::int32_t* masks, TradeOffer& offer) {
  std::int32_t base = masks[seat];
  int list[8];
  const int n = AI_ListEstatories(state, seat, list, false);
  // The seat's own estatories are taken out of the pool, so the give-away can't break them up.
  for (int k = 0; k < n; ++k) base &= ~AI_GroupMask(list[k]);
  const int seats = Seats(state);
  for (int step = 0; step < seats; ++step) {
    const int d = (start + step) % seats;
    if (d == seat || !AI_SeatPlays(state, d) || AI_HasEstatory(state, d, false) || AI_OfferPaused(seat, d)) continue;
    // A failed attempt leaves its lots in the offer, so each partner starts from an empty one.
    offer = TradeOffer{};
    std::int32_t pool = base | masks[d];
    GameState copy = state;
    AI_AddOfferItem(state, copy, d, seat, pool, 0, offer, masks, false);
    const std::uint8_t partner[1] = {static_cast<std::uint8_t>(d)};
    if (AI_BalanceCash(state, seat, partner, 1, offer, kGiveAwayRange, true) && AI_OfferIsValid(state, offer))
      return true;
  }
  return false;
}

// Looks at every other owner in the group, not just the trade partner: asking for lots there makes
// little sense if one of the remaining owners won't deal or already has an estatory.
bool GroupHasUnfriendlyOwner(const GameState& state, int g, int seat) {
  const AIStrategy& st = StrategyOf(seat);
  for (int q = 0; q < 40; ++q) {
    if (!(GroupMaskOf(g) & lot_bit_table[q])) continue;
    const int owner = state.lots[q].owner;
    if (!GAME_IsSeat(owner) || owner == seat) continue;
    if (st.player_attitude[owner] < -1.0f || AI_HasEstatory(state, owner, true)) return true;
  }
  return false;
}

}  // namespace

// Builds a small two-party swap: a few lots that help the seat without completing a group, a few
// in return, and cash for the difference. Returns true at the first partner for whom the cash
// balances.
bool AI_BuildOffer(const GameState& state, int seat, int flags, int excluded, TradeOffer& offer) {
  const AIStrategy& st = StrategyOf(seat);
  std::int32_t masks[GAME_MAX_SEATS];
  Masks(state, masks);
  int partners[GAME_MAX_SEATS];
  double weights[GAME_MAX_SEATS];
  int n = 0;
  double total = 0;
  for (int s = 0; s < Seats(state); ++s) {
    if (s == seat || s == excluded || !AI_SeatPlays(state, s) || !(st.player_attitude[s] >= -1.0f)) continue;
    if (AI_OfferPaused(seat, s)) continue;
    partners[n] = s;
    // Turns an attitude of -1 to 1 into a weight of 0 to 1, so partners that are liked more are
    // drawn more often.
    weights[n] = (st.player_attitude[s] + 1.0) / 2;
    total += weights[n++];
  }
  if (n == 0) return false;
  double r = Rand01() * total;
  // The last partner is the default, for a draw equal to the total that passes every weight below.
  int first = n - 1;
  for (int k = 0; k < n; ++k) {
    // With weights 0.5 and 0.75 a draw of 0.6 fails the first, drops to 0.1 and picks the second.
    if (r < weights[k]) {
      first = k;
      break;
    }
    r -= weights[k];
  }
  for (int t = 0; t < n; ++t) {
    const int p = partners[(first + t) % n];
    offer = TradeOffer{};
    const int want = GAME_Random() % 3 + 1;
    // The seat gives as many lots as it wants or one fewer, with cash left to even things out.
    const int give = (GAME_Random() & 1) ? want : want - 1;
    int order[8];
    AI_OrderGroups(FirstMoney(state, seat), order, (flags & AI_TRADE_FOR_DEBT) || !LevelThree(state, seat) ? 2 : 1);
    int asked = 0;
    if (!(flags & AI_TRADE_FOR_DEBT)) {
      for (int i = 0; i < 3 && asked < want; ++i) {
        const std::int32_t gm = GroupMaskOf(order[i]);
        const std::int32_t theirs = masks[p] & gm;
        // Passes over groups where the partner has nothing, where it has everything, and where its
        // lots would complete the group for the seat; complete groups are the business of the
        // group trade.
        if (theirs == 0 || theirs == gm || ((masks[seat] | theirs) & gm) == gm) continue;
        if (GroupHasUnfriendlyOwner(state, order[i], seat)) continue;
        GiveLots(state, offer, seat, theirs);
        // The partner's whole share of a group is taken at once, so the count may end above want:
        // a want of 1 can yield 2 lots.
        asked += AI_CountBits(theirs);
      }
    }
    if (asked == 0) {
      // When no group yielded a lot, and for a debt none is searched, the partner must own square
      // 5 or is skipped.
      if (state.lots[5].owner != p) continue;
      GiveLots(state, offer, seat, lot_bit_table[5]);
    }
    AI_OrderGroups(FirstMoney(state, p), order, 0);
    const int groups = (flags & AI_TRADE_FOR_DEBT) ? 8 : 4;
    int given = 0;
    for (int i = 0; i < groups; ++i) {
      const std::int32_t gm = GroupMaskOf(order[i]);
      const std::int32_t mine = masks[seat] & gm & ~offer.share[seat].lots_received;
      // A group the seat holds completely is never split up for a swap.
      if (mine == 0 || mine == gm) continue;
      // Lots that would complete a group for the partner are held back unless the flags allow any
      // partner.
      if (!(flags & AI_TRADE_ANY_PARTNER) && ((masks[p] | mine) & gm) == gm) continue;
      GiveLots(state, offer, p, mine);
      if (flags & AI_TRADE_FOR_DEBT) break;
      given += AI_CountBits(mine);
      // A group that takes the total over the limit is withdrawn whole. With give 1, a first group
      // of 1 lot stays, and a second one of 2 lots makes 3 and is taken out again; with give 0
      // only cash is left to pay.
      if (given > give) {
        offer.share[seat].lots_given &= ~mine;
        offer.share[p].lots_received &= ~mine;
        break;
      }
    }
    const std::uint8_t partner[1] = {static_cast<std::uint8_t>(p)};
    if (AI_BalanceCash(state, seat, partner, 1, offer, kRange, false)) return true;
  }
  return false;
}

int AI_FirstCashReceiver(const TradeOffer& offer) {
  for (int s = 0; s < GAME_MAX_SEATS; ++s)
    if (offer.share[s].cash_in > 0) return s;
  return SEAT_NONE;
}

// Works in two passes. With no trade open, or in a review, it stores the offer and asks the host
// to open a trade; AI_OnTradeEditor then calls it again to post the items. False means nothing was
// sent to the host.
bool AI_PostTrade(const GameState& state, int seat, bool reviewing, int flags) {
  if (!GAME_IsSeat(seat) || !(ai_trade_stage == 0 || state.trade_open)) return false;
  if (PartiesWithItems(ai_scratch_offer) != 2) return false;
  if (!state.trade_open || reviewing) {
    if (!reviewing && person_busy != 0) {
      // A trade for a debt holds the game up: none is offered over the person's screen.
      if (flags & AI_TRADE_FOR_DEBT) return false;
      // Nothing is sent while the person is busy: the offer is parked for AI_PostWaitingOffer, and
      // the false result keeps AI_ProposeTrade from using up a trade slot.
      planned_offer = ai_scratch_offer;
      ai_waiting_offer_seat = seat;
      waiting_offer_tries = 0;
      LOG_Info("%s's offer waits until the person here is free (%#x)", plat::WideToUtf8(state.seats[seat].name).c_str(),
               person_busy);
      return false;  // the seat plays on meanwhile
    }
    planned_offer = ai_scratch_offer;
    if (!AI_QueueAction(ACTION_OPEN_TRADE, static_cast<std::uint8_t>(seat), SEAT_HOST)) return false;
    ai_trade_stage = 1;
    return true;
  }
  AIControlBlock& c = ai_control[seat];
  // Counts a message as outstanding only if it was really posted. AI_AnswerTrade does nothing for
  // a seat while that count isn't 0.
  auto post = [&](int giver, int receiver, int kind, std::int32_t value) {
    if (NET_Post(ACTION_SET_TRADE_ITEM, static_cast<std::uint8_t>(seat), SEAT_HOST,
                 TradeItemValues{.giver = giver, .receiver = receiver, .kind = kind, .value = value}))
      ++c.outstanding;
  };
  // Old cash entries are zeroed first, because each pair keeps its own amount and a leftover one
  // would add to the new payments.
  for (int g = 0; g < GAME_MAX_SEATS; ++g)
    for (int r = 0; r < GAME_MAX_SEATS; ++r)
      if (state.seats[g].trade_cash[r] != 0) post(g, r, TRADE_ITEM_CASH, 0);
  // A copy, since the loop below uses up the amounts while the lots and cards are still read from
  // the scratch offer.
  TradeOffer cash = ai_scratch_offer;
  AI_NetCash(cash);
  // Each receiver is paid by the payers in turn; the loop ends when either side runs out.
  for (int guard = 0; guard < GAME_MAX_SEATS * GAME_MAX_SEATS; ++guard) {
    const int receiver = AI_FirstCashReceiver(cash);
    int payer = SEAT_NONE;
    for (int s = 0; s < GAME_MAX_SEATS && payer == SEAT_NONE; ++s)
      if (cash.share[s].cash_out > 0) payer = s;
    if (receiver == SEAT_NONE || payer == SEAT_NONE) break;
    // Paying the smaller of the two amounts settles at least one side completely in every pass.
    const std::int32_t amount = std::min(cash.share[receiver].cash_in, cash.share[payer].cash_out);
    post(payer, receiver, TRADE_ITEM_CASH, amount);
    cash.share[receiver].cash_in -= amount;
    cash.share[payer].cash_out -= amount;
  }
  for (int q = 0; q < 40; ++q) {
    const int owner = state.lots[q].owner;
    if (!GAME_IsSeat(owner) || lot_bit_table[q] == 0) continue;
    int target = SEAT_NONE;
    for (int s = 0; s < GAME_MAX_SEATS; ++s)
      if (ai_scratch_offer.share[s].lots_received & lot_bit_table[q]) target = s;
    const int live = state.lots[q].receiver;
    // Only differences from the open trade are sent: a lot already going to its target needs no
    // message, and one no longer wanted is posted back to its owner to withdraw it.
    if (target != SEAT_NONE && live != target) post(owner, target, TRADE_ITEM_LOT, q);
    if (target == SEAT_NONE && GAME_IsSeat(live)) post(owner, owner, TRADE_ITEM_LOT, q);
  }
  for (int d = 0; d < GAME_DECKS; ++d) {
    const int holder = state.decks[d].jail_card_holder;
    if (!GAME_IsSeat(holder)) continue;
    int target = SEAT_NONE;
    for (int s = 0; s < GAME_MAX_SEATS; ++s)
      if (ai_scratch_offer.share[s].jail_received[d]) target = s;
    // The same comparison for the jail cards; a card that has no target and is not on the table
    // needs no message.
    if (target != state.decks[d].jail_card_receiver &&
        !(target == SEAT_NONE && !GAME_IsSeat(state.decks[d].jail_card_receiver)))
      post(holder, target == SEAT_NONE ? holder : target, TRADE_ITEM_JAIL_CARD, d);
  }
  // A counter-offer hands the editing back to the trade's author, while a proposal of the seat's
  // own is submitted for review.
  if (ai_countering)
    AI_QueueAction(static_cast<std::uint8_t>(seat), SEAT_HOST,
                   ActionSubmitTrade{.step = SUBMIT_TRADE_PASS, .seat = ai_trade_author});
  else
    AI_QueueAction(static_cast<std::uint8_t>(seat), SEAT_HOST,
                   ActionSubmitTrade{.step = SUBMIT_TRADE_SUBMIT, .seat = 1});
  // Keeps the seat from answering or proposing again until AI_OnTradeClosed sets the stage back to
  // 0.
  ai_trade_stage = 4;
  return true;
}

namespace {

// Every lot of the offer is still its giver's.
bool GiversStillOwn(const GameState& state, const TradeOffer& offer) {
  // Needed because lots may have changed hands while the offer was waiting.
  for (int s = 0; s < GAME_MAX_SEATS; ++s)
    for (int q = 0; q < 40; ++q)
      if ((offer.share[s].lots_given & lot_bit_table[q]) && state.lots[q].owner != s) return false;
  return true;
}

}  // namespace

// Called again and again until the person is free. The first check leaves the offer waiting; after
// that it is either sent or given up.
bool AI_PostWaitingOffer(const GameState& state, int seat) {
  if (seat != ai_waiting_offer_seat || person_busy != 0 || state.trade_open || ai_trade_stage != 0) return false;
  // Cleared up front so that every failure below drops the offer. Only a failure to queue the
  // action puts it back.
  ai_waiting_offer_seat = SEAT_NONE;
  bool partner_paused = false;
  for (int s = 0; s < GAME_MAX_SEATS; ++s)
    if (s != seat && (planned_offer.share[s].lots_received | planned_offer.share[s].lots_given) != 0)
      partner_paused = partner_paused || AI_OfferPaused(seat, s);
  // Time has passed since the offer was built, so everything it relied on is checked afresh: the
  // seat, its partner, the owners and the rules.
  if (!AI_IsComputerSeat(seat) || !AI_SeatPlays(state, seat) || partner_paused ||
      PartiesWithItems(planned_offer) != 2 || !GiversStillOwn(state, planned_offer) ||
      !AI_OfferIsValid(state, planned_offer)) {
    LOG_Info("%s's waiting offer no longer holds: given up", plat::WideToUtf8(state.seats[seat].name).c_str());
    return false;
  }
  if (!AI_QueueAction(ACTION_OPEN_TRADE, static_cast<std::uint8_t>(seat), SEAT_HOST)) {
    ai_waiting_offer_seat = seat;
    return false;
  }
  LOG_Info("%s's waiting offer is made", plat::WideToUtf8(state.seats[seat].name).c_str());
  ai_trade_stage = 1;
  // Lets AI_OnOpenTradeResult recognise the host's answer to this request among those for ordinary
  // proposals.
  waiting_offer_sent = seat;
  return true;
}

void AI_OnOpenTradeResult(int seat, bool accepted) {
  if (seat != waiting_offer_sent) return;
  waiting_offer_sent = SEAT_NONE;
  // An accepted request doesn't count as a try; a refused one goes back to waiting until the tries
  // are used up. The offer itself is still in planned_offer.
  if (!accepted && ++waiting_offer_tries <= kWaitingOfferTries) ai_waiting_offer_seat = seat;
}

void AI_ForgetWaitingOffer() {
  ai_waiting_offer_seat = waiting_offer_sent = SEAT_NONE;
  waiting_offer_tries = 0;
}

// Tries three things in order: a give-away if the seat needs one, a trade that completes a group,
// and a small swap. Returns true only when a trade was requested or posted.
bool AI_ProposeTrade(const GameState& state, int seat, int flags, int excluded) {
  const int slot = AI_FreeTradeSlot(seat);
  if (slot < 0) return false;
  AIStrategy& st = ai_strategies[seat];
  int order[8];
  AI_OrderGroups(FirstMoney(state, seat), order, LevelThree(state, seat) ? 1 : 2);
  std::uint8_t partners[GAME_MAX_SEATS];
  int n = 0;
  // In a stalemate a seat holding an estatory is asked too: it may hold a
  // lot of every group that is left.
  const bool stalemate = AI_InStalemate(state);
  for (int s = 0; s < Seats(state); ++s) {
    if (s == seat || s == excluded || !AI_SeatPlays(state, s) || AI_OfferPaused(seat, s)) continue;
    const bool estatory = AI_HasEstatory(state, s, false) && !stalemate;
    // An attitude below -1 rules a partner out, as does an estatory outside a stalemate; the flag
    // for any partner lifts both limits.
    if (!(flags & AI_TRADE_ANY_PARTNER) && (estatory || !(st.player_attitude[s] >= -1.0f))) continue;
    partners[n++] = static_cast<std::uint8_t>(s);
  }
  if (n == 0) return false;
  // Number of groups tried for each trade mood: none for 0, seven for 1, two for 2.
  static constexpr int kRounds[3] = {0, 7, 2};
  int rounds = (flags & AI_TRADE_FOR_DEBT) ? 0 : kRounds[AI_TradeMood(state, seat)];
  // A seat holding an estatory trades no groups, unless nothing moves any more.
  if (stalemate && !(flags & AI_TRADE_FOR_DEBT)) rounds = std::max(rounds, kStalemateGroupRounds);
  std::int32_t masks[GAME_MAX_SEATS];
  Masks(state, masks);
  auto posted = [&]() {
    // At least 1, because a timer of 0 would mark the slot as free at once.
    st.trade_slot_timers[slot] = std::max(1, st.time_to_forget_trade);
    return true;
  };
  if (AI_NeedsGiveAway(state, seat)) {
    const int richest = AI_RichestOpponent(state, seat);
    if (richest != SEAT_NONE) {
      // A seat that needs a give-away makes no other proposal this time, even if the give-away
      // fails.
      if (!TryGiveAway(state, seat, richest, masks, ai_scratch_offer)) return false;
      return AI_PostTrade(state, seat, false, flags) && posted();
    }
  }
  if (!(flags & AI_TRADE_NO_GROUPS)) {
    for (int i = 0; i < rounds; ++i) {
      ai_scratch_offer = TradeOffer{};
      std::uint8_t list[GAME_MAX_SEATS];
      // A working copy, because the chosen partner is read back from its first entry and the full
      // list is needed again for the next group.
      std::memcpy(list, partners, static_cast<std::size_t>(n));
      // A coalition of one partner: both complete a group in a two-party trade.
      if (AI_CoalitionForMasks(masks, seat, GroupMaskOf(order[i]), list, n) != 1) continue;
      if ((masks[seat] & GroupMaskOf(order[i])) == GroupMaskOf(order[i])) continue;
      // Nor is a partner asked for its estatory (a partner holds one only in a stalemate).
      if ((masks[list[0]] & GroupMaskOf(order[i])) == GroupMaskOf(order[i])) continue;
      if (!TryGroupTrade(state, seat, order[i], list, 1, masks, ai_scratch_offer)) continue;
      // The seat's own gain is checked only for ordinary and cash-raising trades; other flags
      // accept a worse deal. A score of NaN fails the check.
      if ((flags == 0 || flags == AI_TRADE_RAISING_CASH) && !(AI_EvaluateOffer(state, seat, seat, ai_scratch_offer) >=
                                                              AI_TradeMinimum(state, st.minimum_evaluation_benefit)))
        continue;
      if (!AI_OfferIsValid(state, ai_scratch_offer)) continue;
      // No further group is tried after a failed post, since the offer may now be parked and
      // another would overwrite it.
      if (!AI_PostTrade(state, seat, false, flags)) return false;
      return posted();
    }
  }
  if (!AI_BuildOffer(state, seat, flags, excluded, ai_scratch_offer) || !AI_OfferIsValid(state, ai_scratch_offer))
    return false;
  return AI_PostTrade(state, seat, false, flags) && posted();
}

namespace {
// The lasting setting; test_offer_armed says whether the test offer is still to be made, and
// AI_ArmTestOffer renews it from here.
bool test_offer_on = false;
bool test_offer_armed = false;
int test_offer_seat = SEAT_NONE;  // the seat whose test offer waits for the host to open it
}  // namespace

void AI_SetTestOffer(bool on) {
  test_offer_on = on;
  test_offer_armed = on;
}

bool AI_TestOfferArmed() { return test_offer_armed; }

void AI_ArmTestOffer() {
  test_offer_armed = test_offer_on;
  test_offer_seat = SEAT_NONE;
}

void AI_OnTestOfferOpened(int seat, bool ok) {
  if (seat != test_offer_seat) return;
  test_offer_seat = SEAT_NONE;
  // Disarmed only when the host really opened the trade, so a refused request is made again later.
  if (ok) test_offer_armed = false;
}

// Offers a local person cash for the first unbuilt lot that person owns. It bypasses the scoring
// and the dice but not the validity check.
bool AI_MakeTestOffer(const GameState& state, int seat) {
  if (!test_offer_armed || !GAME_IsSeat(seat) || !AI_IsComputerSeat(seat)) return false;
  int person = SEAT_NONE;
  for (int s = 0; s < Seats(state) && person == SEAT_NONE; ++s)
    if (!AI_IsComputerSeat(s) && seat_is_local[s] && AI_SeatPlays(state, s)) person = s;
  if (person == SEAT_NONE) return false;
  int lot = -1;
  for (int q = 0; q < 40 && lot < 0; ++q)
    if (lot_bit_table[q] != 0 && state.lots[q].owner == person && state.lots[q].level == 0) lot = q;
  // The list price, or all the seat's cash if that is less: for a lot at 200 a seat with 150
  // offers 150.
  const std::int32_t cash = lot < 0 ? 0 : std::min<std::int32_t>(lot_info_table[lot].price, state.seats[seat].cash);
  if (cash <= 0) return false;
  ai_scratch_offer = TradeOffer{};
  ai_scratch_offer.share[person].lots_given = ai_scratch_offer.share[seat].lots_received = lot_bit_table[lot];
  ai_scratch_offer.share[seat].cash_out = ai_scratch_offer.share[person].cash_in = cash;
  if (!AI_OfferIsValid(state, ai_scratch_offer) || !AI_PostTrade(state, seat, false)) return false;
  test_offer_seat = seat;
  return true;
}

// ---- Answers ----

namespace {

// The kind is passed on to AI_AddOfferItem, and the weight is the estimated gain on the same scale
// as EffectFor.
struct CounterOption {
  int kind;
  double weight;
};

// The factors are totals for owning that many lots, so the difference is the value of the last
// one: with 10, 25, 45, 70 and 3 owned it is 45 - 25 = 20.
double MarginalFactor(const float* factors, int count, int owned) {
  if (owned < 1) return 0;
  owned = std::min(owned, count);
  return factors[owned - 1] - (owned >= 2 ? factors[owned - 2] : 0.0f);
}

// Lists the six kinds of item with their worth to seat s, seen through b's strategy and, for
// another seat, scaled by b's attitude towards it.
void CounterOptions(const GameState& state, int s, int b, CounterOption out[6]) {
  const AIStrategy& st = StrategyOf(b);
  const double q = s == b ? 1.0 : AI_AttitudeFactor(b, s);
  const std::int32_t mask = AI_SeatMask(state, s);
  int rails = AI_CountOfKindInMask(state, SQUARE_RAILWAY, false, mask);
  int utilities = AI_CountOfKindInMask(state, SQUARE_UTILITY, false, mask);
  if (rails == 4) rails = 3;
  if (utilities == 2) utilities = 1;
  out[0] = {0, st.estatory_received_importance * 0.75 * q};
  out[1] = {1, st.property_allows_trade_importance * q};
  out[2] = {3, st.property_given_two_unowned_importance * q};
  out[3] = {2, st.property_given_one_unowned_importance * q};
  out[4] = {4, q * MarginalFactor(st.railroad_importance_factors, 4, rails)};
  out[5] = {5, q * MarginalFactor(st.utility_importance_factors, 2, utilities)};
  // An item for another seat is also weighed by what such a lot is worth in b's own holding.
  if (s != b) {
    const std::int32_t own = AI_SeatMask(state, b);
    out[4].weight += q * MarginalFactor(st.railroad_importance_factors, 4,
                                        AI_CountOfKindInMask(state, SQUARE_RAILWAY, false, own));
    out[5].weight += q * MarginalFactor(st.utility_importance_factors, 2,
                                        AI_CountOfKindInMask(state, SQUARE_UTILITY, false, own));
  }
  // Sorts the weights from high to low, so the callers try the largest item first.
  for (int j = 0; j < 6; ++j)
    for (int k = j + 1; k < 6; ++k)
      if (out[j].weight < out[k].weight) std::swap(out[j], out[k]);
}

// Plays the offer out on a copy and measures the change for the seat with another seat's strategy;
// a negative result is a shortfall.
double EffectFor(const GameState& state, int seat, int strategy_seat, const TradeOffer& offer) {
  GameState after = state;
  AI_ApplyOffer(after, offer);
  return AI_EvaluateTradeEffect(state, after, seat, strategy_seat, offer, false);
}

std::int32_t AllOfferLots(const TradeOffer& offer, int seat) {
  return offer.share[seat].lots_given | offer.share[seat].lots_received;
}

}  // namespace

// Builds a counter-offer from the trade on the table, or passes an editing turn that doesn't
// concern the seat. False means no action was taken, and the caller must refuse or cancel.
bool AI_AnswerTrade(const GameState& state, int seat, bool reviewing) {
  if (!GAME_IsSeat(seat)) return false;
  AIControlBlock& c = ai_control[seat];
  const AIStrategy& st = ai_strategies[seat];
  if (c.outstanding != 0 || !state.trade_open || ai_trade_stage != 0 || ai_auction_open) return false;
  if (!AI_OfferHasItems(ai_tracked_offer, seat)) {
    // The seat's own empty trade (its counter came after the trade it answered
    // closed): passing the editing to itself would never end it.
    if (!GAME_IsSeat(ai_trade_author) || ai_trade_author == seat) return false;
    AI_QueueAction(static_cast<std::uint8_t>(seat), SEAT_HOST,
                   ActionSubmitTrade{.step = SUBMIT_TRADE_PASS, .seat = ai_trade_author});
    return true;
  }
  // Trades with immunity or future rents are not countered, and the limit ends an exchange of
  // counter-offers.
  if (AI_SeatInDeal(seat) || c.counters_made >= st.trade_counter_limit) return false;
  const bool first = c.counters_made == 0;
  if (first) {
    const std::int32_t lots = AllOfferLots(ai_tracked_offer, seat);
    // Lots must not be 0 here, or a pure cash trade would match the empty result and always count
    // as a repeat.
    if (lots != 0 && AI_TradeRemembered(seat, ai_trade_author, ai_tracked_offer, st.times_consider_trade) == lots)
      return false;
    // Recorded after the check, so the present offer doesn't count as its own repetition.
    AI_RememberTrade(seat, ai_trade_author, ai_tracked_offer);
    if (reviewing && Rand01() > st.probability_countering) return false;
  }
  TradeOffer& offer = ai_scratch_offer;
  offer = ai_tracked_offer;
  AITradeBase base;
  AI_PrepareTradeBase(state, seat, base);
  float score = AI_EvaluateOfferFrom(base, seat, offer);
  // From the second counter on, the other side must have improved the score since last time;
  // otherwise the seat stops.
  if (!first && !(score > c.best_trade_score)) return false;
  c.best_trade_score = score;
  std::uint8_t partners[GAME_MAX_SEATS];
  int n = 0;
  for (int j = 0; j < GAME_MAX_SEATS; ++j)
    if (j != seat && AI_OfferHasItems(offer, j)) partners[n++] = static_cast<std::uint8_t>(j);
  if (n == 0) return false;
  // A lone partner at the bottom of the attitude scale gets no counter-offer.
  if (n == 1 && !(st.player_attitude[partners[0]] > -1.0f)) return false;
  std::int32_t masks[GAME_MAX_SEATS];
  Masks(state, masks);
  std::int32_t pool = masks[seat];
  for (int k = 0; k < n; ++k) pool |= masks[partners[k]];
  // What remains are the parties' lots not yet in the trade, the only ones that can be added.
  pool &= ~TouchedLots(offer);
  CounterOption own[6];
  CounterOptions(state, seat, seat, own);
  const float minimum = AI_TradeMinimum(state, st.minimum_evaluation_benefit);
  double effect = 0;
  for (int round = 0; round < kCounterRounds; ++round) {
    if (score >= minimum) break;
    effect = EffectFor(state, seat, seat, offer);
    if (effect >= 0) break;
    bool added = false;
    GameState copy = state;
    AI_ApplyOffer(copy, offer);
    for (const CounterOption& o : own)
      if (o.weight <= -effect && AI_AddOfferItem(state, copy, seat, seat, pool, o.kind, offer, masks, false)) {
        added = true;
        break;
      }
    if (!added) break;
    score = AI_EvaluateOfferFrom(base, seat, offer);
  }
  // Goes on only if the seat's result is good enough or its shortfall is small enough for cash to
  // be tried.
  if (!(effect >= st.lowest_strat_factor_counter || score >= minimum)) return false;
  if (n == 1) {
    const int p = partners[0];
    CounterOption theirs[6];
    CounterOptions(state, p, seat, theirs);
    double carry = 0;
    for (const CounterOption& o : theirs) {
      const double before = EffectFor(state, p, seat, offer);
      // The same rule for the partner's side: an item is added only if the partner's shortfall is
      // at least as large as the item's weight.
      if (-(before + carry) < o.weight) continue;
      GameState copy = state;
      AI_ApplyOffer(copy, offer);
      if (o.kind == 0) {
        // A package replaces what the seat was giving, so those lots return to the pool before it
        // is put together.
        const std::int32_t back = offer.share[seat].lots_given & offer.share[p].lots_received;
        offer.share[seat].lots_given &= ~back;
        offer.share[p].lots_received &= ~back;
        pool |= back;
        if (!AI_AddOfferItem(state, copy, p, seat, pool, 0, offer, masks, false)) return false;
        // Credits the part of the weight that the package didn't deliver. If a weight of 30 only
        // lifts the effect from -50 to -35, 15 is carried, and the next item may weigh at most 20.
        carry = std::max(0.0, o.weight - (EffectFor(state, p, seat, offer) - before));
      } else {
        AI_AddOfferItem(state, copy, p, seat, pool, o.kind, offer, masks, false);
      }
    }
  }
  AI_MakeOfferValid(state, offer);
  if (!AI_BalanceCash(state, seat, partners, n, offer, kRange, false)) return false;
  // Must be set before AI_PostTrade, which reads it, and is taken back if the post fails. In a
  // review a new trade is opened instead, so it stays unset.
  if (!reviewing) ai_countering = 1;
  if (!AI_OfferIsValid(state, offer) || !AI_PostTrade(state, seat, reviewing)) {
    if (!reviewing) ai_countering = 0;
    return false;
  }
  ++c.counters_made;
  return true;
}

// Answers the review for each computer seat in the mask. The first seat that refuses, counters or
// isn't ready ends the pass, as the trade can't be accepted then.
void AI_OnTradeReview(std::uint32_t mask) {
  if (ai_counter_pending) return;
  const GameState& state = mirror_game_state;
  for (int s = 0; s < Seats(state); ++s) {
    if (!(mask & (1u << s)) || !AI_IsComputerSeat(s)) continue;
    AIControlBlock& c = ai_control[s];
    const AIStrategy& st = ai_strategies[s];
    const auto seat = static_cast<std::uint8_t>(s);
    if (!AI_OfferHasItems(ai_tracked_offer, s)) {
      if (c.outstanding == 0)
        AI_QueueAction(seat, SEAT_HOST, ActionAnswerTrade{.accept = 1, .outcome = TRADE_OUTCOME_KEEP});
      continue;
    }
    if (c.outstanding != 0) {
      // The seat still has messages under way, so it leaves a reminder to look again, unless its
      // answer is already queued.
      if (c.paced.type != ACTION_ANSWER_TRADE) c.reminder = GAME_MakeMessage(ACTION_RESOLVE, seat, SEAT_HOST);
      return;
    }
    if (AI_SeatInDeal(s)) {
      AI_QueueAction(seat, SEAT_HOST, ActionAnswerTrade{.accept = 0});
      return;
    }
    const std::int32_t lots = AllOfferLots(ai_tracked_offer, s);
    // True when every lot of the seat's share has been offered often enough before. Such a trade
    // is held to its own minimum and is refused without a counter-offer.
    const bool fed_up = lots != 0 &&
                        AI_TradeRemembered(s, ai_trade_author, ai_tracked_offer, st.times_consider_trade) == lots;
    const float score = AI_EvaluateOffer(state, s, s, ai_tracked_offer);
    if (fed_up) {
      if (!(score >= AI_TradeMinimum(state, st.minimum_evaluation_fed_up))) {
        AI_QueueAction(seat, SEAT_HOST, ActionAnswerTrade{.accept = 0});
        return;
      }
    } else if (!(score >= AI_TradeMinimum(state, st.minimum_evaluation_benefit))) {
      // Set before the attempt and cleared if it fails, after which the trade is plainly refused.
      // On success it stays set until the trade closes.
      ai_counter_pending = 1;
      ai_counter_seat = s;
      if (!AI_AnswerTrade(state, s, true)) {
        ai_counter_pending = 0;
        AI_QueueAction(seat, SEAT_HOST, ActionAnswerTrade{.accept = 0});
      }
      return;
    }
    AI_QueueAction(seat, SEAT_HOST, ActionAnswerTrade{.accept = 1, .outcome = TRADE_OUTCOME_ACCEPTED});
  }
}

void AI_OnTradeEditor(int seat) {
  if (!AI_IsComputerSeat(seat)) return;
  const auto from = static_cast<std::uint8_t>(seat);
  if (ai_trade_stage == 1 || ai_trade_stage == 3) {
    // Restored from the plan because other work may have used the scratch offer since the trade
    // was requested.
    ai_scratch_offer = planned_offer;
    // AI_PostTrade moves the stage on to 4 if it succeeds. If it fails, the trade is cancelled so
    // that it doesn't stay open with nobody editing it.
    ai_trade_stage = 0;
    if (!AI_PostTrade(mirror_game_state, seat, false))
      AI_QueueAction(from, SEAT_HOST, ActionSubmitTrade{.step = SUBMIT_TRADE_CANCEL});
    return;
  }
  // The trade is someone else's or has come back to this seat: it either counters or cancels.
  if (ai_trade_stage == 0 && !AI_AnswerTrade(mirror_game_state, seat, false))
    AI_QueueAction(from, SEAT_HOST, ActionSubmitTrade{.step = SUBMIT_TRADE_CANCEL});
}

// Ends everything tied to one trade. The memory of traded lots, the attitudes and the offer pauses
// live on, as they span several trades.
void AI_OnTradeClosed() {
  for (AIControlBlock& c : ai_control) c.counters_made = 0;
  ai_trade_stage = 0;
  ai_trade_open_seen = 0;
  ai_review_seen = 0;
  ai_countering = 0;
  ai_counter_pending = 0;
  ai_counter_seat = SEAT_NONE;
}
