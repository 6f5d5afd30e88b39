/*
 * Builds HEIC, AVIF and raw files whose stated sizes, counts, nesting or locations are extreme or
 * contradictory, so that readers can be tried against them. Some start from a small picture made
 * by heif-enc or avifenc, have its parameter sets or frame restated at a huge size, and are
 * described item by item in a heiffixture::File that heicFile or avifFile writes out. Others are
 * put together from raw boxes and need no encoder. A step that fails hands on an empty byte array
 * or an empty picture, which callers test for. exifFiles gathers named generators with their
 * arguments, and those that start from the small heif-enc picture share one copy of it.
 */
#include "hostilefixtures.h"

#include "av1fixtures.h"
#include "metadatafixtures.h"

#include <QColor>
#include <QFile>
#include <QImage>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QTemporaryDir>

namespace hostilefixture {

namespace {

// Overwrites two bytes in place, high byte first, so both must already exist. Bits above the
// lowest 16 are dropped.
void putU16(QByteArray &data, int at, uint32_t value)
{
    data[at] = char(value >> 8);
    data[at + 1] = char(value);
}

// Big-endian, as box fields are. A value over 65535 loses its upper bits without notice, so counts
// and ids passed here must fit in 16 bits.
void appendU16(QByteArray &out, uint32_t value)
{
    out.append(char(value >> 8 & 0xff)).append(char(value & 0xff));
}

// High half first: 0x12345678 goes out as 0x1234, then 0x5678.
void appendU32(QByteArray &out, uint32_t value)
{
    appendU16(out, value >> 16);
    appendU16(out, value & 0xffff);
}

QByteArray box(const char *type, const QByteArray &body)
{
    return heiffixture::plainBox(type, body);
}

// A box whose body starts with a version byte and three flag bytes, all zero. Callers therefore
// write their fields in the version 0 layout and leave these four bytes out.
QByteArray fullBox(const char *type, const QByteArray &body)
{
    return box(type, QByteArray(4, '\0') + body);
}

// The brand must have at least four characters, since four are read whatever its length. The body
// is the major brand, a minor version of 0, and two compatible brands: the same one again and
// mif1.
QByteArray ftyp(const char *brand)
{
    QByteArray body(brand, 4);
    body.append(QByteArray(4, '\0')).append(brand, 4).append("mif1", 4);
    return box("ftyp", body);
}

// The locations of items 2 on in a heicFile: one extent over the first 16 bytes of mdat.
const QList<QPair<quint64, quint64>> sharedExtent{{0, 16}};

} // namespace

// Turns an ordinary heif-enc file into an overlay by patching it in place. Replacements have the
// length of what they replace, so the file's box sizes and offsets still hold. Each side is
// written in 16 bits: 12000 becomes 2E E0, and anything over 65535 would be cut.
QByteArray overlayCanvas(int width, int height)
{
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("a.png"));
    const QString heic = dir.filePath(QStringLiteral("a.heic"));
    QImage image(64, 48, QImage::Format_RGB32);
    // The factors keep the channels within 8 bits: at most 63 * 4 = 252, 47 * 5 = 235 and (63 +
    // 47) * 2 = 220.
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            image.setPixel(x, y, qRgb(x * 4, y * 5, (x + y) * 2));
    if (!image.save(png))
        return QByteArray();
    if (QProcess::execute(QStringLiteral("heif-enc"),
                          {QStringLiteral("-q"), QStringLiteral("50"), png, QStringLiteral("-o"), heic}) != 0)
        return QByteArray();
    QFile file(heic);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    QByteArray data = file.readAll();
    const int type = data.indexOf("hvc1");
    // Without an mdat, indexOf gives -1 and payload becomes 3, which is why the check below
    // compares with 4 and not with 0.
    const int payload = data.indexOf("mdat") + 4;
    if (type < 0 || payload < 4)
        return QByteArray();
    // The first hvc1 in the file is taken as the item's type. The new name has four characters
    // too, so nothing after it moves.
    data.replace(type, 4, "iovl");
    // Version 0, 16-bit fields, four fill values, then the canvas size.
    const QByteArray overlay(10, '\0');
    // The descriptor takes 14 bytes at the start of mdat: one of version, one of flags, eight of
    // fill values, then two for each side. The coded data after them stay as they were.
    data.replace(payload, 10, overlay);
    putU16(data, payload + 10, uint32_t(width));
    putU16(data, payload + 12, uint32_t(height));
    return data;
}

