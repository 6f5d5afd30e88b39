#include "fra_graphcut.h"
#include "fra_hist.h"
#include "fra_math.h"
#include "fra_segfixtures.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

using fratest::Image;
using fratest::Input;
using fratest::Scene;

// Colour of pixel (x, y): bytes 0..2 of a 3-byte pixel, (Yk, U, V) for YUYV.
void colourAt(Input &img, int x, int y, int c[3])
{
    if (img.rec.format == FRA_FORMAT_YUYV) {
        const uint8_t *p = img.row(y) + 4 * (x / 2);
        c[0] = p[2 * (x % 2)];
        c[1] = p[1];
        c[2] = p[3];
    } else {
        const uint8_t *p = img.px3(x, y);
        c[0] = p[0];
        c[1] = p[1];
        c[2] = p[2];
    }
}

// Terminal capacity a pixel's node should hold, written from the formulas:
// F and S in whole units, each shifted by 16, stored as F - S.
int64_t referenceTerminal(Input &img, int x, int y, int wt, int32_t penalty, const fra_color_stats &st,
                          const fra_hist &fg)
{
    const bool yuyv = img.rec.format == FRA_FORMAT_YUYV;
    int c[3];
    colourAt(img, x, y, c);
    int64_t d = 0;
    for (int k = 0; k < 3; ++k)
        d += int64_t(c[k] - st.mean[k]) * (c[k] - st.mean[k]) * (65536 / (st.var[k] + 1));
    d = std::min<int64_t>(d, INT32_MAX);
    const int b0 = c[0] * fg.bins[0] / 256, b1 = c[1] * fg.bins[1] / 256, b2 = c[2] * fg.bins[2] / 256;
    const int64_t r = fg.cells[(b0 * fg.bins[1] + b1) * fg.bins[2] + b2];
    const int64_t p = fg.total;
    const int64_t l = r == 0 ? 15 : int64_t(double(fra_log_int(int(p)) - fra_log_int(int(r))) + 0.5);
    int64_t s = (52428 * l + 13107 * (d / 131072)) / 65536;
    int64_t f = (167772160 / (d / 65536 + 1) + r * ((yuyv ? 335544320 : 167772160) / p)) / (1 << 24);
    if (wt == 255)
        f += 100;
    if (!yuyv && wt == 0) {
        f = 0;
        s += 50;
    }
    if (yuyv && penalty > 0)
        s += 2 * int64_t(penalty);
    s = std::min<int64_t>(s, 32767);
    return f * 65536 - s * 65536;
}

// The residual of the arc from node a to node b, -1 when there is none.
int64_t arcTo(const fra_graph &g, int a, int b)
{
    for (int k = g.nodes[a].first; k != -1; k = g.arcs[k].next)
        if (g.arcs[k].head == b)
            return g.arcs[k].residual;
    return -1;
}

