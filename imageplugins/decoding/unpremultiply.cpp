#include "unpremultiply.h"

#include <algorithm>
#include <cstring>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#define UNPREMULTIPLY_HAVE_SSE41 1
#define UNPREMULTIPLY_SSE41 __attribute__((target("sse4.1")))
#endif

// colour * 255 / alpha rounded half up is (510 colour + alpha) / (2 alpha) rounded down, for
// alpha of 8 bits or 16; with colour at most alpha it is at most 255.

namespace {

inline uint32_t plainLevel(uint32_t colour, uint32_t alpha)
{
    colour = std::min(colour, alpha);
    return (510 * colour + alpha) / (2 * alpha);
}

inline uint32_t pixelOf(uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha)
{
    const uint8_t bytes[4] = {uint8_t(red), uint8_t(green), uint8_t(blue), uint8_t(alpha)};
    uint32_t pixel;
    std::memcpy(&pixel, bytes, 4);
    return pixel;
}

uint32_t plainArgb32(uint32_t pixel)
{
    const uint32_t alpha = pixel >> 24;
    if (alpha == 0)
        return 0;
    return pixelOf(plainLevel(pixel >> 16 & 0xff, alpha), plainLevel(pixel >> 8 & 0xff, alpha),
                   plainLevel(pixel & 0xff, alpha), alpha);
}

uint32_t plainRgba64(const uint16_t *pixel)
{
    const uint32_t alpha = pixel[3];
    if (alpha == 0)
        return 0;
    return pixelOf(plainLevel(pixel[0], alpha), plainLevel(pixel[1], alpha), plainLevel(pixel[2], alpha),
                   (2 * alpha + 257) / 514);
}

#if UNPREMULTIPLY_HAVE_SSE41
// n / d rounded down in each lane, for n below 2^26 and d below 2^18, where inverse holds 1 / d
// in single precision: the estimate from it is off by one at most, which the products in
// integers put right, so that each lane is the exact quotient, as plainLevel's.
UNPREMULTIPLY_SSE41 inline __m128i quotient(__m128i n, __m128i d, __m128 inverse)
{
    const __m128i q = _mm_cvttps_epi32(_mm_mul_ps(_mm_cvtepi32_ps(n), inverse));
    const __m128i product = _mm_mullo_epi32(q, d);
    const __m128i over = _mm_cmpgt_epi32(product, n);
    const __m128i under = _mm_cmpgt_epi32(n, _mm_sub_epi32(_mm_add_epi32(product, d), _mm_set1_epi32(1)));
    // The masks are -1 where they hold.
    return _mm_sub_epi32(_mm_add_epi32(q, over), under);
}

// 1 / d in each lane, 1 where d is 0 (a transparent pixel, whose levels are dropped).
UNPREMULTIPLY_SSE41 inline __m128 inverseOf(__m128i d)
{
    return _mm_div_ps(_mm_set1_ps(1.0f), _mm_cvtepi32_ps(_mm_max_epi32(d, _mm_set1_epi32(1))));
}

// The plain levels of one channel of four pixels.
UNPREMULTIPLY_SSE41 inline __m128i plainLevels(__m128i colour, __m128i alpha, __m128i twice, __m128 inverse)
{
    // 510 c as 512 c - 2 c.
    const __m128i c = _mm_min_epi32(colour, alpha);
    const __m128i n = _mm_add_epi32(_mm_sub_epi32(_mm_slli_epi32(c, 9), _mm_slli_epi32(c, 1)), alpha);
    return quotient(n, twice, inverse);
}

// Four pixels from their levels, each below 256; transparent ones zero.
UNPREMULTIPLY_SSE41 inline __m128i pixelsOf(__m128i red, __m128i green, __m128i blue, __m128i alpha8,
                                            __m128i alpha)
{
    const __m128i pixels = _mm_or_si128(_mm_or_si128(red, _mm_slli_epi32(green, 8)),
                                        _mm_or_si128(_mm_slli_epi32(blue, 16), _mm_slli_epi32(alpha8, 24)));
    return _mm_andnot_si128(_mm_cmpeq_epi32(alpha, _mm_setzero_si128()), pixels);
}

UNPREMULTIPLY_SSE41 void plainArgb32Sse41(const uint8_t *in, uint8_t *out, qsizetype count)
{
    const __m128i byte = _mm_set1_epi32(0xff);
    qsizetype i = 0;
    for (; i + 4 <= count; i += 4, in += 16, out += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in));
        const __m128i alpha = _mm_srli_epi32(v, 24);
        const __m128i twice = _mm_add_epi32(alpha, alpha);
        const __m128 inverse = inverseOf(twice);
        const __m128i red = plainLevels(_mm_and_si128(_mm_srli_epi32(v, 16), byte), alpha, twice, inverse);
        const __m128i green = plainLevels(_mm_and_si128(_mm_srli_epi32(v, 8), byte), alpha, twice, inverse);
        const __m128i blue = plainLevels(_mm_and_si128(v, byte), alpha, twice, inverse);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out), pixelsOf(red, green, blue, alpha, alpha));
    }
    for (; i < count; ++i, in += 4, out += 4) {
        uint32_t pixel;
        std::memcpy(&pixel, in, 4);
        pixel = plainArgb32(pixel);
        std::memcpy(out, &pixel, 4);
    }
}