// The sequence parameter set declares 16384 x 16384 samples, 268,435,456 in all, while its
// conformance window crops them back to the small picture's size. What is shown stays small and
// what must be decoded does not. With grid set, the file is a 2 x 2 grid of copies of that
// picture; otherwise columns and rows of 0 give the picture alone.
QByteArray codedLarge(bool grid)
{
    heiffixture::CodedPicture picture = smallPicture();
    if (picture.configuration.isEmpty())
        return QByteArray();
    const QByteArray sps = heiffixture::resizedSps(
        heiffixture::nalUnitOf(picture.configuration, heiffixture::kSps), QSize(16384, 16384), picture.size);
    picture.configuration = heiffixture::withSps(picture.configuration, sps);
    if (picture.configuration.isEmpty())
        return QByteArray();
    return heiffixture::heicFile({picture, grid ? 2 : 0, grid ? 2 : 0, {}});
}

// The arguments go ahead of the file names. QProcess::execute gives a negative result when the
// program cannot be started, so a missing heif-enc ends in an empty array just as a failed
// encoding does. The file is read before the temporary directory goes out of scope and is deleted.
QByteArray heifEncodedFile(const QImage &image, const QStringList &arguments)
{
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("a.png"));
    const QString heic = dir.filePath(QStringLiteral("a.heic"));
    if (!image.save(png) ||
        QProcess::execute(QStringLiteral("heif-enc"), arguments + QStringList{png, QStringLiteral("-o"), heic}) != 0)
        return QByteArray();
    QFile file(heic);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// An encoding that failed is not handed to the parser: the result is then a picture with empty
// fields, which callers recognise by its empty data or configuration.
heiffixture::CodedPicture heifEncoded(const QImage &image, const QStringList &arguments)
{
    const QByteArray file = heifEncodedFile(image, arguments);
    return file.isEmpty() ? heiffixture::CodedPicture() : heiffixture::codedPicture(file);
}

// The base of the crafted HEIC files. Its largest channel value is 63 * 4 = 252, so the gradient
// does not wrap. Every call runs heif-enc again, which sharedPicture avoids.
heiffixture::CodedPicture smallPicture()
{
    QImage image(64, 64, QImage::Format_RGB32);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            image.setPixel(x, y, qRgb(x * 4, y * 4, (x + y) * 2));
    return heifEncoded(image, {QStringLiteral("-q"), QStringLiteral("50")});
}

// The alpha item's two extent lengths add up past 64 bits. For 1000 bytes of data they are 2^64 -
// 500 and 1000, whose sum wraps round to 500, so a total taken without an overflow check looks
// smaller than the second extent alone. A second meta box, whose extents split the same data
// evenly and correctly, follows at the end of the file.
QByteArray wrappingExtent(const heiffixture::CodedPicture &picture)
{
    const quint64 length = quint64(picture.data.size());
    // Both files differ in the values of the extents but not in their number or field width. The
    // meta box cut from the second can therefore be used with the first one's mdat.
    const auto file = [&](const QList<QPair<quint64, quint64>> &extents) {
        heiffixture::File crafted;
        crafted.properties = {heiffixture::hvcCProperty(picture.configuration),
                              heiffixture::ispeProperty(picture.size), heiffixture::alphaProperty()};
        crafted.items = {{1, "hvc1", {1, 2}, picture.data, false, {}},
                         {2, "hvc1", {1, 2, 3}, {}, false, extents}};
        crafted.references = {{"auxl", 2, {1}}};
        // Lengths near 2^64 need fields of eight bytes; four could not state them.
        crafted.fieldBytes = 8;
        return heiffixture::heicFile(crafted);
    };
    return file({{0, ~quint64(0) - length / 2 + 1}, {0, length}}) +
           heiffixture::topLevelBox(file({{0, length / 2}, {length / 2, length - length / 2}}), "meta");
}

// Two items hold the same coded data, but the hvcC of item 2 declares 16384 x 16384 samples.
QByteArray statedTwice(const heiffixture::CodedPicture &picture)
{
    heiffixture::File crafted;
    crafted.properties = {heiffixture::hvcCProperty(picture.configuration),
                          heiffixture::ispeProperty(picture.size),
                          heiffixture::hvcCProperty(heiffixture::codedAs(picture, QSize(16384, 16384)))};
    crafted.items = {{1, "hvc1", {1, 2}, picture.data, false, {}},
                     {2, "hvc1", {3, 2}, picture.data, false, {}}};
    // Two pitm boxes are written, naming item 2 first and item 1 second. Whether a reader keeps
    // the first statement or the last decides if it meets the large picture or the small one.
    crafted.primaries = {2, 1};
    return heiffixture::heicFile(crafted);
}

