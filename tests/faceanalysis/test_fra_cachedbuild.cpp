// The cached mask build over sequences of synthetic images: slots that follow
// their faces, reuse of steady per-face masks, resets, its checks and its plane.
#include "fra.h"
#include "fra_cached.h"
#include "fra_context.h"
#include "fra_facelist.h"
#include "fra_image.h"
#include "fra_owners.h"
#include "fra_refine.h"
#include "fra_shapes.h"
#include "fra_workarea.h"
#include "syntheticface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using fratest::FaceOptions;
using fratest::SyntheticFace;

namespace {

using fratest::Context;

// A scene of w x h with the face's eye line at (cx, cy); 360 wide makes the grid
// the image.
SyntheticFace scene(int cx, int cy, int w = 360, int h = 280, int faceWidth = 55, unsigned seed = 4)
{
    FaceOptions o;
    o.width = w;
    o.height = h;
    o.centreX = cx;
    o.centreY = cy;
    o.faceWidth = faceWidth;
    o.seed = seed;
    return SyntheticFace(o);
}

// A caller's plane of w x h.
struct CachedPlane
{
    std::vector<uint8_t> px;
    fra_mask m{};
    CachedPlane(int w, int h)
    {
        m.pitch = (w + 3) / 4 * 4;
        px.assign(size_t(m.pitch) * h + 8, 0x5a);
        m.data = px.data();
        m.width = w;
        m.height = h;
    }
};

int buildCached(fra_context *ctx, const SyntheticFace &f, fra_mask *plane,
                const fra_outline *outline = nullptr)
{
    const fra_rect rect = f.rect();
    const fra_faces faces{&rect, nullptr, outline, 1};
    const fra_input in = f.yuyvInput();
    return fra_build_mask_cached(ctx, &in, &faces, plane);
}

std::vector<uint8_t> bytes(const fra_mask &m)
{
    if (!m.data)
        return {};
    return std::vector<uint8_t>(m.data, m.data + size_t(m.pitch) * m.height);
}

int64_t keptTotals(const fra_context *ctx, int slot) { return int64_t(ctx->keptFg[slot].total) + ctx->keptBg[slot].total; }

// Everything the context keeps, for before-and-after comparisons.
struct Snapshot
{
    std::vector<int32_t> tracked;
    std::vector<fra_rect> rects;
    std::vector<const void *> cells;
    std::vector<int64_t> totals;
    std::vector<std::vector<uint8_t>> faceMasks;
    std::vector<uint8_t> combined, previous;
    int accepted = 0;
    explicit Snapshot(const fra_context *ctx)
    {
        for (int i = 0; i < FRA_SLOTS; ++i) {
            tracked.push_back(ctx->tracked[i]);
            rects.push_back(ctx->keptRect[i] ? *ctx->keptRect[i] : fra_rect{-1, -1, -1, -1});
            cells.push_back(ctx->keptFg[i].cells);
            cells.push_back(ctx->keptBg[i].cells);
            totals.push_back(keptTotals(ctx, i));
            faceMasks.push_back(bytes(ctx->faceMask[i]));
        }
        combined = bytes(ctx->combined);
        previous = bytes(ctx->previous);
        accepted = ctx->accepted;
    }
    bool operator==(const Snapshot &o) const
    {
        bool same = tracked == o.tracked && cells == o.cells && totals == o.totals && faceMasks == o.faceMasks &&
                    combined == o.combined && previous == o.previous && accepted == o.accepted;
        for (size_t i = 0; i < rects.size(); ++i)
            same = same && std::memcmp(&rects[i], &o.rects[i], sizeof(fra_rect)) == 0;
        return same;
    }
};

bool emptyState(const fra_context *ctx)
{
    for (int i = 0; i < FRA_SLOTS; ++i)
        if (ctx->tracked[i] || ctx->keptRect[i] || ctx->keptFg[i].cells || ctx->keptBg[i].cells ||
            keptTotals(ctx, i) != 0 || ctx->faceMask[i].data)
            return false;
    return !ctx->combined.data && !ctx->previous.data && !ctx->accepted;
}

// The truth reduced to the plane: a plane pixel is face when at least half of the
// image pixels it stands for are.
std::vector<uint8_t> truthOnCachedPlane(const SyntheticFace &f, int pw, int ph)
{
    std::vector<uint8_t> out(size_t(pw) * ph, 0);
    const int W = f.width(), H = f.height();
    for (int y = 0; y < ph; ++y)
        for (int x = 0; x < pw; ++x) {
            int in = 0, all = 0;
            for (int yy = y * H / ph; yy < (y + 1) * H / ph; ++yy)
                for (int xx = x * W / pw; xx < (x + 1) * W / pw; ++xx) {
                    in += f.truth()[size_t(yy) * W + xx] == 255;
                    ++all;
                }
            out[size_t(y) * pw + x] = 2 * in >= all && all > 0 ? 255 : 0;
        }
    return out;
}

} // namespace

