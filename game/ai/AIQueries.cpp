/*
 * Answers questions about a game state for the computer players: who holds which groups, what
 * rents can be expected, how much money can be raised and which lot to mortgage. Ownership is
 * packed into a mask of lot bits, and many queries take that mask as an argument, so a holding can
 * be judged without changing the owners in the state. Group tables built from the board tables at
 * start-up feed KindState, which judges a group against a mask, and RentOf, which turns the
 * verdict into a rent. AI_GetExpectedRent adds those rents up, and the payment forecasts and both
 * mortgage choices rest on its sum. The state is only read, except that AI_ChooseLotToUnmortgage
 * flips a flag and puts it back.
 */
#include "game/ai/AIQueries.h"

#include <algorithm>
#include <climits>
#include <bit>
#include <cmath>

#include "game/ai/AI.h"
#include "game/rules/RuleBuild.h"
#include "game/core/Seats.h"

// Factors indexed by board square, 0 to 39, that scale a square's rent in AI_GetExpectedRent.
// Loops that read the table must stop at 40.
const double square_landing_weight[40] = {
    1.14, 0.77, 1.0,  0.8,  0.88, 1.14, 0.86, 1.0,  0.89, 0.9,  1.0,  1.05, 1.07, 0.87,
    0.95, 1.08, 1.06, 1.0,  1.11, 1.14, 1.1,  1.07, 1.0,  1.02, 1.19, 1.14, 1.01, 1.02,
    1.04, 0.98, 0.97, 0.99, 0.97, 1.0,  0.91, 0.88, 1.0,  0.8,  0.8,  0.98,
};

namespace {

// Any square outside the board becomes SQUARE_OTHER, so callers can pass special position codes
// without reading past the table.
int KindOf(int square) { return square >= 0 && square < GAME_SQUARES ? lot_info_table[square].kind : SQUARE_OTHER; }

// The squares and lot mask of each group, found once from the board tables.
struct GroupTable {
  // Only the first count[kind] entries are valid; the rest stay 0, which is also a real square
  // number.
  int squares[SQUARE_UTILITY + 1][4] = {};
  int count[SQUARE_UTILITY + 1] = {};
  std::int32_t mask[SQUARE_UTILITY + 1] = {};
};

GroupTable BuildGroups() {
  GroupTable t;
  for (int kind = 0; kind <= SQUARE_UTILITY; ++kind)
    for (int q = group_square_range[kind][0]; q <= group_square_range[kind][1]; ++q)
      if (lot_info_table[q].kind == kind && t.count[kind] < 4) {
        t.squares[kind][t.count[kind]++] = q;
        t.mask[kind] |= lot_bit_table[q];
      }
  return t;
}

// The board tables are constant data, ready before any dynamic initialisation.
const GroupTable group_table = BuildGroups();
const GroupTable& Groups() { return group_table; }

// The squares that carry a lot bit.
struct LotList {
  int squares[GAME_SQUARES] = {};
  std::int32_t bits[GAME_SQUARES] = {};
  int count = 0;
};
LotList BuildLots() {
  LotList l;
  for (int q = 0; q < GAME_SQUARES; ++q)
    if (lot_bit_table[q] != 0) {
      l.squares[l.count] = q;
      // The count goes up only after both arrays are written, so a square and its bit share one
      // index.
      l.bits[l.count++] = lot_bit_table[q];
    }
  return l;
}
const LotList lot_list = BuildLots();

// Whether the mask holds the group (with the unmortgaged flag as for rents)
// and how many of its squares it holds.
struct KindInfo {
  // Set for street groups alone; railways and utilities are judged by count.
  bool holds = false;
  int count = 0;
};
// The kind must lie between 0 and SQUARE_UTILITY, since it indexes the tables unchecked. With
// unmortgaged set, a mortgaged lot neither counts nor lets its group be held.
KindInfo KindState(const GameState& state, int kind, bool unmortgaged, std::int32_t mask) {
  KindInfo k;
  const GroupTable& t = Groups();
  // Starts true for streets, and the first lot that does not count clears it for good.
  k.holds = kind < SQUARE_RAILWAY;
  for (int i = 0; i < t.count[kind]; ++i) {
    const int q = t.squares[kind][i];
    const bool counts = (mask & lot_bit_table[q]) && !(unmortgaged && state.lots[q].mortgaged);
    k.holds = k.holds && counts;
    k.count += counts ? 1 : 0;
  }
  return k;
}

// The rent of an owned, unmortgaged lot whose group the mask stands as described.
std::int32_t RentOf(const GameState& state, int square, const KindInfo& k) {
  const LotInfo& info = lot_info_table[square];
  const std::uint8_t level = state.lots[square].level;
  // A whole group without buildings on this lot doubles the base rent: 10 becomes 20. With level 3
  // the rent is rent[3], and levels above 5 read rent[5].
  if (k.holds) return level == 0 ? 2 * info.rent[0] : info.rent[std::min<int>(level, 5)];
  // A street outside a whole group pays its base rent whatever its level. A railway or utility
  // with no counted lot pays nothing.
  if (info.kind < SQUARE_RAILWAY || k.count < 1) return info.kind < SQUARE_RAILWAY ? info.rent[0] : 0;
  // Utilities pay a flat amount, as no dice roll is known here.
  if (info.kind == SQUARE_UTILITY) return k.count == 2 ? 70 : 28;
  // Railways use the number held as the index, so two held lots read rent[2].
  return info.rent[std::min(k.count, 5)];
}

// Calls f(square) for each square of the square's group, in board order.
template <typename F>
void ForGroup(int square, F&& f) {
  const int kind = KindOf(square);
  if (kind < 0 || kind > SQUARE_UTILITY) return;
  const GroupTable& t = Groups();
  for (int i = 0; i < t.count[kind]; ++i) f(t.squares[kind][i]);
}

}  // namespace

