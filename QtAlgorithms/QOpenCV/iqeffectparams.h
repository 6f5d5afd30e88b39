#pragma once

#include <cstdint>

// The Filters tool's choice: effect id 0 to 24 (0 to 13 classic effects, 14 to 24 film
// emulations) and its value, read by effect 6 (frosted-glass range) and effect 8
// (oil-painting size).
struct IQEffectParams
{
    int32_t effect = 0;
    int32_t value = 0;

    bool operator==(const IQEffectParams &other) const
    {
        return effect == other.effect && value == other.value;
    }
    bool operator!=(const IQEffectParams &other) const { return !(*this == other); }
};
