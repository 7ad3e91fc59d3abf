// Voice through the game: the host relays a machine's voice block to all,
// naming the machine by the address its transport received the block from,
// and every machine plays it on that machine's talker stream.
#include <cstring>

#include "TrevLib/L_Memory.h"
#include "TrevLib/L_Voice.h"
#include "game_fixture.h"
#include "platform/audio.h"
#include "platform/riff.h"

namespace {

void Record(std::vector<std::uint8_t>* b, const char* tag, const std::vector<std::uint8_t>& data) {
  b->insert(b->end(), tag, tag + 4);
  const std::size_t at = b->size();
  b->resize(at + 4);
  plat::PutLE32(b->data() + at, static_cast<std::uint32_t>(data.size()));
  b->insert(b->end(), data.begin(), data.end());
}

// "CHAT" with the GSM 6.10 format at 11025 Hz.
std::vector<std::uint8_t> ChatPacket() {
  std::vector<std::uint8_t> fmt(20, 0);
  plat::PutLE16(fmt.data(), 49);
  plat::PutLE16(fmt.data() + 2, 1);
  plat::PutLE32(fmt.data() + 4, 11025);
  plat::PutLE32(fmt.data() + 8, 2239);
  plat::PutLE16(fmt.data() + 12, 65);
  plat::PutLE16(fmt.data() + 16, 2);
  plat::PutLE16(fmt.data() + 18, 320);
  std::vector<std::uint8_t> sub, out;
  Record(&sub, "fmt ", fmt);
  Record(&sub, "dims", std::vector<std::uint8_t>(4, 0));
  Record(&sub, "volm", {100, 0, 0, 0});
  Record(&out, "CHAT", sub);
  return out;
}

PeerAddress TcpPeer(std::uint8_t last, std::uint16_t port) {
  PeerAddress a;
  a.kind = PEER_TCP;
  a.id = last;
  const std::uint8_t sa[8] = {2, 0,   static_cast<std::uint8_t>(port >> 8), static_cast<std::uint8_t>(port), 10, 0,
                              0, last};
  std::memcpy(a.socket_address, sa, sizeof sa);
  return a;
}

class VoiceRelay : public GameCore {
 protected:
  void SetUp() override {
    GameCore::SetUp();
    LI_MEMORY_InitSystem();
    plat::ForceNullSoundDevice(true);
    LI_SOUND_InitSystem();
    is_host = 1;
  }
  void TearDown() override {
    LE_VOICE_StopAllPlayback();
    LI_SOUND_RemoveSystem();
    plat::ForceNullSoundDevice(false);
    LI_MEMORY_RemoveSystem();
    GameCore::TearDown();
  }
  // A voice action as the transport queues it: its sender filled in.
  static void Arrive(const std::vector<std::uint8_t>& packet, const PeerAddress& from, std::int32_t claimed_i3) {
    GameMessage m = GAME_MakeMessage(ACTION_VOICE, SEAT_UNSEATED, SEAT_HOST, SEAT_ALL, 0, 0, claimed_i3);
    m.sender = from;
    m.blob = GAME_BlockAlloc(packet.size());
    std::memcpy(GAME_BlockLock(m.blob), packet.data(), packet.size());
    GAME_BlockUnlock(m.blob);
    m.blob_size = static_cast<std::uint32_t>(packet.size());
    ASSERT_TRUE(NET_QueueMessage(&m));
  }
  static int TalkerOf(std::int32_t sender) {
    int n = 0;
    for (const LE_VOICE_Talker& t : voice_endpoint.talkers) n += t.stream != nullptr && t.sender == sender;
    return n;
  }
};

TEST_F(VoiceRelay, TheHostNamesTheTalkerByTheTransportsAddress) {
  const std::vector<std::uint8_t> chat = ChatPacket();
  // Voice is relayed from a machine that plays a seat.
  host_game_state.seat_count = 1;
  NET_SetSeatAddress(0, TcpPeer(5, 2000));
  Arrive(chat, TcpPeer(5, 2000), 12345);  // the i3 a peer put in is not believed
  GAME_PumpStep(kNow);                    // the host relays
  ASSERT_EQ(NET_QueueCount(), 1u);
  const GameMessage& relayed = message_queue[message_queue_oldest];
  EXPECT_EQ(relayed.code, NOTIFY_VOICE);
  EXPECT_EQ(relayed.from, SEAT_HOST);
  EXPECT_EQ(relayed.to, SEAT_ALL);
  EXPECT_EQ(relayed.i1, SEAT_UNSEATED);
  const std::uint8_t ip[4] = {10, 0, 0, 5};
  const auto peer5 = static_cast<std::int32_t>(plat::GetLE32(ip));
  EXPECT_EQ(relayed.i3, peer5);
  EXPECT_EQ(relayed.blob_size, chat.size());
  GAME_PumpStep(kNow);  // every machine plays it
  EXPECT_EQ(TalkerOf(peer5), 1);
  EXPECT_EQ(TalkerOf(12345), 0);

  // Another machine's stop does not end this talker; its own does.
  std::vector<std::uint8_t> stop;
  Record(&stop, "STOP", {});
  Arrive(stop, TcpPeer(6, 2000), peer5);
  GAME_PumpStep(kNow);
  GAME_PumpStep(kNow);
  EXPECT_EQ(TalkerOf(peer5), 1);
  Arrive(stop, TcpPeer(5, 2000), 0);
  GAME_PumpStep(kNow);
  GAME_PumpStep(kNow);
  EXPECT_EQ(TalkerOf(peer5), 0);
}

}  // namespace
