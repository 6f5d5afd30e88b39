// The Adjust panel: its rows and groups, which value changes start a run (real slider
// drags and each signal on its own), the group restores, revert, the image a new
// controller starts from, and the connections it leaves behind.
#include "adjustpanelfixture.h"

#include <QLabel>
#include <QScopeGuard>
#include <QTranslator>
#include <QVBoxLayout>

#include <cmath>

using namespace editortest;

namespace {

// The property table: key, caption, range, default, group action, object name, the field
// a run receives, and whether an unchanged 0 runs again from propertyValueChanged and from
// propertyValueChanging.
struct RowExpectation
{
    const char *key;
    const char *label;
    int minimum;
    int maximum;
    int defaultValue;
    const char *group;
    const char *widget;
    // Reads the row's field from a recorded run. The field may sit in the adjust, dehaze or
    // denoise record; lambdas without captures convert to this plain function pointer, so each
    // table entry can name its own.
    int (*read)(const RunCall &);
    bool zeroAgainOnChanged;
    bool zeroAgainOnChanging;
};

// Three patterns of the two flags occur: true/false (exposure, for one) repeats an unchanged 0
// only on propertyValueChanged, true/true (vibrance) on both signals, and false/false only for
// sharpness. A new slider needs an entry here with its flags, since the tests below loop over this
// table.
const RowExpectation kRows[] = {
    {EXPOSURE_NAME, "Exposure", -100, 100, 0, "adjust", "brightnessWidget",
     [](const RunCall &c) { return int(c.adjust.exposure); }, true, false},
    {CONTRAST_NAME, "Contrast", -100, 100, 0, "adjust", "contrastWidget",
     [](const RunCall &c) { return int(c.adjust.contrast); }, true, false},
    {HIGHLIGHT_NAME, "Highlights", -100, 100, 0, "adjust", "hightlightsWidget",
     [](const RunCall &c) { return int(c.dehaze.highlight); }, true, true},
    {SHADOW_NAME, "Shadows", -100, 100, 0, "adjust", "shadowsWidget",
     [](const RunCall &c) { return int(c.dehaze.shadow); }, true, true},
    {SATURATION_NAME, "Saturation", -100, 100, 0, "adjust", "saturationWidget",
     [](const RunCall &c) { return int(c.adjust.saturation); }, true, false},
    {VIBRANCE_NAME, "Vibrance", -100, 100, 0, "adjust", "vibranceWidget",
     [](const RunCall &c) { return int(c.adjust.vibrance); }, true, true},
    {TEMPERATURE_NAME, "Temperature", 2000, 12000, 5000, "adjust", "temperatureWidget",
     [](const RunCall &c) { return int(c.adjust.temperature); }, true, false},
    {TINT_NAME, "Tint", -150, 150, 10, "adjust", "tintWidget",
     [](const RunCall &c) { return int(c.adjust.tint); }, true, false},
    {SHARPNESS_NAME, "Sharpness", 0, 100, 0, "adjust", "sharpnessWidget",
     [](const RunCall &c) { return int(c.adjust.sharpness); }, false, false},
    {COLOR_FILTER_R_NAME, "Red", 0, 255, 255, "colorFilter", "redWidget",
     [](const RunCall &c) { return int(c.adjust.filterR); }, true, true},
    {COLOR_FILTER_G_NAME, "Green", 0, 255, 255, "colorFilter", "greenWidget",
     [](const RunCall &c) { return int(c.adjust.filterG); }, true, true},
    {COLOR_FILTER_B_NAME, "Blue", 0, 255, 255, "colorFilter", "blueWidget",
     [](const RunCall &c) { return int(c.adjust.filterB); }, true, true},
    {COLOR_FILTER_OPACITY_NAME, "Opacity", 0, 100, 50, "colorFilter", "opacityWidget",
     [](const RunCall &c) { return int(c.adjust.filterOpacity); }, true, true},
    {VIGNETTING_NAME, "Vignetting", 0, 100, 0, "colorFilter", "vignettingWidget",
     [](const RunCall &c) { return int(c.adjust.vignetting); }, true, true},
    {LUMINANCE_NAME, "Luminance", 0, 100, 0, "denoise", "luminanceWidget",
     [](const RunCall &c) { return int(c.denoise.luminance); }, true, true},
    {CHROMINANCE_NAME, "Chrominance", 0, 100, 0, "denoise", "chrominanceWidget",
     [](const RunCall &c) { return int(c.denoise.chrominance); }, true, true},
};

// The source keeps a record of each run in calls, which is what most tests with this small picture
// look at, rather than at pixels.
std::shared_ptr<CountingSource> openPattern()
{
    return openImage<CountingSource>(testutil::patternImage(64, 48));
}

// The path goes along with the decoded picture, so the source is opened as a file from the test
// data and not as a bare image.
std::shared_ptr<CountingSource> openPhoto(const char *name = "fruits.jpg")
{
    const QString path = testutil::dataPath(QLatin1String(name));
    return openImage<CountingSource>(readPicture(path), path);
}

// Mean of each channel and of the luminance over an image.
struct Means
{
    double red = 0;
    double green = 0;
    double blue = 0;
    double luma = 0;
};

// An image without pixels would divide zero by zero and give NaN, so callers first make sure that
// a result has arrived.
Means meansOf(const QImage &image)
{
    // RGB32 gives one QRgb per pixel whatever the input format, which the cast of the scan line
    // below depends on.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    Means m;
    for (int y = 0; y < rgb.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            m.red += qRed(row[x]);
            m.green += qGreen(row[x]);
            m.blue += qBlue(row[x]);
        }
    }
    // The product is formed in double, so a large picture cannot overflow int.
    const double n = double(rgb.width()) * rgb.height();
    m.red /= n;
    m.green /= n;
    m.blue /= n;
    // The weights add up to 1, so a grey image keeps its level: 200 in all three channels gives a
    // luma of 200.
    m.luma = 0.299 * m.red + 0.587 * m.green + 0.114 * m.blue;
    return m;
}