// The cap keeps loops over seats inside arrays sized by GAME_MAX_SEATS, whatever count the state
// carries.
int AI_SeatCount(const GameState& state) { return std::min<int>(state.seat_count, GAME_MAX_SEATS); }

bool AI_SeatPlays(const GameState& state, int seat) {
  return seat >= 0 && seat < AI_SeatCount(state) && state.seats[seat].square < SQUARE_OUT;
}

bool AI_IsOwnable(int square) { return KindOf(square) <= SQUARE_UTILITY && KindOf(square) >= 0; }
bool AI_IsStreet(int square) { return KindOf(square) >= 0 && KindOf(square) < SQUARE_RAILWAY; }

std::int32_t AI_SeatMask(const GameState& state, int seat) {
  // The lots the seat owns, as RULE_LotsOwnedMask finds them, over the lot squares only.
  std::int32_t mask = 0;
  // Narrowed to a byte before the comparison, so a seat of -1 is compared as 255.
  const auto owner = static_cast<std::uint8_t>(seat);
  for (int i = 0; i < lot_list.count; ++i) {
    const int q = lot_list.squares[i];
    mask |= state.lots[q].owner == owner ? lot_list.bits[i] : 0;
  }
  return mask;
}

// Fills all seats' masks in one pass over the lots, where calling AI_SeatMask per seat would take
// one pass each. The output needs room for GAME_MAX_SEATS entries.
void AI_SeatMasks(const GameState& state, std::int32_t* masks) {
  // One slot for each value a byte can hold, so the owner indexes it directly; slots past the last
  // seat are dropped.
  std::int32_t by_owner[256] = {};
  for (int i = 0; i < lot_list.count; ++i) {
    const int q = lot_list.squares[i];
    by_owner[state.lots[q].owner] |= lot_list.bits[i];
  }
  for (int s = 0; s < GAME_MAX_SEATS; ++s) masks[s] = by_owner[s];
}

std::int32_t AI_GroupMask(int square) {
  const int kind = KindOf(square);
  return kind >= 0 && kind <= SQUARE_UTILITY ? Groups().mask[kind] : 0;
}

// std::popcount accepts only unsigned types, hence the cast.
int AI_CountBits(std::int32_t mask) { return std::popcount(static_cast<std::uint32_t>(mask)); }

