// The Face Clean panel: its rows and group, which drags and clicks start a run and with
// which record, the group's Restore, revert, leaving and coming back, the warning that
// replaces the rows without a face, and the double-clicked face it keeps.
#include "facepanelfixture.h"
#include "baimageviewerwidget.h"
#include "iqbgrdata.h"
#include "iqimageconversion.h"
#include "standinkit.h"

#include <QLabel>
#include <QScopeGuard>
#include <QTranslator>
#include <QVBoxLayout>

#include <functional>

using namespace editortest;

namespace {

// A dark texture that no stand-in detector row responds to.
cv::Mat texture(int width, int height)
{
    // cv::Mat takes rows before columns. The remainders keep blue within 20 to 42, green within 24
    // to 42 and red within 28 to 44, so no pixel comes near a painted face cell's strong colour.
    cv::Mat image(height, width, CV_8UC3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            image.at<cv::Vec3b>(y, x) = cv::Vec3b(uchar(20 + (x * 7 + y * 3) % 23), uchar(24 + (x + y * 5) % 19),
                                                  uchar(28 + (x * 3 + y) % 17));
    }
    return image;
}

QImage toImage(const cv::Mat &bgr)
{
    // The first QImage only borrows the Mat's buffer, using its row step. The conversion to
    // another format allocates new pixels, so the returned image stays valid after the Mat is
    // gone.
    return QImage(bgr.data, bgr.cols, bgr.rows, int(bgr.step), QImage::Format_BGR888)
        .convertToFormat(QImage::Format_ARGB32);
}

// Two faces for the stand-in detector: a red cell of stride 32 and a green one of stride 16.
std::shared_ptr<FaceCountingSource> openTwoFaces()
{
    cv::Mat image = texture(640, 640);
    // The cell is given as row, then column, counted in strides and not in pixels. The second
    // argument picks the stride: 2 for the red cell of 32, 1 for the green cell of 16.
    standin::paintFaceCell(image, 2, 8, 5);
    standin::paintFaceCell(image, 1, 20, 28);
    return openImage<FaceCountingSource>(toImage(image));
}

std::shared_ptr<FaceCountingSource> openPlain()
{
    return openImage<FaceCountingSource>(toImage(texture(640, 640)));
}

FaceFields defaults()
{
    return FaceFields::of(IQFaceParams());
}

// The record after one row took a level with its feature on.
FaceFields with(const std::function<void(IQFaceParams &)> &change)
{
    // The change is applied to a freshly built record, so whatever it leaves alone keeps its
    // default. Comparing with the result therefore also proves that no other row left a value
    // behind.
    IQFaceParams p;
    change(p);
    return FaceFields::of(p);
}

FaceFields softened(int level)
{
    // Level and switch are set together, so softened(0) is a record with softening on at level 0.
    // That is what dragging back to 0 must give.
    return with([level](IQFaceParams &p) {
        p.softenLevel = level;
        p.softenEnable = 1;
    });
}

TEST(FaceCleanPanel, RowsAndGroupFollowTheTable)
{
    // The texts compared below are the English ones, so the translator is installed before the
    // dock builds its panels.
    QTranslator english;
    ASSERT_TRUE(english.load(QStringLiteral(":/qm/language_en")));
    QCoreApplication::installTranslator(&english);
    // A failed ASSERT returns early, and the guard still removes the translator then. It is
    // declared after the translator, so it runs before the translator is destroyed.
    const auto uninstall = qScopeGuard([&] { QCoreApplication::removeTranslator(&english); });
    IQToolsFrame dock;
    auto *panel = qobject_cast<IQFaceFrame *>(dock.frame(IQToolFaceClean));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->objectName(), QLatin1String("IQFaceFrame"));
    EXPECT_EQ(panel->minimumWidth(), 240);
    EXPECT_EQ(panel->maximumWidth(), 240);
    // No picture has been given to this dock, so no face is selected yet.
    EXPECT_EQ(panel->selectedFace(), -1);

