/*
 * Allocates, copies and converts pixel buffers held as fra_image or fra_mask records, and wraps
 * one kind as the other without copying. Images filled by create, clone or copy own a data block
 * and a row-pointer table. Views borrow the data pointer, so a view must not outlive its source,
 * be passed to a free function or be the target of fra_image_copy. The pool functions run tasks on
 * the calling thread.
 */
#include "fra_image.h"

#include <cstdlib>
#include <cstring>

namespace {

bool sameSize(const fra_image *a, const fra_image *b)
{
    return a && b && a->data && b->data && a->width == b->width && a->height == b->height;
}

// The cast needs data and pitch aligned to 4 bytes, which 32-bit images from fra_image_create
// have.
int32_t *row32(const fra_image *img, int y)
{
    return reinterpret_cast<int32_t *>(img->data + static_cast<int64_t>(y) * img->pitch);
}

uint8_t *row8(const fra_image *img, int y)
{
    return img->data + static_cast<int64_t>(y) * img->pitch;
}

// The table has at least one slot, so null means a failed allocation even for height 0.
uint8_t **makeRows(uint8_t *data, int height, int pitch)
{
    uint8_t **rows = static_cast<uint8_t **>(std::malloc(sizeof(uint8_t *) * (height > 0 ? height : 1)));
    if (!rows)
        return nullptr;
    for (int y = 0; y < height; ++y)
        rows[y] = data + static_cast<int64_t>(y) * pitch;
    return rows;
}

int32_t round4(int64_t n)
{
    return static_cast<int32_t>((n + 3) / 4 * 4);
}

} // namespace

