// The mask build end to end: synthetic faces with ground truth at the engine's
// scale and at the library's own, every input format, overlapping faces, a
// photograph, and a sweep of awkward faces and images.
#include "fra.h"
#include "fra_enginescale.h"
#include "fra_facelist.h"
#include "fra_faceregion.h"
#include "fra_workarea.h"
#include "syntheticface.h"
#include "testutil.h"

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using fratest::FaceOptions;
using fratest::SyntheticFace;

namespace {

using fratest::engineScale;

struct Plane
{
    std::vector<uint8_t> bytes;
    fra_mask m{};
    Plane(int w, int h)
    {
        m.pitch = (w + 3) / 4 * 4;
        bytes.assign(size_t(m.pitch) * h, 0x77);
        m.data = bytes.data();
        m.width = w;
        m.height = h;
    }
    uint8_t at(int x, int y) const { return m.data[size_t(y) * m.pitch + x]; }
};

// A copy of whatever plane a build wrote (the caller's or the library's own).
struct Result
{
    int status = 0;
    int w = 0, h = 0;
    std::vector<uint8_t> px; // w x h
    uint8_t at(int x, int y) const { return px[size_t(y) * w + x]; }
};

Result build(const fra_input &image, const fra_faces &faces, int planeW = 0, int planeH = 0)
{
    Result r;
    fra_context *ctx = nullptr;
    EXPECT_EQ(fra_create(nullptr, &ctx), 0);
    Plane own(planeW > 0 ? planeW : 1, planeH > 0 ? planeH : 1);
    fra_mask m{};
    if (planeW > 0)
        m = own.m;
    r.status = fra_build_mask(ctx, &image, &faces, &m);
    if (m.data) {
        r.w = m.width;
        r.h = m.height;
        r.px.resize(size_t(r.w) * r.h);
        for (int y = 0; y < r.h; ++y)
            std::memcpy(&r.px[size_t(y) * r.w], m.data + size_t(y) * m.pitch, size_t(r.w));
    }
    fra_destroy(ctx);
    return r;
}

// The truth reduced to the plane: a plane pixel is face when at least half of the
// image pixels it stands for are.
std::vector<uint8_t> truthOnPlane(const SyntheticFace &f, int pw, int ph)
{
    std::vector<uint8_t> out(size_t(pw) * ph, 0);
    const int W = f.width(), H = f.height();
    for (int y = 0; y < ph; ++y)
        for (int x = 0; x < pw; ++x) {
            const int x0 = int(int64_t(x) * W / pw), x1 = std::max(x0 + 1, int(int64_t(x + 1) * W / pw));
            const int y0 = int(int64_t(y) * H / ph), y1 = std::max(y0 + 1, int(int64_t(y + 1) * H / ph));
            int64_t in = 0, all = 0;
            for (int yy = y0; yy < y1 && yy < H; ++yy)
                for (int xx = x0; xx < x1 && xx < W; ++xx) {
                    in += f.truth()[size_t(yy) * W + xx] == 255;
                    ++all;
                }
            out[size_t(y) * pw + x] = 2 * in >= all && all > 0 ? 255 : 0;
        }
    return out;
}

double iouWithTruth(const Result &r, const std::vector<uint8_t> &truth)
{
    return fratest::planeIou(r.px.data(), r.w, truth.data(), r.w, r.w, r.h);
}

// Plane rectangle of a face's analysis area at plane factor f.
fra_rect analysisArea(const fra_rect &face, int roll, int W, int H, float f)
{
    fra_rect crop{};
    fra_face_crop_rect(&face, roll, W, H, 15, &crop);
    return fra_rect{int(crop.left / f + 0.5f), int(crop.top / f + 0.5f), int(crop.right / f + 0.5f),
                    int(crop.bottom / f + 0.5f)};
}

// First plane pixel outside every area that is not 0, or an empty string.
std::string markOutside(const Result &r, const std::vector<fra_rect> &areas)
{
    for (int y = 0; y < r.h; ++y)
        for (int x = 0; x < r.w; ++x) {
            bool inside = false;
            for (const fra_rect &a : areas)
                inside = inside || (x >= a.left && x < a.right && y >= a.top && y < a.bottom);
            if (!inside && r.at(x, y) != 0)
                return std::to_string(x) + "," + std::to_string(y) + " holds " + std::to_string(r.at(x, y));
        }
    return {};
}

void dumpResult(const SyntheticFace &f, const std::string &name, const Result &r)
{
    if (!fratest::faceDumpDir())
        return;
    // Nearest upscale of the plane to the image for the overlay.
    std::vector<uint8_t> up(size_t(f.width()) * f.height());
    for (int y = 0; y < f.height(); ++y)
        for (int x = 0; x < f.width(); ++x)
            up[size_t(y) * f.width() + x] =
                r.at(int(int64_t(x) * r.w / f.width()), int(int64_t(y) * r.h / f.height()));
    f.dump(std::string(fratest::faceDumpDir()) + "/" + name, up.data(), f.width());
}

// One upright synthetic face with its outline, as the engine hands it over.
struct MaskScene
{
    SyntheticFace face;
    fra_input image;
    fra_rect rect;
    fra_outline outline;
    int32_t roll = 0;
    fra_faces faces() const { return fra_faces{&rect, &roll, &outline, 1}; }
    explicit MaskScene(const FaceOptions &o)
        : face(o), image(face.yuyvInput()), rect(face.rect()), outline{face.points95(), 95}
    {}
};

FaceOptions options(int W, int H, int faceWidth, unsigned seed, bool grey = false)
{
    FaceOptions o;
    o.width = W;
    o.height = H;
    o.faceWidth = faceWidth;
    o.centreX = W * 2 / 5;
    o.centreY = H * 2 / 5;
    o.seed = seed;
    o.grey = grey;
    return o;
}

// Per-pixel limited-range Y, U, V of a B, G, R image (the engine's coefficients).
struct Yuv444
{
    int w, h;
    std::vector<uint8_t> y, u, v;
    Yuv444(const uint8_t *bgr, int pitch, int w_, int h_)
        : w(w_), h(h_), y(size_t(w) * h), u(y.size()), v(y.size())
    {
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c) {
                const uint8_t *p = bgr + size_t(r) * pitch + 3 * c;
                const int B = p[0], G = p[1], R = p[2];
                const size_t i = size_t(r) * w + c;
                y[i] = uint8_t(((66 * R + 129 * G + 25 * B + 128) >> 8) + 16);
                u[i] = uint8_t(((-38 * R - 74 * G + 112 * B + 128) >> 8) + 128);
                v[i] = uint8_t(((112 * R - 94 * G - 18 * B + 128) >> 8) + 128);
            }
    }
    // Chroma mean over a pair (rows r0..r1 inclusive).
    uint8_t mean(const std::vector<uint8_t> &p, int c, int r0, int r1) const
    {
        const int c1 = std::min(c + 1, w - 1), r1c = std::min(r1, h - 1);
        int s =
            p[size_t(r0) * w + c] + p[size_t(r0) * w + c1] + p[size_t(r1c) * w + c] + p[size_t(r1c) * w + c1];
        return uint8_t((s + 2) / 4);
    }
};

