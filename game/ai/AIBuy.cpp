// Buying lots, leaving jail, income tax, the house rules, and bids in
// auctions of lots and buildings; with the searches for seats that could
// complete a colour group together, and the odds of winning that bids
// compare.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <bit>
#include <cmath>
#include <cstring>

#include "game/ai/AI.h"
#include "game/core/GameNotify.h"
#include "game/core/MessageCodes.h"
#include "game/core/MessageViews.h"
#include "game/core/Net.h"
#include "game/core/Options.h"
#include "game/core/Random.h"
#include "game/core/Seats.h"

namespace {

// Cash less a sum, kept within what the cash field holds (a host may send
// any cash at all).
std::int32_t CashLess(std::int32_t cash, std::int64_t sum) {
  // The subtraction runs in 64 bits before the clamp, so a cash of -2147483640 less 110 ends at
  // INT32_MIN instead of wrapping round to a large positive sum.
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t{cash} - sum, INT32_MIN, INT32_MAX));
}

// A number that is no seat gets the default strategy, so the valuations below never index
// ai_strategies out of range.
const AIStrategy& StrategyOf(int seat) { return GAME_IsSeat(seat) ? ai_strategies[seat] : ai_default_strategy; }
int GroupOf(int square) { return lot_info_table[square].kind; }

// The rent of a lot of a whole group at a level: the doubled base rent unbuilt.
std::int32_t LevelRent(int square, int level) {
  // Level 0 doubles rent[0], while levels 1 to 5 index the rent table directly. A level above 5
  // reads entry 5, so it adds no rent over level 5.
  const LotInfo& info = lot_info_table[square];
  return level == 0 ? 2 * info.rent[0] : info.rent[std::min(level, 5)];
}

// What one building won at auction is worth to the seat: the building cost
// the winner does not pay, plus half the rent the building adds on the lot of
// the seat's whole, unmortgaged groups where it fits best (the lowest lot of
// its group when building is even). 0 when it fits nowhere.
double BuildingValue(const GameState& state, int seat, bool hotel) {
  const int top = state.rules.hotel_level;
  int groups[8];
  const int n = AI_ListEstatories(state, seat, groups, true);
  double best = 0.0;
  for (int i = 0; i < n; ++i) {
    int squares[4];
    const int lots = AI_GroupSquares(squares, groups[i]);
    // The lowest level has to be known before the lots are weighed, because even building refuses
    // a lot that already stands above it.
    int lowest = top;
    for (int k = 0; k < lots; ++k) lowest = std::min<int>(lowest, state.lots[squares[k]].level);
    for (int k = 0; k < lots; ++k) {
      const int q = squares[k];
      const int level = state.lots[q].level;
      // A hotel fits just the lots one level below the top, and a house just those further down.
      // With a hotel level of 5, a lot at level 4 takes a hotel and a lot at 0 to 3 takes a house.
      if (level >= top || (hotel != (level == top - 1)) || (state.rules.even_building && level > lowest)) continue;
      const double gain = LevelRent(q, level + 1) - LevelRent(q, level);
      // With a building cost of 100 and a rent that rises from 50 to 150, the lot scores 100 + 100
      // / 2 = 150. A falling rent counts as no gain, so the score never drops below the building
      // cost.
      best = std::max(best, lot_info_table[q].building_cost + std::max(gain, 0.0) / 2);
    }
  }
  return best;
}

// Joins the lots of the listed seats into one mask, as if they were a single owner; an empty list
// gives 0.
std::int32_t UnionMask(const GameState& state, const std::uint8_t* seats, int count) {
  std::int32_t mask = 0;
  for (int i = 0; i < count; ++i) mask |= AI_SeatMask(state, seats[i]);
  return mask;
}

// The smallest list of seats, drawn from seats[0..count), that works as a
// coalition for the square (see Working); best and found carry the search.
void SmallestCoalition(const GameState& state, int square, std::uint8_t* seats, const std::uint8_t* required,
                       std::uint8_t* out, int count, int n_required, int& best, int wanted, int& found) {
  if (count <= 0) return;
  const std::int32_t mask = UnionMask(state, seats, count);
  // Square 0 has no lot to add and means "as things stand": the seats must then manage with the
  // lots they already hold.
  const int bit = square > 0 && square < GAME_SQUARES ? lot_bit_table[square] : 0;
  const int d = AI_CountWholeGroups(mask);
  const int e = AI_CountWholeGroups(mask | bit);
  // Three ways to work: the lot lifts the whole groups from fewer than one a member to at least
  // one each; no lot is asked about and there are already enough; or a single seat gains a group
  // by it. The last covers a seat that already holds one whole group, where d is 1 and the first
  // test fails.
  const bool working = (d < count && e >= count) || (d >= count && square == 0) || (count == 1 && d != e);
  // A smaller size restarts the count at 1 and an equal size adds to it, so found refers to lists
  // of the current best size. The list is copied out at the moment the count reaches the wanted
  // number.
  if (working && count <= best) {
    found = count < best ? 1 : found + 1;
    best = count;
    if (found == wanted) std::memcpy(out, seats, static_cast<std::size_t>(count));
  }
  for (int i = 0; i < count; ++i) {
    // Swapping a seat to the end makes the first count - 1 entries the list without it. The second
    // swap after the call restores the order, which the next turn of the loop relies on.
    std::swap(seats[i], seats[count - 1]);
    // When seats are required, a shorter list is searched only while it still holds at least one
    // of them, so a buyer cannot drop out of its own coalition.
    bool go = n_required == 0;
    for (int j = 0; !go && j < count - 1; ++j)
      for (int r = 0; r < n_required; ++r)
        if (seats[j] == required[r]) go = true;
    if (go) SmallestCoalition(state, square, seats, required, out, count - 1, n_required, best, wanted, found);
    std::swap(seats[i], seats[count - 1]);
  }
}

