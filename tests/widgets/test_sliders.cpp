/*
 * Drives the slider widgets with synthetic mouse, key and wheel input and checks the values they
 * end on and the signals they send. The row tests share a fixture that shows one row at a known
 * width, then attaches a log, so that set-up reports are not recorded; they run plain and under
 * the theme. The double slider tests check the conversion between values and integer positions,
 * first through setters and then through the mouse. Clicks are aimed with the handle rectangle
 * asked from the style, because a press on the handle starts a drag while one beside it jumps. The
 * last test puts the controls in a scroll area and checks that the wheel moves the panel and
 * leaves their values alone.
 */
#include "qcontinuesslider.h"
#include "qdoubleslider.h"
#include "qnomousewheelspinbox.h"
#include "qsliderwidget.h"
#include "testutil.h"
#include "widgettest.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

using namespace widgettest;

namespace {

// Gives an empty string when the resource cannot be opened; SetUp asserts on that, so a themed run
// cannot pass unthemed.
QString themeSheet()
{
    QFile file(QStringLiteral(":/qss/psblack.css"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// Asks the style where the handle is drawn, in the slider's own coordinates.
// QSlider::initStyleOption is protected, so the option is filled here from the public getters.
QRect handleRect(QSlider *slider)
{
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.subControls = QStyle::SC_None;
    option.activeSubControls = QStyle::SC_None;
    option.orientation = slider->orientation();
    option.maximum = slider->maximum();
    option.minimum = slider->minimum();
    option.tickPosition = slider->tickPosition();
    option.tickInterval = slider->tickInterval();
    option.upsideDown = slider->invertedAppearance();
    option.direction = slider->layoutDirection();
    // The style places the handle by sliderPosition, which can differ from the value while a
    // slider without tracking is dragged.
    option.sliderPosition = slider->sliderPosition();
    option.sliderValue = slider->value();
    option.singleStep = slider->singleStep();
    option.pageStep = slider->pageStep();
    // The slider is passed along so that style sheet rules that apply to it can set the handle's
    // size.
    return slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider);
}

// Records the signals of a slider row and of its slider as text, in two lists.
// (valueChanging is emitted from sliderMoved, so it stands for both.)
struct RowLog
{
    QStringList slider;
    QStringList row;

    // The lambdas hold this log's address, so it must neither move nor die while the widget can
    // still emit. The widget is the context object, so the connections end with it.
    void attach(QSliderWidget *widget, QContinuesSlider *valueSlider)
    {
        QObject::connect(valueSlider, &QContinuesSlider::valueChanging, widget,
                         [this](int v) { slider << QStringLiteral("valueChanging(%1)").arg(v); });
        QObject::connect(valueSlider, &QSlider::valueChanged, widget,
                         [this](int v) { slider << QStringLiteral("valueChanged(%1)").arg(v); });
        QObject::connect(
            widget, &QSliderWidget::propertyValueChanging, widget,
            [this](const QString &k, int v) { row << QStringLiteral("changing(%1,%2)").arg(k).arg(v); });
        QObject::connect(
            widget, &QSliderWidget::propertyValueChanged, widget,
            [this](const QString &k, int v) { row << QStringLiteral("changed(%1,%2)").arg(k).arg(v); });
    }
    void clear()
    {
        slider.clear();
        row.clear();
    }
};

// A slider row as a panel sets it up, shown 200 pixels wide; optionally under the theme.
class SliderRowTest : public ::testing::TestWithParam<bool>
{
protected:
    // A failed assertion here makes gtest skip the test body, so the tests can use the pointers
    // unchecked.
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        if (GetParam()) {
            const QString sheet = themeSheet();
            ASSERT_FALSE(sheet.isEmpty());
            // Set on the window, the sheet also reaches the row and its children.
            window->setStyleSheet(sheet);
        }
        auto *layout = new QVBoxLayout(window.get());
        row = new QSliderWidget;
        // The window's layout makes the row a child of the window, which then owns it; the raw
        // pointers below are valid as long as the window.
        layout->addWidget(row);
        row->setDescription(QStringLiteral("Contrast"));
        row->setRange(0, 100);
        row->propertyName = QStringLiteral("CONTRAST_NAME");
        row->setValue(20);
        // The children are looked up by object name, so renaming them in the form makes the
        // assertion below fail.
        slider = row->findChild<QContinuesSlider *>(QStringLiteral("valueSlider"));
        spin = row->findChild<QNoMouseWheelSpinbox *>(QStringLiteral("valueSpinBox"));
        ASSERT_TRUE(slider && spin);
        window->resize(260, 80);
        ASSERT_TRUE(showAndWait(window.get()));
        // The mouse tests compute values from x on a slider 200 pixels wide. The events are
        // processed so that the new width is in effect before a test starts.
        slider->setFixedWidth(200);
        QApplication::processEvents();
        // Attached last, so the log starts empty, with the row at 20 in the range 0 to 100.
        log.attach(row, slider);
    }

    RowLog log; // outlives the window, whose teardown may still emit
    std::unique_ptr<QWidget> window;
    QSliderWidget *row = nullptr;
    QContinuesSlider *slider = nullptr;
    QNoMouseWheelSpinbox *spin = nullptr;
};

// Each move must give one changing and one changed report, and the release repeats the last value
// as changed. Four moves and a release thus leave nine entries in each list.
TEST_P(SliderRowTest, DragReportsEachStepThenTheReleaseOnce)
{
    const QRect handle = handleRect(slider);
    QPointF pos = handle.center();
    press(slider, pos);
    EXPECT_TRUE(slider->isSliderDown());
    EXPECT_TRUE(log.row.isEmpty());

    QStringList expectedSlider;
    QStringList expectedRow;
    int last = slider->value();
    for (int step = 0; step < 4; ++step) {
        // Far enough to change the value: 17 of 200 pixels is more than 8 of the 100 steps.
        pos.rx() += 17;
        move(slider, pos);
        // The expected number is read back from the slider, because the value under the mouse
        // depends on the handle width, which differs between styles.
        const int v = slider->sliderPosition();
        ASSERT_NE(v, last) << "each step must move the handle";
        last = v;
        expectedSlider << QStringLiteral("valueChanging(%1)").arg(v)
                       << QStringLiteral("valueChanged(%1)").arg(v);
        expectedRow << QStringLiteral("changing(CONTRAST_NAME,%1)").arg(v)
                    << QStringLiteral("changed(CONTRAST_NAME,%1)").arg(v);
        EXPECT_EQ(spin->value(), v);
    }
    release(slider, pos);
    expectedSlider << QStringLiteral("valueChanged(%1)").arg(last);
    expectedRow << QStringLiteral("changed(CONTRAST_NAME,%1)").arg(last);
    EXPECT_EQ(log.slider, expectedSlider);
    EXPECT_EQ(log.row, expectedRow);
    EXPECT_EQ(row->value(), last);
}

// Without a move the value stays 20, yet the release must still report it, so a listener waiting
// for the end of a drag gets its signal.
TEST_P(SliderRowTest, PressAndReleaseOnTheHandleReportsTheUnchangedValue)
{
    const QPointF centre = handleRect(slider).center();
    press(slider, centre);
    release(slider, centre);
    EXPECT_EQ(log.slider, QStringList{QStringLiteral("valueChanged(20)")});
    EXPECT_EQ(log.row, QStringList{QStringLiteral("changed(CONTRAST_NAME,20)")});
}

// One click: the range and value before it, where it lands, and the value it must give.
struct JumpCase
{
    int min, max, start;
    double x; // click position; must lie beside the handle
    int expected;
};

TEST_P(SliderRowTest, ClickBesideTheHandleJumpsAndReportsOnce)
{
    // The expected value is the minimum plus x / 200 of the span, with the fraction dropped. In
    // the range -100 to 100, x = 50 gives -100 + 0.25 * 200 = -50; in 0 to 100, x = 199.5 gives
    // 99.75, so 99, and x = 150.25 gives 75.125, so 75.
    const JumpCase cases[] = {
        {0, 100, 20, 100.0, 50}, {0, 100, 100, 0.0, 0},   {-100, 100, 100, 50.0, -50},
        {0, 100, 0, 199.5, 99},  {0, 100, 0, 150.25, 75},
    };
    for (const JumpCase &c : cases) {
        SCOPED_TRACE(QStringLiteral("range %1..%2 from %3, x %4")
                         .arg(c.min)
                         .arg(c.max)
                         .arg(c.start)
                         .arg(c.x)
                         .toStdString());
        row->setRange(c.min, c.max);
        row->setValue(c.start);
        QApplication::processEvents();
        const QPointF pos(c.x, slider->height() / 2.0);
        // On the handle the press would start a drag instead of a jump, and the case would test
        // something else.
        ASSERT_FALSE(handleRect(slider).contains(pos.toPoint()));
        // Drops the entries of the previous case, so that the lists compared below hold this click
        // alone.
        log.clear();
        press(slider, pos);
        EXPECT_FALSE(slider->isSliderDown()) << "a jump does not start a drag";
        release(slider, pos);
        EXPECT_EQ(slider->value(), c.expected);
        EXPECT_EQ(spin->value(), c.expected);
        EXPECT_EQ(log.slider, QStringList{QStringLiteral("valueChanged(%1)").arg(c.expected)});
        EXPECT_EQ(log.row, QStringList{QStringLiteral("changed(CONTRAST_NAME,%1)").arg(c.expected)});
    }
}

TEST_P(SliderRowTest, ClickBesideTheHandleOnTheCurrentValueStillReportsOnce)
{
    // With eleven values on 200 pixels each value spans 20 pixels, wider than the handle.
    row->setRange(0, 10);
    // Value 5 covers x from 100 up to 120, and its handle is centred near 100, so the right part
    // of that span is free to click.
    row->setValue(5);
    QApplication::processEvents();
    const QRect handle = handleRect(slider);
    const QPointF pos(handle.right() + 2.5, slider->height() / 2.0);
    // Guards the geometry: the click must miss the handle and still map to 5. A handle ending at x
    // = 107 puts the click at 109.5, and 109.5 / 200 * 10 = 5.475 gives 5. A much wider handle
    // would push it to 6.
    ASSERT_EQ(int(pos.x() / slider->width() * 10), 5) << "handle " << handle.x() << "+" << handle.width();
    press(slider, pos);
    release(slider, pos);
    EXPECT_EQ(log.slider, QStringList{QStringLiteral("valueChanged(5)")});
    EXPECT_EQ(log.row, QStringList{QStringLiteral("changed(CONTRAST_NAME,5)")});
}

// Typing alone must report nothing; Enter or the loss of focus commits the number, moves the
// slider without a slider signal and sends one changed report from the row.
TEST_P(SliderRowTest, TypedNumberIsTakenWhenEditingFinishes)
{
    struct Finish
    {
        const char *name;
        void (*finish)(QNoMouseWheelSpinbox *, QWidget *);
    };
    // Lambdas without captures convert to plain function pointers, so spin box and focus target
    // come in as arguments.
    const Finish finishes[] = {
        {"Enter", [](QNoMouseWheelSpinbox *s, QWidget *) { QTest::keyClick(s, Qt::Key_Return); }},
        {"leaving the field", [](QNoMouseWheelSpinbox *, QWidget *other) { other->setFocus(); }},
    };
    // Gives the focus somewhere to go when the spin box is left.
    auto *other = new QLineEdit(window.get());
    window->layout()->addWidget(other);
    other->show();
    window->activateWindow();
    // Keyboard focus is only given inside an active window, so hasFocus below depends on this
    // wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), testutil::waitBound(5000)));
    int typed = 35;
    for (const Finish &f : finishes) {
        SCOPED_TRACE(f.name);
        spin->setFocus();
        ASSERT_TRUE(spin->hasFocus());
        // The typed digits replace the selected text; otherwise they would be added to the number
        // already there.
        spin->selectAll();
        log.clear();
        QTest::keyClicks(spin, QString::number(typed));
        EXPECT_TRUE(log.slider.isEmpty());
        EXPECT_TRUE(log.row.isEmpty()) << "nothing is reported while typing";
        f.finish(spin, other);
        EXPECT_EQ(slider->value(), typed);
        EXPECT_TRUE(log.slider.isEmpty()) << "the slider follows silently";
        EXPECT_EQ(log.row, QStringList{QStringLiteral("changed(CONTRAST_NAME,%1)").arg(typed)});
        // The next case types 36 after 35, so that its commit is a real change and not a repeat of
        // the current value.
        ++typed;
    }
}

// From 20 the keys give 21, 20 and 19. Each is reported by the row at once, while the slider
// follows without a signal of its own.
TEST_P(SliderRowTest, ArrowKeysStepTheSpinBoxAndReportEachStep)
{
    spin->setFocus();
    QTest::keyClick(spin, Qt::Key_Up);
    QTest::keyClick(spin, Qt::Key_Down);
    QTest::keyClick(spin, Qt::Key_Down);
    EXPECT_TRUE(log.slider.isEmpty());
    EXPECT_EQ(log.row, (QStringList{QStringLiteral("changed(CONTRAST_NAME,21)"),
                                    QStringLiteral("changed(CONTRAST_NAME,20)"),
                                    QStringLiteral("changed(CONTRAST_NAME,19)")}));
    EXPECT_EQ(slider->value(), 19);
}

TEST_P(SliderRowTest, ValuesSetFromCodeReportNothingAndLeaveEveryChildUnblocked)
{
    spin->blockSignals(true); // blocked before: unblocked afterwards all the same
    row->setValue(60);
    // The value 60 no longer fits, so row, spin box and slider must all drop to 50, still without
    // a report.
    row->setRange(0, 50);
    EXPECT_EQ(row->value(), 50);
    EXPECT_EQ(spin->value(), 50);
    EXPECT_EQ(spin->maximum(), 50);
    EXPECT_EQ(slider->maximum(), 50);
    EXPECT_TRUE(log.slider.isEmpty());
    EXPECT_TRUE(log.row.isEmpty());
    EXPECT_FALSE(row->signalsBlocked());
    // The search is recursive, so it also covers the line edit inside the spin box.
    for (QWidget *child : row->findChildren<QWidget *>())
        EXPECT_FALSE(child->signalsBlocked()) << child->metaObject()->className();
}

TEST_P(SliderRowTest, RowLayoutFollowsTheForm)
{
    auto *label = row->findChild<QLabel *>(QStringLiteral("valueDescLabel"));
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), QStringLiteral("Contrast"));
    EXPECT_EQ(label->alignment(), Qt::AlignRight | Qt::AlignVCenter);
    EXPECT_EQ(spin->buttonSymbols(), QAbstractSpinBox::NoButtons);
    EXPECT_FALSE(spin->keyboardTracking());
    EXPECT_EQ(slider->singleStep(), 0);
    // With both steps at zero, step and page actions cannot move the slider.
    EXPECT_EQ(slider->pageStep(), 0);
    EXPECT_EQ(slider->focusPolicy(), Qt::NoFocus);
    // The drag test needs tracking, as it expects valueChanged with each move and not only at the
    // release.
    EXPECT_TRUE(slider->hasTracking());
    EXPECT_EQ(slider->orientation(), Qt::Horizontal);
    // The spin box sits right of the caption, the slider below both.
    EXPECT_LT(label->geometry().right(), spin->geometry().left());
    EXPECT_GT(slider->geometry().top(), spin->geometry().top());
}

