// Matrices, vectors and placement transforms.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdint>

#include "TrevLib/L_Math.h"

namespace {

// Pushes points through the matrix routines and compares the results with values worked out by
// hand or in double precision. Points act as row vectors on the left of the matrix, so the last
// row holds the translation and the last column yields w, by which the result is divided. The 2D
// point transform works on integers and truncates, so the 2D builder is also checked by
// multiplying out its matrix in floating point. The tests share only constants and one reference
// helper, and can run in any order.
constexpr float kPi = 3.14159265f;
constexpr double kTolerance = 1e-4;

TEST(Math, TransformPoint2D) {
  struct Case {
    const char* what;
    LE_MATH_Matrix2D matrix;
    LE_MATH_Point2D in, expected;
    int result;
  };
  LE_MATH_Matrix2D translate, no_w, scale, projective, rotate;
  LE_MATH_Point2D by = {5, -5};
  LE_MATH_Translate2D(&by, &translate);
  // w is x * m[0][2] + y * m[1][2] + m[2][2], so clearing the last entry of an identity makes w 0
  // for every point. The transform then returns 0 and writes 0, 0.
  LE_MATH_Identity2D(&no_w);
  no_w.m[2][2] = 0.0f;  // column 2 all 0
  LE_MATH_ScaleXY2D(0.1f, 0.25f, &scale);
  LE_MATH_Identity2D(&projective);
  // Makes w 2 for every point: 10, 21 becomes 5, 10.5, truncated to 5, 10.
  projective.m[2][2] = 2.0f;
  LE_MATH_Rotate2D(kPi / 2, &rotate);
  const Case cases[] = {
      {"translate", translate, {10, 20}, {15, 15}, 1},         {"w is 0", no_w, {10, 20}, {0, 0}, 0},
      {"truncation toward zero", scale, {-7, 10}, {0, 2}, 1},   // -0.7 -> 0, 2.5 -> 2
      {"negative truncation", scale, {-17, -10}, {-1, -2}, 1},  // -1.7 -> -1, -2.5 -> -2
      {"divided by w", projective, {10, 21}, {5, 10}, 1},      {"quarter turn", rotate, {10, 0}, {0, 10}, 1},
  };
  for (const Case& c : cases) {
    // No row expects 99, so an output left unwritten shows up, also in the row that returns 0.
    LE_MATH_Point2D out = {99, 99};
    EXPECT_EQ(LE_MATH_TransformPoint2D(&c.in, &c.matrix, &out), c.result) << c.what;
    EXPECT_EQ(out.x, c.expected.x) << c.what;
    EXPECT_EQ(out.y, c.expected.y) << c.what;
  }
}

TEST(Math, RotationsTurnTheWayTheirMatricesSay) {
  struct Case {
    const char* what;
    void (*rotate)(float, LE_MATH_Matrix3D*);
    LE_MATH_Vector3D in, expected;
  };
  // Each row turns one axis onto the next by a positive quarter turn, which fixes the sign. A
  // transposed z matrix would give 0, -1, 0 in the first row.
  const Case cases[] = {
      {"z turns x into y", LE_MATH_RotateZ3D, {1, 0, 0}, {0, 1, 0}},
      {"x turns y into z", LE_MATH_RotateX3D, {0, 1, 0}, {0, 0, 1}},
      {"y turns z into x", LE_MATH_RotateY3D, {0, 0, 1}, {1, 0, 0}},
  };
  for (const Case& c : cases) {
    LE_MATH_Matrix3D m;
    c.rotate(kPi / 2, &m);
    LE_MATH_Vector3D out;
    LE_MATH_TransformPoint3D(&c.in, &m, &out);
    EXPECT_NEAR(out.x, c.expected.x, kTolerance) << c.what;
    EXPECT_NEAR(out.y, c.expected.y, kTolerance) << c.what;
    EXPECT_NEAR(out.z, c.expected.z, kTolerance) << c.what;
  }
  LE_MATH_Matrix3D zero_w;
  LE_MATH_Identity3D(&zero_w);
  zero_w.m[3][3] = 0.0f;
  LE_MATH_Vector3D v = {1, 2, 3};
  // Input and output are the same vector. With w at 0 the old 1, 2, 3 must be replaced by zeros,
  // not kept or divided into infinities.
  LE_MATH_TransformPoint3D(&v, &zero_w, &v);
  EXPECT_EQ(v.x, 0.0f);
  EXPECT_EQ(v.y, 0.0f);
  EXPECT_EQ(v.z, 0.0f);
}

// A point through the 2D placement, step by step in double precision.
void Place2D(double x, double y, double ox, double oy, double sx, double sy, double a, double px, double py, double* rx,
             double* ry) {
  x -= ox, y -= oy;
  // Scaling is skipped only when both factors are 0; a single 0 still flattens its axis.
  if (sx != 0 || sy != 0) x *= sx, y *= sy;
  const double tx = x * std::cos(a) - y * std::sin(a), ty = x * std::sin(a) + y * std::cos(a);
  *rx = tx + px, *ry = ty + py;
}

TEST(Math, Build2DTransform) {
  struct Case {
    LE_MATH_Point2D origin;
    float sx, sy, angle;
    LE_MATH_Point2D position;
  };
  // The third row has unequal scales and a turn together, so swapping those two steps would change
  // its result.
  const Case cases[] = {
      {{10, 10}, 0, 0, 0, {0, 0}},  // no scale, no turn: only moved by minus the origin
      {{10, 10}, 2, 3, 0, {0, 0}},
      {{-4, 7}, 2, 0.5f, 0.6f, {100, 50}},
      {{0, 0}, 1, 1, -1.2f, {-30, 8}},
  };
  for (const Case& c : cases) {
    LE_MATH_Matrix2D m;
    LE_MATH_Build2DTransform(&c.origin, c.sx, c.sy, c.angle, &c.position, &m);
    // Three points that are not on one line determine an affine map completely, so agreement on
    // them covers every other point.
    for (const auto& p : {std::pair{0.0, 0.0}, std::pair{15.0, 30.0}, std::pair{-3.0, 11.0}}) {
      double ex, ey;
      Place2D(p.first, p.second, c.origin.x, c.origin.y, c.sx, c.sy, c.angle, c.position.x, c.position.y, &ex, &ey);
      // Multiplied out here because the integer transform would truncate away small differences.
      const double w = p.first * m.m[0][2] + p.second * m.m[1][2] + m.m[2][2];
      EXPECT_NEAR((p.first * m.m[0][0] + p.second * m.m[1][0] + m.m[2][0]) / w, ex, kTolerance);
      EXPECT_NEAR((p.first * m.m[0][1] + p.second * m.m[1][1] + m.m[2][1]) / w, ey, kTolerance);
    }
  }
  LE_MATH_Matrix2D m;
  LE_MATH_Point2D origin = {10, 10}, none = {0, 0}, in = {0, 0}, out;
  LE_MATH_Build2DTransform(&origin, 0, 0, 0, &none, &m);
  LE_MATH_TransformPoint2D(&in, &m, &out);
  EXPECT_EQ(out.x, -10);
  EXPECT_EQ(out.y, -10);
}

TEST(Math, Build3DTransformScalesThenTurnsZXYThenMoves) {
  const LE_MATH_Vector3D origin = {1, -2, 0.5f}, position = {10, 20, -30};
  const float sx = 2, sy = 3, sz = 0.5f, ay = 0.3f, ax = 0.5f, az = 0.7f;
  LE_MATH_Matrix3D m;
  // The angles are passed in the order y, x, z but applied in the order z, x, y. Three different
  // angles and scales make a mixed-up order visible.
  LE_MATH_Build3DTransform(&origin, sx, sy, sz, ay, ax, az, &position, &m);

  const LE_MATH_Vector3D in = {1, 2, 3};
  double x = (in.x - origin.x) * sx, y = (in.y - origin.y) * sy, z = (in.z - origin.z) * sz, t;
  // t keeps the new x until y has been computed from the old one; the next two lines do the same
  // for their axes.
  t = x * std::cos(az) - y * std::sin(az), y = x * std::sin(az) + y * std::cos(az), x = t;   // about z
  t = y * std::cos(ax) - z * std::sin(ax), z = y * std::sin(ax) + z * std::cos(ax), y = t;   // about x
  t = x * std::cos(ay) + z * std::sin(ay), z = -x * std::sin(ay) + z * std::cos(ay), x = t;  // about y
  x += position.x, y += position.y, z += position.z;

  LE_MATH_Vector3D out;
  LE_MATH_TransformPoint3D(&in, &m, &out);
  EXPECT_NEAR(out.x, x, kTolerance);
  EXPECT_NEAR(out.y, y, kTolerance);
  EXPECT_NEAR(out.z, z, kTolerance);

  // A zero scale is left out rather than flattening.
  LE_MATH_Vector3D none = {0, 0, 0};
  LE_MATH_Build3DTransform(&origin, 0, 0, 0, 0, 0, 0, &none, &m);
  LE_MATH_TransformPoint3D(&in, &m, &out);
  // Only the origin is subtracted: 1 - 1 = 0, 2 + 2 = 4 and 3 - 0.5 = 2.5.
  EXPECT_FLOAT_EQ(out.x, 0.0f);
  EXPECT_FLOAT_EQ(out.y, 4.0f);
  EXPECT_FLOAT_EQ(out.z, 2.5f);
}

TEST(Math, Invert2D) {
  LE_MATH_Matrix2D equal_rows = {{{1, 2, 3}, {1, 2, 3}, {0, 1, 4}}}, out;
  EXPECT_EQ(LE_MATH_Invert2D(&equal_rows, &out), 0);
  LE_MATH_Matrix2D zero = {};
  EXPECT_EQ(LE_MATH_Invert2D(&zero, &out), 0);

  // Non-singular matrices, among them ones that need a row swap, times their
  // inverse give the identity.
  std::uint32_t seed = 12345;
  // A fixed seed gives the same matrices on every run. Bits 16 to 30 form a number from 0 to
  // 32767, which is spread over -10 to 10.
  auto next = [&seed] {
    seed = seed * 214013u + 2531011u;
    return static_cast<float>((seed >> 16) & 0x7FFF) / 32767.0f * 20.0f - 10.0f;
  };
  int tried = 0;
  for (int n = 0; n < 200; ++n) {
    LE_MATH_Matrix2D a;
    for (auto& row : a.m)
      for (float& v : row) v = next();
    // Elimination without a row swap would divide by this zero.
    if (n % 4 == 0) a.m[0][0] = 0.0f;  // a zero in the first pivot place
    const double det = a.m[0][0] * (a.m[1][1] * a.m[2][2] - a.m[1][2] * a.m[2][1]) -
                       a.m[0][1] * (a.m[1][0] * a.m[2][2] - a.m[1][2] * a.m[2][0]) +
                       a.m[0][2] * (a.m[1][0] * a.m[2][1] - a.m[1][1] * a.m[2][0]);
    // A small determinant magnifies float rounding in the inverse beyond the tolerance, so such
    // matrices are left out.
    if (std::fabs(det) < 1.0) continue;
    ++tried;
    LE_MATH_Matrix2D inverse, product;
    ASSERT_EQ(LE_MATH_Invert2D(&a, &inverse), 1);
    LE_MATH_Multiply2D(&a, &inverse, &product);
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(product.m[r][c], r == c ? 1.0 : 0.0, 1e-3) << n;
  }
  // Keeps the test from passing because nearly all of the 200 matrices were skipped.
  EXPECT_GT(tried, 150);
}

TEST(Math, Vectors) {
  LE_MATH_Vector3D out = {7, 7, 7}, zero = {0, 0, 0}, v = {3, 0, 4};
  // A zero vector has no direction, so the call returns 0 and leaves the output alone.
  EXPECT_EQ(LE_MATH_Normalize(&zero, &out), 0);
  EXPECT_EQ(out.x, 7.0f);  // unchanged
  EXPECT_EQ(LE_MATH_Normalize(&v, &out), 1);
  EXPECT_FLOAT_EQ(out.x, 0.6f);
  EXPECT_FLOAT_EQ(out.y, 0.0f);
  EXPECT_FLOAT_EQ(out.z, 0.8f);

  LE_MATH_Vector3D x = {1, 0, 0}, y = {0, 1, 0};
  // Fixes the operand order: y cross x would give z = -1.
  EXPECT_EQ(LE_MATH_CrossProduct(&x, &y, &out), 1);
  EXPECT_EQ(out.x, 0.0f);
  EXPECT_EQ(out.y, 0.0f);
  EXPECT_EQ(out.z, 1.0f);

  LE_MATH_Vector3D w = {3, 4, 12};
  EXPECT_FLOAT_EQ(LE_MATH_Length(&w), 13.0f);
}

TEST(Math, InitSetsRoundToNearest) {
  // Starts from another mode, since nearest is the usual default and the check would otherwise
  // pass even if the call did nothing.
  std::fesetround(FE_DOWNWARD);
  LI_MATH_InitSystem();
  EXPECT_EQ(std::fegetround(), FE_TONEAREST);
}

}  // namespace
