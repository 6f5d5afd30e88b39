/*
 * Translates image records between three format descriptions (external codes, small indices 0..14
 * and layout words) and does the pixel work on them. A record normally starts with an index;
 * nr_image_layout swaps that for the layout word, nr_image_planes then fills in the plane
 * addresses, and spansOf or samplePointers turn the result into rows or single bytes. The copy,
 * crop, scale and pixel functions expect a layout word and resolve planes on a local copy, so the
 * caller's record keeps its pointers. Pixel memory is owned through the buffer field of records
 * made by nr_image_alloc or nr_image_clone; the other records here only borrow addresses. The
 * tables are constant, so the functions share no changing state.
 */
#include "nr_image.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

struct FormatEntry
{
    uint32_t external;
    uint32_t index;
};

// A code missing from this table leaves the index at 0 in nr_image_from_offscreen, which rejects
// it. Zero therefore must not become a real format index.
constexpr FormatEntry kFormats[] = {
    {0x401, NR_INDEX_444},  {0x501, NR_INDEX_YUYV}, {0x503, NR_INDEX_UYVY},
    {0x601, NR_INDEX_I420}, {0x801, NR_INDEX_NV12}, {0x802, NR_INDEX_NV21},
};

// Layout words by format index 0..14.
constexpr uint32_t kLayouts[15] = {
    0,
    0,
    NR_LAYOUT_UYVY,
    0,
    NR_LAYOUT_444,
    0,
    0,
    0,
    NR_LAYOUT_NV12,
    0,
    NR_LAYOUT_I420,
    0,
    NR_LAYOUT_YUYV,
    0,
    NR_LAYOUT_NV21,
};

// Rounds up to a multiple of 4: 5 becomes 8, and 8 stays 8. The result is narrowed to 32 bits, so
// callers must bound v first; nr_image_alloc does so by limiting the width.
constexpr int32_t round4(int64_t v)
{
    return int32_t((v + 3) & ~int64_t(3));
}

// Reverse lookup in kLayouts. Unassigned slots hold 0 and are skipped, so a zero word cannot match
// one of them; 0 is returned when nothing matches.
uint32_t layoutIndex(uint32_t word)
{
    for (uint32_t i = 1; i < 15; ++i)
        if (kLayouts[i] != 0 && kLayouts[i] == word)
            return i;
    return 0;
}

// One plane of a laid-out record as rows of bytes.
struct Span
{
    uint8_t *data;
    int32_t pitch; // bytes
    // Picture bytes only; padding up to the pitch is excluded, so copies leave the destination's
    // padding alone.
    int32_t rowBytes;
    int32_t rows;
};

// The planes of a record that carries its layout word and consistent planes;
// returns the count, or -101.
int spansOf(const nr_image &img, Span out[3])
{
    const uint32_t word = img.format;
    const int b = nr_layout_sample_bytes(word);
    const int w = img.width, h = img.height;
    if (word == 0 || b < 1)
        return NR_ERR_FORMAT;
    if (!nr_layout_is_planar(word)) {
        // Packed 4:4:4 stores one sample per component and pixel, while packed 4:2:2 stores one
        // luminance and one shared chrominance sample per pixel. Six YUYV pixels thus take 12
        // samples.
        const int rowSamples = nr_layout_class(word) == NR_CLASS_444 ? nr_layout_components(word) * w : 2 * w;
        // Pitches of a laid-out record count samples, hence the factor b to get bytes.
        out[0] = {img.buffer, img.pitches[0] * b, rowSamples * b, h};
        return 1;
    }
    const uint32_t cls = nr_layout_class(word);
    out[0] = {img.planes[0], img.pitches[0] * b, w * b, h};
    if (nr_layout_components(word) == 1)
        return 1;
    if (cls == NR_CLASS_444) {
        out[1] = {img.planes[1], img.pitches[1] * b, w * b, h};
        out[2] = {img.planes[2], img.pitches[2] * b, w * b, h};
        return 3;
    }
    if (cls == NR_CLASS_I420) {
        out[1] = {img.planes[1], img.pitches[1] * b, (w / 2) * b, h / 2};
        out[2] = {img.planes[2], img.pitches[2] * b, (w / 2) * b, h / 2};
        return 3;
    }
    if (cls == NR_CLASS_NV12 || cls == NR_CLASS_NV21) {
        // An interleaved row holds half as many pairs as the picture has pixels, so it is as long
        // as a luminance row; only the row count is halved.
        out[1] = {img.planes[1], img.pitches[1] * b, w * b, h / 2};
        return 2;
    }
    return NR_ERR_FORMAT;
}

