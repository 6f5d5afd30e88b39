// The prior-box face detector on its stand-in networks (tests/models/README.md):
// constant outputs whose faces decode to the whole numbers below.
#include "iqfacepriormodel.h"
#include "standincipher.h"
#include "standinkit.h"

#include <QTemporaryDir>

#include <opencv2/objdetect.hpp>

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

using Face = std::array<float, IQFacePriorModel::kFaceSize>;

std::string manyFaces()
{
    return standin::plainModelPath(QStringLiteral("faceprior_many.onnx")).toStdString();
}

std::string oneFace()
{
    return standin::plainModelPath(QStringLiteral("faceprior_one.onnx")).toStdString();
}

const cv::Size kManySize(127, 63);

// The faces of faceprior_many at 127 x 63, worked from their priors and offsets.
// x, y, width, height; five landmarks; score.
// C: stride 16, cell (row 1, column 6), size 32, no offsets; IoU 1.44 clamped to 1, so
//    the score is sqrt(0.81) and not sqrt(0.81 * 1.44) = 1.08.
const Face kC = {88, 8, 32, 32, 96, 20, 112, 20, 104, 26, 100, 32, 108, 32, 0.9f};
// A: stride 8, cell (2, 5), size 16; landmarks 2.5 units of 1.6 pixels about (44, 20).
const Face kA = {36, 12, 16, 16, 40, 16, 48, 16, 44, 20, 41, 24, 47, 24, 0.8f};
// G: stride 8, cell (6, 1), size 10: a row and a column that differ.
const Face kG = {7, 47, 10, 10, 12, 52, 12, 52, 12, 52, 12, 52, 12, 52, 0.75f};
// B: stride 8, cell (2, 5), size 24, around A's centre with IoU 256 / 576 = 0.44.
const Face kB = {32, 8, 24, 24, 44, 20, 44, 20, 44, 20, 44, 20, 44, 20, 0.7f};
// E: stride 64, cell (0, 1), size 128; centre moved by (1.25, -0.625) x 12.8 to
//    (112, 24), width 128 e^(0.1 x -10 ln 2) = 64, height 128 e^(0.2 x 5 ln 0.75) = 96;
//    reaches above the top and past the right edge, unclamped. Holds all of C:
//    IoU 1024 / 6144 = 0.17.
const Face kE = {80, -24, 64, 96, 96, 32, 112, 32, 128, 16, 80, 48, 104, 64, 0.6f};
// F: stride 8, cell (7, 15), size 10, score sqrt(0.25) = 0.5.
const Face kF = {119, 55, 10, 10, 124, 60, 124, 60, 124, 60, 124, 60, 124, 60, 0.5f};

// faceprior_one at 320 x 320: stride 32, cell (3, 7), size 96, centre (240, 112)
// moved by (1.25, -2.5) x 9.6, height 96 x 1.5; score sqrt(0.9 x 0.4).
const Face kOne = {204, 16, 96, 144, 228, 100, 252, 100, 240, 112, 234, 124, 246, 124, 0.6f};

Face scaled(Face f, float sx, float sy)
{
    for (size_t i = 0; i + 1 < f.size(); i += 2) {
        f[i] *= sx;
        f[i + 1] *= sy;
    }
    return f;
}

void expectFaces(const cv::Mat &faces, const std::vector<Face> &expected, const std::string &label)
{
    ASSERT_EQ(faces.type(), CV_32F) << label;
    ASSERT_EQ(faces.rows, int(expected.size())) << label;
    if (faces.rows == 0)
        return;
    ASSERT_EQ(faces.cols, IQFacePriorModel::kFaceSize) << label;
    for (int r = 0; r < faces.rows; ++r)
        for (int c = 0; c < faces.cols; ++c)
            EXPECT_NEAR(faces.at<float>(r, c), expected[size_t(r)][size_t(c)], 1e-3)
                << label << ": face " << r << " value " << c;
}

cv::Mat image(cv::Size size)
{
    return cv::Mat(size, CV_8UC3, cv::Scalar(30, 90, 150));
}

TEST(FacePriorModel, ThresholdsChooseTheFacesStrongestFirst)
{
    struct Case
    {
        float score;
        float nms;
        std::vector<Face> faces;
        const char *why;
    };
    const Case cases[] = {
        {0.5f, 0.3f, {kC, kA, kG, kE}, "B overlaps the stronger A; F's score is not above 0.5"},
        {0.49f, 0.3f, {kC, kA, kG, kE, kF}, "F passes a lower score threshold"},
        {0.5f, 0.5f, {kC, kA, kG, kB, kE}, "B's IoU with A is under 0.5"},
        {0.5f, 0.1f, {kC, kA, kG}, "E's IoU with C is above 0.1"},
        {0.95f, 0.3f, {}, "nothing scores above 0.95"},
    };
    for (const Case &c : cases) {
        IQFacePriorModel model(manyFaces(), c.score, c.nms);
        model.setInputSize(kManySize);
        EXPECT_EQ(model.inputSize(), kManySize);
        expectFaces(model.detect(image(kManySize)), c.faces, c.why);
    }
}

