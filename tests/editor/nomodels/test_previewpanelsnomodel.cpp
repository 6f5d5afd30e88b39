// The AI Retouch, AI Cartoonization and AI Style Transfer panels where their models are
// missing or damaged (see CMakeLists.txt): every run keeps the image, closes its waiting
// dialog and tells the user that the model is not available.
#include "baimageviewerwidget.h"
#include "iqbgrdata.h"
#include "previewpanelfixture.h"
#include "qtoast.h"
#include "testutil.h"

#include <QLabel>

using namespace editortest;

namespace {

const QString kNotice = QStringLiteral("The model for this tool is not available.");

QStringList toastTexts(QWidget *window)
{
    QStringList texts;
    for (const QToast *toast : window->findChildren<QToast *>()) {
        if (const QLabel *label = toast->findChild<QLabel *>())
            texts.append(label->text());
    }
    return texts;
}

class PreviewPanelWithoutModels : public ::testing::TestWithParam<PanelCase>
{};

TEST_P(PreviewPanelWithoutModels, ModesWithoutAUsableModelKeepTheImageAndSaySo)
{
    const PanelCase &c = GetParam();
    PanelRig rig(c, gradientPicture(120, 84));
    ASSERT_NE(rig.panel, nullptr);
    const QImage original = rig.source->original();

    // Every preview shows the image unchanged.
    const QImage input = rig.previewInput();
    for (const int id : c.ids)
        EXPECT_TRUE(samePixels(rig.preview(id), input)) << "preview of id " << id;

    int notices = 0;
    for (const int id : c.ids) {
        if (id == 0)
            continue;
        SCOPED_TRACE(id);
        const bool modifiedBefore = rig.page->isModified();
        const QList<int> checkedBefore = rig.checkedIds();
        rig.watch->arm();
        const size_t before = rig.watch->results.size();
        ASSERT_TRUE(rig.clickAndWait(id)) << "the waiting dialog stayed open";
        EXPECT_TRUE(rig.watch->sawDialog);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(rig.panel->findChildren<QWaitingDialog *>().isEmpty());

        // The run reports that it applied nothing; the document is as it was, and the
        // button of the mode the shown image has is checked again.
        const RunResult result = rig.watch->results[before];
        EXPECT_NE(result.code, 0);
        EXPECT_TRUE(samePixels(rig.page->viewers()->afterImage(), original));
        EXPECT_TRUE(samePixels(owningImage(rig.source->copyWorking()), original)) << "the run changed the image";
        EXPECT_EQ(toastTexts(&rig.window).count(kNotice), ++notices) << "no notice";
        EXPECT_EQ(rig.page->isModified(), modifiedBefore);
        EXPECT_EQ(rig.checkedIds(), checkedBefore);
    }
    // Original stays checked: clicking it starts no run and says nothing.
    ASSERT_EQ(rig.checkedIds(), QList<int>{0});
    const size_t runs = rig.watch->results.size();
    QTest::mouseClick(rig.button(0), Qt::LeftButton);
    testutil::settle(200);
    EXPECT_EQ(rig.watch->results.size(), runs);
    EXPECT_EQ(toastTexts(&rig.window).count(kNotice), notices);
    EXPECT_FALSE(rig.page->isModified());
}

INSTANTIATE_TEST_SUITE_P(Panels, PreviewPanelWithoutModels, ::testing::ValuesIn(panelCases()), panelCaseName);

} // namespace
