#pragma once

// Entry points of the noise reduction engine. A context owns four worker threads,
// the settings, a kept noise profile and the buffers of one call; it is used by one
// calling thread at a time. Images come as IQOffscreenImage records of the formats
// 0x401, 0x501, 0x503, 0x601, 0x801 and 0x802.
//
// Levels are 0..100 (values outside are clamped). Luminance and chrominance levels
// set strength and threshold: strength = level x 80 / 50 (chrominance x 90 / 50)
// up to level 50, then 80 (90); threshold = 50 up to level 50, then the level.
// A chrominance level of 0 leaves the chroma bytes as they are; a luminance level
// of 0 leaves the luma bytes as they are.

#include "nr_context.h"
#include "nr_pipeline.h"

#ifdef __cplusplus
extern "C" {
#endif

// 0 or -201 (*out null, nothing left behind).
int nr_create(nr_context **out);
int nr_create_ex(void *memory, nr_context **out);
// Stops the workers and frees the context; null is accepted.
void nr_destroy(nr_context *ctx);
void nr_destroy_ex(nr_context *ctx);

// 0 selects mode 4, 1 mode 6; other values return -401 and change nothing.
int nr_set_mode(nr_context *ctx, int mode);
int nr_set_luminance(nr_context *ctx, int level);
int nr_set_chrominance(nr_context *ctx, int level);
int nr_set_level(nr_context *ctx, int level); // both of the above
// Luminance detail = level x 20 / 50; the chrominance detail stays.
int nr_set_detail(nr_context *ctx, int level);

// Estimates the kept profile from img and, when out is not null, copies its
// serialised form (1024 words) into out. 0, -2, -101, -201.
int nr_estimate_profile(nr_context *ctx, const IQOffscreenImage *img, uint32_t *out);
// Null: the kept profile becomes empty (the next nr_process estimates from its
// source). Otherwise the profile is read back from its serialised form. 0, -2
// (null context or a damaged block, the kept profile then unchanged).
int nr_restore_profile(nr_context *ctx, const uint32_t *profile);

// Noise reduction of src into dst, which must already have its planes and may be
// src. -2 null pointers; -103 when width, height or format differ (nothing
// written); -101 for a format not accepted; then what nr_run returns. The kept
// profile is used when it has the bands the image needs, else the source is
// estimated for this call.
int nr_process(nr_context *ctx, const IQOffscreenImage *src, IQOffscreenImage *dst, nr_progress_fn progress,
               void *user);

// Operations outside the application's path.

// Store one per-level offset (chroma 0 the luminance table, else chrominance;
// level 0..3) and return the previous value; -1 for a null context or a level out
// of range.
int nr_set_threshold_offset(nr_context *ctx, int value, int chroma, int level);
int nr_set_strength_offset(nr_context *ctx, int value, int chroma, int level);
int nr_set_detail_offset(nr_context *ctx, int value, int chroma, int level);

// Working memory one worker needs for a YUYV tile of width x height under the
// current settings, estimation or processing: the tile estimate plus 8192 bytes,
// at most 3,670,016. 0 for a null context or an empty size.
int64_t nr_estimate_tile_memory(const nr_context *ctx, int32_t width, int32_t height);
int64_t nr_process_tile_memory(const nr_context *ctx, int32_t width, int32_t height);

// Does nothing; returns 0.
int nr_init(void);

#ifdef __cplusplus
}
#endif
