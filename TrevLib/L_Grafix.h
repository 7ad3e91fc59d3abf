// GRAFIX: the screen: display set-up, the primary and render surfaces,
// invalid areas and presenting a frame.
#pragma once
#include <cstdint>

#include "platform/display.h"
#include "platform/types.h"
#include "platform/window.h"

// The 3D layer's entry points that the engine calls; the program installs
// them before the engine starts, so the engine links without the 3D layer.
struct LE_GRAFIX_DisplayHooks {
  int (*initialise)(plat::Window window, int width, int height, int bits, int zbuffer, int multithreaded,
                    int window_mode) = nullptr;
  int (*shut_down)() = nullptr;
  plat::DisplaySurface* (*render_surface)() = nullptr;
  plat::DisplaySurface* (*primary_surface)() = nullptr;
  int (*windowed)() = nullptr;
  // Shows the render surface (copied to the primary).
  int (*present)() = nullptr;
  plat::LResult (*window_proc)(plat::Window, std::uint32_t, plat::WParam, plat::LParam) = nullptr;
  int (*init_rend3d)() = nullptr;
  int (*remove_rend3d)() = nullptr;
};
extern LE_GRAFIX_DisplayHooks grafix_display_hooks;
void LE_GRAFIX_InstallDisplayHooks(const LE_GRAFIX_DisplayHooks& hooks);

extern int grafix_screen_depth;
extern int grafix_render_width;
extern int grafix_render_height;
extern plat::Rect grafix_virtual_screen_rect;
extern plat::FrameBuffer grafix_render_surface;
extern plat::FrameBuffer grafix_primary_surface;
extern int grafix_windowed;
extern int grafix_frame_invalid;

int LE_GRAFIX_InitSystem(int width, int height, int unused1, int unused2, int depth_code, int unused3,
                         int fatal_on_failure, int window_mode);
void LI_GRAFIX_RemoveSystem();
void LE_GRAFIX_InvalidateRect(const plat::Rect* rect);
// Maps a window client point onto the virtual screen.
void LE_GRAFIX_WindowToScreenPoint(plat::Point* point);
// Shows the render surface when part of it was invalidated.
void LE_GRAFIX_Present();

#include "TrevLib/L_Types.h"

// Bitmap objects: a 16-byte header (width, height, x and y offset, flags,
// palette count, alpha) and rows of screen-format pixels.
constexpr std::uint32_t LE_GRAFIX_OBJECT_OPAQUE = 0x1;
constexpr std::uint32_t LE_GRAFIX_OBJECT_HEADER_SIZE = 16;
// A new bitmap object at the screen depth, filled black when opaque is 1,
// else with the transparent pure green; LED_EI when it cannot be made.
LE_DATA_DataId LE_GRAFIX_ObjectCreate(std::int16_t width, std::int16_t height, std::int16_t opaque);
