// The 2D renderer over a memory display: every source kind drawn unscaled,
// stretched, rotated and mirrored, cut at each edge of the screen (golden
// pictures); where corners land; what a frame redraws and presents; views,
// renderers sharing a screen and placed sounds.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "TrevLib/L_Blit.h"
#include "TrevLib/L_Grafix.h"
#include "TrevLib/L_Main.h"
#include "TrevLib/L_Rend2D.h"
#include "two_surface_display.h"
#include "golden.h"
#include "platform/window.h"
#include "seqncr_fixture.h"
#include "temp_folder.h"
#include "TrevLib/L_DirIni.h"
#include "TrevLib/L_Input.h"
#include "TrevLib/L_SeqncrVideo.h"
#include "tools/videowriter/AviWriter.h"
#include "tools/datawriter/ChunkWriter.h"
#include "tools/datawriter/DataWriter.h"

namespace {

constexpr int kW = 96, kH = 72;
constexpr std::uint16_t kGroup = 3;
constexpr std::uint8_t kMask = 1u << 2;  // renderer 2

class Rend2D : public SeqncrFixture, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    plat::SelectBackend(plat::Backend::Null);
    SeqncrFixture::SetUp();
    ASSERT_EQ(TwoSurfaceDisplay::Start(GetParam(), kW, kH), 1);
    LI_REND2D_InitSystem();
    ASSERT_EQ(Init(2, 7), 1);
  }
  void TearDown() override {
    LI_REND2D_RemoveSystem();
    EXPECT_EQ(LI_REND2D_FreeQuadCount(), LE_REND2D_QUAD_POOL_SIZE);
    TwoSurfaceDisplay::Stop();
    grafix_slow_blit = 0;
    SeqncrFixture::TearDown();
    grafix_screen_depth = 0;
    LI_BLT_SetScreenMasks(0, 0, 0);
  }

  static int Init(int number, std::uint8_t notify_mask, float scale = 1.0f) {
    return LE_REND2D_InitRenderer(number, kW / 2, kH / 2, 0.0f, scale, 0, 0, kW, kH, 1000, 0, &grafix_render_surface,
                                  &grafix_primary_surface, notify_mask);
  }
  std::string Golden(const std::string& what) const { return "rend2d/" + what + "_" + std::to_string(GetParam()); }
  // Opens a data file of the items; their ids in order.
  std::vector<LE_DATA_DataId> Open(const std::vector<datawriter::Item>& items) {
    const datawriter::Bytes bytes = datawriter::BuildDataFile(items);
    folder_.Write("pictures.dat", std::string(bytes.begin(), bytes.end()));
    EXPECT_TRUE(LE_DATA_InitDatafile((folder_.game_path() + "pictures.dat").c_str(), kGroup, 0, nullptr));
    std::vector<LE_DATA_DataId> ids;
    for (std::size_t i = 0; i < items.size(); ++i)
      ids.push_back(LE_DATA_IdFromGroupItem(kGroup, static_cast<std::uint32_t>(i)));
    return ids;
  }
  // Starts an item in renderer 2 through a placement matrix.
  static LE_MATH_Matrix2D Place(int x, int y, float sx = 1.0f, float sy = 1.0f, float angle = 0.0f) {
    LE_MATH_Matrix2D m;
    const LE_MATH_Point2D origin{0, 0}, at{x, y};
    LE_MATH_Build2DTransform(&origin, sx, sy, angle, &at, &m);
    return m;
  }
  static void Start(LE_DATA_DataId id, std::uint16_t label, const LE_MATH_Matrix2D& m, std::uint8_t mask = kMask,
                    int end_mode = LE_SEQNCR_END_HOLD) {
    ASSERT_TRUE(LE_SEQNCR_StartFull(id, label, LED_EI, 0, 0, 0, LED_EI, 0, 0, 2, &m, 0, 0, 0, 0, 0, end_mode, mask,
                                    nullptr, 0, 0, 0, 0, 0));
  }
  static plat::RgbaImage Screen() { return TwoSurfaceDisplay::Primary()->ToRgba(); }
  static std::uint32_t At(const plat::RgbaImage& image, int x, int y) {
    const std::size_t i = (static_cast<std::size_t>(y) * image.width + x) * 4;
    return image.pixels[i] | image.pixels[i + 1] << 8 | image.pixels[i + 2] << 16;
  }
  // Paints the render surface with an RGB colour.
  static void FillRender(std::uint32_t rgb) {
    plat::BltFx fx;
    fx.fillColor = LE_BLT_RGBToPixel(rgb);
    ASSERT_EQ(TwoSurfaceDisplay::Render()->Blt(nullptr, nullptr, nullptr, plat::BLT_COLORFILL, &fx), plat::DD_OK);
  }
  static void FillPrimary(std::uint32_t raw) {
    plat::BltFx fx;
    fx.fillColor = raw;
    ASSERT_EQ(TwoSurfaceDisplay::Primary()->Blt(nullptr, nullptr, nullptr, plat::BLT_COLORFILL, &fx), plat::DD_OK);
  }
  // A bitmap object drawn from an image item, with its opacity and alpha.
  static LE_DATA_DataId Object(LE_DATA_DataId uap, int opaque, std::uint16_t alpha) {
    const LE_DATA_DataId o = LE_GRAFIX_ObjectCreateWithAlpha(static_cast<std::int16_t>(LE_GRAFIX_GetUAPWidth(uap)),
                                                             static_cast<std::int16_t>(LE_GRAFIX_GetUAPHeight(uap)),
                                                             static_cast<std::int16_t>(opaque), alpha);
    EXPECT_NE(o, LED_EI);
    LE_GRAFIX_BlitUAP(o, 0, 0, uap);
    return o;
  }

  TempFolder folder_;
};