void expectReferenceGraph(int format, int w, int h, unsigned seed)
{
    SCOPED_TRACE(format);
    Input img(format, w, h);
    Image weights(w, h);
    Image penalty(w, h, 32, 1);
    std::mt19937 rng(seed);
    const int wts[] = {0, 0, 40, 128, 200, 254, 255, 255}; // 254 is no sure face
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const bool inside = std::abs(x - w / 2) < w / 4 && std::abs(y - h / 2) < h / 3;
            int c[3];
            for (int k = 0; k < 3; ++k)
                c[k] = int((inside ? 150 : 70) + rng() % 60);
            if (format == FRA_FORMAT_YUYV)
                img.setYuyv(x, y, c[0], c[1], c[2]);
            else
                for (int k = 0; k < 3; ++k)
                    img.px3(x, y)[k] = uint8_t(c[k]);
            weights.at(x, y) = uint8_t(inside ? wts[3 + rng() % 5] : wts[rng() % 5]);
            const int32_t pens[] = {-20, -1, 0, 3, 40, 1 << 30};
            penalty.at32(x, y) = pens[rng() % 6];
        }
    }

    fra_graph g{};
    ASSERT_EQ(fra_graphcut_segment_graph(nullptr, &img.rec, weights.img, penalty.img, &g), 0);
    ASSERT_EQ(g.node_limit, w * h + 11);
    ASSERT_EQ(g.arc_limit, 4 * w * h);
    EXPECT_EQ(g.node_count, w * h);
    EXPECT_EQ(g.arc_count, 2 * ((w - 1) * h + w * (h - 1)));

    // The colour models the terms are made of.
    Image sure(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            sure.at(x, y) = weights.at(x, y) == 255 ? 255 : 0;
    fra_color_stats st{};
    ASSERT_EQ(fra_mask_color_stats_any(&img.rec, sure.img, &st), 0);
    const bool yuyv = format == FRA_FORMAT_YUYV;
    fra_hist fg{{yuyv ? 8 : 16, yuyv ? 32 : 16, yuyv ? 32 : 16}, 0, nullptr};
    fra_hist bg = fg;
    ASSERT_EQ(fra_hist_alloc(nullptr, &fg), 0);
    ASSERT_EQ(fra_hist_alloc(nullptr, &bg), 0);
    ASSERT_EQ(yuyv ? fra_hist_build_yuyv_soft(&img.rec, weights.img, &fg, &bg)
                   : fra_hist_build_bgr_soft(&img.rec, weights.img, &fg, &bg),
              0);

    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            SCOPED_TRACE(testing::Message() << "pixel " << x << "," << y);
            const int k = y * w + x;
            const int wt = weights.at(x, y);
            const int64_t want = yuyv && w % 2 && x == w - 1
                                     ? 0
                                     : referenceTerminal(img, x, y, wt, penalty.at32(x, y), st, fg);
            ASSERT_EQ(g.nodes[k].terminal, want);
            if (!yuyv && wt == 0) {
                EXPECT_LE(g.nodes[k].terminal, -(50 << 16)) << "no source capacity";
            }

            int c[3], n[3];
            colourAt(img, x, y, c);
            if (x + 1 < w) {
                colourAt(img, x + 1, y, n);
                int64_t want = 0;
                if (!yuyv)
                    want = 147456000 / ((c[0] - n[0]) * (c[0] - n[0]) + (c[1] - n[1]) * (c[1] - n[1])
                                        + (c[2] - n[2]) * (c[2] - n[2]) + 1);
                else if (y + 1 < h)
                    want = 29491200 / ((c[0] - n[0]) * (c[0] - n[0]) + 1);
                EXPECT_EQ(arcTo(g, k, k + 1), want) << "right";
                EXPECT_EQ(arcTo(g, k + 1, k), want);
            }
            if (y + 1 < h) {
                colourAt(img, x, y + 1, n);
                int64_t want = 0;
                if (!yuyv)
                    want = 147456000 / ((c[0] - n[0]) * (c[0] - n[0]) + (c[1] - n[1]) * (c[1] - n[1])
                                        + (c[2] - n[2]) * (c[2] - n[2]) + 1);
                else if (x + 1 < w)
                    want = 29491200 / ((c[0] - n[0]) * (c[0] - n[0]) + 1);
                EXPECT_EQ(arcTo(g, k, k + w), want) << "down";
            }
        }
    }
    fra_hist_free(nullptr, &fg);
    fra_hist_free(nullptr, &bg);
    fra_graph_free(nullptr, &g);
}

TEST(GraphCutSegment, GraphHoldsTheDataAndSmoothnessTerms)
{
    expectReferenceGraph(FRA_FORMAT_BGR24, 12, 9, 1);
    expectReferenceGraph(FRA_FORMAT_YUYV, 13, 9, 2);
    expectReferenceGraph(FRA_FORMAT_YUYV, 14, 7, 3);
}

