// The host's rules engine over the loopback: machines of the test's own take
// seats and leave at once, rename themselves, relay broadcasts, flood chat
// and refused actions, and come back for their seats; the host machine's
// seats and clock are the rules harness's.
#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>

#include "game/core/MessageCodes.h"
#include "game/core/MessageViews.h"
#include "game/rules/RulePending.h"
#include "game/rules/RuleSeats.h"
#include "net_fixture.h"
#include "raw_peer.h"
#include "restore.h"
#include "rules_harness.h"

namespace {

std::uint32_t tcp_now = 1000;
std::uint32_t TcpClock() { return tcp_now; }

constexpr int TEXT_SEAT_INVALID = 1;

class HostRules : public NetCore {
 protected:
  void SetUp() override {
    NetCore::SetUp();
    tcp_now = 1000;
    saved_clock = net_tcp_clock;
    net_tcp_clock = TcpClock;
    // The harness resets the ring (and with it the transports) first.
    host = std::make_unique<rules_test::RulesHost>(7);
    ASSERT_EQ(NET_StartNetworkFrom(u"estatory -winsock -server"), 1);
  }
  void TearDown() override {
    host.reset();
    net_tcp_clock = saved_clock;
    NetCore::TearDown();
  }

  static int PeersKnown() {
    int n = 0;
    for (const KnownPeer& p : known_peers) n += p.address.kind != PEER_NONE;
    return n;
  }
  // The host's address of the connection.
  static PeerAddress AddressOf(const Raw& r) {
    plat::SockAddress local;
    if (!plat::SockLocalAddress(r.s, &local)) return PeerAddress{};
    for (const TcpPeer& p : tcp_peers)
      if (p.socket != plat::kInvalidSocket && plat::SockAddressFromBytes(p.address.socket_address).port == local.port)
        return p.address;
    return PeerAddress{};
  }
  static bool Open(const PeerAddress& a) {
    return a.kind == PEER_TCP && tcp_peers[a.id].socket != plat::kInvalidSocket && tcp_peers[a.id].address == a;
  }
  // Rounds of the host's pump (its ring handled by the rules) and the
  // readers' reads until done() holds; the waits are for the loopback to
  // move bytes, nothing is timed.
  template <class Done>
  bool Serve(Done done, std::vector<Raw*> readers = {}, int rounds = 4000) {
    for (int round = 0; round < rounds; ++round) {
      host->Pump();
      NET_FlushTcp();
      for (Raw* r : readers) r->Read();
      if (done()) return true;
      plat::SockWaitReadable(listen_socket, 1);
    }
    return false;
  }
  void ServeRounds(int rounds, std::vector<Raw*> readers = {}) {
    Serve([] { return false; }, readers, rounds);
  }
  // The machine connects (from the address) and is announced.
  void Join(Raw& r, std::uint32_t from = 0) {
    const int before = PeersKnown();
    ASSERT_TRUE(r.Connect(tcp_port, from));
    ASSERT_TRUE(Serve([&] { return PeersKnown() == before + 1; }));
    NET_MarkPeersAnnounced();
  }
  // A started game of SEATS seats; the machine plays seat SEAT.
  void Seat(Raw& r, int seat, std::uint32_t from = 0) {
    Join(r, from);
    seat_addresses[seat] = AddressOf(r);
    ASSERT_EQ(seat_addresses[seat].kind, PEER_TCP);
  }
  static GameMessage SetSeat(int seat, const char16_t* name, int token = 0) {
    GameMessage m = GAME_Make(SEAT_UNSEATED, SEAT_HOST, ActionSetSeat{.seat = seat, .token = token, .colour = token});
    GAME_SetMessageText(&m, name);
    return m;
  }
  static std::vector<std::uint8_t> WithBlob(GameMessage m, std::uint32_t size) {
    m.blob = GAME_BlockAlloc(size);
    m.blob_size = size;
    std::vector<std::uint8_t> f = RawFrame(m);
    GAME_BlockFree(m.blob);
    return f;
  }
  static int Count(Raw& r, int code) {
    int n = 0;
    for (const GameMessage& m : r.Messages()) n += m.code == code;
    return n;
  }

