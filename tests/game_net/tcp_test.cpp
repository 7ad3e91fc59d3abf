// TCP on the loopback: the host with raw test clients (some of them rude),
// and a client with a raw test host.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "game/core/MessageCodes.h"
#include "game/core/ShellLink.h"
#include "platform/wstr.h"
#include "net_fixture.h"
#include "raw_peer.h"
#include "restore.h"

namespace {

class Tcp : public NetCore {
 protected:
  // Polls until done() holds or a generous number of rounds has passed; the
  // waits are for the loopback to move bytes, nothing is timed.
  template <class Done>
  bool PumpUntil(Done done, std::vector<Raw*> readers = {}) {
    for (int round = 0; round < 4000; ++round) {
      NET_PollNetwork();
      NET_FlushTcp();
      for (Raw* r : readers) r->Read();
      if (done()) return true;
      if (listen_socket != plat::kInvalidSocket) plat::SockWaitReadable(listen_socket, 1);
      else if (tcp_peers[0].socket != plat::kInvalidSocket) plat::SockWaitReadable(tcp_peers[0].socket, 1);
    }
    return false;
  }
  static int PeersKnown() {
    int n = 0;
    for (const KnownPeer& p : known_peers) n += p.address.kind != PEER_NONE;
    return n;
  }
  static int SlotOf(const PeerAddress& a) { return a.kind == PEER_TCP ? a.id : -1; }
  // Takes every message the ring holds (sending what is marked to send).
  static std::vector<GameMessage> Drain() {
    std::vector<GameMessage> out;
    GameMessage m;
    for (int k = 0; k < 1000; ++k) {
      if (NET_GetMessage(&m)) {
        NET_FreeMessageBlob(&m);
        m.blob = nullptr;
        m.blob_data = nullptr;
        out.push_back(m);
      } else if (message_queue_newest < 0) {
        break;
      }
    }
    return out;
  }
  // Pumps until this machine plays alone; the messages of the ring meanwhile.
  bool PumpUntilAlone(std::vector<GameMessage>* got) {
    const bool alone = PumpUntil([&] {
      for (const GameMessage& m : Drain()) got->push_back(m);
      return !is_networked;
    });
    for (const GameMessage& m : Drain()) got->push_back(m);
    return alone;
  }
  // A listening socket of the test's own on a free loopback port, which
  // becomes the port a client joins; invalid when it cannot listen.
  static plat::Socket RawHostListener() {
    plat::Socket listener = plat::SockOpenTcp();
    plat::SockAddress bound;
    if (!plat::SockBind(listener, {plat::kLoopbackIp, 0}) || !plat::SockListen(listener, 5) ||
        !plat::SockLocalAddress(listener, &bound))
      plat::SockClose(listener);
    tcp_port = bound.port;
    return listener;
  }
  // This machine joins a raw test host on the loopback: *listener (which the
  // test closes) and the host's end of the connection in *host. Under
  // ASSERT_NO_FATAL_FAILURE.
  static void JoinRawHost(plat::Socket* listener, Raw* host) {
    *listener = RawHostListener();
    ASSERT_NE(*listener, plat::kInvalidSocket);
    ASSERT_EQ(NET_StartNetworkFrom(u"estatory -winsock -client -ipaddress 127.0.0.1"), 1);
    host->s = plat::SockAccept(*listener, nullptr);
    ASSERT_NE(host->s, plat::kInvalidSocket);
  }
  void Host() {
    ASSERT_EQ(NET_StartNetworkFrom(u"estatory -winsock -server"), 1);
    ASSERT_TRUE(is_host);
    ASSERT_NE(tcp_port, 0);
  }
};

TEST_F(Tcp, TheHostHearsEachMachineByItsSlotAndKeepsPlayingForTheWellBehavedOneWhateverTheOthersSend) {
  Host();
  Raw good, rude;
  ASSERT_TRUE(good.Connect(tcp_port));
  ASSERT_TRUE(PumpUntil([] { return PeersKnown() == 1; }));
  ASSERT_TRUE(rude.Connect(tcp_port));
  ASSERT_TRUE(PumpUntil([] { return PeersKnown() == 2; }));
  NET_MarkPeersAnnounced();
  PeerAddress good_address = known_peers[NET_KNOWN_PEERS - 1].address;
  PeerAddress rude_address = known_peers[NET_KNOWN_PEERS - 2].address;
  ASSERT_EQ(good_address.kind, PEER_TCP);
  seat_addresses[1] = good_address;
  seat_addresses[2] = rude_address;

  struct Step {
    const char* what;
    std::vector<std::uint8_t> bytes;
    bool drops_rude;
  };
  GameMessage notice = GAME_MakeMessage(NOTIFY_DICE, SEAT_HOST, SEAT_ALL, 3, 4);
  GameMessage internal = GAME_MakeMessage(ACTION_MOVE_FORWARD, 2, SEAT_HOST, 39);
  GameMessage claim = GAME_MakeMessage(ACTION_ROLL, SEAT_HOST, SEAT_HOST);
  std::vector<std::uint8_t> garbage = {'E', 'x', 'E', '2', 0, 0, 0, 1, 2, 3, 4, 5, 6};
  std::vector<Step> steps = {
      {"garbage and a false magic", garbage, false},
      {"a notification sent to the host", RawFrame(notice), false},
      {"an action only the rules make", RawFrame(internal), false},
      {"an action claiming to be the host", RawFrame(claim), false},
      {"a body that is too short",
       [] {
         auto h = RawHeader(5);
         h.insert(h.end(), 5, 9);
         return h;
       }(),
       false},
      {"a huge length", RawHeader(0x7FFFFFF0u), true},
  };
  std::vector<std::uint8_t> negative = RawHeader(0xFFFFFFFFu);
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    rude.Send(step.bytes);
    good.Send(RawFrame(GAME_MakeMessage(ACTION_ROLL, 1, SEAT_HOST, 42)));
    std::vector<GameMessage> got;
    ASSERT_TRUE(PumpUntil(
        [&] {
          for (const GameMessage& m : Drain()) got.push_back(m);
          bool rolled = false;
          for (const GameMessage& m : got) rolled |= m.code == ACTION_ROLL;
          return rolled && (!step.drops_rude || tcp_peers[SlotOf(rude_address)].socket == plat::kInvalidSocket);
        },
        {&good}));
    // Only the good machine's roll came in, with its address; nothing of the
    // rude one's but, when it was dropped, its seat going to the computer.
    for (const GameMessage& m : got) {
      if (m.code == ACTION_ROLL) {
        EXPECT_EQ(m.sender, good_address);
        EXPECT_EQ(m.i0, 42);
      } else {
        EXPECT_TRUE(step.drops_rude);
        EXPECT_EQ(m.code, ACTION_DROP_SEAT);
        EXPECT_EQ(m.i0, 2);
      }
    }
  }
  EXPECT_TRUE(PumpUntil([&] { return rude.closed; }, {&rude}));
  EXPECT_TRUE(seat_addresses[2].IsEmpty());
  EXPECT_EQ(seat_addresses[1], good_address);

