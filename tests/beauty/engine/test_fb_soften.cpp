#include "enginecorefixtures.h"
#include "fb_soften.h"
#include "fb_softenplan.h"
#include "fb_softenregion.h"
#include "softenfixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using softenfx::Face;
using softenfx::lumaAt;
using softenfx::recordBytes;

std::vector<uint8_t> maskBytes(const fb_mask &m)
{
    std::vector<uint8_t> out;
    for (int y = 0; y < m.height; ++y)
        out.insert(out.end(), m.data + ptrdiff_t(y) * m.pitch, m.data + ptrdiff_t(y) * m.pitch + m.width);
    return out;
}

uint8_t maskAt(const fb_mask &m, int x, int y)
{
    return m.data[ptrdiff_t(y) * m.pitch + x];
}

// Σ (Y - mean of its 4 neighbours)² over the pixels whose mask cell is full.
double highPassEnergy(const std::vector<uint8_t> &px, int width, int height, const fb_mask &m, int s)
{
    auto Y = [&](int x, int y) { return double(px[size_t(y) * 2 * width + 2 * x]); };
    double e = 0;
    for (int y = 1; y + 1 < height; ++y)
        for (int x = 1; x + 1 < width; ++x)
            if (x / s < m.width && y / s < m.height && maskAt(m, x / s, y / s) == 254) {
                const double d = Y(x, y) - (Y(x - 1, y) + Y(x + 1, y) + Y(x, y - 1) + Y(x, y + 1)) / 4;
                e += d * d;
            }
    return e;
}

double meanLumaInside(const std::vector<uint8_t> &px, int width, int height, const fb_mask &m, int s)
{
    double sum = 0;
    int n = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (x / s < m.width && y / s < m.height && maskAt(m, x / s, y / s) == 254) {
                sum += px[size_t(y) * 2 * width + 2 * x];
                ++n;
            }
    return n ? sum / n : 0;
}

// Σ (Y - mean of its 9 × 9 window)² over a rectangle of pixels (kept 4 pixels
// inside the image).
double detailEnergy9(const std::vector<uint8_t> &px, int width, const fb_rect &r)
{
    auto Y = [&](int x, int y) { return double(px[size_t(y) * 2 * width + 2 * x]); };
    double e = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            double sum = 0;
            for (int dy = -4; dy <= 4; ++dy)
                for (int dx = -4; dx <= 4; ++dx)
                    sum += Y(x + dx, y + dy);
            const double d = Y(x, y) - sum / 81;
            e += d * d;
        }
    return e;
}

// Bounding rectangle of the mask's non-zero cells grown by one cell, in pixels, and by the
// border in which the change fades out (at most that of the rectangle's level count).
fb_rect touchedArea(const fb_mask &m, int s)
{
    fb_rect r{m.width, m.height, 0, 0};
    for (int y = 0; y < m.height; ++y)
        for (int x = 0; x < m.width; ++x)
            if (maskAt(m, x, y)) {
                r.left = std::min(r.left, x);
                r.top = std::min(r.top, y);
                r.right = std::max(r.right, x + 1);
                r.bottom = std::max(r.bottom, y + 1);
            }
    const int64_t area = int64_t(s) * s * (r.right - r.left + 2) * (r.bottom - r.top + 2);
    const int fade = fb_soften_fade_width(s, fb_soften_level_count(area));
    return fb_rect{(r.left - 1) * s - fade, (r.top - 1) * s - fade, (r.right + 1) * s + fade,
                   (r.bottom + 1) * s + fade};
}

// Index of the first byte that differs outside the area, or -1.
long firstChangeOutside(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b, int width,
                        const fb_rect &area)
{
    for (size_t i = 0; i < a.size(); ++i) {
        const int y = int(i / (2 * size_t(width))), x = int(i % (2 * size_t(width))) / 2;
        const bool inside = x >= area.left && x < area.right && y >= area.top && y < area.bottom;
        if (!inside && a[i] != b[i])
            return long(i);
    }
    return -1;
}

