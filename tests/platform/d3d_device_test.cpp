#include "platform/d3d_device.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "d3d_fixture.h"
#include "platform/d3d_raster_avx2.h"
#include "golden.h"

namespace {

using d3dtest::Bench;
using d3dtest::Color;
using d3dtest::Mesh;
using plat::D3DLight2;
using plat::D3DLightType;
using plat::D3DRenderState;
using plat::D3DTextureStageState;
namespace d3d = plat::d3d;

// A texture in memory of any of the formats.
struct Texture {
  std::vector<std::uint8_t> bytes;
  plat::TextureImage image;
  Texture(int w, int h, plat::RasterFormat f) {
    const int bpp = f == plat::RasterFormat::kArgb8888 ? 4 : 2;
    bytes.assign(static_cast<std::size_t>(w) * h * bpp, 0);
    image = {bytes.data(), w, h, w * bpp, f};
  }
  void Set(int x, int y, std::uint32_t v) {
    const int bpp = image.format == plat::RasterFormat::kArgb8888 ? 4 : 2;
    std::memcpy(&bytes[static_cast<std::size_t>(y) * image.pitch + x * bpp], &v, bpp);
  }
};

// Checks of 12 x 10 texels (not powers of two), four colours in 565.
Texture Checks() {
  Texture t(12, 10, plat::RasterFormat::kRgb565);
  const std::uint16_t colors[4] = {0xF800, 0x07E0, 0x001F, 0xFFE0};
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 12; ++x) t.Set(x, y, colors[(x / 3 + y / 5) % 4]);
  return t;
}

D3DLight2 Directional(d3dtest::Vec dir, plat::D3DColorValue c) {
  D3DLight2 l;
  l.type = D3DLightType::kDirectional;
  l.color = c;
  l.direction = {dir.x, dir.y, dir.z};
  return l;
}

// --- Golden pictures ---------------------------------------------------------

TEST(D3DDeviceGolden, LitCubeUnderEachLightKind) {
  struct Case {
    const char* name;
    D3DLight2 light;
  };
  D3DLight2 point;
  point.type = D3DLightType::kPoint;
  point.color = Color(1, 0.9f, 0.7f);
  point.position = {2.5f, 3, -3};
  point.range = 7;
  point.attenuation0 = 0;
  point.attenuation1 = 1;
  D3DLight2 spot;
  spot.type = D3DLightType::kSpot;
  spot.color = Color(0.9f, 0.9f, 1);
  spot.position = {0.2f, 4, -0.2f};
  spot.direction = {0, -1, 0};
  spot.range = 8;
  spot.attenuation0 = 0;
  spot.attenuation1 = 1;
  spot.falloff = 4;
  spot.theta = 3.14159265f / 7;
  spot.phi = 3.14159265f / 2;
  const Case cases[] = {
      {"d3d_cube_directional", Directional({-0.5f, -1, 0.7f}, Color(0.8f, 0.8f, 0.8f))},
      {"d3d_cube_point", point},
      {"d3d_cube_spot", spot},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bench b(96, 72);
    ASSERT_TRUE(b.ok());
    b.Camera({3, 2.6f, -4}, {0, 0, 0});
    plat::D3DLightObject light;
    ASSERT_TRUE(light.SetLight(c.light));
    ASSERT_TRUE(b.viewport.AddLight(&light));
    plat::D3DMaterialObject material;
    material.SetMaterial(plat::D3DMaterial{Color(0.9f, 0.6f, 0.3f), Color(0.9f, 0.6f, 0.3f), {}, {}, 0});
    ASSERT_TRUE(b.device.SetLightState(plat::D3DLightState::kMaterial, material.GetHandle(b.device)));
    ASSERT_TRUE(b.device.SetLightState(plat::D3DLightState::kAmbient, 0xFF303030));
    Mesh cube;
    cube.Box({-1, -1, -1}, {1, 1, 1}, 8);
    ASSERT_TRUE(b.Clear(0xFF102030));
    ASSERT_TRUE(b.device.BeginScene());
    ASSERT_TRUE(cube.Draw(b.device));
    ASSERT_TRUE(b.device.EndScene());
    EXPECT_TRUE(MatchesGolden(c.name, b.Image()));
    // Three faces are seen; the three facing away are culled.
    EXPECT_EQ(b.device.Stats().culled, b.device.Stats().submitted / 2);
  }
}

TEST(D3DDeviceGolden, TexturedFloorWithEachFilterAtAnAngle) {
  const Texture checks = Checks();
  for (const std::uint32_t filter : {d3d::kFilterPoint, d3d::kFilterLinear}) {
    const std::string name = filter == d3d::kFilterPoint ? "d3d_floor_point" : "d3d_floor_bilinear";
    SCOPED_TRACE(name);
    Bench b(128, 96);
    ASSERT_TRUE(b.ok());
    b.Camera({0.5f, 1.2f, -3}, {0.2f, 0, 1});
    ASSERT_TRUE(b.device.SetLightState(plat::D3DLightState::kAmbient, 0xFFFFFFFF));
    ASSERT_TRUE(b.device.SetTexture(0, &checks.image));
    ASSERT_TRUE(b.device.SetTextureStageState(0, D3DTextureStageState::kMagFilter, filter));
    ASSERT_TRUE(b.device.SetTextureStageState(0, D3DTextureStageState::kMinFilter, filter));
    // uv runs past 1 and below 0, so the texture wraps.
    Mesh floor;
    floor.Grid({-3, 0, -2}, {6, 0, 0}, {0, 0, 8}, {0, 1, 0}, 2, -0.5f, -1, 2.5f, 3);
    ASSERT_TRUE(b.Clear(0xFF000000));
    ASSERT_TRUE(b.device.BeginScene());
    ASSERT_TRUE(floor.Draw(b.device));
    ASSERT_TRUE(b.device.EndScene());
    EXPECT_TRUE(MatchesGolden(name, b.Image()));
  }
}

// The centre pixel of a quad one unit across (132 pixels at distance 1)
// facing the camera at a distance, textured with the image.
std::uint32_t CentreOfQuad(const plat::TextureImage& image, float distance, bool vector) {
  Bench b(128, 128);
  EXPECT_TRUE(b.ok());
  b.device.SetVectorSpans(vector);
  b.Camera({0, 0, -distance}, {0, 0, 0}, 0.1f, 1000, 0.9f);
  b.device.SetLightState(plat::D3DLightState::kAmbient, 0xFFFFFFFF);
  for (auto stage : {D3DTextureStageState::kMagFilter, D3DTextureStageState::kMinFilter})
    b.device.SetTextureStageState(0, stage, d3d::kFilterLinear);
  EXPECT_TRUE(b.device.SetTexture(0, &image));
  Mesh quad;
  quad.Grid({-0.5f, -0.5f, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, -1}, 1);
  EXPECT_TRUE(b.Clear(0xFF000000));
  EXPECT_TRUE(b.device.BeginScene());
  EXPECT_TRUE(quad.Draw(b.device));
  EXPECT_TRUE(b.device.EndScene());
  return b.Pixel(64, 64);
}

