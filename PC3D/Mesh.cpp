/*
 * Turns an HMD block into a drawable mesh. LoadHmd copies the block into words and runs the
 * Loader, which checks the header table, walks the chains of sets and sends image entries to the
 * texture cache and polygon entries to AddTriangle. That sorts triangles into parts by texture and
 * colour, while FindOrAddVertex shares equal vertices between them. An image must be in the cache
 * before the triangles that use it are read, because each looks up its texture at once. Draw then
 * issues one call per part over the shared vertices.
 */
#include "PC3D/Mesh.h"

#include <cstring>
#include <unordered_map>
#include <unordered_set>

namespace {

constexpr std::uint32_t kBit31 = 0x80000000u;
constexpr std::uint32_t kNoNext = 0xFFFFFFFFu;
constexpr std::size_t kMaxVertices = 65536;


// Vertices merge on their first eight values, compared bit for bit.
struct VertexKey {
  std::uint32_t bits[8];
  bool operator==(const VertexKey& o) const { return std::memcmp(bits, o.bits, sizeof bits) == 0; }
};
struct VertexKeyHash {
  std::size_t operator()(const VertexKey& k) const {
    std::size_t h = 1469598103934665603ull;
    for (std::uint32_t b : k.bits) h = (h ^ b) * 1099511628211ull;
    return h;
  }
};
VertexKey KeyOf(const MeshVertex& v) {
  VertexKey k;
  std::memcpy(k.bits, &v, sizeof k.bits);
  return k;
}
bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

// Only the low five bits count, so callers may pass a colour shifted but not masked. 31 gives 254
// and 16 gives 131, the fraction being cut off.
std::uint8_t PaletteChannel(unsigned five_bits) {
  return static_cast<std::uint8_t>(static_cast<double>(five_bits & 31) * 8.225806);
}

MeshPart::~MeshPart() {
  if (texture_) texture_->Unreference();
}

// Takes over one reference from the caller and does not add its own; the old texture's reference
// is given back.
void MeshPart::SetTexture(TextureEntry* texture) {
  if (texture == texture_) {
    if (texture) texture->Unreference();  // we hold one already
    return;
  }
  if (texture_) texture_->Unreference();
  texture_ = texture;
}

// Works on a copy of the block, where positions are indices into w, counted in words. The sets are
// changed as they are read, and LoadHmd writes the changes back.
struct Mesh::Loader {
  Mesh& mesh;
  std::vector<std::uint32_t> w;
  std::unordered_set<std::size_t> headers;  // positions of header count words
  std::unordered_map<VertexKey, std::vector<std::uint32_t>, VertexKeyHash> merged;

  bool Has(std::size_t start, std::size_t count) const { return start <= w.size() && count <= w.size() - start; }

  // The k-th word of the primitive header at h, which must name a section.
  bool Section(std::size_t h, std::uint32_t k, std::size_t& out) const {
    if (k > w[h]) return false;
    const std::uint32_t v = w[h + k];
    if (!(v & kBit31) || (v & ~kBit31) > w.size()) return false;  // an empty section may end the block
    out = v & ~kBit31;
    return true;
  }

  // w[2] locates the table: a number of headers, then each header as a count word followed by that
  // many words. Recording where each starts lets ReadSet refuse a set whose header index points
  // elsewhere.
  bool ReadHeaders() {
    const std::size_t p = w[2];
    if (!Has(p, 1)) return false;
    std::size_t pos = p + 1;
    for (std::uint32_t i = 0; i < w[p]; ++i) {
      if (!Has(pos, 1) || !Has(pos + 1, w[pos])) return false;
      for (std::uint32_t k = 1; k <= w[pos]; ++k)
        if ((w[pos + k] & kBit31) && (w[pos + k] & ~kBit31) > w.size()) return false;
      headers.insert(pos);
      pos += 1 + static_cast<std::size_t>(w[pos]);
    }
    return true;
  }

