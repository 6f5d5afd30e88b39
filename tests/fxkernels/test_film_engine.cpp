/*
 * Exercises the film engine through its C functions: table lookup, size factor, tone curve,
 * selection by number, composition and error codes. A run sets an image, then the type, then the
 * selectors, and film_apply leaves the result in the context's image. The order matters because a
 * selector copies its table when it is called, using the type and the data loaded at that moment.
 * The loaded data is shared by the whole process, so tests either load the real file first or
 * install their own bytes through ScopedFilmData.
 */
#include "film_engine.h"
#include "film_test_support.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

using namespace filmtest;

namespace {

// Releases the context when the scope ends, including when an ASSERT leaves the test early. Do not
// copy it: both copies would hold the same params pointer and release it twice.
struct Context
{
    film_context ctx{};
    ~Context() { film_release(&ctx); }
    // The context starts zeroed, so this is null until a film_ call has filled it in.
    film_params *params() const { return ctx.params; }
};

// Takes the channels as b, g, r, the byte order in memory, and maps them in place as a 1 x 1 image
// with a stride of 3.
std::array<uint8_t, 3> mapPixel(const uint8_t *table, int b, int g, int r)
{
    std::array<uint8_t, 3> px{uint8_t(b), uint8_t(g), uint8_t(r)};
    film_apply_lut(table, px.data(), 1, 1, 3);
    return px;
}

TEST(FilmTable, TrilinearLookupOfIdentityAndChannelTables)
{
    std::vector<uint8_t> table(FILM_TABLE_SIZE);
    identityTable(table.data());
    EXPECT_EQ(mapPixel(table.data(), 128, 128, 128), (std::array<uint8_t, 3>{128, 128, 128}));
    // (240 x 1 + 255 x 15) x 256 >> 12
    EXPECT_EQ(mapPixel(table.data(), 255, 255, 255), (std::array<uint8_t, 3>{254, 254, 254}));
    // Away from the top cell, identity is exact: 17 lies one sixteenth of the way from 16 to 32,
    // and (16 x 15 + 32 x 1) / 16 = 17. Only the last step, from 240 to 255, is narrower than 16.
    EXPECT_EQ(mapPixel(table.data(), 0, 17, 239), (std::array<uint8_t, 3>{0, 17, 239}));

    // Each output byte follows its own plane, each grid axis its own input byte.
    swapTable(table.data());
    EXPECT_EQ(mapPixel(table.data(), 10, 100, 200), (std::array<uint8_t, 3>{200, 100, 10}));
    EXPECT_EQ(mapPixel(table.data(), 3, 77, 161), (std::array<uint8_t, 3>{161, 77, 3}));
}

TEST(FilmTable, SizeFactors)
{
    struct Case
    {
        int w, h, kind;
        double factor;
    };
    // The longer side counts. The kind 0 rows fit a tenth for each whole 64 pixels above 1424:
    // 4000 has 40 such steps and gives 5.0, 1487 has none, and 8000 would give 11.2 but is held at
    // 10. Kind 2 steps by 142 pixels from 3200. Kinds outside 0 to 2 give 1.0.
    const Case cases[] = {
        {1423, 800, 0, 1.0},  {4000, 3000, 0, 5.0},  {8000, 100, 0, 10.0}, {100, 1488, 0, 1.1},
        {1424, 1424, 0, 1.0}, {1899, 10, 1, 1.0},    {1986, 10, 1, 1.1},   {3200 + 142 * 3, 10, 2, 1.3},
        {9000, 9000, 3, 1.0}, {9000, 9000, -1, 1.0}, {1487, 10, 0, 1.0},
    };
    for (const Case &c : cases) {
        // Starting from 0, which no case expects, shows up a call that reports success without
        // writing the factor.
        double f = 0;
        ASSERT_EQ(film_size_factor(&f, c.w, c.h, c.kind), FILM_OK);
        EXPECT_DOUBLE_EQ(f, c.factor) << c.w << " x " << c.h << " kind " << c.kind;
    }
    EXPECT_EQ(film_size_factor(nullptr, 10, 10, 0), FILM_ERR_ARGUMENT);
}

TEST(FilmTable, ToneCurveOfEachExponent)
{
    // 255 - trunc(255 f((255 - k) / 255) + 0.5); k = 251 lies on the linear foot.
    struct Case
    {
        int lut2, k, value;
    };
    // The lut2 number picks the direction of the bend as well as its strength: 128 rises to 182
    // for 4 and to 159 for 3, but falls to 82 for 1. Black and white stay in place.
    const Case cases[] = {{4, 0, 0},     {4, 255, 255}, {4, 128, 182}, {1, 128, 82},
                          {3, 128, 159}, {2, 64, 48},   {9, 250, 255}, {1, 251, 231}};
    for (const Case &c : cases) {
        // The curve needs only the two selection numbers, so a bare film_params will do, with no
        // context and no film data.
        film_params p{};
        p.lut = 1;
        p.lut2 = c.lut2;
        ASSERT_EQ(film_build_tone_curve(&p), FILM_OK);
        EXPECT_EQ(p.toneTable[c.k], c.value) << "lut2 " << c.lut2 << " k " << c.k;
    }
    film_params tone{};
    tone.lut = tone.lut2 = 1;
    film_build_tone_curve(&tone);
    uint8_t row[8] = {0, 128, 251, 255, 1, 2, 99, 128}; // two pixels and padding
    // The stride of 8 leaves two bytes after the pixels. The last of them is 128, which the table
    // would turn into 82, so its survival shows that padding is not mapped.
    film_apply_tone(tone.toneTable, row, 2, 1, 8);
    EXPECT_EQ((std::vector<int>(row, row + 8)),
              (std::vector<int>{0, 82, 231, 255, tone.toneTable[1], tone.toneTable[2], 99, 128}));

    // Not built unless both tables are selected.
    film_params p{};
    p.lut2 = 4;
    film_build_tone_curve(&p);
    // The table was zeroed with p, so a 0 here means that nothing was written; a built curve has a
    // mid-tone value at 128.
    EXPECT_EQ(p.toneTable[128], 0);
}

TEST(FilmTable, RefusedFileLeavesEveryRunFailing)
{
    ASSERT_EQ(IQFilmEngine::loadFilmData(), FILM_OK);
    // One byte short, and later one byte long: the loader accepts only the exact size.
    std::vector<uint8_t> wrong(FILM_DATA_SIZE - 1);
    EXPECT_EQ(film_load_data(wrong.data(), int(wrong.size())), FILM_ERR_ARGUMENT);
    EXPECT_EQ(film_data_loaded(), 1) << "a refused file keeps the loaded tables";

    // From here to the end of the scope no film data is loaded, so a refusal has no earlier tables
    // to fall back on.
    ScopedFilmData none;
    EXPECT_EQ(film_load_data(wrong.data(), int(wrong.size())), FILM_ERR_ARGUMENT);
    wrong.resize(FILM_DATA_SIZE + 1);
    EXPECT_EQ(film_load_data(wrong.data(), int(wrong.size())), FILM_ERR_ARGUMENT);
    EXPECT_EQ(film_load_data(nullptr, FILM_DATA_SIZE), FILM_ERR_ARGUMENT);
    EXPECT_EQ(film_data_loaded(), 0);
    // A file that cannot be read is reported as missing data, whereas bytes of the wrong size
    // count as a bad argument.
    EXPECT_EQ(IQFilmEngine::loadFilmData(QStringLiteral("/nonexistent/film.data")), FILM_ERR_NO_DATA);
    EXPECT_EQ(film_data_loaded(), 0);

    Context c;
    const auto img = bgrPattern(9, 5, 28);
    ASSERT_EQ(film_set_image(&c.ctx, img.data(), 9, 5, 28, 0), FILM_OK);
    film_set_type(&c.ctx, 3);
    // The selectors return FILM_OK even without data and merely leave the copied flags false. The
    // failure surfaces in film_apply, which then provides no image, so its result must be checked
    // before ctx.image is read.
    EXPECT_EQ(film_set_lut(&c.ctx, 18), FILM_OK);
    EXPECT_EQ(film_set_grain(&c.ctx, 13), FILM_OK);
    EXPECT_FALSE(c.params()->lutCopied);
    EXPECT_FALSE(c.params()->grainCopied);
    EXPECT_EQ(film_apply(&c.ctx), FILM_ERR_NO_DATA);
    EXPECT_EQ(c.ctx.image, nullptr);
}

// Each selector reads the record of its own number and nothing for numbers outside its range.
TEST(FilmTable, SelectorsReadOnlyTheirRecord)
{
    // Each marked table returns one constant colour that names its record, whatever the input:
    // record 42 gives (42, 142, 158). The output pixels therefore tell which record was read.
    ScopedFilmData marked(markedData());
    // The values index the setters array below, so both must keep the same order.
    enum Setter
    {
        Lut,
        Lut2,
        Lut3,
        Lut4
    };
    struct Case
    {
        Setter setter;
        int type, n, record; // record -1: nothing copied
    };
    // A lut number n reads record n - 1, lut2 reads n + 27, lut3 n + 31 and lut4 n + 35, and each
    // range may run up to record 42. The type limits lut alone: type 0 stops at 28, while type 1
    // accepts 29. Types -1 and 5 copy nothing.
    const Case cases[] = {
        {Lut, 0, 1, 0},    {Lut, 0, 28, 27},  {Lut, 0, 29, -1},  {Lut, 4, 43, 42},  {Lut, 1, 29, 28},
        {Lut, 5, 1, -1},   {Lut, -1, 3, -1},  {Lut, 3, 0, -1},   {Lut2, 0, 1, 28},  {Lut2, 0, 15, 42},
        {Lut2, 0, 16, -1}, {Lut3, 0, 1, 32},  {Lut3, 0, 11, 42}, {Lut3, 0, 12, -1}, {Lut4, 0, 1, 36},
        {Lut4, 0, 7, 42},  {Lut4, 0, -2, -1},
    };
    const int w = 4, h = 3, stride = 12;
    const auto img = bgrPattern(w, h, stride, 16, 200);
    for (const Case &c : cases) {
        Context ctx;
        film_reset(&ctx.ctx);
        ASSERT_EQ(film_set_image(&ctx.ctx, img.data(), w, h, stride, 1), FILM_OK);
        // The type has to be set before the selector, since film_set_lut uses it to decide whether
        // the number is valid.
        film_set_type(&ctx.ctx, c.type);
        int (*setters[])(film_context *, int) = {film_set_lut, film_set_lut2, film_set_lut3, film_set_lut4};
        ASSERT_EQ(setters[c.setter](&ctx.ctx, c.n), FILM_OK);
        // A selector that copied nothing is not an error as long as data is loaded; the pixels
        // then pass through unchanged.
        ASSERT_EQ(film_apply(&ctx.ctx), FILM_OK);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint8_t *out = ctx.ctx.image + y * stride + x * 3;
                // keepRows turns the rows over.
                const uint8_t *in = img.data() + (h - 1 - y) * stride + x * 3;
                const std::array<int, 3> expected =
                    c.record < 0 ? std::array<int, 3>{in[0], in[1], in[2]}
                                 : std::array<int, 3>{c.record, c.record + 100, 200 - c.record};
                ASSERT_EQ((std::array<int, 3>{out[0], out[1], out[2]}), expected)
                    << "setter " << c.setter << " type " << c.type << " n " << c.n;
            }
    }

