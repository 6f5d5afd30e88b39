/*
 * Corrects the white balance of 8-bit BGR pixels in place, using a 3x3 matrix on linear values. A
 * mode is resolved to a temperature and tint, taken from the caller, a preset or the average
 * colour of the image; these become a chromaticity, and that becomes a matrix with a clip level
 * per channel. The transform is then turned into fixed-point numbers and applied through the
 * decode and encode tables of the context. The context holds nothing else and is only read after
 * creation, so each call derives its transform afresh.
 */
#include "fx_whitebalance.h"

#include "fx_srgb.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

namespace {

// Robertson's isotemperature lines: reciprocal megakelvin, u, v, slope.
struct IsoLine
{
    double r, u, v, t;
};

// Ordered by rising r, that is by falling temperature; both conversion functions search it in
// sequence and interpolate between neighbours.
constexpr IsoLine kIsoLines[31] = {
    {0, 0.18006, 0.26352, -0.24341},   {10, 0.18066, 0.26589, -0.25479},  {20, 0.18133, 0.26846, -0.26876},
    {30, 0.18208, 0.27119, -0.28539},  {40, 0.18293, 0.27407, -0.30470},  {50, 0.18388, 0.27709, -0.32675},
    {60, 0.18494, 0.28021, -0.35156},  {70, 0.18611, 0.28342, -0.37915},  {80, 0.18740, 0.28668, -0.40955},
    {90, 0.18880, 0.28997, -0.44278},  {100, 0.19032, 0.29326, -0.47888}, {125, 0.19462, 0.30141, -0.58204},
    {150, 0.19962, 0.30921, -0.70471}, {175, 0.20525, 0.31647, -0.84901}, {200, 0.21142, 0.32312, -1.0182},
    {225, 0.21807, 0.32909, -1.2168},  {250, 0.22511, 0.33439, -1.4512},  {275, 0.23247, 0.33904, -1.7298},
    {300, 0.24010, 0.34308, -2.0637},  {325, 0.24792, 0.34655, -2.4681},  {350, 0.25591, 0.34951, -2.9641},
    {375, 0.26400, 0.35200, -3.5814},  {400, 0.27218, 0.35407, -4.3633},  {425, 0.28039, 0.35577, -5.3762},
    {450, 0.28863, 0.35714, -6.7262},  {475, 0.29685, 0.35823, -8.5955},  {500, 0.30505, 0.35907, -11.324},
    {525, 0.31320, 0.35968, -15.628},  {550, 0.32129, 0.36011, -23.325},  {575, 0.32931, 0.36038, -40.770},
    {600, 0.33724, 0.36051, -116.45},
};

// A tint of n moves the point by n / kTintScale along the isotemperature direction.
constexpr double kTintScale = -3000.0;

// The white that the working matrices refer to; it is also the starting estimate in
// fx_neutral_to_xy.
constexpr fx_xy kD50 = {0.3457, 0.3585};

// Linear sRGB -> XYZ (D50): M4 for the adaptation, M5 for the final matrix.
constexpr fx_mat3 kM4 = {{{0.4361, 0.3851, 0.1431}, {0.2225, 0.7169, 0.0606}, {0.0139, 0.0971, 0.7141}}};
constexpr fx_mat3 kM5 = {
    {{0.43607, 0.38515, 0.14307}, {0.22249, 0.71687, 0.06061}, {0.01392, 0.09708, 0.7141}}};

constexpr fx_mat3 kBradford = {
    {{0.8951, 0.2664, -0.1614}, {-0.7502, 1.7135, 0.0367}, {0.0389, -0.0685, 1.0296}}};

// Temperature and tint of presets 2..7.
constexpr int kPresets[6][3] = {{2, 5500, 10}, {3, 6500, 10}, {4, 7500, 10},
                                {5, 2850, 0},  {6, 3800, 21}, {7, 5500, 0}};

// Side in pixels of the squares averaged by fx_wb_auto_gains.
constexpr int kBlock = 128;

void unitDirection(double slope, double *du, double *dv)
{
    const double len = std::sqrt(1.0 + slope * slope);
    *du = 1.0 / len;
    *dv = slope / len;
}

fx_mat3 inverseOrIdentity(const fx_mat3 &m)
{
    fx_mat3 r = fx_mat3_identity();
    fx_mat3_inverse(&m, &r);
    return r;
}

// Values above 1 may give more than 4095; that is harmless because applyMatrix takes the minimum
// with the decoded value.
int clipLevel(double c)
{
    return c < 0 ? 0 : int(c * 4095 + 0.5);
}

// Decoded, clipped values and matrix entries in T: int16_t whenever the entries fit,
// which lets the matrix step run on 16-bit lanes. Pixels go in chunks through three
// small passes (decode, matrix, encode) so that the middle one vectorises.
template <typename T>
void applyMatrix(const uint8_t *enc, const int (&w)[3][3], const int (&clip)[3], const uint16_t *decode,
                 uint8_t *data, int width, int height, int stride)
{
    // Clipping is folded into the decode tables, one per channel, so the pixel loop needs no
    // comparison for it. Decoded values reach at most 4095 and fit either choice of T.
    T lin[3][256]; // R, G, B
    for (int k = 0; k < 3; ++k)
        for (int b = 0; b < 256; ++b)
            lin[k][b] = T(std::min<int>(decode[b], clip[k]));
    const T w00 = T(w[0][0]), w01 = T(w[0][1]), w02 = T(w[0][2]);
    const T w10 = T(w[1][0]), w11 = T(w[1][1]), w12 = T(w[1][2]);
    const T w20 = T(w[2][0]), w21 = T(w[2][1]), w22 = T(w[2][2]);

    constexpr int kChunk = 256;
    T r[kChunk], g[kChunk], b[kChunk];
    int32_t outR[kChunk], outG[kChunk], outB[kChunk];
    for (int y = 0; y < height; ++y) {
        uint8_t *row = data + ptrdiff_t(y) * stride;
        for (int x0 = 0; x0 < width; x0 += kChunk) {
            const int n = std::min(kChunk, width - x0);
            uint8_t *p = row + ptrdiff_t(x0) * 3;
            for (int i = 0; i < n; ++i) {
                b[i] = lin[2][p[3 * i]];
                g[i] = lin[1][p[3 * i + 1]];
                r[i] = lin[0][p[3 * i + 2]];
            }
            // T operands are promoted to int, so with 16-bit entries three products of at most
            // 32768 * 4095 still fit in 32 bits. The shift removes the 1024 scale of the entries,
            // and the clamp keeps the results valid as indices into the 4096 entries of enc.
            for (int i = 0; i < n; ++i) {
                outR[i] = std::clamp((w00 * r[i] + w01 * g[i] + w02 * b[i]) >> 10, 0, 4095);
                outG[i] = std::clamp((w10 * r[i] + w11 * g[i] + w12 * b[i]) >> 10, 0, 4095);
                outB[i] = std::clamp((w20 * r[i] + w21 * g[i] + w22 * b[i]) >> 10, 0, 4095);
            }
            for (int i = 0; i < n; ++i) {
                p[3 * i] = enc[outB[i]];
                p[3 * i + 1] = enc[outG[i]];
                p[3 * i + 2] = enc[outR[i]];
            }
        }
    }
}

void applyTransform(const fx_wb_context *ctx, const fx_wb_transform &t, uint8_t *data, int width, int height,
                    int stride)
{
    int w[3][3];
    bool narrow = true;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // Fixed point with 10 fraction bits: 1.5 becomes 1536. The 16-bit path therefore
            // covers entries from -32 to just under 32, and a single entry outside that range
            // moves the whole matrix to 32 bits.
            w[i][j] = int(t.matrix.m[i][j] * 1024 + 0.5);
            narrow = narrow && w[i][j] >= INT16_MIN && w[i][j] <= INT16_MAX;
        }
    const int clip[3] = {clipLevel(t.clip.v[0]), clipLevel(t.clip.v[1]), clipLevel(t.clip.v[2])};
    if (narrow)
        applyMatrix<int16_t>(ctx->encode, w, clip, ctx->decode, data, width, height, stride);
    else
        applyMatrix<int32_t>(ctx->encode, w, clip, ctx->decode, data, width, height, stride);
}

} // namespace

