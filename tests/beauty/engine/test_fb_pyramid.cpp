/*
 * Exercises a multi-level image pyramid on small synthetic images: its geometry, window placement,
 * pixel transfer, detail building and collapsing. The usual path is create, set the window if it
 * is not the whole image, load with a last argument of 1, build, collapse, then load with 0 to
 * write back into the image. With shared buffers the build replaces the finer levels by signed
 * details, so the collapse has to come before the write back. PyramidHolder owns a test's pyramid,
 * while fillSmooth and bytesOf supply the content and the snapshots that are compared.
 */
#include "fb_imagebuffer.h"
#include "fb_pyramid.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

// Frees the pyramid when the test scope ends, also when a failed ASSERT returns early. The record
// starts zeroed, so the destructor can run before any create has filled it, and the null allocator
// matches the one given to create.
class PyramidHolder
{
public:
    ~PyramidHolder() { fb_pyramid_free(nullptr, &p); }
    fb_pyramid p{};
};

// Every byte of an image's pixel block, plane by plane.
std::vector<uint8_t> bytesOf(const fb::ImageBuffer &buffer)
{
    const fb::ImageView v = buffer.view();
    const fb_image &r = v.record();
    std::vector<uint8_t> out;
    // Copies the visible bytes of a row and skips the padding up to the pitch, so padding cannot
    // make two snapshots differ.
    auto rows = [&](const uint8_t *p, int pitch, int bytes, int n) {
        for (int y = 0; y < n; ++y)
            out.insert(out.end(), p + ptrdiff_t(y) * pitch, p + ptrdiff_t(y) * pitch + bytes);
    };
    if (!fb_format_is_planar(r.format)) {
        rows(r.data, r.pitch[0], 2 * r.width, r.height);
        return out;
    }
    rows(r.plane[0], r.pitch[0], r.width, r.height);
    const bool semi = r.format == FB_FMT_NV12 || r.format == FB_FMT_NV21 || r.format == FB_FMT_NV16;
    const int cls = fb_format_chroma_class(r.format);
    // Width in bytes and height of the chroma rows. Semi-planar formats interleave two half-width
    // planes and so fill a full width; class 0 keeps the full width and class 2 halves the height.
    // I420 at 52 x 36 gives 26 x 18, NV12 at 36 x 40 gives 36 x 20.
    const int cb = semi || cls == 0 ? r.width : r.width / 2, ch = cls == 2 ? r.height / 2 : r.height;
    rows(r.plane[1], r.pitch[1], cb, ch);
    // The third plane exists for the fully planar formats alone, and its pitch is kept in
    // pitch_hi[0], not in pitch.
    if (!semi)
        rows(r.plane[2], r.pitch_hi[0], cb, ch);
    return out;
}

// Smooth content with a little seeded noise: details stay far from saturation.
void fillSmooth(fb::ImageBuffer &buffer, std::mt19937 &rng)
{
    const fb::ImageView v = buffer.view();
    const fb_image &r = v.record();
    // The remainder is halved after the modulo, giving 0 to 59, and the noise adds 0 to 8, so
    // bytes lie between 60 and 127. Two samples differ by 67 at most, well inside the signed 8-bit
    // range of a detail.
    auto fill = [&](uint8_t *p, int pitch, int bytes, int n, int phase) {
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < bytes; ++x)
                p[ptrdiff_t(y) * pitch + x] =
                    uint8_t(60 + (x * 3 + y * 2 + phase) % 120 / 2 + int(rng() % 9));
    };
    if (!fb_format_is_planar(r.format)) {
        fill(r.data, r.pitch[0], 2 * r.width, r.height, 0);
        return;
    }
    // Planar rows are filled over the whole pitch, padding included. The phases 0, 30 and 60 give
    // the planes different patterns.
    fill(r.plane[0], r.pitch[0], r.pitch[0], r.height, 0);
    const bool semi = r.format == FB_FMT_NV12 || r.format == FB_FMT_NV21 || r.format == FB_FMT_NV16;
    const int ch = fb_format_chroma_class(r.format) == 2 ? r.height / 2 : r.height;
    fill(r.plane[1], r.pitch[1], r.pitch[1], ch, 30);
    if (!semi)
        fill(r.plane[2], r.pitch_hi[0], r.pitch_hi[0], ch, 60);
}

