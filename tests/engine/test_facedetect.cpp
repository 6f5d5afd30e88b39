#include "fk_status.h"
#include "iqbaseenginecontroller.h"
#include "iqenginedatasource.h"
#include "iqface.h"
#include "iqfacebeautycontext.h"
#include "iqfacedetectmodel.h"
#include "scriptedfacekit.h"
#include "standincipher.h"
#include "standinkit.h"
#include "testutil.h"

#include <QCoreApplication>
#include <QMutexLocker>
#include <QSemaphore>

#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <optional>
#include <tuple>
#include <vector>

namespace {

const float kThresholds[3] = {0.3f, 0.5f, 0.3f};

std::vector<cv::Rect> boxesOf(const cv::Mat &result)
{
    std::vector<cv::Rect> boxes;
    for (int r = 0; r < result.rows; ++r) {
        const cv::Vec4i v = result.at<cv::Vec4i>(r);
        boxes.emplace_back(v[0], v[1], v[2], v[3]);
    }
    return boxes;
}

std::vector<cv::Rect> sorted(std::vector<cv::Rect> boxes)
{
    std::sort(boxes.begin(), boxes.end(), [](const cv::Rect &a, const cv::Rect &b) {
        return std::tie(a.x, a.y, a.width, a.height) < std::tie(b.x, b.y, b.width, b.height);
    });
    return boxes;
}

QByteArray plainDetector()
{
    return standin::readFile(standin::plainModelPath(QStringLiteral("facev5s.onnx")));
}

IQFaceDetectModel detectorWith(const float thresholds[3])
{
    static const QByteArray model = plainDetector();
    return IQFaceDetectModel(thresholds, reinterpret_cast<const uchar *>(model.constData()),
                             size_t(model.size()));
}

// Synthetic network output: every row's objectness far below any threshold.
cv::Mat quietOutput()
{
    cv::Mat out(IQFaceDetectModel::kRowCount, IQFaceDetectModel::kRowSize, CV_32F, cv::Scalar(0));
    out.col(4).setTo(-10);
    return out;
}

float logit(float p)
{
    return std::log(p / (1.f - p));
}

// Writes the row that decodes to box (at source scales 1 and 2) with the given class
// logit; aims a quarter pixel past each value so that truncation stays clear of a
// boundary. box.x, box.y >= 0.
void setBox(cv::Mat &out, int strideIndex, int anchor, const cv::Rect &box, float classLogit)
{
    static const int grids[3] = {80, 40, 20};
    const float s = float(standin::kFaceStrides[strideIndex]);
    const float w = float(box.width) + 0.25f;
    const float h = float(box.height) + 0.25f;
    const float cx = float(box.x) + 0.25f + 0.5f * w;
    const float cy = float(box.y) + 0.25f + 0.5f * h;
    const int j = int(cx / s);
    const int i = int(cy / s);
    int row = 0;
    for (int k = 0; k < strideIndex; ++k)
        row += 3 * grids[k] * grids[k];
    row += (anchor * grids[strideIndex] + i) * grids[strideIndex] + j;
    float *r = out.ptr<float>(row);
    r[0] = logit((cx / s + 0.5f - float(j)) / 2.f);
    r[1] = logit((cy / s + 0.5f - float(i)) / 2.f);
    r[2] = logit(std::sqrt(w / standin::kFaceAnchors[strideIndex][anchor][0]) / 2.f);
    r[3] = logit(std::sqrt(h / standin::kFaceAnchors[strideIndex][anchor][1]) / 2.f);
    r[4] = 3.f;
    r[15] = classLogit;
}

TEST(FaceDetectModel, DecodesRowsWithAnchorsStridesAndThresholds)
{
    IQFaceDetectModel detector = detectorWith(kThresholds);

    cv::Mat out = quietOutput();
    EXPECT_EQ(detector.decode(out, cv::Size(640, 640)).rows, 0);

    // Strides 8, 16 and 32 with their anchors, and the source scale.
    setBox(out, 0, 2, cv::Rect(40, 30, 20, 25), 2.f);
    setBox(out, 1, 1, cv::Rect(400, 300, 60, 70), 2.f);
    setBox(out, 2, 0, cv::Rect(300, 200, 120, 90), 2.f);
    const std::vector<cv::Rect> expected = {{40, 30, 20, 25}, {300, 200, 120, 90}, {400, 300, 60, 70}};
    EXPECT_EQ(sorted(boxesOf(detector.decode(out, cv::Size(640, 640)))), expected);
    // Twice as wide: x and width double.
    const std::vector<cv::Rect> wide = {{80, 30, 40, 25}, {600, 200, 240, 90}, {800, 300, 120, 70}};
    EXPECT_EQ(sorted(boxesOf(detector.decode(out, cv::Size(1280, 640)))), wide);

    // A class confidence at or below the score threshold drops the box.
    cv::Mat weak = quietOutput();
    setBox(weak, 0, 2, cv::Rect(40, 30, 20, 25), logit(0.29f));
    EXPECT_EQ(detector.decode(weak, cv::Size(640, 640)).rows, 0);

    // A zero logit everywhere in the corner cell: the anchor about the cell centre,
    // unclamped and truncated toward zero: x = (int)(16 - 73), y = (int)(16 - 108.5).
    cv::Mat corner = quietOutput();
    corner.at<float>(3 * (6400 + 1600), 4) = 0.f;
    EXPECT_EQ(boxesOf(detector.decode(corner, cv::Size(640, 640))),
              (std::vector<cv::Rect>{{-57, -92, 146, 217}}));
}

TEST(FaceDetectModel, ObjectnessAtTheThresholdIsSkipped)
{
    const float half[3] = {0.3f, 0.5f, 0.5f};
    IQFaceDetectModel detector = detectorWith(half);
    cv::Mat out = quietOutput();
    setBox(out, 0, 2, cv::Rect(40, 30, 20, 25), 2.f);
    const int row = [&] {
        for (int r = 0; r < out.rows; ++r)
            if (out.at<float>(r, 4) > 0)
                return r;
        return -1;
    }();
    out.at<float>(row, 4) = 0.f; // exactly 0.5
    EXPECT_EQ(detector.decode(out, cv::Size(640, 640)).rows, 0);
    out.at<float>(row, 4) = 0.001f;
    EXPECT_EQ(detector.decode(out, cv::Size(640, 640)).rows, 1);
}

TEST(FaceDetectModel, SuppressionKeepsBoxesOverlappingByHalf)
{
    IQFaceDetectModel detector = detectorWith(kThresholds);
    const cv::Rect strong(100, 100, 30, 10);
    struct Case
    {
        cv::Rect weaker;
        std::vector<cv::Rect> kept;
    };
    const Case cases[] = {
        {{110, 100, 30, 10}, {strong, {110, 100, 30, 10}}}, // IoU 200 / 400 = 0.5
        {{109, 100, 30, 10}, {strong}},                     // IoU 210 / 390
    };
    for (const Case &c : cases) {
        cv::Mat out = quietOutput();
        setBox(out, 0, 2, c.weaker, 1.f);
        setBox(out, 0, 2, strong, 2.f);
        EXPECT_EQ(boxesOf(detector.decode(out, cv::Size(640, 640))), c.kept) << c.weaker;
    }
}

TEST(FaceDetectModel, RejectsAnOutputOfAnotherShape)
{
    IQFaceDetectModel detector = detectorWith(kThresholds);
    EXPECT_THROW(detector.decode(cv::Mat(100, 16, CV_32F, cv::Scalar(0)), cv::Size(640, 640)), cv::Exception);

    // A style network gives a 3-plane image, not detection rows.
    const QByteArray style = standin::readFile(standin::plainModelPath(QStringLiteral("candys.onnx")));
    IQFaceDetectModel wrong(kThresholds, reinterpret_cast<const uchar *>(style.constData()),
                            size_t(style.size()));
    EXPECT_THROW(wrong.detect(cv::Mat(64, 64, CV_8UC3, cv::Scalar(9, 9, 9))), cv::Exception);

    const QByteArray garbage(300, 'x');
    EXPECT_THROW(IQFaceDetectModel(kThresholds, reinterpret_cast<const uchar *>(garbage.constData()),
                                   size_t(garbage.size())),
                 cv::Exception);
}

TEST(FaceDetectModel, StandInFindsLitCells)
{
    IQFaceDetectModel detector = detectorWith(kThresholds);
    for (int scaleX : {1, 2}) {
        cv::Mat image(640, 640 * scaleX, CV_8UC3, cv::Scalar(30, 30, 30));
        standin::paintFaceCell(image, 2, 5, 4);
        standin::paintFaceCell(image, 2, 14, 15);
        standin::paintFaceCell(image, 1, 30, 8);
        // A blue cell stays unseen: the network looks at red and green.
        image(cv::Rect(16 * 32 * scaleX, 2 * 32, 32 * scaleX, 32)).setTo(cv::Scalar(255, 0, 0));
        const float sx = float(scaleX);
        const std::vector<cv::Rect> expected =
            sorted({standin::expectedFaceBox(2, 0, 5, 4, sx), standin::expectedFaceBox(2, 0, 14, 15, sx),
                    standin::expectedFaceBox(1, 2, 30, 8, sx)});
        EXPECT_EQ(sorted(boxesOf(detector.detect(image))), expected) << "scale " << scaleX;
    }
    // The x of a box doubles on a twice as wide image.
    EXPECT_EQ(standin::expectedFaceBox(2, 0, 5, 4, 2.f).x, 2 * standin::expectedFaceBox(2, 0, 5, 4).x);
}

TEST(FaceDetection, SquaresDetections)
{
    struct Case
    {
        cv::Rect detection;
        QPoint offset;
        QRect rect; // x1, y1, x2, y2 via QPoint pairs
        QRect box;
    };
    const Case cases[] = {
        {{100, 50, 40, 80},
         {10, 20},
         QRect(QPoint(110, 89), QPoint(149, 128)),
         QRect(QPoint(110, 70), QPoint(149, 149))},
        {{10, 20, 80, 40},
         {0, 0},
         QRect(QPoint(29, 20), QPoint(68, 59)),
         QRect(QPoint(10, 20), QPoint(89, 59))},
        // (-100 + -49) / 2 truncates to -74, not -75.
        {{-30, -100, 40, 52},
         {0, 0},
         QRect(QPoint(-30, -94), QPoint(9, -55)),
         QRect(QPoint(-30, -100), QPoint(9, -49))},
        {{0, 0, 33, 60}, {5, 5}, QRect(QPoint(5, 18), QPoint(37, 50)), QRect(QPoint(5, 5), QPoint(37, 64))},
        // The halving moves an already square box up by one: (9 + 40) / 2 - 16 = 8.
        {{7, 9, 32, 32}, {0, 0}, QRect(7, 8, 32, 32), QRect(7, 9, 32, 32)},
    };
    for (const Case &c : cases) {
        const auto face =
            faceFromDetection(c.detection.x, c.detection.y, c.detection.width, c.detection.height, c.offset);
        ASSERT_TRUE(face) << c.detection;
        EXPECT_EQ(face->rect, c.rect) << c.detection;
        EXPECT_EQ(face->box, c.box) << c.detection;
        EXPECT_EQ(face->rect.width(), face->rect.height());
        EXPECT_EQ(face->roll, 0.f);
    }
    EXPECT_FALSE(faceFromDetection(0, 0, 31, 200, QPoint()));
    EXPECT_FALSE(faceFromDetection(0, 0, 200, 31, QPoint()));
}

// A controller whose face model lies at a path of the test's choice.
class ModelPathController : public IQBaseEngineController
{
public:
    QString faceModel;
    QString modelPath(const QString &relative) override
    {
        return faceModel.isEmpty() ? IQBaseEngineController::modelPath(relative) : faceModel;
    }
};

std::unique_ptr<IQBGRData> zeroedBufferOf(const cv::Mat &bgr)
{
    auto buffer = IQBGRData::create(bgr.cols, bgr.rows);
    cv::Mat(bgr.rows, bgr.cols, CV_8UC3, buffer->data, size_t(buffer->stride)).setTo(0);
    bgr.copyTo(cv::Mat(bgr.rows, bgr.cols, CV_8UC3, buffer->data, size_t(buffer->stride)));
    return buffer;
}

QRect qRectOf(const cv::Rect &r)
{
    return QRect(r.x, r.y, r.width, r.height);
}

// The face the detector's box becomes, moved by offset.
QRect squared(const cv::Rect &box, const QPoint &offset)
{
    return faceFromDetection(box.x, box.y, box.width, box.height, offset)->rect;
}

TEST(FaceDetection, FindsFacesInsideTheCrop)
{
    // The crop (100, 50) 640 x 640 holds one red cell of the stand-in detector.
    cv::Mat image(760, 800, CV_8UC3, cv::Scalar(20, 20, 20));
    cv::Mat crop = image(cv::Rect(100, 50, 640, 640));
    standin::paintFaceCell(crop, 2, 6, 9);
    auto buffer = zeroedBufferOf(image);

    IQBaseEngineController controller;
    controller.setData(buffer.get(), QImage());
    IQImageTransform transform;
    transform.crop = QRect(100, 50, 640, 640);
    controller.detectFacesInCrop(transform);
    const cv::Rect box = standin::expectedFaceBox(2, 0, 6, 9);
    ASSERT_EQ(controller.faces().size(), 1u);
    EXPECT_EQ(controller.faces()[0]->rect, squared(box, QPoint(100, 50)));
    EXPECT_EQ(controller.faces()[0]->box, qRectOf(box).translated(100, 50));
    EXPECT_EQ(controller.faces()[0]->rect.width(), 146);

    // Over the whole 800 x 760 image the cell no longer fills a network cell.
    controller.detectFaces();
    EXPECT_TRUE(controller.faces().empty());
}

TEST(FaceDetection, WholeImageWithoutCrop)
{
    cv::Mat image(640, 640, CV_8UC3, cv::Scalar(0, 0, 0));
    standin::paintFaceCell(image, 2, 10, 3);
    standin::paintFaceCell(image, 1, 2, 30);
    auto buffer = zeroedBufferOf(image);
    IQBaseEngineController controller;
    controller.setData(buffer.get(), QImage());

    IQImageTransform whole;
    whole.crop = QRect(0, 0, 640, 640);
    controller.detectFacesInCrop(whole);
    std::vector<QRect> rects;
    for (const auto &face : controller.faces())
        rects.push_back(face->rect);
    std::vector<QRect> expected = {squared(standin::expectedFaceBox(2, 0, 10, 3), QPoint()),
                                   squared(standin::expectedFaceBox(1, 2, 2, 30), QPoint())};
    auto byX = [](const QRect &a, const QRect &b) { return a.x() < b.x(); };
    std::sort(rects.begin(), rects.end(), byX);
    std::sort(expected.begin(), expected.end(), byX);
    EXPECT_EQ(rects, expected);
}

TEST(FaceDetection, MissingOrDamagedModelGivesNoFaces)
{
    cv::Mat image(640, 640, CV_8UC3, cv::Scalar(0, 0, 0));
    standin::paintFaceCell(image, 2, 10, 10);
    auto buffer = zeroedBufferOf(image);
    ModelPathController controller;
    controller.setData(buffer.get(), QImage());
    controller.detectFaces();
    ASSERT_EQ(controller.faces().size(), 1u);

    const QByteArray model = plainDetector();
    QByteArray cut = standin::encryptModel(model);
    cut.chop(3);
    const QString damaged = testutil::outputPath(QStringLiteral("face_damaged.onnx"));
    const QString notOnnx = testutil::outputPath(QStringLiteral("face_not_onnx.onnx"));
    const QString unencrypted = testutil::outputPath(QStringLiteral("face_plain.onnx"));
    ASSERT_TRUE(standin::writeFile(damaged, cut));
    ASSERT_TRUE(standin::writeFile(notOnnx, standin::encryptModel(QByteArray(5000, 'x'))));
    ASSERT_TRUE(standin::writeFile(unencrypted, model));
    for (const QString &path :
         {testutil::outputPath(QStringLiteral("no_such_model.onnx")), damaged, notOnnx, unencrypted}) {
        controller.faceModel = path;
        controller.detectFaces();
        EXPECT_TRUE(controller.faces().empty()) << path.toStdString();
    }
}

using Detection = IQBaseEngineController::FaceDetection;

// messi5.jpg enlarged to 1920 x 1280 (3 x 2 pixels a network pixel) so that its one
// face is well above the face kit's smallest size, with one red cell of the stand-in
// network at (16, 2), far from the face.
const cv::Mat &messiWithCell()
{
    static const cv::Mat image = [] {
        const QImage photo =
            QImage(testutil::dataPath(QStringLiteral("messi5.jpg"))).convertToFormat(QImage::Format_BGR888);
        const cv::Mat small(photo.height(), photo.width(), CV_8UC3, const_cast<uchar *>(photo.constBits()),
                            size_t(photo.bytesPerLine()));
        cv::Mat big;
        cv::resize(small, big, cv::Size(1920, 1280), 0, 0, cv::INTER_CUBIC);
        standin::paintFaceCell(big, 2, 16, 2);
        return big;
    }();
    return image;
}

// Where the face of messi5.jpg lies in the enlargement.
const QPoint kMessiFace(855, 419);

// The network's face for the red cell of messiWithCell.
QRect networkFace()
{
    return squared(standin::expectedFaceBox(2, 0, 16, 2, 3.f, 2.f), QPoint());
}

// The face kit's rectangles on the whole of image, as the detector gives them.
std::vector<QRect> kitRects(const cv::Mat &bgr)
{
    auto buffer = zeroedBufferOf(bgr);
    IQOffscreenImagePtr record(offscreenCreate(IQ_OFFSCREEN_YUYV, bgr.cols, bgr.rows));
    bgrToOffscreen(buffer.get(), record.get());
    std::vector<QRect> rects;
    for (const auto &face : detectFacesInOffscreen(record.get()))
        rects.push_back(face->rect);
    return rects;
}

QRect centred(const QRect &r)
{
    return QRect(r.center(), QSize(1, 1));
}

enum class Network
{
    Installed,
    Removed,
    Damaged
};
enum class Kit
{
    Dlib,
    FindsNone,
    CannotCreate
};

const char *nameOf(Network n)
{
    return n == Network::Installed ? "installed" : n == Network::Removed ? "removed" : "damaged";
}
const char *nameOf(Kit k)
{
    return k == Kit::Dlib ? "dlib" : k == Kit::FindsNone ? "finds none" : "cannot be created";
}

QString damagedModel()
{
    static const QString path = [] {
        QByteArray cut = standin::encryptModel(plainDetector());
        cut.chop(40);
        const QString p = testutil::outputPath(QStringLiteral("face_fallback_damaged.onnx"));
        standin::writeFile(p, cut);
        return p;
    }();
    return path;
}

// The network runs alone when its model works; otherwise the kit's faces stand in,
// and the status tells a photo without faces from a build without a detector.
TEST(FaceDetection, NetworkOrFaceKitByWhatCanRun)
{
    const cv::Mat plain(640, 960, CV_8UC3, cv::Scalar(128, 128, 128));
    const std::vector<QRect> messiKit = kitRects(messiWithCell());
    ASSERT_EQ(messiKit.size(), 1u) << "the face kit should find the one face of messi5.jpg";
    ASSERT_LE((messiKit[0].center() - kMessiFace).manhattanLength(), 20);
    // The stand-in network finds the red cell (and bright grass), not the face.
    std::vector<QRect> messiNetwork;
    for (const cv::Rect &box : boxesOf(detectorWith(kThresholds).detect(messiWithCell())))
        messiNetwork.push_back(squared(box, QPoint()));

    for (Network network : {Network::Installed, Network::Removed, Network::Damaged}) {
        for (Kit kit : {Kit::Dlib, Kit::FindsNone, Kit::CannotCreate}) {
            for (bool face : {true, false}) {
                if (kit == Kit::FindsNone && !face)
                    continue; // the scripted kit does not look at the image
                SCOPED_TRACE(std::string("network ") + nameOf(network) + ", kit " + nameOf(kit) +
                             (face ? ", messi5" : ", plain"));
                std::optional<ScriptedFaceKit::Installation> scripted;
                if (kit != Kit::Dlib) {
                    scripted.emplace(std::make_shared<ScriptedFaceKit>());
                    if (kit == Kit::CannotCreate)
                        scripted->kit().setCreateStatus(FK_ERR_NO_MODEL);
                }
                const cv::Mat &image = face ? messiWithCell() : plain;
                auto buffer = zeroedBufferOf(image);
                ModelPathController controller;
                if (network == Network::Removed)
                    controller.faceModel = testutil::outputPath(QStringLiteral("no_face_model.onnx"));
                else if (network == Network::Damaged)
                    controller.faceModel = damagedModel();
                controller.setData(buffer.get(), QImage());
                EXPECT_EQ(controller.faceDetection(), Detection::NotRun);
                IQImageTransform whole;
                whole.crop = QRect(0, 0, image.cols, image.rows);
                controller.detectFacesInCrop(whole);
                const auto &faces = controller.faces();

                if (network == Network::Installed) {
                    if (scripted)
                        EXPECT_EQ(scripted->kit().creates(), 0) << "the network runs alone";
                    if (face) {
                        std::vector<QRect> rects;
                        for (const auto &f : faces) {
                            rects.push_back(f->rect);
                            EXPECT_EQ(f->roll, 0.f);
                            EXPECT_FALSE(f->box.contains(kMessiFace)) << "a face of the kit";
                        }
                        EXPECT_EQ(rects, messiNetwork);
                        EXPECT_NE(std::find(rects.begin(), rects.end(), networkFace()), rects.end());
                        EXPECT_EQ(controller.faceDetection(), Detection::Found);
                    } else {
                        EXPECT_TRUE(faces.empty());
                        EXPECT_EQ(controller.faceDetection(), Detection::NoneFound);
                    }
                    continue;
                }
                if (kit == Kit::CannotCreate) {
                    EXPECT_TRUE(faces.empty());
                    EXPECT_EQ(controller.faceDetection(), Detection::NoDetector);
                    continue;
                }
                if (kit == Kit::Dlib && face) {
                    ASSERT_EQ(faces.size(), 1u);
                    const IQFace &f = *faces[0];
                    EXPECT_EQ(f.box, messiKit[0]);
                    EXPECT_EQ(f.rect.width(), f.rect.height());
                    EXPECT_EQ(f.rect.width(), std::min(f.box.width(), f.box.height()));
                    EXPECT_TRUE(f.box.contains(f.rect));
                    EXPECT_LE((f.rect.center() - f.box.center()).manhattanLength(), 1);
                    EXPECT_EQ(f.roll, 0.f);
                    EXPECT_EQ(controller.faceDetection(), Detection::Found);
                } else {
                    EXPECT_TRUE(faces.empty());
                    EXPECT_EQ(controller.faceDetection(), Detection::NoneFound);
                }
            }
        }
    }
}

TEST(FaceDetection, FaceKitLooksOnlyInsideTheCrop)
{
    auto buffer = zeroedBufferOf(messiWithCell());
    ModelPathController controller;
    controller.faceModel = testutil::outputPath(QStringLiteral("no_face_model.onnx"));
    controller.setData(buffer.get(), QImage());
    const QRect whole = kitRects(messiWithCell()).at(0);

    IQImageTransform transform;
    transform.crop = QRect(500, 150, 700, 560);
    controller.detectFacesInCrop(transform);
    ASSERT_EQ(controller.faces().size(), 1u);
    EXPECT_EQ(controller.faceDetection(), Detection::Found);
    // The search over the crop sees the face as over the whole image, up to the
    // detector's cell size.
    const QRect box = controller.faces()[0]->box;
    EXPECT_LE((box.center() - whole.center()).manhattanLength(), 8) << box.x() << "," << box.y();
    EXPECT_NEAR(box.width(), whole.width(), 8);

    // The crop of the lower left leaves the face out.
    transform.crop = QRect(0, 700, 900, 580);
    controller.detectFacesInCrop(transform);
    EXPECT_TRUE(controller.faces().empty());
    EXPECT_EQ(controller.faceDetection(), Detection::NoneFound);
}

// A picture or crop with a side under 2 pixels holds no face: the kit's detector runs and
// finds none. Only a kit that cannot make its detector means there is none.
TEST(FaceDetection, PicturesTooThinToSearchHaveNoFace)
{
    struct Case
    {
        const char *name;
        cv::Size picture;
        QRect crop; // null: the whole picture
    };
    const Case cases[] = {
        {"one row", {640, 1}, QRect()},
        {"one column", {1, 480}, QRect()},
        {"one pixel", {1, 1}, QRect()},
        {"a crop one row high", {640, 480}, QRect(100, 201, 300, 1)},
        {"a crop one column wide", {640, 480}, QRect(100, 20, 1, 300)},
    };
    for (bool kitWorks : {true, false}) {
        std::optional<ScriptedFaceKit::Installation> broken;
        if (!kitWorks) {
            broken.emplace(std::make_shared<ScriptedFaceKit>());
            broken->kit().setCreateStatus(FK_ERR_NO_MODEL);
        }
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (kitWorks ? ", dlib kit" : ", kit cannot be created"));
            auto buffer = zeroedBufferOf(cv::Mat(c.picture, CV_8UC3, cv::Scalar(120, 140, 160)));
            ModelPathController controller;
            controller.faceModel = testutil::outputPath(QStringLiteral("no_face_model.onnx"));
            controller.setData(buffer.get(), QImage());
            IQImageTransform transform;
            transform.crop = c.crop.isNull() ? QRect(0, 0, c.picture.width, c.picture.height) : c.crop;
            controller.detectFacesInCrop(transform);
            EXPECT_TRUE(controller.faces().empty());
            EXPECT_EQ(controller.faceDetection(), kitWorks ? Detection::NoneFound : Detection::NoDetector);
        }
    }
}

