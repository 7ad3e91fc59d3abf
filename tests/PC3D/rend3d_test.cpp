// The engine's 3D renderer on the running sequencer: mesh items drawn as
// elements, redrawing only what changed and telling the 2D renderers where.
#include <cstring>

#include "PC3D/MeshItems.h"
#include "PC3D/Rend3D.h"
#include "TrevLib/L_Grafix.h"
#include "TrevLib/L_Rend2D.h"
#include "TrevLib/seqncr_fixture.h"
#include "board_fixture.h"
#include "board_lights.h"
#include "display_fixture.h"
#include "items_fixture.h"
#include "golden.h"
#include "restore.h"
#include "mesh_fixture.h"
#include "tests/platform/d3d_fixture.h"
#include "tools/datawriter/DataWriter.h"

namespace {

constexpr std::uint16_t kGroup = 8;
constexpr LE_DATA_DataId Id(std::uint32_t item) { return LE_DATA_IdFromGroupItem(kGroup, item); }
constexpr LE_DATA_DataId kBoard = Id(0), kToken = Id(1);
constexpr std::uint16_t kBoardLabel = 1, kTokenLabel = 2;
constexpr plat::Rect kView{0, 0, 800, 450};
constexpr float kTokenScale = 0.1f;

// The camera calls take floats packed as 32-bit integers. Copying the bytes keeps the exact
// pattern, where a cast to an integer would turn 0.785 into 0.
std::uint32_t Bits(float f) {
  std::uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

// A display, the data module with a board tile and a house as mesh items,
// the sequencer, the 3D renderer 1 over the top of the render target, and
// recording 2D renderers 0 and 2 on the same picture.
class Rend3DTest : public MeshItemsTest {
 protected:
  void SetUp() override {
    // Names DisplayTest rather than the direct base, because this fixture brings its own two items
    // through StartWithItems.
    DisplayTest::SetUp();
    // The classic board and the teapot token, as the builder makes them.
    static const std::vector<std::uint8_t> board = meshtest::Board(2);
    // The order of this list matters: the first item is the board that kBoard names, the second
    // the token that kToken names.
    StartWithItems({datawriter::Item{16, board}, datawriter::Item{16, meshwriter::TokenModel(3)}});

    render = pGlobalData->renderTarget.Memory();
    primary = pGlobalData->primary.Memory();
    // Both recorders write to the one log, so a test can check the order of calls between
    // renderers as well as within one.
    for (int n : {0, 2}) {
      flat[n] = new RecordingRenderer(&log);
      flat[n]->target = primary;
      flat[n]->type_mask = 0;  // draws nothing of the 3D tree
      ASSERT_EQ(LE_REND_RegisterRenderer(flat[n], static_cast<std::uint8_t>(n)), 1);
    }
    ASSERT_EQ(LE_REND3D_InitRenderer(1, kView.left, kView.top, kView.right, kView.bottom, &render, &primary, 7), 1);
    // The board view's lights, and the camera at the overview from side 0.
    LightAsTheBoardView(1);
    // A failed ASSERT in a helper returns only from that helper, so each caller has to look for
    // the failure itself before going on.
    if (HasFatalFailure()) return;
    LE_REND3D_SetClearTarget(1, 1);
    const LE_MATH_Vector3D eye{-420, 605, 243}, direction{0.7071f, -0.7071f, 0}, up{0, 1, 0};
    // Looks along +x and down, so a move along z goes sideways on the screen. The packed values
    // are the field of view (an eighth of a turn), the near plane and the far plane.
    LE_SEQNCR_SetCamera(&eye, &direction, &up, Bits(0.785398163f), Bits(10), Bits(1540), 1);
    // A mask with one bit for each renderer: 1 + 2 + 4 takes in 0, 1 and 2.
    LE_SEQNCR_SetDefaultRenderers(7);
    LE_SEQNCR_Start3D(kBoard, kBoardLabel, 0, 0.1f, 0, 0);
    LE_SEQNCR_Start3D(kToken, kTokenLabel, 0, kTokenScale, 8, 52.5f);
    // Draws the first picture here, so each test begins from a settled scene and sees only the
    // changes it makes.
    LE_SEQNCR_RunFrame(1);
  }
  // The renderer systems are removed before the recorders are deleted, and the items and the
  // display go last. A recorder that Use2DRenderer replaced is still in flat and is deleted here
  // too; flat[1] stays null, which delete accepts.
  void TearDown() override {
    LI_REND2D_RemoveSystem();
    LI_REND3D_RemoveSystem();
    for (RecordingRenderer* r : flat) delete r;
    StopItems();
    DisplayTest::TearDown();
  }

  static LI_REND3D_RendererClass& Renderer() { return rend3d_renderers[1]; }
  // Any label other than the board's is looked up on the token item. A missing element fails the
  // test and gives an empty rectangle. The answer is the one for the element's current place, so a
  // test that needs the old rectangle must ask before it moves or stops the element.
  static plat::Rect Bounds(std::uint16_t label) {
    plat::Rect r{};
    LE_SEQNCR_ElementRecord* e = LI_SEQNCR_FindElement(label == kBoardLabel ? kBoard : kToken, label, 0, nullptr);
    EXPECT_NE(e, nullptr);
    if (e) {
      EXPECT_EQ(Renderer().GetElementBounds(e, &r), 1);
    }
    return r;
  }
  // Copies whole rows, pitch included, so two results can be compared byte by byte and an earlier
  // one outlives later drawing.
  std::vector<std::uint8_t> Pixels() const {
    const auto* p = static_cast<const std::uint8_t*>(render.pixels);
    return std::vector<std::uint8_t>(p, p + static_cast<std::size_t>(render.pitch) * render.height);
  }
  // Call this just before the change under test: the recorders add up regions and the device adds
  // up triangles, so what SetUp or an earlier frame left would otherwise be counted too.
  void ForgetRegions() {
    for (RecordingRenderer* r : flat)
      if (r) r->invalid.Clear();
    Renderer().device->ResetStats();
  }
  // Draws the whole view again and gives the picture.
  std::vector<std::uint8_t> FullRedraw() {
    // This runs a real frame and overwrites the render target. Read the regions, the counters and
    // the partly redrawn picture before calling it.
    const plat::Region all(kView);
    Renderer().InvalidateRegion(&all, nullptr);
    LE_SEQNCR_RunFrame(1);
    return Pixels();
  }

  plat::FrameBuffer render, primary;
  // Indexed by renderer number; slot 1 stays null because the 3D renderer under test has that
  // number.
  RecordingRenderer* flat[3] = {};
  std::vector<std::string> log;
};

TEST_F(Rend3DTest, AFrameWithoutChangesDrawsNothing) {
  const std::vector<std::uint8_t> before = Pixels();
  ForgetRegions();
  LE_SEQNCR_RunFrame(1);
  // The equal picture alone would not be enough, since a needless full redraw gives the same
  // pixels. The triangle count and the empty regions show that no work was done.
  EXPECT_EQ(Renderer().device->Stats().submitted, 0u);
  EXPECT_TRUE(flat[0]->invalid.Empty());
  EXPECT_TRUE(flat[2]->invalid.Empty());
  EXPECT_EQ(Pixels(), before);
}

TEST_F(Rend3DTest, AMovedTokenRedrawsOnlyTheRectanglesItCoveredAndTellsThe2DRenderers) {
  // The token's old rectangle has to be taken before the move, as Bounds can give only the current
  // one afterwards.
  const plat::Rect board = Bounds(kBoardLabel), old_rect = Bounds(kTokenLabel);
  ASSERT_FALSE(plat::RectIsEmpty(old_rect));
  const std::vector<std::uint8_t> before = Pixels();
  ForgetRegions();
  LE_SEQNCR_Move3D(kToken, kTokenLabel, 0, kTokenScale, 8, 104);
  LE_SEQNCR_RunFrame(1);

  const plat::Rect new_rect = Bounds(kTokenLabel);
  ASSERT_FALSE(plat::RectIsEmpty(new_rect));
  // The token goes from z = 52.5 to z = 104, which is sideways for this camera, so its left edge
  // must shift. Without this check a move that did nothing could pass.
  EXPECT_NE(new_rect.left, old_rect.left);
  plat::Region expected(old_rect);
  expected.Union(new_rect);
  EXPECT_EQ(flat[0]->invalid, expected);
  EXPECT_EQ(flat[2]->invalid, expected);
  // The token stands on the board, so redrawing the whole board would also give a right picture.
  // The smaller area rules that out.
  EXPECT_LT(expected.Area(), plat::Region(board).Area());
  // The sequencer asked every renderer to prepare before any drew.
  ASSERT_GE(log.size(), 4u);
  // Only the last four entries belong to this frame, as SetUp's frame logged before it. The 3D
  // renderer does not write to the log, and nothing follows "draw 0:" because the recorders' type
  // mask is 0.
  EXPECT_EQ(std::vector<std::string>(log.end() - 4, log.end()),
            (std::vector<std::string>{"prepare 0", "prepare 2", "draw 0:", "draw 2:"}));

  // Outside the two rectangles nothing changed; inside, the picture is the
  // one a full redraw gives.
  const std::vector<std::uint8_t> after = Pixels();
  // Pixels are compared at the target's own depth and found through the pitch, so padding at the
  // end of a row is not counted as a change.
  const int bpp = render.format.bitCount / 8;
  std::size_t changed_outside = 0;
  for (int y = 0; y < render.height; ++y)
    for (int x = 0; x < render.width; ++x) {
      const std::size_t at = static_cast<std::size_t>(y) * render.pitch + static_cast<std::size_t>(x) * bpp;
      if (!expected.Contains(x, y) && std::memcmp(&after[at], &before[at], bpp) != 0) ++changed_outside;
    }
  EXPECT_EQ(changed_outside, 0u);
  EXPECT_NE(after, before);
  EXPECT_TRUE(MatchesGolden("rend3d_moved_token", pGlobalData->renderTarget.surface->ToRgba()));
  // Comes last because it draws over the picture that the checks above look at.
  EXPECT_EQ(FullRedraw(), after);
}

TEST_F(Rend3DTest, QualitySwitchesReachTheDrawingDevices) {
  // The switches are global to the program, so they are put back when the test ends, also when an
  // ASSERT leaves it early.
  const Restore<int> dithering(rend3d_dithering);
  const Restore<std::uint8_t[3]> filters(textureFilter);
  const std::vector<std::uint8_t> plain = FullRedraw();
  const struct {
    const char* name;
    int (*on)(int);
  } switches[] = {{"dithering", [](int on) { return SetDithering(on); }},
                  {"filtering", [](int on) { return SetBilinearFiltering(0, on); }}};
  for (const auto& c : switches) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.on(1));
    // On must change the picture and off must bring back the same bytes. Together they show that
    // the switch reaches a device that is already running, and that nothing of it stays behind.
    EXPECT_NE(FullRedraw(), plain);
    ASSERT_TRUE(c.on(0));
    EXPECT_EQ(FullRedraw(), plain);
  }
  // A renderer set up afterwards starts with the switches as they stand.
  SetDithering(1);
  SetBilinearFiltering(0, 1);
  // Renderer 3 takes the strip below the view, rows 450 to 600, so it does not overlap renderer 1.
  LI_REND3D_RendererClass& later = rend3d_renderers[3];
  ASSERT_EQ(LE_REND3D_InitRenderer(3, 0, 450, 800, 600, &render, &primary, 0), 1);
  std::uint32_t dither = 0, mag = 0, min = 0;
  later.device->GetRenderState(plat::D3DRenderState::kDitherEnable, dither);
  later.device->GetTextureStageState(0, plat::D3DTextureStageState::kMagFilter, mag);
  later.device->GetTextureStageState(0, plat::D3DTextureStageState::kMinFilter, min);
  EXPECT_EQ(dither, 1u);
  // 2 is Direct3D's linear filter, both for magnifying and for minifying.
  EXPECT_EQ(mag, 2u);
  EXPECT_EQ(min, 2u);
  later.Unregister();
}