  bool Run() {
    if (!ReadHeaders()) return false;
    const std::uint32_t blocks = w[3];
    if (!Has(4, blocks)) return false;
    // Shared by all blocks, so a set reached twice fails the load; this also stops a chain that
    // loops.
    std::unordered_set<std::size_t> seen;
    for (std::uint32_t b = 0; b < blocks; ++b) {
      // A chain is read from its last set back to its first.
      std::vector<std::size_t> chain;
      for (std::uint32_t s = w[4 + b]; s != 0 && s != kNoNext; s = w[s]) {
        if (!Has(s, 3) || !seen.insert(s).second) return false;
        chain.push_back(s);
      }
      for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        if (!ReadSet(*it)) return false;
    }
    return true;
  }

  // Bit 31 of the count word means the set is still to be read; it is cleared here so that the
  // block written back will not be read again. The same bit works that way in each entry below.
  bool ReadSet(std::size_t s) {
    const std::size_t header = w[s + 1];
    if (!headers.count(header)) return false;
    if (!(w[s + 2] & kBit31)) return true;
    w[s + 2] &= ~kBit31;
    std::size_t pos = s + 3;
    for (std::uint32_t e = 0; e < w[s + 2]; ++e) {
      if (!Has(pos, 2)) return false;
      // The length counts this word itself but not the one before it, so an entry of length 3
      // takes 4 words.
      const std::size_t length = w[pos + 1] & 0xFFFF;
      if (length < 1 || !Has(pos, 1 + length)) return false;
      if (w[pos + 1] & kBit31) {
        w[pos] &= ~0x00800000u;
        w[pos + 1] &= ~kBit31;
        const std::uint32_t category = (w[pos] >> 24) & 0xF;
        if (category == 0 && !ReadPolygons(pos, length, header)) return false;
        if (category == 2 && (w[pos] & 1) && !ReadImages(pos, length, header)) return false;
      }
      pos += 1 + length;
    }
    return true;
  }

  bool ReadImages(std::size_t pos, std::size_t length, std::size_t header) {
    std::size_t texels, palettes;
    if (!Section(header, 1, texels) || !Section(header, 2, palettes)) return false;
    const std::size_t count = (w[pos + 1] >> 16) & 0x7FFF;
    if (1 + 6 * count > length) return false;
    for (std::size_t r = 0; r < count; ++r) {
      const std::uint32_t* rec = &w[pos + 2 + 6 * r];
      const int x = rec[0] & 0xFFFF, y = rec[0] >> 16;
      // The width is stored in units of two texels: 32 means 64 pixels.
      const int width = 2 * static_cast<int>(rec[1] & 0xFFFF), height = static_cast<int>(rec[1] >> 16);
      if (width == 0 || height == 0) return false;
      const std::size_t texel_word = texels + rec[2], palette_word = palettes + rec[5];
      const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
      if (!Has(texel_word, (bytes + 3) / 4) || !Has(palette_word, 128)) return false;
      const std::uint16_t page = TexturePageWord(x, y);
      if (TextureInCache(page, currentTextureSet, x, y)) continue;
      auto* entry = new TextureEntry(page, currentTextureSet, x, y, width, height);
      std::uint16_t colours[256];
      for (int i = 0; i < 256; ++i) {
        // Two 16-bit colours share a word, the lower half first, so 128 words hold all 256.
        const std::uint16_t c = static_cast<std::uint16_t>(w[palette_word + i / 2] >> (16 * (i & 1)));
        const unsigned red = PaletteChannel(c), green = PaletteChannel(c >> 5), blue = PaletteChannel(c >> 10);
        // Red moves from the lowest bits to the highest and green gains a bit: 0x001F becomes
        // 0xF800.
        colours[i] = static_cast<std::uint16_t>((red >> 3) << 11 | (green >> 2) << 5 | (blue >> 3));
      }
      std::uint16_t* dst = entry->Pixels();
      for (std::size_t i = 0; i < bytes; ++i) {
        const std::uint32_t word = w[texel_word + i / 4];
        dst[i] = colours[(word >> (8 * (i % 4))) & 0xFF];
      }
      entry->Commit();
      textureCache.push_back(entry);
    }
    return true;
  }