struct SoftenScene
{
    int width, height, s;
};

// The face takes the middle of the mask: 30 × 40 cells at every scale.
void drawMiddleFace(Face &f)
{
    softenfx::drawFace(f.mask(), f.mask().width / 2, f.mask().height / 2, 30, 40);
}

TEST(FbSoften, LevelsZeroLeaveTheImageAndTheMask)
{
    Face f(640, 480, 4);
    drawMiddleFace(f);
    const std::vector<uint8_t> before = recordBytes(f.image().record()), mask = maskBytes(f.mask());
    EXPECT_EQ(f.run(0, 0), 0);
    EXPECT_EQ(recordBytes(f.image().record()), before);
    EXPECT_EQ(f.run(-5, -1), 0);
    EXPECT_EQ(recordBytes(f.image().record()), before);
    EXPECT_EQ(maskBytes(f.mask()), mask);
}

TEST(FbSoften, WhiteningAloneRaisesLumaAndKeepsChroma)
{
    for (const SoftenScene sc : {SoftenScene{640, 480, 4}, SoftenScene{1280, 960, 8}}) {
        Face f(sc.width, sc.height, sc.s);
        drawMiddleFace(f);
        const std::vector<uint8_t> before = recordBytes(f.image().record());
        ASSERT_EQ(f.run(0, 50), 0);
        const std::vector<uint8_t> after = recordBytes(f.image().record());
        // Detail planes keep everything and their gains are 1: only the raised coarsest
        // luma level shows, and chroma comes back as it went in.
        for (size_t i = 0; i < before.size(); ++i) {
            if (i % 2)
                ASSERT_EQ(after[i], before[i]) << "chroma byte " << i << " at scale " << sc.s;
            else
                ASSERT_GE(after[i], before[i]) << "luma byte " << i << " at scale " << sc.s;
        }
        EXPECT_GT(meanLumaInside(after, sc.width, sc.height, f.mask(), sc.s),
                  meanLumaInside(before, sc.width, sc.height, f.mask(), sc.s) + 10)
            << sc.s;
        EXPECT_EQ(firstChangeOutside(before, after, sc.width, touchedArea(f.mask(), sc.s)), -1) << sc.s;
    }
}

// A face that covers the whole picture, on even skin: the pyramid's levels reach past the
// picture on every side, where they mirror it, and whitening raises every pixel alike, the
// edges as much as the middle.
TEST(FbSoften, AFaceCoveringThePictureIsWhitenedEvenlyToItsEdges)
{
    Face f(1280, 960, 8);
    const fb_image &im = f.image().record();
    for (int y = 0; y < im.height; ++y) {
        uint8_t *row = im.data + ptrdiff_t(y) * im.pitch[0];
        for (int x = 0; x < im.width; ++x)
            row[2 * x] = 150;
    }
    fb_mask &m = f.mask();
    for (int y = 0; y < m.height; ++y)
        std::memset(m.data + ptrdiff_t(y) * m.pitch, 254, size_t(m.width));
    ASSERT_EQ(f.run(0, 50), 0);
    int low = 255, high = 0;
    for (int y = 0; y < im.height; ++y)
        for (int x = 0; x < im.width; ++x) {
            low = std::min<int>(low, softenfx::lumaAt(im, x, y));
            high = std::max<int>(high, softenfx::lumaAt(im, x, y));
        }
    EXPECT_GT(low, 160);
    EXPECT_LE(high - low, 1);
}

