// Bitmap items loaded from built data files, drawn by the screen depth,
// held in surfaces that survive a lost display, and presented.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "TrevLib/L_Blit.h"
#include "TrevLib/L_Grafix.h"
#include "TrevLib/L_Main.h"
#include "TrevLib/L_Rend2D.h"
#include "data_fixture.h"
#include "golden.h"
#include "two_surface_display.h"
#include "platform/display.h"

namespace {

using datawriter::Bytes;
using datawriter::Item;

constexpr std::uint16_t kGroup = 3;
constexpr int kScreenWidth = 64;
constexpr int kScreenHeight = 48;

// Every bitmap kind that items of a data file become.
enum class Draw { Object, Uap, UapWithAlpha, Surface };
struct Kind {
  const char* name;
  int type;
  Bytes bytes;
  Draw draw;
};

std::vector<Kind> Kinds() {
  const datawriter::IndexedPicture p = datawriter::PatternPicture(23, 17);
  return {
      {"bmp_object", LE_DATA_DataBMP, datawriter::BmpPicture(p, 24), Draw::Object},
      {"uap_keyed", LE_DATA_DataUAP, datawriter::UapPicture(p, 0, 0, 3, 4), Draw::Uap},
      {"uap_opaque", LE_DATA_DataUAP, datawriter::UapPicture(p, LE_GRAFIX_OBJECT_OPAQUE), Draw::Uap},
      {"uap_translucent", LE_DATA_DataUAP, datawriter::UapPicture(p, LE_GRAFIX_OBJECT_TRANSLUCENT, 6),
       Draw::UapWithAlpha},
      {"picture_bmp24", LE_DATA_DataGBMPicture, datawriter::BmpPicture(p, 24), Draw::Surface},
      {"picture_bmp24_top_down", LE_DATA_DataGBMPicture, datawriter::BmpPicture(p, 24, true), Draw::Surface},
      {"picture_bmp8", LE_DATA_DataGBMPicture, datawriter::BmpPicture(p, 8), Draw::Surface},
      {"picture_uap", LE_DATA_DataGBMPicture, datawriter::UapPicture(p), Draw::Surface},
      {"texture_bmp24", LE_DATA_DataGBMTexture, datawriter::BmpPicture(p, 24), Draw::Surface},
  };
}

class BitmapTest : public DataTest, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    ASSERT_EQ(TwoSurfaceDisplay::Start(GetParam(), kScreenWidth, kScreenHeight), 1);
    ASSERT_EQ(grafix_screen_depth, GetParam());
  }
  void TearDown() override {
    TwoSurfaceDisplay::Stop();
    plat::FailNextRestores(0);
    DataTest::TearDown();
    EXPECT_EQ(plat::LiveSurfaceCount(), 0);
  }

  std::string Name(const char* what) const { return "bitmap/" + std::string(what) + "_" + std::to_string(GetParam()); }
  void Open(const std::vector<Item>& items) {
    ASSERT_TRUE(LE_DATA_InitDatafile(Write("pictures.dat", items).c_str(), kGroup, 0, nullptr));
  }
  static LE_DATA_DataId Id(std::uint32_t index) { return LE_DATA_IdFromGroupItem(kGroup, index); }
  static plat::RgbaImage Screen() { return TwoSurfaceDisplay::Primary()->ToRgba(); }
};

INSTANTIATE_TEST_SUITE_P(Depths, BitmapTest, ::testing::Values(16, 32),
                         [](const ::testing::TestParamInfo<int>& i) { return "bits" + std::to_string(i.param); });

