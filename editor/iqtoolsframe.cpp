/*
 * Builds a page and a radio button for each tool index and switches between them. A checked button
 * sets the stack index, and the stack's currentChanged then drives onFrameChanged, which finishes
 * the old panel's work, detaches it and attaches the next panel to the shared image. During the
 * switch current still names the old tool, and the steps before its update rely on that.
 */
#include "iqtoolsframe.h"

#include "iqadjustingframe.h"
#include "iqaiframe.h"
#include "iqcartoonframe.h"
#include "iqcropframe.h"
#include "iqeditingframe.h"
#include "iqeffectframe.h"
#include "iqenginedatasource.h"
#include "iqfaceframe.h"
#include "iqfacemaskframe.h"
#include "iqprocessingframe.h"
#include "iqstyleframe.h"
#include "ui_iqtoolsframe.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QEvent>
#include <QRadioButton>
#include <QStackedLayout>

namespace {

// Indexed by tool, so the order must follow IQToolIndex: index 4, IQToolStyleTransfer, gives
// "style" and with it style_H.png and style_N.png.
const char *const kIconNames[IQToolCount] = {"adjust", "face", "mosaic", "filters",
                                             "style",  "crop", "ai",     "cartoon"};

QString indicatorStyle(const QString &icon)
{
    const QString checked = QStringLiteral(":/cg/icon/%1_H.png").arg(icon);
    const QString unchecked = QStringLiteral(":/cg/icon/%1_N.png").arg(icon);
    // One arg call fills both places, so each %1 gets the _H icon: an unchecked button shows it
    // too while hovered.
    return QStringLiteral("QRadioButton::indicator {width:24px;height:24px;border-radius:0px}"
                          "QRadioButton::indicator:checked {image: url(%1);}"
                          "QRadioButton::indicator:checked:hover {image: url(%1);}"
                          "QRadioButton::indicator:unchecked:hover {image: url(%1);}"
                          "QRadioButton::indicator:unchecked {image: url(%2);}")
        .arg(checked, unchecked);
}

} // namespace

IQToolsFrame::IQToolsFrame(QWidget *parent) : IQToolsFrame(&IQToolsFrame::createPanel, parent) {}

IQToolsFrame::IQToolsFrame(const PanelFactory &factory, QWidget *parent)
    : QFrame(parent), ui(std::make_unique<Ui::IQToolsFrame>())
{
    build(factory);
}

IQToolsFrame::~IQToolsFrame()
{
    // The panels go with the dock; none may keep the image or reach the page after it.
    detachAll();
}

IQProcessingFrame *IQToolsFrame::createPanel(int index)
{
    switch (index) {
    case IQToolAdjust:
        return new IQAdjustingFrame();
    case IQToolFaceClean:
        return new IQFaceFrame();
    case IQToolFaceMosaic:
        return new IQFaceMaskFrame();
    case IQToolStyleTransfer:
        return new IQStyleFrame();
    case IQToolCrop:
        return new IQCropFrame();
    case IQToolAIRetouch:
        return new IQAIFrame();
    case IQToolCartoon:
        return new IQCartoonFrame();
    case IQToolFilters:
        return new IQEffectFrame();
    default:
        return nullptr;
    }
}

void IQToolsFrame::build(const PanelFactory &factory)
{
    ui->setupUi(this);
    stack = new QStackedLayout();
    // With the stack inside the dock's layout, addWidget makes each page a child widget, which is
    // why createPanel can return panels without a parent.
    ui->controlLayout->addLayout(stack);

    for (int index = 0; index < IQToolCount; ++index) {
        IQProcessingFrame *panel = factory ? factory(index) : nullptr;
        if (panel) {
            panel->toolsFrame = this;
            stack->addWidget(panel);
            frames.insert(index, panel);
        } else {
            // Keeps stack index = tool index.
            stack->addWidget(new QWidget());
        }
    }
    // The first tool that has a panel starts current.
    current = frames.isEmpty() ? int(IQToolAdjust) : frames.firstKey();
    // QMap keeps its keys sorted: with panels at 3 and 5 the dock starts on 3, with none on the
    // empty page 0.
    stack->setCurrentIndex(current);
    // Connected last, because adding the first page and setting the start index can both emit
    // currentChanged, and onFrameChanged must not run while the dock is being built.
    connect(stack, SIGNAL(currentChanged(int)), this, SLOT(onFrameChanged(int)));

    const QString tooltips[IQToolCount] = {tr("Adjust"),     tr("Face Clean"),        tr("Face Mosaic"),
                                           tr("Filters"),    tr("AI Style Transfer"), tr("Crop"),
                                           tr("AI Retouch"), tr("AI Cartoonization")};
    buttonGroup = new QButtonGroup(this);
    buttonGroup->setExclusive(true);
    for (int index = 0; index < IQToolCount; ++index) {
        QRadioButton *button = toolButton(index);
        button->setStyleSheet(indicatorStyle(QLatin1String(kIconNames[index])));
        button->setToolTip(tooltips[index]);
        button->setVisible(frames.contains(index));
        // The button id is the tool index, so a toggled id can be used directly as a stack index.
        buttonGroup->addButton(button, index);
    }
    toolButton(current)->setChecked(true);
    connect(buttonGroup, SIGNAL(idToggled(int, bool)), this, SLOT(onRetuchGroupToggled(int, bool)));
}

