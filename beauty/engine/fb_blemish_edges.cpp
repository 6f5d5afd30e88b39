/*
 * Finds edges in a luma plane in one run of dependent stages. Gradient magnitudes come first and
 * feed a histogram of skin samples, which sets the two thresholds. Thinned ridge pixels above the
 * low threshold are then marked weak or pushed as edges, and a stack-driven flood turns weak
 * pixels touching an edge into edges. The strong-gradient mask is written last from the same
 * magnitudes, so when memory runs out it is left unwritten while the edge map may be partly done.
 */
#include "fb_blemish_edges.h"

#include "fb_image.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Carries the allocator handle inside the smart pointer, so that early error returns release their
// blocks to the allocator they came from.
struct FreeWith
{
    void *mem;
    void operator()(void *p) const { fb_mem_free(mem, p); }
};
template <typename T> using Block = std::unique_ptr<T, FreeWith>;

// The allocator takes an int size, so an empty or larger request yields a null block, which
// callers must test for.
template <typename T> Block<T> allocate(void *mem, int64_t count)
{
    const int64_t bytes = count * int64_t(sizeof(T));
    T *p = bytes > 0 && bytes <= INT32_MAX ? static_cast<T *>(fb_mem_alloc(mem, int(bytes))) : nullptr;
    return Block<T>(p, FreeWith{mem});
}

// Growing stack of pixel offsets for the hysteresis pass.
class OffsetStack
{
public:
    OffsetStack(void *mem, int64_t initial) : m_mem(mem), m_data(allocate<int32_t>(mem, initial)), m_capacity(initial)
    {
        if (!m_data)
            m_capacity = 0;
    }
    bool isValid() const { return m_data != nullptr; }
    bool isEmpty() const { return m_size == 0; }
    int32_t pop() { return m_data.get()[--m_size]; }
    bool push(int32_t v)
    {
        if (m_size == m_capacity) {
            // 1024 entries grow to 1536; the + 8 takes over below 16, where half again adds too
            // little. If the allocation fails, the old contents stay and v is not stored.
            const int64_t grown = std::max(m_capacity * 3 / 2, m_capacity + 8);
            Block<int32_t> bigger = allocate<int32_t>(m_mem, grown);
            if (!bigger)
                return false;
            std::memcpy(bigger.get(), m_data.get(), size_t(m_size) * sizeof(int32_t));
            m_data = std::move(bigger);
            m_capacity = grown;
        }
        m_data.get()[m_size++] = v;
        return true;
    }

private:
    void *m_mem;
    Block<int32_t> m_data;
    int64_t m_capacity;
    int64_t m_size = 0;
};

// Reads one pixel out on all sides, so callers must stay off the outer rows and columns.
inline int sobelX(const uint8_t *p, int pitch)
{
    return (p[1 - pitch] + 2 * p[1] + p[1 + pitch]) - (p[-1 - pitch] + 2 * p[-1] + p[-1 + pitch]);
}
inline int sobelY(const uint8_t *p, int pitch)
{
    return (p[pitch - 1] + 2 * p[pitch] + p[pitch + 1]) - (p[-pitch - 1] + 2 * p[-pitch] + p[-pitch + 1]);
}

void fillRows(uint8_t *plane, int pitch, int width, int rows, int value)
{
    for (int y = 0; y < rows; ++y)
        std::memset(plane + ptrdiff_t(y) * pitch, value, size_t(width));
}

} // namespace

// With 1000 samples the walk down from the top drops bins until 10 samples are passed, restarts
// its sum, and stops at the bin where 50 more have gathered. The bin that completes the drop is
// discarded whole. For a largest magnitude of 400, stopping at bin 100 gives 400 × 100 / 256 =
// 156.
int fb_canny_high_threshold(const int32_t histogram[257], int maxMagnitude, int samples)
{
    const int64_t drop = samples / 100, reach = int64_t(samples) * 5 / 100;
    int64_t sum = 0;
    bool dropped = false;
    for (int bin = 255; bin >= 0; --bin) {
        sum += histogram[bin];
        if (!dropped && sum >= drop) {
            sum = 0;
            dropped = true;
        }
        if (sum >= reach)
            return std::clamp(int((int64_t(maxMagnitude) * bin) >> 8), 50, 200);
    }
    return 200;
}