// A texture with mip levels: a quad far enough to be minified four times or
// more in area takes level 1 or smaller, one near by level 0; levels that do
// not halve the one before are not taken; the levels made from a picture are
// its means; the same in the scalar and the vector spans.
TEST(D3DDevice, MinifiedTrianglesTakeTheMipLevelOfTheirSize) {
  constexpr int kSide = 64;
  constexpr std::uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu;
  std::vector<std::uint16_t> base(kSide * kSide, 0xF800);
  std::vector<std::uint16_t> level_texels;
  std::vector<plat::TextureImage> levels;
  plat::MakeMipLevels565(plat::TextureImage{base.data(), kSide, kSide, kSide * 2, plat::RasterFormat::kRgb565},
                         &level_texels, &levels);
  ASSERT_EQ(levels.size(), 6u);  // 32 .. 1
  EXPECT_EQ(levels.back().width, 1);
  EXPECT_EQ(level_texels.front(), 0xF800) << "the mean of one colour is that colour";
  // Level 1 green, the smaller ones blue.
  for (std::size_t i = 0; i < level_texels.size(); ++i) level_texels[i] = i < 32 * 32 ? 0x07E0 : 0x001F;
  std::vector<plat::TextureImage> wrong = levels;
  wrong[0].width = 16;
  const struct {
    const char* name;
    float distance;
    const plat::TextureImage* levels;
    std::uint32_t expected;
  } cases[] = {
      {"near: level 0", 1.0f, levels.data(), kRed},
      {"far: level 1", 5.0f, levels.data(), kGreen},
      {"farther: a smaller level", 60.0f, levels.data(), kBlue},
      {"far, without levels", 5.0f, nullptr, kRed},
      {"far, levels of the wrong size", 5.0f, wrong.data(), kRed},
  };
  for (bool vector : {false, true})
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (vector ? ", vector" : ", scalar"));
      const plat::TextureImage image{base.data(), kSide,           kSide, kSide * 2, plat::RasterFormat::kRgb565,
                                     c.levels,    c.levels ? 6 : 0};
      EXPECT_EQ(CentreOfQuad(image, c.distance, vector), c.expected);
    }
}

// A floor, a shadow lying in the floor's plane drawn with z-bias 2 and the
// (zero, source alpha) blend, and a block standing on it with z-bias 3.
void DrawShadowScene(Bench& b, const Texture& shadow, std::uint32_t shadow_bias) {
  b.Camera({1, 4, -5}, {0, 0, 0}, 1, 5000);
  b.device.SetLightState(plat::D3DLightState::kAmbient, 0xFFFFFFFF);
  Mesh floor, blot, block;
  floor.Grid({-3, 0, -3}, {6, 0, 0}, {0, 0, 6}, {0, 1, 0}, 4);
  blot.Grid({-1.6f, 0, -1.2f}, {3, 0, 0}, {0, 0, 2.4f}, {0, 1, 0}, 3);
  block.Box({-0.5f, 0, -0.5f}, {0.5f, 1.2f, 0.5f}, 1);
  plat::D3DMaterialObject grey, red;
  grey.SetMaterial(plat::D3DMaterial{Color(0.7f, 0.75f, 0.8f), Color(0.7f, 0.75f, 0.8f), {}, {}, 0});
  red.SetMaterial(plat::D3DMaterial{Color(0.8f, 0.2f, 0.1f), Color(0.8f, 0.2f, 0.1f), {}, {}, 0});
  b.Clear(0xFF000000);
  b.device.BeginScene();
  b.device.SetLightState(plat::D3DLightState::kMaterial, grey.GetHandle(b.device));
  b.device.SetRenderState(D3DRenderState::kZBias, 0);
  floor.Draw(b.device);
  b.device.SetRenderState(D3DRenderState::kZBias, 3);
  b.device.SetLightState(plat::D3DLightState::kMaterial, red.GetHandle(b.device));
  block.Draw(b.device);
  b.device.SetRenderState(D3DRenderState::kZBias, shadow_bias);
  b.device.SetRenderState(D3DRenderState::kAlphaBlendEnable, 1);
  b.device.SetRenderState(D3DRenderState::kSrcBlend, d3d::kBlendZero);
  b.device.SetRenderState(D3DRenderState::kDestBlend, d3d::kBlendSrcAlpha);
  b.device.SetTexture(0, &shadow.image);
  b.device.SetLightState(plat::D3DLightState::kMaterial, grey.GetHandle(b.device));
  blot.Draw(b.device);
  b.device.SetRenderState(D3DRenderState::kAlphaBlendEnable, 0);
  b.device.SetTexture(0, nullptr);
  b.device.EndScene();
}

// A round shadow in alpha only: 15 % in the middle, clear at the rim.
Texture ShadowTexture() {
  Texture t(16, 16, plat::RasterFormat::kArgb4444);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const float d = std::hypot(x - 7.5f, y - 7.5f) / 7.5f;
      const float a = std::min(1.0f, 0.15f + 0.85f * d * d);
      t.Set(x, y, static_cast<std::uint32_t>(15 * a) << 12);
    }
  return t;
}

TEST(D3DDeviceGolden, BlendedShadowOverCoplanarFloorWithZBias) {
  const Texture shadow = ShadowTexture();
  Bench b(128, 96);
  ASSERT_TRUE(b.ok());
  DrawShadowScene(b, shadow, 2);
  EXPECT_TRUE(MatchesGolden("d3d_shadow_zbias", b.Image()));

  // Without the bias the coplanar shadow loses the depth test in places: the
  // biased one darkens every floor pixel the unbiased one darkens, and more.
  Bench plain(128, 96);
  DrawShadowScene(plain, shadow, 0);
  Bench floor_only(128, 96);
  Texture clear(1, 1, plat::RasterFormat::kArgb4444);
  clear.Set(0, 0, 0xF000);
  DrawShadowScene(floor_only, clear, 0);
  int biased_dark = 0, plain_dark = 0;
  for (int y = 0; y < 96; ++y)
    for (int x = 0; x < 128; ++x) {
      const std::uint32_t base = floor_only.Pixel(x, y);
      biased_dark += b.Pixel(x, y) != base;
      plain_dark += plain.Pixel(x, y) != base;
    }
  EXPECT_GT(biased_dark, 0);
  EXPECT_GT(biased_dark, plain_dark);
}