// A chain of alpha pictures: item 2 belongs to item 1, and item 3 to item 2. Just the last has the
// hvcC that declares 16384 x 16384 samples, so a reader that looks one step from the primary item
// sees small sizes alone.
QByteArray alphaOfAlpha(const heiffixture::CodedPicture &picture)
{
    heiffixture::File crafted;
    crafted.properties = {heiffixture::hvcCProperty(picture.configuration),
                          heiffixture::ispeProperty(picture.size),
                          heiffixture::hvcCProperty(heiffixture::codedAs(picture, QSize(16384, 16384))),
                          heiffixture::alphaProperty()};
    crafted.items = {{1, "hvc1", {1, 2}, picture.data, false, {}},
                     {2, "hvc1", {1, 2, 4}, picture.data, false, {}},
                     {3, "hvc1", {3, 2, 4}, picture.data, false, {}}};
    crafted.references = {{"auxl", 2, {1}}, {"auxl", 3, {2}}};
    return heiffixture::heicFile(crafted);
}

// One item whose data hold the same coded picture eight times over. Coded and shown size are both
// 16384 x 16384 here, so nothing is cropped and the ispe agrees with the parameter set.
QByteArray picturesPerItem(const heiffixture::CodedPicture &picture)
{
    const QSize side(16384, 16384);
    const QByteArray sps =
        heiffixture::resizedSps(heiffixture::nalUnitOf(picture.configuration, heiffixture::kSps), side, side);
    heiffixture::File crafted;
    crafted.properties = {heiffixture::hvcCProperty(heiffixture::withSps(picture.configuration, sps)),
                          heiffixture::ispeProperty(side)};
    crafted.items = {{1, "hvc1", {1, 2}, picture.data.repeated(8), false, {}}};
    return heiffixture::heicFile(crafted);
}

// Many metadata items name the same bytes again and again. 64 items of 32 extents, each over the
// same 1 MiB, come to 2 GiB when gathered, while the file itself stores that run once.
QByteArray metadataExtents(const heiffixture::CodedPicture &picture)
{
    // Four zero bytes of offset, then a big-endian TIFF header whose first directory is at 8. The
    // length is given because the literal contains zero bytes, at the first of which it would
    // otherwise end.
    QByteArray run("\0\0\0\0MM\0\x2a\0\0\0\x08", 12);
    run.append(QByteArray((1 << 20) - run.size(), '\0'));
    heiffixture::File crafted;
    crafted.properties = {heiffixture::hvcCProperty(picture.configuration),
                          heiffixture::ispeProperty(picture.size)};
    crafted.items = {{1, "hvc1", {1, 2}, picture.data, false, {}}, {2, "Exif", {}, run, false, {}}};
    crafted.references = {{"cdsc", 2, {1}}};
    // The run belongs to item 2 and follows the picture's data in mdat, hence this offset. The
    // items added below store nothing themselves, so they do not move it.
    const QPair<quint64, quint64> extent{quint64(picture.data.size()), quint64(run.size())};
    for (uint32_t id = 3; id < 3 + 64; ++id) {
        crafted.items.append({id, "Exif", {}, {}, false, QList<QPair<quint64, quint64>>(32, extent)});
        crafted.references.append({"cdsc", id, {1}});
    }
    return heiffixture::heicFile(crafted);
}

namespace {

// The picture's data located by iloc boxes of that layout, its parameter sets declaring
// 16384 x 16384 coded samples.
QByteArray locatedAs(const heiffixture::CodedPicture &picture, const heiffixture::Locations &layout)
{
    // The hvcC property keeps the small size, and the large one is stated just in the parameter
    // sets sent within the item's data. A reader has to locate those data by iloc correctly to see
    // it.
    heiffixture::File crafted;
    crafted.properties = {heiffixture::hvcCProperty(picture.configuration),
                          heiffixture::ispeProperty(picture.size)};
    crafted.items = {
        {1,
         "hvc1",
         {1, 2},
         heiffixture::withParameterSets(picture, heiffixture::codedAs(picture, QSize(16384, 16384))),
         false,
         {}}};
    crafted.locations = layout;
    return heiffixture::heicFile(crafted);
}

} // namespace

// States a base offset of 2 bytes, a size for which no field is written. A reader that takes two
// bytes for it all the same reads the rest of the entry from the wrong place.
QByteArray ilocBaseSize(const heiffixture::CodedPicture &picture)
{
    return locatedAs(picture, {1, 4, 4, 2, 0});
}

// Version 3 entries have 32-bit item ids, a construction method and, as the stated index size is
// 4, an index for each extent.
QByteArray ilocVersion3(const heiffixture::CodedPicture &picture)
{
    return locatedAs(picture, {3, 4, 4, 0, 4});
}

// States an index size of 4 in version 1, where no index is written. A reader that expects one is
// four bytes off from the first extent on.
QByteArray ilocIndexVersion1(const heiffixture::CodedPicture &picture)
{
    return locatedAs(picture, {1, 4, 4, 0, 4});
}

