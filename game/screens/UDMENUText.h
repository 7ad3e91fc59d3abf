// Text buttons and cut lines of the menu's help and board pages.
#pragma once
#include <cstdint>

#include "TrevLib/L_Types.h"
#include "platform/types.h"

// A text of the table drawn white into a bitmap sized to it, at its place.
struct MenuTextButton {
  LE_DATA_DataId bitmap = 0;
  plat::Rect rect{};
  int x = 0, y = 0;
};
MenuTextButton UDMENU_MakeTextButton(int text, int x, int y);
void UDMENU_ShowTextButton(const MenuTextButton& button, std::uint16_t priority);
void UDMENU_HideTextButton(const MenuTextButton& button, std::uint16_t priority);
void UDMENU_FreeTextButton(MenuTextButton& button);
// Draws as much of the text as fits the width in the current font.
void UDMENU_DrawTextCut(LE_DATA_DataId bitmap, int x, int y, int width, std::uint32_t colour, const char16_t* text);
