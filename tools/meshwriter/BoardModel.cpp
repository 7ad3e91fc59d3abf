/*
 * Draws a board's pictures and builds its mesh. ParseBoard reads colours, kinds and prices into a
 * BoardDescription; BoardPictures paints one canvas per image, and BoardModel lays those images on
 * a flat grid of quads with a slab beneath. The list from Contents ties this together: its index
 * is also the index into BoardImageSlots, into the result of BoardPictures and the image number in
 * a Feature, so these must change in step. Board positions are (x, z) with y up; picture positions
 * are texels of a 128-texel image, multiplied by a scale when painted.
 */
#include "tools/meshwriter/BoardModel.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <sstream>

#include "tools/meshwriter/Canvas.h"
#include "tools/meshwriter/Models.h"

namespace meshwriter {

// n runs from 0 to 39: the tens digit is the side, the units digit the place on it, and place 0 is
// the corner where the side starts. Side 0 runs up z at low x, side 1 up x at high z, and sides 2
// and 3 run back to close the ring. Rectangles are given as x0, z0, x1, z1.
BoardRect BoardSquareRect(int n) {
  const int side = n / 10, k = n % 10;
  const double depth = BOARD_FIRST_SQUARE, full = BOARD_SIDE, step = BOARD_SQUARE_STEP;
  // A corner is 1.5 units longer along the side that runs into it: square 10 begins at full -
  // depth - 1.5 in z, towards square 9.
  if (k == 0) {
    switch (side) {
      case 0:
        return {0, 0, depth + 1.5, depth};
      case 1:
        return {0, full - depth - 1.5, depth, full};
      case 2:
        return {full - depth - 1.5, full - depth, full, full};
      default:
        return {full - depth, 0, full, depth + 1.5};
    }
  }
  // A square ends at its point and reaches back one step along its side.
  const BoardPoint p = square_positions[n];
  // On sides 0 and 1 the coordinate grows with n, so a square lies below its point; on sides 2 and
  // 3 it shrinks, so the square lies above.
  switch (side) {
    case 0:
      return {0, p.z - step, depth, p.z};
    case 1:
      return {p.x - step, full - depth, p.x, full};
    case 2:
      return {full - depth, p.z, full, p.z + step};
    default:
      return {p.x, 0, p.x + step, depth};
  }
}

namespace {

// Board units: the board lies in y = 0 from (0, 0) to (486, 486).
constexpr double kSide = BOARD_SIDE, kDepth = BOARD_FIRST_SQUARE, kThickness = 4;
constexpr int kImageSize = 128;

// kMiddle colours the plain cells of the middle and also the margins of the emblem, deck and title
// pictures, so that these blend into the board around them.
constexpr std::uint32_t kCard = 0xF2ECD8, kInk = 0x20262A, kMiddle = 0xCFE3CB, kEdge = 0x3A2A1E, kRim = 0x5A4636;

// Ten mesh units to a board unit, rounded to the nearest: the side of 486 becomes 4860. Beyond
// about 3276 board units the result would not fit 16 bits.
std::int16_t MeshUnits(double v) { return static_cast<std::int16_t>(std::lround(v * 10)); }
// Takes x, z and then the height, but returns x, y, z. Without a height the point lies on the
// board's surface.
Vec3i At(double x, double z, double y = 0) { return {MeshUnits(x), MeshUnits(y), MeshUnits(z)}; }

using Rect = BoardRect;

// Where a picture lies on the board: its top-left corner and the board
// vectors along its width and height.
struct Placement {
  // The point at fractions fu and fv of the picture is (ox + ux * fu + vx * fv, oz + uz * fu + vz
  // * fv).
  double ox, oz, ux, uz, vx, vz;
};

// Pictures read from outside the board with their top at the inner edge.
Placement Upright(const Rect& r, int side) {
  const double w = r.x1 - r.x0, d = r.z1 - r.z0;
  switch (side & 3) {
    // Side 0 has its inner edge at x1, so the picture's top lies there and its left edge at z1.
    // The other cases are quarter turns of this one.
    case 0:
      return {r.x1, r.z1, 0, -d, -w, 0};
    case 1:
      return {r.x1, r.z0, -w, 0, 0, d};
    case 2:
      return {r.x0, r.z0, 0, d, w, 0};
    default:
      return {r.x0, r.z1, w, 0, 0, -d};
  }
}

// One square picture in an image, in texels of the built-in image.
struct Frame {
  // The board square to draw, 0 to 39. AddPicture does not read it, so AddMiddle passes 0 for
  // pieces of other pictures.
  int square;
  int x0, y0, x1, y1;
};

// What one image of a mesh holds.
struct Content {
  enum Kind { kPhoto, kSquares, kEmblem, kDeck, kTitle } kind;
  int index = 0;  // photo, deck (0, 1) or title tile
  // Filled for kSquares only; the other kinds cover their whole image and get their place from
  // MiddleFeatures.
  std::vector<Frame> frames;
};

constexpr int kTitleTiles = 6;

// The images' usable height: the last row of a lower image cannot be reached.
int UsableHeight(const ImageSlot& s) { return s.y % 256 ? kImageSize - 1 : kImageSize; }

// The mesh number packs two traits: 0 and 2 are high, while BoardPhotoCount gives photos to 0 and
// 1.
bool High(int mesh) { return mesh == 0 || mesh == 2; }

// In slot order: the photos; the board pictures, which hold every square
// but the corners (a high mesh's three pictures twelve squares each in two
// rows, a medium mesh's four one side each); then the common pictures: a
// high mesh's emblem, the four corners, the two deck places and the title,
// a medium mesh's four corners.
std::vector<Content> Contents(int mesh) {
  std::vector<Content> out;
  for (int p = 0; p < BoardPhotoCount(mesh); ++p) out.push_back({Content::kPhoto, p, {}});
  std::vector<int> squares;
  for (int n = 0; n < 40; ++n)
    if (n % 10) squares.push_back(n);
  // Twelve squares fill two rows of six. Nine squares in five columns leave the last place of the
  // second row as bare card.
  const int per_picture = High(mesh) ? 12 : 9, columns = High(mesh) ? 6 : 5;
  // The 36 squares divide evenly by 12 and by 9, which the inner loop needs, as it reads
  // per_picture entries without a bounds check. BoardPictureCount repeats the quotients, 3 and 4.
  for (std::size_t first = 0; first < squares.size(); first += static_cast<std::size_t>(per_picture)) {
    Content c{Content::kSquares, 0, {}};
    for (int j = 0; j < per_picture; ++j) {
      const int row = j / columns, col = j % columns;
      // One texel stays free at the left and right of the image. Neighbours share an edge because
      // both ends use the same division: five columns have their edges at 1, 26, 51, 76, 101 and
      // 127.
      const int x0 = 1 + (kImageSize - 2) * col / columns, x1 = 1 + (kImageSize - 2) * (col + 1) / columns;
      c.frames.push_back({squares[first + static_cast<std::size_t>(j)], x0, 64 * row, x1, 64 * row + 64});
    }
    out.push_back(c);
  }
  if (High(mesh)) out.push_back({Content::kEmblem, 0, {}});
  for (int corner = 0; corner < 4; ++corner)
    out.push_back({Content::kSquares, 0, {{10 * corner, 0, 0, kImageSize, kImageSize}}});
  if (High(mesh)) {
    for (int d = 0; d < 2; ++d) out.push_back({Content::kDeck, d, {}});
    for (int t = 0; t < kTitleTiles; ++t) out.push_back({Content::kTitle, t, {}});
  }
  return out;
}

// Each channel is scaled and truncated: 0xE0 by 0.9 gives 201. f must not exceed 1, or a channel
// could spill into the next.
std::uint32_t Darker(std::uint32_t c, double f) {
  std::uint32_t out = 0;
  for (int s = 0; s < 24; s += 8) out |= static_cast<std::uint32_t>(((c >> s) & 0xFF) * f) << s;
  return out;
}

// a to b by t (0-1), each channel.
std::uint32_t Mix(std::uint32_t a, std::uint32_t b, double t) {
  std::uint32_t out = 0;
  for (int s = 0; s < 24; s += 8) {
    const double v = ((a >> s) & 0xFF) * (1 - t) + ((b >> s) & 0xFF) * t;
    // Adding a half rounds to the nearest value; 255.5 still truncates to 255, so no channel
    // carries into its neighbour.
    out |= static_cast<std::uint32_t>(v + 0.5) << s;
  }
  return out;
}

// Decimal digits have the same codes in UTF-16, so widening them one by one is enough.
std::u16string PriceText(int price) {
  std::u16string s;
  for (char ch : std::to_string(price)) s.push_back(static_cast<char16_t>(ch));
  return s;
}

// Paints card, mark, border and text in that order, each over the last. Sizes are fractions of the
// frame, so the same code serves a 21 by 64 strip and a 128 by 128 corner. Without a text painter
// the square is drawn wordless.
void DrawSquare(Canvas& c, const Frame& unscaled, int scale, const BoardDescription& board, TextPainter text) {
  const Frame f{unscaled.square, unscaled.x0 * scale, unscaled.y0 * scale, unscaled.x1 * scale, unscaled.y1 * scale};
  const BoardSquare& sq = board.squares[static_cast<std::size_t>(f.square)];
  const int w = f.x1 - f.x0, h = f.y1 - f.y0;
  const double cx = f.x0 + w / 2.0, cy = f.y0 + h / 2.0, s = std::min(w, h);
  c.Fill(f.x0, f.y0, f.x1, f.y1, kCard);
  int name_top = f.y0 + h / 10, name_bottom = f.y0 + h / 2;
  if (sq.kind == "lot") {
    const int band = f.y0 + h * 22 / 100;
    // The index is in range because ParseBoard accepts a lot only with a group from 0 to 7.
    c.Fill(f.x0, f.y0, f.x1, band, board.group_colour[static_cast<std::size_t>(sq.group)]);
    c.Fill(f.x0, band, f.x1, band + scale, kInk);
    name_top = band + 2;
    name_bottom = f.y0 + h * 70 / 100;
  } else if (sq.kind == "railway") {
    const double y0 = cy - s * 0.05, y1 = cy + s * 0.18;
    for (int k = 0; k < 5; ++k) {
      const double x = f.x0 + w * (0.2 + 0.15 * k);
      c.Line(x, y0 - s * 0.06, x, y1 + s * 0.06, std::max(1.0, s * 0.06), 0x7A5A3A);
    }
    c.Line(f.x0 + w * 0.1, y0, f.x0 + w * 0.9, y0, std::max(1.0, s * 0.05), kInk);
    c.Line(f.x0 + w * 0.1, y1, f.x0 + w * 0.9, y1, std::max(1.0, s * 0.05), kInk);
  } else if (sq.kind == "utility") {
    // Both looks share one kind, so the square's number picks: above 20 a blue disc with a point
    // on top, otherwise a yellow disc on a grey base.
    const bool water = f.square > 20;
    c.Ellipse(cx, cy + s * 0.08, s * 0.22, s * 0.22, water ? 0x2E78D2 : 0xF0C828);
    if (water) c.Polygon({{cx, cy - s * 0.3}, {cx + s * 0.19, cy}, {cx - s * 0.19, cy}}, 0x2E78D2);
    else
      c.Fill(static_cast<int>(cx - s * 0.09), static_cast<int>(cy + s * 0.28), static_cast<int>(cx + s * 0.09),
             static_cast<int>(cy + s * 0.4), 0x707070);
  } else if (sq.kind == "deck1" || sq.kind == "deck2") {
    // The same two colours as in kDeckInk, so that the squares match the deck places in the
    // middle; change them together.
    const std::uint32_t ink = sq.kind == "deck1" ? 0xE07818 : 0x2A7AB8;
    const int x0 = static_cast<int>(cx - s * 0.3), x1 = static_cast<int>(cx + s * 0.3);
    const int y0 = static_cast<int>(cy - s * 0.05), y1 = static_cast<int>(cy + s * 0.35);
    c.Fill(x0, y0, x1, y1, ink);
    c.Frame(x0, y0, x1, y1, std::max(1, static_cast<int>(s * 0.05)), kInk);
  } else if (sq.kind == "tax") {
    c.Polygon(
        {{cx, cy - s * 0.05}, {cx + s * 0.25, cy + s * 0.15}, {cx, cy + s * 0.35}, {cx - s * 0.25, cy + s * 0.15}},
        0x9A3A2A);
  } else if (sq.kind == "corner") {
    // Corners carry their name in the top 30 percent, above where the drawings below begin.
    name_top = f.y0 + h * 6 / 100, name_bottom = f.y0 + h * 30 / 100;
    switch (f.square) {
      case 0:
        // The tip is on the picture's left, which Upright puts at high z on side 0, so the arrow
        // points towards square 1.
        c.Polygon({{f.x0 + w * 0.15, cy}, {f.x0 + w * 0.45, cy - h * 0.2}, {f.x0 + w * 0.45, cy + h * 0.2}}, 0xD02020);
        c.Fill(static_cast<int>(f.x0 + w * 0.44), static_cast<int>(cy - h * 0.08), static_cast<int>(f.x0 + w * 0.85),
               static_cast<int>(cy + h * 0.08), 0xD02020);
        break;
      case 10:
        c.Fill(static_cast<int>(cx - w * 0.1), static_cast<int>(cy - h * 0.1), f.x1 - w / 12, f.y1 - h / 12, 0xF09030);
        for (int k = 1; k < 5; ++k) {
          const int x = static_cast<int>(cx - w * 0.1 + (w * 0.42 - w * 0.0) * k / 5);
          c.Fill(x, static_cast<int>(cy - h * 0.1), x + std::max(1, w / 40), f.y1 - h / 12, kInk);
        }
        break;
      case 20:
        c.Ellipse(cx, cy + h * 0.12, w * 0.28, h * 0.28, 0xC83228);
        // A smaller disc in the card's colour turns the one beneath into a ring.
        c.Ellipse(cx, cy + h * 0.12, w * 0.2, h * 0.2, kCard);
        break;
      default:
        c.Line(cx - w * 0.25, cy - h * 0.1, cx + w * 0.25, cy + h * 0.35, w * 0.08, 0x1E3C8C);
        c.Line(cx + w * 0.25, cy - h * 0.1, cx - w * 0.25, cy + h * 0.35, w * 0.08, 0x1E3C8C);
        break;
    }
  }
  c.Frame(f.x0, f.y0, f.x1, f.y1, scale, kInk);
  if (text) {
    const Rect r = BoardSquareRect(f.square);
    // Sides 1 and 3 run along x, sides 0 and 2 along z, hence the odd and even test.
    const double along = f.square / 10 % 2 ? r.x1 - r.x0 : r.z1 - r.z0,
                 across = f.square / 10 % 2 ? r.z1 - r.z0 : r.x1 - r.x0;
    // Texels per board unit down the picture, divided by those across it. If 64 texels covered 64
    // units down and 21 covered 42 across, this would be 1 / 0.5 = 2: the picture is squeezed to
    // half its width.
    const double stretch = (double(h) / across) / (double(w) / along);
    const int points = 12 * scale;
    text(c, f.x0 + scale, name_top, f.x1 - scale, name_bottom, sq.name, kInk, stretch, points);
    // A price of 0 is left unprinted, as on squares that cost nothing.
    if (sq.price > 0)
      text(c, f.x0 + scale, f.y0 + h * 76 / 100, f.x1 - scale, f.y1 - 2 * scale, PriceText(sq.price), kInk, stretch,
           points);
  }
}

// Each city's look: its sky, its walls and their roofs, its street, and the
// landmark its first photo shows.
enum class Roof { kFlat, kPitched, kDome, kSpire, kStepped, kOnion, kChimney, kPalm };
enum class Landmark {
  kNone,
  kLighthouse,
  kPeak,
  kBellTower,
  kCastle,
  kWindmill,
  kOnionDome,
  kWaterTower,
  kSmokestack,
  kPalmTree,
  kChurchSpire
};
struct CityLook {
  std::uint32_t sky, sky_low, wall, roof, street;
  Roof roofs;
  // Since y counts downwards, low is the smaller number and the taller building. DrawPhoto picks
  // tops from low up to high - 1.
  int low, high;  // the buildings' tops, from the picture's top
  Landmark landmark;
};
// Indexed by city. Row 0 also serves numbers out of range, and its two equal sky colours give a
// flat sky.
constexpr CityLook kCityLooks[11] = {
    {0x8CB8E0, 0x8CB8E0, 0x404850, 0x404850, 0x585858, Roof::kFlat, 30, 90, Landmark::kNone},
    {0x9CC8E8, 0xD8ECF4, 0x6A7C8C, 0x2C4A6A, 0x4A6A8A, Roof::kPitched, 50, 86, Landmark::kLighthouse},  // harbour
    {0x2A60B8, 0xF8FCFF, 0x5A3A1A, 0xB03A2A, 0xF0F4F8, Roof::kPitched, 66, 92, Landmark::kPeak},        // alpine
    {0x4A9AE8, 0xF8E0A0, 0xE8D8B0, 0xC86A3A, 0xC8A878, Roof::kDome, 52, 84, Landmark::kBellTower},      // plaza
    {0x8898A8, 0xC8D0D8, 0x6A6A6A, 0x3A3A40, 0x4A5A4A, Roof::kStepped, 40, 80, Landmark::kCastle},      // stone
    {0x7AB0E0, 0xE0ECF8, 0x8A3A2A, 0x2A2A2A, 0x3A6AA0, Roof::kStepped, 44, 76, Landmark::kWindmill},    // canals
    {0xE8B888, 0xF8E8D0, 0xE0D0B8, 0x3A8A5A, 0xD8D8D8, Roof::kOnion, 40, 80, Landmark::kOnionDome},     // domes
    {0xF0A060, 0xF8E0A0, 0xA88A6A, 0x6A4A3A, 0x6A8A4A, Roof::kPitched, 70, 96, Landmark::kWaterTower},  // ridge
    {0x9A8A80, 0xC8B8A8, 0x6A4A3A, 0x3A2A2A, 0x4A4040, Roof::kChimney, 50, 88, Landmark::kSmokestack},  // mills
    {0x30B0E8, 0xB8F0F0, 0xF4E8D0, 0xE86A5A, 0xF0E0A0, Roof::kPalm, 64, 94, Landmark::kPalmTree},       // island
    {0xA8C8E8, 0xF0F0E0, 0xC8A870, 0x6A5A3A, 0x7A9A5A, Roof::kSpire, 58, 92, Landmark::kChurchSpire},   // market
};

// A building's roof over x0..x1 at top.
void DrawRoof(Canvas& c, Roof roof, int x0, int x1, int top, std::uint32_t colour, std::uint32_t sky, int k) {
  // x0, x1 and top arrive in unscaled texels. After this line l, r, t and w are scaled, so just
  // the fixed lengths below still need the factor k.
  const double l = k * x0, r = k * x1, t = k * top, m = (l + r) / 2, w = r - l;
  switch (roof) {
    case Roof::kPitched:
      c.Polygon({{l - k, t}, {m, t - w * 0.45}, {r + k, t}}, colour);
      break;
    case Roof::kDome:
      c.Ellipse(m, t, w * 0.42, w * 0.36, colour);
      break;
    case Roof::kSpire:
      c.Polygon({{m - w * 0.2, t}, {m, t - w * 1.2}, {m + w * 0.2, t}}, colour);
      break;
    case Roof::kStepped:
      // Three slabs of 3 texels each, narrowed by a sixth of the width on both sides per step:
      // full width, then two thirds, then one third.
      for (int step = 0; step < 3; ++step)
        c.Fill(static_cast<int>(l + w * step / 6), static_cast<int>(t - k * 3 * (step + 1)),
               static_cast<int>(r - w * step / 6), static_cast<int>(t - k * 3 * step), colour);
      break;
    case Roof::kOnion:
      c.Ellipse(m, t - w * 0.25, w * 0.3, w * 0.3, colour);
      c.Polygon({{m - w * 0.12, t - w * 0.45}, {m, t - w * 0.85}, {m + w * 0.12, t - w * 0.45}}, colour);
      break;
    case Roof::kChimney:
      c.Fill(static_cast<int>(l + w * 0.6), static_cast<int>(t - k * 14), static_cast<int>(l + w * 0.8),
             static_cast<int>(t), colour);
      c.Polygon({{l, t}, {l, t - k * 6}, {m, t}}, colour);
      c.Polygon({{m, t}, {m, t - k * 6}, {r, t}}, colour);
      break;
    case Roof::kPalm:
      c.Fill(static_cast<int>(l), static_cast<int>(t - k * 2), static_cast<int>(r), static_cast<int>(t), colour);
      break;
    case Roof::kFlat:
      break;
  }
  (void)sky;
}

// The landmark of a city's first photo, standing in the middle of it.
void DrawLandmark(Canvas& c, Landmark landmark, const CityLook& look, int k) {
  // The middle column of the picture. The other positions are unscaled texels times k, and 112 is
  // the ground line where DrawPhoto starts the street.
  const double m = 64.0 * k;
  const std::uint32_t ink = 0x2A2A30, light = 0xF4F0E4;
  switch (landmark) {
    case Landmark::kLighthouse:
      c.Polygon(
          {{m - 10.0 * k, 112.0 * k}, {m - 6.0 * k, 30.0 * k}, {m + 6.0 * k, 30.0 * k}, {m + 10.0 * k, 112.0 * k}},
          light);
      for (int band = 0; band < 3; ++band)
        c.Fill(static_cast<int>(m - 9 * k), (50 + 22 * band) * k, static_cast<int>(m + 9 * k), (60 + 22 * band) * k,
               0xC83030);
      c.Fill(static_cast<int>(m - 8 * k), 20 * k, static_cast<int>(m + 8 * k), 30 * k, 0xF8E060);
      c.Polygon({{m - 9.0 * k, 20.0 * k}, {m, 10.0 * k}, {m + 9.0 * k, 20.0 * k}}, ink);
      break;
    case Landmark::kPeak:
      c.Polygon({{0.0, 100.0 * k}, {m - 10.0 * k, 18.0 * k}, {m + 50.0 * k, 100.0 * k}}, 0x7A8A9A);
      c.Polygon({{m - 24.0 * k, 44.0 * k}, {m - 10.0 * k, 18.0 * k}, {m + 6.0 * k, 44.0 * k}}, light);
      break;
    case Landmark::kBellTower:
      c.Fill(static_cast<int>(m - 9 * k), 34 * k, static_cast<int>(m + 9 * k), 112 * k, look.wall);
      c.Fill(static_cast<int>(m - 4 * k), 44 * k, static_cast<int>(m + 4 * k), 56 * k, ink);
      c.Ellipse(m, 34.0 * k, 11.0 * k, 10.0 * k, look.roof);
      break;
    case Landmark::kCastle:
      c.Fill(static_cast<int>(m - 30 * k), 50 * k, static_cast<int>(m + 30 * k), 112 * k, 0x8A8A8A);
      for (int tower : {-30, 18})
        c.Fill(static_cast<int>(m + tower * k), 30 * k, static_cast<int>(m + (tower + 12) * k), 112 * k, 0x7A7A7A);
      // Battlements 4 texels wide with gaps of 4, standing on the wall that starts at 50.
      for (int notch = -30; notch < 30; notch += 8)
        c.Fill(static_cast<int>(m + notch * k), 44 * k, static_cast<int>(m + (notch + 4) * k), 50 * k, 0x8A8A8A);
      break;
    case Landmark::kWindmill:
      c.Polygon(
          {{m - 12.0 * k, 112.0 * k}, {m - 7.0 * k, 50.0 * k}, {m + 7.0 * k, 50.0 * k}, {m + 12.0 * k, 112.0 * k}},
          0x6A4A3A);
      c.Line(m - 30.0 * k, 20.0 * k, m + 30.0 * k, 80.0 * k, 5.0 * k, light);
      c.Line(m + 30.0 * k, 20.0 * k, m - 30.0 * k, 80.0 * k, 5.0 * k, light);
      break;
    case Landmark::kOnionDome:
      c.Fill(static_cast<int>(m - 14 * k), 56 * k, static_cast<int>(m + 14 * k), 112 * k, look.wall);
      c.Ellipse(m, 46.0 * k, 16.0 * k, 16.0 * k, 0xE0B030);
      c.Polygon({{m - 6.0 * k, 34.0 * k}, {m, 14.0 * k}, {m + 6.0 * k, 34.0 * k}}, 0xE0B030);
      break;
    case Landmark::kWaterTower:
      c.Line(m - 16.0 * k, 112.0 * k, m - 10.0 * k, 50.0 * k, 3.0 * k, ink);
      c.Line(m + 16.0 * k, 112.0 * k, m + 10.0 * k, 50.0 * k, 3.0 * k, ink);
      c.Ellipse(m, 40.0 * k, 20.0 * k, 14.0 * k, 0xB8B8C0);
      break;
    case Landmark::kSmokestack:
      for (int stack : {-20, 10}) {
        c.Fill(static_cast<int>(m + stack * k), 16 * k, static_cast<int>(m + (stack + 9) * k), 112 * k, 0x8A3A2A);
        c.Ellipse(m + (stack + 10) * k, 10.0 * k, 9.0 * k, 5.0 * k, 0xB0A8A0);
      }
      break;
    case Landmark::kPalmTree:
      c.Line(m, 112.0 * k, m + 8.0 * k, 36.0 * k, 5.0 * k, 0x8A6A3A);
      // Five leaves from one crown at y = 36. Their ends lie at 32 in the middle, 38 next to it
      // and 44 outermost, so the outer leaves droop.
      for (int leaf = -2; leaf <= 2; ++leaf)
        c.Line(m + 8.0 * k, 36.0 * k, m + (8 + 18 * leaf) * k, (44 - 6 * (2 - std::abs(leaf))) * k, 4.0 * k, 0x2A8A3A);
      break;
    case Landmark::kChurchSpire:
      c.Fill(static_cast<int>(m - 8 * k), 54 * k, static_cast<int>(m + 8 * k), 112 * k, look.wall);
      c.Polygon({{m - 9.0 * k, 54.0 * k}, {m, 8.0 * k}, {m + 9.0 * k, 54.0 * k}}, look.roof);
      break;
    case Landmark::kNone:
      break;
  }
}

// A picture of a city: its sky, a skyline of its own buildings with windows,
// its street; the first photo shows the city's landmark.
void DrawPhoto(Canvas& c, int photo, int city, int k) {
  const CityLook& look = kCityLooks[city >= 0 && city < 11 ? city : 0];
  // Photo and city choose the number sequence, and the scale k plays no part in it. One stream
  // feeds the whole picture, so an added or dropped call of next changes what is drawn after it.
  unsigned seed = 77u + 31u * static_cast<unsigned>(photo) + 1009u * static_cast<unsigned>(city);
  const auto next = [&seed](int n) {
    seed = seed * 214013u + 2531011u;
    return static_cast<int>((seed >> 16) & 0x7FFF) % n;
  };
  // The sky in eight bands, its colour near the top, its light near the street.
  for (int band = 0; band < 8; ++band)
    c.Fill(0, k * 14 * band, c.width(), k * 14 * (band + 1), Mix(look.sky, look.sky_low, band / 7.0));
  c.Ellipse(k * (24 + next(80)), k * (20 + next(12)), 9 * k, 9 * k, 0xF8F0C0);
  // Painted after the sky and before the houses, so a house that reaches the landmark stands in
  // front of it.
  if (photo == 0) DrawLandmark(c, look.landmark, look, k);
  // On the first photo this skyline starts at 96, which leaves the middle free for the landmark;
  // the other photos are built up from edge to edge.
  for (int x = photo == 0 ? 96 : 0; x < kImageSize;) {
    // The lower limit of 1 keeps next from dividing by zero if a look had equal low and high.
    const int bw = 10 + next(16), top = look.low + next(std::max(1, look.high - look.low));
    const std::uint32_t wall = Mix(look.wall, 0x000000, next(5) * 0.06);
    if (look.roofs == Roof::kPalm) {
      c.Line(k * (x + bw / 2.0), k * 112.0, k * (x + bw / 2.0 + 3), k * (top - 14.0), 2.0 * k, 0x8A6A3A);
      c.Ellipse(k * (x + bw / 2.0 + 3), k * (top - 14.0), 7.0 * k, 4.0 * k, 0x2A8A3A);
    }
    c.Fill(k * x, k * top, k * (x + bw), k * 112, wall);
    DrawRoof(c, look.roofs, x, x + bw, top, look.roof, look.sky, k);
    // Rows of windows start 4 texels below the top and stop before 106, clear of the street. About
    // two in three come out in the lighter colour.
    for (int wy = top + 4; wy < 106; wy += 7)
      for (int wx = x + 2; wx + 3 < x + bw; wx += 5)
        c.Fill(k * wx, k * wy, k * (wx + 2), k * (wy + 3), next(3) ? 0xF0E090 : 0x303438);
    x += bw + next(3);
    if (photo == 0 && x > 110) break;
  }
  // The first photo's second group stands left of the landmark, with starts from 0 to 31. Its tops
  // lie between high - 11 and high, so these houses stay low.
  if (photo == 0)
    for (int x = 0; x < 32;) {
      const int bw = 8 + next(10), top = look.high - next(12);
      c.Fill(k * x, k * top, k * (x + bw), k * 112, look.wall);
      DrawRoof(c, look.roofs, x, x + bw, top, look.roof, look.sky, k);
      x += bw + 1;
    }
  // The sky's bands end here too (8 * 14 = 112), as do the walls and the landmarks' feet, so a new
  // ground line must be set in those places as well.
  c.Fill(0, k * 112, c.width(), c.height(), look.street);
  c.Fill(0, k * 119, c.width(), k * 121, 0xE8E8E8);
  c.Frame(0, 0, c.width(), c.height(), 2 * k, kInk);
}

// Indexed by deck, 0 or 1. MiddleFeatures uses these as well, for boards whose deck places are
// plain colour.
constexpr std::uint32_t kDeckInk[2] = {0xE07818, 0x2A7AB8};

// The emblem of the middle: a house on a round seal.
void DrawEmblem(Canvas& c, int k) {
  const double m = 64.0 * k;
  c.Fill(0, 0, c.width(), c.height(), kMiddle);
  c.Ellipse(m, m, 58.0 * k, 58.0 * k, 0x7A1E1E);
  c.Ellipse(m, m, 50.0 * k, 50.0 * k, 0xF2D68A);
  c.Polygon({{m, m - 34.0 * k}, {m + 34.0 * k, m - 4.0 * k}, {m - 34.0 * k, m - 4.0 * k}}, 0x7A1E1E);
  c.Fill(static_cast<int>(m - 24 * k), static_cast<int>(m - 4 * k), static_cast<int>(m + 24 * k),
         static_cast<int>(m + 30 * k), 0x7A1E1E);
  c.Fill(static_cast<int>(m - 7 * k), static_cast<int>(m + 8 * k), static_cast<int>(m + 7 * k),
         static_cast<int>(m + 30 * k), 0xF2D68A);
}

// A deck's place: a card back in the deck's colour with its mark, a
// question for the first deck, a chest's lid for the second.
void DrawDeck(Canvas& c, int deck, int k) {
  c.Fill(0, 0, c.width(), c.height(), kMiddle);
  const std::uint32_t ink = kDeckInk[deck];
  // The same 0.9 as in MiddleFeatures, so a drawn deck and a plain one have the same ground
  // colour.
  c.Fill(8 * k, 8 * k, 120 * k, 120 * k, Darker(ink, 0.9));
  c.Frame(8 * k, 8 * k, 120 * k, 120 * k, 4 * k, kInk);
  c.Frame(18 * k, 18 * k, 110 * k, 110 * k, 2 * k, 0xF2ECD8);
  if (deck == 0) {
    c.Line(44.0 * k, 46.0 * k, 64.0 * k, 30.0 * k, 10.0 * k, 0xF2ECD8);
    c.Line(64.0 * k, 30.0 * k, 84.0 * k, 46.0 * k, 10.0 * k, 0xF2ECD8);
    c.Line(84.0 * k, 46.0 * k, 64.0 * k, 70.0 * k, 10.0 * k, 0xF2ECD8);
    c.Line(64.0 * k, 70.0 * k, 64.0 * k, 82.0 * k, 10.0 * k, 0xF2ECD8);
    c.Ellipse(64.0 * k, 96.0 * k, 7.0 * k, 7.0 * k, 0xF2ECD8);
  } else {
    c.Fill(34 * k, 54 * k, 94 * k, 96 * k, 0x8A5A2A);
    c.Fill(34 * k, 40 * k, 94 * k, 56 * k, 0xA8743A);
    c.Frame(34 * k, 40 * k, 94 * k, 96 * k, 3 * k, kInk);
    c.Fill(58 * k, 52 * k, 70 * k, 64 * k, 0xF0C828);
  }
}

// The game's name over the title's tiles, read from side 0.
Canvas TitleStrip(TextPainter text, int k) {
  // All six tiles are painted as one strip, 768 by 128 texels at scale 1, so letters can cross the
  // tile borders. BoardPictures cuts it up afterwards.
  Canvas c(kTitleTiles * kImageSize * k, kImageSize * k, kMiddle);
  c.Fill(0, 16 * k, c.width(), 112 * k, 0x7A1E1E);
  c.Fill(0, 22 * k, c.width(), 106 * k, 0xF2D68A);
  if (text) text(c, 8 * k, 26 * k, c.width() - 8 * k, 104 * k, u"ESTATORY", 0x7A1E1E, 1.0, 60 * k);
  return c;
}

// Adds the grid of a picture's board rectangle: nu x nv cells, each corner's
// texel on whole texels of the frame, its board point placed to match.
void AddPicture(MeshWriter& w, const Placement& p, const ImageSlot& slot, const Frame& f, int nu, int nv) {
  // An image in the lower half of a page starts at v = 128. Limiting its texels to 127 makes the
  // largest v 128 + 127 = 255, still below 256.
  const int base_v = slot.y % 256, used = UsableHeight(slot);
  const auto v_of = [&](int texel) { return base_v + std::min(texel, used); };
  std::vector<int> us, vs;
  for (int i = 0; i <= nu; ++i) us.push_back(static_cast<int>(std::lround(f.x0 + (f.x1 - f.x0) * double(i) / nu)));
  for (int j = 0; j <= nv; ++j) vs.push_back(static_cast<int>(std::lround(f.y0 + (f.y1 - f.y0) * double(j) / nv)));
  const auto corner = [&](int i, int j) {
    // Fractions come from the rounded texels and not from i / nu, so the picture is not stretched
    // between cells. A frame from 1 to 22 cut in two has its middle at 11.5, rounded to 12, and
    // the board point moves to 11 / 21 of the width to match.
    const double fu = double(us[i] - f.x0) / (f.x1 - f.x0), fv = double(vs[j] - f.y0) / (f.y1 - f.y0);
    return At(p.ox + p.ux * fu + p.vx * fv, p.oz + p.uz * fu + p.vz * fv);
  };
  // slot.x counts in steps of two texels and starts anew every 64, so this is the image's offset
  // within its page. The slots in BoardImageSlots have x at multiples of 64, which makes it 0 for
  // them.
  const auto at = [&](int i, int j) { return TexturedCorner{corner(i, j), (slot.x % 64) * 2 + us[i], v_of(vs[j])}; };
  const std::uint16_t page = PageWord(slot.x, slot.y);
  // Corners go round each cell from the picture's top left, and the normal points straight up with
  // length 4096.
  for (int j = 0; j < nv; ++j)
    for (int i = 0; i < nu; ++i)
      AddTexturedQuad(w, {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)}, page, {0, 4096, 0});
}

void AddColourCell(MeshWriter& w, const Rect& r, std::uint32_t rgb) {
  AddFace(w, {At(r.x0, r.z0), At(r.x1, r.z0), At(r.x1, r.z1), At(r.x0, r.z1)}, {0, 4096, 0}, FromRgb(rgb));
}

// The slab under the board: its four outer walls and a rim.
void AddSlab(MeshWriter& w) {
  const double b = -kThickness;
  // The a points lie on the board's surface and the d points 4 units below, both numbered round
  // the board from (0, 0) by way of high x.
  const Vec3i a0 = At(0, 0), a1 = At(kSide, 0), a2 = At(kSide, kSide), a3 = At(0, kSide);
  const Vec3i d0 = At(0, 0, b), d1 = At(kSide, 0, b), d2 = At(kSide, kSide, b), d3 = At(0, kSide, b);
  AddFace(w, {a0, a1, d1, d0}, {0, 0, -4096}, FromRgb(kEdge));
  AddFace(w, {a1, a2, d2, d1}, {4096, 0, 0}, FromRgb(kEdge));
  AddFace(w, {a2, a3, d3, d2}, {0, 0, 4096}, FromRgb(kEdge));
  AddFace(w, {a3, a0, d0, d3}, {-4096, 0, 0}, FromRgb(kEdge));
  // This face covers the whole underside and looks down, unlike the walls above, whose normals
  // point outwards.
  AddFace(w, {d0, d1, d2, d3}, {0, -4096, 0}, FromRgb(kRim));
}

// The middle of the board in cells, with features (deck places, photos)
// cut in along their edges.
struct Feature {
  Rect r;
  // Read only when image is negative; picture features pass 0.
  std::uint32_t rgb;
  // Otherwise an index into the slots, equal to the picture's index in Contents.
  int image;  // -1: plain colour
};

void AddMiddle(MeshWriter& w, const std::vector<Feature>& features, const std::vector<ImageSlot>& slots) {
  const double lo = kDepth, hi = kSide - kDepth;
  // Cells of about a ninth of the middle for the lights, and the features'
  // edges; a ninth's line close to an edge adds only thin cells.
  std::vector<double> xs{lo, hi}, zs{lo, hi};
  // Both edges of each feature become grid lines across the whole middle, so no cell straddles a
  // feature's border.
  for (const Feature& f : features) xs.insert(xs.end(), {f.r.x0, f.r.x1}), zs.insert(zs.end(), {f.r.z0, f.r.z1});
  const double step = (hi - lo) / 9;
  for (auto* v : {&xs, &zs}) {
    // A copy, because lines are pushed into *v while this list is scanned. It also means that new
    // lines are measured against edges and not against each other.
    const std::vector<double> edges = *v;
    for (int k = 1; k < 9; ++k) {
      const double line = lo + step * k;
      // A line nearer than 0.4 of a step to an edge is left out, since that edge already divides
      // the cells there.
      if (std::none_of(edges.begin(), edges.end(), [&](double e) { return std::abs(e - line) < 0.4 * step; }))
        v->push_back(line);
    }
  }
  for (auto* v : {&xs, &zs}) {
    std::sort(v->begin(), v->end());
    // Drops lines within 0.05 units of the one before, as where two features share an edge. unique
    // compares neighbours, so the sort must come first.
    v->erase(std::unique(v->begin(), v->end(), [](double a, double b) { return std::abs(a - b) < 0.05; }), v->end());
  }
  for (std::size_t j = 0; j + 1 < zs.size(); ++j)
    for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
      const Rect cell{xs[i], zs[j], xs[i + 1], zs[j + 1]};
      // Cells are cut along the features' edges, so testing the centre is enough to tell whether a
      // cell belongs to one.
      const double cx = (cell.x0 + cell.x1) / 2, cz = (cell.z0 + cell.z1) / 2;
      const Feature* in = nullptr;
      // The search does not stop at the first hit: where features overlap, the last in the list
      // wins.
      for (const Feature& f : features)
        if (cx > f.r.x0 && cx < f.r.x1 && cz > f.r.z0 && cz < f.r.z1) in = &f;
      if (!in || in->image < 0) {
        AddColourCell(w, cell, in ? in->rgb : kMiddle);
        continue;
      }
      // A cell of a photo: its part of the picture, read from side 0.
      const ImageSlot& slot = slots[static_cast<std::size_t>(in->image)];
      const Rect& r = in->r;
      const int h = UsableHeight(slot);
      // Seen from side 0 the picture runs from z1 on its left to z0 on its right, so u is 0 at
      // r.z1 and 128 at r.z0. In the same way v grows from r.x1 down to r.x0.
      const auto u = [&](double z) { return static_cast<int>(std::lround((r.z1 - z) / (r.z1 - r.z0) * kImageSize)); };
      const auto v = [&](double x) { return static_cast<int>(std::lround((r.x1 - x) / (r.x1 - r.x0) * h)); };
      // One quad per cell, so its corners on the board are the cell's own and meet the neighbours
      // without a gap.
      AddPicture(w, Upright(cell, 0), slot, {0, u(cell.z1), v(cell.x1), u(cell.z0), v(cell.x0)}, 1, 1);
    }
}

}  // namespace