TEST(FraCachedBuild, SteadyFaceReusesItsMask)
{
    Context c;
    const SyntheticFace f = scene(180, 100);
    fra_mask plane{};
    ASSERT_EQ(buildCached(c.ctx, f, &plane), 0);
    EXPECT_EQ(c->tracked[0], 1);
    EXPECT_EQ(c->accepted, 1);
    ASSERT_NE(c->keptRect[0], nullptr);
    const std::vector<uint8_t> first = bytes(c->faceMask[0]);
    const std::vector<uint8_t> output = bytes(plane);
    ASSERT_FALSE(first.empty());
    EXPECT_GT(std::count(first.begin(), first.end(), 255), 1000);
    const int64_t totals = keptTotals(c.ctx, 0);
    for (int k = 0; k < 2; ++k) {
        ASSERT_EQ(buildCached(c.ctx, f, &plane), 0);
        EXPECT_EQ(bytes(c->faceMask[0]), first) << "call " << k + 2;
        EXPECT_EQ(bytes(plane), output) << "call " << k + 2;
    }
    // The kept histograms gathered: new + 7/8 of the old per call.
    EXPECT_GT(keptTotals(c.ctx, 0), 2 * totals);
}

TEST(FraCachedBuild, SlotsFollowSmallMovesAndResetOnJumps)
{
    // 3 pixels keeps the slot (tracked, histograms gathered); 130 pixels is beyond a
    // third of the rectangle's width + height: the slot is reset and analysed
    // afresh, so its histograms hold one call's counts again.
    Context c;
    fra_mask plane{};
    ASSERT_EQ(buildCached(c.ctx, scene(120, 100), &plane), 0);
    const int64_t fresh = keptTotals(c.ctx, 0);
    ASSERT_EQ(buildCached(c.ctx, scene(123, 102), &plane), 0);
    EXPECT_EQ(c->tracked[0], 1);
    EXPECT_GT(keptTotals(c.ctx, 0), fresh * 3 / 2);
    const SyntheticFace moved = scene(123, 102);
    EXPECT_EQ(c->keptRect[0]->left, moved.rect().left);

    ASSERT_EQ(buildCached(c.ctx, scene(250, 100), &plane), 0);
    EXPECT_EQ(c->tracked[0], 1);
    EXPECT_EQ(keptTotals(c.ctx, 0), fresh);
}

TEST(FraCachedBuild, TooManyFacesLeaveTheStateAndNoFacesClearIt)
{
    Context c;
    const SyntheticFace f = scene(180, 100);
    fra_mask plane{};
    ASSERT_EQ(buildCached(c.ctx, f, &plane), 0);
    ASSERT_EQ(buildCached(c.ctx, f, &plane), 0);
    const Snapshot before(c.ctx);
    ASSERT_FALSE(emptyState(c.ctx));

    std::vector<fra_rect> rects(21, f.rect());
    const fra_faces many{rects.data(), nullptr, nullptr, 21};
    const fra_input in = f.yuyvInput();
    EXPECT_EQ(fra_build_mask_cached(c.ctx, &in, &many, &plane), FRA_E_FACE_SLOTS);
    EXPECT_TRUE(Snapshot(c.ctx) == before);

    const fra_faces none{rects.data(), nullptr, nullptr, 0};
    EXPECT_EQ(fra_build_mask_cached(c.ctx, nullptr, &none, &plane), FRA_E_NO_FACES);
    EXPECT_TRUE(emptyState(c.ctx));
    // And the context works on from scratch.
    ASSERT_EQ(buildCached(c.ctx, f, &plane), 0);
    EXPECT_EQ(c->tracked[0], 1);
}

TEST(FraCachedBuild, RejectedFaceClearsItsSlot)
{
    Context c;
    const SyntheticFace f = scene(120, 100);
    // The second rectangle lies on the background right of the face.
    const fra_rect rects[2] = {f.rect(), {260, 60, 315, 130}};
    const fra_faces faces{rects, nullptr, nullptr, 2};
    const fra_input in = f.yuyvInput();
    fra_mask plane{};
    ASSERT_EQ(fra_build_mask_cached(c.ctx, &in, &faces, &plane), 0);
    EXPECT_EQ(c->tracked[0], 1);
    EXPECT_EQ(c->tracked[1], 0);
    EXPECT_EQ(c->keptRect[1], nullptr);
    EXPECT_EQ(c->keptFg[1].cells, nullptr);
    EXPECT_EQ(keptTotals(c.ctx, 1), 0);
}

TEST(FraCachedBuild, FirstCallAgreesWithTheFreshBuild)
{
    const SyntheticFace f = scene(180, 100);
    const std::vector<uint8_t> truth = truthOnCachedPlane(f, 180, 140);
    const fra_rect rect = f.rect();
    const fra_faces faces{&rect, nullptr, nullptr, 1};
    const fra_input in = f.yuyvInput();
    CachedPlane fresh(180, 140), cached(180, 140);
    {
        Context c;
        ASSERT_EQ(fra_build_mask(c.ctx, &in, &faces, &fresh.m), 0);
    }
    Context c;
    ASSERT_EQ(fra_build_mask_cached(c.ctx, &in, &faces, &cached.m), 0);
    const double a = fratest::planeIou(fresh.m.data, fresh.m.pitch, truth.data(), 180, 180, 140);
    const double b = fratest::planeIou(cached.m.data, cached.m.pitch, truth.data(), 180, 180, 140);
    EXPECT_GT(a, 0.5);
    EXPECT_NEAR(b, a, 0.15);
    RecordProperty("fresh_iou", std::to_string(a));
    RecordProperty("cached_iou", std::to_string(b));
}