// Checks sizes, margins and buffer sharing for three luma and two chroma levels, then how detail
// margins act on the level margins.
TEST(FbPyramid, GeometryOfA420Image)
{
    PyramidHolder h;
    const int32_t window[2] = {101, 75};
    const int32_t margins[4] = {8, 8, 8, 8};
    ASSERT_EQ(fb_pyramid_create(nullptr, &h.p, FB_FMT_I420, 101, 75, window, margins, nullptr, 3, 2, 1),
              FB_OK);
    ASSERT_EQ(h.p.planes, 3);
    const fb_plane_pyramid &luma = h.p.plane[0];
    ASSERT_EQ(luma.count, 3);
    // Window sizes halve rounded up, so an odd last column or row keeps a sample: 101, 51, 26
    // across and 75, 38, 19 down.
    const int windows[3][2] = {{101, 75}, {51, 38}, {26, 19}};
    const int m[3] = {8, 4, 2};
    for (int i = 0; i < 3; ++i) {
        const fb_level &l = luma.levels[i];
        EXPECT_EQ(l.left, m[i]);
        EXPECT_EQ(l.top, m[i]);
        EXPECT_EQ(l.right, m[i]);
        EXPECT_EQ(l.bottom, m[i]);
        EXPECT_EQ(l.width - l.left - l.right, windows[i][0]);
        EXPECT_EQ(l.height - l.top - l.bottom, windows[i][1]);
        EXPECT_EQ(l.image_width, windows[i][0]);
        EXPECT_EQ(l.pitch, fb_align4(l.width));
    }
    // Detail planes share their level's buffer, starting at the same window sample.
    const fb_level &d0 = luma.details[0];
    EXPECT_EQ(d0.type, uint32_t(FB_SAMPLE_S8));
    // No detail margins were given, so the first detail sample is the window's first one, 8 rows
    // and 8 columns into the level buffer.
    EXPECT_EQ(d0.data, luma.levels[0].data + 8 * luma.levels[0].pitch + 8);
    EXPECT_EQ(d0.pitch, luma.levels[0].pitch);
    const fb_plane_pyramid &cb = h.p.plane[1];
    ASSERT_EQ(cb.count, 2);
    // The step from luma to chroma rounds down, 101 x 75 to 50 x 37, unlike the step between
    // levels, which rounds up: 37 rows become 19. The 8 taken off is the halved margin of 4 on
    // both sides.
    EXPECT_EQ(cb.levels[0].width - 8, 50);
    EXPECT_EQ(cb.levels[0].height - 8, 37);
    EXPECT_EQ(cb.levels[0].left, 4);
    EXPECT_EQ(cb.levels[0].top, 4);
    EXPECT_EQ(cb.levels[0].right, 4);
    EXPECT_EQ(cb.levels[0].bottom, 4);
    EXPECT_EQ(cb.levels[1].width - cb.levels[1].left - cb.levels[1].right, 25);
    EXPECT_EQ(cb.levels[1].height - cb.levels[1].top - cb.levels[1].bottom, 19);

    // Detail margins raise the level margins and are never halved.
    PyramidHolder d;
    const int32_t detail[4] = {8, 8, 8, 8};
    ASSERT_EQ(fb_pyramid_create(nullptr, &d.p, FB_FMT_YUYV, 64, 64, nullptr, margins, detail, 3, 0, 1),
              FB_OK);
    EXPECT_EQ(d.p.planes, 1);
    // Halving alone would leave 2 here (8, 4, 2); the detail margin of 8 lifts it back to 8.
    EXPECT_EQ(d.p.plane[0].levels[2].left, 8);
    EXPECT_EQ(d.p.plane[0].details[1].left, 8);
    int32_t out[4];
    // YUYV chroma is halved across but not down, so a margin of 8 becomes 4 on the left and stays
    // 8 at the top.
    fb_rect_for_plane(out, margins, FB_FMT_YUYV);
    EXPECT_EQ(out[0], 4);
    EXPECT_EQ(out[1], 8);
    // Null margins are accepted and give zeros.
    fb_rect_for_plane(out, nullptr, FB_FMT_I420);
    EXPECT_EQ(out[2], 0);
}

