// What the data-item targets share: the windowless backend whose message
// boxes are answered at once, memory and data items started once, and the
// file each input is written to, in a folder of its own that goes at exit.
#pragma once
#include <string>

#include "TrevLib/L_Data.h"
#include "TrevLib/L_Memory.h"
#include "platform/msgbox.h"
#include "platform/window.h"
#include "temp_folder.h"

inline const std::string& ScratchFile() {
  static const TempFolder folder;
  static const std::string path = folder.path() + "input.dat";
  return path;
}

inline void StartDataSystems() {
  plat::SelectBackend(plat::Backend::Null);
  plat::SetBoxPresenter([](const plat::BoxRequest&) { return 0; });
  LI_MEMORY_InitSystem();
  LI_DATA_InitSystem();
}
