// The texture cache and materials. A texture entry owns its picture and is
// shared by reference count; the cache holds one reference to each entry it
// lists. Entries are keyed by (page word, texture set, x, y). While a display
// exists a picture lives in a texture surface of the display; without one, or
// once the display goes, in the entry's own memory. Pictures are RGB 565,
// ARGB 4444 or ARGB 8888.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/d3d_device.h"
#include "platform/display.h"

class Surface;
class Viewport;

// The page word of the image at (x, y) of the texture-page layout.
std::uint16_t TexturePageWord(int x, int y);

class TextureEntry {
 public:
  // A picture of width x height in the format, zero (black, clear) until filled.
  TextureEntry(std::uint16_t page, std::uint16_t set, int x, int y, int width, int height,
               plat::RasterFormat format = plat::RasterFormat::kRgb565);
  // An entry whose picture is the surface (taken over; its size is the entry's).
  TextureEntry(std::uint16_t page, std::uint16_t set, int x, int y, Surface* surface);
  TextureEntry(const TextureEntry&) = delete;
  TextureEntry& operator=(const TextureEntry&) = delete;

  void Reference() { ++refcount_; }
  // Drops one reference; the entry is deleted at none left.
  void Unreference();
  int RefCount() const { return refcount_; }

  bool SameKey(const TextureEntry& other) const {
    return page == other.page && set == other.set && x == other.x && y == other.y;
  }
  // The picture's own memory, width x height, rows packed (16-bit texels of
  // a 16-bit format); filled by the loader before Commit.
  std::uint16_t* Pixels() { return pixels_.data(); }
  plat::RasterFormat Format() const { return format_; }
  // Moves the filled picture into a texture surface of the display when
  // there is one.
  void Commit();
  // Takes the picture back from its surface and releases the surface.
  void ReleaseSurface();
  bool HasSurface() const { return surface_ != nullptr; }
  // The texture surface, to lock, convert or give another surface (Attach);
  // null while the picture is in the entry's own memory.
  Surface* TextureSurface() { return surface_; }
  // The picture as drawn: the surface's memory as it stands (empty for a
  // surface in a format that cannot be drawn), else the entry's own.
  const plat::TextureImage& Image() const;
  // Mip levels of the picture as it stands (RGB 565 only), given with Image
  // while the picture stays in the same memory.
  void BuildLevels();

  const std::uint16_t page;
  const std::uint16_t set;
  const int x, y;
  const int width, height;

 private:
  ~TextureEntry();
  void UseOwnPixels();
  mutable plat::RasterFormat format_;
  std::vector<std::uint16_t> pixels_;
  Surface* surface_ = nullptr;
  mutable plat::TextureImage image_;
  std::vector<std::uint16_t> level_pixels_;
  std::vector<plat::TextureImage> levels_;
  const void* levels_of_ = nullptr;  // the pixels the levels were made from
  int refcount_ = 1;
};

// The cache of images loaded from meshes, newest last.
extern std::vector<TextureEntry*> textureCache;
extern std::uint16_t currentTextureSet;
extern bool releaseTexturesAfterLoad;

// The set stamped on new entries and required by lookups.
void SetTextureSet(std::uint16_t set);
// While on, every mesh load ends by releasing the cache.
void SetReleaseTexturesAfterLoad(int on);
// An entry of the current set at (x, y) whose picture is the bitmap file,
// held as a texture surface; not put in the cache. Null when the file gives
// no surface (or no display is there to hold one).
TextureEntry* CreateTextureEntry(int x, int y, const char* file);
// The drawable format of a pixel format; false for one the device cannot draw.
bool TextureRasterFormat(const plat::PixelFormat& format, plat::RasterFormat& out);

// The newest cached entry of the current set on this page whose rectangle
// holds (u, v), edges included; null for none.
TextureEntry* FindTexture(int u, int v, std::uint16_t page);
bool TextureInCache(std::uint16_t page, std::uint16_t set, int x, int y);
// Drops the cache's reference to every entry and empties it.
void ReleaseTextureCache();
// Every live entry's picture leaves its display surface (before the display
// goes: meshes held to the end keep their textures).
void ReleaseTextureSurfaces();

// A material: diffuse and ambient of one colour, through a device handle.
class Material {
 public:
  explicit Material(const plat::D3DColorValue& colour);
  const plat::D3DColorValue& Diffuse() const { return record_.diffuse; }
  void SetColour(const plat::D3DColorValue& colour);
  // Makes this the device's material for the next draws.
  void Select(plat::D3DDevice& device);
  // Ties the material to a viewport: its record goes to the device material
  // and its handle for the device is kept.
  void Bind(Viewport* viewport, plat::D3DDevice& device);
  Viewport* BoundViewport() const { return viewport_; }
  std::uint32_t Handle() const { return handle_; }
  bool Changed() const { return changed_; }

 private:
  plat::D3DMaterial record_;
  plat::D3DMaterialObject object_;
  bool changed_ = true;
  Viewport* viewport_ = nullptr;
  std::uint32_t handle_ = 0;
};

// The white material every textured part uses; made on first use, freed by
// FreeMaterialList.
Material& DefaultMaterial();
void FreeMaterialList();
