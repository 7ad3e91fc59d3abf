// The session layer over TCP and UDP.
#include "platform/session.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <random>

#include "platform/bytes.h"
#include "platform/session_wire.h"

namespace plat {
namespace {

using Clock = std::chrono::steady_clock;
// A steady clock, so setting the system time neither fires nor delays a timeout.
std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
}

// 0 means no override.
std::uint16_t discovery_port_override = 0;

// Both are non-zero because connection_ uses 0 for "none chosen".
constexpr std::uint32_t kConnectionLan = 1, kConnectionLoopback = 2;
// Bounds the TCP connect and, separately, each WaitFor, so a Join can take about twice this.
constexpr int kWaitMs = 3000;

using Player = SessionPlayerEntry;

// A sender of 0 marks a system message of the session itself.
struct Message {
  std::uint32_t from = 0, to = 0;
  std::vector<std::uint8_t> bytes;
};

// One TCP connection. The bytes of out before out_sent have gone already: with 100 bytes in out
// and out_sent at 60, 40 are still to go.
struct Link {
  Socket socket = kInvalidSocket;
  SockAddress remote;
  std::vector<std::uint8_t> in;
  std::vector<std::uint8_t> out;
  std::size_t out_sent = 0;
  std::int64_t last_heard = 0, last_sent = 0;
  bool greeted = false;  // the hello was right (host) or the welcome came (client)
  // Marking is separate from removal: any step may set this, but only Bury erases such a link, so
  // loops and references over links_ stay valid until then.
  bool dead = false;
  std::uint32_t player = 0;  // the client's player (host side)
  std::u16string player_name;
  std::uint32_t player_flags = 0;
};

// A connection is chosen first, then the object either hosts or joins, not both, until Close. A
// host has one link for each client; a client has a single one, links_[0]. Incoming bytes go from
// Read through Handle to the inbox, outgoing ones from Queue through Flush to the socket, and Poll
// drives both.
class SessionImpl final : public Session {
 public:
  ~SessionImpl() override { Close(); }

  void EnumConnections(const std::function<bool(const SessionConnection&)>& each) override {
    for (std::uint32_t kind : {kConnectionLan, kConnectionLoopback}) {
      SessionConnection c;
      c.name = kind == kConnectionLan ? "Local network (TCP/IP)" : "Loopback";
      AppendLE32(c.address, kind);
      if (!each(c)) return;
    }
  }

  // Accepts just the 4-byte little-endian words that EnumConnections gives out; on any other
  // address the earlier choice stays.
  int InitializeConnection(const std::vector<std::uint8_t>& address) override {
    if (address.size() != 4) return SESSION_GENERIC;
    std::uint32_t kind = GetLE32(address.data());
    if (kind != kConnectionLan && kind != kConnectionLoopback) return SESSION_GENERIC;
    connection_ = kind;
    return SESSION_OK;
  }

  // Fills heard_ through SendQuery and ReadReplies, then reports from it. The query socket stays
  // open afterwards, so that Poll can collect late replies to an asynchronous query.
  int EnumSessions(const Guid& app, bool async, const std::function<bool(const SessionInfo&)>& each) override {
    if (!connection_ || hosting_ || joined_) return SESSION_UNINITIALIZED;
    if (query_socket_ == kInvalidSocket) {
      query_socket_ = SockOpenUdp();
      if (query_socket_ == kInvalidSocket) return SESSION_GENERIC;
      SockSetBroadcast(query_socket_);
    }
    query_app_ = app;
    if (!async) heard_.clear();
    SendQuery();
    if (!async) {
      std::int64_t end = NowMs() + 1000;
      // The full second is used even after a first reply, since other hosts may answer later; each
      // wait covers only what is left of it.
      for (std::int64_t now = NowMs(); now < end; now = NowMs()) {
        if (SockWaitReadable(query_socket_, static_cast<int>(end - now))) ReadReplies();
      }
    } else {
      ReadReplies();
    }
    for (const SessionInfo& s : heard_)
      if (!each(s)) break;
    return SESSION_OK;
  }

