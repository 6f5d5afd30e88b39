/*
 * Tests images, masks, rotation, remapping, resizing and the worker pool. Pixels are reached
 * through px and sample32, which step by pitch, so padded rows and borrowed views are read like
 * any other image. Images made here are held by ImagePtr, while functions that return an image
 * through a pointer argument have their result handed to an ImagePtr afterwards. Small cases carry
 * worked values; rotation and resizing are also compared with formulas written out in the tests.
 */
#include "fra_image.h"
#include "fra_math.h"
#include "fra_owners.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {

using fratest::ImagePtr;
using fratest::make;

// Uses the pitch and not the row table, which is null in a view. The product comes before the
// division by 8: x = 3 with two 32-bit channels gives 3 * 2 * 32 / 8 = 24 bytes. The casts keep
// large offsets out of 32-bit arithmetic.
uint8_t *px(const fra_image *img, int x, int y)
{
    return img->data + static_cast<int64_t>(y) * img->pitch + static_cast<int64_t>(x) * img->channels * img->depth / 8;
}

// Valid for images of depth 32 only. It returns a reference, so tests also write samples through
// it, and c selects the channel within the pixel.
int32_t &sample32(const fra_image *img, int x, int y, int c = 0)
{
    return reinterpret_cast<int32_t *>(px(img, x, y))[c];
}

// Fills width * channels bytes of each row and leaves the padding up to the pitch untouched.
ImagePtr randomImage(std::mt19937 &rng, int w, int h, int channels)
{
    ImagePtr img = make(w, h, 8, channels);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w * channels; ++x)
            img->data[static_cast<int64_t>(y) * img->pitch + x] = static_cast<uint8_t>(byte(rng));
    return img;
}

// Compares row by row without the padding, so images with different pitches can be equal. The byte
// count leaves out the depth, which makes it right for 8-bit images only.
bool samePixels(const fra_image *a, const fra_image *b)
{
    if (a->width != b->width || a->height != b->height || a->channels != b->channels)
        return false;
    for (int y = 0; y < a->height; ++y)
        if (std::memcmp(px(a, 0, y), px(b, 0, y), static_cast<size_t>(a->width) * a->channels) != 0)
            return false;
    return true;
}

TEST(FraImage, PitchRuleAndCreation)
{
    struct Case
    {
        int width, depth, channels, pitch;
    } cases[] = {{100, 8, 1, 100}, {101, 8, 1, 104}, {10, 8, 3, 32}, {5, 32, 1, 20},
                 {3, 8, 2, 8},     {4, 8, 3, 12},    {1, 8, 1, 4},   {7, 32, 2, 56}};
    // Rows are rounded up to a multiple of 4 bytes: 101 bytes become 104, and 10 pixels of three
    // channels take 30 bytes and become 32. A row that already fits, such as 7 * 2 * 4 = 56, gets
    // no padding.
    for (const Case &c : cases)
        EXPECT_EQ(fra_image_pitch(c.width, 1, c.depth, c.channels), c.pitch) << c.width << " " << c.channels;

    ImagePtr img = make(101, 2);
    ASSERT_TRUE(img);
    EXPECT_EQ(img->pitch, 104);
    EXPECT_EQ(img->size, 208);
    EXPECT_EQ(img->channels, 1);
    EXPECT_EQ(img->depth, 8);
    for (int i = 0; i < img->size; ++i)
        ASSERT_EQ(img->data[i], 0);
    EXPECT_EQ(img->rows[0], img->data);
    EXPECT_EQ(img->rows[1], img->data + 104);
    EXPECT_EQ(make(5, 5, 32, 1)->pitch, 20);

    // Refused: negative sizes, a foreign depth, blocks beyond 32-bit sizes.
    EXPECT_FALSE(make(-1, 5));
    EXPECT_FALSE(make(5, 5, 16, 1));
    EXPECT_FALSE(make(5, 5, 8, 0));
    // 70000 * 70000 is 4.9 billion bytes, more than a signed 32-bit size can hold.
    EXPECT_FALSE(make(70000, 70000, 8, 1));
    // A side of 0 is allowed, unlike a negative one, and gives a valid header with size 0.
    ImagePtr empty = make(0, 3);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->size, 0);

    // Freeing accepts both a null image and a null address of the image pointer.
    fra_image *none = nullptr;
    fra_image_free(nullptr, &none);
    fra_image_free(nullptr, nullptr);
}

