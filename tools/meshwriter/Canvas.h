// A small palette picture to draw the models' images on: filled shapes in
// 0xRRGGBB colours, each colour one palette entry, turned into a mesh image.
#pragma once
#include <cstdint>
#include <vector>

#include "tools/meshwriter/MeshWriter.h"

namespace meshwriter {

class Canvas {
 public:
  Canvas(int width, int height, std::uint32_t background);

  int width() const { return width_; }
  int height() const { return height_; }
  // The palette entry of a colour, added when new; entries past 255 reuse
  // the nearest colour.
  std::uint8_t Entry(std::uint32_t rgb);
  std::uint32_t At(int x, int y) const { return palette_[texels_[static_cast<std::size_t>(y) * width_ + x]]; }
  void Set(int x, int y, std::uint32_t rgb);

  // Rectangles are [x0, x1) x [y0, y1), cut to the picture.
  void Fill(int x0, int y0, int x1, int y1, std::uint32_t rgb);
  void Frame(int x0, int y0, int x1, int y1, int thickness, std::uint32_t rgb);
  // Pixels whose centres lie inside the ellipse.
  void Ellipse(double cx, double cy, double rx, double ry, std::uint32_t rgb);
  // A line of the given width between two points.
  void Line(double x0, double y0, double x1, double y1, double width, std::uint32_t rgb);
  // Pixels inside the convex polygon.
  void Polygon(const std::vector<std::pair<double, double>>& corners, std::uint32_t rgb);

  // The picture `factor` times lower: each texel the mean of `factor` rows.
  Canvas SqueezedRows(int factor) const;

  Image ToImage(int x, int y) const;
  // An uncompressed 8-bit Windows bitmap file of the picture.
  std::vector<std::uint8_t> ToBmp8() const;

 private:
  int width_, height_;
  std::vector<std::uint8_t> texels_;
  std::vector<std::uint32_t> palette_;
};

}  // namespace meshwriter
