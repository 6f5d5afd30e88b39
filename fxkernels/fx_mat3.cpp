/*
 * Does 3 x 3 matrix arithmetic in double precision and converts between XYZ and chromaticity xy.
 * Operands arrive by pointer, and results are built in a local before being returned or copied
 * out, so a result may replace its own operand. The row normalisation is the exception: it edits
 * its argument in place.
 */
#include "fx_mat3.h"

#include <algorithm>
#include <cmath>

fx_mat3 fx_mat3_identity(void)
{
    fx_mat3 r = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    return r;
}

fx_vec3 fx_mat3_mul_vec(const fx_mat3 *a, const fx_vec3 *b)
{
    fx_vec3 r;
    for (int i = 0; i < 3; ++i)
        r.v[i] = a->m[i][0] * b->v[0] + a->m[i][1] * b->v[1] + a->m[i][2] * b->v[2];
    return r;
}

fx_mat3 fx_mat3_mul(const fx_mat3 *a, const fx_mat3 *b)
{
    fx_mat3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = a->m[i][0] * b->m[0][j] + a->m[i][1] * b->m[1][j] + a->m[i][2] * b->m[2][j];
    return r;
}

int fx_mat3_inverse(const fx_mat3 *a, fx_mat3 *out)
{
    const double(*m)[3] = a->m;
    const double c00 = m[1][1] * m[2][2] - m[1][2] * m[2][1];
    const double c01 = m[1][2] * m[2][0] - m[1][0] * m[2][2];
    const double c02 = m[1][0] * m[2][1] - m[1][1] * m[2][0];
    const double det = m[0][0] * c00 + m[0][1] * c01 + m[0][2] * c02;
    // The threshold is absolute, so scale matters: the identity times 1e-4 has determinant 1e-12
    // and is rejected.
    if (std::fabs(det) < 1e-10)
        return -2;
    fx_mat3 r;
    // The inverse is the transposed cofactor matrix over det, so the first row's cofactors go down
    // column 0. For diag(2, 4, 5), c00 = 20 and det = 40 give 0.5.
    r.m[0][0] = c00 / det;
    r.m[1][0] = c01 / det;
    r.m[2][0] = c02 / det;
    r.m[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / det;
    r.m[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / det;
    r.m[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / det;
    r.m[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / det;
    r.m[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / det;
    r.m[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det;
    *out = r;
    return 0;
}

fx_mat3 fx_mat3_scale(const fx_mat3 *a, double s)
{
    fx_mat3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = a->m[i][j] * s;
    return r;
}

fx_mat3 fx_mat3_blend(double x, const fx_mat3 *a, const fx_mat3 *b)
{
    fx_mat3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = x * a->m[i][j] + (1 - x) * b->m[i][j];
    return r;
}

double fx_mat3_max(const fx_mat3 *a)
{
    double r = a->m[0][0];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r = std::max(r, a->m[i][j]);
    return r;
}

void fx_mat3_normalize_rows(fx_mat3 *a)
{
    for (auto &row : a->m) {
        const double sum = row[0] + row[1] + row[2];
        if (sum > 1e-8)
            for (double &v : row)
                v /= sum;
    }
}

double fx_vec3_max(const fx_vec3 *a)
{
    return std::max(a->v[0], std::max(a->v[1], a->v[2]));
}

fx_vec3 fx_xy_to_xyz(fx_xy xy)
{
    double x = xy.x;
    double y = xy.y;
    if (x > 0.01) {
        y = std::max(y, 0.01);
    } else if (y > 0.01) {
        x = 0.01;
    } else {
        // Both coordinates are at most 0.01 here; this is the result for x = y = 0.01, where Z =
        // 0.98 / 0.01 = 98.
        fx_vec3 r = {{1, 1, 98}};
        return r;
    }
    if (x + y > 0.99) {
        // One factor for both keeps x / y, so X is unchanged and Z stays above 0: (0.6, 0.6)
        // becomes (0.495, 0.495) with Z about 0.02.
        const double s = 0.99 / (x + y);
        x *= s;
        y *= s;
    }
    fx_vec3 r = {{x / y, 1, (1 - x - y) / y}};
    return r;
}

fx_xy fx_xyz_to_xy(const fx_vec3 *xyz)
{
    const double s = xyz->v[0] + xyz->v[1] + xyz->v[2];
    if (s <= 0) {
        fx_xy d50 = {0.3457, 0.3585};
        return d50;
    }
    fx_xy r = {xyz->v[0] / s, xyz->v[1] / s};
    return r;
}