// Runs each SliderRowTest twice, with GetParam() false as Plain and true as Themed.
INSTANTIATE_TEST_SUITE_P(Styles, SliderRowTest, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "Themed" : "Plain"; });

// The second argument of setValue asks for silence. Without it each call reports, even one that
// changes nothing, so 30 appears twice and the silent 40 not at all.
TEST(ContinuesSlider, SetValueEmitsAsAskedAndRestoresTheBlockState)
{
    QContinuesSlider slider;
    slider.setRange(0, 100);
    QList<int> seen;
    QObject::connect(&slider, &QSlider::valueChanged, [&](int v) { seen << v; });

    slider.setValue(30);
    slider.setValue(30); // unchanged: reported again
    slider.setValue(40, true);
    EXPECT_EQ(seen, (QList<int>{30, 30}));
    EXPECT_EQ(slider.value(), 40);
    EXPECT_FALSE(slider.signalsBlocked());

    // The caller's own block wins over a request to report: 50 is stored but not seen, and the
    // block is still there afterwards. The double slider's silent call, tested below, ends
    // unblocked instead.
    slider.blockSignals(true);
    slider.setValue(50, false);
    EXPECT_TRUE(slider.signalsBlocked()) << "a blocked slider stays blocked";
    slider.blockSignals(false);
    EXPECT_EQ(seen, (QList<int>{30, 30}));
    EXPECT_EQ(slider.value(), 50);
}

