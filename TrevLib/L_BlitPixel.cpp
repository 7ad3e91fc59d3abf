// The screen pixel format: colour and palette conversion, the nearest palette
// entry, the unscaled blitters' clipping rule and the converting row copy.
#include <cstring>

#include "TrevLib/L_Blit.h"
#include "TrevLib/L_BlitPixel.h"
#include "TrevLib/L_Grafix.h"

// Converts between RGB values, blue-green-red bytes and screen pixels by shifting each component
// to or from the place its mask and top describe. These globals are the shared state:
// LI_BLT_SetScreenMasks fills them and has to run before any conversion, because zero masks turn
// every colour into 0. The palette search compares colours in screen form, so its entries must
// have gone through LE_BLT_ConvertPalette. The row copy first clips, then picks one operation for
// the whole block from the depths and the blue mask, and runs it on each row. The rectangle
// clipping stands apart and uses no globals.
std::uint32_t grafix_red_mask = 0, grafix_green_mask = 0, grafix_blue_mask = 0;
std::int16_t grafix_red_top = 0, grafix_green_top = 0, grafix_blue_top = 0;
std::uint8_t grafix_red_low = 0, grafix_green_low = 0, grafix_blue_low = 0;

namespace {
// The zero test is needed because __builtin_clz is undefined for 0. Mask 0x07E0 has 21 leading
// zeros, which gives top 11.
std::int16_t LI_BLT_Top(std::uint32_t mask) { return static_cast<std::int16_t>(mask ? 32 - __builtin_clz(mask) : 0); }
// __builtin_ctz is undefined for 0 too; mask 0x07E0 gives low 5.
std::uint8_t LI_BLT_Low(std::uint32_t mask) { return static_cast<std::uint8_t>(mask ? __builtin_ctz(mask) : 0); }
}  // namespace

// Masks and tops must change together, since the conversions pair each mask with its own top.
// Palettes converted earlier are not touched and keep pixels of the earlier format.
void LI_BLT_SetScreenMasks(std::uint32_t red_mask, std::uint32_t green_mask, std::uint32_t blue_mask) {
  grafix_red_mask = red_mask;
  grafix_green_mask = green_mask;
  grafix_blue_mask = blue_mask;
  grafix_red_top = LI_BLT_Top(red_mask);
  grafix_green_top = LI_BLT_Top(green_mask);
  grafix_blue_top = LI_BLT_Top(blue_mask);
  grafix_red_low = LI_BLT_Low(red_mask);
  grafix_green_low = LI_BLT_Low(green_mask);
  grafix_blue_low = LI_BLT_Low(blue_mask);
}

// Moves an eight-bit component whose lowest bit sits at position so that its highest bit lands
// just below top; the mask then drops the bits the screen has no room for. Green 0xFF00 at
// position 8 with top 11 and mask 0x07E0 shifts right by 5 to 0x07F8 and ends as 0x07E0.
std::uint32_t LI_BLT_Place(std::uint32_t word, int position, int top, std::uint32_t mask) {
  const int shift = top - 8 - position;
  // A negative shift count is undefined in C++, so the direction is chosen by sign.
  const std::uint32_t moved = shift >= 0 ? word << shift : word >> -shift;
  return moved & mask;
}

// Takes the low byte of each argument, so callers may pass words with other bits still set above
// it.
std::uint32_t LI_BLT_PlaceTriple(std::uint32_t blue, std::uint32_t green, std::uint32_t red) {
  return LI_BLT_Place(blue & 0xFF, 0, grafix_blue_top, grafix_blue_mask) |
         LI_BLT_Place(green & 0xFF, 0, grafix_green_top, grafix_green_mask) |
         LI_BLT_Place(red & 0xFF, 0, grafix_red_top, grafix_red_mask);
}

// Dropping the upper half loses nothing as long as the masks lie within 16 bits.
std::uint16_t LE_BLT_RGBToPixel16(std::uint32_t rgb) { return static_cast<std::uint16_t>(LE_BLT_RGBToPixel(rgb)); }

// Each component is shifted straight from its place in the RGB word. With masks 0xF800, 0x07E0 and
// 0x001F, 0x0080FF has red 0xFF giving 0xF800 and green 0x80 giving 0x0400, together 0xFC00.
std::uint32_t LE_BLT_RGBToPixel(std::uint32_t rgb) {
  return LI_BLT_Place(rgb & 0xFF, 0, grafix_red_top, grafix_red_mask) |
         LI_BLT_Place(rgb & 0xFF00, 8, grafix_green_top, grafix_green_mask) |
         LI_BLT_Place(rgb & 0xFF0000, 16, grafix_blue_top, grafix_blue_mask);
}

