// REND2D: the 2D renderers.
#pragma once
#include "TrevLib/L_Math.h"

void LI_REND2D_InitSystem();
void LI_REND2D_RemoveSystem();
// Maps a virtual-screen point into the layout units of a 2D renderer; 0 when
// the renderer cannot map it.
int LE_REND2D_MapScreenPoint(int renderer, LE_MATH_Point2D* point);

#include <cstdint>

#include "platform/display.h"

// Least forms until the 2D renderer is built: the renderer's settings are
// checked and kept, nothing is registered or drawn.
int LE_REND2D_InitRenderer(int number, int centre_x, int centre_y, float rotation, float scale, int left, int top,
                           int right, int bottom, int sound_fade_distance, std::uint8_t camera_notify_code,
                           plat::FrameBuffer* draw_surface, plat::FrameBuffer* present_surface,
                           std::uint8_t notify_mask);
int LE_REND2D_SetView(int number, int centre_x, int centre_y, float scale);
