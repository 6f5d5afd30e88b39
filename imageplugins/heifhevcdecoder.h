#pragma once

#include <QtGlobal>

struct heif_context;

// A libheif context whose HEVC pictures are decoded by libde265 through this decoder, and
// the budget of luma samples that decoding one image from it may spend. Every picture
// libheif decodes with the context, on whichever thread (grid tiles, alpha and other
// auxiliary pictures, overlay inputs), draws on the same budget: before any NAL unit of a
// picture's data reaches libde265, every coded picture in it is charged the full coded
// size its sequence parameter sets declare, and data that would go past the budget is
// refused as a decoding error. AV1 pictures are refused outright.
//
// libheif hands a decoder nothing that tells one context from another, so each context is
// given a decoder of its own from a fixed set; a new one waits while all are in use.
class HeifHevcDecoder
{
public:
    explicit HeifHevcDecoder(qint64 budget);
    ~HeifHevcDecoder();
    HeifHevcDecoder(const HeifHevcDecoder &) = delete;
    HeifHevcDecoder &operator=(const HeifHevcDecoder &) = delete;

    // Null when libheif could not make one. Every handle taken from it must be released
    // before this object is destroyed.
    heif_context *context() const { return m_context; }

    // NAL units handed to libde265 by every decoder of the process so far.
    static quint64 nalUnitsDecoded();

    // Contexts that may decode at the same time.
    static constexpr int maxConcurrent = 32;

    // Threads one decode may run on: libheif's for the tiles of a grid, libde265's for the
    // rows or tiles of one large picture. The machine's cores, at most maxThreads.
    static int threadCount();
    static constexpr int maxThreads = 8;

private:
    int m_slot = -1;
    heif_context *m_context = nullptr;
};
