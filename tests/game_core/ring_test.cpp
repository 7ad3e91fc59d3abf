/*
 * Tests the fixed ring that messages wait in between being posted and being popped. The tests post
 * and pop through the NET functions and also look at the ring's globals: the oldest and newest
 * slot, the records and their send states. They cover a full ring, wrapping past the last slot,
 * cutting of texts, choice of send state, and taking voice messages out of the middle. Who owns an
 * attached block runs through all of it, so the fixture compares the number of live blocks before
 * and after each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "game/core/GameState.h"
#include "game/core/MessageCodes.h"
#include "game/core/Net.h"

namespace {

class Ring : public ::testing::Test {
 protected:
  void SetUp() override {
    NET_Reset();
    // Taken after the reset, so messages left from before do not count.
    live_ = GAME_BlocksLive();
  }
  void TearDown() override {
    // The reset comes before the comparison because messages still waiting hold blocks that it
    // must release.
    NET_Reset();
    EXPECT_EQ(GAME_BlocksLive(), live_) << "a block was leaked or freed twice";
  }
  static MemBlock Block(std::size_t n) { return GAME_BlockAlloc(n); }
  std::size_t live_ = 0;
};

// Posts from seat 0 with zero values and no text, for tests where just the code, target and block
// matter.
int Post(int code, std::uint8_t to = SEAT_HOST, MemBlock blob = nullptr) {
  return NET_PostMessage(code, 0, to, 0, 0, 0, 0, nullptr, 0, blob);
}

TEST_F(Ring, HoldsAtMost144WaitingMessages) {
  for (int i = 0; i < 144; ++i) ASSERT_EQ(Post(ACTION_ROLL), 1) << i;
  EXPECT_EQ(NET_QueueCount(), 144u);
  // A refused post must still release the block it was given. The fixture's count at the end would
  // show a leak.
  EXPECT_EQ(Post(ACTION_BID, SEAT_HOST, Block(10)), 0);
  EXPECT_EQ(NET_QueueCount(), 144u);
  GameMessage m;
  NET_QueuePop(&m);
  EXPECT_EQ(Post(ACTION_BID), 1);
}

TEST_F(Ring, CountIsRightAfterWrapping) {
  GameMessage m;
  // After 140 posts and 136 pops, slots 136 to 139 are waiting. Eight more posts fill 140 to 143
  // and then 0 to 3, so newest is 3 and the count is 12. The codes repeat every 8 and 136 is a
  // multiple of 8, so the waiting ones start again at ACTION_BID.
  for (int i = 0; i < 140; ++i) Post(ACTION_BID + i % 8);
  for (int i = 0; i < 136; ++i) ASSERT_TRUE(NET_QueuePop(&m));
  for (int i = 0; i < 8; ++i) Post(ACTION_BID + i);
  EXPECT_EQ(message_queue_oldest, 136);
  EXPECT_EQ(message_queue_newest, 3);
  EXPECT_EQ(NET_QueueCount(), 12u);
  for (int i = 0; i < 12; ++i) {
    ASSERT_TRUE(NET_QueuePop(&m));
    EXPECT_EQ(m.code, ACTION_BID + (i < 4 ? i : i - 4));
  }
  EXPECT_FALSE(NET_QueuePop(&m));
}

TEST_F(Ring, TextsAreCutToTheField) {
  // The field has 160 bytes, room for 79 characters and a terminator. Raw bytes posted with a
  // length are cut to 160 and get no terminator.
  std::u16string wide(100, u'w');
  ASSERT_TRUE(NET_PostMessage(NOTIFY_TEXT, SEAT_HOST, SEAT_ALL, 0, 0, 0, 0, wide.c_str(), 0, nullptr));
  std::vector<std::uint8_t> raw(200, 0xAB);
  ASSERT_TRUE(NET_PostMessage(NOTIFY_PAYMENT, SEAT_HOST, SEAT_ALL, 0, 0, 0, 0, raw.data(), 200, nullptr));
  ASSERT_TRUE(NET_PostMessage(NOTIFY_TEXT, SEAT_HOST, SEAT_ALL, 0, 0, 0, 0, nullptr, 0, nullptr));

  GameMessage m;
  char16_t out[200];
  ASSERT_TRUE(NET_QueuePop(&m));
  EXPECT_EQ(GAME_GetMessageText(m, out, 200), 79u);
  EXPECT_EQ(m.text[158], 0);
  EXPECT_EQ(m.text[159], 0);
  ASSERT_TRUE(NET_QueuePop(&m));
  for (std::uint8_t b : m.text) ASSERT_EQ(b, 0xAB);
  ASSERT_TRUE(NET_QueuePop(&m));
  for (std::uint8_t b : m.text) ASSERT_EQ(b, 0);
}

// A field without a terminator (raw bytes, or a peer's message) is read
// bounded by the field and always terminated.
TEST_F(Ring, TextFieldIsReadBoundedAndTerminated) {
  GameMessage m;
  // Sets the low byte of each character and relies on a new message's text being zero for the high
  // bytes.
  for (std::size_t i = 0; i < GAME_MESSAGE_TEXT_BYTES; i += 2) m.text[i] = 'z';
  char16_t out[300];
  for (auto& c : out) c = u'#';
  EXPECT_EQ(GAME_GetMessageText(m, out, 300), GAME_MESSAGE_TEXT_CHARS);
  EXPECT_EQ(out[GAME_MESSAGE_TEXT_CHARS], 0);
  // The filler must still be there, so nothing was written past the terminator.
  EXPECT_EQ(out[GAME_MESSAGE_TEXT_CHARS + 1], u'#');
  // The capacity includes the terminator, so 5 leaves room for four characters.
  EXPECT_EQ(GAME_GetMessageText(m, out, 5), 4u);
  EXPECT_EQ(std::u16string(out), u"zzzz");
  EXPECT_EQ(GAME_GetMessageText(m, out, 0), 0u);
}

TEST_F(Ring, SendStateFollowsTheTarget) {
  struct Case {
    int networked;
    std::uint8_t to;
    std::int32_t address_kind;
    std::uint8_t state;
  };
  // Without a network a message stays local whatever the address. With one, a message to all seats
  // is pending even without an address, while one to a single seat is pending only if that seat's
  // address has a kind.
  const Case cases[] = {
      {0, SEAT_ALL, PEER_TCP, NET_SEND_LOCAL},
      {1, SEAT_ALL, PEER_NONE, NET_SEND_PENDING},
      {1, 3, PEER_NONE, NET_SEND_LOCAL},
      {1, 3, PEER_TCP, NET_SEND_PENDING},
      {1, SEAT_HOST, PEER_DIRECTPLAY, NET_SEND_PENDING},
      {0, 3, PEER_TCP, NET_SEND_LOCAL},
  };
  for (const Case& c : cases) {
    NET_Reset();
    is_networked = c.networked;
    PeerAddress address;
    address.kind = c.address_kind;
    // SEAT_ALL is not a single seat, so the address is set just for targets that have a slot for
    // it.
    if (c.to < NET_SEAT_ADDRESSES) NET_SetSeatAddress(c.to, address);
    ASSERT_TRUE(Post(ACTION_ROLL, c.to));
    EXPECT_EQ(message_queue_state[message_queue_newest], c.state)
        << "networked " << c.networked << " to " << int(c.to) << " kind " << c.address_kind;
  }
}

TEST_F(Ring, BadTargetAndEmptyBlocks) {
  // Target 8 is refused, and as with a full ring the block must be released.
  EXPECT_EQ(Post(ACTION_ROLL, 8, Block(4)), 0);
  EXPECT_EQ(NET_QueueCount(), 0u);
  // A block's size comes from the block itself.
  ASSERT_EQ(Post(ACTION_CHAT, SEAT_HOST, Block(12)), 1);
  GameMessage m;
  ASSERT_TRUE(NET_QueuePop(&m));
  EXPECT_EQ(m.blob_size, 12u);
  EXPECT_NE(m.blob_data, nullptr);
  NET_FreeMessageBlob(&m);
  EXPECT_EQ(m.blob, nullptr);
  EXPECT_EQ(m.blob_data, nullptr);
  // A second release does nothing, because the first cleared the handle and the data pointer.
  NET_FreeMessageBlob(&m);
}

TEST_F(Ring, QueuedRecordGivesUpItsBlock) {
  GameMessage m;
  m.code = ACTION_VOICE;
  m.to = SEAT_HOST;
  m.blob = Block(8);
  m.blob_size = 8;
  ASSERT_TRUE(NET_QueueMessage(&m));
  // The ring owns the block now. Clearing the caller's handle keeps it from being freed twice.
  EXPECT_EQ(m.blob, nullptr);
}

TEST_F(Ring, VoiceMessagesAreTakenOutOfOrder) {
  // Wrap the ring first so that the gap is closed across its end.
  GameMessage m;
  // One message is left in slot 140. The next four take 141, 142, 143 and 0, with voice in 142 and
  // 0. Taking out 142 moves the bid to 142 and the second voice to 143; taking that out leaves
  // newest at 142.
  for (int i = 0; i < 141; ++i) Post(ACTION_ROLL);
  for (int i = 0; i < 140; ++i) NET_QueuePop(&m);
  Post(ACTION_BUY);
  Post(NOTIFY_VOICE, SEAT_ALL, Block(6));
  Post(ACTION_BID);
  Post(ACTION_VOICE);
  ASSERT_TRUE(NET_GetVoiceMessage(&m));
  EXPECT_EQ(m.code, NOTIFY_VOICE);
  EXPECT_NE(m.blob_data, nullptr);
  NET_FreeMessageBlob(&m);
  ASSERT_TRUE(NET_GetVoiceMessage(&m));
  EXPECT_EQ(m.code, ACTION_VOICE);
  EXPECT_FALSE(NET_GetVoiceMessage(&m));
  EXPECT_EQ(message_queue_newest, 142);
  std::vector<int> rest;
  while (NET_QueuePop(&m)) rest.push_back(m.code);
  EXPECT_EQ(rest, (std::vector<int>{ACTION_ROLL, ACTION_BUY, ACTION_BID}));
}

TEST_F(Ring, TakingVoiceOutKeepsEachLaterMessagesSendState) {
  // Across the ring's end: a message waits, then the voice, then three
  // messages in different states of sending.
  GameMessage m;
  for (int i = 0; i < 142; ++i) Post(ACTION_ROLL);
  for (int i = 0; i < 141; ++i) NET_QueuePop(&m);
  Post(NOTIFY_VOICE, SEAT_ALL);
  Post(ACTION_BID);
  Post(ACTION_BUY);
  Post(ACTION_END_TURN);
  // The voice message, second from the oldest, must be local, as one still to be sent cannot be
  // taken. The three after it get differing states, so a state that did not move with its record
  // would show.
  const std::uint8_t states[] = {NET_SEND_LOCAL, NET_SEND_LOCAL, NET_SEND_PENDING, NET_SEND_SENDING, NET_SEND_PENDING};
  int slot = message_queue_oldest;
  for (std::uint8_t state : states) {
    message_queue_state[slot] = state;
    slot = (slot + 1) % NET_QUEUE_SIZE;
  }
  ASSERT_TRUE(NET_GetVoiceMessage(&m));
  EXPECT_EQ(m.code, NOTIFY_VOICE);
  NET_FreeMessageBlob(&m);
  std::vector<std::pair<int, int>> left;
  slot = message_queue_oldest;
  for (std::size_t k = 0; k < NET_QueueCount(); ++k) {
    left.push_back({message_queue[slot].code, message_queue_state[slot]});
    slot = (slot + 1) % NET_QUEUE_SIZE;
  }
  const std::vector<std::pair<int, int>> expected = {{ACTION_ROLL, NET_SEND_LOCAL},
                                                     {ACTION_BID, NET_SEND_PENDING},
                                                     {ACTION_BUY, NET_SEND_SENDING},
                                                     {ACTION_END_TURN, NET_SEND_PENDING}};
  EXPECT_EQ(left, expected);
}

TEST_F(Ring, VoiceMessageStillToBeSentStaysInTheRing) {
  // Posting to all seats on a network makes the message pending. Taking it now would remove it
  // before it was sent.
  is_networked = 1;
  Post(NOTIFY_VOICE, SEAT_ALL);
  GameMessage m;
  EXPECT_FALSE(NET_GetVoiceMessage(&m));
  EXPECT_EQ(NET_QueueCount(), 1u);
}

TEST_F(Ring, PeersAreAnnouncedOnce) {
  EXPECT_EQ(NET_MarkPeersAnnounced(), 0);
  known_peers[3].address.kind = PEER_TCP;
  // An address alone is not enough; this flag makes the next call announce the peers. Entry 4 has
  // no address and stays unannounced.
  peers_unannounced = 1;
  EXPECT_EQ(NET_MarkPeersAnnounced(), 1);
  EXPECT_EQ(known_peers[3].announced, 1);
  EXPECT_EQ(known_peers[4].announced, 0);
  EXPECT_EQ(NET_MarkPeersAnnounced(), 0);
}

}  // namespace
