// UDPATH: motion paths. A path moves a pose (position, viewing direction, up)
// from a start to an end over a span of engine ticks, in a straight line or
// along chained cubic Bezier segments, eased by a half cosine, and orients it
// by interpolation, along the path's tangent or toward a look-at point. The
// owner sets the path's now tick and calls UDPATH_Evaluate, which writes the
// current pose into the path.
#pragma once
#include <cstdint>

#include "PC3D/PC3DBase.h"
#include "game/board/BoardGeometry.h"

enum MotionEase : std::int32_t {
  MOTION_EASE_NONE = 1,
  MOTION_EASE_SINE = 2,  // 3 eases the same way
};
enum MotionPosition : std::int32_t {
  MOTION_POSITION_LINEAR = 4,
  MOTION_POSITION_BEZIER = 5,  // other values leave the position alone
};
enum MotionOrientation : std::int32_t {
  MOTION_ORIENT_LERP = 7,
  MOTION_ORIENT_TANGENT = 8,
  MOTION_ORIENT_LOOK_AT = 9,  // other values leave the orientation alone
};

// Segments a path holds.
constexpr int MOTION_MAX_SEGMENTS = 9;

struct MotionPath {
  Vector3 start_position, start_direction, start_up;
  Vector3 end_position, end_direction, end_up;
  Vector3 current_position, current_direction, current_up;
  Vector3 look_at;
  std::int32_t segment_count = 0;
  Vector3 segments[MOTION_MAX_SEGMENTS][4];  // p0, p1, p2, p3
  float segment_lengths[MOTION_MAX_SEGMENTS] = {};
  float segment_look_ahead[MOTION_MAX_SEGMENTS] = {};
  float progress_override = 0;  // 0 or more: used in place of the ticks; -1 uses the ticks
  std::int32_t ease_mode = 0;
  std::int32_t position_mode = 0;
  std::int32_t orientation_mode = 0;
  std::int32_t start_tick = 0;
  std::int32_t now_tick = 0;
  std::int32_t end_tick = 0;
};

struct CameraPose {
  Vector3 position, direction, up;
};

struct ColourValue {
  float r, g, b, a;
};

// Stores segment `index` (-1: the next free one) from p0-p3 and its tangent
// look-ahead. Segment 0 sets the start position; a segment appended at the
// count sets the end position and grows the count. 0 (nothing stored) for an
// index beyond the segments a path holds.
int UDPATH_SetSegment(MotionPath* path, int index, const Vector3& p0, const Vector3& p1, const Vector3& p2,
                      const Vector3& p3, float look_ahead);
// Stores a segment that continues the one before it smoothly: p0 is its end,
// p1 mirrors its last control point, then the control point c and the end e.
// 0 for index 0 (or -1 on an empty path) and beyond the segments held.
int UDPATH_AppendSmoothSegment(MotionPath* path, int index, const Vector3& c, const Vector3& e, float look_ahead);
// The cubic Bezier point at t.
void UDPATH_BezierPoint(float t, Vector3* out, const Vector3& p0, const Vector3& p1, const Vector3& p2,
                        const Vector3& p3);
// Writes the current pose for the path's now tick (or its progress override).
void UDPATH_Evaluate(MotionPath* path);

// The path's progress 0..1 before easing: a now tick before the start counts
// as the start, an empty span as the end.
float UDPATH_Progress(const MotionPath& path);

// A camera preset as a pose.
CameraPose UDPATH_PresetPose(int preset);
// Sets the path's start and end poses.
void UDPATH_SetPoses(MotionPath& path, const CameraPose& from, const CameraPose& to);
inline Vector3 UDPATH_Vector(const BoardPoint& p) { return {p.x, p.y, p.z}; }

// Row-vector matrix steps on a Matrix4 (rows 0-2 the axes, 12-14 the
// translation). A model's pose is identity, RotateY(heading), RotateX(pitch),
// Translate(position).
struct Matrix34 : Matrix4 {
  Matrix34() : Matrix4(identityMatrix) {}
  explicit Matrix34(const Matrix4& m) : Matrix4(m) {}
  // Row 0 becomes c row0 - s row2, row 2 c row2 + s row0; the translation stays.
  Matrix34& RotateY(float angle);
  // Row 1 becomes c row1 + s row2, row 2 c row2 - s row1.
  Matrix34& RotateX(float angle);
  Matrix34& Translate(const Vector3& v);
};