// Addresses of the Y, U and V bytes of pixel (x, y) of a laid-out record with
// one-byte samples.
int samplePointers(const nr_image &img, int32_t x, int32_t y, uint8_t **py, uint8_t **pu, uint8_t **pv)
{
    const uint32_t word = img.format;
    if (word == 0 || nr_layout_sample_bytes(word) != 1 || nr_layout_components(word) != 3)
        return NR_ERR_FORMAT;
    // Checked before the output pointers are formed, so a position outside the picture, or any
    // position in an empty one, yields no address.
    if (x < 0 || y < 0 || x >= img.width || y >= img.height)
        return NR_ERR_ARGUMENT;
    const uint32_t cls = nr_layout_class(word);
    if (!nr_layout_is_planar(word)) {
        uint8_t *row = img.buffer + int64_t(y) * img.pitches[0];
        // Two neighbouring pixels share a group of four bytes. For YUYV and x = 7 the group starts
        // at byte 12, giving U at 13, Y at 14 and V at 15; x = 6 gets the same U and V.
        uint8_t *pair = row + 4 * (x / 2);
        switch (cls) {
        case NR_CLASS_444:
            *py = row + 3 * x;
            *pu = *py + 1;
            *pv = *py + 2;
            return NR_OK;
        case NR_CLASS_YUYV:
            *py = row + 2 * x;
            *pu = pair + 1;
            *pv = pair + 3;
            return NR_OK;
        case NR_CLASS_UYVY:
            *py = row + 2 * x + 1;
            *pu = pair;
            *pv = pair + 2;
            return NR_OK;
        default:
            return NR_ERR_FORMAT;
        }
    }
    *py = img.planes[0] + int64_t(y) * img.pitches[0] + x;
    switch (cls) {
    case NR_CLASS_444:
        *pu = img.planes[1] + int64_t(y) * img.pitches[1] + x;
        *pv = img.planes[2] + int64_t(y) * img.pitches[2] + x;
        return NR_OK;
    case NR_CLASS_I420:
        *pu = img.planes[1] + int64_t(y / 2) * img.pitches[1] + x / 2;
        *pv = img.planes[2] + int64_t(y / 2) * img.pitches[2] + x / 2;
        return NR_OK;
    case NR_CLASS_NV12:
    case NR_CLASS_NV21: {
        // Halving and doubling x drops its lowest bit, so x = 4 and x = 5 both reach the pair at
        // offset 4. NV21 differs only in having V first.
        uint8_t *c = img.planes[1] + int64_t(y / 2) * img.pitches[1] + 2 * (x / 2);
        *pu = cls == NR_CLASS_NV12 ? c : c + 1;
        *pv = cls == NR_CLASS_NV12 ? c + 1 : c;
        return NR_OK;
    }
    default:
        return NR_ERR_FORMAT;
    }
}

} // namespace

