// The textured quadrilateral rasteriser: golden images of rotated, skewed,
// mirrored and cut figures, and hand-worked spans.
#include <gtest/gtest.h>

#include <string>

#include "blit_fixture.h"
#include "golden.h"
#include "TrevLib/L_Rast.h"

namespace {

// Draws textured quadrilaterals with the palette and native drivers at 16, 24 and 32 bits and
// checks the pixels that come out. A set of corners goes through a helper that picks the driver,
// or straight to a driver where a test needs its own picture, pitch or clip. Whole figures are
// compared with stored images, while the other tests use small or regular pictures whose pixels
// can be worked out by hand. The drawing tests set the screen format before they build pictures,
// palettes and destinations, and several keep a copy of the destination to prove that nothing
// outside the clip was written.
struct Corners {
  std::int32_t v[8];  // image top-left, bottom-left, bottom-right, top-right
};

// Draws one figure with the palette or native driver of a depth.
void DrawQuad(bool palette, int depth, const TestImages& images, const PixelBuffer& native, std::uint16_t count,
              PixelBuffer& dest, std::uint16_t clip_width, std::uint16_t clip_height, const Corners& c) {
  const auto pitch = static_cast<std::uint16_t>(dest.Pitch());
  const std::int32_t* v = c.v;
  if (palette) {
    // The three depths share one signature within each family, so a single pointer can hold
    // whichever driver is chosen. The palette family also takes the palette, its length and the
    // count; the native one has no use for them.
    auto* draw = depth == 16 ? LE_RAST_QuadPalette16 : depth == 24 ? LE_RAST_QuadPalette24 : LE_RAST_QuadPalette32;
    draw(images.indices.bytes.data(), static_cast<std::uint16_t>(images.indices.Pitch()), TestImages::kWidth,
         TestImages::kHeight, images.palette, 256, count, dest.Data(), pitch, clip_width, clip_height, v[0], v[1], v[2],
         v[3], v[4], v[5], v[6], v[7]);
  } else {
    auto* draw = depth == 16 ? LE_RAST_QuadNative16 : depth == 24 ? LE_RAST_QuadNative24 : LE_RAST_QuadNative32;
    draw(native.bytes.data(), static_cast<std::uint16_t>(native.Pitch()), TestImages::kWidth, TestImages::kHeight,
         dest.Data(), pitch, clip_width, clip_height, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
  }
}

class Rast : public ScreenFormatFixture {};

// The query has to answer 0 even after the rasteriser has been initialised.
TEST_F(Rast, TheMmxQueryAnswersNo) {
  LI_RAST_InitSystem();
  EXPECT_EQ(LE_RAST_HaveMMX(), 0);
}

// Rotated by about 30 degrees, skewed, mirrored, hanging over the right and
// bottom edges, and cut at the top and left.
TEST_F(Rast, FiguresMatchTheirGoldenImages) {
  // In the third figure the picture's left corners lie at x = 18 and its right ones at x = 4,
  // which mirrors it. The fourth reaches x = 50 and y = 44 in a 47 x 40 clip, and the last starts
  // at negative coordinates.
  const Corners figures[] = {
      {{8, 2, 3, 11, 16, 18, 21, 9}},     {{28, 2, 24, 14, 40, 14, 44, 2}}, {{18, 22, 18, 30, 4, 30, 4, 22}},
      {{34, 24, 30, 36, 46, 44, 50, 32}}, {{-6, -4, -2, 6, 6, 3, 2, -7}},
  };
  struct Fixture {
    bool palette;
    std::uint16_t count;
  };
  const Fixture fixtures[] = {{true, 0}, {true, 1}, {true, TestImages::kTranslucentCount}, {false, 0}};
  for (int depth : {16, 24, 32})
    for (const Fixture& f : fixtures) {
      SetScreenFormat(depth);
      TestImages images(depth);
      const PixelBuffer native = images.Native(depth);
      PixelBuffer dest = Background(47, 40, depth);
      // All five figures go onto one destination, so a stored image covers them together.
      for (const Corners& c : figures) DrawQuad(f.palette, depth, images, native, f.count, dest, 47, 40, c);
      EXPECT_TRUE(dest.PaddingIntact());
      // The name carries the depth and, for palettes, the count. Four fixtures at three depths
      // therefore need twelve stored images.
      const std::string name = f.palette ? "rast/palette" + std::to_string(depth) + "_count" + std::to_string(f.count)
                                         : "rast/native" + std::to_string(depth);
      EXPECT_TRUE(MatchesGolden(name, ToRgba(dest)));
    }
}

TEST_F(Rast, FlatOrOutsideFiguresDrawNothing) {
  const Corners cases[] = {
      {{0, 5, 3, 5, 9, 5, 12, 5}},         // every corner on one row
      {{2, -20, 2, -10, 9, -10, 9, -20}},  // above row 0
      {{-30, 2, -30, 9, -20, 9, -20, 2}},  // left of column 0
      {{40, 2, 40, 9, 50, 9, 50, 2}},      // right of the clip width
      {{0, 0, 0, 9, 5, 2, 9, 9}},          // corners out of order: a chain runs back up
  };
  for (int depth : {16, 24, 32}) {
    SetScreenFormat(depth);
    TestImages images(depth);
    const PixelBuffer native = images.Native(depth);
    for (bool palette : {true, false})
      for (const Corners& c : cases) {
        PixelBuffer dest = Background(20, 12, depth);
        // The copy holds the raw bytes of the buffer, padding included, so a stray write beyond
        // the visible columns would be noticed too.
        const std::vector<std::uint8_t> before = dest.bytes;
        DrawQuad(palette, depth, images, native, 0, dest, 20, 12, c);
        EXPECT_EQ(dest.bytes, before) << depth << " bits, corners " << c.v[0] << "," << c.v[1];
      }
  }
}

// An upright 200 x 100 picture whose every texel differs.
class Upright : public Rast {
 protected:
  static constexpr int kW = 200, kH = 100;
  // The added 1 keeps every texel different from the cleared background of 0. The largest value is
  // 199 + 99 * 200 + 1 = 20000, which still fits in 16 bits.
  static std::uint32_t Texel(int x, int y) { return static_cast<std::uint32_t>(x + y * kW + 1); }
};

TEST_F(Upright, TexelsLandOnTheirOwnPixelsAndSpansEndAsTheirRuleSays) {
  struct Case {
    int depth;
    int last_column;  // the pair rule draws column 199, the others stop at 198
  };
  for (const Case& c : {Case{16, 199}, Case{24, 198}, Case{32, 198}}) {
    SetScreenFormat(c.depth);
    PixelBuffer source(kW, kH, c.depth);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) source.Set(x, y, Texel(x, y) & (c.depth == 16 ? 0xFFFF : 0xFFFFFF));
    // Three spare columns and two spare rows, all within the clip, leave room for a span or an
    // edge that runs too far to show up.
    PixelBuffer dest(kW + 3, kH + 2, c.depth);
    std::fill(dest.bytes.begin(), dest.bytes.end(), 0);
    auto* draw = c.depth == 16 ? LE_RAST_QuadNative16 : c.depth == 24 ? LE_RAST_QuadNative24 : LE_RAST_QuadNative32;
    // The corners name the outer pixels, 0 to 199 across and 0 to 99 down, so one texel maps to
    // one pixel and the source can serve as the expected image.
    draw(source.bytes.data(), static_cast<std::uint16_t>(source.Pitch()), kW, kH, dest.Data(),
         static_cast<std::uint16_t>(dest.Pitch()), kW + 3, kH + 2, 0, 0, 0, 99, 199, 99, 199, 0);
    for (int y = 0; y < kH + 2; ++y)
      for (int x = 0; x < kW + 3; ++x) {
        // The bottom row 99 is drawn at every depth, but the right end depends on it: column 199
        // is filled at 16 bits and stays 0 at 24 and 32.
        const bool drawn = y < kH && x <= c.last_column;
        ASSERT_EQ(dest.Get(x, y), drawn ? source.Get(x, y) : 0u) << c.depth << " bits at " << x << "," << y;
      }
  }
}

TEST_F(Upright, ACutCornerAdvancesTheTextureAsIfDrawnFromTheCorner) {
  SetScreenFormat(32);
  PixelBuffer source(kW, kH, 32);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) source.Set(x, y, Texel(x, y));
  // The same upright mapping moved 7 left and 5 up, into a 50 x 40 clip.
  PixelBuffer dest(50, 40, 32);
  // Both sides keep their lengths, from -7 to 192 and from -5 to 94, so the scale is still one to
  // one. Pixel (0, 0) must show texel (7, 5), which is 7 + 5 * 200 + 1 = 1008; a texture restarted
  // at the clip edge would show 1.
  LE_RAST_QuadNative32(source.bytes.data(), static_cast<std::uint16_t>(source.Pitch()), kW, kH, dest.Data(),
                       static_cast<std::uint16_t>(dest.Pitch()), 50, 40, -7, -5, -7, 94, 192, 94, 192, -5);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 50; ++x) ASSERT_EQ(dest.Get(x, y), Texel(x + 7, y + 5)) << x << "," << y;
}

