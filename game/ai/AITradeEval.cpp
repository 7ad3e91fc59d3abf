// How a computer player scores an offer on copies of the game state, how it
// settles the cash of an offer, and when an offer is complete.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "game/ai/AI.h"
#include "game/ai/AITrade.h"
#include "game/core/GameNotify.h"
#include "game/core/Random.h"
#include "game/core/Seats.h"

namespace {

// Scores a trade by copying the game state, moving the offered lots, cash and jail cards on the
// copy, and comparing win odds, weighted worth and strategic position before and after.
// AI_PrepareTradeBase makes the untraded side once, and each offer then gets its own after copy
// from which one or several seats are scored. AI_BalanceCash repeats that scoring while it shifts
// cash between the seats, then bends the result by attitude and checks that it can be paid. The
// strategy seat supplies the weights, which need not be those of the seat being scored. The
// validity checks also read the shared ai_trade_deals.
const AIStrategy& StrategyOf(int seat) { return GAME_IsSeat(seat) ? ai_strategies[seat] : ai_default_strategy; }

std::int32_t JailCards(const GameState& state, int seat) {
  std::int32_t n = 0;
  for (const CardDeck& deck : state.decks)
    if (deck.jail_card_holder == seat) ++n;
  return n;
}

// The lot of an open buy prompt counts as bought by the prompted seat.
void EnterPendingBuy(GameState& copy) {
  // Only an unowned lot is entered, so a lot that already has an owner in the copy keeps it. The
  // price is not taken from the seat's cash here.
  int seat = SEAT_NONE;
  const int lot = AI_BuyPromptLot(&seat);
  if (AI_IsOwnable(lot) && GAME_IsSeat(seat) && copy.lots[lot].owner == SEAT_NONE)
    copy.lots[lot].owner = static_cast<std::uint8_t>(seat);
}

// Only these seats weigh colour groups by money in AI_PositionValue; for every other strategy seat
// the group weights are 1.
bool IsLevelThree(const GameState& state, int seat) {
  return GAME_IsSeat(seat) && AI_IsComputerSeat(seat) && state.seats[seat].kind == 3;
}

// A NaN or infinite score becomes -50, the same value ScoreFor returns for a refusal, so that
// comparisons on scores stay meaningful.
float Finite(double v) { return std::isfinite(v) ? static_cast<float>(v) : -50.0f; }

}  // namespace

// Each column is a step of 250 in money, from 0 up to 5000 and more. The entries are exponents of
// two when AI_PositionValue turns them into weights, and plain sort keys in AI_OrderGroups. Row 3,
// for example, peaks at 1.70 in column 6, which is money from 1500 to 1749.
const double ai_group_odds[8][AI_ODDS_COLUMNS] = {
    {-13.40, -14.18, -14.96, -15.74, -16.52, -17.30, -18.08, -18.86, -19.64, -20.42, -21.20,
     -21.98, -22.76, -23.54, -24.32, -25.10, -25.88, -26.66, -27.44, -28.22, -29.00},
    {10.00, 8.90,  7.80,  6.70,  5.60,  4.50,  3.40,  2.30,  1.20,   0.10,  -1.00,
     -2.10, -3.20, -4.30, -5.40, -6.50, -7.60, -8.70, -9.80, -10.90, -12.00},
    {4.00, 3.81, 3.62, 3.44, 3.25, 3.06, 2.88, 2.69, 2.50, 2.31, 2.12,
     1.93, 1.73, 1.54, 1.35, 1.16, 0.97, 0.78, 0.58, 0.39, 0.20},
    {-1.00, -0.55, -0.10, 0.35, 0.80, 1.25, 1.70, 1.60, 1.51, 1.41, 1.31,
     1.22,  1.12,  1.02,  0.93, 0.83, 0.74, 0.64, 0.54, 0.45, 0.35},
    {-3.00, -2.55, -2.10, -1.65, -1.20, -0.75, -0.30, 0.15, 0.60, 1.05, 1.50,
     1.47,  1.44,  1.41,  1.38,  1.35,  1.32,  1.29,  1.26, 1.23, 1.20},
    {-4.00, -3.57, -3.13, -2.70, -2.27, -1.83, -1.40, -0.97, -0.53, -0.10, 0.33,
     0.77,  1.20,  1.18,  1.15,  1.12,  1.10,  1.07,  1.05,  1.02,  1.00},
    {-5.00, -4.71, -4.42, -4.12, -3.83, -3.54, -3.25, -2.95, -2.66, -2.37, -2.08,
     -1.78, -1.49, -1.20, -0.91, -0.61, -0.32, -0.03, 0.26,  0.56,  0.85},
    {-9.00, -8.53, -8.05, -7.58, -7.10, -6.62, -6.15, -5.67, -5.20, -4.72, -4.25,
     -3.78, -3.30, -2.83, -2.35, -1.88, -1.40, -0.93, -0.45, 0.03,  0.50},
};

