/*
 * Tests the mask-driven clone calls end to end on small synthetic images. Pixel functions are
 * rendered into buffers, a mask is drawn from discs or bars, and the clone helper runs a context
 * through create, set source, set mask and apply, writing the result over the destination. The
 * tests then compare pixel snapshots taken before and after, the returned status, or counters left
 * in the context. Image headers go through a format translation first, because the clone calls
 * take their own format codes instead of the library's format words.
 */
#include "fb_clone.h"
#include "fb_imagebuffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

namespace {

using PixelFn = std::function<uint32_t(int x, int y)>; // Y << 16 | Cb << 8 | Cr

// Components are not masked, so each must lie in 0 to 255; a larger or negative one would spill
// into its neighbours.
uint32_t yuv(int y, int cb, int cr)
{
    return uint32_t(y) << 16 | uint32_t(cb) << 8 | uint32_t(cr);
}

// Fills any 4:2:2 packed or planar image; chroma from the group's top-left pixel.
void fill(fb::ImageBuffer &buf, const PixelFn &fn)
{
    // The function returns void because ASSERT_EQ below leaves by a plain return, which a function
    // with a result could not compile.
    fb::ImageView v = buf.view();
    fb_image &r = *v.writable();
    const int w = r.width, h = r.height;
    if (r.format == FB_FMT_YUYV) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Luma comes from the pixel itself, chroma from the even column of its pair. For x
                // = 5, luma goes to byte 10 and the chroma of column 4 to bytes 9 and 11; both
                // pixels of a pair write the same two chroma bytes.
                const uint32_t p = fn(x, y), g = fn(x & ~1, y);
                uint8_t *row = r.data + y * r.pitch[0];
                row[2 * x] = uint8_t(p >> 16);
                row[4 * (x / 2) + 1] = uint8_t(g >> 8);
                row[4 * (x / 2) + 3] = uint8_t(g);
            }
        return;
    }
    ASSERT_EQ(r.format, uint32_t(FB_FMT_I420));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            r.plane[0][y * r.pitch[0] + x] = uint8_t(fn(x, y) >> 16);
            // One chroma sample serves a 2x2 block, so it is written only at the block's even
            // column and row. The third plane's pitch is held in pitch_hi[0], not in the pitch
            // array.
            if ((x & 1) == 0 && (y & 1) == 0) {
                const uint32_t g = fn(x, y);
                r.plane[1][(y / 2) * r.pitch[1] + x / 2] = uint8_t(g >> 8);
                r.plane[2][(y / 2) * r.pitch_hi[0] + x / 2] = uint8_t(g);
            }
        }
}

fb::ImageBuffer image(uint32_t format, int w, int h, const PixelFn &fn)
{
    fb::ImageBuffer buf;
    // EXPECT is used because this function returns a value, so a failed allocation is reported but
    // does not stop the fill.
    EXPECT_EQ(buf.allocate(format, w, h), FB_OK);
    fill(buf, fn);
    return buf;
}

// A gentle slope with a little texture, as on skin.
uint32_t skin(int x, int y)
{
    // The cast cuts the wave towards zero, so texture shifts luma by at most 4. At (10, 9) the sum
    // is 120 + 5 + 3 + 1 = 129. Over the sizes used here all three components stay well inside a
    // byte, even with the 20 that one test adds.
    const int l = 120 + x / 2 + y / 3 + int(4 * std::sin(0.9 * x) * std::cos(0.7 * y));
    return yuv(l, 110 + y / 4, 150 - x / 5);
}

// Copies the image row by row without pitch padding, so pixel (x, y) is at y * width + x and two
// images of equal size can be compared with one ==. The values use the same packing as yuv().
std::vector<uint32_t> pixels(const fb::ImageBuffer &buf)
{
    fb::ImageView v = buf.view();
    std::vector<uint32_t> out;
    for (int y = 0; y < v.height(); ++y)
        for (int x = 0; x < v.width(); ++x)
            out.push_back(v.pixel(x, y));
    return out;
}