  bool ReadPolygons(std::size_t pos, std::size_t length, std::size_t header) {
    if (length < 2) return false;
    std::size_t packets, vertex_table, normal_table;
    if (!Section(header, 1, packets) || !Section(header, 2, vertex_table) || !Section(header, 3, normal_table))
      return false;
    const std::uint32_t flags = w[pos] & 0xFF;
    if (((flags >> 3) & 7) != 1) return true;  // only triangles are read
    const bool skip = (w[pos] >> 9) & 1, textured = flags & 1, three = flags & 2, smooth = flags & 4;
    const std::size_t colour_words = three ? 3 : (textured ? 0 : 1);
    // A packet is an optional skipped word, colours, three texture words if textured, and the
    // index words. Textured and smooth without three colours takes 0 + 3 + 3 = 6 words; untextured
    // and flat with one colour takes 1 + 0 + 2 = 3.
    const std::size_t size = (skip ? 1 : 0) + colour_words + (textured ? 3 : 0) + (smooth ? 3 : 2);
    const std::size_t count = (w[pos + 1] >> 16) & 0x7FFF;
    const std::size_t first = packets + w[pos + 2];
    if (!Has(first, count * size)) return false;
    for (std::size_t n = 0; n < count; ++n) {
      const std::uint32_t* p = &w[first + n * size] + (skip ? 1 : 0);
      const std::uint32_t colour = colour_words ? p[0] & 0xFFFFFF : 0xFFFFFF;
      p += colour_words;
      const std::uint32_t* uv = textured ? p : nullptr;
      p += textured ? 3 : 0;
      std::uint32_t vi[3], ni[3];
      // Smooth triangles hold a vertex index above a normal index in each word. Flat ones share
      // one normal and pack three vertices into two words.
      if (smooth) {
        for (int k = 0; k < 3; ++k) vi[k] = p[k] >> 16, ni[k] = p[k] & 0xFFFF;
      } else {
        vi[0] = p[0] >> 16, vi[1] = p[1] & 0xFFFF, vi[2] = p[1] >> 16;
        ni[0] = ni[1] = ni[2] = p[0] & 0xFFFF;
      }
      MeshVertex v[3];
      for (int k = 0; k < 3; ++k) {
        const std::size_t at = vertex_table + 2 * static_cast<std::size_t>(vi[k]);
        const std::size_t nat = normal_table + 2 * static_cast<std::size_t>(ni[k]);
        if (!Has(at, 2) || !Has(nat, 2)) return false;
        const auto lo = [](std::uint32_t x) { return static_cast<float>(static_cast<std::int16_t>(x & 0xFFFF)); };
        const auto hi = [](std::uint32_t x) { return static_cast<float>(static_cast<std::int16_t>(x >> 16)); };
        v[k].x = lo(w[at]);
        // Y is flipped here and in the normal. Adding 0.0 turns the -0.0 made from a zero into
        // 0.0, since vertices are compared by their bits.
        v[k].y = -hi(w[at]) + 0.0f;
        v[k].z = lo(w[at + 1]);
        v[k].nx = lo(w[nat]) / 4096.0f;
        v[k].ny = -hi(w[nat]) / 4096.0f + 0.0f;
        v[k].nz = lo(w[nat + 1]) / 4096.0f;
        // -1 in both marks an untextured vertex for FindOrAddVertex.
        v[k].u = v[k].v = -1.0f;
      }
      if (!AddTriangle(v, uv, colour)) return false;
    }
    return true;
  }

