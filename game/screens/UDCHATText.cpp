// The chat panel's word wrapper and the geometry of its windows.
#include <algorithm>

#include "TrevLib/L_Fonts.h"
#include "game/screens/UDCHAT.h"

namespace {
// The lower limits already lie on the grid UDCHAT_SnapSize uses, 246 = 49 * 5 + 1 and 99 = 16 * 5
// + 19, so snapping cannot take a window below them.
constexpr int kMinWidth = 246, kMaxWidth = 1601;
constexpr int kMinHeight = 99, kMaxHeight = 1201;
constexpr int kTitleHeight = 19;  // the title bar and the frame line below it
}  // namespace

int UDCHAT_MeasureInFont(std::u16string_view text) {
  const std::u16string s(text);
  return LE_FONTS_GetStringWidth(s.c_str());
}

// Takes one row per pass, measuring every candidate anew because character widths differ. With a
// width of two characters, "ab cd" gives n = 2, finds the space right after the run, pushes "ab",
// skips the space and ends with "cd".
std::vector<std::u16string> UDCHAT_WrapText(std::u16string_view in, int width, UDCHAT_MeasureFunction measure) {
  std::u16string text(in);
  std::replace(text.begin(), text.end(), u'_', u' ');
  std::vector<std::u16string> rows;
  const auto fits = [&](std::size_t from, std::size_t n) {
    return measure(std::u16string_view(text).substr(from, n)) <= width;
  };
  std::size_t start = 0;
  while (start < text.size()) {
    if (fits(start, text.size() - start)) {
      rows.push_back(text.substr(start));
      break;
    }
    // The longest run that fits (at least one character).
    std::size_t n = 1;
    while (start + n < text.size() && fits(start, n + 1)) ++n;
    // The last space within it, or the one right after it.
    std::size_t cut = std::u16string::npos;
    // The search starts one past the run, so a word that fills the width exactly is kept whole. It
    // stops before start, so a cut always lies further on and the outer loop advances.
    for (std::size_t i = start + n; i > start; --i)
      if (i < text.size() && text[i] == u' ') {
        cut = i;
        break;
      }
    std::size_t next = 0;
    if (cut != std::u16string::npos) {
      std::size_t end = cut;
      while (end > start && text[end - 1] == u' ') --end;
      rows.push_back(text.substr(start, end - start));
      next = cut;
    } else {
      rows.push_back(text.substr(start, n));
      next = start + n;
    }
    while (next < text.size() && text[next] == u' ') ++next;
    start = next;
  }
  // An empty input skips the loop, and callers such as UDCHAT_FitRow read rows[0] unchecked.
  if (rows.empty()) rows.emplace_back();
  return rows;
}

std::u16string UDCHAT_FitRow(std::u16string_view text, int width, UDCHAT_MeasureFunction measure) {
  std::vector<std::u16string> rows = UDCHAT_WrapText(text, width, measure);
  if (rows.size() == 1) return rows[0];
  // The first row was broken to fit without the dots, so characters come off its end until both
  // fit. If the dots alone are too wide, they are still returned.
  std::u16string row = rows[0];
  while (!row.empty() && measure(row + u"...") > width) row.pop_back();
  return row + u"...";
}

// With x 100 and w 300, offset 10 gives 110 and offset -10 gives 390. Zero counts from the origin,
// so the far edge itself cannot be named.
plat::Rect UDCHAT_AnchoredRect(const UDCHAT_Window& w, const UDCHAT_Offsets& o) {
  const auto along = [](int origin, int size, int offset) {
    return offset >= 0 ? origin + offset : origin + size + offset;
  };
  return plat::Rect{along(w.x, w.w, o.left), along(w.y, w.h, o.top), along(w.x, w.w, o.right),
                    along(w.y, w.h, o.bottom)};
}

void UDCHAT_SnapSize(const UDCHAT_Window& window, int* w, int* h) {
  // Within the limits and within the layout from the window's origin.
  const int max_w = std::min(kMaxWidth, UDCHAT_LAYOUT_WIDTH - std::max(window.x, 0));
  // Close to the layout's edge the room can be less than the minimum; the minimum then wins, which
  // also keeps std::clamp's bounds in order.
  const int max_h = std::min(kMaxHeight, UDCHAT_LAYOUT_HEIGHT - std::max(window.y, 0));
  *w = std::clamp(*w, kMinWidth, std::max(kMinWidth, max_w));
  *h = std::clamp(*h, kMinHeight, std::max(kMinHeight, max_h));
  *w = *w / 5 * 5 + 1;
  *h = (*h - kTitleHeight) / 5 * 5 + kTitleHeight;
  // The added 1 can carry a width over its limit: 800 snaps to 801 and drops to 796. Heights only
  // round down, as 600 does to 599.
  if (*w > std::max(kMinWidth, max_w)) *w -= 5;
}

void UDCHAT_ClampOrigin(UDCHAT_Window* window) {
  // The inner max keeps the upper bound at 0 or more, so a window larger than the layout is put at
  // 0.
  window->x = std::clamp(window->x, 0, std::max(0, UDCHAT_LAYOUT_WIDTH - window->w));
  window->y = std::clamp(window->y, 0, std::max(0, UDCHAT_LAYOUT_HEIGHT - window->h));
}

// Boxes run leftwards from the right edge, 19 pixels apart: box 0 is at title_width - 92, box 1 at
// title_width - 111.
int UDCHAT_ReceiverBoxX(int title_width, int k) { return title_width - (k + 5) * 19 + 3; }

plat::Rect UDCHAT_ReceiverHitRect(const plat::Rect& title, int k) {
  return plat::Rect{title.right - 91 - 19 * k, title.top + 3, title.right - 74 - 19 * k, title.top + 15};
}

int UDCHAT_ThumbTop(const plat::Rect& track, int first, int total) {
  const int travel = track.bottom - track.top - 5;
  if (total <= 0 || travel <= 0) return track.top + 1;
  // Multiplying before dividing keeps the fraction: a travel of 100 with first 30 of 120 gives 25
  // pixels below the start.
  return track.top + 1 + travel * std::clamp(first, 0, total) / total;
}

int UDCHAT_TitleTextWidth(int title_width, int remote_humans) {
  return std::max(1, title_width - 18 * remote_humans - 95);
}