TEST_F(Rend3DTest, AfterFlipsTheRendererDrawsIntoTheRenderTarget) {
  // The renderer over the engine's views of the surfaces, as the game sets it up.
  const Restore<plat::DisplaySurface*> render_dd(grafix_render_dd, pGlobalData->renderTarget.surface);
  const Restore<plat::DisplaySurface*> primary_dd(grafix_primary_dd, pGlobalData->primary.surface);
  const Restore<plat::FrameBuffer> render_view(grafix_render_surface, render);
  const Restore<plat::FrameBuffer> primary_view(grafix_primary_surface, primary);
  // The fixture's own render and primary are fixed views taken in SetUp. The engine's globals
  // follow the surfaces through each flip, so the renderer has to read through them here.
  Renderer().renderSurface = &grafix_render_surface;
  Renderer().primarySurface = &grafix_primary_surface;
  // One to three flips cover odd and even counts. If two buffers simply swap, an even count leads
  // back to the same memory and would hide a renderer that kept an old pointer.
  for (int flips = 1; flips <= 3; ++flips) {
    SCOPED_TRACE(flips);
    // Puts the token back, so that the move to 104 below is a real change on every pass and not
    // only on the first.
    LE_SEQNCR_Move3D(kToken, kTokenLabel, 0, kTokenScale, 8, 52.5f);
    LE_SEQNCR_RunFrame(1);
    for (int i = 0; i < flips; ++i) ASSERT_TRUE(FlipScreen());
    EXPECT_EQ(grafix_render_surface.pixels, pGlobalData->renderTarget.surface->Memory().pixels);
    EXPECT_EQ(grafix_primary_surface.pixels, pGlobalData->primary.surface->Memory().pixels);
    // The frame is drawn into the render target and shown by the next flip.
    LE_SEQNCR_Move3D(kToken, kTokenLabel, 0, kTokenScale, 8, 104);
    LE_SEQNCR_RunFrame(1);
    EXPECT_EQ(Renderer().device->RenderTarget().pixels, pGlobalData->renderTarget.surface->Memory().pixels);
    ASSERT_TRUE(FlipScreen());
    EXPECT_TRUE(MatchesGolden("rend3d_moved_token", pGlobalData->primary.surface->ToRgba()));
  }
}