    // The stored number stays even when nothing was copied.
    Context ctx;
    film_set_type(&ctx.ctx, 0);
    film_set_lut(&ctx.ctx, 29);
    EXPECT_EQ(ctx.params()->lut, 29);
    EXPECT_FALSE(ctx.params()->lutCopied);
}

TEST(FilmTable, GrainBlocksByNumberAndOutOfRangeRefused)
{
    ScopedFilmData marked(markedData());
    Context ctx;
    for (int n : {1, 13, 23}) {
        ASSERT_EQ(film_set_grain(&ctx.ctx, n), FILM_OK);
        EXPECT_TRUE(ctx.params()->grainCopied);
        // Marked grain blocks are filled with their own number, so checking the first and last
        // byte shows that the right block was copied to its end.
        EXPECT_EQ(ctx.params()->grainBlock[0], n);
        EXPECT_EQ(ctx.params()->grainBlock[FILM_GRAIN_BLOCK_SIZE - 1], n);
    }
    // Beyond the file: refused, the selection stays.
    EXPECT_EQ(film_set_grain(&ctx.ctx, 24), FILM_ERR_ARGUMENT);
    EXPECT_EQ(film_set_grain(&ctx.ctx, -1), FILM_ERR_ARGUMENT);
    EXPECT_EQ(ctx.params()->grain, 23);
    // Zero is a valid number that clears the selection, unlike -1 and 24, which are refused and
    // keep 23.
    EXPECT_EQ(film_set_grain(&ctx.ctx, 0), FILM_OK);
    EXPECT_EQ(ctx.params()->grain, 0);
}