// Money of 1499 gives column 5, 1500 gives column 6, and 5000 or more stays in the last column,
// 20. Zero and debts share column 0.
int AI_MoneyColumn(std::int32_t money) { return money <= 0 ? 0 : std::min(money / 250, AI_ODDS_COLUMNS - 1); }

// Type 2 draws eight random numbers as keys and ignores the money; the other types rank by the
// money's column.
void AI_OrderGroups(std::int32_t money, int out[8], int type) {
  double key[8];
  const int column = AI_MoneyColumn(money);
  for (int g = 0; g < 8; ++g) {
    out[g] = g;
    key[g] = type == 2 ? GAME_Random() : ai_group_odds[g][column];
  }
  // An exchange sort: after pass j, out[j] holds the highest remaining key for type 1 and the
  // lowest otherwise. Key and group number must be swapped together or the ranking loses its
  // groups.
  for (int j = 0; j < 8; ++j)
    for (int k = j + 1; k < 8; ++k)
      if (type == 1 ? key[j] < key[k] : key[j] > key[k]) {
        std::swap(key[j], key[k]);
        std::swap(out[j], out[k]);
      }
}

// The raw fields are tested, not the net, so a share with 50 in and 50 out still has items
// although SeatSides sees it neither give nor receive.
bool AI_ShareHasItems(const TradeShare& s) {
  return s.lots_given || s.lots_received || s.cash_in || s.cash_out || s.jail_given[0] || s.jail_given[1] ||
         s.jail_received[0] || s.jail_received[1];
}

bool AI_OfferHasItems(const TradeOffer& offer, int seat) {
  return GAME_IsSeat(seat) && AI_ShareHasItems(offer.share[seat]);
}

// Lots and jail cards move by the received side alone; lots_given and jail_given are not read. An
// offer must therefore name each item on the receiver's share, or it stays where it was. Mortgages
// and buildings on a moved lot are left as they are.
void AI_ApplyOffer(GameState& copy, const TradeOffer& offer) {
  for (int s = 0; s < GAME_MAX_SEATS; ++s) {
    const TradeShare& share = offer.share[s];
    for (int q = 0; q < 40; ++q)
      if (share.lots_received & lot_bit_table[q]) copy.lots[q].owner = static_cast<std::uint8_t>(s);
    // The sum is made in 64 bits and clamped, so extreme offers cannot overflow. The cash may turn
    // negative here; PrepareAfter settles debts on the copy afterwards.
    const std::int64_t cash = static_cast<std::int64_t>(copy.seats[s].cash) + share.cash_in - share.cash_out;
    copy.seats[s].cash = static_cast<std::int32_t>(std::clamp<std::int64_t>(cash, INT32_MIN, INT32_MAX));
    for (int d = 0; d < GAME_DECKS; ++d)
      if (share.jail_received[d]) copy.decks[d].jail_card_holder = static_cast<std::uint8_t>(s);
  }
}