TEST(FraImage, CloneAndCopy)
{
    std::mt19937 rng(1);
    ImagePtr src = randomImage(rng, 7, 5, 3);
    ImagePtr clone(fra_image_clone(nullptr, src.get()));
    ASSERT_TRUE(clone);
    EXPECT_TRUE(samePixels(src.get(), clone.get()));
    EXPECT_NE(clone->data, src->data);
    EXPECT_EQ(fra_image_clone(nullptr, nullptr), nullptr);

    // The target starts with another size, depth and channel count, so the copy has to reshape it
    // and rebuild the row table as well as move the bytes.
    ImagePtr dst = make(2, 2, 32, 1);
    ASSERT_EQ(fra_image_copy(nullptr, dst.get(), src.get()), FRA_OK);
    EXPECT_EQ(dst->width, 7);
    EXPECT_EQ(dst->height, 5);
    EXPECT_EQ(dst->pitch, src->pitch);
    EXPECT_EQ(dst->size, src->size);
    EXPECT_EQ(dst->channels, 3);
    EXPECT_EQ(dst->depth, 8);
    EXPECT_EQ(std::memcmp(dst->data, src->data, src->size), 0);
    EXPECT_EQ(dst->rows[4], dst->data + 4 * dst->pitch);
    // Copying an image onto itself must succeed and keep it. Releasing the old target block first
    // would destroy the source.
    EXPECT_EQ(fra_image_copy(nullptr, dst.get(), dst.get()), FRA_OK);
    EXPECT_EQ(dst->width, 7);
    EXPECT_EQ(fra_image_copy(nullptr, nullptr, src.get()), FRA_E_NULL);
    EXPECT_EQ(fra_image_copy(nullptr, dst.get(), nullptr), FRA_E_NULL);
}

TEST(FraImage, WidenThresholdAndNarrow)
{
    ImagePtr a8 = make(10, 10);
    // One row more than the source. Widening between unequal sizes must leave the target at its
    // zeros.
    ImagePtr b32 = make(10, 11, 32, 1);
    for (int i = 0; i < a8->size; ++i)
        a8->data[i] = 200;
    fra_image_widen(a8.get(), b32.get());
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 10; ++x)
            ASSERT_EQ(sample32(b32.get(), x, y), 0);

    ImagePtr c32 = make(10, 10, 32, 1);
    *px(a8.get(), 3, 4) = 7;
    fra_image_widen(a8.get(), c32.get());
    EXPECT_EQ(sample32(c32.get(), 3, 4), 7);
    EXPECT_EQ(sample32(c32.get(), 9, 9), 200);

    // Threshold: 255 above t, the rest keeps its value.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            sample32(c32.get(), x, y) = -3;
    *px(a8.get(), 0, 0) = 100;
    *px(a8.get(), 1, 0) = 101;
    // The earlier -3 cannot come from a source byte, so it marks pixels that were not written. The
    // comparison is strict: 100 stays out and 101 becomes 255. Pixel (3, 4) still holds 7 and is
    // also left alone.
    fra_image_widen_threshold(a8.get(), c32.get(), 100);
    EXPECT_EQ(sample32(c32.get(), 0, 0), -3);
    EXPECT_EQ(sample32(c32.get(), 1, 0), 255);
    EXPECT_EQ(sample32(c32.get(), 3, 4), -3);
    EXPECT_EQ(sample32(c32.get(), 5, 5), 255);

    // The first channel of a three-channel source.
    ImagePtr rgb = make(10, 10, 8, 3);
    px(rgb.get(), 2, 2)[0] = 9;
    px(rgb.get(), 2, 2)[1] = 99;
    fra_image_widen(rgb.get(), c32.get());
    EXPECT_EQ(sample32(c32.get(), 2, 2), 9);

    // Narrowing keeps the low 8 bits and does not clamp: 300 - 256 = 44, 256 becomes 0 and -1
    // becomes 255.
    struct NarrowCase
    {
        int32_t in;
        uint8_t out;
    } narrow[] = {{300, 44}, {255, 255}, {256, 0}, {-1, 255}, {-256, 0}};
    ImagePtr n32 = make(5, 1, 32, 1);
    ImagePtr n8 = make(5, 1);
    for (int i = 0; i < 5; ++i)
        sample32(n32.get(), i, 0) = narrow[i].in;
    fra_image_narrow(n32.get(), n8.get());
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(*px(n8.get(), i, 0), narrow[i].out) << narrow[i].in;
}

