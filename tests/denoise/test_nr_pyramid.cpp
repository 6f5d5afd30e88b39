/*
 * Exercises the tile pyramid and the tile iterator on small synthetic images in six pixel layouts.
 * TestImage fills an image from a pattern function, and the tests place a tile on it, read it into
 * level 0, and in most cases decompose, rebuild and write it back, in that order. Results are
 * judged against the source image read pixel by pixel, or against numbers worked out by hand. The
 * pyramid wrapper only records the status of its creation, so a test has to look at it before
 * using the planes. The iterator tests cover the order of tiles and a walk that overwrites the
 * image it reads from.
 */
#include "nr_pyramid.h"
#include "nr_tileiter.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The name serves failure messages only; the index is what images are allocated with, and
// nr_index_layout turns it into the layout word that pyramids take.
struct LayoutCase
{
    const char *name;
    uint32_t index;
};

const LayoutCase kLayouts[] = {{"444", NR_INDEX_444},   {"YUYV", NR_INDEX_YUYV}, {"UYVY", NR_INDEX_UYVY},
                               {"I420", NR_INDEX_I420}, {"NV12", NR_INDEX_NV12}, {"NV21", NR_INDEX_NV21}};

using Pattern = std::function<uint32_t(int x, int y)>; // packed Y << 16 | U << 8 | V

// An image of a format index, laid out, filled pixel by pixel (for subsampled
// layouts the last pixel written to a chroma sample wins).
struct TestImage
{
    // The allocation, still described by its format index, and the only member that is freed. The
    // laid-out img is derived from it and is what pixel access, pyramids and iterators are given.
    nr_image owner{};
    nr_image img{};
    TestImage(uint32_t index, int w, int h, const Pattern &pattern)
    {
        // EXPECT rather than ASSERT: the fatal GoogleTest macros return from the enclosing
        // function and cannot be used in a constructor.
        EXPECT_EQ(nr_image_alloc(nullptr, index, w, h, &owner), 0);
        img = nr_image_layout(&owner);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                nr_image_pixel_set(&img, x, y, pattern(x, y));
    }
    ~TestImage() { nr_image_free(nullptr, &owner); }
    // Returns the same packed form the patterns produce, so results compare directly with pattern
    // values. The status of the read is dropped; v starts at 0 so that it is defined in any case.
    uint32_t at(int x, int y) const
    {
        uint32_t v = 0;
        nr_image_pixel_get(&img, x, y, &v);
        return v;
    }
};

// Number of chroma levels that makes chroma end on the same grid as luma. With 3 luma levels, a
// 4:2:0 tile 100 wide has luma widths 100, 50, 25 and chroma widths 50, 25, hence 2. For 4:4:4
// both counts are equal.
int levelsFor(uint32_t word, int luma)
{
    return nr_layout_class(word) == NR_CLASS_444 ? luma : luma - 1;
}

// Owns one nr_tile_pyramid for the length of a scope. The struct starts zeroed, so the destructor
// can run nr_pyramid_free even when creation was refused.
struct Pyramid
{
    nr_tile_pyramid p{};
    int status = 0;
    // Uses one margin value for all four sides. L counts luma levels and C chroma levels, where C
    // = 0 gives a pyramid of luma alone. shared = 1 places the detail planes in the memory of the
    // Gaussian planes.
    Pyramid(uint32_t word, int W, int H, int tw, int th, int margin, int border, int L, int C, int shared = 1)
    {
        const int32_t m[4] = {margin, margin, margin, margin};
        status = nr_pyramid_create(nullptr, &p, word, W, H, tw, th, m, border, L, C, shared);
    }
    ~Pyramid() { nr_pyramid_free(nullptr, &p); }
};

// Wraps the whole plane, borders included, without copying: writes through the Mat land in the
// plane, and the Mat must not outlive it. The type is unsigned even for signed detail planes, so
// their samples need a cast to int8_t when read.
cv::Mat planeMat(const nr_plane &p)
{
    return cv::Mat(p.height, p.width, CV_8U, p.data, size_t(p.pitch));
}

// The tile core alone, still in the plane's own memory. A plane 164 wide with 32 on either side
// gives a view 100 wide starting at column 32.
cv::Mat innerMat(const nr_plane &p)
{
    return planeMat(p)(cv::Rect(p.left, p.top, p.width - p.left - p.right, p.height - p.top - p.bottom));
}

// Subsampling shifts of a format index's layout.
void shifts(uint32_t index, int &sx, int &sy)
{
    nr_layout_subsampling(nr_index_layout(index), &sx, &sy);
}

// A value of a plane at image position (x, y) of that plane, through the pattern.
int planeValue(uint32_t packed, int p)
{
    // Plane 0 shifts by 16, plane 1 by 8 and plane 2 by 0. For 0x5A6478 that gives 0x5A, 0x64 and
    // 0x78.
    return int((packed >> (16 - 8 * p)) & 0xff);
}

