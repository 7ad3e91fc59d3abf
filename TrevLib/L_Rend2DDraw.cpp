// Drawing the 2D elements: each drawable element that meets a renderer's
// invalid region is drawn into the locked draw surface, rectangle by
// rectangle of its part of the region, by the blitter or rasteriser routine
// that its source kind, transparency mode and shape call for.
#include <algorithm>
#include <cstring>

#include "TrevLib/L_Blit.h"
#include "TrevLib/L_Data.h"
#include "TrevLib/L_Grafix.h"
#include "TrevLib/L_Rast.h"
#include "TrevLib/L_Rend2D.h"
#include "TrevLib/L_Seqncr.h"
#include "TrevLib/L_SeqncrVideo.h"
#include "TrevLib/L_Sound.h"

namespace {

// The routines of one destination depth.
struct Routines {
  // The types come from the 16-bit routines, so the 24- and 32-bit ones must share their
  // signatures. Members declared together, such as pal_opaque and pal_keyed, have one type: two of
  // them swapped in the table below would still compile and draw the wrong way.
  decltype(&LE_BLT_PalOpaque16) pal_opaque, pal_keyed;
  decltype(&LE_BLT_PalOpaqueStretch16) pal_opaque_stretch, pal_keyed_stretch;
  decltype(&LE_BLT_PalTranslucent16) pal_translucent;
  decltype(&LE_BLT_PalTranslucentStretch16) pal_translucent_stretch;
  decltype(&LE_BLT_Native16) native, native_keyed;
  decltype(&LE_BLT_NativeStretch16) native_stretch, native_keyed_stretch;
  decltype(&LE_BLT_NativeAlpha16) native_alpha;
  decltype(&LE_BLT_NativeAlphaStretch16) native_alpha_stretch;
  decltype(&LE_RAST_QuadPalette16) quad_palette;
  decltype(&LE_RAST_QuadNative16) quad_native;
  decltype(&LE_BLT_FillRect16) fill;
};
// Fills a Routines by position, so its order must follow the members of the struct exactly. The
// depth is pasted onto each name: with d = 24 the first entry is &LE_BLT_PalOpaque24.
#define LI_REND2D_ROUTINES(d)                                                                                   \
  Routines {                                                                                                    \
    &LE_BLT_PalOpaque##d, &LE_BLT_PalKeyed##d, &LE_BLT_PalOpaqueStretch##d, &LE_BLT_PalKeyedStretch##d,         \
        &LE_BLT_PalTranslucent##d, &LE_BLT_PalTranslucentStretch##d, &LE_BLT_Native##d, &LE_BLT_NativeKeyed##d, \
        &LE_BLT_NativeStretch##d, &LE_BLT_NativeKeyedStretch##d, &LE_BLT_NativeAlpha##d,                        \
        &LE_BLT_NativeAlphaStretch##d, &LE_RAST_QuadPalette##d, &LE_RAST_QuadNative##d, &LE_BLT_FillRect##d     \
  }
const Routines kRoutines[3] = {LI_REND2D_ROUTINES(16), LI_REND2D_ROUTINES(24), LI_REND2D_ROUTINES(32)};
#undef LI_REND2D_ROUTINES

// The cases pair with the order of kRoutines: 16, 24 and 32 bits are entries 0, 1 and 2. Another
// depth, 8 included, gives null, and LI_REND2D_DrawElement then draws nothing.
const Routines* RoutinesFor(int bits) {
  switch (bits) {
    case 16:
      return &kRoutines[0];
    case 24:
      return &kRoutines[1];
    case 32:
      return &kRoutines[2];
    default:
      return nullptr;
  }
}

enum class Mode { None, Opaque, Translucent, Keyed, Alpha };

// What an element shows, and how to give it back after drawing.
struct Source {
  const std::uint8_t* pixels = nullptr;
  int width = 0, height = 0;
  int pitch_pixels = 0;  // row length the blitters step by
  int bits = 0;          // 8: palette indices
  const LE_BLT_PaletteEntry* palette = nullptr;
  int palette_count = 0;
  std::uint16_t translucent_count = 0;
  Mode mode = Mode::None;
  std::int16_t alpha = 255;
  LE_DATA_DataId unlock_surface = LED_EI;
  LE_DATA_DataId unlock_object = LED_EI;
  // Filled for 8-bit surfaces, with palette then pointing at this array. Copying such a Source
  // would leave the copy's palette pointing into the first one, so it is passed by pointer or
  // reference.
  LE_BLT_PaletteEntry own_palette[256];
};

// Opaque wins over whatever alpha says. Otherwise 255 and above is keyed, 0 is not drawn at all,
// and 1 to 254, such as 128, is blended with that alpha.
Mode ModeByAlpha(bool opaque, unsigned alpha) {
  if (opaque) return Mode::Opaque;
  if (alpha >= 255) return Mode::Keyed;
  return alpha == 0 ? Mode::None : Mode::Alpha;
}

// A bitmap element's content item; false when it cannot be drawn.
bool BitmapSource(LE_DATA_DataId id, Source* s) {
  void* data = LE_DATA_Use(id);
  if (data == nullptr) return false;
  switch (LE_DATA_GetCurrentType(id)) {
    case LE_DATA_DataUAP: {
      const auto* h = static_cast<const LE_GRAFIX_ObjectHeaderRecord*>(data);
      // The item is laid out as header, palette_count palette entries, then one byte per pixel, so
      // the pixels are found by stepping over the palette. Rows have no padding: the pitch is the
      // width.
      s->palette = reinterpret_cast<const LE_BLT_PaletteEntry*>(h + 1);
      s->palette_count = h->palette_count;
      s->pixels = reinterpret_cast<const std::uint8_t*>(s->palette + h->palette_count);
      s->width = s->pitch_pixels = h->width;
      s->height = h->height;
      s->bits = 8;
      if (h->flags & LE_GRAFIX_OBJECT_TRANSLUCENT) {
        s->mode = Mode::Translucent;
        // In a translucent palette image the header's alpha field holds a number of palette
        // entries, not an opacity.
        s->translucent_count = h->alpha;
      } else {
        s->mode = (h->flags & LE_GRAFIX_OBJECT_OPAQUE) ? Mode::Opaque : Mode::Keyed;
      }
      return true;
    }
    case LE_DATA_DataNative: {
      const auto* h = static_cast<const LE_GRAFIX_ObjectHeaderRecord*>(data);
      s->pixels = reinterpret_cast<const std::uint8_t*>(h) + LE_GRAFIX_OBJECT_HEADER_SIZE;
      s->width = s->pitch_pixels = h->width;
      s->height = h->height;
      s->bits = grafix_screen_depth;
      s->mode = ModeByAlpha((h->flags & LE_GRAFIX_OBJECT_OPAQUE) != 0, h->alpha);
      s->alpha = static_cast<std::int16_t>(h->alpha);
      return true;
    }
    case LE_DATA_DataGenericBitmap: {
      LE_GRAFIX_SurfaceBitmapRecord* r = LE_GRAFIX_LockSurfaceBitmap(id);
      if (r == nullptr) return false;
      // Noted as soon as the lock is held, so that the false returns further down still lead to an
      // unlock: LI_REND2D_DrawElement calls Release whatever the result here.
      s->unlock_surface = id;
      s->pixels = r->lock_pointer;
      s->width = r->width;
      s->height = r->height;
      s->bits = r->bits_per_pixel;
      s->mode = Mode::Opaque;
      const int bytes = s->bits == 8 ? 1 : s->bits / 8;
      // The surface gives its pitch in bytes but the blitters step in pixels: 1920 bytes at 24
      // bits is 640. A depth under 8 gives a pitch of 0, which the test at the end refuses for an
      // image with any width.
      s->pitch_pixels = bytes > 0 ? static_cast<int>(r->pitch) / bytes : 0;
      if (s->bits == 8) {
        // An 8-bit surface is drawn through the palette attached to it.
        plat::DisplayPalette* p = nullptr;
        if (r->surface->GetPalette(&p) != plat::DD_OK || p == nullptr) return false;
        plat::PaletteEntry entries[256];
        p->GetEntries(0, 256, entries);
        p->Release();
        for (int i = 0; i < 256; ++i) {
          // Packed with blue lowest and red at bit 16: red 255, green 128, blue 0 becomes
          // 0xFF8000. LE_BLT_ConvertPalette then works on the whole table in place.
          s->own_palette[i].colour = static_cast<std::uint32_t>(entries[i].blue) |
                                     static_cast<std::uint32_t>(entries[i].green) << 8 |
                                     static_cast<std::uint32_t>(entries[i].red) << 16;
          s->own_palette[i].alpha = 255;
        }
        LE_BLT_ConvertPalette(s->own_palette, 256);
        s->palette = s->own_palette;
        s->palette_count = 256;
      }
      return s->pixels != nullptr && s->pitch_pixels >= s->width;
    }
    default:
      return false;
  }
}

// A video element's frame; false when nothing further is to be drawn.
bool VideoSource(LE_SEQNCR_ElementRecord* e, LI_REND2D_RendererClass* r, const plat::Rect& box, Source* s) {
  auto* v = static_cast<LE_SEQNCR_VideoRecord*>(e->type_record);
  if (v == nullptr) return false;
  LE_VIDEO_OutputHeader format = v->output_format;
  void* bits = nullptr;
  if (v->direct_drawing) {
    if (!LI_SEQNCR_AdvanceVideoFrame(e, &format, &bits, box.left, box.top, r->pixels)) return false;
    if (v->frame_bitmap == LED_EI) return false;  // decoded straight into the draw surface
  } else {
    if (v->frame_bitmap == LED_EI) return false;
    bits = LE_GRAFIX_LockObjectBits(v->frame_bitmap);
    s->unlock_object = v->frame_bitmap;
  }
  if (bits == nullptr) return false;
  s->pixels = static_cast<const std::uint8_t*>(bits);
  s->width = s->pitch_pixels = format.width;
  s->height = format.height < 0 ? -format.height : format.height;
  s->bits = format.bit_count;
  s->mode = ModeByAlpha(v->opaque != 0, v->alpha);
  s->alpha = static_cast<std::int16_t>(v->alpha);
  return s->width > 0 && s->height > 0;
}

// A Source that locked nothing has both ids at LED_EI and passes through untouched, so this may be
// called after a source that failed early or was never fetched.
void Release(const Source& s) {
  if (s.unlock_surface != LED_EI) LE_GRAFIX_UnlockSurfaceBitmap(s.unlock_surface);
  if (s.unlock_object != LED_EI) LE_GRAFIX_UnlockObjectBits(s.unlock_object);
}

// Draws the part of a source inside one clip rectangle.
void DrawPart(const Routines& f, const Source& s, LI_REND2D_Shape shape, LI_REND2D_RendererClass* r,
              const LI_REND2D_QuadRecord* q, const plat::Rect& box, const plat::Rect& clip, std::uint16_t dw,
              std::uint16_t dh) {
  void* dest = r->pixels;
  const plat::Rect whole{0, 0, s.width, s.height};
  // The blitters are told the row length as the source width, while whole limits what is shown: a
  // width of 100 in rows of 104 gives sw = 104 and whole.right = 100.
  const auto sw = static_cast<std::uint16_t>(s.pitch_pixels);
  const auto sh = static_cast<std::uint16_t>(s.height);
  const plat::Point origin{box.left, box.top};
  const auto x = static_cast<std::int16_t>(clip.left), y = static_cast<std::int16_t>(clip.top);
  if (s.bits == 8) {
    if (shape == LI_REND2D_Shape::Rotated) {
      const int bytes = r->bits_per_pixel / 8;
      // The rasteriser is given no clip rectangle: its target is the address of the clip's first
      // pixel and the clip's size. With a pitch of 1280 and 2 bytes a pixel, clip (10, 2) starts
      // at 2 * 1280 + 20 = 2580 bytes.
      std::uint8_t* at = r->pixels + static_cast<std::ptrdiff_t>(clip.top) * r->pitch_bytes + clip.left * bytes;
      // Index 0 stays transparent in a keyed image at every depth.
      const std::uint16_t count = s.mode == Mode::Translucent ? s.translucent_count : s.mode == Mode::Keyed ? 1 : 0;
      // The corners are made relative to the clip to match that address: corner (50, 40) with a
      // clip at (20, 10) is passed as (30, 30). They go in the order 0, 3, 2, 1, here and in the
      // native call.
      f.quad_palette(
          s.pixels, static_cast<std::uint16_t>(LE_BLT_Pitch(s.pitch_pixels, 8)), s.width, s.height, s.palette,
          s.palette_count, count, at, r->pitch_bytes, static_cast<std::uint16_t>(clip.right - clip.left),
          static_cast<std::uint16_t>(clip.bottom - clip.top), q->corner[0].x - clip.left, q->corner[0].y - clip.top,
          q->corner[3].x - clip.left, q->corner[3].y - clip.top, q->corner[2].x - clip.left, q->corner[2].y - clip.top,
          q->corner[1].x - clip.left, q->corner[1].y - clip.top);
      return;
    }
    const bool stretched = shape == LI_REND2D_Shape::Stretched;
    switch (s.mode) {
      case Mode::Opaque:
        if (stretched) f.pal_opaque_stretch(s.pixels, sw, sh, s.palette, &whole, dest, dw, dh, &clip, &box);
        else f.pal_opaque(s.pixels, sw, sh, s.palette, &whole, dest, dw, dh, &clip, &origin, x, y);
        break;
      case Mode::Translucent:
        if (stretched)
          f.pal_translucent_stretch(s.pixels, sw, sh, s.palette, s.translucent_count, &whole, dest, dw, dh, &clip,
                                    &box);
        else
          f.pal_translucent(s.pixels, sw, sh, s.palette, s.translucent_count, &whole, dest, dw, dh, &clip, &origin, x,
                            y);
        break;
      default:
        if (stretched) f.pal_keyed_stretch(s.pixels, sw, sh, s.palette, &whole, dest, dw, dh, &clip, &box);
        else f.pal_keyed(s.pixels, sw, sh, s.palette, &whole, dest, dw, dh, &clip, &origin, x, y);
        break;
    }
    return;
  }
  if (s.mode == Mode::Opaque && shape == LI_REND2D_Shape::Rotated) {
    const int bytes = r->bits_per_pixel / 8;
    std::uint8_t* at = r->pixels + static_cast<std::ptrdiff_t>(clip.top) * r->pitch_bytes + clip.left * bytes;
    f.quad_native(s.pixels, static_cast<std::uint16_t>(LE_BLT_Pitch(s.pitch_pixels, s.bits)), s.width, s.height, at,
                  r->pitch_bytes, static_cast<std::uint16_t>(clip.right - clip.left),
                  static_cast<std::uint16_t>(clip.bottom - clip.top), q->corner[0].x - clip.left,
                  q->corner[0].y - clip.top, q->corner[3].x - clip.left, q->corner[3].y - clip.top,
                  q->corner[2].x - clip.left, q->corner[2].y - clip.top, q->corner[1].x - clip.left,
                  q->corner[1].y - clip.top);
    return;
  }
  // Keyed and alpha images are not rotated: they are stretched onto the box.
  const bool stretched = shape != LI_REND2D_Shape::Unscaled;
  switch (s.mode) {
    case Mode::Opaque:
      if (stretched) f.native_stretch(s.pixels, sw, sh, &whole, dest, dw, dh, &clip, &box);
      else f.native(s.pixels, sw, sh, &whole, dest, dw, dh, &clip, &origin, x, y);
      break;
    case Mode::Keyed:
      if (stretched) f.native_keyed_stretch(s.pixels, sw, sh, &whole, dest, dw, dh, &clip, &box);
      else f.native_keyed(s.pixels, sw, sh, &whole, dest, dw, dh, &clip, &origin, x, y);
      break;
    case Mode::Alpha:
      if (stretched) f.native_alpha_stretch(s.pixels, sw, sh, s.alpha, &whole, dest, dw, dh, &clip, &box);
      else f.native_alpha(s.pixels, sw, sh, s.alpha, &whole, dest, dw, dh, &clip, &origin, x, y);
      break;
    default:
      break;
  }
}

void DrawOutline(const Routines& f, void* dest, std::uint16_t dw, std::uint16_t dh, const plat::Rect& box,
                 const plat::Rect& clip) {
  // Edges are half-open, so the right strip of a box from 10 to 30 covers column 29. The strips
  // share corner pixels, which changes nothing as they are one solid colour. Each is cut to the
  // clip, so just the outline's part in the redrawn region is painted.
  const plat::Rect strips[4] = {
      {box.left, box.top, box.right, box.top + 1},
      {box.right - 1, box.top, box.right, box.bottom},
      {box.left, box.bottom - 1, box.right, box.bottom},
      {box.left, box.top, box.left + 1, box.bottom},
  };
  for (const plat::Rect& strip : strips) {
    const plat::Rect part = plat::RectIntersection(strip, clip);
    if (!plat::RectIsEmpty(part)) f.fill(0xFFFFFFFFu, 1, dest, dw, dh, &part);
  }
}

}  // namespace

