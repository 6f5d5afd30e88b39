#pragma once

// Internal: where each sample of an image plane lives in memory, for the level
// transfers and the pyramid. Not part of the library's interface.

#include "fb_image.h"

#include <cstring>

namespace fb {
namespace layout {

// Sample x of a row sits at byte (x / period) × groupBytes + offsets[x % period].
struct SampleLayout
{
    int period = 1;
    int groupBytes = 1;
    uint8_t offsets[8] = {0};
};

inline SampleLayout strided(int groupBytes, int offset)
{
    SampleLayout l;
    l.groupBytes = groupBytes;
    l.offsets[0] = uint8_t(offset);
    return l;
}

inline SampleLayout paired(int groupBytes, int first, int second)
{
    SampleLayout l;
    l.period = 2;
    l.groupBytes = groupBytes;
    l.offsets[0] = uint8_t(first);
    l.offsets[1] = uint8_t(second);
    return l;
}

inline SampleLayout run(int period, int groupBytes, int start)
{
    SampleLayout l;
    l.period = period;
    l.groupBytes = groupBytes;
    for (int k = 0; k < period; ++k)
        l.offsets[k] = uint8_t(start + k);
    return l;
}

// Strided copies with the stride known at compile time, so the loops vectorise.
template <int Stride> inline void stridedCopy(uint8_t *e, uint8_t *plane, int n, int direction)
{
    if (direction)
        for (int i = 0; i < n; ++i)
            plane[i] = e[ptrdiff_t(i) * Stride];
    else
        for (int i = 0; i < n; ++i)
            e[ptrdiff_t(i) * Stride] = plane[i];
}

template <int Group> inline void pairedCopy(uint8_t *g, int o0, int o1, uint8_t *plane, int pairs, int direction)
{
    if (direction)
        for (int k = 0; k < pairs; ++k) {
            plane[2 * k] = g[ptrdiff_t(k) * Group + o0];
            plane[2 * k + 1] = g[ptrdiff_t(k) * Group + o1];
        }
    else
        for (int k = 0; k < pairs; ++k) {
            g[ptrdiff_t(k) * Group + o0] = plane[2 * k];
            g[ptrdiff_t(k) * Group + o1] = plane[2 * k + 1];
        }
}

// Copies n samples starting at sample x0 of an external row to the plane row
// (direction non-zero) or back.
inline void transferRow(uint8_t *ext, const SampleLayout &l, int x0, uint8_t *plane, int n, int direction)
{
    if (n <= 0)
        return;
    if (l.period == 1) {
        uint8_t *e = ext + ptrdiff_t(x0) * l.groupBytes + l.offsets[0];
        const int gb = l.groupBytes;
        if (gb == 1) {
            if (direction)
                std::memcpy(plane, e, size_t(n));
            else
                std::memcpy(e, plane, size_t(n));
        } else if (gb == 2) {
            stridedCopy<2>(e, plane, n, direction);
        } else if (gb == 3) {
            stridedCopy<3>(e, plane, n, direction);
        } else if (gb == 4) {
            stridedCopy<4>(e, plane, n, direction);
        } else if (direction) {
            for (int i = 0; i < n; ++i)
                plane[i] = e[ptrdiff_t(i) * gb];
        } else {
            for (int i = 0; i < n; ++i)
                e[ptrdiff_t(i) * gb] = plane[i];
        }
        return;
    }
    if (l.period == 2) {
        const int o0 = l.offsets[0], o1 = l.offsets[1], gb = l.groupBytes;
        int i = 0, x = x0;
        uint8_t *g = ext + ptrdiff_t(x / 2) * gb;
        if (x & 1) {
            if (direction)
                plane[0] = g[o1];
            else
                g[o1] = plane[0];
            i = 1;
            g += gb;
        }
        if (gb == 4) {
            const int pairs = (n - i) / 2;
            pairedCopy<4>(g, o0, o1, plane + i, pairs, direction);
            i += 2 * pairs;
            g += ptrdiff_t(pairs) * 4;
            if (i < n) {
                if (direction)
                    plane[i] = g[o0];
                else
                    g[o0] = plane[i];
            }
        } else if (direction) {
            for (; i + 1 < n; i += 2, g += gb) {
                plane[i] = g[o0];
                plane[i + 1] = g[o1];
            }
            if (i < n)
                plane[i] = g[o0];
        } else {
            for (; i + 1 < n; i += 2, g += gb) {
                g[o0] = plane[i];
                g[o1] = plane[i + 1];
            }
            if (i < n)
                g[o0] = plane[i];
        }
        return;
    }
    for (int i = 0; i < n; ++i) {
        const int x = x0 + i;
        uint8_t *e = ext + ptrdiff_t(x / l.period) * l.groupBytes + l.offsets[x % l.period];
        if (direction)
            plane[i] = *e;
        else
            *e = plane[i];
    }
}

// One plane of a bound image: its first row, pitch in bytes, sample layout and size.
struct PlaneAccess
{
    uint8_t *base = nullptr;
    ptrdiff_t pitch = 0;
    SampleLayout layout;
    int width = 0;
    int height = 0;
};

// Plane p (0 luma, 1 and 2 chroma) of a bound image record; false when the format
// has no such plane or its samples are not addressable here.
bool planeAccess(const fb_image &bound, int p, PlaneAccess *out);

} // namespace layout
} // namespace fb
