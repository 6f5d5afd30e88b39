/*
 * Builds small image and metadata files in memory, both well-formed camera-like ones and ones made
 * to cost a reader much time or memory. Two TIFF builders do the work: tiffBlock writes one flat
 * big-endian directory, and TiffWriter writes nested and chained directories in either byte order
 * from Ifd and Field descriptions. The bytes they return are then wrapped by the container
 * functions as JPEG segments, PNG or WebP chunks, or boxes and items of HEIC, AVIF and Canon raw
 * files. Pictures and filler come from fixed formulas and a fixed seed, not from random input.
 * metadataAttacks at the end ties the costly inputs to names, file names and the resource they
 * strain.
 */
#include "metadatafixtures.h"

#include "av1fixtures.h"
#include "heiffixtures.h"

#include <QBuffer>
#include <QImage>

#include <algorithm>

namespace metadatafixture {

namespace {

// Big-endian, whatever the host's order. Bits above the low 16 are dropped without notice, so a
// caller that writes a length must keep it at 65,535 or less.
void putU16(QByteArray &out, uint32_t value)
{
    out.append(char(value >> 8 & 0xff)).append(char(value & 0xff));
}

void putU32(QByteArray &out, uint32_t value)
{
    putU16(out, value >> 16);
    putU16(out, value & 0xffff);
}

// A full box starts with one version byte and three flag bytes. Shifting the version by 24 puts it
// in the top byte and leaves the flags 0: version 2 gives 02 00 00 00.
QByteArray fullBox(const char *type, int version, const QByteArray &body)
{
    QByteArray head;
    putU32(head, uint32_t(version) << 24);
    return heiffixture::plainBox(type, head + body);
}

// Version 2 is the form with a 16-bit id and a four-character type. The second 16-bit value is the
// protection index, 0 for an unprotected item, and the last byte ends an empty name.
QByteArray itemInfo(uint16_t id, const char *type)
{
    QByteArray body;
    putU16(body, id);
    putU16(body, 0);
    body.append(type, 4).append(char(0));
    return fullBox("infe", 2, body);
}

} // namespace

// TIFF counts the terminating NUL of an ASCII value, hence the size plus 1: "Canon" has a count of
// 6.
TiffEntry asciiEntry(uint16_t tag, const QByteArray &text)
{
    return {tag, kAscii, uint32_t(text.size() + 1), text + QByteArray(1, '\0')};
}

// A rational is two 32-bit numbers but counts as one value. Its eight bytes never fit in the
// entry, so tiffBlock places them after the directory.
TiffEntry rationalEntry(uint16_t tag, uint32_t numerator, uint32_t denominator)
{
    QByteArray value;
    putU32(value, numerator);
    putU32(value, denominator);
    return {tag, kRational, 1, value};
}

// Builds one big-endian directory right behind the 8-byte header. Entries are written in the order
// given, not sorted, so callers list tags in ascending order. Offsets count from the start of the
// block: with the two entries of cameraTiff, values start at 10 + 24 + 4 = 38, so "Canon" with its
// NUL goes to 38 and "EOS R5" to 44.
QByteArray tiffBlock(const QList<TiffEntry> &entries)
{
    QByteArray block("MM\0\x2a\0\0\0\x08", 8);
    putU16(block, uint32_t(entries.size()));
    // Values of more than four bytes follow the directory and its next-directory offset.
    uint32_t valueAt = uint32_t(block.size() + 12 * entries.size() + 4);
    // Collected apart from the directory, because valueAt already fixes where they will land. An
    // entry's offset is valueAt plus what was collected before it.
    QByteArray values;
    for (const TiffEntry &entry : entries) {
        putU16(block, entry.tag);
        putU16(block, entry.type);
        putU32(block, entry.count);
        // An offset of 0 or more is written as it stands, and the entry's own value is ignored.
        // This lets several entries name the same bytes, which the caller must add after the
        // block.
        if (entry.sharedOffset >= 0) {
            putU32(block, uint32_t(entry.sharedOffset));
        } else if (entry.value.size() <= 4) {
            // A short value sits in the entry itself, left-justified and filled with zeros to four
            // bytes, since every entry must be exactly 12 bytes long.
            block.append(entry.value).append(QByteArray(4 - int(entry.value.size()), '\0'));
        } else {
            putU32(block, valueAt + uint32_t(values.size()));
            // An odd-sized value is followed by one zero, so the next one starts at an even
            // offset. The count in the entry does not include that padding.
            values.append(entry.value);
            if (values.size() % 2)
                values.append(char(0));
        }
    }
    putU32(block, 0);
    return block + values;
}

// Every entry names the same valueBytes bytes, so the size a reader may copy grows with entries
// times valueBytes while the file holds the value once. With 100 entries of 1,000 bytes, the file
// is 1,214 + 1,000 bytes but its entries describe 100,000.
QByteArray sharedValueTiff(int entries, int valueBytes)
{
    // Header, entry count, entries and next-directory offset, the same sum tiffBlock makes. As no
    // entry brings a value of its own, the block ends exactly here and the appended bytes start at
    // this offset.
    const int64_t shared = 8 + 2 + 12 * int64_t(entries) + 4;
    QList<TiffEntry> list;
    for (int i = 0; i < entries; ++i)
        list.append({uint16_t(0xc000 + i), kUndefined, uint32_t(valueBytes), {}, shared});
    return tiffBlock(list) + QByteArray(valueBytes, '\x55');
}

QByteArray cameraTiff()
{
    return tiffBlock({asciiEntry(kMake, "Canon"), asciiEntry(kModel, "EOS R5")});
}

// Expects a JPEG that starts with its two-byte start marker and inserts the segment right after
// it. The length field counts itself and the six-byte Exif name, so the TIFF may have at most
// 65,535 - 8 = 65,527 bytes; above that the 16-bit length would wrap.
QByteArray withExifSegment(const QByteArray &jpeg, const QByteArray &tiff)
{
    QByteArray segment("\xff\xe1", 2);
    putU16(segment, uint32_t(2 + 6 + tiff.size()));
    segment.append("Exif\0\0", 6).append(tiff);
    return QByteArray(jpeg).insert(2, segment);
}

QByteArray canonUuid()
{
    return QByteArray("\x85\xc0\xb6\x87\x82\x0f\x11\xe0\x81\x11\xf4\xce\x46\x2b\x6a\x48", 16);
}

QByteArray uuidBox(const QByteArray &uuid, const QByteArray &boxes)
{
    return heiffixture::plainBox("uuid", uuid + boxes);
}

// The brands are a major brand, a four-byte minor version and two compatible brands, 16 bytes in
// all. The mdat holds only zeros, so there is metadata to read but no picture to decode.
QByteArray canonRawFile(const QByteArray &moovContent)
{
    QByteArray brands("crx \0\0\0\x01", 8);
    brands.append("crx isom", 8);
    return heiffixture::plainBox("ftyp", brands) + heiffixture::plainBox("moov", moovContent) +
           heiffixture::plainBox("mdat", QByteArray(16, '\0'));
}

// CMT1 and CMT2 each hold a whole TIFF with its own header, so the offsets in each count from the
// start of its box content and not from the file.
QByteArray canonMetadata(const QByteArray &make, const QByteArray &model, uint32_t exposureNumerator,
                         uint32_t exposureDenominator)
{
    const QByteArray ifd0 = tiffBlock({asciiEntry(kMake, make), asciiEntry(kModel, model)});
    const QByteArray exif = tiffBlock({rationalEntry(kExposureTime, exposureNumerator, exposureDenominator)});
    return uuidBox(canonUuid(), heiffixture::plainBox("CMT1", ifd0) + heiffixture::plainBox("CMT2", exif));
}

// Describes two items, a picture as item 1 and one of the given type as item 2. Only item 2 gets
// the caller's offset and length, while item 1 points at a single byte near the start of the file.
// All fields have fixed widths, so the result's size does not depend on the numbers, which
// itemFile relies on.
QByteArray itemMeta(const char *type, uint32_t offset, uint32_t length)
{
    // Four zero bytes, the handler type, then 12 reserved bytes and the NUL of an empty name.
    QByteArray handler(4, '\0');
    handler.append("pict", 4).append(QByteArray(13, '\0'));
    QByteArray infos;
    putU16(infos, 2);
    infos += itemInfo(1, "hvc1") + itemInfo(2, type);
    // Offset and length of 4 bytes, no base offset: 14 bytes for each item.
    QByteArray locations("\x44\x00", 2);
    putU16(locations, 2);
    for (uint16_t id : {1, 2}) {
        putU16(locations, id);
        putU16(locations, 0);
        putU16(locations, 1);
        putU32(locations, id == 1 ? 1 : offset);
        putU32(locations, id == 1 ? 1 : length);
    }
    return fullBox("meta", 0,
                   fullBox("hdlr", 0, handler) + fullBox("iinf", 0, infos) + fullBox("iloc", 0, locations));
}

// Repeats the same meta box count times before a single mdat, each copy naming the same data.
// Since offsets count from the start of the file, the length of everything before the data must be
// known first.
QByteArray itemFile(const char *type, const QByteArray &data, int count)
{
    const QByteArray ftyp = heiffixture::plainBox("ftyp", QByteArray("heic\0\0\0\0mif1heic", 16));
    // A trial box with zeros gives the size, because the real offset and length take the same four
    // bytes each.
    const int metaSize = int(itemMeta(type, 0, 0).size());
    // The 8 skips the header of the mdat box, so the offset names the first byte of data.
    const uint32_t at = uint32_t(ftyp.size() + qsizetype(count) * metaSize + 8);
    return ftyp + itemMeta(type, at, uint32_t(data.size())).repeated(count) +
           heiffixture::plainBox("mdat", data);
}

// An Exif item starts with a 32-bit distance to the TIFF header; zero means the TIFF follows at
// once.
QByteArray exifItem(const QByteArray &tiff)
{
    return QByteArray(4, '\0') + tiff;
}

// Nests depth elements inside dc:format, all opened before the first is closed, so a parser has to
// go depth levels down. A depth of 0 leaves the element empty.
QByteArray xmpPacket(int depth)
{
    return "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
           "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
           "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:format>" +
           QByteArray("<a>").repeated(depth) + QByteArray("</a>").repeated(depth) +
           "</dc:format></rdf:Description></rdf:RDF></x:xmpmeta>";
}

namespace {

// Writes TIFF structures in one byte order, every offset from the start of out.
class TiffWriter
{
public:
    explicit TiffWriter(bool littleEndian) : m_little(littleEndian) {}

