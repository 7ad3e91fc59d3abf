// The city board's names and prices from the close camera views, in the 3D
// view of an 800 x 600 screen (800 x 450): the board pictures of the texture
// files give every screen pixel on a name a texel of its own, and the views
// read.
#include <cmath>
#include <cstring>
#include <set>
#include <tuple>

#include "PC3D/Render3D.h"
#include "board_fixture.h"
#include "game/board/BoardGeometry.h"
#include "mesh_fixture.h"
#include "tests/golden.h"
#include "tests/platform/d3d_fixture.h"
#include "tools/meshwriter/BoardModel.h"
#include "tools/meshwriter/Canvas.h"
#include "tools/datamaker/DataSet.h"

namespace {
using namespace meshtest;

constexpr int kW = 800, kH = 450;
constexpr float kPi = 3.14159265f;
// The board files' pictures: drawn 16 times the built-in size, four rows to one.
constexpr int kFileScale = 16, kFileSqueeze = 4;
constexpr int kCityHigh = 0, kCityMedium = 1;

struct Box {
  int x0, y0, x1, y1;
};
std::vector<Box> painted;

// Notes where the texts go, in texels of the file's picture.
void NoteTextBox(meshwriter::Canvas&, int x0, int y0, int x1, int y1, std::u16string_view, std::uint32_t, double, int) {
  painted.push_back({x0, y0 / kFileSqueeze, x1, (y1 + kFileSqueeze - 1) / kFileSqueeze});
}

meshwriter::BoardDescription City(int city) {
  datawriter::Bytes bytes;
  EXPECT_TRUE(datawriter::ReadFile(ESTATORY_CONTENT_DIR "/texts_en.tsv", &bytes));
  datawriter::TextTable texts;
  std::string error;
  EXPECT_TRUE(datawriter::ParseTextTable(std::string(bytes.begin(), bytes.end()), &texts, &error)) << error;
  meshwriter::BoardDescription board;
  EXPECT_TRUE(datawriter::LoadBoardDescription(ESTATORY_CONTENT_DIR, texts, city, &board, &error)) << error;
  return board;
}

Matrix4 BoardPlacement() {
  Matrix4 m = identityMatrix;
  m.e[0] = m.e[5] = m.e[10] = 0.1f;
  return m;
}

// The 3D view of the game's screen with the board mesh, from a preset.
class CloseView {
 public:
  CloseView(Mesh* mesh, plat::RasterFormat format) : bench(kW, kH, format), view(bench.device, {0, 0, kW, kH}, scene) {
    view.SetClipPlanes(10, 1540, kPi / 4);
    view.AddMesh(mesh, BoardPlacement());
  }
  void Draw(int preset) {
    const CameraPreset& p = camera_presets[preset];
    const Vector3 eye{p.eye.x, p.eye.y, p.eye.z};
    view.SetCamera(eye, {eye.x + p.direction.x, eye.y + p.direction.y, eye.z + p.direction.z},
                   {p.up.x, p.up.y, p.up.z});
    view.PrepareFrame();
    view.DrawFrame();
  }
  d3dtest::Bench bench;
  LI_REND3D_SceneClass scene{bench.device};
  Render3D view;
};

// A board picture of the file's size whose every texel names itself:
// picture, column and row in its colour (or their complement).
TextureEntry* CodedPicture(const meshwriter::ImageSlot& slot, int picture, int w, int h, bool complement) {
  auto* e = new TextureEntry(meshwriter::PageWord(slot.x, slot.y), 0, slot.x, slot.y, w, h,
                             plat::RasterFormat::kArgb8888);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint32_t c = static_cast<std::uint32_t>(picture) << 20 | static_cast<std::uint32_t>(y) << 11 |
                        static_cast<std::uint32_t>(x);
      if (complement) c = ~c & 0xFFFFFF;
      c |= 0xFF000000u;
      std::memcpy(e->Pixels() + 2 * (static_cast<std::size_t>(y) * w + x), &c, 4);
    }
  return e;
}

class BoardLegibilityTest : public MeshTest {};

