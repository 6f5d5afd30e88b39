/*
 * Manages the memory of image records and of single planes cut from them, and moves bytes between
 * the two without converting pixels. planeShape is the one source of plane geometry: allocation
 * takes both pitch and rows from it, while copying takes only the rows and steps by the pitch
 * stored in each record. Cropping builds its result through fra_input_alloc, so that result is
 * released with fra_input_free. For the semi-planar formats a component travels through an
 * fra_plane: fra_plane_alloc sizes it from a rectangle, fra_plane_exchange fills it or writes it
 * back, and fra_plane_free releases it.
 */
#include "fra_input.h"

#include <cstdlib>
#include <cstring>

namespace {

int64_t round4(int64_t n)
{
    return (n + 3) / 4 * 4;
}

// Both fields are 64-bit because 3 * W exceeds 32 bits for large widths; fra_input_alloc tests the
// range before it narrows the pitch to the record's int32.
struct PlaneShape
{
    int64_t pitch;
    int64_t rows;
};

// Pitch and rows of plane i of a W x H record of the format, as allocated here.
PlaneShape planeShape(int format, int i, int64_t W, int64_t H)
{
    switch (format) {
    case FRA_FORMAT_BGR24:
    case FRA_FORMAT_YCBCR24:
        return {round4(3 * W), H};
    case FRA_FORMAT_YUYV:
        return {round4(2 * W), H};
    case FRA_FORMAT_NV21:
    case FRA_FORMAT_NV12:
        // W / 2 truncates before the doubling, so an odd last column has no chroma of its own: W =
        // 7 gives 3 pairs, 6 bytes and a pitch of 8. An odd last row is dropped the same way by H
        // / 2.
        return i == 0 ? PlaneShape{round4(W), H} : PlaneShape{round4(2 * (W / 2)), H / 2};
    case FRA_FORMAT_I420:
        return i == 0 ? PlaneShape{round4(W), H} : PlaneShape{round4(W / 2), H / 2};
    case FRA_FORMAT_NV16:
        return i == 0 ? PlaneShape{round4(W), H} : PlaneShape{round4(2 * (W / 2)), H};
    case FRA_FORMAT_I422:
        return i == 0 ? PlaneShape{round4(W), H} : PlaneShape{round4(W / 2), H};
    default:
        return {0, 0};
    }
}

// Rows of plane i of an existing record (the pitch is the record's own).
int64_t planeRows(const fra_input *rec, int i)
{
    return planeShape(rec->format, i, rec->width, rec->height).rows;
}

const uint8_t *rowOf(const fra_input *rec, int plane, int64_t y)
{
    return rec->plane[plane] + y * rec->pitch[plane];
}

uint8_t *rowOf(fra_input *rec, int plane, int64_t y)
{
    return rec->plane[plane] + y * rec->pitch[plane];
}

// A null plane counts as missing only where rows are expected. A 4:2:0 record one row high has 1 /
// 2 = 0 chroma rows, and fra_input_alloc leaves such planes null.
bool planesPresent(const fra_input *rec)
{
    const int n = fra_input_plane_count(rec->format);
    for (int i = 0; i < n; ++i)
        if (!rec->plane[i] && planeRows(rec, i) > 0 && rec->width > 0)
            return false;
    return true;
}

int64_t minOf(int64_t a, int64_t b)
{
    return a < b ? a : b;
}

} // namespace