// Margins halve from level to level with left and top rounded down and right and
// bottom rounded up: 5, 5, 7, 3 give 2, 2, 4, 2 and then 1, 1, 2, 1.
TEST(FbPyramid, OddMarginsHalveUpOnTheRightAndBottom)
{
    PyramidHolder h;
    const int32_t margins[4] = {5, 5, 7, 3};
    ASSERT_EQ(fb_pyramid_create(nullptr, &h.p, FB_FMT_YUYV, 40, 30, nullptr, margins, nullptr, 3, 0, 1), FB_OK);
    const int expected[3][4] = {{5, 5, 7, 3}, {2, 2, 4, 2}, {1, 1, 2, 1}};
    for (int i = 0; i < 3; ++i) {
        const fb_level &l = h.p.plane[0].levels[i];
        EXPECT_EQ(l.left, expected[i][0]) << i;
        EXPECT_EQ(l.top, expected[i][1]) << i;
        EXPECT_EQ(l.right, expected[i][2]) << i;
        EXPECT_EQ(l.bottom, expected[i][3]) << i;
    }
}

// Places a 20-wide window at column 90 of a 100-wide image, so half of it has no pixels and must
// be cut on both levels.
TEST(FbPyramid, WindowPastTheRightEdgeIsCut)
{
    fb::ImageBuffer image;
    ASSERT_EQ(image.allocate(FB_FMT_YUYV, 100, 20), FB_OK);
    const fb::ImageView v = image.view();
    // Each luma byte holds its own column number, so the expected values further down can be read
    // directly as source columns.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 200; ++x)
            v.record().data[y * v.record().pitch[0] + x] = uint8_t(x % 2 == 0 ? x / 2 : 128);
    PyramidHolder h;
    const int32_t window[2] = {20, 10};
    const int32_t margins[4] = {8, 8, 8, 8};
    ASSERT_EQ(fb_pyramid_create(nullptr, &h.p, FB_FMT_YUYV, 100, 20, window, margins, nullptr, 2, 0, 1),
              FB_OK);
    EXPECT_EQ(fb_pyramid_set_roi(&h.p, 90, 4, 20, 10, 100, 20), 1);
    const fb_level &l = h.p.plane[0].levels[0];
    // Columns 90 to 99 remain of the window, 10 in all, and the margins keep their full 8 on each
    // side: 26.
    EXPECT_EQ(l.width, 10 + 8 + 8);
    EXPECT_EQ(l.context_x, 90);
    const fb_level &c = h.p.plane[0].levels[1];
    EXPECT_EQ(c.context_x, 45);
    EXPECT_EQ(c.width, 4 + 4 + 10 - 5); // 10 wide at 45 in a 50-wide level image
    // A last argument of 1 copies from the image into the pyramid. The same call writes the image
    // when it is 0, which is why it takes a mutable record and the const has to be cast away.
    ASSERT_EQ(fb_pyramid_load_image(&h.p, const_cast<fb_image *>(&image.record()), 1), FB_OK);
    // Skips the 8 top margin rows to reach the window's first row.
    const uint8_t *row = l.data + 8 * l.pitch;
    for (int bx = 0; bx < 18; ++bx)
        EXPECT_EQ(row[bx], 82 + bx) << bx; // 8 margin columns and the 10 window columns
    // The last column is not repeated by the mirroring: after 99 come 98, 97 and so on down to 91.
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(row[18 + k], 98 - k) << k; // mirrored about the image's last column
}

struct RoundTripCase
{
    uint32_t format;
    int width, height;
};

