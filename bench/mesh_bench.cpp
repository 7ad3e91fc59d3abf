// The mesh path on one core: loading a generated board block, and full
// frames of it through the 3D view (clear, frames, parts with their textures
// and materials) at the game's sizes.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "PC3D/Render3D.h"
#include "tools/meshwriter/MeshWriter.h"

namespace {

using meshwriter::Triangle;
using meshwriter::Vec3i;

// Builds a board-shaped mesh block in memory and times two stages of its use: loading it into a
// Mesh, and drawing that Mesh through Render3D. Picture paints the paletted images, and Board lays
// out the grids of triangles that refer to them and writes the block both benchmarks start from.
// Images are placed 64 apart in x and the triangles' page words use the same step, so the two must
// change together.
meshwriter::Image Picture(int x, int seed) {
  meshwriter::Image im;
  im.x = x;
  im.width = 256;
  im.height = 256;
  for (int j = 0; j < 256; ++j)
    for (int i = 0; i < 256; ++i) im.texels.push_back(static_cast<std::uint8_t>((i / 16 + j / 16 + seed) * 37));
  for (int i = 0; i < 256; ++i)
    im.palette[i] = static_cast<std::uint16_t>((i & 31) | ((i * 3 & 31) << 5) | ((i * 7 & 31) << 10));
  return im;
}

// A square board 2000 units across: a textured centre and 40 textured
// squares round it, each an n x n grid facing up, with a box on every
// second square.
std::vector<std::uint8_t> Board() {
  meshwriter::MeshWriter w;
  for (int p = 0; p < 4; ++p) w.AddImage(Picture(64 * p, p));
  const Vec3i up{0, 4096, 0};
  // Splits a rectangle into n x n squares of two triangles each. The centre gives 128 triangles
  // and the 40 outer squares 18 each, 848 in all.
  auto cell = [&](int x0, int z0, int x1, int z1, int page, int n) {
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) {
        // Multiplying before dividing makes the last step land exactly on the far edge and keeps
        // rounding from adding up: a width of 164 in three steps gives 0, 54, 109 and 164.
        const auto X = [&](int k) { return static_cast<std::int16_t>(x0 + (x1 - x0) * k / n); };
        const auto Z = [&](int k) { return static_cast<std::int16_t>(z0 + (z1 - z0) * k / n); };
        // Spans the whole picture without leaving a byte: 0, 85, 170 and 255 for n = 3.
        const auto U = [&](int k) { return static_cast<std::uint8_t>(255 * k / n); };
        Triangle a, b;
        a.textured = b.textured = true;
        a.page = b.page = meshwriter::PageWord(64 * page, 0);
        a.normal[0] = b.normal[0] = up;
        // Clockwise seen from above.
        a.position[0] = {X(i), 0, Z(j)}, a.position[1] = {X(i), 0, Z(j + 1)}, a.position[2] = {X(i + 1), 0, Z(j + 1)};
        a.u[0] = U(i), a.v[0] = U(j), a.u[1] = U(i), a.v[1] = U(j + 1), a.u[2] = U(i + 1), a.v[2] = U(j + 1);
        // The second triangle shares the diagonal from (i, j) to (i + 1, j + 1) and keeps the same
        // winding as the first.
        b.position[0] = {X(i), 0, Z(j)}, b.position[1] = {X(i + 1), 0, Z(j + 1)}, b.position[2] = {X(i + 1), 0, Z(j)};
        b.u[0] = U(i), b.v[0] = U(j), b.u[1] = U(i + 1), b.v[1] = U(j + 1), b.u[2] = U(i + 1), b.v[2] = U(j);
        w.AddTriangle(a);
        w.AddTriangle(b);
      }
  };
  cell(-740, -740, 740, 740, 0, 8);
  for (int s = 0; s < 40; ++s) {
    const int side = s / 10, k = s % 10;
    // Each side starts with a corner 260 wide, from -1000 to -740, followed by nine squares of
    // 164: k = 1 runs from -740 to -576 and k = 9 from 572 to 736.
    const int a = -1000 + (k == 0 ? 0 : 260 + (k - 1) * 164), b = k == 0 ? -740 : a + 164;
    int x0 = a, x1 = b, z0 = -1000, z1 = -740;
    if (side == 1) x0 = 740, x1 = 1000, z0 = a, z1 = b;
    // Sides 2 and 3 run the opposite way. Negating swaps the ends, so -b comes first and x0 stays
    // below x1: k = 1 becomes 576 to 740.
    if (side == 2) x0 = -b, x1 = -a, z0 = 740, z1 = 1000;
    if (side == 3) x0 = -1000, x1 = -740, z0 = -b, z1 = -a;
    // Outer squares take pages 1 to 3 in turn, leaving page 0 to the centre.
    cell(x0, z0, x1, z1, 1 + s % 3, 3);
  }
  return [&] {
    std::vector<std::uint8_t> out;
    w.Write(&out);
    return out;
  }();
}

