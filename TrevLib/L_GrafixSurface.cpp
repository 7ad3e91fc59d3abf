// Surface bitmaps: pictures and textures held in display surfaces, reloaded
// from their data items when the display loses the surfaces.
#include <cstring>
#include <new>
#include <vector>

#include "TrevLib/L_Blit.h"
#include "TrevLib/L_Data.h"
#include "TrevLib/L_Grafix.h"
#include "TrevLib/L_GrafixBmp.h"
#include "TrevLib/L_Memory.h"
#include "platform/bytes.h"

// Turns uncompressed 8- and 24-bit BMPs and UAP images into system-memory display surfaces, and
// fills those surfaces again after the display loses them. ReadLayout reduces either format to one
// description, from which LE_GRAFIX_CreateSurfaceBitmap makes the surface and converts the rows.
// The record keeps the pixel offset and the source flags, so a restore can read the rows again
// from the data item without parsing its header. Users go through validate, lock and unlock by
// item id, and a non-null lock_pointer marks a record as locked. The LI_DATA functions at the end
// convert an item to a record and release its surfaces.
bool LI_GRAFIX_ReadBmpInfo(const void* data, std::uint32_t size, LI_GRAFIX_BmpInfo* info) {
  // 54 bytes are the 14-byte file header plus the smallest accepted info header of 40, so the
  // fixed-offset reads below stay inside the block.
  if (!data || size < 54) return false;
  plat::ByteReader r(data, size);
  const std::uint8_t b = r.U8();
  const std::uint8_t m = r.U8();
  LI_GRAFIX_BmpInfo h;
  h.file_size = r.U32();
  const std::uint16_t reserved1 = r.U16();
  const std::uint16_t reserved2 = r.U16();
  if (b != 'B' || m != 'M' || reserved1 != 0 || reserved2 != 0) return false;
  h.pixel_offset = r.U32();
  h.info_size = r.U32();
  h.width = r.I32();
  h.height = r.I32();
  r.Skip(2);  // planes
  h.bits = r.U16();
  h.compression = r.U32();
  // Compression ends at offset 34; the image size and the two resolution fields (12 bytes) are
  // passed over to reach the colour count at 46.
  r.Seek(46);
  h.colours_used = r.U32();
  *info = h;
  // The caller's struct is already filled in here, so its contents count only when the result is
  // true. The subtraction cannot wrap because size is at least 54.
  return size >= info->file_size && size >= info->pixel_offset && info->info_size >= 40 && info->info_size <= size - 14;
}

bool LI_GRAFIX_ReadObjectHeader(const void* data, std::uint32_t size, LE_GRAFIX_ObjectHeaderRecord* header) {
  if (!data) return false;
  plat::ByteReader r(data, size);
  LE_GRAFIX_ObjectHeaderRecord h;
  h.width = r.U16();
  h.height = r.U16();
  h.x_offset = r.U16();
  h.y_offset = r.U16();
  h.flags = r.U32();
  h.palette_count = r.U16();
  h.alpha = r.U16();
  // The reads are checked once, after the last of them, and the caller's header is written only if
  // they succeeded.
  if (!r.ok()) return false;
  *header = h;
  return true;
}

bool LI_GRAFIX_BmpRowsFit(const LI_GRAFIX_BmpInfo& info, std::uint32_t size) {
  // Both dimensions must fit the 16-bit fields of the surface record. The lower bound on height
  // also makes the negation below safe.
  if (info.width <= 0 || info.width > 0xFFFF || info.height == 0 || info.height < -0xFFFF || info.height > 0xFFFF)
    return false;
  const std::uint64_t rows = static_cast<std::uint64_t>(info.height < 0 ? -info.height : info.height);
  // Rows are padded to a multiple of four bytes: 5 pixels at 24 bits take 15 bytes, and (15 + 3) &
  // ~3 gives 16. The 64-bit arithmetic keeps pitch times rows from wrapping before it is compared
  // with size.
  const std::uint64_t pitch = (static_cast<std::uint64_t>(info.bits) / 8 * info.width + 3) & ~3ull;
  return info.pixel_offset + pitch * rows <= size;
}

