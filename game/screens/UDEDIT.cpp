/*
 * Edits and draws a single line of text whose state lives entirely in the caller's UDEDIT_Field.
 * Messages change the text and caret but not the scroll; that is brought up to date when the field
 * is drawn. Before and After make caret steps, deletions and scrolling move over whole surrogate
 * pairs. Widths come from the current font, so the caller must select the same font for scrolling
 * and drawing.
 */
#include "game/screens/UDEDIT.h"

#include "TrevLib/L_Fonts.h"
#include "TrevLib/L_Grafix.h"
#include "TrevLib/L_Input.h"

namespace {
bool IsHigh(char16_t c) { return c >= 0xD800 && c < 0xDC00; }
bool IsLow(char16_t c) { return c >= 0xDC00 && c < 0xE000; }

// The caret one character before or after at, over surrogate pairs.
std::size_t Before(const std::u16string& s, std::size_t at) {
  // A step back lands on the low half of a pair first, and then moves once more to stand before
  // the high half.
  if (at == 0) return 0;
  --at;
  if (at > 0 && IsLow(s[at]) && IsHigh(s[at - 1])) --at;
  return at;
}
std::size_t After(const std::u16string& s, std::size_t at) {
  if (at >= s.size()) return s.size();
  ++at;
  if (at < s.size() && IsLow(s[at]) && IsHigh(s[at - 1])) ++at;
  return at;
}

int Width(std::u16string_view s) {
  const std::u16string t(s);
  return LE_FONTS_GetStringWidth(t.c_str());
}
}  // namespace

void UDEDIT_SetText(UDEDIT_Field* field, std::u16string_view text, bool caret_at_end) {
  if (!field) return;
  field->text.assign(text.substr(0, field->limit));
  // Cutting at the limit can separate a pair; the orphaned first half is dropped.
  if (!field->text.empty() && IsHigh(field->text.back())) field->text.pop_back();
  field->caret = caret_at_end ? field->text.size() : 0;
  field->scroll = 0;
}

int UDEDIT_HandleMessage(UDEDIT_Field* field, const LE_QUEUE_MessageRecord* m) {
  if (!field || !m) return 0;
  std::u16string& s = field->text;
  // The caller may have shortened the text directly, and the insertions and erasures below need a
  // caret within it.
  if (field->caret > s.size()) field->caret = s.size();
  if (m->type == UIMSG_KEY_CHAR) {
    const auto c = static_cast<char16_t>(m->a & 0xFFFF);
    // Control characters come as keys; a lone low surrogate joins its high one.
    if (field->read_only || c < 0x20 || c == 0x7F) return 0;
    if (s.size() >= field->limit) return 0;
    // A character beyond 0xFFFF arrives as two messages, so its second half is accepted only
    // directly after its first.
    if (IsLow(c) && !(field->caret > 0 && IsHigh(s[field->caret - 1]))) return 0;
    s.insert(s.begin() + static_cast<std::ptrdiff_t>(field->caret), c);
    ++field->caret;
    return 1;
  }
  if (m->type != UIMSG_KEY_DOWN) return 0;
  const std::size_t before = field->caret;
  switch (m->a) {
    case LE_KEYBRD_KEY_LEFT:
      field->caret = Before(s, field->caret);
      break;
    case LE_KEYBRD_KEY_RIGHT:
      field->caret = After(s, field->caret);
      break;
    case LE_KEYBRD_KEY_HOME:
      field->caret = 0;
      break;
    case LE_KEYBRD_KEY_END:
      field->caret = s.size();
      break;
    case LE_KEYBRD_KEY_BACKSPACE:
      if (field->read_only || field->caret == 0) return 0;
      field->caret = Before(s, field->caret);
      // The caret has already moved back, so the distance to its old place is one or two units, a
      // whole pair at once.
      s.erase(field->caret, before - field->caret);
      return 1;
    case LE_KEYBRD_KEY_DELETE: {
      if (field->read_only || field->caret >= s.size()) return 0;
      s.erase(field->caret, After(s, field->caret) - field->caret);
      return 1;
    }
    default:
      return 0;
  }
  // An arrow at the end of its way, or Home at the start, reports 0 because nothing moved.
  return field->caret != before ? 1 : 0;
}

void UDEDIT_ScrollToCaret(UDEDIT_Field* field, int width) {
  if (!field) return;
  const std::u16string& s = field->text;
  // A caret left of the visible part pulls the scroll back to it. The loop below handles the other
  // side, dropping characters from the left until the stretch up to the caret, plus 2 pixels,
  // fits.
  if (field->scroll > field->caret) field->scroll = field->caret;
  // Room for the caret itself after the text.
  while (field->scroll < field->caret &&
         Width(std::u16string_view(s).substr(field->scroll, field->caret - field->scroll)) + 2 > width)
    field->scroll = After(s, field->scroll);
}

void UDEDIT_Draw(UDEDIT_Field* field, LE_DATA_DataId bitmap, std::uint32_t background, std::uint32_t ink) {
  if (!field || bitmap == LED_EI) return;
  const int w = LE_GRAFIX_GetObjectWidth(bitmap), h = LE_GRAFIX_GetObjectHeight(bitmap);
  LE_GRAFIX_FillRect(bitmap, 0, 0, static_cast<std::int16_t>(w), static_cast<std::int16_t>(h), background);
  // This must come before the substr below, which needs a scroll position within the text.
  UDEDIT_ScrollToCaret(field, w - 2);
  const std::u16string shown = field->text.substr(field->scroll);
  const int line = LE_FONTS_GetStringHeight(u"Xy");
  const int y = h > line ? (h - line) / 2 : 0;
  LE_FONTS_DrawString(bitmap, 1, static_cast<std::int16_t>(y), ink, shown.c_str());
  if (field->focused && !field->read_only) {
    // The caret's x is the width of the text between scroll and caret, after the 1-pixel margin;
    // it is held to the bitmap's last column.
    const int x = 1 + Width(std::u16string_view(field->text).substr(field->scroll, field->caret - field->scroll));
    LE_GRAFIX_FillRect(bitmap, static_cast<std::int16_t>(x < w - 1 ? x : w - 1), static_cast<std::int16_t>(y), 1,
                       static_cast<std::int16_t>(line > 0 ? line : h), ink);
  }
}