bool AI_MaskCoversGroup(std::int32_t mask, int square) {
  const std::int32_t group = AI_GroupMask(square);
  // Without the zero test, a square that belongs to no group would pass as covered, because an
  // empty mask matches anything.
  return group != 0 && (mask & group) == group;
}

int AI_CountWholeGroups(std::int32_t mask) {
  int n = 0;
  for (int g = 0; g < 8; ++g) {
    const std::int32_t group = Groups().mask[g];
    n += group != 0 && (mask & group) == group ? 1 : 0;
  }
  return n;
}

// Writes up to four squares with the highest base rent first, and returns how many. The best one
// swaps places with the first: base rents 6, 6, 8 give the third square, the second, then the
// first. On a tie the earlier square wins.
int AI_GroupSquares(int* out, int square) {
  int n = 0;
  ForGroup(square, [&](int q) { out[n++] = q; });
  int best = 0;
  for (int i = 1; i < n; ++i)
    if (lot_info_table[out[i]].rent[0] > lot_info_table[out[best]].rent[0]) best = i;
  if (n > 0) std::swap(out[0], out[best]);
  return n;
}

int AI_GroupLevelSum(const GameState& state, int square) {
  const int kind = KindOf(square);
  if (kind < 0 || kind > SQUARE_UTILITY) return 0;
  const GroupTable& t = Groups();
  int sum = 0;
  for (int i = 0; i < t.count[kind]; ++i) sum += state.lots[t.squares[kind][i]].level;
  return sum;
}

bool AI_OwnsInGroup(const GameState& state, int seat, int square) {
  return (AI_SeatMask(state, seat) & AI_GroupMask(square)) != 0;
}

// Gives the owner of the first owned lot in board order; the other lots may belong to someone else
// or to nobody.
int AI_GroupOwner(const GameState& state, int square) {
  int owner = SEAT_NONE;
  ForGroup(square, [&](int q) {
    if (owner == SEAT_NONE && state.lots[q].owner != SEAT_NONE) owner = state.lots[q].owner;
  });
  return owner;
}

// Compares each lot's owner with that of the given square, so it also works for railways and
// utilities. Mortgages make no difference.
bool AI_OwnerHoldsGroup(const GameState& state, int square) {
  if (!AI_IsOwnable(square) || state.lots[square].owner == SEAT_NONE) return false;
  const GroupTable& t = Groups();
  const int kind = KindOf(square);
  for (int i = 0; i < t.count[kind]; ++i)
    if (state.lots[t.squares[kind][i]].owner != state.lots[square].owner) return false;
  return true;
}

// Tests the mask rather than the owners, and streets only. Mortgages are still read from the
// state.
bool AI_MaskHoldsGroup(const GameState& state, int square, bool unmortgaged, std::int32_t mask) {
  if (!AI_IsStreet(square)) return false;
  const GroupTable& t = Groups();
  const int kind = KindOf(square);
  if ((mask & t.mask[kind]) != t.mask[kind]) return false;
  if (!unmortgaged) return true;
  for (int i = 0; i < t.count[kind]; ++i)
    if (state.lots[t.squares[kind][i]].mortgaged) return false;
  return true;
}

int AI_CountOfKindInMask(const GameState& state, int kind, bool unmortgaged, std::int32_t mask) {
  if (kind != SQUARE_RAILWAY && kind != SQUARE_UTILITY) return 0;
  int n = 0;
  const GroupTable& t = Groups();
  for (int i = 0; i < t.count[kind]; ++i) {
    const int q = t.squares[kind][i];
    if ((mask & lot_bit_table[q]) && !(unmortgaged && state.lots[q].mortgaged)) ++n;
  }
  return n;
}

bool AI_AnyEstatory(const GameState& state) {
  // One square per group is enough, because AI_OwnerHoldsGroup checks the remaining lots itself.
  for (int g = 0; g < 8; ++g)
    if (AI_OwnerHoldsGroup(state, group_last_square[g])) return true;
  return false;
}

bool AI_HasEstatory(const GameState& state, int seat, bool skip_first_group) {
  for (int g = skip_first_group ? 1 : 0; g < 8; ++g) {
    const int last = group_last_square[g];
    // The owner test comes first because AI_OwnerHoldsGroup accepts any owner, so another seat's
    // group would otherwise count.
    if (state.lots[last].owner == seat && AI_OwnerHoldsGroup(state, last)) return true;
  }
  return false;
}

