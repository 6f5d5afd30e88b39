/*
 * Moves samples between pixel buffers and single-component planes, and does the sample arithmetic
 * on those planes. planeAccess turns a format and component number into a base, pitch and sample
 * layout, and the packed split and luma functions pass such layouts to splitRows, so one
 * description serves both loading and storing. A level record is created first, then its window is
 * filled or stored through a content view, and margin mirroring follows a load because it reads
 * the loaded samples. The level functions agree on one invariant: left minus context_x, and top
 * minus context_y, give the buffer position of the image's first sample.
 */
#include "fb_level.h"

#include "fb_image.h"
#include "fb_layout.h"

#include <algorithm>
#include <cassert>
#include <cstring>

using fb::layout::PlaneAccess;
using fb::layout::SampleLayout;

namespace fb {
namespace layout {

// Writes out only on success. Packed and single-component images succeed without a test of the
// base pointer, while a multi-plane image whose chosen plane is null gives false. Samples wider
// than one byte are refused.
bool planeAccess(const fb_image &img, int p, PlaneAccess *out)
{
    const uint32_t f = img.format;
    const int w = img.width, h = img.height;
    const int comps = fb_format_components(f);
    if (p < 0 || p >= comps || p > 2 || fb_sample_bytes(f) != 1)
        return false;
    PlaneAccess a;
    a.width = w;
    a.height = h;
    if (!fb_format_is_planar(f)) {
        a.base = img.data;
        a.pitch = img.pitch[0];
        switch (f) {
        case FB_FMT_YUYV:
            // The luma pair names the byte of the even and of the odd sample in each four-byte
            // group, and each chroma component has one byte per group. Here luma is at bytes 0 and
            // 2, component 1 at byte 1 and component 2 at byte 3.
            a.layout = p == 0 ? paired(4, 0, 2) : strided(4, p == 1 ? 1 : 3);
            break;
        case FB_FMT_UYVY:
            a.layout = p == 0 ? paired(4, 1, 3) : strided(4, p == 1 ? 0 : 2);
            break;
        case FB_FMT_YVYU_REV:
            // The pair is reversed on purpose: the first luma sample of a group is at byte 2 and
            // the second at byte 0. Swapping the arguments would exchange neighbouring pixels.
            a.layout = p == 0 ? paired(4, 2, 0) : strided(4, p == 1 ? 3 : 1);
            break;
        case FB_FMT_YYUV:
            a.layout = p == 0 ? paired(4, 0, 1) : strided(4, p == 1 ? 2 : 3);
            break;
        case FB_FMT_YUV_GROUPS:
            // Sixteen bytes cover eight pixels: eight luma samples, then four of component 1 from
            // byte 8 and four of component 2 from byte 12.
            a.layout = p == 0 ? run(8, 16, 0) : run(4, 16, p == 1 ? 8 : 12);
            break;
        case FB_FMT_YUV3:
        case FB_FMT_RGB:
        case FB_FMT_BGR:
            a.layout = strided(3, p);
            *out = a;
            // Three-byte pixels carry every component at full width, so they return before the
            // chroma halving below.
            return true;
        default:
            return false;
        }
        // One chroma sample serves two pixels. The division truncates, so a width of 5 gives 2
        // chroma samples and the last pixel has none of its own.
        if (p > 0)
            a.width = w / 2;
        *out = a;
        return true;
    }
    const uint32_t family = fb_format_family(f);
    if (comps == 1) {
        // A one-component image may supply its samples through either pointer; plane[0] takes
        // precedence over data.
        a.base = img.plane[0] ? img.plane[0] : img.data;
        a.pitch = img.pitch[0];
        *out = a;
        return true;
    }
    const bool semi = family == FB_FAMILY_SEMI_422 || family == FB_FAMILY_NV12 || family == FB_FAMILY_NV21;
    if (p == 0) {
        a.base = img.plane[0];
        a.pitch = img.pitch[0];
    } else if (semi) {
        a.base = img.plane[1];
        a.pitch = img.pitch[1];
        // Both chroma components share plane[1], component 1 at byte 0 of each pair and component
        // 2 at byte 1. This is storage order, also for NV21, where Cr comes first.
        a.layout = strided(2, p - 1);
    } else {
        a.base = img.plane[p];
        // The third plane's pitch is stored apart from the first two, in pitch_hi[0].
        a.pitch = p == 1 ? img.pitch[1] : img.pitch_hi[0];
    }
    if (p > 0) {
        switch (family) {
        case FB_FAMILY_444:
            break;
        case FB_FAMILY_422:
        case FB_FAMILY_SEMI_422:
            a.width = w / 2;
            break;
        case FB_FAMILY_420:
        case FB_FAMILY_NV12:
        case FB_FAMILY_NV21:
            // 4:2:0 chroma is halved both ways: a 640 × 480 image gives 320 × 240 samples per
            // chroma component.
            a.width = w / 2;
            a.height = h / 2;
            break;
        default:
            return false;
        }
    }
    if (!a.base)
        return false;
    *out = a;
    return true;
}

} // namespace layout
} // namespace fb

