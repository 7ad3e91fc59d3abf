// The software blitters: one unscaled and one stretched loop, each written
// once over a pixel rule (how a source pixel reaches the destination) and the
// destination's bytes per pixel, instantiated for the six source kinds at 16,
// 24 and 32 bits.
#include <algorithm>
#include <cstring>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "TrevLib/L_Blit.h"
#include "TrevLib/L_BlitPixel.h"

// Each public blitter checks its arguments, builds a small rule object and hands it to one of two
// loops. The unscaled loop clips the rectangles and passes whole rows to the rule's Row. The
// stretched loop plans the steps along each axis and calls Pixel for each column, except that
// equal sizes may be sent to the unscaled loop. The limits here and the grafix masks are shared
// state, read while a rule is built, so a change shows from the next call. Missing arguments give
// 0, while a picture clipped away entirely gives 1.
std::uint8_t blt_key_red_limit = 128, blt_key_green_limit = 128, blt_key_blue_limit = 128;

namespace {
using u8 = std::uint8_t;
using u32 = std::uint32_t;
using u64 = std::uint64_t;

// The screen's colour key conversion at each depth.
template <int B>
u32 LI_BLT_ScreenPixel(u32 rgb) {
  // Only 16-bit screens have their own conversion; 24 and 32 bits share the other one, and the
  // store later writes just B bytes of its result.
  return B == 2 ? LE_BLT_RGBToPixel16(rgb) : LE_BLT_RGBToPixel(rgb);
}

// The masks are copied when a rule is built, so one blit uses the same three throughout. Their
// order does not matter to the blends, which work out each field alone and OR the results
// together.
struct LI_BLT_Masks {
  u32 m[3] = {grafix_blue_mask, grafix_green_mask, grafix_red_mask};
};

// ---- Pixel rules -------------------------------------------------------------
// Each rule has the bits of its source pixels, whether it is opaque (never
// reads the destination), Pixel (one pixel) and Row (a run of pixels of an
// unscaled row).

template <int B>
struct LI_BLT_PalOpaqueRule {
  // The loops take the source's pitch and bytes per pixel from this, so it has to match what Pixel
  // and Row read.
  static constexpr int kSourceBits = 8;
  // Lets the stretched loop copy the row above when a source row repeats. That holds only because
  // the result depends on the source pixel alone.
  static constexpr bool kOpaque = true;
  const LE_BLT_PaletteEntry* palette;
  // The palette is indexed straight from the source byte with no bound check, so it needs an entry
  // for every index the picture uses.
  void Pixel(u8* d, const u8* s) const { LI_BLT_Store(d, B, palette[*s].colour); }
  void Row(u8* d, const u8* s, int n) const {
    for (int i = 0; i < n; ++i) Pixel(d + i * B, s + i);
  }
};

// Index 0 is the hole in the picture, whatever colour palette entry 0 holds. Since the destination
// shows through there, the rule is not opaque and repeated rows must be drawn again over their own
// background.
template <int B>
struct LI_BLT_PalKeyedRule {
  static constexpr int kSourceBits = 8;
  static constexpr bool kOpaque = false;
  const LE_BLT_PaletteEntry* palette;
  void Pixel(u8* d, const u8* s) const {
    if (*s) LI_BLT_Store(d, B, palette[*s].colour);
  }
  void Row(u8* d, const u8* s, int n) const {
    for (int i = 0; i < n; ++i) Pixel(d + i * B, s + i);
  }
};

// Splits the indices three ways: 0 leaves the destination alone, 1 to count - 1 blend with it, and
// count upwards are stored whole. With count 4, indices 1, 2 and 3 blend and 4 is solid; a count
// of 0 or 1 blends nothing.
template <int B>
struct LI_BLT_PalTranslucentRule {
  static constexpr int kSourceBits = 8;
  static constexpr bool kOpaque = false;
  LI_BLT_PalTranslucentRule(const LE_BLT_PaletteEntry* p, std::uint16_t n) : palette(p), count(n) {}
  const LE_BLT_PaletteEntry* palette;
  std::uint16_t count;
  LI_BLT_Masks masks;
  void Pixel(u8* d, const u8* s) const {
    const unsigned index = *s;
    if (index == 0) return;
    const LE_BLT_PaletteEntry& e = palette[index];
    if (index >= count) {
      LI_BLT_Store(d, B, e.colour);
      return;
    }
    // The entry's colour carries its own weighting and is added whole; a sum
    // that overflows a component is cut by its mask.
    const u32 dp = LI_BLT_Load(d, B);
    // Held in 64 bits so that a field high in a 32-bit pixel can be multiplied by up to 255
    // without losing its top bits. An entry alpha of 255 gives 0 here and drops the destination
    // altogether.
    const u64 keep = 255u - e.alpha;
    u32 out = 0;
    // Each field is scaled where it lies in the pixel, and the last mask also drops the fraction
    // that falls below it. With mask 0x07E0, a full field and keep 127, 2016 * 127 / 255 is 1004
    // (0x3EC), which the mask trims to 0x3E0 if the entry adds nothing.
    for (u32 m : masks.m) out |= static_cast<u32>((dp & m) * keep / 255 + (e.colour & m)) & m;
    LI_BLT_Store(d, B, out);
  }
  void Row(u8* d, const u8* s, int n) const {
    for (int i = 0; i < n; ++i) Pixel(d + i * B, s + i);
  }
};

// Source and screen share one pixel format here, so a row is a plain byte copy. memcpy requires
// that the two runs do not overlap, which rules out scrolling a surface onto itself with this
// rule.
template <int B>
struct LI_BLT_NativeRule {
  static constexpr int kSourceBits = 8 * B;
  static constexpr bool kOpaque = true;
  void Pixel(u8* d, const u8* s) const { std::memcpy(d, s, B); }
  void Row(u8* d, const u8* s, int n) const { std::memcpy(d, s, static_cast<std::size_t>(n) * B); }
};

template <int B>
struct LI_BLT_NativeKeyedRule {
  static constexpr int kSourceBits = 8 * B;
  static constexpr bool kOpaque = false;
  // The limits become screen pixels once per blit. The converters take red in the low byte, green
  // shifted by 8 and blue by 16, so each limit is converted alone and lands in its own field,
  // ready to be compared with a masked pixel.
  LI_BLT_KeyRange key{LI_BLT_ScreenPixel<B>(blt_key_red_limit),
                      LI_BLT_ScreenPixel<B>(static_cast<u32>(blt_key_green_limit) << 8),
                      LI_BLT_ScreenPixel<B>(static_cast<u32>(blt_key_blue_limit) << 16),
                      grafix_red_mask,
                      grafix_green_mask,
                      grafix_blue_mask};
  void Pixel(u8* d, const u8* s) const {
    const u32 v = LI_BLT_Load(s, B);
    if (!key.Transparent(v)) LI_BLT_Store(d, B, v);
  }
  // Unscaled blits come through here and stretched ones through Pixel, so the 16-bit row routine
  // must clear exactly the pixels that Pixel would, or a picture would change its outline when its
  // size changes.
  void Row(u8* d, const u8* s, int n) const {
    if constexpr (B == 2) {
      LI_BLT_KeyedRow16(d, s, n, key);
    } else {
      for (int i = 0; i < n; ++i) Pixel(d + i * B, s + i * B);
    }
  }
};

// Mixes the whole picture at one alpha, leaving the destination where the source pixel equals the
// key made from pure green. Because of those holes the rule is not opaque, even at alpha 255.
template <int B>
struct LI_BLT_NativeAlphaRule {
  static constexpr int kSourceBits = 8 * B;
  static constexpr bool kOpaque = false;
  // Alpha has to be 0 to 255 already, since the blend works with 255 - alpha in unsigned
  // arithmetic; LI_BLT_ClampAlpha sees to that in the members below.
  explicit LI_BLT_NativeAlphaRule(u32 alpha)
      : blend{alpha, LI_BLT_ScreenPixel<B>(0x00FF00), {grafix_blue_mask, grafix_green_mask, grafix_red_mask}} {}
  LI_BLT_AlphaBlend blend;
  void Pixel(u8* d, const u8* s) const { LI_BLT_AlphaPixel(d, s, B, blend); }
  void Row(u8* d, const u8* s, int n) const {
    if constexpr (B == 2) {
      LI_BLT_AlphaRow16(d, s, n, blend);
    } else {
      for (int i = 0; i < n; ++i) Pixel(d + i * B, s + i * B);
    }
  }
};

// Anything out of range means fully opaque, on the negative side too: -1 and 300 both become 255,
// while 0 stays 0.
u32 LI_BLT_ClampAlpha(std::int16_t alpha) { return alpha < 0 || alpha > 255 ? 255u : static_cast<u32>(alpha); }

// ---- The two loops -------------------------------------------------------------

template <int B, class Rule>
int LI_BLT_Unscaled(const void* source, std::uint16_t source_width, std::uint16_t source_height,
                    const plat::Rect* source_rect, void* dest, std::uint16_t dest_width, std::uint16_t dest_height,
                    const plat::Rect* clip, const plat::Point* origin, std::int16_t x, std::int16_t y,
                    const Rule& rule) {
  // The origin is needed only together with a clip, as the point that the clip's offset into the
  // picture is measured from.
  if (!source || !dest || !source_rect || (clip && !origin)) return 0;
  std::int32_t sx, sy, w, h;
  if (clip) {
    // The clip and the origin share one coordinate system, and their difference is the offset into
    // the picture. With source left 10, origin 100 and a clip from 130 to 150, sx is 40 and w is
    // 20. The position x, y is then where the clip's corner lands, not the picture's. The size is
    // the clip's own and is not cut to source_rect here.
    sx = source_rect->left + clip->left - origin->x;
    sy = source_rect->top + clip->top - origin->y;
    w = clip->right - clip->left;
    h = clip->bottom - clip->top;
  } else {
    sx = source_rect->left;
    sy = source_rect->top;
    w = source_rect->right - source_rect->left;
    h = source_rect->bottom - source_rect->top;
  }
  std::int32_t dx = x, dy = y;
  // LE_BLT_ClipRect adjusts the start, size and position in place, so the pointers below must be
  // worked out after it. Having nothing left to draw counts as success.
  if (!LE_BLT_ClipRect(&sx, &sy, &w, &h, source_width, source_height, &dx, &dy, dest_width, dest_height)) return 1;
  constexpr int kSourceBytes = Rule::kSourceBits / 8;
  // Both surfaces are addressed by the pitch LE_BLT_Pitch gives for their width and depth, so a
  // buffer with any other row spacing would come out skewed.
  const std::ptrdiff_t source_pitch = LE_BLT_Pitch(source_width, Rule::kSourceBits);
  const std::ptrdiff_t dest_pitch = LE_BLT_Pitch(dest_width, 8 * B);
  const u8* s = static_cast<const u8*>(source) + sy * source_pitch + sx * kSourceBytes;
  u8* d = static_cast<u8*>(dest) + dy * dest_pitch + dx * B;
  for (std::int32_t row = 0; row < h; ++row, s += source_pitch, d += dest_pitch) rule.Row(d, s, w);
  return 1;
}

// The clip rectangle cut to the destination rectangle; false when they do not meet.
bool LI_BLT_CutClip(const plat::Rect& clip, const plat::Rect& dest_rect, plat::Rect& out) {
  out.left = clip.left > dest_rect.left ? clip.left : dest_rect.left;
  out.top = clip.top > dest_rect.top ? clip.top : dest_rect.top;
  out.right = clip.right < dest_rect.right ? clip.right : dest_rect.right;
  out.bottom = clip.bottom < dest_rect.bottom ? clip.bottom : dest_rect.bottom;
  // Right and bottom are exclusive, so rectangles that merely touch share no pixel and count as
  // not meeting.
  return out.left < out.right && out.top < out.bottom;
}

// The drawn destination span of a step table cut to [from, to); false when empty.
bool LI_BLT_CutSpan(const LE_BLT_StepPlan& t, std::int32_t from, std::int32_t to, std::int32_t& first,
                    std::int32_t& count, std::int32_t& skip) {
  // For a plan that starts at 10 with 20 pixels, a cut from 15 to 25 gives first 15, count 10 and
  // skip 5. The skip is the number of steps to pass over, so the visible part keeps the stepping
  // it has in the whole picture.
  const std::int32_t lo = from > t.first_dest ? from : static_cast<std::int32_t>(t.first_dest);
  const auto end = static_cast<std::int32_t>(t.first_dest + t.count);
  const std::int32_t hi = to < end ? to : end;
  if (hi <= lo) return false;
  first = lo;
  count = hi - lo;
  skip = lo - t.first_dest;
  return true;
}

// kTwin: equal sizes go to the unscaled loop.
template <int B, bool kTwin, class Rule>
int LI_BLT_Stretched(const void* source, std::uint16_t source_width, std::uint16_t source_height,
                     const plat::Rect* source_rect, void* dest, std::uint16_t dest_width, std::uint16_t dest_height,
                     const plat::Rect* clip, const plat::Rect* dest_rect, const Rule& rule) {
  if (!source || !dest || !source_rect || !dest_rect) return 0;
  // A clip rectangle is used only where it lies on the destination rectangle.
  plat::Rect cut;
  // A clip clear of the destination rectangle leaves nothing to draw, which is success and not
  // failure.
  if (clip && !LI_BLT_CutClip(*clip, *dest_rect, cut)) return 1;
  const plat::Rect* c = clip ? &cut : nullptr;
  const std::int32_t sw = source_rect->right - source_rect->left, sh = source_rect->bottom - source_rect->top;
  const std::int32_t dw = dest_rect->right - dest_rect->left, dh = dest_rect->bottom - dest_rect->top;
  // With no change of size the rule's faster Row can do the work. The destination rectangle's
  // corner serves as the origin and the drawing starts at the cut clip's corner, so the clip's
  // offset is applied to the source once. Without kTwin, equal sizes go through the step plans,
  // which may choose other source pixels than a straight copy.
  if (kTwin && sw == dw && sh == dh) {
    const plat::Point origin{dest_rect->left, dest_rect->top};
    const plat::Point at = c ? plat::Point{c->left, c->top} : origin;
    return LI_BLT_Unscaled<B>(source, source_width, source_height, source_rect, dest, dest_width, dest_height, c,
                              &origin, static_cast<std::int16_t>(at.x), static_cast<std::int16_t>(at.y), rule);
  }
  // Only the clipped part of each axis is worked out.
  const LE_BLT_StepPlan across = LI_BLT_PlanSteps(source_width, source_rect->left, sw, dest_width, dest_rect->left, dw);
  // Both plans are made from the whole rectangles and the clip picks a part of them afterwards.
  // Planning from the clipped size instead would change the ratio, and the picture would shift as
  // the clip moved.
  const LE_BLT_StepPlan down = LI_BLT_PlanSteps(source_height, source_rect->top, sh, dest_height, dest_rect->top, dh);
  // A plan with no pixels at all fails the call, unlike a clip that misses the planned span, which
  // returns 1 below.
  if (across.count <= 0 || down.count <= 0) return 0;
  std::int32_t x0, columns, kx, y0, rows, ky;
  if (!LI_BLT_CutSpan(across, c ? c->left : INT32_MIN, c ? c->right : INT32_MAX, x0, columns, kx)) return 1;
  if (!LI_BLT_CutSpan(down, c ? c->top : INT32_MIN, c ? c->bottom : INT32_MAX, y0, rows, ky)) return 1;
  constexpr int kSourceBytes = Rule::kSourceBits / 8;
  const std::ptrdiff_t source_pitch = LE_BLT_Pitch(source_width, Rule::kSourceBits);
  const std::ptrdiff_t dest_pitch = LE_BLT_Pitch(dest_width, 8 * B);
  // Every row steps across alike: the source offset of each column, once.
  std::int32_t offsets[BLT_MAX_STRETCH_STEPS];
  // LI_BLT_PlanSteps caps the span at BLT_MAX_STRETCH_STEPS, and the clip can only shorten it, so
  // columns fits the array. The offsets are in bytes from the start of a source row, starting at
  // step kx.
  for (std::int32_t i = 0; i < columns; ++i)
    offsets[i] = static_cast<std::int32_t>(LI_BLT_StepSource(across, kx + i)) * kSourceBytes;
  u8* d = static_cast<u8*>(dest) + y0 * dest_pitch + x0 * B;
  // Source rows start at 0, so -1 matches none of them. The first row is therefore drawn in full,
  // and the copy below has a finished row above it to read.
  std::int64_t previous_row = -1;
  for (std::int32_t row = 0; row < rows; ++row, d += dest_pitch) {
    const std::int64_t source_row = LI_BLT_StepSource(down, ky + row);
    const bool again = source_row == previous_row;
    previous_row = source_row;
    // A row that shows the same source row again, drawn by a rule that never
    // reads the destination, is the row above.
    if (Rule::kOpaque && again) {
      // Copies just the drawn columns, leaving the pixels to either side and the row's padding
      // alone.
      std::memcpy(d, d - dest_pitch, static_cast<std::size_t>(columns) * B);
      continue;
    }
    const u8* s = static_cast<const u8*>(source) + source_row * source_pitch;
    // Neighbouring columns may repeat or skip source pixels, so the run-based Row cannot be used
    // here.
    for (std::int32_t i = 0; i < columns; ++i) rule.Pixel(d + i * B, s + offsets[i]);
  }
  return 1;
}
}  // namespace

