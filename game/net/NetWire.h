// The wire form of a game message and the checks every received message
// passes before it enters the ring.
//
// A TCP frame is a 12-byte header (the magic "E2t4t6r8", then the u32 body
// length) and the body; the session transport carries the body alone. The
// body: u8 code, from, to, 0; i32 i0-i4; u32 n and the first n text bytes;
// u32 m and m blob bytes. Little-endian throughout.
#pragma once
#include <cstdint>
#include <vector>

#include "game/core/GameMessage.h"

constexpr std::uint8_t NET_FRAME_MAGIC[8] = {'E', '2', 't', '4', 't', '6', 'r', '8'};
constexpr std::uint32_t NET_FRAME_HEADER_BYTES = 12;
constexpr std::uint32_t NET_BODY_FIXED_BYTES = 32;
// The largest blob a game message carries (a saved game is far smaller); a
// frame announcing a longer body is refused and its peer dropped.
constexpr std::uint32_t NET_MAX_BLOB_BYTES = 64 * 1024;
constexpr std::uint32_t NET_MAX_BODY_BYTES = NET_BODY_FIXED_BYTES + GAME_MESSAGE_TEXT_BYTES + NET_MAX_BLOB_BYTES;

// The bytes of the text field that go on the wire: up to its last non-zero byte.
std::uint32_t NET_TextWireLength(const GameMessage& m);
// Appends the body (and, with header, the frame header first). A blob that
// is missing, cannot be locked or does not fit its block goes as m = 0.
void NET_EncodeMessage(const GameMessage& m, bool header, std::vector<std::uint8_t>* out);

// Turns a body into a message. block: the movable block holding the body, or
// null when the bytes are someone else's; it becomes the message's blob or is
// freed. A body shorter than 32 bytes gives the empty message; a length that
// does not fit stops the reading at that field.
void NET_DecodeBody(const std::uint8_t* body, std::uint32_t length, MemBlock block, const PeerAddress& sender,
                    GameMessage* out);

// Whether a message from another machine may enter the ring here: a client
// takes only notifications from its host; the host takes only the actions a
// player may send, never one claiming to be the host; nothing to a seat
// above 7; nothing from a peer not yet announced. Forces the terminator of
// a text field that holds a string.
bool NET_AcceptRemote(GameMessage* m);

// Decode, check and queue (local only); what is refused is freed. True when
// the message went into the ring.
bool NET_ReceiveBody(const std::uint8_t* body, std::uint32_t length, MemBlock block, const PeerAddress& sender);

// Reads frames from a byte stream, header then body, resynchronising on the
// magic. Where() says where the next bytes go and how many are wanted; Got()
// takes the count received and reports a finished body.
class NetFrameReader {
 public:
  enum Event { NEED_MORE, BODY_READY, TOO_LONG };
  ~NetFrameReader() { Reset(); }
  void Where(std::uint8_t** at, std::uint32_t* wanted);
  Event Got(std::uint32_t count);
  // The finished body: its bytes and length, and the block they live in
  // (null for the inline buffer), which the taker now owns.
  const std::uint8_t* body() const { return buffer_; }
  std::uint32_t body_length() const { return expected_; }
  MemBlock TakeBlock();
  // Back to reading a header; frees a body block.
  void Reset();

 private:
  void StartHeader();
  std::uint8_t inline_[NET_BODY_FIXED_BYTES] = {};
  std::uint8_t* buffer_ = nullptr;
  MemBlock block_ = nullptr;
  std::uint32_t received_ = 0, expected_ = 0;
  bool in_body_ = false, body_done_ = false;
};