namespace {

inline uint8_t clampU8(int v) { return uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v)); }
inline int8_t clampS8(int v) { return int8_t(v < -128 ? -128 : (v > 127 ? 127 : v)); }

// Walks the packed rows once and handles each component in turn through its own layout. A null
// entry in planes skips that component, so a caller can load or store a subset and leave the other
// packed bytes alone. Pitches are in bytes here, which equals samples because the layouts describe
// one-byte components.
void splitRows(uint8_t *packed, int packedPitch, const SampleLayout *layouts, uint8_t *const *planes,
               const int32_t *pitches, const int *counts, int planeCount, int height, int direction)
{
    if (!packed)
        return;
    for (int y = 0; y < height; ++y) {
        uint8_t *row = packed + ptrdiff_t(y) * packedPitch;
        for (int p = 0; p < planeCount; ++p)
            if (planes[p])
                fb::layout::transferRow(row, layouts[p], 0, planes[p] + ptrdiff_t(y) * pitches[p], counts[p],
                                        direction);
    }
}

void split422(uint32_t format, uint8_t *packed, int packedPitch, uint8_t *const planes[3], const int32_t pitches[3],
              int width, int height, int direction)
{
    // A temporary image record lets planeAccess supply the layouts, which keeps the byte positions
    // of each format in one place. Its height stays zero because only layout and width are taken
    // from the result; the real height goes to splitRows.
    fb_image img{};
    img.format = format;
    img.width = width;
    img.data = packed;
    SampleLayout layouts[3];
    int counts[3];
    for (int p = 0; p < 3; ++p) {
        PlaneAccess a;
        fb::layout::planeAccess(img, p, &a);
        layouts[p] = a.layout;
        // For a width of 8 the counts are 8, 4 and 4.
        counts[p] = a.width;
    }
    splitRows(packed, packedPitch, layouts, planes, pitches, counts, 3, height, direction);
}

// Runs splitRows with the luma layout alone, so a merge leaves the chroma bytes between the luma
// samples unchanged.
void lumaOnly(uint32_t format, uint8_t *packed, int packedPitch, uint8_t *plane, int planePitch, int width,
              int height, int direction)
{
    fb_image img{};
    img.format = format;
    img.width = width;
    img.data = packed;
    PlaneAccess a;
    fb::layout::planeAccess(img, 0, &a);
    uint8_t *const planes[1] = {plane};
    const int32_t pitches[1] = {planePitch};
    const int counts[1] = {width};
    splitRows(packed, packedPitch, &a.layout, planes, pitches, counts, 1, height, direction);
}

