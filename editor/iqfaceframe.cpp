/*
 * Edits one parameter record through a table of slider rows plus an on/off row, and starts an
 * engine run for each accepted change. A row's signal carries its key; the key finds the table
 * entry, the entry's member pointers say which fields to write, and applyParams passes the record
 * to the controller and the data source. Attaching or restoring a source replaces the controller,
 * resets the record and waits for the face search before the rows appear. Meanwhile, buffers for
 * the first run are prepared on a pool thread, guarded by a shared flag that the panel clears when
 * they are no longer wanted.
 */
#include "iqfaceframe.h"

#include "iqeditingframe.h"
#include "iqenginedatasource.h"
#include "iqfaceenginecontroller.h"
#include "iqtoolsframe.h"
#include "qhistogramwidget.h"
#include "qonoffwidget.h"
#include "qsliderwidget.h"
#include "qtoolboxwidget.h"
#include "ui_iqfaceframe.h"

#include <QMutexLocker>
#include <QPixmap>
#include <QScreen>

// One slider row: its form object, key, caption (a source text of this class) and the
// level and enable fields it writes.
struct IQFaceFrame::Row
{
    const char *widget;
    const char *key;
    const char *label;
    // Pointers to members let one loop or handler serve the four sliders: parameters.*row.level is
    // the field that belongs to the row.
    int32_t IQFaceParams::*level;
    uint8_t IQFaceParams::*enable;
};

// The widget strings must equal the object names in the form, because findChild looks the sliders
// up by them. QT_TR_NOOP only marks a caption for translation; tr() in buildPanel translates it.
const IQFaceFrame::Row IQFaceFrame::rows[] = {
    {"skinSoftenWidget", SKINSOFTEN_NAME, QT_TR_NOOP("IDS_SKIN_SOFT"), &IQFaceParams::softenLevel,
     &IQFaceParams::softenEnable},
    {"skinBrightnessWidget", SKINWHITEN_NAME, QT_TR_NOOP("IDS_SKIN_WHITEN"), &IQFaceParams::whitenLevel,
     &IQFaceParams::whitenEnable},
    {"skinShineWidget", SHINE_REMOVAL_NAME, QT_TR_NOOP("Shine Removal"), &IQFaceParams::shineLevel,
     &IQFaceParams::shineEnable},
    {"depouchWidget", DEPOUCH_NAME, QT_TR_NOOP("Eye Circles Removal"), &IQFaceParams::eyeBagLevel,
     &IQFaceParams::eyeBagEnable},
};

namespace {

// Off is 2, not 0. Only the reset action writes it; a slider moved to 0 stays on with level 0.
constexpr uint8_t kFeatureOn = 1;
constexpr uint8_t kFeatureOff = 2;

} // namespace

IQFaceFrame::IQFaceFrame(QWidget *parent) : IQProcessingFrame(parent), form(std::make_unique<Ui::IQFaceFrame>())
{
    form->setupUi(this);
    buildPanel();
}

IQFaceFrame::~IQFaceFrame() = default;

void IQFaceFrame::buildPanel()
{
    for (const Row &row : rows) {
        auto *widget = findChild<QSliderWidget *>(QLatin1String(row.widget));
        Q_ASSERT(widget);
        addSliderRow(widget, tr(row.label), 0, 100, parameters.*row.level, QLatin1String(row.key));
    }

    form->blemishWidget->setDescription(tr("Blemish Removal"));
    form->blemishWidget->setCheckState(Qt::Unchecked, true);
    form->blemishWidget->propertyName = QLatin1String(DEBLEMISH_NAME);
    connect(form->blemishWidget, &QOnOffWidget::onOffStateChanged, this, &IQFaceFrame::onPropertyValueChanged);

    // Created without a parent; adding it to scrollLayout below gives it one, which then owns it.
    toolBox = new QToolBoxWidget(nullptr, 0);
    toolBox->setup(tr("Face Clean"), form->faceWidget, true);
    // Has to match the string tested in onPropertyActionTrigged, or the reset does nothing.
    toolBox->actionName = QStringLiteral("beauty");
    connect(toolBox, &QToolBoxWidget::actionTrigged, this, &IQFaceFrame::onPropertyActionTrigged);
    form->scrollLayout->addWidget(toolBox);

    form->faceLabel->setText(tr("Failed to recognize face, It is either obscured or too small."));
    QPixmap icon(QStringLiteral(":/cg/icon/icon_cry.png"));
    // The ratio makes Qt draw the pixmap smaller in logical units: at ratio 2, 64 pixels take up
    // 32.
    icon.setDevicePixelRatio(screen() ? screen()->devicePixelRatio() : devicePixelRatioF());
    form->iconLabel->setPixmap(icon);
    setResultHistogram(form->histWidget);
}