// The large picture is the alpha item, and the reference that says so is hidden: the cdsc
// reference ahead of it states a size that takes in the auxl box too. A reader that steps by
// stated sizes passes over it. The order of the two references matters, since it is the next one
// that gets hidden.
QByteArray hiddenAlpha(const heiffixture::CodedPicture &picture)
{
    heiffixture::File crafted;
    crafted.properties = {heiffixture::hvcCProperty(picture.configuration),
                          heiffixture::ispeProperty(picture.size),
                          heiffixture::hvcCProperty(heiffixture::codedAs(picture, QSize(16384, 16384))),
                          heiffixture::alphaProperty()};
    crafted.items = {{1, "hvc1", {1, 2}, picture.data, false, {}},
                     {2, "hvc1", {3, 2, 4}, picture.data, false, {}},
                     {3, "Exif", {}, QByteArray("\0\0\0\0MM\0\x2a\0\0\0\x08", 12), false, {}}};
    crafted.references = {{"cdsc", 3, {1}, true}, {"auxl", 2, {1}}};
    return heiffixture::heicFile(crafted);
}

// The primary overlay's first extent has length 0 and starts at the 256 x 256 descriptor; its
// second covers the 16383 x 16383 one. A reader that takes no bytes for the first gets the large
// canvas, while one that reads on from its offset meets the small one, which agrees with the
// item's ispe.
QByteArray zeroLengthExtent(const heiffixture::CodedPicture &picture)
{
    const QByteArray decoy = heiffixture::overlayDescriptor(QSize(256, 256));
    const QByteArray real = heiffixture::overlayDescriptor(QSize(16383, 16383));
    const quint64 at = quint64(picture.data.size()); // after the picture's data
    heiffixture::File crafted;
    crafted.properties = {heiffixture::hvcCProperty(picture.configuration),
                          heiffixture::ispeProperty(picture.size),
                          heiffixture::ispeProperty(QSize(256, 256))};
    // Item 3 has a type of no meaning and is there to store both descriptors. Item 1 stores
    // nothing, so the picture's data come first in mdat and the descriptors right after.
    crafted.items = {
        {1, "iovl", {3}, {}, false, {{at, 0}, {at + quint64(decoy.size()), quint64(real.size())}}},
        {2, "hvc1", {1, 2}, picture.data, false, {}},
        {3, "zzzz", {}, decoy + real, false, {}}};
    crafted.references = {{"dimg", 1, {2}}};
    return heiffixture::heicFile(crafted);
}

// A heif-enc file of a picture of that size, grey when asked; empty on failure.
QByteArray encodedHeic(QSize size, bool grey)
{
    // Scaling by the size keeps values below 255 at any width: the last column gives 254 for 256
    // pixels and 239 for 16.
    QImage image(size, grey ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y,
                           grey ? uint(x * 255 / size.width())
                                : qRgb(x * 255 / size.width(), y * 255 / size.height(), 90));
    return heifEncodedFile(image, {});
}

// 20,000 items: a 64 x 64 picture and one-byte metadata items, with no property or reference.
QByteArray metadataItems(const heiffixture::CodedPicture &picture)
{
    heiffixture::File crafted;
    crafted.properties = {heiffixture::hvcCProperty(picture.configuration),
                          heiffixture::ispeProperty(picture.size)};
    crafted.items = {{1, "hvc1", {1, 2}, picture.data, false, {}}};
    // Ids 2 to 20000 make 19,999 metadata items, each with a byte and an extent of its own, unlike
    // the files whose items share one extent.
    for (uint32_t id = 2; id <= 20000; ++id)
        crafted.items.append({id, "Exif", {}, QByteArray(1, '\0'), false, {}});
    return heiffixture::heicFile(crafted);
}

// A 256 x 256 flat monochrome avifenc picture, in one tile and without loop restoration, as
// av1fixture::tiledFrame takes it; empty on failure.
heiffixture::CodedPicture av1Tile()
{
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("a.png"));
    const QString avif = dir.filePath(QStringLiteral("a.avif"));
    QImage image(256, 256, QImage::Format_RGB32);
    image.fill(qRgb(100, 100, 100));
    if (!image.save(png) ||
        QProcess::execute(QStringLiteral("avifenc"),
                          {QStringLiteral("-s"), QStringLiteral("10"), QStringLiteral("-y"),
                           QStringLiteral("400"), QStringLiteral("-a"),
                           QStringLiteral("enable-restoration=0"), png, avif}) != 0)
        return {};
    QFile file(avif);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return heiffixture::codedAv1Picture(file.readAll());
}

