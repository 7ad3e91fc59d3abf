// The session layer on the loopback: a host and clients in one process, the
// host polled on a thread of its own while a client waits in a call.
#include "platform/session.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/bytes.h"
#include "platform/session_wire.h"

namespace {

// The host and its clients must use the same id to find each other. Its bytes are not symmetrical,
// so a change of byte order would show in the wire tests below.
const plat::Guid kApp = {{9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6}};

// Binding to port 0 lets the system pick an unused port, which is read back from the socket. The
// socket is closed before the return, so that the number is free for discovery to use.
std::uint16_t FreeUdpPort() {
  plat::Socket s = plat::SockOpenUdp();
  plat::SockBind(s, {plat::kLoopbackIp, 0});
  plat::SockAddress a;
  plat::SockLocalAddress(s, &a);
  plat::SockClose(s);
  return a.port;
}

// Gives the address of the connection named "Loopback", or an empty one if none has that name.
// Every connection offered on the way is also checked not to be an IPX one.
std::vector<std::uint8_t> LoopbackConnection(plat::Session& s) {
  std::vector<std::uint8_t> address;
  s.EnumConnections([&](const plat::SessionConnection& c) {
    EXPECT_EQ(c.name.find("IPX"), std::string::npos);
    if (c.name == "Loopback") address = c.address;
    return true;
  });
  return address;
}

// Polls the host on a thread while the test's thread is busy with a client.
class HostThread {
 public:
  explicit HostThread(plat::Session& host)
      : host_(host), thread_([this] {
          while (!stop_) {
            host_.Poll();
            std::this_thread::yield();
          }
        }) {}
  // Waits for the thread to end, so after this the test's own thread may call the host again
  // without two threads using it at once.
  ~HostThread() {
    stop_ = true;
    thread_.join();
  }

 private:
  plat::Session& host_;
  // Atomic because the test's thread sets it while the polling thread reads it.
  std::atomic<bool> stop_{false};
  // Must stay the last member: members are built in the order they are declared, and the thread
  // reads host_ and stop_ as soon as it starts.
  std::thread thread_;
};

// from and to stay 0 when no message was taken, so a test should look at result first.
struct Received {
  int result;
  std::uint32_t from = 0, to = 0;
  std::vector<std::uint8_t> bytes;
};
// The next message, polling a bounded number of times.
Received Next(plat::Session& s) {
  // The bound turns a message that never comes into SESSION_NOMESSAGES and a failed check, where
  // an endless loop would hang the test run.
  for (int k = 0; k < 20000; ++k) {
    std::uint32_t from = 0, to = 0, size = 0;
    // Asks with no buffer and a size of 0. A waiting message answers SESSION_BUFFERTOOSMALL with
    // the size it needs and stays queued, so the second call can fetch it into a buffer that fits.
    int r = s.Receive(&from, &to, nullptr, &size);
    if (r == plat::SESSION_BUFFERTOOSMALL) {
      std::vector<std::uint8_t> buffer(size);
      r = s.Receive(&from, &to, buffer.data(), &size);
      return {r, from, to, buffer};
    }
    // Only an empty queue is worth another try; any other result ends the wait at once.
    if (r != plat::SESSION_NOMESSAGES) return {r, 0, 0, {}};
    std::this_thread::yield();
  }
  return {plat::SESSION_NOMESSAGES, 0, 0, {}};
}

// Gives each test a hosted session called "table" with 30 places and its server player already
// made. Clients come from Join, which runs the host on a second thread just for the length of the
// call; afterwards the test's thread drives both ends itself.
class Sessions : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set before any session is created, so that the host and the clients of this test agree on a
    // port of their own.
    plat::SessionSetDiscoveryPort(FreeUdpPort());
    host = plat::Session::Create();
    ASSERT_EQ(host->InitializeConnection(LoopbackConnection(*host)), plat::SESSION_OK);
    ASSERT_EQ(host->Host(kApp, "table", 30), plat::SESSION_OK);
    ASSERT_EQ(host->CreatePlayer(u"H:host", true, &server), plat::SESSION_OK);
  }
  // The host is still alive here, as the fixture's members are destroyed only after TearDown.
  void TearDown() override { plat::SessionSetDiscoveryPort(0); }

  // A client that has found, joined and made its player.
  std::unique_ptr<plat::Session> Join(std::uint32_t* id) {
    auto client = plat::Session::Create();
    EXPECT_EQ(client->InitializeConnection(LoopbackConnection(*client)), plat::SESSION_OK);
    // The client's calls below wait for answers from a host in this same process, so something
    // else must poll it meanwhile. The thread ends when Join returns, which leaves the host to the
    // caller.
    HostThread polling(*host);
    std::vector<plat::SessionInfo> found;
    EXPECT_EQ(client->EnumSessions(kApp, false,
                                   [&](const plat::SessionInfo& s) {
                                     found.push_back(s);
                                     return true;
                                   }),
              plat::SESSION_OK);
    EXPECT_EQ(found.size(), 1u);
    // A failed EXPECT does not stop the function, so found[0] needs this guard. ASSERT cannot be
    // used in a function that returns a value; the null pointer lets the caller's ASSERT_TRUE stop
    // the test instead.
    if (found.empty()) return nullptr;
    EXPECT_EQ(found[0].name, "table");
    EXPECT_EQ(client->Join(found[0].instance), plat::SESSION_OK);
    EXPECT_EQ(client->CreatePlayer(u"C:guest", false, id), plat::SESSION_OK);
    return client;
  }

  std::unique_ptr<plat::Session> host;
  // The id of the host's server player, filled in by SetUp and again by a test that hosts anew.
  std::uint32_t server = 0;
};