// A rectangle of full cells whose first column starts on a multiple of 8 pixels, on
// bright skin (luma 144 to 160): whitening raises every pixel of its full cells, the
// first columns included.
TEST(FbSoften, WhiteningReachesTheFirstColumnsOfTheRegion)
{
    Face f(640, 480, 4);
    fb_image im = f.image().record();
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            im.data[ptrdiff_t(y) * im.pitch[0] + 2 * x] = uint8_t(144 + (7 * x + 3 * y) % 17);
    fb_mask &m = f.mask();
    for (int y = 40; y < 80; ++y)
        std::memset(m.data + ptrdiff_t(y) * m.pitch + 50, 254, 20); // pixels 200 .. 279
    const std::vector<uint8_t> before = recordBytes(im);
    ASSERT_EQ(f.run(0, 50), 0);
    const std::vector<uint8_t> after = recordBytes(im);
    // The last cell of each row and column ramps down to its empty neighbour.
    for (int y = 160; y < 316; ++y)
        for (int x = 200; x < 276; ++x) {
            const size_t i = size_t(y) * 2 * 640 + 2 * x;
            ASSERT_GT(after[i], before[i]) << x << ", " << y;
        }
}

// The pass stops on a rectangle around the region: the change must reach zero before
// it, not end in a step there. A region with hard edges on even skin, whitened: across
// every side of the region the change rises over at least a cell, never by more than
// twice its mean slope over one cell from one pixel to the next, and the pixels of the
// outermost rows and columns the pass stores keep their source values. Near the picture's
// left edge the pass runs to that edge, and its top still fades out over every column, also
// where softening changes every pixel of the rectangle. A region running to the picture's
// bottom still fades out at its sides.
TEST(FbSoften, TheChangeEndsWithoutAStepAroundTheRegion)
{
    struct Scene
    {
        int width, height, s;
        bool atLeftEdge;
        bool atBottomEdge;
    };
    for (const Scene sc :
         {Scene{640, 480, 4, false, false}, Scene{2048, 1536, 16, false, false}, Scene{640, 480, 4, true, false},
          Scene{640, 480, 4, false, true}}) {
        Face f(sc.width, sc.height, sc.s);
        fb_image im = f.image().record();
        for (int y = 0; y < im.height; ++y)
            for (int x = 0; x < im.width; ++x)
                im.data[ptrdiff_t(y) * im.pitch[0] + 2 * x] =
                    uint8_t(sc.atLeftEdge ? 120 + (7 * x + 13 * y) % 41 : 140 + (x + y) % 8);
        fb_mask &m = f.mask();
        // At the edge the region is large enough for three levels, whose middle one softening
        // amplifies over the whole rectangle.
        const int left = sc.atLeftEdge ? 2 : m.width / 3, top = sc.atLeftEdge ? m.height / 4 : m.height / 3,
                  right = 2 * m.width / 3,
                  bottom = sc.atBottomEdge ? m.height : sc.atLeftEdge ? m.height - 10 : 2 * m.height / 3;
        for (int y = top; y < bottom; ++y)
            std::memset(m.data + ptrdiff_t(y) * m.pitch + left, 254, size_t(right - left));
        const std::vector<uint8_t> before = recordBytes(im);
        ASSERT_EQ(f.run(sc.atLeftEdge ? 83 : 0, 60), 0);
        const std::vector<uint8_t> after = recordBytes(im);
        const auto change = [&](int x, int y) {
            const size_t i = size_t(y) * 2 * sc.width + 2 * size_t(x);
            return int(after[i]) - int(before[i]);
        };
        const int full = change((left + right) / 2 * sc.s, (top + bottom) / 2 * sc.s);
        ASSERT_GT(full, 16) << sc.s;
        int steepest = 0;
        for (int y = 1; y < sc.height; ++y)
            for (int x = 1; x < sc.width; ++x)
                steepest = std::max({steepest, std::abs(change(x, y) - change(x - 1, y)),
                                     std::abs(change(x, y) - change(x, y - 1))});
        if (!sc.atLeftEdge) { // softening changes the texture pixel by pixel
            EXPECT_LE(steepest, 2 * full / sc.s + 1)
                << "scale " << sc.s << ": a step of " << steepest << " in a change of " << full;
        }
        const fb_rect area = touchedArea(m, sc.s);
        EXPECT_EQ(firstChangeOutside(before, after, sc.width, area), -1) << sc.s;
        for (int x = std::max(0, area.left); x < area.right; ++x)
            ASSERT_EQ(change(x, area.top), 0) << x << " on the first row, scale " << sc.s;
        if (sc.atLeftEdge) {
            const int64_t rectangle = int64_t(sc.s) * sc.s * (right - left + 2) * (bottom - top + 2);
            const int first = top * sc.s - fb_soften_fade_width(sc.s, fb_soften_level_count(rectangle));
            for (int x = 0; x < area.right; ++x)
                ASSERT_EQ(change(x, first), 0) << x << " on the first row of the fading border";
            int changedBeside = 0;
            for (int x = 0; x < left * sc.s; ++x)
                changedBeside += change(x, top * sc.s - 2) != 0;
            EXPECT_GT(changedBeside, 0);
        } else {
            for (int y = area.top; y < std::min(area.bottom, sc.height); ++y) {
                ASSERT_EQ(change(area.left, y), 0) << y << " in the first column, scale " << sc.s;
                ASSERT_EQ(change(area.right - 1, y), 0) << y << " in the last column, scale " << sc.s;
            }
        }
    }
}