// Size of the wanted-th smallest working coalition (copied to out); 7 none.
int FindCoalition(const GameState& state, int square, std::uint8_t* seats, int count, const std::uint8_t* required,
                  int n_required, std::uint8_t* out, int wanted) {
  // 7 stands for no coalition and callers test for a size below it. When fewer lists than wanted
  // turn up the answer is 7 as well, and then out must not be read.
  int best = 7;
  int found = 0;
  SmallestCoalition(state, square, seats, required, out, count, n_required, best, wanted, found);
  return best < 7 && found >= wanted ? best : 7;
}

// Closes the gaps in place and keeps the order of the seats that stay; count is lowered to match.
void RemoveSeats(std::uint8_t* list, int& count, const std::uint8_t* removed, int n) {
  int k = 0;
  for (int i = 0; i < count; ++i) {
    bool drop = false;
    for (int j = 0; j < n; ++j) drop = drop || list[i] == removed[j];
    if (!drop) list[k++] = list[i];
  }
  count = k;
}

std::int32_t UnionOfMasks(const std::int32_t* masks, const std::uint8_t* seats, int count) {
  std::int32_t mask = 0;
  // Entries that are no seat are skipped, since they would index the mask table out of range.
  for (int i = 0; i < count; ++i)
    if (GAME_IsSeat(seats[i])) mask |= masks[seats[i]];
  return mask;
}

// Every smaller sub-list of seats[0..count) whose lots with the seat's cover
// the group and complete more groups than it has members; smallest wins.
int CoalitionSearch(const std::int32_t* masks, std::int32_t own, std::int32_t group, std::uint8_t* seats, int count,
                    std::uint8_t* best_list) {
  if (count == 0) return 0;
  const std::int32_t mask = own | UnionOfMasks(masks, seats, count);
  // Taking seats away can only lose lots, so once the full list fails to cover the group no
  // shorter one can, and the whole branch is dropped.
  if ((mask & group) != group) return 0;
  int best = 0;
  // The extra 1 is the seat itself, whose lots are in the mask: with two partners, three whole
  // groups are needed so that there is one for each.
  if (AI_CountWholeGroups(mask) >= count + 1) {
    best = count;
    std::memcpy(best_list, seats, static_cast<std::size_t>(count));
  }
  // Deeper calls write to their own buffer, so a longer list found there cannot overwrite the best
  // one kept so far.
  std::uint8_t sub[GAME_MAX_SEATS];
  for (int i = 0; i < count; ++i) {
    std::swap(seats[i], seats[count - 1]);
    const int size = CoalitionSearch(masks, own, group, seats, count - 1, sub);
    // Only a strictly smaller size replaces the best, so among lists of equal size the first one
    // found stays.
    if (size > 0 && (best == 0 || size < best)) {
      best = size;
      std::memcpy(best_list, sub, static_cast<std::size_t>(size));
    }
    std::swap(seats[i], seats[count - 1]);
  }
  return best;
}

// Counts the decks whose jail card the seat holds; AI_WorthOutbidding adds 49 for each to the
// seat's worth.
std::int32_t JailCards(const GameState& state, int seat) {
  std::int32_t n = 0;
  for (const CardDeck& deck : state.decks)
    if (deck.jail_card_holder == seat) ++n;
  return n;
}

}  // namespace

// Takes the masks from the state and leaves the search to AI_CoalitionForMasks. The result is the
// number of partners, 0 when there are none, and seats comes back reordered with the partners in
// front.
int AI_CoalitionForGroup(const GameState& state, int seat, std::int32_t group_mask, std::uint8_t* seats, int count) {
  std::int32_t masks[GAME_MAX_SEATS];
  for (int s = 0; s < GAME_MAX_SEATS; ++s) masks[s] = AI_SeatMask(state, s);
  return AI_CoalitionForMasks(masks, seat, group_mask, seats, count);
}

// Answers whether AI_CoalitionForMasks would find a coalition, without naming or ordering the
// partners, so the list of seats can stay const.
bool AI_CoalitionExists(const std::int32_t* masks, int seat, std::int32_t group_mask, const std::uint8_t* seats,
                        int count) {
  // The bound keeps the shift below within range; a count of 0 or less leaves no subset to try and
  // gives false.
  count = std::clamp(count, 0, GAME_MAX_SEATS);
  // A number that is no seat brings no lots, yet the test below still counts it as a member
  // through the + 1.
  const std::int32_t own = GAME_IsSeat(seat) ? masks[seat] : 0;
  // Every non-empty sub-list, as the coalition search tries them.
  for (unsigned subset = 1; subset < (1u << count); ++subset) {
    std::int32_t mask = own;
    for (int i = 0; i < count; ++i)
      if ((subset & (1u << i)) && GAME_IsSeat(seats[i])) mask |= masks[seats[i]];
    if ((mask & group_mask) == group_mask && AI_CountWholeGroups(mask) >= std::popcount(subset) + 1) return true;
  }
  return false;
}

