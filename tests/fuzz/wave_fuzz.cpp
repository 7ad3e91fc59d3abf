// The wave parser over arbitrary bytes: an accepted wave's data lies inside
// the bytes in whole blocks of a consistent format, and converting all of it
// to the device's format stays inside its buffers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "TrevLib/L_Sound.h"
#include "platform/audio_convert.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 0xFFFFFFFFu) return 0;
  LE_SOUND_WaveFormat format;
  std::uint32_t start = 0, length = 0;
  if (!LE_SOUND_ParseWaveBytes(data, static_cast<std::uint32_t>(size), &format, &start, &length)) return 0;
  if (length == 0 || start + static_cast<std::uint64_t>(length) > size || format.block_align == 0 ||
      length % format.block_align != 0 || format.bytes_per_second != format.samples_per_second * format.block_align)
    std::abort();
  auto converter = plat::AudioConverter::Open(LE_SOUND_PlatformFormat(format), plat::PcmFormat(22050, 16, 2));
  if (!converter) return 0;
  std::vector<std::uint8_t> out(4096);
  std::uint32_t at = 0;
  while (at < length) {
    std::uint32_t used = 0, made = 0;
    const std::uint32_t n = std::min<std::uint32_t>(length - at, 2048);
    if (!converter->Convert(data + start + at, n, out.data(), static_cast<std::uint32_t>(out.size()),
                            at + n >= length ? plat::kConvertEnd : 0, &used, &made))
      std::abort();
    if (made > out.size() || used > n || made % 4 != 0) std::abort();
    if (used == 0) {
      if (n >= format.block_align && made == 0) std::abort();  // no progress with room to spare
      break;
    }
    at += used;
  }
  return 0;
}
