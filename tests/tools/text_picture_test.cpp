// Text in the builder's pictures: a golden table of faces, sizes, weights,
// alignments and colours, and text that never leaves its box or picture.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <zlib.h>

#include "golden.h"
#include "temp_folder.h"
#include "tools/datamaker/DataSet.h"
#include "platform/font.h"
#include "tools/datamaker/TabPictures.h"
#include "tools/datamaker/TextPicture.h"

namespace {

using datawriter::TextAlign;
using datawriter::TextBox;
using datawriter::TextStyle;

plat::RgbaImage Filled(int width, int height, std::uint32_t rgb) {
  plat::RgbaImage image{width, height, {}};
  for (int i = 0; i < width * height; ++i)
    image.pixels.insert(image.pixels.end(), {static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
                                             static_cast<std::uint8_t>(rgb), 255});
  return image;
}

struct Row {
  std::u16string text;
  TextStyle style;
  TextAlign align;
  std::uint32_t rgb;
};

TEST(TextPicture, GoldenTable) {
  const std::vector<Row> rows = {
      {u"Roll the dice", {"Arial", 12}, TextAlign::Left, 0x000000},
      {u"BUY $350", {"Arial", 12, true}, TextAlign::Centre, 0xC00000},
      {u"Mortgaged", {"Arial", 10, false, true}, TextAlign::Right, 0x0000C0},
      {u"Go to jail", {"Arial", 9, false, false, true}, TextAlign::Left, 0x006000},
      {u"Fixed 0123456789", {"Courier", 10}, TextAlign::Left, 0x202020},
      {u"Serif Title", {"Times New Roman", 16, true}, TextAlign::Centre, 0x602080},
      {u"It’s “free” – €5…", {"Arial", 12}, TextAlign::Left, 0x000000},
      {u"Stars ★ ✓ → • ½ é ß", {"Arial", 12}, TextAlign::Left, 0x000000},
      {u"Smooth caption", {"Arial", 14, false, false, false, true}, TextAlign::Centre, 0xFFFFFF},
      {u"System text", {"System", 10, true}, TextAlign::Right, 0x804000},
  };
  constexpr int kWidth = 220, kRow = 26;
  plat::RgbaImage image = Filled(kWidth, kRow * static_cast<int>(rows.size()), 0xE0E0C0);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const int y = kRow * static_cast<int>(i);
    if (rows[i].style.smooth)
      for (int p = y * kWidth; p < (y + kRow) * kWidth; ++p) image.pixels[4 * p] = image.pixels[4 * p + 1] = 40;
    ASSERT_TRUE(datawriter::DrawText(&image, {4, y, kWidth - 8, kRow, rows[i].align}, rows[i].text, rows[i].style,
                                     rows[i].rgb));
  }
  EXPECT_TRUE(MatchesGolden("text/builder_table", image));
}

// A picture of one background entry; counts the pixels of an entry inside
// and outside a rectangle.
struct Counts {
  int inside = 0, outside = 0;
};
Counts Count(const datawriter::IndexedPicture& p, const TextBox& box, std::uint8_t index) {
  Counts c;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x)
      if (p.indices[static_cast<std::size_t>(y) * p.width + x] == index)
        (x >= box.x && x < box.x + box.width && y >= box.y && y < box.y + box.height ? c.inside : c.outside)++;
  return c;
}

TEST(TextPicture, TextIsCutAtItsBoxAndThePicture) {
  const std::u16string long_text = u"A name far too long for its little box, WWWWWWWWWWWW";
  const TextBox boxes[] = {
      {20, 10, 40, 14, TextAlign::Left},     // inside the picture
      {20, 10, 40, 14, TextAlign::Right},    // right-aligned: cut at the left
      {-15, -6, 60, 20, TextAlign::Left},    // over the top-left corner
      {70, 30, 200, 40, TextAlign::Centre},  // past the right and bottom edges
  };
  for (const TextBox& box : boxes) {
    datawriter::IndexedPicture p = datawriter::PlainPicture(100, 50, 0x102030);
    const std::uint8_t ink = datawriter::AddColour(&p, 0xFFFFFF);
    ASSERT_TRUE(datawriter::DrawText(&p, box, long_text, {"Arial", 12}, ink));
    const Counts c = Count(p, box, ink);
    EXPECT_GT(c.inside, 0) << "box at " << box.x << "," << box.y;
    EXPECT_EQ(c.outside, 0) << "box at " << box.x << "," << box.y;
  }
}

