#include "fra_morph.h"
#include "fra_owners.h"
#include "fra_regions.h"
#include "fra_shapes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <vector>

namespace {

using fratest::ImagePtr;
using fratest::make;

uint8_t &at(const fra_image *img, int x, int y)
{
    return img->data[static_cast<int64_t>(y) * img->pitch + x];
}

int32_t &at32(const fra_image *img, int x, int y)
{
    return reinterpret_cast<int32_t *>(img->data + static_cast<int64_t>(y) * img->pitch)[x];
}

// A mask from rows of '#' (255) and '.' (0).
ImagePtr fromText(const std::vector<const char *> &rows)
{
    ImagePtr img = make(static_cast<int>(std::strlen(rows[0])), static_cast<int>(rows.size()));
    for (int y = 0; y < img->height; ++y)
        for (int x = 0; x < img->width; ++x)
            at(img.get(), x, y) = rows[y][x] == '#' ? 255 : 0;
    return img;
}

std::vector<std::string> toText(const fra_image *img)
{
    std::vector<std::string> rows;
    for (int y = 0; y < img->height; ++y) {
        std::string row;
        for (int x = 0; x < img->width; ++x)
            row += at(img, x, y) == 255 ? '#' : at(img, x, y) == 0 ? '.' : '?';
        rows.push_back(row);
    }
    return rows;
}

ImagePtr randomMask(std::mt19937 &rng, int w, int h, int percent)
{
    ImagePtr img = make(w, h);
    std::uniform_int_distribution<int> d(0, 99);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            at(img.get(), x, y) = d(rng) < percent ? 255 : 0;
    return img;
}

TEST(FraMorph, CloseFillsSmallGapsOnly)
{
    ImagePtr m = fromText({"..........", ".###.#..#.", ".#.#.#..#.", ".###.#..#.", ".........."});
    ASSERT_EQ(fra_mask_close(nullptr, m.get(), 1), FRA_OK);
    // The hole closes, the one-pixel gap closes, the two-pixel gap closes.
    EXPECT_EQ(toText(m.get()), (std::vector<std::string>{"..........", ".########.", ".########.", ".########.",
                                                         ".........."}));
    ImagePtr gaps = fromText({"#..#...#", "#..#...#", "#..#...#"});
    ASSERT_EQ(fra_mask_close(nullptr, gaps.get(), 1), FRA_OK);
    EXPECT_EQ(toText(gaps.get()), (std::vector<std::string>{"####...#", "####...#", "####...#"}));
    ImagePtr edge = fromText({"###", "###"});
    ASSERT_EQ(fra_mask_close(nullptr, edge.get(), 1), FRA_OK);
    EXPECT_EQ(toText(edge.get()), (std::vector<std::string>{"###", "###"}));
}

// Brute-force references.
ImagePtr referenceClose(const fra_image *m, int r)
{
    const int w = m->width, h = m->height, pw = w + 2 * r, ph = h + 2 * r;
    std::vector<int> pad(pw * ph, 0), dil(pw * ph, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pad[(y + r) * pw + x + r] = at(m, x, y);
    for (int y = 0; y < ph; ++y)
        for (int x = 0; x < pw; ++x) {
            int v = 0;
            for (int yy = std::max(0, y - r); yy <= std::min(ph - 1, y + r); ++yy)
                for (int xx = std::max(0, x - r); xx <= std::min(pw - 1, x + r); ++xx)
                    v = std::max(v, pad[yy * pw + xx]);
            dil[y * pw + x] = v;
        }
    ImagePtr out = make(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int v = 255;
            for (int yy = std::max(0, y + r - r); yy <= std::min(ph - 1, y + r + r); ++yy)
                for (int xx = std::max(0, x + r - r); xx <= std::min(pw - 1, x + r + r); ++xx)
                    v = std::min(v, dil[yy * pw + xx]);
            at(out.get(), x, y) = static_cast<uint8_t>(v);
        }
    return out;
}

ImagePtr referenceCross(const fra_image *m, int r, bool isMax)
{
    ImagePtr out = make(m->width, m->height);
    for (int y = 0; y < m->height; ++y)
        for (int x = 0; x < m->width; ++x) {
            int v = at(m, x, y);
            if (x >= r && y >= r && x < m->width - r && y < m->height - r)
                for (int k = -r; k <= r; ++k)
                    v = isMax ? std::max({v, (int)at(m, x + k, y), (int)at(m, x, y + k)})
                              : std::min({v, (int)at(m, x + k, y), (int)at(m, x, y + k)});
            at(out.get(), x, y) = static_cast<uint8_t>(v);
        }
    return out;
}

ImagePtr referenceBox(const fra_image *m, int r)
{
    ImagePtr out = make(m->width, m->height);
    const int k = 65536 / ((2 * r + 1) * (2 * r + 1));
    for (int y = 0; y < m->height; ++y)
        for (int x = 0; x < m->width; ++x) {
            int v = at(m, x, y);
            if (x >= r && y >= r && x < m->width - r && y < m->height - r) {
                int s = 0;
                for (int dy = -r; dy <= r; ++dy)
                    for (int dx = -r; dx <= r; ++dx)
                        s += at(m, x + dx, y + dy);
                v = (k * s) >> 16;
            }
            at(out.get(), x, y) = static_cast<uint8_t>(v);
        }
    return out;
}

bool same(const fra_image *a, const fra_image *b)
{
    return toText(a) == toText(b) && [&] {
        for (int y = 0; y < a->height; ++y)
            for (int x = 0; x < a->width; ++x)
                if (at(a, x, y) != at(b, x, y))
                    return false;
        return true;
    }();
}

TEST(FraMorph, FiltersEqualBruteForceOnRandomMasks)
{
    std::mt19937 rng(4122);
    std::uniform_int_distribution<int> side(1, 40);
    for (int i = 0; i < 200; ++i) {
        const int w = side(rng), h = side(rng), r = 1 + i % 3;
        SCOPED_TRACE(testing::Message() << w << "x" << h << " r " << r);
        ImagePtr m = randomMask(rng, w, h, 20 + i % 60);

        ImagePtr c(fra_image_clone(nullptr, m.get()));
        ASSERT_EQ(fra_mask_close(nullptr, c.get(), r), FRA_OK);
        ASSERT_TRUE(same(c.get(), referenceClose(m.get(), r).get()));

        ImagePtr e(fra_image_clone(nullptr, m.get()));
        ASSERT_EQ(fra_mask_erode(nullptr, e.get(), r), FRA_OK);
        ASSERT_TRUE(same(e.get(), referenceCross(m.get(), r, false).get()));

        ImagePtr x(fra_image_clone(nullptr, m.get()));
        fra_mask view;
        fra_mask_view_of_image(&view, x.get());
        ASSERT_EQ(fra_mask_close_cross(nullptr, &view, r), FRA_OK);
        ImagePtr dil = referenceCross(m.get(), r, true);
        ASSERT_TRUE(same(x.get(), referenceCross(dil.get(), r, false).get()));

        // Box smoothing and hysteresis on grey values.
        ImagePtr g = make(w, h);
        for (int k = 0; k < g->size; ++k)
            g->data[k] = static_cast<uint8_t>(rng());
        ImagePtr b(fra_image_clone(nullptr, g.get()));
        ASSERT_EQ(fra_box_smooth(nullptr, b.get(), r), FRA_OK);
        ASSERT_TRUE(same(b.get(), referenceBox(g.get(), r).get()));

        ImagePtr hy(fra_image_clone(nullptr, m.get()));
        ASSERT_EQ(fra_mask_hysteresis(nullptr, hy.get(), 2, 1, 100, 130), FRA_OK);
        ImagePtr sm = referenceBox(m.get(), 2);
        for (int yy = 0; yy < h; ++yy)
            for (int xx = 0; xx < w; ++xx) {
                const int s = at(sm.get(), xx, yy);
                const int want = s > 130 ? 255 : s < 100 ? 0 : at(m.get(), xx, yy);
                ASSERT_EQ(at(hy.get(), xx, yy), want) << xx << "," << yy;
            }
    }
}

TEST(FraMorph, SmoothingAndHysteresisCases)
{
    ImagePtr small = make(4, 4);
    for (int k = 0; k < small->size; ++k)
        small->data[k] = static_cast<uint8_t>(k * 13);
    ImagePtr before(fra_image_clone(nullptr, small.get()));
    ASSERT_EQ(fra_box_smooth(nullptr, small.get(), 2), FRA_OK);
    EXPECT_TRUE(same(small.get(), before.get()));
    ASSERT_EQ(fra_box_smooth(nullptr, small.get(), 0), FRA_OK);
    EXPECT_TRUE(same(small.get(), before.get()));
    EXPECT_EQ(fra_box_smooth(nullptr, nullptr, 1), FRA_E_ARG);

    ImagePtr dot = make(9, 9);
    at(dot.get(), 4, 4) = 255;
    ImagePtr sm(fra_image_clone(nullptr, dot.get()));
    fra_box_smooth(nullptr, sm.get(), 2);
    EXPECT_EQ(at(sm.get(), 4, 4), 10);
    ASSERT_EQ(fra_mask_hysteresis(nullptr, dot.get(), 2, 1, 100, 130), FRA_OK);
    EXPECT_EQ(at(dot.get(), 4, 4), 0);
    ImagePtr hole = make(9, 9);
    std::memset(hole->data, 255, hole->size);
    at(hole.get(), 4, 4) = 0;
    ImagePtr hs(fra_image_clone(nullptr, hole.get()));
    fra_box_smooth(nullptr, hs.get(), 2);
    EXPECT_EQ(at(hs.get(), 4, 4), 244);
    fra_mask_hysteresis(nullptr, hole.get(), 2, 1, 100, 130);
    EXPECT_EQ(at(hole.get(), 4, 4), 255);
    ImagePtr border = make(10, 10);
    for (int y = 0; y < 10; ++y)
        for (int x = 5; x < 10; ++x)
            at(border.get(), x, y) = 255;
    ImagePtr b0(fra_image_clone(nullptr, border.get()));
    fra_mask_hysteresis(nullptr, border.get(), 2, 1, 100, 130);
    EXPECT_TRUE(same(border.get(), b0.get()));
    EXPECT_EQ(fra_mask_hysteresis(nullptr, nullptr, 2, 1, 100, 130), FRA_E_NULL);

    // A flat grey mask smooths to floor(2621 * 25 * v / 65536) inside and keeps v on
    // its 2-pixel rim, and the thresholds are strict: a value of 130 or 100 is kept.
    struct Flat
    {
        int value, smoothed, inner, rim;
    } flats[] = {{132, 131, 255, 255}, {131, 130, 131, 255}, {101, 100, 101, 101}, {100, 99, 0, 100}};
    for (const Flat &f : flats) {
        ImagePtr m = make(9, 9);
        std::memset(m->data, f.value, m->size);
        ImagePtr fs(fra_image_clone(nullptr, m.get()));
        fra_box_smooth(nullptr, fs.get(), 2);
        ASSERT_EQ(at(fs.get(), 4, 4), f.smoothed) << f.value;
        ASSERT_EQ(fra_mask_hysteresis(nullptr, m.get(), 2, 1, 100, 130), FRA_OK);
        EXPECT_EQ(at(m.get(), 4, 4), f.inner) << f.value;
        EXPECT_EQ(at(m.get(), 0, 4), f.rim) << f.value;
    }
}

TEST(FraMorph, CutRuns)
{
    // maxLen 5, box left 2, top 3, right 8. Blocks are two rows tall: a column run of
    // 1 is always cut.
    const fra_rect box{2, 3, 8, 99};
    ImagePtr m = fromText({"..........", "...###....", "...###....", "..........", "..###.....", "..###.....",
                           ".......#..", ".......###"});
    ASSERT_EQ(fra_mask_cut_runs(m.get(), &box, 5), FRA_OK);
    // Runs of 3 above the box's top go; the same runs inside the box stay; a lone pixel
    // goes; a run that reaches the row's end (and columns open at the last row) stay.
    EXPECT_EQ(toText(m.get()), (std::vector<std::string>{"..........", "..........", "..........", "..........",
                                                         "..###.....", "..###.....", "..........", ".......###"}));
    // Left of the box the columns of a run of 2 rows are cut, inside they stay.
    ImagePtr cols = fromText({"......", "##.##.", "##.##.", "......", "......"});
    const fra_rect right{3, 0, 5, 99};
    fra_mask_cut_runs(cols.get(), &right, 5);
    EXPECT_EQ(toText(cols.get()), (std::vector<std::string>{"......", "...##.", "...##.", "......", "......"}));
    // A lone pixel in the bottom-right corner: its row and column runs are open.
    ImagePtr corner = fromText({"....", "....", "...#"});
    fra_mask_cut_runs(corner.get(), &box, 5);
    EXPECT_EQ(at(corner.get(), 3, 2), 255);
    EXPECT_EQ(fra_mask_cut_runs(m.get(), nullptr, 5), FRA_E_ARG);
    // Both limits are strict: above the top a run of maxLen stays, and a run whose
    // following pixel is the box's left column (e = L) is not left of the box. The
    // columns of the second mask reach the last row, so only the rows cut.
    ImagePtr full = fromText({"..#####...", "..#####...", "..........", ".........."});
    fra_mask_cut_runs(full.get(), &box, 5);
    EXPECT_EQ(toText(full.get()),
              (std::vector<std::string>{"..#####...", "..#####...", "..........", ".........."}));
    ImagePtr touching = fromText({"......", "###...", ".###..", ".###.."});
    const fra_rect fromFour{4, 0, 5, 99};
    fra_mask_cut_runs(touching.get(), &fromFour, 5);
    EXPECT_EQ(toText(touching.get()), (std::vector<std::string>{"......", "......", ".###..", ".###.."}));
    // The box's right column and top row are inside: a row run starting at R, a block
    // whose top row is T and a column run in column R all stay.
    struct Edge
    {
        const char *what;
        fra_rect box;
        std::vector<const char *> rows;
    } edges[] = {
        {"row run from R", {0, 0, 3, 99}, {".......", "...###.", "...###."}},
        {"block from row T", {0, 2, 9, 99}, {"..........", "..........", "..###.....", "..###.....", ".........."}},
        {"column run in R", {0, 0, 3, 99}, {"......", "..##..", "..##..", "......"}},
    };
    for (const Edge &e : edges) {
        ImagePtr m = fromText(e.rows);
        fra_mask_cut_runs(m.get(), &e.box, 5);
        EXPECT_EQ(toText(m.get()), std::vector<std::string>(e.rows.begin(), e.rows.end())) << e.what;
    }

    ImagePtr s = fromText({"##.###.#", "##.###.#", "##.###.#", "........", "#......."});
    ASSERT_EQ(fra_mask_cut_short_runs(s.get(), 2), FRA_OK);
    EXPECT_EQ(toText(s.get()),
              (std::vector<std::string>{"...###.#", "...###.#", "...###.#", "........", "........"}));
}

TEST(FraMorph, MeasuresAndDistance)
{
    ImagePtr empty = make(10, 8);
    fra_rect b;
    ASSERT_EQ(fra_mask_bounds(empty.get(), &b), FRA_OK);
    EXPECT_EQ(b.left, 9);
    EXPECT_EQ(b.top, 7);
    EXPECT_EQ(b.right, 0);
    EXPECT_EQ(b.bottom, 0);
    int cx = 0, cy = 0;
    ASSERT_EQ(fra_mask_centroid(empty.get(), 255, &cx, &cy), FRA_OK);
    EXPECT_EQ(cx, -1);
    EXPECT_EQ(cy, -1);
    ImagePtr m = fromText({".....", ".#...", "...#.", "....."});
    fra_mask_bounds(m.get(), &b);
    EXPECT_EQ(b.left, 1);
    EXPECT_EQ(b.right, 3);
    EXPECT_EQ(b.bottom, 2);
    fra_mask_centroid(m.get(), 255, &cx, &cy);
    EXPECT_EQ(cx, 2);
    EXPECT_EQ(cy, 1);

    ImagePtr five = fromText({".....", ".###.", ".###.", ".###.", "....."});
    ImagePtr d = make(5, 5, 32);
    ASSERT_EQ(fra_distance_transform(five.get(), d.get(), 255), FRA_OK);
    const int want[5][5] = {{2, 1, 1, 1, 2}, {1, 0, 0, 0, 1}, {1, 0, -1, 0, 1}, {1, 0, 0, 0, 1}, {2, 1, 1, 1, 2}};
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(at32(d.get(), x, y), want[y][x]) << x << "," << y;
}

// Breadth-first city-block search from the seeds of the distance transform.
TEST(FraMorph, DistanceTransformEqualsBreadthFirstSearch)
{
    std::mt19937 rng(30);
    std::uniform_int_distribution<int> side(1, 40);
    for (int i = 0; i < 200; ++i) {
        const int w = side(rng), h = side(rng);
        ImagePtr m = randomMask(rng, w, h, 10 + i % 80);
        ImagePtr d = make(w, h, 32);
        ASSERT_EQ(fra_distance_transform(m.get(), d.get(), 255), FRA_OK);
        std::vector<int> dist(w * h, 1 << 30);
        std::vector<int> queue;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const bool v = at(m.get(), x, y) == 255;
                bool seed = false;
                if (x == 0 || y == 0 || x == w - 1 || y == h - 1) {
                    seed = v;
                } else if (v) {
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx)
                            seed = seed || at(m.get(), x + dx, y + dy) != 255;
                }
                if (seed) {
                    dist[y * w + x] = 0;
                    queue.push_back(y * w + x);
                }
            }
        for (size_t q = 0; q < queue.size(); ++q) {
            const int x = queue[q] % w, y = queue[q] / w;
            const int nx[4] = {x - 1, x + 1, x, x}, ny[4] = {y, y, y - 1, y + 1};
            for (int k = 0; k < 4; ++k)
                if (nx[k] >= 0 && ny[k] >= 0 && nx[k] < w && ny[k] < h && dist[ny[k] * w + nx[k]] > dist[queue[q]] + 1) {
                    dist[ny[k] * w + nx[k]] = dist[queue[q]] + 1;
                    queue.push_back(ny[k] * w + nx[k]);
                }
        }
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int want = at(m.get(), x, y) == 255 ? -dist[y * w + x] : dist[y * w + x];
                ASSERT_EQ(at32(d.get(), x, y), want) << i << ": " << x << "," << y;
            }
    }
}

