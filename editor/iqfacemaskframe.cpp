/*
 * Keeps one mask per detected face and lets three button groups edit the mask of the selected
 * face. A toggled button writes its id into that mask, and applyMasks then sends the whole list to
 * the controller and starts a run. Attach and restore drop the controller, build another and fill
 * the list in facesFound, at once or after the search. The masks, the controller's faces and the
 * boxes in the editor share one order, so a single index names the same face in each. Code that
 * only displays state sets the buttons silently, so it starts no run.
 */
#include "iqfacemaskframe.h"

#include "iqeditingframe.h"
#include "iqenginedatasource.h"
#include "iqface.h"
#include "iqfaceenginecontroller.h"
#include "iqgeometry.h"
#include "iqtoolsframe.h"
#include "qtoolboxwidget.h"
#include "ui_iqfacemaskframe.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFontMetrics>
#include <QMutexLocker>
#include <QPixmap>
#include <QSignalBlocker>

namespace {

// Used both as the tool box's action name and in the test of the reset slot, so the two cannot
// drift apart.
const char kMaskAction[] = "mask";

// Checks the box of id with the group's signals blocked; an unknown id changes nothing.
void checkSilently(QButtonGroup *group, int id)
{
    if (QAbstractButton *button = group->button(id)) {
        // The group is blocked, not the button: idToggled stays silent, so no slot stores or runs
        // anything, while the exclusive group still unchecks the former button.
        const QSignalBlocker blocker(group);
        button->setChecked(true);
    }
}

} // namespace

IQFaceMaskFrame::IQFaceMaskFrame(QWidget *parent)
    : IQProcessingFrame(parent), form(std::make_unique<Ui::IQFaceMaskFrame>())
{
    form->setupUi(this);
    buildPanel();
}

IQFaceMaskFrame::~IQFaceMaskFrame() = default;

void IQFaceMaskFrame::buildPanel()
{
    // The ids are data: the slots store them unchanged as a mask's type, strength and shape, and
    // showMask finds the button by them. Type 0 is the choice without a mask.
    typeGroup = new QButtonGroup(this);
    typeGroup->addButton(form->nomaskChck, 0);
    typeGroup->addButton(form->mosaicChck, 1);
    typeGroup->addButton(form->glassChck, 2);
    strengthGroup = new QButtonGroup(this);
    strengthGroup->addButton(form->lowChck, 0);
    strengthGroup->addButton(form->mediumChck, 1);
    strengthGroup->addButton(form->highChck, 2);
    shapeGroup = new QButtonGroup(this);
    shapeGroup->addButton(form->roundedChck, 0);
    shapeGroup->addButton(form->ellipseChck, 1);
    // In an exclusive group a change from id 1 to id 0 reports (1, false) and (0, true); the slots
    // act on the second only.
    for (QButtonGroup *group : {typeGroup, strengthGroup, shapeGroup})
        group->setExclusive(true);
    connect(typeGroup, SIGNAL(idToggled(int, bool)), this, SLOT(onMaskTypeToggled(int, bool)));
    connect(strengthGroup, SIGNAL(idToggled(int, bool)), this, SLOT(onMaskStrengthToggled(int, bool)));
    connect(shapeGroup, SIGNAL(idToggled(int, bool)), this, SLOT(onMaskShapeToggled(int, bool)));

    const QString tips = tr("Double click face rectangle to switch face.");
    form->tipsLabel->setText(tips);
    const QFontMetrics metrics(form->tipsLabel->font());
    // Measures the translated tip wrapped at 200 pixels; the result may be taller than the 20
    // given. Two lines of 16 plus a cap height of 10 reserve 42 pixels, so a longer translation is
    // not cut off.
    const QRect wrapped = metrics.boundingRect(QRect(0, 0, 200, 20), Qt::AlignLeft | Qt::TextWordWrap, tips);
    form->tipsLabel->setMinimumHeight(wrapped.height() + metrics.capHeight());
    form->tipsLabel->adjustSize();

    toolBox = new QToolBoxWidget(nullptr, 0);
    toolBox->setup(tr("Face Mosaic"), form->faceMasoicWidget, true);
    toolBox->actionName = QLatin1String(kMaskAction);
    connect(toolBox, SIGNAL(actionTrigged(QString)), this, SLOT(onPropertyActionTrigged(QString)));
    form->scrollLayout->addWidget(toolBox);

    form->faceLabel->setText(tr("Failed to recognize face, It is either obscured or too small."));
    const qreal ratio = devicePixelRatioF();
    // Any ratio above 1, such as 1.5, takes the larger picture and marks it as 2.0, so its logical
    // size does not depend on the screen's ratio.
    QPixmap icon(ratio > 1.0 ? QStringLiteral(":/cg/icon/icon_cry@2x.png") : QStringLiteral(":/cg/icon/icon_cry.png"));
    icon.setDevicePixelRatio(ratio > 1.0 ? 2.0 : 1.0);
    form->iconLabel->setPixmap(icon);
    form->warningWidget->hide();
    setResultHistogram(form->histWidget);
}

