/*
 * Keeps one current font and measures or draws UTF-16 text with it. The setters change the
 * description in fonts_logfont and call MakeFont, which builds fonts_current from it and notes in
 * fonts_made whether that worked. LE_FONTS_LoadFontFile chooses the face or file behind the
 * description and falls back to the default font. LE_FONTS_DrawString clips the string's box to
 * the target and passes it to one of three routines by the target's type, each turning a coverage
 * mask into solid pixels. LI_FONTS_InitSystem has to run first: without a made font, text measures
 * 0 and is not drawn.
 */
#include "TrevLib/L_Fonts.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "TrevLib/L_Blit.h"
#include "TrevLib/L_Data.h"
#include "TrevLib/L_Error.h"
#include "TrevLib/L_Grafix.h"
#include "platform/files.h"
#include "platform/font.h"
#include "platform/wstr.h"

int fonts_point_size = 0;
int fonts_weight = LE_FONTS_FW_NORMAL;
int fonts_screen_dpi = 96;

namespace {

LE_FONTS_LogFontRecord fonts_logfont{};
plat::Font fonts_current;
// False after a failed MakeFont or an unload; measuring and drawing then return at once, whatever
// fonts_current still holds.
bool fonts_made = false;
char fonts_face_name[256] = {};
// The file behind the current font: a font file of its own (native path), or
// empty when a face name's family stands behind it.
std::string fonts_resource_path;
bool fonts_loaded = false;
LE_FONTS_SavedFontRecord fonts_saved[LE_FONTS_SAVED_SLOTS] = {};

constexpr const char* kDefaultFont = "vgasys.fon";

// A font known by its file name alone: no file is opened, the face is used instead, at the point
// size given here.
struct SystemFont {
  const char* file;
  const char* face;
  int points;
};
constexpr SystemFont kSystemFonts[] = {
    {"coure.fon", "Courier", 10}, {"sserife.fon", "MS Sans Serif", 8}, {"vgaoem.fon", "Terminal", 10},
    {"vgasys.fon", "System", 10}, {"vgafix.fon", "Fixedsys", 10},
};

// Font files of the Windows font folder and the faces whose families stand
// behind them here.
struct FolderFont {
  std::string_view file;
  std::string_view face;
};
constexpr FolderFont kFolderFonts[] = {
    {"arial.ttf", "Arial"},
    {"cour.ttf", "Courier New"},
    {"times.ttf", "Times New Roman"},
};

constexpr std::uint8_t OUT_TT_PRECIS = 4;
constexpr std::uint8_t CLIP_DEFAULT_PRECIS = 0;
constexpr std::uint8_t NONANTIALIASED_QUALITY = 3;
constexpr std::uint8_t DEFAULT_PITCH = 0;

// a * b / c rounded half away from zero; -1 when c is 0.
int MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  const long long p = static_cast<long long>(a) * b;
  // Half of c is added in the direction of the result's sign before the division cuts towards
  // zero: 10 * 96 / 72 gives (960 + 36) / 72 = 13, and -10 gives -13.
  const long long q = (p < 0) != (c < 0) ? (p - c / 2) / c : (p + c / 2) / c;
  return static_cast<int>(q);
}

// Copies at most size - 1 characters and ends the field with a NUL; a longer name is cut and a
// null one gives an empty field. The size must be at least 1. The regions may overlap.
void CopyName(char* out, std::size_t size, const char* in) {
  std::size_t n = in ? std::min(std::strlen(in), size - 1) : 0;
  if (n) std::memmove(out, in, n);
  out[n] = 0;
}

// Makes the current font from the description: the loaded file itself when
// the description names its face, else the family behind the face name.
void MakeFont() {
  // Works on a copy, so that a font that cannot be opened does not replace the last good one.
  plat::Font font = fonts_current;
  // The description can name another face than the loaded file's, since LE_FONTS_GetLogFont hands
  // it out for writing. The file is only used while both names agree, ignoring case.
  const bool own_file = !fonts_resource_path.empty() &&
                        plat::EqualNoCaseAscii(fonts_logfont.face_name, fonts_face_name);
  const bool opened = own_file ? font.SetFile(fonts_resource_path) : font.SetFace(fonts_logfont.face_name);
  font.SetHeight(fonts_logfont.height);
  // The weight only chooses between regular and bold: 400 and 500 come out the same, 600 and up
  // are bold.
  font.SetStyle(fonts_logfont.weight >= 600, fonts_logfont.italic != 0, fonts_logfont.underline != 0);
  fonts_made = opened;
  if (opened) fonts_current = font;
}

