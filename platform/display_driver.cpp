// The software display's driver: its capabilities, memory figures and modes,
// the window it presents in, and the 3D device it reports.
#include <cstring>

#include "platform/backend.h"
#include "platform/display.h"
#include "platform/display_device.h"

namespace plat {

namespace {

// In bytes: 64 shifted left by 20 is 67108864, or 64 MiB. GetCaps and GetAvailableVidMem both
// report this figure as total and as free, so it does not shrink as surfaces are made.
constexpr std::uint32_t kVideoMemory = 64u << 20;
constexpr std::uint8_t kDeviceGuid[16] = {0x45, 0x53, 0x54, 0x41, 0x33, 0x44, 0x01, 0x00,
                                          0x53, 0x4F, 0x46, 0x54, 0x44, 0x45, 0x56, 0x31};
// Each size is offered at 16 and 32 bits, which makes ten modes. SetDisplayMode accepts nothing
// outside that list, so a size added here becomes selectable at once.
constexpr int kModeSizes[][2] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 1024}, {1600, 1200}};

struct Desktop {
  int width = 1024, height = 768, bits = 16;
};
// One record for the whole process, built on first use. SetDesktopMode overwrites it and
// GetDisplayMode reads it; until then the desktop counts as 1024 by 768 at 16 bits.
Desktop& TheDesktop() {
  static Desktop d;
  return d;
}

// A depth other than 8 or 32 falls through to RGB565, so an odd value never fails here. Callers
// that must refuse a depth have to check it themselves.
PixelFormat FormatForBits(int bits) {
  return bits == 32 ? FormatXRGB8888() : bits == 8 ? FormatPalette8() : FormatRGB565();
}

// A null guid matches nothing, so the callers need no null check of their own. All 16 bytes must
// agree.
bool IsOurDevice(const std::uint8_t* guid) { return guid && std::memcmp(guid, kDeviceGuid, 16) == 0; }

// The value-initialised matrix starts as zeros. In a 4 by 4 matrix stored row after row the
// diagonal lies 5 elements apart: 0, 5, 10, 15.
Matrix16 Identity() {
  Matrix16 m{};
  m[0] = m[5] = m[10] = m[15] = 1.0f;
  return m;
}

}  // namespace

void SetDesktopMode(int width, int height, int bits) { TheDesktop() = Desktop{width, height, bits}; }

DisplayObject* CreateDisplayObject() { return new DisplayObject; }

std::uint32_t DisplayObject::AddRef() { return ++refs_; }
// The count is kept in a local because the members are gone once the object deletes itself. The
// last release leaves full screen first, while window_ can still be read.
std::uint32_t DisplayObject::Release() {
  const std::uint32_t left = --refs_;
  if (left == 0) {
    if (full_screen_) RestoreDisplayMode();
    delete this;
  }
  return left;
}

// Either pointer may be null when the caller wants only the other half. Each structure is cleared
// first, so fields not set here read as their defaults, such as the video memory of the emulation
// half.
HResult DisplayObject::GetCaps(DisplayCaps* hardware, DisplayCaps* emulation) const {
  if (hardware) {
    *hardware = DisplayCaps{};
    hardware->caps = DDCAPS_BLT | DDCAPS_BLTSTRETCH | DDCAPS_COLORKEY | DDCAPS_BLTCOLORFILL;
    hardware->systemToVideoCaps = DDCAPS_BLT | DDCAPS_BLTSTRETCH;
    hardware->videoMemoryTotal = hardware->videoMemoryFree = kVideoMemory;
    hardware->surfaceCaps = CAPS_3DDEVICE | CAPS_TEXTURE | CAPS_ZBUFFER | CAPS_FLIP | CAPS_OFFSCREENPLAIN;
  }
  if (emulation) {
    *emulation = DisplayCaps{};
    emulation->caps = DDCAPS_BLT | DDCAPS_BLTSTRETCH | DDCAPS_COLORKEY | DDCAPS_BLTCOLORFILL;
  }
  return DD_OK;
}

HResult DisplayObject::GetAvailableVidMem(std::uint32_t caps, std::uint32_t& total, std::uint32_t& free) const {
  // Non-local memory is reported as zero; any other request gets the full figure, whatever else
  // the caps ask for.
  total = free = (caps & CAPS_NONLOCALVIDMEM) ? 0 : kVideoMemory;
  return DD_OK;
}

