// The builder's models through the loader and the renderer: loaded whole,
// wound so the default culling keeps every outside face, the board's
// images at the keys replacement pictures are matched by, and the board
// scene seen from the game's camera presets.
#include <cmath>

#include "PC3D/Render3D.h"
#include "board_fixture.h"
#include "mesh_fixture.h"
#include "tests/golden.h"
#include "tests/platform/d3d_fixture.h"
#include "tools/meshwriter/BoardModel.h"
#include "tools/datawriter/DataWriter.h"
#include "tools/datamaker/DataSet.h"

namespace {
using namespace meshtest;

// The packets of the block's triangle entries: what the loader must turn
// into triangles.
std::size_t TrianglePackets(const std::vector<std::uint8_t>& b) {
  std::size_t n = 0;
  for (std::uint32_t block = 0; block < Word(b, 3); ++block)
    for (std::uint32_t set = Word(b, 4 + block); set != 0 && set != 0xFFFFFFFFu; set = Word(b, set)) {
      std::size_t entry = set + 3;
      for (std::uint32_t e = 0; e < (Word(b, set + 2) & 0x7FFFFFFF); ++e) {
        const std::uint32_t flags = Word(b, entry), counts = Word(b, entry + 1);
        if ((flags >> 24 & 0xF) == 0 && (flags >> 3 & 7) == 1) n += counts >> 16 & 0x7FFF;
        entry += 1 + (counts & 0xFFFF);
      }
    }
  return n;
}

struct Model {
  std::string name;
  std::vector<std::uint8_t> block;
  enum Shape { kSolid, kOpenBelow, kFlat } shape;  // open below: stands on the board
};

std::vector<Model> Models() {
  std::vector<Model> m;
  for (int b = 0; b < meshwriter::kBoardMeshes; ++b)
    m.push_back({"board " + std::to_string(b), Board(b), Model::kSolid});
  for (int t = 0; t < meshwriter::kTokens; ++t) {
    m.push_back({"token " + std::to_string(t), meshwriter::TokenModel(t), Model::kSolid});
    m.push_back({"shadow " + std::to_string(t), meshwriter::TokenShadowModel(t), Model::kFlat});
    m.push_back({"marker " + std::to_string(t), meshwriter::TokenMarkerModel(t), Model::kSolid});
  }
  for (int c = 0; c < 6; ++c) {
    m.push_back({"owner " + std::to_string(c), meshwriter::OwnerMarkerModel(c, false), Model::kSolid});
    m.push_back({"mortgaged " + std::to_string(c), meshwriter::OwnerMarkerModel(c, true), Model::kSolid});
  }
  m.push_back({"die", meshwriter::DieModel(), Model::kSolid});
  m.push_back({"house", meshwriter::HouseModel(), Model::kOpenBelow});
  m.push_back({"hotel", meshwriter::HotelModel(), Model::kOpenBelow});
  return m;
}

class ModelsTest : public MeshTest {};

// No triangle is dropped, every textured one finds the image it lies in,
// and the vertex order of every triangle agrees with its normal.
TEST_F(ModelsTest, EveryBuiltModelLoadsWholeWithItsWindingAgreeingWithItsNormals) {
  for (Model& m : Models()) {
    SCOPED_TRACE(m.name);
    Reset();
    const std::size_t packets = TrianglePackets(m.block);
    Mesh mesh;
    ASSERT_EQ(mesh.LoadHmd(m.block), 1);
    std::size_t triangles = 0, wrong = 0, off_image = 0;
    for (std::size_t p = 0; p < mesh.PartCount(); ++p) {
      const auto& idx = mesh.GetPart(p)->Indices();
      for (std::size_t i = 0; i + 2 < idx.size(); i += 3, ++triangles) {
        const MeshVertex &a = mesh.Vertices()[idx[i]], &b = mesh.Vertices()[idx[i + 1]],
                         &c = mesh.Vertices()[idx[i + 2]];
        const Vector3 n = Cross(Vector3{b.x - a.x, b.y - a.y, b.z - a.z}, Vector3{c.x - a.x, c.y - a.y, c.z - a.z});
        const Vector3 normal{a.nx + b.nx + c.nx, a.ny + b.ny + c.ny, a.nz + b.nz + c.nz};
        if (Dot(n, normal) <= 0) ++wrong;
        for (const MeshVertex* v : {&a, &b, &c})
          if (mesh.GetPart(p)->Texture() && (v->u < 0 || v->u > 1 || v->v < 0 || v->v > 1)) ++off_image;
      }
    }
    EXPECT_EQ(triangles, packets);
    EXPECT_EQ(wrong, 0u);
    EXPECT_EQ(off_image, 0u);  // each textured triangle found the image it lies in
  }
}

// Drawn with the default culling and with none, a closed model gives the
// same picture: every face it shows faces the camera. Buildings, open
// below, are seen from above only.
TEST_F(ModelsTest, ClosedModelsLookTheSameWithoutCulling) {
  for (Model& m : Models()) {
    if (m.shape == Model::kFlat) continue;
    SCOPED_TRACE(m.name);
    Reset();
    Mesh mesh;
    ASSERT_EQ(mesh.LoadHmd(m.block), 1);
    const MeshBounds& b = mesh.Bounds();
    const Vector3 centre{(b.minX + b.maxX) / 2, (b.minY + b.maxY) / 2, (b.minZ + b.maxZ) / 2};
    const float size = std::max({b.maxX - b.minX, b.maxY - b.minY, b.maxZ - b.minZ});
    const Vector3 eyes[] = {{0.9f, 0.7f, -1.1f}, {-1.2f, 0.4f, 0.8f}, {0.3f, -0.8f, 1.0f}};
    for (const Vector3& e : eyes) {
      if (m.shape == Model::kOpenBelow && e.y < 0) continue;
      std::vector<std::uint8_t> pictures[2];
      for (int cull = 0; cull < 2; ++cull) {
        d3dtest::Bench bench(64, 48);
        Viewport view(bench.device, 0, 0, 64, 48);
        Light sun;
        sun.Description().direction = {0.3f, -0.8f, 0.5f};
        ASSERT_TRUE(view.AddLight(&sun));
        bench.device.SetLightState(plat::D3DLightState::kAmbient, 0xFF606060);
        const Vector3 eye{centre.x + e.x * size * 1.6f, centre.y + e.y * size * 1.6f, centre.z + e.z * size * 1.6f};
        view.SetViewMatrix(ViewMatrix(eye, centre, {0, 1, 0}));
        bench.device.SetTransform(plat::D3DTransformState::kProjection,
                                  ToDevice(ProjectionMatrix(size * 0.2f, size * 8, 0.8f)));
        bench.device.SetTransform(plat::D3DTransformState::kWorld, ToDevice(identityMatrix));
        if (cull) bench.device.SetRenderState(plat::D3DRenderState::kCullMode, 1);
        const plat::Region all(plat::Rect{0, 0, 64, 48});
        ASSERT_TRUE(view.ClearRegion(&all, 1.0f, true, true, 0xFF203040));
        ASSERT_TRUE(bench.device.BeginScene());
        mesh.Draw(bench.device);
        ASSERT_TRUE(bench.device.EndScene());
        pictures[cull] = bench.ColorBytes();
      }
      EXPECT_TRUE(pictures[0] == pictures[1]) << e.x << " " << e.y << " " << e.z;
    }
  }
}

// Each board mesh holds its images at exactly the layout keys of its
// replacement pictures, one part for each, so every replacement takes.
TEST_F(ModelsTest, BoardImagesSitAtTheirReplacementKeys) {
  for (int b = 0; b < meshwriter::kBoardMeshes; ++b) {
    SCOPED_TRACE(b);
    Reset();
    releaseTexturesAfterLoad = false;
    std::vector<std::uint8_t> block = Board(b);
    Mesh mesh;
    ASSERT_EQ(mesh.LoadHmd(block), 1);
    const auto& slots = meshwriter::BoardImageSlots(b);
    EXPECT_EQ(textureCache.size(), slots.size());
    for (const auto& s : slots)
      EXPECT_TRUE(TextureInCache(meshwriter::PageWord(s.x, s.y), 0, s.x, s.y)) << s.x << "," << s.y;
    for (const auto& s : slots) {
      auto* replacement = new TextureEntry(meshwriter::PageWord(s.x, s.y), 0, s.x, s.y, 256, 256);
      EXPECT_EQ(mesh.ReplaceTexture(replacement), 1) << s.x << "," << s.y;
    }
    std::size_t textured = 0;
    for (std::size_t p = 0; p < mesh.PartCount(); ++p) textured += mesh.GetPart(p)->Texture() != nullptr;
    EXPECT_EQ(textured, slots.size());
  }
}

// The models loaded together under one texture set share no image key, so
// turning the shadows' pictures into alpha leaves the others alone.
TEST_F(ModelsTest, SceneModelsOfOneTextureSetKeepTheirImagesApart) {
  currentTextureSet = 1;
  releaseTexturesAfterLoad = false;
  std::vector<std::vector<std::uint8_t>> blocks;
  for (int t = 0; t < meshwriter::kTokens; ++t) {
    blocks.push_back(meshwriter::TokenModel(t));
    blocks.push_back(meshwriter::TokenShadowModel(t));
  }
  blocks.push_back(meshwriter::DieModel());
  std::vector<std::unique_ptr<Mesh>> meshes;
  for (auto& block : blocks) {
    meshes.push_back(std::make_unique<Mesh>());
    ASSERT_EQ(meshes.back()->LoadHmd(block), 1);
  }
  EXPECT_EQ(textureCache.size(), meshwriter::kTokens + 1u);
  for (int t = 0; t < meshwriter::kTokens; ++t) {
    Mesh& shadow = *meshes[2 * t + 1];
    ASSERT_EQ(shadow.PartCount(), 1u);
    EXPECT_EQ(shadow.GetPart(0)->Texture()->RefCount(), 2);  // the cache's and its own
  }
}

// Two images stacked on one page meet at v = 128: a triangle of the upper
// one whose first corner lies on that edge finds the lower one, the newer,
// so the writer turns it to start at a corner only its own image holds.
TEST_F(ModelsTest, TheWriterTurnsATriangleToFindItsOwnImage) {
  for (bool turn : {false, true}) {
    SCOPED_TRACE(turn);
    Reset();
    meshwriter::MeshWriter w;
    w.TurnToOwnImages(turn);
    w.AddImage(Picture(0, 0, 64, 128));
    w.AddImage(Picture(0, 128, 64, 128, 7));
    w.AddTriangle(Textured({0, 0, 0}, {100, 0, 0}, {0, 0, 100}, meshwriter::PageWord(0, 0), {0, 128, 64, 128, 0, 0}));
    auto block = Write(w);
    Mesh mesh;
    ASSERT_EQ(mesh.LoadHmd(block), 1);
    ASSERT_EQ(mesh.PartCount(), 1u);
    ASSERT_NE(mesh.GetPart(0)->Texture(), nullptr);
    EXPECT_EQ(mesh.GetPart(0)->Texture()->y, turn ? 0 : 128);
  }
}

constexpr float kPi = 3.14159265f;

// A camera preset of the board: eye, viewing direction, up.
struct Preset {
  int number;
  Vector3 eye, direction, up;
};

Matrix4 Placed(float x, float z, float scale, float heading = 0) {
  Matrix4 m = identityMatrix;
  const float c = std::cos(heading), s = std::sin(heading);
  m.e[0] = c * scale, m.e[2] = -s * scale;
  m.e[5] = scale;
  m.e[8] = s * scale, m.e[10] = c * scale;
  m.e[12] = x, m.e[14] = z;
  return m;
}

// The classic board with tokens on the start square and beside it, two
// houses and a hotel, lit as the board view lights it, from several presets.
TEST_F(ModelsTest, TheBoardSceneMatchesItsPicturesFromTheCameraPresets) {
  const Preset presets[] = {
      {1, {-420, 605, 243}, {0.7071f, -0.7071f, 0}, {0, 1, 0}},
      {4, {-139, 78, 243}, {0.9336f, -0.3584f, 0}, {0, 1, 0}},
      {15, {-105, 143, -105}, {0.5771f, -0.5779f, 0.5771f}, {0, 1, 0}},
      {27, {-291, 255, -126}, {0.6124f, -0.5f, 0.6124f}, {0, 1, 0}},
  };
  std::vector<std::vector<std::uint8_t>> blocks = {Board(2), meshwriter::HouseModel(), meshwriter::HouseModel(),
                                                   meshwriter::HotelModel()};
  const int tokens[] = {0, 3, 10, 8};
  for (int t : tokens) blocks.push_back(meshwriter::TokenModel(t));
  std::vector<std::unique_ptr<Mesh>> meshes;
  for (auto& block : blocks) {
    meshes.push_back(std::make_unique<Mesh>());
    ASSERT_EQ(meshes.back()->LoadHmd(block), 1);
    meshes.back()->SetZBias(meshes.size() == 1 ? 0 : 3);
  }
  constexpr int kW = 320, kH = 180;
  d3dtest::Bench bench(kW, kH);
  LI_REND3D_SceneClass scene(bench.device);
  Render3D view(bench.device, {0, 0, kW, kH}, scene);
  view.SetClipPlanes(10, 1540, kPi / 4);
  view.SetAmbientLight(0.53f, 0.53f, 0.53f);
  const struct {
    plat::D3DLightType type;
    plat::D3DColorValue colour;
    plat::D3DVector position, direction;
  } lights[] = {{plat::D3DLightType::kDirectional, {0.2625f, 0.301f, 0.2695f, 0}, {}, {0, 1, 0}},
                {plat::D3DLightType::kDirectional, {0.28f, 0.28f, 0.28f, 0}, {}, {0, -1, 0}},
                {plat::D3DLightType::kSpot, {0.75f, 0, 0, 0}, {30, 200, 45}, {0, -1, 0}}};
  for (int i = 0; i < 3; ++i) {
    Light* l = view.CreateLight(i);
    l->Description().type = lights[i].type;
    l->Description().color = lights[i].colour;
    l->Description().position = lights[i].position;
    l->Description().direction = lights[i].direction;
    l->Description().attenuation0 = 0;
    l->Description().attenuation1 = 1;
    l->Description().range = 300;
    l->Description().falloff = 4;
    l->Description().theta = kPi / 7;
    l->Description().phi = kPi / 2;
    l->Description().flags = plat::d3d::kLightActive;
  }
  view.AddMesh(meshes[0].get(), Placed(0, 0, 0.1f));
  // Houses 0 and 1 of square 1, the hotel of square 3 (side 0, heading 0).
  view.AddMesh(meshes[1].get(), Placed(58.25f, 104 - 4.9f, 0.1f));
  view.AddMesh(meshes[2].get(), Placed(58.25f, 104 - 14.3f, 0.1f));
  view.AddMesh(meshes[3].get(), Placed(58.25f, 183 - 19, 0.1f));
  // Three tokens in slots 0-2 of the start square, one in front of square 4.
  const float spots[4][3] = {{8, 52.5f, kPi / 4}, {8, 11.5f, kPi / 4}, {53, 51.5f, -kPi / 4}, {30, 203.5f, 0}};
  for (int i = 0; i < 4; ++i) view.AddMesh(meshes[4 + i].get(), Placed(spots[i][0], spots[i][1], 0.1f, spots[i][2]));
  for (const Preset& p : presets) {
    SCOPED_TRACE(p.number);
    const Vector3 target{p.eye.x + p.direction.x, p.eye.y + p.direction.y, p.eye.z + p.direction.z};
    view.SetCamera(p.eye, target, p.up);
    view.PrepareFrame();
    view.DrawFrame();
    EXPECT_TRUE(MatchesGolden("board_preset_" + std::to_string(p.number), bench.Image()));
  }
}

// The city boards' meshes, photos in the middle, straight down from preset 0.
TEST_F(ModelsTest, TheCityBoardsMatchTheirPicturesFromAbove) {
  for (int b : {0, 1}) {
    SCOPED_TRACE(b);
    Reset();
    std::vector<std::uint8_t> block = Board(b);
    Mesh mesh;
    ASSERT_EQ(mesh.LoadHmd(block), 1);
    constexpr int kW = 320, kH = 240;
    d3dtest::Bench bench(kW, kH);
    LI_REND3D_SceneClass scene(bench.device);
    Render3D view(bench.device, {0, 0, kW, kH}, scene);
    view.SetClipPlanes(10, 1540, kPi / 4);
    view.SetAmbientLight(0.84f, 0.84f, 0.84f);
    view.AddMesh(&mesh, Placed(0, 0, 0.1f));
    view.SetCamera({242.9f, 1200, 243}, {242.9f + 0.0045f, 1199, 243}, {1, 0, 0});
    view.PrepareFrame();
    view.DrawFrame();
    EXPECT_TRUE(MatchesGolden("board_city_" + std::string(b ? "medium" : "high") + "_preset_0", bench.Image()));
  }
}

// The eleven tokens in a row, the die, and the owner plaques of two colours,
// plain and mortgaged, as the board's lights show them.
TEST_F(ModelsTest, TheTokensDieAndPlaquesMatchTheirPicture) {
  std::vector<std::vector<std::uint8_t>> blocks;
  for (int t = 0; t < meshwriter::kTokens; ++t) blocks.push_back(meshwriter::TokenModel(t));
  blocks.push_back(meshwriter::DieModel());
  for (int c : {0, 3}) {
    blocks.push_back(meshwriter::OwnerMarkerModel(c, false));
    blocks.push_back(meshwriter::OwnerMarkerModel(c, true));
  }
  std::vector<std::unique_ptr<Mesh>> meshes;
  constexpr int kW = 400, kH = 150;
  d3dtest::Bench bench(kW, kH);
  LI_REND3D_SceneClass scene(bench.device);
  Render3D view(bench.device, {0, 0, kW, kH}, scene);
  view.SetClipPlanes(10, 1540, kPi / 4);
  view.SetAmbientLight(0.45f, 0.45f, 0.45f);
  Light* sun = view.CreateLight(0);
  sun->Description().color = {0.7f, 0.7f, 0.65f, 0};
  sun->Description().direction = {0.4f, -0.7f, 0.6f};
  sun->Description().flags = plat::d3d::kLightActive;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    meshes.push_back(std::make_unique<Mesh>());
    ASSERT_EQ(meshes.back()->LoadHmd(blocks[i]), 1);
    const bool lower = i >= meshwriter::kTokens;
    const float x = lower ? 25.0f * (i - meshwriter::kTokens) - 50 : 25.0f * i - 125;
    view.AddMesh(meshes.back().get(), Placed(x, lower ? 40 : 0, 0.1f, lower && i > meshwriter::kTokens ? kPi / 2 : 0));
  }
  view.SetCamera({0, 150, 330}, {0, 0, 10}, {0, 1, 0});
  view.PrepareFrame();
  view.DrawFrame();
  EXPECT_TRUE(MatchesGolden("models_tokens_die_plaques", bench.Image()));
}

}  // namespace