// Where a font file other than the system ones is found: the program folder,
// then the game's font folder, then the Windows font names that a free family
// stands for. Empty optional when nowhere.
struct FoundFont {
  std::string native_path;  // empty: the face's family
  std::string face;
};
std::optional<FoundFont> FindFontFileNamed(const char* file, const char* face) {
  plat::Font probe;
  for (const std::string& folder : {std::string(), std::string("Fonts\\")}) {
    // The name has to resolve as an untrusted one, exist and open as a font. If any of these
    // fails, the next folder is tried, so a damaged file beside the program does not hide a good
    // one in the font folder.
    if (std::optional<std::string> path = plat::ResolvePath(folder + file, plat::Trust::Untrusted);
        path && plat::FileExists(folder + file) && probe.SetFile(*path))
      return FoundFont{*path, face};
  }
  // Here the table's own face is returned, not the one the caller asked for, and the empty path
  // tells MakeFont to go by the face.
  for (const FolderFont& f : kFolderFonts)
    if (plat::EqualNoCaseAscii(f.file, file) && probe.SetFace(f.face)) return FoundFont{{}, std::string(f.face)};
  return std::nullopt;
}

}  // namespace

void LI_FONTS_InitSystem() {
  fonts_screen_dpi = 96;
  // Font files are looked up beside the program (the home folder) and in its fonts folder.
  if (plat::GetModuleFileName().empty())
    LE_ERROR_Fatal("LI_FONTS_InitSystem: Unable to get path name of this program's executable file!\r\n");
  std::memset(&fonts_logfont, 0, sizeof fonts_logfont);
  std::memset(fonts_saved, 0, sizeof fonts_saved);
  fonts_face_name[0] = 0;
  fonts_resource_path.clear();
  fonts_loaded = false;
  fonts_point_size = 0;
  fonts_weight = LE_FONTS_FW_NORMAL;
  // Gives the zeroed description its fixed fields even if the default font then fails to load.
  LE_FONTS_ResetFont();
  LE_FONTS_LoadFontFile(kDefaultFont, nullptr);
}

void LI_FONTS_RemoveSystem() {
  LI_FONTS_UnloadFontFile();
  fonts_current = plat::Font();
}

// Drops the font, its file and its face name but leaves the description alone. No text is drawn
// until a later MakeFont succeeds.
void LI_FONTS_UnloadFontFile() {
  fonts_loaded = false;
  fonts_resource_path.clear();
  fonts_face_name[0] = 0;
  fonts_current = plat::Font();
  fonts_made = false;
}

// Returns 1 when the wanted font is loaded. Returns 0 when it is not, even though the default font
// has then usually taken its place. A null or empty name counts as not found.
int LE_FONTS_LoadFontFile(const char* file_name, const char* face_name) {
  const char* file = file_name ? file_name : "";
  if (fonts_loaded) LI_FONTS_UnloadFontFile();
  fonts_resource_path.clear();
  CopyName(fonts_face_name, sizeof fonts_face_name, file);
  std::string face;
  // Size for fonts from a file or a folder name; a system font brings its own.
  int points = 20;
  bool added = false;
  const SystemFont* system = nullptr;
  for (const SystemFont& s : kSystemFonts)
    if (std::strcmp(s.file, file) == 0) system = &s;
  if (system) {
    face = system->face;
    points = system->points;
    plat::Font probe;
    added = probe.SetFace(face);
  } else if (*file != 0) {
    face = face_name ? face_name : file;
    if (std::optional<FoundFont> found = FindFontFileNamed(file, face.c_str())) {
      fonts_resource_path = found->native_path;
      added = true;
    }
  }
  if (!added) {
    // The name check stops the recursion: when the default font itself fails, it is not tried
    // again.
    if (std::strcmp(file, kDefaultFont) != 0) LE_FONTS_LoadFontFile(kDefaultFont, nullptr);
    return 0;
  }
  fonts_loaded = true;
  // Both names must be set before LE_FONTS_ResetFont, which copies the first into the description
  // and makes the font. That call leaves the height as it was, so the point size is set after it
  // and the font made once more.
  CopyName(fonts_face_name, sizeof fonts_face_name, face.c_str());
  CopyName(fonts_logfont.face_name, sizeof fonts_logfont.face_name, face.c_str());
  LE_FONTS_ResetFont();
  LE_FONTS_SetPointSize(points);
  return 1;
}

