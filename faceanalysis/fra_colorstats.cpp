/*
 * Gathers colour means, variances and three-dimensional colour histograms over pixels picked by an
 * 8-bit label plane, and uses the statistics to drop outlying pixels from a mask. The averaging
 * functions feed one accumulator, Sums, in a single pass and turn it into integer results
 * afterwards. The two mask filters first call fra_mask_color_stats on label 255, then test each
 * nonzero mask pixel against that result. No state survives a call: results go into the caller's
 * structures, and only fra_label_color_histograms allocates memory, which it leaves with the
 * caller.
 */
#include "fra_colorstats.h"

#include "fra_math.h"

#include <cstdlib>

namespace {

// Per-channel sums of the counted pixels.
struct Sums
{
    int64_t n = 0;
    int64_t s[3] = {0, 0, 0};
    // Sums of squares, kept so that the variance follows from the totals without a second pass
    // over the pixels.
    int64_t q[3] = {0, 0, 0};

    void add(int c0, int c1, int c2)
    {
        const int c[3] = {c0, c1, c2};
        for (int k = 0; k < 3; ++k) {
            s[k] += c[k];
            // Widened before the multiplication so that the product and its running sum are
            // 64-bit.
            q[k] += int64_t(c[k]) * c[k];
        }
        ++n;
    }

    // Sum of squared deviations from m: exact in 64 bits.
    int64_t deviations(int k, int64_t m) const { return q[k] - 2 * m * s[k] + n * m * m; }

    // Means and variances by integer division; all 0 without pixels.
    void divide(fra_color_stats *out) const
    {
        for (int k = 0; k < 3; ++k) {
            // The mean is truncated, and the variance is then taken around that truncated mean.
            // Values 1 and 2 give m = 1, deviations 5 - 6 + 2 = 1 and variance 1 / 2 = 0.
            const int64_t m = n ? s[k] / n : 0;
            out->mean[k] = int32_t(m);
            out->var[k] = int32_t(n ? deviations(k, m) / n : 0);
        }
    }
};

const uint8_t *row(const fra_input *img, int y)
{
    // The offset is computed in 64 bits so that a large row number times the pitch can't overflow
    // int. Only plane 0 is read, which is enough for the packed formats accepted here.
    return img->plane[0] + int64_t(y) * img->pitch[0];
}

const uint8_t *row(const fra_image *img, int y)
{
    return img->data + int64_t(y) * img->pitch;
}

uint8_t *row(fra_image *img, int y)
{
    return img->data + int64_t(y) * img->pitch;
}

// The map may be larger than the image, and the surplus is ignored. A null data pointer passes
// only when the area to read is empty.
bool covers(const fra_image *map, int w, int h)
{
    return map->depth == 8 && map->width >= w && map->height >= h && (w <= 0 || h <= 0 || map->data);
}

bool readable(const fra_input *img)
{
    return img->width >= 0 && img->height >= 0 && (img->width == 0 || img->height == 0 || img->plane[0]);
}

bool sameSize8(const fra_image *a, const fra_image *b)
{
    return b->depth == 8 && a->width == b->width && a->height == b->height && a->data && b->data;
}

// Scales each 0..255 value to 0..bins - 1 and combines them with c0 as the slowest index. With 32
// bins, (200, 128, 64) becomes (25, 16, 8), cell 25 * 1024 + 16 * 32 + 8 = 26120.
int32_t histIndex(int bins, int c0, int c1, int c2)
{
    return bins * bins * ((bins * c0) >> 8) + bins * ((bins * c1) >> 8) + ((bins * c2) >> 8);
}

} // namespace

