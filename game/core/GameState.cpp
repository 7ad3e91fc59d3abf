/*
 * Holds the two copies of the game, the fixed board tables, and the byte layouts in which board
 * and balances travel in messages. Sets of lots are passed as 32-bit masks whose bits come from
 * lot_bit_table, and RULE_LowestLotInMask turns such a mask back into squares. Each write function
 * and its read function share fixed offsets, so a change to one layout must be made in both.
 */
#include "game/core/GameState.h"

#include "platform/bytes.h"

// Both start as zero bytes, which reads as seat 0 in owner and receiver fields; nobody is
// SEAT_NONE (7) and has to be set explicitly.
GameState host_game_state;
GameState mirror_game_state;
std::int32_t display_board = 0;
std::uint16_t bank_card_50_count = 0;
std::uint16_t bank_card_200_count = 0;

// price, mortgage, rents 0-5, building cost, name, kind
LotInfo lot_info_table[GAME_SQUARES] = {
    {0, 0, {0, 0, 0, 0, 0, 0}, 0, nullptr, SQUARE_OTHER},
    {60, 30, {2, 10, 30, 90, 160, 250}, 50, nullptr, 0},
    {0, 0, {0, 0, 0, 0, 0, 0}, 50, nullptr, SQUARE_DECK2_CARD},
    {60, 30, {4, 20, 60, 180, 320, 450}, 50, nullptr, 0},
    {0, 0, {0, 0, 0, 0, 0, 0}, 0, nullptr, SQUARE_OTHER},
    {200, 100, {0, 25, 50, 100, 200, 200}, 0, nullptr, SQUARE_RAILWAY},
    {100, 50, {6, 30, 90, 270, 400, 550}, 50, nullptr, 1},
    {0, 0, {0, 0, 0, 0, 0, 0}, 50, nullptr, SQUARE_DECK1_CARD},
    {100, 50, {6, 30, 90, 270, 400, 550}, 50, nullptr, 1},
    {120, 60, {8, 40, 100, 300, 450, 600}, 50, nullptr, 1},
    {0, 0, {0, 0, 0, 0, 0, 0}, 0, nullptr, SQUARE_OTHER},
    {140, 70, {10, 50, 150, 450, 625, 750}, 100, nullptr, 2},
    {150, 75, {0, 0, 0, 0, 0, 0}, 0, nullptr, SQUARE_UTILITY},
    {140, 70, {10, 50, 150, 450, 625, 750}, 100, nullptr, 2},
    {160, 80, {12, 60, 180, 500, 700, 900}, 100, nullptr, 2},
    {200, 100, {0, 25, 50, 100, 200, 200}, 0, nullptr, SQUARE_RAILWAY},
    {180, 90, {14, 70, 200, 550, 750, 950}, 100, nullptr, 3},
    {0, 0, {0, 0, 0, 0, 0, 0}, 0, nullptr, SQUARE_DECK2_CARD},
    {180, 90, {14, 70, 200, 550, 750, 950}, 100, nullptr, 3},
    {200, 100, {16, 80, 220, 600, 800, 1000}, 100, nullptr, 3},
    {0, 0, {0, 0, 0, 0, 0, 0}, 0, nullptr, SQUARE_OTHER},
    {220, 110, {18, 90, 250, 700, 875, 1050}, 150, nullptr, 4},
    {0, 0, {0, 0, 0, 0, 0, 0}, 0, nullptr, SQUARE_DECK1_CARD},
    {220, 110, {18, 90, 250, 700, 875, 1050}, 150, nullptr, 4},
    {240, 120, {20, 100, 300, 750, 925, 1100}, 150, nullptr, 4},
    {200, 100, {0, 25, 50, 100, 200, 200}, 0, nullptr, SQUARE_RAILWAY},
    {260, 130, {22, 110, 330, 800, 975, 1150}, 150, nullptr, 5},
    {260, 130, {22, 110, 330, 800, 975, 1150}, 150, nullptr, 5},
    {150, 75, {0, 0, 0, 0, 0, 0}, 0, nullptr, SQUARE_UTILITY},
    {280, 140, {24, 120, 360, 850, 1025, 1200}, 150, nullptr, 5},
    {0, 0, {0, 0, 0, 0, 0, 0}, 0, nullptr, SQUARE_OTHER},
    {300, 150, {26, 130, 390, 900, 1100, 1275}, 200, nullptr, 6},
    {300, 150, {26, 130, 390, 900, 1100, 1275}, 200, nullptr, 6},
    {0, 0, {0, 0, 0, 0, 0, 0}, 0, nullptr, SQUARE_DECK2_CARD},
    {320, 160, {28, 150, 450, 1000, 1200, 1400}, 200, nullptr, 6},
    {200, 100, {0, 25, 50, 100, 200, 200}, 0, nullptr, SQUARE_RAILWAY},
    {0, 0, {0, 0, 0, 0, 0, 0}, 0, nullptr, SQUARE_DECK1_CARD},
    {350, 175, {35, 175, 500, 1100, 1300, 1500}, 200, nullptr, 7},
    {0, 0, {0, 0, 0, 0, 0, 0}, 0, nullptr, SQUARE_OTHER},
    {400, 200, {50, 200, 600, 1400, 1700, 2000}, 200, nullptr, 7},
    {0, 0, {0, 0, 0, 0, 0, 0}, 0, nullptr, SQUARE_OTHER},
    {0, 0, {0, 0, 0, 0, 0, 0}, 0, nullptr, SQUARE_OTHER},
};

