// Fonts: the current font's description, font files by name, measures, and
// text drawn into every bitmap kind, cut at its box and at the target's edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "TrevLib/L_Blit.h"
#include "TrevLib/L_Fonts.h"
#include "TrevLib/L_Grafix.h"
#include "TrevLib/L_Main.h"
#include "data_fixture.h"
#include "golden.h"
#include "two_surface_display.h"

namespace {

using datawriter::Item;

// Draws text through the current font into the screen, bitmap objects, UAP images and surface
// bitmaps, then checks the resulting pixels. The fixture starts a display at the depth given by
// the test parameter and then the font system, and stops them in reverse order. The current font
// is shared state that every setter changes, so a test sets it up before it measures or draws.
// Picture items are written to a data file, opened as one group and addressed by their index in
// it. Clipping is judged against a full drawing or against the bounds of the target, and only the
// table of faces uses a stored image.
constexpr std::uint16_t kGroup = 3;
constexpr int kScreenWidth = 240;
constexpr int kScreenHeight = 224;

class FontsTest : public DataTest, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    ASSERT_EQ(TwoSurfaceDisplay::Start(GetParam(), kScreenWidth, kScreenHeight), 1);
    LI_FONTS_InitSystem();
  }
  void TearDown() override {
    LI_FONTS_RemoveSystem();
    TwoSurfaceDisplay::Stop();
    DataTest::TearDown();
  }
  static plat::RgbaImage Screen() { return TwoSurfaceDisplay::Primary()->ToRgba(); }
  // Writes the items to a file and loads it under kGroup, so that Id(n) then names the item at
  // position n.
  void Open(const std::vector<Item>& items) {
    ASSERT_TRUE(LE_DATA_InitDatafile(Write("pictures.dat", items).c_str(), kGroup, 0, nullptr));
  }
  static LE_DATA_DataId Id(std::uint32_t index) { return LE_DATA_IdFromGroupItem(kGroup, index); }

  // The pixels of a bitmap object as raw screen pixels, one per entry.
  static std::vector<std::uint32_t> Pixels(LE_DATA_DataId id) {
    const int w = LE_GRAFIX_GetObjectWidth(id), h = LE_GRAFIX_GetObjectHeight(id), depth = grafix_screen_depth;
    // The bits stay locked while they are copied, and the unlock below must match this lock.
    const auto* bytes = static_cast<const std::uint8_t*>(LE_GRAFIX_LockObjectBits(id));
    std::vector<std::uint32_t> out;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // Rows are a pitch apart, which can be more than width times pixel size, so the padding is
        // stepped over. Bytes are joined lowest first and the fourth byte of a 32-bit pixel is
        // dropped, which makes the values comparable with LE_BLT_RGBToPixel.
        const std::uint8_t* p = bytes + y * LE_BLT_Pitch(w, depth) + x * (depth / 8);
        out.push_back(depth == 16 ? p[0] | p[1] << 8 : p[0] | p[1] << 8 | p[2] << 16);
      }
    LE_GRAFIX_UnlockObjectBits(id);
    return out;
  }
};

// Every test runs once per depth, and the name suffix keeps the two runs apart in the results.
INSTANTIATE_TEST_SUITE_P(Depths, FontsTest, ::testing::Values(16, 32),
                         [](const ::testing::TestParamInfo<int>& i) { return "bits" + std::to_string(i.param); });