extern "C" {

int fra_mask_color_stats_yuyv(const fra_input *work, const fra_image *mask8, fra_color_stats *out)
{
    if (!work || !mask8 || !out)
        return FRA_E_NULL;
    if (work->format != FRA_FORMAT_YUYV || !readable(work) || !covers(mask8, work->width, work->height))
        return FRA_E_ARG;
    Sums sums;
    // Two pixels share four bytes, so the last column of an odd width is not counted.
    const int pairs = work->width / 2;
    for (int y = 0; y < work->height; ++y) {
        const uint8_t *p = row(work, y);
        const uint8_t *m = row(mask8, y);
        for (int k = 0; k < pairs; ++k, p += 4, m += 2) {
            // The chroma bytes p[1] and p[3] belong to both pixels, so one mask hit counts the
            // pair: both luma values enter, each with the same chroma.
            if (m[0] == 255 || m[1] == 255) {
                sums.add(p[0], p[1], p[3]);
                sums.add(p[2], p[1], p[3]);
            }
        }
    }
    sums.divide(out);
    return FRA_OK;
}

int fra_mask_color_stats_3byte(const fra_input *work, const fra_image *mask8, fra_color_stats *out)
{
    if (!work || !mask8 || !out)
        return FRA_E_NULL;
    if ((work->format != FRA_FORMAT_BGR24 && work->format != FRA_FORMAT_YCBCR24) || !readable(work)
        || !covers(mask8, work->width, work->height))
        return FRA_E_ARG;
    Sums sums;
    for (int y = 0; y < work->height; ++y) {
        const uint8_t *p = row(work, y);
        const uint8_t *m = row(mask8, y);
        for (int x = 0; x < work->width; ++x, p += 3) {
            // Only the exact value 255 selects a pixel; intermediate mask values are left out.
            if (m[x] == 255)
                sums.add(p[0], p[1], p[2]);
        }
    }
    sums.divide(out);
    return FRA_OK;
}

int fra_mask_color_stats_any(const fra_input *work, const fra_image *mask8, fra_color_stats *out)
{
    if (!work || !mask8 || !out)
        return FRA_E_NULL;
    switch (work->format) {
    case FRA_FORMAT_BGR24:
    case FRA_FORMAT_YCBCR24:
        return fra_mask_color_stats_3byte(work, mask8, out);
    case FRA_FORMAT_YUYV:
        return fra_mask_color_stats_yuyv(work, mask8, out);
    default:
        // Other formats leave out unwritten yet report FRA_OK, so a caller that reads it must have
        // filled it beforehand.
        return FRA_OK;
    }
}

int fra_mask_color_stats(const fra_image *img, const fra_image *labels8, int label, fra_color_stats *out)
{
    if (!img || !labels8 || !out)
        return FRA_E_NULL;
    if (img->height < 3)
        return FRA_E_FACE_SIZE;
    if (img->depth != 8 || img->channels < 3 || !sameSize8(img, labels8))
        return FRA_E_ARG;
    const int step = img->channels;
    Sums sums;
    // The outermost row and column on each side are skipped, hence the minimum height of 3. An
    // image narrower than 3 counts nothing and ends in the FRA_E_FACE_SIZE below.
    for (int y = 1; y + 1 < img->height; ++y) {
        const uint8_t *p = row(img, y);
        const uint8_t *l = row(labels8, y);
        for (int x = 1; x + 1 < img->width; ++x) {
            if (l[x] == label) {
                const uint8_t *c = p + x * step;
                sums.add(c[0], c[1], c[2]);
            }
        }
    }
    if (sums.n == 0)
        return FRA_E_FACE_SIZE;
    // 16-bit reciprocal; it would be 0 above 65,536 pixels.
    const int64_t k = 65536 / sums.n;
    for (int c = 0; c < 3; ++c) {
        // Multiplying by the truncated reciprocal can land below plain division: three pixels of
        // value 100 give k = 21845 and (300 * 21845) >> 16 = 99. The filters below compare against
        // these values, so changing the rounding shifts which pixels they keep.
        const int64_t m = k > 0 ? (sums.s[c] * k) >> 16 : sums.s[c] / sums.n;
        const int64_t d = sums.deviations(c, m);
        out->mean[c] = int32_t(m);
        out->var[c] = int32_t(k > 0 ? (d * k) >> 16 : d / sums.n);
    }
    return FRA_OK;
}

int fra_mask_color_prune(const fra_image *img, fra_image *mask, int type)
{
    if (!img || !mask)
        return FRA_E_NULL;
    // Smallest likelihood a pixel may have and stay in the mask; a higher type prunes more. Other
    // types keep 0, which no likelihood of 0 or more falls below.
    float t = 0.0f;
    switch (type) {
    case 1: t = 0.008f; break;
    case 2: t = 0.015f; break;
    case 3: t = 0.05f; break;
    case 4: t = 0.1f; break;
    default: break;
    }
    fra_color_stats st;
    // Must run before any pixel is cleared, since the mask is also the label plane. It also
    // guarantees that mask and image have the same size, which the loops below rely on.
    const int status = fra_mask_color_stats(img, mask, 255, &st);
    if (status != FRA_OK)
        return status;
    // Fixed-point weights scaled by 100000, with channel 0 counting a tenth as much as the others.
    // The + 1 keeps the divisor above zero for a variance of 0. A variance of 12 in channel 1
    // gives 2 / 25 * 100000, about 8000.
    const int64_t w0 = int64_t(0.2f / float(2 * int64_t(st.var[0]) + 1) * 100000.0f);
    const int64_t w1 = int64_t(2.0f / float(2 * int64_t(st.var[1]) + 1) * 100000.0f);
    const int64_t w2 = int64_t(2.0f / float(2 * int64_t(st.var[2]) + 1) * 100000.0f);
    const int step = img->channels;
    for (int y = 0; y < mask->height; ++y) {
        const uint8_t *p = row(img, y);
        uint8_t *m = row(mask, y);
        for (int x = 0; x < mask->width; ++x) {
            // Every nonzero pixel is tested, including the border and values other than 255,
            // although neither contributed to the statistics.
            if (!m[x])
                continue;
            const uint8_t *c = p + x * step;
            const int64_t d0 = c[0] - st.mean[0], d1 = c[1] - st.mean[1], d2 = c[2] - st.mean[2];
            const int64_t s = w1 * d1 * d1 + w0 * d0 * d0 + w2 * d2 * d2;
            // The factor 1e-5 undoes the weight scale. With a weight of 8000, a difference of 10
            // in channel 1 alone gives exp(-8), about 0.0003, and is removed by types 1 to 4; a
            // difference of 5 gives exp(-2), about 0.135, and stays.
            const float likelihood = fra_exp(float(-(double(s) * 1e-5)));
            if (t > likelihood)
                m[x] = 0;
        }
    }
    return FRA_OK;
}

int fra_mask_color_clip(const fra_image *img, fra_image *mask, int type)
{
    if (!img || !mask)
        return FRA_E_NULL;
    if (img->channels != 3)
        return FRA_E_ARG;
    fra_color_stats st;
    const int status = fra_mask_color_stats(img, mask, 255, &st);
    if (status != FRA_OK)
        return status;
    static const int kFactors[4][3] = {{8, 4, 4}, {6, 3, 3}, {6, 2, 2}, {4, 2, 2}};
    const int zero[3] = {0, 0, 0};
    // A type outside 0..3 gets zero factors and so zero limits, which clears the whole mask
    // because d * d >= 0 holds for every pixel.
    const int *f = type >= 0 && type < 4 ? kFactors[type] : zero;
    int64_t limit[3];
    for (int k = 0; k < 3; ++k)
        limit[k] = int64_t(f[k]) * st.var[k];
    for (int y = 0; y < mask->height; ++y) {
        const uint8_t *p = row(img, y);
        uint8_t *m = row(mask, y);
        for (int x = 0; x < mask->width; ++x) {
            if (!m[x])
                continue;
            const uint8_t *c = p + 3 * x;
            for (int k = 0; k < 3; ++k) {
                const int64_t d = c[k] - st.mean[k];
                // Squared distance against a multiple of the variance avoids a square root. With
                // factor 4 and variance 25 the limit is 100, so a difference of 9 stays and 10
                // goes. One failing channel is enough.
                if (d * d >= limit[k]) {
                    m[x] = 0;
                    break;
                }
            }
        }
    }
    return FRA_OK;
}

// Adds to the cells as it finds them but overwrites the totals, so both arrays must hold bins
// cubed zeroed counters for the two to agree. If fg equals bg, matching pixels count as fg only.
int fra_label_histograms_3byte(const fra_input *img, const fra_image *labels8, int fg, int bg, fra_hist_pair *pair)
{
    if (!img || !labels8 || !pair)
        return FRA_E_NULL;
    if ((img->format != FRA_FORMAT_BGR24 && img->format != FRA_FORMAT_YCBCR24) || !readable(img)
        || !covers(labels8, img->width, img->height) || pair->bins < 1 || !pair->fg || !pair->bg)
        return FRA_E_ARG;
    const int bins = pair->bins;
    int32_t nFg = 0, nBg = 0;
    for (int y = 0; y < img->height; ++y) {
        const uint8_t *p = row(img, y);
        const uint8_t *l = row(labels8, y);
        for (int x = 0; x < img->width; ++x, p += 3) {
            if (l[x] == fg) {
                ++pair->fg[histIndex(bins, p[0], p[1], p[2])];
                ++nFg;
            } else if (l[x] == bg) {
                ++pair->bg[histIndex(bins, p[0], p[1], p[2])];
                ++nBg;
            }
        }
    }
    pair->fg_total = nFg;
    pair->bg_total = nBg;
    return FRA_OK;
}

int fra_label_histograms_yuyv(const fra_input *img, const fra_image *labels8, int fg, int bg, fra_hist_pair *pair)
{
    if (!img || !labels8 || !pair)
        return FRA_E_NULL;
    if (img->format != FRA_FORMAT_YUYV || !readable(img) || !covers(labels8, img->width, img->height)
        || pair->bins < 1 || !pair->fg || !pair->bg)
        return FRA_E_ARG;
    const int bins = pair->bins;
    int32_t nFg = 0, nBg = 0;
    const int pairs = img->width / 2;
    for (int y = 0; y < img->height; ++y) {
        const uint8_t *p = row(img, y);
        const uint8_t *l = row(labels8, y);
        for (int k = 0; k < pairs; ++k, p += 4, l += 2) {
            // Unlike the YUYV mask statistics, each pixel of a pair is judged by its own label,
            // while both use the shared chroma.
            for (int i = 0; i < 2; ++i) {
                const int32_t cell = histIndex(bins, p[2 * i], p[1], p[3]);
                if (l[i] == fg) {
                    ++pair->fg[cell];
                    ++nFg;
                } else if (l[i] == bg) {
                    ++pair->bg[cell];
                    ++nBg;
                }
            }
        }
    }
    pair->fg_total = nFg;
    pair->bg_total = nBg;
    return FRA_OK;
}

int fra_label_color_histograms(void *, const fra_input *img, const fra_image *labels8, int fg, int bg,
                               fra_hist_pair *pair)
{
    if (!img || !labels8 || !pair)
        return FRA_E_NULL;
    const bool threeByte = img->format == FRA_FORMAT_BGR24 || img->format == FRA_FORMAT_YCBCR24;
    if (!threeByte && img->format != FRA_FORMAT_YUYV)
        return FRA_E_FORMAT;
    // Limits the cell count to 256 cubed, 16,777,216, before anything is allocated.
    if (pair->bins > 256)
        return FRA_E_ARG;
    const int64_t cells = pair->bins > 0 ? int64_t(pair->bins) * pair->bins * pair->bins : 0;
    // Without bins there is nothing to count: the totals become 0 and the array pointers stay as
    // they were.
    if (cells <= 0) {
        pair->fg_total = pair->bg_total = 0;
        return FRA_OK;
    }
    // Zeroed memory is required because the counting functions only increment. Earlier pointers in
    // pair are overwritten, not freed. The new arrays stay in pair for the caller to free, even if
    // the counting call returns an error.
    pair->fg = static_cast<int32_t *>(calloc(size_t(cells), sizeof(int32_t)));
    pair->bg = static_cast<int32_t *>(calloc(size_t(cells), sizeof(int32_t)));
    if (!pair->fg || !pair->bg) {
        // One of the two may have succeeded; free accepts the null one.
        free(pair->fg);
        free(pair->bg);
        pair->fg = pair->bg = nullptr;
        return FRA_E_NOMEM;
    }
    return threeByte ? fra_label_histograms_3byte(img, labels8, fg, bg, pair)
                     : fra_label_histograms_yuyv(img, labels8, fg, bg, pair);
}

int fra_image_color_stats(const fra_image *img, fra_color_stats *out)
{
    if (!img || !out)
        return FRA_E_NULL;
    if (img->depth != 8 || img->channels < 3)
        return FRA_E_ARG;
    if (img->width < 1 || img->height < 1 || !img->data)
        return FRA_E_FACE_SIZE;
    Sums sums;
    for (int y = 0; y < img->height; ++y) {
        const uint8_t *p = row(img, y);
        for (int x = 0; x < img->width; ++x, p += img->channels)
            sums.add(p[0], p[1], p[2]);
    }
    sums.divide(out);
    return FRA_OK;
}

int fra_rect_color_stats(const fra_image *img, const fra_image *labels8, int label, const fra_rect *r,
                         fra_color_stats *out)
{
    if (!img || !labels8 || !r || !out)
        return FRA_E_NULL;
    if (img->depth != 8 || img->channels < 3 || !sameSize8(img, labels8))
        return FRA_E_ARG;
    // The rectangle is clipped to the image, with right and bottom exclusive. If nothing remains,
    // no pixel is counted and the result is FRA_E_FACE_SIZE.
    const int x0 = r->left > 0 ? r->left : 0, y0 = r->top > 0 ? r->top : 0;
    const int x1 = r->right < img->width ? r->right : img->width;
    const int y1 = r->bottom < img->height ? r->bottom : img->height;
    Sums sums;
    for (int y = y0; y < y1; ++y) {
        const uint8_t *p = row(img, y);
        const uint8_t *l = row(labels8, y);
        for (int x = x0; x < x1; ++x) {
            if (l[x] == label) {
                const uint8_t *c = p + x * img->channels;
                sums.add(c[0], c[1], c[2]);
            }
        }
    }
    if (sums.n == 0)
        return FRA_E_FACE_SIZE;
    sums.divide(out);
    return FRA_OK;
}

// Success returns the number of counted pixels rather than FRA_OK. Counts are added to cells,
// which the caller provides with room for bins cubed entries and clears if a fresh histogram is
// wanted.
int fra_color_histogram(const fra_image *img, const fra_image *labels8, int label, int bins, int32_t *cells)
{
    if (!img || !labels8 || !cells)
        return FRA_E_NULL;
    if (bins < 1 || bins > 256 || img->depth != 8 || img->channels < 3 || !sameSize8(img, labels8))
        return FRA_E_ARG;
    // The limit of 256 bins keeps this width at 1 or more, so the divisions below are defined.
    const int s = 256 / bins;
    int counted = 0;
    for (int y = 0; y < img->height; ++y) {
        const uint8_t *p = row(img, y);
        const uint8_t *l = row(labels8, y);
        for (int x = 0; x < img->width; ++x) {
            if (l[x] != label)
                continue;
            const uint8_t *c = p + x * img->channels;
            // The clamp catches values past the last bin when bins doesn't divide 256: with 10
            // bins the width is 25 and 255 / 25 = 10 becomes 9. histIndex puts 225 in bin 8 where
            // this gives 9, so the two layouts can't be mixed for such bin counts.
            const int b0 = c[0] / s < bins ? c[0] / s : bins - 1;
            const int b1 = c[1] / s < bins ? c[1] / s : bins - 1;
            const int b2 = c[2] / s < bins ? c[2] / s : bins - 1;
            ++cells[(b0 * bins + b1) * bins + b2];
            ++counted;
        }
    }
    return counted;
}

} // extern "C"
