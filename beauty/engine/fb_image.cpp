/*
 * Sizes, allocates, addresses and copies the pixel blocks of image records. fb_image_alloc takes
 * the block size from blockSize, and fb_image_bind_planes later finds the planes inside that
 * block, so the two must agree on every pitch and row count. Copying and pixel reads bind local
 * copies of the record, while fb_image_offset binds the caller's own. Binding a three-plane record
 * overwrites the allocation pointer, so the owner must keep an unbound record for fb_image_free.
 */
#include "fb_image.h"

#include "fb_formats.h"

#include <cassert>
#include <cstdlib>
#include <cstring>

void *fb_mem_alloc(void *mem, int size)
{
    if (size < 0)
        return nullptr;
    // A size of 0 asks for one byte, so a null result means failure and not an empty block.
    const size_t bytes = size_t(size) ? size_t(size) : 1;
    if (mem) {
        const fb_allocator *a = static_cast<const fb_allocator *>(mem);
        return a->alloc(a->user, bytes);
    }
    return std::malloc(bytes);
}

void *fb_mem_calloc(void *mem, int size)
{
    if (size < 0)
        return nullptr;
    const size_t bytes = size_t(size) ? size_t(size) : 1;
    if (mem) {
        // fb_allocator has no zeroing call, so its block is cleared here; the C heap path leaves
        // that to calloc.
        void *p = fb_mem_alloc(mem, size);
        if (p)
            std::memset(p, 0, bytes);
        return p;
    }
    return std::calloc(bytes, 1);
}

void fb_mem_free(void *mem, void *ptr)
{
    // The handle must be the one the block was allocated with. A null pointer never reaches
    // release; it goes to std::free, which ignores it.
    if (mem && ptr) {
        const fb_allocator *a = static_cast<const fb_allocator *>(mem);
        a->release(a->user, ptr);
        return;
    }
    std::free(ptr);
}

void fb_mem_copy(void *dst, const void *src, int n)
{
    // memmove, so the two ranges may overlap.
    if (n > 0 && dst != src)
        std::memmove(dst, src, size_t(n));
}

void fb_mem_set(void *buf, int value, int n)
{
    if (n > 0)
        std::memset(buf, value, size_t(n));
}

// Pitches are in bytes, and the padding between rows is left untouched. Rows go through memcpy, so
// apart from the dst == src case source and destination must not overlap.
void fb_copy_rows(uint8_t *dst, int dstPitch, const uint8_t *src, int srcPitch, int rowBytes, int rows)
{
    if (dst == src || rows <= 0 || rowBytes <= 0)
        return;
    for (int y = 0; y < rows; ++y)
        std::memcpy(dst + ptrdiff_t(y) * dstPitch, src + ptrdiff_t(y) * srcPitch, size_t(rowBytes));
}

namespace {

bool isPacked422(uint32_t format)
{
    if (fb_format_is_planar(format))
        return false;
    const uint32_t family = fb_format_family(format);
    return family >= 0x20000000u && family <= 0x24000000u;
}

// Bytes of the pixel block and the pitch of a format; false for a layout without a rule.
bool blockSize(uint32_t format, int w, int h, int64_t *size, int *pitch)
{
    const int b = fb_sample_bytes(format);
    // Packed 4:2:2 holds two samples per pixel: a width of 5 needs 10, rounded up to a pitch of
    // 12.
    if (isPacked422(format)) {
        *pitch = fb_align4(2 * w);
        *size = int64_t(*pitch) * h * b;
        return true;
    }
    if (!fb_format_is_planar(format))
        return false;
    *pitch = fb_align4(w);
    // The planar pitch counts samples, and the sample size b enters only in the byte total. The
    // total is 64-bit so that fb_image_alloc can compare it with the int limit.
    const int64_t luma = int64_t(fb_align4(w)) * h;
    if (fb_format_components(format) == 1) {
        *size = luma * b;
        return true;
    }
    const int further = fb_format_components(format) - 1;
    switch (fb_format_family(format)) {
    case FB_FAMILY_444:
        *size = (luma + further * int64_t(fb_align4(w)) * h) * b;
        return true;
    case FB_FAMILY_422:
        *size = (luma + further * int64_t(fb_align4(w / 2)) * h) * b;
        return true;
    case FB_FAMILY_SEMI_422:
        // One plane of pairs at full height, addressed with the luma pitch.
        *size = (luma + int64_t(fb_align4(w)) * h) * b;
        return true;
    // For 6 × 4 one-byte samples in three planes: luma 8 × 4 = 32, each chroma plane 4 × 2 = 8,
    // together 48. An odd height rounds the chroma rows down.
    case FB_FAMILY_420:
        *size = (luma + further * int64_t(fb_align4(w / 2)) * (h / 2)) * b;
        return true;
    case FB_FAMILY_NV12:
    case FB_FAMILY_NV21:
        *size = (luma + int64_t(fb_align4(w)) * (h / 2)) * b;
        return true;
    default:
        return false;
    }
}

bool isSemiPlanar(uint32_t family)
{
    return family == FB_FAMILY_SEMI_422 || family == FB_FAMILY_NV12 || family == FB_FAMILY_NV21;
}

} // namespace

