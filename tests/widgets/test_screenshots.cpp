// Renders a mock tool panel built from the panel controls, and each overlay, and writes
// them to the output folder (<name>_<ratio>x.png); under Xvfb with QT_QPA_PLATFORM=xcb
// and QT_SCALE_FACTOR=2 this gives the dense-screen pictures.
#include "aboutbox.h"
#include "pixmaptextbutton.h"
#include "qhistogramwidget.h"
#include "qonoffwidget.h"
#include "qsliderwidget.h"
#include "qtoast.h"
#include "qtoolboxwidget.h"
#include "qwaitingdialog.h"
#include "testutil.h"
#include "widgettest.h"

#include <QApplication>
#include <QButtonGroup>
#include <QFile>
#include <QGraphicsOpacityEffect>
#include <QImageReader>
#include <QLabel>
#include <QLinearGradient>
#include <QMessageBox>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QSet>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

using namespace widgettest;

namespace {

// The gradient runs from corner to corner and covers every pixel, which matters because a new
// QPixmap has undefined contents.
QPixmap preview(const QColor &from, const QColor &to)
{
    QPixmap pixmap(96, 96);
    QPainter painter(&pixmap);
    QLinearGradient gradient(0, 0, 96, 96);
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    painter.fillRect(pixmap.rect(), gradient);
    return pixmap;
}

// Returns a row without a parent, so the caller has to hand it to a container that takes it over.
// The range is set before the value, so that a value such as -40 already lies within the limits
// when it arrives.
QSliderWidget *sliderRow(const QString &caption, const QString &key, int min, int max, int value)
{
    auto *row = new QSliderWidget;
    row->setDescription(caption);
    row->setRange(min, max);
    row->propertyName = key;
    row->setValue(value);
    return row;
}

TEST(Screenshot, MockToolPanel)
{
    QFile file(QStringLiteral(":/qss/psblack.css"));
    // The style sheet is a compiled-in resource; without it the picture would show unstyled
    // controls, so the test stops here.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));

    QScrollArea panel;
    // Set on the scroll area, it also applies to the widgets that are added below it later.
    panel.setStyleSheet(QString::fromUtf8(file.readAll()));
    panel.setWidgetResizable(true);
    auto *content = new QWidget;
    // A plain QWidget paints its palette's window colour only with this flag set.
    content->setAutoFillBackground(true);
    QPalette palette = content->palette();
    palette.setColor(QPalette::Window, QColor("#222222"));
    content->setPalette(palette);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *adjust = new QToolBoxWidget(nullptr, 0);
    adjust->setup(QStringLiteral("Adjust"), nullptr, true);
    adjust->actionName = QStringLiteral("adjust");
    // Called after setup(), since these margins are meant to replace the ones the group starts
    // with.
    adjust->setContentMargins(12, 8, 12, 8);
    adjust->addContentWidget(
        sliderRow(QStringLiteral("Contrast"), QStringLiteral("CONTRAST_NAME"), -100, 100, 25));
    adjust->addContentWidget(
        sliderRow(QStringLiteral("Exposure"), QStringLiteral("EXPOSURE_NAME"), -100, 100, -40));
    adjust->addContentWidget(
        sliderRow(QStringLiteral("Saturation"), QStringLiteral("SATURATION_NAME"), 0, 100, 70));
    auto *onOff = new QOnOffWidget;
    onOff->setDescription(QStringLiteral("Blemish removal"));
    onOff->setCheckState(Qt::Checked, true);
    adjust->addContentWidget(onOff);
    layout->addWidget(adjust);

    auto *retouch = new QToolBoxWidget(nullptr, 0);
    retouch->setup(QStringLiteral("AI Retouch"), nullptr, true);
    retouch->setContentMargins(12, 8, 12, 8);
    // Parented to the box for its lifetime only: a QButtonGroup does not own its buttons. It is
    // exclusive by default, so checking one choice unchecks the others.
    auto *group = new QButtonGroup(retouch);
    const struct
    {
        const char *caption;
        QColor from, to;
    } choices[] = {{"Lowlight Recovery", QColor(20, 30, 60), QColor(230, 180, 90)},
                   {"Noise Reduction", QColor(60, 120, 60), QColor(200, 230, 200)},
                   {"Haze Removal", QColor(150, 160, 170), QColor(40, 90, 160)}};
    for (const auto &choice : choices) {
        auto *button = new PixmapTextButton;
        button->setFixedSize(210, 56);
        button->setCheckable(true);
        button->setText(QString::fromLatin1(choice.caption));
        button->setPixmap(preview(choice.from, choice.to));
        group->addButton(button);
        retouch->addContentWidget(button);
    }
    // buttons() keeps the order of adding, so this checks "Noise Reduction" and the picture shows
    // both checked and unchecked choices.
    group->buttons().at(1)->setChecked(true);
    layout->addWidget(retouch);

    auto *crop = new QToolBoxWidget(nullptr, 0);
    // Folded and disabled, so that the picture also shows this state beside the two open groups.
    crop->setup(QStringLiteral("Crop"), nullptr, false);
    crop->setContentEnabled(false);
    layout->addWidget(crop);
    // Takes up the spare height; otherwise the groups would be spread over the panel.
    layout->addStretch();

    // The layout is filled before this call, as QScrollArea expects, and the scroll area becomes
    // the owner of the content.
    panel.setWidget(content);
    panel.resize(260, 520);
    ASSERT_TRUE(showAndWait(&panel));
    const QPixmap shot = panel.grab();
    const double ratio = panel.devicePixelRatioF();
    EXPECT_DOUBLE_EQ(shot.devicePixelRatio(), ratio);
    // The grab is in device pixels: 260 × 520 becomes 520 × 1040 at ratio 2 and 325 × 650 at ratio
    // 1.25.
    EXPECT_EQ(shot.size(), (QSizeF(panel.size()) * ratio).toSize());
    const QString name = QStringLiteral("panel_controls_%1x.png").arg(ratio);
    EXPECT_TRUE(shot.save(testutil::outputPath(name)));

    // The group header is drawn in its own grey.
    const QImage image = shot.toImage();
    // The point lies 40 pixels from the right end and 4 below the top, away from the title. It is
    // worked out in logical pixels and then multiplied, because the image is in device pixels.
    const QPoint header = adjust->mapTo(&panel, QPoint(adjust->width() - 40, 4)) * ratio;
    EXPECT_TRUE(near(image.pixel(header), QColor("#303030"), 0)) << std::hex << image.pixel(header);
}

// Puts the widget's ratio into the file name, so runs at different scales do not overwrite each
// other: "toast" at ratio 2 gives toast_2x.png.
QString shotPath(const QString &name, const QWidget *widget)
{
    return testutil::outputPath(QStringLiteral("%1_%2x.png").arg(name).arg(widget->devicePixelRatioF()));
}

TEST(Screenshot, Overlays)
{
    // The toast over a photograph, once faded in.
    QImageReader reader(testutil::dataPath(QStringLiteral("fruits.jpg")));
    // Must come before read(), which is where the stored orientation is applied.
    reader.setAutoTransform(true);
    const QImage photo = reader.read();
    ASSERT_FALSE(photo.isNull());
    QLabel host;
    // Expanding fills the whole 480 × 320 host and lets the excess be cut off, so no empty strip
    // lies behind the toast.
    host.setPixmap(QPixmap::fromImage(photo.scaled(480, 320, Qt::KeepAspectRatioByExpanding)));
    host.resize(480, 320);
    ASSERT_TRUE(showAndWait(&host));
    QToast::showText(
        QStringLiteral("The current file cannot be opened. It is either damaged or unsupported."), 600, 0.5,
        0.5, &host);
    auto *toast = host.findChild<QToast *>();
    ASSERT_TRUE(toast);
    // Jumps the animation that ends at 1.0 to its end instead of waiting for it. Others are left
    // alone, as moving a fade-out forward would hide the toast.
    for (QPropertyAnimation *animation : toast->findChildren<QPropertyAnimation *>())
        if (animation->endValue().toDouble() == 1.0)
            animation->setCurrentTime(animation->duration());
    // The same view without the toast gives the background colour that the blend check needs. The
    // toast is shown again before the second shot.
    const QImage plainShot = [&] {
        toast->hide();
        const QImage shot = host.grab().toImage();
        toast->show();
        return shot;
    }();
    const QImage toastShot = host.grab().toImage();
    EXPECT_TRUE(toastShot.save(shotPath(QStringLiteral("toast"), &host)));
    {
        // A 1-pixel black border, rgba(89, 89, 89, 128) over the photo and white text.
        // The one-line message is wider than the host; only its middle is on the picture.
        // The shots are in device pixels; a logical pixel is read at its centre.
        const double r = toastShot.devicePixelRatio();
        // Adding half a pixel aims at the centre: logical 10 becomes device 21 at ratio 2, and 13
        // at ratio 1.25.
        const auto device = [r](QPoint p) { return QPoint(int((p.x() + 0.5) * r), int((p.y() + 0.5) * r)); };
        // Cut to the host, since points beyond it are not in the image.
        const QRect g = toast->geometry() & host.rect();
        ASSERT_GT(g.height(), 20);
        const QColor border = toastShot.pixelColor(device({g.center().x(), g.top()}));
        EXPECT_LE(std::max({border.red(), border.green(), border.blue()}), 16) << "border";
        const QPoint inside = device({g.center().x(), g.top() + 3}); // above the text
        const QColor under = plainShot.pixelColor(inside), over = toastShot.pixelColor(inside);
        // Expected blend of grey 89 at alpha 128 with the photo: for a photo value of 200, (200 *
        // 127 + 89 * 128) / 255 is 144.
        for (auto [u, o] :
             {std::pair{under.red(), over.red()}, {under.green(), over.green()}, {under.blue(), over.blue()}})
            EXPECT_NEAR(o, (u * 127 + 89 * 128) / 255, 4) << "translucent grey panel";
        int white = 0;
        const QRect d(device(g.topLeft()), device(g.bottomRight()));
        for (int y = d.top(); y <= d.bottom(); ++y)
            for (int x = d.left(); x <= d.right(); ++x) {
                const QColor c = toastShot.pixelColor(x, y);
                // Counts a pixel when all three channels are bright. Even a pure white photo comes
                // through the panel at only about 171, so pixels of 235 and above come from the
                // text.
                white += c.red() >= 235 && c.green() >= 235 && c.blue() >= 235;
            }
        EXPECT_GT(white, 40) << "white text";
    }
    // Deleting the toast also removes it from the host's children, so the host does not delete it
    // a second time.
    delete toast;

    // The waiting dialog on a mid grey, so that its translucent panel shows.
    QWaitingDialog dialog;
    dialog.resize(104, 104);
    QPixmap panel = dialog.grab();
    QPixmap backdrop(panel.size());
    // With equal ratios the panel is drawn pixel for pixel and fills the backdrop exactly.
    backdrop.setDevicePixelRatio(panel.devicePixelRatio());
    backdrop.fill(QColor(150, 150, 150));
    // The painter is a temporary that ends with this statement, so the backdrop is free to be
    // saved on the next line.
    QPainter(&backdrop).drawPixmap(0, 0, panel);
    EXPECT_TRUE(backdrop.save(shotPath(QStringLiteral("waiting_dialog"), &dialog)));
    {
        // A rounded square of rgba(34, 34, 34, 128) with radius 12: the corner keeps the grey.
        const QImage shot = backdrop.toImage();
        EXPECT_EQ(shot.pixelColor(1, 1), QColor(150, 150, 150)) << "rounded corner";
        const QColor side = shot.pixelColor(4, shot.height() / 2);
        // Grey 150 under grey 34 at alpha 128 gives (150 * 127 + 34 * 128) / 255 = 91. The point
        // at half height is clear of the rounded corners.
        EXPECT_NEAR(side.red(), (150 * 127 + 34 * 128) / 255, 4) << "panel";
        EXPECT_EQ(side.red(), side.green());
        EXPECT_EQ(side.red(), side.blue());
    }

    QHistogramWidget histogram;
    histogram.resize(220, 100);
    histogram.setImage(photo);
    const QImage histogramShot = histogram.grab().toImage();
    EXPECT_TRUE(histogramShot.save(shotPath(QStringLiteral("histogram"), &histogram)));
    {
        // Bars of (244, 244, 244) rising from the bottom on a #222222 ground.
        int bars = 0, ground = 0;
        // The bottom row meets a bar in each column that has one, and the top row meets the ground
        // wherever a bar stays short of it. Each must hold for more than half the columns, so
        // neither an empty nor a completely filled histogram passes.
        for (int x = 0; x < histogramShot.width(); ++x) {
            bars += histogramShot.pixelColor(x, histogramShot.height() - 1) == QColor(244, 244, 244);
            ground += histogramShot.pixelColor(x, 0) == QColor(0x22, 0x22, 0x22);
        }
        EXPECT_GT(bars, histogramShot.width() / 2);
        EXPECT_GT(ground, histogramShot.width() / 2);
    }

    QWidget owner;
    showAboutBox(&owner,
                 {{0, QStringLiteral("Corvane AI Glossmere")},
                  {1, QStringLiteral("Version: 1.0.0")},
                  {2, QStringLiteral("<a style='color: #3399FF;' href=\"https://glossmere.example\">"
                                     "https://glossmere.example</a>")},
                  {3, QStringLiteral("<a style='color: #3399FF;' href=\"https://glossmere.example/support\">"
                                     "https://glossmere.example/support</a>")},
                  {4, QStringLiteral("Copyright © 2025 Corvane. All rights reserved.")},
                  {5, QStringLiteral(":/cg/icon/icon_retouch.png")}},
                 false);
    // The box is looked up among the owner's children, so it has to be created with the owner as
    // its parent.
    auto *box = owner.findChild<QMessageBox *>();
    ASSERT_TRUE(box);
    // Showing a window takes a while, so the grab waits until it is exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box, testutil::waitBound(5000)));
    const QImage boxShot = box->grab().toImage();
    EXPECT_TRUE(boxShot.save(shotPath(QStringLiteral("about_box"), box)));
    {
        // Its texts and icon: more than a few colours.
        QSet<QRgb> colours;
        // Every second pixel in both directions is enough to count colours, at a quarter of the
        // work.
        for (int y = 0; y < boxShot.height(); y += 2)
            for (int x = 0; x < boxShot.width(); x += 2)
                colours.insert(boxShot.pixel(x, y));
        EXPECT_GT(colours.size(), 20);
    }
    delete box;
    // Deferred deletions normally wait for an event loop, which does not run here. A null receiver
    // handles them for all objects while the owner still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace
