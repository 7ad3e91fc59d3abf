// The software display: the display object with its one driver's modes,
// capabilities and memory figures, surfaces in memory (primary with a back
// buffer, off-screen, Z buffer, textures) with lock, pitch, pixel formats,
// colour fills, copy and stretch blits with a source colour key, palettes,
// flips, and presentation of the primary in its window. Surfaces are
// reference counted and outlive the display object that made them.
// Calls answer DD_OK or an error code, as the 3D layer expects of its display.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/png.h"
#include "platform/types.h"
#include "platform/window.h"

namespace plat {

using HResult = std::int32_t;
constexpr HResult MakeDisplayError(std::uint32_t code) { return static_cast<HResult>(0x88760000u | code); }
constexpr HResult DD_OK = 0;
constexpr HResult DDERR_GENERIC = static_cast<HResult>(0x80004005u);
constexpr HResult DDERR_UNSUPPORTED = static_cast<HResult>(0x80004001u);
constexpr HResult DDERR_INVALIDPARAMS = static_cast<HResult>(0x80070057u);
constexpr HResult DDERR_OUTOFMEMORY = static_cast<HResult>(0x8007000Eu);
constexpr HResult DDERR_INVALIDMODE = MakeDisplayError(120);
constexpr HResult DDERR_INVALIDPIXELFORMAT = MakeDisplayError(145);
constexpr HResult DDERR_INVALIDRECT = MakeDisplayError(150);
constexpr HResult DDERR_NOPALETTEATTACHED = MakeDisplayError(423);
constexpr HResult DDERR_SURFACEBUSY = MakeDisplayError(430);
constexpr HResult DDERR_SURFACELOST = MakeDisplayError(450);
constexpr HResult DDERR_NOTFLIPPABLE = MakeDisplayError(582);
constexpr HResult DDERR_NOTLOCKED = MakeDisplayError(584);
constexpr HResult DDERR_NOTFOUND = MakeDisplayError(255);
static_assert(DDERR_SURFACELOST == static_cast<HResult>(0x887601C2u));

// Pixel formats: 32 bytes, compared byte for byte.
constexpr std::uint32_t PF_ALPHAPIXELS = 0x1;
constexpr std::uint32_t PF_PALETTEINDEXED4 = 0x8;
constexpr std::uint32_t PF_PALETTEINDEXED8 = 0x20;
constexpr std::uint32_t PF_RGB = 0x40;
constexpr std::uint32_t PF_ZBUFFER = 0x400;
constexpr std::uint32_t PF_PALETTEINDEXED_ANY = 0x1838;

struct PixelFormat {
  std::uint32_t size = 32;
  std::uint32_t flags = 0;
  std::uint32_t fourCC = 0;
  std::uint32_t bitCount = 0;  // RGB bit count, or the Z bit depth
  std::uint32_t rMask = 0;     // the Z bit mask for a Z format
  std::uint32_t gMask = 0;
  std::uint32_t bMask = 0;
  std::uint32_t aMask = 0;
  bool operator==(const PixelFormat&) const = default;
};
static_assert(sizeof(PixelFormat) == 32);

PixelFormat FormatRGB565();
PixelFormat FormatXRGB8888();
PixelFormat FormatARGB1555();
PixelFormat FormatARGB4444();
PixelFormat FormatARGB8888();
PixelFormat FormatPalette8();
PixelFormat FormatZ16();
PixelFormat FormatZ32();
// Bytes per pixel of a format this display makes (1, 2 or 4), 0 for others.
int FormatBytes(const PixelFormat& format);
// Bytes per row: width x bytes per pixel, rounded up to a multiple of 4.
int PitchFor(int width, const PixelFormat& format);

// Surface capabilities.
constexpr std::uint32_t CAPS_BACKBUFFER = 0x4;
constexpr std::uint32_t CAPS_COMPLEX = 0x8;
constexpr std::uint32_t CAPS_FLIP = 0x10;
constexpr std::uint32_t CAPS_OFFSCREENPLAIN = 0x40;
constexpr std::uint32_t CAPS_PRIMARYSURFACE = 0x200;
constexpr std::uint32_t CAPS_SYSTEMMEMORY = 0x800;
constexpr std::uint32_t CAPS_TEXTURE = 0x1000;
constexpr std::uint32_t CAPS_3DDEVICE = 0x2000;
constexpr std::uint32_t CAPS_VIDEOMEMORY = 0x4000;
constexpr std::uint32_t CAPS_NONLOCALVIDMEM = 0x20000000;
constexpr std::uint32_t CAPS_ZBUFFER = 0x20000;
constexpr std::uint32_t CAPS_MIPMAP = 0x400000;
constexpr std::uint32_t CAPS2_TEXTUREMANAGE = 0x10;

// Which fields of a surface description hold values.
constexpr std::uint32_t SD_CAPS = 0x1;
constexpr std::uint32_t SD_HEIGHT = 0x2;
constexpr std::uint32_t SD_WIDTH = 0x4;
constexpr std::uint32_t SD_PITCH = 0x8;
constexpr std::uint32_t SD_BACKBUFFERCOUNT = 0x20;
constexpr std::uint32_t SD_LPSURFACE = 0x800;
constexpr std::uint32_t SD_PIXELFORMAT = 0x1000;
constexpr std::uint32_t SD_REFRESHRATE = 0x40000;

struct ColorKey {
  std::uint32_t low = 0;
  std::uint32_t high = 0;
};

struct SurfaceDesc {
  std::uint32_t size = 124;
  std::uint32_t flags = 0;
  std::uint32_t height = 0;
  std::uint32_t width = 0;
  std::int32_t pitch = 0;
  std::uint32_t backBufferCount = 0;
  std::uint32_t refreshRate = 0;
  std::uint32_t caps = 0;
  std::uint32_t caps2 = 0;
  PixelFormat format;
  ColorKey srcKey;
  void* memory = nullptr;  // while locked
};

// A surface's memory as the drawing code sees it.
struct FrameBuffer {
  void* pixels = nullptr;
  int width = 0;
  int height = 0;
  int pitch = 0;  // bytes per row
  PixelFormat format;
};

// Lock, blit and flip flags.
constexpr std::uint32_t LOCK_WAIT = 0x1;
constexpr std::uint32_t LOCK_READONLY = 0x10;
constexpr std::uint32_t LOCK_WRITEONLY = 0x20;
constexpr std::uint32_t LOCK_NOSYSLOCK = 0x800;
constexpr std::uint32_t BLT_COLORFILL = 0x400;
constexpr std::uint32_t BLT_KEYSRC = 0x8000;
constexpr std::uint32_t BLT_KEYSRCOVERRIDE = 0x10000;
constexpr std::uint32_t BLT_WAIT = 0x1000000;
constexpr std::uint32_t BLTFAST_SRCCOLORKEY = 0x1;
constexpr std::uint32_t BLTFAST_WAIT = 0x10;
constexpr std::uint32_t FLIP_WAIT = 0x1;
constexpr std::uint32_t CKEY_SRCBLT = 0x8;
constexpr std::uint32_t PAL_8BIT = 0x4;
constexpr std::uint32_t PAL_ALLOW256 = 0x40;

struct BltFx {
  std::uint32_t fillColor = 0;  // the raw pixel value of a colour fill
  ColorKey srcKey;              // with BLT_KEYSRCOVERRIDE
};

struct PaletteEntry {
  std::uint8_t red = 0, green = 0, blue = 0, flags = 0;
};

class DisplayPalette {
 public:
  std::uint32_t AddRef();
  std::uint32_t Release();
  HResult GetEntries(int first, int count, PaletteEntry* out) const;
  HResult SetEntries(int first, int count, const PaletteEntry* in);

