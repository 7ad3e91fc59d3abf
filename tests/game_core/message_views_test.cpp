/*
 * Checks that a typed view struct and the five integer values of a GameMessage are two forms of
 * the same data. The first test stays in memory: it builds messages from views, reads a view back
 * and writes one over a used message. The second goes through the global message queue and
 * compares a post made with a view to one made with positional values. Because that queue is
 * shared, its fixture resets it before and after the test, and messages come back in the order
 * they were posted.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "game/core/GameState.h"
#include "game/core/MessageCodes.h"
#include "game/core/MessageViews.h"
#include "game/core/Net.h"

namespace {

using Values = std::array<std::int32_t, 5>;

Values ValuesOf(const GameMessage& m) { return {m.i0, m.i1, m.i2, m.i3, m.i4}; }

// A view's fields land on the message's values in their order, the rest zero,
// and read back as they were written.
TEST(MessageViews, FieldsAreTheValuesInOrderAndReadBack) {
  const GameMessage move = GAME_Make(NOTIFY_MOVE_BACK, SEAT_HOST, SEAT_ALL,
                                     MoveValues{.destination = 7, .origin = 10, .seat = 2, .top_card = 70});
  EXPECT_EQ(move.code, NOTIFY_MOVE_BACK);
  EXPECT_EQ(ValuesOf(move), (Values{7, 10, 2, 70, 0}));
  const auto back = GAME_Read<MoveValues>(move);
  EXPECT_EQ(back.destination, 7);
  EXPECT_EQ(back.origin, 10);
  EXPECT_EQ(back.seat, 2);
  EXPECT_EQ(back.top_card, 70);
  EXPECT_EQ(back.first_move, 0);

  // The lot goes to i0 and the session flag to i3, so the two values between them stay zero.
  const GameMessage lot = GAME_Make(ACTION_SELL_BUILDING, 1, SEAT_HOST, ActionLot{.lot = 39, .outside_session = 1});
  EXPECT_EQ(ValuesOf(lot), (Values{39, 0, 0, 1, 0}));

  // This form names no message code. The view type supplies ACTION_INCOME_TAX, and the two leading
  // arguments are sender and target.
  const GameMessage tax = GAME_Make(3, SEAT_HOST, ActionIncomeTax{INCOME_TAX_PERCENT});
  EXPECT_EQ(tax.code, ACTION_INCOME_TAX);
  EXPECT_EQ(tax.from, 3);
  EXPECT_EQ(ValuesOf(tax), (Values{1, 0, 0, 0, 0}));

  // Writing a view over a message clears the values it does not name.
  GameMessage reused = GAME_MakeMessage(NOTIFY_TEXT, SEAT_HOST, SEAT_ALL, 1, 2, 3, 4, 5);
  // The view brings its own code too, so NOTIFY_TEXT becomes NOTIFY_RULES, and the old 4 and 5
  // become 0.
  GAME_WriteValues(&reused, NotifyRules{.last_changer = SEAT_NONE, .to_agree_mask = 0b101, .deal_rules = 1});
  EXPECT_EQ(reused.code, NOTIFY_RULES);
  EXPECT_EQ(ValuesOf(reused), (Values{SEAT_NONE, 0b101, 1, 0, 0}));

  const auto item = GAME_Read<TradeItemValues>(GAME_MakeMessage(NOTIFY_TRADE_ITEM, SEAT_HOST, SEAT_ALL, 1, 2, 3, 4, 5));
  EXPECT_EQ((Values{item.giver, item.receiver, item.kind, item.value, item.lot_mask}), (Values{1, 2, 3, 4, 5}));
}

class PostedViews : public ::testing::Test {
 protected:
  void SetUp() override { NET_Reset(); }
  void TearDown() override { NET_Reset(); }
  static GameMessage Pop() {
    GameMessage m;
    // EXPECT rather than ASSERT, since ASSERT returns without a value and cannot be used here. On
    // an empty queue the failure is recorded and the untouched message is returned.
    EXPECT_EQ(NET_QueuePop(&m), 1);
    return m;
  }
};

// A post through a view queues the record a positional post of the same
// values queues: seats, values, text and block.
TEST_F(PostedViews, QueueTheSameRecordAsAPositionalPost) {
  const char16_t name[] = u"Ann";
  ASSERT_EQ(NET_PostMessageEx(NOTIFY_SEAT_INFO, SEAT_HOST, 4, 2, 7, 3, 1, 0, name, 0, nullptr), 1);
  ASSERT_EQ(
      NET_Post(NOTIFY_SEAT_INFO, SEAT_HOST, 4, SeatInfoValues{.seat = 2, .token = 7, .colour = 3, .kind = 1}, name), 1);
  // Declarators are initialized from left to right, so the first pop is the positional post.
  const GameMessage positional = Pop(), viewed = Pop();
  EXPECT_EQ(viewed.code, positional.code);
  EXPECT_EQ(viewed.from, positional.from);
  EXPECT_EQ(viewed.to, positional.to);
  EXPECT_EQ(ValuesOf(viewed), ValuesOf(positional));
  // Compares the whole field, so the bytes after the terminator must match as well.
  EXPECT_EQ(std::memcmp(viewed.text, positional.text, sizeof viewed.text), 0);

  const std::uint8_t balances[4] = {1, 2, 3, 4};
  MemBlock block = GAME_BlockAlloc(8);
  // The block goes along with the post. The call passes no block size, yet the popped message
  // reports 8, and the receiver then has to free it.
  ASSERT_EQ(NET_Post(SEAT_HOST, SEAT_ALL, NotifyPayment{.payer = 1, .payee = SEAT_HOST, .amount = 200}, balances,
                     sizeof balances, block),
            1);
  GameMessage payment = Pop();
  EXPECT_EQ(payment.code, NOTIFY_PAYMENT);
  EXPECT_EQ(ValuesOf(payment), (Values{1, SEAT_HOST, 200, 0, 0}));
  EXPECT_EQ(std::memcmp(payment.text, balances, sizeof balances), 0);
  EXPECT_EQ(payment.blob_size, 8u);
  NET_FreeMessageBlob(&payment);

  ASSERT_EQ(NET_Post(ACTION_ROLL, 2, SEAT_HOST), 1);
  const GameMessage roll = Pop();
  EXPECT_EQ(roll.code, ACTION_ROLL);
  EXPECT_EQ(ValuesOf(roll), (Values{}));
}

}  // namespace
