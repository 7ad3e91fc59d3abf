// How a computer player keeps, raises and spends money: the cash it holds
// back, mortgages and house sales one step at a time, paying off mortgages,
// and houses where its strategy says. The apply forms change a copy of the
// game instead of posting an action.
#include <algorithm>

#include "game/ai/AI.h"
#include "game/ai/AITrade.h"
#include "game/core/MessageCodes.h"
#include "game/core/MessageViews.h"
#include "game/core/Net.h"
#include "game/core/Seats.h"

namespace {

// AI_RaiseCashStep walks this list from the front, so an earlier square is mortgaged sooner. It
// reads the first 40 entries and skips those that are no ownable lot.
const int kMortgageOrder[42] = {1,  6,  8,  3,  9, 11, 13, 14, 16, 18, 19, 21, 23, 24, 26, 27, 29, 31, 32, 34, 37,
                                39, 35, 25, 15, 5, 12, 28, 7,  10, 17, 20, 22, 30, 33, 36, 38, 40, 41, 0,  2,  4};
// One weight for each street group, indexed by group number. Among groups the seat can afford to
// build on, the highest weight wins, which puts group 3 first and group 0 last.
const double kHouseFactors[8] = {0.785, 0.883, 0.957, 1.103, 1.093, 1.003, 0.957, 0.89};

const AIStrategy& StrategyOf(int seat) { return GAME_IsSeat(seat) ? ai_strategies[seat] : ai_default_strategy; }

int GroupOf(int square) { return lot_info_table[square].kind; }

// What lifting a lot's mortgage costs: the host's price (the mortgage value
// and the interest of the house rules), so the seat never asks for a payoff
// the host refuses.
double UnmortgageCost(const GameState& state, int square) {
  const std::int64_t m = lot_info_table[square].mortgage;
  // Adding 50 before the division rounds the interest to the nearest whole sum. A mortgage of 75
  // at 10 percent gives (750 + 50) / 100 = 8, so the payoff is 83.
  return static_cast<double>(m + (m * state.rules.mortgage_interest + 50) / 100);
}

// Adds up the payoffs for the mortgaged lots of the square's group; 0 means that nothing stands in
// the way of building there.
std::int32_t GroupCost(const GameState& state, int square) {
  std::int32_t cost = 0;
  int squares[4];
  const int n = AI_GroupSquares(squares, square);
  for (int i = 0; i < n; ++i)
    if (state.lots[squares[i]].mortgaged) cost += static_cast<std::int32_t>(UnmortgageCost(state, squares[i]));
  return cost;
}

bool OwnsWholeGroup(const GameState& state, int seat, int square) {
  return AI_IsStreet(square) && AI_MaskCoversGroup(AI_SeatMask(state, seat), square);
}

bool GroupHasMortgage(const GameState& state, int square) {
  int squares[4];
  const int n = AI_GroupSquares(squares, square);
  for (int i = 0; i < n; ++i)
    if (state.lots[squares[i]].mortgaged) return true;
  return false;
}

// Does not check the lot's state; calling it on a lot already mortgaged would pay out a second
// time.
void MortgageInCopy(GameState& state, int seat, int square) {
  state.seats[seat].cash += lot_info_table[square].mortgage;
  state.lots[square].mortgaged = 1;
}

// With the bank short of houses a seat keeps its houses rather than build
// hotels, unless nothing has moved for long: when every seat holds back, no
// rent ever grows again.
int LevelLimit(const GameState& state) {
  const bool hold_houses = AI_BankHousesAtMost(state, 3) && !AI_InStalemate(state);
  // With a hotel level of 5 the limit is 4 while houses are held back, so no lot is raised to a
  // hotel.
  return hold_houses ? state.rules.hotel_level - 1 : state.rules.hotel_level;
}

// One of the three passes that choose a group to build on; -1 when none.
struct GroupChoice {
  int last_square = -1;
  double score = 0;
  void Offer(int last, double s) {
    // The first offer is taken whatever its score, and later ones must be strictly better, so on a
    // tie the group offered first stays.
    if (last_square < 0 || s > score) {
      last_square = last;
      score = s;
    }
  }
};

int LotsIn(int square) {
  int squares[4];
  return AI_GroupSquares(squares, square);
}

}  // namespace