TEST(FraMorph, BandsLinesAndRectangles)
{
    ImagePtr src = fromText({"........", "........", "..####..", "..####..", "..####..", "........", "........"});
    ImagePtr dst = make(8, 7);
    std::memset(dst->data, 7, dst->size);
    fra_mask s, d;
    fra_mask_view_of_image(&s, src.get());
    fra_mask_view_of_image(&d, dst.get());
    ASSERT_EQ(fra_mask_boundary_band(&s, &d, 1, 255, 128), FRA_OK);
    // Every pixel of the block is on its border (each has a 0 neighbour) except the
    // middle of the middle row; the crosses around them cover the block and its ring.
    EXPECT_EQ(at(dst.get(), 0, 0), 0);
    EXPECT_EQ(at(dst.get(), 1, 3), 128);
    EXPECT_EQ(at(dst.get(), 2, 1), 128);
    EXPECT_EQ(at(dst.get(), 1, 1), 0);
    EXPECT_EQ(fra_mask_boundary_band(&s, &d, 3, 255, 128), FRA_E_ARG);
    EXPECT_EQ(fra_mask_boundary_band(&s, &d, 0, 255, 128), FRA_E_ARG);
    std::memset(dst->data, 0, dst->size);
    const fra_rect area{0, 0, 3, 99};
    ASSERT_EQ(fra_mask_boundary_band_rect(&s, &d, &area, 1, 255, 9), FRA_OK);
    EXPECT_EQ(at(dst.get(), 1, 3), 9);
    EXPECT_EQ(at(dst.get(), 6, 3), 0);

    ImagePtr line = make(6, 4);
    fra_draw_line(line->data, line->pitch, 0, 0, 4, 2, nullptr, 255);
    EXPECT_EQ(toText(line.get()), (std::vector<std::string>{"##....", "..##..", "....#.", "......"}));
    fra_draw_line(line->data, line->pitch, 5, 0, 5, 0, nullptr, 255); // a point draws nothing
    EXPECT_EQ(at(line.get(), 5, 0), 0);
    fra_draw_line(line->data, line->pitch, 5, 3, 5, 0, [](uint8_t o, uint8_t v) { return uint8_t(o + v); }, 10);
    EXPECT_EQ(at(line.get(), 5, 1), 10);

    fra_rect r{-5, 2, 50, 9};
    fra_rect_clip(&r, 0, 0, 10, 8);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 2);
    EXPECT_EQ(r.right, 10);
    EXPECT_EQ(r.bottom, 8);
    fra_rect a{0, 0, 5, 5}, c{3, -2, 9, 4}, u, i;
    fra_rect_union(&u, &a, &c);
    fra_rect_intersect(&i, &a, &c);
    EXPECT_EQ(u.top, -2);
    EXPECT_EQ(u.right, 9);
    EXPECT_EQ(i.left, 3);
    EXPECT_EQ(i.bottom, 4);
}

