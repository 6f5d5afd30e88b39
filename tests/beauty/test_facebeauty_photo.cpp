// Face Clean end to end through the context: tests/data/messi5.jpg upscaled eight
// times with dark spots on the cheeks and a darkened band under each eye, the
// real face kit and face-region library, every feature at 50.

#include "facekitfixtures.h"
#include "fb_blemish_records.h"
#include "fb_engine.h"
#include "iqfacebeautycontext.h"

#include <opencv2/imgproc.hpp>

#include <QCryptographicHash>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

using namespace kitfixture;

constexpr int kUpscale = 8;

struct Band
{
    cv::Point2d c;
    cv::Size2d axes;
};

struct Scene
{
    explicit Scene(const cv::Mat &bgr) : image(bgr) {}
    ColourYuyv image;
    QRect face;
    std::vector<Spot> spots;
    std::vector<Band> bands;
    std::vector<cv::Rect> cheeks;
};

// Spots darkened by 35 with a soft rim; bands by up to 22 with a smooth fall-off.
std::unique_ptr<Scene> makeScene()
{
    // Detection and fitting run on the small photo, and their results are scaled up afterwards. A
    // failed step records an EXPECT failure and returns nullptr, because an ASSERT macro can't be
    // used in a function that returns a value; the caller has to check the pointer.
    const cv::Mat small = photo("messi5.jpg");
    const ColourYuyv smallImage(small);
    const auto found = detectFacesInOffscreen(&smallImage.record);
    EXPECT_EQ(found.size(), 1u);
    if (found.size() != 1)
        return nullptr;
    const QRect r = found[0]->rect;
    const Fit fitted = fit(&smallImage.record, {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}, 1);
    EXPECT_EQ(fitted.status, 0);
    if (fitted.status != 0)
        return nullptr;

    cv::Mat big;
    cv::resize(small, big, cv::Size(), kUpscale, kUpscale, cv::INTER_CUBIC);
    auto made = std::make_unique<Scene>(big);
    Scene &scene = *made;
    scene.face = QRect(r.x() * kUpscale, r.y() * kUpscale, r.width() * kUpscale, r.height() * kUpscale);
    fk_outline o = fitted.outline;
    // A small pixel becomes an 8 x 8 block, so half a block is added to land in its middle:
    // coordinate 10 becomes 84, within the block 80 to 87.
    for (fk_point &p : o.points)
        p = fk_point{p.x * kUpscale + kUpscale / 2, p.y * kUpscale + kUpscale / 2};

    // Each spot lies 45% of the way from one outline point to another, so it follows the fitted
    // face instead of fixed coordinates.
    scene.spots = {
        {at(o, 3) + 0.45 * (at(o, 67) - at(o, 3)), 5.0},
        {at(o, 15) + 0.45 * (at(o, 70) - at(o, 15)), 4.0},
        {at(o, 5) + 0.45 * (at(o, 75) - at(o, 5)), 4.5},
        {at(o, 13) + 0.45 * (at(o, 81) - at(o, 13)), 6.0},
    };
    for (const Spot &s : scene.spots) {
        // The margin of 2 makes up for truncating both the radius and the centre. With radius 4.5
        // the reach is 6, and the loop still passes the rim's end at 5 when the centre's fraction
        // is close to 1.
        const int reach = int(s.radius) + 2;
        for (int y = int(s.c.y) - reach; y <= int(s.c.y) + reach; ++y)
            for (int x = int(s.c.x) - reach; x <= int(s.c.x) + reach; ++x) {
                // Full cover up to radius - 0.5, none from radius + 0.5, linear between. For
                // radius 5, a pixel at distance 5 has cover 0.5 and loses lround(17.5) = 18.
                const double cover = std::clamp(s.radius + 0.5 - std::hypot(x - s.c.x, y - s.c.y), 0.0, 1.0);
                uint8_t &v = scene.image.luma(x, y);
                // The clamp comes before the cast: a luma of 20 less 35 would otherwise wrap to
                // 241 and turn a dark spot bright.
                v = uint8_t(std::max(0, v - int(std::lround(35 * cover))));
            }
    }

    // Under each eye: an ellipse 0.45 eye widths below the eye's centre.
    for (auto eye : {std::make_pair(39, 45), std::make_pair(51, 57)}) {
        const double width = std::hypot(at(o, eye.second).x - at(o, eye.first).x,
                                        at(o, eye.second).y - at(o, eye.first).y);
        const cv::Point2d c = mean(o, eye.first <= 39 ? 39 : 51, eye.first <= 39 ? 50 : 62) +
                              cv::Point2d(0, 0.45 * width);
        // These are half axes. For an eye 100 pixels wide the centre lies 45 below the eye's, and
        // the band runs 45 to each side and 16 up and down, so from 29 to 61 below the eye's
        // centre.
        const Band band{c, cv::Size2d(0.45 * width, 0.16 * width)};
        scene.bands.push_back(band);
        for (int y = int(c.y - band.axes.height) - 1; y <= int(c.y + band.axes.height) + 1; ++y)
            for (int x = int(c.x - band.axes.width) - 1; x <= int(c.x + band.axes.width) + 1; ++x) {
                const double d = std::hypot((x - c.x) / band.axes.width, (y - c.y) / band.axes.height);
                if (d >= 1)
                    continue;
                uint8_t &v = scene.image.luma(x, y);
                // The darkening is 22 at the centre, 17 at d = 0.5 and fades to 0 at the rim, so
                // the band has no hard edge.
                v = uint8_t(std::max(0, v - int(std::lround(22 * (1 - d * d)))));
            }
    }

    // Cheek patches between the face's side and the nose wings.
    for (auto side : {std::make_pair(3, 67), std::make_pair(15, 70)}) {
        const cv::Point2d c = at(o, side.first) + 0.5 * (at(o, side.second) - at(o, side.first));
        // The patch is a square as wide as 60% of the horizontal span, centred on the midpoint. A
        // span of 200 gives half = 60, so 120 x 120. The first two spots lie on these same lines,
        // which is why highPassEnergy() has to mask them.
        const int half = int(std::abs(at(o, side.second).x - at(o, side.first).x) * 0.3);
        scene.cheeks.emplace_back(int(c.x) - half, int(c.y) - half, 2 * half, 2 * half);
    }
    return made;
}

