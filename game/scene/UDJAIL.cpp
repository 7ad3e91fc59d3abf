// The jail walk: the escort drives from the jail to the token's square,
// arrests the token, carries it back and puts it into the cell.
#include <cmath>
#include <cstring>

#include "TrevLib/L_Timers.h"
#include "game/core/GameState.h"
#include "game/core/Presentation.h"
#include "game/scene/UDBOARD.h"
#include "game/scene/UDHOPS.h"
#include "game/scene/UDSOUND.h"

// Next adds one to move on, so the numeric order of the states is the order of the walk.
std::int32_t jail_walk_state = JAIL_WALK_IDLE;
// jail_walk_seat is -1 except from the start of the arrest until the token is unloaded;
// jail_walk_mover holds the seat for the whole walk.
std::int32_t jail_walk_from = 0, jail_walk_square = 0, jail_walk_seat = -1;
std::int32_t jail_walk_mover = -1;
MotionPath jail_walk_path;
// An id of 0 means that no such element is running.
std::int32_t jail_escort_element = 0, jailed_token_element = 0;
// The pose where the escort last stopped, kept so that the elements that follow one another there
// stand on the same spot.
Matrix4 jail_escort_matrix = identityMatrix;

namespace {

// Elements whose end the walk waits for are started with kEndHold. The driving and waiting escorts
// use kEndLoop and run until the next StartEscort or StopEscort.
constexpr int kEndHold = 2;
constexpr int kEndLoop = 3;
// The sign of the look-ahead decides which way the escort faces. A negative one samples the curve
// behind the current point, so the escort faces against its motion and drives backwards.
constexpr float kForward = 0.0005f;
constexpr float kReverse = -0.0005f;
constexpr int kJailCorner = 10;  // the square the jail stands on
// The board's sides (square / 10), each starting at a corner; the last is the default.
constexpr int kSideFromGo = 0, kSideFromJail = 1, kSideFromParking = 2;

// Raised once in UDSCENE_StartJailWalk and released in Finish, so each way out of a running walk
// has to pass through Finish.
GameBusyHold walk_hold;
// kStepStart until the state has started what it waits for.
constexpr int kStepStart = 0, kStepWaiting = 1;
int walk_step = kStepStart;

std::int32_t Now() { return static_cast<std::int32_t>(timers_clock.load()); }

Vector3 E(int square) {
  const BoardSpot p = UDSCENE_GetSquareEdgePoint(square);
  return {p.x, p.y, p.z};
}
Vector3 V(float x, float y, float z) { return {x, y, z}; }
// With weights 0.7/0.3 and 0.3/0.7 the two inner control points lie on the line between the ends,
// which makes the segment straight.
Vector3 Mix(float a, const Vector3& p, float b, const Vector3& q) { return p * a + q * b; }

void Segment(int index, const Vector3& p0, const Vector3& p1, const Vector3& p2, const Vector3& p3, float ahead) {
  UDPATH_SetSegment(&jail_walk_path, index, p0, p1, p2, p3, ahead);
}

// Squares between the jail corner and the token, the short way.
int Distance(int p) { return p <= 10 ? 10 - p : p < 30 ? p - 10 : 50 - p; }

// Must follow UDSCENE_BuildJailPath, which clears the whole path including its ticks.
void Time(int ticks) {
  jail_walk_path.start_tick = jail_walk_path.now_tick = Now();
  jail_walk_path.end_tick = Now() + ticks;
}

// Row 2 of the result is the path direction: the heading comes from atan2(x, z) and the pitch from
// the height part. That part is clamped because rounding could push it just past 1, where asin
// gives no number.
Matrix4 PathPose() {
  jail_walk_path.now_tick = Now();
  UDPATH_Evaluate(&jail_walk_path);
  const Vector3 d = jail_walk_path.current_direction;
  const float up = d.y < -1 ? -1 : d.y > 1 ? 1 : d.y;
  Matrix34 m;
  m.RotateY(std::atan2(d.x, d.z)).RotateX(-std::asin(up)).Translate(jail_walk_path.current_position);
  return m;
}

// A plain byte copy, so both matrix types must keep their elements in the same order.
LE_MATH_Matrix3D AsEngine(const Matrix4& m) {
  LE_MATH_Matrix3D out;
  std::memcpy(out.m, m.e, sizeof out.m);
  return out;
}

void Place(LE_DATA_DataId id, const Matrix4& m) { udscene_sequencer.move_matrix(id, SCENE_JAIL_LABEL, AsEngine(m)); }

// At most one escort element runs at a time, so the previous one is stopped first. start takes
// only a heading and a ground position; the Place at the end adds height and pitch.
void StartEscort(LE_DATA_DataId id, const Matrix4& m, int end_mode) {
  if (jail_escort_element) udscene_sequencer.stop(static_cast<LE_DATA_DataId>(jail_escort_element), SCENE_JAIL_LABEL);
  jail_escort_element = static_cast<std::int32_t>(id);
  const BoardSpot at = UDSCENE_PoseOfMatrix(AsEngine(m));
  udscene_sequencer.start(id, SCENE_JAIL_LABEL, at.heading, at.x, at.z);
  udscene_sequencer.set_end_mode(id, SCENE_JAIL_LABEL, end_mode);
  Place(id, m);
}

// Needs jail_walk_mover to be a seat. When the token has no such sequence the element stays 0,
// which Finished takes as done, so the walk goes on instead of waiting forever.
void StartToken(int offset, int square) {
  const LE_DATA_DataId id = UDSCENE_TokenSequence(mirror_game_state.seats[jail_walk_mover].token, offset);
  jailed_token_element = static_cast<std::int32_t>(id);
  if (!id) return;
  const BoardSpot at = UDSCENE_GetSquareEdgePoint(square);
  udscene_sequencer.start(id, SCENE_JAIL_LABEL, at.heading, at.x, at.z);
  udscene_sequencer.set_end_mode(id, SCENE_JAIL_LABEL, kEndHold);
}

// Clearing the id makes a second call do nothing, which Finish relies on when a state has already
// stopped the token.
void StopToken() {
  if (jailed_token_element) udscene_sequencer.stop(static_cast<LE_DATA_DataId>(jailed_token_element), SCENE_JAIL_LABEL);
  jailed_token_element = 0;
}

void StopEscort() {
  if (jail_escort_element) udscene_sequencer.stop(static_cast<LE_DATA_DataId>(jail_escort_element), SCENE_JAIL_LABEL);
  jail_escort_element = 0;
}

bool Finished(std::int32_t id) {
  return id == 0 || UDSCENE_ElementFinished(static_cast<LE_DATA_DataId>(id), SCENE_JAIL_LABEL);
}

// Resetting walk_step makes the next state run its start branch first.
void Next() {
  ++jail_walk_state;
  walk_step = kStepStart;
}

// Moves the escort along the path; true at its end.
bool Drive(int camera) {
  const Matrix4 m = PathPose();
  if (jail_escort_element) Place(static_cast<LE_DATA_DataId>(jail_escort_element), m);
  // The camera changes 55 ticks before the arrival: on a drive of 100 ticks it switches at tick
  // 45.
  if (Now() >= jail_walk_path.end_tick - 55) current_camera_preset = camera;
  return Now() >= jail_walk_path.end_tick;
}

// The one place that ends a running walk. It can be called in any state, since the stops skip
// elements that are not there.
void Finish() {
  StopToken();
  StopEscort();
  jail_walk_state = JAIL_WALK_IDLE;
  jail_walk_seat = -1;
  jail_walk_mover = -1;
  walk_step = kStepStart;
  walk_hold.Release();
}

// Runs the current state once per update. A waiting state starts its element on the first call and
// polls Finished on later ones; the other states act and move on at once, or drive until the end
// tick.
void Step() {
  const int p = jail_walk_square;
  switch (jail_walk_state) {
    case JAIL_WALK_PLAN_OUT:
      jail_walk_square = jail_walk_from;
      if (jail_walk_square == kJailCorner || jail_walk_square >= BOARD_SQUARE_JAIL) {
        Finish();  // already on the jail corner: the token is shown in the cell at once
        current_camera_preset = UDSCENE_GetCloseCamera(BOARD_SQUARE_JAIL);
        return;
      }
      UDSOUND_PlayAmbientSound();
      UDSCENE_BuildJailPath(true);
      // Square 25 is 15 squares from the jail corner, so the drive out takes 60 + 75 = 135 ticks.
      Time(60 + 5 * Distance(jail_walk_square));
      current_camera_preset = UDSCENE_JailCamera(jail_walk_square, true);
      Next();
      return;
    case JAIL_WALK_SET_OFF:
      if (walk_step == kStepStart) {
        // An override of 0 pins the pose to the start of the path whatever the clock says; -1
        // gives the progress back to the ticks. The escort therefore stands still while it sets
        // off.
        jail_walk_path.progress_override = 0;
        const Matrix4 start = PathPose();
        jail_walk_path.progress_override = -1;
        StartEscort(SCENE_ESCORT_SETTING_OFF, start, kEndHold);
        walk_step = kStepWaiting;
      } else if (Finished(jail_escort_element)) {
        jail_walk_path.progress_override = 0;
        const Matrix4 start = PathPose();
        jail_walk_path.progress_override = -1;
        StartEscort(SCENE_ESCORT_DRIVING, start, kEndLoop);
        // The clock ran on while the escort was setting off, so the same span is started again
        // from now. Without this the drive would begin part of the way along.
        Time(jail_walk_path.end_tick - jail_walk_path.start_tick);
        Next();
      }
      return;
    case JAIL_WALK_DRIVE_OUT:
      // The close camera of the following square is used; the remainder turns 39 + 1 into square
      // 0.
      if (Drive(UDSCENE_GetCloseCamera((p + 1) % 40))) {
        StopEscort();
        Next();
      }
      return;
    case JAIL_WALK_ARRIVE:
      if (walk_step == kStepStart) {
        // The end tick has passed, so progress is capped at 1 and this is the end pose of the
        // path.
        jail_escort_matrix = PathPose();
        if (jail_escort_element) StopEscort();
        jail_escort_element = static_cast<std::int32_t>(SCENE_ESCORT_ARRIVED);
        udscene_sequencer.start(SCENE_ESCORT_ARRIVED, SCENE_JAIL_LABEL, 0, 70, 380);
        udscene_sequencer.set_end_mode(SCENE_ESCORT_ARRIVED, SCENE_JAIL_LABEL, kEndHold);
        Place(SCENE_ESCORT_ARRIVED, jail_escort_matrix);
        walk_step = kStepWaiting;
      } else if (Finished(jail_escort_element)) {
        StartEscort(SCENE_ESCORT_WAITING, jail_escort_matrix, kEndLoop);
        Next();
      }
      return;
    case JAIL_WALK_ARREST:
      if (walk_step == kStepStart) {
        // Set only now, when the token's own jail element takes over; during the drive out it is
        // still -1.
        jail_walk_seat = jail_walk_mover;
        StartToken(SCENE_SEQ_ARRESTED, p);
        walk_step = kStepWaiting;
      } else if (Finished(jailed_token_element)) {
        Next();
      }
      return;
    case JAIL_WALK_LOAD:
      if (walk_step == kStepStart) {
        jail_escort_matrix = PathPose();
        StartEscort(SCENE_ESCORT_AFTER_ARREST, jail_escort_matrix, kEndHold);
        walk_step = kStepWaiting;
      } else if (Finished(jail_escort_element)) {
        // The token's element goes once the loading sequence has ended; the seat stays set while
        // the escort carries it back.
        StopToken();
        StartEscort(SCENE_ESCORT_DRIVING, jail_escort_matrix, kEndLoop);
        Next();
      }
      return;
    case JAIL_WALK_PLAN_BACK:
      UDSOUND_PlayAmbientSound();
      // Starts from the end position of the path out, so nothing may replace that path before this
      // call.
      UDSCENE_BuildJailPath(false);
      // From square 25 the way back takes 40 + 75 = 115 ticks.
      Time(40 + 5 * Distance(p));
      current_camera_preset = UDSCENE_JailCamera(p, false);
      Next();
      return;
    case JAIL_WALK_DRIVE_BACK:
      // The driving element is left running here; StartEscort in the next state replaces it.
      if (Drive(UDSCENE_GetCloseCamera(BOARD_SQUARE_JAIL))) Next();
      return;
    case JAIL_WALK_ARRIVE_BACK:
      if (walk_step == kStepStart) {
        jail_escort_matrix = PathPose();
        StartEscort(SCENE_ESCORT_ARRIVED, jail_escort_matrix, kEndHold);
        walk_step = kStepWaiting;
      } else if (Finished(jail_escort_element)) {
        StartEscort(SCENE_ESCORT_WAITING, jail_escort_matrix, kEndLoop);
        // The token restarts at the jail corner's edge point, while the escort waits in a loop
        // until JAIL_WALK_INTO_CELL sees it finish.
        StartToken(SCENE_SEQ_INTO_CELL, kJailCorner);
        Next();
      }
      return;
    case JAIL_WALK_INTO_CELL:
      if (Finished(jailed_token_element)) Next();
      return;
    case JAIL_WALK_UNLOAD:
      if (walk_step == kStepStart) {
        StopToken();
        jail_walk_seat = -1;
        jail_escort_matrix = PathPose();
        StartEscort(SCENE_ESCORT_AFTER_ARREST, jail_escort_matrix, kEndHold);
        walk_step = kStepWaiting;
      } else if (Finished(jail_escort_element)) {
        Next();
      }
      return;
    case JAIL_WALK_AT_JAIL:
      // Reuses the pose saved while unloading, so the escort does not jump between the two
      // elements.
      StartEscort(SCENE_ESCORT_AT_JAIL, jail_escort_matrix, kEndHold);
      current_camera_preset = UDSCENE_GetCloseCamera(BOARD_SQUARE_JAIL);
      Next();
      return;
    case JAIL_WALK_CLOSING:
      if (Finished(jail_escort_element)) Next();
      return;
    default:
      // JAIL_WALK_END has no case of its own and lands here, both after a full walk and when
      // animations are off.
      Finish();
      current_camera_preset = UDSCENE_GetCloseCamera(BOARD_SQUARE_JAIL);
      return;
  }
}

}  // namespace

