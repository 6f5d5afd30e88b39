// Every tool after every other one on one photo, through the dock's real buttons and
// controls: A's probe, the switch to B, B's probe and B's neutral action, each compared
// with B's controller run directly on what A left; the neutral action gives A's result
// back exactly, and a face tool changes nothing outside its faces' work areas. One ctest
// case per ordered pair. Face Clean's work areas cover nearly all of the matrix photo, so
// its check runs once more on a photo with the same faces where they cover a quarter.
#include "acceptancefixture.h"
#include "iqadjustingframe.h"
#include "iqaienginecontroller.h"
#include "iqcropframe.h"
#include "iqeffectenginecontroller.h"
#include "iqeffectframe.h"
#include "iqexportdialog.h"
#include "iqfaceframe.h"
#include "iqfacemaskframe.h"
#include "iqpreviewframe.h"
#include "iqstylizeenginecontroller.h"
#include "modalanswerer.h"
#include "pixmapbutton.h"
#include "pixmaptextbutton.h"
#include "qsliderwidget.h"
#include "qtoolboxwidget.h"
#include "settingsfixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QImageReader>
#include <QLineEdit>
#include <QRegion>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace acceptancetest;

namespace {

// What a probe computes, straight from the controller: working is the buffer the panel
// was attached to, mask and transform as the page shows it.
using Expected =
    std::function<QImage(const IQBGRData &working, const QImage &mask, const IQImageTransform &transform)>;
// Where a face tool's engine may write, in the whole image's pixels, for the faces its
// panel's controller holds.
using WorkAreas = std::function<QList<QRect>(const IQBaseEngineController &controller, QSize image)>;

// One tool of the matrix. A new tool joins with one row.
struct ToolRow
{
    const char *name;
    int tool;
    std::function<void(ToolRig &)> probe;
    std::function<void(ToolRig &)> neutral;
    // Null for Crop, which changes no pixel: its probe is checked by its rectangle.
    Expected expected;
    // Face tools: where the probe may change pixels. Null for the other tools.
    WorkAreas workAreas;
    // Face tools: whether the panel, just attached, warns that it found no face (A's look
    // can hide the painted faces from the detector). Null for the other tools.
    std::function<bool(ToolRig &)> warnsOfNoFace = nullptr;
    // Whether this tool's probe hides the painted faces from the stand-in detector.
    bool hidesFaces = false;
};

QSliderWidget *adjustRow(ToolRig &rig, const char *key)
{
    for (QSliderWidget *row : rig.panel(IQToolAdjust)->findChildren<QSliderWidget *>()) {
        if (row->propertyName == QLatin1String(key))
            return row;
    }
    ADD_FAILURE() << "no Adjust row " << key;
    return nullptr;
}

// The Restore button of the group whose action is action, in the panel of tool.
void clickRestore(ToolRig &rig, int tool, const char *action)
{
    for (QToolBoxWidget *group : rig.panel(tool)->findChildren<QToolBoxWidget *>()) {
        if (group->actionName == QLatin1String(action)) {
            auto *button = group->findChild<PixmapButton *>(QStringLiteral("actionButn"));
            ASSERT_NE(button, nullptr);
            button->click();
            rig.settle();
            return;
        }
    }
    ADD_FAILURE() << "no group " << action;
}

void clickMode(ToolRig &rig, int tool, int mode)
{
    auto *panel = qobject_cast<IQPreviewFrame *>(rig.panel(tool));
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(panel->button(mode), nullptr);
    QTest::mouseClick(panel->button(mode), Qt::LeftButton);
    rig.settle();
    EXPECT_EQ(panel->chosenMode(), mode);
}

QImage shownFrom(const IQBGRData &result, const QImage &mask, const IQImageTransform &transform)
{
    return displayView(result, mask, transform).copy();
}

QImage adjustExpected(const IQBGRData &working, const QImage &mask, const IQImageTransform &transform)
{
    return shownFrom(*exposureRun(working, mask, &transform, 60), mask, transform);
}

template <class Controller> Expected networkExpected(int mode)
{
    return [mode](const IQBGRData &working, const QImage &mask, const IQImageTransform &transform) {
        Controller controller;
        controller.setData(&working, mask);
        controller.setMode(mode);
        const auto result = working.clone();
        EXPECT_EQ(controller.process(result.get(), &transform), 0);
        return shownFrom(*result, mask, transform);
    };
}

QImage faceCleanExpected(const IQBGRData &working, const QImage &mask, const IQImageTransform &transform)
{
    return shownFrom(*softenRun(working, mask, &transform, 60), mask, transform);
}

// Face Mosaic's first strength.
QImage faceMosaicExpected(const IQBGRData &working, const QImage &mask, const IQImageTransform &transform)
{
    return shownFrom(*mosaicRun(working, mask, &transform, 0), mask, transform);
}

QImage lomoExpected(const IQBGRData &working, const QImage &mask, const IQImageTransform &transform)
{
    IQEffectEngineController controller;
    controller.setData(&working, mask);
    controller.detectFacesInCrop(transform);
    IQEffectParams params;
    params.effect = IQEffectEngineController::EffectLomo;
    controller.setEffect(params);
    const auto result = working.clone();
    EXPECT_EQ(controller.process(result.get(), &transform), 0);
    return shownFrom(*result, mask, transform);
}

// Whether the face panel of tool, just attached, shows its no-face warning.
std::function<bool(ToolRig &)> warnsOfNoFace(int tool)
{
    return [tool](ToolRig &rig) {
        auto *warning = rig.panel(tool)->findChild<QWidget *>(QStringLiteral("warningWidget"));
        EXPECT_NE(warning, nullptr);
        return warning && warning->isVisible();
    };
}

// Face Clean retouches the first 32 faces; Face Mosaic hides whichever the panel chose.
QList<QRect> beautyWorkAreas(const IQBaseEngineController &controller, QSize image)
{
    QList<QRect> areas;
    for (const auto &face : controller.faces()) {
        if (areas.size() < IQFaceEngineController::kMaxBeautyFaces)
            areas.append(beautyWorkArea(face->rect, image));
    }
    return areas;
}

QList<QRect> mosaicWorkAreas(const IQBaseEngineController &controller, QSize image)
{
    QList<QRect> areas;
    for (const auto &face : controller.faces())
        areas.append(mosaicWorkArea(face->box, image));
    return areas;
}

// The rows, in the dock's order.
const std::vector<ToolRow> &toolRows()
{
    static const std::vector<ToolRow> rows{
        {"Adjust", IQToolAdjust,
         [](ToolRig &rig) {
             // A finished entry in the row's spin box: one run.
             adjustRow(rig, EXPOSURE_NAME)
                 ->findChild<QSpinBox *>(QStringLiteral("valueSpinBox"))
                 ->setValue(60);
             rig.settle();
         },
         [](ToolRig &rig) { clickRestore(rig, IQToolAdjust, "adjust"); }, adjustExpected, nullptr},
        {"FaceClean", IQToolFaceClean,
         [](ToolRig &rig) {
             for (QSliderWidget *row : rig.panel(IQToolFaceClean)->findChildren<QSliderWidget *>()) {
                 if (row->propertyName == QLatin1String(SKINSOFTEN_NAME))
                     row->findChild<QSpinBox *>(QStringLiteral("valueSpinBox"))->setValue(60);
             }
             rig.settle();
         },
         [](ToolRig &rig) { clickRestore(rig, IQToolFaceClean, "beauty"); }, faceCleanExpected,
         beautyWorkAreas, warnsOfNoFace(IQToolFaceClean)},
        {"FaceMosaic", IQToolFaceMosaic,
         [](ToolRig &rig) {
             auto *mosaic = rig.panel(IQToolFaceMosaic)->findChild<QCheckBox *>(QStringLiteral("mosaicChck"));
             // On the indicator: a stretched check box takes clicks on its indicator and text only.
             QTest::mouseClick(mosaic, Qt::LeftButton, Qt::NoModifier, QPoint(6, mosaic->height() / 2));
             rig.settle();
         },
         [](ToolRig &rig) { clickRestore(rig, IQToolFaceMosaic, "mask"); }, faceMosaicExpected,
         mosaicWorkAreas, warnsOfNoFace(IQToolFaceMosaic)},
        {"Filters", IQToolFilters,
         [](ToolRig &rig) { clickMode(rig, IQToolFilters, IQEffectEngineController::EffectLomo); },
         [](ToolRig &rig) { clickMode(rig, IQToolFilters, IQEffectEngineController::EffectOriginal); },
         lomoExpected, nullptr, nullptr, true},
        {"AIRetouch", IQToolAIRetouch,
         [](ToolRig &rig) { clickMode(rig, IQToolAIRetouch, IQAIEngineController::ModeLowlight); },
         [](ToolRig &rig) { clickMode(rig, IQToolAIRetouch, IQAIEngineController::ModeNone); },
         networkExpected<IQAIEngineController>(IQAIEngineController::ModeLowlight), nullptr, nullptr, true},
        {"Cartoon", IQToolCartoon,
         [](ToolRig &rig) { clickMode(rig, IQToolCartoon, IQStylizeEngineController::ModeLifestyle); },
         [](ToolRig &rig) { clickMode(rig, IQToolCartoon, IQStylizeEngineController::ModeNone); },
         networkExpected<IQStylizeEngineController>(IQStylizeEngineController::ModeLifestyle), nullptr,
         nullptr, true},
        {"StyleTransfer", IQToolStyleTransfer,
         [](ToolRig &rig) { clickMode(rig, IQToolStyleTransfer, IQStylizeEngineController::ModeCandy); },
         [](ToolRig &rig) { clickMode(rig, IQToolStyleTransfer, IQStylizeEngineController::ModeNone); },
         networkExpected<IQStylizeEngineController>(IQStylizeEngineController::ModeCandy), nullptr, nullptr,
         true},
        {"Crop", IQToolCrop,
         [](ToolRig &rig) {
             rig.panel(IQToolCrop)
                 ->findChild<QComboBox *>(QStringLiteral("comboBox"))
                 ->setCurrentIndex(IQCropRatio16x9);
             rig.settle();
         },
         [](ToolRig &rig) { clickRestore(rig, IQToolCrop, "crop"); }, nullptr, nullptr},
    };
    return rows;
}

const ToolRow &row(int tool)
{
    for (const ToolRow &r : toolRows()) {
        if (r.tool == tool)
            return r;
    }
    static const ToolRow none{};
    ADD_FAILURE() << "no row for tool " << tool;
    return none;
}

enum class Variant
{
    Pair,        // A's probe, B's probe, B's neutral action
    AlphaPair,   // the same on a picture with transparency
    CropBetween, // A's probe, Crop untouched, A again
    WidePhoto    // A's probe and neutral action on the wide photo
};

// The matrix photo's faces on a photo 6.4 times as wide: their work areas cover less than
// a quarter of it.
constexpr int kWidePhotoWidth = 8192;

struct MatrixCase
{
    int a;
    int b;
    Variant variant;
};

std::string caseName(const ::testing::TestParamInfo<MatrixCase> &info)
{
    const MatrixCase &c = info.param;
    std::string name = std::string(row(c.a).name) + "_then_" + row(c.b).name;
    if (c.variant == Variant::AlphaPair)
        name += "_Alpha";
    if (c.variant == Variant::CropBetween)
        name = std::string(row(c.a).name) + "_Crop_" + row(c.a).name;
    if (c.variant == Variant::WidePhoto)
        name = std::string(row(c.a).name) + "_WidePhoto";
    return name;
}

void PrintTo(const MatrixCase &c, std::ostream *os)
{
    *os << row(c.a).name << " → " << row(c.b).name;
}

std::vector<MatrixCase> matrixCases()
{
    std::vector<MatrixCase> cases;
    for (const ToolRow &a : toolRows()) {
        for (const ToolRow &b : toolRows()) {
            if (a.tool != b.tool)
                cases.push_back({a.tool, b.tool, Variant::Pair});
        }
    }
    cases.push_back({IQToolAdjust, IQToolAIRetouch, Variant::AlphaPair});
    for (const ToolRow &a : toolRows()) {
        if (a.tool != IQToolCrop)
            cases.push_back({a.tool, IQToolCrop, Variant::CropBetween});
    }
    return cases;
}

// The pixels of an image of size inside at least one of areas.
qint64 coveredPixels(const QList<QRect> &areas, QSize size)
{
    QRegion region;
    for (const QRect &area : areas)
        region += area & QRect(QPoint(0, 0), size);
    qint64 covered = 0;
    for (const QRect &part : region)
        covered += qint64(part.width()) * part.height();
    return covered;
}

// The rectangle the 16:9 entry gives on a whole image of size.
QRect sixteenByNine(QSize size)
{
    return IQCropFrame::fittedToRatio(QRect(QPoint(0, 0), size), 16, 9, size);
}

class ToolMatrix : public testutil::SettingsTest, public ::testing::WithParamInterface<MatrixCase>
{
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        outDir = homeDir() + QStringLiteral("/out");
        ASSERT_TRUE(QDir().mkpath(outDir));
        IQSettings::instance()->setLastSaveDir(outDir);
        rig = std::make_unique<ToolRig>();
        const Variant variant = GetParam().variant;
        picture = variant == Variant::AlphaPair   ? matrixPhotoWithAlpha()
                  : variant == Variant::WidePhoto ? matrixPhoto(kWidePhotoWidth)
                                                  : matrixPhoto();
        rig->open(openImage(picture, QStringLiteral("matrix.png")));
    }