// Faces by file, sizes, weights, italics, underline, alignment by measure and
// colours, with characters beyond Latin-1, on the screen.
TEST_P(FontsTest, GoldenTable) {
  enum Align { Left, Centre, Right };
  struct Row {
    const char* file;
    const char* face;
    int points, weight;
    std::uint8_t italic, underline;
    Align align;
    std::uint32_t colour;  // red in bits 0-7
    const char16_t* text;
  };
  const Row rows[] = {
      {"Arial.ttf", "Arial", 12, 400, 0, 0, Left, 0x000000, u"Roll the dice"},
      {"Arial.ttf", "Arial", 12, 700, 0, 0, Centre, 0x0000C0, u"BUY FOR $350"},
      {"Arial.ttf", "Arial", 10, 400, 1, 0, Right, 0xC00000, u"Mortgaged"},
      {"Arial.ttf", "Arial", 9, 400, 0, 1, Left, 0x006000, u"Go to jail"},
      {"Arial.ttf", "Arial", 16, 700, 1, 0, Centre, 0x802060, u"Auction!"},
      {"Arial.ttf", "Arial", 11, 400, 0, 0, Left, 0x000000, u"It’s “free” – €5… •"},
      {"Arial.ttf", "Arial", 11, 400, 0, 0, Left, 0x000000, u"★ ✓ → ½ é ß Œ"},
      {"coure.fon", nullptr, 10, 400, 0, 0, Left, 0x202020, u"Courier 0123456789"},
      {"sserife.fon", nullptr, 8, 400, 0, 0, Right, 0x004080, u"MS Sans Serif at 8"},
      {"vgasys.fon", nullptr, 10, 700, 0, 0, Centre, 0xFFFFFF, u"System bold"},
  };
  LE_GRAFIX_FillRect(0, 0, 0, kScreenWidth, kScreenHeight, 0xA0C0C0);
  int y = 2;
  for (const Row& r : rows) {
    // Nothing resets the font between rows, so each row sets every attribute. The size comes after
    // the load because a .fon file brings its own size.
    ASSERT_EQ(LE_FONTS_LoadFontFile(r.file, r.face), 1) << r.file;
    LE_FONTS_SetPointSize(r.points);
    LE_FONTS_SetWeight(r.weight);
    LE_FONTS_SetItalic(r.italic);
    LE_FONTS_SetUnderline(r.underline);
    // Measured only after the font is complete, since the position depends on it. A width of 100
    // gives x = 70 when centred, (240 - 100) / 2, and x = 136 when right-aligned, 240 - 4 - 100.
    const int w = LE_FONTS_GetStringWidth(r.text);
    const int x = r.align == Left ? 4 : r.align == Centre ? (kScreenWidth - w) / 2 : kScreenWidth - 4 - w;
    LE_FONTS_DrawString(0, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), r.colour, r.text);
    y += LE_FONTS_GetStringHeight(r.text) + 2;
  }
  // Fails if the rows outgrow the screen, where the last ones would be cut off in the stored
  // image.
  EXPECT_LE(y, kScreenHeight);
  EXPECT_TRUE(MatchesGolden("text/fonts_table_" + std::to_string(GetParam()), Screen()));
}

TEST_P(FontsTest, DescriptionSizesAndSavedSlots) {
  LE_FONTS_SetPointSize(10);
  // Heights are negative pixel counts at 96 dots per inch: 10 points is 10 * 96 / 72 = 13.3, kept
  // as -13, and 12 points is exactly -16.
  EXPECT_EQ(LE_FONTS_GetLogFont()->height, -13);
  LE_FONTS_SetPointSize(12);
  EXPECT_EQ(LE_FONTS_GetLogFont()->height, -16);
  LE_FONTS_SetWeight(700);
  EXPECT_EQ(LE_FONTS_SaveFont(3), 700);
  // Kept as a measure of the saved font, to be compared again after the slot is restored.
  const std::int16_t bold_width = LE_FONTS_GetStringWidth(u"Estate");

  LE_FONTS_ResetFont();
  EXPECT_EQ(LE_FONTS_GetLogFont()->weight, 400);
  EXPECT_EQ(LE_FONTS_GetLogFont()->height, -16) << "a reset keeps the height";
  LE_FONTS_SetPointSize(20);
  // The font is now clearly different from the saved one, so the restore below cannot pass by
  // doing nothing.
  EXPECT_LT(bold_width, LE_FONTS_GetStringWidth(u"Estate"));
  const LE_FONTS_LogFontRecord before = *LE_FONTS_GetLogFont();
  // Slot 10 is refused: saving gives 0, and restoring from it leaves the current font as it was.
  EXPECT_EQ(LE_FONTS_SaveFont(10), 0);
  LE_FONTS_RestoreFont(10);
  EXPECT_EQ(LE_FONTS_GetLogFont()->height, before.height);

  LE_FONTS_RestoreFont(3);
  EXPECT_EQ(LE_FONTS_GetLogFont()->weight, 700);
  EXPECT_EQ(LE_FONTS_GetLogFont()->height, -16);
  // The point size is held apart from the font description, so it has to come back with the slot
  // as well.
  EXPECT_EQ(fonts_point_size, 12);
  EXPECT_EQ(LE_FONTS_GetStringWidth(u"Estate"), bold_width);
}

