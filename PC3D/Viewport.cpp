/*
 * Ties a rectangle of the render target to a device viewport, clears it to a colour or a scaled
 * background picture, and keeps the lights attached to it. A light and its viewport point at each
 * other, and RemoveLight cuts both links, so either may be destroyed first. A clear can split in
 * two: the picture is written straight into the target's pixels, while depth goes through the
 * device.
 */
#include "PC3D/Viewport.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

Light::Light(plat::D3DLightType type) {
  light_.type = type;
  // About 1.8e19, the largest range whose square still fits a float.
  light_.range = std::sqrt(FLT_MAX);
}

Light::~Light() {
  if (owner_) owner_->RemoveLight(this);
}

void Light::Commit() {
  if (changed_) object_.SetLight(light_);
  changed_ = false;
}

Viewport::Viewport(plat::D3DDevice& device, int x, int y, int width, int height)
    : device_(device), x_(x), y_(y), width_(width), height_(height) {
  // Apply runs only once the device has taken the viewport; valid_ is false if either step fails.
  valid_ = device_.AddViewport(&viewport_) && Apply();
}

Viewport::~Viewport() {
  // Lights go first, because RemoveLight still calls on viewport_.
  RemoveAllLights();
  device_.DeleteViewport(&viewport_);
}

bool Viewport::Apply() {
  // The clip volume is 2 wide and follows the aspect ratio: 640 x 480 gives r = 0.75, so it runs
  // from 0.75 down over a height of 1.5. Zero width uses 1 to avoid dividing by zero.
  const float r = width_ == 0 ? 1.0f : static_cast<float>(height_) / static_cast<float>(width_);
  desc_ = {};
  desc_.x = static_cast<std::uint32_t>(x_);
  desc_.y = static_cast<std::uint32_t>(y_);
  desc_.width = static_cast<std::uint32_t>(width_);
  desc_.height = static_cast<std::uint32_t>(height_);
  desc_.clipX = -1;
  desc_.clipY = r;
  desc_.clipWidth = 2;
  desc_.clipHeight = 2 * r;
  return viewport_.SetViewport2(desc_) && device_.SetCurrentViewport(&viewport_);
}

void Viewport::SetRect(int left, int top, int right, int bottom) {
  // The corners may come in either order: left 300 and right 100 give x 100 and width 200.
  x_ = std::min(left, right);
  y_ = std::min(top, bottom);
  width_ = std::abs(right - left);
  height_ = std::abs(bottom - top);
  desc_.x = static_cast<std::uint32_t>(x_);
  desc_.y = static_cast<std::uint32_t>(y_);
  desc_.width = static_cast<std::uint32_t>(width_);
  desc_.height = static_cast<std::uint32_t>(height_);
  viewport_.SetViewport2(desc_);
}

void Viewport::FillBackground(const plat::Rect& rect) {
  const plat::RasterTarget& t = device_.RenderTarget();
  if (!t.pixels || width_ <= 0 || height_ <= 0) return;
  const plat::Rect r = plat::RectIntersection(plat::RectIntersection(rect, {x_, y_, x_ + width_, y_ + height_}),
                                              {0, 0, t.width, t.height});
  if (plat::RectIsEmpty(r)) return;
  // Every pixel maps through the one scale, so pieces join without seams;
  // the scaled picture is made once for the viewport's size.
  if (scaled_.empty() || scaled_width_ != width_ || scaled_height_ != height_) {
    scaled_.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_));
    scaled_width_ = width_, scaled_height_ = height_;
    for (int y = 0; y < height_; ++y) {
      // Nearest source row, rounded down: row 101 of 480 over a 240-row picture reads row 50. The
      // 64-bit product cannot overflow.
      const int sy = static_cast<int>(static_cast<std::int64_t>(y) * background_.height / height_);
      const std::uint16_t* src = &background_.pixels[static_cast<std::size_t>(sy) * background_.width];
      std::uint16_t* to = &scaled_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_)];
      for (int x = 0; x < width_; ++x) to[x] = src[static_cast<std::int64_t>(x) * background_.width / width_];
    }
  }
  for (int y = r.top; y < r.bottom; ++y) {
    // The clipping above keeps r inside the viewport, so these offsets are never negative.
    const std::uint16_t* src = &scaled_[static_cast<std::size_t>(y - y_) * static_cast<std::size_t>(width_) +
                                        static_cast<std::size_t>(r.left - x_)];
    auto* row = static_cast<std::uint8_t*>(t.pixels) + static_cast<std::ptrdiff_t>(y) * t.pitch;
    if (t.format == plat::RasterFormat::kRgb565) {
      std::memcpy(row + 2 * r.left, src, 2 * static_cast<std::size_t>(r.right - r.left));
      continue;
    }
    for (int x = r.left; x < r.right; ++x) {
      const std::uint16_t c = src[x - r.left];
      const std::uint32_t r5 = c >> 11, g6 = (c >> 5) & 63, b5 = c & 31;
      // The top bits are repeated in the low ones so that full scale stays full: 31 becomes 248 +
      // 7 = 255, and 16 becomes 132.
      const std::uint32_t p = (r5 << 3 | r5 >> 2) << 16 | (g6 << 2 | g6 >> 4) << 8 | (b5 << 3 | b5 >> 2);
      std::memcpy(row + 4 * x, &p, 4);
    }
  }
}

bool Viewport::ClearRegion(const plat::Region* region, float z, bool clear_z, bool clear_target, std::uint32_t colour) {
  if (!region || (!clear_z && !clear_target) || region->Empty()) return true;
  const auto& rects = region->Rects();
  std::uint32_t flags = (clear_z ? plat::d3d::kClearZBuffer : 0u);
  if (clear_target && HasBackground()) {
    for (const plat::Rect& r : rects) FillBackground(r);
  } else if (clear_target) {
    flags |= plat::d3d::kClearTarget;
  }
  // Nothing is left for the device when the picture did the whole job.
  if (!flags) return true;
  return viewport_.Clear2(rects.data(), rects.size(), flags, colour, z, 0);
}

bool Viewport::AddLight(Light* light) {
  if (!light) return false;
  if (light->owner_ == this) return true;
  // A light has one owner, so it leaves the old viewport first; if the device then refuses it, it
  // ends up with none.
  if (light->owner_) light->owner_->RemoveLight(light);
  light->Commit();
  if (!viewport_.AddLight(&light->object_)) return false;
  if (!lights_.Append(light)) {
    // Undone so that the device and lights_ list the same lights.
    viewport_.DeleteLight(&light->object_);
    return false;
  }
  light->owner_ = this;
  return true;
}

// A light that is not in this list is left untouched.
bool Viewport::RemoveLight(Light* light) {
  const std::uint32_t i = lights_.Find(light);
  if (i == PtrList<Light>::kAbsent) return false;
  lights_.RemoveAt(i, false);
  viewport_.DeleteLight(&light->object_);
  light->owner_ = nullptr;
  return true;
}

void Viewport::RemoveAllLights() {
  while (lights_.GetCount() > 0) RemoveLight(lights_[lights_.GetCount() - 1]);
}