int fb_image_alloc(void *mem, fb_image *image, uint32_t format, int width, int height)
{
    if (!image)
        return FB_ERR_NULL;
    int64_t size = 0;
    int pitch = 0;
    // An unknown layout returns before the record is touched; the later failures leave the new
    // size and format with null data.
    if (!blockSize(format, width, height, &size, &pitch))
        return FB_ERR_FORMAT;
    image->width = width;
    image->height = height;
    image->format = format;
    image->pitch[0] = pitch;
    image->data = nullptr;
    // fb_mem_alloc takes an int, so a larger total is refused before the cast could cut it short.
    if (width < 0 || height < 0 || size > INT32_MAX)
        return FB_ERR_MEMORY;
    image->data = static_cast<uint8_t *>(fb_mem_alloc(mem, int(size)));
    return image->data ? FB_OK : FB_ERR_MEMORY;
}

void fb_image_free(void *mem, fb_image *image)
{
    if (!image || !image->data)
        return;
    fb_mem_free(mem, image->data);
    // Cleared so that a second call finds nothing to free.
    image->data = nullptr;
}

int fb_image_bind_planes(fb_image *image)
{
    if (!image)
        return FB_ERR_NULL;
    const uint32_t format = image->format;
    // A set plane[0] marks a bound record. Binding twice would read data after pitch_hi has
    // replaced it, and would undo the shift made by fb_image_offset.
    if (!fb_format_is_planar(format) || image->plane[0])
        return FB_OK;
    // Read before the pitch_hi writes below, which share storage with data.
    uint8_t *base = image->data;
    const int b = fb_sample_bytes(format);
    const int w = image->width, h = image->height;
    const uint32_t family = fb_format_family(format);
    if (fb_format_components(format) == 1) {
        image->plane[0] = base;
        return FB_OK;
    }
    // Two planes need only pitch[0] and pitch[1], so data survives binding here.
    if (isSemiPlanar(family)) {
        image->plane[0] = base;
        image->pitch[1] = image->pitch[0];
        image->plane[1] = base + ptrdiff_t(b) * h * image->pitch[0];
        return FB_OK;
    }
    int chromaPitch = 0;
    int chromaRows = h;
    switch (family) {
    case FB_FAMILY_444:
        chromaPitch = fb_align4(w);
        break;
    case FB_FAMILY_422:
        chromaPitch = fb_align4(w / 2);
        break;
    case FB_FAMILY_420:
        chromaPitch = fb_align4(w / 2);
        chromaRows = h / 2;
        break;
    default:
        return FB_ERR_FORMAT;
    }
    // Three-plane pitches are derived again from the width; whatever pitch[0] held is replaced.
    image->pitch[0] = fb_align4(w);
    image->pitch[1] = chromaPitch;
    image->plane[0] = base;
    image->plane[1] = base + ptrdiff_t(b) * h * fb_align4(w);
    // Continuing the 6 × 4 example of blockSize: plane 1 starts at byte 32 and plane 2 at 32 + 2 ×
    // 4 = 40.
    image->plane[2] = image->plane[1] + ptrdiff_t(b) * chromaRows * chromaPitch;
    // The allocation base gives way to the pitches of planes 2 and 3.
    image->pitch_hi[0] = chromaPitch;
    image->pitch_hi[1] = 0;
    return FB_OK;
}

