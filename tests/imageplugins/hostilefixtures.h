#pragma once

// Crafted HEIF and AVIF files that once made reading cost unbounded time or memory (the
// hostile-file benchmarks in bench/browser/bench_hostilefiles.cpp describe each). Each
// returns a whole file, empty on failure.

#include "heiffixtures.h"

#include <QByteArray>
#include <QSize>
#include <QStringList>

namespace hostilefixture {

// The pictures and files of Debian's encoders that the crafted files are made from.
// The 64 x 64 coded picture of a heif-enc file.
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

} // namespace hostilefixture