void LE_FONTS_ResetFont() {
  fonts_logfont.escapement = 0;
  fonts_logfont.orientation = 0;
  fonts_logfont.weight = LE_FONTS_FW_NORMAL;
  fonts_logfont.italic = 0;
  fonts_logfont.underline = 0;
  fonts_logfont.strike_out = 0;
  fonts_logfont.out_precision = OUT_TT_PRECIS;
  fonts_logfont.clip_precision = CLIP_DEFAULT_PRECIS;
  fonts_logfont.quality = NONANTIALIASED_QUALITY;
  fonts_logfont.pitch_and_family = DEFAULT_PITCH;
  // The name is empty after an unload; the description then keeps the face it had.
  if (fonts_face_name[0]) CopyName(fonts_logfont.face_name, sizeof fonts_logfont.face_name, fonts_face_name);
  MakeFont();
}

void LE_FONTS_SetPointSize(int points) {
  // Points become pixels at the screen's dpi and are then brought to 96 dpi. At 96 dpi the second
  // step changes nothing: 10 points give 13 pixels, 20 give 27. The sign is negative as in a
  // Windows LOGFONT, where that asks for character height, not cell height.
  fonts_logfont.height = -MulDiv(MulDiv(points, fonts_screen_dpi, 72), 96, fonts_screen_dpi);
  fonts_logfont.width = 0;
  fonts_point_size = points;
  MakeFont();
}

void LE_FONTS_SetWeight(int weight) {
  fonts_logfont.weight = weight;
  fonts_weight = weight;
  MakeFont();
}

void LE_FONTS_SetUnderline(std::uint8_t underline) {
  fonts_logfont.underline = underline;
  MakeFont();
}

void LE_FONTS_SetItalic(std::uint8_t italic) {
  fonts_logfont.italic = italic;
  MakeFont();
}

// Returns the weight just saved, or 0 for a slot out of range. The slot holds the description, not
// the font itself, so LE_FONTS_RestoreFont has to make the font again.
int LE_FONTS_SaveFont(int slot) {
  if (slot < 0 || slot >= LE_FONTS_SAVED_SLOTS) return 0;
  LE_FONTS_SavedFontRecord& s = fonts_saved[slot];
  s.logfont = fonts_logfont;
  CopyName(s.face_name, sizeof s.face_name, fonts_face_name);
  s.point_size = static_cast<std::uint16_t>(fonts_point_size);
  s.weight = static_cast<std::uint16_t>(fonts_weight);
  return s.weight;
}

void LE_FONTS_RestoreFont(int slot) {
  if (slot < 0 || slot >= LE_FONTS_SAVED_SLOTS) return;
  const LE_FONTS_SavedFontRecord& s = fonts_saved[slot];
  fonts_logfont = s.logfont;
  CopyName(fonts_face_name, sizeof fonts_face_name, s.face_name);
  fonts_point_size = s.point_size;
  fonts_weight = s.weight;
  MakeFont();
}

// This is the live description, not a copy. A change made through it takes effect at the next call
// that makes the font, such as LE_FONTS_SetWeight.
LE_FONTS_LogFontRecord* LE_FONTS_GetLogFont() { return &fonts_logfont; }

namespace {
// A null text becomes an empty view, so callers need only test for empty.
std::u16string_view TextOf(const char16_t* text) {
  return text ? std::u16string_view(text, plat::WStrLen(text)) : std::u16string_view();
}
std::int16_t ToS16(int v) { return static_cast<std::int16_t>(std::clamp(v, -32768, 32767)); }
}  // namespace

