// The face kit on dlib: detection, fitting and the landmark model, on real photos.

#include "facekitfixtures.h"
#include "fk_backend.h"
#include "fk_detect.h"
#include "fk_outline.h"
#include "testutil.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <dlib/image_processing/frontal_face_detector.h>
#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// Made at build time beside the kit's sources.
extern const unsigned char fk_hog_detector_data[];
extern const std::size_t fk_hog_detector_size;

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

// The detector's plain form, made at build time, reads back whole with its five
// filters: a broken one would send every process through dlib's compressed copy,
// which takes most of a second to decode, without a word.
TEST(FaceKitDlib, BuiltInDetectorReadsBackWhole)
{
    std::istringstream stream(
        std::string(reinterpret_cast<const char *>(fk_hog_detector_data), fk_hog_detector_size));
    dlib::frontal_face_detector read;
    ASSERT_NO_THROW(dlib::deserialize(read, stream));
    EXPECT_EQ(stream.peek(), EOF) << "bytes left over";
    EXPECT_EQ(read.num_detectors(), 5u);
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

// Searching all four turns of a large picture finds its one upright face and nothing
// more: the turned copies of the enlarged portrait (full-range grey, as a camera's
// pictures reach the kit) hold no face at any size.
TEST(FaceKitDlib, AllTurnsOfALargePictureGiveTheUprightFaceAlone)
{
    const QImage read = QImage(testutil::dataPath(QStringLiteral("messi5.jpg"))).convertToFormat(QImage::Format_Grayscale8);
    ASSERT_FALSE(read.isNull());
    const cv::Mat grey(read.height(), read.width(), CV_8U, const_cast<uchar *>(read.constBits()),
                       size_t(read.bytesPerLine()));
    cv::Mat big;
    cv::resize(grey, big, cv::Size(), 11.0, 11.0, cv::INTER_CUBIC);
    std::vector<uint8_t> bytes(size_t(big.cols) * 2 * size_t(big.rows), 128);
    for (int y = 0; y < big.rows; ++y)
        for (int x = 0; x < big.cols; ++x)
            bytes[(size_t(y) * big.cols + x) * 2] = big.at<uint8_t>(y, x);
    IQOffscreenImage image{};
    image.format = IQ_OFFSCREEN_YUYV;
    image.width = big.cols;
    image.height = big.rows;
    image.plane[0] = bytes.data();
    image.pitch[0] = 2 * big.cols;

    const Detection upright = detect(&image, 2);
    ASSERT_EQ(upright.rects.size(), 1u);
    const Detection all = detect(&image, 3);
    ASSERT_EQ(all.status, FK_OK);
    ASSERT_EQ(all.rects.size(), 1u) << "second box " << (all.rects.size() > 1 ? all.rects[1][2] - all.rects[1][0] : 0)
                                    << " px wide, turn " << (all.codes.size() > 1 ? all.codes[1] : 0);
    EXPECT_EQ(all.codes[0], 1);
    EXPECT_EQ(all.rects[0], upright.rects[0]);
}

// A mid-grey 1800 x 1200 picture with the portrait's face, cut out with its
// surroundings and enlarged, centred at each of the points with the face's side.
cv::Mat facesOnGrey(const std::vector<std::pair<cv::Point, double>> &faces)
{
    const cv::Mat native = photo("messi5.jpg");
    const cv::Rect around(189, 57, 110, 110); // the face at (244, 112), 49 pixels
    cv::Mat canvas(1200, 1800, CV_8UC3, cv::Scalar(128, 128, 128));
    for (const auto &[centre, side] : faces) {
        cv::Mat cut;
        const double scale = side / 49.0;
        cv::resize(native(around), cut, cv::Size(), scale, scale, cv::INTER_AREA);
        cut.copyTo(canvas(cv::Rect(centre.x - cut.cols / 2, centre.y - cut.rows / 2, cut.cols, cut.rows)));
    }
    return canvas;
}

bool near(const std::array<int32_t, 4> &rect, cv::Point centre, double side)
{
    return std::abs((rect[0] + rect[2]) / 2.0 - centre.x) < side / 3 &&
           std::abs((rect[1] + rect[3]) / 2.0 - centre.y) < side / 3 &&
           std::abs((rect[2] - rect[0]) - side) < side / 3;
}

// 1800 pixels wide: searched reduced by 2, where a face needs about 100 pixels, and at
// full size for smaller ones, which join the list after the others.
TEST(FaceKitDlib, LargePicturesAlsoShowTheirSmallFaces)
{
    const cv::Point large(450, 400), small(1300, 600);
    const Yuyv alone(facesOnGrey({{large, 150}}));
    const Detection first = detect(alone.record(), 2);
    ASSERT_EQ(first.rects.size(), 1u);
    EXPECT_TRUE(near(first.rects[0], large, 150));

    // 70 pixels, on the border of two of the finer search's row bands: found once.
    const Yuyv both(facesOnGrey({{large, 150}, {small, 70}}));
    const Detection found = detect(both.record(), 2);
    ASSERT_EQ(found.status, FK_OK);
    ASSERT_EQ(found.rects.size(), 2u);
    EXPECT_EQ(found.rects[0], first.rects[0]) << "the larger face as the reduced search finds it";
    EXPECT_TRUE(near(found.rects[1], small, 70));
    EXPECT_EQ(found.codes[1], 1);

    // The same small face in a picture searched at full size alone.
    const Yuyv reduced(facesOnGrey({{small, 70}})(cv::Rect(700, 0, 1100, 1200)));
    const Detection direct = detect(reduced.record(), 2);
    ASSERT_EQ(direct.rects.size(), 1u);
    EXPECT_LE(largestGap(found.rects[1], {direct.rects[0][0] + 700, direct.rects[0][1], direct.rects[0][2] + 700,
                                          direct.rects[0][3]}),
              4);
}

// A mid-grey picture of the size with the portrait's face, side pixels wide, mirrored or
// not and turned counter-clockwise by degrees, centred at the point.
cv::Mat turnedFaceOnGrey(cv::Size size, cv::Point2d centre, double side, double degrees, bool mirrored)
{
    const cv::Mat native = photo("messi5.jpg");
    cv::Mat cut;
    cv::resize(native(cv::Rect(189, 57, 110, 110)), cut, cv::Size(), side / 49.0, side / 49.0,
               cv::INTER_AREA);
    if (mirrored)
        cv::flip(cut, cut, 1);
    // The face's centre, (244, 112) in the portrait, in the cut.
    const cv::Point2d at(mirrored ? cut.cols - 55.5 * side / 49.0 : 55.5 * side / 49.0, 55.5 * side / 49.0);
    cv::Mat m = cv::getRotationMatrix2D(at, degrees, 1.0);
    m.at<double>(0, 2) += centre.x - at.x;
    m.at<double>(1, 2) += centre.y - at.y;
    cv::Mat canvas(size, CV_8UC3, cv::Scalar(128, 128, 128));
    cv::warpAffine(cut, canvas, m, size, cv::INTER_LINEAR, cv::BORDER_TRANSPARENT);
    return canvas;
}

// A small face turned a little, in a strip 1300 pixels long (searched reduced by 2, where
// the face is too small, and in two row bands of the finer search at full size, the face
// just below their border) and in one 400 pixels long, searched whole: the bands find
// each face the whole search finds, with about its box. Of the windows dlib's five filters
// give a face, a band must keep the best, as the whole search does, not the first
// filter's weak one; and a face one band places just across the border must not be
// dropped by both.
TEST(FaceKitDlibFinerSearch, KeepsWhatTheWholeSearchKeeps)
{
    const cv::Point2d centre(200, 152); // the bands' border at row 150
    const double side = 48;
    for (const bool mirrored : {false, true}) {
        for (int degrees = -9; degrees <= 9; degrees += 3) {
            SCOPED_TRACE(std::to_string(degrees) + (mirrored ? " degrees, mirrored" : " degrees"));
            const Yuyv whole(turnedFaceOnGrey(cv::Size(400, 300), centre, side, degrees, mirrored));
            const Yuyv band(turnedFaceOnGrey(cv::Size(1300, 300), centre, side, degrees, mirrored));
            const Detection byWhole = detect(whole.record(), 2);
            const Detection byBand = detect(band.record(), 2);
            ASSERT_EQ(byWhole.rects.size(), 1u);
            ASSERT_TRUE(near(byWhole.rects[0], cv::Point(centre), side));
            ASSERT_EQ(byBand.status, FK_OK);
            EXPECT_EQ(byBand.rects.size(), 1u);
            // A band's windows lie on a grid of its own, a cell of the detector (4 pixels,
            // 5.4 in the grown box) from the whole search's at most.
            if (!byBand.rects.empty()) {
                EXPECT_LE(largestGap(byBand.rects[0], byWhole.rects[0]), 6);
            }
        }
    }
}

// Three searches of a large picture at once, while another thread keeps OpenCV's pool
// busy: each finds what a search alone finds, the finer search's small face included.
TEST(FaceKitDlib, SearchesAtOnceFindWhatASearchAloneFinds)
{
    const Yuyv both(facesOnGrey({{cv::Point(450, 400), 150}, {cv::Point(1300, 600), 70}}));
    const Detection alone = detect(both.record(), 2);
    ASSERT_EQ(alone.rects.size(), 2u);
    std::atomic<bool> done{false};
    std::thread busy([&done] {
        const cv::Mat picture(1500, 1500, CV_8UC3, cv::Scalar(10, 120, 230));
        cv::Mat blurred;
        while (!done)
            cv::GaussianBlur(picture, blurred, cv::Size(31, 31), 0);
    });
    std::vector<Detection> found(3);
    std::vector<std::thread> searches;
    for (Detection &detection : found)
        searches.emplace_back([&both, &detection] { detection = detect(both.record(), 2); });
    for (std::thread &search : searches)
        search.join();
    done = true;
    busy.join();
    for (const Detection &detection : found) {
        EXPECT_EQ(detection.status, FK_OK);
        EXPECT_EQ(detection.rects, alone.rects);
        EXPECT_EQ(detection.codes, alone.codes);
    }
}

// Worker threads of the search that fail to start for want of memory, after none, one or
// two have started (the fault asks for a thread per task on any machine): those started
// and the calling thread share the search, which finds what it finds with every thread.
TEST(FaceKitDlibFinerSearch, ThreadsThatCannotStartLeaveItWhole)
{
    struct FaultScope
    {
        ~FaultScope() { setDlibThreadStartFault(-1); }
    } scope;
    // Searched reduced by 2 and in three row bands at full size, where the face is found.
    const Yuyv strip(turnedFaceOnGrey(cv::Size(1300, 400), cv::Point2d(200, 200), 48, 0, false));
    const Detection all = detect(strip.record(), 2);
    ASSERT_EQ(all.rects.size(), 1u);
    for (const int started : {0, 1, 2}) {
        SCOPED_TRACE(started);
        setDlibThreadStartFault(started);
        const int refused = dlibThreadStartFaults();
        const Detection found = detect(strip.record(), 2);
        EXPECT_EQ(dlibThreadStartFaults(), refused + 1) << "the fault did not fire";
        EXPECT_EQ(found.status, FK_OK);
        EXPECT_EQ(found.rects, all.rects);
        EXPECT_EQ(found.codes, all.codes);
    }
}

TEST(FaceKitDlib, FaceFreePhotosHaveNoFace)
{
    for (const char *name : {"fruits.jpg", "butterfly.jpg", "building.jpg", "smarties.png"}) {
        const cv::Mat native = photo(name);
        // As they are, and enlarged so that both searches look at them.
        cv::Mat enlarged;
        cv::resize(native, enlarged, cv::Size(1400, 1400 * native.rows / native.cols), 0, 0, cv::INTER_CUBIC);
        for (const cv::Mat &picture : {native, enlarged}) {
            const Yuyv image(picture);
            const Detection found = detect(image.record(), 2);
            EXPECT_EQ(found.status, FK_OK) << name;
            EXPECT_TRUE(found.rects.empty()) << name << " at " << picture.cols << ": " << found.rects.size()
                                             << " faces";
        }
    }
}

// The model read ahead on a thread of its own, with no fit asking for it; a fit while it
// loads waits for it. Without a model file the preload ends as a fit would.
TEST(FaceKitDlib, PreloadReadsTheModelForTheFirstFit)
{
    requireLandmarkModel();
    const Yuyv image(photo("messi5.jpg"));
    const Detection found = detect(image.record(), 2);
    ASSERT_EQ(found.rects.size(), 1u);
    const Fit loadedByFit = fit(image.record(), found.rects[0], 1);
    ASSERT_EQ(loadedByFit.status, FK_OK);
    const QByteArray model(fk_landmark_model_path());
    for (const bool fitAtOnce : {false, true}) {
        SCOPED_TRACE(fitAtOnce ? "a fit at once" : "no fit");
        ModelPathScope scope(model);
        fk_landmark_model_preload();
        fk_landmark_model_preload();
        if (!fitAtOnce) {
            EXPECT_TRUE(testutil::waitFor([] { return fk_landmark_model_status() == FK_MODEL_READY; }, 30000));
        }
        const Fit preloaded = fit(image.record(), found.rects[0], 1);
        ASSERT_EQ(preloaded.status, FK_OK);
        EXPECT_EQ(std::memcmp(preloaded.outline.points, loadedByFit.outline.points, sizeof preloaded.outline.points),
                  0);
    }
    ModelPathScope missing(QByteArray("/nonexistent/landmarks.dat"));
    fk_landmark_model_preload();
    EXPECT_EQ(fk_landmark_model_load(), FK_MODEL_MISSING);
    EXPECT_EQ(fit(image.record(), found.rects[0], 1).status, FK_ERR_NO_MODEL);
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
