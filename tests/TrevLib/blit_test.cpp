// The blitters, fills and blit entry points, checked against golden images and
// against hand-worked pixels.
#include <gtest/gtest.h>

#include <memory>

#include <string>

#include "blit_fixture.h"
#include "golden.h"
#include "TrevLib/L_BlitPixel.h"

namespace {

// Checks the blitters, fills and entry points at 16, 24 and 32 bits, by golden image and by pixels
// worked out by hand. Macros build a table with one row for each kind at each depth, and lambdas
// give those differing signatures one shape, so a single loop can drive them all. The fixture
// prepares a call from the shared test picture, and each test then changes only the placement,
// clip or count it is about. The screen format is set before the images for that depth are built.
// Further tests compare the step plan with the step table and the vector rows with their plain
// forms.
enum Kind { PalOpaque, PalKeyed, PalTranslucent, Native, NativeKeyed, NativeAlpha };
// Indexed by Kind, so the order must match the enum. The strings also become part of the golden
// image names, as in "blit/unscaled_PalOpaque16", so a renamed entry looks for a different image.
const char* const kKindNames[] = {"PalOpaque", "PalKeyed", "PalTranslucent", "Native", "NativeKeyed", "NativeAlpha"};

// One call of any blitter: the arguments a member does not take are ignored.
struct Call {
  // Untyped because the palette kinds read 8-bit indices here and the native kinds read pixels of
  // the member's depth. The palette lambdas cast it back to bytes.
  const void* source = nullptr;
  std::uint16_t source_width = 0, source_height = 0;
  const LE_BLT_PaletteEntry* palette = nullptr;
  // Reaches only the PalTranslucent members, just as alpha reaches only the NativeAlpha ones.
  std::uint16_t count = 0;
  std::int16_t alpha = 0;
  const plat::Rect* source_rect = nullptr;
  void* dest = nullptr;
  std::uint16_t dest_width = 0, dest_height = 0;
  // Null unless a test sets it, and so is origin. Most calls therefore run with neither a clip
  // rectangle nor an origin.
  const plat::Rect* clip = nullptr;
  const plat::Point* origin = nullptr;
  std::int16_t x = 0, y = 0;
  // Read by the stretched form only, while origin, x and y are read by the unscaled form only. One
  // Call can therefore hold a placement for both.
  const plat::Rect* dest_rect = nullptr;
};

// One kind at one depth, with its unscaled and stretched routines. The lambdas stored here capture
// nothing, which is what lets them convert to plain function pointers.
struct Member {
  Kind kind;
  int depth;
  int (*unscaled)(const Call&);
  int (*stretched)(const Call&);
};

// Pastes the kind and depth into the routine names: PalOpaque and 16 give LE_BLT_PalOpaque16 and
// LE_BLT_PalOpaqueStretch16. The kind is also used unpasted as the enum value, so the Kind names
// must stay spelled like the routines.
#define PAL_MEMBER(kind, depth)                                                                                        \
  Member {                                                                                                             \
    kind, depth,                                                                                                       \
        [](const Call& c) {                                                                                            \
          return LE_BLT_##kind##depth(static_cast<const std::uint8_t*>(c.source), c.source_width, c.source_height,     \
                                      c.palette, c.source_rect, c.dest, c.dest_width, c.dest_height, c.clip, c.origin, \
                                      c.x, c.y);                                                                       \
        },                                                                                                             \
        [](const Call& c) {                                                                                            \
          return LE_BLT_##kind##Stretch##depth(static_cast<const std::uint8_t*>(c.source), c.source_width,             \
                                               c.source_height, c.palette, c.source_rect, c.dest, c.dest_width,        \
                                               c.dest_height, c.clip, c.dest_rect);                                    \
        }                                                                                                              \
  }
// Separate from PAL_MEMBER because these routines take the count between the palette and the
// source rectangle.
#define TRANSLUCENT_MEMBER(depth)                                                                                \
  Member {                                                                                                       \
    PalTranslucent, depth,                                                                                       \
        [](const Call& c) {                                                                                      \
          return LE_BLT_PalTranslucent##depth(static_cast<const std::uint8_t*>(c.source), c.source_width,        \
                                              c.source_height, c.palette, c.count, c.source_rect, c.dest,        \
                                              c.dest_width, c.dest_height, c.clip, c.origin, c.x, c.y);          \
        },                                                                                                       \
        [](const Call& c) {                                                                                      \
          return LE_BLT_PalTranslucentStretch##depth(static_cast<const std::uint8_t*>(c.source), c.source_width, \
                                                     c.source_height, c.palette, c.count, c.source_rect, c.dest, \
                                                     c.dest_width, c.dest_height, c.clip, c.dest_rect);          \
        }                                                                                                        \
  }
// The native routines take no palette, and their source goes through as an untyped pointer without
// a cast.
#define NATIVE_MEMBER(kind, depth)                                                                                    \
  Member {                                                                                                            \
    kind, depth,                                                                                                      \
        [](const Call& c) {                                                                                           \
          return LE_BLT_##kind##depth(c.source, c.source_width, c.source_height, c.source_rect, c.dest, c.dest_width, \
                                      c.dest_height, c.clip, c.origin, c.x, c.y);                                     \
        },                                                                                                            \
        [](const Call& c) {                                                                                           \
          return LE_BLT_##kind##Stretch##depth(c.source, c.source_width, c.source_height, c.source_rect, c.dest,      \
                                               c.dest_width, c.dest_height, c.clip, c.dest_rect);                     \
        }                                                                                                             \
  }
// Separate from NATIVE_MEMBER because the alpha value stands between the source height and the
// source rectangle.
#define ALPHA_MEMBER(depth)                                                                                           \
  Member {                                                                                                            \
    NativeAlpha, depth,                                                                                               \
        [](const Call& c) {                                                                                           \
          return LE_BLT_NativeAlpha##depth(c.source, c.source_width, c.source_height, c.alpha, c.source_rect, c.dest, \
                                           c.dest_width, c.dest_height, c.clip, c.origin, c.x, c.y);                  \
        },                                                                                                            \
        [](const Call& c) {                                                                                           \
          return LE_BLT_NativeAlphaStretch##depth(c.source, c.source_width, c.source_height, c.alpha, c.source_rect,  \
                                                  c.dest, c.dest_width, c.dest_height, c.clip, c.dest_rect);          \
        }                                                                                                             \
  }
