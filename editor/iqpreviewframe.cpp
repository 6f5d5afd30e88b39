#include "iqpreviewframe.h"

#include "iqbaseenginecontroller.h"
#include "iqenginedatasource.h"
#include "pixmaptextbutton.h"
#include "qhistogramwidget.h"
#include "qtoast.h"
#include "qtoolboxwidget.h"
#include "qwaitingdialog.h"

#include <QButtonGroup>
#include <QMutexLocker>
#include <QPixmap>
#include <QPromise>
#include <QSignalBlocker>
#include <QTransform>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <exception>
#include <vector>

namespace {

// Long enough to read a sentence.
constexpr int kToastMs = 2500;
// Threads rendering one job's previews, the job's own included. Two finish as soon as more
// when a few slow modes sit among many quick ones, and leave the GUI thread its core on a
// busy machine.
constexpr int kRenderThreads = 2;

// The preview of mode with the mask as alpha; the input itself when the render throws.
QImage renderedPreview(const IQPreviewFrame::PreviewRenderer &render, int mode, const QImage &input,
                       const QImage &mask)
{
    QImage rendered;
    try {
        rendered = render(mode, input);
    } catch (const std::exception &e) {
        qWarning("The preview of mode %d failed: %s", mode, e.what());
        rendered = input.copy();
    } catch (...) {
        qWarning("The preview of mode %d failed", mode);
        rendered = input.copy();
    }
    if (!mask.isNull() && rendered.size() == mask.size())
        rendered.setAlphaChannel(mask);
    return rendered;
}

// A worker thread's job: one image per mode, in order, or no result when cancelled or
// without a picture. Each of kRenderThreads threads takes the next mode not yet taken.
void renderPreviews(QPromise<QList<QImage>> &promise, const std::shared_ptr<IQBaseEngineController> &engine,
                    const IQImageTransform &transform, const QList<int> &modes,
                    const IQPreviewFrame::PreviewRenderer &render)
{
    try {
        QImage input;
        QImage mask;
        {
            // A run holds the mutex while it reads the source.
            QMutexLocker locker(&engine->mutex());
            if (promise.isCanceled() || !engine->source())
                return;
            input = IQBaseEngineController::transformedPreview(
                *engine->source(), QSize(IQPreviewFrame::kPreviewSide, IQPreviewFrame::kPreviewSide), transform);
            mask = engine->mask();
        }
        if (input.isNull() || promise.isCanceled())
            return;
        mask = IQPreviewFrame::previewMask(mask, transform, input.size());
        std::vector<QImage> images(size_t(modes.size()));
        std::atomic<int> next{0};
        // Throws nothing: the helpers read this frame's locals until they are waited for.
        const auto renderRest = [&]() noexcept {
            for (int i = next++; i < int(images.size()) && !promise.isCanceled(); i = next++) {
                try {
                    images[size_t(i)] = renderedPreview(render, modes[i], input, mask);
                } catch (...) {
                    qWarning("The preview of mode %d could not be made", modes[i]);
                }
            }
        };
        // Waiting for a helper that has not started yet runs it here.
        std::vector<QFuture<void>> helpers;
        helpers.reserve(kRenderThreads);
        for (int t = 1; t < kRenderThreads; ++t) {
            try {
                helpers.push_back(QtConcurrent::run(renderRest));
            } catch (...) {
                break; // this thread renders them all
            }
        }
        renderRest();
        for (QFuture<void> &helper : helpers)
            helper.waitForFinished();
        if (promise.isCanceled())
            return;
        promise.addResult(QList<QImage>(images.begin(), images.end()));
    } catch (const std::exception &e) {
        qWarning("The previews could not be rendered: %s", e.what());
    } catch (...) {
        qWarning("The previews could not be rendered");
    }
}

} // namespace

IQPreviewFrame::IQPreviewFrame(QWidget *parent) : IQProcessingFrame(parent) {}

IQPreviewFrame::~IQPreviewFrame()
{
    // The job holds what it reads; it only needs to stop early.
    cancelPreviews();
}

void IQPreviewFrame::buildButtons(const QString &title, QVBoxLayout *layout,
                                  QHistogramWidget *histogramWidget, const QList<int> &ids,
                                  const std::function<QString(int)> &name, const char *toggledSlot)
{
    buildButtons(QList<Section>{{title, ids}}, layout, histogramWidget, name, toggledSlot);
}

