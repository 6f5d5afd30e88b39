#pragma once

#include "iqbaseenginecontroller.h"
#include "iqbgrdata.h"
#include "iqimagetransform.h"

#include <QImage>
#include <QMutex>
#include <QObject>
#include <QRecursiveMutex>
#include <QString>
#include <QThreadPool>
#include <QWaitCondition>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

class IQFace;

// The document of one opened picture: the image as opened, its unedited and working
// buffers, alpha mask and edit transform, and the one-thread queue that runs tools.
// The working buffer always holds the full, unrotated edit; mask, crop, rotation and
// mirroring are applied to each result on its way out. Owned by std::shared_ptr and
// used from the GUI thread; runs execute on the pool thread and report by signals.
class IQEngineDataSource : public QObject
{
    Q_OBJECT
public:
    // Codes of runFinished besides the controller's own.
    enum RunError
    {
        RunFailed = -1,       // the controller threw
        RunNoImage = -2,      // nothing is loaded
        RunOutOfMemory = -201 // an allocation failed during the run
    };

    explicit IQEngineDataSource(QObject *parent = nullptr);
    ~IQEngineDataSource() override;

    // Waits for a running job, then replaces everything with the new image. mask is
    // 1-bit, white where opaque, or null.
    void setImage(const QString &fileName, const QImage &image, const QImage &mask);

    // Queues a run, dropping queued runs not yet started; returns at once.
    virtual void run(std::shared_ptr<IQBaseEngineController> controller);
    // Drops queued runs, waits for the running one and runs in the caller's thread.
    virtual void runSync(std::shared_ptr<IQBaseEngineController> controller);
    // Queues work that only prepares data for later runs (a controller's copies of the
    // working buffer); returns at once. It runs under the mutex on the pool thread after
    // the running job and before the runs queued so far or later, and no new run drops
    // it. runSync and restore finish it first, in the calling thread; clear and setImage
    // discard it.
    void prepare(std::function<void()> job);
    // Queues work that only makes buffers of a later run ahead of it, so that the run
    // does not pay for touching fresh memory; the job keeps its own data. It runs on the
    // pool thread without the mutex, in order with the preparations and before the runs
    // queued so far or later; a run asked for meanwhile waits for it or runs it first.
    // runSync finishes it first; restore, clear and setImage discard it.
    void prepareAhead(std::function<void()> job);
    // Makes, like prepareAhead, the buffer a run writes first and touches its pages,
    // when there is none and wanted (called on the pool thread) still holds.
    void prepareScratch(std::function<bool()> wanted);
    // Queues the release of a buffer prepareScratch made that no run has used since.
    void releasePreparedScratch();

    // Drops controller on the pool thread, after the running job: freeing the buffers of
    // a large picture takes a while. A controller made by endingInOwnThread then frees
    // them there and is deleted in its own thread.
    void release(std::shared_ptr<IQBaseEngineController> controller);
    // Queues the face search of controller, which holds copies of the pixels of
    // generation, inside crop: the search kept for those pixels and region, or its own
    // search, which is then kept. Runs on the pool thread without the mutex, after the
    // running job and before the runs queued so far or later, like prepare; restore, clear
    // and setImage discard it, runSync finishes it first. Emits facesSearched with the
    // returned ticket, unique in the process, once the controller has its faces (also
    // when it was dropped).
    quint64 searchFaces(std::shared_ptr<IQBaseEngineController> controller, quint64 generation, const QRect &crop);
    // The search kept for the pixels of generation, inside region, by controllers whose
    // detection network is model; false when there is none.
    bool keptFaces(quint64 generation, const QRect &region, const QString &model,
                   IQBaseEngineController::FaceSearch *search) const;
    // Keeps a search of the pixels of generation for later controllers; a search whose
    // detector could not run, or of pixels no longer held, is not kept.
    void keepFaces(quint64 generation, const QString &model, const IQBaseEngineController::FaceSearch &search);
    // The working buffer's pixels: 0 as opened and after restore, a new number after each
    // run. Read it under mutex() together with the buffer.
    quint64 generation() const { return m_generation; }

