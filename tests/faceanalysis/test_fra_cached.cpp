// The building blocks of the cached build: pastes, blends and the strip scaler, trimaps by
// edge bands, slot resets, the refinement's and the face loop's checks, the job
// wrapper and the whole-image skin map.
#include "fra.h"
#include "fra_cached.h"
#include "fra_context.h"
#include "fra_owners.h"
#include "fra_refine.h"
#include "fra_shapes.h"
#include "fra_skingrow.h"
#include "fra_skinmap.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using fratest::Context;

// Checks the cached build's building blocks one at a time, without running a whole mask build. The
// small wrappers own their buffers and free them on destruction, so a test only fills pixels,
// calls the library and compares the result with values worked out by hand. Buffers are often
// prefilled with a marker so that a pixel left alone can be told from one that was written. Parts
// that depend on kept state use a Context, and there the order of calls matters, because later
// checks rely on what earlier calls left behind.
struct GreyImage
{
    fra_image *img;
    GreyImage(int w, int h) : img(fra_image_create(nullptr, w, h, 8, 1)) {}
    ~GreyImage() { fra_image_free(nullptr, &img); }
    // Rows are addressed through the pitch, which may be wider than the image.
    uint8_t &at(int x, int y) { return img->data[size_t(y) * img->pitch + x]; }
};

struct Mask
{
    fra_mask m{};
    Mask(int w, int h, int value = 0)
    {
        // A fatal ASSERT cannot be used in a constructor, because it returns from the function;
        // hence EXPECT.
        EXPECT_EQ(fra_mask_create(nullptr, &m, w, h), 0);
        fra_mask_fill(&m, value);
    }
    ~Mask() { fra_mask_free(nullptr, &m); }
    uint8_t &at(int x, int y) { return m.data[size_t(y) * m.pitch + x]; }
};

// A uniform YUYV image.
struct FlatYuyv
{
    std::vector<uint8_t> px;
    // Points into px, so it is only valid while this object lives.
    fra_input in{};
    FlatYuyv(int w, int h, uint8_t y, uint8_t u, uint8_t v)
    {
        // Two pixels share four bytes, and an odd width rounds up to a whole pair: 5 pixels take
        // 12 bytes.
        const int pitch = 4 * ((w + 1) / 2);
        px.resize(size_t(pitch) * h);
        for (size_t i = 0; i < px.size(); i += 4) {
            px[i] = px[i + 2] = y;
            px[i + 1] = u;
            px[i + 3] = v;
        }
        in = fra_input{FRA_FORMAT_YUYV, w, h, {px.data(), nullptr, nullptr, nullptr}, {pitch, 0, 0, 0}};
    }
};

} // namespace

TEST(FraCachedParts, PasteWithEightFractionalBits)
{
    // Work 4 x 2 over plane columns 1..8: q = trunc(256 / (8 / 4)) = 128, so the
    // columns read 0, 1, 1, 2, 2, 3, 3 and then run out; rows 0, 1, 1, then out.
    GreyImage work(4, 2);
    for (int x = 0; x < 4; ++x) {
        work.at(x, 0) = uint8_t(10 * (x + 1));
        work.at(x, 1) = uint8_t(50 + 10 * x);
    }
    // Columns 0 and 9 lie outside the pasted area and must stay 0.
    Mask plane(10, 4);
    plane.at(2, 0) = 25; // the larger value stays
    // Right and bottom are exclusive, so the area is 8 x 4.
    const fra_rect area{1, 0, 9, 4};
    ASSERT_EQ(fra_mask_paste_max8(work.img, &area, &plane.m), 0);
    // Column i of the area reads source column (128 i + 128) >> 8. Plane column 2 (i = 1) gets
    // source column 1, value 20, which loses to the 25 already there; plane column 8 (i = 7) would
    // need source column 4 and is skipped.
    const uint8_t row0[10] = {0, 10, 25, 20, 30, 30, 40, 40, 0, 0};
    const uint8_t row1[10] = {0, 50, 60, 60, 70, 70, 80, 80, 0, 0};
    EXPECT_EQ(0, std::memcmp(&plane.at(0, 0), row0, 10));
    EXPECT_EQ(0, std::memcmp(&plane.at(0, 1), row1, 10));
    EXPECT_EQ(0, std::memcmp(&plane.at(0, 2), row1, 10));
    for (int x = 0; x < 10; ++x)
        EXPECT_EQ(plane.at(x, 3), 0);
    EXPECT_EQ(fra_mask_paste_max8(nullptr, &area, &plane.m), FRA_E_NULL);
    // An area without width is a successful no-op, not an error.
    const fra_rect empty{5, 0, 5, 4};
    EXPECT_EQ(fra_mask_paste_max8(work.img, &empty, &plane.m), 0);
}