void IQPreviewFrame::buildButtons(const QList<Section> &sections, QVBoxLayout *layout,
                                  QHistogramWidget *histogramWidget, const std::function<QString(int)> &name,
                                  const char *toggledSlot)
{
    histogram = histogramWidget;
    setResultHistogram(histogramWidget);
    buttonGroup = new QButtonGroup(this);
    buttonGroup->setExclusive(true);
    for (const Section &section : sections) {
        auto *toolBox = new QToolBoxWidget(nullptr, 0);
        toolBox->setTitle(section.title);
        toolBox->setActionVisible(false);
        toolBox->setContentMargins(12, 12, 12, 12);
        layout->addWidget(toolBox);
        toolBoxes.append(toolBox);
        for (const int id : section.ids) {
            auto *button = new PixmapTextButton();
            button->setCheckable(true);
            button->setText(name(id));
            button->setFixedSize(kButtonWidth, kButtonHeight);
            buttonGroup->addButton(button, id);
            buttons.insert(id, button);
            toolBox->addContentWidget(button);
        }
        toolBox->expand();
    }
    connect(buttonGroup, SIGNAL(idToggled(int, bool)), this, toggledSlot);
}

std::shared_ptr<IQBaseEngineController> IQPreviewFrame::engineController()
{
    const bool made = !controller;
    const auto make = [this] { return makeController(); };
    auto engine = takesFaces() ? ensureFaceController(make) : ensureController(make);
    if (made && engine)
        controllerMade(*engine);
    return engine;
}

void IQPreviewFrame::attachDataSource(std::shared_ptr<IQEngineDataSource> source)
{
    disconnectSource();
    IQProcessingFrame::attachDataSource(std::move(source));
    if (!dataSource)
        return;
    // Another picture's previews must not show until this one's arrive.
    if (previewedSource.lock() != dataSource)
        blankPreviews();
    previewedSource = dataSource;
    // The panel's slots, which each panel declares under these names.
    connect(dataSource.get(), SIGNAL(runBegan()), this, SLOT(onDataSourceBegan()));
    connect(dataSource.get(), SIGNAL(runFinished(QImage, int)), this,
            SLOT(onDataSourceRunFinished(QImage, int)));
    connect(dataSource.get(), SIGNAL(dataRestored()), this, SLOT(onDataSourceRestored()));
    connect(dataSource.get(), SIGNAL(transformChanged()), this, SLOT(onDataSourceTransformChanged()));
    sourceRestored();
}

void IQPreviewFrame::blankPreviews()
{
    for (PixmapTextButton *shown : std::as_const(buttons)) {
        const QPixmap previous = shown->pixmap();
        if (previous.isNull())
            continue;
        // Of the same size, so that the captions stay where they are.
        QPixmap blank(previous.size());
        blank.fill(Qt::transparent);
        shown->setPixmap(blank);
    }
}

void IQPreviewFrame::disconnectSource()
{
    if (dataSource)
        disconnect(dataSource.get(), nullptr, this, nullptr);
}

void IQPreviewFrame::detachDataSource()
{
    IQProcessingFrame::detachDataSource();
    disconnectSource();
    cancelPreviews();
    // Its run's result no longer reaches the panel.
    closeWaitingDialog();
    dataSource.reset();
    controller.reset();
}

void IQPreviewFrame::modeToggled(int id, bool checked)
{
    if (!checked)
        return;
    chosen = id;
    const auto engine = engineController();
    if (!engine)
        return;
    setControllerMode(id);
    dataSource->run(engine);
}

void IQPreviewFrame::runBegan()
{
    if (waitingDialog)
        return;
    auto *dialog = new QWaitingDialog(this);
    waitingDialog = dialog;
    dialog->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    // The run's runFinished arrives inside and closes it; the panel may be gone afterwards.
    dialog->exec();
}

void IQPreviewFrame::runFinished(const QImage &image)
{
    // A failed run delivers no image and changed nothing. The histogram follows the page.
    if (!image.isNull())
        applied = chosen;
    closeWaitingDialog();
}

void IQPreviewFrame::closeWaitingDialog()
{
    if (!waitingDialog)
        return;
    QWaitingDialog *dialog = waitingDialog;
    waitingDialog = nullptr;
    dialog->close();
    dialog->deleteLater();
}

