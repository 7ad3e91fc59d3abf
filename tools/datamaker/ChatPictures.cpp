/*
 * Draws the small pictures of the chat panel, with ChatPicture choosing what to draw from a data
 * ID. A drawing starts from Blank, whose one palette entry is transparent, and is then painted
 * back to front by Fill, Button and Label, which add the colours they need to that picture's own
 * palette. Positions are fixed pixels inside fixed sizes, so a change of size means going through
 * the coordinates as well. Pieces that meet on the panel share the border, track and title
 * colours.
 */
#include "tools/datamaker/ChatPictures.h"

#include <string>

#include "tools/meshwriter/Models.h"
#include "tools/datamaker/TextPicture.h"

namespace datawriter {
namespace {

constexpr std::uint32_t kBorder = 0x303848, kDivider = 0x8088A0, kTrack = 0xB8BCC8;
constexpr std::uint32_t kFace = 0xD8DCE8, kInk = 0x202430, kCross = 0xA02020;
constexpr std::uint32_t kTitleTop = 0x3A64B4, kTitleBottom = 0x1C3470;

// A picture of entry 0 (transparent) only.
IndexedPicture Blank(int w, int h) {
  IndexedPicture p;
  p.width = w;
  p.height = h;
  p.indices.assign(static_cast<std::size_t>(w) * h, 0);
  // The colour and alpha lists run side by side, so entry 0 needs one of each; its alpha of 0 is
  // what makes it transparent.
  p.colours.push_back(0);
  p.alphas.push_back(0);
  return p;
}

void Fill(IndexedPicture* p, int x, int y, int w, int h, std::uint32_t rgb) {
  FillRect(p, x, y, w, h, AddColour(p, rgb));
}

// The title bar's vertical shading, its last row dark.
void TitleBand(IndexedPicture* p, int x0, int w) {
  for (int y = 0; y < p->height; ++y) {
    // t runs from 0 in the top row to 255 in the last, so the picture must be at least two rows
    // high. In 18 rows, row 9 gives t = 135, and red goes from 58 towards 28 as 58 - 15 = 43.
    const int t = y * 255 / (p->height - 1);
    const auto mix = [&](int shift) {
      const int a = (kTitleTop >> shift) & 0xFF, b = (kTitleBottom >> shift) & 0xFF;
      return static_cast<std::uint32_t>(a + (b - a) * t / 255) << shift;
    };
    Fill(p, x0, y, w, 1, y == p->height - 1 ? kBorder : mix(16) | mix(8) | mix(0));
  }
}

// A small raised button face.
void Button(IndexedPicture* p, int x, int y, int w, int h) {
  Fill(p, x, y, w, h, kFace);
  FrameRect(p, x, y, w, h, 1, AddColour(p, kBorder));
  // The light line lies just inside the frame, so it has to be drawn after the face and stay two
  // pixels narrower.
  Fill(p, x + 1, y + 1, w - 2, 1, 0xF4F6FA);
}

void Label(IndexedPicture* p, int x, int y, int w, int h, const std::u16string& text, int points, std::uint32_t rgb) {
  DrawText(p, {x, y, w, h, TextAlign::Centre}, text, {"Arial", points, true}, AddColour(p, rgb));
}

// A triangle in a 17 x 17 button, pointing up or down.
IndexedPicture Arrow(bool up) {
  IndexedPicture p = Blank(17, 17);
  Button(&p, 0, 0, 17, 17);
  const std::uint8_t ink = AddColour(&p, kInk);
  for (int row = 0; row < 5; ++row) {
    // Row 0 is the tip, one pixel wide at column 8, and row 4 is the base, nine wide. Pointing up,
    // the rows go down from y 6 to 10; pointing down, they go up from 10 to 6.
    const int y = up ? 6 + row : 10 - row;
    FillRect(&p, 8 - row, y, 2 * row + 1, 1, ink);
  }
  return p;
}

IndexedPicture TitleCorner(bool left, bool phrase) {
  IndexedPicture p = Blank(left ? 19 : 22, 18);
  TitleBand(&p, 0, p.width);
  if (left) {
    // The close button.
    Button(&p, 2, 2, 13, 13);
    const std::uint8_t cross = AddColour(&p, kCross);
    // Two diagonals of seven pixels, from (5, 5) and (11, 5), cross at (8, 8), the middle of the
    // button that covers 2 to 14.
    for (int i = 0; i < 7; ++i) {
      FillRect(&p, 5 + i, 5 + i, 1, 1, cross);
      FillRect(&p, 11 - i, 5 + i, 1, 1, cross);
    }
  } else {
    // The minimise button.
    Button(&p, 5, 2, 13, 13);
    // Both right corners have the same shape; phrase only changes the bar's colour.
    Fill(&p, 8, 10, 7, 2, phrase ? kCross : kInk);
  }
  return p;
}

// The sizing grip: the right edge's track and border, the bottom border,
// and three ridges.
IndexedPicture Grip() {
  IndexedPicture p = Blank(20, 18);
  Fill(&p, 2, 0, 1, 16, kDivider);
  Fill(&p, 3, 0, 15, 16, kTrack);
  Fill(&p, 18, 0, 2, 18, kBorder);
  Fill(&p, 0, 16, 20, 2, kBorder);
  const std::uint8_t ridge = AddColour(&p, 0x606878), light = AddColour(&p, 0xF4F6FA);
  // The ridges are 4, 8 and 12 pixels long, each from column 17 down to the left and ending in row
  // 15: the first runs from (17, 12) to (14, 15). A light pixel goes above each ridge pixel but
  // the first.
  for (int k = 0; k < 3; ++k)
    for (int i = 0; i <= 3 + 4 * k; ++i) {
      FillRect(&p, 17 - i, 15 - (3 + 4 * k) + i, 1, 1, ridge);
      if (i > 0) FillRect(&p, 17 - i, 15 - (3 + 4 * k) + i - 1, 1, 1, light);
    }
  return p;
}

IndexedPicture Tab(const std::u16string& text) {
  IndexedPicture p = Blank(20, 15);
  Button(&p, 0, 0, 20, 15);
  Label(&p, 1, 1, 18, 13, text, 8, kInk);
  return p;
}

IndexedPicture Swatch(int colour) {
  IndexedPicture p = Blank(17, 12);
  Fill(&p, 0, 0, 17, 12, meshwriter::kPlayerColours[colour]);
  FrameRect(&p, 0, 0, 17, 12, 1, AddColour(&p, 0x101010));
  return p;
}

// A check mark, dark on light colours, white on the others.
IndexedPicture Tick(int colour) {
  IndexedPicture p = Blank(9, 8);
  const std::uint32_t c = meshwriter::kPlayerColours[colour];
  // The weights add up to 1000, so light is 0 to 255000 and the limit of 160000 is a brightness of
  // about 160 in 255.
  const int light = ((c >> 16) & 0xFF) * 299 + ((c >> 8) & 0xFF) * 587 + (c & 0xFF) * 114;
  const std::uint8_t ink = AddColour(&p, light > 160000 ? 0x101010 : 0xFFFFFF);
  // The short stroke falls from (0, 3) to (2, 5), then the long one rises from (3, 5) to (8, 0).
  for (int i = 0; i < 3; ++i) FillRect(&p, i, 3 + i, 2, 2, ink);
  for (int i = 0; i < 6; ++i) FillRect(&p, 3 + i, 5 - i, 2, 2, ink);
  return p;
}

IndexedPicture OptionsBox() {
  IndexedPicture p = Blank(98, 52);
  Fill(&p, 0, 0, 98, 52, 0xE8EAF2);
  FrameRect(&p, 0, 0, 98, 52, 1, AddColour(&p, kBorder));
  const char16_t* rows[3] = {u"Window", u"Text", u"Size"};
  for (int r = 0; r < 3; ++r) {
    // The rows start at 2, 18 and 34: 15 pixels of button and one of gap, clear of the frame.
    const int y = 2 + 16 * r;
    Button(&p, 7, y, 16, 15);
    Label(&p, 7, y, 16, 15, u"-", 9, kInk);
    Button(&p, 77, y, 17, 15);
    Label(&p, 77, y, 17, 15, u"+", 9, kInk);
    Label(&p, 24, y, 53, 15, rows[r], 8, kInk);
  }
  return p;
}

}  // namespace

// Everything is drawn into a local picture, so *out stays as it was when the ID is not known.
bool ChatPicture(std::uint32_t id, IndexedPicture* out) {
  IndexedPicture p;
  switch (id) {
    case 0x200A3:
      p = Arrow(false);
      break;
    case 0x200A4:
      p = Arrow(true);
      break;
    case 0x200A5:
      p = Blank(5, 3);
      Fill(&p, 0, 1, 5, 2, kBorder);
      break;
    case 0x200A6:
      p = Blank(18, 18);
      Fill(&p, 0, 0, 2, 18, kBorder);
      Fill(&p, 0, 16, 18, 2, kBorder);
      break;
    case 0x200A7:
      p = Grip();
      break;
    case 0x200AE:
      p = Blank(13, 14);
      Button(&p, 0, 0, 13, 14);
      Label(&p, 0, 0, 13, 14, u"*", 9, kInk);
      break;
    case 0x200B0:
      p = TitleCorner(false, true);
      break;
    case 0x200B3:
      p = Blank(2, 5);
      Fill(&p, 0, 0, 2, 5, kBorder);
      break;
    case 0x200B4: {
      // A speech bubble.
      p = Blank(16, 14);
      Button(&p, 0, 0, 16, 14);
      Fill(&p, 3, 3, 10, 6, 0xFFFFFF);
      FrameRect(&p, 3, 3, 10, 6, 1, AddColour(&p, kInk));
      Fill(&p, 5, 9, 2, 2, kInk);
      break;
    }
    case 0x200B6:
      // Three bars.
      p = Blank(16, 14);
      Button(&p, 0, 0, 16, 14);
      for (int i = 0; i < 3; ++i) Fill(&p, 4, 4 + 2 * i, 8, 1, kInk);
      break;
    case 0x200B9:
      p = Blank(18, 5);
      Fill(&p, 0, 0, 1, 5, kDivider);
      Fill(&p, 1, 0, 15, 5, kTrack);
      Fill(&p, 16, 0, 2, 5, kBorder);
      break;
    case 0x200C1:
      p = Blank(5, 18);
      // As high as the title corners, so TitleBand gives each row the same shade and the strip
      // joins them without a step.
      TitleBand(&p, 0, 5);
      break;
    case 0x200C2:
      p = TitleCorner(true, false);
      break;
    case 0x200C3:
      p = TitleCorner(false, false);
      break;
    case 0x200C5:
      p = OptionsBox();
      break;
    default:
      // The offset in the run is the player colour's index: 0x200AA gives swatch 2. The ranges
      // keep it within 0-5, which Swatch and Tick do not check.
      if (id >= 0x200A8 && id <= 0x200AD) p = Swatch(static_cast<int>(id - 0x200A8));
      else if (id >= 0x200BB && id <= 0x200C0) p = Tick(static_cast<int>(id - 0x200BB));
      else {
        // The category tabs 0-5.
        const std::uint32_t tabs[6] = {0x200B2, 0x200AF, 0x200B1, 0x200C4, 0x200B7, 0x200B5};
        const char16_t* names[6] = {u"Hi", u"$", u"Ha", u"!", u"?", u"Bye"};
        int t = 0;
        while (t < 6 && tabs[t] != id) ++t;
        if (t == 6) return false;
        p = Tab(names[t]);
      }
  }
  *out = std::move(p);
  return true;
}

}  // namespace datawriter