HResult DisplayObject::GetDeviceIdentifier(DriverIdentity& out) const {
  out.name = "display";
  out.description = "Software display";
  return DD_OK;
}

// Picks the size from three sources in order: the mode set while full screen, the client area of a
// window, and the desktop record. The depth comes from the desktop unless full screen is on.
HResult DisplayObject::GetDisplayMode(SurfaceDesc& out) const {
  out = SurfaceDesc{};
  out.flags = SD_WIDTH | SD_HEIGHT | SD_PITCH | SD_PIXELFORMAT | SD_REFRESHRATE;
  int w = TheDesktop().width, h = TheDesktop().height, bits = TheDesktop().bits;
  if (full_screen_) {
    w = mode_width_;
    h = mode_height_;
    bits = mode_bits_;
  } else if (window_) {
    // Windowed, the screen the picture goes to is the window's client area.
    Rect client;
    // A window with an empty client area, or one whose rectangle cannot be read, keeps the desktop
    // size, so the width and height never become zero through this branch.
    if (GetClientRect(window_, client) && client.right > 0 && client.bottom > 0) {
      w = client.right;
      h = client.bottom;
    }
  }
  out.width = static_cast<std::uint32_t>(w);
  out.height = static_cast<std::uint32_t>(h);
  out.format = FormatForBits(bits);
  // The pitch depends on the format, so the format has to be filled in first.
  out.pitch = PitchFor(w, out.format);
  return DD_OK;
}

std::vector<SurfaceDesc> DisplayObject::EnumDisplayModes() const {
  std::vector<SurfaceDesc> modes;
  for (const auto& size : kModeSizes) {
    // The 16-bit mode of a size comes right before its 32-bit one. The 8-bit palette format is
    // left out, so SetDisplayMode refuses 8 bits even though the desktop may be described with it.
    for (int bits : {16, 32}) {
      SurfaceDesc d;
      d.flags = SD_WIDTH | SD_HEIGHT | SD_PITCH | SD_PIXELFORMAT | SD_REFRESHRATE;
      d.width = static_cast<std::uint32_t>(size[0]);
      d.height = static_cast<std::uint32_t>(size[1]);
      d.format = FormatForBits(bits);
      d.pitch = PitchFor(size[0], d.format);
      modes.push_back(d);
    }
  }
  return modes;
}

// All checks come before the first assignment, so a refused call leaves the old window and level
// in force. A null window is accepted for a level that is not exclusive.
HResult DisplayObject::SetCooperativeLevel(Window window, std::uint32_t flags) {
  if (window && !IsWindow(window)) return DDERR_INVALIDPARAMS;
  const bool exclusive = (flags & COOP_EXCLUSIVE) != 0;
  // Exclusive and full screen must be asked for together or not at all; either flag alone is
  // refused.
  if (exclusive != ((flags & COOP_FULLSCREEN) != 0)) return DDERR_INVALIDPARAMS;
  if (exclusive && !window) return DDERR_INVALIDPARAMS;
  window_ = window;
  coop_ = flags;
  // Giving up exclusive access also ends full screen, since SetDisplayMode allows full screen only
  // under an exclusive level.
  if (!exclusive && full_screen_) RestoreDisplayMode();
  return DD_OK;
}

// Needs an exclusive level from SetCooperativeLevel first. The last two arguments are ignored. The
// request must equal a listed mode in width, height and depth: 800 by 600 at 16 passes, 800 by 600
// at 24 gives DDERR_INVALIDMODE.
HResult DisplayObject::SetDisplayMode(int width, int height, int bits, int, std::uint32_t) {
  if (!(coop_ & COOP_EXCLUSIVE)) return DDERR_UNSUPPORTED;
  bool listed = false;
  for (const SurfaceDesc& m : EnumDisplayModes())
    listed = listed || (static_cast<int>(m.width) == width && static_cast<int>(m.height) == height &&
                        static_cast<int>(m.format.bitCount) == bits);
  if (!listed) return DDERR_INVALIDMODE;
  mode_width_ = width;
  mode_height_ = height;
  mode_bits_ = bits;
  // The backend is told only on the change into full screen. A second call while full screen just
  // replaces the stored mode, which GetDisplayMode then reports.
  if (!full_screen_) {
    full_screen_ = true;
    if (void* native = detail::NativeOf(window_)) detail::CurrentWindowBackend()->SetFullscreen(native, true);
  }
  return DD_OK;
}

