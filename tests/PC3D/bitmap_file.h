// Small bitmap files for the tests that load textures from files.
#pragma once
#include <cstdint>
#include <string>

namespace testbmp {

// A 24-bit bitmap file of w x h, every pixel the colour (B, G, R).
inline std::string Bitmap24(int w, int h, std::uint8_t b, std::uint8_t g, std::uint8_t r) {
  const int pitch = (w * 3 + 3) & ~3;
  std::string bmp = "BM";
  auto le = [&bmp](std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) bmp += static_cast<char>(v >> (8 * i));
  };
  le(54 + pitch * h, 4);
  le(0, 4);
  le(54, 4);
  le(40, 4);
  le(w, 4);
  le(h, 4);
  le(1, 2);
  le(24, 2);
  le(0, 4);
  le(pitch * h, 4);
  bmp += std::string(16, '\0');
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) bmp += {static_cast<char>(b), static_cast<char>(g), static_cast<char>(r)};
    bmp += std::string(static_cast<std::size_t>(pitch - w * 3), '\0');
  }
  return bmp;
}

}  // namespace testbmp