// Double slider cases: positions are 1/10000 of the value.
struct DoubleLog
{
    // These hold the double signals, while positions holds the integer signal of the base class.
    // Both signals are named valueChanged, so attach picks them with qOverload.
    QList<double> changed;
    QList<double> changing;
    QList<int> positions;
    void attach(QDoubleSlider *slider)
    {
        QObject::connect(slider, qOverload<double>(&QDoubleSlider::valueChanged),
                         [this](double v) { changed << v; });
        QObject::connect(slider, &QDoubleSlider::valueChanging, [this](double v) { changing << v; });
        QObject::connect(slider, qOverload<int>(&QAbstractSlider::valueChanged),
                         [this](int p) { positions << p; });
    }
};

// A change of position is relayed as a double, here 2 / 10000 = 0.0002, and setValue then reports
// its argument, 0.0003. The second call leaves position 2 as it is, so nothing is relayed and one
// report remains.
TEST(DoubleSlider, SetValueTruncatesThePositionAndReportsTheValueAsPassed)
{
    QDoubleSlider slider;
    slider.setRange(0.0, 1.0);
    DoubleLog log;
    log.attach(&slider);

    slider.setValue(0.0003, false);
    EXPECT_EQ(slider.value(), 2); // 0.0003 × 10000 is 2.9999999999999996
    ASSERT_EQ(log.changed.size(), 2);
    EXPECT_DOUBLE_EQ(log.changed[0], 0.0002); // through the relay
    EXPECT_DOUBLE_EQ(log.changed[1], 0.0003); // as passed

    log.changed.clear();
    slider.setValue(0.0003, false); // position unchanged: only the direct report
    ASSERT_EQ(log.changed.size(), 1);
    EXPECT_DOUBLE_EQ(log.changed[0], 0.0003);
}

