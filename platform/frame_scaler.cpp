#include "platform/frame_scaler.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace plat {

namespace {

constexpr int kChunkBytes = 64;  // rows are compared in pieces of this size

bool EightBitMask(std::uint32_t m) { return std::popcount(m) == 8 && (m >> std::countr_zero(m)) == 0xFF; }
bool Contiguous(std::uint32_t m) { return m != 0 && std::has_single_bit((m >> std::countr_zero(m)) + 1); }

// A channel of mask m in p, widened to 8 bits.
std::uint32_t Channel8(std::uint32_t p, std::uint32_t m) {
  const int shift = std::countr_zero(m);
  const std::uint32_t top = m >> shift;
  return (((p & m) >> shift) * 255 + top / 2) / top;
}

bool SameShape(const FrameBuffer& a, const FrameBuffer& b) {
  return a.width == b.width && a.height == b.height && a.format.bitCount == b.format.bitCount &&
         a.format.rMask == b.format.rMask && a.format.gMask == b.format.gMask && a.format.bMask == b.format.bMask;
}
bool SameTarget(const ScaleTarget& a, const ScaleTarget& b) {
  return a.pixels == b.pixels && a.width == b.width && a.height == b.height && a.pitch == b.pitch &&
         a.rMask == b.rMask && a.gMask == b.gMask && a.bMask == b.bMask;
}

}  // namespace

bool FrameScaler::Takes(const FrameBuffer& frame, const ScaleTarget& target) {
  if (!frame.pixels || frame.width <= 0 || frame.height <= 0 || !target.pixels || target.width <= 0 ||
      target.height <= 0 || target.pitch < target.width * 4)
    return false;
  if (!EightBitMask(target.rMask) || !EightBitMask(target.gMask) || !EightBitMask(target.bMask)) return false;
  const PixelFormat& f = frame.format;
  if (f.bitCount == 16)
    return Contiguous(f.rMask) && Contiguous(f.gMask) && Contiguous(f.bMask) && f.rMask < 0x10000 &&
           f.gMask < 0x10000 && f.bMask < 0x10000 && frame.pitch >= frame.width * 2;
  if (f.bitCount == 32)
    return EightBitMask(f.rMask) && EightBitMask(f.gMask) && EightBitMask(f.bMask) && frame.pitch >= frame.width * 4;
  return false;
}

void FrameScaler::Reshape(const FrameBuffer& frame, const ScaleTarget& target) {
  const bool same_format = SameShape(frame, frame_) && target.rMask == target_.rMask && target.gMask == target_.gMask &&
                           target.bMask == target_.bMask;
  if (frame.format.bitCount == 16 && (!same_format || lut16_.empty())) {
    lut16_.resize(65536);
    const PixelFormat& f = frame.format;
    for (std::uint32_t v = 0; v < 65536; ++v)
      lut16_[v] = Channel8(v, f.rMask) << std::countr_zero(target.rMask) |
                  Channel8(v, f.gMask) << std::countr_zero(target.gMask) |
                  Channel8(v, f.bMask) << std::countr_zero(target.bMask);
  }
  // Frame column x shows in the target columns from ceil(x * tw / fw) on.
  repeats_.resize(static_cast<std::size_t>(frame.width));
  const auto first_column = [&](std::int64_t x) { return (x * target.width + frame.width - 1) / frame.width; };
  for (int x = 0; x < frame.width; ++x)
    repeats_[x] = static_cast<std::uint16_t>(std::min<std::int64_t>(first_column(x + 1) - first_column(x), 0xFFFF));
  row_.resize(static_cast<std::size_t>(target.width));
  rows_.resize(static_cast<std::size_t>(target.height));
  for (int y = 0; y < target.height; ++y)
    rows_[y] = static_cast<std::int32_t>(static_cast<std::int64_t>(y) * frame.height / target.height);
  frame_ = frame;
  frame_.pixels = nullptr;
  target_ = target;
  shown_.clear();
}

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
  Rect band{0, 0, 0, 0};
  const auto flush = [&] {
    if (band.bottom > band.top) changed_.push_back(band);
    band = Rect{0, 0, 0, 0};
  };
  for (int y = 0; y < frame.height; ++y) {
    const std::uint8_t* now = static_cast<const std::uint8_t*>(frame.pixels) +
                              static_cast<std::size_t>(y) * frame.pitch;
    std::uint8_t* was = shown_.data() + y * row_bytes;
    if (std::memcmp(now, was, row_bytes) == 0) {
      flush();
      continue;
    }
    std::size_t first = 0, last = row_bytes;  // the differing pieces
    while (first + kChunkBytes < row_bytes && std::memcmp(now + first, was + first, kChunkBytes) == 0)
      first += kChunkBytes;
    while (last - first > kChunkBytes &&
           std::memcmp(now + last - kChunkBytes, was + last - kChunkBytes, kChunkBytes) == 0)
      last -= kChunkBytes;
    std::memcpy(was + first, now + first, last - first);
    const int left = static_cast<int>(first / bytes);
    const int right = static_cast<int>((last + bytes - 1) / bytes);
    if (band.bottom == y && band.bottom > band.top) {
      band.left = std::min(band.left, left);
      band.right = std::max(band.right, right);
      band.bottom = y + 1;
    } else {
      flush();
      band = Rect{left, y, right, y + 1};
    }
  }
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

