// Framing, unpacking and the receive-side checks.
#include "game/net/NetWire.h"

#include <algorithm>
#include <cstring>

#include "game/core/MessageCodes.h"
#include "game/core/Net.h"
#include "game/core/GameState.h"
#include "platform/bytes.h"

namespace {

// Shifting the bytes out lowest first fixes the wire order on every processor: 45 goes out as 2D
// 00 00 00.
void Put32(std::vector<std::uint8_t>* out, std::uint32_t v) {
  for (int k = 0; k < 4; ++k) out->push_back(static_cast<std::uint8_t>(v >> (8 * k)));
}

// Codes whose text field is a record, not a string.
bool TextIsRecord(int code) { return code == NOTIFY_BOARD_SNAPSHOT || code == 97; }

// Actions only the host's own rules engine and pump make. A resolve also
// comes from a computer player for its seat, which the dispatcher checks
// against the seat's machine.
bool HostInternal(int code, std::uint8_t from) {
  return code == ACTION_TICK || (code == ACTION_RESOLVE && from >= SEAT_HOST) || code == ACTION_START_TURN ||
         (code >= ACTION_MOVE_FORWARD && code <= ACTION_LAND);
}

}  // namespace

std::uint32_t NET_TextWireLength(const GameMessage& m) {
  // Zero bytes inside the text stay and only the tail is cut: 48 00 69 00 followed by zeros gives
  // 3, and the zeroed message in NET_DecodeBody supplies the rest again.
  std::uint32_t n = GAME_MESSAGE_TEXT_BYTES;
  while (n > 0 && m.text[n - 1] == 0) --n;
  return n;
}

void NET_EncodeMessage(const GameMessage& m, bool header, std::vector<std::uint8_t>* out) {
  std::uint32_t n = NET_TextWireLength(m);
  const std::uint8_t* blob = nullptr;
  std::uint32_t size = 0;
  bool locked = false;
  if (m.blob) {
    std::size_t allocated = GAME_BlockSize(m.blob);
    // Widened to 64 bits so that offset plus size cannot wrap round and pass the bounds test
    // below; a negative offset is refused before the sum counts.
    auto offset = static_cast<std::uint64_t>(static_cast<std::uint32_t>(m.blob_offset));
    if (m.blob_offset >= 0 && offset <= allocated && m.blob_size <= allocated && offset + m.blob_size <= allocated &&
        m.blob_size <= NET_MAX_BLOB_BYTES) {
      // blob_data already points at the payload itself, as NET_DecodeBody sets it, so the offset
      // is not added again and no lock is taken here that would need undoing.
      if (m.blob_data) {
        blob = static_cast<const std::uint8_t*>(m.blob_data);
      } else if (auto* base = static_cast<const std::uint8_t*>(GAME_BlockLock(m.blob))) {
        blob = base + offset;
        locked = true;
      }
      if (blob) size = m.blob_size;
    }
  }
  // The header carries the body length, so both variable parts must be measured first: 3 text
  // bytes and a 10-byte blob make 32 + 3 + 10 = 45, and a frame of 57 with its header.
  std::uint32_t body = NET_BODY_FIXED_BYTES + n + size;
  out->reserve(out->size() + body + (header ? NET_FRAME_HEADER_BYTES : 0));
  if (header) {
    out->insert(out->end(), NET_FRAME_MAGIC, NET_FRAME_MAGIC + 8);
    Put32(out, body);
  }
  out->push_back(static_cast<std::uint8_t>(m.code));
  out->push_back(m.from);
  out->push_back(m.to);
  out->push_back(0);
  for (std::int32_t v : {m.i0, m.i1, m.i2, m.i3, m.i4}) Put32(out, static_cast<std::uint32_t>(v));
  Put32(out, n);
  out->insert(out->end(), m.text, m.text + n);
  Put32(out, size);
  if (size) out->insert(out->end(), blob, blob + size);
  // The lock is held until the bytes are copied, since blob points into the block.
  if (locked) GAME_BlockUnlock(m.blob);
}