// Runs the full path over packed, planar and semi-planar formats, some with odd sizes, and demands
// the exact original bytes. Details are differences from the same prediction that the collapse
// adds back, so nothing may be lost while no detail saturates.
TEST(FbPyramid, LoadBuildCollapseStoreGivesEveryByteBack)
{
    const RoundTripCase images[] = {{FB_FMT_YUYV, 64, 48},     {FB_FMT_YUYV, 38, 21}, {FB_FMT_UYVY, 40, 30},
                                    {FB_FMT_YVYU_REV, 30, 26}, {FB_FMT_I422, 44, 31}, {FB_FMT_I420, 52, 36},
                                    {FB_FMT_NV12, 36, 40},     {FB_FMT_NV21, 50, 22}, {FB_FMT_I444, 33, 29}};
    // The fixed seed makes the noise, windows and level choices repeat from run to run. Adding or
    // reordering an rng call changes all the cases after it.
    std::mt19937 rng(1234);
    int checked = 0;
    for (const RoundTripCase &c : images) {
        fb::ImageBuffer image;
        ASSERT_EQ(image.allocate(c.format, c.width, c.height), FB_OK);
        fillSmooth(image, rng);
        // Taken once per image: a passing round trip leaves the image equal to this snapshot, so
        // the next combination starts from the same content.
        const std::vector<uint8_t> before = bytesOf(image);
        for (int levels = 1; levels <= 6; ++levels)
            for (int margin : {0, 8, 16})
                for (int detailMargin : {0, 8}) {
                    SCOPED_TRACE(testing::Message()
                                 << std::hex << c.format << std::dec << " " << c.width << "x" << c.height
                                 << " L " << levels << " M " << margin << " D " << detailMargin);
                    // The largest window ranges from 8 up to the full image size: for a height of
                    // 21, 8 + rng % 14 gives 8 to 21.
                    const int sw = 8 + int(rng() % (c.width - 7)), sh = 8 + int(rng() % (c.height - 7));
                    const int32_t window[2] = {sw, sh};
                    int32_t margins[4], detail[4];
                    fb_fill4(margins, margin);
                    fb_fill4(detail, detailMargin);
                    // Chroma gets as many levels as luma or one fewer. At one luma level that can
                    // be 0, which leaves the luma plane alone.
                    const int chroma = int(rng() % 2) ? levels : std::max(0, levels - 1);
                    PyramidHolder h;
                    ASSERT_EQ(fb_pyramid_create(nullptr, &h.p, c.format, c.width, c.height, window, margins,
                                                detail, levels, chroma, 1),
                              FB_OK);
                    // Random windows, often past the right and bottom edges.
                    const int x = int(rng() % c.width) & ~1, y = int(rng() % c.height) & ~1;
                    // The window never exceeds sw x sh, the size the buffers were created for. The
                    // even x and y above put its corner on a whole chroma sample.
                    const int w = 1 + int(rng() % sw), hh = 1 + int(rng() % sh);
                    fb_pyramid_set_roi(&h.p, x, y, w, hh, c.width, c.height);
                    fb_image *record = const_cast<fb_image *>(&image.record());
                    ASSERT_EQ(fb_pyramid_load_image(&h.p, record, 1), FB_OK);
                    // With the shared buffers asked for above, this replaces the finer levels by
                    // details, so each plane must be collapsed before the image is written.
                    ASSERT_EQ(fb_pyramid_build_all(nullptr, &h.p), FB_OK);
                    for (int p = 0; p < h.p.planes; ++p)
                        ASSERT_EQ(fb_pyramid_collapse(nullptr, &h.p.plane[p]), FB_OK);
                    ASSERT_EQ(fb_pyramid_load_image(&h.p, record, 0), FB_OK);
                    ASSERT_EQ(bytesOf(image), before);
                    ++checked;
                }
    }
    // 9 images, 6 level counts, 3 margins and 2 detail margins make 324 round trips; the count
    // shows that no loop was cut short.
    EXPECT_EQ(checked, 9 * 6 * 3 * 2);
}

