/*
 * Builds synthetic DNG files in memory and classifies the colours of a picture decoded from one. A
 * scene of four coloured quarters becomes a 12-bit RGGB mosaic and, if asked, a preview; tags are
 * collected in Directory objects, whose sizes fix where the strips go. Because of that,
 * directories are built once with zero offsets to be measured and again with the real ones. Two of
 * the special variants patch bytes in a finished makeDng result, while the tiled one lays out its
 * own file. Reading back relies on the same scene: quadrantCode samples the middle of the four
 * quarters, so an upright, correct decode yields "RGBW".
 */
#include "dngwriter.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace testutil {

namespace {

// TIFF field type codes; the numbers go into the file as they are.
enum Type : uint16_t
{
    Byte = 1,
    Ascii = 2,
    Short = 3,
    Long = 4,
    Rational = 5,
    SRational = 10,
};

// One directory entry before layout. The count is in values, not bytes: three shorts have count 3
// and six bytes of data.
struct Entry
{
    uint16_t tag;
    uint16_t type;
    uint32_t count;
    QByteArray data; // little-endian value bytes
};

// Low byte first, and bits above the sixteenth are dropped. put32 relies on this order for its two
// halves, so 10000 (0x2710) comes out as 10 27 00 00.
void put16(QByteArray &out, uint32_t v)
{
    out.append(char(v & 0xff)).append(char((v >> 8) & 0xff));
}

void put32(QByteArray &out, uint32_t v)
{
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}

Entry shorts(uint16_t tag, std::initializer_list<uint32_t> values)
{
    Entry e{tag, Short, uint32_t(values.size()), {}};
    for (uint32_t v : values)
        put16(e.data, v);
    return e;
}

Entry longs(uint16_t tag, std::initializer_list<uint32_t> values)
{
    Entry e{tag, Long, uint32_t(values.size()), {}};
    for (uint32_t v : values)
        put32(e.data, v);
    return e;
}

Entry longs(uint16_t tag, const std::vector<uint32_t> &values)
{
    Entry e{tag, Long, uint32_t(values.size()), {}};
    for (uint32_t v : values)
        put32(e.data, v);
    return e;
}

Entry bytes(uint16_t tag, std::initializer_list<uint8_t> values)
{
    Entry e{tag, Byte, uint32_t(values.size()), {}};
    for (uint8_t v : values)
        e.data.append(char(v));
    return e;
}

Entry ascii(uint16_t tag, const char *text)
{
    QByteArray data(text);
    // The terminating zero is part of the value and of its count, as TIFF demands: "Synthetic DNG"
    // has 13 characters and count 14.
    data.append('\0');
    return {tag, Ascii, uint32_t(data.size()), data};
}

// Rationals with denominator 10000.
Entry rationals(uint16_t tag, uint16_t type, std::initializer_list<double> values)
{
    Entry e{tag, type, uint32_t(values.size()), {}};
    for (double v : values) {
        // Going through int32_t keeps negative values in two's complement: -0.2040 becomes -2040,
        // stored as 0xFFFFF808. The bytes are the same for both rational types, so negative values
        // need SRational to be read back correctly.
        put32(e.data, uint32_t(int32_t(std::lround(v * 10000.0))));
        put32(e.data, 10000);
    }
    return e;
}

// One directory at a known offset; values longer than four bytes follow it.
class Directory
{
public:
    // Entries may be added in any order, since write sorts them by tag.
    void add(Entry entry) { m_entries.push_back(std::move(entry)); }

    // The size the directory takes when written, with its out-of-line values.
    uint32_t size() const
    {
        // Two bytes for the entry count, twelve per entry and four for the next-directory offset.
        // This sum must stay in step with write, because callers place the following data by it. A
        // lone entry of three shorts gives 2 + 12 + 4 + 6 = 24.
        uint32_t total = 2 + 12 * uint32_t(m_entries.size()) + 4;
        for (const Entry &e : m_entries)
            if (e.data.size() > 4)
                total += uint32_t(e.data.size() + (e.data.size() & 1));
        return total;
    }

