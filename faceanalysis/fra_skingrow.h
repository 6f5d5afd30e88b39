#pragma once

// Outline-guided skin growing: the skin mask of one face from its outline. The face
// polygon is filled with 255, soft priors over the forehead and below the chin are
// limited by a skin-likelihood table, a band is marked around them, skin-coloured
// seeds are sampled in the prior and every seed grows into pixels of similar colour
// (values 64..255). Colours are (Y, Cb, Cr) triples of a format-32 copy of the work
// image. mem is handed on, never used; thread-safe on distinct images.

#include "fra.h"
#include "fra_image.h"
#include "fra_records.h"

#ifdef __cplusplus
extern "C" {
#endif

enum
{
    FRA_FORMAT_YCBCR_TAGGED = 19, // a Y, Cb, Cr view as the table limit takes it
    FRA_SKIN_SEEDS = 4096,
    FRA_SKIN_TABLE_SIZE = 262144
};

// Skin likelihood (0 never skin .. 255) indexed by (Y >> 4) * 16384 + (Cb >> 1) * 128
// + (Cr >> 1). A stand-in generated at build time from an analytic shape (see
// tables/make_fra_skin_table.cpp), not a table measured on photographs of skin.
extern const uint8_t fra_skin_table[FRA_SKIN_TABLE_SIZE];

static inline int fra_skin_table_index(int y, int cb, int cr)
{
    return (y >> 4) * 16384 + (cb >> 1) * 128 + (cr >> 1);
}

// Inside r (left and top clamped to [0, size - 1], right and bottom to [0, size],
// exclusive), every non-zero mask value u whose table entry T is below u becomes
// (s T + (256 - s) u) >> 8. 0, FRA_E_ARG (a null argument, an image not tagged 19,
// or sizes that differ).
int fra_skin_table_limit(const fra_input *ycc19, const fra_rect *r, int s, fra_image *mask8);

// Seed distance to a packed reference (Y << 16 | Cb << 8 | Cr) and growth distance.
static inline int fra_color_dist_packed(uint32_t ref, int y, int cb, int cr)
{
    const int dy = y - int((ref >> 16) & 0xff), dcb = cb - int((ref >> 8) & 0xff), dcr = cr - int(ref & 0xff);
    return ((dy * dy) >> 5) + 2 * dcb * dcb + 4 * dcr * dcr;
}
static inline int fra_color_dist(int y1, int cb1, int cr1, int y2, int cb2, int cr2)
{
    const int dy = y1 - y2, dcb = cb1 - cb2, dcr = cr1 - cr2;
    return ((dy * dy) >> 6) + dcb * dcb + 2 * dcr * dcr;
}

// The prior of the growth: the forehead's half ellipse and the chin's disk, limited
// by the table, into prior (cleared by the caller); the shrunk face polygon with 255
// into out (cleared by the caller); then prior = max(prior, out) with a band of 180
// beside its 255 pixels, b = w / 20 clamped to 3..7 wide. ycc19 is tagged 19; all
// three of one size. 0, FRA_E_ARG, FRA_E_NOMEM.
int fra_skin_prior(void *mem, const fra_input *ycc19, const fra_face_rec *face, fra_mask *out, fra_mask *prior);

// The skin mask of face (work coordinates; points 0 and 6 the jaw ends, 3 the chin,
// at least 7 points) in the work image into out (the work image's size): 255 inside
// the face polygon shrunk to 90 % about its centroid, grown values elsewhere.
// 0, FRA_E_ARG (a null argument, fewer than 7 points, a work side above 32,767,
// an output of another size), FRA_E_SEED_GRID, FRA_E_NO_SEED (out then holds the
// polygon), FRA_E_NOMEM, or a called operation's code.
int fra_skin_grow(void *mem, const fra_input *work, const fra_face_rec *face, fra_mask *out);

#ifdef __cplusplus
}
#endif
