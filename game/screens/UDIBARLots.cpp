// The control bar's lot eligibility: which property actions it offers and
// which deed cards it lets the user pick. Everything here reads the game's
// copy only; the host checks every action again.
#include "game/board/BoardSquares.h"
#include "game/rules/RuleBuild.h"
#include "game/scene/UDBOARD.h"
#include "game/screens/UDIBAR.h"
#include "game/core/Seats.h"

namespace {

bool IsSquare(int square) { return square >= 0 && square < GAME_SQUARES; }
// Two owner codes mean that no player holds the lot, and both count as the bank's.
bool Unowned(std::uint8_t owner) { return owner == SEAT_NONE || owner == SEAT_HOST; }

// The lots a seat owns (for the bank: the unowned ownable lots).
std::int32_t LotsOf(int seat) {
  std::int32_t mask = 0;
  for (int s = 0; s < GAME_SQUARES; ++s) {
    if (GAME_SquareLot(s) < 0) continue;
    const std::uint8_t owner = mirror_game_state.lots[s].owner;
    // The table is indexed by square, but its bits are what the strip and the lot masks share.
    if (seat == IBAR_BANK ? Unowned(owner) : owner == seat) mask |= lot_bit_table[s];
  }
  return mask;
}

// Covers every owner; callers narrow it with a mask of their own.
std::int32_t MortgagedLots() {
  std::int32_t mask = 0;
  for (int s = 0; s < GAME_SQUARES; ++s)
    if (GAME_SquareLot(s) >= 0 && mirror_game_state.lots[s].mortgaged) mask |= lot_bit_table[s];
  return mask;
}

// The age and player of the cached build and sell masks. Resetting the player to -1 makes the next
// refresh for a seat recompute them whatever their age.
std::uint32_t masks_computed_at = 0;
int masks_player = -1;

}  // namespace

std::int32_t UDIBAR_PayOffPrice(int square) {
  if (!IsSquare(square)) return 0;
  const std::int32_t m = lot_info_table[square].mortgage;
  // Interest is rounded to the nearest unit, halves up. At 10 percent, 75 gives (750 + 50) / 100 =
  // 8 and a price of 83, while 60 gives 6 and 66.
  return m + (m * mirror_game_state.rules.mortgage_interest + 50) / 100;
}

bool UDIBAR_CanPayOff(int square) {
  if (!IsSquare(square) || !mirror_game_state.lots[square].mortgaged) return false;
  const std::uint8_t owner = mirror_game_state.lots[square].owner;
  // The owner's cash is what counts, not the shown player's, and having exactly the price is
  // enough.
  return GAME_IsSeat(owner) && mirror_game_state.seats[owner].cash >= UDIBAR_PayOffPrice(square);
}

int UDIBAR_CanMortgageSquare(int square) {
  if (!IsSquare(square) || mirror_game_state.lots[square].mortgaged) return 0;
  const std::int32_t kind = lot_info_table[square].kind;
  const std::uint8_t owner = mirror_game_state.lots[square].owner;
  // A building on any lot of the same kind and owner blocks the mortgage, not just one on this
  // square. Ownership by a particular seat is not tested here; UDIBAR_MortgageableLots adds that.
  for (int s = 0; s < GAME_SQUARES; ++s)
    if (lot_info_table[s].kind == kind && mirror_game_state.lots[s].owner == owner && mirror_game_state.lots[s].level)
      return 0;
  return 1;
}

void UDIBAR_UpdateLotActionFlags() {
  int flags = 0;
  const int p = ibar_player;
  const int s = ibar_selected_square;
  // Keeps the cash these flags were worked out with, or 0 when the bank is shown.
  ibar_flags_cash = GAME_IsSeat(p) ? mirror_game_state.seats[p].cash : 0;
  if (GAME_IsSeat(p) && IsSquare(s)) {
    const auto seat = static_cast<std::uint8_t>(p);
    // The two checks differ in the fourth argument: 1 asks about building, 0 about selling.
    if (GAME_CheckBuildSell(&mirror_game_state, seat, s, 1, 0, 0, nullptr, nullptr, nullptr) == BUILD_OK)
      flags |= IBAR_ACT_BUILD;
    if (GAME_CheckBuildSell(&mirror_game_state, seat, s, 0, 0, 0, nullptr, nullptr, nullptr) == BUILD_OK)
      flags |= IBAR_ACT_SELL;
  }
  if (IsSquare(s)) {
    if (UDIBAR_CanMortgageSquare(s)) flags |= IBAR_ACT_MORTGAGE;
    if (UDIBAR_CanPayOff(s)) flags |= IBAR_ACT_UNMORTGAGE;
  }
  ibar_lot_action_flags = flags;
}

