// The software display's surfaces: fills, copies, stretches and keyed blits,
// rectangles refused outside a surface, locks, flips, palettes and lost surfaces.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/display.h"
#include "platform/display_device.h"
#include "platform/null/null_backend.h"
#include "platform/window.h"

namespace {

// Exercises the software display by writing raw pixel values into small surfaces, running one
// operation, and reading the raw values back. Each test gets its own display from SetUp. Make
// creates surfaces and hands their references to a shared list, which TearDown releases before the
// display, finally checking that no surface is left alive. A surface obtained in another way has
// to be added to that list by the test itself. Put and At go straight to surface memory, while
// Fill goes through the colour-fill blit.
class Surfaces : public ::testing::Test {
 protected:
  void SetUp() override { display = plat::CreateDisplayObject(); }
  void TearDown() override {
    for (plat::DisplaySurface* s : made) s->Release();
    display->Release();
    EXPECT_EQ(plat::LiveSurfaceCount(), 0);
  }
  // The flags say which fields of the description are filled in. A failed creation is recorded but
  // does not stop the test, and null comes back, so callers that go on to use the pointer may need
  // their own check. The list owns the reference: a test must not release the result itself.
  plat::DisplaySurface* Make(int w, int h, const plat::PixelFormat& f, std::uint32_t caps = plat::CAPS_OFFSCREENPLAIN) {
    plat::SurfaceDesc d;
    d.flags = plat::SD_CAPS | plat::SD_WIDTH | plat::SD_HEIGHT | plat::SD_PIXELFORMAT;
    d.width = static_cast<std::uint32_t>(w);
    d.height = static_cast<std::uint32_t>(h);
    d.format = f;
    d.caps = caps;
    plat::DisplaySurface* s = nullptr;
    EXPECT_EQ(display->CreateSurface(d, &s), plat::DD_OK);
    if (s) made.push_back(s);
    return s;
  }
  // Pitch counts bytes, not pixels: on an 8-wide 32-bit surface with pitch 32, pixel (3, 2) lies
  // at 2 * 32 + 3 * 4 = 76. Only the pixel's own bytes are copied into a zeroed value, so a 16-bit
  // pixel comes back with its upper half clear. Coordinates are not checked.
  static std::uint32_t At(plat::DisplaySurface* s, int x, int y) {
    const plat::FrameBuffer f = s->Memory();
    const auto* p = static_cast<const std::uint8_t*>(f.pixels) + y * f.pitch + x * plat::FormatBytes(f.format);
    std::uint32_t v = 0;
    std::memcpy(&v, p, static_cast<std::size_t>(plat::FormatBytes(f.format)));
    return v;
  }
  // Copies as many bytes of v as the pixel has, so on a little-endian machine a 16-bit surface
  // keeps just the low half. The value is already in the surface's format; nothing is converted.
  static void Put(plat::DisplaySurface* s, int x, int y, std::uint32_t v) {
    const plat::FrameBuffer f = s->Memory();
    auto* p = static_cast<std::uint8_t*>(f.pixels) + y * f.pitch + x * plat::FormatBytes(f.format);
    std::memcpy(p, &v, static_cast<std::size_t>(plat::FormatBytes(f.format)));
  }
  // A null rectangle fills the whole surface. The ASSERT leaves only this helper when it fails, so
  // the calling test carries on.
  static void Fill(plat::DisplaySurface* s, std::uint32_t v, const plat::Rect* r = nullptr) {
    plat::BltFx fx;
    fx.fillColor = v;
    ASSERT_EQ(s->Blt(r, nullptr, nullptr, plat::BLT_COLORFILL, &fx), plat::DD_OK);
  }