// Money the seat may spend now: cash, or cash with what it can readily raise, less a reserve set
// by its cash strategy. The result is never negative.
std::int32_t AI_SpendableCash(const GameState& state, int seat, bool cash_only) {
  if (!GAME_IsSeat(seat)) return 0;
  const std::int32_t base = cash_only ? state.seats[seat].cash : AI_AvailableMoney(state, seat, false, false);
  const AIStrategy& st = StrategyOf(seat);
  std::int64_t reserve = st.minimum_cash_on_hand;
  auto top_rent = [&]() -> std::int64_t {
    std::int32_t r = 0;
    const int square = AI_TopRentSquareOfOthers(state, seat, &r);
    // The highest rent of the others counts only when buildings stand on that group; otherwise it
    // adds nothing to the reserve.
    return square != 0 && AI_GroupLevelSum(state, square) > 0 ? r : 0;
  };
  // Each strategy can only raise the reserve above the strategy's minimum. With 500 at hand, a
  // minimum of 100 and expected payments of 180, strategy 1 leaves 320.
  switch (st.cash_strategy) {
    case 0:
      break;
    case 1:
      reserve = std::max<std::int64_t>(reserve, AI_ExpectedPayments(state, seat, 0, true, 1.0f));
      break;
    case 2:
      reserve = std::max<std::int64_t>(reserve, AI_ExpectedPayments(state, seat, 0, false, 1.0f));
      break;
    case 3:
      reserve = std::max<std::int64_t>(reserve, top_rent() + AI_ExpectedPayments(state, seat, 0, false, 1.0f));
      break;
    case 4: {
      // Strategy 4 keeps the top rent back only while this seat has both the richest rent roll and
      // the greatest exposure, and some estatory exists.
      const bool exposed = AI_AnyEstatory(state) && AI_RichestRentRollSeat(state) == seat &&
                           AI_MostExposedSeat(state) == seat;
      reserve = std::max<std::int64_t>(reserve,
                                       (exposed ? top_rent() : 0) + AI_ExpectedPayments(state, seat, 0, false, 1.0f));
      break;
    }
    // An unknown strategy spends nothing.
    default:
      return 0;
  }
  return static_cast<std::int32_t>(std::max<std::int64_t>(0, base - reserve));
}

// Takes one step towards more cash and tells whether there was one. Callers go from mild to harsh:
// no flags, then whole groups that already have a mortgage, then houses too. With apply the state
// is changed; without it an action is queued and the state stays as it was.
bool AI_RaiseCashStep(GameState& state, int seat, bool with_houses, bool whole_groups_ready, bool apply) {
  if (!GAME_IsSeat(seat)) return false;
  const std::int32_t mask = AI_SeatMask(state, seat);
  const bool unmortgaged_only = state.rules.count_mortgaged != 1;
  auto whole = [&](int q) {
    // Lots of a whole group are protected in the first pass. With whole_groups_ready a group that
    // already has a mortgage loses that protection, since no building can go on there anyway.
    return OwnsWholeGroup(state, seat, q) && !(whole_groups_ready && GroupHasMortgage(state, q));
  };
  auto mortgage = [&](int q) {
    // The action is a toggle, so it may be sent only for a lot that is not mortgaged; the callers
    // below make sure of that.
    if (apply) MortgageInCopy(state, seat, q);
    else AI_QueueAction(ACTION_TOGGLE_MORTGAGE, static_cast<std::uint8_t>(seat), SEAT_HOST, ActionLot{.lot = q});
  };
  std::int32_t passed_over = 0;
  for (int i = 0; i < 40; ++i) {
    const int q = kMortgageOrder[i];
    if (!AI_IsOwnable(q) || !(mask & lot_bit_table[q]) || state.lots[q].mortgaged || whole(q)) continue;
    // Railways and utilities held in twos or more earn more together, so they are set aside and
    // used only if the list offers nothing else.
    if (AI_IsRailOrUtility(q) && AI_CountOfKindInMask(state, GroupOf(q), unmortgaged_only, mask) >= 2) {
      passed_over |= lot_bit_table[q];
      continue;
    }
    if (AI_GroupLevelSum(state, q) > 0) continue;  // the host mortgages no lot of a built group
    mortgage(q);
    return true;
  }
  std::int32_t candidates = 0;
  if (with_houses) {
    // Now any lot without a mortgage may go, built groups included, and AI_ChooseLotToMortgage
    // picks among them.
    for (int q = 0; q < 40; ++q)
      if ((mask & lot_bit_table[q]) && !state.lots[q].mortgaged) candidates |= lot_bit_table[q];
  } else if (!whole_groups_ready) {
    // The lots set aside come back only in the mildest form. With whole_groups_ready alone the
    // step ends with false here.
    candidates = passed_over;
  }
  if (candidates == 0) return false;
  const int chosen = AI_ChooseLotToMortgage(state, seat, candidates);
  if (!AI_IsOwnable(chosen)) return false;
  if (AI_GroupLevelSum(state, chosen) > 0) {
    if (apply) {
      int squares[4];
      const int n = AI_GroupSquares(squares, chosen);
      const int before = AI_GroupLevelSum(state, chosen);
      AI_SimSellHouse(state, squares, n, chosen);
      // The copy is paid what the bank pays for the buildings sold.
      state.seats[seat].cash += (before - AI_GroupLevelSum(state, chosen)) * (lot_info_table[chosen].building_cost / 2);
    } else {
      AI_SellHouse(state, seat, chosen, true);
    }
  } else {
    mortgage(chosen);
  }
  return true;
}

