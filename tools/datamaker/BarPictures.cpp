#include "tools/datamaker/BarPictures.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string_view>
#include <vector>

#include "TrevLib/L_Types.h"
#include "game/board/BoardSquares.h"
#include "tools/meshwriter/BoardModel.h"
#include "tools/meshwriter/Canvas.h"
#include "tools/datawriter/ChunkWriter.h"
#include "tools/datamaker/DataSet.h"
#include "tools/meshwriter/Models.h"
#include "tools/datamaker/TextPicture.h"

namespace datawriter {
namespace {

namespace cw = chunkwriter;
using meshwriter::Canvas;

// Pixels of this colour become the pictures' transparent entry.
constexpr std::uint32_t kKey = kPictureKey;

// The bar's colours: a dark slate ground, brass trim, ivory and ink texts.
constexpr std::uint32_t kSlateTop = 0x2C3442, kSlateBottom = 0x141920, kBrass = 0xD8A838, kBrassDark = 0x7A5A14;
constexpr std::uint32_t kIvory = 0xFFF6DC, kInk = 0x1A1A1A, kCardBody = 0xF4EEDC;

std::uint32_t Grey(std::uint32_t rgb) {
  const int y = (static_cast<int>((rgb >> 16) & 0xFF) * 3 + static_cast<int>((rgb >> 8) & 0xFF) * 6 +
                 static_cast<int>(rgb & 0xFF)) /
                10;
  return static_cast<std::uint32_t>(y) * 0x010101u;
}

// A rectangle's rows shaded from one colour to another in steps of three
// rows, its corners cut by radius.
void Shade(Canvas& c, int x, int y, int w, int h, std::uint32_t top, std::uint32_t bottom, int radius) {
  for (int row = 0; row < h; ++row) {
    int inset = 0;
    const int edge = std::min(row, h - 1 - row);
    if (edge < radius)
      inset = radius -
              static_cast<int>(std::sqrt(static_cast<double>(radius * radius - (radius - edge) * (radius - edge))));
    c.Fill(x + inset, y + row, x + w - inset, y + row + 1, MixRgb(top, bottom, row / 3 * 3, h));
  }
}

// The canvas as a keyed picture: kKey transparent.
IndexedPicture FromCanvas(const Canvas& c) {
  IndexedPicture p;
  p.width = c.width();
  p.height = c.height();
  p.colours.push_back(0);
  p.alphas.push_back(0);
  p.indices.resize(static_cast<std::size_t>(p.width) * p.height);
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const std::uint32_t rgb = c.At(x, y);
      p.indices[static_cast<std::size_t>(y) * p.width + x] = rgb == kKey ? 0 : AddColour(&p, rgb);
    }
  return p;
}

// Text in the largest size up to `points` whose lines fit the box.
void FitText(IndexedPicture* p, int x, int y, int w, int h, std::u16string_view text, int points, std::uint32_t rgb,
             bool bold = true, TextAlign align = TextAlign::Centre) {
  TextStyle style{"Arial", std::max(points, kSmallestScreenPoints), bold};
  for (; style.points > kSmallestScreenPoints; --style.points) {
    std::size_t lines = 1, widest = 0;
    std::u16string_view rest = text;
    for (;;) {
      const std::size_t nl = rest.find(u'\n');
      widest = std::max(widest, static_cast<std::size_t>(TextWidth(rest.substr(0, nl), style)));
      if (nl == std::u16string_view::npos) break;
      ++lines;
      rest.remove_prefix(nl + 1);
    }
    if (static_cast<int>(widest) <= w && TextLineHeight(style) * static_cast<int>(lines) <= h + 2) break;
  }
  DrawText(p, {x, y, w, h, align}, text, style, AddColour(p, rgb));
}

// ---------------------------------------------------------------------------
// Button slots.

enum class Role { Decide, Property, Warn, Tool, Hint, None };

struct Slot {
  const char16_t* text;  // nullptr: the camera's picture
  int left, top, right, bottom;
  Role role;
};

// Each slot on the button it shows (the buy, tax and trade layouts where the
// slot shows only there); slot 22 is never shown.
constexpr Slot kSlots[kBarSlots] = {
    {u"Auction", 467, 455, 569, 483, Role::Warn},                     // 0 decline: the lot goes to auction
    {u"Buy", 251, 455, 354, 483, Role::Decide},                       // 1
    {nullptr, 690, 456, 727, 483, Role::Tool},                        // 2 camera
    {u"OK", 361, 455, 463, 483, Role::Decide},                        // 3 done, end of turn, draw the card
    {u"Sell", 256, 455, 357, 483, Role::Property},                    // 4
    {u"Pay Fixed", 254, 455, 355, 483, Role::Decide},                 // 5 income tax: the fixed amount
    {u"Pay Percent", 464, 455, 567, 483, Role::Decide},               // 6 income tax: the percentage
    {u"Build", 148, 455, 252, 483, Role::Property},                   // 7
    {u"Accept", 473, 420, 573, 448, Role::Decide},                    // 8 trade answers above the bar
    {u"Counter", 224, 420, 324, 448, Role::Tool},                     // 9
    {u"Bankrupt", 361, 455, 463, 483, Role::Warn},                    // 10
    {u"Reject", 349, 420, 449, 448, Role::Warn},                      // 11
    {u"Mortgage", 464, 455, 567, 483, Role::Property},                // 12
    {u"Board", 732, 456, 789, 483, Role::Tool},                       // 13
    {u"Menu", 10, 455, 69, 483, Role::Tool},                          // 14
    {u"Pay Fine", 256, 455, 357, 483, Role::Decide},                  // 15
    {u"Quit", 361, 455, 463, 483, Role::Warn},                        // 16 game over
    {u"Roll", 361, 455, 463, 483, Role::Decide},                      // 17
    {u"Status", 732, 456, 789, 483, Role::Tool},                      // 18
    {u"Trade", 70, 455, 132, 483, Role::Tool},                        // 19
    {u"Unmortgage", 569, 455, 672, 483, Role::Property},              // 20
    {u"New Game", 256, 455, 357, 483, Role::Decide},                  // 21 game over
    {u"", 0, 0, 0, 0, Role::None},                                    // 22
    {u"Use Card", 464, 455, 567, 483, Role::Decide},                  // 23 the jail card
    {u"Auction Houses", 361, 455, 463, 483, Role::Decide},            // 24 building auctions
    {u"Auction Hotels", 361, 455, 463, 483, Role::Decide},            // 25
    {u"Click a lot for your house", 256, 455, 567, 483, Role::Hint},  // 26 placing a won building
    {u"Click a lot for your hotel", 256, 455, 567, 483, Role::Hint},  // 27
};

// Face colours (top, bottom) by role, and the greyed look.
void FaceColours(Role role, bool inactive, bool pressed, std::uint32_t* top, std::uint32_t* bottom, std::uint32_t* edge,
                 std::uint32_t* ink) {
  switch (role) {
    case Role::Decide:
      *top = 0x3FA55A, *bottom = 0x1C5E2E;
      break;
    case Role::Property:
      *top = 0x4A7ACC, *bottom = 0x203F7C;
      break;
    case Role::Warn:
      *top = 0xC8483C, *bottom = 0x6E1A14;
      break;
    case Role::Hint:
      *top = 0x3A4252, *bottom = 0x262C38;
      break;
    default:
      *top = 0x7A8494, *bottom = 0x3E4654;
      break;
  }
  *edge = kBrass;
  *ink = kIvory;
  if (pressed) *top = MixRgb(*top, 0, 2, 5), *bottom = MixRgb(*bottom, 0, 2, 5), *edge = kBrassDark;
  if (inactive) *top = MixRgb(Grey(*top), 0x808080, 1, 2), *bottom = Grey(*bottom), *edge = 0x8A8A8A, *ink = 0xC4C4C4;
}

// The camera's sign: a body, a lens and a viewfinder.
void CameraSign(Canvas& c, int w, int h, std::uint32_t ink, int shift) {
  const double cx = w / 2.0 + shift, cy = h / 2.0 + 1 + shift;
  c.Fill(static_cast<int>(cx - 11), static_cast<int>(cy - 6), static_cast<int>(cx + 11), static_cast<int>(cy + 7), ink);
  c.Fill(static_cast<int>(cx - 5), static_cast<int>(cy - 9), static_cast<int>(cx + 3), static_cast<int>(cy - 6), ink);
  c.Ellipse(cx, cy + 0.5, 5, 5, kInk);
  c.Ellipse(cx, cy + 0.5, 3, 3, 0x6080A0);
}

// Slot k's button, plain or pressed, in the given look.
IndexedPicture SlotButton(int k, bool inactive, bool pressed) {
  const Slot& s = kSlots[k];
  const int w = s.right - s.left, h = s.bottom - s.top;
  std::uint32_t top, bottom, edge, ink;
  FaceColours(s.role, inactive, pressed, &top, &bottom, &edge, &ink);
  Canvas c(w, h, kKey);
  const int radius = std::min(8, h / 3), shift = pressed ? 1 : 0;
  if (s.role == Role::Hint) {
    Shade(c, 0, 0, w, h, top, bottom, 4);
    c.Frame(0, 0, w, h, 1, edge);
  } else {
    Shade(c, 0, 0, w, h, edge, MixRgb(edge, 0, 1, 2), radius);
    Shade(c, 2, 2, w - 4, h - 4, top, bottom, std::max(radius - 2, 0));
    // A light line under the top edge, a dark one when pressed in.
    c.Fill(radius, 2 + shift, w - radius, 3 + shift, pressed ? MixRgb(bottom, 0, 1, 2) : MixRgb(top, 0xFFFFFF, 1, 3));
  }
  if (s.text == nullptr) CameraSign(c, w, h, ink, shift);
  IndexedPicture p = FromCanvas(c);
  if (s.text != nullptr) FitText(&p, 4 + shift, 2 + shift, w - 8, h - 4, s.text, s.role == Role::Hint ? 11 : 12, ink);
  return p;
}

// The picture squeezed to `rows` of its height about its middle row.
IndexedPicture Squeezed(const IndexedPicture& full, int rows) {
  IndexedPicture p = full;
  std::fill(p.indices.begin(), p.indices.end(), 0);
  rows = std::max(1, rows);
  const int first = (full.height - rows) / 2;
  for (int r = 0; r < rows; ++r) {
    const int from = r * full.height / rows;
    std::copy_n(&full.indices[static_cast<std::size_t>(from) * full.width], full.width,
                &p.indices[static_cast<std::size_t>(first + r) * full.width]);
  }
  return p;
}

constexpr int kGlints = 6;

// A light band slanting across the picture, its middle at step `n` of kGlints.
IndexedPicture Glinted(const IndexedPicture& full, int n) {
  IndexedPicture p = full;
  std::vector<int> lighter(full.colours.size(), -1);
  const double middle = -full.height + (full.width + 2.0 * full.height) * n / (kGlints - 1);
  for (int y = 0; y < full.height; ++y)
    for (int x = 0; x < full.width; ++x) {
      std::uint8_t& at = p.indices[static_cast<std::size_t>(y) * full.width + x];
      if (at == 0 || std::abs(x - middle - (y - full.height / 2.0) * 0.6) > 3.5) continue;
      if (lighter[at] < 0) lighter[at] = AddColour(&p, MixRgb(full.colours[at], 0xFFFFFF, 2, 5));
      at = static_cast<std::uint8_t>(lighter[at]);
    }
  return p;
}

// The pictures of a slot in one look, by kind.
enum SlotPicture { kFull, kPressed, kSqueeze3, kSqueeze2, kSqueeze1, kGlint0, kSlotPictures = kGlint0 + kGlints };

constexpr int kMarkerBobs = 3;
constexpr int kMarkerPictures = meshwriter::kTokens * kMarkerBobs;
constexpr int kSlotPictureCount = kBarSlots * 2 * kSlotPictures;

std::uint32_t SlotPictureId(int k, bool inactive, int kind) {
  return kBarPictureIds + static_cast<std::uint32_t>((k * 2 + (inactive ? 1 : 0)) * kSlotPictures + kind);
}

bool SlotPictureDrawn(int k, bool inactive, int kind) {
  return kSlots[k].role != Role::None && !(inactive && kind >= kGlint0);
}

IndexedPicture SlotPictureOf(int k, bool inactive, int kind) {
  const IndexedPicture full = SlotButton(k, inactive, false);
  const int h = full.height;
  switch (kind) {
    case kFull:
      return full;
    case kPressed:
      return SlotButton(k, inactive, true);
    case kSqueeze3:
      return Squeezed(full, h * 3 / 4);
    case kSqueeze2:
      return Squeezed(full, h / 2);
    case kSqueeze1:
      return Squeezed(full, h / 4);
    default:
      return Glinted(full, kind - kGlint0);
  }
}

// A 2D grouping of bitmaps one after another: {picture, start, ticks (0 for
// ever)}, ending after `end` ticks with the end mode.
struct Shown {
  std::uint32_t id;
  std::int32_t start, ticks;
};
Bytes Sequence(const std::vector<Shown>& shown, std::int32_t end, std::uint8_t end_mode) {
  cw::Timing whole;
  whole.end = end;
  whole.end_mode = end_mode;
  whole.parent_clock = true;
  cw::Chunk grouping = cw::Grouping(whole);
  grouping.Add(cw::Dimension(2));
  for (const Shown& s : shown) {
    cw::Timing t;
    t.start = s.start;
    t.end = s.ticks;
    t.parent_clock = true;
    t.absolute_ids = true;
    grouping.Add(cw::Bitmap(t, s.id));
  }
  return grouping.Encode();
}

Bytes SlotSequence(int k, int frame, bool inactive) {
  constexpr std::int32_t step = kBarSlotStepTicks, come = kBarSlotComeTicks, loop = kBarSlotLoopTicks;
  if (kSlots[k].role == Role::None) return Sequence({}, frame == 1 ? loop : come, frame == 1 ? 3 : 2);
  const auto id = [&](int kind) { return SlotPictureId(k, inactive, kind); };
  switch (frame) {
    case 0:  // coming on: opening out from the middle row, then held whole
      return Sequence({{id(kSqueeze1), 0, step},
                       {id(kSqueeze2), step, step},
                       {id(kSqueeze3), 2 * step, step},
                       {id(kFull), 3 * step, 0}},
                      come, 2);
    case 1: {  // shown: whole, a light passing over it now and then (not greyed)
      if (inactive) return Sequence({{id(kFull), 0, 0}}, loop, 3);
      constexpr std::int32_t glint_ticks = 4, rest = loop - kGlints * glint_ticks - 6;
      std::vector<Shown> shown = {{id(kFull), 0, rest}};
      for (int n = 0; n < kGlints; ++n) shown.push_back({id(kGlint0 + n), rest + n * glint_ticks, glint_ticks});
      shown.push_back({id(kFull), rest + kGlints * glint_ticks, loop - rest - kGlints * glint_ticks});
      return Sequence(shown, loop, 3);
    }
    case 2:  // going: closing to the middle row, nothing left at the end
      return Sequence({{id(kFull), 0, step},
                       {id(kSqueeze3), step, step},
                       {id(kSqueeze2), 2 * step, step},
                       {id(kSqueeze1), 3 * step, step}},
                      come, 2);
    default:  // pressed in, then going
      return Sequence({{id(kPressed), 0, 2 * step},
                       {id(kSqueeze3), 2 * step, step},
                       {id(kSqueeze2), 3 * step, step},
                       {id(kSqueeze1), 4 * step, step}},
                      come + 2 * step, 2);
  }
}

// ---------------------------------------------------------------------------
// Tokens: a small metal figure of each on a transparent ground.

constexpr int kTokenW = 40, kTokenH = 28;
constexpr std::uint32_t kMetal = 0xC8CCD4, kMetalDark = 0x6A707C, kMetalLight = 0xF4F6FA;

void Ring(Canvas& c, double cx, double cy, double r, double t, std::uint32_t rgb) {
  c.Ellipse(cx, cy, r, r, rgb);
  c.Ellipse(cx, cy, r - t, r - t, kKey);
}

void DrawToken(Canvas& c, int token, int dy) {
  const double y = dy;
  const std::uint32_t m = kMetal, d = kMetalDark, l = kMetalLight;
  switch (token) {
    case 0:  // anvil: face with a horn, waist and foot
      c.Polygon({{4, 6 + y}, {13, 6 + y}, {13, 12 + y}, {9, 10 + y}}, m);
      c.Fill(12, 5 + dy, 34, 12 + dy, m);
      c.Fill(12, 5 + dy, 34, 7 + dy, l);
      c.Polygon({{16, 12 + y}, {30, 12 + y}, {27, 19 + y}, {19, 19 + y}}, d);
      c.Fill(14, 19 + dy, 33, 25 + dy, m);
      break;
    case 1:  // lantern: a hoop, a cap, the glass and a base
      Ring(c, 20, 5 + y, 4, 1.5, d);
      c.Polygon({{13, 10 + y}, {27, 10 + y}, {24, 6 + y}, {16, 6 + y}}, m);
      c.Fill(14, 10 + dy, 26, 22 + dy, d);
      c.Fill(16, 11 + dy, 24, 21 + dy, 0xFFD860);
      c.Fill(19, 11 + dy, 21, 21 + dy, d);
      c.Fill(12, 22 + dy, 28, 25 + dy, m);
      break;
    case 2:  // kite: a diamond with its spars and a tail
      c.Polygon({{20, 1 + y}, {30, 10 + y}, {20, 22 + y}, {10, 10 + y}}, m);
      c.Line(20, 1 + y, 20, 22 + y, 1.2, d);
      c.Line(10, 10 + y, 30, 10 + y, 1.2, d);
      c.Line(20, 22 + y, 25, 25 + y, 1, d);
      c.Line(25, 25 + y, 31, 24 + y, 1, d);
      break;
    case 3:  // teapot: body, lid, spout and handle
      c.Ellipse(20, 16 + y, 10, 8, m);
      c.Ellipse(20, 8 + y, 5, 2.5, d);
      c.Ellipse(20, 5 + y, 1.8, 1.8, d);
      c.Line(29, 15 + y, 36, 8 + y, 3, m);
      Ring(c, 9.5, 15 + y, 5, 2, d);
      c.Ellipse(17, 13 + y, 4, 2, l);
      break;
    case 4:  // compass: a rim and a needle
      Ring(c, 20, 14 + y, 12, 2.5, d);
      c.Ellipse(20, 14 + y, 9.5, 9.5, l);
      c.Polygon({{20, 4 + y}, {23, 14 + y}, {20, 24 + y}, {17, 14 + y}}, m);
      c.Polygon({{20, 4 + y}, {23, 14 + y}, {17, 14 + y}}, 0xC83C3C);
      break;
    case 5:  // acorn: a cap with its stalk over the nut
      c.Ellipse(20, 17 + y, 8, 9, m);
      c.Ellipse(20, 9 + y, 10, 5, d);
      c.Fill(19, 1 + dy, 22, 6 + dy, d);
      c.Ellipse(17, 17 + y, 2.5, 4, l);
      break;
    case 6:  // bicycle: two wheels and a frame
      Ring(c, 9, 18 + y, 7, 1.6, d);
      Ring(c, 31, 18 + y, 7, 1.6, d);
      c.Line(9, 18 + y, 17, 9 + y, 1.6, m);
      c.Line(17, 9 + y, 28, 9 + y, 1.6, m);
      c.Line(28, 9 + y, 31, 18 + y, 1.6, m);
      c.Line(17, 9 + y, 21, 18 + y, 1.6, m);
      c.Line(21, 18 + y, 9, 18 + y, 1.6, m);
      c.Line(28, 9 + y, 27, 5 + y, 1.6, d);
      c.Line(15, 6 + y, 19, 6 + y, 2, d);
      break;
    case 7:  // violin: lying on its side, neck and scroll to the right
      c.Ellipse(8, 14 + y, 6.5, 8, 0xA85A2A);
      c.Ellipse(19, 14 + y, 5.5, 6.5, 0xA85A2A);
      c.Fill(23, 12 + dy, 36, 16 + dy, d);
      c.Ellipse(36.5, 14 + y, 2.5, 2.5, d);
      c.Line(3, 14 + y, 34, 14 + y, 0.8, l);
      break;
    case 8:  // rocket: a body pointing up and right, fins and a flame
      c.Polygon({{33, 2 + y}, {26, 18 + y}, {19, 12 + y}}, m);
      c.Polygon({{26, 18 + y}, {19, 12 + y}, {12, 18 + y}, {20, 25 + y}}, m);
      c.Polygon({{15, 15 + y}, {8, 15 + y}, {13, 11 + y}}, 0xC83C3C);
      c.Polygon({{23, 21 + y}, {23, 27 + y}, {18, 23 + y}}, 0xC83C3C);
      c.Polygon({{13, 20 + y}, {6, 26 + y}, {16, 23 + y}}, 0xFFB030);
      c.Ellipse(25, 11 + y, 2, 2, 0x4080C0);
      break;
    case 9:  // owl: a round body, ear tufts and two big eyes
      c.Ellipse(20, 15 + y, 10, 11, 0x9A7A52);
      c.Polygon({{11, 2 + y}, {16, 7 + y}, {11, 9 + y}}, 0x9A7A52);
      c.Polygon({{29, 2 + y}, {24, 7 + y}, {29, 9 + y}}, 0x9A7A52);
      c.Ellipse(15.5, 11 + y, 4, 4, l);
      c.Ellipse(24.5, 11 + y, 4, 4, l);
      c.Ellipse(15.5, 11 + y, 1.8, 1.8, kInk);
      c.Ellipse(24.5, 11 + y, 1.8, 1.8, kInk);
      c.Polygon({{18.5, 15 + y}, {21.5, 15 + y}, {20, 18 + y}}, 0xE0A030);
      break;
    default:  // lighthouse: a striped tower, the lamp and its roof
      c.Polygon({{16, 9 + y}, {24, 9 + y}, {27, 26 + y}, {13, 26 + y}}, l);
      c.Polygon({{15, 14 + y}, {25, 14 + y}, {25.8, 18 + y}, {14.2, 18 + y}}, 0xC83C3C);
      c.Polygon({{13.7, 22 + y}, {26.3, 22 + y}, {27, 26 + y}, {13, 26 + y}}, 0xC83C3C);
      c.Fill(16, 4 + dy, 24, 9 + dy, 0xFFD860);
      c.Polygon({{15, 4 + y}, {25, 4 + y}, {20, 0 + y}}, d);
      c.Line(6, 5 + y, 14, 6 + y, 1, 0xFFE890);
      c.Line(26, 6 + y, 34, 5 + y, 1, 0xFFE890);
      break;
  }
}

IndexedPicture TokenPicture(int token) {
  Canvas c(kTokenW, kTokenH, kKey);
  DrawToken(c, token, 0);
  return FromCanvas(c);
}

// The current player's marker: the token bobbing left of the dice, over a
// small brass step; started at 0, -4.
constexpr int kMarkerX = 344, kMarkerY = 498;
IndexedPicture MarkerPicture(int token, int bob) {
  Canvas c(kTokenW, kTokenH + 4, kKey);
  c.Fill(4, kTokenH + 1, kTokenW - 4, kTokenH + 4, kBrassDark);
  c.Fill(6, kTokenH + 1, kTokenW - 6, kTokenH + 2, kBrass);
  DrawToken(c, token, bob);
  return FromCanvas(c);
}

std::uint32_t MarkerPictureId(int token, int bob) {
  return kBarPictureIds + static_cast<std::uint32_t>(kSlotPictureCount + token * kMarkerBobs + bob);
}

Bytes MarkerSequence(int token) {
  constexpr std::int32_t t = 8;
  return Sequence({{MarkerPictureId(token, 0), 0, t},
                   {MarkerPictureId(token, 1), t, t},
                   {MarkerPictureId(token, 2), 2 * t, t},
                   {MarkerPictureId(token, 1), 3 * t, t}},
                  4 * t, 3);
}

// ---------------------------------------------------------------------------
// The bar's fixed pictures.

constexpr std::uint32_t kBankColour = kBrass;

// The plate the current player's name lies on: the game writes the name in
// black over it at (336, 530), on a field light enough for black to read.
void NameField(Canvas& c, int x, int y) {
  Shade(c, x, y, kNameFieldW, kNameFieldH, kBrass, kBrassDark, 3);
  Shade(c, x + 1, y + 1, kNameFieldW - 2, kNameFieldH - 2, 0xF4EEDC, 0xD8CCA8, 2);
}

// The bar behind everything: slate with the shown seat's colour along its
// top and in a thin line over the panels (the bank's in brass).
IndexedPicture BarBackground(std::uint32_t seat_rgb) {
  Canvas c(800, 150, kSlateBottom);
  Shade(c, 0, 0, 800, 150, MixRgb(kSlateTop, seat_rgb, 1, 8), kSlateBottom, 0);
  c.Fill(0, 0, 800, 3, seat_rgb);
  c.Fill(0, 3, 800, 4, MixRgb(seat_rgb, 0, 1, 2));
  // The buttons' trough, the strip's shelf and the panels' rail.
  Shade(c, 4, 3, 792, 33, 0x10141A, 0x1C222C, 4);
  c.Fill(0, 107, 800, 108, MixRgb(seat_rgb, kSlateBottom, 1, 2));
  c.Fill(0, 108, 800, 150, 0x0E1116);
  // The gap between the strip's halves, where the dice and the current player stand.
  Shade(c, 337, 38, 126, 66, 0x1A2029, 0x10141A, 6);
  NameField(c, kNameFieldX, kNameFieldY - kBarTop);
  return FromCanvas(c);
}

// The deed strip's small card of a lot: its group's band over a deed's lines.
// A railway's band is black with rails, a utility's grey with a bolt.
// The status panel's cards are wider; a mortgaged one is dimmed under a red stamp.
constexpr int kCardW = 34, kCardH = 42;
enum class CardLook { Selectable, Other, Payable, Normal, Mortgaged };

IndexedPicture StripCard(std::uint32_t band, const std::string& kind, CardLook look, int card_w = kCardW) {
  // A mortgaged card keeps its group's band and dims only its paper.
  const bool dim = look == CardLook::Other, dim_paper = dim || look == CardLook::Mortgaged;
  const auto tone = [&](std::uint32_t rgb) { return dim ? MixRgb(Grey(rgb), 0x505050, 1, 3) : rgb; };
  const auto paper = [&](std::uint32_t rgb) { return dim_paper ? MixRgb(Grey(rgb), 0x505050, 1, 3) : rgb; };
  Canvas c(card_w, kCardH, kKey);
  c.Fill(0, 0, card_w, kCardH, tone(look == CardLook::Selectable ? kBrass : 0x404040));
  c.Fill(1, 1, card_w - 1, kCardH - 1, paper(kCardBody));
  if (kind == "railway") band = 0x202020;
  if (kind == "utility") band = 0xA8A8A8;
  c.Fill(2, 2, card_w - 2, 12, tone(band));
  if (kind == "railway") {
    c.Fill(5, 5, card_w - 5, 6, tone(0xE0E0E0));
    c.Fill(5, 8, card_w - 5, 9, tone(0xE0E0E0));
    for (int x = 7; x < card_w - 5; x += 4) c.Fill(x, 4, x + 1, 10, tone(0x8A6A40));
  }
  if (kind == "utility") c.Polygon({{18, 3}, {13, 8}, {17, 8}, {15, 11}, {21, 6}, {17, 6}}, tone(0xFFE040));
  for (int row = 0; row < 4; ++row) c.Fill(5, 16 + row * 5, row == 3 ? 20 : card_w - 5, 18 + row * 5, paper(0xB8B0A0));
  if (look == CardLook::Selectable) c.Frame(0, 0, card_w, kCardH, 2, kBrass);
  if (look == CardLook::Payable) {
    // A coin: the lot can be paid off.
    c.Ellipse(card_w - 9.5, kCardH - 9.5, 6.5, 6.5, kBrassDark);
    c.Ellipse(card_w - 9.5, kCardH - 9.5, 5, 5, 0xF0C848);
    c.Fill(card_w - 10, kCardH - 13, card_w - 9, kCardH - 6, kBrassDark);
  }
  if (look == CardLook::Mortgaged) {
    // A red stamp over the lines, and a red corner on the band that shows
    // where other cards cover the paper.
    c.Fill(2, 24, card_w - 2, 33, 0xB02020);
    c.Fill(3, 25, card_w - 3, 32, 0xD83C30);
    c.Polygon({{card_w - 12.0, 2}, {card_w - 2.0, 2}, {card_w - 2.0, 12}}, 0xD83C30);
  }
  return FromCanvas(c);
}

// A player's panel: a light plate of the seat's colour with a well for the
// token at the left; the game writes the name at 57, 5 and the cash at the right.
constexpr int kWidePanelW = 184, kNarrowPanelW = 127, kPanelH = 32;
IndexedPicture PlayerPanel(std::uint32_t seat_rgb, int w) {
  Canvas c(w, kPanelH, kKey);
  Shade(c, 0, 0, w, kPanelH, MixRgb(seat_rgb, 0, 1, 3), MixRgb(seat_rgb, 0, 2, 3), 7);
  Shade(c, 2, 2, w - 4, kPanelH - 4, MixRgb(seat_rgb, 0xFFFFFF, 4, 5), MixRgb(seat_rgb, 0xFFFFFF, 5, 9), 5);
  Shade(c, 3, 3, 44, kPanelH - 6, 0x2A303A, 0x464E5C, 4);
  return FromCanvas(c);
}

// Bars over the token's well of a panel in jail.
IndexedPicture JailBars() {
  Canvas c(48, 34, kKey);
  c.Fill(0, 1, 48, 5, kMetalDark);
  c.Fill(0, 29, 48, 33, kMetalDark);
  c.Fill(0, 1, 48, 2, kMetalLight);
  for (int x = 2; x < 48; x += 7) {
    c.Fill(x, 1, x + 3, 33, kMetalDark);
    c.Fill(x, 1, x + 1, 33, kMetalLight);
  }
  return FromCanvas(c);
}

// The bank's panel at the right end of the panels' row.
IndexedPicture BankPanel() {
  Canvas c(45, 32, kKey);
  Shade(c, 0, 0, 45, 32, kBrass, kBrassDark, 6);
  Shade(c, 2, 2, 41, 28, 0xF4DC94, 0xC89A3C, 4);
  // A pediment over three columns.
  c.Polygon({{22.5, 3}, {35, 9}, {10, 9}}, kBrassDark);
  for (int x = 13; x <= 29; x += 8) c.Fill(x, 10, x + 3, 19, kBrassDark);
  IndexedPicture p = FromCanvas(c);
  FitText(&p, 2, 19, 41, 12, u"Bank", 8, kInk);
  return p;
}

// A counter's ground: a dark plate with a house (green) or hotel (red) at
// the left; the game writes the number centred at y 4.
constexpr int kCounterW = 48, kCounterH = 20;
IndexedPicture Counter(bool hotel) {
  Canvas c(kCounterW, kCounterH, kKey);
  Shade(c, 0, 0, kCounterW, kCounterH, 0x505A6A, 0x2A303A, 4);
  Shade(c, 1, 1, kCounterW - 2, kCounterH - 2, 0x1E242E, 0x2C3440, 3);
  const std::uint32_t rgb = hotel ? 0xC83C3C : 0x3CA050;
  const int w = hotel ? 10 : 8;
  c.Polygon({{3, 9}, {3 + w / 2.0, 4}, {3.0 + w, 9}}, rgb);
  c.Fill(4, 9, 3 + w - 1, 16, rgb);
  c.Fill(3 + w / 2 - 1, 12, 3 + w / 2 + 1, 16, 0x1E242E);
  return FromCanvas(c);
}

// The plate behind the current player's name (140 wide, the name centred).
IndexedPicture NamePlate() {
  Canvas c(kNameFieldW, kNameFieldH, kKey);
  NameField(c, 0, 0);
  return FromCanvas(c);
}

// A get-out-of-jail card of deck 0 or 1.
IndexedPicture JailCard(int deck) {
  Canvas c(48, 30, kKey);
  const std::uint32_t face = deck == 0 ? 0xF0A040 : 0x70B8E8;
  Shade(c, 0, 0, 48, 30, MixRgb(face, 0, 1, 2), MixRgb(face, 0, 2, 3), 3);
  Shade(c, 1, 1, 46, 28, MixRgb(face, 0xFFFFFF, 1, 3), face, 3);
  // A key across the card's foot.
  Ring(c, 8, 22, 4, 1.5, kInk);
  c.Fill(12, 21, 24, 23, kInk);
  c.Fill(20, 23, 22, 26, kInk);
  IndexedPicture p = FromCanvas(c);
  FitText(&p, 2, 1, 44, 18, u"Jail Free", 8, kInk);
  return p;
}

// The quit question's box (at 289, 83) with its yes and no buttons placed
// at 10, 100 and 130, 100 inside it.
constexpr int kQuitW = 222, kQuitH = 140, kAnswerW = 83, kAnswerH = 37;
IndexedPicture QuitBox() {
  Canvas c(kQuitW, kQuitH, kKey);
  Shade(c, 0, 0, kQuitW, kQuitH, kBrass, kBrassDark, 10);
  Shade(c, 4, 4, kQuitW - 8, kQuitH - 8, kSlateTop, kSlateBottom, 7);
  IndexedPicture p = FromCanvas(c);
  FitText(&p, 10, 16, kQuitW - 20, 30, u"Leave this game?", 16, kBrass);
  FitText(&p, 10, 52, kQuitW - 20, 40, u"Press Y for yes or N for no.", 10, kIvory, false);
  return p;
}

IndexedPicture Answer(bool yes) {
  Canvas c(kAnswerW, kAnswerH, kKey);
  Shade(c, 0, 0, kAnswerW, kAnswerH, kBrass, kBrassDark, 9);
  Shade(c, 3, 3, kAnswerW - 6, kAnswerH - 6, yes ? 0x3FA55A : 0xC8483C, yes ? 0x1C5E2E : 0x6E1A14, 6);
  IndexedPicture p = FromCanvas(c);
  FitText(&p, 4, 3, kAnswerW - 8, kAnswerH - 6, yes ? u"Yes" : u"No", 16, kIvory);
  return p;
}

Item Picture(const IndexedPicture& p, int x = 0, int y = 0) { return Item{LE_DATA_DataUAP, UapPicture(p, 0, 0, x, y)}; }

}  // namespace