std::int32_t UDIBAR_MortgageableLots(int seat) {
  if (!GAME_IsSeat(seat)) return 0;
  std::int32_t mask = 0;
  for (int s = 0; s < GAME_SQUARES; ++s)
    if (GAME_SquareLot(s) >= 0 && mirror_game_state.lots[s].owner == seat && UDIBAR_CanMortgageSquare(s))
      mask |= lot_bit_table[s];
  return mask;
}

std::int32_t UDIBAR_PayableLots(int seat) {
  if (!GAME_IsSeat(seat)) return 0;
  std::int32_t mask = 0;
  for (int s = 0; s < GAME_SQUARES; ++s)
    if (GAME_SquareLot(s) >= 0 && mirror_game_state.lots[s].owner == seat && UDIBAR_CanPayOff(s))
      mask |= lot_bit_table[s];
  return mask;
}

void UDIBAR_RefreshLotMasks(int seat, std::uint32_t now) {
  // Unsigned subtraction keeps the age right when the clock wraps: from 0xFFFFFFF0 to 0x10 is 32
  // ticks. A change of player skips the wait.
  if (seat == masks_player && now - masks_computed_at <= IBAR_MASK_REFRESH_TICKS) return;
  masks_player = seat;
  masks_computed_at = now;
  const bool player = GAME_IsSeat(seat);
  buildable_lots = player ? GAME_BuildableLotsMask(static_cast<std::uint8_t>(seat)) : 0;
  sellable_lots = player ? GAME_SellableLotsMask(static_cast<std::uint8_t>(seat)) : 0;
}

void UDIBAR_ResetLotMasks() { masks_player = -1; }

// Decides by state which lots can be picked and which can be paid off, as bit masks. The pick
// states ask the rules afresh instead of using the cached masks, which may be some ticks old.
UDIBAR_StripSets UDIBAR_StripCardSets(int state, int seat) {
  UDIBAR_StripSets sets;
  const bool player = GAME_IsSeat(seat);
  // Seat 0 is a filler for the bank; the calls that take it are made for real seats only.
  const auto p = static_cast<std::uint8_t>(player ? seat : 0);
  switch (state) {
    case IBAR_PICK_BUILD:
      sets.selectable = player ? GAME_BuildableLotsMask(p) : 0;
      break;
    case IBAR_PICK_SELL:
    case IBAR_HOTEL_BREAK_UP:
      sets.selectable = player ? GAME_SellableLotsMask(p) : 0;
      break;
    case IBAR_PICK_MORTGAGE:
      sets.selectable = UDIBAR_MortgageableLots(seat);
      break;
    case IBAR_PICK_UNMORTGAGE:
      sets.payable = UDIBAR_PayableLots(seat);
      // Lots just received are settled in their own state, which sends the toggle with a different
      // session flag, so the ordinary pick leaves them out.
      if (ibar_requested_state == IBAR_RECEIVED_MORTGAGES && ibar_requested_player == seat)
        sets.payable &= ~received_mortgaged_lots;
      break;
    case IBAR_SQUARE_ACTIONS:
      // One card alone is shown, in the set that matches its mortgage.
      if (IsSquare(ibar_selected_square) && GAME_SquareLot(ibar_selected_square) >= 0)
        (mirror_game_state.lots[ibar_selected_square].mortgaged
             ? sets.payable
             : sets.selectable) = lot_bit_table[ibar_selected_square];
      break;
    case IBAR_RECEIVED_MORTGAGES:
      sets.payable = received_mortgaged_lots;
      break;
    case IBAR_PLACE_WON_BUILDING:
    case IBAR_PLACE_WON_HOTEL:
      sets.selectable = won_building_lots;
      break;
    default: {
      // Outside the special states the holdings are split by mortgage, and every_card makes the
      // remaining lots appear as well.
      const std::int32_t mine = LotsOf(seat);
      sets.selectable = mine & ~MortgagedLots();
      sets.payable = mine & MortgagedLots();
      sets.every_card = true;
      break;
    }
  }
  return sets;
}

void UDIBAR_UpdateStripCards() {
  const bool strip_shown = screen_mode == SCREEN_BOARD || screen_mode == SCREEN_TRADE;
  const UDIBAR_StripSets sets = UDIBAR_StripCardSets(ibar_state, ibar_player);
  for (int s = 0; s < GAME_SQUARES; ++s) {
    const int lot = GAME_SquareLot(s);
    // 0 means no picture, which is also what CardAt reads as nothing to click.
    std::int32_t picture = 0;
    if (strip_shown && lot >= 0) {
      const std::int32_t bit = lot_bit_table[s];
      // A lot in both sets shows as selectable, since that test comes first. The lot number is
      // added to the base of its picture group.
      if (sets.selectable & bit) picture = IBAR_CARD_SELECTABLE + lot;
      else if (sets.payable & bit) picture = IBAR_CARD_PAYABLE + lot;
      else if (sets.every_card) picture = IBAR_CARD_OTHER + lot;
    }
    strip_card_picture[s] = picture;
  }
}