TEST(FraCachedParts, BlendAndStripScale)
{
    Mask cur(4, 1), prev(4, 1);
    const uint8_t c[4] = {100, 0, 255, 200}, p[4] = {0, 100, 255, 40};
    std::memcpy(cur.m.data, c, 4);
    std::memcpy(prev.m.data, p, 4);
    fra_mask_blend_prev(prev.m.data, &cur.m);
    // Each result is (3 x smaller + larger) >> 2, whichever plane holds the smaller value: 200 and
    // 40 give (120 + 200) >> 2 = 80.
    const uint8_t want[4] = {25, 25, 255, 80};
    EXPECT_EQ(0, std::memcmp(cur.m.data, want, 4));
    // The result also goes back into the previous plane, ready for the next blend.
    EXPECT_EQ(0, std::memcmp(prev.m.data, want, 4));

    // Source 8 x 6 into 4 x 4: k = 512 from the widths, used for the rows too, so
    // rows read 0, 2, 4 and 6 (the last beyond the source's last row: untouched).
    Mask src(8, 6);
    // Values run from 1 to 58 without repeats, so a wrong sample shows, and none equals the 0x77
    // marker (119).
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            src.at(x, y) = uint8_t(10 * y + x + 1);
    Mask dst(4, 4, 0x77);
    // The strips cover rows 0-1 and 2-3 of one destination. The status starts at -1 so that a
    // stored 0 is visible.
    fra_strip strips[2] = {{&src.m, &dst.m, 0, 2, -1}, {&src.m, &dst.m, 2, 4, -1}};
    fra_mask_strip_scale(&strips[0]);
    fra_mask_strip_scale(&strips[1]);
    EXPECT_EQ(strips[0].status, 0);
    EXPECT_EQ(strips[1].status, 0);
    // Rows are counted from the top of the destination, not of the strip: row 2, the second
    // strip's first, reads source row 4.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(dst.at(x, y), src.at(2 * x, 2 * y)) << x << "," << y;
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(dst.at(x, 3), 0x77);
    // At one to one the last source row and column are never read.
    Mask same(8, 6, 0x77);
    fra_strip whole{&src.m, &same.m, 0, 6, -1};
    fra_mask_strip_scale(&whole);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(same.at(x, y), x == 7 || y == 5 ? 0x77 : src.at(x, y)) << x << "," << y;
    // 10 x 7 into 4 x 3: k = 640, samples (640 i + 128) >> 8 = 0, 3, 5, 8 (rounded,
    // not 0, 2, 5, 7).
    Mask wide(10, 7);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 10; ++x)
            wide.at(x, y) = uint8_t(10 * y + x + 1);
    Mask small(4, 3, 0x77);
    fra_strip all{&wide.m, &small.m, 0, 3, -1};
    fra_mask_strip_scale(&all);
    // Serves both axes. With a ratio of their own the rows would use 7 x 256 / 3 = 597, and row 1
    // would read (597 + 128) >> 8 = 2; the expected 3 pins the width's ratio.
    const int at[4] = {0, 3, 5, 8};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(small.at(x, y), wide.at(at[x], at[y])) << x << "," << y;
}

