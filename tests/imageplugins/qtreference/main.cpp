// qt-reference-reader: reads an image file with Qt's own readers in this process, as the
// program read files before its decoding workers did, and writes what it read for the tests
// to compare with:
//   qt-reference-reader <file> <scaled width> <scaled height> <auto-transform 0|1> <output>
// The output is "<width> <height> <QImage format> <bytes a line> <format read>\n" and the
// image's lines; an image read with a colour table is written converted to ARGB32 or RGB32.
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QSize>

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    if (argc != 6) {
        std::fprintf(stderr, "usage: qt-reference-reader <file> <width> <height> <0|1> <output>\n");
        return 2;
    }
    QImageReader::setAllocationLimit(0);
    QImageReader reader(QString::fromLocal8Bit(argv[1]));
    reader.setAutoTransform(std::atoi(argv[4]) != 0);
    const QSize scaled(std::atoi(argv[2]), std::atoi(argv[3]));
    if (scaled.isValid())
        reader.setScaledSize(scaled);
    QImage image = reader.read();
    const int readFormat = int(image.format());
    if (image.colorCount() > 0)
        image.convertTo(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    QFile out(QString::fromLocal8Bit(argv[5]));
    if (!out.open(QIODevice::WriteOnly))
        return 2;
    out.write(QByteArray::number(image.width()) + ' ' + QByteArray::number(image.height()) + ' ' +
              QByteArray::number(int(image.format())) + ' ' + QByteArray::number(image.bytesPerLine()) + ' ' + QByteArray::number(readFormat) + '\n');
    for (int y = 0; y < image.height(); ++y)
        out.write(reinterpret_cast<const char *>(image.constScanLine(y)), image.bytesPerLine());
    return image.isNull() ? 1 : 0;
}
