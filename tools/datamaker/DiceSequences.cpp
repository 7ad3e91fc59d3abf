#include "tools/datamaker/DiceSequences.h"

#include <algorithm>
#include <cmath>

#include "tools/datawriter/ChunkWriter.h"
#include "tools/meshwriter/Models.h"
#include "tools/datamaker/TextPicture.h"

namespace datawriter {

namespace {

namespace cw = chunkwriter;

constexpr float kPi = 3.14159265f;
constexpr float kMeshScale = 0.1f;
// Ticks between two keys of a throw.
constexpr int kKeyTicks = 2;

struct V3 {
  float x = 0, y = 0, z = 0;
};
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator*(V3 a, float k) { return {a.x * k, a.y * k, a.z * k}; }
V3 Cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

using M3 = float[3][3];

// Row-vector product: applying a, then b.
void Multiply(const M3& a, const M3& b, M3& out) {
  M3 r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
  std::copy(&r[0][0], &r[0][0] + 9, &out[0][0]);
}

// The turn about the unit axis u by angle a, for row vectors.
void Turn(V3 u, float a, M3& out) {
  const float c = std::cos(a), s = std::sin(a), t = 1 - c;
  const float uu[3] = {u.x, u.y, u.z};
  const float cross[3][3] = {{0, -u.z, u.y}, {u.z, 0, -u.x}, {-u.y, u.x, 0}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) out[i][j] = (i == j ? c : 0) + t * uu[i] * uu[j] - s * cross[i][j];
}

// The die's axis whose face shows f: 1 +y, 6 -y, 2 +x, 5 -x, 3 +z, 4 -z
// (as the die model lays out its faces).
V3 FaceAxis(int f) {
  switch (f) {
    case 1:
      return {0, 1, 0};
    case 6:
      return {0, -1, 0};
    case 2:
      return {1, 0, 0};
    case 5:
      return {-1, 0, 0};
    case 3:
      return {0, 0, 1};
    default:
      return {0, 0, -1};
  }
}

// How one die of a pair is thrown: where it comes to rest and facing where,
// the way it rolls there and how far it turns. Each pair has its own throw.
struct Throw {
  V3 rest;      // centre at rest
  V3 heading;   // horizontal unit vector the die travels and faces along
  M3 orient;    // the die at rest: its top face up, a side face along heading
  float turns;  // the roll's whole angle
  V3 from;      // centre where the throw starts
};

Throw ThrowOf(int d1, int d2, int die) {
  d1 = std::clamp(d1, 1, 6);
  d2 = std::clamp(d2, 1, 6);
  const int pair = 6 * (d1 - 1) + (d2 - 1);
  const int face = die == 0 ? d1 : d2;
  Throw t;
  const float across = kPi / 4 + static_cast<float>(pair * 37 % 11 - 5) * 0.06f;
  const V3 way{std::cos(across), 0, std::sin(across)};
  const V3 side{-way.z, 0, way.x};
  const float yaw = static_cast<float>((pair * (die ? 29 : 13) + die * 3) % 7 - 3) * 0.07f;
  const float c = std::cos(yaw), s = std::sin(yaw);
  t.heading = {way.x * c - way.z * s, 0, way.x * s + way.z * c};
  const V3 centre{243, kDieHalfSide, 243};
  t.rest = die == 0 ? centre - side * 8.0f + way * (static_cast<float>(pair % 3 - 1) * 1.5f)
                    : centre + side * 8.0f + way * 3.0f;
  t.from = t.rest - t.heading * 92.0f;
  t.from.y = 52.0f;
  t.turns = (2.5f + static_cast<float>((pair + die) % 3) * 0.75f) * kPi;
  // The rotation taking the top axis to +y and a side axis to the heading:
  // the transpose of the die's frame times the world's.
  const V3 top = FaceAxis(face);
  const V3 sides[4] = {{1, 0, 0}, {0, 0, 1}, {-1, 0, 0}, {0, 0, -1}};
  const V3 sides_of_x[4] = {{0, 1, 0}, {0, 0, 1}, {0, -1, 0}, {0, 0, -1}};
  const V3 sides_of_z[4] = {{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}};
  const int k = (pair + die) % 4;
  const V3 front = top.y != 0 ? sides[k] : top.x != 0 ? sides_of_x[k] : sides_of_z[k];
  const V3 die_frame[3] = {top, front, Cross(top, front)};
  const V3 up{0, 1, 0};
  const V3 world_frame[3] = {up, t.heading, Cross(up, t.heading)};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      float sum = 0;
      for (int r = 0; r < 3; ++r) {
        const float di[3] = {die_frame[r].x, die_frame[r].y, die_frame[r].z};
        const float wj[3] = {world_frame[r].x, world_frame[r].y, world_frame[r].z};
        sum += di[i] * wj[j];
      }
      t.orient[i][j] = sum;
    }
  return t;
}

// The height the throw lifts the die off the board: the fall, then bounces
// of falling height.
float Lift(int tick) {
  struct Arc {
    int from, to;
    float height;
  };
  static constexpr Arc arcs[] = {{18, 31, 11.0f}, {31, 40, 3.5f}, {40, 45, 1.0f}};
  if (tick < 18) {
    const float u = static_cast<float>(tick) / 18.0f;
    return (52.0f - kDieHalfSide) * (1 - u * u);
  }
  for (const Arc& a : arcs)
    if (tick < a.to) {
      const float u = static_cast<float>(tick - a.from) / static_cast<float>(a.to - a.from);
      return a.height * 4 * u * (1 - u);
    }
  return 0;
}

void Compose(const M3& orient, V3 at, float out[16]) {
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) out[4 * i + j] = orient[i][j] * kMeshScale;
    out[4 * i + 3] = 0;
  }
  out[12] = at.x, out[13] = at.y, out[14] = at.z, out[15] = 1;
}

