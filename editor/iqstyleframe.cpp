/*
 * Ties a panel of style buttons to an IQStylizeEngineController. The ids and captions come from
 * two static tables, and the overridden hooks reach the engine through controller(), which can
 * give null. The slots only forward to inherited methods, so the logic of runs and previews is not
 * found here.
 */
#include "iqstyleframe.h"

#include "iqstylizeenginecontroller.h"
#include "ui_iqstyleframe.h"

#include <QMap>

IQStyleFrame::IQStyleFrame(QWidget *parent) : IQPreviewFrame(parent), ui(std::make_unique<Ui::IQStyleFrame>())
{
    ui->setupUi(this);
    buildPanel();
}

IQStyleFrame::~IQStyleFrame() = default;

void IQStyleFrame::buildPanel()
{
    // Qt looks up the slot by this string at run time, so renaming onEffectToggled or changing its
    // arguments still compiles without this line being changed.
    buildButtons(tr("AI Style Transfer"), ui->scrollLayout, ui->histWidget, styleIds(),
                 &IQStyleFrame::styleName, SLOT(onEffectToggled(int, bool)));
}

QString IQStyleFrame::styleName(int id)
{
    // Translated at each look-up: a panel built after a language change shows it.
    static const QMap<int, const char *> names{
        {IQStylizeEngineController::ModeNone, QT_TR_NOOP("Original")},
        {IQStylizeEngineController::ModeCandy, QT_TR_NOOP("Candy")},
        {IQStylizeEngineController::ModeMosaic, QT_TR_NOOP("Mosaic")},
        {IQStylizeEngineController::ModePointilism, QT_TR_NOOP("Pointillism")},
        {IQStylizeEngineController::ModeRainPrincess, QT_TR_NOOP("Neon Light")},
        {IQStylizeEngineController::ModeStarry, QT_TR_NOOP("Starry Night")},
        {IQStylizeEngineController::ModeUdnie, QT_TR_NOOP("Udine")}};
    // An id without an entry, such as 1, gives a null pointer here and an empty caption below.
    const char *source = names.value(id);
    return source ? tr(source) : QString();
}

QList<int> IQStyleFrame::styleIds()
{
    return {IQStylizeEngineController::ModeNone,         IQStylizeEngineController::ModeCandy,
            IQStylizeEngineController::ModeMosaic,       IQStylizeEngineController::ModePointilism,
            IQStylizeEngineController::ModeRainPrincess, IQStylizeEngineController::ModeStarry,
            IQStylizeEngineController::ModeUdnie};
}

std::shared_ptr<IQBaseEngineController> IQStyleFrame::makeController()
{
    return makeFallbackController<IQStylizeEngineController>();
}

std::shared_ptr<IQStylizeEngineController> IQStyleFrame::controller()
{
    // The cast gives null for a missing controller and for one of another type, so each caller
    // tests the result.
    return std::dynamic_pointer_cast<IQStylizeEngineController>(engineController());
}

void IQStyleFrame::setControllerMode(int mode)
{
    if (const auto engine = controller())
        engine->setMode(mode);
}

QImage IQStyleFrame::renderPreview(const QImage &image)
{
    const auto engine = controller();
    // Without an engine the picture comes back unstyled.
    return engine ? engine->processImage(image) : image;
}

void IQStyleFrame::onEffectToggled(int id, bool checked)
{
    modeToggled(id, checked);
}

void IQStyleFrame::onDataSourceBegan()
{
    runBegan();
}

void IQStyleFrame::onDataSourceRunFinished(QImage image, int)
{
    runFinished(image);
}

void IQStyleFrame::onDataSourceRestored()
{
    sourceRestored();
}

void IQStyleFrame::onDataSourceTransformChanged()
{
    updatePreviews();
}
