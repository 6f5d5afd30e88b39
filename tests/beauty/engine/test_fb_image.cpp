#include "fb_formats.h"
#include "fb_image.h"
#include "fb_imagebuffer.h"
#include "fb_numeric.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

TEST(FbImage, PackedPixelReads)
{
    uint8_t row[8] = {0x10, 0x80, 0x20, 0x90, 0x30, 0x81, 0x40, 0x91};
    fb_image img{};
    img.width = 4;
    img.height = 1;
    img.pitch[0] = 8;
    img.data = row;
    img.format = FB_FMT_YUYV;
    EXPECT_EQ(fb_image_get_pixel(&img, 3, 0), 0x408191u);
    EXPECT_EQ(fb_image_get_pixel(&img, 2, 0), 0x308191u);
    EXPECT_EQ(fb_image_get_pixel(&img, 0, 0), 0x108090u);
    img.format = FB_FMT_YVYU_REV;
    EXPECT_EQ(fb_image_get_pixel(&img, 0, 0), 0x209080u);
    EXPECT_EQ(fb_image_get_pixel(&img, 1, 0), 0x109080u);
}

} // namespace
