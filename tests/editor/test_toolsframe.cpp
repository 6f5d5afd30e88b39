// The tool dock: its buttons, the order in which it binds panels, and face selection.
#include "editorpagefixture.h"
#include "iqadjustingframe.h"
#include "iqaiframe.h"
#include "iqcartoonframe.h"
#include "iqcropframe.h"
#include "iqeffectframe.h"
#include "iqfaceframe.h"
#include "iqfacemaskframe.h"
#include "iqstyleframe.h"

#include <QRadioButton>
#include <QSignalSpy>
#include <QStackedLayout>

using namespace editortest;

namespace {

// Tool numbers run from 0 to IQToolCount - 1 without gaps, so they double as indices. As the
// default for Docked this has every panel recorded.
QList<int> allTools()
{
    QList<int> tools;
    for (int i = 0; i < IQToolCount; ++i)
        tools.append(i);
    return tools;
}

// A dock whose panels write what happens to them into one log, as "attach 3" or "detach 0". The
// dock's frameChanged signal goes into the same list, so a test can compare the order of panel
// calls and signal in one step.
struct Docked
{
    explicit Docked(QList<int> recorded = allTools()) : dock(recordingFactory(&log, recorded))
    {
        // The lambda holds this object's address, so a Docked must stay where it was built. The
        // connection ends with the dock.
        QObject::connect(&dock, &IQToolsFrame::frameChanged,
                         [this](int index) { log.append(QStringLiteral("frameChanged %1").arg(index)); });
    }

    // Must stay declared before the dock: members are built in this order and destroyed in
    // reverse, so the log exists whenever a panel can write to it.
    QStringList log;
    IQToolsFrame dock;
};

TEST(ToolsFrame, ButtonsCarryTheirIconsAndTooltips)
{
    const struct
    {
        int tool;
        const char *name;
        const char *icon;
        const char *tooltip;
    } rows[] = {
        {IQToolAdjust, "adjustingRadio", "adjust", "Adjust"},
        {IQToolFaceClean, "faceRadio", "face", "Face Clean"},
        {IQToolFaceMosaic, "faceMaskRadio", "mosaic", "Face Mosaic"},
        {IQToolFilters, "filterRadio", "filters", "Filters"},
        {IQToolStyleTransfer, "stylizationRadio", "style", "AI Style Transfer"},
        {IQToolCrop, "cropRadio", "crop", "Crop"},
        {IQToolAIRetouch, "aiRetouchRadio", "ai", "AI Retouch"},
        {IQToolCartoon, "cartoonRadio", "cartoon", "AI Cartoonization"},
    };
    Docked docked;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        QRadioButton *button = docked.dock.toolButton(row.tool);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->objectName(), QLatin1String(row.name));
        EXPECT_EQ(button->toolTip(), QLatin1String(row.tooltip));
        EXPECT_TRUE(button->text().isEmpty());
        const QString sheet = button->styleSheet();
        const QString checked = QStringLiteral(":/cg/icon/%1_H.png").arg(QLatin1String(row.icon));
        const QString unchecked = QStringLiteral(":/cg/icon/%1_N.png").arg(QLatin1String(row.icon));
        // The highlighted icon serves three states: checked, checked under the mouse and unchecked
        // under the mouse. The normal icon serves the plain unchecked state alone.
        EXPECT_EQ(sheet.count(checked), 3);
        EXPECT_EQ(sheet.count(unchecked), 1);
        EXPECT_TRUE(sheet.contains(QLatin1String("width:24px;height:24px")));
        for (const QString &path : {checked, unchecked}) {
            const QImage icon(path);
            // An icon missing from the resources loads as a null image of size 0 x 0, so this also
            // checks that the file is there.
            EXPECT_EQ(icon.size(), QSize(24, 24)) << path.toStdString();
        }
    }
    // One sheet is compared in full to fix the exact rules and their order; the loop above checks
    // the other buttons by counting.
    EXPECT_EQ(docked.dock.toolButton(IQToolAdjust)->styleSheet(),
              QLatin1String("QRadioButton::indicator {width:24px;height:24px;border-radius:0px}"
                            "QRadioButton::indicator:checked {image: url(:/cg/icon/adjust_H.png);}"
                            "QRadioButton::indicator:checked:hover {image: url(:/cg/icon/adjust_H.png);}"
                            "QRadioButton::indicator:unchecked:hover {image: url(:/cg/icon/adjust_H.png);}"
                            "QRadioButton::indicator:unchecked {image: url(:/cg/icon/adjust_N.png);}"));
    // Top to bottom: Adjust, AI Retouch, Face Clean, Face Mosaic, Filters, AI Cartoonization,
    // AI Style Transfer, Crop.
    docked.dock.resize(300, 700);
    // Showing the dock makes its layout place the buttons; before that their y() values mean
    // nothing.
    docked.dock.show();
    const int order[] = {IQToolAdjust,  IQToolAIRetouch, IQToolFaceClean,     IQToolFaceMosaic,
                         IQToolFilters, IQToolCartoon,   IQToolStyleTransfer, IQToolCrop};
    // Each button is compared with the one above it, starting at 1 so that i - 1 is valid. The
    // number printed on failure is the lower button of the pair.
    for (int i = 1; i < 8; ++i)
        EXPECT_LT(docked.dock.toolButton(order[i - 1])->y(), docked.dock.toolButton(order[i])->y()) << i;
}

