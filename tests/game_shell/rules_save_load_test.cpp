// Saving and loading in the middle of whole games: the loaded game is the
// saved one, and it goes on exactly as the saved game would from the same
// dice.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/core/GameNotify.h"
#include "game/core/MessageCodes.h"
#include "game/core/Net.h"
#include "game/shell/Game.h"
#include "game/rules/RuleMoney.h"
#include "game/rules/RulePending.h"
#include "game/rules/RuleSaveGame.h"
#include "game/rules/RuleSeats.h"
#include "game/rules/Rules.h"
#include "game/core/Random.h"
#include "platform/riff.h"
#include "rules_policy.h"

namespace {

using rules_test::PumpedGame;

// The host would take a save request now.
bool SaveAllowed() {
  const GameState& g = host_game_state;
  const std::int32_t type = RULE_TopPending().type;
  if (type == PENDING_SAVE || type == PENDING_TURN_START || type == PENDING_MOVE || type == PENDING_ACKNOWLEDGE ||
      type == PENDING_GAME_OVER || type <= PENDING_ORDER_ROLL || g.trade_open)
    return false;
  for (int k = 0; k < g.pending_depth; ++k) {
    if (g.pending[k].type == PENDING_AUCTION || g.pending[k].type == PENDING_BUILDING_AUCTION_OFFER) return false;
    if (host_snapshot_stack[k].snapshot_valid) return false;
  }
  return true;
}

// What a note says, blob aside.
std::vector<std::uint8_t> Bytes(const GameMessage& m) {
  std::vector<std::uint8_t> out(4 * 7 + GAME_MESSAGE_TEXT_BYTES);
  const std::int32_t values[] = {m.code, m.from, m.to, m.i0, m.i1, m.i2, m.i3};
  std::memcpy(out.data(), values, sizeof values);
  std::memcpy(out.data() + sizeof values, m.text, GAME_MESSAGE_TEXT_BYTES);
  return out;
}

// The notes from the full state that every load ends with, onward.
std::vector<std::vector<std::uint8_t>> From(const std::vector<GameMessage>& notes, int seats) {
  std::vector<std::vector<std::uint8_t>> out;
  bool started = false;
  for (const GameMessage& m : notes) {
    started = started || (m.code == NOTIFY_SEAT_COUNT && m.i0 == seats);
    if (started) out.push_back(Bytes(m));
  }
  return out;
}

constexpr int kContinuationSteps = 30000;

TEST(SaveAndLoad, FiftyPointsOfWholeGamesLoadAsSavedAndGoOnIdentically) {
  int compared = 0;
  for (std::uint32_t point = 0; point < 50; ++point) {
    const std::uint32_t seed = 500 + point;
    const int seats = 2 + static_cast<int>(point % 5);
    SCOPED_TRACE("point " + std::to_string(point));
    const HouseRules rules = rules_test::QuickGameRules(seed);
    auto policy = [seed](int seat) { return rules_test::MakePolicy(seed, seat); };
    std::vector<std::uint8_t> saved;
    GameState at_save;
    // A point somewhere in the game's first few thousand messages (earlier
    // for a game that is over by then).
    GAME_SeedRandom(seed * 2654435761u);
    std::uint64_t after = 200 + GAME_Random() % 4000;
    for (bool reached = false; !reached; after /= 2) {
      ASSERT_GT(after, 20u) << "no point to save at";
      PumpedGame game(seed, seats, rules, policy);
      reached = game.Run([&] { return game.host().messages_handled >= after && SaveAllowed(); }, 400000);
      ASSERT_TRUE(game.host().failures.empty());
      if (!reached) continue;
      at_save = host_game_state;
      GameMessage m = GAME_MakeMessage(NOTIFY_SAVED_GAME, SEAT_HOST, 0);
      ASSERT_EQ(RULE_BuildSavedGame(&host_game_state, host_seat_blobs, &m), 1);
      std::size_t size = 0;
      const std::uint8_t* bytes = GAME_MessageBlobBytes(&m, &size);
      saved.assign(bytes, bytes + size);
      NET_FreeMessageBlob(&m);
    }
    const std::uint32_t dice_seed = seed * 31 + 7;
    std::vector<GameMessage> loaded_notes;
    {
      PumpedGame game(seed, seats, rules, policy, false);
      GAME_SeedRandom(dice_seed);
      // i1 1: the screen the load was asked from stays until the loaded game shows.
      GameMessage load = GAME_MakeMessage(ACTION_LOAD_GAME, SEAT_UNSEATED, SEAT_HOST, 0, 1);
      load.blob = GAME_BlockAlloc(saved.size());
      std::memcpy(GAME_BlockLock(load.blob), saved.data(), saved.size());
      GAME_BlockUnlock(load.blob);
      load.blob_size = static_cast<std::uint32_t>(saved.size());
      NET_QueueMessage(&load);
      // The load takes no time up to its full state, so both games keep one
      // clock from there on.
      game.step_ms = 0;
      game.Run([] { return RULE_TopPending().type != PENDING_LOBBY; }, 10);
      // The game that was saved, less what belongs to its moment.
      EXPECT_TRUE(host_game_state == rules_test::WithoutTheMoment(at_save, at_save.game_clock));
      // What the load says before its full state goes out as one step
      // would deliver it, up to that state (a pump step takes all that waits).
      for (int n = 0; n < 100 && NET_QueueCount() > 0; ++n) {
        const GameMessage& next = message_queue[message_queue_oldest];
        if (next.code == NOTIFY_SEAT_COUNT && next.i0 == seats) break;
        GameMessage m;
        ASSERT_TRUE(NET_GetMessage(&m));
        GAME_DeliverMessage(&m);
      }
      game.step_ms = 50;
      game.Run(PumpedGame::GameOver, kContinuationSteps);
      for (const auto& f : game.host().failures)
        ADD_FAILURE() << "loaded: message " << f.message_index << ": " << f.what;
      loaded_notes = game.host().notes;
    }
    std::vector<GameMessage> kept_notes;
    {
      // The saved game going on by itself from the same dice.
      PumpedGame game(seed, seats, rules, policy, false);
      GAME_SeedRandom(dice_seed);
      host_game_state = rules_test::WithoutTheMoment(at_save, at_save.game_clock);
      ack_requested = 0;
      trade_outcome = 2;
      RULE_SendFullState(SEAT_ALL, 2);
      game.Run(PumpedGame::GameOver, kContinuationSteps);
      for (const auto& f : game.host().failures) ADD_FAILURE() << "kept: message " << f.message_index << ": " << f.what;
      kept_notes = game.host().notes;
    }
    const auto loaded = From(loaded_notes, seats);
    const auto kept = From(kept_notes, seats);
    ASSERT_GT(loaded.size(), 50u);
    ASSERT_EQ(loaded.size(), kept.size());
    for (std::size_t i = 0; i < loaded.size(); ++i) ASSERT_EQ(loaded[i], kept[i]) << "note " << i;
    ++compared;
  }
  EXPECT_EQ(compared, 50);
}

}  // namespace
