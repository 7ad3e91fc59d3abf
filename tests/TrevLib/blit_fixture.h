// Pixel buffers, screen formats and picture conversion for the blitter and
// rasteriser tests.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "TrevLib/L_Blit.h"
#include "TrevLib/L_Grafix.h"
#include "platform/png.h"

// A buffer of exactly pitch x height bytes (so AddressSanitizer sees any write
// past it), its row padding filled with a guard byte.
struct PixelBuffer {
  static constexpr std::uint8_t kGuard = 0xA5;
  int width = 0, height = 0, bits = 0;
  std::vector<std::uint8_t> bytes;

  PixelBuffer(int w, int h, int b)
      : width(w), height(h), bits(b), bytes(static_cast<std::size_t>(Pitch()) * h, kGuard) {}
  int Pitch() const { return LE_BLT_Pitch(width, bits); }
  int Bytes() const { return bits / 8; }
  std::uint8_t* Data() { return bytes.data(); }
  std::uint8_t* At(int x, int y) { return bytes.data() + static_cast<std::size_t>(y) * Pitch() + x * Bytes(); }
  std::uint32_t Get(int x, int y) const {
    const std::uint8_t* p = bytes.data() + static_cast<std::size_t>(y) * Pitch() + x * Bytes();
    std::uint32_t v = 0;
    for (int i = 0; i < Bytes(); ++i) v |= static_cast<std::uint32_t>(p[i]) << (8 * i);
    return v;
  }
  void Set(int x, int y, std::uint32_t v) {
    std::uint8_t* p = At(x, y);
    for (int i = 0; i < Bytes(); ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
  }
  // True while every padding byte after each row's pixels is untouched.
  bool PaddingIntact() const {
    for (int y = 0; y < height; ++y)
      for (int i = width * Bytes(); i < Pitch(); ++i)
        if (bytes[static_cast<std::size_t>(y) * Pitch() + i] != kGuard) return false;
    return true;
  }
};

// The screen formats the tests draw in: 5-6-5 at 16 bits, X-R-G-B above.
inline void SetScreenFormat(int depth) {
  grafix_screen_depth = depth;
  if (depth == 16) LI_BLT_SetScreenMasks(0xF800, 0x07E0, 0x001F);
  else LI_BLT_SetScreenMasks(0xFF0000, 0x00FF00, 0x0000FF);
}

// Saves and restores the screen format and key limits around each test.
class ScreenFormatFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_depth_ = grafix_screen_depth;
    saved_masks_[0] = grafix_red_mask;
    saved_masks_[1] = grafix_green_mask;
    saved_masks_[2] = grafix_blue_mask;
    blt_key_red_limit = blt_key_green_limit = blt_key_blue_limit = 128;
  }
  void TearDown() override {
    grafix_screen_depth = saved_depth_;
    LI_BLT_SetScreenMasks(saved_masks_[0], saved_masks_[1], saved_masks_[2]);
  }

 private:
  int saved_depth_ = 0;
  std::uint32_t saved_masks_[3] = {};
};

// A screen pixel's component as 8 bits (fields of fewer bits are spread over
// 0-255, so the conversion loses nothing).
inline std::uint8_t ComponentOf(std::uint32_t pixel, std::uint32_t mask) {
  if (!mask) return 0;
  const int low = __builtin_ctz(mask);
  const int bits = __builtin_popcount(mask);
  const std::uint32_t v = (pixel & mask) >> low;
  return static_cast<std::uint8_t>(v * 255 / ((1u << bits) - 1));
}

// A picture of the buffer, one RGBA quadruple per pixel from rgba(pixel, out).
template <class Fn>
plat::RgbaImage Picture(const PixelBuffer& b, Fn rgba) {
  plat::RgbaImage out;
  out.width = b.width;
  out.height = b.height;
  out.pixels.resize(static_cast<std::size_t>(b.width) * b.height * 4);
  std::size_t i = 0;
  for (int y = 0; y < b.height; ++y)
    for (int x = 0; x < b.width; ++x, i += 4) rgba(b.Get(x, y), &out.pixels[i]);
  return out;
}

// The buffer as a picture in the current screen format. At 32 bits the
// fourth byte, which carries nothing, shows as transparency (255 - byte).
inline plat::RgbaImage ToRgba(const PixelBuffer& b) {
  return Picture(b, [&b](std::uint32_t p, std::uint8_t* out) {
    out[0] = ComponentOf(p, grafix_red_mask);
    out[1] = ComponentOf(p, grafix_green_mask);
    out[2] = ComponentOf(p, grafix_blue_mask);
    out[3] = b.bits == 32 ? static_cast<std::uint8_t>(255 - (p >> 24)) : 255;
  });
}