    void setTransform(const IQImageTransform &transform);
    // Revert to original: transform reset, working = original pixels, faces cleared.
    void restore();
    // Drops queued runs, waits for the running one and releases the buffers.
    void clear();
    // Queues face detection on the unedited image on the job thread; setImage does this.
    // Every run finds the list complete: one that starts before the detection job has
    // done it first.
    void detectFaces();

    // The job body; called by IQEngineTask on the pool thread, and by runSync.
    virtual void execute(const std::shared_ptr<IQBaseEngineController> &controller);

    QString fileName() const { return m_fileName; }
    QImage original() const { return m_original; }
    QImage mask() const { return m_mask; }
    IQImageTransform transform() const;
    const IQBGRData *originalBgr() const { return m_originalBgr.get(); }
    // The working buffer; read it under mutex() when a job may run.
    const IQBGRData *working() const { return m_working.get(); }
    // A copy of the working buffer taken under the mutex; null when nothing is loaded.
    std::unique_ptr<IQBGRData> copyWorking() const;
    // The faces found so far (empty while the detection job is queued or running).
    std::vector<std::shared_ptr<IQFace>> faces() const;
    QRecursiveMutex &mutex() const { return m_mutex; }
    // Waits until no job runs (for tests and shutdown).
    void waitForDone();
    // Waits until no run is queued or running; face searches and the preparations ahead
    // of no run may go on.
    void waitForRuns();
    // Called by each IQEngineTask when it ends or is dropped.
    void runTaskEnded();

signals:
    void runBegan();
    void runFinished(QImage image, int errorCode);
    void transformChanged();
    void dataRestored();
    // A face search queued by searchFaces has ended; from the pool thread.
    void facesSearched(quint64 ticket);

private:
    struct Preparation
    {
        std::function<void()> job;
        bool locked = true; // run under the mutex
        bool search = false; // a face search, discarded by restore
        bool ahead = false;  // buffers made ahead of a run, discarded by restore
    };
    struct SpareBuffer;

    void dropQueuedAndWait();
    void detectPendingFaces();
    void enqueuePreparation(Preparation preparation);
    // Runs the queued preparations in the calling thread, each locked one under the mutex.
    void runPreparations();
    // Forgets the searches of pixels no longer held.
    void pruneKeptFaces();
    QImage deliverable();
    // A copy of the working buffer in the scratch buffer, which the image takes over and
    // hands back as the next run's scratch when its last copy goes; a plain copy when the
    // scratch buffer is missing or laid out otherwise.
    QImage carriedOutCopy();
    std::unique_ptr<IQBGRData> takeSpare();

    QString m_fileName;
    QImage m_original;
    std::unique_ptr<IQBGRData> m_originalBgr;
    std::unique_ptr<IQBGRData> m_working;
    // A controller writes here first; the result replaces the working buffer only
    // when the controller returns, so a failing run leaves the working buffer alone.
    std::unique_ptr<IQBGRData> m_scratch;
    // Made by prepareScratch and not used by a run since.
    bool m_scratchPrepared = false;
    // The scratch buffer that carried a result out, back from its image (any thread).
    std::shared_ptr<SpareBuffer> m_spare;
    QImage m_mask;
    IQImageTransform m_transform;
    std::vector<std::shared_ptr<IQFace>> m_faces;
    bool m_facesPending = false;
    QThreadPool m_pool;
    mutable QRecursiveMutex m_mutex;
    QMutex m_preparationLock;
    std::deque<Preparation> m_preparations;
    std::atomic<quint64> m_generation{0};
    quint64 m_lastGeneration = 0;
    struct KeptFaces
    {
        quint64 generation;
        QString model;
        IQBaseEngineController::FaceSearch search;
    };
    QMutex m_runLock;
    QWaitCondition m_runsEnded;
    int m_runTasks = 0; // queued or running
    mutable QMutex m_keptLock;
    std::vector<KeptFaces> m_keptFaces;
};

// 1-bit image (colour 0 white, colour 1 black) with bit 1 where a 32-bit source's
// alpha is non-zero; all bits set for other sources.
QImage alphaToMonoMask(const QImage &image);
