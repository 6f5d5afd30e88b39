/*
 * Checks a toast, a busy indicator and a modal waiting dialog through their visible state,
 * rendered pixels and child objects. Fades are mostly stepped by setting the animation's current
 * time, while timer-driven changes are awaited with a bound. Objects released with deleteLater
 * stay alive until flushDeferredDeletes runs, so tests on lifetime watch them through QPointer and
 * flush before expecting null. The toast tests that need a parent mostly share a fixture with a
 * 1000 x 800 host window, and expected positions follow from that size.
 */
#include "qbusyindicator.h"
#include "qtoast.h"
#include "qwaitingdialog.h"
#include "testutil.h"
#include "widgettest.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace widgettest;

namespace {

// deleteLater only posts an event, and no event loop runs between the statements of a test.
// Sending the events here, for all receivers, makes the deletion happen at a known point.
void flushDeferredDeletes()
{
    // A destructor may post further deletions (the toast's content).
    for (int i = 0; i < 3; ++i)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Borrowed pointers into a toast, which dangle once it is deleted. A member stays null if its part
// was not found.
struct ToastParts
{
    QGraphicsOpacityEffect *effect = nullptr;
    QPropertyAnimation *show = nullptr;
    QPropertyAnimation *hide = nullptr;
};

// The two fades are told apart by their end value, 1 for showing and 0 for hiding, as neither has
// a start value. An animation without an end value would also read as 0 and be taken for the
// fade-out.
ToastParts partsOf(QToast *toast)
{
    ToastParts parts;
    parts.effect = qobject_cast<QGraphicsOpacityEffect *>(toast->graphicsEffect());
    for (QPropertyAnimation *animation : toast->findChildren<QPropertyAnimation *>()) {
        if (animation->endValue().toDouble() == 1.0)
            parts.show = animation;
        else if (animation->endValue().toDouble() == 0.0)
            parts.hide = animation;
    }
    return parts;
}

// The bounding rectangle is so large that word wrap never sets in for these texts, and only a
// newline starts a new line. The width adds one letter A and 10 pixels, the height 10 pixels: text
// of 20 x 15 with an A 9 wide gives 39 x 25.
QSize expectedToastSize(const QString &text)
{
    QFont font;
    font.setPixelSize(13);
    const QFontMetrics metrics(font);
    const QRect bounds =
        metrics.boundingRect(QRect(0, 0, 16777215, 16777215), Qt::AlignCenter | Qt::TextWordWrap, text);
    return QSize(bounds.width() + metrics.horizontalAdvance(QLatin1Char('A')) + 10, bounds.height() + 10);
}

class ToastTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        host.resize(1000, 800);
        ASSERT_TRUE(showAndWait(&host));
    }
    // Toasts go before the host does, so that content they release with deleteLater is flushed
    // here and does not reach into the next test.
    void TearDown() override
    {
        qDeleteAll(host.findChildren<QToast *>(Qt::FindDirectChildrenOnly));
        flushDeferredDeletes();
    }
    // Returns the first toast found, so a test that shows several must delete each one before the
    // next.
    QToast *toast() const { return host.findChild<QToast *>(); }

    QWidget host;
};

TEST_F(ToastTest, ShowTextSizesTheToastFromTheFontAndCentresIt)
{
    QFont font;
    font.setPixelSize(13);
    const int lineHeight = QFontMetrics(font).height();
    const struct
    {
        const char *name;
        QString text;
        // Lines expected after layout. The long text has 192 characters and must still stay on one
        // line, although the label has word wrap switched on.
        int lines;
    } cases[] = {
        {"short", QStringLiteral("abc"), 1},
        {"two lines", QStringLiteral("first line\nsecond"), 2},
        {"long line", QString(QStringLiteral("unwrapped words ")).repeated(12), 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QToast::showText(c.text, 600, 0.5, 0.5, &host);
        QToast *shown = toast();
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->parentWidget(), &host);
        EXPECT_FALSE(shown->isWindow()) << "a toast with a parent is drawn over it";
        EXPECT_TRUE(shown->isVisible());
        EXPECT_EQ(shown->size(), expectedToastSize(c.text));
        // Two pixels of slack per line are too few to hide a wrong line count: at a line height of
        // 15, two lines must give 26 to 34.
        EXPECT_NEAR(shown->height() - 10, c.lines * lineHeight, c.lines * 2);
        // The toast's centre goes to the middle of the host, (500, 400), and fractions are cut
        // off: a 39 x 25 toast lands at 480.5, 387.5 and so at (480, 387).
        const QPoint expected(int(std::trunc(500 - shown->width() * 0.5)),
                              int(std::trunc(400 - shown->height() * 0.5)));
        EXPECT_EQ(shown->pos(), expected);
        auto *label = shown->findChild<QLabel *>();
        ASSERT_TRUE(label);
        EXPECT_EQ(label->text(), c.text);
        EXPECT_TRUE(label->wordWrap());
        EXPECT_EQ(label->font().pixelSize(), 13);
        delete shown;
        flushDeferredDeletes();
    }
}

