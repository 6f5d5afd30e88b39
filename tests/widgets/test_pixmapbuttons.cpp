/*
 * Checks the two pixmap buttons by drawing them into images and reading pixels back. Helpers make
 * one-colour pixmaps, send hover events directly and find the rectangle a colour covers, so
 * position, size and state can be compared as plain numbers. PixmapButton is tested for its size,
 * its scaling at different screen ratios, hover and checked fills, and fading; PixmapTextButton
 * for its preview, caption position and colours. State has to be set before the button is
 * rendered, since an image shows only the moment it was taken.
 */
#include "pixmapbutton.h"
#include "pixmaptextbutton.h"
#include "widgettest.h"

#include <QApplication>
#include <QEnterEvent>
#include <QPainter>

#include <gtest/gtest.h>

using namespace widgettest;

namespace {

// Width and height are in pixels of a pixmap with ratio 1; the buttons apply their own scaling to
// it.
QPixmap solid(int w, int h, const QColor &color)
{
    QPixmap pixmap(w, h);
    pixmap.fill(color);
    return pixmap;
}

// Delivered straight to the widget, so the hover state does not depend on where the real pointer
// is.
void enter(QWidget *widget)
{
    QEnterEvent event(QPointF(1, 1), QPointF(1, 1), widget->mapToGlobal(QPointF(1, 1)));
    QApplication::sendEvent(widget, &event);
}

void leave(QWidget *widget)
{
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(widget, &event);
}

// The bounding rectangle of the pixels near the colour.
QRect extentOf(const QImage &image, const QColor &color, int tolerance = 0)
{
    // Starts as a null rectangle, and uniting that with a pixel gives just the pixel. With no
    // match it stays null, so callers can test isEmpty().
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (near(image.pixel(x, y), color, tolerance))
                box |= QRect(x, y, 1, 1);
    return box;
}

bool allTransparent(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0)
                return false;
    return true;
}

TEST(PixmapButton, FreshButtonIsSquareAndDrawsNothing)
{
    PixmapButton button;
    EXPECT_EQ(button.size(), QSize(32, 32));
    EXPECT_EQ(button.fixedSize(), QSize(32, 32));
    // Read by name as well as through the getter, so that the properties stay reachable for style
    // sheets and generic code.
    EXPECT_EQ(button.property("fixedSize").toSize(), QSize(32, 32));
    EXPECT_TRUE(button.property("pixmap").value<QPixmap>().isNull());
    EXPECT_FALSE(button.property("fadeInactive").toBool());
    EXPECT_TRUE(allTransparent(render(&button)));

    // Setting the property must resize the widget at once, not merely store the value.
    button.setProperty("fixedSize", QSize(24, 20));
    EXPECT_EQ(button.size(), QSize(24, 20));
    EXPECT_EQ(button.fixedSize(), QSize(24, 20));
}

// The cases below that depend on the screen run at the test program's ratio; ctest runs
// them once more under QT_SCALE_FACTOR 1.25, 2 and 3.
TEST(ScreenRatioPixmapButton, PixmapIsDrawnAtHalfSizeCentred)
{
    const double ratio = qApp->devicePixelRatio();
    PixmapButton button;
    button.setPixmap(solid(32, 32, Qt::red));
    const QPixmap stored = button.pixmap();
    EXPECT_EQ(stored.size(), QSize(32, 32));
    // A pixmap on a dense screen is tagged with at least 2.0: ratio 1.25 gives 2.0 and a side of
    // 16, ratio 3 gives 3.0 and a side of about 10.7.
    const double expectedRatio = ratio < 1.001 ? 1.0 : std::max(2.0, ratio);
    EXPECT_DOUBLE_EQ(stored.devicePixelRatio(), expectedRatio);

    // Drawn over 32 / expectedRatio logical pixels (32 / 2 at ratio 1), centred.
    const double side = ratio < 1.001 ? 16.0 : 32.0 / expectedRatio;
    // 16 is the middle of the 32-wide button. At ratio 1 the square starts at 8 and ends at pixel
    // 23; at ratio 3 it runs from about 10.7 to 21.3, so edge pixels are only partly covered.
    const double origin = 16.0 - side / 2;
    const QImage image = render(&button);
    const QRect full = extentOf(image, Qt::red);
    SCOPED_TRACE(::testing::Message() << "ratio " << ratio);
    // Fully covered pixels lie inside, touched pixels reach at most the rounded-out edges.
    EXPECT_GE(full.left(), int(std::floor(origin)));
    EXPECT_LE(full.right(), int(std::ceil(origin + side)) - 1);
    EXPECT_GE(full.width(), int(side) - 1);
    EXPECT_GE(full.height(), int(side) - 1);
    // QRect::center() rounds down for an even width: (8 + 23) / 2 is 15, not 16.
    EXPECT_EQ(full.center(), QPoint(15, 15));
}