// The gain of the middle luma detail levels applies to the whole rectangle the pass works
// on, not only to the mask: a strong edge in a gap between two parts of one region, far
// from any mask cell, gets a halo, darker on its dark side and brighter on its bright one,
// while flat picture around it stays as it was.
TEST(FbSoften, SofteningLeavesAHaloAtAnEdgeOutsideTheMask)
{
    Face f(1280, 960, 8);
    fb_image im = f.image().record();
    for (int y = 0; y < im.height; ++y)
        for (int x = 0; x < im.width; ++x)
            im.data[ptrdiff_t(y) * im.pitch[0] + 2 * x] = x < 400 ? 90 : 170;
    fb_mask &m = f.mask();
    const auto fill = [&](int x0, int y0, int x1, int y1) {
        for (int y = y0; y < y1; ++y)
            std::memset(m.data + ptrdiff_t(y) * m.pitch + x0, 254, size_t(x1 - x0));
    };
    fill(20, 20, 40, 60); // cells, 8 pixels each: the edge at column 50 lies in the gap
    fill(60, 20, 80, 60);
    fill(40, 56, 60, 60);
    const std::vector<uint8_t> before = recordBytes(im);
    ASSERT_EQ(f.run(83, 0), 0);
    const std::vector<uint8_t> after = recordBytes(im);
    int darkest = 0, brightest = 0;
    double far = 0;
    for (int y = 200; y < 400; ++y) {
        const auto change = [&](int x) {
            const size_t i = size_t(y) * 2 * 1280 + 2 * size_t(x);
            return int(after[i]) - int(before[i]);
        };
        for (int x = 380; x < 400; ++x)
            darkest = std::min(darkest, change(x));
        for (int x = 400; x < 420; ++x)
            brightest = std::max(brightest, change(x));
        far += change(345) + change(455);
    }
    EXPECT_LT(darkest, -5);
    EXPECT_GT(brightest, 5);
    EXPECT_LT(std::abs(far / 400), 1.0);
}