// A 64 x 64 picture coded as a 16384 x 16384 frame, with an alpha picture coded the same way
// when alpha is set.
QByteArray frameLarge(bool alpha)
{
    const heiffixture::CodedPicture tile = av1Tile();
    const QByteArray frame = av1fixture::tiledFrame(tile.data, QSize(16384, 16384));
    if (frame.isEmpty())
        return QByteArray();
    heiffixture::File crafted;
    // The ispe states 64 x 64 whatever the frame says, so the large size is found in the coded
    // data and not in the item's properties.
    crafted.properties = {heiffixture::av1CProperty(tile.configuration),
                          heiffixture::ispeProperty(QSize(64, 64)), heiffixture::alphaProperty()};
    crafted.items = {{1, "av01", {1, 2}, frame, false, {}}};
    if (alpha) {
        // The alpha item gets a full copy of the frame and differs from the first by its auxC
        // property and the auxl reference.
        crafted.items.append({2, "av01", {1, 2, 3}, frame, false, {}});
        crafted.references = {{"auxl", 2, {1}}};
    }
    return av1fixture::avifFile(crafted);
}

// A flat avifenc picture of side x side, in one tile and without loop restoration, with these
// more arguments; empty on failure.
heiffixture::CodedPicture flatAv1(int side, const QStringList &arguments, QByteArray *file)
{
    // The additional arguments go before the file names, which stay last. The caller may pass a
    // null file; otherwise it receives the whole AVIF file, even when no coded picture can be
    // taken from it afterwards.
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("a.png"));
    const QString avif = dir.filePath(QStringLiteral("a.avif"));
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(qRgb(100, 100, 100));
    if (!image.save(png) ||
        QProcess::execute(QStringLiteral("avifenc"),
                          QStringList{QStringLiteral("-s"), QStringLiteral("10"), QStringLiteral("-a"),
                                      QStringLiteral("enable-restoration=0")} +
                              arguments + QStringList{png, avif}) != 0)
        return {};
    QFile out(avif);
    if (!out.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = out.readAll();
    if (file)
        *file = data;
    return heiffixture::codedAv1Picture(data);
}

// The count is that of all items: 20000 gives one primary picture and 19,999 thumbnails. From id 3
// on they store nothing and name the data of item 2, so the file grows by its box entries alone.
// Counts below 2 still give two items.
QByteArray thumbnailItems(int count)
{
    const heiffixture::CodedPicture primary = heiffixture::codedPicture(encodedHeic({256, 256}, false));
    const heiffixture::CodedPicture thumbnail = heiffixture::codedPicture(encodedHeic({16, 16}, false));
    if (primary.data.isEmpty() || thumbnail.data.isEmpty())
        return QByteArray();
    heiffixture::File crafted;
    crafted.properties = {
        heiffixture::hvcCProperty(primary.configuration), heiffixture::ispeProperty(primary.size),
        heiffixture::hvcCProperty(thumbnail.configuration), heiffixture::ispeProperty(thumbnail.size)};
    crafted.items = {{1, "hvc1", {1, 2}, primary.data, false, {}},
                     {2, "hvc1", {3, 4}, thumbnail.data, false, {}}};
    crafted.references = {{"thmb", 2, {1}}};
    // The first thumbnail's data follow the primary's in mdat, so they start at the primary's
    // length.
    const QPair<quint64, quint64> shared{quint64(primary.data.size()), quint64(thumbnail.data.size())};
    for (uint32_t id = 3; id <= uint32_t(count); ++id) {
        crafted.items.append({id, "hvc1", {3, 4}, {}, false, {shared}});
        crafted.references.append({"thmb", id, {1}});
    }
    return heiffixture::heicFile(crafted);
}

// Three frames of equal size with alpha values 100, 150 and 200, none of them opaque, so that the
// sequence has transparency to code. avifenc makes a sequence of several inputs, and the result is
// then restated.
QByteArray sequenceSamples()
{
    QTemporaryDir dir;
    QStringList frames;
    for (int i = 0; i < 3; ++i) {
        QImage image(64, 64, QImage::Format_ARGB32);
        image.fill(qRgba(40 * i, 100, 200 - 40 * i, 100 + 50 * i));
        frames << dir.filePath(QStringLiteral("f%1.png").arg(i));
        if (!image.save(frames.last()))
            return QByteArray();
    }
    const QString avif = dir.filePath(QStringLiteral("s.avif"));
    QFile file(avif);
    // The order of the two conditions matters: the file does not exist until avifenc has run.
    if (QProcess::execute(QStringLiteral("avifenc"), QStringList{QStringLiteral("-s"), QStringLiteral("10")} +
                                                         frames + QStringList{avif}) != 0 ||
        !file.open(QIODevice::ReadOnly))
        return QByteArray();
    return av1fixture::restatedSequence(file.readAll(), 12960, 200);
}