// Computed luma of 3-byte colour pixels with R, G, B at byte offsets r, g, b.
void lumaFromColour(uint8_t *packed, int packedPitch, uint8_t *plane, int planePitch, int width, int height,
                    int direction, int r, int g, int b)
{
    for (int y = 0; y < height; ++y) {
        uint8_t *px = packed + ptrdiff_t(y) * packedPitch;
        uint8_t *pl = plane + ptrdiff_t(y) * planePitch;
        for (int x = 0; x < width; ++x, px += 3) {
            // Fixed-point weights of 0.299, 0.587 and 0.114 scaled by 32768, with 16384 added to
            // round. They sum to 32769, yet white still gives 255 after the shift, so the
            // narrowing cast below cannot wrap.
            const int luma = (9798 * px[r] + 19235 * px[g] + 3736 * px[b] + 16384) >> 15;
            if (direction) {
                pl[x] = uint8_t(luma);
                continue;
            }
            // Merging needs the original colours still in the packed buffer, since the old luma is
            // recomputed from them. Pixel (100, 150, 200) has luma 141; a plane value of 151 gives
            // d = 10 and the pixel (110, 160, 210). Where a channel saturates, the resulting luma
            // falls short of the plane's value.
            const int d = pl[x] - luma;
            if (d) {
                px[r] = clampU8(px[r] + d);
                px[g] = clampU8(px[g] + d);
                px[b] = clampU8(px[b] + d);
            }
        }
    }
}

} // namespace

void fb_fill4(int32_t values[4], int value)
{
    if (values)
        values[0] = values[1] = values[2] = values[3] = value;
}

// The data pointer decides between reuse and allocation, so a new record must be zeroed before its
// first use. On reuse the new dimensions must fit the existing block and pitch; a caller that
// needs more room frees the level first.
int fb_level_alloc(void *mem, fb_level *level, uint32_t type, int width, int height)
{
    if (!level)
        return FB_ERR_NULL;
    level->width = width;
    level->height = height;
    level->type = type;
    if (level->data)
        return FB_OK;
    level->pitch = fb_align4(width);
    // The product is formed in 64 bits so that the limit test sees the true size before it is
    // narrowed to int. A type with no known sample size is counted as one byte per sample.
    const int64_t bytes = int64_t(level->pitch) * height * std::max(1, fb_sample_bytes(type));
    if (width < 0 || height < 0 || bytes > INT32_MAX)
        return FB_ERR_MEMORY;
    // Cleared: margin samples that mirroring cannot reach stay defined.
    level->data = static_cast<uint8_t *>(fb_mem_calloc(mem, int(bytes)));
    if (!level->data)
        return FB_ERR_MEMORY;
    return FB_OK;
}

// The margins are stored before the allocation because the buffer size is computed from them.
// Margins of 8 on all sides and a size of 100 × 60 give a buffer of 116 × 76 samples.
int fb_level_create(void *mem, fb_level *level, uint32_t type, const int32_t margins[4], const int32_t size[2],
                    int imageWidth, int imageHeight)
{
    if (!level || !size)
        return FB_ERR_NULL;
    level->context_x = level->context_y = 0;
    level->image_width = imageWidth;
    level->image_height = imageHeight;
    if (margins) {
        level->left = margins[0];
        level->top = margins[1];
        level->right = margins[2];
        level->bottom = margins[3];
    } else {
        level->left = level->top = level->right = level->bottom = 0;
    }
    return fb_level_alloc(mem, level, type, level->left + size[0] + level->right,
                          level->top + size[1] + level->bottom);
}

// Because the context is kept, the new left and top margins are taken as belonging to the current
// context, and a later fb_level_set_context shifts them from there.
int fb_level_alloc_margins(void *mem, fb_level *level, uint32_t type, const int32_t margins[4], int width,
                           int height)
{
    if (!level)
        return FB_ERR_NULL;
    if (margins) {
        level->left = margins[0];
        level->top = margins[1];
        level->right = margins[2];
        level->bottom = margins[3];
    } else {
        level->left = level->top = level->right = level->bottom = 0;
    }
    return fb_level_alloc(mem, level, type, level->left + width + level->right, level->top + height + level->bottom);
}

void fb_level_free(void *mem, fb_level *level)
{
    if (!level || !level->data)
        return;
    fb_mem_free(mem, level->data);
    // The null pointer makes the next fb_level_alloc allocate again and recompute the pitch. The
    // remaining fields keep their values.
    level->data = nullptr;
}

void fb_level_set_context(fb_level *level, int cx, int cy)
{
    if (!level)
        return;
    // No samples move. With left 16 and context 0, a new context of 8 makes left 24, the column
    // that already held image column 8. Right and bottom stay as they are, so the window becomes 8
    // samples narrower. The old context must be read before it is replaced below.
    level->left += cx - level->context_x;
    level->top += cy - level->context_y;
    level->context_x = cx;
    level->context_y = cy;
}

