#include "smoothscale.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#define SMOOTHSCALE_HAVE_SSE41 1
#define SMOOTHSCALE_SSE41 __attribute__((target("sse4.1")))
#endif

// Qt's smooth scaler (qimagescale.cpp, after Imlib2) in integer steps whose every rounding is
// kept, so that the pixels come out the same. A shrunk side adds the source pixels a target
// pixel covers, weighted in 1/16384; an enlarged one interpolates two in 1/256. Qt shrinks
// both ways pixel by pixel; here a source row is shrunk across once into sums and those are
// reused for every target row it reaches, which gives the same integers in fewer steps.

namespace {

constexpr int shrinkShift = 14;
constexpr int shrinkTotal = 1 << shrinkShift;
// Shrinking both ways, each row's sums lose four bits before the rows are weighted, so that
// the total of 8 + 14 + 14 - 4 bits fits in 32.
constexpr int rowSumShift = 4;
constexpr int bothShift = 2 * shrinkShift - rowSumShift;

// The byte of a pixel that an opaque result sets to 0xff: the top one of a native word.
constexpr int alphaByte = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? 3 : 0;

// The source pixels one target pixel takes along a side.
struct Span
{
    int first = 0; // the first source pixel
    // Enlarging: the weight of the pixel after first, 0 to 255 (first has the rest of 256).
    // Shrinking: the weight of first, then inner pixels of the side's innerWeight each, then
    // the next one's lastWeight (never 0); they add up to 1 << 14.
    int weight = 0;
    int inner = 0;
    int lastWeight = 0;
};

struct Side
{
    bool enlarges = false; // the target at least as long as the source, equal included
    int innerWeight = 0;   // shrinking: the weight of a source pixel inside a span
    std::vector<Span> spans;
};

// Positions step in 1/65536 of a source pixel by source / target, rounded down. Enlarging,
// target pixel centres fall on source ones (the first and last held at the edges); shrinking,
// a target pixel starts where the one before it ends.
Side sideOf(int source, int target)
{
    Side side;
    side.enlarges = target >= source;
    side.spans.resize(size_t(target));
    const int64_t step = (int64_t(source) << 16) / target;
    if (side.enlarges) {
        int64_t at = int64_t(0x8000) * source / target - 0x8000;
        for (Span &span : side.spans) {
            const int64_t pixel = at >> 16;
            span.first = int(std::max<int64_t>(pixel, 0));
            span.weight = pixel >= 0 && pixel < source - 1 ? int(at >> 8 & 0xff) : 0;
            at += step;
        }
        return side;
    }
    // Rounded up, so that no span reaches past the last source pixel.
    side.innerWeight = int(((int64_t(target) << shrinkShift) + source - 1) / source);
    int64_t at = 0;
    for (Span &span : side.spans) {
        span.first = int(at >> 16);
        span.weight = int((0x10000 - (at & 0xffff)) * side.innerWeight >> 16);
        const int rest = shrinkTotal - span.weight;
        span.inner = (rest - 1) / side.innerWeight;
        span.lastWeight = rest - span.inner * side.innerWeight;
        at += step;
    }
    return side;
}

struct Picture
{
    const uint8_t *bits;
    int width;
    qsizetype stride;

    const uint8_t *row(int y) const { return bits + qsizetype(y) * stride; }
};

struct Target
{
    uint8_t *bits;
    int width;
    qsizetype stride;

    uint8_t *row(int y) const { return bits + qsizetype(y) * stride; }
};

// Sums hold four 32-bit channels per pixel, in the pixel's byte order. A blend of two sums
// with weights of 256 fits in 8 + 14 + 8 bits.
inline uint8_t blendedByte(uint32_t a, uint32_t b, int weight)
{
    return uint8_t((a * uint32_t(256 - weight) + b * uint32_t(weight)) >> (8 + shrinkShift));
}

// The plain loops, byte by byte.
struct Portable
{
    // Each span of a source row added up across: 4 sums per target pixel, each up to
    // 255 << 14.
    static void shrinkRow(const uint8_t *row, const Side &across, uint32_t *sums)
    {
        for (const Span &span : across.spans) {
            const uint8_t *p = row + 4 * size_t(span.first);
            uint32_t inner[4] = {};
            for (int i = 1; i <= span.inner; ++i)
                for (int c = 0; c < 4; ++c)
                    inner[c] += p[4 * i + c];
            const uint8_t *last = p + 4 * size_t(span.inner + 1);
            for (int c = 0; c < 4; ++c)
                sums[c] = p[c] * uint32_t(span.weight) + inner[c] * uint32_t(across.innerWeight) +
                          last[c] * uint32_t(span.lastWeight);
            sums += 4;
        }
    }

