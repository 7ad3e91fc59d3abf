// A small drawing bench for the software 3D device: a target with a float Z
// buffer, a camera, and meshes built in the game's 40-byte vertex layout.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/d3d_device.h"
#include "platform/png.h"

namespace d3dtest {

struct Vertex {  // the mesh vertex layout: position, normal, two unused colours, uv
  float x, y, z, nx, ny, nz;
  std::uint32_t diffuse = 0xFFFFFFFF, specular = 0;
  float u, v;
};
static_assert(sizeof(Vertex) == 40);

struct Vec {
  float x, y, z;
};
inline Vec Sub(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec Cross(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline float Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec Norm(Vec a) {
  const float l = std::sqrt(Dot(a, a));
  return {a.x / l, a.y / l, a.z / l};
}

struct Mesh {
  std::vector<Vertex> vertices;
  std::vector<std::uint16_t> indices;

  std::uint16_t Add(Vec p, Vec n, float u, float v) {
    vertices.push_back(Vertex{p.x, p.y, p.z, n.x, n.y, n.z, 0xFFFFFFFF, 0, u, v});
    return static_cast<std::uint16_t>(vertices.size() - 1);
  }
  // A triangle facing the side `outward` points to: wound clockwise seen from
  // there, which the default culling keeps.
  void Triangle(std::uint16_t a, std::uint16_t b, std::uint16_t c, Vec outward) {
    const Vertex &va = vertices[a], &vb = vertices[b], &vc = vertices[c];
    const Vec n = Cross(Sub({vb.x, vb.y, vb.z}, {va.x, va.y, va.z}), Sub({vc.x, vc.y, vc.z}, {va.x, va.y, va.z}));
    if (Dot(n, outward) < 0) std::swap(b, c);
    indices.insert(indices.end(), {a, b, c});
  }
  // A parallelogram origin + s * edge_u + t * edge_v split into n x n cells,
  // facing `normal`, with uv from (u0, v0) to (u1, v1).
  void Grid(Vec origin, Vec edge_u, Vec edge_v, Vec normal, int n, float u0 = 0, float v0 = 0, float u1 = 1,
            float v1 = 1) {
    const auto base = static_cast<std::uint16_t>(vertices.size());
    for (int j = 0; j <= n; ++j)
      for (int i = 0; i <= n; ++i) {
        const float s = float(i) / n, t = float(j) / n;
        Add({origin.x + s * edge_u.x + t * edge_v.x, origin.y + s * edge_u.y + t * edge_v.y,
             origin.z + s * edge_u.z + t * edge_v.z},
            normal, u0 + (u1 - u0) * s, v0 + (v1 - v0) * t);
      }
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) {
        const auto a = static_cast<std::uint16_t>(base + j * (n + 1) + i);
        Triangle(a, static_cast<std::uint16_t>(a + 1), static_cast<std::uint16_t>(a + n + 1), normal);
        Triangle(static_cast<std::uint16_t>(a + 1), static_cast<std::uint16_t>(a + n + 2),
                 static_cast<std::uint16_t>(a + n + 1), normal);
      }
  }
  // An axis-aligned box from lo to hi, each face an n x n grid.
  void Box(Vec lo, Vec hi, int n) {
    const float dx = hi.x - lo.x, dy = hi.y - lo.y, dz = hi.z - lo.z;
    Grid({lo.x, lo.y, lo.z}, {dx, 0, 0}, {0, dy, 0}, {0, 0, -1}, n);
    Grid({lo.x, lo.y, hi.z}, {dx, 0, 0}, {0, dy, 0}, {0, 0, 1}, n);
    Grid({lo.x, lo.y, lo.z}, {0, 0, dz}, {0, dy, 0}, {-1, 0, 0}, n);
    Grid({hi.x, lo.y, lo.z}, {0, 0, dz}, {0, dy, 0}, {1, 0, 0}, n);
    Grid({lo.x, lo.y, lo.z}, {dx, 0, 0}, {0, 0, dz}, {0, -1, 0}, n);
    Grid({lo.x, hi.y, lo.z}, {dx, 0, 0}, {0, 0, dz}, {0, 1, 0}, n);
  }

  plat::D3DStridedData Strided() const {
    plat::D3DStridedData d;
    d.position = {&vertices[0].x, sizeof(Vertex)};
    d.normal = {&vertices[0].nx, sizeof(Vertex)};
    d.diffuse = {&vertices[0].diffuse, sizeof(Vertex)};
    d.specular = {&vertices[0].specular, sizeof(Vertex)};
    d.texCoord = {&vertices[0].u, sizeof(Vertex)};
    return d;
  }
  bool Draw(plat::D3DDevice& device) const {
    return device.DrawIndexedPrimitiveStrided(plat::D3DPrimitiveType::kTriangleList, plat::d3d::kFvfXyzNormalTex1,
                                              Strided(), static_cast<std::uint32_t>(vertices.size()), indices.data(),
                                              static_cast<std::uint32_t>(indices.size()), 0);
  }
};

// Left-handed view from eye towards target.
inline plat::D3DMatrix LookAt(Vec eye, Vec target, Vec up) {
  const Vec f = Norm(Sub(target, eye));
  const Vec r = Norm(Cross(up, f));
  const Vec u = Cross(f, r);
  return {{r.x, u.x, f.x, 0, r.y, u.y, f.y, 0, r.z, u.z, f.z, 0, -Dot(eye, r), -Dot(eye, u), -Dot(eye, f), 1}};
}
// Perspective with z/w from 0 at near to 1 at far; no aspect term, as the
// clip volume carries it.
inline plat::D3DMatrix Perspective(float near_z, float far_z, float fov) {
  const float c = std::cos(fov * 0.5f) / std::sin(fov * 0.5f);
  plat::D3DMatrix m{};
  m.m[0] = c;
  m.m[5] = c;
  m.m[10] = far_z / (far_z - near_z);
  m.m[11] = 1;
  m.m[14] = -far_z / (far_z - near_z) * near_z;
  return m;
}

inline plat::D3DColorValue Color(float r, float g, float b, float a = 1) { return {r, g, b, a}; }

// A device drawing into its own memory, with one viewport over the whole
// target whose clip volume keeps square pixels.
class Bench {
 public:
  Bench(int width, int height, plat::RasterFormat format = plat::RasterFormat::kRgb565,
        plat::DepthFormat depth = plat::DepthFormat::kZ32F)
      : width_(width), height_(height), format_(format) {
    const int bpp = format == plat::RasterFormat::kRgb565 ? 2 : 4;
    color_.assign(static_cast<std::size_t>(width) * height * bpp, 0);
    depth_.assign(static_cast<std::size_t>(width) * height * 4, 0);
    plat::RasterTarget t{color_.data(), width, height, width * bpp, format};
    plat::DepthTarget z{depth_.data(), width, height, width * (depth == plat::DepthFormat::kZ16 ? 2 : 4), depth};
    ok_ = device.SetRenderTarget(t, &z);
    plat::D3DViewport2 v;
    v.width = static_cast<std::uint32_t>(width);
    v.height = static_cast<std::uint32_t>(height);
    const float r = float(height) / float(width);
    v.clipY = r;
    v.clipHeight = 2 * r;
    ok_ = ok_ && viewport.SetViewport2(v) && device.AddViewport(&viewport) && device.SetCurrentViewport(&viewport);
    white_.SetMaterial(plat::D3DMaterial{Color(1, 1, 1), Color(1, 1, 1), {}, {}, 0});
    ok_ = ok_ && device.SetLightState(plat::D3DLightState::kMaterial, white_.GetHandle(device));
  }
  bool ok() const { return ok_; }

  void Camera(Vec eye, Vec target, float near_z = 1, float far_z = 1000, float fov = 0.9f) {
    device.SetTransform(plat::D3DTransformState::kView, LookAt(eye, target, {0, 1, 0}));
    device.SetTransform(plat::D3DTransformState::kProjection, Perspective(near_z, far_z, fov));
  }
  bool Clear(std::uint32_t color) {
    const plat::Rect all{0, 0, width_, height_};
    return viewport.Clear2(&all, 1, plat::d3d::kClearTarget | plat::d3d::kClearZBuffer, color, 1.0f, 0);
  }
  // 0xAARRGGBB of a pixel (16-bit pixels widened by repeating their top bits).
  std::uint32_t Pixel(int x, int y) const {
    if (format_ == plat::RasterFormat::kRgb565) {
      std::uint16_t c;
      std::memcpy(&c, &color_[(static_cast<std::size_t>(y) * width_ + x) * 2], 2);
      const std::uint32_t r = c >> 11, g = (c >> 5) & 63, b = c & 31;
      return 0xFF000000u | ((r << 3 | r >> 2) << 16) | ((g << 2 | g >> 4) << 8) | (b << 3 | b >> 2);
    }
    std::uint32_t c;
    std::memcpy(&c, &color_[(static_cast<std::size_t>(y) * width_ + x) * 4], 4);
    return c | 0xFF000000u;
  }
  std::uint16_t Raw565(int x, int y) const {
    std::uint16_t c;
    std::memcpy(&c, &color_[(static_cast<std::size_t>(y) * width_ + x) * 2], 2);
    return c;
  }
  float Depth(int x, int y) const {
    float z;
    std::memcpy(&z, &depth_[(static_cast<std::size_t>(y) * width_ + x) * 4], 4);
    return z;
  }
  plat::RgbaImage Image() const {
    plat::RgbaImage img;
    img.width = width_;
    img.height = height_;
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x) {
        const std::uint32_t c = Pixel(x, y);
        img.pixels.insert(img.pixels.end(), {std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c), 255});
      }
    return img;
  }
  const std::vector<std::uint8_t>& ColorBytes() const { return color_; }
  const std::vector<std::uint8_t>& DepthBytes() const { return depth_; }
  int width() const { return width_; }
  int height() const { return height_; }

  plat::D3DDevice device;
  plat::D3DViewport viewport;

 private:
  int width_, height_;
  plat::RasterFormat format_;
  std::vector<std::uint8_t> color_, depth_;
  plat::D3DMaterialObject white_;
  bool ok_ = false;
};

}  // namespace d3dtest
