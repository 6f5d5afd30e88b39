#pragma once

// AV1 frames far larger than the data that codes them, made from the frame of a small
// avifenc picture without encoding anything: the picture's one tile is repeated across a
// frame of another size, which declares up to 64 x 64 tiles of the picture's size. Each
// tile decodes on its own, so the large frame is a real one, as costly to decode as any
// frame of its size.

#include "heiffixtures.h"

#include <QByteArray>
#include <QSize>

namespace av1fixture {

// The OBUs of data (an AV1 item's data as avifenc writes it: a temporal delimiter, the
// sequence header and one frame) rewritten as a frame of size made of copies of the picture.
// The picture must be square, a still picture with the reduced sequence header, in one tile,
// without loop restoration, segmentation, superres or film grain (avifenc
// -a enable-restoration=0 writes one), and size's sides multiples of its side, at most 64
// times it. Empty when data is not of that kind.
QByteArray tiledFrame(const QByteArray &data, QSize size);

// A frame of that sample, as tiledFrame makes it, and how it is sent.
struct Frame
{
    bool shown = true;
    int spatialId = -1;            // in an OBU extension; -1 for none
    bool separateTileGroup = false; // a frame header OBU and a tile group OBU, not a frame OBU
};
// The same frame sent as each of frames in turn, each a key frame (a hidden one refreshing
// every reference), behind a full sequence header whose one operating point has this idc
// (temporal layers in bits 0-7, spatial layers in bits 8-11).
QByteArray tiledFrames(const QByteArray &data, QSize size, const QList<Frame> &frames, uint32_t operatingPointIdc);

// Stills (AV1 items' data as avifenc writes them, each one tile without loop restoration,
// of one profile, tools and colours, the last the largest) sent as one temporal unit: still i
// a shown key frame of its own size in spatial layer i, behind a full sequence header of the
// last still's size and level with these operating points (idc as tiledFrames takes it).
// Empty when the stills are not of that kind.
QByteArray spatialLayers(const QList<QByteArray> &stills, const QList<uint32_t> &operatingPointIdcs);

// An image sequence as avifenc writes it, every track's sample table restated: chunks
// chunks, all at the first sample, of samplesPerChunk samples of the first sample's size; its
// moov box moved to the end and enough bytes after it that every sample lies within the
// file. Empty when the file has no such tracks.
QByteArray restatedSequence(const QByteArray &avis, int chunks, int samplesPerChunk);

// The image sequence with the sample description of each track stated count times (the
// first entry repeated), its moov box moved to the end; empty when it has no such tracks.
QByteArray withSampleEntries(const QByteArray &avis, int count);

// The file heiffixture::heicFile makes of file, under the avif brand.
QByteArray avifFile(const heiffixture::File &file);

// The frame size that the sequence header of data declares; invalid when there is none.
QSize frameSize(const QByteArray &data);

} // namespace av1fixture