// Renderer 2 (or 0, under the view) as a real 2D renderer on the same
// picture, showing an opaque red 40x20 picture (label 5) at (x, y).
class Rend3DWith2DTest : public Rend3DTest {
 protected:
  static constexpr int kW = 40, kH = 20;
  static constexpr std::uint16_t kPictureLabel = 5;
  // Replaces the recorder in slot n with a real 2D renderer. That recorder hears nothing more, so
  // a test must look at the other one: flat[0] when n is 2, flat[2] when n is 0.
  void Use2DRenderer(int n = 2) {
    // Both globals are set before the renderer is made; the members screen and depth put them
    // back.
    grafix_virtual_screen_rect = plat::Rect{0, 0, 800, 600};
    grafix_screen_depth = 16;
    LE_REND_UnregisterRenderer(flat[n]);
    LI_REND2D_InitSystem();
    ASSERT_EQ(LE_REND2D_InitRenderer(n, 400, 300, 0, 1, 0, 0, 800, 600, 1000, 0, &render, &primary, 7), 1);
    LE_SEQNCR_RunFrame(1);  // the new renderer takes its view
    // The picture is started on this renderer alone: n = 2 gives mask 4, n = 0 gives mask 1.
    picture_renderers = static_cast<std::uint8_t>(1u << n);
  }
  void StartRedPicture(int left, int top) {
    // Remembered because RedPixels and LitPixelsOutsidePicture look for the picture at this place.
    x = left, y = top;
    // A 16-byte header and then two bytes for each pixel: 16 + 40 * 20 * 2 = 1616 bytes. The
    // header has the width at 0, the height at 2, the flags at 8 and the alpha at 14.
    std::vector<std::uint8_t> bitmap(16 + kW * kH * 2, 0);
    plat::PutLE16(bitmap.data(), kW);
    plat::PutLE16(bitmap.data() + 2, kH);
    plat::PutLE32(bitmap.data() + 8, LE_GRAFIX_OBJECT_OPAQUE);
    plat::PutLE16(bitmap.data() + 14, 255);  // alpha
    // 0xF800 is full red with no green or blue in 5-6-5 colour.
    for (int i = 0; i < kW * kH; ++i) plat::PutLE16(bitmap.data() + 16 + 2 * i, 0xF800);
    picture = LE_DATA_CreateMemoryItem(static_cast<std::uint32_t>(bitmap.size()), LE_DATA_DataNative,
                                       LE_DATA_GROUP_MEMORY);
    ASSERT_NE(picture, LED_EI);
    std::memcpy(LE_DATA_UseForWriting(picture), bitmap.data(), bitmap.size());
    ASSERT_EQ(LE_SEQNCR_StartXYAfter(picture, kPictureLabel, LED_EI, 0, 0, x, y, picture_renderers), 1);
    LE_SEQNCR_RunFrame(1);
  }
  // Counts exact matches, so a picture wholly in view gives 40 * 20 = 800 and a covered one 0. It
  // does not clip: the picture must lie inside the render target.
  int RedPixels() const {
    int n = 0;
    for (int j = 0; j < kH; ++j)
      for (int i = 0; i < kW; ++i) {
        std::uint16_t c;
        std::memcpy(&c, static_cast<const std::uint8_t*>(render.pixels) + (y + j) * render.pitch + 2 * (x + i), 2);
        n += c == 0xF800;
      }
    return n;
  }