void BM_LoadBoardBlock(benchmark::State& state) {
  const std::vector<std::uint8_t> block = Board();
  for (auto _ : state) {
    // Each pass loads a fresh copy into a new Mesh, so nothing is left over from the pass before;
    // the copying is part of the measured time.
    std::vector<std::uint8_t> copy = block;
    Mesh mesh;
    benchmark::DoNotOptimize(mesh.LoadHmd(copy));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * block.size()));
}
BENCHMARK(BM_LoadBoardBlock);

void BM_BoardFrameThroughTheView(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  // The buffers are declared before the device that draws into them, so they are destroyed after
  // it.
  std::vector<std::uint16_t> colour(static_cast<std::size_t>(w) * h);
  std::vector<float> depth(static_cast<std::size_t>(w) * h);
  plat::D3DDevice device;
  const plat::RasterTarget target{colour.data(), w, h, w * 2, plat::RasterFormat::kRgb565};
  const plat::DepthTarget z{depth.data(), w, h, w * 4, plat::DepthFormat::kZ32F};
  device.SetRenderTarget(target, &z);
  device.SetTextureStageState(0, plat::D3DTextureStageState::kMagFilter, plat::d3d::kFilterLinear);
  device.SetTextureStageState(0, plat::D3DTextureStageState::kMinFilter, plat::d3d::kFilterLinear);
  device.SetRenderState(plat::D3DRenderState::kDitherEnable, 1);
  std::vector<std::uint8_t> block = Board();
  Mesh board;
  if (board.LoadHmd(block) != 1) {
    state.SkipWithError("the board block did not load");
    return;
  }
  LI_REND3D_SceneClass scene(device);
  Render3D view(device, {0, 0, w, h}, scene);
  view.SetCamera({0, 1400, -1900}, {0, 0, -150}, {0, 1, 0});
  // The angle is a quarter of pi, 45 degrees. The farthest board corner lies about 3,370 units
  // from the eye, well within the far plane.
  view.SetClipPlanes(10, 5000, 0.785398163f);
  view.SetAmbientLight(0.53f, 0.53f, 0.53f);
  Light* a = view.CreateLight(0);
  a->Description().color = {0.2625f, 0.301f, 0.2695f, 1};
  a->Description().direction = {0, 1, 0};
  Light* b = view.CreateLight(1);
  b->Description().color = {0.28f, 0.28f, 0.28f, 1};
  b->Description().direction = {0, -1, 0};
  // The mesh is passed by address; board is declared before the view and so outlives it.
  view.AddMesh(&board, identityMatrix);
  for (auto _ : state) {
    // The whole picture is marked as changed before each frame is prepared, so that every pass
    // measures a full redraw.
    view.InvalidateRegion(plat::Region(plat::Rect{0, 0, w, h}));
    view.PrepareFrame();
    view.DrawFrame();
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  std::size_t triangles = 0;
  for (std::size_t i = 0; i < board.PartCount(); ++i) triangles += board.GetPart(i)->Indices().size() / 3;
  state.counters["triangles"] = static_cast<double>(triangles);
  // The device's count covers all passes, so it is divided to give the triangles drawn per frame.
  state.counters["drawn"] = static_cast<double>(device.Stats().drawn) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_BoardFrameThroughTheView)->Args({800, 600})->Args({800, 450})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
