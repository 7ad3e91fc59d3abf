// Keyboard and mouse: window messages become engine messages on the system
// queue, with the engine's key codes and positions in layout units.
#include "TrevLib/L_Input.h"

#include <algorithm>
#include <array>

#include "TrevLib/L_Grafix.h"
#include "TrevLib/L_Queue.h"
#include "TrevLib/L_Rend2D.h"
#include "platform/keys.h"
#include "platform/window.h"

// Translates window messages into queue messages and keeps the current key, button and pointer
// state beside them. Key messages go through a table from virtual keys to engine codes, which also
// index the key state. Mouse messages have their point converted, clamped and optionally mapped
// through a renderer before it is compared with the last position. The init functions reset the
// state, and the mouse's init and remove calls also hide and show the system cursor.
std::uint8_t keybrd_key_down[LE_KEYBRD_KEY_COUNT];
// Renderer whose mapping is applied to pointer positions, or -1 for none.
std::int8_t mouse_pointer_renderer = -1;
// Last position taken from a mouse message; the next message's movement is measured from it.
std::int16_t mouse_x = 0;
std::int16_t mouse_y = 0;
// Indexed by kLeft, kMiddle and kRight.
std::uint8_t mouse_button_down[3];

namespace {

// Built at compile time. Virtual keys that are not listed keep the code 0.
constexpr std::array<std::uint8_t, 256> MakeKeyTable() {
  std::array<std::uint8_t, 256> t{};
  // The loops rely on letters, digits and function keys being consecutive in both numberings: i =
  // 2 maps C to LE_KEYBRD_KEY_A + 2.
  for (int i = 0; i < 26; ++i) t[plat::VK_A + i] = static_cast<std::uint8_t>(LE_KEYBRD_KEY_A + i);
  for (int i = 0; i < 10; ++i) t[plat::VK_0 + i] = static_cast<std::uint8_t>(LE_KEYBRD_KEY_0 + i);
  for (int i = 0; i < 12; ++i) t[plat::VK_F1 + i] = static_cast<std::uint8_t>(LE_KEYBRD_KEY_F1 + i);
  t[plat::VK_BACK] = LE_KEYBRD_KEY_BACKSPACE;
  t[plat::VK_DELETE] = LE_KEYBRD_KEY_DELETE;
  t[plat::VK_ESCAPE] = LE_KEYBRD_KEY_ESCAPE;
  t[plat::VK_RETURN] = LE_KEYBRD_KEY_RETURN;
  t[plat::VK_SPACE] = LE_KEYBRD_KEY_SPACE;
  t[plat::VK_LEFT] = LE_KEYBRD_KEY_LEFT;
  t[plat::VK_UP] = LE_KEYBRD_KEY_UP;
  t[plat::VK_RIGHT] = LE_KEYBRD_KEY_RIGHT;
  t[plat::VK_DOWN] = LE_KEYBRD_KEY_DOWN;
  t[plat::VK_INSERT] = LE_KEYBRD_KEY_INSERT;
  t[plat::VK_HOME] = LE_KEYBRD_KEY_HOME;
  t[plat::VK_END] = LE_KEYBRD_KEY_END;
  t[plat::VK_NEXT] = LE_KEYBRD_KEY_PAGE_DOWN;
  t[plat::VK_PRIOR] = LE_KEYBRD_KEY_PAGE_UP;
  t[plat::VK_TAB] = LE_KEYBRD_KEY_TAB;
  t[plat::VK_SHIFT] = LE_KEYBRD_KEY_SHIFT;
  t[plat::VK_CONTROL] = LE_KEYBRD_KEY_CONTROL;
  t[plat::VK_SCROLL] = LE_KEYBRD_KEY_SCROLL_LOCK;
  t[plat::VK_OEM_MINUS] = LE_KEYBRD_KEY_MINUS;
  return t;
}

constexpr std::array<std::uint8_t, 256> keybrd_key_table = MakeKeyTable();

constexpr int kLeft = 0, kMiddle = 1, kRight = 2;

}  // namespace

// The mask keeps the index inside the 256 entries, so 0x141 is looked up as 0x41.
int LE_KEYBRD_KeyCodeOf(std::uint32_t virtual_key) { return keybrd_key_table[virtual_key & 0xFF]; }

void LI_KEYBRD_InitSystem() {
  for (auto& k : keybrd_key_down) k = 0;
}