    void TearDown() override
    {
        rig.reset();
        SettingsTest::TearDown();
    }

    // Save As to PNG under name; the file holds the result pane pixel for pixel.
    void expectSaveAsWritesThePane(const QString &name)
    {
        testutil::ModalAnswerer answerer([name](QWidget *dialog) {
            ASSERT_NE(qobject_cast<IQExportDialog *>(dialog), nullptr);
            dialog->findChild<QComboBox *>(QStringLiteral("formatComboBox"))
                ->setCurrentText(QStringLiteral("PNG"));
            dialog->findChild<QLineEdit *>(QStringLiteral("nameEdit"))->setText(name);
            dialog->findChild<QPushButton *>(QStringLiteral("convertButton"))->click();
        });
        ASSERT_EQ(rig->page->saveAs(), 1);
        QImageReader reader(outDir + QLatin1Char('/') + name + QStringLiteral(".png"));
        const QImage written = reader.read();
        ASSERT_FALSE(written.isNull()) << reader.errorString().toStdString();
        EXPECT_TRUE(sameShown(written, rig->shown(), name + QStringLiteral("_saved")));
    }

    // Transparent exactly where the opened picture is, after the page's crop and turn.
    void expectAlphaKept(const char *step)
    {
        if (GetParam().variant != Variant::AlphaPair)
            return;
        SCOPED_TRACE(step);
        const QImage shown = rig->shown().convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(shown.size(), picture.size());
        int differing = 0;
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x)
                differing += (qAlpha(shown.pixel(x, y)) == 0) != (qAlpha(picture.pixel(x, y)) == 0);
        }
        EXPECT_EQ(differing, 0);
    }

    // Runs tool's probe from the page's present image and checks it against the
    // controller run on the buffer the panel was attached to (attached, when the image
    // has changed since).
    void probeAndCheck(const ToolRow &tool, const QString &label, const IQBGRData *attached = nullptr)
    {
        const auto present = source()->copyWorking();
        const IQBGRData *working = attached ? attached : present.get();
        const QImage mask = source()->mask();
        const QImage before = rig->shown();
        tool.probe(*rig);
        EXPECT_TRUE(rig->page->isModified());
        const IQImageTransform transform = source()->transform();
        if (tool.workAreas) {
            const auto controller = controllerOf(rig->panel(tool.tool));
            ASSERT_NE(controller, nullptr);
            const QSize size(working->width, working->height);
            const QList<QRect> areas = tool.workAreas(*controller, size);
            EXPECT_FALSE(areas.isEmpty());
            if (GetParam().variant == Variant::WidePhoto) {
                EXPECT_EQ(controller->faces().size(), 2u);
                for (const auto &face : controller->faces())
                    EXPECT_EQ(face->rect.size(), QSize(217, 217));
                EXPECT_LE(4 * coveredPixels(areas, size), qint64(size.width()) * size.height())
                    << "the work areas cover more than a quarter of the photo";
            }
            EXPECT_EQ(differenceOutside(*source()->copyWorking(), *working, areas), "")
                << label.toStdString() << ": a pixel outside the faces' work areas changed";
        }
        if (tool.expected) {
            EXPECT_TRUE(sameShown(rig->shown(), tool.expected(*working, mask, transform), label));
        } else {
            // Crop: the overlay holds 16:9 over the untouched, uncut picture.
            const QRect rect = sixteenByNine(before.size());
            EXPECT_EQ(rig->page->resultViewer()->cropRect(), rect);
            EXPECT_EQ(transform.crop, rect);
            EXPECT_TRUE(sameShown(rig->shown(), before, label));
            EXPECT_TRUE(sameShown(shownFrom(*working, mask, transform), before.copy(rect), label + "_cut"));
        }
    }

    // Switches to tool and checks that the previous panel's controller goes once the
    // queue has drained.
    void switchTo(int tool)
    {
        const std::weak_ptr<IQBaseEngineController> previous = controllerOf(rig->current());
        // Crop reads the image in place and holds no controller.
        EXPECT_EQ(previous.expired(), rig->dock->currentFrame() == IQToolCrop);
        rig->choose(tool);
        rig->settle();
        ASSERT_EQ(rig->dock->currentFrame(), tool);
        EXPECT_TRUE(previous.expired()) << "the previous panel's controller is still held";
    }

    std::shared_ptr<IQEngineDataSource> source() const { return rig->source; }

    std::unique_ptr<ToolRig> rig;
    QImage picture;
    QString outDir;
};