QRadioButton *IQToolsFrame::toolButton(int index) const
{
    switch (index) {
    case IQToolAdjust:
        return ui->adjustingRadio;
    case IQToolFaceClean:
        return ui->faceRadio;
    case IQToolFaceMosaic:
        return ui->faceMaskRadio;
    case IQToolFilters:
        return ui->filterRadio;
    case IQToolStyleTransfer:
        return ui->stylizationRadio;
    case IQToolCrop:
        return ui->cropRadio;
    case IQToolAIRetouch:
        return ui->aiRetouchRadio;
    case IQToolCartoon:
        return ui->cartoonRadio;
    default:
        return nullptr;
    }
}

void IQToolsFrame::onRetuchGroupToggled(int idx, bool state)
{
    // A change of tool toggles two buttons. Going from 0 to 3 sends (0, false), which is ignored,
    // and (3, true), which switches.
    if (state && idx != current)
        stack->setCurrentIndex(idx);
}

void IQToolsFrame::finishPendingWork()
{
    if (!dataSource)
        return;
    // Queued runs are not dropped: the last one holds the previous tool's latest values.
    // A face search may go on: the next panel's controller waits for it on the queue.
    dataSource->waitForRuns();
    // Slot calls queued to this thread wait as MetaCall events. They are delivered now, to the
    // page and then to the old panel, while that panel is still attached.
    if (editor)
        QCoreApplication::sendPostedEvents(editor, QEvent::MetaCall);
    if (IQProcessingFrame *previous = frames.value(current))
        QCoreApplication::sendPostedEvents(previous, QEvent::MetaCall);
}

void IQToolsFrame::onFrameChanged(int index)
{
    finishPendingWork();
    if (IQProcessingFrame *previous = frames.value(current)) {
        // Its copies of the picture are freed on the job thread.
        if (auto dropped = previous->takeController(); dropped && dataSource)
            dataSource->release(std::move(dropped));
        // Comes after takeController: a panel drops its controller on detach, and there would be
        // nothing left to free on the job thread.
        previous->detachDataSource();
    }
    if (IQProcessingFrame *next = frames.value(index); next && dataSource) {
        next->attachDataSource(dataSource);
        next->activate();
    }
    // Set only now, since finishPendingWork and the look-up of the previous panel need the old
    // index; receivers of frameChanged already see the new one.
    current = index;
    emit frameChanged(index);
}

void IQToolsFrame::setDataSource(std::shared_ptr<IQEngineDataSource> source)
{
    // A null source only clears the dock's own pointer; panels are detached in detachAll.
    dataSource = std::move(source);
    if (IQProcessingFrame *panel = frames.value(current); panel && dataSource)
        panel->attachDataSource(dataSource);
}

void IQToolsFrame::detachAll()
{
    for (IQProcessingFrame *panel : std::as_const(frames))
        panel->detachDataSource();
    dataSource.reset();
}

void IQToolsFrame::selectFace(int index)
{
    if (current != IQToolFaceClean && current != IQToolFaceMosaic)
        return;
    if (IQProcessingFrame *panel = frames.value(current)) {
        // Called by name, so the dock needs no common face panel type. Both face panels must offer
        // selectFace(int) to Qt's meta-object system; a missing one shows up only in builds with
        // assertions.
        const bool handled = QMetaObject::invokeMethod(panel, "selectFace", Q_ARG(int, index));
        Q_ASSERT(handled);
        Q_UNUSED(handled);
    }
}

void IQToolsFrame::onDataSourceRunFinished(QImage, int) {}

void IQToolsFrame::onDataSourceRestored() {}