// Returns the result of posting, or 0 for auto-repeats and messages it does not handle.
int LE_KEYBRD_HandleWindowMessage(std::uint32_t message, plat::WParam wParam, plat::LParam lParam) {
  switch (message) {
    case plat::WM_KEYDOWN: {
      if (lParam & (1 << 30)) return 0;  // auto-repeat of a key already down
      int k = LE_KEYBRD_KeyCodeOf(static_cast<std::uint32_t>(wParam));
      keybrd_key_down[k] = 1;
      // The raw virtual key goes along with the engine code, so keys that share code 0 can still
      // be told apart.
      return LE_QUEUE_PostUIMessage(UIMSG_KEY_DOWN, k, static_cast<std::uint32_t>(wParam), 0, 0, 0, nullptr, 0);
    }
    case plat::WM_KEYUP: {
      int k = LE_KEYBRD_KeyCodeOf(static_cast<std::uint32_t>(wParam));
      keybrd_key_down[k] = 0;
      return LE_QUEUE_PostUIMessage(UIMSG_KEY_UP, k, static_cast<std::uint32_t>(wParam), 0, 0, 0, nullptr, 0);
    }
    case plat::WM_CHAR:
      // Characters leave the key state alone, and their repeats are passed on, unlike those of
      // WM_KEYDOWN.
      return LE_QUEUE_PostUIMessage(UIMSG_KEY_CHAR, static_cast<std::uint32_t>(wParam & 0xFFFF), 0, 0, 0, 0, nullptr,
                                    0);
    default:
      return 0;
  }
}

std::uint8_t LE_KEYBRD_IsKeyDown(int key_code) {
  if (key_code < 0 || key_code >= LE_KEYBRD_KEY_COUNT) return 0;
  return keybrd_key_down[key_code];
}

namespace {
void LI_MOUSE_ClearState() {
  mouse_x = 0;
  mouse_y = 0;
  for (auto& b : mouse_button_down) b = 0;
  mouse_pointer_renderer = -1;
}
}  // namespace

void LI_MOUSE_InitSystem() {
  LI_MOUSE_ClearState();
  // Windows counts show and hide calls, so this one must be matched by the single show in
  // LI_MOUSE_RemoveSystem.
  plat::ShowCursor(false);
}

void LI_MOUSE_RemoveSystem() {
  LI_MOUSE_ClearState();
  plat::ShowCursor(true);
}

// Any message passed in updates the position; the button messages then also post their own event.
void LE_MOUSE_HandleWindowMessage(std::uint32_t message, plat::LParam lParam) {
  plat::Point point{plat::LoWord(lParam), plat::HiWord(lParam)};
  LE_GRAFIX_WindowToScreenPoint(&point);
  // A point on the bars beside the picture goes to its nearest edge.
  const plat::Rect& screen = grafix_virtual_screen_rect;
  // An empty rectangle would give std::clamp an upper bound below its lower one, which is
  // undefined, so clamping is skipped.
  if (screen.right > screen.left && screen.bottom > screen.top) {
    // Right and bottom are exclusive: with edges 0 and 640, an x of 700 becomes 639.
    point.x = std::clamp(point.x, screen.left, screen.right - 1);
    point.y = std::clamp(point.y, screen.top, screen.bottom - 1);
  }
  if (mouse_pointer_renderer >= 0) {
    LE_MATH_Point2D p{point.x, point.y};
    if (LE_REND2D_MapScreenPoint(mouse_pointer_renderer, &p)) {
      point.x = p.x;
      point.y = p.y;
    } else {
      // A failed mapping drops the renderer, so this point and later ones stay in screen units
      // until a renderer is set again.
      mouse_pointer_renderer = -1;
    }
  }
  const std::int16_t x = static_cast<std::int16_t>(point.x);
  const std::int16_t y = static_cast<std::int16_t>(point.y);
  // Taken before the stored position changes, so the move and button messages carry the same
  // movement: from 100 to 97 gives -3, posted as its unsigned 32-bit pattern.
  const std::int32_t dx = x - mouse_x;
  const std::int32_t dy = y - mouse_y;
  if (dx != 0 || dy != 0) {
    mouse_x = x;
    mouse_y = y;
    // Posted ahead of any button message, so a click at a new place follows the move that led
    // there.
    LE_QUEUE_PostUIMessage(UIMSG_MOUSE_MOVE, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y),
                           static_cast<std::uint32_t>(dx), static_cast<std::uint32_t>(dy), 0, nullptr, 0);
  }

  int button = -1;
  bool down = false;
  std::uint8_t type = 0;
  switch (message) {
    case plat::WM_LBUTTONDOWN:
      button = kLeft;
      down = true;
      type = UIMSG_LEFT_BUTTON_DOWN;
      break;
    case plat::WM_MBUTTONDOWN:
      button = kMiddle;
      down = true;
      type = UIMSG_MIDDLE_BUTTON_DOWN;
      break;
    case plat::WM_RBUTTONDOWN:
      button = kRight;
      down = true;
      type = UIMSG_RIGHT_BUTTON_DOWN;
      break;
    case plat::WM_LBUTTONUP:
      button = kLeft;
      type = UIMSG_LEFT_BUTTON_UP;
      break;
    case plat::WM_MBUTTONUP:
      button = kMiddle;
      type = UIMSG_MIDDLE_BUTTON_UP;
      break;
    case plat::WM_RBUTTONUP:
      button = kRight;
      type = UIMSG_RIGHT_BUTTON_UP;
      break;
    default:
      // Plain moves end here, with no button to record.
      return;
  }
  mouse_button_down[button] = down ? 1 : 0;
  LE_QUEUE_PostUIMessage(type, static_cast<std::uint32_t>(mouse_x), static_cast<std::uint32_t>(mouse_y),
                         static_cast<std::uint32_t>(dx), static_cast<std::uint32_t>(dy), 0, nullptr, 0);
}
