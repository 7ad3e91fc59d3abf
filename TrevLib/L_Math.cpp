/*
 * Builds and applies matrices for placing points in 2D and 3D. Points are row vectors, so in a
 * product a x b the effect of a comes first, and the Build functions append each further step on
 * the right. The Transform functions divide by w, which stays 1 for matrices made here from
 * shifts, turns and scales. 2D points are integers that pass through float and are cut back to
 * integers at the end, while 3D vectors stay float throughout.
 */
#include "TrevLib/L_Math.h"

#include <cfenv>
#include <cmath>
#include <cstring>
#include <utility>

namespace {

// Truncation toward zero; values past the int32 range saturate, NaN gives 0.
std::int32_t TruncateToInt(float v) {
  // NaN is tested first because it fails both comparisons below and would reach the cast, which is
  // undefined for it. The limits are powers of two and so exact as floats; INT32_MAX itself has no
  // exact float.
  if (std::isnan(v)) return 0;
  if (v >= 2147483648.0f) return INT32_MAX;
  if (v <= -2147483648.0f) return INT32_MIN;
  return static_cast<std::int32_t>(v);
}

}  // namespace

// Sets how float results are rounded; the cast in TruncateToInt still cuts toward zero.
void LI_MATH_InitSystem() { std::fesetround(FE_TONEAREST); }

void LE_MATH_Identity2D(LE_MATH_Matrix2D* out) {
  std::memset(out, 0, sizeof *out);
  out->m[0][0] = out->m[1][1] = out->m[2][2] = 1.0f;
}

void LE_MATH_Identity3D(LE_MATH_Matrix3D* out) {
  std::memset(out, 0, sizeof *out);
  out->m[0][0] = out->m[1][1] = out->m[2][2] = out->m[3][3] = 1.0f;
}

void LE_MATH_Translate2D(const LE_MATH_Point2D* point, LE_MATH_Matrix2D* out) {
  LE_MATH_Identity2D(out);
  out->m[2][0] = static_cast<float>(point->x);
  out->m[2][1] = static_cast<float>(point->y);
}

void LE_MATH_Translate3D(const LE_MATH_Vector3D* vector, LE_MATH_Matrix3D* out) {
  LE_MATH_Identity3D(out);
  out->m[3][0] = vector->x;
  out->m[3][1] = vector->y;
  out->m[3][2] = vector->z;
}

// A positive angle turns x toward y: a quarter turn takes (1, 0) to about (0, 1).
void LE_MATH_Rotate2D(float angle, LE_MATH_Matrix2D* out) {
  const float c = std::cos(angle), s = std::sin(angle);
  std::memset(out, 0, sizeof *out);
  out->m[0][0] = out->m[1][1] = c;
  out->m[0][1] = s;
  out->m[1][0] = -s;
  out->m[2][2] = 1.0f;
}

// A turn in the plane of axes i and j (from i toward j): m[i][i] = m[j][j] =
// cos, m[i][j] = sin, m[j][i] = -sin; the third axis and w stay.
static void RotatePlane3D(float angle, int i, int j, LE_MATH_Matrix3D* out) {
  const float c = std::cos(angle), s = std::sin(angle);
  LE_MATH_Identity3D(out);
  out->m[i][i] = out->m[j][j] = c;
  out->m[i][j] = s;
  out->m[j][i] = -s;
}

void LE_MATH_RotateX3D(float angle, LE_MATH_Matrix3D* out) { RotatePlane3D(angle, 1, 2, out); }
// The axes are given as 2, 0 and not 0, 2 to keep the cyclic order x, y, z: a positive quarter
// turn takes z to x. Swapping them would reverse the turn.
void LE_MATH_RotateY3D(float angle, LE_MATH_Matrix3D* out) { RotatePlane3D(angle, 2, 0, out); }
void LE_MATH_RotateZ3D(float angle, LE_MATH_Matrix3D* out) { RotatePlane3D(angle, 0, 1, out); }

void LE_MATH_Scale2D(float s, LE_MATH_Matrix2D* out) { LE_MATH_ScaleXY2D(s, s, out); }

void LE_MATH_ScaleXY2D(float sx, float sy, LE_MATH_Matrix2D* out) {
  std::memset(out, 0, sizeof *out);
  out->m[0][0] = sx;
  out->m[1][1] = sy;
  out->m[2][2] = 1.0f;
}

