/*
 * Moves samples between interleaved images and separate planes, one routine for each memory
 * layout. NR_SPLIT fills the planes from the image, and any other direction value writes the image
 * from the planes. Values are copied unchanged, and rows are found through a separate pitch for
 * each buffer. Where a layout packs pixels in groups, only whole groups are moved and leftover
 * columns keep their old content. Callers must pass valid buffers of sufficient size, since
 * pointers are not tested.
 */
#include "nr_convert.h"

#include <cstring>

namespace {

// Moves one byte between an image and a plane in the chosen direction.
inline void move(uint8_t &image, uint8_t &plane, bool split)
{
    if (split)
        plane = image;
    else
        image = plane;
}

// The template arguments are the byte positions of the four samples in a group covering two
// pixels. With 1, 0, 3, 2 the bytes 10 20 30 40 split into y = 20, 40, u = 10 and v = 30.
template <int Y0, int U, int Y1, int V>
void packed422Row(uint8_t *img, uint8_t *y, uint8_t *u, uint8_t *v, int32_t pairs, bool split)
{
    if (split) {
        for (int32_t k = 0; k < pairs; ++k) {
            const uint8_t *p = img + 4 * k;
            y[2 * k] = p[Y0];
            y[2 * k + 1] = p[Y1];
            u[k] = p[U];
            v[k] = p[V];
        }
    } else {
        for (int32_t k = 0; k < pairs; ++k) {
            uint8_t *p = img + 4 * k;
            p[Y0] = y[2 * k];
            p[Y1] = y[2 * k + 1];
            p[U] = u[k];
            p[V] = v[k];
        }
    }
}

template <int Y0, int U, int Y1, int V>
void packed422(uint8_t *image, int32_t imagePitch, uint8_t *y, int32_t pitchY, uint8_t *u, int32_t pitchU,
               uint8_t *v, int32_t pitchV, int32_t width, int32_t height, int direction)
{
    // Chroma advances on every row, at half width. An odd width loses its last column: width 7
    // gives 3 pairs, so 6 luma samples and 3 of each chroma.
    for (int32_t r = 0; r < height; ++r)
        packed422Row<Y0, U, Y1, V>(image + int64_t(r) * imagePitch, y + int64_t(r) * pitchY,
                                   u + int64_t(r) * pitchU, v + int64_t(r) * pitchV, width / 2,
                                   direction == NR_SPLIT);
}

// Sample k of the channel sits at index + k * step in its row: with step 3 and index 1 the plane
// receives elements 1, 4, 7. Pitches count elements of T, because they are added to T pointers.
template <typename T>
void channelCopy(T *image, int32_t imagePitch, T *plane, int32_t planePitch, int32_t width, int32_t height,
                 int32_t step, int32_t index, bool split)
{
    for (int32_t r = 0; r < height; ++r) {
        T *img = image + int64_t(r) * imagePitch + index;
        T *pl = plane + int64_t(r) * planePitch;
        if (split)
            for (int32_t k = 0; k < width; ++k)
                pl[k] = img[int64_t(k) * step];
        else
            for (int32_t k = 0; k < width; ++k)
                img[int64_t(k) * step] = pl[k];
    }
}

} // namespace

