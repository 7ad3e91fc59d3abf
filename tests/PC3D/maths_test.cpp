// The 3D layer's maths (row vectors, translation in 12-14, A then B is A x B)
// and its growable arrays.
#include <gtest/gtest.h>

#include <cmath>

#include "PC3D/PC3DBase.h"

namespace {

// Checks the matrix, view, orientation and vector routines against results worked out
// independently, and GrowArray against a table of sizes. Naive sums in double precision into a
// separate matrix, so it serves as the reference for Multiply and for testing that a matrix times
// its inverse is the identity. Apply carries a point through a matrix, which turns questions of
// order and handedness into coordinates. ExpectNear with a tolerance of 0 demands equal elements.
Matrix4 Naive(const Matrix4& a, const Matrix4& b) {
  Matrix4 out;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      double sum = 0;
      for (int k = 0; k < 4; ++k) sum += static_cast<double>(a.e[r * 4 + k]) * b.e[k * 4 + c];
      out.e[r * 4 + c] = static_cast<float>(sum);
    }
  return out;
}

// Takes the point's fourth coordinate as 1 and ignores the matrix's last column, so it suits view
// and model matrices but not a projection, which needs a divide by w.
Vector3 Apply(const Vector3& p, const Matrix4& m) {
  return {p.x * m.e[0] + p.y * m.e[4] + p.z * m.e[8] + m.e[12], p.x * m.e[1] + p.y * m.e[5] + p.z * m.e[9] + m.e[13],
          p.x * m.e[2] + p.y * m.e[6] + p.z * m.e[10] + m.e[14]};
}

void ExpectNear(const Matrix4& a, const Matrix4& b, float tolerance) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(a.e[i], b.e[i], tolerance) << "element " << i;
}

Matrix4 Translation(float x, float y, float z) {
  Matrix4 m = identityMatrix;
  m.e[12] = x;
  m.e[13] = y;
  m.e[14] = z;
  return m;
}

// Sends (1, 0, 0) to (cos a, 0, -sin a), so a positive angle turns +x toward -z.
Matrix4 RotationY(float a) {
  Matrix4 m = identityMatrix;
  m.e[0] = std::cos(a);
  m.e[2] = -std::sin(a);
  m.e[8] = std::sin(a);
  m.e[10] = std::cos(a);
  return m;
}

// Invertible (its upper 3 x 3 has determinant 25) and not symmetric, so swapped operands or a
// transposed result show up.
const Matrix4 kSkew = {{2, 1, 0, 0, 0, 3, 1, 0, 1, 0, 4, 0, 5, -6, 7, 1}};

TEST(Matrix4Product, MatchesTheNaiveProductWhateverTheDestination) {
  const Matrix4 pairs[][2] = {{kSkew, RotationY(0.7f)}, {Translation(1, 2, 3), kSkew}, {kSkew, kSkew}};
  for (const auto& p : pairs) {
    const Matrix4 want = Naive(p[0], p[1]);
    Matrix4 fresh;
    ExpectNear(p[0].Multiply(fresh, p[1]), want, 1e-4f);
    // With the destination aliasing an operand, writing elements straight into it would spoil
    // values that later sums still read.
    Matrix4 a = p[0];
    a.Multiply(a, p[1]);  // destination is this
    ExpectNear(a, want, 1e-4f);
    Matrix4 b = p[1];
    p[0].Multiply(b, b);  // destination is the other
    ExpectNear(b, want, 1e-4f);
  }
  // Applying A then B: translate then rotate moves (1, 0, 0) to rotate(translate(p)).
  Matrix4 ab;
  // Translation first gives (2, 0, 0), and the quarter turn then (0, 0, -2). The other order would
  // end at (1, 0, -1).
  Translation(1, 0, 0).Multiply(ab, RotationY(static_cast<float>(M_PI / 2)));
  const Vector3 p = Apply(Vector3{1, 0, 0}, ab);
  EXPECT_NEAR(p.x, 0, 1e-5f);
  EXPECT_NEAR(p.z, -2, 1e-5f);  // this rotation turns +x toward -z
}

