#pragma once

#include "iqbgrdata.h"

// Packed 8-bit buffer with four bytes per pixel: B, G, R, A (stride = width * 4).
class IQBGRAData : public IQBGRData
{
public:
    IQBGRAData() : IQBGRData(4) {}

    static std::unique_ptr<IQBGRAData> create(int width, int height);

    std::unique_ptr<IQBGRData> clone() const override;
};
