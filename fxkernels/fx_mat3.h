#pragma once

// Small 3 x 3 double-precision matrix and vector operations for the colour kernels,
// and conversions between CIE XYZ and chromaticity xy. Thread-safe (no state).

#ifdef __cplusplus
extern "C" {
#endif

typedef struct fx_mat3
{
    double m[3][3]; // m[row][column]
} fx_mat3;

typedef struct fx_vec3
{
    double v[3];
} fx_vec3;

typedef struct fx_xy
{
    double x;
    double y;
} fx_xy;

fx_mat3 fx_mat3_identity(void);
fx_vec3 fx_mat3_mul_vec(const fx_mat3 *a, const fx_vec3 *b);
fx_mat3 fx_mat3_mul(const fx_mat3 *a, const fx_mat3 *b);
// Inverse by cofactors; returns 0, or -2 leaving *out untouched when |det| < 1e-10.
int fx_mat3_inverse(const fx_mat3 *a, fx_mat3 *out);
fx_mat3 fx_mat3_scale(const fx_mat3 *a, double s);
// x * a + (1 - x) * b.
fx_mat3 fx_mat3_blend(double x, const fx_mat3 *a, const fx_mat3 *b);
double fx_mat3_max(const fx_mat3 *a);
// Scales each row to sum 1; rows whose sum is at most 1e-8 stay.
void fx_mat3_normalize_rows(fx_mat3 *a);
double fx_vec3_max(const fx_vec3 *a);

// xy -> XYZ with Y = 1 (x and y kept away from 0 and from x + y = 1);
// XYZ -> xy, D50 when X + Y + Z <= 0.
fx_vec3 fx_xy_to_xyz(fx_xy xy);
fx_xy fx_xyz_to_xy(const fx_vec3 *xyz);

#ifdef __cplusplus
}
#endif
