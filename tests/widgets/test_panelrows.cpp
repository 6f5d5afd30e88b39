/*
 * Checks two rows of a tool panel through their real child widgets: the foldable QToolBoxWidget
 * group and the QOnOffWidget switch, plus the ClickableLabel that carries the switch's caption.
 * The group tests find the inner widgets by object name, drive them with clicks or calls, and read
 * the fold state back from the content's hidden flag and the shape of the arrow picture. The
 * switch tests share a fixture that builds a fresh row and records its signals as key and state
 * pairs. Renaming an inner object breaks these lookups even when the behaviour is unchanged.
 */
#include "clickablelabel.h"
#include "pixmapbutton.h"
#include "qonoffwidget.h"
#include "qtoolboxwidget.h"
#include "widgettest.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

using namespace widgettest;

namespace {

// Borrowed pointers into one group's child tree. The group owns the widgets, so a GroupParts must
// not be used after its group is gone.
struct GroupParts
{
    QPushButton *header = nullptr;
    PixmapButton *action = nullptr;
    QWidget *content = nullptr;
    QLayout *contentLayout = nullptr;
    QLabel *arrow = nullptr;
    QLabel *title = nullptr;
};

// A part that is not found stays null, and without a header the two labels stay null as well.
// Callers that want a readable failure assert on the pointers before using them.
GroupParts groupPartsOf(QToolBoxWidget *group)
{
    GroupParts parts;
    parts.header = group->findChild<QPushButton *>(QStringLiteral("closureButn"));
    parts.action = group->findChild<PixmapButton *>(QStringLiteral("actionButn"));
    parts.content = group->findChild<QWidget *>(QStringLiteral("widgetContent"));
    parts.contentLayout = group->findChild<QLayout *>(QStringLiteral("verticalLayoutContent"));
    // The arrow label is the fixed 9 × 9 one on the header button; the other is the title.
    if (parts.header) {
        for (QLabel *label : parts.header->findChildren<QLabel *>()) {
            // Minimum and maximum must both be 9 × 9, because a label that only happens to have
            // that size now could still be resized by a layout.
            if (label->minimumSize() == QSize(9, 9) && label->maximumSize() == QSize(9, 9))
                parts.arrow = label;
            else
                parts.title = label;
        }
    }
    return parts;
}

enum class Arrow
{
    Right,
    Down,
    Unknown
};

// The right arrow is taller than wide, the down arrow wider than tall.
Arrow arrowOf(const GroupParts &parts)
{
    // Needs a non-null arrow label; a label without a pixmap ends up as Unknown, since its width
    // and height are equal.
    const QPixmap pixmap = parts.arrow->pixmap();
    const QSizeF size = pixmap.deviceIndependentSize();
    if (size.height() > size.width())
        return Arrow::Right;
    if (size.width() > size.height())
        return Arrow::Down;
    return Arrow::Unknown;
}

TEST(ToolBoxWidget, ConstructionBuildsTheHeader)
{
    QToolBoxWidget group;
    const GroupParts parts = groupPartsOf(&group);
    // Fatal on purpose: the checks below dereference these pointers.
    ASSERT_TRUE(parts.header && parts.action && parts.content && parts.contentLayout && parts.arrow &&
                parts.title);
    EXPECT_EQ(parts.arrow->parentWidget(), parts.header);
    EXPECT_EQ(parts.title->parentWidget(), parts.header);
    EXPECT_EQ(parts.title->styleSheet(), QStringLiteral("font-weight:bold"));
    EXPECT_TRUE(parts.header->isFlat());
    EXPECT_EQ(parts.action->fixedSize(), QSize(16, 16));
    EXPECT_EQ(parts.action->size(), QSize(16, 16));
    EXPECT_EQ(parts.action->toolTip(), QStringLiteral("Restore"));
    EXPECT_FALSE(parts.action->pixmap().isNull());
    EXPECT_EQ(parts.action->pixmap().size(), QSize(16, 16));
    EXPECT_EQ(group.findChild<QWidget *>(QStringLiteral("horizontalWidget"))->styleSheet(),
              QStringLiteral("background-color:#303030"));
    auto *line = group.findChild<QFrame *>(QStringLiteral("line"));
    ASSERT_TRUE(line);
    EXPECT_EQ(line->frameShape(), QFrame::HLine);
}

TEST(ToolBoxWidget, HeaderIsTallEnoughForItsTitle)
{
    QToolBoxWidget group(nullptr, 0);
    // The group is shown and given a size first, because the layout sets the real heights of
    // header and title only then.
    group.setup(QStringLiteral("Adjust"), new QLabel(QStringLiteral("inside")), true);
    group.resize(260, 120);
    ASSERT_TRUE(showAndWait(&group));
    const GroupParts parts = groupPartsOf(&group);
    EXPECT_GE(parts.header->height(), 32);
    EXPECT_GE(parts.title->height(), parts.title->sizeHint().height());
    EXPECT_TRUE(parts.header->rect().contains(parts.title->geometry()));
}

TEST(ToolBoxWidget, FreshGroupShowsRightArrowOverVisibleContentUntilFirstClick)
{
    QToolBoxWidget group;
    const GroupParts parts = groupPartsOf(&group);
    // isHidden() reads the widget's own hide flag. isVisible() would be false here whatever the
    // fold state, because the group itself is never shown.
    EXPECT_FALSE(parts.content->isHidden());
    EXPECT_EQ(arrowOf(parts), Arrow::Right);

    // The group starts out folded as far as the arrow goes, although its content is not hidden.
    // The first click therefore unfolds: the arrow turns down and the content stays as it was.
    // Only the second click hides it.
    QTest::mouseClick(parts.header, Qt::LeftButton);
    EXPECT_FALSE(parts.content->isHidden());
    EXPECT_EQ(arrowOf(parts), Arrow::Down);

    QTest::mouseClick(parts.header, Qt::LeftButton);
    EXPECT_TRUE(parts.content->isHidden());
    EXPECT_EQ(arrowOf(parts), Arrow::Right);
}

TEST(ToolBoxWidget, SetupFoldsOrUnfoldsAndAddsTheContent)
{
    struct Case
    {
        bool withContent;
        bool expanded;
    };
    // The fourth combination, expanded without content, is the setup used by the indent test
    // below.
    for (const Case c : {Case{false, false}, Case{true, true}, Case{true, false}}) {
        SCOPED_TRACE(::testing::Message() << "content " << c.withContent << " expanded " << c.expanded);
        QToolBoxWidget group(nullptr, 0);
        // Taken before setup(), so the checks also show that setup() changes the existing parts
        // and does not replace them.
        const GroupParts parts = groupPartsOf(&group);
        auto *content = c.withContent ? new QLabel(QStringLiteral("inside")) : nullptr;
        group.setup(QStringLiteral("Crop"), content, c.expanded);
        EXPECT_EQ(parts.title->text(), QStringLiteral("Crop"));
        EXPECT_EQ(parts.contentLayout->count(), c.withContent ? 1 : 0);
        if (content) {
            // The label was created without a parent; being adopted by the content widget is what
            // gets it deleted with the group.
            EXPECT_EQ(content->parentWidget(), parts.content);
        }
        EXPECT_EQ(parts.content->isHidden(), !c.expanded);
        EXPECT_EQ(arrowOf(parts), c.expanded ? Arrow::Down : Arrow::Right);
        EXPECT_EQ(parts.contentLayout->contentsMargins(), QMargins(0, 0, 0, 0));
    }
}

TEST(ToolBoxWidget, IndentWidensTheContentMargin)
{
    // The second constructor argument is the indent: 1 gives a left margin of 6, while 0 gives 0
    // in the test above. A later setContentMargins() replaces all four margins, including the
    // indent.
    QToolBoxWidget group(nullptr, 1);
    group.setup(QStringLiteral("Adjust"), nullptr, true);
    EXPECT_EQ(groupPartsOf(&group).contentLayout->contentsMargins(), QMargins(6, 0, 0, 0));
    group.setContentMargins(1, 2, 3, 4);
    EXPECT_EQ(groupPartsOf(&group).contentLayout->contentsMargins(), QMargins(1, 2, 3, 4));
}

TEST(ToolBoxWidget, DisabledContentStillFolds)
{
    QToolBoxWidget group(nullptr, 0);
    auto *content = new QLabel(QStringLiteral("inside"));
    group.setup(QStringLiteral("Adjust"), content, true);
    const GroupParts parts = groupPartsOf(&group);

    // Only the content and the action button are switched off. The header has to stay enabled,
    // because a disabled button ignores clicks and the group could no longer be folded.
    group.setContentEnabled(false);
    EXPECT_FALSE(content->isEnabled());
    EXPECT_FALSE(parts.action->isEnabled());
    EXPECT_TRUE(parts.header->isEnabled());
    EXPECT_FALSE(parts.content->isHidden()) << "disabling does not fold";

    QTest::mouseClick(parts.header, Qt::LeftButton);
    EXPECT_TRUE(parts.content->isHidden());
    QTest::mouseClick(parts.header, Qt::LeftButton);
    EXPECT_FALSE(parts.content->isHidden());

    group.setContentEnabled(true);
    EXPECT_TRUE(content->isEnabled());
    EXPECT_TRUE(parts.action->isEnabled());
}

TEST(ToolBoxWidget, ActionButtonSendsTheActionName)
{
    // The null name stands for a group whose actionName is left untouched; the signal is sent in
    // that case too.
    for (const QString &name : {QString(), QStringLiteral("adjust")}) {
        QToolBoxWidget group(nullptr, 0);
        group.setup(QStringLiteral("Adjust"), nullptr, true);
        if (!name.isNull())
            group.actionName = name;
        QSignalSpy spy(&group, &QToolBoxWidget::actionTrigged);
        QTest::mouseClick(groupPartsOf(&group).action, Qt::LeftButton);
        // Fatal, because the next line reads the first recorded signal and would index an empty
        // list.
        ASSERT_EQ(spy.count(), 1);
        EXPECT_EQ(spy.at(0).at(0).toString(), name.isNull() ? QString() : name);
    }
}

TEST(ToolBoxWidget, ActionButtonCanBeHidden)
{
    QToolBoxWidget group(nullptr, 0);
    group.setActionVisible(false);
    EXPECT_TRUE(groupPartsOf(&group).action->isHidden());
    group.setActionVisible(true);
    EXPECT_FALSE(groupPartsOf(&group).action->isHidden());
}

// Run once more under QT_SCALE_FACTOR 1.25, 2 and 3 (see CMakeLists.txt).
TEST(ScreenRatioToolBox, ArrowsAreDrawnAtHalfSizeAndFitTheirLabel)
{
    QToolBoxWidget group(nullptr, 0);
    const GroupParts parts = groupPartsOf(&group);
    const double ratio = group.devicePixelRatioF();
    // Pixel sizes of the two arrows: 14 × 18 and 18 × 14.
    const QSize pixels[2] = {QSize(14, 18), QSize(18, 14)};
    // Pass 0 folds the group and checks the right arrow, pass 1 unfolds it and checks the down
    // arrow.
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(::testing::Message() << "ratio " << ratio << (i ? " down" : " right"));
        if (i == 0)
            group.collapse();
        else
            group.expand();
        const QPixmap arrow = parts.arrow->pixmap();
        const QSizeF logical = arrow.deviceIndependentSize();
        if (ratio < 1.001) {
            // At ratio 1 the picture itself is scaled down, giving 7 × 9 and 9 × 7 pixels.
            EXPECT_EQ(arrow.size(), pixels[i] / 2);
            EXPECT_DOUBLE_EQ(arrow.devicePixelRatio(), 1.0);
        } else {
            EXPECT_EQ(arrow.size(), pixels[i]) << "full pixel size on a dense screen";
            // The pixels are kept and the ratio does the shrinking. At 1.25 the pixmap is tagged
            // 2.0, so 14 × 18 covers 7 × 9 logical pixels; at 3 it covers about 4.7 × 6, which is
            // why the exact half size is checked only up to ratio 2.
            EXPECT_DOUBLE_EQ(arrow.devicePixelRatio(), std::max(2.0, ratio));
        }
        if (ratio < 2.001) {
            EXPECT_EQ(logical, QSizeF(pixels[i]) / 2);
        }
        EXPECT_LE(logical.width(), 9.0);
        EXPECT_LE(logical.height(), 9.0);
    }
    EXPECT_EQ(parts.arrow->size(), QSize(9, 9));
}

