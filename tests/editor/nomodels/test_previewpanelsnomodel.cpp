// The AI Retouch, AI Cartoonization and AI Style Transfer panels where their models are
// missing or damaged (see CMakeLists.txt): every run keeps the image, closes its waiting
// dialog and tells the user that the model is not available.
#include "baimageviewerwidget.h"
#include "previewpanelfixture.h"
#include "qtoast.h"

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
        rig.watch->arm();
        const size_t before = rig.watch->results.size();
        ASSERT_TRUE(rig.clickAndWait(id)) << "the waiting dialog stayed open";
        EXPECT_TRUE(rig.watch->sawDialog);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(rig.panel->findChildren<QWaitingDialog *>().isEmpty());

        const RunResult result = rig.watch->results[before];
        EXPECT_EQ(result.code, 0);
        EXPECT_TRUE(samePixels(result.image, original)) << "the run changed the image";
        EXPECT_TRUE(samePixels(rig.page->viewers()->afterImage(), original));
        EXPECT_EQ(toastTexts(&rig.window).count(kNotice), ++notices) << "no notice";
    }
    // Original runs as ever, without a notice.
    ASSERT_TRUE(rig.clickAndWait(0));
    EXPECT_TRUE(samePixels(rig.watch->results.back().image, original));
    EXPECT_EQ(toastTexts(&rig.window).count(kNotice), notices);
}

INSTANTIATE_TEST_SUITE_P(Panels, PreviewPanelWithoutModels, ::testing::ValuesIn(panelCases()), panelCaseName);

} // namespace
