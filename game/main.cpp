// The program's entry: the engine's WinMain with the process's command line.
#include "PC3D/PC3D.h"
#include "TrevLib/L_Main.h"
#include "game/net/NetScriptedDialogs.h"
#include "game/net/NetTransport.h"
#include "platform/process.h"
#include "platform/window.h"

int main(int argc, char** argv) {
  plat::SetCommandLine(argc, argv);
  plat::InstallStopSignals();
  PC3DInstallEngineHooks();
  NET_InstallNetwork();
  NET_InstallScriptedDialogsFromEnvironment();
  return WinMain(plat::GetCommandLineW().c_str(), plat::SW_SHOWNORMAL);
}
