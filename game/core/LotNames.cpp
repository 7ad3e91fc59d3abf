/*
 * Brings lot_info_table in line with a game's rules and board: rent columns first, even with no
 * language loaded, then the names, collected in full before one is stored.
 */
#include "game/core/LotNames.h"

#include <algorithm>
#include <utility>

#include "game/core/Lang.h"

std::int32_t rents_swapped = 0;
std::int32_t loaded_lot_names_board = -1;

int RULE_LoadLotNames(const HouseRules& rules) {
  const bool swap = rules.hotel_level == 4;
  // A second swap would undo the first, so repeated calls swap only on a change.
  if (swap != (rents_swapped != 0)) {
    for (LotInfo& row : lot_info_table) std::swap(row.rent[4], row.rent[5]);
  }
  rents_swapped = swap ? 1 : 0;
  if (display_language == 0) return 0;
  // All names or none: a board whose texts are incomplete never leaves the
  // table with the names of two boards.
  const std::int64_t board = std::max<std::int32_t>(display_board, 0);
  const char16_t* names[GAME_SQUARES];
  for (int i = 0; i < GAME_SQUARES; ++i) {
    // Board 2, square 5: 1001 + 84 + 5 = 1090.
    const std::int64_t number = LANG_TEXT_FIRST_LOT_NAME + 42 * board + i;
    const char16_t* text = number <= INT32_MAX ? LANG_LookupText(static_cast<int>(number)) : nullptr;
    // A leading * takes board 0's name for the square.
    if (text && text[0] == u'*') text = LANG_LookupText(LANG_TEXT_FIRST_LOT_NAME + i);
    if (!text) return 0;
    names[i] = text;
  }
  for (int i = 0; i < GAME_SQUARES; ++i) lot_info_table[i].name = names[i];
  loaded_lot_names_board = display_board;
  return 1;
}
