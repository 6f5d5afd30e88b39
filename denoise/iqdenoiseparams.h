#pragma once

#include <cstdint>

// Noise reduction levels of the Adjust tool and of batch noise reduction, handed to
// IQDenoiser. 0 in both levels means off.
struct IQDenoiseParams
{
    int32_t reserved = 0;    // never read by the engine path
    int32_t luminance = 0;   // 0..100
    int32_t chrominance = 0; // 0..100
    int32_t detail = 0;      // no control sets it; stays 0

    bool isDefault() const { return reserved == 0 && luminance == 0 && chrominance == 0 && detail == 0; }
    void reset() { *this = IQDenoiseParams(); }

    bool operator==(const IQDenoiseParams &o) const
    {
        return reserved == o.reserved && luminance == o.luminance && chrominance == o.chrominance &&
               detail == o.detail;
    }
    bool operator!=(const IQDenoiseParams &o) const { return !(*this == o); }
};