extern "C" {

int fra_input_plane_count(int format)
{
    switch (format) {
    case FRA_FORMAT_BGR24:
    case FRA_FORMAT_YCBCR24:
    case FRA_FORMAT_YUYV:
        return 1;
    case FRA_FORMAT_NV21:
    case FRA_FORMAT_NV12:
    case FRA_FORMAT_NV16:
        return 2;
    case FRA_FORMAT_I420:
    case FRA_FORMAT_I422:
        return 3;
    default:
        return 0;
    }
}

// The old plane pointers are overwritten, not freed, so a record that still owns planes has to go
// through fra_input_free first.
int fra_input_alloc(void * /*mem*/, fra_input *rec, int format, int width, int height)
{
    if (!rec)
        return FRA_E_NULL;
    const int planes = fra_input_plane_count(format);
    if (planes == 0)
        return FRA_E_FORMAT;
    if (width < 0 || height < 0)
        return FRA_E_ARG;
    // The sizes of all planes are checked before the first write to the record, so a refused size
    // leaves it as it was.
    for (int i = 0; i < planes; ++i) {
        const PlaneShape shape = planeShape(format, i, width, height);
        // The pitch test must come first: it bounds the pitch to 32 bits, and only then is the
        // 64-bit product with the rows sure not to overflow.
        if (shape.pitch > INT32_MAX || shape.pitch * shape.rows > INT32_MAX)
            return FRA_E_ARG;
    }
    rec->format = format;
    rec->width = width;
    rec->height = height;
    // Clearing the slots before the first allocation lets fra_input_free work on a partly built
    // record: after a failure the slots not reached hold null, which free ignores.
    for (int i = 0; i < 4; ++i) {
        rec->plane[i] = nullptr;
        rec->pitch[i] = 0;
    }
    const bool cleared = planes == 1;
    for (int i = 0; i < planes; ++i) {
        const PlaneShape shape = planeShape(format, i, width, height);
        rec->pitch[i] = static_cast<int32_t>(shape.pitch);
        const int64_t bytes = shape.pitch * shape.rows;
        if (bytes <= 0)
            continue;
        void *block = cleared ? std::calloc(static_cast<size_t>(bytes), 1) : std::malloc(static_cast<size_t>(bytes));
        if (!block)
            return FRA_E_NOMEM;
        rec->plane[i] = static_cast<uint8_t *>(block);
    }
    return FRA_OK;
}

// The format decides how many slots are released, so it must not change between allocation and
// release. Size and pitches keep their values.
void fra_input_free(void * /*mem*/, fra_input *rec)
{
    if (!rec)
        return;
    const int planes = fra_input_plane_count(rec->format);
    for (int i = 0; i < planes; ++i) {
        std::free(rec->plane[i]);
        rec->plane[i] = nullptr;
    }
}

int fra_input_copy(const fra_input *src, fra_input *dst)
{
    if (!src || !dst)
        return FRA_E_NULL;
    if (src->format != dst->format)
        return FRA_E_FORMAT;
    const int planes = fra_input_plane_count(src->format);
    if (planes == 0)
        return FRA_OK;
    if (src->width != dst->width || src->height != dst->height)
        return FRA_E_ARG;
    if (!planesPresent(src) || !planesPresent(dst))
        return FRA_E_NULL;
    for (int i = 0; i < planes; ++i) {
        const int64_t rows = planeRows(src, i);
        // The smaller pitch keeps both the read and the write inside their rows. With pitches 104
        // and 128, 104 bytes are copied, padding included.
        const int64_t bytes = minOf(src->pitch[i], dst->pitch[i]);
        if (rows <= 0 || bytes <= 0 || !src->plane[i] || !dst->plane[i])
            continue;
        for (int64_t y = 0; y < rows; ++y)
            std::memcpy(rowOf(dst, i, y), rowOf(src, i, y), static_cast<size_t>(bytes));
    }
    return FRA_OK;
}

int fra_input_crop(void *mem, const fra_input *src, const fra_rect *r, fra_input *dst)
{
    if (!src || !r || !dst)
        return FRA_E_NULL;
    const int format = src->format;
    if (format != FRA_FORMAT_BGR24 && format != FRA_FORMAT_YCBCR24 && format != FRA_FORMAT_YUYV)
        return FRA_OK;
    // Right and bottom are exclusive, so they may equal the source size. Equal edges pass here and
    // give an empty record for the three-byte formats, while the YUYV branch turns them away.
    if (r->left < 0 || r->top < 0 || r->right > src->width || r->bottom > src->height || r->right < r->left ||
        r->bottom < r->top)
        return FRA_E_ARG;
    if (!planesPresent(src))
        return FRA_E_NULL;
    if (format == FRA_FORMAT_YUYV) {
        // Two pixels share one U and V, so the cut has to start and end on a pair. Left 3 and
        // right 8 give x0 = 2 and width 6; right 7 would give width 4.
        const int x0 = r->left & ~1;
        const int width = (r->right & ~1) - x0;
        const int height = r->bottom - r->top;
        if (width <= 1 || height <= 0)
            return FRA_E_ARG;
        const int status = fra_input_alloc(mem, dst, format, width, height);
        if (status != FRA_OK)
            return status;
        for (int y = 0; y < height; ++y)
            std::memcpy(rowOf(dst, 0, y), rowOf(src, 0, r->top + y) + static_cast<int64_t>(x0) * 2,
                        static_cast<size_t>(width / 2) * 4);
        return FRA_OK;
    }
    const int width = r->right - r->left;
    const int height = r->bottom - r->top;
    const int status = fra_input_alloc(mem, dst, format, width, height);
    if (status != FRA_OK)
        return status;
    // With a width of 0 the new record has no plane, so no row address may be formed even when the
    // height is positive.
    if (width > 0)
        for (int y = 0; y < height; ++y)
            std::memcpy(rowOf(dst, 0, y), rowOf(src, 0, r->top + y) + static_cast<int64_t>(r->left) * 3,
                        static_cast<size_t>(width) * 3);
    return FRA_OK;
}

int fra_plane_alloc(void * /*mem*/, fra_plane *p, const fra_rect *r)
{
    if (!p || !r)
        return FRA_E_NULL;
    // The differences are taken in 64 bits because extreme edges, such as a negative left with a
    // large right, would overflow an int.
    const int64_t width = static_cast<int64_t>(r->right) - r->left;
    const int64_t height = static_cast<int64_t>(r->bottom) - r->top;
    const int64_t pitch = round4(width);
    if (width > INT32_MAX || height > INT32_MAX || width < INT32_MIN || height < INT32_MIN ||
        (width > 0 && height > 0 && pitch * height > INT32_MAX))
        return FRA_E_ARG;
    p->width = static_cast<int32_t>(width);
    p->height = static_cast<int32_t>(height);
    p->pitch = static_cast<int32_t>(pitch);
    p->left = r->left;
    p->top = r->top;
    p->right = r->right;
    p->bottom = r->bottom;
    // An empty or inverted rectangle still succeeds, with null data, and fra_plane_exchange later
    // reports FRA_E_NULL or FRA_E_FACE_SIZE for it.
    p->data = nullptr;
    if (width > 0 && height > 0) {
        p->data = static_cast<uint8_t *>(std::malloc(static_cast<size_t>(pitch * height)));
        if (!p->data)
            return FRA_E_NOMEM;
    }
    return FRA_OK;
}

void fra_plane_free(void * /*mem*/, fra_plane *p)
{
    if (!p)
        return;
    std::free(p->data);
    p->data = nullptr;
    // The rectangle is kept, so a freed plane that was not empty no longer matches its own width
    // and fra_plane_exchange refuses it.
    p->width = 0;
    p->pitch = 0;
}

int fra_plane_exchange(fra_input *rec, fra_plane *p, int component, int toPlane)
{
    if (!rec || !p)
        return FRA_E_NULL;
    if (rec->format != FRA_FORMAT_NV21 && rec->format != FRA_FORMAT_NV12)
        return FRA_OK;
    if (component < 0 || component > 2)
        return FRA_E_ARG;
    // For components 1 and 2 the rectangle counts chroma samples, not pixels: in a record 640 wide
    // its right edge may reach 320.
    const int W = component == 0 ? rec->width : rec->width / 2;
    const int H = component == 0 ? rec->height : rec->height / 2;
    if (p->right - p->left != p->width || p->bottom - p->top != p->height || p->left < 0 || p->left >= W ||
        p->top < 0 || p->top >= H || p->right > W || p->bottom > H)
        return FRA_E_FACE_SIZE;
    const int planeIndex = component == 0 ? 0 : 1;
    if (!p->data || !rec->plane[planeIndex])
        return FRA_E_NULL;
    // Chroma bytes alternate within plane 1, so samples lie 2 bytes apart. Component 2 with left 3
    // starts at byte 3 * 2 + 1 = 7 and goes on with 9.
    const int step = component == 0 ? 1 : 2;
    const int offset = component == 2 ? 1 : 0;
    for (int y = 0; y < p->height; ++y) {
        uint8_t *rrow = rowOf(rec, planeIndex, p->top + y) + static_cast<int64_t>(p->left) * step + offset;
        uint8_t *prow = p->data + static_cast<int64_t>(y) * p->pitch;
        for (int x = 0; x < p->width; ++x) {
            if (toPlane)
                prow[x] = rrow[static_cast<int64_t>(x) * step];
            else
                rrow[static_cast<int64_t>(x) * step] = prow[x];
        }
    }
    return FRA_OK;
}

int fra_plane_resize(const fra_plane *src, fra_plane *dst)
{
    if (!src || !dst)
        return FRA_E_NULL;
    const int W = src->width;
    const int H = src->height;
    const int w = dst->width;
    const int h = dst->height;
    // The ratios are compared as whole numbers, so small differences in shape pass: 100 x 50 into
    // 30 x 16 gives 3 and 3. Any enlargement in both directions gives 0 and 0.
    if (W < 1 || H < 1 || w < 1 || h < 1 || W / w != H / h)
        return FRA_E_ARG;
    if (!src->data || !dst->data)
        return FRA_E_NULL;
    const int64_t sx = static_cast<int64_t>(W) * 256 / w;
    const int64_t sy = static_cast<int64_t>(H) * 256 / h;
    for (int y = 0; y < h; ++y) {
        // The 128 is half a step of 1/256 and rounds to the nearest sample. The clamp is needed
        // when enlarging: 4 rows into 8 give sy = 128, and y = 7 yields 1024 >> 8 = 4, one past
        // the last row.
        const int64_t ys = minOf(H - 1, (128 + y * sy) >> 8);
        const uint8_t *s = src->data + ys * src->pitch;
        uint8_t *d = dst->data + static_cast<int64_t>(y) * dst->pitch;
        for (int x = 0; x < w; ++x)
            d[x] = s[minOf(W - 1, (128 + x * sx) >> 8)];
    }
    return FRA_OK;
}

} // extern "C"