int AI_CoalitionForMasks(const std::int32_t* masks, int seat, std::int32_t group_mask, std::uint8_t* seats, int count) {
  if (count <= 0) return 0;
  const std::int32_t own = GAME_IsSeat(seat) ? masks[seat] : 0;
  std::uint8_t best[GAME_MAX_SEATS];
  std::uint8_t work[GAME_MAX_SEATS];
  std::memcpy(work, seats, static_cast<std::size_t>(count));
  const int size = CoalitionSearch(masks, own, group_mask, work, count, best);
  // Without a coalition the caller's list is left as it was; the reordering below happens only on
  // success.
  if (size == 0) return 0;
  // The partners first, the others after them in their order.
  std::uint8_t rest[GAME_MAX_SEATS];
  int n = count;
  std::memcpy(rest, seats, static_cast<std::size_t>(count));
  // With seats {1, 3, 4} and a best list of {4}, the rest becomes {1, 3} and seats ends as {4, 1,
  // 3}. No seat is lost, so the total stays count.
  RemoveSeats(rest, n, best, size);
  std::memcpy(seats, best, static_cast<std::size_t>(size));
  std::memcpy(seats + size, rest, static_cast<std::size_t>(n));
  return size;
}

// True when the seat could complete some street group together with others in play. The excluded
// seat is left out of the partners, for a caller that wants to know whether the seat can manage
// without it.
bool AI_CanCompleteByTrade(const GameState& state, int seat, int excluded) {
  std::uint8_t list[GAME_MAX_SEATS];
  int count = 0;
  for (int s = 0; s < AI_SeatCount(state); ++s)
    if (s != seat && s != excluded && AI_SeatPlays(state, s)) list[count++] = static_cast<std::uint8_t>(s);
  for (int g = 0; g < 8; ++g) {
    std::uint8_t copy[GAME_MAX_SEATS];
    // The search reorders the list it is given, so each group starts from a fresh copy.
    std::memcpy(copy, list, static_cast<std::size_t>(count));
    if (AI_CoalitionForGroup(state, seat, AI_GroupMask(group_last_square[g]), copy, count) > 0) return true;
  }
  return false;
}

// Needs three things: the seat has an estatory, no other seat has one, and no set of the other
// playing seats could form one by pooling lots.
bool AI_EstatoryUnchallenged(const GameState& state, int seat) {
  if (!AI_HasEstatory(state, seat, false)) return false;
  std::uint8_t others[GAME_MAX_SEATS];
  int count = 0;
  for (int s = 0; s < AI_SeatCount(state); ++s) {
    if (s == seat) continue;
    // This is asked before the test for playing, so an estatory held by a seat that no longer
    // plays counts as a challenge too.
    if (AI_HasEstatory(state, s, false)) return false;
    if (AI_SeatPlays(state, s)) others[count++] = static_cast<std::uint8_t>(s);
  }
  for (int g = 0; g < 8; ++g) {
    std::uint8_t copy[GAME_MAX_SEATS];
    std::memcpy(copy, others, static_cast<std::size_t>(count));
    // The host stands in as the seat here, so the others are judged by their own lots and the
    // seat's are left out.
    if (AI_CoalitionForGroup(state, SEAT_HOST, AI_GroupMask(group_last_square[g]), copy, count) > 0) return false;
  }
  return true;
}

// Grades what the square could do: 1 when it completes a group for a single seat, 2 when it serves
// a coalition among the seats left after others have paired off, 3 for a railway or utility, and 0
// for none of these. With a buyer given, only that seat or coalitions with it are looked at.
int AI_GroupCompletion(const GameState& state, int square, int excluded, int buyer) {
  if (!AI_IsOwnable(square)) return 0;
  if (AI_IsRailOrUtility(square)) return 3;
  GameState copy = state;
  int prompted = SEAT_NONE;
  const int pending_lot = AI_BuyPromptLot(&prompted);
  // A lot still waiting in another buy prompt is counted as already bought by the prompted seat,
  // so two decisions that overlap do not both treat it as free. The square being asked about is
  // left as it is.
  if (pending_lot != square && AI_IsOwnable(pending_lot) && GAME_IsSeat(prompted))
    copy.lots[pending_lot].owner = static_cast<std::uint8_t>(prompted);
  std::uint8_t out[GAME_MAX_SEATS];
  if (GAME_IsSeat(buyer)) {
    // The buyer is both the whole list and the required seat, so just this one seat is tried
    // alone.
    std::uint8_t list[1] = {static_cast<std::uint8_t>(buyer)};
    if (FindCoalition(copy, square, list, 1, list, 1, out, 1) < 7) return 1;
  } else {
    for (int s = 0; s < AI_SeatCount(copy); ++s) {
      if (s == excluded) continue;
      std::uint8_t list[1] = {static_cast<std::uint8_t>(s)};
      if (FindCoalition(copy, square, list, 1, nullptr, 0, out, 1) < 7) return 1;
    }
  }
  std::uint8_t all[GAME_MAX_SEATS];
  int m = 0;
  // Seats that already have an estatory are kept out of the coalitions, as is the excluded seat.
  for (int s = 0; s < AI_SeatCount(copy); ++s)
    if (s != excluded && !AI_HasEstatory(copy, s, false)) all[m++] = static_cast<std::uint8_t>(s);
  const std::uint8_t required[1] = {static_cast<std::uint8_t>(buyer)};
  // With no buyer the required list has length 0, so the cast value in it is never read.
  const int n_required = GAME_IsSeat(buyer) ? 1 : 0;
  // Each k starts again from the full list and picks the k-th coalition at every step, so
  // different ways of pairing off the seats are tried.
  for (int k = 1; k <= GAME_MAX_SEATS; ++k) {
    std::uint8_t work[GAME_MAX_SEATS];
    int w = m;
    std::memcpy(work, all, static_cast<std::size_t>(m));
    bool took = false;
    for (int guard = 0; guard < GAME_MAX_SEATS && w > 0; ++guard) {
      std::uint8_t scratch[GAME_MAX_SEATS];
      std::memcpy(scratch, work, static_cast<std::size_t>(w));
      // Square 0 asks for coalitions that already work without the lot. They are taken out one
      // after another until none is left.
      const int size = FindCoalition(copy, 0, scratch, w, required, n_required, out, k);
      if (size >= 7) break;
      RemoveSeats(work, w, out, size);
      took = true;
    }
    // When not even a first k-th coalition exists, the search ends and the answer is 0.
    if (!took) break;
    if (w > 0 && w < m) {
      std::uint8_t scratch[GAME_MAX_SEATS];
      std::memcpy(scratch, work, static_cast<std::size_t>(w));
      // Those left over found no coalition without the lot, so one that appears once the lot is
      // added depends on it.
      if (FindCoalition(copy, square, scratch, w, required, n_required, out, 1) < 7) return 2;
    }
  }
  return 0;
}

