// A picture blended on the processor with the very arithmetic of SDL2's software blits for it: at
// an opacity under full (a generic loop testing its flags at every pixel) and at full opacity
// (one pixel at a time).
#pragma once

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define DALEWICK_FADED_AVX2 1
#endif

namespace engine::sdl {

// x / 255 for x up to 255 * 255, without a division.
constexpr std::uint32_t div255(std::uint32_t x) {
    return (x + 1 + (x >> 8)) >> 8;
}

// How blendFaded and blendWhole run: the widest the processor has, or a narrower one (for tests).
enum class BlendLanes : std::uint8_t { Widest, Four, One };

namespace detail {

inline std::uint32_t blendFadedPixel(std::uint32_t s, std::uint32_t d, std::uint32_t alpha,
                                     std::uint32_t dstMask) {
    const std::uint32_t a = div255((s >> 24) * alpha);
    // Straight alpha, so the colour is weighted by its opacity first.
    const std::uint32_t keep = 255 - a;
    const std::uint32_t out =
        (a + div255((d >> 24) * keep)) << 24 |
        (div255(((s >> 16) & 0xff) * a) + div255(((d >> 16) & 0xff) * keep)) << 16 |
        (div255(((s >> 8) & 0xff) * a) + div255(((d >> 8) & 0xff) * keep)) << 8 |
        (div255((s & 0xff) * a) + div255((d & 0xff) * keep));
    return out & dstMask;
}

#if defined(__SSE2__)
// div255 in each 16-bit lane (no lane overflows: 255 * 255 + 1 + 254 < 65536).
inline __m128i div255x8(__m128i x) {
    const __m128i one = _mm_set1_epi16(1);
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, one), _mm_srli_epi16(x, 8)), 8);
}

// Two pixels widened to 16-bit lanes.
inline __m128i blendFadedTwo(__m128i s, __m128i d, __m128i alpha, __m128i alphaLanes) {
    const __m128i sourceA = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, 0xff), 0xff);
    const __m128i a = div255x8(_mm_mullo_epi16(sourceA, alpha));
    const __m128i keep = _mm_sub_epi16(_mm_set1_epi16(255), a);
    const __m128i colour = div255x8(_mm_mullo_epi16(s, a));
    const __m128i source =
        _mm_or_si128(_mm_andnot_si128(alphaLanes, colour), _mm_and_si128(alphaLanes, a));
    return _mm_add_epi16(source, div255x8(_mm_mullo_epi16(d, keep)));
}
#endif

#if defined(DALEWICK_FADED_AVX2)
// The same in eight lanes of a 256-bit register, its halves side by side.
__attribute__((target("avx2"))) inline __m256i div255x16(__m256i x) {
    const __m256i one = _mm256_set1_epi16(1);
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(x, one), _mm256_srli_epi16(x, 8)),
                             8);
}

__attribute__((target("avx2"))) inline __m256i blendFadedFour(__m256i s, __m256i d, __m256i alpha,
                                                              __m256i alphaLanes) {
    const __m256i sourceA = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(s, 0xff), 0xff);
    const __m256i a = div255x16(_mm256_mullo_epi16(sourceA, alpha));
    const __m256i keep = _mm256_sub_epi16(_mm256_set1_epi16(255), a);
    const __m256i colour = div255x16(_mm256_mullo_epi16(s, a));
    const __m256i source =
        _mm256_or_si256(_mm256_andnot_si256(alphaLanes, colour), _mm256_and_si256(alphaLanes, a));
    return _mm256_add_epi16(source, div255x16(_mm256_mullo_epi16(d, keep)));
}

// Eight pixels at a time from the row's start; returns how many it did.
__attribute__((target("avx2"))) inline int blendFadedRowAvx2(const std::uint32_t* src,
                                                             std::uint32_t* dst, int w,
                                                             std::uint8_t alpha,
                                                             std::uint32_t dstMask) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i alphas = _mm256_set1_epi16(alpha);
    const __m256i alphaLanes = _mm256_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0);
    const __m256i mask = _mm256_set1_epi32(int(dstMask));
    int x = 0;
    for (; x + 8 <= w; x += 8) {
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + x));
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + x));
        // Within each half: pixels 0-1 in lo, 2-3 in hi, packed back in their order.
        const __m256i lo = blendFadedFour(_mm256_unpacklo_epi8(s, zero),
                                          _mm256_unpacklo_epi8(d, zero), alphas, alphaLanes);
        const __m256i hi = blendFadedFour(_mm256_unpackhi_epi8(s, zero),
                                          _mm256_unpackhi_epi8(d, zero), alphas, alphaLanes);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + x),
                            _mm256_and_si256(_mm256_packus_epi16(lo, hi), mask));
    }
    return x;
}

