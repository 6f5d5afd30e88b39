/*
 * Runs fb_deblemish on synthetic YUYV faces with known dark spots and checks which spots get
 * lighter, which pixels stay as they were and which status comes back on bad input. A case builds
 * a Picture, turns key points into an outline and hands both, with a face mask, to a
 * DeblemishWorker, which registers the faces before it fills the mask. The deblemish helper then
 * makes the call, often with one picture as source and destination, and the result is compared
 * with the fixture. An allocator that counts, and fails on request, drives the memory cases.
 */
#include "blemishfixtures.h"
#include "enginecorefixtures.h"
#include "fb_deblemish.h"
#include "fb_formats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

using blemishtest::Spot;
using blemishtest::SyntheticFace;

// Outlines that carry the given 16 key points, in the 16-point and 95-point layouts.
std::vector<fk_point> outline16(const fk_point *k)
{
    // The table is a permutation of 0 to 15, so each key point is used once. It is indexed by
    // outline point, the reverse of the table in outline95: outline point 15 takes key 12.
    static const int from[16] = {0, 4, 5,  1,  2,  6,  7,  3,
                                 8, 9, 10, 11, 13, 14, 15, 12}; // outline i <- key from[i]
    std::vector<fk_point> o(16);
    for (int i = 0; i < 16; ++i)
        o[size_t(i)] = k[from[i]];
    return o;
}

std::vector<fk_point> outline95(const fk_point *k)
{
    std::vector<fk_point> o(95, fk_point{0, 0});
    // Indexed by key point, so key 12 lands at place 67. Places that are not named stay at (0, 0);
    // the 16-point layout has no such points, yet both layouts must give the same bytes.
    const int at[16] = {39, 45, 51, 57, 19, 24, 29, 34, 75, 78, 81, 84, 67, 3, 15, 9};
    for (int i = 0; i < 16; ++i)
        o[size_t(at[i])] = k[i];
    o[70] = k[12]; // the nose base is the midpoint of 67 and 70
    return o;
}

fb_image_desc internalDescOf(const fb_image &image)
{
    fb_image_desc d;
    // Copies the leading sizeof(d) bytes, which is right only while fb_image begins with the same
    // fields as fb_image_desc and is at least as large. The format word is then replaced by the
    // internal code.
    std::memcpy(&d, &image, sizeof(d));
    d.code = uint32_t(fb_format_internal_from_word(image.format));
    return d;
}

// A worker over the given faces with a ready face mask at scale 4.
class DeblemishWorker
{
public:
    DeblemishWorker(const fb_image &image, const std::vector<fb_rect> &rects,
                    const std::vector<std::vector<fk_point>> *outlines, const fb_mask &mask,
                    void *mem = nullptr)
    {
        // A constructor cannot use ASSERT, which needs a function returning void, so a failed
        // setup step is reported and the remaining steps still run.
        EXPECT_EQ(fb_worker_create(mem, 0, &w), FB_OK);
        std::vector<fb_face_outline> table;
        // A null list gives a null table, while a listed outline without points gives an entry
        // with count 0. The library tells them apart: the first ends in -1301, the second in
        // -1302.
        if (outlines)
            for (const auto &o : *outlines)
                table.push_back(fb_face_outline{const_cast<fk_point *>(o.data()), int32_t(o.size())});
        const fb_face_list list{rects.data(), nullptr, outlines ? table.data() : nullptr,
                                int32_t(rects.size()), nullptr};
        const fb_image_desc desc = internalDescOf(image);
        EXPECT_EQ(fb_worker_set_faces(w, &desc, &list), FB_OK);
        EXPECT_EQ(fb_mask_alloc(w->mem, &w->faceMask, mask.width, mask.height), FB_OK);
        // Copied row by row because the allocated mask may have another pitch than the fixture's.
        for (int y = 0; y < mask.height; ++y)
            std::memcpy(w->faceMask.data + y * w->faceMask.pitch, mask.data + y * mask.pitch,
                        size_t(mask.width));
        w->maskScale = 4;
    }
    // The worker can hold memory from the allocator passed as mem, so that allocator must outlive
    // this object. The tests declare their counter before the worker for this reason.
    ~DeblemishWorker() { fb_worker_destroy(w); }
    fb_worker *w = nullptr;
};

