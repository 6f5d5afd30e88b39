#include "fra_math.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

namespace {

const double kPi = 3.14159265358979323846;

float rad(double degrees)
{
    return static_cast<float>(degrees * kPi / 180.0);
}

// Degrees to radians the way the library returns its angles.
float libRad(float degrees)
{
    return degrees * 3.1415927f / 180.0f;
}

TEST(FraMath, WorkedValues)
{
    struct IsqrtCase
    {
        int n, root;
    } roots[] = {{99, 9}, {100, 10}, {2147483647, 46340}, {-5, 0}, {0, 0}, {1, 1}, {3, 1}, {4, 2}};
    for (const IsqrtCase &c : roots)
        EXPECT_EQ(fra_isqrt(c.n), c.root) << c.n;

    EXPECT_EQ(fra_sqrtf(2.0f), 1.4142135f);
    EXPECT_GT(fra_sqrtf(0.0f), 0.0f);
    EXPECT_LT(fra_sqrtf(0.0f), 1e-20f);

    EXPECT_EQ(fra_exp(-100.0f), 0.0f);
    EXPECT_EQ(fra_exp(0.0f), 1.0f);
    EXPECT_EQ(fra_exp(1.0f), 2.718282f);
    EXPECT_EQ(fra_exp(-1.0f), 1.0f / 2.718282f);

    EXPECT_EQ(fra_sin(rad(90)), 1.0f);
    EXPECT_EQ(fra_sin(rad(30)), 511.0f / 1024.0f);
    EXPECT_EQ(fra_sin(rad(-90)), -1.0f);
    EXPECT_NEAR(fra_cos(0.0f), 1.0f, 1e-6f);
    EXPECT_NEAR(fra_cos(rad(180)), -1.0f, 1e-6f);

    struct AngleCase
    {
        float x;
        float degrees;
    } acos[] = {{1.0f, 0.0f}, {0.0f, 89.75f}, {-1.0f, 180.0f}, {0.5f, 60.0f}, {0.7f, 45.5f}};
    for (const AngleCase &c : acos)
        EXPECT_FLOAT_EQ(fra_acos(c.x), libRad(c.degrees)) << c.x;
    EXPECT_FLOAT_EQ(fra_acos(-1.0f), 3.1415927f);
    EXPECT_FLOAT_EQ(fra_atan(1.0f), libRad(45.0f));
    EXPECT_FLOAT_EQ(fra_atan(-1.0f), -libRad(45.0f));
    EXPECT_EQ(fra_atan(0.0f), 0.0f);

    EXPECT_EQ(fra_log_int(1), 0.0f);
    EXPECT_EQ(fra_log_int(2), 0.693147f);
    EXPECT_EQ(fra_log_int(3), static_cast<float>(0.693147 + 0.405465));

    EXPECT_EQ(fra_powf(-2.0f, 3.0f), -8.0f);
    EXPECT_EQ(fra_powf(2.0f, 0.0f), 1.0f);
    EXPECT_EQ(fra_powf(0.0f, 5.0f), 0.0f);
    EXPECT_EQ(fra_powf(-2.0f, -2.0f), 0.25f);
    EXPECT_EQ(fra_powf(-1.5f, 3.7f), -3.375f); // the exponent is truncated
}

TEST(FraMath, TablesHoldTheirValues)
{
    // Entry 120 (30 degrees) is 1023.99.../2 floored: 511. COS comes from its own
    // definition: entry 240 (60 degrees) is floor(1024 * 0.5000000000000001) = 512.
    EXPECT_EQ(fra_table_sin[120], 511);
    EXPECT_EQ(fra_table_cos[240], 512);
    EXPECT_EQ(fra_table_sin[0], 0);
    EXPECT_EQ(fra_table_sin[360], 1024);
    EXPECT_EQ(fra_table_cos[0], 1024);
    EXPECT_EQ(fra_table_cos[360], 0);
    EXPECT_EQ(fra_table_cos[182], 717);
    EXPECT_EQ(fra_table_cos[180], 724);
    for (int k = 0; k < 360; ++k)
        ASSERT_GE(fra_table_cos[k], fra_table_cos[k + 1]) << k;

    EXPECT_EQ(fra_table_ln[4096], 0.693147);
    EXPECT_EQ(fra_table_ln[2048], 0.405465);
    EXPECT_EQ(fra_table_t1[4096], 2.718282);
    EXPECT_EQ(fra_table_t1[0], 1.0);
    EXPECT_EQ(fra_table_t2[0], 1.0);
    EXPECT_EQ(fra_table_e[1], static_cast<double>(static_cast<float>(M_E)));
    EXPECT_EQ(fra_table_e[88], static_cast<double>(static_cast<float>(std::exp(88.0))));
    EXPECT_EQ(fra_table_ln2[1024], 0.000244);
    // Six decimals: every stored value is a whole number of millionths.
    for (int k = 0; k <= 4096; k += 37)
        EXPECT_NEAR(fra_table_ln[k] * 1e6, std::round(fra_table_ln[k] * 1e6), 1e-6) << k;
}

TEST(FraMath, IsqrtIsTheFloorOfTheRoot)
{
    for (int n = 0; n < (1 << 24); ++n) {
        const int r = fra_isqrt(n);
        if (int64_t(r) * r > n || int64_t(r + 1) * (r + 1) <= n)
            FAIL() << "n = " << n << " root " << r;
    }
    std::mt19937 rng(33);
    std::uniform_int_distribution<int> any(0, INT32_MAX);
    for (int i = 0; i < 1000000; ++i) {
        const int n = any(rng);
        const int64_t r = fra_isqrt(n);
        if (r * r > n || (r + 1) * (r + 1) <= n)
            FAIL() << "n = " << n << " root " << r;
    }
}

// The sine table gives floor(1024 sin) at the nearest quarter degree: at most 1/1024
// below, and an angle at most 1/8 degree away (slope at most 1).
const double kSinTolerance = 1.0 / 1024 + kPi / 1440 + 1e-5;

TEST(FraMath, SineAndCosineFollowTheTable)
{
    for (double deg = -730.0; deg <= 730.0; deg += 0.0137) {
        const float t = rad(deg);
        const double reference = std::sin(static_cast<double>(t));
        ASSERT_NEAR(fra_sin(t), reference, kSinTolerance) << deg;

        // cos is sqrt(1 - s^2): its square is off by at most |s^2 - sin^2| <= 2 ds.
        const double c = fra_cos(t);
        const double refCos = std::cos(static_cast<double>(t));
        ASSERT_NEAR(c * c, refCos * refCos, 2 * kSinTolerance + 1e-6) << deg;
        // The sign comes from whole degrees: 90 to 91 degrees stay positive.
        const double whole = std::fmod(std::fabs(std::trunc(deg)), 360.0);
        if (std::fabs(refCos) > 0.1 || whole == 90.0) {
            const bool negative = whole >= 91 && whole <= 269;
            ASSERT_EQ(c < 0, negative) << deg;
        }
    }
    EXPECT_GT(fra_cos(rad(90.5)), 0.0f);
    EXPECT_LT(fra_cos(rad(91.5)), 0.0f);
    EXPECT_GT(fra_cos(rad(-90.5)), 0.0f);
    EXPECT_LT(fra_cos(rad(269.5)), 0.0f);
    EXPECT_GT(fra_cos(rad(270.5)), 0.0f);
}

// acos picks the table entry nearest to round(1024 |x|): entries lie at most 5 apart
// and 1 below 1024 cos, and the rounding adds 1/2: the cosine of the result is
// within 5/1024 of x (index 360 is never taken, which costs 4.47 at x = 0).
const double kAcosCosTolerance = 5.0 / 1024;

// The bisection of the arc cosine as described, step by step, over the table: where
// neighbouring entries are equal, the entry it stops on depends on the path from
// mid = 179, and a value half way between two entries goes to the smaller angle.
static int bisectedIndex(int v)
{
    const uint16_t *t = fra_table_cos;
    int lo = 0, hi = 359, mid = 179;
    int p = 0, q = 0;
    for (;;) {
        if (v == t[mid])
            return mid;
        if (v > t[mid]) {
            if (v < t[mid - 1]) {
                p = mid - 1, q = mid;
                break;
            }
            if (mid <= lo + 1) {
                p = lo, q = mid;
                break;
            }
            hi = mid;
        } else {
            if (v > t[mid + 1]) {
                p = mid, q = mid + 1;
                break;
            }
            if (hi <= mid + 1) {
                p = mid, q = hi;
                break;
            }
            lo = mid;
        }
        mid = (lo + hi) / 2;
    }
    return t[p] - v > v - t[q] ? q : p;
}

TEST(FraMath, ArcCosineStopsWhereTheBisectionDoes)
{
    int plateaus = 0, ties = 0;
    for (int k = 1; k < 360; ++k) {
        plateaus += fra_table_cos[k] == fra_table_cos[k - 1];
        ties += (fra_table_cos[k - 1] - fra_table_cos[k]) % 2 == 0 && fra_table_cos[k - 1] > fra_table_cos[k] + 1;
    }
    ASSERT_GT(plateaus, 0);
    ASSERT_GT(ties, 0);
    for (int v = 0; v <= 1024; ++v) {
        const float x = v / 1024.0f;
        ASSERT_FLOAT_EQ(fra_acos(x), libRad(bisectedIndex(v) / 4.0f)) << v;
        // 1024 |x| = v - 1/2 exactly: the rounding takes it up to v.
        if (v > 0) {
            ASSERT_FLOAT_EQ(fra_acos((2 * v - 1) / 2048.0f), libRad(bisectedIndex(v) / 4.0f)) << v;
        }
    }
}

TEST(FraMath, ArcCosineAndArcTangentFollowTheTable)
{
    for (int v = 0; v <= 1024; ++v) {
        const float x = v / 1024.0f;
        const float a = fra_acos(x);
        ASSERT_NEAR(std::cos(static_cast<double>(a)), x, kAcosCosTolerance) << v;
        if (v > 0) {
            ASSERT_FLOAT_EQ(fra_acos(-x), libRad(180.0f) - a) << v;
        }
        ASSERT_GE(a, 0.0f);
        ASSERT_LT(a, libRad(90.0f));
    }
    for (double x = -50.0; x <= 50.0; x += 0.0071) {
        const float fx = static_cast<float>(x);
        const float a = fra_atan(fx);
        const double expectCos = 1.0 / std::sqrt(1.0 + x * x);
        ASSERT_NEAR(std::cos(static_cast<double>(a)), expectCos, kAcosCosTolerance + 1e-6) << x;
        ASSERT_EQ(a < 0, fx < 0 && a != 0.0f) << x;
        ASSERT_NEAR(a, std::atan(x), 0.08) << x;
    }
}

// T1 and T2 hold six decimals (5e-7 each), j is truncated below 2^-20 (9.6e-7), E
// and the result are single precision: a relative error below 2.5e-6.
TEST(FraMath, ExponentialFollowsTheTables)
{
    for (double x = -87.0; x <= 88.0; x += 0.00317) {
        const float fx = static_cast<float>(x);
        const double reference = std::exp(static_cast<double>(fx));
        ASSERT_NEAR(fra_exp(fx) / reference, 1.0, 2.5e-6) << x;
    }
    // The whole range the library may pass, beyond the table included.
    for (double x = -100.0; x <= 100.0; x += 0.01) {
        const float r = fra_exp(static_cast<float>(x));
        ASSERT_TRUE(std::isfinite(r)) << x;
        ASSERT_GE(r, 0.0f) << x;
        if (x < -88.0) {
            ASSERT_EQ(r, 0.0f) << x;
        }
    }
    EXPECT_EQ(fra_exp_tab(89.0f), FLT_MAX);
    EXPECT_EQ(fra_exp_tab(100.0f), FLT_MAX);
    EXPECT_EQ(fra_exp_tab(-89.0f), 1.0f / FLT_MAX);
    EXPECT_EQ(fra_exp_tab(88.9f), FLT_MAX); // e^88.9 is beyond single precision
    EXPECT_EQ(fra_exp_tab(std::numeric_limits<float>::infinity()), FLT_MAX);
    EXPECT_EQ(fra_exp_tab(std::numeric_limits<float>::quiet_NaN()), 1.0f / FLT_MAX);
}

TEST(FraMath, LogarithmsFollowTheTables)
{
    // LN holds six decimals; ln 2 is taken as 0.693147 (1.8e-7 short per octave).
    for (int n = 2; n <= 8192; ++n)
        ASSERT_NEAR(fra_log_int(n), std::log(n), 1e-6 + 13 * 1.9e-7) << n;
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> any(8193, INT32_MAX);
    for (int i = 0; i < 100000; ++i) {
        const int n = any(rng);
        // The shift keeps 13 bits: the mantissa is at most 1/4096 short.
        ASSERT_NEAR(fra_log_int(n), std::log(n), 2.5e-4 + 31 * 1.9e-7) << n;
    }
    EXPECT_NEAR(fra_log_int(INT32_MAX), std::log(2147483647.0), 2.5e-4);
    EXPECT_NEAR(fra_log_int(1 << 30), 30 * 0.693147, 1e-5);

    // LN2 at six decimals and its index truncation add about 1e-6.
    for (double e = -30.0; e <= 30.0; e += 0.00123) {
        const float x = static_cast<float>(std::exp(e));
        const double octaves = std::fabs(std::log2(static_cast<double>(x))) + 1;
        ASSERT_NEAR(fra_logf(x), std::log(static_cast<double>(x)), 2.5e-6 + octaves * 1.9e-7) << x;
    }
    EXPECT_NEAR(fra_logf(FLT_MAX), std::log(static_cast<double>(FLT_MAX)), 1e-4);
    EXPECT_NEAR(fra_logf(FLT_MIN), std::log(static_cast<double>(FLT_MIN)), 1e-4);
    EXPECT_NEAR(fra_logf(std::numeric_limits<float>::denorm_min()), -103.279, 1e-3);
    EXPECT_EQ(fra_logf(0.0f), -std::numeric_limits<float>::infinity());
    EXPECT_TRUE(std::isnan(fra_logf(-1.0f)));
    EXPECT_EQ(fra_logf(std::numeric_limits<float>::infinity()), std::numeric_limits<float>::infinity());
}

TEST(FraMath, PowersOfPositiveAndNegativeBases)
{
    for (float a : {0.1f, 0.5f, 1.0f, 1.5f, 2.0f, 10.0f, 123.0f})
        for (float b : {-3.0f, -0.5f, 0.25f, 1.0f, 2.5f, 7.0f}) {
            const double reference = std::pow(static_cast<double>(a), static_cast<double>(b));
            EXPECT_NEAR(fra_powf(a, b) / reference, 1.0, 1e-4) << a << "^" << b;
        }
    EXPECT_EQ(fra_powf(0.5f, 200.0f), 0.0f);              // exponent below -88
    EXPECT_EQ(fra_powf(-3.0f, 1000.0f), INFINITY);          // overflow, even power
    EXPECT_EQ(fra_powf(-3.0f, 1001.0f), -INFINITY);         // odd power
    EXPECT_EQ(fra_powf(-1.0f, 2147483647.0f), -1.0f);       // long runs end quickly
    EXPECT_EQ(fra_powf(-0.5f, 3e9f), 0.0f);
    EXPECT_TRUE(std::isnan(fra_powf(std::numeric_limits<float>::quiet_NaN(), 2.0f)));
}

TEST(FraMath, OutOfReachArgumentsGiveDefinedValues)
{
    EXPECT_EQ(fra_acos(2.0f), 0.0f);
    EXPECT_FLOAT_EQ(fra_acos(-7.0f), libRad(180.0f));
    EXPECT_EQ(fra_acos(std::numeric_limits<float>::quiet_NaN()), 0.0f);
    EXPECT_EQ(fra_sin(std::numeric_limits<float>::infinity()), 0.0f);
    EXPECT_EQ(fra_sin(std::numeric_limits<float>::quiet_NaN()), 0.0f);
    EXPECT_TRUE(std::isfinite(fra_cos(std::numeric_limits<float>::quiet_NaN())));
    // Large finite angles are reduced without a long loop.
    for (float t : {3e5f, -3e5f, 1e12f, 1e30f})
        EXPECT_LE(std::fabs(fra_sin(t)), 1.0f) << t;
    EXPECT_TRUE(std::isfinite(fra_cos(-1e30f)));
    EXPECT_TRUE(std::isfinite(fra_atan(1e30f)));
}

// Three wrapping linear-congruential steps; quotients and remainders keep the sign
// of the dividend.
int32_t referenceRand(int32_t *seed)
{
    int64_t s = *seed;
    int64_t q[3];
    for (int k = 0; k < 3; ++k) {
        s = static_cast<int32_t>(static_cast<uint32_t>((s * 1103515245 + 12345) & 0xFFFFFFFF));
        q[k] = s / 65536; // C++ division truncates towards zero
    }
    *seed = static_cast<int32_t>(s);
    const int64_t r = ((q[0] % 2048) * (int64_t(1) << 20)) ^ ((q[1] % 1024) * 1024) ^ (q[2] % 1024);
    return static_cast<int32_t>(static_cast<uint32_t>(r & 0xFFFFFFFF));
}

TEST(FraMath, RandMatchesTheRecurrenceWithSignedStates)
{
    for (int32_t start : {0, 1, 12345, -1, INT32_MIN, INT32_MAX}) {
        int32_t a = start;
        int32_t b = start;
        bool sawNegative = false;
        for (int i = 0; i < 2000; ++i) {
            const int32_t va = fra_rand(&a);
            ASSERT_EQ(va, referenceRand(&b)) << start << " step " << i;
            ASSERT_EQ(a, b);
            sawNegative = sawNegative || a < 0;
        }
        EXPECT_TRUE(sawNegative);
    }
    EXPECT_EQ(fra_rand(nullptr), 0);
}

} // namespace
