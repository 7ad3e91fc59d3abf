/*
 * Text is laid out as a mask of coverage bytes, one a pixel, and the mask is then written into a
 * palette or an RGBA picture. Both DrawText overloads go through ForEachInked, which has RenderBox
 * fill the mask and passes on the inked pixels that fall inside the picture. Measuring, wrapping
 * and drawing set up their fonts through OpenFont, so a size measured for a style holds when it is
 * drawn. Palette drawing takes an entry index, so AddColour has to come before it. Texts below the
 * smallest screen size are gathered in a list per thread, which TakeSmallTexts empties.
 */
#include "tools/datamaker/TextPicture.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "platform/font.h"
#include "platform/wstr.h"

namespace datawriter {

namespace {

// The face is tried first: when it fails, size and style stay unset and the font must not be used.
bool OpenFont(const TextStyle& style, plat::Font* font) {
  if (!font->SetFace(style.face)) return false;
  font->SetHeight(-plat::PointsToPixels(style.points));
  font->SetStyle(style.bold, style.italic, style.underline);
  font->SetSmooth(style.smooth);
  return true;
}

// Greedy filling: words join the line until the next would pass width. Both loops run while the
// position is <= the size, so an empty text gives one empty line and "a\n" gives "a" and an empty
// line. A paragraph's leading blanks are dropped, while blanks between words are kept.
std::vector<std::u16string> Wrap(std::u16string_view text, const plat::Font& font, int width) {
  std::vector<std::u16string> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(u'\n', start);
    if (end == std::u16string_view::npos) end = text.size();
    std::u16string_view paragraph = text.substr(start, end - start);
    std::u16string line;
    std::size_t at = 0;
    while (at <= paragraph.size()) {
      std::size_t blank = paragraph.find(u' ', at);
      if (blank == std::u16string_view::npos) blank = paragraph.size();
      const std::u16string_view word = paragraph.substr(at, blank - at);
      std::u16string longer = line.empty() ? std::u16string(word) : line + u' ' + std::u16string(word);
      // Without the test for an empty line, a first word wider than width would push an empty line
      // ahead of itself.
      if (!line.empty() && font.Width(longer) > width) {
        lines.push_back(line);
        line = std::u16string(word);
      } else {
        line = std::move(longer);
      }
      at = blank + 1;
    }
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// The text laid out in its box as coverage, box.width x box.height.
bool RenderBox(const TextBox& box, std::u16string_view text, const TextStyle& style, std::vector<std::uint8_t>* mask) {
  plat::Font font;
  if (!OpenFont(style, &font)) return false;
  // Negative sizes are raised to 0 before the multiplication, as they would turn into huge
  // unsigned counts. An empty box then succeeds with an empty mask.
  mask->assign(static_cast<std::size_t>(std::max(0, box.width)) * std::max(0, box.height), 0);
  if (box.width <= 0 || box.height <= 0) return true;
  std::vector<std::u16string> lines;
  // A text that fits skips Wrap and so keeps its leading blanks.
  if (text.find(u'\n') != std::u16string_view::npos || font.Width(text) > box.width)
    lines = Wrap(text, font, box.width);
  else lines.emplace_back(text);
  const int line_height = font.LineHeight();
  const int total = line_height * static_cast<int>(lines.size());
  // Two lines of 16 in a box 40 high start at (40 - 32) / 2 = 4. Three need 48 and start at 0, so
  // the first line stays visible and the last is cut.
  int y = std::max(0, (box.height - total) / 2);
  for (const std::u16string& line : lines) {
    const int w = font.Width(line);
    const int x = box.align == TextAlign::Left     ? 0
                  : box.align == TextAlign::Centre ? (box.width - w) / 2
                                                   : box.width - w;
    font.Draw(line, x, y, mask->data(), box.width, box.width, box.height);
    y += line_height;
  }
  return true;
}

// A count and not a flag, so that when an inner ScaledPrint ends, the outer one still holds.
thread_local int scaled_print_depth = 0;
thread_local std::vector<std::string> small_texts;

// Calls put(x, y, coverage) for every inked pixel of the box inside the picture.
template <typename Put>
bool ForEachInked(const TextBox& box, std::u16string_view text, const TextStyle& style, int width, int height,
                  Put put) {
  // Noted before rendering, so the text is kept even when the font fails or the box lies outside
  // the picture.
  if (style.points < kSmallestScreenPoints && scaled_print_depth == 0 && !text.empty())
    small_texts.push_back("\"" + plat::WideToUtf8(std::u16string(text)) + "\" at " + std::to_string(style.points) +
                          " points");
  std::vector<std::uint8_t> mask;
  if (!RenderBox(box, text, style, &mask)) return false;
  // Rows and columns count within the box, to match the mask. With box.y = -3 the first row is 3,
  // which lands on the picture's row 0; put therefore needs no bounds check of its own.
  for (int row = std::max(0, -box.y); row < box.height && box.y + row < height; ++row)
    for (int col = std::max(0, -box.x); col < box.width && box.x + col < width; ++col)
      if (const std::uint8_t c = mask[static_cast<std::size_t>(row) * box.width + col])
        put(box.x + col, box.y + row, c);
  return true;
}

}  // namespace

// Gives only the calling thread's texts and leaves its list empty, so the next call reports just
// what was drawn since.
std::vector<std::string> TakeSmallTexts() { return std::exchange(small_texts, {}); }
ScaledPrint::ScaledPrint() { ++scaled_print_depth; }
ScaledPrint::~ScaledPrint() { --scaled_print_depth; }

int TextWidth(std::u16string_view text, const TextStyle& style) {
  plat::Font font;
  return OpenFont(style, &font) ? font.Width(text) : 0;
}

int TextLineHeight(const TextStyle& style) {
  plat::Font font;
  return OpenFont(style, &font) ? font.LineHeight() : 0;
}

// Without a font the text comes back as a single line, even when it holds '\n'.
std::vector<std::u16string> WrapText(std::u16string_view text, const TextStyle& style, int width) {
  plat::Font font;
  if (!OpenFont(style, &font)) return {std::u16string(text)};
  return Wrap(text, font, width);
}

// Each 8-bit channel is mixed by itself, in signed numbers because b may be the darker: from 0 to
// 255 at t = 1 of 4 gives 63. A range below 1 counts as 1. Nothing clamps t, so callers keep it
// within 0 to range.
std::uint32_t MixRgb(std::uint32_t a, std::uint32_t b, int t, int range) {
  std::uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const int ca = static_cast<int>((a >> shift) & 0xFF), cb = static_cast<int>((b >> shift) & 0xFF);
    out |= static_cast<std::uint32_t>(ca + (cb - ca) * t / std::max(range, 1)) << shift;
  }
  return out;
}

// An index beyond the palette becomes transparent black instead of reading past the end.
plat::RgbaImage ToRgbaImage(const IndexedPicture& p) {
  plat::RgbaImage image{p.width, p.height, {}};
  image.pixels.reserve(p.indices.size() * 4);
  for (std::uint8_t i : p.indices) {
    const std::uint32_t c = i < p.colours.size() ? p.colours[i] : 0;
    image.pixels.insert(image.pixels.end(),
                        {static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8),
                         static_cast<std::uint8_t>(c), i < p.alphas.size() ? p.alphas[i] : std::uint8_t{0}});
  }
  return image;
}

