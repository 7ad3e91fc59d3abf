/*
 * Draws spans of 16-bit pixels in blocks of eight lanes. Both span functions take the same path:
 * lanes past the end of the span are masked off, the depth test runs and writes Z, a block where
 * no lane passes is skipped, and the colours of the rest are worked out and stored under the mask
 * of passing lanes. Positions and colours are computed from the span's start plus lane times step,
 * so no state is carried between blocks. The functions are built for AVX2 one by one, so the
 * caller must ask HaveAvx2 before calling them. On other processors the answer is false and the
 * span functions are empty.
 */
#include "platform/d3d_raster_avx2.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ESTATORY_HAVE_AVX2_CODE 1
#endif

namespace plat::raster {

#if defined(ESTATORY_HAVE_AVX2_CODE)

bool HaveAvx2() {
  // The processor is asked once, at the first call, and the answer is kept.
  static const bool have = __builtin_cpu_supports("avx2");
  return have;
}

namespace {

// Copies a 565 pixel into both halves and keeps blue at bits 0-4, red at 11-15 and green at 21-26.
// The gaps leave room for a multiplication by up to 32: green's 63 * 32 = 2016 still fits the
// eleven bits from 21 to 31, so one multiplication scales all three.
__attribute__((target("avx2"))) inline __m256i Spread(__m256i t) {
  return _mm256_and_si256(_mm256_or_si256(t, _mm256_slli_epi32(t, 16)), _mm256_set1_epi32(0x07E0F81F));
}
__attribute__((target("avx2"))) inline __m256i Lerp(__m256i a, __m256i b, __m256i w) {
  // The weights add up to 32, so no field outgrows its gap. Blue 10 and 20 with w = 8 give (10 *
  // 24 + 20 * 8) >> 5 = 12. The shift must be logical because green can reach bit 31, and the mask
  // clears the fractions that fall into the gaps.
  const __m256i iw = _mm256_sub_epi32(_mm256_set1_epi32(32), w);
  const __m256i sum = _mm256_add_epi32(_mm256_mullo_epi32(a, iw), _mm256_mullo_epi32(b, w));
  return _mm256_and_si256(_mm256_srli_epi32(sum, 5), _mm256_set1_epi32(0x07E0F81F));
}
// Pairs of neighbouring texels (the one at the byte offset in the low half,
// the next in the high half), read as 32-bit words.
__attribute__((target("avx2"))) inline __m256i Pairs(const std::uint8_t* tex, __m256i off) {
  // The scale of 1 makes the offsets bytes. Four bytes are read per lane, so an offset must have a
  // second texel after it.
  return _mm256_i32gather_epi32(reinterpret_cast<const int*>(tex), off, 1);
}

// A 16.16 colour channel of each lane, c + dc * lane, in whole steps.
__attribute__((target("avx2"))) inline __m256i Channel(std::int32_t c, std::int32_t dc, __m256i lane) {
  // With c = 0x800000 (128) and dc = 0x8000 (a half), lane 3 gives 0x818000 >> 16 = 129.
  return _mm256_srai_epi32(_mm256_add_epi32(_mm256_set1_epi32(c), _mm256_mullo_epi32(lane, _mm256_set1_epi32(dc))), 16);
}
// Colour channel k of each lane, 0 .. 256.
__attribute__((target("avx2"))) inline __m256i Colour(const PackedSegment& s, __m256i lane, int k) {
  return Channel(s.c[k], s.dc[k], lane);
}

// The depth test of eight lanes, live where set: z0 + dz * index, as the
// scalar loop computes it, against the Z row at zp, written where it passes
// when asked. The lanes that pass.
__attribute__((target("avx2"))) inline __m256i DepthTest(float* zp, double z0, double dz, __m256i index, __m256i live,
                                                         bool write) {
  // Depth is worked out in double and rounded to float once at the end. A register holds four
  // doubles, hence the two halves.
  const __m256d vdz = _mm256_set1_pd(dz), vz0 = _mm256_set1_pd(z0);
  const __m128 zlo = _mm256_cvtpd_ps(
      _mm256_add_pd(vz0, _mm256_mul_pd(vdz, _mm256_cvtepi32_pd(_mm256_castsi256_si128(index)))));
  const __m128 zhi = _mm256_cvtpd_ps(
      _mm256_add_pd(vz0, _mm256_mul_pd(vdz, _mm256_cvtepi32_pd(_mm256_extracti128_si256(index, 1)))));
  const __m256 z = _mm256_set_m128(zhi, zlo);
  // Lanes that are not live are not read, so the last block may reach past the end of the Z row.
  const __m256 old = _mm256_maskload_ps(zp, live);
  // An equal depth passes. An unordered comparison (NaN) fails.
  const __m256i pass = _mm256_and_si256(live, _mm256_castps_si256(_mm256_cmp_ps(z, old, _CMP_LE_OQ)));
  if (write) _mm256_maskstore_ps(zp, pass, z);
  return pass;
}

// Eight 16-bit pixels (the low halves of out's lanes) into row where bits are set.
__attribute__((target("avx2"))) inline void StorePixels(std::uint16_t* row, __m256i out, int bits) {
  // The pack works within each 128-bit half, which leaves the eight pixels in quadwords 0 and 2.
  // The permutation brings those two together at the bottom.
  const __m128i packed = _mm256_castsi256_si128(_mm256_permute4x64_epi64(_mm256_packus_epi32(out, out), 0x08));
  // The whole-vector store is for full blocks alone. Otherwise the pixels go through a buffer, so
  // that those that failed or lie past the span keep their contents.
  if (bits == 0xFF) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row), packed);
  } else {
    alignas(16) std::uint16_t px[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(px), packed);
    for (int k = 0; k < 8; ++k)
      if (bits & (1 << k)) row[k] = px[k];
  }
}

}  // namespace