// 8-connected flood fill over rows and columns 1 .. size - 2 of the set pixels
// (row 0 and column 0 count as background), and its boxes over the scanned area.
struct Flood
{
    std::vector<int> region;
    std::vector<std::array<int, 4>> boxes;
};

Flood floodFill(const fra_image *v, int background)
{
    const int w = v->width, h = v->height;
    Flood f;
    f.region.assign(w * h, -1);
    const auto set = [&](int x, int y) { return x >= 1 && y >= 1 && x < w && y < h && at32(v, x, y) != background; };
    for (int y = 1; y < h; ++y)
        for (int x = 1; x < w; ++x) {
            if (!set(x, y) || f.region[y * w + x] >= 0)
                continue;
            const int id = static_cast<int>(f.boxes.size());
            f.boxes.push_back({x, y, x, y});
            std::vector<int> stack = {y * w + x};
            f.region[y * w + x] = id;
            while (!stack.empty()) {
                const int p = stack.back();
                stack.pop_back();
                const int px = p % w, py = p / w;
                auto &b = f.boxes[id];
                b = {std::min(b[0], px), std::min(b[1], py), std::max(b[2], px), std::max(b[3], py)};
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        if (set(px + dx, py + dy) && f.region[(py + dy) * w + px + dx] < 0) {
                            f.region[(py + dy) * w + px + dx] = id;
                            stack.push_back((py + dy) * w + px + dx);
                        }
            }
        }
    return f;
}

void checkLabelling(const fra_image *values)
{
    const int w = values->width, h = values->height;
    ImagePtr v(fra_image_clone(nullptr, values));
    ImagePtr labels = make(w, h, 32);
    fra_region *list = nullptr;
    const int n = fra_label_regions(nullptr, v.get(), 0, labels.get(), &list);
    std::unique_ptr<fra_region, decltype(&std::free)> owned(list, &std::free);
    ASSERT_GE(n, 0);
    ASSERT_EQ(std::memcmp(v->data, values->data, values->size), 0); // restored
    const Flood f = floodFill(values, 0);
    ASSERT_EQ(n, static_cast<int>(f.boxes.size()));
    // Same partition over rows and columns 1 .. size - 2, and the true boxes.
    std::map<int, int> toFlood;
    std::vector<int> counts(n, 0);
    for (int y = 1; y < h - 1; ++y)
        for (int x = 1; x < w - 1; ++x) {
            const int l = at32(labels.get(), x, y);
            const int r = f.region[y * w + x];
            ASSERT_EQ(l == 0, r < 0) << x << "," << y;
            if (l == 0)
                continue;
            auto it = toFlood.find(l);
            if (it == toFlood.end())
                toFlood[l] = r;
            else
                ASSERT_EQ(it->second, r) << x << "," << y;
            counts[l - 1]++;
        }
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(list[i].label, i + 1);
        EXPECT_EQ(list[i].count, counts[i]);
        if (toFlood.count(i + 1)) {
            const auto &b = f.boxes[toFlood[i + 1]];
            EXPECT_EQ(list[i].left, b[0]) << i;
            EXPECT_EQ(list[i].top, b[1]) << i;
            EXPECT_EQ(list[i].right, b[2]) << i;
            EXPECT_EQ(list[i].bottom, b[3]) << i;
        }
    }
}

ImagePtr values32(const std::vector<const char *> &rows)
{
    const int w = static_cast<int>(std::strlen(rows[0])), h = static_cast<int>(rows.size());
    ImagePtr v = make(w, h, 32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            at32(v.get(), x, y) = rows[y][x] == '#' ? 255 : rows[y][x] == 'o' ? 64 : 0;
    return v;
}

TEST(FraRegions, LabellingCases)
{
    struct Case
    {
        std::vector<const char *> rows;
        int regions;
    } cases[] = {
        {{".....", ".....", "....."}, 0},
        {{".....", ".#...", "..#..", "....."}, 1},   // diagonal neighbours join
        {{".....", ".#o..", ".....", "....."}, 1},   // different values join
        {{"#####", "#....", "#....", "#...."}, 0},   // only in the first row and column
        {{".....", ".....", ".....", ".###."}, 1},   // only in the last row
        {{"......", ".#..#.", ".#..#.", ".####.", "......"}, 1}, // a U joined at the bottom
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rows[1]);
        ImagePtr v = values32(c.rows);
        ImagePtr labels = make(v->width, v->height, 32);
        fra_region *list = nullptr;
        const int n = fra_label_regions(nullptr, v.get(), 0, labels.get(), &list);
        EXPECT_EQ(n, c.regions);
        EXPECT_EQ(list == nullptr, n == 0);
        std::free(list);
        checkLabelling(v.get());
    }
    // The last-row region has a box and no counted pixel.
    ImagePtr last = values32({".....", ".....", ".....", ".###."});
    ImagePtr labels = make(5, 4, 32);
    fra_region *list = nullptr;
    ASSERT_EQ(fra_label_regions(nullptr, last.get(), 0, labels.get(), &list), 1);
    EXPECT_EQ(list[0].count, 0);
    EXPECT_EQ(list[0].left, 1);
    EXPECT_EQ(list[0].right, 3);
    EXPECT_EQ(list[0].top, 3);
    std::free(list);
    EXPECT_EQ(fra_label_regions(nullptr, nullptr, 0, labels.get(), &list), FRA_E_NULL);

    // Provisional labels 1 and 2 join (final 1); label 3 becomes region 2. Inner
    // pixels take the final numbers, the last row and the last column keep 3.
    struct Kept
    {
        std::vector<const char *> rows;
        int x, y; // a pixel of region 2 on the last row or column
    } kept[] = {{{".......", ".#.#.#.", ".###.#.", ".....#."}, 5, 3},
                {{"......", ".#.#.#", ".###.#", "......", "......"}, 5, 2}};
    for (const Kept &k : kept) {
        ImagePtr v = values32(k.rows);
        ImagePtr lab = make(v->width, v->height, 32);
        fra_region *regions = nullptr;
        ASSERT_EQ(fra_label_regions(nullptr, v.get(), 0, lab.get(), &regions), 2) << k.rows[1];
        std::free(regions);
        EXPECT_EQ(at32(lab.get(), 3, 2), 1) << k.rows[1];
        EXPECT_EQ(at32(lab.get(), 3, 1), 1) << k.rows[1] << ": provisional 2, final 1";
        EXPECT_EQ(at32(lab.get(), k.x, k.y), 3) << k.rows[1];
    }
    ImagePtr inner = values32({".......", ".#.#.#.", ".###.#.", ".....#.", "......."});
    ImagePtr innerLabels = make(7, 5, 32);
    ASSERT_EQ(fra_label_regions(nullptr, inner.get(), 0, innerLabels.get(), &list), 2);
    std::free(list);
    EXPECT_EQ(at32(innerLabels.get(), 5, 3), 2);

    // Isolated pixels on a 2-pixel grid reach the limit of 1,024 labels.
    ImagePtr grid = make(100, 100, 32);
    for (int y = 1; y < 100; y += 2)
        for (int x = 1; x < 100; x += 2)
            at32(grid.get(), x, y) = 255;
    ImagePtr copy(fra_image_clone(nullptr, grid.get()));
    ImagePtr gl = make(100, 100, 32);
    list = reinterpret_cast<fra_region *>(1);
    EXPECT_EQ(fra_label_regions(nullptr, grid.get(), 0, gl.get(), &list), 0);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(std::memcmp(grid->data, copy->data, grid->size), 0);
}

