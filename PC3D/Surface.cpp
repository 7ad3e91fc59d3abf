// Surfaces: made through the current driver, from bitmaps in the nearest
// texture format, copied, blitted with the lost-surface restore, and set as
// textures.
#include <cstdio>
#include <algorithm>
#include <string>

#include "PC3D/PC3D.h"
#include "platform/files.h"

// Only the third entry is read here, by SetAsTexture, as the mip filter for mipmapped surfaces.
std::uint8_t textureFilter[3] = {1, 1, 1};

namespace {

// Reads up to four bytes, lowest first: 34 12 gives 0x1234.
std::uint32_t Le(const std::uint8_t* p, int bytes) {
  std::uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= static_cast<std::uint32_t>(p[i]) << (8 * i);
  return v;
}

// The caller owns the bitmap returned. Null means the file could not be opened or did not parse.
Bitmap* LoadBitmapFile(const std::string& name) {
  std::FILE* f = plat::OpenFile(name, "rb");
  if (!f) return nullptr;
  std::vector<std::uint8_t> bytes;
  std::uint8_t chunk[65536];
  std::size_t n;
  // Reading stops once 64 MB are held, so a huge file cannot fill memory; ParseBitmapFile then
  // judges what was read.
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0 && bytes.size() < (64u << 20))
    bytes.insert(bytes.end(), chunk, chunk + n);
  std::fclose(f);
  auto* bitmap = new Bitmap;
  if (ParseBitmapFile(bytes, *bitmap)) return bitmap;
  delete bitmap;
  return nullptr;
}

// A bitmap pixel as 0x00RRGGBB.
std::uint32_t BitmapRgb(const Bitmap& b, int x, int y) {
  const std::uint8_t* row = b.pixels.data() + static_cast<std::size_t>(y) * b.Pitch();
  if (b.bits == 8) {
    // Colour entries take four bytes with blue first. An index past the end of a short table gives
    // black.
    const std::size_t i = static_cast<std::size_t>(row[x]) * 4;
    if (i + 2 >= b.colors.size()) return 0;
    return (static_cast<std::uint32_t>(b.colors[i + 2]) << 16) | (b.colors[i + 1] << 8) | b.colors[i];
  }
  const std::uint8_t* p = row + static_cast<std::size_t>(x) * (b.bits / 8);
  return (static_cast<std::uint32_t>(p[2]) << 16) | (p[1] << 8) | p[0];
}

// 0x00RRGGBB packed into a format's masks.
std::uint32_t Pack(std::uint32_t rgb, const plat::PixelFormat& f) {
  // Scales an 8-bit value to the mask's width and moves it into place. In a 5-6-5 format, 0xFF8000
  // packs as red 255 >> 3 = 31 at bit 11, green 128 >> 2 = 32 at bit 5 and blue 0, giving 0xFC00.
  // A format without the channel contributes nothing.
  auto put = [](std::uint32_t value8, std::uint32_t mask) -> std::uint32_t {
    if (!mask) return 0;
    const int shift = MaskShift(mask), width = MaskWidth(mask);
    const std::uint32_t v = width >= 8 ? value8 << (width - 8) : value8 >> (8 - width);
    return (v << shift) & mask;
  };
  // All alpha bits are set, so the pixel is opaque.
  return put((rgb >> 16) & 0xFF, f.rMask) | put((rgb >> 8) & 0xFF, f.gMask) | put(rgb & 0xFF, f.bMask) | f.aMask;
}

}  // namespace