// An input record of one of the six formats over its own planes.
struct Layout
{
    std::vector<uint8_t> planes[3];
    fra_input in{};
    Layout(const Yuv444 &s, int format)
    {
        const int W = s.w, H = s.h;
        in.format = format;
        in.width = W;
        in.height = H;
        const bool half = format == FRA_FORMAT_NV21 || format == FRA_FORMAT_NV12 || format == FRA_FORMAT_I420;
        const int cw = W / 2, ch = half ? H / 2 : H;
        if (format == FRA_FORMAT_YUYV) {
            in.pitch[0] = 4 * ((W + 1) / 2);
            planes[0].assign(size_t(in.pitch[0]) * H, 0);
            for (int r = 0; r < H; ++r)
                for (int c = 0; c < W; c += 2) {
                    uint8_t *p = &planes[0][size_t(r) * in.pitch[0] + 2 * c];
                    p[0] = s.y[size_t(r) * W + c];
                    p[2] = c + 1 < W ? s.y[size_t(r) * W + c + 1] : 0;
                    p[1] = s.mean(s.u, c, r, r);
                    p[3] = s.mean(s.v, c, r, r);
                }
            in.plane[0] = planes[0].data();
            return;
        }
        in.pitch[0] = W;
        planes[0] = s.y;
        const bool planar = format == FRA_FORMAT_I420 || format == FRA_FORMAT_I422;
        in.pitch[1] = planar ? cw : 2 * cw;
        in.pitch[2] = planar ? cw : 0;
        planes[1].assign(size_t(in.pitch[1]) * ch + 1, 0);
        if (planar)
            planes[2].assign(size_t(cw) * ch + 1, 0);
        for (int r = 0; r < ch; ++r)
            for (int c = 0; c < cw; ++c) {
                const int r0 = half ? 2 * r : r, r1 = half ? 2 * r + 1 : r;
                const uint8_t U = s.mean(s.u, 2 * c, r0, r1), V = s.mean(s.v, 2 * c, r0, r1);
                if (planar) {
                    planes[1][size_t(r) * cw + c] = U;
                    planes[2][size_t(r) * cw + c] = V;
                } else {
                    uint8_t *p = &planes[1][size_t(r) * in.pitch[1] + 2 * c];
                    p[0] = format == FRA_FORMAT_NV21 ? V : U;
                    p[1] = format == FRA_FORMAT_NV21 ? U : V;
                }
            }
        for (int i = 0; i < 3; ++i)
            in.plane[i] = planes[i].empty() ? nullptr : planes[i].data();
    }
};