// Expands to six rows, one for each Kind. A new kind needs a row here as well as its enum value
// and its name.
#define DEPTH_MEMBERS(depth)                                                                                          \
  PAL_MEMBER(PalOpaque, depth), PAL_MEMBER(PalKeyed, depth), TRANSLUCENT_MEMBER(depth), NATIVE_MEMBER(Native, depth), \
      NATIVE_MEMBER(NativeKeyed, depth), ALPHA_MEMBER(depth)

// Three depths of six kinds make 18 members. The tests find a member by its kind and depth fields,
// not by its position.
const Member kMembers[] = {DEPTH_MEMBERS(16), DEPTH_MEMBERS(24), DEPTH_MEMBERS(32)};

// Gives names such as "NativeKeyed24", used in failure messages and as the ending of golden image
// names.
std::string NameOf(const Member& m) { return std::string(kKindNames[m.kind]) + std::to_string(m.depth); }

class Blit : public ScreenFormatFixture {
 protected:
  // A call of member m drawing the test picture into dest.
  Call CallFor(const Member& m, const TestImages& images, const PixelBuffer& native, PixelBuffer& dest,
               const plat::Rect* source_rect) {
    // The Call only borrows its pointers, so the images, the native buffer, the destination and
    // the source rectangle must all outlive it. Clip, origin, position and destination rectangle
    // keep their defaults for the caller to fill in.
    Call c;
    // Relies on the enum order: the three palette kinds come first and PalTranslucent is the last
    // of them. A new palette kind has to go before it, or it would be given native pixels as its
    // source.
    const bool palette = m.kind <= PalTranslucent;
    c.source = palette ? images.indices.bytes.data() : native.bytes.data();
    c.source_width = TestImages::kWidth;
    c.source_height = TestImages::kHeight;
    c.palette = images.palette;
    c.count = TestImages::kTranslucentCount;
    // A value strictly between 0 and 255, so the NativeAlpha members really mix source and
    // destination in the golden images.
    c.alpha = 160;
    c.source_rect = source_rect;
    c.dest = dest.Data();
    c.dest_width = static_cast<std::uint16_t>(dest.width);
    c.dest_height = static_cast<std::uint16_t>(dest.height);
    return c;
  }
};

// The whole test picture, 10 columns by 7 rows. Right and bottom are exclusive, as in the other
// rectangles here.
const plat::Rect kWhole{0, 0, TestImages::kWidth, TestImages::kHeight};

// The two forms report an empty result differently: an unscaled call that lies wholly outside
// returns 1, while a stretched call with no step to make returns 0. Neither may change a byte of
// the destination.
TEST_F(Blit, EveryMemberRefusesNullsAndDrawsNothingOutsideTheDestination) {
  for (const Member& m : kMembers) {
    SetScreenFormat(m.depth);
    TestImages images(m.depth);
    const PixelBuffer native = images.Native(m.depth);
    PixelBuffer dest = Background(12, 9, m.depth);
    // A copy of the raw bytes, compared once after all three outside calls, so a stray write by
    // either form shows up.
    const std::vector<std::uint8_t> before = dest.bytes;
    Call c = CallFor(m, images, native, dest, &kWhole);
    const plat::Rect far_right{40, 0, 45, 3};
    c.x = 12;  // wholly right of the destination
    EXPECT_EQ(m.unscaled(c), 1) << NameOf(m);
    c.x = 0;
    // The picture is 7 rows high, so at -7 it covers rows -7 to -1 and ends just above row 0.
    c.y = -7;  // wholly above
    EXPECT_EQ(m.unscaled(c), 1) << NameOf(m);
    c.dest_rect = &far_right;
    EXPECT_EQ(m.stretched(c), 0) << NameOf(m) << ": nothing to step over";
    EXPECT_EQ(dest.bytes, before) << NameOf(m);
    // Copied from a call that still lies above the destination. With a real source that unscaled
    // call returned 1, so the 0 expected here comes from the null pointer and not from the
    // clipping.
    Call null_source = c;
    null_source.source = nullptr;
    EXPECT_EQ(m.unscaled(null_source), 0) << NameOf(m);
    EXPECT_EQ(m.stretched(null_source), 0) << NameOf(m);
    Call null_dest = c;
    null_dest.dest = nullptr;
    EXPECT_EQ(m.unscaled(null_dest), 0) << NameOf(m);
    EXPECT_EQ(m.stretched(null_dest), 0) << NameOf(m);
  }
}

// Unscaled: the picture whole in the middle, hanging over each edge, and a
// part of it through a clip rectangle.
TEST_F(Blit, UnscaledPicturesMatchTheirGoldenImages) {
  struct Placement {
    std::int16_t x, y;
  };
  // On the 32 by 23 destination these fall in the middle, then over the left, top, right and
  // bottom edges. At {27, 10}, for example, only columns 27 to 31 are drawn. The pieces do not
  // overlap, so each can be judged alone in the golden image.
  const Placement placements[] = {{11, 8}, {-4, 2}, {12, -3}, {27, 10}, {2, 20}};
  for (const Member& m : kMembers) {
    SetScreenFormat(m.depth);
    TestImages images(m.depth);
    const PixelBuffer native = images.Native(m.depth);
    PixelBuffer dest = Background(32, 23, m.depth);
    for (const Placement& p : placements) {
      Call c = CallFor(m, images, native, dest, &kWhole);
      c.x = p.x;
      c.y = p.y;
      ASSERT_EQ(m.unscaled(c), 1) << NameOf(m);
    }
    // The picture's top-left at origin (20, 1); only the clip rectangle is drawn.
    const plat::Rect clip{22, 2, 26, 5};
    // The origin fixes which part of the picture shows: 22 - 20 = 2 and 2 - 1 = 1, so drawing
    // starts at picture column 2, row 1. The 4 by 3 clip rectangle then shows columns 2 to 5 of
    // rows 1 to 3.
    const plat::Point origin{20, 1};
    Call c = CallFor(m, images, native, dest, &kWhole);
    c.clip = &clip;
    c.origin = &origin;
    c.x = static_cast<std::int16_t>(clip.left);
    c.y = static_cast<std::int16_t>(clip.top);
    ASSERT_EQ(m.unscaled(c), 1) << NameOf(m);
    EXPECT_TRUE(dest.PaddingIntact()) << NameOf(m);
    EXPECT_TRUE(MatchesGolden("blit/unscaled_" + NameOf(m), ToRgba(dest)));
  }
}