// Works in place and must run just once per palette: a second pass would read finished screen
// pixels as blue, green and red bytes. The opacities stay as they are.
void LE_BLT_ConvertPalette(LE_BLT_PaletteEntry* entries, std::int32_t count) {
  for (std::int32_t i = 0; i < count; ++i) {
    const std::uint32_t c = entries[i].colour;
    entries[i].colour = LI_BLT_PlaceTriple(c, c >> 8, c >> 16);
  }
}

namespace {
// A screen pixel's components reduced to the narrowest component's width.
struct LI_BLT_Reduced {
  std::int32_t r, g, b, a;
};
// The shift turns left when by is negative, which happens to alpha when m is above 8.
std::uint32_t LI_BLT_Narrow(std::uint32_t value, int by) { return by >= 0 ? value >> by : value << -by; }
// Brings the top bit of each component, and of alpha, to bit m - 1 so that their differences are
// comparable. With m at 5 and green top 11, 0x07E0 shifts right by 6 to 31, and alpha 255 shifts
// right by 3 to 31 as well.
LI_BLT_Reduced LI_BLT_Reduce(std::uint32_t pixel, std::uint32_t alpha, int m) {
  return {static_cast<std::int32_t>(LI_BLT_Narrow(pixel & grafix_red_mask, grafix_red_top - m)),
          static_cast<std::int32_t>(LI_BLT_Narrow(pixel & grafix_green_mask, grafix_green_top - m)),
          static_cast<std::int32_t>(LI_BLT_Narrow(pixel & grafix_blue_mask, grafix_blue_top - m)),
          static_cast<std::int32_t>(LI_BLT_Narrow(alpha, 8 - m))};
}
}  // namespace

// Searches linearly from entry 1, so index 0, which the keyed blitters treat as transparent, is
// returned just when there is no entry to choose from.
std::uint16_t LE_BLT_NearestPaletteIndex(const LE_BLT_PaletteEntry* entries, std::uint16_t count, std::uint32_t rgba) {
  if (count < 2 || !entries) return 0;
  // The smallest top becomes the common width: tops 16, 11 and 5 give m = 5.
  int m = grafix_red_top;
  if (grafix_green_top < m) m = grafix_green_top;
  if (grafix_blue_top < m) m = grafix_blue_top;
  // The wanted colour takes the same conversion as the palette, so both have lost the same low
  // bits before they are compared.
  const std::uint32_t pixel = grafix_screen_depth == 16 ? LE_BLT_RGBToPixel16(rgba & 0xFFFFFF)
                                                        : LE_BLT_RGBToPixel(rgba & 0xFFFFFF);
  const LI_BLT_Reduced target = LI_BLT_Reduce(pixel, rgba >> 24, m);
  std::uint16_t best = 0;
  std::uint32_t best_distance = 0;
  for (std::uint16_t i = 1; i < count; ++i) {
    const LI_BLT_Reduced e = LI_BLT_Reduce(entries[i].colour, entries[i].alpha, m);
    const auto sq = [](std::int32_t d) { return static_cast<std::uint32_t>(d * d); };
    // Green differences weigh most and blue least: a difference of 2 costs 2348 in green but 456
    // in blue. With components of at most 255 the sum stays below 87 million, well inside 32 bits.
    const std::uint32_t distance = 299u * sq(e.r - target.r) + 587u * sq(e.g - target.g) + 114u * sq(e.b - target.b) +
                                   333u * sq(e.a - target.a);
    // best at 0 doubles as the mark for no candidate yet, so entry 1 is accepted at any distance.
    // The strict comparison leaves ties with the lower index.
    if (best == 0 || distance < best_distance) {
      best = i;
      best_distance = distance;
    }
  }
  return best;
}