  std::unique_ptr<rules_test::RulesHost> host;
  std::uint32_t (*saved_clock)() = nullptr;
};

// Each request reaches the ring, and its connection's close is seen, before
// the rules take the request: the seat would belong to no machine.
TEST_F(HostRules, SeatRequestsWhoseConnectionsCloseAtOnceLeaveNoSeatAndAPersonThenJoins) {
  for (int k = 0; k < 100; ++k) {
    SCOPED_TRACE(k);
    Raw ghost;
    ASSERT_NO_FATAL_FAILURE(Join(ghost));
    ghost.Send(RawFrame(SetSeat(SEAT_ALL, u"Ghost", k % 6)));
    plat::SockClose(ghost.s);
    ghost.s = plat::kInvalidSocket;
    for (int round = 0; round < 4000 && PeersKnown() > 0; ++round) {
      NET_PollNetwork();
      plat::SockWaitReadable(listen_socket, 1);
    }
    ASSERT_EQ(PeersKnown(), 0);
    ServeRounds(3);
    ASSERT_EQ(host_game_state.seat_count, 0);
  }
  Raw person;
  ASSERT_NO_FATAL_FAILURE(Join(person));
  person.Send(RawFrame(SetSeat(SEAT_ALL, u"Ann", 2)));
  ASSERT_TRUE(Serve([] { return host_game_state.seat_count == 1; }));
  EXPECT_EQ(std::u16string(host_game_state.seats[0].name), u"Ann");
  EXPECT_EQ(seat_addresses[0], AddressOf(person));
}

// A rename at a roll prompt is held to the names of the other seats, as a
// new seat is.
TEST_F(HostRules, ASeatRenamesItselfOnlyToANameNoOtherSeatHas) {
  host->StartGame(3, rules_test::TestRules());
  Raw client;
  ASSERT_NO_FATAL_FAILURE(Seat(client, 1));
  auto name = [](int seat) { return std::u16string(host_game_state.seats[seat].name); };
  const std::u16string first = name(0), own = name(1), third = name(2);
  const struct {
    std::u16string asked, kept;
  } cases[] = {
      {first, own},   {third, own}, {u"Bo", u"Bo"}, {u"Bo", u"Bo"},  // its own name again
      {first, u"Bo"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.asked.begin(), c.asked.end()));
    ASSERT_EQ(rules_test::TopType(), PENDING_ROLL);
    host->ClearNotes();
    client.Send(RawFrame(SetSeat(1, c.asked.c_str())));
    auto refusal = [&] {
      for (const GameMessage* m : host->Notes(NOTIFY_TEXT))
        if (m->i0 == TEXT_SEAT_INVALID) return true;
      return false;
    };
    ASSERT_TRUE(Serve([&] { return refusal() || host->Count(NOTIFY_SEAT_INFO) > 0; }));
    EXPECT_EQ(name(1), c.kept);
    const bool refused = c.kept != c.asked;
    EXPECT_EQ(refused, refusal());
    EXPECT_EQ(refused, host->Count(NOTIFY_SEAT_INFO) == 0);
  }
  EXPECT_EQ(name(0), first);
  EXPECT_EQ(name(2), third);
}

// Four machines without a seat flood the broadcasts, each within its
// budget: nothing of theirs goes on, and the seated machine that does not
// read meanwhile keeps its seat.
TEST_F(HostRules, BroadcastsOfMachinesWithoutASeatGoNowhereAndDropNoSeatedMachine) {
  host->StartGame(2, rules_test::TestRules());
  Raw seated;
  ASSERT_NO_FATAL_FAILURE(Seat(seated, 1, plat::kLoopbackIp + 1));
  std::vector<Raw> strangers(4);
  for (Raw& s : strangers) ASSERT_NO_FATAL_FAILURE(Join(s));
  const PeerAddress seated_address = seat_addresses[1];
  const std::vector<std::uint8_t> broadcast = WithBlob(GAME_MakeMessage(ACTION_BROADCAST_1, SEAT_UNSEATED, SEAT_HOST),
                                                       NET_MAX_BLOB_BYTES);
  for (int second = 0; second < 20; ++second) {
    tcp_now += 1000;
    for (Raw& s : strangers)
      for (int k = 0; k < 4; ++k) s.Send(broadcast);
    ServeRounds(40);
    ASSERT_TRUE(Open(seated_address)) << "second " << second;
  }
  EXPECT_EQ(seat_addresses[1], seated_address);
  EXPECT_EQ(host->Count(NOTIFY_BROADCAST_1), 0);
  EXPECT_EQ(host_game_state.seats[1].kind, SEAT_KIND_HUMAN);
}