namespace {
// Locks are write-only: pixels are put into the surface through the pointer, not read back from
// it.
constexpr std::uint32_t kSurfaceLockFlags = plat::LOCK_WAIT | plat::LOCK_WRITEONLY | plat::LOCK_NOSYSLOCK;
constexpr std::uint16_t kRunTimeGroup = 16;

// Bytes per row rounded up to four: a width of 10 gives 12 at 8 bits and 32 at 24 bits.
std::int32_t TightPitch(int bits, int width) { return (bits / 8 * width + 3) & ~3; }
// A pitch of four bytes over the packed rows is taken as the packed rows.
std::uint32_t PitchRule(int bits, int width, std::int32_t pitch) {
  const std::int32_t tight = TightPitch(bits, width);
  // With 8 bits and a width of 10, tight is 12: a pitch of 16 comes back as 12, while 32 stays 32.
  // Filling and locking both use this rule, so they agree on the pitch.
  return static_cast<std::uint32_t>(pitch == tight + 4 ? tight : pitch);
}

// Where a picture's pixels are and how they are laid out.
struct PictureLayout {
  int width = 0, height = 0, bits = 0;
  // Distance in bytes from the start of the item to the first stored row; it is kept in the record
  // for later restores.
  std::uint32_t offset = 0;
  bool bottom_up = false;
  // Source format bits that go into the record's flags, which is all a restore has to tell the
  // formats apart.
  std::uint8_t flag = 0;
  // Used for 8-bit pictures only; entries that are not read stay zero.
  plat::PaletteEntry palette[256] = {};
};

// Tries BMP first and falls back to UAP only when the headers are not those of a BMP. A recognised
// BMP with compression, another depth or rows past the block fails at once.
bool ReadLayout(const void* data, std::uint32_t size, PictureLayout* p) {
  LI_GRAFIX_BmpInfo bmp;
  if (LI_GRAFIX_ReadBmpInfo(data, size, &bmp)) {
    if (bmp.compression != 0 || (bmp.bits != 8 && bmp.bits != 24) || !LI_GRAFIX_BmpRowsFit(bmp, size)) return false;
    p->width = bmp.width;
    p->height = bmp.height < 0 ? -bmp.height : bmp.height;
    p->bits = bmp.bits;
    p->offset = bmp.pixel_offset;
    p->bottom_up = bmp.height > 0;
    p->flag = bmp.bits > 8 ? LE_GRAFIX_SB_FROM_DEEP_BMP : LE_GRAFIX_SB_FROM_8BIT_BMP;
    // The height's sign is not kept in the record, so the row order has to survive as a flag.
    if (!p->bottom_up) p->flag |= LE_GRAFIX_SB_TOP_DOWN_BMP;
    if (bmp.bits == 8) {
      // The colour table follows the info header; only the entries that lie
      // within the item are taken.
      plat::ByteReader table(data, size);
      // With a 40-byte info header the table starts at offset 54.
      table.Seek(14ull + bmp.info_size);
      const std::uint32_t count = bmp.colours_used > 256 ? 256 : bmp.colours_used;
      for (std::uint32_t i = 0; i < count; ++i) {
        // Entries are stored blue first, while PaletteEntry takes red first.
        const std::uint8_t blue = table.U8();
        const std::uint8_t green = table.U8();
        const std::uint8_t red = table.U8();
        if (!table.Skip(1)) break;
        p->palette[i] = plat::PaletteEntry{red, green, blue, 0};
      }
    }
    return true;
  }
  if (!LE_GRAFIX_UAPBytes(data, size)) return false;
  LE_GRAFIX_ObjectHeaderRecord h;
  if (!LI_GRAFIX_ReadObjectHeader(data, size, &h) || h.width == 0 || h.height == 0) return false;
  p->width = h.width;
  p->height = h.height;
  p->bits = 8;
  // Each palette entry takes 8 bytes, so 256 of them put the pixels 2048 bytes after the header.
  // All stored entries count here, even though the loop below takes at most 256.
  p->offset = LE_GRAFIX_OBJECT_HEADER_SIZE + 8u * h.palette_count;
  p->bottom_up = false;
  p->flag = LE_GRAFIX_SB_FROM_UAP;
  const bool keyed = !(h.flags & LE_GRAFIX_OBJECT_OPAQUE);
  plat::ByteReader entries(data, size);
  entries.Seek(LE_GRAFIX_OBJECT_HEADER_SIZE);
  for (int i = 0; i < h.palette_count && i < 256; ++i) {
    const std::uint8_t blue = entries.U8();
    const std::uint8_t green = entries.U8();
    const std::uint8_t red = entries.U8();
    entries.Skip(1);
    const std::uint32_t word = entries.U32();
    std::uint8_t alpha = 0;
    // Entry 0 of a keyed image is fully transparent. Entries below h.alpha take the low byte of
    // their own word and the rest get 255: with h.alpha at 4, entries 1 to 3 use their own value
    // and 4 onwards are solid.
    if (keyed && i > 0) alpha = i < h.alpha ? static_cast<std::uint8_t>(word) : 255;
    p->palette[i] = plat::PaletteEntry{red, green, blue, keyed ? alpha : std::uint8_t{0}};
  }
  return true;
}

// Without a primary surface this returns a default-constructed format.
plat::PixelFormat ScreenFormat() {
  plat::PixelFormat f;
  if (grafix_primary_dd) grafix_primary_dd->GetPixelFormat(f);
  return f;
}

// Converts rows (tight pitch) into a locked surface of the record's depth.
bool FillSurface(const std::uint8_t* rows, int source_bits, bool bottom_up, const plat::SurfaceDesc& d,
                 const LE_GRAFIX_SurfaceBitmapRecord& r) {
  const int dest_bits = r.bits_per_pixel;
  return LE_BLT_ConvertRows(rows, TightPitch(source_bits, r.width), source_bits,
                            source_bits != dest_bits || source_bits > 8, r.width, r.height, 0, 0, d.memory,
                            static_cast<std::int32_t>(PitchRule(dest_bits, r.width, d.pitch)), dest_bits, r.width,
                            r.height, 0, 0, 0, 0, r.width, r.height, bottom_up) != 0;
}
}  // namespace