// A grey mask that starts all zero and is drawn on with disc() or directly through at(). The byte
// values matter: fb_runs_inside decides which of them mark a pixel to be cloned.
struct CloneMask
{
    CloneMask(int w, int h)
    {
        // Rows are cleared one at a time through at(), so the pitch may be larger than the width.
        EXPECT_EQ(buf.allocate(FB_FMT_GREY, w, h), FB_OK);
        for (int y = 0; y < h; ++y)
            std::memset(at(0, y), 0, size_t(w));
    }
    // No bounds check: callers must keep x and y within the mask.
    uint8_t *at(int x, int y) const { return buf.record().data + y * buf.record().pitch[0] + x; }
    void disc(int cx, int cy, int r, uint8_t v)
    {
        // Scans the whole mask, so a disc that crosses the border is simply clipped. The rim is
        // included, so radius 5 covers 11 pixels across, and later discs overwrite earlier ones.
        for (int y = 0; y < buf.record().height; ++y)
            for (int x = 0; x < buf.record().width; ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r)
                    *at(x, y) = v;
    }
    bool inside(int x, int y) const
    {
        // The bounds are tested before the byte is read, so tests can pass destination coordinates
        // minus the clone position, which may be negative or beyond the mask.
        return x >= 0 && y >= 0 && x < buf.record().width && y < buf.record().height &&
               fb_runs_inside(*at(x, y));
    }
    fb::ImageBuffer buf;
};

// Returns a copy of the header with the format word replaced by its clone code. The pixel pointers
// are shared, so writing through the copy changes the original buffer, which must outlive it.
fb_image coded(const fb_image &r)
{
    fb_image c = r;
    c.format = uint32_t(fb_clone_format_code(r.format));
    return c;
}

// Clones source and mask at (x, y) into dst in place.
int clone(int mode, const fb::ImageBuffer &source, const CloneMask &mask, fb::ImageBuffer &dst, int x, int y,
          fb_clone_ctx **keep = nullptr)
{
    // When keep is given, the context is handed over for its fields to be read, and the caller
    // must destroy it; otherwise it is destroyed here.
    fb_clone_ctx *ctx = nullptr;
    EXPECT_EQ(fb_clone_create(nullptr, mode, &ctx), FB_OK);
    const fb_image src = coded(source.record()), m = coded(mask.buf.record());
    EXPECT_EQ(fb_clone_set_source(ctx, &src), FB_OK);
    EXPECT_EQ(fb_clone_set_mask(ctx, &m), FB_OK);
    fb_image d = coded(dst.record());
    // The same header serves as input and output, which is what makes the clone in place.
    const int status = fb_clone_apply(ctx, &d, x, y, &d, nullptr, nullptr);
    if (keep)
        *keep = ctx;
    else
        fb_clone_destroy(ctx);
    return status;
}

TEST(FbClone, FormatCodesRoundTrip)
{
    const uint32_t words[] = {FB_FMT_GREY, FB_FMT_BGR,      FB_FMT_YUYV, FB_FMT_UYVY,
                              FB_FMT_YUV3, FB_FMT_I422,     FB_FMT_I420, FB_FMT_NV16,
                              FB_FMT_NV12, FB_FMT_YVYU_REV, FB_FMT_I444, FB_FMT_NV21};
    for (uint32_t w : words) {
        fb_image r{};
        r.format = uint32_t(fb_clone_format_code(w));
        fb_clone_image_from_code(&r);
        EXPECT_EQ(r.format, w) << std::hex << w;
    }
    EXPECT_EQ(fb_clone_format_code(FB_FMT_RGB), -1);
    EXPECT_EQ(fb_clone_format_code(0x13u), 8);
    fb_image r{};
    r.format = 4;
    fb_clone_image_from_code(&r);
    EXPECT_EQ(r.format, uint32_t(FB_FMT_BGR));
    r.format = 3; // no such code: kept
    fb_clone_image_from_code(&r);
    EXPECT_EQ(r.format, 3u);

    int mx, my;
    fb_clone_margins(FB_FMT_I444, &mx, &my);
    // Both margins are checked as one two-digit number: 21 means mx = 2 and my = 1.
    EXPECT_EQ(mx * 10 + my, 11);
    fb_clone_margins(FB_FMT_NV21, &mx, &my);
    EXPECT_EQ(mx * 10 + my, 22);
    fb_clone_margins(FB_FMT_YUYV, &mx, &my);
    EXPECT_EQ(mx * 10 + my, 21);
}

