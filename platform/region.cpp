/*
 * Keeps an area of the plane as a list of non-empty rectangles that do not overlap. Union and
 * Subtract both cut rectangles with AppendDifference, while Intersect keeps the pairwise overlaps.
 * Because no point is covered twice, Area can simply add up the rectangles, and equality can rest
 * on areas. The same area may be cut up differently in two regions, so their lists are never
 * compared directly.
 */
#include "platform/region.h"

#include <algorithm>
#include <limits>

namespace plat {

namespace {

// The parts of a that lie outside b, appended to out (at most four).
void AppendDifference(const Rect& a, const Rect& b, std::vector<Rect>* out) {
  // The strips above and below take a's full width, and the side pieces only the height of the
  // overlap, so no two pieces share a point. With a {0,0,10,10} and b {3,4,6,8} the pieces are
  // {0,0,10,4}, {0,8,10,10}, {0,4,3,8} and {6,4,10,8}.
  const Rect common = RectIntersection(a, b);
  if (RectIsEmpty(common)) {
    out->push_back(a);
    return;
  }
  if (a.top < common.top) out->push_back(Rect{a.left, a.top, a.right, common.top});
  if (common.bottom < a.bottom) out->push_back(Rect{a.left, common.bottom, a.right, a.bottom});
  if (a.left < common.left) out->push_back(Rect{a.left, common.top, common.left, common.bottom});
  if (common.right < a.right) out->push_back(Rect{common.right, common.top, a.right, common.bottom});
}

// Adds in 64 bits and stops at the 32-bit limits instead of overflowing.
std::int32_t ClampedAdd(std::int32_t v, std::int32_t d) {
  const std::int64_t sum = static_cast<std::int64_t>(v) + d;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

bool RectIsEmpty(const Rect& r) { return r.right <= r.left || r.bottom <= r.top; }

// Rectangles that merely touch share no point, so they give the default Rect too.
Rect RectIntersection(const Rect& a, const Rect& b) {
  Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  if (RectIsEmpty(r)) return Rect{};
  return r;
}

Rect Region::Bounds() const {
  if (rects_.empty()) return Rect{};
  // Starting from a real rectangle keeps the origin out of the bounds when the region lies
  // elsewhere.
  Rect b = rects_.front();
  for (const Rect& r : rects_) {
    b.left = std::min(b.left, r.left);
    b.top = std::min(b.top, r.top);
    b.right = std::max(b.right, r.right);
    b.bottom = std::max(b.bottom, r.bottom);
  }
  return b;
}

std::int64_t Region::Area() const {
  std::int64_t area = 0;
  for (const Rect& r : rects_)
    area += (static_cast<std::int64_t>(r.right) - r.left) * (static_cast<std::int64_t>(r.bottom) - r.top);
  return area;
}

// Right and bottom edges are outside: {0,0,10,10} holds (9,9) but not (10,9).
bool Region::Contains(std::int32_t x, std::int32_t y) const {
  for (const Rect& r : rects_)
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
  return false;
}

bool Region::Intersects(const Rect& rect) const {
  for (const Rect& r : rects_)
    if (!RectIsEmpty(RectIntersection(r, rect))) return true;
  return false;
}

void Region::SetRect(const Rect& r) {
  rects_.clear();
  if (!RectIsEmpty(r)) rects_.push_back(r);
}

void Region::Union(const Rect& r) {
  if (RectIsEmpty(r)) return;
  // Keep the rectangles disjoint: add only the parts of r not yet covered.
  std::vector<Rect> pieces{r};
  // Each pass cuts one existing rectangle out of what is left of r. With {0,0,10,10} present,
  // adding {5,0,15,10} leaves only {10,0,15,10} to append.
  for (const Rect& existing : rects_) {
    std::vector<Rect> rest;
    for (const Rect& piece : pieces) AppendDifference(piece, existing, &rest);
    pieces.swap(rest);
    if (pieces.empty()) return;
  }
  rects_.insert(rects_.end(), pieces.begin(), pieces.end());
}

void Region::Union(const Region& other) {
  if (&other == this) return;
  for (const Rect& r : other.rects_) Union(r);
}

void Region::Intersect(const Rect& rect) {
  std::vector<Rect> kept;
  for (const Rect& r : rects_) {
    const Rect common = RectIntersection(r, rect);
    if (!RectIsEmpty(common)) kept.push_back(common);
  }
  rects_.swap(kept);
}

// Both lists are free of overlaps, so the pairwise overlaps are too and need no further cutting.
void Region::Intersect(const Region& other) {
  if (&other == this) return;
  std::vector<Rect> kept;
  for (const Rect& a : rects_)
    for (const Rect& b : other.rects_) {
      const Rect common = RectIntersection(a, b);
      if (!RectIsEmpty(common)) kept.push_back(common);
    }
  rects_.swap(kept);
}

void Region::Subtract(const Rect& rect) {
  if (RectIsEmpty(rect)) return;
  std::vector<Rect> rest;
  for (const Rect& r : rects_) AppendDifference(r, rect, &rest);
  rects_.swap(rest);
}

void Region::Subtract(const Region& other) {
  // Needed because Subtract(r) replaces rects_, which the loop below would be walking if both were
  // the same region.
  if (&other == this) {
    rects_.clear();
    return;
  }
  for (const Rect& r : other.rects_) Subtract(r);
}

void Region::Offset(std::int32_t dx, std::int32_t dy) {
  std::vector<Rect> moved;
  for (const Rect& r : rects_) {
    const Rect m{ClampedAdd(r.left, dx), ClampedAdd(r.top, dy), ClampedAdd(r.right, dx), ClampedAdd(r.bottom, dy)};
    // A rectangle pushed wholly past a limit has both edges clamped to the same value and is
    // dropped.
    if (!RectIsEmpty(m)) moved.push_back(m);
  }
  rects_.clear();
  // Clamping may squeeze rectangles together; union keeps them disjoint.
  for (const Rect& r : moved) Union(r);
}

// With equal areas, nothing left after subtracting other means that other has nothing extra
// either, so one subtraction is enough.
bool Region::operator==(const Region& other) const {
  if (Area() != other.Area()) return false;
  Region rest = *this;
  rest.Subtract(other);
  return rest.Empty();
}

}  // namespace plat