void LE_MATH_Scale3D(float s, LE_MATH_Matrix3D* out) { LE_MATH_ScaleXYZ3D(s, s, s, out); }

void LE_MATH_ScaleXYZ3D(float sx, float sy, float sz, LE_MATH_Matrix3D* out) {
  std::memset(out, 0, sizeof *out);
  out->m[0][0] = sx;
  out->m[1][1] = sy;
  out->m[2][2] = sz;
  out->m[3][3] = 1.0f;
}

// The product is formed in a local, so out may also be a or b.
template <typename Matrix, int N>
static void Multiply(const Matrix* a, const Matrix* b, Matrix* out) {
  Matrix r;
  for (int i = 0; i < N; ++i)
    for (int j = 0; j < N; ++j) {
      float sum = 0.0f;
      // Row of a times column of b.
      for (int k = 0; k < N; ++k) sum += a->m[i][k] * b->m[k][j];
      r.m[i][j] = sum;
    }
  *out = r;
}

void LE_MATH_Multiply2D(const LE_MATH_Matrix2D* a, const LE_MATH_Matrix2D* b, LE_MATH_Matrix2D* out) {
  Multiply<LE_MATH_Matrix2D, 3>(a, b, out);
}

void LE_MATH_Multiply3D(const LE_MATH_Matrix3D* a, const LE_MATH_Matrix3D* b, LE_MATH_Matrix3D* out) {
  Multiply<LE_MATH_Matrix3D, 4>(a, b, out);
}

int LE_MATH_TransformPoint2D(const LE_MATH_Point2D* in, const LE_MATH_Matrix2D* matrix, LE_MATH_Point2D* out) {
  // Copied before out is written, which is what lets out be in. Integers beyond 2^24 may be
  // rounded here: 16777217 becomes 16777216.
  const float x = static_cast<float>(in->x), y = static_cast<float>(in->y);
  const auto& m = matrix->m;
  const float w = x * m[0][2] + y * m[1][2] + m[2][2];
  if (w == 0.0f) {
    out->x = out->y = 0;
    return 0;
  }
  const float tx = (x * m[0][0] + y * m[1][0] + m[2][0]) / w;
  const float ty = (x * m[0][1] + y * m[1][1] + m[2][1]) / w;
  // Cut toward zero, not rounded: 2.9 gives 2 and -2.9 gives -2.
  out->x = TruncateToInt(tx);
  out->y = TruncateToInt(ty);
  return 1;
}

void LE_MATH_TransformPoint3D(const LE_MATH_Vector3D* in, const LE_MATH_Matrix3D* matrix, LE_MATH_Vector3D* out) {
  const float x = in->x, y = in->y, z = in->z;
  const auto& m = matrix->m;
  const float w = x * m[0][3] + y * m[1][3] + z * m[2][3] + m[3][3];
  if (w == 0.0f) {
    *out = {0.0f, 0.0f, 0.0f};
    return;
  }
  float r[3];
  for (int c = 0; c < 3; ++c) r[c] = (x * m[0][c] + y * m[1][c] + z * m[2][c] + m[3][c]) / w;
  *out = {r[0], r[1], r[2]};
}

// Gauss-Jordan elimination: the row steps that turn the copy a into the identity turn out from the
// identity into the inverse. Because the copy is taken first, out may be matrix. On a 0 return out
// holds a half-finished result and must not be used.
int LE_MATH_Invert2D(const LE_MATH_Matrix2D* matrix, LE_MATH_Matrix2D* out) {
  LE_MATH_Matrix2D a = *matrix;
  LE_MATH_Identity2D(out);
  for (int c = 0; c < 3; ++c) {
    int pivot = c;
    // Takes the largest remaining entry of the column as pivot, which limits rounding errors and
    // gets past a zero on the diagonal.
    for (int r = c + 1; r < 3; ++r)
      if (std::fabs(a.m[r][c]) > std::fabs(a.m[pivot][c])) pivot = r;
    if (pivot != c)
      for (int k = 0; k < 3; ++k) {
        std::swap(a.m[pivot][k], a.m[c][k]);
        std::swap(out->m[pivot][k], out->m[c][k]);
      }
    const float p = a.m[c][c];
    // The largest candidate is zero, so the column has no pivot and the matrix has no inverse.
    if (p == 0.0f) return 0;
    for (int k = 0; k < 3; ++k) {
      a.m[c][k] /= p;
      out->m[c][k] /= p;
    }
    for (int r = 0; r < 3; ++r) {
      // Kept in a local because the loop below overwrites a.m[r][c] while f is still needed.
      const float f = a.m[r][c];
      if (r == c || f == 0.0f) continue;
      for (int k = 0; k < 3; ++k) {
        a.m[r][k] -= f * a.m[c][k];
        out->m[r][k] -= f * out->m[c][k];
      }
    }
  }
  return 1;
}