TEST(FacePriorModel, FacesComeBackInTheImagesPixels)
{
    // The image is stretched to the input size; every x and y maps back.
    IQFacePriorModel model(manyFaces(), 0.5f, 0.3f);
    model.setInputSize(kManySize);
    const std::vector<Face> faces = {kC, kA, kG, kE};
    for (const cv::Size size : {cv::Size(254, 189), cv::Size(127, 21)}) {
        std::vector<Face> expected;
        const float sx = float(size.width) / 127.f;
        const float sy = float(size.height) / 63.f;
        for (const Face &f : faces)
            expected.push_back(scaled(f, sx, sy));
        expectFaces(model.detect(image(size)), expected,
                    std::to_string(size.width) + "x" + std::to_string(size.height));
    }
}

TEST(FacePriorModel, OneCandidateAtTheDefaultInputSize)
{
    // 320 x 320 until set: faceprior_one's outputs fit only that size's 5875 priors.
    IQFacePriorModel model(oneFace(), 0.5f, 0.3f);
    EXPECT_EQ(model.inputSize(), cv::Size(320, 320));
    expectFaces(model.detect(image({320, 320})), {kOne}, "320x320");
    expectFaces(model.detect(image({640, 160})), {scaled(kOne, 2.f, 0.5f)}, "640x160");
    // A lone candidate still needs its score.
    expectFaces(IQFacePriorModel(oneFace(), 0.7f, 0.3f).detect(image({320, 320})), {}, "score 0.7");
}

TEST(FacePriorModel, AgreesWithOpenCVsOwnDetector)
{
    for (const float nms : {0.3f, 0.5f}) {
        cv::Ptr<cv::FaceDetectorYN> reference =
            cv::FaceDetectorYN::create(manyFaces(), "", kManySize, 0.5f, nms, IQFacePriorModel::kTopK);
        cv::Mat expected;
        reference->detect(image(kManySize), expected);
        ASSERT_GT(expected.rows, 0);
        std::vector<Face> faces(size_t(expected.rows));
        for (int r = 0; r < expected.rows; ++r)
            for (int c = 0; c < IQFacePriorModel::kFaceSize; ++c)
                faces[size_t(r)][size_t(c)] = expected.at<float>(r, c);
        IQFacePriorModel model(manyFaces(), 0.5f, nms);
        model.setInputSize(kManySize);
        expectFaces(model.detect(image(kManySize)), faces, "nms " + std::to_string(nms));
    }
}

TEST(FacePriorModel, UnusableNetworksAndImagesRaise)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString garbage = dir.filePath(QStringLiteral("garbage.onnx"));
    const QString truncated = dir.filePath(QStringLiteral("truncated.onnx"));
    ASSERT_TRUE(standin::writeFile(garbage, QByteArray("not a network at all")));
    const QByteArray whole = standin::readFile(QString::fromStdString(manyFaces()));
    ASSERT_FALSE(whole.isEmpty());
    ASSERT_TRUE(standin::writeFile(truncated, whole.left(whole.size() / 2)));
    for (const QString &path : {dir.filePath(QStringLiteral("missing.onnx")), garbage, truncated})
        EXPECT_THROW(IQFacePriorModel(path.toStdString(), 0.5f, 0.3f), cv::Exception) << path.toStdString();

    // Outputs made for another input size are refused rather than read past.
    IQFacePriorModel one(oneFace(), 0.5f, 0.3f);
    one.setInputSize(kManySize);
    EXPECT_THROW(one.detect(image(kManySize)), cv::Exception);
    IQFacePriorModel many(manyFaces(), 0.5f, 0.3f);
    EXPECT_THROW(many.detect(image({320, 320})), cv::Exception);

    many.setInputSize(kManySize);
    EXPECT_THROW(many.detect(cv::Mat(kManySize, CV_8UC1, cv::Scalar(0))), cv::Exception);
    EXPECT_THROW(many.detect(cv::Mat()), cv::Exception);
    expectFaces(many.detect(image(kManySize)), {kC, kA, kG, kE}, "after the failures");
}

} // namespace