// An uncompressed bitmap file of 8, 24 or 32 bits; every size checked against the bytes held.
bool ParseBitmapFile(const std::vector<std::uint8_t>& file, Bitmap& out) {
  constexpr std::size_t kFileHeader = 14;
  constexpr int kMaxSide = 8192;
  // Both headers must be there in full before any field is read, since the reads below do no
  // checking.
  if (file.size() < kFileHeader + 40 || file[0] != 'B' || file[1] != 'M') return false;
  const std::uint8_t* info = file.data() + kFileHeader;
  const std::uint32_t info_size = Le(info, 4);
  const std::int32_t w = static_cast<std::int32_t>(Le(info + 4, 4));
  const std::int32_t h = static_cast<std::int32_t>(Le(info + 8, 4));
  const int bits = static_cast<int>(Le(info + 14, 2));
  const std::uint32_t compression = Le(info + 16, 4);
  std::uint32_t colors = Le(info + 32, 4);
  const std::uint32_t offset = Le(file.data() + 10, 4);
  if (info_size < 40 || info_size > file.size() - kFileHeader || compression != 0) return false;
  if (bits != 8 && bits != 24 && bits != 32) return false;
  const bool top_down = h < 0;
  // Widened before the sign is turned, because the lowest 32-bit height has no positive
  // counterpart in 32 bits.
  const std::int64_t height = top_down ? -static_cast<std::int64_t>(h) : h;
  // With both sides at most 8192 and at most 4 bytes per pixel, the picture stays within 256 MB
  // and the size sums below cannot overflow.
  if (w <= 0 || w > kMaxSide || height <= 0 || height > kMaxSide) return false;
  // From here `out` is being filled, so a later failure leaves it partly set; callers must drop it
  // when false comes back.
  out = Bitmap{};
  out.width = w;
  out.height = static_cast<int>(height);
  out.bits = bits;
  if (bits == 8) {
    // A count of 0 stands for the full table of 256, and a larger count is cut to that.
    if (colors == 0 || colors > 256) colors = 256;
    const std::size_t table = kFileHeader + info_size;
    if (table + colors * 4 > file.size()) return false;
    out.colors.assign(file.begin() + static_cast<std::ptrdiff_t>(table),
                      file.begin() + static_cast<std::ptrdiff_t>(table + colors * 4));
  }
  const std::size_t pitch = static_cast<std::size_t>(out.Pitch());
  // The offset is tested first so that the subtraction cannot wrap below zero.
  if (offset > file.size() || pitch * out.height > file.size() - offset) return false;
  out.pixels.resize(pitch * out.height);
  for (int y = 0; y < out.height; ++y) {
    // Rows are stored top first whatever the file's order. In a bottom-up file of 3 rows, row 0 is
    // taken from the file's row 2.
    const std::size_t from = offset + pitch * static_cast<std::size_t>(top_down ? y : out.height - 1 - y);
    std::copy(file.begin() + static_cast<std::ptrdiff_t>(from),
              file.begin() + static_cast<std::ptrdiff_t>(from + pitch),
              out.pixels.begin() + static_cast<std::ptrdiff_t>(pitch * y));
  }
  return true;
}

// Tries the name as a path first, then as a bitmap in the Resources folder. The caller deletes the
// result.
Bitmap* LoadBitmapImage(const char* name) {
  if (!name || !*name) return nullptr;
  if (Bitmap* b = LoadBitmapFile(name)) return b;
  return LoadBitmapFile(std::string("Resources\\") + name + ".bmp");
}

Bitmap* LoadBitmapImage(int resource_number) {
  return LoadBitmapFile("Resources\\" + std::to_string(resource_number) + ".bmp");
}

// The place of the lowest set bit: 0xF800 gives 11. Zero is answered apart, since the loop would
// find no bit to stop at.
int MaskShift(std::uint32_t mask) {
  if (!mask) return 0;
  int n = 0;
  while (!((mask >> n) & 1)) ++n;
  return n;
}

// Counts the unbroken run of ones from the lowest set bit: 0x07E0 gives 6. The limit of 32 keeps a
// full mask from being shifted by its whole width.
int MaskWidth(std::uint32_t mask) {
  int shift = MaskShift(mask), n = 0;
  while (shift + n < 32 && ((mask >> (shift + n)) & 1)) ++n;
  return n;
}