TEST(GraphCutSegment, ArgumentsAndLimits)
{
    Input bgr(FRA_FORMAT_BGR24, 8, 6), yuyv(FRA_FORMAT_YUYV, 8, 6), ycc(FRA_FORMAT_YCBCR24, 8, 6);
    Image wt(8, 6), out(8, 6), pen(8, 6, 32, 1), narrow(7, 6);
    wt.fill(255);
    const fra_rect r{0, 0, 8, 6};
    // One column whose pixels are missing.
    Input column(FRA_FORMAT_BGR24, 1, 6);
    fra_input bare = column.rec;
    bare.plane[0] = nullptr;
    Image wt1(1, 6), out1(1, 6), pen1(1, 6, 32, 1);
    wt1.fill(255);
    const fra_rect r1{0, 0, 1, 6};
    struct Case
    {
        const char *name;
        const fra_input *work;
        const fra_image *weights;
        const fra_rect *rect;
        fra_image *out;
        const fra_image *penalty;
        int status;
    };
    const Case cases[] = {
        {"work null", nullptr, wt.img, &r, out.img, pen.img, -4003},
        {"weights null", &bgr.rec, nullptr, &r, out.img, pen.img, -4003},
        {"rectangle null", &bgr.rec, wt.img, nullptr, out.img, pen.img, -4003},
        {"output null", &bgr.rec, wt.img, &r, nullptr, pen.img, -4003},
        {"YUYV without penalty", &yuyv.rec, wt.img, &r, out.img, nullptr, -4003},
        {"3-byte without penalty", &bgr.rec, wt.img, &r, out.img, nullptr, 0},
        {"format 32", &ycc.rec, wt.img, &r, out.img, pen.img, -4002},
        {"weights of another size", &bgr.rec, narrow.img, &r, out.img, pen.img, -202},
        {"output of another size", &bgr.rec, wt.img, &r, narrow.img, pen.img, -202},
        {"one column without pixels", &bare, wt1.img, &r1, out1.img, pen1.img, -4003},
    };
    for (const Case &c : cases)
        EXPECT_EQ(fra_graphcut_segment(nullptr, c.work, c.weights, c.rect, c.out, c.penalty), c.status) << c.name;

    // No weight above 0 leaves the foreground peak at 0.
    wt.fill(0);
    EXPECT_EQ(fra_graphcut_segment(nullptr, &bgr.rec, wt.img, &r, wt.img, pen.img), -4001);
    EXPECT_EQ(fra_graphcut_segment(nullptr, &yuyv.rec, wt.img, &r, wt.img, pen.img), -4001);

    // The graph limit: w h + 10 nodes of at most 81,920.
    struct Size
    {
        int w, h, status;
    };
    for (const Size s : {Size{300, 300, -4007}, Size{81911, 1, -4007}, Size{40955, 2, 0}}) {
        SCOPED_TRACE(s.w);
        Input big(FRA_FORMAT_BGR24, s.w, s.h);
        Image bw(s.w, s.h), bp(s.w, s.h, 32, 1);
        bw.fill(200);
        EXPECT_EQ(fra_graphcut_segment(nullptr, &big.rec, bw.img, &r, bw.img, bp.img), s.status);
    }
}

double iou(Image &out, const Scene &s)
{
    int both = 0, either = 0;
    for (int y = 0; y < s.h; ++y)
        for (int x = 0; x < s.w; ++x) {
            const bool a = out.at(x, y) == 255, b = s.inside(x, y);
            both += a && b;
            either += a || b;
        }
    return either ? double(both) / either : 0.0;
}

// A trimap-like weight image: sure face deep inside, sure background far outside,
// a band of prior belief around the edge; the penalty is the signed distance.
void priorOf(const Scene &s, Image &weights, Image &penalty)
{
    for (int y = 0; y < s.h; ++y)
        for (int x = 0; x < s.w; ++x) {
            const double d = s.edgeDistance(x, y);
            weights.at(x, y) = uint8_t(d < -7 ? 255 : d > 7 ? 0 : d < 0 ? 170 : 90);
            penalty.at32(x, y) = int32_t(std::lround(d));
        }
}

TEST(GraphCutSegment, NoisyTwoColourSceneIsFound)
{
    for (int format : {FRA_FORMAT_BGR24, FRA_FORMAT_YUYV}) {
        SCOPED_TRACE(format);
        const Scene s{121, 141, 60.0, 72.0, 40.0, 50.0, {170, 110, 150}, {95, 135, 115}, 12.0, 35};
        Input img(format, s.w, s.h);
        fratest::paint(s, img);
        Image weights(s.w, s.h), penalty(s.w, s.h, 32, 1);
        priorOf(s, weights, penalty);
        const fra_rect r{0, 0, s.w, s.h};
        ASSERT_EQ(fra_graphcut_segment(nullptr, &img.rec, weights.img, &r, weights.img, penalty.img), 0);
        const double score = iou(weights, s);
        EXPECT_GE(score, 0.95);
        for (int y = 0; y < s.h; ++y)
            for (int x = 0; x < s.w; ++x)
                ASSERT_TRUE(weights.at(x, y) == 0 || weights.at(x, y) == 255);
    }
}