// Does nothing when full screen is off, so repeated calls are harmless and still return DD_OK. The
// stored mode numbers stay, but GetDisplayMode ignores them once the flag is clear.
HResult DisplayObject::RestoreDisplayMode() {
  if (full_screen_) {
    full_screen_ = false;
    if (void* native = detail::NativeOf(window_)) detail::CurrentWindowBackend()->SetFullscreen(native, false);
  }
  return DD_OK;
}

HResult DisplayObject::FlipToGDISurface() { return DD_OK; }

std::vector<DisplayObject::DeviceInfo> DisplayObject::EnumDevices() const {
  DeviceInfo info;
  std::memcpy(info.guid, kDeviceGuid, 16);
  info.name = "Software 3D";
  info.description = "Software 3D device";
  return {info};
}

// The guid is checked before either structure is touched. The emulation half is only cleared,
// which leaves the capabilities in the hardware half alone.
HResult DisplayObject::GetDeviceDesc(const std::uint8_t* guid, DeviceDesc* hardware, DeviceDesc* emulation) const {
  if (!IsOurDevice(guid)) return DDERR_NOTFOUND;
  if (hardware) {
    *hardware = DeviceDesc{};
    hardware->colorModel = COLOR_RGB;  // reported as a hardware device
    hardware->renderBitDepths = BD_16 | BD_32;
    hardware->zBufferBitDepths = BD_16 | BD_32;
    hardware->maxTextureWidth = hardware->maxTextureHeight = 2048;
  }
  if (emulation) *emulation = DeviceDesc{};
  return DD_OK;
}

std::vector<PixelFormat> DisplayObject::EnumZBufferFormats(const std::uint8_t* guid) const {
  if (!IsOurDevice(guid)) return {};
  return {FormatZ16(), FormatZ32()};
}

// Makes a device that draws to the given surface. The output is nulled before the other checks, so
// a failure after that point leaves the caller with null rather than a stale pointer.
HResult DisplayObject::CreateDevice(const std::uint8_t* guid, DisplaySurface* target, DeviceObject** out) {
  if (!out) return DDERR_INVALIDPARAMS;
  *out = nullptr;
  if (!IsOurDevice(guid) || !target) return DDERR_INVALIDPARAMS;
  if (target->IsLost() != DD_OK) return DDERR_SURFACELOST;
  std::uint32_t caps = 0;
  PixelFormat format;
  target->GetCaps(caps);
  target->GetPixelFormat(format);
  if (!(caps & CAPS_3DDEVICE)) return DDERR_INVALIDPARAMS;
  // The same two depths that GetDeviceDesc reports for rendering; a palette surface stops here.
  if (format.bitCount != 16 && format.bitCount != 32) return DDERR_INVALIDPIXELFORMAT;
  auto* device = new DeviceObject;
  // The device keeps its own reference to the target and drops it in its destructor, so the caller
  // may release the surface while the device lives.
  target->AddRef();
  device->target_ = target;
  // A device starts with identity matrices, so GetTransform gives usable values before any
  // SetTransform.
  for (auto& m : device->transforms_) m = Identity();
  *out = device;
  return DD_OK;
}

HResult DisplayObject::EvictManagedTextures() { return DD_OK; }

// The 3D device.

DeviceObject::~DeviceObject() {
  // Gives back each reference the device took. The current viewport is held twice, once by
  // current_viewport_ and once by the list, so it is released twice.
  if (texture_) texture_->Release();
  if (current_viewport_) current_viewport_->Release();
  for (ViewportObject* v : viewports_) v->Release();
  if (target_) target_->Release();
}

std::uint32_t DeviceObject::Release() {
  const std::uint32_t left = --refs_;
  if (left == 0) delete this;
  return left;
}

HResult DeviceObject::SetRenderState(std::uint32_t state, std::uint32_t value) {
  // The count is the first index refused. Values are stored without being checked, and
  // GetRenderState returns them unchanged.
  if (state >= kRenderStateCount) return DDERR_INVALIDPARAMS;
  render_states_[state] = value;
  return DD_OK;
}

HResult DeviceObject::GetRenderState(std::uint32_t state, std::uint32_t& value) const {
  if (state >= kRenderStateCount) return DDERR_INVALIDPARAMS;
  value = render_states_[state];
  return DD_OK;
}