    // The source rows of span (down) added up in each of width columns.
    static void columnSums(const uint8_t *top, qsizetype stride, int width, const Span &span, int innerWeight,
                           uint32_t *sums)
    {
        const size_t bytes = 4 * size_t(width);
        for (size_t i = 0; i < bytes; ++i)
            sums[i] = top[i] * uint32_t(span.weight);
        const uint8_t *p = top;
        for (int r = 0; r < span.inner; ++r) {
            p += stride;
            for (size_t i = 0; i < bytes; ++i)
                sums[i] += p[i] * uint32_t(innerWeight);
        }
        p += stride;
        for (size_t i = 0; i < bytes; ++i)
            sums[i] += p[i] * uint32_t(span.lastWeight);
    }

    static void addWeighted(const uint32_t *sums, int weight, size_t count, uint32_t *totals)
    {
        for (size_t i = 0; i < count; ++i)
            totals[i] += (sums[i] >> rowSumShift) * uint32_t(weight);
    }

    static void finishShrunk(const uint32_t *sums, int shift, int width, bool opaque, uint8_t *out)
    {
        for (size_t i = 0; i < 4 * size_t(width); ++i)
            out[i] = uint8_t(sums[i] >> shift);
        if (opaque)
            setOpaque(out, width);
    }

    // Target pixels between two rows of sums, weight of 256 towards the second.
    static void finishBetween(const uint32_t *first, const uint32_t *second, int weight, int width,
                              bool opaque, uint8_t *out)
    {
        for (size_t i = 0; i < 4 * size_t(width); ++i)
            out[i] = blendedByte(first[i], second[i], weight);
        if (opaque)
            setOpaque(out, width);
    }

    // Target pixels interpolated across from the sums of each source column.
    static void finishAcross(const uint32_t *sums, const Side &across, bool opaque, uint8_t *out)
    {
        uint8_t *p = out;
        for (const Span &span : across.spans) {
            const uint32_t *a = sums + 4 * size_t(span.first);
            for (int c = 0; c < 4; ++c)
                p[c] = span.weight ? blendedByte(a[c], a[c + 4], span.weight) : uint8_t(a[c] >> shrinkShift);
            p += 4;
        }
        if (opaque)
            setOpaque(out, int(across.spans.size()));
    }

