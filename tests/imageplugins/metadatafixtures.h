#pragma once

// Exif blocks written field by field, and the ISO base media files that carry them where no
// encoder here writes one: a CR3-shaped file with Canon's metadata boxes, and HEIF files
// whose meta boxes name an Exif block wherever it lies.

#include <QByteArray>
#include <QList>

#include <cstdint>

namespace metadatafixture {

// TIFF field types.
constexpr uint16_t kAscii = 2;
constexpr uint16_t kRational = 5;
constexpr uint16_t kUndefined = 7;

// Tags of the rows the Properties panel shows.
constexpr uint16_t kMake = 0x010f;
constexpr uint16_t kModel = 0x0110;
constexpr uint16_t kExposureTime = 0x829a;

struct TiffEntry
{
    uint16_t tag = 0;
    uint16_t type = kUndefined;
    uint32_t count = 0;
    QByteArray value; // count values, big-endian; placed after the directory when over 4 bytes
    // When set, the entry names this offset from the block's start instead of a value of its
    // own (the value is then not written).
    int64_t sharedOffset = -1;
};
TiffEntry asciiEntry(uint16_t tag, const QByteArray &text); // NUL added
TiffEntry rationalEntry(uint16_t tag, uint32_t numerator, uint32_t denominator);

// A big-endian TIFF header and one directory of these entries, in their order, their values
// after it: a CMT box's body, or an Exif item's TIFF part.
QByteArray tiffBlock(const QList<TiffEntry> &entries);
// A directory of entries entries, all of type UNDEFINED naming one shared value of valueBytes
// bytes that follows the directory; Exiv2 copies the value for each.
QByteArray sharedValueTiff(int entries, int valueBytes);

// IFD0 of Make "Canon" and Model "EOS R5".
QByteArray cameraTiff();
// A JPEG's bytes with an APP1 segment holding tiff (at most 65,527 bytes) after its start.
QByteArray withExifSegment(const QByteArray &jpeg, const QByteArray &tiff);

// Canon's uuid box in a CR3 file's moov box: 85c0b687-820f-11e0-8111-f4ce462b6a48.
QByteArray canonUuid();
// A uuid box of that uuid holding these boxes.
QByteArray uuidBox(const QByteArray &uuid, const QByteArray &boxes);
// A CR3-shaped file: an ftyp box of brand "crx ", a moov box holding moovContent (whole
// boxes) and an mdat box of a few bytes.
QByteArray canonRawFile(const QByteArray &moovContent);
// Its metadata as the camera writes it: Canon's uuid box holding a CMT1 box (IFD0 with these
// Make and Model) and a CMT2 box (the Exif directory with this ExposureTime).
QByteArray canonMetadata(const QByteArray &make, const QByteArray &model, uint32_t exposureNumerator,
                         uint32_t exposureDenominator);

// A meta box as Exiv2 0.27's BMFF reader finds a metadata item in it: hdlr, iinf (a picture
// item 1 and item 2 of type "Exif", or "mime" for XMP) and an iloc box of version 0 with
// 32-bit fields naming length bytes at this absolute file offset for item 2. Its size does
// not depend on the offset.
QByteArray itemMeta(const char *type, uint32_t offset, uint32_t length);
// ftyp "heic", then count copies of itemMeta naming data, then an mdat box holding data (an
// Exif item's data starts with four bytes, the offset of its TIFF header after them).
QByteArray itemFile(const char *type, const QByteArray &data, int count = 1);
// An Exif item's data of a TIFF block.
QByteArray exifItem(const QByteArray &tiff);
// An XMP packet of one property, nested depth elements deep.
QByteArray xmpPacket(int depth);

} // namespace metadatafixture
