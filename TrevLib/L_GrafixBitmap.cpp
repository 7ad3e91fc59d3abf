// Bitmap objects and UAP images: creation, fills, blits and sizes, and the
// data cache's conversion of BMP and UAP items.
#include <cstring>

#include "TrevLib/L_Blit.h"
#include "TrevLib/L_Data.h"
#include "TrevLib/L_Grafix.h"
#include "TrevLib/L_GrafixBmp.h"
#include "TrevLib/L_Memory.h"

namespace {
// Creates bitmap objects, fills them, draws objects and palette images onto them or the screen,
// and checks or converts such items when the data cache loads them. Drawing follows one path: find
// the source header, acquire the target, clip, choose the blitter for the screen depth, release
// the target. Id 0 stands for the screen, whose primary surface is locked for the duration of the
// call. Pixel rows follow grafix_screen_depth, so the display must be set up before objects are
// made or loaded. The conversions check sizes once at load, and the drawing calls then rely on the
// headers.
constexpr std::uint16_t kRunTimeGroup = 16;
constexpr std::uint32_t kPureGreen = 0x00FF00u;  // RGB value: green in bits 8-15

// A drawing target: pixels at the screen depth with the blitters' pitch.
struct Target {
  void* pixels = nullptr;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
};

// The common gate for header access: id 0 and items of another kind give null, so the callers need
// no type check of their own. The type is tested before the data is touched.
LE_GRAFIX_ObjectHeaderRecord* HeaderOf(LE_DATA_DataId id, int type) {
  if (id == LED_EI || LE_DATA_GetType(id) != type) return nullptr;
  return static_cast<LE_GRAFIX_ObjectHeaderRecord*>(LE_DATA_Use(id));
}

// Object id, or the screen for id 0 (locked until ReleaseTarget).
bool AcquireTarget(LE_DATA_DataId id, Target* t) {
  // Fails when the primary cannot be locked. After false nothing is held, so callers return
  // without calling ReleaseTarget; after true they must call it on every path.
  if (id == LED_EI) {
    t->pixels = LE_GRAFIX_LockObjectBits(0);
    t->width = static_cast<std::uint16_t>(grafix_screen_width);
    t->height = static_cast<std::uint16_t>(grafix_screen_height);
    return t->pixels != nullptr;
  }
  LE_GRAFIX_ObjectHeaderRecord* h = HeaderOf(id, LE_DATA_DataNative);
  if (!h) return false;
  // Rows start straight after the 16-byte header. No row pitch is stored, because the blitters
  // take the width instead.
  t->pixels = reinterpret_cast<std::uint8_t*>(h) + LE_GRAFIX_OBJECT_HEADER_SIZE;
  t->width = h->width;
  t->height = h->height;
  return true;
}
void ReleaseTarget(LE_DATA_DataId id) {
  if (id == LED_EI) LE_GRAFIX_UnlockObjectBits(0);
}

// The source rectangle and position left after cutting a source of this
// size at x, y to the target; false when nothing is left.
bool ClipBlit(const Target& t, std::int16_t* x, std::int16_t* y, int width, int height, plat::Rect* source) {
  *source = plat::Rect{0, 0, width, height};
  // The right and bottom cuts use the original position, so they must come before x and y are set
  // to 0. A 100-wide source at x -10 on a 50-wide target gets right = 50 + 10 = 60 and left = 10,
  // which leaves 50 columns drawn at x 0.
  if (*x + width > t.width) source->right = t.width - *x;
  if (*y + height > t.height) source->bottom = t.height - *y;
  if (*x < 0) {
    source->left = -*x;
    *x = 0;
  }
  if (*y < 0) {
    source->top = -*y;
    *y = 0;
  }
  // A source wholly outside ends up with its edges crossed: at x 60 on a 50-wide target, right is
  // -10 and left is 0.
  return source->right > source->left && source->bottom > source->top;
}

// Row pitch of an object of this width at the screen depth.
std::uint32_t ObjectPitch(std::int32_t width) {
  const int depth = grafix_screen_depth;
  return static_cast<std::uint32_t>(depth == 16 || depth == 24 || depth == 32 ? LE_BLT_Pitch(width, depth)
                                                                              : LE_BLT_Pitch(width, 8));
}

// Makes the memory item, writes the header and then fills the pixels. Three results are possible:
// the new id, LE_GRAFIX_NO_OBJECT for an empty size, and LED_EI when memory cannot be had.
LE_DATA_DataId CreateObject(std::int16_t width, std::int16_t height, std::int16_t opaque, std::uint16_t alpha,
                            bool black) {
  if (width <= 0 || height <= 0) return LE_GRAFIX_NO_OBJECT;
  // The largest object, 32767 by 32767 at four bytes per pixel, needs 4294705172 bytes with its
  // header, which still fits in 32 bits.
  const std::uint32_t size = LE_GRAFIX_OBJECT_HEADER_SIZE + ObjectPitch(width) * static_cast<std::uint32_t>(height);
  const LE_DATA_DataId id = LE_DATA_CreateMemoryItem(size, LE_DATA_DataNative, kRunTimeGroup);
  if (id == LED_EI) return LED_EI;
  auto* bytes = static_cast<std::uint8_t*>(LE_DATA_Use(id));
  if (!bytes) {
    // The item already exists at this point, so it is freed before the failure is reported.
    LE_DATA_FreeItem(id);
    return LED_EI;
  }
  // Zeroes the offsets and the palette count, which are not set below. It also decides the pixels
  // at depths that FillRect does not handle.
  std::memset(bytes, 0, size);
  auto* h = reinterpret_cast<LE_GRAFIX_ObjectHeaderRecord*>(bytes);
  h->width = static_cast<std::uint16_t>(width);
  h->height = static_cast<std::uint16_t>(height);
  h->flags = opaque ? LE_GRAFIX_OBJECT_OPAQUE : 0;
  h->alpha = alpha;
  // The fill reads the target's size from the header, so width and height must be written before
  // this call.
  LE_GRAFIX_FillRect(id, 0, 0, width, height, black ? 0u : kPureGreen);
  return id;
}
}  // namespace