// Lists one square for each whole street group of the seat. The array needs room for eight
// entries, or may be null when only the count is wanted.
int AI_ListEstatories(const GameState& state, int seat, int* out, bool unmortgaged) {
  const std::int32_t mask = AI_SeatMask(state, seat);
  int n = 0;
  for (int g = 0; g < 8; ++g) {
    if (!AI_MaskHoldsGroup(state, group_last_square[g], unmortgaged, mask)) continue;
    if (out) out[n] = group_last_square[g];
    ++n;
  }
  return n;
}

bool AI_IsRailOrUtility(int square) { return KindOf(square) == SQUARE_RAILWAY || KindOf(square) == SQUARE_UTILITY; }

int AI_CountUnownedStreets(const GameState& state) {
  int n = 0;
  for (int q = 0; q < 40; ++q)
    if (state.lots[q].owner == SEAT_NONE && lot_info_table[q].kind < SQUARE_RAILWAY) ++n;
  return n;
}

// Adds cash, full lot prices and full building costs, with mortgaged lots counted at full price.
// Cash 500 and one lot of price 100 with two levels at 50 give 700.
std::int32_t AI_GetTotalWorth(const GameState& state, int seat) {
  if (!GAME_IsSeat(seat)) return 0;
  std::int64_t worth = state.seats[seat].cash;
  const std::int32_t mask = AI_SeatMask(state, seat);
  for (int q = 0; q < 40; ++q)
    if (mask & lot_bit_table[q])
      worth += lot_info_table[q].price + std::int64_t{state.lots[q].level} * lot_info_table[q].building_cost;
  // The sum runs in 64 bits and is clamped here, so extreme cash cannot wrap around.
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(worth, INT32_MIN, INT32_MAX));
}

// Adds up what the unmortgaged lots in the mask could bring. Lots in a group with buildings count
// only when sell is set; lots in an unbuilt group held whole by one owner count only when
// whole_groups is set.
std::int32_t AI_RaisableValue(const GameState& state, std::int32_t mask, bool sell, bool whole_groups) {
  std::int32_t value = 0;
  // Per group: its building level, and whether the owner last asked about holds it whole.
  int levels[SQUARE_UTILITY + 1];
  int held_by[SQUARE_UTILITY + 1];
  bool held[SQUARE_UTILITY + 1] = {};
  // -1 marks a group not yet looked at, since 0 is a real level sum and a possible seat.
  for (int kind = 0; kind <= SQUARE_UTILITY; ++kind) levels[kind] = held_by[kind] = -1;
  for (int q = 0; q < 40; ++q) {
    if (!(mask & lot_bit_table[q]) || state.lots[q].mortgaged) continue;
    const LotInfo& info = lot_info_table[q];
    int& level = levels[info.kind];
    if (level < 0) level = AI_GroupLevelSum(state, q);
    if (level > 0) {
      // Buildings bring half their cost, rounded down per level. Level 2 at cost 50 with a
      // mortgage of 60 gives 2 * 25 + 60 = 110.
      if (sell) value += state.lots[q].level * (info.building_cost / 2) + info.mortgage;
    } else if (!whole_groups) {
      // The mask may mix lots of several owners, so the stored answer is renewed whenever the
      // owner changes.
      if (held_by[info.kind] != state.lots[q].owner) {
        held_by[info.kind] = state.lots[q].owner;
        held[info.kind] = AI_OwnerHoldsGroup(state, q);
      }
      if (!held[info.kind]) value += info.mortgage;
    } else {
      value += info.mortgage;
    }
  }
  return value;
}

std::int32_t AI_DebtAmount(int seat) { return AI_IsComputerSeat(seat) ? ai_control[seat].debt_amount : 0; }