// Refuses first what cannot be paid for, then weighs the lot by what it completes for the seat and
// for the others. A seat whose liquid money covers price and reserve is judged mildly; below that
// it buys only for stronger reasons.
bool AI_DecideBuy(const GameState& state, int seat, int square) {
  if (!GAME_IsSeat(seat) || !AI_IsOwnable(square)) return false;
  const LotInfo& info = lot_info_table[square];
  const std::int32_t price = info.price;
  const std::int32_t payments = AI_PaymentsThisLap(state, seat);
  if (payments < 0) return false;
  // The lot's own mortgage value comes off the reserve, since the lot could be mortgaged again
  // after the purchase. Payments of 150, a minimum of 200 and a mortgage of 60 give a reserve of
  // 140.
  const std::int64_t reserve = std::max<std::int64_t>(payments, StrategyOf(seat).minimum_cash_on_hand) - info.mortgage;
  const std::int64_t all_money = AI_AvailableMoney(state, seat, true, true);
  // Both tests are needed because the reserve can be negative: the second alone would then pass a
  // seat that cannot meet the price.
  if (all_money < price || all_money < price + reserve) return false;
  bool someone_else = false;
  for (int s = 0; s < AI_SeatCount(state); ++s)
    if (s != seat && AI_SeatPlays(state, s) && AI_AvailableMoney(state, s, true, true) >= price) someone_else = true;
  // When no other playing seat could raise the price, the lot is refused even if the seat can
  // afford it.
  if (!someone_else) return false;
  const int others = AI_GroupCompletion(state, square, seat, SEAT_NONE);
  const int mine = AI_GroupCompletion(state, square, SEAT_NONE, seat);
  const int group = GroupOf(square);
  const bool street = AI_IsStreet(square);
  const bool unchallenged_new_group = street && AI_EstatoryUnchallenged(state, seat) &&
                                      !AI_OwnsInGroup(state, seat, square);
  const std::int64_t liquid = AI_AvailableMoney(state, seat, false, false);
  if (liquid - price >= reserve) {
    // Completing the seat's own group, or keeping a lot from a seat or coalition that needs it,
    // settles the matter while the reserve holds.
    if (mine == 1 || others == 1 || others == 2) return true;
    const bool cheap = AI_IsRailOrUtility(square) || group == 0 || group == 3 || group == 7 || mine == 2 || mine == 3;
    if (unchallenged_new_group) return true;
    // Lots outside the cheap set must also leave the reserve intact by this other measure of
    // money; those in the set skip the test.
    if (AI_AvailableMoney(state, seat, true, false) - price < reserve && !cheap) return false;
    // The purchase must fit in what is left once the seat has built all it would build, so a new
    // lot does not take money from its houses.
    return AI_SpendableAfterBuilding(state, seat) >= price;
  }
  if (others == 1) {
    const int owner = AI_GroupOwner(state, square);
    // Here the seat is short of its reserve, so it blocks a group only when the owner could really
    // pay the price, or when the lot is in group 0 or 1.
    return (GAME_IsSeat(owner) && AI_AvailableMoney(state, owner, true, false) >= price) || group == 0 || group == 1;
  }
  if (mine != 1) return unchallenged_new_group;
  if (group == 0 || group == 1) return true;
  int estatories[8];
  const int n = AI_ListEstatories(state, seat, estatories, false);
  for (int i = 0; i < n; ++i) {
    int squares[4];
    const int lots = AI_GroupSquares(squares, estatories[i]);
    // Going below the reserve for a new group waits until the existing ones average three
    // buildings a lot: a group of three lots needs levels that add up to 9.
    if (AI_GroupLevelSum(state, estatories[i]) < 3 * lots) return false;
  }
  // Without an estatory the square's own group gives the building cost.
  const std::int32_t cost = lot_info_table[n > 0 ? estatories[n - 1] : square].building_cost;
  // The shortfall may be up to one and a half building costs. With a price of 200, a reserve of 50
  // and 120 liquid it is 130, which a building cost of 100 allows, since 150 covers it.
  return 1.5 * cost >= static_cast<double>(price + reserve - liquid);
}