TEST(FbPyramid, BuildMakesGaussianLevelsAndDetails)
{
    // A constant image: every level is the constant, every detail 0.
    fb::ImageBuffer image;
    ASSERT_EQ(image.allocate(FB_FMT_YUYV, 32, 32), FB_OK);
    // Fills luma and chroma alike, taking the pitch to be exactly 64 bytes, two for each of the 32
    // pixels.
    std::memset(image.record().data, 90, 64 * 32);
    PyramidHolder h;
    const int32_t margins[4] = {8, 8, 8, 8};
    ASSERT_EQ(fb_pyramid_create(nullptr, &h.p, FB_FMT_YUYV, 32, 32, nullptr, margins, nullptr, 3, 2, 1),
              FB_OK);
    fb_image *record = const_cast<fb_image *>(&image.record());
    ASSERT_EQ(fb_pyramid_load_image(&h.p, record, 1), FB_OK);
    ASSERT_EQ(fb_pyramid_build_all(nullptr, &h.p), FB_OK);
    const fb_plane_pyramid &luma = h.p.plane[0];
    // The coarsest level has no detail of its own, so it still holds blurred samples after the
    // build. The loop covers its margins too, since mirroring a constant must give the same
    // constant.
    const fb_level &top = luma.levels[2];
    for (int y = 0; y < top.height; ++y)
        for (int x = 0; x < top.width; ++x)
            ASSERT_EQ(top.data[y * top.pitch + x], 90);
    for (int i = 0; i < 2; ++i) {
        const fb_level &d = luma.details[i];
        for (int y = 0; y < d.height; ++y)
            for (int x = 0; x < d.width; ++x)
                ASSERT_EQ(d.data[y * d.pitch + x], 0) << i;
    }
    // Zeroing the details of a patterned image leaves the blurred coarse image.
    for (int x = 0; x < 64; x += 2)
        image.record().data[10 * 64 + x] = 200;
    // Row 10 now has a luma of 200 throughout. The pyramid has to be loaded again because the
    // previous build left details in the shared level buffers.
    ASSERT_EQ(fb_pyramid_load_image(&h.p, record, 1), FB_OK);
    ASSERT_EQ(fb_pyramid_build(nullptr, &h.p.plane[0], nullptr), FB_OK);
    const fb_level &d0 = luma.details[0];
    EXPECT_NE(d0.data[10 * d0.pitch + 4], 0);
    // Clears row by row over the detail width, because the detail lies inside the wider level
    // buffer and the bytes between its rows belong to the margins.
    for (int y = 0; y < d0.height; ++y)
        std::memset(d0.data + y * d0.pitch, 0, size_t(d0.width));
    // Only the finest detail was cleared, so the collapse still restores level 1 exactly and level
    // 0 becomes that level expanded.
    ASSERT_EQ(fb_pyramid_collapse(nullptr, &h.p.plane[0]), FB_OK);
    ASSERT_EQ(fb_pyramid_load_image(&h.p, record, 0), FB_OK);
    // Byte 8 is luma column 4. The blur pulls the line below 200 and spreads part of it to row 11,
    // which rises above its former 90.
    EXPECT_GT(image.record().data[10 * 64 + 8], 90);
    EXPECT_LT(image.record().data[10 * 64 + 8], 200);
    EXPECT_GT(image.record().data[11 * 64 + 8], 90);
}

// A single white sample on black gives a difference too large for a signed byte, which shows how
// far a clipped detail carries through the collapse.
TEST(FbPyramid, SaturatingDetailFollowsThe127Rule)
{
    fb::ImageBuffer image;
    ASSERT_EQ(image.allocate(FB_FMT_YUYV, 32, 32), FB_OK);
    uint8_t *data = image.record().data;
    const int pitch = image.record().pitch[0];
    std::memset(data, 0, size_t(pitch) * 32);
    data[12 * pitch + 2 * 12] = 255; // luma (12, 12)
    const std::vector<uint8_t> before(data, data + pitch * 32);
    PyramidHolder h;
    const int32_t margins[4] = {8, 8, 8, 8};
    ASSERT_EQ(fb_pyramid_create(nullptr, &h.p, FB_FMT_YUYV, 32, 32, nullptr, margins, nullptr, 2, 0, 1),
              FB_OK);
    ASSERT_EQ(fb_pyramid_load_image(&h.p, const_cast<fb_image *>(&image.record()), 1), FB_OK);
    ASSERT_EQ(fb_pyramid_build_all(nullptr, &h.p), FB_OK);
    const fb_level &coarse = h.p.plane[0].levels[1];
    // Luma (12, 12) maps to coarse sample (6, 6); the level's own margins have to be added to
    // reach it in the buffer.
    const int e = coarse.data[(coarse.top + 6) * coarse.pitch + coarse.left + 6];
    EXPECT_EQ(e, (255 * 4 + 8) >> 4); // 64: fine 255 - 64 saturates to 127
    ASSERT_EQ(fb_pyramid_collapse(nullptr, &h.p.plane[0]), FB_OK);
    ASSERT_EQ(fb_pyramid_load_image(&h.p, const_cast<fb_image *>(&image.record()), 0), FB_OK);
    for (int i = 0; i < pitch * 32; ++i) {
        // The prediction here is the coarse sample itself, so the clipped detail gives 64 + 127 =
        // 191 in place of 255. Everywhere else the byte must come back exactly.
        if (i == 12 * pitch + 24)
            EXPECT_EQ(data[i], e + 127);
        else
            ASSERT_EQ(data[i], before[i]) << i;
    }
}

