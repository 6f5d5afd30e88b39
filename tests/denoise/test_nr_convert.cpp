/*
 * Checks the routines that move pixels between one interleaved image and separate Y, U and V
 * planes, by running them in both directions. The first test splits random images, merges the
 * planes into a zeroed buffer and compares that with the input, corrected for the bytes a layout
 * does not restore. The other tests number the image bytes by position, so an expected sample
 * value tells which byte it came from. Buffers are filled with a known value beforehand, which is
 * how bytes that must stay unwritten are recognised.
 */
#include "nr_convert.h"
#include "nr_image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Repeatable input: the C++ standard fixes the output of mt19937, so the same size and seed give
// the same bytes on every platform.
std::vector<uint8_t> randomBytes(size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::vector<uint8_t> v(n);
    for (uint8_t &b : v)
        b = uint8_t(rng());
    return v;
}

// Splits one image of a format into planes with the kernel its layout uses, merges
// the planes into a zeroed image and returns that image.
struct Layout
{
    const char *name;
    // Picks the branch in splitMerge and also enters the random seed, so layouts of equal size get
    // different images.
    int index;
};

// Both chroma planes are allocated at full luma height and more than full width, which 444 needs;
// the halved layouts fill just their top left part.
struct Planes
{
    std::vector<uint8_t> y, u, v;
    int pitchY = 0, pitchC = 0;
};

std::vector<uint8_t> splitMerge(int index, int w, int h, const std::vector<uint8_t> &image, int pitch)
{
    // The kernels take a writable image pointer for both directions, hence the copy of the input.
    // The output starts at zero, so a byte the merge skips reads back as 0, which the expected
    // image relies on.
    std::vector<uint8_t> in = image, out(image.size(), 0);
    Planes p;
    // Luma and chroma pitches differ from each other and from the width (9 and 7 for a width of
    // 6), so a kernel that mixed them up or assumed tight rows would give a wrong image.
    p.pitchY = w + 3;
    p.pitchC = w + 1;
    // A sample that the split misses but the merge reads comes back as 0xEE instead of blending in
    // with the zeroed output.
    p.y.assign(size_t(p.pitchY) * h, 0xEE);
    p.u.assign(size_t(p.pitchC) * h, 0xEE);
    p.v.assign(size_t(p.pitchC) * h, 0xEE);
    const int lumaBytes = w * h;
    // The split has to run first, because it fills the planes that the merge then reads.
    for (int direction : {NR_SPLIT, NR_MERGE}) {
        uint8_t *img = direction == NR_SPLIT ? in.data() : out.data();
        switch (index) {
        case NR_INDEX_444:
            // The mask clears the low four bits of the layout word and leaves the part in which
            // 0x20 means two bytes a sample, as the refusal test below uses it.
            nr_convert_444(img, pitch, NR_LAYOUT_444 & 0xfff0u, p.y.data(), p.pitchY, p.u.data(), p.pitchC,
                           p.v.data(), p.pitchC, NR_PLANE_U8, w, h, direction);
            break;
        case NR_INDEX_YUYV:
            nr_convert_yuyv_420(img, pitch, p.y.data(), p.pitchY, p.u.data(), p.pitchC, p.v.data(), p.pitchC,
                                w, h, direction);
            break;
        case NR_INDEX_UYVY:
            nr_convert_uyvy_422(img, pitch, p.y.data(), p.pitchY, p.u.data(), p.pitchC, p.v.data(), p.pitchC,
                                w, h, direction);
            break;
        case NR_INDEX_I420: {
            // Planes are copied as they are: Y, then U and V at half size.
            const int cw = w / 2, ch = h / 2;
            uint8_t *u = img + lumaBytes, *v = u + cw * ch;
            nr_channel_copy(img, w, p.y.data(), p.pitchY, w, h, 1, 0, NR_PLANE_U8, direction);
            nr_channel_copy(u, cw, p.u.data(), p.pitchC, cw, ch, 1, 0, NR_PLANE_U8, direction);
            nr_channel_copy(v, cw, p.v.data(), p.pitchC, cw, ch, 1, 0, NR_PLANE_U8, direction);
            break;
        }
        default: // NV12, NV21: luma rows, then the interleaved chroma rows
            // NV12 and NV21 can share this path: a split followed by a merge restores the pairs
            // whichever chroma plane receives the first byte. With an even width, a row of w / 2
            // pairs takes w bytes, so the luma pitch serves here too.
            nr_channel_copy(img, w, p.y.data(), p.pitchY, w, h, 1, 0, NR_PLANE_U8, direction);
            nr_convert_pairs(img + lumaBytes, w, p.u.data(), p.pitchC, p.v.data(), p.pitchC, w / 2, h / 2,
                             direction);
            break;
        }
    }
    return out;
}

