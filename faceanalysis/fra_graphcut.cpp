/*
 * Labels pixels as foreground or background by giving each pixel to be decided a graph node and
 * cutting the graph. Colour models set a node's terminal capacities and the likeness of neighbours
 * sets the edge capacities, so the cut tends to follow colour changes. One path labels the whole
 * image from a weight map and statistics taken from the image itself; the other decides only the
 * band pixels of a trimap, using histograms the caller supplies. Both write the result after the
 * flow has finished, so a failure leaves the output as it was. Small holder classes release
 * images, histograms and graphs on early returns.
 */
#include "fra_graphcut.h"

#include "fra_hist.h"
#include "fra_math.h"

namespace {

// Smoothness scales: 2,250, 450, 150 and 50 units.
constexpr int32_t kSegmentWeight3 = 147456000;
constexpr int32_t kSegmentWeightYuyv = 29491200;
constexpr int32_t kRefineWeight3 = 9830400;
constexpr int32_t kRefineWeightYuyv = 3276800;

// Spare nodes are requested but never added, so they only count towards the size limit: the
// segmentation takes at most 81,910 pixels.
constexpr int32_t kSegmentSpare = 10; // extra nodes the segmentation asks for
constexpr int32_t kRefineSpare = 50;

// Largest unit count whose shift by 16 stays inside 32 bits.
constexpr int64_t kMaxUnits = INT32_MAX >> 16;

// Offsets inside a four-channel edge pixel; the other two channels are not used here.
constexpr int32_t kDown = 1; // edge-weight channels
constexpr int32_t kRight = 3;

// Owns one work image. Creation can fail and leave get() null, and the row accessors do not test
// for that, so callers check get() first.
class Image
{
public:
    Image(void *mem, int w, int h, int depth, int channels)
        : m_mem(mem), m_img(fra_image_create(mem, w, h, depth, channels))
    {
    }
    ~Image() { fra_image_free(m_mem, &m_img); }
    Image(const Image &) = delete;
    Image &operator=(const Image &) = delete;

    fra_image *get() const { return m_img; }
    uint8_t *row8(int y) const { return m_img->data + int64_t(y) * m_img->pitch; }
    int32_t *row32(int y) const { return reinterpret_cast<int32_t *>(row8(y)); }

private:
    void *m_mem;
    fra_image *m_img;
};

// Starts with bin counts only; fra_hist_alloc must supply the cells before a build.
class Hist
{
public:
    Hist(void *mem, int32_t b0, int32_t b1, int32_t b2) : m_mem(mem), h{{b0, b1, b2}, 0, nullptr} {}
    ~Hist() { fra_hist_free(m_mem, &h); }
    Hist(const Hist &) = delete;
    Hist &operator=(const Hist &) = delete;

    void *m_mem;
    fra_hist h;
};

class Graph
{
public:
    explicit Graph(void *mem) : m_mem(mem) { g = fra_graph{}; }
    ~Graph() { fra_graph_free(m_mem, &g); }
    Graph(const Graph &) = delete;
    Graph &operator=(const Graph &) = delete;

    // Hands the graph over; the holder then owns nothing.
    fra_graph release()
    {
        // Clearing the member after the copy leaves the destructor an empty record, so the arrays
        // have one owner at a time.
        fra_graph out = g;
        g = fra_graph{};
        return out;
    }

