// The board view draws nothing yet; it keeps the screen mode.
#include "game/scene/UDBOARD.h"

std::int32_t screen_mode = SCREEN_INTRO;
plat::Rect board_view_rects[3] = {{0, 0, 800, 450}, {0, 0, 400, 225}, {200, 0, 600, 225}};

std::int32_t current_camera_preset = 1;
std::int32_t last_camera_preset = -1;
MotionPath camera_path;
MotionPath camera_pending_path;
std::int32_t camera_pending = 0;
std::int32_t camera_drifting = 0;
std::int32_t camera_drift_allowed = 0;
Vector3 camera_drift_offset = {};
std::int32_t camera_wandering = 0;
std::int32_t wander_preset = 0;
std::int32_t wander_start_preset = 0;
std::int32_t wander_interval = 0;
std::int32_t wander_timer = 0;
std::int32_t wander_laps = 0;
std::int32_t last_input_tick = 0;
std::int32_t camera_user_control = 0;
std::int32_t camera_user_since = 0;
std::int32_t camera_fixed = 0;
std::int32_t camera_fixed_preset = 0;
std::int32_t camera_return_requested = 0;
std::int32_t camera_refresh_pending = 0;
std::int32_t camera_refresh_ready = 0;
std::int32_t temp_view_state = 0;
std::int32_t temp_view_preset = 0;
std::int32_t temp_view_since = 0;
std::int32_t temp_view_return_preset = 0;
std::int32_t follow_camera_active = 0;
std::int32_t follow_camera_since = 0;

// The camera does not move yet: a move only records its preset.
void UDBOARD_StartCameraMove(int preset) {
  if (preset >= 0 && preset < CAMERA_PRESET_COUNT) current_camera_preset = preset;
}
void UDBOARD_MoveToCameraPreset(int preset) { UDBOARD_StartCameraMove(preset); }
int UDBOARD_GetCameraPreset(int kind, int) { return kind == 1 ? 16 : current_camera_preset; }

void UDBOARD_Init() {}
void UDBOARD_Shutdown() {}
void UDBOARD_Advance(std::uint32_t) {}
void UDBOARD_Update() {}
void UDBOARD_HandleEvent(const LE_QUEUE_MessageRecord*) {}

int UDBOARD_SetScreenMode(int mode) {
  if (mode >= SCREEN_INTRO && mode <= SCREEN_TRADE) screen_mode = mode;
  return mode;
}