// Takes a building off the group and spreads the rest evenly, with the named square left among the
// lowest. Only levels change; the caller pays the seat.
void AI_SimSellHouse(GameState& state, const int* squares, int count, int square) {
  if (count <= 0) return;
  const int hotel = state.rules.hotel_level;
  const int bank = AI_BankHousesLeft(state);
  int hotels = 0;
  int others = 0;
  for (int i = 0; i < count; ++i) {
    const int level = state.lots[squares[i]].level;
    if (level >= hotel && hotel > 0) ++hotels;
    else others += level;
  }
  const int total = hotels * hotel + others;
  if (total <= 0) return;  // nothing stands on the group
  int removed = 1;
  // Breaking up a hotel needs houses from the bank. With three hotels at level 5 and 2 houses
  // left, 15 - 2 = 13 levels go, and the 2 left are all the bank can supply.
  if (hotels > 0 && bank < hotel - 1) removed = hotels * hotel - bank;
  const int left = std::max(0, total - removed);
  int extra = left % count;
  for (int i = 0; i < count; ++i) {
    int level = left / count;
    // The remainder goes to the other lots. If 7 levels stay on three lots, one of the others gets
    // 3 and the remaining two lots get 2.
    if (squares[i] != square && extra > 0) {
      ++level;
      --extra;
    }
    state.lots[squares[i]].level = static_cast<std::uint8_t>(level);
  }
}

// Queues one sale for the seat. The sale is first tried on a copy to see which lots would come
// down, and the real action names one of those.
void AI_SellHouse(const GameState& state, int seat, int square, bool remember) {
  if (!GAME_IsSeat(seat)) return;
  // A square that names no built group of the seat (a stale or unset last
  // building) falls back to the seat's highest building.
  if (!AI_IsStreet(square) || state.lots[square].owner != seat || AI_GroupLevelSum(state, square) == 0) {
    int best = -1;
    for (int q = 0; q < 40; ++q)
      if (state.lots[q].owner == seat && state.lots[q].level > 0 &&
          (best < 0 || state.lots[q].level > state.lots[best].level))
        best = q;
    if (best < 0) return;
    square = best;
  }
  GameState copy = state;
  int squares[4];
  const int n = AI_GroupSquares(squares, square);
  AI_SimSellHouse(copy, squares, n, square);
  int chosen = -1;
  for (int i = 0; i < n; ++i) {
    const int q = squares[i];
    if (copy.lots[q].level >= state.lots[q].level) continue;
    // Of the lots that came down, the one standing highest now is sold first, which keeps the
    // group even.
    if (chosen < 0 || state.lots[q].level > state.lots[chosen].level) chosen = q;
  }
  if (chosen < 0) return;
  AI_QueueAction(ACTION_SELL_BUILDING, static_cast<std::uint8_t>(seat), SEAT_HOST, ActionLot{.lot = chosen});
  // Remembers the square asked for, not the lot sold, so the next sale aims at the same place.
  if (remember) ai_control[seat].last_building_lot = square;
}

