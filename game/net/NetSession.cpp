// The session transport: every machine is one player of a session, the host
// its server player; message bodies travel as the session's reliable
// messages. The lobby side is kept for its records: no lobby launches the
// game on this system.
#include <cstdio>
#include <cstring>

#include "game/core/GameNotify.h"
#include "game/core/GameState.h"
#include "game/core/Lang.h"
#include "game/net/NetTransport.h"
#include "platform/bytes.h"
#include "platform/session_wire.h"
#include "platform/wstr.h"
#include "platform/log.h"

// Set from the choice of a connection until NET_CloseDirectPlay; null means there is no session to
// use.
std::unique_ptr<plat::Session> direct_play;
// The id CreatePlayer gave this machine. While it is 0, nothing is sent or polled.
std::uint32_t direct_play_player = 0;
// Set once Host or Join has succeeded, which is before the local player exists.
int direct_play_opened = 0;
int direct_play_session = 0;
int lobby_messages_supported = 0;
int lobby_status_accepted = 1;

// {00EC277C-3B19-48B6-AA11-04229BEA7717}, in the byte order of a GUID record.
const plat::Guid NET_APP_GUID = {
    {0x7C, 0x27, 0xEC, 0x00, 0x19, 0x3B, 0xB6, 0x48, 0xAA, 0x11, 0x04, 0x22, 0x9B, 0xEA, 0x77, 0x17}};

