/*
 * Scales a 16- or 32-bit frame into a 32-bit target, centred with its proportions kept, and
 * redraws only what changed. Update turns away unusable input, has Reshape rebuild the tables when
 * the frame's shape or the target differs, lets FindChanges compare the frame with the copy in
 * shown_, and draws each changed rectangle. Draw repeats pixels when the area is a whole multiple
 * of the frame in both directions; otherwise DrawFiltered blends neighbours. An empty shown_
 * signals a full redraw, after which Bars clears the surroundings.
 */
#include "platform/frame_scaler.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace plat {

namespace {

// A whole number of pixels in both depths (32 or 16), so the pieces start and end on pixel
// borders.
constexpr int kChunkBytes = 64;  // rows are compared in pieces of this size

// The bit count comes first so that a zero mask is refused before countr_zero yields 32, which is
// no valid shift.
bool EightBitMask(std::uint32_t m) { return std::popcount(m) == 8 && (m >> std::countr_zero(m)) == 0xFF; }
// A run of ones plus one is a power of two: 0x07E0 becomes 0x3F, then 0x40. A mask with a gap such
// as 5 gives 6 and fails.
bool Contiguous(std::uint32_t m) { return m != 0 && std::has_single_bit((m >> std::countr_zero(m)) + 1); }

// A channel of mask m in p, widened to 8 bits.
std::uint32_t Channel8(std::uint32_t p, std::uint32_t m) {
  // The mask must not be zero, or the division fails. Half of top is added to round: 16 of 31
  // gives (4080 + 15) / 31 = 132, and the full value gives 255.
  const int shift = std::countr_zero(m);
  const std::uint32_t top = m >> shift;
  return (((p & m) >> shift) * 255 + top / 2) / top;
}

// Pitch and the pixel pointer are left out: a caller may pass another buffer of the same shape
// without forcing a full redraw, as both are read afresh from the frame given.
bool SameShape(const FrameBuffer& a, const FrameBuffer& b) {
  return a.width == b.width && a.height == b.height && a.format.bitCount == b.format.bitCount &&
         a.format.rMask == b.format.rMask && a.format.gMask == b.format.gMask && a.format.bMask == b.format.bMask;
}
// The pixel pointer counts here, because a new buffer holds nothing of what was drawn before and
// needs a full redraw.
bool SameTarget(const ScaleTarget& a, const ScaleTarget& b) {
  return a.pixels == b.pixels && a.width == b.width && a.height == b.height && a.pitch == b.pitch &&
         a.rMask == b.rMask && a.gMask == b.gMask && a.bMask == b.bMask;
}

int Width(const Rect& r) { return r.right - r.left; }
int Height(const Rect& r) { return r.bottom - r.top; }

// Filtered sampling: target position i of n over a frame of m pixels
// samples the frame at (i + 1/2) * m / n - 1/2, kept inside the frame.
void FilterTable(int m, int n, std::vector<std::int32_t>* at, std::vector<std::uint16_t>* weight) {
  // Positions never decrease, which DrawFiltered's binary searches need. For 2 pixels over 3
  // positions they come out as -43, 128 and 298, clamped to 0, 128 and 256: the first pixel, an
  // even mix, and the second pixel.
  at->resize(static_cast<std::size_t>(n));
  weight->resize(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    // In 256ths of a frame pixel.
    std::int64_t p = ((2 * static_cast<std::int64_t>(i) + 1) * m * 256 / n - 256) / 2;
    // The upper limit lands on the last pixel with weight 0, so no neighbour beyond the frame ever
    // contributes.
    p = std::clamp<std::int64_t>(p, 0, static_cast<std::int64_t>(m - 1) * 256);
    std::int32_t x = static_cast<std::int32_t>(p >> 8);
    std::uint16_t w = static_cast<std::uint16_t>(p & 0xFF);
    if (x >= m - 1) {
      x = m - 1;
      w = 0;
    }
    (*at)[i] = x;
    (*weight)[i] = w;
  }
}

// a and b mixed, w/256 of b, each of the four bytes alone, rounded.
inline std::uint32_t Mix(std::uint32_t a, std::uint32_t b, std::uint32_t w) {
  // Two channels share a 32-bit word with eight spare bits between them. The largest sum is 255 *
  // 256 + 128 = 65408, so nothing carries into the next channel. The weight must stay below or at
  // 256.
  const std::uint32_t v = 256 - w;
  const std::uint32_t lo = ((a & 0x00FF00FF) * v + (b & 0x00FF00FF) * w + 0x00800080) >> 8;
  // Left unshifted, since the results already sit in the upper bytes where they belong.
  const std::uint32_t hi = ((a >> 8) & 0x00FF00FF) * v + ((b >> 8) & 0x00FF00FF) * w + 0x00800080;
  return (lo & 0x00FF00FF) | (hi & 0xFF00FF00);
}

#if defined(__SSE2__)
// Four pixels of a and b mixed, the weights of b in 16-bit lanes (each
// pixel's four lanes alike) for the low two and the high two pixels.
inline __m128i Mix4(__m128i a, __m128i b, __m128i w_lo, __m128i w_hi) {
  // Does the same arithmetic as Mix, so vector and single pixels match. Sums reach at most 65408,
  // which fits 16 bits only as unsigned; hence the logical shift.
  const __m128i zero = _mm_setzero_si128(), whole = _mm_set1_epi16(256), half = _mm_set1_epi16(128);
  const auto mix = [&](__m128i x, __m128i y, __m128i w) {
    const __m128i v = _mm_sub_epi16(whole, w);
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(x, v), _mm_mullo_epi16(y, w)), half), 8);
  };
  const __m128i lo = mix(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero), w_lo);
  const __m128i hi = mix(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero), w_hi);
  return _mm_packus_epi16(lo, hi);
}
#endif

