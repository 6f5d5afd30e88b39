/*
 * Supplies the cartoon effects to the shared preview panel of the base class. One list gives the
 * button ids in display order, a map gives their captions, and the chosen id goes to the stylize
 * engine as its mode. The slots hand button and data source events on to base class methods.
 */
#include "iqcartoonframe.h"

#include "iqstylizeenginecontroller.h"
#include "ui_iqcartoonframe.h"

#include <QMap>

IQCartoonFrame::IQCartoonFrame(QWidget *parent)
    : IQPreviewFrame(parent), ui(std::make_unique<Ui::IQCartoonFrame>())
{
    ui->setupUi(this);
    buildPanel();
}

IQCartoonFrame::~IQCartoonFrame() = default;

void IQCartoonFrame::buildPanel()
{
    // The slot text is matched at run time and must follow any renaming of onEffectToggled.
    buildButtons(tr("AI Cartoonization"), ui->scrollLayout, ui->histWidget, effectIds(),
                 &IQCartoonFrame::effectName, SLOT(onEffectToggled(int, bool)));
}

QString IQCartoonFrame::effectName(int id)
{
    // Translated at each look-up: a panel built after a language change shows it.
    static const QMap<int, const char *> names{
        {IQStylizeEngineController::ModeNone, QT_TR_NOOP("Original")},
        {IQStylizeEngineController::ModeLifestyle, QT_TR_NOOP("Classic")},
        {IQStylizeEngineController::ModePortrait, QT_TR_NOOP("Portrait")}};
    // Unknown ids yield null here and so an empty caption.
    const char *source = names.value(id);
    return source ? tr(source) : QString();
}

QList<int> IQCartoonFrame::effectIds()
{
    // Display order is 0, 2, 1; it cannot be taken from the caption map, because QMap sorts by
    // key.
    return {IQStylizeEngineController::ModeNone, IQStylizeEngineController::ModeLifestyle,
            IQStylizeEngineController::ModePortrait};
}

std::shared_ptr<IQBaseEngineController> IQCartoonFrame::makeController()
{
    return makeFallbackController<IQStylizeEngineController>();
}

std::shared_ptr<IQStylizeEngineController> IQCartoonFrame::controller()
{
    // The cast gives null for a missing or different controller, so setControllerMode then does
    // nothing.
    return std::dynamic_pointer_cast<IQStylizeEngineController>(engineController());
}

void IQCartoonFrame::setControllerMode(int mode)
{
    if (const auto engine = controller())
        engine->setMode(mode);
}

QImage IQCartoonFrame::renderPreview(const QImage &image)
{
    const auto engine = controller();
    // With no engine the picture comes back as it was passed in.
    return engine ? engine->processImage(image) : image;
}

void IQCartoonFrame::onEffectToggled(int id, bool checked)
{
    modeToggled(id, checked);
}

void IQCartoonFrame::onDataSourceBegan()
{
    runBegan();
}

void IQCartoonFrame::onDataSourceRunFinished(QImage image, int)
{
    runFinished(image);
}

void IQCartoonFrame::onDataSourceRestored()
{
    sourceRestored();
}

void IQCartoonFrame::onDataSourceTransformChanged()
{
    updatePreviews();
}