// Fills *board while reading and checks at the end that nothing is missing, so on false it may be
// partly filled. Square names and the city are not touched here.
bool ParseBoard(std::string_view text, BoardDescription* board, std::string* error) {
  std::istringstream in{std::string(text)};
  std::string line;
  int number = 0;
  // Bit n is set once group n has been read, and likewise for squares below. This catches both
  // repeats and gaps.
  unsigned groups = 0;
  std::uint64_t squares = 0;
  const auto fail = [&](const std::string& why) {
    if (error) *error = "board.tsv line " + std::to_string(number) + ": " + why;
    return false;
  };
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> f;
    std::istringstream fields(line);
    // getline yields no empty last field, so a line ending in a tab counts one field fewer than
    // its tabs suggest.
    for (std::string s; std::getline(fields, s, '\t');) f.push_back(s);
    // stoi and stoul throw both for text that is no number and for one too large for the type; the
    // handler gives the same message for both.
    try {
      if (f.size() == 3 && f[0] == "group") {
        const int n = std::stoi(f[1]);
        // The range is tested before the shift and the array index that depend on it.
        if (n < 0 || n > 7 || (groups >> n & 1) || f[2].size() != 6) return fail("a group is 0-7, once, with RRGGBB");
        board->group_colour[static_cast<std::size_t>(n)] = static_cast<std::uint32_t>(std::stoul(f[2], nullptr, 16));
        groups |= 1u << n;
      } else if (f.size() == 5 && f[0] == "square") {
        const int n = std::stoi(f[1]), group = std::stoi(f[3]), price = std::stoi(f[4]);
        static const char* kinds[] = {"corner", "lot", "railway", "utility", "deck1", "deck2", "tax"};
        if (n < 0 || n > 39 || (squares >> n & 1)) return fail("a square is 0-39, once");
        if (std::find(std::begin(kinds), std::end(kinds), f[2]) == std::end(kinds)) return fail("unknown kind " + f[2]);
        // Squares that are not lots must carry a negative group, such as -1. Drawing relies on
        // this rule when it looks up a lot's colour.
        if ((f[2] == "lot") != (group >= 0) || group > 7) return fail("lots and only lots have a group 0-7");
        if (price < 0 || price > 99999) return fail("price out of range");
        BoardSquare& s = board->squares[static_cast<std::size_t>(n)];
        s.kind = f[2], s.group = group, s.price = price;
        // Forty squares need more than 32 bits, so the one is widened before it is shifted.
        squares |= std::uint64_t{1} << n;
      } else {
        return fail("expected a group or a square line");
      }
    } catch (const std::exception&) {
      return fail("not a number");
    }
  }
  if (groups != 0xFF || squares != (std::uint64_t{1} << 40) - 1) return fail("every group and square must be given");
  return true;
}

