/*
 * Builds a fixed mask shape at compile time from runs of columns and provides the steps that fit
 * it to another mask. The shape can be copied out, plain or mirrored, into a caller's buffer;
 * samples on one side of a line can then be zeroed, and the result drawn into a mask through an
 * affine map given by three point pairs. No function keeps state: the template is constant and
 * results go only into the caller's buffers.
 */
#include "fb_eyebag.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace {

// Inclusive column ranges of the 255 samples, by row; at most two per row.
struct RowRuns
{
    int row;
    int a0, a1, b0, b1; // b0 < 0: one run
};

// Rows 20 to 75 appear once each, in order; rows without an entry stay 0.
constexpr RowRuns kRuns[] = {
    {20, 102, 105, -1, -1},  {21, 100, 109, -1, -1}, {22, 24, 30, 98, 110}, {23, 18, 32, 95, 110},
    {24, 16, 35, 92, 110},   {25, 15, 39, 89, 110},  {26, 14, 42, 85, 110}, {27, 14, 47, 81, 110},
    {28, 14, 53, 75, 111},   {29, 14, 111, -1, -1},  {30, 13, 109, -1, -1}, {31, 12, 108, -1, -1},
    {32, 12, 107, -1, -1},   {33, 12, 106, -1, -1},  {34, 13, 105, -1, -1}, {35, 14, 104, -1, -1},
    {36, 14, 104, -1, -1},   {37, 13, 104, -1, -1},  {38, 12, 104, -1, -1}, {39, 13, 105, 112, 113},
    {40, 14, 106, 110, 112}, {41, 14, 112, -1, -1},  {42, 18, 112, -1, -1}, {43, 19, 111, -1, -1},
    {44, 20, 111, -1, -1},   {45, 20, 108, -1, -1},  {46, 21, 107, -1, -1}, {47, 21, 106, -1, -1},
    {48, 21, 105, -1, -1},   {49, 21, 105, -1, -1},  {50, 21, 105, -1, -1}, {51, 21, 106, -1, -1},
    {52, 21, 105, -1, -1},   {53, 21, 98, -1, -1},   {54, 22, 97, -1, -1},  {55, 22, 96, -1, -1},
    {56, 22, 96, -1, -1},    {57, 22, 96, -1, -1},   {58, 27, 96, -1, -1},  {59, 28, 97, -1, -1},
    {60, 31, 98, -1, -1},    {61, 32, 99, -1, -1},   {62, 33, 100, -1, -1}, {63, 34, 97, -1, -1},
    {64, 34, 96, -1, -1},    {65, 35, 95, -1, -1},   {66, 35, 94, -1, -1},  {67, 35, 93, -1, -1},
    {68, 36, 88, -1, -1},    {69, 36, 48, 52, 87},   {70, 37, 47, 53, 86},  {71, 38, 46, 54, 86},
    {72, 54, 76, 84, 86},    {73, 55, 67, 74, 75},   {74, 56, 63, -1, -1},  {75, 57, 61, -1, -1},
};

constexpr std::array<uint8_t, FB_EYEBAG_BYTES> buildTemplate()
{
    // Value-initialised to 0, so the loops write only the 255 samples. Row 39 starts at index 39 ×
    // 120 = 4680 and fills 4693 to 4785, then 4792 to 4793. An index outside the array would stop
    // compilation, since the function runs as a constant expression.
    std::array<uint8_t, FB_EYEBAG_BYTES> t{};
    for (const RowRuns &r : kRuns) {
        for (int x = r.a0; x <= r.a1; ++x)
            t[size_t(r.row * FB_EYEBAG_WIDTH + x)] = 255;
        if (r.b0 >= 0)
            for (int x = r.b0; x <= r.b1; ++x)
                t[size_t(r.row * FB_EYEBAG_WIDTH + x)] = 255;
    }
    return t;
}

constexpr std::array<uint8_t, FB_EYEBAG_BYTES> kTemplate = buildTemplate();

} // namespace

const uint8_t *const fb_eyebag_template = kTemplate.data();

void fb_eyebag_copy(uint8_t *dst, int mirrored)
{
    if (!dst)
        return;
    if (!mirrored) {
        std::memcpy(dst, kTemplate.data(), FB_EYEBAG_BYTES);
        return;
    }
    for (int y = 0; y < FB_EYEBAG_HEIGHT; ++y)
        for (int x = 0; x < FB_EYEBAG_WIDTH; ++x)
            dst[y * FB_EYEBAG_WIDTH + x] = kTemplate[size_t(y * FB_EYEBAG_WIDTH + FB_EYEBAG_WIDTH - 1 - x)];
}

