// The rasteriser's vector variants: the span loop of 16-bit textures,
// bilinear, into a 16-bit target with a float Z buffer (the board's case),
// and of untextured spans into the same, eight pixels at a time with AVX2. Same arithmetic as the scalar loop, so
// the same pixels.
#pragma once
#include <cstdint>

namespace plat::raster {

struct PackedSegment {
  const std::uint8_t* tex;  // texture, at least two texels wide
  int tex_pitch;
  std::uint32_t wmask, hmask;  // texture side - 1 (powers of two)
  float* zrow;                 // the Z row, at pixel 0
  bool depth_write;
  double z0, dz;  // depth of pixel x: z0 + dz * (x - zx0)
  int zx0;
  std::uint16_t* row;          // the target row, at pixel 0
  int x, count;                // the pixels x .. x + count - 1, count <= 16
  std::uint32_t u, v, du, dv;  // 16.16 texel position at x and its step
  std::int32_t c[3], dc[3];    // colour 0 .. 256 in 16.16 at x and its step
  const int* dither;           // thresholds by x & 3, in 1/256 of a step, twelve long (repeating)
};

// An untextured span (the colour alone) into a 16-bit target with a float Z
// buffer, dithered.
struct PlainSpan {
  float* zrow;  // the Z row, at pixel 0
  bool depth_write;
  double z0, dz;             // depth of pixel x + i: z0 + dz * i
  std::uint16_t* row;        // the target row, at pixel 0
  int x, count;              // the pixels x .. x + count - 1
  std::int32_t c[3], dc[3];  // colour 0 .. 255 in 16.16 at x and its step
  const int* dither5;        // red and blue thresholds by x & 3, twelve long (repeating)
  const int* dither6;        // green's, likewise
};

// Whether this machine runs the vector variant.
bool HaveAvx2();
void PackedBilinearSegmentAvx2(const PackedSegment& s);
void PlainSpanAvx2(const PlainSpan& s);

}  // namespace plat::raster
