/*
 * Builds the face-region plane from scratch for one image and its faces. buildMask checks the
 * arguments, settles the output plane, clears it and works on a private copy of the face list;
 * buildFace then crops around each face, finds its region in a scaled work image and pastes it
 * into the plane. Coordinates pass through three spaces: image pixels, work pixels (offset by the
 * crop and divided by sw) and plane pixels (divided by the width ratio f). The context supplies
 * the memory handle and owns a plane allocated here.
 */
#include "fra_context.h"
#include "fra_facelist.h"
#include "fra_faceregion.h"
#include "fra_image.h"
#include "fra_input.h"
#include "fra_owners.h"
#include "fra_records.h"
#include "fra_shapes.h"
#include "fra_workarea.h"

#include <cstring>
#include <vector>

namespace {

using fra::FaceList;
using fra::WorkImage;
using fra::WorkMask;

// The caller's plane, or one allocated into the context's holder at the scale of
// the widest face rectangle (about 70 plane pixels across).
int preparePlane(fra_context *ctx, const fra_input *img, const fra_faces *faces, fra_mask *mask)
{
    const int W = img->width;
    const int H = img->height;
    if (mask->data) {
        if (mask->width < 1 || mask->height < 1 || W / mask->width != H / mask->height ||
            mask->pitch < mask->width)
            return FRA_E_MASK_SIZE;
        return FRA_OK;
    }
    int64_t widest = 0;
    for (int i = 0; i < faces->count; ++i) {
        const int64_t w = int64_t(faces->rects[i].right) - faces->rects[i].left;
        widest = w > widest ? w : widest;
    }
    // A widest face of 140 pixels gives a ratio of 2, so a 1400 x 700 image gets a 700 x 350
    // plane; with faces up to 70 pixels the plane has the image's own size.
    const float ratio = static_cast<float>(widest) / 70.0f;
    const float s = ratio > 1.0f ? ratio : 1.0f;
    const int mw = static_cast<int>(static_cast<float>(W) / s);
    const int mh = static_cast<int>(static_cast<float>(H) / s);
    if (mw < 1 || mh < 1)
        return FRA_E_ARG;
    // The plane given out by an earlier call is freed here, so its pointer must not be used any
    // more. The caller receives a copy of the new record, while the context stays the owner.
    fra_mask_free(ctx->mem, &ctx->plane);
    std::memset(&ctx->plane, 0, sizeof ctx->plane);
    const int status = fra_mask_alloc(ctx->mem, &ctx->plane, mw, mh);
    if (status != FRA_OK) {
        fra_mask_free(ctx->mem, &ctx->plane);
        return status;
    }
    *mask = ctx->plane;
    return FRA_OK;
}

int clampInto(int64_t v, int size)
{
    if (size < 2)
        return 0;
    return int(v < 0 ? 0 : v > size - 1 ? size - 1 : v);
}

int truncOf(float v)
{
    // Casting a float outside the int range is undefined in C++; 2147483520 is the largest float
    // below 2^31, so values from there on saturate.
    return v >= 2147483520.0f ? INT32_MAX : v <= -2147483520.0f ? INT32_MIN : static_cast<int>(v);
}

// One face of the private list: its work image, its region there, and the paste of
// that region into the plane.
int buildFace(fra_context *ctx, const fra_input *image, const fra_face_list &list, int i, fra_mask *mask)
{
    void *mem = ctx->mem;
    const fra_rect &rect = list.rects[i];
    const int roll = list.rolls[i];
    const int size = fra_face_axis_size(&rect, roll);
    if (size < 1)
        return FRA_E_FACE_SIZE;
    fra_rect crop;
    fra_face_crop_rect(&rect, roll, image->width, image->height, 15, &crop);
    const float ratio = static_cast<float>(image->width) / static_cast<float>(mask->width);
    float sw = 1.0f;
    fra_work_scale(&crop, size, roll, ratio, &sw, 0);

    WorkImage work(mem);
    int status = fra_face_work_image(mem, image, sw, &crop, &work.rec);
    if (status != FRA_OK)
        return status;
    const int ww = work.rec.width;
    const int wh = work.rec.height;
    WorkMask region(mem);
    region.img = fra_image_create(mem, ww, wh, 8, 1);
    if (!region.img)
        return FRA_E_NOMEM;

    fra_face_rec rec{};
    // Image to work pixels: with the crop starting at 250 and sw of 2, a left edge of 300 becomes
    // 25. Outline points below add 0.5 before truncation, so 301 becomes 26 rather than 25.
    rec.left = clampInto(truncOf((rect.left - crop.left) / sw), ww);
    rec.top = clampInto(truncOf((rect.top - crop.top) / sw), wh);
    rec.right = clampInto(truncOf((rect.right - crop.left) / sw), ww);
    rec.bottom = clampInto(truncOf((rect.bottom - crop.top) / sw), wh);
    rec.roll = roll;
    std::vector<int32_t> points;
    if (list.outlines && list.outlines[i].points && list.outlines[i].count > 0) {
        const fra_list_outline &o = list.outlines[i];
        points.resize(size_t(o.count) * 2);
        for (int k = 0; k < o.count; ++k) {
            points[2 * k] = clampInto(truncOf((o.points[2 * k] - crop.left) / sw + 0.5f), ww);
            points[2 * k + 1] = clampInto(truncOf((o.points[2 * k + 1] - crop.top) / sw + 0.5f), wh);
        }
        rec.count = o.count;
        // rec borrows the vector's storage, so points must outlive the region build and not grow
        // after this.
        rec.points = points.data();
    }
    status = fra_face_region_build(mem, &work.rec, &rec, region.img, 0);
    if (status != FRA_OK)
        return status;

    const float f = static_cast<float>(image->width) / static_cast<float>(mask->width);
    if (f == 0.0f)
        return FRA_E_SCALE;
    // The crop in plane pixels, rounded: with f of 2, a crop edge of 251 lands at 126.
    const fra_rect area{truncOf(crop.left / f + 0.5f), truncOf(crop.top / f + 0.5f),
                        truncOf(crop.right / f + 0.5f), truncOf(crop.bottom / f + 0.5f)};
    return fra_mask_paste_max10(region.img, &area, mask);
}

int buildMask(fra_context *ctx, const fra_input *image, const fra_faces *faces, fra_mask *mask)
{
    if (!faces || !faces->rects || !ctx || !image || !mask)
        return FRA_E_NULL;
    if (faces->count == 0)
        return FRA_E_NO_FACES;
    if (!fra_build_format_accepted(image->format))
        return FRA_E_FORMAT;
    if (image->width < 1 || image->height < 1)
        return FRA_E_ARG;
    int status = fra_build_check_planes(image);
    if (status != FRA_OK)
        return status;
    status = preparePlane(ctx, image, faces, mask);
    if (status != FRA_OK)
        return status;
    // Must follow preparePlane, which may have just set mask->data, and precede the loop, since
    // all faces are pasted into this one plane.
    std::memset(mask->data, 0, size_t(mask->pitch) * size_t(mask->height));

    // buildFace reads a roll for each face, so this copy has to carry rolls even when the caller
    // gave none.
    FaceList list(ctx->mem);
    status = fra_faces_copy(ctx->mem, faces, &list.list);
    if (status != FRA_OK)
        return status;
    fra_faces_prepare(&list.list, image->width, image->height);
    for (int i = 0; i < list.list.count; ++i) {
        status = buildFace(ctx, image, list.list, i, mask);
        if (status != FRA_OK)
            return status;
    }
    return FRA_OK;
}

} // namespace

extern "C" {

int fra_build_mask(fra_context *ctx, const fra_input *image, const fra_faces *faces, fra_mask *mask)
{
    try {
        // The point vector can throw on a failed allocation, and an exception must not cross the C
        // interface.
        return buildMask(ctx, image, faces, mask);
    } catch (...) {
        return FRA_E_NOMEM;
    }
}

} // extern "C"