TEST(TextPicture, MeasuresAndWraps) {
  const TextStyle regular{"Arial", 12}, bold{"Arial", 12, true};
  EXPECT_EQ(datawriter::TextWidth(u"", regular), 0);
  EXPECT_GT(datawriter::TextWidth(u"Estate", bold), datawriter::TextWidth(u"Estate", regular));
  EXPECT_EQ(datawriter::TextWidth(u"ab", regular),
            datawriter::TextWidth(u"a", regular) + datawriter::TextWidth(u"b", regular));
  EXPECT_EQ(datawriter::TextWidth(u"iiii", {"Courier", 10}), datawriter::TextWidth(u"MMMM", {"Courier", 10}));
  EXPECT_GE(datawriter::TextLineHeight(regular), plat::PointsToPixels(12));

  const std::u16string text = u"Advance to the nearest station and pay the owner twice the rent\nSupercalifragilistic";
  const std::vector<std::u16string> lines = datawriter::WrapText(text, regular, 90);
  ASSERT_GE(lines.size(), 4u);
  std::u16string joined;
  for (const std::u16string& line : lines) {
    if (line.find(u' ') != std::u16string::npos) {
      EXPECT_LE(datawriter::TextWidth(line, regular), 90);
    }
    joined += (joined.empty() ? u"" : u" ") + line;
  }
  EXPECT_EQ(joined, u"Advance to the nearest station and pay the owner twice the rent Supercalifragilistic");
  EXPECT_EQ(lines.back(), u"Supercalifragilistic") << "a long word stands alone";
}

// A character the family lacks comes from the fallback family, not as the
// missing-glyph box.
TEST(TextPicture, MissingCharactersComeFromTheFallback) {
  auto draw = [](std::u16string_view text) {
    plat::RgbaImage image = Filled(24, 20, 0xFFFFFF);
    EXPECT_TRUE(datawriter::DrawText(&image, {0, 0, 24, 20, TextAlign::Left}, text, {"Arial", 12}, 0x000000));
    return image.pixels;
  };
  const auto missing = draw(u"\uE000");  // in no family
  const auto star = draw(u"★"), tick = draw(u"✓");
  EXPECT_NE(star, missing);
  EXPECT_NE(tick, missing);
  EXPECT_NE(star, tick);
  EXPECT_NE(star, draw(u""));
}

TEST(TextPicture, LabelUsesItsColours) {
  const datawriter::IndexedPicture p = datawriter::LabelPicture(80, 24, u"OK", {"Arial", 12, true}, 0xFFFFFF, 0x204080,
                                                                2, 0x000000);
  ASSERT_EQ(p.colours.size(), 4u);
  EXPECT_EQ(p.colours[1], 0x204080u);
  EXPECT_EQ(p.indices[0], 2) << "the frame";
  const Counts text = Count(p, {2, 2, 76, 20}, 3);
  EXPECT_GT(text.inside, 10);
  EXPECT_EQ(text.outside, 0);
}

// The palette picture as RGBA, entry 0 transparent.
plat::RgbaImage ToRgba(const datawriter::IndexedPicture& p) {
  plat::RgbaImage image{p.width, p.height, {}};
  for (std::uint8_t i : p.indices) {
    const std::uint32_t c = p.colours[i];
    image.pixels.insert(image.pixels.end(), {static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8),
                                             static_cast<std::uint8_t>(c), p.alphas[i]});
  }
  return image;
}

TEST(TextPicture, ArrowPointer) {
  const datawriter::IndexedPicture arrow = datawriter::ArrowPointerPicture();
  EXPECT_EQ(arrow.indices[0], 1) << "the tip is the top-left pixel";
  EXPECT_EQ(arrow.indices[arrow.width - 1], 0);
  EXPECT_TRUE(MatchesGolden("text/arrow_pointer", ToRgba(arrow)));
}

// The unpacked bytes of item index of a built data file.
datawriter::Bytes ItemOf(const datawriter::Bytes& file, std::uint32_t index) {
  const std::uint8_t* entry = file.data() + 28 + 16 * index;
  const std::uint32_t offset = plat::GetLE32(entry), size = plat::GetLE32(entry + 4),
                      packed = plat::GetLE32(entry + 12);
  datawriter::Bytes out(size);
  uLongf length = size;
  if (uncompress(out.data(), &length, file.data() + offset, packed) != Z_OK || length != size) return {};
  return out;
}