TEST_F(Rast, IndexZeroIsDrawnOnlyAtTwentyFourBitsWithoutTranslucency) {
  for (int depth : {16, 24, 32})
    for (std::uint16_t count : {0, 1, 3}) {
      SetScreenFormat(depth);
      LE_BLT_PaletteEntry palette[256];
      // The other entries are white, so a texel looked up under the wrong index would not pass for
      // entry 0.
      for (auto& e : palette) e = {0x00FFFFFF, 255};
      palette[0] = {0x00123456, 0};
      // The palette stays unconverted at 24 bits, the one depth where entry 0 is expected to
      // appear, so its colour can be compared directly.
      if (depth != 24) LE_BLT_ConvertPalette(palette, 256);
      const std::uint8_t source[4] = {0, 0, 0, 0};  // 2 x 2 of index 0
      PixelBuffer dest(4, 4, depth);
      const auto quad = depth == 16   ? LE_RAST_QuadPalette16
                        : depth == 24 ? LE_RAST_QuadPalette24
                                      : LE_RAST_QuadPalette32;
      quad(source, 2, 2, 2, palette, 256, count, dest.Data(), static_cast<std::uint16_t>(dest.Pitch()), 4, 4, 0, 0, 0,
           3, 3, 3, 3, 0);
      const bool drawn = depth == 24 && count == 0;
      // The guard is the value of an untouched pixel at each depth, made of 0xA5 bytes; finding it
      // means the driver skipped the pixel.
      const std::uint32_t guard = depth == 16 ? 0xA5A5 : depth == 24 ? 0xA5A5A5 : 0xA5A5A5A5;
      // Pixel (1, 1) lies well inside the figure, so the differing rules for the end of a span do
      // not affect it.
      EXPECT_EQ(dest.Get(1, 1), drawn ? palette[0].colour & 0xFFFFFF : guard) << depth << " bits, count " << count;
    }
}