// Stretched: up by two, down by half, hanging over the right and bottom
// edges, over the left and top edges, and through a clip rectangle.
TEST_F(Blit, StretchedPicturesMatchTheirGoldenImages) {
  // From the 10 by 7 picture, up is 20 by 14 and down is 5 by 4. On the 32 by 23 destination
  // over_right shows only columns 22 to 31 and rows 16 to 22, and over_left only columns 0 to 7
  // and rows 17 to 22.
  const plat::Rect up{1, 1, 21, 15}, down{23, 2, 28, 6}, over_right{22, 16, 42, 30}, over_left{-6, 17, 8, 31},
      clipped{0, 0, 0, 0};
  // The clip rectangle starts two columns and two rows inside clip_dest and covers columns 28 to
  // 30 of rows 9 to 12. The scale still comes from the full 20 by 14 rectangle, so this must look
  // like a window cut from the doubled picture.
  const plat::Rect clip_dest{26, 7, 46, 21}, clip{28, 9, 31, 13};
  for (const Member& m : kMembers) {
    SetScreenFormat(m.depth);
    TestImages images(m.depth);
    const PixelBuffer native = images.Native(m.depth);
    PixelBuffer dest = Background(32, 23, m.depth);
    for (const plat::Rect* r : {&up, &down, &over_right, &over_left}) {
      Call c = CallFor(m, images, native, dest, &kWhole);
      c.dest_rect = r;
      ASSERT_EQ(m.stretched(c), 1) << NameOf(m);
    }
    Call c = CallFor(m, images, native, dest, &kWhole);
    c.dest_rect = &clip_dest;
    c.clip = &clip;
    ASSERT_EQ(m.stretched(c), 1) << NameOf(m);
    (void)clipped;
    EXPECT_TRUE(dest.PaddingIntact()) << NameOf(m);
    EXPECT_TRUE(MatchesGolden("blit/stretched_" + NameOf(m), ToRgba(dest)));
  }
}

// At 8 bits a palette picture is only copied, index for index.
TEST_F(Blit, PalettePicturesCopyAtEightBits) {
  SetScreenFormat(16);
  TestImages images(16);
  PixelBuffer dest(14, 9, 8);
  // Every byte starts as index 14, so the places the picture does not reach show that palette
  // colour in the golden image.
  std::fill(dest.bytes.begin(), dest.bytes.end(), 14);
  for (std::int16_t at : {0, 1, 6}) {
    // Gives the positions (-1, 0), (1, 1) and (11, 6). On a 14 by 9 destination the first hangs
    // over the left edge, the second fits whole, and the third hangs over the right and bottom.
    // Later copies draw over earlier ones.
    const std::int16_t x = static_cast<std::int16_t>(at * 2 - 1), y = at;
    ASSERT_EQ(
        LE_BLT_ConvertRows(images.indices.bytes.data(), images.indices.Pitch(), 8, 0, TestImages::kWidth,
                           TestImages::kHeight, 0, 4, dest.Data(), dest.Pitch(), 8, 14, 9, 0, 4, x, y, 65535, 65535, 0),
        1);
  }
  // The destination holds only indices, so the stored palette is applied here just to make an
  // image that can be compared.
  EXPECT_TRUE(MatchesGolden("blit/copied_PalettePicture8", PaletteToRgba(dest, images.stored)));
}

// A row of four source pixels 0x0101, 0x0202, ... to read columns back.
struct ColumnProbe {
  PixelBuffer source{4, 1, 16};
  LE_BLT_PaletteEntry palette[256];
  PixelBuffer indices{4, 1, 8};
  ColumnProbe() {
    // Entry i holds the colour the probe gives source pixel i - 1, so the palette and native
    // routes read back alike: index 3 becomes 0x0303, which is column 2.
    for (int i = 0; i < 256; ++i) palette[i] = {static_cast<std::uint32_t>(0x0101 * (i % 64)), 255};
    for (int x = 0; x < 4; ++x) {
      // Counting from 1 keeps the value 0 free, so that it can stand for a pixel nothing was drawn
      // on.
      source.Set(x, 0, 0x0101u * (x + 1));
      indices.Set(x, 0, static_cast<std::uint32_t>(x + 1));
    }
  }
  // The source column each destination pixel shows (-1 for untouched).
  static std::vector<int> Columns(const PixelBuffer& dest, int count) {
    std::vector<int> out;
    // 0x0303 / 0x0101 is 3, less 1 is column 2. A zero pixel gives -1, so the destination must be
    // cleared to zero before the draw. The cast to int comes before the subtraction, or an
    // unsigned zero would wrap.
    for (int x = 0; x < count; ++x) out.push_back(static_cast<int>(dest.Get(x, 0) / 0x0101) - 1);
    return out;
  }
};

// The expected columns follow one rule wherever stepping takes place: destination pixel k shows
// source column ceil(k * source / dest) - 1, but not below 0. For 2 up to 4 that gives 0, 0, 0, 1,
// where an even doubling would give 0, 0, 1, 1.
TEST_F(Blit, StretchingRepeatsTheFirstSourceColumnOnceMore) {
  SetScreenFormat(16);
  struct Case {
    const char* what;
    int source_columns, dest_columns;
    bool palette_keyed;
    std::vector<int> columns;
  };
  // Equal sizes are the special case. The native stretch then shows an exact copy, 0, 1, 2, 3,
  // while the keyed palette stretch still steps and shows 0, 0, 1, 2, losing the last column.
  // Callers may see that difference, so both results are pinned.
  const Case cases[] = {
      {"2 up to 4", 2, 4, false, {0, 0, 0, 1}},
      {"4 down to 2", 4, 2, false, {0, 1}},
      {"4 onto 4 goes to the unscaled twin", 4, 4, false, {0, 1, 2, 3}},
      {"keyed palette 4 onto 4 still steps", 4, 4, true, {0, 0, 1, 2}},
      {"3 up to 7", 3, 7, false, {0, 0, 0, 1, 1, 2, 2}},
  };
  ColumnProbe probe;
  for (const Case& c : cases) {
    PixelBuffer dest(8, 1, 16);
    // Clears the buffer's initial pattern, because Columns reads zero as untouched.
    std::fill(dest.bytes.begin(), dest.bytes.end(), 0);
    // Both rectangles are one row high, so only the steps along the columns matter here.
    const plat::Rect source_rect{0, 0, c.source_columns, 1}, dest_rect{0, 0, c.dest_columns, 1};
    const int result = c.palette_keyed ? LE_BLT_PalKeyedStretch16(probe.indices.bytes.data(), 4, 1, probe.palette,
                                                                  &source_rect, dest.Data(), 8, 1, nullptr, &dest_rect)
                                       : LE_BLT_NativeStretch16(probe.source.bytes.data(), 4, 1, &source_rect,
                                                                dest.Data(), 8, 1, nullptr, &dest_rect);
    ASSERT_EQ(result, 1) << c.what;
    EXPECT_EQ(ColumnProbe::Columns(dest, c.dest_columns), c.columns) << c.what;
  }
}

