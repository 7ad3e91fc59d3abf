// Network start-up from the command line, with the dialogs answered by a script.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/core/MessageCodes.h"
#include "game/core/Net.h"
#include "game/core/ShellLink.h"
#include "game/net/NetScriptedDialogs.h"
#include "game/net/NetWire.h"
#include "net_fixture.h"
#include "platform/wstr.h"
#include "restore.h"

namespace {

using Startup = NetCore;

// The addresses a host said in its notices.
std::vector<std::string> addresses;
// Other notices are ignored, so the list's size tells how often an address was announced.
void RecordAddress(int text, std::int32_t, std::int32_t, std::int32_t, const char16_t* name) {
  if (text == NET_TEXT_YOUR_ADDRESS) addresses.push_back(plat::WideToUtf8(name ? name : u""));
}

// Each case lists the dialogs that must be asked, in order, and the outcome. Where networking does
// not come about the machine ends as a host, even when the command line said -client.
TEST_F(Startup, TheCommandLineAndTheDialogsChooseTheTransportAndTheRole) {
  struct Case {
    const char* what;
    const char16_t* command_line;
    const char* script;
    std::vector<std::string> asked;
    int networked;
    int host;
  } cases[] = {
      {"a TCP host from the command line alone", u"estatory -winsock -server", "", {}, 1, 1},
      {"-server wins over -client", u"estatory -winsock -client -server", "", {}, 1, 1},
      {"-netchoose asks host or join, then the network",
       u"estatory -netchoose",
       "host=1;system=1",
       {"501", "506"},
       1,
       1},
      {"no transport option: no network", u"estatory -server -playername Bo", "host=1", {}, 0, 1},
      {"cancel at 501", u"estatory -winsock", "", {"501"}, 0, 1},
      {"cancel at 506", u"estatory -netchoose -server", "", {"506"}, 0, 1},
      {"neither transport at 506", u"estatory -netchoose -server", "system=0", {"506"}, 0, 1},
      {"a client cancelling at 503", u"estatory -winsock -client", "", {"503"}, 0, 1},
      {"cancel at 502", u"estatory -directplay -server", "", {"502"}, 0, 1},
  };
  Restore<decltype(shell_link.network_notice)> notice(shell_link.network_notice, RecordAddress);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NET_Reset();
    // A case that hosts leaves its real port here, so 0 asks for a free one again.
    tcp_port = 0;
    addresses.clear();
    ScriptedNetDialogs dialogs(c.script);
    NET_SetDialogs(&dialogs);
    EXPECT_EQ(NET_StartNetworkFrom(c.command_line), c.networked);
    EXPECT_EQ(is_host, c.host);
    EXPECT_EQ(dialogs.asked, c.asked);
    // A TCP host says its address in a notice, which holds nothing up: this
    // machine's interface address and port, never a loopback alias.
    ASSERT_EQ(addresses.size(), c.networked && winsock_active ? 1u : 0u);
    for (const std::string& shown : addresses) {
      // The port shown must be the one really in use, not the 0 that was asked for.
      EXPECT_TRUE(shown == "?" || shown.ends_with(":" + std::to_string(tcp_port))) << shown;
      EXPECT_FALSE(shown.starts_with("127.")) << shown;
    }
    // The dialogs object ends with this round, so the pointer to it must go first.
    NET_SetDialogs(nullptr);
  }
}

// The spaces around a name are dropped: "Ann Lee " before -client gives "Ann Lee". The 45 digits
// are cut to 39.
TEST_F(Startup, ThePlayerNameStopsAtADashOrControlCharacterAndKeeps39Characters) {
  struct Case {
    const char16_t* command_line;
    const char16_t* name;
  } cases[] = {
      {u"x -playername Ann Lee -client", u"Ann Lee"},
      {u"x -playername   Jean-Luc", u"Jean"},
      {u"x -playername Zoe\t-winsock", u"Zoe"},
      {u"x -playername 123456789012345678901234567890123456789012345", u"123456789012345678901234567890123456789"},
      {u"x -playername", u""},
  };
  for (const Case& c : cases) {
    // An old name makes the last case tell: the option with nothing after it still returns 1 and
    // empties the name.
    player_name = u"old";
    EXPECT_EQ(NET_ReadPlayerName(c.command_line), 1);
    EXPECT_EQ(player_name, c.name);
  }
  player_name = u"kept";
  // Without the option the result is 0 and the name is left alone.
  EXPECT_EQ(NET_ReadPlayerName(u"x -winsock"), 0);
  EXPECT_EQ(player_name, u"kept");
}