INSTANTIATE_TEST_SUITE_P(Depths, Rend2D, ::testing::Values(16, 32),
                         [](const ::testing::TestParamInfo<int>& i) { return "bits" + std::to_string(i.param); });

// Each source kind and mode, drawn at its own size, stretched, rotated by 30
// and 90 degrees and mirrored, placed so that every edge of the screen cuts
// some of them.
TEST_P(Rend2D, EveryKindIsDrawnInEveryShapeAndCutAtEveryEdge) {
  const datawriter::IndexedPicture p = datawriter::PatternPicture(20, 14);
  const std::vector<LE_DATA_DataId> ids = Open({
      {LE_DATA_DataUAP, datawriter::UapPicture(p, LE_GRAFIX_OBJECT_OPAQUE)},
      {LE_DATA_DataUAP, datawriter::UapPicture(p, 0)},
      {LE_DATA_DataUAP, datawriter::UapPicture(p, LE_GRAFIX_OBJECT_TRANSLUCENT, 6)},
      {LE_DATA_DataGBMPicture, datawriter::BmpPicture(p, 24)},
      {LE_DATA_DataGBMPicture, datawriter::BmpPicture(p, 8)},
  });
  const std::vector<std::pair<std::string, LE_DATA_DataId>> kinds = {
      {"uap_opaque", ids[0]},
      {"uap_keyed", ids[1]},
      {"uap_translucent", ids[2]},
      {"object_opaque", Object(ids[0], 1, 255)},
      {"object_keyed", Object(ids[1], 0, 255)},
      {"object_alpha", Object(ids[1], 0, 128)},
      {"picture", ids[3]},
      {"picture_8bit", ids[4]},
  };
  const float kPi = std::numbers::pi_v<float>;
  const LE_MATH_Matrix2D places[] = {
      Place(-5, -4),                          // own size, cut left and top
      Place(84, 62),                          // own size, cut right and bottom
      Place(38, -6, 1.5f, 1.5f),              // stretched, cut at the top
      Place(70, 20, 2.0f, 2.0f),              // stretched, cut at the right
      Place(6, 52, 1.0f, 1.0f, kPi / 6),      // rotated, cut at the bottom
      Place(44, 26, 1.0f, 1.0f, kPi / 2),     // a quarter turn
      Place(64, 44, -1.0f, 1.0f),             // mirrored
      Place(-8, 20, 1.25f, 1.25f, -kPi / 8),  // rotated and stretched, cut at the left
  };
  for (const auto& [name, id] : kinds) {
    SCOPED_TRACE(name);
    ASSERT_NE(id, LED_EI);
    // A plain ground first, the same for every kind.
    FillRender(0x404040);
    LE_GRAFIX_InvalidateRect(nullptr);
    std::uint16_t label = 1;
    for (const LE_MATH_Matrix2D& m : places) Start(id, label++, m);
    Frame();
    EXPECT_TRUE(MatchesGolden(Golden(name), Screen()));
    LE_SEQNCR_StopAll(LE_REND_ALL_RENDERERS, 0);
    Frame();
  }
}

