// Bitmap files of any bytes: a file read is within its stated size, and its
// rows and colour table lie inside what was read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "PC3D/PC3D.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> file(data, data + size);
  Bitmap b;
  if (!ParseBitmapFile(file, b)) return 0;
  if (b.width <= 0 || b.height <= 0 || b.pixels.size() != static_cast<std::size_t>(b.Pitch()) * b.height) std::abort();
  if (b.bits == 8 && (b.colors.empty() || b.colors.size() > 1024)) std::abort();
  return 0;
}
