// Pixel access shared by the blitters, the fills and the rasteriser (inside
// the engine only).
#pragma once
#include <cstdint>
#include <cstring>

// A little-endian pixel of 1 to 4 bytes.
inline std::uint32_t LI_BLT_Load(const std::uint8_t* p, int bytes) {
  switch (bytes) {
    case 1:
      return p[0];
    case 2: {
      std::uint16_t v;
      std::memcpy(&v, p, 2);
      return v;
    }
    case 3:
      return p[0] | (p[1] << 8) | (static_cast<std::uint32_t>(p[2]) << 16);
    default: {
      std::uint32_t v;
      std::memcpy(&v, p, 4);
      return v;
    }
  }
}
inline void LI_BLT_Store(std::uint8_t* p, int bytes, std::uint32_t v) {
  switch (bytes) {
    case 1:
      p[0] = static_cast<std::uint8_t>(v);
      return;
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
    default:
      std::memcpy(p, &v, 4);
      return;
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

// A constant-alpha blend: pixels equal to the key are transparent, the rest
// are mixed per component, ((s & m) x alpha) / 255 + ((d & m) x (255 - alpha)) / 255.
struct LI_BLT_AlphaBlend {
  std::uint32_t alpha;  // 0-255
  std::uint32_t key;
  std::uint32_t masks[3];
};
inline void LI_BLT_AlphaPixel(std::uint8_t* d, const std::uint8_t* s, int bytes, const LI_BLT_AlphaBlend& blend) {
  const std::uint32_t sp = LI_BLT_Load(s, bytes);
  if (sp == blend.key) return;
  const std::uint32_t dp = LI_BLT_Load(d, bytes);
  std::uint32_t out = 0;
  for (std::uint32_t m : blend.masks)
    out |= static_cast<std::uint32_t>(static_cast<std::uint64_t>(sp & m) * blend.alpha / 255 +
                                      static_cast<std::uint64_t>(dp & m) * (255 - blend.alpha) / 255) &
           m;
  LI_BLT_Store(d, bytes, out);
}
// A blended row of n 16-bit pixels: the plain form, the AVX2 form (only where
// the processor has it; the same pixels) and the fastest form there is.
void LI_BLT_AlphaRow16Plain(std::uint8_t* d, const std::uint8_t* s, int n, const LI_BLT_AlphaBlend& blend);
#if defined(__x86_64__)
void LI_BLT_AlphaRow16Avx2(std::uint8_t* d, const std::uint8_t* s, int n, const LI_BLT_AlphaBlend& blend);
#endif
void LI_BLT_AlphaRow16(std::uint8_t* d, const std::uint8_t* s, int n, const LI_BLT_AlphaBlend& blend);
