#include "iqdocumentinfo.h"

#include "bmffexifscreen.h"

#include <QDataStream>
#include <QFile>
#include <QImageReader>
#include <QMimeDatabase>
#include <QTextStream>

#include <exiv2/exiv2.hpp>

#include <cmath>
#include <optional>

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

enum class ExifText
{
    Plain,
    ExposureTime,
    FNumber,
    FocalLength
};

struct ExifRow
{
    const char *key;
    const char *label;
    ExifText text;
};

const ExifRow exifRows[] = {
    {"Exif.Image.Make", "Make", ExifText::Plain},
    {"Exif.Image.Model", "Model", ExifText::Plain},
    {"Exif.Image.DateTime", "Date/Time", ExifText::Plain},
    {"Exif.Photo.ExposureTime", "ExposureTime", ExifText::ExposureTime},
    {"Exif.Photo.FNumber", "F Number", ExifText::FNumber},
    {"Exif.Photo.ISOSpeedRatings", "ISO Speed ratings", ExifText::Plain},
    {"Exif.Photo.Flash", "Flash", ExifText::Plain},
    {"Exif.Photo.FocalLength", "Focal Length", ExifText::FocalLength},
};

bool isNumeric(Exiv2::TypeId type)
{
    switch (type) {
    case Exiv2::unsignedByte:
    case Exiv2::unsignedShort:
    case Exiv2::unsignedLong:
    case Exiv2::unsignedRational:
    case Exiv2::signedByte:
    case Exiv2::signedShort:
    case Exiv2::signedLong:
    case Exiv2::signedRational:
    case Exiv2::tiffFloat:
    case Exiv2::tiffDouble:
        return true;
    default:
        return false;
    }
}

// The display text of a rational row, or none when the value means nothing: a zero
// denominator, or a value that is no number (Exiv2 would read the bytes of a text as
// numerators). A zero numerator is a real 0.
std::optional<QString> rationalText(const Exiv2::Exifdatum &datum, ExifText text)
{
    if (datum.count() == 0 || !isNumeric(datum.typeId()))
        return std::nullopt;
    const Exiv2::Rational value = datum.toRational(0);
    if (!datum.value().ok() || value.second == 0)
        return std::nullopt;
    const double n = value.first;
    const double d = value.second;
    // std::round takes halves away from zero.
    switch (text) {
    case ExifText::ExposureTime:
        if (n == 0)
            return QStringLiteral("0 sec");
        if (n < d)
            return QStringLiteral("1/") + QString::number(std::round(d / n), 'g', 6) + QStringLiteral(" sec");
        return QString::number(std::round(n / d), 'g', 6) + QStringLiteral(" sec");
    case ExifText::FNumber:
        return QStringLiteral("F/") + QString::number(n / d, 'g', 3);
    case ExifText::FocalLength:
        return QString::number(n / d, 'g', 3) + QStringLiteral(" mm");
    case ExifText::Plain:
        break;
    }
    return std::nullopt;
}

// Exiv2 keeps these settings in plain globals that its readers consult without a lock: they
// are made once, in the initialisation of a local static, which every thread that arrives
// meanwhile waits for. Called before the first ImageFactory::open, which picks the reader.
void setUpExiv2Once()
{
    static const bool ready = [] {
        // Damaged metadata is reported as a missing field, not on the console.
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        // HEIF, AVIF, CR3 and JPEG XL files; without it Exiv2 hands them to its QuickTime
        // reader, which finds no Exif.
        Exiv2::enableBMFF(true);
        // The XMP toolkit otherwise sets itself up on the first XMP packet, without a lock.
        Exiv2::XmpParser::initialize();
        return true;
    }();
    Q_UNUSED(ready);
}

} // namespace

IQDocumentInfo::IQDocumentInfo(const QString &path) : m_fileInfo(path)
{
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
    m_mime = QMimeDatabase().mimeTypeForFile(absoluteFilePath(), QMimeDatabase::MatchContent);
    const QByteArray mime = m_mime.name().toUtf8();
    const QString suffix = m_fileInfo.suffix().toLower();

    if (mime == "image/jpeg") {
        m_format = QStringLiteral("jpg");
        m_kind = Still;
    } else if (mime == "image/png") {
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
        m_format = suffix;
        if (m_format.compare(QLatin1String("jfif"), Qt::CaseInsensitive) == 0)
            m_format = QStringLiteral("jpg");
        if (rawMimeTypes().contains(m_mime.name(), Qt::CaseInsensitive) || isRawSuffix(suffix))
            m_format = QStringLiteral("raw");
        m_kind = Still;
    }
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
    if (stream.skipRawData(4) != 4)
        return false;
    quint8 flags = 0;
    stream >> flags;
    return stream.status() == QDataStream::Ok && (flags & 0x02) != 0;
}

QSize IQDocumentInfo::imageSize() const
{
    QImageReader reader(absoluteFilePath());
    reader.setAutoTransform(false);
    if (!reader.canRead())
        return QSize(0, 0);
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
    exifRead = true;
    m_exif.clear();
    setUpExiv2Once();
    // What Exiv2's reader of ISO base media files costs is up to the file's boxes.
    if (!BmffExifScreen::admits(absoluteFilePath()))
        return;
    // Exiv2 throws on unknown formats, unreadable files and damaged metadata; whatever was
    // read before the throw stays.
    try {
        const std::string path = absoluteFilePath().toUtf8().toStdString();
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(path);
        if (!image.get())
            return;
        image->readMetadata();
        const Exiv2::ExifData &exif = image->exifData();
        if (exif.empty())
            return;
        for (const ExifRow &row : exifRows) {
            const auto found = exif.findKey(Exiv2::ExifKey(row.key));
            if (found == exif.end())
                continue;
            if (row.text == ExifText::Plain) {
                m_exif.insert(QLatin1String(row.label), QString::fromStdString(found->toString()));
            } else if (const std::optional<QString> text = rationalText(*found, row.text)) {
                m_exif.insert(QLatin1String(row.label), *text);
            }
        }
    } catch (...) {
    }
}
