// Meshes from the writer drawn through the device into memory.
#include "PC3D/Frame.h"
#include "PC3D/Viewport.h"
#include "mesh_fixture.h"
#include "tests/golden.h"
#include "tests/platform/d3d_fixture.h"

namespace {
using namespace meshtest;

// Loads meshes from written blocks, draws them on a d3dtest::Bench and judges the pixels: one test
// against stored pictures, the other by whether the centre pixel changed. Lights and transforms
// are set before the draw, the target is cleared first, and drawing happens between BeginScene and
// EndScene. The inherited fixture resets the texture cache around each test.
class MeshDrawTest : public MeshTest {};

TEST_F(MeshDrawTest, ATileWithAHouseMatchesItsPictureFromEachCamera) {
  struct Camera {
    const char* name;
    Vector3 eye;
  };
  // The view from above is a little off centre, because looking straight down would make the up
  // vector parallel to the view.
  const Camera cameras[] = {
      {"mesh_house_front", {0, 90, -160}}, {"mesh_house_corner", {140, 120, 110}}, {"mesh_house_above", {1, 200, -1}}};
  auto block = TileWithHouse();
  Mesh mesh;
  ASSERT_EQ(mesh.LoadHmd(block), 1);
  EXPECT_EQ(mesh.PartCount(), 3u);  // the tile, the walls, the roof
  for (const Camera& c : cameras) {
    SCOPED_TRACE(c.name);
    // Each camera gets a new device, so no state carries over, while the same mesh is drawn on all
    // three.
    d3dtest::Bench bench(96, 72);
    Viewport view(bench.device, 0, 0, 96, 72);
    Light sun;
    sun.Description().color = {0.8f, 0.8f, 0.7f, 1};
    sun.Description().direction = {0.4f, -0.8f, 0.45f};
    ASSERT_TRUE(view.AddLight(&sun));
    bench.device.SetLightState(plat::D3DLightState::kAmbient, 0xFF505050);
    view.SetViewMatrix(ViewMatrix(c.eye, {0, 10, 0}, {0, 1, 0}));
    bench.device.SetTransform(plat::D3DTransformState::kProjection, ToDevice(ProjectionMatrix(10, 1000, 0.9f)));
    const plat::Region all(plat::Rect{0, 0, 96, 72});
    ASSERT_TRUE(view.ClearRegion(&all, 1.0f, true, true, 0xFF203040));
    ASSERT_TRUE(bench.device.BeginScene());
    Frame root;
    root.AddVisual(&mesh);
    // World() is read below, so the matrix has to be brought up to date first.
    root.UpdateWorldMatrix();
    bench.device.SetTransform(plat::D3DTransformState::kWorld, ToDevice(root.World()));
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
  // A factor of 0 counts as unset, and one factor alone leaves the tile drawn plainly.
  const Case cases[] = {{0, 0, true}, {1, 0, true}, {0, 5, true}, {1, 5, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.src << "," << c.dest);
    // Written afresh for each case, since LoadHmd refuses a block that has already been loaded.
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
    // Starts at a value neither state should have, so a read that wrote nothing would fail.
    // Blending must be off again after the draw, while the depth bias stays at the mesh's 2.
    std::uint32_t state = 99;
    bench.device.GetRenderState(plat::D3DRenderState::kAlphaBlendEnable, state);
    EXPECT_EQ(state, 0u);
    bench.device.GetRenderState(plat::D3DRenderState::kZBias, state);
    EXPECT_EQ(state, 2u);
  }
}

}  // namespace
