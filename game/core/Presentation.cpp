/*
 * Holds, as plain globals, the state that the board scene and the screens share, with small
 * setters around it. The busy count is the part with an order to keep: a GameBusyHold raises it
 * and notes the generation, and its release lowers the count only while that generation still
 * stands. A dice roll holds the game through one such hold.
 */
#include "game/core/Presentation.h"

#include <cstring>

#include "TrevLib/L_Timers.h"

std::int32_t busy_count = 0;
std::uint32_t busy_since = 0;
std::uint32_t busy_generation = 0;
GameBusyHold dice_roll_hold;

void GameBusyHold::Raise() {
  GAME_BeginBusy();
  held = true;
  generation = busy_generation;
}

void GameBusyHold::Release() {
  // A hold raised at generation 3 is void once busy_generation is 4. Lowering the count then would
  // take away a raise made by someone else since the time-out.
  if (Holds()) GAME_EndBusy();
  held = false;
}

bool GameBusyHold::Holds() const { return held && generation == busy_generation; }

int GAME_BeginBusy() {
  // Stamped on every raise and every lowering, so busy_since tells when the count last changed,
  // not when it first rose.
  busy_since = timers_clock.load();
  return ++busy_count;
}

int GAME_EndBusy() {
  busy_since = timers_clock.load();
  // Taken before the floor of zero: an end without a begin returns -1 while busy_count stays 0.
  int count = --busy_count;
  if (busy_count < 0) busy_count = 0;
  return count;
}

std::int32_t option_token_voices = 1;
std::int32_t option_host_lines = 1;
std::int32_t option_animations = 1;
std::int32_t option_auto_camera = 1;
std::int32_t option_effects = 1;

void GAME_ResetPresentationOptions() {
  option_token_voices = option_host_lines = option_animations = option_auto_camera = option_effects = 1;
}

namespace {
std::int32_t* PresentationOptionOf(int option) {
  switch (option) {
    case GAME_OPTION_TOKEN_VOICES:
      return &option_token_voices;
    case GAME_OPTION_HOST_LINES:
      return &option_host_lines;
    case GAME_OPTION_ANIMATIONS:
      return &option_animations;
    case GAME_OPTION_AUTO_CAMERA:
      return &option_auto_camera;
    case GAME_OPTION_EFFECTS:
      return &option_effects;
    default:
      return nullptr;
  }
}
}  // namespace

void GAME_SetPresentationOption(int option, int on) {
  // An unknown option number gives a null pointer and changes nothing.
  if (std::int32_t* value = PresentationOptionOf(option)) *value = on ? 1 : 0;
}
int GAME_PresentationOption(int option) {
  const std::int32_t* value = PresentationOptionOf(option);
  return value ? *value : 0;
}

std::uint32_t present_random_state = 1;

void GAME_SeedPresentRandom(std::uint32_t seed) { present_random_state = seed; }

int GAME_PresentRandom() {
  // Unsigned arithmetic wraps, as the generator needs. From state 1 the new state is 2745024, and
  // its upper half gives 41.
  present_random_state = present_random_state * 214013u + 2531011u;
  return static_cast<int>((present_random_state >> 16) & 0x7FFF);
}

std::int32_t dice_roll_shown = 0;
std::uint32_t dice_roll_tick = 0;
std::int32_t dice_overlay_dirty = 0;

void GAME_BeginDiceRoll(std::uint32_t tick) {
  dice_roll_shown = 1;
  dice_roll_tick = tick;
  dice_roll_hold.Raise();
}

void GAME_EndDiceRoll() {
  dice_roll_shown = 0;
  dice_roll_hold.Release();
}

void GAME_ForgetDiceRoll() { dice_roll_shown = 0; }
void GAME_RedrawDiceFaces() { dice_overlay_dirty = 1; }
void GAME_DiceFacesDrawn() { dice_overlay_dirty = 0; }

std::int32_t ibar_state = 0;
void GAME_SetIbarState(std::int32_t state) { ibar_state = state; }
std::int32_t quit_requested = 0;
std::uint32_t person_busy = 0;
void GAME_SetPersonBusy(std::uint32_t reasons) { person_busy = reasons; }
std::int32_t menu_page = MENU_PAGE_MAIN;
char custom_board_folder[GAME_FOLDER_CHARS] = {};

int GAME_SetCustomBoardFolder(const char* folder) {
  const std::size_t n = folder ? std::strlen(folder) : 0;
  // Checked before anything is written. The longest folder that fits has 4095 characters, which
  // leaves room for the terminator.
  if (n >= GAME_FOLDER_CHARS) return 0;
  if (n) std::memcpy(custom_board_folder, folder, n);
  custom_board_folder[n] = '\0';
  return 1;
}