  int Host(const Guid& app, const std::string& name, std::uint32_t max_players) override {
    if (!connection_) return SESSION_UNINITIALIZED;
    if (hosting_ || joined_) return SESSION_GENERIC;
    // Address 0 listens on all interfaces, the loopback address only to this machine. The
    // listener's port 0 lets the system pick a free one, which SockLocalAddress reads back for the
    // replies to queries.
    std::uint32_t bind_ip = connection_ == kConnectionLoopback ? kLoopbackIp : 0;
    listener_ = SockOpenTcp();
    if (listener_ == kInvalidSocket || !SockBind(listener_, {bind_ip, 0}) || !SockListen(listener_, 16) ||
        !SockSetNonBlocking(listener_) || !SockLocalAddress(listener_, &host_address_)) {
      SockClose(listener_);
      return SESSION_GENERIC;
    }
    // Without this socket hosting still succeeds, but queries get no answer. Address reuse must be
    // set before the bind to have an effect on it.
    answer_socket_ = SockOpenUdp();
    if (answer_socket_ != kInvalidSocket) {
      SockSetReuseAddress(answer_socket_);
      if (!SockBind(answer_socket_, {bind_ip, SessionDiscoveryPort()})) SockClose(answer_socket_);
    }
    app_ = app;
    instance_ = NewGuid();
    name_ = name.substr(0, 200);
    // Held between 1 and kSessionMaxPlayers: 0 becomes 1, and 50 becomes 30.
    max_players_ = std::min(std::max<std::uint32_t>(max_players, 1), kSessionMaxPlayers);
    hosting_ = true;
    return SESSION_OK;
  }

  // Needs an earlier EnumSessions, which supplies both the host's address and the application id
  // sent in the hello.
  int Join(const Guid& instance) override {
    if (!connection_) return SESSION_UNINITIALIZED;
    if (hosting_ || joined_) return SESSION_GENERIC;
    const SessionInfo* found = nullptr;
    for (const SessionInfo& s : heard_)
      if (s.instance == instance) found = &s;
    if (!found) return SESSION_NOSESSIONS;
    Link link;
    link.socket = SockOpenTcp();
    if (link.socket == kInvalidSocket) return SESSION_GENERIC;
    if (!SockConnect(link.socket, found->host, kWaitMs) || !SockSetNonBlocking(link.socket)) {
      SockClose(link.socket);
      return SESSION_NOSESSIONS;
    }
    SockSetKeepAlive(link.socket);
    link.remote = found->host;
    // Left at 0, last_heard would look long past and the first Poll would time the link out.
    link.last_heard = link.last_sent = NowMs();
    std::vector<std::uint8_t> hello;
    SessionAppendHello(hello, {query_app_, instance, kSessionProtocolVersion});
    Queue(link, SESSION_FRAME_HELLO, hello);
    links_.push_back(std::move(link));
    app_ = query_app_;
    instance_ = instance;
    joined_ = true;
    // -1 stands for "no answer yet"; a 0 left from an earlier join would pass as a welcome.
    welcome_result_ = -1;
    // The wait also ends when the link dies, so the result is checked as well. A refusal such as
    // SESSION_SESSIONFULL is passed on, while silence or a lost link becomes SESSION_NOSESSIONS.
    if (!WaitFor([&] { return welcome_result_ >= 0 || links_.empty() || links_[0].dead; }) || welcome_result_ != 0) {
      int result = welcome_result_ > 0 ? welcome_result_ : SESSION_NOSESSIONS;
      Close();
      return result;
    }
    return SESSION_OK;
  }

  // The host numbers all players: its own directly here, a client's by a request that this method
  // waits on. Names are cut to 255 UTF-16 units in the local list.
  int CreatePlayer(const std::u16string& name, bool server, std::uint32_t* id) override {
    if (!id) return SESSION_GENERIC;
    *id = 0;
    if (hosting_) {
      if (server && server_player_) return SESSION_GENERIC;
      Player p{next_id_++, server ? SESSION_PLAYER_SERVER : 0u, name.substr(0, 255)};
      local_players_.push_back(p);
      if (server) server_player_ = p.id;
      SendPlayers();
      *id = p.id;
      return SESSION_OK;
    }
    if (!joined_ || links_.empty() || server) return SESSION_UNINITIALIZED;
    std::vector<std::uint8_t> body;
    AppendLE32(body, 0);
    SessionAppendName(body, name);
    // Cleared before the request is queued, so only an answer arriving from now on counts. An id
    // of 0 in the answer is a refusal.
    created_id_ = 0;
    created_answer_ = false;
    Queue(links_[0], SESSION_FRAME_CREATE, body);
    if (!WaitFor([&] { return created_answer_ || links_.empty() || links_[0].dead; }) || !created_id_)
      return SESSION_GENERIC;
    local_players_.push_back({created_id_, 0, name.substr(0, 255)});
    *id = created_id_;
    return SESSION_OK;
  }

