/*
 * Turns indexed triangle lists held in memory into lit, clipped, projected triangles and passes
 * them to raster::DrawTriangle, which gets its target, depth buffer, texture and blending through
 * one raster::State. Setters check their input and store it; DrawIndexedPrimitiveStrided reads the
 * stored state afresh on each call, so a change takes effect at the next draw. A draw needs a
 * render target, a current viewport that has been set, and a call between BeginScene and EndScene.
 * Device, viewports, lights and materials hold plain pointers to one another without owning them,
 * and each destructor unlinks its object from the others. Clearing goes from Clear2 on a viewport
 * to ClearRects on its device.
 */
#include "platform/d3d_device.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/d3d_raster.h"
#include "platform/region.h"

namespace plat {

// Gives the row-major product b * c. Vertices are row vectors here, so b is the transform applied
// first: the draw call builds world * view * projection in that order. The result is built in a
// local matrix, so assigning it over one of the arguments works.
D3DMatrix MatrixMultiply(const D3DMatrix& b, const D3DMatrix& c) {
  D3DMatrix a;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float sum = 0;
      for (int k = 0; k < 4; ++k) sum += b.m[i * 4 + k] * c.m[k * 4 + j];
      a.m[i * 4 + j] = sum;
    }
  return a;
}

// --- Lights, materials, viewports -------------------------------------------

D3DLightObject::~D3DLightObject() {
  // DeleteLight takes this light out of the viewport's list, which the draw call walks by raw
  // pointer; a light left there would be read after its death.
  if (viewport_) viewport_->DeleteLight(this);
}

bool D3DLightObject::SetLight(const D3DLight2& light) {
  if (light.type != D3DLightType::kPoint && light.type != D3DLightType::kSpot &&
      light.type != D3DLightType::kDirectional)
    return false;
  light_ = light;
  set_ = true;
  return true;
}

bool D3DLightObject::GetLight(D3DLight2& out) const {
  if (!set_) return false;
  out = light_;
  return true;
}

D3DMaterialObject::~D3DMaterialObject() {
  if (device_) device_->ForgetMaterial(handle_);
}

bool D3DMaterialObject::SetMaterial(const D3DMaterial& material) {
  material_ = material;
  return true;
}

bool D3DMaterialObject::GetMaterial(D3DMaterial& out) const {
  out = material_;
  return true;
}

// A material is registered with one device at a time. Asking the same device again gives the same
// handle, while asking another device first empties the slot on the old one, which makes the old
// handle light as white there. The device keeps a pointer to the material, so a later SetMaterial
// shows in the next draw without a new handle.
std::uint32_t D3DMaterialObject::GetHandle(D3DDevice& device) {
  if (device_ == &device) return handle_;
  if (device_) device_->ForgetMaterial(handle_);
  device_ = &device;
  handle_ = device.RegisterMaterial(this);
  return handle_;
}

D3DViewport::~D3DViewport() {
  // The back pointers are cleared directly because DeleteLight would erase from lights_ while this
  // loop walks it.
  for (D3DLightObject* light : lights_) light->viewport_ = nullptr;
  if (device_) device_->ForgetViewport(this);
}

bool D3DViewport::SetViewport2(const D3DViewport2& v) {
  // The limits keep x + width and y + height at 65536 or less, so ViewportRect can turn them into
  // signed coordinates without overflow. Zero sizes are refused because the projection would
  // collapse.
  if (v.width == 0 || v.height == 0 || v.width > 32768 || v.height > 32768 || v.x > 32768 || v.y > 32768) return false;
  // Writing !(clipWidth > 0) instead of clipWidth <= 0 also refuses NaN. The clip sizes are
  // divisors in the draw call's viewport scale, so they must be positive and finite.
  if (!(v.clipWidth > 0) || !(v.clipHeight > 0) || !std::isfinite(v.clipX) || !std::isfinite(v.clipY) ||
      !std::isfinite(v.clipWidth) || !std::isfinite(v.clipHeight) || !std::isfinite(v.minZ) || !std::isfinite(v.maxZ))
    return false;
  desc_ = v;
  set_ = true;
  return true;
}

bool D3DViewport::GetViewport2(D3DViewport2& out) const {
  if (!set_) return false;
  out = desc_;
  return true;
}

// A light belongs to at most one viewport. Adding it again to the same one changes nothing, and
// adding it to another moves it, so it can't be counted twice in one draw.
bool D3DViewport::AddLight(D3DLightObject* light) {
  if (!light) return false;
  if (light->viewport_ == this) return true;
  if (light->viewport_) light->viewport_->DeleteLight(light);
  lights_.push_back(light);
  light->viewport_ = this;
  return true;
}

bool D3DViewport::DeleteLight(D3DLightObject* light) {
  const auto it = std::find(lights_.begin(), lights_.end(), light);
  if (it == lights_.end()) return false;
  lights_.erase(it);
  light->viewport_ = nullptr;
  return true;
}

// Fills the given rectangles, cut to the viewport. A count of 0 fills nothing and still succeeds
// if the device accepts the flags; it does not mean the whole viewport.
bool D3DViewport::Clear2(const Rect* rects, std::size_t count, std::uint32_t flags, std::uint32_t color, float z,
                         std::uint32_t /*stencil*/) {
  if (!device_ || !set_) return false;
  if (count > 0 && !rects) return false;
  return device_->ClearRects(*this, rects, count, flags, color, z);
}

// --- The device --------------------------------------------------------------

