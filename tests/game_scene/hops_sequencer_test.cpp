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
#include "tools/Models.h"
#include "tools/TokenMoves.h"

namespace {

constexpr int kToken = 0;

class HopsOnTheSequencer : public MeshItemsTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    std::vector<datawriter::Item> items(SCENE_TOKEN_SEQUENCES - 0x80000 + SCENE_SEQUENCES_PER_TOKEN,
                                        datawriter::Item{12, {}});
    items[6 + kToken] = {16, meshwriter::TokenModel(kToken)};
    for (int offset = 0; offset < SCENE_SEQUENCES_PER_TOKEN; ++offset)
      items[UDSCENE_TokenSequence(kToken, offset) - 0x80000] = {12, tokenmoves::TokenMoveSequence(kToken, offset)};
    StartWithItems(items);
    render = pGlobalData->renderTarget.Memory();
    primary = pGlobalData->primary.Memory();
    ASSERT_EQ(LE_REND3D_InitRenderer(1, 0, 0, 80, 45, &render, &primary, 2), 1);
    LE_SEQNCR_SetDefaultRenderers(2);
    UDSCENE_UseEngineSequencer();
    mirror_game_state = GameState{};
    mirror_game_state.seat_count = 1;
    mirror_game_state.seats[0].token = kToken;
    screen_mode = SCREEN_BOARD;
    option_animations = 1;
    option_host_lines = option_token_voices = 0;
    UDSOUND_Init();
    busy_count = 0;
    UDSCENE_Reset();
    UDSCENE_PlaceTokensForNewGame();
    for (int s = 0; s < GAME_MAX_SEATS; ++s) {
      resting_token_elements[s] = 0;  // what tests before this one left is not in this sequencer
      resting_token_poses[s] = token_pose_cache[s] = {};
    }
  }
  void TearDown() override {
    UDSCENE_Reset();
    for (int s = 0; s < GAME_MAX_SEATS; ++s) resting_token_elements[s] = 0;
    option_host_lines = option_token_voices = 1;
    LI_REND3D_RemoveSystem();
    StopItems();
    DisplayTest::TearDown();
  }
  // One frame of one tick: the scene, then the sequencer.
  static void Frame() {
    UDSCENE_Update();
    LE_SEQNCR_RunFrame(1);
    timers_clock += 1;
  }
  plat::FrameBuffer render, primary;
};

TEST_F(HopsOnTheSequencer, TheTokenGoesFromHopToHopWithoutAJump) {
  struct Case {
    int from, to;
  };
  for (const Case& c : {Case{7, 12}, Case{15, 20}, Case{36, 3}}) {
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

}  // namespace
