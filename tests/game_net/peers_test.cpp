// The peer tables: adding, dropping, counting, and the machines without a seat.
#include <gtest/gtest.h>

#include <string>

#include "game/core/MessageCodes.h"
#include "game/rules/RuleMoney.h"
#include "game/rules/Rules.h"
#include "game/core/GameState.h"
#include "net_fixture.h"

namespace {

using Peers = NetCore;

// The slot sets the port as well, so Tcp(1) is slot 1 at port 4001: two calls with one slot
// compare equal, and different slots never do.
PeerAddress Tcp(int slot) { return NET_TcpAddress(slot, {plat::kLoopbackIp, static_cast<std::uint16_t>(4000 + slot)}); }

// Empties the ring. Each blob is freed before its message is kept, so the copies are good for
// their codes and numbers only.
std::vector<GameMessage> Take() {
  std::vector<GameMessage> out;
  GameMessage m;
  while (NET_QueuePop(&m)) {
    NET_FreeMessageBlob(&m);
    out.push_back(m);
  }
  return out;
}

TEST_F(Peers, AnAddressAddedAgainDropsItsOldSeatsFirstAndAFullTableRefuses) {
  winsock_active = 1;  // a network to stay in
  is_networked = 1;
  ASSERT_EQ(NET_AddPeer(Tcp(1)), 1);
  NET_MarkPeersAnnounced();
  seat_addresses[1] = Tcp(1);
  seat_addresses[3] = Tcp(1);
  ASSERT_EQ(NET_AddPeer(Tcp(1)), 1);
  // The ring is read only now, so these two messages are all that both adds left behind, one for
  // each seat the address held.
  std::vector<GameMessage> got = Take();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].code, ACTION_DROP_SEAT);
  EXPECT_EQ(got[0].i0, 3);  // the highest first
  EXPECT_EQ(got[1].i0, 1);
  EXPECT_EQ(got[1].i2, DROP_SEAT_MACHINE_LEFT);
  int entries = 0;
  for (const KnownPeer& p : known_peers) entries += p.address == Tcp(1) ? 1 : 0;
  EXPECT_EQ(entries, 1);
  // The mark made after the first add no longer holds: the entry added again counts as new.
  EXPECT_TRUE(peers_unannounced);
  EXPECT_EQ(NET_AddPeer(PeerAddress{}), 0);
  // Tcp(1) already fills one entry, so the slots from 2 up fill the rest exactly, and the next new
  // address finds no room.
  for (int k = 2; k <= NET_KNOWN_PEERS; ++k) EXPECT_EQ(NET_AddPeer(Tcp(k)), 1);
  EXPECT_EQ(NET_AddPeer(Tcp(99)), 0);
  // The empty address is this machine's own seats: never dropped.
  seat_addresses[0] = PeerAddress{};
  NET_DropPeer(PeerAddress{});
  EXPECT_TRUE(Take().empty());
  winsock_active = 0;
}

TEST_F(Peers, TheMachinesWithoutAHumanSeatAreCountedThisOneIncluded) {
  EXPECT_EQ(RULE_CountUnseatedPeers(), 0);  // not networked
  winsock_active = 1;
  is_networked = 1;
  // Three announced peers and this machine make four at most.
  for (int k = 0; k < 3; ++k) NET_AddPeer(Tcp(k));
  NET_MarkPeersAnnounced();
  NET_AddPeer(Tcp(7));  // not announced: not counted
  host_game_state.seat_count = 3;
  struct Case {
    const char* what;
    std::uint8_t kinds[3];
    PeerAddress seats[3];
    int unseated;
  } cases[] = {
      {"nobody seated", {0, 0, 0}, {Tcp(10), Tcp(11), Tcp(12)}, 4},
      {"two remote humans", {0, 0, 2}, {Tcp(0), Tcp(2), Tcp(1)}, 2},
      {"a human on this machine", {0, 0, 0}, {PeerAddress{}, Tcp(0), Tcp(1)}, 1},
      {"every peer seated, this machine not", {0, 0, 0}, {Tcp(2), Tcp(0), Tcp(1)}, 1},
  };
  // Kind 0 counts as human. In the second case seat 2 has kind 2, so Tcp(1) stays unseated along
  // with this machine, which gives 2. In the third the empty address seats this machine and only
  // Tcp(2) is left, which gives 1.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int s = 0; s < 3; ++s) {
      host_game_state.seats[s].kind = c.kinds[s];
      seat_addresses[s] = c.seats[s];
    }
    EXPECT_EQ(RULE_CountUnseatedPeers(), c.unseated);
  }
  winsock_active = 0;
}