namespace {

constexpr float kGuard = 4.0f;                   // guard band: clip volumes of room beyond each side
constexpr double kZBiasStep32 = 1.0 / 524288.0;  // 2^-19 per z-bias step in a float Z buffer
constexpr double kZBiasStep16 = 1.0 / 65535.0;   // one step of a 16-bit Z buffer

// A vertex in clip space with what it carries.
struct ClipVertex {
  float x, y, z, w;
  float u, v;
  float r, g, b, a;  // 0 .. 255
};

// A light made ready once per draw, so the loop over vertices needn't repeat the work. The l
// vector has unit length for directional and spot lights and is zero for point lights, which don't
// use it.
struct LightPrep {
  D3DLightType type;
  float cr, cg, cb;  // light colour times material diffuse
  float px, py, pz;  // position
  float lx, ly, lz;  // directional: towards the light; spot: the way it shines
  float range;
  float att0, att1, att2;
  float cos_inner, cos_outer, falloff;
};

float Dot3(float ax, float ay, float az, float bx, float by, float bz) { return ax * bx + ay * by + az * bz; }

std::size_t RasterBytes(RasterFormat f) {
  switch (f) {
    case RasterFormat::kRgb565:
    case RasterFormat::kArgb4444:
      return 2;
    case RasterFormat::kXrgb8888:
    case RasterFormat::kArgb8888:
      return 4;
  }
  return 0;
}

// The clip planes (a . (x, y, z, w) >= 0 keeps) that are clipped against;
// the visible-volume sides are left to the scissor unless a vertex goes
// beyond the guard band.
enum PlaneBit : unsigned {
  kNear = 1,
  kFar = 2,
  kGuardLeft = 4,
  kGuardRight = 8,
  kGuardTop = 16,
  kGuardBottom = 32,
  kPositiveW = 64,
  kLeft = 128,
  kRight = 256,
  kTop = 512,
  kBottom = 1024,
};
// These seven planes hold the lowest seven bits, and the clipping loop relies on that by stopping
// at k < 7. The four visible sides above them serve only to reject a triangle that lies wholly
// outside one of them.
constexpr unsigned kClipPlanes = kNear | kFar | kGuardLeft | kGuardRight | kGuardTop | kGuardBottom | kPositiveW;
constexpr int kPlaneCount = 11;

}  // namespace

// Working storage kept between draws to avoid allocating each time. The five per-vertex arrays
// grow together and are indexed by the caller's vertex index; stamp and lit tell which entries
// belong to the current draw, so nothing has to be cleared between draws.
struct D3DDevice::Impl {
  std::vector<ClipVertex> verts;
  std::vector<raster::ScreenVertex> screen;  // projected, for vertices inside the clip planes
  std::vector<unsigned> codes;
  std::vector<std::uint32_t> stamp;  // placed in this draw when equal to generation
  std::vector<std::uint32_t> lit;    // lit in this draw when equal to generation
  std::uint32_t generation = 0;
  raster::State state;
  std::vector<raster::State::Level> levels;
  float planes[kPlaneCount][4];
};

D3DDevice::D3DDevice()
    : world_(D3DMatrix::Identity()), view_(D3DMatrix::Identity()), projection_(D3DMatrix::Identity()), impl_(new Impl) {
  render_states_[static_cast<int>(D3DRenderState::kTexturePerspective)] = 1;
  render_states_[static_cast<int>(D3DRenderState::kZEnable)] = 1;
  render_states_[static_cast<int>(D3DRenderState::kFillMode)] = d3d::kFillSolid;
  render_states_[static_cast<int>(D3DRenderState::kShadeMode)] = d3d::kShadeGouraud;
  render_states_[static_cast<int>(D3DRenderState::kZWriteEnable)] = 1;
  render_states_[static_cast<int>(D3DRenderState::kSrcBlend)] = d3d::kBlendOne;
  render_states_[static_cast<int>(D3DRenderState::kDestBlend)] = d3d::kBlendZero;
  render_states_[static_cast<int>(D3DRenderState::kCullMode)] = d3d::kCullCcw;
  render_states_[static_cast<int>(D3DRenderState::kZFunc)] = d3d::kCmpLessEqual;
  render_states_[static_cast<int>(D3DRenderState::kDitherEnable)] = 0;
  render_states_[static_cast<int>(D3DRenderState::kAlphaBlendEnable)] = 0;
  render_states_[static_cast<int>(D3DRenderState::kZBias)] = 0;
}

// Viewports and materials may outlive the device, so their back pointers are cleared here and
// their own destructors then leave it alone. Released material slots are null and are skipped.
D3DDevice::~D3DDevice() {
  for (D3DViewport* v : viewports_) v->device_ = nullptr;
  for (D3DMaterialObject* m : materials_)
    if (m) m->device_ = nullptr;
  delete impl_;
}

// Everything is checked before anything is stored, so a refused call leaves the earlier target in
// place. Only the description is copied: the pixels remain the caller's and must last as long as
// the device draws or clears into them. Passing no depth buffer drops the previous one.
bool D3DDevice::SetRenderTarget(const RasterTarget& target, const DepthTarget* depth) {
  if (!target.pixels || target.width <= 0 || target.height <= 0 || target.width > 32768 || target.height > 32768)
    return false;
  if (target.format != RasterFormat::kRgb565 && target.format != RasterFormat::kXrgb8888) return false;
  if (target.pitch < static_cast<int>(target.width * RasterBytes(target.format))) return false;
  if (depth) {
    // Depth may be larger than the target but not smaller, because clearing and drawing limit
    // their rectangles by the target's size alone and use the same coordinates in both buffers.
    if (!depth->pixels || depth->width < target.width || depth->height < target.height) return false;
    const int bytes = depth->format == DepthFormat::kZ16 ? 2 : depth->format == DepthFormat::kZ32F ? 4 : 0;
    if (bytes == 0 || depth->pitch < depth->width * bytes) return false;
  }
  target_ = target;
  has_target_ = true;
  has_depth_ = depth != nullptr;
  depth_ = depth ? *depth : DepthTarget{};
  return true;
}

// Stores a value only if drawing can honour it; otherwise it returns false and the old value
// stays. Fill mode, shade mode and depth comparison accept a single value because the draw call
// passes no setting for them to the rasteriser.
bool D3DDevice::SetRenderState(D3DRenderState state, std::uint32_t value) {
  switch (state) {
    case D3DRenderState::kTexturePerspective:  // always perspective-correct
    case D3DRenderState::kZEnable:
    case D3DRenderState::kZWriteEnable:
    case D3DRenderState::kDitherEnable:
    case D3DRenderState::kAlphaBlendEnable:
      if (value > 1) return false;
      break;
    case D3DRenderState::kFillMode:
      if (value != d3d::kFillSolid) return false;
      break;
    case D3DRenderState::kShadeMode:
      if (value != d3d::kShadeGouraud) return false;
      break;
    case D3DRenderState::kSrcBlend:
    case D3DRenderState::kDestBlend:
      if (value < d3d::kBlendZero || value > d3d::kBlendInvDestColor || value == 7 || value == 8) return false;
      break;
    case D3DRenderState::kCullMode:
      if (value < d3d::kCullNone || value > d3d::kCullCcw) return false;
      break;
    case D3DRenderState::kZFunc:
      if (value != d3d::kCmpLessEqual) return false;
      break;
    case D3DRenderState::kZBias:
      if (value > d3d::kMaxZBias) return false;
      break;
    default:
      return false;
  }
  render_states_[static_cast<std::uint32_t>(state)] = value;
  return true;
}