// The kit's rectangles in crop coordinates: squared and moved like the network's,
// small ones dropped, the roll taken from the kit's orientation code.
TEST(FaceDetection, FaceKitRectanglesBecomeFacesOfTheWholeImage)
{
    auto kit = ScriptedFaceKit::install();
    kit->setFaces({{{10, 20, 110, 140}, 2, 0.9}, {{0, 0, 31, 60}, 1, 0.8}, {{-8, -6, 30, 32}, 12, 0.7}});
    auto buffer = zeroedBufferOf(cv::Mat(300, 400, CV_8UC3, cv::Scalar(90, 90, 90)));
    ModelPathController controller;
    controller.faceModel = testutil::outputPath(QStringLiteral("no_face_model.onnx"));
    controller.setData(buffer.get(), QImage());

    struct Case
    {
        QRect crop;
        QPoint offset; // the record starts on an even column
    };
    for (const Case &c : {Case{QRect(0, 0, 400, 300), {0, 0}}, Case{QRect(40, 30, 200, 200), {40, 30}},
                          Case{QRect(41, 30, 200, 200), {40, 30}}}) {
        IQImageTransform transform;
        transform.crop = c.crop;
        controller.detectFacesInCrop(transform);
        const auto &faces = controller.faces();
        ASSERT_EQ(faces.size(), 2u) << c.crop.x();
        EXPECT_EQ(faces[0]->box, QRect(10, 20, 100, 120).translated(c.offset));
        EXPECT_EQ(faces[0]->rect, QRect(10, 29, 100, 100).translated(c.offset));
        EXPECT_EQ(faces[0]->roll, 90.f);
        // Reaching past the image edge is kept as the detector gave it.
        EXPECT_EQ(faces[1]->box, QRect(-8, -6, 38, 38).translated(c.offset));
        EXPECT_EQ(faces[1]->roll, 330.f);
    }
    controller.detectFaces();
    EXPECT_EQ(controller.faces().size(), 2u);

    kit->setDetectStatus(FK_ERR_INTERNAL);
    controller.detectFaces();
    EXPECT_TRUE(controller.faces().empty());
    EXPECT_EQ(controller.faceDetection(), Detection::NoDetector);
}

