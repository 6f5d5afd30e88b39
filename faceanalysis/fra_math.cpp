/*
 * Approximates the elementary functions from lookup tables, bit tricks and a few float operations.
 * The functions build on one another: fra_cos takes its magnitude from fra_sin and a square root,
 * fra_atan turns its argument into a cosine for fra_acos, and fra_powf chains fra_logf into
 * fra_exp_tab for positive bases. An approximation error in an inner function therefore shows up
 * in the outer one as well. Arguments are reduced or clamped before they become table indices,
 * because the lookups themselves check nothing. The only state is the seed that the caller hands
 * to fra_rand.
 */
#include "fra_math.h"

#include <cfloat>
#include <cstring>
#include <limits>

// Single-precision truncations are part of the results: this file is built without
// floating-point contraction, and float expressions stay float as written.

namespace {

const float kPi = 3.1415927f;
const double kLn2 = 0.693147;

int32_t floatBits(float x)
{
    int32_t i;
    std::memcpy(&i, &x, sizeof i);
    return i;
}

float bitsFloat(uint32_t u)
{
    float x;
    std::memcpy(&x, &u, sizeof x);
    return x;
}

bool isFinite(float x)
{
    // An infinity fails the second test, because inf - inf is NaN.
    return x == x && x - x == 0.0f;
}

// The square root of fra_sqrtf; the bit arithmetic wraps in 32 bits.
float sqrtBits(float x)
{
    // Halving the bit pattern roughly halves the exponent, and the two constants restore the bias
    // for sqrt(x) and 1/sqrt(x). For x = 4 the estimates are about 1.976 and 4 * 0.483 = 1.932, so
    // the Newton steps start near 1.954. The start value is above zero even for x = 0, which keeps
    // x / y defined.
    const int32_t h = floatBits(x) >> 1;
    const float root = bitsFloat(0x1FBCF800u + static_cast<uint32_t>(h));
    const float invRoot = bitsFloat(0x5F3759DFu - static_cast<uint32_t>(h));
    float y = (root + x * invRoot) * 0.5f;
    for (int step = 0; step < 3; ++step)
        y = (y + x / y) * 0.5f;
    return y;
}

// Table index trunc(v + 0.5): the product in single precision, the addition in double.
int roundIndex(float v)
{
    return static_cast<int>(static_cast<double>(v) + 0.5);
}

} // namespace