 private:
  friend class DisplayObject;
  DisplayPalette() = default;
  std::uint32_t refs_ = 1;
  PaletteEntry entries_[256] = {};
};

class DisplaySurface {
 public:
  std::uint32_t AddRef();
  std::uint32_t Release();

  HResult GetSurfaceDesc(SurfaceDesc& out) const;
  HResult GetCaps(std::uint32_t& caps) const;
  HResult GetPixelFormat(PixelFormat& out) const;
  // The rectangle (or the whole surface) for direct access until Unlock;
  // a surface locked already, or lost, refuses.
  HResult Lock(const Rect* rect, SurfaceDesc& out, std::uint32_t flags);
  HResult Unlock(const Rect* rect);
  // Colour fill (BLT_COLORFILL with fx), or a copy from a source of the same
  // format, stretched (nearest pixel) when the rectangles differ in size,
  // skipping source pixels of the source's key with BLT_KEYSRC (or of fx's
  // key with BLT_KEYSRCOVERRIDE). Rectangles must lie within their surfaces.
  HResult Blt(const Rect* dest, DisplaySurface* source, const Rect* source_rect, std::uint32_t flags, const BltFx* fx);
  HResult BltFast(int x, int y, DisplaySurface* source, const Rect* source_rect, std::uint32_t flags);
  // A primary of a flipping chain shows its back buffer.
  HResult Flip(DisplaySurface* override_surface, std::uint32_t flags);
  // The attached surface with these capabilities (one reference added).
  HResult GetAttachedSurface(std::uint32_t caps, DisplaySurface** out);
  HResult AddAttachedSurface(DisplaySurface* surface);
  HResult SetPalette(DisplayPalette* palette);
  // The palette with one reference added; DDERR_NOPALETTEATTACHED when none.
  HResult GetPalette(DisplayPalette** out);
  HResult SetColorKey(std::uint32_t flags, const ColorKey* key);
  HResult IsLost() const;
  HResult Restore();

