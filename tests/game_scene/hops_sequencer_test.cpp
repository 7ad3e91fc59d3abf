// Moves played through the engine's sequencer and 3D renderer with the data
// builder's token sequences: the token never jumps between one hop and the
// next, and comes to rest in its square's slot.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "PC3D/items_fixture.h"
#include "TrevLib/L_Timers.h"
#include "game/core/MessageCodes.h"
#include "game/core/Presentation.h"
#include "game/scene/UDBOARD.h"
#include "game/scene/UDSCENE.h"
#include "game/scene/UDSOUND.h"
#include "game/scene/UDUTILS.h"
#include "game_scene/token_items.h"

namespace {

constexpr int kToken = 0;
constexpr int kOtherToken = 4;  // keeps the side's heading in its slot

class HopsOnTheSequencer : public MeshItemsTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    StartWithItems(TokenSceneItems({kToken, kOtherToken}));
    render = pGlobalData->renderTarget.Memory();
    primary = pGlobalData->primary.Memory();
    ASSERT_EQ(LE_REND3D_InitRenderer(1, 0, 0, 80, 45, &render, &primary, 2), 1);
    LE_SEQNCR_SetDefaultRenderers(2);
    mirror_game_state = GameState{};
    mirror_game_state.seat_count = 1;
    mirror_game_state.seats[0].token = kToken;
    mirror_game_state.seats[1].token = kOtherToken;
    // The hops' choices and the clock's phase are the same whatever ran before.
    GAME_SeedPresentRandom(1);
    timers_clock = 1000;
    StartTokenScene();
    UDSCENE_PlaceTokensForNewGame();
  }
  void TearDown() override {
    StopTokenScene();
    LI_REND3D_RemoveSystem();
    StopItems();
    DisplayTest::TearDown();
  }
  // One frame: the scene, then the sequencer over the ticks the frame took.
  static void Frame(int ticks = 1) {
    UDSCENE_Update();
    LE_SEQNCR_RunFrame(ticks);
    timers_clock += static_cast<std::uint32_t>(ticks);
  }
  // Plays the move at so many ticks a frame: the ticks it took, the widest
  // step of the token between two frames, and its pose when the list ends.
  struct Played {
    int ticks = 0;
    float widest = 0;
    BoardSpot last{};
  };
  static Played Play(int from, int to, int ticks_per_frame) {
    mirror_game_state.seats[0].square = from;
    slot_shuffle_player = 0;  // the mover waits at its square's front
    for (int f = 0; f < 3; ++f) Frame(ticks_per_frame);
    mirror_game_state.seats[0].square = to;
    UDSCENE_BuildMoveAnimation(0, NOTIFY_MOVE_FORWARD, from, to);
    Played p;
    p.last = UDSCENE_GetTokenPose(0);
    while (scene_hop_current != -1 && p.ticks < 3000) {
      Frame(ticks_per_frame);
      p.ticks += ticks_per_frame;
      if (scene_hop_current == -1) break;
      const BoardSpot now = UDSCENE_GetTokenPose(0);
      p.widest = std::max(p.widest, std::hypot(now.x - p.last.x, now.z - p.last.z));
      p.last = now;
    }
    return p;
  }
  plat::FrameBuffer render, primary;
};

TEST_F(HopsOnTheSequencer, TheTokenGoesFromHopToHopWithoutAJump) {
  struct Case {
    int from, to;
  };
  // Onto every corner: the corner turn ends on the corner's front.
  for (const Case& c : {Case{7, 12}, Case{15, 20}, Case{36, 3}, Case{36, 0}, Case{5, 10}, Case{25, 30}}) {
    SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
    mirror_game_state.seats[0].square = c.from;
    slot_shuffle_player = 0;  // the mover waits at its square's front
    for (int f = 0; f < 3; ++f) Frame();
    mirror_game_state.seats[0].square = c.to;
    UDSCENE_BuildMoveAnimation(0, NOTIFY_MOVE_FORWARD, c.from, c.to);
    BoardSpot last = UDSCENE_GetTokenPose(0);
    float widest = 0;
    int frames = 0;
    while (scene_hop_current != -1 && frames < 3000) {
      Frame();
      ++frames;
      const BoardSpot now = UDSCENE_GetTokenPose(0);
      widest = std::max(widest, std::hypot(now.x - last.x, now.z - last.z));
      last = now;
    }
    EXPECT_EQ(scene_hop_current, -1);
    EXPECT_GT(frames, 12 * 2) << "the hops took their time";
    EXPECT_LT(widest, 16.0f) << "no jump between hops";
    EXPECT_EQ(busy_count, 0);
    for (int f = 0; f < 3; ++f) Frame();
    const BoardSpot rest = UDSCENE_GetTokenPose(0), front = UDSCENE_GetSquareEdgePoint(c.to);
    EXPECT_NEAR(rest.x, front.x, 0.01f);
    EXPECT_NEAR(rest.z, front.z, 0.01f);
    EXPECT_LT(std::hypot(last.x - front.x, last.z - front.z), 1.0f) << "the last hop ends at the front";
  }
}

