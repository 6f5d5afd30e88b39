/*
 * Converts between sRGB-encoded and linear values by filling lookup tables from one pair of
 * formulas, and maps whole 8-bit images through such tables. Each builder scales its index to
 * 0..1, applies the formula and rounds to the output range. The image functions build a byte table
 * on the stack for each call and run mapImage with it, so nothing is kept between calls.
 */
#include "fx_srgb.h"

#include <cmath>
#include <cstddef>

namespace {

// Normalised sRGB -> linear and back, on 0..1.
double decodeUnit(double v)
{
    return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

double encodeUnit(double v)
{
    return v <= 0.00304 ? 12.92 * v : 1.055 * std::pow(v, 0.4166666666666667) - 0.055;
}

void mapImage(uint8_t *bgr, int width, int height, int stride, const uint8_t *table)
{
    // Only the 3 * width pixel bytes of a row are mapped; padding up to stride stays as it was.
    for (int y = 0; y < height; ++y) {
        uint8_t *row = bgr + ptrdiff_t(y) * stride;
        for (int x = 0; x < 3 * width; ++x)
            row[x] = table[row[x]];
    }
}

} // namespace

void fx_srgb_build_decode8(uint16_t *table)
{
    // Byte 10 is the last on the linear segment: 10 / 255 / 12.92 * 4095 rounds to 12, which the
    // 12-bit encode table turns back into 10.
    for (int i = 0; i < 256; ++i)
        table[i] = uint16_t(int(decodeUnit(i * 0.00392156862745098) * 4095 + 0.5));
}

void fx_srgb_build_encode12(uint8_t *table)
{
    for (int i = 0; i < 4096; ++i)
        table[i] = uint8_t(int(encodeUnit(i * 0.0002442002442002442) * 255 + 0.5));
}

void fx_srgb_build_decode16(uint16_t *table)
{
    for (int i = 0; i < 65536; ++i)
        table[i] = uint16_t(int(decodeUnit(i * 0.000015259021896696422) * 65535 + 0.5));
}

void fx_srgb_build_encode16(uint16_t *table)
{
    for (int i = 0; i < 65536; ++i)
        table[i] = uint16_t(int(encodeUnit(i * 0.000015259021896696422) * 65535 + 0.5));
}

void fx_srgb_build_decode_bytes(uint8_t *table)
{
    for (int i = 0; i < 256; ++i)
        table[i] = uint8_t(int(decodeUnit(i * 0.00392156862745098) * 255 + 0.5));
}

void fx_srgb_build_encode_bytes(uint8_t *table)
{
    for (int i = 0; i < 256; ++i)
        table[i] = uint8_t(int(encodeUnit(i * 0.00392156862745098) * 255 + 0.5));
}

int fx_srgb_decode_image(uint8_t *bgr, int width, int height, int stride)
{
    uint8_t table[256];
    fx_srgb_build_decode_bytes(table);
    mapImage(bgr, width, height, stride, table);
    return 1;
}

int fx_srgb_encode_image(uint8_t *bgr, int width, int height, int stride)
{
    uint8_t table[256];
    fx_srgb_build_encode_bytes(table);
    mapImage(bgr, width, height, stride, table);
    return 1;
}