// Which packed component plane p of the pyramid holds: U then V, except V then U
// for the V-first semi-planar layout.
int componentOfPlane(uint32_t index, int p)
{
    // 3 - p swaps the two chroma planes: plane 1 maps to component 2 (V) and plane 2 to component
    // 1 (U). Luma is left alone by the p > 0 test.
    return (index == NR_INDEX_NV21 && p > 0) ? 3 - p : p;
}

// Chroma patterns are functions of the chroma grid, so that the last write of a
// shared chroma sample does not matter; YUYV rows keep their own chroma.
Pattern noisePattern(uint32_t index, unsigned seed)
{
    int sx = 0, sy = 0;
    shifts(index, sx, sy);
    // Gives both rows of a pair different chroma, so that a test can tell which of the two rows
    // the pyramid took its chroma from. afterRoundTrip relies on this distinction.
    if (index == NR_INDEX_YUYV)
        sy = 0;
    // Captures by value, because the returned function is called after index, seed, sx and sy have
    // gone out of scope.
    return [=](int x, int y) {
        auto h = [&](int a, int b, int c) {
            // Values run from 90 to 139. None is 0, so a written pixel cannot be mistaken for the
            // zero fill of a destination, and two samples differ by at most 49, which fits the
            // signed bytes of the detail planes. The products wrap, which is well defined for
            // unsigned arithmetic; c keeps the three components apart.
            return uint32_t(90 + (a * 73856093u ^ b * 19349663u ^ c * seed) % 50);
        };
        // Chroma is hashed from the shifted coordinates, so with sx = 1 the pixels x = 4 and x = 5
        // both ask for column 2 and agree on the sample they share.
        return h(x, y, 1) << 16 | h(x >> sx, y >> sy, 2) << 8 | h(x >> sx, y >> sy, 3);
    };
}

// What a read and write without filtering leaves of the source: YUYV chroma of
// each odd row becomes that of the row above.
uint32_t afterRoundTrip(const TestImage &src, uint32_t index, int x, int y)
{
    const uint32_t v = src.at(x, y);
    if (index != NR_INDEX_YUYV || !(y & 1))
        return v;
    // Luma stays the pixel's own. For example, pixel (6, 5) keeps its Y and takes U and V from
    // pixel (6, 4).
    return (v & 0xff0000) | (src.at(x, y - 1) & 0xffff);
}

// Expects dst to have been all zero before the write, so that a stray write outside the tile shows
// up. A failed ASSERT leaves this helper only; the calling test carries on with its loops.
void expectTileWritten(const TestImage &src, const TestImage &dst, uint32_t index, int tx, int ty, int tw,
                       int th, int W, int H)
{
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // The tile is half-open and may reach past the image. With W = 104 a 32-wide tile at
            // 96 spans 96 to 127, but the loops stop at 103, so only real pixels are judged.
            const bool inTile = x >= tx && x < tx + tw && y >= ty && y < ty + th;
            const uint32_t expected = inTile ? afterRoundTrip(src, index, x, y) : 0;
            ASSERT_EQ(dst.at(x, y), expected) << "pixel " << x << ", " << y << " tile " << tx << ", " << ty;
        }
}

