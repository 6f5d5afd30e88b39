#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QWidget>

// The grey-level histogram of an image as light bars on a dark ground in sharp columns of
// whole pixels: each bin its own columns from 256 pixels wide, below that each column the
// largest of the bins falling in it. GUI thread; the count runs on a copy 256 pixels wide.
class QHistogramWidget : public QWidget
{
    Q_OBJECT
public:
    explicit QHistogramWidget(QWidget *parent = nullptr);

    // Replaces the histogram by that of the image, or clears it for a null image.
    void setImage(const QImage &image);
    // Empty (no image) or 256 values in [0, 1], the largest 1 unless all are 0.
    const QList<double> &bins() const { return m_bins; }

    // The normalised qGray bins of an image in QImage::Format_ARGB32; pixels with alpha
    // below 128 are not counted. Rows are walked by bytesPerLine().
    static QList<double> computeHistogram(const QImage &image);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<double> m_bins;
    QColor backgroundColor{0x22, 0x22, 0x22};
};
