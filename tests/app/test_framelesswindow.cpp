/*
 * Drives a frameless window with simulated mouse input and checks where it can be resized, where
 * it can be moved and what a double click does. Each test builds a Rig, a shown window of known
 * geometry, and sends drags through the widget under the mouse, so the window has to notice
 * presses that land on its children. Signals tell whether a move or resize was requested, and the
 * geometry tells what came of it. Positions carry over from one drag to the next within a test, so
 * the order of the drags matters.
 */
#include "qframelesswindow.h"
#include "testutil.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A 400 × 300 window whose central widget covers it all: a title strip with a label and a
// button across the top, and an ordinary content widget below.
struct Rig
{
    // With no margins or spacing the title strip fills y 0 to 39 and the content starts at 40, so
    // the resize band lies on top of child widgets. The stretch between label and button keeps the
    // strip empty around x = 200, where the tests grab it.
    Rig()
    {
        auto *central = new QWidget;
        auto *column = new QVBoxLayout(central);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        title = new QWidget;
        title->setFixedHeight(40);
        auto *row = new QHBoxLayout(title);
        row->setContentsMargins(20, 0, 20, 0);
        label = new QLabel(QStringLiteral("Title"));
        row->addWidget(label);
        row->addStretch(1);
        button = new QPushButton(QStringLiteral("X"));
        row->addWidget(button);
        content = new QWidget;
        column->addWidget(title);
        column->addWidget(content, 1);
        window.setCentralWidget(central);
        window.setMinimumSize(200, 150);
        window.addTitleBarArea(title);
        window.addPassThroughWidget(label);
        window.setGeometry(100, 100, 400, 300);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window, testutil::waitBound(5000)));
    }

    // Presses at a window point, drags by delta and releases, through whatever widget lies there.
    void drag(QPoint from, QPoint delta)
    {
        // childAt() gives null where no child lies, and the window itself then takes the events.
        // The point is converted to the receiver's coordinates, as QTest expects.
        QWidget *target = window.childAt(from);
        if (!target)
            target = &window;
        const QPoint local = target->mapFrom(&window, from);
        QTest::mousePress(target, Qt::LeftButton, {}, local);
        QTest::mouseMove(target, local + delta);
        QTest::mouseRelease(target, Qt::LeftButton, {}, local + delta);
    }

    QFramelessWindow window;
    QWidget *title = nullptr;
    QLabel *label = nullptr;
    QPushButton *button = nullptr;
    QWidget *content = nullptr;
};

