// The face kit on dlib: detection, fitting and the landmark model, on real photos.

#include "facekitfixtures.h"
#include "fk_backend.h"
#include "fk_detect.h"
#include "fk_outline.h"
#include "testutil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

using namespace kitfixture;

// The landmark model path in effect for one test, restored afterwards.
class ModelPathScope
{
public:
    explicit ModelPathScope(const QByteArray &path)
    {
        const char *old = std::getenv("GLOSSMERE_LANDMARK_MODEL");
        m_had = old != nullptr;
        m_old = old ? old : "";
        qputenv("GLOSSMERE_LANDMARK_MODEL", path);
        resetDlibLandmarkModel();
    }
    ~ModelPathScope()
    {
        if (m_had)
            qputenv("GLOSSMERE_LANDMARK_MODEL", m_old);
        else
            qunsetenv("GLOSSMERE_LANDMARK_MODEL");
        resetDlibLandmarkModel();
    }

private:
    bool m_had = false;
    QByteArray m_old;
};

double distance(const fk_point &a, const fk_point &b)
{
    return std::hypot(double(a.x) - b.x, double(a.y) - b.y);
}

int largestGap(const std::array<int32_t, 4> &a, const std::array<int32_t, 4> &b)
{
    int gap = 0;
    for (int i = 0; i < 4; ++i)
        gap = std::max(gap, std::abs(a[i] - b[i]));
    return gap;
}

TEST(FaceKitDlib, FindsAndFitsTheUprightFace)
{
    const Yuyv image(photo("messi5.jpg"));
    const Detection found = detect(image.record(), 2);
    ASSERT_EQ(found.status, FK_OK);
    ASSERT_EQ(found.rects.size(), 1u);
    EXPECT_EQ(found.codes[0], 1);
    const auto &r = found.rects[0];
    // dlib's box of about 36 pixels around the face at (244, 112), grown by 1.35.
    EXPECT_NEAR(r[2] - r[0], 49, 3);
    EXPECT_NEAR(r[3] - r[1], 49, 3);
    EXPECT_NEAR((r[0] + r[2]) / 2, 244, 4);
    EXPECT_NEAR((r[1] + r[3]) / 2, 112, 4);

    requireLandmarkModel();
    const Fit fitted = fit(image.record(), r, 1);
    ASSERT_EQ(fitted.status, FK_OK);
    EXPECT_EQ(fitted.outline.count, 95);
    EXPECT_EQ(conventionFault(fitted.outline, 1, r), "");
}

TEST(FaceKitDlib, TurnedCopiesGiveTheTurnedFace)
{
    requireLandmarkModel();
    const cv::Mat upright = photo("messi5.jpg");
    const Yuyv uprightImage(upright);
    const Detection base = detect(uprightImage.record(), 2);
    ASSERT_EQ(base.rects.size(), 1u);
    const Fit baseFit = fit(uprightImage.record(), base.rects[0], 1);
    ASSERT_EQ(baseFit.status, FK_OK);

    for (int code = 2; code <= 4; ++code) {
        SCOPED_TRACE(code);
        const Yuyv image(turned(upright, code));
        const Detection found = detect(image.record(), 3);
        ASSERT_EQ(found.status, FK_OK);
        ASSERT_EQ(found.rects.size(), 1u);
        EXPECT_EQ(found.codes[0], code);
        const auto expected = turnedRect(base.rects[0], code, upright.cols, upright.rows);
        EXPECT_LE(largestGap(found.rects[0], expected), 2);

        // Given the turned rectangle, the fit is the upright fit turned.
        const Fit fitted = fit(image.record(), expected, code);
        ASSERT_EQ(fitted.status, FK_OK);
        double worst = 0;
        for (int i = 0; i < 95; ++i) {
            const fk_point want = turnedPoint(baseFit.outline.points[i], code, upright.cols, upright.rows);
            worst = std::max(worst, distance(fitted.outline.points[i], want));
        }
        EXPECT_LE(worst, 0.5);
        EXPECT_EQ(conventionFault(fitted.outline, code, expected), "");
    }
}

TEST(FaceKitDlib, LargeImagesAreReducedForBothSearchAndFit)
{
    requireLandmarkModel();
    const cv::Mat native = photo("messi5.jpg");
    const Yuyv nativeImage(native);
    const Detection base = detect(nativeImage.record(), 2);
    ASSERT_EQ(base.rects.size(), 1u);
    const Fit baseFit = fit(nativeImage.record(), base.rects[0], 1);
    ASSERT_EQ(baseFit.status, FK_OK);

    // About 24 MP: 6028 x 3762.
    const double scale = 11.0;
    cv::Mat big;
    cv::resize(native, big, cv::Size(), scale, scale, cv::INTER_CUBIC);
    const Yuyv image(big);

    const Detection found = detect(image.record(), 2);
    ASSERT_EQ(found.rects.size(), 1u);
    std::array<int32_t, 4> scaled;
    for (int i = 0; i < 4; ++i)
        scaled[i] = int32_t(std::lround(base.rects[0][i] * scale));
    EXPECT_LE(largestGap(found.rects[0], scaled), 0.1 * (scaled[2] - scaled[0]));

    const Fit fitted = fit(image.record(), scaled, 1);
    ASSERT_EQ(fitted.status, FK_OK);
    const double eyes = distance(fitted.outline.points[39], fitted.outline.points[57]);
    double worst = 0, mean = 0;
    for (int i = 0; i < 95; ++i) {
        const fk_point p = baseFit.outline.points[i];
        const fk_point want{int32_t(std::lround((p.x + 0.5) * scale - 0.5)),
                            int32_t(std::lround((p.y + 0.5) * scale - 0.5))};
        worst = std::max(worst, distance(fitted.outline.points[i], want));
        mean += distance(fitted.outline.points[i], want) / 95;
    }
    // The native face is 37 pixels wide: one of its pixels is 0.06 of the upscale's eye
    // distance, so single points may stray that far; on average they agree closely.
    EXPECT_LE(mean, 0.05 * eyes) << "outer-eye distance " << eyes;
    EXPECT_LE(worst, 0.15 * eyes) << "outer-eye distance " << eyes;
    std::printf("24 MP fit against the scaled native fit: mean %.3f, worst %.3f of the eye distance\n",
                mean / eyes, worst / eyes);
}

