/*
 * Changes the size of image records whose destination is already allocated; nothing here allocates
 * or frees. fra_input_resize picks the routine by format, and fra_input_subsample hands the two
 * packed formats it supports on to it, while it thins out the planar and semi-planar ones itself.
 * Positions are integers in fixed point, either 16.16 truncated or 1/256 rounded, and only
 * fra_input_resize_bgr blends neighbouring pixels. The scale follows from the two records' sizes,
 * except in the thinning path, where the steps set it. Source and destination must not share
 * planes, since rows are written while others are still to be read.
 */
#include "fra_input.h"

#include <cstring>

namespace {

int64_t minOf(int64_t a, int64_t b)
{
    return a < b ? a : b;
}

const uint8_t *rowOf(const fra_input *rec, int plane, int64_t y)
{
    return rec->plane[plane] + y * rec->pitch[plane];
}

uint8_t *rowOf(fra_input *rec, int plane, int64_t y)
{
    return rec->plane[plane] + y * rec->pitch[plane];
}

bool hasPlanes(const fra_input *rec)
{
    const int n = fra_input_plane_count(rec->format);
    for (int i = 0; i < n; ++i)
        if (!rec->plane[i])
            return false;
    return true;
}

// The resizers divide by the destination's sides and clamp to the source's side minus 1, so empty
// records have to be turned away before the steps are computed.
bool isEmpty(const fra_input *rec)
{
    return rec->width < 1 || rec->height < 1;
}

// Chroma rows of a record: half the height for 4:2:0, the full height for 4:2:2.
int chromaRows(const fra_input *rec)
{
    return rec->format == FRA_FORMAT_NV16 || rec->format == FRA_FORMAT_I422 ? rec->height : rec->height / 2;
}

// Nearest sample with 1/256 steps, centred: luma and chroma of 48, 49, 64 and 65.
void resizeSemiPlanar(const fra_input *src, fra_input *dst)
{
    const int W = src->width;
    const int H = src->height;
    const int w = dst->width;
    const int h = dst->height;
    // Multiplying before dividing keeps the fraction: 1000 into 300 gives 853, about 3.33 pixels
    // per step. The same steps serve the chroma planes, whose sides are halved in source and
    // destination alike.
    const int64_t sx = static_cast<int64_t>(W) * 256 / w;
    const int64_t sy = static_cast<int64_t>(H) * 256 / h;
    for (int y = 0; y < h; ++y) {
        const uint8_t *s = rowOf(src, 0, minOf(H - 1, (128 + y * sy) >> 8));
        uint8_t *d = rowOf(dst, 0, y);
        for (int x = 0; x < w; ++x)
            d[x] = s[minOf(W - 1, (128 + x * sx) >> 8)];
    }
    const int srcCols = W / 2;
    const int srcRows = chromaRows(src);
    const int dstCols = w / 2;
    const int dstRows = chromaRows(dst);
    // Without a source chroma sample there is nothing to clamp to, so the destination's chroma
    // keeps its bytes and only the luma has been resized.
    if (srcCols < 1 || srcRows < 1)
        return;
    // Only the 4:2:2 planar format needs the three-plane path, because fra_input_resize rejects
    // FRA_FORMAT_I420 before it gets here.
    const bool planar = src->format == FRA_FORMAT_I422;
    for (int r = 0; r < dstRows; ++r) {
        const int64_t sr = minOf(srcRows - 1, (128 + r * sy) >> 8);
        for (int k = 0; k < dstCols; ++k) {
            const int64_t sk = minOf(srcCols - 1, (128 + k * sx) >> 8);
            if (planar) {
                rowOf(dst, 1, r)[k] = rowOf(src, 1, sr)[sk];
                rowOf(dst, 2, r)[k] = rowOf(src, 2, sr)[sk];
            } else {
                // Both bytes of a pair move together, so the order of the two chroma components
                // does not matter and one path serves every semi-planar format.
                std::memcpy(rowOf(dst, 1, r) + 2 * k, rowOf(src, 1, sr) + 2 * sk, 2);
            }
        }
    }
}

} // namespace

