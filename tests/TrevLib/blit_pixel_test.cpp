// The screen pixel format: colour and palette conversion, the nearest palette
// entry, the clipping rule and the converting row copy.
#include <gtest/gtest.h>

#include "blit_fixture.h"

namespace {

// Each test sets the global screen masks, runs one blitter function over small tables or buffers
// and compares exact values. The masks must be set before a conversion, because pixel, palette and
// row conversion take the channel positions from them. The fixture's base saves the depth and
// masks and puts them back, so a test may leave them in an odd state. The row copy tests share a
// small 24-bit picture and one call wrapper, and use the guard bytes in each buffer to find writes
// outside the block.
class BlitPixel : public ScreenFormatFixture {};

// A top is one past the channel's highest bit and a low is its lowest bit. Mask 0x07E0 covers bits
// 5 to 10, so its low is 5 and its top 11.
TEST_F(BlitPixel, MasksGiveTheirTopsAndLows) {
  LI_BLT_SetScreenMasks(0xF800, 0x07E0, 0x001F);
  EXPECT_EQ(grafix_red_top, 16);
  EXPECT_EQ(grafix_green_top, 11);
  EXPECT_EQ(grafix_blue_top, 5);
  EXPECT_EQ(grafix_red_low, 11);
  EXPECT_EQ(grafix_green_low, 5);
  EXPECT_EQ(grafix_blue_low, 0);
  // A mask that reaches bit 31 must give a top of 32, the full width of the word.
  LI_BLT_SetScreenMasks(0xFF000000u, 0xFF00, 0xFF);
  EXPECT_EQ(grafix_red_top, 32);
  EXPECT_EQ(grafix_green_top, 16);
  EXPECT_EQ(grafix_blue_top, 8);
}

TEST_F(BlitPixel, RgbValuesBecomeScreenPixels) {
  struct Case {
    int depth;
    std::uint32_t rgb, pixel;
  };
  // The input has red in its low byte and blue in bits 16-23, the reverse of the usual screen
  // order. 0x00112233 therefore means red 0x33, green 0x22, blue 0x11 and becomes 0x00332211.
  const Case cases[] = {
      {16, 0x0000FF00, 0x07E0},     {16, 0x00FFFFFF, 0xFFFF},     {16, 0x000000FF, 0xF800},
      {16, 0x00FF0000, 0x001F},     {16, 0x00070307, 0x0000},  // low bits are dropped, never rounded
      {16, 0xFF000000, 0x0000},                                // bits 24-31 are ignored
      {32, 0x00112233, 0x00332211}, {24, 0x00112233, 0x00332211},
  };
  for (const Case& c : cases) {
    SetScreenFormat(c.depth);
    const std::uint32_t got = c.depth == 16 ? LE_BLT_RGBToPixel16(c.rgb) : LE_BLT_RGBToPixel(c.rgb);
    EXPECT_EQ(got, c.pixel) << c.depth << " bits, rgb " << std::hex << c.rgb;
  }
  // Components placed by odd masks: red in the low bits, blue at the top.
  LI_BLT_SetScreenMasks(0x0000001F, 0x000003E0, 0x00007C00);
  // Only the masks changed here, so the conversion must follow them and not a fixed layout: five
  // bits of blue now land in bits 10-14, giving 0x7C00.
  EXPECT_EQ(LE_BLT_RGBToPixel(0x00FF0000), 0x7C00u);
  EXPECT_EQ(LE_BLT_RGBToPixel(0x000000FF), 0x001Fu);
}

TEST_F(BlitPixel, PaletteEntriesConvertInPlaceAndKeepTheirAlpha) {
  SetScreenFormat(32);
  // Stored palette colours have red in bits 16-23, unlike the values given to the pixel
  // conversions. The 32-bit masks match that layout, so the colour comes back unchanged.
  LE_BLT_PaletteEntry entries[2] = {{0x00302010, 77}, {0x00FFFFFF, 255}};
  LE_BLT_ConvertPalette(entries, 1);
  EXPECT_EQ(entries[0].colour, 0x00302010u);
  EXPECT_EQ(entries[0].alpha, 77u);
  SetScreenFormat(16);
  LE_BLT_PaletteEntry e565[3] = {{0x000000FF, 1}, {0x0000FF00, 2}, {0x00FF0000, 3}};  // blue, green, red
  LE_BLT_ConvertPalette(e565, 3);
  EXPECT_EQ(e565[0].colour, 0x001Fu);
  EXPECT_EQ(e565[1].colour, 0x07E0u);
  EXPECT_EQ(e565[2].colour, 0xF800u);
  // A count of zero or less must touch nothing. Converting entry 0 a second time would read 0x001F
  // as a stored blue of 31 and leave 3, which the check below would notice.
  LE_BLT_ConvertPalette(e565, 0);
  LE_BLT_ConvertPalette(e565, -3);
  EXPECT_EQ(e565[0].colour, 0x001Fu);
}

TEST_F(BlitPixel, NearestPaletteIndexSkipsEntryZeroAndKeepsTheFirstOfTies) {
  struct Case {
    const char* what;
    int depth;
    std::vector<LE_BLT_PaletteEntry> stored;
    std::uint32_t rgba;
    std::uint16_t expected;
  };
  // The wanted colour has red in its low byte and alpha in its top byte. In the last case entry 1
  // misses green by 0x20 while entry 2 misses both red and blue by 0x20, yet entry 2 wins: a green
  // difference outweighs the other two together.
  const Case cases[] = {
      {"identical entries give the lower",
       16,
       {{0, 0}, {0xFF0000, 255}, {0xFF0000, 255}, {0x00FF00, 255}},
       0xFF0000FF,
       1},
      {"one entry gives 0", 16, {{0xFF, 255}}, 0xFF0000FF, 0},
      {"no entries give 0", 16, {}, 0xFF0000FF, 0},
      {"an exact entry 0 is never chosen", 32, {{0x00FF00, 255}, {0x0000FF, 255}, {0xFF0000, 255}}, 0xFF00FF00, 1},
      {"green wins over red", 32, {{0, 0}, {0xFF0000, 255}, {0x00FF00, 255}}, 0xFF00F000, 2},
      {"alpha takes part", 32, {{0, 0}, {0xFFFFFF, 255}, {0xFFFFFF, 0}}, 0x00FFFFFF, 2},
      {"green weighs more than blue", 16, {{0, 0}, {0x000000, 255}, {0x202020, 255}}, 0xFF002000, 2},
  };
  for (const Case& c : cases) {
    SetScreenFormat(c.depth);
    std::vector<LE_BLT_PaletteEntry> entries = c.stored;
    // The search expects entries already in the screen format, so each case converts its palette
    // first.
    LE_BLT_ConvertPalette(entries.data(), static_cast<std::int32_t>(entries.size()));
    EXPECT_EQ(LE_BLT_NearestPaletteIndex(entries.data(), static_cast<std::uint16_t>(entries.size()), c.rgba),
              c.expected)
        << c.what;
  }
}

TEST_F(BlitPixel, ClipRectCutsBothImagesOrLeavesEverything) {
  struct Case {
    const char* what;
    std::int32_t in[6];  // source x, y, width, height, destination x, y
    int result;
    std::int32_t out[6];
  };
  // Source 20 x 10, destination 30 x 15.
  const Case cases[] = {
      {"inside", {2, 3, 5, 4, 6, 7}, 1, {2, 3, 5, 4, 6, 7}},
      {"destination x -5", {0, 0, 10, 4, 0 - 5, 0}, 1, {5, 0, 5, 4, 0, 0}},
      {"source x -3", {-3, 0, 10, 4, 4, 0}, 1, {0, 0, 7, 4, 7, 0}},
      {"past the source's right", {15, 0, 10, 4, 0, 0}, 1, {15, 0, 5, 4, 0, 0}},
      {"past the destination's bottom", {0, 0, 4, 10, 0, 12}, 1, {0, 0, 4, 3, 0, 12}},
      {"destination y -2", {0, 1, 4, 5, 0, -2}, 1, {0, 3, 4, 3, 0, 0}},
      {"wholly right of the destination", {0, 0, 5, 5, 30, 0}, 0, {0, 0, 5, 5, 30, 0}},
      {"wholly below the source", {0, 10, 5, 5, 0, 0}, 0, {0, 10, 5, 5, 0, 0}},
      {"empty", {0, 0, 0, 5, 0, 0}, 0, {0, 0, 0, 5, 0, 0}},
      {"vertical cut after a good horizontal", {0, 0, 5, 5, 0, 15}, 0, {0, 0, 5, 5, 0, 15}},
  };
  // A cut on one image moves the other by the same amount. With destination x -5 and width 10,
  // five columns go: source x becomes 5, the width 5 and destination x 0.
  for (const Case& c : cases) {
    std::int32_t v[6];
    std::copy(std::begin(c.in), std::end(c.in), v);
    EXPECT_EQ(LE_BLT_ClipRect(&v[0], &v[1], &v[2], &v[3], 20, 10, &v[4], &v[5], 30, 15), c.result) << c.what;
    // All six values are compared after a refusal too, since a result of 0 must leave the caller's
    // rectangle as it was.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(v[i], c.out[i]) << c.what << " value " << i;
  }
}

// ConvertRows over a 3 x 2 picture of 24-bit blue-green-red triples.
class ConvertRows : public BlitPixel {
 protected:
  static constexpr std::uint8_t kTriples[2][9] = {{0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0xF8, 0xFC, 0xF8},
                                                  {0x01, 0x02, 0x03, 0xFF, 0x00, 0x00, 0x00, 0x00, 0xFF}};
  // Rows are copied one by one through At, so any padding between them keeps its guard bytes.
  PixelBuffer Source24() {
    PixelBuffer b(3, 2, 24);
    for (int y = 0; y < 2; ++y) std::memcpy(b.At(0, y), kTriples[y], 9);
    return b;
  }
  // Offers the whole source to the whole destination, placed at x, y. The default width limit of
  // 65535 cuts nothing from these small pictures, and neither does the fixed height limit.
  int Convert(const PixelBuffer& from, PixelBuffer& to, int convert, int bottom_up = 0, std::int16_t x = 0,
              std::int16_t y = 0, std::uint16_t width_limit = 65535) {
    return LE_BLT_ConvertRows(from.bytes.data(), from.Pitch(), from.bits, convert,
                              static_cast<std::uint16_t>(from.width), static_cast<std::uint16_t>(from.height), 0, 4,
                              to.Data(), to.Pitch(), to.bits, static_cast<std::uint16_t>(to.width),
                              static_cast<std::uint16_t>(to.height), 0, 4, x, y, width_limit, 65535, bottom_up);
  }
};

TEST_F(ConvertRows, TriplesBecomeScreenPixelsAtEachDepth) {
  struct Case {
    const char* what;
    int depth;
    std::uint32_t red_mask, green_mask, blue_mask;
    std::uint32_t first_row[3];
  };
  // For 5-6-5 the first triple has red 0x30, green 0x20 and blue 0x10. These shrink to 6, 8 and 2,
  // and 6 << 11 | 8 << 5 | 2 is 0x3102.
  const Case cases[] = {
      {"16 bits 5-6-5", 16, 0xF800, 0x07E0, 0x001F, {0x3102, 0x6288, 0xFFFF}},
      {"24 bits as stored", 24, 0xFF0000, 0xFF00, 0xFF, {0x302010, 0x605040, 0xF8FCF8}},
      {"24 bits swapped", 24, 0xFF, 0xFF00, 0xFF0000, {0x102030, 0x405060, 0xF8FCF8}},
      {"24 bits 5-5-5 placed", 24, 0x7C00, 0x03E0, 0x001F, {0x1882, 0x3148, 0x7FFF}},
      {"32 bits widened", 32, 0xFF0000, 0xFF00, 0xFF, {0x302010, 0x605040, 0xF8FCF8}},
      {"32 bits widened and swapped", 32, 0xFF, 0xFF00, 0xFF0000, {0x102030, 0x405060, 0xF8FCF8}},
      {"32 bits placed", 32, 0xFF000000u, 0xFF0000, 0xFF00, {0x30201000, 0x60504000, 0xF8FCF800}},
  };
  for (const Case& c : cases) {
    // Depth and masks are set separately because most of these layouts are not ones
    // SetScreenFormat offers.
    grafix_screen_depth = c.depth;
    LI_BLT_SetScreenMasks(c.red_mask, c.green_mask, c.blue_mask);
    const PixelBuffer from = Source24();
    PixelBuffer to(3, 2, c.depth);
    ASSERT_EQ(Convert(from, to, 1), 1) << c.what;
    for (int x = 0; x < 3; ++x) EXPECT_EQ(to.Get(x, 0), c.first_row[x]) << c.what << " column " << x;
    EXPECT_TRUE(to.PaddingIntact()) << c.what;
  }
}

// Goes to the screen format and back. Bits lost at 16 bits return as zeros and are not filled in,
// so a blue of 0xFF comes back as 0xF8.
TEST_F(ConvertRows, ScreenPixelsBecomeTriplesWithTheirTopBits) {
  for (int depth : {16, 32}) {
    SetScreenFormat(depth);
    PixelBuffer screen(3, 2, depth);
    const PixelBuffer from = Source24();
    ASSERT_EQ(Convert(from, screen, 1), 1);
    PixelBuffer back(3, 2, 24);
    ASSERT_EQ(Convert(screen, back, 1), 1);
    for (int y = 0; y < 2; ++y)
      for (int i = 0; i < 9; ++i) {
        // 5-6-5 keeps the top 5 bits of blue and red and 6 of green.
        const std::uint8_t keep = depth == 32 ? 0xFF : i % 3 == 1 ? 0xFC : 0xF8;
        EXPECT_EQ(back.bytes[static_cast<std::size_t>(y) * back.Pitch() + i], kTriples[y][i] & keep)
            << depth << " bits, row " << y << " byte " << i;
      }
  }
}

TEST_F(ConvertRows, BottomUpPicturesComeOutUpright) {
  SetScreenFormat(24);
  const PixelBuffer from = Source24();
  PixelBuffer to(3, 2, 24);
  // With equal depths and convert 0 the triples are copied as they are, so whole rows can be
  // compared with the source in swapped order.
  ASSERT_EQ(Convert(from, to, 0, 1), 1);
  EXPECT_EQ(std::memcmp(to.At(0, 0), kTriples[1], 9), 0);
  EXPECT_EQ(std::memcmp(to.At(0, 1), kTriples[0], 9), 0);
}

TEST_F(ConvertRows, UnsupportedPairsWriteNothing) {
  struct Case {
    int from, to, convert;
  };
  // With convert set, these pairs lack a 24-bit side or aim at 8 bits. With it clear, the two
  // depths differ.
  const Case cases[] = {{16, 32, 1}, {32, 16, 1}, {8, 16, 1}, {24, 8, 1}, {16, 24, 0}, {24, 32, 0}, {32, 24, 0}};
  SetScreenFormat(16);
  for (const Case& c : cases) {
    const PixelBuffer from(3, 2, c.from);
    PixelBuffer to(3, 2, c.to);
    const std::vector<std::uint8_t> before = to.bytes;
    EXPECT_EQ(Convert(from, to, c.convert), 0) << c.from << " into " << c.to;
    EXPECT_EQ(to.bytes, before) << c.from << " into " << c.to;
  }
  // An empty block succeeds whatever the pair.
  const PixelBuffer from(3, 2, 16);
  PixelBuffer to(3, 2, 32);
  // Column 3 is just past the destination's last, so nothing is left to copy. The same 16 to 32
  // bit pair is refused above, so the empty block must be noticed before the pair is judged.
  EXPECT_EQ(Convert(from, to, 1, 0, 3, 0), 1);
}

TEST_F(ConvertRows, TheBlockIsCutToTheDestinationAndTheLimits) {
  SetScreenFormat(24);
  const PixelBuffer from = Source24();
  struct Case {
    const char* what;
    std::int16_t x, y;
    std::uint16_t width_limit;
    int drawn_columns, first_source_column, drawn_rows;
  };
  const Case cases[] = {
      {"no limit", 0, 0, 65535, 3, 0, 2},
      {"width limit 2", 0, 0, 2, 2, 0, 2},
      {"x 1 cut at the right", 1, 0, 65535, 2, 0, 2},
      {"x -1 skips a source column", -1, 0, 65535, 2, 1, 2},
      {"y 1 cut at the bottom", 0, 1, 65535, 3, 0, 1},
  };
  for (const Case& c : cases) {
    PixelBuffer to(3, 2, 24);
    ASSERT_EQ(Convert(from, to, 0, 0, c.x, c.y, c.width_limit), 1) << c.what;
    // A negative position starts drawing at column or row 0 and skips source pixels instead. At x
    // -1, source columns 1 and 2 land in columns 0 and 1.
    const int x0 = c.x > 0 ? c.x : 0, y0 = c.y > 0 ? c.y : 0;
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) {
        const bool drawn = x >= x0 && x < x0 + c.drawn_columns && y >= y0 && y < y0 + c.drawn_rows;
        // A pixel outside the block must still hold three guard bytes, which read as 0xA5A5A5.
        const std::uint32_t expected = drawn ? from.Get(c.first_source_column + x - x0, y - y0) : 0xA5A5A5u;
        EXPECT_EQ(to.Get(x, y), expected) << c.what << " at " << x << "," << y;
      }
    EXPECT_TRUE(to.PaddingIntact()) << c.what;
  }
}

TEST_F(ConvertRows, APitchShorterThanItsRowsIsRefused) {
  SetScreenFormat(16);
  const PixelBuffer from = Source24();
  PixelBuffer to(3, 2, 16);
  const std::vector<std::uint8_t> before = to.bytes;
  // Three triples need 9 bytes, so a source pitch of 8 would make rows overlap.
  EXPECT_EQ(LE_BLT_ConvertRows(from.bytes.data(), 8, 24, 1, 3, 2, 0, 4, to.Data(), to.Pitch(), 16, 3, 2, 0, 4, 0, 0,
                               65535, 65535, 0),
            0);
  // Now the destination is too narrow: three 16-bit pixels need 6 bytes and the pitch is 4. Both
  // refusals must come before the first write.
  EXPECT_EQ(LE_BLT_ConvertRows(from.bytes.data(), from.Pitch(), 24, 1, 3, 2, 0, 4, to.Data(), 4, 16, 3, 2, 0, 4, 0, 0,
                               65535, 65535, 0),
            0);
  EXPECT_EQ(to.bytes, before);
}

}  // namespace
