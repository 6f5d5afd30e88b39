// The mask build's entry point: its checks, the plane it fills or allocates, and the
// way the beauty engine calls it.
#include "fra.h"
#include "fra_context.h"
#include "fra_enginescale.h"
#include "fra_owners.h"
#include "fra_workarea.h"
#include "syntheticface.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

using fratest::FaceOptions;
using fratest::SyntheticFace;

namespace {

using fratest::Context;
using fratest::engineScale;

// A caller's plane with padding beyond its width, filled with a pattern.
struct PaddedPlane
{
    // The header m points into this vector, so a copied PaddedPlane would still refer to the
    // original's bytes. The tests use the object in place.
    std::vector<uint8_t> bytes;
    fra_mask m{};
    PaddedPlane(int w, int h, int pitch = 0)
    {
        // A pitch of 0 asks for six bytes of padding per row. A negative width needs an explicit
        // pitch, since w + 6 could be negative and wrap to a huge size.
        pitch = pitch ? pitch : w + 6;
        // At least one row is allocated even for a height of 0 or below, and 16 guard bytes follow
        // the last row to catch writes past the plane.
        bytes.assign(size_t(pitch) * (h > 0 ? h : 1) + 16, 0);
        // The value depends on the position, so a test can recompute what an untouched byte must
        // be from its index alone, and cleared or shifted memory stands out.
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = uint8_t(0xa5 ^ i);
        m.data = bytes.data();
        m.pitch = pitch;
        m.width = w;
        m.height = h;
    }
};

// A YUYV image of w x h with a mid-grey pattern, the engine's pitch.
struct Yuyv
{
    std::vector<uint8_t> bytes;
    fra_input in{};
    Yuyv(int w, int h)
    {
        // Two pixels share four bytes, so an odd width is rounded up to a whole pair: 101 pixels
        // take 51 pairs, or 204 bytes.
        const int pitch = 4 * ((w + 1) / 2);
        bytes.resize(size_t(pitch) * h);
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = uint8_t(90 + (i * 7) % 80);
        in.format = FRA_FORMAT_YUYV;
        in.width = w;
        in.height = h;
        in.plane[0] = bytes.data();
        in.pitch[0] = pitch;
    }
};

} // namespace

TEST(FraBuildMask, CreateAndDestroy)
{
    fra_context *ctx = nullptr;
    // Its address serves as a recognisable value for the first argument, which the context must
    // keep as it is in mem.
    int token = 0;
    ASSERT_EQ(fra_create(&token, &ctx), 0);
    ASSERT_NE(ctx, nullptr);
    EXPECT_EQ(ctx->mem, &token);
    // Every kept field starts at zero, the per-face arrays and the outline room exist.
    EXPECT_EQ(ctx->initialised | ctx->callerPlane | ctx->accepted | ctx->growPath, 0);
    EXPECT_EQ(ctx->plane.data, nullptr);
    EXPECT_EQ(ctx->combined.data, nullptr);
    EXPECT_EQ(ctx->previous.data, nullptr);
    // An assertion, because the loops below index these arrays and would dereference null if one
    // were absent.
    ASSERT_TRUE(ctx->tracked && ctx->keptFg && ctx->keptBg && ctx->keptRect && ctx->faceMask &&
                ctx->outlines);
    for (int i = 0; i < FRA_SLOTS; ++i) {
        EXPECT_EQ(ctx->tracked[i], 0);
        EXPECT_EQ(ctx->keptFg[i].cells, nullptr);
        EXPECT_EQ(ctx->keptBg[i].total, 0);
        EXPECT_EQ(ctx->keptRect[i], nullptr);
        EXPECT_EQ(ctx->faceMask[i].data, nullptr);
    }
    for (int i = 0; i < FRA_SLOTS * FRA_OUTLINE_POINTS * 2; ++i)
        ASSERT_EQ(ctx->outlines[i], 0);
    fra_destroy(ctx);
    // Destroying a null context is allowed, so clean-up code can call it after a failed create.
    // Creating without a place for the result is refused.
    fra_destroy(nullptr);
    EXPECT_EQ(fra_create(nullptr, nullptr), FRA_E_NULL);
}

