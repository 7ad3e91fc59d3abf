// KEYBRD and MOUSE: window input turned into engine messages.
#pragma once
#include <cstdint>

#include "platform/types.h"

// Numbers the engine's keys as one dense range and declares the key, pointer and button state
// shared with the handlers that take window messages. Only the ends of the letter, digit and
// function-key runs are named; the values between belong to the keys between, so C is 3, 7 is 39
// and F5 is 46.
enum LE_KEYBRD_KeyCode : std::uint8_t {
  LE_KEYBRD_KEY_NONE = 0,
  LE_KEYBRD_KEY_A = 1,
  LE_KEYBRD_KEY_Z = 26,
  LE_KEYBRD_KEY_BACKSPACE = 27,
  LE_KEYBRD_KEY_DELETE = 28,
  LE_KEYBRD_KEY_ESCAPE = 29,
  LE_KEYBRD_KEY_RETURN = 30,
  LE_KEYBRD_KEY_SPACE = 31,
  LE_KEYBRD_KEY_0 = 32,
  LE_KEYBRD_KEY_9 = 41,
  LE_KEYBRD_KEY_F1 = 42,
  LE_KEYBRD_KEY_F12 = 53,
  LE_KEYBRD_KEY_LEFT = 54,
  LE_KEYBRD_KEY_UP = 55,
  LE_KEYBRD_KEY_RIGHT = 56,
  LE_KEYBRD_KEY_DOWN = 57,
  LE_KEYBRD_KEY_INSERT = 58,
  LE_KEYBRD_KEY_HOME = 59,
  LE_KEYBRD_KEY_END = 60,
  LE_KEYBRD_KEY_PAGE_DOWN = 61,
  LE_KEYBRD_KEY_PAGE_UP = 62,
  LE_KEYBRD_KEY_TAB = 63,
  LE_KEYBRD_KEY_SHIFT = 64,
  LE_KEYBRD_KEY_CONTROL = 65,
  LE_KEYBRD_KEY_SCROLL_LOCK = 66,
  LE_KEYBRD_KEY_MINUS = 67,
};
// One more than the highest code, 67, so that a code can index keybrd_key_down directly; a new
// code at the end must raise it.
constexpr int LE_KEYBRD_KEY_COUNT = 68;

extern std::uint8_t keybrd_key_down[LE_KEYBRD_KEY_COUNT];
extern std::int8_t mouse_pointer_renderer;
extern std::int16_t mouse_x;
extern std::int16_t mouse_y;
extern std::uint8_t mouse_button_down[3];

// The engine key code of a virtual key.
int LE_KEYBRD_KeyCodeOf(std::uint32_t virtual_key);
void LI_KEYBRD_InitSystem();
int LE_KEYBRD_HandleWindowMessage(std::uint32_t message, plat::WParam wParam, plat::LParam lParam);
std::uint8_t LE_KEYBRD_IsKeyDown(int key_code);

void LI_MOUSE_InitSystem();
void LI_MOUSE_RemoveSystem();
void LE_MOUSE_HandleWindowMessage(std::uint32_t message, plat::LParam lParam);
