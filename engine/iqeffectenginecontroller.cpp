/*
 * Applies the chosen filter to the source picture or to a preview. A run takes one snapshot of the
 * parameters, picks the source or its face-smoothed copy as input, and applyEffect sends it to a
 * film engine or to the classic filter; previews enter at processBuffer and skip the smoothing.
 * The filter, the beauty context and the smoothed copy are kept between runs under the
 * controller's mutex. Methods holding that mutex call others that lock it again, so it has to be
 * recursive.
 */
#include "iqeffectenginecontroller.h"

#include "iqeffectfilter.h"
#include "iqface.h"
#include "iqfacebeautycontext.h"
#include "iqfilmengine.h"
#include "iqnetworkrun.h"

#include <QMetaObject>
#include <QMutexLocker>

#include <algorithm>
#include <exception>
#include <new>

namespace {

// Given back without a usable source or destination.
constexpr int kNoBuffer = -301;

} // namespace

// Ids above EffectPsychedelic are computed: 16 gives type 3, table 18, grain 13, and 24 gives
// table 26, grain 21. A null film only asks whether the id is a film.
bool IQEffectEngineController::filmOf(int id, Film *film)
{
    Film f{};
    if (id == EffectChill)
        f = {4, 28, 0};
    else if (id == EffectPsychedelic)
        f = {4, 27, 0};
    else if (id > EffectPsychedelic && id <= EffectLastFilm)
        f = {3, id + 2, id - 3};
    else
        return false;
    if (film)
        *film = f;
    return true;
}

bool IQEffectEngineController::smoothsFaces(int id)
{
    return id == EffectSuperNature || id == EffectPainterly || id == EffectSuperBlackWhite;
}

IQEffectEngineController::IQEffectEngineController(QObject *parent) : IQBaseEngineController(parent) {}

// Defined here because the header only forward-declares the filter and context classes, and
// unique_ptr needs their full types to delete them.
IQEffectEngineController::~IQEffectEngineController()
{
    IQEffectEngineController::releaseEngines();
    IQEffectEngineController::releaseBuffers();
}

void IQEffectEngineController::setEffect(const IQEffectParams &params)
{
    m_effect.set(params);
}

// Locked because beautifiedSource writes the record during a run; a call may therefore wait for
// that run.
IQFaceParams IQEffectEngineController::faceParams() const
{
    QMutexLocker locker(&mutex());
    return m_faceParams;
}

std::unique_ptr<IQFaceBeautyContext>
IQEffectEngineController::makeBeautyContext(const std::vector<std::shared_ptr<IQFace>> &faces)
{
    return std::make_unique<IQFaceBeautyContext>(faces);
}

// Both success and failure are remembered, so a later face list takes effect only after
// releaseEngines. The caller gets a borrowed pointer that the same call invalidates.
IQFaceBeautyContext *IQEffectEngineController::beautyContext()
{
    QMutexLocker locker(&mutex());
    if (m_beautyContext || m_beautyContextFailed)
        return m_beautyContext.get();
    const size_t count = std::min(m_faces.size(), size_t(kMaxFaces));
    const std::vector<std::shared_ptr<IQFace>> first(m_faces.begin(), m_faces.begin() + std::ptrdiff_t(count));
    try {
        m_beautyContext = makeBeautyContext(first);
        // Without its engine the context only copies: as good as no faces.
        if (m_beautyContext && !m_beautyContext->hasEngine())
            m_beautyContext.reset();
    } catch (const std::exception &e) {
        qWarning("Filters: the beauty context cannot be made: %s", e.what());
    }
    // Not tried again before the engines are released.
    m_beautyContextFailed = !m_beautyContext;
    return m_beautyContext.get();
}

// The engine is local, so no state carries over from one film to the next. The first non-zero code
// skips the remaining steps and is returned.
int IQEffectEngineController::runFilm(int type, int film, int grain, const uchar *src, int width, int height,
                                      int stride, uchar *dst, int dstWidth, int dstHeight, int dstStride)
{
    IQFilmEngine engine;
    int rc = engine.setImage(src, width, height, stride, false);
    if (rc == 0)
        rc = engine.setFilmType(type);
    if (rc == 0)
        rc = engine.setFilm(film);
    if (rc == 0)
        rc = engine.setGrain(grain);
    if (rc == 0)
        rc = engine.apply(dst, dstWidth, dstHeight, dstStride);
    return rc;
}

int IQEffectEngineController::applyEffect(const IQEffectParams &params, const uchar *src, int width, int height,
                                          int stride, uchar *dst, int dstWidth, int dstHeight, int dstStride)
{
    QMutexLocker locker(&mutex());
    // Rows may be padded but not short: a width of 100 needs strides of at least 300 bytes, which
    // also rules out negative ones.
    if (!src || !dst || width < 1 || height < 1 || dstWidth != width || dstHeight != height ||
        stride < width * 3 || dstStride < width * 3)
        return kNoBuffer;
    Film film;
    if (filmOf(params.effect, &film)) {
        try {
            return runFilm(film.type, film.table, film.grain, src, width, height, stride, dst, dstWidth,
                           dstHeight, dstStride);
        } catch (const std::bad_alloc &) {
            qWarning("Filters: out of memory for film %d on a %d x %d image", params.effect, width, height);
            return IQNetworkOutOfMemory;
        }
    }
    // Reports success without writing, so dst keeps whatever the caller put there.
    if (params.effect < 0 || params.effect >= IQEffectFilter::effectCount)
        return 0;
    if (!m_filter)
        m_filter = std::make_unique<IQEffectFilter>();
    m_filter->setParams(params);
    return m_filter->apply(src, width, height, stride, dst, dstWidth, dstHeight, dstStride) ? 0
                                                                                            : IQNetworkFailed;
}

