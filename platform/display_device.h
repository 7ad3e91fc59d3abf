// The 3D device as the software display reports it: one device, reported as
// a hardware device, rendering at 16 and 32 bits, with its Z and texture
// formats. It keeps the states, transforms, viewports, lights and materials
// the 3D layer sets; its scene calls succeed and draw nothing until the
// software rasteriser draws through Target().
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "platform/d3d_device.h"
#include "platform/display.h"

namespace plat {

// Render depths of a device description.
constexpr std::uint32_t BD_8 = 0x800;
constexpr std::uint32_t BD_16 = 0x400;
constexpr std::uint32_t BD_24 = 0x200;
constexpr std::uint32_t BD_32 = 0x100;
constexpr std::uint32_t COLOR_MONO = 1;
constexpr std::uint32_t COLOR_RGB = 2;

struct DeviceDesc {
  std::uint32_t size = 252;
  std::uint32_t colorModel = 0;  // 0 for a device of this kind that does not exist
  std::uint32_t renderBitDepths = 0;
  std::uint32_t zBufferBitDepths = 0;
  std::uint32_t maxTextureWidth = 0;
  std::uint32_t maxTextureHeight = 0;
};

using Matrix16 = std::array<float, 16>;

struct ViewportDesc {
  std::uint32_t size = 44;
  std::uint32_t x = 0, y = 0, width = 0, height = 0;
  float clipX = 0, clipY = 0, clipWidth = 0, clipHeight = 0, minZ = 0, maxZ = 1;
};

struct LightDesc {
  std::uint32_t size = 80;
  std::uint32_t type = 0;
  float color[4] = {};
  float position[3] = {};
  float direction[3] = {};
  float range = 0, falloff = 0, attenuation0 = 0, attenuation1 = 0, attenuation2 = 0, theta = 0, phi = 0;
  std::uint32_t flags = 0;
};

struct MaterialDesc {
  float diffuse[4] = {}, ambient[4] = {}, specular[4] = {}, emissive[4] = {};
  float power = 0;
};

// Reference-counted records of the 3D side.
class LightObject {
 public:
  std::uint32_t AddRef() { return ++refs_; }
  std::uint32_t Release();
  HResult SetLight(const LightDesc& desc);
  HResult GetLight(LightDesc& out) const;

 private:
  std::uint32_t refs_ = 1;
  LightDesc desc_;
};

class MaterialObject {
 public:
  std::uint32_t AddRef() { return ++refs_; }
  std::uint32_t Release();
  HResult SetMaterial(const MaterialDesc& desc);
  HResult GetMaterial(MaterialDesc& out) const;
  // The handle the light state MATERIAL takes; never 0.
  std::uint32_t Handle() const { return handle_; }

 private:
  friend MaterialObject* CreateMaterialObject();
  std::uint32_t refs_ = 1;
  std::uint32_t handle_ = 0;
  MaterialDesc desc_;
};

class ViewportObject {
 public:
  std::uint32_t AddRef() { return ++refs_; }
  std::uint32_t Release();
  HResult SetViewport2(const ViewportDesc& desc);
  HResult GetViewport2(ViewportDesc& out) const;
  HResult AddLight(LightObject* light);
  HResult DeleteLight(LightObject* light);
  const std::vector<LightObject*>& Lights() const { return lights_; }

 private:
  friend ViewportObject* CreateViewportObject();
  ViewportObject() = default;
  ~ViewportObject();
  std::uint32_t refs_ = 1;
  ViewportDesc desc_;
  std::vector<LightObject*> lights_;
};

constexpr std::uint32_t TRANSFORM_WORLD = 1;
constexpr std::uint32_t TRANSFORM_VIEW = 2;
constexpr std::uint32_t TRANSFORM_PROJECTION = 3;
constexpr int kRenderStateCount = 256;
constexpr int kTextureStageStateCount = 32;
constexpr int kLightStateCount = 16;

class DeviceObject {
 public:
  std::uint32_t AddRef() { return ++refs_; }
  std::uint32_t Release();

  HResult SetRenderState(std::uint32_t state, std::uint32_t value);
  HResult GetRenderState(std::uint32_t state, std::uint32_t& value) const;
  HResult SetTextureStageState(std::uint32_t stage, std::uint32_t state, std::uint32_t value);
  HResult GetTextureStageState(std::uint32_t stage, std::uint32_t state, std::uint32_t& value) const;
  HResult SetLightState(std::uint32_t state, std::uint32_t value);
  HResult SetTransform(std::uint32_t kind, const Matrix16& matrix);
  HResult GetTransform(std::uint32_t kind, Matrix16& out) const;
  // A texture surface (or null) for stage 0; one reference is kept.
  HResult SetTexture(std::uint32_t stage, DisplaySurface* texture);
  std::vector<PixelFormat> EnumTextureFormats() const;
  HResult AddViewport(ViewportObject* viewport);
  HResult DeleteViewport(ViewportObject* viewport);
  HResult SetCurrentViewport(ViewportObject* viewport);
  // The current viewport with one reference added, or null.
  HResult GetCurrentViewport(ViewportObject** out);
  HResult BeginScene();
  HResult EndScene();
  // The surface the device renders into, with its attached Z buffer.
  DisplaySurface* Target() const { return target_; }

 private:
  friend class DisplayObject;
  DeviceObject() = default;
  ~DeviceObject();
  std::uint32_t refs_ = 1;
  DisplaySurface* target_ = nullptr;
  std::array<std::uint32_t, kRenderStateCount> render_states_{};
  std::array<std::uint32_t, kTextureStageStateCount> stage_states_{};
  std::array<std::uint32_t, kLightStateCount> light_states_{};
  Matrix16 transforms_[3];
  DisplaySurface* texture_ = nullptr;
  std::vector<ViewportObject*> viewports_;
  ViewportObject* current_viewport_ = nullptr;
  bool in_scene_ = false;
};

// A surface's memory as the software rasteriser's render target, depth
// target or texture; false for a format it does not take. A 32-bit Z buffer
// is the rasteriser's float depth.
bool ToRasterTarget(DisplaySurface* surface, RasterTarget& out);
bool ToDepthTarget(DisplaySurface* surface, DepthTarget& out);

// Creating the 3D side's records.
LightObject* CreateLightObject();
MaterialObject* CreateMaterialObject();
ViewportObject* CreateViewportObject();

}  // namespace plat