namespace {

// {BDD4B95F-D35C-11D0-B625-00C04FC33EA1}
const plat::Guid kGameStateProperty = {
    {0x5F, 0xB9, 0xD4, 0xBD, 0x5C, 0xD3, 0xD0, 0x11, 0xB6, 0x25, 0x00, 0xC0, 0x4F, 0xC3, 0x3E, 0xA1}};
// {6F403220-C5E1-4CB2-A51D-BE0EE512B65C}
const plat::Guid kStatusProperty = {
    {0x20, 0x32, 0x40, 0x6F, 0xE1, 0xC5, 0xB2, 0x4C, 0xA5, 0x1D, 0xBE, 0x0E, 0xE5, 0x12, 0xB6, 0x5C}};

constexpr std::uint32_t kLobbyGetProperty = 7, kLobbySetProperty = 5;

using plat::AppendLE32;

// Starts a property record with 40 bytes: two 4-byte numbers, then 16 for the player and 16 for
// the property. The callers append a length and the data, so a game state record is 40 + 4 + 4 =
// 48 bytes.
void PropertyHeader(std::vector<std::uint8_t>& out, std::uint32_t type, std::uint32_t request,
                    const plat::Guid& property) {
  AppendLE32(out, type);
  AppendLE32(out, request);
  out.insert(out.end(), 16, 0);  // the player's id: none
  out.insert(out.end(), property.bytes, property.bytes + 16);
}

// The lobby of a launching program would take the records; there is none.
void SendToLobby(const std::vector<std::uint8_t>&) {}

std::u16string ComputerName() {
  std::string name = plat::SockHostName();
  if (!name.empty()) return plat::Utf8ToWide(name);
  return LANG_GetTrimmedText(938);
}

std::u16string UserNameText() {
  std::string name = plat::UserName();
  if (!name.empty()) return plat::Utf8ToWide(name);
  return LANG_GetTrimmedText(939);
}

void Notice(int text, int error) { NET_Notice(text, error, 0, nullptr); }

// After these results the receiving player is kept: a busy session or a message that is too big
// does not show that the machine is gone. With other results NET_SendDirectPlay drops the player.
bool IsRecoverable(int r) {
  return r == plat::SESSION_OK || r == plat::SESSION_CONNECTING || r == plat::SESSION_BUSY ||
         r == plat::SESSION_SENDTOOBIG;
}

// Dialog 502: the connections, none of IPX.
bool ChooseConnection() {
  // From here each way out that fails goes through NET_CloseDirectPlay, so that direct_play is
  // null again and a later start can try anew.
  direct_play = plat::Session::Create();
  std::vector<plat::SessionConnection> connections;
  direct_play->EnumConnections([&](const plat::SessionConnection& c) {
    // Filtered here, before the names are built, so that an index into names is also the index
    // into connections.
    if (c.name.find("IPX") == std::string::npos) connections.push_back(c);
    return true;
  });
  std::vector<std::string> names;
  for (const auto& c : connections) names.push_back(c.name.substr(0, 200));
  NetDialogs* dialogs = NET_GetDialogs();
  int chosen = dialogs ? dialogs->ChooseConnection(names) : -1;
  // No dialogs at all counts as a cancelled dialog, and an index outside the list is refused in
  // the same way.
  if (chosen < 0 || chosen >= static_cast<int>(connections.size())) {
    NET_CloseDirectPlay();
    return false;
  }
  int r = direct_play->InitializeConnection(connections[static_cast<std::size_t>(chosen)].address);
  if (r != plat::SESSION_OK) {
    Notice(512, r);
    NET_CloseDirectPlay();
    return false;
  }
  return true;
}

// Dialog 504: the sessions, refreshed while the dialog is open.
bool ChooseSession() {
  std::vector<plat::Guid> ids;
  bool first = true, busy = false;
  // Lists the sessions anew and refills ids in the same order, so the index the dialog returns
  // belongs to the latest list. A call made while another is still listing gets an empty list and
  // leaves ids alone.
  auto refresh = [&] {
    std::vector<plat::SessionInfo> listed;
    if (busy || !direct_play) return listed;
    busy = true;
    ids.clear();
    direct_play->EnumSessions(NET_APP_GUID, !first, [&](const plat::SessionInfo& s) {
      ids.push_back(s.instance);
      listed.push_back(s);
      listed.back().name = s.name.substr(0, 200);
      return true;
    });
    first = false;
    busy = false;
    return listed;
  };
  NetDialogs* dialogs = NET_GetDialogs();
  int chosen = dialogs ? dialogs->ChooseSession(refresh) : -1;
  // Checked against the last refresh: with three sessions listed, 0 to 2 pass. A dialog that never
  // called refresh leaves ids empty, and then no index passes.
  if (chosen < 0 || chosen >= static_cast<int>(ids.size())) {
    NET_CloseDirectPlay();
    return false;
  }
  return NET_OpenSession(&ids[static_cast<std::size_t>(chosen)]) != 0;
}

}  // namespace

std::vector<std::uint8_t> NET_LobbyGetPropertyRecord(std::uint32_t request_id, const plat::Guid& property) {
  std::vector<std::uint8_t> r;
  PropertyHeader(r, kLobbyGetProperty, request_id, property);
  return r;
}

std::vector<std::uint8_t> NET_LobbyGameStateRecord(std::uint32_t value) {
  std::vector<std::uint8_t> r;
  PropertyHeader(r, kLobbySetProperty, 0, kGameStateProperty);
  AppendLE32(r, 4);
  AppendLE32(r, value);
  return r;
}

// Reads NET_LOBBY_STATUS_BYTES bytes from status without a check; NET_SendLobbyStatusRecord has
// ruled out null before it calls.
std::vector<std::uint8_t> NET_LobbyStatusRecord(const std::uint8_t* status) {
  std::vector<std::uint8_t> r;
  PropertyHeader(r, kLobbySetProperty, 0, kStatusProperty);
  AppendLE32(r, NET_LOBBY_STATUS_BYTES);
  r.insert(r.end(), status, status + NET_LOBBY_STATUS_BYTES);
  return r;
}

void NET_SendLobbyStatusRecord(const std::uint8_t* status) {
  if (!lobby_launched || !lobby_messages_supported || !lobby_status_accepted || !status) return;
  SendToLobby(NET_LobbyStatusRecord(status));
}

