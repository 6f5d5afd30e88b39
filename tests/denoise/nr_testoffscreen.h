/*
 * Builds image records that own their pixel memory, so a test can hand rec to the engine and
 * compare bytes afterwards. allocate() lays out the planes for a format code and sets every byte
 * to the padding value, then fill() writes the scene through ptrs(), the one place that maps a
 * pixel to its samples. The pointers in rec lead into bytes, so whatever replaces that vector has
 * to call rebase() next. paddingIntact() works out the row lengths again by format and must agree
 * with allocate().
 */
#pragma once

// Offscreen records over owned bytes in every accepted layout, filled from a YUV
// scene with Gaussian noise, for the engine's end-to-end tests.

#include "iqoffscreenimage.h"
#include "nr_testimages.h"

#include <opencv2/core.hpp>

#include <cstdint>
#include <cstring>
#include <vector>

namespace nrtest {

constexpr uint8_t kPadding = 0xab; // bytes beyond each row that nothing may write

struct Offscreen
{
    IQOffscreenImage rec{};
    std::vector<uint8_t> bytes;
    // Kept as offsets because they stay valid when bytes is copied or reallocated, which pointers
    // would not.
    std::vector<std::pair<size_t, size_t>> planes; // offset and size of each plane

    Offscreen() = default;
    Offscreen(uint32_t format, int w, int h) { allocate(format, w, h); }
    Offscreen(uint32_t format, int w, int h, const Scene &scene, double sigma, uint64_t seed = 1)
    {
        allocate(format, w, h);
        fill(scene, sigma, seed);
    }
    // The copied rec still points into the other object's bytes until rebase() redirects it.
    // Declaring the copy operations also rules out implicit moves, so returning by value goes
    // through here or is elided.
    Offscreen(const Offscreen &o) : rec(o.rec), bytes(o.bytes), planes(o.planes) { rebase(); }
    Offscreen &operator=(const Offscreen &o)
    {
        rec = o.rec;
        bytes = o.bytes;
        planes = o.planes;
        rebase();
        return *this;
    }

    int width() const { return rec.width; }
    int height() const { return rec.height; }

    void allocate(uint32_t format, int w, int h)
    {
        // Starting from an empty record leaves no pitch or plane pointer of an earlier, larger
        // layout behind.
        rec = IQOffscreenImage{};
        rec.format = format;
        rec.width = w;
        rec.height = h;
        // Rounded up, so an odd last column or row still has a chroma sample: width 5 gives 3.
        const int cw = (w + 1) / 2, ch = (h + 1) / 2;
        std::vector<std::pair<int, int>> dims; // row bytes, rows
        switch (format) {
        case 0x401:
            dims = {{3 * w, h}};
            break;
        case 0x501:
        case 0x503:
            dims = {{2 * w, h}};
            break;
        case 0x601:
            dims = {{w, h}, {cw, ch}, {cw, ch}};
            break;
        default: // semi-planar
            dims = {{w, h}, {2 * cw, ch}};
            break;
        }
        size_t total = 0;
        planes.clear();
        for (size_t i = 0; i < dims.size(); ++i) {
            // Rounds up to a multiple of 4 with 4 to 7 bytes spare: a row of 1280 bytes gets pitch
            // 1284, a row of 5 gets 12.
            const int pitch = (dims[i].first + 7) & ~3; // at least 4 bytes of padding
            rec.pitch[i] = pitch;
            planes.push_back({total, size_t(pitch) * dims[i].second});
            total += planes.back().second;
        }
        // Samples start with the padding value too, so an image that was never filled has known
        // contents.
        bytes.assign(total, kPadding);
        rebase();
    }

    void rebase()
    {
        for (size_t i = 0; i < planes.size(); ++i)
            rec.plane[i] = bytes.data() + planes[i].first;
    }