// Slots stand in the order of Contents. y is 0 or 128, the upper or lower half of a page. mesh is
// used as an index unchecked, so the caller must keep it from 0 to kBoardMeshes - 1.
const std::vector<ImageSlot>& BoardImageSlots(int mesh) {
  static const std::vector<ImageSlot> slots[kBoardMeshes] = {
      {{512, 0},   {448, 0},   {128, 128}, {64, 128},  {0, 128},   {0, 0},     {192, 0},   {128, 0},
       {64, 0},    {640, 0},   {384, 0},   {320, 0},   {256, 0},   {448, 128}, {384, 128}, {320, 128},
       {256, 128}, {192, 128}, {576, 0},   {576, 128}, {512, 128}, {640, 128}},
      {{320, 0},
       {256, 0},
       {192, 0},
       {128, 0},
       {64, 0},
       {0, 0},
       {320, 128},
       {384, 128},
       {256, 128},
       {192, 128},
       {64, 128},
       {0, 128},
       {128, 128},
       {384, 0}},
      {{192, 0},
       {128, 0},
       {64, 0},
       {448, 0},
       {384, 0},
       {320, 0},
       {256, 0},
       {384, 128},
       {320, 128},
       {256, 128},
       {192, 128},
       {128, 128},
       {64, 128},
       {0, 128},
       {0, 0},
       {448, 128}},
      {{448, 0}, {320, 0}, {256, 0}, {192, 0}, {64, 0}, {0, 0}, {128, 0}, {384, 0}},
  };
  return slots[mesh];
}