  int DestroyPlayer(std::uint32_t id) override {
    for (auto it = local_players_.begin(); it != local_players_.end(); ++it) {
      if (it->id != id) continue;
      local_players_.erase(it);
      if (id == server_player_) server_player_ = 0;
      // The host takes this frame as the end of the whole link, so a client that destroys its
      // player leaves the session too. The flush sends it without waiting for the next Poll.
      if (joined_ && !links_.empty()) {
        std::vector<std::uint8_t> body;
        AppendLE32(body, id);
        Queue(links_[0], SESSION_FRAME_DESTROY, body);
        Flush(links_[0]);
      }
      return SESSION_OK;
    }
    return SESSION_INVALIDPLAYER;
  }

  int EnumPlayers(const std::function<bool(std::uint32_t, const std::u16string&, std::uint32_t)>& each) override {
    if (!hosting_ && !joined_) return SESSION_UNINITIALIZED;
    Poll();
    // A copy, so the callback may create or destroy players while the list is walked. The clients'
    // players exist only in their links at the host, and a client knows the host's players from
    // the last list it was sent.
    std::vector<Player> all = local_players_;
    if (hosting_) {
      for (const Link& l : links_)
        if (l.player && !l.dead) all.push_back({l.player, l.player_flags, l.player_name});
    } else {
      all.insert(all.end(), remote_players_.begin(), remote_players_.end());
    }
    for (const Player& p : all)
      if (!each(p.id, p.name, p.flags)) break;
    return SESSION_OK;
  }

  int Send(std::uint32_t from, std::uint32_t to, const void* data, std::uint32_t size) override {
    if (!hosting_ && !joined_) return SESSION_UNINITIALIZED;
    if (size > kSessionMaxMessage) return SESSION_SENDTOOBIG;
    if (size && !data) return SESSION_GENERIC;
    bool local = false;
    // Only a player made on this machine can be the sender.
    for (const Player& p : local_players_) local |= p.id == from;
    if (!local) return SESSION_INVALIDPLAYER;
    std::vector<std::uint8_t> body;
    // The body is the sender, the receiver and then the payload, so 10 bytes of data make a body
    // of 18.
    body.reserve(8 + size);
    AppendLE32(body, from);
    AppendLE32(body, to);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    body.insert(body.end(), bytes, bytes + size);
    int result = SESSION_INVALIDPLAYER;
    // A client has one way out, to the host. The receiver is not checked here: the host discards a
    // message for anyone but its server player or 0, and this call has still returned OK.
    if (joined_) {
      if (links_.empty() || links_[0].dead) return SESSION_GENERIC;
      result = QueueBounded(links_[0], SESSION_FRAME_DATA, body) ? SESSION_OK : SESSION_GENERIC;
    } else {
      for (Link& l : links_) {
        if (!l.player || l.dead || (to != 0 && to != l.player)) continue;
        result = QueueBounded(l, SESSION_FRAME_DATA, body) ? SESSION_OK : SESSION_GENERIC;
      }
      // A broadcast succeeds even with no client to hear it, or when a full queue has cost one of
      // them its link.
      if (to == 0) result = SESSION_OK;
    }
    Poll();
    return result;
  }

  int Receive(std::uint32_t* from, std::uint32_t* to, void* buffer, std::uint32_t* size) override {
    if (!size) return SESSION_GENERIC;
    Poll();
    if (inbox_.empty()) return (hosting_ || joined_) ? SESSION_NOMESSAGES : SESSION_UNINITIALIZED;
    const Message& m = inbox_.front();
    auto need = static_cast<std::uint32_t>(m.bytes.size());
    // The message stays at the front, so a call with a null buffer can ask for the size and a
    // second one fetch the message.
    if (!buffer || *size < need) {
      *size = need;
      return SESSION_BUFFERTOOSMALL;
    }
    if (need) std::memcpy(buffer, m.bytes.data(), need);
    *size = need;
    if (from) *from = m.from;
    if (to) *to = m.to;
    inbox_.pop_front();
    return SESSION_OK;
  }