  // The game goes on for the good one: the host's notices reach it.
  NET_PostMessage(NOTIFY_TURN_START, SEAT_HOST, SEAT_ALL, 1, 0, 0, 0, nullptr, 0, nullptr);
  Drain();
  ASSERT_TRUE(PumpUntil([&] { return !good.Messages().empty(); }, {&good}));
  EXPECT_EQ(good.Messages().back().code, NOTIFY_TURN_START);
  EXPECT_EQ(GAME_BlocksLive(), 0u);
}

TEST_F(Tcp, ABroadcastReachesOnlyTheMachinesAlreadyAnnounced) {
  Host();
  Raw early, late;
  ASSERT_TRUE(early.Connect(tcp_port));
  ASSERT_TRUE(PumpUntil([] { return PeersKnown() == 1; }));
  NET_MarkPeersAnnounced();
  ASSERT_TRUE(late.Connect(tcp_port));
  ASSERT_TRUE(PumpUntil([] { return PeersKnown() == 2; }));
  ASSERT_TRUE(peers_unannounced);
  auto dice = [](const std::vector<GameMessage>& got) {
    std::vector<std::int32_t> out;
    for (const GameMessage& m : got)
      if (m.code == NOTIFY_DICE) out.push_back(m.i0);
    return out;
  };
  NET_PostMessage(NOTIFY_DICE, SEAT_HOST, SEAT_ALL, 1, 1, 0, 0, nullptr, 0, nullptr);
  Drain();
  ASSERT_TRUE(PumpUntil([&] { return dice(early.Messages()).size() == 1; }, {&early, &late}));
  // Once announced, the late machine hears the next one, and only that.
  NET_MarkPeersAnnounced();
  NET_PostMessage(NOTIFY_DICE, SEAT_HOST, SEAT_ALL, 2, 2, 0, 0, nullptr, 0, nullptr);
  Drain();
  ASSERT_TRUE(PumpUntil([&] { return dice(late.Messages()).size() == 1 && dice(early.Messages()).size() == 2; },
                        {&early, &late}));
  EXPECT_EQ(dice(early.Messages()), (std::vector<std::int32_t>{1, 2}));
  EXPECT_EQ(dice(late.Messages()), (std::vector<std::int32_t>{2}));
}

