#include "TrevLib/L_Rend2D.h"

void LI_REND2D_InitSystem() {}
void LI_REND2D_RemoveSystem() {}

// No 2D renderer is registered yet, so no renderer can map a point.
int LE_REND2D_MapScreenPoint(int, LE_MATH_Point2D*) { return 0; }
