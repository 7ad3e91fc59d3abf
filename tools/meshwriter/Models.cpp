/*
 * Builds the game's small 3D models in code and returns each as a finished mesh block. Every
 * public model function fills a MeshWriter of its own, so calls share no changing state and may
 * come in any order. Shapes go from outlines or profiles in doubles to corners rounded to whole
 * units, then as triangles through FacingOut, which settles winding and flat normals, and on to
 * the writer. Colours stay 0xRRGGBB until a shape helper turns them with FromRgb; AddFace expects
 * them already turned. Textured models place their picture first and derive the page word and
 * texels from that same position.
 */
#include "tools/meshwriter/Models.h"

#include <array>
#include <cmath>

#include "tools/meshwriter/Canvas.h"

namespace meshwriter {
namespace {

// Doubles, because products of 16-bit coordinate differences can pass 32 bits and turned shapes
// have fractional corners until Round.
struct V {
  double x, y, z;
};
V Of(Vec3i p) { return {double(p.x), double(p.y), double(p.z)}; }
V Minus(V a, V b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V CrossOf(V a, V b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double DotOf(V a, V b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Halves all three channels in one shift. The mask drops the bit each channel pushes into the one
// below: 0xFF8001 shifts to 0x7FC000 and is masked to 0x7F4000. It works in either byte order.
std::uint32_t Darker(std::uint32_t c) { return (c >> 1) & 0x7F7F7F; }

// Goes to the nearest whole unit, halves away from zero. Values have to lie within the 16-bit
// range, as the cast does not clamp.
Vec3i Round(V p) {
  const auto c = [](double v) { return static_cast<std::int16_t>(std::lround(v)); };
  return {c(p.x), c(p.y), c(p.z)};
}
V Plus(V a, V b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V Times(V a, double k) { return {a.x * k, a.y * k, a.z * k}; }
constexpr double kPi = 3.14159265358979323846;

// A ring of a turned profile: radius and height, and the colour of the band
// up to the next ring.
struct Ring {
  double r, y;
  std::uint32_t colour;
};

// A solid of revolution round the vertical through (cx, cz): smooth round
// the axis, sharp between bands.
void Lathe(MeshWriter& w, const std::vector<Ring>& profile, int segments, double cx = 0, double cz = 0) {
  // The profile has to run from the foot of the axis outward, up, and back in to the top, since
  // the band normals take their side from that direction. The last ring only ends a band, so its
  // colour is not used.
  for (std::size_t j = 0; j + 1 < profile.size(); ++j) {
    const Ring& a = profile[j];
    const Ring& b = profile[j + 1];
    const double dr = b.r - a.r, dy = b.y - a.y, l = std::hypot(dr, dy);
    // Two equal rings make no band, and their zero length would be divided by below.
    if (l <= 0) continue;
    // The band's direction (dr, dy) turned a quarter outward. From (55, 0) to (55, 16) it gives
    // (1, 0), straight out; from (0, 0) to (55, 0) it gives (0, -1), straight down. A band running
    // inward at one height faces up.
    const double nr = dy / l, ny = -dr / l;
    for (int s = 0; s < segments; ++s) {
      // The last a1 is a full turn, whose points round to the same units as those at angle 0, so
      // the seam closes without a gap.
      const double a0 = 2 * kPi * s / segments, a1 = 2 * kPi * (s + 1) / segments, am = (a0 + a1) / 2;
      const auto point = [&](const Ring& q, double ang) {
        return V{cx + q.r * std::cos(ang), q.y, cz + q.r * std::sin(ang)};
      };
      // The normal depends on the angle and the band alone. Neighbouring segments therefore share
      // normals along their common edge and look round, while two bands meeting at a ring keep
      // different ones and show a crease.
      const auto normal = [&](double ang) {
        return Vec3i{static_cast<std::int16_t>(std::lround(nr * std::cos(ang) * 4096)),
                     static_cast<std::int16_t>(std::lround(ny * 4096)),
                     static_cast<std::int16_t>(std::lround(nr * std::sin(ang) * 4096))};
      };
      // The normal halfway through the segment stands for both triangles when FacingOut picks
      // their winding.
      const Vec3i out = normal(am);
      const auto add = [&](V p0, double g0, V p1, double g1, V p2, double g2) {
        Triangle t;
        t.smooth = true;
        t.colour = FromRgb(a.colour);
        t.position[0] = Round(p0), t.position[1] = Round(p1), t.position[2] = Round(p2);
        t.normal[0] = normal(g0), t.normal[1] = normal(g1), t.normal[2] = normal(g2);
        // Where a ring has radius 0 its two points fall together, so one of the segment's two
        // triangles has no area and is dropped; the other closes the cap. Corners that merge
        // through rounding go the same way.
        if (t.position[0] == t.position[1] || t.position[1] == t.position[2] || t.position[0] == t.position[2]) return;
        w.AddTriangle(FacingOut(t, out));
      };
      // The band's quad is cut along the diagonal from a at a0 to b at a1, which both triangles
      // share.
      add(point(a, a0), a0, point(a, a1), a1, point(b, a1), a1);
      add(point(a, a0), a0, point(b, a1), a1, point(b, a0), a0);
    }
  }
}

// Where a flat shape's plane lies: p = origin + a A + b B, extruded along C.
struct Axes {
  // The defaults give the x-y plane with depth along z. A, B and C are expected to be unit length
  // and square to each other, or the shape is stretched or skewed.
  V origin{0, 0, 0}, A{1, 0, 0}, B{0, 1, 0}, C{0, 0, 1};
  V Map(double a, double b, double c) const { return Plus(origin, Plus(Times(A, a), Plus(Times(B, b), Times(C, c)))); }
};
const Axes kFront;  // in the x-y plane, extruded along z

// A yawed copy of the axes, turned by `angle` round the vertical.
Axes Yawed(double angle) {
  // B stays vertical, so only the horizontal axes turn: at a quarter turn A points along -z and C
  // along +x.
  Axes ax;
  ax.A = {std::cos(angle), 0, -std::sin(angle)};
  ax.C = {std::sin(angle), 0, std::cos(angle)};
  return ax;
}

using Outline = std::vector<std::pair<double, double>>;

// A convex outline extruded from c0 to c1, flat-shaded.
void Prism(MeshWriter& w, const Outline& outline, double c0, double c1, std::uint32_t colour, const Axes& ax = kFront) {
  // The mean of the corners lies inside any convex outline, which is what makes it a fit reference
  // point for telling outside from inside.
  double ca = 0, cb = 0;
  for (const auto& [a, b] : outline) ca += a, cb += b;
  ca /= outline.size(), cb /= outline.size();
  const V centre = ax.Map(ca, cb, (c0 + c1) / 2);
  // Only the direction matters to FacingOut. The factor 16 keeps short offsets from rounding away:
  // a plate 4 units thick gives 32 instead of 2. Offsets have to stay under 2048 units to fit 16
  // bits.
  const auto dir = [&](V p) { return Round(Times(Minus(p, centre), 16)); };
  std::vector<Vec3i> front, back;
  for (const auto& [a, b] : outline) front.push_back(Round(ax.Map(a, b, c1))), back.push_back(Round(ax.Map(a, b, c0)));
  colour = FromRgb(colour);
  AddFace(w, front, dir(ax.Map(ca, cb, c1)), colour);
  AddFace(w, back, dir(ax.Map(ca, cb, c0)), colour);
  // One side face per outline edge; k wraps to 0 at the last edge to close the loop. The line from
  // the centre to the edge's midpoint points outward because the outline is convex.
  for (std::size_t i = 0; i < outline.size(); ++i) {
    const std::size_t k = (i + 1) % outline.size();
    const double ma = (outline[i].first + outline[k].first) / 2, mb = (outline[i].second + outline[k].second) / 2;
    AddFace(w, {front[i], front[k], back[k], back[i]}, dir(ax.Map(ma, mb, (c0 + c1) / 2)), colour);
  }
}

// Each pair of bounds may come in either order, since Prism finds the outside from the centre and
// not from the order of the corners.
void Box(MeshWriter& w, double x0, double y0, double z0, double x1, double y1, double z1, std::uint32_t colour) {
  Prism(w, {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, z0, z1, colour);
}

// Gives n corners without repeating the first, as Prism closes the outline itself. Different ra
// and rb make an ellipse.
Outline Circle(double ca, double cb, double ra, double rb, int n) {
  Outline o;
  for (int i = 0; i < n; ++i) o.push_back({ca + ra * std::cos(2 * kPi * i / n), cb + rb * std::sin(2 * kPi * i / n)});
  return o;
}

// A bar of the given width from (a0, b0) to (a1, b1).
Outline Bar(double a0, double b0, double a1, double b1, double width) {
  const double da = a1 - a0, db = b1 - b0, l = std::hypot(da, db);
  // Half the width, square to the bar. From (-40, -40) to (40, 40) with width 16, l is about 113.1
  // and the offset about (-5.66, 5.66). The two ends have to differ, as l divides.
  const double na = -db / l * width / 2, nb = da / l * width / 2;
  return {{a0 + na, b0 + nb}, {a1 + na, b1 + nb}, {a1 - na, b1 - nb}, {a0 - na, b0 - nb}};
}

Bytes Written(const MeshWriter& w) {
  Bytes out;
  w.Write(&out);
  return out;
}

void Anvil(MeshWriter& w) {
  const std::uint32_t steel = 0x50565E, dark = 0x383C42;
  Box(w, -50, 0, -32, 50, 35, 32, dark);
  Box(w, -26, 35, -22, 26, 80, 22, steel);
  Box(w, -72, 80, -30, 58, 125, 30, steel);
  // The wedge starts at x = 58, where the top box ends, so the two meet.
  Prism(w, {{58, 88}, {118, 121}, {58, 125}}, -18, 18, steel);
}

void Lantern(MeshWriter& w) {
  const std::uint32_t brass = 0x7A5C22, glass = 0xF2D468;
  Lathe(w,
        {{0, 0, brass},
         {55, 0, brass},
         {55, 16, brass},
         {44, 16, glass},
         {44, 140, brass},
         {56, 140, brass},
         {56, 150, brass},
         {12, 196, brass},
         {0, 198, brass}},
        12);
  Box(w, -26, 196, -5, 26, 206, 5, brass);
  Box(w, -26, 206, -5, -16, 232, 5, brass);
  Box(w, 16, 206, -5, 26, 232, 5, brass);
  Box(w, -26, 232, -5, 26, 242, 5, brass);
}

void Kite(MeshWriter& w) {
  const std::uint32_t red = 0xD23C3C, gold = 0xF0C030, wood = 0x6A4A2A;
  Lathe(w, {{0, 0, wood}, {42, 0, wood}, {42, 14, wood}, {0, 14, wood}}, 10);
  Box(w, -5, 14, -5, 5, 72, 5, wood);
  // Four triangles meet at (0, 156), one prism each because a prism has a single colour; equal
  // colours lie diagonally opposite.
  Prism(w, {{0, 64}, {56, 156}, {0, 156}}, -7, 7, red);
  Prism(w, {{0, 64}, {0, 156}, {-56, 156}}, -7, 7, gold);
  Prism(w, {{0, 156}, {56, 156}, {0, 262}}, -7, 7, gold);
  Prism(w, {{0, 156}, {0, 262}, {-56, 156}}, -7, 7, red);
}

void Teapot(MeshWriter& w) {
  const std::uint32_t china = 0xE6EAF2, blue = 0x3458A8;
  Lathe(w,
        {{0, 0, china},
         {48, 0, china},
         {68, 22, china},
         {80, 66, china},
         {72, 110, blue},
         {50, 132, china},
         {42, 134, china},
         {24, 156, blue},
         {12, 160, blue},
         {12, 172, blue},
         {0, 180, blue}},
        16);
  Prism(w, {{62, 36}, {136, 112}, {140, 126}, {70, 92}}, -10, 10, china);
  Box(w, -108, 48, -8, -74, 60, 8, china);
  Box(w, -108, 60, -8, -96, 102, 8, china);
  Box(w, -108, 102, -8, -72, 114, 8, china);
}

void Compass(MeshWriter& w) {
  const std::uint32_t brass = 0xB08A3A, face = 0xF0EADC, red = 0xC82828, dark = 0x2A2E34;
  // The last two bands both lie at height 26 and run inward, so they face up: a brass rim from 72
  // to 62, then the pale disc inside it.
  Lathe(w, {{0, 0, brass}, {72, 0, brass}, {72, 26, brass}, {62, 26, face}, {0, 26, face}}, 20);
  // This set of axes is mirrored compared with kFront (A cross B points against C), which does no
  // harm because winding is settled per triangle by FacingOut.
  const Axes flat{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0}};  // outlines in x-z, extruded up
  // The needles start at 27, one unit above the disc at 26, so the faces do not share a plane.
  Prism(w, {{0, 56}, {-13, 0}, {13, 0}}, 27, 36, red, flat);
  Prism(w, {{0, -56}, {13, 0}, {-13, 0}}, 27, 36, dark, flat);
  Lathe(w, {{0, 36, brass}, {7, 36, brass}, {7, 42, brass}, {0, 42, brass}}, 8);
  Box(w, -8, 26, -72, 8, 60, -64, brass);
}

void Acorn(MeshWriter& w) {
  const std::uint32_t nut = 0xB47C3C, cap = 0x6A4424;
  Lathe(w,
        {{0, 0, nut},
         {24, 4, nut},
         {48, 28, nut},
         {60, 66, nut},
         {58, 98, nut},
         {50, 118, cap},
         {64, 120, cap},
         {70, 140, cap},
         {60, 164, cap},
         {34, 180, cap},
         {0, 186, cap}},
        16);
  Box(w, -7, 184, -7, 7, 222, 7, cap);
}

void Bicycle(MeshWriter& w) {
  const std::uint32_t tyre = 0x2A2A2A, hub = 0x9A9A9A, frame = 0xC83232, seat = 0x302418;
  for (double cx : {-62.0, 62.0}) {
    // Half-depths grow from tyre (6) to hub (9) to frame (11), so each part stands in front of the
    // one before. Equal depths would put overlapping faces in one plane.
    Prism(w, Circle(cx, 56, 56, 56, 16), -6, 6, tyre);
    Prism(w, Circle(cx, 56, 14, 14, 8), -9, 9, hub);
  }
  const double rear[2] = {-62, 56}, pedal[2] = {0, 50}, post[2] = {-20, 124}, head[2] = {52, 128}, front[2] = {62, 56};
  // The first pair is spelled out so that the list's element type can be deduced; the others
  // follow it. The arrays decay to pointers, so nothing is copied but addresses.
  for (const auto& [a, b] :
       {std::pair{rear, pedal}, {pedal, post}, {post, rear}, {post, head}, {head, pedal}, {head, front}})
    Prism(w, Bar(a[0], a[1], b[0], b[1], 9), -11, 11, frame);
  Box(w, -38, 124, -9, -4, 134, 9, seat);
  Box(w, 46, 128, -30, 58, 138, 30, hub);
}

void Violin(MeshWriter& w) {
  const std::uint32_t wood = 0xA4532A, dark = 0x2A1A10;
  Box(w, -40, 0, -24, 40, 10, 24, dark);
  // The waisted body is not convex, so it is built from overlapping convex pieces. The box between
  // the ellipses is 14 deep against their 15, which keeps its front and back from coinciding with
  // theirs.
  Prism(w, Circle(0, 70, 56, 60, 18), -15, 15, wood);
  Box(w, -34, 100, -14, 34, 150, 14, wood);
  Prism(w, Circle(0, 172, 46, 44, 16), -15, 15, wood);
  Box(w, -9, 210, -9, 9, 292, 9, dark);
  Prism(w, Circle(0, 300, 14, 14, 10), -10, 10, dark);
}

void Rocket(MeshWriter& w) {
  const std::uint32_t hull = 0xD8DCE2, red = 0xC82C2C, nozzle = 0x45484E;
  Lathe(
      w,
      {{0, 0, nozzle}, {26, 0, nozzle}, {36, 22, hull}, {40, 24, hull}, {40, 190, red}, {30, 230, red}, {0, 272, red}},
      16);
  // The fins' inner edge at 36 lies inside the hull's radius of 40, so no gap shows where the flat
  // fin meets the round hull. They stand a third of a turn apart.
  for (int k = 0; k < 3; ++k) Prism(w, {{36, 22}, {78, 0}, {78, 22}, {36, 96}}, -5, 5, red, Yawed(2 * kPi * k / 3));
}

void Owl(MeshWriter& w) {
  const std::uint32_t feather = 0x8A6A44, belly = 0xC8AA7A, eye = 0xF0C020, pupil = 0x101010, beak = 0xD89028;
  Lathe(w,
        {{0, 0, feather},
         {40, 0, feather},
         {62, 40, belly},
         {68, 90, feather},
         {58, 140, feather},
         {34, 176, feather},
         {0, 186, feather}},
        16);
  for (double cx : {-24.0, 24.0}) {
    // The eyes start at depth 40, inside the body, and end at 66, where the pupils begin, so each
    // pupil stands out from its eye.
    Prism(w, Circle(cx, 132, 16, 16, 12), 40, 66, eye);
    Prism(w, Circle(cx, 132, 7, 7, 8), 66, 70, pupil);
  }
  Prism(w, {{-8, 116}, {8, 116}, {0, 100}}, 50, 74, beak);
  Prism(w, {{-40, 150}, {-20, 168}, {-46, 206}}, -8, 8, feather);
  Prism(w, {{20, 168}, {40, 150}, {46, 206}}, -8, 8, feather);
}

void Lighthouse(MeshWriter& w) {
  const std::uint32_t stone = 0x5A5E64, red = 0xC8282A, white = 0xF2F2EE, lamp = 0xF6E27A;
  std::vector<Ring> tower = {{0, 0, stone}, {70, 0, stone}, {70, 20, stone}};
  // Radii go 56, 51, 46, 41, 36 at heights 20, 62, 104, 146, 188, with red on even rings. The ring
  // at k = 4 colours no wall but the flat underside out to radius 52.
  for (int k = 0; k <= 4; ++k) tower.push_back({56 - 5.0 * k, 20 + 42.0 * k, k % 2 ? white : red});
  tower.insert(tower.end(),
               {{52, 188, stone}, {52, 198, lamp}, {30, 198, lamp}, {30, 240, red}, {40, 240, red}, {0, 276, red}});
  Lathe(w, tower, 16);
}

// Grey levels for a shadow: darkest in the middle, white at the edge.
Canvas ShadowPicture(double radius) {
  constexpr int kSize = 64;
  Canvas c(kSize, kSize, 0xFFFFFF);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      // Distance is measured from the pixel's centre to the picture's centre, scaled so that 1
      // falls on the shadow's edge. From there outward the white fill is left as it is.
      const double d = std::hypot(x + 0.5 - kSize / 2.0, y + 0.5 - kSize / 2.0) / (kSize / 2.0 * radius);
      if (d >= 1) continue;
      // Grey grows with the square of the distance: d = 0.5 gives 112. Clearing the low three bits
      // leaves steps of 8, from 0x40 to 0xF8, so the picture needs at most 25 colours with white,
      // well within a 256-entry palette.
      const int g = static_cast<int>(std::lround(0x40 + (0xFF - 0x40) * d * d)) & ~7;
      c.Set(x, y, static_cast<std::uint32_t>(g * 0x010101));
    }
  return c;
}

void Pips(Canvas& c, int x0, int y0, int face) {
  const int s = 64;
  c.Fill(x0, y0, x0 + s, y0 + s, 0xF4F2EA);
  c.Frame(x0, y0, x0 + s, y0 + s, 2, 0xC8C4B8);
  for (int k = 0; k < 9; ++k) {
    // Pip centres fall at 14, 32 and 50, evenly about the square's middle at 32. The single pip of
    // face 1 is red, the others dark.
    if (DiePip(face, k))
      c.Ellipse(x0 + 14 + 18 * (k % 3), y0 + 14 + 18 * (k / 3), 6.5, 6.5, face == 1 ? 0xB01818 : 0x202020);
  }
}

// Indexed by token number, as is kShadowRadius; a new token needs an entry in both, since missing
// ones would silently be zero.
constexpr std::uint32_t kTokenMarkerColours[kTokens] = {0xF04040, 0x40A0F0, 0x40D060, 0xF0D030, 0xD050D0, 0xF09030,
                                                        0x30D0D0, 0xA070F0, 0xF07090, 0x90D040, 0xF0F0F0};
// The footprint of each token, as a share of its shadow's square.
constexpr double kShadowRadius[kTokens] = {0.8, 0.7, 0.6, 0.9, 0.85, 0.7, 1.0, 0.7, 0.65, 0.75, 0.8};

}  // namespace

Triangle FacingOut(Triangle t, Vec3i outward) {
  // The cross product shows which way the corners turn. For (0,0,0), (1,0,0), (0,0,1) it is
  // (0,-1,0); with an upward `outward` the dot product is negative, so the last two corners swap
  // and the normal becomes (0,4096,0).
  V n = CrossOf(Minus(Of(t.position[1]), Of(t.position[0])), Minus(Of(t.position[2]), Of(t.position[0])));
  if (DotOf(n, Of(outward)) < 0) {
    std::swap(t.position[1], t.position[2]);
    // Normals and texels move with their corners; left behind, they would shade or texture the
    // wrong ones.
    std::swap(t.normal[1], t.normal[2]);
    std::swap(t.u[1], t.u[2]);
    std::swap(t.v[1], t.v[2]);
    n = {-n.x, -n.y, -n.z};
  }
  const double l = std::sqrt(DotOf(n, n));
  // Smooth triangles keep the normals they came with. A triangle without area has no direction to
  // scale, so its normal stays as given too.
  if (l > 0 && !t.smooth) {
    const auto c = [&](double v) { return static_cast<std::int16_t>(std::lround(v / l * 4096)); };
    t.normal[0] = {c(n.x), c(n.y), c(n.z)};
  }
  return t;
}

void AddTexturedQuad(MeshWriter& w, const TexturedCorner (&corners)[4], std::uint16_t page, Vec3i outward) {
  // Both triangles share the diagonal from corner 0 to corner 2, so the corners have to go round
  // the quad and not cross it.
  for (const auto& k : {std::array<int, 3>{0, 1, 2}, std::array<int, 3>{0, 2, 3}}) {
    Triangle t;
    t.textured = true;
    t.page = page;
    for (int m = 0; m < 3; ++m) {
      const TexturedCorner& c = corners[k[static_cast<std::size_t>(m)]];
      t.position[m] = c.position;
      // Texel positions have to lie in 0 to 255; 256 would wrap to 0 and stretch the picture
      // backwards over the face.
      t.u[m] = static_cast<std::uint8_t>(c.u);
      t.v[m] = static_cast<std::uint8_t>(c.v);
    }
    w.AddTriangle(FacingOut(t, outward));
  }
}

void AddFace(MeshWriter& w, const std::vector<Vec3i>& corners, Vec3i outward, std::uint32_t colour) {
  // A fan from the first corner: five corners give three triangles, fewer than three give none.
  // Each triangle is turned on its own, so the corners may go round either way.
  for (std::size_t k = 1; k + 1 < corners.size(); ++k) {
    Triangle t;
    t.position[0] = corners[0], t.position[1] = corners[k], t.position[2] = corners[k + 1];
    t.colour = colour;
    w.AddTriangle(FacingOut(t, outward));
  }
}

Bytes TokenModel(int token) {
  // The order has to match the token numbers in the header and the two tables above.
  static void (*const makers[kTokens])(MeshWriter&) = {Anvil,   Lantern, Kite,   Teapot, Compass,   Acorn,
                                                       Bicycle, Violin,  Rocket, Owl,    Lighthouse};
  MeshWriter w;
  // A number out of range adds nothing, so a block without triangles is written, whereas
  // TokenShadowModel returns no bytes at all.
  if (token >= 0 && token < kTokens) makers[token](w);
  return Written(w);
}

Bytes TokenShadowModel(int token) {
  if (token < 0 || token >= kTokens) return {};
  MeshWriter w;
  // Pictures lie 64 units apart. A picture 64 texels wide takes 32 of these 16-bit units at one
  // byte a texel, so neighbours do not overlap.
  const int x = 64 * token, y = 512;
  w.AddImage(ShadowPicture(kShadowRadius[token]).ToImage(x, y));
  const std::uint16_t page = PageWord(x, y);
  // A square 240 units wide, raised 2 units so that it does not lie in the plane y = 0.
  const std::int16_t h = 120, lift = 2;
  // Turns the layout position into texels within the page, two to a 16-bit unit. With the x and y
  // used here both come out 0.
  const int u = (x % 64) * 2, v = y % 256;
  AddTexturedQuad(
      w,
      {{{-h, lift, -h}, u, v}, {{h, lift, -h}, u + 64, v}, {{h, lift, h}, u + 64, v + 64}, {{-h, lift, h}, u, v + 64}},
      page, {0, 4096, 0});
  return Written(w);
}

bool DiePip(int face, int k) {
  // Over the 3 x 3 grid, row by row; six is two columns of three.
  static const char* const kLayouts[6] = {"    o    ", "o       o", "o   o   o", "o o   o o", "o o o o o", "o oo oo o"};
  // The range checks come first and stop the lookup for any other face or spot. DiePip(2, 8) reads
  // the last character of the second layout, the lower right corner, and is true.
  return face >= 1 && face <= 6 && k >= 0 && k < 9 && kLayouts[face - 1][k] == 'o';
}

Canvas DieFaces() {
  Canvas c(128, 192, 0xF4F2EA);
  for (int f = 1; f <= 6; ++f) Pips(c, 64 * ((f - 1) % 2), 64 * ((f - 1) / 2), f);
  return c;
}

Bytes DieModel() {
  MeshWriter w;
  const int x = 0, y = 768;
  const Canvas c = DieFaces();
  w.AddImage(c.ToImage(x, y));
  const std::uint16_t page = PageWord(x, y);
  const std::int16_t h = 55;
  // Faces: outward axis, then two in-face axes; 1 up, 6 down, 2 and 5, 3 and 4 opposite.
  struct Face {
    int value;
    Vec3i n, a, b;
  };
  const Face faces[6] = {{1, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}},   {6, {0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
                         {2, {1, 0, 0}, {0, 0, -1}, {0, -1, 0}}, {5, {-1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
                         {3, {0, 0, 1}, {1, 0, 0}, {0, -1, 0}},  {4, {0, 0, -1}, {-1, 0, 0}, {0, -1, 0}}};
  // The first in-face axis follows u and the second v, so the signs of a and b decide how the
  // picture lies on the face; changing one would mirror it.
  for (const Face& f : faces) {
    const int u0 = 64 * ((f.value - 1) % 2), v0 = 64 * ((f.value - 1) / 2);
    const auto corner = [&](int i, int j) {
      const int si = i ? 1 : -1, sj = j ? 1 : -1;
      // A corner is one step along the normal and one either way along each in-face axis. On face
      // 1, corner(1, 0) is (55, 55, -55).
      return Vec3i{static_cast<std::int16_t>(h * (f.n.x + si * f.a.x + sj * f.b.x)),
                   static_cast<std::int16_t>(h * (f.n.y + si * f.a.y + sj * f.b.y)),
                   static_cast<std::int16_t>(h * (f.n.z + si * f.a.z + sj * f.b.z))};
    };
    const auto at = [&](int i, int j) { return TexturedCorner{corner(i, j), u0 + 64 * i, v0 + 64 * j}; };
    // The order 00, 10, 11, 01 goes round the face, as AddTexturedQuad needs.
    AddTexturedQuad(w, {at(0, 0), at(1, 0), at(1, 1), at(0, 1)}, page,
                    {static_cast<std::int16_t>(f.n.x * 4096), static_cast<std::int16_t>(f.n.y * 4096),
                     static_cast<std::int16_t>(f.n.z * 4096)});
  }
  return Written(w);
}

Bytes OwnerMarkerModel(int colour, bool mortgaged) {
  MeshWriter w;
  // A colour outside 0 to 5 falls back to the first.
  const std::uint32_t c = kPlayerColours[colour >= 0 && colour < 6 ? colour : 0];
  std::uint32_t shown = c;
  if (mortgaged) {
    shown = 0;
    // Each channel is cut to 9/20 and lifted by 0x30, which squeezes it into 0x30 to 0xA2 and so
    // dulls the hue: 0xFF0000 becomes 0xA23030.
    for (int s = 0; s < 24; s += 8) shown |= (((c >> s) & 0xFF) * 9 / 20 + 0x30) << s;
  }
  // A puck lying just above the board past the square's outer edge: seen
  // from the board's cameras it stays off the square and its printed price.
  const Axes flat{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0}};  // outlines in x-z, thin along y
  // The layers stack without gaps: a darker base from 2 to 14, a narrower top to 18, and for a
  // mortgaged lot a grey bar to 22.
  Prism(w, Circle(0, 0, 50, 50, 12), 2, 14, Darker(shown), flat);
  Prism(w, Circle(0, 0, 44, 44, 12), 14, 18, shown, flat);
  if (mortgaged) Prism(w, Bar(-40, -40, 40, 40, 16), 18, 22, 0xB8B8B8, flat);
  return Written(w);
}

Bytes TokenMarkerModel(int token) {
  MeshWriter w;
  const std::uint32_t c = kTokenMarkerColours[token >= 0 && token < kTokens ? token : 0];
  const std::int16_t r = 4, mid = 38, top = 43, bottom = 32;
  // The four corners round the middle of a double pyramid; its tips are at 43 and 32.
  const Vec3i ring[4] = {{r, mid, 0}, {0, mid, r}, {-r, mid, 0}, {0, mid, -r}};
  for (int k = 0; k < 4; ++k) {
    const Vec3i a = ring[k], b = ring[(k + 1) % 4];
    // The sum of two neighbouring ring corners points out between them, and y tilts it up or down.
    // The length does not matter, only the side.
    const auto out = [&](std::int16_t y) {
      return Vec3i{static_cast<std::int16_t>(a.x + b.x), y, static_cast<std::int16_t>(a.z + b.z)};
    };
    AddFace(w, {a, b, {0, top, 0}}, out(2), FromRgb(c));
    // The lower half takes the darker shade, so the two halves stay distinct.
    AddFace(w, {a, b, {0, bottom, 0}}, out(-2), FromRgb(Darker(c)));
  }
  return Written(w);
}

namespace {

// A building's walls and its pitched roof, a door and windows on both long
// sides, and a chimney on a house: walls of half-width hw and
// half-depth hd up to h, the ridge along x at h + rise (along z when
// along_z), `windows` windows a side.
struct BuildingLook {
  std::uint32_t wall, roof, trim, door, glass;
};
Bytes DetailedBuilding(int hw, int hd, int h, int rise, const BuildingLook& look, int windows, bool chimney,
                       bool along_z) {
  MeshWriter w;
  // Swapping x and z mirrors the building. Directions have to go through P just as corners do, or
  // faces would be turned inward when along_z is set.
  const auto P = [along_z](double x, double y, double z) {
    if (along_z) std::swap(x, z);
    return Vec3i{static_cast<std::int16_t>(std::lround(x)), static_cast<std::int16_t>(std::lround(y)),
                 static_cast<std::int16_t>(std::lround(z))};
  };
  // A box on the building; `against` (-1 or 1) names its face along z that
  // lies against a wall, left out (0: none).
  const auto box = [&](double x0, double y0, double z0, double x1, double y1, double z1, std::uint32_t rgb,
                       int against) {
    const std::uint32_t c = FromRgb(rgb);
    // `against` names the side by its order in z, so z0 has to be the smaller. The underside is
    // not added for any box.
    if (against != -1) AddFace(w, {P(x0, y0, z0), P(x1, y0, z0), P(x1, y1, z0), P(x0, y1, z0)}, P(0, 0, -1), c);
    if (against != 1) AddFace(w, {P(x0, y0, z1), P(x1, y0, z1), P(x1, y1, z1), P(x0, y1, z1)}, P(0, 0, 1), c);
    AddFace(w, {P(x0, y0, z0), P(x0, y0, z1), P(x0, y1, z1), P(x0, y1, z0)}, P(-1, 0, 0), c);
    AddFace(w, {P(x1, y0, z0), P(x1, y0, z1), P(x1, y1, z1), P(x1, y1, z0)}, P(1, 0, 0), c);
    AddFace(w, {P(x0, y1, z0), P(x1, y1, z0), P(x1, y1, z1), P(x0, y1, z1)}, P(0, 1, 0), c);
  };
  const std::uint32_t wall = FromRgb(look.wall), roof = FromRgb(look.roof);
  // The walls, the gable ends up to the ridge.
  AddFace(w, {P(-hw, 0, -hd), P(hw, 0, -hd), P(hw, h, -hd), P(-hw, h, -hd)}, P(0, 0, -1), wall);
  AddFace(w, {P(-hw, 0, hd), P(hw, 0, hd), P(hw, h, hd), P(-hw, h, hd)}, P(0, 0, 1), wall);
  // Each end wall is one convex five-cornered face, with the ridge as its fourth corner, so no
  // separate gable triangle is needed.
  for (int sx : {-1, 1})
    AddFace(w, {P(sx * hw, 0, -hd), P(sx * hw, 0, hd), P(sx * hw, h, hd), P(sx * hw, h + rise, 0), P(sx * hw, h, -hd)},
            P(sx, 0, 0), wall);
  // The roof on the walls, from their top to the ridge.
  for (int sz : {-1, 1})
    AddFace(w, {P(-hw, h, sz * hd), P(hw, h, sz * hd), P(hw, h + rise, 0), P(-hw, h + rise, 0)}, P(0, 1, sz), roof);
  // A door in the middle of each long side, windows either side of it.
  // Their faces stand out of the wall by whole units, the glass in front of its frame.
  const double door_w = std::min(9, hw / 4), door_h = std::round(h * 0.55);
  // Dividing by windows + 1 spaces the windows evenly and leaves the same span at both ends of the
  // wall.
  const double glass_h = std::round(h * 0.26), glass_y = std::round(h * 0.45), span = 2.0 * hw / (windows + 1);
  for (int sz : {-1, 1}) {
    const auto out = [&](double by) { return sz * (hd + by); };
    const double wall_z = sz * hd;
    // min and max put the two depths in rising order on either side: with hd = 40 the door runs
    // from 40 to 42 in front and from -42 to -40 behind, and -sz leaves out the face on the wall
    // in both cases.
    box(-door_w, 0, std::min(wall_z, out(2)), door_w, door_h, std::max(wall_z, out(2)), look.door, -sz);
    for (int k = 0; k < windows; ++k) {
      double cx = std::round(-hw + span * (k + 1));
      // Keeps window centres at least door_w + 6 from the middle, where the door is. On the house
      // -13 and 13 become -15 and 15; the hotel's nearest, at -19 and 19, stay.
      if (std::abs(cx) < door_w + 6) cx = cx < 0 ? -(door_w + 6) : door_w + 6;
      const double gw = std::min(std::round(span * 0.3), 7.0);
      box(cx - gw - 2, glass_y - 2, std::min(wall_z, out(1)), cx + gw + 2, glass_y + glass_h + 2,
          std::max(wall_z, out(1)), look.trim, -sz);
      box(cx - gw, glass_y, std::min(wall_z, out(2)), cx + gw, glass_y + glass_h, std::max(wall_z, out(2)), look.glass,
          -sz);
    }
  }
  if (chimney) {
    const double cx = std::round(hw * 0.35), cz = std::round(-hd * 0.55);
    // The chimney starts at the walls' top, so its open foot is hidden under the slope of the
    // roof, and it ends 8 units above the ridge.
    box(cx, h, cz, cx + 12, h + rise + 8, cz + 12, 0x8A4A3A, 0);
  }
  Bytes out;
  w.Write(&out);
  return out;
}

}  // namespace

// Houses green under red tiles; the hotel red under slate, its rows of windows lit.
Bytes HouseModel() {
  return DetailedBuilding(40, 40, 50, 30, {0x2E9E3A, 0xA8382A, 0xF0EEDC, 0x6A4424, 0xFFE890}, 2, true, false);
}
Bytes HotelModel() {
  // Sizes are given before the swap in P: 170 is half the length, which along_z lays along z.
  return DetailedBuilding(170, 45, 60, 30, {0xC8262E, 0x3C4250, 0xF0EEDC, 0x5A3A20, 0xFFE890}, 8, false, true);
}

}  // namespace meshwriter
