// The board pictures: every text a board names lies in its own pictures,
// never in the pictures all boards share, and the texture files of every
// board are made as the loader looks for them, the same bytes every time.
#include <gtest/gtest.h>

#include <functional>

#include "tools/meshwriter/BoardModel.h"
#include "tools/datamaker/BoardTextures.h"
#include "tools/datamaker/DataSet.h"

namespace {

using meshwriter::BoardDescription;
using meshwriter::Canvas;

// A quick painter that marks a text's box with a colour of the text.
void MarkText(Canvas& c, int x0, int y0, int x1, int y1, std::u16string_view text, std::uint32_t, double, int) {
  const std::uint32_t mark = static_cast<std::uint32_t>(std::hash<std::u16string_view>{}(text)) & 0xFFFFFF;
  c.Fill(x0, y0, x1, y1, mark);
}

datawriter::TextTable Texts() {
  datawriter::Bytes bytes;
  EXPECT_TRUE(datawriter::ReadFile(ESTATORY_CONTENT_DIR "/texts_en.tsv", &bytes));
  datawriter::TextTable texts;
  std::string error;
  EXPECT_TRUE(datawriter::ParseTextTable(std::string(bytes.begin(), bytes.end()), &texts, &error)) << error;
  return texts;
}

BoardDescription Board(int city) {
  BoardDescription board;
  std::string error;
  EXPECT_TRUE(datawriter::LoadBoardDescription(ESTATORY_CONTENT_DIR, Texts(), city, &board, &error)) << error;
  return board;
}

std::vector<int> Changed(const std::vector<Canvas>& a, const std::vector<Canvas>& b) {
  std::vector<int> out;
  for (std::size_t i = 0; i < a.size(); ++i) {
    bool same = true;
    for (int y = 0; y < a[i].height() && same; ++y)
      for (int x = 0; x < a[i].width() && same; ++x) same = a[i].At(x, y) == b[i].At(x, y);
    if (!same) out.push_back(static_cast<int>(i));
  }
  return out;
}

// A square's name or price, changed alone, changes only board pictures of
// the mesh (the ones each board's files replace); a corner's only common ones.
TEST(BoardPictures, EachSquaresTextsLieInTheBoardsOwnPictures) {
  const BoardDescription board = Board(3);
  for (int mesh = 0; mesh < meshwriter::kBoardMeshes; ++mesh) {
    SCOPED_TRACE(mesh);
    const int first = meshwriter::BoardPhotoCount(mesh), last = first + meshwriter::BoardPictureCount(mesh) - 1;
    const auto before = meshwriter::BoardPictures(mesh, board, MarkText, 1);
    ASSERT_EQ(before.size(), meshwriter::BoardImageSlots(mesh).size());
    for (int n = 0; n < 40; ++n) {
      SCOPED_TRACE(n);
      for (bool price : {false, true}) {
        BoardDescription other = board;
        auto& square = other.squares[static_cast<std::size_t>(n)];
        if (price && square.price == 0) continue;
        if (price) square.price += 5;
        else square.name += u" Row";
        const std::vector<int> changed = Changed(before, meshwriter::BoardPictures(mesh, other, MarkText, 1));
        ASSERT_EQ(changed.size(), 1u) << "one picture holds the square";
        if (n % 10) {
          EXPECT_GE(changed[0], first);
          EXPECT_LE(changed[0], last);
        } else {
          EXPECT_GT(changed[0], last);
        }
      }
    }
  }
}

// The common pictures of a detail are the same for the classic board and
// every city; photos and board pictures are each city's own.
TEST(BoardPictures, CommonPicturesAreSharedAndTheRestAreEachCitys) {
  const BoardDescription classic = Board(0), three = Board(3), four = Board(4);
  for (int detail = 0; detail < 2; ++detail) {
    SCOPED_TRACE(detail);
    const int city_mesh = detail, classic_mesh = 2 + detail;
    const auto a = meshwriter::BoardPictures(city_mesh, three, datawriter::PaintBoardText, 1);
    const auto b = meshwriter::BoardPictures(city_mesh, four, datawriter::PaintBoardText, 1);
    const auto c = meshwriter::BoardPictures(classic_mesh, classic, datawriter::PaintBoardText, 1);
    const std::size_t own = static_cast<std::size_t>(meshwriter::BoardPhotoCount(city_mesh) +
                                                     meshwriter::BoardPictureCount(city_mesh));
    const std::size_t classic_own = static_cast<std::size_t>(meshwriter::BoardPictureCount(classic_mesh));
    ASSERT_EQ(a.size() - own, c.size() - classic_own);
    std::vector<int> changed = Changed(a, b);
    EXPECT_EQ(changed.size(), own);
    EXPECT_EQ(changed.empty() ? -1 : changed.back(), static_cast<int>(own) - 1);
    for (std::size_t i = own; i < a.size(); ++i) {
      const std::vector<Canvas> x{a[i]}, y{c[i - own + classic_own]};
      EXPECT_TRUE(Changed(x, y).empty()) << "common picture " << i - own;
    }
  }
}

// The files: the names the loader asks for, 8-bit bitmaps of 256 or 128 a
// side (the "256" board files, which carry the names, 2048 x 512), each
// city's board files its own, and the same bytes from the build.
TEST(BoardTextureFiles, EveryBoardsFilesAreBuiltWhereTheLoaderLooks) {
  std::vector<datawriter::DataSetFile> files;
  std::string error;
  ASSERT_TRUE(datawriter::BuildBoardTextures(ESTATORY_CONTENT_DIR, &files, &error)) << error;
  const std::vector<std::string> names = datawriter::BoardTextureFileNames();
  ASSERT_EQ(files.size(), names.size());
  EXPECT_EQ(files.size(), 10u * (12 + 3 + 8) + 26 + 8 + 3 + 4);
  std::map<std::string, const datawriter::Bytes*> by_name;
  for (std::size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(names[i]);
    ASSERT_EQ(files[i].name, names[i]);
    by_name[names[i]] = &files[i].bytes;
    const datawriter::Bytes& b = files[i].bytes;
    ASSERT_GT(b.size(), 54u);
    const auto u32 = [&b](std::size_t at) {
      return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t(b[at + 3]) << 24;
    };
    const bool large = names[i].find("_256.") != std::string::npos;
    const bool board_file = names[i].find("/Photos/") == std::string::npos &&
                            names[i].find("/Common/") == std::string::npos;
    const std::uint32_t width = large ? (board_file ? 2048 : 256) : 128, height = large && board_file ? 512 : width;
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(u32(18), width);
    EXPECT_EQ(u32(22), height);
    EXPECT_EQ(b[28], 8);
    EXPECT_EQ(b.size(), 14 + 40 + 1024 + width * height);
    // The build's own copy is current.
    datawriter::Bytes built;
    ASSERT_TRUE(datawriter::ReadFile(std::string(ESTATORY_GAME_DIR) + "/" + names[i], &built));
    EXPECT_TRUE(built == b);
  }
  for (const char* name :
       {"Cities/City03/Photos/CT01_128.BMP", "Cities/City03/Medium/CT07_128.BMP", "Cities/City10/High/CT09_256.BMP",
        "Cities/Common/Medium/CT11_128.bmp", "Cities/Common/High/CT22_256.bmp", "Cities/City00/High/BRD03_256.bmp",
        "Cities/City00/Medium/BRD04_256.bmp"})
    EXPECT_TRUE(by_name.count(name)) << name;
  for (const char* name : {"Photos/CT01_256.BMP", "High/CT07_256.BMP", "Medium/CT10_128.BMP"})
    EXPECT_FALSE(*by_name.at(std::string("Cities/City03/") + name) == *by_name.at(std::string("Cities/City04/") + name))
        << name;
  std::vector<datawriter::DataSetFile> again;
  ASSERT_TRUE(datawriter::BuildBoardTextures(ESTATORY_CONTENT_DIR, &again, &error)) << error;
  for (std::size_t i = 0; i < files.size(); ++i) EXPECT_TRUE(files[i].bytes == again[i].bytes) << names[i];
}

}  // namespace