// An 8-bit palette image as a picture through a palette in its stored form.
inline plat::RgbaImage PaletteToRgba(const PixelBuffer& b, const LE_BLT_PaletteEntry* stored) {
  return Picture(b, [stored](std::uint32_t index, std::uint8_t* out) {
    const std::uint32_t c = stored[index].colour;
    out[0] = static_cast<std::uint8_t>(c >> 16);
    out[1] = static_cast<std::uint8_t>(c >> 8);
    out[2] = static_cast<std::uint8_t>(c);
    out[3] = 255;
  });
}

// The test images: a 10 x 7 palette picture whose every row and column
// differ, its 256-entry palette (entries 1-5 translucent, their colours
// weighted by their alpha), and the same picture in the screen format with
// index 0 as pure green and index 7 a greenish colour of the key range.
struct TestImages {
  static constexpr int kWidth = 10, kHeight = 7;
  static constexpr std::uint16_t kTranslucentCount = 6;
  PixelBuffer indices{kWidth, kHeight, 8};
  LE_BLT_PaletteEntry stored[256];
  LE_BLT_PaletteEntry palette[256];  // in the screen format

  static std::uint32_t Stored(int r, int g, int b) {
    return static_cast<std::uint32_t>(b) | (static_cast<std::uint32_t>(g) << 8) | (static_cast<std::uint32_t>(r) << 16);
  }
  static std::uint32_t Rgb(std::uint32_t stored) {
    return ((stored >> 16) & 0xFF) | (stored & 0xFF00) | ((stored & 0xFF) << 16);
  }

  explicit TestImages(int depth) {
    static const struct {
      int r, g, b;
      std::uint32_t alpha;
    } kColours[16] = {
        {255, 0, 255, 0},    {200, 40, 40, 0},     {40, 40, 200, 64},  {120, 60, 20, 128},
        {20, 180, 180, 200}, {250, 250, 250, 255}, {230, 30, 30, 255}, {40, 200, 60, 255},
        {30, 30, 230, 255},  {240, 220, 20, 255},  {20, 20, 20, 255},  {255, 140, 0, 255},
        {150, 0, 200, 255},  {0, 120, 60, 255},    {90, 90, 90, 255},  {255, 255, 255, 255},
    };
    for (int i = 0; i < 256; ++i) {
      const auto& c = kColours[i % 16];
      const std::uint32_t a = i < kTranslucentCount && i > 0 ? c.alpha : 255;
      // Translucent colours carry their own weighting.
      stored[i] = {Stored(c.r * a / 255, c.g * a / 255, c.b * a / 255), a};
      if (i == 0) stored[i] = {Stored(c.r, c.g, c.b), 0};
    }
    std::memcpy(palette, stored, sizeof palette);
    if (depth == 16 || depth == 32) LE_BLT_ConvertPalette(palette, 256);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        indices.Set(x, y, static_cast<std::uint32_t>((x * 3 + y * 5 + (x == 0 ? 7 : 0)) % 16));
    indices.Set(kWidth - 1, 0, 0);
    indices.Set(kWidth - 1, kHeight - 1, 15);
  }

  // The picture in the screen format of the given depth.
  PixelBuffer Native(int depth) const {
    PixelBuffer out(kWidth, kHeight, depth);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const std::uint32_t index = indices.Get(x, y);
        const std::uint32_t rgb = index == 0 ? 0x00FF00 : Rgb(stored[index].colour);
        out.Set(x, y, depth == 16 ? LE_BLT_RGBToPixel16(rgb) : LE_BLT_RGBToPixel(rgb));
      }
    return out;
  }
};

// A destination of the given size painted with a gradient.
inline PixelBuffer Background(int width, int height, int depth) {
  PixelBuffer out(width, height, depth);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::uint32_t rgb = static_cast<std::uint32_t>(x * 255 / width) |
                                (static_cast<std::uint32_t>(y * 255 / height) << 8) | (0x60u << 16);
      out.Set(x, y, depth == 16 ? LE_BLT_RGBToPixel16(rgb) : LE_BLT_RGBToPixel(rgb));
    }
  return out;
}