// Returns 1 on success. On failure it returns 0 and leaves a non-null record all zero, with no
// surface held.
int LE_GRAFIX_CreateSurfaceBitmap(const void* data, std::uint32_t size, int texture,
                                  LE_GRAFIX_SurfaceBitmapRecord* record) {
  if (!record) return 0;
  std::memset(record, 0, sizeof *record);
  if (!data || size <= 13 || !grafix_direct_draw) return 0;
  PictureLayout layout;
  if (!ReadLayout(data, size, &layout)) return 0;
  const bool deep = layout.bits > 8;
  // A 24-bit picture is converted to the screen's own format, so it needs a screen deeper than 8
  // bits.
  if (deep && grafix_screen_depth <= 8) return 0;
  plat::SurfaceDesc desc;
  desc.flags = plat::SD_CAPS | plat::SD_WIDTH | plat::SD_HEIGHT | plat::SD_PIXELFORMAT;
  desc.width = static_cast<std::uint32_t>(layout.width);
  desc.height = static_cast<std::uint32_t>(layout.height);
  desc.format = deep ? ScreenFormat() : plat::FormatPalette8();
  desc.caps = plat::CAPS_SYSTEMMEMORY | (texture ? plat::CAPS_TEXTURE : plat::CAPS_OFFSCREENPLAIN);
  plat::DisplayPalette* palette = nullptr;
  if (!deep &&
      grafix_direct_draw->CreatePalette(plat::PAL_8BIT | plat::PAL_ALLOW256, layout.palette, &palette) != plat::DD_OK)
    return 0;
  plat::DisplaySurface* surface = nullptr;
  bool ok = grafix_direct_draw->CreateSurface(desc, &surface) == plat::DD_OK;
  if (ok && palette) ok = surface->SetPalette(palette) == plat::DD_OK;
  // The local reference is dropped whether or not the palette was attached; an attached palette
  // lives on through the surface's reference.
  if (palette) palette->Release();
  // The record is filled in before ok is tested, because FillSurface reads its size and depth and
  // the failure path releases the surface through it.
  record->surface = surface;
  record->width = static_cast<std::uint16_t>(layout.width);
  record->height = static_cast<std::uint16_t>(layout.height);
  record->bits_per_pixel = static_cast<std::uint8_t>(deep ? grafix_screen_depth : 8);
  record->alpha = 255;
  record->pixel_offset = layout.offset;
  record->flags = layout.flag;
  if (ok && texture) {
    // Texture and surface are the same object here, and freeing the record releases each pointer
    // once, so the second pointer needs its own reference.
    surface->AddRef();
    record->texture = surface;
    record->flags |= LE_GRAFIX_SB_TEXTURE;
  }
  if (ok) {
    plat::PixelFormat f;
    surface->GetPixelFormat(f);
    if (f == ScreenFormat()) record->flags |= LE_GRAFIX_SB_SCREEN_FORMAT;
    surface->Restore();
    plat::SurfaceDesc locked;
    ok = surface->Lock(nullptr, locked, kSurfaceLockFlags) == plat::DD_OK;
    if (ok) {
      ok = FillSurface(static_cast<const std::uint8_t*>(data) + layout.offset, layout.bits, layout.bottom_up, locked,
                       *record);
      surface->Unlock(nullptr);
    }
  }
  if (!ok) {
    LE_GRAFIX_FreeSurfaceBitmap(record);
    std::memset(record, 0, sizeof *record);
    return 0;
  }
  return 1;
}