int fx_wb_create(fx_wb_context **out)
{
    if (!out)
        return FX_ERR_ARG;
    std::unique_ptr<fx_wb_context> ctx(new (std::nothrow) fx_wb_context{nullptr, nullptr});
    if (!ctx)
        return FX_ERR_NOMEM;
    std::unique_ptr<uint16_t[]> decode(new (std::nothrow) uint16_t[256]);
    std::unique_ptr<uint8_t[]> encode(new (std::nothrow) uint8_t[4096]);
    if (!decode || !encode)
        return FX_ERR_NOMEM;
    fx_srgb_build_decode8(decode.get());
    fx_srgb_build_encode12(encode.get());
    // The context's members are raw pointers, so ownership passes to them only after both tables
    // exist; until then the smart pointers free everything on an early return.
    ctx->decode = decode.release();
    ctx->encode = encode.release();
    *out = ctx.release();
    return FX_OK;
}

int fx_wb_destroy(fx_wb_context *ctx)
{
    if (ctx) {
        delete[] ctx->decode;
        delete[] ctx->encode;
        delete ctx;
    }
    return FX_OK;
}

// Interpolates between the two isotemperature lines around the reciprocal temperature, shifts the
// point along their blended direction by the tint, and converts from CIE 1960 u, v to x, y. The
// temperature must be positive, since it is a divisor. fx_xy_to_temp_tint goes the opposite way.
fx_xy fx_temp_tint_to_xy(double temperature, double tint)
{
    const double r = 1.0e6 / temperature;
    // Stays 29 when r is 575 or more, which selects the last pair; beyond r = 600, below about
    // 1667 K, f turns negative and the lines are extrapolated.
    int i = 29;
    for (int k = 0; k <= 28; ++k) {
        if (r < kIsoLines[k + 1].r) {
            i = k;
            break;
        }
    }
    const IsoLine &a = kIsoLines[i];
    const IsoLine &b = kIsoLines[i + 1];
    // f is the weight of line a. At 6500 K, r = 153.85 falls between 150 and 175, so f = 21.15 /
    // 25 = 0.846.
    const double f = (b.r - r) / (b.r - a.r);
    double u = a.u * f + b.u * (1 - f);
    double v = a.v * f + b.v * (1 - f);

    double du1, dv1, du2, dv2;
    unitDirection(a.t, &du1, &dv1);
    unitDirection(b.t, &du2, &dv2);
    double du = du1 * f + du2 * (1 - f);
    double dv = dv1 * f + dv2 * (1 - f);
    // A blend of two unit vectors is shorter than 1, so it is normalised again to keep the tint
    // scale exact.
    const double len = std::sqrt(du * du + dv * dv);
    du /= len;
    dv /= len;

    // The scale is negative, so a positive tint moves against the direction: 150 shifts the point
    // by 0.05 towards smaller u.
    u += du * (tint / kTintScale);
    v += dv * (tint / kTintScale);

    const double d = u - 4 * v + 2;
    return fx_xy{1.5 * u / d, v / d};
}