fb_plane_view *fb_level_content_view(fb_plane_view *out, const fb_level *level)
{
    if (!out || !level)
        return out;
    const int b = std::max(1, fb_sample_bytes(level->type));
    // The offset is counted in samples and then scaled to bytes, since data is a byte pointer
    // whatever the type. The view points into the level's buffer and is stale once the level is
    // freed.
    out->data = level->data ? level->data + (ptrdiff_t(level->top) * level->pitch + level->left) * b : nullptr;
    out->type = level->type;
    // Margins wider than the buffer make this zero or negative; fb_level_transfer ignores such a
    // view.
    out->width = level->width - level->left - level->right;
    out->height = level->height - level->top - level->bottom;
    out->pitch = level->pitch;
    return out;
}

// Both buffers are addressed as samples of the one given type, so the plane must have the same
// sample size as the external buffer. Rows are handled separately, so padding beyond width is not
// written.
int fb_plane_deinterleave(uint8_t *external, int externalPitch, uint8_t *plane, int planePitch, int width,
                          int height, int step, int index, uint32_t type, int direction)
{
    const int b = fb_sample_bytes(type);
    if (b == 1) {
        for (int y = 0; y < height; ++y) {
            uint8_t *e = external + ptrdiff_t(y) * externalPitch + index;
            uint8_t *p = plane + ptrdiff_t(y) * planePitch;
            if (direction)
                for (int x = 0; x < width; ++x)
                    p[x] = e[ptrdiff_t(x) * step];
            else
                for (int x = 0; x < width; ++x)
                    e[ptrdiff_t(x) * step] = p[x];
        }
        return FB_OK;
    }
    if (b == 2) {
        for (int y = 0; y < height; ++y) {
            uint8_t *e = external + (ptrdiff_t(y) * externalPitch + index) * 2;
            uint8_t *p = plane + ptrdiff_t(y) * planePitch * 2;
            for (int x = 0; x < width; ++x) {
                // The two-byte samples are copied with memcpy because the byte pointers need not
                // be aligned for 16-bit access.
                if (direction)
                    std::memcpy(p + 2 * x, e + ptrdiff_t(x) * step * 2, 2);
                else
                    std::memcpy(e + ptrdiff_t(x) * step * 2, p + 2 * x, 2);
            }
        }
        return FB_OK;
    }
    return FB_ERR_SAMPLES;
}

void fb_level_transfer(const fb_plane_view *window, uint8_t *external, int externalPitch, uint32_t externalType,
                       int step, int index, int x, int y, int direction)
{
    if (!window || !window->data || !external || window->width <= 0 || window->height <= 0)
        return;
    const int b = std::max(1, fb_sample_bytes(externalType));
    // Pixel x starts x × step samples into the row. With step 3, pitch 1920, x = 10 and y = 2, the
    // origin is 3870 samples in; index is added later by fb_plane_deinterleave.
    uint8_t *origin = external + (ptrdiff_t(y) * externalPitch + ptrdiff_t(x) * step) * b;
    // Whole rows are copied and index is ignored. The row length uses the external sample size
    // while each side's pitch uses its own type, so the two types should agree in size.
    if (step <= 1) {
        const int wb = std::max(1, fb_sample_bytes(window->type));
        if (direction)
            fb_copy_rows(window->data, window->pitch * wb, origin, externalPitch * b, window->width * b,
                         window->height);
        else
            fb_copy_rows(origin, externalPitch * b, window->data, window->pitch * wb, window->width * b,
                         window->height);
        return;
    }
    fb_plane_deinterleave(origin, externalPitch, window->data, window->pitch, window->width, window->height, step,
                          index, externalType, direction);
}

void fb_level_transfer_rect(fb_level *level, int direction, uint8_t *external, int externalPitch,
                            uint32_t externalType, int step, int index)
{
    // Only the window's first sample is tested against the image. The window is not clipped to the
    // image size, so the external buffer must cover its full width and height.
    if (!level || level->context_x >= level->image_width || level->context_y >= level->image_height)
        return;
    fb_plane_view window;
    fb_level_content_view(&window, level);
    fb_level_transfer(&window, external, externalPitch, externalType, step, index, level->context_x,
                      level->context_y, direction);
}