// fra_destroy releases whatever the context holds (the leak checker watches).
TEST(FraBuildMask, DestroyReleasesKeptState)
{
    fra_context *ctx = nullptr;
    ASSERT_EQ(fra_create(nullptr, &ctx), 0);
    // Filling every third slot leaves empty ones between, so fra_destroy has to cope with held and
    // unused entries side by side.
    for (int i = 0; i < FRA_SLOTS; i += 3) {
        // The bin counts are set before fra_hist_alloc, which receives nothing else to size the
        // histogram by.
        ctx->keptFg[i].bins[0] = ctx->keptFg[i].bins[1] = ctx->keptFg[i].bins[2] = 8;
        ctx->keptBg[i].bins[0] = ctx->keptBg[i].bins[1] = ctx->keptBg[i].bins[2] = 8;
        ASSERT_EQ(fra_hist_alloc(nullptr, &ctx->keptFg[i]), 0);
        ASSERT_EQ(fra_hist_alloc(nullptr, &ctx->keptBg[i]), 0);
        // Ownership passes to the context here: the test never frees this block itself.
        ctx->keptRect[i] = static_cast<fra_rect *>(std::calloc(1, sizeof(fra_rect)));
        ASSERT_EQ(fra_mask_create(nullptr, &ctx->faceMask[i], 360, 270), 0);
    }
    ASSERT_EQ(fra_mask_create(nullptr, &ctx->combined, 360, 270), 0);
    ASSERT_EQ(fra_mask_create(nullptr, &ctx->previous, 360, 270), 0);
    // And the plane of an allocating build.
    Yuyv img(300, 200);
    const fra_rect rect{100, 50, 180, 150};
    const fra_faces faces{&rect, nullptr, nullptr, 1};
    // A mask with null data asks the build to allocate the plane. The context owns it and m.data
    // merely borrows it, so the pointer is dead once fra_destroy has run.
    fra_mask m{};
    ASSERT_EQ(fra_build_mask(ctx, &img.in, &faces, &m), 0);
    EXPECT_EQ(m.data, ctx->plane.data);
    fra_destroy(ctx);
}