void AI_OnPromptBuy(int seat, int square, std::int32_t) {
  AI_QueueAction(static_cast<std::uint8_t>(seat), SEAT_HOST,
                 ActionBuy{.buy = AI_DecideBuy(mirror_game_state, seat, square) ? 1 : 0});
}

// The tests run in order of force: a card goes before a last wait, then come the cases where
// rolling is not allowed, then lots worth reaching, and last the comparison of fine and income.
int AI_JailChoice(const GameState& state, int seat, bool may_roll, bool can_pay, bool holds_card) {
  (void)can_pay;
  constexpr int kRoll = 0, kPay = 1, kCard = 2;
  if (!GAME_IsSeat(seat)) return kPay;
  // A held card is played once jail_turns has reached 2, even when the seat may still roll.
  if (holds_card && state.seats[seat].jail_turns == 2) return kCard;
  if (!may_roll) return holds_card ? kCard : kPay;
  if (state.lots[12].owner == SEAT_NONE && state.lots[28].owner == seat && AI_CountUnownedStreets(state) <= 3)
    return kRoll;
  // Squares 12, 14, 16 and 18 lie 2, 4, 6 and 8 past square 10, which are totals a double can
  // give. A free lot there that would complete a group for a single seat makes the roll
  // worthwhile.
  for (int q : {14, 18, 16})
    if (state.lots[q].owner == SEAT_NONE && AI_GroupCompletion(state, q, SEAT_NONE, SEAT_NONE) == 1) return kRoll;
  // The factors come to one half of the salary less the expected payments. With a salary of 200
  // and payments of 60, x is 70 and a fine of 50 is paid; with payments of 120, x is 40 and the
  // seat rolls.
  const float x = static_cast<float>(state.rules.salary - AI_ExpectedPayments(state, seat, 0, true, 1.0f)) / 5.0f *
                  2.5f;
  if (state.rules.jail_fine > x) return kRoll;
  return holds_card ? kCard : kPay;
}

void AI_OnPromptJail(int seat, bool may_roll, bool can_pay, bool holds_card) {
  AI_QueueAction(static_cast<std::uint8_t>(seat), SEAT_HOST,
                 ActionJailChoice{.choice = AI_JailChoice(mirror_game_state, seat, may_roll, can_pay, holds_card)});
}

int AI_IncomeTaxChoice(const GameState& state, int seat) {
  const std::int64_t worth = AI_GetTotalWorth(state, seat);
  // Choice 1 is the percentage, taken when it costs no more than the fixed sum. With 200 fixed, 10
  // percent and a worth of 1500, the percentage is 150 and the answer is 1; a worth of 2500 gives
  // 250 and the answer is 0.
  return state.rules.income_tax_fixed >= worth * state.rules.income_tax_percent / 100 ? 1 : 0;
}

void AI_OnPromptIncomeTax(int seat) {
  AI_QueueAction(static_cast<std::uint8_t>(seat), SEAT_HOST,
                 ActionIncomeTax{.choice = AI_IncomeTaxChoice(mirror_game_state, seat)});
}

// Agrees to proposed house rules for the computer seats. The proposal is read over a copy of the
// current rules, so the mirrored state is not changed here.
void AI_OnRules(const GameMessage* m) {
  if (!m) return;
  const auto rules = GAME_Read<NotifyRules>(*m);
  HouseRules copy = mirror_game_state.rules;
  std::size_t size = 0;
  const std::uint8_t* bytes = GAME_MessageBlobBytes(m, &size);
  OPTS_ReadRules(bytes, size, &copy);
  if (rules.deal_rules <= 0) {
    // Without deal rules both kinds of deal are cleared in the copy, and the cleared values are
    // what the seats send back.
    copy.future_rent_deals = 0;
    copy.immunity_deals = 0;
  }
  for (int s = 0; s < GAME_MAX_SEATS; ++s) {
    // A seat that still waits on an earlier action is passed over, so it has no second message
    // under way.
    if (!AI_IsComputerSeat(s) || ai_control[s].outstanding != 0) continue;
    if (!(static_cast<std::uint32_t>(rules.to_agree_mask) & (1u << s))) continue;
    GameMessage agree = GAME_Make(static_cast<std::uint8_t>(s), SEAT_HOST, ActionSetRules{.deal_rules = 1});
    if (!OPTS_AttachRulesBlob(&copy, &agree)) continue;
    // outstanding grows only when the message was really queued; otherwise the seat would seem to
    // wait for an answer to nothing.
    if (NET_QueueMessage(&agree)) ++ai_control[s].outstanding;
  }
}

// One bit for each seat that may still bid. The start value has the six low bits set, so seats 0
// to 5 may bid.
std::int32_t ai_auction_bidders = 0x3F;

