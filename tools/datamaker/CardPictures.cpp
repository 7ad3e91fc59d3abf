#include "tools/datamaker/CardPictures.h"

#include <algorithm>
#include <cmath>

#include "TrevLib/L_Types.h"
#include "game/board/BoardGeometry.h"
#include "tools/datawriter/ChunkWriter.h"
#include "tools/datamaker/TextPicture.h"

namespace datawriter {
namespace {

namespace cw = chunkwriter;

constexpr std::uint32_t kDeckInk[2] = {0xE07818, 0x2A7AB8};
constexpr std::uint32_t kCardPaper = 0xFCF7E8, kInk = 0x1A1A1A, kLight = 0xFFF6DC;
// The decks' names: the names of their squares on the classic board.
constexpr std::uint32_t kDeckNameText[2] = {1008, 1003};
// Card 5 pays the bank's 50, card 71 its 200.
constexpr std::uint32_t kPayoutCardIds[2] = {0x50818, 0x508F1};
constexpr int kPayoutCards[2] = {4, 22};

// The two deck places in the board's middle (board units) and the 3D view's
// field of view, for where a preset shows a deck on the 800 x 450 view.
constexpr float kDeckPlace[2][2] = {{BOARD_SIDE / 2 - 70, BOARD_SIDE / 2 + 70},
                                    {BOARD_SIDE / 2 + 70, BOARD_SIDE / 2 - 70}};
constexpr double kFieldOfView = BOARD_PI / 4;
constexpr int kViewWidth = 800, kViewHeight = 450;
// How far a held card is raised.
constexpr int kHeldRise = 10;

int DeckOf(int n) { return n < 16 ? 0 : 1; }

std::u16string TextOf(const TextTable& texts, std::uint32_t number) {
  const auto found = texts.find(number);
  return found == texts.end() ? std::u16string() : found->second;
}

struct Vec {
  double x, y, z;
};
Vec Sub(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec Cross(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
Vec Unit(Vec a) {
  const double l = std::sqrt(Dot(a, a));
  return l > 0 ? Vec{a.x / l, a.y / l, a.z / l} : a;
}

// Where preset p shows deck d, kept inside the view; the middle of the
// view's bottom edge when the deck lies behind the camera.
void DeckOnView(int preset, int deck, int* x, int* y) {
  const CameraPreset& c = camera_presets[preset];
  const Vec eye{c.eye.x, c.eye.y, c.eye.z}, dir = Unit({c.direction.x, c.direction.y, c.direction.z});
  const Vec right = Unit(Cross({c.up.x, c.up.y, c.up.z}, dir)), up = Cross(dir, right);
  const Vec v = Sub({kDeckPlace[deck][0], 0, kDeckPlace[deck][1]}, eye);
  const double depth = Dot(v, dir);
  if (depth <= 1) {
    *x = kViewWidth / 2, *y = kViewHeight;
    return;
  }
  const double focal = kViewWidth / 2 / std::tan(kFieldOfView / 2);
  *x = std::clamp(static_cast<int>(std::lround(kViewWidth / 2 + focal * Dot(v, right) / depth)), 0, kViewWidth);
  *y = std::clamp(static_cast<int>(std::lround(kViewHeight / 2 - focal * Dot(v, up) / depth)), 0, kViewHeight);
}

IndexedPicture Blank() { return PlainPicture(kCardWidth, kCardHeight, kCardPaper); }

// The card's corners cut off, transparent.
void CutCorners(IndexedPicture* p) {
  for (int y = 0; y < kCardHeight; ++y)
    for (int x = 0; x < kCardWidth; ++x)
      if (std::min(x, kCardWidth - 1 - x) + std::min(y, kCardHeight - 1 - y) < 4)
        p->indices[static_cast<std::size_t>(y) * kCardWidth + x] = 0;
}

}  // namespace

IndexedPicture CardBackPicture(int deck, const TextTable& texts) {
  deck = deck == 0 ? 0 : 1;
  IndexedPicture p = Blank();
  const std::uint8_t ink = AddColour(&p, kDeckInk[deck]), light = AddColour(&p, kLight);
  FillRect(&p, 4, 4, kCardWidth - 8, kCardHeight - 8, ink);
  FrameRect(&p, 10, 10, kCardWidth - 20, kCardHeight - 20, 2, light);
  if (deck == 0) {
    DrawText(&p, {10, 18, kCardWidth - 20, 80, TextAlign::Centre}, u"?", {"Arial", 40, true}, light);
  } else {
    // A house: a roof of narrowing rows over a walled body with a door.
    for (int row = 0; row < 24; ++row) FillRect(&p, kCardWidth / 2 - 2 - row * 3 / 2, 30 + row, 4 + row * 3, 1, light);
    FillRect(&p, kCardWidth / 2 - 26, 54, 52, 34, light);
    FillRect(&p, kCardWidth / 2 - 7, 68, 14, 20, ink);
  }
  DrawText(&p, {14, 98, kCardWidth - 28, 36, TextAlign::Centre}, TextOf(texts, kDeckNameText[deck]),
           {"Arial", 14, true}, light);
  CutCorners(&p);
  return p;
}

namespace {

// The sequence's frames: the picture with its middle at (x, y), scaled.
struct Frame {
  int ticks;
  double x, y, scale_x, scale_y;
  std::uint32_t picture;
};

// A 2D sequence of frames in turn; the last never ends, so a held sequence
// keeps showing it.
Bytes Sequence(const std::vector<Frame>& frames) {
  cw::Timing whole;
  for (const Frame& f : frames) whole.end += f.ticks;
  whole.end_mode = 2;
  whole.parent_clock = true;
  cw::Chunk grouping = cw::Grouping(whole);
  grouping.Add(cw::Dimension(2));
  int start = 0;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const Frame& f = frames[i];
    cw::Timing shown;
    shown.start = start;
    shown.end = i + 1 == frames.size() ? 0 : f.ticks;
    shown.parent_clock = true;
    shown.absolute_ids = true;
    grouping.Add(cw::Bitmap(shown, f.picture)
                     .Add(cw::Transform2D(static_cast<std::int32_t>(std::lround(f.x)),
                                          static_cast<std::int32_t>(std::lround(f.y)), kCardWidth / 2, kCardHeight / 2,
                                          static_cast<float>(f.scale_x), static_cast<float>(f.scale_y), 0)));
    start += f.ticks;
  }
  return grouping.Encode();
}

// Frames from one place and size to another, eased out; `lift` raises the
// middle of the path.
std::vector<Frame> Move(int count, int ticks, double x0, double y0, double s0, double x1, double y1, double s1,
                        double lift, std::uint32_t picture) {
  std::vector<Frame> frames;
  for (int i = 1; i <= count; ++i) {
    const double t = static_cast<double>(i) / count, e = 1 - (1 - t) * (1 - t);
    const double s = s0 + (s1 - s0) * e;
    frames.push_back({ticks, x0 + (x1 - x0) * e, y0 + (y1 - y0) * e - lift * std::sin(BOARD_PI * t), s, s, picture});
  }
  return frames;
}

Bytes OpeningSequence(int deck, int preset) {
  int x = 0, y = 0;
  DeckOnView(preset, deck, &x, &y);
  std::vector<Frame> frames{{3, static_cast<double>(x), static_cast<double>(y), 0.2, 0.2, kCardBackIds + deck}};
  for (const Frame& f : Move(9, 3, x, y, 0.2, kCardCentreX, kCardCentreY, 1.0, 60, kCardBackIds + deck))
    frames.push_back(f);
  return Sequence(frames);
}

Bytes StepSequence(int n, CardStep step) {
  const std::uint32_t face = kCardFaceIds + static_cast<std::uint32_t>(n), back = kCardBackIds + DeckOf(n);
  constexpr double cx = kCardCentreX, cy = kCardCentreY;
  std::vector<Frame> frames;
  switch (step) {
    case CardStep::TurnOver:
      // Narrowing on its back, widening on its face.
      for (int i = 1; i <= 4; ++i) frames.push_back({2, cx, cy, 1 - 0.24 * i, 1 + 0.03 * i, back});
      for (int i = 3; i >= 0; --i) frames.push_back({2, cx, cy, 1 - 0.24 * i, 1 + 0.03 * i, face});
      break;
    case CardStep::Shown:
      // A little jump, then still at its own size while its text is read out.
      frames = Move(3, 2, cx, cy, 1.0, cx, cy, 1.06, 0, face);
      for (const Frame& f : Move(3, 2, cx, cy, 1.06, cx, cy, 1.0, 0, face)) frames.push_back(f);
      frames.push_back({60, cx, cy, 1.0, 1.0, face});
      break;
    case CardStep::Held:
      frames = Move(5, 2, cx, cy, 1.0, cx, cy - kHeldRise, 1.0, 0, face);
      break;
    case CardStep::Away:
      frames = Move(8, 2, cx, cy - kHeldRise, 1.0, cx + 340, cy - 150, 0.2, 0, face);
      break;
  }
  return Sequence(frames);
}

}  // namespace

int CardIdOf(int n) { return n < 16 ? n + 1 : n + 49; }

std::uint32_t CardStepId(int n, CardStep step) {
  static constexpr int kDeckOffsets[2][4] = {{56, 24, 40, 72}, {89, -8, 73, 105}};
  return static_cast<std::uint32_t>(0x50000 + n + kDeckOffsets[DeckOf(n)][static_cast<int>(step)]);
}

IndexedPicture CardFacePicture(int n, const std::u16string& text, const TextTable& texts) {
  IndexedPicture p = Blank();
  const int deck = DeckOf(n);
  const std::uint8_t ink = AddColour(&p, kDeckInk[deck]);
  FrameRect(&p, 0, 0, kCardWidth, kCardHeight, 5, ink);
  FillRect(&p, 5, 5, kCardWidth - 10, 22, ink);
  DrawText(&p, {5, 5, kCardWidth - 10, 22, TextAlign::Centre}, TextOf(texts, kDeckNameText[deck]), {"Arial", 11, true},
           AddColour(&p, kLight));
  // The text at the largest size that fits.
  const int w = kCardWidth - 32, h = kCardHeight - 44;
  DrawText(&p, {16, 32, w, h, TextAlign::Centre}, text, FittingStyle(text, {"Arial", 13, false}, w, h),
           AddColour(&p, kInk));
  CutCorners(&p);
  return p;
}

bool CardItem(std::uint32_t id, const std::string& content_dir, const TextTable& texts, Item* out, std::string* error) {
  for (int d = 0; d < 2; ++d) {
    if (id >= kCardOpeningIds[d] && id < kCardOpeningIds[d] + CAMERA_PRESET_COUNT) {
      *out = Item{LE_DATA_DataChunky, OpeningSequence(d, static_cast<int>(id - kCardOpeningIds[d]))};
      return true;
    }
    if (id == kCardBackIds + static_cast<std::uint32_t>(d)) {
      *out = Item{LE_DATA_DataUAP, UapPicture(CardBackPicture(d, texts))};
      return true;
    }
  }
  for (int n = 0; n < kCards; ++n)
    for (CardStep step : {CardStep::TurnOver, CardStep::Shown, CardStep::Held, CardStep::Away})
      if (id == CardStepId(n, step)) {
        *out = Item{LE_DATA_DataChunky, StepSequence(n, step)};
        return true;
      }
  int n = -1;
  if (id >= kCardFaceIds && id < kCardFaceIds + kCards) n = static_cast<int>(id - kCardFaceIds);
  for (int k = 0; k < 2; ++k)
    if (id == kPayoutCardIds[k]) n = kPayoutCards[k];
  if (n < 0) {
    *error = "no card picture or sequence has this data ID";
    return false;
  }
  std::string source;
  TextTable cards;
  if (!ReadTextFile(content_dir + "/cards_en.tsv", &source) || !ParseTextTable(source, &cards, error)) {
    *error = "cards_en.tsv: " + (error->empty() ? std::string("cannot read it") : *error);
    return false;
  }
  const auto text = cards.find(static_cast<std::uint32_t>(CardIdOf(n)));
  if (text == cards.end()) {
    *error = "cards_en.tsv has no card " + std::to_string(CardIdOf(n));
    return false;
  }
  *out = Item{LE_DATA_DataUAP, UapPicture(CardFacePicture(n, text->second, texts))};
  return true;
}

}  // namespace datawriter
