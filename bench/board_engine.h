// The engine as the board screen runs it, for the benchmarks that play its
// frames: the windowless display at 800 x 600, the engine's systems, a data
// file of the given items opened as group 8, the 2D renderers and the 3D
// view of 800 x 450 over the render surface.
#pragma once
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "PC3D/PC3D.h"
#include "PC3D/Rend3D.h"
#include "TrevLib/L_Data.h"
#include "TrevLib/L_Grafix.h"
#include "TrevLib/L_Main.h"
#include "TrevLib/L_Rend2D.h"
#include "TrevLib/L_Seqncr.h"
#include "bench/engine_setup.h"
#include "platform/null/null_backend.h"
#include "tools/datamaker/DataSet.h"
#include "tools/datawriter/DataWriter.h"

namespace boardengine {

// The data builder's board mesh `mesh` (2 high detail, 3 the game's own).
inline bool BoardMesh(int mesh, datawriter::Bytes* out) {
  datawriter::Bytes text;
  datawriter::TextTable texts;
  std::string error;
  return datawriter::ReadFile(ESTATORY_CONTENT_DIR "/texts_en.tsv", &text) &&
         datawriter::ParseTextTable(std::string(text.begin(), text.end()), &texts, &error) &&
         datawriter::BoardMesh(mesh, ESTATORY_CONTENT_DIR, texts, out, &error);
}

// False when any part of the start fails; `game_folder`, when given, is
// where the game's files are looked for.
inline bool Start(const char* window_class, const std::vector<datawriter::Item>& items,
                  std::string* game_folder = nullptr) {
  std::string folder = (std::filesystem::temp_directory_path() / "estatory-bench-XXXXXX").string();
  if (!mkdtemp(folder.data())) return false;
  // The folder and its data file go when the benchmark ends.
  static std::string made;
  made = folder;
  static const bool removed_at_exit = std::atexit([] {
                                        std::error_code e;
                                        std::filesystem::remove_all(made, e);
                                      }) == 0;
  (void)removed_at_exit;
  folder += "/";
  if (game_folder) *game_folder = folder;
  plat::Window window = benchsetup::OpenMainWindow(folder, window_class);
  if (!window) return false;
  const datawriter::Bytes file = datawriter::BuildDataFile(items);
  std::ofstream(folder + "m.dat", std::ios::binary)
      .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));

  StartSequencerSystems();
  main_window = window;
  grafix_window_rect = plat::Rect{0, 0, 800, 600};
  PC3DInstallEngineHooks();
  if (LE_GRAFIX_InitSystem(800, 600, 1, 0, 2, 28, 0, 0) != 1) return false;
  LI_REND3D_InitSystem();
  std::string game_path = folder + "m.dat";
  for (char& c : game_path)
    if (c == '/') c = '\\';
  if (!LE_DATA_InitDatafile(game_path.c_str(), 8, 0, nullptr)) return false;
  LI_REND2D_InitSystem();
  for (int n : {0, 2})
    LE_REND2D_InitRenderer(n, 400, 300, 0.0f, 1.0f, 0, 0, 800, 600, 1000, 1, &grafix_render_surface,
                           &grafix_primary_surface, 7);
  if (LE_REND3D_InitRenderer(1, 0, 0, 800, 450, &grafix_render_surface, &grafix_primary_surface, 7) != 1) return false;
  LE_SEQNCR_SetDefaultRenderers(14);
  return true;
}

}  // namespace boardengine