std::int16_t LE_FONTS_GetStringWidth(const char16_t* text) {
  const std::u16string_view s = TextOf(text);
  if (s.empty() || !fonts_made) return 0;
  // The extra column makes up for TextMask drawing the text one pixel in from the left.
  return ToS16(fonts_current.Width(s) + 1);
}

// The text only decides between zero and the font's line height; its characters do not change the
// result.
std::int16_t LE_FONTS_GetStringHeight(const char16_t* text) {
  if (TextOf(text).empty() || !fonts_made) return 0;
  return ToS16(fonts_current.LineHeight());
}

// Copies the clip part of an 8-bit source so that the clip's top left corner lands on x, y. Zero
// bytes are transparent. Pixels outside the target are skipped one by one. The source height is
// not passed in, so clip.bottom must not go beyond it.
void LI_FONTS_CopyTextPixels(std::uint8_t* target, int target_width, int target_height, int x, int y,
                             const std::uint8_t* source, int source_width, const plat::Rect& clip) {
  const int target_pitch = LE_BLT_Pitch(target_width, 8), source_pitch = LE_BLT_Pitch(source_width, 8);
  const int left = std::max(clip.left, 0), right = std::min(clip.right, source_width);
  for (int row = std::max(clip.top, 0); row < clip.bottom; ++row) {
    // Counted from clip.top, not from the first row visited: with clip.top at -2, row 0 still
    // lands at y + 2.
    const int ty = y + row - clip.top;
    if (ty < 0 || ty >= target_height) continue;
    for (int col = left; col < right; ++col) {
      const int tx = x + col - clip.left;
      if (tx < 0 || tx >= target_width) continue;
      if (const std::uint8_t b = source[static_cast<std::ptrdiff_t>(row) * source_pitch + col])
        target[static_cast<std::ptrdiff_t>(ty) * target_pitch + tx] = b;
    }
  }
}