    // The offset is where the caller will put the result in the file. It matters because
    // out-of-line values are referred to by their position from the start of the file, not of the
    // directory.
    QByteArray write(uint32_t offset) const
    {
        // TIFF wants entries in ascending tag order; sorting a copy leaves the directory itself
        // unchanged.
        std::vector<Entry> sorted = m_entries;
        std::sort(sorted.begin(), sorted.end(), [](const Entry &a, const Entry &b) { return a.tag < b.tag; });
        QByteArray head;
        QByteArray tail;
        uint32_t tailOffset = offset + 2 + 12 * uint32_t(sorted.size()) + 4;
        put16(head, uint32_t(sorted.size()));
        for (const Entry &e : sorted) {
            put16(head, e.tag);
            put16(head, e.type);
            put32(head, e.count);
            // Values of up to four bytes sit in the entry itself, left-justified and filled with
            // zeros; longer ones leave an offset there and go to the tail.
            if (e.data.size() <= 4) {
                QByteArray inline4 = e.data;
                inline4.append(4 - inline4.size(), '\0');
                head.append(inline4);
            } else {
                put32(head, tailOffset + uint32_t(tail.size()));
                tail.append(e.data);
                // The filler byte keeps the next value at an even distance, and size counts it
                // too. It is not included in the entry's count.
                if (e.data.size() & 1)
                    tail.append('\0');
            }
        }
        put32(head, 0); // no next directory
        return head + tail;
    }

private:
    std::vector<Entry> m_entries;
};

// Undoes a display gamma of 2.2 and scales to 12 bits: 0 gives 0, 30 gives 37 and 255 gives 4095,
// the white level set in addCfaTags.
uint16_t linear12(int channel)
{
    return uint16_t(std::lround(std::pow(channel / 255.0, 2.2) * 4095.0));
}

// Samples are two little-endian bytes, row after row without padding, so the strip has width *
// height * 2 bytes and its length is even.
QByteArray mosaic(const QSize &size)
{
    const QImage scene = dngScene(size);
    QByteArray data;
    data.reserve(size.width() * size.height() * 2);
    for (int y = 0; y < size.height(); ++y) {
        // Reading pixels as QRgb depends on dngScene returning a 32-bit format.
        const auto *row = reinterpret_cast<const QRgb *>(scene.constScanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const QRgb p = row[x];
            // RGGB: red on even rows and columns, blue on odd rows and columns.
            int channel;
            if ((y & 1) == 0)
                channel = (x & 1) == 0 ? qRed(p) : qGreen(p);
            else
                channel = (x & 1) == 0 ? qGreen(p) : qBlue(p);
            put16(data, linear12(channel));
        }
    }
    return data;
}

QByteArray previewBytes(const DngOptions &options)
{
    // A supplied picture takes precedence over previewSize. RGB888 fixes the byte order as red,
    // green, blue, which the uncompressed strip needs.
    const QImage scene = (options.previewPicture.isNull() ? dngScene(options.previewSize) : options.previewPicture)
                             .convertToFormat(QImage::Format_RGB888);
    if (options.preview == DngOptions::Preview::Bitmap) {
        QByteArray data;
        // QImage pads scan lines to four bytes, so only the pixel bytes are copied: a row 5 pixels
        // wide takes 16 bytes in memory but 15 in the strip.
        for (int y = 0; y < scene.height(); ++y)
            data.append(reinterpret_cast<const char *>(scene.constScanLine(y)), scene.width() * 3);
        return data;
    }

    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(options.previewQuality);
    writer.write(scene);
    return jpeg;
}

// The image tags of one strip-stored picture; the strip offset is patched in later.
void addImageTags(Directory &dir, uint32_t subfileType, const QSize &size, uint16_t bits, int samples,
                  uint16_t compression, uint16_t photometric, uint32_t stripOffset, uint32_t stripBytes)
{
    dir.add(longs(254, {subfileType}));
    dir.add(longs(256, {uint32_t(size.width())}));
    dir.add(longs(257, {uint32_t(size.height())}));
    // BitsPerSample needs one value per sample. Three shorts no longer fit in the entry, so they
    // are stored out of line.
    if (samples == 3)
        dir.add(shorts(258, {bits, bits, bits}));
    else
        dir.add(shorts(258, {bits}));
    dir.add(shorts(259, {compression}));
    dir.add(shorts(262, {photometric}));
    // The type and the count of one matter here: makeLosslessDng finds this entry and the byte
    // count by their exact leading bytes.
    dir.add(longs(273, {stripOffset}));
    dir.add(shorts(277, {uint32_t(samples)}));
    // Rows per strip equal to the full height makes the picture a single strip, hence one offset
    // and one byte count.
    dir.add(longs(278, {uint32_t(size.height())}));
    dir.add(longs(279, {stripBytes}));
    dir.add(shorts(284, {1}));
}

void addCfaTags(Directory &dir)
{
    dir.add(shorts(33421, {2, 2}));
    // Red, green, green, blue across the 2 by 2 cell; this must agree with the channel choice in
    // mosaic.
    dir.add(bytes(33422, {0, 1, 1, 2}));
    dir.add(longs(50714, {0}));
    dir.add(longs(50717, {4095}));
}

void addDngTags(Directory &dir, int orientation)
{
    dir.add(ascii(271, "Glossmere"));
    dir.add(ascii(272, "Synthetic DNG"));
    dir.add(shorts(274, {uint32_t(orientation)}));
    // DNG version 1.4, with 1.1 as the oldest version a reader has to support.
    dir.add(bytes(50706, {1, 4, 0, 0}));
    dir.add(bytes(50707, {1, 1, 0, 0}));
    dir.add(ascii(50708, "Glossmere Synthetic DNG"));
    // XYZ (D65) to linear sRGB: the camera's colours are sRGB primaries.
    dir.add(rationals(50721, SRational,
                      {3.2406, -1.5372, -0.4986, -0.9689, 1.8758, 0.0415, 0.0557, -0.2040, 1.0570}));
    // A neutral of equal parts matches the mosaic, which applies no white balance to the channels.
    dir.add(rationals(50728, Rational, {1.0, 1.0, 1.0}));
    // Illuminant 21 is D65, the white that the matrix above is given for.
    dir.add(shorts(50778, {21}));
}

} // namespace