// Left half grey 40, right half grey 200.
class HalvesController : public IQBaseEngineController
{
public:
    // Overwrites the destination without reading it, so the result has known levels whatever
    // picture was opened. The transform is ignored, and 0 reports success.
    int process(IQBGRData *dst, const IQImageTransform *) override
    {
        // Rows are stepped by stride, not by width * 3, because they may be padded. The three
        // bytes of a pixel are equal, so the channel order does not matter. With an odd width the
        // middle column is bright: width 5 gives columns 0 and 1 the value 40 and columns 2 to 4
        // the value 200.
        for (int y = 0; y < dst->height; ++y) {
            uchar *row = dst->data + size_t(y) * dst->stride;
            for (int x = 0; x < dst->width; ++x)
                std::memset(row + x * 3, x < dst->width / 2 ? 40 : 200, 3);
        }
        return 0;
    }
};

// Names come in layout order, separator lines included. Items that hold no widget, such as spacers
// and nested layouts, are skipped. The content must have a layout.
QStringList objectNamesIn(QWidget *content)
{
    QStringList names;
    QLayout *layout = content->layout();
    for (int i = 0; i < layout->count(); ++i) {
        if (QWidget *widget = layout->itemAt(i)->widget())
            names.append(widget->objectName());
    }
    return names;
}

