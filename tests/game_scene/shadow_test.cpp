// Token shadows: alpha textures from the grey levels of the shadow models,
// in the formats the device has, made again on every resume without leaving
// surfaces behind.
#include <gtest/gtest.h>

#include <cstring>

#include "PC3D/Mesh.h"
#include "PC3D/MeshItems.h"
#include "PC3D/Rend3D.h"
#include "PC3D/Render3D.h"
#include "PC3D/board_fixture.h"
#include "PC3D/items_fixture.h"
#include "TrevLib/L_Data.h"
#include "game/scene/UDMODELS.h"
#include "game/scene/UDSCENE.h"
#include "game/scene/UDSHADOW.h"
#include "game/scene/UDUTILS.h"
#include "restore.h"
#include "tests/golden.h"
#include "tests/platform/d3d_fixture.h"
#include "tools/datawriter/DataWriter.h"
#include "tools/meshwriter/Models.h"

namespace {

// Follows a shadow from a grey texture to the finished picture: the alpha formula, the conversion
// of one surface, the rebuilding after a resume, the loading of the scene's models and a rendered
// image. The conversion chooses its format from the device's textureFormats list, which one test
// rewrites to play devices with fewer formats. The live surface count is compared before and
// after, so a replaced surface that was not released would show. Texture sets, the texture cache
// and data locks are global, so the tests put them back or release them when they finish.
std::uint32_t TexelAt(Surface& s, int x, int y) {
  const plat::FrameBuffer m = s.Memory();
  const auto* row = static_cast<const std::uint8_t*>(m.pixels) + y * m.pitch;
  std::uint32_t v = 0;
  // Copies just the texel's own bytes into a zeroed value, so 16-bit and 32-bit formats can be
  // compared through one type.
  std::memcpy(&v, row + x * plat::FormatBytes(m.format), static_cast<std::size_t>(plat::FormatBytes(m.format)));
  return v;
}

// A 4 x 1 RGB 565 texture: white, black, pure red (grey 1/3), light grey.
void FillModel(Surface& s) {
  // A failed ASSERT returns from this helper only; the calling test goes on.
  ASSERT_TRUE(s.CreateTexture(4, 1, plat::FormatRGB565()));
  const std::uint16_t texels[4] = {0xFFFF, 0x0000, static_cast<std::uint16_t>(31 << 11 | 0 << 5 | 0), 0xF7DE};
  std::memcpy(s.Memory().pixels, texels, sizeof texels);
}

TEST(ShadowAlpha, FromTheGreyLevel) {
  const struct {
    // Alpha is the grey level plus 0.15, held at 1: 0.84 gives 0.99, while 0.98 would give 1.13
    // and is cut to 1.
    float grey, alpha;
  } cases[] = {{0.0f, 0.15f}, {0.5f, 0.65f}, {0.84f, 0.99f}, {0.98f, 1.0f}, {0.99f, 1.0f}, {1.0f, 1.0f}};
  for (const auto& c : cases) EXPECT_FLOAT_EQ(UDUTILS_ShadowAlpha(c.grey), c.alpha) << c.grey;
  // Stored as the Part of 15 or of 255, truncated.
  EXPECT_EQ(static_cast<int>(15.0f * UDUTILS_ShadowAlpha(0.5f)), 9);
  // 255 x 0.65 is 165.75; the cast drops the fraction instead of rounding up to 166.
  EXPECT_EQ(static_cast<int>(255.0f * UDUTILS_ShadowAlpha(0.5f)), 165);
}

TEST_F(DisplayTest, ShadowTexturesInTheFormatsTheDeviceHas) {
  ASSERT_EQ(Start(), 1);
  // A reference to the device's own list, so what keep_only changes is what the conversion sees.
  GrowArray<plat::PixelFormat>& formats = pGlobalData->device->textureFormats;
  const std::vector<plat::PixelFormat> listed(formats.data, formats.data + formats.count);
  const auto keep_only = [&](std::initializer_list<plat::PixelFormat> keep) {
    for (int i = 0; i < formats.count; ++i) {
      // Each entry is first taken from the saved list, so one case's removals do not carry into
      // the next.
      formats.data[i] = listed[static_cast<std::size_t>(i)];
      bool kept = false;
      for (const plat::PixelFormat& k : keep) kept = kept || formats.data[i] == k;
      // A removed format is overwritten with RGB 565, which has no alpha, and the count stays the
      // same.
      if (!kept) formats.data[i] = plat::FormatRGB565();
    }
  };
  const struct {
    const char* name;
    std::initializer_list<plat::PixelFormat> formats;
    int result;
    plat::PixelFormat made;
    // The colour bits are 0 and the alpha carries the shadow. Pure red has grey 1/3, so alpha
    // 0.4833: times 15 is 7.25, giving 0x7000, and times 255 is 123.25, giving 0x7B000000. Without
    // an alpha format the original texels stay.
    std::uint32_t texels[4];
  } cases[] = {
      {"4444",
       {plat::FormatARGB4444(), plat::FormatARGB8888()},
       1,
       plat::FormatARGB4444(),
       {0xF000, 0x2000, 0x7000, 0xF000}},
      {"8888",
       {plat::FormatARGB8888()},
       1,
       plat::FormatARGB8888(),
       {0xFF000000u, 0x26000000u, 0x7B000000u, 0xFF000000u}},
      {"none", {}, 0, plat::FormatRGB565(), {0xFFFF, 0x0000, 0xF800, 0xF7DE}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    keep_only(c.formats);
    // Counted before the model exists, so the one extra surface expected below is the model's,
    // whether or not it was replaced.
    const int surfaces = plat::LiveSurfaceCount();
    Surface model;
    FillModel(model);
    EXPECT_EQ(UDUTILS_MakeShadowTexture(&model), c.result);
    plat::PixelFormat f;
    model.surface->GetPixelFormat(f);
    EXPECT_EQ(f, c.made);
    EXPECT_EQ(model.width, 4);
    for (int x = 0; x < 4; ++x) EXPECT_EQ(TexelAt(model, x, 0), c.texels[x]) << x;
    EXPECT_EQ(plat::LiveSurfaceCount(), surfaces + 1);
    // Made again, the alpha texture stays as it is and nothing is left behind.
    EXPECT_EQ(UDUTILS_MakeShadowTexture(&model), c.result);
    EXPECT_EQ(TexelAt(model, 1, 0), c.texels[1]);
    EXPECT_EQ(plat::LiveSurfaceCount(), surfaces + 1);
  }
  keep_only({plat::FormatARGB4444()});
  // A model that cannot be locked is left alone, and never unlocked.
  Surface busy;
  FillModel(busy);
  plat::SurfaceDesc d;
  // Holding the lock makes the conversion's own lock fail. The first Unlock below succeeding and
  // the second failing shows that the conversion did not give up a lock it never got.
  ASSERT_TRUE(busy.Lock(d, plat::LOCK_WAIT, nullptr));
  const int surfaces = plat::LiveSurfaceCount();
  EXPECT_EQ(UDUTILS_MakeShadowTexture(&busy), 0);
  EXPECT_EQ(plat::LiveSurfaceCount(), surfaces);
  EXPECT_TRUE(busy.Unlock(nullptr));
  EXPECT_FALSE(busy.Unlock(nullptr));
  EXPECT_EQ(UDUTILS_MakeShadowTexture(nullptr), 0);
  // Puts back the formats the device really listed.
  for (int i = 0; i < formats.count; ++i) formats.data[i] = listed[static_cast<std::size_t>(i)];
}

// A display with the eleven shadow models as items 180-190 of group 8.
class ShadowModels : public MeshItemsTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    // The index in the vector is the item number, so the entries below the first shadow stay
    // empty.
    std::vector<datawriter::Item> items(kShadowLastItem + 1);
    for (int t = 0; t <= kShadowLastItem - kShadowFirstItem; ++t)
      items[kShadowFirstItem + t] = datawriter::Item{16, meshwriter::TokenShadowModel(t)};
    StartWithItems(items);
  }
  void TearDown() override {
    // Rebuilding leaves a lock on each shadow, so the locks are given back before StopItems takes
    // the items away.
    for (std::uint16_t item = kShadowFirstItem; item <= kShadowLastItem; ++item) {
      const LE_DATA_DataId id = LE_DATA_IdFromGroupItem(8, item);
      while (LE_DATA_GetLockCount(id) > 0) LE_DATA_Unlock(id);
    }
    StopItems();
    DisplayTest::TearDown();
  }
  static Mesh* Shadow(int token) {
    return PC3DMeshOfItem(
        LE_DATA_Use(LE_DATA_IdFromGroupItem(8, static_cast<std::uint16_t>(kShadowFirstItem + token))));
  }
};

