/*
 * Drives the slider panel from one static table and turns slider values into engine runs. Each row
 * ties a key and a form widget to one field of the frame's three parameter records; building the
 * panel, showing values and looking up keys go through that table. A slider signal stores its
 * value in the record, then all three records go to the controller, which the data source runs.
 * Restoring a group changes the records first, then the sliders, then runs once. Attach, detach
 * and revert drop the stored controller before the records are reset.
 */
#include "iqadjustingframe.h"

#include "iqbaseenginecontroller.h"
#include "iqcvenginecontroller.h"
#include "iqenginedatasource.h"
#include "qhistogramwidget.h"
#include "qsliderwidget.h"
#include "qtoolboxwidget.h"
#include "ui_iqadjustingframe.h"

#include <QMutexLocker>

#include <iterator>

// One slider row: its key, caption (a source text of this class), range, group, the one
// record field it writes and its object name in the form. Its default is that field's
// default.
struct IQAdjustingFrame::Row
{
    const char *key;
    const char *label;
    int minimum;
    int maximum;
    // Decides which showFields call refreshes the row.
    Group group;
    // Exactly one of the three member pointers may be set in a row: field() tests adjust, then
    // dehaze, and takes denoise without a test.
    int32_t IQAdjustParams::*adjust;
    int32_t IQDehazeParams::*dehaze;
    int32_t IQDenoiseParams::*denoise;
    // Must match the object name in the form to the letter, since rowWidget finds the slider by
    // this text.
    const char *widget;
};

const IQAdjustingFrame::Row IQAdjustingFrame::rows[] = {
    {EXPOSURE_NAME, QT_TR_NOOP("Exposure"), -100, 100, Enhancement, &IQAdjustParams::exposure, nullptr,
     nullptr, "brightnessWidget"},
    {CONTRAST_NAME, QT_TR_NOOP("IDS_CONTRAST"), -100, 100, Enhancement, &IQAdjustParams::contrast, nullptr,
     nullptr, "contrastWidget"},
    {HIGHLIGHT_NAME, QT_TR_NOOP("Highlights"), -100, 100, Enhancement, nullptr, &IQDehazeParams::highlight,
     nullptr, "hightlightsWidget"},
    {SHADOW_NAME, QT_TR_NOOP("Shadows"), -100, 100, Enhancement, nullptr, &IQDehazeParams::shadow, nullptr,
     "shadowsWidget"},
    {SATURATION_NAME, QT_TR_NOOP("IDS_SATURATION"), -100, 100, Enhancement, &IQAdjustParams::saturation,
     nullptr, nullptr, "saturationWidget"},
    {VIBRANCE_NAME, QT_TR_NOOP("Vibrance"), -100, 100, Enhancement, &IQAdjustParams::vibrance, nullptr,
     nullptr, "vibranceWidget"},
    {TEMPERATURE_NAME, QT_TR_NOOP("Temperature"), 2000, 12000, Enhancement, &IQAdjustParams::temperature,
     nullptr, nullptr, "temperatureWidget"},
    {TINT_NAME, QT_TR_NOOP("Tint"), -150, 150, Enhancement, &IQAdjustParams::tint, nullptr, nullptr,
     "tintWidget"},
    {SHARPNESS_NAME, QT_TR_NOOP("Sharpness"), 0, 100, Enhancement, &IQAdjustParams::sharpness, nullptr,
     nullptr, "sharpnessWidget"},
    {COLOR_FILTER_R_NAME, QT_TR_NOOP("Red"), 0, 255, ColorAdjustment, &IQAdjustParams::filterR, nullptr,
     nullptr, "redWidget"},
    {COLOR_FILTER_G_NAME, QT_TR_NOOP("Green"), 0, 255, ColorAdjustment, &IQAdjustParams::filterG, nullptr,
     nullptr, "greenWidget"},
    {COLOR_FILTER_B_NAME, QT_TR_NOOP("Blue"), 0, 255, ColorAdjustment, &IQAdjustParams::filterB, nullptr,
     nullptr, "blueWidget"},
    {COLOR_FILTER_OPACITY_NAME, QT_TR_NOOP("Opacity"), 0, 100, ColorAdjustment,
     &IQAdjustParams::filterOpacity, nullptr, nullptr, "opacityWidget"},
    {VIGNETTING_NAME, QT_TR_NOOP("IDS_VIGNETTING"), 0, 100, ColorAdjustment, &IQAdjustParams::vignetting,
     nullptr, nullptr, "vignettingWidget"},
    {LUMINANCE_NAME, QT_TR_NOOP("Luminance"), 0, 100, NoiseReduction, nullptr, nullptr,
     &IQDenoiseParams::luminance, "luminanceWidget"},
    {CHROMINANCE_NAME, QT_TR_NOOP("Chrominance"), 0, 100, NoiseReduction, nullptr, nullptr,
     &IQDenoiseParams::chrominance, "chrominanceWidget"},
};

