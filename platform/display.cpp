// The software display: surfaces in memory and the blits between them.
#include "platform/display.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>

#include "platform/backend.h"

namespace plat {

namespace {

// State shared by the whole process and guarded by the mutex: the surfaces alive, the failures
// still to be simulated and the path of a pending capture.
struct Registry {
  std::mutex mutex;
  std::set<DisplaySurface*> surfaces;
  int fail_creations = 0;
  int fail_after = 0;
  int fail_restores = 0;
  std::string capture_path;
};
Registry& Live() {
  static Registry r;
  return r;
}

PixelFormat Rgb(std::uint32_t flags, std::uint32_t bits, std::uint32_t r, std::uint32_t g, std::uint32_t b,
                std::uint32_t a) {
  PixelFormat f;
  f.flags = flags;
  f.bitCount = bits;
  f.rMask = r;
  f.gMask = g;
  f.bMask = b;
  f.aMask = a;
  return f;
}

// Right and bottom are exclusive, and an empty rectangle is accepted. The signs are tested first,
// so the casts to unsigned see no negative value.
bool RectInside(const Rect& r, std::uint32_t w, std::uint32_t h) {
  return r.left >= 0 && r.top >= 0 && r.left <= r.right && r.top <= r.bottom &&
         static_cast<std::uint32_t>(r.right) <= w && static_cast<std::uint32_t>(r.bottom) <= h;
}

// Pixels are read low byte first, whatever the machine's byte order. The fourth byte is widened to
// unsigned before its shift, since it would otherwise move into the sign bit of an int.
std::uint32_t ReadPixel(const std::uint8_t* p, int bytes) {
  switch (bytes) {
    case 1:
      return p[0];
    case 2:
      return static_cast<std::uint32_t>(p[0] | (p[1] << 8));
    default:
      return static_cast<std::uint32_t>(p[0] | (p[1] << 8) | (p[2] << 16)) | (static_cast<std::uint32_t>(p[3]) << 24);
  }
}

void WritePixel(std::uint8_t* p, int bytes, std::uint32_t v) {
  for (int i = 0; i < bytes; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A row copied but for the pixels within the key's range.
template <typename Pixel>
void KeyedRow(const std::uint8_t* from, std::uint8_t* to, int count, const ColorKey& key) {
  // The key's range includes both ends, and the pixel is compared as one number, not channel by
  // channel. The memcpy calls allow for rows that are not aligned to Pixel.
  for (int x = 0; x < count; ++x) {
    Pixel v;
    std::memcpy(&v, from + static_cast<std::size_t>(x) * sizeof(Pixel), sizeof(Pixel));
    if (v >= key.low && v <= key.high) continue;
    std::memcpy(to + static_cast<std::size_t>(x) * sizeof(Pixel), &v, sizeof(Pixel));
  }
}

// A channel's value scaled to 8 bits.
std::uint8_t Channel(std::uint32_t pixel, std::uint32_t mask) {
  // An empty mask must leave here, as the search for its lowest set bit would not end.
  if (!mask) return 0;
  int shift = 0;
  while (!((mask >> shift) & 1)) ++shift;
  // For green in 565 the mask 0x07E0 gives shift 5 and max 63, so a stored 32 becomes 32 * 255 /
  // 63 = 129.
  const std::uint32_t max = mask >> shift;
  return static_cast<std::uint8_t>(((pixel & mask) >> shift) * 255 / max);
}

}  // namespace

PixelFormat FormatRGB565() { return Rgb(PF_RGB, 16, 0xF800, 0x07E0, 0x001F, 0); }
PixelFormat FormatXRGB8888() { return Rgb(PF_RGB, 32, 0xFF0000, 0xFF00, 0xFF, 0); }
PixelFormat FormatARGB1555() { return Rgb(PF_RGB | PF_ALPHAPIXELS, 16, 0x7C00, 0x03E0, 0x001F, 0x8000); }
PixelFormat FormatARGB4444() { return Rgb(PF_RGB | PF_ALPHAPIXELS, 16, 0x0F00, 0x00F0, 0x000F, 0xF000); }
PixelFormat FormatARGB8888() { return Rgb(PF_RGB | PF_ALPHAPIXELS, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u); }
PixelFormat FormatPalette8() { return Rgb(PF_RGB | PF_PALETTEINDEXED8, 8, 0, 0, 0, 0); }
PixelFormat FormatZ16() { return Rgb(PF_ZBUFFER, 16, 0xFFFF, 0, 0, 0); }
PixelFormat FormatZ32() { return Rgb(PF_ZBUFFER, 32, 0xFFFFFFFFu, 0, 0, 0); }

// Zero marks a depth that surfaces cannot have; CreateSurface refuses such formats.
int FormatBytes(const PixelFormat& format) {
  switch (format.bitCount) {
    case 8:
      return 1;
    case 16:
      return 2;
    case 32:
      return 4;
    default:
      return 0;
  }
}

// Rows are rounded up to a multiple of four bytes: five 16-bit pixels take 10 bytes and get a
// pitch of 12.
int PitchFor(int width, const PixelFormat& format) { return (width * FormatBytes(format) + 3) & ~3; }

// Palettes.

std::uint32_t DisplayPalette::AddRef() { return ++refs_; }
std::uint32_t DisplayPalette::Release() {
  // The count is kept in a local because the member is gone once the object is deleted.
  const std::uint32_t left = --refs_;
  if (left == 0) delete this;
  return left;
}

HResult DisplayPalette::GetEntries(int first, int count, PaletteEntry* out) const {
  // A count of zero is accepted and copies nothing. The range must lie wholly within the 256
  // entries; it is not cut to fit.
  if (!out || first < 0 || count < 0 || first + count > 256) return DDERR_INVALIDPARAMS;
  std::copy(entries_ + first, entries_ + first + count, out);
  return DD_OK;
}

HResult DisplayPalette::SetEntries(int first, int count, const PaletteEntry* in) {
  if (!in || first < 0 || count < 0 || first + count > 256) return DDERR_INVALIDPARAMS;
  std::copy(in, in + count, entries_ + first);
  return DD_OK;
}

// Surfaces.

DisplaySurface::~DisplaySurface() {
  if (palette_) palette_->Release();
  // This must come before the lock: releasing the last reference to an attached surface runs its
  // destructor, which takes the same mutex.
  for (DisplaySurface* s : attached_) s->Release();
  std::lock_guard<std::mutex> lock(Live().mutex);
  Live().surfaces.erase(this);
}

std::uint32_t DisplaySurface::AddRef() { return ++refs_; }
std::uint32_t DisplaySurface::Release() {
  const std::uint32_t left = --refs_;
  if (left == 0) delete this;
  return left;
}

// The description is reset first and carries no pixel pointer; Lock adds that.
HResult DisplaySurface::GetSurfaceDesc(SurfaceDesc& out) const {
  out = SurfaceDesc{};
  out.flags = SD_CAPS | SD_WIDTH | SD_HEIGHT | SD_PITCH | SD_PIXELFORMAT;
  out.width = width_;
  out.height = height_;
  out.pitch = pitch_;
  out.caps = caps_;
  out.caps2 = caps2_;
  out.format = format_;
  out.srcKey = src_key_;
  return DD_OK;
}

HResult DisplaySurface::GetCaps(std::uint32_t& caps) const {
  caps = caps_;
  return DD_OK;
}

HResult DisplaySurface::GetPixelFormat(PixelFormat& out) const {
  out = format_;
  return DD_OK;
}

// Locks the whole surface even when a rectangle is given, so a second Lock fails until Unlock. The
// pointer is to the rectangle's top left pixel while the pitch stays that of the surface: left 10,
// top 2 at 16 bits and pitch 128 gives offset 2 * 128 + 20 = 276.
HResult DisplaySurface::Lock(const Rect* rect, SurfaceDesc& out, std::uint32_t) {
  if (lost_) return DDERR_SURFACELOST;
  if (locked_) return DDERR_SURFACEBUSY;
  Rect r = rect ? *rect : Rect{0, 0, static_cast<std::int32_t>(width_), static_cast<std::int32_t>(height_)};
  if (!RectInside(r, width_, height_)) return DDERR_INVALIDRECT;
  GetSurfaceDesc(out);
  out.flags |= SD_LPSURFACE;
  out.memory = pixels_.data() + static_cast<std::size_t>(r.top) * pitch_ +
               static_cast<std::size_t>(r.left) * FormatBytes(format_);
  locked_ = true;
  return DD_OK;
}

HResult DisplaySurface::Unlock(const Rect*) {
  if (!locked_) return DDERR_NOTLOCKED;
  locked_ = false;
  // Writing through the pointer goes unnoticed, so the end of the lock is the moment at which a
  // primary shows its new picture.
  if (caps_ & CAPS_PRIMARYSURFACE) Present();
  return DD_OK;
}

// Fills a rectangle or copies one, scaled where the sizes differ. Rectangles are not clipped: one
// that leaves its surface is refused before any pixel changes.
HResult DisplaySurface::Blt(const Rect* dest, DisplaySurface* source, const Rect* source_rect, std::uint32_t flags,
                            const BltFx* fx) {
  if (lost_ || (source && source->lost_)) return DDERR_SURFACELOST;
  if (locked_ || (source && source->locked_)) return DDERR_SURFACEBUSY;
  const Rect whole{0, 0, static_cast<std::int32_t>(width_), static_cast<std::int32_t>(height_)};
  const Rect d = dest ? *dest : whole;
  if (!RectInside(d, width_, height_)) return DDERR_INVALIDRECT;
  const int bytes = FormatBytes(format_);
  // A fill uses neither the source's pixels nor its rectangle, though a lost or locked source has
  // already stopped the call above.
  if (flags & BLT_COLORFILL) {
    if (!fx) return DDERR_INVALIDPARAMS;
    // One row of the colour, then copied down the rectangle.
    const std::size_t span = static_cast<std::size_t>(d.right - d.left) * bytes;
    std::vector<std::uint8_t> pattern(span);
    for (std::size_t i = 0; i < span; i += static_cast<std::size_t>(bytes))
      WritePixel(&pattern[i], bytes, fx->fillColor);
    // The test of span leaves out rectangles without width, for which the pattern is empty.
    for (int y = d.top; y < d.bottom && span; ++y)
      std::memcpy(pixels_.data() + static_cast<std::size_t>(y) * pitch_ + static_cast<std::size_t>(d.left) * bytes,
                  pattern.data(), span);
    if (caps_ & CAPS_PRIMARYSURFACE) Present();
    return DD_OK;
  }
  if (!source) return DDERR_INVALIDPARAMS;
  // Pixels are copied as raw values without conversion, so both formats must be equal.
  if (!(source->format_ == format_)) return DDERR_INVALIDPIXELFORMAT;
  const Rect s = source_rect ? *source_rect
                             : Rect{0, 0, static_cast<std::int32_t>(source->width_),
                                    static_cast<std::int32_t>(source->height_)};
  if (!RectInside(s, source->width_, source->height_)) return DDERR_INVALIDRECT;
  const int dw = d.right - d.left, dh = d.bottom - d.top;
  const int sw = s.right - s.left, sh = s.bottom - s.top;
  // An empty destination succeeds without presenting. An empty source for a destination with
  // pixels is an error, as there is nothing to scale.
  if (dw == 0 || dh == 0) return DD_OK;
  if (sw == 0 || sh == 0) return DDERR_INVALIDRECT;
  bool keyed = false;
  ColorKey key;
  if (flags & BLT_KEYSRCOVERRIDE) {
    if (!fx) return DDERR_INVALIDPARAMS;
    keyed = true;
    key = fx->srcKey;
  } else if (flags & BLT_KEYSRC) {
    keyed = source->has_src_key_;
    key = source->src_key_;
  }
  // A copy within one surface may overlap: read from a snapshot.
  std::vector<std::uint8_t> snapshot;
  const std::uint8_t* src_pixels = source->pixels_.data();
  if (source == this) {
    // The whole surface is copied. Without it a row copy could overlap itself, and later rows
    // could read pixels that this blit had already written.
    snapshot = pixels_;
    src_pixels = snapshot.data();
  }
  const bool same_size = dw == sw && dh == sh;
  for (int y = 0; y < dh; ++y) {
    // Scaling takes the nearest earlier row: two source rows over four give 0, 0, 1, 1. The
    // product is 64-bit so that large sizes do not overflow, and y < dh keeps the result inside
    // the source.
    const int sy = s.top + (same_size ? y : static_cast<int>(static_cast<std::int64_t>(y) * sh / dh));
    const std::uint8_t* srow = src_pixels + static_cast<std::size_t>(sy) * source->pitch_;
    std::uint8_t* drow = pixels_.data() + static_cast<std::size_t>(d.top + y) * pitch_ +
                         static_cast<std::size_t>(d.left) * bytes;
    // Without key or scaling a row is one block of bytes.
    if (same_size && !keyed) {
      std::memcpy(drow, srow + static_cast<std::size_t>(s.left) * bytes, static_cast<std::size_t>(dw) * bytes);
      continue;
    }
    if (same_size && bytes == 2) {
      KeyedRow<std::uint16_t>(srow + static_cast<std::size_t>(s.left) * 2, drow, dw, key);
      continue;
    }
    if (same_size && bytes == 4) {
      KeyedRow<std::uint32_t>(srow + static_cast<std::size_t>(s.left) * 4, drow, dw, key);
      continue;
    }
    // What remains is scaled copies and keyed 8-bit ones, done pixel by pixel.
    for (int x = 0; x < dw; ++x) {
      const int sx = s.left + (same_size ? x : static_cast<int>(static_cast<std::int64_t>(x) * sw / dw));
      const std::uint32_t v = ReadPixel(srow + static_cast<std::size_t>(sx) * bytes, bytes);
      if (keyed && v >= key.low && v <= key.high) continue;
      WritePixel(drow + static_cast<std::size_t>(x) * bytes, bytes, v);
    }
  }
  if (caps_ & CAPS_PRIMARYSURFACE) Present();
  return DD_OK;
}

// The destination gets the source rectangle's size, so Blt does not scale here. A position that
// puts part of it outside the surface fails with DDERR_INVALIDRECT.
HResult DisplaySurface::BltFast(int x, int y, DisplaySurface* source, const Rect* source_rect, std::uint32_t flags) {
  if (!source) return DDERR_INVALIDPARAMS;
  const Rect s = source_rect ? *source_rect
                             : Rect{0, 0, static_cast<std::int32_t>(source->width_),
                                    static_cast<std::int32_t>(source->height_)};
  const Rect d{x, y, x + (s.right - s.left), y + (s.bottom - s.top)};
  return Blt(&d, source, &s, (flags & BLTFAST_SRCCOLORKEY) ? BLT_KEYSRC : 0, nullptr);
}

// Shows the back buffer by exchanging pixel storage, not surfaces: callers' surface pointers stay
// valid, and the back buffer then holds the former front picture. The surface passed in is
// ignored; the first attached one is the back buffer, which CreateSurface puts there.
HResult DisplaySurface::Flip(DisplaySurface*, std::uint32_t) {
  if (!(caps_ & CAPS_FLIP) || attached_.empty()) return DDERR_NOTFLIPPABLE;
  DisplaySurface* back = attached_.front();
  if (lost_ || back->lost_) return DDERR_SURFACELOST;
  if (locked_ || back->locked_) return DDERR_SURFACEBUSY;
  // The storage carries no size or format of its own, so both surfaces must agree in these, as a
  // pair made by CreateSurface does. Pixel pointers taken earlier follow their storage to the
  // other surface.
  std::swap(pixels_, back->pixels_);
  Present();
  return DD_OK;
}

HResult DisplaySurface::GetAttachedSurface(std::uint32_t caps, DisplaySurface** out) {
  if (!out) return DDERR_INVALIDPARAMS;
  *out = nullptr;
  for (DisplaySurface* s : attached_) {
    // All the requested bits must be present; with caps of 0 the first attached surface matches.
    // The caller receives a reference of its own and has to release it.
    if ((s->caps_ & caps) == caps) {
      s->AddRef();
      *out = s;
      return DD_OK;
    }
  }
  return DDERR_NOTFOUND;
}

HResult DisplaySurface::AddAttachedSurface(DisplaySurface* surface) {
  if (!surface || surface == this) return DDERR_INVALIDPARAMS;
  // A surface can be attached once, so the list holds one reference per entry, which the
  // destructor gives back.
  if (std::find(attached_.begin(), attached_.end(), surface) != attached_.end()) return DDERR_INVALIDPARAMS;
  // A depth buffer must have exactly this surface's size.
  if ((surface->caps_ & CAPS_ZBUFFER) && (surface->width_ != width_ || surface->height_ != height_))
    return DDERR_INVALIDPARAMS;
  surface->AddRef();
  attached_.push_back(surface);
  return DD_OK;
}

HResult DisplaySurface::SetPalette(DisplayPalette* palette) {
  // The new palette is referenced before the old one is released. Setting the same palette again
  // could otherwise delete it in between. Null detaches the current palette.
  if (palette) palette->AddRef();
  if (palette_) palette_->Release();
  palette_ = palette;
  return DD_OK;
}

HResult DisplaySurface::GetPalette(DisplayPalette** out) {
  if (!out) return DDERR_INVALIDPARAMS;
  *out = palette_;
  if (!palette_) return DDERR_NOPALETTEATTACHED;
  // The reference belongs to the caller. Without a palette the caller gets null along with the
  // error.
  palette_->AddRef();
  return DD_OK;
}

HResult DisplaySurface::SetColorKey(std::uint32_t flags, const ColorKey* key) {
  // Source keys are the one kind kept. A null key removes the current one, after which BLT_KEYSRC
  // copies every pixel.
  if (!(flags & CKEY_SRCBLT)) return DDERR_UNSUPPORTED;
  has_src_key_ = key != nullptr;
  src_key_ = key ? *key : ColorKey{};
  return DD_OK;
}

HResult DisplaySurface::IsLost() const { return lost_ ? DDERR_SURFACELOST : DD_OK; }

// Makes a lost surface usable again and then does the same for those attached to it. A surface
// that was not lost uses up no simulated failure.
HResult DisplaySurface::Restore() {
  if (lost_) {
    // The lock ends with this block, before the attached surfaces are restored, since their own
    // Restore takes it again.
    std::lock_guard<std::mutex> lock(Live().mutex);
    if (Live().fail_restores > 0) {
      --Live().fail_restores;
      return DDERR_GENERIC;
    }
  }
  if (lost_ && discard_on_restore_) {
    // The lost picture is replaced by a fixed byte pattern, 13, 110, 207, 48 and so on, so a
    // caller that does not redraw after restoring shows it plainly.
    for (std::size_t i = 0; i < pixels_.size(); ++i) pixels_[i] = static_cast<std::uint8_t>(i * 97 + 13);
  }
  lost_ = false;
  discard_on_restore_ = false;
  for (DisplaySurface* s : attached_) s->Restore();
  return DD_OK;
}

// The pixels stay as they are until Restore, which overwrites them if the picture is to be
// discarded.
void DisplaySurface::MarkLost(bool discard_picture) {
  lost_ = true;
  discard_on_restore_ = discard_picture;
}

// A view of the surface's own pixels, not a copy; it must not outlive the surface. Neither the
// lock nor the lost state is checked.
FrameBuffer DisplaySurface::Memory() {
  FrameBuffer f;
  f.pixels = pixels_.data();
  f.width = static_cast<int>(width_);
  f.height = static_cast<int>(height_);
  f.pitch = pitch_;
  f.format = format_;
  return f;
}

RgbaImage DisplaySurface::ToRgba() const {
  RgbaImage image;
  image.width = static_cast<int>(width_);
  image.height = static_cast<int>(height_);
  image.pixels.resize(static_cast<std::size_t>(width_) * height_ * 4);
  const int bytes = FormatBytes(format_);
  // The table starts as zeros, so an indexed surface without a palette comes out opaque black.
  PaletteEntry entries[256] = {};
  if (palette_) palette_->GetEntries(0, 256, entries);
  const bool indexed = (format_.flags & PF_PALETTEINDEXED_ANY) != 0;
  for (std::uint32_t y = 0; y < height_; ++y) {
    const std::uint8_t* row = pixels_.data() + static_cast<std::size_t>(y) * pitch_;
    for (std::uint32_t x = 0; x < width_; ++x) {
      std::uint8_t* out = &image.pixels[(static_cast<std::size_t>(y) * width_ + x) * 4];
      const std::uint32_t v = bytes ? ReadPixel(row + static_cast<std::size_t>(x) * bytes, bytes) : 0;
      if (indexed) {
        const PaletteEntry& e = entries[v & 0xFF];
        out[0] = e.red;
        out[1] = e.green;
        out[2] = e.blue;
        out[3] = 255;
      } else if (format_.flags & PF_ZBUFFER) {
        // Depth is shown as grey, its value going to all three colours.
        out[0] = out[1] = out[2] = Channel(v, format_.rMask);
        out[3] = 255;
      } else {
        out[0] = Channel(v, format_.rMask);
        out[1] = Channel(v, format_.gMask);
        out[2] = Channel(v, format_.bMask);
        // Formats without alpha come out opaque, whatever their spare bits hold.
        out[3] = (format_.flags & PF_ALPHAPIXELS) ? Channel(v, format_.aMask) : 255;
      }
    }
  }
  return image;
}

// Holds nest: each needs its own ReleasePresents, and the picture waits for the last.
void DisplaySurface::HoldPresents() { ++presents_held_; }

void DisplaySurface::ReleasePresents() {
  // However many presents were asked for during the hold, one is made now, and none if nothing was
  // asked. A release without a hold does nothing.
  if (presents_held_ > 0 && --presents_held_ == 0 && present_waiting_) Present();
}

// Brings the picture to the window and, when a capture was requested, writes it to a file first.
// While presents are held it just notes that one is due.
void DisplaySurface::Present() {
  if (presents_held_ > 0) {
    present_waiting_ = true;
    return;
  }
  present_waiting_ = false;
  std::string capture;
  {
    std::lock_guard<std::mutex> lock(Live().mutex);
    // Swapping takes the path and clears it in one step, so a request is served once. The file is
    // written after the lock is released, which keeps other users of the registry from waiting for
    // it.
    capture.swap(Live().capture_path);
  }
  if (!capture.empty()) PngWrite(capture, ToRgba());
  void* native = detail::NativeOf(window_);
  // Without a native window nothing is shown, but a capture has still been written.
  if (native) detail::CurrentWindowBackend()->PresentFrame(native, Memory());
}

// Surface creation, lost surfaces and captures for the display object and tests.

void MarkAllSurfacesLost(bool discard_picture) {
  std::lock_guard<std::mutex> lock(Live().mutex);
  // The lock is held throughout the walk, which works because MarkLost does not take it.
  for (DisplaySurface* s : Live().surfaces) s->MarkLost(discard_picture);
}

// With count 1 and after 2, the next two creations pass this check and the third fails. A new call
// replaces whatever was left of the last.
void FailNextSurfaceCreations(int count, int after) {
  std::lock_guard<std::mutex> lock(Live().mutex);
  Live().fail_creations = count;
  Live().fail_after = after;
}

void FailNextRestores(int count) {
  std::lock_guard<std::mutex> lock(Live().mutex);
  Live().fail_restores = count;
}

int LiveSurfaceCount() {
  std::lock_guard<std::mutex> lock(Live().mutex);
  // Back buffers made along with a primary are counted as well.
  return static_cast<int>(Live().surfaces.size());
}

void RequestFrameCapture(const std::string& native_path) {
  std::lock_guard<std::mutex> lock(Live().mutex);
  // The next surface to present takes the path, whichever it is. A second request before then
  // replaces the first.
  Live().capture_path = native_path;
}

// Creates a surface and, for a flipping primary, its back buffer. The simulated failures come
// first, so they count even calls whose description would be refused.
HResult DisplayObject::CreateSurface(const SurfaceDesc& desc, DisplaySurface** out) {
  if (!out) return DDERR_INVALIDPARAMS;
  *out = nullptr;
  {
    std::lock_guard<std::mutex> lock(Live().mutex);
    if (Live().fail_creations > 0) {
      if (Live().fail_after > 0) {
        --Live().fail_after;
      } else {
        --Live().fail_creations;
        return DDERR_OUTOFMEMORY;
      }
    }
  }
  // A field of the description counts just when its flag is set; otherwise it is taken as zero or,
  // for the format, as the display's.
  const std::uint32_t caps = (desc.flags & SD_CAPS) ? desc.caps : 0;
  const bool primary = (caps & CAPS_PRIMARYSURFACE) != 0;
  std::uint32_t w = (desc.flags & SD_WIDTH) ? desc.width : 0;
  std::uint32_t h = (desc.flags & SD_HEIGHT) ? desc.height : 0;
  PixelFormat format = (desc.flags & SD_PIXELFORMAT) ? desc.format : PixelFormat{};
  if (primary) {
    // The primary has the display's size and format.
    SurfaceDesc mode;
    GetDisplayMode(mode);
    w = mode.width;
    h = mode.height;
    format = mode.format;
  } else if (!(desc.flags & SD_PIXELFORMAT)) {
    SurfaceDesc mode;
    GetDisplayMode(mode);
    format = mode.format;
  }
  constexpr std::uint32_t kMaxSide = 16384;
  // The side limit keeps sizes in range: at most 16384 * 4 = 65536 bytes a row and 2^30 bytes a
  // surface.
  if (w == 0 || h == 0 || w > kMaxSide || h > kMaxSide || FormatBytes(format) == 0) return DDERR_INVALIDPARAMS;
  const bool flipping = (caps & CAPS_FLIP) != 0;
  const std::uint32_t backs = (desc.flags & SD_BACKBUFFERCOUNT) ? desc.backBufferCount : 0;
  // Flipping is offered for a primary with exactly one back buffer, the arrangement Flip relies
  // on.
  if (flipping && (!primary || backs != 1)) return DDERR_INVALIDPARAMS;

  // Both surfaces of a flipping pair come from here with equal size, format and pitch, which lets
  // Flip exchange their pixels. The picture starts as zeros, and the surface is registered once it
  // is filled in.
  auto make = [&](std::uint32_t surface_caps) {
    auto* s = new DisplaySurface;
    s->creator_ = this;
    s->width_ = w;
    s->height_ = h;
    s->format_ = format;
    s->pitch_ = PitchFor(static_cast<int>(w), format);
    s->caps_ = surface_caps;
    s->caps2_ = desc.caps2;
    s->pixels_.assign(static_cast<std::size_t>(s->pitch_) * h, 0);
    std::lock_guard<std::mutex> lock(Live().mutex);
    Live().surfaces.insert(s);
    return s;
  };
  std::uint32_t own_caps = caps;
  // A caller that names no kind of memory gets video memory in the reported caps. The pixels are
  // held in the same way for both kinds.
  if (!(own_caps & (CAPS_SYSTEMMEMORY | CAPS_VIDEOMEMORY))) own_caps |= CAPS_VIDEOMEMORY;
  DisplaySurface* s = make(own_caps);
  if (primary) s->window_ = window_;
  if (flipping) {
    // The back buffer keeps CAPS_FLIP but not CAPS_PRIMARYSURFACE, so drawing into it does not
    // present.
    DisplaySurface* back = make((own_caps & ~(CAPS_PRIMARYSURFACE | CAPS_FLIP)) | CAPS_BACKBUFFER | CAPS_FLIP);
    // There is no AddRef here, unlike in AddAttachedSurface: the front takes over the reference
    // the back buffer was created with and releases it in its destructor.
    s->attached_.push_back(back);
  }
  *out = s;
  return DD_OK;
}

HResult DisplayObject::CreatePalette(std::uint32_t flags, const PaletteEntry* entries, DisplayPalette** out) {
  if (!out || !(flags & PAL_8BIT)) return DDERR_INVALIDPARAMS;
  auto* p = new DisplayPalette;
  // When entries are given, all 256 are read, so a shorter table will not do.
  if (entries) p->SetEntries(0, 256, entries);
  *out = p;
  return DD_OK;
}

HResult DisplayObject::RestoreAllSurfaces() {
  // The surfaces are gathered under the lock and restored after it is released, because Restore
  // takes the same mutex for a lost surface.
  std::vector<DisplaySurface*> mine;
  {
    std::lock_guard<std::mutex> lock(Live().mutex);
    for (DisplaySurface* s : Live().surfaces)
      if (s->creator_ == this) mine.push_back(s);
  }
  for (DisplaySurface* s : mine) s->Restore();
  return DD_OK;
}

}  // namespace plat