    // Appends to the array passed in, which need not be out: write also uses it to assemble a
    // value before it knows where that value goes.
    void u16(QByteArray &at, uint32_t value) const
    {
        const char a = char(value >> 8 & 0xff);
        const char b = char(value & 0xff);
        if (m_little)
            at.append(b).append(a);
        else
            at.append(a).append(b);
    }
    // The halves are swapped here and the bytes of each half in u16, which together reverse all
    // four: little-endian 0x12345678 becomes 78 56 34 12.
    void u32(QByteArray &at, uint32_t value) const
    {
        if (m_little) {
            u16(at, value & 0xffff);
            u16(at, value >> 16);
        } else {
            u16(at, value >> 16);
            u16(at, value & 0xffff);
        }
    }
    // Overwrites four bytes already written, in the writer's byte order, so no later offset moves.
    // The position must be that of a placeholder in out.
    void patch32(int position, uint32_t value)
    {
        QByteArray bytes;
        u32(bytes, value);
        out.replace(position, 4, bytes);
    }

    // Writes the directory at the end of out, then its values, then the directories its
    // fields point at; its next-directory offset is left 0 at nextAt.
    void write(const Ifd &ifd, int *nextAt = nullptr)
    {
        u16(out, uint32_t(ifd.fields.size()));
        // Position in out of each entry's last four bytes; the count sits four bytes earlier. For
        // a directory at 8, the first entry starts at 10, its count is at 14 and its value at 18.
        // Entries are first written with zeros, then patched once their data has a place.
        QList<int> valueAt;
        for (const Field &field : ifd.fields) {
            u16(out, field.tag);
            u16(out, field.type);
            u32(out, 0); // count
            valueAt.append(int(out.size()));
            u32(out, 0); // value or offset
        }
        if (nextAt)
            *nextAt = int(out.size());
        // Zero ends the chain. Only tiffFile fills it in, through nextAt; nested directories are
        // written without nextAt and so stay unchained.
        u32(out, 0);
        QList<QPair<int, const Field *>> pointers;
        for (int i = 0; i < ifd.fields.size(); ++i) {
            const Field &field = ifd.fields[i];
            const int countAt = valueAt[i] - 4;
            // The field names bytes that are not written here, so its own count and offset are
            // taken as given. An offset of 0 also takes this branch, which sharedBlobExif needs
            // for its trial pass.
            if (field.sharedOffset >= 0) {
                patch32(countAt, field.count);
                patch32(valueAt[i], uint32_t(field.sharedOffset));
                continue;
            }
            // An embedded directory is the field's value itself rather than a target of it. The
            // count is therefore the number of bytes the nested write added, values included,
            // while the offsets inside still count from the start of the whole file. Only the
            // first directory is written.
            if (!field.directories.isEmpty() && field.embedded) {
                align();
                const int at = int(out.size());
                write(field.directories.first());
                patch32(countAt, uint32_t(out.size() - at));
                patch32(valueAt[i], uint32_t(at));
                continue;
            }
            // The count is known now but the offsets are not: these directories are put off until
            // all values of this one are out. The stored pointer stays valid because ifd is not
            // changed meanwhile.
            if (!field.directories.isEmpty()) {
                patch32(countAt, uint32_t(field.directories.size()));
                pointers.append({i, &field});
                continue;
            }
            // One offset to a block of data, such as a strip or a thumbnail. The count is 1
            // because the entry holds one offset; the block's length is stated by a separate
            // field, see dataFields.
            if (!field.pointed.isEmpty()) {
                align();
                patch32(countAt, 1);
                patch32(valueAt[i], uint32_t(out.size()));
                out += field.pointed;
                continue;
            }
            QByteArray value = field.bytes;
            // Right for one-byte types, which is what callers use bytes for. Numbers are used only
            // when bytes is empty, and the count is then worked out anew.
            uint32_t count = uint32_t(value.size());
            if (value.isEmpty()) {
                // Rationals list numerator and denominator in turn, so six numbers give a count of
                // 3. Negative numbers of a signed rational become their two's complement in 32
                // bits.
                const bool rational = field.type == kRational || field.type == kSRational;
                for (const int64_t number : field.numbers) {
                    if (field.type == kByte)
                        value.append(char(number));
                    else if (field.type == kShort)
                        u16(value, uint32_t(number));
                    else
                        u32(value, uint32_t(number));
                }
                count = uint32_t(rational ? field.numbers.size() / 2 : field.numbers.size());
            }
            patch32(countAt, count);
            if (value.size() <= 4) {
                // Replaces only as many placeholder bytes as the value has, so it is
                // left-justified in both byte orders and the rest stay zero: the short 6 reads 06
                // 00 00 00 in little-endian and 00 06 00 00 in big-endian.
                out.replace(valueAt[i], int(value.size()), value);
            } else {
                align();
                patch32(valueAt[i], uint32_t(out.size()));
                out += value;
            }
        }
        // Sub-directories after the values; a pointer to several is an array of offsets.
        for (const auto &[index, field] : pointers) {
            QList<int> offsets;
            for (const Ifd &directory : field->directories) {
                align();
                offsets.append(int(out.size()));
                write(directory);
            }
            // A single offset fits in the entry, so the entry points straight at the directory.
            // With several, it points at an array of offsets, written after the last directory
            // because only then are they all known.
            if (offsets.size() == 1) {
                patch32(valueAt[index], uint32_t(offsets.first()));
            } else {
                align();
                patch32(valueAt[index], uint32_t(out.size()));
                for (const int offset : offsets)
                    u32(out, uint32_t(offset));
            }
        }
    }

