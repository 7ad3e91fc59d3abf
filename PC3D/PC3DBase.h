// The 3D layer's heap, growable arrays and maths.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

// The 3D layer's private heap. Records of the layer are made on it through
// PC3DObject's operator new; GrowArray keeps its elements there.
void* PC3DHeapAlloc(std::size_t bytes);
void PC3DHeapFree(void* block);
// Bytes in live blocks of the heap (tests check that a shut-down frees all).
std::size_t PC3DHeapBytes();

struct PC3DObject {
  static void* operator new(std::size_t bytes);
  static void operator delete(void* block);
};

// A growable array of plain elements. Growth: by growStep, or when that is 0
// by count / 8 kept within 4..1024, or to the size asked for when that is
// larger. New elements up to the count are zeroed; shrinking keeps the memory.
template <typename T>
class GrowArray {
  static_assert(std::is_trivially_copyable_v<T>, "GrowArray holds plain elements");

 public:
  GrowArray() = default;
  GrowArray(const GrowArray&) = delete;
  GrowArray& operator=(const GrowArray&) = delete;
  virtual ~GrowArray() { PC3DHeapFree(data); }

  // False, leaving the array as it was, for a negative size or one that
  // cannot be allocated.
  bool SetSize(int n, int step) {
    if (step != -1) growStep = step;
    if (n < 0) return false;
    if (n == 0) {
      PC3DHeapFree(data);
      data = nullptr;
      count = capacity = 0;
      return true;
    }
    if (!data) {
      T* fresh = Allocate(n);
      if (!fresh) return false;
      std::memset(static_cast<void*>(fresh), 0, sizeof(T) * static_cast<std::size_t>(n));
      data = fresh;
      count = capacity = n;
      return true;
    }
    if (n <= capacity) {
      if (n > count) std::memset(static_cast<void*>(data + count), 0, sizeof(T) * static_cast<std::size_t>(n - count));
      count = n;
      return true;
    }
    int increment = growStep;
    if (increment <= 0) increment = count / 8 < 4 ? 4 : count / 8 > 1024 ? 1024 : count / 8;
    const long long wanted = static_cast<long long>(capacity) + increment;
    const int new_capacity = n > wanted ? n : wanted > 0x7FFFFFFF ? n : static_cast<int>(wanted);
    T* fresh = Allocate(new_capacity);
    if (!fresh) return false;
    std::memcpy(static_cast<void*>(fresh), data, sizeof(T) * static_cast<std::size_t>(count));
    std::memset(static_cast<void*>(fresh + count), 0, sizeof(T) * static_cast<std::size_t>(n - count));
    PC3DHeapFree(data);
    data = fresh;
    count = n;
    capacity = new_capacity;
    return true;
  }
  // count + 1 with the grow step kept; the new element is zeroed.
  bool Append(const T& value) {
    if (!SetSize(count + 1, -1)) return false;
    data[count - 1] = value;
    return true;
  }
  int GetCount() const { return count; }
  T* At(int i) { return data + i; }
  const T* At(int i) const { return data + i; }

  T* data = nullptr;
  int count = 0;
  int capacity = 0;
  int growStep = 0;

 private:
  static T* Allocate(int n) {
    if (static_cast<std::size_t>(n) > (static_cast<std::size_t>(1) << 31) / sizeof(T)) return nullptr;
    return static_cast<T*>(PC3DHeapAlloc(sizeof(T) * static_cast<std::size_t>(n)));
  }
};

// Vectors and matrices: row vectors multiplied on the left, translation in
// elements 12-14; applying A then B is A x B.
struct Vector3 {
  float x = 0, y = 0, z = 0;
  Vector3() = default;
  Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
  float SquareMagnitude() const { return x * x + y * y + z * z; }
  float Magnitude() const;
  // The zero vector stays zero.
  Vector3 Normalize() const;
};
Vector3 operator+(const Vector3& a, const Vector3& b);
Vector3 operator-(const Vector3& a, const Vector3& b);
Vector3 operator*(float s, const Vector3& v);
Vector3 operator*(const Vector3& v, float s);
Vector3 operator/(const Vector3& v, float s);
int operator==(const Vector3& a, const Vector3& b);
float Dot(const Vector3& a, const Vector3& b);
Vector3 Cross(const Vector3& a, const Vector3& b);

struct Matrix4 {
  float e[16] = {};
  // destination = this x other; destination may be either operand.
  Matrix4& Multiply(Matrix4& destination, const Matrix4& other) const;
  void SetProjection(float near_plane, float far_plane, float fov, float aspect);
  void Scale(float x, float y, float z);
};
extern const Matrix4 identityMatrix;
extern const Matrix4 zeroMatrix;
// The cotangent of half the field of view of the last SetProjection.
extern float projectionCotangent;

// The look-at matrix (left-handed view space). An up vector parallel to the
// viewing direction takes the replacement MakeOrientation uses.
void MakeViewMatrix(Matrix4& destination, const Vector3& eye, const Vector3& target, const Vector3& up, float roll);
// Rows right, up and forward of a rotation.
void MakeOrientation(Matrix4& destination, const Vector3& direction, const Vector3& up);
// The inverse by Gauss-Jordan elimination; 0 (destination untouched) for a singular matrix.
int InvertMatrix(Matrix4& destination, const Matrix4& source);