TEST(D3DDeviceGolden, FloorCutAtTheNearPlane) {
  const Texture checks = Checks();
  Bench b(128, 96);
  ASSERT_TRUE(b.ok());
  // The floor runs far behind the camera; near 1 cuts it just below the view.
  b.Camera({0, 1.5f, 0}, {0, 0.3f, 4}, 1, 100);
  b.device.SetLightState(plat::D3DLightState::kAmbient, 0xFFFFFFFF);
  b.device.SetTexture(0, &checks.image);
  b.device.SetTextureStageState(0, D3DTextureStageState::kMagFilter, d3d::kFilterLinear);
  b.device.SetTextureStageState(0, D3DTextureStageState::kMinFilter, d3d::kFilterLinear);
  Mesh floor;
  floor.Grid({-20, 0, -20}, {40, 0, 0}, {0, 0, 40}, {0, 1, 0}, 1, 0, 0, 8, 8);
  ASSERT_TRUE(b.Clear(0xFF203040));
  ASSERT_TRUE(b.device.BeginScene());
  ASSERT_TRUE(floor.Draw(b.device));
  ASSERT_TRUE(b.device.EndScene());
  EXPECT_TRUE(MatchesGolden("d3d_near_clip", b.Image()));
  // Both triangles reach behind the camera and are cut, not dropped.
  EXPECT_EQ(b.device.Stats().rejected, 0u);
  EXPECT_GE(b.device.Stats().drawn, 2u);
  // The bottom row (just in front of the near plane) is floor, not background.
  EXPECT_NE(b.Pixel(64, 95), b.Pixel(64, 0));
}

// A strip lit from the left: its normals turn from the light to away from
// it, so the lit colour falls off smoothly across it.
void DrawGradient(Bench& b, bool dither) {
  b.Camera({0, 0, -3}, {0, 0, 0});
  b.device.SetLightState(plat::D3DLightState::kAmbient, 0xFF000000);
  plat::D3DLightObject light;
  light.SetLight(Directional({0, 0, 1}, Color(1, 1, 1)));
  b.viewport.AddLight(&light);
  b.device.SetRenderState(D3DRenderState::kDitherEnable, dither ? 1 : 0);
  Mesh strip;
  const int n = 16;
  for (int i = 0; i <= n; ++i) {
    const float x = -2.0f + 4.0f * i / n, angle = 1.5707963f * i / n;
    const d3dtest::Vec normal{std::sin(angle), 0, -std::cos(angle)};
    strip.Add({x, -1, 0}, normal, 0, 0);
    strip.Add({x, 1, 0}, normal, 0, 0);
  }
  for (int i = 0; i < n; ++i) {
    const auto a = static_cast<std::uint16_t>(2 * i);
    strip.Triangle(a, static_cast<std::uint16_t>(a + 1), static_cast<std::uint16_t>(a + 2), {0, 0, -1});
    strip.Triangle(static_cast<std::uint16_t>(a + 1), static_cast<std::uint16_t>(a + 3),
                   static_cast<std::uint16_t>(a + 2), {0, 0, -1});
  }
  b.Clear(0xFF000000);
  b.device.BeginScene();
  strip.Draw(b.device);
  b.device.EndScene();
}

TEST(D3DDeviceGolden, DitheredGradientInto16Bits) {
  Bench b(128, 48);
  ASSERT_TRUE(b.ok());
  DrawGradient(b, true);
  EXPECT_TRUE(MatchesGolden("d3d_gradient_dither", b.Image()));

  // Dithering keeps the average level: over 4 x 4 blocks, the 6-bit green
  // of the 16-bit picture averages closer to a 32-bit drawing with it on.
  Bench plain(128, 48), exact(128, 48, plat::RasterFormat::kXrgb8888);
  DrawGradient(plain, false);
  DrawGradient(exact, false);
  double err_dither = 0, err_plain = 0;
  for (int by = 8; by < 40; by += 4)
    for (int bx = 0; bx < 128; bx += 4) {
      double sd = 0, sp = 0, se = 0;
      for (int y = by; y < by + 4; ++y)
        for (int x = bx; x < bx + 4; ++x) {
          sd += (b.Raw565(x, y) >> 5) & 63;
          sp += (plain.Raw565(x, y) >> 5) & 63;
          se += ((exact.Pixel(x, y) >> 8) & 0xFF) / 4.0;
        }
      err_dither += std::fabs(sd - se);
      err_plain += std::fabs(sp - se);
    }
  EXPECT_LT(err_dither, err_plain * 0.5);
}

// Two overlapping floors with a power-of-two 16-bit texture that wraps, seen
// at a grazing angle (so it is both magnified and minified), lit unevenly,
// bilinear and dithered: the board's drawing path.
void DrawBoardLikeScene(Bench& b) {
  static const Texture tex = [] {
    Texture t(64, 32, plat::RasterFormat::kRgb565);
    unsigned seed = 7;
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 64; ++x) {
        seed = seed * 214013u + 2531011u;
        t.Set(x, y, (seed >> 16) & 0xFFFF);
      }
    return t;
  }();
  b.Camera({0.3f, 0.8f, -3}, {0, 0, 2}, 0.5f, 200);
  b.device.SetLightState(plat::D3DLightState::kAmbient, 0xFF404040);
  plat::D3DLightObject light;
  D3DLight2 spot;
  spot.type = D3DLightType::kPoint;
  spot.color = Color(1, 0.8f, 0.6f);
  spot.position = {0.5f, 1, 0};
  spot.range = 6;
  spot.attenuation0 = 0;
  spot.attenuation1 = 1;
  light.SetLight(spot);
  b.viewport.AddLight(&light);
  b.device.SetTexture(0, &tex.image);
  b.device.SetTextureStageState(0, D3DTextureStageState::kMagFilter, d3d::kFilterLinear);
  b.device.SetTextureStageState(0, D3DTextureStageState::kMinFilter, d3d::kFilterLinear);
  b.device.SetRenderState(D3DRenderState::kDitherEnable, 1);
  Mesh floor, tilted;
  floor.Grid({-4, 0, -2}, {8, 0, 0}, {0, 0, 40}, {0, 1, 0}, 6, -2.3f, -1.7f, 3.1f, 20);
  tilted.Grid({-1, -0.5f, 0}, {2, 0, 0}, {0, 1.2f, 3}, {0, 0.93f, -0.37f}, 3, 0, 0, 0.7f, 0.4f);
  b.Clear(0xFF000000);
  b.device.BeginScene();
  floor.Draw(b.device);
  tilted.Draw(b.device);
  // Untextured, lit by the point light, partly behind the others and partly before them.
  Mesh plain;
  plain.Grid({-2, -0.8f, 0.5f}, {3.5f, 0.6f, 0}, {0, 1.6f, 1.5f}, {0, 0.7f, -0.7f}, 4);
  b.device.SetTexture(0, nullptr);
  plain.Draw(b.device);
  b.device.EndScene();
}