  // The pixels of the region, the red picture's rectangle left out, that are not black.
  int LitPixelsOutsidePicture(const plat::Region& region) const {
    int n = 0;
    for (int j = 0; j < render.height; ++j)
      for (int i = 0; i < render.width; ++i) {
        // The picture's rectangle is left out because its red pixels are not black and would be
        // taken for remains of the 3D view.
        if (!region.Contains(i, j) || (i >= x && i < x + kW && j >= y && j < y + kH)) continue;
        std::uint16_t c;
        std::memcpy(&c, static_cast<const std::uint8_t*>(render.pixels) + j * render.pitch + 2 * i, 2);
        n += c != 0;
      }
    return n;
  }

  // These save the globals when the fixture is built and put them back when it is destroyed, which
  // is after TearDown.
  const Restore<plat::Rect> screen{grafix_virtual_screen_rect};
  const Restore<int> depth{grafix_screen_depth};
  LE_DATA_DataId picture = LED_EI;
  std::uint8_t picture_renderers = 4;
  int x = 0, y = 0;
};

TEST_F(Rend3DWith2DTest, AShrunkViewGivesItsOldAreaBackToThe2DRenderers) {
  Use2DRenderer(0);
  if (HasFatalFailure()) return;
  // A picture under the view, which clears and draws over it.
  const plat::Rect small{0, 0, 400, 225};
  // (600, 300) lies inside the full view of 800 by 450 and outside the small one of 400 by 225, so
  // the picture is hidden now and must appear when the view shrinks.
  StartRedPicture(600, 300);
  if (HasFatalFailure()) return;
  ASSERT_EQ(RedPixels(), 0);
  // What is left is an L shape of 360000 - 90000 = 270000 pixels.
  plat::Region given_up(kView);
  given_up.Subtract(small);
  ASSERT_GT(LitPixelsOutsidePicture(given_up), 0) << "the board shows where the view will leave";

  ForgetRegions();
  LE_SEQNCR_SetViewport(&small, 1);
  LE_SEQNCR_RunFrame(1);
  EXPECT_EQ(flat[2]->invalid, plat::Region(kView)) << "the renderer over the view draws the whole old area again";
  EXPECT_EQ(RedPixels(), kW * kH) << "the picture under the old view shows";
  EXPECT_EQ(LitPixelsOutsidePicture(given_up), 0) << "nothing of the old view is left";
  // Kept to show that the next frame, which has nothing to give back, leaves every byte alone.
  const std::vector<std::uint8_t> shrunk = Pixels();
  ForgetRegions();
  LE_SEQNCR_RunFrame(1);
  EXPECT_TRUE(flat[2]->invalid.Empty()) << "given back once";
  EXPECT_EQ(Pixels(), shrunk);

  // Grown back, the view covers the picture again as before.
  LE_SEQNCR_SetViewport(&kView, 1);
  LE_SEQNCR_RunFrame(1);
  EXPECT_EQ(RedPixels(), 0);
  EXPECT_GT(LitPixelsOutsidePicture(given_up), 0);
  LE_DATA_FreeItem(picture);
}