TEST_P(FontsTest, FontFilesByName) {
  struct Case {
    const char* file;
    const char* face;
    int result;
    const char* current_face;
    int height;
  };
  // The order matters, because the font carries over from one case to the next. The failing cases
  // follow a successful MS Sans Serif load and still expect System at -13, so a failed load
  // switches to the system font and does not keep the previous one.
  const Case cases[] = {
      {"Arial.ttf", "Arial", 1, "Arial", -27},    // 20 points
      {"coure.fon", nullptr, 1, "Courier", -13},  // the table's face and size
      {"sserife.fon", "ignored", 1, "MS Sans Serif", -11},
      {"VGASYS.FON", "X", 0, "System", -13},  // system names are compared exactly
      {"missing.ttf", "X", 0, "System", -13},
      {"..\\..\\etc\\passwd", "X", 0, "System", -13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(LE_FONTS_LoadFontFile(c.file, c.face), c.result);
    EXPECT_STREQ(LE_FONTS_GetLogFont()->face_name, c.current_face);
    EXPECT_EQ(LE_FONTS_GetLogFont()->height, c.height);
    // The font must be usable after a failed load too.
    EXPECT_GT(LE_FONTS_GetStringHeight(u"x"), 0);
  }
}

TEST_P(FontsTest, Measures) {
  EXPECT_EQ(LE_FONTS_GetStringWidth(u""), 0);
  EXPECT_EQ(LE_FONTS_GetStringHeight(u""), 0);
  EXPECT_EQ(LE_FONTS_GetStringWidth(nullptr), 0);
  ASSERT_EQ(LE_FONTS_LoadFontFile("coure.fon", nullptr), 1);
  const int one = LE_FONTS_GetStringWidth(u"i");
  // With an advance of 8, one character measures 8 + 1 = 9 and two measure 16 + 1 = 17, which is 2
  // * 9 - 1. Using a narrow and a wide letter shows that the pitch is fixed.
  EXPECT_EQ(LE_FONTS_GetStringWidth(u"iW"), 2 * one - 1) << "advances plus one, a fixed pitch";
  // Height belongs to the font and not to the letters, so descenders and capitals do not change
  // it.
  EXPECT_EQ(LE_FONTS_GetStringHeight(u"i"), LE_FONTS_GetStringHeight(u"Wg"));
  EXPECT_GE(LE_FONTS_GetStringHeight(u"i"), 13);
}

// Text into a bitmap object: only text pixels change, it is cut at every
// edge exactly as the same text drawn whole and shifted, and greenish text
// is keyed out.
TEST_P(FontsTest, IntoBitmapObjects) {
  constexpr int kW = 40, kH = 20;
  ASSERT_EQ(LE_FONTS_LoadFontFile("Arial.ttf", "Arial"), 1);
  LE_FONTS_SetPointSize(12);
  const char16_t* text = u"Wide text Wg";
  const int tw = LE_FONTS_GetStringWidth(text), th = LE_FONTS_GetStringHeight(text);
  // Two pixels wider than the text, which is drawn at x = 1. This leaves a spare column on each
  // side for glyphs that reach past their measured box.
  const LE_DATA_DataId whole = LE_GRAFIX_ObjectCreate(static_cast<std::int16_t>(tw + 2), static_cast<std::int16_t>(th),
                                                      1);
  LE_FONTS_DrawString(whole, 1, 0, 0xFFFFFF, text);
  const std::vector<std::uint32_t> reference = Pixels(whole);
  const std::uint32_t white = LE_BLT_RGBToPixel(0xFFFFFF), black = LE_BLT_RGBToPixel(0);
  // A blank reference would let every comparison below pass without any text being drawn.
  ASSERT_NE(std::count(reference.begin(), reference.end(), white), 0);

  struct Place {
    int x, y;
  };
  // Covers cuts at the left, right, top and bottom, a single corner pixel, and positions just past
  // the right, bottom and left edges.
  const Place places[] = {{0, 0}, {-5, 3}, {30, 12}, {3, -7}, {kW - 1, kH - 1}, {kW + 1, 0}, {0, kH + 1}, {-tw, 0}};
  for (const Place& p : places) {
    SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
    const LE_DATA_DataId object = LE_GRAFIX_ObjectCreate(kW, kH, 1);
    LE_FONTS_DrawString(object, static_cast<std::int16_t>(p.x), static_cast<std::int16_t>(p.y), 0xFFFFFF, text);
    const std::vector<std::uint32_t> got = Pixels(object);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        // The whole text's pixel that lands here: drawn at x = 1 there, p.x here.
        const int rx = x - p.x + 1, ry = y - p.y;
        // For the place (-5, 3), object pixel (0, 3) maps to rx = 0 + 5 + 1 = 6 and ry = 0, so the
        // first five text columns are cut off. Pixels that map outside the reference must keep the
        // black of a new object.
        const bool inside = rx >= 0 && ry >= 0 && rx < tw + 2 && ry < th;
        const std::uint32_t want = inside ? reference[ry * (tw + 2) + rx] : black;
        ASSERT_EQ(got[y * kW + x], want) << "at " << x << "," << y;
      }
    LE_DATA_FreeItem(object);
  }

  const LE_DATA_DataId keyed = LE_GRAFIX_ObjectCreate(kW, kH, 1);
  LE_FONTS_DrawString(keyed, 0, 0, 0x00C800, text);  // green 200: the colour key
  const std::vector<std::uint32_t> untouched = Pixels(keyed);
  // All 40 * 20 = 800 pixels are still black.
  EXPECT_EQ(std::count(untouched.begin(), untouched.end(), black), kW * kH);
}