void IQFaceFrame::addSliderRow(QSliderWidget *row, const QString &text, int min, int max, int value,
                               const QString &key)
{
    row->setDescription(text);
    row->setRange(min, max);
    row->propertyName = key;
    // Set before the signals are connected, so the starting value does not start a run.
    row->setValue(value);
    connect(row, &QSliderWidget::propertyValueChanged, this, &IQFaceFrame::onPropertyValueChanged);
    connect(row, &QSliderWidget::propertyValueChanging, this, &IQFaceFrame::onPropertyValueChanging);
}

// Hides the base class member of the same name, which is why other methods write
// IQProcessingFrame::controller when they want the held pointer. Returns null when the engine is
// not a face controller.
std::shared_ptr<IQFaceEngineController> IQFaceFrame::controller()
{
    const auto engine = ensureFaceController([] { return std::make_shared<IQFaceEngineController>(); });
    return std::dynamic_pointer_cast<IQFaceEngineController>(engine);
}

// Gives 0 while the search is still running, so applyParams treats unfinished and empty searches
// alike. It reads the held controller and does not create one.
int IQFaceFrame::faceCount() const
{
    const auto &held = IQProcessingFrame::controller;
    return held && !facesPending() ? int(held->faces().size()) : 0;
}

void IQFaceFrame::applyParams()
{
    // Without a face the rows are disabled; nothing may start a run.
    if (!dataSource || faceCount() == 0)
        return;
    const auto engine = controller();
    if (!engine)
        return;
    engine->setFaceParams(parameters);
    dataSource->run(engine);
}

const IQFaceFrame::Row *IQFaceFrame::sliderRow(const QString &key) const
{
    for (const Row &row : rows) {
        if (key == QLatin1String(row.key))
            return &row;
    }
    return nullptr;
}

void IQFaceFrame::takeLevel(const Row &row, int value)
{
    int32_t &level = parameters.*row.level;
    // A drag that reports 30 while moving has stored and run it; the final report of 30 then ends
    // here. A value of 0 gets past this test even when the level is 0 already, so that it can
    // still switch the feature on.
    if (value == level && value != 0)
        return;
    parameters.*row.enable = kFeatureOn;
    level = value;
    applyParams();
}

void IQFaceFrame::onPropertyValueChanged(QString key, int value)
{
    if (const Row *row = sliderRow(key)) {
        takeLevel(*row, value);
        return;
    }
    if (key == QLatin1String(DEBLEMISH_NAME)) {
        // Unchecking a row that is off already needs no run. A partly checked state would be
        // stored as off.
        if (value == Qt::Unchecked && !parameters.blemish)
            return;
        parameters.blemish = value == Qt::Checked;
        applyParams();
    }
}

// Follows a slider while it is dragged. The on/off row has no intermediate values, so its key is
// ignored here.
void IQFaceFrame::onPropertyValueChanging(QString key, int value)
{
    if (const Row *row = sliderRow(key))
        takeLevel(*row, value);
}

void IQFaceFrame::onPropertyActionTrigged(QString actionName)
{
    if (actionName != QLatin1String("beauty"))
        return;
    for (const Row &row : rows) {
        parameters.*row.enable = kFeatureOff;
        parameters.*row.level = 0;
    }
    // The record is changed first, since the rows are set from it.
    updateRows(parameters);
    applyParams();
}

void IQFaceFrame::attachDataSource(std::shared_ptr<IQEngineDataSource> source)
{
    // Both calls act on the old source and must come before the base class replaces it.
    dropPreparations();
    disconnectSource();
    IQProcessingFrame::attachDataSource(std::move(source));
    if (!dataSource)
        return;
    connect(dataSource.get(), SIGNAL(dataRestored()), this, SLOT(onDataSourceRestored()));
    toolBox->setContentEnabled(true);
    // Called directly to build the controller and histogram for the new source without waiting for
    // a dataRestored signal.
    onDataSourceRestored();
}

void IQFaceFrame::disconnectSource()
{
    if (!dataSource)
        return;
    disconnect(dataSource.get(), SIGNAL(dataRestored()), this, SLOT(onDataSourceRestored()));
}