TEST_F(Rast, TranslucentEntriesBlendByDepth) {
  // The expected values follow from dest * (255 - alpha) / 256, rounded down, plus the entry's
  // colour unscaled. Half alpha at 24 bits gives 128 * 127 / 256 = 63 = 0x3F, and adding 0x10,
  // 0x20 and 0x30 gives 4F5F6F. At 16 bits it works on each colour field: red 31 becomes 15, hence
  // 0x7800. At 32 bits 255 * 254 / 256 = 253, and 253 + 255 = 0x1FC spills into the next byte.
  // Alpha 0 is a case of its own at 24 and 32 bits, where the pixel is left as it is.
  struct Case {
    const char* what;
    int depth;
    LE_BLT_PaletteEntry entry;  // already in the screen format
    std::uint32_t dest, expected;
  };
  const Case cases[] = {
      {"alpha 0 at 16 bits adds to the darkened pixel", 16, {0x0801, 0}, 0x1004, 0x1004},  // blue 4 -> 3, + 1
      {"alpha 255 at 16 bits replaces", 16, {0x001F, 255}, 0xFFFF, 0x001F},
      {"half alpha at 16 bits", 16, {0x0000, 128}, 0xF800, 0x7800},
      {"alpha 0 at 24 bits leaves", 24, {0x00FFFFFF, 0}, 0x123456, 0x123456},
      {"alpha 0 at 32 bits leaves", 32, {0x00FFFFFF, 0}, 0x00123456, 0x00123456},
      {"half alpha at 24 bits", 24, {0x00102030, 128}, 0x808080, 0x4F5F6F},
      {"a sum above 255 carries at 32 bits", 32, {0x000000FF, 1}, 0x000000FF, 0x000001FC},
      {"the fourth byte takes the entry's", 32, {0x7F000000, 200}, 0x00000000, 0x7F000000},
  };
  for (const Case& c : cases) {
    SetScreenFormat(c.depth);
    LE_BLT_PaletteEntry palette[256] = {};
    palette[1] = c.entry;
    // Every texel uses entry 1, and the count of 2 passed below reaches just far enough to include
    // it.
    const std::uint8_t source[4] = {1, 1, 1, 1};
    PixelBuffer dest(4, 4, c.depth);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) dest.Set(x, y, c.dest);
    const auto quad = c.depth == 16   ? LE_RAST_QuadPalette16
                      : c.depth == 24 ? LE_RAST_QuadPalette24
                                      : LE_RAST_QuadPalette32;
    quad(source, 4, 2, 1, palette, 256, 2, dest.Data(), static_cast<std::uint16_t>(dest.Pitch()), 4, 4, 0, 0, 0, 3, 3,
         3, 3, 0);
    EXPECT_EQ(dest.Get(1, 1), c.expected) << c.what;
  }
}