void NET_DecodeBody(const std::uint8_t* body, std::uint32_t length, MemBlock block, const PeerAddress& sender,
                    GameMessage* out) {
  *out = GameMessage{};
  out->sender = sender;
  // Tells whether the message took over the block; on every other path the end of this function
  // releases it, so the caller gives the block up in any case.
  bool adopted = false;
  if (body && length >= NET_BODY_FIXED_BYTES) {
    plat::ByteReader r(body, length);
    out->code = r.U8();
    out->from = r.U8();
    out->to = r.U8();
    r.Skip(1);
    for (std::int32_t* value : {&out->i0, &out->i1, &out->i2, &out->i3, &out->i4}) *value = r.I32();
    const std::uint32_t n = r.U32();
    const std::uint8_t* text = r.Bytes(n);
    const std::uint32_t size = r.U32();
    // Checked before the copy, because a text length that runs past the body leaves no valid text
    // pointer. The code, seats and numbers read so far stay in the message.
    if (r.ok()) {
      // A text longer than the field is cut, but the reader has passed all n bytes, so the blob is
      // still found in its place.
      std::memcpy(out->text, text, std::min<std::size_t>(n, GAME_MESSAGE_TEXT_BYTES));
      const std::size_t at = r.position();
      if (const std::uint8_t* bytes = size > 0 ? r.Bytes(size) : nullptr) {
        if (block) {
          // The message keeps the whole body block, still locked so that blob_data stays valid,
          // and the offset skips the fields before the blob: with 3 text bytes it is 35.
          out->blob = block;
          out->blob_offset = static_cast<std::int32_t>(at);
          out->blob_size = size;
          out->blob_data = const_cast<std::uint8_t*>(bytes);
          adopted = true;
        } else if (MemBlock copy = GAME_BlockAlloc(size)) {
          // Without a block the bytes belong to the caller, so the message gets its own copy, with
          // the blob starting at offset 0.
          std::memcpy(GAME_BlockLock(copy), bytes, size);
          GAME_BlockUnlock(copy);
          out->blob = copy;
          out->blob_size = size;
        }
      }
    }
  }
  if (block && !adopted) {
    GAME_BlockUnlock(block);
    GAME_BlockFree(block);
  }
}

bool NET_AcceptRemote(GameMessage* m) {
  if (m->code == 0 || m->to > SEAT_ALL) return false;
  if (is_host) {
    if (m->code < ACTION_DROP_SEAT || m->code > ACTION_CLEAR_TRADE_DEALS || HostInternal(m->code, m->from))
      return false;
    if (m->from == SEAT_HOST) return false;
  } else {
    if (m->code < NOTIFY_TEXT || m->code > 136) return false;
    // The empty test comes first because an empty sender would equal a host entry that is itself
    // empty.
    if (m->sender.IsEmpty() || !(m->sender == seat_addresses[SEAT_HOST])) return false;
  }
  if (peers_unannounced) {
    for (const KnownPeer& peer : known_peers)
      if (!peer.announced && peer.address == m->sender) return false;
  }
  // A string filling the whole field would have no end, so its last two bytes, one 16-bit
  // character, are zeroed. A record may hold data there and is left alone.
  if (!TextIsRecord(m->code)) {
    m->text[GAME_MESSAGE_TEXT_BYTES - 2] = 0;
    m->text[GAME_MESSAGE_TEXT_BYTES - 1] = 0;
  }
  return true;
}

