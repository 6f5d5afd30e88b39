#pragma once

// Pyramid plane kernels on 8-bit work planes: unsigned planes (NR_PLANE_U8,
// 0..255) and signed detail planes (NR_PLANE_S8, bytes read as -128..127), given
// as a pointer to sample (0, 0), a pitch in samples and a size or rectangle.
// Geometry: coarse sample c(X, Y) sits on fine sample (2X, 2Y). No kernel
// allocates; all are thread-safe on distinct outputs.
//
// Each pyramid kernel has a sample-by-sample form (_plain) and an interior form
// (_fast) that runs the borders through the plain code and the interior as
// straight row loops; both give identical results. The entry forms clip the
// rectangle to what the planes hold and use the fast form.

#include "nr_plane.h"

#ifdef __cplusplus
extern "C" {
#endif

// Same-size kernels. Output may be either input.
// out = clamp to -128..127 of (a - b); a and b unsigned.
void nr_plane_sub(const uint8_t *a, int32_t pitchA, const uint8_t *b, int32_t pitchB, uint8_t *out,
                  int32_t pitchOut, int32_t width, int32_t height);
// out = clamp to 0..255 of (a + d); a unsigned, d signed.
void nr_plane_add(const uint8_t *a, int32_t pitchA, const uint8_t *d, int32_t pitchD, uint8_t *out,
                  int32_t pitchOut, int32_t width, int32_t height);
// out = clamp to -128..127 of ((gain * v + 128) >> 8), arithmetic shift; signed planes.
void nr_plane_scale(const uint8_t *src, int32_t pitchSrc, uint8_t *out, int32_t pitchOut, int32_t width,
                    int32_t height, int32_t gain);
// Sum of |v| over a signed plane.
uint32_t nr_plane_abs_sum(const uint8_t *src, int32_t pitch, int32_t width, int32_t height);

// Checking forms: 0, or -701 when the layout words do not fit.
// Subtract: a and b of the same unsigned 8-bit word, out signed 8-bit.
int nr_plane_sub_checked(const uint8_t *a, int32_t pitchA, uint32_t layoutA, const uint8_t *b, int32_t pitchB,
                         uint32_t layoutB, uint8_t *out, int32_t pitchOut, uint32_t layoutOut, int32_t width,
                         int32_t height);
// Add: a and out of the same unsigned 8-bit word, d signed 8-bit.
int nr_plane_add_checked(const uint8_t *a, int32_t pitchA, uint32_t layoutA, const uint8_t *d, int32_t pitchD,
                         uint32_t layoutD, uint8_t *out, int32_t pitchOut, uint32_t layoutOut, int32_t width,
                         int32_t height);
// Scale: source and output of the same word; a gain of 256 does nothing at all;
// any other gain needs NR_PLANE_S8.
int nr_plane_scale_checked(const uint8_t *src, int32_t pitchSrc, uint32_t layoutSrc, uint8_t *out,
                           int32_t pitchOut, uint32_t layoutOut, int32_t width, int32_t height, int32_t gain);

// Reduce: writes destination samples [x0, x1) x [y0, y1) (coarse coordinates) from
// an unsigned source of ws x hs samples with the binomial [1 2 1] x [1 2 1] / 16,
// rounded; at the source's edges the missing tap is dropped (columns 0 and 1 for
// X = 0, columns 2X - 1 and 2X when 2X + 1 >= ws), which equals mirroring the
// source without repeating its edge sample. Returns 0.
int nr_reduce(const uint8_t *src, int32_t pitchSrc, int32_t ws, int32_t hs, int32_t x0, int32_t x1,
              int32_t y0, int32_t y1, uint8_t *dst, int32_t pitchDst);

// Expand family: fine samples [x0, x1) x [y0, y1) from a coarse unsigned plane of
// wc x hc samples with truncating averages of the neighbouring coarse samples.
// When the rectangle reaches 2 * wc, the last odd column keeps what it held; when
// it reaches 2 * hc, the last odd row uses the expansion of the row above.
// nr_expand writes the expansion, nr_expand_add turns a signed detail plane into
// clamp to 0..255 of (detail + expansion) in place, nr_expand_sub turns an
// unsigned level into clamp to -128..127 of (level - expansion) in place.
// Returns 0.
int nr_expand(uint8_t *fine, int32_t pitchFine, int32_t x0, int32_t x1, int32_t y0, int32_t y1,
              const uint8_t *coarse, int32_t pitchCoarse, int32_t wc, int32_t hc);
int nr_expand_add(uint8_t *fine, int32_t pitchFine, int32_t x0, int32_t x1, int32_t y0, int32_t y1,
                  const uint8_t *coarse, int32_t pitchCoarse, int32_t wc, int32_t hc);
int nr_expand_sub(uint8_t *fine, int32_t pitchFine, int32_t x0, int32_t x1, int32_t y0, int32_t y1,
                  const uint8_t *coarse, int32_t pitchCoarse, int32_t wc, int32_t hc);

// The two forms behind the entry points; the rectangle must already lie inside
// what the planes hold (x1 <= ceil(ws / 2) for reduce, x1 <= 2 * wc for expand).
void nr_reduce_plain(const uint8_t *src, int32_t pitchSrc, int32_t ws, int32_t hs, int32_t x0, int32_t x1,
                     int32_t y0, int32_t y1, uint8_t *dst, int32_t pitchDst);
void nr_reduce_fast(const uint8_t *src, int32_t pitchSrc, int32_t ws, int32_t hs, int32_t x0, int32_t x1,
                    int32_t y0, int32_t y1, uint8_t *dst, int32_t pitchDst);

enum nr_expand_op
{
    NR_EXPAND_SET = 0,
    NR_EXPAND_ADD = 1,
    NR_EXPAND_SUB = 2
};
void nr_expand_plain(int op, uint8_t *fine, int32_t pitchFine, int32_t x0, int32_t x1, int32_t y0, int32_t y1,
                     const uint8_t *coarse, int32_t pitchCoarse, int32_t wc, int32_t hc);
void nr_expand_fast(int op, uint8_t *fine, int32_t pitchFine, int32_t x0, int32_t x1, int32_t y0, int32_t y1,
                    const uint8_t *coarse, int32_t pitchCoarse, int32_t wc, int32_t hc);

// The same on plane records, with the rectangle in image coordinates of the
// destination level. Each plane is addressed from its own origin; the source
// starts at the rectangle's first sample, so its size shrinks by what lies before.
// Both planes must be NR_PLANE_U8, else nothing is written; the rectangle is
// clipped to the planes. Return 0.
int nr_reduce_rect(const nr_plane *src, nr_plane *dst, int32_t x0, int32_t x1, int32_t y0, int32_t y1);
int nr_expand_rect(nr_plane *fine, const nr_plane *coarse, int32_t x0, int32_t x1, int32_t y0, int32_t y1);

// Any expand operation on plane records, rectangle in image coordinates of the fine
// level, without layout checks (the caller matches the sample kinds). A first odd
// sample whose even neighbour lies before the fine plane is skipped.
int nr_expand_planes(int op, nr_plane *fine, const nr_plane *coarse, int32_t x0, int32_t x1, int32_t y0,
                     int32_t y1);

#ifdef __cplusplus
}
#endif