// A grid of 64 x 64 tiles that all use one tile's data. The large canvas of 6000 x 4000 takes 94 x
// 63 = 5922 tiles, the small one of 1024 x 1024 takes 16 x 16 = 256.
QByteArray manyTiles(bool large)
{
    const QSize canvas = large ? QSize(6000, 4000) : QSize(1024, 1024);
    // Rounded up, so that the tiles cover the canvas: 6000 / 64 is 93.75 and gives 94 columns,
    // which reach to 6016.
    const int columns = (canvas.width() + 63) / 64;
    const int rows = (canvas.height() + 63) / 64;
    const heiffixture::CodedPicture tile = flatAv1(64, {QStringLiteral("-y"), QStringLiteral("400")});
    if (tile.data.isEmpty())
        return QByteArray();
    // Properties: 1 av1C, 2 ispe of a tile, 3 ispe of the grid.
    heiffixture::File crafted;
    crafted.properties = {heiffixture::av1CProperty(tile.configuration),
                          heiffixture::ispeProperty(QSize(64, 64)), heiffixture::ispeProperty(canvas)};
    // The grid descriptor goes into idat. That leaves the first tile's data at the start of mdat,
    // where the other tiles' extents at offset 0 expect them.
    crafted.items = {{1, "grid", {3}, heiffixture::gridDescriptor(rows, columns, canvas), true, {}}};
    heiffixture::Reference inputs{"dimg", 1, {}};
    // Every tile's extent names the data of the first.
    const quint64 length = quint64(tile.data.size());
    // Tile ids run from 2 to columns * rows + 1. The reference lists them in this order, which is
    // the order in which a grid places its inputs, row by row.
    for (uint32_t id = 2; id < uint32_t(columns * rows + 2); ++id) {
        crafted.items.append(
            {id,
             "av01",
             {1, 2},
             id == 2 ? tile.data : QByteArray(),
             false,
             id == 2 ? QList<QPair<quint64, quint64>>{} : QList<QPair<quint64, quint64>>{{0, length}}});
        inputs.to.append(id);
    }
    crafted.references = {inputs};
    return av1fixture::avifFile(crafted);
}

// The type must have four characters. Some types need fields ahead of their child boxes, or a
// reader would not find the next level: meta has version and flags, iinf an entry count as well,
// and uuid its identifier.
QByteArray nestedBoxes(const char *brand, const char *type, int depth)
{
    QByteArray head;
    const QByteArray name(type, 4);
    if (name == "meta") {
        head = QByteArray(4, '\0');
    } else if (name == "iinf") {
        head = QByteArray(4, '\0');
        appendU16(head, 1);
    } else if (name == "uuid") {
        head = metadatafixture::canonUuid();
    }
    // Written outside in: box i is what the boxes inside it and it take.
    const int step = 8 + int(head.size());
    QByteArray out = ftyp(brand);
    out.reserve(out.size() + qsizetype(depth) * step);
    // For meta a level takes 8 + 4 = 12 bytes, so a depth of 3 gives sizes of 36, 24 and 12.
    // Appending headers this way takes time in proportion to the depth; wrapping from the inside
    // would copy all inner boxes again at every level.
    for (int i = 0; i < depth; ++i) {
        appendU32(out, uint32_t(depth - i) * uint32_t(step));
        out.append(name).append(head);
    }
    return out;
}

// The meta box claims the given size, but 64 zero bytes are all that follows its header. Sizes 0
// and 1 should not be passed, as they have meanings of their own in the size field.
QByteArray claimedSize(const char *brand, uint64_t size)
{
    QByteArray out = ftyp(brand);
    // A size that does not fit in 32 bits is stated as 1, with the real one in 64 bits after the
    // type. 2^62 is written as 0x40000000 and 0, whereas 0xffffffff still takes the short form.
    if (size > 0xffffffffu) {
        appendU32(out, 1);
        out.append("meta", 4);
        appendU32(out, uint32_t(size >> 32));
        appendU32(out, uint32_t(size));
    } else {
        appendU32(out, uint32_t(size));
        out.append("meta", 4);
    }
    return out + QByteArray(64, '\0');
}

// The body is zero bytes that are really present in the file, unlike those of claimedSize. A null
// container leaves the box at the top level.
QByteArray largeBox(const char *brand, const char *container, const char *type, int bytes)
{
    const QByteArray inner = box(type, QByteArray(bytes, '\0'));
    return ftyp(brand) + (container ? box(container, inner) : inner);
}

// Item 1 puts 16 bytes at the start of mdat, and the items from 3 on name just those. The Exif
// block is item 2, ahead of the long run. A count of 65535 reaches the last id that 16 bits can
// hold.
QByteArray manyItems(int count, const QByteArray &exif)
{
    heiffixture::File crafted;
    crafted.items = {{1, "hvc1", {}, QByteArray(16, '\x11'), false, {}},
                     {2, "Exif", {}, metadatafixture::exifItem(exif), false, {}}};
    for (uint32_t id = 3; id <= uint32_t(count); ++id)
        crafted.items.append({id, "hvc1", {}, {}, false, sharedExtent});
    return heiffixture::heicFile(crafted);
}