TEST(LayoutKernels, SplitThenMergeGivesTheInputBack)
{
    const Layout layouts[] = {{"444", NR_INDEX_444},   {"YUYV", NR_INDEX_YUYV}, {"UYVY", NR_INDEX_UYVY},
                              {"I420", NR_INDEX_I420}, {"NV12", NR_INDEX_NV12}, {"NV21", NR_INDEX_NV21}};
    struct Size
    {
        int w, h;
    } sizes[] = {{2, 2}, {6, 5}, {34, 18}, {101, 61}};
    for (const Layout &layout : layouts) {
        for (const Size &s : sizes) {
            const bool is444 = layout.index == NR_INDEX_444;
            // An odd width is tried with 444 alone, where every pixel has its own chroma; in the
            // other layouts two neighbouring pixels share it.
            if (s.w == 101 && !is444)
                continue;
            SCOPED_TRACE(std::string(layout.name) + " " + std::to_string(s.w) + " x " + std::to_string(s.h));
            const bool packed422 = layout.index == NR_INDEX_YUYV || layout.index == NR_INDEX_UYVY;
            // For a width of 6 the pitches are 20 (444), 16 (YUYV, UYVY) and 6. The 2 or 4 spare
            // bytes a row show whether a merge writes past the pixels.
            const int pitch = is444 ? 3 * s.w + 2 : packed422 ? 2 * s.w + 4 : s.w;
            const size_t bytes = is444 || packed422 ? size_t(pitch) * s.h : size_t(s.w) * s.h * 3 / 2;
            const std::vector<uint8_t> image = randomBytes(bytes, unsigned(s.w * 131 + layout.index));
            const std::vector<uint8_t> back = splitMerge(layout.index, s.w, s.h, image, pitch);

            std::vector<uint8_t> expected = image;
            if (is444 || packed422) {
                const int rowBytes = is444 ? 3 * s.w : 2 * s.w;
                for (int y = 0; y < s.h; ++y)
                    for (int x = rowBytes; x < pitch; ++x)
                        expected[size_t(y) * pitch + x] = 0; // pitch padding is not written
            }
            // Both rows of a pair come back with the chroma of the first one, since the 4:2:0
            // planes hold one chroma row per pair. Bytes 1 and 3 of each group of four are chroma,
            // so row 3 gets those of row 2 while its luma stays its own.
            if (layout.index == NR_INDEX_YUYV) {
                for (int y = 1; y < s.h; y += 2)
                    for (int k = 0; k < s.w / 2; ++k)
                        for (int c : {1, 3})
                            expected[size_t(y) * pitch + 4 * k + c] =
                                image[size_t(y - 1) * pitch + 4 * k + c];
                if (s.h % 2) // an odd last row is left alone
                    std::fill(expected.begin() + (s.h - 1) * pitch, expected.begin() + s.h * pitch, 0);
            }
            if (layout.index == NR_INDEX_I420 || layout.index == NR_INDEX_NV12 ||
                layout.index == NR_INDEX_NV21) {
                // Chroma covers (w / 2) x (h / 2); odd-size images keep some chroma bytes unwritten.
                const size_t luma = size_t(s.w) * s.h, covered = size_t(s.w / 2) * (s.h / 2) * 2;
                // For 6 x 5 the image has 45 bytes: 30 luma, then 3 x 2 x 2 = 12 chroma, which
                // leaves bytes 42 to 44 at zero. With even sizes the range is empty.
                std::fill(expected.begin() + luma + covered, expected.end(), 0);
            }
            ASSERT_EQ(back, expected);
        }
    }
}

