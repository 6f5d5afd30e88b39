#pragma once

// The engine's image record and its helpers. An IQOffscreenImage becomes an
// nr_image holding a format index; nr_image_layout swaps the index for the layout
// word that the rest of the engine tests bit by bit. Records own nothing (except
// those made by nr_image_alloc) and all functions are thread-safe on distinct
// records.

#include "iqoffscreenimage.h"
#include "nr_common.h"

#ifdef __cplusplus
extern "C" {
#endif

// Format indices kept in a record between nr_image_from_offscreen and nr_image_layout.
enum
{
    NR_INDEX_UYVY = 2,
    NR_INDEX_444 = 4,
    NR_INDEX_NV12 = 8,
    NR_INDEX_I420 = 10,
    NR_INDEX_YUYV = 12,
    NR_INDEX_NV21 = 14
};

typedef struct nr_image
{
    int32_t width;
    int32_t height;
    uint32_t format;    // format index at entry, then the layout word
    int32_t pitches[4]; // per plane; bytes at entry, samples after nr_image_layout
    uint8_t *planes[4]; // planar and semi-planar records
    uint8_t *buffer;    // the one buffer of a packed record
} nr_image;

// Layout word of a format index; 0 for an index outside 1..14 or without a word.
uint32_t nr_index_layout(uint32_t index);

// Format index of a layout word; 0 when no index has it.
uint32_t nr_layout_index(uint32_t layout);

// Fills width, height, format index and planes from an accepted offscreen format
// (0x401, 0x501, 0x503, 0x601, 0x801, 0x802); -101 for any other code, -2 for null
// pointers. `out` must be zeroed by the caller. The pixels are not looked at.
int nr_image_from_offscreen(const IQOffscreenImage *src, nr_image *out);

// The same record with the format index replaced by its layout word (0 when the
// index has none). Pitches are divided by the bytes per sample.
nr_image nr_image_layout(const nr_image *in);

// Makes the plane pointers of a planar record consistent: with plane 0 set, clears
// the pointers the layout does not use; without it, derives every plane from the
// buffer. Packed records are left as they are. -101 for a layout word of 0 or a
// planar class without a plane rule, -2 when neither plane 0 nor a buffer is set.
int nr_image_planes(nr_image *img);

// A record ready for processing: the layout word in place of a format index, at least
// three components of one byte each, no negative size, consistent planes and pixels
// present. -101 for a refused layout, -2 for null or missing pixels or a negative
// size, else the status of nr_image_planes.
int nr_image_prepare(const nr_image *img, nr_image *out);

// Copies every pixel of src into dst (same layout word, else -101; same size, else
// -2). The same record, or records over the same pixels, are a no-op.
int nr_image_copy(const nr_image *src, nr_image *dst);

// Copies `rows` rows of `rowBytes` bytes, each side stepping by its own pitch in
// bytes; nothing when dst and src are the same address.
void nr_rows_copy(uint8_t *dst, int32_t dstPitch, const uint8_t *src, int32_t srcPitch, int32_t rowBytes,
                  int32_t rows);

// Helpers outside the processing path.

// Allocates a record of a format index with pitches rounded up to multiples of 4;
// the record keeps the index. -101 unknown index, -103 planar 4:2:0 whose chroma
// width is not a multiple of 4, -2 for a size below 1, -201. Free with nr_image_free.
int nr_image_alloc(void *memory, uint32_t formatIndex, int32_t width, int32_t height, nr_image *out);

// Frees what nr_image_alloc or nr_image_clone allocated and zeroes the record.
void nr_image_free(void *memory, nr_image *img);

// Allocates a record like src (format index or layout word) and copies its pixels.
int nr_image_clone(void *memory, const nr_image *src, nr_image *out);

// A record over the w x h pixels of img starting at (x, y); img must carry its
// layout word and planes. -2 when the area leaves the image or does not start on
// the chroma grid of the layout; -101 for a refused layout.
int nr_image_sub(const nr_image *img, int32_t x, int32_t y, int32_t w, int32_t h, nr_image *out);

// One pixel as a packed value: Y in bits 16-23, U in 8-15, V in 0-7. Setting a
// pixel of a subsampled layout writes the chroma it shares with its neighbours.
// -2 outside the image, -101 for a refused layout.
int nr_image_pixel_get(const nr_image *img, int32_t x, int32_t y, uint32_t *yuv);
int nr_image_pixel_set(nr_image *img, int32_t x, int32_t y, uint32_t yuv);

// dst = clamp to 0..255 of ((v * scale + 128) >> 8) + offset for every sample of
// every plane (scale in 1/256). Same layout word and size required (-101, -2);
// works in place.
int nr_image_offset_scale(const nr_image *src, nr_image *dst, int32_t offset, int32_t scale);

#ifdef __cplusplus
}
#endif
