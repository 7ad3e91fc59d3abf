// The 3D layer's display: the one GlobalData with its primary and render
// surfaces, and the 3D renderers' start and stop.
#pragma once
#include <cstdint>

#include "platform/display.h"
#include "platform/window.h"

class GlobalData {
 public:
  using PauseCallback = void (*)(void* user_data);

  std::uint8_t flags = 0;  // bit 0: the display runs in a window
  plat::Window window = nullptr;
  plat::FrameBuffer primary;  // the visible screen
  plat::FrameBuffer render;   // where all drawing goes
  int bits_per_pixel = 16;

  void SetPauseCallback(PauseCallback callback, void* user_data) {
    pause_callback_ = callback;
    pause_user_data_ = user_data;
  }
  // Copies the render surface to the screen.
  bool Present();

 private:
  PauseCallback pause_callback_ = nullptr;
  void* pause_user_data_ = nullptr;
};

constexpr std::uint8_t GLOBALDATA_FLAG_WINDOWED = 0x01;

extern GlobalData* pGlobalData;

int PC3DInitialise(plat::Window window, int width, int height, int bits_per_pixel, int zbuffer, int multithreaded,
                   int window_mode);
int PC3DShutDown();
plat::FrameBuffer* PC3DGetPrimarySurface();
plat::FrameBuffer* PC3DGetRenderSurface();
plat::LResult PC3DWindowProc(plat::Window window, std::uint32_t message, plat::WParam wParam, plat::LParam lParam);

int LI_REND3D_InitSystem();
int LI_REND3D_RemoveSystem();

// Least forms until the 3D renderer is built: a surface made from a program
// picture, and 3D renderers that register nothing.
class Surface {
 public:
  // An empty surface when the picture cannot be had.
  Surface(int bitmap_resource_id, int, int) : resource_id(bitmap_resource_id) {}
  int resource_id;
};

int LE_REND3D_InitRenderer(int number, int left, int top, int right, int bottom, plat::FrameBuffer* draw_surface,
                           plat::FrameBuffer* front_surface, std::uint8_t notify_mask);
int LE_REND3D_SetBackground(int number, Surface* surface, int flag);
