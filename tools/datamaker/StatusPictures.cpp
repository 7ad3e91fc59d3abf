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
constexpr std::uint32_t kGround = 0x161B23, kPlate = 0x202733, kWell = 0x10141A, kTrim = 0xB8903A, kTrimDark = 0x6A5018,
                        kIvory = 0xFFF6DC, kFaint = 0x2C3442;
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

void Box(IndexedPicture* p, int x, int y, int w, int h, std::uint32_t rgb) {
  FillRect(p, x, y, w, h, AddColour(p, rgb));
}
void Rim(IndexedPicture* p, int x, int y, int w, int h, int t, std::uint32_t rgb) {
  FrameRect(p, x, y, w, h, t, AddColour(p, rgb));
}
void Words(IndexedPicture* p, const TextBox& box, std::u16string_view text, int points, std::uint32_t rgb, bool bold) {
  const TextStyle style = FittingStyle(text, {"Arial", points, bold}, box.width, box.height, 1);
  DrawText(p, box, text, style, AddColour(p, rgb));
}
Item PictureItem(const IndexedPicture& p, int x = 0, int y = 0, std::uint32_t flags = 0,
                 std::uint16_t translucent = 0) {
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

// ---- The odds calculator ----

// Behind the menu, the prompt, the answer and the keypad (404-600, 8-202).
constexpr int kCalcX = 404, kCalcY = 8, kCalcW = 196, kCalcH = 194;
IndexedPicture CalculatorBackground() {
  IndexedPicture p = Blank(kCalcW, kCalcH);
  Box(&p, 0, 0, kCalcW, kCalcH, kPlate);
  Rim(&p, 0, 0, kCalcW, kCalcH, 2, kTrim);
  Box(&p, 411 - kCalcX - 3, 17 - kCalcY - 3, 188, 28, kWell);  // the prompt
  Box(&p, 515 - kCalcX - 4, 54 - kCalcY - 4, 81, 22, kWell);   // the answer
  Rim(&p, 515 - kCalcX - 4, 54 - kCalcY - 4, 81, 22, 1, kTrimDark);
  Box(&p, 510 - kCalcX, 75 - kCalcY, 84, 124, kWell);  // the keypad
  Words(&p, {410 - kCalcX, 180 - kCalcY, 96, 14, TextAlign::Centre}, u"Pick a question", 7, kTrim, true);
  return p;
}

// Behind the help text: what the place is for while no question is pointed at.
constexpr int kHelpX = 605, kHelpY = 12, kHelpW = 190, kHelpH = 198;
IndexedPicture HelpBackground() {
  IndexedPicture p = Blank(kHelpW, kHelpH);
  Box(&p, 0, 0, kHelpW, kHelpH, kPlate);
  Rim(&p, 0, 0, kHelpW, kHelpH, 2, kTrim);
  Box(&p, 611 - kHelpX, 19 - kHelpY, 172, 185, kWell);
  Words(&p, {611 - kHelpX + 8, 19 - kHelpY + 60, 156, 60, TextAlign::Centre},
        u"Point at a question to read what it answers.", 9, kIvory, false);
  return p;
}

IndexedPicture KeyButton(std::u16string_view label, int w, int h, bool pressed) {
  IndexedPicture p = Blank(w, h);
  Box(&p, 0, 0, w, h, pressed ? 0xE0B858 : kFaint);
  Rim(&p, 0, 0, w, h, 1, pressed ? kTrimDark : kTrim);
  Words(&p, {1, 1, w - 2, h - 2, TextAlign::Centre}, label, 10, pressed ? kGround : kIvory, true);
  return p;
}

// ---- The bank pages ----

constexpr int kPageX = 7, kPageY = 226, kPageW = 786, kPageH = 223;
IndexedPicture PageBackground(int sub_page) {
  IndexedPicture p = Blank(kPageW, kPageH);
  Box(&p, 0, 0, kPageW, kPageH, kPlate);
  Rim(&p, 0, 0, kPageW, kPageH, 2, kTrimDark);
  switch (sub_page) {
    case 0:  // buildings: the totals above the rows
      Box(&p, 20, 16, 746, 56, kWell);
      Box(&p, 393, 20, 1, 48, kTrimDark);
      break;
    case 1: {  // deeds: a well under each card place
      const int tops[] = {49, 100, 151};
      for (int c = 0; c < 7; ++c)
        for (int t : tops)
          if (c > 0 || t != 151) Box(&p, 38 + 69 * c - 2, t - 2, kCardW + 4, 46, kFaint);
      for (int x : {521, 583, 648, 714})
        for (int t : {49, 100}) Box(&p, x - 2, t - 2, kCardW + 4, 46, kFaint);
      break;
    }
    case 2:  // card payouts: a well for each payout
      Box(&p, 28, 48, 730, 76, kWell);
      Box(&p, 28, 132, 730, 76, kWell);
      break;
    default:  // history: the list under its headings
      Box(&p, 20, 54, 746, 1, kTrimDark);
      Box(&p, 20, 78, 746, 124, kWell);
      break;
  }
  return p;
}

// A seat's building row in its colour: a swatch, the houses' well and the hotels' well.
constexpr int kBuildingRowX = 12, kBuildingRowTop = 299, kBuildingRowStep = 22, kBuildingRowW = 760, kBuildingRowH = 22;
IndexedPicture BuildingRow(std::uint32_t rgb) {
  IndexedPicture p = Blank(kBuildingRowW, kBuildingRowH);
  Box(&p, 0, 1, 22, 20, MixRgb(rgb, 0, 1, 3));
  Box(&p, 2, 3, 18, 16, rgb);
  Box(&p, 36 - kBuildingRowX, 0, 350, kBuildingRowH, kWell);
  Rim(&p, 36 - kBuildingRowX, 0, 350, kBuildingRowH, 1, MixRgb(rgb, 0, 1, 2));
  Box(&p, 412 - kBuildingRowX, 0, 348, kBuildingRowH, kWell);
  Rim(&p, 412 - kBuildingRowX, 0, 348, kBuildingRowH, 1, MixRgb(rgb, 0, 1, 2));
  return p;
}

IndexedPicture Building(bool hotel) {
  IndexedPicture p = Blank(12, 12);
  const std::uint32_t body = hotel ? 0xC8302C : 0x3C9A3C, dark = MixRgb(body, 0, 1, 2);
  for (int row = 0; row < 5; ++row) Box(&p, 5 - row, row, 2 + 2 * row, 1, dark);
  Box(&p, 1, 5, 10, 7, body);
  Rim(&p, 1, 5, 10, 7, 1, dark);
  Box(&p, 5, 8, 2, 4, dark);
  return p;
}

// Over a lot card: a band saying the lot is owned, or mortgaged.
IndexedPicture CardMarker(bool mortgaged) {
  IndexedPicture p = Blank(kCardW, 42);
  if (mortgaged) {
    Box(&p, 0, 14, kCardW, 14, 0x8A1E1E);
    Rim(&p, 0, 14, kCardW, 14, 1, 0x4A0C0C);
    Words(&p, {1, 14, kCardW - 2, 14, TextAlign::Centre}, u"Mortg.", 7, kIvory, true);
  } else {
    Box(&p, 0, 30, kCardW, 12, kTrim);
    Words(&p, {1, 30, kCardW - 2, 12, TextAlign::Centre}, u"Owned", 7, kGround, true);
  }
  return p;
}

// The scroll arrows at their places beside the history list: 0 down, 1 up.
IndexedPicture ScrollArrow(bool up, bool pressed) {
  IndexedPicture p = Blank(18, 26);
  Box(&p, 0, 0, 18, 26, pressed ? 0xE0B858 : kFaint);
  Rim(&p, 0, 0, 18, 26, 1, kTrim);
  const std::uint8_t ink = AddColour(&p, pressed ? kGround : kIvory);
  for (int row = 0; row < 7; ++row) {
    const int y = up ? 9 + row : 16 - row;
    FillRect(&p, 9 - row - 1, y, 2 * row + 2, 1, ink);
  }
  return p;
}

constexpr int kPopupX = 601, kPopupY = 3, kPopupW = 197, kPopupH = 223;
IndexedPicture PopupBackground() {
  IndexedPicture p = Blank(kPopupW, kPopupH);
  Box(&p, 0, 0, kPopupW, kPopupH, kPlate);
  Box(&p, 8, 56, kPopupW - 16, kPopupH - 62, kWell);
  return p;
}
IndexedPicture PopupFrame() {
  IndexedPicture p = Blank(kPopupW, kPopupH);
  Rim(&p, 0, 0, kPopupW, kPopupH, 2, kTrim);
  Box(&p, 8, 52, kPopupW - 16, 1, kTrimDark);
  return p;
}

bool CalculatorAndBankItem(std::uint32_t id, Item* out) {
  if (id >= 0x2007D && id <= 0x20090) {
    const int n = static_cast<int>(id - 0x2007D);
    const char16_t digit[2] = {static_cast<char16_t>(u'0' + n % 10), 0};
    *out = PictureItem(KeyButton(digit, 24, 25, n >= 10));
    return true;
  }
  if (id >= kBankPagePictures && id < kBankPagePictures + 4) {
    // History, buildings, payouts, deeds: the sub-pages 3, 0, 2 and 1.
    constexpr int kSubPage[] = {3, 0, 2, 1};
    *out = PictureItem(PageBackground(kSubPage[id - kBankPagePictures]), kPageX, kPageY);
    return true;
  }
  if (id >= kBuildingRowPictures && id < kBuildingRowPictures + 6) {
    const int c = static_cast<int>(id - kBuildingRowPictures);
    *out = PictureItem(BuildingRow(meshwriter::kPlayerColours[c]), kBuildingRowX,
                       kBuildingRowTop + kBuildingRowStep * c);
    return true;
  }
  if (id >= kScrollArrowPictures && id < kScrollArrowPictures + 4) {
    const int n = static_cast<int>(id - kScrollArrowPictures);
    const bool up = n >= 2;
    *out = PictureItem(ScrollArrow(up, n % 2 == 1), 745, up ? 283 : 402);
    return true;
  }
  switch (id) {
    case kCalculatorPictures:
      *out = PictureItem(CalculatorBackground(), kCalcX, kCalcY);
      return true;
    case kCalculatorPictures + 1:
      *out = PictureItem(HelpBackground(), kHelpX, kHelpY);
      return true;
    case kPopupPicture:
      *out = PictureItem(PopupBackground(), kPopupX, kPopupY);
      return true;
    case 0x501FE:
      *out = PictureItem(KeyButton(u"Reset", 50, 25, false));
      return true;
    case 0x501FF:
      *out = PictureItem(KeyButton(u"Reset", 50, 25, true));
      return true;
    case 0x20321:
      *out = PictureItem(Building(false));
      return true;
    case 0x20322:
      *out = PictureItem(Building(true));
      return true;
    case 0x50F17:
      *out = PictureItem(CardMarker(false));
      return true;
    case 0x50E3D:
      *out = PictureItem(CardMarker(true));
      return true;
    case 0x51159:
      *out = PictureItem(PopupFrame());
      return true;
    default:
      return false;
  }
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
  if (CalculatorAndBankItem(id, out)) return true;
  switch (id) {
    case kStatusPanelPicture:
      *out = PictureItem(PanelBackground());
      return true;
    case 0x200CD:
      *out = PictureItem(PropertiesBackground());
      return true;
    case 0x200C6:
      *out = PictureItem(DeedFrame());
      return true;
    case 0x200D0:
      *out = PictureItem(ValueGround());
      return true;
    case 0x20355:
      *out = PictureItem(MoneyIcon(), 0, 0, 2, 2);
      return true;
    case 0x51027:
      *out = PictureItem(DealIcon(false));
      return true;
    case 0x51053:
      *out = PictureItem(DealIcon(true));
      return true;
    default:
      return false;
  }
}

}  // namespace datawriter