// A seated machine's broadcast reaches every other machine: what the host
// relays for it in a second is within the one budget of its connection, and
// nothing of it is lost as the seconds pass.
TEST_F(HostRules, ASeatedMachinesBroadcastsCostItWhatTheyCostEveryReceiver) {
  host->StartGame(3, rules_test::TestRules());
  Raw sender, first, second;
  ASSERT_NO_FATAL_FAILURE(Seat(sender, 1));
  ASSERT_NO_FATAL_FAILURE(Seat(first, 2));
  ASSERT_NO_FATAL_FAILURE(Join(second));
  constexpr int kBroadcasts = 12;
  constexpr int kReceivers = 2;
  const std::vector<std::uint8_t> broadcast = WithBlob(GAME_MakeMessage(ACTION_BROADCAST_2, 1, SEAT_HOST),
                                                       NET_MAX_BLOB_BYTES);
  for (int k = 0; k < kBroadcasts; ++k) sender.Send(broadcast);
  ServeRounds(200, {&first, &second});
  const auto got = static_cast<std::uint64_t>(Count(first, NOTIFY_BROADCAST_2));
  EXPECT_EQ(got, static_cast<std::uint64_t>(Count(second, NOTIFY_BROADCAST_2)));
  const std::uint64_t cost = std::uint64_t{kReceivers} * broadcast.size();
  EXPECT_GE(got, 1u);
  EXPECT_LE(got * cost, NET_TCP_PEER_BYTES_PER_SECOND + cost) << got << " relayed in a second";
  for (int s = 0; s < 2 * kBroadcasts && Count(first, NOTIFY_BROADCAST_2) < kBroadcasts; ++s) {
    tcp_now += 1000;
    ServeRounds(100, {&first, &second});
  }
  EXPECT_EQ(Count(first, NOTIFY_BROADCAST_2), kBroadcasts);
  EXPECT_EQ(Count(second, NOTIFY_BROADCAST_2), kBroadcasts);
}

// A seat's machine floods chat and rolls out of turn for ten seconds: the
// other machine hears a few of the lines and refusals, and the dice of the
// seat whose turn it is come to it as soon as without the flood.
TEST_F(HostRules, ASeatsChatAndRefusalFloodKeepsTheOthersDiceComing) {
  host->StartGame(3, rules_test::TestRules());
  Raw flooder, other;
  ASSERT_NO_FATAL_FAILURE(Seat(flooder, 1));
  ASSERT_NO_FATAL_FAILURE(Seat(other, 2, plat::kLoopbackIp + 1));
  ASSERT_EQ(host_game_state.current_seat, 0);
  // What the other machine hears of a roll of seat 0: the messages up to its dice.
  auto messages_to_dice = [&](int dice_before) {
    const std::vector<GameMessage> got = other.Messages();
    int dice = 0;
    for (std::size_t k = 0; k < got.size(); ++k)
      if (got[k].code == NOTIFY_DICE && ++dice > dice_before) return static_cast<int>(k);
    return -1;
  };
  std::vector<std::uint8_t> chat = WithBlob(GAME_Make(1, SEAT_HOST, ActionChat{.target = SEAT_ALL}),
                                            2 * static_cast<std::uint32_t>(sizeof u"flood"));
  std::vector<std::uint8_t> roll = RawFrame(GAME_MakeMessage(ACTION_ROLL, 1, SEAT_HOST));
  for (int second = 0; second < 10; ++second) {
    for (int k = 0; k < 200; ++k) flooder.Send(chat);
    for (int k = 0; k < 120; ++k) flooder.Send(roll);
    tcp_now += 1000;
    host->Tick();
    ServeRounds(60, {&other});
  }
  const std::size_t heard = other.Messages().size();
  const int chats = Count(other, NOTIFY_CHAT);
  const int refusals = Count(other, NOTIFY_ACTION_RESULT);
  EXPECT_GT(chats, 0);
  EXPECT_LE(chats, 40) << "chat lines of 2000 passed on";
  EXPECT_GT(refusals, 0);
  EXPECT_LE(refusals, 70) << "refusals of 1200 said";
  // Seat 0 rolls while the flood is still being read.
  for (int k = 0; k < 200; ++k) flooder.Send(roll);
  const int dice_before = Count(other, NOTIFY_DICE);
  host->Post(ACTION_ROLL, 0);
  ASSERT_TRUE(Serve([&] { return messages_to_dice(dice_before) >= 0; }, {&other}));
  EXPECT_LE(static_cast<std::size_t>(messages_to_dice(dice_before)) - heard, 20u);
}

