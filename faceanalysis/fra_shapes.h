#pragma once

// Mask records and operations, and the shapes the face-region builders draw. Shapes
// go into 8-bit one-channel images, clipped to the image, in integer arithmetic
// with fra_isqrt (fall-offs in single precision with fra_sqrtf); they overwrite the
// pixels they cover. Points are int32 (x, y); an axes record is six int32: end A
// (x0, y0), apex (x1, y1), end B (x2, y2), with the centre at the integer halves of
// A + B, p = |A - centre| and q = |apex - centre| (integer roots). Half shapes keep
// the side of the line A-B on which the apex lies. Returned boxes are left, top
// inclusive, right, bottom exclusive.

#include "fra_image.h"

#ifdef __cplusplus
extern "C" {
#endif

// Sets width, height and pitch (width rounded up to a multiple of 4) and allocates
// pitch x height cleared bytes when that is positive (else the data pointer stays).
// The valid area is left as it is. 0, FRA_E_NULL, FRA_E_NOMEM.
int fra_mask_alloc(void *mem, fra_mask *m, int width, int height);
// Frees dst's pixels and gives it src's pitch, width, height and a copy of its
// pitch x height bytes. 0, FRA_E_NULL, FRA_E_NOMEM.
int fra_mask_clone(void *mem, const fra_mask *src, fra_mask *dst);
// free(*p) and *p = null; null-safe.
void fra_free_ptr(void *mem, void **p);
// The mask's data, pitch, width and height become the image's; the valid area is
// untouched and no pixels are copied.
void fra_mask_wrap_image(fra_mask *out, const fra_image *img);

// Wherever src is non-zero and above dst, dst takes it; each walked with its own
// pitch. 0, FRA_E_NULL, FRA_E_ARG (widths or heights differ).
int fra_mask_max_merge(const fra_mask *src, fra_mask *dst);
// Above t -> 255, else 0. 0 or FRA_E_NULL.
int fra_mask_threshold(fra_mask *m, int t);
// Inclusive bounds of the pixels equal to v, (0, 0, 0, 0) when none. 0, FRA_E_NULL.
int fra_mask_value_bounds(const fra_mask *m, int v, fra_rect *out);
// Number of pixels equal to v; 0 for null.
int fra_image_count_value(const fra_image *img, int v);
// New 8-bit image of a's size with a's pixels, 0 where a and b are both 255; null for
// a null argument or no memory.
fra_image *fra_image_clear_common(void *mem, const fra_image *a, const fra_image *b);
// Stores v in a library-wide atomic integer (written by the builders, read by
// nothing but fra_flag for tests).
void fra_set_flag(int v);
int fra_flag(void);

// Disk dx^2 + dy^2 <= r^2. 0 or FRA_E_NULL (image or centre).
int fra_draw_disk(fra_image *img, const int32_t *centre, int r, int value);
// The same disk with value * (1 - |pixel - p| / r), truncated, 0 when negative.
int fra_draw_disk_falloff(fra_image *img, const int32_t *centre, const int32_t *p, int r, int value);
// ... with the larger of the distances to p1 and p2.
int fra_draw_two_disk_falloff(fra_image *img, const int32_t *centre, const int32_t *p1, const int32_t *p2, int r,
                              int value);
// Full ellipse: inside when d^2 <= b^2, or d^2 <= a^2 and the two focal distances
// sum to at most 2a (a = max(p, q), b = min(p, q)). p == q draws the disk; p or q
// of 0 draws nothing. Expects image and axes.
int fra_draw_ellipse(fra_image *img, const int32_t *axes, int value);
// Disk of radius p around the centre, apex side. 0 or FRA_E_NULL.
int fra_draw_half_disk(fra_image *img, const int32_t *axes, int value);
// Ellipse (inner test d^2 < b^2), apex side.
int fra_draw_half_ellipse(fra_image *img, const int32_t *axes, int value);
// Half disk with value * (1 - 0.6 |pixel - centre| / p); *box (may be null) the
// written pixels' bounds, started at the centre. 0 or FRA_E_NULL.
int fra_draw_half_disk_falloff(fra_image *img, const int32_t *axes, int value, fra_rect *box);
// Half ellipse with value * (1 - 0.6 |pixel - centre| / max(p, q)).
int fra_draw_half_ellipse_falloff(fra_image *img, const int32_t *axes, int value, fra_rect *box);

// Scanline fill of the polygon of n points over the rows clip.top .. clip.bottom - 1
// and columns clip.left .. clip.right - 1 (the caller keeps the clip inside the
// plane). On row 0 the horizontal edges also record their end points. 0,
// FRA_E_NULL, FRA_E_NOMEM.
int fra_fill_polygon(void *mem, uint8_t *plane, int pitch, const fra_rect *clip, const int32_t *points, int n,
                     uint8_t value);

#ifdef __cplusplus
}
#endif