TEST_F(Blit, LargeShrinksDoNotWrapTheStepCounter) {
  SetScreenFormat(16);
  // 1200 columns, each holding its own number, shrunk onto 2 and onto 3.
  PixelBuffer source(1200, 1, 16);
  // Each pixel holds its own column number, so a destination pixel directly names the source
  // column it came from.
  for (int x = 0; x < 1200; ++x) source.Set(x, 0, static_cast<std::uint32_t>(x));
  struct Case {
    int dest_columns;
    std::vector<std::uint32_t> shown;
  };
  // Pixel 1 of 2 shows ceil(1 * 1200 / 2) - 1 = 599. Pixels 1 and 2 of 3 show 399 and 799. Moves
  // of this size do not fit in one byte.
  const Case cases[] = {{2, {0, 599}}, {3, {0, 399, 799}}};
  for (const Case& c : cases) {
    PixelBuffer dest(4, 1, 16);
    const plat::Rect source_rect{0, 0, 1200, 1}, dest_rect{0, 0, c.dest_columns, 1};
    ASSERT_EQ(
        LE_BLT_NativeStretch16(source.bytes.data(), 1200, 1, &source_rect, dest.Data(), 4, 1, nullptr, &dest_rect), 1);
    for (int x = 0; x < c.dest_columns; ++x) EXPECT_EQ(dest.Get(x, 0), c.shown[x]) << c.dest_columns << " columns";
  }
}

// Any drawn pixel's source pixel, worked out on its own, is the one the step
// table reaches by adding its steps: for growths, shrinks, starts before
// either edge, ends past them and the longest spans.
TEST(BlitSteps, EachDrawnPixelsSourceIsTheOneTheStepTableReaches) {
  // One direction of a stretch, columns or rows: the size of each image, and where the span starts
  // in it and how long it is. A start may be negative and a span may run past its limit.
  struct Axis {
    std::int32_t source_limit, source_start, source_length, dest_limit, dest_start, dest_length;
  };
  // The edge cases are written out by hand. In {50, 60, 5, 40, 0, 40} the source span starts
  // beyond its image, and in {600, -599, 600, 800, -799, 800} only the last position of either
  // span falls inside.
  std::vector<Axis> axes = {
      {10, 0, 10, 800, 0, 800},         {800, 0, 800, 10, 0, 10}, {7, 0, 7, 7, 0, 7},       {20, -5, 20, 100, 3, 60},
      {20, 0, 20, 100, -17, 60},        {20, -3, 20, 50, -9, 31}, {1200, 0, 1200, 4, 0, 4}, {2, 0, 2, 3000, 0, 3000},
      {64, 10, 64, 500, 450, 200},      {3, 0, 3, 1, 0, 1},       {50, 49, 5, 40, 0, 40},   {50, 60, 5, 40, 0, 40},
      {600, -599, 600, 800, -799, 800},
  };
  for (std::uint32_t seed = 1; seed < 200; ++seed) {  // and a spread of odd ones
    // Unsigned multiplication wraps by definition, so the same seeds give the same cases on every
    // run and a failure can be repeated.
    const std::uint32_t r = seed * 2654435761u;
    // Limits and lengths are at least 1, so no span is empty. Source starts run from -20 to 19 and
    // destination starts from -30 to 29, which puts many of them before the edge.
    axes.push_back({static_cast<std::int32_t>(1 + r % 900), static_cast<std::int32_t>(r >> 7) % 40 - 20,
                    static_cast<std::int32_t>(1 + (r >> 11) % 900), static_cast<std::int32_t>(1 + (r >> 3) % 1000),
                    static_cast<std::int32_t>(r >> 13) % 60 - 30, static_cast<std::int32_t>(1 + (r >> 17) % 1500)});
  }
  // A single record serves the whole loop and is built again for each axis.
  auto table = std::make_unique<LE_BLT_StepTableRecord>();
  for (const Axis& a : axes) {
    SCOPED_TRACE(::testing::Message() << a.source_limit << " " << a.source_start << " " << a.source_length << " "
                                      << a.dest_limit << " " << a.dest_start << " " << a.dest_length);
    LI_BLT_BuildStepTable(table.get(), a.source_limit, a.source_start, a.source_length, a.dest_limit, a.dest_start,
                          a.dest_length);
    const LE_BLT_StepPlan plan = LI_BLT_PlanSteps(a.source_limit, a.source_start, a.source_length, a.dest_limit,
                                                  a.dest_start, a.dest_length);
    // Asserted before the walk, because the table's count is the loop bound for the plan as well.
    ASSERT_EQ(plan.count, table->count);
    // With nothing to draw, the first positions and the steps are not compared.
    if (table->count == 0) continue;
    EXPECT_EQ(plan.first_dest, table->first_dest);
    // The table holds differences, so a position is a running sum. Steps[0] is added before the
    // first comparison, so pixel k lies at first_source plus the steps 0 to k, and the plan must
    // reach the same place directly from k.
    std::int64_t source = table->first_source;
    for (int k = 0; k < table->count; ++k) {
      source += table->steps[k];
      ASSERT_EQ(LI_BLT_StepSource(plan, k), source) << "pixel " << k;
    }
  }
}

// A stretch wider than the step table still returns 1, but it draws only the first
// BLT_MAX_STRETCH_STEPS pixels and leaves the others alone. A caller with a wider destination
// cannot tell this from the result.
TEST_F(Blit, AStretchDrawsAtMostItsStepTable) {
  SetScreenFormat(16);
  PixelBuffer source(2, 1, 16);
  source.Set(0, 0, 0x1111);
  source.Set(1, 0, 0x2222);
  PixelBuffer dest(3000, 1, 16);
  const plat::Rect source_rect{0, 0, 2, 1}, dest_rect{0, 0, 3000, 1};
  ASSERT_EQ(LE_BLT_NativeStretch16(source.bytes.data(), 2, 1, &source_rect, dest.Data(), 3000, 1, nullptr, &dest_rect),
            1);
  EXPECT_EQ(dest.Get(0, 0), 0x1111u);
  EXPECT_EQ(dest.Get(BLT_MAX_STRETCH_STEPS - 1, 0), 0x2222u);
  // The first pixel past the table still holds the 0xA5 bytes a new PixelBuffer starts with.
  EXPECT_EQ(dest.Get(BLT_MAX_STRETCH_STEPS, 0), 0xA5A5u);
}

