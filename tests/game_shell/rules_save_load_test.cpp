// Saving and loading in the middle of whole games: the loaded game is the
// saved one, and it goes on exactly as the saved game would from the same
// dice.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "game/core/GameNotify.h"
#include "game/core/MessageCodes.h"
#include "game/core/MessageViews.h"
#include "game/core/Net.h"
#include "game/shell/Game.h"
#include "game/rules/RuleMoney.h"
#include "game/rules/RulePending.h"
#include "game/rules/RuleSaveGame.h"
#include "game/rules/RuleSeats.h"
#include "game/rules/Rules.h"
#include "game/core/Random.h"
#include "platform/bytes.h"
#include "platform/riff.h"
#include "platform/wstr.h"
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

// The chunks of a saved game's form and of the forms in it, but the game's
// own record and each seat's: the offset of each chunk's header.
std::vector<std::size_t> OptionalChunks(const std::vector<std::uint8_t>& file) {
  std::vector<std::size_t> out;
  const auto id_at = [&](std::size_t at) { return plat::GetLE32(file.data() + at); };
  const std::function<void(std::size_t, std::size_t)> walk = [&](std::size_t at, std::size_t end) {
    while (at + 8 <= end) {
      const std::size_t size = plat::GetLE32(file.data() + at + 4);
      const std::uint32_t id = id_at(at);
      if (id == plat::kRiffId) walk(at + 12, at + 8 + size);
      else if (id != plat::FourCC("SVG1") && id != plat::FourCC("PLY1")) out.push_back(at);
      at += 8 + size + (size & 1);
    }
  };
  walk(12, file.size());
  return out;
}

// A saved game with any chunk the reader may do without missing or damaged
// (a computer seat's data and name, the decks, the stack's entries, the
// deals, the rules, the squares) either is refused, the asker told why, or
// loads into a game that plays: every seat named apart (the names the
// machines take their seats back by) and a turn played.
TEST(SaveAndLoad, ASaveWithAnOptionalChunkDamagedIsRefusedOrPlays) {
  const std::uint32_t seed = 91;
  const int seats = 3;
  const HouseRules rules = rules_test::QuickGameRules(seed);
  auto policy = [seed](int seat) { return rules_test::MakePolicy(seed, seat); };
  std::vector<std::uint8_t> saved;
  {
    PumpedGame game(seed, seats, rules, policy);
    ASSERT_TRUE(game.Run([&] { return game.host().messages_handled >= 300 && SaveAllowed(); }, 400000));
    // Seat 1 as a computer player with its data: its form holds data, name, record.
    GameState state = host_game_state;
    state.seats[1].kind = 3;
    MemBlock blobs[GAME_MAX_SEATS] = {};
    blobs[1] = GAME_BlockAlloc(24);
    auto* b = static_cast<std::uint8_t*>(GAME_BlockLock(blobs[1]));
    std::memset(b, 0x11, 24);
    plat::PutLE32(b, SAVE_SEAT_BLOB_TAG);
    plat::PutLE32(b + 4, 16);
    GAME_BlockUnlock(blobs[1]);
    GameMessage m = GAME_MakeMessage(NOTIFY_SAVED_GAME, SEAT_HOST, 0);
    ASSERT_EQ(RULE_BuildSavedGame(&state, blobs, &m), 1);
    GAME_BlockFree(blobs[1]);
    std::size_t size = 0;
    const std::uint8_t* bytes = GAME_MessageBlobBytes(&m, &size);
    saved.assign(bytes, bytes + size);
    NET_FreeMessageBlob(&m);
  }
  const std::vector<std::size_t> chunks = OptionalChunks(saved);
  ASSERT_GT(chunks.size(), 40u);
  int refused = 0, played = 0;
  for (std::size_t at : chunks) {
    for (const bool missing : {true, false}) {
      std::vector<std::uint8_t> bad = saved;
      const std::string id(reinterpret_cast<const char*>(&saved[at]), 4);
      SCOPED_TRACE(id + " at " + std::to_string(at) + (missing ? " missing" : " zeroed"));
      if (missing) plat::PutLE32(bad.data() + at, plat::FourCC("JUNK"));
      else std::fill_n(bad.begin() + static_cast<std::ptrdiff_t>(at + 8), plat::GetLE32(&saved[at + 4]), 0);
      PumpedGame game(seed, seats, rules, policy, false);
      GameMessage load = GAME_MakeMessage(ACTION_LOAD_GAME, SEAT_UNSEATED, SEAT_HOST, 0, 1);
      load.blob = GAME_BlockAlloc(bad.size());
      std::memcpy(GAME_BlockLock(load.blob), bad.data(), bad.size());
      GAME_BlockUnlock(load.blob);
      load.blob_size = static_cast<std::uint32_t>(bad.size());
      NET_QueueMessage(&load);
      game.Run([] { return RULE_TopPending().type != PENDING_LOBBY; }, 10);
      const auto& notes = game.host().notes;
      const bool was_refused = std::any_of(notes.begin(), notes.end(), [](const GameMessage& n) {
        return n.code == NOTIFY_ACTION_RESULT && GAME_Read<NotifyActionResult>(n).action == ACTION_LOAD_GAME &&
               GAME_Read<NotifyActionResult>(n).accepted == 0;
      });
      if (was_refused) {
        EXPECT_TRUE(std::any_of(notes.begin(), notes.end(), [](const GameMessage& n) {
          return n.code == NOTIFY_TEXT && GAME_Read<NotifyText>(n).text == 51;
        })) << "refused without saying why";
        ++refused;
        continue;
      }
      const GameState& g = host_game_state;
      for (int s = 0; s < g.seat_count; ++s) {
        EXPECT_NE(g.seats[s].name[0], 0) << "seat " << s << " has no name to be taken back by";
        for (int t = 0; t < s; ++t)
          EXPECT_NE(plat::WStrCompare(g.seats[s].name, g.seats[t].name), 0) << "seats " << t << " and " << s;
      }
      game.host().ClearNotes();
      EXPECT_TRUE(game.Run(
          [&] {
            const auto& now = game.host().notes;
            return std::any_of(now.begin(), now.end(),
                               [](const GameMessage& n) { return n.code == NOTIFY_TURN_START; });
          },
          20000))
          << "the loaded game plays no turn";
      ++played;
    }
  }
  EXPECT_GT(refused, 0);
  EXPECT_GT(played, 0);
}

}  // namespace