// Returns -1 as soon as another seat owns a lot of the group, since the seat can then no longer
// complete it from unowned lots. 0 means the seat holds the whole group, and a group nobody has
// touched returns its full size.
int AI_UnownedInGroup(const GameState& state, int seat, int square) {
  int squares[4];
  const int n = AI_GroupSquares(squares, square);
  int count = 0;
  for (int i = 0; i < n; ++i) {
    const int owner = state.lots[squares[i]].owner;
    if (owner == seat) continue;
    if (owner != SEAT_NONE) return -1;
    ++count;
  }
  return count;
}

// Group 0 is left out, so the result runs from 0 to 7. AI_PositionValue uses it directly as an
// index into estatory_veto_importance.
int AI_CountGroupsTouched(std::int32_t mask) {
  int n = 0;
  for (int g = 1; g < 8; ++g)
    if (mask & AI_GroupMask(group_last_square[g])) ++n;
  return n;
}

// Adds up complete groups, groups open to completion, railways, utilities, groups within reach of
// a coalition, and the number of groups touched. The caller passes the column so that two states
// can be compared under the same weights. Both output pointers may be null and are zeroed before
// an invalid seat returns.
double AI_PositionValue(const GameState& state, int a, int strategy_seat, int column, int* estatories,
                        double* estatory_sum) {
  int count = 0;
  double sum = 0;
  if (estatories) *estatories = 0;
  if (estatory_sum) *estatory_sum = 0;
  if (!GAME_IsSeat(a)) return 0;
  const AIStrategy& st = StrategyOf(strategy_seat);
  const bool level3 = IsLevelThree(state, strategy_seat);
  column = std::clamp(column, 0, AI_ODDS_COLUMNS - 1);
  // Maps the odds to a weight below 1, where a larger add lifts the floor and flattens the
  // differences. Odds of 1.70 with add 3 give 3.25 + 3 over 7.25, about 0.86, while odds of -29
  // still give 0.75.
  auto weight = [&](int row, double add) {
    if (!level3) return 1.0;
    const double x = std::exp2(ai_group_odds[row][column]);
    return (x + add) / (x + add + 1);
  };
  std::int32_t masks[GAME_MAX_SEATS];
  AI_SeatMasks(state, masks);
  const std::int32_t mask = masks[a];
  double value = 0;
  for (int g = 0; g < 8; ++g) {
    const int last = group_last_square[g];
    // The value of complete groups is also summed apart, because TradeEffect treats it separately
    // from the rest of a partner's gain. Group 0 counts with its own importance and no money
    // weight.
    if (state.lots[last].owner == a && AI_OwnerHoldsGroup(state, last)) {
      ++count;
      const double add = g == 0 ? st.property_allows_trade_importance : weight(g, 3) * st.estatory_received_importance;
      value += add;
      sum += add;
    }
    const int n = AI_UnownedInGroup(state, a, last);
    // One missing lot in group 0 or 7 is rated with the importance that other groups get when two
    // lots are missing.
    if (n == 1)
      value += weight(g, 2) * ((g == 0 || g == 7) ? st.property_given_two_unowned_importance
                                                  : st.property_given_one_unowned_importance);
    else if (n == 2) value += weight(g, 2) * st.property_given_two_unowned_importance;
  }
  const int rails = AI_CountOfKindInMask(state, SQUARE_RAILWAY, false, mask);
  const int utilities = AI_CountOfKindInMask(state, SQUARE_UTILITY, false, mask);
  // The table entry stands for the whole holding and is not added up per lot: three railways read
  // entry 2 only. The cap keeps a larger count inside the table.
  if (rails >= 1) value += st.railroad_importance_factors[std::min(rails, 4) - 1];
  if (utilities >= 1) value += st.utility_importance_factors[std::min(utilities, 2) - 1];
  int order[8];
  AI_OrderGroups(AI_AvailableMoney(state, a, false, false), order, 1);
  std::uint8_t partners[GAME_MAX_SEATS];
  int n_partners = 0;
  // Only seats still playing and without an estatory are considered as coalition partners.
  for (int s = 0; s < AI_SeatCount(state); ++s)
    if (s != a && AI_SeatPlays(state, s) && !AI_HasEstatory(state, s, false))
      partners[n_partners++] = static_cast<std::uint8_t>(s);
  bool first = true;
  for (int p = 0; p < 7 && n_partners > 0; ++p) {
    if (!AI_CoalitionExists(masks, a, AI_GroupMask(group_last_square[order[p]]), partners, n_partners)) continue;
    // The first group found earns the full trade importance, and each later one the importance of
    // another trade.
    value += weight(p, 1) * (first ? st.property_allows_trade_importance : st.property_allows_another_trade_importance);
    first = false;
  }
  value += st.estatory_veto_importance[AI_CountGroupsTouched(mask)];
  if (estatories) *estatories = count;
  if (estatory_sum) *estatory_sum = std::isfinite(sum) ? sum : 0;
  return std::isfinite(value) ? value : 0;
}