int BarPictureCount() { return kSlotPictureCount + kMarkerPictures; }

IndexedPicture BarTokenPicture(int token) { return TokenPicture(token); }
IndexedPicture KeyedPicture(const Canvas& c) { return FromCanvas(c); }
void ShadeBox(Canvas& c, int x, int y, int w, int h, std::uint32_t top, std::uint32_t bottom, int radius) {
  Shade(c, x, y, w, h, top, bottom, radius);
}
void FitBoxText(IndexedPicture* p, int x, int y, int w, int h, std::u16string_view text, int points, std::uint32_t rgb,
                bool bold) {
  FitText(p, x, y, w, h, text, points, rgb, bold);
}
Bytes PictureSequence(const std::vector<SequenceFrame>& frames, std::int32_t end, std::uint8_t end_mode) {
  std::vector<Shown> shown;
  for (const SequenceFrame& f : frames) shown.push_back({f.id, f.start, f.ticks});
  return Sequence(shown, end, end_mode);
}

namespace {

// A lot's card in its group's colours from board.tsv.
bool LotCard(int lot, CardLook look, int width, const std::string& content_dir, Item* out, std::string* error) {
  meshwriter::BoardDescription board;
  std::string text;
  if (!ReadTextFile(content_dir + "/board.tsv", &text) || !meshwriter::ParseBoard(text, &board, error)) {
    if (text.empty()) *error = "cannot read board.tsv";
    return false;
  }
  int square = 0;
  while (square < 40 && square_lot_index[square] != lot) ++square;
  const meshwriter::BoardSquare& s = board.squares[square];
  const std::uint32_t band = s.group >= 0 ? board.group_colour[s.group] : 0;
  *out = Picture(StripCard(band, s.kind, look, width));
  return true;
}

}  // namespace