namespace {

// Overwrites four bytes in place, so at + 3 must already lie within data.
void putLittle(QByteArray &data, int at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        data[at + i] = char((value >> (8 * i)) & 0xff);
}

// JPEG segments are big-endian, unlike the TIFF structures around them.
void putBig16(QByteArray &out, uint32_t v)
{
    out.append(char((v >> 8) & 0xff)).append(char(v & 0xff));
}

// A lossless-JPEG stream stating stated: one component of 12 bits, one Huffman code of one bit
// for a difference of zero, and 64 bytes of zero data.
QByteArray losslessStream(const QSize &stated)
{
    QByteArray stream("\xff\xd8", 2);
    stream.append("\xff\xc4", 2);
    // A JPEG segment length includes its own two bytes: here also the table id, sixteen
    // code-length counts and one symbol, 20 in all.
    putBig16(stream, 2 + 1 + 16 + 1);
    stream.append(char(0)).append(char(1)).append(QByteArray(15, '\0')).append(char(0));
    stream.append("\xff\xc3", 2);
    putBig16(stream, 11);
    stream.append(char(12));
    // Height comes before width. The fields have 16 bits, so larger dimensions lose their upper
    // bits.
    putBig16(stream, uint32_t(stated.height()));
    putBig16(stream, uint32_t(stated.width()));
    stream.append(char(1)).append(char(1)).append(char(0x11)).append(char(0));
    stream.append("\xff\xda", 2);
    putBig16(stream, 8);
    stream.append(char(1)).append(char(1)).append(char(0)).append(char(1)).append(char(0)).append(char(0));
    // At one bit per code these bytes hold 512 zero differences, whatever size the header states.
    stream.append(QByteArray(64, '\0'));
    stream.append("\xff\xd9", 2);
    return stream;
}

} // namespace

// The tags describe an image of the shown size while the stream's own header claims the stated
// one. The result is an ordinary uncompressed file whose strip entries are redirected; the old raw
// strip stays in place, unreferenced.
QByteArray makeLosslessDng(const QSize &shown, const QSize &stated)
{
    DngOptions options;
    options.sensorSize = shown;
    // Without a preview the raw image's tags are in the first directory, so the searches below
    // meet them and not those of a preview.
    options.preview = DngOptions::Preview::None;
    QByteArray dng = makeDng(options);
    // Compression 1 becomes 7; the strip names the stream appended at the end.
    const int compression = dng.indexOf(QByteArray("\x03\x01\x03\x00\x01\x00\x00\x00\x01\x00", 10));
    const int offset = dng.indexOf(QByteArray("\x11\x01\x04\x00\x01\x00\x00\x00", 8));
    const int count = dng.indexOf(QByteArray("\x17\x01\x04\x00\x01\x00\x00\x00", 8));
    if (compression < 0 || offset < 0 || count < 0)
        return QByteArray();
    const QByteArray stream = losslessStream(stated);
    // The value starts eight bytes into an entry, after tag (2), type (2) and count (4).
    dng[compression + 8] = char(7);
    // The stream is appended after patching, so the current size is exactly where it will begin.
    putLittle(dng, offset + 8, uint32_t(dng.size()));
    putLittle(dng, count + 8, uint32_t(stream.size()));
    // Bytes after it, so that LibRaw's reader does not stop at the end of the file.
    return dng + stream + QByteArray(1024, '\0');
}

