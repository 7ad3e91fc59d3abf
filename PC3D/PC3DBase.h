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
    if (n > capacity) {
      int new_capacity = n;
      if (data) {
        int increment = growStep;
        if (increment <= 0) increment = count / 8 < 4 ? 4 : count / 8 > 1024 ? 1024 : count / 8;
        const long long wanted = static_cast<long long>(capacity) + increment;
        new_capacity = n > wanted ? n : wanted > 0x7FFFFFFF ? n : static_cast<int>(wanted);
      }
      if (!Reserve(new_capacity)) return false;
    }
    if (n > count) std::memset(static_cast<void*>(data + count), 0, sizeof(T) * static_cast<std::size_t>(n - count));
    count = n;
    return true;
  }
  // Room for n elements, the count and the elements kept; false, leaving
  // the array as it was, when it cannot be allocated.
  bool Reserve(int n) {
    if (n <= capacity) return true;
    T* fresh = Allocate(n);
    if (!fresh) return false;
    if (count > 0) std::memcpy(static_cast<void*>(fresh), data, sizeof(T) * static_cast<std::size_t>(count));
    PC3DHeapFree(data);
    data = fresh;
    capacity = n;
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

// A growable list of pointers to objects it does not own; the owner deletes
// them. Capacity grows by growStep (8 for a scene's and a viewport's lists, 4
// for a frame's children) and never shrinks; removal keeps the order.
template <typename T>
class PtrList : public GrowArray<T*> {
 public:
  static constexpr std::uint32_t kAbsent = 0xFFFF;

  explicit PtrList(int step) { this->growStep = step; }

  int GetGrowStep() const { return this->growStep; }
  T* operator[](int i) const { return this->data[i]; }
  T* const* begin() const { return this->data; }
  T* const* end() const { return this->data + this->count; }

  // A full list grows by the shortfall rounded up to the grow step (with
  // step 8: 8, 16, 24, ...). False, leaving the list as it was, when the
  // array cannot grow.
  bool Append(T* item) {
    const int old_capacity = this->capacity;
    const int step = this->growStep;
    if (step <= 0) {
      if (!GrowArray<T*>::Append(item)) return false;
    } else {
      const long long shortfall = static_cast<long long>(this->count) + 1 - old_capacity;
      if (shortfall > 0) {
        const long long wanted = old_capacity + (shortfall + step - 1) / step * step;
        if (wanted > 0x7FFFFFFF || !this->Reserve(static_cast<int>(wanted))) return false;
      }
      this->data[this->count++] = item;
    }
    if (this->capacity != old_capacity) OnResize(old_capacity, this->capacity);
    return true;
  }
  // The first occurrence; nothing when absent.
  void Remove(T* item) {
    const std::uint32_t i = Find(item);
    if (i != kAbsent) RemoveAt(i, false);
  }
  // Nothing for an index at or beyond the capacity; one at or beyond the
  // count only reports the resize.
  void RemoveAt(std::uint32_t index, bool notify) {
    if (index >= static_cast<std::uint32_t>(this->capacity)) return;
    const int i = static_cast<int>(index);
    if (i >= this->count) {
      OnResize(i, i + 1);
      return;
    }
    if (notify) OnRemove(this->data[i]);
    for (int j = i + 1; j < this->count; ++j) this->data[j - 1] = this->data[j];
    --this->count;
    OnResize(this->count, this->count + 1);
  }
  // The index of the first occurrence, or kAbsent.
  virtual std::uint32_t Find(const T* item) const {
    for (int i = 0; i < this->count; ++i)
      if (this->data[i] == item) return static_cast<std::uint32_t>(i);
    return kAbsent;
  }

 protected:
  virtual void OnResize(int /*old_size*/, int /*new_size*/) {}
  virtual void OnRemove(T* /*item*/) {}
};

// Vectors and matrices: row vectors multiplied on the left, translation in
// elements 12-14; applying A then B is A x B.
struct Vector3 {
  float x = 0, y = 0, z = 0;
  Vector3() = default;
  Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
  Vector3& operator-=(const Vector3& b) {
    x -= b.x, y -= b.y, z -= b.z;
    return *this;
  }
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
