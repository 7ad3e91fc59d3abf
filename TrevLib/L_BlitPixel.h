// Pixel access shared by the blitters, the fills and the rasteriser (inside
// the engine only).
#pragma once
#include <cstdint>
#include <cstring>

// A little-endian pixel of 1 to 4 bytes.
inline std::uint32_t LI_BLT_Load(const std::uint8_t* p, int bytes) {
  switch (bytes) {
    case 1: return p[0];
    case 2: {
      std::uint16_t v;
      std::memcpy(&v, p, 2);
      return v;
    }
    case 3: return p[0] | (p[1] << 8) | (static_cast<std::uint32_t>(p[2]) << 16);
    default: {
      std::uint32_t v;
      std::memcpy(&v, p, 4);
      return v;
    }
  }
}
inline void LI_BLT_Store(std::uint8_t* p, int bytes, std::uint32_t v) {
  switch (bytes) {
    case 1: p[0] = static_cast<std::uint8_t>(v); return;
    case 2: {
      const auto w = static_cast<std::uint16_t>(v);
      std::memcpy(p, &w, 2);
      return;
    }
    case 3:
      p[0] = static_cast<std::uint8_t>(v);
      p[1] = static_cast<std::uint8_t>(v >> 8);
      p[2] = static_cast<std::uint8_t>(v >> 16);
      return;
    default: std::memcpy(p, &v, 4); return;
  }
}

// An 8-bit component at bit position of a word, moved so that its top bit
// lands on bit top - 1 and cut by the mask (no rounding, no replication).
std::uint32_t LI_BLT_Place(std::uint32_t word, int position, int top, std::uint32_t mask);
// Blue, green and red bytes to a screen pixel.
std::uint32_t LI_BLT_PlaceTriple(std::uint32_t blue, std::uint32_t green, std::uint32_t red);

// The native colour-range key: screen pixels whose red and blue fields lie
// below their limits and whose green field reaches its limit are transparent.
struct LI_BLT_KeyRange {
  std::uint32_t red, green, blue;
  std::uint32_t red_mask, green_mask, blue_mask;
  bool Transparent(std::uint32_t v) const;
};
// A keyed row of n 16-bit pixels: the plain form, which the others must
// match pixel for pixel, the vector forms, and the fastest form this
// processor has.
void LI_BLT_KeyedRow16Plain(std::uint8_t* d, const std::uint8_t* s, int n, const LI_BLT_KeyRange& key);
#if defined(__x86_64__)
void LI_BLT_KeyedRow16Sse2(std::uint8_t* d, const std::uint8_t* s, int n, const LI_BLT_KeyRange& key);
// Only where the processor has AVX2.
void LI_BLT_KeyedRow16Avx2(std::uint8_t* d, const std::uint8_t* s, int n, const LI_BLT_KeyRange& key);
#endif
void LI_BLT_KeyedRow16(std::uint8_t* d, const std::uint8_t* s, int n, const LI_BLT_KeyRange& key);