// out[x] = a[x] and b[x] mixed, w/256 of b, for x in [from, to).
void MixRows(const std::uint32_t* __restrict a, const std::uint32_t* __restrict b, std::uint32_t w,
             std::uint32_t* __restrict out, int from, int to) {
  // Shared by both loops: the vector loop takes groups of four and the plain loop finishes the
  // rest, or does everything without SSE2.
  int x = from;
#if defined(__SSE2__)
  const __m128i wv = _mm_set1_epi16(static_cast<short>(w));
  // Loads and stores are unaligned because from can be any column.
  for (; x + 4 <= to; x += 4) {
    const __m128i pa = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + x));
    const __m128i pb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + x));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), Mix4(pa, pb, wv, wv));
  }
#endif
  for (; x < to; ++x) out[x] = Mix(a[x], b[x], w);
}

// out[x] = frame columns at[x] and at[x] + 1 mixed, weight[x]/256 of the
// second, for x in [from, to); in holds the frame's columns from `first` on.
void MixAcross(const std::uint32_t* __restrict row, int first, const std::int32_t* __restrict at,
               const std::uint16_t* __restrict weight, std::uint32_t* __restrict out, int from, int to) {
  // The column after at[x] is read even when its weight is 0, so the caller must supply one
  // readable pixel past the last sampled column.
  const auto in = [&](int column) { return row[column - first]; };
  int x = from;
#if defined(__SSE2__)
  for (; x + 4 <= to; x += 4) {
    // _mm_set_epi32 takes the highest lane first, hence the falling order.
    const __m128i pa = _mm_set_epi32(static_cast<int>(in(at[x + 3])), static_cast<int>(in(at[x + 2])),
                                     static_cast<int>(in(at[x + 1])), static_cast<int>(in(at[x])));
    const __m128i pb = _mm_set_epi32(static_cast<int>(in(at[x + 3] + 1)), static_cast<int>(in(at[x + 2] + 1)),
                                     static_cast<int>(in(at[x + 1] + 1)), static_cast<int>(in(at[x] + 1)));
    // Repeats each weight over its pixel's four channels, the layout Mix4 expects.
    const auto lanes = [](std::uint16_t w0, std::uint16_t w1) {
      return _mm_set_epi16(static_cast<short>(w1), static_cast<short>(w1), static_cast<short>(w1),
                           static_cast<short>(w1), static_cast<short>(w0), static_cast<short>(w0),
                           static_cast<short>(w0), static_cast<short>(w0));
    };
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x),
                     Mix4(pa, pb, lanes(weight[x], weight[x + 1]), lanes(weight[x + 2], weight[x + 3])));
  }
#endif
  for (; x < to; ++x) out[x] = Mix(in(at[x]), in(at[x] + 1), weight[x]);
}

}  // namespace

