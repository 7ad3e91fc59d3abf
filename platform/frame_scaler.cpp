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
  if (f.bitCount == 16) return Contiguous(f.rMask) && Contiguous(f.gMask) && Contiguous(f.bMask) && f.rMask < 0x10000 &&
                               f.gMask < 0x10000 && f.bMask < 0x10000 && frame.pitch >= frame.width * 2;
  if (f.bitCount == 32) return EightBitMask(f.rMask) && EightBitMask(f.gMask) && EightBitMask(f.bMask) &&
                               frame.pitch >= frame.width * 4;
  return false;
}

void FrameScaler::Reshape(const FrameBuffer& frame, const ScaleTarget& target) {
  const bool same_format = SameShape(frame, frame_) && target.rMask == target_.rMask &&
                           target.gMask == target_.gMask && target.bMask == target_.bMask;
  if (frame.format.bitCount == 16 && (!same_format || lut16_.empty())) {
    lut16_.resize(65536);
    const PixelFormat& f = frame.format;
    for (std::uint32_t v = 0; v < 65536; ++v)
      lut16_[v] = Channel8(v, f.rMask) << std::countr_zero(target.rMask) |
                  Channel8(v, f.gMask) << std::countr_zero(target.gMask) |
                  Channel8(v, f.bMask) << std::countr_zero(target.bMask);
  }
  columns_.resize(static_cast<std::size_t>(target.width));
  for (int x = 0; x < target.width; ++x)
    columns_[x] = static_cast<std::int32_t>(static_cast<std::int64_t>(x) * frame.width / target.width);
  rows_.resize(static_cast<std::size_t>(target.height));
  for (int y = 0; y < target.height; ++y)
    rows_[y] = static_cast<std::int32_t>(static_cast<std::int64_t>(y) * frame.height / target.height);
  row_.resize(static_cast<std::size_t>(frame.width));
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
    const std::uint8_t* now = static_cast<const std::uint8_t*>(frame.pixels) + static_cast<std::size_t>(y) * frame.pitch;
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
  const bool unscaled = frame.width == target.width;
  const bool direct32 = frame.format.bitCount == 32 && frame.format.rMask == target.rMask &&
                        frame.format.gMask == target.gMask && frame.format.bMask == target.bMask;
  const int rs = std::countr_zero(frame.format.rMask), gs = std::countr_zero(frame.format.gMask),
            bs = std::countr_zero(frame.format.bMask);
  const int trs = std::countr_zero(target.rMask), tgs = std::countr_zero(target.gMask),
            tbs = std::countr_zero(target.bMask);
  auto* base = static_cast<std::uint8_t*>(target.pixels);
  const std::size_t span = static_cast<std::size_t>(x1 - x0) * 4;
  int drawn_from = -1;  // frame row of the target row above
  for (int y = y0; y < y1; ++y) {
    auto* out = reinterpret_cast<std::uint32_t*>(base + static_cast<std::size_t>(y) * target.pitch) + x0;
    const int sy = rows_[y];
    if (sy == drawn_from) {  // the same frame row again
      std::memcpy(out, reinterpret_cast<const std::uint8_t*>(out) - target.pitch, span);
      continue;
    }
    drawn_from = sy;
    const std::uint8_t* in = static_cast<const std::uint8_t*>(frame.pixels) + static_cast<std::size_t>(sy) * frame.pitch;
    const std::uint32_t* converted = row_.data();
    if (frame.format.bitCount == 16) {
      const auto* p = reinterpret_cast<const std::uint16_t*>(in);
      const std::uint32_t* lut = lut16_.data();
      for (int x = source.left; x < source.right; ++x) row_[x] = lut[p[x]];
    } else if (direct32) {
      converted = reinterpret_cast<const std::uint32_t*>(in);
    } else {
      const auto* p = reinterpret_cast<const std::uint32_t*>(in);
      for (int x = source.left; x < source.right; ++x)
        row_[x] = ((p[x] >> rs) & 0xFF) << trs | ((p[x] >> gs) & 0xFF) << tgs | ((p[x] >> bs) & 0xFF) << tbs;
    }
    if (unscaled) {
      std::memcpy(out, converted + x0, span);
    } else {
      const std::int32_t* columns = columns_.data();
      for (int x = x0; x < x1; ++x) out[x - x0] = converted[columns[x]];
    }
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
