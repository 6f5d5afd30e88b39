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
#include <QSignalBlocker>
#include <QTransform>
#include <QVBoxLayout>

namespace {

// Long enough to read a sentence.
constexpr int kToastMs = 2500;

} // namespace

IQPreviewFrame::IQPreviewFrame(QWidget *parent) : IQProcessingFrame(parent) {}

IQPreviewFrame::~IQPreviewFrame() = default;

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
    // The panel's slots, which each panel declares under these names.
    connect(dataSource.get(), SIGNAL(runBegan()), this, SLOT(onDataSourceBegan()));
    connect(dataSource.get(), SIGNAL(runFinished(QImage, int)), this,
            SLOT(onDataSourceRunFinished(QImage, int)));
    connect(dataSource.get(), SIGNAL(dataRestored()), this, SLOT(onDataSourceRestored()));
    connect(dataSource.get(), SIGNAL(transformChanged()), this, SLOT(onDataSourceTransformChanged()));
    sourceRestored();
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
    const auto engine = engineController();
    if (!engine || !engine->source())
        return;
    const IQImageTransform transform = dataSource->transform();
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
