#pragma once

// The four codes of each image layout the beauty engine meets: the IQOffscreenImage
// format code, the engine's internal code (fb_image_desc), the format word (fb_image)
// and the face kit's own code (the makeup contexts). One table holds them all.

#include "fb_common.h"

#ifdef __cplusplus
extern "C" {
#endif

enum
{
    FB_CODE_NONE = 0 // no offscreen or kit code for the layout
};

typedef struct fb_format_codes
{
    int32_t internal;    // 0-10
    uint32_t formatWord; // fb_image format word
    uint32_t offscreen;  // IQOffscreenImage code, or FB_CODE_NONE
    uint32_t kit;        // face kit code, or FB_CODE_NONE
} fb_format_codes;

// The table, in internal-code order (entry i has internal code i).
const fb_format_codes *fb_format_table(int *count);

// Format word of an internal code; 0 for a code outside 0-10.
uint32_t fb_format_word(int internal);
// Internal code of an offscreen code; 0 for a code without a layout.
int fb_format_internal_from_offscreen(uint32_t offscreen);
// Kit code of an offscreen code; an unknown code is kept.
uint32_t fb_format_kit_from_offscreen(uint32_t offscreen);
// Internal code of a format word; -1 when no internal code has it.
int fb_format_internal_from_word(uint32_t formatWord);

#ifdef __cplusplus
}
#endif
