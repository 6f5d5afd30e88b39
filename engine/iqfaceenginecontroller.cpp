/*
 * Applies the face retouch and then the face mosaic to one source image and keeps the engines for
 * both between runs. process is the main path: it fixes the settings for the run, sends the YUYV
 * source through processOffscreen into the result record, converts that to BGR in the destination
 * and hands the destination to processBuffer. Both passes can also be called on their own and then
 * read the current settings. The mutex must be recursive, since process holds it while the methods
 * it calls lock it again.
 */
#include "iqfaceenginecontroller.h"

#include "iqface.h"
#include "iqfacebeautycontext.h"
#include "iqlargeblock.h"
#include "iqmosaicengine.h"
#include "iqnetworkrun.h"

#include <QMutexLocker>

#include <algorithm>
#include <new>

IQFaceEngineController::IQFaceEngineController(QObject *parent) : IQBaseEngineController(parent) {}

IQFaceEngineController::~IQFaceEngineController()
{
    IQFaceEngineController::releaseEngines();
}

void IQFaceEngineController::setFaceParams(const IQFaceParams &params)
{
    m_faceParams.set(params);
}

void IQFaceEngineController::setFaceMasks(const QList<IQFaceMask> &masks)
{
    m_faceMasks.set(masks);
}

IQFaceParams IQFaceEngineController::faceParams() const
{
    return m_faceParams.snapshot();
}

QList<IQFaceMask> IQFaceEngineController::faceMasks() const
{
    return m_faceMasks.snapshot();
}

IQFaceParams IQFaceEngineController::runFaceParams() const
{
    // The run's own copy while process is active, so a setter called in the middle cannot change
    // settings between two reads; a pass called directly outside a run takes the latest values
    // instead.
    return m_runParams ? *m_runParams : m_faceParams.snapshot();
}

QList<IQFaceMask> IQFaceEngineController::runFaceMasks() const
{
    return m_runMasks ? *m_runMasks : m_faceMasks.snapshot();
}

IQFaceBeautyContext *IQFaceEngineController::beautyContext()
{
    // The lock ends with this call, but the pointer is valid only until releaseEngines, so a
    // caller that goes on using the context needs to hold the mutex itself.
    QMutexLocker locker(&mutex());
    if (!m_beautyContext) {
        if (m_faces.empty())
            return nullptr;
        // With 40 faces this takes the first 32, with 3 faces all 3, so the range below never runs
        // past the end of the list.
        const size_t count = std::min(m_faces.size(), size_t(kMaxBeautyFaces));
        const std::vector<std::shared_ptr<IQFace>> first(m_faces.begin(), m_faces.begin() + count);
        try {
            m_beautyContext = std::make_unique<IQFaceBeautyContext>(first);
        } catch (const std::bad_alloc &) {
            return nullptr;
        }
        // A context without an engine is not kept, so the next call tries again.
        if (!m_beautyContext->hasEngine()) {
            m_beautyContext.reset();
            return nullptr;
        }
        if (m_sourceYuyv)
            m_beautyContext->locateOutlines(m_sourceYuyv.get());
    }
    return m_beautyContext.get();
}

IQMosaicEngine *IQFaceEngineController::mosaicEngine()
{
    QMutexLocker locker(&mutex());
    if (!m_mosaicEngine)
        m_mosaicEngine = std::make_unique<IQMosaicEngine>();
    return m_mosaicEngine.get();
}

bool IQFaceEngineController::ensureResult()
{
    // Needs m_sourceYuyv, which process has checked. A record left by an earlier run or by
    // prepareBeautyRun is used as it is, without a new copy.
    if (m_result)
        return true;
    m_result.reset(offscreenCreate(m_sourceYuyv->format, m_sourceYuyv->width, m_sourceYuyv->height));
    if (!m_result)
        return false;
    offscreenCopy(m_sourceYuyv.get(), m_result.get());
    return true;
}