TEST(FraImage, ViewsShareThePixels)
{
    uint8_t pixels[6 * 5] = {};
    // The fields are data, pitch, width, height and then the valid area as left, top, width,
    // height. The pitch of 6 exceeds the width of 5, so code that mixed them up would be noticed.
    fra_mask m{pixels, 6, 5, 5, 1, 2, 3, 4};
    fra_image view;
    fra_image_view_of_mask(&view, &m);
    EXPECT_EQ(view.width, 5);
    EXPECT_EQ(view.height, 5);
    EXPECT_EQ(view.pitch, 6);
    // The size counts whole rows with padding, 6 * 5 = 30.
    EXPECT_EQ(view.size, 30);
    EXPECT_EQ(view.channels, 1);
    EXPECT_EQ(view.depth, 8);
    EXPECT_EQ(view.data, pixels);
    EXPECT_EQ(view.rows, nullptr);
    // A null mask clears the view, so nothing of the earlier mask remains in it.
    fra_image_view_of_mask(&view, nullptr);
    EXPECT_EQ(view.channels, 0);
    EXPECT_EQ(view.depth, 0);
    EXPECT_EQ(view.data, nullptr);
    fra_image_view_of_record(&view, &m);
    EXPECT_EQ(view.data, pixels);

    // Operations walk a view by its pitch: narrowing into a mask of pitch 6.
    fra_image_view_of_mask(&view, &m);
    ImagePtr src = make(5, 5, 32, 1);
    sample32(src.get(), 4, 3) = 77;
    fra_image_narrow(src.get(), &view);
    // The sample at (4, 3) must land at byte 3 * 6 + 4 = 22. The byte after it is padding and has
    // to stay 0, since only width bytes of a row are written.
    EXPECT_EQ(pixels[3 * 6 + 4], 77);
    EXPECT_EQ(pixels[3 * 6 + 5], 0);

    ImagePtr img = make(9, 4);
    fra_mask out{nullptr, 0, 0, 0, 1, 2, 3, 4};
    // This variant replaces data and dimensions but keeps the valid area of the mask. The plain
    // one used further down resets that area to 0.
    fra_mask_view_of_image_keep(&out, img.get());
    EXPECT_EQ(out.data, img->data);
    EXPECT_EQ(out.pitch, 12);
    EXPECT_EQ(out.width, 9);
    EXPECT_EQ(out.height, 4);
    EXPECT_EQ(out.valid_left, 1);
    EXPECT_EQ(out.valid_height, 4);
    fra_mask_view_of_image(&out, img.get());
    EXPECT_EQ(out.valid_left, 0);
    EXPECT_EQ(out.valid_height, 0);
    fra_mask_view_of_image(&out, nullptr);
    EXPECT_EQ(out.data, nullptr);
    EXPECT_EQ(out.width, 0);
}