int IQEffectEngineController::processBuffer(const uchar *src, int width, int height, int stride, uchar *dst,
                                            int dstWidth, int dstHeight, int dstStride)
{
    return applyEffect(m_effect.snapshot(), src, width, height, stride, dst, dstWidth, dstHeight, dstStride);
}

// Needs the mutex held and a valid m_source, both of which process sees to. The pointer returned
// belongs to the controller.
const IQBGRData *IQEffectEngineController::beautifiedSource()
{
    try {
        if (!m_beautified)
            m_beautified = m_source->clone();
        // Allocated once and kept as the target of the face pass; without a YUYV source it stays
        // null and the plain copy below is used.
        if (!m_result && m_sourceYuyv) {
            m_result.reset(offscreenCreate(m_sourceYuyv->format, m_sourceYuyv->width, m_sourceYuyv->height));
            if (m_result)
                offscreenCopy(m_sourceYuyv.get(), m_result.get());
        }
    } catch (const std::bad_alloc &) {
        qWarning("Filters: no memory for the face-smoothed copy; the effect runs on the image as it is");
        return m_source.get();
    }
    if (!m_beautified)
        return m_source.get();
    bool smoothed = false;
    if (!m_faces.empty() && m_result) {
        // These levels stay in the member after the run, so faceParams() reports them and later
        // processOffscreen calls no longer see defaults.
        m_faceParams.eyeBagLevel = 100;
        m_faceParams.eyeBagEnable = 1;
        m_faceParams.softenLevel = 100;
        m_faceParams.softenEnable = 1;
        m_faceParams.shineLevel = 100;
        m_faceParams.shineEnable = 1;
        // Starts from the untouched YUYV source each time, so repeated runs do not smooth twice. 0
        // also comes back when no context could be made; the result is then the source converted
        // from YUYV.
        smoothed = processOffscreen(m_sourceYuyv.get(), m_result.get()) == 0;
        if (smoothed)
            offscreenToBGR(m_result.get(), m_beautified.get());
    }
    // Without faces, or when the pass failed, the copy is the source unchanged.
    if (!smoothed)
        copyBgrRows(m_source->data, m_source->stride, m_beautified->data, m_beautified->stride,
                    m_source->width, m_source->height);
    return m_beautified.get();
}

int IQEffectEngineController::process(IQBGRData *dst, const IQImageTransform *)
{
    QMutexLocker locker(&mutex());
    if (!m_source || m_source->isEmpty() || m_source->bytesPerPixel() != 3 || !dst || dst->isEmpty() ||
        dst->bytesPerPixel() != 3 || dst->width != m_source->width || dst->height != m_source->height)
        return kNoBuffer;
    // One snapshot serves both the choice of input and the effect, so a setEffect during the run
    // cannot mix two settings.
    const IQEffectParams params = m_effect.snapshot();
    const IQBGRData *input = smoothsFaces(params.effect) ? beautifiedSource() : m_source.get();
    const int rc = applyEffect(params, input->data, input->width, input->height, input->stride, dst->data,
                               dst->width, dst->height, dst->stride);
    // The failure is turned into a normal result showing the source: returning 0 makes the data
    // source deliver the picture, and lookFailed carries the news.
    if (rc != 0) {
        qWarning("Filters: effect %d could not be applied (%d); the image stays as it was", params.effect, rc);
        copyBgrRows(m_source->data, m_source->stride, dst->data, dst->stride, m_source->width,
                    m_source->height);
        reportLookFailed();
    }
    return 0;
}

void IQEffectEngineController::reportLookFailed()
{
    // Posted before the data source posts the result, so it arrives first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (lookFailed)
                lookFailed();
        },
        Qt::QueuedConnection);
}

int IQEffectEngineController::processOffscreen(const IQOffscreenImage *src, IQOffscreenImage *dst)
{
    QMutexLocker locker(&mutex());
    if (!src || !dst)
        return kNoBuffer;
    // Tested before beautyContext() so that the context is not built for a pass that would change
    // nothing.
    if (m_faces.empty() || m_faceParams.isDefault()) {
        offscreenCopy(src, dst);
        return 0;
    }
    IQFaceBeautyContext *context = beautyContext();
    if (!context) {
        offscreenCopy(src, dst);
        return 0;
    }
    try {
        context->locateOutlines(src);
        // The same cap as in beautyContext, which keeps the indexes within the faces the context
        // was built from: 40 faces give 0 to 31.
        const int count = int(std::min(m_faces.size(), size_t(kMaxFaces)));
        for (int i = 0; i < count; ++i)
            context->setFaceParams(m_faceParams, i);
        return context->process(src, dst);
    } catch (const std::exception &e) {
        qWarning("Filters: the face pass failed: %s", e.what());
        return IQNetworkFailed;
    }
}

void IQEffectEngineController::releaseBuffers()
{
    IQBaseEngineController::releaseBuffers();
    QMutexLocker locker(&mutex());
    // The copy has the old source's size and beautifiedSource clones only when it is null, so it
    // must go together with the source.
    m_beautified.reset();
}

void IQEffectEngineController::releaseEngines()
{
    QMutexLocker locker(&mutex());
    m_filter.reset();
    m_beautyContext.reset();
    // Lets the next beautyContext() call try again after a failure.
    m_beautyContextFailed = false;
}

QImage IQEffectEngineController::processImage(const QImage &image)
{
    return processPreview(image, [this](const IQBGRData &src, IQBGRData &dst) {
        return processBuffer(src.data, src.width, src.height, src.stride, dst.data, dst.width, dst.height,
                             dst.stride);
    });
}