// Null without a source or when the engine is of another type; callers test the result for both
// cases.
std::shared_ptr<IQFaceEngineController> IQFaceMaskFrame::controller()
{
    if (!dataSource)
        return nullptr;
    return std::dynamic_pointer_cast<IQFaceEngineController>(
        ensureFaceController([] { return std::make_shared<IQFaceEngineController>(); }));
}

// Hands out the held controller as it is and, unlike controller(), never makes one.
std::shared_ptr<IQFaceEngineController> IQFaceMaskFrame::faceController() const
{
    return std::dynamic_pointer_cast<IQFaceEngineController>(IQProcessingFrame::controller);
}

QList<QRect> IQFaceMaskFrame::mapFaceRects()
{
    QList<QRect> rects;
    const auto engine = std::dynamic_pointer_cast<IQFaceEngineController>(IQProcessingFrame::controller);
    if (!engine || !dataSource)
        return rects;
    const IQImageTransform transform = dataSource->transform();
    const QRect crop = transform.crop;
    for (const auto &face : engine->faces()) {
        // Face boxes are in source pixels. With the crop's corner at (100, 50), a box at (140, 90)
        // moves to (40, 40) inside the crop.
        const QRect box = face->box.translated(-crop.topLeft());
        // Takes the crop's size before rotation, because the box has not been turned yet.
        rects.append(rotateRect(crop.width(), crop.height(), box, transform.rotation, true));
    }
    return rects;
}

// Does nothing while the search is pending, since the list does not yet describe the controller's
// faces.
void IQFaceMaskFrame::applyMasks()
{
    const auto engine = controller();
    if (!engine || facesPending())
        return;
    engine->setFaceMasks(masks);
    dataSource->run(engine);
}

// The type buttons are left out, so that a mask can still be chosen while its options are
// disabled.
void IQFaceMaskFrame::setOptionsEnabled(bool enabled)
{
    for (QButtonGroup *group : {strengthGroup, shapeGroup})
        for (QAbstractButton *button : group->buttons())
            button->setEnabled(enabled);
}

void IQFaceMaskFrame::onMaskTypeToggled(int id, bool checked)
{
    if (!checked)
        return;
    // Both bounds matter: selected is -1 after a detach and can be 0 while the list is still
    // empty.
    if (selected >= 0 && selected < masks.size()) {
        masks[selected].type = id;
        applyMasks();
    }
    // Strength and shape mean nothing without a mask, so type 0 disables them.
    setOptionsEnabled(id != 0);
}

void IQFaceMaskFrame::onMaskStrengthToggled(int id, bool checked)
{
    if (!checked || selected < 0 || selected >= masks.size())
        return;
    masks[selected].strength = id;
    applyMasks();
}

void IQFaceMaskFrame::onMaskShapeToggled(int id, bool checked)
{
    if (!checked || selected < 0 || selected >= masks.size())
        return;
    masks[selected].shape = id;
    applyMasks();
}

// With three faces only 0 to 2 are accepted, and choosing the current face again changes nothing.
// The switch just shows the stored settings and does not run the controller.
void IQFaceMaskFrame::selectFace(int index)
{
    if (index == selected || index < 0 || index >= masks.size())
        return;
    selected = index;
    showMask(masks[index]);
}

void IQFaceMaskFrame::showMask(const IQFaceMask &mask)
{
    checkSilently(typeGroup, mask.type);
    checkSilently(strengthGroup, mask.strength);
    checkSilently(shapeGroup, mask.shape);
    setOptionsEnabled(mask.type != 0);
}

// Puts the buttons on the values of an unmasked face; the masks themselves are left alone.
void IQFaceMaskFrame::resetButtons()
{
    checkSilently(typeGroup, 0);
    checkSilently(strengthGroup, 0);
    checkSilently(shapeGroup, 0);
    setOptionsEnabled(false);
}

void IQFaceMaskFrame::showFaceRects(const QList<QRect> &rects, bool visible, int marked)
{
    // The panel can be used without an editor; then the boxes are simply not drawn.
    if (!toolsFrame || !toolsFrame->editor)
        return;
    toolsFrame->editor->setFaceRects(rects);
    toolsFrame->editor->showFaceItems(visible, marked);
}