// Each test gets its own row, starting unchecked with an empty report list.
class OnOffWidgetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        row = std::make_unique<QOnOffWidget>();
        row->setDescription(QStringLiteral("Blemish removal"));
        row->propertyName = QStringLiteral("DEBLEMISH_NAME");
        caption = row->findChild<ClickableLabel *>(QStringLiteral("descLabel"));
        box = row->findChild<QCheckBox *>(QStringLiteral("onoffChckButn"));
        // A fatal failure in SetUp() makes gtest skip the test body, so the tests can use both
        // pointers unchecked.
        ASSERT_TRUE(caption && box);
        QObject::connect(row.get(), &QOnOffWidget::onOffStateChanged,
                         [this](const QString &key, int state) { reports << qMakePair(key, state); });
    }

    using Report = QPair<QString, int>;
    // Declared before the row so that it is destroyed after it: the connected lambda writes here,
    // and the list must outlive the sender.
    QList<Report> reports;
    std::unique_ptr<QOnOffWidget> row;
    // Both pointers are children of the row and are deleted with it.
    ClickableLabel *caption = nullptr;
    QCheckBox *box = nullptr;
};

TEST_F(OnOffWidgetTest, CaptionAndSwitchClicksReportAlike)
{
    EXPECT_EQ(caption->text(), QStringLiteral("Blemish removal"));
    QTest::mouseClick(caption, Qt::LeftButton);
    EXPECT_TRUE(box->isChecked());
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_FALSE(box->isChecked());
    QTest::mouseClick(caption, Qt::LeftButton);
    QTest::mouseClick(caption, Qt::LeftButton);
    // The states are Qt::CheckState values: 2 is Checked and 0 is Unchecked. Four clicks, whether
    // on caption or box, give four alternating reports.
    EXPECT_EQ(
        reports,
        (QList<Report>{
            {"DEBLEMISH_NAME", 2}, {"DEBLEMISH_NAME", 0}, {"DEBLEMISH_NAME", 2}, {"DEBLEMISH_NAME", 0}}));
}