// Walks the lines from hot to cold until the point is no longer on the far side of one, then
// interpolates between that line and the one before. Both outputs are written on every path,
// because the last line ends the search regardless.
void fx_xy_to_temp_tint(fx_xy xy, double *temperature, double *tint)
{
    const double d = 1.5 - xy.x + 6 * xy.y;
    const double u = 2 * xy.x / d;
    const double v = 3 * xy.y / d;

    double lastDt = 0, lastDu = 0, lastDv = 0;
    for (int i = 1; i <= 30; ++i) {
        double du, dv;
        unitDirection(kIsoLines[i].t, &du, &dv);
        // Signed distance of the point from line i, positive while the point lies on the side of
        // the colder lines.
        double dt = -(u - kIsoLines[i].u) * dv + (v - kIsoLines[i].v) * du;
        if (dt <= 0 || i == 30) {
            dt = -std::min(dt, 0.0);
            // The weight of the previous line grows with the distance from the current one:
            // distances of 0.003 before and 0.001 now give 0.25. Points outside the table stick to
            // an end, at 100000 K for i = 1 and about 1667 K after the last line, where dt has
            // been raised to 0.
            const double f = i == 1 ? 0.0 : dt / (lastDt + dt);
            const IsoLine &a = kIsoLines[i - 1];
            const IsoLine &b = kIsoLines[i];
            *temperature = 1.0e6 / (a.r * f + b.r * (1 - f));
            const double uu = u - (a.u * f + b.u * (1 - f));
            const double vv = v - (a.v * f + b.v * (1 - f));
            du = du * (1 - f) + lastDu * f;
            dv = dv * (1 - f) + lastDv * f;
            const double len = std::sqrt(du * du + dv * dv);
            du /= len;
            dv /= len;
            *tint = (uu * du + vv * dv) * kTintScale;
            return;
        }
        lastDt = dt;
        lastDu = du;
        lastDv = dv;
    }
}

// Takes colours seen under white1 to white2: converts XYZ to Bradford cone responses, scales each
// by the ratio of the whites, and converts back.
fx_mat3 fx_adaptation_matrix(fx_xy white1, fx_xy white2)
{
    const fx_vec3 w1 = fx_xy_to_xyz(white1);
    const fx_vec3 w2 = fx_xy_to_xyz(white2);
    const fx_vec3 l1 = fx_mat3_mul_vec(&kBradford, &w1);
    const fx_vec3 l2 = fx_mat3_mul_vec(&kBradford, &w2);
    fx_mat3 d = {{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}};
    // The floor of 0.1 keeps extreme whites from producing a zero or negative scale, which would
    // make the matrix singular or flip a response.
    for (int k = 0; k < 3; ++k)
        d.m[k][k] = std::max(0.1, l2.v[k] / l1.v[k]);
    const fx_mat3 invBradford = inverseOrIdentity(kBradford);
    const fx_mat3 db = fx_mat3_mul(&d, &kBradford);
    return fx_mat3_mul(&invBradford, &db);
}