// Compares the proportions by cross-multiplying in 64 bits, which avoids both rounding and
// overflow. A 640x480 frame in 1920x1080 has 921600 > 691200, so the width becomes 1080 * 640 /
// 480 = 1440 and the area spans columns 240 to 1680. An odd leftover pixel goes to the right or
// bottom.
Rect ShownArea(int frame_w, int frame_h, int target_w, int target_h) {
  if (frame_w <= 0 || frame_h <= 0 || target_w <= 0 || target_h <= 0) return Rect{0, 0, 0, 0};
  // The wider of the two is barred at its sides.
  int w = target_w, h = target_h;
  if (static_cast<std::int64_t>(target_w) * frame_h > static_cast<std::int64_t>(target_h) * frame_w)
    w = std::max(1, static_cast<int>(static_cast<std::int64_t>(target_h) * frame_w / frame_h));
  else h = std::max(1, static_cast<int>(static_cast<std::int64_t>(target_w) * frame_h / frame_w));
  const int x = (target_w - w) / 2, y = (target_h - h) / 2;
  return Rect{x, y, x + w, y + h};
}

// The other methods rely on these checks: sizes are positive, rows fit their pitch, and masks are
// non-zero before anything shifts or divides by them.
bool FrameScaler::Takes(const FrameBuffer& frame, const ScaleTarget& target) {
  if (!frame.pixels || frame.width <= 0 || frame.height <= 0 || !target.pixels || target.width <= 0 ||
      target.height <= 0 || target.pitch < target.width * 4)
    return false;
  if (!EightBitMask(target.rMask) || !EightBitMask(target.gMask) || !EightBitMask(target.bMask)) return false;
  const PixelFormat& f = frame.format;
  // Channels may have any width, as in 5-6-5, because the table widens them; they only have to lie
  // within the low 16 bits.
  if (f.bitCount == 16)
    return Contiguous(f.rMask) && Contiguous(f.gMask) && Contiguous(f.bMask) && f.rMask < 0x10000 &&
           f.gMask < 0x10000 && f.bMask < 0x10000 && frame.pitch >= frame.width * 2;
  if (f.bitCount == 32)
    return EightBitMask(f.rMask) && EightBitMask(f.gMask) && EightBitMask(f.bMask) && frame.pitch >= frame.width * 4;
  return false;
}

// Compares with the old frame_ and target_ first and overwrites them last, so that order matters.
void FrameScaler::Reshape(const FrameBuffer& frame, const ScaleTarget& target) {
  const bool same_format = SameShape(frame, frame_) && target.rMask == target_.rMask && target.gMask == target_.gMask &&
                           target.bMask == target_.bMask;
  // The table depends on the masks alone, so a target that merely moves or changes size keeps it.
  // It holds the finished target pixel for each 16-bit value.
  if (frame.format.bitCount == 16 && (!same_format || lut16_.empty())) {
    lut16_.resize(65536);
    const PixelFormat& f = frame.format;
    for (std::uint32_t v = 0; v < 65536; ++v)
      lut16_[v] = Channel8(v, f.rMask) << std::countr_zero(target.rMask) |
                  Channel8(v, f.gMask) << std::countr_zero(target.gMask) |
                  Channel8(v, f.bMask) << std::countr_zero(target.bMask);
  }
  area_ = ShownArea(frame.width, frame.height, target.width, target.height);
  const int aw = Width(area_), ah = Height(area_);
  // A frame of 320x200 in 1280x800 fits exactly 4 times and is repeated; 640x480 in 1440x1080
  // leaves a remainder of 160 and is filtered. Shrinking leaves a remainder too, so it is filtered
  // as well.
  filtered_ = aw % frame.width != 0 || ah % frame.height != 0;
  // Frame column x shows in the area's columns from ceil(x * aw / fw) on.
  repeats_.resize(static_cast<std::size_t>(frame.width));
  // Rounds up, the same rule Draw uses for its edges, so the repeats of a span add up to the
  // columns Draw copies.
  const auto first_column = [&](std::int64_t x) { return (x * aw + frame.width - 1) / frame.width; };
  for (int x = 0; x < frame.width; ++x)
    repeats_[x] = static_cast<std::uint16_t>(std::min<std::int64_t>(first_column(x + 1) - first_column(x), 0xFFFF));
  row_.resize(static_cast<std::size_t>(aw));
  rows_.resize(static_cast<std::size_t>(ah));
  // For 200 rows over 800, area rows 0 to 3 show frame row 0, rows 4 to 7 row 1, and so on.
  for (int y = 0; y < ah; ++y) rows_[y] = static_cast<std::int32_t>(static_cast<std::int64_t>(y) * frame.height / ah);
  if (filtered_) {
    FilterTable(frame.width, aw, &fx_, &wx_);
    FilterTable(frame.height, ah, &fy_, &wy_);
    // The extra pixel is for the doubled edge that DrawFiltered writes behind the last column.
    converted_.resize(static_cast<std::size_t>(frame.width) + 1);
    for (auto& r : spread_) r.resize(static_cast<std::size_t>(aw));
  }
  // -1 means that the spread row holds nothing usable.
  spread_row_[0] = spread_row_[1] = -1;
  frame_ = frame;
  // Only the shape is needed for later comparisons; the caller's buffer may be gone by then.
  frame_.pixels = nullptr;
  target_ = target;
  // Makes the next FindChanges report the whole frame and Update clear the bars.
  shown_.clear();
}