TEST(LayoutKernels, YuyvOfOddHeightLeavesTheLastRow)
{
    // 2 x 5 YUYV, one pixel pair a row: rows 0 to 3 split, row 4 untouched.
    uint8_t image[5][4];
    for (int y = 0; y < 5; ++y)
        for (int c = 0; c < 4; ++c)
            image[y][c] = uint8_t(10 * y + c);
    uint8_t yp[5][2], up[3] = {0, 0, 0}, vp[3] = {0, 0, 0};
    std::memset(yp, 0xEE, sizeof yp);
    nr_convert_yuyv_420(&image[0][0], 4, &yp[0][0], 2, up, 1, vp, 1, 2, 5, NR_SPLIT);
    EXPECT_EQ(yp[3][1], 32);
    EXPECT_EQ(yp[4][0], 0xEE);
    EXPECT_EQ(up[0], 1);
    EXPECT_EQ(vp[1], 23); // the first row of pair 1 is row 2
    // Five rows hold two whole pairs, so the third chroma entry keeps its initial 0.
    EXPECT_EQ(up[2], 0);

    uint8_t merged[5][4];
    std::memset(merged, 0x55, sizeof merged);
    nr_convert_yuyv_420(&merged[0][0], 4, &yp[0][0], 2, up, 1, vp, 1, 2, 5, NR_MERGE);
    // Luma 30 and 32 are row 3's own; chroma 21 and 23 come from row 2, the first row of the pair.
    const uint8_t row3[4] = {30, 21, 32, 23};
    EXPECT_EQ(std::memcmp(merged[3], row3, 4), 0);
    EXPECT_EQ(merged[4][0], 0x55);
}

TEST(LayoutKernels, RefusedSampleSizesMoveNothing)
{
    // The first three plane rows serve as Y, U and V for the 444 calls, the fourth as target of
    // the channel copy.
    uint8_t image[12], plane[4][4];
    for (int i = 0; i < 12; ++i)
        image[i] = uint8_t(i);
    std::memset(plane, 0xAA, sizeof plane);
    // Two bytes a sample: 444 does nothing.
    nr_convert_444(image, 12, 0x20, plane[0], 4, plane[1], 4, plane[2], 4, NR_PLANE_U8, 4, 1, NR_SPLIT);
    // Now the image word is 0x10 and the plane word asks for two bytes. Either word is enough for
    // a refusal, and the check that follows covers both calls.
    nr_convert_444(image, 12, 0x10, plane[0], 4, plane[1], 4, plane[2], 4, 0x20, 4, 1, NR_SPLIT);
    EXPECT_EQ(plane[0][0], 0xAA);
    // Four bytes a sample: -701 and nothing copied.
    EXPECT_EQ(nr_channel_copy(image, 12, plane[3], 4, 2, 1, 1, 0, 0x40, NR_SPLIT), -701);
    EXPECT_EQ(plane[3][0], 0xAA);
}

TEST(LayoutKernels, ChannelCopyTable)
{
    uint8_t image[2][16];
    for (int y = 0; y < 2; ++y)
        for (int i = 0; i < 16; ++i)
            image[y][i] = uint8_t(16 * y + i);
    struct Case
    {
        // Step, index and width count samples, not bytes.
        int step, index, bytes, width;
        uint8_t first, second, last; // plane[0][0], plane[0][1], plane[1][width - 1] (low bytes)
    } cases[] = {
        {1, 3, 1, 5, 3, 4, 16 + 7},  // plain row copy from byte 3
        {2, 0, 1, 8, 0, 2, 16 + 14}, // luminance of YUYV
        {2, 1, 1, 8, 1, 3, 16 + 15}, // luminance of UYVY
        {3, 0, 1, 5, 0, 3, 16 + 12}, // every third byte
        {2, 1, 2, 2, 2, 6, 16 + 6},  // 2-byte samples: units 1 and 3 of the row (pitch 8 units)
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "step " << c.step << " index " << c.index << " bytes " << c.bytes);
        uint8_t plane[2][16];
        std::memset(plane, 0, sizeof plane);
        const uint32_t word = c.bytes == 1 ? NR_PLANE_U8 : 0x20;
        // Pitches are in samples as well: a 16-byte row is 16 units of one byte or 8 units of two.
        const int imagePitch = 16 / c.bytes, planePitch = 16 / c.bytes;
        ASSERT_EQ(nr_channel_copy(&image[0][0], imagePitch, &plane[0][0], planePitch, c.width, 2, c.step,
                                  c.index, word, NR_SPLIT),
                  0);
        EXPECT_EQ(plane[0][0], c.first);
        EXPECT_EQ(plane[0][c.bytes], c.second);
        EXPECT_EQ(plane[1][(c.width - 1) * c.bytes], c.last);
        uint8_t back[2][16];
        std::memset(back, 0, sizeof back);
        ASSERT_EQ(nr_channel_copy(&back[0][0], imagePitch, &plane[0][0], planePitch, c.width, 2, c.step,
                                  c.index, word, NR_MERGE),
                  0);
        for (int y = 0; y < 2; ++y)
            for (int k = 0; k < c.width; ++k)
                for (int b = 0; b < c.bytes; ++b) {
                    // Byte position of sample k: step 3 and index 0 put sample 4 at byte 12; in
                    // the 2-byte case sample 1 starts at (1 + 2) x 2 = 6. Positions between the
                    // samples are not compared.
                    const int at = (c.index + k * c.step) * c.bytes + b;
                    EXPECT_EQ(back[y][at], image[y][at]);
                }
    }
}