TEST(ScreenRatioPixmapButton, RestoreButtonAtRatioOne)
{
    if (qApp->devicePixelRatio() >= 1.001)
        GTEST_SKIP() << "half-size drawing applies below ratio 1.001";
    PixmapButton button;
    button.setFixedSize(16, 16);
    button.setPixmap(solid(16, 16, Qt::red));
    // The 16-pixel picture is drawn 8 wide, leaving (16 - 8) / 2 = 4 on each side. Pressing moves
    // it by one pixel both ways.
    EXPECT_EQ(extentOf(render(&button), Qt::red), QRect(4, 4, 8, 8));
    button.setDown(true);
    EXPECT_EQ(extentOf(render(&button), Qt::red), QRect(5, 5, 8, 8)) << "shifted while pressed";
}

TEST(PixmapButton, HoverHighlightsOnlyWhenEnabled)
{
    struct Case
    {
        const char *name;
        bool checkable, checked, enabled, hovered;
        QColor corner, edge, centre; // pixels (0, 0), (1, 16) and (8, 8) of a 32 × 32 button
    };
    const QColor none(0, 0, 0, 0);
    const QColor dark(Qt::darkGray);
    const QColor light(Qt::lightGray);
    // The corner tells a plain button's full fill from the shape of a checkable one, which leaves
    // (0, 0) clear. The edge and centre tell the checked outline from the hover fill. Disabling
    // removes the hover fill but keeps the outline.
    const Case cases[] = {
        {"plain, hovered", false, false, true, true, dark, dark, dark},
        {"plain, hovered, disabled", false, false, false, true, none, none, none},
        {"checkable, hovered", true, false, true, true, none, dark, dark},
        {"checked", true, true, true, false, none, light, none},
        {"checked, hovered", true, true, true, true, none, dark, dark},
        {"checked, hovered, disabled", true, true, false, true, none, light, none},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PixmapButton button;
        button.setCheckable(c.checkable);
        // Must follow setCheckable(), since a button that is not checkable ignores setChecked().
        button.setChecked(c.checked);
        button.setEnabled(c.enabled);
        if (c.hovered)
            enter(&button);
        const QImage image = render(&button);
        EXPECT_TRUE(near(image.pixel(0, 0), c.corner, 0)) << std::hex << image.pixel(0, 0);
        EXPECT_TRUE(near(image.pixel(1, 16), c.edge, 0)) << std::hex << image.pixel(1, 16);
        EXPECT_TRUE(near(image.pixel(8, 8), c.centre, 0)) << std::hex << image.pixel(8, 8);
        if (c.hovered) {
            leave(&button);
            EXPECT_FALSE(near(render(&button).pixel(8, 8), dark, 0)) << "leaving ends the highlight";
        }
    }
}

TEST(PixmapButton, FadedUntilHoveredOrPressed)
{
    PixmapButton button;
    button.setPixmap(solid(32, 32, Qt::red));
    // Renders anew on each call, so it reports the state at that moment.
    const auto alphaAtCentre = [&button] { return qAlpha(render(&button).pixel(16, 16)); };
    EXPECT_EQ(alphaAtCentre(), 255);

    button.setFadeInactive(true);
    // 102 is 40 percent of 255; the tolerance of 2 allows for rounding while blending.
    EXPECT_NEAR(alphaAtCentre(), 102, 2);
    enter(&button);
    EXPECT_EQ(alphaAtCentre(), 255);
    leave(&button);
    EXPECT_NEAR(alphaAtCentre(), 102, 2);
    button.setDown(true);
    EXPECT_EQ(alphaAtCentre(), 255);
    button.setDown(false);
    EXPECT_NEAR(alphaAtCentre(), 102, 2);
}

