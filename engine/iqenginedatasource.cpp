/*
 * Keeps an opened photo as an unedited and a working BGR buffer and runs controllers over it on a
 * pool of one thread. A run copies the working buffer into a scratch buffer, lets the controller
 * write there, swaps the two and emits the result as a QImage. Preparations wait in their own
 * queue, emptied by pool tasks, by runs and whenever the pool's queue is dropped. m_mutex guards
 * the buffers, and small locks guard the preparations, the run count, the kept faces and the spare
 * buffer; where locks nest, m_mutex comes first.
 */
#include "iqenginedatasource.h"

#include "fk_status.h"
#include "iqbaseenginecontroller.h"
#include "iqenginetask.h"
#include "iqface.h"
#include "iqfacebeautycontext.h"
#include "iqimageconversion.h"
#include "iqlargeblock.h"
#include "iqparallel.h"
#include "iqquarterturn.h"

#include <QFileInfo>
#include <QMutexLocker>
#include <QTransform>

#include <algorithm>
#include <cstring>
#include <new>

// Where a delivered image leaves its pixel memory for the next run. It is shared by pointer
// because such an image can outlive the data source.
struct IQEngineDataSource::SpareBuffer
{
    QMutex lock;
    QSize size; // of the working buffer; empty while nothing is loaded
    // While the data source has no scratch buffer: the first image back is kept.
    bool wanted = false;
    std::unique_ptr<IQBGRData> buffer;
};

IQEngineDataSource::IQEngineDataSource(QObject *parent)
    : QObject(parent), m_spare(std::make_shared<SpareBuffer>())
{
    // One thread means that pool jobs never overlap.
    m_pool.setMaxThreadCount(1);
}

// Jobs capture this, so the running one has to end before the members go.
IQEngineDataSource::~IQEngineDataSource()
{
    clear();
}

void IQEngineDataSource::setImage(const QString &fileName, const QImage &image, const QImage &mask)
{
    // Also waits for the running job, which may be reading the old unedited buffer without the
    // lock.
    clear();
    {
        QMutexLocker locker(&m_mutex);
        m_fileName = fileName;
        m_original = image;
        // A mask of another size is ignored: maskedRegion addresses its rows by picture
        // coordinates and would read past its end.
        m_mask = (!mask.isNull() && mask.size() == image.size()) ? mask : QImage();
        m_transform = IQImageTransform();
        m_transform.crop = image.rect();
        if (!image.isNull()) {
            m_originalBgr = IQBGRData::create(image.width(), image.height());
            const QImage::Format f = image.format();
            const bool direct =
                f == QImage::Format_ARGB32 || f == QImage::Format_RGB888 || f == QImage::Format_BGR888;
            copyImageToBGR(direct ? image : image.convertToFormat(QImage::Format_ARGB32),
                           m_originalBgr.get());
            m_working = m_originalBgr->clone();
            QMutexLocker spare(&m_spare->lock);
            m_spare->size = image.size();
        }
    }
    detectFaces();
}

// Only the newest waiting run survives, while one already started goes on to its end. Dropped
// along with the older runs are queued face-search and preparation tasks; execute makes up for
// them by doing that work first.
void IQEngineDataSource::run(std::shared_ptr<IQBaseEngineController> controller)
{
    if (!controller)
        return;
    m_pool.clear();
    {
        QMutexLocker locker(&m_runLock);
        // Counted before the task starts, so waitForRuns cannot miss it. Each count needs exactly
        // one runTaskEnded, for a dropped task too, or the waiting never ends.
        ++m_runTasks;
    }
    m_pool.start(new IQEngineTask(this, std::move(controller)), 0);
}

void IQEngineDataSource::runTaskEnded()
{
    QMutexLocker locker(&m_runLock);
    if (--m_runTasks == 0)
        m_runsEnded.wakeAll();
}

void IQEngineDataSource::waitForRuns()
{
    QMutexLocker locker(&m_runLock);
    while (m_runTasks > 0)
        m_runsEnded.wait(&m_runLock);
}

void IQEngineDataSource::prepare(std::function<void()> job)
{
    if (!job)
        return;
    Preparation preparation;
    preparation.job = std::move(job);
    enqueuePreparation(std::move(preparation));
}

void IQEngineDataSource::prepareAhead(std::function<void()> job)
{
    if (!job)
        return;
    Preparation preparation;
    preparation.job = std::move(job);
    // The job runs without m_mutex and locks it itself where needed, as the one in prepareScratch
    // does. The ahead mark lets restore() discard it.
    preparation.locked = false;
    preparation.ahead = true;
    enqueuePreparation(std::move(preparation));
}

