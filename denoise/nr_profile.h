#pragma once

// Noise profiles: per plane (luminance, then the two chrominance planes) and per
// pyramid level ("band"), a curve of 256 values mapping the brightness of the
// coarsest luminance level to a noise amplitude. The profile is estimated from an
// image by collecting, per band, a histogram of local variances over brightness,
// and is serialised into a block of 1024 uint32 (host byte order).
//
// Records belong to one thread at a time; the functions keep no state.

#include "nr_image.h"

#ifdef __cplusplus
extern "C" {
#endif

#define NR_PROFILE_PLANES 3
#define NR_PROFILE_BANDS 4
#define NR_CURVE_LENGTH 256
#define NR_CURVE_LOG2 8
#define NR_PROFILE_WORDS 1024 // serialised block: 4096 bytes

// Histogram of one band: 256 brightness rows of 64 variance counters.
#define NR_HIST_VARIANCES 64
#define NR_HIST_COUNTERS (NR_CURVE_LENGTH * NR_HIST_VARIANCES)

// Working memory of one estimation tile is kept at or below this.
#define NR_ESTIMATE_TILE_BUDGET 3538944

typedef struct nr_band
{
    int32_t log2_length; // 8 for every curve the engine makes
    int32_t number;      // pyramid level the curve describes, 0..3
    uint8_t *curve;      // 256-byte buffer owned by the profile's tables
} nr_band;

typedef struct nr_profile_plane
{
    int32_t band_count; // 0..4
    nr_band bands[NR_PROFILE_BANDS];
} nr_profile_plane;

typedef struct nr_profile
{
    int32_t plane_count; // 3 with data, 0 when empty
    nr_profile_plane planes[NR_PROFILE_PLANES];
    uint8_t *tables; // the 3 x 4 curve buffers in one block
} nr_profile;

// Histograms of an estimation: band counts per plane and 32-bit counters indexed
// by brightness * 64 + variance index.
typedef struct nr_hist_set
{
    int32_t band_count[NR_PROFILE_PLANES];
    uint32_t *counts[NR_PROFILE_PLANES][NR_PROFILE_BANDS]; // NR_HIST_COUNTERS each, or null
    uint32_t *block;
    uint32_t layout; // layout word the histograms were collected from
} nr_hist_set;

struct nr_context;

// Band tables: the twelve 256-byte curve buffers, allocated once for the holder
// and zeroed; the profile is left empty. 0, -2, -201. A profile that already has
// tables keeps them.
int nr_profile_alloc_tables(void *memory, nr_profile *profile);
// Frees the tables and zeroes the record; null is accepted.
void nr_profile_free_tables(void *memory, nr_profile *profile);

// Sets the profile to three planes of lumaBands, chromaBands and chromaBands bands
// (0..4 each), every band of length 256, numbered from 0, with zeroed curves.
// 0, or -2 without tables or with a count out of range.
int nr_profile_set_bands(nr_profile *profile, int32_t lumaBands, int32_t chromaBands);

// Marks the profile empty (plane count 0); the tables stay.
void nr_profile_clear(nr_profile *profile);

// Serialises the profile into block[1024]: plane count, then per plane its band
// count and per band log2 length, number and curve bytes, without padding; the
// rest of the block is zeroed. 0 or -2 (null pointers, a profile that does not
// fit).
int nr_profile_export(const nr_profile *profile, uint32_t *block);

// Reads a serialised profile back into the existing tables. The block is checked
// first: plane count 0 or 3, band counts 0..4, log2 lengths 0..8, band numbers
// 0..3, and the whole within 4096 bytes. A bad block returns -2 and leaves the
// profile as it was; -2 also without tables.
int nr_profile_import(const uint32_t *block, nr_profile *profile);

// Copies plane count, band counts, lengths, numbers and curve bytes into dst's
// existing tables. 0, or -2 for null records or missing tables.
int nr_profile_copy(const nr_profile *src, nr_profile *dst);

// Multiplies band j of plane 0 by lumaFactors[j] / 256 and band j of the other
// planes by chromaFactors[j] / 256: (c * d + 128) >> 8, a zero entry with d > 256
// becoming (d - 128) >> 8, results limited to 0..255.
void nr_profile_scale(nr_profile *profile, const int32_t lumaFactors[4], const int32_t chromaFactors[4]);

// One curve entry scaled by d / 256 as nr_profile_scale does.
uint8_t nr_curve_scale_entry(uint8_t c, int32_t d);

// Level counts of an image of a layout word: w and h after the layout's evenness
// rule, L = 2 up to 76,800 pixels, 3 up to 307,199, else 4; C = L - 1 for every
// subsampled layout, L for 4:4:4. The estimation always builds the chrominance
// bands, whatever the chrominance settings.
void nr_profile_levels(uint32_t layout, int32_t width, int32_t height, int32_t *lumaLevels,
                       int32_t *chromaLevels);

// Estimates the kept profile of the context from the whole image (a record made
// by nr_image_from_offscreen, or one carrying its layout word), with the level
// counts of nr_profile_levels. Runs on the calling thread. 0, -2 (null context or
// image, missing tables), -101 (layout), -201.
int nr_profile_estimate(struct nr_context *ctx, const nr_image *img);

// The same with given level counts (L 1..4, C 0..4) into any profile with tables.
int nr_profile_estimate_levels(void *memory, const nr_image *img, int32_t lumaLevels, int32_t chromaLevels,
                               nr_profile *profile);

// Steps of the estimation.

// Estimated working bytes of one estimation tile of tw x th (64-bit).
int64_t nr_profile_tile_bytes(int32_t tw, int32_t th, int32_t lumaLevels, int32_t chromaLevels,
                              uint32_t layout);

// Estimation tile size for a W x H image: each side rounded up to 2^max(L, C),
// then shrunk by that step, from the larger side, until the tile fits the budget.
void nr_profile_tile_size(int32_t width, int32_t height, int32_t lumaLevels, int32_t chromaLevels,
                          uint32_t layout, int32_t *tileWidth, int32_t *tileHeight);

// Peak of one histogram row of 64 counters: the index (0 when the count is 0), and
// its count through `count` when not null.
int32_t nr_hist_peak(const uint32_t *row, uint32_t *count);

// A fitted curve from one band's histogram (256 rows of 64 counters), values 0..63.
void nr_curve_fit(const uint32_t *hist, uint8_t *curve);

// A curve derived from a reference curve and a band's histogram, values 0..255.
void nr_curve_derive(const uint32_t *hist, const uint8_t *reference, uint8_t *curve);

// Leading zero entries become 1 up to the first non-zero entry; an all-zero curve
// stays zero.
void nr_curve_lift_leading(uint8_t *curve, int32_t length);

// Turns collected histograms into curves for an image of `pixels` pixels: the
// reference band r is 0 up to 614,399 pixels, 1 up to 2,457,599, else 2. Plane 0
// fits bands 0..r and derives the later ones from its band r; planes 1 and 2 fit
// bands 0..max(0, C - L + r) and derive the rest from plane 0's band r. Each curve
// is finished (leading zeros lifted) before the next one is made. The profile
// gets the histograms' band counts. 0 or -2.
int nr_profile_finish_curves(const nr_hist_set *hist, int64_t pixels, nr_profile *profile);

// Histogram sets: zeroed counters for the given band counts (0..4 each). 0, -2, -201.
int nr_hist_alloc(void *memory, nr_hist_set *hist, int32_t lumaBands, int32_t chromaBands, uint32_t layout);
void nr_hist_free(void *memory, nr_hist_set *hist); // a zeroed record is accepted

// Accumulation over several images or rectangles, into histograms held by the
// context (four luminance bands; three chrominance bands for subsampled layouts,
// four for 4:4:4, none when the context's chrominance strength or threshold is 0).
// origin is the position of img's pixel (0, 0) in the caller's frame and rect
// (x, y, w, h) the area to add, in the same frame; it is clipped to the image.
// 0, -2 (null records, an area off the chroma grid, a layout other than the one
// accumulated so far), -101, -201.
int nr_profile_accumulate(struct nr_context *ctx, const nr_image *img, const int32_t origin[2],
                          const int32_t rect[4]);
// Turns the accumulated histograms into the kept profile as for an image of
// 4,915,200 pixels and frees them. 0, or -2 without accumulated histograms.
int nr_profile_finish(struct nr_context *ctx);
// Discards the accumulated histograms.
void nr_profile_reset(struct nr_context *ctx);

// Raises every curve value below `floor` to it.
void nr_profile_floor(nr_profile *profile, int32_t floor);

// Adds the counters of one histogram band into another (saturating).
void nr_hist_add_band(uint32_t *dst, const uint32_t *src);

// Marks (marks[i] = 1, else 0) the curve values that differ by more than
// `tolerance` from each of their neighbours (from their one neighbour at the ends).
void nr_curve_mark_jumps(const uint8_t *curve, int32_t length, int32_t tolerance, uint8_t *marks);

// Fills each run of marked values by linear interpolation between the unmarked
// values around it (rounded); a run at an end takes its one unmarked neighbour,
// and a curve without unmarked values is left alone.
void nr_curve_fill_marked(uint8_t *curve, int32_t length, const uint8_t *marks);

#ifdef __cplusplus
}
#endif