TEST_F(Tcp, AMachineThatStopsReadingIsDroppedWhileTheOthersGetEveryMessageInOrder) {
  Host();
  Raw reader, sleeper;
  ASSERT_TRUE(reader.Connect(tcp_port));
  ASSERT_TRUE(sleeper.Connect(tcp_port));
  ASSERT_TRUE(PumpUntil([] { return PeersKnown() == 2; }));
  NET_MarkPeersAnnounced();
  int sleeper_slot = -1;
  for (const KnownPeer& p : known_peers)
    if (p.address.kind == PEER_TCP) sleeper_slot = std::max(sleeper_slot, p.address.id);
  seat_addresses[3] = tcp_peers[sleeper_slot].address;

  // Far more than the socket buffers and the send bound hold.
  const int kMessages = 80;
  bool dropped = false;
  for (int k = 0; k < kMessages; ++k) {
    MemBlock blob = GAME_BlockAlloc(NET_MAX_BLOB_BYTES);
    NET_PostMessage(NOTIFY_CHAT, SEAT_HOST, SEAT_ALL, k, 0, 0, 0, nullptr, 0, blob);
    for (const GameMessage& m : Drain()) dropped |= m.code == ACTION_DROP_SEAT && m.i0 == 3;
    reader.Read();
  }
  EXPECT_TRUE(dropped);
  if (!tcp_peers[sleeper_slot].address.IsEmpty()) {
    // The slot may hold a new peer only if someone else connected.
    EXPECT_NE(tcp_peers[sleeper_slot].address, seat_addresses[3]);
  }
  ASSERT_TRUE(PumpUntil([&] { return reader.Messages().size() == static_cast<std::size_t>(kMessages); }, {&reader}));
  std::vector<GameMessage> got = reader.Messages();
  for (int k = 0; k < kMessages; ++k) EXPECT_EQ(got[static_cast<std::size_t>(k)].i0, k);
  for (const TcpPeer& p : tcp_peers) EXPECT_LE(p.out.size(), NET_TCP_SEND_BOUND);
}

// The clock of the idle limit, moved by the tests alone.
std::uint32_t fake_now = 0;
std::uint32_t FakeClock() { return fake_now; }

// The network notices shown: their text numbers and names.
std::vector<std::pair<int, std::u16string>> notices;
void RecordNotice(int text, std::int32_t, std::int32_t, std::int32_t, const char16_t* name) {
  notices.emplace_back(text, name ? name : u"");
}

// Whether the closed connection was told why, and which reason.
bool ToldRefused(Raw& r, int reason) {
  for (const GameMessage& m : r.Messages())
    if (m.code == NOTIFY_TEXT && m.i0 == NET_TEXT_REFUSED && m.i1 == reason) return true;
  return false;
}

