// UDEDIT: a one-line text field on the engine's input: typed characters
// (16-bit units, so every character the fonts draw), a caret, horizontal
// scrolling to keep the caret shown, a length limit and a read-only flag.
// It draws itself into a bitmap object.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "TrevLib/L_Queue.h"
#include "TrevLib/L_Types.h"

struct UDEDIT_Field {
  std::u16string text;
  std::size_t caret = 0;   // in 16-bit units, never inside a surrogate pair
  std::size_t scroll = 0;  // the first unit shown
  std::size_t limit = 255;
  bool read_only = false;
  bool focused = false;
};

// Replaces the text (cut to the limit), the caret at its end or start.
void UDEDIT_SetText(UDEDIT_Field* field, std::u16string_view text, bool caret_at_end);
// A key-down (editing keys) or character message; 1 when it changed the
// field's text or caret. Return, Escape, Tab and the arrows Up and Down are
// left to the caller.
int UDEDIT_HandleMessage(UDEDIT_Field* field, const LE_QUEUE_MessageRecord* message);
// Moves the scroll so the caret shows within width (current font).
void UDEDIT_ScrollToCaret(UDEDIT_Field* field, int width);
// Fills the bitmap with the background and draws the shown text from x 1,
// and the caret when focused, in the current font.
void UDEDIT_Draw(UDEDIT_Field* field, LE_DATA_DataId bitmap, std::uint32_t background, std::uint32_t ink);