// The result is negative when the debt exceeds the means: cash 100, raisable 200 and debt 350 give
// -50.
std::int32_t AI_AvailableMoney(const GameState& state, int seat, bool sell, bool whole_groups) {
  if (!GAME_IsSeat(seat)) return 0;
  // In 64 bits: a host may send any cash at all.
  const std::int64_t money = std::int64_t{state.seats[seat].cash} +
                             AI_RaisableValue(state, AI_SeatMask(state, seat), sell, whole_groups) -
                             AI_DebtAmount(seat);
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(money, INT32_MIN, INT32_MAX));
}

int AI_BankHousesLeft(const GameState& state) {
  int houses = 0;
  for (int q = 0; q < 40; ++q)
    if (state.lots[q].level < state.rules.hotel_level) houses += state.lots[q].level;
  return std::max(0, state.rules.bank_houses - houses);
}

bool AI_BankHousesAtMost(const GameState& state, int n) { return AI_BankHousesLeft(state) <= n; }

std::uint8_t AI_BankHotelsLeft(const GameState& state) {
  int hotels = 0;
  // With a hotel level of 0 every lot would pass the second test, so the first one rules that out.
  for (int q = 0; q < 40; ++q)
    if (state.rules.hotel_level > 0 && state.lots[q].level >= state.rules.hotel_level) ++hotels;
  return static_cast<std::uint8_t>(state.rules.bank_hotels - hotels);
}

// The lot must have an owner, but group size comes from the mask alone. A street whose group the
// mask lacks yields its base rent, a railway nothing.
std::int32_t AI_GetSquareRent(const GameState& state, int square, std::int32_t mask) {
  if (!AI_IsOwnable(square)) return 0;
  const LotState& lot = state.lots[square];
  if (lot.mortgaged || lot.owner == SEAT_NONE) return 0;
  // The host counts mortgaged lots toward a group while count_mortgaged is set.
  return RentOf(state, square, KindState(state, lot_info_table[square].kind, !state.rules.count_mortgaged, mask));
}

std::int32_t AI_GetRentRoll(const GameState& state, int seat) {
  std::int32_t roll = 0;
  for (int q = 0; q < 40; ++q) {
    if (state.lots[q].owner != seat || !AI_IsOwnable(q)) continue;
    const LotInfo& info = lot_info_table[q];
    if (AI_OwnerHoldsGroup(state, q))
      roll += state.lots[q].level == 0 ? 2 * info.rent[0] : info.rent[std::min<int>(state.lots[q].level, 5)];
    else roll += info.rent[0];
  }
  return roll;
}

// Sums weighted rents of the mask's lots from first_square up to square 39, without wrapping past
// the start. Rent 100 on square 24 with factor 1 adds 100 * 1.19 = 119, which is 17 after the
// division by 7.
float AI_GetExpectedRent(const GameState& state, int first_square, bool skip_built, float factor, std::int32_t mask) {
  if (first_square < 0) return 0.0f;
  float sum = 0.0f;
  // Each group is judged once for the mask.
  KindInfo kinds[SQUARE_UTILITY + 1];
  bool known[SQUARE_UTILITY + 1] = {};
  int levels[SQUARE_UTILITY + 1];
  for (int& level : levels) level = -1;
  const bool unmortgaged_only = !state.rules.count_mortgaged;
  for (int q = std::max(first_square, 0); q < 40; ++q) {
    if (!(mask & lot_bit_table[q])) continue;
    const int kind = lot_info_table[q].kind;
    if (skip_built && kind >= 0 && kind <= SQUARE_UTILITY) {
      if (levels[kind] < 0) levels[kind] = AI_GroupLevelSum(state, q);
      // One building anywhere in the group drops all its lots, including the bare ones.
      if (levels[kind] > 0) continue;
    }
    const LotState& lot = state.lots[q];
    std::int32_t rent = 0;
    if (!lot.mortgaged && lot.owner != SEAT_NONE && kind >= 0 && kind <= SQUARE_UTILITY) {
      if (!known[kind]) {
        // State and mask stay fixed during the call, so one verdict serves each lot of the group.
        kinds[kind] = KindState(state, kind, unmortgaged_only, mask);
        known[kind] = true;
      }
      rent = RentOf(state, q, kinds[kind]);
    }
    float r = static_cast<float>(rent * square_landing_weight[q]);
    if (kind == SQUARE_RAILWAY || kind == SQUARE_UTILITY) r *= factor;
    sum += r;
  }
  return sum / 7.0f;
}

