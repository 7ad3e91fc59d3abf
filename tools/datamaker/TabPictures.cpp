#include "tools/datamaker/TabPictures.h"

#include <iterator>
#include <string>

#include "TrevLib/L_Types.h"
#include "tools/datamaker/BarPictures.h"
#include "tools/datamaker/TextPicture.h"
#include "tools/meshwriter/Canvas.h"

namespace datawriter {
namespace {

struct Tab {
  std::uint32_t up, pressed, released;
  int left, top, right, bottom;  // the hit rectangle
  int x;                         // where the picture starts
  const char16_t* label;
  bool menu = false;  // a page tab of the in-game menu
};

// The status panel's main tabs, its sub-page tabs by main tab, and the menu's pages.
const Tab kTabs[] = {
    {0x5019E, 0x5019F, 0x501A0, 54, 510, 131, 550, 40, u"Players"},
    {0x5017F, 0x50180, 0x50181, 147, 510, 221, 550, 132, u"Lots"},
    {0x50176, 0x50177, 0x50178, 240, 510, 311, 550, 226, u"Bank"},
    {0x501A4, 0x501A5, 0x501A6, 495, 510, 551, 550, 485, u"Seat"},
    {0x50198, 0x50199, 0x5019A, 565, 510, 623, 550, 540, u"Worth"},
    {0x50195, 0x50196, 0x50197, 635, 510, 695, 550, 609, u"Rents"},
    {0x5017C, 0x5017D, 0x5017E, 705, 510, 767, 550, 676, u"Cash"},
    {0x501A1, 0x501A2, 0x501A3, 495, 510, 551, 550, 485, u"Price"},
    {0x5019B, 0x5019C, 0x5019D, 565, 510, 623, 550, 540, u"Owner"},
    {0x50179, 0x5017A, 0x5017B, 635, 510, 695, 550, 609, u"Rent"},
    {0x50182, 0x50183, 0x50184, 705, 510, 767, 550, 676, u"Taken"},
    {0x500FE, 0x500FF, 0x500FD, 495, 510, 551, 550, 485, u"Build"},
    {0x50104, 0x50105, 0x50103, 565, 510, 623, 550, 540, u"Deeds"},
    {0x50101, 0x50102, 0x50100, 635, 510, 695, 550, 609, u"Totals"},
    {0x500FB, 0x500FC, 0x500FA, 705, 510, 767, 550, 676, u"History"},
    {0x5018E, 0x50190, 0x5018F, 31, 494, 201, 553, 31, u"Game", true},
    {0x50192, 0x50194, 0x50193, 180, 493, 339, 553, 180, u"Options", true},
    {0x50186, 0x50188, 0x50187, 478, 490, 642, 553, 478, u"Credits", true},
    {0x5018A, 0x5018C, 0x5018B, 615, 490, 790, 552, 615, u"Help", true},
};

constexpr std::uint32_t kEdge = 0x2A2F3C, kUp = 0xC9CED8, kUpLight = 0xF0F2F6, kPressed = 0x3A64B4;
constexpr std::uint32_t kPressedDark = 0x1C3470, kInkUp = 0x1A1E28, kInkPressed = 0xFFFFFF;

// The in-game menu's colours, those of its pages: brass edges round the
// baize, the page shown in the red of the pages' buttons.
constexpr std::uint32_t kBrass = 0xD8A838, kBrassDark = 0x7A5A14, kBaizeTop = 0x1A6A4C, kBaizeBottom = 0x06261A;
constexpr std::uint32_t kRedTop = 0x9A2A22, kRedBottom = 0x5E1410, kIvory = 0xFFF6DC;

// A menu tab: a brass-edged tab rounded at the top; up, baize with its
// label in brass; pressed, the pages' red with an ivory label.
IndexedPicture MenuFace(const Tab& t, bool pressed) {
  const int w = t.right - t.x, h = t.bottom - t.top;
  const int fx = t.left - t.x, fw = t.right - t.left;
  meshwriter::Canvas c(w, h, kPictureKey);
  constexpr int kRadius = 10, kRim = 3;
  // The bottom corners are not cut: the tab stands on the bar.
  ShadeBox(c, fx, 0, fw, h + kRadius, kBrass, kBrassDark, kRadius);
  ShadeBox(c, fx + kRim, kRim, fw - 2 * kRim, h - kRim + kRadius, pressed ? kRedTop : kBaizeTop,
           pressed ? kRedBottom : kBaizeBottom, kRadius - kRim);
  IndexedPicture p = KeyedPicture(c);
  FitBoxText(&p, fx + kRim + 4, kRim, fw - 2 * kRim - 8, h - 2 * kRim, t.label, 16, pressed ? kIvory : kBrass);
  return p;
}

// A tab face filling the hit rectangle, its label centred; the space left of
// the rectangle (from the picture's own x) stays transparent.
IndexedPicture Face(const Tab& t, bool pressed) {
  if (t.menu) return MenuFace(t, pressed);
  const int w = t.right - t.x, h = t.bottom - t.top;
  IndexedPicture p;
  p.width = w;
  p.height = h;
  p.indices.assign(static_cast<std::size_t>(w) * h, 0);
  p.colours.push_back(0);
  p.alphas.push_back(0);
  const int fx = t.left - t.x, fw = t.right - t.left;
  FillRect(&p, fx, 0, fw, h, AddColour(&p, pressed ? kPressed : kUp));
  FillRect(&p, fx + 1, 1, fw - 2, 2, AddColour(&p, pressed ? kPressedDark : kUpLight));
  FrameRect(&p, fx, 0, fw, h, 1, AddColour(&p, kEdge));
  DrawText(&p, {fx + 2, 3, fw - 4, h - 4, TextAlign::Centre}, t.label, {"Arial", fw < 64 ? 9 : 11, true},
           AddColour(&p, pressed ? kInkPressed : kInkUp));
  return p;
}

}  // namespace

const int kTabFaceCount = 3 * static_cast<int>(std::size(kTabs));

bool TabPicture(std::uint32_t id, TabPictureOut* out) {
  for (const Tab& t : kTabs) {
    if (id != t.up && id != t.pressed && id != t.released) continue;
    out->picture = Face(t, id == t.pressed);
    out->x = t.x;
    out->y = t.top;
    return true;
  }
  return false;
}

bool TabItem(std::uint32_t id, Item* out) {
  if (id >= kTabFaceIds && id < kTabFaceIds + static_cast<std::uint32_t>(kTabFaceCount)) {
    const Tab& t = kTabs[(id - kTabFaceIds) / 3];
    const std::uint32_t ids[3] = {t.up, t.pressed, t.released};
    TabPictureOut face;
    TabPicture(ids[(id - kTabFaceIds) % 3], &face);
    *out = Item{LE_DATA_DataUAP, UapPicture(face.picture, 0, 0, face.x, face.y)};
    return true;
  }
  for (std::size_t k = 0; k < std::size(kTabs); ++k) {
    const std::uint32_t ids[3] = {kTabs[k].up, kTabs[k].pressed, kTabs[k].released};
    for (std::uint32_t n = 0; n < 3; ++n) {
      if (id != ids[n]) continue;
      *out = Item{LE_DATA_DataChunky, ChunkySequence(kTabFaceIds + static_cast<std::uint32_t>(3 * k) + n)};
      return true;
    }
  }
  return false;
}

}  // namespace datawriter
