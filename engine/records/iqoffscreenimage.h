#pragma once

// Planar or packed image record handed to the noise reduction engine, the beauty
// engine and the face kit. Plain C layout: these libraries read it directly.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum IQOffscreenFormat
{
    IQ_OFFSCREEN_YUYV = 0x501, // packed 4:2:2, bytes Y0 U Y1 V per pixel pair
    IQ_OFFSCREEN_I420 = 0x601, // planar 4:2:0: Y, U, V
    IQ_OFFSCREEN_NV21 = 0x802  // semi-planar 4:2:0: Y, then interleaved V U
};

typedef struct IQOffscreenImage
{
    uint32_t format;
    int32_t width;
    int32_t height;
    uint8_t *plane[4];
    int32_t pitch[4];
} IQOffscreenImage;

#ifdef __cplusplus
}
#endif