// Plans one axis of a stretch as an error-stepped walk. The error e starts at f, twice the
// destination length, loses g, twice the source length, for each drawn pixel, and gains f for each
// source pixel advanced. The clipping below moves the start and corrects e to match, while f and g
// keep the original ratio, so the pixels that remain show what they would have shown unclipped.
LE_BLT_StepPlan LI_BLT_PlanSteps(std::int32_t source_limit, std::int32_t source_start, std::int32_t source_length,
                                 std::int32_t dest_limit, std::int32_t dest_start, std::int32_t dest_length) {
  // 64-bit error terms: products of two 16-bit lengths with a factor of two.
  std::int64_t s = source_start, sl = source_length, d = dest_start, dl = dest_length;
  // The 1 stands in for a zero length only to keep the divisions below defined. Zero and negative
  // lengths come out as not drawable.
  const std::int64_t f = dl != 0 ? dl * 2 : 1;
  const std::int64_t g = sl != 0 ? sl * 2 : 1;
  std::int64_t e = dl * 2;
  // The source begins before the picture. Each missing source pixel adds f to the error, and the
  // destination pixels that would have shown them are skipped. With start -1, length 3 and 6
  // destination pixels from 0, e goes from 12 to 24, four pixels are skipped, and pixels 4 and 5
  // show source 0 and 1.
  if (s < 0) {
    e += -s * f;
    sl += s;
    s = 0;
    if (e > f) {
      const std::int64_t k = e / g;
      d += k;
      dl -= k;
      e -= k * g;
    }
  }
  // The destination begins off the surface. Each hidden pixel takes g from the error, and whole
  // source pixels are passed over to pay it back. For 3 onto 6 starting at -4, e goes from 12 to
  // -12, k is -1, and the draw starts at source pixel 1 with e at 0. Any remainder stays as a
  // negative error, which the first step makes up.
  if (d < 0) {
    e += d * g;
    dl += d;
    d = 0;
    if (e < 0) {
      const std::int64_t k = e / f;
      s -= k;
      sl += k;
      e -= k * f;
    }
  }
  // The source runs past the picture's end, so the destination shrinks in the original ratio: 4
  // onto 8 with only 2 source pixels left gives 16 * 2 / 8 = 4. Multiplying before dividing keeps
  // the fraction until the end.
  if (s + sl > source_limit) {
    sl = source_limit - s;
    dl = f * sl / g;
  }
  // Cutting the far end of the destination needs no change to the error, because the steps before
  // the cut stay as they are.
  if (d + dl > dest_limit) dl = dest_limit - d;
  if (dl > BLT_MAX_STRETCH_STEPS) dl = BLT_MAX_STRETCH_STEPS;
  LE_BLT_StepPlan plan;
  plan.first_dest = d;
  plan.first_source = s;
  plan.source_length = sl;
  plan.error = e;
  plan.f = f;
  plan.g = g;
  plan.source_limit = source_limit;
  plan.dest_length = dl;
  // LI_BLT_BuildStepTable stores these values in 16-bit fields, so a plan they would not fit is
  // refused. Testing f and g also turns away mirrored rectangles, whose lengths are negative.
  const bool fits = d <= INT16_MAX && s <= INT16_MAX && sl <= INT16_MAX && f > 0 && g > 0;
  plan.drawable = fits && s < source_limit && d < dest_limit && sl > 0 && dl > 0;
  if (!plan.drawable) return plan;
  // Drawn pixel k shows source pixel s + max(0, ceil((k g - e) / f)); the
  // span ends before the first that would lie past the source's last pixel:
  // k > ((source_limit - s - 1) f + e) / g.
  const std::int64_t reach = (source_limit - s - 1) * f + e;
  // C++ division rounds towards zero, so a negative reach is divided by hand to round down. With
  // reach -1 and g 6 this gives -1 and a count of 0, where plain division would give 0 and draw a
  // pixel past the source's end.
  const std::int64_t last_ok = reach >= 0 ? reach / g : -((-reach + g - 1) / g);
  plan.count = std::max<std::int64_t>(0, std::min(dl, last_ok + 1));
  return plan;
}