void NET_SendLobbyGameEndedRecord() {
  if (lobby_launched && lobby_messages_supported) SendToLobby(NET_LobbyGameStateRecord(2));
}

int NET_StartFromLobby() {
  if (direct_play) return 0;
  // Asking for the size of the settings tells whether a lobby launched us:
  // anything but "buffer too small" means none did.
  std::uint32_t size = 0;
  int r = plat::Lobby::GetConnectionSettings(nullptr, &size);
  direct_play_session = direct_play ? 1 : 0;
  if (r != plat::SESSION_BUFFERTOOSMALL) return 0;
  return 0;
}

// Needs is_host settled beforehand, as it decides between opening a session and listing those of
// others. A session that is already there is kept.
void NET_StartDirectPlay(const std::u16string& command_line) {
  if (command_line.find(u"-directplay") != std::u16string::npos && !direct_play) {
    if (ChooseConnection()) {
      if (is_host) {
        NET_OpenSession(nullptr);
      } else {
        ChooseSession();
      }
    }
  }
  // The steps above leave direct_play null when they fail or are cancelled, so the pointer alone
  // tells the outcome.
  direct_play_session = direct_play ? 1 : 0;
}

// A host opens a new session and ignores instance; a client must name the one to join. Returns 1
// only with the local player in place. After a 0 the session has been closed, so callers have
// nothing to clean up.
int NET_OpenSession(const plat::Guid* instance) {
  if (!direct_play) return 0;
  std::u16string user = UserNameText();
  int r;
  if (is_host) {
    r = direct_play->Host(NET_APP_GUID, plat::WideToUtf8(ComputerName()), plat::kSessionMaxPlayers);
  } else if (!instance) {
    NET_CloseDirectPlay();
    return 0;
  } else {
    r = direct_play->Join(*instance);
  }
  if (r != plat::SESSION_OK) {
    Notice(511, r);
    NET_CloseDirectPlay();
    return 0;
  }
  direct_play_opened = 1;
  // NET_CreateLocalPlayer has given its notice and closed the session when it fails.
  if (!NET_CreateLocalPlayer(user)) return 0;
  direct_play_session = 1;
  return 1;
}

int NET_CreateLocalPlayer(const std::u16string& name) {
  if (!direct_play) return 0;
  // A name read from the command line stays; the user name fills in only when there is none, cut
  // to the same 39 characters.
  if (player_name.empty()) player_name = name.substr(0, 39);
  // The prefix takes 2 characters and the name at most 197, which makes 199 at the most.
  std::u16string full = (is_host ? u"H:" : u"C:") + name.substr(0, 197);
  // The second argument marks the host's player as the server player, the flag by which clients
  // find it below.
  int r = direct_play->CreatePlayer(full, is_host != 0, &direct_play_player);
  if (r != plat::SESSION_OK) {
    Notice(513, r);
    NET_CloseDirectPlay();
    return 0;
  }
  if (is_host) {
    LOG_Info("hosting the session %s", plat::WideToUtf8(ComputerName()).c_str());
    return 1;
  }
  // The host is the server player; a name can be anybody's.
  std::uint32_t host = 0;
  r = direct_play->EnumPlayers([&](std::uint32_t id, const std::u16string&, std::uint32_t flags) {
    if (!(flags & plat::SESSION_PLAYER_SERVER)) return true;
    host = id;
    return false;
  });
  // An enumeration that succeeds without meeting a server player fails too: a client cannot play
  // without its host.
  if (r != plat::SESSION_OK || !host) {
    Notice(510, r);
    NET_CloseDirectPlay();
    return 0;
  }
  PeerAddress address;
  address.kind = PEER_DIRECTPLAY;
  address.id = static_cast<std::int32_t>(host);
  seat_addresses[SEAT_HOST] = address;
  NET_AddPeer(address);
  NET_MarkPeersAnnounced();
  LOG_Info("joined the session");
  return 1;
}

