// The face steps of the controllers one at a time: each face of the list gets the run's
// record, the beauty pass of the smoothing looks stops at the 32nd face, the detector's
// anchors and strides, and the thresholds the controllers detect with.
#include "facephoto.h"
#include "iqbaseenginecontroller.h"
#include "iqeffectenginecontroller.h"
#include "iqeffectfilter.h"
#include "iqface.h"
#include "iqfacebeautycontext.h"
#include "iqfacedetectmodel.h"
#include "iqfaceenginecontroller.h"
#include "networkfixtures.h"
#include "scriptedfacekit.h"
#include "standincipher.h"
#include "standinkit.h"
#include "testutil.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <cstring>
#include <vector>

using facetest::photo1280x640;

namespace {

std::shared_ptr<IQFace> faceAt(const QRect &rect)
{
    auto face = std::make_shared<IQFace>();
    face->rect = rect;
    face->box = rect;
    return face;
}

// Controllers with a face list of the test's choosing.
class StepFaceController : public IQFaceEngineController
{
public:
    void setFaces(const std::vector<QRect> &rects)
    {
        m_faces.clear();
        for (const QRect &r : rects)
            m_faces.push_back(faceAt(r));
    }
};

class EffectController : public IQEffectEngineController
{
public:
    void setFaces(const std::vector<QRect> &rects)
    {
        m_faces.clear();
        for (const QRect &r : rects)
            m_faces.push_back(faceAt(r));
    }
};

cv::Mat runOnce(IQBaseEngineController &controller, int width, int height)
{
    auto dst = IQBGRData::create(width, height);
    std::memset(dst->data, 0, dst->byteCount());
    EXPECT_EQ(controller.process(dst.get(), nullptr), 0);
    return netfix::viewOf(*dst).clone();
}

cv::Rect cvRect(const QRect &r)
{
    return cv::Rect(r.x(), r.y(), r.width(), r.height());
}

int changedPixels(const cv::Mat &a, const cv::Mat &b)
{
    cv::Mat diff, grey;
    cv::absdiff(a, b, diff);
    cv::cvtColor(diff, grey, cv::COLOR_BGR2GRAY);
    return cv::countNonZero(grey);
}

// Three faces apart on the photo.
const std::vector<QRect> kApart = {QRect(100, 150, 200, 200), QRect(540, 150, 200, 200),
                                   QRect(980, 150, 200, 200)};

} // namespace

// A run over faces with params, made here with a beauty context of our own: the retouched
// YUYV copy back in BGR where the pass changed a sample, the photo's own bytes elsewhere.
cv::Mat retouchedReference(const cv::Mat &photo, const std::vector<QRect> &rects, const IQFaceParams &params)
{
    auto source = netfix::bufferOf(photo);
    IQOffscreenImagePtr yuyv(offscreenCreate(IQ_OFFSCREEN_YUYV, photo.cols, photo.rows));
    bgrToOffscreen(source.get(), yuyv.get());
    IQOffscreenImagePtr result(offscreenCreate(IQ_OFFSCREEN_YUYV, photo.cols, photo.rows));
    offscreenCopy(yuyv.get(), result.get());
    std::vector<std::shared_ptr<IQFace>> faces;
    for (const QRect &r : rects)
        faces.push_back(faceAt(r));
    IQFaceBeautyContext context(faces);
    context.locateOutlines(yuyv.get());
    for (int i = 0; i < int(rects.size()); ++i)
        context.setFaceParams(params, i);
    EXPECT_EQ(context.process(yuyv.get(), result.get()), 0);
    auto converted = IQBGRData::create(photo.cols, photo.rows);
    offscreenToBGR(result.get(), converted.get());
    const cv::Mat back = netfix::viewOf(*converted);
    cv::Mat out = photo.clone();
    for (int y = 0; y < photo.rows; ++y) {
        const uchar *a = yuyv->plane[0] + size_t(y) * yuyv->pitch[0];
        const uchar *b = result->plane[0] + size_t(y) * result->pitch[0];
        for (int x = 0; x < photo.cols; ++x) {
            const int pair = (x / 2) * 4, luma = pair + (x & 1) * 2;
            if (a[luma] != b[luma] || a[pair + 1] != b[pair + 1] || a[pair + 3] != b[pair + 3])
                out.at<cv::Vec3b>(y, x) = back.at<cv::Vec3b>(y, x);
        }
    }
    return out;
}