inline bool hasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

// At full opacity SDL's blit copies an opaque pixel, leaves the one under a see-through pixel
// and otherwise weighs each byte by the alpha with a shift by 8, the alpha byte's own weight
// being 255.
inline std::uint32_t blendWholePixel(std::uint32_t s, std::uint32_t d) {
    const std::uint32_t a = s >> 24;
    if (a == 0) return d;
    if (a == 255) return s;
    const std::uint32_t keep = 255 - a;
    std::uint32_t out = ((a * 255) >> 8) + (((d >> 24) * keep) >> 8);
    for (int shift = 16; shift >= 0; shift -= 8) {
        out =
            out << 8 | (((((s >> shift) & 0xff) * a) >> 8) + ((((d >> shift) & 0xff) * keep) >> 8));
    }
    return out;
}

#if defined(__SSE2__)
// Two pixels widened to 16-bit lanes, blended at full opacity: each byte weighted by the
// alpha, the alpha byte by 255.
inline __m128i blendWholeTwo(__m128i s, __m128i d) {
    const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, 0xff), 0xff);
    const __m128i alphaLane = _mm_set_epi16(0xff, 0, 0, 0, 0xff, 0, 0, 0);
    return _mm_add_epi16(
        _mm_srli_epi16(_mm_mullo_epi16(s, _mm_or_si128(a, alphaLane)), 8),
        _mm_srli_epi16(_mm_mullo_epi16(d, _mm_xor_si128(a, _mm_set1_epi16(0xff))), 8));
}

// Four pixels, each taken from the blend, the source or the target as blendWholePixel does.
inline __m128i blendWholeFour(__m128i s, __m128i d) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i mixed =
        _mm_packus_epi16(blendWholeTwo(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero)),
                         blendWholeTwo(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero)));
    const __m128i amask = _mm_set1_epi32(int(0xff000000u));
    const __m128i alpha = _mm_and_si128(s, amask);
    const __m128i clear = _mm_cmpeq_epi32(alpha, zero);
    const __m128i opaque = _mm_cmpeq_epi32(alpha, amask);
    const __m128i blended = _mm_andnot_si128(_mm_or_si128(clear, opaque), mixed);
    return _mm_or_si128(blended, _mm_or_si128(_mm_and_si128(opaque, s), _mm_and_si128(clear, d)));
}
#endif

#if defined(DALEWICK_FADED_AVX2)
// blendWholeTwo in each half: four pixels.
__attribute__((target("avx2"))) inline __m256i blendWholeHalf(__m256i s, __m256i d) {
    const __m256i a = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(s, 0xff), 0xff);
    const __m256i alphaLane =
        _mm256_set_epi16(0xff, 0, 0, 0, 0xff, 0, 0, 0, 0xff, 0, 0, 0, 0xff, 0, 0, 0);
    return _mm256_add_epi16(
        _mm256_srli_epi16(_mm256_mullo_epi16(s, _mm256_or_si256(a, alphaLane)), 8),
        _mm256_srli_epi16(_mm256_mullo_epi16(d, _mm256_xor_si256(a, _mm256_set1_epi16(0xff))), 8));
}

// Eight pixels at a time from the row's start; returns how many it did.
__attribute__((target("avx2"))) inline int blendWholeRowAvx2(const std::uint32_t* src,
                                                             std::uint32_t* dst, int w) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i amask = _mm256_set1_epi32(int(0xff000000u));
    int x = 0;
    for (; x + 8 <= w; x += 8) {
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + x));
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + x));
        const __m256i alpha = _mm256_and_si256(s, amask);
        const __m256i clear = _mm256_cmpeq_epi32(alpha, zero);
        const __m256i opaque = _mm256_cmpeq_epi32(alpha, amask);
        // Runs of see-through or opaque pixels (most of a picture) need no arithmetic.
        if (_mm256_movemask_epi8(_mm256_or_si256(clear, opaque)) == -1) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + x),
                                _mm256_blendv_epi8(d, s, opaque));
            continue;
        }
        const __m256i mixed = _mm256_packus_epi16(
            blendWholeHalf(_mm256_unpacklo_epi8(s, zero), _mm256_unpacklo_epi8(d, zero)),
            blendWholeHalf(_mm256_unpackhi_epi8(s, zero), _mm256_unpackhi_epi8(d, zero)));
        const __m256i out = _mm256_blendv_epi8(_mm256_blendv_epi8(mixed, s, opaque), d, clear);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + x), out);
    }
    return x;
}
#endif