TEST_F(Rend3DWith2DTest, A2DPictureOverTheViewIsDrawnAgainWhereTheViewRedrew) {
  Use2DRenderer();
  if (HasFatalFailure()) return;
  const plat::Rect old_rect = Bounds(kTokenLabel);
  // Four pixels in from the corner puts the picture across the token's old rectangle, which the
  // view must redraw when the token leaves.
  StartRedPicture(old_rect.left + 4, old_rect.top + 4);
  if (HasFatalFailure()) return;
  ASSERT_EQ(RedPixels(), kW * kH);
  ForgetRegions();
  LE_SEQNCR_Move3D(kToken, kTokenLabel, 0, kTokenScale, 8, 104);
  LE_SEQNCR_RunFrame(1);
  // Without this check the red count below would also hold if the view had drawn nothing at all.
  EXPECT_GT(Renderer().device->Stats().drawn, 0u);  // the view redrew under the picture
  EXPECT_EQ(RedPixels(), kW * kH);
  EXPECT_TRUE(flat[0]->invalid.Contains(x, y));
}

TEST_F(Rend3DWith2DTest, AStopped2DPictureLeavesTheViewUnderIt) {
  Use2DRenderer();
  if (HasFatalFailure()) return;
  // Over the token and the board, and over plain cleared ground.
  const plat::Rect token = Bounds(kTokenLabel);
  // The two places differ in what the view must bring back: meshes at the first, only its clear
  // colour at the second.
  for (const plat::Point at : {plat::Point{token.left + 4, token.top + 4}, plat::Point{700, 20}}) {
    SCOPED_TRACE(at.x);
    StartRedPicture(at.x, at.y);
    if (HasFatalFailure()) return;
    ASSERT_EQ(RedPixels(), kW * kH);
    LE_SEQNCR_Stop(picture, kPictureLabel);
    LE_SEQNCR_RunFrame(1);
    EXPECT_EQ(RedPixels(), 0);
    // Taken before the full redraw, which overwrites the target. Equal bytes mean the small repair
    // after the stop was complete.
    const std::vector<std::uint8_t> shown = Pixels();
    EXPECT_EQ(FullRedraw(), shown);
    LE_DATA_FreeItem(picture);
  }
}

TEST_F(Rend3DTest, AStoppedTokenLeavesOnlyItsRectangleToRedraw) {
  // Has to be read first: once the token is stopped there is no element left to ask.
  const plat::Rect old_rect = Bounds(kTokenLabel);
  ForgetRegions();
  LE_SEQNCR_Stop(kToken, kTokenLabel);
  LE_SEQNCR_RunFrame(1);
  EXPECT_EQ(flat[0]->invalid, plat::Region(old_rect));
  // Stopping ends the element and not its data; the item is still loaded as a mesh.
  EXPECT_EQ(LE_DATA_GetCurrentType(kToken), LE_DATA_DataMESHX);
  EXPECT_EQ(FullRedraw(), Pixels());
}