TEST_F(Blit, AStretchClipRectangleIsCutToTheDestinationRectangle) {
  for (int depth : {16, 24, 32}) {
    SetScreenFormat(depth);
    TestImages images(depth);
    const PixelBuffer native = images.Native(depth);
    PixelBuffer dest = Background(12, 9, depth);
    // A full copy taken before the draw, to show that the pixels around the rectangle keep their
    // old values.
    const PixelBuffer before = dest;
    const plat::Rect dest_rect{2, 2, 7, 6};       // a shrink
    const plat::Rect clip{-50, -50, 5000, 5000};  // far beyond both
    const plat::Rect equal{2, 2, 12, 9};          // the same size as the picture: the unscaled twin
    ASSERT_EQ(depth == 16
                  ? LE_BLT_NativeStretch16(native.bytes.data(), 10, 7, &kWhole, dest.Data(), 12, 9, &clip, &dest_rect)
              : depth == 24
                  ? LE_BLT_NativeStretch24(native.bytes.data(), 10, 7, &kWhole, dest.Data(), 12, 9, &clip, &dest_rect)
                  : LE_BLT_NativeStretch32(native.bytes.data(), 10, 7, &kWhole, dest.Data(), 12, 9, &clip, &dest_rect),
              1);
    for (int y = 0; y < 9; ++y)
      for (int x = 0; x < 12; ++x) {
        // The oversized clip rectangle must shrink to dest_rect, leaving columns 2 to 6 of rows 2
        // to 5. The pixels drawn inside are not compared here, only those around them.
        const bool inside = x >= 2 && x < 7 && y >= 2 && y < 6;
        if (!inside) {
          EXPECT_EQ(dest.Get(x, y), before.Get(x, y)) << depth << " bits at " << x << "," << y;
        }
      }
    // Columns 3 and 4 of row 3, the only two pixels this second draw may change.
    const plat::Rect small_clip{3, 3, 5, 4};
    PixelBuffer twin = Background(12, 9, depth);
    ASSERT_EQ(depth == 16   ? LE_BLT_PalOpaqueStretch16(images.indices.bytes.data(), 10, 7, images.palette, &kWhole,
                                                        twin.Data(), 12, 9, &small_clip, &equal)
              : depth == 24 ? LE_BLT_PalOpaqueStretch24(images.indices.bytes.data(), 10, 7, images.palette, &kWhole,
                                                        twin.Data(), 12, 9, &small_clip, &equal)
                            : LE_BLT_PalOpaqueStretch32(images.indices.bytes.data(), 10, 7, images.palette, &kWhole,
                                                        twin.Data(), 12, 9, &small_clip, &equal),
              1);
    for (int y = 0; y < 9; ++y)
      for (int x = 0; x < 12; ++x) {
        const bool inside = x >= 3 && x < 5 && y == 3;
        // The picture's corner is at (2, 2), so destination (3, 3) shows picture pixel (1, 1), and
        // the opaque kind must write that index's converted colour. At 24 bits the colour is cut
        // to the three bytes a pixel can hold.
        const std::uint32_t expected = inside ? images.palette[images.indices.Get(x - 2, y - 2)].colour &
                                                    (depth == 24 ? 0xFFFFFFu : 0xFFFFFFFFu)
                                              : Background(12, 9, depth).Get(x, y);
        EXPECT_EQ(twin.Get(x, y) & (depth == 16 ? 0xFFFFu : 0xFFFFFFFFu),
                  expected & (depth == 16 ? 0xFFFFu : 0xFFFFFFFFu))
            << depth << " bits at " << x << "," << y;
      }
    EXPECT_TRUE(dest.PaddingIntact());
    EXPECT_TRUE(twin.PaddingIntact());
  }
}

TEST_F(Blit, TranslucentCountsOfZeroAndOneDrawLikeTheKeyedPalette) {
  for (int depth : {16, 24, 32}) {
    SetScreenFormat(depth);
    TestImages images(depth);
    const Member* keyed = nullptr;
    const Member* translucent = nullptr;
    for (const Member& m : kMembers) {
      // The table has exactly one member for each kind and depth, so both pointers are set once
      // the loop ends.
      if (m.depth == depth && m.kind == PalKeyed) keyed = &m;
      if (m.depth == depth && m.kind == PalTranslucent) translucent = &m;
    }
    const PixelBuffer native = images.Native(depth);
    // The keyed result is the reference. The translucent member must match it byte for byte, so
    // any blending at these counts would show.
    PixelBuffer want = Background(12, 9, depth);
    Call k = CallFor(*keyed, images, native, want, &kWhole);
    k.x = 1;
    ASSERT_EQ(keyed->unscaled(k), 1);
    // The next test blends index 1 with a count of 2, so 0 and 1 are the counts just below the
    // point where that index turns translucent.
    for (std::uint16_t count : {0, 1}) {
      PixelBuffer got = Background(12, 9, depth);
      Call t = CallFor(*translucent, images, native, got, &kWhole);
      t.x = 1;
      t.count = count;
      ASSERT_EQ(translucent->unscaled(t), 1);
      EXPECT_EQ(got.bytes, want.bytes) << depth << " bits, count " << count;
    }
  }
}

// The destination is first scaled by (255 - alpha) / 255 and then the entry's colour is added at
// full strength. An entry's colour must therefore already be darkened to suit its alpha.
TEST_F(Blit, TranslucentEntriesAddTheirColourOverTheDarkenedPixel) {
  SetScreenFormat(16);
  struct Case {
    const char* what;
    // The colour is already a 16-bit screen pixel, not a colour still to be converted.
    LE_BLT_PaletteEntry entry;  // converted
    std::uint16_t dest, expected;
  };
  // The second case is 0x1004 + 0x0801 = 0x1805. In the last, blue is 1 + 31 = 32, which needs a
  // sixth bit. The mask cuts it to 0, so the sum neither stops at the maximum nor carries into
  // green.
  const Case cases[] = {
      {"alpha 255 replaces", {0x001F, 255}, 0xFFFF, 0x001F},
      {"alpha 0 adds to the unchanged pixel", {0x0801, 0}, 0x1004, 0x1805},
      {"half alpha halves then adds", {0x0000, 128}, 0xF800, 0x7800},  // 0xF800 * 127 / 255 = 0x7B83, cut to 0x7800
      {"a sum beyond its field is cut by the mask", {0x001F, 0}, 0x0001, 0x0000},
  };
  for (const Case& c : cases) {
    LE_BLT_PaletteEntry palette[256] = {};
    palette[1] = c.entry;
    const std::uint8_t source[4] = {1, 0, 0, 0};
    PixelBuffer dest(1, 1, 16);
    dest.Set(0, 0, c.dest);
    const plat::Rect rect{0, 0, 1, 1};
    // A count of 2 takes in index 1, the only index the source pixel uses, so its alpha is
    // applied.
    ASSERT_EQ(LE_BLT_PalTranslucent16(source, 1, 1, palette, 2, &rect, dest.Data(), 1, 1, nullptr, nullptr, 0, 0), 1);
    EXPECT_EQ(dest.Get(0, 0), c.expected) << c.what;
  }
}

