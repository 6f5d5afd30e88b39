#pragma once

// Film grain: Gaussian noise drawn into a 300 x 200 tile from a generator seeded with
// the grain number, spread over the image at random offsets, zoomed by a factor that
// grows with the image size, and added to each pixel in proportion to the film's
// grain-strength block.
//
// Random values come from fx_rand (one state per thread) and the Gaussian spare is kept
// per thread too, so syntheses in different threads never exchange values. A thread
// that seeds the same grain number with no spare held draws the same grain.

#include <cstdint>

struct film_params;

// Amplitude and zoom of a grain number for a strength and grain scale.
struct film_grain_setting
{
    int colour;       // 1: three independent channels; 0: one value for all three
    double amplitude; // (1 + e * A) * T * M * strength * 0.005, e = scale - 1
    double zoom;      // Z + e * S
};

extern "C" {

// Numbers 1 to 23 have their own settings; above 23 the amplitude is 0; 0 and below
// make no grain (amplitude 0, zoom 1).
int film_grain_setting_of(int n, int strength, double scale, film_grain_setting *out);

// Adds the grain of params->grain to the rows (3 bytes a pixel, B, G, R), each channel
// by field value x grain-strength multiplier / 256, clamped to 0 to 255.
// FILM_ERR_ARGUMENT without a grain block, FILM_ERR_MEMORY.
int film_add_grain(const film_params *params, uint8_t *data, int width, int height, int stride);

// Fills field (width x height pixels of three int16: B, G, R) with the grain of number
// n. Seeds the generator with n.
int film_make_grain(int16_t *field, int width, int height, int n, int strength, double scale);

// One standard normal value by the polar method.
double film_gauss(void);
// rand() * 2 / 32767 - 1.
double film_uniform(void);

// Zooms a field of `channels` int16 a pixel by g in place: a window of about
// width / g x height / g (at least one pixel each way) at a random position is scaled
// back to width x height, horizontally first. FILM_ERR_ARGUMENT for g < 1; nothing for
// g <= 1.000001; bilinear for g < 2, cubic B-spline otherwise.
int film_zoom(int16_t *field, int width, int height, double g, int channels);
int film_zoom_bilinear(int16_t *field, int width, int height, double g, int channels);
int film_zoom_bicubic(int16_t *field, int width, int height, double g, int channels);

// Cubic B-spline weight, support -2 to 2.
double film_bspline(double x);

// A 256-entry weighting curve by type (0 to 7; other types as 0).
void film_curve_table(int16_t *table, int type);

} // extern "C"
