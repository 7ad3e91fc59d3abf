// A seeded computer-only game watched to its end through the engine's
// sequencer and software 3D renderer, with the data builder's token and
// escort sequences: every move the host notifies plays as hops (or the jail
// walk) while the messages wait, the engine's clock moving a few ticks a
// frame as on a machine drawing at 20 frames a second. The 3D view is a
// small one: what is checked are the poses the sequencer gives the tokens.
#include <algorithm>
#include <cmath>
#include <string>

#include "PC3D/items_fixture.h"
#include "TrevLib/L_Timers.h"
#include "game/ai/AISeries.h"
#include "game/core/MessageCodes.h"
#include "game/core/Presentation.h"
#include "game/scene/UDBOARD.h"
#include "game/scene/UDSCENE.h"
#include "game/scene/UDSOUND.h"
#include "game/scene/UDUTILS.h"
#include "game_ai/series_fixture.h"
#include "game_scene/token_items.h"

namespace {

constexpr int kTicksPerFrame = 3;
constexpr int kFramesPerMove = 2000;  // a list or walk not over by then has stalled
const std::vector<int> kTokens = {4, 7, 10};
// How near the last hop ends to the square's front, and a walk to where the
// token then rests.
constexpr float kOnTheSpot = 1.0f;
// The widest step of a token walking between its slot and its square's front
// in one frame: a slot walk covers some 20-45 units in 28 ticks.
constexpr float kWalkStep = 8.0f;

class EngineHopsGame : public SeriesTest {
 protected:
  void SetUp() override {
    SeriesTest::SetUp();
    const std::string strategies = plat::HomeFolder();
    display_.SetUp();
    plat::SetHomeFolder(strategies);  // the series reads its strategy files from there
  }
  void TearDown() override {
    display_.TearDown();
    SeriesTest::TearDown();
  }
  struct Display : MeshItemsTest {
    void SetUp() override {
      DisplayTest::SetUp();
      StartWithItems(TokenSceneItems(kTokens));
      render = pGlobalData->renderTarget.Memory();
      primary = pGlobalData->primary.Memory();
      ASSERT_EQ(LE_REND3D_InitRenderer(1, 0, 0, 160, 90, &render, &primary, 2), 1);
      LE_SEQNCR_SetDefaultRenderers(2);
      board_3d_enabled = 1;
      StartTokenScene();
    }
    void TearDown() override {
      StopTokenScene();
      board_3d_enabled = 0;
      LI_REND3D_RemoveSystem();
      StopItems();
      DisplayTest::TearDown();
    }
    void TestBody() override {}
    plat::FrameBuffer render, primary;
  } display_;
};

bool Idle() {
  return (scene_hop_current == -1 || (victory_lap_active && victory_lap_released)) &&
         jail_walk_state == JAIL_WALK_IDLE && slot_shuffle_state == 0 && !dice_roll_shown;
}

float Distance(const BoardSpot& a, const BoardSpot& b) { return std::hypot(a.x - b.x, a.z - b.z); }

// What the watcher saw of the game.
struct Watched {
  int moves = 0, lists = 0, walks = 0, slot_walks = 0;
  int stalls = 0, unshown = 0, misplaced = 0, jumps = 0, busy_left = 0;
  std::string first_fault;
  void Fault(int* count, const std::string& what) {
    if (first_fault.empty()) first_fault = what;
    ++*count;
  }
};

// One frame: the scene, then the sequencer's frame over the ticks gone by.
void Frame() {
  UDSCENE_Update();
  timers_clock += kTicksPerFrame;
  LE_SEQNCR_RunFrame(kTicksPerFrame);
}

// Where each seat's token was drawn after the last frame, once it was.
BoardSpot drawn[GAME_MAX_SEATS];
bool drawn_once[GAME_MAX_SEATS];

// The seats that walk between slot and front in the coming frame: the two
// the shuffle walks, or, when it is asked for, the two it will walk.
bool InSlotWalk(int seat) {
  if (slot_shuffle_state == 1) return seat == slot_shuffle_player || seat == mirror_game_state.current_seat;
  return slot_shuffle_state == 2 && (seat == shuffle_arriving_seat || seat == shuffle_leaving_seat);
}

// One frame, watching the slot walks: a walk takes its frames, and neither
// token jumps between two frames, nor when it comes to rest.
void WatchedFrame(Watched* w, const std::string& what) {
  bool walking[GAME_MAX_SEATS];
  for (int s = 0; s < GAME_MAX_SEATS; ++s) walking[s] = s < mirror_game_state.seat_count && InSlotWalk(s);
  const bool asked = slot_shuffle_state == 1;
  Frame();
  if (asked) ++w->slot_walks;
  if (asked && slot_shuffle_state == 0) w->Fault(&w->unshown, "a slot walk over in its first frame at " + what);
  for (int s = 0; s < mirror_game_state.seat_count && s < GAME_MAX_SEATS; ++s) {
    const BoardSpot now = UDSCENE_GetTokenPose(s);
    if (walking[s] && drawn_once[s] && Distance(now, drawn[s]) > kWalkStep)
      w->Fault(&w->jumps, "a jump in the slot walk of seat " + std::to_string(s) + " at " + what);
    drawn[s] = now;
    drawn_once[s] = true;
  }
}

// Plays the frames of the presentation the message started until it is
// over, following the mover's token.
void Watch(const GameMessage& m, Watched* w) {
  const bool move = m.code == NOTIFY_MOVE_FORWARD || m.code == NOTIFY_MOVE_BACK || m.code == NOTIFY_MOVE_DIRECT;
  const int seat = m.i2;
  const bool in_game = seat >= 0 && seat < mirror_game_state.seat_count;
  const bool to_cell = move && m.i0 == BOARD_SQUARE_JAIL && m.i1 != BOARD_SQUARE_JAIL;
  // Out of the cell onto the corner: the token just stands there, no hops.
  const bool out_of_cell = m.code == NOTIFY_MOVE_DIRECT && m.i1 == BOARD_SQUARE_JAIL;
  const bool hops = move && in_game && !to_cell && !out_of_cell && m.i0 < BOARD_SQUARE_JAIL;
  const std::string what = "message " + std::to_string(m.code) + " seat " + std::to_string(seat) + " from " +
                           std::to_string(m.i1) + " to " + std::to_string(m.i0);
  if (move) ++w->moves;
  if (hops) ++w->lists;
  if (to_cell && in_game && m.i1 != 10) ++w->walks;
  bool sampled = false, walked = false;
  BoardSpot last{}, walk_last{};
  int frames = 0;
  while (!Idle() && frames < kFramesPerMove) {
    const bool hopping = scene_hop_current != -1 && scene_hop_seat == seat && !victory_lap_active;
    const bool walking = jail_walk_seat == seat && jailed_token_element != 0;
    WatchedFrame(w, what);
    ++frames;
    if (hops && hopping && scene_hop_current != -1 && scene_hop_element != 0) {
      const BoardSpot now = UDSCENE_GetTokenPose(seat);
      // A hop moves the token at most a few squares' worth a frame.
      if (sampled && Distance(now, last) > 16.0f) w->Fault(&w->jumps, "a jump at " + what);
      last = now;
      sampled = true;
    }
    if (walking && jail_walk_seat == seat && jailed_token_element != 0) {
      walk_last = UDSCENE_GetTokenPose(seat);
      walked = true;
    }
  }
  if (!Idle()) w->Fault(&w->stalls, "a stall at " + what);
  if (busy_count != 0) w->Fault(&w->busy_left, "busy after " + what);
  if (!in_game) return;
  WatchedFrame(w, what);  // the token comes to rest
  const int square = mirror_game_state.seats[seat].square;
  if (hops && square == m.i0) {
    if (!sampled) w->Fault(&w->unshown, "no hops shown at " + what);
    const BoardSpot front = UDSCENE_GetSquareEdgePoint(square), rest = UDSCENE_GetTokenPose(seat);
    if (sampled &&
        (Distance(last, front) > kOnTheSpot || Distance(rest, front) > 0.01f || scene_shown_squares[seat] != square))
      w->Fault(&w->misplaced, "the hops end off the square at " + what);
  }
  if (to_cell) {
    // Put down where it then rests, and shown on square 40 from then on. A
    // token sent to jail from the jail's own corner (a third double while
    // just visiting) is put in the cell at once, without a walk.
    if (!walked && m.i1 != 10) w->Fault(&w->unshown, "no walk shown at " + what);
    if (scene_shown_squares[seat] != BOARD_SQUARE_JAIL || square != BOARD_SQUARE_JAIL ||
        (walked && Distance(walk_last, UDSCENE_GetTokenPose(seat)) > kOnTheSpot))
      w->Fault(&w->misplaced, "the walk ends off the token's resting place at " + what);
  }
}

TEST_F(EngineHopsGame, AComputerGameIsShownToItsEndWithEveryTokenOnItsSquare) {
  AISeriesOptions o;
  o.seed = 1004;
  o.games = 1;
  o.tokens = kTokens;
  o.levels = {1, 3, 2};
  o.cycle_players = 0;
  o.max_game_seconds = 7200;
  Watched w;
  for (bool& once : drawn_once) once = false;
  o.on_message = [&](const GameMessage& m) { Watch(m, &w); };
  const AISeriesResult r = AI_RunSeries(o);
  ASSERT_EQ(r.games.size(), 1u);
  EXPECT_GE(r.games[0].winner, 0) << "the game ends";
  for (int f = 0; f < kFramesPerMove && !Idle(); ++f) Frame();
  EXPECT_TRUE(Idle());
  EXPECT_TRUE(victory_lap_active) << "the winner circles the board";
  EXPECT_EQ(busy_count, 0);
  EXPECT_GT(w.lists, 50);
  EXPECT_GT(w.walks, 0) << "somebody went to jail";
  EXPECT_GT(w.slot_walks, 50) << "the turn passed";
  EXPECT_EQ(w.stalls, 0) << w.first_fault;
  EXPECT_EQ(w.unshown, 0) << w.first_fault;
  EXPECT_EQ(w.jumps, 0) << w.first_fault;
  EXPECT_EQ(w.misplaced, 0) << w.first_fault;
  EXPECT_EQ(w.busy_left, 0) << w.first_fault;
}

}  // namespace