// With one, two or three faces every face of the list is retouched with the one record,
// not only the first; each added face changes its own area.
TEST(FaceControllerSteps, EveryFaceOfTheListGetsTheRecord)
{
    const cv::Mat photo = photo1280x640();
    auto source = netfix::bufferOf(photo);
    IQFaceParams params;
    params.softenLevel = 80;
    params.softenEnable = 1;
    params.whitenLevel = 40;
    params.whitenEnable = 1;

    cv::Mat previous = photo;
    for (size_t count = 1; count <= kApart.size(); ++count) {
        SCOPED_TRACE(testing::Message() << count << " faces");
        const std::vector<QRect> faces(kApart.begin(), kApart.begin() + std::ptrdiff_t(count));
        const cv::Mat expected = retouchedReference(photo, faces, params);
        const cv::Rect added = cvRect(faces.back());
        ASSERT_GT(changedPixels(expected(added), previous(added)), 1000) << "the added face is retouched";
        StepFaceController controller;
        controller.setData(source.get(), QImage());
        controller.setFaces(faces);
        controller.setFaceParams(params);
        const cv::Mat got = runOnce(controller, 1280, 640);
        for (size_t i = 0; i < count; ++i)
            EXPECT_EQ(changedPixels(got(cvRect(faces[i])), expected(cvRect(faces[i]))), 0) << "face " << i;
        EXPECT_EQ(changedPixels(got, expected), 0);
        previous = expected;
    }
}

// The beauty pass of Super Nature smooths faces 1 to 32 with eye bags, softening and
// shine at 100 and leaves the 33rd as the source. The reference is a context of our own
// over the first 32 faces.
TEST(FaceControllerSteps, SmoothingLooksReachTheFirst32FacesOnly)
{
    auto kit = ScriptedFaceKit::install();
    const cv::Mat photo = photo1280x640();
    auto source = netfix::bufferOf(photo);
    // 8 x 4 faces of 80 pixels, and the 33rd far to their right, out of their reach.
    std::vector<QRect> rects;
    for (int i = 0; i < 32; ++i)
        rects.push_back(QRect(20 + (i % 8) * 100, 60 + (i / 8) * 100, 80, 80));
    rects.push_back(QRect(1120, 480, 100, 100));
    EffectController controller;
    controller.setData(source.get(), QImage());
    controller.setFaces(rects);
    controller.setEffect({IQEffectEngineController::EffectSuperNature, 0});
    const cv::Mat got = runOnce(controller, 1280, 640);

    IQFaceParams params;
    params.eyeBagLevel = params.softenLevel = params.shineLevel = 100;
    params.eyeBagEnable = params.softenEnable = params.shineEnable = 1;
    std::vector<std::shared_ptr<IQFace>> first;
    for (int i = 0; i < 32; ++i)
        first.push_back(faceAt(rects[size_t(i)]));
    IQFaceBeautyContext context(first);
    const IQOffscreenImage *yuyv = controller.sourceYuyv();
    ASSERT_NE(yuyv, nullptr);
    IQOffscreenImagePtr result(offscreenCreate(IQ_OFFSCREEN_YUYV, yuyv->width, yuyv->height));
    offscreenCopy(yuyv, result.get());
    context.locateOutlines(yuyv);
    for (int i = 0; i < 32; ++i)
        context.setFaceParams(params, i);
    ASSERT_EQ(context.process(yuyv, result.get()), 0);
    auto smoothed = IQBGRData::create(1280, 640);
    offscreenToBGR(result.get(), smoothed.get());
    auto plain = IQBGRData::create(1280, 640);
    offscreenToBGR(yuyv, plain.get());
    const cv::Mat beautified = netfix::viewOf(*smoothed);
    const cv::Mat unsmoothed = netfix::viewOf(*plain);
    // The fixture reaches both sides of the limit.
    ASSERT_GT(changedPixels(beautified(cvRect(rects[31])), unsmoothed(cvRect(rects[31]))), 500);
    ASSERT_EQ(changedPixels(beautified(cvRect(rects[32])), unsmoothed(cvRect(rects[32]))), 0);

    IQEffectFilter filter;
    filter.setParams({IQEffectEngineController::EffectSuperNature, 0});
    cv::Mat expected(photo.size(), CV_8UC3, cv::Scalar::all(0));
    ASSERT_TRUE(filter.apply(beautified.data, 1280, 640, int(beautified.step), expected.data, 1280, 640,
                             int(expected.step)));
    for (int i : {0, 1, 30, 31, 32}) {
        const cv::Rect area = cvRect(rects[size_t(i)]);
        EXPECT_EQ(changedPixels(got(area), expected(area)), 0) << "face " << i + 1;
    }
    EXPECT_EQ(changedPixels(got, expected), 0);
}