// The source is the destination's own patch + 20: the clone brings it back to the
// destination's level, so nothing steps at the mask border.
TEST(FbClone, BrighterCopyOfTheDestinationBlendsWithoutSeam)
{
    for (uint32_t format : {uint32_t(FB_FMT_YUYV), uint32_t(FB_FMT_I420)})
        for (int mode : {0, 1}) {
            const int X = 20, Y = 12;
            fb::ImageBuffer dst = image(format, 64, 48, skin);
            const std::vector<uint32_t> before = pixels(dst);
            // The source is drawn at the offset where it will be cloned, so each source pixel is
            // its destination pixel plus 20. X and Y are even, which keeps the chroma pairs and
            // blocks of both images aligned.
            fb::ImageBuffer src = image(format, 24, 20, [](int x, int y) {
                const uint32_t p = skin(x + X, y + Y);
                return yuv(int(p >> 16) + 20, int((p >> 8) & 255) + 20, int(p & 255) + 20);
            });
            CloneMask mask(24, 20);
            mask.disc(11, 10, 7, 128);
            ASSERT_EQ(clone(mode, src, mask, dst, X, Y), FB_OK);
            const std::vector<uint32_t> after = pixels(dst);
            int worst = 0;
            for (int y = 0; y < 48; ++y)
                for (int x = 0; x < 64; ++x) {
                    const uint32_t a = after[size_t(y * 64 + x)], b = before[size_t(y * 64 + x)];
                    const bool in = mask.inside(x - X, y - Y);
                    if (!in) {
                        // Outside the mask only chroma groups shared with inside pixels move.
                        ASSERT_EQ(a >> 16, b >> 16) << "luma outside the mask at " << x << ", " << y;
                        continue;
                    }
                    // The shifts pick luma, Cb and Cr in turn; the largest difference of any of
                    // them over the inside pixels is kept.
                    for (int s : {16, 8, 0})
                        worst = std::max(worst, std::abs(int((a >> s) & 255) - int((b >> s) & 255)));
                }
            EXPECT_LE(worst, 2) << std::hex << format << std::dec << " mode " << mode;
        }
}

TEST(FbClone, TwoSpotsAreTwoComponentsWithTheirOwnSystems)
{
    fb::ImageBuffer src =
        image(FB_FMT_YUYV, 40, 16, [](int x, int y) { return yuv(60 + 3 * x, 128, 128 + y); });
    // The discs cover columns 2 to 10 and 25 to 35, so they cannot touch. Cloning both at once
    // must then equal cloning them one after the other.
    CloneMask both(40, 16), left(40, 16), right(40, 16);
    for (CloneMask *m : {&both, &left})
        m->disc(6, 7, 4, 128);
    for (CloneMask *m : {&both, &right})
        m->disc(30, 8, 5, 128);
    fb::ImageBuffer once = image(FB_FMT_YUYV, 64, 32, skin), twice = image(FB_FMT_YUYV, 64, 32, skin);
    ASSERT_EQ(clone(1, src, both, once, 8, 6), FB_OK);
    ASSERT_EQ(clone(1, src, left, twice, 8, 6), FB_OK);
    ASSERT_EQ(clone(1, src, right, twice, 8, 6), FB_OK);
    EXPECT_EQ(pixels(once), pixels(twice));
    // Guards against a clone that does nothing, which would pass the comparison above.
    EXPECT_NE(pixels(once), pixels(image(FB_FMT_YUYV, 64, 32, skin)));
}

TEST(FbClone, MaskOfOnly255HasNoInsidePixel)
{
    fb::ImageBuffer src = image(FB_FMT_YUYV, 16, 16, [](int, int) { return yuv(250, 20, 20); });
    CloneMask mask(16, 16);
    mask.disc(8, 8, 5, 255);
    fb::ImageBuffer dst = image(FB_FMT_YUYV, 32, 32, skin);
    // Bytes of 255 still form a component, but none of its pixels counts as inside, so the call
    // reports -1201 and leaves the image as it was.
    EXPECT_EQ(clone(1, src, mask, dst, 4, 4), -1201);
    EXPECT_EQ(pixels(dst), pixels(image(FB_FMT_YUYV, 32, 32, skin)));

    // The status is the last component's: a solved spot before it still changes
    // the image, one after it sets the status back to 0.
    CloneMask first(16, 16);
    first.disc(3, 3, 2, 128);
    first.disc(12, 12, 2, 255);
    EXPECT_EQ(clone(1, src, first, dst, 4, 4), -1201);
    EXPECT_NE(pixels(dst), pixels(image(FB_FMT_YUYV, 32, 32, skin)));
    CloneMask last(16, 16);
    last.disc(3, 3, 2, 255);
    last.disc(12, 12, 2, 128);
    EXPECT_EQ(clone(1, src, last, dst, 4, 4), FB_OK);
}

