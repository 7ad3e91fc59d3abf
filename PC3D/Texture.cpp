/*
 * Keeps each texture picture either in the entry's own memory or in a display surface, and finds
 * cached entries by page, set and position. An entry made with its own memory is filled through
 * Pixels and moved by Commit; ReleaseSurface brings the picture back, and Image describes
 * whichever memory holds it now. A registry of live entries, separate from the cache, lets one
 * call take every picture off its surface. The material code at the end tracks colour changes so
 * that Select resends a colour only after one.
 */
#include "PC3D/Texture.h"

#include <cstring>
#include <unordered_set>

#include "PC3D/PC3D.h"

std::vector<TextureEntry*> textureCache;
std::uint16_t currentTextureSet = 0;
bool releaseTexturesAfterLoad = true;

namespace {
std::unique_ptr<Material> default_material;
// Both constructors add to this set and the destructor removes, so it also covers entries that
// were never cached. The function-local static exists from the first call, whatever the order of
// static initialisation.
std::unordered_set<TextureEntry*>& LiveEntries() {
  static std::unordered_set<TextureEntry*> live;
  return live;
}
}  // namespace

// Bits 0-3 take x in steps of 64, bit 4 takes bit 8 of y and bit 11 takes bit 9 of y; 0x80 is
// fixed. For (640, 256): 10 + 16 + 128 = 0x9A.
std::uint16_t TexturePageWord(int x, int y) {
  return static_cast<std::uint16_t>(((x >> 6) & 0xF) | (((y >> 8) & 1) << 4) | 0x80 | (((y >> 9) & 1) << 11));
}

bool TextureRasterFormat(const plat::PixelFormat& f, plat::RasterFormat& out) {
  if (f == plat::FormatRGB565()) {
    out = plat::RasterFormat::kRgb565;
  } else if (f == plat::FormatARGB4444()) {
    out = plat::RasterFormat::kArgb4444;
  } else if (f == plat::FormatARGB8888()) {
    out = plat::RasterFormat::kArgb8888;
  } else {
    return false;
  }
  return true;
}

namespace {
int TexelBytes(plat::RasterFormat f) {
  return f == plat::RasterFormat::kArgb8888 || f == plat::RasterFormat::kXrgb8888 ? 4 : 2;
}
plat::PixelFormat PixelFormatOf(plat::RasterFormat f) {
  switch (f) {
    case plat::RasterFormat::kArgb4444:
      return plat::FormatARGB4444();
    case plat::RasterFormat::kArgb8888:
      return plat::FormatARGB8888();
    case plat::RasterFormat::kXrgb8888:
      return plat::FormatXRGB8888();
    default:
      return plat::FormatRGB565();
  }
}
// Bytes of a packed picture (2 or 4 a texel), held in 16-bit words.
std::size_t PictureWords(int w, int h, plat::RasterFormat f) {
  // The division is exact because a texel has an even byte count: 3 x 3 gives 9 words at 2 bytes a
  // texel and 18 at 4.
  return static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * static_cast<std::size_t>(TexelBytes(f)) / 2;
}
}  // namespace

TextureEntry::TextureEntry(std::uint16_t page_word, std::uint16_t texture_set, int image_x, int image_y, int w, int h,
                           plat::RasterFormat format)
    : page(page_word), set(texture_set), x(image_x), y(image_y), width(w), height(h), format_(format),
      pixels_(PictureWords(w, h, format), 0) {
  UseOwnPixels();
  LiveEntries().insert(this);
}

TextureEntry::TextureEntry(std::uint16_t page_word, std::uint16_t texture_set, int image_x, int image_y,
                           Surface* surface)
    : page(page_word), set(texture_set), x(image_x), y(image_y), width(surface->width), height(surface->height),
      format_(plat::RasterFormat::kRgb565), surface_(surface) {
  const plat::FrameBuffer m = surface->Memory();
  if (!TextureRasterFormat(m.format, format_)) format_ = plat::RasterFormat::kRgb565;
  image_ = {};
  LiveEntries().insert(this);
}

