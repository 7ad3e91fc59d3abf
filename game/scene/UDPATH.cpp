/*
 * Evaluates motion paths and builds the row-vector matrices used to pose models along them.
 * Evaluation turns the ticks into progress from 0 to 1, eases it, finds the position and then the
 * orientation, and writes all results into the path itself. Bezier segments share the progress in
 * proportion to their stored lengths. A direction too short to use leaves the previous one in
 * place, so the current pose is also state carried from call to call.
 */
#include "game/scene/UDPATH.h"

#include <cmath>

namespace {

constexpr float kPi = 3.14159265358979f;
// Shorter differences than this give no direction.
constexpr float kMinDirection = 0.00001f;

// The length of the control polygon stands in for the curve's length. It is exact for a straight
// segment with its control points in order and too long for a bent one.
float PolygonLength(const Vector3& p0, const Vector3& p1, const Vector3& p2, const Vector3& p3) {
  return (p3 - p2).Magnitude() + (p2 - p1).Magnitude() + (p1 - p0).Magnitude();
}

// The segment an index names: -1 the next free one; none beyond the last.
int SegmentIndex(const MotionPath& path, int index) {
  if (index == -1) index = path.segment_count;
  return index >= 0 && index < MOTION_MAX_SEGMENTS ? index : -1;
}

void Store(MotionPath* path, int index, const Vector3& p0, const Vector3& p1, const Vector3& p2, const Vector3& p3,
           float look_ahead) {
  Vector3* s = path->segments[index];
  s[0] = p0, s[1] = p1, s[2] = p2, s[3] = p3;
  path->segment_look_ahead[index] = look_ahead;
  if (index == 0) path->start_position = p0;
  // Storing at the count appends; storing at a lower index rewrites that segment and leaves the
  // count and end position alone.
  if (index == path->segment_count) {
    path->end_position = p3;
    ++path->segment_count;
  }
  path->segment_lengths[index] = PolygonLength(p0, p1, p2, p3);
}

// d as a unit vector, or the previous direction when d is too short to have one.
Vector3 DirectionOr(const Vector3& d, const Vector3& previous) {
  const float m = d.Magnitude();
  return m > kMinDirection ? d / m : previous;
}

// Both halves are the same curve, 0.5 - 0.5 cos(pi t): 0.25 becomes about 0.146 and 0.75 about
// 0.854.
float Ease(int mode, float t) {
  if (mode != 2 && mode != 3) return t;
  if (t < 0.5f) return 0.5f - 0.5f * std::cos(kPi * t);
  return 0.5f + 0.5f * std::sin(kPi * (t - 0.5f));
}

// Finds the segment that t falls in and rescales t to that segment. With lengths 30 and 10, t =
// 0.9 is past the first share of 0.75, so the second is used at (0.9 - 0.75) / 0.25 = 0.6.
void EvaluateBezier(MotionPath* path, float t) {
  int count = path->segment_count;
  if (count > MOTION_MAX_SEGMENTS) count = path->segment_count = MOTION_MAX_SEGMENTS;
  if (count <= 0) return;
  float total = 0;
  for (int i = 0; i < count; ++i) total += path->segment_lengths[i];
  // If every length is zero the segments get equal shares, which also avoids dividing by zero.
  if (total == 0) {
    for (int i = 0; i < count; ++i) path->segment_lengths[i] = 1.0f;
    total = static_cast<float>(count);
  }
  int i = 0;
  float before = 0, reached = 0;
  for (; i < count; ++i) {
    reached = before + path->segment_lengths[i];
    if (reached / total + 0.000001f >= t) break;
    before = reached;
  }
  if (i == count) {  // rounding left t beyond the last share
    i = count - 1;
    before = reached - path->segment_lengths[i];
  }
  float u = t;
  if (count > 1) {
    const float share = path->segment_lengths[i] / total;
    u = share > 0 ? (t - before / total) / share : 0.0f;
  }
  const Vector3* s = path->segments[i];
  UDPATH_BezierPoint(u, &path->current_position, s[0], s[1], s[2], s[3]);
  if (path->orientation_mode == MOTION_ORIENT_TANGENT) {
    Vector3 ahead;
    // The sample may fall slightly outside 0 to 1 at a segment's end; the cubic carries on there
    // and still gives a direction. A negative look-ahead gives the opposite one.
    UDPATH_BezierPoint(u + path->segment_look_ahead[i], &ahead, s[0], s[1], s[2], s[3]);
    path->current_direction = DirectionOr(ahead - path->current_position, path->current_direction);
    path->current_up = {0, 1, 0};
  }
}

}  // namespace

int UDPATH_SetSegment(MotionPath* path, int index, const Vector3& p0, const Vector3& p1, const Vector3& p2,
                      const Vector3& p3, float look_ahead) {
  if (!path) return 0;
  index = SegmentIndex(*path, index);
  if (index < 0) return 0;
  Store(path, index, p0, p1, p2, p3, look_ahead);
  return 1;
}