// Above 32,799 pixels the label limit is w * h / 32: 200 x 200 allows 1,248 provisional
// labels, so 1,248 isolated pixels are labelled and 1,249 stop the labelling.
TEST(FraRegions, LabelLimitOfLargeImages)
{
    for (const int pixels : {1100, 1248, 1249}) {
        ImagePtr v = make(200, 200, 32);
        int placed = 0;
        for (int y = 1; y < 198 && placed < pixels; y += 2)
            for (int x = 1; x < 198 && placed < pixels; x += 2, ++placed)
                at32(v.get(), x, y) = 255;
        ImagePtr copy(fra_image_clone(nullptr, v.get()));
        ImagePtr labels = make(200, 200, 32);
        fra_region *list = nullptr;
        const int n = fra_label_regions(nullptr, v.get(), 0, labels.get(), &list);
        std::unique_ptr<fra_region, decltype(&std::free)> owned(list, &std::free);
        EXPECT_EQ(n, pixels < 1249 ? pixels : 0) << pixels;
        EXPECT_EQ(list == nullptr, n == 0) << pixels;
        EXPECT_EQ(std::memcmp(v->data, copy->data, v->size), 0) << pixels;
        if (n > 0)
            checkLabelling(v.get());
    }
}

// The limit switches above 32,799 pixels: 377 x 87 = 32,799 keeps 1,024 (1,022
// labels), 200 x 164 = 32,800 has 32,800 / 32 = 1,025 (1,023 labels). The row
// variant of the main region switches above 32,767: 151 x 217 = 32,767 keeps 1,024
// (1,022 labels, the main region one dot); 32,767 / 32 would give 1,023.
TEST(FraRegions, LabelLimitAtItsThreshold)
{
    struct Case
    {
        int w, h, pixels, regions;
        bool rows = false;
    } cases[] = {{377, 87, 1022, 1022},     {377, 87, 1023, 0},        {200, 164, 1023, 1023},
                 {200, 164, 1024, 0},       {151, 217, 1022, 1, true}, {151, 217, 1023, 0, true}};
    for (const Case &c : cases) {
        ImagePtr v = make(c.w, c.h, 32);
        int placed = 0;
        for (int y = 1; y < c.h - 2 && placed < c.pixels; y += 2)
            for (int x = 1; x < c.w - 2 && placed < c.pixels; x += 2, ++placed)
                at32(v.get(), x, y) = 255;
        ASSERT_EQ(placed, c.pixels);
        if (c.rows) {
            fra_rect box{};
            const fra_rect face{0, 0, c.w, c.h};
            EXPECT_EQ(fra_keep_main_region_rows(nullptr, v.get(), 0, &box, &face), c.regions)
                << "row variant, " << c.pixels << " pixels";
            continue;
        }
        ImagePtr labels = make(c.w, c.h, 32);
        fra_region *list = nullptr;
        const int n = fra_label_regions(nullptr, v.get(), 0, labels.get(), &list);
        std::unique_ptr<fra_region, decltype(&std::free)> owned(list, &std::free);
        EXPECT_EQ(n, c.regions) << c.w << " x " << c.h << ", " << c.pixels << " pixels";
    }
}

TEST(FraRegions, BoxesCoverEveryPixelOfCombsAndSpirals)
{
    // A comb whose teeth are labelled first and joined late: merging a record into
    // its immediate parent only would leave the later teeth outside the box.
    ImagePtr comb = values32({"..............", ".#.#.#.#.#.#..", ".#.#.#.#.#.#..", ".#.#.#.#.#.#..",
                              ".###########..", "............#", ".............", "............."});
    checkLabelling(comb.get());
    ImagePtr spiral = values32({"...........", ".#########.", ".#.......#.", ".#.#####.#.", ".#.#...#.#.",
                                ".#.#.#.#.#.", ".#.#.###.#.", ".#.#.....#.", ".#.#######.", "...........",
                                "..........."});
    checkLabelling(spiral.get());
    // A comb of teeth that grow downwards after each join.
    ImagePtr teeth = values32({".........", ".#.#.#.#.", ".#######.", ".#.#.#.#.", ".#.#.#.#.", ".#.#.#.#.",
                               "........."});
    checkLabelling(teeth.get());
    std::mt19937 rng(4123);
    std::uniform_int_distribution<int> side(2, 40);
    for (int i = 0; i < 200; ++i) {
        const int w = side(rng), h = side(rng);
        ImagePtr v = make(w, h, 32);
        std::uniform_int_distribution<int> d(0, 99);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                at32(v.get(), x, y) = d(rng) < 25 + i % 40 ? 255 : 0;
        SCOPED_TRACE(i);
        checkLabelling(v.get());
    }
}

// The scan with one parent step per pixel and the resolution that merges each record's
// box into its immediate parent only; returns the box of the first root.
std::array<int, 4> immediateParentBox(const std::vector<const char *> &rows)
{
    const int w = static_cast<int>(std::strlen(rows[0])), h = static_cast<int>(rows.size());
    struct Rec
    {
        int parent, l, t, r, b;
    };
    std::vector<Rec> rec(1, Rec{0, 0, 0, 0, 0});
    std::vector<int> lab(w * h, 0);
    const auto set = [&](int x, int y) { return x >= 1 && y >= 1 && x < w && y < h && rows[y][x] == '#'; };
    const auto grow = [](Rec &into, const Rec &from) {
        into.l = std::min(into.l, from.l), into.t = std::min(into.t, from.t);
        into.r = std::max(into.r, from.r), into.b = std::max(into.b, from.b);
    };
    const auto root = [&](int a) {
        while (rec[a].parent < a)
            a = rec[a].parent;
        return a;
    };
    const auto link = [&](int k, int r) {
        for (;;) {
            const int next = rec[k].parent;
            rec[k].parent = r;
            if (next == k)
                break;
            k = next;
        }
        if (k != r)
            grow(rec[r], rec[k]);
    };
    const auto unite = [&](int a, int b) {
        const int ra = root(a);
        const int r = a != b ? std::min(ra, root(b)) : ra;
        if (a != b)
            link(b, r);
        link(a, r);
        return r;
    };
    for (int y = 1; y < h; ++y)
        for (int x = 1; x < w; ++x) {
            if (!set(x, y))
                continue;
            const bool n = set(x, y - 1), ne = set(x + 1, y - 1), nw = set(x - 1, y - 1), west = set(x - 1, y);
            const auto up = [&](int dx, int dy) { return lab[(y + dy) * w + x + dx]; };
            int l;
            if (n) {
                l = rec[up(0, -1)].parent;
                rec[l].b = std::max(rec[l].b, y);
            } else if (!ne && nw) {
                l = rec[up(-1, -1)].parent;
                rec[l].r = std::max(rec[l].r, x), rec[l].b = std::max(rec[l].b, y);
            } else if (!ne && west) {
                l = rec[up(-1, 0)].parent;
                rec[l].r = std::max(rec[l].r, x);
            } else if (!ne) {
                l = static_cast<int>(rec.size());
                rec.push_back({l, x, y, x, y});
            } else if (!nw && !west) {
                l = rec[up(1, -1)].parent;
                rec[l].l = std::min(rec[l].l, x), rec[l].b = std::max(rec[l].b, y);
            } else {
                l = unite(up(1, -1), nw ? up(-1, -1) : up(-1, 0));
                rec[l].r = std::max(rec[l].r, x), rec[l].b = std::max(rec[l].b, y);
                if (!nw)
                    rec[l].l = std::min(rec[l].l, x);
            }
            lab[y * w + x] = l;
        }
    for (size_t k = 1; k < rec.size(); ++k)
        if (rec[k].parent != static_cast<int>(k))
            grow(rec[rec[k].parent], rec[k]);
    return {rec[1].l, rec[1].t, rec[1].r, rec[1].b};
}

TEST(FraRegions, BoxIsTheTrueBoundsWhereImmediateParentMergeFallsShort)
{
    // A chain of provisional labels joined right to left: the record that took the
    // pixel at column 1 sits two links below the root when the records are resolved,
    // so merging it into its immediate parent loses that column.
    const std::vector<const char *> rows = {"...............", "...............", "..............#",
                                            "..........#...#", ".......#...#..#", "..#####.###...#",
                                            ".#............#", "..#...........#", "...#..........#",
                                            "....#.........#", ".....#########."};
    const std::array<int, 4> partial = immediateParentBox(rows);
    EXPECT_EQ(partial, (std::array<int, 4>{2, 2, 14, 10}));
    ImagePtr v = values32(rows);
    ImagePtr labels = make(v->width, v->height, 32);
    fra_region *list = nullptr;
    ASSERT_EQ(fra_label_regions(nullptr, v.get(), 0, labels.get(), &list), 1);
    std::unique_ptr<fra_region, decltype(&std::free)> owned(list, &std::free);
    EXPECT_EQ(list[0].left, 1);
    EXPECT_EQ(list[0].top, 2);
    EXPECT_EQ(list[0].right, 14);
    EXPECT_EQ(list[0].bottom, 10);
    checkLabelling(v.get());
}