// Leaves changed_ with one rectangle for each run of neighbouring changed rows, wide enough for
// the widest change in the run, and brings shown_ up to date as it goes.
void FrameScaler::FindChanges(const FrameBuffer& frame) {
  changed_.clear();
  const int bytes = static_cast<int>(frame.format.bitCount / 8);
  const std::size_t row_bytes = static_cast<std::size_t>(frame.width) * bytes;
  if (shown_.empty()) {
    shown_.resize(row_bytes * frame.height);
    for (int y = 0; y < frame.height; ++y)
      std::memcpy(shown_.data() + y * row_bytes, static_cast<const std::uint8_t*>(frame.pixels) + y * frame.pitch,
                  row_bytes);
    changed_.push_back(Rect{0, 0, frame.width, frame.height});
    return;
  }
  // The run being gathered; it is empty while top equals bottom.
  Rect band{0, 0, 0, 0};
  const auto flush = [&] {
    if (band.bottom > band.top) changed_.push_back(band);
    band = Rect{0, 0, 0, 0};
  };
  for (int y = 0; y < frame.height; ++y) {
    const std::uint8_t* now = static_cast<const std::uint8_t*>(frame.pixels) +
                              static_cast<std::size_t>(y) * frame.pitch;
    std::uint8_t* was = shown_.data() + y * row_bytes;
    // An unchanged row ends the run, so separate changes are drawn separately.
    if (std::memcmp(now, was, row_bytes) == 0) {
      flush();
      continue;
    }
    // Narrows from both ends in whole pieces and leaves at least one. With 320 pixels of 16 bits
    // and only pixel 100 changed (byte 200), first stops at 192 and last at 256, giving columns 96
    // to 128.
    std::size_t first = 0, last = row_bytes;  // the differing pieces
    while (first + kChunkBytes < row_bytes && std::memcmp(now + first, was + first, kChunkBytes) == 0)
      first += kChunkBytes;
    while (last - first > kChunkBytes &&
           std::memcmp(now + last - kChunkBytes, was + last - kChunkBytes, kChunkBytes) == 0)
      last -= kChunkBytes;
    // The bytes outside this span were just found equal, so copying it alone makes the row
    // current.
    std::memcpy(was + first, now + first, last - first);
    const int left = static_cast<int>(first / bytes);
    const int right = static_cast<int>((last + bytes - 1) / bytes);
    // True when the row directly above belongs to the run, which then grows to cover both spans.
    if (band.bottom == y && band.bottom > band.top) {
      band.left = std::min(band.left, left);
      band.right = std::max(band.right, right);
      band.bottom = y + 1;
    } else {
      flush();
      band = Rect{left, y, right, y + 1};
    }
  }
  // Closes a run that reaches the last row.
  flush();
}

namespace {
// One frame row's pixels from left to right, each written as many times as
// target columns show it.
template <typename Fetch>
void Spread(Fetch fetch, const std::uint16_t* __restrict repeats, int left, int right, std::uint32_t* __restrict out) {
  for (int x = left; x < right; ++x) {
    const std::uint32_t v = fetch(x);
    for (int n = repeats[x]; n > 0; --n) *out++ = v;
  }
}
}  // namespace

