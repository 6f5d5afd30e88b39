// Face Mosaic where no face detector can run: neither the network (no model file) nor the
// face kit. The warning says so instead of blaming the photo.
#include "editinggraphicsimageviewer.h"
#include "editorpagefixture.h"
#include "iqfaceenginecontroller.h"
#include "iqfacemaskframe.h"
#include "pixmapbutton.h"
#include "scriptedfacekit.h"

#include <QLabel>
#include <QSignalSpy>

using namespace editortest;

// Script a face kit whose creation fails, open a picture, choose the tool, then read the panel's
// state from its named child widgets. The kit is installed before the rig and so outlives it:
// locals are destroyed in reverse order, and the panel never sees the kit removed.
TEST(FaceMaskFrameWithoutDetector, TheWarningSaysTheModelIsMissing)
{
    auto kit = std::make_shared<ScriptedFaceKit>();
    kit->setCreateStatus(FK_ERR_NO_MODEL);
    ScriptedFaceKit::Installation installed(kit);

    EditorRig rig;
    auto source = openImage(testutil::patternImage(640, 480));
    rig.page->setDataSource(source);
    // The spy is connected before the tool is chosen, so a run begun by the choice itself would be
    // counted too.
    QSignalSpy runs(source.get(), SIGNAL(runBegan()));
    rig.choose(IQToolFaceMosaic);
    auto *panel = static_cast<IQFaceMaskFrame *>(rig.dock->frame(IQToolFaceMosaic));
    // Let background work end first, then deliver the events it posted; the other way round, a
    // late result could still be in the queue during the checks.
    source->waitForDone();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();

    EXPECT_EQ(panel->faceController()->faceDetection(), IQBaseEngineController::FaceDetection::NoDetector);
    EXPECT_TRUE(panel->faceMasks().isEmpty());
    EXPECT_TRUE(panel->findChild<QWidget *>(QStringLiteral("warningWidget"))->isVisible());
    EXPECT_FALSE(panel->findChild<QWidget *>(QStringLiteral("faceMasoicWidget"))->isVisible());
    EXPECT_EQ(panel->findChild<QLabel *>(QStringLiteral("faceLabel"))->text(),
              QStringLiteral("The model for this tool is not available."));
    EXPECT_FALSE(panel->findChild<QLabel *>(QStringLiteral("iconLabel"))->pixmap().isNull());
    EXPECT_FALSE(panel->findChild<PixmapButton *>(QStringLiteral("actionButn"))->isEnabled());
    EXPECT_TRUE(rig.page->resultViewer()->faceItems().isEmpty());
    EXPECT_EQ(runs.count(), 0);
}