TEST(TilePyramid, GeometryOfA420Tile)
{
    // A 100 x 60 core at (100, 60) of a 300 x 200 4:2:0 image.
    Pyramid pyr(NR_LAYOUT_I420, 300, 200, 100, 60, 32, 8, 3, 2);
    ASSERT_EQ(pyr.status, 0);
    ASSERT_EQ(nr_pyramid_set_tile(&pyr.p, 100, 60, 100, 60, 300, 200), 0);
    // Each level halves core, origin and margin, and chroma planes of this layout start one
    // halving down. Luma level 2 is thus 100/4 = 25 wide with margin 32/4 = 8, and chroma level 1
    // has the same numbers.
    struct Case
    {
        int plane, level, innerW, innerH, origin_x, origin_y, left, right;
    } cases[] = {
        {0, 0, 100, 60, 100, 60, 32, 32}, {0, 1, 50, 30, 50, 30, 16, 16}, {0, 2, 25, 15, 25, 15, 8, 8},
        {1, 0, 50, 30, 50, 30, 16, 16},   {2, 1, 25, 15, 25, 15, 8, 8},
    };
    for (const Case &c : cases) {
        const nr_plane &g = pyr.p.gauss[c.plane][c.level];
        SCOPED_TRACE(testing::Message() << "plane " << c.plane << " level " << c.level);
        EXPECT_EQ(g.width - g.left - g.right, c.innerW);
        EXPECT_EQ(g.height - g.top - g.bottom, c.innerH);
        EXPECT_EQ(g.origin_x, c.origin_x);
        EXPECT_EQ(g.origin_y, c.origin_y);
        EXPECT_EQ(g.left, c.left);
        EXPECT_EQ(g.right, c.right);
        EXPECT_EQ(g.pitch % 4, 0);
        // Interior tile: margins cover the borders, so every sample is image data.
        EXPECT_EQ(g.known_x0, 0);
        EXPECT_EQ(g.known_x1, g.width);
    }
    // Laplacian views cover the core and the minimum border, inside the Gaussian plane.
    const nr_plane &l = pyr.p.laplace[0][0], &g = pyr.p.gauss[0][0];
    // The core plus 8 border samples on each side, against 32 on each side for the Gaussian plane.
    EXPECT_EQ(l.width, 100 + 16);
    EXPECT_EQ(l.left, 8);
    EXPECT_EQ(l.layout, uint32_t(NR_PLANE_S8));
    // The detail plane starts 24 rows and 24 samples into the Gaussian plane and uses the same
    // pitch. Both therefore name the same bytes, and decomposing replaces the Gaussian samples
    // there.
    EXPECT_EQ(l.data, g.data + (32 - 8) * g.pitch + (32 - 8));
    EXPECT_EQ(l.pitch, g.pitch);

    // A corner tile has no left or top margin; one past the right edge keeps its
    // full right margin, all of it mirrored.
    ASSERT_EQ(nr_pyramid_set_tile(&pyr.p, 0, 0, 100, 60, 300, 200), 0);
    // Where the image ends at the tile, the side shrinks from the margin of 32 to the minimum
    // border of 8. known_x0 = 8 then marks columns 0 to 7 as having no image data behind them.
    EXPECT_EQ(pyr.p.gauss[0][0].left, 8);
    EXPECT_EQ(pyr.p.gauss[0][0].known_x0, 8);
    ASSERT_EQ(nr_pyramid_set_tile(&pyr.p, 260, 140, 100, 60, 300, 200), 0);
    // Only 300 - 260 = 40 columns of the tile lie in the image, so the core is clipped to 40. The
    // known range ends after the left margin and those columns, at 32 + 40 = 72.
    EXPECT_EQ(pyr.p.gauss[0][0].width - pyr.p.gauss[0][0].left - pyr.p.gauss[0][0].right, 40);
    EXPECT_EQ(pyr.p.gauss[0][0].right, 32);
    EXPECT_EQ(pyr.p.gauss[0][0].known_x1, 32 + 40);
}

TEST(TilePyramid, ReadDecomposeRebuildWriteIsIdentity)
{
    // The margin is 8 << 2 = 32, which two halvings bring down to 8 at the coarsest of the three
    // levels, the border size asked for below.
    const int L = 3, T = 32, M = 8 << (L - 1);
    for (const LayoutCase &lc : kLayouts) {
        const uint32_t word = nr_index_layout(lc.index);
        // Without subsampling the image can have odd sizes: 101 x 61 leaves a last tile of 5 x 29
        // pixels. The other layouts end in one of 8 x 28.
        const bool is444 = lc.index == NR_INDEX_444;
        // I420 chroma rows must be a multiple of 4 wide in these test images.
        const int W = is444 ? 101 : 104, H = is444 ? 61 : 60;
        const TestImage src(lc.index, W, H, noisePattern(lc.index, 7));
        for (int shared : {1, 0}) {
            // The second pass asks for no chroma levels, which must leave one plane and a write
            // that does not touch chroma.
            for (int C : {levelsFor(word, L), 0}) {
                SCOPED_TRACE(testing::Message() << lc.name << " shared " << shared << " chroma levels " << C);
                Pyramid pyr(word, W, H, T, T, M, 8, L, C, shared);
                ASSERT_EQ(pyr.status, 0);
                ASSERT_EQ(pyr.p.plane_count, C > 0 ? 3 : 1);
                for (int ty = 0; ty < H; ty += T) {
                    for (int tx = 0; tx < W; tx += T) {
                        // The order of calls matters: the tile position fixes the geometry that
                        // the read fills, decompose works on what was read, and the write needs
                        // level 0 rebuilt in each plane.
                        ASSERT_EQ(nr_pyramid_set_tile(&pyr.p, tx, ty, T, T, W, H), 0);
                        ASSERT_EQ(nr_pyramid_read(&pyr.p, &src.img), 0);
                        ASSERT_EQ(nr_pyramid_decompose(&pyr.p), 0);
                        // The detail planes carry the texture, not the image.
                        const cv::Mat detail = innerMat(pyr.p.laplace[0][0]);
                        // Guards against an empty success: if decompose and rebuild both did
                        // nothing, the round trip would still be an identity. More than half of
                        // the detail samples must be non-zero. This has to be looked at before the
                        // rebuild, which reuses the memory when shared is 1.
                        ASSERT_GT(cv::countNonZero(detail), detail.total() / 2);
                        for (int p = 0; p < pyr.p.plane_count; ++p)
                            ASSERT_EQ(nr_pyramid_rebuild_plane(&pyr.p, p), 0);
                        // A fresh zeroed image for each tile, so that pixels written by an earlier
                        // tile cannot hide a missing or misplaced write.
                        TestImage dst(lc.index, W, H, [](int, int) { return 0u; });
                        ASSERT_EQ(nr_pyramid_write(&pyr.p, &dst.img), 0);
                        if (C > 0) {
                            expectTileWritten(src, dst, lc.index, tx, ty, T, T, W, H);
                        } else {
                            // Only the luminance is written.
                            for (int y = 0; y < H; ++y)
                                for (int x = 0; x < W; ++x) {
                                    const bool inTile = x >= tx && x < tx + T && y >= ty && y < ty + T;
                                    ASSERT_EQ(dst.at(x, y), inTile ? (src.at(x, y) & 0xff0000) : 0u)
                                        << x << ", " << y;
                                }
                        }
                    }
                }
            }
        }
    }
}