    void *m_mem;
    fra_graph g;
};

const uint8_t *inputRow(const fra_input *img, int y)
{
    return img->plane[0] + int64_t(y) * img->pitch[0];
}

const uint8_t *row8(const fra_image *img, int y)
{
    return img->data + int64_t(y) * img->pitch;
}

uint8_t *row8(fra_image *img, int y)
{
    return img->data + int64_t(y) * img->pitch;
}

const int32_t *row32(const fra_image *img, int y)
{
    return reinterpret_cast<const int32_t *>(img->data + int64_t(y) * img->pitch);
}

bool sameSize(const fra_input *work, const fra_image *img)
{
    return img->width == work->width && img->height == work->height;
}

// Checks an image of the work image's size: FRA_E_ARG for a wrong layout,
// FRA_E_SIZE_MISMATCH for another size.
int checkPlane(const fra_input *work, const fra_image *img, int depth)
{
    // Layout is judged before size, and a null data pointer passes only when the work image is
    // empty.
    if (img->depth != depth || img->channels != 1 || (!img->data && work->width > 0 && work->height > 0))
        return FRA_E_ARG;
    return sameSize(work, img) ? FRA_OK : FRA_E_SIZE_MISMATCH;
}

int checkWork(const fra_input *work)
{
    if (work->width < 0 || work->height < 0)
        return FRA_E_ARG;
    if (work->width > 0 && work->height > 0 && !work->plane[0])
        return FRA_E_NULL;
    return FRA_OK;
}

// Edge capacity falls as neighbours differ. With the 450-unit scale equal pixels get 450 units and
// a luma step of 2 gives 450 / 5 = 90. The added 1 keeps equal pixels from dividing by zero.
int32_t smooth(int32_t scale, int32_t d2)
{
    return scale / (d2 + 1);
}

int32_t d2of3(const uint8_t *a, const uint8_t *b)
{
    const int32_t d0 = a[0] - b[0], d1 = a[1] - b[1], d2 = a[2] - b[2];
    // At most 3 * 255 * 255 = 195,075, well inside 32 bits.
    return d0 * d0 + d1 * d1 + d2 * d2;
}

// ln(total) - ln(count) rounded, or 15 for an empty cell; logarithms in single
// precision, the rounding in double.
int32_t logRatio(float lnTotal, int32_t count)
{
    if (count == 0)
        return 15;
    // A cell holding 50 of 1,000 gives ln 20, about 2.996, which becomes 3.
    const float d = lnTotal - fra_log_int(count);
    return int32_t(double(d) + 0.5);
}

// Turns whole units into the shifted capacities of the graph. The clamp at 32,767 gives at most
// 2,147,418,112, which still fits a signed 32-bit value.
int32_t units(int64_t u)
{
    if (u > kMaxUnits)
        u = kMaxUnits;
    if (u < -kMaxUnits)
        u = -kMaxUnits;
    return int32_t(u * 65536);
}

int32_t segmentCell(const fra_hist &h, int c0, int c1, int c2)
{
    // Scales 0..255 onto 0..bins-1: with 8 bins the value 200 gives 1600 >> 8 = 6. The first
    // channel varies slowest in the cell index.
    const int32_t b0 = (c0 * h.bins[0]) >> 8;
    const int32_t b1 = (c1 * h.bins[1]) >> 8;
    const int32_t b2 = (c2 * h.bins[2]) >> 8;
    return (b0 * h.bins[1] + b1) * h.bins[2] + b2;
}

// Data terms of one pixel of fra_graphcut_segment.
struct SegmentTerms
{
    // Colour mean and variance of the pixels whose weight is 255.
    fra_color_stats st;
    const fra_hist *fg;
    // The foreground histogram's total, not its highest cell.
    int32_t peak;
    float lnPeak;
    int32_t perCount; // Q / P
    int32_t scale[3]; // 65536 / (V + 1)
    bool yuyv;

