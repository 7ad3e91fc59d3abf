// The 3D view redraws only the screen rectangles its changes cover.
#include "PC3D/Render3D.h"
#include "mesh_fixture.h"
#include "tests/platform/d3d_fixture.h"

namespace {
using namespace meshtest;

TEST(ProjectBoundingBox, CoversTheProjectionAndCutsAtTheNearPlane) {
  // 800 x 450 from (0, 0, -320), near 1, a quarter-turn field of view.
  const Matrix4 view = ViewMatrix({0, 0, -320}, {0, 0, -319}, {0, 1, 0});
  const Matrix4 projection = ProjectionMatrix(1, 5000, 0.785398163f);
  Matrix4 screen = identityMatrix;
  screen.e[0] = 400, screen.e[5] = -400, screen.e[12] = 400, screen.e[13] = 225;
  const plat::Rect all{0, 0, 800, 450};
  struct Case {
    const char* name;
    MeshBounds box;
    plat::Rect expect;
  };
  // The unit cube's far corner is at 400 + 400 * cot(pi / 8) / 320 = 403.02.
  const Case cases[] = {
      {"in front", {0, 0, 0, 1, 1, 1}, {399, 220, 405, 227}},
      {"behind the eye", {0, 0, -400, 1, 1, -330}, {}},
      {"through the near plane", {0, 0, -330, 1, 1, 0}, {399, 0, 800, 227}},
      {"cut to the screen", {-1000, 0, 0, 0, 1, 1}, {0, 220, 402, 227}},
  };
  for (const Case& c : cases) {
    const plat::Rect r = ProjectBoundingBox(c.box, view, projection, screen, all, 1);
    EXPECT_EQ(r.left, c.expect.left) << c.name;
    EXPECT_EQ(r.top, c.expect.top) << c.name;
    EXPECT_EQ(r.right, c.expect.right) << c.name;
    EXPECT_EQ(r.bottom, c.expect.bottom) << c.name;
  }
}

class Render3DTest : public MeshTest {
 protected:
  static constexpr int kW = 200, kH = 150;
  // Two houses on their tiles, apart on the left and the right.
  struct Scene {
    d3dtest::Bench bench{kW, kH};
    LI_REND3D_SceneClass scene{bench.device};
    Render3D view{bench.device, {0, 0, kW, kH}, scene};
    std::vector<std::uint8_t> blocks[2] = {TileWithHouse(), TileWithHouse()};
    Mesh houses[2];
    int ids[2] = {};
    Scene(float right_x) {
      view.SetCamera({0, 260, -300}, {0, 0, 0}, {0, 1, 0});
      view.SetClipPlanes(10, 2000, 0.785398163f);
      view.SetAmbientLight(0.3f, 0.3f, 0.3f);
      Light* sun = view.CreateLight(0);
      sun->Description().color = {0.8f, 0.8f, 0.8f, 1};
      sun->Description().direction = {0.3f, -0.9f, 0.3f};
      sun->Description().flags = plat::d3d::kLightActive;
      for (int i = 0; i < 2; ++i) EXPECT_EQ(houses[i].LoadHmd(blocks[i]), 1);
      ids[0] = view.AddMesh(&houses[0], Translation(-150, 0, 0));
      ids[1] = view.AddMesh(&houses[1], Translation(right_x, 0, 0));
      view.PrepareFrame();
      view.DrawFrame();
    }
  };
};

TEST_F(Render3DTest, AMovedMeshRedrawsOnlyTheRectanglesItCovered) {
  Scene s(120);
  const std::vector<std::uint8_t> before = s.bench.ColorBytes();
  const plat::Rect left = s.view.MeshRect(s.ids[0]), old_rect = s.view.MeshRect(s.ids[1]);
  ASSERT_FALSE(plat::RectIsEmpty(left));

  s.bench.device.ResetStats();
  s.view.MoveMesh(s.ids[1], Translation(150, 0, 40));
  const plat::Region& region = s.view.PrepareFrame();
  const plat::Rect new_rect = s.view.MeshRect(s.ids[1]);
  plat::Region expect(old_rect);
  expect.Union(new_rect);
  ASSERT_EQ(region.Rects().size(), expect.Rects().size());
  for (std::size_t i = 0; i < expect.Rects().size(); ++i) {
    EXPECT_EQ(region.Rects()[i].left, expect.Rects()[i].left);
    EXPECT_EQ(region.Rects()[i].top, expect.Rects()[i].top);
    EXPECT_EQ(region.Rects()[i].right, expect.Rects()[i].right);
    EXPECT_EQ(region.Rects()[i].bottom, expect.Rects()[i].bottom);
  }
  ASSERT_FALSE(region.Intersects(left));
  const plat::Region covered = region;
  s.view.DrawFrame();

  // Only the moved house was drawn, and nothing outside its rectangles changed.
  std::size_t triangles = 0;
  for (std::size_t i = 0; i < s.houses[1].PartCount(); ++i) triangles += s.houses[1].GetPart(i)->Indices().size() / 3;
  EXPECT_EQ(s.bench.device.Stats().submitted, triangles);
  const std::vector<std::uint8_t>& after = s.bench.ColorBytes();
  std::size_t changed_outside = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const std::size_t at = (static_cast<std::size_t>(y) * kW + x) * 2;
      if (!covered.Contains(x, y) && (after[at] != before[at] || after[at + 1] != before[at + 1])) ++changed_outside;
    }
  EXPECT_EQ(changed_outside, 0u);

