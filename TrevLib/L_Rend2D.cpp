#include "TrevLib/L_Rend2D.h"

void LI_REND2D_InitSystem() {}
void LI_REND2D_RemoveSystem() {}

// No 2D renderer is registered yet, so no renderer can map a point.
int LE_REND2D_MapScreenPoint(int, LE_MATH_Point2D*) { return 0; }

namespace {
constexpr int kRenderers = 5;
struct LI_REND2D_View {
  int centre_x = 0, centre_y = 0;
  float scale = 0.0f;
};
LI_REND2D_View rend2d_views[kRenderers];
}  // namespace

int LE_REND2D_InitRenderer(int number, int centre_x, int centre_y, float, float scale, int, int, int, int, int,
                           std::uint8_t, plat::FrameBuffer* draw_surface, plat::FrameBuffer* present_surface,
                           std::uint8_t) {
  if (number < 0 || number >= kRenderers || !draw_surface || !present_surface || !(scale > 0.0f)) return 0;
  rend2d_views[number] = LI_REND2D_View{centre_x, centre_y, scale};
  return 1;
}

int LE_REND2D_SetView(int number, int centre_x, int centre_y, float scale) {
  if (number < 0 || number >= kRenderers) return 0;
  rend2d_views[number] = LI_REND2D_View{centre_x, centre_y, scale};
  return 1;
}
