// Mesh blocks written by the mesh writer and read back by the loader.
#include <cmath>
#include <memory>

#include "PC3D/Matrix.h"
#include "mesh_fixture.h"
#include "tools/meshwriter/Models.h"

namespace {
using namespace meshtest;

// Writes small blocks with the mesh writer, loads them with LoadHmd and checks the vertices,
// parts, materials and textures that result. The loader works through process-wide state:
// textureCache, currentTextureSet and releaseTexturesAfterLoad. MeshTest resets these around its
// tests, so a test may change them without restoring them. Loading also marks the block itself,
// which is why tests write a new block for each load. The four points are the corners of a square
// in the y = 0 plane.
constexpr Vec3i P0{0, 0, 0}, P1{100, 0, 0}, P2{100, 0, 100}, P3{0, 0, 100};
// The page word for images at (0, 0). An x of 64 adds 1 and a y of 256 adds 0x10, so (64, 256) has
// 0x80 + 1 + 0x10 = 0x91.
constexpr std::uint16_t kPage0 = 0x80;

// The two triangles agree on position, normal and uv along the edge P0 to P2, so the quad loads as
// 4 vertices in one part.
meshwriter::MeshWriter TexturedQuad() {
  meshwriter::MeshWriter w;
  w.AddImage(Picture(0, 0, 64, 64));
  w.AddTriangle(Textured(P0, P1, P2, kPage0, {0, 0, 64, 0, 64, 64}));
  w.AddTriangle(Textured(P0, P2, P3, kPage0, {0, 0, 64, 64, 0, 64}));
  return w;
}

// Loads triangles over one 64 x 64 image at the page's corner.
int LoadOverImage(const std::vector<Triangle>& triangles, Mesh& mesh) {
  meshwriter::MeshWriter w;
  w.AddImage(Picture(0, 0, 64, 64));
  for (const Triangle& t : triangles) w.AddTriangle(t);
  // The block dies on return while callers go on using the mesh, so the mesh can't point into it.
  auto block = Write(w);
  return mesh.LoadHmd(block);
}

TEST_F(MeshTest, VerticesMergeOnPositionNormalAndUv) {
  struct Case {
    const char* name;
    std::vector<Triangle> triangles;
    std::size_t vertices, parts;
  };
  const Vec3i kSide{4096, 0, 0};
  // A textured corner shares a vertex only if position, normal and uv all match: changing one
  // corner's u from 0 to 1 takes the quad from 4 vertices to 5. An untextured corner ignores uv
  // and reuses textured vertices, giving 3. In the opposite order nothing is shared and there are
  // 6, even though the textured P0 has uv (0, 0).
  const std::vector<Case> cases = {
      {"shared edge",
       {Textured(P0, P1, P2, kPage0, {0, 0, 64, 0, 64, 64}), Textured(P0, P2, P3, kPage0, {0, 0, 64, 64, 0, 64})},
       4,
       1},
      {"shared edge, other uv",
       {Textured(P0, P1, P2, kPage0, {0, 0, 64, 0, 64, 64}), Textured(P0, P2, P3, kPage0, {1, 0, 64, 64, 0, 64})},
       5,
       1},
      {"other flat normal", {Flat(P0, P1, P2, 0x0000FF), Flat(P0, P2, P3, 0x0000FF, kSide)}, 6, 1},
      {"untextured over textured",
       {Textured(P0, P1, P2, kPage0, {0, 0, 64, 0, 64, 64}), Flat(P0, P1, P2, 0x00FF00)},
       3,
       2},
      {"textured over untextured",
       {Flat(P0, P1, P2, 0x00FF00), Textured(P0, P1, P2, kPage0, {0, 0, 64, 0, 64, 64})},
       6,
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Mesh mesh;
    ASSERT_EQ(LoadOverImage(c.triangles, mesh), 1);
    EXPECT_EQ(mesh.Vertices().size(), c.vertices);
    EXPECT_EQ(mesh.PartCount(), c.parts);
  }
}

TEST_F(MeshTest, VerticesComeBackInModelSpaceWithNormalisedUv) {
  meshwriter::MeshWriter w;
  w.AddImage(Picture(64, 256, 128, 32));  // page 1 of the second row: base u 0, base v 0
  const std::uint16_t page = meshwriter::PageWord(64, 256);
  EXPECT_EQ(page, 0x91);
  w.AddTriangle(Textured({-5, 20, 7}, P1, P2, page, {32, 8, 128, 0, 0, 32}, {0, -2048, 0}));
  auto block = Write(w);
  Mesh mesh;
  ASSERT_EQ(mesh.LoadHmd(block), 1);
  ASSERT_EQ(mesh.Vertices().size(), 3u);
  // Vertices keep the order of the triangle's corners. The normal's -2048 is divided by 4096 and
  // not stretched back to unit length; u is 32 / 128 and v is 8 / 32, measured against the image's
  // own size.
  const MeshVertex& v = mesh.Vertices()[0];
  EXPECT_EQ(v.x, -5.0f);
  EXPECT_EQ(v.y, 20.0f);
  EXPECT_EQ(v.z, 7.0f);
  EXPECT_EQ(v.ny, -0.5f);
  EXPECT_EQ(v.u, 0.25f);
  EXPECT_EQ(v.v, 0.25f);
  EXPECT_EQ(mesh.Vertices()[1].u, 1.0f);
  EXPECT_EQ(mesh.Vertices()[2].v, 1.0f);
  // The bounds span all three corners, so the first one supplies only the lowest x and the highest
  // y.
  const MeshBounds& b = mesh.Bounds();
  EXPECT_EQ(b.minX, -5.0f);
  EXPECT_EQ(b.maxX, 100.0f);
  EXPECT_EQ(b.minY, 0.0f);
  EXPECT_EQ(b.maxY, 20.0f);
  EXPECT_EQ(b.minZ, 0.0f);
  EXPECT_EQ(b.maxZ, 100.0f);
}

// Blocks whose sets are read in another order than the writer's.
void ReadPolygonsFirst(std::vector<std::uint8_t>& block) {
  // Words 4 and 5 say where the image set and the polygon set start, counted in words from the
  // start of the block.
  const std::uint32_t s0 = Word(block, 4), s1 = Word(block, 5);
  SetWord(block, 4, s1);
  SetWord(block, 5, s0);
}
void ChainImagesAfterPolygons(std::vector<std::uint8_t>& block) {
  const std::uint32_t s0 = Word(block, 4), s1 = Word(block, 5);
  // A set's first word links to another set. With slot 4 emptied, the images can be reached only
  // through the polygon set.
  SetWord(block, 4, 0);
  SetWord(block, s1, s0);  // [polygons -> images]: the images are read first
}

TEST_F(MeshTest, TexturesAreFoundByTheFirstCornerInTheCurrentSet) {
  struct Case {
    const char* name;
    std::vector<Image> images;
    int uv[6];
    std::uint16_t page;
    void (*relayout)(std::vector<std::uint8_t>&);
    int expect_x;  // the image found; -1 when the triangle is dropped
  };
  // The first corner alone picks the image, with the far edge counted as inside: 64 is found in a
  // 64-wide image and 65 isn't. Where two images hold the point, as at u 40, the one added last
  // wins. The page word must match as well, and the image must have been read before the triangle
  // that uses it.
  const std::vector<Case> cases = {
      {"inside", {Picture(0, 0, 64, 64)}, {10, 10, 20, 10, 10, 20}, kPage0, nullptr, 0},
      {"far edge included", {Picture(0, 0, 64, 64)}, {64, 64, 0, 0, 0, 64}, kPage0, nullptr, 0},
      {"beyond the edge", {Picture(0, 0, 64, 64)}, {65, 0, 0, 0, 0, 64}, kPage0, nullptr, -1},
      {"newest of two wins",
       {Picture(0, 0, 64, 64), Picture(16, 0, 64, 64)},
       {40, 10, 0, 0, 0, 64},
       kPage0,
       nullptr,
       16},
      {"other page word", {Picture(0, 0, 64, 64)}, {10, 10, 0, 0, 0, 64}, kPage0 | 0x20, nullptr, -1},
      {"images read after the polygons", {Picture(0, 0, 64, 64)}, {10, 10, 0, 0, 0, 64}, kPage0, ReadPolygonsFirst, -1},
      {"images in the chain's second set",
       {Picture(0, 0, 64, 64)},
       {10, 10, 0, 0, 0, 64},
       kPage0,
       ChainImagesAfterPolygons,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    meshwriter::MeshWriter w;
    for (const Image& im : c.images) w.AddImage(im);
    Triangle t = Textured(P0, P1, P2, c.page, {0, 0, 0, 0, 0, 0});
    for (int k = 0; k < 3; ++k)
      t.u[k] = static_cast<std::uint8_t>(c.uv[2 * k]), t.v[k] = static_cast<std::uint8_t>(c.uv[2 * k + 1]);
    w.AddTriangle(t);
    w.AddTriangle(Flat(P0, P1, P3, 0x123456));  // keeps the mesh from being empty
    auto block = Write(w);
    if (c.relayout) c.relayout(block);
    Mesh mesh;
    ASSERT_EQ(mesh.LoadHmd(block), 1);
    // A triangle whose image isn't found is dropped rather than drawn untextured, which leaves
    // only the flat one's part.
    if (c.expect_x < 0) {
      EXPECT_EQ(mesh.PartCount(), 1u);
      EXPECT_EQ(mesh.GetPart(0)->Texture(), nullptr);
    } else {
      ASSERT_EQ(mesh.PartCount(), 2u);
      ASSERT_NE(mesh.GetPart(0)->Texture(), nullptr);
      EXPECT_EQ(mesh.GetPart(0)->Texture()->x, c.expect_x);
    }
  }
}

TEST_F(MeshTest, PaletteChannelsWidenToEightBits) {
  // Full intensity gives 254, not 255. That still fills a 16-bit texel: 254 >> 3 is 31 and 254 >>
  // 2 is 63.
  const std::pair<unsigned, unsigned> cases[] = {{31, 254}, {16, 131}, {1, 8}, {0, 0}};
  for (auto [in, out] : cases) EXPECT_EQ(PaletteChannel(in), out) << in;
}

TEST_F(MeshTest, ImagesBecomeSixteenBitTexturesThroughTheirPalette) {
  meshwriter::MeshWriter w;
  Image im = Picture(0, 0, 4, 2);
  // The second row is the first one reversed, so swapped rows or mirrored columns would show.
  im.texels = {0, 1, 2, 3, 3, 2, 1, 0};
  im.palette[0] = 0x7FFF;             // white
  im.palette[1] = 31;                 // red
  im.palette[2] = 31 << 5;            // green
  im.palette[3] = 31 << 10 | 0x8000;  // blue; the top bit means nothing
  w.AddImage(im);
  w.AddTriangle(Textured(P0, P1, P2, kPage0, {0, 0, 4, 0, 4, 2}));
  auto block = Write(w);
  Mesh mesh;
  ASSERT_EQ(mesh.LoadHmd(block), 1);
  TextureEntry* t = mesh.GetPart(0)->Texture();
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->width, 4);
  ASSERT_EQ(t->height, 2);
  // The palette holds red in its low bits, five per channel, while the texture has red on top and
  // six bits of green. The channels therefore change places: palette red 31 becomes 0xF800.
  const std::uint16_t white = 0xFFFF & ((254 >> 3) << 11 | (254 >> 2) << 5 | (254 >> 3));
  const std::uint16_t red = (254 >> 3) << 11, green = (254 >> 2) << 5, blue = 254 >> 3;
  const std::uint16_t expect[] = {white, red, green, blue, blue, green, red, white};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(t->Pixels()[i], expect[i]) << i;
}

TEST_F(MeshTest, ALoadedBlockIsRefusedAndImagesAloneMakeNoMesh) {
  auto block = Write(TexturedQuad());
  Mesh a, b;
  EXPECT_EQ(a.LoadHmd(block), 1);
  // Loading sets word 1 of the block, and LoadHmd refuses a block that has it set, leaving the
  // second mesh empty.
  EXPECT_EQ(Word(block, 1), 1u);
  EXPECT_EQ(b.LoadHmd(block), 0);
  EXPECT_EQ(b.PartCount(), 0u);

  meshwriter::MeshWriter images_only;
  images_only.AddImage(Picture(0, 0, 64, 64));
  for (bool release : {true, false}) {
    SCOPED_TRACE(release);
    // Has to come before the assignment below, because Reset turns the flag back on.
    Reset();
    releaseTexturesAfterLoad = release;
    auto only = Write(images_only);
    Mesh m;
    EXPECT_EQ(m.LoadHmd(only), 0);
    // The load fails either way, but the flag still decides whether the image it read stays in the
    // cache.
    EXPECT_EQ(textureCache.size(), release ? 0u : 1u);
  }
}

TEST_F(MeshTest, PartsGroupTrianglesByTextureAndColour) {
  struct Case {
    const char* name;
    std::vector<Triangle> triangles;
    std::size_t parts, materials;
  };
  // Triangles of one colour join one part even when another colour comes between them. White
  // textured triangles need no material of their own.
  const std::vector<Case> cases = {
      {"colours A, B, A", {Flat(P0, P1, P2, 0x0000FF), Flat(P0, P2, P3, 0x00FF00), Flat(P1, P2, P3, 0x0000FF)}, 2, 2},
      {"one texture, white",
       {Textured(P0, P1, P2, kPage0, {0, 0, 64, 0, 64, 64}), Textured(P0, P2, P3, kPage0, {0, 0, 64, 64, 0, 64})},
       1,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Mesh mesh;
    ASSERT_EQ(LoadOverImage(c.triangles, mesh), 1);
    EXPECT_EQ(mesh.PartCount(), c.parts);
    EXPECT_EQ(mesh.MaterialCount(), c.materials);
    // Parts hold plain triangle lists, three indices to a triangle.
    for (std::size_t i = 0; i < mesh.PartCount(); ++i) EXPECT_EQ(mesh.GetPart(i)->Indices().size() % 3, 0u);
  }
  // A reload replaces the mesh's materials instead of adding to them.
  meshwriter::MeshWriter w;
  w.AddTriangle(Flat(P0, P1, P2, 0x0000FF));
  Mesh mesh;
  for (int i = 0; i < 3; ++i) {
    auto block = Write(w);
    ASSERT_EQ(mesh.LoadHmd(block), 1);
    EXPECT_EQ(mesh.MaterialCount(), 1u);
  }
}

TEST_F(MeshTest, MoreThanSixteenBitIndicesReachIsRefused) {
  // Three shared corners, each with a different uv per triangle: every corner
  // is a new vertex, past what 16-bit indices reach.
  meshwriter::MeshWriter w;
  w.AddImage(Picture(0, 0, 256, 256));
  // 21846 * 3 = 65538 vertices, just above the 65536 that 16-bit indices can tell apart; one
  // triangle fewer would make 65535. The pair (u, v) doesn't repeat within 65536 steps, so no
  // corner merges with an earlier one.
  for (int i = 0; i < 21846; ++i) {
    const int u = i % 256, v = (i / 256) % 256;
    w.AddTriangle(Textured(P0, P1, P2, kPage0, {u, v, u, (v + 100) % 256, (u + 1) % 256, v}));
  }
  auto block = Write(w);
  Mesh mesh;
  // A refused load leaves no partial mesh behind.
  EXPECT_EQ(mesh.LoadHmd(block), 0);
  EXPECT_EQ(mesh.PartCount(), 0u);
  EXPECT_TRUE(mesh.Vertices().empty());
}

TEST(MeshWriter, RefusesWhatTheFormatCannotHold) {
  struct Case {
    const char* name;
    Image image;
  };
  // Pages are 256 texels on a side, and x counts pairs of texels. The wide image starts at texel
  // 64 and would end at 258; the tall one would end at 200 + 64 = 264.
  Image odd = Picture(0, 0, 63, 8), wide = Picture(32, 0, 194, 8), tall = Picture(0, 200, 8, 64),
        off = Picture(1024, 0, 8, 8), short_texels = Picture(0, 0, 8, 8);
  short_texels.texels.pop_back();
  const Case cases[] = {{"odd width", odd},
                        {"past the page's right", wide},
                        {"past the page's bottom", tall},
                        {"outside the layout", off},
                        {"too few texels", short_texels}};
  for (const Case& c : cases) {
    meshwriter::MeshWriter w;
    w.AddImage(c.image);
    std::vector<std::uint8_t> out;
    EXPECT_FALSE(w.Write(&out)) << c.name;
  }
  meshwriter::MeshWriter w;
  // A coordinate of -32768 is refused although a signed 16-bit number can hold it.
  w.AddTriangle(Flat({0, -32768, 0}, P1, P2, 0));
  std::vector<std::uint8_t> out;
  EXPECT_FALSE(w.Write(&out));
}

TEST_F(MeshTest, TexturesAreSharedWithinASetAndLiveWhileUsed) {
  // With the flag on, the cache would be emptied after each load and the second mesh would find
  // nothing to share.
  releaseTexturesAfterLoad = false;
  currentTextureSet = 1;
  auto first = std::make_unique<Mesh>();
  Mesh second, third;
  auto b1 = Write(TexturedQuad()), b2 = Write(TexturedQuad()), b3 = Write(TexturedQuad());
  ASSERT_EQ(first->LoadHmd(b1), 1);
  ASSERT_EQ(second.LoadHmd(b2), 1);
  ASSERT_EQ(textureCache.size(), 1u);
  TextureEntry* shared = first->GetPart(0)->Texture();
  EXPECT_EQ(second.GetPart(0)->Texture(), shared);
  // One reference belongs to the cache and one to each of the two meshes.
  EXPECT_EQ(shared->RefCount(), 3);

  // Lookups stay within the current set, so the same image read under set 2 becomes a second
  // texture.
  currentTextureSet = 2;
  ASSERT_EQ(third.LoadHmd(b3), 1);
  EXPECT_EQ(textureCache.size(), 2u);
  EXPECT_NE(third.GetPart(0)->Texture(), shared);

  // Drops the cache's own references, not the textures: the count goes from 3 to 2, and to 1 once
  // the first mesh is gone.
  ReleaseTextureCache();
  EXPECT_TRUE(textureCache.empty());
  EXPECT_EQ(FindTexture(10, 10, kPage0), nullptr);
  first.reset();
  EXPECT_EQ(shared->RefCount(), 1);
  EXPECT_EQ(shared->width, 64);  // still alive for the second mesh
}

TEST_F(MeshTest, ReplaceTextureTakesOverTheReferenceOnlyOnAMatch) {
  auto block = Write(TexturedQuad());
  Mesh mesh;
  ASSERT_EQ(mesh.LoadHmd(block), 1);
  TextureEntry* own = mesh.GetPart(0)->Texture();
  // Without this extra reference the texture would be freed when replaced, and its count couldn't
  // be read afterwards.
  own->Reference();  // watch it

  // A new entry starts with one reference, held by its creator. Page 0x81 matches no part here, so
  // that reference stays with the caller, who must release it.
  auto* other = new TextureEntry(0x81, 0, 64, 0, 16, 16);
  EXPECT_EQ(mesh.ReplaceTexture(other), 0);
  EXPECT_EQ(other->RefCount(), 1);
  other->Unreference();

  // On a match the mesh keeps the creator's reference, so the caller must not release it. The size
  // need not agree: 128 x 128 takes the place of 64 x 64.
  auto* replacement = new TextureEntry(kPage0, 0, 0, 0, 128, 128);
  EXPECT_EQ(mesh.ReplaceTexture(replacement), 1);
  EXPECT_EQ(mesh.GetPart(0)->Texture(), replacement);
  EXPECT_EQ(own->RefCount(), 1);
  own->Unreference();

  // Given its own texture again, a part keeps it alive.
  replacement->Reference();
  mesh.GetPart(0)->SetTexture(replacement);
  EXPECT_EQ(replacement->RefCount(), 1);
  EXPECT_EQ(replacement->width, 128);
}

}  // namespace

namespace {
using namespace meshtest;

// Every face of the built models faces away from the model's inside: its
// winding (clockwise seen from outside) agrees with its normal, a point a
// little in front of it lies outside the building's walls (no face looks
// into the body, whatever stands on it: roof, door, windows, chimney), and
// every triangle survives the loader.
TEST_F(MeshTest, BuiltModelsLoadWhole) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> block;
    std::size_t triangles;
    float half_x, half_z, height;  // the walls
  };
  // Not const, because loading writes to the block.
  Case cases[] = {{"house", meshwriter::HouseModel(), 104, 40, 40, 50},
                  {"hotel", meshwriter::HotelModel(), 286, 45, 170, 60}};
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    Mesh mesh;
    ASSERT_EQ(mesh.LoadHmd(c.block), 1);
    std::size_t triangles = 0;
    for (std::size_t p = 0; p < mesh.PartCount(); ++p) {
      const auto& idx = mesh.GetPart(p)->Indices();
      for (std::size_t i = 0; i + 2 < idx.size(); i += 3) {
        const MeshVertex &a = mesh.Vertices()[idx[i]], &b = mesh.Vertices()[idx[i + 1]],
                         &d = mesh.Vertices()[idx[i + 2]];
        // The cross product of two edges points to the side from which the corners run clockwise.
        // A positive dot product with the stored normal means the two agree.
        const Vector3 n = Cross(Vector3{b.x - a.x, b.y - a.y, b.z - a.z}, Vector3{d.x - a.x, d.y - a.y, d.z - a.z});
        EXPECT_GT(Dot(n, {a.nx, a.ny, a.nz}), 0.0f) << i;
        const float l = std::sqrt(Dot({a.nx, a.ny, a.nz}, {a.nx, a.ny, a.nz}));
        ASSERT_GT(l, 0.0f);
        // Makes the offset half a unit long whatever the normal's length, which is why a zero
        // length is ruled out first.
        const float step = 0.5f / l;
        const Vector3 front{(a.x + b.x + d.x) / 3 + a.nx * step, (a.y + b.y + d.y) / 3 + a.ny * step,
                            (a.z + b.z + d.z) / 3 + a.nz * step};
        // A point half a unit in front of the house's wall at x = 40 lies at 40.5, outside. Were
        // the face turned round, it would lie at 39.5, inside.
        const bool in_body = std::fabs(front.x) < c.half_x && std::fabs(front.z) < c.half_z && front.y > 0 &&
                             front.y < c.height;
        EXPECT_FALSE(in_body) << i;  // points outward
        ++triangles;
      }
    }
    // The exact count shows that the loader dropped no triangle, for instance for want of its
    // texture.
    EXPECT_EQ(triangles, c.triangles);
    EXPECT_EQ(mesh.Bounds().minY, 0.0f);
  }
}

}  // namespace