TEST_F(Rend3DTest, AnOutlinedTokenGetsAWhiteFrameJustInsideItsRectangle) {
  LE_SEQNCR_ElementRecord* e = LI_SEQNCR_FindElement(kToken, kTokenLabel, 0, nullptr);
  ASSERT_NE(e, nullptr);
  e->flags |= LE_SEQNCR_FLAG_OUTLINE;
  // The flag was set straight on the record, so the move is what gives the next frame something to
  // redraw.
  LE_SEQNCR_Move3D(kToken, kTokenLabel, 0, kTokenScale, 8, 104);
  LE_SEQNCR_RunFrame(1);
  const plat::Rect r = Bounds(kTokenLabel);
  ASSERT_FALSE(plat::RectIsEmpty(r));
  const auto at = [&](int x, int y) {
    std::uint16_t c;
    std::memcpy(&c, static_cast<const std::uint8_t*>(render.pixels) + y * render.pitch + 2 * x, 2);
    return c;
  };
  // Each corner is visited twice, by the row loop and by the column loop, and counts twice in both
  // sums. A rectangle of 30 by 20 needs 2 * 30 + 2 * 20 = 100. Right and bottom are exclusive,
  // hence the - 1.
  int white = 0, edge = 0;
  for (int x = r.left; x < r.right; ++x, edge += 2) white += (at(x, r.top) == 0xFFFF) + (at(x, r.bottom - 1) == 0xFFFF);
  for (int y = r.top; y < r.bottom; ++y, edge += 2) white += (at(r.left, y) == 0xFFFF) + (at(r.right - 1, y) == 0xFFFF);
  EXPECT_EQ(white, edge);
  // One pixel further in must not be white, so the frame is one pixel thick; the next check shows
  // that it does not spill out on the left.
  EXPECT_NE(at(r.left + 1, r.top + 1), 0xFFFF);
  EXPECT_NE(at(r.left - 1, r.top), 0xFFFF);
}

TEST_F(Rend3DTest, LightAndCameraChangesRedrawTheWholeViewOnce) {
  struct Case {
    const char* name;
    void (*change)();
    // Creating a light that is still off must not cost a redraw, so that case expects an empty
    // region.
    bool shows = true;  // false: the picture stays as it was
  };
  const Case cases[] = {
      {"ambient",
       [] {
         const float grey[3] = {0.6f, 0.6f, 0.6f};
         LE_REND3D_SetAmbientLight(1, grey);
       }},
      {"light colour",
       [] {
         const float c[4] = {0.5f, 0.5f, 0.2f, 1};
         EXPECT_EQ(LE_REND3D_SetLightColour(1, 0, c), 1);
       }},
      {"new light, off", [] { EXPECT_EQ(LE_REND3D_CreateLight(1, 3), 1); }, false},
      {"the new light on", [] { EXPECT_EQ(LE_REND3D_SetLightFlags(1, 3, 1), 1); }},
      {"camera",
       [] {
         const LE_MATH_Vector3D eye{0, 200, -190}, direction{0, -0.7f, 0.7f}, up{0, 1, 0};
         LE_SEQNCR_SetCamera(&eye, &direction, &up, Bits(0.785398163f), Bits(10), Bits(2000), 1);
       }},
      {"clip planes", [] { EXPECT_EQ(LE_REND3D_SetClipPlanes(1, 20, 1500), 1); }},
  };
  // The cases run on one renderer and build on each other: light 3 must have been created before
  // it can be switched on, so their order matters.
  for (const Case& c : cases) {
    ForgetRegions();
    c.change();
    LE_SEQNCR_RunFrame(1);
    EXPECT_EQ(flat[0]->invalid, c.shows ? plat::Region(kView) : plat::Region()) << c.name;
    ForgetRegions();
    // The second frame shows that a change is used up by the first one and does not redraw the
    // view for ever.
    LE_SEQNCR_RunFrame(1);
    EXPECT_TRUE(flat[0]->invalid.Empty()) << c.name;
  }
}