// Private, so deletion goes through Unreference. Leaving the registry keeps ReleaseTextureSurfaces
// from reaching a dead entry.
TextureEntry::~TextureEntry() {
  LiveEntries().erase(this);
  delete surface_;
}

// image_ holds a raw pointer into pixels_, so this must run again whenever pixels_ is reallocated.
void TextureEntry::UseOwnPixels() {
  image_.pixels = pixels_.data();
  image_.width = width;
  image_.height = height;
  image_.pitch = width * TexelBytes(format_);
  image_.format = format_;
}

// The returned reference is to one shared member that the next call may rewrite.
const plat::TextureImage& TextureEntry::Image() const {
  if (surface_) {
    // The surface may have been given other memory (a converted picture).
    const plat::FrameBuffer m = surface_->Memory();
    plat::RasterFormat f;
    if (!m.pixels || !TextureRasterFormat(m.format, f)) {
      image_ = {};
      return image_;
    }
    format_ = f;
    image_ = plat::TextureImage{m.pixels, m.width, m.height, m.pitch, f};
  }
  // This compares addresses, not contents: a picture rewritten in place needs BuildLevels again,
  // while one moved to another address is given without levels.
  const bool current = levels_of_ && levels_of_ == image_.pixels && image_.format == plat::RasterFormat::kRgb565;
  image_.levels = current ? levels_.data() : nullptr;
  image_.level_count = current ? static_cast<int>(levels_.size()) : 0;
  return image_;
}

void TextureEntry::BuildLevels() {
  const plat::TextureImage base = Image();
  plat::MakeMipLevels565(base, &level_pixels_, &levels_);
  levels_of_ = levels_.empty() ? nullptr : base.pixels;
}

// On any early return the picture stays in the entry's own memory and can still be drawn from
// there.
void TextureEntry::Commit() {
  if (surface_ || !pCurrentDriver || !pGlobalData || !pGlobalData->device) return;
  const plat::PixelFormat format = PixelFormatOf(format_);
  if (!pGlobalData->device->HasTextureFormat(format)) return;
  auto* s = new Surface;
  plat::FrameBuffer m;
  // Memory is read only after creation succeeds. A surface larger than asked is accepted; a
  // smaller one would overrun in the copy below.
  if (!s->CreateTexture(width, height, format) || !(m = s->Memory()).pixels || m.width < width || m.height < height) {
    delete s;
    return;
  }
  const std::size_t row = static_cast<std::size_t>(width) * static_cast<std::size_t>(TexelBytes(format_));
  // Copied row by row because the surface's pitch may be wider than a packed row.
  for (int line = 0; line < height; ++line)
    std::memcpy(static_cast<std::uint8_t*>(m.pixels) + static_cast<std::ptrdiff_t>(line) * m.pitch,
                reinterpret_cast<const std::uint8_t*>(pixels_.data()) + static_cast<std::size_t>(line) * row, row);
  surface_ = s;
  // Swapping with an empty vector gives the memory back, which clear() need not do. Pointers taken
  // from Pixels earlier are dead from here on.
  std::vector<std::uint16_t>().swap(pixels_);
  Image();
}

void TextureEntry::ReleaseSurface() {
  if (!surface_) return;
  const plat::FrameBuffer m = surface_->Memory();
  plat::RasterFormat f;
  if (!m.pixels || !TextureRasterFormat(m.format, f)) f = format_;
  format_ = f;
  // Zeroed first, so the picture is blank if the surface has no memory, is too small or has
  // another texel size.
  pixels_.assign(PictureWords(width, height, format_), 0);
  const std::size_t row = static_cast<std::size_t>(width) * static_cast<std::size_t>(TexelBytes(format_));
  if (m.pixels && m.width >= width && m.height >= height && plat::FormatBytes(m.format) == TexelBytes(format_))
    for (int line = 0; line < height; ++line)
      std::memcpy(reinterpret_cast<std::uint8_t*>(pixels_.data()) + static_cast<std::size_t>(line) * row,
                  static_cast<const std::uint8_t*>(m.pixels) + static_cast<std::ptrdiff_t>(line) * m.pitch, row);
  // Deleted after the copy, since m points into the surface's memory.
  delete surface_;
  surface_ = nullptr;
  UseOwnPixels();
}