  // The memory for the drawing code (pointer, pitch, size, format). The
  // pointer stays valid while the surface lives; a flip exchanges the memory
  // of the primary and its back buffer.
  FrameBuffer Memory();
  // The picture as 8-bit RGBA (palette surfaces through their palette).
  RgbaImage ToRgba() const;

  // While held, changes to a primary are shown once, at the last release.
  void HoldPresents();
  void ReleasePresents();

  // Tests: the surface reports itself lost until restored. With
  // discard_picture, the restored surface holds garbage, as real video memory would.
  void MarkLost(bool discard_picture = false);

 private:
  friend class DisplayObject;
  DisplaySurface() = default;
  ~DisplaySurface();
  void Present();

  std::uint32_t refs_ = 1;
  const void* creator_ = nullptr;
  Window window_ = nullptr;  // where a primary is shown
  std::uint32_t width_ = 0, height_ = 0;
  int pitch_ = 0;
  std::uint32_t caps_ = 0, caps2_ = 0;
  PixelFormat format_;
  std::vector<std::uint8_t> pixels_;
  ColorKey src_key_;
  bool has_src_key_ = false;
  bool locked_ = false;
  bool lost_ = false;
  bool discard_on_restore_ = false;
  int presents_held_ = 0;
  bool present_waiting_ = false;
  DisplayPalette* palette_ = nullptr;
  std::vector<DisplaySurface*> attached_;
};

// The driver's capabilities (the parts this display fills in).
constexpr std::uint32_t DDCAPS_BLT = 0x40;
constexpr std::uint32_t DDCAPS_BLTSTRETCH = 0x200;
constexpr std::uint32_t DDCAPS_COLORKEY = 0x400000;
constexpr std::uint32_t DDCAPS_BLTCOLORFILL = 0x4000000;
struct DisplayCaps {
  std::uint32_t size = 380;
  std::uint32_t caps = 0;
  std::uint32_t caps2 = 0;
  std::uint32_t colorKeyCaps = 0;
  std::uint32_t videoMemoryTotal = 0;
  std::uint32_t videoMemoryFree = 0;
  std::uint32_t surfaceCaps = 0;
  std::uint32_t systemToVideoCaps = 0;  // blits from system to video memory
};

// Cooperative levels.
constexpr std::uint32_t COOP_FULLSCREEN = 0x1;
constexpr std::uint32_t COOP_ALLOWREBOOT = 0x2;
constexpr std::uint32_t COOP_NORMAL = 0x8;
constexpr std::uint32_t COOP_EXCLUSIVE = 0x10;
constexpr std::uint32_t COOP_MULTITHREADED = 0x400;

struct DriverIdentity {
  std::string name;
  std::string description;
};

class DeviceObject;
struct DeviceDesc;

// The display object: one driver, its modes, memory figures and surfaces,
// and the 3D side that lists its device and creates it on a surface.
class DisplayObject {
 public:
  std::uint32_t AddRef();
  std::uint32_t Release();

