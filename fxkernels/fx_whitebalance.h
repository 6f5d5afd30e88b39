#pragma once

// White balance of 8-bit BGR images by colour temperature (kelvin) and tint: the pixels
// are linearised, clipped at the illuminant's own colour, mapped by a 3 x 3 matrix that
// takes the illuminant to the reference white and re-encoded. The matrix comes from
// Robertson's isotemperature lines and a Bradford adaptation towards D50.
//
// The matrix and clip values are prepared per call into an fx_wb_transform, so several
// threads may white-balance different images at once, even sharing one context (its
// tables are read-only after fx_wb_create).

#include "fx_image.h"
#include "fx_mat3.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct fx_wb_context
{
    uint16_t *decode; // 256 entries: sRGB byte -> linear 0..4095
    uint8_t *encode;  // 4096 entries: linear 0..4095 -> sRGB byte
} fx_wb_context;

// Modes: 0 reference white (5000 K, tint 10); 1 automatic estimate from the image;
// 2..7 presets (5500/10, 6500/10, 7500/10, 2850/0, 3800/21, 5500/0); 8 the record's
// own temperature (clamped to 2000..12000) and tint (clamped to -150..150).
enum
{
    FX_WB_REFERENCE = 0,
    FX_WB_AUTO = 1,
    FX_WB_CUSTOM = 8,
};

typedef struct fx_wb_params
{
    int32_t mode;
    int32_t temperature;
    int32_t tint;
} fx_wb_params;

// Matrix W (rows and columns in R, G, B order) applied to linear values, and the
// illuminant's colour in linear sRGB (largest component 1) at which they are clipped.
typedef struct fx_wb_transform
{
    fx_mat3 matrix;
    fx_vec3 clip;
} fx_wb_transform;

// Per-channel gains in R, G, B order.
typedef struct fx_wb_gains
{
    double r;
    double g;
    double b;
} fx_wb_gains;

// Allocates a context and fills its tables; 0, or -201 storing nothing.
int fx_wb_create(fx_wb_context **out);
// Frees the context; accepts null. Returns 0.
int fx_wb_destroy(fx_wb_context *ctx);

// White-balances the mode-1 image in place. 0; -2 for a null argument or a mode outside
// 0..8 (the image is then untouched).
int fx_white_balance(fx_wb_context *ctx, const fx_wb_params *params, const fx_image *image);

// Picks temperature and tint for the mode (mode 1 estimates them from the BGR pixels)
// and prepares the transform. 0, or -2 for a mode outside 0..8.
int fx_wb_select(int mode, int temperature, int tint, const uint8_t *data, int width, int height, int stride,
                 const uint16_t *decode, fx_wb_transform *out);
// The transform for temperature and tint; exactly (5000, 10) gives the identity and
// clip (1, 1, 1). Returns 0.
int fx_wb_prepare(int temperature, int tint, fx_wb_transform *out);
// The transform for an illuminant given by its chromaticity.
void fx_wb_matrix(fx_xy illuminant, fx_wb_transform *out);
// Bradford adaptation mapping white1 to white2 (cone ratios limited below at 0.1).
fx_mat3 fx_adaptation_matrix(fx_xy white1, fx_xy white2);

// Robertson's method: temperature and tint <-> chromaticity.
fx_xy fx_temp_tint_to_xy(double temperature, double tint);
void fx_xy_to_temp_tint(fx_xy xy, double *temperature, double *tint);

// Automatic estimate: grey-world gains over whole 128 x 128 blocks, and the rounded,
// clamped temperature and tint of the illuminant those gains neutralise.
fx_wb_gains fx_wb_auto_gains(const uint8_t *data, int width, int height, int stride, const uint16_t *decode);
void fx_gains_to_temp_tint(fx_wb_gains gains, int *temperature, int *tint);
fx_xy fx_neutral_to_xy(const fx_vec3 *neutral);

#ifdef __cplusplus
}
#endif