TEST(FbClone, OddColumnLandsOnTheNextEvenOne)
{
    for (uint32_t format : {uint32_t(FB_FMT_I420), uint32_t(FB_FMT_YUYV)}) {
        fb::ImageBuffer src =
            image(format, 16, 16, [](int x, int y) { return yuv(200 - 4 * x, 90 + y, 160); });
        CloneMask mask(16, 16);
        mask.disc(7, 8, 5, 128);
        fb::ImageBuffer odd = image(format, 48, 40, skin), even = image(format, 48, 40, skin);
        // Column 13 must give the same result as column 14, since chroma is shared by column pairs
        // in both formats. Rows are rounded likewise only for I420 (9 becomes 10), where chroma is
        // also halved vertically.
        ASSERT_EQ(clone(0, src, mask, odd, 13, 10), FB_OK);
        ASSERT_EQ(clone(0, src, mask, even, 14, 10), FB_OK);
        EXPECT_EQ(pixels(odd), pixels(even)) << std::hex << format;
        if (format == FB_FMT_I420) {
            fb::ImageBuffer oddRow = image(format, 48, 40, skin);
            ASSERT_EQ(clone(0, src, mask, oddRow, 14, 9), FB_OK);
            EXPECT_EQ(pixels(oddRow), pixels(even));
        }
    }
}

TEST(FbClone, WideComponentGetsTheCoarseGrid)
{
    fb::ImageBuffer src = image(FB_FMT_YUYV, 128, 32, skin);
    CloneMask mask(128, 32);
    for (int y = 1; y < 31; ++y)
        std::memset(mask.at(4, y), 128, 120);
    fb::ImageBuffer dst = image(FB_FMT_YUYV, 160, 48, [](int x, int y) { return skin(x + 3, y + 1); });
    fb_clone_ctx *ctx = nullptr;
    ASSERT_EQ(clone(1, src, mask, dst, 8, 8, &ctx), FB_OK);
    // The mask spans columns 4 to 123 and rows 1 to 30. With the box starting at (4, 0), it is 120
    // by 31, and steps of 3 and 1 give (120 / 3 + 31) / 2 = 35 iterations.
    EXPECT_EQ(ctx->S, 3);
    EXPECT_EQ(ctx->U, 1);
    EXPECT_EQ(ctx->iterations, 35);
    fb_clone_destroy(ctx);
}

// The component's box starts at its left and top edges rounded down to multiples
// of 4; mode 1 iterates (Q / S + R / U) / 2 times over that box.
TEST(FbClone, ComponentBoxStartsAtMultiplesOfFour)
{
    fb::ImageBuffer src = image(FB_FMT_YUYV, 64, 48, skin);
    fb::ImageBuffer dst = image(FB_FMT_YUYV, 96, 64, [](int x, int y) { return skin(x + 5, y + 2); });
    for (int left = 4; left < 8; ++left)
        for (int top : {8, 10, 11}) {
            CloneMask mask(64, 48);
            for (int y = top; y < top + 20; ++y)
                std::memset(mask.at(left, y), 128, 30);
            fb_clone_ctx *ctx = nullptr;
            ASSERT_EQ(clone(1, src, mask, dst, 8, 8, &ctx), FB_OK);
            // The far edges are not rounded, so moving the bar away from a multiple of 4 enlarges
            // the box. For left = 7 and top = 11, Q = 33 and R = 23 give 28 iterations, where the
            // bar's own 30 by 20 would give 25. The formula here takes both steps as 1.
            const int Q = left + 30 - (left & ~3), R = top + 20 - (top & ~3);
            EXPECT_EQ(ctx->iterations, (Q + R) / 2) << left << ", " << top;
            fb_clone_destroy(ctx);
        }
}