// Text into a UAP image: the item is marked changed, only the palette entry
// nearest the colour is written, never index 0, never the row padding or
// another row, and the text is cut at the image's edges.
TEST_P(FontsTest, IntoUapImages) {
  // A width of 21 is chosen so that rows need padding, as they are stored 24 bytes apart.
  datawriter::IndexedPicture p = datawriter::PlainPicture(21, 9, 0x000000);
  // These colours hold blue in bits 0-7, the reverse of the text colour, so entry 3 is the blue
  // one and the nearest to the text. Entries 0 and 1 are both black and differ only in alpha.
  p.colours = {0x000000, 0x000000, 0xF0F0F0, 0x2020E0};
  p.alphas = {0, 255, 255, 255};
  // The picture starts as opaque black throughout, so any pixel written by the text differs from
  // it.
  for (auto& i : p.indices) i = 1;
  Open({Item{LE_DATA_DataUAP, datawriter::UapPicture(p)}});
  ASSERT_EQ(LE_FONTS_LoadFontFile("Arial.ttf", "Arial"), 1);
  LE_FONTS_SetPointSize(12);
  const LE_DATA_DataId id = Id(0);
  ASSERT_NE(LE_DATA_Use(id), nullptr);
  // Using an item does not mark it as changed, so the mark seen later comes from the drawing.
  EXPECT_EQ(LI_DATA_NodeOf(id)->changed, 0);
  const auto* header = static_cast<const LE_GRAFIX_ObjectHeaderRecord*>(LE_DATA_Use(id));
  // The pixels follow a 16-byte header and 8 bytes per palette entry, which is offset 48 for a
  // palette of 4.
  const std::uint32_t pixel_offset = 16 + 8 * header->palette_count;
  const std::vector<std::uint8_t> before = ItemBytes(id);
  LE_FONTS_DrawString(id, 12, 2, 0xFF0000, u"Blue text far too long");  // blue in bits 16-23
  EXPECT_EQ(LI_DATA_NodeOf(id)->changed, 1);
  const std::vector<std::uint8_t> after = ItemBytes(id);
  ASSERT_EQ(after.size(), before.size());
  int text = 0;
  for (std::size_t at = 0; at < after.size(); ++at) {
    if (after[at] == before[at]) continue;
    ASSERT_GE(at, pixel_offset) << "the header or palette changed";
    // Turns a byte offset into a position: 70 bytes past the start of the pixels is row 2, column
    // 22, which lies in the padding.
    const std::size_t row = (at - pixel_offset) / 24, col = (at - pixel_offset) % 24;
    EXPECT_LT(col, 21u) << "row padding written";
    EXPECT_EQ(after[at], 3) << "at " << col << "," << row;
    // The text starts at x = 12, but a glyph may reach one pixel to the left of that.
    EXPECT_GE(col, 11u);
    EXPECT_GE(row, 2u);
    ++text;
  }
  // Without this, drawing nothing at all would satisfy the checks in the loop.
  EXPECT_GT(text, 0);
}