TEST(FraMask, CreateCopyFill)
{
    fra_mask a{};
    ASSERT_EQ(fra_mask_create(nullptr, &a, 10, 10), FRA_OK);
    EXPECT_EQ(a.pitch, 12);
    EXPECT_EQ(a.valid_width, 0);
    fra_mask b{};
    ASSERT_EQ(fra_mask_create(nullptr, &b, 12, 10), FRA_OK);
    EXPECT_EQ(b.pitch, 12);
    // Both masks have a pitch of 12 and 10 rows, so only the widths, 10 against 12, can cause the
    // mismatch.
    EXPECT_EQ(fra_mask_copy(&a, &b), FRA_E_SIZE_MISMATCH);
    EXPECT_EQ(fra_mask_copy(&a, &a), FRA_OK);
    // A second header on the same pixels. The copy has to report success even though the pitches,
    // 12 and 10, differ.
    fra_mask alias = a;
    alias.pitch = 10;
    EXPECT_EQ(fra_mask_copy(&a, &alias), FRA_OK);

    // Copy between pitches 12 and 10: width bytes per row, the valid area too.
    fra_mask_fill(&a, 0);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            a.data[y * a.pitch + x] = static_cast<uint8_t>(y * 10 + x);
    a.valid_left = 1;
    a.valid_top = 2;
    a.valid_width = 3;
    a.valid_height = 4;
    // The target has no padding, and the source values run from 0 to 99. Byte i must then equal i,
    // and a copy that carried source padding along would shift each later row.
    std::vector<uint8_t> narrow(10 * 10, 0xEE);
    fra_mask n{narrow.data(), 10, 10, 10, 0, 0, 0, 0};
    ASSERT_EQ(fra_mask_copy(&a, &n), FRA_OK);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(narrow[i], i);
    EXPECT_EQ(n.valid_left, 1);
    EXPECT_EQ(n.valid_height, 4);

    fra_mask_fill(&b, 9);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 12; ++x)
            ASSERT_EQ(b.data[y * 12 + x], 9);

    EXPECT_EQ(fra_mask_create(nullptr, nullptr, 4, 4), FRA_E_NULL);
    fra_mask c{};
    // Masks refuse a side of 0, whereas images accept it.
    EXPECT_EQ(fra_mask_create(nullptr, &c, 0, 4), FRA_E_ARG);
    EXPECT_EQ(fra_mask_create(nullptr, &c, 100000, 100000), FRA_E_ARG);

    fra_mask_free(nullptr, &a);
    EXPECT_EQ(a.data, nullptr);
    // Freeing clears the data pointer but keeps the dimensions, so a non-zero width does not prove
    // that a mask holds pixels.
    EXPECT_EQ(a.width, 10);
    fra_mask_free(nullptr, &b);
    fra_mask_free(nullptr, nullptr);
}