// A machine that left a running game comes back under its seat's name: the
// seat that went to a computer player is its again at the next roll prompt,
// and its rolls count for the seat.
struct TakeBackCase {
  const char* what;
  bool own_name;  // the seat's name, else another
  bool take_over_rule;
  bool at_roll;  // asked at a roll prompt, else during a move
  bool handed;
};

class TakeBack : public HostRules, public ::testing::WithParamInterface<TakeBackCase> {};

TEST_P(TakeBack, ByTheSeatsNameUnderTheTakeOverRule) {
  const TakeBackCase& c = GetParam();
  HouseRules rules = rules_test::TestRules();
  rules.take_over = c.take_over_rule ? 1 : 0;
  host->StartGame(2, rules);
  const std::u16string seat_name(host_game_state.seats[1].name);
  {
    Raw gone;
    ASSERT_NO_FATAL_FAILURE(Seat(gone, 1));
  }
  ASSERT_TRUE(Serve([] { return host_game_state.seats[1].kind != SEAT_KIND_HUMAN; }));
  ASSERT_TRUE(seat_addresses[1].IsEmpty());
  Raw back;
  ASSERT_NO_FATAL_FAILURE(Join(back));
  if (!c.at_roll) {
    host->Post(ACTION_ROLL, RULE_CurrentSeat());
    ASSERT_TRUE(Serve([] { return rules_test::TopType() != PENDING_ROLL; }));
  }
  back.Send(RawFrame(SetSeat(1, c.own_name ? seat_name.c_str() : u"Seat Z")));
  ServeRounds(30);
  if (!c.at_roll) {
    EXPECT_TRUE(seat_addresses[1].IsEmpty()) << "not during a move";
    // The next turn's roll prompt.
    host_game_state.current_seat = 1;
    host_game_state.pending_depth = 0;
    RULE_PushPending(PENDING_ROLL, 0, 0, 0);
    host->Tick();
    ServeRounds(3);
  }
  EXPECT_EQ(seat_addresses[1] == AddressOf(back), c.handed);
  EXPECT_EQ(host_game_state.seats[1].kind == SEAT_KIND_HUMAN, c.handed);
  EXPECT_EQ(std::u16string(host_game_state.seats[1].name), seat_name);
  if (!c.handed) return;
  host_game_state.current_seat = 1;
  host_game_state.pending_depth = 0;
  RULE_PushPending(PENDING_ROLL, 0, 0, 0);
  const int dice = host->Count(NOTIFY_DICE);
  back.Send(RawFrame(GAME_MakeMessage(ACTION_ROLL, 1, SEAT_HOST)));
  ASSERT_TRUE(Serve([&] { return host->Count(NOTIFY_DICE) > dice; }));
}

INSTANTIATE_TEST_SUITE_P(Cases, TakeBack,
                         ::testing::Values(TakeBackCase{"at a roll prompt", true, true, true, true},
                                           TakeBackCase{"during a move, at the next prompt", true, true, false, true},
                                           TakeBackCase{"under another name", false, true, true, false},
                                           TakeBackCase{"without the take-over rule", true, false, true, false}),
                         [](const auto& info) {
                           std::string name;
                           for (const char* p = info.param.what; *p; ++p)
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return name;
                         });

}  // namespace
