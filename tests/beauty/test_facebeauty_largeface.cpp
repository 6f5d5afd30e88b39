// Face Clean on a face that fills a 24-megapixel photo, as the tool runs it: the face of
// tests/data/messi5.jpg scaled to about 3000 pixels tall on a 6000 × 4000 picture, with
// fine skin grain added, found by the face kit's detector on the YUYV record, outlined,
// then Skin Whiten and Skin Soften through the context. Such a face is softened in
// several row bands; the change must run smoothly across their boundaries. The same face
// cropped tightly, as a phone portrait frames it, on a plain tan wall: the change must end
// without a straight line where the face's processed region stops, and the wall beside
// the face must stay as it was, in a tight and in a loose framing alike.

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

// The rectangle of the one face the kit's detector finds in picture; empty for none or more.
QRect faceOf(const cv::Mat &picture)
{
    const ColourYuyv image(picture);
    const auto found = detectFacesInOffscreen(&image.record);
    return found.size() == 1 ? found[0]->rect : QRect();
}

// The face of the sample photo, scaled so that it is about three quarters of the
// picture's height, with seeded grain of about ±6 levels.
Portrait makePortrait()
{
    Portrait out;
    const cv::Mat small = photo("messi5.jpg");
    const QRect r = faceOf(small);
    if (r.isEmpty())
        return out;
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

// A plain wall (tan unless told) of the picture's size, with the crop of the sample photo
// around its face pasted in the middle and its sides blended into the wall over a sixth of
// its width (a straight seam between photo and wall would be an edge of its own). Without
// grain, so that the change runs smoothly wherever the pass does not stop. The crop is 1.1
// face widths wide and as tall as the picture holds; the face box is faceWidth pixels wide.
struct Framed
{
    std::unique_ptr<ColourYuyv> image;
    QRect face; // the sample photo's face box, scaled
};

const cv::Scalar kTan(130, 170, 205);        // BGR
const cv::Scalar kFaceColour(111, 120, 151); // the mean of the sample face's cheeks

Framed makeFramed(int width, int height, int faceWidth, const cv::Scalar &wall = kTan)
{
    Framed out;
    const cv::Mat small = photo("messi5.jpg");
    const QRect r = faceOf(small);
    if (r.isEmpty())
        return out;
    const double f = double(faceWidth) / r.width();
    const cv::Rect crop = cv::Rect(r.center().x() - r.width() * 11 / 20, r.center().y() - int(height / f / 2),
                                   r.width() * 11 / 10, int(height / f)) &
                          cv::Rect(0, 0, small.cols, small.rows);
    cv::Mat big;
    cv::resize(small(crop), big, cv::Size(int(crop.width * f), int(crop.height * f)), 0, 0, cv::INTER_CUBIC);
    cv::Mat canvas(height, width, CV_8UC3, wall);
    const int ox = width / 2 - int((r.center().x() - crop.x) * f),
              oy = height / 2 - int((r.center().y() - crop.y) * f);
    const cv::Rect placed = cv::Rect(ox, oy, big.cols, big.rows) & cv::Rect(0, 0, width, height);
    const int blend = big.cols / 6;
    for (int y = 0; y < height; ++y) {
        auto *row = canvas.ptr<cv::Vec3b>(y);
        for (int x = 0; x < width; ++x) {
            if (placed.contains(cv::Point(x, y))) {
                const int bx = x - ox;
                const double a = std::min(1.0, std::min(bx, big.cols - 1 - bx) / double(blend));
                const cv::Vec3b p = big.at<cv::Vec3b>(y - oy, bx);
                for (int c = 0; c < 3; ++c)
                    row[x][c] = uint8_t(std::lround(a * p[c] + (1 - a) * row[x][c]));
            }
        }
    }
    out.image = std::make_unique<ColourYuyv>(canvas);
    out.face = QRect(ox + int((r.x() - crop.x) * f), oy + int((r.y() - crop.y) * f), int(r.width() * f),
                     int(r.height() * f));
    return out;
}

// Face Clean of the face through the context: src's pixels with the face retouched.
std::unique_ptr<ColourYuyv> faceClean(const ColourYuyv &src, const QRect &face, const IQFaceParams &params,
                                      fb_face_status *status)
{
    auto record = std::make_shared<IQFace>();
    record->rect = face;
    IQFaceBeautyContext context({record});
    auto out = std::make_unique<ColourYuyv>(src);
    if (context.locateOutlines(&src.record) != 0)
        return nullptr;
    context.setFaceParams(params, 0);
    if (context.process(&src.record, &out->record) != 0 || !context.featureStatuses(0, status))
        return nullptr;
    return out;
}

// How the luma change runs from one row (rows true) or column of the picture to the next:
// the mean change of every whole line, and for every stretch of 96 pixels along the lines
// (the stretches overlapping by half) the mean step of the change from the line before.
struct LineChange
{
    std::vector<double> mean;
    std::vector<std::vector<double>> step; // [line][stretch]
};

constexpr int kStretch = 96;

LineChange lineChange(const ColourYuyv &before, const ColourYuyv &after, bool rows)
{
    const int lines = rows ? before.record.height : before.record.width;
    const int along = rows ? before.record.width : before.record.height;
    const int stretches = (along - kStretch) / (kStretch / 2) + 1;
    LineChange out{
        std::vector<double>(size_t(lines), 0.0),
        std::vector<std::vector<double>>(size_t(lines), std::vector<double>(size_t(stretches), 0.0))};
    std::vector<int> previous(size_t(along), 0), current(size_t(along), 0);
    for (int i = 0; i < lines; ++i) {
        long sum = 0;
        for (int k = 0; k < along; ++k) {
            const int x = rows ? k : i, y = rows ? i : k;
            current[size_t(k)] = int(after.luma(x, y)) - int(before.luma(x, y));
            sum += current[size_t(k)];
        }
        out.mean[size_t(i)] = double(sum) / along;
        for (int j = 0; i > 0 && j < stretches; ++j) {
            long step = 0;
            for (int k = j * kStretch / 2; k < j * kStretch / 2 + kStretch; ++k)
                step += current[size_t(k)] - previous[size_t(k)];
            out.step[size_t(i)][size_t(j)] = std::abs(double(step)) / kStretch;
        }
        std::swap(previous, current);
    }
    return out;
}

// "line at stretch start (step)" for every stretch whose step exceeds 2 levels and four
// times the median step of the same stretch over the 32 lines around.
std::string stepLines(const LineChange &change)
{
    std::string found;
    const size_t lines = change.step.size();
    for (size_t j = 0; lines > 0 && j < change.step[0].size(); ++j)
        for (size_t i = 17; i + 16 < lines; ++i) {
            if (change.step[i][j] <= 2.0)
                continue;
            std::vector<double> around;
            for (size_t k = i - 16; k <= i + 16; ++k)
                if (k != i)
                    around.push_back(change.step[k][j]);
            std::nth_element(around.begin(), around.begin() + long(around.size() / 2), around.end());
            if (change.step[i][j] > 4 * around[around.size() / 2])
                found += " " + std::to_string(i) + " at " + std::to_string(j * kStretch / 2) + " (" +
                         std::to_string(change.step[i][j]) + ")";
        }
    return found;
}

struct Rows
{
    const char *name;
    IQFaceParams params;
};

IQFaceParams rowsOn(int soften, int whiten, bool others)
{
    IQFaceParams p;
    p.softenLevel = soften;
    p.whitenLevel = whiten;
    p.softenEnable = p.whitenEnable = 1;
    if (others) {
        p.blemish = true;
        p.eyeBagLevel = p.shineLevel = 83;
        p.eyeBagEnable = p.shineEnable = 1;
    }
    return p;
}

class FaceCleanTightFace : public ::testing::TestWithParam<Rows>
{};

// The face box about 3300 pixels wide on 6000 × 4000, a tan wall beside it: the face mask
// has about 100 cells across and its region the deepest pyramid, whose coarse levels change
// a band past the mask. No row or column of the picture, the region's edges included, may
// show a step of the change, in its whole-line mean or along any stretch of 96 pixels.
TEST_P(FaceCleanTightFace, TheChangeEndsWithoutALine)
{
    requireLandmarkModel();
    static const Framed framed = makeFramed(kWidth, kHeight, 3300);
    ASSERT_TRUE(framed.image) << "no face in the sample photo";
    const ColourYuyv &src = *framed.image;
    fb_face_status status{};
    const std::unique_ptr<ColourYuyv> out = faceClean(src, framed.face, GetParam().params, &status);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(status.softenWhiten, 0);

    for (const bool rows : {true, false}) {
        const LineChange change = lineChange(src, *out, rows);
        const std::vector<int> seams = seamRows(change.mean, 0);
        std::string listed;
        for (int i : seams)
            listed += " " + std::to_string(i) + " (" + std::to_string(change.mean[size_t(i)]) + " after " +
                      std::to_string(change.mean[size_t(i - 1)]) + ")";
        EXPECT_TRUE(seams.empty()) << (rows ? "rows:" : "columns:") << listed;
        EXPECT_EQ(stepLines(change), "") << (rows ? "rows" : "columns") << " where the change steps";
    }
    // The middle of the face is whitened as before.
    const QRect middle = framed.face.adjusted(framed.face.width() / 3, framed.face.height() / 3,
                                              -framed.face.width() / 3, -framed.face.height() / 3);
    double sum = 0;
    for (int y = middle.top(); y <= middle.bottom(); ++y)
        for (int x = middle.left(); x <= middle.right(); ++x)
            sum += int(out->luma(x, y)) - int(src.luma(x, y));
    EXPECT_GT(sum / (double(middle.width()) * middle.height()), 20.0);
}

INSTANTIATE_TEST_SUITE_P(Rows, FaceCleanTightFace,
                         ::testing::Values(Rows{"SoftenAndWhiten", rowsOn(83, 71, false)},
                                           Rows{"AllFive", rowsOn(83, 71, true)}),
                         [](const ::testing::TestParamInfo<Rows> &info) { return info.param.name; });

// Skin Whiten on the wall beside the face, in a tight framing (the face box 55 % of the
// picture's width, as on a phone portrait) and a loose one (27.5 %), measured on a patch of
// the wall a fifth of the face's width wide, a quarter of its width outside the face's
// outline on either side, from the eyes to the chin. A tan wall keeps its brightness within
// 3 levels. A wall of the face's own colour is taken for skin where the face-region analysis
// looks, a quarter of the face box's width beside it: its patch on the left is whitened as
// much as the face, in both framings alike; the face mask follows the face's size. The mask
// has at most 32,768 cells at any picture size, so the framing, not the resolution, decides
// how many cells the face spans: 1500 × 1000 gives the cell counts of 24 MP.
TEST(FaceCleanFraming, SkinWhitenOnTheWallBesideTheFaceFollowsTheFace)
{
    requireLandmarkModel();
    double skinWall[2] = {};
    for (const bool tan : {true, false})
        for (const int faceWidth : {825, 412}) {
            const Framed framed = makeFramed(1500, 1000, faceWidth, tan ? kTan : kFaceColour);
            ASSERT_TRUE(framed.image) << "no face in the sample photo";
            const ColourYuyv &src = *framed.image;
            const QRect &r = framed.face;
            const Fit outline =
                fit(&src.record, {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}, 1);
            ASSERT_EQ(outline.status, 0);
            int outlineLeft = src.record.width, outlineRight = 0;
            for (int k = 0; k <= 18; ++k) {
                outlineLeft = std::min(outlineLeft, outline.outline.points[k].x);
                outlineRight = std::max(outlineRight, outline.outline.points[k].x);
            }
            const int width = outlineRight - outlineLeft, gap = width / 4, patch = width / 5;
            const int top = int(mean(outline.outline, 39, 62).y), bottom = outline.outline.points[9].y;
            IQFaceParams params;
            params.whitenLevel = 71;
            params.whitenEnable = 1;
            fb_face_status status{};
            const std::unique_ptr<ColourYuyv> out = faceClean(src, r, params, &status);
            ASSERT_NE(out, nullptr);
            EXPECT_EQ(status.softenWhiten, 0);
            const auto meanChange = [&](int x0, int x1) {
                x0 = std::max(0, x0);
                x1 = std::min(src.record.width, x1);
                double sum = 0;
                for (int y = top; y < bottom; ++y)
                    for (int x = x0; x < x1; ++x)
                        sum += int(out->luma(x, y)) - int(src.luma(x, y));
                return sum / (double(x1 - x0) * (bottom - top));
            };
            const double left = meanChange(outlineLeft - gap - patch, outlineLeft - gap);
            const double right = meanChange(outlineRight + gap, outlineRight + gap + patch);
            const double face = meanChange(outlineLeft + width / 3, outlineRight - width / 3);
            EXPECT_GT(face, 20.0) << faceWidth;
            if (tan) {
                EXPECT_LE(std::abs(left), 3.0) << "face " << faceWidth << " wide, left of it";
                EXPECT_LE(std::abs(right), 3.0) << "face " << faceWidth << " wide, right of it";
            } else {
                EXPECT_NEAR(left, face, 10.0) << "face " << faceWidth << " wide, left of it";
                skinWall[faceWidth == 825 ? 0 : 1] = left;
            }
        }
    EXPECT_NEAR(skinWall[0], skinWall[1], 3.0);
}

} // namespace largeface
} // namespace