    static void setOpaque(uint8_t *out, int width)
    {
        for (int x = 0; x < width; ++x)
            out[4 * x + alphaByte] = 0xff;
    }
};

// Enlarging both ways: the nearest two rows interpolated down, then the nearest two pixels of
// that across, each step rounded down to 8 bits (the order of Qt's SSE2 and NEON code). Two
// channels at a time in one word; few pictures are enlarged, so there is no vector variant.
inline uint32_t interpolated(uint32_t a, uint32_t b, uint32_t weight)
{
    const uint32_t evens = ((a & 0xff00ff) * (256 - weight) + (b & 0xff00ff) * weight) >> 8 & 0xff00ff;
    const uint32_t odds = ((a >> 8 & 0xff00ff) * (256 - weight) + (b >> 8 & 0xff00ff) * weight) & 0xff00ff00;
    return evens | odds;
}

inline uint32_t pixelAt(const uint8_t *p)
{
    uint32_t pixel;
    std::memcpy(&pixel, p, 4);
    return pixel;
}

// between holds the source width's pixels when weight is not 0.
void enlargeRow(const uint8_t *top, int weight, qsizetype stride, int width, const Side &across, bool opaque,
                uint32_t *between, uint8_t *out)
{
    if (weight) {
        for (int x = 0; x < width; ++x)
            between[x] = interpolated(pixelAt(top + 4 * x), pixelAt(top + stride + 4 * x), uint32_t(weight));
    } else {
        std::memcpy(between, top, 4 * size_t(width));
    }
    const uint32_t alpha = opaque ? 0xffu << (8 * alphaByte) : 0;
    for (const Span &span : across.spans) {
        const uint32_t *p = between + span.first;
        const uint32_t pixel = (span.weight ? interpolated(p[0], p[1], uint32_t(span.weight)) : p[0]) | alpha;
        std::memcpy(out, &pixel, 4);
        out += 4;
    }
}

#if SMOOTHSCALE_HAVE_SSE41
SMOOTHSCALE_SSE41 inline __m128i widened(const uint8_t *p)
{
    return _mm_cvtepu8_epi32(_mm_cvtsi32_si128(int(pixelAt(p))));
}

// The channels of count pixels added up.
SMOOTHSCALE_SSE41 inline __m128i pixelSum(const uint8_t *p, int count)
{
    const __m128i zero = _mm_setzero_si128();
    __m128i sum = zero;
    while (count >= 4) {
        // Four pixels add two values to each 16-bit lane: 128 rounds stay below 65536.
        const int rounds = std::min(count / 4, 128);
        __m128i lanes = zero;
        for (int i = 0; i < rounds; ++i, p += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
            lanes =
                _mm_add_epi16(lanes, _mm_add_epi16(_mm_unpacklo_epi8(v, zero), _mm_unpackhi_epi8(v, zero)));
        }
        sum = _mm_add_epi32(sum, _mm_add_epi32(_mm_cvtepu16_epi32(lanes), _mm_unpackhi_epi16(lanes, zero)));
        count -= 4 * rounds;
    }
    for (; count > 0; --count, p += 4)
        sum = _mm_add_epi32(sum, widened(p));
    return sum;
}

// Four pixels' sums (16 channels) to bytes.
SMOOTHSCALE_SSE41 inline __m128i packed(__m128i a, __m128i b, __m128i c, __m128i d)
{
    return _mm_packus_epi16(_mm_packus_epi32(a, b), _mm_packus_epi32(c, d));
}

SMOOTHSCALE_SSE41 inline void storePixel(uint8_t *out, __m128i sums, __m128i alpha)
{
    const __m128i words = _mm_packus_epi32(sums, sums);
    const __m128i bytes = _mm_or_si128(_mm_packus_epi16(words, words), alpha);
    const int pixel = _mm_cvtsi128_si32(bytes);
    std::memcpy(out, &pixel, 4);
}

SMOOTHSCALE_SSE41 inline __m128i blended(__m128i a, __m128i b, int weight)
{
    const __m128i sum = _mm_add_epi32(_mm_mullo_epi32(a, _mm_set1_epi32(256 - weight)),
                                      _mm_mullo_epi32(b, _mm_set1_epi32(weight)));
    return _mm_srli_epi32(sum, 8 + shrinkShift);
}

SMOOTHSCALE_SSE41 inline __m128i loaded(const uint32_t *p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
}

// The same steps four channels at a time (little-endian only, as x86 is).
struct Sse41
{
    SMOOTHSCALE_SSE41 static void shrinkRow(const uint8_t *row, const Side &across, uint32_t *sums)
    {
        const __m128i innerWeight = _mm_set1_epi32(across.innerWeight);
        for (const Span &span : across.spans) {
            const uint8_t *p = row + 4 * size_t(span.first);
            __m128i sum = _mm_mullo_epi32(widened(p), _mm_set1_epi32(span.weight));
            sum = _mm_add_epi32(sum, _mm_mullo_epi32(pixelSum(p + 4, span.inner), innerWeight));
            p += 4 * size_t(span.inner + 1);
            sum = _mm_add_epi32(sum, _mm_mullo_epi32(widened(p), _mm_set1_epi32(span.lastWeight)));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(sums), sum);
            sums += 4;
        }
    }

