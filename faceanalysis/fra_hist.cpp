/*
 * Fills pairs of three-axis colour histograms from an image and a map laid over it. The exported
 * builders pair a format with a pixel walk and hand both to one of three shared bodies: soft
 * weights, splatted labels or plain counts. The body runs check, lets the walk feed colours and
 * map values to its lambda, then stores the totals. Bins have to be set before fra_hist_alloc, and
 * cells allocated before a builder runs.
 */
#include "fra_hist.h"

#include <cstdlib>
#include <cstring>

namespace {

// One bin count of 0 or below makes the result 0, so two negative counts can't multiply into a
// positive size.
int64_t cellCount(const fra_hist *h)
{
    if (h->bins[0] <= 0 || h->bins[1] <= 0 || h->bins[2] <= 0)
        return 0;
    return int64_t(h->bins[0]) * h->bins[1] * h->bins[2];
}

bool hasCells(const fra_hist *h)
{
    return h->cells && cellCount(h) > 0;
}

void clear(fra_hist *h)
{
    memset(h->cells, 0, size_t(cellCount(h)) * sizeof(int32_t));
}

uint32_t pack(int c0, int c1, int c2)
{
    return uint32_t(c0) << 16 | uint32_t(c1) << 8 | uint32_t(c2);
}

// A component is at most 255, so its bin stays below the bin count: with 32 bins, 255 * 32 >> 8 is
// 31.
int32_t cellOf(const fra_hist *h, int c0, int c1, int c2)
{
    const int32_t b0 = (c0 * h->bins[0]) >> 8;
    const int32_t b1 = (c1 * h->bins[1]) >> 8;
    const int32_t b2 = (c2 * h->bins[2]) >> 8;
    return (b0 * h->bins[1] + b1) * h->bins[2] + b2;
}

const uint8_t *row(const fra_input *img, int y)
{
    return img->plane[0] + int64_t(y) * img->pitch[0];
}

const uint8_t *row(const fra_image *img, int y)
{
    return img->data + int64_t(y) * img->pitch;
}

// Shared checks of every builder: records present, the format, both histograms
// with cells and an 8-bit image covering the work image.
int check(const fra_input *img, const fra_image *map, const fra_hist *a, const fra_hist *b, int format)
{
    if (!img || !map || !a || !b)
        return FRA_E_NULL;
    if (img->format != format || !hasCells(a) || !hasCells(b))
        return FRA_E_ARG;
    if (img->width < 0 || img->height < 0 || (img->width > 0 && img->height > 0 && !img->plane[0]))
        return FRA_E_ARG;
    // The map may be larger than the work image; what lies beyond is not read. An empty image may
    // come without data, and the totals then end at 0.
    if (map->depth != 8 || map->width < img->width || map->height < img->height
        || (img->width > 0 && img->height > 0 && !map->data))
        return FRA_E_ARG;
    return FRA_OK;
}

// Calls visit(c0, c1, c2, mapValue) for every counted pixel of the image.
template<typename Visit>
void forEachYuyv(const fra_input *img, const fra_image *map, Visit visit)
{
    const int pairs = img->width / 2;
    for (int y = 0; y < img->height; ++y) {
        const uint8_t *p = row(img, y);
        const uint8_t *m = row(map, y);
        // Four bytes hold Y0 U Y1 V, so both pixels share U and V while the map advances by two. A
        // width of 5 gives 2 pairs.
        for (int k = 0; k < pairs; ++k, p += 4, m += 2) {
            visit(p[0], p[1], p[3], m[0]);
            visit(p[2], p[1], p[3], m[1]);
        }
    }
}

template<typename Visit>
void forEach3byte(const fra_input *img, const fra_image *map, Visit visit)
{
    for (int y = 0; y < img->height; ++y) {
        const uint8_t *p = row(img, y);
        const uint8_t *m = row(map, y);
        for (int x = 0; x < img->width; ++x, p += 3)
            visit(p[0], p[1], p[2], m[x]);
    }
}

// Clearing waits until check has passed, so a rejected call leaves both histograms as they were.
// Cells start at 0 and weights are 0 to 255, so cells can't fall, and the largest value
// fra_hist_splat returns is the histogram's peak without a second scan. Bins the splat refuses
// still give FRA_OK, with totals of 0.
template<typename Walk>
int buildSoft(const fra_input *img, const fra_image *weights, fra_hist *fg, fra_hist *bg, int format, Walk walk)
{
    const int status = check(img, weights, fg, bg, format);
    if (status != FRA_OK)
        return status;
    clear(fg);
    clear(bg);
    int32_t peakFg = 0, peakBg = 0;
    walk(img, weights, [&](int c0, int c1, int c2, int w) {
        const uint32_t colour = pack(c0, c1, c2);
        const int32_t f = fra_hist_splat(colour, fg->cells, w, fg->bins);
        const int32_t b = fra_hist_splat(colour, bg->cells, 255 - w, bg->bins);
        if (f > peakFg)
            peakFg = f;
        if (b > peakBg)
            peakBg = b;
    });
    fg->total = peakFg;
    bg->total = peakBg;
    return FRA_OK;
}

// Cells keep what earlier calls put there. The peak therefore includes old contents of cells
// touched now, but leaves out higher cells this call didn't reach.
template<typename Walk>
int buildLabels(const fra_input *img, const fra_image *labels, int fg, int bg, fra_hist *fgHist, fra_hist *bgHist,
                int format, int weight, Walk walk)
{
    const int status = check(img, labels, fgHist, bgHist, format);
    if (status != FRA_OK)
        return status;
    int32_t peakFg = 0, peakBg = 0;
    walk(img, labels, [&](int c0, int c1, int c2, int label) {
        if (label == fg) {
            const int32_t v = fra_hist_splat(pack(c0, c1, c2), fgHist->cells, weight, fgHist->bins);
            if (v > peakFg)
                peakFg = v;
        } else if (label == bg) {
            const int32_t v = fra_hist_splat(pack(c0, c1, c2), bgHist->cells, weight, bgHist->bins);
            if (v > peakBg)
                peakBg = v;
        }
    });
    fgHist->total = peakFg;
    bgHist->total = peakBg;
    return FRA_OK;
}

// Cells add up over calls while totals are replaced: counting 100 and then 50 foreground pixels
// leaves 150 in the cells and a total of 50.
template<typename Walk>
int count(const fra_input *img, const fra_image *labels, int fg, int bg, fra_hist *fgHist, fra_hist *bgHist,
          int format, Walk walk)
{
    const int status = check(img, labels, fgHist, bgHist, format);
    if (status != FRA_OK)
        return status;
    int32_t nFg = 0, nBg = 0;
    walk(img, labels, [&](int c0, int c1, int c2, int label) {
        if (label == fg) {
            ++fgHist->cells[cellOf(fgHist, c0, c1, c2)];
            ++nFg;
        } else if (label == bg) {
            ++bgHist->cells[cellOf(bgHist, c0, c1, c2)];
            ++nBg;
        }
    });
    fgHist->total = nFg;
    bgHist->total = nBg;
    return FRA_OK;
}

} // namespace