// A quick look without any action: true when some mortgaged lot of the seat could be paid off from
// what is left after building.
bool AI_WantsUnmortgage(const GameState& state, int seat) {
  if (!GAME_IsSeat(seat)) return false;
  bool any = false;
  for (int q = 0; q < 40 && !any; ++q) any = state.lots[q].owner == seat && state.lots[q].mortgaged;
  if (!any) return false;
  GameState copy = state;
  if (!AI_BankHousesAtMost(state, 3))
    while (AI_SimBuyHouse(copy, seat)) {
    }
  for (int q = 0; q < 40; ++q) {
    if (state.lots[q].owner != seat || !state.lots[q].mortgaged || !AI_IsOwnable(q)) continue;
    const bool whole = AI_MaskCoversGroup(AI_SeatMask(state, seat), q);
    // A lot of a whole group may draw on money still to be raised, any other lot on cash alone.
    if (UnmortgageCost(state, q) <= AI_SpendableCash(copy, seat, !whole)) return true;
  }
  return false;
}

// Lifts one mortgage a call. The result is the square lifted, 0 when nothing was done, or
// SQUARE_OUT when the seat set about raising the cash instead. Lots of whole groups come first;
// estatories_only stops after them.
std::int32_t AI_Unmortgage(GameState& state, int seat, bool estatories_only, bool apply) {
  if (!GAME_IsSeat(seat)) return 0;
  const std::int32_t mask = AI_SeatMask(state, seat);
  bool mortgaged = false;
  for (int q = 0; q < 40 && !mortgaged; ++q) mortgaged = (mask & lot_bit_table[q]) && state.lots[q].mortgaged;
  if (!mortgaged) return 0;  // nothing to lift: spare the reckoning of what may be spent
  // What may be spent is reckoned only once a lot of a whole group asks for it.
  std::int32_t spend = 0;
  bool spend_known = false;
  auto spendable = [&] {
    // The loop returns as soon as it changes anything, so the sum reckoned once stays valid for
    // the lots after it.
    if (!spend_known) spend = AI_SpendableCash(state, seat, false);
    spend_known = true;
    return spend;
  };
  auto lift = [&](int q) -> std::int32_t {
    const double cost = UnmortgageCost(state, q);
    if (apply) {
      state.lots[q].mortgaged = 0;
      // Cash is not tested in the copy and may fall below zero, because the spendable sum includes
      // money the seat can still raise. The simulations settle that afterwards.
      state.seats[seat].cash -= static_cast<std::int32_t>(cost);
      return q;
    }
    if (state.seats[seat].cash >= cost) {
      AI_QueueAction(ACTION_TOGGLE_MORTGAGE, static_cast<std::uint8_t>(seat), SEAT_HOST, ActionLot{.lot = q});
      return q;
    }
    return -1;
  };
  for (int k = 0; k < 38; ++k) {
    // Visits squares 6 to 39 first and 0 to 3 last, so lots at the start of the board wait for the
    // others.
    const int q = k < 34 ? 6 + k : k - 34;
    if (!AI_IsOwnable(q) || !(mask & lot_bit_table[q]) || !state.lots[q].mortgaged) continue;
    if (!AI_MaskCoversGroup(mask, q) || UnmortgageCost(state, q) > spendable()) continue;
    const std::int32_t done = lift(q);
    if (done >= 0) return done;
    // The lot is worth lifting but cash is short, so one step to raise it is tried and the payoff
    // is left to a later call.
    AI_RaiseCashStep(state, seat, false, false, false);
    return SQUARE_OUT;
  }
  if (estatories_only) return 0;
  // Outside whole groups only cash in hand is spent, never money from further mortgages.
  const int q = AI_ChooseLotToUnmortgage(state, seat, mask, AI_SpendableCash(state, seat, true));
  if (!AI_IsOwnable(q)) return 0;
  const std::int32_t done = lift(q);
  return done >= 0 ? done : 0;
}

