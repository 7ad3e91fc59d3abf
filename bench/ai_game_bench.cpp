// One whole computer-only game of four seats, from the first roll to the
// last bankruptcy, with the host's rules engine, the mirror and the
// computer players in one process.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "game/ai/AI.h"
#include "game/ai/AISeries.h"
#include "game/shell/Game.h"
#include "platform/files.h"

namespace {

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
  for (auto _ : state) {
    AISeriesOptions options;
    options.seed = seed++;
    options.games = 1;
    options.tokens = {0, 1, 2, 3};
    options.levels = {3, 3, 3, 3};
    options.print_summary = false;
    const AISeriesResult result = AI_RunSeries(options);
    const int game_turns = result.games.empty() ? 0 : result.games[0].turns;
    if (game_turns == 0) {
      state.SkipWithError("a game played no turns");
      break;
    }
    turns += game_turns;
    ++games;
  }
  state.counters["turns_per_game"] = games ? static_cast<double>(turns) / games : 0.0;
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_FourSeatComputerGame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