// Works out the rents of the other seats still playing, then leaves the total to
// AI_ExpectedPaymentsOf. The paying seat's own entry stays 0.
std::int32_t AI_ExpectedPayments(const GameState& state, int seat, int first_square, bool include_built, float factor) {
  float rents[GAME_MAX_SEATS] = {};
  for (int i = 0; i < AI_SeatCount(state); ++i)
    if (i != seat && state.seats[i].square < SQUARE_OUT)
      rents[i] = AI_GetExpectedRent(state, first_square, !include_built, factor, AI_SeatMask(state, i));
  return AI_ExpectedPaymentsOf(state, seat, first_square, rents);
}

// Takes rents already computed, indexed by seat, so a caller can reuse them for several payers.
// Entries for the payer and for seats that are out are ignored.
std::int32_t AI_ExpectedPaymentsOf(const GameState& state, int seat, int first_square, const float* rents) {
  float sum = 0.0f;
  for (int i = 0; i < AI_SeatCount(state); ++i) {
    if (i == seat || state.seats[i].square >= SQUARE_OUT) continue;
    sum += rents[i];
  }
  const HouseRules& r = state.rules;
  if (first_square <= 4 && r.luxury_tax > 0) {
    const double worth = AI_GetTotalWorth(state, seat);
    sum += static_cast<float>(std::min<double>(r.income_tax_fixed, worth / r.luxury_tax) / 7.0);
  }
  // Counts only while square 38 is not yet passed; a tax of 70 adds 10.
  if (first_square <= 38) sum += static_cast<float>(r.luxury_tax / 7.0);
  return static_cast<std::int32_t>(sum);
}

// Forecasts rents and taxes from the seat's square to the end of the board, leaving out groups
// with buildings. Returns -1 for an invalid seat or a position off the board.
std::int32_t AI_PaymentsThisLap(const GameState& state, int seat) {
  if (!GAME_IsSeat(seat)) return -1;
  int from = state.seats[seat].square;
  // A jailed seat is treated as standing on square 10, and this must happen before the range
  // check.
  if (from == SQUARE_JAIL) from = 10;
  if (from >= 40 || from < 0) return -1;
  return AI_ExpectedPayments(state, seat, from, false, 1.0f);
}

namespace {
// Returns the seat with the greatest value. Only values above 0 qualify, so the result can be
// SEAT_NONE, and a tie goes to the lower seat.
template <typename F>
int HighestSeat(const GameState& state, F&& value) {
  int best = SEAT_NONE;
  std::int32_t best_value = 0;
  for (int i = 0; i < AI_SeatCount(state); ++i) {
    const std::int32_t v = value(i);
    if (v > best_value) {
      best_value = v;
      best = i;
    }
  }
  return best;
}
}  // namespace

int AI_MostExposedSeat(const GameState& state) {
  return HighestSeat(state, [&](int i) { return AI_ExpectedPayments(state, i, 0, true, 1.0f); });
}

int AI_RichestRentRollSeat(const GameState& state) {
  return HighestSeat(state, [&](int i) { return AI_GetRentRoll(state, i); });
}

// Returns square 0 with a rent of 0 when no lot qualifies, so check the rent before using the
// square. The rent pointer may be null.
int AI_TopRentSquareOfOthers(const GameState& state, int seat, std::int32_t* rent) {
  const std::int32_t mask = AI_SeatMask(state, seat);
  int best = 0;
  std::int32_t best_rent = 0;
  for (int q = 0; q < 40; ++q) {
    const LotState& lot = state.lots[q];
    if (!AI_IsOwnable(q) || lot.owner == SEAT_NONE || lot.owner == seat || lot.mortgaged) continue;
    const std::int32_t r = AI_GetSquareRent(state, q, mask);
    if (r > best_rent) {
      best_rent = r;
      best = q;
    }
  }
  if (rent) *rent = best_rent;
  return best;
}

