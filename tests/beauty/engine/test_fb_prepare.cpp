/*
 * Tests how a worker's face mask is built: its size, the fade beyond the chin, the reuse of a
 * finished mask and what remains after a failure. workerFor hands a picture and one face to a
 * worker, a region double paints a known plane in place of a real region analysis, and
 * fb_prepare_face turns that into the final mask. The fade tests compute the expected fade on a
 * copy of the painted plane, send it through the same blur and compare sample by sample. The
 * painter has to be set before the preparation, because later calls return the mask already built.
 */
#include "enginecorefixtures.h"
#include "fb_prepare.h"
#include "fb_worker.h"
#include "fra.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

using corefixture::CountingAllocator;
using corefixture::RegionDouble;
using corefixture::YuyvPicture;

namespace {

// Releases the worker through the engine's destroy call, so a test that ends early at an ASSERT
// still frees it.
struct WorkerDeleter
{
    void operator()(fb_worker *w) const { fb_worker_destroy(w); }
};
using Worker = std::unique_ptr<fb_worker, WorkerDeleter>;

// A worker holding one face as outline location hands it over.
Worker workerFor(const YuyvPicture &picture, const fb_rect &rect, int roll, const fk_outline *outline,
                 void *mem = nullptr)
{
    fb_worker *w = nullptr;
    EXPECT_EQ(fb_worker_create(mem, FB_WORKER_FLAG_REGIONS, &w), 0);
    // Without an outline the entry is still passed, with null points and a count of 0, so the
    // list's outline array itself is not null.
    const fb_face_outline entry{outline ? const_cast<fk_point *>(outline->points) : nullptr,
                                outline ? outline->count : 0};
    // The list points at locals and parameters of this function, so it is valid only until
    // workerFor returns.
    const fb_face_list list{&rect, &roll, &entry, 1, nullptr};
    EXPECT_EQ(fb_worker_set_faces(w, picture.desc(), &list), 0);
    return Worker(w);
}

fk_outline chinOutline(fk_point p75, fk_point p81, fk_point p9)
{
    fk_outline o;
    // All points but the three set below stay at (0, 0), while the count still claims a complete
    // outline.
    std::memset(&o, 0, sizeof(o));
    o.points[75] = p75;
    o.points[81] = p81;
    o.points[9] = p9;
    o.count = FK_OUTLINE_POINTS;
    return o;
}

// A hand-made mask plane: rectangles of 255 (x0, y0, x1, y1 inclusive).
struct Plane
{
    int width, height;
    // Rows follow each other without padding: in a plane 160 wide, (50, 25) is sample 25 * 160 +
    // 50 = 4050.
    std::vector<uint8_t> samples;
    Plane(int w, int h) : width(w), height(h), samples(size_t(w) * size_t(h), 0) {}
    uint8_t &at(int x, int y) { return samples[size_t(y) * width + x]; }
    // Nothing is clipped to the plane, so callers must keep both corners inside it.
    void fill(int x0, int y0, int x1, int y1, uint8_t v = 255)
    {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                at(x, y) = v;
    }
};

// The lambda holds its own copy of the plane, so the test may change or drop its plane afterwards.
// Rows are copied one by one because the target's pitch may be larger than its width.
RegionDouble::Painter painterOf(const Plane &plane)
{
    return [plane](uint8_t *data, int pitch, int width, int height, int) {
        ASSERT_EQ(width, plane.width);
        ASSERT_EQ(height, plane.height);
        for (int y = 0; y < height; ++y)
            std::memcpy(data + ptrdiff_t(y) * pitch, &plane.samples[size_t(y) * width], size_t(width));
    };
}

// The plane blurred as the preparation's last step does.
std::vector<uint8_t> blurred(const Plane &plane)
{
    fb_mask m{};
    EXPECT_EQ(fb_mask_alloc(nullptr, &m, plane.width, plane.height), 0);
    for (int y = 0; y < plane.height; ++y)
        std::memcpy(m.data + ptrdiff_t(y) * m.pitch, &plane.samples[size_t(y) * plane.width],
                    size_t(plane.width));
    m.right = plane.width;
    m.bottom = plane.height;
    // Source and target are the same mask. Using the engine's own blur for the expected values
    // means that a mismatch in expectMask points to the fade, not to a second blur written for the
    // tests.
    EXPECT_EQ(fb_mask_grow_blur(nullptr, &m, &m, 8), 0);
    std::vector<uint8_t> out = corefixture::maskSamples(m);
    fb_mask_free(nullptr, &m);
    return out;
}

// Comparing the sizes first lets the loop index both vectors. A failed ASSERT leaves only this
// helper; the calling test goes on.
void expectMask(const fb_worker &w, const std::vector<uint8_t> &expected)
{
    const std::vector<uint8_t> actual = corefixture::maskSamples(w.faceMask);
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
        ASSERT_EQ(int(actual[i]), int(expected[i]))
            << "first difference at (" << i % w.faceMask.width << ", " << i / w.faceMask.width << ")";
}

} // namespace

