/*
 * Shows the dice as the game's copy has them and runs a roll along a timeline counted from
 * dice_roll_tick. UDDICE_Update first settles the flat faces or the rolling prompt, then, while
 * dice_roll_shown is set, starts the throw, has the total spoken and ends the roll; between rolls
 * it shows the resting dice. The camera is not moved here: a path and refresh flags are left for
 * the board view to pick up. What is on screen is remembered in the element variables, so a
 * sequence starts only when the wanted one changes.
 */
#include "game/scene/UDDICE.h"

#include <cmath>
#include <cstdio>

#include "TrevLib/L_Seqncr.h"
#include "TrevLib/L_Timers.h"
#include "game/core/GameState.h"
#include "game/core/Presentation.h"
#include "game/scene/UDBOARD.h"
#include "game/scene/UDSOUND.h"
#include "game/scene/UDUTILS.h"
#include "platform/log.h"

std::uint32_t dice_roll_handled_tick = 0;
LE_DATA_DataId dice_3d_element = 0;
LE_DATA_DataId dice_face_sprites[2] = {};
std::int32_t roll_prompt_active = 0;
LE_DATA_DataId roll_prompt_sprite = 0;
std::int32_t dice_total_said = 0;

namespace {

void ReportToLog(const char* text) { LOG_Info("%s", text); }

bool IsDie(int value) { return value >= 1 && value <= 6; }

bool BoardScreen() {
  return screen_mode == SCREEN_STATUS_PANEL || screen_mode == SCREEN_BOARD || screen_mode == SCREEN_TRADE;
}

// A zero vector comes back unchanged instead of being divided by zero.
Vector3 Normalised(Vector3 v) {
  const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return length > 0 ? Vector3{v.x / length, v.y / length, v.z / length} : v;
}

// The camera's next move: from where the current one ends toward the board
// centre, looking down on it, over 75 ticks.
void PendDiceView(std::uint32_t now) {
  MotionPath path = camera_pending_path;
  path.start_position = camera_path.end_position;
  path.start_direction = Normalised(camera_path.end_direction);
  path.start_up = camera_path.end_up;
  // The share of the way to travel: a remainder of 0 gives 0.30, a remainder of 13 gives 0.43.
  const float k = static_cast<float>(GAME_PresentRandom() % 14) / 100.0f + 0.3f;
  const Vector3& s = path.start_position;
  // A blend of the start and the point (240, 300, 240): from (100, 200, 100) with k = 0.3 the
  // camera ends at (142, 230, 142).
  path.end_position = {s.x * (1 - k) + 240 * k, s.y * (1 - k) + 300 * k, s.z * (1 - k) + 240 * k};
  path.end_direction = Normalised({243 - path.end_position.x, -10 - path.end_position.y, 243 - path.end_position.z});
  path.end_up = {0, 1, 0};
  path.progress_override = -1;
  path.start_tick = static_cast<std::int32_t>(now);
  path.now_tick = static_cast<std::int32_t>(now);
  path.end_tick = static_cast<std::int32_t>(now + 75);
  path.ease_mode = MOTION_EASE_SINE;
  path.position_mode = MOTION_POSITION_LINEAR;
  path.orientation_mode = MOTION_ORIENT_LERP;
  camera_pending_path = path;
  camera_pending = 1;
}

// Shows `wanted` (0: nothing) under label 100 in place of what is shown. Of
// the 36 throws and 36 rests one of each is seen a roll: a sequence's item
// leaves the data cache when its element goes (the die model stays).
void Show3D(LE_DATA_DataId wanted, bool start) {
  // The old element goes even when `start` is false. That clears the resting dice as soon as a
  // roll arrives, before the throw itself is due.
  if (dice_3d_element != wanted && dice_3d_element != 0) {
    LE_SEQNCR_Stop(dice_3d_element, UDDICE_3D_LABEL);
    dice_3d_element = 0;
  }
  if (start && wanted != 0 && dice_3d_element != wanted) {
    LE_SEQNCR_Start3DReleased(wanted, UDDICE_3D_LABEL, 0, 1.0f, 0, 0, 2, LE_SEQNCR_RELEASE_UNLOAD);
    // Held on its last frame, so the dice stay lying where they landed.
    LE_SEQNCR_SetEndMode(wanted, UDDICE_3D_LABEL, LE_SEQNCR_END_HOLD);
    dice_3d_element = wanted;
  }
}

void UpdateFaces(bool board) {
  roll_prompt_active = ibar_state == IBAR_ROLL && board ? 1 : 0;
  for (int d = 0; d < 2; ++d) {
    const int value = mirror_game_state.dice[d];
    // The faces give way to the prompt, which uses the same two labels and the same places, x -35
    // and -11.
    const LE_DATA_DataId wanted = IsDie(value) && !roll_prompt_active && board ? UDDICE_FACE_BASE + value : 0;
    const auto label = static_cast<std::uint16_t>(UDDICE_FACE_LABEL + d);
    // A dirty overlay forces a stop and a fresh start even when the face has not changed.
    if (wanted != dice_face_sprites[d] || dice_overlay_dirty) {
      if (dice_face_sprites[d] != 0) LE_SEQNCR_Stop(dice_face_sprites[d], label);
      if (wanted != 0) LE_SEQNCR_StartXY(wanted, label, 24 * d - 35, 0);
      dice_face_sprites[d] = wanted;
    }
    if (d == 0) GAME_DiceFacesDrawn();
  }
  const LE_DATA_DataId prompt = roll_prompt_active ? UDDICE_PROMPT_DICE : 0;
  if (prompt != roll_prompt_sprite) {
    if (roll_prompt_sprite != 0) {
      LE_SEQNCR_Stop(roll_prompt_sprite, UDDICE_FACE_LABEL);
      LE_SEQNCR_Stop(roll_prompt_sprite, UDDICE_FACE_LABEL + 1);
    }
    if (prompt != 0) {
      LE_SEQNCR_StartXY(prompt, UDDICE_FACE_LABEL, -35, 0);
      LE_SEQNCR_SetEndMode(prompt, UDDICE_FACE_LABEL, LE_SEQNCR_END_LOOP);
      LE_SEQNCR_StartXYClockMode(prompt, UDDICE_FACE_LABEL + 1, -11, 0, 2);
      LE_SEQNCR_SetEndMode(prompt, UDDICE_FACE_LABEL + 1, LE_SEQNCR_END_LOOP);
    }
    roll_prompt_sprite = prompt;
  }
}

}  // namespace

