// UDBOARD: the board view and the screen mode that every screen follows.
#pragma once
#include <cstdint>

#include "TrevLib/L_Queue.h"
#include "platform/types.h"

enum ScreenMode : std::int32_t {
  SCREEN_INTRO = 0,
  SCREEN_FRONT_END = 1,
  SCREEN_RULES_SETUP = 2,
  SCREEN_GAME_MENU = 3,
  SCREEN_STATUS_PANEL = 4,
  SCREEN_BOARD = 5,
  SCREEN_AUCTION = 6,
  SCREEN_TRADE = 7,
};

extern std::int32_t screen_mode;
// The 3D view's rectangles of the layouts: the board, the half-size view of
// the status panel, the trade screen's; the shell scales them with the
// display width.
extern plat::Rect board_view_rects[3];

void UDBOARD_Init();
void UDBOARD_Shutdown();
void UDBOARD_Advance(std::uint32_t elapsed_ticks);
void UDBOARD_Update();
void UDBOARD_HandleEvent(const LE_QUEUE_MessageRecord* message);
// Sets screen_mode (0-7) and what depends on it; returns the mode.
int UDBOARD_SetScreenMode(int mode);