TEST(D3DDevice, VectorSpansDrawTheSamePixelsAsTheScalarReference) {
  if (!plat::raster::HaveAvx2()) GTEST_SKIP() << "no vector spans on this machine";
  Bench vector(160, 120), scalar(160, 120);
  scalar.device.SetVectorSpans(false);
  DrawBoardLikeScene(vector);
  DrawBoardLikeScene(scalar);
  EXPECT_TRUE(vector.ColorBytes() == scalar.ColorBytes());
  EXPECT_TRUE(vector.DepthBytes() == scalar.DepthBytes());
  // The scene covers most of the picture, so the comparison means something.
  int drawn = 0;
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 160; ++x) drawn += scalar.Pixel(x, y) != 0xFF000000u;
  EXPECT_GT(drawn, 160 * 120 / 2);
}

// --- Rules of the pipeline ---------------------------------------------------

// One triangle in the middle of the screen, wound as asked (seen by the camera).
Mesh ScreenTriangle(bool clockwise, float z = 0) {
  Mesh m;
  m.Add({-1, -1, z}, {0, 0, -1}, 0, 0);
  m.Add({0, 1, z}, {0, 0, -1}, 0, 0);
  m.Add({1, -1, z}, {0, 0, -1}, 0, 0);
  // From (0, 0, -3) looking along +z with y up: bottom-left, top, bottom-right
  // runs clockwise.
  if (clockwise) m.indices = {0, 1, 2};
  else m.indices = {0, 2, 1};
  return m;
}

TEST(D3DDevice, CullsCounterClockwiseByDefaultAndFollowsTheCullMode) {
  struct Case {
    std::uint32_t mode;  // 0: leave the default
    bool clockwise;
    bool drawn;
  };
  const Case cases[] = {
      {0, true, true},
      {0, false, false},
      {d3d::kCullCcw, false, false},
      {d3d::kCullCw, true, false},
      {d3d::kCullCw, false, true},
      {d3d::kCullNone, true, true},
      {d3d::kCullNone, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " clockwise " << c.clockwise);
    Bench b(32, 32, plat::RasterFormat::kXrgb8888);
    b.Camera({0, 0, -3}, {0, 0, 0});
    b.device.SetLightState(plat::D3DLightState::kAmbient, 0xFFFFFFFF);
    if (c.mode) {
      ASSERT_TRUE(b.device.SetRenderState(D3DRenderState::kCullMode, c.mode));
    }
    b.Clear(0xFF000000);
    b.device.BeginScene();
    ASSERT_TRUE(ScreenTriangle(c.clockwise).Draw(b.device));
    b.device.EndScene();
    EXPECT_EQ(b.Pixel(16, 16) == 0xFFFFFFFF, c.drawn);
  }
}

// The colour a small triangle at the origin facing -z takes under one light,
// with a white material and no ambient light (XRGB8888, so no rounding to 16 bits).
std::uint32_t LitColor(const D3DLight2& light, std::uint32_t ambient = 0xFF000000) {
  Bench b(16, 16, plat::RasterFormat::kXrgb8888);
  // A very narrow view: the triangle is a thousandth of a unit across, so its
  // three vertices are lit alike.
  b.Camera({0, 0, -1}, {0, 0, 0}, 0.5f, 10, 0.002f);
  b.device.SetLightState(plat::D3DLightState::kAmbient, ambient);
  plat::D3DLightObject lo;
  lo.SetLight(light);
  b.viewport.AddLight(&lo);
  Mesh m;
  m.Add({-0.001f, -0.001f, 0}, {0, 0, -1}, 0, 0);
  m.Add({0, 0.001f, 0}, {0, 0, -1}, 0, 0);
  m.Add({0.001f, -0.001f, 0}, {0, 0, -1}, 0, 0);
  m.indices = {0, 1, 2};
  b.Clear(0xFF0000FF);
  b.device.BeginScene();
  m.Draw(b.device);
  b.device.EndScene();
  return b.Pixel(8, 8) & 0xFFFFFF;
}

int Red(std::uint32_t c) { return static_cast<int>((c >> 16) & 0xFF); }

