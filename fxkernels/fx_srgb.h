#pragma once

// sRGB <-> linear conversion tables shared by the colour and tone kernels.
// The thresholds are 0.03928 (decode) and 0.00304 (encode) with exponent 2.4; with
// them every byte survives decode then encode unchanged. Thread-safe (no state).

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// sRGB byte -> linear value on 0..4095 (256 entries).
void fx_srgb_build_decode8(uint16_t *table);
// Linear 0..4095 -> sRGB byte (4096 entries).
void fx_srgb_build_encode12(uint8_t *table);
// sRGB 16-bit -> linear 16-bit and back (65536 entries each).
void fx_srgb_build_decode16(uint16_t *table);
void fx_srgb_build_encode16(uint16_t *table);

// sRGB byte -> linear byte and back (256 entries each).
void fx_srgb_build_decode_bytes(uint8_t *table);
void fx_srgb_build_encode_bytes(uint8_t *table);

// Linearise or re-encode every byte of an 8-bit BGR image in place; return 1.
int fx_srgb_decode_image(uint8_t *bgr, int width, int height, int stride);
int fx_srgb_encode_image(uint8_t *bgr, int width, int height, int stride);

#ifdef __cplusplus
}
#endif