TEST_F(Rend3DTest, TheSceneKeepsThePlanesTheDeviceProjects) {
  const auto sent = [] {
    plat::D3DMatrix m;
    EXPECT_TRUE(Renderer().device->GetTransform(plat::D3DTransformState::kProjection, m));
    return m;
  };
  // Checks the scene's stored numbers and the device's matrix together, so that neither can move
  // without the other. The matrices are compared byte by byte with no tolerance, as both should
  // come from the same calculation.
  const auto expect = [&](float near_plane, float far_plane, float fov, const char* step) {
    const LI_REND3D_SceneClass& scene = *Renderer().scene;
    EXPECT_EQ(scene.nearPlane, near_plane) << step;
    EXPECT_EQ(scene.farPlane, far_plane) << step;
    EXPECT_EQ(scene.fieldOfView, fov) << step;
    const plat::D3DMatrix want = ToDevice(ProjectionMatrix(near_plane, far_plane, fov));
    EXPECT_EQ(0, std::memcmp(sent().m, want.m, sizeof want.m)) << step;
  };
  const LE_MATH_Vector3D eye{0, 200, -190}, direction{0, -0.7f, 0.7f}, up{0, 1, 0};
  LE_SEQNCR_SetCamera(&eye, &direction, &up, Bits(0.6f), Bits(12), Bits(1800), 1);
  LE_SEQNCR_RunFrame(1);
  expect(12, 1800, 0.6f, "camera");
  ASSERT_EQ(LE_REND3D_SetClipPlanes(1, 20, 1500), 1);
  // Checked before any frame runs: new clip planes reach the scene and the device at once, and the
  // 0.6 set by the camera call stays.
  expect(20, 1500, 0.6f, "clip planes keep the field of view");
  LE_SEQNCR_RunFrame(1);
  expect(20, 1500, 0.6f, "drawn");
  // Compares addresses, not values: the scene must point at the renderer's own view and camera
  // frame, so later changes there are seen without copying.
  EXPECT_EQ(Renderer().scene->viewport, &Renderer().view->View());
  ASSERT_NE(Renderer().cameraRig.currentFrame, nullptr);
  EXPECT_EQ(Renderer().scene->cameraFrame, Renderer().cameraRig.currentFrame);
}

TEST_F(Rend3DTest, TheCameraFollowsTheElementOfItsNotifyCode) {
  // A mesh started with notify code 3 at (10, 120, -250); the camera takes
  // its origin, and its z and y axes as direction and up.
  LE_MATH_Matrix3D m;
  const LE_MATH_Vector3D at{10, 120, -250};
  LE_MATH_Translate3D(&at, &m);
  // A second element of the token's item, told apart by label 7. The one from SetUp goes on
  // running under kTokenLabel.
  ASSERT_EQ(
      LE_SEQNCR_StartFull(kToken, 7, LED_EI, 0, 0, 0, LED_EI, 0, 0, 3, &m, 0, 3, 0, 0, 0, 0, 0, nullptr, 0, 0, 0, 0, 0),
      1);
  // Position, direction and up are null because the camera takes all three from the element whose
  // notify code is 3.
  LE_SEQNCR_SetCameraFull(3, nullptr, nullptr, nullptr, 0, 0, 0, LED_EI, 0, 0, 0, 1);
  LE_SEQNCR_RunFrame(1);
  EXPECT_EQ(Renderer().GetCameraMode(), 3);
  Vector3 v;
  EXPECT_TRUE(*LE_REND3D_GetCameraPosition(&v, 1) == Vector3(10, 120, -250));
  // The matrix only translates, so the element's axes are still those of the world: z is (0, 0, 1)
  // and y is (0, 1, 0).
  EXPECT_TRUE(*LE_REND3D_GetCameraDirection(&v, 1) == Vector3(0, 0, 1));
  EXPECT_TRUE(*LE_REND3D_GetCameraUp(&v, 1) == Vector3(0, 1, 0));
  EXPECT_EQ(flat[0]->invalid, plat::Region(kView));

  // Standing still, it redraws nothing more; moved, the camera goes with it.
  ForgetRegions();
  LE_SEQNCR_RunFrame(1);
  EXPECT_TRUE(flat[0]->invalid.Empty());
  LE_SEQNCR_Move3D(kToken, 7, 0, 1, 40, -250);
  LE_SEQNCR_RunFrame(1);
  EXPECT_EQ(LE_REND3D_GetCameraPosition(&v, 1)->x, 40);
  EXPECT_EQ(flat[0]->invalid, plat::Region(kView));
}