// A mode without chroma bits works on luma alone whatever the layout: the chroma
// planes of a 4:4:4 picture come back as they went in, and its luma bands start on
// multiples of 4 pixels, so all of the region's luma is whitened.
TEST(FbSoften, ModeWithoutChromaBitsLeavesPlanarChroma)
{
    fb::ImageBuffer buffer;
    ASSERT_EQ(buffer.allocate(FB_FMT_I444, 256, 192), FB_OK);
    fb::ImageView view = buffer.view();
    ASSERT_EQ(view.status(), FB_OK);
    fb_image &im = *view.writable();
    const auto at = [&](int p, int x, int y) -> uint8_t & {
        return im.plane[p][ptrdiff_t(y) * (p < 2 ? im.pitch[p] : im.pitch_hi[0]) + x];
    };
    for (int y = 0; y < 192; ++y)
        for (int x = 0; x < 256; ++x) {
            at(0, x, y) = uint8_t(144 + (7 * x + 3 * y) % 17);
            at(1, x, y) = uint8_t(100 + (5 * x + 3 * y) % 40);
            at(2, x, y) = uint8_t(170 - (3 * x + 7 * y) % 40);
        }
    fb_mask mask{};
    ASSERT_EQ(fb_mask_alloc(nullptr, &mask, 64, 48), FB_OK);
    for (int y = 10; y < 30; ++y)
        std::memset(mask.data + ptrdiff_t(y) * mask.pitch + 21, 254, 20);
    mask.right = 64;
    mask.bottom = 48;
    std::vector<uint8_t> before[3];
    for (int p = 0; p < 3; ++p)
        for (int y = 0; y < 192; ++y)
            for (int x = 0; x < 256; ++x)
                before[p].push_back(at(p, x, y));
    EXPECT_EQ(fb_soften_mask_pass(nullptr, &im, &im, &mask, 4, 60, 50, FB_SOFTEN_MODE & ~0xF00), FB_OK);
    fb_mask_free(nullptr, &mask);
    for (int p = 1; p < 3; ++p)
        for (int y = 0; y < 192; ++y)
            for (int x = 0; x < 256; ++x)
                ASSERT_EQ(at(p, x, y), before[p][size_t(y) * 256 + x])
                    << "plane " << p << " at " << x << ", " << y;
    // Every pixel of the full cells is raised, from the first column (84, four past a
    // multiple of 8) on; the last cell of each row and column ramps down.
    for (int y = 40; y < 116; ++y)
        for (int x = 84; x < 160; ++x)
            ASSERT_GT(at(0, x, y), before[0][size_t(y) * 256 + x]) << x << ", " << y;
}

TEST(FbSoften, SofteningSmoothsInsideTheMaskOnly)
{
    for (const SoftenScene sc : {SoftenScene{641, 481, 4}, SoftenScene{1280, 960, 8}}) {
        Face f(sc.width, sc.height, sc.s, 7);
        // The face reaches the mask's right and bottom edges: the spare column and row.
        softenfx::drawFace(f.mask(), f.mask().width - 20, f.mask().height - 25, 30, 40);
        const std::vector<uint8_t> before = recordBytes(f.image().record()), mask = maskBytes(f.mask());
        ASSERT_EQ(f.run(100, 50), 0);
        const std::vector<uint8_t> after = recordBytes(f.image().record());
        EXPECT_LT(highPassEnergy(after, sc.width, sc.height, f.mask(), sc.s),
                  0.5 * highPassEnergy(before, sc.width, sc.height, f.mask(), sc.s))
            << sc.s;
        EXPECT_GT(meanLumaInside(after, sc.width, sc.height, f.mask(), sc.s),
                  meanLumaInside(before, sc.width, sc.height, f.mask(), sc.s))
            << sc.s;
        EXPECT_EQ(firstChangeOutside(before, after, sc.width, touchedArea(f.mask(), sc.s)), -1) << sc.s;
        // An odd last column and row stay; the marks are gone from the mask.
        const size_t rowBytes = 2 * size_t(sc.width);
        for (int y = 0; y < sc.height; ++y)
            for (int x = 0; x < sc.width; ++x)
                if ((sc.width % 2 && x == sc.width - 1) || (sc.height % 2 && y == sc.height - 1)) {
                    ASSERT_EQ(after[y * rowBytes + 2 * x], before[y * rowBytes + 2 * x]) << x << "," << y;
                }
        EXPECT_EQ(maskBytes(f.mask()), mask);
    }
}

// Σ (chroma - mean of its 5 × 5 chroma neighbourhood)² of both chroma samples over the
// pixel pairs of a rectangle.
double chromaGrain(const std::vector<uint8_t> &px, int width, const fb_rect &r)
{
    auto C = [&](int pair, int y, int k) {
        return double(px[size_t(y) * 2 * width + 4 * size_t(pair) + 1 + 2 * k]);
    };
    double e = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int pair = r.left / 2; pair < r.right / 2; ++pair)
            for (int k = 0; k < 2; ++k) {
                double sum = 0;
                for (int dy = -2; dy <= 2; ++dy)
                    for (int dp = -2; dp <= 2; ++dp)
                        sum += C(pair + dp, y + dy, k);
                const double d = C(pair, y, k) - sum / 25;
                e += d * d;
            }
    return e;
}