  // New connections are accepted before the loop, because adding a link can move the others in
  // memory, and are served in the same pass. Dead ones are erased after it, since erasing inside
  // would upset the iteration.
  void Poll() override {
    std::int64_t now = NowMs();
    if (hosting_) {
      AnswerQueries();
      Accept(now);
    }
    if (query_socket_ != kInvalidSocket) ReadReplies();
    for (Link& l : links_) {
      if (l.dead) continue;
      Read(l, now);
      // A ping is needed only when the link has been quiet for 2 seconds and nothing is waiting to
      // go. The peer gives up after more than 10 seconds of silence, so a few late pings do no
      // harm.
      if (!l.dead && now - l.last_sent >= kSessionKeepAliveMs && l.out.size() == l.out_sent)
        Queue(l, SESSION_FRAME_PING, {});
      if (!l.dead) Flush(l);
      if (!l.dead && now - l.last_heard > kSessionTimeoutMs) l.dead = true;
    }
    Bury();
  }

  // Sends what the sockets take at once and discards the rest. The chosen connection, the sessions
  // heard of and next_id_ survive, so another Join or Host can follow without choosing a
  // connection again.
  void Close() override {
    for (Link& l : links_) {
      Flush(l);
      SockClose(l.socket);
    }
    links_.clear();
    SockClose(listener_);
    SockClose(answer_socket_);
    SockClose(query_socket_);
    inbox_.clear();
    local_players_.clear();
    remote_players_.clear();
    hosting_ = joined_ = false;
    server_player_ = 0;
    lost_reported_ = false;
  }

  std::uint16_t HostPort() const override { return hosting_ ? host_address_.port : 0; }

 private:
  // Serves only this object's links, without accepting, burying or timing out. No link is
  // therefore erased while a caller's condition looks at links_[0]. A host driven from the same
  // thread cannot answer during the wait.
  template <class Done>
  bool WaitFor(Done done) {
    std::int64_t end = NowMs() + kWaitMs;
    while (!done()) {
      std::int64_t now = NowMs();
      if (now >= end) return false;
      // At most 50 ms at a time: the request queued by the caller first leaves with the Flush
      // below, so a longer wait here would hold it back.
      if (!links_.empty() && links_[0].socket != kInvalidSocket)
        SockWaitReadable(links_[0].socket, static_cast<int>(std::min<std::int64_t>(end - now, 50)));
      for (Link& l : links_) {
        Read(l, NowMs());
        Flush(l);
      }
    }
    return true;
  }

  // Only appends to the outgoing bytes; a Flush has to follow before anything is sent.
  void Queue(Link& l, std::uint32_t type, const std::vector<std::uint8_t>& body) {
    if (l.dead) return;
    SessionAppendFrame(l.out, type, body);
  }

  // A peer that has stopped reading is dropped instead of growing its queue.
  bool QueueBounded(Link& l, std::uint32_t type, const std::vector<std::uint8_t>& body) {
    if (l.dead) return false;
    // Counts the unsent bytes together with the new frame: 1,048,000 waiting and a body of 1,000
    // exceed 1,048,576, so the link is given up.
    if (l.out.size() - l.out_sent + body.size() + kSessionFrameHeader > kSessionSendBound) {
      l.dead = true;
      return false;
    }
    Queue(l, type, body);
    return true;
  }

  // Sends until the queue is empty or the socket takes no more; the remainder waits for the next
  // call. Any error other than "would block" ends the link.
  void Flush(Link& l) {
    while (!l.dead && l.socket != kInvalidSocket && l.out_sent < l.out.size()) {
      std::size_t left = l.out.size() - l.out_sent;
      int n = SockSend(l.socket, l.out.data() + l.out_sent, static_cast<int>(std::min<std::size_t>(left, 1 << 20)));
      if (n < 0) {
        if (SockLastError() != SOCK_WOULDBLOCK) l.dead = true;
        break;
      }
      l.out_sent += static_cast<std::size_t>(n);
      l.last_sent = NowMs();
    }
    // The sent front is cut off only once it passes 65,536 bytes, as each cut moves the remainder
    // down. After 70,000 of 100,000 bytes, 30,000 stay and out_sent returns to 0.
    if (l.out_sent == l.out.size()) {
      l.out.clear();
      l.out_sent = 0;
    } else if (l.out_sent > (1 << 16)) {
      l.out.erase(l.out.begin(), l.out.begin() + static_cast<std::ptrdiff_t>(l.out_sent));
      l.out_sent = 0;
    }
  }