TEST_F(Sessions, AClientFindsJoinsAndSeesTheServerPlayerAndTheHostHearsOfIt) {
  std::uint32_t id = 0;
  auto client = Join(&id);
  ASSERT_TRUE(client);
  EXPECT_NE(id, 0u);
  EXPECT_NE(id, server);
  std::uint32_t found_server = 0;
  client->EnumPlayers([&](std::uint32_t pid, const std::u16string& name, std::uint32_t flags) {
    if (flags & plat::SESSION_PLAYER_SERVER) {
      found_server = pid;
      EXPECT_EQ(name, u"H:host");
    }
    return true;
  });
  EXPECT_EQ(found_server, server);
  // The first message in the host's queue is about the guest, so the making of the server player
  // in SetUp left none there.
  Received created = Next(*host);
  ASSERT_EQ(created.result, plat::SESSION_OK);
  // Sender 0 marks a notice from the session itself; the check above shows that the guest's id is
  // not 0.
  EXPECT_EQ(created.from, 0u);
  ASSERT_EQ(created.bytes.size(), 16u);
  EXPECT_EQ(created.bytes[0], plat::SESSION_SYS_CREATEPLAYER);
  // The player's id starts at byte 8, low byte first, so comparing one byte is enough while ids
  // stay below 256.
  EXPECT_EQ(created.bytes[8], id);
}