int fb_image_copy(const fb_image *src, fb_image *dst)
{
    if (!src || !dst)
        return FB_ERR_NULL;
    if (src == dst)
        return FB_OK;
    if (src->format != dst->format)
        return FB_ERR_FORMAT;
    if (src->width != dst->width || src->height != dst->height)
        return FB_ERR_SIZE;
    // Local copies are bound instead of the arguments, so the caller's records keep their
    // allocation pointers.
    fb_image s = *src, d = *dst;
    const uint32_t format = s.format;
    const int b = fb_sample_bytes(format);
    const int w = s.width, h = s.height;
    if (!fb_format_is_planar(format)) {
        if (!isPacked422(format))
            return FB_ERR_FORMAT;
        fb_copy_rows(d.data, d.pitch[0], s.data, s.pitch[0], 2 * w * b, h);
        return FB_OK;
    }
    int status = fb_image_bind_planes(&s);
    if (status == FB_OK)
        status = fb_image_bind_planes(&d);
    if (status != FB_OK)
        return status;
    const uint32_t family = fb_format_family(format);
    const int comps = fb_format_components(format);
    // Cb and Cr share one plane in the semi-planar families, so the component count would be one
    // too many.
    const int planes = isSemiPlanar(family) ? 2 : comps;
    // Semi-planar chroma keeps cw = w, because w / 2 pairs of two samples fill a full-width row.
    int cw = w, ch = h;
    switch (family) {
    case FB_FAMILY_422:
        cw = w / 2;
        break;
    case FB_FAMILY_420:
        cw = w / 2;
        ch = h / 2;
        break;
    case FB_FAMILY_NV12:
    case FB_FAMILY_NV21:
        ch = h / 2;
        break;
    default:
        break;
    }
    // The third pitch means something only for three-plane records; in a semi-planar one it is
    // part of the data pointer, and the loop below stops before using it.
    const int srcPitches[3] = {s.pitch[0], s.pitch[1], s.pitch_hi[0]};
    const int dstPitches[3] = {d.pitch[0], d.pitch[1], d.pitch_hi[0]};
    fb_copy_rows(d.plane[0], dstPitches[0] * b, s.plane[0], srcPitches[0] * b, w * b, h);
    for (int p = 1; p < planes && p < 3; ++p)
        fb_copy_rows(d.plane[p], dstPitches[p] * b, s.plane[p], srcPitches[p] * b, cw * b, ch);
    return FB_OK;
}

int fb_image_offset(fb_image *image, int x, int y)
{
    if (!image)
        return FB_ERR_NULL;
    const uint32_t format = image->format;
    const ptrdiff_t b = fb_sample_bytes(format);
    // Both pointers move when set, because fb_image_get_pixel reads grey through data while the
    // plane copies use plane[0].
    if (fb_format_components(format) == 1) {
        const ptrdiff_t step = x + ptrdiff_t(y) * image->pitch[0];
        if (image->data)
            image->data += step;
        if (image->plane[0])
            image->plane[0] += step;
        return FB_OK;
    }
    if (!fb_format_is_planar(format)) {
        image->data += b * (2 * ptrdiff_t(x) + ptrdiff_t(y) * image->pitch[0]);
        return FB_OK;
    }
    // Does nothing on a record that is already bound, so repeated offsets add up.
    const int status = fb_image_bind_planes(image);
    if (status != FB_OK)
        return status;
    const uint32_t family = fb_format_family(format);
    // Chroma positions round down: in 4:2:0, (5, 3) moves luma by (5, 3) and chroma by (2, 1).
    // Semi-planar rows keep cx = x, so x must be even for the view to start on the first sample of
    // a pair.
    int cx = x, cy = y;
    switch (family) {
    case FB_FAMILY_422:
        cx = x / 2;
        break;
    case FB_FAMILY_420:
        cx = x / 2;
        cy = y / 2;
        break;
    case FB_FAMILY_NV12:
    case FB_FAMILY_NV21:
        cy = y / 2;
        break;
    default:
        break;
    }
    image->plane[0] += b * (x + ptrdiff_t(y) * image->pitch[0]);
    image->plane[1] += b * (cx + ptrdiff_t(cy) * image->pitch[1]);
    if (!isSemiPlanar(family))
        image->plane[2] += b * (cx + ptrdiff_t(cy) * image->pitch_hi[0]);
    return FB_OK;
}