  plat::DisplayObject* display = nullptr;
  std::vector<plat::DisplaySurface*> made;
};

TEST_F(Surfaces, PitchAndFormatsOfEachKind) {
  // Rows are padded up to a multiple of four bytes: 3 pixels of 2 bytes make 6, stored as 8, and
  // 801 make 1602, stored as 1604. The 32-bit rows need no padding.
  const struct {
    plat::PixelFormat format;
    int width, pitch;
  } cases[] = {{plat::FormatRGB565(), 3, 8},   {plat::FormatXRGB8888(), 3, 12}, {plat::FormatARGB4444(), 5, 12},
               {plat::FormatARGB8888(), 1, 4}, {plat::FormatPalette8(), 5, 8},  {plat::FormatZ16(), 801, 1604}};
  for (const auto& c : cases) {
    plat::DisplaySurface* s = Make(c.width, 2, c.format);
    ASSERT_NE(s, nullptr);
    plat::SurfaceDesc d;
    s->GetSurfaceDesc(d);
    EXPECT_EQ(d.pitch, c.pitch);
    EXPECT_EQ(d.format, c.format);
  }
  plat::SurfaceDesc bad;
  bad.flags = plat::SD_CAPS | plat::SD_WIDTH | plat::SD_HEIGHT | plat::SD_PIXELFORMAT;
  bad.width = 4;
  bad.height = 4;
  bad.format.bitCount = 24;
  plat::DisplaySurface* none = nullptr;
  EXPECT_NE(display->CreateSurface(bad, &none), plat::DD_OK);
  // A valid format goes back in before the width is zeroed, so the second refusal can only come
  // from the width.
  bad.format = plat::FormatRGB565();
  bad.width = 0;
  EXPECT_NE(display->CreateSurface(bad, &none), plat::DD_OK);
  EXPECT_EQ(none, nullptr);
}

// Blits by a table: each copies a 4 x 2 source of distinct pixels into an 8 x 4 target.
TEST_F(Surfaces, CopyStretchAndKeyedBlits) {
  for (const plat::PixelFormat& format : {plat::FormatRGB565(), plat::FormatXRGB8888()}) {
    plat::DisplaySurface* src = Make(4, 2, format);
    // The top row holds 10 to 13 and the bottom row 14 to 17, so a value read from the target
    // tells which source pixel it came from.
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 4; ++x) Put(src, x, y, static_cast<std::uint32_t>(10 + y * 4 + x));
    // Both ends of the key range count, which makes pixels (2, 0) and (3, 0) transparent, but only
    // in blits that pass BLT_KEYSRC.
    plat::ColorKey key{12, 13};
    src->SetColorKey(plat::CKEY_SRCBLT, &key);
    // Right and bottom edges are exclusive. In the doubled blit, target (5, 3) maps to source (2,
    // 1), which is 10 + 4 + 2 = 16. In the shrunk one, target (1, 0) maps to source (2, 0), giving
    // 12 even though that value is in the key range, as keying is off.
    const struct {
      const char* name;
      plat::Rect dest;
      std::uint32_t flags;
      int x, y;
      std::uint32_t expected;
    } cases[] = {
        {"copy", {2, 1, 6, 3}, 0, 3, 1, 11},
        {"copy keeps the rest", {2, 1, 6, 3}, 0, 1, 1, 99},
        {"stretched twice", {0, 0, 8, 4}, 0, 5, 3, 16},
        {"stretched left edge", {0, 0, 8, 4}, 0, 0, 0, 10},
        {"keyed pixel skipped", {0, 0, 4, 2}, plat::BLT_KEYSRC, 2, 0, 99},
        {"keyed range skipped", {0, 0, 4, 2}, plat::BLT_KEYSRC, 3, 0, 99},
        {"unkeyed pixel drawn", {0, 0, 4, 2}, plat::BLT_KEYSRC, 1, 0, 11},
        {"shrunk", {0, 0, 2, 1}, 0, 1, 0, 12},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      // A new target for each case keeps one blit from showing through in the next, and 99 lies
      // outside the source values, so it marks untouched pixels.
      plat::DisplaySurface* dst = Make(8, 4, format);
      Fill(dst, 99);
      ASSERT_EQ(dst->Blt(&c.dest, src, nullptr, c.flags, nullptr), plat::DD_OK);
      EXPECT_EQ(At(dst, c.x, c.y), c.expected);
    }
  }
}