extern "C" {

int32_t fra_image_pitch(int width, int height, int depth, int channels)
{
    if (width < 0 || height < 0 || depth < 0 || channels < 0)
        return -1;
    const int64_t bits = static_cast<int64_t>(width) * channels * depth;
    const int64_t bytes = bits / 8;
    // Rounds up to whole 4-byte words: five 8-bit pixels are 40 bits or 5 bytes, giving 40 / 32 *
    // 4 + 4 = 8.
    const int64_t pitch = bytes % 4 == 0 ? bytes : bits / 32 * 4 + 4;
    if (pitch > INT32_MAX || pitch * height > INT32_MAX)
        return -1;
    return static_cast<int32_t>(pitch);
}

fra_image *fra_image_create(void * /*mem*/, int width, int height, int depth, int channels)
{
    if ((depth != 8 && depth != 32) || channels < 1 || channels > 4)
        return nullptr;
    const int32_t pitch = fra_image_pitch(width, height, depth, channels);
    if (pitch < 0)
        return nullptr;
    fra_image *img = static_cast<fra_image *>(std::malloc(sizeof(fra_image)));
    if (!img)
        return nullptr;
    const int32_t size = pitch * height;
    // An empty image still gets one byte, so null data means failure. The size fits 32 bits
    // because fra_image_pitch has checked pitch * height.
    img->data = static_cast<uint8_t *>(std::calloc(size > 0 ? size : 1, 1));
    img->rows = img->data ? makeRows(img->data, height, pitch) : nullptr;
    if (!img->rows) {
        std::free(img->data);
        std::free(img);
        return nullptr;
    }
    img->width = width;
    img->height = height;
    img->pitch = pitch;
    img->size = size;
    img->channels = channels;
    img->depth = depth;
    return img;
}

void fra_image_free(void * /*mem*/, fra_image **img)
{
    if (!img || !*img)
        return;
    std::free((*img)->data);
    std::free((*img)->rows);
    std::free(*img);
    *img = nullptr;
}

fra_image *fra_image_clone(void *mem, const fra_image *src)
{
    if (!src || !src->data)
        return nullptr;
    fra_image *img = fra_image_create(mem, src->width, src->height, src->depth, src->channels);
    if (!img)
        return nullptr;
    // Same pitch rule on both sides, but a view may carry a foreign pitch: copy rows.
    const int64_t rowBytes = img->pitch < src->pitch ? img->pitch : src->pitch;
    // When a source row has pitch 5 and the clone pitch 8, 5 bytes are copied and the last 3 stay
    // 0 from calloc.
    for (int y = 0; y < src->height; ++y)
        std::memcpy(row8(img, y), row8(src, y), rowBytes);
    return img;
}

int fra_image_copy(void * /*mem*/, fra_image *dst, const fra_image *src)
{
    if (!dst || !src || !src->data || src->size < 0)
        return FRA_E_NULL;
    // The buffers of dst are freed before the pixels of src are read, so a self-copy has to stop
    // here, and dst must not share data with src.
    if (dst == src)
        return FRA_OK;
    std::free(dst->data);
    std::free(dst->rows);
    dst->data = nullptr;
    dst->rows = nullptr;
    dst->width = src->width;
    dst->height = src->height;
    dst->pitch = src->pitch;
    dst->size = src->size;
    dst->channels = src->channels;
    dst->depth = src->depth;
    // If memory runs out from here on, dst is left with the new sizes but null data and rows,
    // which fra_image_free accepts.
    uint8_t *data = static_cast<uint8_t *>(std::malloc(src->size > 0 ? src->size : 1));
    if (!data)
        return FRA_E_NOMEM;
    if (src->size > 0)
        std::memcpy(data, src->data, src->size);
    uint8_t **rows = makeRows(data, src->height, src->pitch);
    if (!rows) {
        std::free(data);
        return FRA_E_NOMEM;
    }
    dst->data = data;
    dst->rows = rows;
    return FRA_OK;
}

// Writes channel 0 of dst32 and leaves its other channels alone. A mismatch in size or depth
// returns with nothing written.
void fra_image_widen(const fra_image *src8, fra_image *dst32)
{
    if (!sameSize(src8, dst32) || src8->depth != 8 || dst32->depth != 32)
        return;
    for (int y = 0; y < src8->height; ++y) {
        const uint8_t *s = row8(src8, y);
        int32_t *d = row32(dst32, y);
        for (int x = 0; x < src8->width; ++x)
            d[static_cast<int64_t>(x) * dst32->channels] = s[static_cast<int64_t>(x) * src8->channels];
    }
}

// Pixels at or below t keep what dst32 already held, so zero it first to get a 0 / 255 mask. With
// t = 128, a value of 128 changes nothing and 129 writes 255.
void fra_image_widen_threshold(const fra_image *src8, fra_image *dst32, uint8_t t)
{
    if (!sameSize(src8, dst32) || src8->depth != 8 || dst32->depth != 32)
        return;
    for (int y = 0; y < src8->height; ++y) {
        const uint8_t *s = row8(src8, y);
        int32_t *d = row32(dst32, y);
        for (int x = 0; x < src8->width; ++x)
            if (s[static_cast<int64_t>(x) * src8->channels] > t)
                d[static_cast<int64_t>(x) * dst32->channels] = 255;
    }
}

// Keeps the low byte without clamping: 300 becomes 44, 256 becomes 0 and -1 becomes 255.
void fra_image_narrow(const fra_image *src32, fra_image *dst8)
{
    if (!sameSize(src32, dst8) || src32->depth != 32 || dst8->depth != 8)
        return;
    for (int y = 0; y < src32->height; ++y) {
        const int32_t *s = row32(src32, y);
        uint8_t *d = row8(dst8, y);
        for (int x = 0; x < src32->width; ++x)
            d[static_cast<int64_t>(x) * dst8->channels] =
                static_cast<uint8_t>(static_cast<uint32_t>(s[static_cast<int64_t>(x) * src32->channels]) & 0xFFu);
    }
}

// rows stays null, so code given a view has to reach the pixels through data and pitch. A null
// mask gives an all-zero record.
void fra_image_view_of_mask(fra_image *out, const fra_mask *m)
{
    if (!out)
        return;
    std::memset(out, 0, sizeof *out);
    if (!m)
        return;
    out->width = m->width;
    out->height = m->height;
    out->pitch = m->pitch;
    out->size = static_cast<int32_t>(static_cast<int64_t>(m->height) * m->pitch);
    out->channels = 1;
    out->depth = 8;
    out->data = m->data;
    out->rows = nullptr;
}

void fra_image_view_of_record(fra_image *out, const void *maskLayout)
{
    fra_image_view_of_mask(out, static_cast<const fra_mask *>(maskLayout));
}

// Leaves the valid_ fields as the caller set them. Depth and channels don't carry over, so the
// image should be 8-bit with one channel.
void fra_mask_view_of_image_keep(fra_mask *out, const fra_image *img)
{
    if (!out)
        return;
    if (!img) {
        out->data = nullptr;
        out->pitch = 0;
        out->width = 0;
        out->height = 0;
        return;
    }
    out->data = img->data;
    out->pitch = img->pitch;
    out->width = img->width;
    out->height = img->height;
}

void fra_mask_view_of_image(fra_mask *out, const fra_image *img)
{
    if (!out)
        return;
    fra_mask_view_of_image_keep(out, img);
    out->valid_left = 0;
    out->valid_top = 0;
    out->valid_width = 0;
    out->valid_height = 0;
}

// The pixels are uninitialised, so fill them before reading. A buffer m already had isn't freed,
// and on an error m is unchanged. A width of 5 gets a pitch of 8.
int fra_mask_create(void * /*mem*/, fra_mask *m, int width, int height)
{
    if (!m)
        return FRA_E_NULL;
    if (width < 1 || height < 1)
        return FRA_E_ARG;
    const int64_t pitch = round4(width);
    if (pitch > INT32_MAX || pitch * height > INT32_MAX)
        return FRA_E_ARG;
    uint8_t *data = static_cast<uint8_t *>(std::malloc(static_cast<size_t>(pitch * height)));
    if (!data)
        return FRA_E_NOMEM;
    m->data = data;
    m->pitch = static_cast<int32_t>(pitch);
    m->width = width;
    m->height = height;
    m->valid_left = 0;
    m->valid_top = 0;
    m->valid_width = 0;
    m->valid_height = 0;
    return FRA_OK;
}

void fra_mask_free(void * /*mem*/, fra_mask *m)
{
    if (!m)
        return;
    std::free(m->data);
    m->data = nullptr;
}

int fra_mask_copy(const fra_mask *src, fra_mask *dst)
{
    if (!src || !dst)
        return FRA_E_NULL;
    if (src->width != dst->width || src->height != dst->height)
        return FRA_E_SIZE_MISMATCH;
    // Masks on one buffer, or both without one, count as already copied, and dst keeps its own
    // valid_ fields.
    if (src == dst || src->data == dst->data)
        return FRA_OK;
    if (!src->data || !dst->data)
        return FRA_E_NULL;
    // Going row by row lets the two pitches differ and leaves the padding of dst alone.
    for (int y = 0; y < src->height; ++y)
        std::memcpy(dst->data + static_cast<int64_t>(y) * dst->pitch, src->data + static_cast<int64_t>(y) * src->pitch,
                    src->width > 0 ? src->width : 0);
    dst->valid_left = src->valid_left;
    dst->valid_top = src->valid_top;
    dst->valid_width = src->valid_width;
    dst->valid_height = src->valid_height;
    return FRA_OK;
}

// memset takes the low byte of value, so 256 fills with 0.
void fra_mask_fill(fra_mask *m, int value)
{
    if (!m || !m->data || m->width < 1)
        return;
    for (int y = 0; y < m->height; ++y)
        std::memset(m->data + static_cast<int64_t>(y) * m->pitch, value, m->width);
}

// Leaves *pool unwritten, which works because close and run ignore the handle.
int fra_pool_open(void * /*mem*/, void ** /*pool*/)
{
    return FRA_OK;
}

void fra_pool_close(void * /*pool*/) {}

int fra_pool_size(void)
{
    return 4;
}

// Tasks run one after another in index order and have finished on return. With null items, task is
// called count times with null.
void fra_pool_run(void * /*pool*/, void (*task)(void *), void **items, int count)
{
    if (!task)
        return;
    for (int i = 0; i < count; ++i)
        task(items ? items[i] : nullptr);
}

} // extern "C"
