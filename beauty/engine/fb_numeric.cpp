/*
 * Computes square roots from bit-pattern estimates and does 64-bit arithmetic on word pairs by
 * converting to native integers and back. Both multiply functions report success as 10, not 0.
 */
#include "fb_numeric.h"

#include <cstring>

namespace {

uint32_t floatBits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

float bitsFloat(uint32_t u)
{
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}

} // namespace

float fb_sqrtf(float x)
{
    // i = bits >> 1 (arithmetic); unsigned sums keep the wrap defined.
    const int32_t bits = int32_t(floatBits(x));
    const uint32_t i = uint32_t(bits >> 1);
    // a approximates the root directly and b as x times an inverse root; their mean is the
    // starting value for the Newton steps.
    const float a = bitsFloat(i + 0x1FBCF800u);
    const float b = x * bitsFloat(0x5F3759DFu - i);
    float c = (a + b) * 0.5f;
    for (int k = 0; k < 3; ++k)
        c = (x / c + c) * 0.5f;
    return c;
}

// Negative input is also below the limit and gives 0.
float fb_sqrtf_safe(float x) { return double(x) < 1e-6 ? 0.0f : fb_sqrtf(x); }

int fb_umul32(uint32_t a, uint32_t b, uint32_t *low, uint32_t *high)
{
    const uint64_t p = uint64_t(a) * b;
    if (low)
        *low = uint32_t(p);
    if (high)
        *high = uint32_t(p >> 32);
    return 10;
}

void fb_i64_from_i32(int32_t v, fb_i64 *out)
{
    if (out)
        *out = fb_i64_make(v);
}

void fb_i64_shr(const fb_i64 *v, int n, fb_i64 *out)
{
    if (!v || !out)
        return;
    const int64_t value = fb_i64_value(*v);
    if (n <= 0)
        *out = *v;
    else if (n >= 63)
        *out = fb_i64_make(value < 0 ? -1 : 0);
    else
        *out = fb_i64_make(value >> n);
}

int fb_i64_add(fb_i64 a, fb_i64 b, fb_i64 *out)
{
    // Unsigned addition wraps without undefined behaviour: the largest int64 plus 1 stores the
    // smallest and returns -1.
    const uint64_t sum = uint64_t(fb_i64_value(a)) + uint64_t(fb_i64_value(b));
    const fb_i64 r = fb_i64_make(int64_t(sum));
    if (out)
        *out = r;
    const int64_t s = fb_i64_value(r);
    return s < 0 ? -1 : (s > 0 ? 1 : 0);
}

int fb_i64_mul(fb_i64 a, fb_i64 b, fb_i64 *out)
{
    int64_t product = 0;
    if (__builtin_mul_overflow(fb_i64_value(a), fb_i64_value(b), &product))
        return -10;
    if (out)
        *out = fb_i64_make(product);
    return 10;
}