HResult DeviceObject::SetTextureStageState(std::uint32_t stage, std::uint32_t state, std::uint32_t value) {
  // There is a single texture stage, number 0, so the state array has no stage dimension.
  if (stage != 0 || state >= kTextureStageStateCount) return DDERR_INVALIDPARAMS;
  stage_states_[state] = value;
  return DD_OK;
}

HResult DeviceObject::GetTextureStageState(std::uint32_t stage, std::uint32_t state, std::uint32_t& value) const {
  if (stage != 0 || state >= kTextureStageStateCount) return DDERR_INVALIDPARAMS;
  value = stage_states_[state];
  return DD_OK;
}

HResult DeviceObject::SetLightState(std::uint32_t state, std::uint32_t value) {
  if (state >= kLightStateCount) return DDERR_INVALIDPARAMS;
  light_states_[state] = value;
  return DD_OK;
}

HResult DeviceObject::SetTransform(std::uint32_t kind, const Matrix16& matrix) {
  if (kind < TRANSFORM_WORLD || kind > TRANSFORM_PROJECTION) return DDERR_INVALIDPARAMS;
  // Kinds count from one and slots from zero, so kind 1 is stored in slot 0. The range check must
  // come first, because subtracting one from an unsigned 0 would wrap to a huge index.
  transforms_[kind - 1] = matrix;
  return DD_OK;
}

HResult DeviceObject::GetTransform(std::uint32_t kind, Matrix16& out) const {
  if (kind < TRANSFORM_WORLD || kind > TRANSFORM_PROJECTION) return DDERR_INVALIDPARAMS;
  out = transforms_[kind - 1];
  return DD_OK;
}

HResult DeviceObject::SetTexture(std::uint32_t stage, DisplaySurface* texture) {
  if (stage != 0) return DDERR_INVALIDPARAMS;
  // The new texture is referenced before the old one is released. Setting the texture already in
  // place could otherwise destroy it in between. Null simply unbinds.
  if (texture) texture->AddRef();
  if (texture_) texture_->Release();
  texture_ = texture;
  return DD_OK;
}

std::vector<PixelFormat> DeviceObject::EnumTextureFormats() const {
  return {FormatARGB8888(), FormatARGB4444(), FormatRGB565(), FormatARGB1555()};
}

HResult DeviceObject::AddViewport(ViewportObject* viewport) {
  if (!viewport) return DDERR_INVALIDPARAMS;
  // A viewport may be listed once only, so the list holds exactly one reference to each, and
  // DeleteViewport can stop at its first match.
  for (ViewportObject* v : viewports_)
    if (v == viewport) return DDERR_INVALIDPARAMS;
  viewport->AddRef();
  viewports_.push_back(viewport);
  return DD_OK;
}

HResult DeviceObject::DeleteViewport(ViewportObject* viewport) {
  for (auto it = viewports_.begin(); it != viewports_.end(); ++it) {
    if (*it != viewport) continue;
    // A removed viewport cannot stay current, so that reference goes first. The list's own
    // reference keeps the object alive until the release after the erase.
    if (current_viewport_ == viewport) {
      current_viewport_->Release();
      current_viewport_ = nullptr;
    }
    // Erasing invalidates the iterator, which is fine only because the function returns without
    // going round the loop again.
    viewports_.erase(it);
    viewport->Release();
    return DD_OK;
  }
  return DDERR_INVALIDPARAMS;
}

// Only a viewport already added can become current. Null is never in the list, so it is refused
// too; DeleteViewport is what clears the current one.
HResult DeviceObject::SetCurrentViewport(ViewportObject* viewport) {
  bool known = false;
  for (ViewportObject* v : viewports_) known = known || v == viewport;
  if (!known) return DDERR_INVALIDPARAMS;
  viewport->AddRef();
  if (current_viewport_) current_viewport_->Release();
  current_viewport_ = viewport;
  return DD_OK;
}

// On success the caller receives a reference of its own and must release it. With no current
// viewport the output is null and the result is DDERR_NOTFOUND.
HResult DeviceObject::GetCurrentViewport(ViewportObject** out) {
  if (!out) return DDERR_INVALIDPARAMS;
  *out = current_viewport_;
  if (!current_viewport_) return DDERR_NOTFOUND;
  current_viewport_->AddRef();
  return DD_OK;
}

// Scenes do not nest: a second begin fails until EndScene. A lost target is refused before the
// flag is set, so no EndScene is owed after a failure.
HResult DeviceObject::BeginScene() {
  if (in_scene_) return DDERR_GENERIC;
  if (target_->IsLost() != DD_OK) return DDERR_SURFACELOST;
  in_scene_ = true;
  return DD_OK;
}

