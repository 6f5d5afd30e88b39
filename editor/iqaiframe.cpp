/*
 * Supplies the AI Retouch modes to the shared preview panel of the base class. The id list sets
 * the buttons and their order, and the same ids are passed to the engine as modes. Button and data
 * source slots only forward to base class methods, which can call back through the overrides for
 * making the controller, setting its mode and rendering a preview.
 */
#include "iqaiframe.h"

#include "iqaienginecontroller.h"
#include "ui_iqaiframe.h"

#include <QMap>

IQAIFrame::IQAIFrame(QWidget *parent) : IQPreviewFrame(parent), ui(std::make_unique<Ui::IQAIFrame>())
{
    ui->setupUi(this);
    buildPanel();
}

IQAIFrame::~IQAIFrame() = default;

void IQAIFrame::buildPanel()
{
    // The slot is given as text and matched at run time, so renaming onModelToggled means changing
    // this string too.
    buildButtons(tr("AI Retouch"), ui->scrollLayout, ui->histWidget, modelIds(), &IQAIFrame::modelName,
                 SLOT(onModelToggled(int, bool)));
}

QString IQAIFrame::modelName(int id)
{
    // Translated at each look-up: a panel built after a language change shows it.
    static const QMap<int, const char *> names{
        {IQAIEngineController::ModeNone, QT_TR_NOOP("Original")},
        {IQAIEngineController::ModeLowlight, QT_TR_NOOP("Lowlight Recovery")},
        {IQAIEngineController::ModeNoiseReduction, QT_TR_NOOP("Noise Reduction")},
        {IQAIEngineController::ModeHazeRemoval, QT_TR_NOOP("Haze Removal")}};
    // An id missing from the map gives a null pointer, which becomes an empty caption.
    const char *source = names.value(id);
    return source ? tr(source) : QString();
}

QList<int> IQAIFrame::modelIds()
{
    return {IQAIEngineController::ModeNone, IQAIEngineController::ModeLowlight,
            IQAIEngineController::ModeNoiseReduction, IQAIEngineController::ModeHazeRemoval};
}

std::shared_ptr<IQBaseEngineController> IQAIFrame::makeController()
{
    return makeFallbackController<IQAIEngineController>();
}

std::shared_ptr<IQAIEngineController> IQAIFrame::controller()
{
    // Null when there is no controller or it is of another type; both callers test for that.
    return std::dynamic_pointer_cast<IQAIEngineController>(engineController());
}

void IQAIFrame::setControllerMode(int mode)
{
    if (const auto engine = controller())
        engine->setMode(mode);
}

QImage IQAIFrame::renderPreview(const QImage &image)
{
    const auto engine = controller();
    // Without an engine the preview shows the picture unchanged.
    return engine ? engine->processImage(image) : image;
}

void IQAIFrame::onModelToggled(int id, bool checked)
{
    modeToggled(id, checked);
}

void IQAIFrame::onDataSourceBegan()
{
    runBegan();
}

void IQAIFrame::onDataSourceRunFinished(QImage image, int)
{
    runFinished(image);
}

void IQAIFrame::onDataSourceRestored()
{
    sourceRestored();
}

void IQAIFrame::onDataSourceTransformChanged()
{
    updatePreviews();
}