    const struct
    {
        const char *widget;
        const char *key;
        const char *text;
    } sliders[] = {
        {"skinSoftenWidget", SKINSOFTEN_NAME, "Skin Soften"},
        {"skinBrightnessWidget", SKINWHITEN_NAME, "Skin Whiten"},
        {"skinShineWidget", SHINE_REMOVAL_NAME, "Shine Removal"},
        {"depouchWidget", DEPOUCH_NAME, "Eye Circles Removal"},
    };
    auto *content = panel->findChild<QWidget *>(QStringLiteral("faceWidget"));
    ASSERT_NE(content, nullptr);
    // The order is read from the layout, not from the child list, because the layout decides what
    // the user sees. Items without a widget, such as spacers, are skipped.
    QStringList order;
    for (int i = 0; i < content->layout()->count(); ++i) {
        if (QWidget *w = content->layout()->itemAt(i)->widget())
            order.append(w->objectName());
    }
    EXPECT_EQ(order, QStringList({"skinSoftenWidget", "skinBrightnessWidget", "skinShineWidget", "depouchWidget",
                                  "blemishWidget"}));
    for (const auto &want : sliders) {
        SCOPED_TRACE(want.widget);
        auto *row = panel->findChild<QSliderWidget *>(QLatin1String(want.widget));
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->propertyName, QLatin1String(want.key));
        EXPECT_EQ(row->findChild<QLabel *>(QStringLiteral("valueDescLabel"))->text(), QLatin1String(want.text));
        auto *slider = row->findChild<QSlider *>(QStringLiteral("valueSlider"));
        EXPECT_EQ(slider->minimum(), 0);
        EXPECT_EQ(slider->maximum(), 100);
        EXPECT_EQ(row->value(), 0);
    }
    auto *blemish = panel->findChild<QOnOffWidget *>(QStringLiteral("blemishWidget"));
    ASSERT_NE(blemish, nullptr);
    EXPECT_EQ(blemish->propertyName, QLatin1String("DEBLEMISH_NAME"));
    EXPECT_EQ(blemish->findChild<QLabel *>(QStringLiteral("descLabel"))->text(), QLatin1String("Blemish Removal"));
    EXPECT_FALSE(blemish->findChild<QCheckBox *>()->isChecked());

    auto *scrollLayout = panel->findChild<QVBoxLayout *>(QStringLiteral("scrollLayout"));
    ASSERT_NE(scrollLayout, nullptr);
    // The panel holds a single group, and its action name "beauty" is what the group's signal
    // carries in the tests that emit it directly.
    ASSERT_EQ(scrollLayout->count(), 1);
    auto *group = qobject_cast<QToolBoxWidget *>(scrollLayout->itemAt(0)->widget());
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->actionName, QLatin1String("beauty"));
    EXPECT_TRUE(group->isAncestorOf(content));
    // The title is looked for among the labels inside the group, so the check does not depend on
    // the title label's object name.
    QStringList labels;
    for (QLabel *label : group->findChildren<QLabel *>())
        labels.append(label->text());
    EXPECT_TRUE(labels.contains(QLatin1String("Face Clean"))) << labels.join(", ").toStdString();
    EXPECT_EQ(panel->findChild<QLabel *>(QStringLiteral("faceLabel"))->text(),
              QLatin1String("Failed to recognize face, It is either obscured or too small."));
    EXPECT_LE(panel->findChild<QLabel *>(QStringLiteral("faceLabel"))->maximumWidth(), 170);
}

// One interaction with real mouse events, the runs it asks for in all, and the record of
// the last one; every run hands one record for both faces to the one controller.
struct RunCase
{
    // Also becomes the test's name through the suite's name generator, so it must be unique and
    // made of letters, digits or underscores.
    const char *name;
    std::function<void(FaceRig &)> act;
    // Counts the runs asked for, not the results delivered; fewer results than runs may arrive.
    size_t runs;
    // A function rather than a stored record, so the expected fields are built when the test runs
    // and not while the static table is being initialised.
    std::function<FaceFields()> last;
};

// GoogleTest finds this by argument lookup and prints the case's name in failure messages instead
// of the raw bytes of the struct.
void PrintTo(const RunCase &c, std::ostream *os)
{
    *os << c.name;
}

class FaceCleanRuns : public ::testing::TestWithParam<RunCase>
{};