TEST_F(OnOffWidgetTest, ReleaseOutsideTheCaptionStillToggles)
{
    // Through the window, so that Qt routes the release to the widget that took the press.
    row->resize(200, 30);
    ASSERT_TRUE(showAndWait(row.get()));
    // The window handle exists only once the row has a native window, hence after showing it. The
    // row is the top-level widget, so positions mapped to it are window positions too.
    QWindow *window = row->windowHandle();
    ASSERT_TRUE(window);
    const QPoint inside = caption->mapTo(row.get(), caption->rect().center());
    const QPoint outside = box->mapTo(row.get(), box->rect().center());
    // If the release point lay on the caption, the test would pass without proving anything.
    ASSERT_FALSE(caption->geometry().contains(outside));
    QTest::mousePress(window, Qt::LeftButton, {}, inside);
    QTest::mouseRelease(window, Qt::LeftButton, {}, outside);
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(reports, (QList<Report>{{"DEBLEMISH_NAME", 2}}));
}

TEST_F(OnOffWidgetTest, SetCheckStateReportsOnlyWhenNotBlocked)
{
    row->setCheckState(Qt::Checked, true);
    EXPECT_TRUE(box->isChecked());
    EXPECT_TRUE(reports.isEmpty());
    // The block must be lifted again, otherwise the click below would change the box without a
    // report.
    EXPECT_FALSE(box->signalsBlocked());

    QTest::mouseClick(caption, Qt::LeftButton);
    EXPECT_FALSE(box->isChecked());
    row->setCheckState(Qt::Checked, false);
    row->setCheckState(Qt::Checked, false); // no change, nothing to report
    // The blocked call left the box checked, so the click reports 0 and the first unblocked call
    // reports 2.
    EXPECT_EQ(reports, (QList<Report>{{"DEBLEMISH_NAME", 0}, {"DEBLEMISH_NAME", 2}}));
}

