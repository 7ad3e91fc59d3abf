// A seeded computer-only game watched to its end: every move the host
// notifies is played as hops (or the jail walk) over the scripted sequencer
// while the messages wait, as the pump makes them wait for the busy count.
#include "game/ai/AISeries.h"
#include "game/core/MessageCodes.h"
#include "game_ai/series_fixture.h"
#include "game_scene/token_fixture.h"

namespace {

// Two complete test fixtures are needed at once, so one is inherited and the other held as a
// member whose set-up is called by hand: the series first, the tokens after it, and torn down in
// reverse.
class HopsGame : public SeriesTest {
 protected:
  void SetUp() override {
    SeriesTest::SetUp();
    tokens_.SetUp();
  }
  void TearDown() override {
    tokens_.TearDown();
    SeriesTest::TearDown();
  }
  // The overrides let the enclosing class call the set-up and tear-down, and the empty body makes
  // this test class one that can be instantiated.
  struct Tokens : TokenTest {
    void SetUp() override { TokenTest::SetUp(); }
    void TearDown() override { TokenTest::TearDown(); }
    void TestBody() override {}
  } tokens_;
};

bool IsSeatInGame(int seat) { return seat >= 0 && seat < mirror_game_state.seat_count; }

// A released victory lap counts as idle even with a hop current, so waiting for idle can end while
// the lap goes on.
bool Idle() {
  return (scene_hop_current == -1 || (victory_lap_active && victory_lap_released)) &&
         jail_walk_state == JAIL_WALK_IDLE && slot_shuffle_state == 0 && !dice_roll_shown;
}

TEST_F(HopsGame, AComputerGameIsShownToItsEndWithEveryTokenOnItsSquare) {
  AISeriesOptions o;
  o.seed = 1004;
  o.games = 1;
  o.tokens = {4, 7, 10, 2};
  o.levels = {1, 2, 3, 1};
  o.cycle_players = 0;
  o.max_game_seconds = 7200;
  int moves = 0, hops = 0, walks = 0, stalls = 0, misplaced = 0, busy_left = 0;
  o.on_message = [&](const GameMessage& m) {
    const bool move = m.code == NOTIFY_MOVE_FORWARD || m.code == NOTIFY_MOVE_BACK || m.code == NOTIFY_MOVE_DIRECT;
    if (move) ++moves;
    // Walks and hops are counted before the first frame below, while the walk is still being
    // planned and the list stands at its first hop.
    if (move && m.i0 == BOARD_SQUARE_JAIL && jail_walk_state == JAIL_WALK_PLAN_OUT) ++walks;
    if (move && scene_hop_current == 0)
      for (int i = 0; i < scene_hop_count; ++i) hops += scene_hops[i].sequence != 0;
    int frames = 0;
    while (!Idle() && frames < 4000) {
      TokenTest::Frame();
      ++frames;
    }
    if (!Idle()) ++stalls;
    if (busy_count != 0) ++busy_left;
    const bool leaves_jail = m.code == NOTIFY_MOVE_DIRECT && m.i1 == BOARD_SQUARE_JAIL;  // no hops: out of the cell
    // The closing entry sits just past the counted hops: with three hops in 0 to 2, entry 3 must
    // end on the mover's square.
    if (move && !leaves_jail && m.i0 < BOARD_SQUARE_JAIL && IsSeatInGame(m.i2) &&
        (scene_hops[scene_hop_count].to != mirror_game_state.seats[m.i2].square ||
         !scene_hops[scene_hop_count].closing))
      ++misplaced;
    if (move && m.i0 == BOARD_SQUARE_JAIL && IsSeatInGame(m.i2) && scene_shown_squares[m.i2] != BOARD_SQUARE_JAIL)
      ++misplaced;
  };
  const AISeriesResult r = AI_RunSeries(o);
  ASSERT_EQ(r.games.size(), 1u);
  EXPECT_GE(r.games[0].winner, 0) << "the game ends";
  EXPECT_GT(moves, 100);
  EXPECT_GT(hops, moves) << "moves are shown as hops";
  EXPECT_GT(walks, 0) << "somebody went to jail";
  EXPECT_EQ(stalls, 0);
  EXPECT_EQ(misplaced, 0);
  EXPECT_EQ(busy_left, 0);
}

}  // namespace