TEST_F(Sessions, MessagesArriveWholeInOrderUpToTheLargestAndLargerOnesAreRefused) {
  std::uint32_t id = 0;
  auto client = Join(&id);
  ASSERT_TRUE(client);
  // Takes the notice of the guest's arrival off the queue, so that the next message is the first
  // one sent below.
  ASSERT_EQ(Next(*host).bytes[0], plat::SESSION_SYS_CREATEPLAYER);
  std::vector<std::uint8_t> big(60 * 1024);
  // Neighbouring bytes differ and the pattern repeats only after 256 bytes, so a lost or shifted
  // piece shows in the comparison. Byte 0 is then replaced by a tag that tells the three messages
  // apart and proves their order.
  for (std::size_t k = 0; k < big.size(); ++k) big[k] = static_cast<std::uint8_t>(k * 7);
  for (std::uint8_t tag = 0; tag < 3; ++tag) {
    big[0] = tag;
    // No HostThread runs here, so Send has to accept three messages of 61440 bytes before the test
    // starts to read from the host.
    ASSERT_EQ(client->Send(id, server, big.data(), static_cast<std::uint32_t>(big.size())), plat::SESSION_OK);
  }
  std::uint8_t small = 5;
  // Addressed to 0 and not to the server's id; the host still receives it, after the three large
  // ones.
  ASSERT_EQ(client->Send(id, 0, &small, 1), plat::SESSION_OK);
  for (std::uint8_t tag = 0; tag < 3; ++tag) {
    Received r = Next(*host);
    ASSERT_EQ(r.result, plat::SESSION_OK);
    EXPECT_EQ(r.from, id);
    big[0] = tag;
    EXPECT_EQ(r.bytes, big);
  }
  Received last = Next(*host);
  EXPECT_EQ(last.bytes, std::vector<std::uint8_t>{5});
  // One byte over the limit is refused by Send itself, and the session goes on working, as the
  // message back to the client shows.
  std::vector<std::uint8_t> too_big(plat::kSessionMaxMessage + 1);
  EXPECT_EQ(client->Send(id, server, too_big.data(), static_cast<std::uint32_t>(too_big.size())),
            plat::SESSION_SENDTOOBIG);

  // And back: the server to its client.
  ASSERT_EQ(host->Send(server, id, &small, 1), plat::SESSION_OK);
  Received back = Next(*client);
  EXPECT_EQ(back.from, server);
  EXPECT_EQ(back.to, id);
}

TEST_F(Sessions, AFullSessionIsNotListed) {
  // The table again, with room for its server player and one guest.
  host->Close();
  // The fixture's own members are reused, so server now holds the id of the new host's player and
  // the old session object is destroyed.
  host = plat::Session::Create();
  ASSERT_EQ(host->InitializeConnection(LoopbackConnection(*host)), plat::SESSION_OK);
  ASSERT_EQ(host->Host(kApp, "small", 2), plat::SESSION_OK);
  ASSERT_EQ(host->CreatePlayer(u"H:small", true, &server), plat::SESSION_OK);
  // Searches as a newcomer would, with a fresh client each time, so no earlier result can be
  // carried over. The host is polled only while the search lasts.
  auto listed = [&] {
    auto client = plat::Session::Create();
    EXPECT_EQ(client->InitializeConnection(LoopbackConnection(*client)), plat::SESSION_OK);
    HostThread polling(*host);
    std::vector<plat::SessionInfo> found;
    client->EnumSessions(kApp, false, [&](const plat::SessionInfo& s) {
      found.push_back(s);
      return true;
    });
    return found;
  };
  const std::vector<plat::SessionInfo> before = listed();
  ASSERT_EQ(before.size(), 1u);
  EXPECT_EQ(before[0].name, "small");
  // Declared outside the block below, so that the guest is still in the session when the list is
  // asked for again.
  auto guest = plat::Session::Create();
  ASSERT_EQ(guest->InitializeConnection(LoopbackConnection(*guest)), plat::SESSION_OK);
  {
    // The block ends this thread before listed() starts its own; otherwise two threads would poll
    // the same host.
    HostThread polling(*host);
    // The guest makes a search of its own before it joins, because the earlier one belonged to a
    // client that is gone. The result is not needed, as the instance is already known.
    guest->EnumSessions(kApp, false, [](const plat::SessionInfo&) { return true; });
    ASSERT_EQ(guest->Join(before[0].instance), plat::SESSION_OK);
    std::uint32_t id = 0;
    ASSERT_EQ(guest->CreatePlayer(u"C:guest", false, &id), plat::SESSION_OK);
  }
  EXPECT_TRUE(listed().empty()) << "two of two players";
}

TEST_F(Sessions, AClientMaySpeakOnlyForItsOwnPlayer) {
  std::uint32_t id = 0;
  auto client = Join(&id);
  ASSERT_TRUE(client);
  ASSERT_EQ(Next(*host).bytes[0], plat::SESSION_SYS_CREATEPLAYER);
  std::uint8_t byte = 1;
  // The client names the server's player as the sender, which is not its own, and is refused on
  // its own side. The next check then shows that nothing reached the host.
  EXPECT_EQ(client->Send(server, server, &byte, 1), plat::SESSION_INVALIDPLAYER);
  EXPECT_EQ(Next(*host).result, plat::SESSION_NOMESSAGES);
}