// Answers 1 when the seat can build now, 2 when it could but waits for an opponent to come near,
// and 0 otherwise. Callers that test for 0 treat waiting as being able to build.
int AI_CanBuyHouses(const GameState& state, int seat) {
  if (!GAME_IsSeat(seat) || AI_ListEstatories(state, seat, nullptr, false) == 0) return 0;
  const std::int32_t spend = AI_SpendableCash(state, seat, false);
  if (spend == 0) return 0;
  const int limit = LevelLimit(state);
  const int strategy = StrategyOf(seat).buying_house_strategy;
  const bool bank_has_houses = !AI_BankHousesAtMost(state, 3);
  bool hold = false;
  for (int q = 0; q < 40; ++q) {
    if (!OwnsWholeGroup(state, seat, q) || state.lots[q].level >= limit) continue;
    // With this strategy bit a seat builds only where an opponent stands 2 to 12 squares away, the
    // reach of two dice. The wait is dropped when the bank runs short of houses.
    if ((strategy & 2) && bank_has_houses && !AI_OpponentWithin(state, seat, q, 2, 12)) {
      hold = true;
      continue;
    }
    int multiplier = 1;
    // This bit asks for enough money to bring the group to three buildings a lot. Three lots with
    // 5 levels need 9 - 5 = 4 more, so four times the cost.
    if ((strategy & 1) && bank_has_houses) multiplier = std::max(1, 3 * LotsIn(q) - AI_GroupLevelSum(state, q));
    if (spend - GroupCost(state, q) >= lot_info_table[q].building_cost * multiplier) return 1;
  }
  return hold ? 2 : 0;
}

// Lifts one mortgage of the group, starting with its last lot, and returns true so that the caller
// stops there; building waits for a later call. The caller checks the cash.
bool AI_UnmortgageForBuilding(const GameState& state, int seat, int square) {
  int squares[4];
  const int n = AI_GroupSquares(squares, square);
  for (int i = n - 1; i >= 0; --i) {
    if (!state.lots[squares[i]].mortgaged) continue;
    AI_QueueAction(ACTION_TOGGLE_MORTGAGE, static_cast<std::uint8_t>(seat), SEAT_HOST, ActionLot{.lot = squares[i]});
    return true;
  }
  return false;
}

