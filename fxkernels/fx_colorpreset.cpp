#include "fx_color.h"

#include <cstddef>

namespace {

// The three output bytes of a node packed 21 bits apart: a trilinear sum of eight
// nodes with weights totalling 4096 stays below 2^20 in each lane, so one 64-bit
// multiply-add blends all three planes exactly.
struct PackedTable
{
    uint64_t node[FX_PRESET_NODES];

    PackedTable()
    {
        const uint8_t *t = fx_color_preset_table;
        for (int i = 0; i < FX_PRESET_NODES; ++i)
            node[i] = uint64_t(t[i]) | uint64_t(t[FX_PRESET_NODES + i]) << 21 |
                      uint64_t(t[2 * FX_PRESET_NODES + i]) << 42;
    }
};

const PackedTable &packedTable()
{
    static const PackedTable table;
    return table;
}

constexpr uint64_t kLane = (uint64_t(1) << 21) - 1;

} // namespace

int fx_color_preset(uint8_t *bgr, int width, int height, int stride)
{
    const uint64_t *node = packedTable().node;
    for (int y = 0; y < height; ++y) {
        uint8_t *p = bgr + ptrdiff_t(y) * stride;
        for (int x = 0; x < width; ++x, p += 3) {
            const uint64_t fb = p[0] & 15, fg = p[1] & 15, fr = p[2] & 15;
            const uint64_t gb = 16 - fb, gg = 16 - fg, gr = 16 - fr;
            const uint64_t *n = node + (p[0] >> 4) + 17 * (p[1] >> 4) + 289 * (p[2] >> 4);
            // Blend along B, then G, then R; the weights multiply out to the eight
            // corner weights of the trilinear sum.
            const uint64_t b00 = n[0] * gb + n[1] * fb;
            const uint64_t b10 = n[17] * gb + n[18] * fb;
            const uint64_t b01 = n[289] * gb + n[290] * fb;
            const uint64_t b11 = n[306] * gb + n[307] * fb;
            const uint64_t sum = (b00 * gg + b10 * fg) * gr + (b01 * gg + b11 * fg) * fr;
            p[0] = uint8_t((sum & kLane) >> 12);
            p[1] = uint8_t(((sum >> 21) & kLane) >> 12);
            p[2] = uint8_t((sum >> 42) >> 12);
        }
    }
    return 1;
}