TEST(TilePyramid, RampLaplaciansStaySmallAwayFromTheImageEdges)
{
    // On 2x + 3y every interior detail sample is 0; a level misplaced by one sample
    // gives at least 2. Within 2 samples of the image plane's edges the mirroring
    // bends the ramp, so those samples are not judged.
    const int W = 64, H = 40, T = 16, L = 3;
    for (const LayoutCase &lc : kLayouts) {
        const uint32_t word = nr_index_layout(lc.index);
        int sx = 0, sy = 0;
        shifts(lc.index, sx, sy);
        const TestImage src(lc.index, W, H, [&](int x, int y) {
            // Stays within a byte over the whole image: the largest luma value is 2 * 63 + 3 * 39
            // = 243. Wrapping would break the ramp and produce large detail samples.
            const uint32_t Y = uint32_t(2 * x + 3 * y);
            // The ramps run over the chroma grid, so pixels sharing a chroma sample agree. The
            // offsets 5 and 9 and the different slopes keep U and V apart; the largest U, without
            // subsampling, is 248.
            const uint32_t U = uint32_t(2 * (x >> sx) + 3 * (y >> sy) + 5),
                           V = uint32_t(2 * ((x >> sx) + (y >> sy)) + 9);
            return Y << 16 | U << 8 | V;
        });
        Pyramid pyr(word, W, H, T, T, 8 << (L - 1), 8, L, levelsFor(word, L));
        ASSERT_EQ(pyr.status, 0);
        for (int ty = 0; ty < H; ty += T) {
            for (int tx = 0; tx < W; tx += T) {
                ASSERT_EQ(nr_pyramid_set_tile(&pyr.p, tx, ty, T, T, W, H), 0);
                ASSERT_EQ(nr_pyramid_read(&pyr.p, &src.img), 0);
                ASSERT_EQ(nr_pyramid_decompose(&pyr.p), 0);
                for (int p = 0; p < 3; ++p) {
                    // The last level is skipped because it holds the remaining Gaussian image and
                    // no detail.
                    for (int i = 0; i + 1 < pyr.p.levels[p]; ++i) {
                        const nr_plane &l = pyr.p.laplace[p][i];
                        const cv::Mat core = innerMat(l);
                        for (int y = 0; y < core.rows; ++y)
                            for (int x = 0; x < core.cols; ++x) {
                                // origin_x and origin_y give the image position of the first core
                                // sample on this plane's own grid, and image_width and
                                // image_height are in the same units, so the distance to the edge
                                // is measured per level.
                                const int ix = l.origin_x + x, iy = l.origin_y + y;
                                if (std::min({ix, iy, l.image_width - 1 - ix, l.image_height - 1 - iy}) < 2)
                                    continue;
                                // innerMat exposes signed samples as unsigned bytes; without the
                                // int8_t cast a detail of -1 would read as 255. The tolerance of 1
                                // leaves room for rounding.
                                ASSERT_LE(std::abs(int(int8_t(core.at<uint8_t>(y, x)))), 1)
                                    << lc.name << " plane " << p << " level " << i << " at " << ix << ", "
                                    << iy << " tile " << tx << ", " << ty;
                            }
                    }
                }
            }
        }
    }
}

// The plane equals its known rectangle extended by reflect-101.
void expectMirrored(const nr_plane &plane, const char *what)
{
    const int kw = plane.known_x1 - plane.known_x0, kh = plane.known_y1 - plane.known_y0;
    const int left = plane.known_x0, right = plane.width - plane.known_x1;
    const int top = plane.known_y0, bottom = plane.height - plane.known_y1;
    // Reflect-101 does not repeat the edge sample, so kw known columns supply at most kw - 1
    // mirrored ones. A wider border would need a rule for running out of samples, which
    // NarrowKnownRectangleStopsAtTheFarEdge covers separately.
    ASSERT_GT(kw, std::max(left, right)) << what;
    ASSERT_GT(kh, std::max(top, bottom)) << what;
    const cv::Mat all = planeMat(plane);
    cv::Mat expected;
    cv::copyMakeBorder(all(cv::Rect(left, top, kw, kh)), expected, top, bottom, left, right,
                       cv::BORDER_REFLECT_101);
    ASSERT_EQ(cv::norm(all, expected, cv::NORM_INF), 0) << what;
}

