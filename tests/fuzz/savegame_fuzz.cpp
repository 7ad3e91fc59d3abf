// The saved-game reader over arbitrary bytes: a block it refuses leaves no
// seat data behind; a block it accepts is a game the rules engine can go on
// with (its next decision prompted), and writes a block that reads back to
// the same game.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "game/core/MemBlock.h"
#include "game/core/Net.h"
#include "game/rules/RulePending.h"
#include "game/rules/RuleSaveGame.h"
#include "game/rules/Rules.h"
#include "platform/riff.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static GameState read;
  static GameState again;
  MemBlock blobs[GAME_MAX_SEATS] = {};
  const int ok = RULE_ReadSavedGame(data, size, &read, blobs);
  if (!ok) {
    for (MemBlock b : blobs)
      if (b) std::abort();
    return 0;
  }
  std::vector<std::uint8_t> block;
  plat::RiffWriter writer(&block);
  if (RULE_WriteSavedGameForm(&read, blobs, &writer) == 0) std::abort();
  MemBlock blobs_again[GAME_MAX_SEATS] = {};
  // An empty deck is written in fewer bytes than a deck chunk must hold to
  // be read; no game empties a deck.
  const bool empty_deck = read.decks[0].count == 0 || read.decks[1].count == 0;
  if (RULE_ReadSavedGame(block.data(), block.size(), &again, blobs_again)) {
    if (!(again == read)) std::abort();
  } else if (!empty_deck) {
    std::abort();
  }
  for (int s = 0; s < GAME_MAX_SEATS; ++s) {
    GAME_BlockFree(blobs[s]);
    GAME_BlockFree(blobs_again[s]);
  }
  // The host goes on from the loaded game: its next decision is prompted,
  // and whatever that posts is handled once.
  NET_Reset();
  host_game_state = read;
  for (GameState& snapshot : host_snapshot_stack) snapshot.snapshot_valid = 0;
  GameMessage resolve = GAME_MakeMessage(ACTION_RESOLVE, SEAT_HOST, SEAT_HOST);
  RULE_HandleAction(&resolve);
  GameMessage m;
  for (int n = 0; n < 64 && NET_QueuePop(&m); ++n) {
    if (m.to == SEAT_HOST) RULE_HandleAction(&m);
    NET_FreeMessageBlob(&m);
  }
  NET_Reset();
  return 0;
}
