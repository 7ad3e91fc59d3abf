// Meshes from the writer drawn through the device into memory.
#include "PC3D/Frame.h"
#include "PC3D/Viewport.h"
#include "mesh_fixture.h"
#include "tests/golden.h"
#include "tests/platform/d3d_fixture.h"

namespace {
using namespace meshtest;

// Model faces wound to face outward, so the default culling keeps them.
void Quad(meshwriter::MeshWriter& w, Vec3i a, Vec3i b, Vec3i c, Vec3i d, Vec3i outward, std::uint32_t colour) {
  w.AddTriangle(Facing(Flat(a, b, c, colour, outward), outward));
  w.AddTriangle(Facing(Flat(a, c, d, colour, outward), outward));
}

// A textured tile of the board with a small house on it: a box with a roof.
std::vector<std::uint8_t> TileWithHouse() {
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

class MeshDrawTest : public MeshTest {};

TEST_F(MeshDrawTest, ATileWithAHouseMatchesItsPictureFromEachCamera) {
  struct Camera {
    const char* name;
    Vector3 eye;
  };
  const Camera cameras[] = {{"mesh_house_front", {0, 90, -160}}, {"mesh_house_corner", {140, 120, 110}},
                            {"mesh_house_above", {1, 200, -1}}};
  auto block = TileWithHouse();
  Mesh mesh;
  ASSERT_EQ(mesh.LoadHmd(block), 1);
  EXPECT_EQ(mesh.PartCount(), 3u);  // the tile, the walls, the roof
  for (const Camera& c : cameras) {
    SCOPED_TRACE(c.name);
    d3dtest::Bench bench(96, 72);
    Viewport view(bench.device, 0, 0, 96, 72);
    Light sun;
    sun.Description().color = {0.8f, 0.8f, 0.7f, 1};
    sun.Description().direction = {0.4f, -0.8f, 0.45f};
    ASSERT_TRUE(view.AddLight(&sun));
    bench.device.SetLightState(plat::D3DLightState::kAmbient, 0xFF505050);
    view.SetViewMatrix(MakeViewMatrix(c.eye, {0, 10, 0}, {0, 1, 0}));
    bench.device.SetTransform(plat::D3DTransformState::kProjection, MakeProjection(10, 1000, 0.9f));
    const plat::Region all(plat::Rect{0, 0, 96, 72});
    ASSERT_TRUE(view.ClearRegion(&all, 1.0f, true, true, 0xFF203040));
    ASSERT_TRUE(bench.device.BeginScene());
    Frame root;
    root.AddVisual(&mesh);
    root.UpdateWorldMatrix();
    bench.device.SetTransform(plat::D3DTransformState::kWorld, root.World());
    root.GetVisual(0)->Draw(bench.device);
    ASSERT_TRUE(bench.device.EndScene());
    EXPECT_TRUE(MatchesGolden(c.name, bench.Image()));
  }
}

TEST_F(MeshDrawTest, OnlyBothBlendFactorsTogetherBlend) {
  // A white tile: drawn plainly it covers the background; blended as
  // dest * source alpha (opaque here) it leaves the background as it was.
  meshwriter::MeshWriter w;
  const Vec3i up{0, 4096, 0};
  Quad(w, {-60, 0, -60}, {60, 0, -60}, {60, 0, 60}, {-60, 0, 60}, up, 0xFFFFFF);
  struct Case {
    std::uint32_t src, dest;
    bool covers;
  };
  const Case cases[] = {{0, 0, true}, {1, 0, true}, {0, 5, true}, {1, 5, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.src << "," << c.dest);
    auto block = Write(w);
    Mesh mesh;
    ASSERT_EQ(mesh.LoadHmd(block), 1);
    mesh.SetBlend(c.src, c.dest);
    mesh.SetZBias(2);
    d3dtest::Bench bench(16, 16);
    bench.device.SetLightState(plat::D3DLightState::kAmbient, 0xFFFFFFFF);
    bench.Camera({0, 100, -1}, {0, 0, 0});
    ASSERT_TRUE(bench.Clear(0xFF102030));
    const std::uint32_t before = bench.Pixel(8, 8);
    ASSERT_TRUE(bench.device.BeginScene());
    mesh.Draw(bench.device);
    bench.device.EndScene();
    EXPECT_EQ(bench.Pixel(8, 8) != before, c.covers);
    std::uint32_t state = 99;
    bench.device.GetRenderState(plat::D3DRenderState::kAlphaBlendEnable, state);
    EXPECT_EQ(state, 0u);
    bench.device.GetRenderState(plat::D3DRenderState::kZBias, state);
    EXPECT_EQ(state, 2u);
  }
}

}  // namespace
