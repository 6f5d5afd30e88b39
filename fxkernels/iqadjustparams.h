#pragma once

#include <cstdint>

// The Adjust tool's colour and tone settings, filled by its panel and applied by
// IQAdjustEngine. Ranges are those the panel produces; the engine clamps nothing.
struct IQAdjustParams
{
    int32_t mode = 0;      // 0 none, 1 colour preset, 2 greyscale, 3 sepia; others none
    int32_t filterB = 255; // colour-filter colour 0..255; (255, 255, 255) is no filter
    int32_t filterG = 255;
    int32_t filterR = 255;
    int32_t filterOpacity = 50; // percent, 0..100
    bool filterFlag = true;     // true keeps the luminance and spares the highlights
    int32_t contrast = 0;       // -100..100
    int32_t saturation = 0;     // -100..100
    int32_t vignetting = 0;     // 0..100
    int32_t blur = 0;           // 0..100
    int32_t reserved = 50;      // read by no step
    int32_t exposure = 0;       // -100..100
    int32_t sharpness = 0;      // 0..100
    int32_t temperature = 5000; // kelvin, 2000..12000; 5000 with tint 10 is the reference white
    int32_t tint = 10;          // green-magenta offset, -150..150
    int32_t gamma = 0;          // exponent ((gamma + 20) / 120) x 4.9 + 0.1; 0 is no gamma step
    int32_t vibrance = 0;       // -100..100

    // Every field at its default (filterFlag counts whenever it is true).
    bool isDefault() const { return *this == IQAdjustParams(); }

    bool operator==(const IQAdjustParams &o) const
    {
        return mode == o.mode && filterB == o.filterB && filterG == o.filterG && filterR == o.filterR &&
               filterOpacity == o.filterOpacity && filterFlag == o.filterFlag && contrast == o.contrast &&
               saturation == o.saturation && vignetting == o.vignetting && blur == o.blur &&
               reserved == o.reserved && exposure == o.exposure && sharpness == o.sharpness &&
               temperature == o.temperature && tint == o.tint && gamma == o.gamma && vibrance == o.vibrance;
    }
    bool operator!=(const IQAdjustParams &o) const { return !(*this == o); }
};