// Chroma follows the mask as luma does, though its plane has half the columns: the middle
// of the face loses most of its colour grain, a corner of the region's rectangle well
// outside the face keeps its own.
TEST(FbSoften, ChromaIsSmoothedWhereTheMaskIs)
{
    Face f(1600, 1200, 8, 3);
    const fb_image &im = f.image().record();
    for (int y = 0; y < im.height; ++y) {
        uint8_t *row = im.data + ptrdiff_t(y) * im.pitch[0];
        for (int x = 0; x + 1 < im.width; x += 2) {
            row[2 * x + 1] = uint8_t(112 + (x * 7 + y * 13) % 41 - 20);
            row[2 * x + 3] = uint8_t(152 + (x * 11 + y * 5) % 37 - 18);
        }
    }
    softenfx::drawFace(f.mask(), 100, 75, 60, 60);
    const std::vector<uint8_t> before = recordBytes(im);
    ASSERT_EQ(f.run(100, 0), 0);
    const std::vector<uint8_t> after = recordBytes(im);
    // Cells (95..105, 70..80), and (150..158, 16..24): 1.3 radii from the centre.
    const fb_rect middle{760, 560, 840, 640}, corner{1200, 128, 1264, 192};
    EXPECT_LT(chromaGrain(after, 1600, middle), 0.6 * chromaGrain(before, 1600, middle));
    EXPECT_GT(chromaGrain(after, 1600, corner), 0.9 * chromaGrain(before, 1600, corner));
}

TEST(FbSoften, FeaturesKeepTheirEdgesWhileTheSkinIsSmoothed)
{
    // Three levels at scale 8, dark bars like brows or lashes in the full mask. The
    // search finds no similar neighbour for a bar, so the bars keep their detail and
    // take the middle levels' gain, while the skin beside them loses most of its
    // detail: a detail energy taken over features and skin together can rise.
    Face f(1280, 960, 8, 5);
    drawMiddleFace(f);
    const fb_image &im = f.image().record();
    const fb_rect bars{560, 400, 720, 480}, skin{560, 560, 720, 640};
    for (int y = bars.top; y < bars.bottom; ++y)
        for (int x = bars.left; x < bars.right; ++x)
            if ((y - bars.top) % 12 < 4)
                im.data[ptrdiff_t(y) * im.pitch[0] + 2 * x] = 70;
    const std::vector<uint8_t> before = recordBytes(im);
    ASSERT_EQ(f.run(100, 0), 0);
    const std::vector<uint8_t> after = recordBytes(im);
    EXPECT_GT(detailEnergy9(after, 1280, bars), 1.2 * detailEnergy9(before, 1280, bars));
    EXPECT_LT(detailEnergy9(after, 1280, skin), 0.5 * detailEnergy9(before, 1280, skin));
}

TEST(FbSoften, MasksWithoutRegionsChangeNothing)
{
    // Only 1s (1 is a taken mark, so no region), and a single cell on an odd column at
    // s = 4, whose band of 8 pixels rounds to an empty rectangle.
    for (int variant = 0; variant < 2; ++variant) {
        Face f(640, 480, 4);
        if (variant == 0) {
            fb_mask_fill(&f.mask(), 1);
        } else {
            f.mask().data[50 * f.mask().pitch + 41] = 254;
        }
        const std::vector<uint8_t> before = recordBytes(f.image().record());
        EXPECT_EQ(f.run(100, 100), 0) << variant;
        EXPECT_EQ(recordBytes(f.image().record()), before) << variant;
    }
}