TEST(DoubleSlider, SilentSetValueLeavesTheSignalsUnblocked)
{
    QDoubleSlider slider;
    slider.setRange(0.0, 10.0);
    DoubleLog log;
    log.attach(&slider);
    for (bool blockedBefore : {false, true}) {
        slider.blockSignals(blockedBefore);
        // The value differs in each round, 35000 and then 25000 as positions, so a signal that
        // slipped through would show in the log.
        slider.setValue(blockedBefore ? 2.5 : 3.5, true);
        EXPECT_FALSE(slider.signalsBlocked());
    }
    EXPECT_EQ(slider.value(), 25000);
    EXPECT_TRUE(log.changed.isEmpty());
    EXPECT_TRUE(log.positions.isEmpty());
}

// The integer limits are the doubles times 10000, so 0.1 to 8.0 becomes 1000 to 80000. Each of the
// three calls must send one report: 0.1 to 8, then 9 to 9, then 2 to 2, as minimum and maximum
// push each other along.
TEST(DoubleSlider, RangeChangesReportDoubles)
{
    QDoubleSlider slider;
    QList<QPair<double, double>> ranges;
    QObject::connect(&slider, qOverload<double, double>(&QDoubleSlider::rangeChanged),
                     [&](double lo, double hi) { ranges << qMakePair(lo, hi); });
    slider.setRange(0.1, 8.0);
    EXPECT_EQ(slider.minimum(), 1000);
    EXPECT_EQ(slider.maximum(), 80000);
    slider.setMinimum(9.0); // Qt raises the maximum to match
    slider.setMaximum(2.0); // and lowers the minimum
    ASSERT_EQ(ranges.size(), 3);
    EXPECT_DOUBLE_EQ(ranges[0].first, 0.1);
    EXPECT_DOUBLE_EQ(ranges[0].second, 8.0);
    EXPECT_DOUBLE_EQ(ranges[1].first, 9.0);
    EXPECT_DOUBLE_EQ(ranges[1].second, 9.0);
    EXPECT_DOUBLE_EQ(ranges[2].first, 2.0);
    EXPECT_DOUBLE_EQ(ranges[2].second, 2.0);
}