  // The result is the frame a full redraw of the moved scene gives.
  Scene fresh(120);
  fresh.view.MoveMesh(fresh.ids[1], Translation(150, 0, 40));
  fresh.view.InvalidateRegion(plat::Region(plat::Rect{0, 0, kW, kH}));
  fresh.view.PrepareFrame();
  fresh.view.DrawFrame();
  EXPECT_EQ(after, fresh.bench.ColorBytes());

  // With nothing changed, nothing is cleared or drawn.
  s.bench.device.ResetStats();
  EXPECT_TRUE(s.view.PrepareFrame().Empty());
  s.view.DrawFrame();
  EXPECT_EQ(s.bench.device.Stats().submitted, 0u);
  EXPECT_EQ(s.bench.ColorBytes(), after);
}

TEST_F(Render3DTest, AMeshThatComesAndGoesEveryFrameTakesThePlaceItLeft) {
  Scene s(120);
  const std::vector<std::uint8_t> before = s.bench.ColorBytes();
  // As a sequence's frames replace its mesh on every tick.
  for (int frame = 0; frame < 1000; ++frame) {
    s.view.RemoveMesh(s.ids[1]);
    const int id = s.view.AddMesh(&s.houses[1], Translation(120, 0, 0));
    ASSERT_EQ(id, s.ids[1]) << "frame " << frame;
    s.view.PrepareFrame();
    s.view.DrawFrame();
  }
  EXPECT_EQ(s.bench.ColorBytes(), before);
  // The other mesh keeps its place and its picture.
  s.view.RemoveMesh(s.ids[0]);
  s.view.MoveMesh(s.ids[1], Translation(150, 0, 40));
  EXPECT_EQ(s.view.AddMesh(&s.houses[0], Translation(-150, 0, 0)), s.ids[0]);
  s.view.PrepareFrame();
  s.view.DrawFrame();
  Scene fresh(150);
  fresh.view.MoveMesh(fresh.ids[1], Translation(150, 0, 40));
  fresh.view.PrepareFrame();
  fresh.view.DrawFrame();
  EXPECT_EQ(s.bench.ColorBytes(), fresh.bench.ColorBytes());
}

TEST_F(Render3DTest, ChangingTheLightsOrClipPlanesRedrawsTheWholeView) {
  Scene s(120);
  s.view.SetAmbientLight(0.5f, 0.5f, 0.5f);
  EXPECT_EQ(s.view.PrepareFrame().Area(), static_cast<std::int64_t>(kW) * kH);
  s.view.DrawFrame();
  EXPECT_TRUE(s.view.PrepareFrame().Empty());
  s.view.SetClipPlanes(20, 2000, 0.7f);
  EXPECT_EQ(s.view.PrepareFrame().Area(), static_cast<std::int64_t>(kW) * kH);
  EXPECT_EQ(s.view.CreateLight(0), nullptr);
  EXPECT_EQ(s.view.CreateLight(4), nullptr);
  EXPECT_EQ(s.view.CreateLight(-1), nullptr);
}

}  // namespace