TEST(AdjustPanel, RowsAndGroupsFollowThePropertyTable)
{
    // The captions of the IDS_ keys come from the English catalogue.
    QTranslator english;
    // Installed before the dock is built, so that texts looked up during construction already find
    // the catalogue.
    ASSERT_TRUE(english.load(QStringLiteral(":/qm/language_en")));
    QCoreApplication::installTranslator(&english);
    // The guard also runs when an ASSERT leaves the test early. It is declared after the
    // translator and therefore removes it from the application before it is destroyed.
    const auto uninstall = qScopeGuard([&] { QCoreApplication::removeTranslator(&english); });
    IQToolsFrame dock;
    auto *panel = qobject_cast<IQAdjustingFrame *>(dock.frame(IQToolAdjust));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->objectName(), QLatin1String("IQAdjustingFrame"));
    // Equal minimum and maximum make the width fixed.
    EXPECT_EQ(panel->minimumWidth(), 240);
    EXPECT_EQ(panel->maximumWidth(), 240);
    EXPECT_EQ(dock.currentFrame(), int(IQToolAdjust)) << "Adjust is the first tool with a panel";

    // Groups in order, expanded, with their titles and action names.
    const struct
    {
        const char *action;
        const char *title;
        const char *content;
        QStringList rows;
    } groups[] = {
        {"adjust",
         "Enhancement",
         "retouchWidget",
         {"brightnessWidget", "contrastWidget", "hightlightsWidget", "shadowsWidget", "line_3",
          "saturationWidget", "vibranceWidget", "temperatureWidget", "tintWidget", "line_4",
          "sharpnessWidget"}},
        {"colorFilter",
         "Color Adjustment",
         "colorFilterWidget",
         {"redWidget", "greenWidget", "blueWidget", "opacityWidget", "line_2", "vignettingWidget"}},
        {"denoise", "Noise Reduction", "denoiseWidget", {"luminanceWidget", "chrominanceWidget"}},
    };
    auto *scrollLayout = panel->findChild<QVBoxLayout *>(QStringLiteral("scrollLayout"));
    ASSERT_NE(scrollLayout, nullptr);
    // Exactly three items also means that no spacer follows the groups, so each index up to 2 must
    // be a group.
    ASSERT_EQ(scrollLayout->count(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(groups[i].action);
        auto *group = qobject_cast<QToolBoxWidget *>(scrollLayout->itemAt(i)->widget());
        ASSERT_NE(group, nullptr);
        // This string is what actionTrigged carries for a restore, so it has to match the group
        // column of kRows.
        EXPECT_EQ(group->actionName, QLatin1String(groups[i].action));
        QStringList labels;
        for (QLabel *label : group->findChildren<QLabel *>())
            labels.append(label->text());
        // The search returns the captions of the rows as well as the title, hence a test for
        // containment and not for equality.
        EXPECT_TRUE(labels.contains(QLatin1String(groups[i].title))) << labels.join(", ").toStdString();
        auto *content = panel->findChild<QWidget *>(QLatin1String(groups[i].content));
        ASSERT_NE(content, nullptr);
        // The content was looked up from the whole panel; this ties it to the group at the same
        // position.
        EXPECT_TRUE(group->isAncestorOf(content));
        // isHidden is asked because the dock is never shown: isVisible would be false for an
        // expanded group too.
        EXPECT_FALSE(content->isHidden()) << "groups start expanded";
        EXPECT_EQ(objectNamesIn(content), groups[i].rows);
    }

    for (const RowExpectation &want : kRows) {
        SCOPED_TRACE(want.key);
        auto *row = panel->findChild<QSliderWidget *>(QLatin1String(want.widget));
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->propertyName, QLatin1String(want.key));
        EXPECT_EQ(row->findChild<QLabel *>(QStringLiteral("valueDescLabel"))->text(),
                  QLatin1String(want.label));
        auto *slider = row->findChild<QSlider *>(QStringLiteral("valueSlider"));
        auto *spin = row->findChild<QSpinBox *>(QStringLiteral("valueSpinBox"));
        // Slider and spin box are separate widgets with ranges of their own; if the two differed,
        // one could hold a value that the other cannot show.
        EXPECT_EQ(slider->minimum(), want.minimum);
        EXPECT_EQ(slider->maximum(), want.maximum);
        EXPECT_EQ(spin->minimum(), want.minimum);
        EXPECT_EQ(spin->maximum(), want.maximum);
        EXPECT_EQ(row->value(), want.defaultValue);
        EXPECT_EQ(spin->value(), want.defaultValue);
    }
}

