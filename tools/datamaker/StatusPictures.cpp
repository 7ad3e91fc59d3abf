#include "tools/datamaker/StatusPictures.h"

#include <algorithm>
#include <iterator>

#include "TrevLib/L_Types.h"
#include "tools/datamaker/BarPictures.h"
#include "tools/meshwriter/Models.h"
#include "tools/datamaker/TextPicture.h"

namespace datawriter {
namespace {

// A slate panel with brass trim, as the control bar below it.
constexpr std::uint32_t kGround = 0x161B23, kPlate = 0x202733, kWell = 0x10141A, kTrim = 0xB8903A,
                        kTrimDark = 0x6A5018, kIvory = 0xFFF6DC, kFaint = 0x2C3442;
constexpr int kScreenW = 800, kPanelH = 450;
// Where the board shows in the panel's mode (its view's rectangle).
constexpr int kBoardW = 400, kBoardH = 225;
constexpr int kCardW = 36;

IndexedPicture Blank(int w, int h) {
  IndexedPicture p;
  p.width = w;
  p.height = h;
  p.colours = {0};
  p.alphas = {0};
  p.indices.assign(static_cast<std::size_t>(w) * h, 0);
  return p;
}

void Box(IndexedPicture* p, int x, int y, int w, int h, std::uint32_t rgb) { FillRect(p, x, y, w, h, AddColour(p, rgb)); }
void Rim(IndexedPicture* p, int x, int y, int w, int h, int t, std::uint32_t rgb) {
  FrameRect(p, x, y, w, h, t, AddColour(p, rgb));
}
void Words(IndexedPicture* p, const TextBox& box, std::u16string_view text, int points, std::uint32_t rgb, bool bold) {
  const TextStyle style = FittingStyle(text, {"Arial", points, bold}, box.width, box.height, 1);
  DrawText(p, box, text, style, AddColour(p, rgb));
}
Item PictureItem(const IndexedPicture& p, int x = 0, int y = 0, std::uint32_t flags = 0, std::uint16_t translucent = 0) {
  return Item{LE_DATA_DataUAP, UapPicture(p, flags, translucent, x, y)};
}

// The panel behind the pages: slate everywhere but where the board shows,
// which a brass rim frames.
IndexedPicture PanelBackground() {
  IndexedPicture p = Blank(kScreenW, kPanelH);
  Box(&p, kBoardW, 0, kScreenW - kBoardW, kPanelH, kGround);
  Box(&p, 0, kBoardH, kBoardW, kPanelH - kBoardH, kGround);
  Box(&p, kBoardW, 0, 3, kBoardH + 3, kTrim);
  Box(&p, 0, kBoardH, kBoardW + 3, 3, kTrim);
  Box(&p, 0, kPanelH - 2, kScreenW, 2, kTrimDark);
  return p;
}

// The properties page: a plate with a faint well at each of its 7 x 4 card places.
IndexedPicture PropertiesBackground() {
  IndexedPicture p = Blank(790, 220);
  Box(&p, 0, 0, 790, 220, kPlate);
  Rim(&p, 0, 0, 790, 220, 2, kTrimDark);
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 7; ++col) Box(&p, 17 + 110 * col - 2, 5 + 54 * row - 2, kCardW + 4, 46, kFaint);
  return p;
}

// The deed card's frame: the left part holds the card's lines (the game
// writes them), the right part lies under the deed.
IndexedPicture DeedFrame() {
  IndexedPicture p = Blank(400, 235);
  Box(&p, 0, 0, 190, 235, kPlate);
  Rim(&p, 0, 0, 190, 235, 2, kTrim);
  for (int y : {58, 111, 160}) Box(&p, 10, y, 170, 1, kTrimDark);
  Rim(&p, 190, 0, 210, 235, 3, kTrim);
  return p;
}

IndexedPicture ValueGround() {
  IndexedPicture p = Blank(52, 13);
  Box(&p, 0, 0, 52, 13, kWell);
  Box(&p, 1, 1, 50, 11, 0x242B36);
  return p;
}

// The game blits the swatch into a bitmap of its own, where greenish pixels
// (red and blue below 128, green 128 or more) are transparent: such a colour
// is darkened below that.
std::uint32_t KeepOpaque(std::uint32_t rgb) {
  const std::uint32_t r = rgb >> 16 & 0xFF, g = rgb >> 8 & 0xFF, b = rgb & 0xFF;
  if (r >= 128 || b >= 128 || g < 128) return rgb;
  return (r * 120 / g) << 16 | 120u << 8 | (b * 120 / g);
}

IndexedPicture Swatch(std::uint32_t rgb) {
  rgb = KeepOpaque(rgb);
  IndexedPicture p = Blank(52, 13);
  Box(&p, 0, 0, 52, 13, MixRgb(rgb, 0, 1, 2));
  Box(&p, 1, 1, 50, 11, rgb);
  return p;
}

// A seat's plate: a frame in its colour, with a band under the name; the
// game draws the name, the money icon and the cash below it.
IndexedPicture Plate(std::uint32_t rgb, int w, int h) {
  IndexedPicture p = Blank(w, h);
  Rim(&p, 0, 0, w, h, 3, rgb);
  Box(&p, 3, 26, w - 6, 2, MixRgb(rgb, 0, 1, 2));
  return p;
}

// A coin with a soft shadow (translucent entry 1).
IndexedPicture MoneyIcon() {
  IndexedPicture p = Blank(24, 24);
  p.colours.push_back(0x000000);
  p.alphas.push_back(96);
  const auto disc = [&](double cx, double cy, double r, std::uint8_t index) {
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 24; ++x) {
        const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
        if (dx * dx + dy * dy <= r * r) p.indices[static_cast<std::size_t>(y) * 24 + x] = index;
      }
  };
  disc(13.5, 13.5, 10, 1);
  disc(11.5, 11.5, 10, AddColour(&p, kTrimDark));
  disc(11.5, 11.5, 8.5, AddColour(&p, 0xF0C848));
  Words(&p, {4, 3, 16, 17, TextAlign::Centre}, u"$", 11, kTrimDark, true);
  return p;
}

