// The status panel's text helpers: alignment, word fitting and wrapped text,
// measured by the same layout that draws it.
#include <algorithm>
#include <string>

#include "TrevLib/L_Fonts.h"
#include "game/screens/UDSTATUS.h"

namespace {

constexpr char16_t kLineFeed = u'\n', kBlank = u' ';
constexpr char16_t kLastControl = 31;
constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr char16_t kHeightSample[] = u"TEST";

int Width(const std::u16string& s) { return s.empty() ? 0 : LE_FONTS_GetStringWidth(s.c_str()); }

}  // namespace

// Measures in the current font. Right alignment gives an offset of width - w, so text 30 wide in
// 100 gets 70, and text wider than width gets a negative offset. Other modes give 0.
int UDSTATUS_AlignText(const char16_t* text, int mode, int width, int* x_offset) {
  const int w = text && *text ? LE_FONTS_GetStringWidth(text) : 0;
  if (x_offset) *x_offset = mode == STATUS_ALIGN_RIGHT ? width - w : 0;
  return w;
}

// Copies the words that fit from start on and returns how many characters it took. It stops before
// a control character, so 0 can mean that one stands at start as well as that the text has ended.
int UDSTATUS_FitWords(const char16_t* text, int start, int width, int count, char16_t* line, int line_size) {
  if (line && line_size > 0) line[0] = 0;
  if (!text || start < 0 || line_size <= 0) return 0;
  const std::size_t length = std::char_traits<char16_t>::length(text);
  if (static_cast<std::size_t>(start) >= length) return 0;
  const int room = std::min(count, line_size - 1);
  std::u16string copied;
  while (static_cast<int>(copied.size()) < room && static_cast<std::size_t>(start) + copied.size() < length &&
         Width(copied) < width) {
    const char16_t c = text[start + copied.size()];
    if (c <= kLastControl) break;
    copied.push_back(c);
  }
  // The loop ran until the width was reached, so the line is cut back to just after its last
  // blank. With characters 10 wide and a width of 45, "one two" is copied as far as "one t" and
  // cut to "one ", 4 characters. A word without a blank is broken where it fits.
  if (!copied.empty() && Width(copied) >= width) {
    const std::size_t blank = copied.find_last_of(kBlank);
    if (blank != std::u16string::npos) {
      copied.resize(blank + 1);
    } else {
      while (copied.size() > 1 && Width(copied) > width) copied.pop_back();
    }
  }
  std::copy(copied.begin(), copied.end(), line);
  line[copied.size()] = 0;
  return static_cast<int>(copied.size());
}

std::vector<StatusTextLine> UDSTATUS_LayOutWrappedText(const char16_t* text, int y, int width, int bottom,
                                                       int* line_height) {
  std::vector<StatusTextLine> lines;
  const int height = LE_FONTS_GetStringHeight(kHeightSample);
  if (line_height) *line_height = height;
  if (!text || height <= 0) return lines;
  const int length = static_cast<int>(std::char_traits<char16_t>::length(text));
  std::u16string buffer(static_cast<std::size_t>(length) + 1, 0);
  int at = 0;
  while (at < length && y + static_cast<int>(lines.size()) * height < bottom) {
    // Taking at least 1 character moves the loop past a control character, for which
    // UDSTATUS_FitWords returns 0.
    const int taken = std::max(
        1, UDSTATUS_FitWords(text, at, width, length - at, buffer.data(), static_cast<int>(buffer.size())));
    // A line feed only ends a line; another control character is a line of its own.
    const char16_t last = text[at + taken - 1];
    // Line feeds add no entry, so two in a row leave no empty line between the texts.
    if (last != kLineFeed) {
      const int drawn = last <= kLastControl ? 0 : taken;
      lines.push_back({at, drawn, y + static_cast<int>(lines.size()) * height});
    }
    at += taken;
  }
  return lines;
}

int UDSTATUS_DrawWrappedText(LE_DATA_DataId bitmap, const char16_t* text, int x, int y, int width, int bottom) {
  int height = 0;
  const std::vector<StatusTextLine> lines = UDSTATUS_LayOutWrappedText(text, y, width, bottom, &height);
  for (const StatusTextLine& l : lines) {
    if (l.length == 0) continue;
    const std::u16string s(text + l.start, static_cast<std::size_t>(l.length));
    LE_FONTS_DrawString(bitmap, static_cast<std::int16_t>(x), static_cast<std::int16_t>(l.y), kWhite, s.c_str());
  }
  return static_cast<int>(lines.size()) * height;
}

// Runs the same layout as the drawing, so both return the same height for the same font and
// arguments.
int UDSTATUS_MeasureWrappedText(const char16_t* text, int, int y, int width, int bottom) {
  int height = 0;
  return static_cast<int>(UDSTATUS_LayOutWrappedText(text, y, width, bottom, &height).size()) * height;
}
