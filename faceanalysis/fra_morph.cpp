/*
 * Cleans up and measures 8-bit masks in which 255 marks a set pixel: closing, erosion, smoothing
 * with thresholds, removal of short runs, bounds, centroid, signed distance and boundary bands,
 * plus line and rectangle helpers. Filters that look at neighbours read from a copy, a second
 * buffer or finished sums, so that a pixel already rewritten cannot influence the next one. Rows
 * are reached through the pitch, which is a byte count and may exceed the width. Nothing is kept
 * between calls, and failures come back as status codes, except in the line and rectangle helpers,
 * which simply return on null.
 */
#include "fra_morph.h"

#include <cstdlib>
#include <cstring>

namespace {

// Stands for "no distance yet". It is far enough below the int32 maximum that adding 1 or negating
// it cannot overflow.
const int32_t kFar = 1 << 30;

// y is 64-bit so that the product with the pitch does not overflow on large images.
uint8_t *row8(const fra_image *img, int64_t y)
{
    return img->data + y * img->pitch;
}

uint8_t *rowMask(const fra_mask *m, int64_t y)
{
    return m->data + y * m->pitch;
}

// A plain byte buffer from malloc, released with its owner.
struct Buffer
{
    uint8_t *data = nullptr;
    // A request for zero bytes is raised to one, so a null data pointer means that the allocation
    // failed and nothing else. Copying is deleted because two owners would free the same block.
    explicit Buffer(size_t bytes, bool cleared) : data(static_cast<uint8_t *>(cleared ? std::calloc(bytes ? bytes : 1, 1) : std::malloc(bytes ? bytes : 1))) {}
    ~Buffer() { std::free(data); }
    Buffer(const Buffer &) = delete;
    Buffer &operator=(const Buffer &) = delete;
};

// The memory comes straight from malloc: no constructors run and the contents are undefined, so T
// must be a plain type and each element written before it is read.
template <typename T> struct Array
{
    T *data = nullptr;
    explicit Array(size_t n) : data(static_cast<T *>(std::malloc(sizeof(T) * (n ? n : 1)))) {}
    ~Array() { std::free(data); }
    Array(const Array &) = delete;
    Array &operator=(const Array &) = delete;
};

int minOf(int a, int b)
{
    return a < b ? a : b;
}

int maxOf(int a, int b)
{
    return a > b ? a : b;
}

// Runs of 255 along a line of n pixels at stride `step`. cut(start, end) decides for
// a complete run [start, end).
template <typename Cut> void cutLine(uint8_t *p, int n, int64_t step, Cut cut)
{
    // -1 means that no run is open. A run that reaches the end of the line is never closed, so cut
    // is not asked about it and it stays.
    int start = -1;
    for (int i = 0; i < n; ++i) {
        const bool on = p[i * step] == 255;
        if (on && start < 0)
            start = i;
        if (!on && start >= 0) {
            if (cut(start, i))
                for (int k = start; k < i; ++k)
                    p[k * step] = 0;
            start = -1;
        }
    }
}

// Cross of arm r around (x, y) in a plane, min or max.
template <bool Max> uint8_t crossExtreme(const uint8_t *data, int64_t pitch, int x, int y, int r)
{
    // Nothing is bounds-checked here: x and y must lie at least r away from each edge of the
    // plane.
    uint8_t v = data[y * pitch + x];
    for (int k = -r; k <= r; ++k) {
        const uint8_t a = data[(y + k) * pitch + x];
        const uint8_t b = data[y * pitch + x + k];
        if (Max) {
            v = a > v ? a : v;
            v = b > v ? b : v;
        } else {
            v = a < v ? a : v;
            v = b < v ? b : v;
        }
    }
    return v;
}

void markCross(fra_mask *dst, int x, int y, int r, uint8_t mark)
{
    // Writes without bounds checks, like crossExtreme; the callers keep the centre r pixels inside
    // the mask.
    for (int k = -r; k <= r; ++k) {
        rowMask(dst, y + k)[x] = mark;
        rowMask(dst, y)[x + k] = mark;
    }
}

bool isBorder(const fra_mask *src, int x, int y, uint8_t value)
{
    const uint8_t *row = rowMask(src, y);
    if (row[x] != value)
        return false;
    // Only the four direct neighbours count, so a pixel that touches another value just diagonally
    // is no border. All four must exist, which r > 0 in the callers' loops ensures.
    return rowMask(src, y - 1)[x] != value || rowMask(src, y + 1)[x] != value || row[x - 1] != value ||
           row[x + 1] != value;
}

bool bandSizes(const fra_mask *src, const fra_mask *dst, int r)
{
    if (src->width != dst->width || src->height != dst->height)
        return false;
    // Guarantees at least one pixel whose cross of arm r fits inside the mask. With width 7, r = 2
    // passes (5 < 7) and r = 3 does not. The sum is 64-bit so that a huge r cannot wrap.
    return r > 0 && 2 * static_cast<int64_t>(r) + 1 < src->width && 2 * static_cast<int64_t>(r) + 1 < src->height;
}

} // namespace

