// The ring of 144 game messages and the functions that post into it.
#include <algorithm>
#include <cstring>

#include "game/core/GameState.h"
#include "game/core/MessageCodes.h"
#include "game/core/MessageViews.h"
#include "game/core/Net.h"
#include "platform/bytes.h"

GameMessage message_queue[NET_QUEUE_SIZE];
std::uint8_t message_queue_state[NET_QUEUE_SIZE];
// Emptiness has its own mark here, so all 144 slots can be filled; the oldest index means nothing
// while this is -1.
std::int32_t message_queue_newest = -1;
std::int32_t message_queue_oldest = 0;
std::int32_t peers_unannounced = 0;
KnownPeer known_peers[NET_KNOWN_PEERS];

namespace {
int NextSlot(int slot) { return slot + 1 == NET_QUEUE_SIZE ? 0 : slot + 1; }
int PreviousSlot(int slot) { return slot == 0 ? NET_QUEUE_SIZE - 1 : slot - 1; }

// Locks a taken message's block for its taker.
void LockForTaker(GameMessage* m) {
  // A block that already has its data pointer is not locked again, which matches the single unlock
  // in NET_FreeMessageBlob. If the lock fails the pointer stays null, and the later free then
  // skips the unlock.
  if (m->blob && !m->blob_data) {
    auto* base = static_cast<std::uint8_t*>(GAME_BlockLock(m->blob));
    if (base) m->blob_data = base + m->blob_offset;
  }
}
}  // namespace

GameMessage GAME_MakeMessage(int code, std::uint8_t from, std::uint8_t to, std::int32_t i0, std::int32_t i1,
                             std::int32_t i2, std::int32_t i3, std::int32_t i4) {
  GameMessage m;
  m.code = code;
  m.from = from;
  m.to = to;
  m.i0 = i0;
  m.i1 = i1;
  m.i2 = i2;
  m.i3 = i3;
  m.i4 = i4;
  return m;
}

std::size_t GAME_GetMessageText(const GameMessage& m, char16_t* out, std::size_t out_chars) {
  if (!out || out_chars == 0) return 0;
  // One place is kept for the terminator, so out_chars 10 gives at most 9 characters. The limit
  // also ends the loop for text posted as raw bytes, which may hold no zero.
  std::size_t limit = std::min(out_chars - 1, GAME_MESSAGE_TEXT_CHARS);
  std::size_t n = 0;
  for (; n < limit; ++n) {
    auto c = static_cast<char16_t>(plat::GetLE16(m.text + 2 * n));
    if (!c) break;
    out[n] = c;
  }
  out[n] = 0;
  return n;
}

void GAME_SetMessageText(GameMessage* m, const char16_t* text) {
  // Clearing the whole field first removes earlier text and leaves zeros behind a shorter one.
  std::memset(m->text, 0, sizeof m->text);
  if (!text) return;
  for (std::size_t n = 0; n < GAME_MESSAGE_TEXT_CHARS && text[n]; ++n) plat::PutLE16(m->text + 2 * n, text[n]);
}

int NET_PostMessage(int code, std::uint8_t from, std::uint8_t to, std::int32_t i0, std::int32_t i1, std::int32_t i2,
                    std::int32_t i3, const void* text, std::uint32_t text_length, MemBlock blob) {
  return NET_PostMessageEx(code, from, to, i0, i1, i2, i3, 0, text, text_length, blob);
}

int NET_PostMessageEx(int code, std::uint8_t from, std::uint8_t to, std::int32_t i0, std::int32_t i1, std::int32_t i2,
                      std::int32_t i3, std::int32_t i4, const void* text, std::uint32_t text_length, MemBlock blob) {
  GameMessage m = GAME_MakeMessage(code, from, to, i0, i1, i2, i3, i4);
  if (text) {
    if (text_length == 0) {
      GAME_SetMessageText(&m, static_cast<const char16_t*>(text));
    } else {
      std::memcpy(m.text, text, std::min<std::size_t>(text_length, GAME_MESSAGE_TEXT_BYTES));
    }
  }
  if (blob) {
    std::size_t size = GAME_BlockSize(blob);
    if (size != 0) {
      m.blob = blob;
      m.blob_size = static_cast<std::uint32_t>(size);
    } else {
      // The caller has already given the block up, so one of size zero is freed here and the
      // message goes on without it.
      GAME_BlockFree(blob);
    }
  }
  return NET_QueueMessage(&m);
}

int NET_PostValues(int code, std::uint8_t from, std::uint8_t to, const std::int32_t values[5], const void* text,
                   std::uint32_t text_length, MemBlock blob) {
  return NET_PostMessageEx(code, from, to, values[0], values[1], values[2], values[3], values[4], text, text_length,
                           blob);
}