TEST_F(ShadowModels, ResumesRebuildTheShadowsAndLeaveNothingBehind) {
  // Set to 4 for this test and put back at its end. The rebuild must return to this set although
  // it loads the shadows in set 1.
  const Restore<std::int32_t> set(scene_texture_set, 4);
  // Registered so that the activations further down run the rebuild; the first rebuild is called
  // directly.
  pGlobalData->SetPauseCallback(UDUTILS_OnDeviceRestore, 0);
  UDUTILS_RebuildShadows();
  EXPECT_EQ(currentTextureSet, 4);
  for (int t = 0; t < 11; ++t) {
    SCOPED_TRACE(t);
    Mesh* mesh = Shadow(t);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->ZBias(), 2);
    ASSERT_NE(mesh->GetPart(0)->Texture(), nullptr);
    EXPECT_EQ(mesh->GetPart(0)->Texture()->Image().format, plat::RasterFormat::kArgb4444);
    EXPECT_EQ(mesh->GetPart(0)->Texture()->set, 1);
    // Still 1 after the mesh was looked up, so the rebuild holds the item once and the lookup adds
    // no lock.
    EXPECT_EQ(LE_DATA_GetLockCount(LE_DATA_IdFromGroupItem(8, static_cast<std::uint16_t>(kShadowFirstItem + t))), 1);
  }
  const int surfaces = plat::LiveSurfaceCount();
  for (int i = 0; i < 10; ++i) {
    // Each pair takes the application out of the foreground and back. After ten rounds even one
    // surface lost per resume would show in the count.
    PC3DWindowProc(window, plat::WM_ACTIVATEAPP, 0, 0);
    PC3DWindowProc(window, plat::WM_ACTIVATEAPP, 1, 0);
  }
  EXPECT_EQ(plat::LiveSurfaceCount(), surfaces);
  EXPECT_EQ(Shadow(0)->GetPart(0)->Texture()->Image().format, plat::RasterFormat::kArgb4444);
}