// Corners run clockwise from the upper left: 0, 1, 2, 3. For a 64 by 32 bitmap, (10,10) (74,10)
// (74,42) (10,42) is Unscaled; with the right side at 138 it is Stretched; with left and right
// exchanged it fails upright and is Rotated. A quad of no height is never Unscaled.
LI_REND2D_Shape LI_REND2D_ClassifyQuad(const LI_REND2D_QuadRecord& quad, int bitmap_width, int bitmap_height) {
  const LE_MATH_Point2D* c = quad.corner;
  const bool upright = c[0].y == c[1].y && c[2].y == c[3].y && c[0].x == c[3].x && c[1].x == c[2].x &&
                       c[3].y >= c[0].y && c[2].y >= c[1].y && c[1].x >= c[0].x && c[2].x >= c[3].x;
  // An upright quad of the bitmap's own size; a mirrored one goes to the
  // rasteriser, which keeps its flip.
  if (upright && c[1].x - c[0].x == bitmap_width && c[3].y - c[0].y == bitmap_height && c[0].y < c[3].y)
    return LI_REND2D_Shape::Unscaled;
  return upright ? LI_REND2D_Shape::Stretched : LI_REND2D_Shape::Rotated;
}

// Expects clip to hold no more than the element's part of the invalid region, as DrawWalk builds
// it, and r->pixels to be set by DrawSubtree. The source is fetched once and then drawn for each
// rectangle of clip, so a video is not advanced again for a second rectangle.
void LI_REND2D_DrawElement(LE_SEQNCR_ElementRecord* e, LI_REND2D_RendererClass* r, const LI_REND2D_QuadRecord* q,
                           const plat::Rect& box, const plat::Region& clip) {
  const Routines* f = RoutinesFor(r->bits_per_pixel);
  if (f == nullptr || r->pixels == nullptr) return;
  const auto dw = static_cast<std::uint16_t>(r->pitch_pixels);
  const auto dh = static_cast<std::uint16_t>(r->draw_surface->height);
  Source s;
  bool have = false;
  if (e->type == LE_SEQNCR_TYPE_2DBITMAP) have = BitmapSource(e->content_data_id, &s);
  else if (e->type == LE_SEQNCR_TYPE_VIDEO) have = VideoSource(e, r, box, &s);
  if (have && s.mode != Mode::None) {
    const LI_REND2D_Shape shape = LI_REND2D_ClassifyQuad(*q, s.width, s.height);
    // The routines expect native pixels of their own depth. Another depth is shown as an area
    // filled with the element's id as its colour value; 8-bit images are free of this since their
    // palette supplies the colour.
    const bool other_depth = s.bits != 8 && s.bits != r->bits_per_pixel;
    const bool palette_ok = s.bits != 8 || s.palette != nullptr;
    for (const plat::Rect& part : clip.Rects()) {
      if (other_depth) f->fill(static_cast<std::uint32_t>(e->content_data_id), 0, r->pixels, dw, dh, &part);
      else if (palette_ok && (s.bits == 8 || s.bits == 16 || s.bits == 24 || s.bits == 32))
        DrawPart(*f, s, shape, r, q, box, part, dw, dh);
    }
  }
  Release(s);
  if (e->flags & LE_SEQNCR_FLAG_OUTLINE)
    for (const plat::Rect& part : clip.Rects()) DrawOutline(*f, r->pixels, dw, dh, box, part);
}

