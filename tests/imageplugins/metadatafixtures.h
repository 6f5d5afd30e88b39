#pragma once

// Exif blocks written field by field, and the ISO base media files that carry them where no
// encoder here writes one: a CR3-shaped file with Canon's metadata boxes, and HEIF files
// whose meta boxes name an Exif block wherever it lies. Then TIFF structures of either byte
// order with sub-directories, maker notes and strips, the camera files made of them (DNG, NEF
// and CR2 shapes), IPTC and XMP blocks, and the JPEG, PNG and WebP files that carry metadata.

#include "heiffixtures.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QSize>

#include <cstdint>
#include <functional>

namespace metadatafixture {

// TIFF field types.
constexpr uint16_t kByte = 1;
constexpr uint16_t kAscii = 2;
constexpr uint16_t kShort = 3;
constexpr uint16_t kLong = 4;
constexpr uint16_t kRational = 5;
constexpr uint16_t kUndefined = 7;
constexpr uint16_t kSRational = 10;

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

// A TIFF directory, written by tiffFile in either byte order.
struct Ifd;
struct Field
{
    uint16_t tag = 0;
    uint16_t type = kUndefined;
    QList<int64_t> numbers; // BYTE, SHORT, LONG, SLONG; RATIONAL and SRATIONAL as pairs
    QByteArray bytes;       // ASCII (its NUL included), UNDEFINED
    // A LONG offset of each of these directories, written after the directory's values; or,
    // when embedded, the first written in place as this UNDEFINED field's value, its offsets
    // from the file's start (Canon's maker note).
    QList<Ifd> directories;
    bool embedded = false;
    // A LONG offset of these bytes, written among the values (a strip, a thumbnail).
    QByteArray pointed;
    // When set, count values of the type at this offset from the file's start, where other
    // bytes lie: the field writes no value of its own.
    int64_t sharedOffset = -1;
    uint32_t count = 0;
};
struct Ifd
{
    QList<Field> fields; // in their order, which should be the tags'
};
Field numberField(uint16_t tag, uint16_t type, const QList<int64_t> &numbers);
Field textField(uint16_t tag, const QByteArray &text); // NUL added
Field bytesField(uint16_t tag, const QByteArray &bytes, uint16_t type = kUndefined);
Field directoryField(uint16_t tag, const QList<Ifd> &directories);
// A field of LONG offsets of data, and one of their lengths: a strip, or a thumbnail.
QList<Field> dataFields(uint16_t offsetTag, uint16_t lengthTag, const QByteArray &data);
struct Tiff
{
    bool littleEndian = false;
    QList<Ifd> chain;       // IFD0, IFD1 ...
    QByteArray afterHeader; // between the header and IFD0: CR2's "CR", version and raw IFD
};
QByteArray tiffFile(const Tiff &tiff);

// Tags of the Exif, TIFF and metadata fields the files below carry.
constexpr uint16_t kDateTime = 0x0132;
constexpr uint16_t kExifIfd = 0x8769;
constexpr uint16_t kSubIfds = 0x014a;
constexpr uint16_t kIptc = 0x83bb;
constexpr uint16_t kXmp = 0x02bc;
constexpr uint16_t kMakerNote = 0x927c;

// The rows a camera's Exif shows.
struct Camera
{
    QByteArray make = "Apple";
    QByteArray model = "iPhone 12 mini";
    QByteArray dateTime = "2023:06:14 18:02:11";
    uint32_t exposure[2] = {1, 50};
    uint32_t fNumber[2] = {24, 10};
    int iso = 62;
    int flash = 16;
    uint32_t focalLength[2] = {155, 100};
};
// A big-endian Exif block: IFD0 of the camera's Make, Model and DateTime, its Exif directory
// of the exposure and these more fields, and an IFD1 holding the JPEG thumbnail when one is
// given (as a phone writes it).
QByteArray cameraExif(const Camera &camera = {}, const QByteArray &thumbnail = QByteArray(),
                      const QList<Field> &moreExif = {});

// A JPEG of a noisy picture of that size at that quality: a camera's thumbnail or preview.
QByteArray noisyJpeg(QSize size, int quality = 90);

// A TIFF of a small RGB strip whose IFD0 holds the camera's Exif and these fields: an IPTC
// block at 33723, an XMP packet at 700.
QByteArray cameraTiffFile(const Camera &camera = {}, const QList<Field> &more = {});
// A DNG-shaped file: little-endian, IFD0 a preview strip with DNG's version, colour matrix
// and camera's fields (and these), a sub-directory of a 16-bit Bayer strip.
QByteArray dngFile(const Camera &camera = {}, const QList<Field> &more = {},
                   const QList<Field> &moreExif = {});
// A NEF-shaped file: little-endian, IFD0 a thumbnail strip, a sub-directory of the raw strip,
// the Exif directory with a Nikon maker note (its own TIFF header) of makerNoteBytes.
QByteArray nefFile(const Camera &camera, int makerNoteBytes);
// A CR2-shaped file: CR2's header, IFD0 a JPEG preview and the Exif directory with a Canon
// maker note (a directory in place), IFD1 a thumbnail, IFD2 the raw data.
QByteArray cr2File(const Camera &camera, int makerNoteBytes);
// Canon's metadata boxes of a CR3 file for the camera: CMT1 (IFD0), CMT2 (the Exif
// directory), CMT3 (a maker note of makerNoteBytes).
QByteArray canonCameraMetadata(const Camera &camera, int makerNoteBytes = 2048);

// A phone's Exif block of at least bytes: the camera's, with a maker note and a JPEG
// thumbnail in IFD1.
QByteArray phoneExif(const Camera &camera, int bytes);
// A HEIC of the HEVC picture, or an AVIF of the AV1 one (with the pixi property libavif asks
// for), and an Exif item of the TIFF block that describes it, the items located as locations
// says.
QByteArray heicWithExif(const heiffixture::CodedPicture &picture, const QByteArray &tiff,
                        const heiffixture::Locations &locations = {});
QByteArray avifWithExif(const heiffixture::CodedPicture &picture, const QByteArray &tiff,
                        const heiffixture::Locations &locations = {});

// IPTC datasets: record, number, data.
QByteArray iptcDataset(int record, int dataset, const QByteArray &data);
// An IPTC block as a photo agency writes one, of at least bytes: the envelope, the object's
// name, headline, caption, credit and place, then distinct keywords and categories.
QByteArray agencyIptc(int bytes);
// count datasets: half of them one keyword, then as many copies of the object name, which
// may be given once; Exiv2 looks through all the datasets before each copy.
QByteArray duplicateIptc(int count);

// An XMP packet as Lightroom writes one, of at least bytes: its develop settings, distinct
// keywords and a history of edits.
QByteArray lightroomXmp(int bytes);
// An XMP packet whose description holds count distinct attributes.
QByteArray manyAttributesXmp(int count);

// The JPEG with an Exif block (at most 65,527 bytes) in APP1, then an XMP packet in APP1, its
// part past the first segment in extended-XMP segments.
QByteArray jpegWithXmp(const QByteArray &jpeg, const QByteArray &exif, const QByteArray &xmp);
// A PNG chunk, and a small PNG with these chunks after IHDR.
QByteArray pngChunk(const QByteArray &type, const QByteArray &data);
QByteArray pngFile(const QList<QByteArray> &chunks);
// An iTXt chunk of keyword and text.
QByteArray pngText(const QByteArray &keyword, const QByteArray &text);
// A zTXt chunk, or a tEXt one, of a raw profile as ImageMagick writes one ("Raw profile type
// iptc": name and length lines, then hex). Exiv2 takes at most 128 KiB of text from a
// compressed chunk.
QByteArray pngRawProfile(const QByteArray &type, const QByteArray &profile, bool compressed = true);
// A lossless WebP of a small picture with VP8X's flags for these chunks ("EXIF", "XMP ").
QByteArray webpFile(const QList<QPair<QByteArray, QByteArray>> &chunks);

// Exiv2 reads at most 256 entries of a directory, and nine sub-directories of IFD0.
constexpr int maxIfdEntries = 256;
constexpr int maxSubIfds = 9;
// An Exif block whose IFD0 and its nine sub-directories are full of entries (2,560) that all
// name one value of valueBytes after them; Exiv2 copies the value for each. With dng, IFD0
// holds a make, a model and DNG's version too, and is little-endian.
QByteArray sharedBlobExif(int valueBytes, bool dng = false);
// A file whose ftyp states brand "qt  " and whose next box, another ftyp, states 2 GiB
// within 80 bytes.
QByteArray quickTimeLoop();

// Metadata that costs Exiv2 far more time or memory than its size, in the files that carry
// it: IPTC of many copies of a dataset that may be given once, XMP of many distinct
// attributes, Exif whose entries all name one large value, and QuickTime's loop.
struct MetadataAttack
{
    const char *name;
    const char *fileName; // its suffix names the file's kind
    std::function<QByteArray()> make;
    enum Limit
    {
        Time,
        Memory
    } limit; // the one it passes
    // Whether it passes the sanitized worker's limits too (four times the time, twice the
    // memory) within a few seconds: a block that needs memory, unless held to a JPEG segment.
    bool sanitizedToo;
};
QList<MetadataAttack> metadataAttacks();

} // namespace metadatafixture
