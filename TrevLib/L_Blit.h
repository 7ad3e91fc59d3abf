// BLT: the engine's software pixel pipeline on plain memory buffers: the
// screen pixel format and colour conversion, the blitters (six source kinds
// at 16, 24 and 32 bits per pixel, unscaled and stretched), the solid fills
// and the blit entry points of the bitmap layer.
//
// Buffers: rows of width x bytes per pixel rounded up to a multiple of four
// bytes; every routine derives the pitch from the width it is given (see
// LE_BLT_Pitch). 24-bit pixels are three bytes, the value 0x00RRGGBB stored
// blue, green, red; 16- and 32-bit pixels are little-endian words whose
// components sit where the screen masks put them.
#pragma once
#include <cstdint>

#include "platform/types.h"

// The screen format, written once when the screen is set up (the depth lives
// with the screen, grafix_screen_depth). Tops are the index of a mask's
// highest set bit plus one, lows the index of its lowest set bit.
extern std::uint32_t grafix_red_mask, grafix_green_mask, grafix_blue_mask;
extern std::int16_t grafix_red_top, grafix_green_top, grafix_blue_top;
extern std::uint8_t grafix_red_low, grafix_green_low, grafix_blue_low;
// Records three component masks with their tops and lows (a zero mask has
// top and low 0).
void LI_BLT_SetScreenMasks(std::uint32_t red_mask, std::uint32_t green_mask, std::uint32_t blue_mask);

// Limits of the native colour-range key (128 each at start).
extern std::uint8_t blt_key_red_limit, blt_key_green_limit, blt_key_blue_limit;

// One palette entry of an 8-bit image: the colour (stored blue, green, red, 0;
// the screen pixel after LE_BLT_ConvertPalette at 16 and 32 bits) and the
// opacity 0-255.
struct LE_BLT_PaletteEntry {
  std::uint32_t colour;
  std::uint32_t alpha;
};
static_assert(sizeof(LE_BLT_PaletteEntry) == 8);

// Bytes of one row of a buffer of the given width at 8, 16, 24 or 32 bits.
constexpr std::int32_t LE_BLT_Pitch(std::int32_t width, int bits) {
  return bits == 32 ? 4 * width : (width * (bits / 8) + 3) & ~3;
}

// ---- Colour conversion -------------------------------------------------
// RGB values have red in bits 0-7, green 8-15, blue 16-23.
std::uint16_t LE_BLT_RGBToPixel16(std::uint32_t rgb);
std::uint32_t LE_BLT_RGBToPixel(std::uint32_t rgb);
void LE_BLT_ConvertPalette(LE_BLT_PaletteEntry* entries, std::int32_t count);
// The entry (1 to count - 1) nearest to an RGB value with alpha in bits 24-31;
// 0 when count is below 2. The entries must hold screen pixels.
std::uint16_t LE_BLT_NearestPaletteIndex(const LE_BLT_PaletteEntry* entries, std::uint16_t count, std::uint32_t rgba);
// Cuts a block to a source and a destination; 1 and the values written back,
// 0 and nothing written when nothing is left.
int LE_BLT_ClipRect(std::int32_t* source_x, std::int32_t* source_y, std::int32_t* width, std::int32_t* height,
                    std::int32_t source_width, std::int32_t source_height, std::int32_t* dest_x, std::int32_t* dest_y,
                    std::int32_t dest_width, std::int32_t dest_height);
// Copies rows between buffers at 8, 16, 24 or 32 bits, converting between the
// screen format and 24-bit blue-green-red bytes when convert is set. 1 on
// success or when nothing is to be copied; 0 for a pair of depths it cannot
// convert, or a pitch too small for the rows it would read or write.
int LE_BLT_ConvertRows(const void* source, std::int32_t source_pitch, int source_bits, int convert, std::uint16_t width,
                       std::uint16_t height, int unused1, int unused2, void* dest, std::int32_t dest_pitch,
                       int dest_bits, std::uint16_t dest_width, std::uint16_t dest_height, int unused3, int unused4,
                       std::int16_t dest_x, std::int16_t dest_y, std::uint16_t width_limit, std::uint16_t height_limit,
                       int bottom_up);

