// Frames, and the viewport's clip volume, background and lights.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "PC3D/Frame.h"
#include "PC3D/Viewport.h"
#include "tests/platform/d3d_fixture.h"

namespace {

// Checks frame trees on their own, and viewports through a d3dtest::Bench whose pixels are read
// back. Setting a frame's matrix marks its descendants' world matrices dirty, and
// UpdateWorldMatrix on a leaf brings in its ancestors' changes. A viewport keeps its lights in its
// own list and in the device viewport's, and the two must agree.
TEST(Frame, WorldIsLocalTimesTheAncestors) {
  auto root = std::make_unique<Frame>();
  EXPECT_TRUE(root->LocalDirty());
  EXPECT_TRUE(root->WorldDirty());
  EXPECT_TRUE(root->LocalIsIdentity());
  root->UpdateWorldMatrix();
  EXPECT_FALSE(root->WorldDirty());
  EXPECT_TRUE(SameMatrix(root->World(), identityMatrix));

  auto* middle = new Frame(root.get());
  auto* leaf = new Frame(middle);
  leaf->SetMatrix(Translation(1, 2, 3));
  leaf->UpdateWorldMatrix();
  EXPECT_TRUE(SameMatrix(leaf->World(), Translation(1, 2, 3)));  // identity chain
  EXPECT_FALSE(leaf->LocalIsIdentity());

  root->SetMatrix(Translation(10, 0, 0));
  EXPECT_TRUE(leaf->WorldDirty());
  leaf->UpdateWorldMatrix();
  EXPECT_TRUE(SameMatrix(leaf->World(), Translation(11, 2, 3)));

  delete leaf;
  // A deleted child leaves its parent's list; otherwise deleting the root would free it twice.
  EXPECT_TRUE(middle->Children().GetCount() == 0);
  new Frame(middle);
  root.reset();  // deletes the middle frame and its child (the sanitizers watch)
}

TEST(Frame, VisualsAreNewestFirstAndTheWalkStopsAtTheOldest) {
  Frame f;
  EXPECT_EQ(f.GetVisual(0), nullptr);
  // Made-up addresses serve because the meshes aren't dereferenced. The frame is destroyed with
  // them still listed, so it must not free its visuals.
  auto* older = reinterpret_cast<Mesh*>(0x10);
  auto* newer = reinterpret_cast<Mesh*>(0x20);
  f.AddVisual(older);
  f.AddVisual(newer);
  EXPECT_EQ(f.GetVisual(0), newer);
  // An index past the end gives the oldest visual; null comes back when the frame is empty.
  EXPECT_EQ(f.GetVisual(5), older);
  EXPECT_EQ(f.GetVisual(f.GetVisualCount()), older);
}

TEST(Viewport, ClipVolumeFollowsTheAspectAndSurvivesSetRect) {
  d3dtest::Bench bench(800, 450);
  Viewport v(bench.device, 0, 0, 800, 450);
  ASSERT_TRUE(v.Valid());
  EXPECT_EQ(v.Description().clipX, -1.0f);
  // Half the clip height is height over width: 450 / 800 = 0.5625.
  EXPECT_EQ(v.Description().clipY, 0.5625f);
  EXPECT_EQ(v.Description().clipWidth, 2.0f);
  EXPECT_EQ(v.Description().clipHeight, 1.125f);
  v.SetRect(0, 0, 400, 225);
  EXPECT_EQ(v.Description().clipY, 0.5625f);
  EXPECT_EQ(v.Width(), 400);
  // The arguments are two corners, not a corner and a size, and may come in either order: 300 and
  // 100 give x 100 and width 200.
  v.SetRect(300, 50, 100, 10);
  EXPECT_EQ(v.X(), 100);
  EXPECT_EQ(v.Y(), 10);
  EXPECT_EQ(v.Width(), 200);
  EXPECT_EQ(v.Height(), 40);
}

TEST(Viewport, BackgroundPiecesJoinAsOneStretch) {
  d3dtest::Bench bench(80, 45);
  Viewport v(bench.device, 0, 0, 80, 45);
  Background bg;
  bg.width = 16, bg.height = 9;  // a scale of 0.2: pieces narrower than 5 pixels
  // 977 is odd, so the low 16 bits of these 144 products all differ and a misplaced sample shows.
  for (int i = 0; i < bg.width * bg.height; ++i) bg.pixels.push_back(static_cast<std::uint16_t>(i * 977));
  v.SetBackground(bg);
  const plat::Region whole(plat::Rect{0, 0, 80, 45});
  ASSERT_TRUE(v.ClearRegion(&whole, 1.0f, true, true, 0));
  const auto once = bench.ColorBytes();

  ASSERT_TRUE(bench.Clear(0xFF000000));
  plat::Region strips;
  // Strips of 3 pixels cut across picture pixels 5 wide, so sampling must start from the
  // viewport's corner, not the strip's, to match the single clear.
  for (int x = 0; x < 80; x += 3) {
    strips.Clear();
    strips.Union(plat::Rect{x, 0, std::min(x + 3, 80), 45});
    ASSERT_TRUE(v.ClearRegion(&strips, 1.0f, true, true, 0));
  }
  EXPECT_EQ(bench.ColorBytes(), once);

  // Nothing asked or no region: nothing touched.
  EXPECT_TRUE(v.ClearRegion(nullptr, 1.0f, true, true, 0));
  EXPECT_TRUE(v.ClearRegion(&whole, 1.0f, false, false, 0));
  EXPECT_EQ(bench.ColorBytes(), once);

  // Moved and resized, the viewport stretches the picture over its new
  // rectangle, and only there.
  ASSERT_TRUE(bench.Clear(0xFF000000));
  v.SetRect(10, 5, 50, 23);
  ASSERT_TRUE(v.ClearRegion(&whole, 1.0f, true, true, 0));
  // Widens 5-6-5 to 8 bits a channel by repeating the top bits at the bottom, so 31 becomes 248 |
  // 7 = 255.
  const auto widened = [](std::uint32_t c) {
    const std::uint32_t r = c >> 11, g = (c >> 5) & 63, b = c & 31;
    return 0xFF000000u | (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2);
  };
  for (const auto& [x, y] : {std::pair{10, 5}, {49, 22}, {31, 13}, {17, 20}}) {
    // The rectangle is now 40 by 18. Pixel (49, 22) samples 39 * 16 / 40 = 15 and 17 * 9 / 18 = 8,
    // the picture's last pixel.
    const int sx = (x - 10) * 16 / 40, sy = (y - 5) * 9 / 18;
    EXPECT_EQ(bench.Pixel(x, y), widened(bg.pixels[static_cast<std::size_t>(sy * 16 + sx)])) << x << "," << y;
  }
  EXPECT_EQ(bench.Pixel(9, 5), 0xFF000000u);
  EXPECT_EQ(bench.Pixel(50, 22), 0xFF000000u);
}

TEST(Viewport, LightsMoveBetweenViewportsAndAttachOnce) {
  d3dtest::Bench bench(8, 8);
  Viewport a(bench.device, 0, 0, 8, 8), b(bench.device, 0, 0, 8, 8);
  Light light;
  ASSERT_TRUE(a.AddLight(&light));
  // Adding a light twice succeeds but lists it once.
  ASSERT_TRUE(a.AddLight(&light));
  EXPECT_EQ(a.Lights().GetCount(), 1);
  EXPECT_EQ(a.Device3DViewport().Lights().size(), 1u);
  ASSERT_TRUE(b.AddLight(&light));
  EXPECT_EQ(a.Lights().GetCount(), 0);
  EXPECT_TRUE(a.Device3DViewport().Lights().empty());
  EXPECT_EQ(light.Owner(), &b);
  {
    // Its destructor must take it off the viewport, which would otherwise keep a pointer to a dead
    // light.
    Light passing;
    b.AddLight(&passing);
    EXPECT_EQ(b.Lights().GetCount(), 2);
  }
  EXPECT_EQ(b.Lights().GetCount(), 1);
}

}  // namespace
