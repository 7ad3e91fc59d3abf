// The network side of the ring. No transport is built yet: this machine is
// always a stand-alone host, nothing is marked to send and nothing arrives.
#include "game/core/Net.h"

PeerAddress seat_addresses[NET_SEAT_ADDRESSES];
int is_host = 1;
int is_networked = 0;
int lobby_launched = 0;

int NET_SendNext() { return 0; }

// No lobby transport is built: there is never a lobby to tell.
void NET_SendLobbyStatus(const std::uint8_t*) {}
void NET_SendLobbyGameEnded() {}

int NET_GetMessage(GameMessage* out) {
  if (message_queue_newest < 0) return 0;
  if (NET_SendNext()) return 0;
  return NET_QueuePop(out);
}

int NET_Reset() {
  GameMessage m;
  while (NET_QueuePop(&m)) NET_FreeMessageBlob(&m);
  message_queue_newest = -1;
  is_host = 1;
  is_networked = 0;
  for (auto& address : seat_addresses) address = PeerAddress{};
  for (auto& peer : known_peers) peer = KnownPeer{};
  peers_unannounced = 0;
  return 1;
}

int NET_StartNetwork(const char16_t*) { return is_networked; }

void NET_SetSeatAddress(std::uint8_t seat, const PeerAddress& address) {
  if (seat < NET_SEAT_ADDRESSES) seat_addresses[seat] = address;
}

void NET_GetSeatAddress(std::uint8_t seat, PeerAddress* out) {
  if (!out) return;
  *out = seat < NET_SEAT_ADDRESSES ? seat_addresses[seat] : PeerAddress{};
}