TEST(FraRegions, Unions)
{
    int32_t parents[8] = {0, 1, 1, 2, 4, 4, 5, 7};
    EXPECT_EQ(fra_union(parents, 6, 3), 1);
    for (int k : {6, 5, 4, 3, 2})
        EXPECT_EQ(parents[k], 1) << k;
    EXPECT_EQ(fra_union(parents, 7, 7), 7);

    fra_label_rec recs[5] = {{0, 0, 0, 0, 0}, {1, 5, 5, 6, 6}, {1, 0, 9, 1, 9}, {3, 8, 1, 9, 2}, {3, 2, 2, 2, 2}};
    EXPECT_EQ(fra_union_bbox(recs, 4, 2), 1);
    EXPECT_EQ(recs[3].parent, 1);
    EXPECT_EQ(recs[4].parent, 1);
    EXPECT_EQ(recs[1].left, 5);  // the old root 3's box merged in
    EXPECT_EQ(recs[1].right, 9);
    EXPECT_EQ(recs[1].top, 1);
}

TEST(FraRegions, KeepMainRegion)
{
    // Two blobs of similar size: the one closer to the face centre wins.
    ImagePtr m = values32({"..........", ".##....##.", ".##....##.", "..........", ".........."});
    fra_rect box{-1, -1, -1, -1};
    const fra_rect face{6, 0, 10, 4};
    EXPECT_EQ(fra_keep_main_region(nullptr, m.get(), 0, &box, &face), 4);
    EXPECT_EQ(box.left, 7);
    EXPECT_EQ(at32(m.get(), 7, 1), 255);
    EXPECT_EQ(at32(m.get(), 1, 1), 0);
    ImagePtr rows = values32({"..........", ".##....##.", ".##....##.", "..........", ".........."});
    EXPECT_EQ(fra_keep_main_region_rows(nullptr, rows.get(), 0, &box, &face), 4);
    EXPECT_EQ(at32(rows.get(), 1, 1), 64);
    // Nine pixels against five is a ratio of 1.8 only before its rounding to single
    // precision (1.7999999523 < 1.8): the farther region does not win by size.
    ImagePtr ratio = values32({"....................", ".#####..............", "....................",
                               "..........#########.", "...................."});
    const fra_rect nearA{0, 0, 6, 2};
    EXPECT_EQ(fra_keep_main_region(nullptr, ratio.get(), 0, &box, &nearA), 5);
    EXPECT_EQ(box.left, 1);
    // Nineteen against ten (1.9) is above 1.8: the farther region wins by size.
    ImagePtr larger = values32({"..............................", ".##########...................",
                                "..............................", "..........###################.",
                                ".............................."});
    const fra_rect nearTen{0, 0, 12, 2};
    EXPECT_EQ(fra_keep_main_region(nullptr, larger.get(), 0, &box, &nearTen), 19);
    EXPECT_EQ(box.left, 10);
    ImagePtr none = values32({"....", "...."});
    box.left = 77;
    EXPECT_EQ(fra_keep_main_region(nullptr, none.get(), 0, &box, &face), 0);
    EXPECT_EQ(box.left, 77);
}

TEST(FraRegions, LandmarksAndUprightFrame)
{
    std::vector<int32_t> pts(190);
    for (int k = 0; k < 95; ++k) {
        pts[2 * k] = 100 + k;
        pts[2 * k + 1] = 200 + k;
    }
    int32_t key[32];
    ASSERT_EQ(fra_outline_landmarks(pts.data(), key, 1000, 1000), FRA_OK);
    const int from[15] = {39, 19, 24, 45, 51, 29, 34, 57, 75, 78, 81, 84, 3, 15, 9};
    for (int k = 0; k < 15; ++k) {
        EXPECT_EQ(key[2 * k], 100 + from[k]);
        EXPECT_EQ(key[2 * k + 1], 200 + from[k]);
    }
    EXPECT_EQ(key[30], 100 + (67 + 70 + 200) / 2 - 100);
    EXPECT_EQ(key[31], (270 + 267) / 2);
    struct Clamp
    {
        int w, h, x, y;
    } clamps[] = {{1, 1000, 0, 239}, {2, 1000, 1, 239}, {1000, 1, 139, 0}, {150, 240, 139, 239}};
    for (const Clamp &c : clamps) {
        ASSERT_EQ(fra_outline_landmarks(pts.data(), key, c.w, c.h), FRA_OK);
        EXPECT_EQ(key[0], c.x) << c.w;
        EXPECT_EQ(key[1], c.y) << c.h;
    }
    EXPECT_EQ(fra_outline_landmarks(nullptr, key, 10, 10), FRA_E_NULL);

    struct Turn
    {
        int angle;
        int32_t px, py;
        fra_rect r;
    } turns[] = {{90, 29, 10, {19, 10, 29, 40}}, {180, 89, 29, {59, 19, 89, 29}}, {270, 20, 89, {20, 59, 30, 89}},
                 {30, 10, 20, {10, 20, 40, 30}}, {-90, 10, 20, {10, 20, 40, 30}}, {46, 29, 10, {19, 10, 29, 40}},
                 {316, 10, 20, {10, 20, 40, 30}}};
    for (const Turn &t : turns) {
        fra_rect r{10, 20, 40, 30};
        int32_t p[2] = {10, 20};
        fra_unrotate_rect(static_cast<unsigned>(t.angle), 100, 50, &r, p);
        EXPECT_EQ(p[0], t.px) << t.angle;
        EXPECT_EQ(p[1], t.py) << t.angle;
        EXPECT_EQ(r.left, t.r.left) << t.angle;
        EXPECT_EQ(r.top, t.r.top) << t.angle;
        EXPECT_EQ(r.right, t.r.right) << t.angle;
        EXPECT_EQ(r.bottom, t.r.bottom) << t.angle;
        int32_t q[4] = {10, 20, 10, 20};
        ASSERT_EQ(fra_unrotate_points(static_cast<unsigned>(t.angle), 100, 50, q, 2), FRA_OK);
        EXPECT_EQ(q[2], t.px);
        EXPECT_EQ(q[3], t.py);
    }
    EXPECT_EQ(fra_unrotate_points(90, 10, 10, nullptr, 1), FRA_E_NULL);
}

// Turning an outline: every point lands where the roll puts it inside the turned
// frame, and the turned box of the outline is the box of the turned points.
TEST(FraRegions, UnrotateOutlines)
{
    struct Outline
    {
        int w, h;
        std::vector<int32_t> pts;
    } outlines[] = {
        {100, 50, {10, 20, 40, 30, 25, 45, 99, 0}},
        {1, 7, {0, 0, 0, 6, 0, 3}},  // width 1
        {2, 5, {0, 4, 1, 0, 1, 2}},  // width 2
        {9, 1, {0, 0, 8, 0, 4, 0}},  // height 1
        {64, 64, {5, 60, 30, 2, 63, 63, 0, 31}},
    };
    for (const Outline &o : outlines)
        for (const unsigned angle : {0u, 45u, 46u, 90u, 135u, 136u, 180u, 225u, 226u, 270u, 315u, 316u, 359u,
                                     static_cast<unsigned>(-90)}) {
            SCOPED_TRACE(testing::Message() << o.w << "x" << o.h << " angle " << static_cast<int>(angle));
            const int n = static_cast<int>(o.pts.size() / 2);
            std::vector<int32_t> q = o.pts;
            ASSERT_EQ(fra_unrotate_points(angle, o.w, o.h, q.data(), n), FRA_OK);
            const int quarter = angle >= 46 && angle <= 135 ? 1 : angle >= 136 && angle <= 225 ? 2
                                : angle >= 226 && angle <= 315                  ? 3
                                                                                : 0;
            const int tw = quarter % 2 ? o.h : o.w, th = quarter % 2 ? o.w : o.h;
            fra_rect box{o.w, o.h, -1, -1};
            fra_rect turned{tw, th, -1, -1};
            for (int k = 0; k < n; ++k) {
                const int x = o.pts[2 * k], y = o.pts[2 * k + 1];
                const int ex[4] = {x, o.h - 1 - y, o.w - 1 - x, y};
                const int ey[4] = {y, x, o.h - 1 - y, o.w - 1 - x};
                EXPECT_EQ(q[2 * k], ex[quarter]) << k;
                EXPECT_EQ(q[2 * k + 1], ey[quarter]) << k;
                EXPECT_TRUE(q[2 * k] >= 0 && q[2 * k] < tw && q[2 * k + 1] >= 0 && q[2 * k + 1] < th) << k;
                box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x), std::max(box.bottom, y)};
                turned = {std::min(turned.left, q[2 * k]), std::min(turned.top, q[2 * k + 1]),
                          std::max(turned.right, q[2 * k]), std::max(turned.bottom, q[2 * k + 1])};
            }
            int32_t first[2] = {o.pts[0], o.pts[1]};
            fra_unrotate_rect(angle, o.w, o.h, &box, first);
            EXPECT_EQ(box.left, turned.left);
            EXPECT_EQ(box.top, turned.top);
            EXPECT_EQ(box.right, turned.right);
            EXPECT_EQ(box.bottom, turned.bottom);
            EXPECT_EQ(first[0], q[0]);
            EXPECT_EQ(first[1], q[1]);
            fra_rect nothing{1, 2, 3, 4};
            fra_unrotate_rect(angle, o.w, o.h, &nothing, nullptr); // no point to turn
        }
}