// Drags a row's slider through the target values and checks that the handle really got there. An
// ASSERT here leaves only this helper, so the calling test goes on after a failure.
void drag(FaceRig &rig, const char *key, std::vector<int> targets)
{
    const std::vector<int> reached = dragSlider(rig.slider(key), targets);
    // A move that leaves the handle where it was would give no new level, and the run counts in
    // the table would no longer hold.
    for (size_t i = 1; i < reached.size(); ++i)
        ASSERT_NE(reached[i], reached[i - 1]) << "every move must move the handle";
    // An empty target list means press and release without a move, and back() must not be called
    // on an empty vector.
    if (!targets.empty()) {
        ASSERT_EQ(reached.back(), targets.back());
    }
}

// Each drag step gives changing then changed, the release changed once more. A level
// already stored is skipped unless it is 0; 0 always runs, with the feature on.
const RunCase kRuns[] = {
    {"SoftenDraggedTo40", [](FaceRig &r) { drag(r, SKINSOFTEN_NAME, {10, 25, 40}); }, 3, [] { return softened(40); }},
    {"SoftenDraggedTo40AndBackTo0", [](FaceRig &r) { drag(r, SKINSOFTEN_NAME, {20, 40, 0}); }, 2 + 2 + 1,
     [] { return softened(0); }},
    {"SoftenPressedAndReleasedAt0", [](FaceRig &r) { drag(r, SKINSOFTEN_NAME, {}); }, 1,
     [] { return softened(0); }},
    {"WhitenDraggedTo60", [](FaceRig &r) { drag(r, SKINWHITEN_NAME, {30, 60}); }, 2,
     [] {
         // 30 and 60 are both new levels, so each runs once on changing. The changed signal and
         // the release repeat a stored level and are skipped, which leaves 2 runs, the last with
         // 60.
         return with([](IQFaceParams &p) {
             p.whitenLevel = 60;
             p.whitenEnable = 1;
         });
     }},
    {"ShineOutAndBackTo0", [](FaceRig &r) { drag(r, SHINE_REMOVAL_NAME, {50, 0}); }, 1 + 2 + 1,
     [] {
         // 50 runs once. The step to 0 runs on changing and again on changed, and the release runs
         // once more, which makes 4. The feature stays on although the level is 0 again.
         return with([](IQFaceParams &p) {
             p.shineLevel = 0;
             p.shineEnable = 1;
         });
     }},
    {"EyeCirclesDraggedTo70", [](FaceRig &r) { drag(r, DEPOUCH_NAME, {35, 70}); }, 2,
     [] {
         // 35 and 70 run once each, and the release repeats 70 and is skipped. Only the final
         // level is left in the record.
         return with([](IQFaceParams &p) {
             p.eyeBagLevel = 70;
             p.eyeBagEnable = 1;
         });
     }},
    {"SoftenEnteredTwiceThen0",
     [](FaceRig &r) {
         // Entering 40 runs once and the repeated signal with 40 is skipped. Entering 0 runs, and
         // so does the repeated 0, so the total is 1 + 0 + 1 + 1 = 3.
         r.enter(SKINSOFTEN_NAME, 40);
         emit r.row(SKINSOFTEN_NAME)->propertyValueChanged(QLatin1String(SKINSOFTEN_NAME), 40);
         r.enter(SKINSOFTEN_NAME, 0);
         emit r.row(SKINSOFTEN_NAME)->propertyValueChanged(QLatin1String(SKINSOFTEN_NAME), 0);
     },
     3, [] { return softened(0); }},
    {"BlemishOn", [](FaceRig &r) { r.clickBlemish(); }, 1,
     [] { return with([](IQFaceParams &p) { p.blemish = true; }); }},
    {"BlemishOnThenOff",
     [](FaceRig &r) {
         // A switch has no level to compare, and both clicks run. The second click puts the record
         // back to its defaults.
         r.clickBlemish();
         r.clickBlemish();
     },
     2, [] { return defaults(); }},
    {"BeautyAfterAllFiveRows",
     [](FaceRig &r) {
         // Four entered levels, one switch click and one Restore give 6 runs. Restore clears the
         // four slider features but leaves blemish removal on, so the last record differs from the
         // defaults in that field alone.
         r.enter(SKINSOFTEN_NAME, 30);
         r.enter(SKINWHITEN_NAME, 40);
         r.enter(SHINE_REMOVAL_NAME, 50);
         r.enter(DEPOUCH_NAME, 60);
         r.clickBlemish();
         r.clickRestore();
     },
     4 + 1 + 1, [] { return with([](IQFaceParams &p) { p.blemish = true; }); }},
};

