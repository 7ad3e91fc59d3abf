// The session layer on the loopback: a host and clients in one process, the
// host polled on a thread of its own while a client waits in a call.
#include "platform/session.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

const plat::Guid kApp = {{9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6}};

std::uint16_t FreeUdpPort() {
  plat::Socket s = plat::SockOpenUdp();
  plat::SockBind(s, {plat::kLoopbackIp, 0});
  plat::SockAddress a;
  plat::SockLocalAddress(s, &a);
  plat::SockClose(s);
  return a.port;
}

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
  explicit HostThread(plat::Session& host) : host_(host), thread_([this] {
    while (!stop_) {
      host_.Poll();
      std::this_thread::yield();
    }
  }) {}
  ~HostThread() {
    stop_ = true;
    thread_.join();
  }

 private:
  plat::Session& host_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

struct Received {
  int result;
  std::uint32_t from = 0, to = 0;
  std::vector<std::uint8_t> bytes;
};
// The next message, polling a bounded number of times.
Received Next(plat::Session& s) {
  for (int k = 0; k < 20000; ++k) {
    std::uint32_t from = 0, to = 0, size = 0;
    int r = s.Receive(&from, &to, nullptr, &size);
    if (r == plat::SESSION_BUFFERTOOSMALL) {
      std::vector<std::uint8_t> buffer(size);
      r = s.Receive(&from, &to, buffer.data(), &size);
      return {r, from, to, buffer};
    }
    if (r != plat::SESSION_NOMESSAGES) return {r, 0, 0, {}};
    std::this_thread::yield();
  }
  return {plat::SESSION_NOMESSAGES, 0, 0, {}};
}

class Sessions : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::SessionSetDiscoveryPort(FreeUdpPort());
    host = plat::Session::Create();
    ASSERT_EQ(host->InitializeConnection(LoopbackConnection(*host)), plat::SESSION_OK);
    ASSERT_EQ(host->Host(kApp, "table", 30), plat::SESSION_OK);
    ASSERT_EQ(host->CreatePlayer(u"H:host", true, &server), plat::SESSION_OK);
  }
  void TearDown() override { plat::SessionSetDiscoveryPort(0); }

  // A client that has found, joined and made its player.
  std::unique_ptr<plat::Session> Join(std::uint32_t* id) {
    auto client = plat::Session::Create();
    EXPECT_EQ(client->InitializeConnection(LoopbackConnection(*client)), plat::SESSION_OK);
    HostThread polling(*host);
    std::vector<plat::SessionInfo> found;
    EXPECT_EQ(client->EnumSessions(kApp, false, [&](const plat::SessionInfo& s) {
      found.push_back(s);
      return true;
    }), plat::SESSION_OK);
    EXPECT_EQ(found.size(), 1u);
    if (found.empty()) return nullptr;
    EXPECT_EQ(found[0].name, "table");
    EXPECT_EQ(client->Join(found[0].instance), plat::SESSION_OK);
    EXPECT_EQ(client->CreatePlayer(u"C:guest", false, id), plat::SESSION_OK);
    return client;
  }

  std::unique_ptr<plat::Session> host;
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
  Received created = Next(*host);
  ASSERT_EQ(created.result, plat::SESSION_OK);
  EXPECT_EQ(created.from, 0u);
  ASSERT_EQ(created.bytes.size(), 16u);
  EXPECT_EQ(created.bytes[0], plat::SESSION_SYS_CREATEPLAYER);
  EXPECT_EQ(created.bytes[8], id);
}

TEST_F(Sessions, MessagesArriveWholeInOrderUpToTheLargestAndLargerOnesAreRefused) {
  std::uint32_t id = 0;
  auto client = Join(&id);
  ASSERT_TRUE(client);
  ASSERT_EQ(Next(*host).bytes[0], plat::SESSION_SYS_CREATEPLAYER);
  std::vector<std::uint8_t> big(60 * 1024);
  for (std::size_t k = 0; k < big.size(); ++k) big[k] = static_cast<std::uint8_t>(k * 7);
  for (std::uint8_t tag = 0; tag < 3; ++tag) {
    big[0] = tag;
    ASSERT_EQ(client->Send(id, server, big.data(), static_cast<std::uint32_t>(big.size())), plat::SESSION_OK);
  }
  std::uint8_t small = 5;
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
  host = plat::Session::Create();
  ASSERT_EQ(host->InitializeConnection(LoopbackConnection(*host)), plat::SESSION_OK);
  ASSERT_EQ(host->Host(kApp, "small", 2), plat::SESSION_OK);
  ASSERT_EQ(host->CreatePlayer(u"H:small", true, &server), plat::SESSION_OK);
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
  auto guest = plat::Session::Create();
  ASSERT_EQ(guest->InitializeConnection(LoopbackConnection(*guest)), plat::SESSION_OK);
  {
    HostThread polling(*host);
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
  EXPECT_EQ(client->Send(server, server, &byte, 1), plat::SESSION_INVALIDPLAYER);
  EXPECT_EQ(Next(*host).result, plat::SESSION_NOMESSAGES);
}

TEST_F(Sessions, AClientLeavingGivesTheHostADestroyAndTheHostLeavingGivesTheClientASessionLost) {
  std::uint32_t id = 0;
  auto leaving = Join(&id);
  ASSERT_TRUE(leaving);
  ASSERT_EQ(Next(*host).bytes[0], plat::SESSION_SYS_CREATEPLAYER);
  leaving->Close();
  leaving->Close();
  Received gone = Next(*host);
  ASSERT_EQ(gone.result, plat::SESSION_OK);
  EXPECT_EQ(gone.bytes[0], plat::SESSION_SYS_DESTROYPLAYER);
  EXPECT_EQ(gone.bytes[8], id);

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
  std::uint32_t size = 2;
  std::uint8_t buffer[2];
  EXPECT_EQ(host->Receive(nullptr, nullptr, buffer, &size), plat::SESSION_BUFFERTOOSMALL);
  EXPECT_EQ(size, 16u);
  EXPECT_EQ(Next(*host).bytes.size(), 16u);

  auto stranger = plat::Session::Create();
  ASSERT_EQ(stranger->InitializeConnection(LoopbackConnection(*stranger)), plat::SESSION_OK);
  EXPECT_EQ(stranger->Join(plat::NewGuid()), plat::SESSION_NOSESSIONS);
  std::uint32_t none = 0;
  EXPECT_EQ(stranger->CreatePlayer(u"C:x", false, &none), plat::SESSION_UNINITIALIZED);
}

}  // namespace