// Text into a surface bitmap: drawn straight onto its surface in the colour,
// cut at the surface's edges.
TEST_P(FontsTest, IntoSurfaceBitmaps) {
  const datawriter::IndexedPicture p = datawriter::PlainPicture(30, 12, 0x000000);
  Open({Item{LE_DATA_DataGBMPicture, datawriter::BmpPicture(p, 24)}});
  ASSERT_EQ(LE_FONTS_LoadFontFile("Arial.ttf", "Arial"), 1);
  LE_FONTS_SetPointSize(12);
  // The text starts at x = 20 on a surface 30 wide, so most of it falls beyond the right edge.
  LE_FONTS_DrawString(Id(0), 20, 4, 0x0000FF, u"Red overflowing");
  LE_GRAFIX_SurfaceBitmapRecord* r = LE_GRAFIX_ValidateSurfaceBitmap(Id(0));
  ASSERT_NE(r, nullptr);
  const plat::RgbaImage image = r->surface->ToRgba();
  ASSERT_EQ(image.width, 30);
  int red = 0;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      const std::uint8_t* px = &image.pixels[(y * image.width + x) * 4];
      // Black is the untouched background. Any other pixel must be full red, so a blended edge
      // shade would fail here at either depth.
      if (px[0] == 0 && px[1] == 0 && px[2] == 0) continue;
      EXPECT_EQ(px[0], 255);
      EXPECT_EQ(px[1], 0);
      // One column left of the drawing position is allowed, as for the UAP image.
      EXPECT_GE(x, 19);
      EXPECT_GE(y, 4);
      ++red;
    }
  EXPECT_GT(red, 0);
}

TEST_P(FontsTest, NothingForOtherKindsOrEmptyText) {
  Open({Item{LE_DATA_DataString, datawriter::WideText(u"not a bitmap")}});
  const auto before = ItemBytes(Id(0));
  // A string item has no pixels, so the call must leave its bytes alone.
  LE_FONTS_DrawString(Id(0), 0, 0, 0xFFFFFF, u"text");
  EXPECT_EQ(ItemBytes(Id(0)), before);
  const LE_DATA_DataId object = LE_GRAFIX_ObjectCreate(8, 8, 1);
  LE_FONTS_DrawString(object, 0, 0, 0xFFFFFF, u"");
  const std::vector<std::uint32_t> pixels = Pixels(object);
  // All 8 * 8 = 64 pixels keep their initial black.
  EXPECT_EQ(std::count(pixels.begin(), pixels.end(), LE_BLT_RGBToPixel(0)), 64);
}

}  // namespace