    // Called before each value, block and directory, since TIFF wants them at even offsets.
    void align()
    {
        if (out.size() % 2)
            out.append(char(0));
    }

    QByteArray out;

private:
    bool m_little;
};

const char *const agencyWords[] = {"harbour",  "evening", "market", "portrait", "river",    "bridge",
                                   "festival", "winter",  "street", "family",   "mountain", "coast",
                                   "station",  "garden",  "city",   "children", "autumn",   "boat",
                                   "lights",   "crowd",   "tower",  "village",  "storm",    "field"};
constexpr int agencyWordCount = int(sizeof(agencyWords) / sizeof(agencyWords[0]));

// A distinct phrase of two words and a number, as keywords and categories run.
QByteArray phrase(int index)
{
    return QByteArray(agencyWords[index % agencyWordCount]) + ' ' +
           agencyWords[(index / agencyWordCount) % agencyWordCount] + ' ' + QByteArray::number(index);
}

// Namespaces and attributes are placed inside the opening tag, right after rdf:about, so each must
// begin with white space or be empty. The body becomes the content of that same element.
QByteArray xmpWrapped(const QByteArray &namespaces, const QByteArray &attributes, const QByteArray &body)
{
    return "<?xpacket begin=\"\xef\xbb\xbf\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
           "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"Adobe XMP Core 7.0-c000\">\n"
           " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
           "  <rdf:Description rdf:about=\"\"" +
           namespaces + attributes + ">\n" + body +
           "  </rdf:Description>\n </rdf:RDF>\n</x:xmpmeta>\n<?xpacket end=\"w\"?>";
}

QByteArray le32(uint32_t value)
{
    QByteArray bytes;
    for (int i = 0; i < 4; ++i)
        bytes.append(char(value >> (8 * i) & 0xff));
    return bytes;
}

QByteArray be32(uint32_t value)
{
    QByteArray bytes;
    putU32(bytes, value);
    return bytes;
}

// The bitwise form of the CRC that PNG uses, with its reflected polynomial and inverted start and
// end values. The cast to quint8 matters: a plain char of 0x80 or more could be sign-extended and
// disturb the upper 24 bits.
quint32 crc32(const QByteArray &bytes)
{
    quint32 crc = 0xffffffffu;
    for (const char byte : bytes) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ ((crc & 1u) ? 0xedb88320u : 0u);
    }
    return ~crc;
}

// A zlib stream of bytes (qCompress writes its length ahead of one).
QByteArray zlibStream(const QByteArray &bytes)
{
    return qCompress(bytes, 9).mid(4);
}

// Encodes through Qt's image writers. The result of save is not passed on, so a format Qt cannot
// write shows up as an empty array.
QByteArray encoded(const QImage &image, const char *format, int quality = -1)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, quality);
    return bytes;
}

// A colour gradient with noise, so that encoders have detail to keep. The seed is fixed, so one
// size gives the same pixels each time.
QImage noisyImage(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    uint32_t state = 12345;
    for (int y = 0; y < size.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            state = state * 1664525u + 1013904223u;
            // The top six bits, 0 to 63. The gradient reaches 199 at most, so the sum can be 262
            // and needs the cap at 255.
            const int noise = int(state >> 26);
            row[x] = qRgb(std::min(255, x * 200 / size.width() + noise),
                          std::min(255, y * 200 / size.height() + noise), std::min(255, 90 + noise * 2));
        }
    }
    return image;
}

} // namespace

Field numberField(uint16_t tag, uint16_t type, const QList<int64_t> &numbers)
{
    Field field;
    field.tag = tag;
    field.type = type;
    field.numbers = numbers;
    return field;
}

// The NUL is part of the bytes, so the writer's count includes it, as TIFF asks for text.
Field textField(uint16_t tag, const QByteArray &text)
{
    return bytesField(tag, text + QByteArray(1, '\0'), kAscii);
}

Field bytesField(uint16_t tag, const QByteArray &bytes, uint16_t type)
{
    Field field;
    field.tag = tag;
    field.type = type;
    field.bytes = bytes;
    return field;
}

// Leaves count and value to the writer, which knows the number of directories and where they land.
// It makes pointers only; an embedded directory needs the embedded flag set by hand, as in
// cr2File.
Field directoryField(uint16_t tag, const QList<Ifd> &directories)
{
    Field field;
    field.tag = tag;
    field.type = kLong;
    field.directories = directories;
    return field;
}

// Returns the offset field first and the length field second. They come apart so that callers can
// put fields with tags in between, such as 0x0115 and 0x0116 between 0x0111 and 0x0117.
QList<Field> dataFields(uint16_t offsetTag, uint16_t lengthTag, const QByteArray &data)
{
    Field offset;
    offset.tag = offsetTag;
    offset.type = kLong;
    offset.pointed = data;
    return {offset, numberField(lengthTag, kLong, {int64_t(data.size())})};
}