  // Reads what has arrived, at most a bounded amount per poll, so that one
  // busy peer cannot starve the others.
  void Read(Link& l, std::int64_t now) {
    if (l.dead || l.socket == kInvalidSocket) return;
    std::uint8_t chunk[16384];
    // Eight rounds of 16,384 bytes allow 131,072 bytes a call.
    for (int round = 0; round < 8 && !l.dead; ++round) {
      int n = SockRecv(l.socket, chunk, sizeof chunk);
      // A result of 0 is the peer's orderly close.
      if (n == 0 || (n < 0 && SockLastError() != SOCK_WOULDBLOCK)) {
        l.dead = true;
        break;
      }
      if (n < 0) break;
      l.last_heard = now;
      l.in.insert(l.in.end(), chunk, chunk + n);
      if (n < static_cast<int>(sizeof chunk)) break;
    }
    // One read may hold several frames or part of one. Complete ones are handled in turn, and an
    // unfinished tail stays in l.in for the next call. Handle must not change l.in or links_,
    // which this loop is still using.
    std::size_t at = 0;
    while (!l.dead) {
      SessionFrame frame;
      const SessionSplit split = SessionNextFrame(l.in.data(), l.in.size(), &at, &frame);
      if (split == SessionSplit::TOO_LONG) l.dead = true;
      if (split != SessionSplit::FRAME) break;
      Handle(l, frame.type, frame.body, frame.size);
    }
    l.in.erase(l.in.begin(), l.in.begin() + static_cast<std::ptrdiff_t>(at));
  }

  void Handle(Link& l, std::uint32_t type, const std::uint8_t* p, std::uint32_t size) {
    if (hosting_) {
      HandleAtHost(l, type, p, size);
    } else {
      HandleAtClient(l, type, p, size);
    }
  }

  // A link climbs in steps: a right hello makes it greeted, a create request gives it a player,
  // and only then is its data accepted.
  void HandleAtHost(Link& l, std::uint32_t type, const std::uint8_t* p, std::uint32_t size) {
    if (!l.greeted) {
      // The first frame must be a hello for this game and this session.
      std::vector<std::uint8_t> answer;
      int result = SESSION_OK;
      SessionHello hello;
      if (type != SESSION_FRAME_HELLO || !SessionReadHello(p, size, &hello) || hello.app != app_ ||
          hello.instance != instance_ || hello.version != kSessionProtocolVersion) {
        result = SESSION_NOSESSIONS;
      } else if (PlayerCount() >= max_players_) {
        result = SESSION_SESSIONFULL;
      }
      AppendLE32(answer, static_cast<std::uint32_t>(result));
      Queue(l, SESSION_FRAME_WELCOME, answer);
      // The refusal has to go out before the link is marked dead, because Flush sends nothing on a
      // dead link.
      Flush(l);
      if (result != SESSION_OK) {
        l.dead = true;
        return;
      }
      l.greeted = true;
      // Follows the welcome, since a client accepts data only when greeted and only from players
      // in this list.
      SendPlayersTo(l);
      return;
    }
    switch (type) {
      case SESSION_FRAME_CREATE: {
        std::u16string name;
        std::vector<std::uint8_t> answer;
        // One player for each link. The limit is checked again because greeted links without a
        // player are not counted: with 3 of 4 places taken two clients can both be welcomed, but
        // only the first to ask gets the fourth.
        bool ok = !l.player && SessionReadCreate(p, size, &name) && PlayerCount() < max_players_;
        if (ok) {
          l.player = next_id_++;
          l.player_name = name;
          l.player_flags = 0;
          std::vector<std::uint8_t> sys;
          AppendLE32(sys, SESSION_SYS_CREATEPLAYER);
          AppendLE32(sys, SESSION_PLAYER_TYPE);
          AppendLE32(sys, l.player);
          AppendLE32(sys, 0);
          // Queued before any data of this player, so the game learns of the player before its
          // first message.
          inbox_.push_back({0, 0, std::move(sys)});
        }
        AppendLE32(answer, ok ? l.player : 0);
        Queue(l, SESSION_FRAME_CREATED, answer);
        break;
      }
      case SESSION_FRAME_DATA: {
        // A client speaks only for its own player and only to the server.
        SessionData data;
        if (!SessionReadData(p, size, &data) || !l.player || data.from != l.player) break;
        const std::uint32_t to = data.to;
        if (to != 0 && to != server_player_) break;
        bool to_local = false;
        for (const Player& pl : local_players_) to_local |= pl.id == to;
        if (to != 0 && !to_local) break;
        inbox_.push_back({l.player, to, std::vector<std::uint8_t>(data.bytes, data.bytes + data.size)});
        break;
      }
      case SESSION_FRAME_DESTROY: {
        std::uint32_t id = 0;
        // Bury then reports the player gone, just as for a broken connection.
        if (SessionReadWord(p, size, &id) && l.player && id == l.player) l.dead = true;
        break;
      }
      // Needs no reply: its arrival has already renewed last_heard in Read.
      case SESSION_FRAME_PING:
        break;
      default:
        l.dead = true;  // not our protocol
        break;
    }
  }

