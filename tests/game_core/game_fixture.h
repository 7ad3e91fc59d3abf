// A clean game core for each test: empty ring, stand-alone host, a reset
// host copy and mirror, no local seats, and the rules handlers restored.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include "game/core/Game.h"
#include "game/core/GameNotify.h"
#include "game/core/GameState.h"
#include "game/core/Net.h"
#include "game/core/Options.h"
#include "game/rules/Rules.h"

class GameCore : public ::testing::Test {
 protected:
  void SetUp() override {
    std::copy(std::begin(rule_action_handlers), std::end(rule_action_handlers), saved_handlers_);
    NET_Reset();
    host_game_state = GameState{};
    OPTS_SetDefaultRules(&host_game_state.rules);
    host_game_state.pending_depth = 1;
    mirror_game_state = GameState{};
    mirror_set_up = 0;
    for (int s = 0; s < GAME_MAX_SEATS; ++s) seat_is_local[s] = local_human_seats[s] = computer_seats[s] = 0;
    while (roster_count > 0) GAME_RemoveRosterName(roster_names[0]);
    busy_count = 0;
    last_host_tick = kNow;  // no tick action is due
    intro_step = -1;
  }
  void TearDown() override {
    NET_Reset();
    std::copy(std::begin(saved_handlers_), std::end(saved_handlers_), rule_action_handlers);
  }

  // The messages waiting in the ring, oldest first; the ring is left empty.
  static std::vector<GameMessage> TakeAll() {
    std::vector<GameMessage> out;
    GameMessage m;
    while (NET_QueuePop(&m)) {
      out.push_back(m);
      NET_FreeMessageBlob(&m);
      out.back().blob = nullptr;
      out.back().blob_data = nullptr;
    }
    return out;
  }

  static constexpr std::uint32_t kNow = 100000;

 private:
  RULE_ActionHandler saved_handlers_[GAME_LAST_ACTION + 1] = {};
};