// Tries one point less each time. From 12 it tests 12, 11, 10 and 9, then returns 8 untested, so
// the result may still overflow the box at the smallest size. A smaller style is raised to 8
// first.
TextStyle FittingStyle(std::u16string_view text, TextStyle style, int width, int height, int max_lines) {
  style.points = std::max(style.points, kSmallestScreenPoints);
  for (; style.points > kSmallestScreenPoints; --style.points) {
    const std::vector<std::u16string> lines = WrapText(text, style, width);
    bool fits = (max_lines == 0 || static_cast<int>(lines.size()) <= max_lines) &&
                TextLineHeight(style) * static_cast<int>(lines.size()) <= height;
    // Wrapping alone does not ensure the width, since an overlong word keeps its own line.
    for (const std::u16string& line : lines) fits = fits && TextWidth(line, style) <= width;
    if (fits) break;
  }
  return style;
}

std::uint8_t AddColour(IndexedPicture* picture, std::uint32_t rgb) {
  rgb &= 0xFFFFFF;
  for (std::size_t i = 1; i < picture->colours.size(); ++i)
    if (picture->colours[i] == rgb && picture->alphas[i] == 255) return static_cast<std::uint8_t>(i);
  // The first call on an empty palette makes the transparent entry, so the colour itself lands at
  // 1. Colours and alphas grow together, as the search above reads both with one index.
  if (picture->colours.empty()) {
    picture->colours.push_back(0);
    picture->alphas.push_back(0);
  }
  if (picture->colours.size() >= 256) return 1;  // a full palette: the first colour
  picture->colours.push_back(rgb);
  picture->alphas.push_back(255);
  return static_cast<std::uint8_t>(picture->colours.size() - 1);
}

// The rectangle is cut to the picture, so it may lie partly or wholly outside.
void FillRect(IndexedPicture* picture, int x, int y, int width, int height, std::uint8_t index) {
  for (int row = std::max(0, y); row < std::min(picture->height, y + height); ++row)
    for (int col = std::max(0, x); col < std::min(picture->width, x + width); ++col)
      picture->indices[static_cast<std::size_t>(row) * picture->width + col] = index;
}

// The strips overlap at the corners, which is harmless as they share one index.
void FrameRect(IndexedPicture* picture, int x, int y, int width, int height, int thickness, std::uint8_t index) {
  FillRect(picture, x, y, width, thickness, index);
  FillRect(picture, x, y + height - thickness, width, thickness, index);
  FillRect(picture, x, y, thickness, height, index);
  FillRect(picture, x + width - thickness, y, thickness, height, index);
}