// Shows a double slider 100 pixels wide at its minimum, position 1000, with the handle at the left
// end. The log is attached after the set-up, so it starts empty.
class DoubleSliderMouse : public ::testing::Test
{
protected:
    void SetUp() override
    {
        slider.setRange(0.1, 8.0);
        slider.setValue(0.1, true);
        slider.resize(100, 20);
        ASSERT_TRUE(showAndWait(&slider));
        log.attach(&slider);
    }
    QDoubleSlider slider;
    DoubleLog log;
};

// Half the width gives 1000 + 0.5 * 79000 = 40500, which is 4.05. Both reports carry that value,
// and changing stays empty because a jump is no drag.
TEST_F(DoubleSliderMouse, ClickBesideTheHandleJumpsAndReportsTwice)
{
    const QPointF pos(50.0, 10.0);
    ASSERT_FALSE(handleRect(&slider).contains(pos.toPoint()));
    press(&slider, pos);
    release(&slider, pos);
    EXPECT_EQ(slider.value(), 40500);
    ASSERT_EQ(log.changed.size(), 2);
    EXPECT_DOUBLE_EQ(log.changed[0], 4.05);
    EXPECT_DOUBLE_EQ(log.changed[1], 4.05);
    EXPECT_TRUE(log.changing.isEmpty());
}