TEST_F(Rast, SpansStopAtTheClipWidth) {
  for (int depth : {16, 24, 32})
    for (std::uint16_t count : {0, 1, 3}) {
      SetScreenFormat(depth);
      TestImages images(depth);
      const PixelBuffer native = images.Native(depth);
      for (bool palette : {true, false}) {
        // The clip is 7 wide inside a 12-wide buffer; spans of odd and even
        // lengths end past it.
        PixelBuffer dest = Background(12, 10, depth);
        const PixelBuffer before = dest;
        // Column 6 is the last one inside the clip. The right edges 6 and 7 lie on either side of
        // that limit, while 8 and 11 would run on into the spare columns if the span were not cut.
        for (std::int32_t right : {6, 7, 8, 11})
          DrawQuad(palette, depth, images, native, count, dest, 7, 10, {{1, 0, 1, 9, right, 9, right, 0}});
        // A slanted figure that starts left of column 0 and above row 0 and ends at x = 12, so
        // single spans can need cutting at both ends.
        DrawQuad(palette, depth, images, native, count, dest, 7, 10, {{-3, 2, 0, 9, 12, 6, 9, -1}});
        for (int y = 0; y < 10; ++y)
          for (int x = 7; x < 12; ++x)
            ASSERT_EQ(dest.Get(x, y), before.Get(x, y)) << depth << " bits, count " << count << " at " << x << "," << y;
        EXPECT_TRUE(dest.PaddingIntact());
      }
    }
}