    // The sink capacity is what it costs to label the pixel foreground, the source capacity what
    // it costs to label it background. Both are worked out in whole units and shifted at the end.
    void add(fra_graph *g, int32_t node, int c0, int c1, int c2, int wt, int32_t penalty) const
    {
        const int c[3] = {c0, c1, c2};
        int64_t d = 0;
        for (int k = 0; k < 3; ++k) {
            const int64_t dev = c[k] - st.mean[k];
            // Squared deviation measured in variances, with 16 fraction bits. A variance of 15
            // gives the scale 4096, so a deviation of 8 adds 64 * 4096 = 262144, that is 4.0.
            d += dev * dev * scale[k];
        }
        // The sum can pass 32 bits for colours far from a narrow model; beyond this cap the
        // distance no longer matters.
        if (d > INT32_MAX)
            d = INT32_MAX;
        const int32_t r = fg->cells[segmentCell(*fg, c0, c1, c2)];
        const int64_t l = r == 0 ? 15 : logRatio(lnPeak, r);
        // About 0.8 times the log ratio plus 0.2 times half the distance. With l = 3 and d =
        // 262144 this is (157284 + 26214) >> 16 = 2, the fraction being dropped.
        int64_t sink = (52428 * l + 13107 * (d >> 17)) >> 16;
        // Up to 10 units for closeness to the mean plus a share for how common the colour is. For
        // BGR with a total of 1024, a cell count of 512 and a distance of 1.0, both parts give 5,
        // so the result is 10.
        int64_t source = (167772160 / ((d >> 16) + 1) + int64_t(r) * perCount) >> 24;
        // A strong pull but no fixed label: a BGR edge between equal pixels carries 2,250 units,
        // so neighbours can still outvote these 100.
        if (wt == 255) {
            source += 100;
        } else if (!yuyv && wt == 0) {
            source = 0;
            sink += 50;
        }
        // For YUYV the penalty map, not a weight of 0, pushes pixels to the background; values of
        // 0 or less have no effect.
        if (yuyv && penalty > 0)
            sink += 2 * int64_t(penalty);
        fra_graph_add_tweights(g, node, units(source), units(sink));
    }
};

} // namespace