// The same statement, that item 2 describes item 1, is made count times in separate reference
// boxes, so the references grow while the items stay at two.
QByteArray manyReferences(int count, const QByteArray &exif)
{
    heiffixture::File crafted;
    crafted.items = {{1, "hvc1", {}, QByteArray(16, '\x11'), false, {}},
                     {2, "Exif", {}, metadatafixture::exifItem(exif), false, {}}};
    for (int i = 0; i < count; ++i)
        crafted.references.append({"cdsc", 2, {1}});
    return heiffixture::heicFile(crafted);
}

QByteArray manyLocations(int count)
{
    // Offsets and lengths of four bytes, no base offset. An entry is then 14 bytes: id, data
    // reference index and extent count of two each, offset and length of four each. 65535 entries,
    // the most the 16-bit count can state, take 917,490 bytes, and no iinf describes any of them.
    QByteArray locations("\x44\x00", 2);
    appendU16(locations, uint32_t(count));
    for (int id = 1; id <= count; ++id) {
        appendU16(locations, uint32_t(id));
        appendU16(locations, 0);
        appendU16(locations, 1);
        appendU32(locations, 1);
        appendU32(locations, 1);
    }
    return ftyp("heic") + fullBox("meta", fullBox("iloc", locations));
}

QByteArray sampleTable(int samples, const QByteArray &exif)
{
    // ftyp, the Exif item's data, the meta box naming it, then the sequence's moov box.
    QByteArray out = ftyp("avis");
    const QByteArray item = metadatafixture::exifItem(exif);
    out += box("mdat", item);
    // The item ends the file as built so far, so its offset is the current size less its own. This
    // has to be worked out before the meta box is appended.
    out += metadatafixture::itemMeta("Exif", uint32_t(out.size() - item.size()), uint32_t(item.size()));

    QByteArray sizes;
    // A common size other than 0 would mean that no table follows. With 0, every sample has its
    // own four bytes, which makes 16,000,000 bytes for 4,000,000 samples.
    appendU32(sizes, 0); // no common size
    appendU32(sizes, uint32_t(samples));
    sizes.reserve(sizes.size() + qsizetype(samples) * 4);
    for (int i = 0; i < samples; ++i)
        appendU32(sizes, 1);
    // One entry puts all samples into the first chunk, and the stts below likewise gives them all
    // one duration. The sizes are the one table that grows with the count.
    QByteArray chunks;
    appendU32(chunks, 1);
    appendU32(chunks, 1);
    appendU32(chunks, uint32_t(samples));
    appendU32(chunks, 1);
    QByteArray offsets;
    appendU32(offsets, 1);
    appendU32(offsets, 0);
    QByteArray times;
    appendU32(times, 1);
    appendU32(times, uint32_t(samples));
    appendU32(times, 1);
    QByteArray descriptions;
    appendU32(descriptions, 0);
    const QByteArray stbl =
        box("stbl", fullBox("stsd", descriptions) + fullBox("stts", times) + fullBox("stsc", chunks) +
                        fullBox("stsz", sizes) + fullBox("stco", offsets));
    // The four bytes before the handler type are a reserved field, separate from the version and
    // flags that fullBox adds. After the type come 12 reserved bytes and an empty, zero-terminated
    // name.
    QByteArray handler(4, '\0');
    handler.append("pict", 4).append(QByteArray(13, '\0'));
    const QByteArray mdia =
        box("mdia", fullBox("mdhd", QByteArray(20, '\0')) + fullBox("hdlr", handler) + box("minf", stbl));
    const QByteArray trak = box("trak", fullBox("tkhd", QByteArray(80, '\0')) + mdia);
    // The zero-filled mvhd, tkhd and mdhd bodies have the exact lengths of version 0, so a reader
    // can step through them to the sample table.
    return out + box("moov", fullBox("mvhd", QByteArray(96, '\0')) + trak);
}

namespace {

// The crafted pictures are made from one heif-enc picture, made once.
const heiffixture::CodedPicture &sharedPicture()
{
    // Made at the first call and kept for the rest of the run. A failure is kept too, so heif-enc
    // is not tried again.
    static const heiffixture::CodedPicture picture = smallPicture();
    return picture;
}

// Delays both the encoding and the crafting until the generator is called. The makers do not check
// their picture, so an empty one is stopped here and gives an empty file.
std::function<QByteArray()> ofSmallPicture(QByteArray (*make)(const heiffixture::CodedPicture &))
{
    return [make] { return sharedPicture().data.isEmpty() ? QByteArray() : make(sharedPicture()); };
}

// An Exif item file for the given TIFF block, with its meta box written metaBoxes times.
QByteArray exifFile(const QByteArray &tiff, int metaBoxes = 1)
{
    return metadatafixture::itemFile("Exif", metadatafixture::exifItem(tiff), metaBoxes);
}

QByteArray heicFtyp()
{
    return ftyp("heic");
}

} // namespace