void FrameScaler::Draw(const FrameBuffer& frame, const ScaleTarget& target, const Rect& source) {
  // Target columns and rows whose frame pixels lie in the rectangle.
  const auto first_at = [](std::int64_t s, std::int64_t from, std::int64_t to) {
    return static_cast<int>((s * to + from - 1) / from);
  };
  const int x0 = first_at(source.left, frame.width, target.width);
  const int x1 = first_at(source.right, frame.width, target.width);
  const int y0 = first_at(source.top, frame.height, target.height);
  const int y1 = first_at(source.bottom, frame.height, target.height);
  if (x1 <= x0 || y1 <= y0) return;
  const int left = source.left, right = source.right;
  const bool unscaled = frame.width == target.width;
  const PixelFormat& f = frame.format;
  const bool direct32 = f.bitCount == 32 && f.rMask == target.rMask && f.gMask == target.gMask &&
                        f.bMask == target.bMask;
  const int rs = std::countr_zero(f.rMask), gs = std::countr_zero(f.gMask), bs = std::countr_zero(f.bMask);
  const int trs = std::countr_zero(target.rMask), tgs = std::countr_zero(target.gMask),
            tbs = std::countr_zero(target.bMask);
  const std::uint32_t* __restrict lut = lut16_.data();
  const std::uint16_t* repeats = repeats_.data();
  auto* base = static_cast<std::uint8_t*>(target.pixels);
  std::uint32_t* __restrict row = row_.data();
  const int n = x1 - x0;
  for (int y = y0; y < y1;) {
    const int sy = rows_[y];
    const std::uint8_t* in = static_cast<const std::uint8_t*>(frame.pixels) +
                             static_cast<std::size_t>(sy) * frame.pitch;
    if (f.bitCount == 16) {
      const auto* __restrict p = reinterpret_cast<const std::uint16_t*>(in);
      if (unscaled)
        for (int x = left; x < right; ++x) row[x - left] = lut[p[x]];
      else Spread([&](int x) { return lut[p[x]]; }, repeats, left, right, row);
    } else if (direct32) {
      const auto* __restrict p = reinterpret_cast<const std::uint32_t*>(in);
      if (unscaled) std::memcpy(row, p + left, static_cast<std::size_t>(n) * 4);
      else Spread([&](int x) { return p[x]; }, repeats, left, right, row);
    } else {
      const auto* __restrict p = reinterpret_cast<const std::uint32_t*>(in);
      const auto convert = [&](int x) {
        return ((p[x] >> rs) & 0xFF) << trs | ((p[x] >> gs) & 0xFF) << tgs | ((p[x] >> bs) & 0xFF) << tbs;
      };
      if (unscaled)
        for (int x = left; x < right; ++x) row[x - left] = convert(x);
      else Spread(convert, repeats, left, right, row);
    }
    // Every target row that shows this frame row.
    for (; y < y1 && rows_[y] == sy; ++y)
      std::memcpy(reinterpret_cast<std::uint32_t*>(base + static_cast<std::size_t>(y) * target.pitch) + x0, row,
                  static_cast<std::size_t>(n) * 4);
  }
  updated_.push_back(Rect{x0, y0, x1, y1});
}

const std::vector<Rect>& FrameScaler::Update(const FrameBuffer& frame, const ScaleTarget& target) {
  updated_.clear();
  if (!Takes(frame, target)) return updated_;
  if (!SameShape(frame, frame_) || !SameTarget(target, target_)) Reshape(frame, target);
  FindChanges(frame);
  for (const Rect& r : changed_) Draw(frame, target, r);
  return updated_;
}

}  // namespace plat
