/*
 * Wraps the layer's matrix routines so that they return results by value, and copies a matrix
 * unchanged into the device's form.
 */
#include "PC3D/Matrix.h"

#include <cstring>

plat::D3DMatrix ToDevice(const Matrix4& m) {
  plat::D3DMatrix d;
  std::memcpy(d.m, m.e, sizeof d.m);
  return d;
}

// Because the bits are compared, 0.0 and -0.0 count as different.
bool SameMatrix(const Matrix4& a, const Matrix4& b) { return std::memcmp(a.e, b.e, sizeof a.e) == 0; }

Matrix4 Product(const Matrix4& a, const Matrix4& b) {
  Matrix4 out;
  a.Multiply(out, b);
  return out;
}

Matrix4 Translation(float x, float y, float z) {
  Matrix4 m = identityMatrix;
  m.e[12] = x, m.e[13] = y, m.e[14] = z;
  return m;
}

Matrix4 ViewMatrix(const Vector3& eye, const Vector3& target, const Vector3& up) {
  Matrix4 m;
  MakeViewMatrix(m, eye, target, up, 0);
  return m;
}

Matrix4 ProjectionMatrix(float near_z, float far_z, float fov) {
  Matrix4 m;
  m.SetProjection(near_z, far_z, fov, 1.0f);
  return m;
}