TEST(TilePyramid, BordersMirrorTheKnownRectangle)
{
    const int W = 200, H = 120, T = 64, L = 3;
    for (const LayoutCase &lc : kLayouts) {
        const uint32_t word = nr_index_layout(lc.index);
        const TestImage src(lc.index, W, H, noisePattern(lc.index, 3));
        Pyramid pyr(word, W, H, T, T, 8 << (L - 1), 8, L, levelsFor(word, L));
        ASSERT_EQ(pyr.status, 0);
        // Corner, top edge, interior, and past the right and bottom edges.
        const int tiles[][2] = {{0, 0}, {64, 0}, {64, 64}, {192, 64}, {128, 64}};
        for (const auto &t : tiles) {
            SCOPED_TRACE(testing::Message() << lc.name << " tile " << t[0] << ", " << t[1]);
            ASSERT_EQ(nr_pyramid_set_tile(&pyr.p, t[0], t[1], T, T, W, H), 0);
            ASSERT_EQ(nr_pyramid_read(&pyr.p, &src.img), 0);
            for (int p = 0; p < pyr.p.plane_count; ++p)
                expectMirrored(pyr.p.gauss[p][0], "level 0");
            if (t[0] == 0 && t[1] == 0)
                EXPECT_GT(pyr.p.gauss[0][0].known_x0, 0); // the corner tile mirrors its first columns
            ASSERT_EQ(nr_pyramid_decompose(&pyr.p), 0);
            for (int p = 0; p < pyr.p.plane_count; ++p) {
                // After decompose only the top level still holds Gaussian samples; in the levels
                // below, the shared memory now holds detail. That is also why level 0 is looked at
                // before decompose.
                const int n = pyr.p.levels[p];
                expectMirrored(pyr.p.gauss[p][n - 1], "top level");
                for (int i = 0; i + 1 < n; ++i)
                    expectMirrored(pyr.p.laplace[p][i], "Laplacian view");
            }
        }
    }
}

TEST(TilePyramid, NarrowKnownRectangleStopsAtTheFarEdge)
{
    // Zeroed first, then given its own allocation here, so the test frees it itself at the end.
    nr_plane p{};
    ASSERT_EQ(nr_plane_alloc(nullptr, &p, 9, 3, NR_PLANE_U8), 0);
    // Known: columns 5..7 of row 1, values 10, 20, 30.
    std::memset(p.data, 0, size_t(p.pitch) * 3);
    p.data[p.pitch + 5] = 10;
    p.data[p.pitch + 6] = 20;
    p.data[p.pitch + 7] = 30;
    // Known ranges are half-open: columns 5, 6 and 7 are known, and so is row 1 alone.
    p.known_x0 = 5;
    p.known_x1 = 8;
    p.known_y0 = 1;
    p.known_y1 = 2;
    nr_plane_fill_borders(&p);
    // Column 4 mirrors column 6 (20) and column 3 mirrors column 7 (30). Column 2 would need
    // column 8, which is not known, so it and the columns before it repeat 30. On the right,
    // column 8 mirrors column 6. With a single known row, rows 0 and 2 become copies of row 1.
    const uint8_t row[9] = {30, 30, 30, 30, 20, 10, 20, 30, 20};
    for (int y = 0; y < 3; ++y)
        EXPECT_EQ(std::memcmp(p.data + y * p.pitch, row, 9), 0) << "row " << y;
    // Nothing known: zeros rather than stale samples.
    p.known_x1 = p.known_x0;
    // An empty known range has nothing to mirror from. The sample at column 6 held 20 until now
    // and must be cleared.
    nr_plane_fill_borders(&p);
    EXPECT_EQ(p.data[p.pitch + 6], 0);
    nr_plane_free(nullptr, &p);
}

TEST(TilePyramid, ChromaPlanesFollowTheLayout)
{
    // NV21 stores V first: plane 1 holds V. YUYV chroma comes from the first row of
    // each pair and is written back into both.
    const int W = 32, H = 16;
    for (uint32_t index : {uint32_t(NR_INDEX_NV21), uint32_t(NR_INDEX_NV12), uint32_t(NR_INDEX_YUYV)}) {
        SCOPED_TRACE(index);
        const TestImage src(index, W, H, noisePattern(index, 5));
        // The tile is the size of the image and no set_tile call follows, so this also relies on
        // creation leaving the pyramid placed at the origin.
        Pyramid pyr(nr_index_layout(index), W, H, W, H, 16, 8, 2, 1);
        ASSERT_EQ(pyr.status, 0);
        ASSERT_EQ(nr_pyramid_read(&pyr.p, &src.img), 0);
        for (int p = 1; p < 3; ++p) {
            const cv::Mat inner = innerMat(pyr.p.gauss[p][0]);
            ASSERT_EQ(inner.cols, W / 2);
            ASSERT_EQ(inner.rows, H / 2);
            // Chroma sample (x, y) is compared with pixel (2x, 2y), which is in the first row of
            // its pair: sample (3, 2) with pixel (6, 4).
            for (int y = 0; y < inner.rows; ++y)
                for (int x = 0; x < inner.cols; ++x)
                    ASSERT_EQ(inner.at<uint8_t>(y, x),
                              planeValue(src.at(2 * x, 2 * y), componentOfPlane(index, p)))
                        << "plane " << p << " at " << x << ", " << y;
        }
        TestImage dst(index, W, H, [](int, int) { return 0u; });
        // Writes straight after the read. Level 0 has not been decomposed, so no rebuild is
        // needed.
        ASSERT_EQ(nr_pyramid_write(&pyr.p, &dst.img), 0);
        expectTileWritten(src, dst, index, 0, 0, W, H, W, H);
    }
}