// Makes the scratch buffer before a run needs it. The cheap reasons to stop are tested first, and
// the caller's wanted is asked last, just before the allocation.
void IQEngineDataSource::prepareScratch(std::function<bool()> wanted)
{
    prepareAhead([this, wanted = std::move(wanted)] {
        QSize size;
        {
            QMutexLocker locker(&m_mutex);
            if (!m_working ||
                (m_scratch && m_scratch->width == m_working->width && m_scratch->height == m_working->height))
                return;
            size = QSize(m_working->width, m_working->height);
        }
        {
            QMutexLocker spare(&m_spare->lock);
            // The next run takes this buffer through takeSpare, so another would be wasted.
            if (m_spare->buffer)
                return;
        }
        if (wanted && !wanted())
            return;
        // The pages are touched here, outside the lock; a run copies the working
        // buffer over them.
        auto buffer = IQBGRData::create(size.width(), size.height());
        touchLargeBlock(buffer->data, buffer->byteCount());
        QMutexLocker locker(&m_mutex);
        // Checked again because the lock was open during the allocation; if the state no longer
        // fits, the new buffer is simply freed.
        if (m_working && !m_scratch && m_working->width == size.width() &&
            m_working->height == size.height()) {
            m_scratch = std::move(buffer);
            m_scratchPrepared = true;
            QMutexLocker spare(&m_spare->lock);
            // With a scratch buffer in place, a returning image frees its memory instead of
            // keeping it as a second one.
            m_spare->wanted = false;
        }
    });
}

void IQEngineDataSource::releasePreparedScratch()
{
    prepare([this] {
        // Frees only a buffer that no run has used yet, since execute clears the flag when it
        // takes the scratch over.
        if (m_scratchPrepared)
            m_scratch.reset();
        m_scratchPrepared = false;
    });
}

void IQEngineDataSource::enqueuePreparation(Preparation preparation)
{
    {
        QMutexLocker locker(&m_preparationLock);
        // Queued before the task is started, so the task finds it. A task drains the whole queue;
        // a later one may find it empty and return.
        m_preparations.push_back(std::move(preparation));
    }
    // Ahead of the queued runs; a run that drops this task runs the preparations itself.
    m_pool.start([this] { runPreparations(); }, 1);
}

// The queue lock is released before a job runs, so a job may queue further preparations, and the
// loop picks those up as well.
void IQEngineDataSource::runPreparations()
{
    for (;;) {
        Preparation next;
        {
            QMutexLocker queue(&m_preparationLock);
            if (m_preparations.empty())
                return;
            next = std::move(m_preparations.front());
            m_preparations.pop_front();
        }
        try {
            if (next.locked) {
                QMutexLocker locker(&m_mutex);
                next.job();
            } else {
                next.job();
            }
        } catch (...) {
            // A preparation that runs out of memory leaves its controller without data;
            // the controller's runs then change nothing.
        }
    }
}

void IQEngineDataSource::release(std::shared_ptr<IQBaseEngineController> controller)
{
    if (!controller)
        return;
    Preparation preparation;
    // The controller's destructor may wait for its mutex and frees its buffers; it runs inside the
    // job, without m_mutex, and not in the caller.
    preparation.locked = false;
    // The last reference goes with the job, unless a queued run still holds one.
    preparation.job = [held = std::move(controller)]() mutable { held.reset(); };
    enqueuePreparation(std::move(preparation));
}

// Returns a ticket that facesSearched repeats when the search ends, even if the controller is gone
// by then. 0 means that nothing was queued; real tickets start at 1 and are unique across data
// sources.
quint64 IQEngineDataSource::searchFaces(std::shared_ptr<IQBaseEngineController> controller, quint64 generation,
                                        const QRect &crop)
{
    if (!controller)
        return 0;
    static std::atomic<quint64> lastTicket{0};
    const quint64 ticket = ++lastTicket;
    // A weak reference, so a waiting search does not keep a dropped controller and its buffers
    // alive.
    const std::weak_ptr<IQBaseEngineController> weak = controller;
    Preparation preparation;
    preparation.locked = false;
    preparation.search = true;
    preparation.job = [this, weak, generation, crop, ticket] {
        // Nothing to do for a controller its panel has dropped.
        if (const auto held = weak.lock()) {
            // The opening's search first: it may be the one asked for.
            detectPendingFaces();
            const IQBGRData *source = held->source();
            IQBaseEngineController::FaceSearch kept;
            const QString model = held->faceModelPath();
            // A search is reused only if pixels, region and model all match; otherwise the
            // controller searches itself and the outcome is kept for the next one.
            if (source && keptFaces(generation,
                                    IQBaseEngineController::faceRegion(QSize(source->width, source->height), crop),
                                    model, &kept)) {
                held->adoptFaceSearch(kept);
            } else {
                IQImageTransform transform;
                transform.crop = crop;
                held->detectFacesInCrop(transform);
                keepFaces(generation, model, held->faceSearch());
            }
        }
        emit facesSearched(ticket);
    };
    enqueuePreparation(std::move(preparation));
    return ticket;
}