// The meshes with photos are those MiddleFeatures treats as city boards; both test mesh < 2 and
// must agree.
int BoardPhotoCount(int mesh) { return mesh < 2 ? 6 : 0; }

// A city above 0 is shown by its first photo, the one with the landmark; otherwise the emblem is
// drawn. The size is fixed at scale 1.
Canvas BoardMiddlePicture(int city) {
  Canvas c(kImageSize, kImageSize, kMiddle);
  if (city > 0) DrawPhoto(c, 0, city, 1);
  else DrawEmblem(c, 1);
  return c;
}

int BoardPictureCount(int mesh) { return High(mesh) ? 3 : 4; }

// Paints a single picture from the same frames as BoardPictures, so the two match. A wrong mesh or
// picture number gives a blank card.
Canvas BoardSquaresPicture(int mesh, int picture, const BoardDescription& board, TextPainter text, int scale) {
  const int side = kImageSize * scale;
  Canvas canvas(side, side, kCard);
  if (mesh < 0 || mesh >= kBoardMeshes || scale < 1 || picture < 0 || picture >= BoardPictureCount(mesh)) return canvas;
  // Contents lists the photos first, so they are skipped: on mesh 0, picture 0 is entry 6.
  const Content c = Contents(mesh)[static_cast<std::size_t>(BoardPhotoCount(mesh) + picture)];
  for (const Frame& f : c.frames) DrawSquare(canvas, f, scale, board, text);
  return canvas;
}