// Turns are clockwise. For 90 degrees the first output row is the first source column read from
// the bottom up, 4 then 1. Angles are brought into one full turn first, so 450 gives the result of
// 90.
TEST(FraRotate, QuarterTurnsOfTheWorkedImage)
{
    ImagePtr src = make(3, 2);
    const uint8_t values[2][3] = {{1, 2, 3}, {4, 5, 6}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            *px(src.get(), x, y) = values[y][x];

    struct Case
    {
        int angle;
        int w, h;
        std::vector<uint8_t> rows;
    } cases[] = {
        {90, 2, 3, {4, 1, 5, 2, 6, 3}},
        {180, 3, 2, {6, 5, 4, 3, 2, 1}},
        {270, 2, 3, {3, 6, 2, 5, 1, 4}},
        {-90, 2, 3, {3, 6, 2, 5, 1, 4}}, // -90 becomes 270
        {92, 2, 3, {4, 1, 5, 2, 6, 3}},  // within the tolerance of 90
        {450, 2, 3, {4, 1, 5, 2, 6, 3}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.angle);
        fra_image *out = nullptr;
        fra_image *map = nullptr;
        ASSERT_EQ(fra_image_rotate(nullptr, src.get(), c.angle, &out, &map, 5), FRA_OK);
        ImagePtr owned(out);
        EXPECT_EQ(map, nullptr); // quarter turns leave the map alone
        ASSERT_EQ(out->width, c.w);
        ASSERT_EQ(out->height, c.h);
        // Collected pixel by pixel because a row of 2 bytes is padded to 4, so the block cannot be
        // compared as a whole.
        std::vector<uint8_t> got;
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                got.push_back(*px(out, x, y));
        EXPECT_EQ(got, c.rows);
    }
    fra_image *out = nullptr;
    EXPECT_EQ(fra_image_rotate90(nullptr, nullptr, &out), FRA_E_ARG);
    EXPECT_EQ(fra_image_rotate180(nullptr, src.get(), nullptr), FRA_E_ARG);
    fra_image *map = nullptr;
    // The general function reports a null output as FRA_E_NULL, while the single turns called
    // directly report FRA_E_ARG.
    EXPECT_EQ(fra_image_rotate(nullptr, src.get(), 90, nullptr, &map, 5), FRA_E_NULL);
}

// Widths 1, 2, 5 and 8 with one to three channels cover rows with and without padding, and images
// one pixel wide or high.
TEST(FraRotate, TurnsUndoEachOther)
{
    std::mt19937 rng(90);
    for (int w : {1, 2, 5, 8})
        for (int h : {1, 3, 6})
            for (int channels = 1; channels <= 3; ++channels) {
                SCOPED_TRACE(testing::Message() << w << "x" << h << "x" << channels);
                ImagePtr src = randomImage(rng, w, h, channels);
                fra_image *a = nullptr;
                ASSERT_EQ(fra_image_rotate90(nullptr, src.get(), &a), FRA_OK);
                // Source and output are the same pointer here, so the turn must finish reading the
                // old image before replacing it.
                ASSERT_EQ(fra_image_rotate270(nullptr, a, &a), FRA_OK); // in place over *dst
                // Ownership is taken only after the last turn, because each turn may put another
                // image into the pointer.
                ImagePtr back(a);
                EXPECT_TRUE(samePixels(back.get(), src.get()));
                fra_image *b = nullptr;
                ASSERT_EQ(fra_image_rotate180(nullptr, src.get(), &b), FRA_OK);
                ASSERT_EQ(fra_image_rotate180(nullptr, b, &b), FRA_OK);
                ImagePtr twice(b);
                EXPECT_TRUE(samePixels(twice.get(), src.get()));
                // Four quarter turns clockwise.
                fra_image *c = nullptr;
                ASSERT_EQ(fra_image_rotate90(nullptr, src.get(), &c), FRA_OK);
                // Together with the turn before the loop this makes four, a full circle.
                for (int k = 0; k < 3; ++k)
                    ASSERT_EQ(fra_image_rotate90(nullptr, c, &c), FRA_OK);
                ImagePtr four(c);
                EXPECT_TRUE(samePixels(four.get(), src.get()));
            }
}

TEST(FraRotate, RotatePassesOnTheStatusOfTheTurn)
{
    // A header whose turned image cannot be made: the quarter turn gives -201.
    fra_image huge{};
    uint8_t byte = 0;
    huge.width = 70000;
    huge.height = 70000;
    huge.pitch = 70000;
    huge.channels = 1;
    huge.depth = 8;
    // The header claims 70000 rows but has a single byte behind it. The calls must therefore fail
    // on the output size before they read any pixel.
    huge.data = &byte;
    fra_image *out = nullptr;
    fra_image *map = nullptr;
    EXPECT_EQ(fra_image_rotate(nullptr, &huge, 90, &out, &map, 5), FRA_E_NOMEM);
    EXPECT_EQ(fra_image_rotate(nullptr, &huge, 180, &out, &map, 5), FRA_E_NOMEM);
    // An angle of 30 is no quarter turn, so this call covers the general rotation, which must pass
    // on the same status.
    EXPECT_EQ(fra_image_rotate(nullptr, &huge, 30, &out, &map, 5), FRA_E_NOMEM);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(map, nullptr);
}

// The size is measured between the centres of the outer pixels, so a side of 101 counts as 100 and
// a single pixel gives 0.
TEST(FraRotate, RotatedSize)
{
    struct Case
    {
        int w, h, angle, outW, outH;
    } cases[] = {
        {101, 51, 0, 100, 50}, {101, 51, 90, 50, 100}, {101, 51, 180, 100, 50},
        {101, 51, 270, 50, 100}, {1, 1, 0, 0, 0},
    };
    for (const Case &c : cases) {
        // Starting at -1 shows that both values are written, even where the expected result is 0.
        int w = -1, h = -1;
        ASSERT_EQ(fra_rotated_size(c.w, c.h, c.angle, &w, &h), FRA_OK);
        EXPECT_EQ(w, c.outW) << c.angle;
        EXPECT_EQ(h, c.outH) << c.angle;
    }
    // (w - 1)|c| + (h - 1)|s| within the table error at any angle.
    for (int angle = 0; angle < 360; angle += 7) {
        int w, h;
        ASSERT_EQ(fra_rotated_size(201, 81, angle, &w, &h), FRA_OK);
        const double t = angle * M_PI / 180;
        EXPECT_NEAR(w, 200 * std::fabs(std::cos(t)) + 80 * std::fabs(std::sin(t)), 17) << angle;
        EXPECT_NEAR(h, 200 * std::fabs(std::sin(t)) + 80 * std::fabs(std::cos(t)), 17) << angle;
    }
    int w;
    EXPECT_EQ(fra_rotated_size(3, 3, 0, &w, nullptr), FRA_E_NULL);
}

TEST(FraRotate, FreeRotationMapsEverySourcePixel)
{
    // Each source pixel holds its own coordinates and a marker below 255.
    const int W = 23, H = 17;
    ImagePtr src = make(W, H, 8, 3);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // Coordinates up to 22 and 16 fit in a byte, so each output pixel tells which source
            // pixel it came from. The third channel holds 7 to set real pixels apart from the 255
            // used for the background.
            px(src.get(), x, y)[0] = static_cast<uint8_t>(x);
            px(src.get(), x, y)[1] = static_cast<uint8_t>(y);
            px(src.get(), x, y)[2] = 7;
        }
    // One or more angles from each quadrant, plus 0, which is sent through the general path here
    // instead of a quarter turn.
    for (int angle : {0, 30, 45, 135, 200, 333}) {
        SCOPED_TRACE(angle);
        fra_image *out = nullptr;
        fra_image *map = nullptr;
        ASSERT_EQ(fra_image_rotate_any(nullptr, src.get(), angle, &out, &map), FRA_OK);
        ImagePtr o(out), m(map);
        int ow, oh;
        fra_rotated_size(W, H, angle, &ow, &oh);
        ASSERT_EQ(out->width, ow);
        ASSERT_EQ(out->height, oh);
        ASSERT_EQ(map->width, W);
        ASSERT_EQ(map->depth, 32);
        ASSERT_EQ(map->channels, 2);
        const double t = angle * M_PI / 180, c = std::cos(t), s = std::sin(t);
        int filled = 0;
        for (int y = 0; y < oh; ++y)
            for (int x = 0; x < ow; ++x) {
                const uint8_t *p = px(out, x, y);
                if (p[2] == 255) {
                    ASSERT_EQ(p[0], 255);
                    ASSERT_EQ(p[1], 255);
                    ++filled;
                    continue;
                }
                // The taken source pixel lies within reach of the exact rotation.
                const double xs = x * c + y * s + (W - 1) / 2.0 - c * (ow - 1) / 2.0 - s * (oh - 1) / 2.0;
                // The inverse rotation, from output to source. At the centre of the output the
                // terms in c and s cancel and leave (W - 1) / 2 and (H - 1) / 2, so centre maps to
                // centre. The tolerance of 1.6 below leaves room for rounding to whole pixels.
                const double ys = -x * s + y * c + (H - 1) / 2.0 + s * (ow - 1) / 2.0 - c * (oh - 1) / 2.0;
                ASSERT_NEAR(p[0], xs, 1.6) << x << "," << y;
                ASSERT_NEAR(p[1], ys, 1.6) << x << "," << y;
            }
        // Only a slanted angle must leave corners that no source pixel covers, so background is
        // not demanded at 0 degrees.
        if (angle % 90 != 0) {
            EXPECT_GT(filled, 0);
        }
        // The map names an output pixel that holds the source pixel.
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                // The map holds the output x and y for each source pixel. Some source pixels have
                // no place in the output: at 0 degrees 23 x 17 = 391 pixels meet 22 x 16 = 352. An
                // entry of 0, 0 is skipped because it cannot be told from such a pixel.
                const int mx = sample32(map, x, y, 0), my = sample32(map, x, y, 1);
                if (mx == 0 && my == 0)
                    continue;
                ASSERT_EQ(px(out, mx, my)[0], x);
                ASSERT_EQ(px(out, mx, my)[1], y);
            }
    }
    fra_image *out = nullptr;
    EXPECT_EQ(fra_image_rotate_any(nullptr, src.get(), 10, &out, nullptr), FRA_E_NULL);
}