TEST_F(Sessions, AClientLeavingGivesTheHostADestroyAndTheHostLeavingGivesTheClientASessionLost) {
  std::uint32_t id = 0;
  auto leaving = Join(&id);
  ASSERT_TRUE(leaving);
  ASSERT_EQ(Next(*host).bytes[0], plat::SESSION_SYS_CREATEPLAYER);
  leaving->Close();
  // Closing a session that is already closed must do no harm.
  leaving->Close();
  Received gone = Next(*host);
  ASSERT_EQ(gone.result, plat::SESSION_OK);
  EXPECT_EQ(gone.bytes[0], plat::SESSION_SYS_DESTROYPLAYER);
  EXPECT_EQ(gone.bytes[8], id);

  // The host goes on after a guest has left: a second one can join, and id now holds the new
  // player's number.
  auto staying = Join(&id);
  ASSERT_TRUE(staying);
  host->Close();
  Received lost = Next(*staying);
  ASSERT_EQ(lost.result, plat::SESSION_OK);
  EXPECT_EQ(lost.bytes[0], plat::SESSION_SYS_SESSIONLOST);
  // Once only.
  EXPECT_NE(Next(*staying).result, plat::SESSION_OK);
}

TEST_F(Sessions, ReceiveKeepsAMessageItHasNoRoomForAndAStaleSessionCannotBeJoined) {
  std::uint32_t id = 0;
  auto client = Join(&id);
  ASSERT_TRUE(client);
  // Two bytes are too few for the 16 of the arrival notice. Receive then writes the needed size
  // into size and keeps the message, which Next fetches whole afterwards.
  std::uint32_t size = 2;
  std::uint8_t buffer[2];
  EXPECT_EQ(host->Receive(nullptr, nullptr, buffer, &size), plat::SESSION_BUFFERTOOSMALL);
  EXPECT_EQ(size, 16u);
  EXPECT_EQ(Next(*host).bytes.size(), 16u);

  auto stranger = plat::Session::Create();
  ASSERT_EQ(stranger->InitializeConnection(LoopbackConnection(*stranger)), plat::SESSION_OK);
  // A new id matches no hosted session. As the stranger has therefore joined nothing, making a
  // player is refused too, with a different result.
  EXPECT_EQ(stranger->Join(plat::NewGuid()), plat::SESSION_NOSESSIONS);
  std::uint32_t none = 0;
  EXPECT_EQ(stranger->CreatePlayer(u"C:x", false, &none), plat::SESSION_UNINITIALIZED);
}

}  // namespace

// The bytes of the session's frames and datagrams, read through the checked reader.
namespace {

// Drops the last n bytes of a copy, so the caller's bytes stay whole. n must not exceed the size,
// since the unsigned subtraction would wrap to a huge length.
std::vector<std::uint8_t> Cut(std::vector<std::uint8_t> bytes, std::size_t n) {
  bytes.resize(bytes.size() - n);
  return bytes;
}

}  // namespace

