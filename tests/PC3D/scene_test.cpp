// Pointer lists and the renderer's scene.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "PC3D/Scene.h"
#include "tests/platform/d3d_fixture.h"

namespace {

// Records the resizes a list reports.
struct RecordingList : PtrList<int> {
  using PtrList<int>::PtrList;
  // Growth adds a pair of capacities, removal a pair of counts, so both land here in the order
  // they happened.
  std::vector<std::pair<int, int>> resizes;
  std::vector<int*> removed;
  void OnResize(int old_size, int new_size) override { resizes.emplace_back(old_size, new_size); }
  void OnRemove(int* item) override { removed.push_back(item); }
};

// Each case replays its operations on a fresh list, then compares the surviving pointers in order
// and the capacity, which moves in whole steps and does not shrink.
TEST(PtrList, GrowsByStepsAndRemovesInOrder) {
  static int objects[12];
  struct Op {
    char kind;  // 'a' append objects[n], 'r' remove objects[n], 'x' RemoveAt(n) with notify
    int n;
  };
  struct Case {
    const char* name;
    int step;
    std::vector<Op> ops;
    std::vector<int> held;  // indices into objects, in list order
    int capacity;
  };
  const auto appends = [](int n) {
    std::vector<Op> ops;
    for (int i = 0; i < n; ++i) ops.push_back({'a', i});
    return ops;
  };
  std::vector<Op> middle = appends(3);
  middle.push_back({'r', 1});
  // The same pointer may be listed twice. Removing objects[0] from 0, 1, 0 takes only the first
  // occurrence and leaves 1, 0.
  std::vector<Op> twice = {{'a', 0}, {'a', 1}, {'a', 0}, {'r', 0}};
  std::vector<Op> absent = appends(2);
  absent.push_back({'r', 5});
  // Nine appends pass the first step of 8 and bring the capacity to 16. Nine removals at index 0
  // then empty the list, each one shifting the rest down.
  std::vector<Op> emptied = appends(9);
  for (int i = 0; i < 9; ++i) emptied.push_back({'x', 0});
  // With two items in a capacity of 8, index 8 lies outside the array and index 5 inside it but
  // past the items. Neither may change what is held.
  std::vector<Op> beyond = appends(2);
  beyond.push_back({'x', 8});
  beyond.push_back({'x', 5});
  const Case cases[] = {
      {"eight fit", 8, appends(8), {0, 1, 2, 3, 4, 5, 6, 7}, 8},
      {"ninth grows to 16", 8, appends(9), {0, 1, 2, 3, 4, 5, 6, 7, 8}, 16},
      {"frame children step", 4, appends(5), {0, 1, 2, 3, 4}, 8},
      {"middle of three", 8, middle, {0, 2}, 8},
      {"first of two occurrences", 8, twice, {1, 0}, 8},
      {"absent pointer", 8, absent, {0, 1}, 8},
      {"emptied keeps its capacity", 8, emptied, {}, 16},
      {"index past the count or capacity", 8, beyond, {0, 1}, 8},
  };
  for (const Case& c : cases) {
    RecordingList list(c.step);
    for (const Op& op : c.ops) {
      if (op.kind == 'a') {
        ASSERT_TRUE(list.Append(&objects[op.n])) << c.name;
      }
      if (op.kind == 'r') list.Remove(&objects[op.n]);
      if (op.kind == 'x') list.RemoveAt(static_cast<std::uint32_t>(op.n), true);
    }
    std::vector<int> held;
    // Subtracting the array's start turns each pointer back into its index. This is valid because
    // every item points into objects.
    for (int* p : list) held.push_back(static_cast<int>(p - objects));
    EXPECT_EQ(held, c.held) << c.name;
    EXPECT_EQ(list.capacity, c.capacity) << c.name;
  }
}

TEST(PtrList, FindAndTheReports) {
  int a = 0, b = 0, c = 0;
  RecordingList list(8);
  EXPECT_EQ(list.Find(&a), 0xFFFFu);  // never grown
  for (int* p : {&a, &b, &c}) list.Append(p);
  EXPECT_EQ(list.Find(&c), 2u);
  // The second &a goes to index 3, yet Find still answers 0, since it reports the lowest index
  // that matches.
  list.Append(&a);
  EXPECT_EQ(list.Find(&a), 0u);
  EXPECT_EQ(list.resizes, (std::vector<std::pair<int, int>>{{0, 8}}));
  // Dropping the growth pair leaves only the removals' reports for the comparison below.
  list.resizes.clear();

  list.RemoveAt(1, true);  // b, reported
  // After b has gone the list is a, c, a, so this takes the second a. With notify off, OnRemove is
  // not called, though the resize is still reported.
  list.RemoveAt(2, false);
  list.RemoveAt(6, true);  // past the count: only the resize
  EXPECT_EQ(list.removed, std::vector<int*>{&b});
  // A removal reports the new count and that count plus one: 4 items become 3, then 2. For index
  // 6, past the two items, the pair is built from the index instead.
  EXPECT_EQ(list.resizes, (std::vector<std::pair<int, int>>{{3, 4}, {2, 3}, {6, 7}}));
  EXPECT_EQ(list.Find(&b), 0xFFFFu);
}

class SceneTest : public ::testing::Test {
 protected:
  d3dtest::Bench bench{64, 48};
};

TEST_F(SceneTest, TheRendererSceneStartsWithItsDefaults) {
  // The heap is measured before the scene exists, and the inner block destroys the scene before
  // the second measurement, so memory the scene kept would show as a difference.
  const std::size_t heap = PC3DHeapBytes();
  {
    LI_REND3D_SceneClass scene(bench.device);
    EXPECT_EQ(scene.nearPlane, 1.0f);
    EXPECT_EQ(scene.farPlane, 5000.0f);
    // The expected angle is pi / 4, as atan(1) * 4 is pi.
    EXPECT_FLOAT_EQ(scene.fieldOfView, static_cast<float>(std::atan(1.0) * 4) / 4);
    EXPECT_EQ(scene.clearZ, 1);
    ASSERT_NE(scene.defaultMaterial, nullptr);
    EXPECT_EQ(scene.materials.Find(scene.defaultMaterial), 0u);
    EXPECT_EQ(scene.materials.GetCount(), 1);
    const plat::D3DColorValue white = scene.defaultMaterial->Diffuse();
    // The four components add up to 4 when each of them is 1.
    EXPECT_EQ(white.r + white.g + white.b + white.a, 4.0f);
    ASSERT_NE(scene.rootFrame, nullptr);
    EXPECT_EQ(scene.rootFrame->Parent(), nullptr);
    EXPECT_EQ(scene.viewport, nullptr);

    Frame camera;
    scene.SetCameraFrame(CameraRig{&camera});
    EXPECT_EQ(scene.cameraFrame, &camera);
  }
  // The default material was listed and owned, and is freed once (the
  // sanitizers watch); the lists' arrays are gone.
  EXPECT_EQ(PC3DHeapBytes(), heap);
}

// SetViewport binds the scene's materials when the viewport differs from the current one. Setting
// the same viewport again succeeds but leaves the materials alone, so a pending colour change
// waits for a real switch.
TEST_F(SceneTest, MaterialsAreBoundOncePerViewport) {
  LI_REND3D_SceneClass scene(bench.device);
  Viewport a(bench.device, 0, 0, 64, 48), b(bench.device, 0, 0, 32, 24);
  // This must come from new, because the scene deletes the materials in its list. A material on
  // the stack would be destroyed twice.
  auto* red = new Material(plat::D3DColorValue{1, 0, 0, 1});
  scene.materials.Append(red);  // the scene deletes it

  EXPECT_EQ(scene.SetViewport(&a), 1);
  for (Material* m : {red, scene.defaultMaterial}) {
    EXPECT_EQ(m->BoundViewport(), &a);
    EXPECT_FALSE(m->Changed());
    EXPECT_NE(m->Handle(), 0u);
  }
  // A change after binding stays pending while the viewport is the same.
  red->SetColour({0, 1, 0, 1});
  EXPECT_EQ(scene.SetViewport(&a), 1);
  EXPECT_TRUE(red->Changed());
  // Moving from a to b binds the materials again, which also delivers the green set above and
  // clears the changed mark.
  EXPECT_EQ(scene.SetViewport(&b), 1);
  EXPECT_FALSE(red->Changed());
  EXPECT_EQ(red->BoundViewport(), &b);
  EXPECT_EQ(scene.viewport, &b);
}

TEST_F(SceneTest, SetProjectionSendsTheMatrixToTheDevice) {
  LI_REND3D_SceneClass scene(bench.device);
  const Matrix4 projection = ProjectionMatrix(10, 2000, 0.6f);
  EXPECT_EQ(scene.SetProjection(&projection, 0), 1);
  plat::D3DMatrix sent;
  ASSERT_TRUE(bench.device.GetTransform(plat::D3DTransformState::kProjection, sent));
  // The bytes are compared without tolerance, so the matrix has to reach the device exactly as
  // ToDevice converts it.
  EXPECT_EQ(0, std::memcmp(sent.m, ToDevice(projection).m, sizeof sent.m));
  EXPECT_EQ(scene.SetProjection(nullptr, 0), 0);
}

}  // namespace