// Where the image's top-left and top-right pixels land for each placement: a
// quarter turn is not a transposition, and a mirrored element keeps its flip.
TEST_P(Rend2D, CornersLandWhereThePlacementPutsThem) {
  const LE_DATA_DataId o = LE_GRAFIX_ObjectCreate(8, 4, 1);
  ASSERT_NE(o, LED_EI);
  LE_GRAFIX_FillRect(o, 0, 0, 8, 4, 0xFF0000);  // blue
  // Marks of two by two pixels: the rasteriser may leave out the last row or
  // column of a source.
  LE_GRAFIX_FillRect(o, 0, 0, 2, 2, 0x0000FF);  // red at the top left
  LE_GRAFIX_FillRect(o, 6, 0, 2, 2, 0x00FF00);  // green at the top right
  const float kPi = std::numbers::pi_v<float>;
  struct Case {
    const char* name;
    float sx, sy, angle;
  };
  const Case cases[] = {
      {"own size", 1, 1, 0},
      {"quarter turn", 1, 1, kPi / 2},
      {"half turn", 1, 1, kPi},
      {"mirrored", -1, 1, 0},
      {"upside down", 1, -1, 0},
      {"twice", 2, 2, 0},
      {"three quarters", 3, 3, -kPi / 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FillRender(0);
    LE_GRAFIX_InvalidateRect(nullptr);
    const LE_MATH_Matrix2D m = Place(48, 36, c.sx, c.sy, c.angle);
    Start(o, 1, m);
    Frame();
    const plat::RgbaImage shown = Screen();
    // The images of the image's corners.
    const auto land = [&](float x, float y) {
      return std::pair<float, float>{x * m.m[0][0] + y * m.m[1][0] + m.m[2][0],
                                     x * m.m[0][1] + y * m.m[1][1] + m.m[2][1]};
    };
    const auto nearer = [&](int x, int y, std::pair<float, float> a, std::pair<float, float> b) {
      const float px = x + 0.5f, py = y + 0.5f;
      return std::hypot(px - a.first, py - a.second) < std::hypot(px - b.first, py - b.second);
    };
    // Each marked pixel shows at its own corner, not at the opposite or the
    // transposed one.
    int red = 0, green = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const std::uint32_t colour = At(shown, x, y);
        if (colour == 0x0000FFu) {
          ++red;
          EXPECT_TRUE(nearer(x, y, land(0, 0), land(8, 4))) << "red at " << x << "," << y;
        } else if (colour == 0x00FF00u) {
          ++green;
          EXPECT_TRUE(nearer(x, y, land(8, 0), land(0, 4))) << "green at " << x << "," << y;
        }
      }
    EXPECT_GT(red, 0);
    EXPECT_GT(green, 0);
    LE_SEQNCR_StopAll(LE_REND_ALL_RENDERERS, 0);
    Frame();
  }
}

// A translucent image's blended entries mix with what lies below them by
// their alpha, over a dark and a light ground alike.
TEST_P(Rend2D, ATranslucentImageBlendsByItsAlpha) {
  datawriter::IndexedPicture p = datawriter::PlainPicture(8, 8, 0xFFFFFF);
  p.colours = {0, 0xFFFFFF, 0x0000FF};
  p.alphas = {0, 128, 255};
  for (std::size_t i = 0; i < p.indices.size(); ++i) p.indices[i] = i < 32 ? 1 : 2;
  const std::vector<LE_DATA_DataId> ids = Open(
      {{LE_DATA_DataUAP, datawriter::UapPicture(p, LE_GRAFIX_OBJECT_TRANSLUCENT, 2)}});
  for (const std::uint32_t ground : {0x000000u, 0xFFFFFFu}) {
    SCOPED_TRACE(ground);
    FillRender(ground);
    LE_GRAFIX_InvalidateRect(nullptr);
    Start(ids[0], 1, Place(10, 10));
    Frame();
    const plat::RgbaImage shown = Screen();
    const int want = ground ? 255 : 128;
    const std::size_t top = (static_cast<std::size_t>(11) * kW + 12) * 4;
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(shown.pixels[top + c], want, 8) << c;
    // Entries from the count on are drawn as they are.
    EXPECT_EQ(At(shown, 12, 16), 0xFF0000u);
    LE_SEQNCR_StopAll(LE_REND_ALL_RENDERERS, 0);
    Frame();
  }
}