TEST_F(DoubleSliderMouse, ClickSetsTheClickedPositionExactly)
{
    // Positions 0 to 10: x = 30 maps to position 3, whose value 0.0003 would truncate
    // back to position 2.
    slider.setRange(0.0, 0.001);
    slider.setValue(0.0, true);
    const QPointF pos(30.0, 10.0);
    ASSERT_FALSE(handleRect(&slider).contains(pos.toPoint()));
    press(&slider, pos);
    release(&slider, pos);
    EXPECT_EQ(slider.value(), 3);
    // Only the last report matters here, and last() needs a list that is not empty.
    ASSERT_FALSE(log.changed.isEmpty());
    EXPECT_DOUBLE_EQ(log.changed.last(), 0.0003);
}

TEST_F(DoubleSliderMouse, DragReportsChangingThenChangedAndTheReleaseOnce)
{
    QPointF pos = handleRect(&slider).center();
    press(&slider, pos);
    pos.rx() += 20;
    move(&slider, pos);
    const int p = slider.sliderPosition();
    // The move must have left the starting position, or the reports compared below would prove
    // nothing.
    ASSERT_GT(p, 1000);
    release(&slider, pos);
    ASSERT_EQ(log.changing.size(), 1);
    EXPECT_DOUBLE_EQ(log.changing[0], p / 10000.0);
    // One changed report comes from the move and one from the release, both with the value where
    // the drag ended.
    ASSERT_EQ(log.changed.size(), 2);
    EXPECT_DOUBLE_EQ(log.changed[0], p / 10000.0);
    EXPECT_DOUBLE_EQ(log.changed[1], p / 10000.0);
}

TEST(Wheel, OverAnyControlScrollsThePanelInstead)
{
    QScrollArea area;
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    auto *row = new QSliderWidget;
    row->setRange(0, 100);
    row->setValue(50);
    auto *zoom = new QDoubleSlider;
    zoom->setRange(0.1, 8.0);
    zoom->setValue(1.0, true);
    auto *bare = new QContinuesSlider;
    bare->setRange(0, 100);
    bare->setValue(50, true);
    layout->addWidget(row);
    layout->addWidget(zoom);
    layout->addWidget(bare);
    layout->addSpacing(2000);
    // The scroll area sizes the content by its size hint, so the layout is filled first. The 2000
    // pixels of spacing make it far taller than the 200 pixel area and leave the bar room to move.
    area.setWidget(content);
    area.resize(300, 200);
    ASSERT_TRUE(showAndWait(&area));

    QWidget *targets[] = {row->findChild<QContinuesSlider *>(QStringLiteral("valueSlider")),
                          row->findChild<QNoMouseWheelSpinbox *>(QStringLiteral("valueSpinBox")), zoom, bare};
    QScrollBar *bar = area.verticalScrollBar();
    for (QWidget *target : targets) {
        ASSERT_TRUE(target);
        SCOPED_TRACE(target->metaObject()->className());
        // Read again for each target, since the bar keeps the distance scrolled by the earlier
        // ones.
        const int before = bar->value();
        // A negative delta turns the wheel towards the user, which scrolls down and raises the
        // bar's value.
        spontaneousWheel(target, target->rect().center(), -120);
        EXPECT_GT(bar->value(), before);
    }
    EXPECT_EQ(row->value(), 50);
    EXPECT_EQ(row->findChild<QSpinBox *>()->value(), 50);
    // Position 10000 is the value 1.0 set above.
    EXPECT_EQ(zoom->value(), 10000);
    EXPECT_EQ(bare->value(), 50);
}

} // namespace