// Finds the source pixel for any step directly, so a clipped draw can begin in the middle. For 3
// onto 6, f is 12, g is 6 and the error is 12, and steps 0 to 5 show source pixels 0, 0, 0, 1, 1,
// 2. While k * g has not passed the error, the first source pixel is held.
std::int64_t LI_BLT_StepSource(const LE_BLT_StepPlan& plan, std::int64_t k) {
  const std::int64_t ahead = k * plan.g - plan.error;
  return plan.first_source + (ahead > 0 ? (ahead + plan.f - 1) / plan.f : 0);
}

// Writes the same walk as a table, where each entry is how far the source advances before that
// pixel is drawn. The sums of the entries must agree with LI_BLT_StepSource; for 3 onto 6 the
// entries are 0, 0, 0, 1, 0, 1.
void LI_BLT_BuildStepTable(LE_BLT_StepTableRecord* table, std::int32_t source_limit, std::int32_t source_start,
                           std::int32_t source_length, std::int32_t dest_limit, std::int32_t dest_start,
                           std::int32_t dest_length) {
  const LE_BLT_StepPlan plan = LI_BLT_PlanSteps(source_limit, source_start, source_length, dest_limit, dest_start,
                                                dest_length);
  table->first_dest = static_cast<std::int16_t>(plan.first_dest);
  table->first_source = static_cast<std::int16_t>(plan.first_source);
  // The starts are written even for a plan that cannot be drawn, so a reader has to go by the
  // count of 0 and not by them.
  if (!plan.drawable) {
    table->count = 0;
    table->source_length = 0;
    return;
  }
  table->source_length = static_cast<std::int16_t>(plan.source_length);
  // Steps for each drawn pixel; the table ends early where a step would go
  // past the source's last pixel.
  std::int64_t e = plan.error, source = plan.first_source, count = 0;
  for (; count < plan.dest_length; ++count) {
    std::int64_t n = 0;
    if (e < 0) {
      // Rounds up to the fewest source pixels that bring the error back to 0 or more. When
      // shrinking, this can be more than one: an error of -20 with f 12 takes 2 and leaves 4.
      n = (-e + plan.f - 1) / plan.f;
      e += n * plan.f;
    }
    // Tested before the step is taken, so source stays inside the picture and the count covers
    // only the entries written.
    if (source + n >= plan.source_limit) break;
    source += n;
    table->steps[count] = static_cast<std::uint16_t>(n);
    e -= plan.g;
  }
  table->count = static_cast<std::int16_t>(count);
}

