// The 3D layer's heap and its vector and matrix maths.
#include "PC3D/PC3DBase.h"

#include <cmath>
#include <mutex>

#include "TrevLib/L_Math.h"
#include "platform/heap.h"

namespace {
constexpr std::size_t kInitialHeap = 0x40000;

struct HeapHolder {
  std::mutex mutex;
  plat::Heap heap = nullptr;
};
// A function-local static is built at its first use, so the heap can already serve allocations
// made while other files' globals are being constructed.
HeapHolder& Holder() {
  static HeapHolder h;
  return h;
}
plat::Heap Heap() {
  HeapHolder& h = Holder();
  std::lock_guard<std::mutex> lock(h.mutex);
  // Made on the first request, under the lock, so two threads asking at once get one heap. While
  // the handle is null, the next call tries again.
  if (!h.heap) h.heap = plat::HeapCreate(kInitialHeap, 0);
  return h.heap;
}

// Copies the bytes as they lie, so both types must hold 16 floats in the same order.
LE_MATH_Matrix3D ToEngine(const Matrix4& m) {
  LE_MATH_Matrix3D out;
  std::memcpy(out.m, m.e, sizeof m.e);
  return out;
}
}  // namespace

// A request for 0 bytes asks the heap for 1.
void* PC3DHeapAlloc(std::size_t bytes) { return plat::HeapAlloc(Heap(), bytes ? bytes : 1); }
void PC3DHeapFree(void* block) {
  if (block) plat::HeapFree(Heap(), block);
}
std::size_t PC3DHeapBytes() { return plat::HeapBytes(Heap()); }

void* PC3DObject::operator new(std::size_t bytes) {
  void* p = PC3DHeapAlloc(bytes);
  // A plain operator new must throw and not return null, as the new expression would construct on
  // the result unchecked.
  if (!p) throw std::bad_alloc();
  return p;
}
void PC3DObject::operator delete(void* block) { PC3DHeapFree(block); }

// Vectors.

