#include "tools/Models.h"

#include <cmath>

namespace meshwriter {
namespace {

struct V {
  double x, y, z;
};
V Of(Vec3i p) { return {double(p.x), double(p.y), double(p.z)}; }
V Minus(V a, V b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V CrossOf(V a, V b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double DotOf(V a, V b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// A box of half-width hw and half-depth hd, walls up to h, a roof ridge
// along x at height h + rise.
Bytes Building(std::int16_t hw, std::int16_t hd, std::int16_t h, std::int16_t rise, std::uint32_t wall,
               std::uint32_t roof) {
  MeshWriter w;
  const auto P = [](int x, int y, int z) {
    return Vec3i{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), static_cast<std::int16_t>(z)};
  };
  const Vec3i b0 = P(-hw, 0, -hd), b1 = P(hw, 0, -hd), b2 = P(hw, 0, hd), b3 = P(-hw, 0, hd);
  const Vec3i t0 = P(-hw, h, -hd), t1 = P(hw, h, -hd), t2 = P(hw, h, hd), t3 = P(-hw, h, hd);
  const Vec3i r0 = P(-hw, h + rise, 0), r1 = P(hw, h + rise, 0);
  AddFace(w, {b0, b1, t1, t0}, {0, 0, -1}, wall);
  AddFace(w, {b2, b3, t3, t2}, {0, 0, 1}, wall);
  AddFace(w, {b1, b2, t2, r1, t1}, {1, 0, 0}, wall);
  AddFace(w, {b3, b0, t0, r0, t3}, {-1, 0, 0}, wall);
  AddFace(w, {t0, t1, r1, r0}, {0, 1, -1}, roof);
  AddFace(w, {t2, t3, r0, r1}, {0, 1, 1}, roof);
  Bytes out;
  w.Write(&out);
  return out;
}

}  // namespace

Triangle FacingOut(Triangle t, Vec3i outward) {
  V n = CrossOf(Minus(Of(t.position[1]), Of(t.position[0])), Minus(Of(t.position[2]), Of(t.position[0])));
  if (DotOf(n, Of(outward)) < 0) {
    std::swap(t.position[1], t.position[2]);
    std::swap(t.normal[1], t.normal[2]);
    std::swap(t.u[1], t.u[2]);
    std::swap(t.v[1], t.v[2]);
    n = {-n.x, -n.y, -n.z};
  }
  const double l = std::sqrt(DotOf(n, n));
  if (l > 0 && !t.smooth) {
    const auto c = [&](double v) { return static_cast<std::int16_t>(std::lround(v / l * 4096)); };
    t.normal[0] = {c(n.x), c(n.y), c(n.z)};
  }
  return t;
}

void AddFace(MeshWriter& w, const std::vector<Vec3i>& corners, Vec3i outward, std::uint32_t colour) {
  for (std::size_t k = 1; k + 1 < corners.size(); ++k) {
    Triangle t;
    t.position[0] = corners[0], t.position[1] = corners[k], t.position[2] = corners[k + 1];
    t.colour = colour;
    w.AddTriangle(FacingOut(t, outward));
  }
}

Bytes HouseModel() { return Building(40, 40, 50, 30, 0x208C2A, 0x1A5E1C); }
Bytes HotelModel() { return Building(170, 45, 60, 30, 0x2A20C0, 0x18147A); }

}  // namespace meshwriter