bool IQEngineDataSource::keptFaces(quint64 generation, const QRect &region, const QString &model,
                                   IQBaseEngineController::FaceSearch *search) const
{
    QMutexLocker locker(&m_keptLock);
    for (const KeptFaces &kept : m_keptFaces) {
        if (kept.generation == generation && kept.search.region == region && kept.model == model) {
            if (search)
                *search = kept.search;
            return true;
        }
    }
    return false;
}

void IQEngineDataSource::keepFaces(quint64 generation, const QString &model,
                                   const IQBaseEngineController::FaceSearch &search)
{
    // A detector that could not run may run next time (memory, a model put in place).
    if (search.detection != IQBaseEngineController::FaceDetection::Found &&
        search.detection != IQBaseEngineController::FaceDetection::NoneFound)
        return;
    // Generation 0, the pixels as opened, stays valid for as long as the photo is loaded. Other
    // results count only while current: a search made for generation 2 is dropped once a run has
    // made it 3.
    if (generation != 0 && generation != m_generation)
        return;
    // The faces are copied one by one, so later changes to the controller's own do not reach the
    // kept ones.
    IQBaseEngineController::FaceSearch copy;
    copy.region = search.region;
    copy.detection = search.detection;
    for (const auto &face : search.faces)
        copy.faces.push_back(std::make_shared<IQFace>(*face));
    QMutexLocker locker(&m_keptLock);
    // An entry with the same key is replaced, which keeps the list at one entry per key.
    for (KeptFaces &kept : m_keptFaces) {
        if (kept.generation == generation && kept.search.region == copy.region && kept.model == model) {
            kept.search = std::move(copy);
            return;
        }
    }
    m_keptFaces.push_back({generation, model, std::move(copy)});
}

// With a current generation of 5, entries of 0 and 5 stay and those of 4 go.
void IQEngineDataSource::pruneKeptFaces()
{
    const quint64 current = m_generation;
    QMutexLocker locker(&m_keptLock);
    m_keptFaces.erase(std::remove_if(m_keptFaces.begin(), m_keptFaces.end(),
                                     [current](const KeptFaces &kept) {
                                         return kept.generation != 0 && kept.generation != current;
                                     }),
                      m_keptFaces.end());
}

// Runs in the calling thread once the pool is idle. It must not be called from a pool job, which
// would wait for its own end; the same goes for restore and clear.
void IQEngineDataSource::runSync(std::shared_ptr<IQBaseEngineController> controller)
{
    if (!controller)
        return;
    dropQueuedAndWait();
    execute(controller);
}

// Stored for the next run. As execute holds m_mutex throughout, the call waits for a running one;
// the signal comes after unlocking, so a receiver may call transform().
void IQEngineDataSource::setTransform(const IQImageTransform &transform)
{
    {
        QMutexLocker locker(&m_mutex);
        m_transform = transform;
    }
    emit transformChanged();
}

IQImageTransform IQEngineDataSource::transform() const
{
    QMutexLocker locker(&m_mutex);
    return m_transform;
}

void IQEngineDataSource::restore()
{
    {
        // Their controllers are replaced on dataRestored.
        QMutexLocker queue(&m_preparationLock);
        // Other preparations, such as releases, stay in the queue and are carried out by
        // dropQueuedAndWait.
        m_preparations.erase(std::remove_if(m_preparations.begin(), m_preparations.end(),
                                            [](const Preparation &p) { return p.search || p.ahead; }),
                             m_preparations.end());
    }
    dropQueuedAndWait();
    {
        QMutexLocker locker(&m_mutex);
        m_transform = IQImageTransform();
        m_transform.crop = m_original.rect();
        if (m_originalBgr && m_working)
            std::memcpy(m_working->data, m_originalBgr->data, m_originalBgr->byteCount());
        m_faces.clear();
        m_facesPending = false;
        // The pixels as opened, whose searches are still kept.
        m_generation = 0;
    }
    pruneKeptFaces();
    emit dataRestored();
}