QByteArray makeTiledLosslessDng(const QSize &shown, const QSize &tile, const QSize &stated)
{
    // Guards the divisions below, since isEmpty covers zero and negative sides.
    if (shown.isEmpty() || tile.isEmpty())
        return QByteArray();
    const QByteArray stream = losslessStream(stated);
    // Partial tiles at the right and bottom count as whole ones: 100 by 60 with 32 by 32 tiles
    // gives 4 * 2 = 8.
    const uint32_t tiles = uint32_t((shown.width() + tile.width() - 1) / tile.width()) *
                           uint32_t((shown.height() + tile.height() - 1) / tile.height());
    auto build = [&](uint32_t streamOffset) {
        Directory dir;
        dir.add(longs(254, {0}));
        dir.add(longs(256, {uint32_t(shown.width())}));
        dir.add(longs(257, {uint32_t(shown.height())}));
        dir.add(shorts(258, {16}));
        dir.add(shorts(259, {7}));
        dir.add(shorts(262, {32803}));
        dir.add(shorts(277, {1}));
        dir.add(shorts(284, {1}));
        dir.add(longs(322, {uint32_t(tile.width())}));
        dir.add(longs(323, {uint32_t(tile.height())}));
        // All tiles share one stream, so the file carries it once however many tiles there are.
        dir.add(longs(324, std::vector<uint32_t>(tiles, streamOffset)));
        dir.add(longs(325, std::vector<uint32_t>(tiles, uint32_t(stream.size()))));
        addCfaTags(dir);
        addDngTags(dir, 1);
        return dir;
    };
    const uint32_t firstOffset = 8;
    // The offset's value does not change the directory's size, so a build with zero is enough to
    // measure it.
    const uint32_t streamOffset = firstOffset + build(0).size();
    QByteArray out("II*\0", 4);
    put32(out, firstOffset);
    out.append(build(streamOffset).write(firstOffset));
    return out + stream + QByteArray(1024, '\0');
}

// Changes the dimensions in the preview's JPEG header and leaves the directory tags as they were.
// A height of 300 is written as 01 2C. Returns an empty array if no baseline frame header is
// found, as with a preview of another kind.
QByteArray withPreviewStating(const DngOptions &options, const QSize &stated)
{
    QByteArray dng = makeDng(options);
    // Raw samples cannot match this: they stop at 4095, so one of any two neighbouring bytes in
    // that strip is at most 0x0F.
    const int start = dng.indexOf(QByteArray("\xff\xd8\xff", 3));
    const int frame = start < 0 ? -1 : dng.indexOf(QByteArray("\xff\xc0", 2), start);
    if (frame < 0)
        return QByteArray();
    // Marker, length, precision, then height and width.
    dng[frame + 5] = char((stated.height() >> 8) & 0xff);
    dng[frame + 6] = char(stated.height() & 0xff);
    dng[frame + 7] = char((stated.width() >> 8) & 0xff);
    dng[frame + 8] = char(stated.width() & 0xff);
    return dng;
}

// Red and green above, blue and light grey below. With an odd side the right or bottom part gets
// the extra pixel: a width of 5 splits into 2 and 3.
QImage dngScene(const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    const int halfW = size.width() / 2;
    const int halfH = size.height() / 2;
    for (int y = 0; y < size.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            if (y < halfH)
                row[x] = x < halfW ? qRgb(220, 30, 30) : qRgb(30, 200, 30);
            else
                row[x] = x < halfW ? qRgb(30, 30, 220) : qRgb(230, 230, 230);
        }
    }
    return image;
}