TEST_F(Surfaces, RectanglesOutsideASurfaceAreRefused) {
  plat::DisplaySurface* s = Make(8, 8, plat::FormatRGB565());
  plat::DisplaySurface* t = Make(4, 4, plat::FormatRGB565());
  plat::DisplaySurface* other = Make(4, 4, plat::FormatXRGB8888());
  // In order: a negative left edge, a right edge past 8, a bottom edge past 8, and a left edge
  // beyond the right one. Each is tried as a fill target, as a source on the 4 x 4 surface, and as
  // a lock.
  const plat::Rect outside[] = {{-1, 0, 4, 4}, {0, 0, 9, 4}, {0, 5, 4, 9}, {4, 0, 2, 4}};
  for (const plat::Rect& r : outside) {
    plat::BltFx fx;
    EXPECT_EQ(s->Blt(&r, nullptr, nullptr, plat::BLT_COLORFILL, &fx), plat::DDERR_INVALIDRECT);
    EXPECT_EQ(s->Blt(nullptr, t, &r, 0, nullptr), plat::DDERR_INVALIDRECT);
    plat::SurfaceDesc d;
    EXPECT_EQ(s->Lock(&r, d, 0), plat::DDERR_INVALIDRECT);
  }
  // The source is 4 wide and 4 high, so placed at 6 it would reach 10 on a surface of 8.
  EXPECT_EQ(s->BltFast(6, 6, t, nullptr, 0), plat::DDERR_INVALIDRECT);
  // Blits do not convert between pixel formats.
  EXPECT_EQ(s->Blt(nullptr, other, nullptr, 0, nullptr), plat::DDERR_INVALIDPIXELFORMAT);
}

TEST_F(Surfaces, LockGivesTheRectangleAndRefusesASecondLock) {
  plat::DisplaySurface* s = Make(8, 8, plat::FormatXRGB8888());
  Put(s, 3, 2, 0xABCDEF);
  const plat::Rect r{3, 2, 5, 4};
  plat::SurfaceDesc d;
  ASSERT_EQ(s->Lock(&r, d, plat::LOCK_WAIT), plat::DD_OK);
  // The returned pointer addresses the rectangle's top left pixel, while the pitch stays that of
  // the full row, 8 * 4 = 32.
  EXPECT_EQ(*static_cast<std::uint32_t*>(d.memory), 0xABCDEFu);
  EXPECT_EQ(d.pitch, 32);
  plat::SurfaceDesc again;
  EXPECT_EQ(s->Lock(nullptr, again, 0), plat::DDERR_SURFACEBUSY);
  EXPECT_EQ(s->Blt(nullptr, s, nullptr, 0, nullptr), plat::DDERR_SURFACEBUSY);
  EXPECT_EQ(s->Unlock(nullptr), plat::DD_OK);
  // The refused second lock did not count, so a single Unlock had already ended the locking.
  EXPECT_EQ(s->Unlock(nullptr), plat::DDERR_NOTLOCKED);
}

TEST_F(Surfaces, LostSurfacesRefuseUntilRestored) {
  plat::DisplaySurface* s = Make(4, 4, plat::FormatRGB565());
  plat::DisplaySurface* t = Make(4, 4, plat::FormatRGB565());
  Fill(s, 0x1111);
  s->MarkLost();
  plat::SurfaceDesc d;
  EXPECT_EQ(s->Lock(nullptr, d, 0), plat::DDERR_SURFACELOST);
  // A lost source is enough for refusal, even when the target is intact.
  EXPECT_EQ(t->Blt(nullptr, s, nullptr, 0, nullptr), plat::DDERR_SURFACELOST);
  EXPECT_EQ(s->Restore(), plat::DD_OK);
  EXPECT_EQ(At(s, 3, 3), 0x1111u);  // memory surfaces keep their picture
  s->MarkLost(true);
  s->Restore();
  EXPECT_NE(At(s, 3, 3), 0x1111u);  // unless the test asks for lost video memory
}