// The scene's models in their texture sets: tokens, scene models and shadows
// in set 1 sharing their images, houses and hotels in set 2; all held.
class SceneModels : public MeshItemsTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    std::vector<datawriter::Item> items(245);
    items[4] = {16, meshwriter::HotelModel()};
    items[5] = {16, meshwriter::HouseModel()};
    items[6] = {16, meshwriter::TokenModel(0)};
    // The same model as item 6 on purpose, so the test can check that two items of one set share a
    // texture.
    items[7] = {16, meshwriter::TokenModel(0)};
    items[180] = {16, meshwriter::TokenShadowModel(0)};
    items[233] = {16, meshwriter::OwnerMarkerModel(0, true)};
    StartWithItems(items);
  }
  void TearDown() override {
    // Goes through the whole group, so it need not know which items the loading locked.
    for (std::uint16_t item = 0; item < 245; ++item) {
      const LE_DATA_DataId id = LE_DATA_IdFromGroupItem(8, item);
      while (LE_DATA_GetLockCount(id) > 0) LE_DATA_Unlock(id);
    }
    StopItems();
    DisplayTest::TearDown();
  }
  static Mesh* Model(std::uint16_t item) { return PC3DMeshOfItem(LE_DATA_Use(LE_DATA_IdFromGroupItem(8, item))); }
};