    // Pointers to Y, U and V of pixel (x, y).
    uint8_t *y(int x, int yy) const { return ptrs(x, yy)[0]; }
    uint8_t *u(int x, int yy) const { return ptrs(x, yy)[1]; }
    uint8_t *v(int x, int yy) const { return ptrs(x, yy)[2]; }

    // Pixels of a pair get the same chroma pointers, because x / 2 drops the odd bit. For x = 5 in
    // 0x501, Y is at byte 10, U at 9 and V at 11; in 0x503 they are at 11, 8 and 10. The planar
    // layouts halve yy as well. The default case puts U first for 0x801 and V first otherwise.
    std::array<uint8_t *, 3> ptrs(int x, int yy) const
    {
        uint8_t *p0 = rec.plane[0] + size_t(yy) * rec.pitch[0];
        switch (rec.format) {
        case 0x401:
            return {p0 + 3 * x, p0 + 3 * x + 1, p0 + 3 * x + 2};
        case 0x501:
            return {p0 + 2 * x, p0 + 4 * (x / 2) + 1, p0 + 4 * (x / 2) + 3};
        case 0x503:
            return {p0 + 2 * x + 1, p0 + 4 * (x / 2), p0 + 4 * (x / 2) + 2};
        case 0x601:
            return {p0 + x, rec.plane[1] + size_t(yy / 2) * rec.pitch[1] + x / 2,
                    rec.plane[2] + size_t(yy / 2) * rec.pitch[2] + x / 2};
        default: {
            uint8_t *c = rec.plane[1] + size_t(yy / 2) * rec.pitch[1] + 2 * (x / 2);
            return rec.format == 0x801 ? std::array<uint8_t *, 3>{p0 + x, c, c + 1}
                                       : std::array<uint8_t *, 3>{p0 + x, c + 1, c};
        }
        }
    }

    // Each sample written once per place it is stored, with noise of sigma.
    void fill(const Scene &scene, double sigma, uint64_t seed)
    {
        // Three draws are made per pixel whatever the format, so images of equal size, seed and
        // sigma get the same luma in every layout.
        cv::RNG rng(seed);
        for (int yy = 0; yy < rec.height; ++yy)
            for (int x = 0; x < rec.width; ++x) {
                const Yuv c = scene((x + 0.5) / rec.width, (yy + 0.5) / rec.height);
                // Where pixels share a chroma sample each overwrites it in turn, and the last one
                // visited stays: in a full 2x2 block, the lower right.
                auto p = ptrs(x, yy);
                *p[0] = YuyvImage::sat(c.y + rng.gaussian(sigma > 0 ? sigma : 1e-9));
                *p[1] = YuyvImage::sat(c.u + rng.gaussian(sigma > 0 ? sigma : 1e-9));
                *p[2] = YuyvImage::sat(c.v + rng.gaussian(sigma > 0 ? sigma : 1e-9));
            }
    }

    // Whether every padding byte (beyond each row's samples) still holds kPadding.
    bool paddingIntact() const
    {
        const int w = rec.width, cw = (w + 1) / 2;
        for (size_t i = 0; i < planes.size(); ++i) {
            int rowBytes = 0;
            switch (rec.format) {
            case 0x401:
                rowBytes = 3 * w;
                break;
            case 0x501:
            case 0x503:
                rowBytes = 2 * w;
                break;
            case 0x601:
                rowBytes = i == 0 ? w : cw;
                break;
            default:
                rowBytes = i == 0 ? w : 2 * cw;
                break;
            }
            // Exact, since allocate() made the size as pitch times rows; this gives the halved row
            // count of chroma planes without a case per format.
            const size_t rows = planes[i].second / size_t(rec.pitch[i]);
            for (size_t r = 0; r < rows; ++r)
                for (int b = rowBytes; b < rec.pitch[i]; ++b)
                    if (bytes[planes[i].first + r * rec.pitch[i] + b] != kPadding)
                        return false;
        }
        return true;
    }
};

} // namespace nrtest