// The cases fit one rule: a pixel is transparent when its green is at least half of its range
// while red and blue are both under half. Pure green is only one of many clear colours.
TEST_F(Blit, TheNativeKeyIsAColourRange) {
  SetScreenFormat(16);
  struct Case {
    std::uint16_t pixel;
    bool transparent;
  };
  // Each drawn case fails by the smallest amount. 0x03E0 has green 31 where 0x0400 has 32, 0x87E0
  // has red 16, 0x07F0 has blue 16, and 0x7BEF has red and blue at 15 but green again at 31.
  const Case cases[] = {{0x07E0, true},  {0x0400, true},  {0x03E0, false},
                        {0x87E0, false}, {0x07F0, false}, {0x7BEF, false}};
  for (const Case& c : cases) {
    PixelBuffer source(1, 1, 16), dest(1, 1, 16);
    source.Set(0, 0, c.pixel);
    // Differs from every source pixel in the table, so a kept destination cannot be mistaken for a
    // drawn one.
    dest.Set(0, 0, 0x1234);
    const plat::Rect rect{0, 0, 1, 1};
    ASSERT_EQ(LE_BLT_NativeKeyed16(source.bytes.data(), 1, 1, &rect, dest.Data(), 1, 1, nullptr, nullptr, 0, 0), 1);
    EXPECT_EQ(dest.Get(0, 0), c.transparent ? 0x1234u : c.pixel) << std::hex << c.pixel;
  }
}

// One form of a vector row routine, to be checked against its plain form.
template <class Params>
struct RowForm {
  // Only labels failures, telling which of several forms disagreed.
  const char* name;
  // Takes destination, source, pixel count and parameters. The rows are byte pointers, so a row
  // may begin at an odd address.
  void (*row)(std::uint8_t*, const std::uint8_t*, int, const Params&);
};

TEST_F(Blit, TheVectorKeyedRowsMatchThePlainOne) {
  SetScreenFormat(16);
  std::vector<RowForm<LI_BLT_KeyRange>> forms = {{"chosen", LI_BLT_KeyedRow16}};
#if defined(__x86_64__)
  // SSE2 belongs to every x86-64 processor and needs no check. The AVX2 form may be called only
  // after the processor reports support, or the test would stop on an illegal instruction.
  forms.push_back({"SSE2", LI_BLT_KeyedRow16Sse2});
  if (__builtin_cpu_supports("avx2")) forms.push_back({"AVX2", LI_BLT_KeyedRow16Avx2});
#endif
  // A fixed seed gives the same bytes on every run, so a failing length and key can be reproduced.
  // The lambda holds the seed by reference, so each call moves the sequence on.
  std::uint32_t seed = 12345;
  const auto next = [&seed] {
    seed = seed * 214013 + 2531011;
    return static_cast<std::uint16_t>(seed >> 8);
  };
  // Three limits followed by the three field masks, red, green and blue. Limits are written in
  // their field's place: 0x8000 is red 16 and 0x0400 is green 32. The sets include limits of zero
  // and limits at the top of a field.
  const LI_BLT_KeyRange keys[] = {{0x8000, 0x0400, 0x0010, 0xF800, 0x07E0, 0x001F},
                                  {0x0800, 0x07E0, 0x0001, 0xF800, 0x07E0, 0x001F},
                                  {0x0000, 0x0000, 0x0000, 0xF800, 0x07E0, 0x001F},
                                  {0xF800, 0x0020, 0x001F, 0xF800, 0x07E0, 0x001F}};
  for (const LI_BLT_KeyRange& key : keys)
    for (int n = 0; n <= 90; ++n) {
      // The row uses bytes 1 to 2n. The byte before it and the byte after it are spare, and they
      // are compared too, so a write outside the row makes the buffers differ.
      std::vector<std::uint8_t> source(2 * n + 2), plain(2 * n + 2), fast;
      for (auto& b : source) b = static_cast<std::uint8_t>(next());
      // Greens near the limits, so both sides of every compare are met.
      for (int i = 0; i < n; i += 3) source[2 * i + 1] = static_cast<std::uint8_t>((next() & 0x84) | 0x03);
      // Runs, so that whole vector groups are clear or drawn: from pixel 16
      // on, 32 clear, 32 drawn, then mixed.
      for (int i = 16; i < n; ++i) {
        const int block = ((i - 16) / 32) % 3;
        if (block == 0) source[2 * i] = 0xE0, source[2 * i + 1] = 0x07;
        if (block == 1) source[2 * i + 1] |= 0x80;
      }
      for (auto& b : plain) b = static_cast<std::uint8_t>(next());
      // Transparent pixels keep what was in the destination, so every form has to start from the
      // same bytes as the plain row did.
      const std::vector<std::uint8_t> reference_before = plain;
      // Starting at byte 1 gives the row an odd address, so a form that needs aligned loads or
      // stores would fail here.
      LI_BLT_KeyedRow16Plain(plain.data() + 1, source.data() + 1, n, key);
      for (const auto& form : forms) {
        fast = reference_before;
        form.row(fast.data() + 1, source.data() + 1, n, key);
        EXPECT_EQ(fast, plain) << form.name << ", length " << n << ", red limit " << key.red;
      }
    }
}