// Each kind loads from a built data file, converts to its loaded form and
// draws as the golden picture shows: objects and UAP images onto the
// screen over a gray ground, cut at its left edge; surface bitmaps as their surface.
TEST_P(BitmapTest, EveryKindLoadsFromADataFileAndDraws) {
  const std::vector<Kind> kinds = Kinds();
  std::vector<Item> items;
  for (const Kind& k : kinds) items.push_back(Item{k.type, k.bytes});
  Open(items);
  plat::RgbaImage deep_picture;  // the first 24-bit BMP picture: the others of 24 bits match it
  for (std::uint32_t i = 0; i < kinds.size(); ++i) {
    const Kind& k = kinds[i];
    SCOPED_TRACE(k.name);
    const LE_DATA_DataId id = Id(i);
    ASSERT_NE(LE_DATA_Use(id), nullptr);
    EXPECT_EQ(LE_GRAFIX_GetBitmapWidth(id), 23);
    EXPECT_EQ(LE_GRAFIX_GetBitmapHeight(id), 17);
    if (k.draw == Draw::Surface) {
      EXPECT_EQ(LE_DATA_GetCurrentType(id), LE_DATA_DataGenericBitmap);
      LE_GRAFIX_SurfaceBitmapRecord* r = LE_GRAFIX_ValidateSurfaceBitmap(id);
      ASSERT_NE(r, nullptr);
      EXPECT_EQ(r->texture != nullptr, k.type == LE_DATA_DataGBMTexture);
      EXPECT_EQ((r->flags & LE_GRAFIX_SB_TEXTURE) != 0, k.type == LE_DATA_DataGBMTexture);
      const plat::RgbaImage picture = r->surface->ToRgba();
      EXPECT_TRUE(MatchesGolden(Name(k.name), picture));
      if (r->flags & LE_GRAFIX_SB_FROM_DEEP_BMP) {
        if (deep_picture.pixels.empty()) deep_picture = picture;
        EXPECT_EQ(picture.pixels, deep_picture.pixels);
      }
      continue;
    }
    LE_GRAFIX_FillRect(0, 0, 0, kScreenWidth, kScreenHeight, 0x808080);
    if (k.draw == Draw::Object) {
      EXPECT_EQ(LE_DATA_GetCurrentType(id), LE_DATA_DataNative);
      LE_GRAFIX_BlitObject(0, -2, 3, id);
    } else if (k.draw == Draw::Uap) {
      LE_GRAFIX_BlitUAP(0, -2, 3, id);
    } else {
      LE_GRAFIX_BlitUAPWithAlpha(0, -2, 3, id);
    }
    EXPECT_TRUE(MatchesGolden(Name(k.name), Screen()));
  }
}

// A lost display that discards its pictures: validating each surface bitmap
// shows its picture again, and one whose surface cannot be restored is made
// again from its item (the restore itself reports the failure).
TEST_P(BitmapTest, LostSurfacesShowTheirPicturesAgain) {
  std::vector<Kind> kinds = Kinds();
  kinds.erase(std::remove_if(kinds.begin(), kinds.end(), [](const Kind& k) { return k.draw != Draw::Surface; }),
              kinds.end());
  std::vector<Item> items;
  for (const Kind& k : kinds) items.push_back(Item{k.type, k.bytes});
  Open(items);
  std::vector<plat::RgbaImage> before;
  for (std::uint32_t i = 0; i < kinds.size(); ++i) {
    ASSERT_NE(LE_GRAFIX_ValidateSurfaceBitmap(Id(i)), nullptr);
    before.push_back(LE_GRAFIX_ValidateSurfaceBitmap(Id(i))->surface->ToRgba());
  }
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "restored" : "made again");
    plat::MarkAllSurfacesLost(true);
    for (std::uint32_t i = 0; i < kinds.size(); ++i) {
      SCOPED_TRACE(kinds[i].name);
      if (round == 1) {
        // This surface's restores fail: the restore says so, the lock makes it again.
        plat::FailNextRestores(2);
        auto* lost = static_cast<LE_GRAFIX_SurfaceBitmapRecord*>(LE_DATA_GetPointer(Id(i)));
        EXPECT_EQ(LI_GRAFIX_RestoreSurfaceBitmap(lost, Id(i)), 0);
      }
      LE_GRAFIX_SurfaceBitmapRecord* r = LE_GRAFIX_LockSurfaceBitmap(Id(i));
      ASSERT_NE(r, nullptr);
      EXPECT_EQ(LE_GRAFIX_LockSurfaceBitmap(Id(i)), nullptr);  // locked already
      EXPECT_EQ(LE_GRAFIX_UnlockSurfaceBitmap(Id(i)), 1);
      EXPECT_EQ(r->surface->IsLost(), plat::DD_OK);
      const plat::RgbaImage after = r->surface->ToRgba();
      EXPECT_EQ(after.pixels, before[i].pixels);
      EXPECT_EQ((r->texture != nullptr), kinds[i].type == LE_DATA_DataGBMTexture);
    }
  }
}