extern "C" {

// An earlier cells pointer is overwritten without being freed, so free the histogram before
// allocating again. When nothing is allocated the pointer keeps its old value, so start it as null
// for fra_hist_free.
int fra_hist_alloc(void *, fra_hist *h)
{
    if (!h)
        return FRA_E_NULL;
    const int64_t n = cellCount(h);
    if (n <= 0)
        return FRA_OK;
    auto *cells = static_cast<int32_t *>(calloc(size_t(n), sizeof(int32_t)));
    if (!cells)
        return FRA_E_NOMEM;
    h->cells = cells;
    return FRA_OK;
}

void fra_hist_free(void *, fra_hist *h)
{
    if (!h)
        return;
    free(h->cells);
    h->cells = nullptr;
}

int32_t fra_hist_splat(uint32_t colour, int32_t *cells, int weight, const int32_t bins[3])
{
    if (!cells || !bins)
        return 0;
    int32_t step[3];
    int64_t volume = 1;
    for (int k = 0; k < 3; ++k) {
        if (bins[k] <= 0 || bins[k] > 256)
            return 0;
        step[k] = 256 / bins[k];
        volume *= step[k];
    }
    // A power-of-two volume turns the division into a shift: 32 bins an axis give steps of 8, a
    // volume of 512 and a shift of 9.
    if ((volume & (volume - 1)) != 0)
        return 0;
    int shift = 0;
    while ((int64_t(1) << shift) < volume)
        ++shift;

    // Per axis: the bins of the lower and upper centre, their distance factors and
    // whether each lies inside 1 .. 255.
    int32_t bin[3][2], dist[3][2];
    bool used[3][2];
    for (int k = 0; k < 3; ++k) {
        const int32_t c = int32_t(colour >> (16 - 8 * k)) & 0xff;
        const int32_t s = step[k];
        // Centres lie half a step into their cells. With a step of 8, c = 10 gives lo = 8 * (14 /
        // 8) - 4 = 4 and hi = 12. The factors are crossed, so the nearer centre 12 gets 6 and
        // centre 4 gets 2.
        const int32_t lo = s * ((c + s / 2) / s) - s / 2;
        const int32_t hi = lo + s;
        // These tests also keep the cell index in range, as a skipped centre may have a bin
        // outside the axis. For c = 2 with a step of 8, lo is -4 and is dropped: 6/8 goes to
        // centre 4 and 2/8 is lost.
        used[k][0] = lo >= 1;
        used[k][1] = hi <= 255;
        bin[k][0] = (lo * bins[k]) >> 8;
        bin[k][1] = (hi * bins[k]) >> 8;
        dist[k][0] = hi - c;
        dist[k][1] = c - lo;
    }

    int32_t best = 0;
    for (int i = 0; i < 2; ++i) {
        if (!used[0][i])
            continue;
        for (int j = 0; j < 2; ++j) {
            if (!used[1][j])
                continue;
            for (int l = 0; l < 2; ++l) {
                if (!used[2][l])
                    continue;
                // The eight factor products add up to the volume, so the shares add up to the
                // weight apart from rounding down. For colour (10, 10, 10), weight 255 and 32 bins
                // an axis, the nearest cell gains 255 * 216 >> 9 = 107 and the farthest 255 * 8 >>
                // 9 = 3.
                const int64_t gain = (int64_t(weight) * dist[0][i] * dist[1][j] * dist[2][l]) >> shift;
                int32_t &cell = cells[(bin[0][i] * bins[1] + bin[1][j]) * bins[2] + bin[2][l]];
                cell = int32_t(cell + gain);
                if (cell > best)
                    best = cell;
            }
        }
    }
    return best;
}

int fra_hist_build_yuyv_soft(const fra_input *img, const fra_image *weights, fra_hist *fg, fra_hist *bg)
{
    // The walks are function templates and can't be passed without naming their visitor type; the
    // generic lambda leaves that to the call.
    return buildSoft(img, weights, fg, bg, FRA_FORMAT_YUYV,
                     [](const fra_input *i, const fra_image *m, auto v) { forEachYuyv(i, m, v); });
}

int fra_hist_build_bgr_soft(const fra_input *img, const fra_image *weights, fra_hist *fg, fra_hist *bg)
{
    return buildSoft(img, weights, fg, bg, FRA_FORMAT_BGR24,
                     [](const fra_input *i, const fra_image *m, auto v) { forEach3byte(i, m, v); });
}

int fra_hist_build_yuyv_labels(const fra_input *img, const fra_image *labels, int fg, int bg, fra_hist *fgHist,
                               fra_hist *bgHist)
{
    return buildLabels(img, labels, fg, bg, fgHist, bgHist, FRA_FORMAT_YUYV, 255,
                       [](const fra_input *i, const fra_image *m, auto v) { forEachYuyv(i, m, v); });
}

int fra_hist_build_bgr_labels(const fra_input *img, const fra_image *labels, int fg, int bg, fra_hist *fgHist,
                              fra_hist *bgHist)
{
    return buildLabels(img, labels, fg, bg, fgHist, bgHist, FRA_FORMAT_BGR24, 800,
                       [](const fra_input *i, const fra_image *m, auto v) { forEach3byte(i, m, v); });
}

int fra_hist_count_yuyv(const fra_input *img, const fra_image *labels, int fg, int bg, fra_hist *fgHist,
                        fra_hist *bgHist)
{
    return count(img, labels, fg, bg, fgHist, bgHist, FRA_FORMAT_YUYV,
                 [](const fra_input *i, const fra_image *m, auto v) { forEachYuyv(i, m, v); });
}

int fra_hist_count_bgr(const fra_input *img, const fra_image *labels, int fg, int bg, fra_hist *fgHist,
                       fra_hist *bgHist)
{
    return count(img, labels, fg, bg, fgHist, bgHist, FRA_FORMAT_BGR24,
                 [](const fra_input *i, const fra_image *m, auto v) { forEach3byte(i, m, v); });
}

int fra_hist_count(const fra_input *img, const fra_image *labels, int fg, int bg, fra_hist *fgHist,
                   fra_hist *bgHist)
{
    // Tested here because format is read before check runs. A format without a counter returns
    // before the labels and histograms are looked at.
    if (!img)
        return FRA_E_NULL;
    if (img->format == FRA_FORMAT_BGR24)
        return fra_hist_count_bgr(img, labels, fg, bg, fgHist, bgHist);
    if (img->format == FRA_FORMAT_YUYV)
        return fra_hist_count_yuyv(img, labels, fg, bg, fgHist, bgHist);
    return FRA_OK;
}

} // extern "C"