bool AI_OpponentWithin(const GameState& state, int seat, int square, int min, int max) {
  for (int i = 0; i < AI_SeatCount(state); ++i) {
    if (i == seat) continue;
    const int at = state.seats[i].square;
    // Seats on special position codes have no distance on the board and are passed over.
    if (at < 0 || at >= 40) continue;
    int d = square - at;
    // Carries the distance across the start: from 35 to square 5 is -30, which becomes 10.
    // Differences from -20 to -1 stay negative and count as behind.
    if (d < -20) d += 40;
    if (d >= min && d <= max) return true;
  }
  return false;
}

bool AI_OpponentNearAny(const GameState& state, int seat, const int* squares, int n) {
  for (int i = 0; i < n; ++i)
    if (AI_OpponentWithin(state, seat, squares[i], 2, 12)) return true;
  return false;
}

// Stage 3 means the seat holds a whole street group, 2 that only others do, 1 that at most two
// streets are unowned, and 0 anything earlier. Whole groups are tested first, so they outrank the
// number of unowned streets.
int AI_GameStage(const GameState& state, int seat) {
  if (AI_AnyEstatory(state)) return AI_ListEstatories(state, seat, nullptr, false) > 0 ? 3 : 2;
  return AI_CountUnownedStreets(state) <= 2 ? 1 : 0;
}

// Tries each candidate on a copy and keeps the one that leaves the seat the highest expected rent.
// Returns 0 if no candidate is left to try.
int AI_ChooseLotToMortgage(const GameState& state, int seat, std::int32_t candidates) {
  GameState copy = state;
  // Taken once, since mortgaging does not change who owns a lot.
  const std::int32_t mask = AI_SeatMask(state, seat);
  int best = 0;
  float best_value = 0.0f;
  bool first = true;
  for (int q = 0; q < 40; ++q) {
    if (!(candidates & lot_bit_table[q]) || copy.lots[q].mortgaged) continue;
    int squares[4];
    const int count = AI_GroupSquares(squares, q);
    LotState saved[4];
    for (int i = 0; i < count; ++i) saved[i] = copy.lots[squares[i]];
    // Only a group without buildings has its lot mortgaged; otherwise the trial is a house sale
    // within the group.
    if (AI_GroupLevelSum(copy, q) == 0) copy.lots[q].mortgaged = 1;
    else AI_SimSellHouse(copy, squares, count, q);
    const float value = AI_GetExpectedRent(copy, 0, false, 1.0f, mask);
    // The flag lets the first candidate win even when its value is 0.
    if (first || value > best_value) {
      best = q;
      best_value = value;
      first = false;
    }
    // The whole group is restored, not just this lot, so each trial starts from the same position.
    for (int i = 0; i < count; ++i) copy.lots[squares[i]] = saved[i];
  }
  return best;
}

// Picks the affordable mortgaged lot whose release gives the highest expected rent, or 0 if there
// is none. The trials run on the caller's state, so nothing else may read it meanwhile.
int AI_ChooseLotToUnmortgage(GameState& state, int seat, std::int32_t mask, std::int32_t cash) {
  int best = 0;
  float best_value = 0.0f;
  bool first = true;
  for (int q = 0; q < 40; ++q) {
    // Redeeming costs the mortgage plus a tenth: for a mortgage of 60, cash 65 is too little and
    // 67 is enough.
    if (!(mask & lot_bit_table[q]) || !state.lots[q].mortgaged || cash < lot_info_table[q].mortgage * 1.1) continue;
    state.lots[q].mortgaged = 0;
    const float value = AI_GetExpectedRent(state, 0, false, 1.0f, AI_SeatMask(state, seat));
    // Must be set back before the next lot is tried, or later values would include this one's
    // rent.
    state.lots[q].mortgaged = 1;
    if (first || value > best_value) {
      best = q;
      best_value = value;
      first = false;
    }
  }
  return best;
}

// With no prompt open it returns 42, beyond board squares 0 to 39, and leaves the seat output
// untouched. The seat pointer may be null.
int AI_BuyPromptLot(int* seat) {
  if (ai_buy_prompt_seat == SEAT_NONE) return 42;
  if (seat) *seat = ai_buy_prompt_seat;
  return ai_buy_prompt_lot;
}