    SMOOTHSCALE_SSE41 static void columnSums(const uint8_t *top, qsizetype stride, int width,
                                             const Span &span, int innerWeight, uint32_t *sums)
    {
        const __m128i zero = _mm_setzero_si128();
        const __m128i first = _mm_set1_epi32(span.weight);
        const __m128i inner = _mm_set1_epi32(innerWeight);
        const __m128i last = _mm_set1_epi32(span.lastWeight);
        const size_t bytes = 4 * size_t(width);
        size_t i = 0;
        // Four pixels at a time, the inner rows added in 16-bit lanes, 256 rows at most.
        for (; i + 16 <= bytes; i += 16) {
            const uint8_t *p = top + i;
            __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
            __m128i s0 = _mm_mullo_epi32(_mm_cvtepu8_epi32(v), first);
            __m128i s1 = _mm_mullo_epi32(_mm_cvtepu8_epi32(_mm_srli_si128(v, 4)), first);
            __m128i s2 = _mm_mullo_epi32(_mm_cvtepu8_epi32(_mm_srli_si128(v, 8)), first);
            __m128i s3 = _mm_mullo_epi32(_mm_cvtepu8_epi32(_mm_srli_si128(v, 12)), first);
            for (int rows = span.inner; rows > 0;) {
                const int block = std::min(rows, 256);
                __m128i low = zero;
                __m128i high = zero;
                for (int r = 0; r < block; ++r) {
                    p += stride;
                    v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
                    low = _mm_add_epi16(low, _mm_unpacklo_epi8(v, zero));
                    high = _mm_add_epi16(high, _mm_unpackhi_epi8(v, zero));
                }
                s0 = _mm_add_epi32(s0, _mm_mullo_epi32(_mm_cvtepu16_epi32(low), inner));
                s1 = _mm_add_epi32(s1, _mm_mullo_epi32(_mm_unpackhi_epi16(low, zero), inner));
                s2 = _mm_add_epi32(s2, _mm_mullo_epi32(_mm_cvtepu16_epi32(high), inner));
                s3 = _mm_add_epi32(s3, _mm_mullo_epi32(_mm_unpackhi_epi16(high, zero), inner));
                rows -= block;
            }
            p += stride;
            v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
            s0 = _mm_add_epi32(s0, _mm_mullo_epi32(_mm_cvtepu8_epi32(v), last));
            s1 = _mm_add_epi32(s1, _mm_mullo_epi32(_mm_cvtepu8_epi32(_mm_srli_si128(v, 4)), last));
            s2 = _mm_add_epi32(s2, _mm_mullo_epi32(_mm_cvtepu8_epi32(_mm_srli_si128(v, 8)), last));
            s3 = _mm_add_epi32(s3, _mm_mullo_epi32(_mm_cvtepu8_epi32(_mm_srli_si128(v, 12)), last));
            __m128i *out = reinterpret_cast<__m128i *>(sums + i);
            _mm_storeu_si128(out, s0);
            _mm_storeu_si128(out + 1, s1);
            _mm_storeu_si128(out + 2, s2);
            _mm_storeu_si128(out + 3, s3);
        }
        for (; i < bytes; i += 4) {
            const uint8_t *p = top + i;
            __m128i sum = _mm_mullo_epi32(widened(p), first);
            __m128i innerSum = zero;
            for (int r = 0; r < span.inner; ++r) {
                p += stride;
                innerSum = _mm_add_epi32(innerSum, widened(p));
            }
            sum = _mm_add_epi32(sum, _mm_mullo_epi32(innerSum, inner));
            sum = _mm_add_epi32(sum, _mm_mullo_epi32(widened(p + stride), last));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(sums + i), sum);
        }
    }

    SMOOTHSCALE_SSE41 static void addWeighted(const uint32_t *sums, int weight, size_t count,
                                              uint32_t *totals)
    {
        const __m128i w = _mm_set1_epi32(weight);
        for (size_t i = 0; i < count; i += 4) {
            const __m128i add = _mm_mullo_epi32(_mm_srli_epi32(loaded(sums + i), rowSumShift), w);
            _mm_storeu_si128(reinterpret_cast<__m128i *>(totals + i), _mm_add_epi32(loaded(totals + i), add));
        }
    }

    SMOOTHSCALE_SSE41 static void finishShrunk(const uint32_t *sums, int shift, int width, bool opaque,
                                               uint8_t *out)
    {
        const __m128i alpha = _mm_set1_epi32(opaque ? int(0xff000000u) : 0);
        const __m128i count = _mm_cvtsi32_si128(shift);
        int x = 0;
        for (; x + 4 <= width; x += 4, sums += 16, out += 16) {
            const __m128i bytes =
                packed(_mm_srl_epi32(loaded(sums), count), _mm_srl_epi32(loaded(sums + 4), count),
                       _mm_srl_epi32(loaded(sums + 8), count), _mm_srl_epi32(loaded(sums + 12), count));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm_or_si128(bytes, alpha));
        }
        for (; x < width; ++x, sums += 4, out += 4)
            storePixel(out, _mm_srl_epi32(loaded(sums), count), alpha);
    }

    SMOOTHSCALE_SSE41 static void finishBetween(const uint32_t *first, const uint32_t *second, int weight,
                                                int width, bool opaque, uint8_t *out)
    {
        const __m128i alpha = _mm_set1_epi32(opaque ? int(0xff000000u) : 0);
        for (int x = 0; x < width; ++x, first += 4, second += 4, out += 4)
            storePixel(out, blended(loaded(first), loaded(second), weight), alpha);
    }

    SMOOTHSCALE_SSE41 static void finishAcross(const uint32_t *sums, const Side &across, bool opaque,
                                               uint8_t *out)
    {
        const __m128i alpha = _mm_set1_epi32(opaque ? int(0xff000000u) : 0);
        for (const Span &span : across.spans) {
            const uint32_t *a = sums + 4 * size_t(span.first);
            const __m128i pixel = span.weight ? blended(loaded(a), loaded(a + 4), span.weight)
                                              : _mm_srli_epi32(loaded(a), shrinkShift);
            storePixel(out, pixel, alpha);
            out += 4;
        }
    }
};
#endif

