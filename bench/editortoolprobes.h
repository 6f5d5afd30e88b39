#pragma once

// The probe and neutral action of every editor tool, through the dock's real controls as
// a user gives them: Exposure +60, Skin Soften 60, Mosaic on the first face, Lomo, Lowlight
// Recovery, Classic, the first style and 16:9; Restore or "Original" to undo them.
#include "iqadjustingframe.h"
#include "iqaienginecontroller.h"
#include "iqcropframe.h"
#include "iqeffectenginecontroller.h"
#include "iqfaceframe.h"
#include "iqfacemaskframe.h"
#include "iqpreviewframe.h"
#include "iqstylizeenginecontroller.h"
#include "iqtoolindex.h"
#include "iqtoolsframe.h"
#include "pixmapbutton.h"
#include "pixmaptextbutton.h"
#include "qsliderwidget.h"
#include "qtoolboxwidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QSpinBox>

#include <functional>
#include <vector>

namespace toolprobes {

// The spin box of the row with key in tool's panel; null while the row is disabled (a
// face tool without a face).
inline QSpinBox *rowSpin(IQToolsFrame &dock, int tool, const char *key)
{
    for (QSliderWidget *row : dock.frame(tool)->findChildren<QSliderWidget *>()) {
        if (row->propertyName == QLatin1String(key) && row->isEnabled())
            return row->findChild<QSpinBox *>(QStringLiteral("valueSpinBox"));
    }
    return nullptr;
}

inline IQFaceMaskFrame *faceMosaic(IQToolsFrame &dock)
{
    return qobject_cast<IQFaceMaskFrame *>(dock.frame(IQToolFaceMosaic));
}

// Whether the panel of a face tool found faces (other tools: true).
inline bool hasFaces(IQToolsFrame &dock, int tool)
{
    if (tool == IQToolFaceClean)
        return rowSpin(dock, IQToolFaceClean, SKINSOFTEN_NAME) != nullptr;
    if (tool == IQToolFaceMosaic)
        return !faceMosaic(dock)->faceMasks().isEmpty();
    return true;
}

// Mosaic on the first face, as the buttons show it after a double click on that face.
inline void mosaicFirstFace(IQToolsFrame &dock)
{
    IQFaceMaskFrame *panel = faceMosaic(dock);
    if (panel->faceMasks().isEmpty())
        return;
    panel->selectFace(0);
    panel->findChild<QCheckBox *>(QStringLiteral("mosaicChck"))->click();
}

inline void clickRestore(IQToolsFrame &dock, int tool, const char *action)
{
    for (QToolBoxWidget *group : dock.frame(tool)->findChildren<QToolBoxWidget *>()) {
        if (group->actionName == QLatin1String(action))
            group->findChild<PixmapButton *>(QStringLiteral("actionButn"))->click();
    }
}

// A press and release on the mode's button; a waiting dialog runs inside the release.
inline void clickMode(IQToolsFrame &dock, int tool, int mode)
{
    auto *panel = qobject_cast<IQPreviewFrame *>(dock.frame(tool));
    QAbstractButton *button = panel->button(mode);
    const QPoint centre = button->rect().center();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(centre), QPointF(button->mapToGlobal(centre)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(centre), QPointF(button->mapToGlobal(centre)),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(button, &press);
    QCoreApplication::sendEvent(button, &release);
}

struct Tool
{
    int index;
    const char *name;
    std::function<void(IQToolsFrame &)> probe;
    std::function<void(IQToolsFrame &)> neutral;
    // Whether the probe runs the tool (Crop's only moves the rectangle).
    bool runs;
};

inline const std::vector<Tool> &tools()
{
    static const std::vector<Tool> list{
        {IQToolAdjust, "Adjust",
         [](IQToolsFrame &d) { rowSpin(d, IQToolAdjust, EXPOSURE_NAME)->setValue(60); },
         [](IQToolsFrame &d) { clickRestore(d, IQToolAdjust, "adjust"); }, true},
        {IQToolAIRetouch, "AIRetouch",
         [](IQToolsFrame &d) { clickMode(d, IQToolAIRetouch, IQAIEngineController::ModeLowlight); },
         [](IQToolsFrame &d) { clickMode(d, IQToolAIRetouch, IQAIEngineController::ModeNone); }, true},
        {IQToolCartoon, "Cartoon",
         [](IQToolsFrame &d) { clickMode(d, IQToolCartoon, IQStylizeEngineController::ModeLifestyle); },
         [](IQToolsFrame &d) { clickMode(d, IQToolCartoon, IQStylizeEngineController::ModeNone); }, true},
        {IQToolStyleTransfer, "StyleTransfer",
         [](IQToolsFrame &d) { clickMode(d, IQToolStyleTransfer, IQStylizeEngineController::ModeCandy); },
         [](IQToolsFrame &d) { clickMode(d, IQToolStyleTransfer, IQStylizeEngineController::ModeNone); },
         true},
        {IQToolCrop, "Crop",
         [](IQToolsFrame &d) {
             d.frame(IQToolCrop)
                 ->findChild<QComboBox *>(QStringLiteral("comboBox"))
                 ->setCurrentIndex(IQCropRatio16x9);
         },
         [](IQToolsFrame &d) { clickRestore(d, IQToolCrop, "crop"); }, false},
        {IQToolFaceClean, "FaceClean",
         [](IQToolsFrame &d) {
             if (QSpinBox *spin = rowSpin(d, IQToolFaceClean, SKINSOFTEN_NAME))
                 spin->setValue(60);
         },
         [](IQToolsFrame &d) { clickRestore(d, IQToolFaceClean, "beauty"); }, true},
        {IQToolFaceMosaic, "FaceMosaic", mosaicFirstFace,
         [](IQToolsFrame &d) { clickRestore(d, IQToolFaceMosaic, "mask"); }, true},
        {IQToolFilters, "Filters",
         [](IQToolsFrame &d) { clickMode(d, IQToolFilters, IQEffectEngineController::EffectLomo); },
         [](IQToolsFrame &d) { clickMode(d, IQToolFilters, IQEffectEngineController::EffectOriginal); },
         true},
    };
    return list;
}

} // namespace toolprobes