// May be called with no session, and then just resets the state. Peers that came over TCP are
// kept.
void NET_CloseDirectPlay() {
  // Taken first: what the drops below set off finds the session gone.
  std::unique_ptr<plat::Session> session = std::move(direct_play);
  direct_play_session = 0;
  for (KnownPeer& peer : known_peers)
    if (peer.address.kind == PEER_DIRECTPLAY) NET_DropPeer(peer.address);
  if (session) {
    // The player is taken out while the session is still open, before Close ends it.
    if (direct_play_player) session->DestroyPlayer(direct_play_player);
    session->Close();
  }
  direct_play_player = 0;
  direct_play_opened = 0;
  lobby_messages_supported = 0;
  lobby_status_accepted = 1;
  lobby_launched = 0;
}

void NET_SendDirectPlay(const std::uint8_t* data, std::uint32_t size, std::uint32_t player) {
  // A message to this machine's own player is not sent.
  if (!direct_play || !direct_play_player || player == direct_play_player) return;
  int r = direct_play->Send(direct_play_player, player, data, size);
  // Player 0 names no single machine, so a failed send to it drops nobody.
  if (!IsRecoverable(r) && player != 0) {
    PeerAddress address;
    address.kind = PEER_DIRECTPLAY;
    address.id = static_cast<std::int32_t>(player);
    NET_DropPeer(address);
  }
}

// Takes waiting messages up to a fixed number per poll. The loop tests direct_play and the player
// again each round, because handling a message can close the session.
void NET_PollDirectPlay() {
  std::vector<std::uint8_t> buffer(64);
  // Each message is taken only while the ring is under its limit: a poll
  // never fills the room that this machine's own steps need.
  for (int k = 0; k < NET_SESSION_MESSAGES_PER_POLL && direct_play && direct_play_player &&
                  NET_QueueCount() <= NET_RECEIVE_RING_LIMIT;
       ++k) {
    std::uint32_t from = 0, to = 0;
    auto size = static_cast<std::uint32_t>(buffer.size());
    int r = direct_play->Receive(&from, &to, buffer.data(), &size);
    if (r == plat::SESSION_BUFFERTOOSMALL) {
      // Receive has put the needed size in size. A message of 300 bytes fails with the first 64,
      // the buffer grows to 300, and the second call takes it. The larger buffer then serves the
      // rest of this poll.
      buffer.resize(std::max<std::uint32_t>(size, 32));
      size = static_cast<std::uint32_t>(buffer.size());
      r = direct_play->Receive(&from, &to, buffer.data(), &size);
    }
    if (r != plat::SESSION_OK) return;
    // Sender 0 is the session itself: these messages tell of players coming and going and never
    // reach NET_ReceiveBody.
    if (from == 0) {
      plat::SessionSystemMessage system;
      if (!plat::SessionReadSystemMessage(buffer.data(), size, &system)) continue;
      PeerAddress address;
      address.kind = PEER_DIRECTPLAY;
      address.id = static_cast<std::int32_t>(system.player);
      if (system.type == plat::SESSION_SYS_CREATEPLAYER && system.names_player) {
        if (NET_AddPeer(address)) LOG_Info("a machine joined the session");
      } else if (system.type == plat::SESSION_SYS_DESTROYPLAYER && system.names_player) {
        NET_DropPeer(address);
      } else if (system.type == plat::SESSION_SYS_SESSIONLOST) {
        Notice(515, 0);
        NET_CloseSession();
        // The session is closed by now, so no further message may be asked for.
        return;
      }
      continue;
    }
    // Taken when addressed to this player or to 0; those for other players are passed over.
    if (to != direct_play_player && to != 0) continue;
    PeerAddress sender;
    sender.kind = PEER_DIRECTPLAY;
    sender.id = static_cast<std::int32_t>(from);
    NET_ReceiveBody(buffer.data(), size, nullptr, sender);
  }
}