// The plane of a build put together from its steps: for each face of the prepared
// list, the analysis rectangle at tolerance 15, the work scale at the plane's ratio
// without blending, the work image, the face in work coordinates (rectangle
// truncated, outline points rounded, both clamped), the region, and the paste at the
// analysis rectangle rounded into the plane.
struct StepPlane
{
    std::vector<uint8_t> px;
    std::vector<float> pointFractions; // of the outline points in work coordinates
    std::vector<float> sideFractions;  // of each face's left and top in work coordinates
    std::vector<fra_rect> pasted;      // each face's plane rectangle
    std::vector<float> pasteFractions; // of each face's plane rectangle before rounding
};

StepPlane stepPlane(const fra_input &image, const fra_faces &faces, int pw, int ph)
{
    StepPlane out;
    Plane plane(pw, ph);
    std::memset(plane.bytes.data(), 0, plane.bytes.size());
    fra_face_list list{};
    EXPECT_EQ(fra_faces_copy(nullptr, &faces, &list), 0);
    fra_faces_prepare(&list, image.width, image.height);
    const float ratio = float(image.width) / float(pw);
    const auto clampTo = [](int v, int side) { return side < 2 ? 0 : std::min(std::max(v, 0), side - 1); };
    const auto frac = [](float v) { return v - float(int(v)); };
    for (int i = 0; i < list.count; ++i) {
        const fra_rect &r = list.rects[i];
        const int roll = list.rolls[i];
        fra_rect crop{};
        fra_face_crop_rect(&r, roll, image.width, image.height, 15, &crop);
        float sw = 0.0f;
        fra_work_scale(&crop, fra_face_axis_size(&r, roll), roll, ratio, &sw, 0);
        fra_input work{};
        EXPECT_EQ(fra_face_work_image(nullptr, &image, sw, &crop, &work), 0);
        const int ww = work.width, wh = work.height;
        const float sides[4] = {(r.left - crop.left) / sw, (r.top - crop.top) / sw, (r.right - crop.left) / sw,
                                (r.bottom - crop.top) / sw};
        out.sideFractions.push_back(frac(sides[0]));
        out.sideFractions.push_back(frac(sides[1]));
        fra_face_rec rec{clampTo(int(sides[0]), ww), clampTo(int(sides[1]), wh), clampTo(int(sides[2]), ww),
                         clampTo(int(sides[3]), wh), roll, 0, nullptr};
        std::vector<int32_t> pts;
        if (list.outlines && list.outlines[i].points && list.outlines[i].count > 0) {
            const fra_list_outline &o = list.outlines[i];
            for (int k = 0; k < o.count; ++k) {
                const float x = (o.points[2 * k] - crop.left) / sw, y = (o.points[2 * k + 1] - crop.top) / sw;
                out.pointFractions.push_back(frac(x));
                out.pointFractions.push_back(frac(y));
                pts.push_back(clampTo(int(x + 0.5f), ww));
                pts.push_back(clampTo(int(y + 0.5f), wh));
            }
            rec.count = o.count;
            rec.points = pts.data();
        }
        fra_image *mask = fra_image_create(nullptr, ww, wh, 8, 1);
        EXPECT_EQ(fra_face_region_build(nullptr, &work, &rec, mask, 0), 0);
        const float edges[4] = {crop.left / ratio, crop.top / ratio, crop.right / ratio, crop.bottom / ratio};
        for (float v : edges)
            out.pasteFractions.push_back(frac(v));
        const fra_rect area{int(edges[0] + 0.5f), int(edges[1] + 0.5f), int(edges[2] + 0.5f), int(edges[3] + 0.5f)};
        out.pasted.push_back(area);
        EXPECT_EQ(fra_mask_paste_max10(mask, &area, &plane.m), 0);
        fra_image_free(nullptr, &mask);
        fra_input_free(nullptr, &work);
    }
    fra_faces_free(nullptr, &list);
    out.px.resize(size_t(pw) * ph);
    for (int y = 0; y < ph; ++y)
        std::memcpy(&out.px[size_t(y) * pw], plane.m.data + size_t(y) * plane.m.pitch, size_t(pw));
    return out;
}

} // namespace