// Tables compose in the order lut, lut2 (then the tone map), lut3, lut4.
TEST(FilmTable, CompositionOrderAndToneMap)
{
    // Starting from identity tables means that only the four records replaced below can change a
    // pixel.
    std::vector<uint8_t> data(FILM_DATA_SIZE, 0);
    for (int r = 0; r < FILM_TABLE_COUNT; ++r)
        identityTable(record(data, r));
    swapTable(record(data, 2));       // lut 3
    invertRedTable(record(data, 29)); // lut2 2
    swapTable(record(data, 33));      // lut3 2
    invertRedTable(record(data, 37)); // lut4 2
    ScopedFilmData crafted(data);

    const int w = 14, h = 1, stride = w * 3;
    std::vector<uint8_t> img(static_cast<size_t>(stride));
    for (int x = 0; x < w; ++x) { // grid values, so tone-mapped cells come out exactly
        img[size_t(x) * 3] = uint8_t(16 * (x + 1));
        // The offsets 5 and 9 keep the three channels different within each pixel, so a swap is
        // always visible. The first pixel is (16, 96, 160), and the values stay between 16 and
        // 224.
        img[size_t(x) * 3 + 1] = uint8_t(16 * ((x + 5) % 14 + 1));
        img[size_t(x) * 3 + 2] = uint8_t(16 * ((x + 9) % 14 + 1));
    }
    auto run = [&](int lut, int lut2, int lut3, int lut4, film_params *tone = nullptr) {
        Context ctx;
        film_set_image(&ctx.ctx, img.data(), w, h, stride, 1);
        film_set_type(&ctx.ctx, 1);
        film_set_lut(&ctx.ctx, lut);
        film_set_lut2(&ctx.ctx, lut2);
        film_set_lut3(&ctx.ctx, lut3);
        film_set_lut4(&ctx.ctx, lut4);
        EXPECT_EQ(film_apply(&ctx.ctx), FILM_OK);
        // The context is released when the lambda returns, so the tone table and the result row
        // are copied out first.
        if (tone)
            std::copy_n(ctx.params()->toneTable, 256, tone->toneTable);
        return std::vector<uint8_t>(ctx.ctx.image, ctx.ctx.image + stride);
    };

    film_params tone{};
    const auto both = run(3, 2, 0, 0, &tone);
    // With lut and lut2 at 0 no tone curve is built, so this run shows the bare order of lut3 and
    // lut4. The first pixel (16, 96, 160) becomes (160, 96, 239); the reverse order would give
    // (95, 96, 16).
    const auto ordered = run(0, 0, 2, 2);
    for (int x = 0; x < w; ++x) {
        const int b = img[size_t(x) * 3], g = img[size_t(x) * 3 + 1], r = img[size_t(x) * 3 + 2];
        // swap, then invert red: (r, g, 255 - b); the reverse order would give (255 - r, g, b).
        const std::array<int, 3> expected{r, g, 255 - b};
        EXPECT_EQ((std::array<int, 3>{ordered[x * 3], ordered[x * 3 + 1], ordered[x * 3 + 2]}), expected)
            << "pixel " << x;
        // The tone curve is applied to the output of both tables, so it is looked up with the
        // swapped and inverted values, not with the source pixel.
        const std::array<int, 3> toned{tone.toneTable[r], tone.toneTable[g], tone.toneTable[255 - b]};
        EXPECT_EQ((std::array<int, 3>{both[x * 3], both[x * 3 + 1], both[x * 3 + 2]}), toned)
            << "pixel " << x;
    }
    EXPECT_NE(tone.toneTable[128], 128) << "the tone curve of lut2 2 bends the mid-tones";
}