extern "C" {

// Returns 0 both for an index past the table and for an unassigned slot, so one test for 0 covers
// either case.
uint32_t nr_index_layout(uint32_t index)
{
    return index < 15 ? kLayouts[index] : 0;
}

uint32_t nr_layout_index(uint32_t layout)
{
    return layoutIndex(layout);
}

// Copies addresses and pitches, not pixels, so the source's memory must outlive the result. Only
// the fields its format uses are written; the others keep what out held before, so start from a
// zeroed record.
int nr_image_from_offscreen(const IQOffscreenImage *src, nr_image *out)
{
    if (!src || !out)
        return NR_ERR_ARGUMENT;
    uint32_t index = 0;
    for (const FormatEntry &f : kFormats)
        if (f.external == src->format)
            index = f.index;
    if (index == 0)
        return NR_ERR_FORMAT;
    out->width = src->width;
    out->height = src->height;
    out->format = index;
    switch (index) {
    case NR_INDEX_444:
    case NR_INDEX_YUYV:
    case NR_INDEX_UYVY:
        out->buffer = src->plane[0];
        out->pitches[0] = src->pitch[0];
        break;
    case NR_INDEX_I420:
        for (int i = 0; i < 3; ++i) {
            out->planes[i] = src->plane[i];
            out->pitches[i] = src->pitch[i];
        }
        break;
    default: // semi-planar
        for (int i = 0; i < 2; ++i) {
            out->planes[i] = src->plane[i];
            out->pitches[i] = src->pitch[i];
        }
        break;
    }
    return NR_OK;
}

// Expects a format index. A record that already carries a word above 14 would come back with
// format 0, so apply this once only. The pixel memory stays shared with the input.
nr_image nr_image_layout(const nr_image *in)
{
    nr_image out = *in;
    out.format = nr_index_layout(in->format);
    const int b = nr_layout_sample_bytes(out.format);
    // Turns byte pitches into sample pitches: with two-byte samples 640 becomes 320. The guard
    // also keeps a size of 0 from being used as a divisor.
    if (b > 1)
        for (int32_t &pitch : out.pitches)
            pitch /= b;
    return out;
}

int nr_image_planes(nr_image *img)
{
    if (!img)
        return NR_ERR_ARGUMENT;
    const uint32_t word = img->format;
    if (word == 0)
        return NR_ERR_FORMAT;
    // Packed records are addressed through buffer and pitches[0] alone, so there is nothing to
    // fill in, and buffer is not checked here.
    if (!nr_layout_is_planar(word))
        return NR_OK;
    const uint32_t cls = nr_layout_class(word);
    const bool one = nr_layout_components(word) == 1;
    const bool semi = cls == NR_CLASS_NV12 || cls == NR_CLASS_NV21;
    if (!one && cls != NR_CLASS_444 && cls != NR_CLASS_I420 && !semi)
        return NR_ERR_FORMAT;
    // Planes that are already set win over buffer: their addresses and pitches are taken as given,
    // and only slots the layout doesn't use are cleared.
    if (img->planes[0]) {
        if (one)
            img->planes[1] = img->planes[2] = nullptr;
        if (one || !semi)
            img->planes[3] = nullptr;
        if (semi)
            img->planes[2] = img->planes[3] = nullptr;
        return NR_OK;
    }
    if (!img->buffer)
        return NR_ERR_ARGUMENT;
    const int64_t w = img->width, h = img->height, b = nr_layout_sample_bytes(word);
    uint8_t *buf = img->buffer;
    std::fill(std::begin(img->planes), std::end(img->planes), nullptr);
    img->planes[0] = buf;
    if (one) {
        // Deriving planes from buffer assumes rows without padding, so a pitch set by the caller
        // is overwritten here and in the next two branches. Only the semi-planar branch respects
        // one.
        img->pitches[0] = int32_t(w);
    } else if (cls == NR_CLASS_444) {
        for (int i = 0; i < 3; ++i) {
            img->planes[i] = buf + i * w * h * b;
            img->pitches[i] = int32_t(w);
        }
    } else if (cls == NR_CLASS_I420) {
        img->pitches[0] = int32_t(w);
        // The planes follow each other directly. For 8 x 4 with one-byte samples, U starts at 32
        // and V at 32 + 2 * 4 = 40.
        img->planes[1] = buf + w * h * b;
        img->pitches[1] = int32_t(w / 2);
        img->planes[2] = img->planes[1] + (h / 2) * (w / 2) * b;
        img->pitches[2] = int32_t(w / 2);
    } else {
        // A positive pitch is kept, so padded rows work: pitch 16 and height 4 put the chrominance
        // plane at byte 64.
        if (img->pitches[0] <= 0)
            img->pitches[0] = int32_t(w);
        img->planes[1] = buf + b * img->pitches[0] * h;
        img->pitches[1] = img->pitches[0];
    }
    return NR_OK;
}

// Accepts an index or a layout word and gives back a record with layout word and planes resolved.
// out is written only on success, and may be the same record as img because the work is done on a
// copy.
int nr_image_prepare(const nr_image *img, nr_image *out)
{
    if (!img || !out)
        return NR_ERR_ARGUMENT;
    nr_image im = *img;
    // Values up to 14 are taken as indices; this relies on layout words being larger.
    if (im.format <= 14)
        im = nr_image_layout(&im);
    if (im.format == 0 || nr_layout_components(im.format) < 3 || nr_layout_sample_bytes(im.format) != 1)
        return NR_ERR_FORMAT;
    if (im.width < 0 || im.height < 0)
        return NR_ERR_ARGUMENT;
    const int status = nr_image_planes(&im);
    if (status != NR_OK)
        return status;
    // Needed mainly for packed records, whose missing buffer nr_image_planes lets through.
    if (nr_layout_is_planar(im.format) ? !im.planes[0] : !im.buffer)
        return NR_ERR_ARGUMENT;
    *out = im;
    return NR_OK;
}

// Both records need the same layout word and size, but their pitches may differ because rows are
// copied one by one.
int nr_image_copy(const nr_image *src, nr_image *dst)
{
    if (!src || !dst)
        return NR_ERR_ARGUMENT;
    if (src == dst)
        return NR_OK;
    if (src->format != dst->format)
        return NR_ERR_FORMAT;
    if (src->width != dst->width || src->height != dst->height)
        return NR_ERR_ARGUMENT;
    nr_image a = *src, b = *dst;
    int status = nr_image_planes(&a);
    if (status == NR_OK)
        status = nr_image_planes(&b);
    if (status != NR_OK)
        return status;
    Span sa[3], sb[3];
    const int count = spansOf(a, sa);
    if (count < 0 || spansOf(b, sb) != count)
        return NR_ERR_FORMAT;
    for (int i = 0; i < count; ++i)
        nr_rows_copy(sb[i].data, sb[i].pitch, sa[i].data, sa[i].pitch, sa[i].rowBytes, sa[i].rows);
    return NR_OK;
}

// Overlap within a row is handled by memmove. Rows run from top to bottom, though, so a
// destination further down in the same memory could overwrite source rows not yet read.
void nr_rows_copy(uint8_t *dst, int32_t dstPitch, const uint8_t *src, int32_t srcPitch, int32_t rowBytes,
                  int32_t rows)
{
    if (dst == src || rowBytes <= 0)
        return;
    for (int32_t y = 0; y < rows; ++y)
        std::memmove(dst + int64_t(y) * dstPitch, src + int64_t(y) * srcPitch, size_t(rowBytes));
}

// Allocates one block for all planes. The record comes back with a format index, so it must pass
// through nr_image_layout or nr_image_prepare before the functions that want a layout word.
int nr_image_alloc(void *memory, uint32_t formatIndex, int32_t width, int32_t height, nr_image *out)
{
    if (!out)
        return NR_ERR_ARGUMENT;
    const uint32_t word = nr_index_layout(formatIndex);
    if (word == 0)
        return NR_ERR_FORMAT;
    // The upper limit keeps the widest row, 3 * 2^28 = 805,306,368 bytes, within a 32-bit pitch.
    if (width < 1 || height < 1 || width > (1 << 28) || height > (1 << 28))
        return NR_ERR_ARGUMENT;
    const uint32_t cls = nr_layout_class(word);
    // The I420 chrominance pitch is width / 2 without padding, so it has to be a multiple of 4 by
    // itself: width 16 gives 8 and passes, width 20 gives 10 and is refused.
    if (cls == NR_CLASS_I420 && (width / 2) % 4 != 0)
        return NR_ERR_MISMATCH;

    nr_image img{};
    img.width = width;
    img.height = height;
    img.format = formatIndex;
    // Rounded up so that the last row of an odd height has chrominance: height 5 gets 3 rows, and
    // pixel row 4 uses chrominance row 2.
    const int64_t chromaRows = (int64_t(height) + 1) / 2;
    int64_t bytes = 0;
    if (!nr_layout_is_planar(word)) {
        img.pitches[0] = round4(int64_t(width) * (cls == NR_CLASS_444 ? 3 : 2));
        bytes = int64_t(img.pitches[0]) * height;
    } else if (cls == NR_CLASS_I420) {
        img.pitches[0] = round4(width);
        img.pitches[1] = img.pitches[2] = width / 2;
        // For 16 x 4 this is 64 + 2 * 8 * 2 = 96 bytes.
        bytes = int64_t(img.pitches[0]) * height + 2 * int64_t(img.pitches[1]) * chromaRows;
    } else {
        // Both planes share a pitch: 6 x 4 gives pitch 8 and 8 * (4 + 2) = 48 bytes.
        img.pitches[0] = img.pitches[1] = round4(width);
        bytes = int64_t(img.pitches[0]) * (height + chromaRows);
    }
    auto *block = static_cast<uint8_t *>(nr_alloc(memory, size_t(bytes)));
    if (!block)
        return NR_ERR_MEMORY;
    img.buffer = block;
    if (nr_layout_is_planar(word)) {
        img.planes[0] = block;
        img.planes[1] = block + int64_t(img.pitches[0]) * height;
        if (cls == NR_CLASS_I420)
            img.planes[2] = img.planes[1] + int64_t(img.pitches[1]) * chromaRows;
    }
    *out = img;
    return NR_OK;
}

// Releases buffer and ignores the planes, which point into the same block. Pass only records that
// own their block, with the memory argument used to allocate it; a packed view from nr_image_sub
// has a buffer inside another image.
void nr_image_free(void *memory, nr_image *img)
{
    if (!img)
        return;
    nr_free(memory, img->buffer);
    *img = nr_image{};
}

int nr_image_clone(void *memory, const nr_image *src, nr_image *out)
{
    if (!src || !out)
        return NR_ERR_ARGUMENT;
    const bool isWord = src->format > 14;
    // nr_image_alloc takes an index, so a layout word is mapped back. A word without a table entry
    // becomes 0 and is refused there.
    const uint32_t index = isWord ? layoutIndex(src->format) : src->format;
    nr_image copy{};
    int status = nr_image_alloc(memory, index, src->width, src->height, &copy);
    if (status != NR_OK)
        return status;
    nr_image from = isWord ? *src : nr_image_layout(src);
    // The copy needs layout words on both sides. This record refers to the same block as the index
    // form, so whichever of the two is returned, in the form src had, becomes the owner.
    nr_image to = nr_image_layout(&copy);
    status = nr_image_copy(&from, &to);
    if (status != NR_OK) {
        nr_image_free(memory, &copy);
        return status;
    }
    *out = isWord ? to : copy;
    return NR_OK;
}

// Makes a view, not a copy: the result points into img's pixels, keeps its pitches and must not
// outlive them.
int nr_image_sub(const nr_image *img, int32_t x, int32_t y, int32_t w, int32_t h, nr_image *out)
{
    if (!img || !out)
        return NR_ERR_ARGUMENT;
    nr_image base = *img;
    const int status = nr_image_planes(&base);
    if (status != NR_OK)
        return status;
    const uint32_t word = base.format;
    if (nr_layout_sample_bytes(word) != 1)
        return NR_ERR_FORMAT;
    // The sums are formed in 64 bits, so a large x and w cannot wrap around and pass. Empty
    // rectangles are accepted.
    if (x < 0 || y < 0 || w < 0 || h < 0 || int64_t(x) + w > base.width || int64_t(y) + h > base.height)
        return NR_ERR_ARGUMENT;
    int sx = 0, sy = 0;
    nr_layout_subsampling(word, &sx, &sy);
    // On a subsampled axis one chrominance sample serves two pixels, so a view starting at an odd
    // position would split a pair and shift colours by one pixel.
    if ((sx && (x & 1)) || (sy && (y & 1)))
        return NR_ERR_ARGUMENT;

    nr_image sub = base;
    sub.width = w;
    sub.height = h;
    const uint32_t cls = nr_layout_class(word);
    if (!nr_layout_is_planar(word)) {
        const int bytesPerPixel = cls == NR_CLASS_444 ? nr_layout_components(word) : 2;
        // For YUYV with pitch 32, the origin (4, 2) lies at byte 2 * 32 + 4 * 2 = 72.
        sub.buffer = base.buffer + int64_t(y) * base.pitches[0] + int64_t(x) * bytesPerPixel;
    } else {
        // Planar views are found through planes[0], which nr_image_planes keeps when set; a null
        // buffer also keeps the view from looking like the owner of the block.
        sub.buffer = nullptr;
        sub.planes[0] = base.planes[0] + int64_t(y) * base.pitches[0] + x;
        if (cls == NR_CLASS_444) {
            for (int i = 1; i < 3; ++i)
                if (base.planes[i])
                    sub.planes[i] = base.planes[i] + int64_t(y) * base.pitches[i] + x;
        } else if (cls == NR_CLASS_I420) {
            for (int i = 1; i < 3; ++i)
                sub.planes[i] = base.planes[i] + int64_t(y / 2) * base.pitches[i] + x / 2;
        } else if (cls == NR_CLASS_NV12 || cls == NR_CLASS_NV21) {
            // x is even here, so x / 2 pairs of two bytes are again x bytes.
            sub.planes[1] = base.planes[1] + int64_t(y / 2) * base.pitches[1] + x;
        } else if (nr_layout_components(word) != 1) {
            return NR_ERR_FORMAT;
        }
    }
    *out = sub;
    return NR_OK;
}

// Packs the bytes as Y, U, V from bit 16 down: 0x51, 0x5A and 0xF0 give 0x515AF0. On failure yuv
// is left untouched.
int nr_image_pixel_get(const nr_image *img, int32_t x, int32_t y, uint32_t *yuv)
{
    if (!img || !yuv)
        return NR_ERR_ARGUMENT;
    nr_image base = *img;
    int status = nr_image_planes(&base);
    uint8_t *py = nullptr, *pu = nullptr, *pv = nullptr;
    if (status == NR_OK)
        status = samplePointers(base, x, y, &py, &pu, &pv);
    if (status != NR_OK)
        return status;
    *yuv = (uint32_t(*py) << 16) | (uint32_t(*pu) << 8) | *pv;
    return NR_OK;
}

// Takes the packing of nr_image_pixel_get and ignores the top 8 bits. In subsampled layouts the U
// and V written also belong to the neighbours, for example a 2 x 2 group in NV12.
int nr_image_pixel_set(nr_image *img, int32_t x, int32_t y, uint32_t yuv)
{
    if (!img)
        return NR_ERR_ARGUMENT;
    nr_image base = *img;
    int status = nr_image_planes(&base);
    uint8_t *py = nullptr, *pu = nullptr, *pv = nullptr;
    if (status == NR_OK)
        status = samplePointers(base, x, y, &py, &pu, &pv);
    if (status != NR_OK)
        return status;
    *py = uint8_t(yuv >> 16);
    *pu = uint8_t(yuv >> 8);
    *pv = uint8_t(yuv);
    return NR_OK;
}

// Applies one linear map to the luminance and chrominance bytes alike. scale is in 1/256 steps, so
// 256 means unchanged. Running in place works, as each byte depends only on the one at its own
// position.
int nr_image_offset_scale(const nr_image *src, nr_image *dst, int32_t offset, int32_t scale)
{
    if (!src || !dst)
        return NR_ERR_ARGUMENT;
    if (src->format != dst->format || nr_layout_sample_bytes(src->format) != 1)
        return NR_ERR_FORMAT;
    if (src->width != dst->width || src->height != dst->height)
        return NR_ERR_ARGUMENT;
    nr_image a = *src, b = *dst;
    int status = nr_image_planes(&a);
    if (status == NR_OK)
        status = nr_image_planes(&b);
    if (status != NR_OK)
        return status;
    Span sa[3], sb[3];
    const int count = spansOf(a, sa);
    if (count < 0 || spansOf(b, sb) != count)
        return NR_ERR_FORMAT;
    const int64_t gain = std::clamp<int64_t>(scale, -(1 << 20), 1 << 20);
    for (int i = 0; i < count; ++i) {
        for (int32_t y = 0; y < sa[i].rows; ++y) {
            const uint8_t *in = sa[i].data + int64_t(y) * sa[i].pitch;
            uint8_t *o = sb[i].data + int64_t(y) * sb[i].pitch;
            for (int32_t x = 0; x < sa[i].rowBytes; ++x) {
                // Adding 128 rounds to nearest: 201 with scale 128 and offset 10 gives (25,728 +
                // 128) >> 8 = 101, then 111. The 64-bit sum lets an extreme offset reach the clamp
                // without overflowing.
                const int64_t v = ((in[x] * gain + 128) >> 8) + offset;
                o[x] = uint8_t(std::clamp<int64_t>(v, 0, 255));
            }
        }
    }
    return NR_OK;
}

} // extern "C"