// Clear means strong green with weak red and blue. Each field is compared in place, without
// shifting, against a limit in the same position. With masks 0xF800, 0x07E0, 0x001F and limits
// 0x8000, 0x0400, 0x0010, pixel 0x07E0 is clear, while 0xFFFF fails on red and 0 fails on green.
// The compare is unsigned, so a red or blue limit of 0 leaves nothing clear.
bool LI_BLT_KeyRange::Transparent(std::uint32_t v) const {
  return (v & red_mask) < red && (v & green_mask) >= green && (v & blue_mask) < blue;
}

// The pixel-by-pixel form that the vector versions have to match. It also finishes the SSE2 rows
// and does whole rows on other processors.
void LI_BLT_KeyedRow16Plain(std::uint8_t* d, const std::uint8_t* s, int n, const LI_BLT_KeyRange& key) {
  for (int i = 0; i < n; ++i, d += 2, s += 2) {
    const u32 v = LI_BLT_Load(s, 2);
    if (!key.Transparent(v)) LI_BLT_Store(d, 2, v);
  }
}

#if defined(__x86_64__)
// Handles groups of eight and leaves the last 0 to 7 pixels to the plain loop. Loads and stores
// are the unaligned kind, since a clipped row can start at any pixel.
void LI_BLT_KeyedRow16Sse2(std::uint8_t* d, const std::uint8_t* s, int n, const LI_BLT_KeyRange& key) {
  // Eight pixels at a time. SSE2 compares signed words, so fields and limits
  // are both moved by 0x8000 first, which keeps their unsigned order. The
  // limits come from 16-bit pixels, so every compare stays within a word.
  const __m128i bias = _mm_set1_epi16(static_cast<short>(0x8000));
  const auto splat = [](u32 v) { return _mm_set1_epi16(static_cast<short>(static_cast<std::uint16_t>(v))); };
  const __m128i red_mask = splat(key.red_mask), green_mask = splat(key.green_mask), blue_mask = splat(key.blue_mask);
  // Without the bias a field of 0xF800 would read as -2048 and fall below a limit of 0x0400. After
  // it they are 0x7800 and 0x8400, that is 30720 and -31744, in the right order.
  const __m128i red = _mm_xor_si128(splat(key.red), bias), green = _mm_xor_si128(splat(key.green), bias),
                blue = _mm_xor_si128(splat(key.blue), bias);
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 2 * i));
    const __m128i r = _mm_cmplt_epi16(_mm_xor_si128(_mm_and_si128(sv, red_mask), bias), red);
    // SSE2 has no "at or above" compare, so green is tested for being below its limit and the
    // and-not two lines down turns that round.
    const __m128i g_below = _mm_cmplt_epi16(_mm_xor_si128(_mm_and_si128(sv, green_mask), bias), green);
    const __m128i b = _mm_cmplt_epi16(_mm_xor_si128(_mm_and_si128(sv, blue_mask), bias), blue);
    const __m128i clear = _mm_andnot_si128(g_below, _mm_and_si128(r, b));
    // A group wholly drawn or wholly clear leaves the destination unread.
    __m128i* out = reinterpret_cast<__m128i*>(d + 2 * i);
    // One bit per byte, so sixteen bits for eight pixels: 0 means every pixel is drawn and 0xFFFF
    // means none is. Only a mixed group has to read the destination and merge it with the source.
    const int clear_bits = _mm_movemask_epi8(clear);
    if (clear_bits == 0) _mm_storeu_si128(out, sv);
    else if (clear_bits != 0xFFFF)
      _mm_storeu_si128(out, _mm_or_si128(_mm_and_si128(clear, _mm_loadu_si128(out)), _mm_andnot_si128(clear, sv)));
  }
  LI_BLT_KeyedRow16Plain(d + 2 * i, s + 2 * i, n - i, key);
}