// Picks the device's RGB texture format of 8 to 16 bits whose depth is nearest to the request. For
// a 24-bit bitmap, 16 bits (8 away) beats 8 bits (16 away). It returns 0 with an empty format when
// there is no device or nothing fits.
int ChooseTextureFormat(int bit_count, int alpha_bits, plat::PixelFormat& out) {
  out = plat::PixelFormat{};
  out.bitCount = 0;
  Device3D* device = pGlobalData ? pGlobalData->device : nullptr;
  if (!device) return 0;
  const std::uint32_t request = static_cast<std::uint32_t>(bit_count) & 0xFF;
  bool have = false;
  for (int i = 0; i < device->textureFormats.GetCount(); ++i) {
    const plat::PixelFormat& f = *device->textureFormats.At(i);
    if (f.bitCount < 8 || f.bitCount > 16 || !(f.flags & plat::PF_RGB)) continue;
    if (f.bitCount <= 8 && !(f.flags & 0x28)) continue;
    // The alpha width must match exactly, and a format without alpha fits only a request for none.
    if (f.flags & plat::PF_ALPHAPIXELS) {
      if (MaskWidth(f.aMask) != alpha_bits) continue;
    } else if (alpha_bits != 0) {
      continue;
    }
    const std::uint32_t d_new = f.bitCount >= request ? f.bitCount - request : request - f.bitCount;
    const std::uint32_t d_old = out.bitCount >= request ? out.bitCount - request : request - out.bitCount;
    // `have` lets the first fitting format in whatever its distance: for a request of 8, a 16-bit
    // format is 8 away, no nearer than the empty one's 0 bits. Later an exact match always
    // replaces the choice, while other ties keep the earlier format.
    if (!have || f.bitCount == request || d_new < d_old) {
      out = f;
      have = true;
    }
  }
  return out.bitCount != 0;
}

// A constructor cannot report failure, so `surface` stays null when the bitmap or the surface
// could not be made. The bitmap is needed only for the drawing and is deleted here.
Surface::Surface(const char* bitmap_name, int as_texture, int in_video) {
  if (!bitmap_name) return;
  Bitmap* bitmap = LoadBitmapImage(bitmap_name);
  CreateFromBitmap(bitmap, as_texture, in_video);
  delete bitmap;
}

Surface::Surface(int resource_number, int as_texture, int in_video) {
  Bitmap* bitmap = LoadBitmapImage(resource_number);
  CreateFromBitmap(bitmap, as_texture, in_video);
  delete bitmap;
}

Surface::~Surface() {
  if (surface) Release();
}

// `texture` holds a reference of its own to the same surface, so each pointer is released once.
// Clearing the flags also forgets the cached answers about capabilities and format, which belonged
// to the old surface.
Surface& Surface::Release(const char*, const char*, int) {
  if (texture) texture->Release();
  if (surface) surface->Release();
  texture = surface = nullptr;
  width = height = 0;
  flags = 0;
  return *this;
}

// Hands the surface's reference to the caller, who must release it. The texture's extra reference
// is dropped first, and this object is left empty.
plat::DisplaySurface* Surface::Detach() {
  if (texture) texture->Release();
  texture = nullptr;
  plat::DisplaySurface* s = surface;
  surface = nullptr;
  width = height = 0;
  flags = 0;
  return s;
}

// When the description cannot be had, the size stays at the 0 that Release set.
void Surface::ReadSize() {
  plat::SurfaceDesc d;
  if (surface && surface->GetSurfaceDesc(d) == plat::DD_OK) {
    width = static_cast<int>(d.width);
    height = static_cast<int>(d.height);
  }
}

// The old surface is given up first, so a failed creation leaves the object empty and does not
// restore what it held.
int Surface::Create(const plat::SurfaceDesc& desc) {
  Release();
  if (!pCurrentDriver) return 0;
  surface = pCurrentDriver->CreateSurface(desc);
  if (!surface) return 0;
  ReadSize();
  return 1;
}

// Takes over the caller's reference without adding one; the destructor releases it. Passing null
// still empties the object.
int Surface::Attach(plat::DisplaySurface* adopted) {
  Release();
  if (!adopted) return 0;
  surface = adopted;
  ReadSize();
  return 1;
}

int Surface::CreateTexture(int w, int h, const plat::PixelFormat& format) {
  plat::SurfaceDesc d;
  d.flags = plat::SD_CAPS | plat::SD_HEIGHT | plat::SD_WIDTH | plat::SD_PIXELFORMAT;
  d.width = static_cast<std::uint32_t>(w);
  d.height = static_cast<std::uint32_t>(h);
  d.format = format;
  d.caps = plat::CAPS_TEXTURE;
  d.caps2 = plat::CAPS2_TEXTUREMANAGE;
  return Create(d);
}

