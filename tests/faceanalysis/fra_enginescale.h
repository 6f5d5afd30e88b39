#pragma once

#include <cstdint>

namespace fratest {

// The engine's reduction: the first of 2, 4, 8, ... that brings the plane to at most
// 32,768 pixels.
inline int engineScale(int W, int H)
{
    int s = 2;
    while (int64_t(W / s) * (H / s) > 32768)
        s *= 2;
    return s;
}

} // namespace fratest