// The fixture has set no dialogs, so -netchoose has nobody to ask and ends as a cancelled dialog
// does, with 0. A null command line is accepted and gives 0 too.
TEST_F(Startup, DialogsAreNeverAskedWithoutAScriptOrAKitAndTheGameStaysAStandAloneHost) {
  EXPECT_EQ(NET_StartNetworkFrom(u"estatory -netchoose"), 0);
  EXPECT_TRUE(is_host);
  EXPECT_EQ(NET_StartNetworkFrom(nullptr), 0);
}

TEST_F(Startup, TheLobbyRecordsHaveTheirSizesAndFieldsAndNothingGoesWithoutALobby) {
  // Sixteen different bytes, so that one out of place would show.
  plat::Guid property = {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}};
  std::vector<std::uint8_t> get = NET_LobbyGetPropertyRecord(2, property);
  // Two numbers of 4 bytes, 16 zero bytes and the 16 of the property make 40.
  ASSERT_EQ(get.size(), 40u);
  EXPECT_EQ(get[0], 7);
  EXPECT_EQ(get[4], 2);
  EXPECT_EQ(std::vector<std::uint8_t>(get.begin() + 8, get.begin() + 24), std::vector<std::uint8_t>(16, 0));
  EXPECT_EQ(std::vector<std::uint8_t>(get.begin() + 24, get.end()),
            std::vector<std::uint8_t>(property.bytes, property.bytes + 16));
  std::vector<std::uint8_t> state = NET_LobbyGameStateRecord(2);
  // The same 40 bytes of head, then the size of the data, 4, at 40 and the data itself at 44.
  ASSERT_EQ(state.size(), 48u);
  EXPECT_EQ(state[0], 5);
  EXPECT_EQ(state[24], 0x5F);  // the game-state property, first byte
  EXPECT_EQ(state[40], 4);
  EXPECT_EQ(state[44], 2);
  std::uint8_t status[NET_LOBBY_STATUS_BYTES];
  // The values wrap at 256, so the last byte, 715, holds 203.
  for (std::size_t k = 0; k < sizeof status; ++k) status[k] = static_cast<std::uint8_t>(k);
  std::vector<std::uint8_t> record = NET_LobbyStatusRecord(status);
  // 44 bytes before the data and 716 of data make 760. The size is read back low byte first.
  ASSERT_EQ(record.size(), 760u);
  EXPECT_EQ(record[24], 0x20);  // the status property, first byte
  EXPECT_EQ(record[40] | (record[41] << 8), 716);
  EXPECT_EQ(record[44 + 715], status[715]);
  // No lobby launched this game.
  EXPECT_EQ(NET_StartFromLobby(), 0);
  EXPECT_FALSE(lobby_launched);
}

// A session that lists the players it is given and answers nothing else.
class ListedPlayers : public plat::Session {
 public:
  struct Player {
    std::uint32_t id;
    std::u16string name;
    std::uint32_t flags;
  };
  explicit ListedPlayers(std::vector<Player> players) : players_(std::move(players)) {}
  void EnumConnections(const std::function<bool(const plat::SessionConnection&)>&) override {}
  int InitializeConnection(const std::vector<std::uint8_t>&) override { return plat::SESSION_OK; }
  int EnumSessions(const plat::Guid&, bool, const std::function<bool(const plat::SessionInfo&)>&) override {
    return plat::SESSION_OK;
  }
  int Host(const plat::Guid&, const std::string&, std::uint32_t) override { return plat::SESSION_OK; }
  int Join(const plat::Guid&) override { return plat::SESSION_OK; }
  // The id given to this machine's own player differs from the ids the tests list, so it cannot be
  // mistaken for the host's.
  int CreatePlayer(const std::u16string&, bool, std::uint32_t* id) override {
    *id = 77;
    return plat::SESSION_OK;
  }
  int DestroyPlayer(std::uint32_t) override { return plat::SESSION_OK; }
  // Stops as soon as the callback returns false, so a caller may end the listing at the player it
  // wants.
  int EnumPlayers(const std::function<bool(std::uint32_t, const std::u16string&, std::uint32_t)>& each) override {
    for (const Player& p : players_)
      if (!each(p.id, p.name, p.flags)) break;
    return plat::SESSION_OK;
  }
  int Send(std::uint32_t, std::uint32_t, const void*, std::uint32_t) override { return plat::SESSION_OK; }
  int Receive(std::uint32_t*, std::uint32_t*, void*, std::uint32_t*) override { return plat::SESSION_NOMESSAGES; }
  void Poll() override {}
  void Close() override {}
  std::uint16_t HostPort() const override { return 0; }

 private:
  std::vector<Player> players_;
};

