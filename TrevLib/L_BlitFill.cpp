// Solid fills, and the blit entry points that the bitmap layer draws through.
#include "TrevLib/L_Blit.h"
#include "TrevLib/L_BlitPixel.h"

namespace {
// Settles the pixel value once, cuts the rectangle to the buffer and stores the pixel row by row;
// one template serves two, three and four bytes per pixel, and the exported fills just choose the
// size. The draw functions at the end are generated by a macro and touch no pixels themselves:
// they reorder their arguments and pass on the result of the unscaled blitter of the same kind and
// depth. A fill given an RGB colour reads the screen masks, so LI_BLT_SetScreenMasks has to run
// first; a raw pixel does not depend on them.
template <int B>
int LI_BLT_Fill(std::uint32_t colour, int raw, void* dest, std::uint16_t dest_width, std::uint16_t dest_height,
                const plat::Rect* rect) {
  // A null buffer or rectangle counts as nothing to paint, so the result of 1 does not tell the
  // caller whether a pixel was written.
  if (!dest || !rect) return 1;
  // The conversion happens once, outside the loops. With a red mask of 0xF800 (top 16), RGB
  // 0x0000FF is shifted left by 8 to 0xFF00 and masked to 0xF800. While the masks are still zero,
  // an RGB colour comes out as pixel 0.
  const std::uint32_t pixel = raw ? colour : B == 2 ? LE_BLT_RGBToPixel16(colour) : LE_BLT_RGBToPixel(colour);
  // Cut to the buffer: an outline around an element that hangs over an edge
  // of the screen must not write past it.
  const std::int32_t left = rect->left > 0 ? rect->left : 0;
  const std::int32_t top = rect->top > 0 ? rect->top : 0;
  // Right and bottom are exclusive: a rectangle from 630 to 650 on a buffer 640 wide paints
  // columns 630 to 639.
  const std::int32_t right = rect->right < dest_width ? rect->right : dest_width;
  const std::int32_t bottom = rect->bottom < dest_height ? rect->bottom : dest_height;
  // Catches empty and reversed rectangles as well as those wholly outside the buffer. It has to
  // precede the address calculation, which relies on top and left lying inside the buffer.
  if (right <= left || bottom <= top) return 1;
  // The pitch follows from the full buffer width, not from the rectangle. At 24 bits a width of 5
  // needs 15 bytes and is rounded up to 16, so a wrong dest_width would shift each further row
  // sideways.
  const std::ptrdiff_t pitch = LE_BLT_Pitch(dest_width, 8 * B);
  auto* row = static_cast<std::uint8_t*>(dest) + top * pitch + left * B;
  // Stepping from row start to row start skips the columns outside the rectangle and the padding
  // bytes, which keep their contents.
  for (std::int32_t y = top; y < bottom; ++y, row += pitch) {
    std::uint8_t* p = row;
    for (std::int32_t x = left; x < right; ++x, p += B) LI_BLT_Store(p, B, pixel);
  }
  return 1;
}
}  // namespace

int LE_BLT_FillRect16(std::uint32_t colour, int raw, void* dest, std::uint16_t dest_width, std::uint16_t dest_height,
                      const plat::Rect* rect) {
  return LI_BLT_Fill<2>(colour, raw, dest, dest_width, dest_height, rect);
}
// Pixels are three bytes apart here, so the fourth byte after a pixel already belongs to its
// neighbour or to the padding.
int LE_BLT_FillRect24(std::uint32_t colour, int raw, void* dest, std::uint16_t dest_width, std::uint16_t dest_height,
                      const plat::Rect* rect) {
  return LI_BLT_Fill<3>(colour, raw, dest, dest_width, dest_height, rect);
}
// Rows have no padding at this depth, since four bytes per pixel is already a multiple of four.
int LE_BLT_FillRect32(std::uint32_t colour, int raw, void* dest, std::uint16_t dest_width, std::uint16_t dest_height,
                      const plat::Rect* rect) {
  return LI_BLT_Fill<4>(colour, raw, dest, dest_width, dest_height, rect);
}

