/*
 * Rates how well each open window of the work luma matches a dark spot with a brighter surround.
 * For every window size a template is prepared once, then the plane is processed in overlapping
 * row strips, whose summed-area tables make a window's cost independent of its area. The mask is
 * input and output at once: a centre that fails at one size is closed for the later sizes, so the
 * order of sizes affects the result. The score plane keeps the highest score a centre reached
 * while it was open.
 */
#include "fb_blemish_score.h"

#include "fb_image.h"
#include "fb_plane.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// Each row is indexed by ring, the Chebyshev distance from the centre, so the template consists of
// square rings and can be summed from nested boxes.
constexpr int kRow7[] = {0, 45, 56, 56};
constexpr int kRow11[] = {0, 11, 26, 30, 30, 30};
constexpr int kRow15[] = {0, 4, 13, 21, 24, 24, 24, 24};
constexpr int kRow21[] = {0, 5, 16, 28, 38, 43, 43, 43, 43, 43, 43};

constexpr int64_t kStripBudget = 2097152;
constexpr int64_t kStripReserve = 102400;

struct FreeWith
{
    void *mem;
    void operator()(void *p) const { fb_mem_free(mem, p); }
};
template <typename T> using Block = std::unique_ptr<T, FreeWith>;

template <typename T> Block<T> allocate(void *mem, int64_t count)
{
    // The byte count is formed in 64 bits, and a count that is zero or too large for the
    // allocator's int gives a null block, which the caller must test.
    const int64_t bytes = count * int64_t(sizeof(T));
    T *p = bytes > 0 && bytes <= INT32_MAX ? static_cast<T *>(fb_mem_alloc(mem, int(bytes))) : nullptr;
    return Block<T>(p, FreeWith{mem});
}

// One template side: its steps towards the centre and normalisation terms.
struct Template
{
    int side = 0;
    int half = 0;
    int border = 0;        // value at the window's edge
    int mean256 = 0;       // 256 × mean
    int kv = 0;
    int steps[32] = {0};   // t(r) - t(r + 1), r = 0 .. half - 1
    int64_t reciprocal = 0; // 2^20 / side
};

Template makeTemplate(int side)
{
    Template t;
    t.side = side;
    t.half = side / 2;
    t.border = fb_spot_template_value(side, t.half);
    t.mean256 = int(256 * int64_t(fb_spot_template(side, nullptr)) / (int64_t(side) * side));
    t.kv = fb_spot_template_kv(side);
    // Adding the steps from ring r outwards to the border value restores t(r). Side 7 has border
    // 56 and steps -45, -11 and 0: the centre is 56 - 45 - 11 = 0.
    for (int r = 0; r < t.half && r < 32; ++r)
        t.steps[r] = fb_spot_template_value(side, r) - fb_spot_template_value(side, r + 1);
    // The extra 15 stops exact quotients from falling one short. For side 7 the factor is 149798
    // and a sum of 4900 gives 700; with 149796 it would give 699.
    t.reciprocal = ((int64_t(1) << 20) + 15) / side;
    return t;
}

// Window sums from a table kept modulo 2^16, read as signed 16-bit values.
inline int boxSum16(const int16_t *sums, int stride, int x0, int y0, int x1, int y1)
{
    // Wrapped table entries cancel in the subtraction, so only the window's own sum has to fit a
    // signed 16-bit value.
    const uint16_t v = uint16_t(uint16_t(sums[ptrdiff_t(y1) * stride + x1]) - uint16_t(sums[ptrdiff_t(y0) * stride + x1]) -
                                uint16_t(sums[ptrdiff_t(y1) * stride + x0]) + uint16_t(sums[ptrdiff_t(y0) * stride + x0]));
    return int16_t(v);
}

inline int64_t boxSum32(const int32_t *sums, int stride, int x0, int y0, int x1, int y1)
{
    const uint32_t v = uint32_t(sums[ptrdiff_t(y1) * stride + x1]) - uint32_t(sums[ptrdiff_t(y0) * stride + x1]) -
                       uint32_t(sums[ptrdiff_t(y1) * stride + x0]) + uint32_t(sums[ptrdiff_t(y0) * stride + x0]);
    return int64_t(v);
}

// Score of the window with top-left (x, y) in table coordinates; -1 when skipped.
int windowScore(const Template &t, const int16_t *sums, const int32_t *squares, int stride, int x, int y)
{
    const int n = t.side;
    const int64_t S = boxSum16(sums, stride, x, y, x + n, y + n);
    const int64_t Q = boxSum32(squares, stride, x, y, x + n, y + n);
    // This is S / side, not the pixel mean. Its square is S² / side², so V is the sum of squared
    // deviations: S = 4900 and Q = 490000 on side 7 give 490000 - 700² = 0, and the flat window is
    // skipped.
    const int64_t mean = (S * t.reciprocal) >> 20;
    const int64_t V = Q - mean * mean;
    if (V <= 0)
        return -1;
    const int64_t kv = t.kv;
    // Each branch forms about V × kv / 256; they differ in which factor loses its low bits.
    int64_t D;
    if (V > 65536)
        D = V / 256 * kv;
    else if (kv > 65536)
        D = V * (kv >> 8);
    else if (V == 65536 || kv == 65536)
        return -1;
    else
        D = (V * kv) >> 8;
    if (D <= 0 || D > UINT32_MAX)
        return -1;
    const int cx = x + t.half, cy = y + t.half;
    // R is the sum of (template - template mean) × pixel. The first term covers the border value
    // minus the mean over the whole window, and the loop adds each inner box times its step. A
    // dark centre makes R positive.
    int64_t R = (S * (256 * int64_t(t.border) - t.mean256)) >> 8;
    for (int r = t.half - 1; r >= 0; --r) {
        if (t.steps[r] == 0)
            continue;
        R += int64_t(t.steps[r]) * boxSum16(sums, stride, cx - r, cy - r, cx + r + 1, cy + r + 1);
    }
    // The square is kept modulo 2^32.
    const uint32_t r2 = uint32_t(R) * uint32_t(R);
    // R² / (V × kv) is ρ², and D already holds the division by 256, so the quotient is 256 × ρ²
    // and half of it 128 × ρ². With ρ² = 0.5 the score is 192 or 64, depending on the sign of R.
    const int64_t s = int64_t(r2 / uint32_t(D)) >> 1;
    const int64_t score = R >= 1 ? 128 + s : 128 - s;
    return int(std::clamp<int64_t>(score, 0, 255));
}

} // namespace