// Machines without a seat are timed by the whole messages the host takes,
// not by bytes: one that trickles a byte now and then goes with the silent.
TEST_F(Tcp, MachinesWithoutASeatThatSendNoWholeMessagePastTheIdleLimitAreDropped) {
  Restore<std::uint32_t (*)()> clock(net_tcp_clock, FakeClock);
  fake_now = 1000;
  Host();
  // Machines holding seat 0 and seat 1 stay however silent they are.
  Raw silent, trickler, first_seat, second_seat, talker;
  std::vector<int> slots;
  for (Raw* r : {&silent, &trickler, &first_seat, &second_seat, &talker}) {
    // The seated machines from an address of their own (four to an address).
    ASSERT_TRUE(r->Connect(tcp_port, r == &first_seat || r == &second_seat ? plat::kLoopbackIp + 1 : 0));
    const int before = PeersKnown();
    ASSERT_TRUE(PumpUntil([before] { return PeersKnown() == before + 1; }));
    for (const KnownPeer& p : known_peers)
      if (p.address.kind == PEER_TCP && std::find(slots.begin(), slots.end(), p.address.id) == slots.end())
        slots.push_back(p.address.id);
  }
  ASSERT_EQ(slots.size(), 5u);
  NET_MarkPeersAnnounced();
  const struct { int seat, slot; } held[] = {{0, slots[2]}, {1, slots[3]}};
  for (const auto& h : held) seat_addresses[h.seat] = tcp_peers[h.slot].address;
  const std::uint32_t limit_ms = NET_TCP_SEATLESS_IDLE_SECONDS * 1000;
  const std::vector<std::uint8_t> header = RawHeader(NET_BODY_FIXED_BYTES);
  for (std::uint32_t at = 0; at + 20000 < limit_ms; at += 20000) {
    fake_now += 20000;
    trickler.Send({header[at / 20000]});  // a byte every 20 s, never a whole frame
    ASSERT_TRUE(PumpUntil([] { return true; }));
  }
  fake_now = 1000 + limit_ms - 1;
  talker.Send(RawFrame(GAME_MakeMessage(ACTION_CHAT, 9, SEAT_HOST, 7)));
  ASSERT_TRUE(PumpUntil([] { return NET_QueueCount() > 0; }));
  Drain();
  EXPECT_EQ(PeersKnown(), 5);
  fake_now += 1;
  ASSERT_TRUE(PumpUntil([] { return PeersKnown() == 3; }, {&silent, &trickler}));
  ASSERT_TRUE(PumpUntil([&] { return silent.closed && trickler.closed; }, {&silent, &trickler}));
  // Long after, the seats keep their machines; the talker goes in its turn.
  fake_now += 10 * limit_ms;
  ASSERT_TRUE(PumpUntil([] { return PeersKnown() == 2; }));
  for (const auto& h : held) {
    SCOPED_TRACE(h.seat);
    EXPECT_NE(tcp_peers[h.slot].socket, plat::kInvalidSocket);
    EXPECT_EQ(seat_addresses[h.seat], tcp_peers[h.slot].address);
  }
}

// One machine's flood costs the others nothing, and loses nothing of its
// own: beyond its budget for the second it is read later, the others are
// heard meanwhile; each second passed reads another second's worth.
TEST_F(Tcp, AMachineSendingBeyondItsBudgetIsReadLaterWhileTheOthersAreHeard) {
  Restore<std::uint32_t (*)()> clock(net_tcp_clock, FakeClock);
  fake_now = 1000;
  Host();
  Raw flooder, other;
  ASSERT_TRUE(flooder.Connect(tcp_port));
  ASSERT_TRUE(PumpUntil([] { return PeersKnown() == 1; }));
  ASSERT_TRUE(other.Connect(tcp_port));
  ASSERT_TRUE(PumpUntil([] { return PeersKnown() == 2; }));
  NET_MarkPeersAnnounced();
  constexpr std::uint32_t kSeconds = 3;
  constexpr std::uint32_t kFlood = kSeconds * NET_TCP_PEER_MESSAGES_PER_SECOND;
  std::vector<std::uint8_t> flood;
  for (std::uint32_t k = 0; k < kFlood; ++k) {
    const std::vector<std::uint8_t> f = RawFrame(
        GAME_MakeMessage(ACTION_CHAT, 9, SEAT_HOST, 7, 0, 1, static_cast<std::int32_t>(k)));
    flood.insert(flood.end(), f.begin(), f.end());
  }
  flooder.Send(flood);
  std::vector<std::int32_t> flooded;
  int from_other = 0;
  auto count = [&] {
    for (const GameMessage& m : Drain()) {
      if (m.code != ACTION_CHAT) continue;
      if (m.i2 == 1) flooded.push_back(m.i3);
      else ++from_other;
    }
  };
  auto pump = [&] {
    for (int k = 0; k < 50; ++k)
      PumpUntil([&] {
        count();
        return true;
      });
  };
  ASSERT_TRUE(PumpUntil([&] {
    count();
    return flooded.size() >= NET_TCP_PEER_MESSAGES_PER_SECOND;
  }));
  pump();
  EXPECT_EQ(flooded.size(), NET_TCP_PEER_MESSAGES_PER_SECOND) << "a second's budget in the first second";
  other.Send(RawFrame(GAME_MakeMessage(ACTION_CHAT, 9, SEAT_HOST, 7, 0, 2)));
  ASSERT_TRUE(PumpUntil([&] {
    count();
    return from_other == 1;
  }));
  for (std::uint32_t second = 2; second <= kSeconds; ++second) {
    fake_now += 1000;
    ASSERT_TRUE(PumpUntil([&] {
      count();
      return flooded.size() >= second * NET_TCP_PEER_MESSAGES_PER_SECOND;
    }));
    pump();
    EXPECT_EQ(flooded.size(), second * NET_TCP_PEER_MESSAGES_PER_SECOND);
  }
  // Every message came, in order, and the machine stays.
  for (std::uint32_t k = 0; k < kFlood && k < flooded.size(); ++k) ASSERT_EQ(flooded[k], static_cast<std::int32_t>(k));
  EXPECT_EQ(PeersKnown(), 2);
}