LE_DATA_DataId LE_GRAFIX_ObjectCreate(std::int16_t width, std::int16_t height, std::int16_t opaque) {
  // Any non-zero opaque sets the opaque flag, but only the value 1 chooses the black fill. Alpha
  // 255 makes BlitObject use keyed drawing for an object that is not opaque.
  return CreateObject(width, height, opaque, 255, opaque == 1);
}

LE_DATA_DataId LE_GRAFIX_ObjectCreateWithAlpha(std::int16_t width, std::int16_t height, std::int16_t opaque,
                                               std::uint16_t alpha) {
  // On an 8-bit screen black is asked for even without opacity, since the fill has no case for
  // that depth and the pixels stay zero.
  return CreateObject(width, height, opaque, alpha, opaque == 1 || grafix_screen_depth == 8);
}

// Changes how later BlitObject calls draw the object: 255 means keyed and other values mean
// blended, while an opaque object ignores alpha. Returns null, with nothing changed, when the id
// is not a bitmap object.
LE_GRAFIX_ObjectHeaderRecord* LE_GRAFIX_SetObjectAlpha(LE_DATA_DataId id, std::uint16_t alpha) {
  LE_GRAFIX_ObjectHeaderRecord* h = HeaderOf(id, LE_DATA_DataNative);
  if (h) h->alpha = alpha;
  return h;
}

// For an object this is a plain pointer past the header, with no check of the item's type. For the
// screen a successful call leaves the primary locked until UnlockObjectBits.
void* LE_GRAFIX_LockObjectBits(LE_DATA_DataId id) {
  if (id != LED_EI) {
    auto* bytes = static_cast<std::uint8_t*>(LE_DATA_Use(id));
    return bytes ? bytes + LE_GRAFIX_OBJECT_HEADER_SIZE : nullptr;
  }
  if (!grafix_primary_dd) return nullptr;
  plat::SurfaceDesc d;
  if (grafix_primary_dd->Lock(nullptr, d, 0) != plat::DD_OK) return nullptr;
  return d.memory;
}