// Every failure before the first face leaves the caller's plane as it was.
TEST(FraBuildMask, EarlyFailuresLeaveThePlaneUntouched)
{
    Context c;
    Yuyv img(400, 300);
    const fra_rect rect{100, 80, 200, 200};
    const fra_faces one{&rect, nullptr, nullptr, 1};
    const fra_faces none{&rect, nullptr, nullptr, 0};
    const fra_faces noRects{nullptr, nullptr, nullptr, 1};
    // Copies of the input record are shallow. They share the pixels of img, and each variant
    // spoils one field, so the status can be traced to that field.
    fra_input noPlane = img.in;
    noPlane.plane[0] = nullptr;
    fra_input narrowPitch = img.in;
    // A row of 400 YUYV pixels takes 800 bytes, so 799 is one short.
    narrowPitch.pitch[0] = 799;
    fra_input zeroWide = img.in;
    zeroWide.width = 0;
    fra_input negativeHigh = img.in;
    negativeHigh.height = -4;
    Yuyv odd(101, 20);
    fra_input oddPitch = odd.in;
    oddPitch.pitch[0] = 202; // whole pairs need 204
    std::vector<uint8_t> luma(400 * 300), chroma(400 * 150);
    fra_input nv12{FRA_FORMAT_NV12, 400, 300, {luma.data(), nullptr, nullptr, nullptr}, {400, 400, 0, 0}};
    // A row of interleaved chroma for 400 pixels is 400 bytes long, so 398 is too little although
    // the luma pitch is right.
    fra_input nv12Pitch{
        FRA_FORMAT_NV12, 400, 300, {luma.data(), chroma.data(), nullptr, nullptr}, {400, 398, 0, 0}};
    // The first chroma plane is supplied and the second is null, so the check has to reach the
    // third plane to fail.
    fra_input i420{
        FRA_FORMAT_I420, 400, 300, {luma.data(), chroma.data(), nullptr, nullptr}, {400, 200, 200, 0}};

    // Most rows break one thing. The row with count 0 and a 100 x 80 plane breaks two and so fixes
    // the order: the count is tested before the plane. Plane sizes are judged by whole quotients:
    // 400 / 100 and 300 / 75 are both 4, while 300 / 80 is 3 and is refused.
    struct Case
    {
        const char *what;
        fra_context *ctx;
        const fra_input *image;
        const fra_faces *faces;
        // Size of the caller's plane; a pitch of 0 selects PaddedPlane's default padding.
        int w, h, pitch;
        int status;
    } cases[] = {
        {"null faces", c.ctx, &img.in, nullptr, 100, 75, 0, FRA_E_NULL},
        {"null rectangles", c.ctx, &img.in, &noRects, 100, 75, 0, FRA_E_NULL},
        {"null context", nullptr, &img.in, &one, 100, 75, 0, FRA_E_NULL},
        {"null image", c.ctx, nullptr, &one, 100, 75, 0, FRA_E_NULL},
        {"count 0", c.ctx, &img.in, &none, 100, 75, 0, FRA_E_NO_FACES},
        {"count 0 before a bad plane", c.ctx, &img.in, &none, 100, 80, 0, FRA_E_NO_FACES},
        {"image width 0", c.ctx, &zeroWide, &one, 100, 75, 0, FRA_E_ARG},
        {"image height below 0", c.ctx, &negativeHigh, &one, 100, 75, 0, FRA_E_ARG},
        {"YUYV plane missing", c.ctx, &noPlane, &one, 100, 75, 0, FRA_E_NULL},
        {"chroma plane missing", c.ctx, &nv12, &one, 100, 75, 0, FRA_E_NULL},
        {"planar Cr plane missing", c.ctx, &i420, &one, 100, 75, 0, FRA_E_NULL},
        {"YUYV pitch below the row", c.ctx, &narrowPitch, &one, 100, 75, 0, FRA_E_ARG},
        {"odd YUYV width, pitch of 2W", c.ctx, &oddPitch, &one, 101, 20, 0, FRA_E_ARG},
        {"chroma pitch below the row", c.ctx, &nv12Pitch, &one, 100, 75, 0, FRA_E_ARG},
        {"ratios 4 and 3", c.ctx, &img.in, &one, 100, 80, 0, FRA_E_MASK_SIZE},
        {"pitch below the width", c.ctx, &img.in, &one, 100, 75, 96, FRA_E_MASK_SIZE},
        {"plane width 0", c.ctx, &img.in, &one, 0, 75, 0, FRA_E_MASK_SIZE},
        {"plane height 0", c.ctx, &img.in, &one, 100, 0, 0, FRA_E_MASK_SIZE},
        {"plane width below 0", c.ctx, &img.in, &one, -100, 75, 200, FRA_E_MASK_SIZE},
    };
    for (const Case &k : cases) {
        PaddedPlane plane(k.w, k.h, k.pitch);
        // Pixels and header are both saved, because a refused call may change neither the plane's
        // content nor the caller's description of it.
        const std::vector<uint8_t> before = plane.bytes;
        const fra_mask header = plane.m;
        EXPECT_EQ(fra_build_mask(k.ctx, k.image, k.faces, &plane.m), k.status) << k.what;
        EXPECT_EQ(plane.bytes, before) << k.what;
        EXPECT_EQ(0, std::memcmp(&header, &plane.m, sizeof header)) << k.what;
    }
    // Outside the table because there is no plane to compare afterwards.
    EXPECT_EQ(fra_build_mask(c.ctx, &img.in, &one, nullptr), FRA_E_NULL);

    // Formats 16 and 32 and unknown codes are refused.
    for (int format : {int(FRA_FORMAT_BGR24), int(FRA_FORMAT_YCBCR24), 0, 34, 0x20000013}) {
        // Just the format differs from an image the other tests build successfully, so the refusal
        // can come from nothing else.
        fra_input f = img.in;
        f.format = format;
        PaddedPlane plane(100, 75);
        const std::vector<uint8_t> before = plane.bytes;
        EXPECT_EQ(fra_build_mask(c.ctx, &f, &one, &plane.m), FRA_E_FORMAT) << format;
        EXPECT_EQ(plane.bytes, before) << format;
    }
}

