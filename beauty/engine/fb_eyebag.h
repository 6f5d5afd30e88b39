#pragma once

// The eye-bag template and the two mask operations that fit it under an eye: the
// half-plane clear that keeps one side of the template's dividing line, and the
// affine triangle warp from template to eye mask. Thread-safe on distinct masks.

#include "fb_common.h"
#include "fb_mask.h"

#ifdef __cplusplus
extern "C" {
#endif

enum
{
    FB_EYEBAG_WIDTH = 120,
    FB_EYEBAG_HEIGHT = 95,
    FB_EYEBAG_BYTES = FB_EYEBAG_WIDTH * FB_EYEBAG_HEIGHT // pitch 120
};

// 120 × 95 samples of 0 or 255 (3,821 of them 255): the shape of the bag under the
// first eye, the outer corner on the left.
extern const uint8_t *const fb_eyebag_template;

// Writes the template into an FB_EYEBAG_BYTES buffer; mirrored: column x takes
// column 119 - x (the second eye).
void fb_eyebag_copy(uint8_t *dst, int mirrored);

// Sets to 0 every sample (x, y) of the area with
// (x0 - x1)·(y - y0) - (y0 - y1)·(x - x0) > 0.
void fb_mask_clear_halfplane(uint8_t *buf, int pitch, const fb_rect *area, int x0, int y0, int x1, int y1);

// Draws the template triangle into the mask: every sample of the mask's bounding
// rectangle is mapped (single-precision affine map taking the mask points onto the
// template points) into the template's area and takes the bilinear template value
// when that is larger. Samples already 255 are kept. Collinear mask points
// (|det| < 1e-6) draw nothing.
void fb_mask_warp_triangle(const fb_mask *templ, const int32_t templatePoints[6], const int32_t maskPoints[6],
                           fb_mask *mask);

#ifdef __cplusplus
}
#endif