TEST_F(Surfaces, FlipExchangesTheChainAndPalettesAreShared) {
  display->SetCooperativeLevel(nullptr, plat::COOP_NORMAL);
  plat::SurfaceDesc d;
  d.flags = plat::SD_CAPS | plat::SD_BACKBUFFERCOUNT;
  d.caps = plat::CAPS_PRIMARYSURFACE | plat::CAPS_FLIP | plat::CAPS_COMPLEX;
  d.backBufferCount = 1;
  plat::DisplaySurface* primary = nullptr;
  ASSERT_EQ(display->CreateSurface(d, &primary), plat::DD_OK);
  made.push_back(primary);
  plat::DisplaySurface* back = nullptr;
  ASSERT_EQ(primary->GetAttachedSurface(plat::CAPS_BACKBUFFER, &back), plat::DD_OK);
  // The attached surface comes with a reference of its own, released in TearDown like the others.
  made.push_back(back);
  Fill(back, 0x5555);
  ASSERT_EQ(primary->Flip(nullptr, plat::FLIP_WAIT), plat::DD_OK);
  // A flip exchanges the memory behind the two objects, not the pointers held by the caller:
  // primary now shows the filled picture and back has the zeros primary held before.
  EXPECT_EQ(At(primary, 0, 0), 0x5555u);
  EXPECT_EQ(At(back, 0, 0), 0u);
  EXPECT_EQ(back->Flip(nullptr, 0), plat::DDERR_NOTFLIPPABLE);

  plat::PaletteEntry grey[256];
  // Blue runs opposite to red so that swapped channels would be noticed.
  for (int i = 0; i < 256; ++i)
    grey[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i), 0};
  plat::DisplayPalette* p = nullptr;
  ASSERT_EQ(display->CreatePalette(plat::PAL_8BIT | plat::PAL_ALLOW256, grey, &p), plat::DD_OK);
  plat::DisplaySurface* indexed = Make(2, 1, plat::FormatPalette8());
  indexed->SetPalette(p);
  // The surface has to hold its own reference, since the palette is still used below.
  p->Release();
  Put(indexed, 1, 0, 200);
  const plat::RgbaImage image = indexed->ToRgba();
  // Pixel 1 starts at byte 4 of the RGBA data: red is 200 and blue, two bytes on, is 255 - 200 =
  // 55.
  EXPECT_EQ(image.pixels[4], 200);
  EXPECT_EQ(image.pixels[6], 55);
  plat::DisplayPalette* back_p = nullptr;
  ASSERT_EQ(indexed->GetPalette(&back_p), plat::DD_OK);
  plat::PaletteEntry e;
  back_p->GetEntries(10, 1, &e);
  EXPECT_EQ(e.red, 10);
  // Entries 250 to 259 would run past the last one, 255.
  EXPECT_EQ(back_p->GetEntries(250, 10, &e), plat::DDERR_INVALIDPARAMS);
  back_p->Release();
}

// Changes to a shown primary are presented as they happen, or once for a
// held batch of them however many it holds.
TEST_F(Surfaces, HeldChangesToAShownPrimaryArePresentedOnce) {
  plat::SelectBackend(plat::Backend::Null);
  plat::ResetWindowing();
  ASSERT_TRUE(plat::RegisterWindowClass({"Test", 0, plat::DefWindowProc, 0}));
  const plat::Window window = plat::CreateMainWindow("Test", "Estatory", 0, 0, 0, 64, 48);
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(display->SetCooperativeLevel(window, plat::COOP_NORMAL), plat::DD_OK);
  plat::SurfaceDesc d;
  d.flags = plat::SD_CAPS;
  d.caps = plat::CAPS_PRIMARYSURFACE;
  plat::DisplaySurface* primary = nullptr;
  ASSERT_EQ(display->CreateSurface(d, &primary), plat::DD_OK);
  made.push_back(primary);
  // Counts are compared with this starting value, since earlier work may already have presented.
  const int before = plat::NullBackendPresentCount();
  Fill(primary, 1);
  EXPECT_EQ(plat::NullBackendPresentCount(), before + 1);
  primary->HoldPresents();
  for (int i = 0; i < 5; ++i) {
    const plat::Rect r{i * 4, 0, i * 4 + 2, 8};
    Fill(primary, 2, &r);
  }
  // Holds nest. With two open, the first release presents nothing, and the second presents the six
  // changes as one.
  primary->HoldPresents();
  Fill(primary, 3);
  primary->ReleasePresents();
  EXPECT_EQ(plat::NullBackendPresentCount(), before + 1);
  primary->ReleasePresents();
  EXPECT_EQ(plat::NullBackendPresentCount(), before + 2);
  primary->ReleasePresents();  // one release too many changes nothing
  primary->HoldPresents();
  primary->ReleasePresents();  // nothing changed while held
  EXPECT_EQ(plat::NullBackendPresentCount(), before + 2);
  // An immediate present here shows that the surplus release did not upset the hold count.
  Fill(primary, 4);
  EXPECT_EQ(plat::NullBackendPresentCount(), before + 3);
  plat::ResetWindowing();
}

