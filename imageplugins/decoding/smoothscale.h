#pragma once

#include <QtGlobal>

#include <cstdint>
#include <limits>

// What the fourth byte of each 32-bit pixel holds.
enum class SmoothScaleAlpha
{
    // QImage::Format_RGB32 (or RGBX8888): the result's alpha byte, the top one of each native
    // 32-bit word (the fourth in memory on little-endian), is 0xff, whatever the source's
    // alpha bytes hold.
    Opaque,
    // Premultiplied ARGB32 or RGBA8888: all four bytes are averaged alike.
    Premultiplied,
};

// Which loops do the work: the fastest this processor runs (SSE4.1 where it has it), or plain
// C++ ones. Both give the same pixels; the plain ones run anywhere.
enum class SmoothScaleCode
{
    Fastest,
    Portable,
};

// Brings a picture of 32-bit pixels to targetWidth x targetHeight byte for byte as Qt 6.4's
// QImage::scaled(..., Qt::IgnoreAspectRatio, Qt::SmoothTransformation) does for RGB32 and the
// premultiplied 32-bit formats on x86-64, without Qt GUI: each side is shrunk by averaging
// the source pixels a target pixel covers, in weights of 1/16384, or enlarged by
// interpolating the nearest two, in 1/256, whatever the ratio; equal sizes copy.
//
// Only target rows [firstRow, endRow) are written (the range clamped to the target's height),
// so threads may write disjoint ranges of one target at once; the function keeps no state.
// Strides are in bytes, at least four times the width; source and target must not overlap.
// Returns false for an empty size, a null pointer or a short stride, and when memory for a
// few rows of sums runs out, having written nothing.
bool smoothScale32(const uint8_t *source, int sourceWidth, int sourceHeight, qsizetype sourceStride,
                   uint8_t *target, int targetWidth, int targetHeight, qsizetype targetStride,
                   SmoothScaleAlpha alpha, int firstRow = 0, int endRow = std::numeric_limits<int>::max(),
                   SmoothScaleCode code = SmoothScaleCode::Fastest);
