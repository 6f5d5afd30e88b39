/*
 * Runs denoising, dehazing and adjustment over the controller's source and writes the result to
 * the caller's buffer. process denoises the YUYV copy into m_result, converts that to BGR in dst,
 * then lets processBuffer dehaze and adjust dst in place. The engines are made on first use and
 * live until releaseEngines. Work on engines and buffers holds the base class's mutex, which must
 * be recursive because these methods lock it again when calling each other. Parameters travel
 * separately, set whole and read as snapshots.
 */
#include "iqcvenginecontroller.h"

#include "iqnetworkrun.h"

#include <QMutexLocker>

IQCVEngineController::IQCVEngineController(QObject *parent) : IQBaseEngineController(parent) {}

IQCVEngineController::~IQCVEngineController()
{
    // Virtual dispatch in a destructor stops at this class, and the qualified name says so. The
    // engines go here, while the base class's mutex and source buffer still exist.
    IQCVEngineController::releaseEngines();
}

void IQCVEngineController::setAdjustParams(const IQAdjustParams &params)
{
    // Does not take mutex(), which process holds for its whole run. The new values count from the
    // next snapshot.
    m_adjustParams.set(params);
}

void IQCVEngineController::setDenoiseParams(const IQDenoiseParams &params)
{
    m_denoiseParams.set(params);
}

void IQCVEngineController::setDehazeParams(const IQDehazeParams &params)
{
    m_dehazeParams.set(params);
}

IQAdjustEngine *IQCVEngineController::adjustEngine()
{
    QMutexLocker locker(&mutex());
    return adjustEngineFor(m_source ? m_source->width : 0, m_source ? m_source->height : 0);
}

// Call with mutex() held, as this does not lock. The size matters only to the call that makes the
// engine; later calls return that same engine.
IQAdjustEngine *IQCVEngineController::adjustEngineFor(int width, int height)
{
    if (!m_adjustEngine)
        m_adjustEngine = std::make_unique<IQAdjustEngine>(width, height);
    return m_adjustEngine.get();
}

IQDenoiser *IQCVEngineController::denoiser()
{
    QMutexLocker locker(&mutex());
    if (!m_denoiser)
        m_denoiser = std::make_unique<IQDenoiser>();
    return m_denoiser.get();
}

IQDehazeEngine *IQCVEngineController::dehazeEngine()
{
    QMutexLocker locker(&mutex());
    if (!m_dehazeEngine)
        m_dehazeEngine = std::make_unique<IQDehazeEngine>();
    return m_dehazeEngine.get();
}

void IQCVEngineController::setImage(const QImage &image)
{
    IQBaseEngineController::setImage(image);
    QMutexLocker locker(&mutex());
    if (m_source)
        dehazeEngine()->setImage(m_source->data, m_source->width, m_source->height, m_source->stride);
}

void IQCVEngineController::setData(const IQBGRData *buffer, const QImage &mask)
{
    IQBaseEngineController::setData(buffer, mask);
    QMutexLocker locker(&mutex());
    // Has to follow the base call, which replaces m_source: the engine is handed a pointer to the
    // new pixels.
    if (m_source)
        dehazeEngine()->setImage(m_source->data, m_source->width, m_source->height, m_source->stride);
}

void IQCVEngineController::releaseBuffers()
{
    QMutexLocker locker(&mutex());
    // The dehaze engine was given m_source's pixel pointer, so it gets a null image before the
    // base class releases the buffers.
    if (m_dehazeEngine)
        m_dehazeEngine->setImage(nullptr, 0, 0, 0);
    IQBaseEngineController::releaseBuffers();
}

int IQCVEngineController::process(IQBGRData *dst, const IQImageTransform *)
{
    QMutexLocker locker(&mutex());
    // An unsuitable destination is left untouched and still returns 0. Three bytes per pixel are
    // required because processBuffer treats dst as BGR rows.
    if (!dst || dst->isEmpty() || dst->bytesPerPixel() != 3 || !m_sourceYuyv ||
        dst->width != m_sourceYuyv->width || dst->height != m_sourceYuyv->height)
        return 0;
    const IQDenoiseParams denoise = m_denoiseParams.snapshot();
    // YUYV shares colour between two neighbouring pixels, so a round trip would alter even an
    // unedited picture. This path needs all three parameter sets at rest and a BGR source of dst's
    // size.
    if (m_source && m_source->bytesPerPixel() == 3 && m_source->width == dst->width &&
        m_source->height == dst->height && denoise.luminance == 0 && denoise.chrominance == 0 &&
        m_dehazeParams.snapshot().isDefault() && m_adjustParams.snapshot().isDefault()) {
        // Nothing to change: the source as it is, not through YUYV. The denoiser is
        // made all the same, so that its workers are ready for the first level.
        denoiser();
        copyBgrRows(m_source->data, m_source->stride, dst->data, dst->stride, dst->width, dst->height);
        return 0;
    }
    if (!m_result)
        m_result.reset(offscreenCreate(m_sourceYuyv->format, m_sourceYuyv->width, m_sourceYuyv->height));
    if (!m_result)
        return 0;
    processOffscreen(m_sourceYuyv.get(), m_result.get());
    offscreenToBGR(m_result.get(), dst);
    return processBuffer(dst->data, dst->width, dst->height, dst->stride, dst->data, dst->width, dst->height,
                         dst->stride);
}

int IQCVEngineController::processBuffer(uchar *buf, int width, int height, int stride, uchar *, int, int, int)
{
    QMutexLocker locker(&mutex());
    // A row must hold its pixels: a width of 100 needs a stride of at least 300.
    if (!buf || width < 1 || height < 1 || stride < width * 3)
        return 0;
    // Dehazing comes first and adjustment works on its output, both within buf; the destination
    // arguments are unused. The snapshots are taken here, so values set during denoising already
    // count.
    IQDehazeEngine *dehaze = dehazeEngine();
    dehaze->setParams(m_dehazeParams.snapshot());
    dehaze->process(buf, width, height, stride, buf, width, height, stride);
    IQAdjustEngine *adjust =
        adjustEngineFor(m_source ? m_source->width : width, m_source ? m_source->height : height);
    adjust->setParams(m_adjustParams.snapshot());
    adjust->apply(buf, width, height, stride);
    return 0;
}

int IQCVEngineController::processOffscreen(const IQOffscreenImage *src, IQOffscreenImage *dst)
{
    QMutexLocker locker(&mutex());
    // Copied first so that dst holds the plain source when both levels are 0 and the denoiser is
    // not run.
    offscreenCopy(src, dst);
    const IQDenoiseParams params = m_denoiseParams.snapshot();
    IQDenoiser *engine = denoiser();
    if (params.luminance == 0 && params.chrominance == 0)
        return 0;
    engine->setLuminance(params.luminance);
    engine->setChrominance(params.chrominance);
    return engine->process(src, dst);
}

void IQCVEngineController::releaseEngines()
{
    QMutexLocker locker(&mutex());
    m_adjustEngine.reset();
    m_denoiser.reset();
    m_dehazeEngine.reset();
}