TEST_P(FaceCleanRuns, RunsAsTheRulesSay)
{
    // The count is compared right after the interaction, before settling, because runs are counted
    // when they are asked for. Settling is needed only for the results.
    const RunCase &c = GetParam();
    FaceRig rig(openTwoFaces());
    ASSERT_EQ(rig.runs(), 0u) << "attaching starts no run";
    c.act(rig);
    ASSERT_EQ(rig.runs(), c.runs);
    EXPECT_EQ(rig.lastFields(), c.last());
    for (const FaceRunCall &call : rig.source->calls) {
        EXPECT_EQ(call.faces, 2u) << "one record for both faces";
        // Comparing with the first call's controller shows that a whole interaction stays on one
        // controller instead of making a new one for a run.
        EXPECT_EQ(call.controller, rig.source->calls.front().controller);
    }
    rig.settle();
    // How many results arrive depends on timing, so the test accepts any number from one up to the
    // number of runs.
    EXPECT_GE(rig.results.size(), 1u);
    EXPECT_LE(rig.results.size(), rig.runs());
    // The rows show what the last run took.
    const IQFaceParams &last = rig.lastRun().params;
    EXPECT_EQ(rig.row(SKINSOFTEN_NAME)->value(), last.softenLevel);
    EXPECT_EQ(rig.row(SKINWHITEN_NAME)->value(), last.whitenLevel);
    EXPECT_EQ(rig.row(SHINE_REMOVAL_NAME)->value(), last.shineLevel);
    EXPECT_EQ(rig.row(DEPOUCH_NAME)->value(), last.eyeBagLevel);
    EXPECT_EQ(rig.blemishSwitch()->isChecked(), last.blemish);
}

INSTANTIATE_TEST_SUITE_P(Rows, FaceCleanRuns, ::testing::ValuesIn(kRuns),
                         [](const ::testing::TestParamInfo<RunCase> &info) { return info.param.name; });

// The drag to 0 runs with the feature on at 0 twice for its step (changing, changed) and
// once more on the release, all three with the same record.
TEST(FaceCleanPanel, ADragBackTo0RunsTheStepTwiceAndTheReleaseOnce)
{
    FaceRig rig(openTwoFaces());
    drag(rig, SKINSOFTEN_NAME, {40, 0});
    // 40 runs once, the step to 0 twice and the release once. The changed signal for 40 is skipped
    // because that level is already stored.
    ASSERT_EQ(rig.runs(), 4u);
    EXPECT_EQ(FaceFields::of(rig.source->calls[0].params), softened(40));
    for (size_t i = 1; i < 4; ++i)
        EXPECT_EQ(FaceFields::of(rig.source->calls[i].params), softened(0)) << i;
}

TEST(FaceCleanPanel, RevertGivesNewFacesRowsAtZeroTheRevertedHistogramAndNoRun)
{
    FaceRig rig(openTwoFaces());
    rig.enter(SKINSOFTEN_NAME, 70);
    rig.enter(SKINWHITEN_NAME, 70);
    rig.clickBlemish();
    rig.settle();
    const size_t runs = rig.runs();
    // Keeping this pointer holds the old controller alive, so a new one cannot get the same
    // address and the later comparison means something.
    const auto before = rig.lastRun().controller;
    // Moves the selection away from 0, so that finding 0 after the revert proves it was set again
    // and not merely left alone.
    rig.panel->selectFace(1);

    rig.page->restore();
    EXPECT_EQ(rig.runs(), runs) << "a revert starts no run";
    for (const char *key : {SKINSOFTEN_NAME, SKINWHITEN_NAME, SHINE_REMOVAL_NAME, DEPOUCH_NAME})
        EXPECT_EQ(rig.row(key)->value(), 0) << key;
    EXPECT_FALSE(rig.blemishSwitch()->isChecked());
    EXPECT_EQ(rig.panel->selectedFace(), 0);
    // A separate histogram widget fed with the original image supplies the expected bins, so the
    // test needs no fixed numbers.
    QHistogramWidget reverted;
    reverted.setImage(rig.source->original());
    EXPECT_EQ(rig.histogram()->bins(), reverted.bins());

    rig.enter(SHINE_REMOVAL_NAME, 20);
    ASSERT_EQ(rig.runs(), runs + 1);
    EXPECT_NE(rig.lastRun().controller, before) << "a new controller after revert";
    EXPECT_EQ(rig.lastRun().faces, 2u) << "the faces are found again";
    // Only shine removal may be set. A softening or whitening level left from before the revert
    // would show up as a difference here.
    EXPECT_EQ(rig.lastFields(), with([](IQFaceParams &p) {
                  p.shineLevel = 20;
                  p.shineEnable = 1;
              }));
}