// Takes the column from the seat's money in this very state. Values of two states may thus rest on
// different columns, which is why TradeEffect passes a fixed column instead.
double AI_PositionValue(const GameState& state, int seat, int strategy_seat) {
  if (!GAME_IsSeat(seat)) return 0;
  return AI_PositionValue(state, seat, strategy_seat, AI_MoneyColumn(AI_AvailableMoney(state, seat, false, false)),
                          nullptr, nullptr);
}

namespace {

// Position values of the seats in the states before and after one offer,
// the same whichever seat the offer is scored for.
struct PositionCache {
  // Entries are keyed by seat alone, so a cache holds for one pair of states and one strategy
  // seat. Reusing it for another offer would return stale values.
  struct Entry {
    bool known = false;
    double value = 0;
    int estatories = 0;
    double estatory_sum = 0;
  };
  Entry before[GAME_MAX_SEATS];
  Entry after[GAME_MAX_SEATS];
  int column[GAME_MAX_SEATS] = {};
  bool column_known[GAME_MAX_SEATS] = {};
};

// The money after the trade sets the column for both states, so a change of cash alone does not
// shift the group weights between before and after.
int ColumnOf(PositionCache& c, const GameState& after, int s) {
  if (!c.column_known[s]) {
    c.column[s] = AI_MoneyColumn(AI_AvailableMoney(after, s, false, false));
    c.column_known[s] = true;
  }
  return c.column[s];
}

// Once an entry is known the other arguments are ignored; callers must pass the same state,
// strategy seat and column for it each time.
const PositionCache::Entry& Position(PositionCache::Entry& e, const GameState& state, int seat, int b, int column) {
  if (!e.known) {
    e.value = AI_PositionValue(state, seat, b, column, &e.estatories, &e.estatory_sum);
    e.known = true;
  }
  return e;
}

// The seat's own change in position, less what its lots do for each partner. A partner's gain is
// measured from the partial state, so what partners gain from one another is not charged to this
// seat.
double TradeEffect(const GameState& before, const GameState& after, int i, int b, const TradeOffer& offer,
                   bool give_away, PositionCache& cache) {
  if (!GAME_IsSeat(i)) return 0;
  const AIStrategy& st = StrategyOf(b);
  // The others' side of the trade alone: the seat receives nothing and keeps what it gives.
  GameState partial = before;
  // Lots the seat gives stay with it in the partial state, and lots it would receive stay with
  // their present owners, because its own share is skipped below.
  const std::int32_t kept = offer.share[i].lots_given;
  for (int s = 0; s < GAME_MAX_SEATS; ++s) {
    if (s == i) continue;
    for (int q = 0; q < 40; ++q)
      if ((offer.share[s].lots_received & lot_bit_table[q]) && !(kept & lot_bit_table[q]))
        partial.lots[q].owner = static_cast<std::uint8_t>(s);
  }
  const int ci = ColumnOf(cache, after, i);
  const auto& mine_after = Position(cache.after[i], after, i, b, ci);
  const auto& mine_before = Position(cache.before[i], before, i, b, ci);
  double s = mine_after.value - mine_before.value;
  const int dcount = mine_after.estatories - mine_before.estatories;
  double sum_a = 0;
  int k = 0;
  for (int h = 0; h < GAME_MAX_SEATS; ++h) {
    if (h == i || !AI_OfferHasItems(offer, h)) continue;
    ++k;
    const int ch = ColumnOf(cache, after, h);
    const auto& h_after = Position(cache.after[h], after, h, b, ch);
    const auto& h_before = Position(cache.before[h], before, h, b, ch);
    int h_partial = 0;
    double sum_partial = 0;
    const double v_partial = AI_PositionValue(partial, h, b, ch, &h_partial, &sum_partial);
    // Here a is the part of the partner's gain that comes from complete groups; the remaining gain
    // is charged at once, while a is averaged over the partners at the end.
    double a = h_after.estatory_sum - sum_partial;
    double gain = h_after.value - v_partial - a;
    if (gain < 0) gain *= st.negative_importance_multiplier;
    s -= gain;
    // Counts the estatories the partner gains beyond those the seat gains. If both complete one,
    // the excess is 0 and there is no penalty; if only the partner does, f is 0.875 times the
    // importance.
    const int excess = (h_after.estatories - h_before.estatories) - dcount;
    if (excess > 0) {
      const double f = excess * 1.75 / 2 *
                       (give_away ? st.giving_estatory_importance : st.estatory_received_importance);
      s -= f;
      // Taking f out of a avoids charging it twice: with a single partner the two cancel and
      // exactly a is charged in total. When giving away, only f counts.
      a = give_away ? 0 : a - f;
    }
    sum_a += a;
  }
  // The guard avoids a division by zero when no other seat has items in the offer.
  if (k > 0) s -= sum_a / k;
  return std::isfinite(s) ? s : 0;
}

}  // namespace