// Manifest lines that draw labels and the pointer, and their faults.
TEST(TextPicture, ManifestLabelsAndPointers) {
  TempFolder content;
  content.Write("t.tsv", "7\tOK\n8\tLong label text\n");
  auto build = [&](const std::string& lines, std::vector<datawriter::DataSetFile>* files, std::string* error) {
    content.Write("manifest.tsv", "0x90000\ttexts\tt.tsv\n" + lines);
    return datawriter::BuildDataSet(content.path(), files, error);
  };
  std::vector<datawriter::DataSetFile> files;
  std::string error;
  ASSERT_TRUE(
      build("0x20001\tlabel\t60 20 text=7 bold fg=FFFFFF bg=204080 frame=1\n"
            "0x20002\tlabel\t90 16 text=8 points=9 italic face=Courier\n"
            "0x20003\tpointer\tarrow\n",
            &files, &error))
      << error;
  ASSERT_EQ(files[0].group, 2);
  EXPECT_EQ(ItemOf(files[0].bytes, 1), datawriter::UapPicture(datawriter::LabelPicture(
                                           60, 20, u"OK", {"Arial", 12, true}, 0xFFFFFF, 0x204080, 1)));
  EXPECT_EQ(ItemOf(files[0].bytes, 2),
            datawriter::UapPicture(
                datawriter::LabelPicture(90, 16, u"Long label text", {"Courier", 9, false, true}, 0x000000, 0xFFFFFF)));
  EXPECT_EQ(ItemOf(files[0].bytes, 3), datawriter::UapPicture(datawriter::ArrowPointerPicture()));

  const char* bad[] = {
      "0x20001\tlabel\t60 20\n",
      "0x20001\tlabel\t60 20 text=9\n",
      "0x20001\tlabel\t60 20 text=7 fg=FFF\n",
      "0x20001\tlabel\t60 20 text=7 points=100\n",
      "0x20001\tlabel\t60 20 text=7 frame=10\n",
      "0x20001\tlabel\t60 20 text=7 bold=1\n",
      "0x20001\tlabel\t60 20 text=7 size=3\n",
      "0x20001\tpointer\thand\n",
  };
  for (const char* line : bad) {
    EXPECT_FALSE(build(line, &files, &error)) << line;
    EXPECT_NE(error.find("line 2:"), std::string::npos) << error;
  }
}

}  // namespace

// The tab buttons: every picture of the tab rows is made, placed where its
// tab's picture starts, transparent left of the tab's face.
TEST(TextPicture, TabButtons) {
  const std::pair<std::uint32_t, std::uint32_t> runs[] = {{0x500FA, 0x50105}, {0x50176, 0x50184}, {0x50186, 0x50188},
                                                          {0x5018A, 0x5018C}, {0x5018E, 0x50190}, {0x50192, 0x501A6}};
  for (const auto& [first, last] : runs)
    for (std::uint32_t id = first; id <= last; ++id) {
      datawriter::TabPictureOut tab;
      EXPECT_TRUE(datawriter::TabPicture(id, &tab)) << std::hex << id;
    }
  datawriter::TabPictureOut none;
  EXPECT_FALSE(datawriter::TabPicture(0x50185, &none));
  datawriter::TabPictureOut players, seat;
  ASSERT_TRUE(datawriter::TabPicture(0x5019F, &players));  // the players tab, pressed
  EXPECT_EQ(players.x, 40);
  EXPECT_EQ(players.y, 510);
  EXPECT_EQ(players.picture.width, 131 - 40);
  EXPECT_EQ(players.picture.height, 40);
  for (int x = 0; x < 54 - 40; ++x) EXPECT_EQ(players.picture.indices[20 * players.picture.width + x], 0) << x;
  ASSERT_TRUE(datawriter::TabPicture(0x501A4, &seat));  // sub-page 0 of the players tab, up
  EXPECT_EQ(seat.x, 485);
  EXPECT_TRUE(MatchesGolden("text/tab_players_pressed", ToRgba(players.picture)));
  EXPECT_TRUE(MatchesGolden("text/tab_seat_up", ToRgba(seat.picture)));
}