UNPREMULTIPLY_SSE41 void plainRgba64Sse41(const uint16_t *in, uint8_t *out, qsizetype count)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128 inverse257 = _mm_set1_ps(1.0f / 514);
    qsizetype i = 0;
    for (; i + 4 <= count; i += 4, in += 16, out += 16) {
        // R0 G0 B0 A0 R1 G1 B1 A1 and the next two, as R0..R3 G0..G3 and B0..B3 A0..A3.
        const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in));
        const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + 8));
        const __m128i low = _mm_unpacklo_epi16(first, second);
        const __m128i high = _mm_unpackhi_epi16(first, second);
        const __m128i redGreen = _mm_unpacklo_epi16(low, high);
        const __m128i blueAlpha = _mm_unpackhi_epi16(low, high);
        const __m128i alpha = _mm_unpackhi_epi16(blueAlpha, zero);
        const __m128i twice = _mm_add_epi32(alpha, alpha);
        const __m128 inverse = inverseOf(twice);
        const __m128i red = plainLevels(_mm_cvtepu16_epi32(redGreen), alpha, twice, inverse);
        const __m128i green = plainLevels(_mm_unpackhi_epi16(redGreen, zero), alpha, twice, inverse);
        const __m128i blue = plainLevels(_mm_cvtepu16_epi32(blueAlpha), alpha, twice, inverse);
        const __m128i alpha8 =
            quotient(_mm_add_epi32(twice, _mm_set1_epi32(257)), _mm_set1_epi32(514), inverse257);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out), pixelsOf(red, green, blue, alpha8, alpha));
    }
    for (; i < count; ++i, in += 4, out += 4) {
        const uint32_t pixel = plainRgba64(in);
        std::memcpy(out, &pixel, 4);
    }
}

bool hasSse41()
{
    static const bool has = __builtin_cpu_supports("sse4.1");
    return has;
}
#endif

} // namespace

void unpremultiplyArgb32(const uint8_t *in, uint8_t *out, qsizetype count, UnpremultiplyCode code)
{
#if UNPREMULTIPLY_HAVE_SSE41
    if (code == UnpremultiplyCode::Fastest && hasSse41()) {
        plainArgb32Sse41(in, out, count);
        return;
    }
#else
    Q_UNUSED(code);
#endif
    for (qsizetype i = 0; i < count; ++i, in += 4, out += 4) {
        uint32_t pixel;
        std::memcpy(&pixel, in, 4);
        pixel = plainArgb32(pixel);
        std::memcpy(out, &pixel, 4);
    }
}

void unpremultiplyRgba64(const uint16_t *in, uint8_t *out, qsizetype count, UnpremultiplyCode code)
{
#if UNPREMULTIPLY_HAVE_SSE41
    if (code == UnpremultiplyCode::Fastest && hasSse41()) {
        plainRgba64Sse41(in, out, count);
        return;
    }
#else
    Q_UNUSED(code);
#endif
    for (qsizetype i = 0; i < count; ++i, in += 4, out += 4) {
        const uint32_t pixel = plainRgba64(in);
        std::memcpy(out, &pixel, 4);
    }
}