// Ring mean minus disk mean around the spot.
double contrast(const ColourYuyv &image, const Spot &s)
{
    // The disk takes just the fully darkened pixels, and the ring starts 3 pixels past the radius,
    // so the soft rim counts in neither. A dark spot gives a positive result: skin at 150 around a
    // spot at 115 gives 35.
    double disk = 0, ring = 0;
    int nd = 0, nr = 0;
    const int reach = int(s.radius) + 7;
    for (int y = int(s.c.y) - reach; y <= int(s.c.y) + reach; ++y)
        for (int x = int(s.c.x) - reach; x <= int(s.c.x) + reach; ++x) {
            const double d = std::hypot(x - s.c.x, y - s.c.y);
            if (d <= s.radius - 0.5) {
                disk += image.luma(x, y);
                ++nd;
            } else if (d >= s.radius + 3 && d <= s.radius + 6) {
                ring += image.luma(x, y);
                ++nr;
            }
        }
    return ring / nr - disk / nd;
}

double bandMean(const ColourYuyv &image, const Band &b)
{
    // Stopping at 0.8 of the ellipse leaves out the faint rim. Inside it makeScene() took off at
    // least about 8 levels, so a change there stands out in the mean.
    double sum = 0;
    int n = 0;
    for (int y = int(b.c.y - b.axes.height); y <= int(b.c.y + b.axes.height); ++y)
        for (int x = int(b.c.x - b.axes.width); x <= int(b.c.x + b.axes.width); ++x)
            if (std::hypot((x - b.c.x) / b.axes.width, (y - b.c.y) / b.axes.height) < 0.8) {
                sum += image.luma(x, y);
                ++n;
            }
    return sum / n;
}