extern "C" {

int fra_input_resize_bgr(const fra_input *src, fra_input *dst)
{
    if (!src || !dst)
        return FRA_E_NULL;
    if (src->format != dst->format)
        return FRA_E_ARG;
    // The limit on enlarging keeps the weights valid: with h <= H the position e never passes 256
    // * (H - 1), so gy0 cannot go negative. A non-empty dst that is no larger than src also proves
    // src non-empty.
    if (src->format != FRA_FORMAT_BGR24 || dst->width > src->width || dst->height > src->height || isEmpty(dst))
        return FRA_OK;
    if (!src->plane[0] || !dst->plane[0])
        return FRA_E_NULL;
    const int64_t W = src->width;
    const int64_t H = src->height;
    const int w = dst->width;
    const int h = dst->height;
    for (int i = 0; i < h; ++i) {
        // Source row in 1/256 units, worked out afresh for each row so that no rounding error
        // builds up.
        const int64_t e = i * (256 * H) / h;
        // With a height of 1 the second row is the first (its weight is 0 there).
        int64_t f = minOf(e / 256, H - 2);
        if (f < 0)
            f = 0;
        const int64_t f1 = minOf(f + 1, H - 1);
        // The two weights add up to 256. At equal heights the last row has e = 256 * (H - 1) and f
        // held at H - 2, which gives weights 0 and 256, so the last source row is still taken in
        // full.
        const int64_t gy0 = 256 * (f + 1) - e;
        const int64_t gy1 = e - 256 * f;
        const uint8_t *r0 = rowOf(src, 0, f);
        const uint8_t *r1 = rowOf(src, 0, f1);
        uint8_t *d = rowOf(dst, 0, i);
        for (int j = 0; j < w; ++j) {
            // Columns work like rows: 5 pixels into 3 give q = 426 for j = 1, hence l = 1 with
            // weights 86 and 170.
            const int64_t q = j * (256 * W) / w;
            int64_t l = minOf(q / 256, W - 2);
            if (l < 0)
                l = 0;
            const int64_t l1 = minOf(l + 1, W - 1);
            const int64_t gx0 = 256 * (l + 1) - q;
            const int64_t gx1 = q - 256 * l;
            for (int c = 0; c < 3; ++c) {
                const int64_t v = gy0 * gx0 * r0[3 * l + c] + gy0 * gx1 * r0[3 * l1 + c] +
                                  gy1 * gx0 * r1[3 * l + c] + gy1 * gx1 * r1[3 * l1 + c];
                // The four weight products sum to 65536, so the quotient stays within 0..255; the
                // division truncates and does not round.
                d[3 * j + c] = static_cast<uint8_t>(v / 65536);
            }
        }
    }
    return FRA_OK;
}

int fra_input_resize_3byte(const fra_input *src, fra_input *dst)
{
    if (!src || !dst)
        return FRA_E_NULL;
    if (src->format != FRA_FORMAT_BGR24 || dst->format != FRA_FORMAT_BGR24)
        return FRA_E_FORMAT;
    if (isEmpty(src) || isEmpty(dst))
        return FRA_OK;
    if (!src->plane[0] || !dst->plane[0])
        return FRA_E_NULL;
    const int W = src->width;
    const int H = src->height;
    const int w = dst->width;
    const int h = dst->height;
    // At equal size whole rows are copied, padding included, up to the smaller of the two pitches.
    if (W == w && H == h) {
        const int64_t bytes = minOf(src->pitch[0], dst->pitch[0]);
        for (int y = 0; y < h; ++y)
            std::memcpy(rowOf(dst, 0, y), rowOf(src, 0, y), static_cast<size_t>(bytes));
        return FRA_OK;
    }
    // No clamp is needed with these steps: they are rounded down and positions are truncated, so
    // even the last index stays below the source side. For 10 into 3 the columns taken are 0, 3
    // and 6.
    const int64_t sx = static_cast<int64_t>(W) * 65536 / w;
    const int64_t sy = static_cast<int64_t>(H) * 65536 / h;
    for (int y = 0; y < h; ++y) {
        const uint8_t *s = rowOf(src, 0, (y * sy) >> 16);
        uint8_t *d = rowOf(dst, 0, y);
        for (int x = 0; x < w; ++x)
            std::memcpy(d + 3 * static_cast<int64_t>(x), s + 3 * ((x * sx) >> 16), 3);
    }
    return FRA_OK;
}

// The formats are not tested here, so a direct caller must pass two YUYV records; fra_input_resize
// comes here only for that format.
int fra_input_resize_yuyv(const fra_input *src, fra_input *dst)
{
    if (!src || !dst)
        return FRA_E_NULL;
    if (isEmpty(src) || isEmpty(dst))
        return FRA_OK;
    if (!src->plane[0] || !dst->plane[0])
        return FRA_E_NULL;
    const int W = src->width;
    const int H = src->height;
    const int w = dst->width;
    const int h = dst->height;
    const int64_t sx = static_cast<int64_t>(W) * 65536 / w;
    const int64_t sy = static_cast<int64_t>(H) * 65536 / h;
    for (int y = 0; y < h; ++y) {
        const uint8_t *s = rowOf(src, 0, (y * sy) >> 16);
        uint8_t *d = rowOf(dst, 0, y);
        // Only whole destination pairs are written; an odd last column keeps its old bytes.
        for (int j = 0; j < w / 2; ++j) {
            const int64_t x0 = (2 * j * sx) >> 16;
            const int64_t x1 = ((2 * j + 1) * sx) >> 16;
            // A pair is 4 bytes, Y U Y V. For 8 pixels into 4, j = 1 gives x0 = 4 and x1 = 6: the
            // Y bytes come from offsets 8 and 12, and U and V from pair 3 at offsets 13 and 15.
            const uint8_t *pair = s + 4 * (x1 / 2);
            d[4 * j + 0] = s[2 * x0];
            d[4 * j + 1] = pair[1];
            d[4 * j + 2] = s[2 * x1];
            d[4 * j + 3] = pair[3];
        }
    }
    return FRA_OK;
}

int fra_input_resize(void * /*mem*/, const fra_input *src, fra_input *dst)
{
    if (!src || !dst)
        return FRA_E_NULL;
    if (src->format != dst->format)
        return FRA_E_ARG;
    switch (src->format) {
    case FRA_FORMAT_BGR24:
        return fra_input_resize_3byte(src, dst);
    case FRA_FORMAT_YUYV:
        return fra_input_resize_yuyv(src, dst);
    case FRA_FORMAT_I420:
        return FRA_E_FORMAT;
    case FRA_FORMAT_NV21:
    case FRA_FORMAT_NV12:
    case FRA_FORMAT_NV16:
    case FRA_FORMAT_I422:
        if (isEmpty(src) || isEmpty(dst))
            return FRA_OK;
        if (!hasPlanes(src) || !hasPlanes(dst))
            return FRA_E_NULL;
        resizeSemiPlanar(src, dst);
        return FRA_OK;
    // Formats without a case, FRA_FORMAT_YCBCR24 among them, report success with dst untouched.
    default:
        return FRA_OK;
    }
}

int fra_input_subsample(void *mem, const fra_input *src, fra_input *dst, int stepX, int stepY)
{
    if (!src || !dst)
        return FRA_E_NULL;
    if (src->format != dst->format || stepX < 1 || stepY < 1)
        return FRA_E_ARG;
    const int format = src->format;
    // The steps are only validated for these formats; the actual scale comes from the sizes of the
    // two records.
    if (format == FRA_FORMAT_BGR24 || format == FRA_FORMAT_YUYV)
        return fra_input_resize(mem, src, dst);
    const bool is420 = format == FRA_FORMAT_NV21 || format == FRA_FORMAT_NV12 || format == FRA_FORMAT_I420;
    const bool is422 = format == FRA_FORMAT_NV16 || format == FRA_FORMAT_I422;
    if (!is420 && !is422)
        return FRA_OK;
    if (isEmpty(dst))
        return FRA_OK;
    const int64_t W = src->width;
    const int64_t H = src->height;
    const int w = dst->width;
    const int h = dst->height;
    const int64_t rowStep = is420 ? stepY : stepX;
    // This check covers the chroma too: W >= stepX * w implies W / 2 >= stepX * (w / 2), and rows
    // follow the same way. With W = 640, step 4 and w = 160, the last luma column read is 636 and
    // the last chroma one 79 * 4 = 316 of 320. A source that is too small returns success with
    // nothing written.
    if (W < stepX * static_cast<int64_t>(w) || H < rowStep * h)
        return FRA_OK;
    if (!hasPlanes(src) || !hasPlanes(dst))
        return FRA_E_NULL;
    for (int y = 0; y < h; ++y) {
        const uint8_t *s = rowOf(src, 0, y * rowStep);
        uint8_t *d = rowOf(dst, 0, y);
        for (int x = 0; x < w; ++x)
            d[x] = s[static_cast<int64_t>(x) * stepX];
    }
    const int rows = is420 ? h / 2 : h;
    const bool planar = format == FRA_FORMAT_I420 || format == FRA_FORMAT_I422;
    // Chroma uses the same steps as luma, counted in chroma samples, so both planes thin out at
    // the same rate and stay aligned.
    for (int r = 0; r < rows; ++r) {
        const int64_t sr = r * rowStep;
        for (int k = 0; k < w / 2; ++k) {
            const int64_t sk = static_cast<int64_t>(k) * stepX;
            if (planar) {
                rowOf(dst, 1, r)[k] = rowOf(src, 1, sr)[sk];
                rowOf(dst, 2, r)[k] = rowOf(src, 2, sr)[sk];
            } else {
                std::memcpy(rowOf(dst, 1, r) + 2 * k, rowOf(src, 1, sr) + 2 * sk, 2);
            }
        }
    }
    return FRA_OK;
}

} // extern "C"