namespace {
constexpr std::int32_t Bit(int n) { return std::int32_t{1} << n; }
}  // namespace

// The 28 lots take bits 0 to 27 in board order, from square 1 to square 39, which leaves the sign
// bit unused. Squares that cannot be owned have 0 and so never match a mask.
const std::int32_t lot_bit_table[GAME_SQUARES] = {
    0,      Bit(0),  0,       Bit(1),  0,       Bit(2),  Bit(3),  0,       Bit(4),  Bit(5),  0,
    Bit(6), Bit(7),  Bit(8),  Bit(9),  Bit(10), Bit(11), 0,       Bit(12), Bit(13), 0,       Bit(14),
    0,      Bit(15), Bit(16), Bit(17), Bit(18), Bit(19), Bit(20), Bit(21), 0,       Bit(22), Bit(23),
    0,      Bit(24), Bit(25), 0,       Bit(26), 0,       Bit(27), 0,       0,
};

// Indexed by colour group, the kinds 0 to 7 of lot_info_table.
const std::int32_t group_last_square[8] = {3, 9, 14, 19, 24, 29, 34, 39};

// First and last square of each kind from 0 to 9, both included; rows 8 and 9 are railways and
// utilities. Squares of other kinds lie between them, such as card square 2 in the range 1 to 3,
// so a walk over a range must also compare the kind.
const std::int32_t group_square_range[10][2] = {
    {1, 3}, {6, 9}, {11, 14}, {16, 19}, {21, 24}, {26, 29}, {31, 34}, {37, 39}, {5, 35}, {12, 28},
};

namespace {
// Four bytes per value, low byte first, so the layout does not depend on the machine. Negative
// values pass through the unsigned cast and come back intact in GetWords.
void PutWords(std::uint8_t* out, const std::int32_t* words, int n) {
  for (int i = 0; i < n; ++i) plat::PutLE32(out + 4 * i, static_cast<std::uint32_t>(words[i]));
}
void GetWords(const std::uint8_t* in, std::int32_t* words, int n) {
  for (int i = 0; i < n; ++i) words[i] = static_cast<std::int32_t>(plat::GetLE32(in + 4 * i));
}
}  // namespace

// Six seats of four bytes make 24, which gives the offsets: cash at 0, owned lots at 24, the
// mortgage mask at 48, squares at 52. Cards follow at 76 and the 40 levels at 78 to 117. Another
// seat count would shift all that follows the cash.
void GAME_WriteBoardSnapshot(const BoardSnapshot& s, std::uint8_t out[BOARD_SNAPSHOT_BYTES]) {
  PutWords(out, s.cash, GAME_MAX_SEATS);
  PutWords(out + 24, s.owned_mask, GAME_MAX_SEATS);
  PutWords(out + 48, &s.mortgaged_mask, 1);
  PutWords(out + 52, s.square, GAME_MAX_SEATS);
  out[76] = s.jail_card_holder[0];
  out[77] = s.jail_card_holder[1];
  for (int i = 0; i < 40; ++i) out[78 + i] = s.level[i];
  // These two bytes carry nothing and are skipped when reading; zeroing them keeps leftover memory
  // out of the message.
  out[118] = 0;
  out[119] = 0;
  out[120] = s.reason;
  out[121] = s.pending_type;
  out[122] = s.moved_mask;
  out[123] = s.current_seat;
}

// Values are taken as they come, without range checks; GAME_ApplyBoardSnapshot tests seats,
// squares and levels before using them.
void GAME_ReadBoardSnapshot(const std::uint8_t in[BOARD_SNAPSHOT_BYTES], BoardSnapshot* out) {
  BoardSnapshot s;
  GetWords(in, s.cash, GAME_MAX_SEATS);
  GetWords(in + 24, s.owned_mask, GAME_MAX_SEATS);
  GetWords(in + 48, &s.mortgaged_mask, 1);
  GetWords(in + 52, s.square, GAME_MAX_SEATS);
  s.jail_card_holder[0] = in[76];
  s.jail_card_holder[1] = in[77];
  for (int i = 0; i < 40; ++i) s.level[i] = in[78 + i];
  s.reason = in[120];
  s.pending_type = in[121];
  s.moved_mask = in[122];
  s.current_seat = in[123];
  *out = s;
}

// Six balances of four bytes fill the 24 bytes exactly.
void GAME_WritePaymentBalances(const PaymentBalances& b, std::uint8_t out[PAYMENT_BALANCES_BYTES]) {
  PutWords(out, b.cash, GAME_MAX_SEATS);
}

void GAME_ReadPaymentBalances(const std::uint8_t in[PAYMENT_BALANCES_BYTES], PaymentBalances* out) {
  GetWords(in, out->cash, GAME_MAX_SEATS);
}

int RULE_LowestLotInMask(std::int32_t mask) {
  if (mask == 0) return SQUARE_OUT;
  // Bits rise with the square number, so the first match is also the lowest bit. Mask 0x12 has
  // bits 1 and 4, squares 3 and 8, and gives 3.
  for (int s = 0; s < GAME_SQUARES; ++s)
    if (lot_bit_table[s] & mask) return s;
  // Reached when the mask holds only bits above 27, which no square owns.
  return SQUARE_OUT;
}