TEST_F(OnOffWidgetTest, SwitchIsASmallFixedImage)
{
    EXPECT_EQ(box->minimumSize(), QSize(20, 10));
    EXPECT_EQ(box->maximumSize(), QSize(20, 10));
    EXPECT_EQ(box->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    EXPECT_EQ(box->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    EXPECT_TRUE(box->styleSheet().contains(QStringLiteral(":/cg/icon/CK_OnOff2.png")));
    EXPECT_EQ(caption->font().weight(), QFont::Normal);

    // The two switch images differ where the knob sits.
    QImage states[2];
    for (int i = 0; i < 2; ++i) {
        // Blocked, as only the picture matters here.
        row->setCheckState(i ? Qt::Checked : Qt::Unchecked, true);
        states[i] = box->grab().toImage();
    }
    EXPECT_NE(states[0], states[1]);
}

// The count rises on release, not on press. The second release has no press before it, uses the
// right button and lies far outside the label, and it still counts.
TEST(ClickableLabel, EveryReleaseClicks)
{
    ClickableLabel label;
    QSignalSpy spy(&label, &ClickableLabel::clicked);
    press(&label, QPointF(2, 2));
    EXPECT_EQ(spy.count(), 0);
    release(&label, QPointF(2, 2));
    release(&label, QPointF(500, 500), Qt::RightButton);
    EXPECT_EQ(spy.count(), 2);
}

} // namespace