// Can be called before the search has ended, so whether there are faces is asked later, inside the
// jobs. The jobs capture the flag and a weak pointer but not the panel, so they neither keep the
// controller alive nor depend on the panel's lifetime.
void IQFaceFrame::prepareFirstRun()
{
    const auto engine = std::dynamic_pointer_cast<IQFaceEngineController>(IQProcessingFrame::controller);
    if (!dataSource || !engine)
        return;
    // A new flag for each batch: clearing an old one cannot stop the jobs of the next controller.
    auto flag = std::make_shared<std::atomic<bool>>(true);
    preparing = flag;
    const std::weak_ptr<IQFaceEngineController> weak = engine;
    // Called on the pool thread, after the search.
    const auto wanted = [flag, weak] {
        const auto held = weak.lock();
        if (!*flag || !held)
            return false;
        // Held just for the look at the faces; it is released on return, before prepareBeautyRun
        // is called.
        QMutexLocker locker(&held->mutex());
        return !held->faces().empty();
    };
    dataSource->prepareAhead([wanted, weak] {
        if (!wanted())
            return;
        // Locked again, because the reference taken inside wanted() is gone and the controller may
        // have been dropped since.
        if (const auto held = weak.lock())
            held->prepareBeautyRun();
    });
    dataSource->prepareScratch(wanted);
    if (toolsFrame && toolsFrame->editor)
        toolsFrame->editor->prepareResultPixmap(wanted);
}

void IQFaceFrame::cancelPreparations()
{
    // The jobs share ownership of the flag, so they still see false after the member lets go of
    // it.
    if (preparing)
        *preparing = false;
    preparing.reset();
}

void IQFaceFrame::dropPreparations()
{
    // Without a flag no batch is outstanding and there is nothing to free.
    if (!preparing)
        return;
    cancelPreparations();
    if (dataSource)
        dataSource->releasePreparedScratch();
    if (toolsFrame && toolsFrame->editor)
        toolsFrame->editor->dropPreparedResultPixmap();
}

void IQFaceFrame::detachDataSource()
{
    dropPreparations();
    disconnectSource();
    // Cleared before the rows are set back: with no source, applyParams returns, so resetting a
    // row cannot start a run.
    dataSource.reset();
    IQProcessingFrame::controller.reset();
    selected = -1;
    parameters = IQFaceParams();
    updateRows(parameters);
}

void IQFaceFrame::onDataSourceRestored()
{
    // The new controller's preparation finds the scratch buffer made for the old one.
    cancelPreparations();
    // The held controller belongs to the former pixels; dropping it makes controller() set up
    // another.
    IQProcessingFrame::controller.reset();
    const auto engine = controller();
    if (!engine)
        return;
    {
        // Sampled in place: a copy of a large picture costs more than the histogram itself.
        QMutexLocker locker(&engine->mutex());
        if (const IQBGRData *source = engine->source())
            form->histWidget->setImage(displayView(*source, engine->mask(), dataSource->transform()));
        else
            form->histWidget->setImage(QImage());
    }
    parameters = IQFaceParams();
    updateRows(parameters);
    if (facesPending())
        showSearching();
    else
        facesFound();
    prepareFirstRun();
}

void IQFaceFrame::facesFound()
{
    const auto engine = std::dynamic_pointer_cast<IQFaceEngineController>(IQProcessingFrame::controller);
    if (!engine)
        return;
    const int faces = faceCount();
    if (faces > 0)
        selected = 0;
    // Separates a detector that could not run from a photo in which no face was found.
    form->faceLabel->setText(engine->faceDetection() == IQBaseEngineController::FaceDetection::NoDetector
                                 ? tr("The model for this tool is not available.")
                                 : tr("Failed to recognize face, It is either obscured or too small."));
    updateFaceState(faces);
}

void IQFaceFrame::showSearching()
{
    // Neither rows nor the warning until the search has ended.
    updateFaceState(0);
    // Must follow updateFaceState, which shows the warning for a count of 0.
    form->warningWidget->setVisible(false);
}

void IQFaceFrame::selectFace(int index)
{
    if (index != selected)
        selected = index;
}

void IQFaceFrame::updateRows(const IQFaceParams &params)
{
    for (const Row &row : rows)
        findChild<QSliderWidget *>(QLatin1String(row.widget))->setValue(params.*row.level);
    form->blemishWidget->setCheckState(params.blemish ? Qt::Checked : Qt::Unchecked, true);
}

// Shows either the rows or the warning, never both; disabled rows also cannot start a run by hand.
void IQFaceFrame::updateFaceState(int count)
{
    const bool found = count > 0;
    toolBox->setContentEnabled(found);
    form->faceWidget->setVisible(found);
    for (const Row &row : rows)
        findChild<QSliderWidget *>(QLatin1String(row.widget))->setEnabled(found);
    form->blemishWidget->setEnabled(found);
    form->warningWidget->setVisible(!found);
}