TEST(Rend2DShape, QuadsAreDrawnUnscaledStretchedOrThroughTheRasteriser) {
  using S = LI_REND2D_Shape;
  struct Case {
    const char* name;
    LI_REND2D_QuadRecord quad;
    S shape;
  };
  const Case cases[] = {
      {"own size", {{{10, 10}, {30, 10}, {30, 24}, {10, 24}}, nullptr}, S::Unscaled},
      {"twice", {{{10, 10}, {50, 10}, {50, 38}, {10, 38}}, nullptr}, S::Stretched},
      {"one pixel narrower", {{{10, 10}, {29, 10}, {29, 24}, {10, 24}}, nullptr}, S::Stretched},
      {"mirrored", {{{30, 10}, {10, 10}, {10, 24}, {30, 24}}, nullptr}, S::Rotated},
      {"upside down", {{{10, 24}, {30, 24}, {30, 10}, {10, 10}}, nullptr}, S::Rotated},
      {"half turn", {{{30, 24}, {10, 24}, {10, 10}, {30, 10}}, nullptr}, S::Rotated},
      {"tilted", {{{10, 10}, {27, 20}, {20, 32}, {3, 22}}, nullptr}, S::Rotated},
  };
  for (const Case& c : cases) EXPECT_EQ(LI_REND2D_ClassifyQuad(c.quad, 20, 14), c.shape) << c.name;
}

// A frame where one small element moved presents only the boxes it left and
// entered; a frame where nothing changed presents nothing.
TEST_P(Rend2D, AMovedElementPresentsOnlyTheAreaItCovered) {
  const LE_DATA_DataId ground = LE_GRAFIX_ObjectCreate(8, 8, 1);
  const LE_DATA_DataId small = LE_GRAFIX_ObjectCreate(6, 5, 1);
  LE_GRAFIX_FillRect(ground, 0, 0, 8, 8, 0xFF0000);
  LE_GRAFIX_FillRect(small, 0, 0, 6, 5, 0x00FFFF);
  Start(ground, 1, Place(0, 0, kW / 8.0f, kH / 8.0f));
  Start(small, 2, Place(10, 12));
  Frame();
  Frame();
  const std::uint32_t presents = grafix_present_count;
  Frame();
  EXPECT_EQ(grafix_present_count, presents);  // nothing changed
  FillPrimary(0);
  const std::uint32_t rects = grafix_presented_rect_count;
  ASSERT_TRUE(LE_SEQNCR_MoveXY(small, 2, 13, 14));
  Frame();
  EXPECT_EQ(grafix_present_count, presents + 1);
  const plat::Rect before{10, 12, 16, 17}, after{13, 14, 19, 19};
  plat::Region expected(before);
  expected.Union(after);
  EXPECT_EQ(grafix_presented_rect_count - rects, expected.Rects().size());
  const plat::RgbaImage shown = Screen();
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const bool inside = expected.Contains(x, y);
      const bool small_there = x >= after.left && x < after.right && y >= after.top && y < after.bottom;
      const std::uint32_t want = !inside ? 0u : small_there ? 0x00FFFFu : 0xFF0000u;
      ASSERT_EQ(At(shown, x, y), want) << x << "," << y;
    }
}

// An invalid area of more rectangles than any fixed buffer would hold is
// redrawn in every one of them.
TEST_P(Rend2D, ARegionOfManyRectanglesIsRedrawnWhole) {
  const LE_DATA_DataId o = LE_GRAFIX_ObjectCreate(8, 8, 1);
  LE_GRAFIX_FillRect(o, 0, 0, 8, 8, 0x0000FF);
  Start(o, 1, Place(0, 0, kW / 8.0f, kH / 8.0f));
  Frame();
  FillRender(0);
  plat::Region checks;
  for (int y = 0; y < kH; y += 2)
    for (int x = (y / 2) % 2; x < kW; x += 2) checks.Union(plat::Rect{x, y, x + 1, y + 1});
  ASSERT_GT(checks.Rects().size(), 1000u);
  rend2d_renderers[2].InvalidateRegion(&checks, nullptr);
  FillPrimary(0);
  Frame();
  const plat::RgbaImage shown = Screen();
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) ASSERT_EQ(At(shown, x, y), checks.Contains(x, y) ? 0x0000FFu : 0u) << x << "," << y;
}