// For an object there is nothing to undo, so callers can pair lock and unlock without asking which
// kind of id they have.
void LE_GRAFIX_UnlockObjectBits(LE_DATA_DataId id) {
  if (id == LED_EI && grafix_primary_dd) grafix_primary_dd->Unlock(nullptr);
}

// Id 0 answers with the screen's size before any item is looked up. An item that is not a bitmap
// object gives 0.
std::uint16_t LE_GRAFIX_GetObjectWidth(LE_DATA_DataId id) {
  if (id == LED_EI) return static_cast<std::uint16_t>(grafix_screen_width);
  const LE_GRAFIX_ObjectHeaderRecord* h = HeaderOf(id, LE_DATA_DataNative);
  return h ? h->width : 0;
}
std::uint16_t LE_GRAFIX_GetObjectHeight(LE_DATA_DataId id) {
  if (id == LED_EI) return static_cast<std::uint16_t>(grafix_screen_height);
  const LE_GRAFIX_ObjectHeaderRecord* h = HeaderOf(id, LE_DATA_DataNative);
  return h ? h->height : 0;
}
// Has no screen case: HeaderOf turns id 0 away, so the result there is 0, unlike for the object
// sizes.
std::uint16_t LE_GRAFIX_GetUAPWidth(LE_DATA_DataId id) {
  const LE_GRAFIX_ObjectHeaderRecord* h = HeaderOf(id, LE_DATA_DataUAP);
  return h ? h->width : 0;
}
std::uint16_t LE_GRAFIX_GetUAPHeight(LE_DATA_DataId id) {
  const LE_GRAFIX_ObjectHeaderRecord* h = HeaderOf(id, LE_DATA_DataUAP);
  return h ? h->height : 0;
}

// Picks the size lookup by the item's type, which lets callers measure a bitmap without knowing
// its kind. Other kinds give 0, the same as an empty bitmap.
std::uint16_t LE_GRAFIX_GetBitmapWidth(LE_DATA_DataId id) {
  if (id == LED_EI) return static_cast<std::uint16_t>(grafix_screen_width);
  switch (LE_DATA_GetType(id)) {
    case LE_DATA_DataUAP:
      return LE_GRAFIX_GetUAPWidth(id);
    case LE_DATA_DataNative:
      return LE_GRAFIX_GetObjectWidth(id);
    case LE_DATA_DataGenericBitmap:
      return LE_GRAFIX_GetSurfaceBitmapWidth(id);
    default:
      return 0;
  }
}
std::uint16_t LE_GRAFIX_GetBitmapHeight(LE_DATA_DataId id) {
  if (id == LED_EI) return static_cast<std::uint16_t>(grafix_screen_height);
  switch (LE_DATA_GetType(id)) {
    case LE_DATA_DataUAP:
      return LE_GRAFIX_GetUAPHeight(id);
    case LE_DATA_DataNative:
      return LE_GRAFIX_GetObjectHeight(id);
    case LE_DATA_DataGenericBitmap:
      return LE_GRAFIX_GetSurfaceBitmapHeight(id);
    default:
      return 0;
  }
}

// The part outside the target is cut off, and a rectangle with no area left is skipped. Screen
// depths without a case leave the pixels as they are.
void LE_GRAFIX_FillRect(LE_DATA_DataId id, std::int16_t x, std::int16_t y, std::int16_t width, std::int16_t height,
                        std::uint32_t rgb) {
  Target t;
  if (!AcquireTarget(id, &t)) return;
  // The sums are made in int, so x 30000 plus width 10000 gives 40000 here, where 16 bits would
  // have turned negative.
  plat::Rect r{x, y, x + width, y + height};
  if (r.left < 0) r.left = 0;
  if (r.top < 0) r.top = 0;
  if (r.right > t.width) r.right = t.width;
  if (r.bottom > t.height) r.bottom = t.height;
  if (r.right > r.left && r.bottom > r.top) {
    switch (grafix_screen_depth) {
      case 16:
        LE_BLT_FillRect16(rgb, 0, t.pixels, t.width, t.height, &r);
        break;
      case 24:
        LE_BLT_FillRect24(rgb, 0, t.pixels, t.width, t.height, &r);
        break;
      case 32:
        LE_BLT_FillRect32(rgb, 0, t.pixels, t.width, t.height, &r);
        break;
      default:
        break;
    }
  }
  // Reached also when the rectangle was empty or the depth unknown, so a locked screen is unlocked
  // in those cases too.
  ReleaseTarget(id);
}

