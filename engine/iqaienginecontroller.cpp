/*
 * Applies one of three networks, or a plain copy, to 8-bit BGR rows. process, for the held source,
 * and processImage, for a preview, both end in processBuffer, which checks the buffers, reads the
 * mode and picks the network. The mode has its own slot outside the mutex, so a change made during
 * a pass counts from the next one.
 */
#include "iqaienginecontroller.h"

#include "iqdehazemodel.h"
#include "iqdenoisemodel.h"
#include "iqlowlightmodel.h"
#include "iqnetworkrun.h"

#include <QMutexLocker>
#include <QString>

IQAIEngineController::IQAIEngineController(QObject *parent) : IQBaseEngineController(parent) {}

IQAIEngineController::~IQAIEngineController()
{
    // Takes the mutex, so destruction waits for a pass that holds it in another thread.
    IQAIEngineController::releaseEngines();
}

void IQAIEngineController::setMode(int mode)
{
    m_mode.set(mode);
}

int IQAIEngineController::mode() const
{
    return m_mode.snapshot();
}

QByteArray IQAIEngineController::modelBytes(int mode)
{
    const char *name = nullptr;
    switch (mode) {
    case ModeLowlight:
        name = "lowlight_12_12_cv.onnx";
        break;
    case ModeHazeRemoval:
        name = "dehaze_aod_256_256_cv.onnx";
        break;
    case ModeNoiseReduction:
        name = "denoise_dudenet_512_512_cv.onnx";
        break;
    default:
        return QByteArray();
    }
    // The path is a Qt resource and the model is stored unencrypted, hence false.
    return loadModel(QStringLiteral(":/ai/retouch/retouchmodels/") + QLatin1String(name), false);
}

int IQAIEngineController::process(IQBGRData *dst, const IQImageTransform *)
{
    // processBuffer locks the same mutex again, so it has to be recursive. Holding it here also
    // keeps m_source from being released during the pass.
    QMutexLocker locker(&mutex());
    if (!m_source || !dst || dst->isEmpty() || m_source->bytesPerPixel() != 3 || dst->bytesPerPixel() != 3)
        return IQNetworkBadBuffer;
    return processBuffer(m_source->data, m_source->width, m_source->height, m_source->stride, dst->data,
                         dst->width, dst->height, dst->stride);
}

int IQAIEngineController::processBuffer(const uchar *src, int width, int height, int stride, uchar *dst,
                                        int dstWidth, int dstHeight, int dstStride)
{
    QMutexLocker locker(&mutex());
    // A stride may exceed the pixel bytes but not fall short of them: a width of 5 needs at least
    // 15.
    if (!src || !dst || width < 1 || height < 1 || dstWidth != width || dstHeight != height ||
        stride < width * 3 || dstStride < width * 3)
        return IQNetworkBadBuffer;
    // Read once, so that the model loaded and the network chosen below belong to the same mode.
    const int mode = m_mode.snapshot();
    if (mode == ModeNone) {
        copyBgrRows(src, stride, dst, dstStride, width, height);
        return IQNetworkOk;
    }
    if (mode < ModeLowlight || mode > ModeNoiseReduction)
        return IQNetworkOk;

    const QByteArray bytes = modelBytes(mode);
    if (bytes.isEmpty()) {
        qWarning("AI Retouch: the model of mode %d cannot be read", mode);
        return IQNetworkNoModel;
    }
    // Points into bytes, which must outlive the run.
    const auto *model = reinterpret_cast<const uchar *>(bytes.constData());
    const size_t length = size_t(bytes.size());
    return runNetworkGuarded("AI Retouch", [&] {
        switch (mode) {
        case ModeLowlight:
            IQLowlightModel().run(model, length, src, width, height, stride, dst, dstWidth, dstHeight,
                                  dstStride);
            break;
        case ModeHazeRemoval:
            IQDehazeModel().run(model, length, src, width, height, stride, dst, dstWidth, dstHeight,
                                dstStride);
            break;
        // Only ModeNoiseReduction gets here; the range check above has returned for other values.
        default:
            IQDenoiseModel().run(model, length, src, width, height, stride, dst, dstWidth, dstHeight,
                                 dstStride);
            break;
        }
    });
}

int IQAIEngineController::processOffscreen(const IQOffscreenImage *src, IQOffscreenImage *dst)
{
    QMutexLocker locker(&mutex());
    offscreenCopy(src, dst);
    return IQNetworkOk;
}

void IQAIEngineController::releaseEngines()
{
    QMutexLocker locker(&mutex());
}

QImage IQAIEngineController::processImage(const QImage &image)
{
    return processPreview(image, [this](const IQBGRData &src, IQBGRData &dst) {
        return processBuffer(src.data, src.width, src.height, src.stride, dst.data, dst.width, dst.height,
                             dst.stride);
    });
}