// Wraps an existing surface in a new memory item and returns its id, or LED_EI on failure. The
// item takes its own references, so the caller still owns the one it came with. No source format
// flag is set, so such a surface is never refilled from its item.
LE_DATA_DataId LI_GRAFIX_CreateScreenBitmap(plat::DisplaySurface* surface) {
  if (!surface) return LED_EI;
  plat::SurfaceDesc d;
  constexpr std::uint32_t kNeeded = plat::SD_CAPS | plat::SD_HEIGHT | plat::SD_WIDTH | plat::SD_PIXELFORMAT;
  // The size, format and caps are used below, so the surface must report all of them.
  if (surface->GetSurfaceDesc(d) != plat::DD_OK || (d.flags & kNeeded) != kNeeded || !(d.format.flags & plat::PF_RGB))
    return LED_EI;
  const LE_DATA_DataId id = LE_DATA_CreateMemoryItem(sizeof(LE_GRAFIX_SurfaceBitmapRecord), LE_DATA_DataGenericBitmap,
                                                     kRunTimeGroup);
  if (id == LED_EI) return LED_EI;
  auto* r = static_cast<LE_GRAFIX_SurfaceBitmapRecord*>(LE_DATA_Use(id));
  if (!r) {
    LE_DATA_FreeItem(id);
    return LED_EI;
  }
  std::memset(r, 0, sizeof *r);
  surface->AddRef();
  r->surface = surface;
  if (d.caps & plat::CAPS_3DDEVICE) r->flags |= LE_GRAFIX_SB_3D_DEVICE;
  if (d.caps & plat::CAPS_TEXTURE) {
    surface->AddRef();
    r->texture = surface;
    r->flags |= LE_GRAFIX_SB_TEXTURE;
  }
  r->width = static_cast<std::uint16_t>(d.width);
  r->height = static_cast<std::uint16_t>(d.height);
  r->bits_per_pixel = static_cast<std::uint8_t>(d.format.bitCount);
  r->alpha = 255;
  // A surface that reports no pitch keeps 0 here until a lock sets it.
  if (d.flags & plat::SD_PITCH) r->pitch = PitchRule(r->bits_per_pixel, r->width, d.pitch);
  if (static_cast<int>(d.format.bitCount) == grafix_screen_depth && d.format.rMask == grafix_red_mask &&
      d.format.gMask == grafix_green_mask && d.format.bMask == grafix_blue_mask)
    r->flags |= LE_GRAFIX_SB_SCREEN_FORMAT;
  return id;
}

// Gives up the record's references but not the record's memory. The pointers are cleared, so a
// second call releases nothing.
int LE_GRAFIX_FreeSurfaceBitmap(LE_GRAFIX_SurfaceBitmapRecord* record) {
  if (!record) return 1;
  if (record->texture) record->texture->Release();
  if (record->surface) record->surface->Release();
  record->texture = nullptr;
  record->surface = nullptr;
  record->lock_pointer = nullptr;
  return 1;
}

