/*
 * Checks the contents of the embedded film data, from its exact size and hash down to properties
 * of single tables and grain blocks. The tests read the bytes afresh from the resource and index
 * them directly, so a failure points at the data rather than at the engine; only the first test
 * also asks the engine to load it. The colour tables hold three separate output planes on a
 * 17-node grid, while the grain blocks hold interleaved triples on a 16-step grid, which is why
 * the two are indexed differently.
 */
#include "film_engine.h"
#include "film_test_support.h"
#include "iqfilmengine.h"

#include <QCryptographicHash>
#include <QFile>

#include <gtest/gtest.h>

#include <vector>

using namespace filmtest;

namespace {

// The generator writes the same bytes on every build; a change of the looks changes this.
constexpr const char *kFilmDataSha256 = "db051e7909c331ca5af9322587fb76eee9350c023b5471a6a6056f5033c5d6e2";

// ASSERT macros work only in functions that return void, so a failed open is just recorded here
// and an empty vector comes back. The callers assert the size before indexing into it.
std::vector<uint8_t> embeddedData()
{
    QFile file(IQFilmEngine::filmDataPath());
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(file.errorString());
    const QByteArray bytes = file.readAll();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Arguments are the record, the output plane (0 blue, 2 red) and the blue, green and red grid
// indices from 0 to 16, with blue varying fastest. No bounds are checked, so the size must have
// been asserted first.
int cell(const std::vector<uint8_t> &data, int r, int k, int i0, int i1, int i2)
{
    return data[size_t(r) * FILM_TABLE_SIZE + size_t(k) * FILM_PLANE_SIZE + size_t(i0 + 17 * i1 + 289 * i2)];
}

TEST(FilmData, EmbeddedFileIsTheGeneratedOne)
{
    const auto data = embeddedData();
    // The figure is written out so that a changed size constant cannot hide a changed file. It
    // adds up as 43 tables of 3 x 4913 bytes and 23 grain blocks of 12288 bytes.
    ASSERT_EQ(data.size(), size_t(916401));
    // fromRawData does not copy, so data has to stay alive and unchanged until the hash is done.
    const QByteArray hash =
        QCryptographicHash::hash(
            QByteArray::fromRawData(reinterpret_cast<const char *>(data.data()), int(data.size())),
            QCryptographicHash::Sha256)
            .toHex();
    EXPECT_EQ(hash.toStdString(), kFilmDataSha256);

    IQFilmEngine engine; // loads it when nothing is loaded yet
    EXPECT_EQ(film_data_loaded(), 1);
    // Asking for the data again when it is already loaded must succeed as well.
    EXPECT_EQ(IQFilmEngine::loadFilmData(), FILM_OK);
}

TEST(FilmData, RecordsNoFilmUsesAreIdentity)
{
    const auto data = embeddedData();
    ASSERT_EQ(data.size(), size_t(FILM_DATA_SIZE));
    std::vector<uint8_t> identity(FILM_TABLE_SIZE);
    identityTable(identity.data());
    for (int r = 0; r < FILM_TABLE_COUNT; ++r) {
        const bool same =
            std::equal(identity.begin(), identity.end(), data.begin() + long(r) * FILM_TABLE_SIZE);
        // Records 17 to 27 have to differ from identity and the others must equal it byte for
        // byte. Filling one of the unused records means changing this range too.
        EXPECT_EQ(same, r < 17 || r > 27) << "record " << r;
    }
}

TEST(FilmData, BlackAndWhiteFilmsAreMonochromeMonotonicAndDistinct)
{
    const auto data = embeddedData();
    ASSERT_EQ(data.size(), size_t(FILM_DATA_SIZE));
    for (int r = 17; r <= 25; ++r) {
        // Once the three planes are known to be equal in a record, the checks below need only
        // plane 0.
        for (int c = 0; c < FILM_PLANE_SIZE; ++c) {
            const uint8_t *rec = data.data() + size_t(r) * FILM_TABLE_SIZE;
            ASSERT_EQ(rec[c], rec[c + FILM_PLANE_SIZE]) << "record " << r << " cell " << c;
            ASSERT_EQ(rec[c], rec[c + 2 * FILM_PLANE_SIZE]) << "record " << r << " cell " << c;
        }
        // Each pass raises one axis by a node while a and b hold the other two, so brightening an
        // input channel may never darken the output. Equal neighbours are allowed.
        for (int a = 0; a < 17; ++a)
            for (int b = 0; b < 17; ++b)
                for (int i = 1; i < 17; ++i) {
                    ASSERT_LE(cell(data, r, 0, i - 1, a, b), cell(data, r, 0, i, a, b)) << "record " << r;
                    ASSERT_LE(cell(data, r, 0, a, i - 1, b), cell(data, r, 0, a, i, b)) << "record " << r;
                    ASSERT_LE(cell(data, r, 0, a, b, i - 1), cell(data, r, 0, a, b, i)) << "record " << r;
                }
        EXPECT_LT(cell(data, r, 0, 0, 0, 0), 20) << "record " << r;
        EXPECT_GT(cell(data, r, 0, 16, 16, 16), 235) << "record " << r;
        // Green counts more than blue in every film.
        EXPECT_GT(cell(data, r, 0, 0, 16, 0), cell(data, r, 0, 16, 0, 0)) << "record " << r;
    }
    // Curves differ along the grey axis or in colour sensitivity between any two films.
    for (int a = 17; a <= 25; ++a)
        for (int b = a + 1; b <= 25; ++b) {
            // There are 18 chances to differ: 17 grey nodes and pure red. A chance counts from 3
            // levels upwards, and a pair of films needs at least three of them.
            int differing = 0;
            for (int i = 0; i < 17; ++i)
                differing += std::abs(cell(data, a, 0, i, i, i) - cell(data, b, 0, i, i, i)) >= 3;
            differing += std::abs(cell(data, a, 0, 0, 0, 16) - cell(data, b, 0, 0, 0, 16)) >= 3;
            EXPECT_GE(differing, 3) << differing << " records " << a << " and " << b;
        }
}

TEST(FilmData, ColourLooksAndGrainBlocks)
{
    const auto data = embeddedData();
    ASSERT_EQ(data.size(), size_t(FILM_DATA_SIZE));
    // Chill (27) cools: a neutral mid grey turns blue; Psychedelic (26) turns red away from red.
    EXPECT_GT(cell(data, 27, 0, 8, 8, 8), cell(data, 27, 2, 8, 8, 8));
    EXPECT_LT(cell(data, 26, 2, 0, 0, 16), 128);
    EXPECT_GT(std::max(cell(data, 26, 0, 0, 0, 16), cell(data, 26, 1, 0, 0, 16)), 128);

    for (int n = 1; n <= FILM_GRAIN_BLOCK_COUNT; ++n) {
        // Blocks are numbered from 1 but stored from 0, so block 1 starts right at kGrainStart.
        const uint8_t *block = data.data() + kGrainStart + size_t(n - 1) * FILM_GRAIN_BLOCK_SIZE;
        // A block has 16 steps per channel with three bytes per cell, so blue moves by 3, green by
        // 48 and red by 768. The last byte is 15 x 768 + 15 x 48 + 15 x 3 + 2 = 12287.
        auto at = [block](int r, int g, int b, int k) { return block[r * 768 + g * 48 + b * 3 + k]; };
        for (int k = 0; k < 3; ++k) {
            // Grain has to peak in the mid-tones: stronger at middle grey than at black or white,
            // yet not zero at black.
            EXPECT_GT(at(8, 8, 8, k), at(0, 0, 0, k)) << "block " << n;
            EXPECT_GT(at(8, 8, 8, k), at(15, 15, 15, k)) << "block " << n;
            EXPECT_GT(at(0, 0, 0, k), 0) << "block " << n;
        }
        const bool blackAndWhite = n >= 13 && n <= 21;
        // Blocks 13 to 21 must give the three channels the same strength in each cell, so their
        // grain adds no colour.
        for (int i = 0; i < FILM_GRAIN_BLOCK_SIZE; i += 3) {
            if (blackAndWhite) {
                ASSERT_EQ(block[i], block[i + 1]) << "block " << n;
                ASSERT_EQ(block[i], block[i + 2]) << "block " << n;
            } else {
                ASSERT_GE(block[i], block[i + 1]) << "block " << n << ": blue grain is strongest";
            }
        }
    }
}

} // namespace