// Chooses a group, then does one thing: raise cash, lift a mortgage, build, or join the building
// auction when the call is not a normal one. True means that a step was taken.
bool AI_BuyHouses(const GameState& state, int seat, int flags) {
  if (!GAME_IsSeat(seat)) return false;
  const std::int32_t spend = AI_SpendableCash(state, seat, false);
  if (spend == 0) return false;
  const bool normal = !(flags & AI_BUY_NOT_NORMAL);
  const int strategy = StrategyOf(seat).buying_house_strategy;
  const int hotel = state.rules.hotel_level;
  const int limit = LevelLimit(state);
  const bool houses_left = AI_BankHousesLeft(state) > 0 && !(flags & AI_BUY_HOTELS_ONLY);
  const std::int32_t mask = AI_SeatMask(state, seat);

  // What the three passes need to know of a group: its last square, lot count, total level, payoff
  // for its mortgages and price of one building.
  struct Candidate {
    int last;
    int lots;
    int sum;
    std::int32_t unmortgage;
    std::int32_t cost;
  };
  Candidate groups[8];
  int count = 0;
  for (int g = 0; g < 8; ++g) {
    const int last = group_last_square[g];
    if (!AI_MaskCoversGroup(mask, last)) continue;
    int squares[4];
    const int lots = AI_GroupSquares(squares, last);
    if (normal && (strategy & 2) && !AI_OpponentNearAny(state, seat, squares, lots)) continue;
    const std::int32_t unmortgage = GroupCost(state, last);
    // A mortgaged group cannot take a building at once, so outside a normal turn, with no payoff
    // step before it, the group is left out.
    if (unmortgage >= 1 && !normal) continue;
    groups[count++] = {last, lots, AI_GroupLevelSum(state, last), unmortgage, lot_info_table[last].building_cost};
  }
  GroupChoice choice;
  if (houses_left) {
    for (int i = 0; i < count; ++i) {
      const Candidate& c = groups[i];
      // The first pass wants the whole way to three buildings a lot paid for. Three lots with 4
      // levels at a cost of 100 need 500 beyond the payoff. Among such groups the highest base
      // rent wins.
      if (c.sum < 3 * c.lots && c.cost * (3 * c.lots - c.sum) <= spend - c.unmortgage)
        choice.Offer(c.last, lot_info_table[c.last].rent[0]);
    }
    if (choice.last_square < 0)
      for (int i = 0; i < count; ++i) {
        const Candidate& c = groups[i];
        // The second pass settles for a single building on a group below that mark and ranks by
        // the group weights.
        if (c.sum < 3 * c.lots && c.cost <= spend) choice.Offer(c.last, kHouseFactors[GroupOf(c.last)]);
      }
  }
  if (choice.last_square < 0)
    for (int i = 0; i < count; ++i) {
      const Candidate& c = groups[i];
      if (c.sum >= limit * c.lots || c.cost > spend - c.unmortgage) continue;
      // With three lots and a hotel level of 5, a total below 12 still takes a house and from 12
      // on a hotel. Each kind is checked against its own stock in the bank.
      const bool house = c.sum < (hotel - 1) * c.lots;
      if (house ? !houses_left : (AI_BankHotelsLeft(state) == 0 || (flags & AI_BUY_NO_HOTELS))) continue;
      choice.Offer(c.last, kHouseFactors[GroupOf(c.last)]);
    }
  if (choice.last_square < 0) return false;
  const int last = choice.last_square;
  const std::int32_t unmortgage = GroupCost(state, last);
  if (!(unmortgage < 1 || normal) || spend < unmortgage) return false;
  const auto me = static_cast<std::uint8_t>(seat);
  const std::int32_t cash = state.seats[seat].cash;
  if (normal && unmortgage > 0) {
    // AI_RaiseCashStep wants a state it may change. Without apply it only queues an action, so a
    // scratch copy serves and the caller's state stays const.
    GameState scratch = state;
    if (cash < unmortgage) return AI_RaiseCashStep(scratch, seat, false, false, false);
    if (AI_UnmortgageForBuilding(state, seat, last)) return true;
  }
  int squares[4];
  const int lots = AI_GroupSquares(squares, last);
  int lot_limit = limit;
  // Even building allows one level above the rounded-down average: 7 levels on three lots give a
  // limit of 3, so only lots still below 3 are open.
  if (state.rules.even_building) lot_limit = std::min(lot_limit, AI_GroupLevelSum(state, last) / lots + 1);
  int open[4];
  int n = 0;
  for (int i = 0; i < lots; ++i)
    if (state.lots[squares[i]].level < lot_limit) open[n++] = squares[i];
  if (n == 0) return false;
  int lot = open[0];
  if (normal)
    for (int i = 0; i < n; ++i)
      if (AI_OpponentWithin(state, seat, open[i], 7, 7)) {
        lot = open[i];
        break;
      }
  if (normal) {
    // The spendable sum may include money not yet raised, so cash is checked again before the
    // order to build.
    if (cash < lot_info_table[lot].building_cost) {
      GameState scratch = state;
      return AI_RaiseCashStep(scratch, seat, false, false, false);
    }
    AI_QueueAction(ACTION_BUILD, me, SEAT_HOST, ActionLot{.lot = lot});
  } else {
    if (NET_Post(ACTION_JOIN_BUILDING_AUCTION, me, SEAT_HOST)) ++ai_control[seat].outstanding;
  }
  ai_control[seat].last_building_lot = lot;
  return true;
}