// Builds b, which takes XYZ relative to D50 to the RGB values recorded under the illuminant, and
// inverts it to get the correction. When the illuminant is D50 itself the adaptation cancels and
// the matrix is close to the identity.
void fx_wb_matrix(fx_xy illuminant, fx_wb_transform *out)
{
    const fx_mat3 a = fx_adaptation_matrix(kD50, illuminant);
    const fx_mat3 invM4 = inverseOrIdentity(kM4);
    fx_mat3 b = fx_mat3_mul(&invM4, &a);
    const fx_vec3 white = fx_xy_to_xyz(kD50);
    const fx_vec3 s = fx_mat3_mul_vec(&b, &white);
    // Scaling makes the largest component of the recorded white exactly 1, so none of its channels
    // needs more than full scale.
    b = fx_mat3_scale(&b, 1.0 / fx_vec3_max(&s));
    // This is the RGB value that the matrix turns into white. Limiting the input channels to it
    // makes fully saturated pixels come out neutral instead of tinted.
    out->clip = fx_mat3_mul_vec(&b, &white);
    const fx_mat3 invM5 = inverseOrIdentity(kM5);
    const fx_mat3 invB = inverseOrIdentity(b);
    out->matrix = fx_mat3_mul(&invM5, &invB);
}

int fx_wb_prepare(int temperature, int tint, fx_wb_transform *out)
{
    // The reference setting bypasses the table interpolation and matrix inversions, whose rounding
    // would leave the result only near the identity.
    if (temperature == 5000 && tint == 10) {
        out->matrix = fx_mat3_identity();
        out->clip = fx_vec3{{1, 1, 1}};
        return FX_OK;
    }
    fx_wb_matrix(fx_temp_tint_to_xy(temperature, tint), out);
    return FX_OK;
}

fx_xy fx_neutral_to_xy(const fx_vec3 *neutral)
{
    // The camera-to-XYZ matrix is fixed here, so the estimate settles at once; the
    // iteration is kept for matrices that depend on the estimate.
    fx_xy last = kD50;
    // Pass 0 computes the answer and, unless it already matches D50, pass 1 finds it unchanged and
    // returns it. The limit of 30 with averaging would end an estimate that swings between two
    // values.
    for (int pass = 0; pass < 30; ++pass) {
        const fx_vec3 xyz = fx_mat3_mul_vec(&kM4, neutral);
        const fx_xy next = fx_xyz_to_xy(&xyz);
        if (std::fabs(next.x - last.x) + std::fabs(next.y - last.y) < 1e-7)
            return next;
        if (pass == 29)
            return fx_xy{(last.x + next.x) * 0.5, (last.y + next.y) * 0.5};
        last = next;
    }
    return last;
}

// The gains are inverted to recover the colour that they would make neutral, so none of them may
// be 0.
void fx_gains_to_temp_tint(fx_wb_gains gains, int *temperature, int *tint)
{
    const fx_vec3 neutral = {{1.0 / gains.r, 1.0 / gains.g, 1.0 / gains.b}};
    double t = 5000, n = 0;
    fx_xy_to_temp_tint(fx_neutral_to_xy(&neutral), &t, &n);
    // Rounds to the nearest 50 K: 5520 becomes 5500 and 5530 becomes 5550. Clamping first bounds
    // the value before rounding.
    const double rounded = std::floor(std::clamp(t, 0.0, 1.0e6) / 50 + 0.5) * 50;
    *temperature = int(std::clamp(rounded, 2000.0, 12000.0));
    *tint = int(std::clamp(std::round(n), -150.0, 150.0));
}