namespace {

// The text's coverage over its w x h box, drawn one pixel in from the left.
std::vector<std::uint8_t> TextMask(std::u16string_view text, int w, int h) {
  // One byte per pixel and no padding between rows; callers index it as row * w + col.
  std::vector<std::uint8_t> mask(static_cast<std::size_t>(w) * h, 0);
  fonts_current.Draw(text, 1, 0, mask.data(), w, w, h);
  return mask;
}

// Draws into a palette bitmap, whose block holds the header, then palette_count colours, then one
// index byte per pixel. The colour is replaced by its nearest palette entry.
void DrawIntoUAP(LE_DATA_DataId target, std::u16string_view text, int w, int h, std::uint32_t colour,
                 const plat::Rect& box, const plat::Rect& clip, int draw_x, int draw_y) {
  auto* header = static_cast<LE_GRAFIX_ObjectHeaderRecord*>(LE_DATA_UseForWriting(target));
  if (!header) return;
  const auto* palette = reinterpret_cast<const LE_BLT_PaletteEntry*>(header + 1);
  const std::uint8_t index = static_cast<std::uint8_t>(
      LE_BLT_NearestPaletteIndex(palette, header->palette_count, colour));
  // The next multiple of 4 above w: 5 gives 8, and 8 gives 12. Rows are written dib_width apart
  // here but read back at LE_BLT_Pitch(dib_width, 8), so the two must agree.
  const int dib_width = (w + 4) & ~3;
  const std::vector<std::uint8_t> mask = TextMask(text, w, h);
  std::vector<std::uint8_t> dib(static_cast<std::size_t>(dib_width) * h, 0);
  for (int row = 0; row < h; ++row)
    for (int col = 0; col < w; ++col)
      if (mask[static_cast<std::size_t>(row) * w + col] >= 128)
        dib[static_cast<std::size_t>(row) * dib_width + col] = index;
  // The clip as seen from the string's own box. For a box starting at -3 and clipped at 0, left
  // becomes 3, and that column is drawn at draw_x, which is 0.
  const plat::Rect relative{clip.left - box.left, clip.top - box.top, clip.right - box.left, clip.bottom - box.top};
  auto* pixels = reinterpret_cast<std::uint8_t*>(const_cast<LE_BLT_PaletteEntry*>(palette + header->palette_count));
  LI_FONTS_CopyTextPixels(pixels, header->width, header->height, draw_x, draw_y, dib.data(), dib_width, relative);
}

void DrawIntoNative(LE_DATA_DataId target, std::u16string_view text, int w, int h, std::uint32_t colour,
                    const plat::Rect& box, const plat::Rect& clip, int draw_x, int draw_y, int target_width,
                    int target_height) {
  const int depth = grafix_screen_depth;
  // Tested before the lock, so that leaving here needs no unlock.
  if (depth != 16 && depth != 24 && depth != 32) return;
  void* pixels = LE_GRAFIX_LockObjectBits(target);
  if (!pixels) return;
  const int bytes = depth / 8, pitch = LE_BLT_Pitch(w, depth);
  // Both colours are turned into the screen's pixel form, because the keyed drawing works on
  // finished pixels.
  const std::uint32_t green = LE_BLT_RGBToPixel(0x00FF00), ink = LE_BLT_RGBToPixel(colour);
  const std::vector<std::uint8_t> mask = TextMask(text, w, h);
  std::vector<std::uint8_t> dib(static_cast<std::size_t>(pitch) * h, 0);
  // Whole pixels at a time: ink on the transparent green.
  const auto paint = [&](auto pixel_type) {
    using Pixel = decltype(pixel_type);
    const auto in = static_cast<Pixel>(ink), out = static_cast<Pixel>(green);
    for (int row = 0; row < h; ++row) {
      const std::uint8_t* m = mask.data() + static_cast<std::size_t>(row) * w;
      auto* d = reinterpret_cast<Pixel*>(dib.data() + static_cast<std::size_t>(row) * pitch);
      for (int col = 0; col < w; ++col) d[col] = m[col] >= 128 ? in : out;
    }
  };
  if (bytes == 2) {
    paint(std::uint16_t{});
  } else if (bytes == 4) {
    paint(std::uint32_t{});
  } else {
    for (int row = 0; row < h; ++row)
      for (int col = 0; col < w; ++col) {
        // No integer type is three bytes wide, so these pixels are written byte by byte, lowest
        // byte first.
        const std::uint32_t p = mask[static_cast<std::size_t>(row) * w + col] >= 128 ? ink : green;
        std::uint8_t* d = &dib[static_cast<std::size_t>(row) * pitch + static_cast<std::size_t>(col) * 3];
        d[0] = static_cast<std::uint8_t>(p);
        d[1] = static_cast<std::uint8_t>(p >> 8);
        d[2] = static_cast<std::uint8_t>(p >> 16);
      }
  }
  const plat::Rect relative{clip.left - box.left, clip.top - box.top, clip.right - box.left, clip.bottom - box.top};
  const auto tw = static_cast<std::uint16_t>(target_width), th = static_cast<std::uint16_t>(target_height);
  const auto x = static_cast<std::int16_t>(draw_x), y = static_cast<std::int16_t>(draw_y);
  const auto sw = static_cast<std::uint16_t>(w), sh = static_cast<std::uint16_t>(h);
  if (depth == 16) LE_BLT_DrawNativeKeyed16(pixels, tw, th, x, y, dib.data(), sw, sh, &relative);
  else if (depth == 24) LE_BLT_DrawNativeKeyed24(pixels, tw, th, x, y, dib.data(), sw, sh, &relative);
  else LE_BLT_DrawNativeKeyed32(pixels, tw, th, x, y, dib.data(), sw, sh, &relative);
  LE_GRAFIX_UnlockObjectBits(target);
}

// Writes the ink straight into the locked surface without a bitmap in between, so it uses the
// target's own depth and pitch and needs the clip in target coordinates.
void DrawIntoSurface(LE_DATA_DataId target, std::u16string_view text, int w, int h, std::uint32_t colour,
                     const plat::Rect& box, const plat::Rect& clip) {
  if (!LE_GRAFIX_ValidateSurfaceBitmap(target)) return;
  LE_GRAFIX_SurfaceBitmapRecord* r = LE_GRAFIX_LockSurfaceBitmap(target);
  if (!r) return;
  const int bytes = r->bits_per_pixel / 8;
  if (bytes >= 2 && bytes <= 4 && r->lock_pointer) {
    const std::uint32_t ink = LE_BLT_RGBToPixel(colour);
    const std::vector<std::uint8_t> mask = TextMask(text, w, h);
    // The size is taken again from the locked record, which bounds the writes below.
    const int right = std::min<int>(clip.right, r->width), bottom = std::min<int>(clip.bottom, r->height);
    for (int y = std::max(clip.top, 0); y < bottom; ++y)
      for (int x = std::max(clip.left, 0); x < right; ++x)
        if (mask[static_cast<std::size_t>(y - box.top) * w + (x - box.left)] >= 128)
          std::memcpy(r->lock_pointer + static_cast<std::size_t>(y) * r->pitch + static_cast<std::size_t>(x) * bytes,
                      &ink, bytes);
  }
  // Stands outside the depth test, so that a surface that was locked but not drawn on is released
  // too.
  LE_GRAFIX_UnlockSurfaceBitmap(target);
}

}  // namespace