bool D3DDevice::GetRenderState(D3DRenderState state, std::uint32_t& value) const {
  const auto i = static_cast<std::uint32_t>(state);
  switch (state) {
    case D3DRenderState::kTexturePerspective:
    case D3DRenderState::kZEnable:
    case D3DRenderState::kFillMode:
    case D3DRenderState::kShadeMode:
    case D3DRenderState::kZWriteEnable:
    case D3DRenderState::kSrcBlend:
    case D3DRenderState::kDestBlend:
    case D3DRenderState::kCullMode:
    case D3DRenderState::kZFunc:
    case D3DRenderState::kDitherEnable:
    case D3DRenderState::kAlphaBlendEnable:
    case D3DRenderState::kZBias:
      value = render_states_[i];
      return true;
  }
  return false;
}

bool D3DDevice::SetTextureStageState(std::uint32_t stage, D3DTextureStageState state, std::uint32_t value) {
  if (stage != 0) return false;
  switch (state) {
    case D3DTextureStageState::kMagFilter:
    case D3DTextureStageState::kMinFilter:
      if (value != d3d::kFilterPoint && value != d3d::kFilterLinear) return false;
      (state == D3DTextureStageState::kMagFilter ? mag_filter_ : min_filter_) = value;
      return true;
    case D3DTextureStageState::kMipFilter:
      // Textures have no mip levels, so every mip filter samples the one level.
      if (value < 1 || value > 3) return false;
      mip_filter_ = value;
      return true;
  }
  return false;
}

bool D3DDevice::GetTextureStageState(std::uint32_t stage, D3DTextureStageState state, std::uint32_t& value) const {
  if (stage != 0) return false;
  switch (state) {
    case D3DTextureStageState::kMagFilter:
      value = mag_filter_;
      return true;
    case D3DTextureStageState::kMinFilter:
      value = min_filter_;
      return true;
    case D3DTextureStageState::kMipFilter:
      value = mip_filter_;
      return true;
  }
  return false;
}

bool D3DDevice::SetLightState(D3DLightState state, std::uint32_t value) {
  switch (state) {
    case D3DLightState::kMaterial:
      // The handle isn't checked here. It is looked up at each draw, so it may be set before the
      // material is registered.
      material_handle_ = value;
      return true;
    case D3DLightState::kAmbient:
      ambient_ = value;
      return true;
  }
  return false;
}


bool D3DDevice::SetTransform(D3DTransformState state, const D3DMatrix& matrix) {
  switch (state) {
    case D3DTransformState::kWorld:
      world_ = matrix;
      return true;
    case D3DTransformState::kView:
      view_ = matrix;
      return true;
    case D3DTransformState::kProjection:
      projection_ = matrix;
      return true;
  }
  return false;
}

bool D3DDevice::GetTransform(D3DTransformState state, D3DMatrix& out) const {
  switch (state) {
    case D3DTransformState::kWorld:
      out = world_;
      return true;
    case D3DTransformState::kView:
      out = view_;
      return true;
    case D3DTransformState::kProjection:
      out = projection_;
      return true;
  }
  return false;
}

// Builds the smaller levels of a 565 image, halving each side down to 1 x 1 by averaging blocks of
// up to 2 x 2 pixels. The levels point into *pixels, so that vector must stay alive and unresized
// while they are used. A base that can't be used, or one that is already 1 x 1, leaves both
// outputs empty.
void MakeMipLevels565(const TextureImage& base, std::vector<std::uint16_t>* pixels, std::vector<TextureImage>* levels) {
  pixels->clear();
  levels->clear();
  if (!base.pixels || base.format != RasterFormat::kRgb565 || base.width <= 0 || base.height <= 0) return;
  std::vector<std::pair<int, int>> sizes;
  std::size_t words = 0;
  // All sizes are worked out first so that the storage is allocated once; growing it later would
  // break the pointers already put in levels. A 5 x 2 base gives 2 x 1 and 1 x 1, three words in
  // all.
  for (int w = base.width, h = base.height; w > 1 || h > 1;) {
    w = std::max(1, w / 2), h = std::max(1, h / 2);
    sizes.emplace_back(w, h);
    words += static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
  }
  pixels->resize(words);
  const auto* from = static_cast<const std::uint16_t*>(base.pixels);
  int from_w = base.width, from_h = base.height, from_pitch = base.pitch / 2;
  std::size_t at = 0;
  for (const auto& [w, h] : sizes) {
    std::uint16_t* to = pixels->data() + at;
    // A side that is already 1 is read singly, so the block shrinks to 2 x 1 or 1 x 2 and n
    // follows it. With an odd side the last column or row is left out: a width of 5 gives two
    // columns made from source columns 0 to 3.
    const int sx = from_w > 1 ? 2 : 1, sy = from_h > 1 ? 2 : 1;
    const unsigned n = static_cast<unsigned>(sx * sy), half = n / 2;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        unsigned r = 0, g = 0, b = 0;
        for (int dy = 0; dy < sy; ++dy)
          for (int dx = 0; dx < sx; ++dx) {
            const unsigned c = from[static_cast<std::ptrdiff_t>(y * sy + dy) * from_pitch + x * sx + dx];
            r += c >> 11, g += (c >> 5) & 63, b += c & 31;
          }
        // Each channel is averaged apart, rounding to nearest by adding half of n. Four reds of
        // 31, 31, 30 and 30 sum to 122, and (122 + 2) / 4 gives 31, where plain division would
        // give 30.
        to[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)] =
            static_cast<std::uint16_t>(((r + half) / n) << 11 | ((g + half) / n) << 5 | ((b + half) / n));
      }
    levels->push_back(TextureImage{to, w, h, w * 2, RasterFormat::kRgb565});
    from = to, from_w = w, from_h = h, from_pitch = w;
    at += static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
  }
}