TEST(FraCachedParts, EdgeBands)
{
    // A 5 x 5 block in 11 x 11, one pixel on the left edge and one on the top edge,
    // band 1: the block's border and the pixels beside it become 128, its centre
    // stays 255; edge pixels mark themselves and one pixel inwards.
    GreyImage m(11, 11);
    // The border runs along rows and columns 3 and 7, so a band of 1 covers 2-4 and 6-8 and leaves
    // only (5, 5) at 255.
    for (int y = 3; y <= 7; ++y)
        for (int x = 3; x <= 7; ++x)
            m.at(x, y) = 255;
    m.at(0, 1) = 255;
    m.at(9, 0) = 255;
    ASSERT_EQ(fra_mask_edge_band(nullptr, m.img, 1), 0);
    struct Px
    {
        // The band spreads along rows and columns but not diagonally: (2, 5) beside the border is
        // marked, while (2, 2), diagonal to the block's corner, stays 0.
        int x, y, v;
    } want[] = {{5, 5, 255}, {4, 4, 128}, {3, 3, 128}, {4, 5, 128}, {2, 5, 128}, {8, 5, 128}, {5, 2, 128},
                {2, 2, 0},   {1, 5, 0},   {0, 1, 128}, {1, 1, 128}, {2, 1, 0},   {9, 0, 128}, {9, 1, 128},
                {9, 2, 0}};
    for (const Px &p : want)
        EXPECT_EQ(m.at(p.x, p.y), p.v) << p.x << "," << p.y;

    struct Case
    {
        // These pin the band's upper limit against the width: 4 passes at width 5 but not at 4,
        // and 8 passes at width 9 where 9 does not.
        int w, h, b, status;
    } cases[] = {{5, 5, 4, 0}, {4, 9, 4, FRA_E_ARG}, {9, 11, 9, FRA_E_ARG}, {9, 11, 8, 0}, {9, 9, -1, FRA_E_ARG}};
    for (const Case &c : cases) {
        GreyImage img(c.w, c.h);
        EXPECT_EQ(fra_mask_edge_band(nullptr, img.img, c.b), c.status) << c.w << "x" << c.h << " " << c.b;
        // The fixed-band variant must agree with the general one, which can only be compared at a
        // band of 4.
        if (c.b == 4)
            EXPECT_EQ(fra_mask_edge_band4(nullptr, img.img), c.status) << c.w << "x" << c.h;
    }
    EXPECT_EQ(fra_mask_edge_band4(nullptr, nullptr), FRA_E_NULL);
}

TEST(FraCachedParts, SlotAndStateReset)
{
    Context c;
    fra_context *ctx = c.ctx;
    // The first and the last valid slot, so that an index error at either end shows.
    for (int i : {0, 19}) {
        ctx->tracked[i] = 1;
        // The bins are set before the allocation, since fra_hist_alloc is given no size of its
        // own.
        ctx->keptFg[i].bins[0] = ctx->keptFg[i].bins[1] = ctx->keptFg[i].bins[2] = 4;
        ASSERT_EQ(fra_hist_alloc(nullptr, &ctx->keptFg[i]), 0);
        ctx->keptFg[i].total = 9;
        // This histogram has a total but no cells, so the reset must also cope with a half-filled
        // one.
        ctx->keptBg[i].total = 7;
        ctx->keptRect[i] = static_cast<fra_rect *>(std::calloc(1, sizeof(fra_rect)));
        ASSERT_EQ(fra_mask_create(nullptr, &ctx->faceMask[i], 8, 8), 0);
    }
    // Only slot 19 is reset here; slot 0 stays filled for the full reset further down.
    ASSERT_EQ(fra_slot_reset(ctx, 19), 0);
    EXPECT_EQ(ctx->tracked[19], 0);
    EXPECT_EQ(ctx->keptFg[19].cells, nullptr);
    EXPECT_EQ(ctx->keptFg[19].total + ctx->keptBg[19].total, 0);
    EXPECT_EQ(ctx->keptRect[19], nullptr);
    EXPECT_NE(ctx->faceMask[19].data, nullptr) << "a slot reset keeps the per-face mask";
    EXPECT_EQ(fra_slot_reset(ctx, 20), FRA_E_FACE_SLOTS);
    EXPECT_EQ(fra_slot_reset(ctx, -1), FRA_E_FACE_SLOTS);
    EXPECT_EQ(fra_slot_reset(nullptr, 0), FRA_E_NULL);

    ASSERT_EQ(fra_mask_create(nullptr, &ctx->combined, 8, 8), 0);
    ASSERT_EQ(fra_mask_create(nullptr, &ctx->previous, 8, 8), 0);
    ctx->accepted = 1;
    // Unlike a slot reset, this also drops the per-face masks, including the one slot 19 still
    // holds.
    fra_state_reset(ctx);
    for (int i = 0; i < FRA_SLOTS; ++i) {
        EXPECT_EQ(ctx->tracked[i], 0);
        EXPECT_EQ(ctx->keptRect[i], nullptr);
        EXPECT_EQ(ctx->faceMask[i].data, nullptr);
    }
    EXPECT_EQ(ctx->combined.data, nullptr);
    EXPECT_EQ(ctx->previous.data, nullptr);
    EXPECT_EQ(ctx->accepted, 0);
    fra_state_reset(nullptr);
}

