/*
 * Supplies the label-mask operations from which the shine passes are built, plus a weighted plane
 * blend. The mask operations share one piece of state, the mask's rectangle: each clips it to the
 * plane and touches labels just inside it. fb_mask_flood_fill also writes it, shrinking it to the
 * blob just filled, so the mean, split, relabel and surround calls that follow work on that blob's
 * box. Callers that need another area must set the rectangle first.
 */
#include "fb_shine_mask.h"

#include <algorithm>

namespace {

// Half-open bounds: right and bottom are one past the last sample. When left >= right or top >=
// bottom the loops simply do not run.
struct Area
{
    int left, top, right, bottom;
};

// The mask's rectangle within the plane.
Area areaOf(const fb_mask *m)
{
    return Area{std::max(0, m->left), std::max(0, m->top), std::min(m->width, m->right),
                std::min(m->height, m->bottom)};
}

inline uint8_t *rowOf(const fb_mask *m, int y)
{
    return m->data + ptrdiff_t(y) * m->pitch;
}

int lumaFactor(const fb_plane_view *luma, const fb_mask *mask)
{
    // Taken from the widths and used for rows as well, so luma has to be scaled equally both ways.
    // A luma plane smaller than the mask still gives 1.
    return mask->width > 0 ? std::max(1, luma->width / mask->width) : 1;
}

inline int lumaAt(const fb_plane_view *luma, int f, int x, int y)
{
    // Reads the first sample of the f x f block: with f = 2, mask sample (3, 5) reads luma column
    // 6 of row 10.
    return luma->data[ptrdiff_t(y) * f * luma->pitch + ptrdiff_t(x) * f];
}

bool usable(const fb_plane_view *luma, const fb_mask *mask)
{
    return luma && mask && luma->data && mask->data;
}

} // namespace

int fb_mask_binarize(fb_mask *mask, int threshold)
{
    if (!mask || !mask->data)
        return 0;
    const Area a = areaOf(mask);
    int count = 0;
    for (int y = a.top; y < a.bottom; ++y) {
        uint8_t *row = rowOf(mask, y);
        for (int x = a.left; x < a.right; ++x) {
            if (row[x] < threshold) {
                row[x] = 0;
            } else {
                row[x] = 128;
                ++count;
            }
        }
    }
    return count;
}

// Averages just samples brighter than 100, so shadows do not pull the threshold down: 90, 150 and
// 201 give 175. The result is 0 when none qualifies, otherwise at least 101.
int fb_mask_mean_luma(const fb_plane_view *luma, const fb_mask *mask, int label)
{
    if (!usable(luma, mask))
        return 0;
    const Area a = areaOf(mask);
    const int f = lumaFactor(luma, mask);
    int64_t sum = 0, count = 0;
    for (int y = a.top; y < a.bottom; ++y) {
        const uint8_t *row = rowOf(mask, y);
        for (int x = a.left; x < a.right; ++x) {
            if (row[x] != label)
                continue;
            const int v = lumaAt(luma, f, x, y);
            if (v > 100) {
                sum += v;
                ++count;
            }
        }
    }
    return count ? int(sum / count) : 0;
}

void fb_mask_mark_brighter(const fb_plane_view *luma, fb_mask *mask, int label, int newLabel, int threshold)
{
    if (!usable(luma, mask))
        return;
    const Area a = areaOf(mask);
    const int f = lumaFactor(luma, mask);
    for (int y = a.top; y < a.bottom; ++y) {
        uint8_t *row = rowOf(mask, y);
        for (int x = a.left; x < a.right; ++x)
            if (row[x] == label && lumaAt(luma, f, x, y) > threshold)
                row[x] = uint8_t(newLabel);
    }
}

// Each sample with the label leaves it, for brighter or for other. In a blob of uniform luma split
// at its own mean none is strictly brighter, so all of it goes to other.
void fb_mask_split_brighter(const fb_plane_view *luma, fb_mask *mask, int label, int brighter, int threshold,
                            int other)
{
    if (!usable(luma, mask))
        return;
    const Area a = areaOf(mask);
    const int f = lumaFactor(luma, mask);
    for (int y = a.top; y < a.bottom; ++y) {
        uint8_t *row = rowOf(mask, y);
        for (int x = a.left; x < a.right; ++x)
            if (row[x] == label)
                row[x] = uint8_t(lumaAt(luma, f, x, y) > threshold ? brighter : other);
    }
}

