#include "tools/datamaker/TokenMoves.h"

#include <algorithm>
#include <cmath>

#include "game/board/BoardGeometry.h"
#include "tools/datawriter/ChunkWriter.h"
#include "tools/meshwriter/Models.h"

namespace tokenmoves {

namespace {

using chunkwriter::Chunk;
using chunkwriter::Timing;

constexpr float kPi = 3.14159265358979f;
constexpr float kStep = BOARD_SQUARE_STEP;          // one square along a side
constexpr float kCornerReach = BOARD_CORNER_REACH;  // a corner's front past the side's line
constexpr std::uint32_t kFirstTokenModelItem = 6;
constexpr int kTicksPerJump = 12;
constexpr int kResting = 23;  // the resting pose; + squares: the hops along a side

struct Point {
  float x, z;
};

// Hops along the polyline, the heading turning from `from` to `to` over the
// jump that holds the polyline's bend.
std::vector<Key> Jumps(const std::vector<Point>& points, float from, float to, int jumps, int ticks, float height) {
  std::vector<float> lengths;
  float total = 0;
  for (std::size_t i = 1; i < points.size(); ++i) {
    lengths.push_back(std::hypot(points[i].x - points[i - 1].x, points[i].z - points[i - 1].z));
    total += lengths.back();
  }
  const float bend = lengths.empty() ? 0 : lengths[0];
  const float jump = total / static_cast<float>(jumps);
  const auto at = [&](float s) {
    for (std::size_t i = 0; i < lengths.size(); ++i) {
      if (s <= lengths[i] || i + 1 == lengths.size()) {
        const float u = lengths[i] > 0 ? std::clamp(s / lengths[i], 0.0f, 1.0f) : 1.0f;
        return Point{points[i].x + (points[i + 1].x - points[i].x) * u,
                     points[i].z + (points[i + 1].z - points[i].z) * u};
      }
      s -= lengths[i];
    }
    return points.back();
  };
  std::vector<Key> keys;
  constexpr int kSteps = 4;
  for (int j = 0; j < jumps; ++j)
    for (int k = (j == 0 ? 0 : 1); k <= kSteps; ++k) {
      const float u = static_cast<float>(k) / kSteps;
      const float s = (static_cast<float>(j) + u) * jump;
      const Point p = at(s);
      // A bent way turns over the jump at the bend, a straight one all along.
      const float lo = points.size() > 2 ? std::max(0.0f, bend - jump / 2) : 0.0f;
      const float hi = points.size() > 2 ? std::min(total, bend + jump / 2) : total;
      const float turn = hi > lo ? std::clamp((s - lo) / (hi - lo), 0.0f, 1.0f) : 1.0f;
      Pose pose{p.x, 4 * height * u * (1 - u), p.z, from + (to - from) * turn, 1};
      keys.push_back({j * ticks + k * ticks / kSteps, pose});
    }
  return keys;
}

std::vector<Key> Reversed(std::vector<Key> keys) {
  const std::int32_t end = keys.back().tick;
  std::reverse(keys.begin(), keys.end());
  for (Key& k : keys) k.tick = end - k.tick;
  return keys;
}

// Three keys: a pose, the same raised, the pose again (a bob or a bounce).
std::vector<Key> Bob(std::int32_t ticks, float rise, float scale_at_top = 1) {
  return {{0, {}}, {ticks / 2, {0, rise, 0, 0, scale_at_top}}, {ticks, {}}};
}

// The spot of slot s on a square of layout kind k in the frame a slot walk
// starts in (the corner layouts start turned a quarter back).
Point SlotPoint(int kind, int slot) {
  const float dx = static_cast<float>(token_slot_offsets[kind][slot][0]);
  const float dz = static_cast<float>(token_slot_offsets[kind][slot][1]);
  return kind == LAYOUT_CORNER ? Point{dz, -dx} : Point{dx, dz};
}

std::vector<Key> SlotWalk(int token, int kind, int slot) {
  const float front = kind <= LAYOUT_JUST_VISITING ? kPi / 2 : 0;
  const float turn = BOARD_TokenTurnsInSlot(token) ? static_cast<float>(token_slot_offsets[kind][slot][2]) * kPi / 180
                                                   : 0;
  return Jumps({{0, 0}, SlotPoint(kind, slot)}, front, front + turn, 2, 14, 3);
}

Chunk TransformKey(const Pose& p) {
  const float position[3] = {p.x * 10, p.y * 10, p.z * 10};
  const float origin[3] = {0, 0, 0};
  const float angles[3] = {0, 0, p.heading};
  const float scale[3] = {p.scale, p.scale, p.scale};
  return chunkwriter::Transform3D(position, origin, angles, scale);
}

// A grouping of the model moved along the keys, holding its last pose.
// Every element runs on its parent's clock: a frame of several ticks moves
// the model by all of them, so a move takes its time whatever the frame rate.
Bytes Sequence(std::uint32_t model_item, const std::vector<Key>& keys) {
  Timing root;
  root.end = std::max<std::int32_t>(1, keys.empty() ? 1 : keys.back().tick);
  root.end_mode = 2;
  root.parent_clock = true;
  Timing whole;
  whole.end_mode = 2;
  whole.parent_clock = true;
  Chunk mesh = chunkwriter::Mesh(whole, model_item);
  float scale[16] = {};
  scale[0] = scale[5] = scale[10] = 0.1f;
  scale[15] = 1;
  mesh.Add(chunkwriter::Matrix3D(scale));
  for (std::size_t i = 0; i + 1 < keys.size(); ++i) {
    Timing t;
    t.start = keys[i].tick;
    t.end = std::max<std::int32_t>(1, keys[i + 1].tick - keys[i].tick);
    // A blend goes when it is over, so one that a long frame steps past
    // leaves the pose to the blend or the held pose that follows it.
    t.end_mode = 1;
    t.parent_clock = true;
    mesh.Add(chunkwriter::Tweeker(t, 2).Add(TransformKey(keys[i].pose)).Add(TransformKey(keys[i + 1].pose)));
  }
  // The last pose holds for good: a frame that steps past the last blends
  // still finds it (a blend that would be over by then is never made).
  if (!keys.empty()) {
    Timing t;
    t.start = keys.back().tick;
    t.end_mode = 2;
    t.parent_clock = true;
    mesh.Add(chunkwriter::Tweeker(t, 1).Add(TransformKey(keys.back().pose)));
  }
  return chunkwriter::Grouping(root).Add(chunkwriter::Dimension(3)).Add(mesh).Encode();
}

}  // namespace

std::vector<Key> TokenMoveKeys(int token, int offset) {
  if (offset == 0) return Jumps({{0, 0}, {0, kCornerReach}, {kCornerReach, kCornerReach}}, 0, kPi / 2, 1, 16, 6);
  if (offset >= 1 && offset <= 4) {
    // Squares before and after the corner.
    const int before = offset == 3 || offset == 4 ? 2 : 1;
    const int after = offset == 2 || offset == 4 ? 2 : 1;
    const float ez = kCornerReach + kStep * static_cast<float>(before);
    const float ex = kCornerReach + kStep * static_cast<float>(after);
    return Jumps({{0, 0}, {0, ez}, {ex, ez}}, 0, kPi / 2, before + after, kTicksPerJump, 12);
  }
  if (offset == kResting) return Bob(60, 1.2f);
  if (offset > kResting && offset < kResting + 10) {
    const int n = offset - kResting;
    return Jumps({{0, 0}, {0, kStep * static_cast<float>(n)}}, 0, 0, n, kTicksPerJump, 12);
  }
  if (offset == kResting + 10) {
    const float along = kStep * 10 + kCornerReach;  // the next corner's point
    return Jumps({{0, 0}, {0, along}, {kCornerReach, along}}, 0, kPi / 2, 10, kTicksPerJump, 12);
  }
  if (offset == 34 || offset == 36) return Jumps({{0, 3 * kStep}, {0, 0}}, 0, 0, 3, kTicksPerJump, 8);
  if (offset == 35) {
    // Back from two squares past a corner to the square before it.
    const float across = kStep + kCornerReach;
    return Jumps({{2 * kStep + kCornerReach, across}, {0, across}, {0, 0}}, kPi / 2, 0, 3, kTicksPerJump, 8);
  }
  if (offset >= 37 && offset <= 96) {
    const int kind = (offset - 37) / 12, slot = (offset - 37) % 12 / 2;
    const std::vector<Key> in = SlotWalk(token, kind, slot);
    return (offset - 37) % 2 == 0 ? in : Reversed(in);
  }
  if (offset == 97) return {{0, {}}, {20, {0, 10, 0, kPi, 0.8f}}, {50, {0, 16, 0, 2 * kPi, 0.02f}}};
  if (offset == 98) {
    // Down into the cell at its front, where a token rests until the turn
    // passes and walks it into its place in the cell.
    const Pose front{};
    Pose above = front;
    above.y = 24, above.scale = 0.02f, above.heading = -kPi;
    Pose landing = front;
    landing.y = 3;
    return {{0, above}, {30, landing}, {40, front}};
  }
  return {};
}

Bytes TokenMoveSequence(int token, int offset) {
  std::vector<Key> keys = TokenMoveKeys(token, offset);
  if (keys.empty()) keys = {{0, {}}, {30, {}}};
  return Sequence(kFirstTokenModelItem + static_cast<std::uint32_t>(token), keys);
}

Bytes EscortSequence(int which) {
  std::vector<Key> keys;
  switch (which) {
    case 0:
      keys = Bob(40, 3);
      break;  // lifting the token aboard
    case 1:
      keys = Bob(20, -1);
      break;  // pulling up
    case 2:
      keys = Bob(60, 0.8f);
      break;  // waiting, engine running
    case 3:
      keys = {{0, {0, 0, 0, 0, 0.2f}}, {30, {}}};
      break;  // rolling out of the jail
    case 4:
      keys = {{0, {}}, {40, {0, 0, 0, 0, 0.2f}}};
      break;  // into the jail
    default:
      keys = Bob(16, 0.6f);
      break;  // driving
  }
  return Sequence(kEscortModelItem, keys);
}

Bytes EscortModel() {
  using meshwriter::Vec3i;
  meshwriter::MeshWriter w;
  const auto box = [&](int x0, int y0, int z0, int x1, int y1, int z1, std::uint32_t rgb) {
    const auto P = [](int x, int y, int z) {
      return Vec3i{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), static_cast<std::int16_t>(z)};
    };
    const std::uint32_t c = meshwriter::FromRgb(rgb);
    meshwriter::AddFace(w, {P(x0, y0, z0), P(x1, y0, z0), P(x1, y1, z0), P(x0, y1, z0)}, P(0, 0, -1), c);
    meshwriter::AddFace(w, {P(x0, y0, z1), P(x1, y0, z1), P(x1, y1, z1), P(x0, y1, z1)}, P(0, 0, 1), c);
    meshwriter::AddFace(w, {P(x0, y0, z0), P(x0, y0, z1), P(x0, y1, z1), P(x0, y1, z0)}, P(-1, 0, 0), c);
    meshwriter::AddFace(w, {P(x1, y0, z0), P(x1, y0, z1), P(x1, y1, z1), P(x1, y1, z0)}, P(1, 0, 0), c);
    meshwriter::AddFace(w, {P(x0, y1, z0), P(x1, y1, z0), P(x1, y1, z1), P(x0, y1, z1)}, P(0, 1, 0), c);
    meshwriter::AddFace(w, {P(x0, y0, z0), P(x1, y0, z0), P(x1, y0, z1), P(x0, y0, z1)}, P(0, -1, 0), c);
  };
  // A van facing +z: wheels, the body with a blue band, the cab's windows
  // and the light bar on the roof.
  for (int side : {-1, 1})
    for (int axle : {-95, 95}) box(side * 92 - 14, 0, axle - 30, side * 92 + 14, 60, axle + 30, 0x202020);
  box(-80, 25, -150, 80, 95, 150, 0xF2F2F2);
  box(-82, 95, -150, 82, 125, 150, 0x1E3C9C);
  box(-80, 125, -150, 80, 190, 60, 0xF2F2F2);
  box(-76, 125, 60, 76, 180, 110, 0x2A3440);
  box(-80, 125, 110, 80, 135, 150, 0xF2F2F2);
  box(-50, 190, -20, -5, 210, 10, 0x2050FF);
  box(5, 190, -20, 50, 210, 10, 0xE02020);
  Bytes out;
  w.Write(&out);
  return out;
}

}  // namespace tokenmoves