TEST_F(Rast, ClipHeightsBeyondTheEdgeTablesAreDrawnWhole) {
  SetScreenFormat(16);
  // The height is three times the table size plus 17 rows, so the figure cannot fit in one table
  // and goes on past the third.
  constexpr int kRows = 3 * RASTER_MAX_ROWS + 17;
  PixelBuffer source(2, kRows, 16);
  for (int y = 0; y < kRows; ++y) {
    // Each source row holds its own number in both columns, so a row skipped or repeated where one
    // table ends and the next begins shows up by its value, whichever column is sampled.
    source.Set(0, y, static_cast<std::uint32_t>(y));
    source.Set(1, y, static_cast<std::uint32_t>(y));
  }
  PixelBuffer dest(2, kRows, 16);
  LE_RAST_QuadNative16(source.bytes.data(), static_cast<std::uint16_t>(source.Pitch()), 2, kRows, dest.Data(),
                       static_cast<std::uint16_t>(dest.Pitch()), 2, kRows, 0, 0, 0, kRows - 1, 1, kRows - 1, 1, 0);
  for (int y = 0; y < kRows; ++y) ASSERT_EQ(dest.Get(0, y), static_cast<std::uint32_t>(y)) << "row " << y;
}

TEST_F(Rast, AFigureEndingOnRowZeroDrawsRowZero) {
  SetScreenFormat(32);
  PixelBuffer source(4, 5, 32);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 4; ++x) source.Set(x, y, static_cast<std::uint32_t>(0x100 * y + x + 1));
  PixelBuffer dest(6, 3, 32);
  std::fill(dest.bytes.begin(), dest.bytes.end(), 0);
  // The figure runs from row -4 to row 0 with five source rows, so the only visible row must show
  // source row 4. An edge test that took row 0 as already outside would draw nothing.
  LE_RAST_QuadNative32(source.bytes.data(), static_cast<std::uint16_t>(source.Pitch()), 4, 5, dest.Data(),
                       static_cast<std::uint16_t>(dest.Pitch()), 6, 3, 0, -4, 0, 0, 3, 0, 3, -4);
  // Column 3 is left out because a 32-bit span stops one pixel short of its right corner.
  for (int x = 0; x < 3; ++x) EXPECT_EQ(dest.Get(x, 0), source.Get(x, 4)) << "column " << x;
  EXPECT_EQ(dest.Get(0, 1), 0u);
}

TEST_F(Rast, SourcesSmallerThanTheirStatedSizeAreRefused) {
  SetScreenFormat(16);
  TestImages images(16);
  const PixelBuffer native = images.Native(16);
  PixelBuffer dest = Background(12, 9, 16);
  const std::vector<std::uint8_t> before = dest.bytes;
  // A pitch shorter than the picture's rows, and pictures of no size.
  LE_RAST_QuadNative16(native.bytes.data(), 10, 10, 7, dest.Data(), static_cast<std::uint16_t>(dest.Pitch()), 12, 9, 0,
                       0, 0, 8, 11, 8, 11, 0);
  // An indexed picture takes one byte a pixel, so a pitch of 8 is too short for a width of 10.
  LE_RAST_QuadPalette16(images.indices.bytes.data(), 8, 10, 7, images.palette, 256, 0, dest.Data(),
                        static_cast<std::uint16_t>(dest.Pitch()), 12, 9, 0, 0, 0, 8, 11, 8, 11, 0);
  LE_RAST_QuadNative16(native.bytes.data(), static_cast<std::uint16_t>(native.Pitch()), 0, 7, dest.Data(),
                       static_cast<std::uint16_t>(dest.Pitch()), 12, 9, 0, 0, 0, 8, 11, 8, 11, 0);
  // A destination pitch shorter than the clip width.
  LE_RAST_QuadNative16(native.bytes.data(), static_cast<std::uint16_t>(native.Pitch()), 10, 7, dest.Data(), 8, 12, 9, 0,
                       0, 0, 8, 11, 8, 11, 0);
  EXPECT_EQ(dest.bytes, before);
}

}  // namespace