// The target is not looked at here, so a scene can still be closed after its surface was lost.
HResult DeviceObject::EndScene() {
  if (!in_scene_) return DDERR_GENERIC;
  in_scene_ = false;
  return DD_OK;
}

// Lights, materials, viewports.

std::uint32_t LightObject::Release() {
  const std::uint32_t left = --refs_;
  if (left == 0) delete this;
  return left;
}
HResult LightObject::SetLight(const LightDesc& desc) {
  desc_ = desc;
  return DD_OK;
}
HResult LightObject::GetLight(LightDesc& out) const {
  out = desc_;
  return DD_OK;
}

std::uint32_t MaterialObject::Release() {
  const std::uint32_t left = --refs_;
  if (left == 0) delete this;
  return left;
}
HResult MaterialObject::SetMaterial(const MaterialDesc& desc) {
  desc_ = desc;
  return DD_OK;
}
HResult MaterialObject::GetMaterial(MaterialDesc& out) const {
  out = desc_;
  return DD_OK;
}

ViewportObject::~ViewportObject() {
  // Pairs with the reference AddLight took for each light still in the list.
  for (LightObject* l : lights_) l->Release();
}
std::uint32_t ViewportObject::Release() {
  const std::uint32_t left = --refs_;
  if (left == 0) delete this;
  return left;
}
HResult ViewportObject::SetViewport2(const ViewportDesc& desc) {
  desc_ = desc;
  return DD_OK;
}
HResult ViewportObject::GetViewport2(ViewportDesc& out) const {
  out = desc_;
  return DD_OK;
}
HResult ViewportObject::AddLight(LightObject* light) {
  if (!light) return DDERR_INVALIDPARAMS;
  // Duplicates are refused, so one DeleteLight removes a light completely.
  for (LightObject* l : lights_)
    if (l == light) return DDERR_INVALIDPARAMS;
  light->AddRef();
  lights_.push_back(light);
  return DD_OK;
}
HResult ViewportObject::DeleteLight(LightObject* light) {
  for (auto it = lights_.begin(); it != lights_.end(); ++it) {
    if (*it != light) continue;
    // The light is taken out before its release, which may destroy it, so the list never holds a
    // dead pointer.
    lights_.erase(it);
    light->Release();
    return DD_OK;
  }
  return DDERR_INVALIDPARAMS;
}

// Describes a surface's memory for the rasteriser. Only the four formats tested here have a raster
// counterpart; for any other, or for a null surface, it returns false and leaves the output
// untouched.
bool ToRasterTarget(DisplaySurface* surface, RasterTarget& out) {
  if (!surface) return false;
  const FrameBuffer m = surface->Memory();
  RasterFormat format;
  if (m.format == FormatRGB565()) format = RasterFormat::kRgb565;
  else if (m.format == FormatXRGB8888()) format = RasterFormat::kXrgb8888;
  else if (m.format == FormatARGB4444()) format = RasterFormat::kArgb4444;
  else if (m.format == FormatARGB8888()) format = RasterFormat::kArgb8888;
  else return false;
  out = RasterTarget{m.pixels, m.width, m.height, m.pitch, format};
  return true;
}

bool ToDepthTarget(DisplaySurface* surface, DepthTarget& out) {
  if (!surface) return false;
  const FrameBuffer m = surface->Memory();
  // The surface must be flagged as a depth buffer and hold 16 or 32 bits. The bit count alone
  // would let a colour surface of the same depth through.
  if (!(m.format.flags & PF_ZBUFFER) || (m.format.bitCount != 16 && m.format.bitCount != 32)) return false;
  out = DepthTarget{m.pixels, m.width, m.height, m.pitch,
                    m.format.bitCount == 16 ? DepthFormat::kZ16 : DepthFormat::kZ32F};
  return true;
}

LightObject* CreateLightObject() { return new LightObject; }
MaterialObject* CreateMaterialObject() {
  // Handles begin at 1 and rise with each material made, so 0 is not given out before the counter
  // wraps. A destroyed material's handle is not reused before then either.
  static std::uint32_t next_handle = 0;
  auto* m = new MaterialObject;
  m->handle_ = ++next_handle;
  return m;
}
ViewportObject* CreateViewportObject() { return new ViewportObject; }

}  // namespace plat
