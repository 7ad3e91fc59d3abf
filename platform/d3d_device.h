// The software 3D device: the fixed-function subset the 3D layer draws with
// (render and texture-stage states, transforms, per-vertex lighting,
// viewports with their lights, indexed triangle lists), drawing into memory.
//
// Conventions: row vectors (p' = p * M, translation in elements 12-14),
// post-projection 0 <= z <= w, screen y down, pixels sampled at integer
// coordinates, texels centred at half-integers. Lighting is done in world
// space with the world matrix's normals renormalised; point and spot lights
// fade with the normalised distance (range - d) / range; spot cones are given
// as full angles and compared at their halves.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/types.h"

namespace plat {

// --- Memory the device draws into and samples from -------------------------

enum class RasterFormat : std::uint32_t {
  kRgb565 = 1,    // render target or texture
  kXrgb8888 = 2,  // render target or texture (alpha byte ignored, read as opaque)
  kArgb4444 = 3,  // texture
  kArgb8888 = 4,  // texture
};
enum class DepthFormat : std::uint32_t {
  kZ16 = 1,   // unsigned 16-bit depth, 0 near .. 65535 far
  kZ32F = 2,  // 32-bit float depth, 0 near .. 1 far
};

struct RasterTarget {
  void* pixels = nullptr;
  int width = 0;
  int height = 0;
  int pitch = 0;  // bytes per row
  RasterFormat format = RasterFormat::kRgb565;
};
struct DepthTarget {
  void* pixels = nullptr;
  int width = 0;
  int height = 0;
  int pitch = 0;
  DepthFormat format = DepthFormat::kZ32F;
};
// A texture's memory; the device reads it at each draw, so it must stay valid
// while set.
struct TextureImage {
  const void* pixels = nullptr;
  int width = 0;
  int height = 0;
  int pitch = 0;
  RasterFormat format = RasterFormat::kRgb565;
  // Mip levels, each half the one before in both sides (at least 1), in the
  // same format; sampled for minified triangles. Kept valid as the pixels are.
  const TextureImage* levels = nullptr;
  int level_count = 0;
};

// The mip levels of an RGB 565 image down to one texel, each texel the mean
// of the two by two (or two) it covers: their texels in *pixels, their
// images (pointing into *pixels) in *levels.
void MakeMipLevels565(const TextureImage& base, std::vector<std::uint16_t>* pixels, std::vector<TextureImage>* levels);

// --- Values with their fixed-function numbers -------------------------------

enum class D3DRenderState : std::uint32_t {
  kTexturePerspective = 4,
  kZEnable = 7,
  kFillMode = 8,
  kShadeMode = 9,
  kZWriteEnable = 14,
  kSrcBlend = 19,
  kDestBlend = 20,
  kCullMode = 22,
  kZFunc = 23,
  kDitherEnable = 26,
  kAlphaBlendEnable = 27,
  kZBias = 47,
};
enum class D3DTextureStageState : std::uint32_t {
  kMagFilter = 16,
  kMinFilter = 17,
  kMipFilter = 18,
};
enum class D3DLightState : std::uint32_t {
  kMaterial = 1,
  kAmbient = 2,
};
enum class D3DTransformState : std::uint32_t {
  kWorld = 1,
  kView = 2,
  kProjection = 3,
};
enum class D3DLightType : std::uint32_t {
  kPoint = 1,
  kSpot = 2,
  kDirectional = 3,
};
enum class D3DPrimitiveType : std::uint32_t {
  kTriangleList = 4,
};

namespace d3d {
constexpr std::uint32_t kFillSolid = 3;
constexpr std::uint32_t kShadeGouraud = 2;
constexpr std::uint32_t kCullNone = 1, kCullCw = 2, kCullCcw = 3;
constexpr std::uint32_t kCmpLessEqual = 4;
constexpr std::uint32_t kFilterPoint = 1, kFilterLinear = 2;
constexpr std::uint32_t kMipNone = 1;
constexpr std::uint32_t kBlendZero = 1, kBlendOne = 2, kBlendSrcColor = 3, kBlendInvSrcColor = 4, kBlendSrcAlpha = 5,
                        kBlendInvSrcAlpha = 6, kBlendDestColor = 9, kBlendInvDestColor = 10;
constexpr std::uint32_t kLightActive = 1;
constexpr std::uint32_t kClearTarget = 1, kClearZBuffer = 2;
// Position, normal and one pair of texture coordinates.
constexpr std::uint32_t kFvfXyzNormalTex1 = 0x112;
constexpr std::uint32_t kMaxZBias = 16;
}  // namespace d3d

struct D3DMatrix {
  float m[16];
  static D3DMatrix Identity() { return {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}; }
};
// a = b * c (apply b, then c).
D3DMatrix MatrixMultiply(const D3DMatrix& b, const D3DMatrix& c);

struct D3DColorValue {
  float r = 0, g = 0, b = 0, a = 0;
};
struct D3DVector {
  float x = 0, y = 0, z = 0;
};

struct D3DLight2 {
  D3DLightType type = D3DLightType::kDirectional;
  D3DColorValue color;
  D3DVector position;
  D3DVector direction;  // the way the light travels
  float range = 0;
  float falloff = 1;
  float attenuation0 = 1, attenuation1 = 0, attenuation2 = 0;
  float theta = 0;  // full angle of the bright inner cone
  float phi = 0;    // full angle of the outer cone
  std::uint32_t flags = d3d::kLightActive;
};

struct D3DMaterial {
  D3DColorValue diffuse;
  D3DColorValue ambient;
  D3DColorValue specular;  // not used: there is no specular lighting
  D3DColorValue emissive;
  float power = 0;
};

struct D3DViewport2 {
  std::uint32_t x = 0, y = 0, width = 0, height = 0;
  float clipX = -1, clipY = 1, clipWidth = 2, clipHeight = 2;
  float minZ = 0, maxZ = 1;
};

struct D3DStridedElement {
  const void* data = nullptr;
  std::uint32_t stride = 0;
};
struct D3DStridedData {
  D3DStridedElement position;  // three floats
  D3DStridedElement normal;    // three floats
  D3DStridedElement diffuse;   // ignored: vertices are lit by the device
  D3DStridedElement specular;  // ignored
  D3DStridedElement texCoord;  // two floats
};

class D3DDevice;
class D3DViewport;

// A light; attached to at most one viewport at a time.
class D3DLightObject {
 public:
  D3DLightObject() = default;
  ~D3DLightObject();
  D3DLightObject(const D3DLightObject&) = delete;
  D3DLightObject& operator=(const D3DLightObject&) = delete;

