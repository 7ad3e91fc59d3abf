#include "tools/datamaker/AuctionPictures.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "TrevLib/L_Types.h"
#include "tools/datamaker/BarPictures.h"
#include "tools/meshwriter/Canvas.h"
#include "tools/datawriter/ChunkWriter.h"
#include "tools/meshwriter/Models.h"
#include "tools/datamaker/TextPicture.h"

namespace datawriter {
namespace {

namespace cw = chunkwriter;
using meshwriter::Canvas;
constexpr std::uint32_t kKey = kPictureKey;

constexpr std::uint32_t kSlateTop = 0x2C3442, kSlateBottom = 0x141920, kBrass = 0xD8A838, kBrassDark = 0x7A5A14;
constexpr std::uint32_t kIvory = 0xFFF6DC, kInk = 0x1A1A1A;
constexpr std::uint32_t kWallTop = 0x5A2420, kWallBottom = 0x2A0E0C, kPanel = 0x6A3028, kWood = 0x8A5A2A,
                        kWoodDark = 0x5A3414, kWoodLight = 0xB07A40;

Item Picture(const IndexedPicture& p, int x = 0, int y = 0) { return Item{LE_DATA_DataUAP, UapPicture(p, 0, 0, x, y)}; }

// ---- The hall and the strip ----
IndexedPicture Hall() {
  Canvas c(800, 450, kWallBottom);
  ShadeBox(c, 0, 0, 800, 450, kWallTop, kWallBottom, 0);
  // Wall panels between pilasters, and the floor.
  for (int x = 250; x < 800; x += 140) {
    c.Frame(x + 12, 40, x + 128, 330, 3, kPanel);
    c.Fill(x, 20, x + 8, 380, kWoodDark);
  }
  c.Fill(0, 380, 800, 450, kWoodDark);
  for (int x = 0; x < 800; x += 40) c.Line(x, 380, x - 60, 450, 1, kWood);
  c.Fill(0, 378, 800, 381, kBrassDark);
  // A frame for the current bid, under the lot's picture.
  ShadeBox(c, 14, 274, 212, 62, kBrass, kBrassDark, 6);
  ShadeBox(c, 18, 278, 204, 54, kSlateTop, kSlateBottom, 4);
  IndexedPicture p = KeyedPicture(c);
  // The hall's sign above the rostrum.
  FitBoxText(&p, 400, 8, 340, 44, u"AUCTION", 30, kBrass);
  return p;
}

IndexedPicture Strip() {
  Canvas c(800, 150, kSlateBottom);
  ShadeBox(c, 0, 0, 800, 150, kSlateTop, kSlateBottom, 0);
  c.Fill(0, 0, 800, 3, kBrass);
  c.Fill(0, 3, 800, 4, kBrassDark);
  return KeyedPicture(c);
}

// ---- A seat's plates ----
constexpr int kPlateH = 90;
IndexedPicture ColourPlate(std::uint32_t seat_rgb, int w) {
  Canvas c(w, kPlateH, kKey);
  ShadeBox(c, 0, 0, w, kPlateH, kBrass, kBrassDark, 8);
  ShadeBox(c, 2, 2, w - 4, kPlateH - 4, MixRgb(seat_rgb, 0xFFFFFF, 1, 4), MixRgb(seat_rgb, 0, 1, 3), 7);
  // Ivory panels for the name (at 10 of the plate) and the cash left (at 55).
  const int pw = std::min(134, w - 8), px = (w - pw) / 2;
  ShadeBox(c, px, 7, pw, 18, kIvory, 0xE8DCC0, 4);
  ShadeBox(c, px, 57, pw, 24, kIvory, 0xE8DCC0, 4);
  return KeyedPicture(c);
}

IndexedPicture BidFrame() {
  Canvas c(110, 27, kKey);
  ShadeBox(c, 0, 0, 110, 27, kBrass, kBrassDark, 5);
  ShadeBox(c, 2, 2, 106, 23, kSlateTop, kSlateBottom, 4);
  return KeyedPicture(c);
}

IndexedPicture BidStrip() {
  static const char16_t* const kSteps[7] = {u"500", u"100", u"50", u"20", u"10", u"5", u"1"};
  Canvas c(kBidStripW, kBidStripH, kKey);
  ShadeBox(c, 0, 2, kBidStripW, kBidStripH - 2, kBrassDark, 0x4A3608, 4);
  for (int j = 0; j < 7; ++j) {
    const int x = kBidButtonX + kBidButtonW * j;
    ShadeBox(c, x, kBidButtonTop, kBidButtonW - 1, kBidButtonBottom - kBidButtonTop, 0x4FB56A, 0x1C6E34, 3);
  }
  IndexedPicture p = KeyedPicture(c);
  // "+" over the step, the step's digits squeezed to the button's width.
  const TextStyle style{"Arial", kSmallestScreenPoints, true}, digits{"Arial", kSmallestScreenPoints, false};
  const std::uint8_t ink = AddColour(&p, kIvory);
  for (int j = 0; j < 7; ++j) {
    const int x = kBidButtonX + kBidButtonW * j, w = kBidButtonW - 1, half = (kBidButtonBottom - kBidButtonTop) / 2;
    DrawText(&p, {x, kBidButtonTop + 2, w, half - 1, TextAlign::Centre}, u"+", style, ink);
    DrawCondensedLine(&p, {x, kBidButtonTop + half, w, half - 1, TextAlign::Centre}, kSteps[j], digits, ink);
  }
  return p;
}

// ---- The house and the hotel up for auction ----
IndexedPicture BuildingCard(bool hotel) {
  Canvas c(200, 230, kKey);
  ShadeBox(c, 0, 0, 200, 230, 0xF4EEDC, 0xE4D8BC, 6);
  c.Frame(0, 0, 200, 230, 2, 0x3A3A3A);
  const std::uint32_t body = hotel ? 0xC8302C : 0x2E9A46, roof = hotel ? 0x8A1A18 : 0x1C6A2C;
  const double cx = 100, base = 190, w = hotel ? 120 : 80, h = hotel ? 70 : 60;
  c.Fill(static_cast<int>(cx - w / 2), static_cast<int>(base - h), static_cast<int>(cx + w / 2), static_cast<int>(base),
         body);
  c.Polygon({{cx - w / 2 - 8, base - h}, {cx + w / 2 + 8, base - h}, {cx, base - h - (hotel ? 36 : 44)}}, roof);
  const int windows = hotel ? 4 : 2;
  for (int i = 0; i < windows; ++i) {
    const int wx = static_cast<int>(cx - w / 2 + 10 + i * (w - 20) / windows);
    c.Fill(wx, static_cast<int>(base - h + 12), wx + 12, static_cast<int>(base - h + 26), 0xFFE890);
  }
  c.Fill(static_cast<int>(cx - 8), static_cast<int>(base - 24), static_cast<int>(cx + 8), static_cast<int>(base),
         0x5A3414);
  c.Fill(20, static_cast<int>(base), 180, static_cast<int>(base) + 4, 0x6A6A6A);
  IndexedPicture p = KeyedPicture(c);
  FitBoxText(&p, 10, 10, 180, 40, hotel ? u"A Hotel" : u"A House", 22, kInk);
  FitBoxText(&p, 10, 198, 180, 26, u"for auction", 14, kInk, false);
  return p;
}

// ---- The auctioneer ----
enum Arm { kArmRest, kArmRaised, kArmStruck, kArmPoint, kArmWide, kArmPoses };
constexpr int kFigureX = 540, kFigureY = 150, kFigureW = 230, kFigureH = 300;
constexpr std::uint32_t kSkin = 0xE8B890, kSkinDark = 0xB8845C, kHair = 0x6A6A6E, kSuit = 0x262A36,
                        kSuitLight = 0x3A4052, kShirt = 0xF4F4F0, kTie = 0xB02030, kGavel = 0x7A4A20,
                        kGavelHead = 0x5A3010;

// Pose n: the gavel arm's and the other arm's pose, and the mouth open.
struct Pose {
  Arm gavel, other;
  bool talking;
};
constexpr Pose kPoses[kAuctioneerPoses] = {
    {kArmRest, kArmRest, false},   {kArmRest, kArmRest, true},     // 0, 1 standing
    {kArmRaised, kArmRest, false}, {kArmRaised, kArmRest, true},   // 2, 3 gavel up
    {kArmStruck, kArmRest, false}, {kArmStruck, kArmRest, true},   // 4, 5 gavel down
    {kArmRest, kArmPoint, false},  {kArmRest, kArmPoint, true},    // 6, 7 pointing at a bidder
    {kArmWide, kArmWide, false},   {kArmWide, kArmWide, true},     // 8, 9 welcoming
    {kArmRaised, kArmPoint, true}, {kArmStruck, kArmPoint, true},  // 10, 11 pointing, gavel up and down
};

void Hand(Canvas& c, double x0, double y0, double x1, double y1) {
  c.Line(x0, y0, x1, y1, 15, kSuit);
  c.Line(x0, y0, x1, y1, 9, kSuitLight);
  c.Ellipse(x1, y1, 8, 8, kSkin);
}

IndexedPicture AuctioneerPicture(const Pose& pose) {
  Canvas c(kFigureW, kFigureH, kKey);
  const double cx = 115;
  // Body: shoulders, jacket, shirt front and bow tie.
  c.Polygon({{cx - 45, 118}, {cx + 45, 118}, {cx + 55, 250}, {cx - 55, 250}}, kSuit);
  c.Polygon({{cx - 14, 118}, {cx + 14, 118}, {cx, 170}}, kShirt);
  c.Polygon({{cx - 12, 116}, {cx, 122}, {cx - 12, 128}}, kTie);
  c.Polygon({{cx + 12, 116}, {cx, 122}, {cx + 12, 128}}, kTie);
  c.Ellipse(cx, 122, 3, 3, kTie);
  c.Fill(static_cast<int>(cx - 7), 98, static_cast<int>(cx + 7), 118, kSkinDark);
  // Head: face, ears, hair and moustache, eyes, mouth.
  c.Ellipse(cx, 72, 28, 33, kSkin);
  c.Ellipse(cx - 28, 74, 5, 8, kSkinDark);
  c.Ellipse(cx + 28, 74, 5, 8, kSkinDark);
  c.Polygon({{cx - 29, 62}, {cx - 24, 40}, {cx - 12, 44}, {cx - 26, 72}}, kHair);
  c.Polygon({{cx + 29, 62}, {cx + 24, 40}, {cx + 12, 44}, {cx + 26, 72}}, kHair);
  c.Ellipse(cx - 10, 68, 3, 3, kInk);
  c.Ellipse(cx + 10, 68, 3, 3, kInk);
  c.Line(cx - 16, 60, cx - 5, 58, 2, kHair);
  c.Line(cx + 5, 58, cx + 16, 60, 2, kHair);
  c.Polygon({{cx - 14, 88}, {cx, 84}, {cx + 14, 88}, {cx, 91}}, kHair);
  if (pose.talking) c.Ellipse(cx, 96, 7, 5, 0x6A1A1A);
  else c.Line(cx - 6, 96, cx + 6, 96, 2, 0x8A3A2A);
  // The rostrum in front.
  c.Polygon({{10, 185}, {220, 185}, {205, 300}, {25, 300}}, kWood);
  c.Fill(0, 176, 230, 188, kWoodLight);
  c.Fill(0, 188, 230, 191, kWoodDark);
  c.Frame(45, 205, 185, 285, 3, kWoodDark);
  c.Fill(85, 228, 145, 250, kBrass);
  c.Frame(85, 228, 145, 250, 1, kBrassDark);
  // The other arm (on the left).
  switch (pose.other) {
    case kArmPoint:
      Hand(c, cx - 42, 130, 8, 112);
      break;
    case kArmWide:
      Hand(c, cx - 42, 130, 20, 86);
      break;
    default:
      Hand(c, cx - 42, 130, cx - 50, 178);
      break;
  }
  // The gavel arm (on the right), the gavel in its hand.
  double hx = cx + 52, hy = 178, gx = 0, gy = -1;  // the hand, and where the handle points
  switch (pose.gavel) {
    case kArmRaised:
      hx = cx + 70;
      hy = 52;
      gx = -0.5;
      gy = -0.85;
      break;
    case kArmStruck:
      hx = cx + 78;
      hy = 160;
      gx = 0.95;
      gy = 0.3;
      break;
    case kArmWide:
      hx = 212;
      hy = 86;
      gx = 0.2;
      gy = -1;
      break;
    default:
      hx = cx + 60;
      hy = 176;
      gx = 1;
      gy = 0;
      break;
  }
  Hand(c, cx + 42, 130, hx, hy);
  const double ex = hx + gx * 30, ey = hy + gy * 30;
  c.Line(hx, hy, ex, ey, 4, kGavel);
  c.Line(ex - gy * 13, ey + gx * 13, ex + gy * 13, ey - gx * 13, 11, kGavelHead);
  if (pose.gavel == kArmStruck) {
    // The knock on the rostrum.
    c.Line(ex + 10, ey + 2, ex + 20, ey - 8, 2, kIvory);
    c.Line(ex + 12, ey + 8, ex + 24, ey + 6, 2, kIvory);
  }
  return KeyedPicture(c);
}

std::uint32_t PoseId(int n) { return kAuctioneerPictureIds + static_cast<std::uint32_t>(n); }

// Poses one after another, each for its ticks; the sequence holds its last pose and ends.
Bytes Poses(const std::vector<std::pair<int, int>>& poses) {
  std::vector<SequenceFrame> frames;
  std::int32_t t = 0;
  for (const auto& [pose, ticks] : poses) {
    frames.push_back({PoseId(pose), t, ticks});
    t += ticks;
  }
  frames.back().ticks = 0;
  return PictureSequence(frames, t, 2);
}

// Talking: the mouth opening and closing over a pose pair (closed, open).
std::vector<std::pair<int, int>> Talk(int closed, int times) {
  std::vector<std::pair<int, int>> out;
  for (int i = 0; i < times; ++i) {
    out.push_back({closed + 1, 8});
    out.push_back({closed, 6});
  }
  return out;
}

std::vector<std::pair<int, int>> operator+(std::vector<std::pair<int, int>> a,
                                           const std::vector<std::pair<int, int>>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Bytes AuctioneerSequence(std::uint32_t id) {
  switch (id) {
    // Opening 1: welcoming the room.
    case 0x3000E:
      return Poses(Talk(8, 6) + Talk(0, 1));
    case 0x30017:
      return Poses(Talk(0, 2) + Talk(8, 4) + Talk(0, 1));
    case 0x30018:
      return Poses(Talk(8, 3) + Talk(0, 3));
    // Opening 2: asking who starts, pointing round the room.
    case 0x3000F:
      return Poses(Talk(6, 4) + Talk(0, 2));
    case 0x30019:
      return Poses(Talk(0, 2) + Talk(6, 4));
    case 0x3001A:
      return Poses(Talk(6, 3) + Talk(8, 2) + Talk(0, 1));
    // Opening 3: the bidding opens with the gavel.
    case 0x3001B:
      return Poses(Talk(0, 3) + Talk(2, 2) + std::vector<std::pair<int, int>>{{4, 10}, {0, 8}});
    case 0x3001C:
      return Poses(Talk(2, 3) + std::vector<std::pair<int, int>>{{4, 10}, {0, 6}} + Talk(0, 1));
    case 0x30010:
      return Poses(Talk(6, 2) + Talk(2, 2) + std::vector<std::pair<int, int>>{{4, 10}, {0, 8}});
    // A bid: pointing at the bidder.
    case 0x30011:
      return Poses(Talk(6, 3) + std::vector<std::pair<int, int>>{{6, 10}, {0, 6}});
    // Going once, going twice: the gavel raised, then a knock, twice.
    case 0x30012:
      return Poses(Talk(2, 3) + std::vector<std::pair<int, int>>{{4, 8}, {0, 8}});
    case 0x30013:
      return Poses(Talk(2, 2) + std::vector<std::pair<int, int>>{{4, 8}, {2, 8}, {4, 8}, {0, 8}});
    // Closing: the gavel held high.
    case 0x30014:
      return Poses(Talk(2, 4) + std::vector<std::pair<int, int>>{{2, 16}});
    // Sold: the knock, then pointing at the buyer or welcoming.
    case 0x30015:
      return Poses(std::vector<std::pair<int, int>>{{4, 12}} + Talk(10, 1) + Talk(6, 3) + Talk(0, 1));
    case 0x3001D:
      return Poses(std::vector<std::pair<int, int>>{{4, 12}, {2, 6}, {4, 12}} + Talk(8, 3));
    case 0x3001E:
      return Poses(std::vector<std::pair<int, int>>{{11, 12}} + Talk(6, 4) + Talk(0, 1));
    default:
      return {};
  }
}

// A picture shown for ever, moved by an offset from where it is started
// (a bitmap started alone ignores its picture's offset).
Bytes OffsetPicture(std::uint32_t picture, int x, int y) {
  cw::Timing whole;
  whole.parent_clock = true;
  cw::Chunk grouping = cw::Grouping(whole);
  grouping.Add(cw::Dimension(2));
  cw::Timing t;
  t.parent_clock = true;
  t.absolute_ids = true;
  grouping.Add(cw::Bitmap(t, picture).Add(cw::Offset2D(x, y)));
  return grouping.Encode();
}

// The auction tokens by data ID: the screen's table (token 0 at 0x30004, ...).
constexpr std::uint32_t kTokenIds[meshwriter::kTokens] = {0x30004, 0x30005, 0x30006, 0x3000A, 0x30008, 0x30007,
                                                          0x30003, 0x3000C, 0x30009, 0x3000D, 0x3000B};

}  // namespace

bool AuctionItem(std::uint32_t id, Item* out, std::string* error) {
  *error = "not an auction picture or sequence";
  if (id >= kAuctioneerPictureIds && id < kAuctioneerPictureIds + kAuctioneerPoses) {
    *out = Picture(AuctioneerPicture(kPoses[id - kAuctioneerPictureIds]), kFigureX, kFigureY);
    return true;
  }
  if ((id >= 0x3000E && id <= 0x30015) || (id >= 0x30017 && id <= 0x3001E)) {
    *out = Item{LE_DATA_DataChunky, AuctioneerSequence(id)};
    return true;
  }
  if (id >= kAuctionTokenPictureIds && id < kAuctionTokenPictureIds + meshwriter::kTokens) {
    *out = Picture(BarTokenPicture(static_cast<int>(id - kAuctionTokenPictureIds)));
    return true;
  }
  for (int t = 0; t < meshwriter::kTokens; ++t)
    if (kTokenIds[t] == id) {
      // Centred on the place it is started at, between the name and the cash.
      *out = Item{LE_DATA_DataChunky, OffsetPicture(kAuctionTokenPictureIds + static_cast<std::uint32_t>(t), -20, -24)};
      return true;
    }
  if (id >= 0x30370 && id <= 0x3037B) {
    const int n = static_cast<int>(id - 0x30370);
    *out = Picture(ColourPlate(meshwriter::kPlayerColours[n % 6], n < 6 ? 200 : 134));
    return true;
  }
  switch (id) {
    case 0x30000:
      *out = Picture(Hall());
      return true;
    case 0x3036F:
      *out = Picture(Strip());
      return true;
    case 0x30383:
      *out = Picture(BidStrip());
      return true;
    case 0x30384:
      *out = Picture(BidFrame());
      return true;
    case 0x5090C:
      *out = Picture(BuildingCard(false));
      return true;
    case 0x5090D:
      *out = Picture(BuildingCard(true));
      return true;
    default:
      return false;
  }
}

}  // namespace datawriter