// Each key against the skip rule, one signal at a time: a new value runs and lands in its
// field; an unchanged value runs only when it is 0 and the key applies 0 again for that
// signal.
TEST(AdjustPanel, SkipRuleDecidesWhichValuesRun)
{
    // Signals are emitted on the row directly, so its slider and spin box do not move and add no
    // signals of their own. One rig serves the whole table, so the values of earlier keys stay in
    // the records while later keys run.
    AdjustRig rig(openPattern());
    for (const RowExpectation &want : kRows) {
        SCOPED_TRACE(want.key);
        QSliderWidget *row = rig.row(want.key);
        const QString key = QLatin1String(want.key);
        // Two values a quarter in from either end. Exposure, -100 to 100, gives -50 and 50;
        // temperature, 2000 to 12000, gives 4500 and 9500; red, 0 to 255, gives 63 and 192.
        const int quarter = (want.maximum - want.minimum) / 4;
        const int first = want.minimum + quarter;
        const int second = want.maximum - quarter;
        // The first value must differ from the default or it would not be new, and neither may be
        // 0, or the special rule for 0 would mix with the plain one. A changed range in the table
        // can break this.
        ASSERT_TRUE(first != 0 && second != 0 && first != want.defaultValue);

        size_t runs = rig.runs();
        emit row->propertyValueChanging(key, first);
        ASSERT_EQ(rig.runs(), ++runs) << "new value while dragging";
        EXPECT_EQ(want.read(rig.lastRun()), first);
        // Both signals repeat the value that has just run, so neither may add a run.
        emit row->propertyValueChanging(key, first);
        emit row->propertyValueChanged(key, first);
        EXPECT_EQ(rig.runs(), runs) << "unchanged, not 0";
        emit row->propertyValueChanged(key, second);
        ASSERT_EQ(rig.runs(), ++runs) << "new value on release";
        EXPECT_EQ(want.read(rig.lastRun()), second);

        // For temperature 0 lies below the minimum of 2000. It still reaches the run, because the
        // emitted signal bypasses the limits of the widgets.
        emit row->propertyValueChanged(key, 0);
        ASSERT_EQ(rig.runs(), ++runs) << "0 is new here";
        EXPECT_EQ(want.read(rig.lastRun()), 0);
        emit row->propertyValueChanged(key, 0);
        // The last value is 0 already, so the table decides: exposure gets one more run here,
        // sharpness none.
        EXPECT_EQ(rig.runs(), runs + (want.zeroAgainOnChanged ? 1 : 0)) << "unchanged 0 on release";
        runs = rig.runs();
        emit row->propertyValueChanging(key, 0);
        EXPECT_EQ(rig.runs(), runs + (want.zeroAgainOnChanging ? 1 : 0)) << "unchanged 0 while dragging";
        // The newest run has index runs() - 1, so runs() - 2 is the one before it. Repeating a 0
        // must not alter any field.
        if (rig.runs() > runs) {
            const RunCall &again = rig.lastRun();
            EXPECT_TRUE(sameRecords(again, rig.source->calls[rig.runs() - 2]))
                << "0 again runs the same records";
        }
    }

    // Every field went through its values to 0; the run took all three records, and the
    // fields no row writes kept their defaults.
    const RunCall &last = rig.lastRun();
    // The last run belongs to chrominance, yet it has to show 0 for the fifteen other keys as
    // well: a run carries the values of all rows, not just the one that changed.
    for (const RowExpectation &want : kRows)
        EXPECT_EQ(want.read(last), 0) << want.key;
    const IQAdjustParams defaults;
    EXPECT_EQ(last.adjust.mode, defaults.mode);
    EXPECT_EQ(last.adjust.filterFlag, defaults.filterFlag);
    EXPECT_EQ(last.adjust.blur, 0);
    EXPECT_EQ(last.adjust.reserved, defaults.reserved);
    EXPECT_EQ(last.adjust.gamma, 0);
    EXPECT_EQ(last.dehaze.hazeRadius, 0);
    EXPECT_EQ(last.denoise.detail, 0);
    EXPECT_EQ(last.denoise.reserved, 0);

    // A key outside the table changes nothing and still runs.
    const size_t before = rig.runs();
    emit rig.row(EXPOSURE_NAME)->propertyValueChanged(QStringLiteral("unknown"), 7);
    ASSERT_EQ(rig.runs(), before + 1);
    // The index before - 1 is the run just ahead of the unknown key; the 7 must not have landed in
    // any field.
    EXPECT_TRUE(sameRecords(rig.lastRun(), rig.source->calls[before - 1]));
    // All runs share the one controller made at attach.
    for (const RunCall &call : rig.source->calls)
        EXPECT_EQ(call.controller, rig.source->calls.front().controller);
}

// One drag with the real handle: press, the moves to the targets, release. With no targets it is a
// press and release on the spot.
struct DragCase
{
    const char *name;
    const char *key;
    std::vector<int> targets; // values the handle is moved to, from its default
    // Worked for exposure through 20, 40, 60, 0: the first three run once each on changing, and
    // their changed is an unchanged value. The 0 runs on changing and again on changed, and the
    // release repeats it: 3 + 2 + 1 = 6. Sharpness through 30, 0 stops at 2.
    size_t runs;              // runs asked for by the whole drag, release included
    bool releaseRuns;         // the release ran once more with the same records
};

// Found by GoogleTest through the argument's namespace; without it a failure would print the raw
// bytes of the struct.
void PrintTo(const DragCase &c, std::ostream *os)
{
    *os << c.name;
}

class AdjustDrag : public ::testing::TestWithParam<DragCase>
{};