void IQFaceMaskFrame::attachDataSource(std::shared_ptr<IQEngineDataSource> source)
{
    // Comes first, while dataSource still points to the old source.
    disconnectSource();
    IQProcessingFrame::attachDataSource(std::move(source));
    // A controller made for the previous source must not be reused by controller() below.
    IQProcessingFrame::controller.reset();
    if (!dataSource)
        return;
    connect(dataSource.get(), SIGNAL(dataRestored()), this, SLOT(onDataSourceRestored()));
    // Queued: a rotation shows its new image (which drops the boxes) after it stores the
    // transform, and the boxes go on that image.
    connect(dataSource.get(), SIGNAL(transformChanged()), this, SLOT(onDataSourceTransformChanged()),
            Qt::QueuedConnection);
    toolBox->setContentEnabled(true);
    onDataSourceRestored();
}

// Nothing to do here: faces and masks are taken on attach and restore, not on activation.
void IQFaceMaskFrame::activate() {}

void IQFaceMaskFrame::disconnectSource()
{
    // The null arguments stand for any signal and any slot, so both connections made in
    // attachDataSource go at once.
    if (dataSource)
        disconnect(dataSource.get(), nullptr, this, nullptr);
}

void IQFaceMaskFrame::detachDataSource()
{
    disconnectSource();
    dataSource.reset();
    IQProcessingFrame::controller.reset();
    masks.clear();
    selected = -1;
    resetButtons();
    // Empties the editor's boxes too, which would otherwise outlive the faces they stand for.
    showFaceRects(QList<QRect>(), false, 0);
}

void IQFaceMaskFrame::onDataSourceRestored()
{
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
    // Old masks must go before the search ends, or a button could still edit a face of the former
    // image.
    masks.clear();
    if (facesPending()) {
        // Neither options nor the warning, and no boxes, until the search has ended.
        resetButtons();
        // Shows the warning for a count of 0, so the hide has to come after it.
        updateFaceState(0);
        form->warningWidget->hide();
        showFaceRects(QList<QRect>(), false, 0);
        return;
    }
    facesFound();
}

void IQFaceMaskFrame::facesFound()
{
    const auto engine = std::dynamic_pointer_cast<IQFaceEngineController>(IQProcessingFrame::controller);
    if (!engine)
        return;
    masks.clear();
    for (const auto &face : engine->faces()) {
        IQFaceMask mask;
        // Kept in source pixels, without crop or rotation; the mapped boxes serve the display
        // only.
        mask.rect = face->box;
        masks.append(mask);
    }
    const QList<QRect> rects = mapFaceRects();
    // Without faces selected keeps its old value, and the range checks in the slots turn it away.
    if (!masks.isEmpty())
        selected = 0;
    resetButtons();
    updateFaceState(int(masks.size()));
    showFaceRects(rects, true, 0);
}

void IQFaceMaskFrame::onDataSourceTransformChanged()
{
    // The connection is queued, so a call can still arrive after a detach has cleared the masks
    // and the source.
    if (masks.isEmpty() || !dataSource)
        return;
    // A rotation moves the boxes but not the masks, so the settings and the selected face stay and
    // no run is started.
    showFaceRects(mapFaceRects(), true, selected);
}

void IQFaceMaskFrame::onPropertyActionTrigged(QString actionName)
{
    if (actionName != QLatin1String(kMaskAction))
        return;
    // Resets the masks of all faces, not just the selected one, and leaves their rectangles in
    // place.
    for (IQFaceMask &mask : masks) {
        mask.type = 0;
        mask.strength = 0;
        mask.shape = 0;
    }
    resetButtons();
    applyMasks();
}

void IQFaceMaskFrame::updateFaceState(int faceCount)
{
    // With faces the options replace the warning; the message text matters only in the other case.
    if (faceCount > 0) {
        toolBox->setContentEnabled(true);
        form->faceMasoicWidget->show();
        form->warningWidget->hide();
        return;
    }
    // A detector that could not run is not the photo's fault.
    const auto engine = std::dynamic_pointer_cast<IQFaceEngineController>(IQProcessingFrame::controller);
    const bool noDetector =
        engine && engine->faceDetection() == IQBaseEngineController::FaceDetection::NoDetector;
    form->faceLabel->setText(noDetector ? tr("The model for this tool is not available.")
                                        : tr("Failed to recognize face, It is either obscured or too small."));
    toolBox->setContentEnabled(false);
    form->faceMasoicWidget->hide();
    form->warningWidget->show();
}