// Mean squared difference of the luma from its Gaussian blur (sigma half the
// upscale: the skin's texture is that coarse now), away from the spots.
double highPassEnergy(const cv::Mat &luma, const cv::Rect &r, const std::vector<Spot> &spots)
{
    cv::Mat patch, blurred;
    // Float samples keep the sign of the difference; unsigned bytes would clip negative values to
    // 0 in the subtraction.
    luma(r).convertTo(patch, CV_32F);
    cv::GaussianBlur(patch, blurred, cv::Size(0, 0), kUpscale / 2.0);
    const cv::Mat d = patch - blurred;
    // Spots are moved into patch coordinates and blanked with a margin of 8 pixels. Otherwise
    // removing a spot would lower the energy by itself and pass for smoother skin.
    cv::Mat keep(r.size(), CV_8U, cv::Scalar(255));
    for (const Spot &s : spots)
        cv::circle(keep, cv::Point(int(s.c.x) - r.x, int(s.c.y) - r.y), int(s.radius) + kUpscale,
                   cv::Scalar(0), cv::FILLED);
    return cv::mean(d.mul(d), keep)[0];
}

QByteArray hashOf(const ColourYuyv &image)
{
    return QCryptographicHash::hash(
        QByteArrayView(reinterpret_cast<const char *>(image.bytes.data()), qsizetype(image.bytes.size())),
        QCryptographicHash::Sha256);
}

} // namespace

