/*
 * Works out what a file is from its content first and its suffix second. The constructor runs
 * detect(), which sets the MIME type, format and kind, then readTransformation(), which uses that
 * format to open a reader. Image size is read anew at each call, while the Exif fields are fetched
 * once on demand and kept.
 */
#include "iqdocumentinfo.h"

#include "workermetadata.h"

#include <QDataStream>
#include <QFile>
#include <QImageReader>
#include <QMimeDatabase>
#include <QTextStream>

namespace {

const char *const rawSuffixes[] = {"arw", "sr2", "srf", "nef", "dng", "orf", "crw",
                                   "cr2", "cr3", "raf", "pef", "mrw", "raw"};

bool isRawSuffix(const QString &suffix)
{
    for (const char *raw : rawSuffixes) {
        if (suffix.compare(QLatin1String(raw), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

IQDocumentInfo::IQDocumentInfo(const QString &path) : m_fileInfo(path)
{
    // For a folder or a missing path nothing is detected: the kind stays NotDetected, the format
    // empty and the transformation 0.
    if (m_fileInfo.isFile())
        detect();
}

QString IQDocumentInfo::absolutePath() const
{
    return m_fileInfo.absolutePath();
}

QString IQDocumentInfo::absoluteFilePath() const
{
    return m_fileInfo.absoluteFilePath();
}

qint64 IQDocumentInfo::size() const
{
    return m_fileInfo.size();
}

QStringList IQDocumentInfo::rawMimeTypes()
{
    return {QStringLiteral("image/x-adobe-dng"),    QStringLiteral("image/x-canon-cr2"),
            QStringLiteral("image/x-canon-crw"),    QStringLiteral("image/x-canon-cr3"),
            QStringLiteral("image/x-sony-arw"),     QStringLiteral("image/x-sony-sr2"),
            QStringLiteral("image/x-sony-srf"),     QStringLiteral("image/x-olympus-orf"),
            QStringLiteral("image/x-nikon-nef"),    QStringLiteral("image/x-fuji-raf"),
            QStringLiteral("image/x-pentax-pef"),   QStringLiteral("image/x-minolta-mrw"),
            QStringLiteral("image/x-panasonic-raw")};
}

void IQDocumentInfo::detect()
{
    if (m_kind != NotDetected)
        return;
    // Matches by content, so a PNG named photo.jpg is reported as "png".
    m_mime = QMimeDatabase().mimeTypeForFile(absoluteFilePath(), QMimeDatabase::MatchContent);
    const QByteArray mime = m_mime.name().toUtf8();
    const QString suffix = m_fileInfo.suffix().toLower();

    if (mime == "image/jpeg") {
        m_format = QStringLiteral("jpg");
        m_kind = Still;
    } else if (mime == "image/png") {
        // Without a reader plugin for "apng", an animated PNG counts as a still "png", and the
        // file is not opened for the test.
        const bool animated =
            QImageReader::supportedImageFormats().contains("apng") && isAnimatedPng(absoluteFilePath());
        m_format = animated ? QStringLiteral("apng") : QStringLiteral("png");
        m_kind = animated ? Animated : Still;
    } else if (mime == "image/gif") {
        // Every GIF, whatever its frame count.
        m_format = QStringLiteral("gif");
        m_kind = Animated;
    } else if (mime == "image/webp" || (mime == "audio/x-riff" && suffix == QLatin1String("webp"))) {
        m_format = QStringLiteral("webp");
        m_kind = isAnimatedWebp(absoluteFilePath()) ? Animated : Still;
    } else if (mime == "image/bmp") {
        m_format = QStringLiteral("bmp");
        m_kind = Still;
    } else {
        // Other types go by suffix: a TIFF named scan.TIF becomes "tif".
        m_format = suffix;
        if (m_format.compare(QLatin1String("jfif"), Qt::CaseInsensitive) == 0)
            m_format = QStringLiteral("jpg");
        // Either sign is enough. A .NEF file whose content is matched as plain TIFF still becomes
        // "raw" through its suffix.
        if (rawMimeTypes().contains(m_mime.name(), Qt::CaseInsensitive) || isRawSuffix(suffix))
            m_format = QStringLiteral("raw");
        m_kind = Still;
    }
    // Comes last because the reader is given m_format as its format.
    readTransformation();
}

void IQDocumentInfo::readTransformation()
{
    if (m_kind == NotDetected)
        return;
    QImageReader reader(absoluteFilePath(), m_format.toUtf8());
    if (reader.canRead())
        m_transformation = int(reader.transformation());
}

bool IQDocumentInfo::isAnimatedPng(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QTextStream stream(&file);
    // When acTL directly follows the header chunk, its name starts at byte 37: 8 bytes of
    // signature, 25 of IHDR and 4 of chunk length. That lies well within the 120 characters read.
    return stream.read(120).contains(QLatin1String("acTL"));
}

bool IQDocumentInfo::isAnimatedWebp(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QDataStream stream(&file);
    // RIFF header: "RIFF", size, "WEBP".
    if (stream.skipRawData(12) != 12)
        return false;
    char tag[4];
    if (stream.readRawData(tag, 4) != 4 || QByteArray(tag, 4) != "VP8X")
        return false;
    // Skips the chunk size, which puts the flags at byte 20 (12 + 4 + 4).
    if (stream.skipRawData(4) != 4)
        return false;
    quint8 flags = 0;
    stream >> flags;
    // The status check rejects a file that ends before the flags. For example, flags 0x12 contain
    // the bit 0x02 and mean animated, 0x10 does not.
    return stream.status() == QDataStream::Ok && (flags & 0x02) != 0;
}

QSize IQDocumentInfo::imageSize() const
{
    QImageReader reader(absoluteFilePath());
    reader.setAutoTransform(false);
    if (!reader.canRead())
        return QSize(0, 0);
    // A reader that cannot tell the size returns an invalid one with negative sides, which leads
    // to the full decode below.
    const QSize stored = reader.size();
    if (stored.width() > 0 && stored.height() > 0)
        return stored;
    const QImage image = reader.read();
    return image.isNull() ? QSize(0, 0) : image.size();
}

QMap<QString, QString> IQDocumentInfo::exifData()
{
    if (!exifRead)
        readExif();
    return m_exif;
}

void IQDocumentInfo::readExif()
{
    if (exifRead)
        return;
    // Set before reading, so a file that yields no rows is not handed to the worker again.
    exifRead = true;
    m_exif.clear();
    // Read by a decoding worker, whose limits hold whatever the metadata costs.
    for (const auto &[label, text] : WorkerMetadata::exifRows(absoluteFilePath()).rows)
        m_exif.insert(label, text);
}
