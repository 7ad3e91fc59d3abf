// The AVI reader over arbitrary bytes: an accepted file's index entries lie
// inside its movie list in file order, and every video chunk goes through
// the stream's decoder and onto a small target without leaving its buffers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "TrevLib/L_Video.h"
#include "platform/video_codec.h"

namespace {

struct Bytes {
  const std::uint8_t* data;
  std::size_t size;
};

std::uint64_t Read(void* context, std::uint64_t offset, std::uint64_t n, void* out) {
  const auto* b = static_cast<const Bytes*>(context);
  if (offset >= b->size) return 0;
  const std::uint64_t k = std::min<std::uint64_t>(n, b->size - offset);
  if (k != 0) std::memcpy(out, b->data + offset, k);
  return k;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Bytes bytes{data, size};
  LE_VIDEO_FileLayout layout;
  if (!LE_VIDEO_ReadLayout(Read, &bytes, size, &layout)) return 0;
  std::uint64_t last = layout.movi_offset;
  if (layout.movi_end > size || layout.video_scale == 0 || layout.video_rate == 0) std::abort();
  for (const LE_VIDEO_IndexEntry& e : layout.index) {
    if (e.offset < last || e.offset + 8 + e.size > layout.movi_end) std::abort();
    last = e.offset + 8 + e.size;
  }
  plat::VideoStreamFormat f{layout.video_handler, layout.compression, layout.width,
                            layout.height,        layout.bit_count,   layout.video_extra};
  auto decoder = plat::VideoDecoder::Open(f);
  if (!decoder) return 0;
  std::vector<std::uint8_t> target(32 * 16 * 2);
  plat::FrameTarget t;
  t.bits = target.data();
  t.pitch = 64;
  t.width = 32;
  t.height = 16;
  t.bits_per_pixel = 16;
  t.red_mask = 0xF800;
  t.green_mask = 0x07E0;
  t.blue_mask = 0x001F;
  int frames = 0;
  for (const LE_VIDEO_IndexEntry& e : layout.index) {
    if (LE_VIDEO_StreamOf(e.id) != layout.video_stream || ++frames > 64) continue;
    decoder->Decode(data + e.offset + 8, e.size, (e.flags & LE_VIDEO_KEY_FRAME) != 0, false);
    decoder->Present(t, -3, 5);
  }
  return 0;
}
