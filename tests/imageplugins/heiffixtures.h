#pragma once

// HEIC files put together from the coded picture of a file that heif-enc wrote: one
// picture, a grid of copies of it, or a picture with an alpha picture, and the
// picture's sequence parameter set rewritten to declare another coded size.

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPair>
#include <QPoint>
#include <QSize>

#include <cstdint>

namespace heiffixture {

// The single coded picture of an opaque heif-enc file: its hvcC box body and its coded
// data (NAL units after four-byte lengths). Empty on failure.
struct CodedPicture
{
    QByteArray configuration;
    QByteArray data;
    QSize size; // as its ispe states it
};
CodedPicture codedPicture(const QByteArray &heic);

// NAL unit types of the parameter sets.
constexpr int kSps = 33;
constexpr int kPps = 34;
// The first NAL unit of that type (header included, emulation prevention in place) of an
// hvcC body; empty when there is none.
QByteArray nalUnitOf(const QByteArray &configuration, int type);
// The hvcC body with its first sequence parameter set replaced by sps.
QByteArray withSps(const QByteArray &configuration, const QByteArray &sps);

// The hvcC body with its picture parameter set allowing dependent slice segments; empty
// when it cannot be rewritten.
QByteArray withDependentSlices(const QByteArray &configuration);
// The hvcC body with its picture parameter set dividing pictures into columns x rows tiles;
// empty when it cannot be rewritten.
QByteArray withTiles(const QByteArray &configuration, int columns, int rows);

// sps declaring coded luma samples, with a conformance window that crops them to shown
// (at the top left). Empty when the parameter set cannot be read.
QByteArray resizedSps(const QByteArray &sps, QSize coded, QSize shown);
// sps declaring coded luma samples without a conformance window; empty when it cannot be read.
QByteArray unwindowedSps(const QByteArray &sps, QSize coded);

// The hvcC body with general_level_idc (30 times the level) stated in it and in the
// profile_tier_level of its first video and sequence parameter sets; empty when it has none.
QByteArray withLevel(const QByteArray &configuration, int levelIdc);

// An independent slice segment of an intra picture of configuration (an hvcC body), written
// first in its picture, rewritten as a later one starting at coding tree block address: the
// rest of its header and its data as they stand, its header realigned. Empty when it cannot
// be read.
QByteArray laterSlice(const QByteArray &configuration, const QByteArray &slice, int address);

// The same with tiles of these widths and heights in coding tree blocks, the last column and
// row taking what the others leave.
QByteArray withTileSizes(const QByteArray &configuration, const QList<int> &widths, const QList<int> &heights);

// sps declaring coded luma samples, with a conformance window cropping these luma samples
// from its sides (multiples of the chroma subsampling), and another id when one is given.
// Empty when it cannot be read.
QByteArray windowedSps(const QByteArray &sps, QSize coded, int left, int right, int top, int bottom, int id = -1);

// The hvcC body with its picture parameter set stating pic_output_flag in slice headers when
// asked, and that many reserved bits; empty when it cannot be rewritten.
QByteArray withSliceHeaderBits(const QByteArray &configuration, bool outputFlag, int extraBits);

// The exp-Golomb fields of sps up to the picture size, for checks of resizedSps.
struct SpsSize
{
    bool valid = false;
    QSize coded;
    QSize shown; // coded less the conformance window
};
SpsSize readSps(const QByteArray &sps);

struct Layout
{
    CodedPicture picture;
    int columns = 0; // a grid of columns x rows copies of the picture; 0 for the picture alone
    int rows = 0;
    QByteArray alphaConfiguration; // when set, an alpha picture of the same data with this hvcC
};
QByteArray heicFile(const Layout &layout);

// Four-byte length and the NAL unit, as coded data holds it.
QByteArray lengthPrefixed(const QByteArray &nal);

// The picture with its sequence parameter set declaring size, and its ispe stating it: coded
// as it shows. Empty on failure.
CodedPicture statedAs(const CodedPicture &picture, QSize size);
// The hvcC body with its picture parameter set's wavefront flag (entropy_coding_sync, on
// in x265's pictures) set or cleared; empty when it cannot be rewritten.
QByteArray withWavefront(const QByteArray &configuration, bool on);

// A slice segment of an intra picture, written whole for the first parameter sets of an
// hvcC body. Its data are zero bytes, which CABAC decodes as its most probable symbols and
// which never end the segment: two bytes for each substream, the substreams after the first
// named by entry points.
struct ZeroSegment
{
    int type = 19; // IDR_W_RADL
    bool first = true;
    int address = 0; // of a segment that is not the first
    bool dependent = false;
    int qp = 26; // SliceQpY
    int entryPoints = 0;
};
// Empty on failure.
QByteArray zeroSegment(const QByteArray &configuration, const ZeroSegment &segment);
// A picture of configuration (an hvcC body) stated at size, coded as these segments, and a
// file of it alone; empty on failure.
CodedPicture zeroSegmentsPicture(const QByteArray &configuration, QSize size,
                                 const QList<ZeroSegment> &segments);
QByteArray zeroSegmentsFile(const QByteArray &configuration, QSize size, const QList<ZeroSegment> &segments);

// A slice segment (a NAL unit of a picture of configuration) with its entry points left out:
// num_entry_point_offsets 0, its data as it stands. Empty when it has none, or a header
// extension, or cannot be read.
QByteArray withoutEntryPoints(const QByteArray &configuration, const QByteArray &slice);

// The picture's hvcC body with its sequence parameter set declaring coded luma samples,
// cropped back to the picture's size; empty on failure.
QByteArray codedAs(const CodedPicture &picture, QSize coded);

// The picture with its picture parameter set sent count times ahead of its data, as one
// stream may send it (each the same, so each is taken again).
CodedPicture withRepeatedPictureSet(const CodedPicture &picture, int count);

// The primary image, or the thumbnail of that index in libheif's list, as libheif decodes it
// with its own HEVC decoder and delivers it (transformations applied, samples brought to 8
// bits; libheif 1.15 delivers a thumbnail's coded picture whole), as interleaved RGB, or RGBA
// for an image with alpha; null on failure. stated, when given, receives the size the image's
// item states.
QImage libheifDecoded(const QByteArray &data, int thumbnail = -1, QSize *stated = nullptr);
// The picture's coded data with the parameter sets of configuration sent ahead of it.
QByteArray withParameterSets(const CodedPicture &picture, const QByteArray &configuration);
// The NAL units of coded data, without their lengths.
QList<QByteArray> nalUnits(const QByteArray &data);
// The hvcC body with one more array, holding these NAL units.
QByteArray withArray(const QByteArray &configuration, const QList<QByteArray> &nals);
// The fields of a picture's parameter sets (the first of each in an hvcC body) that its
// slice segment headers are written with.
struct SliceFields
{
    bool valid = false;
    int chroma = 0;
    int pocBits = 0;       // of a picture order count
    int shortTermSets = 0; // in the sequence parameter set
    bool longTerm = false; // long-term reference pictures allowed
    int longTermInSps = 0;
    bool temporalMvp = false;
    int ctbs = 0; // coding tree blocks of a picture
    bool dependentSlices = false;
    bool outputFlag = false;
    int extraBits = 0;
};
SliceFields sliceFields(const QByteArray &configuration);
// The hvcC body with its sequence parameter set keeping 16 decoded pictures, and allowing
// long-term reference pictures when asked; empty when it cannot be rewritten.
QByteArray withReferencePictures(const QByteArray &configuration, bool longTerm);

// A slice segment header to write in place of an IDR picture's own.
struct SliceHeader
{
    int type = 19; // NAL unit type
    bool first = true;
    int address = 0; // of a segment that is not the first
    bool dependent = false;
    // Reference pictures the header names (not in an IDR picture): short-term ones before
    // and after the picture, long-term ones; used by the picture itself or only kept for
    // later ones.
    int before = 0;
    int after = 0;
    int longTerm = 0;
    bool used = true;
};
// The IDR slice segment (a NAL unit with its header) with that header, the rest of its own
// header and its data following as they stand; empty on failure.
QByteArray rewrittenSlice(const QByteArray &configuration, const QByteArray &slice,
                          const SliceHeader &header);
// A file of the picture coded at coded and shown at shown (its sequence parameter set
// keeping 16 decoded pictures, and allowing long-term ones when asked), its IDR slice
// replaced by one copy for each header, in their order; empty on failure.
QByteArray restatedFile(const CodedPicture &picture, QSize coded, QSize shown,
                        const QList<SliceHeader> &slices, bool longTerm = false);
// The first box of that type among the boxes of data (a whole file), header included;
// empty when there is none.
QByteArray topLevelBox(const QByteArray &data, const char *type);

// A HEIC file described item by item, for the files a Layout cannot describe: ftyp, then
// meta (hdlr, pitm, iinf, iref, iloc, iprp, idat), then mdat with the items' data.
struct Item
{
    uint32_t id = 0;
    QByteArray type;       // four characters: "hvc1", "grid", "iovl", "iden", "Exif" ...
    QList<int> properties; // indices from 1 into File::properties
    QByteArray data;       // in mdat, or in idat when inIdat
    bool inIdat = false;
    // When set, these extents instead of one over data: offsets from mdat's body (idat's
    // start when inIdat) and lengths, as they are written.
    QList<QPair<quint64, quint64>> extents;
};
struct Reference
{
    QByteArray type; // "dimg", "auxl", "cdsc" ...
    uint32_t from = 0;
    QList<uint32_t> to;
    // Its box's stated size takes in the next reference too.
    bool hidesNext = false;
};
// How iloc states its fields. A field is written only where libheif 1.15 reads one: an
// offset, length, base offset or extent index only when its stated size is 4 or 8 (the
// index from version 2 on), 32-bit item ids and counts from version 2 on, a construction
// method from version 1 on. A stated size of 0 means fieldBytes.
struct Locations
{
    int version = 1;
    int offsetSize = 0;
    int lengthSize = 0;
    int baseSize = 0;
    int indexSize = 0;
    // The base offset of each item in mdat states where mdat's body starts, its extents'
    // offsets counting from there (with a base offset of 4 or 8 bytes).
    bool fromBase = false;
};
struct File
{
    QList<QByteArray> properties; // whole boxes, in ipco in this order
    QList<Item> items;
    QList<Reference> references;
    QList<uint32_t> primaries{1}; // a pitm box for each
    int fieldBytes = 4;           // of iloc's offsets and lengths: 4 or 8
    Locations locations;
    bool associationsFirst = false; // ipma ahead of ipco in iprp
    // ipma's version: 16-bit item ids in version 0, 32-bit ones from version 1 on.
    int associationsVersion = 0;
    // 32-bit item ids in infe (version 3), pitm and iref (version 1); iloc's follow its
    // version.
    bool wideIds = false;
    // Items whose infe is flagged hidden, as a grid's tiles are; the content types of "mime"
    // items, written after their empty names.
    QList<uint32_t> hidden;
    QList<QPair<uint32_t, QByteArray>> contentTypes;