QList<ExifFile> exifFiles()
{
    const QByteArray camera = metadatafixture::cameraTiff();
    // This block is shared by the SharedValues file and its entry below, so both have the same
    // bytes.
    const QByteArray sharedValues = metadatafixture::sharedValueTiff(256, 60000);
    // An XMP packet of nested elements, just within what the Exif read takes.
    const int xmpDepth = (128 * 1024 - 1024 - int(metadatafixture::xmpPacket(0).size())) / 7;
    // Making the list runs no encoder and builds no large file, since the generators do that when
    // called. They capture their blocks by value because they outlive this function. The block at
    // the end of an entry need not be what its file carries: SharedValuesLarge holds a bigger one
    // than camera.
    return {
        {"OverlayCanvas", [] { return overlayCanvas(12000, 9000); }, camera},
        {"CodedLarge", [] { return codedLarge(false); }, camera},
        {"CodedLargeGrid", [] { return codedLarge(true); }, camera},
        {"WrappingExtent", ofSmallPicture(wrappingExtent), camera},
        {"StatedTwice", ofSmallPicture(statedTwice), camera},
        {"AlphaOfAlpha", ofSmallPicture(alphaOfAlpha), camera},
        {"PicturesPerItem", ofSmallPicture(picturesPerItem), camera},
        {"MetadataExtents", ofSmallPicture(metadataExtents), camera},
        {"IlocBaseSize", ofSmallPicture(ilocBaseSize), camera},
        {"IlocVersion3", ofSmallPicture(ilocVersion3), camera},
        {"IlocIndexVersion1", ofSmallPicture(ilocIndexVersion1), camera},
        {"HiddenAlpha", ofSmallPicture(hiddenAlpha), camera},
        {"ZeroLengthExtent", ofSmallPicture(zeroLengthExtent), camera},
        {"MetadataItems", ofSmallPicture(metadataItems), camera},
        {"ThumbnailItems", [] { return thumbnailItems(20000); }, camera},
        {"AvifFrameLarge", [] { return frameLarge(true); }, camera},
        {"AvifSequenceSamples", sequenceSamples, camera},
        {"AvifManyTiles", [] { return manyTiles(true); }, camera},
        {"NestedMoov", [] { return nestedBoxes("heic", "moov", 10000); }, camera},
        {"NestedMeta", [] { return nestedBoxes("heic", "meta", 10000); }, camera},
        {"NestedIinf", [] { return nestedBoxes("heic", "iinf", 10000); }, camera},
        {"NestedCanonUuid", [] { return nestedBoxes("crx ", "uuid", 10000); }, camera},
        {"NestedIpcoDeep", [] { return nestedBoxes("heic", "ipco", 100000); }, camera},
        {"ClaimedHuge", [] { return claimedSize("heic", quint64(1) << 62); }, camera},
        {"ClaimedPastEnd", [] { return claimedSize("heic", 0xffffffffu); }, camera},
        {"LargeFreeBox", [] { return largeBox("heic", nullptr, "free", 32 << 20); }, camera},
        {"LargeTrakBox", [] { return largeBox("heic", "moov", "trak", 32 << 20); }, camera},
        {"ManyItems", [camera] { return manyItems(65535, camera); }, camera},
        {"ManyLocations", [] { return manyLocations(65535); }, camera},
        {"ManyReferences", [camera] { return manyReferences(100000, camera); }, camera},
        {"SampleTable", [camera] { return sampleTable(4000000, camera); }, camera},
        {"Truncated", [camera] { return exifFile(camera).chopped(40); }, camera},
        {"ExifPastTheEnd",
         [] { return heicFtyp() + metadatafixture::itemMeta("Exif", 1 << 20, 64) + box("mdat", {}); },
         camera},
        {"RepeatedMeta", [camera] { return exifFile(camera, 10000); }, camera},
        {"RepeatedCanonUuid",
         [] {
             // The metadata block is repeated as a whole, so the file holds 10000 equal copies one
             // after another, side by side and not nested as in NestedCanonUuid.
             return metadatafixture::canonRawFile(
                 metadatafixture::canonMetadata("Canon", "EOS R5", 1, 250).repeated(10000));
         },
         camera},
        {"SharedValuesLarge", [] { return exifFile(metadatafixture::sharedValueTiff(256, 1 << 20)); },
         camera},
        {"SharedValues", [sharedValues] { return exifFile(sharedValues); }, sharedValues},
        {"XmpLarge", [] { return metadatafixture::itemFile("mime", metadatafixture::xmpPacket(1 << 20)); },
         camera},
        {"XmpDeep",
         [xmpDepth] { return metadatafixture::itemFile("mime", metadatafixture::xmpPacket(xmpDepth)); },
         camera},
    };
}

} // namespace hostilefixture
