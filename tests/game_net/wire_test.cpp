// The wire form of game messages, the stream reader and the receive checks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "game/core/MessageCodes.h"
#include "net_fixture.h"

namespace {

// Tests the byte form of game messages from encoding to acceptance. Messages are encoded and
// checked field by field, hand-made bodies with false lengths are decoded, split streams are fed
// to a NetFrameReader, and senders are tried on host and client. A frame is 8 marker bytes, a
// 4-byte body length and the body: 4 single bytes, five 32-bit integers, n, n text bytes, m and m
// blob bytes, with integers low byte first. Blobs live in counted blocks that must be freed.
std::uint32_t Le32(const std::vector<std::uint8_t>& b, std::size_t at) {
  // The last byte is made unsigned before its shift; as an int, 0x80 or more would reach the sign
  // bit.
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

// The block is left unlocked and belongs to the caller, who hangs it on a message and frees it
// with NET_FreeMessageBlob.
MemBlock BlockWith(const std::string& bytes) {
  MemBlock b = GAME_BlockAlloc(bytes.size());
  std::memcpy(GAME_BlockLock(b), bytes.data(), bytes.size());
  GAME_BlockUnlock(b);
  return b;
}

std::vector<std::uint8_t> Frame(const GameMessage& m) {
  std::vector<std::uint8_t> f;
  NET_EncodeMessage(m, true, &f);
  return f;
}

using Wire = NetCore;

// n runs to the last non-zero byte, so a zero at 3 with text up to 9 still gives n = 10. A blob
// range that leaves its block is dropped whole, not clipped: offset 4 plus size 4 passes the 6
// bytes of abcdef, so m is 0.
TEST_F(Wire, EncodedFramesCarryHeaderFieldsTextUpToItsLastByteAndOnlyBlobsThatFitTheirBlock) {
  struct Case {
    const char* what;
    int last_text_byte;  // -1: no text
    int zero_inside;     // a zero byte before the last one, -1: none
    std::string blob;
    std::int32_t offset;
    std::uint32_t size;
    std::uint32_t n, m;
  } cases[] = {
      {"nothing", -1, -1, "", 0, 0, 0, 0},
      {"the whole field", 159, -1, "", 0, 0, 160, 0},
      {"a zero inside", 9, 3, "", 0, 0, 10, 0},
      {"a blob", -1, -1, "abcdef", 0, 6, 0, 6},
      {"a blob at an offset", 0, -1, "abcdef", 2, 4, 1, 4},
      {"a blob passing its block", -1, -1, "abcdef", 4, 4, 0, 0},
      {"a negative offset", -1, -1, "abcdef", -1, 2, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameMessage m = GAME_MakeMessage(NOTIFY_TEXT, SEAT_HOST, 3, 1, -2, 3, -4, 0x7FFFFFFF);
    for (int k = 0; k <= c.last_text_byte; ++k) m.text[k] = static_cast<std::uint8_t>('A' + k % 26);
    if (c.zero_inside >= 0) m.text[c.zero_inside] = 0;
    if (!c.blob.empty()) {
      m.blob = BlockWith(c.blob);
      m.blob_offset = c.offset;
      m.blob_size = c.size;
    }
    std::vector<std::uint8_t> f = Frame(m);
    // 44 is the 12-byte header, 24 fixed bytes and the two 4-byte counts. A wrong size ends the
    // test here, since the reads below rely on these offsets.
    ASSERT_EQ(f.size(), 44 + c.n + c.m);
    EXPECT_EQ(std::memcmp(f.data(), "E2t4t6r8", 8), 0);
    EXPECT_EQ(Le32(f, 8), 32 + c.n + c.m);
    EXPECT_EQ(f[12], NOTIFY_TEXT);
    EXPECT_EQ(f[13], SEAT_HOST);
    EXPECT_EQ(f[14], 3);
    EXPECT_EQ(f[15], 0);
    EXPECT_EQ(static_cast<std::int32_t>(Le32(f, 20)), -2);
    EXPECT_EQ(Le32(f, 32), 0x7FFFFFFFu);
    EXPECT_EQ(Le32(f, 36), c.n);
    EXPECT_EQ(std::memcmp(f.data() + 40, m.text, c.n), 0);
    EXPECT_EQ(Le32(f, 40 + c.n), c.m);
    if (c.m) {
      EXPECT_EQ(std::string(f.begin() + 44 + c.n, f.end()), c.blob.substr(static_cast<std::size_t>(c.offset), c.m));
    }
    NET_FreeMessageBlob(&m);
  }
  EXPECT_EQ(GAME_BlocksLive(), 0u);
}

// A body written by hand: fixed part, n and text, m and blob, truncated.
std::vector<std::uint8_t> Body(std::uint32_t n, const std::string& text, std::uint32_t m, const std::string& blob,
                               std::size_t cut = SIZE_MAX) {
  // n and m are written as given, whatever text and blob hold, so a case can claim more or fewer
  // bytes than follow.
  std::vector<std::uint8_t> b = {ACTION_CHAT, 2, SEAT_HOST, 0};
  for (std::int32_t v : {7, -1, 2, 3, 4})
    for (int k = 0; k < 4; ++k) b.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * k)));
  for (int k = 0; k < 4; ++k) b.push_back(static_cast<std::uint8_t>(n >> (8 * k)));
  b.insert(b.end(), text.begin(), text.end());
  for (int k = 0; k < 4; ++k) b.push_back(static_cast<std::uint8_t>(m >> (8 * k)));
  b.insert(b.end(), blob.begin(), blob.end());
  if (cut < b.size()) b.resize(cut);
  return b;
}