// Column left lands in out[0], so callers index the result from the rectangle's edge and not from
// the frame's.
void FrameScaler::ConvertRow(const FrameBuffer& frame, int y, int left, int right,
                             std::uint32_t* __restrict out) const {
  const std::uint8_t* in = static_cast<const std::uint8_t*>(frame.pixels) + static_cast<std::size_t>(y) * frame.pitch;
  const PixelFormat& f = frame.format;
  if (f.bitCount == 16) {
    const auto* __restrict p = reinterpret_cast<const std::uint16_t*>(in);
    const std::uint32_t* __restrict lut = lut16_.data();
    for (int x = left; x < right; ++x) out[x - left] = lut[p[x]];
    return;
  }
  const auto* __restrict p = reinterpret_cast<const std::uint32_t*>(in);
  // A plain copy also carries over bits outside the three masks, whereas the other paths leave
  // those at zero.
  if (f.rMask == target_.rMask && f.gMask == target_.gMask && f.bMask == target_.bMask) {
    std::memcpy(out, p + left, static_cast<std::size_t>(right - left) * 4);
    return;
  }
  // Takes has checked that 32-bit channels are 8 bits wide, so moving them needs no rescaling.
  const int rs = std::countr_zero(f.rMask), gs = std::countr_zero(f.gMask), bs = std::countr_zero(f.bMask);
  const int trs = std::countr_zero(target_.rMask), tgs = std::countr_zero(target_.gMask),
            tbs = std::countr_zero(target_.bMask);
  for (int x = left; x < right; ++x)
    out[x - left] = ((p[x] >> rs) & 0xFF) << trs | ((p[x] >> gs) & 0xFF) << tgs | ((p[x] >> bs) & 0xFF) << tbs;
}

// Reached only when both directions scale by whole factors. Needs the tables from Reshape for this
// very frame shape and target.
void FrameScaler::Draw(const FrameBuffer& frame, const ScaleTarget& target, const Rect& source) {
  if (filtered_) {
    DrawFiltered(frame, target, source);
    return;
  }
  // Area columns and rows whose frame pixels lie in the rectangle.
  const int aw = Width(area_), ah = Height(area_);
  // Rounds s * to / from up. At 320 columns over 1280, source columns 96 to 128 become area
  // columns 384 to 512.
  const auto first_at = [](std::int64_t s, std::int64_t from, std::int64_t to) {
    return static_cast<int>((s * to + from - 1) / from);
  };
  const int x0 = first_at(source.left, frame.width, aw);
  const int x1 = first_at(source.right, frame.width, aw);
  const int y0 = first_at(source.top, frame.height, ah);
  const int y1 = first_at(source.bottom, frame.height, ah);
  if (x1 <= x0 || y1 <= y0) return;
  const int left = source.left, right = source.right;
  // At equal width the row is converted straight into its final place and the repeating step falls
  // away.
  const bool unscaled = frame.width == aw;
  const std::uint16_t* __restrict repeats = repeats_.data();
  std::uint32_t* __restrict row = row_.data();
  // Reshape sizes this buffer only for filtered drawing, so it is grown here when needed.
  if (converted_.size() < static_cast<std::size_t>(frame.width))
    converted_.resize(static_cast<std::size_t>(frame.width));
  std::uint32_t* __restrict converted = unscaled ? row : converted_.data();
  auto* base = static_cast<std::uint8_t*>(target.pixels);
  const int n = x1 - x0;
  // The step is in the copy loop below, which takes at least one row each time. A frame row is
  // thus converted once, however many area rows show it.
  for (int y = y0; y < y1;) {
    const int sy = rows_[y];
    ConvertRow(frame, sy, left, right, converted);
    if (!unscaled) {
      std::uint32_t* out = row;
      for (int x = left; x < right; ++x) {
        const std::uint32_t v = converted[x - left];
        for (int k = repeats[x]; k > 0; --k) *out++ = v;
      }
    }
    // Every area row that shows this frame row.
    for (; y < y1 && rows_[y] == sy; ++y)
      std::memcpy(reinterpret_cast<std::uint32_t*>(base + static_cast<std::size_t>(y + area_.top) * target.pitch) +
                      area_.left + x0,
                  row, static_cast<std::size_t>(n) * 4);
  }
  // Reported in target coordinates, so the area's offset is added.
  updated_.push_back(Rect{area_.left + x0, area_.top + y0, area_.left + x1, area_.top + y1});
}

