/*
 * Turns UTF-16 text into pixel widths and 8-bit coverage through FreeType. A Font owns a State
 * holding both the request (family or file, height, style) and the faces and metrics it resolved
 * to. Changing face, file, height or style runs State::Resolve again; Width and Draw then take
 * glyphs from State::GlyphOf, which renders a glyph on first use and keeps it. Open faces, found
 * paths and glyphs live in one process-wide Library, whose lock the public methods take before
 * calling Resolve or GlyphOf. Until a face or file is set successfully, text has no width and
 * draws nothing.
 */
#include "platform/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_DRIVER_H
#include FT_MODULE_H
#include FT_SYNTHESIS_H

#include <algorithm>
#include <map>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/files.h"
#include "platform/wstr.h"

namespace plat {

namespace {

struct FamilyFiles {
  std::string_view family;
  // Empty for the DejaVu families, which ends the chain: Resolve then opens no second face.
  std::string_view fallback;  // the family that lends missing characters
  // FindFontFile computes the index as 1 for bold plus 2 for italic, so this order must not
  // change.
  std::string_view files[4];  // regular, bold, italic, bold italic
};

constexpr FamilyFiles kFamilies[] = {
    {"Liberation Sans",
     "DejaVu Sans",
     {"LiberationSans-Regular.ttf", "LiberationSans-Bold.ttf", "LiberationSans-Italic.ttf",
      "LiberationSans-BoldItalic.ttf"}},
    {"Liberation Mono",
     "DejaVu Sans Mono",
     {"LiberationMono-Regular.ttf", "LiberationMono-Bold.ttf", "LiberationMono-Italic.ttf",
      "LiberationMono-BoldItalic.ttf"}},
    {"Liberation Serif",
     "DejaVu Serif",
     {"LiberationSerif-Regular.ttf", "LiberationSerif-Bold.ttf", "LiberationSerif-Italic.ttf",
      "LiberationSerif-BoldItalic.ttf"}},
    {"DejaVu Sans",
     "",
     {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf", "DejaVuSans-BoldOblique.ttf"}},
    {"DejaVu Sans Mono",
     "",
     {"DejaVuSansMono.ttf", "DejaVuSansMono-Bold.ttf", "DejaVuSansMono-Oblique.ttf", "DejaVuSansMono-BoldOblique.ttf"}},
    {"DejaVu Serif",
     "",
     {"DejaVuSerif.ttf", "DejaVuSerif-Bold.ttf", "DejaVuSerif-Italic.ttf", "DejaVuSerif-BoldItalic.ttf"}},
};

struct FaceName {
  std::string_view face;
  std::string_view family;
};
constexpr FaceName kFaceNames[] = {
    {"Arial", "Liberation Sans"},    {"MS Sans Serif", "Liberation Sans"},    {"System", "Liberation Sans"},
    {"Courier", "Liberation Mono"},  {"Courier New", "Liberation Mono"},      {"Terminal", "Liberation Mono"},
    {"Fixedsys", "Liberation Mono"}, {"Times New Roman", "Liberation Serif"},
};

// The system's folders for the families above (Debian's packages).
constexpr std::string_view kSystemFolders[] = {
    "/usr/share/fonts/truetype/liberation2/",
    "/usr/share/fonts/truetype/liberation/",
    "/usr/share/fonts/truetype/dejavu/",
};

// Ignores ASCII case. The pointer leads into the constant table, so it stays valid for the whole
// run.
const FamilyFiles* FamilyOf(std::string_view family) {
  for (const FamilyFiles& f : kFamilies)
    if (EqualNoCaseAscii(f.family, family)) return &f;
  return nullptr;
}

// Tests by opening, so a file that exists but cannot be read counts as absent and the search moves
// on.
bool IsFile(const std::string& native_path) {
  std::FILE* f = OpenNativeFile(native_path, "rb");
  if (f == nullptr) return false;
  std::fclose(f);
  return true;
}

// Needs 10 bits, which keeps the size inside its field of the glyph key, between bit 28 and the
// face number at bit 40.
constexpr int kMaxPixels = 1023;
// Checked only before a text is started, so one long text can take the cache past this count.
constexpr std::size_t kCacheLimit = 16384;

// Measures are in pixels, with top counted upwards from the baseline. The zeros are also what a
// glyph that failed to load keeps.
struct Glyph {
  int left = 0, top = 0, width = 0, height = 0, advance = 0;
  std::vector<std::uint8_t> coverage;  // width * height
};

// One FreeType library, its open faces and the glyph cache, behind one lock.
struct Library {
  // Open, Resolve and GlyphOf expect the caller to hold this. They must not lock it themselves, as
  // a std::mutex cannot be taken twice by one thread.
  std::mutex mutex;
  FT_Library library = nullptr;
  // A null face records a file that could not be used.
  std::map<std::string, FT_Face> faces;  // by native path
  // Only ever appended to, so the numbers inside cached glyph keys keep their meaning.
  std::vector<FT_Face> face_list;        // index + 1 is a face's number in glyph keys
  // References to entries survive later insertions but not clear(), which is why clearing happens
  // before a text's loop and not within it.
  std::unordered_map<std::uint64_t, Glyph> glyphs;
  std::map<std::string, std::string> found;  // FindFontFile's answers by home folder, family and style

  Library() {
    // With a null library Open returns null for every path, so setting a face or file fails
    // instead of crashing.
    if (FT_Init_FreeType(&library) != 0) {
      library = nullptr;
      return;
    }
    // One hinting mode whatever the environment asks, so output is stable.
    FT_UInt version = TT_INTERPRETER_VERSION_40;
    FT_Property_Set(library, "truetype", "interpreter-version", &version);
  }
  // Faces go first: FT_Done_FreeType destroys the faces still open, so the other order would
  // release them twice.
  ~Library() {
    for (auto& [path, face] : faces)
      if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }

  // Opens a path once and hands out the same face from then on. The Library keeps ownership, so
  // callers must not release it.
  FT_Face Open(const std::string& path) {
    if (library == nullptr || path.empty()) return nullptr;
    auto it = faces.find(path);
    if (it != faces.end()) return it->second;
    FT_Face face = nullptr;
    // The scalable test runs only after a successful open. Bitmap-only fonts are refused because
    // sizing, slanting and emboldening here work on outlines.
    if (FT_New_Face(library, path.c_str(), 0, &face) != 0 || !FT_IS_SCALABLE(face)) {
      if (face) FT_Done_Face(face);
      face = nullptr;
    }
    // Failures are stored too, so a bad file is not read again at each style or height change.
    faces.emplace(path, face);
    if (face) face_list.push_back(face);
    return face;
  }

  std::uint64_t Number(FT_Face face) const {
    return static_cast<std::uint64_t>(std::find(face_list.begin(), face_list.end(), face) - face_list.begin()) + 1;
  }
};

// Built at the first call; the language makes that initialisation safe between threads.
Library& Lib() {
  static Library library;
  return library;
}

// Needs *at < text.size() and moves it by one unit, or by two for a surrogate pair: D83D DE00
// gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A lone surrogate is returned as it stands.
char32_t NextCodePoint(std::u16string_view text, std::size_t* at) {
  const char32_t c = text[(*at)++];
  if (c >= 0xD800 && c < 0xDC00 && *at < text.size() && text[*at] >= 0xDC00 && text[*at] < 0xE000)
    return 0x10000 + ((c - 0xD800) << 10) + (text[(*at)++] - 0xDC00);
  return c;
}

}  // namespace

// Aliases are tried first, then the name as a family of its own, so "dejavu serif" yields "DejaVu
// Serif". The result views constant text and never dangles.
std::string_view SubstituteFamily(std::string_view face) {
  for (const FaceName& f : kFaceNames)
    if (EqualNoCaseAscii(f.face, face)) return f.family;
  if (const FamilyFiles* f = FamilyOf(face)) return f->family;
  return "Liberation Sans";
}

// Looks for exactly the style asked; settling for another style is left to OpenStyled.
std::string FindFontFile(std::string_view family, bool bold, bool italic) {
  const FamilyFiles* f = FamilyOf(family);
  if (f == nullptr) return {};
  const std::string file(f->files[(bold ? 1 : 0) + (italic ? 2 : 0)]);
  if (std::string path = HomeFolder() + "Fonts/" + file; IsFile(path)) return path;
  for (std::string_view folder : kSystemFolders)
    if (std::string path = std::string(folder) + file; IsFile(path)) return path;
  return {};
}

// Copying is cheap in ownership terms: the face pointers belong to the Library, so copies share
// them and a State can be tried out and thrown away.
struct Font::State {
  // What was asked.
  std::string family;  // empty with a file of its own
  std::string file;
  int height = 0;
  bool bold = false, italic = false, underline = false, smooth = false;
  // What it resolved to.
  FT_Face primary = nullptr, fallback = nullptr;
  bool make_bold = false, make_italic = false;          // synthesised for the primary face
  bool fallback_bold = false, fallback_italic = false;  // likewise for the fallback
  int pixels = 16;
  int ascent = 0, descent = 0;
  int underline_top = 0, underline_rows = 0;

  // Opens a family's face in the style, synthesising what has no file of its own.
  static const std::string& Find(Library& lib, std::string_view family, bool bold, bool italic) {
    // The line breaks keep the parts apart, and the home folder is included so that a changed
    // folder leads to a new search. Empty answers are kept as well, so a font installed later is
    // not noticed under the same key.
    const std::string key = HomeFolder() + '\n' + std::string(family) + (bold ? "\nb" : "\n") + (italic ? "i" : "");
    auto it = lib.found.find(key);
    if (it == lib.found.end()) it = lib.found.emplace(key, FindFontFile(family, bold, italic)).first;
    return it->second;
  }

  // Tries the exact style, then plainer files, and reports through the two flags what GlyphOf must
  // add to the outlines.
  static FT_Face OpenStyled(Library& lib, std::string_view family, bool bold, bool italic, bool* make_bold,
                            bool* make_italic) {
    *make_bold = *make_italic = false;
    if (FT_Face face = lib.Open(Find(lib, family, bold, italic))) return face;
    // Bit 1 drops bold and bit 2 drops italics. For bold italic the order is the bold file
    // slanted, the italic file emboldened, then the regular file with both. For simpler styles
    // some rounds repeat a failed try, which costs only map look-ups.
    for (int dropped : {2, 1, 3}) {  // italics, then bold, then both made from outlines
      const bool b = bold && !(dropped & 1), i = italic && !(dropped & 2);
      if (FT_Face face = lib.Open(Find(lib, family, b, i))) {
        *make_bold = bold && !b;
        *make_italic = italic && !i;
        return face;
      }
    }
    return nullptr;
  }

  // Must follow any change to family, file, height, bold or italic. Without a primary face it
  // returns early and the metrics keep their earlier values.
  void Resolve(Library& lib) {
    primary = fallback = nullptr;
    std::string_view fallback_family = "DejaVu Sans";
    if (family.empty()) {
      primary = lib.Open(file);
      make_bold = bold;
      make_italic = italic;
    } else {
      primary = OpenStyled(lib, family, bold, italic, &make_bold, &make_italic);
      const FamilyFiles* f = FamilyOf(family);
      fallback_family = f ? f->fallback : "";
    }
    if (!fallback_family.empty())
      fallback = OpenStyled(lib, fallback_family, bold, italic, &fallback_bold, &fallback_italic);
    if (primary == nullptr) return;
    // The descender is negative below the baseline, so subtracting it gives the full cell in font
    // units.
    const FT_Long cell_units = primary->ascender - primary->descender;
    // A negative height is the em size itself; a positive one is scaled from cell to em, rounded.
    // With 2048 units per em and a cell of 2400, height 15 gives (30720 + 1200) / 2400 = 13.
    if (height < 0) pixels = -height;
    else if (height > 0 && cell_units > 0)
      pixels = static_cast<int>((height * primary->units_per_EM + cell_units / 2) / cell_units);
    else pixels = 16;
    pixels = std::clamp(pixels, 1, kMaxPixels);
    // Must come before the metrics are read: the face is shared, and another font may have left it
    // at a different size.
    FT_Set_Pixel_Sizes(primary, 0, static_cast<FT_UInt>(pixels));
    const FT_Size_Metrics& m = primary->size->metrics;
    // Metrics are in 64ths of a pixel and are rounded up so that glyphs fit the line: 14.5 pixels
    // is 928, and (928 + 63) >> 6 = 15.
    ascent = static_cast<int>((m.ascender + 63) >> 6);
    descent = static_cast<int>((-m.descender + 63) >> 6);
    const FT_Fixed scale = m.y_scale;
    underline_rows = std::max(1, static_cast<int>((FT_MulFix(primary->underline_thickness, scale) + 32) >> 6));
    // The position is the stroke's centre, negative below the baseline, hence the sign change and
    // the half thickness taken off. Ascent 15, position -96 and one row give 15 + 2 - 0 = 17.
    underline_top = ascent + static_cast<int>((-FT_MulFix(primary->underline_position, scale) + 32) >> 6) -
                    underline_rows / 2;
  }

  // Needs a non-null primary face. The reference stays good until the cache is cleared.
  const Glyph& GlyphOf(Library& lib, char32_t code) const {
    // From the top: face number, pixel size, bold, italic, smooth, then 21 bits that hold any code
    // point up to 0x10FFFF. Underline is absent because Draw adds it separately.
    const std::uint64_t key = (lib.Number(primary) << 40) | (static_cast<std::uint64_t>(pixels) << 28) |
                              (std::uint64_t{bold} << 27) | (std::uint64_t{italic} << 26) |
                              (std::uint64_t{smooth} << 25) | (code & 0x1FFFFF);
    auto it = lib.glyphs.find(key);
    if (it != lib.glyphs.end()) return it->second;
    // Stored before rendering, so a failure is remembered: a failed load leaves no advance, a
    // failed render leaves the advance without ink.
    Glyph& g = lib.glyphs[key];
    FT_Face face = primary;
    bool embolden = make_bold, slant = make_italic;
    FT_UInt index = FT_Get_Char_Index(primary, code);
    // Index 0 means the face lacks the character. If the fallback lacks it too, the primary's own
    // missing-character glyph is used.
    if (index == 0 && fallback != nullptr) {
      if (const FT_UInt other = FT_Get_Char_Index(fallback, code); other != 0) {
        face = fallback;
        index = other;
        embolden = fallback_bold;
        slant = fallback_italic;
      }
    }
    // Set for each new glyph, since fonts of other sizes share the face and Resolve does not size
    // the fallback.
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixels));
    // Embedded bitmaps are skipped because the slant and weight below need an outline.
    const FT_Int32 load = FT_LOAD_NO_BITMAP | (smooth ? FT_LOAD_TARGET_NORMAL : FT_LOAD_TARGET_MONO);
    if (FT_Load_Glyph(face, index, load) != 0) return g;
    FT_GlyphSlot slot = face->glyph;
    if (slant) FT_GlyphSlot_Oblique(slot);
    if (embolden) FT_GlyphSlot_Embolden(slot);
    // Read after emboldening, which widens the advance, and rounded to whole pixels so Width and
    // Draw add up the same numbers.
    g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
    if (FT_Render_Glyph(slot, smooth ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO) != 0) return g;
    const FT_Bitmap& b = slot->bitmap;
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    g.width = static_cast<int>(b.width);
    g.height = static_cast<int>(b.rows);
    g.coverage.assign(static_cast<std::size_t>(g.width) * g.height, 0);
    for (int row = 0; row < g.height; ++row) {
      // Rows are stepped by pitch, not width: two-level rows are packed eight pixels to a byte and
      // may be padded.
      const unsigned char* src = b.buffer + static_cast<std::ptrdiff_t>(row) * b.pitch;
      std::uint8_t* out = g.coverage.data() + static_cast<std::size_t>(row) * g.width;
      // The leftmost pixel is the highest bit: column 10 is bit 5 of byte 1. Set bits become 255,
      // so both modes share one coverage format.
      for (int col = 0; col < g.width; ++col)
        out[col] = b.pixel_mode == FT_PIXEL_MODE_MONO ? ((src[col >> 3] >> (7 - (col & 7))) & 1 ? 255 : 0) : src[col];
    }
    return g;
  }
};

Font::Font() : state_(std::make_unique<State>()) {}
Font::~Font() = default;
// Declaring the copy operations leaves Font without moves; a moved-from font is really copied
// from, so state_ is not left null.
Font::Font(const Font& other) : state_(std::make_unique<State>(*other.state_)) {}
Font& Font::operator=(const Font& other) {
  if (this != &other) *state_ = *other.state_;
  return *this;
}

// Works on a copy and stores it only on success, which keeps the old font intact on failure.
// Height and style set earlier carry over.
bool Font::SetFace(std::string_view face) {
  Library& lib = Lib();
  std::lock_guard lock(lib.mutex);
  State next = *state_;
  next.family = std::string(SubstituteFamily(face));
  next.file.clear();
  next.Resolve(lib);
  if (next.primary == nullptr) return false;
  *state_ = next;
  return true;
}

bool Font::SetFile(const std::string& native_path) {
  Library& lib = Lib();
  std::lock_guard lock(lib.mutex);
  State next = *state_;
  // An empty family is what makes Resolve use the file.
  next.family.clear();
  next.file = native_path;
  next.Resolve(lib);
  if (next.primary == nullptr) return false;
  *state_ = next;
  return true;
}

// Works before a face is chosen as well: the height is stored and takes effect when a face is set.
void Font::SetHeight(int height) {
  Library& lib = Lib();
  std::lock_guard lock(lib.mutex);
  state_->height = height;
  state_->Resolve(lib);
}

void Font::SetStyle(bool bold, bool italic, bool underline) {
  Library& lib = Lib();
  std::lock_guard lock(lib.mutex);
  state_->bold = bold;
  state_->italic = italic;
  state_->underline = underline;
  // A new style may mean another file, and with it other metrics.
  state_->Resolve(lib);
}

// Needs no Resolve: the choice affects only how GlyphOf renders and its key, not the faces or
// metrics.
void Font::SetSmooth(bool smooth) { state_->smooth = smooth; }

int Font::Ascent() const { return state_->ascent; }
int Font::LineHeight() const { return state_->ascent + state_->descent; }

int Font::Width(std::u16string_view text) const {
  if (state_->primary == nullptr) return 0;
  Library& lib = Lib();
  std::lock_guard lock(lib.mutex);
  // The whole cache goes at once; glyphs still in use are simply rendered again.
  if (lib.glyphs.size() > kCacheLimit) lib.glyphs.clear();
  int width = 0;
  for (std::size_t at = 0; at < text.size();) width += state_->GlyphOf(lib, NextCodePoint(text, &at)).advance;
  return width;
}

void Font::Draw(std::u16string_view text, int x, int y, std::uint8_t* pixels, int pitch, int width, int height) const {
  const State& s = *state_;
  if (s.primary == nullptr || pixels == nullptr || width <= 0 || height <= 0) return;
  Library& lib = Lib();
  std::lock_guard lock(lib.mutex);
  if (lib.glyphs.size() > kCacheLimit) lib.glyphs.clear();
  // Clips pixel by pixel; used for the underline, while glyphs are clipped by their loop bounds.
  auto put = [&](int px, int py, std::uint8_t value) {
    if (px < 0 || py < 0 || px >= width || py >= height) return;
    std::uint8_t& p = pixels[static_cast<std::ptrdiff_t>(py) * pitch + px];
    p = std::max(p, value);
  };
  int pen = x;
  for (std::size_t at = 0; at < text.size();) {
    const Glyph& g = s.GlyphOf(lib, NextCodePoint(text, &at));
    // The baseline lies ascent rows below y. With y 10, ascent 15 and top 12 the glyph starts at
    // row 13.
    const int gx = pen + g.left, gy = y + s.ascent - g.top;
    // A glyph starting at row -3 begins with its own row 3; one wholly outside gets an empty range
    // and still moves the pen.
    const int row0 = std::max(0, -gy), row1 = std::min(g.height, height - gy);
    const int col0 = std::max(0, -gx), col1 = std::min(g.width, width - gx);
    for (int row = row0; row < row1; ++row) {
      const std::uint8_t* src = g.coverage.data() + static_cast<std::size_t>(row) * g.width;
      std::uint8_t* out = pixels + static_cast<std::ptrdiff_t>(gy + row) * pitch + gx;
      for (int col = col0; col < col1; ++col) out[col] = std::max(out[col], src[col]);
    }
    pen += g.advance;
  }
  // Drawn last because its length, from x to the final pen, is known only after the glyphs.
  if (s.underline)
    for (int row = 0; row < s.underline_rows; ++row)
      for (int px = x; px < pen; ++px) put(px, y + s.underline_top + row, 255);
}

}  // namespace plat
