// MATH: 3 x 3 and 4 x 4 matrices, vectors and placement transforms.
// Row vectors multiplied on the left; row 2 (2D) or row 3 (3D) holds the translation.
#pragma once
#include <cstdint>

struct LE_MATH_Matrix2D {
  float m[3][3];
};
struct LE_MATH_Matrix3D {
  float m[4][4];
};
struct LE_MATH_Point2D {
  std::int32_t x, y;
};
struct LE_MATH_Vector3D {
  float x, y, z;
};

void LI_MATH_InitSystem();
void LE_MATH_Identity2D(LE_MATH_Matrix2D* out);
void LE_MATH_Identity3D(LE_MATH_Matrix3D* out);
void LE_MATH_Translate2D(const LE_MATH_Point2D* point, LE_MATH_Matrix2D* out);
void LE_MATH_Translate3D(const LE_MATH_Vector3D* vector, LE_MATH_Matrix3D* out);
void LE_MATH_Rotate2D(float angle, LE_MATH_Matrix2D* out);
void LE_MATH_RotateX3D(float angle, LE_MATH_Matrix3D* out);
void LE_MATH_RotateY3D(float angle, LE_MATH_Matrix3D* out);
void LE_MATH_RotateZ3D(float angle, LE_MATH_Matrix3D* out);
void LE_MATH_Scale2D(float s, LE_MATH_Matrix2D* out);
void LE_MATH_ScaleXY2D(float sx, float sy, LE_MATH_Matrix2D* out);
void LE_MATH_Scale3D(float s, LE_MATH_Matrix3D* out);
void LE_MATH_ScaleXYZ3D(float sx, float sy, float sz, LE_MATH_Matrix3D* out);
// out = a x b; out may be a or b.
void LE_MATH_Multiply2D(const LE_MATH_Matrix2D* a, const LE_MATH_Matrix2D* b, LE_MATH_Matrix2D* out);
void LE_MATH_Multiply3D(const LE_MATH_Matrix3D* a, const LE_MATH_Matrix3D* b, LE_MATH_Matrix3D* out);
// 1, or 0 with the point (0, 0) when the point's w is 0. Out may be in.
int LE_MATH_TransformPoint2D(const LE_MATH_Point2D* in, const LE_MATH_Matrix2D* matrix, LE_MATH_Point2D* out);
// The zero vector when w is 0. Out may be in.
void LE_MATH_TransformPoint3D(const LE_MATH_Vector3D* in, const LE_MATH_Matrix3D* matrix, LE_MATH_Vector3D* out);
int LE_MATH_Invert2D(const LE_MATH_Matrix2D* matrix, LE_MATH_Matrix2D* out);
int LE_MATH_Normalize(const LE_MATH_Vector3D* in, LE_MATH_Vector3D* out);
int LE_MATH_CrossProduct(const LE_MATH_Vector3D* a, const LE_MATH_Vector3D* b, LE_MATH_Vector3D* out);
float LE_MATH_Length(const LE_MATH_Vector3D* vector);
void LE_MATH_Build2DTransform(const LE_MATH_Point2D* origin, float sx, float sy, float angle,
                              const LE_MATH_Point2D* position, LE_MATH_Matrix2D* out);
void LE_MATH_Build3DTransform(const LE_MATH_Vector3D* origin, float sx, float sy, float sz, float angle_y,
                              float angle_x, float angle_z, const LE_MATH_Vector3D* position, LE_MATH_Matrix3D* out);
