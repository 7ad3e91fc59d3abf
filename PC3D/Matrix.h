// The 3D view's matrix helpers over the layer's maths, and the device's
// matrix form of a Matrix4.
#pragma once
#include "PC3D/PC3DBase.h"
#include "platform/d3d_device.h"

plat::D3DMatrix ToDevice(const Matrix4& m);
bool SameMatrix(const Matrix4& a, const Matrix4& b);  // bit for bit
Matrix4 Product(const Matrix4& a, const Matrix4& b);  // a then b
Matrix4 Translation(float x, float y, float z);
Matrix4 ViewMatrix(const Vector3& eye, const Vector3& target, const Vector3& up);
// The projection without an aspect term: the viewport's clip volume carries it.
Matrix4 ProjectionMatrix(float near_z, float far_z, float fov);