// Where the scene places each hop and what the builder's keys make of it:
// every hop starts where the one before it ended, and the last ends on the
// square's front, the corner turns too.
TEST_F(HopsOnTheSequencer, EachHopStartsWhereTheLastEndedAndTheLastOnTheFront) {
  struct Case {
    int from, to;
  };
  const auto on_board = [](const BoardSpot& at, const tokenmoves::Pose& p) {
    const float c = std::cos(at.heading), s = std::sin(at.heading);
    return BoardSpot{at.x + p.x * c + p.z * s, 0, at.z - p.x * s + p.z * c, at.heading + p.heading};
  };
  for (const Case& c : {Case{36, 0}, Case{5, 10}, Case{15, 20}, Case{25, 30}, Case{7, 12}, Case{38, 2}}) {
    SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
    mirror_game_state.seats[0].square = c.from;
    slot_shuffle_player = 0;
    for (int f = 0; f < 3; ++f) Frame();
    mirror_game_state.seats[0].square = c.to;
    UDSCENE_BuildMoveAnimation(0, NOTIFY_MOVE_FORWARD, c.from, c.to);
    BoardSpot end = UDSCENE_GetSquareEdgePoint(c.from);
    std::int32_t seen = 0;
    int hops = 0;
    for (int f = 0; f < 3000 && scene_hop_current != -1; ++f) {
      Frame();
      if (scene_hop_current == -1 || scene_hop_element == 0 || scene_hop_element == seen) continue;
      seen = scene_hop_element;
      ++hops;
      BoardSpot placed;
      ASSERT_TRUE(udscene_sequencer.placed_pose(static_cast<LE_DATA_DataId>(seen), SCENE_HOP_LABEL, &placed));
      const std::vector<tokenmoves::Key> keys = tokenmoves::TokenMoveKeys(
          kToken, static_cast<int>(seen - UDSCENE_TokenSequence(kToken, 0)));
      ASSERT_FALSE(keys.empty());
      const BoardSpot start = on_board(placed, keys.front().pose);
      EXPECT_LT(std::hypot(start.x - end.x, start.z - end.z), 0.01f) << "hop " << hops;
      end = on_board(placed, keys.back().pose);
    }
    ASSERT_GT(hops, 0);
    const BoardSpot front = UDSCENE_GetSquareEdgePoint(c.to);
    EXPECT_LT(std::hypot(end.x - front.x, end.z - front.z), 0.01f) << "the last hop ends on the front";
  }
}

// A move takes the same time on a slow machine as on a fast one: the token
// follows the engine's clock, not the count of frames drawn, and reaches its
// square's front with every hop ending where the next begins.
TEST_F(HopsOnTheSequencer, AMoveTakesItsTicksWhateverTheFrameRate) {
  struct Case {
    int from, to;
  };
  for (const Case& c : {Case{7, 12}, Case{15, 20}, Case{36, 3}}) {
    const Played fast = Play(c.from, c.to, 1);
    for (int ticks_per_frame : {2, 3, 5}) {
      SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to) + " at " + std::to_string(ticks_per_frame) +
                   " ticks a frame");
      const Played slow = Play(c.from, c.to, ticks_per_frame);
      EXPECT_NEAR(slow.ticks, fast.ticks, 2 * ticks_per_frame * (1 + scene_hop_count));
      const BoardSpot front = UDSCENE_GetSquareEdgePoint(c.to);
      EXPECT_LT(std::hypot(slow.last.x - front.x, slow.last.z - front.z), 1.0f) << "the last hop ends at the front";
      // No hop goes faster than four and a half units a tick.
      EXPECT_LT(slow.widest, 4.5f * static_cast<float>(ticks_per_frame)) << "no jump between hops";
    }
  }
}

// Where the two seats' tokens are drawn, frame by frame, until the scene is
// idle: the frames taken, the widest step of either between two frames, and
// the widest step from the last frame of a walk to the token at rest.
struct Watched {
  int frames = 0;
  float widest = 0;
};
Watched WatchTwoSeats(bool (*busy)()) {
  Watched w;
  BoardSpot last[2] = {UDSCENE_GetTokenPose(0), UDSCENE_GetTokenPose(1)};
  const auto frame = [&] {
    UDSCENE_Update();
    LE_SEQNCR_RunFrame(1);
    timers_clock += 1;
    for (int s = 0; s < 2; ++s) {
      const BoardSpot now = UDSCENE_GetTokenPose(s);
      w.widest = std::max(w.widest, std::hypot(now.x - last[s].x, now.z - last[s].z));
      last[s] = now;
    }
  };
  for (; busy() && w.frames < 3000; ++w.frames) frame();
  // A few frames at rest: the resting tokens stand where the walks ended.
  for (int f = 0; f < 3; ++f) frame();
  return w;
}
bool Shuffling() { return slot_shuffle_state != 0; }