TEST_P(ToolMatrix, EachToolStartsFromThePreviousToolsResult)
{
    const MatrixCase c = GetParam();
    const ToolRow &a = row(c.a);
    const ToolRow &b = row(c.b);
    if (c.a != IQToolAdjust)
        rig->choose(c.a);
    ASSERT_EQ(rig->dock->currentFrame(), c.a);
    rig->settle();

    const QImage opened = rig->shown();
    probeAndCheck(a, QStringLiteral("%1_probe").arg(QLatin1String(a.name)));
    expectAlphaKept("A's probe");
    const QImage resultA = rig->shown();

    if (c.variant == Variant::WidePhoto) {
        a.neutral(*rig);
        EXPECT_TRUE(sameShown(rig->shown(), opened, QStringLiteral("A_neutral")));
        EXPECT_EQ(differenceOutside(*source()->copyWorking(), *source()->originalBgr(), {}), "")
            << "the neutral action's buffer";
        return;
    }

    switchTo(c.b);
    // Leaving Crop cuts the shown image to the crop.
    const QImage shownA = rig->shown();
    if (c.a == IQToolCrop && c.b != IQToolCrop) {
        EXPECT_TRUE(
            sameShown(shownA, resultA.copy(sixteenByNine(resultA.size())), QStringLiteral("crop_left")));
    }
    const auto workingA = source()->copyWorking();

    if (c.variant == Variant::CropBetween) {
        // Crop touched nothing; back in A, its controller starts from A's first result.
        switchTo(c.a);
        EXPECT_TRUE(sameShown(rig->shown(), resultA, QStringLiteral("back_in_A")));
        a.neutral(*rig);
        EXPECT_TRUE(sameShown(rig->shown(), resultA, QStringLiteral("A_neutral_on_revisit")));
        probeAndCheck(a, QStringLiteral("A_probe_on_revisit"), workingA.get());
        return;
    }

    if (b.warnsOfNoFace) {
        EXPECT_EQ(b.warnsOfNoFace(*rig), a.hidesFaces) << "the face panel's warning";
    }
    if (b.warnsOfNoFace && a.hidesFaces) {
        // A hid the faces: B says so and its probe runs nothing.
        RecordProperty("faces_hidden", "yes");
        QSignalSpy processed(rig->page, &IQEditingFrame::imageProcessed);
        QSignalSpy began(source().get(), &IQEngineDataSource::runBegan);
        b.probe(*rig);
        EXPECT_EQ(began.count(), 0);
        EXPECT_EQ(processed.count(), 0);
        EXPECT_TRUE(sameShown(rig->shown(), shownA, QStringLiteral("warned")));
        return;
    }

    probeAndCheck(b, QStringLiteral("%1_after_%2").arg(QLatin1String(b.name), QLatin1String(a.name)));
    expectAlphaKept("B's probe");
    expectSaveAsWritesThePane(QStringLiteral("after_b"));

    b.neutral(*rig);
    EXPECT_TRUE(rig->page->isModified());
    EXPECT_TRUE(sameShown(rig->shown(), shownA, QStringLiteral("%1_neutral").arg(QLatin1String(b.name))));
    EXPECT_EQ(differenceOutside(*source()->copyWorking(), *workingA, {}), "")
        << "the neutral action's buffer";
    if (c.b == IQToolCrop) {
        EXPECT_EQ(source()->transform().crop, QRect(QPoint(0, 0), picture.size()));
    }
    expectAlphaKept("B's neutral action");
}