TEST(FramelessWindow, EdgesOfTheEightPixelBand)
{
    Rig rig;
    EXPECT_TRUE(rig.window.windowFlags() & Qt::FramelessWindowHint);
    // In a window of 400 × 300 the band covers x 0 to 7 and 392 to 399, so 8 and 391 are just
    // inside it and give no edge. Points outside the window, such as x = -1 or 400, give none
    // either.
    const struct
    {
        QPoint pos;
        Qt::Edges edges;
    } cases[] = {
        {{0, 150}, Qt::LeftEdge},
        {{7, 150}, Qt::LeftEdge},
        {{8, 150}, {}},
        {{392, 150}, Qt::RightEdge},
        {{391, 150}, {}},
        {{200, 0}, Qt::TopEdge},
        {{200, 299}, Qt::BottomEdge},
        {{2, 2}, Qt::LeftEdge | Qt::TopEdge},
        {{397, 297}, Qt::RightEdge | Qt::BottomEdge},
        {{397, 3}, Qt::RightEdge | Qt::TopEdge},
        {{200, 150}, {}},
        {{-1, 150}, {}},
        {{400, 150}, {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(rig.window.edgesAt(c.pos), c.edges) << c.pos.x() << "," << c.pos.y();

    // With a band of 3 pixels x = 5 is no longer on the edge, and a maximised window has no edges
    // even at x = 0.
    rig.window.setResizeBorderWidth(3);
    EXPECT_EQ(rig.window.edgesAt({5, 150}), Qt::Edges());
    rig.window.showMaximized();
    EXPECT_EQ(rig.window.edgesAt({0, 150}), Qt::Edges());
}

TEST(FramelessWindow, TitleAreaAndPassThroughWidgetsMoveTheWindow)
{
    Rig rig;
    // Taken from the laid-out widgets, since the width of label and button depends on the font.
    const QPoint onLabel = rig.label->mapTo(&rig.window, rig.label->rect().center());
    const QPoint onButton = rig.button->mapTo(&rig.window, rig.button->rect().center());
    const QPoint onStrip(200, 20);
    EXPECT_TRUE(rig.window.isMoveArea(onLabel));
    EXPECT_TRUE(rig.window.isMoveArea(onStrip));
    EXPECT_FALSE(rig.window.isMoveArea(onButton));
    EXPECT_FALSE(rig.window.isMoveArea({200, 150}));

    QSignalSpy moves(&rig.window, &QFramelessWindow::moveRequested);
    QSignalSpy clicks(rig.button, &QPushButton::clicked);
    rig.drag(onButton, {30, 30});
    // Neither the button nor the content starts a move, and the window stays at its first
    // position.
    EXPECT_TRUE(moves.isEmpty());
    rig.drag({200, 150}, {30, 30});
    EXPECT_TRUE(moves.isEmpty());
    EXPECT_EQ(rig.window.pos(), QPoint(100, 100));
    QTest::mouseClick(rig.button, Qt::LeftButton);
    EXPECT_EQ(clicks.size(), 1);

    // Without a window manager the window follows the mouse itself.
    rig.drag(onStrip, {30, -20});
    EXPECT_EQ(moves.size(), 1);
    // 100 + 30 and 100 - 20; the next drag goes on from here to 130 - 10 and 80 + 5. One request
    // is counted per drag.
    EXPECT_EQ(rig.window.pos(), QPoint(130, 80));
    rig.drag(onLabel, {-10, 5});
    EXPECT_EQ(moves.size(), 2);
    EXPECT_EQ(rig.window.pos(), QPoint(120, 85));
    EXPECT_EQ(rig.window.size(), QSize(400, 300));
}

TEST(FramelessWindow, TheBandResizesWithinTheMinimumSize)
{
    Rig rig;
    QSignalSpy resizes(&rig.window, &QFramelessWindow::resizeRequested);
    // The band lies over the title strip and the content; it wins over both.
    rig.drag({397, 297}, {50, 40});
    ASSERT_EQ(resizes.size(), 1);
    EXPECT_EQ(resizes[0][0].value<Qt::Edges>(), Qt::RightEdge | Qt::BottomEdge);
    EXPECT_EQ(rig.window.geometry(), QRect(100, 100, 450, 340));

    // Dragging the left edge by -20 moves x from 100 to 80 and widens 450 to 470, so the right
    // edge stays at 550.
    rig.drag({2, 170}, {-20, 0});
    EXPECT_EQ(rig.window.geometry(), QRect(80, 100, 470, 340));

    // Shrinking from the top stops at the minimum height; the bottom edge stays put.
    rig.drag({200, 1}, {0, 500});
    // The bottom edge lies at 100 + 340 = 440. A drag of 500 would go past it, but the height
    // stops at 150, which puts the top at 440 - 150 = 290.
    EXPECT_EQ(rig.window.geometry(), QRect(80, 290, 470, 150));
    EXPECT_EQ(resizes.size(), 3);
}

TEST(FramelessWindow, DoubleClickOnTheTitleMaximisesAndRestores)
{
    Rig rig;
    QTest::mouseDClick(rig.title, Qt::LeftButton, {}, QPoint(200, 20));
    EXPECT_TRUE(rig.window.isMaximized());
    QTest::mouseDClick(rig.title, Qt::LeftButton, {}, QPoint(200, 20));
    EXPECT_FALSE(rig.window.isMaximized());
    // The button lies in the title strip but is no pass-through widget, so a double click on it
    // must not maximise.
    QTest::mouseDClick(rig.button, Qt::LeftButton);
    EXPECT_FALSE(rig.window.isMaximized());
}

} // namespace