// Writes the header, then each directory of the chain with all its data before the next one. The
// header names the first directory at 8 plus the size of afterHeader, so afterHeader must have an
// even size; otherwise align would move the directory one byte past that offset.
QByteArray tiffFile(const Tiff &tiff)
{
    TiffWriter writer(tiff.littleEndian);
    writer.out = tiff.littleEndian ? QByteArray("II\x2a\0", 4) : QByteArray("MM\0\x2a", 4);
    writer.u32(writer.out, uint32_t(8 + tiff.afterHeader.size()));
    writer.out += tiff.afterHeader;
    // Negative until one directory is written. From then on it is where the previous directory
    // keeps its next offset, which is patched before write stores a new position here.
    int nextAt = -1;
    for (int i = 0; i < tiff.chain.size(); ++i) {
        writer.align();
        if (nextAt >= 0)
            writer.patch32(nextAt, uint32_t(writer.out.size()));
        writer.write(tiff.chain[i], &nextAt);
    }
    return writer.out;
}

namespace {

// The camera's Exif directory, these fields after its own.
Ifd cameraExifIfd(const Camera &camera, const QList<Field> &more = {})
{
    Ifd exif;
    exif.fields = {numberField(kExposureTime, kRational, {camera.exposure[0], camera.exposure[1]}),
                   numberField(0x829d, kRational, {camera.fNumber[0], camera.fNumber[1]}),
                   numberField(0x8827, kShort, {camera.iso}),
                   bytesField(0x9000, "0232"),
                   textField(0x9003, camera.dateTime),
                   numberField(0x9209, kShort, {camera.flash}),
                   numberField(0x920a, kRational, {camera.focalLength[0], camera.focalLength[1]})};
    // Appended without sorting, so the tags passed in must be above 0x920a and ascending to keep
    // the directory in order.
    exif.fields += more;
    return exif;
}

// IFD0 of the camera's Make, Model and DateTime, these fields, and the Exif directory.
Ifd cameraIfd0(const Camera &camera, const QList<Field> &more, const QList<Field> &moreExif = {})
{
    Ifd ifd0;
    ifd0.fields = {textField(kMake, camera.make),           textField(kModel, camera.model),
                   numberField(0x011a, kRational, {72, 1}), numberField(0x011b, kRational, {72, 1}),
                   numberField(0x0128, kShort, {2}),        textField(kDateTime, camera.dateTime)};
    // The extra fields land between DateTime and the Exif pointer whatever their tags, so callers
    // that pass some sort the finished directory with inTagOrder.
    ifd0.fields += more;
    ifd0.fields.append(directoryField(kExifIfd, {cameraExifIfd(camera, moreExif)}));
    return ifd0;
}

} // namespace

// A bare TIFF block, ready for withExifSegment, an Exif item or a PNG chunk. The thumbnail goes
// into a second chained directory, which is left out when the thumbnail is empty.
QByteArray cameraExif(const Camera &camera, const QByteArray &thumbnail, const QList<Field> &moreExif)
{
    Tiff tiff;
    tiff.chain = {cameraIfd0(camera, {}, moreExif)};
    if (!thumbnail.isEmpty()) {
        Ifd ifd1;
        ifd1.fields = {numberField(0x0103, kShort, {6})};
        ifd1.fields += dataFields(0x0201, 0x0202, thumbnail);
        tiff.chain.append(ifd1);
    }
    return tiffFile(tiff);
}

QByteArray noisyJpeg(QSize size, int quality)
{
    return encoded(noisyImage(size), "JPG", quality);
}

namespace {

// An uncompressed RGB strip of that size.
QByteArray rgbStrip(QSize size)
{
    QByteArray strip;
    const QImage image = noisyImage(size);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            strip.append(char(qRed(pixel))).append(char(qGreen(pixel))).append(char(qBlue(pixel)));
        }
    return strip;
}

// The fields of an uncompressed strip of that size, but its offsets and lengths.
QList<Field> stripFields(QSize size, int bits = 8, int samples = 3, int photometric = 2)
{
    QList<Field> fields = {numberField(0x0100, kLong, {size.width()}),
                           numberField(0x0101, kLong, {size.height()}),
                           numberField(0x0102, kShort, QList<int64_t>(samples, bits)),
                           numberField(0x0103, kShort, {1}), numberField(0x0106, kShort, {photometric})};
    return fields;
}

// Fields merged in tag order.
QList<Field> inTagOrder(QList<Field> fields)
{
    std::stable_sort(fields.begin(), fields.end(),
                     [](const Field &a, const Field &b) { return a.tag < b.tag; });
    return fields;
}

} // namespace

// A big-endian TIFF with a real 16 x 8 picture in a single strip. The extra fields may have any
// tag, as the directory is sorted before it is written.
QByteArray cameraTiffFile(const Camera &camera, const QList<Field> &more)
{
    const QSize size(16, 8);
    QList<Field> fields = stripFields(size);
    const QList<Field> strip = dataFields(0x0111, 0x0117, rgbStrip(size));
    fields +=
        {strip[0], numberField(0x0115, kShort, {3}), numberField(0x0116, kLong, {size.height()}), strip[1]};
    fields += more;
    Ifd ifd0 = cameraIfd0(camera, fields);
    ifd0.fields = inTagOrder(ifd0.fields);
    return tiffFile({false, {ifd0}, {}});
}

// A little-endian file whose first directory holds a 32 x 24 preview, with the 64 x 48 raw picture
// in a sub-directory. Extra fields go into the first directory and are sorted; moreExif goes into
// the Exif directory and is not.
QByteArray dngFile(const Camera &camera, const QList<Field> &more, const QList<Field> &moreExif)
{
    const QSize preview(32, 24);
    const QSize sensor(64, 48);
    QList<Field> fields = {numberField(0x00fe, kLong, {1})};
    fields += stripFields(preview);
    const QList<Field> previewStrip = dataFields(0x0111, 0x0117, rgbStrip(preview));
    fields += {previewStrip[0], numberField(0x0115, kShort, {3}),
               numberField(0x0116, kLong, {preview.height()}), previewStrip[1]};
    Ifd raw;
    raw.fields = {numberField(0x00fe, kLong, {0})};
    raw.fields += stripFields(sensor, 16, 1, 32803);
    // Two bytes for each 16-bit sample, 64 x 48 x 2 = 6,144 in all. Every sample reads 0x0808 =
    // 2,056.
    const QList<Field> rawStrip =
        dataFields(0x0111, 0x0117, QByteArray(sensor.width() * sensor.height() * 2, '\x08'));
    raw.fields += {rawStrip[0],
                   numberField(0x0115, kShort, {1}),
                   numberField(0x0116, kLong, {sensor.height()}),
                   rawStrip[1],
                   numberField(0x828d, kShort, {2, 2}),
                   bytesField(0x828e, QByteArray("\0\1\1\2", 4), kByte),
                   numberField(0xc61d, kLong, {4095})};
    raw.fields = inTagOrder(raw.fields);
    fields += {directoryField(kSubIfds, {raw}),
               bytesField(0xc612, QByteArray("\1\4\0\0", 4), kByte),
               bytesField(0xc613, QByteArray("\1\1\0\0", 4), kByte),
               textField(0xc614, camera.make + ' ' + camera.model),
               numberField(0xc621, kSRational,
                           {8716, 10000, -3190, 10000, -1001, 10000, -4307, 10000, 12086, 10000, 2461, 10000,
                            -594, 10000, 1249, 10000, 6203, 10000}),
               numberField(0xc628, kRational, {1, 2, 1, 1, 2, 3}),
               numberField(0xc65a, kShort, {21})};
    fields += more;
    Ifd ifd0 = cameraIfd0(camera, fields, moreExif);
    ifd0.fields = inTagOrder(ifd0.fields);
    return tiffFile({true, {ifd0}, {}});
}