double AI_EvaluateTradeEffect(const GameState& before, const GameState& after, int i, int b, const TradeOffer& offer,
                              bool give_away) {
  PositionCache cache;
  return TradeEffect(before, after, i, b, offer, give_away, cache);
}

// The pending buy must be entered before the odds are computed. Since every after copy starts from
// this state, the bought lot is on both sides of the comparison and does not count as a gain of
// the trade.
void AI_PrepareTradeBase(const GameState& state, int strategy_seat, AITradeBase& base) {
  base.before = state;
  EnterPendingBuy(base.before);
  base.strategy_seat = strategy_seat;
  AI_WinOdds(base.before, SEAT_NONE, strategy_seat, base.odds_before);
}

namespace {

struct AfterCopy {
  GameState after;
  float odds_after[GAME_MAX_SEATS] = {};
  PositionCache positions;
};

// The order matters: debts can only be settled once the offer's cash has moved, and the odds must
// be read from the settled state.
void PrepareAfter(const AITradeBase& base, const TradeOffer& offer, AfterCopy& c) {
  c.after = base.before;
  AI_ApplyOffer(c.after, offer);
  AI_SimSettleDebts(c.after);
  AI_WinOdds(c.after, SEAT_NONE, base.strategy_seat, c.odds_after);
}

// Returns -50 when the odds fall by more than the strategy allows or no money is available after
// the trade. Otherwise the changes in odds, worth and position are added, each with its strategy
// factor. A jail card counts as 49 of worth.
float ScoreFor(const AITradeBase& base, AfterCopy& c, int i, const TradeOffer& offer, bool give_away) {
  const int b = base.strategy_seat;
  const AIStrategy& st = StrategyOf(b);
  const double ob = base.odds_before[i];
  const double oa = c.odds_after[i];
  // A NaN in the odds scores as a loss: no comparison below may pass on it.
  if (!std::isfinite(ob) || !std::isfinite(oa) || ob - oa > AI_TradeOddsLoss(base.before, st)) return -50.0f;
  const double wb = AI_WeightedWorth(base.before, i, b) + 49.0 * JailCards(base.before, i);
  const double wa = AI_WeightedWorth(c.after, i, b) + 49.0 * JailCards(c.after, i);
  if (AI_AvailableMoney(c.after, i, true, true) <= 0) return -50.0f;
  const double e = TradeEffect(base.before, c.after, i, b, offer, give_away, c.positions);
  return Finite((oa - ob) * st.odds_of_winning_factor + (wa - wb) * st.cash_factor + e * st.property_strategic_factor);
}

}  // namespace

