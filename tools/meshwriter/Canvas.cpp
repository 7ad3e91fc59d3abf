/*
 * Rasterises shapes into a grid of one-byte palette indices and turns the result into a mesh image
 * or a bitmap file. Lines become polygons and frames become fills, so every shape ends in Set or
 * Fill, which clip to the picture and get their index from Entry. The background is palette entry
 * 0, which the zeroed grid shows at once, and the palette only grows, so indices already written
 * stay valid. Drawing order matters: later shapes cover earlier ones, and new colours that come
 * once the palette is full are approximated.
 */
#include "tools/meshwriter/Canvas.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>

namespace meshwriter {

Canvas::Canvas(int width, int height, std::uint32_t background)
    : width_(width), height_(height), texels_(static_cast<std::size_t>(width) * height, 0), palette_{background} {}

std::uint8_t Canvas::Entry(std::uint32_t rgb) {
  rgb &= 0xFFFFFF;
  const auto it = std::find(palette_.begin(), palette_.end(), rgb);
  if (it != palette_.end()) return static_cast<std::uint8_t>(it - palette_.begin());
  if (palette_.size() < 256) {
    palette_.push_back(rgb);
    return static_cast<std::uint8_t>(palette_.size() - 1);
  }
  const auto distance = [rgb](std::uint32_t c) {
    int d = 0;
    for (int s = 0; s < 24; s += 8) {
      const int k = static_cast<int>((c >> s) & 0xFF) - static_cast<int>((rgb >> s) & 0xFF);
      d += k * k;
    }
    return d;
  };
  // The nearest entry has the smallest sum of squared channel differences. The comparison is
  // strict, so on a tie the lower index stays.
  std::size_t best = 0;
  for (std::size_t i = 1; i < palette_.size(); ++i)
    if (distance(palette_[i]) < distance(palette_[best])) best = i;
  return static_cast<std::uint8_t>(best);
}

void Canvas::Set(int x, int y, std::uint32_t rgb) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  texels_[static_cast<std::size_t>(y) * width_ + x] = Entry(rgb);
}

void Canvas::Fill(int x0, int y0, int x1, int y1, std::uint32_t rgb) {
  x0 = std::max(x0, 0), y0 = std::max(y0, 0), x1 = std::min(x1, width_), y1 = std::min(y1, height_);
  // Leaving before Entry keeps a rectangle wholly off the picture from using up a palette entry.
  if (x0 >= x1 || y0 >= y1) return;
  const std::uint8_t e = Entry(rgb);
  for (int y = y0; y < y1; ++y) std::fill_n(&texels_[static_cast<std::size_t>(y) * width_ + x0], x1 - x0, e);
}

void Canvas::Frame(int x0, int y0, int x1, int y1, int t, std::uint32_t rgb) {
  Fill(x0, y0, x1, y0 + t, rgb);
  Fill(x0, y1 - t, x1, y1, rgb);
  Fill(x0, y0, x0 + t, y1, rgb);
  Fill(x1 - t, y0, x1, y1, rgb);
}

void Canvas::Ellipse(double cx, double cy, double rx, double ry, std::uint32_t rgb) {
  if (rx <= 0 || ry <= 0) return;
  for (int y = std::max(0, static_cast<int>(cy - ry)); y < std::min(height_, static_cast<int>(cy + ry) + 1); ++y)
    for (int x = std::max(0, static_cast<int>(cx - rx)); x < std::min(width_, static_cast<int>(cx + rx) + 1); ++x) {
      // The test is at the pixel's centre: with cx 4 and rx 2, column 2 gives (2.5 - 4) / 2 =
      // -0.75 and can be inside, while column 6 gives 1.25 and is out.
      const double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
      if (dx * dx + dy * dy <= 1) Set(x, y, rgb);
    }
}

void Canvas::Line(double x0, double y0, double x1, double y1, double width, std::uint32_t rgb) {
  const double dx = x1 - x0, dy = y1 - y0, l = std::hypot(dx, dy);
  // A line without length has no direction to divide by, so it draws nothing.
  if (l <= 0) return;
  // Half the width to each side, at right angles to the line: (0, 5) to (10, 5) with width 2 gives
  // ny = 1, a box from y 4 to 6 that fills rows 4 and 5. The ends are cut flat at the two points.
  const double nx = -dy / l * width / 2, ny = dx / l * width / 2;
  Polygon({{x0 + nx, y0 + ny}, {x1 + nx, y1 + ny}, {x1 - nx, y1 - ny}, {x0 - nx, y0 - ny}}, rgb);
}