namespace {
// Sixteen pixels at a time. With kTopBits every limit is the top bit of its
// field, so a pixel is clear exactly when of those three bits only green's
// is set; otherwise a field is at or above its limit where the unsigned
// maximum of the two is the field itself.
template <bool kTopBits>
__attribute__((target("avx2"))) int LI_BLT_KeyedGroups16Avx2(std::uint8_t* d, const std::uint8_t* s, int n,
                                                             const LI_BLT_KeyRange& key) {
  // Works through whole groups of sixteen and returns how many pixels it covered, so that the
  // caller can finish the row from there.
  const auto word = [](u32 v) { return static_cast<short>(static_cast<std::uint16_t>(v)); };
  const __m256i red_mask = _mm256_set1_epi16(word(key.red_mask)), green_mask = _mm256_set1_epi16(word(key.green_mask)),
                blue_mask = _mm256_set1_epi16(word(key.blue_mask));
  const __m256i red = _mm256_set1_epi16(word(key.red)), green = _mm256_set1_epi16(word(key.green)),
                blue = _mm256_set1_epi16(word(key.blue));
  const __m256i top_bits = _mm256_set1_epi16(word(key.red | key.green | key.blue));
  const __m256i all = _mm256_set1_epi16(-1);
  int i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 2 * i));
    __m256i clear;
    if constexpr (kTopBits) {
      // With limits 0x8000, 0x0400 and 0x0010 the combined mask is 0x8410. Pixel 0x07E0 leaves
      // 0x0400, equal to green's limit, and is clear; 0xFFFF leaves 0x8410 and is drawn. One AND
      // and one compare replace three separate field tests.
      clear = _mm256_cmpeq_epi16(_mm256_and_si256(sv, top_bits), green);
    } else {
      const __m256i r = _mm256_and_si256(sv, red_mask), g = _mm256_and_si256(sv, green_mask),
                    b = _mm256_and_si256(sv, blue_mask);
      // AVX2 compares words only as signed, and taking the unsigned maximum avoids the bias used
      // in the SSE2 version. A field equal to its limit counts as at or above it, as in
      // Transparent.
      const __m256i r_at_or_above = _mm256_cmpeq_epi16(_mm256_max_epu16(r, red), r);
      const __m256i g_at_or_above = _mm256_cmpeq_epi16(_mm256_max_epu16(g, green), g);
      const __m256i b_at_or_above = _mm256_cmpeq_epi16(_mm256_max_epu16(b, blue), b);
      clear = _mm256_andnot_si256(_mm256_or_si256(r_at_or_above, b_at_or_above), g_at_or_above);
    }
    // Pictures are mostly runs: a group wholly drawn or wholly clear leaves
    // the destination unread.
    __m256i* out = reinterpret_cast<__m256i*>(d + 2 * i);
    // testz is true when no bit of clear is set, so the source is stored whole. testc is true when
    // every bit is set, and then nothing is written. In a mixed group the blend takes the
    // destination where clear is set.
    if (_mm256_testz_si256(clear, clear)) _mm256_storeu_si256(out, sv);
    else if (!_mm256_testc_si256(clear, all))
      _mm256_storeu_si256(out, _mm256_blendv_epi8(sv, _mm256_loadu_si256(out), clear));
  }
  return i;
}
}  // namespace