// Each step that moves the handle gives changing then changed; the release changed once
// more. Exposure, contrast and vibrance apply a released 0 again, sharpness never applies
// an unchanged value again.
const DragCase kDrags[] = {
    {"ExposureOutAndBackToZero", EXPOSURE_NAME, {20, 40, 60, 0}, 3 + 2 + 1, true},
    {"ExposurePressedAndReleasedAtZero", EXPOSURE_NAME, {}, 1, true},
    {"ContrastBackToZero", CONTRAST_NAME, {25, 0}, 1 + 2 + 1, true},
    {"VibranceBackToZero", VIBRANCE_NAME, {30, 0}, 1 + 2 + 1, true},
    {"VibrancePressedAndReleasedAtZero", VIBRANCE_NAME, {}, 1, true},
    {"HighlightsBackToZero", HIGHLIGHT_NAME, {-40, 0}, 1 + 2 + 1, true},
    {"LuminanceBackToZero", LUMINANCE_NAME, {20, 0}, 1 + 2 + 1, true},
    {"SharpnessReleasedWhereDragged", SHARPNESS_NAME, {30, 50}, 2, false},
    {"SharpnessBackToZero", SHARPNESS_NAME, {30, 0}, 2, false},
    {"SharpnessPressedAndReleasedAtZero", SHARPNESS_NAME, {}, 0, false},
    {"TemperatureWarmer", TEMPERATURE_NAME, {6000, 7000, 8000}, 3, false},
    {"TintReleasedWhereDragged", TINT_NAME, {40, 80}, 2, false},
    {"RedReleasedWhereDragged", COLOR_FILTER_R_NAME, {200, 120}, 2, false},
};

TEST_P(AdjustDrag, RunsAsTheSkipRuleSays)
{
    const DragCase &c = GetParam();
    AdjustRig rig(openPattern());
    // Returns the values the handle really took, which the checks below use in place of the
    // targets.
    const std::vector<int> reached = dragSlider(rig.slider(c.key), c.targets);
    // A move that left the value as it was would give no signals, and the expected number of runs
    // would no longer fit.
    for (size_t i = 1; i < reached.size(); ++i)
        ASSERT_NE(reached[i], reached[i - 1]) << "every move must move the handle";
    // Counted before settling: a run is recorded when it is asked for, not when its result
    // arrives.
    EXPECT_EQ(rig.runs(), c.runs);
    rig.settle();
    // Sharpness pressed and released at 0 asks for no run, so there is no last run or result to
    // look at.
    if (c.runs == 0)
        return;
    const RowExpectation *want = nullptr;
    for (const RowExpectation &s : kRows) {
        // Wrapped in QLatin1String to compare the characters; a bare == would compare the two
        // pointers.
        if (QLatin1String(s.key) == QLatin1String(c.key))
            want = &s;
    }
    ASSERT_NE(want, nullptr);
    const int released = reached.empty() ? want->defaultValue : reached.back();
    EXPECT_EQ(want->read(rig.lastRun()), released);
    EXPECT_EQ(rig.row(c.key)->value(), released);
    // A press and release at 0 is a releaseRuns case with a single run, so there is no earlier run
    // to compare with.
    if (c.releaseRuns && rig.runs() >= 2) {
        EXPECT_TRUE(sameRecords(rig.lastRun(), rig.source->calls[rig.runs() - 2]));
    }
    // At most one run waits behind the running one: results never outnumber the runs.
    EXPECT_GE(rig.results.size(), 1u);
    EXPECT_LE(rig.results.size(), rig.runs());
}

// The names become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Rows, AdjustDrag, ::testing::ValuesIn(kDrags),
                         [](const ::testing::TestParamInfo<DragCase> &info) { return info.param.name; });

TEST(AdjustPanel, ValuesStayInsideTheirRanges)
{
    AdjustRig rig(openPattern());
    // The entries go to one rig in this order, so for a key listed twice the second limit is the
    // one that remains.
    const struct
    {
        const char *key;
        int entered;
        int taken;
    } cases[] = {
        {TEMPERATURE_NAME, 20000, 12000}, {TEMPERATURE_NAME, 500, 2000}, {TINT_NAME, 400, 150},
        {TINT_NAME, -400, -150},          {SHARPNESS_NAME, -5, 0},       {COLOR_FILTER_R_NAME, 300, 255},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key);
        rig.enter(c.key, c.entered);
        EXPECT_EQ(rig.row(c.key)->value(), c.taken);
    }
    // One run shows all three because it carries every row's value. Sharpness and red end at their
    // defaults, 0 and 255, so their entries bring no new value.
    EXPECT_EQ(rig.lastRun().adjust.temperature, 2000);
    EXPECT_EQ(rig.lastRun().adjust.tint, -150);
    EXPECT_EQ(rig.lastRun().adjust.filterR, 255);
    // A drag past the ends stops at them.
    dragSlider(rig.slider(TEMPERATURE_NAME), {12000});
    EXPECT_EQ(rig.lastRun().adjust.temperature, 12000);
}