float AI_EvaluateOfferFrom(const AITradeBase& base, int seat, const TradeOffer& offer) {
  if (!GAME_IsSeat(seat)) return -50.0f;
  AfterCopy c;
  PrepareAfter(base, offer, c);
  return ScoreFor(base, c, seat, offer, false);
}

// The after copy and its position cache are shared by all the seats, so the odds and positions are
// worked out once per offer. The scores array needs count entries; an invalid seat gets -50.
void AI_EvaluateOfferForAllFrom(const AITradeBase& base, const std::uint8_t* seats, int count, const TradeOffer& offer,
                                float* scores, bool give_away) {
  AfterCopy c;
  PrepareAfter(base, offer, c);
  for (int k = 0; k < count; ++k)
    scores[k] = GAME_IsSeat(seats[k]) ? ScoreFor(base, c, seats[k], offer, give_away) : -50.0f;
}

// Builds a new base on each call. To score many offers on one state, prepare the base once and use
// AI_EvaluateOfferFrom.
float AI_EvaluateOffer(const GameState& state, int seat, int strategy_seat, const TradeOffer& offer) {
  AITradeBase base;
  AI_PrepareTradeBase(state, strategy_seat, base);
  return AI_EvaluateOfferFrom(base, seat, offer);
}

double AI_AttitudeFactor(int seat, int other) {
  const AIStrategy& st = StrategyOf(seat);
  double x = GAME_IsSeat(other) ? st.player_attitude[other] : 0.0;
  if (!std::isfinite(x)) x = 0;
  x = std::clamp(x, -0.999, 0.999);
  // Attitudes from -0.999 to 0.999 fall into steps 0 to 19: 0 gives step 10 and 0.25 gives step
  // 12. Step 0 has no band below it, so it uses its factor alone.
  const int e = std::min(19, static_cast<int>(std::trunc((x + 1) * 10)));
  const double f = x - std::floor(x);
  auto factor = [&](int band) {
    const double v = st.bands[std::clamp(band, 0, AI_TRADE_BANDS - 1)].factor;
    // A factor that is zero, negative or not finite counts as 1, because AI_BalanceCash divides by
    // the result.
    return std::isfinite(v) && v > 0 ? v : 1.0;
  };
  return e == 0 ? factor(0) : f * factor(e) + (1 - f) * factor(e - 1);
}

std::int32_t AI_ReceivedMortgageCost(const GameState& state, std::int32_t mask) {
  // What the host charges the receiver: the interest rule on the mortgage values.
  std::int64_t mortgages = 0;
  for (int q = 0; q < 40; ++q)
    if ((mask & lot_bit_table[q]) && state.lots[q].mortgaged) mortgages += lot_info_table[q].mortgage;
  // Adding 50 before the division rounds to the nearest unit: a mortgage value of 75 at 10 percent
  // costs (750 + 50) / 100 = 8.
  const std::int64_t cost = (mortgages * state.rules.mortgage_interest + 50) / 100;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(cost, 0, INT32_MAX));
}

// 100 in and 30 out become 70 in and 0 out. A negative amount changes sides: -5 in and 0 out
// become 0 in and 5 out.
void AI_NetCash(TradeOffer& offer) {
  for (TradeShare& s : offer.share) {
    const std::int32_t low = std::min(s.cash_in, s.cash_out);
    s.cash_in -= low;
    s.cash_out -= low;
  }
}