// The scale doubles until the mask fits. 640 x 480 at scale 2 would be 320 x 240 = 76,800 samples,
// so 4 is used; 4000 x 3000 at 16 would be 250 x 187 = 46,750, so it becomes 32. Mask sizes round
// down: 3003 / 32 is 93.
TEST(FbPrepareFace, MaskScaleKeepsAtMost32768Samples)
{
    RegionDouble regions;
    struct Case
    {
        int width, height, scale, maskWidth, maskHeight;
    };
    // 512 × 256 gives exactly 32,768 samples at scale 2, which is kept.
    for (const Case &c : {Case{640, 480, 4, 160, 120}, Case{320, 200, 2, 160, 100}, Case{512, 256, 2, 256, 128},
                          Case{4000, 3000, 32, 125, 93}, Case{4004, 3003, 32, 125, 93}}) {
        YuyvPicture picture(c.width, c.height);
        const fb_rect face{c.width / 4, c.height / 4, c.width / 2, c.height / 2};
        Worker w = workerFor(picture, face, 0, nullptr);
        fb_image_desc out;
        // Filled with a pattern so that a field the call leaves unwritten cannot pass for a 0.
        std::memset(&out, 0xCC, sizeof(out));
        ASSERT_EQ(fb_prepare_face(w.get(), nullptr, picture.desc(), &out), 0) << c.width << " x " << c.height;
        EXPECT_EQ(w->maskScale, c.scale) << c.width << " x " << c.height;
        EXPECT_EQ(out.width, c.maskWidth);
        EXPECT_EQ(out.height, c.maskHeight);
        EXPECT_EQ(out.code, 0u);
        EXPECT_EQ(out.pitch[0], w->faceMask.pitch);
        // The descriptor points into the worker's own mask and is no copy, so it is of use only
        // while the worker keeps that mask.
        EXPECT_EQ(out.data, w->faceMask.data);
        EXPECT_EQ(regions.calls().back().maskWidth, c.maskWidth);
    }
}