void IQPreviewFrame::sourceRestored()
{
    controller.reset();
    {
        const QSignalBlocker blocker(buttonGroup);
        if (QAbstractButton *original = buttons.value(0))
            original->setChecked(true);
    }
    chosen = 0;
    applied = 0;
    const auto engine = engineController();
    if (!engine)
        return;
    {
        // Sampled in place: a copy of a large picture costs more than the histogram itself.
        QMutexLocker locker(&engine->mutex());
        if (const IQBGRData *source = engine->source())
            histogram->setImage(displayView(*source, engine->mask(), dataSource->transform()));
    }
    updatePreviews();
}

QImage IQPreviewFrame::previewMask(const QImage &mask, const IQImageTransform &transform, QSize previewSize)
{
    if (mask.isNull() || previewSize.isEmpty())
        return QImage();
    QImage cut = mask;
    const QRect crop = transform.crop;
    if (crop.isValid() && crop != cut.rect())
        cut = cut.copy(crop);
    if (transform.rotation != 0)
        cut = cut.transformed(QTransform().rotate(transform.rotation), Qt::SmoothTransformation);
    // The preview's own size, so that the two always match.
    return cut.scaled(previewSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

void IQPreviewFrame::updatePreviews()
{
    cancelPreviews();
    const auto engine = engineController();
    if (!engine || !engine->source())
        return;
    const IQImageTransform transform = dataSource->transform();
    if (PreviewRenderer render = previewRenderer()) {
        startPreviewJob(engine, transform, std::move(render));
        return;
    }
    const QImage preview = IQBaseEngineController::transformedPreview(
        *engine->source(), QSize(kPreviewSide, kPreviewSide), transform);
    if (preview.isNull())
        return;
    const QImage mask = previewMask(engine->mask(), transform, preview.size());
    // Ascending ids.
    for (auto it = buttons.cbegin(); it != buttons.cend(); ++it) {
        setPreviewMode(it.key());
        QImage rendered = renderPreview(preview);
        if (!mask.isNull() && rendered.size() == mask.size())
            rendered.setAlphaChannel(mask);
        it.value()->setPixmap(QPixmap::fromImage(rendered));
    }
    // A run still waiting in the queue reads the mode only when it starts.
    setControllerMode(chosen);
    emit previewsShown();
}

void IQPreviewFrame::startPreviewJob(std::shared_ptr<IQBaseEngineController> engine,
                                     const IQImageTransform &transform, PreviewRenderer render)
{
    // Ascending ids.
    previewModes = buttons.keys();
    auto *job = new QFutureWatcher<QList<QImage>>(this);
    previewJob = job;
    connect(job, &QFutureWatcherBase::finished, this, [this, job] { previewJobFinished(job); });
    job->setFuture(QtConcurrent::run(renderPreviews, std::move(engine), transform, previewModes, std::move(render)));
}

void IQPreviewFrame::previewJobFinished(QFutureWatcher<QList<QImage>> *job)
{
    if (job != previewJob)
        return;
    previewJob = nullptr;
    job->deleteLater();
    if (!dataSource || job->future().resultCount() == 0)
        return;
    const QList<QImage> images = job->future().result();
    for (qsizetype i = 0; i < images.size() && i < previewModes.size(); ++i) {
        if (PixmapTextButton *shown = buttons.value(previewModes[i]))
            shown->setPixmap(QPixmap::fromImage(images[i]));
    }
    emit previewsShown();
}

void IQPreviewFrame::cancelPreviews()
{
    if (!previewJob)
        return;
    QFutureWatcher<QList<QImage>> *job = previewJob;
    previewJob = nullptr;
    disconnect(job, nullptr, this, nullptr);
    job->cancel();
    job->deleteLater();
}

void IQPreviewFrame::reportModelUnavailable(const IQBaseEngineController *from)
{
    if (from != controller.get())
        return;
    // The image keeps the mode it had; so does the group.
    showAppliedMode(applied, tr("The model for this tool is not available."));
}

void IQPreviewFrame::showAppliedMode(int mode, const QString &message)
{
    chosen = mode;
    applied = mode;
    {
        const QSignalBlocker blocker(buttonGroup);
        if (QAbstractButton *shown = buttons.value(mode))
            shown->setChecked(true);
    }
    setControllerMode(mode);
    QToast::showText(message, kToastMs, 0.5, 0.5, window());
}
