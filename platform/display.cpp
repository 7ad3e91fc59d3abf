// The software display: frames in memory, shown by the window backend.
#include "platform/display.h"

#include <cstdio>
#include <map>
#include <mutex>
#include <vector>

#include "platform/backend.h"

namespace plat {

namespace {
struct Displays {
  std::mutex mutex;
  std::map<Window, std::vector<std::uint16_t>> frames;
};
Displays& All() {
  static Displays d;
  return d;
}
}  // namespace

bool DisplayOpen(Window window, int width, int height, FrameBuffer& out) {
  if (!IsWindow(window) || width <= 0 || height <= 0) return false;
  std::lock_guard<std::mutex> lock(All().mutex);
  auto& pixels = All().frames[window];
  pixels.assign(static_cast<std::size_t>(width) * height, 0);
  out.pixels = pixels.data();
  out.width = width;
  out.height = height;
  out.pitch = width * 2;
  return true;
}

bool DisplayPresent(Window window, const FrameBuffer& frame) {
  if (!IsWindow(window) || !frame.pixels) return false;
  return detail::CurrentWindowBackend()->PresentFrame(detail::NativeOf(window), frame);
}

void DisplayClose(Window window) {
  std::lock_guard<std::mutex> lock(All().mutex);
  All().frames.erase(window);
}

bool SaveFrameBmp(const FrameBuffer& frame, const std::string& native_path) {
  if (!frame.pixels || frame.width <= 0 || frame.height <= 0) return false;
  std::FILE* f = std::fopen(native_path.c_str(), "wb");
  if (!f) return false;
  const std::uint32_t row = (static_cast<std::uint32_t>(frame.width) * 3 + 3) & ~3u;
  const std::uint32_t image = row * frame.height;
  std::uint8_t header[54] = {'B', 'M'};
  auto put32 = [&](int at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) header[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  put32(2, 54 + image);
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<std::uint32_t>(frame.width));
  put32(22, static_cast<std::uint32_t>(frame.height));
  header[26] = 1;
  header[28] = 24;
  put32(34, image);
  bool ok = std::fwrite(header, 1, sizeof header, f) == sizeof header;
  std::vector<std::uint8_t> line(row, 0);
  for (int y = frame.height - 1; ok && y >= 0; --y) {
    const auto* src = reinterpret_cast<const std::uint16_t*>(reinterpret_cast<const std::uint8_t*>(frame.pixels) +
                                                             static_cast<std::size_t>(y) * frame.pitch);
    for (int x = 0; x < frame.width; ++x) {
      std::uint16_t p = src[x];
      line[x * 3 + 0] = static_cast<std::uint8_t>((p & 0x1F) * 255 / 31);
      line[x * 3 + 1] = static_cast<std::uint8_t>(((p >> 5) & 0x3F) * 255 / 63);
      line[x * 3 + 2] = static_cast<std::uint8_t>((p >> 11) * 255 / 31);
    }
    ok = std::fwrite(line.data(), 1, row, f) == row;
  }
  return std::fclose(f) == 0 && ok;
}

}  // namespace plat