// Each entry point hands the rectangle to the unscaled blitter with both
// images' real sizes and no clip rectangle, so the blitter's clipping cuts
// the block at all four edges of the source and of the destination.
#define LI_BLT_DEFINE_DRAW(depth)                                                                                     \
  int LE_BLT_DrawPalOpaque##depth(void* dest, std::uint16_t dest_width, std::uint16_t dest_height, std::int16_t x,    \
                                  std::int16_t y, const std::uint8_t* source, std::uint16_t source_width,             \
                                  std::uint16_t source_height, const plat::Rect* rect,                                \
                                  const LE_BLT_PaletteEntry* palette) {                                               \
    return LE_BLT_PalOpaque##depth(source, source_width, source_height, palette, rect, dest, dest_width, dest_height, \
                                   nullptr, nullptr, x, y);                                                           \
  }                                                                                                                   \
  int LE_BLT_DrawPalKeyed##depth(void* dest, std::uint16_t dest_width, std::uint16_t dest_height, std::int16_t x,     \
                                 std::int16_t y, const std::uint8_t* source, std::uint16_t source_width,              \
                                 std::uint16_t source_height, const plat::Rect* rect,                                 \
                                 const LE_BLT_PaletteEntry* palette) {                                                \
    return LE_BLT_PalKeyed##depth(source, source_width, source_height, palette, rect, dest, dest_width, dest_height,  \
                                  nullptr, nullptr, x, y);                                                            \
  }                                                                                                                   \
  int LE_BLT_DrawPalTranslucent##depth(                                                                               \
      void* dest, std::uint16_t dest_width, std::uint16_t dest_height, std::int16_t x, std::int16_t y,                \
      const std::uint8_t* source, std::uint16_t source_width, std::uint16_t source_height, const plat::Rect* rect,    \
      const LE_BLT_PaletteEntry* palette, std::uint16_t translucent_count) {                                          \
    return LE_BLT_PalTranslucent##depth(source, source_width, source_height, palette, translucent_count, rect, dest,  \
                                        dest_width, dest_height, nullptr, nullptr, x, y);                             \
  }                                                                                                                   \
  int LE_BLT_DrawNative##depth(void* dest, std::uint16_t dest_width, std::uint16_t dest_height, std::int16_t x,       \
                               std::int16_t y, const void* source, std::uint16_t source_width,                        \
                               std::uint16_t source_height, const plat::Rect* rect) {                                 \
    return LE_BLT_Native##depth(source, source_width, source_height, rect, dest, dest_width, dest_height, nullptr,    \
                                nullptr, x, y);                                                                       \
  }                                                                                                                   \
  int LE_BLT_DrawNativeKeyed##depth(void* dest, std::uint16_t dest_width, std::uint16_t dest_height, std::int16_t x,  \
                                    std::int16_t y, const void* source, std::uint16_t source_width,                   \
                                    std::uint16_t source_height, const plat::Rect* rect) {                            \
    return LE_BLT_NativeKeyed##depth(source, source_width, source_height, rect, dest, dest_width, dest_height,        \
                                     nullptr, nullptr, x, y);                                                         \
  }                                                                                                                   \
  int LE_BLT_DrawNativeAlpha##depth(void* dest, std::uint16_t dest_width, std::uint16_t dest_height, std::int16_t x,  \
                                    std::int16_t y, const void* source, std::uint16_t source_width,                   \
                                    std::uint16_t source_height, const plat::Rect* rect, std::int16_t alpha) {        \
    return LE_BLT_NativeAlpha##depth(source, source_width, source_height, alpha, rect, dest, dest_width, dest_height, \
                                     nullptr, nullptr, x, y);                                                         \
  }

// The depth is pasted into both the function name and the blitter it calls, so a new depth needs
// blitters with that suffix declared first. The destination comes first here but after the source
// in the blitters, and translucent_count and alpha move from last place to the middle. The two
// null pointers stand for the clip rectangle and its origin.
LI_BLT_DEFINE_DRAW(16)
LI_BLT_DEFINE_DRAW(24)
LI_BLT_DEFINE_DRAW(32)