TEST(FraCachedParts, RefineAndFaceLoopChecks)
{
    FlatYuyv work(40, 60, 150, 110, 150);
    GreyImage prior(40, 60), out(40, 60);
    fra_face_rec face{10, 10, 30, 40, 0, 0, nullptr};
    fra_hist fg{{32, 32, 32}, 0, nullptr}, bg{{32, 32, 32}, 0, nullptr};
    ASSERT_EQ(fra_hist_alloc(nullptr, &fg), 0);
    ASSERT_EQ(fra_hist_alloc(nullptr, &bg), 0);
    fra_hist small{{16, 16, 16}, 0, nullptr};
    ASSERT_EQ(fra_hist_alloc(nullptr, &small), 0);
    // noCells does have cells, but its background has 16 bins per channel against the foreground's
    // 32; empty lacks its foreground histogram.
    const fra_kept_hists kept{&fg, &bg}, noCells{&fg, &small}, empty{nullptr, &bg};
    fra_face_rec pointless = face;
    // Claims 16 outline points while the point pointer stays null.
    pointless.count = 16;
    fra_input bgr = work.in;
    bgr.format = 34;
    struct Case
    {
        const char *what;
        const fra_input *work;
        const fra_face_rec *face;
        const fra_kept_hists *kept;
        fra_image *out;
        int status;
    } cases[] = {
        {"null work", nullptr, &face, &kept, out.img, FRA_E_NULL},
        {"null kept", &work.in, &face, nullptr, out.img, FRA_E_NULL},
        {"null output", &work.in, &face, &kept, nullptr, FRA_E_NULL},
        {"kept of other bins", &work.in, &face, &noCells, out.img, FRA_E_NULL},
        {"kept without histograms", &work.in, &face, &empty, out.img, FRA_E_NULL},
        {"outline count without points", &work.in, &pointless, &kept, out.img, FRA_E_ARG},
        {"format without bins", &bgr, &face, &kept, out.img, FRA_E_ARG},
    };
    // The output is refilled with 77 for each case, so zeros left by an earlier case cannot pass
    // for this one's clearing.
    for (const Case &c : cases) {
        if (c.out)
            std::memset(c.out->data, 77, size_t(c.out->pitch) * c.out->height);
        EXPECT_EQ(fra_face_region_refine(nullptr, c.work, c.face, prior.img, c.kept, c.out), c.status) << c.what;
        // With every argument given, the output is cleared before anything else is checked.
        for (int y = 0; c.work && c.kept && c.out && y < 60; ++y)
            for (int x = 0; x < 40; ++x)
                ASSERT_EQ(out.at(x, y), 0) << c.what << " at " << x << ", " << y;
    }
    EXPECT_EQ(fra_refine_bins(FRA_FORMAT_BGR24), 16);
    EXPECT_EQ(fra_refine_bins(FRA_FORMAT_YCBCR24), 32);
    EXPECT_EQ(fra_refine_bins(FRA_FORMAT_YUYV), 32);
    fra_hist_free(nullptr, &fg);
    fra_hist_free(nullptr, &bg);
    fra_hist_free(nullptr, &small);

    // The face loop: a null per-face mask, and the job wrapper's stored status.
    Context c;
    fra_rect rect{10, 10, 30, 40};
    int32_t roll = 0;
    // The list keeps a pointer to rect, so assigning to rect later changes the face the list
    // describes.
    const fra_face_list list{&rect, &roll, nullptr, 1};
    fra_mask *none[1] = {nullptr};
    EXPECT_EQ(fra_faces_build_cached(nullptr, c.ctx, &list, &work.in, 0, 0, none), FRA_E_NULL);
    // The status starts at 1, which none of the expected results equals. The missing face list
    // gives FRA_E_ARG.
    fra_build_job job{nullptr, c.ctx, nullptr, &work.in, 0, 0, none, 1};
    fra_build_job_run(&job);
    EXPECT_EQ(job.status, FRA_E_ARG);
    fra_input flat = work.in;
    // The mask pointer is still null here, yet FRA_E_ARG is expected rather than FRA_E_NULL: the
    // height is checked before the masks.
    flat.height = 0;
    job = fra_build_job{nullptr, c.ctx, &list, &flat, 0, 0, none, 1};
    fra_build_job_run(&job);
    EXPECT_EQ(job.status, FRA_E_ARG);
    // A real mask lets the call get as far as the face's size. 40 x 60 scaled to 360 columns gives
    // 540 rows.
    Mask faceMask(360, 540);
    fra_mask *masks[1] = {&faceMask.m};
    rect = fra_rect{10, 10, 10, 40}; // width 0
    job = fra_build_job{nullptr, c.ctx, &list, &work.in, 0, 0, masks, 1};
    fra_build_job_run(&job);
    EXPECT_EQ(job.status, FRA_E_FACE_SIZE);
}

