// A generated scene the size of the game's board: 40 textured squares round
// a textured centre, houses, hotels, turned tokens with blended shadows, the
// game's lights and a camera over one side. Built the same way for every
// renderer that is measured on it.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "tests/platform/d3d_fixture.h"

namespace boardscene {

using d3dtest::Mesh;
using d3dtest::Vec;

struct Texture {
  int width = 0, height = 0;
  bool alpha = false;  // ARGB 4444 when set, else RGB 565
  std::vector<std::uint16_t> texels;
};

struct Part {
  Mesh mesh;
  int texture = -1;            // index into the textures, -1 for none
  float r = 1, g = 1, b = 1;   // material diffuse and ambient
  bool shadow = false;         // drawn last: z-bias 2, blend (zero, source alpha)
  std::uint32_t z_bias = 0;
};

struct Scene {
  std::vector<Texture> textures;
  std::vector<Part> parts;
  Vec eye, target;
  float fov = 0.7853982f, near_z = 10, far_z = 2000;
  std::size_t Triangles() const {
    std::size_t n = 0;
    for (const Part& p : parts) n += p.mesh.indices.size() / 3;
    return n;
  }
};

// The board's lights: two soft directional lights, one spot over a token,
// and the ambient grey (0.53).
struct Light {
  int type;  // 1 point, 2 spot, 3 directional
  float r, g, b;
  Vec position, direction;
  float range, falloff, theta, phi;
};
inline std::vector<Light> Lights() {
  return {
      {3, 0.2625f, 0.301f, 0.2695f, {0, 0, 0}, {0, 1, 0}, 0, 1, 0, 0},
      {3, 0.28f, 0.28f, 0.28f, {0, 0, 0}, {0, -1, 0}, 0, 1, 0, 0},
      {2, 0.75f, 0.6f, 0.3f, {120, 200, 30}, {0, -1, 0}, 300, 4, 3.14159265f / 7, 3.14159265f / 2},
  };
}
constexpr float kAmbient = 0.53f;

namespace detail {

inline std::uint16_t Pack565(int r, int g, int b) {
  return static_cast<std::uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

// A square's picture: a coloured band at the top over a light card with
// some print, so filtering has detail to work on.
inline Texture SquareTexture(int size, int r, int g, int b, unsigned seed) {
  Texture t;
  t.width = t.height = size;
  t.texels.resize(static_cast<std::size_t>(size) * size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      seed = seed * 214013u + 2531011u;
      const int noise = static_cast<int>((seed >> 16) & 15);
      int cr = 226 + noise - 8, cg = 230 + noise - 8, cb = 214 + noise - 8;
      if (y < size / 4) {
        cr = r;
        cg = g;
        cb = b;
      } else if (((x / 4) + (y / 6)) % 7 == 0 && y > size / 2) {
        cr = cg = cb = 40;
      }
      if (x == 0 || y == 0 || x == size - 1 || y == size - 1) cr = cg = cb = 20;
      t.texels[static_cast<std::size_t>(y) * size + x] = Pack565(cr, cg, cb);
    }
  return t;
}

inline Texture ShadowTexture(int size) {
  Texture t;
  t.width = t.height = size;
  t.alpha = true;
  t.texels.resize(static_cast<std::size_t>(size) * size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const float c = (size - 1) * 0.5f;
      const float d = std::hypot(x - c, y - c) / c;
      const float a = std::min(1.0f, 0.15f + 0.85f * d * d);
      t.texels[static_cast<std::size_t>(y) * size + x] = static_cast<std::uint16_t>(static_cast<int>(15 * a) << 12);
    }
  return t;
}

// A turned token: a profile of (radius, height) pairs swept round the y axis.
inline Mesh Token(Vec base, int segments) {
  const float profile[][2] = {{0, 0},  {11, 0},   {11, 2},  {8, 4},  {6, 9},   {5, 14}, {6, 18},
                              {8, 21}, {7.5f, 24}, {5, 27}, {3, 30}, {1.5f, 32}, {0, 33}};
  const int rings = sizeof profile / sizeof profile[0];
  Mesh m;
  for (int j = 0; j < rings; ++j) {
    const int k = std::min(j + 1, rings - 1), i = std::max(j - 1, 0);
    const float dr = profile[k][0] - profile[i][0], dh = profile[k][1] - profile[i][1];
    for (int s = 0; s <= segments; ++s) {
      const float a = 6.2831853f * s / segments, ca = std::cos(a), sa = std::sin(a);
      const float rad = profile[j][0];
      const Vec n = d3dtest::Norm({dh * ca, -dr, dh * sa});
      m.Add({base.x + rad * ca, base.y + profile[j][1], base.z + rad * sa}, n, 0, 0);
    }
  }
  for (int j = 0; j + 1 < rings; ++j)
    for (int s = 0; s < segments; ++s) {
      const auto a = static_cast<std::uint16_t>(j * (segments + 1) + s);
      const auto b = static_cast<std::uint16_t>(a + segments + 1);
      const float ang = 6.2831853f * (s + 0.5f) / segments;
      const Vec out{std::cos(ang), 0, std::sin(ang)};
      const float rr = profile[j][0] + profile[j + 1][0];
      const Vec outward = rr > 0 ? out : Vec{0, 1, 0};
      const Vec side{outward.x, (profile[j][0] - profile[j + 1][0]) * 0.3f, outward.z};
      if (profile[j][0] > 0) m.Triangle(a, static_cast<std::uint16_t>(a + 1), b, j == 0 ? Vec{0, -1, 0} : side);
      if (profile[j + 1][0] > 0)
        m.Triangle(static_cast<std::uint16_t>(a + 1), static_cast<std::uint16_t>(b + 1), b,
                   j == 0 ? Vec{0, -1, 0} : side);
    }
  return m;
}

// A house: a box with a pitched roof.
inline void House(Mesh& m, Vec c, float w, float h) {
  m.Box({c.x - w, 0, c.z - w}, {c.x + w, h, c.z + w}, 1);
  const auto a = m.Add({c.x - w, h, c.z - w}, d3dtest::Norm({0, 1, -1}), 0, 0);
  const auto b = m.Add({c.x + w, h, c.z - w}, d3dtest::Norm({0, 1, -1}), 0, 0);
  const auto t0 = m.Add({c.x - w, h + w, c.z}, d3dtest::Norm({0, 1, -1}), 0, 0);
  const auto t1 = m.Add({c.x + w, h + w, c.z}, d3dtest::Norm({0, 1, -1}), 0, 0);
  m.Triangle(a, b, t0, {0, 1, -1});
  m.Triangle(b, t1, t0, {0, 1, -1});
  const auto d = m.Add({c.x - w, h, c.z + w}, d3dtest::Norm({0, 1, 1}), 0, 0);
  const auto e = m.Add({c.x + w, h, c.z + w}, d3dtest::Norm({0, 1, 1}), 0, 0);
  const auto u0 = m.Add({c.x - w, h + w, c.z}, d3dtest::Norm({0, 1, 1}), 0, 0);
  const auto u1 = m.Add({c.x + w, h + w, c.z}, d3dtest::Norm({0, 1, 1}), 0, 0);
  m.Triangle(d, e, u0, {0, 1, 1});
  m.Triangle(e, u1, u0, {0, 1, 1});
  const auto l0 = m.Add({c.x - w, h, c.z - w}, {-1, 0, 0}, 0, 0);
  const auto l1 = m.Add({c.x - w, h, c.z + w}, {-1, 0, 0}, 0, 0);
  const auto l2 = m.Add({c.x - w, h + w, c.z}, {-1, 0, 0}, 0, 0);
  m.Triangle(l0, l1, l2, {-1, 0, 0});
  const auto r0 = m.Add({c.x + w, h, c.z - w}, {1, 0, 0}, 0, 0);
  const auto r1 = m.Add({c.x + w, h, c.z + w}, {1, 0, 0}, 0, 0);
  const auto r2 = m.Add({c.x + w, h + w, c.z}, {1, 0, 0}, 0, 0);
  m.Triangle(r0, r1, r2, {1, 0, 0});
}

}  // namespace detail

// The board lies in y = 0 from (0, 0) to (486, 486).
inline Scene MakeBoard() {
  Scene s;
  const int group_colors[8][3] = {{150, 80, 40},  {140, 200, 240}, {210, 60, 160}, {240, 150, 30},
                                  {220, 30, 30},  {240, 230, 40},  {30, 160, 60},  {30, 60, 200}};
  for (int i = 0; i < 8; ++i)
    s.textures.push_back(detail::SquareTexture(128, group_colors[i][0], group_colors[i][1], group_colors[i][2],
                                               static_cast<unsigned>(i + 1)));
  Texture centre = detail::SquareTexture(256, 200, 20, 20, 99);
  s.textures.push_back(centre);
  const int centre_tex = static_cast<int>(s.textures.size()) - 1;
  s.textures.push_back(detail::ShadowTexture(32));
  const int shadow_tex = static_cast<int>(s.textures.size()) - 1;

  const float side = 486, corner = 64, cell = (side - 2 * corner) / 9;
  // Each square: its rectangle on the board, split 4 x 4.
  std::vector<Vec> square_centres;
  for (int k = 0; k < 40; ++k) {
    const int edge = k / 10, pos = k % 10;
    float x0, z0, x1, z1;
    const float a = pos == 0 ? 0 : corner + (pos - 1) * cell, b = pos == 0 ? corner : a + cell;
    switch (edge) {
      case 0: x0 = 0; x1 = corner; z0 = a; z1 = b; break;
      case 1: z0 = side - corner; z1 = side; x0 = a; x1 = b; break;
      case 2: x0 = side - corner; x1 = side; z0 = side - b; z1 = side - a; break;
      default: z0 = 0; z1 = corner; x0 = side - b; x1 = side - a; break;
    }
    Part p;
    p.texture = k % 8;
    p.mesh.Grid({x0, 0, z0}, {x1 - x0, 0, 0}, {0, 0, z1 - z0}, {0, 1, 0}, 4);
    s.parts.push_back(std::move(p));
    square_centres.push_back({(x0 + x1) / 2, 0, (z0 + z1) / 2});
  }
  Part middle;
  middle.texture = centre_tex;
  middle.mesh.Grid({corner, 0, corner}, {side - 2 * corner, 0, 0}, {0, 0, side - 2 * corner}, {0, 1, 0}, 8, 0, 0,
                   2, 2);
  s.parts.push_back(std::move(middle));

  // Houses on 16 squares, two each, and four hotels.
  Part houses, hotels;
  houses.r = 0.1f, houses.g = 0.6f, houses.b = 0.2f, houses.z_bias = 3;
  hotels.r = 0.8f, hotels.g = 0.1f, hotels.b = 0.1f, hotels.z_bias = 3;
  for (int k = 1; k < 40 && k < 33; k += 2) {
    const Vec c = square_centres[static_cast<std::size_t>(k)];
    detail::House(houses.mesh, {c.x - 7, 0, c.z - 7}, 5, 8);
    detail::House(houses.mesh, {c.x + 7, 0, c.z + 7}, 5, 8);
  }
  for (int k : {34, 36, 37, 39}) {
    const Vec c = square_centres[static_cast<std::size_t>(k)];
    detail::House(hotels.mesh, c, 9, 12);
  }
  s.parts.push_back(std::move(houses));
  s.parts.push_back(std::move(hotels));

  // Eight tokens with their shadows.
  const float token_colors[8][3] = {{0.8f, 0.8f, 0.85f}, {0.9f, 0.7f, 0.2f}, {0.7f, 0.4f, 0.2f},
                                    {0.5f, 0.5f, 0.55f}, {0.9f, 0.2f, 0.2f}, {0.2f, 0.4f, 0.9f},
                                    {0.3f, 0.8f, 0.3f},  {0.6f, 0.2f, 0.7f}};
  const int token_squares[8] = {0, 3, 5, 10, 12, 18, 24, 27};
  for (int i = 0; i < 8; ++i) {
    const Vec c = square_centres[static_cast<std::size_t>(token_squares[i])];
    Part t;
    t.mesh = detail::Token({c.x + 4, 0, c.z - 4}, 24);
    t.r = token_colors[i][0], t.g = token_colors[i][1], t.b = token_colors[i][2];
    t.z_bias = 3;
    s.parts.push_back(std::move(t));
    Part sh;
    sh.texture = shadow_tex;
    sh.shadow = true;
    sh.z_bias = 2;
    sh.mesh.Grid({c.x - 14, 0, c.z - 22}, {30, 0, 0}, {0, 0, 30}, {0, 1, 0}, 1);
    s.parts.push_back(std::move(sh));
  }
  // Shadows last, as the scene draws them after what they fall on.
  std::stable_partition(s.parts.begin(), s.parts.end(), [](const Part& p) { return !p.shadow; });

  s.eye = {243, 560, -200};
  s.target = {243, 0, 250};
  return s;
}

}  // namespace boardscene
