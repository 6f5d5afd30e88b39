// Face Clean on a face that fills a 24-megapixel photo, as the tool runs it: the face of
// tests/data/messi5.jpg scaled to about 3000 pixels tall on a 6000 × 4000 picture, with
// fine skin grain added, found by the face kit's detector on the YUYV record, outlined,
// then Skin Whiten and Skin Soften through the context. Such a face is softened in
// several row bands; the change must run smoothly across their boundaries.

#include "facekitfixtures.h"
#include "iqfacebeautycontext.h"

#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

namespace {
namespace largeface {

using namespace kitfixture;

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

struct Portrait
{
    std::unique_ptr<ColourYuyv> image;
    QRect face;
};

// The face of the sample photo, scaled so that it is about three quarters of the
// picture's height, with seeded grain of about ±6 levels.
Portrait makePortrait()
{
    Portrait out;
    const cv::Mat small = photo("messi5.jpg");
    const ColourYuyv smallImage(small);
    const auto found = detectFacesInOffscreen(&smallImage.record);
    if (found.size() != 1)
        return out;
    const QRect r = found[0]->rect;
    const double scale = 0.75 * kHeight / r.height();
    const int cropW = int(kWidth / scale), cropH = int(kHeight / scale);
    const cv::Rect crop = cv::Rect(r.center().x() - cropW / 2, r.center().y() - cropH / 2, cropW, cropH) &
                          cv::Rect(0, 0, small.cols, small.rows);
    cv::Mat big;
    cv::resize(small(crop), big, cv::Size(kWidth, kHeight), 0, 0, cv::INTER_CUBIC);
    std::mt19937 rng(5);
    for (int y = 0; y < big.rows; ++y) {
        auto *row = big.ptr<cv::Vec3b>(y);
        for (int x = 0; x < big.cols; ++x) {
            const int grain = int(rng() % 13) - 6;
            for (int c = 0; c < 3; ++c)
                row[x][c] = cv::saturate_cast<uint8_t>(row[x][c] + grain);
        }
    }
    out.image = std::make_unique<ColourYuyv>(big);
    return out;
}

const Portrait &portrait()
{
    static const Portrait p = makePortrait();
    return p;
}

// The mean luma change of each row over the middle of the face's width.
std::vector<double> rowChange(const ColourYuyv &before, const ColourYuyv &after, const QRect &face)
{
    const int x0 = face.left() + face.width() / 5, x1 = face.right() - face.width() / 5;
    std::vector<double> change(size_t(face.height()), 0.0);
    for (int y = face.top(); y <= face.bottom(); ++y) {
        double sum = 0;
        for (int x = x0; x < x1; ++x)
            sum += int(after.luma(x, y)) - int(before.luma(x, y));
        change[size_t(y - face.top())] = sum / (x1 - x0);
    }
    return change;
}

// Rows where the change jumps from the row above by more than 0.5 levels and by more
// than four times the median jump of the 32 rows around.
std::vector<int> seamRows(const std::vector<double> &change, int firstRow)
{
    std::vector<double> jump(change.size(), 0.0);
    for (size_t y = 1; y < change.size(); ++y)
        jump[y] = std::abs(change[y] - change[y - 1]);
    std::vector<int> seams;
    for (size_t y = 17; y + 16 < jump.size(); ++y) {
        std::vector<double> around;
        for (size_t k = y - 16; k <= y + 16; ++k)
            if (k != y)
                around.push_back(jump[k]);
        std::nth_element(around.begin(), around.begin() + long(around.size() / 2), around.end());
        const double typical = around[around.size() / 2];
        if (jump[y] > 0.5 && jump[y] > 4 * typical)
            seams.push_back(firstRow + int(y));
    }
    return seams;
}

// Mean squared difference of the luma from its 5 × 5 box mean over the face's middle.
double grainEnergy(const ColourYuyv &image, const QRect &face)
{
    const cv::Rect r(face.left() + face.width() / 4, face.top() + face.height() / 4, face.width() / 2,
                     face.height() / 2);
    cv::Mat patch, blurred;
    image.lumaPlane()(r).convertTo(patch, CV_32F);
    cv::blur(patch, blurred, cv::Size(5, 5));
    const cv::Mat d = patch - blurred;
    return cv::mean(d.mul(d))[0];
}

struct Levels
{
    int soften;
    int whiten;
};

class FaceCleanLargeFace : public ::testing::TestWithParam<Levels>
{};

TEST_P(FaceCleanLargeFace, ChangesTheFaceWithoutSeams)
{
    requireLandmarkModel();
    const Portrait &p = portrait();
    ASSERT_TRUE(p.image) << "no face in the sample photo";
    const ColourYuyv &src = *p.image;
    const auto faces = detectFacesInOffscreen(&src.record);
    ASSERT_EQ(faces.size(), 1u);
    const QRect face = faces[0]->rect;
    ASSERT_GT(face.height(), 2000) << "the face must be larger than a band";

    const Levels levels = GetParam();
    IQFaceBeautyContext context({faces[0]});
    IQFaceParams params;
    params.softenLevel = levels.soften;
    params.whitenLevel = levels.whiten;
    params.softenEnable = levels.soften > 0 ? 1 : 2;
    params.whitenEnable = levels.whiten > 0 ? 1 : 2;
    ASSERT_EQ(context.locateOutlines(&src.record), 0);
    context.setFaceParams(params, 0);
    ColourYuyv out(src);
    ASSERT_EQ(context.process(&src.record, &out.record), 0);
    fb_face_status status{};
    ASSERT_TRUE(context.featureStatuses(0, &status));
    EXPECT_EQ(status.softenWhiten, 0);

    const std::vector<double> change = rowChange(src, out, face);
    const std::vector<int> seams = seamRows(change, face.top());
    std::string listed;
    for (int y : seams)
        listed += " " + std::to_string(y) + " (" + std::to_string(change[size_t(y - face.top())]) +
                  " after " + std::to_string(change[size_t(y - face.top() - 1)]) + ")";
    EXPECT_TRUE(seams.empty()) << "seam rows:" << listed;

    // The face still changes as much: whitening brightens its middle rows by about 28
    // levels, softening takes about three quarters of the grain.
    double middle = 0;
    for (size_t y = change.size() / 4; y < 3 * change.size() / 4; ++y)
        middle += change[y];
    middle /= double(change.size() / 2);
    if (levels.whiten > 0) {
        EXPECT_GT(middle, 20.0);
    }
    if (levels.soften > 0) {
        EXPECT_LT(grainEnergy(out, face), 0.4 * grainEnergy(src, face))
            << grainEnergy(src, face) << " to " << grainEnergy(out, face);
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, FaceCleanLargeFace,
                         ::testing::Values(Levels{0, 71}, Levels{83, 0}, Levels{83, 71}),
                         [](const ::testing::TestParamInfo<Levels> &info) {
                             return "Soften" + std::to_string(info.param.soften) + "Whiten" +
                                    std::to_string(info.param.whiten);
                         });

} // namespace largeface
} // namespace