TEST(Matrix4Inverse, TimesTheMatrixIsTheIdentity) {
  Matrix4 scaled = identityMatrix;
  scaled.Scale(2, 0.5f, 10);
  const Matrix4 invertible[] = {identityMatrix, Translation(3, -4, 5), RotationY(1.1f), kSkew, scaled};
  for (const Matrix4& m : invertible) {
    Matrix4 inv;
    ASSERT_EQ(InvertMatrix(inv, m), 1);
    ExpectNear(Naive(m, inv), identityMatrix, 1e-5f);
    ExpectNear(Naive(inv, m), identityMatrix, 1e-5f);
  }
  // Flattening y makes the determinant 0. InvertMatrix must then return 0 and leave its
  // destination as it was.
  Matrix4 flat = identityMatrix;
  flat.Scale(1, 0, 1);
  Matrix4 untouched = kSkew;
  EXPECT_EQ(InvertMatrix(untouched, flat), 0);
  ExpectNear(untouched, kSkew, 0);
  EXPECT_EQ(InvertMatrix(untouched, zeroMatrix), 0);
}

struct LookAtCase {
  const char* name;
  Vector3 eye, target, up;
  Vector3 point;  // a point and where it lands in view space
  Vector3 lands;
};

TEST(MakeViewMatrix, LooksAlongTheTargetWithUpUp) {
  // View space has x right, y up and z forward. Looking along +x with y up, right is up x forward
  // = (0, 0, -1), so (5, 0, 1) lands at x -1, z 5. With the eye on the target there is no
  // direction to take, and points stay where they are, without even the eye's translation.
  const LookAtCase cases[] = {
      {"renderer's first camera", {0, 0, -320}, {0, 0, -319}, {0, 1, 0}, {0, 0, 0}, {0, 0, 320}},
      {"up not perpendicular", {0, 0, -320}, {0, 0, -319}, {0, 1, 1}, {0, 0, 0}, {0, 0, 320}},
      {"looking down the x axis", {0, 0, 0}, {10, 0, 0}, {0, 1, 0}, {5, 0, 1}, {-1, 0, 5}},
      {"looking down at the board", {0, 100, 0}, {0, 0, 0}, {0, 0, 1}, {0, 0, 10}, {0, 10, 100}},
      {"up parallel to the view takes a replacement", {0, 0, 0}, {0, 0, 5}, {0, 0, 1}, {0, 0, 7}, {0, 0, 7}},
      {"eye on the target", {1, 2, 3}, {1, 2, 3}, {0, 1, 0}, {4, 5, 6}, {4, 5, 6}},
  };
  for (const LookAtCase& c : cases) {
    SCOPED_TRACE(c.name);
    Matrix4 view;
    MakeViewMatrix(view, c.eye, c.target, c.up, 0);
    const Vector3 p = Apply(c.point, view);
    EXPECT_NEAR(p.x, c.lands.x, 1e-4f);
    EXPECT_NEAR(p.y, c.lands.y, 1e-4f);
    EXPECT_NEAR(p.z, c.lands.z, 1e-4f);
    for (float v : view.e) EXPECT_FALSE(std::isnan(v));
    EXPECT_EQ(view.e[3], 0);
    EXPECT_EQ(view.e[15], 1);
  }
  // Only the part of up perpendicular to the view counts: (0, 1, 1) loses its z along the forward
  // axis and gives the same matrix as (0, 1, 0).
  Matrix4 a, b;
  MakeViewMatrix(a, {0, 0, -320}, {0, 0, -319}, {0, 1, 0}, 0);
  MakeViewMatrix(b, {0, 0, -320}, {0, 0, -319}, {0, 1, 1}, 0);
  ExpectNear(a, b, 0);
  EXPECT_EQ(a.e[14], 320);
}

TEST(Matrix4Projection, CotangentOfHalfTheFieldOfView) {
  Matrix4 m;
  m.SetProjection(1, 5000, static_cast<float>(M_PI / 4), 0.75f);
  // cot(pi / 8) = 2.41421 scales y, and 0.75 times that scales x. Depth uses 5000 / 4999 =
  // 1.00020, offset by minus the near distance times the same factor, so z = 1 maps to 0. Element
  // 11 copies view z into w.
  Matrix4 want = zeroMatrix;
  want.e[0] = 1.81066f;
  want.e[5] = 2.41421f;
  want.e[10] = 1.00020f;
  want.e[11] = 1;
  want.e[14] = -1.00020f;
  ExpectNear(m, want, 1e-5f);
}

