/*
 * Writes a small image to a temporary folder, reads it back and compares size and pixels, then
 * checks that damaged, absent and inconsistent input is refused.
 */
#include "platform/png.h"

#include <gtest/gtest.h>

#include "temp_folder.h"

namespace {

TEST(Png, RoundTripKeepsEveryByteAndRefusesBadFiles) {
  TempFolder dir;
  plat::RgbaImage image;
  image.width = 3;
  image.height = 2;
  // 3 x 2 pixels of 4 bytes make 24; the values run from 0 to 253, so all differ.
  for (int i = 0; i < 24; ++i) image.pixels.push_back(std::uint8_t(i * 11));
  ASSERT_TRUE(plat::PngWrite(dir.path() + "a.png", image));
  plat::RgbaImage back;
  ASSERT_TRUE(plat::PngRead(dir.path() + "a.png", back));
  EXPECT_EQ(back.width, 3);
  EXPECT_EQ(back.height, 2);
  EXPECT_EQ(back.pixels, image.pixels);

  dir.Write("bad.png", "\x89PNG\r\n\x1a\n not really");
  EXPECT_FALSE(plat::PngRead(dir.path() + "bad.png", back));
  EXPECT_FALSE(plat::PngRead(dir.path() + "missing.png", back));
  // 23 bytes no longer match 3 x 2 x 4.
  image.pixels.pop_back();
  EXPECT_FALSE(plat::PngWrite(dir.path() + "short.png", image));
}

}  // namespace