// Works in an order that matters: left band, right band, rows above, then rows below. Each later
// step may read samples written by an earlier one. An area that is empty after clipping to the
// buffer leaves everything unchanged.
void fb_plane_mirror_edges(uint8_t *buffer, int width, int height, int pitch, uint32_t type, const fb_rect *area)
{
    if (!buffer || !area || fb_sample_bytes(type) != 1 || width <= 0 || height <= 0)
        return;
    const int L = std::max(0, area->left), T = std::max(0, area->top);
    const int R = std::min(width, area->right), B = std::min(height, area->bottom);
    if (L >= R || T >= B)
        return;
    // Limits the right band to as many columns as the area has. With L = 4, R = 12 and width 40,
    // len is 20, so columns 12 to 19 are filled and the rest are left as they were.
    const int len = (R - L < width - R) ? 2 * R - L : width;
    const int vlimit = (B - T < height - B) ? 2 * B - T : height;
    auto col = [&](int i) { return std::min(std::max(i, 0), width - 1); };
    auto row = [&](int j) { return buffer + ptrdiff_t(std::min(std::max(j, 0), height - 1)) * pitch; };
    for (int y = T; y < B; ++y) {
        uint8_t *line = buffer + ptrdiff_t(y) * pitch;
        // Reflects about column L: column L - 1 takes L + 1, and column 0 takes 2L. The whole band
        // comes from the area only when the area is more than L columns wide.
        for (int x = 0; x < L; ++x)
            line[x] = line[col(2 * L - x)];
        // Reflects about column R - 1. The farthest column may read column L - 1, which the loop
        // above has just filled; with L = 0 that index is -1 and is clamped to column 0.
        for (int x = R; x < len; ++x)
            line[x] = line[col(2 * R - 2 - x)];
    }
    // Goes upward from the area, row T - 1 taking row T + 1. Copying len samples carries the side
    // bands along, which fills the corners.
    for (int k = 0; T - 1 - k >= 0; ++k)
        std::memmove(buffer + ptrdiff_t(T - 1 - k) * pitch, row(T + 1 + k), size_t(len));
    // The last row may read row T - 1, so the rows above must already be mirrored.
    for (int y = B; y < vlimit; ++y)
        std::memmove(buffer + ptrdiff_t(y) * pitch, row(2 * B - 2 - y), size_t(len));
}

void fb_level_mirror_margins(fb_level *level, int extraRight, int extraBottom)
{
    if (!level)
        return;
    // The area is where the image lies in the buffer, independent of the window's current place.
    // With left 24, context_x 8, image width 60 and a wide enough buffer, it spans columns 16 to
    // 75. Extra columns and rows count as valid, so they must be filled beforehand and are
    // themselves used as reflection sources.
    const fb_rect area{std::max(0, level->left - level->context_x), std::max(0, level->top - level->context_y),
                       std::min(level->width, level->left + extraRight + level->image_width - level->context_x),
                       std::min(level->height, level->top + extraBottom + level->image_height - level->context_y)};
    fb_plane_mirror_edges(level->data, level->width, level->height, level->pitch, level->type, &area);
}

void fb_split_yuyv(uint8_t *packed, int packedPitch, uint8_t *const planes[3], const int32_t pitches[3], int width,
                   int height, int direction)
{
    split422(FB_FMT_YUYV, packed, packedPitch, planes, pitches, width, height, direction);
}

void fb_split_yvyu_rev(uint8_t *packed, int packedPitch, uint8_t *const planes[3], const int32_t pitches[3],
                       int width, int height, int direction)
{
    split422(FB_FMT_YVYU_REV, packed, packedPitch, planes, pitches, width, height, direction);
}

void fb_split_uyvy(uint8_t *packed, int packedPitch, uint8_t *const planes[3], const int32_t pitches[3], int width,
                   int height, int direction)
{
    split422(FB_FMT_UYVY, packed, packedPitch, planes, pitches, width, height, direction);
}

