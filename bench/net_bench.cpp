// What the network costs a machine: framing a message for the wire, and
// taking frames off a stream into the ring.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "game/core/GameState.h"
#include "game/core/MessageCodes.h"
#include "game/core/Net.h"
#include "game/net/NetWire.h"

namespace {

// Times both ends of a message's path with one sample chat message, carrying a blob of 0, 1024 or
// 61440 bytes. The encoder frames that message over and over into one vector; the receiver first
// builds a stream of 64 such frames, then in each pass feeds it to a fresh frame reader and queues
// the bodies. The sample owns its blob, so each benchmark frees it once its encoding is done.
GameMessage Sample(std::uint32_t blob_bytes) {
  GameMessage m = GAME_MakeMessage(NOTIFY_CHAT, 6, 7, 1, 2, 3, 4, 5);
  GAME_SetMessageText(&m, u"A name of some length");
  if (blob_bytes) {
    m.blob = GAME_BlockAlloc(blob_bytes);
    m.blob_size = blob_bytes;
  }
  return m;
}

void BM_EncodeFrame(benchmark::State& state) {
  GameMessage m = Sample(static_cast<std::uint32_t>(state.range(0)));
  std::vector<std::uint8_t> frame;
  for (auto _ : state) {
    // Encoding appends, as the 64-frame stream below relies on, so the vector is emptied first; it
    // keeps its capacity, and later passes need not grow it.
    frame.clear();
    NET_EncodeMessage(m, true, &frame);
    benchmark::DoNotOptimize(frame.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * frame.size()));
  NET_FreeMessageBlob(&m);
}
BENCHMARK(BM_EncodeFrame)->Arg(0)->Arg(1024)->Arg(60 * 1024);

// A stream of frames read in 1460-byte segments, unpacked and queued, the
// ring emptied as the pump would.
void BM_ReceiveStream(benchmark::State& state) {
  GameMessage m = Sample(static_cast<std::uint32_t>(state.range(0)));
  std::vector<std::uint8_t> stream;
  for (int k = 0; k < 64; ++k) NET_EncodeMessage(m, true, &stream);
  NET_FreeMessageBlob(&m);
  is_host = 0;
  PeerAddress host;
  host.kind = PEER_TCP;
  seat_addresses[SEAT_HOST] = host;
  for (auto _ : state) {
    NetFrameReader reader;
    std::size_t at = 0;
    while (at < stream.size()) {
      std::uint8_t* to;
      std::uint32_t wanted;
      reader.Where(&to, &wanted);
      // The smallest of three limits: with 4000 bytes wanted and plenty left, 1460 are copied and
      // the reader is asked again.
      std::size_t n = std::min<std::size_t>({wanted, 1460, stream.size() - at});
      std::memcpy(to, stream.data() + at, n);
      at += n;
      if (reader.Got(static_cast<std::uint32_t>(n)) == NetFrameReader::BODY_READY)
        NET_ReceiveBody(reader.body(), reader.body_length(), reader.TakeBlock(), host);
      // Drained after every segment, so queued messages don't pile up and their blobs are freed
      // within the timed loop.
      GameMessage out;
      while (NET_QueuePop(&out)) NET_FreeMessageBlob(&out);
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
}
BENCHMARK(BM_ReceiveStream)->Arg(0)->Arg(1024)->Arg(60 * 1024);

}  // namespace

BENCHMARK_MAIN();
