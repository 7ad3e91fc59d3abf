// The rasteriser behind the software 3D device: screen-space triangles in,
// pixels out. One set-up per triangle (edges, attribute planes), then one
// span loop per row, chosen once per state by texture format, filter, blend,
// depth format and target format.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/d3d_device.h"
#include "platform/types.h"

namespace plat::raster {

// A vertex after projection and the viewport mapping.
struct ScreenVertex {
  float x, y;        // pixels; a pixel is covered when its integer position is inside
  float z;           // depth 0 .. 1
  float rhw;         // 1 / w
  float u, v;        // texture coordinates (not divided by w)
  float r, g, b, a;  // lit colour, 0 .. 255
};

enum class TexKind : std::uint8_t { kNone, k565, k4444, k8888 };
enum class DepthKind : std::uint8_t { kNone, kZ16, kZ32F };
enum class TargetKind : std::uint8_t { k565, kX8888 };

struct State {
  // Target
  std::uint8_t* pixels = nullptr;
  int pitch = 0;
  TargetKind target = TargetKind::k565;
  // Depth
  std::uint8_t* depth = nullptr;
  int depth_pitch = 0;
  DepthKind depth_kind = DepthKind::kNone;
  bool depth_write = true;
  float depth_bias = 0;  // subtracted from the depth, in depth units (0 .. 1)
  // Texture
  TexKind tex = TexKind::kNone;
  const std::uint8_t* tex_pixels = nullptr;
  int tex_width = 0, tex_height = 0, tex_pitch = 0;
  bool mag_linear = false, min_linear = false;
  // Smaller copies of the texture, each half the one before; a triangle
  // minified k times or more in area takes level floor(log4 k).
  struct Level {
    const std::uint8_t* pixels = nullptr;
    int width = 0, height = 0, pitch = 0;
  };
  const Level* tex_levels = nullptr;
  int tex_level_count = 0;
  // Output
  bool blend = false;
  std::uint32_t src_blend = d3d::kBlendOne, dest_blend = d3d::kBlendZero;
  bool dither = false;
  // Vector span loops where the machine has them; off gives the scalar
  // reference, with the same pixels.
  bool vector = true;
  // Where pixels may be written: disjoint rectangles inside the target.
  std::vector<Rect> clip;
};

// Draws one triangle (any winding) under the state.
void DrawTriangle(const State& state, const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c);

// The 4 x 4 ordered-dither thresholds (0 .. 15) used for 16-bit targets.
extern const std::uint8_t kDither4x4[4][4];

}  // namespace plat::raster
