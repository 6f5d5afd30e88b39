/*
 * Crops and scales image records in one step, converts records between pixel formats, and offers
 * small memory and plane-copy helpers. Crop-scaling picks its method by format: YUV sources are
 * point-sampled straight from the rectangle in fixed point, while 3-byte images are resized whole
 * into a temporary record and then cut. Conversion writes into a record the caller has already set
 * up, whereas crop-scaling and subsampling have the destination allocated on the way. Both
 * crop-scaling and conversion answer an unsupported format with FRA_OK and an untouched
 * destination, so success alone does not prove that anything was written.
 */
#include "fra_crop.h"

#include <cstdlib>
#include <cstring>

namespace {

// Takes 64-bit values so that sums of rectangle edges and scaled offsets can be formed without
// wrapping and are cut to range only here.
int clampInt(int64_t v, int64_t lo, int64_t hi)
{
    return static_cast<int>(v < lo ? lo : v > hi ? hi : v);
}

// Plane and pitch index are separate because the third plane of planar chroma is walked with the
// pitch of plane 1.
uint8_t *rowOf(const fra_input *rec, int plane, int64_t y, int pitchPlane)
{
    return rec->plane[plane] + y * rec->pitch[pitchPlane];
}

// A side of extent / factor, truncated; -1 when it is not a usable size.
int scaledSide(int64_t extent, float factor)
{
    const float v = static_cast<float>(extent) / factor;
    // The negated comparison also turns away NaN. The upper limit is the largest float below 2^31,
    // so the cast that follows is always defined. An extent of 640 with factor 3 gives 213.
    if (!(v >= 1.0f) || v >= 2147483520.0f)
        return -1;
    return static_cast<int>(v);
}

bool isPlanarChroma(int format)
{
    return format == FRA_FORMAT_I420 || format == FRA_FORMAT_I422;
}

bool isHalfHeight(int format)
{
    return format == FRA_FORMAT_NV21 || format == FRA_FORMAT_NV12 || format == FRA_FORMAT_I420;
}

// Every plane that holds samples is present.
bool planesPresent(const fra_input *rec)
{
    const int n = fra_input_plane_count(rec->format);
    if (n == 0 || !rec->plane[0])
        return false;
    // An image one pixel wide, or one row high with half-height chroma, has no chroma samples, so
    // its chroma planes may be null.
    const bool chroma = rec->width / 2 > 0 && (isHalfHeight(rec->format) ? rec->height / 2 : rec->height) > 0;
    for (int i = 1; i < n; ++i)
        if (chroma && !rec->plane[i])
            return false;
    return true;
}

int cropScaleYuyv(void *mem, const fra_input *src, float f, const fra_rect *r, fra_input *dst)
{
    const int W = src->width;
    const int H = src->height;
    if (W < 1 || H < 1)
        return FRA_E_ARG;
    // The origin is clamped to an existing pixel, while the far edges below are exclusive and may
    // equal the image size. A rectangle wholly outside ends up with a side under one pixel at
    // factor 1 and is refused.
    const int L = clampInt(r->left, 0, W - 1);
    const int T = clampInt(r->top, 0, H - 1);
    const int64_t right = r->right < W ? r->right : W;
    const int64_t bottom = r->bottom < H ? r->bottom : H;
    const int ow = scaledSide((right < 0 ? 0 : right) - L, f);
    const int oh = scaledSide((bottom < 0 ? 0 : bottom) - T, f);
    if (ow < 1 || oh < 1)
        return FRA_E_ARG;
    const int status = fra_input_alloc(mem, dst, FRA_FORMAT_YUYV, ow, oh);
    if (status != FRA_OK)
        return status;
    // The 16.16 step is measured to the last valid pixel, not to the exclusive edge, which keeps
    // samples inside the row. For a full 640-pixel width at factor 2, ow is 320, the step is
    // 130867, and output column 319 reads source column 637.
    const int64_t sx = (int64_t(clampInt(r->right, 0, W - 1)) - L) * 65536 / ow;
    const int64_t sy = (int64_t(clampInt(r->bottom, 0, H - 1)) - T) * 65536 / oh;
    // Columns start at a pair boundary, so a left edge of 7 begins at column 6.
    const int64_t base = 2 * (L / 2);
    for (int j = 0; j < oh; ++j) {
        const uint8_t *s = rowOf(src, 0, T + ((j * sy) >> 16), 0);
        uint8_t *d = rowOf(dst, 0, j, 0);
        for (int i = 0; i < ow / 2; ++i) {
            const int64_t x0 = base + ((2 * i * sx) >> 16);
            const int64_t x1 = base + (((2 * i + 1) * sx) >> 16);
            // Both output pixels share the chroma of the source pair that holds the second one.
            // With x0 = 3 and x1 = 4, U and V come from pair 2, although the first luma comes from
            // pair 1.
            const uint8_t *pair = s + 4 * (x1 / 2);
            d[4 * i] = s[2 * x0];
            d[4 * i + 1] = pair[1];
            d[4 * i + 2] = s[2 * x1];
            d[4 * i + 3] = pair[3];
        }
    }
    return FRA_OK;
}

int cropScaleYuv(void *mem, const fra_input *src, float f, const fra_rect *r, fra_input *dst)
{
    const int format = src->format;
    const int W = src->width;
    const int H = src->height;
    if (W < 1 || H < 1)
        return FRA_E_ARG;
    // Unlike the YUYV path, the rectangle is not clamped, so the output keeps its full size and
    // outside positions repeat the edge sample. With left = -10 and factor 1, the first ten
    // columns all copy source column 0.
    const int ow = scaledSide(int64_t(r->right) - r->left, f);
    const int oh = scaledSide(int64_t(r->bottom) - r->top, f);
    if (ow < 1 || oh < 1)
        return FRA_E_ARG;
    const float af = 256.0f * f;
    if (af >= 2147483520.0f)
        return FRA_E_ARG;
    // The factor becomes a step with 8 fraction bits, and the 128 added to each position below
    // rounds to nearest. Factor 1.5 gives a = 384, so output columns 0, 1, 2, 3 read offsets 0, 2,
    // 3, 5.
    const int64_t a = static_cast<int64_t>(af);
    const int status = fra_input_alloc(mem, dst, format, ow, oh);
    if (status != FRA_OK)
        return status;
    // Every destination sample is written below except the chroma of a source that
    // has none; keep those defined.
    for (int i = 0; i < fra_input_plane_count(format); ++i)
        if (dst->plane[i])
            std::memset(dst->plane[i], 0,
                        size_t(dst->pitch[i]) * size_t(i == 0 || !isHalfHeight(format) ? oh : oh / 2));

    const bool even = format == FRA_FORMAT_NV21 || format == FRA_FORMAT_NV12;
    // With interleaved half-height chroma the luma origin is rounded to an even position, so it
    // matches the chroma sample at left / 2 and top / 2. The other formats start luma at the exact
    // edge.
    const int64_t ox = even ? 2 * (r->left / 2) : r->left;
    const int64_t oy = even ? 2 * (r->top / 2) : r->top;
    for (int j = 0; j < oh; ++j) {
        const uint8_t *s = rowOf(src, 0, clampInt(oy + ((128 + j * a) >> 8), 0, H - 1), 0);
        uint8_t *d = rowOf(dst, 0, j, 0);
        for (int k = 0; k < ow; ++k)
            d[k] = s[clampInt(ox + ((128 + k * a) >> 8), 0, W - 1)];
    }

    const int cw = W / 2;
    const int chSrc = isHalfHeight(format) ? H / 2 : H;
    // Without source chroma there is nothing to clamp to, so the zeros set above remain as the
    // result.
    if (cw < 1 || chSrc < 1)
        return FRA_OK;
    const int rows = isHalfHeight(format) ? oh / 2 : oh;
    const int cols = ow / 2;
    // Origin and output size are halved along with the chroma, so the same step a serves both luma
    // and chroma.
    const int64_t cx0 = r->left / 2;
    const int64_t cy0 = isHalfHeight(format) ? r->top / 2 : r->top;
    const bool planar = isPlanarChroma(format);
    for (int j = 0; j < rows; ++j) {
        const int64_t sy = clampInt(cy0 + ((128 + j * a) >> 8), 0, chSrc - 1);
        if (planar) {
            const uint8_t *su = rowOf(src, 1, sy, 1);
            const uint8_t *sv = rowOf(src, 2, sy, 1);
            uint8_t *du = rowOf(dst, 1, j, 1);
            uint8_t *dv = rowOf(dst, 2, j, 1);
            for (int k = 0; k < cols; ++k) {
                const int sx = clampInt(cx0 + ((128 + k * a) >> 8), 0, cw - 1);
                du[k] = su[sx];
                dv[k] = sv[sx];
            }
        } else {
            const uint8_t *sc = rowOf(src, 1, sy, 1);
            uint8_t *dc = rowOf(dst, 1, j, 1);
            for (int k = 0; k < cols; ++k) {
                const int sx = clampInt(cx0 + ((128 + k * a) >> 8), 0, cw - 1);
                // The two bytes move together and in order, so this branch need not know whether U
                // or V comes first.
                dc[2 * k] = sc[2 * sx];
                dc[2 * k + 1] = sc[2 * sx + 1];
            }
        }
    }
    return FRA_OK;
}

int cropScaleBgr(void *mem, const fra_input *src, float f, const fra_rect *r, fra_input *dst)
{
    const int tw = scaledSide(src->width, f);
    const int th = scaledSide(src->height, f);
    if (tw < 1 || th < 1)
        return FRA_E_ARG;
    fra_rect cut;
    // The rectangle is given in source pixels, so its edges are scaled to the reduced image and
    // each is truncated towards zero. Edges 101 and 300 at factor 2 become 50 and 150, a width of
    // 100, one more than scaling the width of 199 would give.
    const float coords[4] = {r->left / f, r->top / f, r->right / f, r->bottom / f};
    int32_t *out[4] = {&cut.left, &cut.top, &cut.right, &cut.bottom};
    for (int i = 0; i < 4; ++i) {
        // Written so that NaN fails as well; the range must hold before the cast to 32 bits.
        if (!(coords[i] > -2147483520.0f && coords[i] < 2147483520.0f))
            return FRA_E_ARG;
        *out[i] = static_cast<int32_t>(coords[i]);
    }
    if (cut.right - cut.left < 1 || cut.bottom - cut.top < 1)
        return FRA_E_ARG;
    // Zeroed because the release below runs on every path from here, even after a failed
    // allocation.
    fra_input reduced{};
    int status = fra_input_alloc(mem, &reduced, FRA_FORMAT_BGR24, tw, th);
    if (status == FRA_OK)
        status = fra_input_resize_bgr(src, &reduced);
    if (status == FRA_OK)
        status = fra_input_crop(mem, &reduced, &cut, dst);
    fra_input_free(mem, &reduced);
    return status;
}

// Destination pair (Y0, U, Y1, V) of YUYV row d at pair i.
void putPair(uint8_t *d, int i, uint8_t y0, uint8_t u, uint8_t y1, uint8_t v)
{
    d[4 * i] = y0;
    d[4 * i + 1] = u;
    d[4 * i + 2] = y1;
    d[4 * i + 3] = v;
}

// Chroma (U, V) of pair column c in chroma row y of a 48..65 source.
void chromaAt(const fra_input *s, int64_t y, int c, uint8_t *u, uint8_t *v)
{
    switch (s->format) {
    // V is stored before U here, the reverse of the next two formats.
    case FRA_FORMAT_NV21: {
        const uint8_t *p = rowOf(s, 1, y, 1) + 2 * c;
        *v = p[0];
        *u = p[1];
        break;
    }
    case FRA_FORMAT_NV12:
    case FRA_FORMAT_NV16: {
        const uint8_t *p = rowOf(s, 1, y, 1) + 2 * c;
        *u = p[0];
        *v = p[1];
        break;
    }
    default:
        *u = rowOf(s, 1, y, 1)[c];
        *v = rowOf(s, 2, y, 1)[c];
        break;
    }
}

// 48, 49, 50, 64 and 65 into 32 or 33, pair by pair.
void yuvToPacked(const fra_input *s, fra_input *d)
{
    const bool half = isHalfHeight(s->format);
    // With half-height chroma each chroma row covers two luma rows, so an odd last row has none
    // and is left unwritten: a height of 5 converts 4 rows.
    const int rows = half ? s->height / 2 * 2 : s->height;
    const int pairs = s->width / 2;
    for (int y = 0; y < rows; ++y) {
        const uint8_t *luma = rowOf(s, 0, y, 0);
        uint8_t *out = rowOf(d, 0, y, 0);
        for (int i = 0; i < pairs; ++i) {
            uint8_t u = 0;
            uint8_t v = 0;
            chromaAt(s, half ? y / 2 : y, i, &u, &v);
            const uint8_t y0 = luma[2 * i];
            const uint8_t y1 = luma[2 * i + 1];
            if (d->format == FRA_FORMAT_YUYV) {
                putPair(out, i, y0, u, y1, v);
            } else {
                uint8_t *p = out + 6 * i;
                p[0] = y0;
                p[1] = u;
                p[2] = v;
                p[3] = y1;
                p[4] = u;
                p[5] = v;
            }
        }
    }
}

void ycbcrToYuyv(const fra_input *s, fra_input *d)
{
    for (int y = 0; y < s->height; ++y) {
        const uint8_t *in = rowOf(s, 0, y, 0);
        uint8_t *out = rowOf(d, 0, y, 0);
        for (int i = 0; i < s->width / 2; ++i) {
            const uint8_t *p = in + 6 * i;
            // The target keeps one chroma sample for two pixels, so their values are averaged with
            // halves rounded up: 100 and 101 give 101.
            putPair(out, i, p[0], uint8_t((p[1] + p[4] + 1) >> 1), p[3], uint8_t((p[2] + p[5] + 1) >> 1));
        }
    }
}

// Repeats the pair's chroma for both pixels. Six bytes are written for four read, going forwards,
// so the two records need separate buffers.
void yuyvToYcbcr(const fra_input *s, fra_input *d)
{
    for (int y = 0; y < s->height; ++y) {
        const uint8_t *in = rowOf(s, 0, y, 0);
        uint8_t *out = rowOf(d, 0, y, 0);
        for (int i = 0; i < s->width / 2; ++i) {
            const uint8_t *p = in + 4 * i;
            uint8_t *q = out + 6 * i;
            q[0] = p[0];
            q[1] = p[1];
            q[2] = p[3];
            q[3] = p[2];
            q[4] = p[1];
            q[5] = p[3];
        }
    }
}

} // namespace