TEST(TilePyramid, RefusedArguments)
{
    const int32_t m[4] = {16, 16, 16, 16}, odd[4] = {15, 16, 16, 16};
    nr_tile_pyramid p{};
    // The calls run in the order listed, all on the same p. That works because a refused creation
    // leaves no allocation behind, which the block check below confirms.
    struct Case
    {
        const char *name;
        int status;
    } cases[] = {
        {"no levels", nr_pyramid_create(nullptr, &p, NR_LAYOUT_I420, 64, 64, 32, 32, m, 8, 0, 1, 1)},
        {"too many levels", nr_pyramid_create(nullptr, &p, NR_LAYOUT_I420, 64, 64, 32, 32, m, 8, 6, 1, 1)},
        {"odd border", nr_pyramid_create(nullptr, &p, NR_LAYOUT_I420, 64, 64, 32, 32, m, 7, 2, 1, 1)},
        {"odd margin on a subsampled axis",
         nr_pyramid_create(nullptr, &p, NR_LAYOUT_YUYV, 64, 64, 32, 32, odd, 8, 2, 1, 1)},
        {"negative tile", nr_pyramid_create(nullptr, &p, NR_LAYOUT_444, 64, 64, -1, 32, m, 8, 2, 2, 1)},
        {"two-byte samples", nr_pyramid_create(nullptr, &p, 0x23, 64, 64, 32, 32, m, 8, 2, 2, 1)},
    };
    const int expected[] = {-2, -2, -2, -2, -2, -101};
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(cases[i].status, expected[i]) << cases[i].name;
    EXPECT_EQ(p.block, nullptr);
    // Freeing must be accepted both for a struct that was never successfully created and for a
    // null pointer.
    nr_pyramid_free(nullptr, &p);
    nr_pyramid_free(nullptr, nullptr);

    // Three luma levels halve twice, so tile origins must be multiples of 4. 34 leaves a remainder
    // of 2 and is refused, while 32 is accepted.
    Pyramid pyr(NR_LAYOUT_YUYV, 128, 64, 32, 32, 16, 8, 3, 2);
    ASSERT_EQ(pyr.status, 0);
    EXPECT_EQ(nr_pyramid_set_tile(&pyr.p, 34, 0, 32, 32, 128, 64), -2); // off the coarsest grid
    EXPECT_EQ(nr_pyramid_set_tile(&pyr.p, 31, 0, 32, 32, 128, 64), -2); // odd on a subsampled axis
    EXPECT_EQ(nr_pyramid_set_tile(&pyr.p, 32, 0, 40, 32, 128, 64), -2); // larger than allocated
    // The accepted tile is the one the read and write checks below work with.
    EXPECT_EQ(nr_pyramid_set_tile(&pyr.p, 32, 0, 32, 32, 128, 64), 0);

    const TestImage nv12(NR_INDEX_NV12, 128, 64, noisePattern(NR_INDEX_NV12, 1));
    EXPECT_EQ(nr_pyramid_read(&pyr.p, &nv12.img), -101);
    TestImage other(NR_INDEX_NV12, 128, 64, noisePattern(NR_INDEX_NV12, 1));
    EXPECT_EQ(nr_pyramid_write(&pyr.p, &other.img), -101);
    TestImage small(NR_INDEX_YUYV, 48, 64, noisePattern(NR_INDEX_YUYV, 1)); // tile core reaches column 64
    // The image matches the pyramid's layout, so the refusal is about size: the core covers
    // columns 32 to 63, but the image ends after column 47.
    EXPECT_EQ(nr_pyramid_write(&pyr.p, &small.img), -2);
    EXPECT_EQ(nr_pyramid_read(&pyr.p, &small.img), -2);

    // Copies of the descriptors, pointing at the same samples. Changing l.layout below therefore
    // leaves the pyramid's own plane as it was.
    nr_plane g = pyr.p.gauss[0][0], l = pyr.p.laplace[0][0], c = pyr.p.gauss[0][1];
    EXPECT_EQ(nr_level_rebuild(&g, &l, &c), 0);
    // The Gaussian plane passed as detail is refused for its sample type, since the detail plane
    // must be marked NR_PLANE_S8.
    EXPECT_EQ(nr_level_rebuild(&g, &g, &c), -701);
    l.layout = NR_PLANE_U8;
    EXPECT_EQ(nr_level_rebuild(&g, &l, &c), -701);
    // This time the pyramid's own descriptor is changed, which makes it unfit for further
    // decomposing, so it comes last.
    pyr.p.laplace[0][1].layout = NR_PLANE_U8;
    EXPECT_EQ(nr_pyramid_decompose(&pyr.p), -701);
}

