// Regions: sets of pixels made of rectangles, in place of GDI regions. A
// rectangle holds the points left <= x < right, top <= y < bottom; one whose
// right is not above its left (or bottom above its top) is empty.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/types.h"

namespace plat {

bool RectIsEmpty(const Rect& r);
// The common part of two rectangles; an empty rectangle when they do not meet.
Rect RectIntersection(const Rect& a, const Rect& b);

class Region {
 public:
  Region() = default;
  explicit Region(const Rect& r) { SetRect(r); }

  bool Empty() const { return rects_.empty(); }
  // The smallest rectangle holding the region; all zero when it is empty.
  Rect Bounds() const;
  std::int64_t Area() const;
  bool Contains(std::int32_t x, std::int32_t y) const;
  bool Intersects(const Rect& r) const;
  // Disjoint, non-empty rectangles covering exactly the region.
  const std::vector<Rect>& Rects() const { return rects_; }

  void Clear() { rects_.clear(); }
  void SetRect(const Rect& r);
  void Union(const Rect& r);
  void Union(const Region& other);
  void Intersect(const Rect& r);
  void Intersect(const Region& other);
  void Subtract(const Rect& r);
  void Subtract(const Region& other);
  // Moves the region; coordinates that would leave the 32-bit range are
  // clamped to it.
  void Offset(std::int32_t dx, std::int32_t dy);

  // The same set of points, whatever rectangles make it up.
  bool operator==(const Region& other) const;

 private:
  std::vector<Rect> rects_;
};

}  // namespace plat
