// The machine's side of the network: the seat addresses, the peer lists and
// the calls into whatever transports the program installed.
#include "game/core/Net.h"

PeerAddress seat_addresses[NET_SEAT_ADDRESSES];
int is_host = 1;
int is_networked = 0;
int lobby_launched = 0;

namespace {
// Only the pointer is kept, so an installed table must stay alive as long as it is in use. The
// calls below test both the table and the entry they need, so a table may leave entries null.
const NET_Transport* transport = nullptr;
}  // namespace

void NET_InstallTransport(const NET_Transport* t) { transport = t; }

void NET_PollTransports() {
  if (transport && transport->poll) transport->poll();
}

int NET_WaitForTraffic(std::uint32_t timeout_ms) {
  return transport && transport->wait ? transport->wait(timeout_ms) : 0;
}

int NET_SendNext() { return transport && transport->send_next ? transport->send_next() : 0; }

void NET_SendLobbyStatus(const std::uint8_t* status) {
  if (transport && transport->send_lobby_status) transport->send_lobby_status(status);
}

void NET_SendLobbyGameEnded() {
  if (transport && transport->send_lobby_game_ended) transport->send_lobby_game_ended();
}

void NET_ChargeRelay(const PeerAddress& sender, std::uint32_t bytes, std::uint8_t to) {
  if (transport && transport->charge_relay && !sender.IsEmpty()) transport->charge_relay(sender, bytes, to);
}

int NET_GetMessage(GameMessage* out) {
  NET_PollTransports();
  if (message_queue_newest < 0) return 0;
  // While a send is under way this returns 0 with messages still queued, so 0 does not prove the
  // ring empty. The send comes before the pop because NET_QueuePop does not look at a message's
  // send state.
  if (NET_SendNext()) return 0;
  return NET_QueuePop(out);
}

int NET_Reset() {
  GameMessage m;
  while (NET_QueuePop(&m)) NET_FreeMessageBlob(&m);
  message_queue_newest = -1;
  // The transports close while the seat and peer lists still hold their addresses; the lists are
  // cleared only afterwards.
  if (transport && transport->close_all) transport->close_all();
  is_host = 1;
  is_networked = 0;
  for (auto& address : seat_addresses) address = PeerAddress{};
  for (auto& peer : known_peers) peer = KnownPeer{};
  peers_unannounced = 0;
  return 1;
}

int NET_StartNetwork(const char16_t* command_line) {
  if (transport && transport->start_network) return transport->start_network(command_line);
  return is_networked;
}

void NET_Disconnect() {
  if (transport && transport->disconnect) transport->disconnect();
}

void NET_SetSeatAddress(std::uint8_t seat, const PeerAddress& address) {
  if (seat < NET_SEAT_ADDRESSES) seat_addresses[seat] = address;
}

void NET_GetSeatAddress(std::uint8_t seat, PeerAddress* out) {
  if (!out) return;
  *out = seat < NET_SEAT_ADDRESSES ? seat_addresses[seat] : PeerAddress{};
}

// When several seats share an address, the lowest one is returned.
std::uint8_t NET_FindSeatByAddress(const PeerAddress& address) {
  for (std::uint8_t seat = 0; seat < NET_SEAT_ADDRESSES; ++seat)
    if (seat_addresses[seat] == address) return seat;
  return NET_SEAT_ADDRESSES;
}

int NET_GetPeerAddress(int n, PeerAddress* out) {
  if (!is_networked || !out || n < 0 || n > NET_KNOWN_PEERS) return 0;
  if (n == 0) {
    *out = PeerAddress{};
    return 1;
  }
  for (const KnownPeer& peer : known_peers) {
    if (peer.address.kind == PEER_NONE || !peer.announced) continue;
    // N counts down over announced peers only. With slots A announced, B not yet announced and C
    // announced, n 2 drops to 1 at A, skips B and reaches 0 at C.
    if (--n == 0) {
      *out = peer.address;
      return 1;
    }
  }
  return 0;
}