__attribute__((target("avx2"))) void PackedBilinearSegmentAvx2(const PackedSegment& s) {
  const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256i wmask = _mm256_set1_epi32(static_cast<int>(s.wmask));
  const __m256i hmask = _mm256_set1_epi32(static_cast<int>(s.hmask));
  const __m256i pitch = _mm256_set1_epi32(s.tex_pitch);
  // Despite its name, five holds 31, the mask of five bits.
  const __m256i one = _mm256_set1_epi32(1), five = _mm256_set1_epi32(31);
  const int* dith8 = s.dither;
  for (int b = 0; b < s.count; b += 8) {
    const int x = s.x + b;
    const __m256i lane = _mm256_add_epi32(lanes, _mm256_set1_epi32(b));
    // With count = 11 the second block has lanes 8 to 15, of which 8, 9 and 10 are live.
    const __m256i live = _mm256_cmpgt_epi32(_mm256_set1_epi32(s.count), lane);

    // Depth is counted from zx0 and not from the segment's first pixel, so it does not depend on
    // where the segment starts.
    const __m256i zi = _mm256_add_epi32(lane, _mm256_set1_epi32(s.x - s.zx0));
    const __m256i pass = DepthTest(s.zrow + x, s.z0, s.dz, zi, live, s.depth_write);
    const int bits = _mm256_movemask_ps(_mm256_castsi256_ps(pass));
    if (bits == 0) continue;

    // Texel positions, wrapped by masking.
    const __m256i u = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(s.u)),
                                       _mm256_mullo_epi32(lane, _mm256_set1_epi32(static_cast<int>(s.du))));
    const __m256i v = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(s.v)),
                                       _mm256_mullo_epi32(lane, _mm256_set1_epi32(static_cast<int>(s.dv))));
    // Negative positions wrap too: one texel left of 0 is 0xFFFF0000, and 0xFFFF & 63 gives texel
    // 63.
    const __m256i tx = _mm256_and_si256(_mm256_srli_epi32(u, 16), wmask);
    const __m256i ty = _mm256_and_si256(_mm256_srli_epi32(v, 16), hmask);
    const __m256i ty1 = _mm256_and_si256(_mm256_add_epi32(ty, one), hmask);
    // The top five bits of the fraction are the weight, 0 .. 31: u = 0x18000 is texel 1 with
    // weight 16, halfway to texel 2.
    const __m256i fu = _mm256_and_si256(_mm256_srli_epi32(u, 11), five);
    const __m256i fv = _mm256_and_si256(_mm256_srli_epi32(v, 11), five);
    const __m256i r0 = _mm256_mullo_epi32(ty, pitch), r1 = _mm256_mullo_epi32(ty1, pitch);
    // A pair starting at the last texel of a row would read past the row:
    // those lanes read the pair before it and take the row's first texel
    // as the right-hand neighbour.
    const __m256i last = _mm256_cmpeq_epi32(tx, wmask);
    // In a row of 64 texels, texel 63 starts its pair at 62, byte offset 124.
    const __m256i start = _mm256_slli_epi32(_mm256_add_epi32(tx, last), 1);  // last is -1 where set
    const __m256i p0 = Pairs(s.tex, _mm256_add_epi32(r0, start));
    const __m256i p1 = Pairs(s.tex, _mm256_add_epi32(r1, start));
    const __m256i low = _mm256_set1_epi32(0xFFFF);
    __m256i a00 = _mm256_and_si256(p0, low), a01 = _mm256_srli_epi32(p0, 16);
    __m256i a10 = _mm256_and_si256(p1, low), a11 = _mm256_srli_epi32(p1, 16);
    // The two extra gathers are made just when some lane sits on the last texel.
    if (!_mm256_testz_si256(last, last)) {
      const __m256i first0 = _mm256_and_si256(Pairs(s.tex, r0), low);
      const __m256i first1 = _mm256_and_si256(Pairs(s.tex, r1), low);
      // The order matters: a00 must take the last texel out of a01 before a01 is replaced by the
      // row's first.
      a00 = _mm256_blendv_epi8(a00, a01, last);
      a01 = _mm256_blendv_epi8(a01, first0, last);
      a10 = _mm256_blendv_epi8(a10, a11, last);
      a11 = _mm256_blendv_epi8(a11, first1, last);
    }
    const __m256i t00 = Spread(a00), t01 = Spread(a01), t10 = Spread(a10), t11 = Spread(a11);
    const __m256i e = Lerp(Lerp(t00, t01, fu), Lerp(t10, t11, fu), fv);

    // Modulate and dither in place, as the scalar loop does.
    const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dith8 + (x & 3)));
    // Red stays at bits 11-15 throughout. Red 20 at colour 128 with threshold 128 gives (20 * 128
    // + 128) >> 8 = 10, and the mask drops the half left over.
    const __m256i ro = _mm256_and_si256(
        _mm256_srli_epi32(
            _mm256_add_epi32(_mm256_mullo_epi32(_mm256_and_si256(e, _mm256_set1_epi32(0xF800)), Colour(s, lane, 0)),
                             _mm256_slli_epi32(d, 11)),
            8),
        _mm256_set1_epi32(0xF800));
    // Green is first moved from bits 21-26 down to its place in the pixel, bits 5-10.
    const __m256i go = _mm256_and_si256(
        _mm256_srli_epi32(
            _mm256_add_epi32(_mm256_mullo_epi32(_mm256_and_si256(_mm256_srli_epi32(e, 16), _mm256_set1_epi32(0x07E0)),
                                                Colour(s, lane, 1)),
                             _mm256_slli_epi32(d, 5)),
            8),
        _mm256_set1_epi32(0x07E0));
    // Blue lies at the bottom, so the shift itself discards its fraction and no mask is needed.
    const __m256i bo = _mm256_srli_epi32(
        _mm256_add_epi32(_mm256_mullo_epi32(_mm256_and_si256(e, _mm256_set1_epi32(0x001F)), Colour(s, lane, 2)), d), 8);
    const __m256i out = _mm256_or_si256(_mm256_or_si256(ro, go), bo);
    StorePixels(s.row + x, out, bits);
  }
}