TEST(FaceCleanPanel, LeavingKeepsTheResultAndComingBackStartsAtZero)
{
    FaceRig rig(openTwoFaces());
    rig.enter(SKINWHITEN_NAME, 90);
    rig.settle();
    ASSERT_FALSE(rig.results.empty());
    // The last delivered result is kept because the next visit must start from these pixels.
    const QImage result = rig.results.back();
    const auto first = rig.lastRun().controller;

    // Going to another tool detaches the panel, and choosing Face Clean again attaches it afresh.
    // Settling lets a search that is still running finish before the rows are read.
    rig.choose(IQToolAdjust);
    rig.choose(IQToolFaceClean);
    rig.settle();
    EXPECT_EQ(rig.row(SKINWHITEN_NAME)->value(), 0);
    // The working image holds the earlier result, and the histogram counts it.
    QHistogramWidget kept;
    kept.setImage(result);
    EXPECT_EQ(rig.histogram()->bins(), kept.bins());
    // Both images are brought to RGB32 so that a difference in format or alpha does not count as a
    // difference in pixels.
    EXPECT_TRUE(samePixels(rig.page->findChild<BAImageViewerWidget *>()->afterImage().convertToFormat(
                               QImage::Format_RGB32),
                           result.convertToFormat(QImage::Format_RGB32)));

    const size_t runs = rig.runs();
    rig.enter(SKINSOFTEN_NAME, 10);
    ASSERT_EQ(rig.runs(), runs + 1);
    EXPECT_NE(rig.lastRun().controller, first);
    EXPECT_EQ(rig.lastFields(), softened(10)) << "whitening is not carried over";
}

// What a new controller's first run needs is made on the job thread after its search. A
// run asked for the moment the rows show (after a revert, with the faces known) waits for
// that work and gives the pixels of a controller that ran on its own, in the delivered
// result and in the result pane; so does the first run after the panel's first visit.
TEST(FaceCleanPanel, FirstRunsWithWorkMadeAheadGiveTheUnpreparedPixels)
{
    FaceRig rig(openTwoFaces());
    // Repeats the panel's last run on a second controller that had nothing prepared, starting from
    // the given picture, and expects the same pixels. A failed ASSERT leaves only the lambda.
    const auto expectUnprepared = [&](const QImage &before) {
        const auto engine = std::dynamic_pointer_cast<IQFaceEngineController>(rig.lastRun().controller);
        ASSERT_NE(engine, nullptr);
        // The reference gets a pixel buffer of its own. It is handed over as a raw pointer, so it
        // must live until process() has returned.
        auto start = IQBGRData::create(before.width(), before.height());
        copyImageToBGR(before, start.get());
        IQFaceEngineController reference;
        reference.setData(start.get(), QImage());
        // Taking over the finished search makes both controllers work on the same faces without a
        // second detection.
        reference.adoptFaceSearch(engine->faceSearch());
        reference.setFaceParams(engine->faceParams());
        auto expected = IQBGRData::create(before.width(), before.height());
        ASSERT_EQ(reference.process(expected.get(), nullptr), 0);
        const QImage want = borrowedImage(*expected).convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(rig.results.empty());
        // Guards against an empty success: if the run had changed nothing, the comparisons below
        // would pass for an untouched picture too.
        EXPECT_FALSE(samePixels(want, before.convertToFormat(QImage::Format_RGB32))) << "the faces changed";
        EXPECT_TRUE(samePixels(rig.results.back().convertToFormat(QImage::Format_RGB32), want));
        EXPECT_TRUE(samePixels(
            rig.page->findChild<BAImageViewerWidget *>()->afterImage().convertToFormat(QImage::Format_RGB32),
            want));
    };

    // The borrowed image refers to the working pixels, which the run is about to change, so a deep
    // copy is taken first.
    const QImage opened = borrowedImage(*rig.source->working()).copy();
    rig.enter(SKINSOFTEN_NAME, 60);
    rig.settle();
    expectUnprepared(opened);

    rig.page->restore();
    // Checked without settling on purpose. The next run is then asked for while the work made
    // ahead may still be going on, which is the case under test.
    ASSERT_TRUE(rig.row(SKINSOFTEN_NAME)->isEnabled()) << "the faces are known at once";
    rig.enter(SKINWHITEN_NAME, 80);
    rig.settle();
    // The revert brought the opened picture back, so the second run starts from the same pixels as
    // the first and not from the softened result.
    expectUnprepared(opened);
}