namespace {

// A maker note's directory of about bytes: short fields, then one block of the camera's data.
Ifd makerNoteIfd(int bytes)
{
    Ifd note;
    note.fields = {numberField(0x0001, kShort, {0, 2, 0, 1, 0, 0, 0, 3}), textField(0x0006, "Canon EOS R5"),
                   textField(0x0007, "Firmware Version 1.8.1"), numberField(0x000c, kLong, {123456789})};
    const int rest = std::max(16, bytes - 200);
    QByteArray data(rest, '\0');
    for (int i = 0; i < rest; ++i)
        data[i] = char((i * 7 + i / 13) & 0xff);
    note.fields.append(bytesField(0x4001, data));
    return note;
}

} // namespace

// A little-endian file with a thumbnail first and the raw picture in a sub-directory. The maker
// note is a TIFF of its own in big-endian order, so its offsets count from its own header, ten
// bytes into the note. That is why it can be built beforehand and passed as plain bytes.
QByteArray nefFile(const Camera &camera, int makerNoteBytes)
{
    const QSize thumbnail(32, 24);
    QList<Field> fields = {numberField(0x00fe, kLong, {1})};
    fields += stripFields(thumbnail);
    const QList<Field> strip = dataFields(0x0111, 0x0117, rgbStrip(thumbnail));
    fields += {strip[0], numberField(0x0115, kShort, {3}), numberField(0x0116, kLong, {thumbnail.height()}),
               strip[1]};
    Ifd raw;
    raw.fields = {numberField(0x00fe, kLong, {0})};
    raw.fields += stripFields(QSize(64, 48), 12, 1, 32803);
    // 12 bits per sample packed without gaps: 64 x 48 x 3 / 2 = 4,608 bytes.
    const QList<Field> rawStrip = dataFields(0x0111, 0x0117, QByteArray(64 * 48 * 3 / 2, '\x11'));
    raw.fields +=
        {rawStrip[0], numberField(0x0115, kShort, {1}), numberField(0x0116, kLong, {48}), rawStrip[1]};
    raw.fields = inTagOrder(raw.fields);
    fields.append(directoryField(kSubIfds, {raw}));
    // Nikon's type 3 note: its name and version, then a TIFF of its own.
    Ifd nikon;
    nikon.fields = {bytesField(0x0001, "0211"), numberField(0x0002, kShort, {0, camera.iso}),
                    textField(0x0004, "RAW    "), textField(0x0005, "AUTO        ")};
    nikon.fields += makerNoteIfd(makerNoteBytes).fields.mid(4);
    const QByteArray note = QByteArray("Nikon\0\x02\x11\0\0", 10) + tiffFile({false, {nikon}, {}});
    Ifd ifd0 = cameraIfd0(camera, fields, {bytesField(kMakerNote, note)});
    ifd0.fields = inTagOrder(ifd0.fields);
    return tiffFile({true, {ifd0}, {}});
}

// Chains three directories: a JPEG preview with the camera's fields, a JPEG thumbnail and the raw
// data, which is only a constant filler. The eight bytes after the header move the first directory
// to offset 16.
QByteArray cr2File(const Camera &camera, int makerNoteBytes)
{
    const QByteArray preview = noisyJpeg(QSize(64, 48));
    QList<Field> fields = {numberField(0x0100, kShort, {64}), numberField(0x0101, kShort, {48}),
                           numberField(0x0102, kShort, {8, 8, 8}), numberField(0x0103, kShort, {6})};
    const QList<Field> strip = dataFields(0x0111, 0x0117, preview);
    fields += {strip[0], numberField(0x0112, kShort, {1}), strip[1]};
    // This note has no header of its own and its offsets count from the start of the file. They
    // are known only while the file is written, so the note is an embedded directory and not
    // prepared bytes.
    Field note;
    note.tag = kMakerNote;
    note.type = kUndefined;
    note.directories = {makerNoteIfd(makerNoteBytes)};
    note.embedded = true;
    Ifd ifd0 = cameraIfd0(camera, fields, {note});
    ifd0.fields = inTagOrder(ifd0.fields);
    Ifd ifd1;
    ifd1.fields = {numberField(0x0103, kShort, {6})};
    ifd1.fields += dataFields(0x0201, 0x0202, noisyJpeg(QSize(16, 12)));
    Ifd raw;
    raw.fields = {numberField(0x0103, kShort, {6})};
    const QList<Field> rawStrip = dataFields(0x0111, 0x0117, QByteArray(4096, '\x22'));
    raw.fields += {rawStrip[0], rawStrip[1], numberField(0xc640, kShort, {1, 32, 32})};
    // "CR", version 2.0 and the raw directory's offset, which Exiv2 does not follow.
    return tiffFile({true, {ifd0, ifd1, raw}, QByteArray("CR\x02\0\0\0\0\0", 8)});
}

// The same directories a camera file would link together, here as three separate little-endian
// TIFFs. The Exif directory is therefore the first one of CMT2, and the directory in CMT1 has no
// pointer to it.
QByteArray canonCameraMetadata(const Camera &camera, int makerNoteBytes)
{
    Ifd ifd0;
    ifd0.fields = {textField(kMake, camera.make),           textField(kModel, camera.model),
                   numberField(0x0112, kShort, {1}),        numberField(0x011a, kRational, {72, 1}),
                   numberField(0x011b, kRational, {72, 1}), numberField(0x0128, kShort, {2}),
                   textField(kDateTime, camera.dateTime)};
    Ifd exif = cameraExifIfd(camera);
    return uuidBox(canonUuid(),
                   heiffixture::plainBox("CMT1", tiffFile({true, {ifd0}, {}})) +
                       heiffixture::plainBox("CMT2", tiffFile({true, {exif}, {}})) +
                       heiffixture::plainBox("CMT3", tiffFile({true, {makerNoteIfd(makerNoteBytes)}, {}})));
}

// Measures the block with a 16-byte note first, then grows the note by what is missing. If the
// plain block has 5,000 bytes and 20,000 are wanted, the note grows to 15,016. A request below the
// plain size leaves the 14-byte header alone, so the result can be larger than asked for.
QByteArray phoneExif(const Camera &camera, int bytes)
{
    const QByteArray thumbnail = noisyJpeg(QSize(160, 120), 80);
    const QByteArray plain = cameraExif(camera, thumbnail, {bytesField(kMakerNote, QByteArray(16, '\0'))});
    QByteArray note("Apple iOS\0\0\1MM", 14);
    for (int i = 0; note.size() < bytes - plain.size() + 16; ++i)
        note += char((i * 31 + i / 7) & 0xff);
    return cameraExif(camera, thumbnail, {bytesField(kMakerNote, note)});
}

