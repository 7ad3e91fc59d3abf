// The textured quadrilateral rasteriser: one edge walker, one driver and one
// span loop, each written once; the twelve named routines choose the pixel
// rule and the number of pixels a span draws.
#include "TrevLib/L_Rast.h"

#include <utility>

#include "TrevLib/L_BlitPixel.h"

// Stays 0, since LI_RAST_DetectMMX answers 0 on any processor.
int rast_have_mmx = 0;

void LI_RAST_InitSystem() { rast_have_mmx = LI_RAST_DetectMMX(); }

// The spans are plain C++ (the compiler may vectorise them); there are no MMX
// forms to choose, whatever the processor has.
int LI_RAST_DetectMMX() { return 0; }

int LE_RAST_HaveMMX() { return rast_have_mmx; }

// Steps x, u and v down the edge in 16.16, one row at a time. From (10,0) to (20,5) dx is 10 *
// 65536 / 5 = 131072, so rows 0 to 5 get x = 10, 12, 14, 16, 18, 20. The end row is included, so
// where two edges of a chain meet, the later one rewrites the shared row.
void LI_RAST_BuildEdge(LI_RAST_EdgeTable* table, plat::Point start, plat::Point end, plat::Point texture_start,
                       plat::Point texture_end, std::uint16_t clip_height) {
  const std::int32_t first = start.y > 0 ? start.y : 0;
  // Row clip_height itself may be written, one past the last row drawn, so the table needs one row
  // more than the clip height.
  std::int32_t last = end.y < clip_height ? end.y : clip_height;
  // An edge that comes down from above and ends on row 0 still writes row 0:
  // when it ends its chain, no other edge does.
  const bool down_to_row_0 = last == first && end.y > start.y;
  if (last >= RASTER_MAX_ROWS) last = RASTER_MAX_ROWS - 1;
  // Horizontal edges leave here, which also keeps rows from being zero in the divisions below.
  if (last < first || (last == first && !down_to_row_0)) return;
  const std::int64_t rows = static_cast<std::int64_t>(end.y) - start.y;
  const std::int64_t dx = ((static_cast<std::int64_t>(end.x) - start.x) * 65536) / rows;
  const std::int64_t du = ((static_cast<std::int64_t>(texture_end.x) - texture_start.x) * 65536) / rows;
  const std::int64_t dv = ((static_cast<std::int64_t>(texture_end.y) - texture_start.y) * 65536) / rows;
  std::int64_t x = static_cast<std::int64_t>(start.x) * 65536;
  std::int64_t u = static_cast<std::int64_t>(texture_start.x) * 65536;
  std::int64_t v = static_cast<std::int64_t>(texture_start.y) * 65536;
  // The edge starts above row 0, so the values move on by the skipped rows; start.y is negative
  // and the subtraction adds. With start.y = -3, three steps are added.
  if (start.y < 0) {
    x -= dx * start.y;
    u -= du * start.y;
    v -= dv * start.y;
  }
  for (std::int32_t row = first; row <= last; ++row, x += dx, u += du, v += dv)
    table->rows[row] = {static_cast<std::int32_t>(x >> 16), static_cast<std::int32_t>(u), static_cast<std::int32_t>(v)};
  // The range grows with each edge, so after a whole chain it spans the rows the chain has
  // written.
  if (first < table->first_row) table->first_row = first;
  if (last > table->last_row) table->last_row = last;
}

namespace {
using u8 = std::uint8_t;
using u32 = std::uint32_t;

// How many pixels past xe - xs a span draws (never at or beyond the clip width).
enum class LI_RAST_Extra { None, Pairs, RightEnd, SinglePixelRightEnd };

// Draws one row between two edge entries, from left->x up to but not including right->x, cut to
// the clip width. B is the bytes per destination pixel and kTexelBytes the bytes per source texel;
// pixel decides what is written. The caller must pass the entries in left to right order, or
// nothing is drawn.
template <int B, int kTexelBytes, class PixelFn>
void LI_RAST_Span(const LI_RAST_EdgeEntry* left, const LI_RAST_EdgeEntry* right, const u8* source, int source_pitch,
                  u8* dest_row, std::uint16_t clip_width, LI_RAST_Extra extra, PixelFn pixel) {
  const std::int32_t xs = left->x > 0 ? left->x : 0;
  const std::int32_t xe = right->x < clip_width ? right->x : clip_width;
  // Past this test right->x is greater than left->x, so width below is positive and can divide.
  if (xe <= xs) return;
  // The steps come from the unclipped width, so clipping doesn't shift or stretch the texture.
  // With left x -4, right x 6 and u running from 0 to 10 texels, du is 65536 (one texel), and the
  // first visible pixel, x = 0, starts at texel 4.
  const std::int64_t width = static_cast<std::int64_t>(right->x) - left->x;
  const std::int64_t du = (static_cast<std::int64_t>(right->u) - left->u) / width;
  const std::int64_t dv = (static_cast<std::int64_t>(right->v) - left->v) / width;
  std::int64_t u = left->u, v = left->v;
  if (left->x < 0) {
    u -= du * left->x;
    v -= dv * left->x;
  }
  std::int32_t n = xe - xs;
  // An extra pixel is drawn only if it still lies inside the clip width. With Pairs, a span of 5
  // pixels becomes 6, while one of 6 stays as it is.
  const bool room = xe < clip_width;
  if ((extra == LI_RAST_Extra::Pairs && (n & 1) && room) || (extra == LI_RAST_Extra::RightEnd && room) ||
      (extra == LI_RAST_Extra::SinglePixelRightEnd && n == 1 && room))
    ++n;
  u8* d = dest_row + static_cast<std::ptrdiff_t>(xs) * B;
  for (std::int32_t i = 0; i < n; ++i, d += B, u += du, v += dv)
    pixel(d, source + (v >> 16) * source_pitch + (u >> 16) * kTexelBytes);
}

// The 16-bit blend: the destination darkened by 255 - alpha (over 256) per
// component, plus the entry's colour, each cut by its mask.
u32 LI_RAST_Blend16(u32 d, const LE_BLT_PaletteEntry& e) {
  // With alpha 127, f is 128, so a destination component is halved before the entry's colour is
  // added. The colour is not scaled by alpha here, so the palette must hold it already weighted.
  const u32 f = 255u - e.alpha;
  u32 out = 0;
  // Each component is worked on in place, without shifting it down. The mask after the >> 8
  // removes fraction bits that would fall into the component below.
  for (u32 m : {grafix_blue_mask, grafix_green_mask, grafix_red_mask})
    out |= (((((d & m) * f) >> 8) & m) + (e.colour & m)) & m;
  return out;
}
// The byte blend: each colour byte darkened, plus the entry's colour; a sum
// above 255 carries into the next byte.
u32 LI_RAST_BlendBytes(u32 d, const LE_BLT_PaletteEntry& e) {
  // With alpha 155, f is 100, and a byte of 200 becomes 200 * 100 >> 8 = 78 before the colour is
  // added.
  const u32 f = 255u - e.alpha;
  u32 dark = 0;
  for (int shift = 0; shift < 24; shift += 8) dark += ((((d >> shift) & 0xFF) * f) >> 8) << shift;
  return dark + e.colour;
}

// Draws a span of palette indices. Mode 2 blends by each entry's alpha and skips index 0;
// otherwise colours are stored opaque, and index 0 is skipped except in 24-bit mode 0.
template <int B>
void LI_RAST_SpanPalette(const LI_RAST_EdgeEntry* left, const LI_RAST_EdgeEntry* right, const u8* source,
                         const LE_BLT_PaletteEntry* palette, int source_pitch, u8* dest_row, std::uint16_t clip_width,
                         int mode) {
  // How far a span reaches to the right depends on the depth: 16-bit evens out odd widths, 24-bit
  // in mode 1 takes in the right edge, and the other cases stop before it.
  const LI_RAST_Extra extra = B == 2                ? LI_RAST_Extra::Pairs
                              : B == 3 && mode == 1 ? LI_RAST_Extra::RightEnd
                                                    : LI_RAST_Extra::None;
  if (mode == 2) {
    LI_RAST_Span<B, 1>(left, right, source, source_pitch, dest_row, clip_width, extra, [palette](u8* d, const u8* t) {
      if (*t == 0) return;
      const LE_BLT_PaletteEntry& e = palette[*t];
      // Alpha 255 replaces the destination, so it need not be read.
      if (B == 2 ? e.alpha == 255 : e.alpha >= 255) {
        LI_BLT_Store(d, B, e.colour);
      } else if (B == 2) {
        LI_BLT_Store(d, B, LI_RAST_Blend16(LI_BLT_Load(d, B), e));
      } else if (e.alpha != 0) {
        // Only three bytes are loaded, for 32-bit pixels too, since the blend works on the three
        // colour bytes. Entries with alpha 0 leave the pixel as it is at these depths.
        LI_BLT_Store(d, B, LI_RAST_BlendBytes(LI_BLT_Load(d, 3), e));
      }
    });
  } else if (B == 3 && mode == 0) {
    // Every index is drawn, 0 included.
    LI_RAST_Span<B, 1>(left, right, source, source_pitch, dest_row, clip_width, extra,
                       [palette](u8* d, const u8* t) { LI_BLT_Store(d, B, palette[*t].colour); });
  } else {
    LI_RAST_Span<B, 1>(left, right, source, source_pitch, dest_row, clip_width, extra, [palette](u8* d, const u8* t) {
      if (*t) LI_BLT_Store(d, B, palette[*t].colour);
    });
  }
}

// Copies texels unchanged, with no transparent value. Source and destination must share one pixel
// format, as B serves for both sizes.
template <int B>
void LI_RAST_SpanNative(const LI_RAST_EdgeEntry* left, const LI_RAST_EdgeEntry* right, const u8* source,
                        int source_pitch, u8* dest_row, std::uint16_t clip_width) {
  // In 24-bit, a span that is one pixel wide after clipping becomes two if there is room; wider
  // ones are unchanged.
  const LI_RAST_Extra extra = B == 2   ? LI_RAST_Extra::Pairs
                              : B == 3 ? LI_RAST_Extra::SinglePixelRightEnd
                                       : LI_RAST_Extra::None;
  LI_RAST_Span<B, B>(left, right, source, source_pitch, dest_row, clip_width, extra,
                     [](u8* d, const u8* t) { std::memcpy(d, t, B); });
}

// Corners beyond this distance from the clip rectangle are refused, which
// keeps every step and product of the edge walk within 64 bits.
constexpr std::int32_t kCornerLimit = 1 << 20;
// Textures up to this size keep their 16.16 coordinates within 32 bits.
constexpr int kTextureLimit = 32768;

// The driver: edge chains from the top corner to the bottom corner, then one
// span per row. Clip heights beyond the edge tables are drawn in bands.
template <class SpanFn>
void LI_RAST_Quad(int source_width, int source_height, int source_pitch, int texel_bytes, void* dest, int dest_pitch,
                  int dest_bytes, std::uint16_t clip_width, std::uint16_t clip_height, const std::int32_t (&xy)[8],
                  SpanFn span) {
  // At the size limit the largest texture coordinate is 32767, and 32767 * 65536 = 2147418112
  // still fits the 32-bit u and v of an edge entry.
  if (!dest || source_width <= 0 || source_height <= 0 || source_width > kTextureLimit || source_height > kTextureLimit)
    return;
  // A pitch shorter than a row means an image smaller than its stated size.
  if (source_pitch < source_width * texel_bytes || dest_pitch < clip_width * dest_bytes) return;
  plat::Point corner[4], texture[4];
  for (int i = 0; i < 4; ++i) {
    if (xy[2 * i] < -kCornerLimit || xy[2 * i] > kCornerLimit || xy[2 * i + 1] < -kCornerLimit ||
        xy[2 * i + 1] > kCornerLimit)
      return;
    corner[i] = {xy[2 * i], xy[2 * i + 1]};
  }
  // Texture corners follow the order of the figure's corners: top-left, bottom-left, bottom-right,
  // top-right. They name the last texel, not one past it, so the coordinates stay inside the
  // image.
  texture[0] = {0, 0};
  texture[1] = {0, source_height - 1};
  texture[2] = {source_width - 1, source_height - 1};
  texture[3] = {source_width - 1, 0};
  int top = 0, bottom = 0;
  // On equal heights the lower index wins. A level top or bottom side then becomes part of one
  // chain, where LI_RAST_BuildEdge skips it.
  for (int i = 1; i < 4; ++i) {
    if (corner[i].y < corner[top].y) top = i;
    if (corner[i].y > corner[bottom].y) bottom = i;
  }
  // A figure without height has no rows to step through.
  if (corner[top].y == corner[bottom].y) return;
  // Both chains must run downward; other figures leave rows unwritten.
  for (int step : {1, 3})
    for (int i = top; i != bottom; i = (i + step) % 4)
      if (corner[(i + step) % 4].y < corner[i].y) return;
  // One less than the table size, because an edge may also write row band_height. A clip height of
  // 3000 is drawn as bands of 2047 and 953 rows.
  constexpr int kBand = RASTER_MAX_ROWS - 1;
  LI_RAST_EdgeTable forward, backward;
  for (int band_top = 0; band_top < clip_height; band_top += kBand) {
    const auto band_height = static_cast<std::uint16_t>(clip_height - band_top < kBand ? clip_height - band_top
                                                                                       : kBand);
    plat::Point c[4];
    // Corners are moved so that the band starts at row 0; the edges are then stepped from their
    // true start, and the texture runs on across bands.
    for (int i = 0; i < 4; ++i) c[i] = {corner[i].x, corner[i].y - band_top};
    // Once the figure ends above this band it ends above the later ones too, whereas a figure that
    // starts below it may still reach a later one.
    if (c[bottom].y < 0) break;
    if (c[top].y >= band_height) continue;
    // The tables are reused for each band. These values make the row range empty if no edge writes
    // to a chain.
    forward.first_row = backward.first_row = INT32_MAX;
    forward.last_row = backward.last_row = -1;
    // One chain walks the corners upward in index; the other adds 3 modulo 4, which is one step
    // back. From top 0 to bottom 2 they visit 0, 1, 2 and 0, 3, 2.
    for (int i = top; i != bottom; i = (i + 1) % 4)
      LI_RAST_BuildEdge(&forward, c[i], c[(i + 1) % 4], texture[i], texture[(i + 1) % 4], band_height);
    for (int i = top; i != bottom; i = (i + 3) % 4)
      LI_RAST_BuildEdge(&backward, c[i], c[(i + 3) % 4], texture[i], texture[(i + 3) % 4], band_height);
    // Only rows written in both chains are drawn, since other rows in the tables hold leftover or
    // unset values. The bottom corner's row is included if it lies in the band.
    std::int32_t y = c[top].y > 0 ? c[top].y : 0;
    if (y < forward.first_row) y = forward.first_row;
    if (y < backward.first_row) y = backward.first_row;
    std::int32_t end = c[bottom].y < band_height - 1 ? c[bottom].y : band_height - 1;
    if (end > forward.last_row) end = forward.last_row;
    if (end > backward.last_row) end = backward.last_row;
    u8* row = static_cast<u8*>(dest) + static_cast<std::ptrdiff_t>(band_top) * dest_pitch;
    for (; y <= end; ++y) {
      const LI_RAST_EdgeEntry* a = &forward.rows[y];
      const LI_RAST_EdgeEntry* b = &backward.rows[y];
      // Which chain lies on the left depends on the winding of the corners, so a mirrored figure
      // is drawn too.
      if (b->x < a->x) std::swap(a, b);
      span(a, b, row + static_cast<std::ptrdiff_t>(y) * dest_pitch);
    }
  }
}

// Two or more translucent entries select blending at any depth. Below that only 24-bit keeps the
// count as its mode, 0 or 1; 16-bit and 32-bit get 0.
int LI_RAST_PaletteMode(int bytes, std::uint16_t translucent_count) {
  if (translucent_count >= 2) return 2;
  return bytes == 3 ? translucent_count : 0;
}

// Binds the palette span to the driver, with one byte per texel. The mode is chosen once for the
// whole figure, not per row.
template <int B>
void LI_RAST_QuadPalette(const u8* source, int source_pitch, int source_width, int source_height,
                         const LE_BLT_PaletteEntry* palette, std::uint16_t translucent_count, void* dest,
                         int dest_pitch, std::uint16_t clip_width, std::uint16_t clip_height,
                         const std::int32_t (&xy)[8]) {
  if (!source || !palette) return;
  const int mode = LI_RAST_PaletteMode(B, translucent_count);
  LI_RAST_Quad(source_width, source_height, source_pitch, 1, dest, dest_pitch, B, clip_width, clip_height, xy,
               [&](const LI_RAST_EdgeEntry* l, const LI_RAST_EdgeEntry* r, u8* row) {
                 LI_RAST_SpanPalette<B>(l, r, source, palette, source_pitch, row, clip_width, mode);
               });
}

// Same driver, but with texels as wide as destination pixels, so the pitch test counts B bytes per
// texel.
template <int B>
void LI_RAST_QuadNative(const void* source, int source_pitch, int source_width, int source_height, void* dest,
                        int dest_pitch, std::uint16_t clip_width, std::uint16_t clip_height,
                        const std::int32_t (&xy)[8]) {
  if (!source) return;
  const u8* s = static_cast<const u8*>(source);
  LI_RAST_Quad(source_width, source_height, source_pitch, B, dest, dest_pitch, B, clip_width, clip_height, xy,
               [&](const LI_RAST_EdgeEntry* l, const LI_RAST_EdgeEntry* r, u8* row) {
                 LI_RAST_SpanNative<B>(l, r, s, source_pitch, row, clip_width);
               });
}
}  // namespace

