// The started display: clearing, flipping and copying, pause and resume with
// the application, lost surfaces restored with their picture, and the frame as PNG.
#include <gtest/gtest.h>

#include <cstring>

#include "display_fixture.h"
#include "platform/png.h"

namespace {

// Reads a 16-bit pixel. The pitch is in bytes, so the row is stepped on a byte pointer before the
// cast and x is counted in pixels after it.
std::uint16_t PixelAt(plat::DisplaySurface* s, int x, int y) {
  const plat::FrameBuffer f = s->Memory();
  return reinterpret_cast<const std::uint16_t*>(static_cast<const std::uint8_t*>(f.pixels) + y * f.pitch)[x];
}

// A null rectangle fills the whole surface. ASSERT_TRUE needs a void function and leaves only this
// helper, so a failed fill is reported while the calling test runs on.
void Fill(Surface& s, std::uint32_t value, const plat::Rect* r = nullptr) {
  plat::BltFx fx;
  fx.fillColor = value;
  ASSERT_TRUE(s.Blt(r, nullptr, nullptr, plat::BLT_COLORFILL, &fx));
}

// The callback is a plain function that cannot capture, so its calls are gathered here. The list
// outlives a test and must be cleared before use.
std::vector<std::pair<int, std::uint32_t>> pause_calls;
void RecordPause(int paused, std::uint32_t user) { pause_calls.emplace_back(paused, user); }

TEST_F(DisplayTest, ClearFlipAndCopyShowTheRenderTarget) {
  ASSERT_EQ(Start(), 1);
  Surface& rt = *CurrentRenderSurface();
  Surface& primary = *CurrentPrimarySurface();
  Fill(rt, 0xF800);
  const int shown = plat::NullBackendPresentCount();
  // Full screen: the flip shows the back buffer and hands back the old front.
  ASSERT_TRUE(FlipScreen());
  EXPECT_EQ(plat::NullBackendPresentCount(), shown + 1);
  // The far corner of the 800 x 600 screen, so a picture shown only in part would fail.
  EXPECT_EQ(PixelAt(primary.surface, 799, 599), 0xF800);
  EXPECT_EQ(PixelAt(rt.surface, 0, 0), 0x0000);
  // The front surface is still red from the flip, so reading zero from it shows that the clear
  // reaches the screen and not just the render target.
  PC3DClearScreen();
  EXPECT_EQ(PixelAt(primary.surface, 0, 0), 0x0000);
  PC3DShutDown();

  // Written between shutdown and the next start, so that the second Start() comes up in a window.
  WriteSetting("WindowedMode", "1");
  ASSERT_EQ(Start(), 1);
  Surface& wrt = *CurrentRenderSurface();
  // The right edge is exclusive: column 399 is filled and column 400 is not, which the two reads
  // after the flip check.
  const plat::Rect half{0, 0, 400, 600};
  Fill(wrt, 0x07E0, &half);
  ASSERT_TRUE(FlipScreen());
  EXPECT_EQ(PixelAt(CurrentPrimarySurface()->surface, 399, 10), 0x07E0);
  EXPECT_EQ(PixelAt(CurrentPrimarySurface()->surface, 400, 10), 0x0000);
  // The render target keeps its picture in a window.
  EXPECT_EQ(PixelAt(wrt.surface, 0, 0), 0x07E0);
}

TEST_F(DisplayTest, PauseAndResumeFollowTheApplication) {
  ASSERT_EQ(Start(), 1);
  pause_calls.clear();
  pGlobalData->SetPauseCallback(RecordPause, 77);
  PC3DWindowProc(window, plat::WM_ACTIVATEAPP, 0, 0);
  EXPECT_TRUE(pGlobalData->flags & GLOBALDATA_FLAG_PAUSED);
  EXPECT_TRUE(plat::NullBackendMinimized());
  PC3DWindowProc(window, plat::WM_ACTIVATEAPP, 0, 0);  // a second pause does nothing
  const int shown = plat::NullBackendPresentCount();
  // A flip while paused reports success but presents nothing, so callers need not treat the pause
  // as a failure.
  EXPECT_EQ(FlipScreen(), 1);
  EXPECT_EQ(plat::NullBackendPresentCount(), shown);
  PC3DWindowProc(window, plat::WM_ACTIVATEAPP, 1, 0);
  EXPECT_FALSE(pGlobalData->flags & GLOBALDATA_FLAG_PAUSED);
  EXPECT_FALSE(plat::NullBackendMinimized());
  // One call for each change of state: the repeated deactivation adds none, and the user value 77
  // comes back with both. Compared before the menu messages below, so it covers only the
  // application switch.
  const std::vector<std::pair<int, std::uint32_t>> expected{{1, 77}, {0, 77}};
  EXPECT_EQ(pause_calls, expected);
  // The menu loop pauses too.
  PC3DWindowProc(window, 0x0211, 0, 0);
  EXPECT_TRUE(pGlobalData->flags & GLOBALDATA_FLAG_PAUSED);
  PC3DWindowProc(window, 0x0212, 0, 0);
  EXPECT_FALSE(pGlobalData->flags & GLOBALDATA_FLAG_PAUSED);
  EXPECT_EQ(PC3DWindowProc(window, 0x0085, 0, 0), 1);
}

TEST_F(DisplayTest, AWindowIsNotMinimisedWhenPaused) {
  ASSERT_EQ(Start(1), 1);
  PC3DWindowProc(window, plat::WM_ACTIVATEAPP, 0, 0);
  EXPECT_TRUE(pGlobalData->flags & GLOBALDATA_FLAG_PAUSED);
  EXPECT_FALSE(plat::NullBackendMinimized());
}

TEST_F(DisplayTest, ALostSurfaceIsRestoredWithItsPicture) {
  ASSERT_EQ(Start(1), 1);
  Surface& rt = *CurrentRenderSurface();
  Fill(rt, 0x1234);
  plat::MarkAllSurfacesLost();
  plat::SurfaceDesc d;
  // A lock does not restore: it fails and leaves the surface lost, until the flip below brings it
  // back.
  EXPECT_FALSE(rt.Lock(d, plat::LOCK_WAIT, nullptr));
  EXPECT_EQ(rt.surface->IsLost(), plat::DDERR_SURFACELOST);
  // A blit restores what is lost and is made again: its result is the answer.
  ASSERT_TRUE(FlipScreen());
  EXPECT_EQ(rt.surface->IsLost(), plat::DD_OK);
  EXPECT_EQ(PixelAt(CurrentPrimarySurface()->surface, 5, 5), 0x1234);
  EXPECT_EQ(PixelAt(rt.surface, 5, 5), 0x1234);
  ASSERT_TRUE(rt.Lock(d, plat::LOCK_WAIT, nullptr));
  // Locks do not nest. The second is refused without disturbing the first, so one unlock succeeds
  // and the next has nothing to release.
  EXPECT_FALSE(rt.Lock(d, plat::LOCK_WAIT, nullptr));  // locked already
  EXPECT_TRUE(rt.Unlock(nullptr));
  EXPECT_FALSE(rt.Unlock(nullptr));
}

// Covers the window's copy first, then the full screen flip; both must answer 0 when the restore
// fails.
TEST_F(DisplayTest, ASurfaceThatCannotBeRestoredReportsFailure) {
  ASSERT_EQ(Start(1), 1);
  plat::MarkAllSurfacesLost();
  plat::FailNextRestores(1);
  EXPECT_EQ(FlipScreen(), 0);
  // Withdraws the failure, after which the same lost surfaces are restored by the next flip: one
  // failed attempt is not final.
  plat::FailNextRestores(0);
  EXPECT_EQ(FlipScreen(), 1);
  // Shuts down with surfaces lost and a restore set to fail; the display must still start again
  // afterwards.
  plat::MarkAllSurfacesLost();
  plat::FailNextRestores(1);
  PC3DShutDown();
  ASSERT_EQ(Start(), 1);
  plat::MarkAllSurfacesLost();
  plat::FailNextRestores(1);
  EXPECT_EQ(FlipScreen(), 0);
  // The setting is kept outside the surfaces, so it is cleared here to keep a pending failure out
  // of later tests.
  plat::FailNextRestores(0);
}

// The full screen counterpart of the windowed restore: the picture must survive the loss and reach
// the front by flipping.
TEST_F(DisplayTest, AFlipMeetingALostChainRestoresIt) {
  ASSERT_EQ(Start(), 1);
  Fill(*CurrentRenderSurface(), 0x4321);
  plat::MarkAllSurfacesLost();
  ASSERT_TRUE(FlipScreen());
  EXPECT_EQ(PixelAt(CurrentPrimarySurface()->surface, 0, 0), 0x4321);
}

TEST_F(DisplayTest, TheFrameIsWrittenAsPng) {
  ASSERT_EQ(Start(1), 1);
  Fill(*CurrentRenderSurface(), 0xF800);
  const std::string path = temp.path() + "frame.png";
  // The request only names the file; the frame is written by the flip that follows, so it must
  // come first.
  plat::RequestFrameCapture(path);
  ASSERT_TRUE(FlipScreen());
  plat::RgbaImage image;
  ASSERT_TRUE(plat::PngRead(path, image));
  ASSERT_EQ(image.width, 800);
  ASSERT_EQ(image.height, 600);
  // Red at its five-bit maximum, 31, widens to the full 255 rather than 248, and the pixel is
  // written opaque.
  EXPECT_EQ(image.pixels[0], 255);
  EXPECT_EQ(image.pixels[1], 0);
  EXPECT_EQ(image.pixels[2], 0);
  EXPECT_EQ(image.pixels[3], 255);
}

TEST_F(DisplayTest, SurfacesFromBitmapFilesInTheNearestFormat) {
  ASSERT_EQ(Start(), 1);
  // A 2 x 2 bitmap of 24 bits, bottom row first: blue, white / red, green.
  std::string bmp = "BM";
  // Appends the low bytes of v, lowest first, as bitmap headers store them: le(54, 4) gives 36 00
  // 00 00 in hex.
  auto le = [&bmp](std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) bmp += static_cast<char>(v >> (8 * i));
  };
  // The file size: 54 bytes of headers and two rows of 8, each being 6 bytes of pixels padded to a
  // multiple of four.
  le(54 + 16, 4);
  le(0, 4);
  le(54, 4);
  le(40, 4);
  le(2, 4);
  le(2, 4);
  le(1, 2);
  le(24, 2);
  le(0, 4);
  le(16, 4);
  bmp += std::string(16, '\0');
  // The length is given because the data holds zero bytes, at which a plain literal would end.
  // Pixels are stored blue, green, red.
  bmp += std::string("\xFF\x00\x00\xFF\xFF\xFF\x00\x00", 8);
  bmp += std::string("\x00\x00\xFF\x00\xFF\x00\x00\x00", 8);
  temp.Write("Resources/104.bmp", bmp);
  Surface s(104, 0, 0);
  ASSERT_NE(s.surface, nullptr);
  EXPECT_EQ(s.width, 2);
  plat::PixelFormat f;
  s.surface->GetPixelFormat(f);
  EXPECT_EQ(f, plat::FormatRGB565());
  // The file's second row comes out on top, so red and green are at y = 0 and blue and white at y
  // = 1.
  EXPECT_EQ(PixelAt(s.surface, 0, 0), 0xF800);
  EXPECT_EQ(PixelAt(s.surface, 1, 0), 0x07E0);
  EXPECT_EQ(PixelAt(s.surface, 0, 1), 0x001F);
  EXPECT_EQ(PixelAt(s.surface, 1, 1), 0xFFFF);
  // A copy of a smaller size takes what fits; another format refuses.
  Surface copy;
  ASSERT_TRUE(copy.CreateCopy(s, 0, 0));
  EXPECT_EQ(PixelAt(copy.surface, 1, 1), 0xFFFF);
  Surface other;
  // Same size and also 16 bits a pixel, so the format alone is the reason for the refusal.
  ASSERT_TRUE(other.CreateTexture(2, 2, plat::FormatARGB4444()));
  EXPECT_FALSE(other.CopyFrom(s));
  // A damaged file gives an empty surface.
  temp.Write("Resources/105.bmp", bmp.substr(0, 60));
  Surface damaged(105, 0, 0);
  EXPECT_EQ(damaged.surface, nullptr);
  Surface absent(106, 1, 0);
  EXPECT_EQ(absent.surface, nullptr);
}

}  // namespace
