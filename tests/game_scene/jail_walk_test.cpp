// The jail walk over a scripted clock: from each side of the board, from the
// jail corner itself, and with the animations off.
#include <cmath>

#include "game/core/MessageCodes.h"
#include "game_scene/token_fixture.h"

namespace {

// Each test sends seat 0 to jail with Move, then steps the scripted clock with Frame and watches
// the walk's globals until jail_walk_state is idle again. A full walk drives the escort out, plays
// the arrest, drives back and plays the cell sequence. The tests check the paths, their length in
// ticks, the sequences started and where the token is drawn. Tests that loop over several squares
// call UDSCENE_Reset for each case, because the walk's state is global and would otherwise carry
// over.
constexpr LE_DATA_DataId kArrested = 0x80157;  // token 0's
constexpr LE_DATA_DataId kIntoCell = 0x80158;

std::vector<LE_DATA_DataId> WalkStarts() {
  std::vector<LE_DATA_DataId> ids;
  for (const TokenCall& c : TokenTest::Starts(SCENE_JAIL_LABEL)) ids.push_back(c.id);
  return ids;
}

// Measured flat on the board: y is left out, so a difference in height does not count.
float Distance(const BoardSpot& a, const Vector3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

TEST_F(TokenTest, TheEscortFetchesATokenFromEverySide) {
  struct Case {
    int from;
    // A negative look-ahead makes the model face against its travel. The flags say whether the way
    // out ends, and the way back begins, in reverse.
    bool last_outbound_reverses, return_starts_reversing;
  };
  const Case cases[] = {{4, true, false},  {16, false, true}, {27, false, true},
                        {30, true, false}, {37, true, false}, {39, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    UDSCENE_Reset();
    token_calls.clear();
    GAME_SeedPresentRandom(3);
    slot_shuffle_player = 0;  // the mover stands at its square's front
    Move(0, NOTIFY_MOVE_DIRECT, c.from, BOARD_SQUARE_JAIL);
    EXPECT_EQ(busy_count, 1);
    bool drawn_in_cell_early = false;
    bool outbound_checked = false;
    int frames = 0;
    // The frame limit turns a walk that never finishes into a failed check below instead of a
    // hang.
    while (jail_walk_state != JAIL_WALK_IDLE && frames < 3000) {
      Frame();
      ++frames;
      // The range test relies on the order of the state constants: the states before
      // JAIL_WALK_UNLOAD are those in which the token must not yet be drawn in the cell. A resting
      // element of 0 means nothing is drawn at rest, so its pose is ignored.
      if (jail_walk_state > JAIL_WALK_IDLE && jail_walk_state < JAIL_WALK_UNLOAD && resting_token_elements[0] &&
          resting_token_poses[0].x == UDSCENE_GetSlotSpot(BOARD_SQUARE_JAIL, 0, 0).x)
        drawn_in_cell_early = true;
      if (jail_walk_state == JAIL_WALK_DRIVE_OUT && !outbound_checked) {
        outbound_checked = true;
        const int last = jail_walk_path.segment_count - 1;
        EXPECT_EQ(jail_walk_path.segment_look_ahead[last] < 0, c.last_outbound_reverses);
        EXPECT_LT(Distance(UDSCENE_GetSquareEdgePoint(c.from), jail_walk_path.end_position), 40.0f)
            << "the way out ends beside the token";
      }
      // Unlike the way out, this is checked on every frame of the drive. The path must end within
      // one unit of square 11's edge point.
      if (jail_walk_state == JAIL_WALK_DRIVE_BACK) {
        EXPECT_EQ(jail_walk_path.segment_look_ahead[0] < 0, c.return_starts_reversing);
        const Vector3 j = UDPATH_Vector({UDSCENE_GetSquareEdgePoint(11).x, 0, UDSCENE_GetSquareEdgePoint(11).z});
        EXPECT_LT(Distance({jail_walk_path.end_position.x, 0, jail_walk_path.end_position.z, 0}, j), 1.0f);
      }
    }
    EXPECT_EQ(jail_walk_state, JAIL_WALK_IDLE);
    EXPECT_EQ(busy_count, 0);
    EXPECT_FALSE(drawn_in_cell_early) << "the token is not in the cell before the escort brings it";
    const std::vector<LE_DATA_DataId> expected = {
        SCENE_ESCORT_SETTING_OFF,  SCENE_ESCORT_DRIVING, SCENE_ESCORT_ARRIVED, SCENE_ESCORT_WAITING, kArrested,
        SCENE_ESCORT_AFTER_ARREST, SCENE_ESCORT_DRIVING, SCENE_ESCORT_ARRIVED, SCENE_ESCORT_WAITING, kIntoCell,
        SCENE_ESCORT_AFTER_ARREST, SCENE_ESCORT_AT_JAIL};
    EXPECT_EQ(WalkStarts(), expected);
    EXPECT_EQ(current_camera_preset, UDSCENE_GetCloseCamera(BOARD_SQUARE_JAIL));
    EXPECT_TRUE(token_elements.empty() || token_elements.count({kArrested, SCENE_JAIL_LABEL}) == 0);
    // The walk is already idle here; the resting pose is checked after one further frame.
    Frame();
    // Where the cell sequence leaves it, until the turn passes.
    const BoardSpot cell = UDSCENE_GetSquareEdgePoint(BOARD_SQUARE_JAIL);
    EXPECT_FLOAT_EQ(resting_token_poses[0].x, cell.x) << "resting at the cell's front";
    EXPECT_FLOAT_EQ(resting_token_poses[0].z, cell.z);
  }
}

// The escort drives 60 + 5 ticks a square out and 40 + 5 back, the squares
// counted from the jail corner the short way round.
TEST_F(TokenTest, TheEscortDrivesOutAndBackInTicksByDistance) {
  const struct {
    // Distances run to square 10 on a ring of 40. From 37 that is 13 squares across the start
    // rather than 27 back, so 60 + 65 = 125 ticks out and 40 + 65 = 105 back. Square 30 is 20 away
    // either way.
    int from, distance;
  } cases[] = {{4, 6}, {9, 1}, {16, 6}, {27, 17}, {29, 19}, {30, 20}, {37, 13}, {39, 11}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from);
    UDSCENE_Reset();
    Move(0, NOTIFY_MOVE_DIRECT, c.from, BOARD_SQUARE_JAIL);
    int out = -1, back = -1;
    for (int f = 0; f < 3000 && jail_walk_state != JAIL_WALK_IDLE; ++f) {
      Frame();
      // Taken once, on the first frame seen in the state; -1 marks a drive that has not been seen.
      if (jail_walk_state == JAIL_WALK_DRIVE_OUT && out < 0) out = jail_walk_path.end_tick - jail_walk_path.start_tick;
      if (jail_walk_state == JAIL_WALK_DRIVE_BACK && back < 0)
        back = jail_walk_path.end_tick - jail_walk_path.start_tick;
    }
    EXPECT_EQ(out, 60 + 5 * c.distance);
    EXPECT_EQ(back, 40 + 5 * c.distance);
  }
}

TEST_F(TokenTest, TheTokenStaysOnItsSquareUntilTheEscortTakesIt) {
  // A second seat, out of the game: no token of its own on the board.
  mirror_game_state.seat_count = 2;
  mirror_game_state.seats[1].token = 1;
  mirror_game_state.seats[1].square = BOARD_SQUARE_OUT;
  Move(0, NOTIFY_MOVE_DIRECT, 24, BOARD_SQUARE_JAIL);
  while (jail_walk_state != JAIL_WALK_ARREST && jail_walk_state != JAIL_WALK_IDLE) Frame();
  const BoardSpot there = UDSCENE_GetSlotSpot(24, 0, 0);
  EXPECT_FLOAT_EQ(resting_token_poses[0].x, there.x);
  EXPECT_FLOAT_EQ(resting_token_poses[0].z, there.z);
  EXPECT_EQ(scene_shown_squares[0], 24);
  // The game's copy already says jail while the shown square is still 24, so the drawing has to
  // follow scene_shown_squares until the arrest.
  EXPECT_EQ(mirror_game_state.seats[0].square, BOARD_SQUARE_JAIL) << "the game's copy is not written";
  // The first frame in the arrest state still shows the token at rest; the handover to the
  // sequence is visible one frame later.
  Frame();
  EXPECT_EQ(jail_walk_seat, 0);
  EXPECT_EQ(resting_token_elements[0], 0) << "the arrest sequence shows it now";
  const BoardSpot pose = UDSCENE_GetTokenPose(0);
  EXPECT_FLOAT_EQ(pose.x, UDSCENE_GetSquareEdgePoint(24).x);
  EXPECT_EQ(resting_token_elements[1], 0);
  EXPECT_NE(UDSCENE_GetTokenPose(1).x, pose.x) << "the arrested token is the walked seat's only";
}

TEST_F(TokenTest, FromTheJailCornerOrWithoutAnimationsTheWalkEndsAtOnce) {
  struct Case {
    int from;
    int animations;
  };
  // Square 10 needs no drive even with animations on; 33 would need one, but its animations are
  // off.
  for (const Case& c : {Case{10, 1}, Case{10, 0}, Case{33, 0}}) {
    SCOPED_TRACE(c.from);
    UDSCENE_Reset();
    token_calls.clear();
    option_animations = c.animations;
    Move(0, NOTIFY_MOVE_DIRECT, c.from, BOARD_SQUARE_JAIL);
    Frame();
    EXPECT_EQ(jail_walk_state, JAIL_WALK_IDLE);
    EXPECT_EQ(busy_count, 0);
    EXPECT_TRUE(WalkStarts().empty());
    Frame();
    // With no cell sequence played, the token rests in its ordinary jail slot, not at the square's
    // edge point as after a full walk.
    EXPECT_FLOAT_EQ(resting_token_poses[0].x, UDSCENE_GetSlotSpot(BOARD_SQUARE_JAIL, 0, 0).x);
  }
}

TEST_F(TokenTest, LeavingJailStopsAWalkAndItsHold) {
  Move(0, NOTIFY_MOVE_DIRECT, 35, BOARD_SQUARE_JAIL);
  for (int f = 0; f < 20; ++f) Frame();
  Move(0, NOTIFY_MOVE_DIRECT, BOARD_SQUARE_JAIL, 10);
  // Breaking off a walk has to undo its state, its busy count and its escort element together,
  // since the walk's own ending is not reached.
  EXPECT_EQ(jail_walk_state, JAIL_WALK_IDLE);
  EXPECT_EQ(busy_count, 0);
  EXPECT_EQ(jail_escort_element, 0);
}

}  // namespace