TEST_F(SceneModels, LoadInTheirSetsAndStayHeld) {
  const Restore<std::int32_t> set(scene_texture_set);
  const Restore<std::uint8_t[2]> settings(render_settings);
  // Clears the 3D board and background bits for the load; both bytes are restored afterwards.
  render_settings[1] = 0;
  UDSCENE_LoadModels();
  EXPECT_EQ(scene_texture_set, 4);
  EXPECT_EQ(currentTextureSet, 4);
  EXPECT_TRUE(releaseTexturesAfterLoad);
  EXPECT_TRUE(textureCache.empty());
  const struct {
    std::uint16_t item;
    std::uint16_t set;
    std::uint8_t zbias;
  } cases[] = {{6, 1, 3}, {7, 1, 3}, {180, 1, 2}, {233, 2, 0}, {4, 2, 0}, {5, 2, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    Mesh* mesh = Model(c.item);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(LE_DATA_GetLockCount(LE_DATA_IdFromGroupItem(8, c.item)), 1);
    EXPECT_EQ(mesh->ZBias(), c.zbias);
    const TextureEntry* t = nullptr;
    // Stops at the first part that has a texture. A model without one is not checked for its set.
    for (std::size_t i = 0; i < mesh->PartCount() && !t; ++i) t = mesh->GetPart(i)->Texture();
    if (t) {
      EXPECT_EQ(t->set, c.set);
    }
  }
  // Two models of one set with the same image share one texture.
  EXPECT_EQ(Model(6)->GetPart(0)->Texture(), Model(7)->GetPart(0)->Texture());
  EXPECT_EQ(Model(180)->GetPart(0)->Texture()->Image().format, plat::RasterFormat::kArgb4444);
}

// The eleven tokens in a row over the board, each over its shadow drawn
// with the shadow blend, lit as the board view lights them.
TEST_F(DisplayTest, TokensDarkenTheBoardWithTheirShadows) {
  ASSERT_EQ(Start(), 1);
  meshtest::MeshTest::Reset();
  std::vector<std::unique_ptr<Mesh>> meshes;
  const auto load = [&](std::vector<std::uint8_t> block, std::uint16_t set) {
    // The set is chosen before the load, because a texture goes into the set that is current when
    // its mesh is loaded.
    SetTextureSet(set);
    meshes.push_back(std::make_unique<Mesh>());
    EXPECT_EQ(meshes.back()->LoadHmd(block), 1);
    // The vector owns the meshes through pointers, so the returned pointer stays good when the
    // vector grows.
    return meshes.back().get();
  };
  const auto placed = [](float x, float z) {
    Matrix4 m = identityMatrix;
    // Scales the model to a tenth in each axis; the position is given in board units.
    m.e[0] = m.e[5] = m.e[10] = 0.1f;
    m.e[12] = x, m.e[14] = z;
    return m;
  };
  constexpr int kW = 400, kH = 150;
  d3dtest::Bench bench(kW, kH);
  LI_REND3D_SceneClass scene(bench.device);
  Render3D view(bench.device, {0, 0, kW, kH}, scene);
  view.SetClipPlanes(10, 1540, 0.785398163f);
  view.SetAmbientLight(0.53f, 0.53f, 0.53f);
  const plat::D3DColorValue colours[2] = {{0.2625f, 0.301f, 0.2695f, 0}, {0.28f, 0.28f, 0.28f, 0}};
  const plat::D3DVector directions[2] = {{0, 1, 0}, {0, -1, 0}};
  for (int i = 0; i < 2; ++i) {
    Light* l = view.CreateLight(i);
    l->Description().color = colours[i];
    l->Description().direction = directions[i];
    l->Description().flags = plat::d3d::kLightActive;
  }
  view.AddMesh(load(meshtest::Board(3), 0), placed(0, 0));
  for (int t = 0; t < meshwriter::kTokens; ++t) {
    // Eleven tokens 22 apart run from x 133 to 353, centred on 243, where the camera stands.
    const float x = 133 + 22.0f * t, z = 243;
    Mesh* shadow = load(meshwriter::TokenShadowModel(t), 1);
    shadow->SetZBias(2);
    shadow->SetBlend(1, 5);
    // Converted before the shadow joins the view; a failure ends the test here, as the picture
    // would mean nothing without alpha.
    ASSERT_EQ(UDUTILS_MakeShadowTexture(shadow->GetPart(0)->Texture()->TextureSurface()), 1);
    view.AddMesh(shadow, placed(x, z));
    Mesh* token = load(meshwriter::TokenModel(t), 1);
    // One above the shadow's bias, the same pair of values the scene's loader gives them.
    token->SetZBias(3);
    view.AddMesh(token, placed(x, z));
  }
  view.SetCamera({243, 210, 20}, {243, 0, 236}, {0, 1, 0});
  view.PrepareFrame();
  view.DrawFrame();
  EXPECT_TRUE(MatchesGolden("scene_tokens_with_shadows", bench.Image()));
  // The meshes go before the shared mesh state is reset, and after the image has been compared.
  meshes.clear();
  meshtest::MeshTest::Reset();
  FreeMaterialList();
}

}  // namespace