// A controller that counts its face searches: each one loads the detection network
// once, whether or not it runs.
class SearchCountingController : public ModelPathController
{
public:
    explicit SearchCountingController(std::atomic<int> *searches) : searches(searches) {}
    QByteArray loadModel(const QString &path, bool encrypted) override
    {
        ++*searches;
        return ModelPathController::loadModel(path, encrypted);
    }
    int process(IQBGRData *, const IQImageTransform *) override
    {
        facesAtRun = int(faces().size());
        return 0;
    }
    std::atomic<int> *searches;
    std::atomic<int> facesAtRun{-1};
};

// Everything a face record holds, field by field.
void expectSameFaces(const IQBaseEngineController &got, const IQBaseEngineController &want)
{
    EXPECT_EQ(got.faceDetection(), want.faceDetection());
    ASSERT_EQ(got.faces().size(), want.faces().size());
    for (size_t i = 0; i < want.faces().size(); ++i) {
        const IQFace &a = *got.faces()[i];
        const IQFace &b = *want.faces()[i];
        SCOPED_TRACE(i);
        EXPECT_NE(&a, &b) << "a face record of its own";
        EXPECT_EQ(a.rect, b.rect);
        EXPECT_EQ(a.box, b.box);
        EXPECT_EQ(a.roll, b.roll);
        EXPECT_EQ(a.pointCount, b.pointCount);
        EXPECT_EQ(a.outlineFlag, b.outlineFlag);
        EXPECT_EQ(std::memcmp(a.outline.data(), b.outline.data(), sizeof a.outline), 0);
        EXPECT_TRUE(a.params.isDefault() && b.params.isDefault());
    }
}