// ---- Blitters ------------------------------------------------------------
// Unscaled: the source rectangle (or, with a clip rectangle, the part of the
// source that the clip rectangle covers when the source rectangle's top-left
// lies at origin) is drawn at x, y, cut to the source and destination sizes.
// 0 for a null source or destination, else 1.
// Stretched: the source rectangle mapped onto the destination rectangle,
// drawn only inside the clip rectangle when there is one. 0 for a null
// pointer or nothing to step over, else 1.
// Members, at 16, 24 and 32 bits (LE_BLT_PalOpaque16 ... LE_BLT_NativeAlpha32,
// LE_BLT_PalOpaqueStretch16 ... LE_BLT_NativeAlphaStretch32): PalOpaque (every
// index takes its entry), PalKeyed (index 0 transparent), PalTranslucent
// (index 0 transparent, indices below the translucent count blended by their
// entry's alpha), Native (copied), NativeKeyed (greenish pixels transparent,
// by the blt_key_ limits), NativeAlpha (pure green transparent, the rest
// blended with a constant alpha).
#define LE_BLT_DECLARE_PAL(kind, depth)                                                                         \
  int LE_BLT_##kind##depth(const std::uint8_t* source, std::uint16_t source_width, std::uint16_t source_height, \
                           const LE_BLT_PaletteEntry* palette, const plat::Rect* source_rect, void* dest,       \
                           std::uint16_t dest_width, std::uint16_t dest_height, const plat::Rect* clip,         \
                           const plat::Point* origin, std::int16_t x, std::int16_t y);                          \
  int LE_BLT_##kind##Stretch##depth(const std::uint8_t* source, std::uint16_t source_width,                     \
                                    std::uint16_t source_height, const LE_BLT_PaletteEntry* palette,            \
                                    const plat::Rect* source_rect, void* dest, std::uint16_t dest_width,        \
                                    std::uint16_t dest_height, const plat::Rect* clip, const plat::Rect* dest_rect);
#define LE_BLT_DECLARE_TRANSLUCENT(depth)                                                                             \
  int LE_BLT_PalTranslucent##depth(const std::uint8_t* source, std::uint16_t source_width,                            \
                                   std::uint16_t source_height, const LE_BLT_PaletteEntry* palette,                   \
                                   std::uint16_t translucent_count, const plat::Rect* source_rect, void* dest,        \
                                   std::uint16_t dest_width, std::uint16_t dest_height, const plat::Rect* clip,       \
                                   const plat::Point* origin, std::int16_t x, std::int16_t y);                        \
  int LE_BLT_PalTranslucentStretch##depth(                                                                            \
      const std::uint8_t* source, std::uint16_t source_width, std::uint16_t source_height,                            \
      const LE_BLT_PaletteEntry* palette, std::uint16_t translucent_count, const plat::Rect* source_rect, void* dest, \
      std::uint16_t dest_width, std::uint16_t dest_height, const plat::Rect* clip, const plat::Rect* dest_rect);
#define LE_BLT_DECLARE_NATIVE(kind, depth)                                                                       \
  int LE_BLT_##kind##depth(const void* source, std::uint16_t source_width, std::uint16_t source_height,          \
                           const plat::Rect* source_rect, void* dest, std::uint16_t dest_width,                  \
                           std::uint16_t dest_height, const plat::Rect* clip, const plat::Point* origin,         \
                           std::int16_t x, std::int16_t y);                                                      \
  int LE_BLT_##kind##Stretch##depth(const void* source, std::uint16_t source_width, std::uint16_t source_height, \
                                    const plat::Rect* source_rect, void* dest, std::uint16_t dest_width,         \
                                    std::uint16_t dest_height, const plat::Rect* clip, const plat::Rect* dest_rect);
#define LE_BLT_DECLARE_ALPHA(depth)                                                                                 \
  int LE_BLT_NativeAlpha##depth(const void* source, std::uint16_t source_width, std::uint16_t source_height,        \
                                std::int16_t alpha, const plat::Rect* source_rect, void* dest,                      \
                                std::uint16_t dest_width, std::uint16_t dest_height, const plat::Rect* clip,        \
                                const plat::Point* origin, std::int16_t x, std::int16_t y);                         \
  int LE_BLT_NativeAlphaStretch##depth(const void* source, std::uint16_t source_width, std::uint16_t source_height, \
                                       std::int16_t alpha, const plat::Rect* source_rect, void* dest,               \
                                       std::uint16_t dest_width, std::uint16_t dest_height, const plat::Rect* clip, \
                                       const plat::Rect* dest_rect);
#define LE_BLT_DECLARE_DEPTH(depth)         \
  LE_BLT_DECLARE_PAL(PalOpaque, depth)      \
  LE_BLT_DECLARE_PAL(PalKeyed, depth)       \
  LE_BLT_DECLARE_TRANSLUCENT(depth)         \
  LE_BLT_DECLARE_NATIVE(Native, depth)      \
  LE_BLT_DECLARE_NATIVE(NativeKeyed, depth) \
  LE_BLT_DECLARE_ALPHA(depth)
LE_BLT_DECLARE_DEPTH(16)
LE_BLT_DECLARE_DEPTH(24)
LE_BLT_DECLARE_DEPTH(32)
#undef LE_BLT_DECLARE_DEPTH
#undef LE_BLT_DECLARE_ALPHA
#undef LE_BLT_DECLARE_NATIVE
#undef LE_BLT_DECLARE_TRANSLUCENT
#undef LE_BLT_DECLARE_PAL