TEST(FraBuildMask, PlaneChecksAndClearing)
{
    Context c;
    Yuyv img(400, 300);
    const fra_rect rect{100, 80, 200, 200};
    const fra_faces one{&rect, nullptr, nullptr, 1};
    // 100 x 75 and a plane larger than the image pass the ratio check; the whole
    // pitch x height block is cleared.
    const int sizes[][2] = {{100, 75}, {800, 600}, {133, 100}};
    // The whole quotients agree for each size: 4 and 4 for 100 x 75, 0 and 0 for 800 x 600, 3 and
    // 3 for 133 x 100, where 400 / 133 is cut down to 3.
    for (const auto &size : sizes) {
        PaddedPlane plane(size[0], size[1]);
        ASSERT_EQ(fra_build_mask(c.ctx, &img.in, &one, &plane.m), 0) << size[0];
        const size_t block = size_t(plane.m.pitch) * plane.m.height;
        // The guard bytes after the last row must keep their pattern. For 100 x 75 the pitch is
        // 106, so clearing has to stop at byte 7950.
        for (size_t i = block; i < plane.bytes.size(); ++i)
            ASSERT_EQ(plane.bytes[i], uint8_t(0xa5 ^ i)) << "beyond the plane";
        for (int y = 0; y < plane.m.height; ++y)
            for (int x = plane.m.width; x < plane.m.pitch; ++x)
                ASSERT_EQ(plane.bytes[size_t(y) * plane.m.pitch + x], 0) << "padding";
        EXPECT_EQ(plane.m.valid_width, 0) << "the caller's valid area is left alone";
    }
    // A negative count is found only after the plane is prepared.
    const fra_faces negative{&rect, nullptr, nullptr, -2};
    PaddedPlane plane(100, 75);
    // A count of 0 is refused before the plane is touched, but -2 gets past that test and is
    // reported with the same status after the clearing. With no face worked on, the whole block is
    // left at zero.
    EXPECT_EQ(fra_build_mask(c.ctx, &img.in, &negative, &plane.m), FRA_E_NO_FACES);
    for (size_t i = 0; i < size_t(plane.m.pitch) * 75; ++i)
        ASSERT_EQ(plane.bytes[i], 0);
    // After a failure the context stays usable.
    EXPECT_EQ(fra_build_mask(c.ctx, &img.in, &one, &plane.m), 0);
}

TEST(FraBuildMask, AllocatedPlane)
{
    Context c;
    Yuyv img(1000, 800);
    struct Case
    {
        int widest, w, h;
    } cases[] = {{140, 500, 400}, {50, 1000, 800}, {0, 1000, 800}, {70, 1000, 800}, {210, 333, 266},
                 {2, 1000, 800}};
    for (const Case &k : cases) {
        // The first face is half as wide as the second, so the plane size shows which width the
        // build goes by. The expected sizes fit a divisor of widest / 70 rounded up, at least 1:
        // 140 gives 2 and 500 x 400, 210 gives 3 and 333 x 266, and 50 leaves the full size.
        const fra_rect rects[2] = {{100, 100, 100 + k.widest / 2, 200}, {300, 300, 300 + k.widest, 420}};
        const fra_faces faces{rects, nullptr, nullptr, 2};
        fra_mask m{};
        // Starts at a value that would be noticed: an allocating build must reset it to 0.
        m.valid_width = 55;
        const int status = fra_build_mask(c.ctx, &img.in, &faces, &m);
        // Here the first face is 2 / 2 = 1 pixel wide. The test fixes merely that this is not
        // refused as too small and leaves the rest of the outcome open.
        if (k.widest == 2) // a first face one pixel wide is not below one pixel
            EXPECT_NE(status, FRA_E_FACE_SIZE);
        else
            EXPECT_EQ(status, k.widest == 0 ? FRA_E_FACE_SIZE : 0) << k.widest;
        // Checked for failures too: with width 0 the face is refused after the plane was
        // allocated, so the caller still sees its data and size.
        ASSERT_NE(m.data, nullptr) << k.widest;
        EXPECT_EQ(m.width, k.w) << k.widest;
        EXPECT_EQ(m.height, k.h) << k.widest;
        // The pitch is the width rounded up to a multiple of 4, so 333 becomes 336.
        EXPECT_EQ(m.pitch, (k.w + 3) / 4 * 4);
        EXPECT_EQ(m.valid_width, 0);
        // The plane lives until the next allocating call or fra_destroy.
        m.data[size_t(m.pitch) * m.height - 1] = 1;
    }
    // A face wider than 70 times the image gives a plane side of 0.
    Yuyv tiny(4, 4);
    // By the same rule 300 / 70 rounds up to 5, and 4 / 5 is 0 in whole numbers. No plane can be
    // made, so data stays null.
    const fra_rect wide{0, 0, 300, 3};
    const fra_faces faces{&wide, nullptr, nullptr, 1};
    fra_mask m{};
    EXPECT_EQ(fra_build_mask(c.ctx, &tiny.in, &faces, &m), FRA_E_ARG);
    EXPECT_EQ(m.data, nullptr);
}

