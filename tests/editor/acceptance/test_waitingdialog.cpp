// The network tools and Filters in the main window: while a run's waiting dialog is open it is the
// active modal widget, and the window's rotate, revert, back-to-browser and tool buttons
// do nothing.
#include "iqaienginecontroller.h"
#include "iqeffectenginecontroller.h"
#include "iqenginedatasource.h"
#include "iqpreviewframe.h"
#include "iqstylizeenginecontroller.h"
#include "mainwindowfixture.h"
#include "pixmaptextbutton.h"
#include "qwaitingdialog.h"
#include "testutil.h"

#include <QRadioButton>
#include <QSemaphore>
#include <QTimer>
#include <QWindow>

#include <atomic>

using namespace mainwindowtest;

namespace {

struct DialogCase
{
    const char *name;
    int tool;
    int mode;
};

void PrintTo(const DialogCase &c, std::ostream *os)
{
    *os << c.name;
}

// A click as the window system delivers it, so that a modal window blocks it (QTest's
// widget overload hands the event to the widget directly).
void userClick(QWidget *widget)
{
    QWindow *window = widget->window()->windowHandle();
    ASSERT_NE(window, nullptr);
    const QPoint at = window->mapFromGlobal(widget->mapToGlobal(widget->rect().center()));
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, at);
}

class WaitingDialog : public MainWindowTest, public ::testing::WithParamInterface<DialogCase>
{};

TEST_P(WaitingDialog, IsModalAndTheWindowsCommandsDoNothing)
{
    const DialogCase c = GetParam();
    openInEditor(QStringLiteral("building.jpg"));
    tools()->toolButton(c.tool)->click();
    ASSERT_EQ(tools()->currentFrame(), c.tool);
    auto *panel = qobject_cast<IQPreviewFrame *>(tools()->frame(c.tool));
    ASSERT_NE(panel, nullptr);
    const auto source = editor()->currentDataSource();
    ASSERT_NE(source, nullptr);

    // The run waits just after it began until the clicks below are done.
    QSemaphore gate;
    std::atomic<bool> hold{true};
    QObject context;
    QObject::connect(
        source.get(), &IQEngineDataSource::runBegan, &context,
        [&] {
            if (hold.exchange(false))
                gate.tryAcquire(1, testutil::waitBound(20000));
        },
        Qt::DirectConnection);

    bool sawDialog = false;
    bool dialogWasModal = false;
    QList<QWidget *> clicked;
    QTimer probe;
    probe.setInterval(2);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<QWaitingDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        probe.stop();
        sawDialog = true;
        dialogWasModal = dialog->isModal();
        for (const char *text : {"Rotate Left", "Rotate Right", "Revert to Original", "Thumbnails"})
            clicked.append(button("editorToolBar", QLatin1String(text)));
        for (int tool = 0; tool < IQToolCount; ++tool) {
            if (tool != c.tool && tools()->toolButton(tool)->isVisible())
                clicked.append(tools()->toolButton(tool));
        }
        for (QWidget *widget : std::as_const(clicked)) {
            if (widget)
                userClick(widget);
        }
        QCoreApplication::processEvents();
        gate.release();
    });
    probe.start();
    QTest::mouseClick(panel->button(c.mode), Qt::LeftButton);
    ASSERT_TRUE(testutil::waitFor([&] { return sawDialog && !QApplication::activeModalWidget(); }, 20000));
    source->waitForDone();
    QCoreApplication::processEvents();

    EXPECT_TRUE(dialogWasModal);
    int otherTools = 0;
    for (int tool = 0; tool < IQToolCount; ++tool)
        otherTools += tool != c.tool && tools()->frame(tool) ? 1 : 0;
    EXPECT_EQ(clicked.size(), 4 + otherTools) << "the four commands and every other tool's button";
    EXPECT_FALSE(clicked.contains(nullptr));
    EXPECT_EQ(page(), int(MainWindow::EditorPage));
    EXPECT_EQ(tools()->currentFrame(), c.tool);
    EXPECT_EQ(editor()->currentDataSource(), source);
    EXPECT_EQ(source->transform().rotation, 0);
    // Revert did not run: the run's result is shown and the document is edited.
    EXPECT_TRUE(editor()->isModified());
    EXPECT_EQ(panel->chosenMode(), c.mode);

    // The same clicks reach the window once the dialog is gone.
    userClick(button("editorToolBar", QStringLiteral("Rotate Right")));
    EXPECT_EQ(source->transform().rotation, 90);
}

INSTANTIATE_TEST_SUITE_P(
    WaitingTools, WaitingDialog,
    ::testing::Values(DialogCase{"AIRetouch", IQToolAIRetouch, IQAIEngineController::ModeLowlight},
                      DialogCase{"Cartoon", IQToolCartoon, IQStylizeEngineController::ModeLifestyle},
                      DialogCase{"StyleTransfer", IQToolStyleTransfer, IQStylizeEngineController::ModeCandy},
                      DialogCase{"Filters", IQToolFilters, IQEffectEngineController::EffectLomo}),
    [](const ::testing::TestParamInfo<DialogCase> &info) { return std::string(info.param.name); });

} // namespace