namespace {
// One axis of the clipping rule; false when nothing is left.
bool LI_BLT_ClipAxis(std::int32_t& source, std::int32_t& length, std::int32_t source_size, std::int32_t& dest,
                     std::int32_t dest_size) {
  // Cutting the front of the source moves the destination along, so the remaining pixels keep
  // their places: source -3, length 10, dest 5 become 0, 7 and 8.
  if (source < 0) {
    length += source;
    dest -= source;
    source = 0;
  }
  if (source + length > source_size) length = source_size - source;
  // Source and length change by opposite amounts here, so source + length stays the same and the
  // cut to the source size just made still holds.
  if (dest < 0) {
    source -= dest;
    length += dest;
    dest = 0;
  }
  if (dest + length > dest_size) length = dest_size - dest;
  // The cuts above may leave a zero or negative length; this one test at the end catches them all.
  return source < source_size && dest < dest_size && length > 0;
}
}  // namespace

int LE_BLT_ClipRect(std::int32_t* source_x, std::int32_t* source_y, std::int32_t* width, std::int32_t* height,
                    std::int32_t source_width, std::int32_t source_height, std::int32_t* dest_x, std::int32_t* dest_y,
                    std::int32_t dest_width, std::int32_t dest_height) {
  // Both axes are worked out on copies, so a failure on the second leaves all six of the caller's
  // values untouched.
  std::int32_t sx = *source_x, sy = *source_y, w = *width, h = *height, dx = *dest_x, dy = *dest_y;
  if (!LI_BLT_ClipAxis(sx, w, source_width, dx, dest_width)) return 0;
  if (!LI_BLT_ClipAxis(sy, h, source_height, dy, dest_height)) return 0;
  *source_x = sx;
  *source_y = sy;
  *width = w;
  *height = h;
  *dest_x = dx;
  *dest_y = dy;
  return 1;
}

namespace {
// A screen pixel's component moved so that its top bit lands on bit 7 of a byte.
std::uint8_t LI_BLT_Extract(std::uint32_t pixel, std::uint32_t mask, int top) {
  const std::uint32_t field = pixel & mask;
  // The low bits are filled with zeros, not by repetition: full red 0xF800 with top 16 becomes
  // 0xF8, not 0xFF.
  return static_cast<std::uint8_t>(top >= 8 ? field >> (top - 8) : field << (8 - top));
}

enum class LI_BLT_RowOp {
  Copy,
  ScreenToTriple,
  TripleToScreen,
  SwapTriple,
  TripleToScreen24,
  WidenTriple,
  WidenSwapped,
  TripleToScreen32,
  Unsupported
};

// Equal depths other than 24 are copied whatever convert says. Without convert, differing depths
// are unsupported, and so is 16 to 32 or back even with it.
LI_BLT_RowOp LI_BLT_ChooseRowOp(int from, int to, bool convert) {
  if (from == to && from != 24 && (from == 8 || from == 16 || from == 32)) return LI_BLT_RowOp::Copy;
  if (from == 16 && to == 24 && convert) return LI_BLT_RowOp::ScreenToTriple;
  if (from == 24 && to == 16 && convert) return LI_BLT_RowOp::TripleToScreen;
  if (from == 24 && to == 24) {
    // Blue in the low byte means the screen already uses the blue, green, red order. The blue mask
    // alone decides, so these shortcuts rely on green and red filling the other two bytes.
    if (!convert || grafix_blue_mask == 0xFF) return LI_BLT_RowOp::Copy;
    if (grafix_blue_mask == 0xFF0000) return LI_BLT_RowOp::SwapTriple;
    return LI_BLT_RowOp::TripleToScreen24;
  }
  if (from == 24 && to == 32 && convert) {
    if (grafix_blue_mask == 0xFF) return LI_BLT_RowOp::WidenTriple;
    if (grafix_blue_mask == 0xFF0000) return LI_BLT_RowOp::WidenSwapped;
    return LI_BLT_RowOp::TripleToScreen32;
  }
  if (from == 32 && to == 24 && convert) return LI_BLT_RowOp::ScreenToTriple;
  return LI_BLT_RowOp::Unsupported;
}

void LI_BLT_ConvertRow(LI_BLT_RowOp op, const std::uint8_t* s, int from_bytes, std::uint8_t* d, int to_bytes,
                       int width) {
  switch (op) {
    case LI_BLT_RowOp::Copy:
      // memcpy requires that the source and destination rows do not overlap.
      std::memcpy(d, s, static_cast<std::size_t>(width) * from_bytes);
      return;
    case LI_BLT_RowOp::ScreenToTriple:
      for (int i = 0; i < width; ++i, s += from_bytes, d += 3) {
        const std::uint32_t p = LI_BLT_Load(s, from_bytes);
        d[0] = LI_BLT_Extract(p, grafix_blue_mask, grafix_blue_top);
        d[1] = LI_BLT_Extract(p, grafix_green_mask, grafix_green_top);
        d[2] = LI_BLT_Extract(p, grafix_red_mask, grafix_red_top);
      }
      return;
    case LI_BLT_RowOp::SwapTriple:
    case LI_BLT_RowOp::WidenSwapped:
    case LI_BLT_RowOp::WidenTriple: {
      const bool swap = op != LI_BLT_RowOp::WidenTriple;
      for (int i = 0; i < width; ++i, s += 3, d += to_bytes) {
        d[0] = swap ? s[2] : s[0];
        d[1] = s[1];
        d[2] = swap ? s[0] : s[2];
        // Written just for four-byte pixels; at three bytes d[3] would be the next pixel's first
        // byte or lie past the row.
        if (to_bytes == 4) d[3] = 0;
      }
      return;
    }
    case LI_BLT_RowOp::TripleToScreen:
    case LI_BLT_RowOp::TripleToScreen24:
    case LI_BLT_RowOp::TripleToScreen32:
      for (int i = 0; i < width; ++i, s += 3, d += to_bytes)
        LI_BLT_Store(d, to_bytes, LI_BLT_PlaceTriple(s[0], s[1], s[2]));
      return;
    case LI_BLT_RowOp::Unsupported:
      return;
  }
}
}  // namespace