namespace {
enum class PalKind { Opaque, Keyed, Translucent };

// Shared by both UAP blits, which differ only in whether translucency is allowed. The source is
// checked before the target is acquired, so a wrong id returns without locking the screen.
void BlitUAPAs(LE_DATA_DataId dest, std::int16_t x, std::int16_t y, LE_DATA_DataId uap, bool with_alpha) {
  const LE_GRAFIX_ObjectHeaderRecord* h = HeaderOf(uap, LE_DATA_DataUAP);
  if (!h) return;
  // The image lies in one block: the header, then palette_count entries, then the 8-bit rows. A
  // wrong palette count would therefore shift the pixels, which is why the load conversion checks
  // the sizes.
  const auto* palette = reinterpret_cast<const LE_BLT_PaletteEntry*>(h + 1);
  const auto* pixels = reinterpret_cast<const std::uint8_t*>(palette + h->palette_count);
  // Opaque wins over translucent, so flags 0x3 draw opaque. Flags 0x2 draw translucent through
  // BlitUAPWithAlpha and keyed through BlitUAP.
  const PalKind kind = (h->flags & LE_GRAFIX_OBJECT_OPAQUE)                      ? PalKind::Opaque
                       : with_alpha && (h->flags & LE_GRAFIX_OBJECT_TRANSLUCENT) ? PalKind::Translucent
                                                                                 : PalKind::Keyed;
  Target t;
  if (!AcquireTarget(dest, &t)) return;
  plat::Rect source;
  // Moves x and y onto the target and puts the visible part in source. The blitters still receive
  // the image's full size along with that rectangle.
  if (ClipBlit(t, &x, &y, h->width, h->height, &source)) {
// The blitters carry the depth in their names, so the macro writes one case per depth with the
// same choice of three kinds. The header's alpha goes only to the translucent one, as the count of
// translucent entries.
#define ESTATORY_PAL_BLIT(depth)                                                                                     \
  case depth:                                                                                                        \
    if (kind == PalKind::Opaque)                                                                                     \
      LE_BLT_DrawPalOpaque##depth(t.pixels, t.width, t.height, x, y, pixels, h->width, h->height, &source, palette); \
    else if (kind == PalKind::Keyed)                                                                                 \
      LE_BLT_DrawPalKeyed##depth(t.pixels, t.width, t.height, x, y, pixels, h->width, h->height, &source, palette);  \
    else                                                                                                             \
      LE_BLT_DrawPalTranslucent##depth(t.pixels, t.width, t.height, x, y, pixels, h->width, h->height, &source,      \
                                       palette, h->alpha);                                                           \
    break;
    switch (grafix_screen_depth) {
      ESTATORY_PAL_BLIT(16)
      ESTATORY_PAL_BLIT(24)
      ESTATORY_PAL_BLIT(32)
      default:
        break;
    }
#undef ESTATORY_PAL_BLIT
  }
  // Also runs when clipping left nothing to draw, because the target was acquired before the clip.
  ReleaseTarget(dest);
}
}  // namespace

void LE_GRAFIX_BlitUAP(LE_DATA_DataId dest, std::int16_t x, std::int16_t y, LE_DATA_DataId uap) {
  BlitUAPAs(dest, x, y, uap, false);
}
void LE_GRAFIX_BlitUAPWithAlpha(LE_DATA_DataId dest, std::int16_t x, std::int16_t y, LE_DATA_DataId uap) {
  BlitUAPAs(dest, x, y, uap, true);
}