int UDPATH_AppendSmoothSegment(MotionPath* path, int index, const Vector3& c, const Vector3& e, float look_ahead) {
  if (!path) return 0;
  // -1 is resolved first, so on an empty path it becomes 0 and is refused below for want of a
  // previous segment.
  index = SegmentIndex(*path, index);
  if (index < 1) return 0;
  const Vector3* previous = path->segments[index - 1];
  const Vector3 p0 = previous[3];
  Store(path, index, p0, p0 + (p0 - previous[2]), c, e, look_ahead);
  return 1;
}

void UDPATH_BezierPoint(float t, Vector3* out, const Vector3& p0, const Vector3& p1, const Vector3& p2,
                        const Vector3& p3) {
  const float s = 1 - t;
  *out = (s * s * s) * p0 + (3 * t * s * s) * p1 + (3 * t * t * s) * p2 + (t * t * t) * p3;
}

float UDPATH_Progress(const MotionPath& path) {
  float t;
  if (path.progress_override >= 0) {
    t = path.progress_override;
  } else if (path.end_tick == path.start_tick) {
    t = 1;
  } else {
    // Tick differences wrap like the engine clock they come from.
    const auto elapsed = static_cast<std::int32_t>(static_cast<std::uint32_t>(path.now_tick) -
                                                   static_cast<std::uint32_t>(path.start_tick));
    const auto span = static_cast<std::int32_t>(static_cast<std::uint32_t>(path.end_tick) -
                                                static_cast<std::uint32_t>(path.start_tick));
    // Testing elapsed first makes a time before the start count as 0 even when the span is
    // negative.
    t = elapsed <= 0 ? 0.0f : static_cast<float>(elapsed) / static_cast<float>(span);
  }
  return t < 0 ? 0.0f : t > 1 ? 1.0f : t;
}

// Position comes before orientation because the look-at case aims from the new current position.
void UDPATH_Evaluate(MotionPath* path) {
  if (!path) return;
  const float t = Ease(path->ease_mode, UDPATH_Progress(*path));
  if (path->position_mode == MOTION_POSITION_LINEAR) {
    path->current_position = path->start_position + (path->end_position - path->start_position) * t;
  } else if (path->position_mode == MOTION_POSITION_BEZIER) {
    EvaluateBezier(path, t);
  }
  switch (path->orientation_mode) {
    case MOTION_ORIENT_LERP:
      path->current_direction = path->start_direction + (path->end_direction - path->start_direction) * t;
      path->current_up = path->start_up + (path->end_up - path->start_up) * t;
      break;
    case MOTION_ORIENT_TANGENT:
      // For Bezier paths EvaluateBezier has already set the tangent.
      if (path->position_mode != MOTION_POSITION_BEZIER) {
        path->current_direction = DirectionOr(path->end_position - path->start_position, path->current_direction);
        path->current_up = {0, 1, 0};
      }
      break;
    case MOTION_ORIENT_LOOK_AT:
      path->current_direction = DirectionOr(path->look_at - path->current_position, path->current_direction);
      path->current_up = {0, 1, 0};
      // The end pose follows the look-at direction as well, so it changes with each evaluation.
      path->end_direction = path->current_direction;
      path->end_up = path->current_up;
      break;
    default:
      break;
  }
}

CameraPose UDPATH_PresetPose(int preset) {
  // An index out of range falls back to the default preset instead of reading past the table.
  if (preset < 0 || preset >= CAMERA_PRESET_COUNT) preset = CAMERA_PRESET_DEFAULT;
  const CameraPreset& p = camera_presets[preset];
  return {UDPATH_Vector(p.eye), UDPATH_Vector(p.direction), UDPATH_Vector(p.up)};
}

// Each old pair is copied before writing, since both rows are changed in place. From identity, row
// 2 becomes (sin, 0, cos), the heading direction.
Matrix34& Matrix34::RotateY(float angle) {
  const float s = std::sin(angle), c = std::cos(angle);
  for (int k = 0; k < 3; ++k) {
    const float r0 = e[k], r2 = e[8 + k];
    e[k] = c * r0 - s * r2;
    e[8 + k] = c * r2 + s * r0;
  }
  return *this;
}

// A positive angle tips row 2 away from row 1, so a caller that wants to pitch upwards passes a
// negative angle.
Matrix34& Matrix34::RotateX(float angle) {
  const float s = std::sin(angle), c = std::cos(angle);
  for (int k = 0; k < 3; ++k) {
    const float r1 = e[4 + k], r2 = e[8 + k];
    e[4 + k] = c * r1 + s * r2;
    e[8 + k] = c * r2 - s * r1;
  }
  return *this;
}

// The rotations leave these elements alone, so the offset is not turned, whichever step comes
// first.
Matrix34& Matrix34::Translate(const Vector3& v) {
  e[12] += v.x, e[13] += v.y, e[14] += v.z;
  return *this;
}

// Leaves the ticks, modes and current pose as they were.
void UDPATH_SetPoses(MotionPath& path, const CameraPose& from, const CameraPose& to) {
  path.start_position = from.position;
  path.start_direction = from.direction;
  path.start_up = from.up;
  path.end_position = to.position;
  path.end_direction = to.direction;
  path.end_up = to.up;
}