namespace {

// Item 1 is the picture and item 2 its Exif block; the cdsc reference runs from the block to the
// picture it describes. Property indices start at 1, as 0 stands for no property in this format,
// so three properties give 1, 2, 3.
heiffixture::File fileWithExif(const char *type, const QList<QByteArray> &properties,
                               const heiffixture::CodedPicture &picture, const QByteArray &tiff,
                               const heiffixture::Locations &locations)
{
    heiffixture::File file;
    file.properties = properties;
    QList<int> associated;
    for (int i = 1; i <= properties.size(); ++i)
        associated.append(i);
    file.items = {{1, type, associated, picture.data, false, {}}, {2, "Exif", {}, exifItem(tiff), false, {}}};
    file.references = {{"cdsc", 2, {1}}};
    file.locations = locations;
    return file;
}

} // namespace

// A picture without data gives an empty array instead of a file, so callers must check for that
// before they use the result.
QByteArray heicWithExif(const heiffixture::CodedPicture &picture, const QByteArray &tiff,
                        const heiffixture::Locations &locations)
{
    return picture.data.isEmpty()
               ? QByteArray()
               : heiffixture::heicFile(fileWithExif("hvc1",
                                                    {heiffixture::hvcCProperty(picture.configuration),
                                                     heiffixture::ispeProperty(picture.size)},
                                                    picture, tiff, locations));
}

// Returns an empty array for a picture without data or with a configuration too short for its
// third byte, which is read below.
QByteArray avifWithExif(const heiffixture::CodedPicture &picture, const QByteArray &tiff,
                        const heiffixture::Locations &locations)
{
    if (picture.data.isEmpty() || picture.configuration.size() < 3)
        return QByteArray();
    // Its channels and their depth, as its configuration states them.
    const uint8_t flags = uint8_t(picture.configuration[2]);
    // Bit 0x20 counts only when 0x40 is set: 0x00 gives 8 bits, 0x40 gives 10 and 0x60 gives 12.
    // Bit 0x10 means one channel instead of three, and the pixi box then lists the depth once per
    // channel.
    const int bits = flags & 0x40 ? (flags & 0x20 ? 12 : 10) : 8;
    const QByteArray pixi = fullBox(
        "pixi", 0, QByteArray(1, char(flags & 0x10 ? 1 : 3)) + QByteArray(flags & 0x10 ? 1 : 3, char(bits)));
    return av1fixture::avifFile(fileWithExif(
        "av01",
        {heiffixture::av1CProperty(picture.configuration), heiffixture::ispeProperty(picture.size), pixi},
        picture, tiff, locations));
}

// A marker byte, record, dataset number and 16-bit length, five bytes before the data. A set top
// bit in the length announces the extended form, so data must stay below 32,768 bytes.
QByteArray iptcDataset(int record, int dataset, const QByteArray &data)
{
    QByteArray bytes("\x1c", 1);
    bytes.append(char(record)).append(char(dataset));
    putU16(bytes, uint32_t(data.size()));
    return bytes + data;
}

QByteArray agencyIptc(int bytes)
{
    QByteArray caption;
    for (int i = 0; caption.size() < 1500; ++i)
        caption += "A crowd gathers by the " + phrase(i) + " as the evening light falls. ";
    // Values that begin with a zero byte need an explicit length, or the C string would end at
    // once and the dataset would be empty.
    QByteArray iptc =
        iptcDataset(1, 0, QByteArray("\0\4", 2)) + iptcDataset(1, 90, "\x1b%G") +
        iptcDataset(2, 0, QByteArray("\0\4", 2)) + iptcDataset(2, 5, "DSC_4412 harbour festival") +
        iptcDataset(2, 10, "5") + iptcDataset(2, 55, "20230614") + iptcDataset(2, 60, "180211+0100") +
        iptcDataset(2, 80, "Jane Photographer") + iptcDataset(2, 85, "Staff") +
        iptcDataset(2, 90, "Portsmouth") + iptcDataset(2, 95, "Hampshire") +
        iptcDataset(2, 101, "United Kingdom") + iptcDataset(2, 103, "JOB-2023-0614-17") +
        iptcDataset(2, 105, "Harbour festival draws crowds") + iptcDataset(2, 110, "Agency Pictures") +
        iptcDataset(2, 115, "Agency Pictures Ltd") + iptcDataset(2, 116, "(c) 2023 Agency Pictures") +
        iptcDataset(2, 120, caption) + iptcDataset(2, 122, "jp/ed");
    // Fills up with distinct phrases, seven of dataset 25 and then one of dataset 20. The size is
    // a minimum: the last dataset may go past it, and nothing is added if the fixed part is
    // already long enough.
    for (int i = 0; iptc.size() < bytes; ++i)
        iptc += iptcDataset(2, i % 8 == 7 ? 20 : 25, phrase(i));
    return iptc;
}

// Half the datasets repeat one number and half another, each six bytes long, so 100,000 of them
// take 600,000 bytes. With an odd count the second half gets the extra one.
QByteArray duplicateIptc(int count)
{
    return iptcDataset(2, 25, "k").repeated(count / 2) + iptcDataset(2, 5, "n").repeated(count - count / 2);
}