// A null image switches texturing off. Otherwise the descriptions are copied but not the pixels,
// which must stay valid until the texture is replaced or removed. A refused image leaves the
// current texture as it was.
bool D3DDevice::SetTexture(std::uint32_t stage, const TextureImage* image) {
  if (stage != 0) return false;
  if (!image) {
    has_texture_ = false;
    texture_ = {};
    texture_levels_.clear();
    return true;
  }
  if (!image->pixels || image->width <= 0 || image->height <= 0 || image->width > 8192 || image->height > 8192)
    return false;
  if (image->format != RasterFormat::kRgb565 && image->format != RasterFormat::kArgb4444 &&
      image->format != RasterFormat::kArgb8888)
    return false;
  if (image->pitch < static_cast<int>(image->width * RasterBytes(image->format))) return false;
  texture_ = *image;
  texture_levels_.clear();
  // Levels are taken while each halves the one before; the rest are ignored.
  int w = image->width, h = image->height;
  for (int i = 0; image->levels && i < image->level_count && (w > 1 || h > 1); ++i) {
    const TextureImage& l = image->levels[i];
    // For an 8 x 4 image the levels must be 4 x 2, 2 x 1 and 1 x 1, in the base's format. The
    // first one that doesn't fit ends the chain without failing the call.
    w = std::max(1, w / 2), h = std::max(1, h / 2);
    if (!l.pixels || l.width != w || l.height != h || l.format != image->format ||
        l.pitch < static_cast<int>(w * RasterBytes(l.format)))
      break;
    texture_levels_.push_back(l);
  }
  // The accepted levels now sit in texture_levels_, so the pointer to the caller's array is
  // dropped and that array needn't outlive the call.
  texture_.levels = nullptr;
  texture_.level_count = 0;
  has_texture_ = true;
  return true;
}

bool D3DDevice::AddViewport(D3DViewport* viewport) {
  if (!viewport) return false;
  if (viewport->device_ == this) return true;
  if (viewport->device_) return false;
  viewport->device_ = this;
  viewports_.push_back(viewport);
  return true;
}

bool D3DDevice::DeleteViewport(D3DViewport* viewport) {
  if (!viewport || viewport->device_ != this) return false;
  ForgetViewport(viewport);
  viewport->device_ = nullptr;
  return true;
}

// Removes the viewport from the device's side only; DeleteViewport clears the back pointer itself,
// and the viewport's destructor has no need to. If it was the current one, draws fail until
// another is made current.
void D3DDevice::ForgetViewport(D3DViewport* viewport) {
  viewports_.erase(std::remove(viewports_.begin(), viewports_.end(), viewport), viewports_.end());
  if (current_viewport_ == viewport) current_viewport_ = nullptr;
}

bool D3DDevice::SetCurrentViewport(D3DViewport* viewport) {
  if (!viewport || viewport->device_ != this || !viewport->set_) return false;
  current_viewport_ = viewport;
  return true;
}

// A handle is the slot index plus one, which keeps 0 free to mean no material. Empty slots are
// filled before the list grows, so a released handle can later be given to another material.
std::uint32_t D3DDevice::RegisterMaterial(D3DMaterialObject* material) {
  for (std::size_t i = 0; i < materials_.size(); ++i)
    if (!materials_[i]) {
      materials_[i] = material;
      return static_cast<std::uint32_t>(i + 1);
    }
  materials_.push_back(material);
  return static_cast<std::uint32_t>(materials_.size());
}

void D3DDevice::ForgetMaterial(std::uint32_t handle) {
  // The slot is emptied rather than erased, since erasing would shift the later materials and
  // change their handles.
  if (handle >= 1 && handle <= materials_.size()) materials_[handle - 1] = nullptr;
}

bool D3DDevice::BeginScene() {
  if (in_scene_) return false;
  in_scene_ = true;
  return true;
}

bool D3DDevice::EndScene() {
  if (!in_scene_) return false;
  in_scene_ = false;
  return true;
}

// Replaces the scissor list. An empty list, or null rects, still leaves the scissor on, so nothing
// is drawn until ClearScissorRects turns it off. Clears take no notice of it.
void D3DDevice::SetScissorRects(const Rect* rects, std::size_t count) {
  scissor_on_ = true;
  scissor_.assign(rects, rects + (rects ? count : 0));
}

void D3DDevice::ClearScissorRects() {
  scissor_on_ = false;
  scissor_.clear();
}

namespace {

Rect ViewportRect(const D3DViewport2& v) {
  return Rect{static_cast<std::int32_t>(v.x), static_cast<std::int32_t>(v.y), static_cast<std::int32_t>(v.x + v.width),
              static_cast<std::int32_t>(v.y + v.height)};
}

// Keeps the top 5, 6 and 5 bits of red, green and blue and drops the rest without rounding; alpha
// is lost. For example 0xFFFF8040 becomes 0xFC08: red 31, green 32, blue 8.
std::uint16_t To565(std::uint32_t argb) {
  return static_cast<std::uint16_t>(((argb >> 8) & 0xF800) | ((argb >> 5) & 0x07E0) | ((argb >> 3) & 0x001F));
}

// Fills count values of size bytes (2 or 4) from p, eight bytes at a time
// where it can.
void FillRow(std::uint8_t* p, int size, int count, std::uint32_t value) {
  // Repeats the value across 64 bits, so 0x1234 at size 2 becomes 0x1234123412341234. The mask is
  // needed because higher bits of value would spill into the neighbouring copies. As the copies
  // are alike, any 2 or 4 byte step leaves the pattern in phase.
  std::uint64_t pattern = size == 2 ? (value & 0xFFFFu) * 0x0001000100010001ull : value * 0x0000000100000001ull;
  std::size_t bytes = static_cast<std::size_t>(count) * size;
  // Step to an eight-byte boundary; the pattern turns with the start.
  while (bytes >= static_cast<std::size_t>(size) && reinterpret_cast<std::uintptr_t>(p) % 8 != 0) {
    std::memcpy(p, &pattern, size);
    p += size;
    bytes -= size;
  }
  // Five 2-byte values starting 6 bytes past a boundary take one single step above, then one
  // 8-byte copy here, and leave nothing for the last loop.
  for (; bytes >= 8; bytes -= 8, p += 8) std::memcpy(p, &pattern, 8);
  for (; bytes >= static_cast<std::size_t>(size); bytes -= size, p += size) std::memcpy(p, &pattern, size);
}

}  // namespace