TEST_F(Tcp, AFewConnectionsAreTakenFromOneAddressAndTheRestAreToldWhy) {
  Host();
  std::vector<Raw> same(NET_TCP_PER_ADDRESS + 1);
  for (int k = 0; k < NET_TCP_PER_ADDRESS; ++k) {
    ASSERT_TRUE(same[static_cast<std::size_t>(k)].Connect(tcp_port));
    ASSERT_TRUE(PumpUntil([k] { return PeersKnown() == k + 1; }));
  }
  Raw& extra = same.back();
  ASSERT_TRUE(extra.Connect(tcp_port));
  ASSERT_TRUE(PumpUntil([&] { return extra.closed; }, {&extra}));
  EXPECT_TRUE(ToldRefused(extra, NET_REFUSED_ADDRESS));
  EXPECT_EQ(PeersKnown(), NET_TCP_PER_ADDRESS);
  // Another address is welcome, and the first one again once one of its own left.
  Raw other;
  ASSERT_TRUE(other.Connect(tcp_port, plat::kLoopbackIp + 1));
  ASSERT_TRUE(PumpUntil([] { return PeersKnown() == NET_TCP_PER_ADDRESS + 1; }));
  plat::SockClose(same[0].s);
  ASSERT_TRUE(PumpUntil([] { return PeersKnown() == NET_TCP_PER_ADDRESS; }));
  Raw again;
  ASSERT_TRUE(again.Connect(tcp_port));
  ASSERT_TRUE(PumpUntil([] { return PeersKnown() == NET_TCP_PER_ADDRESS + 1; }));
}

TEST_F(Tcp, AClientTurnedAwaySaysSoAndPlaysAlone) {
  plat::Socket listener = plat::kInvalidSocket;
  Raw host;
  ASSERT_NO_FATAL_FAILURE(JoinRawHost(&listener, &host));
  Restore<decltype(shell_link.network_notice)> notice(shell_link.network_notice, RecordNotice);
  notices.clear();
  host.Send(RawFrame(GAME_MakeMessage(NOTIFY_TEXT, SEAT_HOST, SEAT_ALL, NET_TEXT_REFUSED, NET_REFUSED_FULL)));
  plat::SockClose(host.s);
  std::vector<GameMessage> got;
  ASSERT_TRUE(PumpUntilAlone(&got));
  EXPECT_TRUE(is_host);
  EXPECT_FALSE(winsock_active);
  // The refusal, shown with the host it came from.
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].first, NET_TEXT_REFUSED);
  EXPECT_EQ(notices[0].second, u"127.0.0.1:" + plat::IntToWide(tcp_port));
  for (const GameMessage& m : got) EXPECT_FALSE(m.code == NOTIFY_TEXT && m.i0 == 71);  // not a host lost
  plat::SockClose(listener);
}

