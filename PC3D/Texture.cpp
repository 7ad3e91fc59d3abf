#include "PC3D/Texture.h"

#include <cstring>
#include <unordered_set>

#include "PC3D/PC3D.h"

std::vector<TextureEntry*> textureCache;
std::uint16_t currentTextureSet = 0;
bool releaseTexturesAfterLoad = true;

namespace {
std::unique_ptr<Material> default_material;
std::unordered_set<TextureEntry*>& LiveEntries() {
  static std::unordered_set<TextureEntry*> live;
  return live;
}
}  // namespace

TextureEntry::TextureEntry(std::uint16_t page_word, std::uint16_t texture_set, int image_x, int image_y,
                           int w, int h)
    : page(page_word), set(texture_set), x(image_x), y(image_y), width(w), height(h),
      pixels_(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0) {
  UseOwnPixels();
  LiveEntries().insert(this);
}

TextureEntry::~TextureEntry() {
  LiveEntries().erase(this);
  delete surface_;
}

void TextureEntry::UseOwnPixels() {
  image_.pixels = pixels_.data();
  image_.width = width;
  image_.height = height;
  image_.pitch = width * 2;
  image_.format = plat::RasterFormat::kRgb565;
}

void TextureEntry::Commit() {
  if (surface_ || !pCurrentDriver) return;
  plat::PixelFormat format;
  if (!ChooseTextureFormat(16, 0, format) || format.rMask != 0xF800 || format.gMask != 0x07E0 ||
      format.bMask != 0x001F)
    return;
  auto* s = new Surface;
  plat::FrameBuffer m;
  if (!s->CreateTexture(width, height, format) || !(m = s->Memory()).pixels || m.width < width ||
      m.height < height) {
    delete s;
    return;
  }
  for (int y = 0; y < height; ++y)
    std::memcpy(static_cast<std::uint8_t*>(m.pixels) + static_cast<std::ptrdiff_t>(y) * m.pitch,
                &pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width)],
                static_cast<std::size_t>(width) * 2);
  surface_ = s;
  image_.pixels = m.pixels;
  image_.pitch = m.pitch;
  std::vector<std::uint16_t>().swap(pixels_);
}

void TextureEntry::ReleaseSurface() {
  if (!surface_) return;
  pixels_.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  const plat::FrameBuffer m = surface_->Memory();
  for (int y = 0; y < height; ++y)
    std::memcpy(&pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width)],
                static_cast<const std::uint8_t*>(m.pixels) + static_cast<std::ptrdiff_t>(y) * m.pitch,
                static_cast<std::size_t>(width) * 2);
  delete surface_;
  surface_ = nullptr;
  UseOwnPixels();
}

void ReleaseTextureSurfaces() {
  for (TextureEntry* e : LiveEntries()) e->ReleaseSurface();
}

void TextureEntry::Unreference() {
  if (--refcount_ <= 0) delete this;
}

TextureEntry* FindTexture(int u, int v, std::uint16_t page) {
  for (auto it = textureCache.rbegin(); it != textureCache.rend(); ++it) {
    TextureEntry* e = *it;
    if (e->page != page || e->set != currentTextureSet) continue;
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
  entries.swap(textureCache);
  for (TextureEntry* e : entries) e->Unreference();
}

Material::Material(const plat::D3DColorValue& colour) { SetColour(colour); }

void Material::SetColour(const plat::D3DColorValue& colour) {
  record_.diffuse = colour;
  record_.diffuse.a = 1.0f;
  record_.ambient = record_.diffuse;
  changed_ = true;
}

void Material::Select(plat::D3DDevice& device) {
  if (changed_) {
    object_.SetMaterial(record_);
    changed_ = false;
  }
  device.SetLightState(plat::D3DLightState::kMaterial, object_.GetHandle(device));
}

void Material::Bind(Viewport* viewport, plat::D3DDevice& device) {
  viewport_ = viewport;
  changed_ = false;
  object_.SetMaterial(record_);
  handle_ = object_.GetHandle(device);
}

Material& DefaultMaterial() {
  if (!default_material) default_material = std::make_unique<Material>(plat::D3DColorValue{1, 1, 1, 1});
  return *default_material;
}

void FreeMaterialList() { default_material.reset(); }