TEST(FraRemap, ClampsAndFillsHoles)
{
    // A 5 x 4 source whose first byte is its column * 10 + row; column 4 is 255.
    ImagePtr src = make(5, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            *px(src.get(), x, y) = static_cast<uint8_t>(x == 4 ? 255 : x * 10 + y);
    // Out-of-range coordinates clamp to the sides.
    std::vector<int32_t> pts = {-5, -5, 2, 1, 99, 2, 3, 99};
    // A grid 4 wide and 1 high with an x, y pair per output pixel. Trace: (-5, -5) clamps to (0,
    // 0) and reads 0, (2, 1) reads 21, (99, 2) clamps to column 4 and reads 255, and (3, 99)
    // clamps to row 3 and reads 33.
    fra_point_grid grid{4, 1, pts.data()};
    fra_image *out = nullptr;
    ASSERT_EQ(fra_image_remap(nullptr, &grid, src.get(), &out), FRA_OK);
    ImagePtr o(out);
    EXPECT_EQ(*px(out, 0, 0), 0);
    EXPECT_EQ(*px(out, 1, 0), 21);
    EXPECT_EQ(*px(out, 2, 0), 255);
    EXPECT_EQ(*px(out, 3, 0), 33);

    // Hole filling on a 5 x 5 grid: L marks 255 (source column 4), o marks 0.
    const char *patterns[][5] = {
        {"ooooo", "ooLoo", "oLoLo", "ooooo", "ooooo"}, // three neighbours: filled
        {"ooooo", "ooLoo", "oLooo", "ooooo", "ooooo"}, // two: stays
        {"ooooo", "oLLoo", "LooLo", "oLLoo", "ooooo"}, // the first fill counts for the second
        {"ooLoo", "oLoLo", "ooooo", "ooooo", "ooooo"}, // the first row is never filled
    };
    const char *expected[][5] = {
        {"ooooo", "ooLoo", "oLLLo", "ooooo", "ooooo"},
        {"ooooo", "ooLoo", "oLooo", "ooooo", "ooooo"},
        {"ooooo", "oLLoo", "LLLLo", "oLLoo", "ooooo"},
        {"ooLoo", "oLLLo", "ooooo", "ooooo", "ooooo"},
    };
    // In the first pattern the middle pixel has a 255 above, to the left and to the right, which
    // is enough to turn it into 255. The second pattern lacks the one on the right, so the pixel
    // keeps its 0.
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        std::vector<int32_t> g;
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 5; ++x) {
                // Column 4 of the source reads 255 and the pixel at (0, 0) reads 0, so each letter
                // becomes a known output byte before the filling.
                g.push_back(patterns[k][y][x] == 'L' ? 4 : 0);
                g.push_back(0);
            }
        fra_point_grid gr{5, 5, g.data()};
        fra_image *r = nullptr;
        ASSERT_EQ(fra_image_remap(nullptr, &gr, src.get(), &r), FRA_OK);
        ImagePtr owned(r);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 5; ++x)
                EXPECT_EQ(*px(r, x, y) == 255, expected[k][y][x] == 'L') << x << "," << y;
    }
    EXPECT_EQ(fra_image_remap(nullptr, nullptr, src.get(), &out), FRA_E_NULL);
}