TEST(FraCachedBuild, CallerPlaneIsCheckedOnTheFirstCallOnly)
{
    const SyntheticFace f = scene(180, 100);
    Context c;
    // A refused first plane leaves the context as it was.
    CachedPlane bad(180, 90); // 360 / 180 = 2, 280 / 90 = 3
    EXPECT_EQ(buildCached(c.ctx, f, &bad.m), FRA_E_MASK_SIZE);
    EXPECT_EQ(c->initialised, 0);
    CachedPlane good(180, 140);
    ASSERT_EQ(buildCached(c.ctx, f, &good.m), 0);
    EXPECT_EQ(c->callerPlane, 1);
    EXPECT_EQ(good.m.data, good.px.data());
    // Later planes are taken as they come: this one has the wrong proportions.
    CachedPlane later(90, 90);
    ASSERT_EQ(buildCached(c.ctx, f, &later.m), 0);
    EXPECT_EQ(later.px[size_t(later.m.pitch) * 90], 0x5a) << "nothing beyond the plane";
    EXPECT_GT(std::count(later.px.begin(), later.px.end(), 0), 0);
    // One without pixels is refused.
    fra_mask none{};
    none.width = 180;
    none.height = 140;
    EXPECT_EQ(buildCached(c.ctx, f, &none), FRA_E_NULL);
    // The library's own plane: 360 x h360 for faces narrower than 70 grid pixels.
    Context own;
    fra_mask m{};
    ASSERT_EQ(buildCached(own.ctx, f, &m), 0);
    EXPECT_EQ(m.data, own->plane.data);
    EXPECT_EQ(m.width, 360);
    EXPECT_EQ(m.height, 280);
    // The plane's last row and column map onto the grid's last ones and stay 0.
    for (int x = 0; x < 360; ++x)
        ASSERT_EQ(m.data[size_t(279) * m.pitch + x], 0);
    for (int y = 0; y < 280; ++y)
        ASSERT_EQ(m.data[size_t(y) * m.pitch + 359], 0);
    // A face 140 grid pixels wide halves it.
    const fra_rect wide{100, 60, 240, 200};
    const fra_faces faces{&wide, nullptr, nullptr, 1};
    const fra_input in = f.yuyvInput();
    fra_build_mask_cached(own.ctx, &in, &faces, &m);
    EXPECT_EQ(m.width, 180);
    EXPECT_EQ(m.height, 140);
}

TEST(FraCachedBuild, Checks)
{
    const SyntheticFace f = scene(180, 100);
    const fra_input in = f.yuyvInput();
    const fra_rect rect = f.rect();
    const fra_faces one{&rect, nullptr, nullptr, 1};
    const fra_faces none{&rect, nullptr, nullptr, 0};
    const fra_faces negative{&rect, nullptr, nullptr, -1};
    const fra_faces noRects{nullptr, nullptr, nullptr, 1};
    std::vector<fra_rect> rects(21, rect);
    const fra_faces many{rects.data(), nullptr, nullptr, 21};
    fra_input zeroWide = in;
    zeroWide.width = 0;
    fra_input flat = in;
    flat.height = 0; // h360 = 0
    fra_input bgr = in;
    bgr.format = FRA_FORMAT_BGR24;
    fra_input ycc = in;
    ycc.format = FRA_FORMAT_YCBCR24;
    fra_input noPlane = in;
    noPlane.plane[0] = nullptr;
    Context c;
    fra_mask m{};
    struct Case
    {
        const char *what;
        fra_context *ctx;
        const fra_input *image;
        const fra_faces *faces;
        fra_mask *mask;
        int status;
    } cases[] = {
        {"null context", nullptr, &in, &one, &m, FRA_E_NULL},
        {"null faces", c.ctx, &in, nullptr, &m, FRA_E_NULL},
        {"no faces, null image", c.ctx, nullptr, &none, &m, FRA_E_NO_FACES},
        {"negative count", c.ctx, &in, &negative, nullptr, FRA_E_NO_FACES},
        {"null rectangles", c.ctx, &in, &noRects, &m, FRA_E_NULL},
        {"null mask", c.ctx, &in, &one, nullptr, FRA_E_NULL},
        {"null image", c.ctx, nullptr, &one, &m, FRA_E_NULL},
        {"format 16", c.ctx, &bgr, &one, &m, FRA_E_FORMAT},
        {"format 32", c.ctx, &ycc, &one, &m, FRA_E_FORMAT},
        {"21 faces", c.ctx, &in, &many, &m, FRA_E_FACE_SLOTS},
        {"image width 0", c.ctx, &zeroWide, &one, &m, FRA_E_SCALE},
        {"grid height 0", c.ctx, &flat, &one, &m, FRA_E_SCALE},
        {"plane missing", c.ctx, &noPlane, &one, &m, FRA_E_NULL},
    };
    for (const Case &k : cases)
        EXPECT_EQ(fra_build_mask_cached(k.ctx, k.image, k.faces, k.mask), k.status) << k.what;
    EXPECT_TRUE(emptyState(c.ctx));
}