cw::Chunk Matrix(const float m[16]) { return cw::Matrix3D(m); }

}  // namespace

void DiceRestMatrix(int d1, int d2, int die, float out[16]) {
  const Throw t = ThrowOf(d1, d2, die);
  Compose(t.orient, t.rest, out);
}

void DiceThrowMatrix(int d1, int d2, int die, int tick, float out[16]) {
  const Throw t = ThrowOf(d1, d2, die);
  tick = std::clamp(tick, 0, kDiceThrowTicks);
  const float s = static_cast<float>(tick) / kDiceThrowTicks, left = (1 - s) * (1 - s);
  // Rolling over its edges along the heading: the angle still to turn falls
  // as the way still to go, and the centre rides as high as the edge it
  // stands on lifts it.
  const float angle = t.turns * left;
  M3 roll, orient;
  Turn(Cross(t.heading, V3{0, 1, 0}), angle, roll);
  Multiply(t.orient, roll, orient);
  V3 at = t.from + (t.rest - t.from) * (1 - left);
  at.y = kDieHalfSide * (std::fabs(std::cos(angle)) + std::fabs(std::sin(angle))) + Lift(tick);
  if (tick == kDiceThrowTicks) at = t.rest;
  Compose(orient, at, out);
}

Bytes DiceThrowSequence(int d1, int d2) {
  cw::Timing whole;
  whole.end = kDiceThrowTicks;
  whole.end_mode = 2;
  whole.parent_clock = true;
  cw::Chunk grouping = cw::Grouping(whole);
  grouping.Add(cw::Dimension(3));
  for (int die = 0; die < 2; ++die) {
    cw::Chunk mesh = cw::Mesh(whole, kDieModelItem);
    for (int key = 0; key < kDiceThrowTicks; key += kKeyTicks) {
      cw::Timing step;
      step.start = key;
      step.end = std::min(kKeyTicks, kDiceThrowTicks - key);
      step.parent_clock = true;
      const bool last = key + kKeyTicks >= kDiceThrowTicks;
      step.end_mode = last ? 2 : 1;  // the last key holds the resting pose
      float a[16], b[16];
      DiceThrowMatrix(d1, d2, die, key, a);
      DiceThrowMatrix(d1, d2, die, key + step.end, b);
      mesh.Add(cw::Tweeker(step, 2).Add(Matrix(a)).Add(Matrix(b)));
    }
    grouping.Add(mesh);
  }
  return grouping.Encode();
}

Bytes DiceRestSequence(int d1, int d2) {
  cw::Timing still;
  still.end_mode = 2;
  still.parent_clock = true;
  cw::Chunk grouping = cw::Grouping(still);
  grouping.Add(cw::Dimension(3));
  for (int die = 0; die < 2; ++die) {
    float m[16];
    DiceRestMatrix(d1, d2, die, m);
    grouping.Add(cw::Mesh(still, kDieModelItem).Add(Matrix(m)));
  }
  return grouping.Encode();
}

IndexedPicture DieFacePicture(int face) {
  constexpr int kSide = 22;
  IndexedPicture p;
  p.width = p.height = kSide;
  p.indices.assign(kSide * kSide, 0);
  p.colours.push_back(0);
  p.alphas.push_back(0);
  const std::uint8_t edge = AddColour(&p, 0x303030), body = AddColour(&p, 0xF4F2EA);
  const std::uint8_t pip = AddColour(&p, face == 1 ? 0xB01818 : 0x202020);
  // A square with cut corners, framed.
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      const int cx = std::min(x, kSide - 1 - x), cy = std::min(y, kSide - 1 - y);
      if (cx + cy < 2) continue;
      p.indices[static_cast<std::size_t>(y) * kSide + x] = (cx == 0 || cy == 0 || cx + cy == 2) ? edge : body;
    }
  face = std::clamp(face, 1, 6);
  for (int k = 0; k < 9; ++k) {
    if (!meshwriter::DiePip(face, k)) continue;
    const double px = 5 + 5.5 * (k % 3) + 0.5, py = 5 + 5.5 * (k / 3) + 0.5;
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) {
        const double dx = x + 0.5 - px, dy = y + 0.5 - py;
        if (dx * dx + dy * dy <= 2.1 * 2.1) p.indices[static_cast<std::size_t>(y) * kSide + x] = pip;
      }
  }
  return p;
}

Bytes DicePromptSequence() {
  constexpr int kFaceTicks = 6;
  cw::Timing whole;
  whole.end = 6 * kFaceTicks;
  whole.end_mode = 3;
  whole.parent_clock = true;
  cw::Chunk grouping = cw::Grouping(whole);
  grouping.Add(cw::Dimension(2));
  // Not in the faces' order, so it reads as rolling.
  static constexpr int order[6] = {3, 6, 2, 5, 1, 4};
  for (int i = 0; i < 6; ++i) {
    cw::Timing shown;
    shown.start = i * kFaceTicks;
    shown.end = kFaceTicks;
    shown.parent_clock = true;
    shown.absolute_ids = true;
    grouping.Add(cw::Bitmap(shown, kDieFacePictureIds + order[i] - 1));
  }
  return grouping.Encode();
}

}  // namespace datawriter