TEST(D3DDevice, LightsFollowTheFixedFunctionLaws) {
  const float pi = 3.14159265f;
  D3DLight2 point;
  point.type = D3DLightType::kPoint;
  point.color = Color(1, 1, 1);
  point.position = {0, 0, -150};  // straight in front, 150 away
  point.range = 300;
  point.attenuation0 = 0;
  point.attenuation1 = 1;  // fades with the normalised distance: half at half the range
  D3DLight2 point_far = point;
  point_far.position = {0, 0, -301};  // beyond the range
  D3DLight2 point_square = point;
  point_square.attenuation1 = 0;
  point_square.attenuation2 = 1;  // a quarter at half the range
  D3DLight2 spot = point;
  spot.type = D3DLightType::kSpot;
  spot.direction = {0, 0, 1};
  spot.falloff = 1;
  spot.theta = pi / 7;  // full angles
  spot.phi = pi / 2;
  D3DLight2 spot_edge = spot;  // the vertex 30 degrees off the axis: between the half angles
  spot_edge.position = {150 * std::tan(pi / 6), 0, -150};
  D3DLight2 spot_out = spot;  // 60 degrees off: outside the outer half angle of 45
  spot_out.position = {150 * std::tan(pi / 3), 0, -150};
  D3DLight2 inactive = Directional({0, 0, 1}, Color(1, 1, 1));
  inactive.flags = 0;

  // Expected red levels, 0 .. 255.
  const float cos_off = std::cos(pi / 6);  // N.L at 30 degrees
  const float edge_dist = 150 / cos_off;
  const float edge_spot = (cos_off - std::cos(pi / 4)) / (std::cos(pi / 14) - std::cos(pi / 4));
  struct Case {
    const char* what;
    D3DLight2 light;
    float expected;
  };
  const Case cases[] = {
      {"directional head-on", Directional({0, 0, 1}, Color(1, 1, 1)), 255},
      {"directional at 60 degrees", Directional({std::sin(pi / 3), 0, std::cos(pi / 3)}, Color(1, 1, 1)), 127.5f},
      {"directional from behind", Directional({0, 0, -1}, Color(1, 1, 1)), 0},
      {"directional travel direction is normalised", Directional({0, 0, 7}, Color(0.5f, 0.5f, 0.5f)), 127.5f},
      {"point at half range", point, 127.5f},
      {"point beyond range", point_far, 0},
      {"point quadratic", point_square, 63.75f},
      {"spot on the axis", spot, 127.5f},
      {"spot between the cones", spot_edge, 255 * cos_off * (300 - edge_dist) / 300 * edge_spot},
      {"spot outside the outer cone", spot_out, 0},
      {"inactive light", inactive, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_NEAR(Red(LitColor(c.light)), c.expected, 1.5);
  }
  // Ambient light times the material's ambient, added to the lights.
  EXPECT_NEAR(Red(LitColor(Directional({std::sin(pi / 3), 0, std::cos(pi / 3)}, Color(1, 1, 1)), 0xFF404040)),
              127.5 + 64, 1.5);
  // Light sums saturate at white.
  EXPECT_EQ(LitColor(Directional({0, 0, 1}, Color(1, 1, 1)), 0xFF808080), 0xFFFFFFu);
}

TEST(D3DDevice, LightsInWorldSpaceWithRenormalisedNormals) {
  // A world scale of 0.1 must not dim the light: normals are renormalised.
  // A mirroring world matrix (negative determinant) keeps the front lit; a
  // mirror along the view turns the face away from the light.
  const struct {
    float sx, sy, sz;
    std::uint32_t pixel;
  } cases[] = {{0.1f, 0.1f, 0.1f, 0xFFFFFFFFu},
               {-0.1f, 0.1f, 0.1f, 0xFFFFFFFFu},
               {0.1f, -0.1f, 0.1f, 0xFFFFFFFFu},
               {-0.1f, -0.1f, 0.1f, 0xFFFFFFFFu},
               {0.1f, 0.1f, -0.1f, 0xFF000000u}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sx << " " << c.sy << " " << c.sz);
    Bench b(16, 16, plat::RasterFormat::kXrgb8888);
    b.Camera({0, 0, -1}, {0, 0, 0}, 0.5f, 10, 0.002f);
    plat::D3DMatrix scale = plat::D3DMatrix::Identity();
    scale.m[0] = c.sx;
    scale.m[5] = c.sy;
    scale.m[10] = c.sz;
    b.device.SetTransform(plat::D3DTransformState::kWorld, scale);
    b.device.SetRenderState(plat::D3DRenderState::kCullMode, plat::d3d::kCullNone);
    b.device.SetLightState(plat::D3DLightState::kAmbient, 0xFF000000);
    plat::D3DLightObject lo;
    lo.SetLight(Directional({0, 0, 1}, Color(1, 1, 1)));
    b.viewport.AddLight(&lo);
    Mesh m;
    m.Add({-0.01f, -0.01f, 0}, {0, 0, -1}, 0, 0);
    m.Add({0, 0.01f, 0}, {0, 0, -1}, 0, 0);
    m.Add({0.01f, -0.01f, 0}, {0, 0, -1}, 0, 0);
    m.indices = {0, 1, 2};
    b.Clear(0x00123456);
    b.device.BeginScene();
    m.Draw(b.device);
    b.device.EndScene();
    EXPECT_EQ(b.Pixel(8, 8), c.pixel);
  }
}

TEST(D3DDevice, ZBiasWinsOverSlightlyNearerGeometryAndLessEqualKeepsTies) {
  struct Case {
    std::uint32_t bias;
    float behind;  // how far the second triangle lies behind the first, in view units
    bool second_wins;
  };
  const Case cases[] = {
      {0, 0, true},       // equal depth passes LESSEQUAL
      {0, 0.01f, false},  // behind loses
      {2, 0.01f, true},   // a small bias brings it through
      {2, 20.0f, false},  // but not through real depth
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "bias " << c.bias << " behind " << c.behind);
    Bench b(32, 32, plat::RasterFormat::kXrgb8888);
    b.Camera({0, 0, -300}, {0, 0, 0}, 10, 5000, 0.02f);
    b.device.SetLightState(plat::D3DLightState::kAmbient, 0xFFFFFFFF);
    plat::D3DMaterialObject red;
    red.SetMaterial(plat::D3DMaterial{Color(1, 0, 0), Color(1, 0, 0), {}, {}, 0});
    b.Clear(0);
    b.device.BeginScene();
    ScreenTriangle(true).Draw(b.device);
    b.device.SetRenderState(D3DRenderState::kZBias, c.bias);
    b.device.SetLightState(plat::D3DLightState::kMaterial, red.GetHandle(b.device));
    ScreenTriangle(true, c.behind).Draw(b.device);
    b.device.EndScene();
    EXPECT_EQ(b.Pixel(16, 16) == 0xFFFF0000u, c.second_wins);
  }
}

TEST(D3DDevice, BlendFactorsCombineSourceAndTarget) {
  // The target holds 0x80C040 (r 128, g 192, b 64); the source is texture
  // 0xFF4080 at alpha 0x40 (ARGB8888), under a white material.
  struct Case {
    std::uint32_t src, dest;
    int r, g, b;
  };
  const auto mix = [](int s, int sf, int d, int df) { return std::min(255, (s * sf + d * df + 127) / 255); };
  const int sa = 0x40;
  const Case cases[] = {
      {d3d::kBlendOne, d3d::kBlendZero, 0xFF, 0x40, 0x80},
      {d3d::kBlendZero, d3d::kBlendSrcAlpha, mix(0, 0, 128, sa), mix(0, 0, 192, sa), mix(0, 0, 64, sa)},
      {d3d::kBlendSrcAlpha, d3d::kBlendInvSrcAlpha, mix(255, sa, 128, 255 - sa), mix(64, sa, 192, 255 - sa),
       mix(128, sa, 64, 255 - sa)},
      {d3d::kBlendOne, d3d::kBlendOne, 255, 255, 192},
      {d3d::kBlendDestColor, d3d::kBlendZero, mix(255, 128, 0, 0), mix(64, 192, 0, 0), mix(128, 64, 0, 0)},
      {d3d::kBlendZero, d3d::kBlendSrcColor, mix(0, 0, 128, 255), mix(0, 0, 192, 64), mix(0, 0, 64, 128)},
      {d3d::kBlendInvDestColor, d3d::kBlendInvSrcColor, mix(255, 127, 128, 0), mix(64, 63, 192, 191),
       mix(128, 191, 64, 127)},
  };
  Texture tex(1, 1, plat::RasterFormat::kArgb8888);
  tex.Set(0, 0, 0x40FF4080);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "blend " << c.src << ", " << c.dest);
    Bench b(32, 32, plat::RasterFormat::kXrgb8888);
    b.Camera({0, 0, -3}, {0, 0, 0});
    b.device.SetLightState(plat::D3DLightState::kAmbient, 0xFFFFFFFF);
    b.Clear(0xFF80C040);
    ASSERT_TRUE(b.device.SetTexture(0, &tex.image));
    ASSERT_TRUE(b.device.SetRenderState(D3DRenderState::kAlphaBlendEnable, 1));
    ASSERT_TRUE(b.device.SetRenderState(D3DRenderState::kSrcBlend, c.src));
    ASSERT_TRUE(b.device.SetRenderState(D3DRenderState::kDestBlend, c.dest));
    b.device.BeginScene();
    ScreenTriangle(true).Draw(b.device);
    b.device.EndScene();
    const std::uint32_t p = b.Pixel(16, 16);
    EXPECT_NEAR(int((p >> 16) & 0xFF), c.r, 1);
    EXPECT_NEAR(int((p >> 8) & 0xFF), c.g, 1);
    EXPECT_NEAR(int(p & 0xFF), c.b, 1);
  }
}