void IQEngineDataSource::clear()
{
    {
        QMutexLocker queue(&m_preparationLock);
        // Emptied before the wait, because dropQueuedAndWait would otherwise run the jobs.
        m_preparations.clear();
    }
    dropQueuedAndWait();
    QMutexLocker locker(&m_mutex);
    m_facesPending = false;
    m_faces.clear();
    m_originalBgr.reset();
    m_working.reset();
    m_scratch.reset();
    m_scratchPrepared = false;
    {
        QMutexLocker spare(&m_spare->lock);
        // Images still in use share this record; with no size and wanted unset they free their
        // memory when they go.
        m_spare->size = QSize();
        m_spare->wanted = false;
        m_spare->buffer.reset();
    }
    m_generation = 0;
    QMutexLocker kept(&m_keptLock);
    m_keptFaces.clear();
}

void IQEngineDataSource::detectFaces()
{
    {
        QMutexLocker locker(&m_mutex);
        m_faces.clear();
        // The flag makes the search happen once, by whichever comes first: the pool task, a run or
        // searchFaces.
        m_facesPending = m_originalBgr != nullptr;
        if (!m_facesPending)
            return;
    }
    m_pool.start([this] { detectPendingFaces(); });
}

// Runs on the job thread (or in runSync's caller). The unedited buffer changes only
// after the queue has been drained, so it is read without the lock.
void IQEngineDataSource::detectPendingFaces()
{
    {
        QMutexLocker locker(&m_mutex);
        if (!m_facesPending)
            return;
    }
    std::vector<std::shared_ptr<IQFace>> faces;
    IQBaseEngineController::FaceSearch search;
    QString model;
    try {
        IQOffscreenImagePtr record(
            offscreenCreate(IQ_OFFSCREEN_YUYV, m_originalBgr->width, m_originalBgr->height));
        if (record) {
            std::memset(record->plane[0], 0, size_t(record->pitch[0]) * size_t(record->height));
            bgrToOffscreen(m_originalBgr.get(), record.get());
            int status = FK_OK;
            faces = detectFacesInOffscreen(record.get(), &status);
            // Without the detection network this is the face tools' search of the whole
            // picture too, kept for their controllers.
            model = IQBaseEngineController().faceModelPath();
            if (!QFileInfo::exists(model)) {
                const QRect whole(0, 0, m_originalBgr->width, m_originalBgr->height);
                search = IQBaseEngineController::faceKitSearch(faces, status, whole, QPoint());
            }
            const QImage view = borrowedImage(*m_originalBgr);
            for (const auto &face : faces) {
                // copy() detaches the thumbnail from the buffer. The scaled picture covers 120 x
                // 120 and may exceed it on one side: a 200 x 100 face becomes 240 x 120.
                face->thumbnail = view.copy(face->rect).scaled(120, 120, Qt::KeepAspectRatioByExpanding,
                                                                Qt::SmoothTransformation);
            }
        }
    } catch (...) {
        faces.clear(); // out of memory: the photo simply has no faces
        search = IQBaseEngineController::FaceSearch();
    }
    QMutexLocker locker(&m_mutex);
    // If the flag was cleared in the meantime, the faces found are no longer wanted.
    if (m_facesPending)
        m_faces = std::move(faces);
    m_facesPending = false;
    // The pixels as opened: setImage and clear wait for this job before changing them.
    keepFaces(0, model, search);
}

std::vector<std::shared_ptr<IQFace>> IQEngineDataSource::faces() const
{
    QMutexLocker locker(&m_mutex);
    return m_faces;
}

// A deep copy that the caller owns, or null with nothing loaded; waits while a run holds the lock.
std::unique_ptr<IQBGRData> IQEngineDataSource::copyWorking() const
{
    QMutexLocker locker(&m_mutex);
    return m_working ? m_working->clone() : nullptr;
}

void IQEngineDataSource::waitForDone()
{
    m_pool.waitForDone();
}

void IQEngineDataSource::dropQueuedAndWait()
{
    m_pool.clear();
    m_pool.waitForDone();
    // Clearing the pool may have removed the tasks that would run the queued preparations, so they
    // are run here, in the calling thread.
    runPreparations();
}

