// A session layer of our own for games of several machines: one machine
// hosts a session, the others find it on the local network and join. Every
// machine is a player with an id; the host's player is the server player.
// Messages are reliable and ordered, keep their boundaries and go between a
// client and the server only. System messages (from id 0) tell the server of
// players joining and leaving and a client of the session being lost.
//
// Under it: TCP for the session (a small frame of its own), UDP for finding
// sessions (a query to the broadcast address and to the loopback address, a
// reply from each host). Everything is polled from one thread and never
// blocks, except finding sessions synchronously, joining and creating a
// client's player, which wait a short, bounded time.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/socket.h"

namespace plat {

struct Guid {
  std::uint8_t bytes[16] = {};
  bool operator==(const Guid&) const = default;
};
// A fresh random instance id.
Guid NewGuid();

enum SessionResult : int {
  SESSION_OK = 0,
  SESSION_BUFFERTOOSMALL,
  SESSION_NOMESSAGES,
  SESSION_CONNECTING,
  SESSION_BUSY,
  SESSION_SENDTOOBIG,
  SESSION_GENERIC,     // the peer is gone or the call failed
  SESSION_NOSESSIONS,  // no such session (vanished, or another game's)
  SESSION_SESSIONFULL,
  SESSION_INVALIDPLAYER,
  SESSION_UNINITIALIZED,  // no connection or session yet
  SESSION_TIMEDOUT,
};

// System message types (the first word of a message from id 0).
constexpr std::uint32_t SESSION_SYS_CREATEPLAYER = 3;    // u32 type, u32 player type 1, u32 id, u32 flags
constexpr std::uint32_t SESSION_SYS_DESTROYPLAYER = 5;   // u32 type, u32 player type 1, u32 id
constexpr std::uint32_t SESSION_SYS_SESSIONLOST = 0x31;  // u32 type
constexpr std::uint32_t SESSION_PLAYER_TYPE = 1;
constexpr std::uint32_t SESSION_PLAYER_SERVER = 0x100;  // player flag

constexpr std::uint32_t kSessionMaxMessage = 64 * 1024 + 512;
constexpr std::uint32_t kSessionMaxPlayers = 30;
// A peer whose unsent bytes pass this is dropped rather than let grow.
constexpr std::size_t kSessionSendBound = 1024 * 1024;
constexpr int kSessionKeepAliveMs = 2000;
constexpr int kSessionTimeoutMs = 10000;
constexpr std::uint16_t kSessionDefaultDiscoveryPort = 19992;

// The UDP port sessions are found on: ESTATORY_SESSION_PORT when set, else
// the default; tests set their own.
std::uint16_t SessionDiscoveryPort();
void SessionSetDiscoveryPort(std::uint16_t port);

struct SessionConnection {
  std::string name;
  std::vector<std::uint8_t> address;  // handed back to InitializeConnection
};

struct SessionInfo {
  Guid instance;
  std::string name;
  std::uint32_t players = 0;
  std::uint32_t max_players = 0;
  SockAddress host;  // where the session is joined
};

class Session {
 public:
  virtual ~Session() = default;
  static std::unique_ptr<Session> Create();

  // "Local network (TCP/IP)" and "Loopback".
  virtual void EnumConnections(const std::function<bool(const SessionConnection&)>& each) = 0;
  virtual int InitializeConnection(const std::vector<std::uint8_t>& address) = 0;

  // Joinable sessions of the application. Synchronous: queries and waits up
  // to about a second. Asynchronous: queries again and reports what has been
  // heard so far at once.
  virtual int EnumSessions(const Guid& app, bool async, const std::function<bool(const SessionInfo&)>& each) = 0;

  virtual int Host(const Guid& app, const std::string& name, std::uint32_t max_players) = 0;
  virtual int Join(const Guid& instance) = 0;

  // Ids are non-zero and never used twice within a session.
  virtual int CreatePlayer(const std::u16string& name, bool server, std::uint32_t* id) = 0;
  virtual int DestroyPlayer(std::uint32_t id) = 0;
  // The host: its own players and the clients'; a client: the server player
  // and its own.
  virtual int EnumPlayers(
      const std::function<bool(std::uint32_t id, const std::u16string& name, std::uint32_t flags)>& each) = 0;

  // to 0: every player (from the server) or the server (from a client).
  virtual int Send(std::uint32_t from, std::uint32_t to, const void* data, std::uint32_t size) = 0;
  // One message. BUFFERTOOSMALL sets size to what it needs and keeps it.
  virtual int Receive(std::uint32_t* from, std::uint32_t* to, void* buffer, std::uint32_t* size) = 0;
  // Moves bytes, answers queries, keeps connections alive.
  virtual void Poll() = 0;

  // Safe to call repeatedly.
  virtual void Close() = 0;

  // For tests: the TCP port of a hosted session.
  virtual std::uint16_t HostPort() const = 0;
};

// The lobby a launching program would hand the game over through: there is
// none on this system, so the game is never lobbied.
struct Lobby {
  static int GetConnectionSettings(void* buffer, std::uint32_t* size);  // always SESSION_UNINITIALIZED
};

}  // namespace plat