TEST(FbClone, RefusedArguments)
{
    EXPECT_EQ(fb_clone_set_source(nullptr, nullptr), -200);
    EXPECT_EQ(fb_clone_set_mask(nullptr, nullptr), -200);
    fb_clone_destroy(nullptr);

    fb::ImageBuffer src = image(FB_FMT_YUYV, 16, 16, [](int, int) { return yuv(200, 100, 100); });
    CloneMask mask(16, 16);
    mask.disc(8, 8, 4, 128);
    fb::ImageBuffer dst = image(FB_FMT_YUYV, 32, 32, skin);
    const std::vector<uint32_t> before = pixels(dst);

    fb_clone_ctx *ctx = nullptr;
    ASSERT_EQ(fb_clone_create(nullptr, 1, &ctx), FB_OK);
    fb_image d = coded(dst.record());
    EXPECT_EQ(fb_clone_apply(ctx, &d, 0, 0, &d, nullptr, nullptr), FB_ERR_NULL); // nothing set yet
    const fb_image s = coded(src.record()), m = coded(mask.buf.record());
    fb_clone_set_source(ctx, &s);
    fb_clone_set_mask(ctx, &m);

    // Same size as the destination, so only the format can cause the refusal; the 30-pixel-wide
    // image below likewise differs only in size.
    fb::ImageBuffer planar = image(FB_FMT_I420, 32, 32, skin);
    fb_image p = coded(planar.record());
    EXPECT_EQ(fb_clone_apply(ctx, &d, 4, 4, &p, nullptr, nullptr), FB_ERR_FORMAT);
    EXPECT_EQ(fb_clone_apply(ctx, &p, 4, 4, &p, nullptr, nullptr), FB_ERR_FORMAT); // source is YUYV
    fb::ImageBuffer small = image(FB_FMT_YUYV, 30, 32, skin);
    fb_image sm = coded(small.record());
    EXPECT_EQ(fb_clone_apply(ctx, &d, 4, 4, &sm, nullptr, nullptr), FB_ERR_SIZE);
    fb::ImageBuffer tiny = image(FB_FMT_YUYV, 10, 16, skin);
    const fb_image t = coded(tiny.record());
    // Replaces the source set earlier. At 10 by 16 it no longer matches the 16 by 16 mask, which
    // apply reports as -103.
    fb_clone_set_source(ctx, &t);
    EXPECT_EQ(fb_clone_apply(ctx, &d, 4, 4, &d, nullptr, nullptr), -103);
    // One check after all the refusals: none of them may have written to the destination.
    EXPECT_EQ(pixels(dst), before);
    fb_clone_destroy(ctx);
}

// Modes other than 0 and 1 paste the source; only bytes 65 to 192 are inside.
TEST(FbClone, PasteModeAndTheInsideRange)
{
    fb::ImageBuffer src = image(FB_FMT_YUYV, 8, 4, [](int x, int) { return yuv(10 + x, 128, 128); });
    CloneMask mask(8, 4);
    // Both ends of the inside range are bracketed: 64 and 65 below, 192 and 193 above.
    const uint8_t values[8] = {0, 64, 65, 128, 192, 193, 255, 100};
    for (int x = 0; x < 8; ++x)
        *mask.at(x, 1) = values[x];
    fb::ImageBuffer dst = image(FB_FMT_YUYV, 16, 8, [](int, int) { return yuv(200, 128, 128); });
    ASSERT_EQ(clone(2, src, mask, dst, 4, 2), FB_OK);
    fb::ImageView v = dst.view();
    for (int x = 0; x < 8; ++x) {
        // Mask row 1 cloned at (4, 2) lands in image row 3 from column 4. Byte 65 at x = 2
        // therefore gives the source luma 12, while byte 64 at x = 1 leaves 200.
        const int expected = fb_runs_inside(values[x]) ? 10 + x : 200;
        EXPECT_EQ(int(v.pixel(4 + x, 3) >> 16), expected) << "mask byte " << int(values[x]);
    }
}

// Components at the destination's corners: the work planes reach past the image
// and take its edge values; writes stay inside.
TEST(FbClone, ComponentsAtTheImageEdges)
{
    fb::ImageBuffer src = image(FB_FMT_I420, 12, 12, [](int x, int y) { return yuv(140 + x + y, 120, 130); });
    CloneMask mask(12, 12);
    mask.disc(0, 0, 5, 128);
    mask.disc(11, 11, 5, 128);
    // At (28, 20) the 12 by 12 mask overhangs the 36 by 28 image by 4 each way, and the second
    // disc, centred at (39, 31), misses it entirely. At (30, 22) the first disc ends exactly on
    // the last column and row, 35 and 27. The call must succeed in each case.
    for (auto pos : {std::pair<int, int>{0, 0}, std::pair<int, int>{28, 20}, std::pair<int, int>{30, 22}}) {
        fb::ImageBuffer dst = image(FB_FMT_I420, 36, 28, skin);
        ASSERT_EQ(clone(1, src, mask, dst, pos.first, pos.second), FB_OK);
        fb::ImageView v = dst.view();
        for (int y = 0; y < 28; ++y)
            for (int x = 0; x < 36; ++x) {
                const int l = int(v.pixel(x, y) >> 16), e = int(skin(x, y) >> 16);
                // Outside pixels must keep their luma exactly. Inside ones may take on the
                // source's slope, but must stay within 20 of the old level.
                if (!mask.inside(x - pos.first, y - pos.second))
                    ASSERT_EQ(l, e) << x << ", " << y;
                else
                    ASSERT_NEAR(l, e, 20) << x << ", " << y;
            }
    }
}

} // namespace