// With every slot taken, the machine without a seat that came first gives
// way to a new one; a seated machine never does.
TEST_F(Tcp, AThirtyFirstMachineTakesTheSlotOfTheOldestWithoutASeat) {
  Restore<int> per_address(net_tcp_per_address, NET_TCP_SLOTS);
  Restore<std::uint32_t (*)()> clock(net_tcp_clock, FakeClock);
  fake_now = 1000;
  Host();
  std::vector<Raw> clients(31);
  // One at a time: the listening queue holds five.
  for (int k = 0; k < 30; ++k) {
    fake_now += 10;
    ASSERT_TRUE(clients[static_cast<std::size_t>(k)].Connect(tcp_port));
    ASSERT_TRUE(PumpUntil([k] { return PeersKnown() == k + 1; }));
  }
  const int seated_slot = known_peers[NET_KNOWN_PEERS - 1].address.id;
  seat_addresses[0] = tcp_peers[seated_slot].address;  // the first to come holds a seat
  fake_now += 10;
  ASSERT_TRUE(clients[30].Connect(tcp_port));
  ASSERT_TRUE(PumpUntil([&] { return clients[1].closed; }, {&clients[1]}));
  EXPECT_EQ(PeersKnown(), 30);
  EXPECT_EQ(tcp_peers[seated_slot].address, seat_addresses[0]);
  NET_MarkPeersAnnounced();
  clients[30].Send(RawFrame(GAME_MakeMessage(ACTION_CHAT, 9, SEAT_HOST, 7)));
  std::vector<GameMessage> got;
  ASSERT_TRUE(PumpUntil(
      [&] {
        for (const GameMessage& m : Drain()) got.push_back(m);
        return !got.empty();
      },
      {&clients[30]}));
  EXPECT_EQ(got[0].code, ACTION_CHAT);
  EXPECT_FALSE(clients[30].closed);
}

TEST_F(Tcp, AClientSendsToItsHostHearsItAndBecomesAStandAloneHostWhenItGoes) {
  plat::Socket listener = RawHostListener();
  ASSERT_NE(listener, plat::kInvalidSocket);
  ASSERT_EQ(NET_StartNetworkFrom(u"estatory -winsock -client -ipaddress 127.0.0.1 -playername Ann Lee -x"), 1);
  EXPECT_FALSE(is_host);
  EXPECT_EQ(player_name, u"Ann Lee");
  EXPECT_EQ(seat_addresses[SEAT_HOST].kind, PEER_TCP);
  Raw host;
  host.s = plat::SockAccept(listener, nullptr);
  ASSERT_NE(host.s, plat::kInvalidSocket);

  NET_PostMessage(ACTION_ROLL, 0, SEAT_HOST, 5, 0, 0, 0, nullptr, 0, nullptr);
  Drain();
  ASSERT_TRUE(PumpUntil([&] { return !host.Messages().empty(); }, {&host}));
  EXPECT_EQ(host.Messages()[0].code, ACTION_ROLL);
  EXPECT_EQ(host.Messages()[0].i0, 5);

  host.Send(RawFrame(GAME_MakeMessage(NOTIFY_DICE, SEAT_HOST, SEAT_ALL, 2, 6)));
  std::vector<GameMessage> got;
  ASSERT_TRUE(PumpUntil([&] {
    for (const GameMessage& m : Drain()) got.push_back(m);
    return !got.empty();
  }));
  EXPECT_EQ(got[0].code, NOTIFY_DICE);
  EXPECT_EQ(got[0].sender, seat_addresses[SEAT_HOST]);

  Restore<decltype(shell_link.network_notice)> notice(shell_link.network_notice, RecordNotice);
  notices.clear();
  plat::SockClose(host.s);
  got.clear();
  ASSERT_TRUE(PumpUntilAlone(&got));
  EXPECT_TRUE(is_host);
  EXPECT_FALSE(winsock_active);
  int lost = 0;
  for (const GameMessage& m : got) lost += m.code == NOTIFY_TEXT && m.i0 == 71 && m.i2 == SEAT_HOST;
  EXPECT_EQ(lost, 1);
  // And said on this machine's screen.
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].first, NET_TEXT_HOST_LOST);
  plat::SockClose(listener);
}

// A client whose person is still on the set-up screens tells its host it is
// there, and the host keeps it past the idle limit of silent connections.
TEST_F(Tcp, AClientSendsKeepAlivesWhileItHoldsNoSeat) {
  Restore<std::uint32_t (*)()> clock(net_tcp_clock, FakeClock);
  fake_now = 1000;
  plat::Socket listener = plat::kInvalidSocket;
  Raw host;
  ASSERT_NO_FATAL_FAILURE(JoinRawHost(&listener, &host));
  auto ticks = [&host] {
    int n = 0;
    for (const GameMessage& m : host.Messages()) n += m.code == ACTION_TICK && m.to == SEAT_HOST;
    return n;
  };
  fake_now += NET_TCP_KEEPALIVE_SECONDS * 1000 - 1;
  ASSERT_TRUE(PumpUntil([] { return true; }, {&host}));
  EXPECT_EQ(ticks(), 0);
  for (int k = 1; k <= 3; ++k) {
    fake_now += NET_TCP_KEEPALIVE_SECONDS * 1000;
    ASSERT_TRUE(PumpUntil([&] { return ticks() == k; }, {&host})) << k;
  }
  plat::SockClose(listener);
}