void IQEngineDataSource::execute(const std::shared_ptr<IQBaseEngineController> &controller)
{
    // Both calls lock m_mutex themselves and so come before it is taken for the run.
    detectPendingFaces();
    runPreparations();
    QMutexLocker locker(&m_mutex);
    emit runBegan();
    if (!m_working || !controller) {
        // Both signals go out with m_mutex held, so a directly connected receiver runs before it
        // is released.
        emit runFinished(QImage(), RunNoImage);
        return;
    }
    int code = 0;
    QImage image;
    try {
        std::unique_ptr<IQBGRData> spare = takeSpare();
        if (!m_scratch || m_scratch->width != m_working->width || m_scratch->height != m_working->height)
            m_scratch = std::move(spare);
        // A spare that was not needed is freed before the run asks for more memory.
        spare.reset();
        if (!m_scratch)
            m_scratch = m_working->clone();
        else
            parallelMemcpy(m_scratch->data, m_working->data, m_working->byteCount());
        m_scratchPrepared = false;
        const IQImageTransform transform = m_transform;
        code = controller->process(m_scratch.get(), &transform);
        // Happens whatever code came back, so a controller returning non-zero must leave a usable
        // picture in dst. An exception from process skips it, and the working buffer stays as it
        // was.
        std::swap(m_scratch, m_working);
        m_generation = ++m_lastGeneration;
        pruneKeptFaces();
        if (code == 0)
            image = deliverable();
    } catch (const std::bad_alloc &) {
        code = RunOutOfMemory;
    } catch (...) {
        code = RunFailed;
    }
    if (code != 0)
        image = QImage();
    emit runFinished(image, code);
}

namespace {

// The region of buffer as ARGB32 with the mask's alpha (white = opaque) in one
// pass; null when the mask is not 1-bit.
QImage maskedRegion(const IQBGRData &buffer, const QImage &mask, const QRect &region)
{
    const bool lsb = mask.format() == QImage::Format_MonoLSB;
    if (!lsb && mask.format() != QImage::Format_Mono)
        return QImage();
    QImage out = largeImage(region.size(), QImage::Format_ARGB32);
    if (out.isNull())
        return out;
    // The mask's colour table decides which bit value is opaque, so either polarity works.
    const uint alpha[2] = {qGray(mask.color(0)) >= 128 ? 0xff000000u : 0u,
                           qGray(mask.color(1)) >= 128 ? 0xff000000u : 0u};
    parallelRanges(region.height(), 64, [&](int begin, int end) {
        for (int row = begin; row < end; ++row) {
            const int y = region.top() + row;
            const uchar *src = buffer.data + size_t(y) * buffer.stride + size_t(region.left()) * 3;
            const uchar *bits = mask.constScanLine(y);
            auto *dst = reinterpret_cast<uint *>(out.scanLine(row));
            for (int i = 0; i < region.width(); ++i, src += 3) {
                const int x = region.left() + i;
                // Pixel 10 is in byte 1: bit 2 counted from the low end for MonoLSB, or a shift by
                // 5 for Mono.
                const int bit = lsb ? (bits[x >> 3] >> (x & 7)) & 1 : (bits[x >> 3] >> (7 - (x & 7))) & 1;
                // Bytes B 10, G 20, R 30 under an opaque bit give 0xff1e140a.
                dst[i] = alpha[bit] | uint(src[2]) << 16 | uint(src[1]) << 8 | src[0];
            }
        }
    });
    return out;
}

} // namespace

// Called with m_mutex held, as it reads m_working. Unsetting wanted means that images returned
// from now on free their memory; a buffer left from another size is freed here.
std::unique_ptr<IQBGRData> IQEngineDataSource::takeSpare()
{
    QMutexLocker spare(&m_spare->lock);
    m_spare->wanted = false;
    auto buffer = std::move(m_spare->buffer);
    if (buffer && (buffer->width != m_working->width || buffer->height != m_working->height))
        buffer.reset();
    return buffer;
}