INSTANTIATE_TEST_SUITE_P(AllTools, ToolMatrix, ::testing::ValuesIn(matrixCases()), caseName);
// Only Face Clean's work areas cover most of the matrix photo.
INSTANTIATE_TEST_SUITE_P(WidePhoto, ToolMatrix,
                         ::testing::Values(MatrixCase{IQToolFaceClean, IQToolFaceClean, Variant::WidePhoto}),
                         caseName);

// The matrix's face rows mean something only when the stand-in detector finds the two
// painted cells and nothing else.
TEST(MatrixPhoto, TheDetectorFindsExactlyThePaintedFaces)
{
    for (const QImage &image : {matrixPhoto(), matrixPhotoWithAlpha()}) {
        const QImage bgr = image.convertToFormat(QImage::Format_BGR888);
        auto buffer = IQBGRData::create(bgr.width(), bgr.height());
        for (int y = 0; y < bgr.height(); ++y)
            std::memcpy(buffer->data + y * buffer->stride, bgr.constScanLine(y), size_t(bgr.width()) * 3);
        IQFaceEngineController controller;
        controller.setData(buffer.get(), QImage());
        controller.detectFaces();
        ASSERT_EQ(controller.faces().size(), 2u);
        // Cells (row 5, column 4) and (row 12, column 14) of 64 × 32 pixels.
        const QRect cells[] = {QRect(256, 160, 64, 32), QRect(896, 384, 64, 32)};
        for (const QRect &cell : cells) {
            int inside = 0;
            for (const auto &face : controller.faces())
                inside += face->box.contains(cell.center()) ? 1 : 0;
            EXPECT_EQ(inside, 1) << "no face around the cell at " << cell.x() << ", " << cell.y();
        }
    }
}

} // namespace