// Objects made at run time: their size and fill by the screen depth, and a
// locked item that keeps the cache from reporting everything unloaded.
TEST_P(BitmapTest, NewObjectsAreGreenOrBlackAtTheScreenDepth) {
  struct Case {
    std::int16_t opaque;
    std::uint32_t rgb;
  };
  for (const Case c : {Case{0, 0x00FF00}, Case{1, 0x000000}, Case{2, 0x00FF00}}) {
    const LE_DATA_DataId id = LE_GRAFIX_ObjectCreate(10, 2, c.opaque);
    ASSERT_NE(id, LED_EI);
    EXPECT_EQ(LE_DATA_GetCurrentSize(id), 16u + static_cast<std::uint32_t>(LE_BLT_Pitch(10, GetParam())) * 2);
    EXPECT_EQ(LE_DATA_UnloadAllUnlocked(), 0);
    const auto* pixels = static_cast<const std::uint8_t*>(LE_GRAFIX_LockObjectBits(id));
    const std::uint32_t expected = LE_BLT_RGBToPixel(c.rgb);
    const int bytes = GetParam() / 8;
    std::uint32_t last = 0;
    for (int b = 0; b < bytes; ++b) last |= static_cast<std::uint32_t>(pixels[9 * bytes + b]) << (8 * b);
    EXPECT_EQ(last, expected) << "opaque " << c.opaque;
    LE_DATA_FreeItem(id);
  }
  // An object of no pixels is not the screen: drawing into it or from it
  // leaves the screen as it was.
  const plat::RgbaImage before = Screen();
  for (const auto& [w, h] : {std::pair<std::int16_t, std::int16_t>{0, 5}, {5, 0}, {-3, 4}}) {
    const LE_DATA_DataId none = LE_GRAFIX_ObjectCreate(w, h, 1);
    EXPECT_NE(none, LED_EI) << w << " x " << h;
    LE_GRAFIX_FillRect(none, 0, 0, 10, 10, 0xFF0000);
    LE_GRAFIX_BlitObject(LED_EI, 0, 0, none);
    LE_GRAFIX_BlitObject(none, 0, 0, none);
    EXPECT_EQ(LE_GRAFIX_GetObjectWidth(none), 0);
    EXPECT_EQ(LE_GRAFIX_LockObjectBits(none), nullptr);
    LE_DATA_FreeItem(none);
  }
  EXPECT_EQ(Screen().pixels, before.pixels);
}

// Presenting copies only the invalidated parts of the render surface to the
// primary; a lost primary is restored and the whole screen presented next.
TEST_P(BitmapTest, PresentShowsTheInvalidatedParts) {
  LE_GRAFIX_Present();  // the first frame, all of it
  const plat::RgbaImage gray = Screen();
  plat::BltFx fx;
  fx.fillColor = GetParam() == 16 ? 0xF800u : 0xFF0000u;  // red
  ASSERT_EQ(TwoSurfaceDisplay::Render()->Blt(nullptr, nullptr, nullptr, plat::BLT_COLORFILL, &fx), plat::DD_OK);
  const plat::Rect part{8, 4, 20, 10};
  LE_GRAFIX_InvalidateRect(&part);
  LE_GRAFIX_Present();
  const plat::RgbaImage screen = Screen();
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x) {
      const bool inside = x >= part.left && x < part.right && y >= part.top && y < part.bottom;
      const std::size_t at = (static_cast<std::size_t>(y) * kScreenWidth + x) * 4;
      ASSERT_EQ(screen.pixels[at], inside ? 255 : gray.pixels[at]) << x << "," << y;
    }
  TwoSurfaceDisplay::Primary()->MarkLost(true);
  LE_GRAFIX_InvalidateRect(&part);
  LE_GRAFIX_Present();  // finds the primary lost: restores it and asks for everything
  EXPECT_EQ(grafix_frame_invalid, 1);
  LE_GRAFIX_Present();
  EXPECT_EQ(grafix_frame_invalid, 0);
  EXPECT_EQ(Screen().pixels, TwoSurfaceDisplay::Render()->ToRgba().pixels);
}

// The set-up's blit test: 60 copies of the screen onto itself within a
// second leave the 2D views scrolling; a slower screen makes them redraw.
// Either way the screen is left black.
std::uint32_t fake_now = 0, fake_step = 0;
std::uint32_t FakeClock() { return fake_now += fake_step; }

