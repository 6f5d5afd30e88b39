/*
 * Works out the rectangle, reduction and pixels in which one face is analysed, and puts the
 * resulting mask back into a whole-image plane. The rectangle from fra_face_crop_rect and the size
 * from fra_face_axis_size fit the inputs of fra_work_scale; its scale and the same rectangle then
 * fit fra_face_work_image. fra_mask_paste_max10 goes the other way, from work pixels to plane
 * pixels. Rectangle edges are computed in 64 bits and narrowed at the end, so extreme coordinates
 * do not overflow. No state is kept between calls.
 */
#include "fra_workarea.h"

#include "fra_crop.h"
#include "fra_math.h"

namespace {

constexpr float kPi = 3.14159265358979f;

int64_t minOf(int64_t a, int64_t b)
{
    return a < b ? a : b;
}

int64_t maxOf(int64_t a, int64_t b)
{
    return a > b ? a : b;
}

// trunc(v), kept well inside 32 bits.
int64_t truncBounded(float v)
{
    // Both tests are negated so that a NaN fails the first one and comes out as -1000000000;
    // casting it would be undefined.
    if (!(v > -1.0e9f))
        return -1000000000;
    if (!(v < 1.0e9f))
        return 1000000000;
    return static_cast<int64_t>(v);
}

bool nearAxis(int roll, int tolerance)
{
    // The axis at 360 closes the circle: a roll of 350 with tolerance 20 is 10 away from it and
    // counts as near. The comparison is strict, so with tolerance 0 not even a roll of exactly 90
    // is near.
    for (int axis = 0; axis <= 360; axis += 90) {
        const int d = roll > axis ? roll - axis : axis - roll;
        if (d < tolerance)
            return true;
    }
    return false;
}

} // namespace

