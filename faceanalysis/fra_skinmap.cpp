/*
 * Rates each pixel of a reduced copy of an image by the skin table. The image is brought to packed
 * YUYV at full size unless it already is, shrunk to the plane's size, and looked up pixel by
 * pixel. The cached entry runs the same steps, then blends the result with the plane kept in the
 * context, or stores a copy there when none of the same geometry exists.
 */
#include "fra_skinmap.h"

#include "fra_cached.h"
#include "fra_crop.h"
#include "fra_input.h"
#include "fra_shapes.h"
#include "fra_skingrow.h"
#include "fra_workarea.h"

#include <cstring>

namespace {

// Frees its record on each return path; copying is deleted to prevent a double free.
struct Record
{
    void *mem;
    fra_input rec{};
    explicit Record(void *m) : mem(m) {}
    ~Record() { fra_input_free(mem, &rec); }
    Record(const Record &) = delete;
    Record &operator=(const Record &) = delete;
};

int skinMap(void *mem, const fra_input *image, fra_mask *plane)
{
    if (!image || !plane)
        return FRA_E_NULL;
    if (!fra_build_format_accepted(image->format))
        return FRA_E_FORMAT;
    const int W = image->width, H = image->height;
    if (W < 1 || H < 1)
        return FRA_E_ARG;
    int status = fra_build_check_planes(image);
    if (status != FRA_OK)
        return status;
    const bool given = plane->data != nullptr;
    if (given) {
        // The ratios are integer quotients, so remainders are tolerated: a 645 x 480 image fits a
        // 320 x 240 plane, both giving 2.
        if (plane->width < 1 || plane->height < 1 || plane->pitch != (plane->width + 3) / 4 * 4 ||
            W / plane->width != H / plane->height)
            return FRA_E_MASK_SIZE;
    } else {
        // Smallest divisor from 2 up that leaves at most 262144 pixels: 1920 x 1080 gives 518400
        // at 2 and 230400 at 3, so 3 is used.
        int f = 2;
        while (int64_t(W / f) * (H / f) > 262144)
            ++f;
        if (W / f < 1 || H / f < 1)
            return FRA_E_ARG;
        fra_mask m{};
        status = fra_mask_alloc(mem, &m, W / f, H / f);
        if (status != FRA_OK)
            return status;
        *plane = m;
    }
    // Releases and empties the plane if it was allocated here; a caller's own plane is not freed.
    const auto fail = [&](int code) {
        if (!given) {
            fra_mask_free(mem, plane);
            *plane = fra_mask{};
        }
        return code;
    };

    // Packed YUYV at the image size, then reduced to the plane.
    Record full(mem), small(mem);
    const fra_input *yuyv = image;
    if (image->format != FRA_FORMAT_YUYV) {
        status = fra_input_alloc(mem, &full.rec, FRA_FORMAT_YUYV, W, H);
        if (status == FRA_OK)
            status = fra_input_convert(image, &full.rec);
        if (status != FRA_OK)
            return fail(status);
        yuyv = &full.rec;
    }
    status = fra_input_alloc(mem, &small.rec, FRA_FORMAT_YUYV, plane->width, plane->height);
    if (status == FRA_OK)
        status = fra_input_resize_yuyv(yuyv, &small.rec);
    if (status != FRA_OK)
        return fail(status);
    for (int y = 0; y < plane->height; ++y) {
        const uint8_t *s = small.rec.plane[0] + size_t(y) * small.rec.pitch[0];
        uint8_t *d = plane->data + size_t(y) * plane->pitch;
        for (int x = 0; x < plane->width; ++x) {
            // Two pixels share four bytes, Y0 Cb Y1 Cr: x = 3 takes Y from s[6], Cb from s[5] and
            // Cr from s[7].
            const uint8_t *pair = s + 4 * (x / 2);
            d[x] = fra_skin_table[fra_skin_table_index(s[2 * x], pair[1], pair[3])];
        }
    }
    return FRA_OK;
}

} // namespace

extern "C" {

int fra_skin_map(void *mem, const fra_input *image, fra_mask *plane)
{
    try {
        return skinMap(mem, image, plane);
    } catch (...) {
        return FRA_E_NOMEM;
    }
}

int fra_skin_map_cached(fra_context *ctx, const fra_input *image, fra_mask *plane)
{
    if (!ctx)
        return FRA_E_NULL;
    const int status = fra_skin_map(ctx->mem, image, plane);
    if (status != FRA_OK)
        return status;
    fra_mask &prev = ctx->skinPrevious;
    // plane is known to be non-null here, as fra_skin_map has succeeded. A changed size or pitch
    // skips the blend and replaces the stored plane.
    if (prev.data && prev.width == plane->width && prev.height == plane->height && prev.pitch == plane->pitch) {
        fra_mask_blend_prev(prev.data, plane);
        return FRA_OK;
    }
    return fra_mask_clone(ctx->mem, plane, &prev);
}

} // extern "C"