// The result tells whether an auction is open, not whether a bid was made. At most one computer
// bid is under way at a time.
bool AI_AuctionBid(const GameState& state) {
  if (!ai_auction_open) return false;
  if (ai_bid_outstanding) return true;
  const int seats = AI_SeatCount(state);
  if (seats == 0) return true;
  // The random start keeps low seats from always being asked first. A draw of 32767 gives seats
  // itself, which the next line turns back to 0.
  int start = GAME_Random() * seats / 32767;
  if (start >= seats) start = 0;
  for (int k = 0; k < seats; ++k) {
    const int s = (start + k) % seats;
    if (!AI_IsComputerSeat(s) || !AI_SeatPlays(state, s) || !(ai_auction_bidders & (1 << s))) continue;
    const std::int32_t bid = AI_BidFor(state, s, ai_auction_lot, ai_auction_bid, ai_auction_bidder);
    // A seat that declines hands the turn to the next; the first that wants to bid ends the
    // search, even if its action cannot be queued.
    if (bid <= 0) continue;
    if (AI_QueueAction(static_cast<std::uint8_t>(s), SEAT_HOST, ActionBid{.bid = bid})) ai_bid_outstanding = 1;
    return true;
  }
  return true;
}

// Works out the most the seat would pay, v, and answers with the next bid, or 0 to stay out. Lots
// 40 and 41 stand for a house and a hotel. A seat never bids against itself.
std::int32_t AI_BidFor(const GameState& state, int seat, int lot, std::int32_t bid, int bidder) {
  if (!GAME_IsSeat(seat) || seat == bidder || lot < 0 || lot > 41) return 0;
  const AIStrategy& st = StrategyOf(seat);
  const double spend = AI_SpendableCash(state, seat, false);
  const bool building = lot >= 40;
  // Buildings get a grade that AI_GroupCompletion does not return, so the branch for completing a
  // group cannot catch them.
  int g = lot == 40 ? 4 : 5;
  std::int32_t outbid = 0;
  if (!building) {
    if (!AI_IsOwnable(lot)) return 0;
    g = AI_GroupCompletion(state, lot, SEAT_NONE, SEAT_NONE);
    outbid = AI_WorthOutbidding(state, seat, lot, bid, bidder);
  }
  double v = outbid;
  if (g == 1) {
    const int owner = AI_GroupOwner(state, lot);
    // The leading bidder would complete its group with this lot, so v becomes what it is worth to
    // prevent that, weighted by the strategy's suicide factor.
    if (owner == bidder && GAME_IsSeat(bidder)) {
      const double suicide = st.estatory_suicide_factor;
      if (AI_HasEstatory(state, seat, false)) {
        v = AI_EstatoryUnchallenged(state, seat) ? (AI_AvailableMoney(state, seat, false, false) +
                                                    AI_AvailableMoney(state, seat, true, false) * suicide) /
                                                       2
                                                 : spend;
      } else {
        // When a trade with a third seat could still give this seat a group, it risks half as
        // much. Otherwise the sum grows as streets sell out: with 11 of them unowned the factor is
        // 1 - 11 / 44 = 0.75.
        v = AI_CanCompleteByTrade(state, seat, owner) ? spend * suicide * 0.5
                                                      : spend * suicide * (1.0 - AI_CountUnownedStreets(state) / 44.0);
        v = std::max<double>(v, outbid);
      }
    } else if (owner == seat) {
      v = AI_SpendableAfterBuilding(state, seat);
    }
  } else if (building) {
    if (AI_CanBuyHouses(state, seat) == 0) return 0;
    v = BuildingValue(state, seat, lot == 41);
  }
  v = std::min(v, spend);
  if (!building) {
    const LotInfo& info = lot_info_table[lot];
    // A lot can at least be mortgaged again, so v is lifted above the mortgage value. With a
    // mortgage of 100 and v at 40 it becomes 120. The ceiling here is the available money, so the
    // result may pass spend.
    if (info.mortgage > v) v = std::min<double>(info.mortgage + v / 2, AI_AvailableMoney(state, seat, false, false));
    // An unchallenged seat goes up to the list price for a street in a group where it owns
    // nothing, provided its spendable money covers it.
    if (info.price > v && AI_IsStreet(lot) && AI_EstatoryUnchallenged(state, seat) &&
        !AI_OwnsInGroup(state, seat, lot) && spend >= info.price)
      v = info.price;
    // Outbidding is judged at the bid, so it alone would follow the bid up.
    if (g != 1) v = std::min<double>(v, AI_LotValuation(state, seat, lot));
  }
  if (!std::isfinite(v) || std::trunc(v) <= bid) return 0;
  const std::int32_t step = (GAME_Random() & 1) ? 10 : 5;
  const std::int64_t next = std::int64_t{bid} + step;
  // The step must fit under v as a whole. With a bid of 100 and v at 107, a step of 5 bids 105
  // while a step of 10 gives 0, so the same seat may decline once and bid when asked again.
  return next <= v && next <= INT32_MAX ? static_cast<std::int32_t>(next) : 0;
}

