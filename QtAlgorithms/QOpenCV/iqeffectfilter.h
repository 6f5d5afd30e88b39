#pragma once

#include "iqeffectparams.h"

// Applies one of the classic effects 0 to 13 to an 8-bit BGR image. Used by one thread at
// a time (the controller's job thread, or a preview worker with a controller of its own).
class IQEffectFilter
{
public:
    IQEffectFilter() = default;

    void setParams(const IQEffectParams &params) { m_params = params; }
    IQEffectParams params() const { return m_params; }

    // Runs the current effect from src into dst, both packed BGR of the same size with
    // their own strides. Returns false, with dst as it was, for an id outside 0 to 13,
    // unusable buffers or an effect that fails (a value out of range, an image too small
    // for a kernel, memory); no exception leaves this call.
    bool apply(const unsigned char *src, int width, int height, int srcStride, unsigned char *dst,
               int dstWidth, int dstHeight, int dstStride);

    static constexpr int effectCount = 14;

private:
    IQEffectParams m_params;
};