int fb_spot_template_value(int side, int d)
{
    const int *row = kRow7;
    int length = 4;
    switch (side) {
    case 11:
        row = kRow11;
        length = 6;
        break;
    case 15:
        row = kRow15;
        length = 8;
        break;
    case 21:
        row = kRow21;
        length = 11;
        break;
    default:
        break;
    }
    return row[std::clamp(d, 0, length - 1)];
}

int fb_spot_template(int side, int32_t *values)
{
    if (side < 1)
        return 0;
    const int half = side / 2;
    int sum = 0;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const int v = fb_spot_template_value(side, std::max(std::abs(x - half), std::abs(y - half)));
            if (values)
                values[y * side + x] = v;
            sum += v;
        }
    return sum;
}

int fb_spot_template_kv(int side)
{
    if (side < 1)
        return 0;
    const int half = side / 2;
    // The mean is kept in sixteenths to match 16 × k, and the final shift by 8 removes the squared
    // factor. Side 7 has sum 2600, mean16 848 and a result of 3681.
    const int mean16 = int(256 * int64_t(fb_spot_template(side, nullptr)) / (int64_t(side) * side)) >> 4;
    int64_t sum = 0;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const int k = fb_spot_template_value(side, std::max(std::abs(x - half), std::abs(y - half)));
            const int64_t d = 16 * k - mean16;
            sum += d * d;
        }
    return int(sum >> 8);
}

int fb_spot_strips(int width, int height)
{
    // A table row has width + 1 entries, rounded up here to a multiple of 4, and 6 is the 2 + 4
    // bytes of both tables. An 800 × 800 plane needs 3961600 bytes in one strip and 2032000 by the
    // halved count, so it gets 2 strips.
    const int64_t pw = (int64_t(width) + 4) & ~int64_t(3);
    if (6 * int64_t(height) * pw + kStripReserve <= kStripBudget)
        return 1;
    int t = 2;
    while (6 * int64_t(height) * (pw / t) + kStripReserve > kStripBudget)
        t *= 2;
    return t;
}

int fb_spot_score(void *mem, const uint8_t *luma, int lumaPitch, int width, int height, uint8_t *strong,
                  int strongPitch, uint8_t *score, int scorePitch, int first, int limit, int step)
{
    if (!luma || !strong || !score)
        return FB_ERR_NULL;
    if (width < 1 || height < 1)
        return FB_OK;
    for (int y = 0; y < height; ++y)
        std::memset(score + ptrdiff_t(y) * scorePitch, 0, size_t(width));
    if (step < 1)
        step = 1;

    const int strips = fb_spot_strips(width, height);
    const int stripRows = height / strips;
    if (stripRows < 1)
        return FB_OK;
    const int stride = width + 1;
    // The tables have one more row and column than the pixels they cover, and 11 rows of overlap
    // with the next strip.
    const int tableRows = std::min(stripRows + 11, height) + 1;
    Block<int16_t> sums = allocate<int16_t>(mem, int64_t(stride) * tableRows);
    Block<int32_t> squares = allocate<int32_t>(mem, int64_t(stride) * tableRows);
    if (!sums || !squares)
        return FB_ERR_MEMORY;

    for (int w = first; w < limit; w += step) {
        // Parameters 12, 17, 24 and 34 give sides 7, 11, 15 and 21, the sides with a template row
        // of their own.
        const int side = (w * 3 / 10) * 2 + 1;
        // A side of 63 has half 31, which still fits the 32 steps of the template.
        if (side < 1 || side > 63)
            continue;
        const Template t = makeTemplate(side);
        for (int k = 0; k < strips; ++k) {
            const int top = k * stripRows;
            // The overlap lets windows run on into the next strip: at side 11 they start on every
            // row of this one. A centre met again in the next strip is harmless, as the mask and
            // the maximum do not change.
            const int rows = k + 1 < strips ? std::min(stripRows + 11, height - top) : stripRows;
            fb_integral_image16(luma + ptrdiff_t(top) * lumaPitch, lumaPitch, FB_SAMPLE_U8, sums.get(), squares.get(),
                                stride, width, rows);
            for (int y = 0; y < rows - side; ++y) {
                const int cy = top + y + t.half;
                uint8_t *maskRow = strong + ptrdiff_t(cy) * strongPitch;
                uint8_t *scoreRow = score + ptrdiff_t(cy) * scorePitch;
                for (int x = 0; x < width - side; ++x) {
                    const int cx = x + t.half;
                    if (maskRow[cx] != 0)
                        continue;
                    const int v = windowScore(t, sums.get(), squares.get(), stride, x, y);
                    if (v < 0)
                        continue;
                    // Closing a centre does not clear its score, so one given by an earlier size
                    // remains.
                    if (v <= 128)
                        maskRow[cx] = 255;
                    else if (v > scoreRow[cx])
                        scoreRow[cx] = uint8_t(v);
                }
            }
        }
    }
    return FB_OK;
}
