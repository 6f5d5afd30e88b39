#pragma once

// Status codes, sample types, format-word fields and the rectangle shared by the
// beauty engine's image library. Plain C interface; no state.

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum fb_status
{
    FB_OK = 0,
    FB_ERR_NULL = -2,       // a required pointer is null
    FB_ERR_FORMAT = -101,   // unsupported format, or formats that differ
    FB_ERR_SIZE = -102,     // sizes that differ
    FB_ERR_MEMORY = -201,
    FB_ERR_SAMPLES = -701,  // a sample type the operation does not take
    FB_ERR_NO_FACE = -905,  // a worker without faces
    FB_ERR_NO_REGION = -1003 // no component reaches the face's central ellipse
};

// Sample types: the low bits of a format word. Bits 4-7 bytes per sample, bit 8 signed.
enum
{
    FB_SAMPLE_U8 = 0x10u,
    FB_SAMPLE_S8 = 0x110u,
    FB_SAMPLE_U16 = 0x20u,
    FB_SAMPLE_SIGNED = 0x100u
};

// Format words of the layouts the library knows.
enum
{
    FB_FMT_GREY = 0x10000011u,
    FB_FMT_YVYU_REV = 0x24000013u, // packed: Y1 Cr Y0 Cb
    FB_FMT_YUYV = 0x20000013u,     // packed: Y0 Cb Y1 Cr, every image of this system
    FB_FMT_NV12 = 0x51000013u,     // semi-planar 4:2:0, Cb first
    FB_FMT_NV21 = 0x52800013u,     // semi-planar 4:2:0, Cr first
    FB_FMT_I420 = 0x50000013u,     // planar 4:2:0
    FB_FMT_I422 = 0x30000013u,     // planar 4:2:2
    FB_FMT_YYUV = 0x23000013u,     // packed: Y0 Y1 Cb Cr
    FB_FMT_UYVY = 0x21000013u,     // packed: Cb Y0 Cr Y1
    FB_FMT_NV16 = 0x35000013u,     // semi-planar 4:2:2, Cb first
    FB_FMT_I444 = 0x10000013u,     // planar 4:4:4
    FB_FMT_YUV_GROUPS = 0x22000013u, // packed: 8 Y, 4 Cb, 4 Cr per 16 bytes
    FB_FMT_YUV3 = 0x13u,           // packed 3-byte Y Cb Cr
    FB_FMT_RGB = 0x400013u,        // packed R G B
    FB_FMT_BGR = 0x500013u,        // packed B G R
    FB_FMT_RGB565 = 0x1400013u     // 16-bit R5 G6 B5, little-endian
};

// Families: the format word with the planar bit removed.
#define FB_FAMILY_MASK 0xef000000u
#define FB_PLANAR_BIT 0x10000000u
#define FB_FAMILY_444 0x00000000u
#define FB_FAMILY_422 0x20000000u
#define FB_FAMILY_SEMI_422 0x25000000u
#define FB_FAMILY_420 0x40000000u
#define FB_FAMILY_NV12 0x41000000u
#define FB_FAMILY_NV21 0x42000000u

// Left, top inclusive; right, bottom one past the last column and row.
typedef struct fb_rect
{
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
} fb_rect;

static inline int fb_format_components(uint32_t format) { return (int)(format & 0xFu); }
static inline int fb_sample_bytes(uint32_t format) { return (int)((format >> 4) & 0xFu); }
static inline int fb_format_is_planar(uint32_t format) { return (format & FB_PLANAR_BIT) != 0; }
static inline uint32_t fb_format_family(uint32_t format) { return format & FB_FAMILY_MASK; }
// 0 full resolution, 1 half width (4:2:2), 2 half width and height (4:2:0).
static inline int fb_format_chroma_class(uint32_t format) { return (int)(format >> 29); }

#ifdef __cplusplus
}
#endif