  bool SetLight(const D3DLight2& light);
  bool GetLight(D3DLight2& out) const;
  D3DViewport* Viewport() const { return viewport_; }

 private:
  friend class D3DViewport;
  friend class D3DDevice;
  D3DLight2 light_;
  bool set_ = false;
  D3DViewport* viewport_ = nullptr;
};

// A material; a device reaches it through the handle it gives out.
class D3DMaterialObject {
 public:
  D3DMaterialObject() = default;
  ~D3DMaterialObject();
  D3DMaterialObject(const D3DMaterialObject&) = delete;
  D3DMaterialObject& operator=(const D3DMaterialObject&) = delete;

  bool SetMaterial(const D3DMaterial& material);
  bool GetMaterial(D3DMaterial& out) const;
  // The handle for the material light state of this device (never 0); the
  // same handle each time.
  std::uint32_t GetHandle(D3DDevice& device);

 private:
  friend class D3DDevice;
  D3DMaterial material_;
  D3DDevice* device_ = nullptr;
  std::uint32_t handle_ = 0;
};

// A viewport: the rectangle drawn into, its clip volume and its lights.
class D3DViewport {
 public:
  D3DViewport() = default;
  ~D3DViewport();
  D3DViewport(const D3DViewport&) = delete;
  D3DViewport& operator=(const D3DViewport&) = delete;

  // False for a zero size or an empty clip volume.
  bool SetViewport2(const D3DViewport2& viewport);
  // False until a viewport has been set.
  bool GetViewport2(D3DViewport2& out) const;
  // A light moves here from any viewport that had it; adding it twice keeps one.
  bool AddLight(D3DLightObject* light);
  bool DeleteLight(D3DLightObject* light);
  const std::vector<D3DLightObject*>& Lights() const { return lights_; }
  // Clears the rectangles (screen pixels, each cut to the viewport and the
  // target): the colour (0xAARRGGBB) into the target and/or z into the Z
  // buffer. False when the viewport is in no device, has no size, or the
  // flags ask for a buffer the device lacks.
  bool Clear2(const Rect* rects, std::size_t count, std::uint32_t flags, std::uint32_t color, float z,
              std::uint32_t stencil);