TEST(D3DDevice, TextureFormatsAreReadAsTheirChannels) {
  struct Case {
    plat::RasterFormat format;
    std::uint32_t texel;
    std::uint32_t expected;  // drawn over blue with (source alpha, inverse source alpha)
  };
  const Case cases[] = {
      {plat::RasterFormat::kRgb565, 0xF800, 0xFF0000},  // opaque: alpha reads as 1
      {plat::RasterFormat::kRgb565, 0x07E0, 0x00FF00},
      {plat::RasterFormat::kArgb4444, 0xF0F0, 0x00FF00},  // opaque green
      {plat::RasterFormat::kArgb4444, 0x0F00, 0x0000FF},  // clear red: the blue stays
      {plat::RasterFormat::kArgb8888, 0xFF123456, 0x123456},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.texel);
    Texture tex(3, 2, c.format);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) tex.Set(x, y, c.texel);
    Bench b(32, 32, plat::RasterFormat::kXrgb8888);
    b.Camera({0, 0, -3}, {0, 0, 0});
    b.device.SetLightState(plat::D3DLightState::kAmbient, 0xFFFFFFFF);
    b.Clear(0xFF0000FF);
    ASSERT_TRUE(b.device.SetTexture(0, &tex.image));
    b.device.SetRenderState(D3DRenderState::kAlphaBlendEnable, 1);
    b.device.SetRenderState(D3DRenderState::kSrcBlend, d3d::kBlendSrcAlpha);
    b.device.SetRenderState(D3DRenderState::kDestBlend, d3d::kBlendInvSrcAlpha);
    b.device.BeginScene();
    ScreenTriangle(true).Draw(b.device);
    b.device.EndScene();
    EXPECT_EQ(b.Pixel(16, 16) & 0xFFFFFF, c.expected);
  }
}

TEST(D3DDevice, PointSamplingWrapsTexelsAcrossTheQuad) {
  // A 3 x 1 texture red, green, blue, repeated twice across a quad that
  // fills the view: six bands of equal width, from u = 0 at the left.
  Texture tex(3, 1, plat::RasterFormat::kArgb8888);
  tex.Set(0, 0, 0xFFFF0000);
  tex.Set(1, 0, 0xFF00FF00);
  tex.Set(2, 0, 0xFF0000FF);
  Bench b(60, 20, plat::RasterFormat::kXrgb8888);
  plat::D3DMatrix ortho = plat::D3DMatrix::Identity();
  ortho.m[10] = 0.5f;
  ortho.m[14] = 0.5f;
  b.device.SetTransform(plat::D3DTransformState::kProjection, ortho);
  b.device.SetLightState(plat::D3DLightState::kAmbient, 0xFFFFFFFF);
  b.device.SetTexture(0, &tex.image);
  Mesh quad;
  quad.Grid({-1, 1.0f / 3, 0}, {2, 0, 0}, {0, -2.0f / 3, 0}, {0, 0, -1}, 1, -1, 0, 1, 1);
  b.Clear(0);
  b.device.BeginScene();
  ASSERT_TRUE(quad.Draw(b.device));
  b.device.EndScene();
  const std::uint32_t bands[3] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
  for (int x = 0; x < 60; ++x)
    if (x % 10 != 0 && x % 10 != 9) {
      EXPECT_EQ(b.Pixel(x, 10), bands[(x / 10) % 3]) << "x " << x;
    }
}

TEST(D3DDevice, ScissorRectanglesLimitDrawingAndClearsKeepToTheViewport) {
  Bench b(64, 64, plat::RasterFormat::kXrgb8888);
  b.Camera({0, 0, -1.2f}, {0, 0, 0});
  b.device.SetLightState(plat::D3DLightState::kAmbient, 0xFFFFFFFF);
  b.Clear(0xFF000000);
  const plat::Rect scissor[2] = {{0, 0, 20, 64}, {40, 10, 64, 30}};
  b.device.SetScissorRects(scissor, 2);
  b.device.BeginScene();
  ScreenTriangle(true).Draw(b.device);
  b.device.EndScene();
  int inside = 0;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const bool in = (x < 20) || (x >= 40 && y >= 10 && y < 30);
      if (b.Pixel(x, y) == 0xFFFFFFFF) {
        EXPECT_TRUE(in) << x << "," << y;
        ++inside;
      }
    }
  EXPECT_GT(inside, 0);
  // An empty list draws nothing; clearing the list draws everywhere again.
  b.Clear(0xFF000000);
  b.device.SetScissorRects(nullptr, 0);
  b.device.BeginScene();
  ScreenTriangle(true).Draw(b.device);
  b.device.ClearScissorRects();
  EXPECT_EQ(b.Pixel(30, 32), 0xFF000000u);
  ScreenTriangle(true).Draw(b.device);
  b.device.EndScene();
  EXPECT_EQ(b.Pixel(30, 32), 0xFFFFFFFFu);

  // Clear2 cuts its rectangles to the viewport.
  plat::D3DViewport2 v;
  ASSERT_TRUE(b.viewport.GetViewport2(v));
  v.x = 8;
  v.y = 8;
  v.width = 16;
  v.height = 16;
  ASSERT_TRUE(b.viewport.SetViewport2(v));
  const plat::Rect big{0, 0, 64, 64};
  const float outside_depth = b.Depth(30, 30);
  ASSERT_TRUE(b.viewport.Clear2(&big, 1, d3d::kClearTarget | d3d::kClearZBuffer, 0xFF00FF00, 0.25f, 0));
  EXPECT_EQ(b.Pixel(8, 8), 0xFF00FF00u);
  EXPECT_EQ(b.Pixel(23, 23), 0xFF00FF00u);
  EXPECT_NE(b.Pixel(7, 8), 0xFF00FF00u);
  EXPECT_NE(b.Pixel(24, 23), 0xFF00FF00u);
  EXPECT_FLOAT_EQ(b.Depth(10, 10), 0.25f);
  EXPECT_FLOAT_EQ(b.Depth(30, 30), outside_depth);
}