// A YUYV picture held in a vector.
struct Picture
{
    // The image points into bytes, so the vector must keep its size, and copies must go through
    // the fb_image constructor: an implicit copy would still point at the first object's pixels.
    // The fill value goes to luma and chroma alike.
    Picture(int w, int h, uint8_t fill = 128) : bytes(size_t(w) * 2 * h, fill)
    {
        image.width = w;
        image.height = h;
        image.format = FB_FMT_YUYV;
        image.pitch[0] = 2 * w;
        image.data = bytes.data();
    }
    explicit Picture(const fb_image &from) : Picture(from.width, from.height)
    {
        // One copy for the whole picture, which needs a source in YUYV with packed rows of 2 *
        // width bytes.
        std::memcpy(bytes.data(), from.data, bytes.size());
    }
    int luma(int x, int y) const { return bytes[size_t(y) * image.pitch[0] + 2 * x]; }
    std::vector<uint8_t> bytes;
    fb_image image{};
};

int deblemish(fb_worker *w, const fb_image &src, const fb_image &dst)
{
    const fb_image_desc s = internalDescOf(src), d = internalDescOf(dst);
    return fb_deblemish(w, &s, &d, nullptr, nullptr);
}

// Skin spots whose centre rose by at least half their contrast (every one of the
// synthetic face's twelve on the first run).
int healed(const SyntheticFace &f, const Picture &after, int dx = 0)
{
    // The shift dx applies only to the treated picture. The reference stays the single fixture
    // face, so dx = 400 checks a copy of that face 400 pixels further right.
    int n = 0;
    for (const Spot &s : f.skinSpots)
        n += after.luma(int(s.x) + dx, int(s.y)) - f.luma(int(s.x), int(s.y)) >= s.contrast / 2;
    return n;
}

TEST(FbDeblemish, SixteenAndNinetyFivePointOutlinesHealTheSameSpots)
{
    SyntheticFace f;
    const std::vector<fb_rect> rects{f.face};
    std::vector<std::vector<uint8_t>> results;
    for (const auto &outline : {outline16(f.points), outline95(f.points)}) {
        Picture pic(f.image);
        const std::vector<std::vector<fk_point>> outlines{outline};
        DeblemishWorker worker(pic.image, rects, &outlines, f.mask);
        ASSERT_EQ(deblemish(worker.w, pic.image, pic.image), FB_OK);
        results.push_back(pic.bytes);
        EXPECT_EQ(healed(f, pic), int(f.skinSpots.size())) << outline.size();
        // Outside the search rectangle (16 .. 384) nothing changes.
        for (int y = 0; y < 400; ++y)
            for (int x = 0; x < 400; ++x)
                if (x < 16 || x >= 384 || y < 16 || y >= 384) {
                    ASSERT_EQ(pic.luma(x, y), f.luma(x, y)) << x << ", " << y;
                }
        // The excluded spots keep their darkness.
        for (const Spot &s : f.excludedSpots)
            EXPECT_EQ(pic.luma(int(s.x), int(s.y)), f.luma(int(s.x), int(s.y))) << s.x << ", " << s.y;
    }
    // Compares whole buffers, chroma included, where the loops above look at luma only.
    EXPECT_EQ(results[0], results[1]);
}

TEST(FbDeblemish, SmallFaceIsLeftAlone)
{
    SyntheticFace f;
    Picture pic(f.image);
    // This 150 × 150 rectangle is the one input that differs from the 16-point run of the first
    // test. Leaving the face alone is not an error, so the status is still FB_OK.
    const std::vector<fb_rect> rects{{125, 125, 275, 275}};
    const std::vector<std::vector<fk_point>> outlines{outline16(f.points)};
    DeblemishWorker worker(pic.image, rects, &outlines, f.mask);
    ASSERT_EQ(deblemish(worker.w, pic.image, pic.image), FB_OK);
    EXPECT_EQ(pic.bytes, Picture(f.image).bytes);
}