TEST(LayoutKernels, KernelsWithoutAcceptedFormats)
{
    // One row of 16 bytes = 8 pixels of each layout.
    uint8_t row[16];
    for (int i = 0; i < 16; ++i)
        row[i] = uint8_t(100 + i);
    // An expected value minus 100 is the byte position it came from: the swapped luma starts 102,
    // 100, so it takes byte 2 before byte 0 in each group of four.
    struct Expect
    {
        const char *name;
        uint8_t y[8], u[4], v[4];
        bool chroma;
    } table[] = {
        {"yuyv 422",
         {100, 102, 104, 106, 108, 110, 112, 114},
         {101, 105, 109, 113},
         {103, 107, 111, 115},
         true},
        {"block 422",
         {100, 101, 102, 103, 104, 105, 106, 107},
         {108, 109, 110, 111},
         {112, 113, 114, 115},
         true},
        {"luma block", {100, 101, 102, 103, 104, 105, 106, 107}, {}, {}, false},
        {"luma leading", {100, 101, 104, 105, 108, 109, 112, 113}, {}, {}, false},
        {"luma swapped", {102, 100, 106, 104, 110, 108, 114, 112}, {}, {}, false},
    };
    for (int k = 0; k < 5; ++k) {
        SCOPED_TRACE(table[k].name);
        uint8_t y[8] = {}, u[4] = {}, v[4] = {}, merged[16];
        std::memset(merged, 0, sizeof merged);
        // The planes are captured by reference, so the merge call reads what the split call left
        // in them.
        auto run = [&](uint8_t *img, int direction) {
            switch (k) {
            case 0:
                nr_convert_yuyv_422(img, 16, y, 8, u, 4, v, 4, 8, 1, direction);
                break;
            case 1:
                nr_convert_block_422(img, 16, y, 8, u, 4, v, 4, 8, 1, direction);
                break;
            case 2:
                nr_convert_luma_block(img, 16, y, 8, 8, 1, direction);
                break;
            case 3:
                nr_convert_luma_leading(img, 16, y, 8, 8, 1, direction);
                break;
            default:
                nr_convert_luma_swapped(img, 16, y, 8, 8, 1, direction);
                break;
            }
        };
        run(row, NR_SPLIT);
        EXPECT_EQ(std::memcmp(y, table[k].y, 8), 0);
        if (table[k].chroma) {
            EXPECT_EQ(std::memcmp(u, table[k].u, 4), 0);
            EXPECT_EQ(std::memcmp(v, table[k].v, 4), 0);
        }
        run(merged, NR_MERGE);
        for (int i = 0; i < 16; ++i) {
            // Bytes a kernel carries: all 16 for the two 422 forms, the first 8 for the luma
            // block, the first two of each four for the leading form and the even ones for the
            // swapped form. The source has no zero byte, so a 0 proves the byte was not written.
            const bool moved = k < 2 ? true : k == 2 ? i < 8 : k == 3 ? i % 4 < 2 : i % 2 == 0;
            EXPECT_EQ(merged[i], moved ? row[i] : 0) << "byte " << i;
        }
    }
}

} // namespace