bool DrawText(IndexedPicture* picture, const TextBox& box, std::u16string_view text, const TextStyle& style,
              std::uint8_t index) {
  // A palette entry cannot be blended, so a pixel is either set, from about half coverage on, or
  // left alone.
  return ForEachInked(box, text, style, picture->width, picture->height, [&](int x, int y, std::uint8_t c) {
    if (c >= 128) picture->indices[static_cast<std::size_t>(y) * picture->width + x] = index;
  });
}

bool DrawText(plat::RgbaImage* image, const TextBox& box, std::u16string_view text, const TextStyle& style,
              std::uint32_t rgb) {
  const std::uint8_t colour[3] = {static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
                                  static_cast<std::uint8_t>(rgb)};
  return ForEachInked(box, text, style, image->width, image->height, [&](int x, int y, std::uint8_t c) {
    std::uint8_t* p = &image->pixels[(static_cast<std::size_t>(y) * image->width + x) * 4];
    // The 127 rounds to the nearest value: 255 over 0 at coverage 128 gives 32767 / 255 = 128.
    // Full coverage gives the colour exactly.
    for (int k = 0; k < 3; ++k) p[k] = static_cast<std::uint8_t>((colour[k] * c + p[k] * (255 - c) + 127) / 255);
    // On a fully transparent pixel the alpha becomes the coverage itself, which DrawCondensedLine
    // reads back.
    p[3] = static_cast<std::uint8_t>(c + p[3] * (255 - c) / 255);
  });
}

bool DrawCondensedLine(IndexedPicture* picture, const TextBox& box, std::u16string_view text, const TextStyle& style,
                       std::uint8_t index) {
  // The 2 leaves one spare pixel on either side of the centred text.
  const int wide = TextWidth(text, style) + 2;
  if (wide <= box.width) return DrawText(picture, box, text, style, index);
  plat::RgbaImage ink;
  ink.width = wide, ink.height = box.height;
  ink.pixels.assign(static_cast<std::size_t>(wide) * box.height * 4, 0);
  if (!DrawText(&ink, {0, 0, wide, box.height, TextAlign::Centre}, text, style, 0xFFFFFF)) return false;
  // Each column of the box takes the ink of its share of the wide line.
  for (int row = 0; row < box.height; ++row)
    for (int col = 0; col < box.width; ++col) {
      // The shares meet without gap or overlap: with wide 100 and a box of 40, column 0 takes 0-1,
      // column 1 takes 2-4, and the last ends at 100.
      const int from = col * wide / box.width, to = std::max(from + 1, (col + 1) * wide / box.width);
      int sum = 0;
      for (int k = from; k < to; ++k) sum += ink.pixels[(static_cast<std::size_t>(row) * wide + k) * 4 + 3];
      const int x = box.x + col, y = box.y + row;
      // The limit is below DrawText's 128 so that thin strokes survive: one full pixel in a share
      // of two averages 127. These writes bypass ForEachInked, so the picture's edges are checked
      // here.
      if (sum / (to - from) >= 110 && x >= 0 && y >= 0 && x < picture->width && y < picture->height)
        picture->indices[static_cast<std::size_t>(y) * picture->width + x] = index;
    }
  return true;
}

IndexedPicture LabelPicture(int width, int height, std::u16string_view text, const TextStyle& style,
                            std::uint32_t text_rgb, std::uint32_t background_rgb, int frame, std::uint32_t frame_rgb) {
  IndexedPicture picture = PlainPicture(width, height, background_rgb);
  if (frame > 0) FrameRect(&picture, 0, 0, width, height, frame, AddColour(&picture, frame_rgb));
  // The text box shrinks by the frame on all sides: 120 x 24 with a frame of 2 leaves 116 x 20.
  // The result is not checked, so without a font the label comes back blank.
  DrawText(&picture, {frame, frame, width - 2 * frame, height - 2 * frame, TextAlign::Centre}, text, style,
           AddColour(&picture, text_rgb));
  return picture;
}

IndexedPicture ArrowPointerPicture() {
  // 'B' outline, 'W' fill, '.' transparent.
  constexpr std::string_view kRows[] = {
      "B...........", "BB..........", "BWB.........", "BWWB........", "BWWWB.......", "BWWWWB......",
      "BWWWWWB.....", "BWWWWWWB....", "BWWWWWWWB...", "BWWWWWWWWB..", "BWWWWWBBBBB.", "BWWBWWB.....",
      "BWB.BWWB....", "BB..BWWB....", "B....BWWB...", ".....BBB....",
  };
  // The first row sets the width for all, so rows must stay equally long. 'B' is written as entry
  // 1, which relies on PlainPicture putting its colour there.
  const int width = static_cast<int>(kRows[0].size()), height = static_cast<int>(std::size(kRows));
  IndexedPicture p = PlainPicture(width, height, 0x000000);
  const std::uint8_t fill = AddColour(&p, 0xFFFFFF);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      p.indices[static_cast<std::size_t>(y) * width + x] = kRows[y][x] == 'B' ? 1 : kRows[y][x] == 'W' ? fill : 0;
  return p;
}

}  // namespace datawriter