TEST(FbDeblemish, OutlinesWithoutSixteenOrNinetyFivePointsAreRefused)
{
    SyntheticFace f;
    const std::vector<fb_rect> rects{f.face};
    for (size_t n : {size_t(0), size_t(4)}) {
        Picture pic(f.image);
        std::vector<fk_point> points = outline16(f.points);
        points.resize(n);
        const std::vector<std::vector<fk_point>> outlines{points};
        DeblemishWorker worker(pic.image, rects, &outlines, f.mask);
        EXPECT_EQ(deblemish(worker.w, pic.image, pic.image), -1302) << n;
        EXPECT_EQ(pic.bytes, Picture(f.image).bytes);
    }
    Picture pic(f.image);
    DeblemishWorker noTable(pic.image, rects, nullptr, f.mask);
    EXPECT_EQ(deblemish(noTable.w, pic.image, pic.image), -1301);
    EXPECT_EQ(pic.bytes, Picture(f.image).bytes);
}

TEST(FbDeblemish, ArgumentsAreCheckedBeforeAnyWork)
{
    SyntheticFace f;
    // The second picture has the same width and differs in height alone, 396 rows against 400.
    Picture pic(f.image), other(400, 396);
    corefixture::CountingAllocator counter;
    const std::vector<fb_rect> rects{f.face};
    const std::vector<std::vector<fk_point>> outlines{outline16(f.points)};
    DeblemishWorker worker(pic.image, rects, &outlines, f.mask, counter.handle());
    const fb_image_desc s = internalDescOf(pic.image), o = internalDescOf(other.image);
    EXPECT_EQ(fb_deblemish(nullptr, &s, &s, nullptr, nullptr), -101);
    EXPECT_EQ(fb_deblemish(worker.w, &s, nullptr, nullptr, nullptr), -100);
    EXPECT_EQ(fb_deblemish(worker.w, nullptr, &s, nullptr, nullptr), FB_ERR_NULL);
    // Read after the worker exists, so its setup does not count. The size mismatch has to be found
    // before the feature allocates anything.
    const int before = counter.allocations();
    EXPECT_EQ(fb_deblemish(worker.w, &s, &o, nullptr, nullptr), FB_ERR_SIZE);
    EXPECT_EQ(counter.allocations(), before);
    fb_image_desc i420 = s;
    i420.code = uint32_t(fb_format_internal_from_word(FB_FMT_I420));
    EXPECT_EQ(fb_deblemish(worker.w, &s, &i420, nullptr, nullptr), FB_ERR_FORMAT);
    EXPECT_EQ(pic.bytes, Picture(f.image).bytes);
}

// Three faces in a 1200 × 400 picture: two copies of the synthetic face and, between
// them in the list, a face over blank skin whose part of the mask cannot be taken.
struct ThreeFaces
{
    ThreeFaces() : picture(1200, 400), maskPixels(300 * 100, 0)
    {
        for (int y = 0; y < 400; ++y) {
            // A row is 2400 bytes: two face copies of 800 bytes each, then 400 pixels with luma
            // 165 whose chroma keeps the fill value 128.
            std::memcpy(&picture.bytes[size_t(y) * 2400], f.image.data + y * f.image.pitch[0], 800);
            std::memcpy(&picture.bytes[size_t(y) * 2400 + 800], f.image.data + y * f.image.pitch[0], 800);
            for (int x = 800; x < 1200; ++x)
                picture.bytes[size_t(y) * 2400 + 2 * x] = 165;
        }
        // Mask columns 0 to 99 and 100 to 199 repeat the face's mask. Columns 200 to 299 stay 0;
        // at scale 4 they cover picture columns 800 to 1199, the blank skin.
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x)
                maskPixels[size_t(y) * 300 + x] = maskPixels[size_t(y) * 300 + 100 + x] =
                    f.mask.data[y * f.mask.pitch + x];
        mask = fb_mask{maskPixels.data(), 300, 300, 100, 0, 0, 300, 100};
        fk_point moved[16];
        for (int i = 0; i < 16; ++i)
            moved[i] = fk_point{f.points[i].x + 400, f.points[i].y};
        // The face without a mask part stands second, so the third is healed only if the loop goes
        // on after the skip.
        rects = {f.face, {850, 50, 1150, 350}, {450, 50, 750, 350}};
        outlines = {outline95(f.points), outline95(f.points), outline95(moved)};
    }
    SyntheticFace f;
    Picture picture;
    std::vector<uint8_t> maskPixels;
    fb_mask mask{};
    std::vector<fb_rect> rects;
    std::vector<std::vector<fk_point>> outlines;
};