int NET_QueueMessage(GameMessage* message) {
  if (message->to > SEAT_ALL) {
    // A refused post still owns the block, so it must be freed before returning.
    NET_FreeMessageBlob(message);
    return 0;
  }
  if (!NET_QueueInsert(message)) return 0;
  // The state can be set only after the insert, when the newest index names the message's slot. It
  // becomes pending only on a networked machine, for SEAT_ALL or for a seat or host with a stored
  // address; anything else stays local.
  std::uint8_t state = NET_SEND_LOCAL;
  if (is_networked) {
    std::uint8_t to = message_queue[message_queue_newest].to;
    if (to == SEAT_ALL || (to < NET_SEAT_ADDRESSES && seat_addresses[to].kind != PEER_NONE)) state = NET_SEND_PENDING;
  }
  message_queue_state[message_queue_newest] = state;
  return 1;
}

int NET_QueueInsert(GameMessage* message) {
  int slot = 0;
  if (message_queue_newest >= 0) {
    slot = NextSlot(message_queue_newest);
    // The ring is full when the slot after the newest is the oldest: with oldest 0 and newest 143
    // the next slot wraps to 0, and the new message is dropped rather than an old one overwritten.
    if (slot == message_queue_oldest) {
      NET_FreeMessageBlob(message);
      return 0;
    }
  } else {
    message_queue_oldest = 0;
  }
  message_queue_newest = slot;
  message_queue[slot] = *message;
  // The ring's copy now owns the block, so the caller's pointers are cleared to keep a later free
  // from releasing it twice. The slot's send state is not touched here; NET_QueueMessage sets it
  // afterwards.
  message->blob = nullptr;
  message->blob_data = nullptr;
  return 1;
}

std::uint32_t NET_QueueCount() {
  if (message_queue_newest < 0) return 0;
  int n = message_queue_newest - message_queue_oldest + 1;
  // A wrapped ring gives a negative difference: oldest 140 and newest 3 give -136, and adding 144
  // makes 8.
  if (message_queue_newest < message_queue_oldest) n += NET_QUEUE_SIZE;
  return static_cast<std::uint32_t>(n);
}

int NET_QueuePop(GameMessage* out) {
  if (message_queue_newest < 0) return 0;
  int slot = message_queue_oldest;
  *out = message_queue[slot];
  // The slot gives up its block pointer, because the taker now owns the block.
  message_queue[slot] = GameMessage{};
  LockForTaker(out);
  if (slot == message_queue_newest) {
    message_queue_newest = -1;
  } else {
    message_queue_oldest = NextSlot(slot);
  }
  return 1;
}

int NET_GetVoiceMessage(GameMessage* out) {
  NET_PollTransports();
  if (message_queue_newest < 0) return 0;
  NET_SendNext();
  int slot = message_queue_oldest;
  while (message_queue[slot].code != ACTION_VOICE && message_queue[slot].code != NOTIFY_VOICE) {
    if (slot == message_queue_newest) return 0;
    slot = NextSlot(slot);
  }
  // The first voice message found must have no send outstanding. If it has, nothing is returned,
  // even when a later voice message is ready, so voice messages keep their order.
  if (message_queue_state[slot] != NET_SEND_LOCAL) return 0;
  if (slot == message_queue_oldest) return NET_QueuePop(out);
  *out = message_queue[slot];
  LockForTaker(out);
  // Close the gap: the later messages move one place towards the oldest.
  for (int at = slot; at != message_queue_newest; at = NextSlot(at)) {
    // Send states move along with their messages. Taking slot 6 from slots 5 to 8 moves 7 to 6 and
    // 8 to 7, and the newest becomes 7.
    message_queue[at] = message_queue[NextSlot(at)];
    message_queue_state[at] = message_queue_state[NextSlot(at)];
  }
  // After the shift the last slot still repeats its neighbour's block pointer, so it is cleared to
  // leave one owner.
  message_queue[message_queue_newest] = GameMessage{};
  message_queue_newest = PreviousSlot(message_queue_newest);
  return 1;
}

void NET_FreeMessageBlob(GameMessage* message) {
  if (message->blob) {
    // A set data pointer means the block was locked for a taker. Both pointers are nulled at the
    // end, so a second call does nothing.
    if (message->blob_data) GAME_BlockUnlock(message->blob);
    GAME_BlockFree(message->blob);
  }
  message->blob = nullptr;
  message->blob_data = nullptr;
}

bool NET_PeerConnected(const PeerAddress& address) {
  if (address.IsEmpty()) return true;
  for (const KnownPeer& peer : known_peers)
    if (peer.address.kind != PEER_NONE && peer.address == address) return true;
  return false;
}

int NET_MarkPeersAnnounced() {
  // The return value tells whether peers were waiting to be announced. Once marked, they become
  // visible to NET_GetPeerAddress.
  if (!peers_unannounced) return 0;
  for (auto& peer : known_peers)
    if (peer.address.kind != PEER_NONE) peer.announced = 1;
  peers_unannounced = 0;
  return 1;
}