TEST(FraMaskBuild, UprightGeneratedOutlineHasRollZero)
{
    const SyntheticFace f(options(400, 400, 120, 2));
    const fra_rect rect = f.rect();
    const fra_outline outline{f.points95(), 95};
    const int32_t roll = 77;
    const fra_faces faces{&rect, &roll, &outline, 1};
    fra_face_list list{};
    ASSERT_EQ(fra_faces_copy(nullptr, &faces, &list), 0);
    ASSERT_EQ(fra_faces_prepare(&list, f.width(), f.height()), 0);
    EXPECT_EQ(list.rolls[0], 0);
    fra_faces_free(nullptr, &list);
}

// 1,000 x 800 with the engine's 125 x 100 plane and with the library's own.
TEST(FraMaskBuild, GeneratedFacesAtBothScales)
{
    // Each bar is the first measured IoU less 0.03.
    struct Case
    {
        int faceWidth;
        unsigned seed;
        bool enginePlane;
        double minIou;
    } cases[] = {
        {200, 11, true, 0.90},
        {260, 12, true, 0.88},
        {200, 13, false, 0.94},
        {120, 14, false, 0.92},
    };
    for (const Case &c : cases) {
        const MaskScene s(options(1000, 800, c.faceWidth, c.seed));
        const int e = engineScale(1000, 800);
        const Result r =
            c.enginePlane ? build(s.image, s.faces(), 1000 / e, 800 / e) : build(s.image, s.faces());
        ASSERT_EQ(r.status, 0) << c.faceWidth;
        const float f = 1000.0f / float(r.w);
        ASSERT_GE((s.rect.right - s.rect.left) / f, 20.0f) << "face at least 20 plane pixels across";
        const double iou = iouWithTruth(r, truthOnPlane(s.face, r.w, r.h));
        dumpResult(s.face, "build_" + std::to_string(c.faceWidth) + (c.enginePlane ? "_engine" : "_own"), r);
        EXPECT_GE(iou, c.minIou) << "face " << c.faceWidth << (c.enginePlane ? " engine plane" : " own plane")
                                 << " " << r.w << " x " << r.h;
        RecordProperty("iou_" + std::to_string(c.faceWidth) + (c.enginePlane ? "_engine" : "_own"),
                       std::to_string(iou));
        EXPECT_EQ(markOutside(r, {analysisArea(s.rect, 0, 1000, 800, f)}), "");
    }
}

