// Showing a frame in a window of another size: after every update the
// window holds the frame scaled to it, and only what changed is drawn again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/frame_scaler.h"

namespace {

// A small frame that owns its pixels. buffer.data points into bytes, so the vector must keep its
// size for the life of the frame, and the buffer of a copied Frame would still point at the pixels
// of the original.
struct Frame {
  plat::FrameBuffer buffer;
  std::vector<std::uint8_t> bytes;
  Frame(int w, int h, const plat::PixelFormat& f) {
    bytes.assign(static_cast<std::size_t>(plat::PitchFor(w, f)) * h, 0);
    buffer = plat::FrameBuffer{bytes.data(), w, h, plat::PitchFor(w, f), f};
  }
  // Copies only the bytes of one pixel into the low end of v, so the upper bits of a 16-bit pixel
  // read as zero. This relies on a little-endian machine.
  std::uint32_t At(int x, int y) const {
    const int n = plat::FormatBytes(buffer.format);
    std::uint32_t v = 0;
    std::memcpy(&v, bytes.data() + static_cast<std::size_t>(y) * buffer.pitch + x * n, n);
    return v;
  }
  // Stores the low n bytes of v and drops the rest: 0xABCDEF put into a 16-bit frame becomes
  // 0xCDEF.
  void Put(int x, int y, std::uint32_t v) {
    const int n = plat::FormatBytes(buffer.format);
    std::memcpy(bytes.data() + static_cast<std::size_t>(y) * buffer.pitch + x * n, &v, n);
  }
};

// The frame pixel as the target's 8-bit channels.
std::uint32_t Expected(const Frame& f, int x, int y, const plat::ScaleTarget& t) {
  const std::uint32_t v = f.At(x, y);
  const auto channel = [&](std::uint32_t mask) {
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    const std::uint32_t top = mask >> shift;
    // Stretches a channel from 0..top to 0..255, rounding to nearest. A 5-bit value of 16 gives
    // (16 * 255 + 15) / 31 = 132, and an 8-bit value comes out unchanged. The mask must have a bit
    // set, or the search for its lowest bit would not end.
    return (((v & mask) >> shift) * 255 + top / 2) / top;
  };
  const auto place = [](std::uint32_t value, std::uint32_t mask) {
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    return value << shift;
  };
  const plat::PixelFormat& p = f.buffer.format;
  return place(channel(p.rMask), t.rMask) | place(channel(p.gMask), t.gMask) | place(channel(p.bMask), t.bMask);
}

// One 8-bit channel of a target pixel.
int ChannelOf(std::uint32_t v, std::uint32_t mask) {
  int shift = 0;
  while (!((mask >> shift) & 1)) ++shift;
  return static_cast<int>((v & mask) >> shift);
}

// The window shows the frame in its own shape, centred, black beside it;
// at a whole multiple of its size each frame pixel as a block, else each
// window pixel mixed from the four frame pixels around where it samples
// (within a step of rounding).
::testing::AssertionResult Shows(const Frame& f, const std::vector<std::uint32_t>& window, const plat::ScaleTarget& t) {
  const int fw = f.buffer.width, fh = f.buffer.height;
  const plat::Rect a = plat::ShownArea(fw, fh, t.width, t.height);
  const int aw = a.right - a.left, ah = a.bottom - a.top;
  // True as well for an unscaled frame, where each block is a single pixel. 80 by 60 shown at 160
  // by 120 is compared exactly, at 144 by 108 (144 % 80 = 64) by mixing.
  const bool whole = aw % fw == 0 && ah % fh == 0;
  const std::uint32_t masks[3] = {t.rMask, t.gMask, t.bMask};
  // Maps the centre of shown pixel i of n onto the m frame pixels, giving the nearer index and the
  // weight of the next one. With n = 144 and m = 80, i = 1 gives 1.5 * 80 / 144 - 0.5 = 0.33:
  // pixel 0 with a third of pixel 1. At i = 0 the result is -0.22 and is held at 0.
  const auto sample = [](int i, int n, int m, int* at, double* frac) {
    double p = (i + 0.5) * m / n - 0.5;
    p = std::clamp(p, 0.0, static_cast<double>(m - 1));
    *at = std::min(static_cast<int>(p), m - 1);
    *frac = p - *at;
  };
  for (int y = 0; y < t.height; ++y)
    for (int x = 0; x < t.width; ++x) {
      // Bits outside the channels are not shown.
      const std::uint32_t got = window[static_cast<std::size_t>(y) * (t.pitch / 4) + x] & (t.rMask | t.gMask | t.bMask);
      const bool inside = x >= a.left && x < a.right && y >= a.top && y < a.bottom;
      if (!inside) {
        if (got != 0) return ::testing::AssertionFailure() << "bar at " << x << "," << y << ": " << std::hex << got;
        continue;
      }
      const int ax = x - a.left, ay = y - a.top;
      if (whole) {
        // Integer division picks the frame pixel a block belongs to: at twice the size, shown
        // columns 0 and 1 both give 0, and 159 gives 79.
        const std::uint32_t want = Expected(f, ax * fw / aw, ay * fh / ah, t);
        if (got != want)
          return ::testing::AssertionFailure() << "at " << x << "," << y << ": " << std::hex << got << " not " << want;
        continue;
      }
      int sx, sy;
      double wx, wy;
      sample(ax, aw, fw, &sx, &wx);
      sample(ay, ah, fh, &sy, &wy);
      // Keeps the second neighbour inside the frame. Where the clamp takes effect, sample has
      // returned a weight of 0, so the repeated pixel adds nothing.
      const int sx1 = std::min(sx + 1, fw - 1), sy1 = std::min(sy + 1, fh - 1);
      for (const std::uint32_t m : masks) {
        const double top = ChannelOf(Expected(f, sx, sy, t), m) * (1 - wx) + ChannelOf(Expected(f, sx1, sy, t), m) * wx;
        const double bottom = ChannelOf(Expected(f, sx, sy1, t), m) * (1 - wx) +
                              ChannelOf(Expected(f, sx1, sy1, t), m) * wx;
        const double want = top * (1 - wy) + bottom * wy;
        if (std::fabs(ChannelOf(got, m) - want) > 2.5)
          return ::testing::AssertionFailure() << "at " << x << "," << y << ": channel " << std::hex << m << " is "
                                               << std::dec << ChannelOf(got, m) << ", not about " << want;
      }
    }
  return ::testing::AssertionSuccess();
}

// Adds up the rectangles one by one, so a pixel covered by two of them counts twice. A sum equal
// to the window's area therefore also speaks against overlapping updates.
std::uint32_t Area(const std::vector<plat::Rect>& rects) {
  std::uint32_t a = 0;
  for (const plat::Rect& r : rects) a += static_cast<std::uint32_t>((r.right - r.left) * (r.bottom - r.top));
  return a;
}

// Each case takes one scaler through a fixed series of updates. The order matters: what an update
// draws depends on the frame the scaler saw in the one before it.
TEST(FrameScaler, TheWindowShowsTheFrameAtAnySizeAndOnlyChangesAreDrawn) {
  struct Case {
    const char* what;
    plat::PixelFormat format;
    int window_w, window_h;
    std::uint32_t r, g, b;  // the window's masks
  };
  // The frame is 80 by 60, or 4:3. A window of 192 by 108 thus gets bars left and right of a 144
  // by 108 picture, and one of 100 by 120 gets them above and below a 100 by 75 picture.
  const Case cases[] = {
      {"16 bits unscaled", plat::FormatRGB565(), 80, 60, 0xFF0000, 0xFF00, 0xFF},
      {"16 bits enlarged into a wide window", plat::FormatRGB565(), 192, 108, 0xFF0000, 0xFF00, 0xFF},
      {"16 bits twice the size", plat::FormatRGB565(), 160, 120, 0xFF0000, 0xFF00, 0xFF},
      {"16 bits into a tall window", plat::FormatRGB565(), 100, 120, 0xFF0000, 0xFF00, 0xFF},
      {"16 bits to blue-first pixels", plat::FormatRGB565(), 102, 77, 0xFF, 0xFF00, 0xFF0000},
      {"16 bits made smaller", plat::FormatRGB565(), 33, 21, 0xFF0000, 0xFF00, 0xFF},
      {"32 bits unscaled", plat::FormatXRGB8888(), 80, 60, 0xFF0000, 0xFF00, 0xFF},
      {"32 bits enlarged into a wide window", plat::FormatXRGB8888(), 192, 108, 0xFF0000, 0xFF00, 0xFF},
      {"32 bits three times the size", plat::FormatXRGB8888(), 240, 180, 0xFF0000, 0xFF00, 0xFF},
      {"32 bits to blue-first pixels", plat::FormatXRGB8888(), 131, 97, 0xFF, 0xFF00, 0xFF0000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Frame f(80, 60, c.format);
    // The products wrap in 32 bits. The multiplier of x is odd, so the 80 pixels of a row differ
    // even in their low 16 bits, and a pixel taken from the wrong column shows up.
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 80; ++x) f.Put(x, y, static_cast<std::uint32_t>(x * 2654435761u ^ y * 40503u));
    const int pitch = c.window_w * 4 + 12;  // rows with room past their end
    // The fill value marks what was never drawn: leftovers inside the window fail Shows, and the
    // first spare pixel of each row must still hold it after the update.
    std::vector<std::uint32_t> window(static_cast<std::size_t>(pitch / 4) * c.window_h, 0xDEADBEEF);
    const plat::ScaleTarget t{window.data(), c.window_w, c.window_h, pitch, c.r, c.g, c.b};
    plat::FrameScaler scaler;
    ASSERT_TRUE(plat::FrameScaler::Takes(f.buffer, t));
    // The first frame is drawn whole.
    EXPECT_EQ(Area(scaler.Update(f.buffer, t)), static_cast<std::uint32_t>(c.window_w * c.window_h));
    EXPECT_TRUE(Shows(f, window, t));
    for (int y = 0; y < c.window_h; ++y)
      EXPECT_EQ(window[static_cast<std::size_t>(y) * (pitch / 4) + c.window_w], 0xDEADBEEF);
    // The same frame again draws nothing.
    EXPECT_TRUE(scaler.Update(f.buffer, t).empty());
    // Two small changes far apart draw little and leave the window right.
    f.Put(0, 0, 0x1234);  // shown at every size
    // Scales the window's last pixel back to the frame: 159 * 80 / 160 = 79 at twice the size, but
    // 32 * 80 / 33 = 77 in the smallest window. A shrunk picture can step over frame pixels, so it
    // is the change at 0,0 that makes sure something is drawn.
    f.Put((c.window_w - 1) * 80 / c.window_w, (c.window_h - 1) * 60 / c.window_h, 0xABCDEF);
    const std::vector<plat::Rect> drawn = scaler.Update(f.buffer, t);
    EXPECT_FALSE(drawn.empty());
    EXPECT_LT(Area(drawn), static_cast<std::uint32_t>(c.window_w * c.window_h / 2));
    EXPECT_TRUE(Shows(f, window, t));
    // A frame moved by a pixel changes everywhere.
    std::vector<std::uint8_t> moved(f.bytes.begin() + f.buffer.pitch, f.bytes.end());
    // Every row takes the one below it and the last row stays. The copy in moved is needed because
    // source and destination overlap, which memcpy does not allow.
    std::memcpy(f.bytes.data(), moved.data(), moved.size());
    scaler.Update(f.buffer, t);
    EXPECT_TRUE(Shows(f, window, t));
    // After being forgotten, the whole window is drawn again.
    std::fill(window.begin(), window.end(), 0);
    // The window was cleared behind the scaler's back while the frame stayed the same. Without
    // this call the next update would find no change and leave the window black.
    scaler.Forget();
    scaler.Update(f.buffer, t);
    EXPECT_TRUE(Shows(f, window, t));
  }
}

TEST(FrameScaler, FramesAndWindowsItCannotDrawAreRefused) {
  Frame ok(8, 8, plat::FormatRGB565());
  std::vector<std::uint32_t> window(64);
  // A pitch of 32 bytes is exactly eight 4-byte pixels, the least that fits. Each target below
  // changes one field of this accepted one, so the refusal can only come from that field.
  const plat::ScaleTarget t{window.data(), 8, 8, 32};
  EXPECT_TRUE(plat::FrameScaler::Takes(ok.buffer, t));
  Frame indexed(8, 8, plat::FormatPalette8());
  EXPECT_FALSE(plat::FrameScaler::Takes(indexed.buffer, t));
  plat::ScaleTarget narrow = t;
  narrow.pitch = 16;
  EXPECT_FALSE(plat::FrameScaler::Takes(ok.buffer, narrow));
  plat::ScaleTarget few_bits = t;
  // Four bits of green, where the target's channels must have eight.
  few_bits.gMask = 0xF00;
  EXPECT_FALSE(plat::FrameScaler::Takes(ok.buffer, few_bits));
  plat::FrameScaler scaler;
  // Update refuses by itself as well, with an empty list, even if the caller did not ask Takes
  // first.
  EXPECT_TRUE(scaler.Update(indexed.buffer, t).empty());
}

}  // namespace