// With one level there are no details to build, so even full-range random bytes must survive, and
// an edit made in level 0 must reach the image.
TEST(FbPyramid, OneLevelStoresLevelZeroUnchanged)
{
    fb::ImageBuffer image;
    ASSERT_EQ(image.allocate(FB_FMT_YUYV, 16, 8), FB_OK);
    std::mt19937 rng(9);
    for (int i = 0; i < 32 * 8; ++i)
        image.record().data[i] = uint8_t(rng());
    const std::vector<uint8_t> before(image.record().data, image.record().data + 32 * 8);
    PyramidHolder h;
    ASSERT_EQ(fb_pyramid_create(nullptr, &h.p, FB_FMT_YUYV, 16, 8, nullptr, nullptr, nullptr, 1, 1, 1),
              FB_OK);
    EXPECT_EQ(h.p.plane[0].count, 1);
    fb_image *record = const_cast<fb_image *>(&image.record());
    ASSERT_EQ(fb_pyramid_load_image(&h.p, record, 1), FB_OK);
    // Without margins the first byte of level 0 is the image's first luma byte. The cast wraps 255
    // to 0, and the expected value below wraps the same way.
    h.p.plane[0].levels[0].data[0] = uint8_t(h.p.plane[0].levels[0].data[0] + 1);
    ASSERT_EQ(fb_pyramid_build_all(nullptr, &h.p), FB_OK);
    ASSERT_EQ(fb_pyramid_collapse(nullptr, &h.p.plane[0]), FB_OK);
    ASSERT_EQ(fb_pyramid_load_image(&h.p, record, 0), FB_OK);
    std::vector<uint8_t> expect = before;
    expect[0] = uint8_t(expect[0] + 1);
    EXPECT_EQ(std::vector<uint8_t>(record->data, record->data + 32 * 8), expect);
}

// Covers details in buffers of their own, reuse of memory by a reshape, and repeated frees.
TEST(FbPyramid, SeparateDetailsAndReshape)
{
    fb::ImageBuffer image;
    ASSERT_EQ(image.allocate(FB_FMT_YUYV, 40, 30), FB_OK);
    std::mt19937 rng(4);
    fillSmooth(image, rng);
    const std::vector<uint8_t> before = bytesOf(image);
    PyramidHolder h;
    const int32_t margins[4] = {8, 8, 8, 8}, detail[4] = {4, 4, 4, 4};
    ASSERT_EQ(fb_pyramid_create(nullptr, &h.p, FB_FMT_YUYV, 40, 30, nullptr, margins, detail, 3, 2, 0),
              FB_OK);
    // This reference is read again after the reshape, so it relies on the plane array staying
    // where it is.
    const fb_plane_pyramid &luma = h.p.plane[0];
    // Shared storage would put the first detail 4 rows and 4 columns in, the level margin of 8
    // less the detail margin of 4.
    EXPECT_NE(luma.details[0].data, luma.levels[0].data + 4 * luma.levels[0].pitch + 4);
    uint8_t *buffer = luma.levels[0].data;
    const int32_t smaller[2] = {20, 20};
    ASSERT_EQ(fb_pyramid_reshape(nullptr, &h.p, FB_FMT_YUYV, 40, 30, smaller, margins, detail, 3, 2, 0),
              FB_OK);
    // A smaller window fits the memory already held, so the reshape must keep the same buffer.
    EXPECT_EQ(luma.levels[0].data, buffer);
    fb_pyramid_set_roi(&h.p, 10, 6, 20, 20, 40, 30);
    fb_image *record = const_cast<fb_image *>(&image.record());
    ASSERT_EQ(fb_pyramid_load_image(&h.p, record, 1), FB_OK);
    ASSERT_EQ(fb_pyramid_build_all(nullptr, &h.p), FB_OK);
    // The separate detail leaves the Gaussian level in place.
    const fb_level &l0 = luma.levels[0];
    // Window corner (10, 6) in the packed image: row 6 of 80 bytes, then 10 pixels of 2 bytes, is
    // byte 6 * 80 + 20.
    EXPECT_EQ(l0.data[(l0.top) * l0.pitch + l0.left], before[6 * 80 + 20]);
    for (int p = 0; p < h.p.planes; ++p)
        ASSERT_EQ(fb_pyramid_collapse(nullptr, &h.p.plane[p]), FB_OK);
    ASSERT_EQ(fb_pyramid_load_image(&h.p, record, 0), FB_OK);
    EXPECT_EQ(bytesOf(image), before);
    // Freeing clears the plane pointer, which makes a second free harmless; the holder's
    // destructor depends on this as well. A null pyramid is accepted too.
    fb_pyramid_free(nullptr, &h.p);
    EXPECT_EQ(h.p.plane, nullptr);
    fb_pyramid_free(nullptr, &h.p);
    fb_pyramid_free(nullptr, nullptr);
}