float Vector3::Magnitude() const { return std::sqrt(SquareMagnitude()); }
Vector3 Vector3::Normalize() const {
  const float m = Magnitude();
  // The test is also false for NaN, so a vector with a NaN length gives the zero vector and not
  // NaN components.
  return m > 0 ? *this / m : Vector3{};
}
Vector3 operator+(const Vector3& a, const Vector3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vector3 operator-(const Vector3& a, const Vector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vector3 operator*(float s, const Vector3& v) { return {s * v.x, s * v.y, s * v.z}; }
Vector3 operator*(const Vector3& v, float s) { return s * v; }
Vector3 operator/(const Vector3& v, float s) { return {v.x / s, v.y / s, v.z / s}; }
int operator==(const Vector3& a, const Vector3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
float Dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// X cross Y gives Z: (1,0,0) and (0,1,0) yield (0,0,1). Swapping the operands flips the sign,
// which matters to the axis order below.
Vector3 Cross(const Vector3& a, const Vector3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Matrices.

const Matrix4 identityMatrix = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
const Matrix4 zeroMatrix = {};
float projectionCotangent = 0;

Matrix4& Matrix4::Multiply(Matrix4& destination, const Matrix4& other) const {
  // The engine's product, which forms it aside, so either operand may be the destination.
  const LE_MATH_Matrix3D a = ToEngine(*this), b = ToEngine(other);
  LE_MATH_Matrix3D out;
  LE_MATH_Multiply3D(&a, &b, &out);
  std::memcpy(destination.e, out.m, sizeof destination.e);
  return destination;
}

// Maps depth to 0..1 after the divide by w, which is the view z: at z = near, q * near - q * near
// = 0; at z = far, q * (far - near) / far = 1. The planes must differ and fov, in radians, must
// not be 0. An aspect below 1 widens the horizontal view.
void Matrix4::SetProjection(float near_plane, float far_plane, float fov, float aspect) {
  *this = zeroMatrix;
  const float c = std::cos(fov * 0.5f) / std::sin(fov * 0.5f);
  projectionCotangent = c;
  const float q = far_plane / (far_plane - near_plane);
  e[0] = aspect * c;
  e[5] = c;
  e[10] = q;
  e[11] = 1.0f;
  e[14] = -q * near_plane;
}

// Scales the first three columns, translation row included, so the scaling acts after the
// transform already held.
void Matrix4::Scale(float x, float y, float z) {
  for (int row = 0; row < 4; ++row) {
    e[row * 4 + 0] *= x;
    e[row * 4 + 1] *= y;
    e[row * 4 + 2] *= z;
  }
}

namespace {
// The up vector made perpendicular to n (unit); one parallel to n is replaced.
Vector3 PerpendicularUp(const Vector3& n, const Vector3& up) {
  // Takes away the part of up along n. With n (0,0.6,0.8) and up (0,1,0) the dot is 0.6, leaving
  // (0,0.64,-0.48), which normalises to (0,0.8,-0.6).
  Vector3 u = up - Dot(up, n) * n;
  if (u.x == 0 && u.y == 0 && u.z == 0) {
    // For n (0,1,0) the replacement is (0,1,10), which ends as (0,0,1). Any n with an x or z part
    // leans on +Y instead.
    const Vector3 replacement = (n.x != 0 || n.z != 0) ? n + Vector3{0, 10, 0} : n + Vector3{0, 0, 10};
    u = replacement - Dot(replacement, n) * n;
  }
  const double length = std::sqrt(static_cast<double>(u.x) * u.x + static_cast<double>(u.y) * u.y +
                                  static_cast<double>(u.z) * u.z);
  return length > 0 ? u / static_cast<float>(length) : Vector3{};
}
}  // namespace

void MakeViewMatrix(Matrix4& destination, const Vector3& eye, const Vector3& target, const Vector3& up, float) {
  destination = identityMatrix;
  const Vector3 d = target - eye;
  const float length = std::sqrt(Dot(d, d));
  // An eye on its target has no viewing direction; the identity set above stays.
  if (length <= 1e-6f) return;
  const Vector3 f = d / length;
  const Vector3 y = PerpendicularUp(f, up);
  const Vector3 x = Cross(y, f);
  // The axes go into columns, so a row vector times the matrix yields its dot product with each
  // axis.
  destination.e[0] = x.x;
  destination.e[4] = x.y;
  destination.e[8] = x.z;
  destination.e[1] = y.x;
  destination.e[5] = y.y;
  destination.e[9] = y.z;
  destination.e[2] = f.x;
  destination.e[6] = f.y;
  destination.e[10] = f.z;
  // Moves the eye to the origin. An eye at (0,0,-320) looking along +Z gives e[14] = 320, the
  // depth of the world's origin.
  destination.e[12] = -Dot(eye, x);
  destination.e[13] = -Dot(eye, y);
  destination.e[14] = -Dot(eye, f);
}

void MakeOrientation(Matrix4& destination, const Vector3& direction, const Vector3& up) {
  const double length = std::sqrt(static_cast<double>(direction.x) * direction.x +
                                  static_cast<double>(direction.y) * direction.y +
                                  static_cast<double>(direction.z) * direction.z);
  destination = identityMatrix;
  if (length == 0) return;
  const Vector3 n = direction / static_cast<float>(length);
  const Vector3 u = PerpendicularUp(n, up);
  const Vector3 r = Cross(u, n);
  // Rows here, not columns as in the view matrix: this one turns local axes into world ones, and
  // (0,0,1) comes out as n.
  const float rows[3][3] = {{r.x, r.y, r.z}, {u.x, u.y, u.z}, {n.x, n.y, n.z}};
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) destination.e[row * 4 + col] = rows[row][col];
}

int InvertMatrix(Matrix4& destination, const Matrix4& source) {
  // The left half starts as the source and the right half as the identity; the steps that reduce
  // the left to the identity turn the right into the inverse.
  double a[4][8];
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 8; ++c) a[r][c] = c < 4 ? source.e[r * 4 + c] : (c - 4 == r ? 1.0 : 0.0);
  for (int col = 0; col < 4; ++col) {
    // The largest remaining entry of the column becomes the pivot, which avoids dividing by zero
    // and limits rounding error.
    int pivot = col;
    for (int r = col + 1; r < 4; ++r)
      if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
    if (std::fabs(a[pivot][col]) < 1e-12) return 0;
    if (pivot != col)
      for (int c = 0; c < 8; ++c) std::swap(a[pivot][c], a[col][c]);
    // Kept aside because the loop overwrites a[col][col] itself; f below is saved for the same
    // reason.
    const double p = a[col][col];
    for (int c = 0; c < 8; ++c) a[col][c] /= p;
    for (int r = 0; r < 4; ++r) {
      if (r == col || a[r][col] == 0) continue;
      const double f = a[r][col];
      for (int c = 0; c < 8; ++c) a[r][c] -= f * a[col][c];
    }
  }
  // Written only once elimination has succeeded, so destination may also be the source.
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) destination.e[r * 4 + c] = static_cast<float>(a[r][c + 4]);
  return 1;
}