TEST(FraRegions, CutFaceStrandsByKeyKind)
{
    // Runs of three in rows 2 and 3: inside the box for a face whose box top is 0, cut when
    // the box top lies below them.
    ImagePtr src = fromText({"............", "............", "....###.....", "....###.....", "............"});
    const fra_rect face{2, 1, 10, 11};
    std::vector<int32_t> pts(190, 0);
    struct Case
    {
        int kind;
        int top; // the box top the kind derives
        bool cut;
    };
    // kind 0: top = max(0, 1 - 10 / 5) = 0, length 4: the run of 3 stays.
    // kind 1: key points 12, 13 at x 0 and 11, top 2 * 6 - 2 = 10: run above it, cut.
    // kind 2: outline points 1, 17 at x 0 and 11, top max(0, 2 * 1 - 9) = 0: stays.
    // kind 3: nothing cut.
    pts[2 * 12] = 0, pts[2 * 13] = 11, pts[2 * 2 + 1] = 6, pts[2 * 14 + 1] = 2;
    std::vector<int32_t> outline(190, 0);
    outline[2 * 1] = 0, outline[2 * 17] = 11, outline[2 * 21 + 1] = 1, outline[2 * 9 + 1] = 9;
    for (const Case &c : {Case{0, 0, false}, Case{1, 10, true}, Case{2, 0, false}, Case{3, 0, false}}) {
        ImagePtr dst = make(12, 5);
        const int32_t *p = c.kind == 1 ? pts.data() : outline.data();
        ASSERT_EQ(fra_cut_face_strands(src.get(), &face, c.kind, p, dst.get()), FRA_OK) << c.kind;
        EXPECT_EQ(at(dst.get(), 5, 2), c.cut ? 0 : 255) << c.kind;
    }
    ImagePtr dst = make(12, 5);
    EXPECT_EQ(fra_cut_face_strands(src.get(), &face, 1, nullptr, dst.get()), FRA_E_ARG);
    EXPECT_EQ(fra_cut_face_strands(src.get(), &face, 2, nullptr, dst.get()), FRA_E_ARG);
    ImagePtr other = make(13, 5);
    EXPECT_EQ(fra_cut_face_strands(src.get(), &face, 0, nullptr, other.get()), FRA_E_ARG);
}

// The box and run length each point kind takes: key points 12 and 13 or outline
// points 1 and 17 give the sides, both kinds cut runs below 5 outside the box.
TEST(FraRegions, CutFaceStrandsBoxFromThePoints)
{
    struct Case
    {
        const char *what;
        int kind;
        int left, right, top; // the box the points give
        std::vector<const char *> rows, want;
    } cases[] = {
        {"key points: runs of 4 and 5 above the top", 1, 0, 15, 10,
         {"................", "..####..#####...", "..####..#####...", "................"},
         {"................", "........#####...", "........#####...", "................"}},
        {"outline: runs of 4 and 5 above the top", 2, 0, 15, 10,
         {"................", "..####..#####...", "..####..#####...", "................"},
         {"................", "........#####...", "........#####...", "................"}},
        {"key points: runs left and right of the sides", 1, 6, 11, 0,
         {"................", "..###...###.###.", "..###...###.###.", "................"},
         {"................", "........###.....", "........###.....", "................"}},
        {"outline: runs left and right of the sides", 2, 6, 11, 0,
         {"................", "..###...###.###.", "..###...###.###.", "................"},
         {"................", "........###.....", "........###.....", "................"}},
    };
    const fra_rect face{0, 0, 16, 4};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Every point but the ones the kind reads sits at (0, 0); the brow and chin
        // rows give the top 2 * 6 - 2 = 10, or max(0, 2 * 1 - 9) = 0.
        std::vector<int32_t> pts(190, 0);
        const int l = c.kind == 1 ? 12 : 1, r = c.kind == 1 ? 13 : 17;
        const int brow = c.kind == 1 ? 2 : 21, chin = c.kind == 1 ? 14 : 9;
        pts[2 * l] = c.left;
        pts[2 * r] = c.right;
        pts[2 * brow + 1] = c.top > 0 ? (c.top + 2) / 2 : 1;
        pts[2 * chin + 1] = c.top > 0 ? 2 : 9;
        ImagePtr m = fromText(c.rows);
        ASSERT_EQ(fra_cut_face_strands(m.get(), &face, c.kind, pts.data(), m.get()), FRA_OK);
        EXPECT_EQ(toText(m.get()), std::vector<std::string>(c.want.begin(), c.want.end()));
    }
    // Without points the top lies a fifth of the face's height above it: 20 - 20 / 5
    // = 16, so of a block in rows 15 to 17 (runs of 3, below length 4) row 15 goes.
    ImagePtr m = make(8, 20);
    for (int y = 15; y <= 17; ++y)
        for (int x = 2; x <= 4; ++x)
            at(m.get(), x, y) = 255;
    const fra_rect tall{0, 20, 8, 40};
    ASSERT_EQ(fra_cut_face_strands(m.get(), &tall, 0, nullptr, m.get()), FRA_OK);
    for (int y = 15; y <= 17; ++y)
        EXPECT_EQ(at(m.get(), 3, y), y == 15 ? 0 : 255) << y;
}

// Image position of an upright-frame point for a face rolled by angle (the inverse of
// fra_unrotate_points on a square image of side n).
void rollPoint(int angle, int n, int u, int v, int &x, int &y)
{
    switch (angle) {
    case 90: x = v, y = n - 1 - u; break;
    case 180: x = n - 1 - u, y = n - 1 - v; break;
    case 270: x = n - 1 - v, y = u; break;
    default: x = u, y = v;
    }
}

// A face blob, a neck blob below it, a blob beside it, a larger blob far away and a
// small blob inside the outline's box, drawn upright and turned by the face's roll.
// The mask's edges are cleaned last: a kept pixel on the bottom row whose neighbour
// above is not kept goes. The block has a run of three along the bottom row whose
// first pixel lies under the block, the other two beyond it.
TEST(FraRegions, SelectFaceRegionCleansTheBottomRow)
{
    ImagePtr m = make(20, 20);
    for (int y = 4; y < 19; ++y)
        for (int x = 4; x < 16; ++x)
            at(m.get(), x, y) = 255;
    for (int x = 15; x < 18; ++x)
        at(m.get(), x, 19) = 255;
    fra_face_rec face{4, 4, 16, 16, 0, 0, nullptr};
    ASSERT_EQ(fra_select_face_region(nullptr, m.get(), 0, 0, &face), FRA_OK);
    EXPECT_EQ(at(m.get(), 15, 19), 255) << "under the block";
    EXPECT_EQ(at(m.get(), 16, 19), 0);
    EXPECT_EQ(at(m.get(), 17, 19), 0);
    EXPECT_EQ(at(m.get(), 10, 10), 255);
}

TEST(FraRegions, SelectFaceRegionScene)
{
    const int N = 100;
    const auto scene = [&](int angle) {
        ImagePtr m = make(N, N);
        const auto fill = [&](int u0, int v0, int u1, int v1) {
            for (int v = v0; v < v1; ++v)
                for (int u = u0; u < u1; ++u) {
                    int x, y;
                    rollPoint(angle, N, u, v, x, y);
                    at(m.get(), x, y) = 255;
                }
        };
        fill(20, 10, 36, 30); // face
        fill(25, 32, 31, 40); // neck, just below and on the axis
        fill(38, 14, 45, 22); // beside, inside the rectangle's columns
        fill(60, 60, 95, 95); // larger, far from the rectangle
        fill(31, 41, 37, 47); // small, inside the outline's box
        return m;
    };
    const auto rollRect = [&](int angle, int l, int t, int r, int b, fra_face_rec &f) {
        int x0, y0, x1, y1;
        rollPoint(angle, N, l, t, x0, y0);
        rollPoint(angle, N, r, b, x1, y1);
        f.left = std::min(x0, x1), f.top = std::min(y0, y1);
        f.right = std::max(x0, x1), f.bottom = std::max(y0, y1);
    };
    // Outline points: the corners of the box (18, 8)-(40, 48) at the indices the strand
    // cut reads for its columns, the rest at its centre.
    const auto outline = [&](int angle, int count) {
        std::vector<int32_t> pts(2 * count);
        for (int k = 0; k < count; ++k)
            rollPoint(angle, N, 29, 28, pts[2 * k], pts[2 * k + 1]);
        if (count == 0)
            return pts;
        const int lo = count == 16 ? 12 : 1, hi = count == 16 ? 13 : 17;
        rollPoint(angle, N, 18, 8, pts[2 * lo], pts[2 * lo + 1]);
        rollPoint(angle, N, 40, 48, pts[2 * hi], pts[2 * hi + 1]);
        return pts;
    };
    struct Case
    {
        int type, count;
        bool neck, beside, small; // with points the neck and the small blob are small regions inside the box
    } cases[] = {{0, 0, false, false, false}, {1, 0, true, false, false}, {2, 0, true, true, true},
                 {0, 16, true, false, true},   {1, 95, true, false, true},  {0, 95, true, false, true}};
    for (int angle : {0, 90, 180, 270})
        for (const Case &c : cases) {
            SCOPED_TRACE(testing::Message() << "roll " << angle << " type " << c.type << " points " << c.count);
            const std::vector<int32_t> pts = outline(angle, c.count);
            fra_face_rec face{0, 0, 0, 0, angle, c.count, c.count ? pts.data() : nullptr};
            rollRect(angle, 10, 10, 50, 50, face);
            ImagePtr m = scene(angle);
            const int keyKind = c.count == 16 ? 1 : c.count == 95 ? 2 : 0;
            ASSERT_EQ(fra_select_face_region(nullptr, m.get(), c.type, keyKind, &face), FRA_OK);
            const auto pixel = [&](int u, int v) {
                int x, y;
                rollPoint(angle, N, u, v, x, y);
                return at(m.get(), x, y);
            };
            EXPECT_EQ(pixel(28, 20), 255);
            EXPECT_EQ(pixel(27, 35), c.neck ? 255 : 0);
            EXPECT_EQ(pixel(41, 18), c.beside ? 255 : 0);
            EXPECT_EQ(pixel(77, 77), 0);
            EXPECT_EQ(pixel(33, 43), c.small ? 255 : 0);
        }
    // A lone 255 pixel in the first column with a 0 to its right is cleared.
    fra_face_rec face{10, 10, 50, 50, 0, 0, nullptr};
    ImagePtr m = scene(0);
    at(m.get(), 0, 20) = 255;
    fra_select_face_region(nullptr, m.get(), 1, 0, &face);
    EXPECT_EQ(at(m.get(), 0, 20), 0);
    EXPECT_EQ(fra_select_face_region(nullptr, m.get(), 1, 0, nullptr), FRA_E_NULL);
}