// A bitmap object of alpha 0 draws nothing; with the outline flag its box
// gets a one-pixel frame of the all-bits-set pixel, and nothing else.
TEST_P(Rend2D, AnInvisibleObjectShowsOnlyItsOutline) {
  const LE_DATA_DataId o = LE_GRAFIX_ObjectCreateWithAlpha(10, 6, 0, 0);
  LE_GRAFIX_FillRect(o, 0, 0, 10, 6, 0x0000FF);
  FillRender(0xFF0000);
  LE_GRAFIX_InvalidateRect(nullptr);
  Start(o, 1, Place(20, 30));
  Frame();
  plat::RgbaImage shown = Screen();
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) ASSERT_EQ(At(shown, x, y), 0xFF0000u);
  LE_SEQNCR_ElementRecord* e = Find(o, 1);
  ASSERT_NE(e, nullptr);
  e->flags |= LE_SEQNCR_FLAG_OUTLINE;
  LE_SEQNCR_Redraw(o, 1);
  Frame();
  shown = Screen();
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const bool in_box = x >= 20 && x < 30 && y >= 30 && y < 36;
      const bool edge = in_box && (x == 20 || x == 29 || y == 30 || y == 35);
      ASSERT_EQ(At(shown, x, y), edge ? 0xFFFFFFu : 0xFF0000u) << x << "," << y;
    }
}

// Renderers 0 and 2 that tell each other of their invalid areas: what 0 draws
// is presented once, by 2.
TEST_P(Rend2D, OfTwoRenderersSharingAScreenOnlyTheHigherPresents) {
  ASSERT_EQ(Init(0, 7), 1);
  const LE_DATA_DataId o = LE_GRAFIX_ObjectCreate(6, 6, 1);
  LE_GRAFIX_FillRect(o, 0, 0, 6, 6, 0x00FF00);
  Start(o, 1, Place(30, 30), 1u << 0);
  Frame();
  FillPrimary(0);
  const std::uint32_t presents = grafix_present_count;
  ASSERT_TRUE(LE_SEQNCR_MoveXY(o, 1, 40, 30));
  Frame();
  EXPECT_EQ(grafix_present_count, presents + 1);
  const plat::RgbaImage shown = Screen();
  EXPECT_EQ(At(shown, 42, 32), 0x00FF00u);
  EXPECT_EQ(At(shown, 60, 32), 0u);
}

// Setting the screen up again stops what the old one showed: no sequence
// runs, no renderer is left and only the new surfaces live.
TEST_P(Rend2D, ASecondScreenSetUpStartsFromAStoppedScreen) {
  const LE_DATA_DataId o = LE_GRAFIX_ObjectCreate(8, 8, 1);
  Start(o, 1, Place(10, 10));
  Frame();
  ASSERT_NE(Find(o, 1), nullptr);
  const int live = plat::LiveSurfaceCount();
  ASSERT_EQ(TwoSurfaceDisplay::Start(GetParam(), kW, kH), 1);
  EXPECT_EQ(Find(o, 1), nullptr);
  EXPECT_EQ(LE_REND_GetRenderer(2), nullptr);
  EXPECT_EQ(plat::LiveSurfaceCount(), live);
  EXPECT_EQ(LI_REND2D_FreeQuadCount(), LE_REND2D_QUAD_POOL_SIZE);
  LE_DATA_FreeItem(o);
}

TEST_P(Rend2D, ARendererIsRefusedABadScaleANumberOutOfRangeOrATakenOne) {
  EXPECT_EQ(Init(1, 0, 0.0f), 0);
  EXPECT_EQ(LE_REND_GetRenderer(1), nullptr);
  EXPECT_EQ(Init(5, 0), 0);
  EXPECT_EQ(Init(2, 0), 0);
  EXPECT_EQ(Init(1, 0), 1);
}

// The mouse maps window points back into the 800 x 600 layout through the
// view that scales it onto a 1024-pixel-wide surface.
TEST_P(Rend2D, ScreenPointsMapBackThroughTheView) {
  rend2d_renderers[2].rect = plat::Rect{0, 0, 1024, 768};
  ASSERT_EQ(LE_REND2D_SetView(2, 400, 300, 1.28f), 1);
  rend2d_renderers[2].ComputeTransform();
  LE_MATH_Point2D p{1024, 768};
  ASSERT_EQ(LE_REND2D_MapScreenPoint(2, &p), 1);
  EXPECT_NEAR(p.x, 800, 1);
  EXPECT_NEAR(p.y, 600, 1);
  LE_MATH_Point2D q{5, 5};
  EXPECT_EQ(LE_REND2D_MapScreenPoint(3, &q), 0);  // no renderer there
  EXPECT_EQ(LE_REND2D_MapScreenPoint(7, &q), 0);
}