TEST(FaceCleanPanel, WithoutAFaceTheWarningReplacesTheRowsAndNothingRuns)
{
    FaceRig rig(openPlain());
    EXPECT_TRUE(rig.child("faceWidget")->isHidden());
    EXPECT_TRUE(rig.child("warningWidget")->isVisible());
    auto *icon = rig.panel->findChild<QLabel *>(QStringLiteral("iconLabel"));
    EXPECT_FALSE(icon->pixmap().isNull()) << "the crying icon";
    EXPECT_EQ(rig.panel->findChild<QLabel *>(QStringLiteral("faceLabel"))->text(),
              QLatin1String("Failed to recognize face, It is either obscured or too small."));
    EXPECT_FALSE(rig.restoreButton()->isEnabled());
    for (const char *key : {SKINSOFTEN_NAME, SKINWHITEN_NAME, SHINE_REMOVAL_NAME, DEPOUCH_NAME})
        EXPECT_FALSE(rig.row(key)->isEnabled()) << key;
    EXPECT_FALSE(rig.blemishRow()->isEnabled());
    EXPECT_EQ(rig.panel->selectedFace(), -1) << "kept when no face is found";

    // Nothing reaches a run: clicks, the rows' own signals and the group's action.
    rig.clickRestore();
    rig.clickBlemish();
    // Emitting the signals directly gets past the disabled widgets, so this tests the panel's own
    // guard. Level 0 is included because it is never skipped as already stored.
    emit rig.row(SKINSOFTEN_NAME)->propertyValueChanging(QLatin1String(SKINSOFTEN_NAME), 30);
    emit rig.row(SKINSOFTEN_NAME)->propertyValueChanged(QLatin1String(SKINSOFTEN_NAME), 0);
    emit rig.blemishRow()->onOffStateChanged(QLatin1String(DEBLEMISH_NAME), 2);
    emit rig.group()->actionTrigged(QStringLiteral("beauty"));
    EXPECT_EQ(rig.runs(), 0u);

    // An image with faces brings the rows back.
    rig.source = openTwoFaces();
    rig.page->setDataSource(rig.source);
    rig.settle();
    EXPECT_FALSE(rig.child("faceWidget")->isHidden());
    EXPECT_TRUE(rig.child("warningWidget")->isHidden());
    EXPECT_TRUE(rig.restoreButton()->isEnabled());
    EXPECT_TRUE(rig.row(SKINSOFTEN_NAME)->isEnabled());
}