// Makes a surface of the source's size, gives it a palette of its own and copies the pixels. A
// request for a texture takes precedence over one for video memory. If only the last copy fails,
// the answer is 0 but the new surface remains.
int Surface::CreateCopy(Surface& source, int as_texture, int in_video) {
  plat::SurfaceDesc sd;
  if (!source.surface || source.surface->GetSurfaceDesc(sd) != plat::DD_OK) return 0;
  plat::SurfaceDesc d;
  d.flags = plat::SD_CAPS | plat::SD_HEIGHT | plat::SD_WIDTH | plat::SD_PIXELFORMAT;
  d.width = sd.width;
  d.height = sd.height;
  d.format = sd.format;
  if (as_texture) {
    d.caps = plat::CAPS_TEXTURE;
    d.caps2 = plat::CAPS2_TEXTUREMANAGE;
  } else if (in_video) {
    d.caps = plat::CAPS_VIDEOMEMORY;
    // Video memory copies take the render target's format, so the source must have that format too
    // for CopyFrom to accept it.
    if (pGlobalData && pGlobalData->renderTarget.surface) pGlobalData->renderTarget.surface->GetPixelFormat(d.format);
  } else {
    d.caps = plat::CAPS_SYSTEMMEMORY | plat::CAPS_OFFSCREENPLAIN;
  }
  if (!Create(d)) return 0;
  if (source.IsPalettized()) {
    if (plat::DisplayPalette* p = source.GetPalette()) {
      plat::PaletteEntry entries[256];
      p->GetEntries(0, 256, entries);
      if (plat::DisplayPalette* copy = pCurrentDriver->CreatePalette(plat::PAL_8BIT | plat::PAL_ALLOW256, entries)) {
        surface->SetPalette(copy);
        // Gives up the reference from creating the palette, leaving it to the surface.
        copy->Release();
      }
    }
  }
  return CopyFrom(source);
}

void Surface::CreateFromBitmap(const Bitmap* bitmap, int as_texture, int in_video) {
  if (!bitmap) return;
  plat::PixelFormat format;
  // Asks for a format without alpha. The depth may differ from the bitmap's, and DrawBitmap
  // converts the pixels.
  if (!ChooseTextureFormat(bitmap->bits, 0, format)) return;
  if (as_texture) {
    if (!CreateTexture(bitmap->width, bitmap->height, format)) return;
  } else {
    plat::SurfaceDesc d;
    d.flags = plat::SD_CAPS | plat::SD_HEIGHT | plat::SD_WIDTH | plat::SD_PIXELFORMAT;
    d.width = static_cast<std::uint32_t>(bitmap->width);
    d.height = static_cast<std::uint32_t>(bitmap->height);
    d.format = format;
    d.caps = in_video ? plat::CAPS_VIDEOMEMORY : (plat::CAPS_SYSTEMMEMORY | plat::CAPS_OFFSCREENPLAIN);
    if (!Create(d)) return;
  }
  // Both sides must use a palette; a paletted bitmap on an RGB surface has its colours looked up
  // pixel by pixel in DrawBitmap.
  if (IsPalettized() && !bitmap->colors.empty()) {
    // The colour table keeps blue first.
    plat::PaletteEntry entries[256] = {};
    // Stops at the end of a short colour table and leaves the remaining entries black.
    for (std::size_t i = 0; i < 256 && i * 4 + 2 < bitmap->colors.size(); ++i)
      entries[i] = {bitmap->colors[i * 4 + 2], bitmap->colors[i * 4 + 1], bitmap->colors[i * 4], 0};
    if (plat::DisplayPalette* p = pCurrentDriver->CreatePalette(plat::PAL_8BIT | plat::PAL_ALLOW256, entries)) {
      surface->SetPalette(p);
      p->Release();
    }
  }
  DrawBitmap(bitmap);
}

void Surface::ReadCaps() {
  std::uint32_t caps = 0;
  flags &= static_cast<std::uint8_t>(~SURFACE_IS_TEXTURE);
  if (surface && surface->GetCaps(caps) == plat::DD_OK && (caps & plat::CAPS_TEXTURE)) flags |= SURFACE_IS_TEXTURE;
  // Marked known even when the query failed, so it is not asked again until Release or Detach
  // clears the flags.
  flags |= SURFACE_CAPS_KNOWN;
}