// Jitter, losses, failures and empty calls over 100 calls of a small scene; the
// leak checker watches every path.
TEST(FraCachedBuild, LongSequence)
{
    Context c;
    fra_mask plane{};
    const SyntheticFace base = scene(60, 40, 120, 100, 24, 6);
    const SyntheticFace shifted = scene(62, 41, 120, 100, 24, 6);
    const fra_input in = base.yuyvInput();
    const fra_rect bad{10, 10, 10, 40}; // width 0: the face fails with -4000
    int ok = 0;
    for (int k = 0; k < 100; ++k) {
        const int kind = k % 10;
        if (kind == 7) {
            const fra_faces none{&bad, nullptr, nullptr, 0};
            EXPECT_EQ(fra_build_mask_cached(c.ctx, &in, &none, &plane), FRA_E_NO_FACES);
        } else if (kind == 8) {
            const fra_rect rects[2] = {base.rect(), bad};
            const fra_faces faces{rects, nullptr, nullptr, 2};
            EXPECT_EQ(fra_build_mask_cached(c.ctx, &in, &faces, &plane), FRA_E_FACE_SIZE);
        } else {
            ok += buildCached(c.ctx, k % 2 ? shifted : base, &plane) == 0;
        }
    }
    EXPECT_EQ(ok, 80);
}

// The second per-face path (only reachable through the setter).
TEST(FraCachedBuild, SkinGrowingPath)
{
    const SyntheticFace f = scene(180, 100);
    const fra_input in = f.yuyvInput();
    const fra_rect rect = f.rect();
    Context c;
    fra_cached_set_grow_path(c.ctx, 1);
    fra_mask m{};
    const fra_faces bare{&rect, nullptr, nullptr, 1};
    EXPECT_EQ(fra_build_mask_cached(c.ctx, &in, &bare, &m), FRA_E_ARG);
    const fra_outline outline{f.points95(), 95};
    const fra_faces faces{&rect, nullptr, &outline, 1};
    ASSERT_EQ(fra_build_mask_cached(c.ctx, &in, &faces, &m), 0);
    EXPECT_EQ(c->accepted, 1);
    EXPECT_EQ(c->tracked[0], 0);
    // The per-face mask's valid area is the analysis rectangle on the grid.
    const fra_mask &face = c->faceMask[0];
    fra_rect crop{};
    fra_face_crop_rect(&rect, 0, 360, 280, 20, &crop);
    EXPECT_EQ(face.valid_left, crop.left);
    EXPECT_EQ(face.valid_top, crop.top);
    EXPECT_EQ(face.valid_width, crop.right - crop.left);
    EXPECT_EQ(face.valid_height, crop.bottom - crop.top);
    int64_t marked = 0;
    for (int y = 0; y < face.height; ++y)
        for (int x = 0; x < face.width; ++x) {
            const bool inside = x >= crop.left && x < crop.right && y >= crop.top && y < crop.bottom;
            if (face.data[size_t(y) * face.pitch + x]) {
                ASSERT_TRUE(inside) << x << "," << y;
                ++marked;
            }
        }
    EXPECT_GT(marked, 1000);
}

namespace {

// A tracked face of the cached build on a 360 x 270 image (the grid is the image),
// with a face narrow enough to be analysed at full resolution. The kept combined
// mask is drawn in blocks; the image has colour A where a block is at least 121
// and colour B elsewhere, and the kept histograms hold no background of A and no
// foreground of B: every undecided pixel of the refinement's trimap then takes
// its own colour's side, and the work mask is exactly the prior.
struct Tracked
{
    static constexpr int W = 360, H = 270;
    static constexpr int A[3] = {120, 110, 150}, Bc[3] = {60, 120, 120};

    std::vector<uint8_t> px = std::vector<uint8_t>(size_t(2 * W) * H);
    fra_input in{};
    fra_mask combined{};