TEST(FraMaskBuild, LargeImageAtBothScales)
{
    const MaskScene s(options(4000, 3000, 800, 21));
    const int e = engineScale(4000, 3000);
    ASSERT_EQ(e, 32);
    for (bool enginePlane : {true, false}) {
        const Result r =
            enginePlane ? build(s.image, s.faces(), 4000 / e, 3000 / e) : build(s.image, s.faces());
        ASSERT_EQ(r.status, 0);
        if (enginePlane) {
            EXPECT_EQ(r.w, 125);
            EXPECT_EQ(r.h, 93);
        }
        const float f = 4000.0f / float(r.w);
        const double iou = iouWithTruth(r, truthOnPlane(s.face, r.w, r.h));
        dumpResult(s.face, enginePlane ? "build_4000_engine" : "build_4000_own", r);
        // First measured 0.874 and 0.960.
        EXPECT_GE(iou, enginePlane ? 0.84 : 0.93) << (enginePlane ? "engine plane" : "own plane");
        EXPECT_EQ(markOutside(r, {analysisArea(s.rect, 0, 4000, 3000, f)}), "");
    }
}

TEST(FraMaskBuild, OverlappingFacesKeepTheLargerValue)
{
    const MaskScene s(options(1000, 800, 200, 31));
    const fra_rect a = s.rect;
    const int w = a.right - a.left;
    const fra_rect b{a.left + w * 2 / 5, a.top + w / 5, a.right + w * 2 / 5, a.bottom + w / 5};
    const fra_rect both[2] = {a, b};
    const fra_outline outlines[2] = {s.outline, {nullptr, 0}};
    const int32_t rolls[2] = {0, 0};
    const fra_faces fa{&both[0], rolls, &outlines[0], 1};
    const fra_faces fb{&both[1], rolls, &outlines[1], 1};
    const fra_faces fab{both, rolls, outlines, 2};
    for (bool enginePlane : {true, false}) {
        const int pw = enginePlane ? 125 : 0, ph = enginePlane ? 100 : 0;
        // The library's own plane follows the widest face: give the single runs the
        // same plane as the pair.
        const Result rab = build(s.image, fab, pw, ph);
        const Result ra = build(s.image, fa, rab.w, rab.h);
        const Result rb = build(s.image, fb, rab.w, rab.h);
        ASSERT_EQ(rab.status, 0);
        ASSERT_EQ(ra.status, 0);
        ASSERT_EQ(rb.status, 0);
        int overlap = 0;
        for (int y = 0; y < rab.h; ++y)
            for (int x = 0; x < rab.w; ++x) {
                ASSERT_EQ(rab.at(x, y), std::max(ra.at(x, y), rb.at(x, y))) << x << "," << y;
                overlap += ra.at(x, y) > 0 && rb.at(x, y) > 0 && ra.at(x, y) != rb.at(x, y);
            }
        EXPECT_GT(overlap, 0) << "the two faces overlap with different values";
    }
}