TEST_F(Peers, PeerAddressesCountOnlyAnnouncedPeersAfterThisMachine) {
  PeerAddress out;
  EXPECT_EQ(NET_GetPeerAddress(0, &out), 0);  // not networked
  is_networked = 1;
  winsock_active = 1;
  NET_AddPeer(Tcp(1));
  NET_MarkPeersAnnounced();
  NET_AddPeer(Tcp(2));
  // Index 0 is this machine, told by the empty address; announced peers follow from 1, so Tcp(2),
  // added after the mark, is not found at 2.
  EXPECT_EQ(NET_GetPeerAddress(0, &out), 1);
  EXPECT_TRUE(out.IsEmpty());
  EXPECT_EQ(NET_GetPeerAddress(1, &out), 1);
  EXPECT_EQ(out, Tcp(1));
  EXPECT_EQ(NET_GetPeerAddress(2, &out), 0);
  EXPECT_EQ(NET_GetPeerAddress(-1, &out), 0);
  EXPECT_EQ(NET_GetPeerAddress(61, &out), 0);
  seat_addresses[4] = Tcp(1);
  EXPECT_EQ(NET_FindSeatByAddress(Tcp(1)), 4);
  // 7 is the answer for an address that holds no seat.
  EXPECT_EQ(NET_FindSeatByAddress(Tcp(3)), 7);
  winsock_active = 0;
}

// The host's lobby as machines join and leave: what the ring holds goes to
// the rules engine.
class LeavingLobby : public NetCore {
 protected:
  void SetUp() override {
    NetCore::SetUp();
    winsock_active = 1;
    is_networked = 1;
    RULE_ResetGame(nullptr);
    // Works off what the reset queued, so that a test starts from a settled lobby.
    Handle();
  }
  void TearDown() override {
    // The flag was raised by hand, so it is lowered before the shared clean-up runs.
    winsock_active = 0;
    NetCore::TearDown();
  }
  // Handling a message may queue others, so this pops until the ring is empty; the bound of 1000
  // keeps messages that breed messages from hanging the test. The blob is freed only after the
  // rules have read it.
  static void Handle() {
    GameMessage m;
    for (int n = 0; n < 1000 && NET_QueuePop(&m); ++n) {
      if (m.to == SEAT_HOST || m.to == SEAT_ALL) RULE_HandleAction(&m);
      NET_FreeMessageBlob(&m);
    }
  }
  // Hands the request straight to the rules instead of through the ring, with the sender filled in
  // by hand; an empty address joins from this machine.
  static void Join(const PeerAddress& from, int token, const char16_t* name) {
    GameMessage m = GAME_MakeMessage(ACTION_SET_SEAT, SEAT_UNSEATED, SEAT_HOST, SEAT_ALL, 0, token, token);
    GAME_SetMessageText(&m, name);
    m.sender = from;
    RULE_HandleAction(&m);
    Handle();
  }
};

TEST_F(LeavingLobby, ASeatOfAMachineThatLeftBeforeTheStartIsFreed) {
  Join(PeerAddress{}, 0, u"Host");
  // Addresses come round every 29 joins and tokens every 5, so a returning address brings another
  // token: Tcp(1) has token 1 at first and token 5 at k = 29.
  for (int k = 0; k < 500; ++k) {
    const PeerAddress a = Tcp(1 + k % 29);
    ASSERT_EQ(NET_AddPeer(a), 1);
    Join(a, 1 + k % 5, u"Guest");
    // The host and this guest. A seat left over from an earlier round would make it 3.
    ASSERT_EQ(host_game_state.seat_count, 2) << "join " << k;
    NET_DropPeer(a);
    Handle();
  }
  EXPECT_EQ(host_game_state.seat_count, 1);
  EXPECT_EQ(std::u16string(host_game_state.seats[0].name), u"Host");
}

TEST_F(LeavingLobby, AMachineWithTwoSeatsLeavesTheOthersSeatsWithTheirMachines) {
  const PeerAddress a = Tcp(1);
  const PeerAddress b = Tcp(2);
  NET_AddPeer(a);
  NET_AddPeer(b);
  Join(PeerAddress{}, 0, u"Host");
  Join(a, 1, u"A1");
  Join(b, 2, u"B");
  Join(a, 3, u"A2");
  Join(b, 4, u"B2");
  ASSERT_EQ(host_game_state.seat_count, 5);
  NET_DropPeer(a);
  Handle();
  ASSERT_EQ(host_game_state.seat_count, 3);
  // The remaining seats close up into 0 to 2, and each address must move with its name, or a seat
  // would answer to the wrong machine.
  for (int s = 0; s < 3; ++s) {
    const std::u16string name(host_game_state.seats[s].name);
    EXPECT_EQ(seat_addresses[s], name == u"Host" ? PeerAddress{} : b) << s;
    EXPECT_NE(name.substr(0, 1), u"A");
  }
}

}  // namespace
