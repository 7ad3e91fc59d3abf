/*
 * Fills projected triangles in a colour buffer with an optional depth test, texture, blending and
 * dithering. DrawTriangle turns the vertex values into screen planes held in a Setup, picks a
 * texture level and a span function, then walks the edges row by row inside the clip rectangles.
 * PickSpan maps the run-time state to one instance of the Span template, so the pixel loop does
 * not branch on formats. Span steps colour and depth along the row and works out exact texel
 * positions only at segment ends. The level must be chosen before the texture planes are built and
 * before PickSpan, since both depend on the level's size.
 */
#include "platform/d3d_raster.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>


#include "platform/d3d_raster_avx2.h"
#include "platform/region.h"

namespace plat::raster {

// Holds the values 0 to 15 once each, so over a four by four block a fraction of n/16 of a step
// lifts n of the 16 pixels.
constexpr std::uint8_t kDither4x4[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

namespace {

// Texels of every format are read as 0xAARRGGBB; the 16-bit formats through
// tables built once.
struct ExpandTables {
  // Filled by repeating the top bits in the low ones, so full scale stays full: red 31 becomes 248
  // | 7 = 255 and green 63 becomes 252 | 3 = 255. Alpha is set to 255, so these texels are opaque.
  std::array<std::uint32_t, 65536> from565;
  std::array<std::uint32_t, 65536> from4444;
  ExpandTables() {
    for (std::uint32_t c = 0; c < 65536; ++c) {
      const std::uint32_t r5 = c >> 11, g6 = (c >> 5) & 63, b5 = c & 31;
      from565[c] = 0xFF000000u | (((r5 << 3) | (r5 >> 2)) << 16) | (((g6 << 2) | (g6 >> 4)) << 8) |
                   ((b5 << 3) | (b5 >> 2));
      const std::uint32_t a4 = c >> 12, r4 = (c >> 8) & 15, g4 = (c >> 4) & 15, b4 = c & 15;
      // 17 is 255 / 15, so 0 maps to 0 and 15 to 255 with even steps between.
      from4444[c] = (a4 * 17) << 24 | (r4 * 17) << 16 | (g4 * 17) << 8 | (b4 * 17);
    }
  }
};
// Built on the first call and shared from then on. The static local makes that first construction
// thread-safe, and later calls only read.
const ExpandTables& Tables() {
  static const ExpandTables tables;
  return tables;
}

// One attribute as a plane over the screen: value = c + dx * x + dy * y.
struct Plane {
  double c = 0, dx = 0, dy = 0;
  double At(double x, double y) const { return c + dx * x + dy * y; }
};

// The values one triangle hands to all its spans. The texture fields describe the level chosen,
// which may be smaller than the base image in State.
struct Setup {
  Plane z, rhw, us, vs;  // us, vs: texel coordinates times 1/w
  Plane r, g, b, a;
  bool linear = false;
  // The texture level sampled.
  const std::uint8_t* tex = nullptr;
  int tex_w = 0, tex_h = 0, tex_pitch = 0;
};

template <TexKind T>
inline std::uint32_t Fetch(const std::uint8_t* row, const ExpandTables& lut, int x) {
  // The format is decided at compile time. memcpy reads the texel without assuming alignment or
  // breaking aliasing rules.
  if constexpr (T == TexKind::k565) {
    std::uint16_t c;
    std::memcpy(&c, row + 2 * x, 2);
    return lut.from565[c];
  } else if constexpr (T == TexKind::k4444) {
    std::uint16_t c;
    std::memcpy(&c, row + 2 * x, 2);
    return lut.from4444[c];
  } else {
    std::uint32_t c;
    std::memcpy(&c, row + 4 * x, 4);
    return c;
  }
}

// Blend of two packed texels, weight f / 256 on b; each channel is
// (a * (256 - f) + b * f) >> 8.
inline std::uint32_t Lerp2(std::uint32_t a, std::uint32_t b, std::uint32_t f) {
  // Works on two channels in one word, each with eight spare bits above it. As the weights add up
  // to 256, a field reaches at most 255 * 256 = 65280 and cannot carry into its neighbour.
  const std::uint32_t rb = ((a & 0x00FF00FFu) * (256 - f) + (b & 0x00FF00FFu) * f) >> 8;
  // These two channels were moved down a byte before multiplying, so the high byte of each product
  // already lies at its final place and needs no shift back.
  const std::uint32_t ag = (((a >> 8) & 0x00FF00FFu) * (256 - f) + ((b >> 8) & 0x00FF00FFu) * f);
  return (rb & 0x00FF00FFu) | (ag & 0xFF00FF00u);
}

// The bilinear texel: across (fu) on both rows, then down (fv).
inline std::uint32_t Bilinear(std::uint32_t t00, std::uint32_t t01, std::uint32_t t10, std::uint32_t t11,
                              std::uint32_t fu, std::uint32_t fv) {
  return Lerp2(Lerp2(t00, t01, fu), Lerp2(t10, t11, fu), fv);
}


// Factor for one channel: s and d are the source and destination channel,
// sa the source alpha; 0 .. 255.
inline int Factor(std::uint32_t f, int s, int d, int sa) {
  // An unlisted blend value counts as zero, so that side of the blend contributes nothing.
  switch (f) {
    case d3d::kBlendZero:
      return 0;
    case d3d::kBlendOne:
      return 255;
    case d3d::kBlendSrcColor:
      return s;
    case d3d::kBlendInvSrcColor:
      return 255 - s;
    case d3d::kBlendSrcAlpha:
      return sa;
    case d3d::kBlendInvSrcAlpha:
      return 255 - sa;
    case d3d::kBlendDestColor:
      return d;
    case d3d::kBlendInvDestColor:
      return 255 - d;
    default:
      return 0;
  }
}
// Rounded division by 255 without a divide: 65025 gives 65153, whose high part 254 is added back,
// and 65407 >> 8 = 255. It also holds for the sum of two full products, 130050, which gives 510.
inline int Div255(int v) { return (v + 128 + ((v + 128) >> 8)) >> 8; }

// v into [0, size); without a division in the common case of one wrap.
inline std::int64_t Wrap(std::int64_t v, std::int64_t size) {
  if (v >= 0 && v < size) return v;
  if (v < 0 && v >= -size) return v + size;
  if (v >= size && v < 2 * size) return v - size;
  // The remainder takes the sign of v, so a negative one is moved up by a whole size to land in
  // range.
  v %= size;
  return v < 0 ? v + size : v;
}

// Between two exact positions the texel coordinates are stepped linearly. Longer segments cost
// fewer divisions but bend textures more on steep surfaces.
constexpr int kSegment = 16;  // pixels between exact perspective divisions

struct Reciprocals {
  // Entry 0 stays 0 and entry kSegment is needed, because a full segment that is not the last one
  // takes 16 steps.
  double v[kSegment + 1];
  constexpr Reciprocals() : v() {
    for (int i = 1; i <= kSegment; ++i) v[i] = 1.0 / i;
  }
  constexpr double operator[](int i) const { return v[i]; }
};
constexpr Reciprocals kReciprocal;

// The dither thresholds per row, scaled for each use; row 0 is all zero
// (dithering off), rows 1-4 the pattern's rows.
// The rows repeat to twelve entries, so eight in a row can be read from any
// x & 3.
struct DitherTables {
  int packed[5][12], five[5][12], six[5][12];
  constexpr DitherTables() : packed(), five(), six() {
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 12; ++x) {
        const int d = kDither4x4[y][x & 3];
        // d runs from 0 to 15. Times 16 it is at most 240, below one output step of 256; halved it
        // is at most 7, below the 8 levels lost going to five bits; quartered it is at most 3,
        // below the 4 lost going to six bits.
        packed[y + 1][x] = d * 16;
        five[y + 1][x] = d >> 1;
        six[y + 1][x] = d >> 2;
      }
  }
};
constexpr DitherTables kDitherTables;

// Integer floor and ceiling of values well inside the int range.
inline int FloorInt(double v) {
  // The cast truncates towards zero, so only negative fractions need the correction: -2.5 casts to
  // -2, and as -2.5 < -2 the result is -3.
  const int i = static_cast<int>(v);
  return i - (v < i);
}
inline int CeilInt(double v) {
  // The mirror case: 2.5 casts to 2 and is raised to 3, while -2.5 casts to -2, which is already
  // the ceiling.
  const int i = static_cast<int>(v);
  return i + (v > i);
}
inline std::int64_t FloorInt64(double v) {
  const auto i = static_cast<std::int64_t>(v);
  return i - (v < static_cast<double>(i));
}

// 16-bit texels spread so that red, green and blue have room above them:
// blue in bits 0-4, red in 11-15, green in 21-26.
inline std::uint32_t Spread565(std::uint32_t c) { return (c | (c << 16)) & 0x07E0F81Fu; }
// Spread texels blended with weight w / 32 on b.
inline std::uint32_t Lerp565(std::uint32_t a, std::uint32_t b, std::uint32_t w) {
  // Weights add up to 32, so each field grows by five bits at most. Blue then ends at bit 9, red
  // at bit 20 and green at bit 31, so no field reaches the next before the shift and mask.
  return ((a * (32 - w) + b * w) >> 5) & 0x07E0F81Fu;
}

// Pow2: the texture's sides are powers of two, so texel positions wrap by
// masking (the same texels as wrapping by comparison).
template <TexKind T, bool Linear, bool Blend, DepthKind Z, TargetKind O, bool Pow2 = false>
void Span(const State& s, const Setup& p, int y, int x0, int x1) {
  // 16-bit textures into a 16-bit target without blending stay in their
  // 5-6-5 channels all the way: filtered with 5-bit weights, modulated and
  // dithered in one step.
  constexpr bool kPacked = T == TexKind::k565 && O == TargetKind::k565 && !Blend;
  // Wrapping by mask exists only in the packed path; PickPacked is what asks for it.
  static_assert(!Pow2 || kPacked);
  [[maybe_unused]] const std::uint8_t* const tex = p.tex;
  [[maybe_unused]] const int tex_pitch = p.tex_pitch, tex_w = p.tex_w, tex_h = p.tex_h;
  // Meaningful only when the side is a power of two: for 64 the mask is 63. Other instances wrap
  // by comparison and leave the masks alone.
  [[maybe_unused]] const std::uint32_t wmask = static_cast<std::uint32_t>(tex_w - 1);
  [[maybe_unused]] const std::uint32_t hmask = static_cast<std::uint32_t>(tex_h - 1);
  const bool depth_write = s.depth_write;
  // The vector variant reads texels in pairs.
  [[maybe_unused]] const bool vector = s.vector && tex_w >= 2 && HaveAvx2();
  [[maybe_unused]] const ExpandTables& lut = Tables();
  const int n = x1 - x0;
  const double fy = y, fx0 = x0;

  // Colour: fixed point 16.16 in 0 .. 255, stepping by the plane's slope,
  // kept in range at both ends of the span.
  // The packed path takes the colour as 0 .. 256 (a multiplier) and no alpha.
  constexpr double kColorScale = kPacked ? 65536.0 * 256.0 / 255.0 : 65536.0;
  // The packed path does not blend, so alpha would have no use there.
  constexpr int kChannels = kPacked ? 3 : 4;
  constexpr std::int64_t kColorMax = static_cast<std::int64_t>(255.0 * kColorScale);
  std::int32_t c[4] = {0, 0, 0, 0}, dc[4] = {0, 0, 0, 0};
  const Plane* planes[4] = {&p.r, &p.g, &p.b, &p.a};
  for (int k = 0; k < kChannels; ++k) {
    // Rounding in the plane can put the first pixel slightly outside the colour range.
    const double a = std::clamp(planes[k]->At(fx0, fy), 0.0, 255.0);
    c[k] = static_cast<std::int32_t>(a * kColorScale);
    // A sliver triangle can have an enormous slope. The limit keeps the conversion to 32 bits
    // defined, and no useful step is larger than the full range per pixel.
    dc[k] = static_cast<std::int32_t>(std::clamp(planes[k]->dx * kColorScale, -kColorMax * 1.0, kColorMax * 1.0));
    // The colour is linear along the span, so if the first and last pixels are in range, those
    // between are too. 64 bits are needed for the product.
    const std::int64_t last = c[k] + static_cast<std::int64_t>(dc[k]) * (n - 1);
    if (last < 0 || last > kColorMax) {
      const std::int64_t end = std::clamp<std::int64_t>(last, 0, kColorMax);
      // Spreads the allowed change over the span. From 250 with a step of 1 over 11 pixels the
      // last would be 260; the step becomes (255 - 250) / 10 = 0.5. Truncation towards zero cannot
      // overshoot the limit.
      dc[k] = n > 1 ? static_cast<std::int32_t>((end - c[k]) / (n - 1)) : 0;
    }
  }
  std::int32_t cr = c[0], cg = c[1], cb = c[2];
  [[maybe_unused]] std::int32_t ca = c[3];

  // Depth
  [[maybe_unused]] double zf = 0, dzf = 0;
  [[maybe_unused]] std::int64_t z16 = 0, dz16 = 0;
  [[maybe_unused]] std::uint8_t* zrow = nullptr;
  if constexpr (Z != DepthKind::kNone) {
    zrow = s.depth + static_cast<std::ptrdiff_t>(y) * s.depth_pitch;
    // Subtracting the bias moves the span nearer, since smaller depths win the test.
    const double z = p.z.At(fx0, fy) - s.depth_bias;
    if constexpr (Z == DepthKind::kZ32F) {
      zf = z;  // at x0; each pixel's depth is zf + dzf * (x - x0)
      dzf = p.z.dx;
    } else {
      // 16.16 fixed point over 0 .. 65535, rounded to nearest. Depth 1 is 65535 * 65536, too large
      // for 32 signed bits, hence the 64-bit accumulators.
      z16 = FloorInt64(z * 65535.0 * 65536.0 + 0.5);
      dz16 = FloorInt64(p.z.dx * 65535.0 * 65536.0 + 0.5);
    }
  }

  std::uint8_t* row = s.pixels + static_cast<std::ptrdiff_t>(y) * s.pitch;
  // Dither thresholds of this row: in 1/256 of an output step for the packed
  // path, as 8-bit offsets for red and blue (d / 2) and green (d / 4) otherwise.
  const int* dith = kDitherTables.packed[s.dither ? 1 + (y & 3) : 0];
  const int* dith5 = kDitherTables.five[s.dither ? 1 + (y & 3) : 0];
  const int* dith6 = kDitherTables.six[s.dither ? 1 + (y & 3) : 0];

  if constexpr (T == TexKind::kNone && !Blend && Z == DepthKind::kZ32F && O == TargetKind::k565) {
    if (s.vector && HaveAvx2()) {
      const PlainSpan span{reinterpret_cast<float*>(zrow),
                           depth_write,
                           zf,
                           dzf,
                           reinterpret_cast<std::uint16_t*>(row),
                           x0,
                           n,
                           {cr, cg, cb},
                           {dc[0], dc[1], dc[2]},
                           dith5,
                           dith6};
      // Takes the whole span in one call: without a texture nothing has to be corrected for
      // perspective, so there are no segments.
      PlainSpanAvx2(span);
      return;
    }
  }

  // A texture side in 16.16 texels. With sides up to 16384, a wrapped position plus one wrapped
  // step still fits the 32-bit u and v.
  [[maybe_unused]] const std::int64_t wfix = static_cast<std::int64_t>(tex_w) << 16;
  [[maybe_unused]] const std::int64_t hfix = static_cast<std::int64_t>(tex_h) << 16;
  // Texels are centred at half-integers. For filtering, 3.25 becomes 2.75: texel 2 with weight
  // 0.75 on texel 3. Point sampling just takes the floor, so it needs no shift.
  [[maybe_unused]] const double offset = Linear ? 0.5 : 0.0;
  // Texel position at x (exact), in 16.16 texels.
  [[maybe_unused]] auto texel_at = [&](double x, std::int64_t& u, std::int64_t& v) {
    double w = p.rhw.At(x, fy);
    // Written as a negation so that NaN is caught along with zero and negative values before the
    // division.
    if (!(w > 1e-30)) w = 1e-30;
    const double inv = 1.0 / w;
    // The limit keeps the 16.16 value near 6.6e16 at most, well inside 64 bits, when w is tiny.
    const double uu = std::clamp(p.us.At(x, fy) * inv - offset, -1e12, 1e12);
    const double vv = std::clamp(p.vs.At(x, fy) * inv - offset, -1e12, 1e12);
    u = FloorInt64(uu * 65536.0);
    v = FloorInt64(vv * 65536.0);
  };

  // The end of one segment is the start of the next.
  [[maybe_unused]] std::int64_t next_u = 0, next_v = 0;
  if constexpr (T != TexKind::kNone) texel_at(x0, next_u, next_v);
  for (int x = x0; x < x1;) {
    const int count = std::min(kSegment, x1 - x);
    [[maybe_unused]] std::int32_t u = 0, v = 0, du = 0, dv = 0;
    if constexpr (T != TexKind::kNone) {
      const std::int64_t us = next_u, vs = next_v;
      std::int64_t ue, ve;
      // The last segment is measured to its last pixel, not one past it, where the plane may
      // already be outside the triangle and 1/w unreliable. A span of 20 from x = 0 is measured at
      // 0, 16 and 19; a single pixel takes no step.
      const int steps = (x + count == x1) ? count - 1 : count;
      if (steps > 0) {
        texel_at(x + steps, ue, ve);
      } else {
        ue = us;
        ve = vs;
      }
      next_u = ue;
      next_v = ve;
      // Per-pixel steps, truncated; a multiply by the reciprocal is cheaper
      // than dividing 64-bit integers.
      const double inv = steps > 0 ? kReciprocal[steps] : 0.0;
      const auto su = static_cast<std::int64_t>(static_cast<double>(ue - us) * inv);
      const auto sv = static_cast<std::int64_t>(static_cast<double>(ve - vs) * inv);
      if constexpr (Pow2) {
        // The mask also brings negative positions into range: -1 becomes wfix - 1, the same as
        // adding a whole side.
        u = static_cast<std::int32_t>(static_cast<std::uint32_t>(us & (wfix - 1)));
        v = static_cast<std::int32_t>(static_cast<std::uint32_t>(vs & (hfix - 1)));
      } else {
        u = static_cast<std::int32_t>(Wrap(us, wfix));
        v = static_cast<std::int32_t>(Wrap(vs, hfix));
      }
      // Steps of a whole texture or more wrap too (rarely: far minification).
      du = static_cast<std::int32_t>(su > -wfix && su < wfix ? su : su % wfix);
      dv = static_cast<std::int32_t>(sv > -hfix && sv < hfix ? sv : sv % hfix);
    }
    if constexpr (kPacked && Pow2 && Linear && Z == DepthKind::kZ32F) {
      if (vector) {
        const PackedSegment seg{tex,
                                tex_pitch,
                                wmask,
                                hmask,
                                reinterpret_cast<float*>(zrow),
                                depth_write,
                                zf,
                                dzf,
                                x0,
                                reinterpret_cast<std::uint16_t*>(row),
                                x,
                                count,
                                static_cast<std::uint32_t>(u),
                                static_cast<std::uint32_t>(v),
                                static_cast<std::uint32_t>(du),
                                static_cast<std::uint32_t>(dv),
                                {cr, cg, cb},
                                {dc[0], dc[1], dc[2]},
                                dith};
        PackedBilinearSegmentAvx2(seg);
        // The segment received the colours by value, so they are advanced here. Texel positions
        // restart from next_u and next_v, and depth is computed from x - x0, so neither needs
        // stepping.
        cr += dc[0] * count;
        cg += dc[1] * count;
        cb += dc[2] * count;
        x += count;
        continue;
      }
    }
    for (int i = 0; i < count; ++i, ++x) {
      bool pass = true;
      if constexpr (Z == DepthKind::kZ32F) {
        float* zp = reinterpret_cast<float*>(zrow) + x;
        // Computed from the span's start rather than summed, so rounding does not build up and the
        // result does not depend on where segments begin.
        const float zv = static_cast<float>(zf + dzf * static_cast<double>(x - x0));
        // Equal depth passes, so a coplanar triangle drawn later covers the earlier one.
        pass = zv <= *zp;
        if (pass && depth_write) *zp = zv;
      } else if constexpr (Z == DepthKind::kZ16) {
        std::uint16_t* zp = reinterpret_cast<std::uint16_t*>(zrow) + x;
        // Only the compared value is clamped. The accumulator keeps its true value, so later
        // pixels of the span stay on the plane.
        const std::int64_t zi = std::clamp<std::int64_t>(z16 >> 16, 0, 65535);
        pass = zi <= *zp;
        if (pass && depth_write) *zp = static_cast<std::uint16_t>(zi);
        // Stepped for failed pixels as well, or the depths after them would lag behind.
        z16 += dz16;
      }
      if (pass) {
        int r = cr >> 16, g = cg >> 16, b = cb >> 16;
        [[maybe_unused]] int a = ca >> 16;
        if constexpr (kPacked) {
          std::uint32_t e;
          if constexpr (Pow2) {
            const std::uint32_t uu = static_cast<std::uint32_t>(u), vv = static_cast<std::uint32_t>(v);
            const std::uint32_t tx = (uu >> 16) & wmask, ty = (vv >> 16) & hmask;
            const auto* row0 = reinterpret_cast<const std::uint16_t*>(tex +
                                                                      static_cast<std::ptrdiff_t>(ty) * tex_pitch);
            if constexpr (Linear) {
              const std::uint32_t tx1 = (tx + 1) & wmask;
              const auto* row1 = reinterpret_cast<const std::uint16_t*>(
                  tex + static_cast<std::ptrdiff_t>((ty + 1) & hmask) * tex_pitch);
              // The top five bits of the fraction become the weight: 2.75 is 0x2C000, shifted by
              // 11 gives 88, and 88 & 31 = 24, which is 24/32.
              const std::uint32_t fu = (uu >> 11) & 31, fv = (vv >> 11) & 31;
              e = Lerp565(Lerp565(Spread565(row0[tx]), Spread565(row0[tx1]), fu),
                          Lerp565(Spread565(row1[tx]), Spread565(row1[tx1]), fu), fv);
            } else {
              e = Spread565(row0[tx]);
            }
          } else {
            const int tx = u >> 16, ty = v >> 16;
            const auto* row0 = reinterpret_cast<const std::uint16_t*>(tex +
                                                                      static_cast<std::ptrdiff_t>(ty) * tex_pitch);
            if constexpr (Linear) {
              // Past the last column or row the filter takes the first one, so the texture repeats
              // without a seam.
              const int tx1 = tx + 1 == tex_w ? 0 : tx + 1;
              const auto* row1 = ty + 1 == tex_h ? reinterpret_cast<const std::uint16_t*>(tex)
                                                 : reinterpret_cast<const std::uint16_t*>(
                                                       reinterpret_cast<const std::uint8_t*>(row0) + tex_pitch);
              const std::uint32_t fu = (static_cast<std::uint32_t>(u) >> 11) & 31;
              const std::uint32_t fv = (static_cast<std::uint32_t>(v) >> 11) & 31;
              e = Lerp565(Lerp565(Spread565(row0[tx]), Spread565(row0[tx1]), fu),
                          Lerp565(Spread565(row1[tx]), Spread565(row1[tx1]), fu), fv);
            } else {
              e = Spread565(row0[tx]);
            }
          }
          // Each channel times its colour (0 .. 256) plus the dither, in place:
          // ((c * m + d) >> 8) of each field, with no carry between fields.
          const std::uint32_t d = static_cast<std::uint32_t>(dith[x & 3]);
          const auto ur = static_cast<std::uint32_t>(r), ug = static_cast<std::uint32_t>(g),
                     ub = static_cast<std::uint32_t>(b);
          // Red 20 times colour 100 is 2000, or 7.8 steps of 256. A dither of 0 gives 7, while 48
          // gives 2048 >> 8 = 8. The largest case, 31 * 256 + 240, still yields 31. The mask drops
          // the fraction left below the field.
          const std::uint32_t ro = (((e & 0xF800u) * ur + (d << 11)) >> 8) & 0xF800u;
          const std::uint32_t go = ((((e >> 16) & 0x07E0u) * ug + (d << 5)) >> 8) & 0x07E0u;
          // Needs no mask: the field starts at bit 0, so the shift itself drops the fraction.
          const std::uint32_t bo = ((e & 0x001Fu) * ub + d) >> 8;
          reinterpret_cast<std::uint16_t*>(row)[x] = static_cast<std::uint16_t>(ro | go | bo);
        } else {
          if constexpr (T != TexKind::kNone) {
            std::uint32_t t;
            const int tx = u >> 16, ty = v >> 16;
            const std::uint8_t* row0 = tex + static_cast<std::ptrdiff_t>(ty) * tex_pitch;
            if constexpr (Linear) {
              const int tx1 = tx + 1 == tex_w ? 0 : tx + 1;
              const std::uint8_t* row1 = ty + 1 == tex_h ? tex : row0 + tex_pitch;
              const std::uint32_t fu = (static_cast<std::uint32_t>(u) >> 8) & 0xFF;
              const std::uint32_t fv = (static_cast<std::uint32_t>(v) >> 8) & 0xFF;
              t = Bilinear(Fetch<T>(row0, lut, tx), Fetch<T>(row0, lut, tx1), Fetch<T>(row1, lut, tx),
                           Fetch<T>(row1, lut, tx1), fu, fv);
            } else {
              t = Fetch<T>(row0, lut, tx);
            }
            // Colour: texture times diffuse; alpha: the texture's.
            r = static_cast<int>(((t >> 16) & 0xFF) * static_cast<std::uint32_t>(r + (r >> 7)) >> 8);
            // Adding the top bit stretches 0 .. 255 to 0 .. 256, so full colour leaves the texel
            // unchanged: 255 * 256 >> 8 = 255.
            g = static_cast<int>(((t >> 8) & 0xFF) * static_cast<std::uint32_t>(g + (g >> 7)) >> 8);
            b = static_cast<int>((t & 0xFF) * static_cast<std::uint32_t>(b + (b >> 7)) >> 8);
            a = static_cast<int>(t >> 24);
          }
          if constexpr (Blend) {
            int dr, dg, db;
            if constexpr (O == TargetKind::k565) {
              std::uint16_t d;
              std::memcpy(&d, row + 2 * x, 2);
              // The target is expanded to eight bits per channel so that both sides blend on the
              // same scale.
              const std::uint32_t e = lut.from565[d];
              dr = (e >> 16) & 0xFF;
              dg = (e >> 8) & 0xFF;
              db = e & 0xFF;
            } else {
              std::uint32_t d;
              std::memcpy(&d, row + 4 * x, 4);
              dr = (d >> 16) & 0xFF;
              dg = (d >> 8) & 0xFF;
              db = d & 0xFF;
            }
            const std::uint32_t sf = s.src_blend, df = s.dest_blend;
            // Each channel is its own source factor, and both products are taken before it is
            // overwritten. With source alpha 128, 200 over 100 gives (200 * 128 + 100 * 127) / 255
            // = 150. Factors such as one plus one can exceed 255, hence the limit.
            r = std::min(255, Div255(r * Factor(sf, r, dr, a) + dr * Factor(df, r, dr, a)));
            g = std::min(255, Div255(g * Factor(sf, g, dg, a) + dg * Factor(df, g, dg, a)));
            b = std::min(255, Div255(b * Factor(sf, b, db, a) + db * Factor(df, b, db, a)));
          }
          if constexpr (O == TargetKind::k565) {
            const int k = x & 3;
            // A red of 100 is 12 steps of 8 with 4 left over, so offsets 4 to 7, half of the
            // pattern, lift it to 13. The limit is for 255 + 7, which would give 32.
            const int r5 = std::min(31, (r + dith5[k]) >> 3);
            const int g6 = std::min(63, (g + dith6[k]) >> 2);
            const int b5 = std::min(31, (b + dith5[k]) >> 3);
            const std::uint16_t out = static_cast<std::uint16_t>((r5 << 11) | (g6 << 5) | b5);
            std::memcpy(row + 2 * x, &out, 2);
          } else {
            const std::uint32_t out = 0xFF000000u | (static_cast<std::uint32_t>(r) << 16) |
                                      (static_cast<std::uint32_t>(g) << 8) | static_cast<std::uint32_t>(b);
            std::memcpy(row + 4 * x, &out, 4);
          }
        }
      }
      // Outside the depth test, so hidden pixels advance the interpolated values too.
      cr += dc[0];
      cg += dc[1];
      cb += dc[2];
      if constexpr (!kPacked) ca += dc[3];
      if constexpr (Pow2) {
        // Wraps modulo 2^32, a multiple of the texture's side in 16.16.
        u = static_cast<std::int32_t>(static_cast<std::uint32_t>(u) + static_cast<std::uint32_t>(du));
        v = static_cast<std::int32_t>(static_cast<std::uint32_t>(v) + static_cast<std::uint32_t>(dv));
      } else if constexpr (T != TexKind::kNone) {
        u += du;
        // One correction is enough because u was in range and the step is smaller than a whole
        // side.
        if (u >= wfix) u -= static_cast<std::int32_t>(wfix);
        else if (u < 0) u += static_cast<std::int32_t>(wfix);
        v += dv;
        if (v >= hfix) v -= static_cast<std::int32_t>(hfix);
        else if (v < 0) v += static_cast<std::int32_t>(hfix);
      }
    }
  }
}

using SpanFn = void (*)(const State&, const Setup&, int, int, int);

// The last link of a chain, PickFilter, PickBlend, PickDepth, PickTarget, in which each function
// fixes one more template argument of Span from the run-time state.
template <TexKind T, bool Linear, bool Blend, DepthKind Z>
SpanFn PickTarget(TargetKind o) {
  return o == TargetKind::k565 ? &Span<T, Linear, Blend, Z, TargetKind::k565>
                               : &Span<T, Linear, Blend, Z, TargetKind::kX8888>;
}
template <TexKind T, bool Linear, bool Blend>
SpanFn PickDepth(DepthKind z, TargetKind o) {
  switch (z) {
    case DepthKind::kZ16:
      return PickTarget<T, Linear, Blend, DepthKind::kZ16>(o);
    case DepthKind::kZ32F:
      return PickTarget<T, Linear, Blend, DepthKind::kZ32F>(o);
    default:
      return PickTarget<T, Linear, Blend, DepthKind::kNone>(o);
  }
}
template <TexKind T, bool Linear>
SpanFn PickBlend(const State& s) {
  return s.blend ? PickDepth<T, Linear, true>(s.depth_kind, s.target)
                 : PickDepth<T, Linear, false>(s.depth_kind, s.target);
}
template <TexKind T>
SpanFn PickFilter(const State& s, bool linear) {
  return linear ? PickBlend<T, true>(s) : PickBlend<T, false>(s);
}
// v & (v - 1) clears the lowest set bit: 64 & 63 is 0, but 48 & 47 leaves 32. Zero has to be
// excluded separately.
bool IsPow2(int v) { return v > 0 && (v & (v - 1)) == 0; }

// Fixes the arguments the packed path requires: 565 texture and target, no blending.
template <bool Linear>
SpanFn PickPacked(DepthKind z) {
  switch (z) {
    case DepthKind::kZ16:
      return &Span<TexKind::k565, Linear, false, DepthKind::kZ16, TargetKind::k565, true>;
    case DepthKind::kZ32F:
      return &Span<TexKind::k565, Linear, false, DepthKind::kZ32F, TargetKind::k565, true>;
    default:
      return &Span<TexKind::k565, Linear, false, DepthKind::kNone, TargetKind::k565, true>;
  }
}

SpanFn PickSpan(const State& s, const Setup& p, bool linear) {
  // Tests the sides in the Setup, not in State, because the chosen level is what gets sampled and
  // its sides set the wrap masks.
  if (s.tex == TexKind::k565 && s.target == TargetKind::k565 && !s.blend && IsPow2(p.tex_w) && IsPow2(p.tex_h))
    return linear ? PickPacked<true>(s.depth_kind) : PickPacked<false>(s.depth_kind);
  switch (s.tex) {
    case TexKind::k565:
      return PickFilter<TexKind::k565>(s, linear);
    case TexKind::k4444:
      return PickFilter<TexKind::k4444>(s, linear);
    case TexKind::k8888:
      return PickFilter<TexKind::k8888>(s, linear);
    default:
      // Filtering has no meaning without a texture, so only the unfiltered variant is
      // instantiated.
      return PickBlend<TexKind::kNone, false>(s);
  }
}

// Fills the plane through three vertices' values; inv_det is one over twice
// the signed area.
Plane MakePlane(const ScreenVertex* v, double inv_det, double a0, double a1, double a2) {
  const double x0 = v[0].x, y0 = v[0].y;
  const double ex1 = v[1].x - x0, ey1 = v[1].y - y0, ex2 = v[2].x - x0, ey2 = v[2].y - y0;
  Plane p;
  // Solves the two edge equations for the slopes. For (0,0), (10,0), (0,10) with values 0, 100,
  // 50, inv_det is 1/100, so dx = 100 * 10 / 100 = 10 and dy = 50 * 10 / 100 = 5. Either winding
  // works, as the sign of inv_det cancels, provided it came from the same vertex order.
  p.dx = ((a1 - a0) * ey2 - (a2 - a0) * ey1) * inv_det;
  p.dy = ((a2 - a0) * ex1 - (a1 - a0) * ex2) * inv_det;
  p.c = a0 - p.dx * x0 - p.dy * y0;
  return p;
}

}  // namespace

// Draws one triangle of either winding; culling is left to the caller. Positions must lie well
// inside the int range, as the bounds and edges are converted to int.
void DrawTriangle(const State& s, const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c) {
  if (s.clip.empty()) return;
  // Positions are used as projected (not snapped to a sub-pixel grid), so
  // the depth planes of coplanar triangles agree to rounding.
  ScreenVertex v[3] = {a, b, c};
  // Twice the signed area. Coordinates are widened before subtracting so that small triangles keep
  // their precision.
  const double det = (static_cast<double>(v[1].x) - v[0].x) * (static_cast<double>(v[2].y) - v[0].y) -
                     (static_cast<double>(v[2].x) - v[0].x) * (static_cast<double>(v[1].y) - v[0].y);
  // Drops triangles without area and those with infinite or NaN positions. A non-zero area also
  // means the vertices do not share one y, which the long edge's slope relies on below.
  if (det == 0.0 || !std::isfinite(det)) return;

  // Belongs to the present vertex order. The planes must be built before the vertices are sorted
  // by y, as a swap would flip the sign.
  const double inv_det = 1.0 / det;
  Setup p;
  p.z = MakePlane(v, inv_det, v[0].z, v[1].z, v[2].z);
  p.r = MakePlane(v, inv_det, v[0].r, v[1].r, v[2].r);
  p.g = MakePlane(v, inv_det, v[0].g, v[1].g, v[2].g);
  p.b = MakePlane(v, inv_det, v[0].b, v[1].b, v[2].b);
  // Interpolated alpha only matters when blending untextured triangles.
  if (s.blend && s.tex == TexKind::kNone) p.a = MakePlane(v, inv_det, v[0].a, v[1].a, v[2].a);
  else p.a.c = v[0].a;
  bool linear = false;
  if (s.tex != TexKind::kNone) {
    p.tex = s.tex_pixels;
    p.tex_w = s.tex_width, p.tex_h = s.tex_height, p.tex_pitch = s.tex_pitch;
    // Magnified (fewer texels than pixels) or minified, from the areas.
    const double tdet = ((double(v[1].u) - v[0].u) * (double(v[2].v) - v[0].v) -
                         (double(v[2].u) - v[0].u) * (double(v[1].v) - v[0].v)) *
                        p.tex_w * p.tex_h;
    // Texels per pixel over the whole triangle, measured on the base image. Both areas are
    // doubled, so the factor cancels.
    const double minified = std::fabs(tdet) / std::fabs(det);
    if (s.tex_level_count > 0 && minified >= 4.0) {
      // Each level holds a quarter of the texels of the one before, so the level is half the
      // base-two logarithm: 20 texels per pixel gives 4 / 2 = 2, stored at index 1 because the
      // list begins after the base image. Very small triangles stop at the last level.
      const int level = std::min(s.tex_level_count, static_cast<int>(std::log2(minified)) / 2);
      const State::Level& l = s.tex_levels[level - 1];
      p.tex = l.pixels;
      p.tex_w = l.width, p.tex_h = l.height, p.tex_pitch = l.pitch;
    }
    // Uses the ratio from before the level change, so a triangle on a smaller level still gets the
    // minifying filter. Exactly one texel per pixel counts as magnified.
    linear = minified > 1.0 ? s.min_linear : s.mag_linear;
    const double tw = p.tex_w, th = p.tex_h;
    p.rhw = MakePlane(v, inv_det, v[0].rhw, v[1].rhw, v[2].rhw);
    // u itself is not linear on the screen, but u / w and 1 / w are. Span divides one by the other
    // to get the true position, already in texels of the chosen level.
    p.us = MakePlane(v, inv_det, double(v[0].u) * tw * v[0].rhw, double(v[1].u) * tw * v[1].rhw,
                     double(v[2].u) * tw * v[2].rhw);
    p.vs = MakePlane(v, inv_det, double(v[0].v) * th * v[0].rhw, double(v[1].v) * th * v[1].rhw,
                     double(v[2].v) * th * v[2].rhw);
  }
  const SpanFn span = PickSpan(s, p, linear);

  // Vertices top to bottom.
  if (v[1].y < v[0].y) std::swap(v[0], v[1]);
  if (v[2].y < v[0].y) std::swap(v[0], v[2]);
  if (v[2].y < v[1].y) std::swap(v[1], v[2]);
  const double y0 = v[0].y, y1 = v[1].y, y2 = v[2].y;
  const double x0 = v[0].x, x1 = v[1].x, x2 = v[2].x;
  const double long_slope = (x2 - x0) / (y2 - y0);
  // With a flat top no row lies above y1, so this slope goes unused and zero only avoids the
  // division; the same holds for a flat bottom below.
  const double top_slope = y1 > y0 ? (x1 - x0) / (y1 - y0) : 0.0;
  const double bottom_slope = y2 > y1 ? (x2 - x1) / (y2 - y1) : 0.0;
  // Does the long edge (top to bottom) lie on the left?
  const bool long_left = (x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0) > 0;

  const double fminx = std::min({x0, x1, x2}), fmaxx = std::max({x0, x1, x2});
  // Rows with y0 <= y < y2 are covered: 2.0 to 5.0 gives rows 2, 3 and 4. A triangle that starts
  // at 5.0 takes row 5, so stacked triangles neither overlap nor leave a gap.
  const int top = CeilInt(y0), bottom = CeilInt(y2);
  // Only a coarse box in x, used to skip clip rectangles; the edges decide the exact pixels.
  const Rect bounds{FloorInt(fminx), top, CeilInt(fmaxx) + 1, bottom};
  // The rectangles should not overlap: a pixel in two of them is drawn twice, which shows when
  // blending.
  for (const Rect& clip : s.clip) {
    const Rect r = RectIntersection(bounds, clip);
    if (RectIsEmpty(r)) continue;
    for (int y = r.top; y < r.bottom; ++y) {
      const double fy = y;
      // Both edges are evaluated afresh from the vertices for each row, so the clip rectangles do
      // not change which pixels an edge covers.
      const double xl = x0 + (fy - y0) * long_slope;
      const double xs = fy < y1 ? x0 + (fy - y0) * top_slope : x1 + (fy - y1) * bottom_slope;
      const double left = long_left ? xl : xs, right = long_left ? xs : xl;
      // The same half-open rule across: edges at 3.2 and 7.0 give pixels 4, 5 and 6, and the
      // neighbour sharing the edge at 7.0 starts with pixel 7.
      const int sx0 = std::max(r.left, CeilInt(left));
      const int sx1 = std::min(r.right, CeilInt(right));
      // Span relies on at least one pixel; empty rows are common in thin triangles.
      if (sx0 < sx1) span(s, p, y, sx0, sx1);
    }
  }
}

}  // namespace plat::raster