// Draws one object onto another or onto the screen. Both hold pixels at the screen depth, so no
// palette or format conversion takes place.
void LE_GRAFIX_BlitObject(LE_DATA_DataId dest, std::int16_t x, std::int16_t y, LE_DATA_DataId object) {
  const LE_GRAFIX_ObjectHeaderRecord* h = HeaderOf(object, LE_DATA_DataNative);
  if (!h) return;
  const void* pixels = h + 1;
  Target t;
  if (!AcquireTarget(dest, &t)) return;
  plat::Rect source;
  if (ClipBlit(t, &x, &y, h->width, h->height, &source)) {
    const bool opaque = (h->flags & LE_GRAFIX_OBJECT_OPAQUE) != 0;
    const auto alpha = static_cast<std::int16_t>(h->alpha);
// The opaque flag is tested first, so alpha does not matter for such objects. Otherwise exactly
// 255 takes the keyed blitter, and a lower value such as 128 goes to the blending one.
#define ESTATORY_NATIVE_BLIT(depth)                                                                                  \
  case depth:                                                                                                        \
    if (opaque) LE_BLT_DrawNative##depth(t.pixels, t.width, t.height, x, y, pixels, h->width, h->height, &source);   \
    else if (h->alpha == 255)                                                                                        \
      LE_BLT_DrawNativeKeyed##depth(t.pixels, t.width, t.height, x, y, pixels, h->width, h->height, &source);        \
    else                                                                                                             \
      LE_BLT_DrawNativeAlpha##depth(t.pixels, t.width, t.height, x, y, pixels, h->width, h->height, &source, alpha); \
    break;
    switch (grafix_screen_depth) {
      ESTATORY_NATIVE_BLIT(16)
      ESTATORY_NATIVE_BLIT(24)
      ESTATORY_NATIVE_BLIT(32)
      default:
        break;
    }
#undef ESTATORY_NATIVE_BLIT
  }
  ReleaseTarget(dest);
}

std::uint32_t LE_GRAFIX_UAPBytes(const void* data, std::uint32_t length) {
  LE_GRAFIX_ObjectHeaderRecord h;
  if (!LI_GRAFIX_ReadObjectHeader(data, length, &h)) return 0;
  // The sum is made in 64 bits so that large header values cannot wrap to a small number and pass
  // the check. Six palette entries and ten rows of 20 bytes give 16 + 48 + 200 = 264.
  const std::uint64_t bytes = LE_GRAFIX_OBJECT_HEADER_SIZE + 8ull * h.palette_count +
                              static_cast<std::uint64_t>(LE_BLT_Pitch(h.width, 8)) * h.height;
  // Bytes after the image are allowed; an item shorter than its header claims gives 0.
  return bytes <= length ? static_cast<std::uint32_t>(bytes) : 0;
}

std::uint32_t LE_GRAFIX_ObjectBytes(const void* data, std::uint32_t length) {
  LE_GRAFIX_ObjectHeaderRecord h;
  if (!LI_GRAFIX_ReadObjectHeader(data, length, &h)) return 0;
  // The answer depends on the current screen depth. A 100 by 10 object needs 2016 bytes at 16 bits
  // but 4016 at 32, so an item stored for the lower depth is refused at the higher one.
  const std::uint64_t bytes = LE_GRAFIX_OBJECT_HEADER_SIZE + std::uint64_t{ObjectPitch(h.width)} * h.height;
  return bytes <= length ? static_cast<std::uint32_t>(bytes) : 0;
}

// ---- conversions after load -----------------------------------------------

void* LI_DATA_CheckObjectAfterLoad(LE_DATA_NodeRecord* node, void* data) {
  // Every drawing call trusts the header's size: its rows must lie within the item.
  return LE_GRAFIX_ObjectBytes(data, node->current_size) ? data : nullptr;
}