__attribute__((target("avx2"))) void PlainSpanAvx2(const PlainSpan& s) {
  const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  for (int b = 0; b < s.count; b += 8) {
    const int x = s.x + b;
    const __m256i lane = _mm256_add_epi32(lanes, _mm256_set1_epi32(b));
    const __m256i live = _mm256_cmpgt_epi32(_mm256_set1_epi32(s.count), lane);

    // Here z0 belongs to the span's first pixel, so the lane number serves directly as the depth
    // index.
    const __m256i pass = DepthTest(s.zrow + x, s.z0, s.dz, lane, live, s.depth_write);
    const int bits = _mm256_movemask_ps(_mm256_castsi256_ps(pass));
    if (bits == 0) continue;

    // Colour 0 .. 255 of each lane plus the dither, to 5, 6 and 5 bits.
    const __m256i d5 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s.dither5 + (x & 3)));
    const __m256i d6 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s.dither6 + (x & 3)));
    // The limit catches the dither's carry: 255 + 1 would give 32, which would spill out of the
    // five-bit field.
    const __m256i r5 = _mm256_min_epi32(_mm256_srai_epi32(_mm256_add_epi32(Channel(s.c[0], s.dc[0], lane), d5), 3),
                                        _mm256_set1_epi32(31));
    const __m256i g6 = _mm256_min_epi32(_mm256_srai_epi32(_mm256_add_epi32(Channel(s.c[1], s.dc[1], lane), d6), 2),
                                        _mm256_set1_epi32(63));
    const __m256i b5 = _mm256_min_epi32(_mm256_srai_epi32(_mm256_add_epi32(Channel(s.c[2], s.dc[2], lane), d5), 3),
                                        _mm256_set1_epi32(31));
    const __m256i out = _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi32(r5, 11), _mm256_slli_epi32(g6, 5)), b5);
    StorePixels(s.row + x, out, bits);
  }
}

#else

bool HaveAvx2() { return false; }
void PackedBilinearSegmentAvx2(const PackedSegment&) {}
void PlainSpanAvx2(const PlainSpan&) {}

#endif

}  // namespace plat::raster