TEST_P(BitmapTest, TheBlitTestFindsASlowScreen) {
  const struct {
    std::uint32_t ms_per_copy;
    int slow;
  } cases[] = {{0, 0}, {16, 0}, {17, 1}, {400, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ms_per_copy);
    grafix_slow_blit = 1 - c.slow;
    LE_GRAFIX_FillRect(LED_EI, 0, 0, kScreenWidth, kScreenHeight, 0xFFFFFF);
    fake_step = c.ms_per_copy;
    LI_GRAFIX_ClearScreenAndTestBlit(FakeClock);
    EXPECT_EQ(grafix_slow_blit, c.slow);
    const plat::RgbaImage screen = Screen();
    for (std::size_t i = 0; i < screen.pixels.size(); ++i)
      if (i % 4 != 3) {
        ASSERT_EQ(screen.pixels[i], 0) << i / 4;
      }
  }
  grafix_slow_blit = 0;
}

// Bitmap items are untrusted: sizes, offsets, palettes and rows that do not
// fit the item, and forms the engine cannot convert, fail the load.
TEST_P(BitmapTest, MalformedBitmapItemsFailToLoad) {
  const datawriter::IndexedPicture p = datawriter::PatternPicture(9, 7);
  auto patched = [](Bytes b, std::size_t at, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) b.at(at + i) = static_cast<std::uint8_t>(value >> (8 * i));
    return b;
  };
  const Bytes bmp = datawriter::BmpPicture(p, 24);
  const Bytes uap = datawriter::UapPicture(p);
  Bytes short_bmp = bmp;
  short_bmp.resize(bmp.size() - 1);
  Bytes short_uap = uap;
  short_uap.resize(uap.size() - 1);
  Bytes object_header(LE_GRAFIX_OBJECT_HEADER_SIZE, 0);  // claims 64 x 48 and holds no rows
  object_header = patched(patched(object_header, 0, 64, 2), 2, 48, 2);
  Bytes object_one_row_short = object_header;
  object_one_row_short.resize(LE_GRAFIX_OBJECT_HEADER_SIZE + LE_BLT_Pitch(64, GetParam()) * 47, 0);
  struct Case {
    const char* what;
    int type;
    Bytes bytes;
  };
  const Case cases[] = {
      {"BMP file size past the end", LE_DATA_DataBMP, patched(bmp, 2, static_cast<std::uint32_t>(bmp.size() + 1), 4)},
      {"BMP file cut short", LE_DATA_DataBMP, short_bmp},
      {"BMP too tall for its rows", LE_DATA_DataBMP, patched(bmp, 22, 0x7FFF, 4)},
      {"BMP pixel offset past the end", LE_DATA_DataBMP, patched(bmp, 10, 0x10000, 4)},
      {"BMP of 8 bits as an object", LE_DATA_DataBMP, datawriter::BmpPicture(p, 8)},
      {"BMP compressed", LE_DATA_DataBMP, patched(bmp, 30, 1, 4)},
      {"UAP rows cut short", LE_DATA_DataUAP, short_uap},
      {"UAP palette past the end", LE_DATA_DataUAP, patched(uap, 12, 0xFFFF, 2)},
      {"UAP index beyond its palette", LE_DATA_DataUAP, patched(uap, 12, 3, 2)},
      {"object header alone", LE_DATA_DataNative, object_header},
      {"object a row short", LE_DATA_DataNative, object_one_row_short},
      {"picture BMP too wide", LE_DATA_DataGBMPicture, patched(bmp, 18, 0x40000000, 4)},
      {"picture BMP of 16 bits", LE_DATA_DataGBMPicture, patched(bmp, 28, 16, 2)},
      {"picture UAP cut short", LE_DATA_DataGBMPicture, short_uap},
      {"picture of no pixels", LE_DATA_DataGBMTexture, patched(uap, 0, 0, 4)},
      {"stored surface record", LE_DATA_DataGenericBitmap, Bytes(40, 0x11)},
  };
  std::vector<Item> items;
  for (const Case& c : cases) items.push_back(Item{c.type, c.bytes});
  // Sound ones still load.
  items.push_back(Item{LE_DATA_DataGBMPicture, uap});
  Bytes whole_object = object_one_row_short;
  whole_object.resize(LE_GRAFIX_OBJECT_HEADER_SIZE + LE_BLT_Pitch(64, GetParam()) * 48, 0);
  items.push_back(Item{LE_DATA_DataNative, whole_object});
  Open(items);
  for (std::uint32_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(LE_DATA_Use(Id(i)), nullptr) << cases[i].what;
  EXPECT_NE(LE_DATA_Use(Id(static_cast<std::uint32_t>(std::size(cases)))), nullptr);
  EXPECT_EQ(LE_GRAFIX_GetObjectWidth(Id(static_cast<std::uint32_t>(std::size(cases)) + 1)), 64);
}

}  // namespace
