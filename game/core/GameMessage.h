// The game message: every action a seat sends to the host and every
// notification the host sends back, on this machine and between machines.
#pragma once
#include <cstddef>
#include <cstdint>

#include "game/core/MemBlock.h"

// The network address of a machine: 24 bytes, equal when every byte is equal;
// all zero means no address (a seat or message of this machine).
struct PeerAddress {
  std::int32_t kind = 0;                 // PeerKind
  std::int32_t id = 0;                   // DirectPlay player id or TCP slot
  std::uint8_t socket_address[16] = {};  // IPv4 sockaddr_in of the remote end (TCP)

  bool operator==(const PeerAddress&) const = default;
  bool IsEmpty() const { return *this == PeerAddress{}; }
};
static_assert(sizeof(PeerAddress) == 24, "PeerAddress keeps the record size of the game");

enum PeerKind : std::int32_t { PEER_NONE = 0, PEER_DIRECTPLAY = 1, PEER_TCP = 2 };

constexpr std::size_t GAME_MESSAGE_TEXT_BYTES = 160;
// A wide text in the field holds at most this many characters and a terminator.
constexpr std::size_t GAME_MESSAGE_TEXT_CHARS = 79;

struct GameMessage {
  std::int32_t code = 0;  // GameMessageCode
  std::uint8_t from = 0;  // sending seat: 0-5, SEAT_HOST, SEAT_UNSEATED
  PeerAddress sender;     // filled by the receiving transport; zero when posted here
  std::uint8_t to = 0;    // receiving seat: 0-5, SEAT_HOST, SEAT_ALL
  std::int32_t i0 = 0, i1 = 0, i2 = 0, i3 = 0, i4 = 0;
  // A wide string (little-endian characters) or raw bytes, by code.
  std::uint8_t text[GAME_MESSAGE_TEXT_BYTES] = {};
  MemBlock blob = nullptr;  // belongs to whoever holds the message
  std::int32_t blob_offset = 0;
  std::uint32_t blob_size = 0;
  void* blob_data = nullptr;  // while locked: the block's address plus blob_offset
};

// A zeroed message with its code, seats and values.
GameMessage GAME_MakeMessage(int code, std::uint8_t from, std::uint8_t to, std::int32_t i0 = 0, std::int32_t i1 = 0,
                             std::int32_t i2 = 0, std::int32_t i3 = 0, std::int32_t i4 = 0);

// The text field as a wide string, bounded by the field: at most
// GAME_MESSAGE_TEXT_CHARS characters (and out_chars - 1), always terminated.
// Returns the characters copied.
std::size_t GAME_GetMessageText(const GameMessage& m, char16_t* out, std::size_t out_chars);
// Writes a wide string into the text field (cut to GAME_MESSAGE_TEXT_CHARS
// characters, the rest of the field zero).
void GAME_SetMessageText(GameMessage* m, const char16_t* text);