// Fills whole horizontal runs and keeps one position for each neighbouring run on an explicit
// stack. Returns the number of samples filled and leaves their bounds in the mask's rectangle.
int fb_mask_flood_fill(fb_mask *mask, int x, int y, int oldValue, int newValue, int32_t *spanStack,
                       int stackSize)
{
    if (!mask || !mask->data || !spanStack)
        return 0;
    const Area a = areaOf(mask);
    const uint8_t oldV = uint8_t(oldValue), newV = uint8_t(newValue);
    if (x < a.left || x >= a.right || y < a.top || y >= a.bottom || oldV == newV ||
        rowOf(mask, y)[x] != oldV) {
        // Nothing to fill: the rectangle becomes empty at the seed, so later calls on this mask
        // touch no sample.
        mask->left = mask->right = x;
        mask->top = mask->bottom = y;
        return 0;
    }
    const int capacity = std::max(0, stackSize / 2);
    int depth = 0;
    auto push = [&](int px, int py) {
        // A full stack drops the position. The part not reached keeps the old value, and a caller
        // that scans on for that value meets it as a separate blob.
        if (depth < capacity) {
            spanStack[2 * depth] = px;
            spanStack[2 * depth + 1] = py;
            ++depth;
        }
    };
    int count = 0;
    int minX = x, maxX = x, minY = y, maxY = y;
    // The seed is filled without the stack, so a fill always covers its first run.
    auto fillRun = [&](int sx, int sy) {
        uint8_t *row = rowOf(mask, sy);
        // The same run can be pushed from several neighbours; by the time a later copy is popped
        // it may already be filled.
        if (row[sx] != oldV)
            return;
        int xl = sx, xr = sx;
        while (xl - 1 >= a.left && row[xl - 1] == oldV)
            --xl;
        while (xr + 1 < a.right && row[xr + 1] == oldV)
            ++xr;
        for (int i = xl; i <= xr; ++i)
            row[i] = newV;
        count += xr - xl + 1;
        minX = std::min(minX, xl);
        maxX = std::max(maxX, xr);
        minY = std::min(minY, sy);
        maxY = std::max(maxY, sy);
        // Runs of the rows above and below touching [xl - 1, xr + 1]: 8-connected.
        for (int ny = sy - 1; ny <= sy + 1; ny += 2) {
            if (ny < a.top || ny >= a.bottom)
                continue;
            const uint8_t *next = rowOf(mask, ny);
            // Reaching one sample past each end makes diagonal contact count: a run from 10 to 14
            // looks at columns 9 to 15.
            const int from = std::max(a.left, xl - 1), to = std::min(a.right - 1, xr + 1);
            for (int i = from; i <= to; ++i) {
                if (next[i] != oldV)
                    continue;
                // One position per run is enough, since fillRun extends it both ways, even beyond
                // this window.
                push(i, ny);
                while (i + 1 <= to && next[i + 1] == oldV)
                    ++i;
            }
        }
    };
    fillRun(x, y);
    while (depth > 0) {
        --depth;
        fillRun(spanStack[2 * depth], spanStack[2 * depth + 1]);
    }
    mask->left = minX;
    mask->top = minY;
    // Turns the last filled column and row into exclusive bounds.
    mask->right = std::min(mask->width, maxX + 1);
    mask->bottom = std::min(mask->height, maxY + 1);
    return count;
}

void fb_mask_relabel(fb_mask *mask, int oldValue, int newValue)
{
    if (!mask || !mask->data)
        return;
    const Area a = areaOf(mask);
    for (int y = a.top; y < a.bottom; ++y) {
        uint8_t *row = rowOf(mask, y);
        for (int x = a.left; x < a.right; ++x)
            if (row[x] == oldValue)
                row[x] = uint8_t(newValue);
    }
}

int fb_blob_surrounded(const fb_mask *mask, int skin, int label)
{
    if (!mask || !mask->data)
        return 0;
    const Area a = areaOf(mask);
    int64_t skinCount = 0, other = 0, edge = 0;
    static const int dx[4] = {-1, 1, 0, 0}, dy[4] = {0, 0, -1, 1};
    for (int y = a.top; y < a.bottom; ++y) {
        const uint8_t *row = rowOf(mask, y);
        for (int x = a.left; x < a.right; ++x) {
            if (row[x] != label)
                continue;
            for (int k = 0; k < 4; ++k) {
                // Neighbours may lie outside the rectangle, so they are checked against the whole
                // plane. Contacts are counted, not samples: one skin sample touching the blob on
                // two sides counts twice.
                const int nx = x + dx[k], ny = y + dy[k];
                if (nx < 0 || ny < 0 || nx >= mask->width || ny >= mask->height) {
                    ++edge;
                    continue;
                }
                const int v = rowOf(mask, ny)[nx];
                if (v == skin)
                    ++skinCount;
                else if (v != label)
                    ++other;
            }
        }
    }
    // Fewer than one eighth as many foreign or border contacts as skin contacts: with 80 skin
    // contacts, 9 others pass and 10 do not. Below 8 skin contacts the division gives 0, so a tiny
    // blob is not surrounded.
    return edge + other < skinCount / 8 ? 1 : 0;
}

void fb_plane_blend_weighted(const uint8_t *weights, int weightPitch, fb_plane_view *target,
                             const uint8_t *saved, int savedPitch, int strength)
{
    if (!weights || !target || !target->data || !saved)
        return;
    const int64_t k = int64_t(strength) * 65536 / 100;
    for (int y = 0; y < target->height; ++y) {
        const uint8_t *w = weights + ptrdiff_t(y) * weightPitch;
        const uint8_t *s = saved + ptrdiff_t(y) * savedPitch;
        uint8_t *t = target->data + ptrdiff_t(y) * target->pitch;
        for (int x = 0; x < target->width; ++x) {
            // The share of the target in 256ths. Strength 50 and weight 255 give 127, so saved 100
            // and target 117 blend to 108. Weight 0 restores the saved sample exactly.
            const int64_t e = (w[x] * k) >> 16;
            const int64_t v = (s[x] * (256 - e) + e * t[x]) >> 8;
            // A strength above 100 can push the share past 256 and the blend outside the byte
            // range.
            t[x] = uint8_t(std::clamp<int64_t>(v, 0, 255));
        }
    }
}