// One axis of a stretched blit: which destination columns (rows) are drawn
// and how many source columns (rows) to advance before each.
constexpr int BLT_MAX_STRETCH_STEPS = 2048;
struct LE_BLT_StepTableRecord {
  std::int16_t first_dest;
  std::int16_t count;
  std::int16_t first_source;
  std::int16_t source_length;
  // Wide enough for any shrink of a 16-bit length.
  std::uint16_t steps[BLT_MAX_STRETCH_STEPS];
};
void LI_BLT_BuildStepTable(LE_BLT_StepTableRecord* table, std::int32_t source_limit, std::int32_t source_start,
                           std::int32_t source_length, std::int32_t dest_limit, std::int32_t dest_start,
                           std::int32_t dest_length);
// The same axis without the table: the drawn span (count 0 for none) and the
// error terms from which any drawn pixel's source pixel follows.
struct LE_BLT_StepPlan {
  std::int64_t first_dest = 0, count = 0, first_source = 0, source_length = 0;
  std::int64_t error = 0, f = 1, g = 1;
  std::int64_t source_limit = 0, dest_length = 0;
  bool drawable = false;
};
LE_BLT_StepPlan LI_BLT_PlanSteps(std::int32_t source_limit, std::int32_t source_start, std::int32_t source_length,
                                 std::int32_t dest_limit, std::int32_t dest_start, std::int32_t dest_length);
// The source pixel that drawn pixel k (from the span's start) shows.
std::int64_t LI_BLT_StepSource(const LE_BLT_StepPlan& plan, std::int64_t k);

// ---- Fills -----------------------------------------------------------------
// Paints a rectangle with one colour: an RGB value when raw is 0, else a
// ready screen pixel. The rectangle is cut to the buffer. Returns 1.
int LE_BLT_FillRect16(std::uint32_t colour, int raw, void* dest, std::uint16_t dest_width, std::uint16_t dest_height,
                      const plat::Rect* rect);
int LE_BLT_FillRect24(std::uint32_t colour, int raw, void* dest, std::uint16_t dest_width, std::uint16_t dest_height,
                      const plat::Rect* rect);
int LE_BLT_FillRect32(std::uint32_t colour, int raw, void* dest, std::uint16_t dest_width, std::uint16_t dest_height,
                      const plat::Rect* rect);

// ---- Blit entry points -------------------------------------------------------
// Draw the part rect of a source image at x, y of a destination, through the
// unscaled blitter of the kind; both images are given with their real sizes,
// so the block is cut at every edge of both. Return the blitter's result.
// Members: LE_BLT_DrawPalOpaque16 ... LE_BLT_DrawNativeAlpha32.
#define LE_BLT_DECLARE_DRAW_PAL(kind, depth, ...)                                                               \
  int LE_BLT_Draw##kind##depth(void* dest, std::uint16_t dest_width, std::uint16_t dest_height, std::int16_t x, \
                               std::int16_t y, const std::uint8_t* source, std::uint16_t source_width,          \
                               std::uint16_t source_height, const plat::Rect* rect,                             \
                               const LE_BLT_PaletteEntry* palette __VA_ARGS__);
#define LE_BLT_DECLARE_DRAW_NATIVE(kind, depth, ...)                                                            \
  int LE_BLT_Draw##kind##depth(void* dest, std::uint16_t dest_width, std::uint16_t dest_height, std::int16_t x, \
                               std::int16_t y, const void* source, std::uint16_t source_width,                  \
                               std::uint16_t source_height, const plat::Rect* rect __VA_ARGS__);
#define LE_BLT_DECLARE_DRAW_DEPTH(depth)                                            \
  LE_BLT_DECLARE_DRAW_PAL(PalOpaque, depth)                                         \
  LE_BLT_DECLARE_DRAW_PAL(PalKeyed, depth)                                          \
  LE_BLT_DECLARE_DRAW_PAL(PalTranslucent, depth, , std::uint16_t translucent_count) \
  LE_BLT_DECLARE_DRAW_NATIVE(Native, depth)                                         \
  LE_BLT_DECLARE_DRAW_NATIVE(NativeKeyed, depth)                                    \
  LE_BLT_DECLARE_DRAW_NATIVE(NativeAlpha, depth, , std::int16_t alpha)
LE_BLT_DECLARE_DRAW_DEPTH(16)
LE_BLT_DECLARE_DRAW_DEPTH(24)
LE_BLT_DECLARE_DRAW_DEPTH(32)
#undef LE_BLT_DECLARE_DRAW_DEPTH
#undef LE_BLT_DECLARE_DRAW_NATIVE
#undef LE_BLT_DECLARE_DRAW_PAL