void ReleaseTextureSurfaces() {
  for (TextureEntry* e : LiveEntries()) e->ReleaseSurface();
}

void SetTextureSet(std::uint16_t set) { currentTextureSet = set; }
void SetReleaseTexturesAfterLoad(int on) { releaseTexturesAfterLoad = on != 0; }

// On success the entry owns the surface and the caller holds its single reference; on failure the
// surface is deleted here.
TextureEntry* CreateTextureEntry(int x, int y, const char* file) {
  if (!file) return nullptr;
  auto* s = new Surface(file, 1, 0);
  plat::RasterFormat f;
  if (!s->surface || s->width <= 0 || s->height <= 0 || !TextureRasterFormat(s->Memory().format, f)) {
    delete s;
    return nullptr;
  }
  auto* entry = new TextureEntry(TexturePageWord(x, y), currentTextureSet, x, y, s);
  // A file's picture, larger than the built-in images, is minified at a distance.
  entry->BuildLevels();
  return entry;
}

void TextureEntry::Unreference() {
  if (--refcount_ <= 0) delete this;
}

TextureEntry* FindTexture(int u, int v, std::uint16_t page) {
  // Searched from the back so that the newest of overlapping entries wins, also on a shared edge.
  for (auto it = textureCache.rbegin(); it != textureCache.rend(); ++it) {
    TextureEntry* e = *it;
    if (e->page != page || e->set != currentTextureSet) continue;
    // The entry's offset within its page, with x counted double: (70, 300) gives base (12, 44), so
    // a width of 32 covers u 12 to 44.
    const int base_u = (e->x % 64) * 2, base_v = e->y % 256;
    if (u >= base_u && u <= base_u + e->width && v >= base_v && v <= base_v + e->height) return e;
  }
  return nullptr;
}

bool TextureInCache(std::uint16_t page, std::uint16_t set, int x, int y) {
  for (const TextureEntry* e : textureCache)
    if (e->page == page && e->set == set && e->x == x && e->y == y) return true;
  return false;
}

void ReleaseTextureCache() {
  std::vector<TextureEntry*> entries;
  // The cache is emptied before any entry is dropped. Entries referenced elsewhere live on.
  entries.swap(textureCache);
  for (TextureEntry* e : entries) e->Unreference();
}

Material::Material(const plat::D3DColorValue& colour) { SetColour(colour); }

void Material::SetColour(const plat::D3DColorValue& colour) {
  record_.diffuse = colour;
  // Alpha is forced to 1 before the copy to ambient, so both colours are opaque.
  record_.diffuse.a = 1.0f;
  record_.ambient = record_.diffuse;
  changed_ = true;
}

// The handle is asked for at each call, because the device may differ from the last one.
void Material::Select(plat::D3DDevice& device) {
  if (changed_) {
    object_.SetMaterial(record_);
    changed_ = false;
  }
  device.SetLightState(plat::D3DLightState::kMaterial, object_.GetHandle(device));
}

void Material::Bind(Viewport* viewport, plat::D3DDevice& device) {
  viewport_ = viewport;
  // Cleared because the record is sent here regardless, which spares the next Select from sending
  // it again.
  changed_ = false;
  object_.SetMaterial(record_);
  handle_ = object_.GetHandle(device);
}

Material& DefaultMaterial() {
  if (!default_material) default_material = std::make_unique<Material>(plat::D3DColorValue{1, 1, 1, 1});
  return *default_material;
}

// References from DefaultMaterial are dead after this; its next call makes a new material.
void FreeMaterialList() { default_material.reset(); }