// Restores a lost surface's memory and then reads the pixels again from the item. A surface that
// is not lost is refilled as well; any other state fails.
int LI_GRAFIX_RestoreSurfaceBitmap(LE_GRAFIX_SurfaceBitmapRecord* record, LE_DATA_DataId id) {
  if (!record || !record->surface) return 0;
  const plat::HResult lost = record->surface->IsLost();
  if (lost == plat::DDERR_SURFACELOST) {
    if (record->surface->Restore() != plat::DD_OK) return 0;
  } else if (lost != plat::DD_OK) {
    return 0;
  }
  // Without an item there is nothing to read, so restoring the memory is enough.
  if (id == LED_EI) return 1;
  int source_bits = 0;
  bool bottom_up = false;
  // The record keeps a BMP's row order, so a top-down BMP comes back upright.
  if (record->flags & LE_GRAFIX_SB_FROM_DEEP_BMP) {
    source_bits = 24;
    bottom_up = !(record->flags & LE_GRAFIX_SB_TOP_DOWN_BMP);
  } else if (record->flags & LE_GRAFIX_SB_FROM_8BIT_BMP) {
    source_bits = 8;
    bottom_up = !(record->flags & LE_GRAFIX_SB_TOP_DOWN_BMP);
  } else if (record->flags & LE_GRAFIX_SB_FROM_UAP) {
    source_bits = 8;
  } else {
    // No source picture is recorded, as with wrapped surfaces, so the contents are left as they
    // are.
    return 1;
  }
  plat::SurfaceDesc d;
  if (record->surface->Lock(nullptr, d, kSurfaceLockFlags) != plat::DD_OK) return 0;
  const std::uint32_t tight = static_cast<std::uint32_t>(TightPitch(source_bits, record->width));
  const std::uint32_t pitch = PitchRule(record->bits_per_pixel, record->width, d.pitch);
  int ok = 0;
  // When depth, pitch and row order all match, the item's bytes are already in surface layout and
  // are read straight into it: 10 by 4 pixels are 12 * 4 = 48 bytes. Otherwise the rows go through
  // a buffer and FillSurface.
  if (source_bits == 8 && record->bits_per_pixel == 8 && pitch == tight && !bottom_up) {
    const std::uint32_t bytes = tight * record->height;
    ok = LE_DATA_ReadRaw(id, d.memory, bytes, record->pixel_offset) == bytes;
  } else {
    const std::uint32_t bytes = tight * record->height;
    std::vector<std::uint8_t> rows(bytes);
    ok = LE_DATA_ReadRaw(id, rows.data(), bytes, record->pixel_offset) == bytes &&
         FillSurface(rows.data(), source_bits, bottom_up, d, *record);
  }
  // Reached after a failed read too, so the surface does not stay locked.
  record->surface->Unlock(nullptr);
  return ok;
}

namespace {
LE_GRAFIX_SurfaceBitmapRecord* RecordOf(LE_DATA_DataId id) {
  // The type is checked before the cast, since other items do not hold this record.
  if (id == LED_EI || LE_DATA_GetType(id) != LE_DATA_DataGenericBitmap) return nullptr;
  return static_cast<LE_GRAFIX_SurfaceBitmapRecord*>(LE_DATA_Use(id));
}

// A new surface made from the item's picture in place of one that cannot be restored.
bool Remake(LE_GRAFIX_SurfaceBitmapRecord* record, LE_DATA_DataId id) {
  const LE_DATA_NodeRecord* node = LI_DATA_NodeOf(id);
  if (!node || !(record->flags & (LE_GRAFIX_SB_FROM_DEEP_BMP | LE_GRAFIX_SB_FROM_8BIT_BMP | LE_GRAFIX_SB_FROM_UAP)))
    return false;
  // The whole item is read, header included, because the picture is parsed from the beginning
  // again.
  std::vector<std::uint8_t> picture(node->stored_size);
  if (picture.empty() || LE_DATA_ReadRaw(id, picture.data(), node->stored_size, 0) != node->stored_size) return false;
  LE_GRAFIX_SurfaceBitmapRecord fresh;
  if (!LE_GRAFIX_CreateSurfaceBitmap(picture.data(), node->stored_size, (record->flags & LE_GRAFIX_SB_TEXTURE) != 0,
                                     &fresh))
    return false;
  // The old surface is released only once the new one exists, so a failure leaves the record
  // unchanged. The copy that follows hands over the new references, so fresh must not be freed.
  LE_GRAFIX_FreeSurfaceBitmap(record);
  *record = fresh;
  return true;
}
}  // namespace

