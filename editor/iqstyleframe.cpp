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
    buildButtons(tr("AI Style Transfer"), ui->scrollLayout, ui->histWidget, styleIds(), &IQStyleFrame::styleName,
                 SLOT(onEffectToggled(int, bool)));
}

QString IQStyleFrame::styleName(int id)
{
    // Translated once, for the whole process.
    static const QMap<int, QString> names{{IQStylizeEngineController::ModeNone, tr("Original")},
                                          {IQStylizeEngineController::ModeCandy, tr("Candy")},
                                          {IQStylizeEngineController::ModeMosaic, tr("Mosaic")},
                                          {IQStylizeEngineController::ModePointilism, tr("Pointillism")},
                                          {IQStylizeEngineController::ModeRainPrincess, tr("Neon Light")},
                                          {IQStylizeEngineController::ModeStarry, tr("Starry Night")},
                                          {IQStylizeEngineController::ModeUdnie, tr("Udine")}};
    return names.value(id);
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
