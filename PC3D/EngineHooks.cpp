// The engine's table of the 3D layer's entry points.
#include "PC3D/PC3D.h"
#include "TrevLib/L_Grafix.h"

namespace {
// Hands the engine a table of the 3D layer's functions, through which it can start, stop and query
// the display; the windowed query answers 1 while pGlobalData is still null.
int EngineWindowed() { return !pGlobalData || (pGlobalData->flags & GLOBALDATA_FLAG_WINDOWED) != 0; }
}  // namespace

void PC3DInstallEngineHooks() {
  LE_GRAFIX_DisplayHooks hooks;
  hooks.initialise = PC3DInitialise;
  hooks.shut_down = PC3DShutDown;
  hooks.render_surface = PC3DGetRenderSurface;
  hooks.primary_surface = PC3DGetPrimarySurface;
  hooks.direct_draw = PC3DGetDirectDraw;
  hooks.windowed = EngineWindowed;
  hooks.window_proc = PC3DWindowProc;
  hooks.init_rend3d = LI_REND3D_InitSystem;
  hooks.remove_rend3d = LI_REND3D_RemoveSystem;
  LE_GRAFIX_InstallDisplayHooks(hooks);
}
