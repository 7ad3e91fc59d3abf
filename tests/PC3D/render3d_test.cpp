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
  // Maps projected x and y to pixels: 400 + 400x across and 225 - 400y down. The minus turns y
  // over, since screen rows count downwards.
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
    // The results are a little wider than the exact projection: 400 to 403.02 becomes 399 to 405,
    // and a top of 221.98 becomes 220. For the box through the near plane, a corner at distance 1
    // lands at 400 + 965, which is cut to 800. A box wholly behind the eye gives an empty
    // rectangle.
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
  // The camera above the board's front, a low ambient light and the sun.
  static void LookAndLight(Render3D& view) {
    view.SetCamera({0, 260, -300}, {0, 0, 0}, {0, 1, 0});
    view.SetClipPlanes(10, 2000, 0.785398163f);
    view.SetAmbientLight(0.3f, 0.3f, 0.3f);
    Light* sun = view.CreateLight(0);
    sun->Description().color = {0.8f, 0.8f, 0.8f, 1};
    sun->Description().direction = {0.3f, -0.9f, 0.3f};
    // The light has no effect until this flag is set.
    sun->Description().flags = plat::d3d::kLightActive;
  }
  // Two houses on their tiles, apart on the left and the right.
  struct Scene {
    // The order of the members matters: scene and view are built on the bench's device, and the
    // view also takes the scene.
    d3dtest::Bench bench{kW, kH};
    LI_REND3D_SceneClass scene{bench.device};
    Render3D view{bench.device, {0, 0, kW, kH}, scene};
    std::vector<std::uint8_t> blocks[2] = {TileWithHouse(), TileWithHouse()};
    Mesh houses[2];
    int ids[2] = {};
    Scene(float right_x) {
      LookAndLight(view);
      for (int i = 0; i < 2; ++i) EXPECT_EQ(houses[i].LoadHmd(blocks[i]), 1);
      ids[0] = view.AddMesh(&houses[0], Translation(-150, 0, 0));
      ids[1] = view.AddMesh(&houses[1], Translation(right_x, 0, 0));
      // Ends with a drawn frame, so nothing is pending when a test starts to make changes.
      view.PrepareFrame();
      view.DrawFrame();
    }
  };
};

TEST_F(Render3DTest, AMovedMeshRedrawsOnlyTheRectanglesItCovered) {
  Scene s(120);
  const std::vector<std::uint8_t> before = s.bench.ColorBytes();
  // The right house's old rectangle must be read before the move, as the view then replaces it
  // with the new one.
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
  // A copy, because region refers to the view's own object, which later frames change.
  const plat::Region covered = region;
  s.view.DrawFrame();

  // Only the moved house was drawn, and nothing outside its rectangles changed.
  std::size_t triangles = 0;
  for (std::size_t i = 0; i < s.houses[1].PartCount(); ++i) triangles += s.houses[1].GetPart(i)->Indices().size() / 3;
  // Equal to the moved house's own triangles, so the left house, whose rectangle the region does
  // not touch, was not sent to the device.
  EXPECT_EQ(s.bench.device.Stats().submitted, triangles);
  const std::vector<std::uint8_t>& after = s.bench.ColorBytes();
  std::size_t changed_outside = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      // The bench's rows have no padding, and each pixel takes two bytes.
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
    // The place given up must be the next one handed out. If each pass took a new one, a long
    // sequence would make the list of meshes grow without end.
    ASSERT_EQ(id, s.ids[1]) << "frame " << frame;
    s.view.PrepareFrame();
    s.view.DrawFrame();
  }
  EXPECT_EQ(s.bench.ColorBytes(), before);
  // The other mesh keeps its place and its picture.
  s.view.RemoveMesh(s.ids[0]);
  s.view.MoveMesh(s.ids[1], Translation(150, 0, 40));
  // The free place is found even though a later one is still in use.
  EXPECT_EQ(s.view.AddMesh(&s.houses[0], Translation(-150, 0, 0)), s.ids[0]);
  s.view.PrepareFrame();
  s.view.DrawFrame();
  Scene fresh(150);
  // This scene starts at 150 and the other at 120, but both end at (150, 0, 40). Equal pictures
  // show that the result depends on where the meshes are and not on how they got there.
  fresh.view.MoveMesh(fresh.ids[1], Translation(150, 0, 40));
  fresh.view.PrepareFrame();
  fresh.view.DrawFrame();
  EXPECT_EQ(s.bench.ColorBytes(), fresh.bench.ColorBytes());
}