TEST_F(Rend3DTest, RefusedSetUpsAndLightSlots) {
  EXPECT_EQ(LE_REND3D_InitRenderer(1, 0, 0, 10, 10, &render, &primary, 7), 0);  // registered
  EXPECT_EQ(LE_REND3D_InitRenderer(5, 0, 0, 10, 10, &render, &primary, 7), 0);
  EXPECT_EQ(LE_REND3D_InitRenderer(3, 0, 0, 10, 10, nullptr, &primary, 7), 0);
  // Slots run from 0 to 3, so 4 and -1 are just outside. Slot 2 is in range but holds no light,
  // which the range and delete calls below refuse.
  EXPECT_EQ(LE_REND3D_CreateLight(1, 4), 0);
  EXPECT_EQ(LE_REND3D_CreateLight(1, -1), 0);
  EXPECT_EQ(LE_REND3D_CreateLight(1, 0), 0);  // in use
  EXPECT_EQ(LE_REND3D_SetLightRange(1, 2, 10), 0);
  EXPECT_EQ(LE_REND3D_DeleteLight(1, 2), 0);
  EXPECT_EQ(LE_REND3D_DeleteLight(1, 0), 1);
  // Filled with other numbers first, to show that asking a renderer that does not exist writes
  // zeros and does not leave the vector as it was.
  Vector3 v{1, 2, 3};
  LE_REND3D_GetCameraPosition(&v, 7);
  EXPECT_TRUE(v == Vector3(0, 0, 0));
  LE_REND3D_GetCameraPosition(&v, 1);
  EXPECT_TRUE(v == Vector3(-420, 605, 243));

  EXPECT_EQ(Renderer().Unregister(), 1);
  // A second call finds nothing registered and answers 0, so unregistering twice is harmless.
  EXPECT_EQ(Renderer().Unregister(), 0);
  // The elements left with the renderer and gave their items back.
  EXPECT_EQ(LI_SEQNCR_FindElement(kToken, kTokenLabel, 0, nullptr), nullptr);
  // The unload succeeds only if no element still holds the mesh item.
  EXPECT_TRUE(LE_DATA_Unload(kToken));
}

}  // namespace

namespace {

// A textured mesh kept past the display (as the scene keeps its meshes
// locked to the end) gives up its texture surface before the display goes,
// and keeps its picture.
class DisplayTextures : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    meshtest::MeshTest::Reset();
  }
  void TearDown() override {
    meshtest::MeshTest::Reset();
    // The materials go after the meshes and before the display.
    FreeMaterialList();
    DisplayTest::TearDown();
  }
  // Builds its own device, scene and view each time and uses nothing of the engine's display, so
  // it can draw a mesh after the display has been shut down.
  static std::vector<std::uint8_t> Draw(Mesh& mesh) {
    d3dtest::Bench bench{96, 72};
    LI_REND3D_SceneClass scene{bench.device};
    Render3D view{bench.device, {0, 0, 96, 72}, scene};
    view.SetCamera({0, 150, -150}, {0, 0, 0}, {0, 1, 0});
    view.SetClipPlanes(10, 2000, 0.785398163f);
    view.AddMesh(&mesh, identityMatrix);
    view.PrepareFrame();
    view.DrawFrame();
    return bench.ColorBytes();
  }
};

TEST_F(DisplayTextures, MeshesKeptToTheEndGiveUpTheirTextureSurfacesBeforeTheDisplayGoes) {
  ASSERT_EQ(Start(), 1);
  // Counted after Start, so the display's own surfaces are in the figure and only the mesh's
  // texture adds to it.
  const int surfaces = plat::LiveSurfaceCount();
  std::vector<std::uint8_t> block = meshtest::TileWithHouse();
  auto mesh = std::make_unique<Mesh>();
  ASSERT_EQ(mesh->LoadHmd(block), 1);
  TextureEntry* texture = nullptr;
  // Parts without a texture give null, so this goes on to the first part that has one.
  for (std::size_t i = 0; i < mesh->PartCount() && !texture; ++i) texture = mesh->GetPart(i)->Texture();
  ASSERT_NE(texture, nullptr);
  EXPECT_TRUE(texture->HasSurface());
  EXPECT_EQ(plat::LiveSurfaceCount(), surfaces + 1);
  const std::vector<std::uint8_t> before = Draw(*mesh);

  // The mesh is still alive here on purpose. The count of 0 below takes in both the display's
  // surfaces and the one the texture held.
  PC3DShutDown();
  EXPECT_EQ(plat::LiveSurfaceCount(), 0);
  EXPECT_FALSE(texture->HasSurface());
  EXPECT_EQ(Draw(*mesh), before);
  // Destroyed after the shutdown, when its texture has no surface left to release.
  mesh.reset();
}

// Meshes loaded and dropped again and again leave no texture surfaces or
// display memory behind.
TEST_F(DisplayTextures, TheTextureSurfacesOfAMeshGoWithIt) {
  ASSERT_EQ(Start(), 1);
  const std::size_t heap = PC3DHeapBytes();
  const int surfaces = plat::LiveSurfaceCount();
  for (int i = 0; i < 3; ++i) {
    // Declared before the mesh and so destroyed after it; the block is there for the mesh's whole
    // life.
    std::vector<std::uint8_t> block = meshtest::TileWithHouse();
    Mesh mesh;
    ASSERT_EQ(mesh.LoadHmd(block), 1);
    Draw(mesh);
  }
  EXPECT_EQ(PC3DHeapBytes(), heap);
  EXPECT_EQ(plat::LiveSurfaceCount(), surfaces);
}

}  // namespace