extern "C" {

int fra_mask_close(void * /*mem*/, fra_image *mask, int r)
{
    if (!mask || !mask->data)
        return FRA_E_NULL;
    if (r <= 0 || mask->width < 1 || mask->height < 1)
        return FRA_OK;
    const int w = mask->width;
    const int h = mask->height;
    // The margin of r zeros keeps the mask from growing onto the image edge. With r = 1 and a lone
    // pixel at x = 1, dilation covers 0..2; erosion at x = 0 then sees the zero at -1 and clears
    // it again. Without the margin that pixel would remain set.
    const int pw = w + 2 * r;
    const int ph = h + 2 * r;
    const size_t bytes = static_cast<size_t>(pw) * ph;
    Buffer padded(bytes, true);
    Buffer dilated(bytes, true);
    if (!padded.data || !dilated.data)
        return FRA_E_NOMEM;
    for (int y = 0; y < h; ++y)
        std::memcpy(padded.data + static_cast<size_t>(y + r) * pw + r, row8(mask, y), w);
    for (int y = 0; y < ph; ++y) {
        const int y0 = maxOf(0, y - r), y1 = minOf(ph - 1, y + r);
        for (int x = 0; x < pw; ++x) {
            const int x0 = maxOf(0, x - r), x1 = minOf(pw - 1, x + r);
            // Maximum over the square window. 255 cannot be exceeded, so both loops stop there;
            // the inner break leaves the row and the outer condition ends the window.
            uint8_t v = 0;
            for (int yy = y0; yy <= y1 && v != 255; ++yy)
                for (int xx = x0; xx <= x1; ++xx) {
                    const uint8_t s = padded.data[static_cast<size_t>(yy) * pw + xx];
                    if (s > v) {
                        v = s;
                        if (v == 255)
                            break;
                    }
                }
            dilated.data[static_cast<size_t>(y) * pw + x] = v;
        }
    }
    for (int y = 0; y < ph; ++y) {
        const int y0 = maxOf(0, y - r), y1 = minOf(ph - 1, y + r);
        for (int x = 0; x < pw; ++x) {
            const int x0 = maxOf(0, x - r), x1 = minOf(pw - 1, x + r);
            // Minimum over the same window, written back into padded, whose source pixels are no
            // longer needed. Together the two passes fill gaps of up to 2r pixels: with r = 1,
            // pixels at 0 and 3 of a row are joined, while pixels at 0 and 4 stay apart.
            uint8_t v = 255;
            for (int yy = y0; yy <= y1 && v != 0; ++yy)
                for (int xx = x0; xx <= x1; ++xx) {
                    const uint8_t s = dilated.data[static_cast<size_t>(yy) * pw + xx];
                    if (s < v) {
                        v = s;
                        if (v == 0)
                            break;
                    }
                }
            padded.data[static_cast<size_t>(y) * pw + x] = v;
        }
    }
    for (int y = 0; y < h; ++y)
        std::memcpy(row8(mask, y), padded.data + static_cast<size_t>(y + r) * pw + r, w);
    return FRA_OK;
}

int fra_mask_close_cross(void *mem, fra_mask *mask, int r)
{
    if (!mask || !mask->data)
        return FRA_E_ARG;
    if (r <= 0)
        return FRA_OK;
    fra_mask copy{};
    int status = fra_mask_create(mem, &copy, mask->width, mask->height);
    // A size that fra_mask_create rejects as an argument error counts as nothing to close, so the
    // mask is left alone and the call succeeds.
    if (status != FRA_OK)
        return status == FRA_E_ARG ? FRA_OK : status;
    // The loops write only pixels at least r from the edge. Filling the copy first lets the outer
    // band survive when the whole copy is written back.
    fra_mask_copy(mask, &copy);
    const int w = mask->width;
    const int h = mask->height;
    // Pass 0 takes the maximum and pass 1 the minimum. The copy goes back into the mask between
    // them, so the second pass reads only finished results of the first.
    for (int pass = 0; pass < 2; ++pass) {
        for (int y = r; y < h - r; ++y)
            for (int x = r; x < w - r; ++x)
                rowMask(&copy, y)[x] = pass == 0 ? crossExtreme<true>(mask->data, mask->pitch, x, y, r)
                                                 : crossExtreme<false>(mask->data, mask->pitch, x, y, r);
        fra_mask_copy(&copy, mask);
    }
    fra_mask_free(mem, &copy);
    return FRA_OK;
}

int fra_mask_erode(void * /*mem*/, fra_image *mask, int r)
{
    if (!mask || !mask->data)
        return FRA_E_NULL;
    if (r <= 0 || mask->width < 1 || mask->height < 1)
        return FRA_OK;
    const int w = mask->width;
    const int h = mask->height;
    Buffer copy(static_cast<size_t>(w) * h, false);
    if (!copy.data)
        return FRA_E_NOMEM;
    // Eroding in place would let a lowered pixel pull down its neighbours further along the scan.
    // Pixels closer than r to an edge have no complete cross and keep their value.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            copy.data[static_cast<size_t>(y) * w + x] = (y >= r && y < h - r && x >= r && x < w - r)
                                                            ? crossExtreme<false>(mask->data, mask->pitch, x, y, r)
                                                            : row8(mask, y)[x];
    for (int y = 0; y < h; ++y)
        std::memcpy(row8(mask, y), copy.data + static_cast<size_t>(y) * w, w);
    return FRA_OK;
}

int fra_box_smooth(void * /*mem*/, fra_image *img, int r)
{
    if (!img || !img->data)
        return FRA_E_ARG;
    if (r < 0 || img->width < 1 || img->height < 1)
        return FRA_OK;
    const int w = img->width;
    const int h = img->height;
    // Sums can pass 32 bits on large images: 64-bit entries.
    Array<int64_t> sums(static_cast<size_t>(w) * h);
    if (!sums.data)
        return FRA_E_NOMEM;
    int64_t *I = sums.data;
    // Builds a summed-area table: each entry holds the sum of the rectangle from the top left
    // corner to that pixel. Only the first channel of each pixel is read, and later written.
    for (int y = 0; y < h; ++y) {
        int64_t rowSum = 0;
        const uint8_t *p = row8(img, y);
        for (int x = 0; x < w; ++x) {
            rowSum += p[static_cast<int64_t>(x) * img->channels];
            I[static_cast<size_t>(y) * w + x] = rowSum + (y > 0 ? I[static_cast<size_t>(y - 1) * w + x] : 0);
        }
    }
    // At x = r or y = r the box sum asks for column or row -1, which counts as an empty sum.
    const auto at = [&](int x, int y) -> int64_t { return x < 0 || y < 0 ? 0 : I[static_cast<size_t>(y) * w + x]; };
    const int64_t side = 2 * static_cast<int64_t>(r) + 1;
    // The mean is a 16.16 fixed-point product, and both the factor and the final shift round down.
    // For r = 1, k = 65536 / 9 = 7281, so a box full of 255 gives 7281 * 2295 >> 16 = 254.
    const int64_t k = 65536 / (side * side);
    for (int y = r; y < h - r; ++y) {
        uint8_t *p = row8(img, y);
        for (int x = r; x < w - r; ++x) {
            // Four table reads give the box sum whatever the radius. Since the table is complete
            // by now, the image can be overwritten in place. The outer band of r pixels is not
            // smoothed.
            const int64_t s = at(x + r, y + r) - at(x - r - 1, y + r) - at(x + r, y - r - 1) + at(x - r - 1, y - r - 1);
            p[static_cast<int64_t>(x) * img->channels] = static_cast<uint8_t>((k * s) >> 16);
        }
    }
    return FRA_OK;
}

int fra_mask_hysteresis(void *mem, fra_image *mask, int r, int passes, int low, int high)
{
    if (!mask || !mask->data)
        return FRA_E_NULL;
    for (int pass = 0; pass < passes; ++pass) {
        // A fresh copy for each pass makes the smoothing see the decisions of the pass before, so
        // set areas can grow or shrink step by step.
        fra_image *work = fra_image_clone(mem, mask);
        if (!work)
            return FRA_E_NOMEM;
        fra_box_smooth(mem, work, r);
        for (int y = 0; y < mask->height; ++y) {
            uint8_t *m = row8(mask, y);
            const uint8_t *s = row8(work, y);
            for (int x = 0; x < mask->width; ++x) {
                // Smoothed values from low to high, both included, leave the pixel as it was. With
                // low = 100 and high = 150, a smoothed 120 keeps a set pixel set and a clear one
                // clear.
                if (s[x] > high)
                    m[x] = 255;
                else if (s[x] < low)
                    m[x] = 0;
            }
        }
        fra_image_free(mem, &work);
    }
    return FRA_OK;
}

int fra_mask_cut_runs(fra_image *mask, const fra_rect *box, int maxLen)
{
    if (!mask || !box || !mask->data)
        return FRA_E_ARG;
    const int L = box->left;
    const int T = box->top;
    const int R = box->right;
    // Single pixels always go. Longer runs below maxLen go only if they lie wholly left or right
    // of the box, or in a row above it; rows below its bottom get no such treatment. e is
    // exclusive and s inclusive.
    for (int y = 0; y < mask->height; ++y)
        cutLine(row8(mask, y), mask->width, 1, [&](int s, int e) {
            const int len = e - s;
            return len == 1 || (len < maxLen && (e < L || s > R || y < T));
        });
    // The columns are examined after the rows have been cut, so the order matters: a vertical line
    // one pixel wide is already erased by the row pass, unless it stands in the last column. Here
    // only the position left or right of the box counts.
    for (int x = 0; x < mask->width; ++x)
        cutLine(mask->data + x, mask->height, mask->pitch, [&](int s, int e) {
            const int len = e - s;
            return len == 1 || (len < maxLen && (x < L || x > R));
        });
    return FRA_OK;
}

int fra_mask_cut_short_runs(fra_image *mask, int maxLen)
{
    if (!mask || !mask->data)
        return FRA_E_NULL;
    // The limit is inclusive, unlike in fra_mask_cut_runs: with maxLen = 3 a run of three pixels
    // is removed here and can stay there.
    const auto shortRun = [&](int s, int e) { return e - s <= maxLen; };
    for (int y = 0; y < mask->height; ++y)
        cutLine(row8(mask, y), mask->width, 1, shortRun);
    for (int x = 0; x < mask->width; ++x)
        cutLine(mask->data + x, mask->height, mask->pitch, shortRun);
    return FRA_OK;
}

int fra_mask_bounds(const fra_image *mask, fra_rect *out)
{
    if (!mask || !out || !mask->data)
        return FRA_E_NULL;
    // Starts inverted so that the first set pixel defines all four sides. The result is inclusive
    // on each side. An empty 640 x 480 mask returns 639, 479, 0, 0, so right < left tells the
    // caller that nothing was found; a mask one pixel wide and high cannot show this.
    fra_rect b{mask->width - 1, mask->height - 1, 0, 0};
    for (int y = 0; y < mask->height; ++y) {
        const uint8_t *p = row8(mask, y);
        for (int x = 0; x < mask->width; ++x)
            if (p[x]) {
                b.left = minOf(b.left, x);
                b.top = minOf(b.top, y);
                b.right = maxOf(b.right, x);
                b.bottom = maxOf(b.bottom, y);
            }
    }
    *out = b;
    return FRA_OK;
}

int fra_mask_centroid(const fra_image *mask, int value, int *x, int *y)
{
    if (!mask || !x || !y || !mask->data)
        return FRA_E_NULL;
    // 64-bit sums hold the coordinates of large masks. The mean is truncated, so columns 2 and 5
    // give 7 / 2 = 3, and without a match both results are -1.
    int64_t sx = 0, sy = 0, n = 0;
    for (int r = 0; r < mask->height; ++r) {
        const uint8_t *p = row8(mask, r);
        for (int c = 0; c < mask->width; ++c)
            if (p[c] == value) {
                sx += c;
                sy += r;
                ++n;
            }
    }
    *x = n ? static_cast<int>(sx / n) : -1;
    *y = n ? static_cast<int>(sy / n) : -1;
    return FRA_OK;
}

int fra_distance_transform(const fra_image *src, fra_image *dist, int value)
{
    if (!src || !dist || !src->data || !dist->data)
        return FRA_E_NULL;
    const int w = src->width;
    const int h = src->height;
    if (dist->width != w || dist->height != h || dist->depth != 32 || src->depth != 8)
        return FRA_E_ARG;
    if (w < 1 || h < 1)
        return FRA_OK;
    const auto s = [&](int x, int y) { return static_cast<int>(row8(src, y)[static_cast<int64_t>(x) * src->channels]); };
    const auto d = [&](int x, int y) -> int32_t & {
        return reinterpret_cast<int32_t *>(dist->data + static_cast<int64_t>(y) * dist->pitch)[static_cast<int64_t>(x) * dist->channels];
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The seeds with distance 0 are the pixels of the value that touch a different one
            // among their eight neighbours. Those on the image edge are seeds as well, which also
            // spares them the neighbour reads outside the image.
            const bool inValue = s(x, y) == value;
            if (x == 0 || y == 0 || x == w - 1 || y == h - 1) {
                d(x, y) = inValue ? 0 : kFar;
                continue;
            }
            bool border = false;
            for (int dy = -1; dy <= 1 && !border; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if ((dx || dy) && s(x + dx, y + dy) != value) {
                        border = true;
                        break;
                    }
            d(x, y) = inValue && border ? 0 : kFar;
        }
    // Takes the smaller of one vertical and one horizontal neighbour plus 1, which yields
    // city-block distances. A neighbour outside the image is skipped, and kFar never spreads
    // because kFar + 1 is not below any stored value.
    const auto relax = [&](int x, int y, int vy, int vx) {
        int64_t m = kFar;
        if (vy >= 0 && vy < h)
            m = d(x, vy);
        if (vx >= 0 && vx < w && d(vx, y) < m)
            m = d(vx, y);
        if (m + 1 < d(x, y))
            d(x, y) = static_cast<int32_t>(m + 1);
    };
    // Each of the four sweeps carries distances away from one corner. A shortest city-block path
    // uses at most one vertical and one horizontal direction, so one of the sweeps covers it. If
    // the value does not occur, everything stays at kFar.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            relax(x, y, y - 1, x - 1);
    for (int y = 0; y < h; ++y)
        for (int x = w - 1; x >= 0; --x)
            relax(x, y, y - 1, x + 1);
    for (int y = h - 1; y >= 0; --y)
        for (int x = 0; x < w; ++x)
            relax(x, y, y + 1, x - 1);
    for (int y = h - 1; y >= 0; --y)
        for (int x = w - 1; x >= 0; --x)
            relax(x, y, y + 1, x + 1);
    // Pixels of the value get the negative sign, so the result is signed: in a 5 x 5 image filled
    // with the value, the edge is 0 and the centre -2. This has to follow the sweeps, which
    // compare positive distances.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (s(x, y) == value)
                d(x, y) = -d(x, y);
    return FRA_OK;
}

int fra_mask_boundary_band(const fra_mask *src, fra_mask *dst, int r, uint8_t value, uint8_t mark)
{
    if (!src || !dst || !src->data || !dst->data)
        return FRA_E_NULL;
    if (!bandSizes(src, dst, r))
        return FRA_E_ARG;
    // dst is cleared before src is read, so the two must not share their pixels.
    for (int y = 0; y < dst->height; ++y)
        std::memset(rowMask(dst, y), 0, dst->pitch);
    for (int y = r; y < src->height - r; ++y)
        for (int x = r; x < src->width - r; ++x)
            if (isBorder(src, x, y, value))
                markCross(dst, x, y, r, mark);
    return FRA_OK;
}

int fra_mask_boundary_band_rect(const fra_mask *src, fra_mask *dst, const fra_rect *area, int r, uint8_t value,
                                uint8_t mark)
{
    if (!src || !dst || !area || !src->data || !dst->data)
        return FRA_E_NULL;
    if (!bandSizes(src, dst, r))
        return FRA_E_ARG;
    const int w = src->width;
    const int h = src->height;
    // Restricts the centres to those whose cross fits: with width 100 and r = 3, an area from 0 to
    // 100 becomes 3 to 97. Right and bottom are exclusive here, whereas fra_mask_bounds returns
    // inclusive ones. An area outside the mask may end in an empty loop.
    const int x0 = minOf(maxOf(area->left, r), w - r - 1);
    const int x1 = maxOf(0, minOf(area->right, w - r));
    const int y0 = minOf(maxOf(area->top, r), h - r - 1);
    const int y1 = maxOf(0, minOf(area->bottom, h - r));
    // dst is not cleared in this variant, so the bands of several areas can be collected in one
    // mask; the caller must prepare it before the first call.
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (isBorder(src, x, y, value))
                markCross(dst, x, y, r, mark);
    return FRA_OK;
}

void fra_draw_line(uint8_t *plane, int pitch, int x1, int y1, int x2, int y2, uint8_t (*combine)(uint8_t, uint8_t),
                   uint8_t value)
{
    if (!plane)
        return;
    const int64_t dx = static_cast<int64_t>(x2) - x1;
    const int64_t dy = static_cast<int64_t>(y2) - y1;
    // The coordinates are not clipped, so both end points must lie inside the plane. Without a
    // combine function the value simply replaces the pixel.
    const auto put = [&](int64_t x, int64_t y) {
        uint8_t &p = plane[y * pitch + x];
        p = combine ? combine(p, value) : value;
    };
    // Steps along the longer axis so that the line has no gaps. The other coordinate comes from
    // the two-point line equation, truncated: from (0,0) to (4,2), x = 3 gives -6 / -4 = 1. Both
    // ends are drawn, and the products are 64-bit.
    if ((dy < 0 ? -dy : dy) < (dx < 0 ? -dx : dx)) {
        const int64_t xa = x1 < x2 ? x1 : x2, ya = x1 < x2 ? y1 : y2;
        const int64_t xb = x1 < x2 ? x2 : x1, yb = x1 < x2 ? y2 : y1;
        for (int64_t x = xa; x <= xb; ++x)
            put(x, (yb * xa - ya * xb + x * (ya - yb)) / (xa - xb));
    } else if (y1 != y2) {
        // Steep and exactly diagonal lines step along y. If both end points coincide, neither
        // branch applies and nothing is drawn.
        const int64_t ya = y1 < y2 ? y1 : y2, xa = y1 < y2 ? x1 : x2;
        const int64_t yb = y1 < y2 ? y2 : y1, xb = y1 < y2 ? x2 : x1;
        for (int64_t y = ya; y <= yb; ++y)
            put((xb * ya - xa * yb + y * (xa - xb)) / (ya - yb), y);
    }
}

void fra_rect_clip(fra_rect *r, int left, int top, int right, int bottom)
{
    if (!r)
        return;
    // If the rectangle lies outside the limits, left ends up greater than right or top greater
    // than bottom; the sides are not put back in order.
    r->left = maxOf(r->left, left);
    r->top = maxOf(r->top, top);
    r->right = minOf(r->right, right);
    r->bottom = minOf(r->bottom, bottom);
}

void fra_rect_union(fra_rect *out, const fra_rect *a, const fra_rect *b)
{
    if (!out || !a || !b)
        return;
    // The result is built in a local first, so out may be the same rectangle as a or b. The
    // inverted rectangle that fra_mask_bounds gives for an empty mask leaves the bounds of another
    // mask of that size unchanged.
    const fra_rect u{minOf(a->left, b->left), minOf(a->top, b->top), maxOf(a->right, b->right),
                     maxOf(a->bottom, b->bottom)};
    *out = u;
}

void fra_rect_intersect(fra_rect *out, const fra_rect *a, const fra_rect *b)
{
    if (!out || !a || !b)
        return;
    // Disjoint inputs give an inverted rectangle: 0..10 and 20..30 result in left = 20 and right =
    // 10, which the caller has to test for.
    const fra_rect i{maxOf(a->left, b->left), maxOf(a->top, b->top), minOf(a->right, b->right),
                     minOf(a->bottom, b->bottom)};
    *out = i;
}

} // extern "C"