TEST(FraSkinMap, PlaneChecksAndAllocation)
{
    FlatYuyv img(400, 300, 128, 108, 150);
    std::vector<uint8_t> px(200 * 150 + 64);
    struct Case
    {
        const char *what;
        // The image is 400 x 300. 133 x 100 fits because both whole quotients are 3, while 100 x
        // 80 gives 4 across and 3 down. A row of 133 needs a pitch of 136, the next multiple of 4.
        int w, h, pitch, status;
    } cases[] = {
        {"pitch of the width rounded up", 100, 75, 100, 0},
        {"odd width, rounded pitch", 133, 100, 136, 0},
        {"pitch wider than rounded", 100, 75, 104, FRA_E_MASK_SIZE},
        {"pitch of an odd width", 133, 100, 133, FRA_E_MASK_SIZE},
        {"other proportions", 100, 80, 100, FRA_E_MASK_SIZE},
        {"width 0", 0, 75, 0, FRA_E_MASK_SIZE},
    };
    for (const Case &c : cases) {
        fra_mask m{px.data(), c.pitch, c.w, c.h, 0, 0, 0, 0};
        EXPECT_EQ(fra_skin_map(nullptr, &img.in, &m), c.status) << c.what;
    }
    // Allocated: the smallest f >= 2 that brings the area to at most 262,144.
    struct Size
    {
        // 1200 x 900 halved is 270,000 pixels, still too many, so it takes f = 3. 60 x 40 would
        // fit unreduced but is halved all the same.
        int W, H, w, h;
    } sizes[] = {{1000, 1000, 500, 500}, {1200, 900, 400, 300}, {60, 40, 30, 20}};
    for (const Size &s : sizes) {
        FlatYuyv big(s.W, s.H, 128, 108, 150);
        // A mask without pixels asks the function to allocate them; the caller then frees them.
        fra_mask m{};
        ASSERT_EQ(fra_skin_map(nullptr, &big.in, &m), 0) << s.W;
        EXPECT_EQ(m.width, s.w);
        EXPECT_EQ(m.height, s.h);
        EXPECT_EQ(m.pitch, (s.w + 3) / 4 * 4);
        fra_mask_free(nullptr, &m);
    }
    fra_input bgr = img.in;
    bgr.format = FRA_FORMAT_BGR24;
    fra_mask m{};
    EXPECT_EQ(fra_skin_map(nullptr, &bgr, &m), FRA_E_FORMAT);
    EXPECT_EQ(fra_skin_map(nullptr, nullptr, &m), FRA_E_NULL);
    EXPECT_EQ(m.data, nullptr);
}