TEST(FaceBeautyPhoto, FaceCleanAtFiftyRetouchesTheFaceAndNothingElse)
{
    requireLandmarkModel();
    const std::unique_ptr<Scene> made = makeScene();
    ASSERT_NE(made, nullptr);
    Scene &scene = *made;
    const ColourYuyv &src = scene.image;

    auto face = std::make_shared<IQFace>();
    face->rect = scene.face;
    IQFaceBeautyContext context({face});
    IQFaceParams params;
    params.blemish = true;
    params.eyeBagLevel = params.softenLevel = params.whitenLevel = params.shineLevel = 50;
    params.eyeBagEnable = params.softenEnable = params.whitenEnable = params.shineEnable = 1;
    ASSERT_EQ(context.locateOutlines(&src.record), 0);
    context.setFaceParams(params, 0);

    ColourYuyv out(src);
    // The copy supplies a matching layout and is then zeroed, so a pixel that process() fails to
    // write shows up as a difference from the source.
    std::fill(out.bytes.begin(), out.bytes.end(), 0);
    ASSERT_EQ(context.process(&src.record, &out.record), 0);
    fb_face_status status{};
    ASSERT_TRUE(context.featureStatuses(0, &status));
    EXPECT_EQ(status.prepare, 0);
    EXPECT_EQ(status.blemish, 0);
    EXPECT_EQ(status.eyeCircles, 0);
    EXPECT_EQ(status.shine, 0);
    EXPECT_EQ(status.softenWhiten, 0);

    std::vector<double> before, after;
    for (const Spot &s : scene.spots) {
        before.push_back(contrast(src, s));
        after.push_back(contrast(out, s));
    }
    // Makes sure the spots were visible to begin with; halving a contrast near zero would prove
    // nothing.
    EXPECT_GT(median(before), 10.0);
    EXPECT_LE(median(after), 0.5 * median(before)) << "before " << median(before) << ", after " << median(after);

    for (const Band &b : scene.bands)
        EXPECT_GT(bandMean(out, b), bandMean(src, b)) << "band at " << b.c.x << ", " << b.c.y;

    const cv::Mat lumaBefore = src.lumaPlane(), lumaAfter = out.lumaPlane();
    for (const cv::Rect &r : scene.cheeks)
        EXPECT_LT(highPassEnergy(lumaAfter, r, scene.spots), 0.9 * highPassEnergy(lumaBefore, r, scene.spots))
            << "cheek at " << r.x << ", " << r.y << ": " << highPassEnergy(lumaBefore, r, scene.spots) << " to "
            << highPassEnergy(lumaAfter, r, scene.spots);

    // Blemish removal stays in its search rectangle (the face with its margin); the
    // face-region mask that softening and whitening follow reaches further, over the
    // forehead and faded into the neck, but not beyond half the face's size.
    int scale = 2;
    // Starts at 2 and doubles until the reduced picture has at most 32768 pixels. A 4096 x 2048
    // picture stops at 16, where 256 x 128 is exactly 32768.
    while ((src.record.width / scale) * (src.record.height / scale) > 32768)
        scale *= 2;
    const fb_rect faceRect{scene.face.x(), scene.face.y(), scene.face.x() + scene.face.width(),
                           scene.face.y() + scene.face.height()};
    fb_rect search{};
    fb_blemish_search_rect(&faceRect, src.record.width, src.record.height, scale, &search);
    const QRect reach = scene.face.adjusted(-scene.face.width() / 2, -scene.face.height() / 2,
                                            scene.face.width() / 2, scene.face.height() / 2);
    // Counts bytes, not pixels: x / 2 is the pixel a YUYV byte belongs to, so chroma changes count
    // as well as luma. Each picture is read with its own pitch.
    long outside = 0;
    for (int y = 0; y < src.record.height; ++y)
        for (int x = 0; x < 2 * src.record.width; ++x)
            if (!reach.contains(x / 2, y))
                outside += src.bytes[size_t(y) * src.record.pitch[0] + x] !=
                           out.bytes[size_t(y) * out.record.pitch[0] + x];
    EXPECT_EQ(outside, 0);
    {
        IQFaceBeautyContext blemishOnly({face});
        IQFaceParams only;
        only.blemish = true;
        blemishOnly.locateOutlines(&src.record);
        blemishOnly.setFaceParams(only, 0);
        ColourYuyv cleaned(src);
        ASSERT_EQ(blemishOnly.process(&src.record, &cleaned.record), 0);
        // The search rectangle's right and bottom are exclusive, while QRect's two-point
        // constructor takes an inclusive corner, hence the - 1.
        const QRect searchRect(QPoint(search.left, search.top), QPoint(search.right - 1, search.bottom - 1));
        long changed = 0, beyond = 0;
        for (int y = 0; y < src.record.height; ++y)
            for (int x = 0; x < 2 * src.record.width; ++x) {
                const bool differs = src.bytes[size_t(y) * src.record.pitch[0] + x] !=
                                     cleaned.bytes[size_t(y) * cleaned.record.pitch[0] + x];
                changed += differs;
                beyond += differs && !searchRect.contains(x / 2, y);
            }
        // Without this check a run that changed nothing would pass the test on beyond.
        EXPECT_GT(changed, 0);
        EXPECT_EQ(beyond, 0);
    }

    // The same result in place, and every run the same.
    ColourYuyv inPlace(src);
    // Source and destination are the same record here, so any step that read pixels it had already
    // overwritten would make the bytes differ from the two-buffer result.
    ASSERT_EQ(context.process(&inPlace.record, &inPlace.record), 0);
    EXPECT_TRUE(inPlace.bytes == out.bytes);
    const QByteArray first = hashOf(out);
    // Nineteen more runs on the same context, with the outlines and settings from above. State
    // carried over from one run to the next would change the hash.
    for (int run = 1; run < 20; ++run) {
        ASSERT_EQ(context.process(&src.record, &out.record), 0);
        ASSERT_EQ(hashOf(out), first) << "run " << run;
    }
}
