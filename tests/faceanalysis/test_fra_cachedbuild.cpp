// The cached mask build over sequences of synthetic images: slots that follow
// their faces, reuse of steady per-face masks, resets, its checks and its plane.
#include "fra.h"
#include "fra_cached.h"
#include "fra_context.h"
#include "fra_workarea.h"
#include "syntheticface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using fratest::FaceOptions;
using fratest::SyntheticFace;

namespace {

struct Context
{
    fra_context *ctx = nullptr;
    Context() { EXPECT_EQ(fra_create(nullptr, &ctx), 0); }
    ~Context() { fra_destroy(ctx); }
    fra_context *operator->() const { return ctx; }
};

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
struct Plane
{
    std::vector<uint8_t> px;
    fra_mask m{};
    Plane(int w, int h)
    {
        m.pitch = (w + 3) / 4 * 4;
        px.assign(size_t(m.pitch) * h + 8, 0x5a);
        m.data = px.data();
        m.width = w;
        m.height = h;
    }
};

int build(fra_context *ctx, const SyntheticFace &f, fra_mask *plane, const fra_outline *outline = nullptr)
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
std::vector<uint8_t> truthOnPlane(const SyntheticFace &f, int pw, int ph)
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
    ASSERT_EQ(build(c.ctx, f, &plane), 0);
    EXPECT_EQ(c->tracked[0], 1);
    EXPECT_EQ(c->accepted, 1);
    ASSERT_NE(c->keptRect[0], nullptr);
    const std::vector<uint8_t> first = bytes(c->faceMask[0]);
    const std::vector<uint8_t> output = bytes(plane);
    ASSERT_FALSE(first.empty());
    EXPECT_GT(std::count(first.begin(), first.end(), 255), 1000);
    const int64_t totals = keptTotals(c.ctx, 0);
    for (int k = 0; k < 2; ++k) {
        ASSERT_EQ(build(c.ctx, f, &plane), 0);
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
    ASSERT_EQ(build(c.ctx, scene(120, 100), &plane), 0);
    const int64_t fresh = keptTotals(c.ctx, 0);
    ASSERT_EQ(build(c.ctx, scene(123, 102), &plane), 0);
    EXPECT_EQ(c->tracked[0], 1);
    EXPECT_GT(keptTotals(c.ctx, 0), fresh * 3 / 2);
    const SyntheticFace moved = scene(123, 102);
    EXPECT_EQ(c->keptRect[0]->left, moved.rect().left);

    ASSERT_EQ(build(c.ctx, scene(250, 100), &plane), 0);
    EXPECT_EQ(c->tracked[0], 1);
    EXPECT_EQ(keptTotals(c.ctx, 0), fresh);
}

TEST(FraCachedBuild, TooManyFacesLeaveTheStateAndNoFacesClearIt)
{
    Context c;
    const SyntheticFace f = scene(180, 100);
    fra_mask plane{};
    ASSERT_EQ(build(c.ctx, f, &plane), 0);
    ASSERT_EQ(build(c.ctx, f, &plane), 0);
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
    ASSERT_EQ(build(c.ctx, f, &plane), 0);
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
    const std::vector<uint8_t> truth = truthOnPlane(f, 180, 140);
    const fra_rect rect = f.rect();
    const fra_faces faces{&rect, nullptr, nullptr, 1};
    const fra_input in = f.yuyvInput();
    Plane fresh(180, 140), cached(180, 140);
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
    Plane bad(180, 90); // 360 / 180 = 2, 280 / 90 = 3
    EXPECT_EQ(build(c.ctx, f, &bad.m), FRA_E_MASK_SIZE);
    EXPECT_EQ(c->initialised, 0);
    Plane good(180, 140);
    ASSERT_EQ(build(c.ctx, f, &good.m), 0);
    EXPECT_EQ(c->callerPlane, 1);
    EXPECT_EQ(good.m.data, good.px.data());
    // Later planes are taken as they come: this one has the wrong proportions.
    Plane later(90, 90);
    ASSERT_EQ(build(c.ctx, f, &later.m), 0);
    EXPECT_EQ(later.px[size_t(later.m.pitch) * 90], 0x5a) << "nothing beyond the plane";
    EXPECT_GT(std::count(later.px.begin(), later.px.end(), 0), 0);
    // One without pixels is refused.
    fra_mask none{};
    none.width = 180;
    none.height = 140;
    EXPECT_EQ(build(c.ctx, f, &none), FRA_E_NULL);
    // The library's own plane: 360 x h360 for faces narrower than 70 grid pixels.
    Context own;
    fra_mask m{};
    ASSERT_EQ(build(own.ctx, f, &m), 0);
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
            ok += build(c.ctx, k % 2 ? shifted : base, &plane) == 0;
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
