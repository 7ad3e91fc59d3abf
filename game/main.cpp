// The program's entry: the engine's WinMain with the process's command line,
// the 3D layer's and the game's entry points installed first.
#include "PC3D/PC3D.h"
#include "TrevLib/L_Main.h"
#include "game/core/Game.h"
#include "platform/process.h"
#include "platform/window.h"

int main(int argc, char** argv) {
  plat::SetCommandLine(argc, argv);
  plat::InstallStopSignals();
  PC3DInstallEngineHooks();
  LE_MAIN_SetGameHooks({GAME_Init, GAME_Tick, GAME_Shutdown});
  return WinMain(plat::GetCommandLineW().c_str(), plat::SW_SHOWNORMAL);
}
