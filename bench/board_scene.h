// The game's board scene from the data set's models, with the game's lights
// and a camera preset, built the same way for every renderer that is
// measured on it, and the measuring loop they share.
#pragma once
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "PC3D/Mesh.h"
#include "platform/d3d_device.h"
#include "tests/platform/d3d_fixture.h"
#include "tools/meshwriter/BoardModel.h"
#include "tools/meshwriter/Canvas.h"
#include "tools/datamaker/DataSet.h"
#include "tools/meshwriter/Models.h"

namespace boardscene {

using d3dtest::Mesh;
using d3dtest::Vec;

struct Texture {
  int width = 0, height = 0;
  bool alpha = false;  // ARGB 4444 when set, else RGB 565
  std::vector<std::uint16_t> texels;
  // Mip levels (the board's texture files have them).
  std::vector<std::uint16_t> level_texels;
  std::vector<plat::TextureImage> levels;
};

// The texels of a picture in RGB 565.
inline std::vector<std::uint16_t> Rgb565(const meshwriter::Canvas& c) {
  std::vector<std::uint16_t> out;
  out.reserve(static_cast<std::size_t>(c.width()) * static_cast<std::size_t>(c.height()));
  for (int y = 0; y < c.height(); ++y)
    for (int x = 0; x < c.width(); ++x) {
      const std::uint32_t v = c.At(x, y);
      out.push_back(static_cast<std::uint16_t>((v >> 8 & 0xF800) | (v >> 5 & 0x07E0) | (v >> 3 & 0x001F)));
    }
  return out;
}

struct Part {
  Mesh mesh;
  int texture = -1;           // index into the textures, -1 for none
  float r = 1, g = 1, b = 1;  // material diffuse and ambient
  bool shadow = false;        // drawn last: z-bias 2, blend (zero, source alpha)
  std::uint32_t z_bias = 0;
};

struct Scene {
  std::vector<Texture> textures;
  std::vector<Part> parts;
  Vec eye, target;
  float fov = 0.7853982f, near_z = 10, far_z = 2000;
  std::size_t Triangles() const {
    std::size_t n = 0;
    for (const Part& p : parts) n += p.mesh.indices.size() / 3;
    return n;
  }
};

// The board's lights: two soft directional lights, one spot over a token,
// and the ambient grey (0.53).
struct Light {
  int type;  // 1 point, 2 spot, 3 directional
  float r, g, b;
  Vec position, direction;
  float range, falloff, theta, phi;
};
inline std::vector<Light> Lights() {
  return {
      {3, 0.2625f, 0.301f, 0.2695f, {0, 0, 0}, {0, 1, 0}, 0, 1, 0, 0},
      {3, 0.28f, 0.28f, 0.28f, {0, 0, 0}, {0, -1, 0}, 0, 1, 0, 0},
      {2, 0.75f, 0.6f, 0.3f, {120, 200, 30}, {0, -1, 0}, 300, 4, 3.14159265f / 7, 3.14159265f / 2},
  };
}
constexpr float kAmbient = 0.53f;

// The board of the game's data set: the classic board's high-detail mesh,
// eight tokens with their shadows in front of their squares, two houses on
// each of sixteen squares and four hotels, placed as the scene places them
// and baked into board coordinates (the models' scale 0.1, their headings).
// The shadows' grey pictures become alpha as the scene makes them. Seen from
// the overview preset over side 0. `sharp` gives the board the board
// pictures of the data set's texture files (2048 x 512, with mip levels) in
// place of its built-in ones.
inline Scene MakeBoard(bool sharp = false) {
  Scene s;
  ReleaseTextureCache();
  currentTextureSet = 0;
  datawriter::Bytes text;
  datawriter::TextTable texts;
  std::string error;
  datawriter::Bytes board;
  if (!datawriter::ReadFile(ESTATORY_CONTENT_DIR "/texts_en.tsv", &text) ||
      !datawriter::ParseTextTable(std::string(text.begin(), text.end()), &texts, &error) ||
      !datawriter::BoardMesh(2, ESTATORY_CONTENT_DIR, texts, &board, &error))
    return s;

  struct Model {
    datawriter::Bytes block;
    float x, z, heading;
    bool shadow;
    std::uint32_t z_bias;
  };
  std::vector<Model> models = {{board, 0, 0, 0, false, 0}};
  // A point beside square n: `across` from its side's outer edge, `along`
  // back from its square point, turned with the side.
  const auto spot = [](int n, float across, float along, float* x, float* z, float* heading) {
    const int side = n / 10, k = n % 10;
    const float p = side < 2 ? 64.5f + 39.5f * k : 421.5f - 39.5f * k;
    const float xs[4] = {across, p - along, 486 - across, p + along};
    const float zs[4] = {p - along, 486 - across, p + along, across};
    const float headings[4] = {0, 1.5707963f, 3.1415927f, -1.5707963f};
    *x = xs[side], *z = zs[side], *heading = headings[side];
  };
  const int token_squares[8] = {0, 3, 5, 10, 12, 18, 24, 27};
  for (int i = 0; i < 8; ++i) {
    float x, z, h;
    spot(token_squares[i], 30, 19, &x, &z, &h);
    models.push_back({meshwriter::TokenModel(i), x, z, h, false, 3});
    models.push_back({meshwriter::TokenShadowModel(i), x, z, h, true, 2});
  }
  for (int k = 1; k < 33; k += 2)
    for (float along : {4.9f, 14.3f}) {
      float x, z, h;
      spot(k, 58.25f, along, &x, &z, &h);
      models.push_back({meshwriter::HouseModel(), x, z, h, false, 3});
    }
  for (int k : {34, 37, 39, 32}) {
    float x, z, h;
    spot(k, 58.25f, 19, &x, &z, &h);
    models.push_back({meshwriter::HotelModel(), x, z, h, false, 3});
  }

  // The classic high mesh's board pictures, as the data builder draws its files.
  std::vector<meshwriter::Canvas> sharp_pictures;
  meshwriter::BoardDescription description;
  if (sharp && datawriter::LoadBoardDescription(ESTATORY_CONTENT_DIR, texts, 0, &description, &error))
    for (int j = 0; j < meshwriter::BoardPictureCount(2); ++j)
      sharp_pictures.push_back(
          meshwriter::BoardSquaresPicture(2, j, description, datawriter::PaintBoardText, 16).SqueezedRows(4));
  const auto& slots = meshwriter::BoardImageSlots(2);
  std::map<const TextureEntry*, int> texture_of;
  for (Model& m : models) {
    ::Mesh mesh;
    if (mesh.LoadHmd(m.block) != 1) continue;
    const float c = std::cos(m.heading), sn = std::sin(m.heading);
    for (std::size_t i = 0; i < mesh.PartCount(); ++i) {
      MeshPart* part = mesh.GetPart(i);
      Part out;
      out.shadow = m.shadow;
      out.z_bias = m.z_bias;
      if (const TextureEntry* t = part->Texture()) {
        auto [it, fresh] = texture_of.try_emplace(t, static_cast<int>(s.textures.size()));
        if (fresh) {
          Texture tex;
          tex.width = t->width, tex.height = t->height, tex.alpha = m.shadow;
          const auto* px = static_cast<const std::uint16_t*>(t->Image().pixels);
          for (int k = 0; k < t->width * t->height; ++k) {
            std::uint16_t v = px[k];
            if (m.shadow) {
              const float g = ((v >> 11) / 31.0f + ((v >> 5) & 63) / 63.0f + (v & 31) / 31.0f) / 3;
              const float a = g >= 0.99f ? 1.0f : std::min(1.0f, g + 0.15f);
              v = static_cast<std::uint16_t>(static_cast<int>(15 * a) << 12);
            }
            tex.texels.push_back(v);
          }
          for (std::size_t j = 0; j < sharp_pictures.size() && &m == &models[0]; ++j)
            if (t->x == slots[j].x && t->y == slots[j].y) {
              tex.width = sharp_pictures[j].width(), tex.height = sharp_pictures[j].height();
              tex.texels = Rgb565(sharp_pictures[j]);
              plat::MakeMipLevels565(plat::TextureImage{tex.texels.data(), tex.width, tex.height, tex.width * 2,
                                                        plat::RasterFormat::kRgb565},
                                     &tex.level_texels, &tex.levels);
            }
          s.textures.push_back(std::move(tex));
        }
        out.texture = it->second;
      } else if (const Material* mat = part->PartMaterial()) {
        out.r = mat->Diffuse().r, out.g = mat->Diffuse().g, out.b = mat->Diffuse().b;
      }
      // The part's own vertices, placed on the board.
      std::map<std::uint16_t, std::uint16_t> local;
      for (std::uint16_t index : part->Indices()) {
        auto [it, fresh] = local.try_emplace(index, static_cast<std::uint16_t>(out.mesh.vertices.size()));
        if (fresh) {
          const MeshVertex& v = mesh.Vertices()[index];
          out.mesh.vertices.push_back({(c * v.x + sn * v.z) * 0.1f + m.x, v.y * 0.1f, (c * v.z - sn * v.x) * 0.1f + m.z,
                                       c * v.nx + sn * v.nz, v.ny, c * v.nz - sn * v.nx, 0xFFFFFFFF, 0, v.u, v.v});
        }
        out.mesh.indices.push_back(it->second);
      }
      s.parts.push_back(std::move(out));
    }
  }
  ReleaseTextureCache();
  // Shadows last, as the scene draws them after what they fall on.
  std::stable_partition(s.parts.begin(), s.parts.end(), [](const Part& p) { return !p.shadow; });

  s.eye = {-420, 605, 243};
  s.target = {-420 + 0.7071f, 605 - 0.7071f, 243};
  s.near_z = 10;
  s.far_z = 1540;
  return s;
}

// Runs one board of a renderer: frames per second and the triangles drawn;
// ESTATORY_BENCH_PNG=<file> writes the frame as <file>-<tag>WxH.png.
template <class Board>
void RunBoard(benchmark::State& state, const std::string& tag) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  Board board(w, h, state.range(2) != 0, state.range(2) != 0, state.range(3) != 0);
  if (!board.ok()) {
    state.SkipWithError("renderer set-up failed");
    return;
  }
  timespec cpu0{}, cpu1{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu0);
  for (auto _ : state) board.Frame();
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu1);
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  // Frames a second of the process's CPU time, its helper threads' too (a
  // renderer may draw on threads of its own): on a shared machine the wall
  // clock also counts the time other programs held the core.
  const double cpu = static_cast<double>(cpu1.tv_sec - cpu0.tv_sec) +
                     1e-9 * static_cast<double>(cpu1.tv_nsec - cpu0.tv_nsec);
  state.counters["fps_cpu"] = cpu > 0 ? static_cast<double>(state.iterations()) / cpu : 0.0;
  state.counters["triangles"] = static_cast<double>(board.Triangles());
  if (const char* png = std::getenv("ESTATORY_BENCH_PNG"))
    board.WritePng(std::string(png) + "-" + tag + std::to_string(w) + "x" + std::to_string(h) +
                   (state.range(3) ? "-sharp" : "") + ".png");
}

// The sizes measured: width, height, bilinear filtering with dithering (1)
// or point sampling without (0), and the built-in board pictures (0) or
// those of the texture files (1).
inline void BoardSizes(benchmark::internal::Benchmark* b) {
  for (int sharp : {0, 1}) b->Args({800, 450, 1, sharp})->Args({800, 600, 1, sharp})->Args({800, 600, 0, sharp});
  b->Unit(benchmark::kMillisecond)->UseRealTime();
}

}  // namespace boardscene
