#pragma once

// Crafted HEIF and AVIF files that once made reading cost unbounded time or memory (the
// hostile-file benchmarks in bench/browser/bench_hostilefiles.cpp describe each), and box
// layouts that stress a reader of ISO boxes. Each returns a whole file, empty on failure.

#include "heiffixtures.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QSize>
#include <QStringList>

#include <cstdint>
#include <functional>

namespace hostilefixture {

// The pictures and files of Debian's encoders that the crafted files are made from.
// The file heif-enc writes of image with arguments, and its coded picture; empty on failure.
QByteArray heifEncodedFile(const QImage &image, const QStringList &arguments);
heiffixture::CodedPicture heifEncoded(const QImage &image, const QStringList &arguments);
// The 64 x 64 coded picture of a heif-enc file; empty on failure.
heiffixture::CodedPicture smallPicture();
// A heif-enc file of a picture of that size, grey when asked.
QByteArray encodedHeic(QSize size, bool grey);
// A 256 x 256 flat monochrome avifenc picture, in one tile and without loop restoration, as
// av1fixture::tiledFrame takes it.
heiffixture::CodedPicture av1Tile();
// A flat avifenc picture of side x side, in one tile and without loop restoration, with these
// more arguments; the whole file goes to file when given.
heiffixture::CodedPicture flatAv1(int side, const QStringList &arguments, QByteArray *file = nullptr);

// The crafted files, by the benchmark that reads them.
QByteArray overlayCanvas(int width, int height);                        // HeifOverlayCanvas
QByteArray codedLarge(bool grid);                                       // HeifCodedLarge
QByteArray wrappingExtent(const heiffixture::CodedPicture &picture);    // HeifWrappingExtent
QByteArray statedTwice(const heiffixture::CodedPicture &picture);       // HeifStatedTwice
QByteArray alphaOfAlpha(const heiffixture::CodedPicture &picture);      // HeifAlphaOfAlpha
QByteArray picturesPerItem(const heiffixture::CodedPicture &picture);   // HeifPicturesPerItem
QByteArray metadataExtents(const heiffixture::CodedPicture &picture);   // HeifMetadataExtents
QByteArray ilocBaseSize(const heiffixture::CodedPicture &picture);      // HeifIlocBaseSize
QByteArray ilocVersion3(const heiffixture::CodedPicture &picture);      // HeifIlocVersion3
QByteArray ilocIndexVersion1(const heiffixture::CodedPicture &picture); // HeifIlocIndexVersion1
QByteArray hiddenAlpha(const heiffixture::CodedPicture &picture);       // HeifHiddenAlpha
QByteArray zeroLengthExtent(const heiffixture::CodedPicture &picture);  // HeifZeroLengthExtent
QByteArray metadataItems(const heiffixture::CodedPicture &picture);     // HeifMetadataItems
QByteArray thumbnailItems(int count);                                   // HeifThumbnailItems
QByteArray frameLarge(bool alpha);                                      // AvifFrameLarge
QByteArray sequenceSamples();                                           // AvifSequenceSamples
QByteArray manyTiles(bool large);                                       // AvifManyTiles

// Box layouts, each behind an ftyp box of that brand ("heic", "avif", "crx " ...).
// depth boxes of type, each holding the next: moov, ipco and iprp hold boxes from their
// start, meta and iinf after their version and flags (iinf naming one entry), uuid after
// Canon's uuid.
QByteArray nestedBoxes(const char *brand, const char *type, int depth);
// A meta box stating size (in the 64-bit field when it needs more than 32 bits) with 64
// bytes in it.
QByteArray claimedSize(const char *brand, uint64_t size);
// A box of type holding bytes zero bytes, inside a container box when one is named.
QByteArray largeBox(const char *brand, const char *container, const char *type, int bytes);
// A HEIC of count items (at most 65,535): a picture item, an Exif item holding exif and
// picture items naming the same data.
QByteArray manyItems(int count, const QByteArray &exif);
// A HEIC of a picture item and an Exif item holding exif, with count cdsc references from
// the Exif item, each in its own box.
QByteArray manyReferences(int count, const QByteArray &exif);
// A HEIC whose one iloc box names count items at 14 bytes each, with no other item boxes.
QByteArray manyLocations(int count);
// An image sequence whose one track's sample table states samples samples of their own
// sizes (4 bytes each in stsz), after a meta box whose Exif item holds exif.
QByteArray sampleTable(int samples, const QByteArray &exif);

// A file for the Exif read, with the Exif block it carries where a JPEG could carry the
// same (metadatafixture::cameraTiff where it carries none), for the JPEG it is compared with.
struct ExifFile
{
    const char *name;
    std::function<QByteArray()> make;
    QByteArray tiff;
};
// The crafted files above, the box layouts, and the metadata blocks Exiv2 parses: large,
// repeated, out of the file.
QList<ExifFile> exifFiles();

} // namespace hostilefixture
