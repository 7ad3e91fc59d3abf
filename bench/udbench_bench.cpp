// The game's render benchmark on one core, as a first start runs it: the
// headless display, renderer 1 over its render target, the data set's board
// meshes, three frames at each of the 39 camera presets. The counters are the
// benchmark's own frame rates of the classic board and of the city boards at
// full quality (800 x 450), against their bars of 30 and 28.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "PC3D/PC3D.h"
#include "PC3D/Rend3D.h"
#include "TrevLib/L_Data.h"
#include "bench/engine_setup.h"
#include "game/core/GameState.h"
#include "game/scene/UDBENCH.h"
#include "game/scene/UDBOARDTEX.h"
#include "game/scene/UDUTILS.h"
#include "platform/window.h"

namespace {

void BM_RenderBenchmark(benchmark::State& state) {
  namespace fs = std::filesystem;
  const fs::path home = fs::temp_directory_path() / "estatory-udbench";
  fs::remove_all(home);
  fs::create_directories(home / "Resources");
  for (const char* name : {"104.bmp", "106.bmp", "107.bmp"})
    fs::copy_file(fs::path(ESTATORY_GAME_DIR) / "Resources" / name, home / "Resources" / name);
  plat::Window window = benchsetup::OpenMainWindow(home.string() + "/", "Bench");
  if (!window || PC3DInitialise(window, 800, 600, 16, 1, 0, 0) != 1) {
    state.SkipWithError("no display");
    return;
  }
  StartSequencerSystems();
  LI_REND3D_InitSystem();
  const std::string models = std::string(ESTATORY_GAME_DIR) + "/Dat_Est/dat_3d.dat";
  plat::FrameBuffer render = pGlobalData->renderTarget.Memory(), primary = pGlobalData->primary.Memory();
  if (!LE_DATA_InitDatafile(models.c_str(), 8, 0, nullptr) ||
      LE_REND3D_InitRenderer(1, 0, 0, 800, 450, &render, &primary, 7) != 1) {
    state.SkipWithError("no board meshes or renderer");
    return;
  }
  double classic = 0, city = 0;
  for (auto _ : state) {
    display_board = 0;
    plat::PostMessage(window, plat::WM_CHAR, ' ', 0);
    UDUTILS_BenchmarkRenderSettings();
    for (const UDBENCH_Measurement& m : udbench_measurements)
      if (m.settings == 0x3FF) (m.board == 0 ? classic : city) = m.frames_per_second;
  }
  state.counters["classic_fps"] = classic;
  state.counters["city_fps"] = city;
  state.counters["classic_bar"] = UDBENCH_CLASSIC_BAR;
  state.counters["city_bar"] = UDBENCH_CITY_BAR;
  LI_REND3D_RemoveSystem();
  StopSequencerSystems();
  PC3DShutDown();
  fs::remove_all(home);
}
BENCHMARK(BM_RenderBenchmark)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
