// The front end's pictures as the builder makes them: the screens' titles
// stand clear of the chat window that a network game opens over them, the
// menu's backdrop hides the control bar, and the slot lists hold their text
// buttons.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "platform/bytes.h"
#include "platform/wstr.h"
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

namespace {

// Every font file of the game folder has its family's licence beside it, and
// the credits name each family with that file and the others' libraries and
// tools the game is made with.
TEST(FrontPictures, TheFontsShipWithTheirLicencesAndTheCreditsNameTheOthersWork) {
  std::set<std::string> families;
  int fonts = 0;
  for (const auto& entry : std::filesystem::directory_iterator(ESTATORY_GAME_DIR "/Fonts")) {
    const std::string name = entry.path().filename().string();
    if (entry.path().extension() != ".ttf") continue;
    ++fonts;
    const std::size_t style = name.find_first_of("SM", 1);  // Sans, Serif, Mono
    ASSERT_NE(style, std::string::npos) << name;
    families.insert(name.substr(0, style));
  }
  EXPECT_GT(fonts, 0);
  std::set<std::u16string> credited;
  std::u16string licences;
  for (const datawriter::ThirdPartyWork& w : datawriter::kThirdPartyWorks) {
    credited.insert(w.name);
    licences += w.licence;
  }
  const std::map<std::string, std::string> licence_words = {{"Liberation", "Open Font License"},
                                                            {"DejaVu", "Bitstream Vera"}};
  for (const std::string& family : families) {
    const std::string licence = family + "-LICENSE.txt";
    datawriter::Bytes text;
    ASSERT_TRUE(datawriter::ReadFile(ESTATORY_GAME_DIR "/Fonts/" + licence, &text)) << licence;
    ASSERT_TRUE(licence_words.count(family)) << family << " fonts with a licence the test does not know";
    EXPECT_NE(std::string(text.begin(), text.end()).find(licence_words.at(family)), std::string::npos) << licence;
    EXPECT_TRUE(credited.count(plat::Utf8ToWide(family + " fonts"))) << family;
    EXPECT_NE(licences.find(plat::Utf8ToWide("Fonts/" + licence)), std::u16string::npos) << licence;
  }
  for (const char16_t* work :
       {u"SDL2", u"zlib", u"libpng", u"FreeType", u"Dear ImGui", u"FFmpeg's libavcodec", u"libgsm", u"espeak-ng"})
    EXPECT_TRUE(credited.count(work)) << plat::WideToUtf8(work);
}

}  // namespace