// The road of the beauty engine's bridge: format 33 with plane 0 only, its own plane
// at its scale, copies of its rectangles, angles and 95-point outlines (one face
// with point count 0) made for the call and freed right after it.
TEST(FraBuildMask, BeautyEngineContract)
{
    FaceOptions o;
    o.width = 1000;
    o.height = 800;
    o.faceWidth = 150;
    o.centreX = 380;
    o.centreY = 330;
    const SyntheticFace face(o);
    const fra_input image = face.yuyvInput();
    // A copy of every image row with its pitch, compared after the build to show that the input
    // was not written to.
    const std::vector<uint8_t> pixels(image.plane[0], image.plane[0] + size_t(image.pitch[0]) * image.height);
    // 500 x 400 and 250 x 200 are still above 32,768 pixels; 125 x 100 is 12,500, so the scale is
    // 8.
    const int s = engineScale(1000, 800);
    ASSERT_EQ(s, 8);

    PaddedPlane plane(1000 / s, 800 / s, 128);
    int status = 0;
    {
        // Heap arrays in their own block end their life right after the call, so a memory checker
        // would report a context that still used them later.
        auto rects = std::make_unique<fra_rect[]>(2);
        auto rolls = std::make_unique<int32_t[]>(2);
        auto outlines = std::make_unique<fra_outline[]>(2);
        // 95 points of two coordinates each make 190 values.
        std::vector<int32_t> points(face.points95(), face.points95() + 190);
        rects[0] = face.rect();
        rects[1] = fra_rect{700, 420, 820, 560};
        rolls[0] = 0;
        rolls[1] = 0;
        outlines[0] = fra_outline{points.data(), 95};
        outlines[1] = fra_outline{nullptr, 0};
        const std::vector<int32_t> pointsBefore = points;
        const fra_faces faces{rects.get(), rolls.get(), outlines.get(), 2};

        fra_context *ctx = nullptr;
        ASSERT_EQ(fra_create(nullptr, &ctx), 0);
        status = fra_build_mask(ctx, &image, &faces, &plane.m);
        // The context goes before the arrays and before the mask is examined: the plane belongs to
        // the caller, so its content must survive this.
        fra_destroy(ctx);

        EXPECT_EQ(points, pointsBefore) << "outline points are only read";
        EXPECT_EQ(rects[1].right, 820);
        EXPECT_EQ(rolls[0], 0);
        EXPECT_EQ(outlines[1].count, 0);
        // The arrays go here, right after the call.
    }
    ASSERT_EQ(status, 0);
    EXPECT_EQ(0, std::memcmp(pixels.data(), image.plane[0], pixels.size())) << "the image is only read";

    // Zero everywhere outside the two faces' analysis rectangles, padding included.
    const fra_rect rects[2] = {face.rect(), {700, 420, 820, 560}};
    // Image pixels per mask pixel, 1000 / 125 = 8. It turns the crop rectangles below from image
    // to mask coordinates.
    const float f = 1000.0f / 125.0f;
    std::vector<fra_rect> areas;
    for (const fra_rect &r : rects) {
        fra_rect crop{};
        fra_face_crop_rect(&r, 0, 1000, 800, 15, &crop);
        // Adding 0.5 before the cut rounds to the nearest mask pixel: an edge at 700 gives 87.5
        // and becomes 88.
        areas.push_back(fra_rect{int(crop.left / f + 0.5f), int(crop.top / f + 0.5f),
                                 int(crop.right / f + 0.5f), int(crop.bottom / f + 0.5f)});
    }
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 128; ++x) {
            // Left and top belong to an area, right and bottom do not. Columns 125 to 127 are
            // padding and are scanned like the others.
            bool inside = false;
            for (const fra_rect &a : areas)
                inside = inside || (x >= a.left && x < a.right && y >= a.top && y < a.bottom);
            if (!inside) {
                ASSERT_EQ(plane.bytes[size_t(y) * 128 + x], 0) << x << "," << y;
            }
        }

    // 250 x 199 has the ratio 4 in both directions; 250 x 150 does not.
    const fra_faces simple{rects, nullptr, nullptr, 1};
    Context c;
    // 800 / 199 is 4 in whole numbers, the same as 1000 / 250, so the plane passes although it is
    // one row short of 200.
    PaddedPlane p199(250, 199);
    EXPECT_EQ(fra_build_mask(c.ctx, &image, &simple, &p199.m), 0);
    // 800 / 150 is 5 against 4 across, so the plane is refused and must keep its pattern.
    PaddedPlane p150(250, 150);
    const std::vector<uint8_t> before = p150.bytes;
    EXPECT_EQ(fra_build_mask(c.ctx, &image, &simple, &p150.m), FRA_E_MASK_SIZE);
    EXPECT_EQ(p150.bytes, before);
}
