#pragma once

// Image records and status codes shared by the fx_ colour and tone kernels.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum
{
    FX_OK = 0,
    FX_ERR_ARG = -2,     // null context, unknown mode or a rejected argument
    FX_ERR_NOMEM = -201, // an allocation failed
};

// Pixel layouts of an fx_image / fx_tile.
enum
{
    FX_MODE_BGR8 = 1,   // three bytes a pixel: B, G, R
    FX_MODE_GRAY8 = 2,  // one byte a pixel
    FX_MODE_BGR16 = 3,  // three uint16 a pixel: B, G, R
    FX_MODE_GRAY16 = 4, // one uint16 a pixel
};

// A whole image: rows of width pixels starting stride bytes apart.
typedef struct fx_image
{
    int32_t width;
    int32_t height;
    int32_t mode;
    int32_t stride;
    void *data;
} fx_image;

// A tile of a larger image: tileWidth x tileHeight pixels starting at data, rows pitch
// bytes apart; fullWidth and fullHeight describe the whole image.
typedef struct fx_tile
{
    int32_t fullWidth;
    int32_t fullHeight;
    int32_t mode;
    int32_t tileWidth;
    int32_t tileHeight;
    int32_t reserved[3];
    int32_t pitch;
    void *data;
} fx_tile;

#ifdef __cplusplus
}
#endif