// A source opened with messiWithCell: the network finds the red cell, the kit the face.
std::shared_ptr<IQEngineDataSource> openMessi()
{
    const cv::Mat &bgr = messiWithCell();
    const QImage image = QImage(bgr.data, bgr.cols, bgr.rows, int(bgr.step), QImage::Format_BGR888)
                             .convertToFormat(QImage::Format_ARGB32);
    auto ds = std::make_shared<IQEngineDataSource>();
    ds->setImage(QStringLiteral("messi.png"), image, QImage());
    ds->waitForDone();
    return ds;
}

// A controller with copies of the source's working buffer, as the face panels make it;
// the generation of those pixels in generation.
std::shared_ptr<SearchCountingController> madeFrom(IQEngineDataSource &ds, std::atomic<int> &searches,
                                                   bool network, quint64 *generation = nullptr)
{
    auto made = std::make_shared<SearchCountingController>(&searches);
    if (!network)
        made->faceModel = testutil::outputPath(QStringLiteral("no_face_model.onnx"));
    QMutexLocker locker(&ds.mutex());
    made->setData(ds.working(), ds.mask());
    if (generation)
        *generation = ds.generation();
    return made;
}

// The faces a controller gets through its image source are those it would find itself,
// for the network's faces and for the kit's; one search serves every controller of the
// same pixels, crop and detector, and a crop of its own gets a search of its own.
TEST(FaceSearches, ControllersOfTheSamePixelsAndCropShareOneSearch)
{
    const QRect whole(0, 0, 1920, 1280);
    const QRect aroundFace(500, 150, 700, 560);
    for (const bool network : {true, false}) {
        SCOPED_TRACE(network ? "network" : "face kit");
        auto ds = openMessi();
        std::atomic<int> searches{0};
        for (const QRect &crop : {whole, aroundFace}) {
            IQImageTransform transform;
            transform.crop = crop;
            // The path of a controller searching its own copy.
            auto direct = madeFrom(*ds, searches, network);
            direct->detectFacesInCrop(transform);
            ASSERT_NE(direct->faceDetection(), Detection::NoDetector);
            if (crop == whole || !network)
                ASSERT_EQ(direct->faceDetection(), Detection::Found);
            searches = 0;

            for (int controller = 0; controller < 3; ++controller) {
                quint64 generation = 0;
                auto made = madeFrom(*ds, searches, network, &generation);
                EXPECT_EQ(generation, 0u) << "the pixels as opened";
                EXPECT_NE(ds->searchFaces(made, generation, crop), 0u);
                ds->waitForDone();
                EXPECT_EQ(searches, 1) << "controller " << controller;
                expectSameFaces(*made, *direct);
                EXPECT_EQ(made->faceSearch().region, crop);
            }
            IQBaseEngineController::FaceSearch kept;
            ASSERT_TRUE(ds->keptFaces(0, crop, direct->faceModelPath(), &kept));
            EXPECT_EQ(kept.faces.size(), direct->faces().size());
            EXPECT_FALSE(ds->keptFaces(1, crop, direct->faceModelPath(), nullptr));
        }
    }
}

