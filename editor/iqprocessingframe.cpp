/*
 * Ties a tool panel to its attached data source and lazily makes the controller that processes the
 * image. The three ensure functions return null without a data source; otherwise they make a
 * controller once, give it the working buffer and mask, and hand back that same one until it is
 * taken or reset. The face variant also reuses kept faces or starts a search, whose ticket links
 * the later signal to this controller.
 */
#include "iqprocessingframe.h"

#include "iqbaseenginecontroller.h"
#include "iqeditingframe.h"
#include "iqenginedatasource.h"
#include "iqtoolsframe.h"
#include "qhistogramwidget.h"

#include <QMutexLocker>

IQProcessingFrame::IQProcessingFrame(QWidget *parent) : QFrame(parent) {}

IQProcessingFrame::~IQProcessingFrame() = default;

void IQProcessingFrame::attachDataSource(std::shared_ptr<IQEngineDataSource> source)
{
    dataSource = std::move(source);
    // The page's shown results, not the data source's finished runs.
    if (resultHistogram && toolsFrame && toolsFrame->editor)
        connect(toolsFrame->editor, &IQEditingFrame::imageProcessed, this, &IQProcessingFrame::onResultShown,
                Qt::UniqueConnection);
}

void IQProcessingFrame::setResultHistogram(QHistogramWidget *histogram)
{
    resultHistogram = histogram;
}

void IQProcessingFrame::onResultShown(QImage image)
{
    // Another panel's image, or none, while this one is detached.
    if (dataSource && resultHistogram && !image.isNull())
        resultHistogram->setImage(image);
}

std::shared_ptr<IQBaseEngineController> IQProcessingFrame::takeController()
{
    // A search still under way for the controller given away must not call facesFound here; its
    // ticket no longer matches.
    pendingSearch = 0;
    return std::move(controller);
}

void IQProcessingFrame::activate() {}

void IQProcessingFrame::detachDataSource() {}

bool IQProcessingFrame::isAvailable()
{
    return true;
}

std::shared_ptr<IQBaseEngineController>
IQProcessingFrame::ensureController(const std::function<std::shared_ptr<IQBaseEngineController>()> &make)
{
    if (!dataSource)
        return nullptr;
    if (!controller) {
        auto made = IQBaseEngineController::endingInOwnThread(make());
        // The working buffer is copied under the lock that runs hold while they write it.
        QMutexLocker locker(&dataSource->mutex());
        made->setData(dataSource->working(), dataSource->mask());
        // Stored only once filled, so if making or filling throws, the next call starts afresh.
        controller = std::move(made);
    }
    return controller;
}

std::shared_ptr<IQBaseEngineController> IQProcessingFrame::ensureQueuedController(
    const std::function<std::shared_ptr<IQBaseEngineController>()> &make)
{
    if (!dataSource)
        return nullptr;
    if (!controller) {
        auto made = IQBaseEngineController::endingInOwnThread(make());
        IQEngineDataSource *source = dataSource.get();
        // The closure shares ownership of the controller but holds the source by bare pointer, so
        // it must not outlive the data source.
        source->prepare([made, source] { made->setData(source->working(), source->mask()); });
        controller = std::move(made);
    }
    return controller;
}

std::shared_ptr<IQBaseEngineController> IQProcessingFrame::ensureFaceController(
    const std::function<std::shared_ptr<IQBaseEngineController>()> &make)
{
    if (!dataSource)
        return nullptr;
    if (controller)
        return controller;
    auto made = IQBaseEngineController::endingInOwnThread(make());
    const QRect crop = dataSource->transform().crop;
    quint64 generation = 0;
    {
        QMutexLocker locker(&dataSource->mutex());
        made->setData(dataSource->working(), dataSource->mask());
        // Read under the same lock as the copy, so the number belongs to exactly the pixels
        // copied.
        generation = dataSource->generation();
    }
    controller = made;
    pendingSearch = 0;
    IQBaseEngineController::FaceSearch kept;
    const IQBGRData *source = made->source();
    if (source && dataSource->keptFaces(generation,
                                        IQBaseEngineController::faceRegion(QSize(source->width, source->height), crop),
                                        made->faceModelPath(), &kept)) {
        // No search is pending on this path, and facesFound is not called: the caller already has
        // the faces.
        made->adoptFaceSearch(kept);
        return controller;
    }
    // Queued even when emitted in this thread, so that facesFound never runs inside a
    // caller of this function.
    connect(dataSource.get(), &IQEngineDataSource::facesSearched, this, &IQProcessingFrame::onFacesSearched,
            Qt::ConnectionType(Qt::UniqueConnection | Qt::QueuedConnection));
    pendingSearch = dataSource->searchFaces(made, generation, crop);
    return controller;
}

void IQProcessingFrame::onFacesSearched(quint64 ticket)
{
    // With ticket 5 pending, a signal carrying 4 from an earlier search is dropped. The controller
    // may also have been reset while its ticket was still stored.
    if (ticket == 0 || ticket != pendingSearch || !controller)
        return;
    // Cleared first, so that a search started from facesFound keeps its new ticket.
    pendingSearch = 0;
    facesFound();
}
