/*
 * Turns shadow model textures into alpha-only pictures whose alpha follows the grey level of the
 * source. The shadows are drawn with a zero source factor and a source-alpha destination factor,
 * so alpha is the share of the ground that stays visible: dark texels darken it and white ones
 * leave it unchanged. When the device is restored, the shadow items are loaded again and each
 * texture is converted anew, after which the scene's texture set is selected again.
 */
#include "game/scene/UDSHADOW.h"

#include <cstring>

#include "PC3D/Mesh.h"
#include "PC3D/MeshItems.h"
#include "PC3D/PC3D.h"
#include "PC3D/Texture.h"
#include "TrevLib/L_Data.h"
#include "game/scene/UDSCENE.h"

namespace {

constexpr std::uint32_t kLockRead = plat::LOCK_WAIT | plat::LOCK_READONLY | plat::LOCK_NOSYSLOCK;
constexpr std::uint32_t kLockWrite = plat::LOCK_WAIT | plat::LOCK_WRITEONLY | plat::LOCK_NOSYSLOCK;
constexpr std::uint8_t kShadowZBias = 2;
constexpr std::uint32_t kBlendZero = 1, kBlendSrcAlpha = 5;

// Reads the lowest byte first: 0x34, 0x12 gives 0x1234.
std::uint32_t ReadTexel(const std::uint8_t* p, int bytes) {
  std::uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= static_cast<std::uint32_t>(p[i]) << (8 * i);
  return v;
}

void WriteTexel(std::uint8_t* p, int bytes, std::uint32_t v) {
  for (int i = 0; i < bytes; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace

// Black gives 0.15, so even the darkest shadow lets some ground through. Greys from 0.85 upwards
// reach 1.
float UDUTILS_ShadowAlpha(float grey) {
  if (grey >= 0.99f) return 1.0f;
  const float a = grey + 0.15f;
  return a > 1.0f ? 1.0f : a;
}

int UDUTILS_MakeShadowTexture(Surface* model) {
  Device3D* device = pGlobalData ? pGlobalData->device : nullptr;
  if (!model || !model->surface || !device) return 0;
  plat::PixelFormat format;
  if (device->HasTextureFormat(plat::FormatARGB4444())) format = plat::FormatARGB4444();
  else if (device->HasTextureFormat(plat::FormatARGB8888())) format = plat::FormatARGB8888();
  else return 0;
  int w = 0, h = 0;
  model->GetSize(w, h);
  Surface made;
  if (!made.CreateTexture(w, h, format)) return 0;
  plat::PaletteEntry palette[256] = {};
  const bool indexed = model->IsPalettized() != 0;
  if (indexed)
    if (plat::DisplayPalette* p = model->GetPalette()) p->GetEntries(0, 256, palette);

  plat::SurfaceDesc from, to;
  if (!model->Lock(from, kLockRead, nullptr)) return 0;
  const bool writable = made.Lock(to, kLockWrite, nullptr) != 0;
  bool converted = false;
  int result = 1;
  // A texture that already has alpha bits is left as it is and still counts as success, so
  // converting one twice does no harm.
  if (writable && from.format.aMask == 0) {
    const std::uint32_t masks[3] = {from.format.rMask, from.format.gMask, from.format.bMask};
    float maximum[3] = {};
    bool channels = true;
    // Palette textures take their colours from the palette and skip the masks. For the others the
    // maximum scales each channel: 5 bits give 31.
    for (int c = 0; c < 3 && !indexed; ++c) {
      const int width = MaskWidth(masks[c]);
      if (width == 0) channels = false;
      maximum[c] = static_cast<float>((1u << width) - 1u);
    }
    const int in_bytes = plat::FormatBytes(from.format), out_bytes = plat::FormatBytes(to.format);
    if (!channels || in_bytes <= 0) {
      result = 0;  // a channel without bits has no grey level
    } else {
      const bool wide = to.format.aMask == 0xFF000000u;
      for (int y = 0; y < h; ++y) {
        const auto* in = static_cast<const std::uint8_t*>(from.memory) + static_cast<std::ptrdiff_t>(y) * from.pitch;
        auto* out = static_cast<std::uint8_t*>(to.memory) + static_cast<std::ptrdiff_t>(y) * to.pitch;
        for (int x = 0; x < w; ++x) {
          const std::uint32_t texel = ReadTexel(in + x * in_bytes, in_bytes);
          float grey = 0;
          if (indexed) {
            const plat::PaletteEntry& e = palette[texel & 0xFF];
            grey = static_cast<float>(e.red + e.green + e.blue) / 765.0f;
          } else {
            // Three full channels add up to 0.99999, which is why UDUTILS_ShadowAlpha treats 0.99
            // and above as white.
            for (int c = 0; c < 3; ++c)
              grey += static_cast<float>((texel & masks[c]) >> MaskShift(masks[c])) / maximum[c] * 0.33333f;
          }
          const float a = UDUTILS_ShadowAlpha(grey);
          // The colour bits stay zero. Alpha 0.65 becomes 165 in the wide format, or 9 and thus
          // 0x9000 in the narrow one.
          const std::uint32_t v = wide ? static_cast<std::uint32_t>(255.0f * a) << 24
                                       : static_cast<std::uint32_t>(15.0f * a) << 12;
          WriteTexel(out + x * out_bytes, out_bytes, v);
        }
      }
      converted = true;
    }
  }
  // Both locks are given back before the new surface is handed over.
  if (writable) made.Unlock(nullptr);
  model->Unlock(nullptr);
  // The model's surface takes the new picture; every part using it draws the shadow.
  if (converted) model->Attach(made.Detach());
  return result;
}

void UDUTILS_RebuildShadows() {
  SetTextureSet(1);
  for (std::uint16_t item = kShadowFirstItem; item <= kShadowLastItem; ++item) {
    // All locks on the item are dropped before it is locked again, which leaves it with a single
    // lock.
    const LE_DATA_DataId id = LE_DATA_IdFromGroupItem(8, item);
    while (LE_DATA_GetLockCount(id) > 0) LE_DATA_Unlock(id);
    Mesh* mesh = PC3DMeshOfItem(LE_DATA_UseAndLock(id));
    if (!mesh) continue;
    mesh->SetZBias(kShadowZBias);
    mesh->SetBlend(kBlendZero, kBlendSrcAlpha);
    MeshPart* part = mesh->GetPart(0);
    TextureEntry* texture = part ? part->Texture() : nullptr;
    if (texture) UDUTILS_MakeShadowTexture(texture->TextureSurface());
  }
  SetTextureSet(static_cast<std::uint16_t>(scene_texture_set));
}

// Does nothing when the call comes with paused set.
void UDUTILS_OnDeviceRestore(int paused, std::uint32_t) {
  if (!paused) UDUTILS_RebuildShadows();
}