bool D3DDevice::ClearRects(const D3DViewport& viewport, const Rect* rects, std::size_t count, std::uint32_t flags,
                           std::uint32_t color, float z) {
  // Only the colour and depth flags are accepted; any other bit fails the whole call before a
  // pixel is touched.
  if ((flags & ~(d3d::kClearTarget | d3d::kClearZBuffer)) != 0) return false;
  if (!has_target_) return false;
  if ((flags & d3d::kClearZBuffer) && !has_depth_) return false;
  const Rect limit = RectIntersection(ViewportRect(viewport.desc_), Rect{0, 0, target_.width, target_.height});
  // A depth that isn't finite counts as 1, and the rest is held to 0 .. 1. On a 16-bit buffer 0.5
  // becomes 32767.5, which lround takes to 32768.
  const float zc = std::clamp(std::isfinite(z) ? z : 1.0f, 0.0f, 1.0f);
  const auto z16 = static_cast<std::uint16_t>(std::lround(zc * 65535.0f));
  for (std::size_t i = 0; i < count; ++i) {
    const Rect r = RectIntersection(rects[i], limit);
    if (RectIsEmpty(r)) continue;
    for (int y = r.top; y < r.bottom; ++y) {
      if (flags & d3d::kClearTarget) {
        std::uint8_t* row = static_cast<std::uint8_t*>(target_.pixels) + static_cast<std::ptrdiff_t>(y) * target_.pitch;
        if (target_.format == RasterFormat::kRgb565) {
          FillRow(row + 2 * r.left, 2, r.right - r.left, To565(color));
        } else {
          // The top byte is set whatever the caller's alpha is.
          FillRow(row + 4 * r.left, 4, r.right - r.left, color | 0xFF000000u);
        }
      }
      if (flags & d3d::kClearZBuffer) {
        std::uint8_t* row = static_cast<std::uint8_t*>(depth_.pixels) + static_cast<std::ptrdiff_t>(y) * depth_.pitch;
        if (depth_.format == DepthFormat::kZ16) {
          FillRow(row + 2 * r.left, 2, r.right - r.left, z16);
        } else {
          std::uint32_t bits;
          std::memcpy(&bits, &zc, 4);
          FillRow(row + 4 * r.left, 4, r.right - r.left, bits);
        }
      }
    }
  }
  return true;
}

namespace {

// The inverse transpose of the upper 3 x 3 of m, which carries normals; the
// upper 3 x 3 itself when it cannot be inverted.
void NormalMatrix(const D3DMatrix& w, float out[9]) {
  const float a = w.m[0], b = w.m[1], c = w.m[2], d = w.m[4], e = w.m[5], f = w.m[6], g = w.m[8], h = w.m[9],
              i = w.m[10];
  const float A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
  const float D = -(b * i - c * h), E = a * i - c * g, F = -(a * h - b * g);
  const float G = b * f - c * e, H = -(a * f - c * d), I = a * e - b * d;
  const float det = a * A + b * B + c * C;
  if (det == 0 || !std::isfinite(det)) {
    const float m[9] = {a, b, c, d, e, f, g, h, i};
    std::memcpy(out, m, sizeof m);
    return;
  }
  // Row-vector normal n' = n * N with N = (M^-1)^T = cofactors / det; the
  // scale drops out in the renormalisation but the sign must stay (a
  // mirroring matrix would turn the normals inward).
  const float s = det < 0 ? -1.0f : 1.0f;
  const float n[9] = {s * A, s * B, s * C, s * D, s * E, s * F, s * G, s * H, s * I};
  std::memcpy(out, n, sizeof n);
}

// Blends two clip-space vertices, t = 0 giving a and t = 1 giving b. It works before the division
// by w, where texture coordinates and colours vary linearly along an edge.
ClipVertex Lerp(const ClipVertex& a, const ClipVertex& b, float t) {
  auto l = [t](float x, float y) { return x + (y - x) * t; };
  return ClipVertex{l(a.x, b.x), l(a.y, b.y), l(a.z, b.z), l(a.w, b.w), l(a.u, b.u),
                    l(a.v, b.v), l(a.r, b.r), l(a.g, b.g), l(a.b, b.b), l(a.a, b.a)};
}

}  // namespace