TEST_F(Render3DTest, ChangingTheLightsOrClipPlanesRedrawsTheWholeView) {
  Scene s(120);
  s.view.SetAmbientLight(0.5f, 0.5f, 0.5f);
  // The whole view is 200 * 150 = 30000 pixels. The empty region after the draw shows that the
  // change is used up once.
  EXPECT_EQ(s.view.PrepareFrame().Area(), static_cast<std::int64_t>(kW) * kH);
  s.view.DrawFrame();
  EXPECT_TRUE(s.view.PrepareFrame().Empty());
  s.view.SetClipPlanes(20, 2000, 0.7f);
  EXPECT_EQ(s.view.PrepareFrame().Area(), static_cast<std::int64_t>(kW) * kH);
  // Slot 0 already holds the sun, and 4 and -1 lie outside the four slots. Each is refused with
  // null.
  EXPECT_EQ(s.view.CreateLight(0), nullptr);
  EXPECT_EQ(s.view.CreateLight(4), nullptr);
  EXPECT_EQ(s.view.CreateLight(-1), nullptr);
}

// A board under three houses: one bobbing, one coming and going, one
// still until it is moved and later taken away; a spotlight travels over
// them, then the sun, device states, camera and the clearing switch change.
// The view that keeps its still scene gives every frame (colour and Z) a
// full redraw gives.
TEST_F(Render3DTest, TheStillSceneGivesTheFramesOfAFullRedraw) {
  struct Case {
    const char* name;
    plat::RasterFormat format;
    plat::DepthFormat depth;
  };
  // The two cases use both pixel sizes and both kinds of depth buffer, since kept colour and depth
  // must come back exact in each.
  const Case cases[] = {{"565, float Z", plat::RasterFormat::kRgb565, plat::DepthFormat::kZ32F},
                        {"XRGB, 16-bit Z", plat::RasterFormat::kXrgb8888, plat::DepthFormat::kZ16}};
  constexpr int kFrames = 130;
  constexpr int kBob = 0, kComing = 1, kStill = 2;
  for (const Case& c : cases) {
    struct View {
      d3dtest::Bench bench;
      LI_REND3D_SceneClass scene{bench.device};
      Render3D view{bench.device, {0, 0, kW, kH}, scene};
      std::vector<std::uint8_t> blocks[4] = {TileWithHouse(), TileWithHouse(), TileWithHouse(), TileWithHouse()};
      Mesh meshes[4];  // the board, then the houses
      int ids[4] = {};
      View(const Case& c) : bench(kW, kH, c.format, c.depth) {
        LookAndLight(view);
        Light* spot = view.CreateLight(1);
        plat::D3DLight2& d = spot->Description();
        d.type = plat::D3DLightType::kSpot;
        d.color = {0.9f, 0.6f, 0.3f, 0};
        d.position = {-200, 100, 0};
        d.direction = {0, -1, 0};
        d.attenuation0 = 0, d.attenuation1 = 1;
        d.range = 150, d.falloff = 4, d.theta = 0.45f, d.phi = 1.5708f;
        for (int i = 0; i < 4; ++i) EXPECT_EQ(meshes[i].LoadHmd(blocks[i]), 1);
        Matrix4 board = identityMatrix;
        // Stretches the tile three times in x and z and lowers it by 2, so that it lies under all
        // three houses.
        board.e[0] = board.e[10] = 3;
        board.e[13] = -2;
        ids[0] = view.AddMesh(&meshes[0], board);
        // ids is indexed by the house's role and not by the order of adding, so the still house
        // can be added first.
        ids[1 + kStill] = view.AddMesh(&meshes[1 + kStill], Translation(-110, 0, 30));
        ids[1 + kBob] = view.AddMesh(&meshes[1 + kBob], Translation(0, 0, 0));
        ids[1 + kComing] = view.AddMesh(&meshes[1 + kComing], Translation(150, 0, -20));
      }
    };
    View kept(c), full(c);
    // This view is the reference: it keeps nothing and, further down, is invalidated as a whole on
    // every frame. Both views get the same changes.
    full.view.KeepStillScene(false);
    std::size_t house_triangles = 0;
    for (std::size_t i = 0; i < kept.meshes[1].PartCount(); ++i)
      house_triangles += kept.meshes[1].GetPart(i)->Indices().size() / 3;
    const plat::Region all(plat::Rect{0, 0, kW, kH});
    for (int frame = 0; frame < kFrames; ++frame) {
      for (View* v : {&kept, &full}) {
        // Goes up and down in 12 frames: 0, 1, 2, 3, 4, 5, 6, 5, 4, 3, 2, 1. Frame 6 gives 6 - 0 =
        // 6 and frame 11 gives 6 - 5 = 1.
        const float lift = static_cast<float>(frame % 12 < 6 ? frame % 6 : 6 - frame % 6);
        v->view.MoveMesh(v->ids[1 + kBob], Translation(0, 2 * lift, 0));
        if (frame % 15 == 0) {
          v->view.RemoveMesh(v->ids[1 + kComing]);
          // Whole-number division moves the house by one unit each time it returns: frame 45 gives
          // z = -20 + 3 = -17.
          v->ids[1 + kComing] = v->view.AddMesh(&v->meshes[1 + kComing], Translation(150, 0, -20 + frame / 15));
        }
        // The spotlight takes 20 steps of 20, from x = -200 to 200, rests, then takes 15 more to
        // 500, beyond the houses.
        if ((frame >= 10 && frame < 30) || (frame >= 45 && frame < 60)) {
          v->view.GetLight(1)->Description().position.x += 20;
          // The description is edited in place, so the view has to be told that a light changed.
          v->view.LightsChanged();
        }
        if (frame == 40) v->view.MoveMesh(v->ids[1 + kStill], Translation(-115, 0, 20));
        if (frame == 70) v->view.RemoveMesh(v->ids[1 + kStill]);
        if (frame == 75) v->ids[1 + kStill] = v->view.AddMesh(&v->meshes[1 + kStill], Translation(-110, 0, 30));
        if (frame == 85) v->view.InvalidateRegion(plat::Region(plat::Rect{20, 30, 90, 70}));
        if (frame == 90) v->view.GetLight(0)->Description().direction = {-0.3f, -0.9f, 0.2f}, v->view.LightsChanged();
        if (frame == 95) {
          v->bench.device.SetRenderState(plat::D3DRenderState::kDitherEnable, 1);
          // The state was set on the device directly, behind the view's back. Without this call
          // the still scene kept from before would lack the dithering.
          v->view.DeviceStateChanged();
        }
        if (frame == 100) v->view.SetCamera({10, 250, -310}, {0, 0, 0}, {0, 1, 0});
        // Clearing is off from frame 105 and on again from 115, so the frames between compare the
        // views without it.
        if (frame == 105 || frame == 115) v->view.SetClearTarget(frame == 115);
        if (v == &full) v->view.InvalidateRegion(all);
        v->bench.device.ResetStats();
        const std::int64_t area = v->view.PrepareFrame().Area();
        // The travelling spotlight redraws where it reaches, not the whole view.
        if (v == &kept && frame == 15) {
          // The limit is 30000 * 3 / 4 = 22500 pixels.
          EXPECT_LT(area, kW * kH * 3 / 4) << c.name;
        }
        v->view.DrawFrame();
      }
      ASSERT_EQ(kept.bench.ColorBytes(), full.bench.ColorBytes()) << c.name << ", frame " << frame;
      // Depth is compared as well as colour: a wrong kept depth could leave this frame right and
      // spoil a later one, when a house moves in front of or behind the old surface.
      ASSERT_EQ(kept.bench.DepthBytes(), full.bench.DepthBytes()) << c.name << ", frame " << frame;
      // Settled (a bob's cycle after the spotlight stops), only the bobbing house is drawn again.
      if (frame == 38 || frame == 68) {
        // The bobbing house stands over the board, yet only its own triangles are sent, so the
        // ground under it comes from the kept scene. The spotlight last moved at frames 29 and 59,
        // and the next changes come at 40 and 70.
        EXPECT_EQ(kept.bench.device.Stats().submitted, house_triangles) << c.name << ", frame " << frame;
      }
    }
  }
}

}  // namespace
