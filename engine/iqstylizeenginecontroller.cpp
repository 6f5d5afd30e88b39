/*
 * Turns a BGR image into a cartoon or a painted style with the network chosen by the mode. process
 * and processImage both end in processBuffer, which takes one snapshot of the mode, loads the
 * model bytes and runs the matching model class inside runNetworkGuarded. Portrait models get the
 * image as it is, while the others get one shrunk by networkSize when it is large and have their
 * output enlarged again. The controller's mutex covers a whole pass, but the mode lives in its own
 * slot, so setMode can be called meanwhile.
 */
#include "iqstylizeenginecontroller.h"

#include "iqcartoonmodel.h"
#include "iqcartoontfmodel.h"
#include "iqnetworkimage.h"
#include "iqnetworkrun.h"
#include "iqstylemodel.h"

#include <QMutexLocker>
#include <QString>

#include <opencv2/imgproc.hpp>

#include <algorithm>

namespace {

const char *const kPortrait512 = ":/ai/cartoon/cartoonmodels/cartoon_portrait_fixed_512.onnx";
const char *const kPortrait96 = ":/ai/cartoon/cartoonmodels/cartoon_portrait_fixed_96.onnx";
const char *const kLifestyle = ":/ai/cartoon/cartoonmodels/cartoon_lifestyle.pb";
// Modes 3 to 8.
const char *const kStyles[] = {"/Models/Style/candys.onnx",      "/Models/Style/mosaics.onnx",
                               "/Models/Style/pointilisms.onnx", "/Models/Style/rainprincesss.onnx",
                               "/Models/Style/udnies.onnx",      "/Models/Style/starrys.onnx"};

} // namespace

IQStylizeEngineController::IQStylizeEngineController(QObject *parent) : IQBaseEngineController(parent) {}

IQStylizeEngineController::~IQStylizeEngineController()
{
    // Named with its class because a virtual call in a destructor does not reach a subclass's
    // override anyway.
    IQStylizeEngineController::releaseEngines();
}

void IQStylizeEngineController::setMode(int mode)
{
    m_mode.set(mode);
}

int IQStylizeEngineController::mode() const
{
    return m_mode.snapshot();
}

QByteArray IQStylizeEngineController::modelBytes(int mode)
{
    if (mode == ModeNone)
        return QByteArray();
    if (mode == ModePortrait)
        return loadModel(QString::fromLatin1(kPortrait512), false);
    if (mode == ModeLifestyle)
        return loadModel(QString::fromLatin1(kLifestyle), false);
    // The table follows the order of the enum from ModeCandy on: mode 5 gives index 2, the
    // pointilism file. Modes and files must be added in step.
    if (mode >= ModeCandy && mode <= ModeStarry)
        return loadModel(modelPath(QString::fromLatin1(kStyles[mode - ModeCandy])), true);
    return loadModel(QString(), true);
}

cv::Size IQStylizeEngineController::networkSize(cv::Size size)
{
    const int64_t pixels = int64_t(size.width) * int64_t(size.height);
    if (pixels <= kPixelLimit)
        return size;
    // The quotient rounded up: 6000 x 4000 is 24,000,000 pixels, so m is 6 and the network sees
    // 1000 x 666. The lower bound of 1 keeps a very thin image from losing a side to the division.
    const int64_t m = pixels / kPixelLimit + (pixels % kPixelLimit ? 1 : 0);
    return cv::Size(std::max(1, int(size.width / m)), std::max(1, int(size.height / m)));
}

int IQStylizeEngineController::process(IQBGRData *dst, const IQImageTransform *)
{
    // processBuffer locks the same mutex again on this thread, so the mutex has to be recursive.
    QMutexLocker locker(&mutex());
    if (!m_source || !dst || dst->isEmpty() || m_source->bytesPerPixel() != 3 || dst->bytesPerPixel() != 3)
        return IQNetworkBadBuffer;
    return processBuffer(m_source->data, m_source->width, m_source->height, m_source->stride, dst->data,
                         dst->width, dst->height, dst->stride);
}

int IQStylizeEngineController::processBuffer(const uchar *src, int width, int height, int stride, uchar *dst,
                                             int dstWidth, int dstHeight, int dstStride)
{
    QMutexLocker locker(&mutex());
    if (!src || !dst || width < 1 || height < 1 || dstWidth != width || dstHeight != height ||
        stride < width * 3 || dstStride < width * 3)
        return IQNetworkBadBuffer;
    const int mode = m_mode.snapshot();
    if (mode == ModeNone) {
        copyBgrRows(src, stride, dst, dstStride, width, height);
        return IQNetworkOk;
    }
    if (mode < ModePortrait || mode > ModeStarry)
        return IQNetworkOk;

    // One short side is enough: 90 x 400 takes the 96 network, although its other side is large.
    const bool smallPortrait = mode == ModePortrait && (width <= kSmallSide || height <= kSmallSide);
    const QByteArray bytes =
        smallPortrait ? loadModel(QString::fromLatin1(kPortrait96), false) : modelBytes(mode);
    if (bytes.isEmpty()) {
        qWarning("AI Style: the model of mode %d cannot be read", mode);
        return IQNetworkNoModel;
    }
    // Points into bytes, which must stay alive and unmodified until the run below has returned.
    const auto *model = reinterpret_cast<const uchar *>(bytes.constData());
    const size_t length = size_t(bytes.size());
    return runNetworkGuarded("AI Style", [&] {
        const cv::Mat srcView = iqnet::bgrView(src, width, height, stride);
        cv::Mat dstView = iqnet::bgrView(dst, width, height, dstStride);
        if (mode == ModePortrait) {
            const int side = smallPortrait ? kSmallSide : 512;
            IQCartoonModel(cv::Size(side, side)).run(model, length, srcView, dstView);
            iqnet::checkWrittenInPlace(dstView, dst);
            return;
        }
        // Large images go through the network shrunk and come back enlarged.
        const cv::Size size = networkSize(srcView.size());
        cv::Mat input = srcView;
        // Shares the memory of dst, so a result of the same size can land there directly; a shrunk
        // run gets an empty matrix instead, since its small output must not replace the view of
        // dst.
        cv::Mat output = dstView;
        if (size != srcView.size()) {
            cv::resize(srcView, input, size, 0, 0, cv::INTER_LINEAR);
            output = cv::Mat();
        }
        if (mode == ModeLifestyle)
            IQCartoonTFModel().run(model, length, input, output);
        else
            IQStyleModel().run(model, length, input, output);
        if (output.data == dst || output.empty())
            return;
        if (output.size() != srcView.size())
            cv::resize(output, dstView, srcView.size(), 0, 0, cv::INTER_CUBIC);
        else
            output.copyTo(dstView);
        iqnet::checkWrittenInPlace(dstView, dst);
    });
}

void IQStylizeEngineController::releaseEngines()
{
    QMutexLocker locker(&mutex());
}

QImage IQStylizeEngineController::processImage(const QImage &image)
{
    return processPreview(image, [this](const IQBGRData &src, IQBGRData &dst) {
        return processBuffer(src.data, src.width, src.height, src.stride, dst.data, dst.width, dst.height,
                             dst.stride);
    });
}