TEST(FbDeblemish, SeveralFacesSkipOneWithoutItsMaskPart)
{
    ThreeFaces scene;
    Picture pic(scene.picture.image);
    DeblemishWorker worker(pic.image, scene.rects, &scene.outlines, scene.mask);
    ASSERT_EQ(deblemish(worker.w, pic.image, pic.image), FB_OK);
    const int n = int(scene.f.skinSpots.size());
    EXPECT_EQ(healed(scene.f, pic), n);
    EXPECT_EQ(healed(scene.f, pic, 400), n);
    for (int y = 0; y < 400; ++y)
        for (int x = 800; x < 1200; ++x)
            ASSERT_EQ(pic.luma(x, y), 165);

    // From a separate source: the destination gets the source once and keeps the
    // repairs of every face, the same as in place.
    Picture dst(1200, 400, 0);
    DeblemishWorker second(scene.picture.image, scene.rects, &scene.outlines, scene.mask);
    ASSERT_EQ(deblemish(second.w, scene.picture.image, dst.image), FB_OK);
    EXPECT_EQ(dst.bytes, pic.bytes);
    EXPECT_EQ(scene.picture.bytes, ThreeFaces().picture.bytes); // the source is only read
}

// Allocation failures anywhere in the feature (points, masks, detection, repair):
// -201, nothing left allocated, and only the search rectangle may have changed.
TEST(FbDeblemish, OutOfMemoryAnywhereStopsCleanly)
{
    SyntheticFace f;
    const std::vector<fb_rect> rects{f.face};
    const std::vector<std::vector<fk_point>> outlines{outline16(f.points)};
    corefixture::CountingAllocator counter;
    Picture probe(f.image);
    int needed = 0;
    {
        DeblemishWorker worker(probe.image, rects, &outlines, f.mask, counter.handle());
        // Counted from here so that needed holds the allocations of the feature alone, the same
        // span that failAfter covers in the loop.
        const int before = counter.allocations();
        ASSERT_EQ(deblemish(worker.w, probe.image, probe.image), FB_OK);
        needed = counter.allocations() - before;
    }
    ASSERT_GT(needed, 10);
    // Samples about twenty failure points instead of all. With 100 allocations the step is 5 and n
    // runs 1, 6, 11 up to 96.
    const int step = std::max(1, needed / 20);
    for (int n = 1; n <= needed; n += step) {
        Picture pic(f.image);
        DeblemishWorker worker(pic.image, rects, &outlines, f.mask, counter.handle());
        const int live = counter.live();
        // Armed after the worker is built, so n counts allocations inside the call. It is switched
        // off again with 0 before the worker is destroyed and the next one created.
        counter.failAfter(n);
        EXPECT_EQ(deblemish(worker.w, pic.image, pic.image), FB_ERR_MEMORY) << n << " of " << needed;
        counter.failAfter(0);
        EXPECT_EQ(counter.live(), live) << n;
        for (int y = 0; y < 400; y += 3)
            for (int x = 0; x < 16; ++x)
                ASSERT_EQ(pic.luma(x, y), f.luma(x, y));
    }
}

} // namespace
