/*
 * Turns a face's outline and rectangle into the numbers blemish detection starts from, and
 * releases the detection's result. Index tables pick the key points, so their order is the same
 * whichever outline layout came in. The work ratio comes from the face rectangle, while the work
 * size divides the search rectangle by that ratio, so both must be computed before it.
 */
#include "fb_blemish_records.h"

#include "fb_image.h"

#include <algorithm>

namespace {

// Outline indices of the 16 key points in a 95-point outline; -1 marks the nose
// base, the rounded midpoint of points 67 and 70.
constexpr int kFrom95[FB_BLEMISH_KEYPOINTS] = {39, 45, 51, 57, 19, 24, 29, 34, 75, 78, 81, 84, -1, 3, 15, 9};
// The 16-point outline holds the points in another order: entry 4 is 1, so output point 4, a brow
// point, comes from input point 1.
constexpr int kFrom16[FB_BLEMISH_KEYPOINTS] = {0, 3, 4, 7, 1, 2, 5, 6, 8, 9, 10, 11, 15, 12, 13, 14};

int64_t roundDown(int64_t v, int64_t step) { return v / step * step; }
int64_t roundUp(int64_t v, int64_t step) { return (v + step - 1) / step * step; }

} // namespace

void fb_blemish_map_free(void *mem, fb_blemish_map *map)
{
    if (!map)
        return;
    fb_mem_free(mem, map->map);
    fb_mem_free(mem, map->gradient);
    *map = fb_blemish_map{};
}

int fb_blemish_points_from_outline(const fk_outline *outline, fk_point out[FB_BLEMISH_KEYPOINTS])
{
    if (!outline || !out)
        return FB_ERR_NULL;
    if (outline->count == 16) {
        for (int i = 0; i < FB_BLEMISH_KEYPOINTS; ++i)
            out[i] = outline->points[kFrom16[i]];
        return FB_OK;
    }
    if (outline->count != FK_OUTLINE_POINTS)
        return FB_ERR_OUTLINE_COUNT;
    for (int i = 0; i < FB_BLEMISH_KEYPOINTS; ++i) {
        if (kFrom95[i] >= 0) {
            out[i] = outline->points[kFrom95[i]];
        } else {
            const fk_point a = outline->points[67], b = outline->points[70];
            // Adding 1 before halving rounds a positive half up: 10 and 13 give 24 / 2 = 12. The
            // 64-bit sum cannot overflow.
            out[i].x = int32_t((int64_t(a.x) + b.x + 1) / 2);
            out[i].y = int32_t((int64_t(a.y) + b.y + 1) / 2);
        }
    }
    return FB_OK;
}

void fb_blemish_search_rect(const fb_rect *face, int imageWidth, int imageHeight, int maskScale, fb_rect *out)
{
    if (!face || !out)
        return;
    // 92668 / 65536 is about √2; the product leaves int32 for faces above 23,170.
    const int64_t w = int64_t(face->right) - face->left;
    // Width 300 gives 424 after the √2 scaling, then 212 - 150 = 62, and a margin of 31 on each
    // side.
    const int64_t margin = (((w * 92668) >> 16) / 2 - w / 2) / 2;
    const int64_t step = 4 * int64_t(std::max(maskScale, 1));
    const int64_t left = roundDown(std::max<int64_t>(0, face->left - margin), step);
    const int64_t top = roundDown(std::max<int64_t>(0, face->top - margin), step);
    const int64_t right = std::min<int64_t>(roundUp(std::min<int64_t>(imageWidth, face->right + margin), step), imageWidth);
    const int64_t bottom =
        std::min<int64_t>(roundUp(std::min<int64_t>(imageHeight, face->bottom + margin), step), imageHeight);
    out->left = int32_t(left);
    out->top = int32_t(top);
    out->right = int32_t(right);
    out->bottom = int32_t(bottom);
}

int32_t fb_blemish_work_ratio(const fb_rect *face)
{
    if (!face)
        return 0;
    const int64_t w = int64_t(face->right) - face->left;
    const int64_t h = int64_t(face->bottom) - face->top;
    if (w < 1 || h < 1)
        return 0;
    // A 600 × 500 face gives 600 × 65536 / 300 = 131072, two image pixels per work pixel. A 200 ×
    // 180 face reaches the last return and keeps its size.
    if (w > 300 || h > 300)
        return int32_t(std::min<int64_t>(std::max(w, h) * 65536 / 300, INT32_MAX));
    if (w <= 150 && h <= 150)
        return 0;
    return 65536;
}

void fb_blemish_work_size(const fb_rect *search, int32_t ratio, int32_t *width, int32_t *height)
{
    int64_t w = 0, h = 0;
    // Ratio 0 stands for a skipped face and must not reach the division. Ratio 131072 turns a
    // search width of 720 into 360.
    if (search && ratio > 0) {
        w = std::max<int64_t>(0, (int64_t(search->right) - search->left) * 65536 / ratio);
        h = std::max<int64_t>(0, (int64_t(search->bottom) - search->top) * 65536 / ratio);
    }
    if (width)
        *width = int32_t(std::min<int64_t>(w, INT32_MAX));
    if (height)
        *height = int32_t(std::min<int64_t>(h, INT32_MAX));
}