TEST(FraSkinMap, TableLookupAndCachedBlend)
{
    // Two colours of the table's middle slice with graded values.
    int first = -1, second = -1;
    // Indices in this range have 8 as their luma part. Values near 0 and 255 are passed over, and
    // the second must exceed the first by more than 20, so a blend of the two differs clearly from
    // either.
    for (int i = 8 * 16384; i < 9 * 16384 && second < 0; ++i) {
        const int v = fra_skin_table[i];
        if (v > 20 && v < 235) {
            if (first < 0)
                first = i;
            else if (fra_skin_table[i] > fra_skin_table[first] + 20)
                second = i;
        }
    }
    ASSERT_GE(second, 0);
    // Inverts the table index: 4 bits of luma, then 7 each of U and V. Index 8 x 16384 + 64 x 128
    // + 65 gives (133, 128, 131). The extra low bits in luma and V must not affect the lookup.
    const auto colour = [](int i, uint8_t *yuv) {
        yuv[0] = uint8_t(((i >> 14) << 4) | 5);
        yuv[1] = uint8_t(((i >> 7) & 127) << 1);
        yuv[2] = uint8_t((i & 127) << 1 | 1);
    };
    uint8_t a[3], b[3];
    colour(first, a);
    colour(second, b);
    const int va = fra_skin_table[first], vb = fra_skin_table[second];

    // An NV12 image of colour a in its left half and b in its right half.
    std::vector<uint8_t> luma(64 * 32), chroma(64 * 16);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            luma[size_t(y) * 64 + x] = x < 32 ? a[0] : b[0];
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x) {
            // Chroma is interleaved U, V at half resolution, so its column 16 is luma column 32
            // and both planes change colour at the same place.
            chroma[size_t(y) * 64 + 2 * x] = x < 16 ? a[1] : b[1];
            chroma[size_t(y) * 64 + 2 * x + 1] = x < 16 ? a[2] : b[2];
        }
    const fra_input nv12{FRA_FORMAT_NV12, 64, 32, {luma.data(), chroma.data(), nullptr, nullptr}, {64, 64, 0, 0}};
    Mask plane(32, 16, 0x77);
    ASSERT_EQ(fra_skin_map(nullptr, &nv12, &plane.m), 0);
    // Each plane pixel stands for 2 x 2 image pixels of one colour, so the table values must
    // appear exactly, even at the seam.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x)
            ASSERT_EQ(plane.at(x, y), x < 16 ? va : vb) << x << "," << y;

    // Cached: the first map is kept, the next one is blended with it.
    Context c;
    // These images are as large as the plane: a caller's plane may be unreduced, unlike an
    // allocated one.
    FlatYuyv ia(32, 16, a[0], a[1], a[2]), ib(32, 16, b[0], b[1], b[2]);
    Mask p(32, 16);
    ASSERT_EQ(fra_skin_map_cached(c.ctx, &ia.in, &p.m), 0);
    EXPECT_EQ(p.at(5, 5), va);
    ASSERT_EQ(fra_skin_map_cached(c.ctx, &ib.in, &p.m), 0);
    const int lo = va < vb ? va : vb, hi = va < vb ? vb : va;
    EXPECT_EQ(p.at(5, 5), (3 * lo + hi) >> 2);
    // The context keeps the blended map, not the raw one, so earlier images fade out over several
    // calls.
    EXPECT_EQ(c.ctx->skinPrevious.data[5 * c.ctx->skinPrevious.pitch + 5], (3 * lo + hi) >> 2);
    // The context is required here because it holds the previous map; the uncached function works
    // without one.
    EXPECT_EQ(fra_skin_map_cached(nullptr, &ia.in, &p.m), FRA_E_NULL);
}
