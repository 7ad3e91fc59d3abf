// The 3D view's viewport: its rectangle on the render target, a background
// stretched over it, and the lights it shines.
#pragma once
#include <cstdint>
#include <vector>

#include "PC3D/Matrix.h"
#include "PC3D/PC3DBase.h"
#include "platform/d3d_device.h"
#include "platform/region.h"

class Viewport;

class Light {
 public:
  explicit Light(plat::D3DLightType type = plat::D3DLightType::kDirectional);
  ~Light();
  Light(const Light&) = delete;
  Light& operator=(const Light&) = delete;
  plat::D3DLight2& Description() {
    changed_ = true;
    return light_;
  }
  const plat::D3DLight2& Description() const { return light_; }
  Viewport* Owner() const { return owner_; }
  // Pushes a changed description to the device's light.
  void Commit();

 private:
  friend class Viewport;
  plat::D3DLight2 light_;
  plat::D3DLightObject object_;
  Viewport* owner_ = nullptr;
  bool changed_ = true;
};

// A 16-bit RGB picture drawn behind the scene, stretched over the viewport.
struct Background {
  int width = 0, height = 0;
  std::vector<std::uint16_t> pixels;
};

class Viewport {
 public:
  Viewport(plat::D3DDevice& device, int x, int y, int width, int height);
  ~Viewport();
  Viewport(const Viewport&) = delete;
  Viewport& operator=(const Viewport&) = delete;

  bool Valid() const { return valid_; }
  // Sets the description (clip volume from the rectangle's aspect) and makes
  // this the device's current viewport.
  bool Apply();
  // Moves and resizes the rectangle, keeping the clip volume.
  void SetRect(int left, int top, int right, int bottom);
  int X() const { return x_; }
  int Y() const { return y_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  const plat::D3DViewport2& Description() const { return desc_; }

  // Clears the region's rectangles: the background (or the colour) into the
  // target when asked, and z into the Z buffer when asked. True for nothing
  // to do; false when the device refuses.
  bool ClearRegion(const plat::Region* region, float z, bool clear_z, bool clear_target, std::uint32_t colour);
  void SetBackground(Background background) {
    background_ = std::move(background);
    scaled_.clear();
  }
  bool HasBackground() const { return !background_.pixels.empty(); }

  bool AddLight(Light* light);  // moves it from any other viewport
  bool RemoveLight(Light* light);
  void RemoveAllLights();
  const PtrList<Light>& Lights() const { return lights_; }

  void SetViewMatrix(const Matrix4& view) { device_.SetTransform(plat::D3DTransformState::kView, ToDevice(view)); }
  plat::D3DViewport& Device3DViewport() { return viewport_; }

 private:
  void FillBackground(const plat::Rect& rect);
  plat::D3DDevice& device_;
  plat::D3DViewport viewport_;
  plat::D3DViewport2 desc_;
  bool valid_ = false;
  int x_, y_, width_, height_;
  Background background_;
  // The background scaled to the viewport's size, made at the first fill.
  std::vector<std::uint16_t> scaled_;
  int scaled_width_ = 0, scaled_height_ = 0;
  PtrList<Light> lights_{8};
};