// Every anchor of every stride: zero offset and size logits give the anchor itself
// about the cell's centre, (j + 0.5) * stride - anchor / 2, truncated toward zero.
TEST(FaceControllerSteps, DecoderUsesEachAnchorOfEachStride)
{
    const float thresholds[3] = {0.3f, 0.5f, 0.3f};
    const QByteArray model = standin::readFile(standin::plainModelPath(QStringLiteral("facev5s.onnx")));
    IQFaceDetectModel detector(thresholds, reinterpret_cast<const uchar *>(model.constData()),
                               size_t(model.size()));
    const int strides[3] = {8, 16, 32};
    const float anchors[3][3][2] = {{{4, 5}, {8, 10}, {13, 16}},
                                    {{23, 29}, {43, 55}, {73, 105}},
                                    {{146, 217}, {231, 300}, {335, 433}}};
    int firstRow = 0;
    for (int k = 0; k < 3; ++k) {
        const int grid = 640 / strides[k];
        for (int a = 0; a < 3; ++a) {
            SCOPED_TRACE(testing::Message() << "stride " << strides[k] << " anchor " << a);
            // Cell (row 3/4 down, column half way), so the box stays inside the picture.
            const int i = grid * 3 / 4, j = grid / 2;
            cv::Mat out(IQFaceDetectModel::kRowCount, IQFaceDetectModel::kRowSize, CV_32F, cv::Scalar(0));
            out.col(4).setTo(-10);
            float *row = out.ptr<float>(firstRow + (a * grid + i) * grid + j);
            row[4] = 3.f;
            row[15] = 2.f;
            const float aw = anchors[k][a][0], ah = anchors[k][a][1];
            const cv::Mat found = detector.decode(out, cv::Size(640, 960));
            ASSERT_EQ(found.rows, 1);
            const cv::Vec4i box = found.at<cv::Vec4i>(0);
            const double cx = (j + 0.5) * strides[k], cy = (i + 0.5) * strides[k];
            EXPECT_EQ(box, cv::Vec4i(int(cx - aw / 2), int((cy - ah / 2) * 1.5), int(aw), int(ah * 1.5f)));
        }
        firstRow += 3 * grid * grid;
    }
}

// The controllers detect with score and objectness thresholds of 0.3. The stand-in's
// logit for a red cell is 40 * mean red - 36 on the network's 0..1 scale (mean / 255):
// a cell of mean 224.5 gives 0.313, of 224 gives 0.297.
TEST(FaceControllerSteps, ControllersDetectAtThresholdPointThree)
{
    const struct
    {
        int upperRed, lowerRed;
        bool found;
    } cases[] = {{255, 255, true}, {225, 224, true}, {224, 224, false}, {226, 226, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "red " << c.upperRed << "/" << c.lowerRed);
        cv::Mat image(640, 640, CV_8UC3, cv::Scalar(0, 0, 0));
        // Stride-32 cell (row 10, column 9): its upper 16 rows and its lower 16 rows.
        image(cv::Rect(9 * 32, 10 * 32, 32, 16)).setTo(cv::Scalar(0, 0, c.upperRed));
        image(cv::Rect(9 * 32, 10 * 32 + 16, 32, 16)).setTo(cv::Scalar(0, 0, c.lowerRed));
        auto buffer = netfix::bufferOf(image);
        IQBaseEngineController controller;
        controller.setData(buffer.get(), QImage());
        IQImageTransform whole;
        whole.crop = QRect(0, 0, 640, 640);
        controller.detectFacesInCrop(whole);
        ASSERT_EQ(controller.faces().size(), c.found ? 1u : 0u);
        if (c.found) {
            const cv::Rect box = standin::expectedFaceBox(2, 0, 10, 9);
            EXPECT_EQ(controller.faces()[0]->box, QRect(box.x, box.y, box.width, box.height));
        }
    }
}