// A view that changes its scale redraws its whole rectangle; one that only
// pans moves the shown picture and redraws the strip it uncovered.
TEST_P(Rend2D, APanScrollsAndAZoomRedrawsEverything) {
  const LE_DATA_DataId o = LE_GRAFIX_ObjectCreate(8, 8, 1);
  LE_GRAFIX_FillRect(o, 0, 0, 8, 8, 0x0000FF);
  FillRender(0);
  LE_GRAFIX_InvalidateRect(nullptr);
  Start(o, 1, Place(40, 30));
  Frame();
  // A mark only the shown picture holds.
  LE_GRAFIX_FillRect(LED_EI, 20, 20, 1, 1, 0x00FF00);
  ASSERT_EQ(LE_REND2D_SetView(2, kW / 2 + 4, kH / 2, 1.0f), 1);
  Frame();
  plat::RgbaImage shown = Screen();
  EXPECT_EQ(At(shown, 16, 20), 0x00FF00u);  // moved with the picture
  EXPECT_EQ(At(shown, 36, 30), 0x0000FFu);
  EXPECT_EQ(At(shown, 44, 30), 0u);
  ASSERT_EQ(LE_REND2D_SetView(2, kW / 2 + 4, kH / 2, 2.0f), 1);
  Frame();
  shown = Screen();
  EXPECT_EQ(At(shown, 16, 20), 0u);  // the whole rectangle drawn again
}

// Renderer 0 pans under an element of renderer 2 that stays put: the screen
// it leaves is the one a full redraw gives, with no copy of 2's element
// scrolled along with 0's ground and no hole where it stood.
TEST_P(Rend2D, APanUnderAnotherRenderersElementMatchesAFullRedraw) {
  ASSERT_EQ(Init(0, 7), 1);
  const LE_DATA_DataId ground = LE_GRAFIX_ObjectCreate(kW + 16, kH, 1);
  for (int x = 0; x < kW + 16; x += 3)
    LE_GRAFIX_FillRect(ground, static_cast<std::int16_t>(x), 0, 1, kH, 0x10000u * (x * 2 + 20) + 0x40u);
  const LE_DATA_DataId badge = LE_GRAFIX_ObjectCreate(10, 8, 1);
  LE_GRAFIX_FillRect(badge, 0, 0, 10, 8, 0x00FFFF);
  Start(ground, 1, Place(-8, 0), 1u << 0);
  Start(badge, 2, Place(30, 20));
  Frame();
  for (const int dx : {4, -7, 1}) {
    ASSERT_EQ(LE_REND2D_SetView(0, kW / 2 + dx, kH / 2, 1.0f), 1);
    Frame();
    const plat::RgbaImage panned = Screen();
    LE_GRAFIX_InvalidateRect(nullptr);
    Frame();
    const plat::RgbaImage redrawn = Screen();
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
        ASSERT_EQ(At(panned, x, y), At(redrawn, x, y)) << "pan " << dx << " at " << x << "," << y;
  }
}