// Each face of a build goes through exactly the steps above. The cases reach what a
// slip in the glue would change: outline points that round up in work coordinates,
// a roll just outside the analysis rectangle's tolerance (15 and 345), work scales
// set by the 65-pixel bound (where any blending would show), and a paste rectangle
// whose bottom rounds up onto the plane's last row, where the neck reaches.
TEST(FraMaskBuild, EachFaceFollowsItsSteps)
{
    struct Case
    {
        const char *what;
        int faceWidth, centreY;
        bool outline, enginePlane;
        int roll;
    } cases[] = {
        {"95 points, own plane", 85, 150, true, false, 0},
        {"no outline at roll 15", 85, 150, false, false, 15},
        {"roll 345, engine plane, neck at the bottom row", 90, 325, false, true, 345},
        // An upright face handed over at roll 90: the rectangle alone places the
        // seeds, so a pixel on its left or top shows in the region.
        {"rectangle only at a wrong roll, left and top past a half pixel", 84, 150, false, false, 90},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FaceOptions o = options(500, 400, c.faceWidth, 71);
        o.centreY = c.centreY;
        const MaskScene s(o);
        const int32_t roll = c.roll;
        const fra_faces faces{&s.rect, &roll, c.outline ? &s.outline : nullptr, 1};
        const Result r = c.enginePlane ? build(s.image, faces, 125, 100) : build(s.image, faces);
        ASSERT_EQ(r.status, 0);
        const StepPlane want = stepPlane(s.image, faces, r.w, r.h);
        int differ = 0;
        for (size_t i = 0; i < want.px.size(); ++i)
            differ += want.px[i] != r.px[i];
        EXPECT_EQ(differ, 0) << "plane pixels unlike the steps' plane";
        EXPECT_GT(std::count_if(r.px.begin(), r.px.end(), [](uint8_t v) { return v == 255; }), 100);
        // The cases reach the roundings they are there for.
        if (c.enginePlane) {
            // The analysis rectangle's bottom rounds up onto the plane's last row,
            // where the neck reaches.
            const fra_rect &a = want.pasted[0];
            ASSERT_GE(want.pasteFractions[3], 0.5f);
            ASSERT_EQ(a.bottom, r.h);
            int neck = 0;
            for (int x = a.left; x < a.right; ++x)
                neck += r.at(x, r.h - 1) == 255;
            EXPECT_GT(neck, 3);
        }
        if (c.roll == 90) {
            // Truncated, not rounded: both sides fall past the half.
            ASSERT_GE(want.sideFractions[0], 0.5f);
            ASSERT_GE(want.sideFractions[1], 0.5f);
        }
        if (c.outline) {
            EXPECT_GT(std::count_if(want.pointFractions.begin(), want.pointFractions.end(),
                                    [](float f) { return f >= 0.5f; }),
                      20);
        }
    }
}

TEST(FraMaskBuild, EveryInputFormatAgreesWithYuyv)
{
    const SyntheticFace face(options(1000, 800, 200, 41));
    const Yuv444 yuv(face.bgr().data(), face.bgrPitch(), face.width(), face.height());
    const fra_rect rect = face.rect();
    const fra_outline outline{face.points95(), 95};
    const fra_faces faces{&rect, nullptr, &outline, 1};
    const Layout yuyv(yuv, FRA_FORMAT_YUYV);
    const Result ref = build(yuyv.in, faces, 125, 100);
    ASSERT_EQ(ref.status, 0);
    const std::vector<uint8_t> truth = truthOnPlane(face, 125, 100);
    EXPECT_GE(iouWithTruth(ref, truth), 0.90);
    for (int format : {FRA_FORMAT_NV21, FRA_FORMAT_NV12, FRA_FORMAT_I420, FRA_FORMAT_NV16, FRA_FORMAT_I422}) {
        const Layout l(yuv, format);
        const Result r = build(l.in, faces, 125, 100);
        ASSERT_EQ(r.status, 0) << format;
        EXPECT_GE(fratest::planeIou(r.px.data(), 125, ref.px.data(), 125, 125, 100), 0.9) << format;
    }
}

TEST(FraMaskBuild, GreyFaceStillMarksItsSkin)
{
    const MaskScene s(options(1000, 800, 200, 51, true));
    const Result r = build(s.image, s.faces(), 125, 100);
    ASSERT_EQ(r.status, 0);
    const std::vector<uint8_t> truth = truthOnPlane(s.face, 125, 100);
    int64_t inTruth = 0, marked = 0;
    for (size_t i = 0; i < truth.size(); ++i) {
        inTruth += truth[i] == 255;
        marked += truth[i] == 255 && r.px[i] >= 128;
    }
    dumpResult(s.face, "build_grey", r);
    ASSERT_GT(inTruth, 0);
    // First measured 0.96 (at least a quarter is the floor).
    EXPECT_GE(double(marked) / double(inTruth), 0.9) << marked << " of " << inTruth;
}