// Averages linear values over the blocks whose colour is close to grey and returns the gains that
// would even out the channels. The largest mean gets gain 1 and the others more.
fx_wb_gains fx_wb_auto_gains(const uint8_t *data, int width, int height, int stride, const uint16_t *decode)
{
    struct Sums
    {
        double b, g, r;
    };
    // Only whole blocks count, so a remainder at the right or bottom is ignored. An image under
    // 128 pixels in either direction has no blocks, is never read and ends with three gains of 1.
    const int bx = std::max(width, 0) / kBlock;
    const int by = std::max(height, 0) / kBlock;
    std::vector<Sums> blocks;
    blocks.reserve(size_t(bx) * size_t(by));
    for (int j = 0; j < by; ++j) {
        for (int i = 0; i < bx; ++i) {
            int64_t sb = 0, sg = 0, sr = 0;
            for (int y = j * kBlock; y < (j + 1) * kBlock; ++y) {
                const uint8_t *p = data + ptrdiff_t(y) * stride + ptrdiff_t(i) * kBlock * 3;
                for (int x = 0; x < kBlock; ++x, p += 3) {
                    sb += decode[p[0]];
                    sg += decode[p[1]];
                    sr += decode[p[2]];
                }
            }
            blocks.push_back({double(sb), double(sg), double(sr)});
        }
    }

    auto pick = [&](double lo, double hi, Sums *total) {
        int n = 0;
        *total = {0, 0, 0};
        for (const Sums &s : blocks) {
            // Skips blocks with no blue or no red, which would divide by zero below.
            if (s.b < 1e-6 || s.r < 1e-6)
                continue;
            const double gb = s.g / s.b;
            const double gr = s.g / s.r;
            // A negative lo switches the ratio test off, which the last attempt below uses.
            if (lo < 0 || (gb > lo && gb < hi && gr > lo && gr < hi)) {
                total->b += s.b;
                total->g += s.g;
                total->r += s.r;
                ++n;
            }
        }
        return n;
    };
    Sums total;
    // The limits widen only when no block has passed: first 0.5 to 2, then 0.3 to 3, then any
    // block with some blue and red.
    int n = pick(0.5, 2.0, &total);
    if (n == 0)
        n = pick(0.3, 3.0, &total);
    if (n == 0)
        n = pick(-1, -1, &total);

    double mb = 1, mg = 1, mr = 1;
    if (n > 0) {
        const double count = double(n) * kBlock * kBlock;
        mb = total.b / count;
        mg = total.g / count;
        mr = total.r / count;
        // A zero mean, possible for green in the unrestricted attempt, becomes 1 so that the
        // division below stays finite.
        if (mb == 0)
            mb = 1;
        if (mg == 0)
            mg = 1;
        if (mr == 0)
            mr = 1;
    }
    const double top = std::max(mb, std::max(mg, mr));
    // Means of 1600 red, 1200 green and 800 blue give gains of 1, 1.33 and 2.
    return fx_wb_gains{top / mr, top / mg, top / mb};
}

// Resolves the mode to a temperature and tint and prepares the transform from them. The pixels and
// decode are used by the automatic mode alone; temperature and tint as passed in matter only for
// the custom mode.
int fx_wb_select(int mode, int temperature, int tint, const uint8_t *data, int width, int height, int stride,
                 const uint16_t *decode, fx_wb_transform *out)
{
    switch (mode) {
    case FX_WB_REFERENCE:
        temperature = 5000;
        tint = 10;
        break;
    case FX_WB_AUTO: {
        fx_gains_to_temp_tint(fx_wb_auto_gains(data, width, height, stride, decode), &temperature, &tint);
        // The automatic result is held to a narrower range than a custom setting, and its tint is
        // never negative.
        temperature = std::clamp(temperature, 3800, 8500);
        tint = std::max(tint, 0);
        break;
    }
    case FX_WB_CUSTOM:
        temperature = std::clamp(temperature, 2000, 12000);
        tint = std::clamp(tint, -150, 150);
        break;
    default:
        if (mode < 2 || mode > 7)
            return FX_ERR_ARG;
        // Presets are found by position, so the rows of kPresets must stay in mode order starting
        // at 2; the first column is not read.
        temperature = kPresets[mode - 2][1];
        tint = kPresets[mode - 2][2];
        break;
    }
    return fx_wb_prepare(temperature, tint, out);
}

// The mode of the image is not checked; the pixels are taken as three-byte BGR. Null data is
// allowed for an empty image, where the settings are still validated. A rejected mode returns
// before any pixel changes.
int fx_white_balance(fx_wb_context *ctx, const fx_wb_params *params, const fx_image *image)
{
    if (!ctx || !params || !image)
        return FX_ERR_ARG;
    uint8_t *data = static_cast<uint8_t *>(image->data);
    if (!data && image->width > 0 && image->height > 0)
        return FX_ERR_ARG;
    fx_wb_transform t;
    const int rc = fx_wb_select(params->mode, params->temperature, params->tint, data, image->width,
                                image->height, image->stride, ctx->decode, &t);
    if (rc != FX_OK)
        return rc;
    if (data)
        applyTransform(ctx, t, data, image->width, image->height, image->stride);
    return FX_OK;
}