namespace {

// While dragging, these keys apply an unchanged 0 again; the others skip every
// unchanged value.
bool zeroAgainWhileDragging(const QString &key)
{
    for (const char *name : {VIBRANCE_NAME, HIGHLIGHT_NAME, SHADOW_NAME, COLOR_FILTER_R_NAME,
                             COLOR_FILTER_G_NAME, COLOR_FILTER_B_NAME, COLOR_FILTER_OPACITY_NAME,
                             VIGNETTING_NAME, LUMINANCE_NAME, CHROMINANCE_NAME}) {
        if (key == QLatin1String(name))
            return true;
    }
    return false;
}

} // namespace

IQAdjustingFrame::IQAdjustingFrame(QWidget *parent)
    : IQProcessingFrame(parent), form(std::make_unique<Ui::IQAdjustingFrame>())
{
    // The form's widgets must exist before buildPanel, which looks the sliders up by name.
    form->setupUi(this);
    buildPanel();
}

// Defined here because unique_ptr needs the complete form class to delete it, and the header only
// declares that class.
IQAdjustingFrame::~IQAdjustingFrame() = default;

void IQAdjustingFrame::buildPanel()
{
    for (const Row &row : rows) {
        QSliderWidget *widget = rowWidget(row);
        widget->setDescription(tr(row.label));
        widget->setRange(row.minimum, row.maximum);
        widget->propertyName = QLatin1String(row.key);
        // Set before the signals are connected, so filling the panel cannot start a run.
        widget->setValue(*field(row));
        connect(widget, &QSliderWidget::propertyValueChanged, this,
                &IQAdjustingFrame::onPropertyValueChanged);
        connect(widget, &QSliderWidget::propertyValueChanging, this,
                &IQAdjustingFrame::onPropertyValueChanging);
    }

    // The group is made without a parent; adding it to the layout gives it one, which then owns
    // it. The action text is what onPropertyActionTrigged compares, so both places must change
    // together.
    const auto makeGroup = [this](const QString &title, QWidget *content, const char *action) {
        auto *group = new QToolBoxWidget(nullptr, 0);
        group->setup(title, content, true);
        group->actionName = QLatin1String(action);
        connect(group, &QToolBoxWidget::actionTrigged, this, &IQAdjustingFrame::onPropertyActionTrigged);
        form->scrollLayout->addWidget(group);
        return group;
    };
    enhancementGroup = makeGroup(tr("Enhancement"), form->retouchWidget, "adjust");
    colorGroup = makeGroup(tr("Color Adjustment"), form->colorFilterWidget, "colorFilter");
    noiseGroup = makeGroup(tr("Noise Reduction"), form->denoiseWidget, "denoise");
    setResultHistogram(form->histWidget);
}

QSliderWidget *IQAdjustingFrame::rowWidget(const Row &row) const
{
    // findChild searches all levels below the frame, so a slider may sit deep inside a group.
    auto *widget = findChild<QSliderWidget *>(QLatin1String(row.widget));
    Q_ASSERT(widget);
    return widget;
}

// Applies the row's member pointer to this frame's own record, so the result points into the frame
// and writing through it changes what the next run uses. The highlight row, for example, has no
// adjust pointer and yields the address of dehazeParams.highlight.
int32_t *IQAdjustingFrame::field(const Row &row)
{
    if (row.adjust)
        return &(adjustParams.*row.adjust);
    if (row.dehaze)
        return &(dehazeParams.*row.dehaze);
    return &(denoiseParams.*row.denoise);
}

int32_t *IQAdjustingFrame::field(const QString &key)
{
    for (const Row &row : rows) {
        if (key == QLatin1String(row.key))
            return field(row);
    }
    return nullptr;
}

void IQAdjustingFrame::showFields(Group group)
{
    for (const Row &row : rows) {
        if (row.group == group)
            rowWidget(row)->setValue(*field(row));
    }
}

// Hides the base class member of the same name, which is why the stored pointer is reached as
// IQProcessingFrame::controller. The static cast relies on the stored controller coming from this
// factory. Callers that use the result test it for null.
std::shared_ptr<IQCVEngineController> IQAdjustingFrame::controller()
{
    return std::static_pointer_cast<IQCVEngineController>(
        ensureQueuedController([] { return std::make_shared<IQCVEngineController>(); }));
}

void IQAdjustingFrame::applyParams()
{
    const auto engine = controller();
    // Without a controller the new values stay in the records and go out with the next run that
    // has one.
    if (!engine)
        return;
    engine->setAdjustParams(adjustParams);
    engine->setDenoiseParams(denoiseParams);
    engine->setDehazeParams(dehazeParams);
    dataSource->run(engine);
}

// Starts no run, because showFields sends no signals; callers can use it while no source is
// attached.
void IQAdjustingFrame::resetParams()
{
    adjustParams = IQAdjustParams();
    denoiseParams = IQDenoiseParams();
    // Only these three fields are cleared, so the rest of the dehaze record survives a reset.
    // hazeRadius has no slider row.
    dehazeParams.highlight = 0;
    dehazeParams.shadow = 0;
    dehazeParams.hazeRadius = 0;
    for (const Group group : {Enhancement, ColorAdjustment, NoiseReduction})
        showFields(group);
}

