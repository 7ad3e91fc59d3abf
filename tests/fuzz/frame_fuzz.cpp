// The TCP frame reader and the body unpacking over arbitrary streams, cut
// into arbitrary pieces, on a host and on a client: every message let into
// the ring names a seat of at most 7, has a terminated text where it holds
// a string, carries a blob that fits its block, and nothing leaks.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "game/core/GameState.h"
#include "game/core/MessageCodes.h"
#include "game/core/Net.h"
#include "game/net/NetWire.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  is_host = data[0] & 1;
  is_networked = 1;
  PeerAddress host_peer;
  host_peer.kind = PEER_TCP;
  host_peer.id = 0;
  seat_addresses[SEAT_HOST] = is_host ? PeerAddress{} : host_peer;
  const std::size_t piece = 1 + data[1] % 64;
  data += 2;
  size -= 2;

  NetFrameReader reader;
  std::size_t at = 0;
  while (at < size) {
    std::uint8_t* to;
    std::uint32_t wanted;
    reader.Where(&to, &wanted);
    std::size_t n = wanted < piece ? wanted : piece;
    if (n > size - at) n = size - at;
    std::memcpy(to, data + at, n);
    at += n;
    NetFrameReader::Event e = reader.Got(static_cast<std::uint32_t>(n));
    if (e == NetFrameReader::TOO_LONG) break;
    if (e == NetFrameReader::BODY_READY)
      NET_ReceiveBody(reader.body(), reader.body_length(), reader.TakeBlock(), host_peer);
  }
  reader.Reset();

  GameMessage m;
  while (NET_QueuePop(&m)) {
    if (m.to > SEAT_ALL || m.code == 0) std::abort();
    if (m.code != NOTIFY_BOARD_SNAPSHOT && m.code != NOTIFY_PAYMENT && (m.text[158] || m.text[159])) std::abort();
    if (m.blob) {
      std::size_t block = GAME_BlockSize(m.blob);
      if (static_cast<std::size_t>(m.blob_offset) + m.blob_size > block) std::abort();
      // Every byte of the blob is there to read.
      volatile std::uint8_t sum = 0;
      for (std::uint32_t k = 0; k < m.blob_size; ++k) sum = sum + static_cast<const std::uint8_t*>(m.blob_data)[k];
    }
    NET_FreeMessageBlob(&m);
  }
  if (GAME_BlocksLive() != 0) std::abort();
  return 0;
}