TEST_F(ToastTest, FadesInStaysFadesOutAndDeletesItself)
{
    QElapsedTimer clock;
    clock.start();
    QToast::showText(QStringLiteral("abc"), 600, 0.5, 0.5, &host);
    // The toast deletes itself, so it is held in a QPointer, which turns null instead of dangling.
    QPointer<QToast> shown = toast();
    ASSERT_TRUE(shown);
    QPointer<QLabel> label = shown->findChild<QLabel *>();
    const ToastParts parts = partsOf(shown);
    ASSERT_TRUE(parts.effect && parts.show && parts.hide);
    EXPECT_EQ(parts.show->duration(), 200);
    EXPECT_EQ(parts.hide->duration(), 1000);
    // Without a start value, a property animation begins at the property's current value, so each
    // fade continues from whatever opacity the effect has.
    EXPECT_FALSE(parts.show->startValue().isValid());
    EXPECT_FALSE(parts.hide->startValue().isValid());

    // Fade-in, driven through its time line.
    EXPECT_EQ(parts.show->state(), QAbstractAnimation::Running);
    EXPECT_EQ(parts.hide->state(), QAbstractAnimation::Stopped);
    // Half of the 200 ms gives half the opacity. Setting the time by hand avoids a dependence on
    // real frame timing.
    parts.show->setCurrentTime(100);
    EXPECT_NEAR(parts.effect->opacity(), 0.5, 0.01);
    parts.show->setCurrentTime(200);
    EXPECT_EQ(parts.show->state(), QAbstractAnimation::Stopped);
    EXPECT_DOUBLE_EQ(parts.effect->opacity(), 1.0);

    // The fade-out starts at the toast's duration.
    ASSERT_TRUE(testutil::waitFor([&] { return parts.hide->state() == QAbstractAnimation::Running; }, 3000));
    // The clock started before showText, so it cannot read less than the toast's own time; 10 ms
    // of the 600 are allowed for timer inaccuracy.
    EXPECT_GE(clock.elapsed(), 590);
    EXPECT_TRUE(shown->isVisible());
    parts.hide->setCurrentTime(500);
    EXPECT_NEAR(parts.effect->opacity(), 0.5, 0.01);
    // Reaching the end hides the toast at once but only posts its deletion. The pointers in parts
    // must not be used after the flush below.
    parts.hide->setCurrentTime(1000);
    EXPECT_FALSE(shown->isVisible()) << "hidden at the end of the fade-out";
    flushDeferredDeletes();
    EXPECT_TRUE(shown.isNull());
    EXPECT_TRUE(label.isNull()) << "the content goes with the toast";
}

// A negative coordinate means unset, and then neither axis moves; zero is a valid position. Values
// above 1 count as 1. For (0.25, 1.7) in the 1000 x 800 host, x is 250 - 50 = 200 and y is 800 -
// 25 = 775.
TEST_F(ToastTest, RelativePositionIsClampedAndNeedsBothCoordinates)
{
    const struct
    {
        double x, y;
        QPoint expected; // for a 100 × 50 toast first put at (7, 9)
    } cases[] = {
        {-0.3, 1.7, {7, 9}},     // x unset: not moved
        {0.25, -2.0, {7, 9}},    // y unset
        {0.25, 1.7, {200, 775}}, // y counts as 1
        {0.0, 0.0, {-50, -25}},  // centred on the corner
        {1.0, 0.5, {950, 375}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << ", " << c.y);
        auto *shown = new QToast(&host);
        shown->resize(100, 50);
        shown->move(7, 9);
        shown->setRelativePosition(c.x, c.y);
        shown->show();
        EXPECT_EQ(shown->pos(), c.expected);
        delete shown;
    }
}

