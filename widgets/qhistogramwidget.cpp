#include "qhistogramwidget.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {
const QColor barColor(244, 244, 244);
}

QHistogramWidget::QHistogramWidget(QWidget *parent) : QWidget(parent) {}

void QHistogramWidget::setImage(const QImage &image)
{
    if (image.isNull()) {
        m_bins.clear();
    } else {
        const QImage copy =
            image.scaledToWidth(256, Qt::FastTransformation).convertToFormat(QImage::Format_ARGB32);
        m_bins = computeHistogram(copy);
    }
    update();
}

QList<double> QHistogramWidget::computeHistogram(const QImage &image)
{
    QList<double> bins(256, 0.0);
    if (image.isNull())
        return bins;
    // Any other layout is read through a converted copy rather than misread.
    if (image.format() != QImage::Format_ARGB32 && image.format() != QImage::Format_RGB32)
        return computeHistogram(image.convertToFormat(QImage::Format_ARGB32));
    const uchar *row = image.constBits();
    const qsizetype stride = image.bytesPerLine();
    for (int y = 0; y < image.height(); ++y, row += stride) {
        const auto *pixels = reinterpret_cast<const QRgb *>(row);
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = pixels[x];
            if (!(p & 0x80000000u))
                continue;
            bins[qGray(p)] += 1.0;
        }
    }
    const double max = *std::max_element(bins.cbegin(), bins.cend());
    if (max > 0)
        for (double &bin : bins)
            bin /= max;
    return bins;
}

void QHistogramWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const int w = width();
    const int h = height();
    const qsizetype n = m_bins.size();
    if (n == 0) {
        painter.fillRect(rect(), backgroundColor);
        return;
    }
    const double b = double(w) / n;
    for (qsizetype i = 0; i < n; ++i) {
        const int top = static_cast<int>(std::trunc(h - m_bins[i] * h));
        const int first = static_cast<int>(std::trunc(i * b));
        const int last = static_cast<int>(std::trunc((i + 1) * b)) - 1;
        if (last < first)
            continue;
        const int columns = last - first + 1;
        painter.fillRect(first, top, columns, h - top, barColor);
        painter.fillRect(first, 0, columns, top, backgroundColor);
    }
}