TEST(FbPrepareFace, LaterCallsReturnTheSameMaskWithoutWork)
{
    RegionDouble regions;
    YuyvPicture picture(640, 480), other(320, 200);
    Worker w = workerFor(picture, fb_rect{200, 100, 360, 300}, 0, nullptr);
    ASSERT_EQ(fb_prepare_face(w.get(), nullptr, picture.desc(), nullptr), 0);
    const uint8_t *data = w->faceMask.data;
    const std::vector<uint8_t> samples = corefixture::maskSamples(w->faceMask);
    int user = 0;
    fb_image_desc out{};
    // The mask exists already, so the other picture is ignored, but the user pointer is still
    // stored. The next call passes a null user, and the check at the end shows that null does not
    // replace the stored one.
    EXPECT_EQ(fb_prepare_face(w.get(), &user, other.desc(), &out), 0);
    EXPECT_EQ(fb_prepare_face(w.get(), nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(regions.calls().size(), 1u);
    EXPECT_EQ(w->faceMask.data, data);
    EXPECT_EQ(out.data, data);
    EXPECT_EQ(out.width, 160);
    EXPECT_EQ(corefixture::maskSamples(w->faceMask), samples);
    EXPECT_EQ(w->user, &user);

    // Handing the face over again drops the mask: the next call builds it anew.
    const fb_rect rect{200, 100, 360, 300};
    const int32_t roll = 0;
    const fb_face_list list{&rect, &roll, nullptr, 1, nullptr};
    ASSERT_EQ(fb_worker_set_faces(w.get(), picture.desc(), &list), 0);
    EXPECT_EQ(w->faceMask.data, nullptr);
    // No image is needed here: the picture handed over with the face is enough.
    EXPECT_EQ(fb_prepare_face(w.get(), nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(regions.calls().size(), 2u);
}

// Upright face: face rows 25 to 74, the neck below the chin line (row 75) to row 94.
// A blob below, not connected to the face, keeps its values.
TEST(FbPrepareFace, UprightFaceFadesLinearlyBelowTheChin)
{
    RegionDouble regions;
    YuyvPicture picture(640, 480);
    Plane plane(160, 120);
    plane.fill(50, 25, 109, 74);
    plane.fill(60, 75, 79, 94);
    plane.fill(100, 100, 105, 110);
    regions.setPainter(painterOf(plane));
    // At scale 4 the chin point (280, 300) lands on row 75, where the neck begins.
    const fk_outline outline = chinOutline({240, 260}, {320, 260}, {280, 300});
    Worker w = workerFor(picture, fb_rect{200, 100, 440, 300}, 0, &outline);
    ASSERT_EQ(fb_prepare_face(w.get(), nullptr, picture.desc(), nullptr), 0);

    Plane expected = plane;
    // Integer division over the neck's 20 rows: row 75 gives 256, capped to 255, row 76 gives 256
    // - 12 = 244 and row 94 gives 256 - 243 = 13.
    for (int y = 75; y <= 94; ++y)
        for (int x = 60; x <= 79; ++x)
            expected.at(x, y) = uint8_t(std::min(255, 256 - (y - 75) * 256 / 20));
    EXPECT_EQ(expected.at(60, 76), 244);
    EXPECT_EQ(expected.at(60, 94), 13);
    expectMask(*w, blurred(expected));
}

// Turned by 90 degrees (chin on the right): the fade runs along the columns.
TEST(FbPrepareFace, TurnedFaceFadesAlongColumns)
{
    RegionDouble regions;
    YuyvPicture picture(640, 480);
    Plane plane(160, 120);
    plane.fill(25, 40, 74, 99);
    plane.fill(75, 60, 94, 79);
    regions.setPainter(painterOf(plane));
    // The upright test's chin points turned, (x, y) becoming (y, 560 - x): (280, 300) is now (300,
    // 280), which puts the chin line on column 75.
    const fk_outline outline = chinOutline({260, 320}, {260, 240}, {300, 280});
    Worker w = workerFor(picture, fb_rect{100, 160, 300, 400}, 90, &outline);
    ASSERT_EQ(fb_prepare_face(w.get(), nullptr, picture.desc(), nullptr), 0);

    Plane expected = plane;
    for (int x = 75; x <= 94; ++x)
        for (int y = 60; y <= 79; ++y)
            expected.at(x, y) = uint8_t(std::min(255, 256 - (x - 75) * 256 / 20));
    expectMask(*w, blurred(expected));
}

// Without outline the chin side is the rectangle's bottom edge for roll 0.
TEST(FbPrepareFace, FaceWithoutOutlineFadesFromItsRectangle)
{
    RegionDouble regions;
    YuyvPicture picture(640, 480);
    Plane plane(160, 120);
    plane.fill(50, 25, 89, 74);
    plane.fill(62, 75, 77, 89);
    regions.setPainter(painterOf(plane));
    Worker w = workerFor(picture, fb_rect{200, 100, 360, 300}, 0, nullptr);
    ASSERT_EQ(fb_prepare_face(w.get(), nullptr, picture.desc(), nullptr), 0);
    const corefixture::BuildCall &call = regions.calls().at(0);
    // The array must be there even though its only entry is empty; the ASSERT protects the two
    // lookups below.
    ASSERT_TRUE(call.hasOutlines);
    EXPECT_EQ(call.outlineCounts[0], 0);
    EXPECT_TRUE(call.outlinePointsNull[0]);

    Plane expected = plane;
    // The rectangle's bottom, 300, is row 75 at scale 4. With 15 rows, row 76 gets 256 - 17 = 239
    // and row 89 gets 256 - 238 = 18.
    for (int y = 75; y <= 89; ++y)
        for (int x = 62; x <= 77; ++x)
            expected.at(x, y) = uint8_t(std::min(255, 256 - (y - 75) * 256 / 15));
    expectMask(*w, blurred(expected));
}

// A face block with an arm on each side, without outline: the roll angle picks the
// rectangle's side that holds the chin (45 to 134 right, 135 to 224 top, 225 to 314
// left, else bottom), and only the arm there fades, linearly from the chin line. An arm
// running up to row 0 ends the walk there, and its row 0 drops to 0.
TEST(FbPrepareFace, FaceWithoutOutlineFadesOnTheSideItsRollGives)
{
    struct Arm
    {
        int x0, y0, x1, y1; // inclusive, mask cells
        bool rows;          // fades along rows (else columns)
        int from, len;
    };
    // The bottom and right chin lines, row 75 and column 90, are the first cells of their arms, so
    // 15 cells make 15 steps. The top and left lines, row 25 and column 50, still belong to the
    // face: those arms start one step further on and need a length of 16. Row 24 of the top arm
    // gets 256 - 16 = 240, row 10 gets 16. The arm reaching the edge has 25 steps, so row 0 gets
    // 256 - 256 = 0.
    const Arm bottom{62, 75, 77, 89, true, 75, 15}, right{90, 42, 104, 57, false, 90, 15},
        top{62, 10, 77, 24, true, 25, 16}, left{35, 42, 49, 57, false, 50, 16}, topToEdge{62, 0, 77, 24, true, 25, 25};
    struct Case
    {
        int roll;
        const Arm *faded;
        bool toEdge;
    };
    // The angles lie on both sides of each limit, such as 44 and 45, so a limit moved by one
    // degree fails.
    const Case cases[] = {{0, &bottom, false},    {44, &bottom, false},  {45, &right, false}, {134, &right, false},
                          {135, &top, false},     {224, &top, false},    {225, &left, false}, {314, &left, false},
                          {315, &bottom, false},  {180, &topToEdge, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.roll);
        RegionDouble regions;
        YuyvPicture picture(640, 480);
        Plane plane(160, 120);
        plane.fill(50, 25, 89, 74);
        // Four arms are painted in each case, so a fade on the wrong side, or on more than one,
        // shows up.
        for (const Arm *a : {&bottom, &right, c.toEdge ? &topToEdge : &top, &left})
            plane.fill(a->x0, a->y0, a->x1, a->y1);
        regions.setPainter(painterOf(plane));
        Worker w = workerFor(picture, fb_rect{200, 100, 360, 300}, c.roll, nullptr);
        ASSERT_EQ(fb_prepare_face(w.get(), nullptr, picture.desc(), nullptr), 0);
        Plane expected = plane;
        const Arm &a = *c.faded;
        for (int y = a.y0; y <= a.y1; ++y)
            for (int x = a.x0; x <= a.x1; ++x)
                expected.at(x, y) = uint8_t(std::min(255, 256 - std::abs((a.rows ? y : x) - a.from) * 256 / a.len));
        expectMask(*w, blurred(expected));
    }
}

// (W - 1) / s equals the mask width here (4003 / 32 = 125): the chin points stay in
// the mask.
TEST(FbPrepareFace, FacesAtTheRightAndBottomEdge)
{
    RegionDouble regions;
    YuyvPicture picture(4004, 3003);
    const fb_rect rect{3604, 2603, 4004, 3003};
    // Two points lie outside the picture, at x 4100 and at y 3200. The height is as tight as the
    // width: 3002 / 32 is 93, which is also the number of mask rows.
    const fk_outline outline = chinOutline({3700, 2950}, {4100, 2950}, {3950, 3200});
    for (int roll : {0, 90, 180, 270}) {
        Worker with = workerFor(picture, rect, roll, &outline);
        EXPECT_EQ(fb_prepare_face(with.get(), nullptr, nullptr, nullptr), 0) << roll;
        Worker without = workerFor(picture, rect, roll, nullptr);
        EXPECT_EQ(fb_prepare_face(without.get(), nullptr, nullptr, nullptr), 0) << roll;
        EXPECT_EQ(without->faceMask.width, 125);
    }
}

TEST(FbPrepareFace, FailuresLeaveNoMask)
{
    RegionDouble regions;
    YuyvPicture picture(640, 480);
    EXPECT_EQ(fb_prepare_face(nullptr, nullptr, picture.desc(), nullptr), FB_ERR_NULL);

    fb_worker *bare = nullptr;
    ASSERT_EQ(fb_worker_create(nullptr, 0, &bare), 0);
    Worker idle(bare);
    EXPECT_EQ(fb_prepare_face(idle.get(), nullptr, picture.desc(), nullptr), FB_ERR_NO_FACE);
    idle->flags = FB_WORKER_FLAG_REGIONS; // with a region mode the library decides
    EXPECT_EQ(fb_prepare_face(idle.get(), nullptr, picture.desc(), nullptr), FRA_E_NO_FACES);
    EXPECT_EQ(idle->faceMask.data, nullptr);

    Worker w = workerFor(picture, fb_rect{200, 100, 360, 300}, 0, nullptr);
    regions.setCreateStatus(FRA_E_NOMEM);
    EXPECT_EQ(fb_prepare_face(w.get(), nullptr, nullptr, nullptr), FRA_E_NOMEM);
    EXPECT_EQ(w->faceMask.data, nullptr);
    regions.setCreateStatus(0);
    // A failure is not remembered: once the library works again, the same worker builds its mask.
    EXPECT_EQ(fb_prepare_face(w.get(), nullptr, nullptr, nullptr), 0);
    EXPECT_NE(w->faceMask.data, nullptr);
}

TEST(FbPrepareFace, AllocationFailuresLeaveNoMaskAndNoLeak)
{
    RegionDouble regions;
    YuyvPicture picture(640, 480);
    const fb_rect rect{200, 100, 360, 300};
    const fk_outline outline = chinOutline({240, 260}, {320, 260}, {280, 300});
    // Declared before the workers, so it is destroyed after them; they release their memory
    // through it.
    CountingAllocator counting;
    Worker w = workerFor(picture, rect, 0, &outline, counting.handle());
    // Counted from after the face is handed over, so needed covers the preparation alone. The loop
    // then makes each of these allocations fail in turn.
    const int start = counting.allocations();
    ASSERT_EQ(fb_prepare_face(w.get(), nullptr, nullptr, nullptr), 0);
    const int needed = counting.allocations() - start;
    ASSERT_GE(needed, 3);
    for (int n = 1; n <= needed; ++n) {
        Worker fresh = workerFor(picture, rect, 0, &outline, counting.handle());
        const int live = counting.live();
        counting.failAfter(n);
        EXPECT_NE(fb_prepare_face(fresh.get(), nullptr, nullptr, nullptr), 0) << "allocation " << n;
        EXPECT_EQ(fresh->faceMask.data, nullptr) << "allocation " << n;
        // Only the region buffer may stay behind (the worker releases it later).
        EXPECT_LE(counting.live(), live + 1) << "allocation " << n;
        counting.failAfter(0);
        EXPECT_EQ(fb_prepare_face(fresh.get(), nullptr, nullptr, nullptr), 0) << "allocation " << n;
    }
    // The fresh workers ended with their loop passes, so this is the last one holding memory.
    w.reset();
    EXPECT_EQ(counting.live(), 0) << "the workers released everything";
    EXPECT_EQ(counting.foreignReleases(), 0);
}

TEST(FbPrepareFace, LowerFaceRectangles)
{
    struct Case
    {
        void (*fn)(int, int, int32_t *);
        std::array<int32_t, 4> expected;
    };
    // Each function gives one half of the central box as left, top, right, bottom, rounded down.
    // For 101 x 103 the box runs from 101 / 4 = 25 to 303 / 4 = 75 across and from 103 / 4 = 25 to
    // 309 / 4 = 77 down, cut at 50 or 51.
    const Case cases[] = {
        {fb_subrect_lower, {25, 51, 75, 77}},
        {fb_subrect_right, {50, 25, 75, 77}},
        {fb_subrect_upper, {25, 25, 75, 51}},
        {fb_subrect_left, {25, 25, 50, 77}},
    };
    for (const Case &c : cases) {
        std::array<int32_t, 4> out{};
        c.fn(101, 103, out.data());
        EXPECT_EQ(out, c.expected);
    }
}