void fb_mask_clear_halfplane(uint8_t *buf, int pitch, const fb_rect *area, int x0, int y0, int x1, int y1)
{
    if (!buf || !area)
        return;
    // The sign of this 64-bit cross product tells the side of the line. From (0, 5) to (10, 5), a
    // = -10 and b = 0: row 4 gives 10 and is cleared, row 5 gives 0 and is kept, row 6 gives -10
    // and is kept. Swapping the two points clears the other side; equal points clear nothing. The
    // area is not clipped, so it must lie inside buf.
    const int64_t a = int64_t(x0) - x1, b = int64_t(y0) - y1;
    for (int y = area->top; y < area->bottom; ++y) {
        uint8_t *row = buf + ptrdiff_t(y) * pitch;
        for (int x = area->left; x < area->right; ++x)
            if (a * (y - y0) - b * (x - x0) > 0)
                row[x] = 0;
    }
}

void fb_mask_warp_triangle(const fb_mask *templ, const int32_t templatePoints[6], const int32_t maskPoints[6],
                           fb_mask *mask)
{
    if (!templ || !templatePoints || !maskPoints || !mask || !templ->data || !mask->data)
        return;
    // Rows (mx, my, 1) of the mask points; solve for the map (x, y) -> (u, v).
    const float x0 = float(maskPoints[0]), y0 = float(maskPoints[1]);
    const float x1 = float(maskPoints[2]), y1 = float(maskPoints[3]);
    const float x2 = float(maskPoints[4]), y2 = float(maskPoints[5]);
    const float det = x0 * (y1 - y2) - y0 * (x1 - x2) + (x1 * y2 - x2 * y1);
    // The negated comparison also refuses a NaN determinant, before anything is divided by it.
    if (!(std::fabs(det) >= 1e-6f))
        return;
    // Inverse of [[x0 y0 1] [x1 y1 1] [x2 y2 1]], row by row.
    const float inv[3][3] = {
        {(y1 - y2) / det, (y2 - y0) / det, (y0 - y1) / det},
        {(x2 - x1) / det, (x0 - x2) / det, (x1 - x0) / det},
        {(x1 * y2 - x2 * y1) / det, (x2 * y0 - x0 * y2) / det, (x0 * y1 - x1 * y0) / det},
    };
    // Coefficients of u and v for x, y and 1. Mask points (0,0), (10,0), (0,10) with template
    // points (0,0), (20,0), (0,20) give cu = {2, 0, 0}, so mask column 3 reads template column 6.
    float cu[3], cv[3];
    for (int r = 0; r < 3; ++r) {
        cu[r] = inv[r][0] * float(templatePoints[0]) + inv[r][1] * float(templatePoints[2]) +
                inv[r][2] * float(templatePoints[4]);
        cv[r] = inv[r][0] * float(templatePoints[1]) + inv[r][1] * float(templatePoints[3]) +
                inv[r][2] * float(templatePoints[5]);
    }
    // The bounding rectangle may reach past the mask, so it is clipped before any row is
    // addressed.
    const int top = std::max(0, mask->top), bottom = std::min(mask->height, mask->bottom);
    const int left = std::max(0, mask->left), right = std::min(mask->width, mask->right);
    for (int y = top; y < bottom; ++y) {
        uint8_t *row = mask->data + ptrdiff_t(y) * mask->pitch;
        for (int x = left; x < right; ++x) {
            const float u = cu[0] * float(x) + cu[1] * float(y) + cu[2];
            const float v = cv[0] * float(x) + cv[1] * float(y) + cv[2];
            // Tested before the cast, which truncates towards zero and would turn -0.5 into column
            // 0; NaN fails here too.
            if (!(u >= 0.0f) || !(v >= 0.0f))
                continue;
            // Beyond the template the cast would overflow; such samples are skipped anyway.
            if (u >= float(templ->right) || v >= float(templ->bottom))
                continue;
            const int ui = int(u), vi = int(v);
            // The blend reads the right and lower neighbours as well, so the area's last column
            // and row cannot be a starting sample.
            if (ui < templ->left || vi < templ->top || ui + 1 >= templ->right || vi + 1 >= templ->bottom)
                continue;
            if (row[x] == 255)
                continue;
            const float fx = u - float(ui), fy = v - float(vi);
            const uint8_t *s0 = templ->data + ptrdiff_t(vi) * templ->pitch + ui;
            const uint8_t *s1 = s0 + templ->pitch;
            // The added 0.5 makes the cast round to nearest: halfway between 0 and 255 gives 127.5
            // + 0.5 = 128.
            const float value = (1.0f - fy) * ((1.0f - fx) * float(s0[0]) + fx * float(s0[1])) +
                                fy * ((1.0f - fx) * float(s1[0]) + fx * float(s1[1])) + 0.5f;
            const int stored = int(value);
            // Keeping the larger value lets overlapping triangles be drawn in any order without
            // darkening each other.
            if (stored > row[x])
                row[x] = uint8_t(std::min(stored, 255));
        }
    }
}