// Must run only on a processor with AVX2; LI_BLT_KeyedRow16 checks that before calling it.
__attribute__((target("avx2"))) void LI_BLT_KeyedRow16Avx2(std::uint8_t* d, const std::uint8_t* s, int n,
                                                           const LI_BLT_KeyRange& key) {
  // Gives the highest set bit of a mask: 0xF800 has 16 leading zeros in 32 bits, so the result is
  // 0x8000. Zero is handled apart because __builtin_clz is undefined for it.
  const auto top_bit = [](u32 mask) { return mask ? 0x80000000u >> __builtin_clz(mask) : 0u; };
  // The short test is valid only if each limit is exactly its field's top bit. A limit of 0 has to
  // be kept out: the short test would ignore that field, while the real rule can then never find
  // red or blue below it. The last condition makes sure that nothing is lost when the masks are
  // cut to words.
  const bool top_bits = key.red == top_bit(key.red_mask) && key.green == top_bit(key.green_mask) &&
                        key.blue == top_bit(key.blue_mask) && key.red && key.green && key.blue &&
                        (key.red_mask | key.green_mask | key.blue_mask) <= 0xFFFF;
  int i = top_bits ? LI_BLT_KeyedGroups16Avx2<true>(d, s, n, key) : LI_BLT_KeyedGroups16Avx2<false>(d, s, n, key);
  // The rest here too: legacy SSE code right after this would pay for the
  // switch between vector widths.
  for (; i < n; ++i) {
    std::uint16_t v;
    std::memcpy(&v, s + 2 * i, 2);
    // The same test as Transparent, written out in place; a change to one has to be made in the
    // other, or the last pixels of a row would be keyed differently.
    if (!((v & key.red_mask) < key.red && (v & key.green_mask) >= key.green && (v & key.blue_mask) < key.blue))
      std::memcpy(d + 2 * i, &v, 2);
  }
}
#endif

void LI_BLT_KeyedRow16(std::uint8_t* d, const std::uint8_t* s, int n, const LI_BLT_KeyRange& key) {
#if defined(__x86_64__)
  // The processor is asked once, on the first call, and the answer kept. SSE2 is part of every
  // x86-64 processor, so the other branch needs no check.
  static const bool have_avx2 = __builtin_cpu_supports("avx2");
  if (have_avx2) LI_BLT_KeyedRow16Avx2(d, s, n, key);
  else LI_BLT_KeyedRow16Sse2(d, s, n, key);
#else
  LI_BLT_KeyedRow16Plain(d, s, n, key);
#endif
}

// Used where AVX2 is absent, and the reference for its results: both must round alike, or the same
// blit would look different from one machine to another.
void LI_BLT_AlphaRow16Plain(std::uint8_t* d, const std::uint8_t* s, int n, const LI_BLT_AlphaBlend& blend) {
  for (int i = 0; i < n; ++i) LI_BLT_AlphaPixel(d + 2 * i, s + 2 * i, 2, blend);
}

#if defined(__x86_64__)
namespace {
// x / 255 exactly for x below 2^26, in 32-bit lanes: x = 256h + l gives
// x / 255 = h + (h + l) / 255, applied twice, then the 16-bit rule.
__attribute__((target("avx2"))) inline __m256i LI_BLT_Div255(__m256i x) {
  const __m256i low = _mm256_set1_epi32(255), one = _mm256_set1_epi32(1);
  const __m256i h = _mm256_srli_epi32(x, 8);
  const __m256i y = _mm256_add_epi32(h, _mm256_and_si256(x, low));
  const __m256i h2 = _mm256_srli_epi32(y, 8);
  const __m256i z = _mm256_add_epi32(h2, _mm256_and_si256(y, low));
  // Adding 1 is what makes exact multiples come out right: for x = 255, z is 255 and (255 + 0 + 1)
  // >> 8 is 1. For x = 3968, h is 15, z is 143 and q is 0, giving 15 as 3968 / 255 does.
  const __m256i q = _mm256_srli_epi32(_mm256_add_epi32(_mm256_add_epi32(z, _mm256_srli_epi32(z, 8)), one), 8);
  return _mm256_add_epi32(_mm256_add_epi32(h, h2), q);
}
}  // namespace