// Returns the record with a usable surface, trying a restore first and a new surface second.
// Remake changes the record in place, so the record pointer stays good but a surface pointer taken
// from it earlier may not.
LE_GRAFIX_SurfaceBitmapRecord* LE_GRAFIX_ValidateSurfaceBitmap(LE_DATA_DataId id) {
  LE_GRAFIX_SurfaceBitmapRecord* r = RecordOf(id);
  if (!r || !r->surface) return nullptr;
  if (r->surface->IsLost() != plat::DDERR_SURFACELOST) return r;
  if (LI_GRAFIX_RestoreSurfaceBitmap(r, id)) return r;
  return Remake(r, id) ? r : nullptr;
}

// Locks do not nest: a record that is already locked gives null. Each successful call needs one
// LE_GRAFIX_UnlockSurfaceBitmap, and the pitch is taken afresh from each lock.
LE_GRAFIX_SurfaceBitmapRecord* LE_GRAFIX_LockSurfaceBitmap(LE_DATA_DataId id) {
  LE_GRAFIX_SurfaceBitmapRecord* r = RecordOf(id);
  if (!r || !r->surface || r->lock_pointer) return nullptr;
  if (!LE_GRAFIX_ValidateSurfaceBitmap(id)) return nullptr;
  plat::SurfaceDesc d;
  if (r->surface->Lock(nullptr, d, kSurfaceLockFlags) != plat::DD_OK) return nullptr;
  r->lock_pointer = static_cast<std::uint8_t*>(d.memory);
  r->pitch = PitchRule(r->bits_per_pixel, r->width, d.pitch);
  return r;
}

int LE_GRAFIX_UnlockSurfaceBitmap(LE_DATA_DataId id) {
  LE_GRAFIX_SurfaceBitmapRecord* r = RecordOf(id);
  if (!r || !r->surface || !r->lock_pointer) return 0;
  // Cleared first, so the record counts as unlocked even if the surface's Unlock fails and 0 is
  // returned.
  r->lock_pointer = nullptr;
  return r->surface->Unlock(nullptr) == plat::DD_OK;
}

std::uint16_t LE_GRAFIX_GetSurfaceBitmapWidth(LE_DATA_DataId id) {
  const LE_GRAFIX_SurfaceBitmapRecord* r = RecordOf(id);
  return r ? r->width : 0;
}
std::uint16_t LE_GRAFIX_GetSurfaceBitmapHeight(LE_DATA_DataId id) {
  const LE_GRAFIX_SurfaceBitmapRecord* r = RecordOf(id);
  return r ? r->height : 0;
}

// Returns a newly allocated record to stand in for the picture bytes, which are not freed here. On
// failure it returns null and leaves the node as it was.
void* LI_DATA_ConvertGBMAfterLoad(LE_DATA_NodeRecord* node, void* data) {
  auto* record = static_cast<LE_GRAFIX_SurfaceBitmapRecord*>(
      LE_MEMORY_DataAlloc(sizeof(LE_GRAFIX_SurfaceBitmapRecord)));
  if (!record) return nullptr;
  if (!LE_GRAFIX_CreateSurfaceBitmap(data, node->current_size, node->current_type == LE_DATA_DataGBMTexture, record)) {
    LE_MEMORY_DataFree(record);
    return nullptr;
  }
  // Type and size change only after the surface is made, since the call above reads the picture's
  // size and the texture type from them.
  node->current_type = LE_DATA_DataGenericBitmap;
  node->current_size = sizeof(LE_GRAFIX_SurfaceBitmapRecord);
  return record;
}

// Releases the surfaces only and hands the same block back, so the record's memory remains the
// caller's to deal with.
void* LI_DATA_FreeSurfaceBitmapBeforeUnload(LE_DATA_NodeRecord*, void* data) {
  LE_GRAFIX_FreeSurfaceBitmap(static_cast<LE_GRAFIX_SurfaceBitmapRecord*>(data));
  return data;
}

// A record holds pointers to live surfaces, which mean nothing when read back from storage, so the
// result is null, as for a failed conversion.
void* LI_DATA_RefuseStoredSurfaceBitmap(LE_DATA_NodeRecord*, void*) { return nullptr; }