// Compares means over the whole picture with margins, so the test fixes the direction of each
// effect and a least size, not exact pixels.
TEST(AdjustPanel, ExposureBrightensAndTemperatureWarmsAPhoto)
{
    AdjustRig rig(openPhoto());
    const Means original = meansOf(rig.source->original());

    rig.enter(EXPOSURE_NAME, 60);
    // Results arrive after the run was asked for; without this wait the list could still be empty
    // or end in an older image.
    rig.settle();
    ASSERT_FALSE(rig.results.empty());
    const Means brighter = meansOf(rig.results.back());
    EXPECT_GT(brighter.luma, original.luma + 10) << original.luma << " -> " << brighter.luma;
    EXPECT_TRUE(rig.page->isModified());

    // Exposure goes back to 0 first, so that the comparison with the original shows the
    // temperature alone.
    rig.enter(EXPOSURE_NAME, 0);
    rig.enter(TEMPERATURE_NAME, 8000);
    rig.settle();
    const RunCall &last = rig.lastRun();
    EXPECT_EQ(last.adjust.exposure, 0);
    EXPECT_EQ(last.adjust.temperature, 8000);
    const Means warmer = meansOf(rig.results.back());
    EXPECT_LT(warmer.blue, original.blue - 5) << original.blue << " -> " << warmer.blue;
    EXPECT_GT(warmer.red, original.red + 3) << original.red << " -> " << warmer.red;
    // The histogram follows the result.
    QHistogramWidget expected;
    expected.setImage(rig.results.back());
    EXPECT_EQ(rig.histogram()->bins(), expected.bins());
}

struct RestoreCase
{
    const char *action;
    const char *resetGroup; // rows of this group go back to their defaults; null: none
};

TEST(AdjustPanel, EachRestoreRunsOnceWithItsGroupsDefaults)
{
    const struct
    {
        const char *key;
        int value;
    } entries[] = {
        {EXPOSURE_NAME, 30},       {HIGHLIGHT_NAME, 20},
        {SHADOW_NAME, -15},        {TEMPERATURE_NAME, 7000},
        {TINT_NAME, 40},           {SHARPNESS_NAME, 35},
        {COLOR_FILTER_R_NAME, 90}, {COLOR_FILTER_OPACITY_NAME, 80},
        {VIGNETTING_NAME, 30},     {LUMINANCE_NAME, 20},
        {CHROMINANCE_NAME, 10},
    };
    // The last action belongs to no group and must still give one run, with nothing reset.
    const RestoreCase cases[] = {
        {"adjust", "adjust"}, {"colorFilter", "colorFilter"}, {"denoise", "denoise"}, {"other", nullptr}};
    for (const RestoreCase &c : cases) {
        SCOPED_TRACE(c.action);
        AdjustRig rig(openPattern());
        for (const auto &entry : entries)
            rig.enter(entry.key, entry.value);
        // Each entry differs from its row's default and so runs exactly once. This makes sure that
        // the values are in place before the restore.
        ASSERT_EQ(rig.runs(), std::size(entries));
        const size_t before = rig.runs();
        // No group has a button for the unknown action, so the signal is sent by hand from the
        // adjust group. That none of its rows is reset shows that the action's name decides, not
        // the sender.
        if (c.resetGroup)
            QTest::mouseClick(rig.restoreButton(c.action), Qt::LeftButton);
        else
            emit rig.group("adjust")->actionTrigged(QLatin1String(c.action));
        // Restoring the adjust group changes six of the entered rows at once, and these must not
        // each start a run.
        ASSERT_EQ(rig.runs(), before + 1) << "one run for a restore";

        for (const RowExpectation &want : kRows) {
            int entered = want.defaultValue;
            for (const auto &entry : entries) {
                if (QLatin1String(entry.key) == QLatin1String(want.key))
                    entered = entry.value;
            }
            // After the adjust restore, for example, tint goes from 40 back to 10, red stays at
            // the entered 90, and contrast, which was never entered, stays at 0. The loop expects
            // the same of the widget and of the record that ran.
            const bool reset = c.resetGroup && QLatin1String(c.resetGroup) == QLatin1String(want.group);
            const int expected = reset ? want.defaultValue : entered;
            EXPECT_EQ(rig.row(want.key)->value(), expected) << want.key;
            EXPECT_EQ(want.read(rig.lastRun()), expected) << want.key;
        }
        EXPECT_EQ(rig.lastRun().adjust.gamma, 0);
        rig.settle();
    }
}