// A bad length loses what follows it but keeps what came before: the integers survive a bad n, the
// text a bad m. In "n one byte into m", 28 + 4 leaves 3 of the 35 bytes for the 4-byte m, so the
// text is refused too. An n near 2^32 would wrap a 32-bit sum: 28 + 0xFFFFFFF0 gives 12. With n =
// 200, 160 bytes are kept but all 200 are skipped to find m.
TEST_F(Wire, DecodingStopsAtTheFirstLengthThatDoesNotFitAndNeverReadsPastTheBody) {
  const std::string long_text(200, 'x');
  struct Case {
    const char* what;
    std::vector<std::uint8_t> body;
    int code;
    std::size_t text_bytes;
    std::string blob;
  } cases[] = {
      {"empty", {}, 0, 0, ""},
      {"31 bytes", Body(0, "", 0, "", 31), 0, 0, ""},
      {"the fixed part", Body(0, "", 0, ""), ACTION_CHAT, 0, ""},
      {"text and blob", Body(3, "abc", 2, "zz"), ACTION_CHAT, 3, "zz"},
      {"n past the body", Body(1000, "abc", 0, ""), ACTION_CHAT, 0, ""},
      {"n near 2^32", Body(0xFFFFFFF0u, "abc", 0, ""), ACTION_CHAT, 0, ""},
      {"m past the body", Body(3, "abc", 50, "zz"), ACTION_CHAT, 3, ""},
      {"m one byte past the body", Body(3, "abc", 3, "zz"), ACTION_CHAT, 3, ""},
      {"m short of the body's end", Body(3, "abc", 2, "zzz"), ACTION_CHAT, 3, "zz"},
      {"n one byte into m", Body(4, "abc", 0, ""), ACTION_CHAT, 0, ""},
      {"m near 2^32", Body(3, "abc", 0xFFFFFFFFu, "zz"), ACTION_CHAT, 3, ""},
      {"n above the field", Body(200, long_text, 1, "q"), ACTION_CHAT, 160, "q"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameMessage m;
    PeerAddress sender = TcpPeerAddress(4, 1234);
    NET_DecodeBody(c.body.data(), static_cast<std::uint32_t>(c.body.size()), nullptr, sender, &m);
    EXPECT_EQ(m.code, c.code);
    EXPECT_EQ(m.sender, sender);
    if (c.code) {
      EXPECT_EQ(m.from, 2);
      EXPECT_EQ(m.i0, 7);
      EXPECT_EQ(m.i1, -1);
      EXPECT_EQ(m.i4, 4);
    }
    EXPECT_EQ(NET_TextWireLength(m), c.text_bytes);
    EXPECT_EQ(m.blob_size, c.blob.size());
    if (!c.blob.empty()) {
      auto* data = static_cast<const char*>(GAME_BlockLock(m.blob));
      EXPECT_EQ(std::string(data, m.blob_size), c.blob);
      GAME_BlockUnlock(m.blob);
    }
    NET_FreeMessageBlob(&m);
  }
  EXPECT_EQ(GAME_BlocksLive(), 0u);
}

// Given the block that holds the body, the message takes it over instead of copying the blob. The
// offset 35 is 24 fixed bytes, 4 for n, 3 of text and 4 for m. The test does not release the block
// itself; freeing the message's blob does.
TEST_F(Wire, ABodyInItsOwnBlockBecomesTheBlobAtItsOffset) {
  std::vector<std::uint8_t> body = Body(3, "abc", 4, "wxyz");
  MemBlock block = GAME_BlockAlloc(body.size());
  auto* bytes = static_cast<std::uint8_t*>(GAME_BlockLock(block));
  std::memcpy(bytes, body.data(), body.size());
  GameMessage m;
  NET_DecodeBody(bytes, static_cast<std::uint32_t>(body.size()), block, PeerAddress{}, &m);
  EXPECT_EQ(m.blob, block);
  EXPECT_EQ(m.blob_offset, 35);
  EXPECT_EQ(std::string(static_cast<const char*>(m.blob_data), 4), "wxyz");
  NET_FreeMessageBlob(&m);
  EXPECT_EQ(GAME_BlocksLive(), 0u);
}

// Feeds a stream to a reader in pieces of the given sizes and collects the
// bodies read.
struct Fed {
  std::vector<std::vector<std::uint8_t>> bodies;
  bool too_long = false;
};
// The reader says where the next bytes go and how many it wants, then is told how many came. piece
// must be at least 1, or the loop would never advance. A frame left incomplete at the end adds no
// body.
Fed Feed(const std::vector<std::uint8_t>& stream, std::size_t piece) {
  Fed out;
  NetFrameReader reader;
  std::size_t at = 0;
  while (at < stream.size() && !out.too_long) {
    std::uint8_t* to;
    std::uint32_t wanted;
    reader.Where(&to, &wanted);
    std::size_t n = std::min<std::size_t>({wanted, piece, stream.size() - at});
    std::memcpy(to, stream.data() + at, n);
    at += n;
    switch (reader.Got(static_cast<std::uint32_t>(n))) {
      case NetFrameReader::BODY_READY: {
        // The body is copied before the block is taken and freed, as its bytes may lie in that
        // block. TakeBlock can also give null.
        out.bodies.emplace_back(reader.body(), reader.body() + reader.body_length());
        MemBlock b = reader.TakeBlock();
        if (b) {
          GAME_BlockUnlock(b);
          GAME_BlockFree(b);
        }
        break;
      }
      case NetFrameReader::TOO_LONG:
        out.too_long = true;
        break;
      case NetFrameReader::NEED_MORE:
        break;
    }
  }
  return out;
}

// The garbage ends with the first seven marker bytes, followed by the E of the real marker. The
// byte that breaks a match must be tried as a new start, or the first frame is lost. The stream is
// 13 + 44 + 344 + 44 = 445 bytes, and each piece size up to that must give the same three bodies.
TEST_F(Wire, TheStreamReaderFindsFramesAfterGarbageAndFalseStartsWhereverTheStreamIsSplit) {
  GameMessage small = GAME_MakeMessage(ACTION_ROLL, 1, SEAT_HOST);
  GameMessage big = GAME_MakeMessage(ACTION_CHAT, 1, SEAT_HOST, 7);
  big.blob = BlockWith(std::string(300, 'b'));
  big.blob_size = 300;
  std::vector<std::uint8_t> a = Frame(small), b = Frame(big);
  NET_FreeMessageBlob(&big);
  std::vector<std::uint8_t> stream = {'x', 'E', '2', 't', 'E', 'q', 'E', '2', 't', '4', 't', '6', 'r'};
  stream.insert(stream.end(), a.begin(), a.end());
  stream.insert(stream.end(), b.begin(), b.end());
  stream.insert(stream.end(), a.begin(), a.end());
  for (std::size_t piece = 1; piece <= stream.size(); ++piece) {
    SCOPED_TRACE(piece);
    Fed fed = Feed(stream, piece);
    ASSERT_EQ(fed.bodies.size(), 3u);
    EXPECT_EQ(fed.bodies[0], std::vector<std::uint8_t>(a.begin() + 12, a.end()));
    EXPECT_EQ(fed.bodies[1], std::vector<std::uint8_t>(b.begin() + 12, b.end()));
    EXPECT_EQ(fed.bodies[2], fed.bodies[0]);
  }
  EXPECT_EQ(GAME_BlocksLive(), 0u);
}

// No body bytes follow the header, so the length must be judged from the header alone. Besides one
// past the limit, the lengths include values that would be negative if read as signed. A length of
// 0 must give its body at once, since no later byte comes to trigger it.
TEST_F(Wire, AFrameLongerThanAnyMessageIsRefusedAndAnEmptyOneIsAnEmptyBody) {
  for (std::uint32_t length : {NET_MAX_BODY_BYTES + 1, 0x80000000u, 0xFFFFFFFFu}) {
    std::vector<std::uint8_t> stream(NET_FRAME_MAGIC, NET_FRAME_MAGIC + 8);
    for (int k = 0; k < 4; ++k) stream.push_back(static_cast<std::uint8_t>(length >> (8 * k)));
    EXPECT_TRUE(Feed(stream, 12).too_long) << length;
  }
  std::vector<std::uint8_t> empty(NET_FRAME_MAGIC, NET_FRAME_MAGIC + 8);
  empty.insert(empty.end(), 4, 0);
  Fed fed = Feed(empty, 12);
  EXPECT_FALSE(fed.too_long);
  ASSERT_EQ(fed.bodies.size(), 1u);
  EXPECT_TRUE(fed.bodies[0].empty());
}

// The host takes actions from seats but no notifications; a client takes notifications but no
// actions. The address counts as well as the claimed seat: the same NOTIFY_DICE from SEAT_HOST
// passes from host_peer and fails from other.
TEST_F(Wire, ReceivedMessagesPassOnlyFromWhoMaySendThem) {
  PeerAddress host_peer = TcpPeerAddress(0, 19991), other = TcpPeerAddress(1, 2000);
  struct Case {
    const char* what;
    int on_host;
    int code;
    std::uint8_t from, to;
    bool from_host_peer;
    bool accepted;
  } cases[] = {
      {"a client's roll", 1, ACTION_ROLL, 1, SEAT_HOST, false, true},
      {"a notification sent to the host", 1, NOTIFY_DICE, 1, SEAT_HOST, false, false},
      {"a resolve claiming no seat", 1, ACTION_RESOLVE, SEAT_UNSEATED, SEAT_HOST, false, false},
      {"a computer seat's resolve", 1, ACTION_RESOLVE, 1, SEAT_HOST, false, true},
      {"a move only the rules make", 1, ACTION_MOVE_FORWARD, 1, SEAT_HOST, false, false},
      {"the tick", 1, ACTION_TICK, 1, SEAT_HOST, false, false},
      {"an action claiming the host", 1, ACTION_ROLL, SEAT_HOST, SEAT_HOST, false, false},
      {"a seat above 7", 1, ACTION_ROLL, 1, 8, false, false},
      {"code 0", 1, 0, 1, SEAT_HOST, false, false},
      {"the host's notification", 0, NOTIFY_DICE, SEAT_HOST, SEAT_ALL, true, true},
      {"a notification from another peer", 0, NOTIFY_DICE, SEAT_HOST, SEAT_ALL, false, false},
      {"an action sent to a client", 0, ACTION_ROLL, SEAT_HOST, SEAT_ALL, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    is_host = c.on_host;
    seat_addresses[SEAT_HOST] = c.on_host ? PeerAddress{} : host_peer;
    GameMessage m = GAME_MakeMessage(c.code, c.from, c.to);
    m.sender = c.from_host_peer ? host_peer : other;
    EXPECT_EQ(NET_AcceptRemote(&m), c.accepted);
  }
}

// With peers_unannounced set, the peer marked 0 is refused and the one marked 1 is heard.
// Acceptance changes the message: the last two of its 160 text bytes become zero, one 16-bit unit,
// which leaves 79 units of text.
TEST_F(Wire, PeersNotYetAnnouncedAreNotHeardAndTextFieldsEndInATerminator) {
  PeerAddress old_peer = TcpPeerAddress(0, 3000), new_peer = TcpPeerAddress(1, 3001);
  known_peers[0] = {old_peer, 1};
  known_peers[1] = {new_peer, 0};
  peers_unannounced = 1;
  GameMessage m = GAME_MakeMessage(ACTION_CHAT, 1, SEAT_HOST);
  std::memset(m.text, 'a', sizeof m.text);
  m.sender = new_peer;
  EXPECT_FALSE(NET_AcceptRemote(&m));
  m.sender = old_peer;
  EXPECT_TRUE(NET_AcceptRemote(&m));
  EXPECT_EQ(m.text[158], 0);
  EXPECT_EQ(m.text[159], 0);
  char16_t name[100];
  EXPECT_EQ(GAME_GetMessageText(m, name, 100), 79u);

  // A board snapshot's field is a record: every byte is kept.
  is_host = 0;
  seat_addresses[SEAT_HOST] = old_peer;
  GameMessage snapshot = GAME_MakeMessage(NOTIFY_BOARD_SNAPSHOT, SEAT_HOST, SEAT_ALL);
  std::memset(snapshot.text, 0x5A, sizeof snapshot.text);
  snapshot.sender = old_peer;
  EXPECT_TRUE(NET_AcceptRemote(&snapshot));
  EXPECT_EQ(snapshot.text[159], 0x5A);
}

}  // namespace