// Row by row: eight pixels at a time by wideRow (returning how many it did) where the processor
// has the lanes, then four by four, then one by one.
template <class WideRow, class Four, class One>
inline void blendRows(const std::uint32_t* src, int srcPitch, std::uint32_t* dst, int dstPitch,
                      int w, int h, BlendLanes lanes, [[maybe_unused]] WideRow wideRow,
                      [[maybe_unused]] Four four, One one) {
#if defined(DALEWICK_FADED_AVX2)
    const bool wide = lanes == BlendLanes::Widest && hasAvx2();
#endif
    for (int y = 0; y < h; ++y, src += srcPitch, dst += dstPitch) {
        int x = 0;
#if defined(DALEWICK_FADED_AVX2)
        if (wide) x = wideRow(src, dst, w);
#endif
#if defined(__SSE2__)
        for (; lanes != BlendLanes::One && x + 4 <= w; x += 4) {
            const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x));
            const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + x));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), four(s, d));
        }
#endif
        for (; x < w; ++x) dst[x] = one(src[x], dst[x]);
    }
}

}  // namespace detail

// Blends w by h straight-alpha ARGB8888 pixels of src at opacity alpha over dst, whose pixels
// are ARGB8888 when dstAlpha is set, else RGB888 (its top byte written as zero, as SDL does).
// Pitches in pixels; alpha under 255 (at full opacity SDL takes another blit).
inline void blendFaded(const std::uint32_t* src, int srcPitch, std::uint32_t* dst, int dstPitch,
                       int w, int h, std::uint8_t alpha, bool dstAlpha,
                       BlendLanes lanes = BlendLanes::Widest) {
    const std::uint32_t dstMask = dstAlpha ? 0xffffffffu : 0x00ffffffu;
    const auto wideRow = [&](const std::uint32_t* s, std::uint32_t* d, int n) {
#if defined(DALEWICK_FADED_AVX2)
        return detail::blendFadedRowAvx2(s, d, n, alpha, dstMask);
#else
        return (void)s, (void)d, (void)n, 0;
#endif
    };
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i alphas = _mm_set1_epi16(alpha);
    const __m128i alphaLanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
    const __m128i mask = _mm_set1_epi32(int(dstMask));
    const auto four = [&](__m128i s, __m128i d) {
        const __m128i lo = detail::blendFadedTwo(_mm_unpacklo_epi8(s, zero),
                                                 _mm_unpacklo_epi8(d, zero), alphas, alphaLanes);
        const __m128i hi = detail::blendFadedTwo(_mm_unpackhi_epi8(s, zero),
                                                 _mm_unpackhi_epi8(d, zero), alphas, alphaLanes);
        return _mm_and_si128(_mm_packus_epi16(lo, hi), mask);
    };
#else
    const int four = 0;
#endif
    detail::blendRows(src, srcPitch, dst, dstPitch, w, h, lanes, wideRow, four,
                      [&](std::uint32_t s, std::uint32_t d) {
                          return detail::blendFadedPixel(s, d, alpha, dstMask);
                      });
}

// Blends w by h straight-alpha ARGB8888 pixels of src at full opacity over dst (ARGB8888 or
// RGB888: SDL's blit writes the same 32 bits to either), as SDL's software blit does.
inline void blendWhole(const std::uint32_t* src, int srcPitch, std::uint32_t* dst, int dstPitch,
                       int w, int h, BlendLanes lanes = BlendLanes::Widest) {
    const auto wideRow = [](const std::uint32_t* s, std::uint32_t* d, int n) {
#if defined(DALEWICK_FADED_AVX2)
        return detail::blendWholeRowAvx2(s, d, n);
#else
        return (void)s, (void)d, (void)n, 0;
#endif
    };
#if defined(__SSE2__)
    const auto four = [](__m128i s, __m128i d) { return detail::blendWholeFour(s, d); };
#else
    const int four = 0;
#endif
    detail::blendRows(src, srcPitch, dst, dstPitch, w, h, lanes, wideRow, four,
                      detail::blendWholePixel);
}

}  // namespace engine::sdl