int LE_MATH_Normalize(const LE_MATH_Vector3D* in, LE_MATH_Vector3D* out) {
  const float length = LE_MATH_Length(in);
  // A zero vector has no direction; out is left unchanged.
  if (length == 0.0f) return 0;
  *out = {in->x / length, in->y / length, in->z / length};
  return 1;
}

// The result is complete before it is stored, so out may be a or b. The order matters: x cross y
// gives +z, y cross x gives -z. The return value is 1 for any input.
int LE_MATH_CrossProduct(const LE_MATH_Vector3D* a, const LE_MATH_Vector3D* b, LE_MATH_Vector3D* out) {
  *out = {a->y * b->z - a->z * b->y, a->z * b->x - a->x * b->z, a->x * b->y - a->y * b->x};
  return 1;
}

float LE_MATH_Length(const LE_MATH_Vector3D* vector) {
  return std::sqrt(vector->x * vector->x + vector->y * vector->y + vector->z * vector->z);
}

// Moves origin to zero, then scales, turns and moves to position. With origin (10, 10), scale 2,
// no turn and position (100, 50), the point (15, 10) becomes (5, 0), then (10, 0), then (110, 50).
void LE_MATH_Build2DTransform(const LE_MATH_Point2D* origin, float sx, float sy, float angle,
                              const LE_MATH_Point2D* position, LE_MATH_Matrix2D* out) {
  // Negated as floats: the most negative integer has no integer negation.
  LE_MATH_Identity2D(out);
  out->m[2][0] = -static_cast<float>(origin->x);
  out->m[2][1] = -static_cast<float>(origin->y);
  LE_MATH_Matrix2D step;
  // Two zero scales mean no scaling; a single zero is applied and flattens that axis.
  if (sx != 0.0f || sy != 0.0f) {
    LE_MATH_ScaleXY2D(sx, sy, &step);
    LE_MATH_Multiply2D(out, &step, out);
  }
  if (angle != 0.0f) {
    LE_MATH_Rotate2D(angle, &step);
    LE_MATH_Multiply2D(out, &step, out);
  }
  if (position->x != 0 || position->y != 0) {
    LE_MATH_Translate2D(position, &step);
    LE_MATH_Multiply2D(out, &step, out);
  }
}

void LE_MATH_Build3DTransform(const LE_MATH_Vector3D* origin, float sx, float sy, float sz, float angle_y,
                              float angle_x, float angle_z, const LE_MATH_Vector3D* position, LE_MATH_Matrix3D* out) {
  const LE_MATH_Vector3D minus_origin = {-origin->x, -origin->y, -origin->z};
  LE_MATH_Translate3D(&minus_origin, out);
  LE_MATH_Matrix3D step;
  if (sx != 0.0f || sy != 0.0f || sz != 0.0f) {
    LE_MATH_ScaleXYZ3D(sx, sy, sz, &step);
    LE_MATH_Multiply3D(out, &step, out);
  }
  // The turns are applied in the order z, x, y, unlike the parameter order. Turns about different
  // axes do not commute, so reordering these blocks changes the result.
  if (angle_z != 0.0f) {
    LE_MATH_RotateZ3D(angle_z, &step);
    LE_MATH_Multiply3D(out, &step, out);
  }
  if (angle_x != 0.0f) {
    LE_MATH_RotateX3D(angle_x, &step);
    LE_MATH_Multiply3D(out, &step, out);
  }
  if (angle_y != 0.0f) {
    LE_MATH_RotateY3D(angle_y, &step);
    LE_MATH_Multiply3D(out, &step, out);
  }
  if (position->x != 0.0f || position->y != 0.0f || position->z != 0.0f) {
    LE_MATH_Translate3D(position, &step);
    LE_MATH_Multiply3D(out, &step, out);
  }
}