// Returns one canvas per entry of Contents, in that order, or an empty list for a wrong mesh or
// scale.
std::vector<Canvas> BoardPictures(int mesh, const BoardDescription& board, TextPainter text, int scale) {
  std::vector<Canvas> out;
  if (mesh < 0 || mesh >= kBoardMeshes || scale < 1) return out;
  const int side = kImageSize * scale;
  std::unique_ptr<Canvas> title;
  for (const Content& c : Contents(mesh)) {
    // The card colour stays visible where frames leave texels bare, as in the side margins of the
    // square pictures.
    Canvas canvas(side, side, kCard);
    switch (c.kind) {
      case Content::kPhoto:
        DrawPhoto(canvas, c.index, board.city, scale);
        break;
      case Content::kEmblem:
        DrawEmblem(canvas, scale);
        break;
      case Content::kDeck:
        DrawDeck(canvas, c.index, scale);
        break;
      case Content::kTitle:
        // The strip is painted at the first title tile and kept for the rest; meshes without a
        // title never make it.
        if (!title) title = std::make_unique<Canvas>(TitleStrip(text, scale));
        // Tile i takes the columns from i * side on; at scale 1, tile 2 starts at column 256.
        for (int y = 0; y < side; ++y)
          for (int x = 0; x < side; ++x) canvas.Set(x, y, title->At(c.index * side + x, y));
        break;
      case Content::kSquares:
        for (const Frame& f : c.frames) DrawSquare(canvas, f, scale, board, text);
        break;
    }
    out.push_back(std::move(canvas));
  }
  return out;
}

