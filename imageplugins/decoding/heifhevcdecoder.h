#pragma once

#include "hevcheaderreader.h"

#include <QtGlobal>

struct heif_context;

// A libheif context whose HEVC pictures are decoded by libde265 through this decoder, and
// the budget that decoding one image from it may spend. Every picture libheif decodes with
// the context, on whichever thread (grid tiles, alpha and other auxiliary pictures, overlay
// inputs), draws on the same budget, charged before any NAL unit of a picture's data reaches
// libde265: each coded picture at the bytes libde265 allocates for it, at the coded size,
// chroma format and bit depths its sequence parameter set declares. (The time decoding
// takes is bounded by the worker's processor-time limit, not here.)
// Data that would go past it is refused as a decoding error, as is a picture that
// names reference pictures or has slices that are not intra (an image is decoded alone, and
// libde265 would make up each reference), a coded picture whose conformance window crops
// more than a coding tree block from a side, slice segments out of order and parameter sets
// restated with other contents. AV1 pictures are refused outright.
//
// libheif hands a decoder nothing that tells one context from another, so each context is
// given a decoder of its own from a fixed set; a new one waits a little while all are in
// use, and then has no context.
class HeifHevcDecoder
{
public:
    // bytes: what libde265 may allocate for the pictures.
    explicit HeifHevcDecoder(qint64 bytes);
    ~HeifHevcDecoder();
    HeifHevcDecoder(const HeifHevcDecoder &) = delete;
    HeifHevcDecoder &operator=(const HeifHevcDecoder &) = delete;

    // Sets what the decodes from now on may spend in place of what is left: a file can be
    // parsed with the context before its pictures are known.
    void setBudget(qint64 bytes);

    // The bytes libde265 allocates for a picture of the sequence parameter set: each plane at
    // its coded size, its rows padded to 16 samples, at one byte a sample up to 8 bits and two
    // above, and the records of its blocks.
    static qint64 pictureBytes(const HevcHeaderReader::SequenceSet &sps);

    // Null when libheif could not make one or every decoder stayed in use. Every handle
    // taken from it must be released before this object is destroyed.
    heif_context *context() const { return m_context; }

    // Whether a picture decoded with the context so far was monochrome. libheif keeps such
    // a picture's samples until it brings them to the layout asked for, by a path of its own
    // for each layout.
    bool deliveredMonochrome() const;

    // Whether libde265 runs its loop filters (deblocking and sample adaptive offset) on the
    // pictures of the context decoded from now on; on at first. Without them libheif decodes a
    // 24-megapixel picture in 0.75-0.9 of the time (bench/browser/bench_heiforientations), its
    // samples by block edges a few levels off, which a picture shrunk to a thumbnail does not
    // show.
    void setLoopFilters(bool on);

    // Pictures decoded without the loop filters by every decoder of the process so far.
    static quint64 unfilteredPicturesDecoded();

    // NAL units handed to libde265 by every decoder of the process so far.
    static quint64 nalUnitsDecoded();

    // Contexts that may decode at the same time, and how long a new one waits for a decoder.
    static constexpr int maxConcurrent = 256;
    static constexpr int maxWaitMs = 2000;

    // Threads one decode may run on: libheif's for the tiles of a grid, libde265's for the
    // rows or tiles of one large picture. The machine's cores, at most maxThreads.
    static int threadCount();
    static constexpr int maxThreads = 8;

private:
    int m_slot = -1;
    heif_context *m_context = nullptr;
};
