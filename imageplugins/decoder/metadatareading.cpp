#include "metadatareading.h"

#include <avif/avif.h>
#include <exiv2/exiv2.hpp>
#include <libheif/heif.h>

#include <QString>

#include <cmath>
#include <cstring>
#include <memory>
#include <optional>

namespace {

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

std::vector<DecoderProtocol::Row> rowsOf(const Exiv2::ExifData &exif)
{
    std::vector<DecoderProtocol::Row> rows;
    for (const ExifRow &row : exifRows) {
        const auto found = exif.findKey(Exiv2::ExifKey(row.key));
        if (found == exif.end())
            continue;
        if (row.text == ExifText::Plain) {
            rows.emplace_back(QLatin1String(row.label), QString::fromStdString(found->toString()));
        } else if (const std::optional<QString> text = rationalText(*found, row.text)) {
            rows.emplace_back(QLatin1String(row.label), *text);
        }
    }
    return rows;
}

bool startsLikeIsoMedia(const QByteArray &file)
{
    return file.size() >= 12 && file.mid(4, 4) == "ftyp";
}

// Where a HEIF or AVIF Exif block's TIFF header starts: after the offset its first four bytes
// state, or (for a block handed on without them) the first header within its first bytes.
int tiffStart(const QByteArray &block)
{
    const auto isHeader = [&](int at) {
        return at >= 0 && at + 4 <= block.size() &&
               (block.mid(at, 4) == QByteArray("II*\0", 4) || block.mid(at, 4) == QByteArray("MM\0*", 4));
    };
    if (block.size() >= 8) {
        const quint32 offset = (quint32(uchar(block[0])) << 24) | (quint32(uchar(block[1])) << 16) |
                               (quint32(uchar(block[2])) << 8) | quint32(uchar(block[3]));
        if (offset < quint32(block.size()) && isHeader(int(4 + offset)))
            return int(4 + offset);
    }
    for (int at = 0; at < 64 && at + 4 <= block.size(); ++at) {
        if (isHeader(at))
            return at;
    }
    return -1;
}

// The primary image's Exif block, as libheif finds it.
QByteArray heifExif(const QByteArray &file)
{
    std::unique_ptr<heif_context, decltype(&heif_context_free)> context(heif_context_alloc(),
                                                                        &heif_context_free);
    if (!context || heif_context_read_from_memory_without_copy(context.get(), file.constData(),
                                                               size_t(file.size()), nullptr)
                            .code != heif_error_Ok)
        return QByteArray();
    heif_image_handle *primary = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &primary).code != heif_error_Ok)
        return QByteArray();
    std::unique_ptr<heif_image_handle, decltype(&heif_image_handle_release)> handle(
        primary, &heif_image_handle_release);
    heif_item_id id = 0;
    if (heif_image_handle_get_list_of_metadata_block_IDs(handle.get(), "Exif", &id, 1) != 1)
        return QByteArray();
    const size_t size = heif_image_handle_get_metadata_size(handle.get(), id);
    if (size == 0 || size > size_t(file.size()))
        return QByteArray();
    QByteArray block(int(size), Qt::Uninitialized);
    if (heif_image_handle_get_metadata(handle.get(), id, block.data()).code != heif_error_Ok)
        return QByteArray();
    return block;
}

// The Exif block libavif finds.
QByteArray avifExif(const QByteArray &file)
{
    std::unique_ptr<avifDecoder, decltype(&avifDecoderDestroy)> decoder(avifDecoderCreate(),
                                                                        &avifDecoderDestroy);
    if (!decoder ||
        avifDecoderSetIOMemory(decoder.get(), reinterpret_cast<const uint8_t *>(file.constData()),
                               size_t(file.size())) != AVIF_RESULT_OK ||
        avifDecoderParse(decoder.get()) != AVIF_RESULT_OK || !decoder->image)
        return QByteArray();
    const avifRWData &exif = decoder->image->exif;
    return exif.data && exif.size > 0 ? QByteArray(reinterpret_cast<const char *>(exif.data), int(exif.size))
                                      : QByteArray();
}

std::vector<DecoderProtocol::Row> rowsOfBlock(const QByteArray &block)
{
    const int start = tiffStart(block);
    if (start < 0)
        return {};
    Exiv2::ExifData exif;
    Exiv2::ExifParser::decode(exif, reinterpret_cast<const Exiv2::byte *>(block.constData()) + start,
                              uint32_t(block.size() - start));
    return rowsOf(exif);
}

} // namespace

void MetadataReading::setUp()
{
    // Damaged metadata is a missing row, not a line on the console.
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
    // HEIF, AVIF, CR3 and JPEG XL files; without it Exiv2 hands them to its QuickTime reader,
    // which finds no Exif.
    Exiv2::enableBMFF(true);
    // The XMP toolkit otherwise sets itself up on the first XMP packet.
    Exiv2::XmpParser::initialize();
}

std::vector<DecoderProtocol::Row> MetadataReading::exifRows(const QByteArray &file)
{
    std::vector<DecoderProtocol::Row> rows;
    // Exiv2 throws on unknown formats and damaged metadata: what it read before stays.
    try {
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(
            reinterpret_cast<const Exiv2::byte *>(file.constData()), long(file.size()));
        if (image.get()) {
            image->readMetadata();
            rows = rowsOf(image->exifData());
        }
    } catch (const std::bad_alloc &) {
        throw;
    } catch (...) {
    }
    if (!rows.empty() || !startsLikeIsoMedia(file))
        return rows;
    try {
        const QByteArray brand = file.mid(8, 4);
        const bool avif = brand == "avif" || brand == "avis";
        QByteArray block = avif ? avifExif(file) : heifExif(file);
        if (block.isEmpty())
            block = avif ? heifExif(file) : avifExif(file);
        rows = rowsOfBlock(block);
    } catch (const std::bad_alloc &) {
        throw;
    } catch (...) {
    }
    return rows;
}
