// What the in-game menu's pages share inside the library.
#pragma once
#include <cstdint>

#include "TrevLib/L_Grafix.h"
#include "TrevLib/L_Types.h"
#include "platform/types.h"

namespace menu {

constexpr std::uint32_t kTransparent = 0x00FF00, kWhite = 0xFFFFFF, kRed = 0x0000FF;

inline bool Inside(const plat::Rect& r, int x, int y) {
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}
inline std::int16_t S16(int v) { return static_cast<std::int16_t>(v); }

// The options and credits pages' bitmaps (menu start-up) and their freeing.
void SetUpOptionsAndCredits();
void FreeOptionsAndCredits();
// The scroll of the credits shown (every frame).
void ScrollCredits();
// The shown record of the options or credits page's group that holds the point, or -1.
int HitOptionsOrCredits(int x, int y, int group);

}  // namespace menu
