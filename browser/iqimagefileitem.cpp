#include "iqimagefileitem.h"

#include <QFileInfo>
#include <QImageReader>

QImage IQImageFileItem::thumbnail(const QSize &size)
{
    QImageReader reader(filePath());
    reader.setAutoTransform(true);
    QImageReader::setAllocationLimit(0);
    // The stored size, before orientation: a quarter-turned picture comes back with
    // width and height exchanged, which still fits a square request.
    const QSize stored = reader.size();
    if (!stored.isValid()) {
        // A reader that cannot tell the size beforehand: read, then fit.
        const QImage image = reader.read();
        if (image.isNull())
            return image;
        return image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    QSize scaled = stored.scaled(size, Qt::KeepAspectRatio);
    // A very thin picture keeps at least one pixel across instead of failing to read.
    if (!size.isEmpty())
        scaled = scaled.expandedTo(QSize(1, 1));
    reader.setScaledSize(scaled);
    return reader.read();
}

QString IQImageFileItem::text()
{
    return QFileInfo(filePath()).fileName();
}

QImage IQImageFileItem::image()
{
    QImageReader reader(filePath());
    reader.setAutoTransform(true);
    QImageReader::setAllocationLimit(0);
    return reader.read();
}
