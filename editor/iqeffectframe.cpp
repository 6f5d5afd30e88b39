#include "iqeffectframe.h"

#include "iqeffectenginecontroller.h"
#include "iqenginedatasource.h"
#include "ui_iqeffectframe.h"

#include <QMap>
#include <QPointer>

namespace {

using Effect = IQEffectEngineController::Effect;

// What Frosted Glass and Painterly hand for their previews and Frosted Glass for a run.
constexpr int kFrostedGlassRun = 20;
constexpr int kFrostedGlassPreview = 4;
constexpr int kPainterlyPreview = 1;

} // namespace

IQEffectFrame::IQEffectFrame(QWidget *parent)
    : IQPreviewFrame(parent), ui(std::make_unique<Ui::IQEffectFrame>())
{
    ui->setupUi(this);
    buildPanel();
}

IQEffectFrame::~IQEffectFrame() = default;

void IQEffectFrame::buildPanel()
{
    buildButtons({{tr("Filters"), effectIds(GroupFilters)},
                  {tr("Classic"), effectIds(GroupClassic)},
                  {tr("Black and White Film"), effectIds(GroupFilm)}},
                 ui->scrollLayout, ui->histWidget, &IQEffectFrame::effectName, SLOT(onEffectToggled(int, bool)));
}

QString IQEffectFrame::effectName(int id)
{
    // Translated at each look-up: a panel built after a language change shows it.
    static const QMap<int, const char *> names{
        {Effect::EffectOriginal, QT_TR_NOOP("Original")},
        {Effect::EffectLomo, QT_TR_NOOP("Lomo")},
        {Effect::EffectVivid, QT_TR_NOOP("Vivid")},
        {Effect::EffectSoftLight, QT_TR_NOOP("Soft Light")},
        {Effect::EffectDarkLight, QT_TR_NOOP("Dark Light")},
        {Effect::EffectSuperNature, QT_TR_NOOP("Super Nature")},
        {Effect::EffectChill, QT_TR_NOOP("Chill")},
        {Effect::EffectPsychedelic, QT_TR_NOOP("Psychedelic")},
        {Effect::EffectOldPhoto, QT_TR_NOOP("Old Photo")},
        {Effect::EffectFrostedGlass, QT_TR_NOOP("Frosted Glass")},
        {Effect::EffectPainterly, QT_TR_NOOP("Painterly")},
        {Effect::EffectColorSuperimpose, QT_TR_NOOP("Color Superimpose")},
        {Effect::EffectSuperBlackWhite, QT_TR_NOOP("Super B/W")},
        {Effect::EffectPencilSketch, QT_TR_NOOP("Pencil Sketch")},
        {Effect::EffectComic, QT_TR_NOOP("Comic B/W")}};
    // Film names are product names.
    static const QMap<int, const char *> films{
        {16, "Kodak BW 400CN"},        {17, "Kodak Tri-X 400"},      {18, "Kodak T-Max 3200"},
        {19, "Fuji Neopan Acros 100"}, {20, "Ilford Pan F Plus 50"}, {21, "Ilford XP2"},
        {22, "Ilford Delta 400"},      {23, "Ilford HP5 Plus 400"},  {24, "Ilford HPS 800"}};
    if (const char *film = films.value(id))
        return QString::fromLatin1(film);
    const char *source = names.value(id);
    return source ? tr(source) : QString();
}

QList<int> IQEffectFrame::effectIds(int group)
{
    switch (group) {
    case GroupFilters:
        return {Effect::EffectOriginal};
    case GroupClassic:
        return {Effect::EffectLomo,         Effect::EffectVivid,         Effect::EffectSoftLight,
                Effect::EffectDarkLight,    Effect::EffectSuperNature,   Effect::EffectChill,
                Effect::EffectPsychedelic,  Effect::EffectOldPhoto,      Effect::EffectFrostedGlass,
                Effect::EffectPainterly,    Effect::EffectColorSuperimpose, Effect::EffectSuperBlackWhite,
                Effect::EffectPencilSketch};
    case GroupFilm:
        return {16, 17, 18, 19, 20, 21, 22, 23, 24};
    default:
        return {};
    }
}

int IQEffectFrame::painterlySize(int width, int height, bool hasFaces)
{
    if (width < 200 || height < 200)
        return 2;
    if (width < 1000 || height < 1000)
        return hasFaces ? 2 : 4;
    if (width < 3000 || height < 3000)
        return hasFaces ? 6 : 10;
    return hasFaces ? 12 : 18;
}

std::shared_ptr<IQBaseEngineController> IQEffectFrame::makeController()
{
    auto made = std::make_shared<IQEffectEngineController>();
    const QPointer<IQEffectFrame> panel(this);
    const IQBaseEngineController *from = made.get();
    made->lookFailed = [panel, from] {
        if (panel)
            panel->reportLookFailed(from);
    };
    return made;
}

void IQEffectFrame::facesFound()
{
    const bool waits = IQProcessingFrame::controller && painterlyWaits.lock() == IQProcessingFrame::controller;
    painterlyWaits.reset();
    if (waits)
        modeToggled(Effect::EffectPainterly, true);
}

std::shared_ptr<IQEffectEngineController> IQEffectFrame::controller()
{
    return std::dynamic_pointer_cast<IQEffectEngineController>(engineController());
}

void IQEffectFrame::setControllerMode(int mode)
{
    const auto engine = controller();
    if (mode == Effect::EffectFrostedGlass) {
        params.value = kFrostedGlassRun;
    } else if (mode == Effect::EffectPainterly && engine && engine->source() && !facesPending()) {
        params.value =
            painterlySize(engine->source()->width, engine->source()->height, !engine->faces().empty());
    }
    params.effect = mode;
    if (engine)
        engine->setEffect(params);
}

IQPreviewFrame::PreviewRenderer IQEffectFrame::previewRenderer() const
{
    // Only Frosted Glass and Painterly read the value, and take their own for previews.
    const int value = params.value;
    return [value](int mode, const QImage &image) {
        IQEffectParams preview{mode, value};
        if (mode == Effect::EffectFrostedGlass)
            preview.value = kFrostedGlassPreview;
        else if (mode == Effect::EffectPainterly)
            preview.value = kPainterlyPreview;
        IQEffectEngineController engine;
        engine.setEffect(preview);
        return engine.processImage(image);
    };
}

void IQEffectFrame::reportLookFailed(const IQBaseEngineController *from)
{
    if (from != IQProcessingFrame::controller.get())
        return;
    // The run gave back the image the visit started from.
    showAppliedMode(Effect::EffectOriginal, tr("This filter could not be applied to this image."));
}

void IQEffectFrame::onEffectToggled(int id, bool checked)
{
    if (!checked)
        return;
    painterlyWaits.reset();
    // Painterly's size depends on whether there are faces.
    if (id == Effect::EffectPainterly && facesPending()) {
        painterlyWaits = IQProcessingFrame::controller;
        return;
    }
    modeToggled(id, checked);
}

void IQEffectFrame::onDataSourceBegan()
{
    runBegan();
}

void IQEffectFrame::onDataSourceRunFinished(QImage image, int)
{
    runFinished(image);
}

void IQEffectFrame::onDataSourceRestored()
{
    sourceRestored();
}

void IQEffectFrame::onDataSourceTransformChanged()
{
    updatePreviews();
}