TEST(FilmTable, RowOrderOfTheResult)
{
    ScopedFilmData marked(markedData());
    const int w = 5, h = 4, stride = 16; // padded rows
    const auto img = bgrPattern(w, h, stride);
    for (int keepRows : {0, 1}) {
        Context ctx;
        ASSERT_EQ(film_set_image(&ctx.ctx, img.data(), w, h, stride, keepRows), FILM_OK);
        ASSERT_EQ(film_apply(&ctx.ctx), FILM_OK); // nothing selected: rows only
        for (int y = 0; y < h; ++y) {
            // With keepRows set, output row 0 comes from source row 3; without it the rows keep
            // their places.
            const int from = keepRows ? h - 1 - y : y;
            // A row holds 15 bytes of pixels in a stride of 16. Only the pixels are compared, so
            // the padding byte may hold anything.
            EXPECT_TRUE(std::equal(ctx.ctx.image + y * stride, ctx.ctx.image + y * stride + w * 3,
                                   img.data() + from * stride))
                << "keepRows " << keepRows << " row " << y;
        }
    }
}

TEST(FilmTable, BadArguments)
{
    ASSERT_EQ(IQFilmEngine::loadFilmData(), FILM_OK);
    Context ctx;
    const auto img = bgrPattern(4, 4, 12);
    EXPECT_EQ(film_apply(&ctx.ctx), FILM_ERR_ARGUMENT) << "no image";
    EXPECT_EQ(film_set_image(&ctx.ctx, nullptr, 4, 4, 12, 0), FILM_ERR_ARGUMENT);
    // Four pixels need 12 bytes, so a stride of 11 is the largest one that must be refused for
    // this width.
    EXPECT_EQ(film_set_image(&ctx.ctx, img.data(), 4, 4, 11, 0), FILM_ERR_ARGUMENT);
    EXPECT_EQ(film_set_image(&ctx.ctx, img.data(), 0, 4, 12, 0), FILM_ERR_ARGUMENT);
    EXPECT_EQ(film_set_image(nullptr, img.data(), 4, 4, 12, 0), FILM_ERR_ARGUMENT);
    EXPECT_EQ(film_apply(nullptr), FILM_ERR_ARGUMENT);
    // Releasing null must do nothing, so cleanup code can call it without a check.
    film_release(nullptr);

    // A new image of another size replaces the working image.
    ASSERT_EQ(film_set_image(&ctx.ctx, img.data(), 4, 4, 12, 0), FILM_OK);
    ASSERT_EQ(film_apply(&ctx.ctx), FILM_OK);
    ASSERT_EQ(film_set_image(&ctx.ctx, img.data(), 2, 2, 6, 0), FILM_OK);
    ASSERT_EQ(film_apply(&ctx.ctx), FILM_OK);
    EXPECT_EQ(ctx.ctx.width, 2);
}

} // namespace