  HResult GetCaps(DisplayCaps* hardware, DisplayCaps* emulation) const;
  // Total and free bytes of a kind of memory (CAPS_VIDEOMEMORY, CAPS_TEXTURE, CAPS_NONLOCALVIDMEM).
  HResult GetAvailableVidMem(std::uint32_t caps, std::uint32_t& total, std::uint32_t& free) const;
  HResult GetDeviceIdentifier(DriverIdentity& out) const;
  // The current mode: the one set, or the desktop's.
  HResult GetDisplayMode(SurfaceDesc& out) const;
  std::vector<SurfaceDesc> EnumDisplayModes() const;
  HResult SetCooperativeLevel(Window window, std::uint32_t flags);
  HResult SetDisplayMode(int width, int height, int bits, int refresh, std::uint32_t flags);
  HResult RestoreDisplayMode();
  HResult FlipToGDISurface();
  HResult RestoreAllSurfaces();
  HResult CreateSurface(const SurfaceDesc& desc, DisplaySurface** out);
  HResult CreatePalette(std::uint32_t flags, const PaletteEntry* entries, DisplayPalette** out);

  // The 3D side.
  struct DeviceInfo {
    std::uint8_t guid[16];
    std::string name;
    std::string description;
  };
  std::vector<DeviceInfo> EnumDevices() const;
  HResult GetDeviceDesc(const std::uint8_t* guid, DeviceDesc* hardware, DeviceDesc* emulation) const;
  std::vector<PixelFormat> EnumZBufferFormats(const std::uint8_t* guid) const;
  HResult CreateDevice(const std::uint8_t* guid, DisplaySurface* target, DeviceObject** out);
  HResult EvictManagedTextures();

  bool FullScreen() const { return full_screen_; }

 private:
  friend DisplayObject* CreateDisplayObject();
  DisplayObject() = default;
  std::uint32_t refs_ = 1;
  Window window_ = nullptr;
  std::uint32_t coop_ = 0;
  bool full_screen_ = false;
  int mode_width_ = 0, mode_height_ = 0, mode_bits_ = 0;
};

// The display object of the machine's one driver (the primary display
// driver, no GUID); null when there is no display.
DisplayObject* CreateDisplayObject();

// The desktop the display reports before any mode is set.
void SetDesktopMode(int width, int height, int bits);
// Tests: every live surface reports itself lost until restored.
void MarkAllSurfacesLost(bool discard_picture = false);
// Tests: after `after` more creations, the next `count` surface creations fail.
void FailNextSurfaceCreations(int count, int after = 0);
// Tests: the next `count` restores of a lost surface fail.
void FailNextRestores(int count);
// Live surfaces (tests check that a shut-down releases everything).
int LiveSurfaceCount();

// Frames as PNG: the next primary presented is written to this native path
// (the SDL window's Print Screen key asks for a numbered file in the home folder).
void RequestFrameCapture(const std::string& native_path);

}  // namespace plat