int fb_canny_edges(void *mem, const uint8_t *luma, int lumaPitch, const uint8_t *skin, int skinPitch,
                   uint8_t *strong, int strongPitch, uint8_t *edges, int edgesPitch, uint16_t *gradient,
                   int gradientPitch, int width, int height)
{
    return fb_canny_edges_ex(mem, luma, lumaPitch, skin, skinPitch, strong, strongPitch, edges, edgesPitch, gradient,
                             gradientPitch, width, height, nullptr);
}

int fb_canny_edges_ex(void *mem, const uint8_t *luma, int lumaPitch, const uint8_t *skin, int skinPitch,
                      uint8_t *strong, int strongPitch, uint8_t *edges, int edgesPitch, uint16_t *gradient,
                      int gradientPitch, int width, int height, fb_canny_thresholds *thresholds)
{
    if (thresholds)
        *thresholds = fb_canny_thresholds{0, 0};
    if (!luma || !strong || !edges)
        return FB_ERR_NULL;
    if (width < 1 || height < 1)
        return FB_OK;

    // Magnitudes, kept in the caller's plane or a private one.
    Block<uint16_t> own(nullptr, FreeWith{mem});
    uint16_t *mag = gradient;
    int magPitch = gradientPitch;
    if (!mag) {
        own = allocate<uint16_t>(mem, int64_t(width) * height);
        if (!own)
            return FB_ERR_MEMORY;
        mag = own.get();
        magPitch = width;
    }
    int maxMag = 0;
    int64_t total = 0;
    for (int y = 0; y < height; ++y) {
        uint16_t *row = mag + ptrdiff_t(y) * magPitch;
        if (y == 0 || y == height - 1) {
            std::fill(row, row + width, uint16_t(0));
            continue;
        }
        const uint8_t *p = luma + ptrdiff_t(y) * lumaPitch;
        row[0] = 0;
        row[width - 1] = 0;
        for (int x = 1; x + 1 < width; ++x) {
            const int m = std::abs(sobelX(p + x, lumaPitch)) + std::abs(sobelY(p + x, lumaPitch));
            // Both Sobel sums are at most 4 × 255 = 1020 in size, so the total fits 16 bits.
            row[x] = uint16_t(m);
            maxMag = std::max(maxMag, m);
            total += m;
        }
    }
    auto magAt = [&](int x, int y) { return int(mag[ptrdiff_t(y) * magPitch + x]); };

    // A flat plane has to leave here, because the histogram scale divides by maxMag.
    if (maxMag == 0) {
        fillRows(edges, edgesPitch, width, height, FB_EDGE_NONE);
        fillRows(strong, strongPitch, width, height, 255);
        return FB_OK;
    }

    // Thresholds from every second pixel of every second row on the skin.
    Block<int32_t> histogram = allocate<int32_t>(mem, 257);
    if (!histogram)
        return FB_ERR_MEMORY;
    int32_t *hist = histogram.get();
    std::fill(hist, hist + 257, 0);
    const int64_t scale = (int64_t(1) << 24) / maxMag;
    int samples = 0;
    for (int y = 0; y < height; y += 2)
        for (int x = 0; x < width; x += 2) {
            if (skin && skin[ptrdiff_t(y) * skinPitch + x] != 255)
                continue;
            // The largest magnitude lands in bin 255, or in 256 when it is a power of two: 512
            // gives scale 32768 and 512 × 32768 >> 16 = 256. That is why there are 257 bins.
            ++hist[(magAt(x, y) * scale) >> 16];
            ++samples;
        }
    const int high = fb_canny_high_threshold(hist, maxMag, samples);
    const int low = high * 60 / 100;
    if (thresholds)
        *thresholds = fb_canny_thresholds{high, low};

    fillRows(edges, edgesPitch, width, height, FB_EDGE_NONE);
    OffsetStack stack(mem, std::max<int64_t>(1024, int64_t(width) * height / 10));
    if (!stack.isValid())
        return FB_ERR_MEMORY;
    auto edgeAt = [&](int x, int y) -> uint8_t & { return edges[ptrdiff_t(y) * edgesPitch + x]; };
    // Offsets into the edge map: x + y × edgesPitch fits int32 for any plane the
    // allocator hands out.
    for (int y = 2; y <= height - 4; ++y) {
        const uint8_t *p = luma + ptrdiff_t(y) * lumaPitch;
        bool previousPushed = false;
        for (int x = 2; x <= width - 3; ++x) {
            const int m = magAt(x, y);
            bool candidate = false;
            if (m > low) {
                const int gx = sobelX(p + x, lumaPitch), gy = sobelY(p + x, lumaPitch);
                const int64_t ay = int64_t(std::abs(gy)) << 15, ax = std::abs(gx);
                // The factors are tan 22.5° and tan 67.5° times 32768, sorting the gradient into
                // four directions without division. For gx = 100, gy = 30, 983040 is below
                // 1357300, so the left and right neighbours are compared. Pairing < with <= keeps
                // one pixel of two equal neighbours.
                if (ay < ax * 13573)
                    candidate = magAt(x - 1, y) < m && magAt(x + 1, y) <= m;
                else if (ay > ax * 79109)
                    candidate = magAt(x, y - 1) < m && magAt(x, y + 1) <= m;
                else if ((gx < 0) == (gy < 0))
                    candidate = magAt(x - 1, y - 1) < m && magAt(x + 1, y + 1) < m;
                else
                    candidate = magAt(x + 1, y - 1) < m && magAt(x - 1, y + 1) < m;
            }
            if (!candidate) {
                previousPushed = false;
                continue;
            }
            // A strong pixel beside or below one already pushed is marked weak instead. The flood
            // reaches it from that neighbour, so the result is the same with fewer stack entries.
            if (m > high && !previousPushed && edgeAt(x, y - 1) != FB_EDGE) {
                edgeAt(x, y) = FB_EDGE;
                if (!stack.push(int32_t(y * edgesPitch + x)))
                    return FB_ERR_MEMORY;
                previousPushed = true;
            } else {
                edgeAt(x, y) = FB_EDGE_WEAK;
                previousPushed = false;
            }
        }
    }
    while (!stack.isEmpty()) {
        const int32_t at = stack.pop();
        const int y = at / edgesPitch, x = at % edgesPitch;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                uint8_t &e = edgeAt(x + dx, y + dy);
                // Weak pixels lie inside the examined area, so a pushed pixel has all its
                // neighbours in the plane. Changing the value before pushing keeps a pixel from
                // being stacked twice, which ends the loop.
                if (e != FB_EDGE_WEAK)
                    continue;
                e = FB_EDGE;
                if (!stack.push(int32_t((y + dy) * edgesPitch + x + dx)))
                    return FB_ERR_MEMORY;
            }
    }

    // Strong gradients: above 1.5 times the mean over the interior.
    fillRows(strong, strongPitch, width, height, 255);
    if (width > 1 && height > 1) {
        // The mean covers non-skin pixels too; the skin mask matters just for marking. For 101 ×
        // 101 pixels and a total of 400000 the limit is 60.
        const int64_t limit = 3 * total / (2 * int64_t(height - 1) * (width - 1));
        for (int y = 2; y < height - 2; ++y) {
            uint8_t *row = strong + ptrdiff_t(y) * strongPitch;
            const uint8_t *s = skin ? skin + ptrdiff_t(y) * skinPitch : nullptr;
            for (int x = 0; x < width; ++x)
                if (magAt(x, y) > limit && (!s || s[x] == 255))
                    row[x] = 0;
        }
    }
    return FB_OK;
}
