/*
 * Decides whether a seat may add or remove one building level on a square, and answers related
 * questions about lots and the bank. Check does the deciding for both public wrappers; its
 * host_rules flag turns on the exemptions read from the pending stack and the refusal to break up
 * a hotel without houses. The mask functions run that check over the board and gather lot or seat
 * bits. No game state is changed here.
 */
#include "game/rules/RuleBuild.h"

#include <algorithm>

#include "game/rules/RulePending.h"
#include "game/rules/RuleState.h"

namespace {

void Report(int* out, int value) {
  if (out) *out = value;
}

// The first failing test decides the code, so their order shows in what the player is told. The
// out values are written only on some paths, so callers set them beforehand.
int Check(const GameState* state, std::uint8_t seat, int square, int build, bool host_rules, int* is_hotel, int* left,
          int* value) {
  if (!state || square < 0 || square >= GAME_SQUARES) return BUILD_NOT_STREET;
  if (seat >= GAME_MAX_SEATS) return BUILD_NOT_OWNER;
  const LotInfo& info = lot_info_table[square];
  const LotState& lot = state->lots[square];
  const int hotel_level = state->rules.hotel_level;
  // A won building is placed without paying for it, and bidders for a
  // building are judged without their cash; only the seat placing its own
  // building is exempt during a placement.
  bool exempt = false;
  bool breaking_up = false;
  // Exemptions hold only for the live host state, told by its address; any other copy is judged
  // with cash counted.
  if (host_rules && state == &host_game_state && state->pending_depth > 0) {
    const PendingState& top = state->pending[0];
    exempt = (top.type == PENDING_PLACE_BUILDING && top.seat == seat) || top.type == PENDING_AUCTION ||
             top.type == PENDING_BUILDING_AUCTION_OFFER;
    breaking_up = top.type == PENDING_HOTEL_BREAKUP && top.seat == seat;
  }
  // Cost comes before ownership: a seat short of cash gets BUILD_TOO_EXPENSIVE even for a lot it
  // does not own.
  if (build && !exempt && info.building_cost > state->seats[seat].cash) {
    Report(value, info.building_cost);
    return BUILD_TOO_EXPENSIVE;
  }
  if (info.kind > 7) return BUILD_NOT_STREET;
  if (lot.owner != seat) return BUILD_NOT_OWNER;
  // The starting values are the opposite extremes, so the group's lots pull them in. Levels 2, 3,
  // 3 give lowest 2 and highest 3: under even building only the first may grow and only the others
  // may shrink.
  int lowest = hotel_level;
  int highest = 0;
  for (int s = 0; s < GAME_SQUARES; ++s) {
    if (lot_info_table[s].kind != info.kind) continue;
    if (state->lots[s].owner != seat) return BUILD_NOT_WHOLE_GROUP;
    if (state->lots[s].mortgaged) return BUILD_GROUP_MORTGAGED;
    lowest = std::min<int>(lowest, state->lots[s].level);
    highest = std::max<int>(highest, state->lots[s].level);
  }
  if (build && lot.level >= hotel_level) return BUILD_HAS_HOTEL;
  int houses_left = 0;
  int hotels_left = 0;
  RULE_BankStock(state, &houses_left, &hotels_left);
  bool hotel = false;
  if (build) {
    if (state->rules.even_building && lot.level > lowest) {
      Report(value, lowest);
      return BUILD_UNEVEN;
    }
    // The next level would be the hotel: with hotel_level 5, a lot at 4 needs a hotel from the
    // bank, not a house.
    hotel = lot.level >= hotel_level - 1;
    if (hotel && hotels_left < 1) {
      Report(is_hotel, 1);
      return BUILD_NO_HOTEL_LEFT;
    }
    if (!hotel && houses_left < 1) {
      Report(is_hotel, 0);
      return BUILD_NO_HOUSE_LEFT;
    }
  } else if (lot.level >= hotel_level) {
    hotel = true;
    // A hotel sold one step down leaves hotel_level - 1 houses standing, so the bank must have
    // that many. The seat already in a breakup session is let through, since it sells houses there
    // until the count fits.
    if (host_rules && !breaking_up && houses_left < hotel_level - 1) {
      Report(value, hotel_level - 1);
      Report(is_hotel, 1);
      return BUILD_HOTEL_NEEDS_HOUSES;
    }
  } else {
    if (lot.level == 0) return BUILD_NOTHING_TO_SELL;
    if (state->rules.even_building && lot.level < highest) {
      Report(value, highest);
      return BUILD_UNEVEN;
    }
  }
  // The stock reported is what the bank holds before this action.
  Report(is_hotel, hotel ? 1 : 0);
  Report(left, hotel ? hotels_left : houses_left);
  return BUILD_OK;
}

std::int32_t MirrorMask(std::uint8_t seat, int build) {
  std::int32_t mask = 0;
  for (int s = 0; s < GAME_SQUARES; ++s)
    if (GAME_CheckBuildSell(&mirror_game_state, seat, s, build, 0, 0, nullptr, nullptr, nullptr) == BUILD_OK)
      mask |= lot_bit_table[s];
  return mask;
}

}  // namespace