// Only regions that overlap the face rectangle compete for its three slots: a big
// block that merely touches its right side (or, transposed, its bottom) would push
// the small region X out of them. X scores most pixels inside the rectangle (49
// against 24 and 14), so it is the main region that type 0 keeps alone.
TEST(FraRegions, TouchingRegionIsNoCandidate)
{
    for (bool transposed : {false, true}) {
        SCOPED_TRACE(transposed ? "touching the bottom" : "touching the right side");
        ImagePtr m = make(40, 40);
        const auto fill = [&](int x0, int y0, int x1, int y1) { // inclusive
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x)
                    at(m.get(), transposed ? y : x, transposed ? x : y) = 255;
        };
        fill(2, 6, 11, 20);   // A: 150 pixels, 14 inside
        fill(25, 6, 34, 20);  // T: 150 pixels from the rectangle's right side on
        fill(14, 8, 21, 15);  // X: 64 pixels, 49 inside
        fill(12, 22, 20, 35); // B: 126 pixels, 24 inside
        fra_face_rec face{10, 5, 25, 25, 0, 0, nullptr};
        if (transposed)
            std::swap(face.left, face.top);
        ASSERT_EQ(fra_select_face_region(nullptr, m.get(), 0, 0, &face), FRA_OK);
        const auto pixel = [&](int x, int y) { return at(m.get(), transposed ? y : x, transposed ? x : y); };
        EXPECT_EQ(pixel(17, 10), 255) << "X";
        EXPECT_EQ(pixel(5, 10), 0) << "A";
        EXPECT_EQ(pixel(30, 10), 0) << "T";
        EXPECT_EQ(pixel(15, 30), 0) << "B";
    }
}

// Companion rules at their bounds, upright. The face rectangle (10, 10)-(40, 46) gives
// width 30 (a third 10, a half 15) and height 36 (a tenth 3). The main block M
// spans x 20..28, y 24..39: 144 pixels, centroid (24, 31), bottom 39, top 24.
TEST(FraRegions, CompanionsAtTheirBounds)
{
    struct Block
    {
        int x0, y0, x1, y1; // inclusive
        bool kept;
    };
    const Block M{20, 24, 28, 39, true};
    struct Case
    {
        const char *what;
        int type;
        std::vector<Block> blocks;
    } cases[] = {
        {"type 1: 20 pixels two rows below", 1, {M, {22, 41, 26, 44, true}}},
        {"type 1: three rows below is a tenth of the height", 1, {M, {22, 42, 26, 45, false}}},
        {"type 1: centroid on the bottom row, 9 columns off the axis", 1, {M, {31, 37, 35, 41, true}}},
        {"type 2: bottom 11 rows above the top", 2, {M, {22, 9, 26, 13, true}}},
        {"type 2: bottom 12 rows above the top", 2, {M, {22, 8, 26, 12, false}}},
        // Same count and same score inside the rectangle (8 x 15): the block found
        // first keeps the first slot and stays the main region.
        {"type 0: equal counts and scores", 0, {{31, 12, 39, 27, true}, {20, 24, 28, 39, false}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ImagePtr m = make(64, 64);
        for (const Block &b : c.blocks)
            for (int y = b.y0; y <= b.y1; ++y)
                for (int x = b.x0; x <= b.x1; ++x)
                    at(m.get(), x, y) = 255;
        fra_face_rec face{10, 10, 40, 46, 0, 0, nullptr};
        ASSERT_EQ(fra_select_face_region(nullptr, m.get(), c.type, 0, &face), FRA_OK);
        for (size_t k = 0; k < c.blocks.size(); ++k) {
            const Block &b = c.blocks[k];
            EXPECT_EQ(at(m.get(), (b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2), b.kept ? 255 : 0) << "block " << k;
        }
    }
}

// Small regions inside the outline's box at the rule's bounds. The 16 points span
// (10, 20)-(50, 56); the main block (x 15..34, y 25..44) has 400 pixels, so a small
// region needs 11 to 199.
TEST(FraRegions, SmallRegionsInsideTheOutlineAtTheirBounds)
{
    struct Block
    {
        int x0, y0, x1, y1; // inclusive
    };
    struct Case
    {
        const char *what;
        std::vector<Block> blocks; // one region
        bool kept;
    } cases[] = {
        {"11 pixels", {{40, 40, 41, 43}, {42, 40, 42, 42}}, true},
        {"150 pixels, below half the main region", {{38, 25, 47, 39}}, true},
        {"bottom on the outline's bottom", {{40, 53, 43, 56}}, false},
        {"bottom 11 rows above the outline's top", {{40, 6, 43, 9}}, true},
    };
    std::vector<int32_t> pts(32);
    for (int k = 0; k < 16; ++k)
        pts[2 * k] = 30, pts[2 * k + 1] = 38;
    pts[2 * 12] = 10, pts[2 * 13] = 50;         // the sides
    pts[2 * 2 + 1] = 20, pts[2 * 14 + 1] = 56; // brow and chin: no strand cut from the top
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ImagePtr m = make(64, 64);
        std::vector<Block> all = c.blocks;
        all.push_back({15, 25, 34, 44});
        for (const Block &b : all)
            for (int y = b.y0; y <= b.y1; ++y)
                for (int x = b.x0; x <= b.x1; ++x)
                    at(m.get(), x, y) = 255;
        fra_face_rec face{10, 20, 50, 56, 0, 16, pts.data()};
        ASSERT_EQ(fra_select_face_region(nullptr, m.get(), 0, 1, &face), FRA_OK);
        EXPECT_EQ(at(m.get(), 25, 35), 255) << "the main region";
        EXPECT_EQ(at(m.get(), c.blocks[0].x0, c.blocks[0].y0), c.kept ? 255 : 0);
    }
}

TEST(FraShapes, DisksEllipsesAndHalves)
{
    ImagePtr img = make(20, 20);
    const int32_t c[2] = {10, 10};
    ASSERT_EQ(fra_draw_disk(img.get(), c, 0, 255), FRA_OK);
    EXPECT_EQ(fra_image_count_value(img.get(), 255), 1);
    EXPECT_EQ(at(img.get(), 10, 10), 255);

    ImagePtr disk = make(20, 20), ell = make(20, 20);
    fra_draw_disk(disk.get(), c, 5, 200);
    const int32_t axes[6] = {5, 10, 10, 5, 15, 10}; // p = q = 5
    ASSERT_EQ(fra_draw_ellipse(ell.get(), axes, 200), FRA_OK);
    EXPECT_TRUE(same(disk.get(), ell.get()));

    // Ellipse test: the sum of the focal distances.
    ImagePtr e = make(30, 20);
    const int32_t wide[6] = {5, 10, 15, 6, 25, 10}; // p = 10, q = 4
    fra_draw_ellipse(e.get(), wide, 255);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x) {
            const long d2 = (x - 15L) * (x - 15) + (y - 10L) * (y - 10);
            const long f1 = std::lround(std::floor(std::sqrt((x - 24.0) * (x - 24) + (y - 10.0) * (y - 10))));
            const long f2 = std::lround(std::floor(std::sqrt((x - 6.0) * (x - 6) + (y - 10.0) * (y - 10))));
            const bool inside = d2 <= 16 || (d2 <= 100 && f1 + f2 <= 20);
            ASSERT_EQ(at(e.get(), x, y) == 255, inside) << x << "," << y;
        }
    // The same ellipse standing: its lowest row, the apex (10, 25), is drawn too.
    ImagePtr tall = make(20, 30);
    const int32_t standing[6] = {10, 5, 6, 15, 10, 25};
    fra_draw_ellipse(tall.get(), standing, 255);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 20; ++x) {
            const long d2 = (x - 10L) * (x - 10) + (y - 15L) * (y - 15);
            const long f1 = std::lround(std::floor(std::sqrt((x - 10.0) * (x - 10) + (y - 24.0) * (y - 24))));
            const long f2 = std::lround(std::floor(std::sqrt((x - 10.0) * (x - 10) + (y - 6.0) * (y - 6))));
            const bool inside = d2 <= 16 || (d2 <= 100 && f1 + f2 <= 20);
            ASSERT_EQ(at(tall.get(), x, y) == 255, inside) << x << "," << y;
        }
    EXPECT_EQ(at(tall.get(), 10, 25), 255);

    // Half shapes keep the apex side and never set the apex line.
    ImagePtr half = make(30, 20);
    fra_draw_half_ellipse(half.get(), wide, 255);
    for (int x = 0; x < 30; ++x)
        EXPECT_EQ(at(half.get(), x, 6), 0) << x; // the line through the apex
    EXPECT_EQ(at(half.get(), 15, 8), 255);
    EXPECT_EQ(at(half.get(), 15, 12), 0);

    ImagePtr fall = make(30, 30);
    const int32_t hd[6] = {5, 15, 15, 25, 25, 15}; // p = 10, apex below
    fra_rect box;
    ASSERT_EQ(fra_draw_half_disk_falloff(fall.get(), hd, 250, &box), FRA_OK);
    EXPECT_EQ(at(fall.get(), 15, 16), 250 * (1 - 0.6f * 1 / 10));
    EXPECT_EQ(at(fall.get(), 15, 25), 0);  // the apex line
    EXPECT_EQ(at(fall.get(), 21, 23), 99); // distance p
    // The box holds every written pixel.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x)
            if (at(fall.get(), x, y)) {
                ASSERT_TRUE(x >= box.left && x < box.right && y >= box.top && y < box.bottom) << x << "," << y;
            }
    // And no more on the right and below: the last written column and row (at
    // least 0.4 of the value) end the box.
    int lastX = -1, lastY = -1;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x)
            if (at(fall.get(), x, y))
                lastX = std::max(lastX, x), lastY = std::max(lastY, y);
    EXPECT_EQ(box.right, lastX + 1);
    EXPECT_EQ(box.bottom, lastY + 1);

    ImagePtr df = make(20, 20);
    ASSERT_EQ(fra_draw_disk_falloff(df.get(), c, c, 4, 200), FRA_OK);
    EXPECT_EQ(at(df.get(), 10, 10), 200);
    EXPECT_EQ(at(df.get(), 12, 10), 100);
    EXPECT_EQ(at(df.get(), 14, 10), 0);
    EXPECT_EQ(fra_draw_disk(nullptr, c, 3, 1), FRA_E_NULL);
    EXPECT_EQ(fra_draw_half_disk(img.get(), nullptr, 1), FRA_E_NULL);
}