TEST(AdjustPanel, AttachStartsFromTheEarlierToolsResultAsCroppedAndTurned)
{
    AdjustRig rig(openPhoto());
    const QSize size = rig.source->original().size();
    rig.choose(IQToolFilters);
    // The rig's dock has a RecordingPanel in the place of the Filters tool, which the cast relies
    // on. It stands for any earlier tool whose result Adjust has to pick up.
    static_cast<RecordingPanel *>(rig.dock->frame(IQToolFilters))->run(std::make_shared<HalvesController>());
    rig.settle();
    // Only the bright right half, turned a quarter.
    IQImageTransform transform = rig.source->transform();
    transform.rotation = 90;
    // The split uses the same integer division as HalvesController, so no dark column slips in.
    // With an odd width the crop takes the extra column: width 5 gives x = 2 and a width of 3.
    transform.crop = QRect(size.width() / 2, 0, size.width() - size.width() / 2, size.height());
    rig.source->setTransform(transform);

    // Chosen only after the transform is set, since the panel takes its starting image when it is
    // attached.
    rig.choose(IQToolAdjust);
    const QList<double> bins = rig.histogram()->bins();
    ASSERT_EQ(bins.size(), 256);
    // Each pixel in the crop is grey 200, so the whole histogram stands in one bin.
    EXPECT_EQ(bins[200], 1.0);
    EXPECT_EQ(bins[40], 0.0) << "the dark half lies outside the crop";

    // Drops the result of the earlier tool, so that the count below covers the exposure run alone.
    rig.results.clear();
    rig.enter(EXPOSURE_NAME, 40);
    rig.settle();
    ASSERT_EQ(rig.results.size(), 1u);
    const QImage result = rig.results.back().convertToFormat(QImage::Format_RGB32);
    // The quarter turn swaps the sides: a 640 × 480 picture is cropped to 320 × 480 and comes out
    // as 480 × 320.
    EXPECT_EQ(result.size(), QSize(size.height(), size.width() - size.width() / 2));
    // Brightened grey 200 everywhere: the earlier tool's result, not the photo.
    const QRgb first = result.pixel(0, 0);
    EXPECT_GT(qGray(first), 200);
    // Samples every seventh pixel and compares it with the corner; a difference of 2 levels allows
    // for rounding.
    for (int y = 0; y < result.height(); y += 7) {
        for (int x = 0; x < result.width(); x += 7)
            ASSERT_LE(std::abs(qGray(result.pixel(x, y)) - qGray(first)), 2) << x << "," << y;
    }
}

TEST(AdjustPanel, RevertPutsEveryRowAtItsDefaultAndRunsFromTheOpenedImage)
{
    // The reference: exposure +40 on the photo as opened.
    QImage reference;
    {
        // The block ends this rig before the second one is made, so only the finished image is
        // carried over.
        AdjustRig fresh(openPhoto());
        fresh.enter(EXPOSURE_NAME, 40);
        fresh.settle();
        ASSERT_FALSE(fresh.results.empty());
        reference = fresh.results.back();
    }

    AdjustRig rig(openPhoto());
    rig.choose(IQToolFilters);
    static_cast<RecordingPanel *>(rig.dock->frame(IQToolFilters))->run(std::make_shared<HalvesController>());
    rig.settle();
    rig.choose(IQToolAdjust);
    // Gives each row a value other than its default: red, whose default 255 is its maximum, gets
    // 10, and exposure gets 90. A row that the revert forgot would then show.
    for (const RowExpectation &want : kRows)
        rig.enter(want.key, want.defaultValue == want.maximum ? want.minimum + 10 : want.maximum - 10);
    rig.settle();
    const size_t runs = rig.runs();

    rig.page->restore();
    EXPECT_EQ(rig.runs(), runs) << "a revert starts no run";
    for (const RowExpectation &want : kRows)
        EXPECT_EQ(rig.row(want.key)->value(), want.defaultValue) << want.key;
    QHistogramWidget opened;
    // The bins must come from the picture as opened, not from the halves that the earlier tool
    // left.
    opened.setImage(rig.source->original());
    EXPECT_EQ(rig.histogram()->bins(), opened.bins());

    rig.results.clear();
    rig.enter(EXPOSURE_NAME, 40);
    rig.settle();
    ASSERT_EQ(rig.results.size(), 1u);
    const RunCall &last = rig.lastRun();
    // Index runs - 1 is the last run before the revert. A controller kept from then would still
    // start from the halves image.
    EXPECT_NE(last.controller, rig.source->calls[runs - 1].controller) << "a new controller after revert";
    // Only exposure differs from a default record, so a value left over from any other row makes
    // the comparison fail.
    RunCall defaults;
    defaults.adjust.exposure = 40;
    EXPECT_TRUE(sameRecords(last, defaults));
    EXPECT_TRUE(samePixels(rig.results.back(), reference));
}