TEST(FraMaskBuild, FailingFaceKeepsTheFacesBeforeIt)
{
    const MaskScene s(options(1000, 800, 200, 61));
    const fra_rect rects[3] = {s.rect, {600, 500, 600, 560}, {700, 100, 800, 220}};
    const fra_faces faces{rects, nullptr, nullptr, 3};
    const fra_faces first{rects, nullptr, nullptr, 1};
    const Result r = build(s.image, faces, 125, 100);
    const Result one = build(s.image, first, 125, 100);
    EXPECT_EQ(r.status, FRA_E_FACE_SIZE) << "a rectangle of width 0 at roll 0";
    ASSERT_EQ(one.status, 0);
    EXPECT_EQ(r.px, one.px) << "the first face pasted, the third never reached";
    EXPECT_GT(std::count_if(one.px.begin(), one.px.end(), [](uint8_t v) { return v > 0; }), 0);
}

// messi5.jpg: one face of about 37 pixels; a hand-drawn skin polygon of it.
TEST(FraMaskBuild, Photograph)
{
    QImage photo(testutil::dataPath(QStringLiteral("messi5.jpg")));
    ASSERT_FALSE(photo.isNull());
    photo = photo.convertToFormat(QImage::Format_BGR888);
    ASSERT_EQ(photo.width(), 548);
    ASSERT_EQ(photo.height(), 342);
    const fra_rect rect{227, 94, 264, 131};
    // Eye centres, then mouth corners.
    const int32_t points[8] = {239, 107, 250, 107, 240, 124, 251, 122};
    const int polygon[][2] = {{238, 97},  {247, 91},  {256, 93},  {257, 105}, {255, 118}, {251, 127},
                              {243, 130}, {234, 127}, {226, 121}, {220, 113}, {223, 108}, {233, 104}};
    const int n = int(sizeof polygon / sizeof polygon[0]);
    const auto insidePolygon = [&](double x, double y) {
        bool in = false;
        for (int i = 0, j = n - 1; i < n; j = i++) {
            const double xi = polygon[i][0], yi = polygon[i][1], xj = polygon[j][0], yj = polygon[j][1];
            if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi)
                in = !in;
        }
        return in;
    };
    const int e = engineScale(548, 342);
    ASSERT_EQ(e, 4);
    const int pw = 548 / e, ph = 342 / e;
    for (bool grey : {false, true}) {
        QImage img =
            grey ? photo.convertToFormat(QImage::Format_Grayscale8).convertToFormat(QImage::Format_BGR888)
                 : photo;
        std::vector<uint8_t> bgr(size_t(548) * 3 * 342);
        for (int y = 0; y < 342; ++y)
            std::memcpy(&bgr[size_t(y) * 548 * 3], img.constScanLine(y), 548 * 3);
        const Layout yuyv(Yuv444(bgr.data(), 548 * 3, 548, 342), FRA_FORMAT_YUYV);
        for (bool withPoints : {true, false}) {
            const fra_outline outline{withPoints ? points : nullptr, withPoints ? 4 : 0};
            const fra_faces faces{&rect, nullptr, &outline, 1};
            const Result r = build(yuyv.in, faces, pw, ph);
            const std::string what =
                std::string(grey ? "grey" : "colour") + (withPoints ? ", 4 points" : ", no outline");
            ASSERT_EQ(r.status, 0) << what;
            EXPECT_EQ(markOutside(r, {analysisArea(rect, 0, 548, 342, 548.0f / pw)}), "") << what;
            int inPolygon = 0, marked = 0;
            for (int y = 0; y < ph; ++y)
                for (int x = 0; x < pw; ++x)
                    if (insidePolygon(x * 548.0 / pw + 2.0, y * 342.0 / ph + 2.0)) {
                        ++inPolygon;
                        marked += r.at(x, y) > 0;
                    }
            ASSERT_GT(inPolygon, 20);
            // At least half; 57 or 58 of the 58 were first measured.
            EXPECT_GE(10 * marked, 9 * inPolygon) << what << ": " << marked << " of " << inPolygon;
        }
    }
}