// Rows of the source shrunk across, the last two kept: neighbouring target rows share one.
template <typename Code> struct ShrunkRows
{
    ShrunkRows(const Picture &source, const Side &across)
        : source(source), across(across), width(4 * across.spans.size()), sums(2 * width)
    {}

    const uint32_t *row(int y)
    {
        for (int i = 0; i < 2; ++i)
            if (rows[i] == y) {
                newest = i;
                return sums.data() + i * width;
            }
        newest = 1 - newest;
        rows[newest] = y;
        uint32_t *out = sums.data() + newest * width;
        Code::shrinkRow(source.row(y), across, out);
        return out;
    }

    const Picture &source;
    const Side &across;
    const size_t width;
    std::vector<uint32_t> sums;
    int rows[2] = {-1, -1};
    int newest = 0;
};

// Throws std::bad_alloc when memory runs out.
template <typename Code>
void scaleRows(const Picture &source, const Target &target, const Side &across, const Side &down, bool opaque,
               int firstRow, int endRow)
{
    if (across.enlarges && down.enlarges) {
        std::vector<uint32_t> between(size_t(source.width));
        for (int y = firstRow; y < endRow; ++y) {
            const Span &span = down.spans[size_t(y)];
            enlargeRow(source.row(span.first), span.weight, source.stride, source.width, across, opaque,
                       between.data(), target.row(y));
        }
    } else if (down.enlarges) {
        ShrunkRows<Code> rows(source, across);
        for (int y = firstRow; y < endRow; ++y) {
            const Span &span = down.spans[size_t(y)];
            const uint32_t *first = rows.row(span.first);
            if (span.weight)
                Code::finishBetween(first, rows.row(span.first + 1), span.weight, target.width, opaque,
                                    target.row(y));
            else
                Code::finishShrunk(first, shrinkShift, target.width, opaque, target.row(y));
        }
    } else if (across.enlarges) {
        std::vector<uint32_t> sums(4 * size_t(source.width));
        for (int y = firstRow; y < endRow; ++y) {
            const Span &span = down.spans[size_t(y)];
            Code::columnSums(source.row(span.first), source.stride, source.width, span, down.innerWeight,
                             sums.data());
            Code::finishAcross(sums.data(), across, opaque, target.row(y));
        }
    } else {
        ShrunkRows<Code> rows(source, across);
        std::vector<uint32_t> totals(rows.width);
        for (int y = firstRow; y < endRow; ++y) {
            const Span &span = down.spans[size_t(y)];
            std::fill(totals.begin(), totals.end(), 0);
            int r = span.first;
            // A first row of weight 0 is not worth shrinking.
            if (span.weight)
                Code::addWeighted(rows.row(r), span.weight, totals.size(), totals.data());
            for (int i = 0; i < span.inner; ++i)
                Code::addWeighted(rows.row(++r), down.innerWeight, totals.size(), totals.data());
            Code::addWeighted(rows.row(++r), span.lastWeight, totals.size(), totals.data());
            Code::finishShrunk(totals.data(), bothShift, target.width, opaque, target.row(y));
        }
    }
}

} // namespace

bool smoothScale32(const uint8_t *source, int sourceWidth, int sourceHeight, qsizetype sourceStride,
                   uint8_t *target, int targetWidth, int targetHeight, qsizetype targetStride,
                   SmoothScaleAlpha alpha, int firstRow, int endRow, SmoothScaleCode code)
{
    if (!source || !target || sourceWidth <= 0 || sourceHeight <= 0 || targetWidth <= 0 ||
        targetHeight <= 0 || sourceStride / 4 < sourceWidth || targetStride / 4 < targetWidth)
        return false;
    firstRow = std::clamp(firstRow, 0, targetHeight);
    endRow = std::clamp(endRow, firstRow, targetHeight);
    if (firstRow == endRow)
        return true;
    const Picture from{source, sourceWidth, sourceStride};
    const Target to{target, targetWidth, targetStride};
    const bool opaque = alpha == SmoothScaleAlpha::Opaque;
    try {
        const Side across = sideOf(sourceWidth, targetWidth);
        const Side down = sideOf(sourceHeight, targetHeight);
#if SMOOTHSCALE_HAVE_SSE41
        if (code == SmoothScaleCode::Fastest && __builtin_cpu_supports("sse4.1")) {
            scaleRows<Sse41>(from, to, across, down, opaque, firstRow, endRow);
            return true;
        }
#else
        Q_UNUSED(code);
#endif
        scaleRows<Portable>(from, to, across, down, opaque, firstRow, endRow);
        return true;
    } catch (const std::bad_alloc &) {
        return false;
    }
}
