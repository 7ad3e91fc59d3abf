/*
 * Checks the static board tables against the drawn board's description and against each other,
 * then the byte layout of two records, the names of the message codes and the start of the random
 * sequence. Each test builds its own input and compares results with fixed numbers, so they do not
 * depend on one another; the random generator keeps state between calls, and its test seeds it
 * first. The two records are written to bytes, probed at fixed offsets and read back, which ties
 * the writer and the reader to one layout.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "game/core/GameState.h"
#include "game/core/MessageCodes.h"
#include "game/core/Random.h"
#include "tools/meshwriter/BoardModel.h"
#include "tools/datawriter/DataWriter.h"

namespace {

// The board drawn into the 3D board's pictures shows the rules' board: each
// square's kind, colour group and price.
TEST(BoardTables, TheDrawnBoardDescriptionAgreesWithTheRules) {
  datawriter::Bytes text;
  ASSERT_TRUE(datawriter::ReadFile(ESTATORY_CONTENT_DIR "/board.tsv", &text));
  meshwriter::BoardDescription board;
  std::string error;
  ASSERT_TRUE(meshwriter::ParseBoard(std::string(text.begin(), text.end()), &board, &error)) << error;
  for (int s = 0; s < 40; ++s) {
    SCOPED_TRACE(s);
    const LotInfo& rule = lot_info_table[s];
    const meshwriter::BoardSquare& drawn = board.squares[static_cast<std::size_t>(s)];
    // Kinds below 8 are the colour groups. Null stands for the remaining kinds, for which the
    // description must say "corner" or "tax" instead.
    const char* kind = rule.kind == SQUARE_RAILWAY      ? "railway"
                       : rule.kind == SQUARE_UTILITY    ? "utility"
                       : rule.kind == SQUARE_DECK1_CARD ? "deck1"
                       : rule.kind == SQUARE_DECK2_CARD ? "deck2"
                       : rule.kind < 8                  ? "lot"
                                                        : nullptr;
    if (kind) EXPECT_EQ(drawn.kind, kind);
    else EXPECT_TRUE(drawn.kind == "corner" || drawn.kind == "tax") << drawn.kind;
    // The corners are squares 0, 10, 20 and 30, and no other square may be drawn as one.
    EXPECT_EQ(drawn.kind == "corner", s % 10 == 0);
    EXPECT_EQ(drawn.group, rule.kind < 8 ? rule.kind : -1);
    EXPECT_EQ(drawn.price, rule.price);
  }
}

TEST(BoardTables, LotBitsAndKindsAgree) {
  std::set<std::int32_t> bits;
  for (int s = 0; s < GAME_SQUARES; ++s) {
    // This relies on the order of the kinds: whatever is numbered below SQUARE_DECK2_CARD can be
    // owned and needs a bit.
    bool ownable = lot_info_table[s].kind < SQUARE_DECK2_CARD;
    EXPECT_EQ(lot_bit_table[s] != 0, ownable) << s;
    if (ownable) {
      // Clearing the lowest set bit must leave nothing, so exactly one bit is set: 8 & 7 is 0,
      // while 12 & 11 is 8.
      EXPECT_EQ(lot_bit_table[s] & (lot_bit_table[s] - 1), 0) << s;
      bits.insert(lot_bit_table[s]);
    }
  }
  // Two lots sharing a bit would shrink the set, so a size of 28 shows that each ownable square
  // has its own.
  EXPECT_EQ(bits.size(), 28u);
  EXPECT_EQ(*bits.rbegin(), 1 << 27);
  for (int s : {40, 41}) {
    const LotInfo& row = lot_info_table[s];
    EXPECT_EQ(row.kind, SQUARE_OTHER);
    EXPECT_EQ(row.price + row.mortgage + row.building_cost, 0);
  }
  for (int k = 0; k < 10; ++k) {
    int count = 0;
    for (int s = 0; s < GAME_SQUARES; ++s) {
      if (lot_info_table[s].kind != k) continue;
      ++count;
      // Both ends of a group's range are inclusive.
      EXPECT_GE(s, group_square_range[k][0]);
      EXPECT_LE(s, group_square_range[k][1]);
    }
    EXPECT_GE(count, 2) << k;
    if (k < 8) {
      EXPECT_EQ(lot_info_table[group_last_square[k]].kind, k);
    }
  }
}

TEST(BoardTables, SnapshotBytes) {
  BoardSnapshot s;
  // 1500 is 0x05DC and is stored low byte first, so DC and 05 are expected at offsets 0 and 1.
  s.cash[0] = 1500;
  // A negative balance is stored in two's complement: -2 becomes FE FF FF FF at offsets 4 to 7.
  s.cash[1] = -2;
  s.owned_mask[1] = lot_bit_table[39];
  s.mortgaged_mask = 0x01020304;
  s.square[0] = 40;
  s.jail_card_holder[0] = 7;
  s.jail_card_holder[1] = 1;
  s.level[39] = 5;
  s.reason = 1;
  s.pending_type = PENDING_ROLL;
  s.moved_mask = 3;
  s.current_seat = 1;
  std::uint8_t bytes[BOARD_SNAPSHOT_BYTES];
  // The filler is not zero, so that a byte the writer skips cannot pass for one of the zeros
  // expected at 8, 118 and 119.
  std::fill(std::begin(bytes), std::end(bytes), 0xEE);
  GAME_WriteBoardSnapshot(s, bytes);
  EXPECT_EQ(bytes[0], 0xDC);
  EXPECT_EQ(bytes[1], 0x05);
  EXPECT_EQ(bytes[4], 0xFE);
  EXPECT_EQ(bytes[7], 0xFF);
  EXPECT_EQ(bytes[8], 0);          // seats beyond: zero words
  // 27 = 3 * 8 + 3, so the bit is bit 3 of the mask's fourth byte.
  EXPECT_EQ(bytes[28 + 3], 0x08);  // bit 27
  EXPECT_EQ(bytes[48], 0x04);
  EXPECT_EQ(bytes[51], 0x01);
  EXPECT_EQ(bytes[52], 40);
  EXPECT_EQ(bytes[76], 7);
  EXPECT_EQ(bytes[77], 1);
  EXPECT_EQ(bytes[78 + 39], 5);
  EXPECT_EQ(bytes[118], 0);
  EXPECT_EQ(bytes[119], 0);
  EXPECT_EQ(bytes[120], 1);
  EXPECT_EQ(bytes[121], PENDING_ROLL);
  EXPECT_EQ(bytes[122], 3);
  EXPECT_EQ(bytes[123], 1);
  BoardSnapshot read;
  GAME_ReadBoardSnapshot(bytes, &read);
  EXPECT_EQ(read, s);

  PaymentBalances b;
  b.cash[5] = 0x11223344;
  std::uint8_t pb[PAYMENT_BALANCES_BYTES] = {};
  GAME_WritePaymentBalances(b, pb);
  // The sixth balance starts at 5 * 4 = 20, with its lowest byte first.
  EXPECT_EQ(pb[20], 0x44);
  EXPECT_EQ(pb[23], 0x11);
  PaymentBalances rb;
  GAME_ReadPaymentBalances(pb, &rb);
  EXPECT_EQ(rb, b);
}

TEST(MessageCodes, EveryUsedCodeHasOneNameOfItsKind) {
  std::set<std::string> names;
  // The loop also visits 0, 51 to 79 and 137 to 139, which must have no name.
  for (int code = 0; code < 140; ++code) {
    const char* name = GAME_MessageCodeName(code);
    bool used = (code >= 1 && code <= 50) || (code >= 80 && code <= 136);
    ASSERT_EQ(name != nullptr, used) << code;
    if (!name) continue;
    EXPECT_TRUE(names.insert(name).second) << name;
    // Searching backwards from position 0 can match only at the start, so this tests the prefix.
    EXPECT_EQ(std::string(name).rfind(code <= 50 ? "ACTION_" : "NOTIFY_", 0), 0u) << name;
  }
  EXPECT_STREQ(GAME_MessageCodeName(ACTION_ROLL), "ACTION_ROLL");
  EXPECT_STREQ(GAME_MessageCodeName(NOTIFY_ACK_REQUEST), "NOTIFY_ACK_REQUEST");
}

TEST(Random, SequenceOfTheGenerator) {
  GAME_SeedRandom(1);
  EXPECT_EQ(GAME_Random(), 41);
  EXPECT_EQ(GAME_Random(), 18467);
  EXPECT_EQ(GAME_Random(), 6334);
  // Even with all seed bits set, the result must stay within 15 bits and not turn negative.
  GAME_SeedRandom(0xFFFFFFFFu);
  int v = GAME_Random();
  EXPECT_GE(v, 0);
  EXPECT_LE(v, 32767);
}

}  // namespace
