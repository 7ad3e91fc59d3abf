// The search-path list read at start-up from an INI file holding many
// folders (more than the list takes), and written back at shut-down.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "TrevLib/L_DirIni.h"
#include "TrevLib/L_Memory.h"
#include "platform/files.h"

namespace {

// A home folder whose INI file lists the folders Path0 .. Path<count-1>.
std::string HomeWithPaths(int count) {
  std::string folder = (std::filesystem::temp_directory_path() / "estatory-bench-dirini-XXXXXX").string();
  if (!mkdtemp(folder.data())) std::abort();
  folder += '/';
  std::ofstream ini(folder + "Estatory.ini", std::ios::binary);
  ini << "[Global Pathnames]\r\n";
  for (int n = 0; n < count; ++n) ini << "Path" << n << "=folder" << n << "\\\r\n";
  return folder;
}

void BM_DirIniStartUp(benchmark::State& state) {
  const std::string home = HomeWithPaths(static_cast<int>(state.range(0)));
  plat::SetHomeFolder(home);
  LI_MEMORY_InitSystem();
  for (auto _ : state) {
    LI_DIRINI_InitSystem("Estatory.ini");
    benchmark::DoNotOptimize(dirini_global_paths);
    LE_DIRINI_FreePathList(&dirini_global_paths);
  }
  LI_MEMORY_RemoveSystem();
  std::filesystem::remove_all(home);
}
BENCHMARK(BM_DirIniStartUp)->Arg(10)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