    Tracked()
    {
        for (size_t i = 0; i < px.size(); i += 4)
            px[i] = px[i + 2] = Bc[0], px[i + 1] = Bc[1], px[i + 3] = Bc[2];
        in = fra_input{FRA_FORMAT_YUYV, W, H, {px.data(), nullptr, nullptr, nullptr}, {2 * W, 0, 0, 0}};
        EXPECT_EQ(fra_mask_create(nullptr, &combined, W, H), 0);
        fra_mask_fill(&combined, 0);
    }
    ~Tracked() { fra_mask_free(nullptr, &combined); }
    // Blocks start on even columns and have even widths, so that pairs keep one colour.
    // v below 0 paints colour B over the image only.
    void fill(int x0, int y0, int x1, int y1, int v)
    {
        for (int y = std::max(0, y0); y < std::min(H, y1); ++y)
            for (int x = std::max(0, x0); x < std::min(W, x1); ++x) {
                if (v >= 0)
                    combined.data[size_t(y) * combined.pitch + x] = uint8_t(v);
                if (v >= 121 || v < 0)
                    paint(x, y, v < 0 ? Bc : A);
            }
    }
    void paint(int x, int y, const int c[3])
    {
        uint8_t *p = px.data() + size_t(y) * 2 * W + 4 * (x / 2);
        p[2 * (x & 1)] = uint8_t(c[0]), p[1] = uint8_t(c[1]), p[3] = uint8_t(c[2]);
    }
    static int cellOf(const int c[3]) { return (c[0] >> 3) * 1024 + (c[1] >> 3) * 32 + (c[2] >> 3); }
};

struct Outcome
{
    bool accepted = false;
    std::vector<uint8_t> faceMask; // the grid mask after the paste
    int32_t fgTotal = 0, bgTotal = 0, fgCell = 0;
    std::vector<std::pair<int64_t, int64_t>> passes; // face pixels and change of each pass
};

// The tracked analysis by its definition: the prior from the kept combined mask
// (two thirds of the face's move, capped from above at 10 work steps; 255 where the
// kept value is at least 121), up to three refinement passes until the change is
// at most 30 per face pixel, the acceptance test, the decay of the kept
// histograms by 7/8 and the paste into the grid.
Outcome trackedReference(const Tracked &t, const fra_rect &face, int roll, const fra_rect &kept,
                         const fra_kept_hists &hists)
{
    Outcome o;
    fra_rect crop{};
    fra_face_crop_rect(&face, roll, Tracked::W, Tracked::H, 20, &crop);
    float sw = 0.0f;
    fra_work_scale(&crop, fra_face_axis_size(&face, roll), roll, 1.0f, &sw, 0);
    EXPECT_EQ(sw, 1.0f);
    fra_input work{};
    EXPECT_EQ(fra_face_work_image(nullptr, &t.in, sw, &crop, &work), 0);
    const int ww = work.width, wh = work.height;
    fra_rect wr{}, ka{}, fk{};
    fra_rect_to_work(&face, &wr, ww, wh, crop.left, crop.top, sw);
    fra_rect_to_work(&crop, &ka, Tracked::W, Tracked::H, 0, 0, 1.0f);
    fra_rect_to_work(&face, &fk, Tracked::W, Tracked::H, 0, 0, 1.0f);
    const int64_t s = (int64_t(ka.right - ka.left) << 16) / ww;
    const int64_t cap = (10 * s) >> 16;
    const int64_t dx = std::min<int64_t>(cap, 2 * ((fk.left + fk.right) / 2 - (kept.left + kept.right) / 2) / 3);
    const int64_t dy = std::min<int64_t>(cap, 2 * ((fk.top + fk.bottom) / 2 - (kept.top + kept.bottom) / 2) / 3);
    fra_image *prior = fra_image_create(nullptr, ww, wh, 8, 1);
    fra_image *mask = fra_image_create(nullptr, ww, wh, 8, 1);
    for (int r = 0; r < wh; ++r)
        for (int c = 0; c < ww; ++c) {
            const int64_t kx = std::clamp<int64_t>(ka.left + ((c * s) >> 16) - dx, 0, Tracked::W - 1);
            const int64_t ky = std::clamp<int64_t>(ka.top + ((r * s) >> 16) - dy, 0, Tracked::H - 1);
            prior->data[size_t(r) * prior->pitch + c] =
                t.combined.data[size_t(ky) * t.combined.pitch + kx] >= 121 ? 255 : 0;
        }
    const fra_face_rec rec{wr.left, wr.top, wr.right, wr.bottom, roll, 0, nullptr};
    for (int pass = 0; pass < 3; ++pass) {
        EXPECT_EQ(fra_face_region_refine(nullptr, &work, &rec, prior, &hists, mask), 0);
        int64_t n = 0, d = 0;
        for (int y = 0; y < wh; ++y)
            for (int x = 0; x < ww; ++x) {
                const int m = mask->data[size_t(y) * mask->pitch + x], p = prior->data[size_t(y) * prior->pitch + x];
                n += m == 255;
                d += std::abs(m - p);
                prior->data[size_t(y) * prior->pitch + x] = uint8_t(m);
            }
        o.passes.emplace_back(n, d);
        if (d <= 30 * n)
            break;
    }
    // Acceptance: strictly inside the rectangle, and four outer zones (rows strictly
    // inside for left and right, columns strictly inside for above and below).
    const int64_t a = int64_t(wr.right - wr.left) * (wr.bottom - wr.top);
    int64_t total = 0, inside = 0, left = 0, right = 0, above = 0, below = 0;
    for (int y = 0; y < wh; ++y)
        for (int x = 0; x < ww; ++x) {
            if (mask->data[size_t(y) * mask->pitch + x] != 255)
                continue;
            ++total;
            const bool rows = y > wr.top && y < wr.bottom, cols = x > wr.left && x < wr.right;
            inside += rows && cols;
            left += rows && x < wr.left;
            right += rows && x > wr.right;
            above += cols && y < wr.top;
            below += cols && y > wr.bottom;
        }
    const int64_t chin = roll < 46 || roll > 315 ? below : roll <= 135 ? right : roll <= 224 ? above : left;
    const int64_t others = left + right + above + below - chin;
    o.accepted = !(total < a / 5 || total > int64_t(0.95 * double(ww) * wh) || inside < a / 8 || inside < others);
    if (o.accepted) {
        // New counts (YUYV pairs: an odd last column is not counted) plus 7/8 of
        // the kept ones.
        int32_t n255 = 0, n0 = 0, nA = 0;
        for (int y = 0; y < wh; ++y)
            for (int x = 0; x < ww / 2 * 2; ++x) {
                const int m = mask->data[size_t(y) * mask->pitch + x];
                n255 += m == 255;
                n0 += m == 0;
                nA += m == 255 && work.plane[0][size_t(y) * work.pitch[0] + 2 * x] == Tracked::A[0];
            }
        const int a = Tracked::cellOf(Tracked::A);
        o.fgTotal = n255 + ((7 * hists.fg->total) >> 3);
        o.bgTotal = n0 + ((7 * hists.bg->total) >> 3);
        o.fgCell = nA + ((7 * hists.fg->cells[a]) >> 3);
    }
    fra_mask grid{};
    EXPECT_EQ(fra_mask_create(nullptr, &grid, Tracked::W, Tracked::H), 0);
    fra_mask_fill(&grid, 0);
    fra_rect area{};
    fra_rect_to_work(&crop, &area, Tracked::W, Tracked::H, 0, 0, 1.0f);
    EXPECT_EQ(fra_mask_paste_max8(mask, &area, &grid), 0);
    o.faceMask = bytes(grid);
    fra_mask_free(nullptr, &grid);
    fra_image_free(nullptr, &prior);
    fra_image_free(nullptr, &mask);
    fra_input_free(nullptr, &work);
    return o;
}

void keptHists(fra_hist &fg, fra_hist &bg)
{
    fg.bins[0] = fg.bins[1] = fg.bins[2] = 32;
    bg = fg;
    ASSERT_EQ(fra_hist_alloc(nullptr, &fg), 0);
    ASSERT_EQ(fra_hist_alloc(nullptr, &bg), 0);
    fg.cells[Tracked::cellOf(Tracked::A)] = 800;
    fg.total = 1000000;
    bg.cells[Tracked::cellOf(Tracked::Bc)] = 1000;
    bg.total = 1000;
}

} // namespace