// The resizes written out from their formulas, one branch per case.
void referenceResize(const fra_image *src, fra_image *dst, int channels, int bits)
{
    const int W = src->width, H = src->height, w = dst->width, h = dst->height;
    const int one = 1 << bits;
    // Source steps in fixed point, rounded down. Going from 5 to 2 columns with 7 bits gives 5 *
    // 128 / 2 = 320, so column 1 starts at source column 2 with a fraction of 64, one half.
    const long long stepX = (long long)W * one / w, stepY = (long long)H * one / h;
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c)
            for (int k = 0; k < channels; ++k) {
                const long long sx = c * stepX, sy = r * stepY;
                // The step is rounded down and c is below w, so x0 never exceeds W - 1, and the
                // same holds for y0. Only the neighbour at + 1 can fall outside.
                const int x0 = int(sx >> bits), y0 = int(sy >> bits);
                const int fx = int(sx & (one - 1)), fy = int(sy & (one - 1));
                auto p = [&](int x, int y) { return (int)px(src, x, y)[k]; };
                int v;
                // Weights on both axes multiply, so this case shifts by twice the bits. On the
                // last column or row one neighbour is missing, and the code blends along the other
                // axis with a single shift. The last corner is copied as it is.
                if (x0 < W - 1 && y0 < H - 1)
                    v = ((one - fx) * (p(x0, y0) * (one - fy) + p(x0, y0 + 1) * fy) +
                         fx * (p(x0 + 1, y0 + 1) * fy + p(x0 + 1, y0) * (one - fy))) >>
                        (2 * bits);
                else if (x0 < W - 1)
                    v = ((one - fx) * p(x0, H - 1) + fx * p(x0 + 1, H - 1)) >> bits;
                else if (y0 < H - 1)
                    v = (p(W - 1, y0) * (one - fy) + p(W - 1, y0 + 1) * fy) >> bits;
                else
                    v = p(W - 1, H - 1);
                px(dst, c, r)[k] = (uint8_t)v;
            }
}

