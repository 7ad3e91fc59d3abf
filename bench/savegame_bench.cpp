// Saving and loading a game in its middle, as the host does for a save
// request and a load.
#include <benchmark/benchmark.h>

#include <vector>

#include "game/core/Options.h"
#include "game/core/Random.h"
#include "game/rules/Cards.h"
#include "game/rules/RuleSaveGame.h"
#include "platform/riff.h"

namespace {

// Builds one fixed six-seat game and times writing it as saved-game bytes and reading those bytes
// back. The seed and the hand-filled seats, lots, deals and pending states come out alike for both
// benchmarks, so their figures concern the same save. The reader's bytes are prepared once, before
// its loop, and only the parsing is timed.
GameState MidGame() {
  GameState g;
  OPTS_SetDefaultRules(&g.rules);
  g.seat_count = 6;
  // Seat 0 is a real player, so zero can't mean unowned; lots not handed out below keep SEAT_NONE.
  for (LotState& lot : g.lots) lot.owner = lot.receiver = SEAT_NONE;
  for (DealRecord& deal : g.deals) deal.receiver = SEAT_NONE;
  GAME_SeedRandom(1);
  CARD_InitDecks(&g);
  for (int s = 0; s < 6; ++s) {
    g.seats[s].cash = 900 + s;
    g.seats[s].token = s;
    g.seats[s].colour = s;
    g.seats[s].name[0] = static_cast<char16_t>(u'A' + s);
  }
  // Squares go round the six seats by index, and skipped ones use up their turn: square 13, if it
  // qualifies, goes to seat 1 whatever came before.
  for (int q = 0; q < 40; ++q)
    if (lot_info_table[q].kind < SQUARE_DECK2_CARD) g.lots[q].owner = static_cast<std::uint8_t>(q % 6);
  // The two seats of a deal always differ: j = 5 gives 5 and 0.
  for (int j = 0; j < 10; ++j) g.deals[j] = DealRecord{1 << j, j % 6, (j + 1) % 6, 1 + j % 2, 0, 3};
  // Must match the number of pending entries filled in below.
  g.pending_depth = 3;
  g.pending[0] = PendingState{PENDING_DEBT, 1, 2, 400};
  g.pending[1] = PendingState{PENDING_TURN_END, 0, 0, 0};
  g.pending[2] = PendingState{PENDING_TURN_START, 0, 0, 0};
  return g;
}

void BM_WriteSavedGame(benchmark::State& state) {
  const GameState g = MidGame();
  std::vector<std::uint8_t> bytes;
  for (auto _ : state) {
    bytes.clear();
    plat::RiffWriter writer(&bytes);
    benchmark::DoNotOptimize(RULE_WriteSavedGameForm(&g, nullptr, &writer));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_WriteSavedGame);

void BM_ReadSavedGame(benchmark::State& state) {
  const GameState g = MidGame();
  std::vector<std::uint8_t> bytes;
  plat::RiffWriter writer(&bytes);
  RULE_WriteSavedGameForm(&g, nullptr, &writer);
  // Static keeps the large state off the stack; each pass reads into the same object.
  static GameState read;
  for (auto _ : state) benchmark::DoNotOptimize(RULE_ReadSavedGame(bytes.data(), bytes.size(), &read, nullptr));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ReadSavedGame);

}  // namespace

BENCHMARK_MAIN();
