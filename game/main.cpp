// The program's entry: the engine's WinMain with the process's command line,
// the 3D layer's and the game's entry points installed first.
#include "PC3D/PC3D.h"
#include "TrevLib/L_Main.h"
#include "game/ai/AI.h"
#include "game/ai/AISeries.h"
#include "game/shell/Game.h"
#include "game/net/NetKitDialogs.h"
#include "game/net/NetScriptedDialogs.h"
#include "game/net/NetTransport.h"
#include "platform/process.h"
#include "platform/window.h"

int main(int argc, char** argv) {
  plat::SetCommandLine(argc, argv);
  plat::InstallStopSignals();
  PC3DInstallEngineHooks();
  LE_MAIN_SetGameHooks({GAME_Init, GAME_Tick, GAME_Shutdown});
  AI_InstallLink();
  GAME_InstallShellLink();
  int exit_code = 0;
  if (AI_RunSeriesFromCommandLine(plat::GetCommandLineW().c_str(), &exit_code)) return exit_code;
  NET_InstallNetwork();
  NET_InstallScriptedDialogsFromEnvironment();
  NET_InstallKitDialogs();
  return WinMain(plat::GetCommandLineW().c_str(), plat::SW_SHOWNORMAL);
}