// The host is known by its server flag alone: a guest whose name begins with "H:" is passed over,
// and without a flagged player joining fails.
TEST_F(Startup, AJoiningMachineTakesTheServerPlayerForItsHostWhateverTheNames) {
  using P = ListedPlayers::Player;
  const struct {
    const char* what;
    std::vector<P> players;
    std::int32_t host;  // 0: joining fails
  } cases[] = {
      {"the server first", {{4, u"H:table", plat::SESSION_PLAYER_SERVER}, {6, u"C:guest", 0}}, 4},
      {"a guest named like a host first", {{6, u"H:impostor", 0}, {4, u"C:table", plat::SESSION_PLAYER_SERVER}}, 4},
      {"no server player", {{6, u"H:impostor", 0}, {8, u"H:other", 0}}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Joining is a client's step, and the last round's reset may have made this machine a host
    // again.
    is_host = 0;
    direct_play = std::make_unique<ListedPlayers>(c.players);
    const int joined = NET_CreateLocalPlayer(u"Ann");
    EXPECT_EQ(joined, c.host ? 1 : 0);
    if (c.host) {
      EXPECT_EQ(seat_addresses[SEAT_HOST].kind, PEER_DIRECTPLAY);
      EXPECT_EQ(seat_addresses[SEAT_HOST].id, c.host);
    }
    // Closes this round's session before the next case installs its own.
    NET_CloseDirectPlay();
    NET_Reset();
  }
}

// A session whose host has sent many notifications that wait unread.
class Backlog : public ListedPlayers {
 public:
  Backlog(std::uint32_t host, int waiting)
      : ListedPlayers({{host, u"H:table", plat::SESSION_PLAYER_SERVER}}), host_(host) {
    // Each notification carries its own number in i0, which lets the test check both loss and
    // order.
    for (int k = 0; k < waiting; ++k) {
      std::vector<std::uint8_t> body;
      NET_EncodeMessage(GAME_MakeMessage(NOTIFY_TEXT, SEAT_HOST, SEAT_ALL, k), false, &body);
      waiting_.push_back(std::move(body));
    }
  }
  // On entry *size is the room in the buffer, on return the length of the message. When the room
  // is too small the needed length is reported and the message stays at the front, so the caller
  // can try again with a larger buffer.
  int Receive(std::uint32_t* from, std::uint32_t* to, void* buffer, std::uint32_t* size) override {
    if (waiting_.empty()) return plat::SESSION_NOMESSAGES;
    const std::vector<std::uint8_t>& m = waiting_.front();
    if (*size < m.size()) {
      *size = static_cast<std::uint32_t>(m.size());
      return plat::SESSION_BUFFERTOOSMALL;
    }
    std::memcpy(buffer, m.data(), m.size());
    *size = static_cast<std::uint32_t>(m.size());
    *from = host_;
    *to = 0;
    // Comes last because m refers to the front entry, which this destroys.
    waiting_.erase(waiting_.begin());
    return plat::SESSION_OK;
  }

 private:
  std::uint32_t host_;
  std::vector<std::vector<std::uint8_t>> waiting_;
};

TEST_F(Startup, ABacklogFromTheSessionArrivesWholeInOrderAndLeavesRoomForThisMachinesOwnSteps) {
  // More than a poll takes, and more than the ring holds.
  constexpr int kWaiting = 3 * NET_QUEUE_SIZE;
  is_host = 0;
  direct_play = std::make_unique<Backlog>(4, kWaiting);
  ASSERT_EQ(NET_CreateLocalPlayer(u"Ann"), 1);
  // No start-up ran here, so the session is marked active by hand and the network flags are worked
  // out again from it.
  direct_play_session = 1;
  NET_UpdateNetworkFlags();
  std::vector<std::int32_t> got;
  GameMessage m;
  // Four rounds for each message leave room for rounds that yield nothing, and the bound ends the
  // test if messages are lost.
  for (int round = 0; round < 4 * kWaiting && got.size() < kWaiting; ++round) {
    // Every round polls but takes one message at most, so a poll that took all it could would soon
    // fill the ring.
    NET_PollTransports();
    // This machine's own step finds room whenever it comes.
    ASSERT_LT(NET_QueueCount(), static_cast<std::uint32_t>(NET_QUEUE_SIZE) - 32u) << "round " << round;
    if (!NET_GetMessage(&m)) continue;
    NET_FreeMessageBlob(&m);
    // Messages of other kinds may come through as well and are not counted.
    if (m.code == NOTIFY_TEXT) got.push_back(m.i0);
  }
  ASSERT_EQ(got.size(), static_cast<std::size_t>(kWaiting));
  // With the count right and number k at place k, nothing was lost, doubled or overtaken.
  for (int k = 0; k < kWaiting; ++k) ASSERT_EQ(got[k], k) << "the notification at " << k;
  NET_CloseDirectPlay();
  NET_Reset();
}

}  // namespace