TEST(FraShapes, FalloffValues)
{
    // Two points 3 to each side of the centre, radius 6: the farther point sets the value.
    ImagePtr two = make(21, 21);
    std::memset(two->data, 7, two->size);
    const int32_t c[2] = {10, 10}, p1[2] = {7, 10}, p2[2] = {13, 10};
    ASSERT_EQ(fra_draw_two_disk_falloff(two.get(), c, p1, p2, 6, 200), FRA_OK);
    struct Px
    {
        int x, y, v;
    };
    for (const Px &e : {Px{10, 10, 100}, Px{11, 10, 66}, Px{12, 10, 33}, Px{8, 10, 33}, Px{10, 14, 33},
                        Px{13, 10, 0}, Px{4, 10, 0}, Px{16, 10, 0}, Px{10, 16, 0}, Px{10, 17, 7}, Px{17, 10, 7}})
        EXPECT_EQ(at(two.get(), e.x, e.y), e.v) << e.x << "," << e.y;
    EXPECT_EQ(fra_draw_two_disk_falloff(nullptr, c, p1, p2, 6, 200), FRA_E_NULL);

    // Half ellipse, centre (15, 10), a = 10, b = 4, apex above: 200 (1 - 0.6 d / 10).
    ImagePtr half = make(30, 20);
    const int32_t wide[6] = {5, 10, 15, 6, 25, 10};
    fra_rect box;
    ASSERT_EQ(fra_draw_half_ellipse_falloff(half.get(), wide, 200, &box), FRA_OK);
    for (const Px &e : {Px{15, 9, 188}, Px{15, 8, 176}, Px{11, 7, 140}, Px{19, 7, 140}, Px{15, 12, 0},
                        Px{15, 6, 0}, Px{3, 9, 0}})
        EXPECT_EQ(at(half.get(), e.x, e.y), e.v) << e.x << "," << e.y;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x)
            if (at(half.get(), x, y)) {
                ASSERT_TRUE(x >= box.left && x < box.right && y >= box.top && y < box.bottom) << x << "," << y;
            }
}

TEST(FraShapes, ShapesAcrossEdgesEqualTheLargeImageCutOut)
{
    const int S = 9, B = 40, off = 15;
    for (int cy = -3; cy <= S + 2; cy += 3)
        for (int cx = -3; cx <= S + 2; cx += 3) {
            const int32_t small[6] = {cx - 6, cy, cx, cy + 3, cx + 6, cy};
            const int32_t large[6] = {cx - 6 + off, cy + off, cx + off, cy + 3 + off, cx + 6 + off, cy + off};
            const int32_t cs[2] = {cx, cy}, cl[2] = {cx + off, cy + off};
            using Draw = void (*)(fra_image *, const int32_t *, const int32_t *);
            const Draw draws[] = {
                [](fra_image *i, const int32_t *a, const int32_t *) { fra_draw_ellipse(i, a, 255); },
                [](fra_image *i, const int32_t *a, const int32_t *) { fra_draw_half_ellipse(i, a, 255); },
                [](fra_image *i, const int32_t *a, const int32_t *) { fra_draw_half_disk(i, a, 255); },
                [](fra_image *i, const int32_t *a, const int32_t *) { fra_draw_half_ellipse_falloff(i, a, 200, nullptr); },
                [](fra_image *i, const int32_t *, const int32_t *c) { fra_draw_disk(i, c, 5, 255); },
            };
            for (Draw d : draws) {
                ImagePtr a = make(S, S), b = make(B, B);
                d(a.get(), small, cs);
                d(b.get(), large, cl);
                for (int y = 0; y < S; ++y)
                    for (int x = 0; x < S; ++x)
                        ASSERT_EQ(at(a.get(), x, y), at(b.get(), x + off, y + off)) << cx << "," << cy;
            }
        }
}

TEST(FraShapes, PolygonFill)
{
    const int32_t square[8] = {10, 10, 20, 10, 20, 20, 10, 20};
    for (int top : {1, 0}) {
        std::vector<uint8_t> plane(32 * 32, 0);
        const fra_rect clip{top, top, 30, 30};
        ASSERT_EQ(fra_fill_polygon(nullptr, plane.data(), 32, &clip, square, 4, 255), FRA_OK);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const bool want = x >= 10 && x < 20 && ((y >= 11 && y <= 20) || (top == 0 && y == 0));
                ASSERT_EQ(plane[y * 32 + x] == 255, want) << top << ": " << x << "," << y;
            }
    }
    std::vector<uint8_t> plane(32 * 32, 0);
    const fra_rect clip{0, 0, 30, 30};
    EXPECT_EQ(fra_fill_polygon(nullptr, plane.data(), 32, &clip, nullptr, 1, 255), FRA_E_NULL);
    EXPECT_EQ(fra_fill_polygon(nullptr, plane.data(), 32, &clip, nullptr, 0, 255), FRA_OK);
}

TEST(FraShapes, MaskOperations)
{
    uint8_t sp[4 * 2] = {0, 50, 200, 0, /*pad*/ 0, 100, 0, 9};
    uint8_t dp[3 * 2] = {10, 100, 100, 10, 100, 100};
    fra_mask src{sp, 4, 3, 2, 0, 0, 0, 0}, dst{dp, 3, 3, 2, 0, 0, 0, 0};
    ASSERT_EQ(fra_mask_max_merge(&src, &dst), FRA_OK);
    const uint8_t want[6] = {10, 100, 200, 10, 100, 100};
    EXPECT_EQ(std::memcmp(dp, want, 6), 0);
    fra_mask other{sp, 4, 4, 2, 0, 0, 0, 0};
    EXPECT_EQ(fra_mask_max_merge(&other, &dst), FRA_E_ARG);

    fra_mask m{};
    m.valid_left = 5;
    ASSERT_EQ(fra_mask_alloc(nullptr, &m, 6, 3), FRA_OK);
    EXPECT_EQ(m.pitch, 8);
    EXPECT_EQ(m.valid_left, 5);
    for (int i = 0; i < 24; ++i)
        ASSERT_EQ(m.data[i], 0);
    m.data[8 + 2] = 7;
    m.data[16 + 4] = 7;
    fra_rect b;
    ASSERT_EQ(fra_mask_value_bounds(&m, 7, &b), FRA_OK);
    EXPECT_EQ(b.left, 2);
    EXPECT_EQ(b.top, 1);
    EXPECT_EQ(b.right, 4);
    EXPECT_EQ(b.bottom, 2);
    ASSERT_EQ(fra_mask_value_bounds(&m, 9, &b), FRA_OK);
    EXPECT_EQ(b.left + b.top + b.right + b.bottom, 0);
    fra_mask c{};
    ASSERT_EQ(fra_mask_clone(nullptr, &m, &c), FRA_OK);
    EXPECT_EQ(c.data[10], 7);
    ASSERT_EQ(fra_mask_threshold(&c, 6), FRA_OK);
    EXPECT_EQ(c.data[10], 255);
    EXPECT_EQ(c.data[11], 0);
    fra_free_ptr(nullptr, reinterpret_cast<void **>(&c.data));
    EXPECT_EQ(c.data, nullptr);
    fra_mask_free(nullptr, &m);

    ImagePtr a = fromText({"##.", ".#."});
    ImagePtr bb = fromText({"#..", "##."});
    ImagePtr cc(fra_image_clear_common(nullptr, a.get(), bb.get()));
    ASSERT_TRUE(cc);
    EXPECT_EQ(toText(cc.get()), (std::vector<std::string>{".#.", "..."}));
    EXPECT_EQ(fra_image_count_value(a.get(), 255), 3);
    EXPECT_EQ(fra_image_count_value(nullptr, 255), 0);

    fra_set_flag(1);
    EXPECT_EQ(fra_flag(), 1);
    fra_set_flag(0);
}

} // namespace