namespace {

// Where the middle's pictures lie: the photos of a city, and on a high mesh
// the emblem, the deck places and the title (tiles from the left as read
// from side 0); a classic medium mesh has its deck places in plain colour.
std::vector<Feature> MiddleFeatures(int mesh, const std::vector<Content>& contents) {
  std::vector<Feature> features;
  const double m = kSide / 2;
  const bool city = mesh < 2;
  // Two places of 80 by 80 units, mirrored across the board's diagonal; with m = 243 the first
  // spans x 133 to 213 and z 273 to 353.
  const Rect decks[2] = {{m - 110, m + 30, m - 30, m + 110}, {m + 30, m - 110, m + 110, m - 30}};
  for (std::size_t i = 0; i < contents.size(); ++i) {
    const Content& c = contents[i];
    const int image = static_cast<int>(i);
    switch (c.kind) {
      case Content::kPhoto: {
        // Three columns in two rows. Column 0 lies at high z and row 0 at high x, the left and the
        // top as read from side 0.
        const int col = c.index % 3, row = c.index / 3;
        // What three photos leave of the middle's width is shared by four equal gaps, two outside
        // and two between.
        const double size = 84, gap = (kSide - 2 * kDepth - 3 * size) / 4;
        const double z1 = kSide - kDepth - gap - col * (size + gap), x1 = kSide - kDepth - 40 - row * (size + 30);
        features.push_back({{x1 - size, z1 - size, x1, z1}, 0, image});
        break;
      }
      case Content::kEmblem:
        features.push_back({city ? Rect{72, 218, 122, 268} : Rect{80, 220, 126, 266}, 0, image});
        break;
      case Content::kDeck:
        features.push_back(
            {city ? (c.index ? Rect{72, 108, 122, 158} : Rect{72, 328, 122, 378}) : decks[c.index], 0, image});
        break;
      case Content::kTitle: {
        // Tile 0 covers z from 333 to 378 and tile 5 from 108 to 153, so the tiles meet without
        // gaps. On a city board the deck places end at the same 378 and 108.
        const double x0 = city ? 130 : 220, z1 = 378 - 45.0 * c.index;
        features.push_back({{x0, z1 - 45, x0 + 46, z1}, 0, image});
        break;
      }
      case Content::kSquares:
        break;
    }
  }
  // Only a mesh with neither photos nor high detail, mesh 3, gets here. Mesh 1 has photos, so its
  // list is not empty and it shows no deck places.
  if (features.empty())
    for (int d = 0; d < 2; ++d) features.push_back({decks[d], Darker(kDeckInk[d], 0.9), -1});
  return features;
}

}  // namespace