QByteArray lightroomXmp(int bytes)
{
    const QByteArray namespaces = "\n    xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\""
                                  "\n    xmlns:dc=\"http://purl.org/dc/elements/1.1/\""
                                  "\n    xmlns:xmpMM=\"http://ns.adobe.com/xap/1.0/mm/\""
                                  "\n    xmlns:stEvt=\"http://ns.adobe.com/xap/1.0/sType/ResourceEvent#\""
                                  "\n    xmlns:lr=\"http://ns.adobe.com/lightroom/1.0/\""
                                  "\n    xmlns:crs=\"http://ns.adobe.com/camera-raw-settings/1.0/\"";
    QByteArray attributes = "\n   xmp:CreatorTool=\"Adobe Photoshop Lightroom Classic 12.4 (Windows)\""
                            "\n   xmp:ModifyDate=\"2023-06-15T09:12:44+01:00\""
                            "\n   xmp:MetadataDate=\"2023-06-15T09:12:44+01:00\""
                            "\n   xmpMM:DocumentID=\"xmp.did:3c1e8a4f-5d2b-4f0e-9a77-1b2c3d4e5f60\""
                            "\n   xmpMM:InstanceID=\"xmp.iid:7f6e5d4c-3b2a-4190-8f7e-6d5c4b3a2910\"";
    const char *const settings[] = {"Version=\"15.4\"",
                                    "ProcessVersion=\"11.0\"",
                                    "WhiteBalance=\"As Shot\"",
                                    "Temperature=\"5450\"",
                                    "Tint=\"+8\"",
                                    "Exposure2012=\"+0.35\"",
                                    "Contrast2012=\"+12\"",
                                    "Highlights2012=\"-48\"",
                                    "Shadows2012=\"+31\"",
                                    "Whites2012=\"+9\"",
                                    "Blacks2012=\"-14\"",
                                    "Texture=\"+6\"",
                                    "Clarity2012=\"+10\"",
                                    "Dehaze=\"+4\"",
                                    "Vibrance=\"+15\"",
                                    "Saturation=\"0\"",
                                    "Sharpness=\"40\"",
                                    "LuminanceSmoothing=\"12\"",
                                    "ColorNoiseReduction=\"25\"",
                                    "LensProfileEnable=\"1\""};
    for (const char *setting : settings)
        attributes += QByteArray("\n   crs:") + setting;
    QByteArray keywords = "   <dc:subject>\n    <rdf:Bag>\n";
    QByteArray history = "   <xmpMM:History>\n    <rdf:Seq>\n";
    int i = 0;
    // An estimate of the final size, with 400 bytes allowed for the text around these parts. It
    // captures by reference, so each pass of the loop sees the strings as they have grown; the
    // result is near the requested size, not exact.
    const auto size = [&] { return keywords.size() + history.size() + attributes.size() + 400; };
    for (; size() < bytes; ++i) {
        keywords += "     <rdf:li>" + phrase(i) + "</rdf:li>\n";
        // Only even passes add a history entry. The number added to 0x10000000 keeps the
        // hexadecimal part at eight digits, and 10 + i % 50 keeps the minutes between 10 and 59,
        // always two digits.
        if (i % 2 == 0)
            history += "     <rdf:li rdf:parseType=\"Resource\">\n"
                       "      <stEvt:action>saved</stEvt:action>\n"
                       "      <stEvt:instanceID>xmp.iid:" +
                       QByteArray::number(0x10000000 + i, 16) +
                       "-5d2b-4f0e-9a77-1b2c3d4e5f60</stEvt:instanceID>\n"
                       "      <stEvt:when>2023-06-15T09:" +
                       QByteArray::number(10 + i % 50) +
                       ":44+01:00</stEvt:when>\n"
                       "      <stEvt:softwareAgent>Adobe Photoshop Lightroom Classic 12.4 "
                       "(Windows)</stEvt:softwareAgent>\n"
                       "      <stEvt:changed>/metadata</stEvt:changed>\n"
                       "     </rdf:li>\n";
    }
    keywords += "    </rdf:Bag>\n   </dc:subject>\n";
    history += "    </rdf:Seq>\n   </xmpMM:History>\n";
    return xmpWrapped(namespaces, attributes, keywords + history);
}

// Each attribute has a different name, because XML does not allow the same one twice in an
// element. For 36,000 the attributes alone come to 456,890 bytes.
QByteArray manyAttributesXmp(int count)
{
    QByteArray attributes;
    for (int i = 0; i < count; ++i)
        attributes += " ns:a" + QByteArray::number(i) + "=\"\"";
    return xmpWrapped(" xmlns:ns=\"http://ns.example.com/1/\"", attributes, {});
}

// Places the Exif segment first, then the XMP, right after the JPEG's start marker. The exif block
// must fit in one segment, at most 65,527 bytes, as it is not split.
QByteArray jpegWithXmp(const QByteArray &jpeg, const QByteArray &exif, const QByteArray &xmp)
{
    // The length field counts its own two bytes, so a body can have at most 65,533.
    const auto segment = [](const QByteArray &body) {
        QByteArray bytes("\xff\xe1", 2);
        putU16(bytes, uint32_t(2 + body.size()));
        return bytes + body;
    };
    QByteArray segments = segment(QByteArray("Exif\0\0", 6) + exif);
    // The main packet as far as it fits, its rest in extended segments of at most 65,400.
    const QByteArray main("http://ns.adobe.com/xap/1.0/\0", 29);
    // With the 29-byte name, 65,504 bytes of the packet fit. A packet of 200,000 bytes leaves
    // 134,496, which take three extended segments at offsets 0, 65,400 and 130,800.
    const int first = std::min<int>(int(xmp.size()), 65533 - int(main.size()));
    segments += segment(main + xmp.left(first));
    const QByteArray rest = xmp.mid(first);
    const QByteArray extension("http://ns.adobe.com/xmp/extension/\0", 35);
    const QByteArray guid = QByteArray("0123456789ABCDEF0123456789ABCDEF");
    for (int at = 0; at < rest.size(); at += 65400) {
        QByteArray body = extension + guid;
        // Each extended segment states the size of the whole rest and its own place in it, so a
        // reader can put the pieces together. These eight bytes, the name and the identifier add
        // 75 to the data, which keeps the body below the limit.
        putU32(body, uint32_t(rest.size()));
        putU32(body, uint32_t(at));
        segments += segment(body + rest.mid(at, 65400));
    }
    return QByteArray(jpeg).insert(2, segments);
}

// The length covers the data alone, while the checksum covers type and data. The type must be
// exactly four bytes.
QByteArray pngChunk(const QByteArray &type, const QByteArray &data)
{
    return be32(uint32_t(data.size())) + type + data + be32(crc32(type + data));
}

// The chunks go in before the picture data, in the order given. Position 33 is the 8-byte
// signature plus the 25 bytes of IHDR: length, type, 13 bytes of data and checksum.
QByteArray pngFile(const QList<QByteArray> &chunks)
{
    QByteArray png = encoded(noisyImage(QSize(16, 8)), "PNG");
    QByteArray inserted;
    for (const QByteArray &chunk : chunks)
        inserted += chunk;
    // After the signature and IHDR.
    return png.insert(33, inserted);
}

// The five zeros are the keyword's terminator, the compression flag, the compression method and
// the terminators of the empty language and translated keyword.
QByteArray pngText(const QByteArray &keyword, const QByteArray &text)
{
    // Uncompressed, no language, no translated keyword.
    return pngChunk("iTXt", keyword + QByteArray(5, '\0') + text);
}

// Writes the profile as text: its type, its size in bytes padded to eight places, then hexadecimal
// digits in lines of 72, or 36 bytes a line. A profile of 600,000 bytes thus becomes 1,200,000
// digits in 16,667 lines. The compressed form has one more zero byte after the keyword, the
// compression method.
QByteArray pngRawProfile(const QByteArray &type, const QByteArray &profile, bool compressed)
{
    QByteArray text = "\n" + type + "\n" + QByteArray::number(profile.size()).rightJustified(8, ' ') + "\n";
    const QByteArray hex = profile.toHex();
    for (int at = 0; at < hex.size(); at += 72)
        text += hex.mid(at, 72) + "\n";
    const QByteArray keyword = "Raw profile type " + type + QByteArray(1, '\0');
    return compressed ? pngChunk("zTXt", keyword + QByteArray(1, '\0') + zlibStream(text))
                      : pngChunk("tEXt", keyword + text);
}

