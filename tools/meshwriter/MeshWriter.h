// Writing HMD mesh blocks: palette images in a page layout and triangles over
// 16-bit vertex and normal tables, laid out as header, primitive headers, an
// image set (block 0), a polygon set (block 1), then the packet, vertex,
// normal, texel and palette sections. Offsets are in 32-bit words.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace meshwriter {

using Bytes = std::vector<std::uint8_t>;

// The page word of an image placed at (x, y) of the 1024 x 1024 layout.
std::uint16_t PageWord(int x, int y);

struct Image {
  int x = 0, y = 0;                  // layout position; x in 16-bit units
  int width = 0, height = 0;         // texels; width even
  std::vector<std::uint8_t> texels;  // width * height palette indices, rows top-down
  std::uint16_t palette[256] = {};   // 5:5:5, red in the low bits
};

struct Vec3i {
  std::int16_t x = 0, y = 0, z = 0;
  bool operator==(const Vec3i&) const = default;
};

// Model coordinates: y up. The writer mirrors y as the block stores it.
struct Triangle {
  Vec3i position[3];
  Vec3i normal[3];  // 4096 = 1.0; only normal[0] is kept for a flat triangle
  bool smooth = false;
  bool textured = false;
  std::uint8_t u[3] = {}, v[3] = {};  // absolute texel positions in the page
  std::uint16_t page = 0;
  std::uint32_t colour = 0xFFFFFF;  // untextured only: byte 0 red, 1 green, 2 blue
};

class MeshWriter {
 public:
  void AddImage(Image image) { images_.push_back(std::move(image)); }
  void AddTriangle(const Triangle& triangle) { triangles_.push_back(triangle); }

  // With this on, a textured triangle that lies in one image only is turned,
  // when needed, so that its first corner selects that image as the loader
  // looks it up (off, triangles are written as given).
  void TurnToOwnImages(bool on) { own_images_ = on; }

  // False (with a reason) for values the format cannot hold: an image off
  // its page or of odd or zero width, a table too large for 16-bit indices,
  // or more packets of one kind than an entry holds.
  bool Write(Bytes* out, std::string* error = nullptr) const;

 private:
  std::vector<Image> images_;
  std::vector<Triangle> triangles_;
  bool own_images_ = false;
};

}  // namespace meshwriter
