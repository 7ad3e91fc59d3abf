// REND2D: the 2D renderers.
#pragma once
#include "TrevLib/L_Math.h"

void LI_REND2D_InitSystem();
void LI_REND2D_RemoveSystem();
// Maps a virtual-screen point into the layout units of a 2D renderer; 0 when
// the renderer cannot map it.
int LE_REND2D_MapScreenPoint(int renderer, LE_MATH_Point2D* point);