// Without any 255 weight the statistics are all 0 and the data distance of a grey
// YUYV pixel passes 32 bits; it is clamped and the run completes.
TEST(GraphCutSegment, EmptySureFaceSetOnGreyYuyv)
{
    const Scene s{90, 100, 45.0, 50.0, 30.0, 38.0, {128, 128, 128}, {128, 128, 128}, 0.0, 1};
    Input img(FRA_FORMAT_YUYV, s.w, s.h);
    fratest::paint(s, img);
    Image weights(s.w, s.h), penalty(s.w, s.h, 32, 1);
    for (int y = 0; y < s.h; ++y)
        for (int x = 0; x < s.w; ++x) {
            weights.at(x, y) = s.inside(x, y) ? 100 : 0;
            penalty.at32(x, y) = s.inside(x, y) ? -5 : 1 << 30;
        }
    const fra_rect r{0, 0, s.w, s.h};
    Image out(s.w, s.h);
    ASSERT_EQ(fra_graphcut_segment(nullptr, &img.rec, weights.img, &r, out.img, penalty.img), 0);
    // The clamped distance outweighs the colour term everywhere: all background.
    for (int y = 0; y < s.h; ++y)
        for (int x = 0; x < s.w; ++x)
            ASSERT_EQ(out.at(x, y), 0) << x << "," << y;
}

class Pair
{
public:
    explicit Pair(int bins) : p{bins, 0, 0, nullptr, nullptr}
    {
        const size_t n = size_t(bins) * bins * bins;
        p.fg = static_cast<int32_t *>(calloc(n, sizeof(int32_t)));
        p.bg = static_cast<int32_t *>(calloc(n, sizeof(int32_t)));
    }
    ~Pair()
    {
        free(p.fg);
        free(p.bg);
    }
    fra_hist_pair p;
};

