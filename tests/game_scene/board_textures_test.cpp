// Board meshes by board and detail, their texture sets with the folders and
// files of each board, and the files replacing the built-in images.
#include <gtest/gtest.h>

#include "PC3D/Mesh.h"
#include "PC3D/MeshItems.h"
#include "PC3D/Rend3D.h"
#include "PC3D/bitmap_file.h"
#include "PC3D/board_fixture.h"
#include "PC3D/items_fixture.h"
#include "TrevLib/L_Data.h"
#include "game/core/GameState.h"
#include "game/scene/UDBOARDTEX.h"
#include "game/scene/UDSCENE.h"
#include "game/scene/UDUTILS.h"
#include "game/board/BoardGeometry.h"
#include "PC3D/Render3D.h"
#include "restore.h"
#include "tests/golden.h"
#include "tests/platform/d3d_fixture.h"
#include "tools/meshwriter/BoardModel.h"
#include "tools/datamaker/DataSet.h"
#include "tools/datawriter/DataWriter.h"

#include <array>
#include <cmath>
#include <filesystem>

namespace {

// The classic board reads its detail from the low four bits and the other boards from the high
// four. The mixed rows prove that the halves don't leak: 0xF0 leaves board 0 at medium, and 0x0F
// leaves board 3 at medium. A custom board, -1, uses the city meshes.
TEST(BoardMeshes, ChosenByBoardAndDetail) {
  const struct {
    std::int32_t board;
    std::uint8_t bits;
    LE_DATA_DataId mesh;
  } cases[] = {{0, 0x01, kClassicHighMesh}, {0, 0xF0, kClassicMediumMesh}, {3, 0x10, kCityHighMesh},
               {3, 0x0F, kCityMediumMesh},  {-1, 0x10, kCityHighMesh},     {10, 0x00, kCityMediumMesh}};
  for (const auto& c : cases) EXPECT_EQ(UDUTILS_BoardMeshFor(c.board, c.bits), c.mesh) << c.board << " " << int(c.bits);
}

// Within each half of the settings byte, the lowest bit picks the high mesh and the next one the
// high textures. The classic board at low textures has no files at all and keeps its built-in
// images, while a city switches to 128 files. Its board pictures are an exception on the high
// mesh, where they stay at 256.
TEST(BoardTextureSets, FoldersAndFilesOfEachBoard) {
  const struct {
    const char* name;
    LE_DATA_DataId mesh;
    std::int32_t board;
    std::uint8_t bits;
    std::string folder;
    std::size_t positions;
    std::string photo, board_file, common, quality;
  } cases[] = {
      {"classic high, low textures", kClassicHighMesh, 0, 0x01, "", 0, "", "", "", ""},
      {"classic high", kClassicHighMesh, 0, 0x03, "Cities\\City00\\", 16, "", "BRD01_256.bmp", "CT10_256.bmp", "High"},
      {"classic medium", kClassicMediumMesh, 0, 0x02, "Cities\\City00\\", 8, "", "BRD01_256.bmp", "CT11_256.bmp",
       "Medium"},
      {"city 3 medium, low textures", kCityMediumMesh, 3, 0x00, "Cities\\City03\\", 14, "CT01_128.BMP", "CT07_128.BMP",
       "CT11_128.bmp", "Medium"},
      {"city 3 high, low textures", kCityHighMesh, 3, 0x10, "Cities\\City03\\", 22, "CT01_128.BMP", "CT07_256.BMP",
       "CT10_128.bmp", "High"},
      {"city 10 high", kCityHighMesh, 10, 0x30, "Cities\\City10\\", 22, "CT01_256.BMP", "CT07_256.BMP", "CT10_256.bmp",
       "High"},
      {"custom", kCityHighMesh, -1, 0x30, "custbrds\\Mine\\", 22, "CT01_256.BMP", "CT07_256.BMP", "CT10_256.bmp",
       "High"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The custom folder is passed without a closing separator, and the set is expected to add one.
    // Boards with a city number ignore this argument.
    const BoardTextureSet s = UDUTILS_BoardTextureSetFor(c.mesh, c.board, c.bits, "custbrds\\Mine");
    EXPECT_EQ(s.positions.size(), c.positions);
    // Each file needs exactly one image position to replace, so the three lists together must be
    // as long as the position list.
    EXPECT_EQ(s.photoFiles.size() + s.boardFiles.size() + s.commonFiles.size(), c.positions);
    // An empty set has no first file, and the element accesses below would read past the end of
    // empty vectors.
    if (c.positions == 0) continue;
    EXPECT_EQ(s.boardFolder, c.folder);
    EXPECT_EQ(s.quality, c.quality);
    EXPECT_EQ(s.photoFiles.empty() ? "" : s.photoFiles[0], c.photo);
    EXPECT_EQ(s.boardFiles[0], c.board_file);
    EXPECT_EQ(s.commonFiles[0], c.common);
  }
  const BoardTextureSet high = UDUTILS_BoardTextureSetFor(kCityHighMesh, 3, 0x10, "");
  // The first names are checked in the loop; these last ones fix where the numbering of each list
  // ends on the high city mesh.
  EXPECT_EQ(high.boardFiles.back(), "CT09_256.BMP");
  EXPECT_EQ(high.commonFiles.back(), "CT22_128.bmp");
  EXPECT_EQ(high.positions[6], (std::pair<std::uint16_t, std::uint16_t>{192, 0}));
  // A custom board's folder stays relative and inside its parent.
  for (const char* bad : {"..\\x", "custbrds\\..\\..\\x", "\\abs", "C:\\x", "/abs", ""})
    EXPECT_TRUE(UDUTILS_BoardTextureSetFor(kCityHighMesh, -1, 0x30, bad).positions.empty()) << bad;
}

// A display with the four board meshes as items 0-3 of group 8.
class BoardMeshes3D : public MeshItemsTest {
 protected:
  // Names DisplayTest directly so that the four board meshes become the data items of this
  // fixture.
  void SetUp() override {
    DisplayTest::SetUp();
    StartWithItems(Meshes());
  }
  static std::vector<datawriter::Item> Meshes() {
    std::vector<datawriter::Item> items;
    // The position in this list becomes the item number within the group, so the order must agree
    // with the mesh ids that the board choice returns.
    for (int m = 0; m < 4; ++m) items.push_back(datawriter::Item{16, meshtest::Board(m)});
    return items;
  }
  void TearDown() override {
    // The held mesh is unlocked while its data group is still open. The id is a global, so it is
    // cleared as well: a later test would otherwise start with a mesh that no longer exists.
    if (board_mesh_element) LE_DATA_Unlock(board_mesh_element);
    board_mesh_element = 0;
    StopItems();
    DisplayTest::TearDown();
  }
  // The width of the texture at image position (x, y) of the held mesh; -1 for none.
  static int TextureWidthAt(int x, int y) {
    Mesh* mesh = PC3DMeshOfItem(LE_DATA_Use(board_mesh_element));
    if (!mesh) return -1;
    for (std::size_t i = 0; i < mesh->PartCount(); ++i) {
      const TextureEntry* t = mesh->GetPart(i)->Texture();
      if (t && t->x == x && t->y == y) return t->width;
    }
    return -1;
  }
};

TEST_F(BoardMeshes3D, TheBoardInPlayGetsItsMeshAndFiles) {
  // Given a second argument, Restore also sets the new value; with one argument it only saves.
  // Either way the global gets its old value back when the test ends, even after a failed
  // assertion.
  const Restore<std::int32_t> board(display_board, 0);
  const Restore<std::uint8_t[2]> settings(render_settings);
  const Restore<int> dithering(rend3d_dithering);
  const Restore<std::uint8_t[3]> filters(textureFilter);
  render_settings[0] = 0x03;  // classic: high mesh, high textures
  render_settings[1] = 0x01;  // the 3D board
  // The picture is 8 wide where the built-in image has 128, so the two can't be confused in the
  // checks below.
  temp.Write("Cities/City00/High/BRD01_256.bmp", testbmp::Bitmap24(8, 4, 0, 0, 255));
  UDUTILS_SelectBoardMesh();
  ASSERT_EQ(board_mesh_element, kClassicHighMesh);
  EXPECT_EQ(LE_DATA_GetLockCount(kClassicHighMesh), 1);
  EXPECT_EQ(TextureWidthAt(192, 0), 8);
  EXPECT_EQ(TextureWidthAt(128, 0), 128) << "a missing file keeps the built-in image";
  EXPECT_EQ(currentTextureSet, scene_texture_set);

  // Shown again unchanged, the files are not read again.
  temp.Write("Cities/City00/High/BRD01_256.bmp", testbmp::Bitmap24(16, 4, 0, 0, 255));
  UDUTILS_SelectBoardMesh();
  // A count of 1 after the second call shows that selecting the same mesh again doesn't add
  // another lock, which a single unlock would then fail to release.
  EXPECT_EQ(LE_DATA_GetLockCount(kClassicHighMesh), 1);
  EXPECT_EQ(TextureWidthAt(192, 0), 8);

  // A city board at medium detail, its own files, then the 3D board off twice.
  display_board = 3;
  // For a city, 0x20 asks for high textures and 0x40 for dithering. Without 0x10 the medium mesh
  // is chosen.
  render_settings[0] = 0x20 | 0x40;
  temp.Write("Cities/City03/Medium/CT07_256.BMP", testbmp::Bitmap24(4, 4, 0, 255, 0));
  temp.Write("Cities/City03/Medium/CT08_256.BMP", testbmp::Bitmap24(4096, 1, 0, 255, 0));
  UDUTILS_SelectBoardMesh();
  ASSERT_EQ(board_mesh_element, kCityMediumMesh);
  // Changing boards must give up the lock on the previous mesh, or it would stay in memory for
  // good.
  EXPECT_EQ(LE_DATA_GetLockCount(kClassicHighMesh), 0);
  EXPECT_EQ(TextureWidthAt(320, 128), 4);
  EXPECT_NE(TextureWidthAt(384, 128), 4096) << "an oversized picture is refused";
  EXPECT_EQ(rend3d_dithering, 1);
  render_settings[1] = 0;
  UDUTILS_SelectBoardMesh();
  EXPECT_EQ(board_mesh_element, 0u);
  EXPECT_EQ(LE_DATA_GetLockCount(kCityMediumMesh), 0);
  // With nothing held any more, a second call must not unlock again.
  UDUTILS_SelectBoardMesh();
  EXPECT_EQ(LE_DATA_GetLockCount(kCityMediumMesh), 0);
}

// The same meshes as data items, with no display started.
class BoardMeshesWithoutDisplay : public BoardMeshes3D {
 protected:
  // Replaces the base version completely instead of calling it, since that one would start the
  // display. TearDown is shared and serves both fixtures.
  void SetUp() override {
    DisplayTest::SetUp();
    StartItems(Meshes());
  }
};

TEST_F(BoardMeshesWithoutDisplay, TheMeshIsStillChosenAndKeepsItsBuiltInImages) {
  // These two conditions are what sets the test apart; with a device present, the later
  // expectations would not hold.
  ASSERT_EQ(pGlobalData, nullptr);
  ASSERT_EQ(CurrentDevice(), nullptr);
  const Restore<std::int32_t> board(display_board, 0);
  const Restore<std::uint8_t[2]> settings(render_settings);
  const Restore<int> dithering(rend3d_dithering);
  const Restore<std::uint8_t[3]> filters(textureFilter);
  render_settings[0] = 0x03 | 0x04 | 0x08;  // classic: high mesh, high textures, dithered, filtered
  render_settings[1] = 0x01;
  // Cleared first, so that the 1 expected further down can only come from selecting the board.
  rend3d_dithering = 0;
  temp.Write("Cities/City00/High/BRD01_256.bmp", testbmp::Bitmap24(8, 4, 0, 0, 255));
  UDUTILS_SelectBoardMesh();
  ASSERT_EQ(board_mesh_element, kClassicHighMesh);
  EXPECT_EQ(LE_DATA_GetLockCount(kClassicHighMesh), 1);
  EXPECT_EQ(TextureWidthAt(192, 0), 128) << "no device to make the file a texture";
  EXPECT_EQ(rend3d_dithering, 1) << "the renderers take the switches";
  EXPECT_EQ(textureFilter[0], 2);
  // The return value reports whether a device accepted the switch, not whether it was stored: the
  // call returns 0, yet rend3d_dithering goes from 1 to 0.
  EXPECT_EQ(SetDithering(0), 0) << "no device took it";
  EXPECT_EQ(SetBilinearFiltering(0, 0), 0);
  EXPECT_EQ(rend3d_dithering, 0);
}

// The textured parts of the held mesh whose texture is at least `side`
// texels wide.
int PartsOfWidth(int side) {
  Mesh* mesh = PC3DMeshOfItem(LE_DATA_Use(board_mesh_element));
  int n = 0;
  for (std::size_t i = 0; mesh && i < mesh->PartCount(); ++i) {
    const TextureEntry* t = mesh->GetPart(i)->Texture();
    n += t && t->width >= side;
  }
  return n;
}

// A custom board of its own names and photos in the folder custbrds/Test:
// its medium mesh's photos and board files of 256.
void WriteCustomBoard(const TempFolder& temp) {
  datawriter::Bytes bytes;
  ASSERT_TRUE(datawriter::ReadFile(ESTATORY_CONTENT_DIR "/texts_en.tsv", &bytes));
  datawriter::TextTable texts;
  std::string error;
  ASSERT_TRUE(datawriter::ParseTextTable(std::string(bytes.begin(), bytes.end()), &texts, &error)) << error;
  meshwriter::BoardDescription board;
  ASSERT_TRUE(datawriter::LoadBoardDescription(ESTATORY_CONTENT_DIR, texts, 0, &board, &error)) << error;
  // The description starts from board 0 and is then given a city number beyond the ten built-in
  // cities.
  board.city = 11;
  const char16_t* streets[] = {u"Test", u"Probe", u"Sample", u"Trial"};
  for (int n = 1; n < 40; ++n)
    if (n % 10) {
      // The tens digit selects the name for the side, and corners are skipped. Square 14 becomes
      // "Probe Row 14".
      std::u16string name = streets[n / 10];
      name += u" Row ";
      for (char c : std::to_string(n)) name.push_back(static_cast<char16_t>(c));
      board.squares[static_cast<std::size_t>(n)].name = name;
    }
  const auto pictures = meshwriter::BoardPictures(1, board, datawriter::PaintBoardText, 2);
  // The first six pictures go to Photos as CT01 to CT06, the next four to Medium as CT07 to CT10.
  // The mesh's other four images come from the common files.
  for (int j = 0; j < 10; ++j) {
    char name[64];
    std::snprintf(name, sizeof name,
                  j < 6 ? "custbrds/Test/Photos/CT%02d_256.BMP" : "custbrds/Test/Medium/CT%02d_256.BMP", j + 1);
    const auto file = pictures[static_cast<std::size_t>(j)].ToBmp8();
    // Building the string from a range keeps zero bytes, which a bitmap contains and which would
    // cut short a string made from a plain pointer.
    temp.Write(name, std::string(file.begin(), file.end()));
  }
}

// Every board through the choice of mesh and its texture files, at close
// preset 4 over side 0, filtered: the classic board and each city at
// high detail, the classic board and a city at medium detail, and a custom
// board from its own folder with the common files.
TEST_F(BoardMeshes3D, EachBoardMatchesItsPictureAtAFixedPreset) {
  const Restore<std::int32_t> board(display_board, 0);
  const Restore<std::uint8_t[2]> settings(render_settings);
  const Restore<int> dithering(rend3d_dithering);
  const Restore<std::uint8_t[3]> filters(textureFilter);
  // The board files are copied below the test's own folder because the game resolves its relative
  // paths there.
  std::filesystem::copy(ESTATORY_GAME_DIR "/Cities", temp.path() + "Cities", std::filesystem::copy_options::recursive);
  WriteCustomBoard(temp);
  ASSERT_FALSE(HasFailure());
  GAME_SetCustomBoardFolder("custbrds\\Test\\");
  struct Case {
    std::string name;
    std::int32_t board;
    std::uint8_t bits;
    int replaced;  // the mesh's images, every one a file of 256 or more
  };
  // 0x0B sets filtering, high textures and the high mesh for the classic board; 0x0A leaves out
  // the mesh bit. 0xB0 and 0xA0 say the same in the upper half for cities and custom boards.
  std::vector<Case> cases = {{"classic_high", 0, 0x0B, 16},
                             {"classic_medium", 0, 0x0A, 8},
                             {"city03_medium", 3, 0xA0, 14},
                             {"custom_medium", -1, 0xA0, 14}};
  // All ten cities use the same high mesh, so between them only the board number changes. The
  // pictures must be reloaded on that alone, or a city would appear with the photos of the one
  // before.
  for (int city = 1; city <= 10; ++city) {
    char name[32];
    std::snprintf(name, sizeof name, "city%02d_high", city);
    cases.push_back({name, city, 0xB0, 22});
  }
  constexpr int kW = 400, kH = 225;
  const CameraPreset& p = camera_presets[4];
  const auto draw = [&](const Case& c) {
    SCOPED_TRACE(c.name);
    display_board = c.board;
    render_settings[0] = c.bits;
    render_settings[1] = 1;
    UDUTILS_SelectBoardMesh();
    if (board_mesh_element == 0u) {
      ADD_FAILURE() << "no board mesh";
      // Leaves only this case; the loop goes on, so one missing mesh doesn't hide the results of
      // the other boards.
      return;
    }
    EXPECT_EQ(PartsOfWidth(256), c.replaced);
    // Device, scene and view are made anew for each board, so no light, mesh or camera carries
    // over into the next picture.
    d3dtest::Bench bench(kW, kH);
    LI_REND3D_SceneClass scene(bench.device);
    Render3D view(bench.device, {0, 0, kW, kH}, scene);
    view.SetClipPlanes(10, 1540, 3.14159265f / 4);
    view.SetAmbientLight(0.7f, 0.7f, 0.7f);
    Light* sun = view.CreateLight(0);
    sun->Description().color = {0.35f, 0.35f, 0.33f, 0};
    sun->Description().direction = {0.3f, -0.9f, 0.2f};
    sun->Description().flags = plat::d3d::kLightActive;
    Matrix4 scale = identityMatrix;
    // Elements 0, 5 and 10 are the diagonal of the matrix. Scaling by 0.1 brings the mesh into the
    // units in which the camera presets are given.
    scale.e[0] = scale.e[5] = scale.e[10] = 0.1f;
    view.AddMesh(PC3DMeshOfItem(LE_DATA_Use(board_mesh_element)), scale);
    // The second argument is a point to look at, whereas a preset stores a direction, so the
    // direction is added to the eye position.
    view.SetCamera({p.eye.x, p.eye.y, p.eye.z},
                   {p.eye.x + p.direction.x, p.eye.y + p.direction.y, p.eye.z + p.direction.z},
                   {p.up.x, p.up.y, p.up.z});
    view.PrepareFrame();
    view.DrawFrame();
    EXPECT_TRUE(MatchesGolden("boards/" + c.name, bench.Image()));
  };
  for (const Case& c : cases) draw(c);
  // The custom board the game comes with, from its built folder: its own
  // photos and board pictures.
  std::filesystem::copy(ESTATORY_GAME_DIR "/custbrds", temp.path() + "custbrds",
                        std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
  // The folder has to be set before drawing, because both cases use board -1 and differ only in
  // detail.
  GAME_SetCustomBoardFolder("custbrds\\Harbourside\\");
  for (const Case& c : {Case{"harbourside_high", -1, 0xB0, 22}, Case{"harbourside_medium", -1, 0xA0, 14}}) draw(c);
  // The folder is global state without a Restore guard, so it is reset by hand.
  GAME_SetCustomBoardFolder(nullptr);
}

}  // namespace

namespace {

// Each city board has a look of its own: its photos' colours, and the first
// photo, its landmark's, differ from every other city's, so a picture of the
// board tells which one is played.
TEST(CityLooks, EachCityBoardsPhotosLookTheirOwn) {
  std::string text, error;
  datawriter::TextTable texts;
  ASSERT_TRUE(datawriter::ReadTextFile(ESTATORY_CONTENT_DIR "/texts_en.tsv", &text));
  ASSERT_TRUE(datawriter::ParseTextTable(text, &texts, &error)) << error;
  constexpr int kCities = 10;
  // Has one element more than there are cities, so it can be indexed by city number from 1;
  // element 0 stays unused. The landmark list below is filled from 0, hence the a - 1 and b - 1
  // further down.
  std::vector<std::array<double, 3>> mean(kCities + 1);
  std::vector<meshwriter::Canvas> landmark;
  for (int city = 1; city <= kCities; ++city) {
    meshwriter::BoardDescription board;
    ASSERT_TRUE(datawriter::LoadBoardDescription(ESTATORY_CONTENT_DIR, texts, city, &board, &error)) << error;
    // No text painter is passed, so lettering plays no part in the comparison.
    const std::vector<meshwriter::Canvas> pictures = meshwriter::BoardPictures(0, board, nullptr, 1);
    const int photos = meshwriter::BoardPhotoCount(0);
    ASSERT_GE(static_cast<int>(pictures.size()), photos);
    double n = 0;
    // Photos come first in the picture list, so the loop stops before the board pictures. Each
    // channel is cut out by shifting: 0x102030 gives 0x30, 0x20 and 0x10. The pixel count runs on
    // across photos, so each pixel weighs the same whatever the size of its photo.
    for (int p = 0; p < photos; ++p)
      for (int y = 0; y < pictures[p].height(); ++y)
        for (int x = 0; x < pictures[p].width(); ++x, ++n)
          for (int ch = 0; ch < 3; ++ch) mean[city][ch] += pictures[p].At(x, y) >> (8 * ch) & 0xFF;
    for (double& m : mean[city]) m /= n;
    landmark.push_back(pictures[0]);
  }
  // Starting b after a takes each pair once, 45 in all, and never compares a city with itself.
  for (int a = 1; a <= kCities; ++a)
    for (int b = a + 1; b <= kCities; ++b) {
      double apart = 0;
      // Adds up the differences of the three channel means. Means of (100, 110, 120) and (105,
      // 106, 124) are 5 + 4 + 4 = 13 apart, just over the limit of 12.
      for (int ch = 0; ch < 3; ++ch) apart += std::abs(mean[a][ch] - mean[b][ch]);
      const meshwriter::Canvas &pa = landmark[a - 1], &pb = landmark[b - 1];
      // Counts positions with unequal pixels, using the first photo's size for both, so the
      // landmark photos need equal dimensions. More than half must differ; a shift in a few
      // details is not enough.
      int differ = 0;
      for (int y = 0; y < pa.height(); ++y)
        for (int x = 0; x < pa.width(); ++x) differ += pa.At(x, y) != pb.At(x, y);
      EXPECT_GT(apart, 12) << "cities " << a << " and " << b << ": photos of one colour";
      EXPECT_GT(differ, pa.width() * pa.height() / 2) << "cities " << a << " and " << b << ": one landmark photo";
    }
}

}  // namespace
