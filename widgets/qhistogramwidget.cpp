#include "qhistogramwidget.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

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
    if (n == 0 || w <= 0) {
        painter.fillRect(rect(), backgroundColor);
        return;
    }
    // Bin i runs from column trunc(i b) to trunc((i + 1) b) - 1; narrower than a column it
    // falls in column trunc(i b). Each column shows the largest bin falling in it, so that
    // no level is lost below 256 columns; from 256 on each column has exactly one bin.
    const double b = double(w) / n;
    std::vector<double> columns(size_t(w), -1.0);
    for (qsizetype i = 0; i < n; ++i) {
        const int first = std::clamp(static_cast<int>(std::trunc(i * b)), 0, w - 1);
        const int last = std::clamp(static_cast<int>(std::trunc((i + 1) * b)) - 1, first, w - 1);
        for (int x = first; x <= last; ++x)
            columns[size_t(x)] = std::max(columns[size_t(x)], m_bins[i]);
    }
    for (int x = 0; x < w; ++x) {
        const double bin = columns[size_t(x)];
        const int top = bin < 0 ? h : static_cast<int>(std::trunc(h - bin * h));
        painter.fillRect(x, top, 1, h - top, barColor);
        painter.fillRect(x, 0, 1, top, backgroundColor);
    }
}