// Compares two futures, one where the bidder gets the lot at the present bid and one where the
// seat gets it for 10 more. Returns bid + 10 when the second is at least as good for the seat,
// else 0.
std::int32_t AI_WorthOutbidding(const GameState& state, int seat, int lot, std::int32_t bid, int bidder) {
  if (!GAME_IsSeat(seat) || seat == bidder || !AI_IsOwnable(lot) || bid < 0 || bid > INT32_MAX - 10) return 0;
  const AIStrategy& st = StrategyOf(seat);
  GameState a = state;
  GameState b = state;
  if (GAME_IsSeat(bidder)) {
    a.lots[lot].owner = static_cast<std::uint8_t>(bidder);
    a.seats[bidder].cash = CashLess(a.seats[bidder].cash, bid);
  }
  b.lots[lot].owner = static_cast<std::uint8_t>(seat);
  b.seats[seat].cash = CashLess(b.seats[seat].cash, std::int64_t{bid} + 10);
  // Both futures settle their debts first, so cash driven below zero shows up as mortgages and
  // sold houses before anything is compared.
  AI_SimSettleDebts(a);
  AI_SimSettleDebts(b);
  const std::int32_t mortgage = lot_info_table[lot].mortgage;
  if (GAME_IsSeat(bidder) && AI_AvailableMoney(a, bidder, true, true) < mortgage) return 0;
  if (AI_AvailableMoney(b, seat, true, true) < mortgage) return 0;
  const float odds_a = AI_WinOdds(a, seat, seat, nullptr);
  const float odds_b = AI_WinOdds(b, seat, seat, nullptr);
  const double worth_a = AI_WeightedWorth(a, seat, seat) + 49.0 * JailCards(a, seat);
  const double worth_b = AI_WeightedWorth(b, seat, seat) + 49.0 * JailCards(b, seat);
  // A loss of winning odds beyond the strategy's limit ends it here, whatever the other parts of
  // the score would say.
  if (odds_a - odds_b > st.max_winning_factor_loss) return 0;
  // The lot moving from the bidder to the seat: what the seat gains in
  // position, less what the bidder would have gained.
  double effect = AI_PositionValue(b, seat, seat) - AI_PositionValue(a, seat, seat);
  if (GAME_IsSeat(bidder)) {
    // The bidder's change is negative when it does worse without the lot, and subtracting it then
    // raises the effect. An effect of 10, a change of -20 and a multiplier of 1.5 give 10 + 30 =
    // 40.
    double loss = AI_PositionValue(b, bidder, seat) - AI_PositionValue(a, bidder, seat);
    if (loss < 0) loss *= st.negative_importance_multiplier;
    effect -= loss;
  }
  const double score = (odds_b - odds_a) * st.odds_of_winning_factor + (worth_b - worth_a) * st.cash_factor +
                       effect * st.property_strategic_factor;
  return score >= 0 ? bid + 10 : 0;
}

// The difference of two worths takes in what the lot does to others held: a second railway also
// changes the factor on the first. The lot is counted as free of mortgage, and cash cancels out.
std::int32_t AI_LotValuation(const GameState& state, int seat, int lot) {
  if (!GAME_IsSeat(seat) || !AI_IsOwnable(lot)) return 0;
  GameState with = state;
  with.lots[lot].owner = static_cast<std::uint8_t>(seat);
  with.lots[lot].mortgaged = 0;
  return static_cast<std::int32_t>(std::max<std::int64_t>(
      0, std::int64_t{AI_WeightedWorth(with, seat, seat)} - AI_WeightedWorth(state, seat, seat)));
}

// Values the holdings of one seat through the strategy of another, so a seat can judge a rival by
// its own measure.
std::int32_t AI_WeightedWorth(const GameState& state, int seat, int strategy_seat) {
  if (!GAME_IsSeat(seat)) return 0;
  const AIStrategy& st = StrategyOf(strategy_seat);
  const std::int32_t mask = AI_SeatMask(state, seat);
  const int rails = AI_CountOfKindInMask(state, SQUARE_RAILWAY, false, mask);
  const int utilities = AI_CountOfKindInMask(state, SQUARE_UTILITY, false, mask);
  double worth = state.seats[seat].cash;
  for (int q = 0; q < 40; ++q) {
    if (!(mask & lot_bit_table[q])) continue;
    const LotInfo& info = lot_info_table[q];
    float factor = 1.0f;
    if (info.kind < SQUARE_RAILWAY) factor = st.property_factors[info.kind];
    else if (info.kind == SQUARE_RAILWAY) factor = st.cash_cow_factors[std::clamp(rails - 1, 0, 3)];
    else factor = st.cash_cow_factors[4 + std::clamp(utilities - 1, 0, 1)];
    worth += state.lots[q].level * info.building_cost + std::trunc(info.price * static_cast<double>(factor));
  }
  // The sum is a double and is brought into the range of the return type before the cast, which
  // would otherwise be undefined for extreme cash.
  return static_cast<std::int32_t>(std::clamp(worth, -2.0e9, 2.0e9));
}

