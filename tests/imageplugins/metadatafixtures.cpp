#include "metadatafixtures.h"

#include "heiffixtures.h"

namespace metadatafixture {

namespace {

void putU16(QByteArray &out, uint32_t value)
{
    out.append(char(value >> 8 & 0xff)).append(char(value & 0xff));
}

void putU32(QByteArray &out, uint32_t value)
{
    putU16(out, value >> 16);
    putU16(out, value & 0xffff);
}

QByteArray fullBox(const char *type, int version, const QByteArray &body)
{
    QByteArray head;
    putU32(head, uint32_t(version) << 24);
    return heiffixture::plainBox(type, head + body);
}

QByteArray itemInfo(uint16_t id, const char *type)
{
    QByteArray body;
    putU16(body, id);
    putU16(body, 0);
    body.append(type, 4).append(char(0));
    return fullBox("infe", 2, body);
}

} // namespace

TiffEntry asciiEntry(uint16_t tag, const QByteArray &text)
{
    return {tag, kAscii, uint32_t(text.size() + 1), text + QByteArray(1, '\0')};
}

TiffEntry rationalEntry(uint16_t tag, uint32_t numerator, uint32_t denominator)
{
    QByteArray value;
    putU32(value, numerator);
    putU32(value, denominator);
    return {tag, kRational, 1, value};
}

QByteArray tiffBlock(const QList<TiffEntry> &entries)
{
    QByteArray block("MM\0\x2a\0\0\0\x08", 8);
    putU16(block, uint32_t(entries.size()));
    // Values of more than four bytes follow the directory and its next-directory offset.
    uint32_t valueAt = uint32_t(block.size() + 12 * entries.size() + 4);
    QByteArray values;
    for (const TiffEntry &entry : entries) {
        putU16(block, entry.tag);
        putU16(block, entry.type);
        putU32(block, entry.count);
        if (entry.sharedOffset >= 0) {
            putU32(block, uint32_t(entry.sharedOffset));
        } else if (entry.value.size() <= 4) {
            block.append(entry.value).append(QByteArray(4 - int(entry.value.size()), '\0'));
        } else {
            putU32(block, valueAt + uint32_t(values.size()));
            values.append(entry.value);
            if (values.size() % 2)
                values.append(char(0));
        }
    }
    putU32(block, 0);
    return block + values;
}

QByteArray sharedValueTiff(int entries, int valueBytes)
{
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

QByteArray canonRawFile(const QByteArray &moovContent)
{
    QByteArray brands("crx \0\0\0\x01", 8);
    brands.append("crx isom", 8);
    return heiffixture::plainBox("ftyp", brands) + heiffixture::plainBox("moov", moovContent) +
           heiffixture::plainBox("mdat", QByteArray(16, '\0'));
}

QByteArray canonMetadata(const QByteArray &make, const QByteArray &model, uint32_t exposureNumerator,
                         uint32_t exposureDenominator)
{
    const QByteArray ifd0 = tiffBlock({asciiEntry(kMake, make), asciiEntry(kModel, model)});
    const QByteArray exif = tiffBlock({rationalEntry(kExposureTime, exposureNumerator, exposureDenominator)});
    return uuidBox(canonUuid(), heiffixture::plainBox("CMT1", ifd0) + heiffixture::plainBox("CMT2", exif));
}

QByteArray itemMeta(const char *type, uint32_t offset, uint32_t length)
{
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

QByteArray itemFile(const char *type, const QByteArray &data, int count)
{
    const QByteArray ftyp = heiffixture::plainBox("ftyp", QByteArray("heic\0\0\0\0mif1heic", 16));
    const int metaSize = int(itemMeta(type, 0, 0).size());
    const uint32_t at = uint32_t(ftyp.size() + qsizetype(count) * metaSize + 8);
    return ftyp + itemMeta(type, at, uint32_t(data.size())).repeated(count) +
           heiffixture::plainBox("mdat", data);
}

QByteArray exifItem(const QByteArray &tiff)
{
    return QByteArray(4, '\0') + tiff;
}

QByteArray xmpPacket(int depth)
{
    return "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
           "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
           "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:format>" +
           QByteArray("<a>").repeated(depth) + QByteArray("</a>").repeated(depth) +
           "</dc:format></rdf:Description></rdf:RDF></x:xmpmeta>";
}

} // namespace metadatafixture