// A run changes the pixels: the next controller searches them anew, and its search is
// kept for them. A revert brings back the pixels as opened and their search.
TEST(FaceSearches, ChangedPixelsAreSearchedAgainAndARevertTakesTheFirstSearch)
{
    auto ds = openMessi();
    std::atomic<int> searches{0};
    const QRect whole(0, 0, 1920, 1280);
    quint64 opened = 0;
    auto first = madeFrom(*ds, searches, true, &opened);
    ds->searchFaces(first, opened, whole);
    ds->waitForDone();
    ASSERT_EQ(searches, 1);
    ASSERT_FALSE(first->faces().empty());

    // A tool paints the picture black: the cell is gone.
    struct Paint : IQBaseEngineController
    {
        int process(IQBGRData *dst, const IQImageTransform *) override
        {
            std::memset(dst->data, 0, dst->byteCount());
            return 0;
        }
    };
    ds->run(std::make_shared<Paint>());
    ds->waitForDone();
    quint64 painted = 0;
    auto second = madeFrom(*ds, searches, true, &painted);
    EXPECT_NE(painted, opened);
    ds->searchFaces(second, painted, whole);
    ds->waitForDone();
    EXPECT_EQ(searches, 2);
    EXPECT_TRUE(second->faces().empty());
    EXPECT_EQ(second->faceDetection(), Detection::NoneFound);
    auto third = madeFrom(*ds, searches, true);
    ds->searchFaces(third, painted, whole);
    ds->waitForDone();
    EXPECT_EQ(searches, 2) << "the painted pixels' search is kept";
    EXPECT_EQ(third->faceDetection(), Detection::NoneFound);

    // Another run: the painted pixels' search is forgotten, the opened ones' stays.
    ds->run(std::make_shared<Paint>());
    ds->waitForDone();
    EXPECT_FALSE(ds->keptFaces(painted, whole, first->faceModelPath(), nullptr));
    EXPECT_TRUE(ds->keptFaces(opened, whole, first->faceModelPath(), nullptr));

    ds->restore();
    quint64 reverted = 1;
    auto fourth = madeFrom(*ds, searches, true, &reverted);
    EXPECT_EQ(reverted, opened);
    ds->searchFaces(fourth, reverted, whole);
    ds->waitForDone();
    EXPECT_EQ(searches, 2) << "the search of the pixels as opened";
    expectSameFaces(*fourth, *first);
}