// Plays each seat's building, payoffs and debts forward on a copy, gives each a value from income
// and money, and turns the values into odds that add up to 1.
float AI_WinOdds(const GameState& state, int seat, int strategy_seat, float* out) {
  const AIStrategy& st = StrategyOf(strategy_seat);
  GameState copy = state;
  const int seats = AI_SeatCount(copy);
  for (int s = 0; s < seats; ++s) {
    if (!AI_SeatPlays(copy, s)) continue;
    const std::int32_t mask = AI_SeatMask(copy, s);
    // Building and lifting a mortgage alternate, since a payoff can open a group for building. The
    // loop ends when no whole-group mortgage is left that the seat would lift.
    for (int guard = 0; guard < 32; ++guard) {
      if (!AI_BankHousesAtMost(copy, 3))
        while (AI_SimBuyHouse(copy, s, mask)) {
        }
      if (AI_Unmortgage(copy, s, true, true) == 0) break;
    }
    for (int guard = 0; guard < 28 && AI_Unmortgage(copy, s, false, true) != 0; ++guard) {
    }
    // Building may have spent money that was only raisable, so the seat now raises it, gentlest
    // means first. The guard stops a seat whose steps never bring it back to zero.
    for (int guard = 0; copy.seats[s].cash < 0 && guard < 200; ++guard)
      if (!AI_RaiseCashStep(copy, s, false, false, true) && !AI_RaiseCashStep(copy, s, false, true, true) &&
          !AI_RaiseCashStep(copy, s, true, true, true))
        break;
  }
  double v[GAME_MAX_SEATS] = {};
  bool plays[GAME_MAX_SEATS] = {};
  // Each seat's expected rent is both its income and what the others pay it.
  float rents[GAME_MAX_SEATS] = {};
  std::int32_t masks[GAME_MAX_SEATS];
  std::int32_t copy_masks[GAME_MAX_SEATS];
  AI_SeatMasks(state, masks);
  AI_SeatMasks(copy, copy_masks);
  // The shorter reckoning of payments uses the rents found from the original masks, so it is valid
  // only if the played-forward copy has the same masks.
  bool same_masks = true;
  for (int s = 0; s < seats; ++s) {
    same_masks = same_masks && masks[s] == copy_masks[s];
    rents[s] = AI_GetExpectedRent(copy, 0, false, 0.07f, masks[s]);
  }
  // The game stage of each seat, as AI_GameStage finds it, with the board-wide part found once.
  const bool any_estatory = AI_AnyEstatory(copy);
  const int unowned_streets = any_estatory ? 0 : AI_CountUnownedStreets(copy);
  // Stage 3 means this seat has an estatory, 2 that only others do, 1 that none exists and at most
  // two streets are unowned, and 0 that more are unowned.
  auto stage = [&](int s) {
    if (!any_estatory) return unowned_streets <= 2 ? 1 : 0;
    for (int g = 0; g < 8; ++g)
      if (AI_MaskHoldsGroup(copy, group_last_square[g], false, copy_masks[s])) return 3;
    return 2;
  };
  for (int s = 0; s < seats; ++s) {
    // A seat out of the game has no chance left.
    plays[s] = AI_SeatPlays(copy, s);
    if (!plays[s]) continue;
    const double rent = rents[s];
    const std::int32_t payments = same_masks ? AI_ExpectedPaymentsOf(copy, s, 0, rents)
                                             : AI_ExpectedPayments(copy, s, 0, true, 0.07f);
    // With a rent of 30, four seats, payments of 50 and a salary of 200 the value starts at 30 * 3
    // - 50 + 200 = 240.
    double value = rent * (seats - 1) - payments + copy.rules.salary;
    const double money = static_cast<double>(copy.seats[s].cash) + AI_RaisableValue(copy, copy_masks[s], false, false) -
                         AI_DebtAmount(s);
    double multiplier;
    switch (stage(s)) {
      case 2:
        multiplier = st.estatory_exists_cash_multiplier;
        break;
      case 3:
        multiplier = st.estatory_war_cash_multiplier;
        break;
      default: {
        const double u = AI_CountUnownedStreets(copy) / 22.0;
        // Before any estatory the multiplier slides between two settings as the 22 streets are
        // sold: 11 unowned give the plain average of both.
        multiplier = u * st.buying_stage_cash_multiplier + (1 - u) * st.no_estatory_stage_cash_multiplier;
        const double dependance = st.cash_liquid_assets_dependance > 0 ? st.cash_liquid_assets_dependance : 1.0;
        // Large sums count for less each. With a dependance of 2, money of 1000 is halved, and
        // 3000 would give 0.125 but is held at 0.25. Negative money is never magnified, as the
        // upper bound is 1.
        const double damping = std::clamp(1.0 / std::pow(dependance, money / 1000.0), 0.25, 1.0);
        multiplier *= damping;
        break;
      }
    }
    value += money * multiplier;
    v[s] = std::isfinite(value) ? value : 0.0;
  }
  double total = 0;
  for (int s = 0; s < seats; ++s)
    if (plays[s] && v[s] > 0) total += v[s];
  // With no positive value the divisor is 1, which avoids a division by zero.
  if (total <= 0) total = 1;
  // exp(v / T) normalised, computed from the largest term so that it never
  // overflows or underflows to 0 / 0.
  double top = -1e300;
  for (int s = 0; s < seats; ++s)
    if (plays[s]) top = std::max(top, v[s] / total);
  double odds[GAME_MAX_SEATS] = {};
  double sum = 0;
  // Values of 300 and 100 give shares of 0.75 and 0.25, then terms of 1 and about 0.607, and so
  // odds of about 0.62 and 0.38. A seat that does not play keeps 0.
  for (int s = 0; s < seats; ++s)
    if (plays[s]) sum += odds[s] = std::exp(v[s] / total - top);
  for (int s = 0; s < seats; ++s) odds[s] = sum > 0 ? odds[s] / sum : 0;
  // With an out array the odds of all seats go there and the result is a plain 0, so a caller uses
  // either the array or the return value.
  if (out) {
    for (int s = 0; s < GAME_MAX_SEATS; ++s) out[s] = static_cast<float>(odds[s]);
    return 0;
  }
  return GAME_IsSeat(seat) ? static_cast<float>(odds[seat]) : 0.0f;
}
