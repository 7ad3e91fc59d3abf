#include <gtest/gtest.h>

#include <cmath>

#include "game/scene/UDPATH.h"

namespace {

void ExpectNear(const Vector3& v, const Vector3& want, float tolerance = 1e-4f) {
  EXPECT_NEAR(v.x, want.x, tolerance);
  EXPECT_NEAR(v.y, want.y, tolerance);
  EXPECT_NEAR(v.z, want.z, tolerance);
}

// A path of the modes over the ticks, its progress following the clock.
MotionPath TimedPath(int ease, int position_mode, int orientation_mode, std::int32_t start, std::int32_t end) {
  MotionPath p;
  p.progress_override = -1;
  p.ease_mode = ease;
  p.position_mode = position_mode;
  p.orientation_mode = orientation_mode;
  p.start_tick = start;
  p.end_tick = end;
  return p;
}

// A straight move from (0, 0, 0) to (100, 50, -20) over ticks 1000-1100.
MotionPath LinearPath(int ease) {
  MotionPath p = TimedPath(ease, MOTION_POSITION_LINEAR, MOTION_ORIENT_LERP, 1000, 1100);
  p.start_position = {0, 0, 0};
  p.end_position = {100, 50, -20};
  p.start_direction = {1, 0, 0};
  p.end_direction = {0, 0, 1};
  p.start_up = {0, 1, 0};
  p.end_up = {1, 0, 0};
  return p;
}

TEST(MotionPath, ProgressAlongTheTicks) {
  struct Case {
    const char* what;
    int ease;
    std::int32_t now;
    float progress_override;
    float t;  // the eased progress
  };
  const Case cases[] = {
      {"at the start", MOTION_EASE_NONE, 1000, -1, 0},
      {"in the middle", MOTION_EASE_NONE, 1050, -1, 0.5f},
      {"at the end", MOTION_EASE_NONE, 1100, -1, 1},
      {"after the end", MOTION_EASE_NONE, 5000, -1, 1},
      {"a tick before the start counts as the start", MOTION_EASE_NONE, 999, -1, 0},
      {"long before the start", MOTION_EASE_NONE, -2000000000, -1, 0},
      {"sine: middle stays", MOTION_EASE_SINE, 1050, -1, 0.5f},
      {"sine: a quarter", MOTION_EASE_SINE, 1025, -1, 0.1464466f},
      {"sine: three quarters", MOTION_EASE_SINE, 1075, -1, 0.8535534f},
      {"ease mode 3 eases too", 3, 1025, -1, 0.1464466f},
      {"override wins over the ticks", MOTION_EASE_NONE, 1000, 0.3f, 0.3f},
      {"override above 1 is clamped", MOTION_EASE_NONE, 1000, 7, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MotionPath p = LinearPath(c.ease);
    p.now_tick = c.now;
    p.progress_override = c.progress_override;
    UDPATH_Evaluate(&p);
    ExpectNear(p.current_position, Vector3{100, 50, -20} * c.t);
    ExpectNear(p.current_direction, Vector3{1 - c.t, 0, c.t});
    ExpectNear(p.current_up, Vector3{c.t, 1 - c.t, 0});
  }
}

TEST(MotionPath, EmptySpanJumpsToTheEndAndTicksWrap) {
  MotionPath p = LinearPath(MOTION_EASE_SINE);
  p.end_tick = p.start_tick;
  p.now_tick = p.start_tick;
  UDPATH_Evaluate(&p);
  ExpectNear(p.current_position, {100, 50, -20});

  // A span across the wrap of the tick count still runs forward.
  p = LinearPath(MOTION_EASE_NONE);
  p.start_tick = 0x7FFFFFF0;
  p.end_tick = static_cast<std::int32_t>(0x80000010u);
  p.now_tick = static_cast<std::int32_t>(0x80000000u);
  UDPATH_Evaluate(&p);
  ExpectNear(p.current_position, {50, 25, -10});
}

MotionPath BezierPath() { return TimedPath(MOTION_EASE_NONE, MOTION_POSITION_BEZIER, MOTION_ORIENT_TANGENT, 0, 100); }

TEST(MotionPath, SegmentsSetTheEndsAndTheirLengths) {
  MotionPath p = BezierPath();
  EXPECT_EQ(UDPATH_SetSegment(&p, -1, {0, 0, 0}, {0, 3, 0}, {4, 3, 0}, {4, 0, 0}, 0.0005f), 1);
  EXPECT_EQ(p.segment_count, 1);
  ExpectNear(p.start_position, {0, 0, 0});
  ExpectNear(p.end_position, {4, 0, 0});
  EXPECT_FLOAT_EQ(p.segment_lengths[0], 10);

  // Index 0 (or -1 on an empty path) has nothing to continue.
  MotionPath empty = BezierPath();
  EXPECT_EQ(UDPATH_AppendSmoothSegment(&empty, 0, {1, 1, 1}, {2, 2, 2}, 0.0005f), 0);
  EXPECT_EQ(UDPATH_AppendSmoothSegment(&empty, -1, {1, 1, 1}, {2, 2, 2}, 0.0005f), 0);
  EXPECT_EQ(empty.segment_count, 0);

  EXPECT_EQ(UDPATH_AppendSmoothSegment(&p, -1, {8, -3, 0}, {8, 0, 0}, -0.0005f), 1);
  EXPECT_EQ(p.segment_count, 2);
  ExpectNear(p.segments[1][0], {4, 0, 0});
  ExpectNear(p.segments[1][1], {4, -3, 0});  // mirrors the previous control point
  ExpectNear(p.end_position, {8, 0, 0});
  EXPECT_FLOAT_EQ(p.segment_lengths[1], 10);
  EXPECT_FLOAT_EQ(p.segment_look_ahead[1], -0.0005f);

  // Rewriting an earlier segment neither grows the count nor moves the end.
  EXPECT_EQ(UDPATH_SetSegment(&p, 1, {4, 0, 0}, {4, 0, 0}, {4, 0, 0}, {6, 0, 0}, 0), 1);
  EXPECT_EQ(p.segment_count, 2);
  ExpectNear(p.end_position, {8, 0, 0});
}

TEST(MotionPath, ATenthSegmentIsRefused) {
  MotionPath p = BezierPath();
  for (int i = 0; i < MOTION_MAX_SEGMENTS; ++i) {
    const Vector3 a{static_cast<float>(i), 0, 0}, b{static_cast<float>(i + 1), 0, 0};
    ASSERT_EQ(UDPATH_SetSegment(&p, -1, a, a, b, b, 0.0005f), 1) << i;
  }
  EXPECT_EQ(p.segment_count, 9);
  EXPECT_EQ(UDPATH_SetSegment(&p, -1, {50, 0, 0}, {50, 0, 0}, {60, 0, 0}, {60, 0, 0}, 0), 0);
  EXPECT_EQ(UDPATH_SetSegment(&p, 9, {50, 0, 0}, {50, 0, 0}, {60, 0, 0}, {60, 0, 0}, 0), 0);
  EXPECT_EQ(UDPATH_SetSegment(&p, 12, {50, 0, 0}, {50, 0, 0}, {60, 0, 0}, {60, 0, 0}, 0), 0);
  EXPECT_EQ(UDPATH_AppendSmoothSegment(&p, -1, {60, 0, 0}, {60, 0, 0}, 0), 0);
  EXPECT_EQ(p.segment_count, 9);
  ExpectNear(p.end_position, {9, 0, 0});
  p.now_tick = 100;
  UDPATH_Evaluate(&p);
  ExpectNear(p.current_position, p.end_position);  // the path ends where it says
}

TEST(MotionPath, BezierPositionsByLengthShare) {
  // Segment 0 is twice as long as segment 1: it takes two thirds of the time.
  MotionPath p = BezierPath();
  p.orientation_mode = 0;
  UDPATH_SetSegment(&p, -1, {0, 0, 0}, {0, 0, 0}, {20, 0, 0}, {20, 0, 0}, 0);
  UDPATH_SetSegment(&p, -1, {20, 0, 0}, {20, 0, 0}, {30, 0, 0}, {30, 0, 0}, 0);
  struct Case {
    std::int32_t now;
    Vector3 at;
  };
  const Case cases[] = {
      {0, {0, 0, 0}},
      {100 / 3, {10, 0, 0}},  // middle of segment 0 (the Bezier's own middle)
      {100 * 2 / 3, {20, 0, 0}},
      {100, {30, 0, 0}},
  };
  for (const Case& c : cases) {
    p.now_tick = c.now;
    UDPATH_Evaluate(&p);
    ExpectNear(p.current_position, c.at, 0.35f);
  }

  // One segment: the local parameter is the eased progress itself.
  MotionPath one = BezierPath();
  one.orientation_mode = 0;
  UDPATH_SetSegment(&one, -1, {0, 0, 0}, {8, 0, 0}, {8, 8, 0}, {0, 8, 0}, 0);
  one.now_tick = 50;
  UDPATH_Evaluate(&one);
  ExpectNear(one.current_position, {6, 4, 0});  // (p0 + 3 p1 + 3 p2 + p3) / 8

  // All lengths 0: the segments share the progress equally.
  MotionPath still = BezierPath();
  still.orientation_mode = 0;
  const Vector3 a{1, 2, 3}, b{7, 8, 9};
  UDPATH_SetSegment(&still, -1, a, a, a, a, 0);
  UDPATH_SetSegment(&still, -1, b, b, b, b, 0);
  still.now_tick = 50;
  UDPATH_Evaluate(&still);
  ExpectNear(still.current_position, a);
  still.now_tick = 75;
  UDPATH_Evaluate(&still);
  ExpectNear(still.current_position, b);
  EXPECT_EQ(still.segment_lengths[0], 1.0f);
}

TEST(MotionPath, Orientation) {
  // Tangent along a Bezier: the look-ahead's sign says which way the model faces.
  MotionPath forward = BezierPath();
  UDPATH_SetSegment(&forward, -1, {0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {30, 0, 0}, 0.0005f);
  forward.now_tick = 50;
  UDPATH_Evaluate(&forward);
  ExpectNear(forward.current_direction, {1, 0, 0});
  ExpectNear(forward.current_up, {0, 1, 0});
  MotionPath reverse = forward;
  reverse.segment_look_ahead[0] = -0.0005f;
  UDPATH_Evaluate(&reverse);
  ExpectNear(reverse.current_direction, {-1, 0, 0});

  // A tangent too short to have a direction keeps the one before.
  MotionPath resting = BezierPath();
  UDPATH_SetSegment(&resting, -1, {5, 0, 5}, {5, 0, 5}, {5, 0, 5}, {5, 0, 5}, 0.0005f);
  resting.current_direction = {0, 0, 1};
  resting.now_tick = 50;
  UDPATH_Evaluate(&resting);
  ExpectNear(resting.current_direction, {0, 0, 1});

  // Tangent on a straight path: towards the end; a path going nowhere keeps
  // its direction rather than dividing by zero.
  MotionPath straight = LinearPath(MOTION_EASE_NONE);
  straight.orientation_mode = MOTION_ORIENT_TANGENT;
  straight.end_position = {0, 0, -7};
  straight.now_tick = 1020;
  UDPATH_Evaluate(&straight);
  ExpectNear(straight.current_direction, {0, 0, -1});
  straight.end_position = straight.start_position;
  straight.current_direction = {0.6f, 0.8f, 0};
  UDPATH_Evaluate(&straight);
  ExpectNear(straight.current_direction, {0.6f, 0.8f, 0});
  EXPECT_FALSE(std::isnan(straight.current_position.x));

  // Look-at: points at the target and leaves that as the end orientation, so a
  // later interpolated move starts from it.
  MotionPath look = LinearPath(MOTION_EASE_NONE);
  look.orientation_mode = MOTION_ORIENT_LOOK_AT;
  look.end_position = look.start_position;
  look.look_at = {0, -30, 40};
  look.now_tick = 1100;
  UDPATH_Evaluate(&look);
  ExpectNear(look.current_direction, {0, -0.6f, 0.8f});
  ExpectNear(look.end_direction, {0, -0.6f, 0.8f});
  ExpectNear(look.end_up, {0, 1, 0});
  look.look_at = look.current_position;  // nothing to look toward
  UDPATH_Evaluate(&look);
  ExpectNear(look.current_direction, {0, -0.6f, 0.8f});

  // Other modes leave the pose alone.
  MotionPath none = LinearPath(MOTION_EASE_NONE);
  none.position_mode = 6;
  none.orientation_mode = 0;
  none.current_position = {1, 2, 3};
  none.current_direction = {4, 5, 6};
  none.now_tick = 1050;
  UDPATH_Evaluate(&none);
  ExpectNear(none.current_position, {1, 2, 3});
  ExpectNear(none.current_direction, {4, 5, 6});
}

TEST(MotionPath, MatrixStepsAndVectorHelpers) {
  Matrix34 m;
  m.RotateY(BOARD_PI / 2);
  ExpectNear({m.e[0], m.e[1], m.e[2]}, {0, 0, -1});
  ExpectNear({m.e[8], m.e[9], m.e[10]}, {1, 0, 0});
  m = Matrix34();
  m.RotateX(BOARD_PI / 2);
  ExpectNear({m.e[4], m.e[5], m.e[6]}, {0, 0, 1});
  ExpectNear({m.e[8], m.e[9], m.e[10]}, {0, -1, 0});

  // A model pose: the rotations leave the translation alone.
  Matrix34 pose;
  pose.Translate({5, 0, 0});
  pose.RotateY(0.7f).RotateX(0.2f).Translate({10, 20, 30});
  ExpectNear({pose.e[12], pose.e[13], pose.e[14]}, {15, 20, 30});
  EXPECT_EQ(pose.e[15], 1);

  Vector3 v{5, 6, 7};
  v -= Vector3{1, 2, 3};
  ExpectNear(v, {4, 4, 4});
  EXPECT_TRUE(Vector3(1, 2, 3) == Vector3(1, 2, 3));
  EXPECT_FALSE(Vector3(1, 2, 3) == Vector3(1, 2, 4));

  const CameraPose pose15 = UDPATH_PresetPose(CAMERA_PRESET_DEFAULT);
  ExpectNear(pose15.position, {-105, 143, -105});
  const CameraPose bad = UDPATH_PresetPose(39);
  ExpectNear(bad.position, pose15.position);
}

}  // namespace
