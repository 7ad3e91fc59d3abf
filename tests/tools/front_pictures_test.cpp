// The front end's pictures as the builder makes them: the screens' titles
// stand clear of the chat window that a network game opens over them.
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

}  // namespace