  // Returns false only when the vertex limit is hit. A textured triangle whose image is not found
  // is left out and reading goes on.
  bool AddTriangle(MeshVertex (&v)[3], const std::uint32_t* uv, std::uint32_t colour) {
    TextureEntry* texture = nullptr;
    if (uv) {
      texture = FindTexture(uv[0] & 0xFF, (uv[0] >> 8) & 0xFF, static_cast<std::uint16_t>(uv[1] >> 16));
      if (!texture) return true;  // dropped
      // The image's x doubles to texels: x = 80 gives a base of (80 % 64) * 2 = 32, and a u of 48
      // in a 64-pixel image becomes 16 / 64 = 0.25.
      const int base_u = (texture->x % 64) * 2, base_v = texture->y % 256;
      for (int k = 0; k < 3; ++k) {
        v[k].u = static_cast<float>(static_cast<int>(uv[k] & 0xFF) - base_u) / static_cast<float>(texture->width);
        v[k].v = static_cast<float>(static_cast<int>((uv[k] >> 8) & 0xFF) - base_v) /
                 static_cast<float>(texture->height);
      }
    }
    const plat::D3DColorValue diffuse{(colour & 0xFF) / 255.0f, ((colour >> 8) & 0xFF) / 255.0f,
                                      ((colour >> 16) & 0xFF) / 255.0f, 1.0f};
    MeshPart* part = nullptr;
    for (auto& candidate : mesh.parts_) {
      const plat::D3DColorValue& d = candidate->material_->Diffuse();
      if (candidate->texture_ == texture && SameBits(d.r, diffuse.r) && SameBits(d.g, diffuse.g) &&
          SameBits(d.b, diffuse.b) && SameBits(d.a, diffuse.a)) {
        part = candidate.get();
        break;
      }
    }
    if (!part) {
      Material* material = &DefaultMaterial();
      if (!texture) {
        mesh.materials_.push_back(std::make_unique<Material>(diffuse));
        material = mesh.materials_.back().get();
      } else {
        // The part needs its own reference, which its destructor gives back.
        texture->Reference();
      }
      mesh.parts_.push_back(std::make_unique<MeshPart>(texture, material));
      part = mesh.parts_.back().get();
    }
    for (const MeshVertex& vertex : v) {
      const std::uint32_t index = FindOrAddVertex(vertex);
      if (index >= kMaxVertices) return false;
      part->indices_.push_back(static_cast<std::uint16_t>(index));
    }
    return true;
  }