bool AI_PlaceWonBuilding(const GameState& state, int seat, std::int32_t allowed) {
  if (!GAME_IsSeat(seat)) return false;
  // The host names the lots where the won building fits; any other is refused.
  int lot = -1;
  double best = 0.0;
  for (int q = 0; q < 40; ++q) {
    // The group test comes before the weight is read, because the table holds just eight entries.
    if (!(allowed & lot_bit_table[q]) || GroupOf(q) > 7 || state.lots[q].owner != seat) continue;
    // The weights differ by about 0.32 at most, so the added 1.0 puts a lot seven squares ahead of
    // an opponent before every lot without one.
    const double score = kHouseFactors[GroupOf(q)] + (AI_OpponentWithin(state, seat, q, 7, 7) ? 1.0 : 0.0);
    if (lot < 0 || score > best) {
      lot = q;
      best = score;
    }
  }
  if (lot < 0) return false;
  const auto me = static_cast<std::uint8_t>(seat);
  if (NET_Post(ACTION_BUILD, me, SEAT_HOST, ActionLot{.lot = lot})) ++ai_control[seat].outstanding;
  ai_control[seat].last_building_lot = lot;
  return true;
}

bool AI_SimBuyHouse(GameState& copy, int seat) {
  return GAME_IsSeat(seat) && AI_SimBuyHouse(copy, seat, AI_SeatMask(copy, seat));
}

// Adds one building to the copy and returns false when none can be bought, so callers repeat it
// until then. The mask can be passed in because building changes no owner. The bank's stock is not
// looked at; callers test it before their loop.
bool AI_SimBuyHouse(GameState& copy, int seat, std::int32_t mask) {
  if (!GAME_IsSeat(seat)) return false;
  bool held[8];
  bool holds = false;
  // The assignment stands before the "or", so held is filled for every group even after the first
  // hit.
  for (int g = 0; g < 8; ++g) holds = (held[g] = AI_MaskHoldsGroup(copy, group_last_square[g], true, mask)) || holds;
  if (!holds) return false;
  // Raisable money counts as well, so the seat's cash in the copy may go below zero after a
  // purchase.
  const std::int32_t money = copy.seats[seat].cash + AI_RaisableValue(copy, mask, false, false) - AI_DebtAmount(seat);
  const int hotel = copy.rules.hotel_level;
  GroupChoice choice;
  // A later pass runs only when the earlier ones chose nothing: first three buildings a lot in
  // full, then any single building below that, then anything up to a hotel.
  for (int pass = 0; pass < 3 && choice.last_square < 0; ++pass) {
    for (int g = 0; g < 8; ++g) {
      const int last = group_last_square[g];
      if (!held[g]) continue;
      const int lots = LotsIn(last);
      const int sum = AI_GroupLevelSum(copy, last);
      const std::int32_t cost = lot_info_table[last].building_cost;
      if (pass == 0 && sum < 3 * lots && cost * (3 * lots - sum) <= money)
        choice.Offer(last, lot_info_table[last].rent[0]);
      if (pass == 1 && sum < 3 * lots && cost <= money) choice.Offer(last, kHouseFactors[g]);
      if (pass == 2 && sum < hotel * lots && cost <= money) choice.Offer(last, kHouseFactors[g]);
    }
  }
  if (choice.last_square < 0) return false;
  int squares[4];
  const int lots = AI_GroupSquares(squares, choice.last_square);
  int limit = hotel;
  if (copy.rules.even_building) limit = std::min(limit, AI_GroupLevelSum(copy, choice.last_square) / lots + 1);
  for (int i = 0; i < lots; ++i) {
    if (copy.lots[squares[i]].level >= limit) continue;
    ++copy.lots[squares[i]].level;
    copy.seats[seat].cash -= lot_info_table[squares[i]].building_cost;
    return true;
  }
  return false;
}

// Brings each seat still on the board back to zero cash or better, trying the mild steps before
// the harsh ones each time. A seat with nothing left to give stays in debt.
void AI_SimSettleDebts(GameState& copy) {
  for (int s = 0; s < AI_SeatCount(copy); ++s) {
    if (copy.seats[s].square >= SQUARE_OUT) continue;
    for (int guard = 0; copy.seats[s].cash < 0 && guard < 200; ++guard)
      if (!AI_RaiseCashStep(copy, s, false, false, true) && !AI_RaiseCashStep(copy, s, false, true, true) &&
          !AI_RaiseCashStep(copy, s, true, true, true))
        break;
  }
}

