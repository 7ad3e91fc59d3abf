// The display the engine starts, clears and presents: a software frame of
// the display-mode size, shown in the main window.
#include "PC3D/PC3D.h"

GlobalData* pGlobalData = nullptr;

bool GlobalData::Present() {
  // The frame is drawn in the render surface and shown from it.
  return plat::DisplayPresent(window, render);
}

int PC3DInitialise(plat::Window window, int width, int height, int bits_per_pixel, int, int, int window_mode) {
  if (pGlobalData || !window || bits_per_pixel != 16) return 0;
  auto* data = new GlobalData;
  data->window = window;
  data->bits_per_pixel = bits_per_pixel;
  // Window mode 0 takes the display settings, which choose a window here.
  data->flags = (window_mode == 0 || window_mode == 1) ? GLOBALDATA_FLAG_WINDOWED : 0;
  if (!plat::ShowWindow(window, plat::SW_SHOWNORMAL) || !plat::DisplayOpen(window, width, height, data->render)) {
    delete data;
    return 0;
  }
  data->primary = data->render;
  pGlobalData = data;
  return 1;
}

int PC3DShutDown() {
  if (pGlobalData) plat::DisplayClose(pGlobalData->window);
  delete pGlobalData;
  pGlobalData = nullptr;
  return 1;
}

plat::FrameBuffer* PC3DGetPrimarySurface() { return pGlobalData ? &pGlobalData->primary : nullptr; }
plat::FrameBuffer* PC3DGetRenderSurface() { return pGlobalData ? &pGlobalData->render : nullptr; }

plat::LResult PC3DWindowProc(plat::Window window, std::uint32_t message, plat::WParam wParam, plat::LParam lParam) {
  return plat::DefWindowProc(window, message, wParam, lParam);
}

int LI_REND3D_InitSystem() { return 1; }
int LI_REND3D_RemoveSystem() { return 1; }

int LE_REND3D_InitRenderer(int number, int, int, int, int, plat::FrameBuffer* draw_surface,
                           plat::FrameBuffer* front_surface, std::uint8_t) {
  if (number < 0 || number > 4 || !draw_surface || !front_surface) return 0;
  return 0;  // no 3D device yet
}

int LE_REND3D_SetBackground(int, Surface*, int) { return 0; }
