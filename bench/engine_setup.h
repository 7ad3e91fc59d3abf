// The start-up the engine benchmarks share: the windowless backend's main
// window over a home folder, and the engine's systems a sequencer runs on.
#pragma once
#include <string>

#include "platform/files.h"
#include "platform/window.h"
#include "tests/TrevLib/sequencer_systems.h"

namespace benchsetup {

// The 800 x 600 main window on a 1024 x 768 desktop of the windowless
// backend, its files under `home` (ending in '/'); null when it fails.
inline plat::Window OpenMainWindow(const std::string& home, const char* window_class) {
  plat::SelectBackend(plat::Backend::Null);
  plat::ResetWindowing();
  plat::SetHomeFolder(home);
  plat::SetDesktopMode(1024, 768, 16);
  if (!plat::RegisterWindowClass({window_class, 0, plat::DefWindowProc, 0})) return nullptr;
  return plat::CreateMainWindow(window_class, "Estatory", 0, 0, 0, 800, 600);
}

}  // namespace benchsetup
