// One whole computer-only game of four seats, from the first roll to the
// last bankruptcy, with the host's rules engine, the mirror and the
// computer players in one process. The seeds are 1 to 100 every run;
// ESTATORY_BENCH_EACH_GAME=1 prints a line a game on stderr.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "game/ai/AI.h"
#include "game/ai/AISeries.h"
#include "game/shell/Game.h"
#include "platform/files.h"

namespace {

// Game time after which the rules end a game without bankruptcy.
constexpr std::uint32_t kTimeLimitSeconds = 4 * 3600;
// The same seeds every run: a game's length varies several times over
// between seeds, so an average over however many games the library chose
// would not compare between runs.
constexpr int kGames = 100;

void BM_FourSeatComputerGame(benchmark::State& state) {
  std::string folder = (std::filesystem::temp_directory_path() / "estatory-bench-XXXXXX").string();
  if (!mkdtemp(folder.data())) {
    state.SkipWithError("no temporary folder");
    return;
  }
  folder += "/";
  for (const auto& entry : std::filesystem::directory_iterator(std::string(ESTATORY_CONTENT_DIR) + "/ai"))
    std::filesystem::copy_file(entry.path(), folder + entry.path().filename().string());
  plat::SetHomeFolder(folder);
  // As the program starts: without the shell every message is dropped and
  // no game gets past its first message.
  AI_InstallLink();
  GAME_InstallShellLink();
  std::uint32_t seed = 1;
  int turns = 0;
  int games = 0;
  int timed_out = 0;
  int trades_opened = 0;
  int trades_executed = 0;
  std::vector<int> lengths;
  const bool each_game = std::getenv("ESTATORY_BENCH_EACH_GAME") != nullptr;
  for (auto _ : state) {
    AISeriesOptions options;
    options.seed = seed++;
    options.games = 1;
    options.tokens = {0, 1, 2, 3};
    options.levels = {3, 3, 3, 3};
    options.print_summary = false;
    options.max_game_seconds = kTimeLimitSeconds;
    const AISeriesResult result = AI_RunSeries(options);
    const int game_turns = result.games.empty() ? 0 : result.games[0].turns;
    if (game_turns == 0) {
      state.SkipWithError("a game played no turns");
      break;
    }
    const AIGameResult& game = result.games[0];
    // The rules end a game no bankruptcy ended at the time limit.
    if (game.time_limit) ++timed_out;
    trades_opened += game.trades_opened;
    trades_executed += game.trades_executed;
    if (each_game)
      std::fprintf(stderr, "seed %u turns %d seconds %u winner %d trades %d/%d\n", options.seed, game_turns,
                   game.game_seconds, game.winner, game.trades_executed, game.trades_opened);
    turns += game_turns;
    lengths.push_back(game_turns);
    ++games;
  }
  const double played = games ? games : 1.0;
  state.counters["turns_per_game"] = turns / played;
  // A few games that no bankruptcy ends run to the time limit, a turn a
  // second: the median tells the length of the rest.
  std::sort(lengths.begin(), lengths.end());
  state.counters["median_turns"] = lengths.empty() ? 0 : lengths[lengths.size() / 2];
  state.counters["time_limit_games"] = timed_out;
  state.counters["trades_opened_per_game"] = trades_opened / played;
  state.counters["trades_executed_per_game"] = trades_executed / played;
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_FourSeatComputerGame)->Unit(benchmark::kMillisecond)->Iterations(kGames);

}  // namespace

BENCHMARK_MAIN();