void (*uddice_report)(const char* text) = ReportToLog;

// Items lie two apart, twelve to a value of the first die: 3 and 5 give 24 + 8 = 32, so 0x80557.
// The highest offset is 70, which stays below UDDICE_REST_BASE.
LE_DATA_DataId UDDICE_ThrowId(int d1, int d2) {
  return IsDie(d1) && IsDie(d2) ? UDDICE_THROW_BASE + 12 * (d1 - 1) + 2 * (d2 - 1) : 0;
}
LE_DATA_DataId UDDICE_RestId(int d1, int d2) {
  return IsDie(d1) && IsDie(d2) ? UDDICE_REST_BASE + 12 * (d1 - 1) + 2 * (d2 - 1) : 0;
}

// Sends no stops to the sequencer: an element still running after this is no longer tracked here.
void UDDICE_Init() {
  GAME_ForgetDiceRoll();
  dice_roll_handled_tick = 0;
  dice_3d_element = 0;
  dice_face_sprites[0] = dice_face_sprites[1] = 0;
  roll_prompt_active = 0;
  roll_prompt_sprite = 0;
  dice_total_said = 0;
}

void UDDICE_Update() {
  const bool board = BoardScreen();
  UpdateFaces(board);
  const int d1 = mirror_game_state.dice[0], d2 = mirror_game_state.dice[1];
  const std::uint32_t now = timers_clock;
  if (dice_roll_shown) {
    // The tick identifies a roll, so this block runs once for it however many frames it lasts.
    if (dice_roll_tick != dice_roll_handled_tick) {
      dice_roll_handled_tick = dice_roll_tick;
      if (board_3d_enabled) PendDiceView(now);
      camera_refresh_pending = 1;
      camera_refresh_ready = 0;
      dice_total_said = 0;
      if (!IsDie(d1) || !IsDie(d2)) {
        char text[96];
        std::snprintf(text, sizeof text, "a roll of %d and %d is not a roll of two dice; it is not shown", d1, d2);
        if (uddice_report) uddice_report(text);
      }
    }
    // Unsigned subtraction, so the age stays right when the clock wraps.
    const std::uint32_t since = now - dice_roll_tick;
    Show3D(UDDICE_ThrowId(d1, d2), since > UDDICE_THROW_AFTER);
    if (since > UDDICE_TOTAL_AFTER && !dice_total_said) {
      // The camera goes back and the total is said once; a roll that is
      // not of two dice says nothing.
      camera_refresh_ready = 1;
      if (IsDie(d1) && IsDie(d2)) UDSOUND_SayDiceTotal(d1 + d2);
      dice_total_said = 1;
    }
    // Leaving the board screens cuts the roll short at whatever age it has.
    if (since > UDDICE_ROLL_TICKS || !board) {
      Show3D(0, false);
      GAME_EndDiceRoll();
    }
  }
  // Tested afresh rather than as an else: if the roll ended just above, the resting dice start in
  // this same frame.
  if (!dice_roll_shown) Show3D(board ? UDDICE_RestId(d1, d2) : 0, true);
}