TEST(FbSoften, TwoRegionsAreEachSoftened)
{
    Face f(640, 480, 4, 3);
    softenfx::drawFace(f.mask(), 40, 60, 20, 30);
    softenfx::drawFace(f.mask(), 120, 60, 20, 30);
    const std::vector<uint8_t> before = recordBytes(f.image().record());
    ASSERT_EQ(f.run(100, 0), 0);
    const std::vector<uint8_t> after = recordBytes(f.image().record());
    // Energy inside each face's middle, left face and right face.
    auto energy = [&](const std::vector<uint8_t> &px, int cx) {
        double e = 0;
        for (int y = 200; y < 280; ++y)
            for (int x = cx - 40; x < cx + 40; ++x) {
                const double d = px[size_t(y) * 1280 + 2 * x] -
                                 (px[size_t(y) * 1280 + 2 * x - 2] + px[size_t(y) * 1280 + 2 * x + 2] +
                                  px[size_t(y - 1) * 1280 + 2 * x] + px[size_t(y + 1) * 1280 + 2 * x]) /
                                     4.0;
                e += d * d;
            }
        return e;
    };
    EXPECT_LT(energy(after, 160), 0.5 * energy(before, 160));
    EXPECT_LT(energy(after, 480), 0.5 * energy(before, 480));
    // Between the faces (cells 61 to 99 are empty) nothing moved.
    for (int y = 0; y < 480; ++y)
        for (int x = 4 * 62; x < 4 * 98; ++x)
            ASSERT_EQ(after[size_t(y) * 1280 + 2 * x], before[size_t(y) * 1280 + 2 * x]) << x << "," << y;
}

TEST(FbSoften, RepeatedRunsGiveOneResult)
{
    uint64_t first = 0;
    for (int run = 0; run < 20; ++run) {
        Face f(640, 480, 4, 5);
        drawMiddleFace(f);
        ASSERT_EQ(f.run(100, 50), 0);
        const uint64_t h = softenfx::hashOf(f.image().record());
        if (run == 0)
            first = h;
        ASSERT_EQ(h, first) << "run " << run;
    }
}

TEST(FbSoften, SeparateDestinationGetsTheInPlaceResult)
{
    Face inPlace(640, 480, 4, 9), separate(640, 480, 4, 9);
    drawMiddleFace(inPlace);
    drawMiddleFace(separate);
    ASSERT_EQ(inPlace.run(80, 30), 0);
    fb::ImageBuffer out;
    ASSERT_EQ(out.allocate(FB_FMT_YUYV, 640, 480), 0);
    std::memset(out.record().data, 0, size_t(out.record().pitch[0]) * 480);
    const fb_image_desc src = separate.desc(), dst = softenfx::descOf(out.record());
    const std::vector<uint8_t> source = recordBytes(separate.image().record());
    fb_soften_set_level(separate.worker(), 80);
    fb_whiten_set_level(separate.worker(), 30);
    ASSERT_EQ(fb_soften_whiten(separate.worker(), &src, &dst), 0);
    EXPECT_EQ(recordBytes(out.record()), recordBytes(inPlace.image().record()));
    EXPECT_EQ(recordBytes(separate.image().record()), source);

    // At levels 0 the destination still receives the source.
    std::memset(out.record().data, 0, size_t(out.record().pitch[0]) * 480);
    fb_soften_set_level(separate.worker(), 0);
    fb_whiten_set_level(separate.worker(), 0);
    ASSERT_EQ(fb_soften_whiten(separate.worker(), &src, &dst), 0);
    EXPECT_EQ(recordBytes(out.record()), source);
}

