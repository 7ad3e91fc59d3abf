// GRAFIX: the screen: display set-up, the primary and render surfaces,
// invalid areas and presenting a frame.
#pragma once
#include <cstdint>

#include "platform/display.h"
#include "platform/types.h"

extern int grafix_screen_depth;
extern int grafix_render_width;
extern int grafix_render_height;
extern plat::Rect grafix_virtual_screen_rect;
extern plat::FrameBuffer grafix_render_surface;
extern int grafix_frame_invalid;

int LE_GRAFIX_InitSystem(int width, int height, int unused1, int unused2, int depth_code, int unused3,
                         int fatal_on_failure, int window_mode);
void LI_GRAFIX_RemoveSystem();
void LE_GRAFIX_InvalidateRect(const plat::Rect* rect);
// Maps a window client point onto the virtual screen.
void LE_GRAFIX_WindowToScreenPoint(plat::Point* point);
// Shows the render surface when part of it was invalidated.
void LE_GRAFIX_Present();
