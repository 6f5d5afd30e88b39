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
        auto made = make();
        // The working buffer is copied under the lock that runs hold while they write it.
        QMutexLocker locker(&dataSource->mutex());
        made->setData(dataSource->working(), dataSource->mask());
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
        auto made = make();
        IQEngineDataSource *source = dataSource.get();
        source->prepare([made, source] { made->setData(source->working(), source->mask()); });
        controller = std::move(made);
    }
    return controller;
}