extern "C" {

int fra_face_axis_size(const fra_rect *face, int roll)
{
    if (!face)
        return 0;
    const bool side = (roll >= 46 && roll <= 134) || (roll >= 226 && roll <= 314);
    const int64_t n = side ? int64_t(face->bottom) - face->top : int64_t(face->right) - face->left;
    return int(n > INT32_MAX ? INT32_MAX : n < INT32_MIN ? INT32_MIN : n);
}

int fra_face_crop_rect(const fra_rect *face, int roll, int W, int H, int tolerance, fra_rect *out)
{
    if (!face || !out)
        return FRA_E_NULL;
    const int64_t w = int64_t(face->right) - face->left;
    const int64_t h = int64_t(face->bottom) - face->top;
    const float fw = static_cast<float>(w);
    const float fh = static_cast<float>(h);
    int64_t left = face->left;
    int64_t top = face->top;
    int64_t right = face->right;
    int64_t bottom = face->bottom;
    if (nearAxis(roll, tolerance)) {
        // A face from 100 to 200 in both directions at roll 0 becomes 75 to 225 across and 40 to
        // 300 down in a large enough image; at roll 180 the long extension is at the top instead.
        if (roll < 46 || roll > 314 || (roll >= 135 && roll <= 225)) {
            left = maxOf(0, left - truncBounded(0.25f * fw));
            right = minOf(W - 1, right + truncBounded(0.25f * fw));
            if (roll >= 135 && roll <= 225) {
                top = maxOf(0, top - h);
                bottom = minOf(H - 1, bottom + truncBounded(0.6f * fh));
            } else {
                top = maxOf(0, top - truncBounded(0.6f * fh));
                bottom = minOf(H - 1, bottom + h);
            }
        } else {
            top = maxOf(0, top - truncBounded(0.25f * fh));
            bottom = minOf(H - 1, bottom + truncBounded(0.25f * fh));
            if (roll >= 46 && roll <= 134) {
                left = maxOf(0, left - truncBounded(0.6f * fw));
                right = minOf(W - 1, right + w);
            } else {
                left = maxOf(0, left - w);
                right = minOf(W - 1, right + truncBounded(0.6f * fw));
            }
        }
    } else {
        const float theta = static_cast<float>(roll) * kPi / 180.0f;
        const float s = fra_sin(theta);
        const float c = fra_cos(theta);
        float r;
        // A roll exactly on an axis gets here when the tolerance is 0 or less.
        if (roll == 0 || roll == 180) {
            r = fh;
        } else if (roll == 90 || roll == 270) {
            r = fw;
        } else {
            // A face of height 0 has its diagonal on the horizontal axis.
            const float theta0 = h == 0 ? kPi / 2.0f : fra_atan(fw / fh);
            // The line through the rectangle's centre at this roll leaves by the left and right
            // edges when it leans further from the vertical than the diagonal (theta0), and its
            // length inside is then width / |sin|. Otherwise it leaves by top and bottom and
            // measures height / |cos|.
            const bool across = (theta0 < theta && theta < kPi - theta0) ||
                                (kPi + theta0 < theta && theta < 2.0f * kPi - theta0);
            const float as = s < 0.0f ? -s : s;
            const float ac = c < 0.0f ? -c : c;
            r = across ? fw / as : fh / ac;
        }
        // For a face of positive size a and a2 have opposite signs, as have b and b2, so the
        // minimum moves left or top outwards and the maximum right or bottom. A 100 x 100 face at
        // roll 30 has r about 115.5, a = 57 and a2 = -19: left moves by -19, right by 57.
        const int64_t a = truncBounded(r * s);
        const int64_t b = truncBounded(r * c);
        const int64_t a2 = truncBounded(-r * s / 3.0f);
        const int64_t b2 = truncBounded(-r * c / 3.0f);
        left = maxOf(0, left + minOf(a, a2));
        right = minOf(W - 1, right + maxOf(a, a2));
        top = maxOf(0, top + minOf(b, b2));
        bottom = minOf(H - 1, bottom + maxOf(b, b2));
    }
    // face has been read in full by now, so out may be the same rectangle.
    const auto narrow = [](int64_t v) {
        return int32_t(v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : v);
    };
    *out = fra_rect{narrow(left), narrow(top), narrow(right), narrow(bottom)};
    return FRA_OK;
}

int fra_work_scale(const fra_rect *crop, int faceSize, int roll, float ratio, float *scale, int blend)
{
    if (!crop || !scale)
        return FRA_E_NULL;
    const float n = static_cast<float>(faceSize);
    const int coarse = faceSize / 300 > 1 ? faceSize / 300 : 1;
    // blend moves d from faceSize / 65 at 0 to coarse at 100. A faceSize of 650 with blend 50 has
    // coarse 2 and gives (50 * 10 + 2 * 50) / 100 = 6.
    const float d =
        (static_cast<float>(100 - blend) * (n / 65.0f) + static_cast<float>(coarse * blend)) / 100.0f;
    int w = int(minOf(maxOf(int64_t(crop->right) - crop->left, INT32_MIN), INT32_MAX));
    int h = int(minOf(maxOf(int64_t(crop->bottom) - crop->top, INT32_MIN), INT32_MAX));
    if (roll >= 20 && roll <= 340)
        fra_rotated_size(w, h, roll, &w, &h);
    const float area = static_cast<float>(w) * static_cast<float>(h);
    // Dividing both sides by root would bring the area to 20,000 pixels; an empty rectangle gives
    // 0 and leaves the choice to d and ratio.
    const float root = area > 0.0f ? fra_sqrtf(area / 20000.0f) : 0.0f;
    const float g = root > d ? root : d;
    const float x = ratio > g ? ratio : g;
    const float limit = n / 45.0f;
    // The limit comes after the maxima and so overrides ratio too. The floor of 1 comes last: a
    // faceSize below 45 has a limit under 1 and still gets scale 1.
    const float v = x < limit ? x : limit;
    *scale = v > 1.0f ? v : 1.0f;
    return FRA_OK;
}

int fra_face_work_image(void *mem, const fra_input *image, float scale, const fra_rect *crop, fra_input *work)
{
    if (!image || !crop || !work)
        return FRA_E_NULL;
    if (!(scale > 0.0f))
        return FRA_E_ARG;
    switch (image->format) {
    case FRA_FORMAT_YUYV:
    case FRA_FORMAT_BGR24:
        return fra_input_crop_scale(mem, image, scale, crop, work);
    case FRA_FORMAT_NV21:
    case FRA_FORMAT_NV12:
    case FRA_FORMAT_I420:
    case FRA_FORMAT_NV16:
    case FRA_FORMAT_I422:
        break;
    default:
        // An unsupported format counts as success, so the return code alone does not show that
        // work was filled.
        return FRA_OK;
    }
    // part starts zeroed because the release below runs even when the crop failed. Later steps run
    // only while status is FRA_OK, so the first failure is the code returned.
    fra_input part{};
    int status = fra_input_crop_scale(mem, image, scale, crop, &part);
    if (status == FRA_OK)
        status = fra_input_alloc(mem, work, FRA_FORMAT_YUYV, part.width, part.height);
    if (status == FRA_OK)
        status = fra_input_convert(&part, work);
    fra_input_free(mem, &part);
    return status;
}

int fra_mask_paste_max10(const fra_image *work8, const fra_rect *area, fra_mask *dst)
{
    if (!work8 || !area || !dst || !dst->data || (!work8->data && work8->width > 0 && work8->height > 0))
        return FRA_E_NULL;
    const int64_t L = area->left;
    const int64_t T = area->top;
    const int64_t R = area->right;
    const int64_t B = area->bottom;
    const int ww = work8->width;
    const int wh = work8->height;
    if (R <= L || ww < 1 || wh < 1 || dst->width < 1 || dst->height < 1)
        return FRA_OK;
    // Single precision: an integer (R - L) / ww is 0 for any face narrower in the
    // plane than its work image.
    const float span = static_cast<float>(R - L) / static_cast<float>(ww);
    // An area 50 columns wide over a 100-column work mask gives span 0.5 and q 2048, so plane
    // columns 0, 1, 2 of the run read work columns 0, 2, 4. An area of 200 columns gives q 512,
    // and they read 0, 1, 1.
    const float qf = 1024.0f / span;
    const int64_t q = qf >= 1.0e12f ? int64_t(1) << 40 : static_cast<int64_t>(qf);
    const int64_t x0 = L < 0 ? 0 : L > dst->width - 1 ? dst->width - 1 : L;
    const int64_t x1 = minOf(R, dst->width);
    const int64_t y0 = T < 0 ? 0 : T > dst->height - 1 ? dst->height - 1 : T;
    const int64_t y1 = minOf(B, dst->height);
    for (int64_t y = y0, j = 0; y < y1; ++y, ++j) {
        // The row step comes from the width ratio, so the work rows can run out before the area
        // does; the break keeps the read inside the mask.
        const int64_t wy = (512 + j * q) >> 10;
        if (wy >= wh)
            break;
        const uint8_t *src = work8->data + wy * work8->pitch;
        uint8_t *out = dst->data + y * dst->pitch;
        for (int64_t x = x0, k = 0; x < x1; ++x, ++k) {
            const int64_t wx = (512 + k * q) >> 10;
            if (wx >= ww)
                break;
            // Taking the maximum makes the result of overlapping faces independent of the order in
            // which they are pasted.
            if (src[wx] > out[x])
                out[x] = src[wx];
        }
    }
    return FRA_OK;
}

int fra_build_format_accepted(int format)
{
    switch (format) {
    case FRA_FORMAT_YUYV:
    case FRA_FORMAT_NV21:
    case FRA_FORMAT_NV12:
    case FRA_FORMAT_I420:
    case FRA_FORMAT_NV16:
    case FRA_FORMAT_I422:
        return 1;
    default:
        return 0;
    }
}

// Planes and pitches of an accepted format: every plane that holds samples is
// present, and each pitch covers its row (YUYV rows hold whole pairs).
int fra_build_check_planes(const fra_input *img)
{
    // img must be non-null and its format one that fra_build_format_accepted takes; neither is
    // tested here.
    const int64_t W = img->width;
    const int planes = fra_input_plane_count(img->format);
    const bool halfHeight =
        img->format == FRA_FORMAT_NV21 || img->format == FRA_FORMAT_NV12 || img->format == FRA_FORMAT_I420;
    // An image of width 1, or a half-height format of height 1, has no chroma samples; its chroma
    // planes may be null and their pitch is not checked.
    const bool chroma = W / 2 > 0 && (halfHeight ? img->height / 2 : img->height) > 0;
    for (int i = 0; i < planes; ++i)
        if (!img->plane[i] && (i == 0 || chroma))
            return FRA_E_NULL;
    // A row of 5 pixels holds 3 pairs and needs 12 bytes.
    if (img->format == FRA_FORMAT_YUYV)
        return img->pitch[0] < 4 * ((W + 1) / 2) ? FRA_E_ARG : FRA_OK;
    if (img->pitch[0] < W)
        return FRA_E_ARG;
    if (!chroma)
        return FRA_OK;
    // For width 5 a chroma row takes 2 bytes in the planar formats and 4 where Cb and Cr are
    // interleaved.
    const bool planar = img->format == FRA_FORMAT_I420 || img->format == FRA_FORMAT_I422;
    // Both chroma planes of the planar formats are addressed with the Cb pitch.
    return img->pitch[1] < (planar ? W / 2 : 2 * (W / 2)) ? FRA_E_ARG : FRA_OK;
}

} // extern "C"