// Builds a new opaque object from the picture and returns it, or returns null when the picture
// cannot be used. On failure the node keeps its old size and type.
void* LI_DATA_ConvertBMPAfterLoad(LE_DATA_NodeRecord* node, void* data) {
  LI_GRAFIX_BmpInfo info;
  const int depth = grafix_screen_depth;
  // Accepts only uncompressed 24-bit pictures with a positive height, which in a BMP means rows
  // stored bottom-up. The rows must also lie within the item, since the conversion below reads
  // them without a length.
  if (!LI_GRAFIX_ReadBmpInfo(data, node->current_size, &info) || depth <= 8 || info.bits != 24 ||
      info.compression != 0 || info.height <= 0 || !LI_GRAFIX_BmpRowsFit(info, node->current_size))
    return nullptr;
  if (depth != 16 && depth != 24 && depth != 32) return nullptr;
  const auto width = static_cast<std::uint16_t>(info.width);
  const auto height = static_cast<std::uint16_t>(info.height);
  const std::int32_t pitch = LE_BLT_Pitch(width, depth);
  // A picture of 100 by 50 on a 16-bit screen takes 16 + 200 * 50 = 10016 bytes.
  const std::uint32_t bytes = LE_GRAFIX_OBJECT_HEADER_SIZE + static_cast<std::uint32_t>(pitch) * height;
  auto* object = static_cast<std::uint8_t*>(LE_MEMORY_DataAlloc(bytes));
  if (!object) return nullptr;
  auto* h = reinterpret_cast<LE_GRAFIX_ObjectHeaderRecord*>(object);
  *h = LE_GRAFIX_ObjectHeaderRecord{width, height, 0, 0, LE_GRAFIX_OBJECT_OPAQUE, 0, 255};
  const auto* rows = static_cast<const std::uint8_t*>(data) + info.pixel_offset;
  if (!LE_BLT_ConvertRows(rows, LE_BLT_Pitch(width, 24), 24, 1, width, height, 0, 0,
                          object + LE_GRAFIX_OBJECT_HEADER_SIZE, pitch, depth, width, height, 0, 0, 0, 0, width, height,
                          1)) {
    // The new block is not yet known to the node, so it has to be freed here or it would be lost.
    LE_MEMORY_DataFree(object);
    return nullptr;
  }
  // Set only after the conversion has succeeded. Size and type must describe the returned block,
  // because HeaderOf lets an item be drawn as an object only by its type.
  node->current_size = bytes;
  node->current_type = LE_DATA_DataNative;
  return object;
}

// Works in place and returns the same block. All checks come before the first write, so a refused
// item is left unchanged.
void* LI_DATA_ConvertUAPAfterLoad(LE_DATA_NodeRecord* node, void* data) {
  // The palette and rows must lie within the item, and every pixel must name
  // an entry of the palette.
  if (!LE_GRAFIX_UAPBytes(data, node->current_size)) return nullptr;
  auto* h = static_cast<LE_GRAFIX_ObjectHeaderRecord*>(data);
  auto* palette = reinterpret_cast<LE_BLT_PaletteEntry*>(h + 1);
  const auto* rows = reinterpret_cast<const std::uint8_t*>(palette + h->palette_count);
  const std::int32_t pitch = LE_BLT_Pitch(h->width, 8);
  // Steps from row to row by the pitch but tests only width pixels, so padding bytes may hold
  // anything. With three palette entries the values 0 to 2 pass; with none, the first pixel is
  // refused.
  for (int y = 0; y < h->height; ++y)
    for (int x = 0; x < h->width; ++x)
      if (rows[static_cast<std::size_t>(y) * pitch + x] >= h->palette_count) return nullptr;
  // The palette is rewritten for 16-bit and 32-bit screens and stays as loaded at other depths.
  // The flag below is set in both cases.
  if (grafix_screen_depth == 16 || grafix_screen_depth == 32) LE_BLT_ConvertPalette(palette, h->palette_count);
  h->flags |= LE_GRAFIX_OBJECT_PALETTE_CONVERTED;
  return data;
}
