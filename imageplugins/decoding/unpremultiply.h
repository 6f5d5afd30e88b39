#pragma once

#include <QtGlobal>

#include <cstdint>

// Premultiplied pixels made plain RGBA8888 (bytes R, G, B, A), each colour the nearest level
// to colour * 255 / alpha (halves rounded up; a colour above alpha counts as alpha), a
// transparent pixel all zeros. Every step is exact, so that every processor gives the same
// bytes: Qt's own conversions multiply by the processor's estimate of 1 / alpha, whose last
// bits differ from one processor to another, and so do a few of the levels they round to.
// Each result is within a level of Qt's.

// Which loops do the work: SSE4.1 where the processor has it, or plain C++ ones. Both give
// the same bytes.
enum class UnpremultiplyCode
{
    Fastest,
    Portable,
};

// count premultiplied ARGB32 pixels (native 32-bit words), alpha kept. out may be in.
void unpremultiplyArgb32(const uint8_t *in, uint8_t *out, qsizetype count,
                         UnpremultiplyCode code = UnpremultiplyCode::Fastest);

// count RGBA64_Premultiplied pixels (native 16-bit R, G, B, A), alpha to 8 bits as
// alpha / 257 rounded.
void unpremultiplyRgba64(const uint16_t *in, uint8_t *out, qsizetype count,
                         UnpremultiplyCode code = UnpremultiplyCode::Fastest);