// Compares the writers' output with bytes spelled out by hand, because a writer and a reader with
// the same mistake would still agree with each other. Each body is then read once whole and once
// cut short.
TEST(SessionWire, TheWritersBytesAreTheWireFormatAndReadBackWhileABodyOneByteShortIsRefused) {
  const plat::Guid instance = {{1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4}};
  std::vector<std::uint8_t> hello;
  plat::SessionAppendHello(hello, {kApp, instance, plat::kSessionProtocolVersion});
  std::vector<std::uint8_t> frame;
  plat::SessionAppendFrame(frame, plat::SESSION_FRAME_HELLO, hello);
  // The frame's type and then its body's length, each in four bytes with the low one first: 16 +
  // 16 for the two ids and 4 for the version make 36.
  std::vector<std::uint8_t> expected = {1, 0, 0, 0, 36, 0, 0, 0};
  expected.insert(expected.end(), kApp.bytes, kApp.bytes + 16);
  expected.insert(expected.end(), instance.bytes, instance.bytes + 16);
  expected.insert(expected.end(), {1, 0, 0, 0});
  EXPECT_EQ(frame, expected);

  std::vector<std::uint8_t> reply;
  plat::SessionAppendReply(reply, kApp, {instance, 0x1234, 2, 30, "table"});
  std::vector<std::uint8_t> expected_reply = {'E', 'S', 'R', '1'};
  expected_reply.insert(expected_reply.end(), kApp.bytes, kApp.bytes + 16);
  expected_reply.insert(expected_reply.end(), instance.bytes, instance.bytes + 16);
  // Port 0x1234 goes low byte first as 34 12, then 2 players and a maximum of 30 in four bytes
  // each, then the name's length in two bytes and its letters with no closing zero.
  expected_reply.insert(expected_reply.end(), {0x34, 0x12, 2, 0, 0, 0, 30, 0, 0, 0, 5, 0, 't', 'a', 'b', 'l', 'e'});
  EXPECT_EQ(reply, expected_reply);

  // The body of a create has four bytes ahead of the name, so the name is appended to a buffer
  // that already holds them.
  std::vector<std::uint8_t> create = {0, 0, 0, 0};
  plat::SessionAppendName(create, u"C:guest");
  const std::vector<std::uint8_t> data = {2, 0, 0, 0, 0, 0, 0, 0, 'x', 'y'};
  const std::vector<std::uint8_t> created = {3, 0, 0, 0, 1, 0, 0, 0, 7, 0, 0, 0};
  std::vector<std::uint8_t> query;
  plat::SessionAppendQuery(query, kApp);

  struct Row {
    const char* body;
    std::vector<std::uint8_t> bytes;
    // Usually 1. The payload of a data body runs to the body's end, so with one byte missing it is
    // still well formed; taking 3 of its 10 bytes leaves 7, fewer than the 8 that from and to
    // need.
    std::size_t cut;  // the bytes the reading needs beyond the cut body
    std::function<bool(const std::vector<std::uint8_t>&)> read;
  };
  const Row rows[] = {
      {"hello", hello, 1,
       [&](const std::vector<std::uint8_t>& b) {
         plat::SessionHello h;
         return plat::SessionReadHello(b.data(), b.size(), &h) && h.app == kApp && h.instance == instance &&
                h.version == plat::kSessionProtocolVersion;
       }},
      {"create", create, 1,
       [](const std::vector<std::uint8_t>& b) {
         std::u16string name;
         return plat::SessionReadCreate(b.data(), b.size(), &name) && name == u"C:guest";
       }},
      {"data", data, 3,
       [](const std::vector<std::uint8_t>& b) {
         plat::SessionData d;
         return plat::SessionReadData(b.data(), b.size(), &d) && d.from == 2 && d.to == 0 &&
                std::string(d.bytes, d.bytes + d.size) == "xy";
       }},
      {"word",
       {7, 0, 0, 0},
       1,
       [](const std::vector<std::uint8_t>& b) {
         std::uint32_t v = 0;
         return plat::SessionReadWord(b.data(), b.size(), &v) && v == 7;
       }},
      {"created player", created, 1,
       [](const std::vector<std::uint8_t>& b) {
         plat::SessionSystemMessage m;
         return plat::SessionReadSystemMessage(b.data(), b.size(), &m) && m.names_player && m.player == 7;
       }},
      {"reply", reply, 1,
       [&](const std::vector<std::uint8_t>& b) {
         plat::SessionReply r;
         return plat::SessionReadReply(b.data(), b.size(), kApp, &r) && r.instance == instance && r.port == 0x1234 &&
                r.players == 2 && r.max_players == 30 && r.name == "table";
       }},
      {"query", query, 1,
       [](const std::vector<std::uint8_t>& b) { return plat::SessionReadQuery(b.data(), b.size(), kApp); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.body);
    EXPECT_TRUE(row.read(row.bytes));
    EXPECT_FALSE(row.read(Cut(row.bytes, row.cut)));
  }
}

TEST(SessionWire, APlayerListKeepsThePlayersBeforeOneThatDoesNotFitAndFramesSplitOnlyWhenWhole) {
  std::vector<std::uint8_t> players;
  plat::SessionAppendPlayers(players, {{1, plat::SESSION_PLAYER_SERVER, u"H:host"}, {2, 0, u"C:guest"}});
  std::vector<plat::SessionPlayerEntry> list;
  ASSERT_TRUE(plat::SessionReadPlayers(players.data(), players.size(), &list));
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1].name, u"C:guest");
  // Only the last letter of the second name is damaged, so the reading still succeeds with the
  // first player. The list held two entries before and holds one now, so the reader starts it
  // afresh each time.
  const std::vector<std::uint8_t> broken = Cut(players, 1);
  ASSERT_TRUE(plat::SessionReadPlayers(broken.data(), broken.size(), &list));
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].name, u"H:host");
  EXPECT_EQ(list[0].flags, plat::SESSION_PLAYER_SERVER);
  // Three bytes do not even hold the four-byte count at the front, so this is a failure and not a
  // short list.
  EXPECT_FALSE(plat::SessionReadPlayers(players.data(), 3, &list));
  // A name longer than a player's name may be ends the list there.
  std::vector<std::uint8_t> long_name = {1, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x01};
  // The length bytes 00 01 mean 256 characters, and 256 x 2 bytes are really there. The entry is
  // thus refused for its length, not for missing bytes.
  long_name.resize(long_name.size() + 512, 'a');
  ASSERT_TRUE(plat::SessionReadPlayers(long_name.data(), long_name.size(), &list));
  EXPECT_TRUE(list.empty());

  std::vector<std::uint8_t> stream;
  plat::SessionAppendFrame(stream, plat::SESSION_FRAME_PLAYERS, players);
  plat::SessionAppendFrame(stream, plat::SESSION_FRAME_PING, {});
  // Tries every possible length of a partly received stream, from nothing to both frames.
  for (std::size_t have = 0; have <= stream.size(); ++have) {
    std::size_t at = 0;
    int frames = 0;
    plat::SessionFrame frame;
    while (plat::SessionNextFrame(stream.data(), have, &at, &frame) == plat::SessionSplit::FRAME) ++frames;
    // The ping has no body, so its frame is just a header and the first frame ends that many bytes
    // before the stream does. Any length from there up to one byte short of the end holds one
    // whole frame.
    const int whole = have >= stream.size() ? 2 : have >= stream.size() - plat::kSessionFrameHeader ? 1 : 0;
    EXPECT_EQ(frames, whole) << have << " bytes";
    // The position moves past whole frames only, so the bytes of an unfinished one are kept for
    // the next try.
    EXPECT_EQ(at, whole == 0 ? 0 : whole == 1 ? players.size() + plat::kSessionFrameHeader : stream.size());
  }
  std::vector<std::uint8_t> too_long;
  plat::AppendLE32(too_long, plat::SESSION_FRAME_DATA);
  // A length one over the limit is refused from the header alone, without waiting for a body, and
  // the position stays where it was.
  plat::AppendLE32(too_long, plat::kSessionMaxFrame + 1);
  std::size_t at = 0;
  plat::SessionFrame frame;
  EXPECT_EQ(plat::SessionNextFrame(too_long.data(), too_long.size(), &at, &frame), plat::SessionSplit::TOO_LONG);
  EXPECT_EQ(at, 0u);
}

TEST(SessionWire, AReplyIsTakenOnlyForTheAppOfASessionWithRoom) {
  // The bytes not given are zero, so this id differs from kApp in its first byte already.
  const plat::Guid other = {{1}};
  struct Row {
    const char* reply;
    plat::Guid app;
    std::uint32_t players, max_players;
    bool taken;
  };
  const Row rows[] = {
      {"room", kApp, 29, 30, true},
      {"full", kApp, 30, 30, false},
      {"another game", other, 1, 30, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.reply);
    std::vector<std::uint8_t> bytes;
    // The reply carries the row's app but is read for kApp below. 29 of 30 leaves a place, 30 of
    // 30 does not, and the last row has room but belongs to another app.
    plat::SessionAppendReply(bytes, row.app, {{}, 1, row.players, row.max_players, "t"});
    plat::SessionReply r;
    EXPECT_EQ(plat::SessionReadReply(bytes.data(), bytes.size(), kApp, &r), row.taken);
  }
}
