#include "iqimagereadthread.h"

#include "iqimageformats.h"

#include <QImageReader>

IQImageReadThread::IQImageReadThread(const QString &file) : m_file(file) {}

IQImageReadThread::~IQImageReadThread() = default;

void IQImageReadThread::run()
{
    QImageReader reader(m_file);
    reader.setAutoTransform(true);
    // Process-wide: very large photographs decode.
    QImageReader::setAllocationLimit(0);

    QImage image = reader.read();
    if (image.isNull()) {
        emit readFinished(m_file, QImage(), QImage());
        return;
    }

    // The width after orientation counts.
    if (image.width() % 4 != 0) {
        const int width = (image.width() + 3) / 4 * 4;
        image = image.scaled(width, image.height(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }

    QImage mask;
    if (image.hasAlphaChannel() && !IQImageFormats::isRawFormat(m_file)) {
        mask = image.createAlphaMask();
        mask.invertPixels();
    }

    // No second full-size copy: RGB32 pixels (0xffRRGGBB) are ARGB32 ones, relabelled whatever
    // memory holds them (a decoder's shared pages, which Qt converts only by copying).
    if (image.format() == QImage::Format_RGB32)
        image.reinterpretAsFormat(QImage::Format_ARGB32);
    else if (image.format() != QImage::Format_ARGB32)
        image.convertTo(QImage::Format_ARGB32);
    // Stretching or converting a very large picture can run out of memory.
    if (image.isNull())
        mask = QImage();

    emit readFinished(m_file, image, mask);
}