// The search comes before every run asked after it, also one that drops the queued
// jobs; the search holds no lock of the source, so the GUI thread can read the
// transform meanwhile. A search whose detector could not run is not kept.
TEST(FaceSearches, RunsAskedAfterTheSearchFindTheFaces)
{
    auto ds = openMessi();
    std::atomic<int> searches{0};
    const QRect whole(0, 0, 1920, 1280);
    // The source's job thread held inside a search that waits.
    QSemaphore inside, release;
    struct Held : SearchCountingController
    {
        using SearchCountingController::SearchCountingController;
        QByteArray loadModel(const QString &path, bool encrypted) override
        {
            entered->release();
            gate->acquire();
            return SearchCountingController::loadModel(path, encrypted);
        }
        QSemaphore *entered = nullptr;
        QSemaphore *gate = nullptr;
    };
    auto held = std::make_shared<Held>(&searches);
    held->entered = &inside;
    held->gate = &release;
    {
        QMutexLocker locker(&ds->mutex());
        held->setData(ds->working(), ds->mask());
    }
    ds->searchFaces(held, 0, whole);
    ASSERT_TRUE(inside.tryAcquire(1, testutil::waitBound(5000)));
    EXPECT_EQ(ds->transform().crop, whole) << "no lock of the source is held";

    auto made = madeFrom(*ds, searches, true);
    ds->searchFaces(made, 0, whole);
    ds->run(made);
    ds->run(made);
    release.release();
    ds->waitForDone();
    EXPECT_GT(held->faces().size(), 0u);
    EXPECT_EQ(made->facesAtRun, int(held->faces().size()));
    EXPECT_EQ(searches, 1) << "the second controller takes the first one's search";

    // No detector: searched again each time.
    ScriptedFaceKit::Installation kit(std::make_shared<ScriptedFaceKit>());
    kit.kit().setCreateStatus(FK_ERR_NO_MODEL);
    for (int i = 0; i < 2; ++i) {
        auto none = madeFrom(*ds, searches, false);
        ds->searchFaces(none, 0, whole);
        ds->waitForDone();
        EXPECT_EQ(none->faceDetection(), Detection::NoDetector);
    }
    EXPECT_EQ(kit.kit().creates(), 2);
}

} // namespace