// Searches for the cash with halving steps until the seat reaches its minimum and scores above its
// worst-off partner. The offer is changed in place even when the result is false, so a caller must
// not go on using it as if untouched.
bool AI_BalanceCash(const GameState& state, int a, const std::uint8_t* partners, int n, TradeOffer& offer,
                    std::int32_t range, bool give_away) {
  if (n < 1 || !GAME_IsSeat(a)) return false;
  // Leaves room in the list for the seat itself, which goes last; its score is therefore
  // scores[n].
  n = std::min(n, GAME_MAX_SEATS - 1);
  std::uint8_t list[GAME_MAX_SEATS];
  std::memcpy(list, partners, static_cast<std::size_t>(n));
  list[n] = static_cast<std::uint8_t>(a);
  for (int k = 0; k <= n; ++k)
    if (!GAME_IsSeat(list[k])) return false;
  TradeShare& own = offer.share[a];
  // With one partner the search starts from no cash at all; with several, the cash already in the
  // offer is the starting point.
  if (n == 1) {
    own.cash_in = own.cash_out = 0;
    offer.share[list[0]].cash_in = offer.share[list[0]].cash_out = 0;
  }
  const AIStrategy& st = StrategyOf(a);
  const float minimum = give_away ? st.minimum_evaluation_giving_estatory
                                  : AI_TradeMinimum(state, st.minimum_evaluation_benefit);
  // Positive is what the search moved from the seat to that partner, negative what the partner
  // pays.
  std::int32_t adjustment[GAME_MAX_SEATS] = {};
  // A range of 400 tries steps of 200, 100, 50, 25, 12, 6, 3 and 1.
  std::int32_t step = range / 2;
  AITradeBase base;
  AI_PrepareTradeBase(state, a, base);
  for (;;) {
    float scores[GAME_MAX_SEATS];
    AI_EvaluateOfferForAllFrom(base, list, n + 1, offer, scores, give_away);
    int best = 0;
    int worst = 0;
    for (int k = 1; k < n; ++k) {
      if (scores[k] > scores[best]) best = k;
      if (scores[k] < scores[worst]) worst = k;
    }
    bool last = false;
    const float mine = scores[n];
    // The seat is not yet content, so the best-off partner pays more. At the end of the search a
    // last 5 is added in the seat's favour, and the loop stops without scoring again.
    if (mine < minimum || !(mine > scores[worst])) {
      if (step <= 2) {
        step = 5;
        last = true;
      }
      own.cash_in += step;
      offer.share[list[best]].cash_out += step;
      adjustment[list[best]] -= step;
    } else {
      if (step <= 2) break;
      // The seat can afford to give, so the worst-off partner receives the step. A step of 2 or
      // less ends the search instead.
      offer.share[list[worst]].cash_in += step;
      own.cash_out += step;
      adjustment[list[worst]] += step;
    }
    step /= 2;
    if (last) break;
  }
  // The attitude toward each partner bends what the balancing moved.
  for (int k = 0; k < n; ++k) {
    const int s = list[k];
    const double h = adjustment[s];
    const double f = AI_AttitudeFactor(a, s);
    // A factor above 1 favours the seat both ways. With 1.25, a payment of 100 to the partner
    // gives o = 20 and shrinks to 80, while 100 due from the partner gives o = -100 + 125 = 25 and
    // grows to 125.
    const auto o = static_cast<std::int32_t>(std::trunc(h > 0 ? h - h / f : h - h * f));
    offer.share[s].cash_in -= o;
    own.cash_out -= o;
  }
  // Every party must be able to pay its side.
  for (int k = 0; k <= n; ++k) {
    const int s = list[k];
    TradeShare& share = offer.share[s];
    const std::int32_t low = std::min(share.cash_in, share.cash_out);
    share.cash_in -= low;
    share.cash_out -= low;
    if (share.cash_in < 0) {  // a bent amount that turned round
      share.cash_out -= share.cash_in;
      share.cash_in = 0;
    }
    if (share.cash_out < 0) {
      share.cash_in -= share.cash_out;
      share.cash_out = 0;
    }
    // Only lots the party keeps count as a source of money; those it gives or receives cannot be
    // raised on here.
    const std::int32_t keeps = AI_SeatMask(state, s) & ~share.lots_given;
    const std::int32_t interest = AI_ReceivedMortgageCost(state, share.lots_received);
    // A party that pays nothing, not even interest, can always meet its side (a debtor selling for cash).
    if (share.cash_out == 0 && interest == 0) continue;
    // Cash of 100 with 200 raisable, interest of 10 and a debt of 50 leaves 240 to pay with.
    const std::int64_t funds = static_cast<std::int64_t>(state.seats[s].cash) +
                               AI_RaisableValue(state, keeps, false, false) - interest - AI_DebtAmount(s);
    if (funds >= share.cash_out) continue;
    if (!give_away || funds < -static_cast<std::int64_t>(adjustment[s])) return false;
    // For a partner, this meets halfway between its funds and the amount before attitude bent it:
    // funds of 110 against a balanced 100 bent to 125 give 105, and the seat's income drops by 20.
    const auto reduced = static_cast<std::int32_t>((funds - adjustment[s]) / 2);
    own.cash_in += reduced - share.cash_out;
    share.cash_out = reduced;
    break;
  }
  return AI_OfferIsValid(state, offer);
}