TEST_F(Surfaces, TheDeviceIsOneHardwareDeviceRenderingAt16And32Bits) {
  const auto devices = display->EnumDevices();
  ASSERT_EQ(devices.size(), 1u);
  plat::DeviceDesc hw, em;
  ASSERT_EQ(display->GetDeviceDesc(devices[0].guid, &hw, &em), plat::DD_OK);
  EXPECT_EQ(hw.colorModel, plat::COLOR_RGB);
  EXPECT_EQ(hw.renderBitDepths, plat::BD_16 | plat::BD_32);
  EXPECT_EQ(display->EnumZBufferFormats(devices[0].guid).front(), plat::FormatZ16());
  plat::DisplaySurface* target = Make(16, 16, plat::FormatRGB565(), plat::CAPS_3DDEVICE);
  plat::DisplaySurface* plain = Make(16, 16, plat::FormatRGB565());
  plat::DeviceObject* device = nullptr;
  // The two surfaces differ only in CAPS_3DDEVICE, so that capability decides whether a device can
  // draw into one.
  EXPECT_NE(display->CreateDevice(devices[0].guid, plain, &device), plat::DD_OK);
  ASSERT_EQ(display->CreateDevice(devices[0].guid, target, &device), plat::DD_OK);
  EXPECT_EQ(device->Target(), target);
  EXPECT_EQ(device->BeginScene(), plat::DD_OK);
  EXPECT_NE(device->BeginScene(), plat::DD_OK);
  EXPECT_EQ(device->EndScene(), plat::DD_OK);
  plat::ViewportObject* v = plat::CreateViewportObject();
  // A viewport must be added to the device before it can be made current.
  EXPECT_NE(device->SetCurrentViewport(v), plat::DD_OK);
  ASSERT_EQ(device->AddViewport(v), plat::DD_OK);
  ASSERT_EQ(device->SetCurrentViewport(v), plat::DD_OK);
  v->Release();
  // TearDown's surface count also requires that the released device no longer keeps its target
  // alive.
  device->Release();
}

TEST_F(Surfaces, MemoryHandsOverToTheRasteriser) {
  // For formats that are not taken, the raster column is a filler that the loop skips before
  // comparing.
  const struct {
    plat::PixelFormat format;
    bool taken;
    plat::RasterFormat raster;
  } cases[] = {{plat::FormatRGB565(), true, plat::RasterFormat::kRgb565},
               {plat::FormatXRGB8888(), true, plat::RasterFormat::kXrgb8888},
               {plat::FormatARGB4444(), true, plat::RasterFormat::kArgb4444},
               {plat::FormatARGB8888(), true, plat::RasterFormat::kArgb8888},
               {plat::FormatARGB1555(), false, plat::RasterFormat::kRgb565},
               {plat::FormatPalette8(), false, plat::RasterFormat::kRgb565}};
  for (const auto& c : cases) {
    plat::DisplaySurface* s = Make(10, 3, c.format);
    plat::RasterTarget t;
    ASSERT_EQ(plat::ToRasterTarget(s, t), c.taken);
    if (!c.taken) continue;
    EXPECT_EQ(t.format, c.raster);
    // The target points at the surface's own memory, so drawing lands there without a copy.
    EXPECT_EQ(t.pixels, s->Memory().pixels);
    EXPECT_EQ(t.width, 10);
    EXPECT_EQ(t.pitch, plat::PitchFor(10, c.format));
  }
  plat::DepthTarget z;
  EXPECT_TRUE(plat::ToDepthTarget(Make(4, 4, plat::FormatZ16(), plat::CAPS_ZBUFFER), z));
  EXPECT_EQ(z.format, plat::DepthFormat::kZ16);
  EXPECT_TRUE(plat::ToDepthTarget(Make(4, 4, plat::FormatZ32(), plat::CAPS_ZBUFFER), z));
  EXPECT_EQ(z.format, plat::DepthFormat::kZ32F);
  EXPECT_FALSE(plat::ToDepthTarget(Make(4, 4, plat::FormatRGB565()), z));
}

}  // namespace
