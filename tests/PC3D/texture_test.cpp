// Texture entries in each drawable format, entries made from bitmap files,
// and a texture surface given another picture.
#include <gtest/gtest.h>

#include <cstring>

#include "PC3D/Texture.h"
#include "bitmap_file.h"
#include "display_fixture.h"
#include "restore.h"

namespace {

// An entry's picture goes from its own memory to a surface and back again, and must stay the same
// byte for byte in each format the device can draw.
TEST_F(DisplayTest, TextureEntriesHoldEachDrawableFormat) {
  ASSERT_EQ(Start(), 1);
  // Surfaces of the running display are counted too, so the checks compare against this number and
  // not against 0.
  const int surfaces = plat::LiveSurfaceCount();
  const struct {
    plat::RasterFormat format;
    plat::PixelFormat pixels;
    int bytes;
  } cases[] = {{plat::RasterFormat::kRgb565, plat::FormatRGB565(), 2},
               {plat::RasterFormat::kArgb4444, plat::FormatARGB4444(), 2},
               {plat::RasterFormat::kArgb8888, plat::FormatARGB8888(), 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes * 10 + static_cast<int>(c.format));
    auto* e = new TextureEntry(TexturePageWord(64, 0), 0, 64, 0, 4, 2, c.format);
    std::vector<std::uint8_t> picture(static_cast<std::size_t>(4 * 2 * c.bytes));
    // The largest picture has 4 * 2 * 4 = 32 bytes, and 31 * 7 + 1 = 218 still fits a byte. All
    // values therefore differ, and a shifted or swapped byte is noticed.
    for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<std::uint8_t>(i * 7 + 1);
    std::memcpy(e->Pixels(), picture.data(), picture.size());
    // The pixels have to be filled in before this call, which puts them into a surface and raises
    // the live count by one.
    e->Commit();
    ASSERT_TRUE(e->HasSurface());
    EXPECT_EQ(plat::LiveSurfaceCount(), surfaces + 1);
    // Drawn from its surface, in its format; the surface locks like any other.
    const plat::TextureImage& image = e->Image();
    EXPECT_EQ(image.format, c.format);
    EXPECT_EQ(image.width, 4);
    plat::SurfaceDesc d;
    ASSERT_TRUE(e->TextureSurface()->Lock(d, plat::LOCK_WAIT | plat::LOCK_READONLY, nullptr));
    EXPECT_EQ(d.format, c.pixels);
    // Rows are compared one at a time because the surface's pitch may be wider than the picture,
    // which is packed without gaps.
    for (int y = 0; y < 2; ++y)
      EXPECT_EQ(std::memcmp(static_cast<const std::uint8_t*>(d.memory) + y * d.pitch, &picture[y * 4 * c.bytes],
                            static_cast<std::size_t>(4 * c.bytes)),
                0);
    EXPECT_TRUE(e->TextureSurface()->Unlock(nullptr));
    // Taken back into the entry's own memory with its picture.
    e->ReleaseSurface();
    EXPECT_FALSE(e->HasSurface());
    EXPECT_EQ(e->Image().format, c.format);
    EXPECT_EQ(std::memcmp(e->Pixels(), picture.data(), picture.size()), 0);
    // This gives up the only reference, so the entry is destroyed and must not be used afterwards.
    e->Unreference();
    EXPECT_EQ(plat::LiveSurfaceCount(), surfaces);
  }
}

TEST_F(DisplayTest, TextureEntriesFromBitmapFiles) {
  ASSERT_EQ(Start(), 1);
  // The texture set and the release switch are globals that other tests share, so both are
  // restored at the end.
  const Restore<std::uint16_t> set(currentTextureSet);
  const Restore<bool> release(releaseTexturesAfterLoad);
  SetTextureSet(6);
  SetReleaseTexturesAfterLoad(0);
  EXPECT_FALSE(releaseTexturesAfterLoad);
  temp.Write("Cities/a.bmp", testbmp::Bitmap24(8, 4, 0, 0, 255));
  const int surfaces = plat::LiveSurfaceCount();
  // The name uses a backslash although the file was written with a forward slash, so the lookup
  // has to accept both.
  TextureEntry* e = CreateTextureEntry(448, 384, "Cities\\a.bmp");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->set, 6);
  EXPECT_EQ(e->x, 448);
  EXPECT_EQ(e->y, 384);
  EXPECT_EQ(e->page, TexturePageWord(448, 384));
  EXPECT_EQ(e->page, 0x80 | 7 | 0x10);
  EXPECT_EQ(e->width, 8);
  EXPECT_EQ(e->height, 4);
  EXPECT_EQ(e->RefCount(), 1);
  // Creating an entry does not put it in the cache; the caller holds the single reference.
  EXPECT_TRUE(textureCache.empty());
  const plat::TextureImage& image = e->Image();
  ASSERT_NE(image.pixels, nullptr);
  EXPECT_EQ(image.format, plat::RasterFormat::kRgb565);
  // The bitmap is plain red, which in RGB 5-6-5 fills the top five bits: 0xF800.
  EXPECT_EQ(*static_cast<const std::uint16_t*>(image.pixels), 0xF800);

  // The surface adopts another picture (an alpha texture): the entry draws it.
  Surface alpha;
  ASSERT_TRUE(alpha.CreateTexture(8, 4, plat::FormatARGB4444()));
  // The address is taken before Detach gives the memory away, to show later that the entry draws
  // this very memory and not a copy.
  const void* memory = alpha.Memory().pixels;
  ASSERT_TRUE(e->TextureSurface()->Attach(alpha.Detach()));
  EXPECT_EQ(e->Image().format, plat::RasterFormat::kArgb4444);
  EXPECT_EQ(e->Image().pixels, memory);
  // Still one more than at the start: the adopted picture replaced the old one, which was freed.
  EXPECT_EQ(plat::LiveSurfaceCount(), surfaces + 1);
  e->Unreference();
  EXPECT_EQ(plat::LiveSurfaceCount(), surfaces);

  // A file that gives no surface gives no entry and leaves nothing behind.
  temp.Write("Cities/bad.bmp", testbmp::Bitmap24(8, 4, 0, 0, 0).substr(0, 60));
  // The first file is cut to 60 bytes. After the usual 54 bytes of headers only 6 of the 96 pixel
  // bytes are left. The second file does not exist.
  for (const char* name : {"Cities\\bad.bmp", "Cities\\none.bmp"}) {
    EXPECT_EQ(CreateTextureEntry(0, 0, name), nullptr) << name;
    EXPECT_EQ(plat::LiveSurfaceCount(), surfaces) << name;
  }
  EXPECT_EQ(CreateTextureEntry(0, 0, nullptr), nullptr);
}

}  // namespace
