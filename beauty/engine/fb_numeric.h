#pragma once

// Float square root and 64-bit integer helpers of the beauty library. The 64-bit
// values are (low, high) pairs of 32-bit words; results agree with native int64
// arithmetic.

#include "fb_common.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct fb_i64
{
    uint32_t low;
    uint32_t high;
} fb_i64;

// Bit-trick estimate refined by three Newton steps, all in single precision.
float fb_sqrtf(float x);
// 0 when x (as double) is below 1e-6, else fb_sqrtf(x).
float fb_sqrtf_safe(float x);

// Exact 64-bit product; returns 10.
int fb_umul32(uint32_t a, uint32_t b, uint32_t *low, uint32_t *high);
void fb_i64_from_i32(int32_t v, fb_i64 *out);
// Arithmetic shift right by n (1-31).
void fb_i64_shr(const fb_i64 *v, int n, fb_i64 *out);
// Sum modulo 2^64; returns -1, 0 or 1 by the sign of the stored sum.
int fb_i64_add(fb_i64 a, fb_i64 b, fb_i64 *out);
// Product; 10, or -10 (out untouched) when it lies outside the signed 64-bit range.
int fb_i64_mul(fb_i64 a, fb_i64 b, fb_i64 *out);

static inline fb_i64 fb_i64_make(int64_t v)
{
    fb_i64 r;
    r.low = (uint32_t)((uint64_t)v & 0xFFFFFFFFu);
    r.high = (uint32_t)((uint64_t)v >> 32);
    return r;
}
static inline int64_t fb_i64_value(fb_i64 v) { return (int64_t)(((uint64_t)v.high << 32) | v.low); }

#ifdef __cplusplus
}
#endif
