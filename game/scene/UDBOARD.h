// UDBOARD: the board view and the screen mode that every screen follows.
#pragma once
#include <cstdint>

#include "TrevLib/L_Queue.h"
#include "game/scene/UDPATH.h"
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

// Camera state of the board view. The control bar, the dice, the token hops
// and the sound scheduler write the preset and the requests; the board view
// turns them into camera moves.
extern std::int32_t current_camera_preset;  // 0-38
extern std::int32_t last_camera_preset;     // -1 before the first update
extern MotionPath camera_path;              // its current pose is the camera
extern MotionPath camera_pending_path;      // replaces camera_path when the current move ends
extern std::int32_t camera_pending;
extern std::int32_t camera_drifting;
extern std::int32_t camera_drift_allowed;
extern Vector3 camera_drift_offset;
extern std::int32_t camera_wandering;
extern std::int32_t wander_preset;
extern std::int32_t wander_start_preset;
extern std::int32_t wander_interval;
extern std::int32_t wander_timer;
extern std::int32_t wander_laps;
extern std::int32_t last_input_tick;  // last user input or game notification
extern std::int32_t camera_user_control;
extern std::int32_t camera_user_since;
extern std::int32_t camera_fixed;  // the automatic camera is off
extern std::int32_t camera_fixed_preset;
extern std::int32_t camera_return_requested;
extern std::int32_t camera_refresh_pending;
extern std::int32_t camera_refresh_ready;
extern std::int32_t temp_view_state;  // 0 none, 1 requested, 2 shown
extern std::int32_t temp_view_preset;
extern std::int32_t temp_view_since;
extern std::int32_t temp_view_return_preset;
extern std::int32_t follow_camera_active;
extern std::int32_t follow_camera_since;

// Starts the move to a preset (75 ticks with the 3D board shown, at once without).
void UDBOARD_StartCameraMove(int preset);
// Moves to a preset unless the follow camera holds it; selects the 2D view without the 3D board.
void UDBOARD_MoveToCameraPreset(int preset);
// Kind 0: the wide preset of the current seat's square; kind 1: the jail corner; else the current one.
int UDBOARD_GetCameraPreset(int kind, int second);

void UDBOARD_Init();
void UDBOARD_Shutdown();
void UDBOARD_Advance(std::uint32_t elapsed_ticks);
void UDBOARD_Update();
void UDBOARD_HandleEvent(const LE_QUEUE_MessageRecord* message);
// Sets screen_mode (0-7) and what depends on it; returns the mode.
int UDBOARD_SetScreenMode(int mode);
