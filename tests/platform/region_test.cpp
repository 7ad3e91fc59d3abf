// Regions: union, intersection, difference and offset keep an exact set of
// points made of disjoint rectangles.
#include <gtest/gtest.h>

#include <climits>

#include "platform/region.h"

namespace {

using plat::Rect;
using plat::Region;

// Compares each pair once. A rectangle without area fails too, so a region cannot pass while it
// keeps empty leftovers; a region with no rectangles passes.
bool Disjoint(const Region& r) {
  const auto& rects = r.Rects();
  for (std::size_t i = 0; i < rects.size(); ++i) {
    if (plat::RectIsEmpty(rects[i])) return false;
    for (std::size_t j = i + 1; j < rects.size(); ++j)
      if (!plat::RectIsEmpty(plat::RectIntersection(rects[i], rects[j]))) return false;
  }
  return true;
}

// Compares side by side, so that a failure names the edge that is off.
void ExpectBounds(const Region& r, Rect b) {
  const Rect got = r.Bounds();
  EXPECT_EQ(got.left, b.left);
  EXPECT_EQ(got.top, b.top);
  EXPECT_EQ(got.right, b.right);
  EXPECT_EQ(got.bottom, b.bottom);
}

TEST(Region, EmptyRectanglesMakeEmptyRegions) {
  // No width, right before left, and no height: each counts as empty.
  for (Rect r : {Rect{0, 0, 0, 10}, Rect{5, 5, 4, 10}, Rect{0, 3, 10, 3}}) {
    Region region(r);
    EXPECT_TRUE(region.Empty());
    ExpectBounds(region, Rect{});
    region.Union(r);
    EXPECT_TRUE(region.Empty());
  }
}

// The areas check each other: for "overlapping", 100 + 100 - 25 shared gives a union of 175, and
// 100 - 25 leaves 75 after the subtraction.
struct SetCase {
  const char* name;
  Rect a, b;
  std::int64_t union_area, intersect_area, subtract_area;
  Rect union_bounds;
};

TEST(Region, SetOperationsOnTwoRectangles) {
  const SetCase cases[] = {
      {"apart", {0, 0, 10, 10}, {20, 0, 30, 10}, 200, 0, 100, {0, 0, 30, 10}},
      {"overlapping", {0, 0, 10, 10}, {5, 5, 15, 15}, 175, 25, 75, {0, 0, 15, 15}},
      {"inside", {0, 0, 10, 10}, {2, 2, 4, 4}, 100, 4, 96, {0, 0, 10, 10}},
      {"around", {2, 2, 4, 4}, {0, 0, 10, 10}, 100, 4, 0, {0, 0, 10, 10}},
      {"touching edges", {0, 0, 10, 10}, {10, 0, 20, 10}, 200, 0, 100, {0, 0, 20, 10}},
      {"same", {1, 2, 3, 4}, {1, 2, 3, 4}, 4, 4, 0, {1, 2, 3, 4}},
  };
  for (const SetCase& c : cases) {
    SCOPED_TRACE(c.name);
    Region u(c.a);
    u.Union(c.b);
    EXPECT_EQ(u.Area(), c.union_area);
    EXPECT_TRUE(Disjoint(u));
    ExpectBounds(u, c.union_bounds);
    Region i(c.a);
    i.Intersect(c.b);
    EXPECT_EQ(i.Area(), c.intersect_area);
    Region s(c.a);
    s.Subtract(c.b);
    EXPECT_EQ(s.Area(), c.subtract_area);
    EXPECT_TRUE(Disjoint(s));
    // Holds for touching edges as well, since a shared edge is not a shared point.
    EXPECT_FALSE(s.Intersects(c.b));
  }
}

TEST(Region, MembershipFollowsTheSetOfPoints) {
  Region r(Rect{0, 0, 10, 10});
  r.Union(Rect{5, 5, 15, 15});
  r.Subtract(Rect{4, 4, 6, 6});
  EXPECT_TRUE(r.Contains(0, 0));
  EXPECT_TRUE(r.Contains(14, 14));
  EXPECT_FALSE(r.Contains(15, 15));  // right and bottom edges are outside
  EXPECT_FALSE(r.Contains(5, 5));
  EXPECT_FALSE(r.Contains(12, 2));
  // The union of the two squares covers 175 points, and the 2 x 2 hole lies wholly inside the
  // first square.
  EXPECT_EQ(r.Area(), 175 - 4);
  EXPECT_TRUE(Disjoint(r));
}

TEST(Region, RegionsCombineWithRegions) {
  Region a(Rect{0, 0, 10, 10});
  a.Union(Rect{20, 0, 30, 10});
  Region b(Rect{5, 0, 25, 10});
  Region i = a;
  // b spans x from 5 to 25, so it meets a in 5..10 and 20..25: two pieces of 5 x 10.
  i.Intersect(b);
  EXPECT_EQ(i.Area(), 100);
  Region u = a;
  u.Union(b);
  EXPECT_EQ(u, Region(Rect{0, 0, 30, 10}));
  Region s = u;
  // Of 0..30 only 0..5 and 25..30 stay, again 2 x 50.
  s.Subtract(b);
  EXPECT_EQ(s.Area(), 100);
  // The argument is the region being changed, so Subtract must cope with its own rectangles
  // altering under it.
  s.Subtract(s);
  EXPECT_TRUE(s.Empty());
}

TEST(Region, EqualityIgnoresHowTheRegionIsCut) {
  Region halves(Rect{0, 0, 5, 10});
  halves.Union(Rect{5, 0, 10, 10});
  EXPECT_EQ(halves, Region(Rect{0, 0, 10, 10}));
  EXPECT_FALSE(halves == Region(Rect{0, 0, 10, 11}));
}

TEST(Region, OffsetMovesEveryRectangleAndClampsAtTheRange) {
  Region r(Rect{0, 0, 10, 10});
  r.Union(Rect{20, 20, 30, 30});
  r.Offset(5, -5);
  ExpectBounds(r, Rect{5, -5, 35, 25});
  EXPECT_EQ(r.Area(), 200);

  // INT_MAX - 10 + 20 and INT_MAX - 5 + 20 both pass the range of int, so plain addition would
  // overflow.
  Region edge(Rect{INT_MAX - 10, 0, INT_MAX - 5, 10});
  edge.Offset(20, 0);  // both edges clamp to the limit: nothing is left
  EXPECT_TRUE(edge.Empty());
}

}  // namespace