namespace {
void DrawWalk(LI_REND2D_RendererClass* r, LE_SEQNCR_ElementRecord* e, const plat::Region& invalid,
              const plat::Rect& invalid_box, plat::Region* scratch) {
  // Siblings are drawn in list order and a parent before its children, so later elements cover
  // earlier ones. A mask that misses this renderer leaves out the element's whole subtree.
  for (; e; e = e->next_sibling) {
    if (!(e->renderer_mask & r->mask)) continue;
    if (LI_REND2D_IsDrawable(e))
      if (const LI_REND2D_QuadRecord* q = r->Quad(e)) {
        const plat::Rect box = LI_REND2D_BoundingBox(*q);
        if (!plat::RectIsEmpty(plat::RectIntersection(box, invalid_box)) && invalid.Intersects(box)) {
          *scratch = invalid;
          scratch->Intersect(box);
          if (!scratch->Empty()) LI_REND2D_DrawElement(e, r, q, box, *scratch);
        }
      }
    // Children are visited even when the element itself was not drawable, had no quad or lay
    // outside the region. scratch is finished with by now, so the recursion can reuse it.
    DrawWalk(r, e->first_child, invalid, invalid_box, scratch);
  }
}

// Calls fn on each dimension-2 sound element of the renderer's part of a tree.
template <class Fn>
void SoundWalk(const LI_REND2D_RendererClass* r, LE_SEQNCR_ElementRecord* e, const Fn& fn) {
  for (; e; e = e->next_sibling) {
    if (!(e->renderer_mask & r->mask)) continue;
    if (e->type == LE_SEQNCR_TYPE_SOUND && e->dimension == 2) fn(e);
    SoundWalk(r, e->first_child, fn);
  }
}
}  // namespace