// Awkward faces and images: every call ends with 0 or one of the library's codes.
TEST(FraMaskBuild, SweepRunsClean)
{
    const int listed[] = {0,          FRA_E_NOMEM,  FRA_E_FACE_SIZE, FRA_E_SCALE,      FRA_E_ARG,
                          FRA_E_NULL, FRA_E_FORMAT, FRA_E_NO_FACES,  FRA_E_GRAPH_SIZE, FRA_E_MASK_SIZE};
    const auto isListed = [&](int s) {
        return std::find(std::begin(listed), std::end(listed), s) != std::end(listed);
    };
    const SyntheticFace f(options(161, 121, 40, 71));
    const SyntheticFace odd(options(97, 75, 30, 72));
    std::mt19937 rng(99);
    int calls = 0;
    // The generator makes even sizes; one column and row fewer gives odd ones.
    fra_input oddImage = odd.yuyvInput();
    oddImage.width -= 1;
    oddImage.height -= 1;
    ASSERT_EQ(oddImage.width % 2, 1);
    ASSERT_EQ(oddImage.height % 2, 1);
    const auto run = [&](const SyntheticFace &face, int planeW, int planeH,
                         const std::vector<fra_rect> &rects, const std::vector<int32_t> &rolls, bool outlines,
                         const std::string &what) {
        const fra_input image = &face == &odd ? oddImage : face.yuyvInput();
        std::vector<fra_outline> o(rects.size(), fra_outline{nullptr, 0});
        if (outlines)
            for (size_t i = 0; i < o.size(); i += 2)
                o[i] = fra_outline{face.points95(), 95};
        const fra_faces faces{rects.data(), rolls.data(), o.data(), int(rects.size())};
        const Result r = build(image, faces, planeW, planeH);
        ++calls;
        EXPECT_TRUE(isListed(r.status)) << what << ": " << r.status;
    };
    // Every roll, with and without the outline, on the engine's plane.
    for (int roll = 0; roll < 360; ++roll)
        run(f, 80, 60, {f.rect()}, {roll}, roll % 2 == 0, "roll " + std::to_string(roll));
    // Corners, edges, larger than the image, 1 to 3 pixels wide, on both planes.
    const std::vector<fra_rect> awkward = {
        {-20, -20, 20, 25},     {140, 100, 200, 160}, {-30, 40, 10, 90}, {150, -10, 170, 30},
        {-500, -500, 900, 900}, {0, 0, 161, 121},     {70, 60, 71, 61},  {70, 60, 72, 63},
        {70, 60, 73, 60},       {159, 119, 160, 120}, {0, 60, 3, 64},    {80, 0, 82, 2},
    };
    for (size_t i = 0; i < awkward.size(); ++i)
        for (int roll : {0, 30, 90, 200, 270}) {
            run(f, 80, 60, {awkward[i]}, {roll}, false, "rectangle " + std::to_string(i));
            run(f, 0, 0, {awkward[i]}, {roll}, true, "own plane, rectangle " + std::to_string(i));
        }
    // Odd image sizes and 1 to 32 faces.
    std::uniform_int_distribution<int> px(-10, 100), side(1, 40), angle(0, 359);
    for (int count : {1, 2, 5, 17, 32}) {
        std::vector<fra_rect> rects;
        std::vector<int32_t> rolls;
        for (int i = 0; i < count; ++i) {
            const int x = px(rng), y = px(rng), w = side(rng);
            rects.push_back({x, y, x + w, y + side(rng)});
            rolls.push_back(angle(rng));
        }
        run(odd, 48, 37, rects, rolls, true, std::to_string(count) + " faces");
        run(odd, 0, 0, rects, rolls, false, std::to_string(count) + " faces, own plane");
    }
    EXPECT_GT(calls, 400);
}