TEST(Toast, WithoutParentCentresOnThePrimaryScreenFromTheOrigin)
{
    QToast toast;
    EXPECT_TRUE(toast.isWindow());
    EXPECT_TRUE(toast.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(toast.windowType(), Qt::Tool);
    EXPECT_TRUE(toast.testAttribute(Qt::WA_TranslucentBackground));
    toast.resize(120, 40);
    toast.setRelativePosition(0.5, 0.5);
    toast.show();
    // Only the size of the screen enters, not its position on the desktop. The 60 and 20 are half
    // of the toast's 120 x 40.
    const QSize screen = QGuiApplication::primaryScreen()->size();
    EXPECT_EQ(toast.pos(), QPoint(int(std::trunc(screen.width() * 0.5 - 60)),
                                  int(std::trunc(screen.height() * 0.5 - 20))));
}

TEST(Toast, ContentIsTakenOnceAndReleasedWithTheToast)
{
    auto *toast = new QToast;
    // Null content is ignored and does not even create a layout.
    toast->setContentWidget(nullptr);
    EXPECT_EQ(toast->layout(), nullptr);
    QPointer<QLabel> first = new QLabel(QStringLiteral("first"));
    auto *second = new QLabel(QStringLiteral("second"));
    toast->setContentWidget(first);
    // The first content stays and this second call has no effect. The toast never takes over the
    // second label, so the test deletes it itself.
    toast->setContentWidget(second);
    ASSERT_TRUE(toast->layout());
    EXPECT_EQ(toast->layout()->count(), 1);
    EXPECT_EQ(first->parentWidget(), toast);
    EXPECT_EQ(toast->layout()->contentsMargins(), QMargins(0, 0, 0, 0));
    delete second;
    delete toast;
    // The toast's destructor detaches its content and leaves the deletion to the event loop, so
    // the label outlives the toast until the flush.
    EXPECT_FALSE(first.isNull()) << "deleted later, outside the toast's destructor";
    EXPECT_EQ(first->parentWidget(), nullptr);
    flushDeferredDeletes();
    EXPECT_TRUE(first.isNull());
}

TEST(Toast, WithoutDurationItStays)
{
    QWidget host;
    host.resize(300, 200);
    ASSERT_TRUE(showAndWait(&host));
    // Declared after host so that it is destroyed first. In the other order the host would try to
    // delete a child that lives on the stack.
    QToast toast(&host);
    const ToastParts parts = partsOf(&toast);
    // No show() call is needed; starting the animation makes the toast visible.
    toast.StartShowAnimation();
    QTest::qWait(50);
    EXPECT_TRUE(toast.isVisible());
    EXPECT_EQ(parts.hide->state(), QAbstractAnimation::Stopped);
    // The longest timed life is the 200 ms fade-in, 600 ms shown and 1000 ms fade-out of the
    // unreadable-file message; a toast without a duration is still fully there after it.
    QTest::qWait(200 + 600 + 1000 + 400);
    EXPECT_TRUE(toast.isVisible());
    EXPECT_EQ(parts.hide->state(), QAbstractAnimation::Stopped);
    EXPECT_DOUBLE_EQ(parts.effect->opacity(), 1.0);
}

TEST(BusyIndicator, StartsAdvancesAndStops)
{
    QBusyIndicator indicator;
    indicator.resize(80, 80);
    EXPECT_FALSE(indicator.isAnimated());
    EXPECT_TRUE(allOf(render(&indicator), [](QRgb p) { return qAlpha(p) == 0; })) << "idle: nothing drawn";

    indicator.setColor(Qt::red);
    indicator.startAnimation();
    EXPECT_TRUE(indicator.isAnimated());
    // The wait is for a change from the step read here, so the test does not depend on where the
    // animation begins.
    const int first = indicator.step();
    ASSERT_TRUE(testutil::waitFor([&] { return indicator.step() != first; }, 2000));
    const QImage frame = render(&indicator);
    // At least one pixel must have the full colour. Fading may lower alpha alone, so green and
    // blue stay 0 in all pixels.
    EXPECT_TRUE(anyOf(frame, [](QRgb p) { return qAlpha(p) == 255 && qRed(p) == 255 && qGreen(p) == 0; }));
    EXPECT_TRUE(allOf(frame, [](QRgb p) { return qGreen(p) == 0 && qBlue(p) == 0; }))
        << "only the colour, faded";

    indicator.stopAnimation();
    EXPECT_FALSE(indicator.isAnimated());
    const int stopped = indicator.step();
    // Three frame intervals leave time for a leftover tick to move the step, if the timer were
    // still running.
    QTest::qWait(3 * QBusyIndicator::frameIntervalMs);
    EXPECT_EQ(indicator.step(), stopped);
}

TEST(WaitingDialog, IsBuiltAsATranslucentModalPanel)
{
    QWaitingDialog dialog;
    EXPECT_TRUE(dialog.isModal());
    EXPECT_EQ(dialog.windowModality(), Qt::ApplicationModal);
    EXPECT_TRUE(dialog.testAttribute(Qt::WA_TranslucentBackground));
    // Qt::SubWindow consists of several bits, one of which other window types share, so the masked
    // value is compared with the whole flag instead of being tested for non-zero.
    EXPECT_EQ(dialog.windowFlags() & Qt::SubWindow, Qt::SubWindow);
    EXPECT_TRUE(dialog.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_NEAR(dialog.windowOpacity(), 0.7, 0.005); // kept in 8 bits
    auto *indicator = dialog.findChild<QBusyIndicator *>(QStringLiteral("progressIndictor"));
    ASSERT_TRUE(indicator);
    EXPECT_EQ(indicator->minimumSize(), QSize(80, 80));
    EXPECT_EQ(indicator->maximumSize(), QSize(80, 80));
    EXPECT_TRUE(indicator->isAnimated());
    EXPECT_EQ(indicator->color(), QColor(Qt::white));

    // The panel: half-transparent dark fill with rounded corners.
    dialog.resize(104, 104);
    const QImage image = render(&dialog);
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    // The point is in the middle of the top edge, away from the rounded corners. A tolerance of 1
    // covers rounding when colours are blended with alpha.
    EXPECT_TRUE(near(image.pixel(52, 3), QColor(34, 34, 34, 128), 1)) << std::hex << image.pixel(52, 3);
}

TEST(WaitingDialog, EscapeIsIgnoredInsideExecAndCloseEndsIt)
{
    QWidget other;
    auto *button = new QPushButton(QStringLiteral("Behind"), &other);
    button->resize(100, 30);
    other.resize(200, 100);
    ASSERT_TRUE(showAndWait(&other));
    QSignalSpy clicks(button, &QPushButton::clicked);

    QWaitingDialog dialog;
    // This replaces all flags, including SubWindow, and makes the dialog an ordinary top-level
    // window. It is done before exec() because changing the flags hides a visible widget.
    dialog.setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    bool openAfterEscape = false;
    bool modal = false;
    bool watchdogFired = false;
    // exec() blocks, so every step is queued beforehand and runs inside its loop. Results go into
    // the local flags and are checked after it returns. Escape is sent to the widget and also to
    // its native window.
    QTimer::singleShot(50, &dialog, [&] {
        QTest::keyClick(&dialog, Qt::Key_Escape);
        if (dialog.windowHandle())
            QTest::keyClick(dialog.windowHandle(), Qt::Key_Escape);
    });
    // Runs 100 ms after Escape, so a dialog closed by the key would be seen as no longer visible.
    QTimer::singleShot(150, &dialog, [&] {
        openAfterEscape = dialog.isVisible();
        modal = QApplication::activeModalWidget() == &dialog;
        // Input to another window is blocked while the dialog runs.
        QTest::mouseClick(other.windowHandle(), Qt::LeftButton, {}, button->geometry().center());
        dialog.close();
    });
    // Ends exec() should the dialog fail to close, so that the test cannot hang.
    QTimer::singleShot(testutil::waitBound(5000), &dialog, [&] {
        watchdogFired = true;
        // Accepted differs from the Rejected that close() gives, so the result also tells which of
        // the two ended exec(). With the dialog as context, the timer is dropped if the dialog is
        // destroyed first.
        dialog.done(QDialog::Accepted);
    });
    const int result = dialog.exec();
    EXPECT_TRUE(openAfterEscape) << "Escape closed the dialog";
    EXPECT_TRUE(modal);
    EXPECT_FALSE(watchdogFired) << "close() did not end exec()";
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_EQ(clicks.count(), 0) << "the window behind took a click";
    // The same click reaches it once the dialog is gone.
    QTest::mouseClick(other.windowHandle(), Qt::LeftButton, {}, button->geometry().center());
    // Proves that the click position is right, so the count of 0 above is due to the modal dialog
    // and not to a miss.
    EXPECT_EQ(clicks.count(), 1);
}

TEST(WaitingDialog, DeletingWhileAnimatingIsClean)
{
    auto *dialog = new QWaitingDialog;
    dialog->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    dialog->show();
    QPointer<QBusyIndicator> indicator = dialog->findChild<QBusyIndicator *>();
    ASSERT_TRUE(indicator);
    const int first = indicator->step();
    // A changed step proves that frames are arriving when the dialog is deleted.
    ASSERT_TRUE(testutil::waitFor([&] { return indicator->step() != first; }, 2000));
    delete dialog;
    EXPECT_TRUE(indicator.isNull());
    QTest::qWait(3 * QBusyIndicator::frameIntervalMs); // no frame may arrive for it
}

} // namespace
