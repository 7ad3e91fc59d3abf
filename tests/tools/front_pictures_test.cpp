// The front end's pictures as the builder makes them: the screens' titles
// stand clear of the chat window that a network game opens over them, the
// menu's backdrop hides the control bar, and the slot lists hold their text
// buttons.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/bytes.h"
#include "tools/datamaker/FrontPictures.h"

namespace {

// A picture's palette index at x, y, from its item's bytes (16-byte header,
// 8-byte palette entries, rows padded to 4).
struct Indexed {
  int width = 0, height = 0;
  const std::uint8_t* rows = nullptr;
  int At(int x, int y) const { return rows[static_cast<std::size_t>(y) * ((width + 3) & ~3) + x]; }
};
Indexed Read(const datawriter::Bytes& b) {
  Indexed p;
  p.width = plat::GetLE16(b.data());
  p.height = plat::GetLE16(b.data() + 2);
  p.rows = b.data() + 16 + 8 * plat::GetLE16(b.data() + 12);
  return p;
}

TEST(FrontPictures, TitlesStandClearOfTheChatWindow) {
  // The chat window opens at 10, 10 with 246 x 99; the backgrounds are shaded
  // row by row, so a row under the window shows one colour unless text crosses it.
  const datawriter::TextTable texts;
  for (std::uint32_t id : {0x50003u, 0x502a7u, 0x50288u, 0x5027du, 0x50289u, 0x5027cu}) {
    SCOPED_TRACE(testing::Message() << std::hex << id);
    datawriter::Item item;
    ASSERT_TRUE(datawriter::FrontItem(id, texts, &item));
    const Indexed p = Read(item.bytes);
    int crossed = 0;
    for (int y = 10; y < 10 + 99; ++y)
      for (int x = 10; x < 10 + 246; ++x) crossed += p.At(x, y) != p.At(10, y);
    EXPECT_EQ(crossed, 0) << "pixels of the title under the chat window";
  }
}

// Nothing draws in the control bar's place while the menu or the house rules
// are on show: the backdrop of those screens covers the whole screen, so no
// picture of the bar stays behind the menu's tabs and text buttons.
TEST(FrontPictures, TheMenuBackdropCoversTheWholeScreen) {
  datawriter::Item item;
  ASSERT_TRUE(datawriter::FrontItem(0x30002, {}, &item));
  const Indexed p = Read(item.bytes);
  ASSERT_EQ(p.width, 800);
  ASSERT_EQ(p.height, 600);
  int transparent = 0;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) transparent += p.At(x, y) == 0;
  EXPECT_EQ(transparent, 0);
}

// The OK and Close texts (24 high at 430) stand inside the lists' frames,
// clear of the brass edge at the bottom.
TEST(FrontPictures, TheSlotListsHoldTheirTextButtons) {
  for (std::uint32_t id : {0x50255u, 0x502a4u, 0x501c3u}) {
    SCOPED_TRACE(testing::Message() << std::hex << id);
    datawriter::Item item;
    ASSERT_TRUE(datawriter::FrontItem(id, {}, &item));
    const Indexed p = Read(item.bytes);
    ASSERT_GE(p.height, 430 + 24 + 4);
    const int edge = p.At(330, p.height - 2);
    for (int y = 430; y < 430 + 24; ++y) EXPECT_NE(p.At(430, y), edge) << y;
  }
}

}  // namespace
