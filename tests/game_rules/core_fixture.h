// A clean game core for each test: empty ring, stand-alone host, a reset
// host copy and mirror, no local seats, and the rules handlers restored.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/core/GameNotify.h"
#include "game/core/GameState.h"
#include "game/core/Net.h"
#include "game/core/Options.h"
#include "game/rules/Rules.h"
#include "core_reset.h"
#include "restore.h"

class RulesCore : public ::testing::Test {
 protected:
  void SetUp() override { ResetGameCore(); }
  void TearDown() override { NET_Reset(); }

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
  Restore<decltype(rule_action_handlers)> handlers_{rule_action_handlers};
};