void Canvas::Polygon(const std::vector<std::pair<double, double>>& c, std::uint32_t rgb) {
  if (c.size() < 3) return;
  double minx = c[0].first, maxx = minx, miny = c[0].second, maxy = miny;
  for (const auto& [x, y] : c)
    minx = std::min(minx, x), maxx = std::max(maxx, x), miny = std::min(miny, y), maxy = std::max(maxy, y);
  // The sign of the polygon's area, so either winding works.
  double area = 0;
  for (std::size_t i = 0; i < c.size(); ++i) {
    const auto& a = c[i];
    const auto& b = c[(i + 1) % c.size()];
    area += a.first * b.second - b.first * a.second;
  }
  const double sign = area < 0 ? -1 : 1;
  for (int y = std::max(0, static_cast<int>(std::floor(miny))); y < std::min(height_, static_cast<int>(maxy) + 1); ++y)
    for (int x = std::max(0, static_cast<int>(std::floor(minx))); x < std::min(width_, static_cast<int>(maxx) + 1);
         ++x) {
      const double px = x + 0.5, py = y + 0.5;
      bool inside = true;
      for (std::size_t i = 0; i < c.size() && inside; ++i) {
        const auto& a = c[i];
        const auto& b = c[(i + 1) % c.size()];
        // The cross product tells on which side of the edge the centre lies. Zero counts as
        // inside, so two polygons sharing an edge leave no gap along it, and the later one wins
        // there.
        inside = sign * ((b.first - a.first) * (py - a.second) - (b.second - a.second) * (px - a.first)) >= 0;
      }
      if (inside) Set(x, y, rgb);
    }
}

Image Canvas::ToImage(int x, int y) const {
  Image im;
  im.x = x, im.y = y, im.width = width_, im.height = height_;
  im.texels = texels_;
  for (std::size_t i = 0; i < palette_.size(); ++i) {
    const std::uint32_t c = palette_[i];
    // Each channel keeps its top 5 bits, with red lowest: 0xFF8000 becomes 31 | 16 << 5 = 0x21F.
    const auto five = [&](int shift) { return static_cast<std::uint16_t>(((c >> shift) & 0xFF) >> 3); };
    im.palette[i] = static_cast<std::uint16_t>(five(16) | five(8) << 5 | five(0) << 10);
  }
  return im;
}

Canvas Canvas::SqueezedRows(int factor) const {
  factor = std::max(factor, 1);
  // Rows left over by the division are dropped: 300 rows at factor 7 give 42, and the last 6 are
  // not read.
  Canvas out(width_, height_ / factor, palette_[0]);
  std::unordered_map<std::uint32_t, std::uint8_t> entries;
  // Texels of one colour in all their rows, the most, keep it.
  std::array<int, 256> same;
  same.fill(-1);
  for (int y = 0; y < out.height_; ++y)
    for (int x = 0; x < width_; ++x) {
      const std::uint8_t first = texels_[static_cast<std::size_t>(y * factor) * width_ + x];
      bool uniform = true;
      for (int k = 1; k < factor && uniform; ++k)
        uniform = texels_[static_cast<std::size_t>(y * factor + k) * width_ + x] == first;
      if (uniform) {
        // The source index is translated once and remembered, since the new picture numbers its
        // colours in the order it meets them.
        if (same[first] < 0) same[first] = out.Entry(palette_[first]);
        out.texels_[static_cast<std::size_t>(y) * width_ + x] = static_cast<std::uint8_t>(same[first]);
        continue;
      }
      std::uint32_t sum[3] = {0, 0, 0};
      for (int k = 0; k < factor; ++k) {
        const std::uint32_t c = At(x, y * factor + k);
        for (int ch = 0; ch < 3; ++ch) sum[ch] += (c >> (8 * ch)) & 0xFF;
      }
      std::uint32_t rgb = 0;
      for (int ch = 0; ch < 3; ++ch)
        rgb |= ((sum[ch] + static_cast<std::uint32_t>(factor) / 2) / static_cast<std::uint32_t>(factor)) << (8 * ch);
      const auto it = entries.find(rgb);
      const std::uint8_t e = it != entries.end() ? it->second : (entries[rgb] = out.Entry(rgb));
      out.texels_[static_cast<std::size_t>(y) * width_ + x] = e;
    }
  return out;
}

std::vector<std::uint8_t> Canvas::ToBmp8() const {
  // Bitmap rows take whole multiples of 4 bytes, so a width of 130 has a pitch of 132.
  const int pitch = (width_ + 3) & ~3;
  const std::uint32_t pixels_at = 14 + 40 + 256 * 4, size = pixels_at + static_cast<std::uint32_t>(pitch * height_);
  std::vector<std::uint8_t> b;
  b.reserve(size);
  const auto le = [&b](std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  b.push_back('B'), b.push_back('M');
  le(size, 4), le(0, 4), le(pixels_at, 4);
  le(40, 4), le(static_cast<std::uint32_t>(width_), 4), le(static_cast<std::uint32_t>(height_), 4), le(1, 2), le(8, 2);
  le(0, 4), le(static_cast<std::uint32_t>(pitch * height_), 4), le(2835, 4), le(2835, 4), le(256, 4), le(0, 4);
  for (std::size_t i = 0; i < 256; ++i) le(i < palette_.size() ? palette_[i] : 0, 4);  // B, G, R, 0
  // A positive height in the header means rows stored bottom first, so the last row is written
  // first.
  for (int y = height_; y-- > 0;) {
    b.insert(b.end(), texels_.begin() + static_cast<std::ptrdiff_t>(y) * width_,
             texels_.begin() + static_cast<std::ptrdiff_t>(y + 1) * width_);
    b.resize(b.size() + static_cast<std::size_t>(pitch - width_), 0);
  }
  return b;
}

}  // namespace meshwriter