// A floor of many cells under a spot light, drawn whole and through small
// scissor rectangles: the triangles outside the rectangles are dropped
// before they are lit, and the pixels inside are the whole drawing's.
TEST(D3DDevice, TrianglesOutsideTheScissorAreDroppedUnlitWithTheSamePixelsInside) {
  const auto draw = [](Bench& b, const plat::Rect* scissor, std::size_t count) {
    b.Camera({0, 40, -40}, {0, 0, 0});
    b.device.SetLightState(plat::D3DLightState::kAmbient, 0xFF202020);
    plat::D3DLightObject light;
    D3DLight2 spot;
    spot.type = D3DLightType::kSpot;
    spot.color = Color(1, 0.8f, 0.6f);
    spot.position = {5, 30, 5};
    spot.direction = {0, -1, 0};
    spot.range = 80;
    spot.attenuation0 = 1;
    spot.falloff = 1;
    spot.theta = 0.6f;
    spot.phi = 1.4f;
    light.SetLight(spot);
    b.viewport.AddLight(&light);
    Mesh floor;
    floor.Grid({-30, 0, -30}, {60, 0, 0}, {0, 0, 60}, {0, 1, 0}, 16);
    b.Clear(0xFF000000);
    if (scissor) b.device.SetScissorRects(scissor, count);
    b.device.ResetStats();
    b.device.BeginScene();
    floor.Draw(b.device);
    b.device.EndScene();
    b.device.ClearScissorRects();
    b.viewport.DeleteLight(&light);
  };
  Bench whole(96, 96, plat::RasterFormat::kXrgb8888), cut(96, 96, plat::RasterFormat::kXrgb8888);
  draw(whole, nullptr, 0);
  EXPECT_EQ(whole.device.Stats().scissored, 0u);
  const plat::Rect scissor[2] = {{10, 50, 22, 61}, {60, 30, 71, 37}};
  draw(cut, scissor, 2);
  const plat::RasterTriangleStats& stats = cut.device.Stats();
  EXPECT_GT(stats.scissored, stats.submitted / 2);
  EXPECT_GT(stats.drawn, 0u);
  for (int y = 0; y < 96; ++y)
    for (int x = 0; x < 96; ++x) {
      const bool in = (x >= 10 && x < 22 && y >= 50 && y < 61) || (x >= 60 && x < 71 && y >= 30 && y < 37);
      ASSERT_EQ(cut.Pixel(x, y), in ? whole.Pixel(x, y) : 0xFF000000u) << x << "," << y;
    }
}

TEST(D3DDevice, SixteenBitDepthAndTargetClearToTheirFormats) {
  Bench b(8, 8, plat::RasterFormat::kRgb565, plat::DepthFormat::kZ16);
  ASSERT_TRUE(b.ok());
  ASSERT_TRUE(b.Clear(0xFFFF8040));
  EXPECT_EQ(b.Raw565(3, 3), 0xFC08);
  b.Camera({0, 0, -3}, {0, 0, 0});
  b.device.SetLightState(plat::D3DLightState::kAmbient, 0xFFFFFFFF);
  b.device.BeginScene();
  ASSERT_TRUE(ScreenTriangle(true).Draw(b.device));
  b.device.EndScene();
  EXPECT_EQ(b.Raw565(4, 4), 0xFFFF);
}

TEST(D3DDevice, WildVerticesStayInsideTheViewport) {
  // Positions from a data file can be anything: not-a-number, infinite, far
  // beyond the guard band, on the camera plane. Nothing may land outside the
  // viewport (here the middle of the target).
  Bench b(64, 64, plat::RasterFormat::kXrgb8888);
  plat::D3DViewport2 v;
  ASSERT_TRUE(b.viewport.GetViewport2(v));
  v.x = v.y = 16;
  v.width = v.height = 32;
  ASSERT_TRUE(b.viewport.SetViewport2(v));
  b.Camera({0, 0, -3}, {0, 0, 0});
  b.device.SetLightState(plat::D3DLightState::kAmbient, 0xFFFFFFFF);
  b.device.SetRenderState(D3DRenderState::kCullMode, d3d::kCullNone);
  const Texture checks = Checks();
  b.device.SetTexture(0, &checks.image);
  const float nan = std::nanf(""), inf = HUGE_VALF;
  const float values[] = {nan, inf, -inf, 1e30f, -1e30f, 3e4f, -3e4f, 0.0f, 1.0f, -3.0f, 1e-30f};
  Mesh m;
  for (float a : values)
    for (float c : values) {
      const auto i = m.Add({a, 1, 0}, {0, 0, -1}, a, c);
      m.Add({-1, c, 2}, {0, 0, -1}, 0, 0);
      m.Add({1, -1, c}, {0, 0, -1}, c, 1);
      m.indices.insert(m.indices.end(), {i, static_cast<std::uint16_t>(i + 1), static_cast<std::uint16_t>(i + 2)});
    }
  b.Clear(0xFF000000);
  b.device.BeginScene();
  for (const std::uint32_t filter : {d3d::kFilterPoint, d3d::kFilterLinear}) {
    b.device.SetTextureStageState(0, D3DTextureStageState::kMagFilter, filter);
    b.device.SetTextureStageState(0, D3DTextureStageState::kMinFilter, filter);
    ASSERT_TRUE(m.Draw(b.device));
  }
  b.device.EndScene();
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      if (x < 16 || x >= 48 || y < 16 || y >= 48) {
        EXPECT_EQ(b.Pixel(x, y), 0xFF000000u) << x << "," << y;
      }
}