 private:
  friend class D3DDevice;
  D3DViewport2 desc_;
  bool set_ = false;
  D3DDevice* device_ = nullptr;
  std::vector<D3DLightObject*> lights_;
};

struct RasterTriangleStats {
  std::uint64_t submitted = 0;  // triangles handed to the device
  std::uint64_t culled = 0;     // back-facing or degenerate
  std::uint64_t rejected = 0;   // wholly outside the clip volume
  std::uint64_t scissored = 0;  // inside it, wholly outside the scissor rectangles (never lit)
  std::uint64_t drawn = 0;      // triangles (after clipping) rasterised
};

class D3DDevice {
 public:
  D3DDevice();
  ~D3DDevice();
  D3DDevice(const D3DDevice&) = delete;
  D3DDevice& operator=(const D3DDevice&) = delete;

  // The memory drawn into; depth may be null (no Z buffer). False for a
  // format the target cannot be, a null or too small buffer, or a Z buffer
  // smaller than the target.
  bool SetRenderTarget(const RasterTarget& target, const DepthTarget* depth);
  const RasterTarget& RenderTarget() const { return target_; }
  // The Z buffer drawn into; null when there is none.
  const DepthTarget* DepthBuffer() const { return has_depth_ ? &depth_ : nullptr; }

  bool SetRenderState(D3DRenderState state, std::uint32_t value);
  bool GetRenderState(D3DRenderState state, std::uint32_t& value) const;
  bool SetTextureStageState(std::uint32_t stage, D3DTextureStageState state, std::uint32_t value);
  bool GetTextureStageState(std::uint32_t stage, D3DTextureStageState state, std::uint32_t& value) const;
  bool SetLightState(D3DLightState state, std::uint32_t value);
  bool SetTransform(D3DTransformState state, const D3DMatrix& matrix);
  bool GetTransform(D3DTransformState state, D3DMatrix& out) const;
  // Stage 0 only; null draws untextured. The image is copied, its pixels are not.
  bool SetTexture(std::uint32_t stage, const TextureImage* image);

  bool AddViewport(D3DViewport* viewport);
  bool DeleteViewport(D3DViewport* viewport);
  bool SetCurrentViewport(D3DViewport* viewport);
  D3DViewport* GetCurrentViewport() const { return current_viewport_; }

  bool BeginScene();
  bool EndScene();
  bool InScene() const { return in_scene_; }

  // Drawing is limited to these screen rectangles (meant to be disjoint, as
  // a region's are) until the list is cleared; an empty list draws nothing.
  void SetScissorRects(const Rect* rects, std::size_t count);
  void ClearScissorRects();

  // Indexed triangle lists of positions, normals and one texture coordinate
  // pair, lit by the device. False outside a scene, without a target or a
  // current viewport, for another primitive, vertex format or flags, missing
  // arrays, or an index out of range (nothing is drawn then).
  bool DrawIndexedPrimitiveStrided(D3DPrimitiveType type, std::uint32_t fvf, const D3DStridedData& data,
                                   std::uint32_t vertex_count, const std::uint16_t* indices, std::uint32_t index_count,
                                   std::uint32_t flags);

  // Vector (AVX2) span loops where the machine has them (the default), or
  // the scalar reference everywhere; both give the same pixels.
  void SetVectorSpans(bool on) { vector_spans_ = on; }

  const RasterTriangleStats& Stats() const { return stats_; }
  void ResetStats() { stats_ = {}; }

 private:
  friend class D3DViewport;
  friend class D3DMaterialObject;
  struct Impl;
  bool ClearRects(const D3DViewport& viewport, const Rect* rects, std::size_t count, std::uint32_t flags,
                  std::uint32_t color, float z);
  void ForgetViewport(D3DViewport* viewport);
  std::uint32_t RegisterMaterial(D3DMaterialObject* material);
  void ForgetMaterial(std::uint32_t handle);

  RasterTarget target_;
  DepthTarget depth_;
  bool has_target_ = false;
  bool has_depth_ = false;
  std::uint32_t render_states_[64] = {};
  std::uint32_t mag_filter_ = d3d::kFilterPoint, min_filter_ = d3d::kFilterPoint, mip_filter_ = d3d::kMipNone;
  std::uint32_t material_handle_ = 0;
  std::uint32_t ambient_ = 0;
  D3DMatrix world_, view_, projection_;
  TextureImage texture_;
  std::vector<TextureImage> texture_levels_;  // the image's levels, checked
  bool has_texture_ = false;
  std::vector<D3DViewport*> viewports_;
  D3DViewport* current_viewport_ = nullptr;
  std::vector<D3DMaterialObject*> materials_;  // handle - 1
  bool in_scene_ = false;
  bool vector_spans_ = true;
  bool scissor_on_ = false;
  std::vector<Rect> scissor_;
  RasterTriangleStats stats_;
  Impl* impl_;
};

}  // namespace plat