std::int32_t AI_SpendableAfterBuilding(const GameState& state, int seat) {
  GameState copy = state;
  // Judged once from the real state, so houses bought in the copy do not stop the building
  // halfway.
  const bool buy = !AI_BankHousesAtMost(state, 3);
  for (int guard = 0; guard < 64; ++guard) {
    if (buy)
      while (AI_SimBuyHouse(copy, seat)) {
      }
    // Each payoff may open another group for building, so the loop goes round again until no
    // mortgage is lifted.
    const std::int32_t lifted = AI_Unmortgage(copy, seat, true, true);
    if (lifted == 0 || lifted == SQUARE_OUT) break;
  }
  return AI_SpendableCash(copy, seat, false);
}

// Works down a ladder and stops at the first step that takes hold: mortgages that spare the
// houses, a trade, then houses and whole groups, a trade on wider terms, and bankruptcy last.
void AI_OnPromptPay(int seat, int payee, std::int32_t amount) {
  if (!GAME_IsSeat(seat)) return;
  AIControlBlock& c = ai_control[seat];
  // The debt is noted before any step is tried, so the steps that follow can take it into account.
  c.in_debt = 1;
  c.debt_amount = amount;
  const auto me = static_cast<std::uint8_t>(seat);
  // After a step that raises cash, the seat keeps a message ready that asks the host to look at
  // the debt again.
  auto remind = [&] { c.reminder = GAME_MakeMessage(ACTION_RESOLVE, me, SEAT_HOST); };
  if (AI_RaiseCashStep(mirror_game_state, seat, false, true, false)) {
    remind();
    return;
  }
  // A trade for cash with anyone but the payee; the host prompts again once it closes.
  if (AI_WantsToTrade(mirror_game_state, seat, AI_TRADE_RAISING_CASH | AI_TRADE_FOR_DEBT) &&
      AI_ProposeTrade(mirror_game_state, seat, AI_TRADE_RAISING_CASH | AI_TRADE_FOR_DEBT, payee))
    return;
  if (AI_RaiseCashStep(mirror_game_state, seat, true, true, false)) {
    remind();
    return;
  }
  if (AI_WantsToTrade(mirror_game_state, seat, AI_TRADE_RAISING_CASH) &&
      AI_ProposeTrade(mirror_game_state, seat, AI_TRADE_ANY_PARTNER | AI_TRADE_FOR_DEBT, payee))
    return;
  AI_QueueAction(ACTION_GO_BANKRUPT, me, SEAT_HOST);
}

void AI_OnPromptReceivedLots(int seat, std::int32_t lot_mask) {
  if (!GAME_IsSeat(seat) || lot_mask == 0) return;
  ai_received_lots_busy = 1;
  const auto me = static_cast<std::uint8_t>(seat);
  // Any result other than 0 means a payoff or a step towards one is under way, so the seat stays
  // in the prompt with a reminder. With nothing to do it reports that it is done.
  if (AI_WantsUnmortgage(mirror_game_state, seat) && AI_Unmortgage(mirror_game_state, seat, false, false) != 0)
    ai_control[seat].reminder = GAME_MakeMessage(ACTION_RESOLVE, me, SEAT_HOST);
  else AI_QueueAction(ACTION_DONE_RECEIVED_LOTS, me, SEAT_HOST);
  ai_received_lots_busy = 0;
}

void AI_OnBuildingShortage(std::uint32_t seat_mask, std::int32_t count, int building_seat) {
  for (int s = 0; s < AI_SeatCount(mirror_game_state); ++s) {
    // The seat that is building is left out, as are human seats and those outside the mask.
    if (!(seat_mask & (1u << s)) || s == building_seat || !AI_IsComputerSeat(s)) continue;
    if (ai_control[s].outstanding != 0 || AI_CanBuyHouses(mirror_game_state, s) == 0) continue;
    // The first seat that takes a step ends the round; a seat that finds nothing to do lets the
    // next one try.
    if (AI_BuyHouses(mirror_game_state, s, count < 0 ? 6 : 5)) return;
  }
}