extern "C" {

int fra_isqrt(int n)
{
    if (n < 0)
        return 0;
    // For n = 10 the loop starts at bit = 4: rem becomes 6 and root 4. At bit = 1, 6 >= 5 leaves
    // rem = 1 and root = 3. For n = 0, bit is shifted down to 0 and the second loop does not run.
    int32_t rem = n;
    int32_t root = 0;
    int32_t bit = 1 << 30;
    while (bit > n)
        bit >>= 2;
    while (bit != 0) {
        if (rem >= root + bit) {
            rem -= root + bit;
            root = (root >> 1) + bit;
        } else {
            root >>= 1;
        }
        bit >>= 2;
    }
    return root;
}

float fra_sqrtf(float x)
{
    return sqrtBits(x);
}

float fra_exp_tab(float x)
{
    // The tables cover positive exponents only, so the work is done on |x| and a negative x is
    // answered with the reciprocal at the end.
    const float a = x < 0.0f ? -x : x;
    double r;
    if (!(a < 89.0f)) {
        // Beyond the table (and NaN): the largest and smallest values it could give.
        r = FLT_MAX;
    } else if (a <= 1.0f) {
        const int i = static_cast<int>(4096.0f * a);
        // j counts the steps of 1/1048576 left over after i, so it stays in 0..255. For a = 0.3, i
        // = 1228 and j = 314572 - 314368 = 204. The limit a = 1 gives i = 4096 and j = 0, the last
        // entry of T1.
        const int j = static_cast<int>(4096.0f * a * 256.0f) - 256 * i;
        r = static_cast<float>(fra_table_t2[j] * fra_table_t1[i]);
    } else {
        const int n = static_cast<int>(a);
        const float f = a - static_cast<float>(n);
        const int i = static_cast<int>(4096.0f * f);
        const int j = static_cast<int>(1048576.0f * f) - 256 * i;
        const double product = fra_table_e[n] * fra_table_t1[i] * fra_table_t2[j];
        // e^a passes FLT_MAX shortly before a reaches 89, so the product is clamped while still a
        // double, before the narrowing.
        r = product > FLT_MAX ? FLT_MAX : static_cast<float>(product);
    }
    const float result = static_cast<float>(r);
    return x < 0.0f || x != x ? 1.0f / result : result;
}

float fra_exp(float x)
{
    if (x < -88.0f)
        return 0.0f;
    return fra_exp_tab(x);
}

float fra_sin(float t)
{
    float d = t * 180.0f / kPi;
    if (!isFinite(d))
        return 0.0f;
    // Beyond 2^24 the float spacing reaches 2 and "d -= 360" still progresses, but
    // slowly; reduce whole turns first, exactly, in 64 bits.
    if (d > 16777216.0f || d < -16777216.0f) {
        // Keeps the conversion to int64_t within its range.
        if (d >= 9.0e18f || d <= -9.0e18f)
            return 0.0f;
        const int64_t whole = static_cast<int64_t>(d);
        // The remainder has the sign of d, so a negative angle still needs the loop below that
        // adds 360.
        d = static_cast<float>(whole % 360);
    }
    while (d > 360.0f)
        d -= 360.0f;
    while (d < 0.0f)
        d += 360.0f;
    if (d == 0.0f || d == 180.0f)
        return 0.0f;
    if (d == 90.0f)
        return 1.0f;
    if (d == 270.0f)
        return -1.0f;
    // The table covers one quadrant at four entries per degree; the other quadrants are mirrored
    // onto it. 150 degrees becomes 180 - 150 = 30 and reads index 120, the same entry as 30
    // degrees.
    if (d <= 90.0f)
        return fra_table_sin[roundIndex(4.0f * d)] / 1024.0f;
    if (d <= 180.0f)
        return fra_table_sin[roundIndex(4.0f * (180.0f - d))] / 1024.0f;
    if (d <= 270.0f)
        return -(fra_table_sin[roundIndex(4.0f * (d - 180.0f))] / 1024.0f);
    return -(fra_table_sin[roundIndex(4.0f * (360.0f - d))] / 1024.0f);
}

float fra_cos(float t)
{
    const float s = fra_sin(t);
    const float r = sqrtBits(1.0f - s * s);
    const float d = t * 180.0f / kPi;
    // Cosine is even, so the sign of the whole degrees can be dropped: -200 degrees gives g = 200
    // and a negative result. Angles that cannot be converted leave g = 0 and the root positive.
    int64_t g = 0;
    if (isFinite(d) && d < 9.0e18f && d > -9.0e18f) {
        g = static_cast<int64_t>(d);
        if (g < 0)
            g = -g;
        g %= 360;
    }
    return g >= 91 && g <= 269 ? -r : r;
}

float fra_acos(float x)
{
    float ax = x < 0.0f ? -x : x;
    if (!(ax <= 1.0f))
        ax = 1.0f;
    const int v = roundIndex(ax * 1024.0f);
    const uint16_t *cosTab = fra_table_cos;
    // The cosine table falls from 1024 towards 0, so a larger v lies at a smaller index. The stops
    // at lo + 1 and hi - 1 keep the reads of mid - 1 and mid + 1 inside the table. Equal
    // neighbours exist near 0 degrees, and whichever one mid meets first wins: v = 1023 ends at
    // index 5, or 1.25 degrees.
    int lo = 0;
    int hi = 359;
    int mid = 179;
    int index;
    int p;
    int q;
    for (;;) {
        const int c = cosTab[mid];
        if (v == c) {
            index = mid;
            goto found;
        }
        if (v > c) {
            if (v < cosTab[mid - 1]) {
                p = mid - 1;
                q = mid;
                break;
            }
            if (mid <= lo + 1) {
                p = lo;
                q = mid;
                break;
            }
            hi = mid;
        } else {
            if (v > cosTab[mid + 1]) {
                p = mid;
                q = mid + 1;
                break;
            }
            if (hi <= mid + 1) {
                p = mid;
                q = hi;
                break;
            }
            lo = mid;
        }
        mid = (lo + hi) / 2;
    }
    // Picks the closer of the two entries around v; a tie goes to p, the smaller angle.
    index = cosTab[p] - v > v - cosTab[q] ? q : p;
found:
    float degrees = static_cast<float>(index) / 4.0f;
    if (x < 0.0f)
        degrees = 180.0f - degrees;
    return degrees * kPi / 180.0f;
}

float fra_atan(float x)
{
    const float r = sqrtBits(x * x + 1.0f);
    const float a = fra_acos(1.0f / r);
    return x < 0.0f ? -a : a;
}

float fra_log_int(int n)
{
    if (n < 2)
        return 0.0f;
    // i is the smallest power with 2^i >= n, and m scales n into 4096..8192. For n = 10, i = 4 and
    // m = 10 << 9 = 5120, giving 3 * ln 2 + ln(1 + 1024/4096) = ln(8 * 1.25). The shift is 64-bit
    // because n above 2^30 needs i = 31.
    int i = 0;
    while ((int64_t(1) << i) < n)
        ++i;
    const int m = i > 12 ? n >> (i - 13) : n << (13 - i);
    return static_cast<float>((i - 1) * kLn2 + fra_table_ln[m - 4096]);
}

float fra_logf(float x)
{
    if (x != x || x < 0.0f)
        return std::numeric_limits<float>::quiet_NaN();
    if (x == 0.0f)
        return -std::numeric_limits<float>::infinity();
    if (!isFinite(x))
        return x;
    int b;
    float c;
    double sign;
    if (x >= 1.0f) {
        b = 0;
        // Brings x into the form 2^b * (1 + c) with c in 0..1. x = 10 stops at limit 16 with b = 3
        // and c = 0.25; an exact power such as 2 keeps b = 0 and c = 1, the last table entry.
        double limit = 2.0;
        while (!(x <= limit)) {
            ++b;
            limit *= 2.0;
        }
        // x / 2^b is exact: scaling by a power of two.
        c = static_cast<float>(static_cast<double>(x) / (limit * 0.5)) - 1.0f;
        sign = 1.0;
    } else {
        b = 1;
        double scale = 2.0;
        while (scale * x < 1.0) {
            ++b;
            scale *= 2.0;
        }
        c = static_cast<float>(scale * x) - 1.0f;
        sign = -1.0;
    }
    const int d = static_cast<int>(4096.0f * c);
    // The part of c below 1/4096 is divided by 1 + c, because that is the slope of the logarithm
    // there; e then indexes the fine table.
    const int e = static_cast<int>((4096.0f * c - static_cast<float>(d)) * 1024.0f / (c + 1.0f));
    return static_cast<float>(sign * b * kLn2 + fra_table_ln[d] + fra_table_ln2[e]);
}

float fra_powf(float a, float b)
{
    if (a != a || b != b)
        return std::numeric_limits<float>::quiet_NaN();
    if (a == 0.0f)
        return 0.0f;
    if (b == 0.0f)
        return 1.0f;
    if (a < 0.0f) {
        int64_t n;
        // Limits the exponent first, since converting a float outside the range of int64_t is
        // undefined.
        if (b >= 2147483647.0f)
            n = 2147483647;
        else if (b <= -2147483647.0f)
            n = -2147483647;
        else
            n = static_cast<int64_t>(b);
        float base = a;
        if (n < 0) {
            base = 1.0f / a;
            n = -n;
        }
        // Repeated multiplication; once the value is 0 or infinite, or the base is
        // -1, only the sign still changes.
        float r = 1.0f;
        for (int64_t k = 0; k < n; ++k) {
            r *= base;
            const float m = r < 0.0f ? -r : r;
            if (m == 0.0f || !isFinite(m) || base == -1.0f) {
                // An odd number of outstanding multiplications flips the sign once more. (-1)^4
                // stops at k = 0 with r = -1 and 3 left, so it becomes 1.
                if ((n - 1 - k) % 2 != 0)
                    r = -r;
                break;
            }
        }
        return r;
    }
    const float l = fra_logf(a) * b;
    if (l < -88.0f)
        return 0.0f;
    return fra_exp_tab(l);
}

int32_t fra_rand(int32_t *seed)
{
    if (!seed)
        return 0;
    uint32_t s = static_cast<uint32_t>(*seed);
    int32_t q[3];
    for (int k = 0; k < 3; ++k) {
        s = s * 1103515245u + 12345u;
        // Division rounds towards zero and keeps the sign, so q can be negative. The remainders
        // below are then negative too, and their sign bits spread into the upper bits of the
        // result; a shift or a mask here would change the sequence.
        q[k] = static_cast<int32_t>(s) / 65536;
    }
    *seed = static_cast<int32_t>(s);
    const uint32_t r = (static_cast<uint32_t>(q[0] % 2048) << 20) ^ (static_cast<uint32_t>(q[1] % 1024) << 10) ^
                       static_cast<uint32_t>(q[2] % 1024);
    return static_cast<int32_t>(r);
}

} // extern "C"
