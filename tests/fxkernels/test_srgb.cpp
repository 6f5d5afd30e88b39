#include "fx_srgb.h"

#include "fxtest.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(Srgb, EveryByteSurvivesDecodeAndEncode)
{
    std::vector<uint16_t> decode(256);
    std::vector<uint8_t> encode(4096);
    fx_srgb_build_decode8(decode.data());
    fx_srgb_build_encode12(encode.data());
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(encode[decode[i]], i) << "byte " << i;

    // Ends, the linear toe and a few points of the 2.4 power curve.
    EXPECT_EQ(decode[0], 0);
    EXPECT_EQ(decode[10], 12);   // 10/255/12.92 * 4095 = 12.4
    EXPECT_EQ(decode[128], 884); // ((128/255 + 0.055)/1.055)^2.4 * 4095 = 883.9
    EXPECT_EQ(decode[255], 4095);
    EXPECT_EQ(encode[4095], 255);
    for (int i = 1; i < 256; ++i)
        EXPECT_LT(decode[i - 1], decode[i]);
}

TEST(Srgb, SixteenBitTablesAreMonotoneWithFixedEnds)
{
    std::vector<uint16_t> decode(65536), encode(65536);
    fx_srgb_build_decode16(decode.data());
    fx_srgb_build_encode16(encode.data());
    EXPECT_EQ(decode[0], 0);
    EXPECT_EQ(decode[65535], 65535);
    EXPECT_EQ(encode[0], 0);
    EXPECT_EQ(encode[65535], 65535);
    EXPECT_EQ(decode[32768], 14028); // ((0.5 + 0.055)/1.055)^2.4 * 65535
    for (int i = 1; i < 65536; ++i) {
        ASSERT_LE(decode[i - 1], decode[i]);
        ASSERT_LE(encode[i - 1], encode[i]);
    }
    // In the upper half, where decoding loses no steps, a value comes back within one.
    for (int i = 32768; i < 65536; i += 97)
        EXPECT_NEAR(encode[decode[i]], i, 1) << i;
}

TEST(Srgb, ImageDecodeDarkensMidtonesAndEncodeUndoesIt)
{
    fxtest::Bgr img = fxtest::pattern(17, 5, 2);
    const fxtest::Bgr original = img;
    EXPECT_EQ(fx_srgb_decode_image(img.data(), img.width, img.height, img.stride), 1);
    // Mid-grey 128 is about 22 % linear.
    uint8_t table[256];
    fx_srgb_build_decode_bytes(table);
    EXPECT_EQ(table[128], 55);
    EXPECT_EQ(img.at(3, 2)[1], table[original.at(3, 2)[1]]);
    // Row padding is left alone.
    EXPECT_EQ(img.pixels[size_t(img.stride) - 1], 0);

    uint8_t encode[256];
    fx_srgb_build_encode_bytes(encode);
    EXPECT_EQ(encode[55], 128);
    EXPECT_EQ(fx_srgb_encode_image(img.data(), img.width, img.height, img.stride), 1);
    // Eight-bit linear loses the darkest steps; the rest comes back within a few levels.
    for (size_t i = 0; i < img.pixels.size(); ++i) {
        if (original.pixels[i] >= 64) {
            EXPECT_NEAR(img.pixels[i], original.pixels[i], 4) << i;
        }
    }
}

} // namespace