TEST(GraphCutRefine, WithoutBandCopiesTheSureFace)
{
    Input img(FRA_FORMAT_BGR24, 5, 4);
    Image trimap(5, 4), out(5, 4);
    const uint8_t values[] = {0, 255, 7, 254, 255, 1};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            trimap.at(x, y) = values[(x + 2 * y) % 6];
    out.fill(99);
    Pair pair(16);
    ASSERT_EQ(fra_graphcut_refine(nullptr, &img.rec, trimap.img, &pair.p, out.img), 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(out.at(x, y), trimap.at(x, y) == 255 ? 255 : 0) << x << "," << y;
}

// Colours 127 and 128 fall into different cells with 2 bins; A's cell holds only
// foreground counts, B's only background counts (15 units either way), and the
// edge between them would carry 75 units.
TEST(GraphCutRefine, BandPixelsSplitByASureFacePixelAreNotJoined)
{
    struct Case
    {
        const char *name;
        int bx, sureX;
    };
    for (const Case c : {Case{"split by 255", 3, 2}, Case{"adjacent", 2, -1}}) {
        SCOPED_TRACE(c.name);
        Input img(FRA_FORMAT_BGR24, 6, 3);
        Image trimap(6, 3), out(6, 3);
        trimap.fill(0);
        img.px3(1, 1)[0] = 127;
        img.px3(c.bx, 1)[0] = 128;
        trimap.at(1, 1) = 128;
        trimap.at(c.bx, 1) = 128;
        if (c.sureX >= 0) {
            trimap.at(c.sureX, 1) = 255;
            img.px3(c.sureX, 1)[0] = 127;
        }
        Pair pair(2);
        pair.p.fg[0] = 100;
        pair.p.bg[4] = 100;
        pair.p.fg_total = 100;
        pair.p.bg_total = 100;
        ASSERT_EQ(fra_graphcut_refine(nullptr, &img.rec, trimap.img, &pair.p, out.img), 0);
        if (c.sureX >= 0) {
            EXPECT_EQ(out.at(1, 1), 255);
            EXPECT_EQ(out.at(c.bx, 1), 0);
            EXPECT_EQ(out.at(c.sureX, 1), 255);
        } else {
            EXPECT_EQ(out.at(1, 1), out.at(c.bx, 1));
        }
    }
}

TEST(GraphCutRefine, YuyvCellsUseThirtyTwoBinsWhateverThePairSays)
{
    Input img(FRA_FORMAT_YUYV, 8, 3);
    Image trimap(8, 3), out(8, 3);
    trimap.fill(0);
    img.setYuyv(1, 1, 100, 50, 200); // 32-bin cell 12 * 1024 + 6 * 32 + 25
    img.setYuyv(5, 1, 30, 220, 10);  // cell 3 * 1024 + 27 * 32 + 1
    trimap.at(1, 1) = 128;
    trimap.at(5, 1) = 128;
    trimap.at(6, 1) = 128; // pair partner of 5, same chroma: an empty cell
    for (int bins : {32, 64}) {
        SCOPED_TRACE(bins);
        Pair pair(bins);
        pair.p.fg[12 * 1024 + 6 * 32 + 25] = 40;
        pair.p.bg[3 * 1024 + 27 * 32 + 1] = 40;
        pair.p.fg_total = pair.p.bg_total = 40;
        out.fill(9);
        ASSERT_EQ(fra_graphcut_refine(nullptr, &img.rec, trimap.img, &pair.p, out.img), 0);
        EXPECT_EQ(out.at(1, 1), 255);
        EXPECT_EQ(out.at(5, 1), 0);
        EXPECT_EQ(out.at(0, 0), 0);
    }
    Pair small(16);
    EXPECT_EQ(fra_graphcut_refine(nullptr, &img.rec, trimap.img, &small.p, out.img), -4002)
        << "fewer cells than the 32-bin index reaches";
}

// Worked terminal and edge capacities in units of 65,536. An empty cell costs 15
// units; a tie between the two terminal capacities leaves the pixel free, which reads
// as face. The edge of two band pixels is 150 / (d^2 + 1) units for 3-byte pixels and
// 50 / (dY^2 + 1) for YUYV, truncated in raw capacity: with d^2 = 150 it is just
// below 1 unit, with dY^2 = 16 just below 3, so a neighbour needing exactly 1 or 3
// units of sink capacity stays on the sink side.
TEST(GraphCutRefine, EmptyCellsAndEdgeWeightsDecide)
{
    struct Px
    {
        int x;
        int c[3];
        int fg, bg; // counts of its cell
        int want;
        int y = 1;
    };
    struct Case
    {
        const char *what;
        int format, bins, fgTotal, bgTotal;
        std::vector<Px> band;
    } cases[] = {
        // ln 3,000,000 = 14.9 rounds to 15 against 15 for the empty foreground cell.
        {"empty foreground cell against 15", FRA_FORMAT_BGR24, 2, 0, 3000000, {{1, {10, 10, 10}, 0, 1, 255}}},
        // ln 9,000,000 = 16.01: 16 units to the sink against 15 for the empty cell.
        {"empty background cell against 16", FRA_FORMAT_BGR24, 2, 9000000, 0, {{1, {10, 10, 10}, 1, 0, 0}}},
        // A: 15 to the source. B: ln 27 - ln 10 = 0.99, 1 unit to the sink, against
        // 150 x 65,536 / 151 = 65,102 through the edge from A.
        {"3-byte edge", FRA_FORMAT_BGR24, 2, 27, 5,
         {{1, {121, 118, 127}, 17, 0, 255}, {2, {128, 128, 128}, 10, 5, 0}}},
        // A: 15 to the source. B: ln 20 - ln 1 = 3.0 units to the sink, against
        // 50 x 65,536 / 17 = 192,752 (2.94 units) through the edge from A.
        {"YUYV edge", FRA_FORMAT_YUYV, 32, 20, 5, {{2, {100, 90, 160}, 19, 0, 255}, {3, {104, 90, 160}, 1, 5, 0}}},
        // Only the middle byte puts the pixel in cell 2: ln 1 - ln 1 = 0 to the source
        // against 15 to the sink for the empty foreground cell.
        {"3-byte cell of all three bytes", FRA_FORMAT_BGR24, 2, 1, 1, {{1, {10, 200, 10}, 0, 1, 0}}},
        // The 3-byte edge again, downwards in the first column: it is added once.
        {"3-byte edge down the first column", FRA_FORMAT_BGR24, 2, 27, 5,
         {{0, {121, 118, 127}, 17, 0, 255, 1}, {0, {128, 128, 128}, 10, 5, 0, 2}}},
        // The band's first node (id 0) is the second pixel of a pair: ln 1 - ln 1 = 0 to
        // the source against 15 to the sink.
        {"YUYV band starting on a pair's second pixel", FRA_FORMAT_YUYV, 32, 1, 1,
         {{3, {104, 90, 160}, 0, 1, 0}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Input img(c.format, 6, 4);
        Image trimap(6, 4), out(6, 4);
        trimap.fill(0);
        Pair pair(c.bins);
        pair.p.fg_total = c.fgTotal;
        pair.p.bg_total = c.bgTotal;
        for (const Px &px : c.band) {
            int cell;
            if (c.format == FRA_FORMAT_YUYV) {
                img.setYuyv(px.x, px.y, px.c[0], px.c[1], px.c[2]);
                cell = (px.c[0] >> 3) * 1024 + (px.c[1] >> 3) * 32 + (px.c[2] >> 3);
            } else {
                for (int k = 0; k < 3; ++k)
                    img.px3(px.x, px.y)[k] = uint8_t(px.c[k]);
                cell = ((px.c[0] * c.bins) >> 8) * c.bins * c.bins + ((px.c[1] * c.bins) >> 8) * c.bins +
                       ((px.c[2] * c.bins) >> 8);
            }
            pair.p.fg[cell] = px.fg;
            pair.p.bg[cell] = px.bg;
            trimap.at(px.x, px.y) = 128;
        }
        ASSERT_EQ(fra_graphcut_refine(nullptr, &img.rec, trimap.img, &pair.p, out.img), 0);
        for (const Px &px : c.band)
            EXPECT_EQ(out.at(px.x, px.y), px.want) << "band pixel " << px.x << ", " << px.y;
    }
}

TEST(GraphCutRefine, ArgumentsAndLimits)
{
    Input img(FRA_FORMAT_BGR24, 6, 3);
    Image trimap(6, 3), out(6, 3);
    Pair pair(16);
    fra_hist_pair empty{16, 0, 0, nullptr, nullptr};
    EXPECT_EQ(fra_graphcut_refine(nullptr, nullptr, trimap.img, &pair.p, out.img), -4003);
    EXPECT_EQ(fra_graphcut_refine(nullptr, &img.rec, nullptr, &pair.p, out.img), -4003);
    EXPECT_EQ(fra_graphcut_refine(nullptr, &img.rec, trimap.img, nullptr, out.img), -4003);
    EXPECT_EQ(fra_graphcut_refine(nullptr, &img.rec, trimap.img, &empty, out.img), -4003);
    EXPECT_EQ(fra_graphcut_refine(nullptr, &img.rec, trimap.img, &pair.p, nullptr), -4003);

    Input big(FRA_FORMAT_BGR24, 300, 300);
    Image band(300, 300), bigOut(300, 300);
    band.fill(128);
    EXPECT_EQ(fra_graphcut_refine(nullptr, &big.rec, band.img, &pair.p, bigOut.img), -4007);
    for (int x = 0; x < 300; ++x)
        for (int y = 0; y < 31; ++y)
            band.at(x, y) = 0; // 269 rows of 300: 80,700 band pixels
    EXPECT_EQ(fra_graphcut_refine(nullptr, &big.rec, band.img, &pair.p, bigOut.img), 0);
    // At most 81,870 band pixels (50 nodes beside them within 81,920).
    band.fill(128);
    for (int k = 0; k < 90000 - 81870; ++k)
        band.at(k % 300, k / 300) = 0;
    EXPECT_EQ(fra_graphcut_refine(nullptr, &big.rec, band.img, &pair.p, bigOut.img), 0);
    band.at(8129 % 300, 8129 / 300) = 128; // one more
    EXPECT_EQ(fra_graphcut_refine(nullptr, &big.rec, band.img, &pair.p, bigOut.img), -4007);
}

} // namespace
