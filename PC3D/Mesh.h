// Meshes loaded from HMD blocks and drawn part by part through the device.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "PC3D/Texture.h"
#include "platform/d3d_device.h"

struct MeshVertex {
  float x, y, z;
  float nx, ny, nz;
  std::uint32_t diffuse = 0xFFFFFFFF;
  std::uint32_t specular = 0;
  float u, v;  // -1, -1 when untextured
};
static_assert(sizeof(MeshVertex) == 40);

struct MeshBounds {
  float minX, minY, minZ, maxX, maxY, maxZ;
};
static_assert(sizeof(MeshBounds) == 24);

class MeshPart {
 public:
  MeshPart(TextureEntry* texture, Material* material) : texture_(texture), material_(material) {}
  ~MeshPart();
  MeshPart(const MeshPart&) = delete;
  MeshPart& operator=(const MeshPart&) = delete;

  // Takes over one reference of the entry (null for none).
  void SetTexture(TextureEntry* texture);
  TextureEntry* Texture() const { return texture_; }
  Material* PartMaterial() const { return material_; }
  const std::vector<std::uint16_t>& Indices() const { return indices_; }

 private:
  friend class Mesh;
  TextureEntry* texture_;
  Material* material_;
  std::vector<std::uint16_t> indices_;
};

class Mesh {
 public:
  Mesh() = default;
  Mesh(const Mesh&) = delete;
  Mesh& operator=(const Mesh&) = delete;

  // Loads a block, marking it in place as loaded (a loaded block is refused).
  // Returns 1, or 0 for a refused block, a block with no triangles, or data
  // that does not hold together: every offset, count, index and chain is
  // checked against the block, and a refused block is left as it was.
  int LoadHmd(std::span<std::uint8_t> block);

  void Draw(plat::D3DDevice& device);
  // Picks the shape between key frames a and b at blend f (0 a, 1 b). A
  // loaded mesh has one key frame, which stays current: blending starts
  // only with meshes of several keys, which the loader refuses.
  void Morph(int a, int b, float f);
  int CurrentKey() const { return current_key_; }
  int KeyCount() const { return vertices_.empty() ? 0 : 1; }
  void SetZBias(std::uint8_t bias) { zbias_ = bias; }
  std::uint8_t ZBias() const { return zbias_; }
  void SetBlend(std::uint32_t source, std::uint32_t dest) {
    src_blend_ = source;
    dest_blend_ = dest;
  }
  // Replaces the texture of the first part whose texture has the entry's
  // key, taking over the caller's reference; 0 (the reference stays with the
  // caller) when no part has it.
  int ReplaceTexture(TextureEntry* entry);

  std::size_t PartCount() const { return parts_.size(); }
  MeshPart* GetPart(std::size_t i) { return i < parts_.size() ? parts_[i].get() : nullptr; }
  const std::vector<MeshVertex>& Vertices() const { return vertices_; }
  const MeshBounds& Bounds() const { return bounds_; }
  std::size_t MaterialCount() const { return materials_.size(); }

 private:
  struct Loader;
  std::vector<MeshVertex> vertices_;
  std::vector<std::unique_ptr<MeshPart>> parts_;
  std::vector<std::unique_ptr<Material>> materials_;  // the untextured parts' own
  MeshBounds bounds_{};
  std::uint8_t zbias_ = 0;
  int current_key_ = 0;
  std::uint32_t src_blend_ = 0, dest_blend_ = 0;
};

// The 8-bit value of a 5-bit palette channel.
std::uint8_t PaletteChannel(unsigned five_bits);
