/*
 * Makes, shows, hides and frees the menu's text buttons, and draws single lines cut to a width.
 * UDMENU_MakeTextButton draws the text into a bitmap of its own and the caller keeps the result.
 * Show and hide must be given the same priority, and a button should be hidden before it is freed.
 * A button without a usable bitmap is skipped when shown or hidden.
 */
#include "game/screens/UDMENUText.h"

#include <string>

#include "TrevLib/L_Data.h"
#include "TrevLib/L_Fonts.h"
#include "TrevLib/L_Grafix.h"
#include "TrevLib/L_Seqncr.h"
#include "game/core/Lang.h"
#include "game/screens/UDBITMAPS.h"

namespace {

constexpr std::uint32_t kTransparent = 0x00FF00, kWhite = 0xFFFFFF;
constexpr int kMinWidth = 40, kHeight = 24, kPoints = 14, kMargin = 4, kTextTop = 2;

std::int16_t S16(int v) { return static_cast<std::int16_t>(v); }

}  // namespace

MenuTextButton UDMENU_MakeTextButton(int text_number, int x, int y) {
  MenuTextButton b;
  b.x = x;
  b.y = y;
  LE_FONTS_SetPointSize(kPoints);
  const char16_t* text = LANG_GetText(text_number);
  // The point size must be set before measuring. A text 60 wide gives 68 with its margins; a
  // missing or short text gets the minimum of 40.
  int w = text ? LE_FONTS_GetStringWidth(text) + 2 * kMargin : 0;
  if (w < kMinWidth) w = kMinWidth;
  b.bitmap = LE_GRAFIX_ObjectCreate(S16(w), S16(kHeight), 0);
  // The rectangle is filled even when the bitmap could not be made, so the place can still be hit.
  b.rect = {x, y, x + w, y + kHeight};
  if (UDBITMAPS_Usable(b.bitmap)) {
    LE_GRAFIX_FillRect(b.bitmap, 0, 0, S16(w), S16(kHeight), kTransparent);
    if (text) LANG_DrawText(b.bitmap, S16(kMargin), S16(kTextTop), kWhite, text);
  }
  LE_FONTS_RestoreFont(0);
  return b;
}

void UDMENU_ShowTextButton(const MenuTextButton& b, std::uint16_t priority) {
  if (UDBITMAPS_Usable(b.bitmap)) LE_SEQNCR_StartXY(b.bitmap, priority, S16(b.x), S16(b.y));
}

void UDMENU_HideTextButton(const MenuTextButton& b, std::uint16_t priority) {
  if (UDBITMAPS_Usable(b.bitmap)) LE_SEQNCR_Stop(b.bitmap, priority);
}

void UDMENU_FreeTextButton(MenuTextButton& b) {
  if (UDBITMAPS_Usable(b.bitmap)) LE_DATA_FreeItem(b.bitmap);
  // Forgets the freed id, so that the button no longer refers to it.
  b.bitmap = LED_EI;
}

void UDMENU_DrawTextCut(LE_DATA_DataId bitmap, int x, int y, int width, std::uint32_t colour, const char16_t* text) {
  if (!text) return;
  // Works on a copy and drops one unit at a time from the end until the rest fits.
  std::u16string shown(text);
  while (!shown.empty() && LE_FONTS_GetStringWidth(shown.c_str()) > width) shown.pop_back();
  LANG_DrawText(bitmap, S16(x), S16(y), colour, shown.c_str());
}