// The turn passes: the last mover walks from its square's front into a slot,
// the new one out of its slot to its square's front, both over their frames
// and with the busy count held until both stand.
TEST_F(HopsOnTheSequencer, AtTheTurnStartTheTokensWalkBetweenSlotAndFront) {
  mirror_game_state.seat_count = 2;
  struct Case {
    int mover_square, next_square;
  };
  for (const Case& c : {Case{12, 5}, Case{0, 0}, Case{BOARD_SQUARE_JAIL, 20}, Case{37, 10}}) {
    SCOPED_TRACE(std::to_string(c.mover_square) + " and " + std::to_string(c.next_square));
    UDSCENE_Reset();
    mirror_game_state.seats[0].square = c.mover_square;
    mirror_game_state.seats[1].square = c.next_square;
    mirror_game_state.current_seat = 0;
    slot_shuffle_player = 0;
    scene_slots[c.next_square][0] = 1;
    for (int f = 0; f < 3; ++f) Frame();
    mirror_game_state.current_seat = 1;
    UDSCENE_StartSlotShuffle();
    EXPECT_EQ(busy_count, 1);
    const Watched w = WatchTwoSeats(Shuffling);
    EXPECT_GT(w.frames, 20) << "the walks take their time";
    EXPECT_LT(w.widest, 4.0f) << "no token jumps";
    EXPECT_EQ(busy_count, 0);
    const BoardSpot front = UDSCENE_GetSquareEdgePoint(c.next_square);
    EXPECT_EQ(slot_shuffle_player, 1);
    EXPECT_LT(std::hypot(UDSCENE_GetTokenPose(1).x - front.x, UDSCENE_GetTokenPose(1).z - front.z), 0.01f);
    // The first free slot: on a shared square the other token still held slot 0.
    const int mover_slot = scene_slots[c.mover_square][0] == 0 ? 0 : 1;
    const BoardSpot in_slot = UDSCENE_GetSlotSpot(c.mover_square, mover_slot, kToken);
    EXPECT_LT(std::hypot(UDSCENE_GetTokenPose(0).x - in_slot.x, UDSCENE_GetTokenPose(0).z - in_slot.z), 0.01f);
  }
}

// The jail walk puts the token down where it then rests, and at the next
// turn start it walks on into its place in the cell.
TEST_F(HopsOnTheSequencer, TheJailWalkEndsWhereTheTokenRests) {
  mirror_game_state.seat_count = 2;
  for (int from : {4, 25, 30}) {
    SCOPED_TRACE(from);
    UDSCENE_Reset();
    mirror_game_state.seats[0].square = from;
    mirror_game_state.seats[1].square = 12;
    mirror_game_state.current_seat = 0;
    slot_shuffle_player = 0;
    scene_slots[12][0] = 1;
    for (int f = 0; f < 3; ++f) Frame();
    mirror_game_state.seats[0].square = BOARD_SQUARE_JAIL;
    UDSCENE_BuildMoveAnimation(0, NOTIFY_MOVE_DIRECT, from, BOARD_SQUARE_JAIL);
    // The escort's arrest and the cell: the token is drawn from each in turn;
    // what is watched is the cell sequence's end against the token at rest.
    bool in_cell = false;
    BoardSpot last{};
    int frames = 0;
    while (jail_walk_state != JAIL_WALK_IDLE && frames < 3000) {
      Frame();
      ++frames;
      if (jail_walk_state == JAIL_WALK_INTO_CELL || (jail_walk_state == JAIL_WALK_UNLOAD && jailed_token_element)) {
        last = UDSCENE_GetTokenPose(0);
        in_cell = true;
      }
    }
    ASSERT_TRUE(in_cell);
    EXPECT_EQ(busy_count, 0);
    Frame();
    const BoardSpot rest = UDSCENE_GetTokenPose(0);
    EXPECT_LT(std::hypot(rest.x - last.x, rest.z - last.z), 0.5f) << "no jump as the walk ends";
    mirror_game_state.current_seat = 1;
    UDSCENE_StartSlotShuffle();
    const Watched w = WatchTwoSeats(Shuffling);
    EXPECT_GT(w.frames, 20);
    EXPECT_LT(w.widest, 4.0f) << "into the cell without a jump";
    const BoardSpot cell = UDSCENE_GetSlotSpot(BOARD_SQUARE_JAIL, 0, kToken);
    EXPECT_LT(std::hypot(UDSCENE_GetTokenPose(0).x - cell.x, UDSCENE_GetTokenPose(0).z - cell.z), 0.01f);
  }
}

}  // namespace