bool LotCardItem(int lot, bool mortgaged, int width, const std::string& content_dir, Item* out, std::string* error) {
  if (lot < 0 || lot >= BOARD_OWNABLE_LOTS || width < 20) {
    *error = "no such lot card";
    return false;
  }
  return LotCard(lot, mortgaged ? CardLook::Mortgaged : CardLook::Normal, width, content_dir, out, error);
}

bool BarItem(std::uint32_t id, const std::string& content_dir, Item* out, std::string* error) {
  *error = "not a control-bar picture";
  if (id >= kBarPictureIds && id < kBarPictureIds + static_cast<std::uint32_t>(BarPictureCount())) {
    const int n = static_cast<int>(id - kBarPictureIds);
    if (n >= kSlotPictureCount) {
      const int token = (n - kSlotPictureCount) / kMarkerBobs, bob = (n - kSlotPictureCount) % kMarkerBobs;
      *out = Picture(MarkerPicture(token, bob), kMarkerX, kMarkerY + 4);
      return true;
    }
    const int k = n / (2 * kSlotPictures), kind = n % kSlotPictures;
    const bool inactive = n / kSlotPictures % 2 == 1;
    *out = SlotPictureDrawn(k, inactive, kind)
               ? Picture(SlotPictureOf(k, inactive, kind), kSlots[k].left, kSlots[k].top)
               : Item{};
    return true;
  }
  for (const std::uint32_t base : {kBarSlotActiveBase, kBarSlotInactiveBase})
    if (id >= base && id < base + 4 * kBarSlots) {
      const int n = static_cast<int>(id - base);
      *out = Item{LE_DATA_DataChunky, SlotSequence(n / 4, n % 4, base == kBarSlotInactiveBase)};
      return true;
    }
  if (id >= 0x2005F && id < 0x2005F + meshwriter::kTokens) {
    *out = Item{LE_DATA_DataChunky, MarkerSequence(static_cast<int>(id - 0x2005F))};
    return true;
  }
  if (id >= 0x2015B && id <= 0x20160) {
    *out = Picture(BarBackground(meshwriter::kPlayerColours[id - 0x2015B]));
    return true;
  }
  if (id >= 0x20163 && id <= 0x201B6) {
    const int n = static_cast<int>(id - 0x20163);
    const CardLook look = n < 28 ? CardLook::Selectable : n < 56 ? CardLook::Other : CardLook::Payable;
    return LotCard(n % BOARD_OWNABLE_LOTS, look, kCardW, content_dir, out, error);
  }
  switch (id) {
    case 0x20162:
      *out = Picture(BarBackground(kBankColour));
      return true;
    case 0x201B9:
      *out = Picture(NamePlate());
      return true;
    case 0x201BD:
      *out = Picture(Counter(true));
      return true;
    case 0x201BE:
      *out = Picture(Counter(false));
      return true;
    case 0x201BF:
      *out = Picture(JailBars());
      return true;
    case 0x502F4:
      *out = Picture(QuitBox());
      return true;
    case 0x502F5:
      *out = Picture(BankPanel());
      return true;
    case 0x50E4F:
      *out = Picture(Answer(false));
      return true;
    case 0x516BA:
      *out = Picture(Answer(true));
      return true;
    case 0x50992:
    case 0x50993:
      *out = Picture(JailCard(static_cast<int>(id - 0x50992)));
      return true;
    default:
      break;
  }
  if (id >= 0x201C0 && id <= 0x201CA) {
    *out = Picture(TokenPicture(static_cast<int>(id - 0x201C0)));
    return true;
  }
  if (id >= 0x201CB && id <= 0x201D6) {
    const int n = static_cast<int>(id - 0x201CB);
    *out = Picture(PlayerPanel(meshwriter::kPlayerColours[n % 6], n < 6 ? kWidePanelW : kNarrowPanelW));
    return true;
  }
  return false;
}

std::u16string BarSlotLabel(int slot) {
  if (slot < 0 || slot >= kBarSlots || !kSlots[slot].text) return {};
  return kSlots[slot].text;
}

}  // namespace datawriter
