/*
 * Translates between the image layout codes by looking them up in one constant table, by index for
 * internal codes and by linear search for the others.
 */
#include "fb_formats.h"

namespace {

// Entry i must keep internal code i, because fb_format_word indexes the table directly.
const fb_format_codes kCodes[] = {
    {0, FB_FMT_GREY, FB_CODE_NONE, FB_CODE_NONE},
    {1, FB_FMT_YVYU_REV, 0x506, 0x123},
    {2, FB_FMT_YUYV, 0x501, 0x23},
    {3, FB_FMT_NV12, 0x801, 0x223},
    {4, FB_FMT_NV21, 0x802, 0x323},
    {5, FB_FMT_I420, 0x601, 0x423},
    {6, FB_FMT_I422, 0x603, 0x523},
    {7, FB_FMT_YYUV, FB_CODE_NONE, FB_CODE_NONE},
    {8, FB_FMT_UYVY, FB_CODE_NONE, FB_CODE_NONE},
    {9, FB_FMT_NV16, 0x803, 0xA23},
    {10, FB_FMT_I444, 0x604, 0xB23},
};
constexpr int kCount = int(sizeof(kCodes) / sizeof(kCodes[0]));

const fb_format_codes *byOffscreen(uint32_t offscreen)
{
    // Several entries hold FB_CODE_NONE; without this test the search would return the first of
    // them.
    if (offscreen == FB_CODE_NONE)
        return nullptr;
    for (const fb_format_codes &c : kCodes)
        if (c.offscreen == offscreen)
            return &c;
    return nullptr;
}

} // namespace

const fb_format_codes *fb_format_table(int *count)
{
    if (count)
        *count = kCount;
    return kCodes;
}

uint32_t fb_format_word(int internal)
{
    return internal >= 0 && internal < kCount ? kCodes[internal].formatWord : 0;
}

int fb_format_internal_from_offscreen(uint32_t offscreen)
{
    const fb_format_codes *c = byOffscreen(offscreen);
    // 0 is also the internal code of grey, so the result alone does not tell an unknown code from
    // grey.
    return c ? c->internal : 0;
}

uint32_t fb_format_kit_from_offscreen(uint32_t offscreen)
{
    const fb_format_codes *c = byOffscreen(offscreen);
    return c ? c->kit : offscreen;
}

int fb_format_internal_from_word(uint32_t formatWord)
{
    for (const fb_format_codes &c : kCodes)
        if (c.formatWord == formatWord)
            return c.internal;
    return -1;
}
