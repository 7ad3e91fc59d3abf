#include "PC3D/Matrix.h"

#include <cmath>
#include <cstring>

bool SameMatrix(const Matrix4& a, const Matrix4& b) { return std::memcmp(a.m, b.m, sizeof a.m) == 0; }

Matrix4 Translation(float x, float y, float z) {
  Matrix4 m = Matrix4::Identity();
  m.m[12] = x, m.m[13] = y, m.m[14] = z;
  return m;
}

namespace {
bool Normalise(Vector3& v) {
  const float l = std::sqrt(Dot(v, v));
  if (!(l > 1e-6f)) return false;
  v = v * (1.0f / l);
  return true;
}
}  // namespace

Matrix4 MakeViewMatrix(Vector3 eye, Vector3 target, Vector3 up) {
  Vector3 f = target - eye;
  if (!Normalise(f)) return Matrix4::Identity();
  Vector3 y = up - f * Dot(f, up);
  if (!Normalise(y)) {
    const Vector3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    Vector3 best = axes[0];
    for (const Vector3& a : axes)
      if (std::fabs(Dot(a, f)) < std::fabs(Dot(best, f))) best = a;
    y = best - f * Dot(f, best);
    Normalise(y);
  }
  const Vector3 x = Cross(y, f);
  return {{x.x, y.x, f.x, 0, x.y, y.y, f.y, 0, x.z, y.z, f.z, 0, -Dot(eye, x), -Dot(eye, y), -Dot(eye, f), 1}};
}

Matrix4 MakeProjection(float near_z, float far_z, float fov) {
  const float c = std::cos(fov * 0.5f) / std::sin(fov * 0.5f);
  Matrix4 m{};
  m.m[0] = c;
  m.m[5] = c;
  m.m[10] = far_z / (far_z - near_z);
  m.m[11] = 1;
  m.m[14] = -far_z / (far_z - near_z) * near_z;
  return m;
}