TEST(FbPyramid, LumaAloneOfColourFormats)
{
    // R G B with a luma pyramid: an unchanged round trip keeps every byte.
    std::vector<uint8_t> rgb(12 * 3 * 10);
    std::mt19937 rng(8);
    // Channels lie between 80 and 139, leaving room for the later step of 5 without clipping at
    // 255.
    for (uint8_t &v : rgb)
        v = uint8_t(80 + rng() % 60);
    fb_image img{};
    img.format = FB_FMT_RGB;
    img.width = 12;
    img.height = 10;
    img.pitch[0] = 36;
    img.data = rgb.data();
    const std::vector<uint8_t> before = rgb;
    PyramidHolder h;
    ASSERT_EQ(fb_pyramid_create(nullptr, &h.p, FB_FMT_RGB, 12, 10, nullptr, nullptr, nullptr, 2, 0, 1),
              FB_OK);
    ASSERT_EQ(fb_pyramid_load_image(&h.p, &img, 1), FB_OK);
    const fb_level &l = h.p.plane[0].levels[0];
    // Luma in 15-bit fixed point, with 16384 as the rounding half. The weights add up to 32769, so
    // a grey of 100 gives 3293284 >> 15 = 100.
    EXPECT_EQ(l.data[0], (9798 * rgb[0] + 19235 * rgb[1] + 3736 * rgb[2] + 16384) >> 15);
    ASSERT_EQ(fb_pyramid_build_all(nullptr, &h.p), FB_OK);
    ASSERT_EQ(fb_pyramid_collapse(nullptr, &h.p.plane[0]), FB_OK);
    ASSERT_EQ(fb_pyramid_load_image(&h.p, &img, 0), FB_OK);
    EXPECT_EQ(rgb, before);
    // Storing changes the pixel by the difference in luma and does not replace its colour: 5 more
    // luma adds 5 to the channels checked here.
    l.data[0] = uint8_t(l.data[0] + 5);
    ASSERT_EQ(fb_pyramid_load_image(&h.p, &img, 0), FB_OK);
    EXPECT_EQ(rgb[0], before[0] + 5);
    EXPECT_EQ(rgb[2], before[2] + 5);

    // YYUV with three planes transfers nothing.
    std::vector<uint8_t> yyuv(16 * 4, 33);
    fb_image packed{};
    packed.format = FB_FMT_YYUV;
    packed.width = 8;
    packed.height = 4;
    packed.pitch[0] = 16;
    packed.data = yyuv.data();
    PyramidHolder three;
    ASSERT_EQ(fb_pyramid_create(nullptr, &three.p, FB_FMT_YYUV, 8, 4, nullptr, nullptr, nullptr, 1, 1, 1),
              FB_OK);
    ASSERT_EQ(fb_pyramid_load_image(&three.p, &packed, 1), FB_OK);
    // The load reports success but copies nothing, so the sample is still the 0 it held after
    // create and not the image's 33.
    EXPECT_EQ(three.p.plane[0].levels[0].data[0], 0);
}

} // namespace