TEST(TilePyramid, DecomposeWithNeighbourTakesTheBandsItKnows)
{
    // One-level pyramids without margins: the borders are mirrored where the image
    // goes on, unless a neighbour knows those samples.
    const int W = 64, H = 32;
    const TestImage src(NR_INDEX_444, W, H, noisePattern(NR_INDEX_444, 9));
    const int32_t none[4] = {0, 0, 0, 0}, wide[4] = {16, 16, 16, 16};
    struct Case
    {
        const char *name;
        int nx, ny; // neighbour tile (16 x 16 core)
        bool wideMargins;
        bool left, right, top, bottom;
    } cases[] = {
        // The neighbour with margins of 16 knows image columns from nx - 16 on.
        {"right neighbour", 32, 8, true, false, true, true, true},
        {"left neighbour", 0, 8, true, true, false, true, true},
        {"neighbour without margins far away", 48, 16, false, false, false, false, false},
        {"neighbour covering everything", 16, 16, true, true, true, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        nr_tile_pyramid self{}, neighbour{};
        ASSERT_EQ(nr_pyramid_create(nullptr, &self, NR_LAYOUT_444, W, H, 16, 16, none, 4, 1, 1, 1), 0);
        ASSERT_EQ(nr_pyramid_create(nullptr, &neighbour, NR_LAYOUT_444, W, H, 16, 16,
                                    c.wideMargins ? wide : none, 4, 1, 1, 1),
                  0);
        ASSERT_EQ(nr_pyramid_set_tile(&self, 16, 8, 16, 16, W, H), 0);
        ASSERT_EQ(nr_pyramid_set_tile(&neighbour, c.nx, c.ny, 16, 16, W, H), 0);
        ASSERT_EQ(nr_pyramid_read(&self, &src.img), 0);
        ASSERT_EQ(nr_pyramid_read(&neighbour, &src.img), 0);
        // With one level there is no detail plane to compute; what can be seen afterwards is which
        // border bands were taken from the neighbour.
        ASSERT_EQ(nr_pyramid_decompose_with(&self, &neighbour), 0);
        // The core starts at (16, 8) and has a border of 4, so sample (0, 0) is image pixel (12,
        // 4) and the plane spans columns 12 to 35. The right neighbour at 32 knows columns from 16
        // on: it supplies 32 to 35 but not 12 to 15.
        const nr_plane &g = self.gauss[0][0];
        EXPECT_EQ(g.known_x0 == 0, c.left);
        EXPECT_EQ(g.known_x1 == g.width, c.right);
        EXPECT_EQ(g.known_y0 == 0, c.top);
        EXPECT_EQ(g.known_y1 == g.height, c.bottom);
        // Known samples are image samples; the rest stays mirrored.
        for (int y = g.known_y0; y < g.known_y1; ++y)
            for (int x = g.known_x0; x < g.known_x1; ++x)
                ASSERT_EQ(g.data[y * g.pitch + x], planeValue(src.at(x + 12, y + 4), 0)) << x << ", " << y;
        expectMirrored(g, "after the bands");
        nr_pyramid_free(nullptr, &self);
        nr_pyramid_free(nullptr, &neighbour);
    }
    nr_tile_pyramid a{}, b{};
    ASSERT_EQ(nr_pyramid_create(nullptr, &a, NR_LAYOUT_444, W, H, 16, 16, none, 4, 1, 1, 1), 0);
    ASSERT_EQ(nr_pyramid_create(nullptr, &b, NR_LAYOUT_I420, W, H, 16, 16, none, 4, 1, 1, 1), 0);
    // The neighbour must have the same layout, and unlike the pointer given to nr_pyramid_free it
    // may not be null.
    EXPECT_EQ(nr_pyramid_decompose_with(&a, &b), -2);
    EXPECT_EQ(nr_pyramid_decompose_with(&a, nullptr), -2);
    nr_pyramid_free(nullptr, &a);
    nr_pyramid_free(nullptr, &b);
}

TEST(TileIterator, WalksRowMajorWithClippedEdgeTiles)
{
    const TestImage img(NR_INDEX_444, 40, 24, noisePattern(NR_INDEX_444, 1));
    nr_tile_iter it{};
    ASSERT_EQ(nr_tile_iter_create(nullptr, &it, &img.img, 16, 16, 8), 0);
    // 40 x 24 in steps of 16 makes three columns and two rows; the last column is 40 - 32 = 8 wide
    // and the last row 24 - 16 = 8 high.
    const int expected[][4] = {{0, 0, 16, 16}, {16, 0, 16, 16}, {32, 0, 8, 16},
                               {0, 16, 16, 8}, {16, 16, 16, 8}, {32, 16, 8, 8}};
    int x = 0, y = 0, w = 0, h = 0;
    for (const auto &e : expected) {
        ASSERT_EQ(nr_tile_iter_next(&it, &x, &y, &w, &h), 1);
        EXPECT_EQ(x, e[0]);
        EXPECT_EQ(y, e[1]);
        EXPECT_EQ(w, e[2]);
        EXPECT_EQ(h, e[3]);
    }
    EXPECT_EQ(nr_tile_iter_next(&it, &x, &y, &w, &h), 0);
    // Asking again after the end must keep returning 0 rather than start over.
    EXPECT_EQ(nr_tile_iter_next(&it, &x, &y, &w, &h), 0);
    nr_tile_iter_free(nullptr, &it);

    nr_tile_iter bad{};
    EXPECT_EQ(nr_tile_iter_create(nullptr, &bad, &img.img, 16, 16, 20), -2); // margin beyond the tile
    const TestImage yuyv(NR_INDEX_YUYV, 40, 24, noisePattern(NR_INDEX_YUYV, 1));
    EXPECT_EQ(nr_tile_iter_create(nullptr, &bad, &yuyv.img, 16, 16, 7), -2); // odd on a subsampled axis
    // Copies only the descriptor; the pixels still belong to img, so unlaid is not freed.
    nr_image unlaid = img.owner;                                             // still a format index
    EXPECT_EQ(nr_tile_iter_create(nullptr, &bad, &unlaid, 16, 16, 8), -101);
    nr_tile_iter_free(nullptr, &bad);
}

TEST(TileIterator, InPlaceWalkReadsUnprocessedMargins)
{
    const int W = 48, H = 32, T = 16, M = 8;
    for (uint32_t index : {uint32_t(NR_INDEX_444), uint32_t(NR_INDEX_YUYV), uint32_t(NR_INDEX_I420)}) {
        SCOPED_TRACE(index);
        const uint32_t word = nr_index_layout(index);
        const TestImage original(index, W, H, noisePattern(index, 4));
        TestImage work(index, W, H, noisePattern(index, 4));
        // Three ways to read the same tile: pyr through the iterator, ref from the untouched
        // original, and plain directly from the image being overwritten.
        Pyramid pyr(word, W, H, T, T, M, 8, 2, 1), ref(word, W, H, T, T, M, 8, 2, 1),
            plain(word, W, H, T, T, M, 8, 2, 1);
        ASSERT_EQ(pyr.status, 0);
        nr_tile_iter it{};
        ASSERT_EQ(nr_tile_iter_create(nullptr, &it, &work.img, T, T, M), 0);
        int x = 0, y = 0, w = 0, h = 0, differs = 0;
        while (nr_tile_iter_next(&it, &x, &y, &w, &h)) {
            for (Pyramid *p : {&pyr, &ref, &plain})
                ASSERT_EQ(nr_pyramid_set_tile(&p->p, x, y, T, T, W, H), 0);
            ASSERT_EQ(nr_tile_iter_read(&it, &pyr.p), 0);
            ASSERT_EQ(nr_pyramid_read(&ref.p, &original.img), 0);
            ASSERT_EQ(nr_pyramid_read(&plain.p, &work.img), 0);
            for (int p = 0; p < 3; ++p) {
                // Compares the whole plane, margins and borders included, since the margins are
                // where already processed neighbours would show.
                ASSERT_EQ(cv::norm(planeMat(pyr.p.gauss[p][0]), planeMat(ref.p.gauss[p][0]), cv::NORM_INF), 0)
                    << "plane " << p << " tile " << x << ", " << y;
                // Counts the planes where the direct read departs from the original. It can first
                // happen at the second tile, whose left margin lies in the core of the first,
                // already inverted.
                differs +=
                    cv::norm(planeMat(plain.p.gauss[p][0]), planeMat(ref.p.gauss[p][0]), cv::NORM_INF) > 0;
            }
            // Must come before the write: work still holds this tile's unprocessed samples here,
            // and later tiles need them for their margins.
            ASSERT_EQ(nr_tile_iter_keep(&it), 0);
            // "Processing": every sample of the tile core becomes 255 - v.
            for (int p = 0; p < 3; ++p) {
                cv::Mat inner = innerMat(pyr.p.gauss[p][0]);
                // Writes into the plane itself, because inner is a view of matching size and type.
                // 255 - v never equals v for a whole number, so each processed sample differs from
                // its source; 100 becomes 155.
                inner = cv::Scalar(255) - inner;
            }
            ASSERT_EQ(nr_pyramid_write(&pyr.p, &work.img), 0);
        }
        // Reading the processed image directly would have seen processed margins.
        EXPECT_GT(differs, 0);
        nr_tile_iter_free(nullptr, &it);
    }
}

} // namespace