// Video elements drawn by the renderer where their bounds put them: decoded
// straight into the surface at their own size or, in bounds of twice that,
// twice over; or decoded into a frame bitmap that is drawn (stretched onto
// bounds of another size). Each plays to its end with its notice.
TEST_P(Rend2D, VideoElementsAreDrawnInTheirBoundsAndEndWithTheirNotices) {
  constexpr int kVW = 16, kVH = 8, kFrames = 6;
  videowriter::AviPlan plan;
  plan.width = kVW;
  plan.height = kVH;
  plan.frame_rate = 15;
  plan.frames = kFrames;
  plan.ms_video1 = false;
  std::vector<std::uint8_t> avi;
  std::string error;
  // Every frame one colour: red, green and blue at full or none.
  ASSERT_TRUE(videowriter::WriteAvi(
      plan,
      [](std::uint32_t, std::vector<std::uint8_t>* rgb) {
        for (std::size_t i = 0; i < rgb->size(); i += 3) (*rgb)[i] = 255, (*rgb)[i + 1] = 0, (*rgb)[i + 2] = 255;
      },
      &avi, &error))
      << error;
  folder_.Write("clip.avi", std::string(avi.begin(), avi.end()));
  ASSERT_TRUE(LE_DIRINI_AddPath(folder_.game_path().c_str(), &dirini_global_paths));
  struct Case {
    const char* name;
    std::uint8_t direct;
    plat::Rect bounds;
  };
  const Case cases[] = {
      {"straight, own size", 1, {10, 8, 10 + kVW, 8 + kVH}},
      {"straight, twice over", 1, {4, 6, 4 + 2 * kVW, 6 + 2 * kVH}},
      {"frame bitmap, own size", 0, {30, 20, 30 + kVW, 20 + kVH}},
      {"frame bitmap, stretched", 0, {40, 30, 40 + 3 * kVW, 30 + 3 * kVH}},
  };
  const LE_DATA_DataId over = LE_GRAFIX_ObjectCreate(4, 4, 1);
  LE_GRAFIX_FillRect(over, 0, 0, 4, 4, 0xFFFFFF);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FillRender(0);
    LE_GRAFIX_InvalidateRect(nullptr);
    const std::uint8_t settings[10] = {1, 0, 255, 1, 0, c.direct, 0, 0, 0, 0};
    chunkwriter::Timing t;
    t.end_mode = LE_SEQNCR_END_REMOVE;
    const LE_DATA_DataId id = Chunky(
        chunkwriter::Video(t, settings)
            .Add(chunkwriter::Bounds2D(c.bounds.left, c.bounds.top, c.bounds.right, c.bounds.bottom))
            .Add(chunkwriter::FileName("clip.avi"))
            .Add(chunkwriter::NotifyCode(9)));
    Notices();
    ASSERT_TRUE(LE_SEQNCR_StartFull(id, 1, LED_EI, 0, 0, 0, LED_EI, 0, 0, 0, nullptr, 0, 0, 0, 0, 0,
                                    LE_SEQNCR_END_REMOVE, kMask, nullptr, 0, 0, 0, 0, 0));
    Frame();
    ASSERT_NE(Find(id, 1), nullptr);
    Frame(2);
    const auto expect_video = [&] {
      const plat::RgbaImage shown = Screen();
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
          const bool inside = c.bounds.left <= x && x < c.bounds.right && c.bounds.top <= y && y < c.bounds.bottom;
          ASSERT_EQ(At(shown, x, y), inside ? 0xFF00FFu : 0u) << x << "," << y;
        }
    };
    expect_video();
    // An element passing over the video while its frame stays the same
    // leaves the frame whole.
    Start(over, 2, Place(c.bounds.left + 1, c.bounds.top + 1));
    Frame(0);
    ASSERT_TRUE(LE_SEQNCR_MoveXY(over, 2, 90, 66));
    Frame(0);
    LE_SEQNCR_Stop(over, 2);
    Frame(0);
    FillPrimary(0);
    LE_GRAFIX_InvalidateRect(&c.bounds);
    Frame(0);
    expect_video();
    bool ended = false;
    for (int tick = 0; tick < 120 && !ended; ++tick) {
      ++timers_clock;
      Frame(1);
      for (const Notice& n : Notices()) ended |= n.type == UIMSG_ELEMENT_ENDED && n.c == 9;
    }
    EXPECT_TRUE(ended);
    EXPECT_EQ(Find(id, 1), nullptr);
  }
  LE_DIRINI_FreePathList(&dirini_global_paths);
}

// The pointer sequence follows the mouse: each move the window reports
// redraws the pointer at its new place and what it left, and coming back to
// a place shows the same picture as before.
TEST_P(Rend2D, ThePointerFollowsTheMouse) {
  LI_MOUSE_InitSystem();
  mouse_pointer_renderer = 2;
  const LE_DATA_DataId arrow = LE_GRAFIX_ObjectCreate(5, 7, 1);
  LE_GRAFIX_FillRect(arrow, 0, 0, 5, 7, 0xFFFFFF);
  const LE_DATA_DataId ground = LE_GRAFIX_ObjectCreate(8, 8, 1);
  LE_GRAFIX_FillRect(ground, 0, 0, 8, 8, 0xFF0000);
  Start(ground, 1, Place(0, 0, kW / 8.0f, kH / 8.0f));
  ASSERT_EQ(LE_SEQNCR_InitMousePointer(kMask, 1000), 1);
  Frame();
  ASSERT_EQ(LE_SEQNCR_SetMousePointerImageXY(arrow, 100, -2, -3, 0), 1);
  const auto move_to = [](int x, int y) {
    LE_MOUSE_HandleWindowMessage(plat::WM_MOUSEMOVE, plat::MakeLParam(x, y));
    Frame();
    return Screen();
  };
  // Only the pointer's box at its hot spot shows the pointer.
  const auto pointer_at = [](const plat::RgbaImage& shown, int x, int y) {
    for (int py = 0; py < kH; ++py)
      for (int px = 0; px < kW; ++px) {
        const bool in = px >= x - 2 && px < x + 3 && py >= y - 3 && py < y + 4;
        if (At(shown, px, py) != (in ? 0xFFFFFFu : 0xFF0000u)) return ::testing::AssertionFailure() << px << "," << py;
      }
    return ::testing::AssertionSuccess();
  };
  const plat::RgbaImage first = move_to(20, 20);
  EXPECT_TRUE(pointer_at(first, 20, 20));
  EXPECT_TRUE(pointer_at(move_to(70, 50), 70, 50));
  EXPECT_TRUE(pointer_at(move_to(71, 50), 71, 50));
  EXPECT_EQ(move_to(20, 20).pixels, first.pixels);
  LE_SEQNCR_RemoveMousePointer();
  LI_MOUSE_RemoveSystem();
  mouse_pointer_renderer = -1;
}

