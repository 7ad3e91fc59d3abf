// Text in place of GDI fonts: FreeType faces behind the Windows face names,
// hinted and rendered without smoothing unless asked (text pixels are exactly
// the text colour), measured by the sum of the glyphs' advances.
//
// Face names map to free families: "Arial", "MS Sans Serif" and "System" to
// Liberation Sans, "Courier", "Terminal" and "Fixedsys" to Liberation Mono,
// "Times New Roman" to Liberation Serif, anything else to Liberation Sans;
// characters a family lacks come from the DejaVu family of the same kind.
// Files are looked up in the home folder's "Fonts" folder (the build copies
// them there), then in the system's font folders; nothing is fetched.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace plat {

// Pixels of a character height in points on a 96-dpi screen (rounded half up).
constexpr int PointsToPixels(int points) { return points >= 0 ? (points * 96 + 36) / 72 : -((-points * 96 + 36) / 72); }

// Native path of a family's file in a style, or empty when none is installed.
std::string FindFontFile(std::string_view family, bool bold, bool italic);
// The family standing behind a face name.
std::string_view SubstituteFamily(std::string_view face);

// A font: a face (by name or by file), a size and a style, with a glyph cache
// shared by all fonts. Rendering is serialised, so fonts may be used from
// more than one thread.
class Font {
 public:
  Font();
  ~Font();
  Font(const Font&);
  Font& operator=(const Font&);

  // The family behind a face name; false (and the font unchanged) when its
  // files are not installed.
  bool SetFace(std::string_view face);
  // A font file of its own (native path): bold and italics are made from its
  // outlines; false when FreeType cannot read it.
  bool SetFile(const std::string& native_path);
  // Negative: the character height in pixels (GDI's negative lfHeight);
  // positive: the cell height; 0: a default of 16 pixels.
  void SetHeight(int height);
  void SetStyle(bool bold, bool italic, bool underline);
  // Smoothed glyphs (coverage 0-255) in place of two-level ones.
  void SetSmooth(bool smooth);

  int Ascent() const;
  // Ascent plus descent: the height of a line.
  int LineHeight() const;
  // Sum of the advances of the characters (UTF-16, pairs decoded).
  int Width(std::u16string_view text) const;
  // Draws the text with its line's top-left at (x, y) into a buffer of 8-bit
  // coverage: each pixel becomes the larger of its value and the glyph's
  // (255 for ink without smoothing). Nothing is written outside the buffer.
  void Draw(std::u16string_view text, int x, int y, std::uint8_t* pixels, int pitch, int width, int height) const;

  struct State;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace plat