// Every close preset of both city meshes: the pixels that show a name or a
// price are no more than the texels they show. Each view is drawn twice, the
// second time with the pictures' colours complemented, so a pixel of a board
// picture is told from the rest by its changing to its complement.
TEST_F(BoardLegibilityTest, TheNamesAtTheClosePresetsHaveATexelForEveryPixel) {
  const meshwriter::BoardDescription board = City(3);
  for (int mesh_number : {kCityHigh, kCityMedium}) {
    SCOPED_TRACE(mesh_number);
    Reset();
    std::vector<std::uint8_t> block = Board(mesh_number), again = block;
    Mesh plain, complemented;
    ASSERT_EQ(plain.LoadHmd(block), 1);
    ASSERT_EQ(complemented.LoadHmd(again), 1);
    const auto& slots = meshwriter::BoardImageSlots(mesh_number);
    const int first = meshwriter::BoardPhotoCount(mesh_number);
    std::vector<std::vector<Box>> boxes;
    for (int j = 0; j < meshwriter::BoardPictureCount(mesh_number); ++j) {
      painted.clear();
      const meshwriter::Canvas c = meshwriter::BoardSquaresPicture(mesh_number, j, board, NoteTextBox, kFileScale);
      ASSERT_FALSE(painted.empty());
      boxes.push_back(painted);
      const int w = c.width(), h = c.height() / kFileSqueeze;
      const meshwriter::ImageSlot& slot = slots[static_cast<std::size_t>(first + j)];
      ASSERT_EQ(plain.ReplaceTexture(CodedPicture(slot, j, w, h, false)), 1);
      ASSERT_EQ(complemented.ReplaceTexture(CodedPicture(slot, j, w, h, true)), 1);
    }
    CloseView a(&plain, plat::RasterFormat::kXrgb8888), b(&complemented, plat::RasterFormat::kXrgb8888);
    for (CloseView* v : {&a, &b}) v->view.SetAmbientLight(1, 1, 1);
    for (int preset = 3; preset <= 14; ++preset) {
      SCOPED_TRACE(preset);
      a.Draw(preset);
      b.Draw(preset);
      std::size_t pixels = 0;
      std::set<std::tuple<int, int, int>> texels;
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
          const std::uint32_t p = a.bench.Pixel(x, y) & 0xFFFFFF, q = b.bench.Pixel(x, y) & 0xFFFFFF;
          if (q != (~p & 0xFFFFFF)) continue;
          const int picture = static_cast<int>(p >> 20), ty = static_cast<int>(p >> 11 & 511),
                    tx = static_cast<int>(p & 2047);
          if (picture >= static_cast<int>(boxes.size())) continue;
          bool on_text = false;
          for (const Box& box : boxes[static_cast<std::size_t>(picture)])
            on_text = on_text || (tx >= box.x0 && tx < box.x1 && ty >= box.y0 && ty < box.y1);
          if (!on_text) continue;
          ++pixels;
          texels.emplace(picture, tx, ty);
        }
      ASSERT_GT(pixels, 20000u) << "names in view";
      // Pixels on both sides of a seam between triangles may meet one texel twice.
      EXPECT_LE(static_cast<double>(pixels) / static_cast<double>(texels.size()), 1.01);
    }
  }
}

// Three close views of a city board as the texture files show it, filtered
// and with mip levels as the game draws them.
TEST_F(BoardLegibilityTest, TheClosePresetsMatchTheirPictures) {
  const meshwriter::BoardDescription board = City(3);
  std::vector<std::uint8_t> block = Board(kCityHigh);
  Mesh mesh;
  ASSERT_EQ(mesh.LoadHmd(block), 1);
  const auto& slots = meshwriter::BoardImageSlots(kCityHigh);
  const std::vector<meshwriter::Canvas> pictures = meshwriter::BoardPictures(kCityHigh, board,
                                                                             datawriter::PaintBoardText, 2);
  const int first = meshwriter::BoardPhotoCount(kCityHigh), count = meshwriter::BoardPictureCount(kCityHigh);
  for (std::size_t i = 0; i < slots.size(); ++i) {
    const int j = static_cast<int>(i) - first;
    const meshwriter::Canvas c = j >= 0 && j < count ? meshwriter::BoardSquaresPicture(
                                                           kCityHigh, j, board, datawriter::PaintBoardText, kFileScale)
                                                           .SqueezedRows(kFileSqueeze)
                                                     : pictures[i];
    auto* e = new TextureEntry(meshwriter::PageWord(slots[i].x, slots[i].y), 0, slots[i].x, slots[i].y, c.width(),
                               c.height());
    for (int y = 0; y < c.height(); ++y)
      for (int x = 0; x < c.width(); ++x) {
        const std::uint32_t v = c.At(x, y);
        e->Pixels()[static_cast<std::size_t>(y) * c.width() + x] = static_cast<std::uint16_t>(
            (v >> 8 & 0xF800) | (v >> 5 & 0x07E0) | (v >> 3 & 0x001F));
      }
    e->BuildLevels();
    ASSERT_EQ(mesh.ReplaceTexture(e), 1);
  }
  CloseView v(&mesh, plat::RasterFormat::kRgb565);
  v.view.SetAmbientLight(0.84f, 0.84f, 0.84f);
  for (auto stage : {plat::D3DTextureStageState::kMagFilter, plat::D3DTextureStageState::kMinFilter})
    v.bench.device.SetTextureStageState(0, stage, plat::d3d::kFilterLinear);
  for (int preset : {4, 7, 13}) {
    SCOPED_TRACE(preset);
    v.Draw(preset);
    EXPECT_TRUE(MatchesGolden("board_close_preset_" + std::to_string(preset), v.bench.Image()));
  }
}

}  // namespace