// Rebuilds Qt's simple file in the extended layout, which is what allows metadata chunks: a VP8X
// header, the picture, then the given chunks. Tags must have four characters, so the one for XMP
// ends in a space.
QByteArray webpFile(const QList<QPair<QByteArray, QByteArray>> &chunks)
{
    const QSize size(16, 8);
    // The first 12 bytes are "RIFF", the size and "WEBP". They are dropped below and written anew,
    // because the size changes.
    const QByteArray simple = encoded(noisyImage(size), "WEBP", 100);
    // The picture's chunk of the simple file Qt writes.
    const QByteArray picture = simple.mid(12);
    uint8_t flags = 0;
    QByteArray more;
    const auto riffChunk = [](const QByteArray &tag, const QByteArray &data) {
        QByteArray chunk = tag + le32(uint32_t(data.size())) + data;
        // Chunks start at even offsets. The padding byte is not counted in the chunk's own size
        // but does count in the size of the file.
        if (data.size() % 2)
            chunk.append(char(0));
        return chunk;
    };
    for (const auto &[tag, data] : chunks) {
        if (tag == "EXIF")
            flags |= 0x08;
        if (tag == "XMP ")
            flags |= 0x04;
        more += riffChunk(tag, data);
    }
    QByteArray vp8x;
    vp8x.append(char(flags)).append(QByteArray(3, '\0'));
    // Width and height are stored less one, in 24 bits with the low byte first: 16 x 8 becomes 0f
    // 00 00 07 00 00.
    for (const int side : {size.width() - 1, size.height() - 1})
        vp8x.append(char(side & 0xff)).append(char(side >> 8 & 0xff)).append(char(side >> 16 & 0xff));
    const QByteArray body = "WEBP" + riffChunk("VP8X", vp8x) + picture + more;
    return "RIFF" + le32(uint32_t(body.size())) + body;
}

// Fills the first directory and maxSubIfds sub-directories with entries that all name one value of
// valueBytes, which the file holds once at its end. With dng set, it is little-endian and carries
// Make, Model and a further field; otherwise it is big-endian with only the pointer and the shared
// entries.
QByteArray sharedBlobExif(int valueBytes, bool dng)
{
    // count entries of unknown tags naming valueBytes at offset at.
    const auto shared = [valueBytes](int count, int64_t at) {
        QList<Field> fields;
        for (int i = 0; i < count; ++i) {
            Field field;
            field.tag = uint16_t(0xc700 + i);
            field.count = uint32_t(valueBytes);
            field.sharedOffset = at;
            fields.append(field);
        }
        return fields;
    };
    // The directories do not depend on the offset: written once to find where the value goes.
    const auto block = [&](int64_t at) {
        QList<Ifd> subs;
        for (int i = 0; i < maxSubIfds; ++i)
            subs.append(Ifd{shared(maxIfdEntries, at)});
        Ifd ifd0;
        if (dng)
            ifd0.fields = {textField(kMake, "Canon"), textField(kModel, "EOS R5")};
        ifd0.fields.append(directoryField(kSubIfds, subs));
        if (dng)
            ifd0.fields.append(bytesField(0xc612, QByteArray("\1\4\0\0", 4), kByte));
        // Tops the first directory up to maxIfdEntries, taking off the fields it already has.
        ifd0.fields += shared(maxIfdEntries - int(ifd0.fields.size()), at);
        return tiffFile({dng, {ifd0}, {}});
    };
    // The trial offset must not be negative, or the writer would take another branch and the size
    // would differ. The size is rounded up to an even number, 101 to 102, and the second pass is
    // padded to match, so the value starts exactly at the offset its entries name.
    const int at = int(block(0).size() + 1) / 2 * 2;
    return block(at).leftJustified(at, '\0') + QByteArray(valueBytes, '\x55');
}

// After a valid 20-byte box comes one that claims 0x7fffffff bytes, although the whole file ends
// at 80. A reader that trusts the size would seek far past the end.
QByteArray quickTimeLoop()
{
    QByteArray file = heiffixture::plainBox("ftyp", QByteArray("qt  \0\0\0\0qt  ", 12));
    putU32(file, 0x7fffffff);
    file.append("ftyp", 4);
    return file.leftJustified(80, '\0');
}

// The files are given as functions, so making the list builds none of them; each is made when its
// function is called.
QList<MetadataAttack> metadataAttacks()
{
    // Read by Exiv2 in one process (bench_exifreads): the IPTC and XMP files 5-9 s on 450 KB to
    // 1.2 MB, the shared values 970 MB on 225 KB (160 MB on one JPEG segment), the loop no end.
    constexpr int datasets = 100000;
    // These are constexpr so that the functions below can use them without capturing them.
    constexpr int attributes = 36000;
    // Too much for a JPEG segment, whose length has only 16 bits, so the JPEG case passes 34,000
    // instead.
    constexpr int sharedBytes = 200000;
    const auto jpeg = [] { return noisyJpeg(QSize(16, 8)); };
    using Attack = MetadataAttack;
    return {
        {"IptcCopiesTiff", "iptc.tif",
         [] { return cameraTiffFile({}, {bytesField(kIptc, duplicateIptc(datasets))}); }, Attack::Time,
         false},
        {"IptcCopiesDng", "iptc.dng",
         [] { return dngFile({}, {bytesField(kIptc, duplicateIptc(datasets))}); }, Attack::Time, false},
        {"IptcCopiesPng", "iptc.png",
         [] { return pngFile({pngRawProfile("iptc", duplicateIptc(datasets), false)}); }, Attack::Time,
         false},
        {"XmpAttributesTiff", "xmp.tif",
         [] { return cameraTiffFile({}, {bytesField(kXmp, manyAttributesXmp(attributes), kByte)}); },
         Attack::Time, false},
        {"XmpAttributesPng", "xmp.png",
         [] { return pngFile({pngText("XML:com.adobe.xmp", manyAttributesXmp(attributes))}); }, Attack::Time,
         false},
        {"XmpAttributesWebp", "xmp.webp",
         [] {
             return webpFile({{"XMP ", manyAttributesXmp(attributes)}});
         },
         Attack::Time, false},
        {"SharedValueTiff", "shared.tif", [] { return sharedBlobExif(sharedBytes); }, Attack::Memory, true},
        {"SharedValueDng", "shared.dng", [] { return sharedBlobExif(sharedBytes, true); }, Attack::Memory,
         true},
        {"SharedValuePng", "shared.png",
         [] { return pngFile({pngChunk("eXIf", sharedBlobExif(sharedBytes))}); }, Attack::Memory, true},
        {"SharedValueWebp", "shared.webp",
         [] {
             return webpFile({{"EXIF", sharedBlobExif(sharedBytes)}});
         },
         Attack::Memory, true},
        // As much as one segment holds: 2,560 entries of 34,000 bytes, 170 MB.
        {"SharedValueJpeg", "shared.jpg", [jpeg] { return withExifSegment(jpeg(), sharedBlobExif(34000)); },
         Attack::Memory, false},
        {"QuickTimeLoop", "loop.mov", quickTimeLoop, Attack::Time, false},
    };
}

} // namespace metadatafixture
