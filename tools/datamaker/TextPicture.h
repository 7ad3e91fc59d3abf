// Text in the builder's pictures, in the game's fonts: labels, buttons,
// cards and the names and prices on the board's textures.
//
//   IndexedPicture p = datawriter::PlainPicture(120, 24, 0x204080);
//   const std::uint8_t white = datawriter::AddColour(&p, 0xFFFFFF);
//   datawriter::DrawText(&p, {0, 0, 120, 24, datawriter::TextAlign::Centre}, u"Roll", {"Arial", 12, true}, white);
//
// Text is cut at its box and at the picture's edges. Palette pictures get
// two-level glyphs in one entry; RGBA pictures may have smoothed ones.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/png.h"
#include "tools/datawriter/DataWriter.h"

namespace datawriter {

struct TextStyle {
  std::string face = "Arial";  // a Windows face name ("Arial", "Courier", "Times New Roman", ...)
  int points = 12;             // on a 96-dpi screen, as the game sizes its fonts
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool smooth = false;  // RGBA pictures only
};

enum class TextAlign { Left, Centre, Right };

// The text's box in the picture; the text is centred vertically in it, and
// its lines are set one line height apart from the top when there are several.
struct TextBox {
  int x = 0, y = 0, width = 0, height = 0;
  TextAlign align = TextAlign::Left;
};

// The smallest text a screen shows at its own size: 8 points, glyphs of
// 10.7 pixels. Texts drawn smaller on this thread are kept (text and size)
// till TakeSmallTexts hands them over; print drawn smaller on purpose (the
// board's thumbnails, a depiction of its squares) is drawn under a
// ScaledPrint and not kept.
constexpr int kSmallestScreenPoints = 8;
std::vector<std::string> TakeSmallTexts();
class ScaledPrint {
 public:
  ScaledPrint();
  ~ScaledPrint();
  ScaledPrint(const ScaledPrint&) = delete;
  ScaledPrint& operator=(const ScaledPrint&) = delete;
};

int TextWidth(std::u16string_view text, const TextStyle& style);
int TextLineHeight(const TextStyle& style);
// The text broken at blanks (and at '\n') into lines no wider than width; a
// word wider than width stands on a line of its own.
std::vector<std::u16string> WrapText(std::u16string_view text, const TextStyle& style, int width);

// The style at the largest size up to style.points (down to 7) at which the
// text, wrapped, fits the box in at most max_lines lines (0: any number).
TextStyle FittingStyle(std::u16string_view text, TextStyle style, int width, int height, int max_lines = 0);

// The picture's entry of a colour (0xRRGGBB, opaque), added when missing;
// entry 0 (transparent) is never given.
std::uint8_t AddColour(IndexedPicture* picture, std::uint32_t rgb);
// The colour t / range of the way from a to b (0xRRGGBB).
std::uint32_t MixRgb(std::uint32_t a, std::uint32_t b, int t, int range);
void FillRect(IndexedPicture* picture, int x, int y, int width, int height, std::uint8_t index);
// A frame of the given thickness inside the rectangle.
void FrameRect(IndexedPicture* picture, int x, int y, int width, int height, int thickness, std::uint8_t index);

// One line (or, when it holds '\n' or is wider than the box, wrapped lines)
// in entry index; false when the font cannot be opened.
bool DrawText(IndexedPicture* picture, const TextBox& box, std::u16string_view text, const TextStyle& style,
              std::uint8_t index);
// The same in a colour (0xRRGGBB) on an RGBA picture, blended by coverage.
bool DrawText(plat::RgbaImage* image, const TextBox& box, std::u16string_view text, const TextStyle& style,
              std::uint32_t rgb);

// One line of text centred in the box, squeezed across (never up and down)
// when it is wider than the box, so a narrow button keeps its glyphs' height.
bool DrawCondensedLine(IndexedPicture* picture, const TextBox& box, std::u16string_view text, const TextStyle& style,
                       std::uint8_t index);

// A button or label: background, a frame (0: none) and centred text.
IndexedPicture LabelPicture(int width, int height, std::u16string_view text, const TextStyle& style,
                            std::uint32_t text_rgb, std::uint32_t background_rgb, int frame = 0,
                            std::uint32_t frame_rgb = 0x000000);

// The palette picture as RGBA (for looking at it and for golden images).
plat::RgbaImage ToRgbaImage(const IndexedPicture& picture);

// The mouse pointer's arrow, black with a white fill, its tip at the
// picture's top-left corner.
IndexedPicture ArrowPointerPicture();

}  // namespace datawriter