TEST(ToolsFrame, OnlyToolsWithAPanelAreOffered)
{
    IQToolsFrame dock;
    // isVisible() is false for children of a window that is not shown, so without this the offered
    // buttons would look hidden.
    dock.show();
    // Every tool of the dock has a panel.
    const struct
    {
        int tool;
        const char *name;
        bool offered;
    } tools[] = {
        {IQToolAdjust, "Adjust", true},
        {IQToolFaceClean, "Face Clean", true},
        {IQToolFaceMosaic, "Face Mosaic", true},
        {IQToolFilters, "Filters", true},
        {IQToolStyleTransfer, "AI Style Transfer", true},
        {IQToolCrop, "Crop", true},
        {IQToolAIRetouch, "AI Retouch", true},
        {IQToolCartoon, "AI Cartoonization", true},
    };
    for (const auto &t : tools) {
        SCOPED_TRACE(t.name);
        EXPECT_EQ(dock.frame(t.tool) != nullptr, t.offered);
        EXPECT_EQ(dock.toolButton(t.tool)->isVisible(), t.offered);
    }
    // qobject_cast gives null both for a missing panel and for one of another class, so each line
    // checks that the right panel sits under the tool's number.
    EXPECT_NE(qobject_cast<IQAdjustingFrame *>(dock.frame(IQToolAdjust)), nullptr);
    EXPECT_NE(qobject_cast<IQFaceFrame *>(dock.frame(IQToolFaceClean)), nullptr);
    EXPECT_NE(qobject_cast<IQFaceMaskFrame *>(dock.frame(IQToolFaceMosaic)), nullptr);
    EXPECT_NE(qobject_cast<IQStyleFrame *>(dock.frame(IQToolStyleTransfer)), nullptr);
    EXPECT_NE(qobject_cast<IQAIFrame *>(dock.frame(IQToolAIRetouch)), nullptr);
    EXPECT_NE(qobject_cast<IQCartoonFrame *>(dock.frame(IQToolCartoon)), nullptr);
    EXPECT_NE(qobject_cast<IQEffectFrame *>(dock.frame(IQToolFilters)), nullptr);
    ASSERT_NE(qobject_cast<IQCropFrame *>(dock.frame(IQToolCrop)), nullptr);
    EXPECT_EQ(dock.frame(IQToolCrop)->toolsFrame, &dock);
    // Adjust starts current and checked.
    EXPECT_EQ(dock.currentFrame(), int(IQToolAdjust));
    EXPECT_TRUE(dock.toolButton(dock.currentFrame())->isChecked());
    // One page per tool, which lets a tool number select its page.
    EXPECT_EQ(dock.findChild<QStackedLayout *>()->count(), int(IQToolCount));
}

TEST(ToolsFrame, AdjustStartsCurrentAndIsAttachedByTheFirstImage)
{
    Docked docked;
    EXPECT_EQ(docked.dock.currentFrame(), int(IQToolAdjust));
    EXPECT_TRUE(docked.dock.toolButton(IQToolAdjust)->isChecked());
    EXPECT_TRUE(docked.log.isEmpty()) << "construction attaches nothing";

    const auto source = openImage(testutil::patternImage(64, 48));
    docked.dock.setDataSource(source);
    // Only attach is logged: the panel was current from the start, and activate belongs to
    // switching tools.
    EXPECT_EQ(docked.log, QStringList{QStringLiteral("attach 0")});
    // The cast holds because Docked has every tool recorded by default.
    EXPECT_EQ(static_cast<RecordingPanel *>(docked.dock.frame(IQToolAdjust))->source(), source);
}