extern "C" {

int fra_input_crop_scale(void *mem, const fra_input *src, float factor, const fra_rect *r, fra_input *dst)
{
    if (!src || !r || !dst)
        return FRA_E_NULL;
    // The format is tested before the factor and the planes, so an unsupported format returns
    // FRA_OK even when those are bad.
    switch (src->format) {
    case FRA_FORMAT_BGR24:
    case FRA_FORMAT_YUYV:
    case FRA_FORMAT_NV21:
    case FRA_FORMAT_NV12:
    case FRA_FORMAT_I420:
    case FRA_FORMAT_NV16:
    case FRA_FORMAT_I422:
        break;
    default:
        return FRA_OK;
    }
    if (!(factor > 0.0f))
        return FRA_E_ARG;
    if (!planesPresent(src))
        return FRA_E_NULL;
    if (src->format == FRA_FORMAT_YUYV)
        return cropScaleYuyv(mem, src, factor, r, dst);
    if (src->format == FRA_FORMAT_BGR24)
        return cropScaleBgr(mem, src, factor, r, dst);
    return cropScaleYuv(mem, src, factor, r, dst);
}

int fra_input_convert(const fra_input *src, fra_input *dst)
{
    if (!src || !dst)
        return FRA_E_NULL;
    if (src->width != dst->width || src->height != dst->height)
        return FRA_E_ARG;
    // Equal formats go to the plain copy before the support test, so they are not limited to the
    // formats listed below.
    if (src->format == dst->format)
        return fra_input_copy(src, dst);
    const int sf = src->format;
    const int df = dst->format;
    const bool packedTarget = df == FRA_FORMAT_YCBCR24 || df == FRA_FORMAT_YUYV;
    const bool yuvSource = sf == FRA_FORMAT_NV21 || sf == FRA_FORMAT_NV12 || sf == FRA_FORMAT_I420 ||
                           sf == FRA_FORMAT_NV16 || sf == FRA_FORMAT_I422;
    // Planar and semi-planar sources can only become YCBCR24 or YUYV. To reach BGR24 from them, a
    // caller has to convert to one of those two first.
    const bool known = (sf == FRA_FORMAT_BGR24 || sf == FRA_FORMAT_YCBCR24 || sf == FRA_FORMAT_YUYV || yuvSource) &&
                       (packedTarget || (df == FRA_FORMAT_BGR24 && !yuvSource));
    if (!known)
        return FRA_OK;
    if (!planesPresent(src) || !planesPresent(dst))
        return FRA_E_NULL;
    const int W = src->width;
    const int H = src->height;
    const uint8_t *s = src->plane[0];
    uint8_t *d = dst->plane[0];
    const int sp = src->pitch[0];
    const int dp = dst->pitch[0];
    if (yuvSource) {
        yuvToPacked(src, dst);
    } else if (sf == FRA_FORMAT_BGR24) {
        if (df == FRA_FORMAT_YCBCR24)
            fra_bgr_to_ycbcr(s, sp, d, dp, W, H);
        else
            fra_bgr_to_yuyv(s, sp, d, dp, W, H);
    } else if (sf == FRA_FORMAT_YCBCR24) {
        if (df == FRA_FORMAT_BGR24)
            fra_ycbcr_to_bgr(s, sp, d, dp, W, H);
        else
            ycbcrToYuyv(src, dst);
    } else {
        if (df == FRA_FORMAT_BGR24)
            fra_yuyv_to_bgr(s, sp, d, dp, W, H);
        else
            yuyvToYcbcr(src, dst);
    }
    return FRA_OK;
}

int fra_input_to_image(const fra_input *rec, fra_image *img)
{
    if (!rec || !img || !rec->plane[0] || !img->data)
        return FRA_E_NULL;
    if (rec->width != img->width || rec->height != img->height || rec->pitch[0] != img->pitch)
        return FRA_E_ARG;
    // One block copy moves all rows including their padding, which is why the pitches must be
    // equal. Only plane 0 is carried and the format is not looked at.
    std::memcpy(img->data, rec->plane[0], size_t(img->pitch) * size_t(img->height));
    return FRA_OK;
}

int fra_image_to_input(const fra_image *img, fra_input *rec)
{
    if (!rec || !img || !rec->plane[0] || !img->data)
        return FRA_E_NULL;
    if (rec->width != img->width || rec->height != img->height || rec->pitch[0] != img->pitch)
        return FRA_E_ARG;
    std::memcpy(rec->plane[0], img->data, size_t(img->pitch) * size_t(img->height));
    return FRA_OK;
}

int fra_bgr_subsample(void *mem, int step, const fra_input *src, fra_input *dst)
{
    if (!src || !dst || !src->plane[0])
        return FRA_E_NULL;
    if (step <= 0 || (src->format != FRA_FORMAT_BGR24 && src->format != FRA_FORMAT_YCBCR24))
        return FRA_E_ARG;
    // Truncation keeps the last sample inside the source: width 7 with step 3 gives two columns,
    // read from 0 and 3.
    const int w = src->width / step;
    const int h = src->height / step;
    // Bytes are copied without conversion, so a YCBCR24 source keeps its own channels although the
    // destination is requested as BGR24.
    const int status = fra_input_alloc(mem, dst, FRA_FORMAT_BGR24, w, h);
    if (status != FRA_OK)
        return status;
    for (int y = 0; y < h; ++y) {
        const uint8_t *s = rowOf(src, 0, int64_t(y) * step, 0);
        uint8_t *d = rowOf(dst, 0, y, 0);
        if (step == 1) {
            std::memcpy(d, s, size_t(w) * 3);
            continue;
        }
        for (int x = 0; x < w; ++x)
            std::memcpy(d + 3 * x, s + int64_t(3) * x * step, 3);
    }
    return FRA_OK;
}

void *fra_malloc(void * /*mem*/, int size)
{
    // Zero and negative sizes give null; a negative one would otherwise turn into a huge unsigned
    // request.
    return size > 0 ? std::malloc(size_t(size)) : nullptr;
}

void fra_free(void * /*mem*/, void *block)
{
    std::free(block);
}

int fra_align4(int n)
{
    // The sum is formed in 64 bits so that adding 3 cannot overflow. 13 becomes 16, 16 stays, and
    // -5 becomes -4.
    return int((int64_t(n) + 3) & ~int64_t(3));
}

void fra_memcpy(void *dst, const void *src, int length)
{
    // memmove allows the two ranges to overlap, and bad arguments are ignored silently.
    if (dst && src && length > 0 && dst != src)
        std::memmove(dst, src, size_t(length));
}

void fra_memset(void *block, int value, int length)
{
    if (block && length > 0)
        std::memset(block, value, size_t(length));
}

void fra_copy_plane(uint8_t *dst, int dstPitch, const uint8_t *src, int srcPitch, int rowBytes, int rows)
{
    if (!dst || !src || dst == src || rowBytes < 1)
        return;
    // Only rowBytes of each row are written, so destination padding keeps its content. Rows must
    // not overlap between the planes, as memcpy requires.
    for (int y = 0; y < rows; ++y)
        std::memcpy(dst + int64_t(y) * dstPitch, src + int64_t(y) * srcPitch, size_t(rowBytes));
}

} // extern "C"