// Copies the result into the scratch buffer and hands that very memory to the image, which saves
// an allocation. The scratch is then gone until the last copy of the image dies and the clean-up
// function puts it in the spare record for the next run.
QImage IQEngineDataSource::carriedOutCopy()
{
    struct CarriedBuffer
    {
        std::unique_ptr<IQBGRData> buffer;
        std::shared_ptr<SpareBuffer> spare;
    };

    const QImage view = borrowedImage(*m_working);
    // Only the layout a plain copy would have: rows padded to 4 bytes need none.
    if (!m_scratch || m_scratch->width != m_working->width || m_scratch->height != m_working->height ||
        m_scratch->stride != m_working->stride || m_working->stride % 4 != 0)
        return parallelCopy(view);
    parallelMemcpy(m_scratch->data, m_working->data, m_working->byteCount());
    auto carried = std::make_unique<CarriedBuffer>();
    IQBGRData *buffer = m_scratch.get();
    carried->spare = m_spare;
    carried->buffer = std::move(m_scratch);
    QImage image(
        buffer->data, buffer->width, buffer->height, buffer->stride, buffer->imageFormat(),
        [](void *info) {
            // Runs in whichever thread drops the last copy of the image. held is declared before
            // the locker and so destroyed after it: the lock is open again before the buffer, and
            // perhaps the spare record itself, is deleted.
            std::unique_ptr<CarriedBuffer> held(static_cast<CarriedBuffer *>(info));
            SpareBuffer &spare = *held->spare;
            QMutexLocker locker(&spare.lock);
            if (spare.wanted && !spare.buffer &&
                spare.size == QSize(held->buffer->width, held->buffer->height))
                spare.buffer = std::move(held->buffer);
        },
        carried.get());
    // carried has not been released yet, so the buffer can go back to being the scratch.
    if (image.isNull()) {
        m_scratch = std::move(carried->buffer);
        return parallelCopy(view);
    }
    carried.release(); // the image's clean-up function owns it now
    QMutexLocker spare(&m_spare->lock);
    // Set before the image leaves this function, so its clean-up cannot run first and find wanted
    // unset.
    m_spare->wanted = true;
    return image;
}

// Turns the working buffer into the picture handed out: mask, crop, rotation, then mirroring. A
// run without any of these still shares the buffer's memory at the end and gets its copy there.
QImage IQEngineDataSource::deliverable()
{
    const QImage view = borrowedImage(*m_working);
    const QRect crop = m_transform.crop;
    QImage image;
    // Masking the cropped region only gives the same pixels as masking first.
    const bool inside = crop.isValid() && view.rect().contains(crop);
    if (inside && !m_mask.isNull())
        image = maskedRegion(*m_working, m_mask, crop);
    // Reached without a mask, with one that is not 1-bit, or with a crop reaching outside the
    // picture. setAlphaChannel detaches image from view, so the working buffer keeps its pixels.
    if (image.isNull()) {
        image = view;
        if (!m_mask.isNull())
            image.setAlphaChannel(m_mask);
        if (crop != image.rect())
            image = image.copy(crop);
    }
    if (!image.isNull() && m_transform.rotation != 0) {
        const int r = m_transform.rotation;
        // Quarter turns, such as 270 degrees as three, skip the interpolation; other angles are
        // smoothed and enlarge the picture to its new bounding box.
        image = (r == 90 || r == 180 || r == 270)
                    ? rotatedQuarterTurns(image, r / 90)
                    : image.transformed(QTransform().rotate(r), Qt::SmoothTransformation);
    }
    // Mirroring in the rotated frame; exact, and keeps the pixel format.
    if (!image.isNull() && (m_transform.mirrorHorizontal || m_transform.mirrorVertical))
        image = image.mirrored(m_transform.mirrorHorizontal, m_transform.mirrorVertical);
    // Never hand out a view of the working buffer.
    if (!image.isNull() && image.constBits() == m_working->data)
        image = carriedOutCopy();
    return image;
}

// Sets a bit for each pixel whose alpha is not 0, with 1 shown as black and 0 as white. An image
// without 32-bit pixels or without alpha counts as covered throughout.
QImage alphaToMonoMask(const QImage &image)
{
    QImage mask(image.size(), QImage::Format_MonoLSB);
    if (mask.isNull())
        return mask;
    mask.setColorCount(2);
    mask.setColor(0, qRgb(255, 255, 255));
    mask.setColor(1, qRgb(0, 0, 0));
    if (image.depth() != 32 || !image.hasAlphaChannel()) {
        mask.fill(1);
        return mask;
    }
    // The loop only adds bits, and a new QImage holds undefined memory, so the rows must start at
    // zero.
    mask.fill(0);
    for (int y = 0; y < image.height(); ++y) {
        const auto *src = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        uchar *dst = mask.scanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(src[x]) != 0)
                dst[x >> 3] |= uchar(1u << (x & 7));
        }
    }
    return mask;
}