// Runs in three stages: checks, setup of the raster state, lights and matrices, then a loop that
// places, lights, clips and draws each triangle. A false return means nothing was drawn. Each
// stream must hold vertex_count entries at its stride; they are read with memcpy, so they needn't
// be aligned.
bool D3DDevice::DrawIndexedPrimitiveStrided(D3DPrimitiveType type, std::uint32_t fvf, const D3DStridedData& data,
                                            std::uint32_t vertex_count, const std::uint16_t* indices,
                                            std::uint32_t index_count, std::uint32_t flags) {
  if (!in_scene_ || !has_target_ || !current_viewport_ || !current_viewport_->set_) return false;
  if (type != D3DPrimitiveType::kTriangleList || fvf != d3d::kFvfXyzNormalTex1 || flags != 0) return false;
  if (!data.position.data || !data.normal.data || !data.texCoord.data) return false;
  if (index_count % 3 != 0 || (index_count > 0 && !indices)) return false;
  // Indices are checked as a whole before any drawing, because place and light use them on the
  // streams and work arrays without a further check.
  for (std::uint32_t i = 0; i < index_count; ++i)
    if (indices[i] >= vertex_count) return false;
  if (index_count == 0) return true;

  Impl& m = *impl_;
  const D3DViewport2& vp = current_viewport_->desc_;

  // Where pixels may go: the scissor list, cut to the viewport and the target.
  raster::State& st = m.state;
  st.clip.clear();
  const Rect limit = RectIntersection(ViewportRect(vp), Rect{0, 0, target_.width, target_.height});
  if (scissor_on_) {
    for (const Rect& r : scissor_) {
      const Rect c = RectIntersection(r, limit);
      if (!RectIsEmpty(c)) st.clip.push_back(c);
    }
  } else if (!RectIsEmpty(limit)) {
    st.clip.push_back(limit);
  }

  st.pixels = static_cast<std::uint8_t*>(target_.pixels);
  st.pitch = target_.pitch;
  st.target = target_.format == RasterFormat::kRgb565 ? raster::TargetKind::k565 : raster::TargetKind::kX8888;
  const auto rs = [this](D3DRenderState s) { return render_states_[static_cast<std::uint32_t>(s)]; };
  const std::uint32_t bias = rs(D3DRenderState::kZBias);
  if (has_depth_ && rs(D3DRenderState::kZEnable)) {
    st.depth = static_cast<std::uint8_t*>(depth_.pixels);
    st.depth_pitch = depth_.pitch;
    st.depth_kind = depth_.format == DepthFormat::kZ16 ? raster::DepthKind::kZ16 : raster::DepthKind::kZ32F;
    // The bias is counted in steps that depend on the depth format: a bias of 2 is 2 / 65535 in a
    // 16-bit buffer and 2^-18 in a float one.
    st.depth_bias = static_cast<float>(bias * (depth_.format == DepthFormat::kZ16 ? kZBiasStep16 : kZBiasStep32));
  } else {
    st.depth = nullptr;
    st.depth_kind = raster::DepthKind::kNone;
    st.depth_bias = 0;
  }
  st.depth_write = rs(D3DRenderState::kZWriteEnable) != 0;
  if (has_texture_) {
    st.tex = texture_.format == RasterFormat::kRgb565     ? raster::TexKind::k565
             : texture_.format == RasterFormat::kArgb4444 ? raster::TexKind::k4444
                                                          : raster::TexKind::k8888;
    st.tex_pixels = static_cast<const std::uint8_t*>(texture_.pixels);
    st.tex_width = texture_.width;
    st.tex_height = texture_.height;
    st.tex_pitch = texture_.pitch;
    // The level list lives in Impl because the raster state keeps only a pointer to it, which must
    // hold until the last triangle is drawn.
    m.levels.resize(texture_levels_.size());
    for (std::size_t i = 0; i < texture_levels_.size(); ++i)
      m.levels[i] = {static_cast<const std::uint8_t*>(texture_levels_[i].pixels), texture_levels_[i].width,
                     texture_levels_[i].height, texture_levels_[i].pitch};
    st.tex_levels = m.levels.data();
    st.tex_level_count = static_cast<int>(m.levels.size());
  } else {
    st.tex = raster::TexKind::kNone;
    st.tex_levels = nullptr;
    st.tex_level_count = 0;
  }
  st.mag_linear = mag_filter_ == d3d::kFilterLinear;
  st.min_linear = min_filter_ == d3d::kFilterLinear;
  st.blend = rs(D3DRenderState::kAlphaBlendEnable) != 0;
  st.src_blend = rs(D3DRenderState::kSrcBlend);
  st.dest_blend = rs(D3DRenderState::kDestBlend);
  st.dither = rs(D3DRenderState::kDitherEnable) != 0 && st.target == raster::TargetKind::k565;
  st.vector = vector_spans_;
  const std::uint32_t cull = rs(D3DRenderState::kCullMode);

  // Material: an unset or released handle lights as white.
  D3DMaterial mat;
  mat.diffuse = mat.ambient = D3DColorValue{1, 1, 1, 1};
  if (material_handle_ >= 1 && material_handle_ <= materials_.size() && materials_[material_handle_ - 1])
    mat = materials_[material_handle_ - 1]->material_;

  // Lights of the current viewport, in world space.
  std::vector<LightPrep> lights;
  for (const D3DLightObject* lo : current_viewport_->lights_) {
    if (!lo->set_ || !(lo->light_.flags & d3d::kLightActive)) continue;
    const D3DLight2& l = lo->light_;
    LightPrep p{};
    p.type = l.type;
    p.cr = l.color.r * mat.diffuse.r;
    p.cg = l.color.g * mat.diffuse.g;
    p.cb = l.color.b * mat.diffuse.b;
    p.px = l.position.x;
    p.py = l.position.y;
    p.pz = l.position.z;
    const float len = std::sqrt(
        Dot3(l.direction.x, l.direction.y, l.direction.z, l.direction.x, l.direction.y, l.direction.z));
    if (l.type != D3DLightType::kPoint) {
      if (!(len > 0)) continue;  // no direction, no light
      // Normalises the direction and, for a directional light, also reverses it, so that a plain
      // dot product with the normal is positive on lit surfaces.
      const float s = l.type == D3DLightType::kDirectional ? -1.0f / len : 1.0f / len;
      p.lx = l.direction.x * s;
      p.ly = l.direction.y * s;
      p.lz = l.direction.z * s;
    }
    // A point or spot light without a positive range reaches nothing, and its range is a divisor
    // in the attenuation below.
    if (l.type != D3DLightType::kDirectional && !(l.range > 0)) continue;
    p.range = l.range;
    p.att0 = l.attenuation0;
    p.att1 = l.attenuation1;
    p.att2 = l.attenuation2;
    // The light gives theta and phi as full cone angles, so half of each is the angle from the
    // axis. Cosines let the vertex loop compare dot products directly.
    p.cos_inner = std::cos(l.theta * 0.5f);
    p.cos_outer = std::cos(l.phi * 0.5f);
    p.falloff = l.falloff;
    lights.push_back(p);
  }
  const float amb_r = ((ambient_ >> 16) & 0xFF) / 255.0f, amb_g = ((ambient_ >> 8) & 0xFF) / 255.0f,
              amb_b = (ambient_ & 0xFF) / 255.0f;
  // The light that reaches a vertex whatever its normal: the material's own glow plus the ambient
  // colour it reflects. Alpha comes from the diffuse colour alone and is the same for all
  // vertices.
  const float base_r = mat.emissive.r + amb_r * mat.ambient.r;
  const float base_g = mat.emissive.g + amb_g * mat.ambient.g;
  const float base_b = mat.emissive.b + amb_b * mat.ambient.b;
  const float alpha = std::clamp(mat.diffuse.a, 0.0f, 1.0f) * 255.0f;

  const D3DMatrix wvp = MatrixMultiply(MatrixMultiply(world_, view_), projection_);
  float nm[9];
  NormalMatrix(world_, nm);

  // Clip planes: near, far, the guard band, w > 0, then the visible sides.
  const float cx0 = vp.clipX, cx1 = vp.clipX + vp.clipWidth;
  const float cy1 = vp.clipY, cy0 = vp.clipY - vp.clipHeight;
  // With clipX -1 and clipWidth 2, gx is 8, so the guard planes keep x between -9w and 9w while
  // the visible sides lie at -w and w. Triangles that cross only a visible side skip clipping and
  // are cut by the rasteriser's clip list.
  const float gx = vp.clipWidth * kGuard, gy = vp.clipHeight * kGuard;
  // Row k must match bit 1 << k of PlaneBit, since place builds its codes from the row index.
  const float planes[kPlaneCount][4] = {{0, 0, 1, 0},         {0, 0, -1, 1},        {1, 0, 0, -(cx0 - gx)},
                                        {-1, 0, 0, cx1 + gx}, {0, -1, 0, cy1 + gy}, {0, 1, 0, -(cy0 - gy)},
                                        {0, 0, 0, 1},         {1, 0, 0, -cx0},      {-1, 0, 0, cx1},
                                        {0, -1, 0, cy1},      {0, 1, 0, -cy0}};
  std::memcpy(m.planes, planes, sizeof planes);
  auto plane_dist = [&m](const ClipVertex& v, int i) {
    const float* p = m.planes[i];
    // Asks for w of at least a millionth instead of just above zero, which bounds the 1 / w taken
    // in project.
    if (i == 6) return v.w - 1e-6f;
    return p[0] * v.x + p[1] * v.y + p[2] * v.z + p[3] * v.w;
  };

  // The arrays only grow. Filling stamp and lit with 0 marks all vertices as not yet placed or
  // lit, because generation is never 0 once the step below has run.
  if (m.verts.size() < vertex_count) {
    m.verts.resize(vertex_count);
    m.screen.resize(vertex_count);
    m.codes.resize(vertex_count);
    m.stamp.assign(vertex_count, 0);
    m.lit.assign(vertex_count, 0);
  }
  // A new number makes all earlier stamps stale at once. When the counter wraps, old stamps could
  // match again, so they are wiped and counting restarts at 1.
  if (++m.generation == 0) {
    std::fill(m.stamp.begin(), m.stamp.end(), 0);
    std::fill(m.lit.begin(), m.lit.end(), 0);
    m.generation = 1;
  }

  // Maps the clip volume onto the viewport. With x 100, width 640, clipX -1 and clipWidth 2, sx is
  // 320 and ox is 420, so x / w of -1 lands on 100 and 1 on 740. The y scale is negative because
  // clip space points up and the screen down, which puts clipY at the top edge.
  const float sx = vp.width / vp.clipWidth, ox = vp.x - vp.clipX * sx;
  const float sy = -(vp.height / vp.clipHeight), oy = vp.y + vp.clipY * (vp.height / vp.clipHeight);
  const float zs = vp.maxZ - vp.minZ, zo = vp.minZ;
  auto project = [&](const ClipVertex& c) {
    const float rhw = 1.0f / c.w;
    return raster::ScreenVertex{
        ox + c.x * rhw * sx, oy + c.y * rhw * sy, zo + c.z * rhw * zs, rhw, c.u, c.v, c.r, c.g, c.b, c.a};
  };
  const auto* pos_base = static_cast<const std::uint8_t*>(data.position.data);
  const auto* nrm_base = static_cast<const std::uint8_t*>(data.normal.data);
  const auto* tex_base = static_cast<const std::uint8_t*>(data.texCoord.data);
  // A vertex is placed (transformed, coded, projected) when a triangle uses
  // it, and lit only when a triangle using it may reach the scissor.
  auto place = [&](std::uint32_t i) {
    float p[3], t[2];
    std::memcpy(p, pos_base + static_cast<std::size_t>(i) * data.position.stride, sizeof p);
    std::memcpy(t, tex_base + static_cast<std::size_t>(i) * data.texCoord.stride, sizeof t);
    const float* w = wvp.m;
    ClipVertex& cv = m.verts[i];
    cv.x = p[0] * w[0] + p[1] * w[4] + p[2] * w[8] + w[12];
    cv.y = p[0] * w[1] + p[1] * w[5] + p[2] * w[9] + w[13];
    cv.z = p[0] * w[2] + p[1] * w[6] + p[2] * w[10] + w[14];
    cv.w = p[0] * w[3] + p[1] * w[7] + p[2] * w[11] + w[15];
    cv.u = t[0];
    cv.v = t[1];
    unsigned code = 0;
    for (int k = 0; k < kPlaneCount; ++k)
      if (plane_dist(cv, k) < 0) code |= 1u << k;
    m.codes[i] = code;
    // Projection waits until the vertex is known to be inside the clip planes, as w could
    // otherwise be zero or negative. The colours copied here are leftovers until light fills them
    // in.
    if ((code & kClipPlanes) == 0) m.screen[i] = project(cv);
    m.stamp[i] = m.generation;
  };
  // Works out a vertex colour in world space from position and normal, and stores it in both the
  // clip-space and the screen vertex. Place must have run first for this index, since it may
  // rewrite the screen vertex.
  auto light = [&](std::uint32_t i) {
    float p[3], n[3];
    std::memcpy(p, pos_base + static_cast<std::size_t>(i) * data.position.stride, sizeof p);
    std::memcpy(n, nrm_base + static_cast<std::size_t>(i) * data.normal.stride, sizeof n);
    ClipVertex& cv = m.verts[i];
    float r = base_r, g = base_g, b = base_b;
    if (!lights.empty()) {
      const float* wm = world_.m;
      const float wx = p[0] * wm[0] + p[1] * wm[4] + p[2] * wm[8] + wm[12];
      const float wy = p[0] * wm[1] + p[1] * wm[5] + p[2] * wm[9] + wm[13];
      const float wz = p[0] * wm[2] + p[1] * wm[6] + p[2] * wm[10] + wm[14];
      float nx = n[0] * nm[0] + n[1] * nm[3] + n[2] * nm[6];
      float ny = n[0] * nm[1] + n[1] * nm[4] + n[2] * nm[7];
      float nz = n[0] * nm[2] + n[1] * nm[5] + n[2] * nm[8];
      const float len = std::sqrt(Dot3(nx, ny, nz, nx, ny, nz));
      // A zero normal is left as it is; its dot products are then 0 and the vertex gets only the
      // base colour.
      if (len > 0) {
        nx /= len;
        ny /= len;
        nz /= len;
      }
      for (const LightPrep& l : lights) {
        if (l.type == D3DLightType::kDirectional) {
          const float ndl = Dot3(nx, ny, nz, l.lx, l.ly, l.lz);
          if (ndl > 0) {
            r += ndl * l.cr;
            g += ndl * l.cg;
            b += ndl * l.cb;
          }
          continue;
        }
        float dx = l.px - wx, dy = l.py - wy, dz = l.pz - wz;
        const float dist = std::sqrt(Dot3(dx, dy, dz, dx, dy, dz));
        if (dist > l.range || !(dist > 0)) continue;
        dx /= dist;
        dy /= dist;
        dz /= dist;
        const float ndl = Dot3(nx, ny, nz, dx, dy, dz);
        if (ndl <= 0) continue;
        // Nearness to the light, 1 at its position and 0 at the edge of its range, not the
        // distance itself. With range 10, distance 4 and attenuations 0, 1, 1, dn is 0.6 and f is
        // 0.6 + 0.36 = 0.96.
        const float dn = (l.range - dist) / l.range;
        float f = std::max(0.0f, l.att0 + l.att1 * dn + l.att2 * dn * dn);
        if (l.type == D3DLightType::kSpot) {
          // The cosine of the angle between the spot's axis and the line from light to vertex.
          // Outside the outer cone there is no light, inside the inner cone full light, and
          // between them a ramp: with cosines 0.5 and 0.9, a rho of 0.7 and falloff 1 give half.
          // The ramp runs only when outer < rho < inner, so its divisor is positive.
          const float rho = -Dot3(dx, dy, dz, l.lx, l.ly, l.lz);
          if (rho <= l.cos_outer) continue;
          if (rho < l.cos_inner) f *= std::pow((rho - l.cos_outer) / (l.cos_inner - l.cos_outer), l.falloff);
        }
        r += f * ndl * l.cr;
        g += f * ndl * l.cg;
        b += f * ndl * l.cb;
      }
    }
    // Clamped once after all lights are summed, so overlapping lights saturate at full brightness.
    cv.r = std::clamp(r, 0.0f, 1.0f) * 255.0f;
    cv.g = std::clamp(g, 0.0f, 1.0f) * 255.0f;
    cv.b = std::clamp(b, 0.0f, 1.0f) * 255.0f;
    cv.a = alpha;
    raster::ScreenVertex& sv = m.screen[i];
    sv.r = cv.r, sv.g = cv.g, sv.b = cv.b, sv.a = cv.a;
    m.lit[i] = m.generation;
  };
  auto lit = [&](std::uint32_t i) {
    if (m.lit[i] != m.generation) light(i);
  };
  // The pixels a triangle inside the clip planes may touch, as the
  // rasteriser bounds them; none in the scissor, nothing to light or draw.
  auto misses_scissor = [&](const raster::ScreenVertex& a, const raster::ScreenVertex& b,
                            const raster::ScreenVertex& c) {
    if (!scissor_on_) return false;
    // Rows run from ceil(lo_y) up to but not including ceil(hi_y), so y from 10.2 to 12.5 covers
    // rows 11 and 12. The guard planes bound the coordinates to a few viewport sizes, which keeps
    // the casts within range.
    const float lo_x = std::min({a.x, b.x, c.x}), hi_x = std::max({a.x, b.x, c.x});
    const float lo_y = std::min({a.y, b.y, c.y}), hi_y = std::max({a.y, b.y, c.y});
    const Rect bounds{static_cast<std::int32_t>(std::floor(lo_x)), static_cast<std::int32_t>(std::ceil(lo_y)),
                      static_cast<std::int32_t>(std::ceil(hi_x)) + 1, static_cast<std::int32_t>(std::ceil(hi_y))};
    for (const Rect& r : st.clip)
      if (!RectIsEmpty(RectIntersection(bounds, r))) return false;
    return true;
  };

  auto draw = [&](const raster::ScreenVertex& a, const raster::ScreenVertex& b, const raster::ScreenVertex& c) {
    // Twice the signed area. The corners (0, 0), (10, 0), (0, 10) give 100, clockwise on screen,
    // so they are drawn under the default kCullCcw and dropped under kCullCw. A zero area is
    // dropped in every cull mode.
    const float area = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
    // Screen y runs down, so a positive area is clockwise on screen.
    if (area == 0 || (cull == d3d::kCullCcw && area < 0) || (cull == d3d::kCullCw && area > 0)) {
      ++stats_.culled;
      return;
    }
    ++stats_.drawn;
    raster::DrawTriangle(st, a, b, c);
  };

  for (std::uint32_t t = 0; t < index_count; t += 3) {
    ++stats_.submitted;
    const std::uint32_t i0 = indices[t], i1 = indices[t + 1], i2 = indices[t + 2];
    for (std::uint32_t i : {i0, i1, i2})
      if (m.stamp[i] != m.generation) place(i);
    const unsigned c0 = m.codes[i0], c1 = m.codes[i1], c2 = m.codes[i2];
    // A bit shared by all three codes means the whole triangle lies beyond one plane. This test
    // includes the visible sides, so triangles inside the guard band but off the viewport end
    // here, before any lighting.
    if (c0 & c1 & c2) {
      ++stats_.rejected;
      continue;
    }
    if (((c0 | c1 | c2) & kClipPlanes) == 0) {
      const raster::ScreenVertex &a = m.screen[i0], &b = m.screen[i1], &c = m.screen[i2];
      if (misses_scissor(a, b, c)) {
        ++stats_.scissored;
        continue;
      }
      lit(i0), lit(i1), lit(i2);
      draw(a, b, c);
      continue;
    }
    // Lighting must come before the copies below, because Lerp blends the corner colours for new
    // vertices. The scissor test is skipped on this path since a corner outside the clip planes
    // has no screen position.
    lit(i0), lit(i1), lit(i2);
    // Clip the polygon against each plane a vertex lies beyond.
    ClipVertex poly[2][16];
    int count = 3;
    poly[0][0] = m.verts[i0];
    poly[0][1] = m.verts[i1];
    poly[0][2] = m.verts[i2];
    int cur = 0;
    const unsigned clip_mask = (c0 | c1 | c2) & kClipPlanes;
    for (int k = 0; k < 7 && count >= 3; ++k) {
      if (!(clip_mask & (1u << k))) continue;
      int out = 0;
      for (int j = 0; j < count; ++j) {
        const ClipVertex& a = poly[cur][j];
        const ClipVertex& b = poly[cur][(j + 1) % count];
        const float da = plane_dist(a, k), db = plane_dist(b, k);
        if (da >= 0) poly[cur ^ 1][out++] = a;
        // The edge crosses the plane when its ends lie on different sides. With da 3 and db -1, t
        // is 0.75, the point where the distance is zero; the differing signs keep da - db from
        // being zero.
        if ((da >= 0) != (db >= 0) && out < 16) poly[cur ^ 1][out++] = Lerp(a, b, da / (da - db));
      }
      count = out;
      cur ^= 1;
    }
    if (count < 3) {
      ++stats_.rejected;
      continue;
    }
    raster::ScreenVertex s[16];
    for (int j = 0; j < count; ++j) s[j] = project(poly[cur][j]);
    // Splits the convex polygon into a fan around its first vertex, so 5 vertices give 3
    // triangles. Clipping keeps the vertex order, so culling still judges the original winding.
    // Each piece counts in stats_ as drawn or culled, so those counts can exceed the submitted
    // one.
    for (int j = 1; j + 1 < count; ++j) draw(s[0], s[j], s[j + 1]);
  }
  return true;
}

}  // namespace plat