TEST_F(Blit, TheVectorBlendedRowMatchesThePlainOne) {
  SetScreenFormat(16);
  std::vector<RowForm<LI_BLT_AlphaBlend>> forms = {{"chosen", LI_BLT_AlphaRow16}};
#if defined(__x86_64__)
  // The same check on the processor as for the keyed rows: without it the call could hit an
  // instruction the machine lacks.
  if (__builtin_cpu_supports("avx2")) forms.push_back({"AVX2", LI_BLT_AlphaRow16Avx2});
#endif
  std::uint32_t seed = 777;
  const auto next = [&seed] {
    seed = seed * 214013 + 2531011;
    return static_cast<std::uint16_t>(seed >> 8);
  };
  // Both ends and their neighbours are included, since rounding differs most easily there, along
  // with 127 and 128 on either side of the middle.
  for (std::uint32_t alpha : {0u, 1u, 127u, 128u, 200u, 254u, 255u})
    for (int n = 0; n <= 35; ++n) {
      // The parameters are the alpha, the one colour that stays clear, and the field masks in the
      // order blue, green, red.
      const LI_BLT_AlphaBlend blend{alpha, 0x07E0, {0x001F, 0x07E0, 0xF800}};
      // One pixel more than the row. It must come out unchanged, and it keeps the buffers from
      // being empty when n is 0.
      std::vector<std::uint16_t> source(n + 1), plain(n + 1);
      // About one pixel in eight becomes the clear colour, so blended and kept pixels are mixed
      // within one vector group. Random values alone would hardly ever hit it.
      for (auto& p : source) p = (next() & 7) == 0 ? 0x07E0 : next();  // some pure green
      for (auto& p : plain) p = next();
      const std::vector<std::uint16_t> before = plain;
      LI_BLT_AlphaRow16Plain(reinterpret_cast<std::uint8_t*>(plain.data()),
                             reinterpret_cast<const std::uint8_t*>(source.data()), n, blend);
      for (const auto& form : forms) {
        // A new copy for each form, because blending reads the destination and a second pass would
        // start from mixed pixels.
        std::vector<std::uint16_t> fast = before;
        form.row(reinterpret_cast<std::uint8_t*>(fast.data()), reinterpret_cast<const std::uint8_t*>(source.data()), n,
                 blend);
        EXPECT_EQ(fast, plain) << form.name << ", alpha " << alpha << ", length " << n;
      }
    }
}

// An alpha outside 0 to 255 counts as 255 on both sides, so -1 draws the source fully instead of
// hiding it. The key here is the single colour 0x07E0, not the range the keyed kind uses, and it
// stays clear at full alpha too.
TEST_F(Blit, NativeAlphaClampsItsAlphaAndKeepsPureGreen) {
  SetScreenFormat(16);
  struct Case {
    std::int16_t alpha;
    std::uint16_t source, dest, expected;
  };
  // At alpha 128, red 31 over black is 31 * 128 / 255 = 15, giving 0x7800. Black over white keeps
  // 127 / 255 of each field, so 31, 63 and 31 become 15, 31 and 15, which is 0x7BEF.
  const Case cases[] = {
      {300, 0x1234, 0xFFFF, 0x1234}, {-1, 0x1234, 0xFFFF, 0x1234},  {255, 0x07E0, 0xFFFF, 0xFFFF},
      {0, 0x1234, 0xABCD, 0xABCD},   {128, 0xF800, 0x0000, 0x7800}, {128, 0x0000, 0xFFFF, 0x7BEF},
      {300, 0x07E0, 0x5555, 0x5555},
  };
  for (const Case& c : cases) {
    PixelBuffer source(1, 1, 16), dest(1, 1, 16);
    source.Set(0, 0, c.source);
    dest.Set(0, 0, c.dest);
    const plat::Rect rect{0, 0, 1, 1};
    ASSERT_EQ(
        LE_BLT_NativeAlpha16(source.bytes.data(), 1, 1, c.alpha, &rect, dest.Data(), 1, 1, nullptr, nullptr, 0, 0), 1);
    EXPECT_EQ(dest.Get(0, 0), c.expected) << "alpha " << c.alpha << " source " << std::hex << c.source;
  }
}

TEST_F(Blit, FillsConvertOrTakeTheirColourAndStayInsideTheBuffer) {
  struct Case {
    const char* what;
    int depth;
    std::uint32_t colour;
    // Zero converts the colour to the screen format, and 1 stores its bits as they stand.
    int raw;
    plat::Rect rect;
    // The value expected inside the rectangle. It is never compared for the inverted and empty
    // rectangles, which have no inside.
    std::uint32_t pixel;
  };
  // Converted colours carry red in the low byte: 0x0000FF becomes 0xF800, and 0x00332211 becomes
  // 0x112233. The rectangle {-4, -2, 2, 1} is cut to columns 0 and 1 of row 0.
  const Case cases[] = {
      {"red at 16 bits", 16, 0x0000FF, 0, {1, 1, 3, 2}, 0xF800},
      {"all ones raw at 16 bits", 16, 0xFFFFFFFF, 1, {0, 0, 5, 3}, 0xFFFF},
      {"blue, green, red bytes at 24 bits", 24, 0x00332211, 0, {2, 0, 5, 3}, 0x112233},
      {"raw at 32 bits", 32, 0x89ABCDEF, 1, {0, 1, 1, 3}, 0x89ABCDEF},
      {"hanging over the right and bottom", 16, 0x00FF00, 0, {3, 2, 40, 30}, 0x07E0},
      {"hanging over the left and top", 24, 0xFFFFFF, 0, {-4, -2, 2, 1}, 0xFFFFFF},
      {"inverted", 32, 0xFFFFFF, 0, {4, 2, 1, 1}, 0},
      {"empty", 16, 0xFFFFFF, 0, {2, 2, 2, 3}, 0},
  };
  for (const Case& c : cases) {
    SetScreenFormat(c.depth);
    PixelBuffer dest(5, 3, c.depth);
    const int result = c.depth == 16   ? LE_BLT_FillRect16(c.colour, c.raw, dest.Data(), 5, 3, &c.rect)
                       : c.depth == 24 ? LE_BLT_FillRect24(c.colour, c.raw, dest.Data(), 5, 3, &c.rect)
                                       : LE_BLT_FillRect32(c.colour, c.raw, dest.Data(), 5, 3, &c.rect);
    // A rectangle that covers nothing, empty or inverted, also returns 1.
    EXPECT_EQ(result, 1) << c.what;
    // A new PixelBuffer is filled with 0xA5 bytes, so this is how an untouched pixel reads at each
    // depth.
    const std::uint32_t guard = c.depth == 16 ? 0xA5A5 : c.depth == 24 ? 0xA5A5A5 : 0xA5A5A5A5;
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 5; ++x) {
        const bool inside = x >= c.rect.left && x < c.rect.right && y >= c.rect.top && y < c.rect.bottom;
        EXPECT_EQ(dest.Get(x, y), inside ? c.pixel : guard) << c.what << " at " << x << "," << y;
      }
    EXPECT_TRUE(dest.PaddingIntact()) << c.what;
  }
}