TEST(AdjustPanel, DetachRemovesItsConnections)
{
    AdjustRig rig(openPattern());
    const char *finished = SIGNAL(runFinished(QImage, int));
    const char *restored = SIGNAL(dataRestored());
    // Other objects may listen to the source too, so these counts serve as a baseline and only
    // changes against them matter.
    const int finishedAttached = rig.source->receiverCount(finished);
    const int restoredAttached = rig.source->receiverCount(restored);

    rig.choose(IQToolCrop);
    rig.choose(IQToolFilters); // the recording panel listens to dataRestored only
    // The panel never listens to the runs: its histogram follows the page's results.
    EXPECT_EQ(rig.source->receiverCount(finished), finishedAttached);
    // The count is unchanged because the recording panel's connection has replaced that of Adjust;
    // a connection left behind would make it one higher.
    EXPECT_EQ(rig.source->receiverCount(restored), restoredAttached);
    // Two rounds, so that a connection leaked at each attach would add up.
    for (int round = 0; round < 2; ++round) {
        rig.choose(IQToolAdjust);
        EXPECT_EQ(rig.source->receiverCount(finished), finishedAttached);
        EXPECT_EQ(rig.source->receiverCount(restored), restoredAttached);
        rig.choose(IQToolFilters);
    }
    rig.choose(IQToolAdjust);

    // One drag after the reattachments runs as often as on a fresh panel.
    rig.source->calls.clear();
    rig.results.clear();
    dragSlider(rig.slider(EXPOSURE_NAME), {30, 0});
    // One run for 30, two for reaching 0 and one for the release. A doubled connection would hear
    // each repeated 0 twice and raise the count.
    EXPECT_EQ(rig.runs(), 1u + 2u + 1u);
    rig.settle();
    QHistogramWidget expected;
    expected.setImage(rig.results.back());
    EXPECT_EQ(rig.histogram()->bins(), expected.bins());

    // Revert reaches the panel once more and resets it.
    rig.enter(TINT_NAME, 50);
    rig.settle();
    rig.page->restore();
    // The default of tint is 10, so a reset that simply wrote 0 would fail here.
    EXPECT_EQ(rig.row(TINT_NAME)->value(), 10);
}

TEST(AdjustPanel, DetachedPanelStoresValuesAndRunsNothing)
{
    // Stands alone, without dock, page or source, so values and restores have to work with nothing
    // attached.
    IQAdjustingFrame panel;
    auto *exposure = panel.findChild<QSliderWidget *>(QStringLiteral("brightnessWidget"));
    ASSERT_NE(exposure, nullptr);
    exposure->findChild<QSpinBox *>(QStringLiteral("valueSpinBox"))->setValue(50);
    // Sends each group its own restore; the exposure of 50 entered above belongs to the adjust
    // group and is gone by the check after the attach.
    for (QToolBoxWidget *group : panel.findChildren<QToolBoxWidget *>())
        emit group->actionTrigged(group->actionName);

    const auto source = openPattern();
    panel.attachDataSource(source);
    // Attaching by itself asks for no run, and the value entered earlier is not run later either.
    EXPECT_TRUE(source->calls.empty());
    EXPECT_EQ(exposure->value(), 0);
    // The histogram follows the page's shown results, not the runs.
    EXPECT_EQ(source->receiverCount(SIGNAL(runFinished(QImage, int))), 0);
    // Absolute counts are possible here: no page is connected to this source, so the panel is the
    // only listener.
    EXPECT_EQ(source->receiverCount(SIGNAL(dataRestored())), 1);
    // Attaching again without a detach keeps one connection.
    panel.attachDataSource(source);
    EXPECT_EQ(source->receiverCount(SIGNAL(dataRestored())), 1);

    panel.detachDataSource();
    EXPECT_EQ(source->receiverCount(SIGNAL(runFinished(QImage, int))), 0);
    EXPECT_EQ(source->receiverCount(SIGNAL(dataRestored())), 0);
    // The row still accepts a value after the detach, but it must no longer reach the source it
    // was attached to.
    exposure->findChild<QSpinBox *>(QStringLiteral("valueSpinBox"))->setValue(20);
    EXPECT_TRUE(source->calls.empty());
    panel.detachDataSource(); // nothing attached: accepted
}

} // namespace