// Faces not known yet for the picture (a run has changed it): the attach returns with
// neither rows nor warning, nothing runs, and the search on the job thread brings the
// rows or the warning.
TEST(FaceCleanPanel, RowsOrWarningFollowTheSearch)
{
    for (const bool faces : {true, false}) {
        SCOPED_TRACE(faces ? "two faces" : "no face");
        FaceRig rig(faces ? openTwoFaces() : openPlain());
        // Face Clean is left first so that the run changes the picture while the panel is
        // detached; the faces known for the old pixels then no longer count.
        rig.choose(IQToolAdjust);
        rig.source->run(std::make_shared<IQBaseEngineController>()); // new pixels, the same faces
        rig.settle();
        // Holds the search back until release(), which makes the in-between state last long enough
        // to be checked. It is set up before the tool is chosen, since attaching starts the
        // search.
        SearchGate gate(*rig.source);
        rig.choose(IQToolFaceClean);
        EXPECT_TRUE(rig.child("faceWidget")->isHidden());
        EXPECT_TRUE(rig.child("warningWidget")->isHidden());
        EXPECT_FALSE(rig.row(SKINSOFTEN_NAME)->isEnabled());
        // The count is taken here because the run above may already be in it; only a change from
        // this point matters.
        const size_t runs = rig.runs();
        emit rig.row(SKINSOFTEN_NAME)->propertyValueChanged(QLatin1String(SKINSOFTEN_NAME), 30);
        emit rig.group()->actionTrigged(QStringLiteral("beauty"));
        EXPECT_EQ(rig.runs(), runs);

        gate.release();
        rig.settle();
        EXPECT_EQ(rig.child("faceWidget")->isHidden(), !faces);
        EXPECT_EQ(rig.child("warningWidget")->isHidden(), faces);
        EXPECT_EQ(rig.panel->selectedFace(), faces ? 0 : -1);
        if (!faces) {
            EXPECT_EQ(rig.panel->findChild<QLabel *>(QStringLiteral("faceLabel"))->text(),
                      QLatin1String("Failed to recognize face, It is either obscured or too small."));
            // Without a face there are no rows to use, so the rest applies only to the picture
            // with two faces.
            continue;
        }
        rig.enter(SKINSOFTEN_NAME, 20);
        ASSERT_EQ(rig.runs(), runs + 1);
        EXPECT_EQ(rig.lastRun().faces, 2u);
        EXPECT_EQ(rig.lastFields(), softened(20));
    }
}

TEST(FaceCleanPanel, ADoubleClickedFaceIsStoredAndRunsNothing)
{
    FaceRig rig(openTwoFaces());
    // Attaching to a picture with faces selects the first one, without a click.
    EXPECT_EQ(rig.panel->selectedFace(), 0);
    rig.dock->selectFace(1);
    EXPECT_EQ(rig.panel->selectedFace(), 1);
    rig.dock->selectFace(7);
    // The index is not checked against the two faces found, so code that uses it must do its own
    // range check.
    EXPECT_EQ(rig.panel->selectedFace(), 7) << "stored as given";
    EXPECT_EQ(rig.runs(), 0u);
    rig.choose(IQToolAdjust);
    // Leaving the tool sets the selection to -1, and the dock passes no selection on until Face
    // Clean is current again.
    EXPECT_EQ(rig.panel->selectedFace(), -1);
    rig.dock->selectFace(1);
    EXPECT_EQ(rig.panel->selectedFace(), -1) << "only while Face Clean is current";
}

TEST(FaceCleanPanel, DetachDropsTheConnectionsAndTheRecord)
{
    FaceRig rig(openTwoFaces());
    const char *finished = SIGNAL(runFinished(QImage, int));
    const char *restored = SIGNAL(dataRestored());
    auto receivers = [&](const char *signal) { return rig.source->receiverCount(signal); };
    // These counts are taken with the panel attached and serve as the base for the comparisons
    // after leaving and returning.
    const int finishedAttached = receivers(finished);
    const int restoredAttached = receivers(restored);
    rig.enter(DEPOUCH_NAME, 30);
    rig.choose(IQToolFilters); // the recording panel listens to dataRestored only
    EXPECT_EQ(receivers(finished), finishedAttached) << "the histogram follows the page, not the runs";
    // The count stays equal because one listener leaves as another arrives. Had the face panel
    // kept its connection, it would be one higher.
    EXPECT_EQ(receivers(restored), restoredAttached);
    EXPECT_EQ(rig.row(DEPOUCH_NAME)->value(), 0);

    // Detached, the rows store nothing and run nothing.
    const size_t runs = rig.runs();
    emit rig.row(DEPOUCH_NAME)->propertyValueChanged(QLatin1String(DEPOUCH_NAME), 50);
    EXPECT_EQ(rig.runs(), runs);
    rig.choose(IQToolFaceClean);
    rig.settle();
    // A connection made again on attach without having been dropped on detach would show as a
    // higher count here.
    EXPECT_EQ(receivers(finished), finishedAttached);
    rig.enter(SKINSOFTEN_NAME, 5);
    // Neither the 30 entered before leaving nor the 50 emitted while detached may appear, so the
    // record holds softening alone.
    EXPECT_EQ(rig.lastFields(), softened(5));
}

} // namespace