__attribute__((target("avx2"))) void LI_BLT_AlphaRow16Avx2(std::uint8_t* d, const std::uint8_t* s, int n,
                                                           const LI_BLT_AlphaBlend& blend) {
  // Eight pixels at a time, each widened to 32 bits: a field in place times
  // 255 stays below 2^24.
  const __m256i alpha = _mm256_set1_epi32(static_cast<int>(blend.alpha));
  const __m256i rest = _mm256_set1_epi32(static_cast<int>(255 - blend.alpha));
  // Cut to 16 bits because the widened pixels have empty upper halves; a key with bits up there
  // would match nothing.
  const __m256i key = _mm256_set1_epi32(static_cast<int>(blend.key & 0xFFFF));
  __m256i masks[3];
  for (int m = 0; m < 3; ++m) masks[m] = _mm256_set1_epi32(static_cast<int>(blend.masks[m] & 0xFFFF));
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i sv = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 2 * i)));
    const __m256i dv = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(d + 2 * i)));
    __m256i out = _mm256_setzero_si256();
    for (const __m256i& m : masks) {
      // Source and destination are divided separately and each rounds down, as in the plain tail
      // below. A field of 31 over 31 at alpha 128 gives 15 + 15 = 30, not 31. Adding first and
      // dividing once would be closer but would no longer match the tail.
      const __m256i from_source = LI_BLT_Div255(_mm256_mullo_epi32(_mm256_and_si256(sv, m), alpha));
      const __m256i from_dest = LI_BLT_Div255(_mm256_mullo_epi32(_mm256_and_si256(dv, m), rest));
      out = _mm256_or_si256(out, _mm256_and_si256(_mm256_add_epi32(from_source, from_dest), m));
    }
    // Pixels equal to the key get the destination back after the blend, which spares a branch per
    // pixel. The match is on the whole pixel, not on ranges of its fields as in the keyed rule.
    out = _mm256_blendv_epi8(out, dv, _mm256_cmpeq_epi32(sv, key));
    // Back to words: the packing works per 128-bit half, so put the halves in order.
    const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi32(out, out), 0x08);
    // Packing a register with itself leaves the first four pixels in quarter 0 and the last four
    // in quarter 2. The selector 0x08 brings those two together in the low half, which is the part
    // stored.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 2 * i), _mm256_castsi256_si128(packed));
  }
  // The rest in plain words, without legacy SSE code after the wide registers.
  for (; i < n; ++i) {
    std::uint16_t sp, dp;
    std::memcpy(&sp, s + 2 * i, 2);
    std::memcpy(&dp, d + 2 * i, 2);
    // A keyed pixel is left unwritten, with the same effect as the blend-back in the groups above.
    if (sp == (blend.key & 0xFFFF)) continue;
    u32 out = 0;
    for (u32 m : blend.masks) out |= ((sp & m) * blend.alpha / 255 + (dp & m) * (255 - blend.alpha) / 255) & m;
    const auto word = static_cast<std::uint16_t>(out);
    std::memcpy(d + 2 * i, &word, 2);
  }
}
#endif

// There is no SSE2 version of the blend, so an x86-64 processor without AVX2 takes the plain loop,
// as other processors do.
void LI_BLT_AlphaRow16(std::uint8_t* d, const std::uint8_t* s, int n, const LI_BLT_AlphaBlend& blend) {
#if defined(__x86_64__)
  static const bool have_avx2 = __builtin_cpu_supports("avx2");
  if (have_avx2) {
    LI_BLT_AlphaRow16Avx2(d, s, n, blend);
    return;
  }
#endif
  LI_BLT_AlphaRow16Plain(d, s, n, blend);
}

// ---- The members, under their names ------------------------------------------------

