#pragma once

#include <cstdint>

// The Adjust tool's highlight and shadow levels and its haze amount, handed by the
// panel to IQDehazeEngine.
struct IQDehazeParams
{
    int32_t highlight = 0;  // -100..100, 0 no change
    int32_t shadow = 0;     // -100..100, 0 no change
    int32_t hazeRadius = 0; // haze amount 0..50; 1 or less is no haze removal
    int32_t reserved = 0;   // not used

    bool isDefault() const { return highlight == 0 && shadow == 0 && hazeRadius == 0; }
};