// Rebuilds jail_walk_path for jail_walk_square. Segments have to be set in rising order from 0,
// because only one stored at the current count is added to the path and moves its end position.
void UDSCENE_BuildJailPath(bool outbound) {
  const int p = jail_walk_square;
  const int side = p / 10;
  // Read before the reset below wipes it: the way back begins where the way out ended.
  const Vector3 s = jail_walk_path.end_position;
  jail_walk_path = MotionPath{};
  MotionPath& path = jail_walk_path;
  path.ease_mode = MOTION_EASE_SINE;
  path.position_mode = MOTION_POSITION_BEZIER;
  path.orientation_mode = MOTION_ORIENT_TANGENT;
  // A fresh path has an override of 0, which would hold the escort at the start.
  path.progress_override = -1;
  if (outbound) {
    const Vector3 u0 = E(p);
    switch (side) {
      case kSideFromGo: {
        const Vector3 a = E(9) + V(0, 0, 59), u = u0 + V(0, 0, 39);
        // The escort drives past the square to l, then backs in to u. It reaches l moving by -35
        // in x and leaves it by +35, but the reversed look-ahead keeps it facing the same way
        // across the join.
        const Vector3 l = u + V(-32, 0, 19), h = u + V(3, 0, 19);
        Segment(0, a, (a + h) / 2, h, l, kForward);
        Segment(1, l, h, u + V(0, 0, 8), u, kReverse);
        break;
      }
      case kSideFromJail: {
        const Vector3 a = E(10) + V(-10, 0, 0), u = u0 + V(39, 0, 0), l = u + V(-78, 0, 0);
        Segment(0, a, Mix(0.7f, a, 0.3f, l), Mix(0.3f, a, 0.7f, l), l, kForward);
        // Swings 22 to the side before the last segment curves back in. That segment's first
        // control point mirrors u + (-47, 0, 22) about u + (-39, 0, 22), giving u + (-31, 0, 22).
        Segment(1, l, l + V(8, 0, 0), u + V(-47, 0, 22), u + V(-39, 0, 22), kForward);
        UDPATH_AppendSmoothSegment(&path, 2, u + V(-8, 0, 0), u, kForward);
        break;
      }
      case kSideFromParking: {
        const Vector3 b = E(20), u = u0 + V(0, 0, -39), l = u + V(0, 0, 78);
        const Vector3 b2 = b + V(5, 0, 26);
        Segment(0, E(10), (E(10) + b2) / 2, b2, b, kForward);
        Segment(1, b, Mix(0.7f, b, 0.3f, l), Mix(0.3f, b, 0.7f, l), l, kForward);
        // Climbs 25 units on the approach and comes down to the square in the smooth segment after
        // it; the pitch in PathPose follows the slope.
        Segment(2, l, l + V(0, 0, -8), u + V(0, 25, 47), u + V(0, 25, 39), kForward);
        UDPATH_AppendSmoothSegment(&path, 3, u + V(0, 0, 8), u, kForward);
        break;
      }
      default: {
        const Vector3 a = E(9) + V(0, 0, 39), g = E(0), u = u0 + V(-39, 0, 0);
        Vector3 k = E(39) + V(-39, 0, 0);
        Vector3 mid = (u + g) / 2;
        // On square 39 both k and u are E(39) moved by -39, so k would coincide with the end
        // point. The shift keeps them apart.
        if (p == 39) k = k - V(10, 0, 0), mid = mid - V(5, 0, 0);
        // The escort overshoots corner 0 diagonally, then backs along the side to the token's
        // square.
        const Vector3 g2 = g + V(-16, 0, -16);
        Segment(0, a, (a + g) / 2 + V(5, 0, 0), g, g2, kForward);
        Segment(1, g2, k, mid, u, kReverse);
        break;
      }
    }
    return;
  }
  // Every way back ends at the edge point of square 11.
  const Vector3 j = E(11);
  switch (side) {
    case kSideFromGo: {
      const Vector3 h = E(10) + V(-20, 0, -5);
      Segment(0, s, (s + h) / 2, h, j, kForward);
      break;
    }
    case kSideFromJail:
      // The whole way back on this side is one straight line driven in reverse.
      Segment(0, s, Mix(0.7f, s, 0.3f, j), Mix(0.3f, s, 0.7f, j), j, kReverse);
      break;
    case kSideFromParking: {
      const Vector3 l = E(20) + V(10, 0, 26), h = E(20) + V(0, 0, 16);
      const Vector3 m = j + V(20, 0, -5), n = j + V(20, 0, 20);
      Segment(0, s, Mix(0.6f, s, 0.4f, h), h, l, kReverse);
      Segment(1, l, h, m, n, kForward);
      // m - n is (0, 0, -25), so the first control point is n + (0, 0, -14). The escort came to n
      // from m and now backs off towards it, which keeps its facing.
      Segment(2, n, n + (m - n).Normalize() * 14.0f, j + V(14, 0, 0), j, kReverse);
      // A doubled length gives the last reversing move a larger share of the time. With lengths
      // 100, 100 and 50 its share would grow from 50/250 to 100/300. It must come after Segment,
      // which sets the length.
      path.segment_lengths[2] *= 2;
      break;
    }
    default: {
      const Vector3 h = E(0) + V(-5, 0, -24), t = E(10) + V(-34, 0, 6);
      Segment(0, s, Mix(0.6f, s, 0.4f, h), h, E(0), kForward);
      Segment(1, E(0), (E(0) + t) / 2, t, j, kForward);
      break;
    }
  }
}