extern "C" {

int fra_graphcut_segment_graph(void *mem, const fra_input *work, const fra_image *weights,
                               const fra_image *penalty, fra_graph *out)
{
    if (!work || !weights || !out)
        return FRA_E_NULL;
    const bool yuyv = work->format == FRA_FORMAT_YUYV;
    if (!yuyv && work->format != FRA_FORMAT_BGR24)
        return FRA_E_ARG;
    // Only YUYV reads the penalty map; for BGR it may be null and is ignored.
    if (yuyv && !penalty)
        return FRA_E_NULL;
    int status = checkWork(work);
    if (status == FRA_OK)
        status = checkPlane(work, weights, 8);
    if (status == FRA_OK && yuyv)
        status = checkPlane(work, penalty, 32);
    if (status != FRA_OK)
        return status;

    const int w = work->width, h = work->height;
    const int64_t pixels = int64_t(w) * h;
    // Tested in 64 bits before anything is allocated; the limit also makes the later narrowing of
    // the pixel and arc counts to 32 bits lossless.
    if (pixels + kSegmentSpare > FRA_GRAPH_MAX_NODES)
        return FRA_E_GRAPH_SIZE;

    Image edges(mem, w, h, 32, 4);
    if (!edges.get())
        return FRA_E_NOMEM;
    for (int y = 0; y < h; ++y) {
        const uint8_t *p = inputRow(work, y);
        int32_t *e = edges.row32(y);
        if (yuyv) {
            if (y + 1 >= h)
                break;
            const uint8_t *below = inputRow(work, y + 1);
            for (int x = 0; x + 1 < w; ++x) {
                // YUYV neighbours are compared by luma alone, which sits at every second byte, so
                // the next pixel's value is two bytes on.
                const int32_t dr = p[2 * x] - p[2 * x + 2];
                const int32_t dd = p[2 * x] - below[2 * x];
                e[4 * x + kRight] = smooth(kSegmentWeightYuyv, dr * dr);
                e[4 * x + kDown] = smooth(kSegmentWeightYuyv, dd * dd);
            }
        } else {
            const uint8_t *below = y + 1 < h ? inputRow(work, y + 1) : nullptr;
            for (int x = 0; x < w; ++x) {
                if (x + 1 < w)
                    e[4 * x + kRight] = smooth(kSegmentWeight3, d2of3(p + 3 * x, p + 3 * x + 3));
                if (below)
                    e[4 * x + kDown] = smooth(kSegmentWeight3, d2of3(p + 3 * x, below + 3 * x));
            }
        }
    }

    Graph graph(mem);
    // Each pixel starts at most two edges, right and down, and an edge takes two arcs, hence four
    // arcs per pixel.
    status = fra_graph_init(mem, &graph.g, int32_t(pixels) + kSegmentSpare, int32_t(4 * pixels));
    if (status != FRA_OK)
        return status;

    SegmentTerms terms{};
    {
        // Statistics come only from pixels with the full weight of 255. The enclosing block
        // releases this mask before the histograms are allocated.
        Image sure(mem, w, h, 8, 1);
        if (!sure.get())
            return FRA_E_NOMEM;
        for (int y = 0; y < h; ++y) {
            const uint8_t *wt = row8(weights, y);
            uint8_t *m = sure.row8(y);
            for (int x = 0; x < w; ++x)
                m[x] = wt[x] == 255 ? 255 : 0;
        }
        status = fra_mask_color_stats_any(work, sure.get(), &terms.st);
        if (status != FRA_OK)
            return status;
    }

    // Terminal weights and edges for a node not yet added are silently ignored, so every node is
    // created first. Adding them in order makes the node index y * w + x.
    for (int64_t k = 0; k < pixels; ++k)
        fra_graph_add_node(&graph.g);

    // YUYV gets 8 luma bins against 32 for each chroma channel, so its model separates colour more
    // finely than brightness.
    Hist fg(mem, yuyv ? 8 : 16, yuyv ? 32 : 16, yuyv ? 32 : 16);
    Hist bg(mem, fg.h.bins[0], fg.h.bins[1], fg.h.bins[2]);
    if ((status = fra_hist_alloc(mem, &fg.h)) != FRA_OK || (status = fra_hist_alloc(mem, &bg.h)) != FRA_OK)
        return status;
    status = yuyv ? fra_hist_build_yuyv_soft(work, weights, &fg.h, &bg.h)
                  : fra_hist_build_bgr_soft(work, weights, &fg.h, &bg.h);
    if (status != FRA_OK)
        return status;
    // An empty foreground model stops here, since the total is a divisor and the argument of a
    // logarithm below.
    const int32_t peak = fg.h.total;
    if (peak <= 0)
        return FRA_E_SCALE;

    terms.fg = &fg.h;
    terms.peak = peak;
    terms.lnPeak = fra_log_int(peak);
    // Spreads 20 units (YUYV) or 10 units (BGR), with 24 fraction bits, over the whole histogram,
    // so a cell earns its share of the total.
    terms.perCount = (yuyv ? 335544320 : 167772160) / peak;
    terms.yuyv = yuyv;
    // The added 1 allows a variance of zero, as for a single-coloured region.
    for (int k = 0; k < 3; ++k)
        terms.scale[k] = 65536 / (terms.st.var[k] + 1);

    for (int y = 0; y < h; ++y) {
        const uint8_t *p = inputRow(work, y);
        const uint8_t *wt = row8(weights, y);
        const int32_t node = y * w;
        if (yuyv) {
            const int32_t *pen = row32(penalty, y);
            for (int x = 0; x + 1 < w; x += 2) {
                // Four bytes hold two pixels: q[0] and q[2] are their lumas, while q[1] and q[3]
                // are the chroma both share.
                const uint8_t *q = p + 2 * x;
                terms.add(&graph.g, node + x, q[0], q[1], q[3], wt[x], pen[x]);
                terms.add(&graph.g, node + x + 1, q[2], q[1], q[3], wt[x + 1], pen[x + 1]);
            }
        } else {
            for (int x = 0; x < w; ++x)
                terms.add(&graph.g, node + x, p[3 * x], p[3 * x + 1], p[3 * x + 2], wt[x], 0);
        }
    }

    // Each neighbouring pair is entered once, from its left or upper pixel. Equal capacities both
    // ways make a label change cost the same whichever of the two is foreground.
    for (int y = 0; y < h; ++y) {
        const int32_t *e = edges.row32(y);
        for (int x = 0; x < w; ++x) {
            const int32_t k = y * w + x;
            if (y + 1 < h)
                fra_graph_add_edge(&graph.g, k, k + w, e[4 * x + kDown], e[4 * x + kDown]);
            if (x + 1 < w)
                fra_graph_add_edge(&graph.g, k, k + 1, e[4 * x + kRight], e[4 * x + kRight]);
        }
    }

    *out = graph.release();
    return FRA_OK;
}

int fra_graphcut_segment(void *mem, const fra_input *work, const fra_image *weights, const fra_rect *rect,
                         fra_image *out, const fra_image *penalty)
{
    if (!work || !weights || !rect || !out)
        return FRA_E_NULL;
    if (out->depth != 8 || out->channels != 1)
        return FRA_E_ARG;
    if (!sameSize(work, out))
        return FRA_E_SIZE_MISMATCH;

    // Starts as an empty record and is filled only when the build succeeds, so it can be freed on
    // every return.
    Graph graph(mem);
    int status = fra_graphcut_segment_graph(mem, work, weights, penalty, &graph.g);
    if (status != FRA_OK)
        return status;
    status = fra_graph_maxflow(mem, &graph.g);
    if (status != FRA_OK)
        return status;
    const fra_graph_node *nodes = graph.g.nodes;
    for (int y = 0; y < work->height; ++y) {
        uint8_t *o = row8(out, y);
        const fra_graph_node *n = nodes + int64_t(y) * work->width;
        // Nodes the flow left in neither tree have a clear sink bit after the run and so come out
        // as 255.
        for (int x = 0; x < work->width; ++x)
            o[x] = (n[x].flags & FRA_GRAPH_SINK) ? 0 : 255;
    }
    return FRA_OK;
}

int fra_graphcut_refine(void *mem, const fra_input *work, const fra_image *trimap, const fra_hist_pair *pair,
                        fra_image *out)
{
    if (!work || !trimap || !pair || !out || !pair->fg || !pair->bg)
        return FRA_E_NULL;
    const bool yuyv = work->format == FRA_FORMAT_YUYV;
    if (!yuyv && work->format != FRA_FORMAT_BGR24 && work->format != FRA_FORMAT_YCBCR24)
        return FRA_E_ARG;
    // The YUYV cell index below is fixed at 32 steps per channel whatever bins says, so smaller
    // tables would be read past their end.
    if (yuyv ? pair->bins < 32 : pair->bins < 1)
        return FRA_E_ARG;
    int status = checkWork(work);
    if (status == FRA_OK)
        status = checkPlane(work, trimap, 8);
    if (status == FRA_OK)
        status = checkPlane(work, out, 8);
    if (status != FRA_OK)
        return status;

    const int w = work->width, h = work->height;
    // The band is counted first because the graph's capacity has to be known before the first node
    // is added.
    int64_t band = 0;
    for (int y = 0; y < h; ++y) {
        const uint8_t *t = row8(trimap, y);
        for (int x = 0; x < w; ++x)
            band += t[x] == 128;
    }
    if (band + kRefineSpare > FRA_GRAPH_MAX_NODES)
        return FRA_E_GRAPH_SIZE;

    Image ids(mem, w, h, 32, 1);
    Image edges(mem, w, h, 32, 4);
    if (!ids.get() || !edges.get())
        return FRA_E_NOMEM;

    for (int y = 0; y + 1 < h; ++y) {
        const uint8_t *t = row8(trimap, y);
        const uint8_t *p = inputRow(work, y);
        const uint8_t *below = inputRow(work, y + 1);
        int32_t *e = edges.row32(y);
        for (int x = 0; x + 1 < w; ++x) {
            // Weights are needed only where an edge can start, and an edge starts only at a band
            // pixel.
            if (t[x] != 128)
                continue;
            if (yuyv) {
                const int32_t dr = p[2 * x] - p[2 * x + 2];
                const int32_t dd = p[2 * x] - below[2 * x];
                e[4 * x + kRight] = smooth(kRefineWeightYuyv, dr * dr);
                e[4 * x + kDown] = smooth(kRefineWeightYuyv, dd * dd);
            } else {
                e[4 * x + kRight] = smooth(kRefineWeight3, d2of3(p + 3 * x, p + 3 * x + 3));
                e[4 * x + kDown] = smooth(kRefineWeight3, d2of3(p + 3 * x, below + 3 * x));
            }
        }
    }

    Graph graph(mem);
    status = fra_graph_init(mem, &graph.g, int32_t(band) + kRefineSpare, int32_t(4 * band) + kRefineSpare);
    if (status != FRA_OK)
        return status;

    // Band pixels are numbered in row order and the others get -1, so the id image serves both as
    // node lookup and as band test.
    for (int y = 0; y < h; ++y) {
        const uint8_t *t = row8(trimap, y);
        int32_t *id = ids.row32(y);
        for (int x = 0; x < w; ++x)
            id[x] = t[x] == 128 ? fra_graph_add_node(&graph.g) : -1;
    }

    const float lnFg = fra_log_int(pair->fg_total);
    const float lnBg = fra_log_int(pair->bg_total);
    const int bins = pair->bins;
    auto addTerms = [&](int32_t node, int c0, int c1, int c2) {
        // For YUYV with Y 100, Cb 120 and Cr 150 the cell is 12 * 1024 + 15 * 32 + 18 = 12786. The
        // 3-byte form scales each channel by bins instead, again with the first channel varying
        // slowest.
        const int32_t cell = yuyv ? (c0 >> 3) * 1024 + (c1 >> 3) * 32 + (c2 >> 3)
                                  : bins * bins * ((bins * c0) >> 8) + bins * ((bins * c1) >> 8)
                                        + ((bins * c2) >> 8);
        // Each side pays the negative log-likelihood of the other model.
        const int32_t source = logRatio(lnBg, pair->bg[cell]);
        // A colour absent from the background model but holding 50 of 1,000 foreground counts
        // gives source 15 and sink 3, a net pull of 12 units towards foreground.
        const int32_t sink = logRatio(lnFg, pair->fg[cell]);
        fra_graph_add_tweights(&graph.g, node, units(source), units(sink));
    };
    for (int y = 0; y < h; ++y) {
        const uint8_t *p = inputRow(work, y);
        const int32_t *id = ids.row32(y);
        if (yuyv) {
            for (int x = 0; x + 1 < w; x += 2) {
                const uint8_t *q = p + 2 * x;
                // The two pixels of a pair are tested separately, since the band may contain just
                // one of them.
                if (id[x] >= 0)
                    addTerms(id[x], q[0], q[1], q[3]);
                if (id[x + 1] >= 0)
                    addTerms(id[x + 1], q[2], q[1], q[3]);
            }
        } else {
            for (int x = 0; x < w; ++x) {
                if (id[x] >= 0)
                    addTerms(id[x], p[3 * x], p[3 * x + 1], p[3 * x + 2]);
            }
        }
    }

    for (int y = 0; y < h; ++y) {
        const int32_t *id = ids.row32(y);
        const int32_t *idBelow = y + 1 < h ? ids.row32(y + 1) : nullptr;
        const int32_t *e = edges.row32(y);
        for (int x = 0; x < w; ++x) {
            if (id[x] < 0)
                continue;
            // Edges join band pixels only. The fixed pixels beside the band have no node and exert
            // no pull on it, so the decision rests on colour and on neighbours within the band.
            if (idBelow && idBelow[x] >= 0)
                fra_graph_add_edge(&graph.g, id[x], idBelow[x], e[4 * x + kDown], e[4 * x + kDown]);
            if (x + 1 < w && id[x + 1] >= 0)
                fra_graph_add_edge(&graph.g, id[x], id[x + 1], e[4 * x + kRight], e[4 * x + kRight]);
        }
    }

    // Without any band pixel the graph has no usable node, the flow returns at once and the result
    // is simply the trimap's 255 area.
    status = fra_graph_maxflow(mem, &graph.g);
    if (status != FRA_OK)
        return status;
    for (int y = 0; y < h; ++y) {
        const uint8_t *t = row8(trimap, y);
        const int32_t *id = ids.row32(y);
        uint8_t *o = row8(out, y);
        for (int x = 0; x < w; ++x) {
            // Known foreground is copied, band pixels take their side of the cut, and any other
            // trimap value becomes 0.
            if (t[x] == 255)
                o[x] = 255;
            else if (t[x] == 128)
                o[x] = (graph.g.nodes[id[x]].flags & FRA_GRAPH_SINK) ? 0 : 255;
            else
                o[x] = 0;
        }
    }
    return FRA_OK;
}

} // extern "C"