TEST_F(Tcp, TheHostHearsKeepAlivesPastTheIdleLimitAndPassesThemToNobody) {
  Restore<std::uint32_t (*)()> clock(net_tcp_clock, FakeClock);
  fake_now = 1000;
  Host();
  Raw waiting, silent;
  for (Raw* r : {&waiting, &silent}) {
    ASSERT_TRUE(r->Connect(tcp_port));
    const int before = PeersKnown();
    ASSERT_TRUE(PumpUntil([before] { return PeersKnown() == before + 1; }));
  }
  NET_MarkPeersAnnounced();
  for (int k = 0; k < 4; ++k) {
    fake_now += NET_TCP_KEEPALIVE_SECONDS * 1000;
    waiting.Send(RawFrame(GAME_MakeMessage(ACTION_TICK, SEAT_ALL, SEAT_HOST)));
    ASSERT_TRUE(PumpUntil([] { return true; }, {&waiting, &silent}));
  }
  ASSERT_TRUE(PumpUntil([&] { return silent.closed; }, {&silent}));
  waiting.Read();
  EXPECT_FALSE(waiting.closed);
  EXPECT_EQ(PeersKnown(), 1);
  EXPECT_EQ(NET_QueueCount(), 0) << "a keep-alive reaches no module";
}

// A machine holding a seat that goes is said on the host's screen, with its address.
TEST_F(Tcp, AMachineWithASeatThatLeavesIsSaidOnTheHost) {
  Host();
  Raw seated, seatless;
  for (Raw* r : {&seated, &seatless}) {
    ASSERT_TRUE(r->Connect(tcp_port));
    const int before = PeersKnown();
    ASSERT_TRUE(PumpUntil([before] { return PeersKnown() == before + 1; }));
  }
  const int slot = SlotOf(known_peers[NET_KNOWN_PEERS - 1].address);
  ASSERT_GE(slot, 0);
  seat_addresses[0] = tcp_peers[slot].address;
  Restore<decltype(shell_link.network_notice)> notice(shell_link.network_notice, RecordNotice);
  notices.clear();
  plat::SockClose(seatless.s);
  ASSERT_TRUE(PumpUntil([] { return PeersKnown() == 1; }));
  EXPECT_TRUE(notices.empty()) << "a machine without a seat leaves unsaid";
  plat::SockClose(seated.s);
  ASSERT_TRUE(PumpUntil([] { return PeersKnown() == 0; }));
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].first, NET_TEXT_MACHINE_LEFT);
  EXPECT_EQ(notices[0].second.rfind(u"127.0.0.1:", 0), 0u) << plat::WideToUtf8(notices[0].second);
  Drain();
}

// A host given an address listens there alone, on the address's port.
TEST_F(Tcp, AHostGivenAnAddressListensOnThatAddressAndPort) {
  std::uint16_t port = 0;
  for (std::uint16_t p = 24001; p < 25000 && port == 0; ++p) {
    plat::Socket probe = plat::SockOpenTcp();
    if (plat::SockBind(probe, {plat::kLoopbackIp + 1, p})) port = p;
    plat::SockClose(probe);
  }
  ASSERT_NE(port, 0);
  const std::string line = "estatory -winsock -server -ipaddress 127.0.0.2:" + std::to_string(port);
  ASSERT_EQ(NET_StartNetworkFrom(std::u16string(line.begin(), line.end()).c_str()), 1);
  EXPECT_EQ(tcp_port, port);
  EXPECT_EQ(tcp_address_text, u"127.0.0.2:" + plat::IntToWide(port));
  plat::SockAddress bound;
  ASSERT_TRUE(plat::SockLocalAddress(listen_socket, &bound));
  EXPECT_EQ(bound.ip, plat::kLoopbackIp + 1);
  EXPECT_EQ(bound.port, port);
}

