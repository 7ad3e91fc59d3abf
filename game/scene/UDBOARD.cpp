// The board view draws nothing yet; it keeps the screen mode.
#include "game/scene/UDBOARD.h"

std::int32_t screen_mode = SCREEN_INTRO;
plat::Rect board_view_rects[3] = {{0, 0, 800, 450}, {0, 0, 400, 225}, {200, 0, 600, 225}};

void UDBOARD_Init() {}
void UDBOARD_Shutdown() {}
void UDBOARD_Advance(std::uint32_t) {}
void UDBOARD_Update() {}
void UDBOARD_HandleEvent(const LE_QUEUE_MessageRecord*) {}

int UDBOARD_SetScreenMode(int mode) {
  if (mode >= SCREEN_INTRO && mode <= SCREEN_TRADE) screen_mode = mode;
  return mode;
}