    // Statements made a second time, after the first. A second infe for each of these
    // items (their id and type); a second iloc entry for each of these (their id and
    // data, stored after the other items' data), in iloc or in an iloc box of their own;
    // a second idat box with these contents.
    QList<Item> laterInfos;
    QList<Item> laterLocations;
    bool laterLocationsInOwnBox = false;
    QByteArray laterIdat;
    // A second ipma entry for each of these items (their id and properties), in ipma.
    QList<Item> laterAssociations;
    // Whole boxes written in meta after the others.
    QList<QByteArray> moreMetaBoxes;
};
QByteArray heicFile(const File &file);

// The single coded picture of an opaque avifenc file, as codedPicture does for HEIC: its
// av1C box body and its data.
CodedPicture codedAv1Picture(const QByteArray &avif);

// Property boxes.
QByteArray hvcCProperty(const QByteArray &configuration);
QByteArray av1CProperty(const QByteArray &configuration);
QByteArray ispeProperty(QSize size);
QByteArray alphaProperty(); // auxC naming an alpha picture
QByteArray depthProperty(); // auxC naming a depth picture
// A clean aperture of that size, its centre moved from the picture's by offset, in whole
// samples.
QByteArray clapProperty(QSize aperture, QPoint offset = QPoint());
QByteArray irotProperty(int quarterTurns); // anticlockwise
QByteArray imirProperty(int axis);
// A box of that type and body.
QByteArray plainBox(const char *type, const QByteArray &body);
// A grid descriptor of rows x columns tiles on a canvas, and an overlay descriptor of
// one input at the top left; with 32-bit fields when a side does not fit in 16.
QByteArray gridDescriptor(int rows, int columns, QSize canvas);
QByteArray overlayDescriptor(QSize canvas);

} // namespace heiffixture