bool NET_ReceiveBody(const std::uint8_t* body, std::uint32_t length, MemBlock block, const PeerAddress& sender) {
  GameMessage m;
  NET_DecodeBody(body, length, block, sender, &m);
  if (!NET_AcceptRemote(&m)) {
    NET_FreeMessageBlob(&m);
    return false;
  }
  // Received messages are delivered here only, never sent on.
  if (!NET_QueueInsert(&m)) return false;
  // Must follow the insertion, which makes this message the newest entry; set earlier, the mark
  // would land on another message.
  message_queue_state[message_queue_newest] = NET_SEND_LOCAL;
  return true;
}

void NetFrameReader::StartHeader() {
  buffer_ = inline_;
  expected_ = NET_FRAME_HEADER_BYTES;
  received_ = 0;
  in_body_ = false;
  body_done_ = false;
}

// Leaves buffer_ null, which makes the next Where() start a header. A body block not yet taken is
// lost here.
void NetFrameReader::Reset() {
  if (block_) {
    GAME_BlockUnlock(block_);
    GAME_BlockFree(block_);
    block_ = nullptr;
  }
  buffer_ = nullptr;
  received_ = expected_ = 0;
  in_body_ = body_done_ = false;
}

// The block is handed over still locked, and body() keeps pointing into it. Take it before the
// next Where(), which would otherwise free it.
MemBlock NetFrameReader::TakeBlock() {
  MemBlock b = block_;
  block_ = nullptr;
  return b;
}

void NetFrameReader::Where(std::uint8_t** at, std::uint32_t* wanted) {
  // A finished body stays readable until this call, which then begins the next frame.
  if (!buffer_ || body_done_) {
    Reset();
    StartHeader();
  }
  *at = buffer_ + received_;
  *wanted = expected_ - received_;
}

NetFrameReader::Event NetFrameReader::Got(std::uint32_t count) {
  // Capped at what was wanted, so received_ cannot pass expected_ and the subtraction in Where()
  // cannot wrap.
  received_ += std::min(count, expected_ - received_);
  if (received_ < expected_) return NEED_MORE;
  if (in_body_) {
    body_done_ = true;
    return BODY_READY;
  }
  if (std::memcmp(inline_, NET_FRAME_MAGIC, 8) != 0) {
    // Resynchronise: keep the bytes from the next possible start of the magic.
    std::uint32_t i = 1;
    while (i < NET_FRAME_HEADER_BYTES && inline_[i] != NET_FRAME_MAGIC[0]) ++i;
    std::memmove(inline_, inline_ + i, NET_FRAME_HEADER_BYTES - i);
    // The search starts at 1, so at least one byte is dropped each time. Two stray bytes before
    // the magic leave 10 kept and 2 wanted; with no candidate, i reaches 12 and nothing is kept.
    received_ = NET_FRAME_HEADER_BYTES - i;
    return NEED_MORE;
  }
  plat::ByteReader header(inline_, NET_FRAME_HEADER_BYTES);
  header.Skip(8);
  const std::uint32_t length = header.U32();
  // Tested before any allocation, so a header cannot ask for more than the limit. The header stays
  // full, so Where() would want 0 bytes until Reset().
  if (length > NET_MAX_BODY_BYTES) return TOO_LONG;
  in_body_ = true;
  received_ = 0;
  expected_ = length;
  // No further bytes will come to complete an empty body, so it is reported at once; it decodes to
  // the empty message, whose code 0 is refused.
  if (length == 0) {
    body_done_ = true;
    return BODY_READY;
  }
  // Only a body above 32 bytes can hold text or a blob, so only that gets a block the message can
  // adopt; a shorter one overwrites the header in inline_.
  if (length > NET_BODY_FIXED_BYTES) {
    block_ = GAME_BlockAlloc(length);
    buffer_ = block_ ? static_cast<std::uint8_t*>(GAME_BlockLock(block_)) : nullptr;
    if (!buffer_) {
      // No memory for the body: skip it by resynchronising on what follows.
      if (block_) GAME_BlockFree(block_);
      block_ = nullptr;
      StartHeader();
    }
  } else {
    buffer_ = inline_;
  }
  return NEED_MORE;
}
