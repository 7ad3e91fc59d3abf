// A scripted sequencer for the tokens: every element started lives for the
// ticks its data ID is given (30 unless the test says otherwise; 0 when its
// data is missing, so it is never found), on a clock the test moves.
#pragma once
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "TrevLib/L_Seqncr.h"
#include "game/scene/UDHOPS.h"
#include "game/scene/UDSCENE.h"
#include "game/scene/UDUTILS.h"
#include "game_scene/sound_fixture.h"

struct TokenElement {
  std::uint32_t started;
  BoardSpot placed;
  int end_mode;
};
struct TokenCall {
  std::string what;  // start, stop, move, matrix
  LE_DATA_DataId id;
  int label;
  BoardSpot at;
};

inline std::map<std::pair<LE_DATA_DataId, int>, TokenElement> token_elements;
inline std::map<LE_DATA_DataId, int> token_durations;
inline std::vector<TokenCall> token_calls;

class TokenTest : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    option_host_lines = option_token_voices = 0;  // the voices hold no busy count here
    option_effects = 1;
    board_3d_enabled = 1;
    camera_pending = camera_fixed = camera_user_control = 0;
    follow_camera_active = 0;
    token_elements.clear();
    token_durations.clear();
    token_calls.clear();
    udscene_sequencer = {
        [](LE_DATA_DataId id, std::uint16_t label, float heading, float x, float z) {
          token_calls.push_back({"start", id, label, {x, 0, z, heading}});
          if (Duration(id) > 0) token_elements[{id, label}] = {timers_clock.load(), {x, 0, z, heading}, 2};
          return 1;
        },
        [](LE_DATA_DataId id, std::uint16_t label) {
          token_calls.push_back({"stop", id, label, {}});
          token_elements.erase({id, label});
          return 1;
        },
        [](LE_DATA_DataId id, std::uint16_t label, int mode) {
          const auto it = token_elements.find({id, label});
          if (it != token_elements.end()) it->second.end_mode = mode;
          return 1;
        },
        [](LE_DATA_DataId id, std::uint16_t label, float heading, float x, float z) {
          token_calls.push_back({"move", id, label, {x, 0, z, heading}});
          const auto it = token_elements.find({id, label});
          if (it != token_elements.end()) it->second.placed = {x, 0, z, heading};
          return 1;
        },
        [](LE_DATA_DataId id, std::uint16_t label, const LE_MATH_Matrix3D& m) {
          token_calls.push_back({"matrix", id, label, UDSCENE_PoseOfMatrix(m)});
          const auto it = token_elements.find({id, label});
          if (it != token_elements.end()) it->second.placed = UDSCENE_PoseOfMatrix(m);
          return 1;
        },
        [](LE_DATA_DataId id, std::uint16_t label, std::int32_t* time, std::int32_t* end_time) {
          const auto it = token_elements.find({id, label});
          if (it == token_elements.end()) return 0;
          *time = static_cast<std::int32_t>(timers_clock.load() - it->second.started);
          *end_time = it->second.end_mode == 3 ? LE_SEQNCR_NEVER : Duration(id);
          return 1;
        },
        [](LE_DATA_DataId id, std::uint16_t label, BoardSpot* pose) {
          const auto it = token_elements.find({id, label});
          if (it == token_elements.end()) return 0;
          *pose = it->second.placed;
          return 1;
        },
        [](LE_DATA_DataId id, std::uint16_t label, BoardSpot* pose) {
          const auto it = token_elements.find({id, label});
          if (it == token_elements.end()) return 0;
          *pose = it->second.placed;
          return 1;
        },
    };
    timers_clock = 1000;
    busy_count = 0;
    mirror_game_state = GameState{};
    mirror_game_state.seat_count = 3;
    const int tokens[3] = {0, 4, 9};
    for (int s = 0; s < 3; ++s) mirror_game_state.seats[s].token = tokens[s];
    UDSCENE_Reset();
    UDSCENE_PlaceTokensForNewGame();
    // The elements a test before this one left standing are gone with its sequencer.
    for (int s = 0; s < GAME_MAX_SEATS; ++s) {
      resting_token_elements[s] = 0;
      resting_token_poses[s] = token_pose_cache[s] = {};
    }
  }
  void TearDown() override {
    UDSCENE_Reset();
    UDSCENE_UseEngineSequencer();
    option_animations = 1;
    board_3d_enabled = 0;
    SoundTest::TearDown();
  }

 public:
  static int Duration(LE_DATA_DataId id) {
    const auto it = token_durations.find(id);
    return it == token_durations.end() ? 30 : it->second;
  }
  // One frame: the scene's update, then the clock moves on.
  static void Frame(int ticks = 1) {
    UDSCENE_Update();
    timers_clock += static_cast<std::uint32_t>(ticks);
  }
  // Frames until the hop list and the jail walk are idle; the frames taken.
  static int RunUntilIdle(int limit = 5000) {
    int frames = 0;
    while ((scene_hop_current != -1 || jail_walk_state != JAIL_WALK_IDLE || slot_shuffle_state != 0) &&
           frames < limit) {
      Frame();
      ++frames;
    }
    return frames;
  }
  // The seat moves: the game's copy holds the new square before the scene
  // sees the notification, as on every machine.
  static void Move(int seat, int kind, int from, int to) {
    mirror_game_state.seats[seat].square = to;
    mirror_game_state.current_seat = static_cast<std::uint8_t>(seat);
    UDSCENE_BuildMoveAnimation(seat, kind, from, to);
  }
  static std::vector<TokenCall> Starts(std::uint16_t label) {
    std::vector<TokenCall> out;
    for (const TokenCall& c : token_calls)
      if (c.what == "start" && c.label == label) out.push_back(c);
    return out;
  }
  static int Offset(LE_DATA_DataId id, int token) {
    return static_cast<int>(id) - static_cast<int>(UDSCENE_TokenSequence(token, 0));
  }
};
