// Vectors and 4 x 4 matrices of the 3D layer: row vectors, translation in
// elements 12-14, "a then b" is a * b.
#pragma once
#include "platform/d3d_device.h"

struct Vector3 {
  float x = 0, y = 0, z = 0;
};
inline Vector3 operator-(Vector3 a, Vector3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vector3 operator*(Vector3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vector3 Cross(Vector3 a, Vector3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

using Matrix4 = plat::D3DMatrix;

bool SameMatrix(const Matrix4& a, const Matrix4& b);  // bit for bit
Matrix4 Translation(float x, float y, float z);
// A left-handed view from eye towards target: view z is the distance in
// front of the camera. The identity when eye and target meet; an up along the
// line of sight is replaced by the world axis least along it.
Matrix4 MakeViewMatrix(Vector3 eye, Vector3 target, Vector3 up);
// Perspective of the given full vertical angle, view z near..far to 0..1; the
// viewport's clip volume carries the aspect.
Matrix4 MakeProjection(float near_z, float far_z, float fov);
