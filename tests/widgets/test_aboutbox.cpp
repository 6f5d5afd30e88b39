#include "aboutbox.h"
#include "testutil.h"
#include "widgettest.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

using namespace widgettest;

namespace {

const QString home = QStringLiteral("<a style='color: #3399FF;' href=\"https://glossmere.example\">"
                                    "https://glossmere.example</a>");
const QString support =
    QStringLiteral("<a style='color: #3399FF;' href=\"https://glossmere.example/support\">"
                   "https://glossmere.example/support</a>");

QMap<int, QString> mainWindowMap()
{
    return {{0, QStringLiteral("Corvane AI Glossmere")},
            {1, QStringLiteral("Version: 1.0.0")},
            {2, home},
            {3, support},
            {4, QStringLiteral("Copyright © 2025 Corvane. All rights reserved.")},
            {5, QStringLiteral(":/cg/icon/icon_retouch.png")}};
}

class AboutBoxTest : public ::testing::Test
{
protected:
    // The box is found as the last QMessageBox child, since children are listed in the order they
    // were added. Null means that no box was made.
    QMessageBox *show(const QMap<int, QString> &info, bool frameless = false)
    {
        showAboutBox(&parent, info, frameless);
        const auto boxes = parent.findChildren<QMessageBox *>();
        return boxes.isEmpty() ? nullptr : boxes.last();
    }
    void TearDown() override
    {
        // Removes boxes that a failed ASSERT left behind, then carries out deletions still queued
        // by deleteLater, which would otherwise wait for the event loop.
        qDeleteAll(parent.findChildren<QMessageBox *>());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QWidget parent;
};

TEST_F(AboutBoxTest, TextAndTitleFromTheMap)
{
    // An empty value counts as a missing one: an empty name falls back to About with no window
    // title, and an empty home page drops its paragraph. Key 9 must leave no trace.
    const struct
    {
        const char *name;
        QMap<int, QString> info;
        QString text;
        QString title;
    } cases[] = {
        {"empty map", {}, QStringLiteral("<h3>About</h3><br><br>"), QString()},
        {"empty name", {{0, QString()}}, QStringLiteral("<h3>About</h3><br><br>"), QString()},
        {"name and version",
         {{0, QStringLiteral("Glossmere")},
          {1, QStringLiteral("Version: 2.1")},
          {9, QStringLiteral("ignored")}},
         QStringLiteral("<h3>Glossmere</h3>Version: 2.1<br><br>"),
         QStringLiteral("Glossmere")},
        {"support link only",
         {{3, support}, {2, QString()}},
         QStringLiteral("<h3>About</h3><br><p><b>Support</b><br>") + support + QStringLiteral("</p><br>"),
         QString()},
        {"main window", mainWindowMap(),
         QStringLiteral("<h3>Corvane AI Glossmere</h3>Version: 1.0.0<br><p><b>HomePage</b><br>") + home +
             QStringLiteral("</p><p><b>Support</b><br>") + support +
             QStringLiteral("</p><br><p>Copyright © 2025 Corvane. All rights reserved.</p>"),
         QStringLiteral("Corvane AI Glossmere")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QMessageBox *box = show(c.info);
        ASSERT_TRUE(box);
        EXPECT_EQ(box->text(), c.text);
        EXPECT_EQ(box->windowTitle(), c.title);
        EXPECT_TRUE(box->isVisible()) << "shown, not run";
        EXPECT_TRUE(box->testAttribute(Qt::WA_DeleteOnClose));
        // Deleted directly, so the next case starts with no box under parent.
        delete box;
    }
}

TEST_F(AboutBoxTest, FramedBoxHidesItsCloseButtonFramelessKeepsIt)
{
    for (bool frameless : {false, true}) {
        SCOPED_TRACE(frameless ? "frameless" : "framed");
        QMessageBox *box = show({}, frameless);
        ASSERT_TRUE(box);
        ASSERT_EQ(box->buttons().size(), 1);
        EXPECT_EQ(box->standardButton(box->buttons().first()), QMessageBox::Close);
        // The Close button exists in both forms and is merely hidden in the framed one.
        EXPECT_EQ(box->buttons().first()->isVisible(), frameless);
        EXPECT_EQ(bool(box->windowFlags() & Qt::FramelessWindowHint), frameless);
        delete box;
    }
}

TEST_F(AboutBoxTest, UnreadableIconGivesNoIconAndNoMessage)
{
    for (const QString &path : {QString(), QStringLiteral(":/cg/icon/missing.png")}) {
        // The catcher must exist before the box is built to see its warnings.
        WarningCatcher catcher;
        QMessageBox *box = show({{5, path}});
        ASSERT_TRUE(box);
        EXPECT_TRUE(box->iconPixmap().isNull());
        EXPECT_TRUE(catcher.warnings().isEmpty()) << catcher.warnings().join('\n').toStdString();
        delete box;
    }
}

TEST_F(AboutBoxTest, EscapeAndCloseDeleteTheBox)
{
    ASSERT_TRUE(showAndWait(&parent));
    for (bool escape : {true, false}) {
        SCOPED_TRACE(escape ? "Escape" : "close()");
        // The box is framed here, so its Close button is hidden and Escape has to work without it.
        QPointer<QMessageBox> box = show(mainWindowMap());
        ASSERT_TRUE(box);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(box, testutil::waitBound(5000)));
        if (escape)
            QTest::keyClick(box, Qt::Key_Escape);
        else
            box->close();
        // Closing under WA_DeleteOnClose only queues the deletion; sending the DeferredDelete
        // events carries it out now, and the QPointer turns null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(box.isNull());
    }
}

// Run once more under QT_SCALE_FACTOR 1.25, 1.5, 2 and 3 (see CMakeLists.txt).
TEST(ScreenRatioAboutBox, IconIsDrawnForRatioTwoAtMost)
{
    QWidget parent;
    showAboutBox(&parent, mainWindowMap(), false);
    auto *box = parent.findChild<QMessageBox *>();
    ASSERT_TRUE(box);
    const double ratio = box->devicePixelRatioF();
    const QPixmap icon = box->iconPixmap();
    ASSERT_FALSE(icon.isNull());
    // The pixel size is the same whatever the ratio; only the pixmap's own ratio changes, so at
    // 1.25 the icon is 153.6 logical pixels wide and at 3 it stays at 96.
    EXPECT_EQ(icon.size(), QSize(192, 192));
    EXPECT_DOUBLE_EQ(icon.devicePixelRatio(), std::min(2.0, ratio));
    // 192 logical pixels at ratio 1, 128 at 1.5, 96 at 2 and above.
    EXPECT_DOUBLE_EQ(icon.deviceIndependentSize().width(), 192 / std::min(2.0, ratio)) << "ratio " << ratio;
}

} // namespace