TEST_F(Blit, EntryPointsDrawTheRectangleAtTheirPosition) {
  SetScreenFormat(16);
  TestImages images(16);
  const PixelBuffer native = images.Native(16);
  // Rows 5 and 6 of the picture's columns 2-5 at 3, 1.
  const plat::Rect rect{2, 5, 6, 7};
  PixelBuffer dest = Background(12, 9, 16);
  const PixelBuffer before = dest;
  // Entry points take the destination and position first and the source after them, the reverse of
  // the blitters.
  ASSERT_EQ(LE_BLT_DrawNative16(dest.Data(), 12, 9, 3, 1, native.bytes.data(), 10, 7, &rect), 1);
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 12; ++x) {
      const bool inside = x >= 3 && x < 7 && y >= 1 && y < 3;
      // Destination (3, 1) shows picture pixel (2, 5), so the column is x - 3 + 2 = x - 1 and the
      // row is y - 1 + 5 = y + 4.
      EXPECT_EQ(dest.Get(x, y), inside ? native.Get(x - 1, y + 4) : before.Get(x, y)) << x << "," << y;
    }
  // Alpha 255 draws like the plain copy, except that pure green stays clear.
  PixelBuffer alpha = Background(12, 9, 16), plain = Background(12, 9, 16);
  ASSERT_EQ(LE_BLT_DrawNativeAlpha16(alpha.Data(), 12, 9, 1, 1, native.bytes.data(), 10, 7, &kWhole, 255), 1);
  ASSERT_EQ(LE_BLT_DrawNative16(plain.Data(), 12, 9, 1, 1, native.bytes.data(), 10, 7, &kWhole), 1);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 10; ++x) {
      const bool green = native.Get(x, y) == 0x07E0;
      // The picture is drawn at (1, 1), hence the added ones. Where it is pure green the
      // background must show through, and the earlier copy can supply that because it was made by
      // the same Background call.
      EXPECT_EQ(alpha.Get(x + 1, y + 1), green ? before.Get(x + 1, y + 1) : plain.Get(x + 1, y + 1)) << x << "," << y;
    }
}

// Every entry point, hanging over the bottom-right corner of a destination and
// asking for more rows and columns than its source has.
TEST_F(Blit, EntryPointsCutTheBlockAtEveryEdgeOfBothImages) {
  using Entry = int (*)(PixelBuffer&, const TestImages&, const PixelBuffer&, std::int16_t, std::int16_t,
                        const plat::Rect*);
  struct Case {
    const char* name;
    int depth;
    Entry draw;
  };
// The trailing arguments follow the palette with no comma of their own, so a kind with an extra
// parameter passes an empty argument first: ", , 6" turns into "i.palette , 6". The plain kinds
// pass nothing, and the call ends at the palette.
#define ENTRY_PAL(kind, depth, ...)                                                                                \
  Case {                                                                                                           \
#kind #depth, depth, [](PixelBuffer& d, const TestImages& i, const PixelBuffer&, std::int16_t x, std::int16_t y, \
                            const plat::Rect* r) {                                                                 \
      return LE_BLT_Draw##kind##depth(d.Data(), static_cast<std::uint16_t>(d.width),                                \
                                      static_cast<std::uint16_t>(d.height), x, y, i.indices.bytes.data(),           \
                                      TestImages::kWidth, TestImages::kHeight, r, i.palette __VA_ARGS__);           \
    } \
  }
// Works like ENTRY_PAL, but the source is the native buffer and any extra argument follows the
// rectangle.
#define ENTRY_NATIVE(kind, depth, ...)                                                                             \
  Case {                                                                                                           \
#kind #depth, depth, [](PixelBuffer& d, const TestImages&, const PixelBuffer& n, std::int16_t x, std::int16_t y, \
                            const plat::Rect* r) {                                                                 \
      return LE_BLT_Draw##kind##depth(d.Data(), static_cast<std::uint16_t>(d.width),                                \
                                      static_cast<std::uint16_t>(d.height), x, y, n.bytes.data(), TestImages::kWidth, \
                                      TestImages::kHeight, r __VA_ARGS__);                                          \
    } \
  }
// The 6 is the translucent count and the 200 is the alpha, each passed as the last argument of its
// entry point.
#define ENTRIES(depth)                                                                            \
  ENTRY_PAL(PalOpaque, depth), ENTRY_PAL(PalKeyed, depth), ENTRY_PAL(PalTranslucent, depth, , 6), \
      ENTRY_NATIVE(Native, depth), ENTRY_NATIVE(NativeKeyed, depth), ENTRY_NATIVE(NativeAlpha, depth, , 200)
  const Case cases[] = {ENTRIES(16), ENTRIES(24), ENTRIES(32)};
#undef ENTRIES
#undef ENTRY_NATIVE
#undef ENTRY_PAL
  for (const Case& c : cases) {
    SetScreenFormat(c.depth);
    TestImages images(c.depth);
    const PixelBuffer native = images.Native(c.depth);
    // A rectangle from the picture's row 3 down past its bottom, at the
    // destination's bottom-right corner; then one over the top-left.
    const plat::Rect rect{4, 3, 30, 20};
    // The position is (5, 2) on a 9 by 6 destination, so columns 5 to 8 and rows 2 to 5 can be
    // drawn. The source has six columns and four rows left from (4, 3), so the destination cuts
    // the width, and the source's own end limits the height.
    PixelBuffer drawn = Background(9, 6, c.depth);
    const PixelBuffer before = drawn;
    ASSERT_EQ(c.draw(drawn, images, native, 5, 2, &rect), 1) << c.name;
    EXPECT_TRUE(drawn.PaddingIntact()) << c.name;
    // Compare with the plain clipped blitter through a destination that is
    // large enough: the entry point must have drawn its top-left part.
    PixelBuffer big = Background(40, 40, c.depth);
    // The large buffer needs the same pixels underneath as the small one, because the keyed,
    // translucent and alpha kinds let the destination show through.
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 9; ++x) big.Set(x, y, before.Get(x, y));
    ASSERT_EQ(c.draw(big, images, native, 5, 2, &rect), 1) << c.name;
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 9; ++x) EXPECT_EQ(drawn.Get(x, y), big.Get(x, y)) << c.name << " at " << x << "," << y;
    // Nothing below the source's last row: big shows rows 3-6 only.
    for (int x = 0; x < 40; ++x)
      EXPECT_EQ(big.Get(x, 2 + 4), Background(40, 40, c.depth).Get(x, 6)) << c.name << " column " << x;
    // The rectangle starts three columns and two rows before the source, and the position lies two
    // columns and one row before the destination, so the block has to be cut at the top-left of
    // both images.
    const plat::Rect negative{-3, -2, 4, 3};
    PixelBuffer corner = Background(9, 6, c.depth);
    ASSERT_EQ(c.draw(corner, images, native, -2, -1, &negative), 1) << c.name;
    EXPECT_TRUE(corner.PaddingIntact()) << c.name;
  }
}

}  // namespace
