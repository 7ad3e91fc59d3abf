// Voice and chat from a seat (or a user without one) relayed by the host to
// their target: the host names the sending machine from the address its
// transport received the action from, never from anything the action says.
#include <cstring>

#include "game/core/GameNotify.h"
#include "game/core/Net.h"
#include "game/rules/Rules.h"
#include "platform/riff.h"

std::int32_t RULE_SenderNetworkId(const PeerAddress& a) {
  if (a.IsEmpty()) return 0;
  if (a.kind == PEER_DIRECTPLAY) return a.id;
  // The IPv4 address of the socket address (after its family and port).
  if (a.kind == PEER_TCP) return static_cast<std::int32_t>(plat::GetLE32(a.socket_address + 4));
  return -1;
}

void RULE_RelayToSeat(const GameMessage* m) {
  if (!m) return;
  GameMessage relay = *m;
  relay.code = m->code == ACTION_VOICE ? NOTIFY_VOICE : NOTIFY_CHAT;
  relay.from = SEAT_HOST;
  relay.sender = PeerAddress{};
  relay.to = static_cast<std::uint8_t>(m->i0);
  relay.i1 = m->from;
  relay.i3 = RULE_SenderNetworkId(m->sender);
  relay.blob = nullptr;
  relay.blob_offset = 0;
  relay.blob_size = 0;
  relay.blob_data = nullptr;
  std::size_t size = 0;
  const std::uint8_t* bytes = GAME_MessageBlobBytes(m, &size);
  if (bytes && size > 0) {
    MemBlock copy = GAME_BlockAlloc(size);
    void* to = GAME_BlockLock(copy);
    if (!to) {
      GAME_BlockFree(copy);
      return;
    }
    std::memcpy(to, bytes, size);
    GAME_BlockUnlock(copy);
    relay.blob = copy;
    relay.blob_size = static_cast<std::uint32_t>(size);
  }
  NET_QueueMessage(&relay);
}
