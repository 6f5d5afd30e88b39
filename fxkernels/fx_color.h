#pragma once

// Per-pixel colour kernels on packed 8-bit BGR images in place: rows of width pixels of
// three bytes (B, G, R) starting stride bytes apart. Integer fixed point throughout;
// no pointer or size is checked, and width or height <= 0 processes nothing. Each
// returns 1, or 0 for a rejected argument. Thread-safe (no state).

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Contrast tent curve (contrast -100..100) then a saturation spread away from or
// towards each pixel's largest channel (saturation -100..100). Returns 0, with the
// contrast already applied, when saturation is outside -100..100.
int fx_contrast_saturation(uint8_t *bgr, int width, int height, int stride, int contrast, int saturation);

// Tints towards the filter colour (r, g, b) in a luma-chroma space with opacity 0..100.
// keepLuma != 0 keeps each pixel's luminance and spares the highlights; 0 also filters
// the luminance, darkening like a glass filter.
int fx_color_filter(uint8_t *bgr, int width, int height, int stride, uint8_t r, uint8_t g, uint8_t b,
                    int opacity, int keepLuma);

// Maps every pixel through the built-in 17 x 17 x 17 colour-preset table (trilinear).
int fx_color_preset(uint8_t *bgr, int width, int height, int stride);

// Every pixel becomes its luminance (306 R + 601 G + 117 B) >> 10 in all three bytes.
int fx_grayscale(uint8_t *bgr, int width, int height, int stride);

// The colour-preset table: three planes of 17 x 17 x 17 output bytes (B, G, R), the
// node of input (B, G, R) at (B >> 4) + 17 (G >> 4) + 289 (R >> 4); node 16 stands
// for input 256.
enum
{
    FX_PRESET_NODES = 17 * 17 * 17,
    FX_PRESET_TABLE_SIZE = 3 * FX_PRESET_NODES
};
extern const uint8_t fx_color_preset_table[FX_PRESET_TABLE_SIZE];

#ifdef __cplusplus
}
#endif