// The deal icons on a plate: a shield (the seat pays no rent on some lots)
// and a coin with an arrow (the seat collects rent on someone else's lots).
IndexedPicture DealIcon(bool immunity) {
  IndexedPicture p = Blank(20, 20);
  Box(&p, 0, 0, 20, 20, kTrim);
  Box(&p, 1, 1, 18, 18, immunity ? 0x2F6A9A : 0x2F8A4A);
  if (immunity) {
    for (int row = 0; row < 14; ++row) {
      const int inset = row < 7 ? 0 : (row - 6);
      Box(&p, 5 + inset, 3 + row, 10 - 2 * inset, 1, kIvory);
    }
  } else {
    Words(&p, {2, 1, 11, 18, TextAlign::Centre}, u"$", 10, kIvory, true);
    Box(&p, 12, 9, 5, 2, kIvory);
    Box(&p, 15, 7, 1, 6, kIvory);
    Box(&p, 16, 8, 1, 4, kIvory);
  }
  return p;
}

// A tab row's backgrounds: the plate behind its buttons, and over it a
// caption that says what the row's tabs choose.
struct TabRow {
  std::uint32_t first;
  int x, w;
  const char16_t* caption;
};
constexpr TabRow kTabRows[] = {
    {0x5029B, 40, 282, u"Status of the game"},
    {0x50286, 480, 300, u"Order the players by"},
    {0x5022C, 480, 300, u"Order the lots by"},
    {0x50006, 480, 300, u"The bank's pages"},
};
constexpr int kRowTop = 490, kRowPlateTop = 505, kRowBottom = 555;

// The row's pictures, each at its place by its offset.
bool TabRowPicture(std::uint32_t id, Item* out) {
  if (id < kStatusRowPictures || id >= kStatusRowPictures + 2 * std::size(kTabRows)) return false;
  const std::size_t n = id - kStatusRowPictures;
  const TabRow& r = kTabRows[n / 2];
  if (n % 2 == 0) {
    IndexedPicture p = Blank(r.w, kRowBottom - kRowPlateTop);
    Box(&p, 0, 0, r.w, p.height, kWell);
    Rim(&p, 0, 0, r.w, p.height, 1, kTrimDark);
    *out = PictureItem(p, r.x, kRowPlateTop);
  } else {
    IndexedPicture p = Blank(r.w, kRowPlateTop - kRowTop);
    Words(&p, {4, 0, r.w - 8, p.height, TextAlign::Left}, r.caption, 9, kTrim, true);
    *out = PictureItem(p, r.x, kRowTop);
  }
  return true;
}

// A row's backgrounds are started without a place: each is a sequence
// showing its picture, which a sequence places by the picture's offset.
bool TabRowItem(std::uint32_t id, Item* out) {
  for (std::size_t k = 0; k < std::size(kTabRows); ++k)
    for (std::uint32_t half = 0; half < 2; ++half)
      if (id == kTabRows[k].first + half) {
        *out = Item{LE_DATA_DataChunky, ChunkySequence(kStatusRowPictures + 2 * static_cast<std::uint32_t>(k) + half)};
        return true;
      }
  return TabRowPicture(id, out);
}

}  // namespace

bool StatusItem(std::uint32_t id, const std::string& content_dir, Item* out, std::string* error) {
  *error = "not a status-panel picture";
  if (id >= 0x305CA && id <= 0x30601) {
    const int n = static_cast<int>(id - 0x305CA);
    return LotCardItem(n % 28, n < 28, kCardW, content_dir, out, error);
  }
  if (id >= 0x200C7 && id <= 0x200CC) {
    *out = PictureItem(Swatch(meshwriter::kPlayerColours[id - 0x200C7]));
    return true;
  }
  if (id >= 0x20349 && id <= 0x20354) {
    const int n = static_cast<int>(id - 0x20349);
    const bool wide = n < 6;
    *out = PictureItem(Plate(meshwriter::kPlayerColours[n % 6], wide ? 198 : 130, wide ? 222 : 226));
    return true;
  }
  if (TabRowItem(id, out)) return true;
  switch (id) {
    case kStatusPanelPicture: *out = PictureItem(PanelBackground()); return true;
    case 0x200CD: *out = PictureItem(PropertiesBackground()); return true;
    case 0x200C6: *out = PictureItem(DeedFrame()); return true;
    case 0x200D0: *out = PictureItem(ValueGround()); return true;
    case 0x20355: *out = PictureItem(MoneyIcon(), 0, 0, 2, 2); return true;
    case 0x51027: *out = PictureItem(DealIcon(false)); return true;
    case 0x51053: *out = PictureItem(DealIcon(true)); return true;
    default: return false;
  }
}

}  // namespace datawriter
