// Blocks that do not hold together are refused whole: nothing read outside
// the block, no chain followed twice, and the block and the cache unchanged.
#include <functional>

#include "mesh_fixture.h"

namespace {
using namespace meshtest;

// The writer's layout: header, primitive headers at P (images at P + 1,
// polygons at P + 4), the image set at word 4's offset, the polygon set at
// word 5's.
struct Layout {
  // Held as bytes but addressed in 32-bit words by the accessors, which read it afresh on each
  // call. After Set(5, ...) S1() answers with the new value.
  std::vector<std::uint8_t> block;
  std::uint32_t P() const { return Word(block, 2); }
  std::uint32_t S0() const { return Word(block, 4); }
  std::uint32_t S1() const { return Word(block, 5); }
  // Header words hold section offsets with a mark in the top bit, and the mask strips it.
  // Section(6) is therefore a valid offset that, written back as it is, lacks only the mark.
  std::uint32_t Section(std::uint32_t header_word) const { return Word(block, P() + header_word) & 0x7FFFFFFF; }
  std::uint32_t Packets() const { return Section(5); }
  // Skips five words of the image set: link to the next set, primitive header, entry count, type
  // flags, and the word packing record count over entry length.
  std::uint32_t ImageRecord() const { return S0() + 5; }
  void Set(std::uint32_t i, std::uint32_t v) { SetWord(block, i, v); }
};

// One image, an untextured flat triangle (the first packet) and a textured one.
Layout Sample() {
  // The order matters: Packets() points at the first packet written, and the vertex and normal
  // cases patch that packet's second word, where the vertex index is the high half and the normal
  // index the low half.
  meshwriter::MeshWriter w;
  w.AddImage(Picture(0, 0, 16, 16));
  w.AddTriangle(Flat({0, 0, 0}, {10, 0, 0}, {0, 0, 10}, 0x00FF00));
  w.AddTriangle(Textured({0, 0, 0}, {10, 0, 0}, {10, 0, 10}, 0x80, {0, 0, 16, 0, 16, 16}));
  return {Write(w)};
}

TEST_F(MeshTest, TheSampleBlockLoads) {
  Layout l = Sample();
  Mesh mesh;
  ASSERT_EQ(mesh.LoadHmd(l.block), 1);
  EXPECT_EQ(mesh.PartCount(), 2u);
}

// Damages one thing in a fresh sample for each case, so a refusal can be traced to that damage.
TEST_F(MeshTest, BlocksThatDoNotHoldTogetherAreRefusedWhole) {
  struct Case {
    const char* name;
    std::function<void(Layout&)> damage;
  };
  // In an entry's second word the low 16 bits are its length, counting that word itself, and bits
  // 16 to 30 its packet count. 0x8001FFFF thus claims one packet in 65535 words, and 0x80020007
  // two image records in seven words.
  const std::vector<Case> cases = {
      {"too short", [](Layout& l) { l.block.resize(12); }},
      {"cut short", [](Layout& l) { l.block.resize(l.block.size() / 2); }},
      {"block count past the end", [](Layout& l) { l.Set(3, 0xFFFFFFFF); }},
      {"primitive headers past the end", [](Layout& l) { l.Set(2, 0x7FFFFFF0); }},
      {"primitive header count past the end", [](Layout& l) { l.Set(l.P(), 0xFFFFFFFF); }},
      {"header length past the end", [](Layout& l) { l.Set(l.P() + 4, 0x7FFFFFFF); }},
      {"section offset past the end", [](Layout& l) { l.Set(l.P() + 6, 0xFFFFFFFF); }},
      {"section word without its mark", [](Layout& l) { l.Set(l.P() + 6, l.Section(6)); }},
      {"polygon header too short", [](Layout& l) { l.Set(l.S1() + 1, l.P() + 1); }},
      {"set names no primitive header", [](Layout& l) { l.Set(l.S1() + 1, l.P() + 5); }},
      {"set offset past the end", [](Layout& l) { l.Set(5, 0x7FFFFFFF); }},
      {"chain into itself", [](Layout& l) { l.Set(l.S1(), l.S1()); }},
      {"chain through two sets and back",
       [](Layout& l) {
         // Neither set links to itself, so comparing a set with its own link would not find this
         // loop.
         l.Set(l.S0(), l.S1());
         l.Set(l.S1(), l.S0());
       }},
      {"two blocks reach one set", [](Layout& l) { l.Set(5, l.S0()); }},
      {"a chain reaches another block's set", [](Layout& l) { l.Set(l.S1(), l.S0()); }},
      {"type entries past the end", [](Layout& l) { l.Set(l.S1() + 2, 0x80000000 | 0x7FFFFFFF); }},
      {"entry length past the end", [](Layout& l) { l.Set(l.S1() + 4, 0x8001FFFF); }},
      {"entry length of nothing", [](Layout& l) { l.Set(l.S1() + 4, 0x80010000); }},
      {"packet count past the end", [](Layout& l) { l.Set(l.S1() + 4, 0x80000002 | 0x7FFF0000); }},
      {"packet offset past the end", [](Layout& l) { l.Set(l.S1() + 5, 0x7FFFFFF0); }},
      {"vertex index past the end",
       [](Layout& l) { l.Set(l.Packets() + 1, 0xFFFF0000 | (Word(l.block, l.Packets() + 1) & 0xFFFF)); }},
      {"normal index past the end",
       [](Layout& l) { l.Set(l.Packets() + 1, 0x0000FFFF | (Word(l.block, l.Packets() + 1) & 0xFFFF0000)); }},
      {"image records past the entry", [](Layout& l) { l.Set(l.S0() + 4, 0x80020007); }},
      {"texels past the end", [](Layout& l) { l.Set(l.ImageRecord() + 2, 0x7FFFFFFF); }},
      {"palette past the end", [](Layout& l) { l.Set(l.ImageRecord() + 5, 0x7FFFFFFF); }},
      {"image of no width", [](Layout& l) { l.Set(l.ImageRecord() + 1, 16u << 16); }},
      {"image of no height", [](Layout& l) { l.Set(l.ImageRecord() + 1, 8); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    // With release turned off, an image cached before the refusal would stay in the cache and fail
    // the check below.
    releaseTexturesAfterLoad = false;
    Layout l = Sample();
    c.damage(l);
    // Copied after the damage, so the comparison shows only what LoadHmd itself changed.
    const std::vector<std::uint8_t> before = l.block;
    Mesh mesh;
    EXPECT_EQ(mesh.LoadHmd(l.block), 0);
    EXPECT_EQ(l.block, before);
    EXPECT_TRUE(textureCache.empty());
    EXPECT_EQ(mesh.PartCount(), 0u);
    EXPECT_TRUE(mesh.Vertices().empty());
  }
}

TEST_F(MeshTest, EveryCutOfABlockLoadsOrIsRefusedSafely) {
  const Layout whole = Sample();
  // The bound is inclusive, so the last round loads the uncut block and the first an empty one.
  for (std::size_t size = 0; size <= whole.block.size(); ++size) {
    // Each cut is a vector of its own, so a read past the cut leaves the vector instead of finding
    // the rest of the block.
    std::vector<std::uint8_t> cut(whole.block.begin(), whole.block.begin() + static_cast<long>(size));
    Mesh mesh;
    const int loaded = mesh.LoadHmd(cut);
    // Compared in whole words: bytes after the last full word do not matter. A block of 402 bytes
    // would load at 400, 401 and 402.
    EXPECT_EQ(loaded, size / 4 == whole.block.size() / 4 ? 1 : 0) << size;
    EXPECT_TRUE(textureCache.empty());
  }
}

}  // namespace