TEST(FbSoften, EntryStatusesAndLevels)
{
    Face f(640, 480, 4);
    drawMiddleFace(f);
    const fb_image_desc d = f.desc();
    EXPECT_EQ(fb_soften_whiten(nullptr, &d, &d), FB_ERR_NULL);
    EXPECT_EQ(fb_soften_whiten(f.worker(), nullptr, &d), FB_ERR_NULL);
    fb_image_desc smaller = d;
    smaller.height = 240;
    EXPECT_EQ(fb_soften_whiten(f.worker(), &d, &smaller), FB_ERR_SIZE);
    fb_image_desc other = d;
    other.code = 1;
    EXPECT_EQ(fb_soften_whiten(f.worker(), &d, &other), FB_ERR_FORMAT);

    EXPECT_EQ(fb_soften_set_level(f.worker(), 70), 50);
    EXPECT_EQ(fb_soften_set_level(f.worker(), 20), 70);
    EXPECT_EQ(fb_whiten_set_level(f.worker(), 40), 0);
    EXPECT_EQ(fb_soften_set_mode(f.worker(), 0), 259);
    EXPECT_EQ(fb_soften_set_mode(f.worker(), 259), 0);
    EXPECT_EQ(fb_soften_set_level(nullptr, 1), FB_ERR_NULL);
    EXPECT_EQ(fb_whiten_set_level(nullptr, 1), FB_ERR_NULL);
    EXPECT_EQ(fb_soften_set_mode(nullptr, 1), FB_ERR_NULL);

    // The pass itself checks its images too.
    fb_image a, b;
    fb_image_wrap(&a, &d);
    b = a;
    b.width = 320;
    EXPECT_EQ(fb_soften_pass(f.worker(), &a, &b), FB_ERR_SIZE);
    b = a;
    b.format = FB_FMT_UYVY;
    EXPECT_EQ(fb_soften_pass(f.worker(), &a, &b), FB_ERR_FORMAT);
    EXPECT_EQ(fb_soften_pass(f.worker(), nullptr, &b), FB_ERR_NULL);

    // A face mask without columns has nothing to soften: no memory is asked for, so a
    // refused allocation changes nothing.
    {
        corefixture::CountingAllocator refusing;
        refusing.failAfter(1);
        fb_mask flat = f.mask();
        flat.width = 0;
        EXPECT_EQ(fb_soften_mask_pass(refusing.handle(), &a, &a, &flat, 4, 50, 0, 259), FB_OK);
        EXPECT_EQ(refusing.allocations(), 0);
    }

    // A worker without faces or mask: the preparation's status comes back.
    fb_worker *bare = nullptr;
    ASSERT_EQ(fb_worker_create(nullptr, 0, &bare), 0);
    EXPECT_EQ(fb_soften_whiten(bare, &d, &d), FB_ERR_NO_FACE);
    fb_worker_destroy(bare);
}

TEST(FbSoften, LargeFaceIsSoftenedInBands)
{
    // 24 MP at scale 32: a 2000 × 2600 pixel face, 62 × 81 cells, five levels.
    Face f(6000, 4000, 32, 13);
    softenfx::drawFace(f.mask(), 90, 62, 31, 41);
    fb_soften_plan plan{};
    fb_soften_params(&plan, 5, 100, 259);
    plan.lumaLevels = 5;
    plan.chromaLevels = 4;
    fb_mask view = f.mask();
    view.left = 58;
    view.right = 123;
    view.top = 20;
    view.bottom = 105;
    std::vector<fb_rect> bands(85);
    ASSERT_GT(fb_soften_band_rects(&view, 32, &plan, FB_FMT_YUYV, 6000, 4000, bands.data(), 85), 1);

    const std::vector<uint8_t> before = recordBytes(f.image().record());
    ASSERT_EQ(f.run(100, 50), 0);
    const std::vector<uint8_t> after = recordBytes(f.image().record());
    EXPECT_LT(highPassEnergy(after, 6000, 4000, f.mask(), 32),
              0.5 * highPassEnergy(before, 6000, 4000, f.mask(), 32));
    EXPECT_GT(meanLumaInside(after, 6000, 4000, f.mask(), 32),
              meanLumaInside(before, 6000, 4000, f.mask(), 32) + 10);
    EXPECT_EQ(firstChangeOutside(before, after, 6000, touchedArea(f.mask(), 32)), -1);
}

} // namespace