class PixmapTextButtonTest : public ::testing::Test
{
protected:
    void SetUp() override { button.setFixedSize(210, 56); }
    PixmapTextButton button;
};

TEST_F(PixmapTextButtonTest, PreviewIsAHalfSizeThumbnailAtTheLeft)
{
    button.setPixmap(solid(96, 96, Qt::green));
    button.setDown(true); // no press offset on this button
    // 96 pixels are halved to 48, and (56 - 48) / 2 = 4 centres the preview vertically.
    EXPECT_EQ(extentOf(render(&button), Qt::green), QRect(14, 4, 48, 48));
}

TEST_F(PixmapTextButtonTest, CaptionStartsBesideThePixmap)
{
    struct Case
    {
        const char *name;
        int pixmapWidth; // 0: a null pixmap, -1: none set
        int left;
    };
    // The caption starts at 14, plus half the pixmap width and a gap of 12 once a pixmap was set:
    // 14 + 48 + 12 = 74 for the preview. A null pixmap still brings the gap, 14 + 0 + 12 = 26, and
    // an odd width rounds up, 14 + 17 + 12 = 43.
    const Case cases[] = {
        {"96 preview", 96, 74}, {"null pixmap", 0, 26}, {"no pixmap", -1, 14}, {"odd width", 33, 43}};
    const QColor caption("#dcdcdc");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Hides the fixture's button on purpose: the "none set" case needs one that never received
        // a pixmap.
        PixmapTextButton button;
        button.setFixedSize(210, 56);
        button.setText(QStringLiteral("HHH"));
        if (c.pixmapWidth > 0)
            button.setPixmap(solid(c.pixmapWidth, 40, Qt::green));
        else if (c.pixmapWidth == 0)
            button.setPixmap(QPixmap());
        const QRect text = extentOf(render(&button), caption, 60);
        ASSERT_FALSE(text.isEmpty());
        // The stem of "H" starts at the left edge of its box, give or take its bearing.
        EXPECT_GE(text.left(), c.left);
        EXPECT_LE(text.left(), c.left + 3);
        EXPECT_NEAR(text.center().y(), 28, 2);
    }
}

TEST_F(PixmapTextButtonTest, CheckedIsBlueAndHoverChangesOnlyTheFill)
{
    const QColor blue(67, 156, 243);
    button.setText(QStringLiteral("HHH"));
    button.setCheckable(true);
    // The one-pixel border is antialiased over the fill: judge its hue, not its value.
    const auto bluish = [](QRgb p) { return qBlue(p) - qRed(p) > 60; };
    // The red limit keeps the dark #222222 fill from passing as a border.
    const auto greyish = [](QRgb p) { return qAbs(qBlue(p) - qRed(p)) < 8 && qRed(p) > 0x22; };
    // The border point is the middle of the top edge, away from the corners. The fill point lies
    // to the lower right, clear of the caption.
    const QPoint border(105, 0);
    const QPoint fill(180, 45);

    QImage image = render(&button);
    EXPECT_TRUE(greyish(image.pixel(border))) << std::hex << image.pixel(border);
    EXPECT_TRUE(near(image.pixel(fill), QColor("#222222"), 0));
    EXPECT_FALSE(extentOf(image, QColor("#dcdcdc"), 60).isEmpty());

    button.setChecked(true);
    image = render(&button);
    EXPECT_TRUE(bluish(image.pixel(border))) << std::hex << image.pixel(border);
    EXPECT_TRUE(near(image.pixel(fill), QColor("#222222"), 0));
    // The border is blue too, so the search is cut to the caption's area.
    EXPECT_FALSE(extentOf(image, blue, 60).intersected(QRect(60, 10, 100, 36)).isEmpty()) << "blue caption";
    EXPECT_TRUE(extentOf(image, QColor("#dcdcdc"), 30).isEmpty());

    enter(&button);
    const QImage hovered = render(&button);
    EXPECT_TRUE(near(hovered.pixel(fill), QColor("#333333"), 0));
    EXPECT_TRUE(bluish(hovered.pixel(border)));
    EXPECT_FALSE(extentOf(hovered, blue, 60).intersected(QRect(60, 10, 100, 36)).isEmpty());
}

} // namespace