namespace {

// Cash counts by its net, and the rent deals on the table count too, so the answer depends on
// ai_trade_deals as well as on the offer.
void SeatSides(const TradeOffer& offer, int s, bool* gives, bool* receives) {
  const TradeShare& share = offer.share[s];
  const std::int32_t net = share.cash_in - share.cash_out;
  *gives = share.lots_given || net < 0 || share.jail_given[0] || share.jail_given[1];
  *receives = share.lots_received || net > 0 || share.jail_received[0] || share.jail_received[1];
  for (const AITradeDeal& deal : ai_trade_deals) {
    if (deal.uses == 0) continue;
    if (deal.grantor == s) *gives = true;
    if (deal.receiver == s) *receives = true;
  }
}

}  // namespace

// Every seat with items must both give and receive something. An offer without any items is not
// valid.
bool AI_OfferIsValid(const GameState& state, const TradeOffer& offer) {
  bool any = false;
  for (int s = 0; s < AI_SeatCount(state); ++s) {
    if (!AI_OfferHasItems(offer, s)) continue;
    any = true;
    bool gives = false;
    bool receives = false;
    SeatSides(offer, s, &gives, &receives);
    if (!gives || !receives) return false;
  }
  return any;
}

// Fills one-sided shares with single units of cash exchanged with the anchor, the lowest seat that
// has items. If seat 0 only gives a lot to seat 2, seat 2 pays 1 and both then give and receive.
// An offer without items stays unchanged.
void AI_MakeOfferValid(const GameState& state, TradeOffer& offer) {
  int anchor = -1;
  for (int s = 0; s < AI_SeatCount(state); ++s) {
    if (!AI_OfferHasItems(offer, s)) continue;
    if (anchor < 0) {
      anchor = s;
      continue;
    }
    bool gives = false;
    bool receives = false;
    SeatSides(offer, s, &gives, &receives);
    if (!gives) {
      ++offer.share[s].cash_out;
      ++offer.share[anchor].cash_in;
    }
    if (!receives) {
      ++offer.share[s].cash_in;
      ++offer.share[anchor].cash_out;
    }
  }
  if (anchor < 0) return;
  bool gives = false;
  bool receives = false;
  // The anchor is judged only after the first pass, because the units exchanged there may already
  // have given it its missing side.
  SeatSides(offer, anchor, &gives, &receives);
  for (int s = anchor + 1; s < AI_SeatCount(state); ++s) {
    if (!AI_OfferHasItems(offer, s)) continue;
    if (!receives) {
      ++offer.share[s].cash_out;
      ++offer.share[anchor].cash_in;
    } else if (!gives) {
      ++offer.share[s].cash_in;
      ++offer.share[anchor].cash_out;
    }
  }
}
