#pragma once

// Tone context: sRGB <-> linear tables and the tone curves built from them (exposure,
// automatic brightness, contrast), and the luminance sharpening used beside them.
// Images are fx_image / fx_tile records in modes 1 to 4 (see fx_image.h). A context is
// used by one thread at a time; the curves are rebuilt by the operations that use them.

#include "fx_image.h"

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct fx_tone_context
{
    uint8_t *encode;           // 4096: linear 0..4095 -> sRGB byte
    uint16_t *decode;          // 256: sRGB byte -> linear 0..4095
    uint16_t *encode16;        // 65536: linear 16-bit -> sRGB 16-bit
    uint16_t *decode16;        // 65536: sRGB 16-bit -> linear 16-bit
    uint16_t *autoCurve;       // 4096: automatic-brightness curve (or per-level gain)
    uint16_t *exposureCurve;   // 4096
    uint8_t *contrastTable;    // 256
    uint16_t *exposureCurve16; // 65536
    int16_t *contrastTable16;  // 65536, read as unsigned values
    int32_t *histogram[4];     // 256 each: blue, green, red, luminance
    double gain;               // automatic-brightness gain
    int32_t width;             // size of the image last counted
    int32_t height;
} fx_tone_context;

// Allocates a context and fills its conversion tables; 0, or -201 storing nothing.
int fx_tone_create(fx_tone_context **out);
// Frees the context; accepts null.
void fx_tone_destroy(fx_tone_context *ctx);

// Exposure change in place through a power curve on linear values; amount -100..100
// (negative darkens). 0; -2 for a null context or a mode outside 1..4. Amount 0
// returns 0 without touching the image.
int fx_exposure(fx_tone_context *ctx, int amount, const fx_image *image);
int fx_exposure_tile(fx_tone_context *ctx, int amount, const fx_tile *tile);

// fx_sharpen on the image's pixels; the context is not used and may be null. Returns 0.
int fx_tone_sharpen(fx_tone_context *ctx, int amount, const fx_image *image);

// Luminance unsharp mask in place on 8-bit BGR, amount 0..100; the two outermost rows
// and columns never change. 0, or -201 changing nothing.
int fx_sharpen(uint8_t *bgr, int width, int height, int stride, int amount);

// Automatic brightness: count the histograms of an image (modes 1 and 2) or of tiles
// (clear false adds to the counts so far), derive the gain, then apply it.
// Each returns 0, or -2 for a null context or a mode other than 1 and 2.
int fx_tone_set_image(fx_tone_context *ctx, const fx_image *image);
int fx_tone_set_tile(fx_tone_context *ctx, const fx_tile *tile, bool clear);
int fx_tone_analyse(fx_tone_context *ctx);
int fx_auto_brightness(fx_tone_context *ctx, const fx_image *image);
int fx_auto_brightness_tile(fx_tone_context *ctx, const fx_tile *tile);

// Contrast tent curve in place, amount -200..200; modes 1 to 4. 0, or -2.
int fx_contrast(fx_tone_context *ctx, int amount, const fx_image *image);
int fx_contrast_tile(fx_tone_context *ctx, int amount, const fx_tile *tile);

#ifdef __cplusplus
}
#endif
