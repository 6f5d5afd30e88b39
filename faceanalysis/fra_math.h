#pragma once

// Table-driven single-precision mathematics of the face region library; nothing in
// the library calls the platform's mathematics library. Angles are in radians.
// All functions are pure and thread-safe.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// floor(sqrt(n)) by the digit-by-digit method in 32-bit integers; 0 for n < 0.
int fra_isqrt(int n);

// Square root from a bit-level start value and three Newton steps. fra_sqrtf(0) is
// a tiny positive number (about 5e-21), not 0.
float fra_sqrtf(float x);

// e^x from the E, T1 and T2 tables. |x| >= 89 (and NaN) lies beyond the table: the
// result is then FLT_MAX for x > 0 and 1 / FLT_MAX otherwise.
float fra_exp_tab(float x);
// 0 for x < -88, else fra_exp_tab(x).
float fra_exp(float x);

// Sine from the quarter-degree table. Non-finite angles give 0.
float fra_sin(float t);
// sqrt(1 - sin^2) with the sign taken from the whole degrees of t: negative for
// 91..269. Between 90 and 91 degrees the result therefore stays positive.
float fra_cos(float t);

// Arc cosine by bisection over the quarter-degree cosine table; |x| > 1 (and NaN)
// is taken as 1 in magnitude. fra_acos(0) is 89.75 degrees.
float fra_acos(float x);
// fra_acos(1 / sqrt(x^2 + 1)), negated for x < 0.
float fra_atan(float x);

// ln(n) from the LN table; 0 for n < 2. Large n lose their low bits.
float fra_log_int(int n);
// ln(x) from the LN and LN2 tables; x == 0 gives -inf, x < 0 and NaN give NaN,
// +inf gives +inf.
float fra_logf(float x);
// a^b: 0 for a == 0, 1 for b == 0, repeated multiplication by a for a < 0 with the
// exponent truncated, else exp(ln(a) * b) (0 below -88). NaN arguments give NaN.
float fra_powf(float a, float b);

// Three linear-congruential steps on *seed (which keeps the third state), mixed
// into one value. 0 for a null seed.
int32_t fra_rand(int32_t *seed);

// The tables, generated at build time (see tables/make_fra_tables.cpp).
extern const double fra_table_e[89];      // e^k, single-precision values
extern const double fra_table_t1[4097];   // e^(k / 4096), single precision, six decimals
extern const double fra_table_t2[256];    // e^(k / 1048576), single precision, six decimals
extern const uint16_t fra_table_sin[361]; // floor(1024 sin(k / 4 degrees))
extern const uint16_t fra_table_cos[361]; // floor(1024 cos(k / 4 degrees))
extern const double fra_table_ln[4097];   // ln(1 + k / 4096), six decimals
extern const double fra_table_ln2[1025];  // ln(1 + k / 4194304), single precision, six decimals

#ifdef __cplusplus
}
#endif