void IQFaceEngineController::prepareBeautyRun()
{
    IQOffscreenImagePtr record;
    {
        QMutexLocker locker(&mutex());
        // The call to beautyContext is here for its effect too: it builds the context, and comes
        // after the checks that there is a source and a face to build it for.
        if (!m_sourceYuyv || m_faces.empty() || !beautyContext() || m_result)
            return;
        record.reset(offscreenCreate(m_sourceYuyv->format, m_sourceYuyv->width, m_sourceYuyv->height));
    }
    if (!record)
        return;
    // Its pages are touched without the lock, which the GUI thread takes to read the
    // controller; filled under it. The YUYV record has its one plane.
    touchLargeBlock(record->plane[0], size_t(record->pitch[0]) * size_t(record->height));
    QMutexLocker locker(&mutex());
    // The lock was open while the pages were touched, so a run may have made the result or the
    // source may have been replaced meanwhile; the new record is then dropped.
    if (m_result || !m_sourceYuyv || m_sourceYuyv->width != record->width ||
        m_sourceYuyv->height != record->height)
        return;
    offscreenCopy(m_sourceYuyv.get(), record.get());
    m_result = std::move(record);
}

int IQFaceEngineController::process(IQBGRData *dst, const IQImageTransform *)
{
    QMutexLocker locker(&mutex());
    if (!m_source || !m_sourceYuyv || !dst || dst->isEmpty() || dst->bytesPerPixel() != 3 ||
        dst->width != m_sourceYuyv->width || dst->height != m_sourceYuyv->height ||
        m_source->width != dst->width || m_source->height != dst->height)
        return ResultBadBuffer;

    // One snapshot of each record for the whole run.
    m_runParams = m_faceParams.snapshot();
    m_runMasks = m_faceMasks.snapshot();
    // beautyContext comes last, so that a run with default parameters does not build a context it
    // has no use for.
    if (m_faces.empty() || m_runParams->isDefault() || !beautyContext()) {
        // No face to retouch: the mosaic starts from the source's own pixels.
        copyBgrRows(m_source->data, m_source->stride, dst->data, dst->stride, dst->width, dst->height);
    } else {
        if (!ensureResult()) {
            // Each way out after the snapshots clears them, or later calls outside a run would go
            // on reading this run's settings.
            m_runParams.reset();
            m_runMasks.reset();
            return ResultNoMemory;
        }
        processOffscreen(m_sourceYuyv.get(), m_result.get());
        // Pixels the beauty pass left alone keep the source's bytes.
        offscreenToBGRKeeping(m_result.get(), m_sourceYuyv.get(), m_source.get(), dst);
    }
    const int code = processBuffer(dst->data, dst->width, dst->height, dst->stride, dst->data, dst->width,
                                   dst->height, dst->stride);
    m_runParams.reset();
    m_runMasks.reset();
    return code;
}

int IQFaceEngineController::processOffscreen(const IQOffscreenImage *src, IQOffscreenImage *dst)
{
    QMutexLocker locker(&mutex());
    if (!src || !dst || !src->plane[0] || !dst->plane[0] || src->format != dst->format ||
        src->width != dst->width || src->height != dst->height)
        return ResultBadBuffer;
    const IQFaceParams params = runFaceParams();
    IQFaceBeautyContext *context = m_faces.empty() || params.isDefault() ? nullptr : beautyContext();
    if (!context) {
        offscreenCopy(src, dst);
        return ResultOk;
    }
    context->locateOutlines(src);
    for (int i = 0; i < context->faceCount(); ++i)
        context->setFaceParams(params, i);
    return context->process(src, dst);
}

int IQFaceEngineController::processBuffer(const uchar *src, int width, int height, int stride, uchar *dst,
                                          int dstWidth, int dstHeight, int dstStride)
{
    QMutexLocker locker(&mutex());
    // Three bytes per pixel: a width of 100 needs strides of at least 300, and anything above that
    // is row padding.
    if (!src || !dst || width < 1 || height < 1 || dstWidth != width || dstHeight != height ||
        stride < width * 3 || dstStride < width * 3)
        return ResultBadBuffer;
    IQMosaicEngine *engine = mosaicEngine();
    // The engine is kept between calls, so the masks are set anew before each one.
    engine->setMasks(runFaceMasks());
    return engine->process(src, width, height, stride, dst, dstWidth, dstHeight, dstStride);
}

void IQFaceEngineController::releaseEngines()
{
    QMutexLocker locker(&mutex());
    m_beautyContext.reset();
    m_mosaicEngine.reset();
}