  void HandleAtClient(Link& l, std::uint32_t type, const std::uint8_t* p, std::uint32_t size) {
    switch (type) {
      case SESSION_FRAME_WELCOME: {
        std::uint32_t result = 0;
        // Once greeted, a further welcome is ignored.
        if (!l.greeted && SessionReadWord(p, size, &result)) {
          welcome_result_ = static_cast<int>(result);
          l.greeted = welcome_result_ == 0;
        }
        break;
      }
      case SESSION_FRAME_CREATED: {
        std::uint32_t id = 0;
        if (!SessionReadWord(p, size, &id)) break;
        created_id_ = id;
        created_answer_ = true;
        break;
      }
      case SESSION_FRAME_PLAYERS: {
        std::vector<Player> list;
        // Replaces the whole list; one that cannot be read leaves the old list in place.
        if (SessionReadPlayers(p, size, &list)) remote_players_ = std::move(list);
        break;
      }
      case SESSION_FRAME_DATA: {
        SessionData data;
        if (!l.greeted || !SessionReadData(p, size, &data)) break;
        // Only the host's players speak to a client; the sender id 0 is the
        // session's own and never comes over the wire.
        bool from_server = false;
        for (const Player& pl : remote_players_) from_server |= pl.id == data.from;
        if (!from_server || data.from == 0) break;
        inbox_.push_back({data.from, data.to, std::vector<std::uint8_t>(data.bytes, data.bytes + data.size)});
        break;
      }
      case SESSION_FRAME_PING:
        break;
      default:
        l.dead = true;
        break;
    }
  }

  // Dead links do not count, so a place is free even before Bury removes the link.
  std::uint32_t PlayerCount() const {
    std::uint32_t n = static_cast<std::uint32_t>(local_players_.size());
    for (const Link& l : links_) n += (l.player && !l.dead) ? 1 : 0;
    return n;
  }

  // Lists only the host's own players, so clients are not told of one another.
  void SendPlayersTo(Link& l) {
    std::vector<std::uint8_t> body;
    SessionAppendPlayers(body, local_players_);
    Queue(l, SESSION_FRAME_PLAYERS, body);
  }
  void SendPlayers() {
    for (Link& l : links_)
      if (l.greeted) SendPlayersTo(l);
  }

  // At most four a call, so a rush of connections cannot hold up the links already there.
  void Accept(std::int64_t now) {
    for (int k = 0; k < 4; ++k) {
      SockAddress remote;
      Socket s = SockAccept(listener_, &remote);
      if (s == kInvalidSocket) return;
      SockSetNonBlocking(s);
      SockSetKeepAlive(s);
      Link l;
      l.socket = s;
      l.remote = remote;
      l.last_heard = l.last_sent = now;
      links_.push_back(std::move(l));
    }
  }

  // Closed and timed-out links go; the host reports their players gone, a
  // client reports the session lost once.
  void Bury() {
    for (auto it = links_.begin(); it != links_.end();) {
      if (!it->dead) {
        ++it;
        continue;
      }
      SockClose(it->socket);
      if (hosting_ && it->player) {
        std::vector<std::uint8_t> sys;
        AppendLE32(sys, SESSION_SYS_DESTROYPLAYER);
        AppendLE32(sys, SESSION_PLAYER_TYPE);
        AppendLE32(sys, it->player);
        inbox_.push_back({0, 0, std::move(sys)});
      }
      // Only a greeted link counts as a session, so a failed join is not reported as a loss.
      if (joined_ && it->greeted && !lost_reported_) {
        std::vector<std::uint8_t> sys;
        AppendLE32(sys, SESSION_SYS_SESSIONLOST);
        inbox_.push_back({0, 0, std::move(sys)});
        lost_reported_ = true;
      }
      it = links_.erase(it);
    }
  }