uint32_t fb_image_get_pixel(const fb_image *image, int x, int y)
{
    if (!image)
        return 0;
    assert(x >= 0 && y >= 0 && x < image->width && y < image->height);
    const uint32_t format = image->format;
    auto pack = [](uint32_t yv, uint32_t cb, uint32_t cr) { return yv << 16 | cb << 8 | cr; };
    if (fb_format_components(format) == 1 && fb_format_is_planar(format))
        return uint32_t(image->data[ptrdiff_t(y) * image->pitch[0] + x]) << 16;
    if (!fb_format_is_planar(format)) {
        const uint8_t *p = image->data + ptrdiff_t(y) * image->pitch[0];
        // Two pixels share a four-byte group. For x = 5, g = 8 and odd = 1, so YUYV takes luma
        // from byte 10 and chroma from bytes 9 and 11, and YVYU_REV takes luma from byte 8 and
        // chroma from 11 and 9.
        const int g = 4 * (x / 2), odd = x % 2;
        switch (format) {
        case FB_FMT_YUYV:
            return pack(p[2 * x], p[g + 1], p[g + 3]);
        case FB_FMT_UYVY:
            return pack(p[2 * x + 1], p[g], p[g + 2]);
        case FB_FMT_YYUV:
            return pack(p[g + odd], p[g + 2], p[g + 3]);
        case FB_FMT_YVYU_REV:
            return pack(p[g + 2 - 2 * odd], p[g + 3], p[g + 1]);
        default:
            return 0;
        }
    }
    fb_image v = *image;
    if (fb_image_bind_planes(&v) != FB_OK)
        return 0;
    const uint8_t *luma = v.plane[0] + ptrdiff_t(y) * v.pitch[0];
    switch (fb_format_family(format)) {
    case FB_FAMILY_444:
        return pack(luma[x], v.plane[1][ptrdiff_t(y) * v.pitch[1] + x], v.plane[2][ptrdiff_t(y) * v.pitch_hi[0] + x]);
    case FB_FAMILY_422:
        return pack(luma[x], v.plane[1][ptrdiff_t(y) * v.pitch[1] + x / 2],
                    v.plane[2][ptrdiff_t(y) * v.pitch_hi[0] + x / 2]);
    case FB_FAMILY_420:
        return pack(luma[x], v.plane[1][ptrdiff_t(y / 2) * v.pitch[1] + x / 2],
                    v.plane[2][ptrdiff_t(y / 2) * v.pitch_hi[0] + x / 2]);
    case FB_FAMILY_SEMI_422:
    case FB_FAMILY_NV12:
    case FB_FAMILY_NV21: {
        const int row = fb_format_family(format) == FB_FAMILY_SEMI_422 ? y : y / 2;
        // Rounds x down to its pair: x = 4 and x = 5 both read bytes 4 and 5.
        const uint8_t *pair = v.plane[1] + ptrdiff_t(row) * v.pitch[1] + 2 * (x / 2);
        if (fb_format_family(format) == FB_FAMILY_NV21)
            return pack(luma[x], pair[1], pair[0]);
        return pack(luma[x], pair[0], pair[1]);
    }
    default:
        return 0;
    }
}

void fb_image_wrap(fb_image *dst, const fb_image_desc *src)
{
    if (!dst || !src)
        return;
    // Both structs have the same layout, so one copy carries everything over. The code lands in
    // format and must be replaced afterwards; the pixels stay shared with the source.
    std::memcpy(dst, src, sizeof(fb_image));
    dst->format = fb_format_word(int(src->code));
}