TEST(FraResize, BilinearResizesEqualTheirFormulas)
{
    std::mt19937 rng(4120);
    std::uniform_int_distribution<int> side(1, 40);
    // Sides of 1 have no right or lower neighbour at all, so they force the border cases that
    // random sizes seldom reach.
    std::vector<std::pair<int, int>> sizes = {{1, 1}, {1, 9}, {9, 1}, {1, 30}, {30, 1}, {2, 2}};
    for (int i = 0; i < 60; ++i)
        sizes.push_back({side(rng), side(rng)});
    for (size_t i = 0; i + 1 < sizes.size(); ++i) {
        const auto [W, H] = sizes[i];
        // Pairs each source with another entry of the 66 sizes: entry 0 goes with entry 3, so 1x1
        // is enlarged to 1x30. An entry never meets itself, since that would need 6 i + 3, an odd
        // number, to be a multiple of 66.
        const auto [w, h] = sizes[(i * 7 + 3) % sizes.size()];
        SCOPED_TRACE(testing::Message() << W << "x" << H << " -> " << w << "x" << h);
        struct Kind
        {
            void (*fn)(const fra_image *, fra_image *);
            int channels, bits;
        } kinds[] = {{fra_image_resize_c1, 1, 7}, {fra_image_resize_c3, 3, 7}, {fra_image_resize_c3_fine, 3, 8}};
        for (const Kind &k : kinds) {
            ImagePtr src = randomImage(rng, W, H, k.channels);
            ImagePtr got = make(w, h, 8, k.channels);
            ImagePtr want = make(w, h, 8, k.channels);
            k.fn(src.get(), got.get());
            referenceResize(src.get(), want.get(), k.channels, k.bits);
            // The match must be exact. A different order of shifts or another rounding in the
            // resize would already fail here.
            ASSERT_TRUE(samePixels(got.get(), want.get())) << k.channels << " " << k.bits;
        }
    }
    // A destination with a side of 0 is left alone, a one-channel image is not
    // resized as three channels.
    ImagePtr src = randomImage(rng, 4, 4, 1);
    // The step formula divides by the target width, so the resize has to return before it with a
    // width of 0. Getting past the call is the check.
    ImagePtr zero = make(0, 3);
    fra_image_resize_c1(src.get(), zero.get());
    ImagePtr three = make(2, 2, 8, 3);
    fra_image_resize_c3(src.get(), three.get());
    for (int i = 0; i < three->size; ++i)
        EXPECT_EQ(three->data[i], 0);
}

TEST(FraPool, RunsItemsInOrderOnTheCallingThread)
{
    // An arbitrary non-null address with no object behind it. Opening must leave it as it is, and
    // running or closing must not read through it.
    void *pool = reinterpret_cast<void *>(0x1234);
    EXPECT_EQ(fra_pool_open(nullptr, &pool), FRA_OK);
    EXPECT_EQ(pool, reinterpret_cast<void *>(0x1234));
    EXPECT_EQ(fra_pool_size(), 4);
    std::vector<int> order;
    int a = 1, b = 2, c = 3;
    void *items[] = {&a, &b, &c};
    // The task must convert to a plain function pointer, so the lambda cannot capture anything. A
    // static pointer gives it access to the local vector.
    static std::vector<int> *sink;
    sink = &order;
    auto task = [](void *item) { sink->push_back(*static_cast<int *>(item)); };
    // A count of 0 calls the task not even once, although the item array has entries.
    fra_pool_run(pool, task, items, 0);
    EXPECT_TRUE(order.empty());
    fra_pool_run(pool, task, items, 3);
    // The result is read right after the call without waiting, so all items must be done when the
    // run returns. Their order must hold although the pool reports a size of 4.
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    fra_pool_close(pool);
}

} // namespace
