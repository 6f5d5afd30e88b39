// Renders a mock tool panel built from the panel controls and writes it to the output
// folder (panel_controls_<ratio>x.png); under Xvfb with QT_QPA_PLATFORM=xcb and
// QT_SCALE_FACTOR=2 this gives the dense-screen picture.
#include "pixmaptextbutton.h"
#include "qonoffwidget.h"
#include "qsliderwidget.h"
#include "qtoolboxwidget.h"
#include "testutil.h"
#include "widgettest.h"

#include <QApplication>
#include <QButtonGroup>
#include <QFile>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace widgettest;

namespace {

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
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));

    QScrollArea panel;
    panel.setStyleSheet(QString::fromUtf8(file.readAll()));
    panel.setWidgetResizable(true);
    auto *content = new QWidget;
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
    group->buttons().at(1)->setChecked(true);
    layout->addWidget(retouch);

    auto *crop = new QToolBoxWidget(nullptr, 0);
    crop->setup(QStringLiteral("Crop"), nullptr, false);
    crop->setContentEnabled(false);
    layout->addWidget(crop);
    layout->addStretch();

    panel.setWidget(content);
    panel.resize(260, 520);
    ASSERT_TRUE(showAndWait(&panel));
    const QPixmap shot = panel.grab();
    const double ratio = panel.devicePixelRatioF();
    EXPECT_DOUBLE_EQ(shot.devicePixelRatio(), ratio);
    EXPECT_EQ(shot.size(), (QSizeF(panel.size()) * ratio).toSize());
    const QString name = QStringLiteral("panel_controls_%1x.png").arg(ratio);
    EXPECT_TRUE(shot.save(testutil::outputPath(name)));

    // The group header is drawn in its own grey.
    const QImage image = shot.toImage();
    const QPoint header = adjust->mapTo(&panel, QPoint(adjust->width() - 40, 4)) * ratio;
    EXPECT_TRUE(near(image.pixel(header), QColor("#303030"), 0)) << std::hex << image.pixel(header);
}

} // namespace