int LE_BLT_ConvertRows(const void* source, std::int32_t source_pitch, int source_bits, int convert, std::uint16_t width,
                       std::uint16_t height, int, int, void* dest, std::int32_t dest_pitch, int dest_bits,
                       std::uint16_t dest_width, std::uint16_t dest_height, int, int, std::int16_t dest_x,
                       std::int16_t dest_y, std::uint16_t width_limit, std::uint16_t height_limit, int bottom_up) {
  // Only the low byte of each depth counts.
  source_bits &= 0xFF;
  dest_bits &= 0xFF;
  std::int32_t w = width < width_limit ? width : width_limit;
  std::int32_t h = height < height_limit ? height : height_limit;
  std::int32_t x = dest_x, y = dest_y, skip_columns = 0, skip_rows = 0;
  // A negative position skips source columns: dest_x -3 with width 10 leaves 7 columns, read from
  // column 3 and written at 0.
  if (x < 0) {
    skip_columns = -x;
    w -= skip_columns;
    x = 0;
  }
  if (y < 0) {
    skip_rows = -y;
    h -= skip_rows;
    y = 0;
  }
  if (x + w > dest_width) w = dest_width - x;
  if (y + h > dest_height) h = dest_height - y;
  // Runs before the depth and pointer checks, so an empty block returns 1 even with null buffers
  // or an unsupported pair of depths.
  if (static_cast<std::int16_t>(w) <= 0 || static_cast<std::int16_t>(h) <= 0 || w <= 0 || h <= 0) return 1;
  const LI_BLT_RowOp op = LI_BLT_ChooseRowOp(source_bits, dest_bits, convert != 0);
  if (op == LI_BLT_RowOp::Unsupported || !source || !dest) return 0;
  const int from_bytes = source_bits / 8, to_bytes = dest_bits / 8;
  // Rows that would overlap their neighbours mean buffers smaller than stated.
  if (source_pitch < (skip_columns + w) * from_bytes || dest_pitch < (x + w) * to_bytes) return 0;
  auto* d = static_cast<std::uint8_t*>(dest) + static_cast<std::ptrdiff_t>(y) * dest_pitch +
            static_cast<std::ptrdiff_t>(x) * to_bytes;
  // The destination is always written downwards; bottom_up reverses the reading instead. Four
  // unclipped rows start at source row 3 and step back to row 0.
  const std::int32_t first_row = bottom_up ? h + skip_rows - 1 : skip_rows;
  const auto* s = static_cast<const std::uint8_t*>(source) + static_cast<std::ptrdiff_t>(first_row) * source_pitch +
                  static_cast<std::ptrdiff_t>(skip_columns) * from_bytes;
  const std::ptrdiff_t source_step = bottom_up ? -static_cast<std::ptrdiff_t>(source_pitch) : source_pitch;
  for (std::int32_t row = 0; row < h; ++row, d += dest_pitch, s += source_step)
    LI_BLT_ConvertRow(op, s, from_bytes, d, to_bytes, w);
  return 1;
}
