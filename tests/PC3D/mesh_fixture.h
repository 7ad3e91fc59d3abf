// Building small HMD blocks with the mesh writer, and a fixture that resets
// the texture cache around each test.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "PC3D/Mesh.h"
#include "tools/meshwriter/MeshWriter.h"
#include "tools/meshwriter/Models.h"

namespace meshtest {

using meshwriter::Image;
using meshwriter::Triangle;
using meshwriter::Vec3i;

constexpr Vec3i kUp{0, 4096, 0};

// A width x height image whose texel (i, j) has index (i + j) & 255, over a
// palette of greys.
inline Image Picture(int x, int y, int width, int height, int tint = 0) {
  Image im;
  im.x = x;
  im.y = y;
  im.width = width;
  im.height = height;
  for (int j = 0; j < height; ++j)
    for (int i = 0; i < width; ++i) im.texels.push_back(static_cast<std::uint8_t>((i + j) & 255));
  for (int i = 0; i < 256; ++i) {
    const int g = (i / 8 + tint) & 31;
    im.palette[i] = static_cast<std::uint16_t>(g | (g << 5) | ((31 - g) << 10));
  }
  return im;
}

inline Triangle Flat(Vec3i a, Vec3i b, Vec3i c, std::uint32_t colour, Vec3i normal = kUp) {
  Triangle t;
  t.position[0] = a, t.position[1] = b, t.position[2] = c;
  t.normal[0] = normal;
  t.colour = colour;
  return t;
}

inline Triangle Textured(Vec3i a, Vec3i b, Vec3i c, std::uint16_t page, const int (&uv)[6], Vec3i normal = kUp) {
  Triangle t = Flat(a, b, c, 0xFFFFFF, normal);
  t.textured = true;
  t.page = page;
  for (int k = 0; k < 3; ++k)
    t.u[k] = static_cast<std::uint8_t>(uv[2 * k]), t.v[k] = static_cast<std::uint8_t>(uv[2 * k + 1]);
  return t;
}

inline std::vector<std::uint8_t> Write(const meshwriter::MeshWriter& writer) {
  std::vector<std::uint8_t> out;
  std::string error;
  EXPECT_TRUE(writer.Write(&out, &error)) << error;
  return out;
}

inline std::uint32_t Word(const std::vector<std::uint8_t>& b, std::size_t i) {
  std::uint32_t v;
  std::memcpy(&v, &b[4 * i], 4);
  return v;
}
inline void SetWord(std::vector<std::uint8_t>& b, std::size_t i, std::uint32_t v) { std::memcpy(&b[4 * i], &v, 4); }

class MeshTest : public ::testing::Test {
 public:
  static void Reset() {
    ReleaseTextureCache();
    currentTextureSet = 0;
    releaseTexturesAfterLoad = true;
  }

 protected:
  void SetUp() override { Reset(); }
  void TearDown() override {
    Reset();
    FreeMaterialList();
  }
};

}  // namespace meshtest

namespace meshtest {
// Faces the triangle `outward` (clockwise seen from there), the winding the
// device's default culling keeps.
inline Triangle Facing(const Triangle& t, Vec3i outward) { return meshwriter::FacingOut(t, outward); }
}  // namespace meshtest

namespace meshtest {
// Model faces wound to face outward, so the default culling keeps them.
inline void Quad(meshwriter::MeshWriter& w, Vec3i a, Vec3i b, Vec3i c, Vec3i d, Vec3i outward, std::uint32_t colour) {
  w.AddTriangle(Facing(Flat(a, b, c, colour, outward), outward));
  w.AddTriangle(Facing(Flat(a, c, d, colour, outward), outward));
}

// A textured tile of the board with a small house on it: a box with a roof.
inline std::vector<std::uint8_t> TileWithHouse() {
  meshwriter::MeshWriter w;
  Image im = Picture(0, 0, 32, 32);
  for (int j = 0; j < 32; ++j)
    for (int i = 0; i < 32; ++i) im.texels[j * 32 + i] = ((i / 8 + j / 8) % 2) ? 200 : 40;
  w.AddImage(im);
  const Vec3i up{0, 4096, 0};
  const Vec3i t0{-60, 0, -60}, t1{60, 0, -60}, t2{60, 0, 60}, t3{-60, 0, 60};
  w.AddTriangle(Facing(Textured(t0, t1, t2, 0x80, {0, 0, 32, 0, 32, 32}), up));
  w.AddTriangle(Facing(Textured(t0, t2, t3, 0x80, {0, 0, 32, 32, 0, 32}), up));
  const std::int16_t s = 20, h = 30;
  const Vec3i b0{-s, 0, -s}, b1{s, 0, -s}, b2{s, 0, s}, b3{-s, 0, s};
  const Vec3i c0{-s, h, -s}, c1{s, h, -s}, c2{s, h, s}, c3{-s, h, s};
  const std::uint32_t wall = 0x3050D0;  // red 0xD0, green 0x50, blue 0x30
  Quad(w, b0, b1, c1, c0, {0, 0, -4096}, wall);
  Quad(w, b1, b2, c2, c1, {4096, 0, 0}, wall);
  Quad(w, b2, b3, c3, c2, {0, 0, 4096}, wall);
  Quad(w, b3, b0, c0, c3, {-4096, 0, 0}, wall);
  const Vec3i apex_l{-s, h + 20, 0}, apex_r{s, h + 20, 0};
  const std::uint32_t roof = 0x20A020;
  Quad(w, c0, c1, apex_r, apex_l, {0, 2896, -2896}, roof);
  Quad(w, c2, c3, apex_l, apex_r, {0, 2896, 2896}, roof);
  w.AddTriangle(Facing(Flat(c1, c2, apex_r, roof, {4096, 0, 0}), {4096, 0, 0}));
  w.AddTriangle(Facing(Flat(c3, c0, apex_l, roof, {-4096, 0, 0}), {-4096, 0, 0}));
  return Write(w);
}

}  // namespace meshtest