void fb_split_yuv_groups(uint8_t *packed, int packedPitch, uint8_t *const planes[3], const int32_t pitches[3],
                         int width, int height, int direction)
{
    split422(FB_FMT_YUV_GROUPS, packed, packedPitch, planes, pitches, width, height, direction);
}

void fb_split_packed3(uint8_t *packed, int packedPitch, uint8_t *const planes[3], const int32_t pitches[3],
                      int width, int height, int direction)
{
    // The layouts are written out because no format is passed: plane 0 gets byte 0 of each pixel,
    // whichever colour that is. All three planes have full width.
    const SampleLayout layouts[3] = {fb::layout::strided(3, 0), fb::layout::strided(3, 1),
                                     fb::layout::strided(3, 2)};
    const int counts[3] = {width, width, width};
    splitRows(packed, packedPitch, layouts, planes, pitches, counts, 3, height, direction);
}

void fb_split_pairs(uint8_t *packed, int packedPitch, uint8_t *const planes[2], const int32_t pitches[2], int width,
                    int height, int direction)
{
    const SampleLayout layouts[2] = {fb::layout::strided(2, 0), fb::layout::strided(2, 1)};
    // Width already counts pairs, so it is not halved here; a caller with a luma width passes half
    // of it.
    const int counts[2] = {width, width};
    splitRows(packed, packedPitch, layouts, planes, pitches, counts, 2, height, direction);
}

void fb_luma_from_groups(uint8_t *packed, int packedPitch, uint8_t *plane, int planePitch, int width, int height,
                         int direction)
{
    lumaOnly(FB_FMT_YUV_GROUPS, packed, packedPitch, plane, planePitch, width, height, direction);
}

void fb_luma_from_yvyu_rev(uint8_t *packed, int packedPitch, uint8_t *plane, int planePitch, int width, int height,
                           int direction)
{
    lumaOnly(FB_FMT_YVYU_REV, packed, packedPitch, plane, planePitch, width, height, direction);
}

void fb_luma_from_yyuv(uint8_t *packed, int packedPitch, uint8_t *plane, int planePitch, int width, int height,
                       int direction)
{
    lumaOnly(FB_FMT_YYUV, packed, packedPitch, plane, planePitch, width, height, direction);
}

void fb_luma_from_rgb(uint8_t *packed, int packedPitch, uint8_t *plane, int planePitch, int width, int height,
                      int direction)
{
    // The last three arguments are the byte offsets of red, green and blue; the BGR variant
    // differs only in exchanging the first and last.
    lumaFromColour(packed, packedPitch, plane, planePitch, width, height, direction, 0, 1, 2);
}

void fb_luma_from_bgr(uint8_t *packed, int packedPitch, uint8_t *plane, int planePitch, int width, int height,
                      int direction)
{
    lumaFromColour(packed, packedPitch, plane, planePitch, width, height, direction, 2, 1, 0);
}

void fb_luma_from_rgb565(uint8_t *packed, int packedPitch, uint8_t *plane, int planePitch, int width, int height,
                         int direction)
{
    for (int y = 0; y < height; ++y) {
        uint8_t *px = packed + ptrdiff_t(y) * packedPitch;
        uint8_t *pl = plane + ptrdiff_t(y) * planePitch;
        for (int x = 0; x < width; ++x, px += 2) {
            // The 16-bit pixel is assembled low byte first, so the result does not depend on the
            // host's byte order.
            const int v = px[0] | px[1] << 8;
            int r5 = v >> 11, g6 = (v >> 5) & 63, b5 = v & 31;
            // The weights are those of the 8-bit case times 8 for red and blue and times 4 for
            // green, which scales the short fields to the 8-bit range. The low bits are not filled
            // in, so white gives 250.
            const int luma = (78384 * r5 + 76940 * g6 + 29888 * b5 + 16384) >> 15;
            if (direction) {
                pl[x] = clampU8(luma);
                continue;
            }
            const int d = pl[x] - luma;
            if (!d)
                continue;
            // The change is added at 8-bit scale and then truncated to the field. A red field of
            // 10 with d = 5 gives 85 >> 3 = 10, unchanged, while a green field of 20 gives 85 >> 2
            // = 21. With d = -1 the red field already drops to 9.
            r5 = clampU8(8 * r5 + d) >> 3;
            g6 = clampU8(4 * g6 + d) >> 2;
            b5 = clampU8(8 * b5 + d) >> 3;
            const int out = r5 << 11 | g6 << 5 | b5;
            px[0] = uint8_t(out);
            px[1] = uint8_t(out >> 8);
        }
    }
}