// A client whose host is not there says so in words.
TEST_F(Tcp, AClientThatFindsNobodyListeningSaysSo) {
  plat::Socket listener = RawHostListener();  // a free port, then nothing listens there
  ASSERT_NE(listener, plat::kInvalidSocket);
  plat::SockClose(listener);
  Restore<decltype(shell_link.network_notice)> notice(shell_link.network_notice, RecordNotice);
  notices.clear();
  EXPECT_EQ(NET_StartNetworkFrom(u"estatory -winsock -client -ipaddress 127.0.0.1"), 0);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].first, NET_TEXT_NOBODY_HOSTS);
  EXPECT_EQ(notices[0].second, u"127.0.0.1:" + plat::IntToWide(tcp_port));
}

TEST_F(Tcp, AnAddressWithAPortConnectsToThatPort) {
  // A port the option can name (1-32767) that is free here.
  plat::Socket listener = plat::kInvalidSocket;
  plat::SockAddress bound;
  for (std::uint16_t port = 23001; port < 24000 && listener == plat::kInvalidSocket; ++port) {
    listener = plat::SockOpenTcp();
    if (plat::SockBind(listener, {plat::kLoopbackIp, port})) break;
    plat::SockClose(listener);
    listener = plat::kInvalidSocket;
  }
  ASSERT_NE(listener, plat::kInvalidSocket);
  ASSERT_TRUE(plat::SockListen(listener, 5));
  ASSERT_TRUE(plat::SockLocalAddress(listener, &bound));
  tcp_port = 1;  // nothing listens there
  const std::string line = "estatory -winsock -client -ipaddress 127.0.0.1:" + std::to_string(bound.port) + " -x";
  ASSERT_EQ(NET_StartNetworkFrom(std::u16string(line.begin(), line.end()).c_str()), 1);
  EXPECT_EQ(tcp_port, bound.port);
  EXPECT_FALSE(is_host);
  Raw host;
  host.s = plat::SockAccept(listener, nullptr);
  EXPECT_NE(host.s, plat::kInvalidSocket);
  plat::SockClose(listener);
}

TEST_F(Tcp, LeavingOnPurposeClosesOnceAndSaysNothingOfAHostLost) {
  plat::Socket listener = RawHostListener();
  ASSERT_NE(listener, plat::kInvalidSocket);
  ASSERT_EQ(NET_StartNetworkFrom(u"estatory -winsock -client -ipaddress 127.0.0.1"), 1);
  Raw host;
  host.s = plat::SockAccept(listener, nullptr);
  for (int k = 0; k < 2; ++k) {
    NET_Disconnect();
    NET_Reset();
  }
  EXPECT_FALSE(is_networked);
  EXPECT_TRUE(is_host);
  for (const GameMessage& m : Drain()) EXPECT_FALSE(m.code == NOTIFY_TEXT && m.i0 == 71);
  // The host sees the connection end.
  for (int k = 0; k < 1000 && !host.closed; ++k) {
    plat::SockWaitReadable(host.s, 5);
    host.Read();
  }
  EXPECT_TRUE(host.closed);
  plat::SockClose(listener);
}

TEST_F(Tcp, AHostNameThatResolvesToNothingLeavesTheMachineUnnetworkedWithoutAWord) {
  EXPECT_EQ(NET_StartNetworkFrom(u"estatory -winsock -client -ipaddress no-such-host.invalid"), 0);
  EXPECT_TRUE(is_host);
  EXPECT_FALSE(winsock_active);
}

TEST_F(Tcp, PortsAfterAnOptionCountOnlyAbove0AsSigned16BitNumbers) {
  struct Case {
    const char16_t* text;
    bool taken;
    std::uint16_t port;
  } cases[] = {{u" 20000", true, 20000}, {u"0", false, 0},    {u"-5", false, 0}, {u"40000", false, 0},
               {u"32767", true, 32767},  {u"65537", true, 1}, {u"", false, 0},   {u"  1x", true, 1}};
  for (const Case& c : cases) {
    std::uint16_t port = 19991;
    EXPECT_EQ(NET_ReadPortAfter(c.text, 0, &port), c.taken) << std::string(c.text, c.text + 5).c_str();
    EXPECT_EQ(port, c.taken ? c.port : 19991);
  }
}

}  // namespace
