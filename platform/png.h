// PNG files of 8-bit RGBA pictures (tests, screenshots).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace plat {

struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // width * height * 4, rows top to bottom, R G B A
};

// Writes the picture to a native path; false on failure.
bool PngWrite(const std::string& native_path, const RgbaImage& image);
// Reads a native path as RGBA whatever its colour type; false on failure or a
// picture over 16384 pixels on a side.
[[nodiscard]] bool PngRead(const std::string& native_path, RgbaImage& out);

}  // namespace plat