extern "C" {

void nr_convert_444(uint8_t *image, int32_t imagePitch, uint32_t imageLayout, uint8_t *plane0, int32_t pitch0,
                    uint8_t *plane1, int32_t pitch1, uint8_t *plane2, int32_t pitch2, uint32_t planeLayout,
                    int32_t width, int32_t height, int direction)
{
    // Both words must be the plain plane word 0x10. NR_LAYOUT_444 is 0x13, with its component bits
    // set, so passing that here returns with nothing moved.
    if (imageLayout != NR_PLANE_U8 || planeLayout != NR_PLANE_U8)
        return;
    const bool split = direction == NR_SPLIT;
    for (int32_t r = 0; r < height; ++r) {
        uint8_t *img = image + int64_t(r) * imagePitch;
        uint8_t *p0 = plane0 + int64_t(r) * pitch0, *p1 = plane1 + int64_t(r) * pitch1,
                *p2 = plane2 + int64_t(r) * pitch2;
        if (split) {
            for (int32_t k = 0; k < width; ++k) {
                p0[k] = img[3 * k];
                p1[k] = img[3 * k + 1];
                p2[k] = img[3 * k + 2];
            }
        } else {
            for (int32_t k = 0; k < width; ++k) {
                img[3 * k] = p0[k];
                img[3 * k + 1] = p1[k];
                img[3 * k + 2] = p2[k];
            }
        }
    }
}

void nr_convert_yuyv_420(uint8_t *image, int32_t imagePitch, uint8_t *y, int32_t pitchY, uint8_t *u,
                         int32_t pitchU, uint8_t *v, int32_t pitchV, int32_t width, int32_t height,
                         int direction)
{
    const bool split = direction == NR_SPLIT;
    // Odd sizes round down: a 7 x 5 image moves 6 columns of 4 rows, with 3 x 2 samples in each
    // chroma plane.
    const int32_t pairs = width / 2;
    for (int32_t p = 0; p < height / 2; ++p) {
        // Each pass takes two image rows, because they share one row of chroma.
        uint8_t *row0 = image + int64_t(2 * p) * imagePitch, *row1 = row0 + imagePitch;
        uint8_t *y0 = y + int64_t(2 * p) * pitchY, *y1 = y0 + pitchY;
        uint8_t *up = u + int64_t(p) * pitchU, *vp = v + int64_t(p) * pitchV;
        if (split) {
            for (int32_t k = 0; k < pairs; ++k) {
                y0[2 * k] = row0[4 * k];
                y0[2 * k + 1] = row0[4 * k + 2];
                y1[2 * k] = row1[4 * k];
                y1[2 * k + 1] = row1[4 * k + 2];
                // Chroma comes from the upper row alone; that of row1 is neither read nor averaged
                // in.
                up[k] = row0[4 * k + 1];
                vp[k] = row0[4 * k + 3];
            }
        } else {
            for (int32_t k = 0; k < pairs; ++k) {
                row0[4 * k] = y0[2 * k];
                row0[4 * k + 2] = y0[2 * k + 1];
                row1[4 * k] = y1[2 * k];
                row1[4 * k + 2] = y1[2 * k + 1];
                // Both rows receive the same chroma, so a split followed by a merge restores row0
                // but gives row1 the chroma of row0.
                row0[4 * k + 1] = row1[4 * k + 1] = up[k];
                row0[4 * k + 3] = row1[4 * k + 3] = vp[k];
            }
        }
    }
}

void nr_convert_uyvy_422(uint8_t *image, int32_t imagePitch, uint8_t *y, int32_t pitchY, uint8_t *u,
                         int32_t pitchU, uint8_t *v, int32_t pitchV, int32_t width, int32_t height,
                         int direction)
{
    packed422<1, 0, 3, 2>(image, imagePitch, y, pitchY, u, pitchU, v, pitchV, width, height, direction);
}

void nr_convert_yuyv_422(uint8_t *image, int32_t imagePitch, uint8_t *y, int32_t pitchY, uint8_t *u,
                         int32_t pitchU, uint8_t *v, int32_t pitchV, int32_t width, int32_t height,
                         int direction)
{
    // Unlike nr_convert_yuyv_420, this keeps the chroma of every row, so the u and v planes need
    // the full height.
    packed422<0, 1, 2, 3>(image, imagePitch, y, pitchY, u, pitchU, v, pitchV, width, height, direction);
}

void nr_convert_block_422(uint8_t *image, int32_t imagePitch, uint8_t *y, int32_t pitchY, uint8_t *u,
                          int32_t pitchU, uint8_t *v, int32_t pitchV, int32_t width, int32_t height,
                          int direction)
{
    const bool split = direction == NR_SPLIT;
    for (int32_t r = 0; r < height; ++r) {
        uint8_t *img = image + int64_t(r) * imagePitch;
        uint8_t *yr = y + int64_t(r) * pitchY, *ur = u + int64_t(r) * pitchU, *vr = v + int64_t(r) * pitchV;
        // A 16-byte group holds 8 pixels: 8 bytes of luma, then 4 of u, then 4 of v. Width 20
        // gives two groups, and the last 4 columns are not moved.
        for (int32_t g = 0; g < width / 8; ++g) {
            uint8_t *group = img + 16 * g;
            for (int k = 0; k < 8; ++k)
                move(group[k], yr[8 * g + k], split);
            for (int k = 0; k < 4; ++k) {
                move(group[8 + k], ur[4 * g + k], split);
                move(group[12 + k], vr[4 * g + k], split);
            }
        }
    }
}

// Separates or joins two interleaved runs: 5 6 7 8 splits into first = 5, 7 and second = 6, 8. The
// count is in pairs, so a row takes 2 * pairCount bytes on the interleaved side.
void nr_convert_pairs(uint8_t *pairs, int32_t pitchPairs, uint8_t *first, int32_t pitchFirst, uint8_t *second,
                      int32_t pitchSecond, int32_t pairCount, int32_t rows, int direction)
{
    const bool split = direction == NR_SPLIT;
    for (int32_t r = 0; r < rows; ++r) {
        uint8_t *p = pairs + int64_t(r) * pitchPairs;
        uint8_t *a = first + int64_t(r) * pitchFirst, *b = second + int64_t(r) * pitchSecond;
        if (split) {
            for (int32_t k = 0; k < pairCount; ++k) {
                a[k] = p[2 * k];
                b[k] = p[2 * k + 1];
            }
        } else {
            for (int32_t k = 0; k < pairCount; ++k) {
                p[2 * k] = a[k];
                p[2 * k + 1] = b[k];
            }
        }
    }
}

// Moves a single channel, with the routine picked by the bytes per sample in layout. Pitches, step
// and index count samples, not bytes, for both sample sizes. A size other than 1 or 2 returns
// NR_ERR_SAMPLES with nothing copied.
int nr_channel_copy(uint8_t *image, int32_t imagePitch, uint8_t *plane, int32_t planePitch, int32_t width,
                    int32_t height, int32_t step, int32_t index, uint32_t layout, int direction)
{
    const bool split = direction == NR_SPLIT;
    switch (nr_layout_sample_bytes(layout)) {
    case 1:
        // With step 1 the samples are contiguous and a row is one memcpy. A negative width is
        // replaced by 0, because converted to size_t it would become an enormous length.
        if (step == 1) {
            if (split)
                for (int32_t r = 0; r < height; ++r)
                    std::memcpy(plane + int64_t(r) * planePitch, image + int64_t(r) * imagePitch + index,
                                size_t(width > 0 ? width : 0));
            else
                for (int32_t r = 0; r < height; ++r)
                    std::memcpy(image + int64_t(r) * imagePitch + index, plane + int64_t(r) * planePitch,
                                size_t(width > 0 ? width : 0));
        } else {
            channelCopy<uint8_t>(image, imagePitch, plane, planePitch, width, height, step, index, split);
        }
        return NR_OK;
    case 2:
        // Byte copies of each sample: the buffers need not be 2-byte aligned.
        for (int32_t r = 0; r < height; ++r) {
            // Sample offsets are doubled into byte offsets: row 1 with pitch 100 and index 2
            // starts at byte 2 * (100 + 2) = 204.
            uint8_t *img = image + 2 * (int64_t(r) * imagePitch + index);
            uint8_t *pl = plane + 2 * int64_t(r) * planePitch;
            for (int32_t k = 0; k < width; ++k) {
                uint8_t *sample = img + 2 * int64_t(k) * step;
                if (split)
                    std::memcpy(pl + 2 * k, sample, 2);
                else
                    std::memcpy(sample, pl + 2 * k, 2);
            }
        }
        return NR_OK;
    default:
        return NR_ERR_SAMPLES;
    }
}

// Handles just the luma half of the 16-byte groups used by nr_convert_block_422. A merge leaves
// bytes 8..15 of each group alone, so chroma already in the image survives.
void nr_convert_luma_block(uint8_t *image, int32_t imagePitch, uint8_t *plane, int32_t planePitch,
                           int32_t width, int32_t height, int direction)
{
    const bool split = direction == NR_SPLIT;
    for (int32_t r = 0; r < height; ++r) {
        uint8_t *img = image + int64_t(r) * imagePitch, *pl = plane + int64_t(r) * planePitch;
        for (int32_t g = 0; g < width / 8; ++g) {
            if (split)
                std::memcpy(pl + 8 * g, img + 16 * g, 8);
            else
                std::memcpy(img + 16 * g, pl + 8 * g, 8);
        }
    }
}

void nr_convert_luma_leading(uint8_t *image, int32_t imagePitch, uint8_t *plane, int32_t planePitch,
                             int32_t width, int32_t height, int direction)
{
    const bool split = direction == NR_SPLIT;
    for (int32_t r = 0; r < height; ++r) {
        uint8_t *img = image + int64_t(r) * imagePitch, *pl = plane + int64_t(r) * planePitch;
        // Luma is the first two bytes of each four-byte group; bytes 2 and 3 are neither read nor
        // written.
        for (int32_t k = 0; k < width / 2; ++k) {
            move(img[4 * k], pl[2 * k], split);
            move(img[4 * k + 1], pl[2 * k + 1], split);
        }
    }
}

void nr_convert_luma_swapped(uint8_t *image, int32_t imagePitch, uint8_t *plane, int32_t planePitch,
                             int32_t width, int32_t height, int direction)
{
    const bool split = direction == NR_SPLIT;
    for (int32_t r = 0; r < height; ++r) {
        uint8_t *img = image + int64_t(r) * imagePitch, *pl = plane + int64_t(r) * planePitch;
        for (int32_t k = 0; k < width / 2; ++k) {
            // The pair is stored in reverse: a group 10 20 30 40 gives the plane 30, 10. A merge
            // uses the same positions, so it undoes the split, and bytes 1 and 3 stay untouched.
            move(img[4 * k + 2], pl[2 * k], split);
            move(img[4 * k], pl[2 * k + 1], split);
        }
    }
}

} // extern "C"