void Surface::ReadMipmapCaps() {
  if (!(flags & SURFACE_CAPS_KNOWN)) ReadCaps();
  flags &= static_cast<std::uint8_t>(~SURFACE_IS_MIPMAPPED);
  std::uint32_t caps = 0;
  // No null test is needed: the texture flag is set only while there is a surface, and Release and
  // Detach clear both together.
  if ((flags & SURFACE_IS_TEXTURE) && surface->GetCaps(caps) == plat::DD_OK && (caps & plat::CAPS_MIPMAP))
    flags |= SURFACE_IS_MIPMAPPED;
  flags |= SURFACE_MIPMAP_KNOWN;
}

void Surface::ReadPixelFormat() {
  plat::PixelFormat f;
  flags &= static_cast<std::uint8_t>(~SURFACE_IS_PALETTIZED);
  if (surface && surface->GetPixelFormat(f) == plat::DD_OK && (f.flags & plat::PF_PALETTEINDEXED_ANY))
    flags |= SURFACE_IS_PALETTIZED;
  flags |= SURFACE_FORMAT_KNOWN;
}

// The format is asked for on first use and then answered from the flags.
int Surface::IsPalettized() {
  if (!(flags & SURFACE_FORMAT_KNOWN)) ReadPixelFormat();
  return (flags & SURFACE_IS_PALETTIZED) != 0;
}

void Surface::QueryTexture() {
  if (!(flags & SURFACE_CAPS_KNOWN)) ReadCaps();
  // The texture interface of our surfaces is the surface itself.
  if ((flags & SURFACE_IS_TEXTURE) && !texture) {
    // The second reference is what Release and Detach give back through `texture`.
    surface->AddRef();
    texture = surface;
  }
}

int Surface::SamePixelFormat(Surface& other) {
  plat::PixelFormat a, b;
  if (!surface || !other.surface || surface->GetPixelFormat(a) != plat::DD_OK ||
      other.surface->GetPixelFormat(b) != plat::DD_OK)
    return 0;
  return a == b;
}

plat::DisplayPalette* Surface::GetPalette() {
  plat::DisplayPalette* p = nullptr;
  if (!surface || surface->GetPalette(&p) != plat::DD_OK) return nullptr;
  // The reference from the query is dropped at once, so the caller gets a borrowed pointer. It
  // must not be released and should not be kept beyond the surface's use of the palette.
  p->Release();
  return p;
}

int Surface::Lock(plat::SurfaceDesc& out, std::uint32_t lock_flags, const plat::Rect* rect) {
  out = plat::SurfaceDesc{};
  return surface && surface->Lock(rect, out, lock_flags) == plat::DD_OK;
}

int Surface::Unlock(const plat::Rect* rect) { return surface && surface->Unlock(rect) == plat::DD_OK; }

int Surface::SetColorKey(std::uint32_t key_flags, const plat::ColorKey* key) {
  return surface && surface->SetColorKey(key_flags, key) == plat::DD_OK;
}