TEST(D3DDevice, RefusesWhatItDoesNotDraw) {
  Bench b(16, 16);
  Mesh m = ScreenTriangle(true);
  // Outside a scene.
  EXPECT_FALSE(m.Draw(b.device));
  ASSERT_TRUE(b.device.BeginScene());
  EXPECT_FALSE(b.device.BeginScene());
  // An index past the vertices: nothing is drawn.
  b.Clear(0);
  Mesh bad = m;
  bad.indices[2] = 3;
  EXPECT_FALSE(bad.Draw(b.device));
  EXPECT_EQ(b.device.Stats().submitted, 0u);
  // Other primitives, vertex formats and flags.
  const auto d = m.Strided();
  EXPECT_FALSE(b.device.DrawIndexedPrimitiveStrided(static_cast<plat::D3DPrimitiveType>(5), d3d::kFvfXyzNormalTex1, d,
                                                    3, m.indices.data(), 3, 0));
  EXPECT_FALSE(
      b.device.DrawIndexedPrimitiveStrided(plat::D3DPrimitiveType::kTriangleList, 0x152, d, 3, m.indices.data(), 3, 0));
  EXPECT_FALSE(b.device.DrawIndexedPrimitiveStrided(plat::D3DPrimitiveType::kTriangleList, d3d::kFvfXyzNormalTex1, d, 3,
                                                    m.indices.data(), 3, 0x10));
  EXPECT_FALSE(b.device.DrawIndexedPrimitiveStrided(plat::D3DPrimitiveType::kTriangleList, d3d::kFvfXyzNormalTex1, d, 3,
                                                    m.indices.data(), 2, 0));
  EXPECT_TRUE(b.device.EndScene());
  EXPECT_FALSE(b.device.EndScene());
  // States the game never sets to these values.
  EXPECT_FALSE(b.device.SetRenderState(D3DRenderState::kZFunc, 2));
  EXPECT_FALSE(b.device.SetRenderState(D3DRenderState::kFillMode, 2));
  EXPECT_FALSE(b.device.SetRenderState(D3DRenderState::kZBias, 17));
  EXPECT_FALSE(b.device.SetRenderState(static_cast<D3DRenderState>(28), 1));
  EXPECT_FALSE(b.device.SetTextureStageState(1, D3DTextureStageState::kMagFilter, d3d::kFilterLinear));
  EXPECT_FALSE(b.device.SetTextureStageState(0, D3DTextureStageState::kMagFilter, 3));
  std::uint32_t v = 0;
  ASSERT_TRUE(b.device.GetRenderState(D3DRenderState::kCullMode, v));
  EXPECT_EQ(v, d3d::kCullCcw);
  ASSERT_TRUE(b.device.GetRenderState(D3DRenderState::kZFunc, v));
  EXPECT_EQ(v, d3d::kCmpLessEqual);
  // Textures of another format or too small a pitch.
  std::uint8_t pixels[64] = {};
  const plat::TextureImage xrgb{pixels, 2, 2, 8, plat::RasterFormat::kXrgb8888};
  const plat::TextureImage narrow{pixels, 4, 2, 4, plat::RasterFormat::kRgb565};
  EXPECT_FALSE(b.device.SetTexture(0, &xrgb));
  EXPECT_FALSE(b.device.SetTexture(0, &narrow));
  // A Z buffer smaller than the target.
  plat::D3DDevice other;
  std::vector<std::uint8_t> color(16 * 16 * 2), depth(8 * 8 * 4);
  const plat::RasterTarget t{color.data(), 16, 16, 32, plat::RasterFormat::kRgb565};
  const plat::DepthTarget z{depth.data(), 8, 8, 32, plat::DepthFormat::kZ32F};
  EXPECT_FALSE(other.SetRenderTarget(t, &z));
  EXPECT_TRUE(other.SetRenderTarget(t, nullptr));
}

TEST(D3DDevice, ViewportsLightsAndMaterialsKeepTheirLinks) {
  plat::D3DDevice device;
  plat::D3DViewport a, b;
  plat::D3DViewport2 desc;
  desc.width = 10;
  desc.height = 10;
  EXPECT_FALSE(device.SetCurrentViewport(&a));  // not added
  ASSERT_TRUE(a.SetViewport2(desc));
  ASSERT_TRUE(b.SetViewport2(desc));
  ASSERT_TRUE(device.AddViewport(&a));
  ASSERT_TRUE(device.AddViewport(&b));
  ASSERT_TRUE(device.SetCurrentViewport(&a));
  plat::D3DDevice elsewhere;
  EXPECT_FALSE(elsewhere.AddViewport(&a));

  plat::D3DLightObject light;
  ASSERT_TRUE(a.AddLight(&light));
  ASSERT_TRUE(a.AddLight(&light));
  EXPECT_EQ(a.Lights().size(), 1u);
  ASSERT_TRUE(b.AddLight(&light));  // moves
  EXPECT_TRUE(a.Lights().empty());
  EXPECT_EQ(light.Viewport(), &b);
  {
    plat::D3DLightObject brief;
    b.AddLight(&brief);
    EXPECT_EQ(b.Lights().size(), 2u);
  }
  EXPECT_EQ(b.Lights().size(), 1u);

  ASSERT_TRUE(device.DeleteViewport(&a));
  EXPECT_EQ(device.GetCurrentViewport(), nullptr);
  EXPECT_FALSE(device.SetCurrentViewport(&a));

  plat::D3DMaterialObject m1;
  const std::uint32_t h1 = m1.GetHandle(device);
  EXPECT_NE(h1, 0u);
  EXPECT_EQ(m1.GetHandle(device), h1);
  {
    plat::D3DMaterialObject m2;
    EXPECT_NE(m2.GetHandle(device), h1);
  }
  plat::D3DMatrix world = plat::D3DMatrix::Identity(), back{};
  world.m[12] = 5;
  ASSERT_TRUE(device.SetTransform(plat::D3DTransformState::kWorld, world));
  ASSERT_TRUE(device.GetTransform(plat::D3DTransformState::kWorld, back));
  EXPECT_EQ(back.m[12], 5);
}

TEST(D3DDevice, ReleasedMaterialLightsAsWhite) {
  Bench b(32, 32, plat::RasterFormat::kXrgb8888);
  b.Camera({0, 0, -3}, {0, 0, 0});
  b.device.SetLightState(plat::D3DLightState::kAmbient, 0xFFFFFFFF);
  {
    plat::D3DMaterialObject red;
    red.SetMaterial(plat::D3DMaterial{Color(1, 0, 0), Color(1, 0, 0), {}, {}, 0});
    b.device.SetLightState(plat::D3DLightState::kMaterial, red.GetHandle(b.device));
  }
  b.Clear(0);
  b.device.BeginScene();
  ScreenTriangle(true).Draw(b.device);
  b.device.EndScene();
  EXPECT_EQ(b.Pixel(16, 16), 0xFFFFFFFFu);
}

}  // namespace