// Picks a camera by side and by how far along it the square lies. Square 23 gets preset 23 on the
// way out, being above 21 but not above 24, and 29 on the way back.
int UDSCENE_JailCamera(int p, bool outbound) {
  const int side = p / 10;
  if (outbound) {
    switch (side) {
      case kSideFromGo:
        return p < 6 ? UDSCENE_GetWideCamera(p) : 20;
      case kSideFromJail:
        return p > 14 ? 29 : 21;
      case kSideFromParking:
        return p > 24 ? 32 : p > 21 ? 23 : 17;
      default:
        if (p == 30) return GAME_PresentRandom() % 2 == 0 ? 18 : 35;
        return p > 34 ? 26 : 25;
    }
  }
  switch (side) {
    case kSideFromGo:
      return 16;
    case kSideFromJail:
      return p > 13 ? 16 : 6;
    case kSideFromParking:
      return 29;
    default:
      return p > 34 ? 21 : 38;
  }
}

void UDSCENE_StartJailWalk(int seat, int from) {
  // Finish has to come before Raise, or it would release the hold of the new walk.
  if (jail_walk_state != JAIL_WALK_IDLE) Finish();  // a walk still showing is cut short
  walk_hold.Raise();
  jail_walk_state = JAIL_WALK_PLAN_OUT;
  jail_walk_from = from;
  jail_walk_square = from;
  jail_walk_mover = seat;
  walk_step = kStepStart;
}

// Safe to call without a walk: Finish, and with it the release of the hold, runs only when one is
// active.
void UDSCENE_EndJailWalk() {
  if (jail_walk_state != JAIL_WALK_IDLE) Finish();
  jail_walk_state = JAIL_WALK_IDLE;
  jail_walk_seat = -1;
}

void UDSCENE_UpdateJailWalk() {
  if (jail_walk_state <= JAIL_WALK_IDLE) return;
  if (!option_animations) {
    while (jail_walk_state > JAIL_WALK_IDLE && jail_walk_state < JAIL_WALK_END) ++jail_walk_state;
    // With animations off the loop above has gone straight to JAIL_WALK_END, so the Step below
    // finishes the walk in this same call.
    walk_step = kStepStart;
  }
  Step();
}