// Writes the bitmap at the top-left corner, without scaling; whatever exceeds the smaller of the
// two sizes is left out.
int Surface::DrawBitmap(const Bitmap* bitmap) {
  if (!bitmap || !surface) return 0;
  plat::SurfaceDesc d;
  if (!Lock(d, plat::LOCK_WAIT | plat::LOCK_WRITEONLY, nullptr)) return 0;
  const int w = std::min(bitmap->width, width), h = std::min(bitmap->height, height);
  const int bytes = plat::FormatBytes(d.format);
  const bool indexed = (d.format.flags & plat::PF_PALETTEINDEXED_ANY) != 0;
  for (int y = 0; y < h; ++y) {
    // Rows are stepped by the locked surface's pitch, which can be wider than its pixels.
    auto* row = static_cast<std::uint8_t*>(d.memory) + static_cast<std::size_t>(y) * d.pitch;
    for (int x = 0; x < w; ++x) {
      std::uint32_t v;
      // Palette indices are copied as they are, which relies on the surface having the bitmap's
      // own colours, as CreateFromBitmap sets them. Other pixels go through RGB.
      if (indexed && bitmap->bits == 8) v = bitmap->pixels[static_cast<std::size_t>(y) * bitmap->Pitch() + x];
      else v = Pack(BitmapRgb(*bitmap, x, y), d.format);
      // Stores the low byte first: 0xFC00 becomes 00 FC.
      for (int i = 0; i < bytes; ++i) row[x * bytes + i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
  }
  return Unlock(nullptr);
}

// Nothing is converted or scaled, so the formats must be equal and only the common area is copied:
// a 64 by 64 source onto 32 by 128 copies 32 by 64.
int Surface::CopyFrom(Surface& source) {
  if (!SamePixelFormat(source)) return 0;
  plat::Rect r{0, 0, source.width, source.height};
  if (width < source.width || height < source.height)
    r = plat::Rect{0, 0, std::min(width, source.width), std::min(height, source.height)};
  return CopyRect(0, 0, source, r, plat::BLTFAST_WAIT);
}

namespace {
// One restore of whichever surface is lost; false when a restore fails.
bool RestoreLost(plat::DisplaySurface* a, plat::DisplaySurface* b) {
  for (plat::DisplaySurface* s : {a, b})
    if (s && s->IsLost() != plat::DD_OK && s->Restore() != plat::DD_OK) return false;
  return true;
}
}  // namespace

// The surface is the target and `source` may be null, for operations that need none. The wait flag
// is added whatever the caller passed.
int Surface::Blt(const plat::Rect* dest, plat::DisplaySurface* source, const plat::Rect* source_rect,
                 std::uint32_t blt_flags, const plat::BltFx* fx) {
  if (!surface) return 0;
  blt_flags |= plat::BLT_WAIT;
  plat::HResult r = surface->Blt(dest, source, source_rect, blt_flags, fx);
  if (r == plat::DDERR_SURFACELOST) {
    // Restored once and repeated; the repeat's result is the answer.
    if (!RestoreLost(surface, source)) return 0;
    r = surface->Blt(dest, source, source_rect, blt_flags, fx);
  }
  return r == plat::DD_OK;
}

// Copies to a point without scaling, with the same single restore and repeat as Blt.
int Surface::BltFast(int x, int y, plat::DisplaySurface* source, const plat::Rect* source_rect,
                     std::uint32_t blt_flags) {
  if (!surface) return 0;
  blt_flags |= plat::BLTFAST_WAIT;
  plat::HResult r = surface->BltFast(x, y, source, source_rect, blt_flags);
  if (r == plat::DDERR_SURFACELOST) {
    if (!RestoreLost(surface, source)) return 0;
    r = surface->BltFast(x, y, source, source_rect, blt_flags);
  }
  return r == plat::DD_OK;
}

int Surface::BltGdi(int x, int y, Surface& source, const plat::Rect& rect) {
  // A plain copy of the rectangle from its top-left corner.
  return BltFast(x, y, source.surface, &rect, 0);
}

// Both ways end in BltFast, but the caller's flags are passed on only when the driver reports
// hardware blits; BltGdi makes a plain copy.
int Surface::CopyRect(int x, int y, Surface& source, const plat::Rect& rect, std::uint32_t blt_flags) {
  if (pCurrentDriver && (pCurrentDriver->GetHardwareCaps()->caps & plat::DDCAPS_BLT))
    return BltFast(x, y, source.surface, &rect, blt_flags);
  return BltGdi(x, y, source, rect);
}

int Surface::SetAsTexture(int stage) {
  Device3D* device = pGlobalData ? pGlobalData->device : nullptr;
  if (!device || !device->d3dDevice) return 0;
  // The mipmap answer must be known before the filter is chosen. ReadMipmapCaps reads the texture
  // flag as well, which QueryTexture needs below.
  if (!(flags & SURFACE_MIPMAP_KNOWN)) ReadMipmapCaps();
  constexpr std::uint32_t kMipFilter = 18;
  device->SetTextureStageState(static_cast<std::uint32_t>(stage), kMipFilter,
                               (flags & SURFACE_IS_MIPMAPPED) ? textureFilter[2] : 1);
  // `texture` is filled on first use and then kept until Release or Detach. It stays null for a
  // surface that was not made as a texture.
  if (!texture) QueryTexture();
  return device->d3dDevice->SetTexture(static_cast<std::uint32_t>(stage), texture) == plat::DD_OK;
}

// An object without a surface gives a default frame buffer.
plat::FrameBuffer Surface::Memory() { return surface ? surface->Memory() : plat::FrameBuffer{}; }