// Defines the two public routines for one depth and packs the eight coordinates into the array
// that the driver takes. The palette count is left unnamed and not used, so the palette must hold
// an entry for each index in the image.
#define LI_RAST_DEFINE_QUADS(depth)                                                                                    \
  void LE_RAST_QuadPalette##depth(                                                                                     \
      const std::uint8_t* source, std::uint16_t source_pitch, int source_width, int source_height,                     \
      const LE_BLT_PaletteEntry* palette, int, std::uint16_t translucent_count, void* dest, std::uint16_t dest_pitch,  \
      std::uint16_t clip_width, std::uint16_t clip_height, std::int32_t x0, std::int32_t y0, std::int32_t x1,          \
      std::int32_t y1, std::int32_t x2, std::int32_t y2, std::int32_t x3, std::int32_t y3) {                           \
    LI_RAST_QuadPalette<depth / 8>(source, source_pitch, source_width, source_height, palette, translucent_count,      \
                                   dest, dest_pitch, clip_width, clip_height, {x0, y0, x1, y1, x2, y2, x3, y3});       \
  }                                                                                                                    \
  void LE_RAST_QuadNative##depth(                                                                                      \
      const void* source, std::uint16_t source_pitch, int source_width, int source_height, void* dest,                 \
      std::uint16_t dest_pitch, std::uint16_t clip_width, std::uint16_t clip_height, std::int32_t x0, std::int32_t y0, \
      std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, std::int32_t x3, std::int32_t y3) {          \
    LI_RAST_QuadNative<depth / 8>(source, source_pitch, source_width, source_height, dest, dest_pitch, clip_width,     \
                                  clip_height, {x0, y0, x1, y1, x2, y2, x3, y3});                                      \
  }

// Depths 16, 24 and 32 become B = 2, 3 and 4.
LI_RAST_DEFINE_QUADS(16)
LI_RAST_DEFINE_QUADS(24)
LI_RAST_DEFINE_QUADS(32)