void LE_FONTS_DrawString(LE_DATA_DataId target, std::int16_t x_in, std::int16_t y_in, std::uint32_t colour,
                         const char16_t* text) {
  const std::u16string_view s = TextOf(text);
  if (s.empty() || !fonts_made) return;
  // The box starts one pixel to the left because TextMask draws one pixel in: for x_in 10 the box
  // begins at 9 and the text at 10.
  const int x = x_in - 1, y = y_in;
  // The string's box, measured once: the width of its advances plus one.
  const int w = ToS16(fonts_current.Width(s) + 1), h = ToS16(fonts_current.LineHeight());
  // The mask is allocated as w * h, so both must be positive from here on.
  if (w <= 0 || h <= 0) return;
  // LED_EI stands for the screen and is not looked up as a data object.
  const int kind = target == LED_EI ? LE_FONTS_SCREEN_TYPE : LE_DATA_GetType(target);
  int target_width = 0, target_height = 0;
  switch (kind) {
    case LE_DATA_DataUAP:
      target_width = LE_GRAFIX_GetUAPWidth(target);
      target_height = LE_GRAFIX_GetUAPHeight(target);
      break;
    case LE_DATA_DataNative:
    case LE_FONTS_SCREEN_TYPE:
      target_width = LE_GRAFIX_GetObjectWidth(target);
      target_height = LE_GRAFIX_GetObjectHeight(target);
      break;
    case LE_DATA_DataGenericBitmap:
      target_width = LE_GRAFIX_GetSurfaceBitmapWidth(target);
      target_height = LE_GRAFIX_GetSurfaceBitmapHeight(target);
      break;
    default:
      return;
  }
  // A palette target passes the colour on whole to the palette search; the others use only the low
  // 24 bits.
  if (kind != LE_DATA_DataUAP) colour &= 0x00FFFFFF;
  const plat::Rect box{x, y, x + w, y + h};
  if (x > target_width || y > target_height || box.right < 0 || box.bottom < 0) return;
  const plat::Rect clip{std::max(box.left, 0), std::max(box.top, 0), std::min(box.right, target_width),
                        std::min(box.bottom, target_height)};
  // Catches boxes that merely touch an edge, which the test above lets through: with x equal to
  // target_width, left and right are both target_width.
  if (clip.right <= clip.left || clip.bottom <= clip.top) return;
  // The same point as the clip's top left corner, where the first visible pixel goes.
  const int draw_x = std::max(x, 0), draw_y = std::max(y, 0);
  if (kind == LE_DATA_DataUAP) DrawIntoUAP(target, s, w, h, colour, box, clip, draw_x, draw_y);
  else if (kind == LE_DATA_DataGenericBitmap) DrawIntoSurface(target, s, w, h, colour, box, clip);
  else DrawIntoNative(target, s, w, h, colour, box, clip, draw_x, draw_y, target_width, target_height);
}