// A placed sound's pan follows its place across the renderer's rectangle;
// beyond either edge it fades over the fade distance (1000) to silence.
TEST_P(Rend2D, APlacedSoundPansAndFadesByItsPlace) {
  struct Case {
    int x;
    int pan, volume;
  };
  const Case cases[] = {
      {0, -100, 80},    {48, 0, 80},         {72, 50, 80},     {kW + 500, 100, 40},
      {-250, -100, 60}, {kW + 1000, 100, 0}, {-3000, -100, 0},
  };
  const LE_DATA_DataId wave = WaveItem(600);
  chunkwriter::Timing t;
  t.end_mode = LE_SEQNCR_END_LOOP;
  const LE_DATA_DataId sound = Chunky(
      chunkwriter::Sound(t, Rel(wave)).Add(chunkwriter::Dimension(2)).Add(chunkwriter::Volume(80)));
  std::uint16_t label = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    Start(sound, label, Place(c.x, 10));
    Frame();
    LE_SEQNCR_ElementRecord* e = Find(sound, label);
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->dimension, 2);
    plat::SoundBuffer* buffer = static_cast<LE_SOUND_WaveRecord*>(e->type_record)->stream->buffer;
    std::int32_t pan = 0, volume = 0;
    ASSERT_TRUE(buffer->GetPan(&pan));
    ASSERT_TRUE(buffer->GetVolume(&volume));
    EXPECT_EQ(pan, LE_SOUND_PanToHundredths(c.pan));
    EXPECT_EQ(volume, LE_SOUND_VolumeToHundredths(c.volume));
    LE_SEQNCR_Stop(sound, label++);
    Frame();
  }
}

// A placed sound is fed on every frame, also on frames with nothing to
// redraw, so on a still screen it plays to its end.
TEST_P(Rend2D, APlacedSoundPlaysToItsEndOnAStillScreen) {
  const LE_DATA_DataId wave = WaveItem(30);
  chunkwriter::Timing t;
  t.end_mode = LE_SEQNCR_END_REMOVE;
  const LE_DATA_DataId sound = Chunky(chunkwriter::Sound(t, Rel(wave)).Add(chunkwriter::Dimension(2)));
  Start(sound, 1, Place(40, 10), kMask, LE_SEQNCR_END_REMOVE);
  Frame();
  ASSERT_NE(Find(sound, 1), nullptr);
  const std::uint32_t presents = grafix_present_count;
  for (int tick = 0; tick < 200 && Find(sound, 1); ++tick) {
    ++timers_clock;
    Frame(1);
  }
  EXPECT_EQ(Find(sound, 1), nullptr);
  EXPECT_EQ(grafix_present_count, presents);  // nothing was drawn meanwhile
}

// What a renderer's elements of a subtree cover, for the renderers of its
// screen only; cut to the screen.
TEST_P(Rend2D, ASubtreesRegionIsTheBoxesOfItsElements) {
  const LE_DATA_DataId o = LE_GRAFIX_ObjectCreate(10, 6, 1);
  Start(o, 1, Place(20, 30));
  Start(o, 2, Place(90, 70));
  Frame();
  plat::Region* region = rend2d_renderers[2].GetSubtreeRegion(seqncr_root, &grafix_primary_surface);
  ASSERT_NE(region, nullptr);
  plat::Region expected(plat::Rect{20, 30, 30, 36});
  expected.Union(plat::Rect{90, 70, kW, kH});
  EXPECT_EQ(*region, expected);
  delete region;
  region = rend2d_renderers[2].GetSubtreeRegion(Find(o, 1), nullptr);
  EXPECT_EQ(*region, plat::Region(plat::Rect{20, 30, 30, 36}));
  delete region;
  LE_REND_Surface elsewhere;
  std::uint16_t pixel = 0;
  elsewhere.pixels = &pixel;
  region = rend2d_renderers[2].GetSubtreeRegion(seqncr_root, &elsewhere);
  EXPECT_TRUE(region->Empty());
  delete region;
}

}  // namespace