int RULE_CheckBuildSell(const GameState* state, std::uint8_t seat, int square, int build, int* is_hotel, int* left,
                        int* value) {
  return Check(state, seat, square, build, true, is_hotel, left, value);
}

int GAME_CheckBuildSell(const GameState* state, std::uint8_t seat, int square, int build, int, int, int* is_hotel,
                        int* left, int* value) {
  return Check(state, seat, square, build, false, is_hotel, left, value);
}

std::int32_t GAME_BuildableLotsMask(std::uint8_t seat) { return MirrorMask(seat, 1); }
std::int32_t GAME_SellableLotsMask(std::uint8_t seat) { return MirrorMask(seat, 0); }

std::int32_t RULE_PlaceableLotsMask() {
  const PendingState top = RULE_TopPending();
  if (top.type != PENDING_PLACE_BUILDING) return 0;
  std::int32_t mask = 0;
  for (int s = 0; s < GAME_SQUARES; ++s) {
    // The won kind is in the sign of the argument: SellAuction pushes 1 for a hotel and -1 for a
    // house.
    int is_hotel = 0;
    if (RULE_CheckBuildSell(&host_game_state, top.seat, s, 1, &is_hotel, nullptr, nullptr) == BUILD_OK &&
        (is_hotel != 0) == (top.argument > 0))
      mask |= lot_bit_table[s];
  }
  return mask;
}

std::uint8_t RULE_BuildersMask(bool hotel) {
  std::uint8_t mask = 0;
  for (int s = 0; s < GAME_SQUARES; ++s) {
    const std::uint8_t owner = RULE_Host().lots[s].owner;
    // An owner already in the mask needs no second test.
    if (!RULE_IsSeat(owner) || (mask & (1u << owner))) continue;
    int is_hotel = 0;
    if (RULE_CheckBuildSell(&host_game_state, owner, s, 1, &is_hotel, nullptr, nullptr) == BUILD_OK &&
        (is_hotel != 0) == hotel)
      mask |= static_cast<std::uint8_t>(1u << owner);
  }
  return mask;
}

bool RULE_HoldsWholeGroup(const GameState* state, std::uint8_t seat, int square) {
  if (!state || square < 0 || square >= GAME_SQUARES) return false;
  for (int q = 0; q < GAME_SQUARES; ++q)
    if (lot_info_table[q].kind == lot_info_table[square].kind && state->lots[q].owner != seat) return false;
  return true;
}

std::int32_t RULE_LotsOwnedMask(const GameState* state, std::uint8_t owner) {
  std::int32_t mask = 0;
  if (!state) return 0;
  for (int s = 0; s < GAME_SQUARES; ++s)
    if (state->lots[s].owner == owner) mask |= lot_bit_table[s];
  return mask;
}

// A lot at hotel_level counts as one hotel and no houses: levels 3 and 5 with hotel_level 5 give 3
// houses and 1 hotel.
void RULE_CountBuildings(const GameState* state, std::uint8_t seat, int* houses, int* hotels) {
  int h = 0;
  int t = 0;
  if (state) {
    for (int s = 0; s < GAME_SQUARES; ++s) {
      if (lot_info_table[s].kind >= SQUARE_DECK2_CARD || state->lots[s].owner != seat) continue;
      const int level = state->lots[s].level;
      if (level < state->rules.hotel_level) {
        h += level;
      } else if (level > 0) {
        ++t;
      }
    }
  }
  Report(houses, h);
  Report(hotels, t);
}

int RULE_CanAffordUnmortgage(std::uint8_t seat, int square, const GameState* state, std::int32_t waiver_mask) {
  if (seat >= SEAT_HOST || square < 0 || square > 39 || !state) return 0;
  const LotState& lot = state->lots[square];
  if (lot.owner != seat || !lot.mortgaged) return 0;
  std::int64_t price = lot_info_table[square].mortgage;
  // Interest is rounded to the nearest unit: 75 at 10 percent is (750 + 50) / 100 = 8, so 83 is
  // needed, or 75 when waived.
  if (!(lot_bit_table[square] & waiver_mask)) price += (price * state->rules.mortgage_interest + 50) / 100;
  return state->seats[seat].cash >= price ? 1 : 0;
}

// Counts every lot whoever owns it. The houses left can be negative during a hotel breakup, when
// more stand on the board than the bank owns.
void RULE_BankStock(const GameState* state, int* houses_left, int* hotels_left) {
  int houses = 0;
  int hotels = 0;
  if (state) {
    for (const LotState& lot : state->lots) {
      if (lot.level < state->rules.hotel_level) {
        houses += lot.level;
      } else if (lot.level > 0) {
        ++hotels;
      }
    }
  }
  Report(houses_left, state ? state->rules.bank_houses - houses : 0);
  Report(hotels_left, state ? state->rules.bank_hotels - hotels : 0);
}