TEST(MakeOrientation, RowsRightUpForward) {
  // In the first case up is parallel to the direction and gets replaced; in the second neither
  // vector has unit length. Both must still come out as the identity.
  const struct { Vector3 direction, up; } identities[] = {{{0, 0, 1}, {0, 0, 5}}, {{0, 0, 2}, {0, 3, 0}}};
  for (const auto& c : identities) {
    Matrix4 m;
    MakeOrientation(m, c.direction, c.up);
    ExpectNear(m, identityMatrix, 1e-6f);
  }
  Matrix4 m;
  MakeOrientation(m, {0, 1, 0}, {0, 2, 0});
  for (float v : m.e) EXPECT_FALSE(std::isnan(v));
  // A matrix times its transpose is the identity exactly when its rows are unit length and
  // perpendicular, which holds whatever replacement up was picked.
  ExpectNear(Naive(m,
                   [&] {
                     Matrix4 t;
                     for (int r = 0; r < 4; ++r)
                       for (int c = 0; c < 4; ++c) t.e[c * 4 + r] = m.e[r * 4 + c];
                     return t;
                   }()),
             identityMatrix, 1e-5f);
  EXPECT_NEAR(m.e[9], 1, 1e-6f);  // forward is the direction
}

TEST(Vector3Ops, ZeroVectorNormalizesToZero) {
  // A plain division by the length would give NaN here.
  const Vector3 n = Vector3{}.Normalize();
  EXPECT_EQ(n == Vector3{}, 1);
  EXPECT_NEAR((Vector3{3, 4, 0}).Normalize().y, 0.8f, 1e-6f);
  EXPECT_EQ(Cross(Vector3{1, 0, 0}, Vector3{0, 1, 0}) == Vector3(0, 0, 1), 1);
}

// (count, capacity) after each step of a SetSize sequence.
struct GrowStep {
  // The size asked for, and the growth step passed with it; -1 keeps the step already in force.
  int n, step;
  int count, capacity;
};

TEST(GrowArrayGrowth, FollowsTheGrowthRule) {
  // When the memory runs out, capacity grows by an eighth of the size, at least 4 and at most
  // 1024, or to the size asked if that is larger: 100 becomes 112, 20000 becomes 21024, and 10
  // asked for 50 becomes 50. A step of 16 replaces that amount, giving 1, 17, 33. Refused sizes
  // change nothing.
  const struct {
    const char* name;
    std::vector<GrowStep> steps;
  } cases[] = {
      {"appends from empty", {{1, -1, 1, 1}, {2, -1, 2, 5}, {5, -1, 5, 5}, {6, -1, 6, 9}}},
      {"automatic growth at 100", {{100, -1, 100, 100}, {101, -1, 101, 112}}},
      {"a larger jump takes the size asked", {{10, -1, 10, 10}, {50, -1, 50, 50}}},
      {"growth stops at 1024 a time", {{20000, -1, 20000, 20000}, {20001, -1, 20001, 21024}}},
      {"a step replaces the rule", {{1, 16, 1, 1}, {2, -1, 2, 17}, {18, -1, 18, 33}}},
      {"shrinking keeps the memory", {{10, -1, 10, 10}, {3, -1, 3, 10}, {10, -1, 10, 10}}},
      {"zero frees", {{10, -1, 10, 10}, {0, -1, 0, 0}, {1, -1, 1, 1}}},
      {"negative refused", {{4, -1, 4, 4}, {-1, -1, 4, 4}}},
      {"too large refused", {{4, -1, 4, 4}, {0x7FFFFFFF, -1, 4, 4}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GrowArray<std::uint64_t> a;
    for (const GrowStep& s : c.steps) {
      a.SetSize(s.n, s.step);
      EXPECT_EQ(a.GetCount(), s.count) << "after " << s.n;
      EXPECT_EQ(a.capacity, s.capacity) << "after " << s.n;
    }
  }
}

TEST(GrowArrayGrowth, KeepsElementsAndZeroesNewOnes) {
  GrowArray<int> a;
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(a.Append(i + 1));
  a.SetSize(3, -1);
  for (int i = 0; i < 3; ++i) *a.At(i) += 0;
  // Still within the memory kept by the shrink, where the old values 4 to 10 lay, so the reused
  // slots have to be zeroed.
  a.SetSize(10, -1);
  EXPECT_EQ(*a.At(2), 3);
  for (int i = 3; i < 10; ++i) EXPECT_EQ(*a.At(i), 0) << i;
  // Outgrows the capacity, so this also checks that elements survive the move to a larger block.
  a.SetSize(200, -1);
  EXPECT_EQ(*a.At(0), 1);
  for (int i = 10; i < 200; ++i) EXPECT_EQ(*a.At(i), 0) << i;
  EXPECT_FALSE(a.SetSize(-5, -1));
  EXPECT_EQ(a.GetCount(), 200);
  EXPECT_EQ(*a.At(1), 2);
}

}  // namespace