TEST(FaceKitDlib, FaceFreePhotosHaveNoFace)
{
    for (const char *name : {"fruits.jpg", "butterfly.jpg", "building.jpg", "smarties.png"}) {
        const Yuyv image(photo(name));
        const Detection found = detect(image.record(), 2);
        EXPECT_EQ(found.status, FK_OK) << name;
        EXPECT_TRUE(found.rects.empty()) << name << ": " << found.rects.size() << " faces";
    }
}

TEST(FaceKitDlib, FitRefusesFacesItCannotSee)
{
    requireLandmarkModel();
    const cv::Mat photoBgr = photo("messi5.jpg");
    const Yuyv image(photoBgr);
    const Detection base = detect(image.record(), 2);
    ASSERT_EQ(base.rects.size(), 1u);
    const auto r = base.rects[0];
    const int side = r[2] - r[0];

    // The same face in a copy whose left border cuts it.
    const int cutFar = (r[0] + r[2]) / 2 + side / 5; // most of the box is left of the border
    const int cutNear = r[0] + side / 4;              // most of the box is inside
    const struct
    {
        const char *what;
        int cut; // columns removed on the left
        std::array<int32_t, 4> rect;
        int status;
    } cases[] = {
        {"most of the box outside", cutFar, {r[0] - cutFar, r[1], r[2] - cutFar, r[3]}, FK_ERR_FACE_OUTSIDE},
        {"most of the box inside", cutNear, {r[0] - cutNear, r[1], r[2] - cutNear, r[3]}, FK_OK},
        {"wholly outside", 0, {-400, -400, -300, -300}, FK_ERR_FACE_OUTSIDE},
        {"box below 8 pixels", 0, {100, 100, 110, 110}, FK_ERR_FACE_TOO_SMALL},
    };
    for (const auto &c : cases) {
        const Yuyv cutImage(photoBgr(cv::Rect(c.cut, 0, photoBgr.cols - c.cut, photoBgr.rows)).clone());
        const Fit fitted = fit(cutImage.record(), c.rect, 1);
        EXPECT_EQ(fitted.status, c.status) << c.what;
        EXPECT_EQ(fitted.outline.count, 95) << c.what;
        if (c.status != FK_OK) {
            for (const fk_point &p : fitted.outline.points)
                ASSERT_TRUE(p.x == 0 && p.y == 0) << c.what << ": stale points left";
        }
    }
}

// Missing and damaged model files: one warning each, the status says so, every fit
// fails and detection still works.
TEST(FaceKitDlib, MissingOrDamagedModel)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString damaged = dir.filePath(QStringLiteral("cut.dat"));
    {
        QFile source(QString::fromLocal8Bit(fk_landmark_model_path()));
        ASSERT_TRUE(source.open(QIODevice::ReadOnly))
            << source.fileName().toStdString() << ": install the Debian package libdlib-data";
        QFile cut(damaged);
        ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
        cut.write(source.read(1 << 20));
    }
    const cv::Mat bgr = photo("messi5.jpg");
    const cv::Mat crop = bgr(cv::Rect(150, 20, 200, 190)).clone(); // the face and some shirt
    const Yuyv image(crop);

    const struct
    {
        QString path;
        fk_model_status status;
    } cases[] = {
        {dir.filePath(QStringLiteral("absent.dat")), FK_MODEL_MISSING},
        {damaged, FK_MODEL_DAMAGED},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const ModelPathScope scope(QFile::encodeName(c.path));
        EXPECT_EQ(fk_landmark_model_status(), FK_MODEL_NOT_LOADED);
        testing::internal::CaptureStderr();
        const Detection found = detect(image.record(), 2);
        const Fit first = fit(image.record(), found.rects.empty() ? std::array<int32_t, 4>{76, 74, 125, 123}
                                                                  : found.rects[0], 1);
        const Fit second = fit(image.record(), {76, 74, 125, 123}, 1);
        const std::string log = testing::internal::GetCapturedStderr();

        EXPECT_EQ(found.rects.size(), 1u);
        EXPECT_EQ(first.status, FK_ERR_NO_MODEL);
        EXPECT_EQ(second.status, FK_ERR_NO_MODEL);
        for (const fk_point &p : first.outline.points)
            ASSERT_TRUE(p.x == 0 && p.y == 0);
        EXPECT_EQ(fk_landmark_model_status(), c.status);
        const std::string path = c.path.toStdString();
        size_t warnings = 0;
        for (size_t at = log.find("Face kit:"); at != std::string::npos; at = log.find("Face kit:", at + 1))
            ++warnings;
        EXPECT_EQ(warnings, 1u) << log;
        EXPECT_NE(log.find(path), std::string::npos) << log;
        EXPECT_NE(log.find("libdlib-data"), std::string::npos) << log;
    }
}

} // namespace