  // Vertices with one key can still differ in u and v, hence a bucket. An untextured vertex takes
  // the first in its bucket whatever its coordinates. When the mesh is full, a new vertex is not
  // added and the index returned is 65536, which AddTriangle rejects because indices are stored in
  // 16 bits.
  std::uint32_t FindOrAddVertex(const MeshVertex& v) {
    auto& bucket = merged[KeyOf(v)];
    const bool untextured = v.u == -1.0f && v.v == -1.0f;
    for (std::uint32_t i : bucket) {
      const MeshVertex& o = mesh.vertices_[i];
      if (untextured || (SameBits(o.u, v.u) && SameBits(o.v, v.v))) return i;
    }
    const auto index = static_cast<std::uint32_t>(mesh.vertices_.size());
    if (index >= kMaxVertices) return index;
    mesh.vertices_.push_back(v);
    bucket.push_back(index);
    return index;
  }
};

// The second word must be 0 and becomes 1 on success, so a block loads only once. A failed parse
// leaves the block untouched, and it may be tried again. A block that yields no vertices also
// returns 0, though its images were read.
int Mesh::LoadHmd(std::span<std::uint8_t> block) {
  Loader loader{*this, {}, {}, {}};
  const std::size_t words = block.size() / 4;
  if (words < 4) return 0;
  loader.w.resize(words);
  for (std::size_t i = 0; i < words; ++i)
    loader.w[i] = block[4 * i] | block[4 * i + 1] << 8 | block[4 * i + 2] << 16 |
                  static_cast<std::uint32_t>(block[4 * i + 3]) << 24;
  if (loader.w[1] != 0) return 0;
  loader.w[1] = 1;

  vertices_.clear();
  parts_.clear();
  materials_.clear();
  const std::size_t cache_mark = textureCache.size();
  const bool ok = loader.Run();
  if (!ok) {
    parts_.clear();
    materials_.clear();
    vertices_.clear();
    // Textures added by this load are the ones past the mark; the parts have already given back
    // their references.
    for (std::size_t i = cache_mark; i < textureCache.size(); ++i) textureCache[i]->Unreference();
    textureCache.resize(cache_mark);
  } else {
    for (std::size_t i = 0; i < words; ++i)
      for (int b = 0; b < 4; ++b) block[4 * i + b] = static_cast<std::uint8_t>(loader.w[i] >> (8 * b));
  }
  if (releaseTexturesAfterLoad) ReleaseTextureCache();
  if (!ok || vertices_.empty()) return 0;

  const MeshVertex& f = vertices_[0];
  bounds_ = {f.x, f.y, f.z, f.x, f.y, f.z};
  for (const MeshVertex& v : vertices_) {
    bounds_.minX = std::min(bounds_.minX, v.x), bounds_.maxX = std::max(bounds_.maxX, v.x);
    bounds_.minY = std::min(bounds_.minY, v.y), bounds_.maxY = std::max(bounds_.maxY, v.y);
    bounds_.minZ = std::min(bounds_.minZ, v.z), bounds_.maxZ = std::max(bounds_.maxZ, v.z);
  }
  return 1;
}

void Mesh::Draw(plat::D3DDevice& device) {
  if (vertices_.empty()) return;
  device.SetRenderState(plat::D3DRenderState::kZBias, zbias_);
  const bool blend = src_blend_ != 0 && dest_blend_ != 0;
  if (blend) {
    device.SetRenderState(plat::D3DRenderState::kAlphaBlendEnable, 1);
    device.SetRenderState(plat::D3DRenderState::kSrcBlend, src_blend_);
    device.SetRenderState(plat::D3DRenderState::kDestBlend, dest_blend_);
  }
  plat::D3DStridedData data;
  data.position = {&vertices_[0].x, sizeof(MeshVertex)};
  data.normal = {&vertices_[0].nx, sizeof(MeshVertex)};
  data.texCoord = {&vertices_[0].u, sizeof(MeshVertex)};
  for (auto& part : parts_) {
    const plat::TextureImage* image = part->texture_ ? &part->texture_->Image() : nullptr;
    // Null is set for a part without an image, so the previous part's texture does not carry over.
    device.SetTexture(0, image && image->pixels ? image : nullptr);
    part->material_->Select(device);
    device.DrawIndexedPrimitiveStrided(plat::D3DPrimitiveType::kTriangleList, plat::d3d::kFvfXyzNormalTex1, data,
                                       static_cast<std::uint32_t>(vertices_.size()), part->indices_.data(),
                                       static_cast<std::uint32_t>(part->indices_.size()), 0);
  }
  if (blend) device.SetRenderState(plat::D3DRenderState::kAlphaBlendEnable, 0);
}

void Mesh::Morph(int a, int b, float f) {
  current_key_ = 0;
  const int keys = KeyCount();
  if (keys <= 1 || a < 0 || b < 0 || a >= keys || b >= keys) return;
  current_key_ = (a == b || f == 0.0f) ? a : (f == 1.0f ? b : a);
}

// Only the first part with the same key changes. On 1 the part has taken over the caller's
// reference to entry; on 0 the caller keeps it.
int Mesh::ReplaceTexture(TextureEntry* entry) {
  if (!entry) return 0;
  for (auto& part : parts_)
    if (part->texture_ && part->texture_->SameKey(*entry)) {
      part->SetTexture(entry);
      return 1;
    }
  return 0;
}
