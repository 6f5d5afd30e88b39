/*
 * Checks the resources and forms the widgets are built from: icon sizes, the style sheet and the
 * slot connections of the forms. Qt reports a bad sheet or an unmatched slot name only as a
 * message, so these tests catch messages while the widgets are made and expect none.
 */
#include "qonoffwidget.h"
#include "qsliderwidget.h"
#include "qtoolboxwidget.h"
#include "widgettest.h"

#include <QFile>
#include <QImageReader>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace widgettest;

namespace {

TEST(Theme, IconsHaveTheirDrawnSizes)
{
    const struct
    {
        const char *path;
        QSize size;
    } icons[] = {
        {":/cg/icon/CK_OnOff1.png", {32, 18}},     {":/cg/icon/CK_OnOff2.png", {32, 18}},
        {":/cg/icon/Icon_ret.png", {14, 18}},      {":/cg/icon/Icon_ex.png", {18, 14}},
        {":/cg/icon/restore_small.png", {16, 16}},
    };
    for (const auto &icon : icons) {
        SCOPED_TRACE(icon.path);
        QImageReader reader(QString::fromLatin1(icon.path));
        const QImage image = reader.read();
        ASSERT_FALSE(image.isNull()) << reader.errorString().toStdString();
        EXPECT_EQ(image.size(), icon.size);
        // An icon saved without transparency would have the right size but paint a solid box.
        EXPECT_TRUE(image.hasAlphaChannel());
    }
}

TEST(Theme, StyleSheetParsesAndItsFirstRuleCarriesThePaletteColour)
{
    QFile file(QStringLiteral(":/qss/psblack.css"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString sheet = QString::fromUtf8(file.readAll());
    QString rules = sheet;
    // Comments go first, since a brace or the colour inside one would spoil the search. The match
    // is lazy, so it ends at the nearest comment end.
    rules.remove(
        QRegularExpression(QStringLiteral("/\\*.*?\\*/"), QRegularExpression::DotMatchesEverythingOption));
    // Without any closing brace indexOf gives -1, the rule becomes empty and the check fails.
    const QString firstRule = rules.left(rules.indexOf(QLatin1Char('}')) + 1);
    EXPECT_TRUE(firstRule.contains(QStringLiteral("#222222"))) << firstRule.toStdString();

    WarningCatcher catcher;
    QWidget window;
    window.setStyleSheet(sheet);
    auto *row = new QSliderWidget(&window);
    row->resize(200, 40);
    ASSERT_TRUE(showAndWait(&window));
    // Painting makes the style use the rules on real widgets.
    window.grab();
    EXPECT_TRUE(catcher.warnings().isEmpty()) << catcher.warnings().join('\n').toStdString();
}

// A wrong object name in a form only shows as a warning when the slots are connected.
TEST(Theme, FormsConnectTheirSlotsWithoutWarnings)
{
    const std::function<QWidget *()> makers[] = {
        [] { return new QSliderWidget; },
        [] { return new QOnOffWidget; },
        [] { return new QToolBoxWidget; },
    };
    for (const auto &make : makers) {
        // A new catcher for each form starts with an empty list.
        WarningCatcher catcher;
        std::unique_ptr<QWidget> widget(make());
        EXPECT_TRUE(catcher.warnings().isEmpty())
            << widget->metaObject()->className() << ": " << catcher.warnings().join('\n').toStdString();
    }
}

} // namespace