// Every number of the tracked analysis: the prior's threshold and shift, the
// acceptance test's bounds, zones and chin side, the histogram decay.
TEST(FraCachedBuild, TrackedFaceStepByStep)
{
    // Faces of 40 x 40 (mostly (150, 100)-(190, 140)): a = 1,600, a / 5 = 320,
    // a / 8 = 200.
    struct Block
    {
        int x0, y0, x1, y1, v; // relative to the face's top left; v < 0: colour B only
    };
    struct Case
    {
        const char *what;
        int roll;
        int accepted; // 1 or 0, -1 where the prior no longer meets its colours
        fra_rect kept; // relative to the face
        std::vector<Block> blocks;
        bool uniform = false; // colour A everywhere: the trimap's band grows the prior
        int left = 150, top = 100;
        int passes = 0; // refinement passes the case must reach
    } cases[] = {
        // 18 x 18: 324 of 1,600, at least a fifth (not a quarter).
        {"a fifth of the area", 0, 1, {0, 0, 0, 0}, {{6, 6, 24, 24, 255}}},
        {"below a fifth", 0, 0, {0, 0, 0, 0}, {{6, 6, 24, 23, 255}}},
        // 210 strictly inside (an eighth, not a seventh), 140 below, row 40 in none.
        {"an eighth inside, the rest below", 0, 1, {0, 0, 0, 0}, {{6, 25, 20, 51, 255}}},
        // 196 strictly inside, 14 on the top row, 140 above.
        {"the top row is not inside", 0, 0, {0, 0, 0, 0}, {{6, -10, 20, 15, 255}}},
        // A bridge 4 rows tall (shorter column runs beside the face are cut as
        // strands). Inside 196 + 16 of the bridge; the right zone (9 columns wide
        // upright) 208 + 4.
        {"inside as large as the other zones", 0, 1, {0, 0, 0, 0},
         {{22, 10, 36, 24, 255}, {36, 16, 42, 20, 255}, {42, 1, 50, 27, 255}}},
        // The right zone 232 + 4 against 212 inside: only where the right is the chin.
        {"more on the right than inside, upright", 0, 0, {0, 0, 0, 0},
         {{22, 10, 36, 24, 255}, {36, 16, 42, 20, 255}, {42, 1, 50, 30, 255}}},
        {"more on the right than inside at 46", 46, 1, {0, 0, 0, 0},
         {{22, 10, 36, 24, 255}, {36, 16, 42, 20, 255}, {42, 1, 50, 30, 255}}},
        {"more on the right than inside at 135", 135, 1, {0, 0, 0, 0},
         {{22, 10, 36, 24, 255}, {36, 16, 42, 20, 255}, {42, 1, 50, 30, 255}}},
        {"more on the right than inside at 136", 136, 0, {0, 0, 0, 0},
         {{22, 10, 36, 24, 255}, {36, 16, 42, 20, 255}, {42, 1, 50, 30, 255}}},
        // Inside 196 + 4, the left zone 232 + 8.
        {"more on the left than inside at 225", 225, 1, {0, 0, 0, 0},
         {{2, 10, 16, 24, 255}, {-2, 16, 2, 20, 255}, {-10, 1, -2, 30, 255}}},
        {"more on the left than inside at 224", 224, 0, {0, 0, 0, 0},
         {{2, 10, 16, 24, 255}, {-2, 16, 2, 20, 255}, {-10, 1, -2, 30, 255}}},
        {"more on the left than inside, upright", 0, 0, {0, 0, 0, 0},
         {{2, 10, 16, 24, 255}, {-2, 16, 2, 20, 255}, {-10, 1, -2, 30, 255}}},
        {"kept values of 121 and 120", 0, 1, {0, 0, 0, 0}, {{6, 6, 26, 26, 121}, {26, 6, 36, 26, 120}}},
        // 20 degrees is not within the analysis rectangle's tolerance of 20.
        {"roll 20", 20, -1, {0, 0, 0, 0}, {{6, 6, 26, 26, 255}}},
        // The prior follows two thirds of the move, at most 10 pixels forwards.
        {"moved 9 to the right", 0, -1, {-9, 0, -9, 0}, {{6, 6, 26, 26, 255}}, true},
        {"moved 30 to the right", 0, -1, {-30, 0, -30, 0}, {{6, 6, 26, 26, 255}}, true},
        {"moved 30 up", 0, -1, {0, 30, 0, 30}, {{6, 6, 26, 26, 255}}, true},
        // A face in the image's corner: the work image is the 50 x 80 analysis
        // rectangle, 3,810 of its 4,000 pixels are face, above trunc(0.95 x 4,000).
        {"nearly all of the work image", 0, 0, {0, 0, 0, 0}, {{0, 0, 50, 80, 255}, {10, 50, 20, 69, 0}, {10, 50, 20, 69, -1}},
         false, 0, 0},
        // 480 prior pixels; the first pass drops 52 of colour B within 4 of the
        // border (two notches reaching 8 deep, and the bottom edge), a change of
        // 13,260 against 30 and 31 times 428; the second pass drops the notches'
        // deeper 16 and stops.
        {"a second pass", 0, 1, {0, 0, 0, 0},
         {{6, 6, 26, 30, 255}, {12, 6, 14, 15, -1}, {16, 6, 18, 15, -1}, {12, 26, 20, 30, -1}}, false, 150, 100,
         2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Tracked t;
        const int L = c.left, T = c.top, R = L + 40, B = T + 40;
        for (int y = 0; c.uniform && y < Tracked::H; ++y)
            for (int x = 0; x < Tracked::W; ++x)
                t.paint(x, y, Tracked::A);
        for (const Block &b : c.blocks)
            t.fill(L + b.x0, T + b.y0, L + b.x1, T + b.y1, b.v);
        const fra_rect face{L, T, R, B};
        const fra_rect kept{L + c.kept.left, T + c.kept.top, R + c.kept.right, B + c.kept.bottom};

        Context ctx;
        ASSERT_EQ(fra_mask_clone(nullptr, &t.combined, &ctx->combined), 0);
        ctx->tracked[0] = 1;
        ctx->keptRect[0] = static_cast<fra_rect *>(std::malloc(sizeof(fra_rect)));
        *ctx->keptRect[0] = kept;
        keptHists(ctx->keptFg[0], ctx->keptBg[0]);
        fra_hist fg{}, bg{};
        keptHists(fg, bg);
        const fra_kept_hists hists{&fg, &bg};
        const Outcome want = trackedReference(t, face, c.roll, kept, hists);
        fra_hist_free(nullptr, &fg);
        fra_hist_free(nullptr, &bg);

        const int32_t roll = c.roll;
        const fra_faces faces{&face, &roll, nullptr, 1};
        fra_face_list list{};
        ASSERT_EQ(fra_faces_copy(nullptr, &faces, &list), 0);
        fra_faces_prepare(&list, Tracked::W, Tracked::H);
        fra_mask grid{};
        ASSERT_EQ(fra_mask_create(nullptr, &grid, Tracked::W, Tracked::H), 0);
        fra_mask_fill(&grid, 0);
        fra_mask *masks[1] = {&grid};
        ASSERT_EQ(fra_faces_build_cached(nullptr, ctx.ctx, &list, &t.in, 0, 0, masks), 0);
        fra_faces_free(nullptr, &list);
        if (c.accepted >= 0)
            EXPECT_EQ(want.accepted, c.accepted == 1);
        if (c.passes) {
            ASSERT_EQ(want.passes.size(), size_t(c.passes));
            const int64_t n = want.passes[0].first, d = want.passes[0].second;
            EXPECT_TRUE(d > 30 * n && d <= 31 * n) << d << " for " << n;
        }
        EXPECT_EQ(ctx->tracked[0], want.accepted ? 1 : 0);
        EXPECT_EQ(bytes(grid), want.faceMask);
        if (want.accepted) {
            EXPECT_EQ(ctx->keptFg[0].total, want.fgTotal);
            EXPECT_EQ(ctx->keptBg[0].total, want.bgTotal);
            ASSERT_NE(ctx->keptFg[0].cells, nullptr);
            EXPECT_EQ(ctx->keptFg[0].cells[Tracked::cellOf(Tracked::A)], want.fgCell);
        } else {
            EXPECT_EQ(ctx->keptRect[0], nullptr);
            EXPECT_EQ(ctx->keptFg[0].cells, nullptr);
        }
        fra_mask_free(nullptr, &grid);
    }
}

// Reuse of a kept per-face mask: the outline test (the sum of all point moves at
// most 0.7, each of the contour points 0, 3, ..., 18 at most 0.08 of t = |p18 - p0| +
// 0.01) and the pixel test (n x 40 >= d over the face's rectangle grown by half its
// width and height, n the new mask's pixels above 60, d the sum of differences).
// A reused mask keeps a marker far from the face; a replaced one does not.
TEST(FraCachedBuild, ReuseTestsAtTheirBounds)
{
    const SyntheticFace f = scene(180, 100);
    const fra_rect rect = f.rect();
    const fra_input in = f.yuyvInput();
    // The outline with its contour ends 100 or 98 apart (they decide nothing else).
    const auto outline = [&](int span) {
        std::vector<int32_t> p(f.points95(), f.points95() + 190);
        p[0] = 100, p[1] = 120, p[36] = 100 + span, p[37] = 120;
        return p;
    };
    const auto call = [&](fra_context *ctx, const std::vector<int32_t> &pts) {
        const fra_outline o{pts.data(), 95};
        const fra_faces faces{&rect, nullptr, &o, 1};
        fra_mask plane{};
        return fra_build_mask_cached(ctx, &in, &faces, &plane);
    };
    // The second call's own mask, from a context whose kept mask cannot be reused.
    std::vector<uint8_t> now;
    int pitch = 0;
    {
        Context x;
        ASSERT_EQ(call(x.ctx, outline(100)), 0);
        fra_mask_fill(&x->faceMask[0], 0);
        ASSERT_EQ(call(x.ctx, outline(100)), 0);
        now = bytes(x->faceMask[0]);
        pitch = x->faceMask[0].pitch;
    }
    const int gw = rect.right - rect.left, gh = rect.bottom - rect.top;
    const int x0 = std::max(0, rect.left - gw / 2), x1 = std::min(360, rect.right + gw / 2);
    const int y0 = std::max(0, rect.top - gh / 2), y1 = std::min(280, rect.bottom + gh / 2);
    int64_t n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            n += now[size_t(y) * pitch + x] > 60;
    ASSERT_GT(n, 1000);

    struct Case
    {
        const char *what;
        int span;              // of the contour ends, in both calls
        int contourMove;       // of contour point 3 in the second call
        int otherMove;         // summed over nose and lip points in the second call
        int64_t extra;         // d of the kept mask against the new one
        int from, to;          // columns of the grown rectangle that carry it
        bool reused;
    } cases[] = {
        {"same outline and mask", 100, 0, 0, 0, x0, x1, true},
        {"d = 40 n", 100, 0, 0, 40 * n, x0, x1, true},
        {"d = 40 n + 1", 100, 0, 0, 40 * n + 1, x0, x1, false},
        {"d = 40 n + 1 in the outer sixth of the grown width", 100, 0, 0, 40 * n + 1, x0,
         rect.left - gw / 3, false},
        {"contour point moved 8 of 100", 100, 8, 0, 0, x0, x1, true},
        {"contour point moved 9 of 100", 100, 9, 0, 0, x0, x1, false},
        {"points moved 68 in all over 98", 98, 0, 68, 0, x0, x1, true},
        {"points moved 69 in all over 98", 98, 0, 69, 0, x0, x1, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Context y;
        ASSERT_EQ(call(y.ctx, outline(c.span)), 0);
        fra_mask &kept = y->faceMask[0];
        ASSERT_EQ(kept.pitch, pitch);
        std::memcpy(kept.data, now.data(), now.size());
        int64_t left = c.extra;
        for (int yy = y0; yy < y1 && left > 0; ++yy)
            for (int xx = c.from; xx < c.to && left > 0; ++xx)
                if (now[size_t(yy) * pitch + xx] == 0) {
                    const int v = int(std::min<int64_t>(255, left));
                    kept.data[size_t(yy) * pitch + xx] = uint8_t(v);
                    left -= v;
                }
        ASSERT_EQ(left, 0) << "room for the difference";
        ASSERT_EQ(now[2 * pitch + 2], 0);
        kept.data[2 * pitch + 2] = 77;
        std::vector<int32_t> pts = outline(c.span);
        pts[6] += c.contourMove;
        for (int k = 63, moved = 0; moved < c.otherMove; k = k == 86 ? 63 : k + 1, ++moved)
            pts[2 * k] += 1;
        ASSERT_EQ(call(y.ctx, pts), 0);
        EXPECT_EQ(y->faceMask[0].data[2 * pitch + 2] == 77, c.reused);
    }
}

// Matching a new face to the kept slots: the smallest sum of coordinate differences
// (the first slot on a tie), taken when the centres lie less than (width + height)
// / 3 apart. The match shows in the kept totals: the new counts plus 7/8 of the
// matched slot's.
TEST(FraCachedBuild, SlotMatchingTiesAndDistance)
{
    const SyntheticFace f = scene(180, 100);
    const fra_rect r = f.rect();
    const fra_input in = f.yuyvInput();
    const int limit = (r.right - r.left + r.bottom - r.top) / 3;
    const auto shifted = [&](int dx) { return fra_rect{r.left + dx, r.top, r.right + dx, r.bottom}; };
    const auto run = [&](fra_context *ctx) {
        const fra_faces faces{&r, nullptr, nullptr, 1};
        fra_mask plane{};
        EXPECT_EQ(fra_build_mask_cached(ctx, &in, &faces, &plane), 0);
        return int64_t(ctx->keptFg[0].total);
    };
    int64_t fresh = 0;
    {
        Context c;
        fresh = run(c.ctx);
        ASSERT_EQ(c->tracked[0], 1);
    }
    struct Case
    {
        const char *what;
        std::vector<int> shifts; // kept slots' rectangles, moved sideways
        int64_t keptShare;       // 7/8 of the matched slot's total, 0 for none
    } cases[] = {
        {"a tie goes to the first slot", {2, -2}, 7000},
        {"the nearer slot", {3, -2}, 14000},
        {"centres a third apart", {limit}, 0},
        {"centres just under a third apart", {limit - 1}, 7000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Context ctx;
        ASSERT_EQ(fra_mask_create(nullptr, &ctx->combined, 360, 280), 0);
        fra_mask_fill(&ctx->combined, 0);
        for (size_t k = 0; k < c.shifts.size(); ++k) {
            ctx->keptRect[k] = static_cast<fra_rect *>(std::malloc(sizeof(fra_rect)));
            *ctx->keptRect[k] = shifted(c.shifts[k]);
            for (fra_hist *h : {&ctx->keptFg[k], &ctx->keptBg[k]}) {
                h->bins[0] = h->bins[1] = h->bins[2] = 32;
                ASSERT_EQ(fra_hist_alloc(nullptr, h), 0);
            }
            ctx->keptFg[k].total = int32_t(8000 * (k + 1));
        }
        EXPECT_EQ(run(ctx.ctx), fresh + c.keptShare);
    }
}
