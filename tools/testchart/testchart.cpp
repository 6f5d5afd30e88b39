/*
 * Paints the whole chart in one pass with a single painter, back to front: gradient, grid,
 * gratings, rings, patches, corner blocks, frame and title. Later layers cover earlier ones, so
 * the order of the sections matters. Most sizes are integer fractions of the width or height, many
 * with a lower bound in pixels that keeps them readable on a small chart.
 */
#include "testchart.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>

QImage makeTestChart(int width, int height)
{
    QImage chart(width, height, QImage::Format_RGB32);
    QPainter p(&chart);

    QLinearGradient ground(0, 0, width, height);
    ground.setColorAt(0, QColor(235, 235, 228));
    ground.setColorAt(1, QColor(200, 208, 220));
    p.fillRect(chart.rect(), ground);

    // Grid: thin lines every 100 pixels, heavy ones every 500 with coordinates.
    QFont label(QStringLiteral("Liberation Sans"));
    // A height of 4000 gives 25-pixel labels; below 2080 the bound of 12 applies.
    label.setPixelSize(std::max(12, height / 160));
    p.setFont(label);
    for (int x = 0; x < width; x += 100) {
        p.setPen(QPen(x % 500 == 0 ? QColor(40, 40, 40) : QColor(150, 150, 150), x % 500 == 0 ? 3 : 1));
        p.drawLine(x, 0, x, height);
    }
    for (int y = 0; y < height; y += 100) {
        p.setPen(QPen(y % 500 == 0 ? QColor(40, 40, 40) : QColor(150, 150, 150), y % 500 == 0 ? 3 : 1));
        p.drawLine(0, y, width, y);
    }
    p.setPen(QColor(20, 20, 20));
    // Labels get their own pass after both sets of lines, so no grid line is drawn across the
    // text. drawText takes the baseline, so the pixel size is added to put the text below its
    // line.
    for (int y = 0; y < height; y += 500)
        for (int x = 0; x < width; x += 500)
            p.drawText(x + 8, y + 8 + label.pixelSize(), QStringLiteral("%1,%2").arg(x).arg(y));

    // Gratings of 1, 2 and 4 pixel lines: aliasing shows as moire when drawn reduced.
    const int band = std::max(40, height / 20);
    for (int i = 0; i < 3; ++i) {
        // Periods are 2, 4 and 8 pixels. Half of each is painted black over the white area, which
        // gives lines and gaps of 1, 2 and 4 pixels.
        const int period = 2 << i;
        const QRect area(width / 10, height / 10 + i * (band + band / 2), width * 3 / 10, band);
        p.fillRect(area, Qt::white);
        for (int x = area.left(); x < area.right(); x += period)
            p.fillRect(x, area.top(), period / 2, area.height(), Qt::black);
    }

    // Concentric rings.
    const QPoint centre(width * 7 / 10, height * 3 / 10);
    const int radius = std::min(width, height) / 5;
    p.setRenderHint(QPainter::Antialiasing);
    // The radius shrinks by 6 while the pen is 3 wide, so rings and gaps are equally broad.
    for (int r = radius; r > 0; r -= 6) {
        p.setPen(QPen(Qt::black, 3));
        p.drawEllipse(centre, r, r);
    }

    // Colour patches: primaries, secondaries and a grey ramp.
    const QColor patches[] = {Qt::red, Qt::green, Qt::blue, Qt::cyan, Qt::magenta, Qt::yellow};
    const int patch = std::max(40, width / 30);
    const int top = height * 7 / 10;
    // Multiplying before dividing keeps the step exact for longer: a width of 6000 gives patches
    // of 200 at steps of 250.
    for (int i = 0; i < 6; ++i)
        p.fillRect(width / 10 + i * patch * 5 / 4, top, patch, patch, patches[i]);
    // Sixteen steps of 17 run from 0 to exactly 255 (15 * 17), so the ramp includes full black and
    // full white.
    for (int i = 0; i < 16; ++i)
        p.fillRect(width / 10 + i * patch * 5 / 8, top + patch * 3 / 2, patch / 2, patch,
                   QColor(i * 17, i * 17, i * 17));

    // Corners: a coloured block with its name, and a one-pixel frame at the very edge.
    p.setRenderHint(QPainter::Antialiasing, false);
    const int block = std::max(60, width / 25);
    const struct
    {
        QPoint at;
        QColor colour;
        const char *name;
    } corners[] = {{{0, 0}, Qt::red, "TL"},
                   {{width - block, 0}, Qt::green, "TR"},
                   {{0, height - block}, Qt::blue, "BL"},
                   {{width - block, height - block}, QColor(255, 140, 0), "BR"}};
    QFont big = label;
    big.setPixelSize(block / 2);
    big.setBold(true);
    p.setFont(big);
    for (const auto &c : corners) {
        const QRect r(c.at, QSize(block, block));
        p.fillRect(r, c.colour);
        p.setPen(Qt::white);
        p.drawText(r, Qt::AlignCenter, QString::fromLatin1(c.name));
    }
    // With a one-pixel pen drawRect reaches one pixel past the given size, so width - 1 and height
    // - 1 land on the last column and row. It comes after the corner blocks, which would otherwise
    // cover it.
    p.setPen(QPen(Qt::black, 1));
    p.drawRect(0, 0, width - 1, height - 1);

    QFont title = label;
    title.setPixelSize(std::max(16, height / 40));
    p.setFont(title);
    p.setPen(QColor(20, 20, 20));
    p.drawText(QRect(0, height * 9 / 10, width, height / 10), Qt::AlignCenter,
               QStringLiteral("%1 x %2 test chart").arg(width).arg(height));
    return chart;
}