  // The loopback copy reaches a host on this machine even if the broadcast does not; ReadReplies
  // merges the two answers that may result.
  void SendQuery() {
    std::vector<std::uint8_t> q;
    SessionAppendQuery(q, query_app_);
    std::uint16_t port = SessionDiscoveryPort();
    SockSendTo(query_socket_, q.data(), static_cast<int>(q.size()), {kLoopbackIp, port});
    if (connection_ == kConnectionLan)
      SockSendTo(query_socket_, q.data(), static_cast<int>(q.size()), {kBroadcastIp, port});
  }

  void ReadReplies() {
    std::uint8_t r[kSessionReplyMax];
    SockAddress from;
    for (int k = 0; k < 64; ++k) {
      int n = SockRecvFrom(query_socket_, r, sizeof r, &from);
      if (n < 0) return;
      SessionReply reply;
      if (!SessionReadReply(r, static_cast<std::size_t>(n), query_app_, &reply)) continue;
      SessionInfo s;
      s.instance = reply.instance;
      // The address is taken from the datagram, because a host listening on all interfaces does
      // not name one itself; only the TCP port comes from the reply.
      s.host = {from.ip, reply.port};
      s.players = reply.players;
      s.max_players = reply.max_players;
      s.name = std::move(reply.name);
      bool known = false;
      // A session heard again replaces its old entry, which renews its player count and address
      // instead of listing it twice.
      for (SessionInfo& h : heard_)
        if (h.instance == s.instance) {
          h = s;
          known = true;
        }
      if (!known) heard_.push_back(s);
    }
  }

  // Takes up to 16 datagrams a call and answers those asking for this application, with the player
  // count of the moment.
  void AnswerQueries() {
    if (answer_socket_ == kInvalidSocket) return;
    std::uint8_t q[64];
    SockAddress from;
    for (int k = 0; k < 16; ++k) {
      int n = SockRecvFrom(answer_socket_, q, sizeof q, &from);
      if (n < 0) return;
      if (!SessionReadQuery(q, static_cast<std::size_t>(n), app_)) continue;
      std::vector<std::uint8_t> r;
      SessionAppendReply(r, app_, {instance_, host_address_.port, PlayerCount(), max_players_, name_});
      SockSendTo(answer_socket_, r.data(), static_cast<int>(r.size()), from);
    }
  }

  std::uint32_t connection_ = 0;
  bool hosting_ = false, joined_ = false, lost_reported_ = false;
  Guid app_, instance_, query_app_;
  std::string name_;
  std::uint32_t max_players_ = kSessionMaxPlayers;
  Socket listener_ = kInvalidSocket, answer_socket_ = kInvalidSocket, query_socket_ = kInvalidSocket;
  SockAddress host_address_;
  std::vector<Link> links_;
  std::vector<SessionInfo> heard_;
  std::deque<Message> inbox_;
  std::vector<Player> local_players_, remote_players_;
  // Ids start at 1, because 0 means the session as a sender and everyone or the server as a
  // receiver.
  std::uint32_t next_id_ = 1, server_player_ = 0;
  int welcome_result_ = -1;
  std::uint32_t created_id_ = 0;
  bool created_answer_ = false;
};

}  // namespace

// Four 32-bit draws fill the 16 bytes; no version or variant bits are set.
Guid NewGuid() {
  static std::random_device device;
  Guid g;
  for (int k = 0; k < 16; k += 4) {
    std::uint32_t v = device();
    std::memcpy(g.bytes + k, &v, 4);
  }
  return g;
}

std::uint16_t SessionDiscoveryPort() {
  if (discovery_port_override) return discovery_port_override;
  if (const char* e = std::getenv("ESTATORY_SESSION_PORT")) {
    // Text that is no number reads as 0 and falls through to the default, as does 70000; "8000x"
    // gives 8000.
    long v = std::strtol(e, nullptr, 10);
    if (v > 0 && v < 65536) return static_cast<std::uint16_t>(v);
  }
  return kSessionDefaultDiscoveryPort;
}

// Setting 0 removes the override again.
void SessionSetDiscoveryPort(std::uint16_t port) { discovery_port_override = port; }

std::unique_ptr<Session> Session::Create() { return std::make_unique<SessionImpl>(); }

int Lobby::GetConnectionSettings(void*, std::uint32_t* size) {
  if (size) *size = 0;
  return SESSION_UNINITIALIZED;
}

}  // namespace plat