// With a preview, the first directory describes the preview and tag 330 leads to a sub-directory
// for the raw image; without one, the first directory describes the raw image itself.
QByteArray makeDng(const DngOptions &options)
{
    const QByteArray raw = mosaic(options.sensorSize);
    const bool hasPreview = options.preview != DngOptions::Preview::None;
    const QByteArray preview = hasPreview ? previewBytes(options) : QByteArray();

    // Layout: header, first directory, sub-directory, preview strip, raw strip (or raw strip,
    // preview strip). Directory sizes do not depend on offsets, so a first pass with zero
    // offsets measures them.
    auto build = [&](uint32_t previewOffset, uint32_t rawOffset, uint32_t subOffset, Directory &first,
                     Directory &sub) {
        // The lambda runs twice on the same objects; without a reset the second pass would add its
        // entries to those of the first.
        first = Directory();
        sub = Directory();
        if (hasPreview) {
            const bool jpeg = options.preview == DngOptions::Preview::Jpeg;
            const QSize previewSize =
                options.previewPicture.isNull() ? options.previewSize : options.previewPicture.size();
            // The extra length alters the stated byte count alone, not the bytes written, so the
            // tag can disagree with the strip.
            addImageTags(first, 1, previewSize, 8, 3, jpeg ? 7 : 1, jpeg ? 6 : 2, previewOffset,
                         uint32_t(preview.size() + options.previewLengthExtra));
            addDngTags(first, options.orientation);
            first.add(longs(330, {subOffset}));
            addImageTags(sub, 0, options.sensorSize, 16, 1, 1, 32803, rawOffset, uint32_t(raw.size()));
            addCfaTags(sub);
        } else {
            addImageTags(first, 0, options.sensorSize, 16, 1, 1, 32803, rawOffset, uint32_t(raw.size()));
            addCfaTags(first);
            addDngTags(first, options.orientation);
        }
    };

    Directory first;
    Directory sub;
    build(0, 0, 0, first, sub);
    const uint32_t firstOffset = 8;
    const uint32_t subOffset = firstOffset + first.size();
    // An empty directory still measures 6 bytes, so sub must be left out when it is not written.
    const uint32_t dataOffset = subOffset + (hasPreview ? sub.size() : 0);
    // Rounding up keeps a raw strip that follows the preview at an even offset: 1001 bytes take
    // 1002. In the other order the raw strip's even length needs no filler.
    const uint32_t paddedPreview = uint32_t(preview.size() + (preview.size() & 1));
    const uint32_t previewOffset = options.previewLast ? dataOffset + uint32_t(raw.size()) : dataOffset;
    const uint32_t rawOffset = options.previewLast ? dataOffset : dataOffset + paddedPreview;
    build(previewOffset, rawOffset, subOffset, first, sub);

    QByteArray paddedPreviewBytes = preview;
    if (preview.size() & 1)
        paddedPreviewBytes.append('\0');
    QByteArray out("II*\0", 4);
    put32(out, firstOffset);
    out.append(first.write(firstOffset));
    if (hasPreview)
        out.append(sub.write(subOffset));
    // A preview in last place is written unpadded, so the file ends with its final byte and a
    // positive previewLengthExtra reaches past the end.
    if (options.previewLast)
        out.append(raw).append(preview);
    else
        out.append(paddedPreviewBytes).append(raw);
    return out;
}

// Replaces an existing file. Returns false if the file cannot be opened or if fewer bytes are
// accepted than makeDng produced.
bool writeDng(const QString &path, const DngOptions &options)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray data = makeDng(options);
    return file.write(data) == data.size();
}

// The margins are wide so that colours shifted by JPEG or raw conversion still match.
Quadrant classify(QRgb pixel)
{
    const int r = qRed(pixel), g = qGreen(pixel), b = qBlue(pixel);
    const int hi = std::max({r, g, b});
    const int lo = std::min({r, g, b});
    // Bright and nearly neutral counts as white; this has to come before the next test, which
    // rejects neutral pixels.
    if (lo > 150 && hi - lo < 60)
        return Quadrant::White;
    if (hi < 80 || hi - lo < 60)
        return Quadrant::Other;
    // The strongest channel must lead the second by 60, which keeps mixtures out: yellow (220,
    // 200, 30) leads by 20 and ends as Other.
    if (hi == r && r - std::max(g, b) >= 60)
        return Quadrant::Red;
    if (hi == g && g - std::max(r, b) >= 60)
        return Quadrant::Green;
    if (hi == b && b - std::max(r, g) >= 60)
        return Quadrant::Blue;
    return Quadrant::Other;
}

// Letters run top left, top right, bottom left, bottom right, which makes orientation visible: the
// scene turned by 180 degrees reads "WBGR". A null image gives an empty string.
QString quadrantCode(const QImage &image)
{
    if (image.isNull())
        return QString();
    const int w = image.width(), h = image.height();
    // Quarter centres stay far from the colour borders, where interpolation mixes neighbours; 400
    // by 200 is sampled at x 100 and 300, y 50 and 150.
    const QPoint centres[] = {{w / 4, h / 4}, {3 * w / 4, h / 4}, {w / 4, 3 * h / 4}, {3 * w / 4, 3 * h / 4}};
    QString code;
    for (const QPoint &p : centres) {
        switch (classify(image.pixel(p))) {
        case Quadrant::Red:
            code += QLatin1Char('R');
            break;
        case Quadrant::Green:
            code += QLatin1Char('G');
            break;
        case Quadrant::Blue:
            code += QLatin1Char('B');
            break;
        case Quadrant::White:
            code += QLatin1Char('W');
            break;
        case Quadrant::Other:
            code += QLatin1Char('?');
            break;
        }
    }
    return code;
}

} // namespace testutil