void IQAdjustingFrame::takeValue(const QString &key, int value, bool zeroAgain)
{
    if (int32_t *target = field(key)) {
        // With 25 stored, another 25 returns here. With 0 stored, another 0 returns only if
        // zeroAgain is false; otherwise it runs again with the same records.
        if (*target == value && !(value == 0 && zeroAgain))
            return;
        *target = value;
    }
    applyParams();
}

void IQAdjustingFrame::onPropertyValueChanged(QString key, int value)
{
    // If a drag has already stored 30, the final 30 is skipped, but a final 0 runs once more.
    // Sharpness is excluded here and in the dragging list, so its unchanged 0 is skipped both
    // times.
    takeValue(key, value, key != QLatin1String(SHARPNESS_NAME));
}

void IQAdjustingFrame::onPropertyValueChanging(QString key, int value)
{
    takeValue(key, value, zeroAgainWhileDragging(key));
}

void IQAdjustingFrame::onPropertyActionTrigged(QString actionName)
{
    // Defaults are read from a fresh record because they need not be 0: the temperature row, for
    // one, starts at 2000.
    const IQAdjustParams adjustDefaults;
    if (actionName == QLatin1String("colorFilter")) {
        adjustParams.vignetting = adjustDefaults.vignetting;
        adjustParams.filterB = adjustDefaults.filterB;
        adjustParams.filterG = adjustDefaults.filterG;
        adjustParams.filterR = adjustDefaults.filterR;
        adjustParams.filterOpacity = adjustDefaults.filterOpacity;
        showFields(Enhancement);
        showFields(ColorAdjustment);
    } else if (actionName == QLatin1String("denoise")) {
        denoiseParams.luminance = 0;
        denoiseParams.chrominance = 0;
        showFields(NoiseReduction);
    } else if (actionName == QLatin1String("adjust")) {
        adjustParams.contrast = adjustDefaults.contrast;
        adjustParams.saturation = adjustDefaults.saturation;
        adjustParams.exposure = adjustDefaults.exposure;
        adjustParams.sharpness = adjustDefaults.sharpness;
        // gamma has no slider, so this branch and resetParams are where the panel puts it back.
        adjustParams.gamma = adjustDefaults.gamma;
        adjustParams.vibrance = adjustDefaults.vibrance;
        adjustParams.temperature = adjustDefaults.temperature;
        adjustParams.tint = adjustDefaults.tint;
        dehazeParams.highlight = 0;
        dehazeParams.shadow = 0;
        showFields(Enhancement);
        showFields(ColorAdjustment);
    }
    // One run covers the whole group, since the sliders were refreshed without signals.
    applyParams();
}

void IQAdjustingFrame::attachDataSource(std::shared_ptr<IQEngineDataSource> source)
{
    // Must come before the base class replaces dataSource, or the old source would stay connected
    // to this panel.
    disconnectSource();
    IQProcessingFrame::attachDataSource(std::move(source));
    // A controller kept from an earlier attach would start from an old image.
    IQProcessingFrame::controller.reset();
    if (!dataSource)
        return;
    connect(dataSource.get(), SIGNAL(dataRestored()), this, SLOT(onDataSourceRestored()));
    for (QToolBoxWidget *group : {enhancementGroup, colorGroup, noiseGroup})
        group->setContentEnabled(true);
    // The records go back to defaults before the new controller exists, so no value set for the
    // previous image reaches it.
    resetParams();
    // The copies for the controller are made on the data source's queue.
    controller();
    showSourceHistogram(dataSource->transform());
}

void IQAdjustingFrame::showSourceHistogram(const IQImageTransform &transform)
{
    // The controller's picture, counted from the buffer it is copied from.
    QMutexLocker locker(&dataSource->mutex());
    // The buffer and mask are read under the lock, and the pointer is not kept past it. Without a
    // working buffer the histogram gets a null image. The caller must make sure that a source is
    // attached.
    const IQBGRData *working = dataSource->working();
    form->histWidget->setImage(working ? displayView(*working, dataSource->mask(), transform) : QImage());
}

// Nothing is left to do here, as attaching already makes the controller and fills the histogram.
void IQAdjustingFrame::activate() {}

void IQAdjustingFrame::disconnectSource()
{
    if (!dataSource)
        return;
    // Names the same signal and slot as the connect in attachDataSource; the two must stay in
    // step.
    disconnect(dataSource.get(), SIGNAL(dataRestored()), this, SLOT(onDataSourceRestored()));
}

void IQAdjustingFrame::detachDataSource()
{
    // Needs the old pointer, so it comes before the reset.
    disconnectSource();
    dataSource.reset();
    IQProcessingFrame::controller.reset();
    resetParams();
}

void IQAdjustingFrame::onDataSourceRestored()
{
    // The old controller holds a copy of the image from before the restore, so it goes first and
    // controller() below makes a new one.
    IQProcessingFrame::controller.reset();
    resetParams();
    if (!controller())
        return;
    // The restore has reset the transform: the whole buffer, unturned, with its mask.
    showSourceHistogram(IQImageTransform());
}