// Saturation limits what fb_plane_add_detail can restore: 100 - 90 stores 10 and adds back
// exactly, but 200 - 50 stores 127, and 50 + 127 gives only 177.
int fb_plane_diff(const uint8_t *a, int pitchA, uint32_t typeA, const uint8_t *b, int pitchB, uint32_t typeB,
                  uint8_t *out, int pitchOut, uint32_t typeOut, int width, int height)
{
    if (typeA != FB_SAMPLE_U8 || typeB != FB_SAMPLE_U8 || typeOut != FB_SAMPLE_S8)
        return FB_ERR_SAMPLES;
    for (int y = 0; y < height; ++y) {
        const uint8_t *ra = a + ptrdiff_t(y) * pitchA, *rb = b + ptrdiff_t(y) * pitchB;
        uint8_t *ro = out + ptrdiff_t(y) * pitchOut;
        for (int x = 0; x < width; ++x)
            ro[x] = uint8_t(clampS8(int(ra[x]) - int(rb[x])));
    }
    return FB_OK;
}

int fb_plane_add_detail(const uint8_t *a, int pitchA, uint32_t typeA, const uint8_t *detail, int pitchD,
                        uint32_t typeD, uint8_t *out, int pitchOut, uint32_t typeOut, int width, int height)
{
    if (typeA != FB_SAMPLE_U8 || typeOut != FB_SAMPLE_U8 || typeD != FB_SAMPLE_S8)
        return FB_ERR_SAMPLES;
    for (int y = 0; y < height; ++y) {
        const uint8_t *ra = a + ptrdiff_t(y) * pitchA, *rd = detail + ptrdiff_t(y) * pitchD;
        uint8_t *ro = out + ptrdiff_t(y) * pitchOut;
        // The cast through int8_t restores the sign of the stored byte; without it a detail of -10
        // would be added as 246.
        for (int x = 0; x < width; ++x)
            ro[x] = clampU8(int(ra[x]) + int(int8_t(rd[x])));
    }
    return FB_OK;
}

int fb_plane_gain(const uint8_t *src, int srcPitch, uint32_t srcType, uint8_t *dst, int dstPitch, uint32_t dstType,
                  int width, int height, int gain)
{
    if (srcType != dstType)
        return FB_ERR_SAMPLES;
    // Unity gain writes nothing, so dst holds the source values afterwards only if both are the
    // same plane.
    if (gain == 256)
        return FB_OK;
    if (srcType != FB_SAMPLE_U8 && srcType != FB_SAMPLE_S8)
        return FB_ERR_SAMPLES;
    const bool isSigned = srcType == FB_SAMPLE_S8;
    for (int y = 0; y < height; ++y) {
        const uint8_t *rs = src + ptrdiff_t(y) * srcPitch;
        uint8_t *rd = dst + ptrdiff_t(y) * dstPitch;
        for (int x = 0; x < width; ++x) {
            if (isSigned) {
                // Adding 128 rounds to nearest with halves going up: at gain 384, -101 gives -151
                // and, in the unsigned branch, 101 gives 152. The product is 64-bit because a
                // large gain would overflow an int.
                const int64_t v = (int64_t(gain) * int8_t(rs[x]) + 128) >> 8;
                // The value is limited in 64 bits before it is narrowed, to one step beyond the
                // range at each end, so clampS8 still sees an out-of-range value and saturates it.
                rd[x] = uint8_t(clampS8(int(std::max<int64_t>(-129, std::min<int64_t>(128, v)))));
            } else {
                const int64_t v = (int64_t(gain) * rs[x] + 128) >> 8;
                rd[x] = clampU8(int(std::max<int64_t>(-1, std::min<int64_t>(256, v))));
            }
        }
    }
    return FB_OK;
}
