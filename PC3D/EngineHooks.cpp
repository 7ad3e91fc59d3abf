// The engine's table of the 3D layer's entry points.
#include "PC3D/PC3D.h"
#include "TrevLib/L_Grafix.h"

namespace {
int EngineWindowed() { return !pGlobalData || (pGlobalData->flags & GLOBALDATA_FLAG_WINDOWED) != 0; }
int EnginePresent() {
  // The whole render target to the primary, which shows it.
  if (!pGlobalData || (pGlobalData->flags & GLOBALDATA_FLAG_PAUSED)) return 0;
  Surface& rt = pGlobalData->renderTarget;
  return pGlobalData->primary.CopyRect(0, 0, rt, plat::Rect{0, 0, rt.width, rt.height}, plat::BLTFAST_WAIT);
}
}  // namespace

void PC3DInstallEngineHooks() {
  LE_GRAFIX_DisplayHooks hooks;
  hooks.initialise = PC3DInitialise;
  hooks.shut_down = PC3DShutDown;
  hooks.render_surface = PC3DGetRenderSurface;
  hooks.primary_surface = PC3DGetPrimarySurface;
  hooks.windowed = EngineWindowed;
  hooks.present = EnginePresent;
  hooks.window_proc = PC3DWindowProc;
  hooks.init_rend3d = LI_REND3D_InitSystem;
  hooks.remove_rend3d = LI_REND3D_RemoveSystem;
  LE_GRAFIX_InstallDisplayHooks(hooks);
}