#define LI_BLT_DEFINE_PAL(kind, depth, rule_init)                                                                      \
  int LE_BLT_##kind##depth(const std::uint8_t* source, std::uint16_t source_width, std::uint16_t source_height,        \
                           const LE_BLT_PaletteEntry* palette, const plat::Rect* source_rect, void* dest,              \
                           std::uint16_t dest_width, std::uint16_t dest_height, const plat::Rect* clip,                \
                           const plat::Point* origin, std::int16_t x, std::int16_t y) {                                \
    if (!palette) return 0;                                                                                            \
    return LI_BLT_Unscaled<depth / 8>(source, source_width, source_height, source_rect, dest, dest_width, dest_height, \
                                      clip, origin, x, y, LI_BLT_##kind##Rule<depth / 8> rule_init);                   \
  }
// The twin argument decides whether equal sizes may use the unscaled loop. rule_init is pasted
// after the rule's type and names the generated function's own palette parameter, so that
// parameter cannot be renamed alone. The palette is checked here because the loops know nothing of
// it.
#define LI_BLT_DEFINE_PAL_STRETCH(kind, depth, twin, rule_init)                                                       \
  int LE_BLT_##kind##Stretch##depth(const std::uint8_t* source, std::uint16_t source_width,                           \
                                    std::uint16_t source_height, const LE_BLT_PaletteEntry* palette,                  \
                                    const plat::Rect* source_rect, void* dest, std::uint16_t dest_width,              \
                                    std::uint16_t dest_height, const plat::Rect* clip, const plat::Rect* dest_rect) { \
    if (!palette) return 0;                                                                                           \
    return LI_BLT_Stretched<depth / 8, twin>(source, source_width, source_height, source_rect, dest, dest_width,      \
                                             dest_height, clip, dest_rect, LI_BLT_##kind##Rule<depth / 8> rule_init); \
  }
// The empty braces build the rule anew in each call, which is when the keyed rule picks up the
// current limits and masks. Source and destination must both have the depth in the function's
// name, as no conversion takes place.
#define LI_BLT_DEFINE_NATIVE(kind, depth)                                                                              \
  int LE_BLT_##kind##depth(const void* source, std::uint16_t source_width, std::uint16_t source_height,                \
                           const plat::Rect* source_rect, void* dest, std::uint16_t dest_width,                        \
                           std::uint16_t dest_height, const plat::Rect* clip, const plat::Point* origin,               \
                           std::int16_t x, std::int16_t y) {                                                           \
    return LI_BLT_Unscaled<depth / 8>(source, source_width, source_height, source_rect, dest, dest_width, dest_height, \
                                      clip, origin, x, y, LI_BLT_##kind##Rule<depth / 8>{});                           \
  }                                                                                                                    \
  int LE_BLT_##kind##Stretch##depth(const void* source, std::uint16_t source_width, std::uint16_t source_height,       \
                                    const plat::Rect* source_rect, void* dest, std::uint16_t dest_width,               \
                                    std::uint16_t dest_height, const plat::Rect* clip, const plat::Rect* dest_rect) {  \
    return LI_BLT_Stretched<depth / 8, true>(source, source_width, source_height, source_rect, dest, dest_width,       \
                                             dest_height, clip, dest_rect, LI_BLT_##kind##Rule<depth / 8>{});          \
  }
// Makes the twelve members of one depth, an unscaled and a stretched one for each source kind. The
// translucent and alpha kinds are written out because they take an extra argument. PalKeyed is the
// one kind with twin false, so its stretch goes through the step plans even at equal sizes.
#define LI_BLT_DEFINE_DEPTH(depth)                                                                                     \
  LI_BLT_DEFINE_PAL(PalOpaque, depth, {palette})                                                                       \
  LI_BLT_DEFINE_PAL_STRETCH(PalOpaque, depth, true, {palette})                                                         \
  LI_BLT_DEFINE_PAL(PalKeyed, depth, {palette})                                                                        \
  LI_BLT_DEFINE_PAL_STRETCH(PalKeyed, depth, false, {palette})                                                         \
  LI_BLT_DEFINE_NATIVE(Native, depth)                                                                                  \
  LI_BLT_DEFINE_NATIVE(NativeKeyed, depth)                                                                             \
  int LE_BLT_PalTranslucent##depth(const std::uint8_t* source, std::uint16_t source_width,                             \
                                   std::uint16_t source_height, const LE_BLT_PaletteEntry* palette,                    \
                                   std::uint16_t translucent_count, const plat::Rect* source_rect, void* dest,         \
                                   std::uint16_t dest_width, std::uint16_t dest_height, const plat::Rect* clip,        \
                                   const plat::Point* origin, std::int16_t x, std::int16_t y) {                        \
    if (!palette) return 0;                                                                                            \
    return LI_BLT_Unscaled<depth / 8>(source, source_width, source_height, source_rect, dest, dest_width, dest_height, \
                                      clip, origin, x, y,                                                              \
                                      LI_BLT_PalTranslucentRule<depth / 8>{palette, translucent_count});               \
  }                                                                                                                    \
  int LE_BLT_PalTranslucentStretch##depth(                                                                             \
      const std::uint8_t* source, std::uint16_t source_width, std::uint16_t source_height,                             \
      const LE_BLT_PaletteEntry* palette, std::uint16_t translucent_count, const plat::Rect* source_rect, void* dest,  \
      std::uint16_t dest_width, std::uint16_t dest_height, const plat::Rect* clip, const plat::Rect* dest_rect) {      \
    if (!palette) return 0;                                                                                            \
    return LI_BLT_Stretched<depth / 8, true>(source, source_width, source_height, source_rect, dest, dest_width,       \
                                             dest_height, clip, dest_rect,                                             \
                                             LI_BLT_PalTranslucentRule<depth / 8>{palette, translucent_count});        \
  }                                                                                                                    \
  int LE_BLT_NativeAlpha##depth(const void* source, std::uint16_t source_width, std::uint16_t source_height,           \
                                std::int16_t alpha, const plat::Rect* source_rect, void* dest,                         \
                                std::uint16_t dest_width, std::uint16_t dest_height, const plat::Rect* clip,           \
                                const plat::Point* origin, std::int16_t x, std::int16_t y) {                           \
    return LI_BLT_Unscaled<depth / 8>(source, source_width, source_height, source_rect, dest, dest_width, dest_height, \
                                      clip, origin, x, y,                                                              \
                                      LI_BLT_NativeAlphaRule<depth / 8>{LI_BLT_ClampAlpha(alpha)});                    \
  }                                                                                                                    \
  int LE_BLT_NativeAlphaStretch##depth(const void* source, std::uint16_t source_width, std::uint16_t source_height,    \
                                       std::int16_t alpha, const plat::Rect* source_rect, void* dest,                  \
                                       std::uint16_t dest_width, std::uint16_t dest_height, const plat::Rect* clip,    \
                                       const plat::Rect* dest_rect) {                                                  \
    return LI_BLT_Stretched<depth / 8, true>(source, source_width, source_height, source_rect, dest, dest_width,       \
                                             dest_height, clip, dest_rect,                                             \
                                             LI_BLT_NativeAlphaRule<depth / 8>{LI_BLT_ClampAlpha(alpha)});             \
  }

// The depth is both pasted into the function names and divided by 8 for the templates, giving 2, 3
// and 4 bytes per pixel, so it has to be a bare number.
LI_BLT_DEFINE_DEPTH(16)
LI_BLT_DEFINE_DEPTH(24)
LI_BLT_DEFINE_DEPTH(32)
