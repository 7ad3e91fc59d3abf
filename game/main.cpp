// The program's entry: the engine's WinMain with the process's command line.
#include "TrevLib/L_Main.h"
#include "platform/process.h"
#include "platform/window.h"

int main(int argc, char** argv) {
  plat::SetCommandLine(argc, argv);
  plat::InstallStopSignals();
  return WinMain(plat::GetCommandLineW().c_str(), plat::SW_SHOWNORMAL);
}