int LI_REND2D_RendererClass::DrawSubtree(LE_SEQNCR_ElementRecord* root) {
  if (invalid_region == nullptr) return 1;
  LE_REND_Surface* s = draw_surface;
  if (s == nullptr || s->pixels == nullptr) return 0;
  const int bits = static_cast<int>(s->format.bitCount);
  if (bits < 8) return 0;
  bits_per_pixel = static_cast<std::uint16_t>(bits);
  pitch_bytes = static_cast<std::uint16_t>(s->pitch);
  // The check above keeps bits / 8 from being 0. A pitch of 2560 bytes at 32 bits is 640 pixels.
  pitch_pixels = static_cast<std::uint16_t>(s->pitch / (bits / 8));
  pixels = static_cast<std::uint8_t*>(s->pixels);
  // Nothing is drawn outside the surface, whatever the region holds.
  plat::Region invalid = *invalid_region;
  invalid.Intersect(plat::Rect{0, 0, s->width, s->height});
  if (!invalid.Empty()) {
    plat::Region scratch;
    DrawWalk(this, root, invalid, invalid.Bounds(), &scratch);
  }
  // The pointer is good for this call alone; cleared, it makes LI_REND2D_DrawElement return at
  // once outside a draw.
  pixels = nullptr;
  return 1;
}

// With a renderer_mask of 5, renderer 2 finds renderer 0 placing the sound and registered as a 2D
// one, and leaves it alone; if that slot holds something else, renderer 2 feeds it. When
// LE_SOUND_UpdateWave returns 0 the element's end mode becomes LE_SEQNCR_END_DISCARD.
void LI_REND2D_RendererClass::FeedSounds(LE_SEQNCR_ElementRecord* root) {
  SoundWalk(this, root, [this](LE_SEQNCR_ElementRecord* e) {
    // Fed once a frame: by the lowest-numbered 2D renderer placing it.
    for (std::uint8_t n = 0; n < number; ++n)
      if ((e->renderer_mask & (1u << n)) && rend_registry[n] == &rend2d_renderers[n]) return;
    auto* wave = static_cast<LE_SOUND_WaveRecord*>(e->type_record);
    if (wave && !LE_SOUND_UpdateWave(wave, e->end_mode == LE_SEQNCR_END_LOOP)) e->end_mode = LE_SEQNCR_END_DISCARD;
  });
}