// Blends across first and down second, keeping two blended frame rows so that neighbouring target
// rows can share them.
void FrameScaler::DrawFiltered(const FrameBuffer& frame, const ScaleTarget& target, const Rect& source) {
  // Area columns (rows) that sample a frame column (row) of the rectangle:
  // those whose left (upper) sample lies from one before it to its last.
  const auto range = [](const std::vector<std::int32_t>& at, int from, int to, int* first, int* last) {
    *first = static_cast<int>(std::lower_bound(at.begin(), at.end(), from - 1) - at.begin());
    *last = static_cast<int>(std::upper_bound(at.begin(), at.end(), to - 1) - at.begin());
  };
  int x0, x1, y0, y1;
  // A changed column also affects positions that sample the column before it, as they mix in their
  // right neighbour. A change in column 5 alone therefore takes in positions sampling 4 or 5.
  range(fx_, source.left, source.right, &x0, &x1);
  range(fy_, source.top, source.bottom, &y0, &y1);
  if (x1 <= x0 || y1 <= y0) return;
  // The frame columns those area columns sample.
  const int left = fx_[x0], right = std::min(frame.width, fx_[x1 - 1] + 2);
  const std::int32_t* __restrict fx = fx_.data();
  const std::uint16_t* __restrict wx = wx_.data();
  std::uint32_t* __restrict converted = converted_.data();
  // Frame row sy scaled across, in one of the two spread rows (the one that
  // does not hold row keep).
  const auto spread = [&](int sy, int keep) -> const std::uint32_t* {
    // Going down, the lower row of one pair often becomes the upper row of the next and is found
    // here without converting it again.
    for (int k = 0; k < 2; ++k)
      if (spread_row_[k] == sy) return spread_[k].data();
    // Row keep is still being read by the caller, so the other slot is overwritten.
    const int k = spread_row_[0] == keep ? 1 : 0;
    ConvertRow(frame, sy, left, right, converted);
    // MixAcross reads one column further even at weight 0; at the frame's edge this copy gives it
    // something valid to read.
    converted[right - left] = converted[right - left - 1];
    std::uint32_t* out = spread_[k].data();
    MixAcross(converted, left, fx, wx, out, x0, x1);
    spread_row_[k] = sy;
    return out;
  };
  // The spread rows hold only this rectangle's columns.
  spread_row_[0] = spread_row_[1] = -1;
  auto* base = static_cast<std::uint8_t*>(target.pixels);
  for (int y = y0; y < y1; ++y) {
    const int sy = fy_[y];
    const std::uint32_t w = wy_[y];
    // Neither slot needs keeping yet; the second call below protects this row.
    const std::uint32_t* __restrict a = spread(sy, -1);
    std::uint32_t* __restrict out =
        reinterpret_cast<std::uint32_t*>(base + static_cast<std::size_t>(y + area_.top) * target.pitch) + area_.left;
    // Saves the blend, and is required at the bottom: the last frame row has weight 0, and asking
    // for the row after it would read past the frame.
    if (w == 0) {
      std::memcpy(out + x0, a + x0, static_cast<std::size_t>(x1 - x0) * 4);
      continue;
    }
    const std::uint32_t* __restrict b = spread(sy + 1, sy);
    MixRows(a, b, w, out, x0, x1);
  }
  updated_.push_back(Rect{area_.left + x0, area_.top + y0, area_.left + x1, area_.top + y1});
}

// Writes zeros outside the area only, so it can run after the frame is drawn.
void FrameScaler::Bars(const ScaleTarget& target) {
  auto* base = static_cast<std::uint8_t*>(target.pixels);
  for (int y = 0; y < target.height; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(base + static_cast<std::size_t>(y) * target.pitch);
    if (y < area_.top || y >= area_.bottom) {
      std::fill(row, row + target.width, 0u);
      continue;
    }
    std::fill(row, row + area_.left, 0u);
    std::fill(row + area_.right, row + target.width, 0u);
  }
}

// The returned list is a member that the next call overwrites. It is empty when the input is
// refused or nothing changed.
const std::vector<Rect>& FrameScaler::Update(const FrameBuffer& frame, const ScaleTarget& target) {
  updated_.clear();
  if (!Takes(frame, target)) return updated_;
  if (!SameShape(frame, frame_) || !SameTarget(target, target_)) Reshape(frame, target);
  // Must be read before FindChanges, which fills shown_.
  const bool whole = shown_.empty();
  FindChanges(frame);
  for (const Rect& r : changed_) Draw(frame, target, r);
  if (whole) {
    // A frame drawn whole (the first, or after a change of shape) comes with its bars.
    Bars(target);
    // Replaces the drawn rectangles, since the bars have changed as well.
    updated_.assign(1, Rect{0, 0, target.width, target.height});
  }
  return updated_;
}

}  // namespace plat