TEST(ToolsFrame, SwitchingDetachesThenAttachesAndActivatesThenReports)
{
    Docked docked;
    const auto source = openImage(testutil::patternImage(64, 48));
    docked.dock.setDataSource(source);
    docked.log.clear();

    // A click on the checked radio button changes nothing, so the panel must not be detached and
    // attached again.
    docked.dock.toolButton(IQToolAdjust)->click(); // already checked
    EXPECT_TRUE(docked.log.isEmpty());

    // The old panel lets go before the new one gets the image, so the two are not bound at once.
    // frameChanged comes last, when listeners already find the new panel attached and active.
    docked.dock.toolButton(IQToolFilters)->click();
    EXPECT_EQ(docked.log, (QStringList{QStringLiteral("detach 0"), QStringLiteral("attach 3"),
                                       QStringLiteral("activate 3"), QStringLiteral("frameChanged 3")}));
    EXPECT_EQ(docked.dock.currentFrame(), int(IQToolFilters));
    EXPECT_EQ(static_cast<RecordingPanel *>(docked.dock.frame(IQToolAdjust))->source(), nullptr);
    EXPECT_EQ(static_cast<RecordingPanel *>(docked.dock.frame(IQToolFilters))->source(), source);
    EXPECT_FALSE(docked.dock.toolButton(IQToolAdjust)->isChecked());

    // A new image goes to the current panel without a detach first.
    docked.log.clear();
    const auto next = openImage(testutil::patternImage(32, 32));
    docked.dock.setDataSource(next);
    EXPECT_EQ(docked.log, QStringList{QStringLiteral("attach 3")});
}

TEST(ToolsFrame, SwitchingWithoutAnImageAttachesNothing)
{
    Docked docked;
    docked.dock.toolButton(IQToolCartoon)->click();
    // The old panel is detached even though it held nothing. With no image there is neither attach
    // nor activate for panel 7, but the switch is still reported.
    EXPECT_EQ(docked.log, (QStringList{QStringLiteral("detach 0"), QStringLiteral("frameChanged 7")}));
    EXPECT_EQ(docked.dock.currentFrame(), int(IQToolCartoon));
}

TEST(ToolsFrame, DetachAllReleasesTheImageAndKeepsTheTool)
{
    Docked docked;
    const auto source = openImage(testutil::patternImage(64, 48));
    docked.dock.setDataSource(source);
    docked.dock.toolButton(IQToolAIRetouch)->click();
    docked.log.clear();

    docked.dock.detachAll();
    QStringList expected;
    // All panels are told, in tool order, including those that never had the image.
    for (int tool = 0; tool < IQToolCount; ++tool)
        expected.append(QStringLiteral("detach %1").arg(tool));
    EXPECT_EQ(docked.log, expected);
    EXPECT_EQ(docked.dock.currentFrame(), int(IQToolAIRetouch));
    // The test's own pointer is the last one left, so neither the dock nor a panel still keeps the
    // image alive.
    EXPECT_EQ(source.use_count(), 1);

    docked.log.clear();
    docked.dock.setDataSource(source);
    // The image goes to tool 6, AI Retouch, which stayed current, and not back to Adjust.
    EXPECT_EQ(docked.log, QStringList{QStringLiteral("attach 6")});
}

TEST(ToolsFrame, AFaceGoesOnlyToTheCurrentFacePanel)
{
    const struct
    {
        int tool;
        // The line expected in the log as tool and face, so "face 1:4" is face 4 reaching tool 1.
        // Null means that no panel hears of the face.
        const char *logged;
    } rows[] = {
        {IQToolAdjust, nullptr},  {IQToolFaceClean, "face 1:4"}, {IQToolFaceMosaic, "face 2:4"},
        {IQToolFilters, nullptr}, {IQToolCrop, nullptr},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.tool);
        // A new dock for each row, so every row starts from Adjust. No image is set, so the face
        // is passed on without one.
        Docked docked;
        docked.dock.toolButton(row.tool)->click();
        // Drops the lines of the switch itself, leaving what selectFace causes.
        docked.log.clear();
        docked.dock.selectFace(4);
        EXPECT_EQ(docked.log, row.logged ? QStringList{QLatin1String(row.logged)} : QStringList());
    }
}

} // namespace