bool BoardModel(int mesh, const BoardDescription& board, TextPainter text, Bytes* out, std::string* error) {
  if (mesh < 0 || mesh >= kBoardMeshes) {
    if (error) *error = "no such board mesh";
    return false;
  }
  const std::vector<ImageSlot>& slots = BoardImageSlots(mesh);
  const std::vector<Content> contents = Contents(mesh);
  // The loop below pairs slots, pictures and contents by index, so differing counts would read
  // past an end or leave out images.
  if (contents.size() != slots.size()) {
    if (error) *error = "board images do not fill the layout";
    return false;
  }
  MeshWriter w;
  w.TurnToOwnImages(true);  // images of a page meet at v = 128
  // Painted at scale 1 because the slots and frames count unscaled texels.
  const std::vector<Canvas> pictures = BoardPictures(mesh, board, text, 1);
  for (std::size_t i = 0; i < slots.size(); ++i) {
    w.AddImage(pictures[i].ToImage(slots[i].x, slots[i].y));
    // Images without frames add no quads here; AddMiddle places them through their features.
    for (const Frame& f : contents[i].frames) {
      // Corners get 3 by 3 cells. Other squares get 2 along the side and, counted from the inner
      // edge out, 3 on a high mesh or 2 on a medium one.
      const bool corner = f.square % 10 == 0;
      AddPicture(w, Upright(BoardSquareRect(f.square), f.square / 10), slots[i], f, corner ? 3 : 2,
                 corner || High(mesh) ? 3 : 2);
    }
  }
  AddMiddle(w, MiddleFeatures(mesh, contents), slots);
  AddSlab(w);
  return w.Write(out, error);
}

}  // namespace meshwriter
