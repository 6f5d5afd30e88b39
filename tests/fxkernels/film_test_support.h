#pragma once

#include "film_engine.h"
#include "iqfilmengine.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

namespace filmtest {

constexpr size_t kGrainStart = size_t(FILM_TABLE_COUNT) * FILM_TABLE_SIZE;

// A colour table from a cell function: f(i0, i1, i2, plane) with grid coordinates 0 to 16.
inline void fillTable(uint8_t *table, const std::function<int(int, int, int, int)> &f)
{
    for (int i2 = 0; i2 < FILM_GRID; ++i2)
        for (int i1 = 0; i1 < FILM_GRID; ++i1)
            for (int i0 = 0; i0 < FILM_GRID; ++i0)
                for (int k = 0; k < 3; ++k)
                    table[k * FILM_PLANE_SIZE + i0 + FILM_GRID * i1 + FILM_GRID * FILM_GRID * i2] =
                        uint8_t(f(i0, i1, i2, k));
}

inline int grid(int i)
{
    return i * 16 > 255 ? 255 : i * 16;
}

// The identity table: plane k holds 16 x its own coordinate, 256 stored as 255.
inline void identityTable(uint8_t *table)
{
    fillTable(table, [](int i0, int i1, int i2, int k) { return grid(k == 0 ? i0 : k == 1 ? i1 : i2); });
}

// Swaps B and R; exact for inputs below 240.
inline void swapTable(uint8_t *table)
{
    fillTable(table, [](int i0, int i1, int i2, int k) { return grid(k == 0 ? i2 : k == 1 ? i1 : i0); });
}

// Inverts R only; exact for inputs below 240.
inline void invertRedTable(uint8_t *table)
{
    fillTable(table, [](int i0, int i1, int i2, int k) {
        return k == 0 ? grid(i0) : k == 1 ? grid(i1) : 255 - grid(i2);
    });
}

// Record r gives every pixel the constant (r, r + 100, 200 - r).
inline void markerTable(uint8_t *table, int r)
{
    fillTable(table, [r](int, int, int, int k) { return k == 0 ? r : k == 1 ? r + 100 : 200 - r; });
}

inline uint8_t *record(std::vector<uint8_t> &data, int r)
{
    return data.data() + size_t(r) * FILM_TABLE_SIZE;
}

inline uint8_t *grainBlock(std::vector<uint8_t> &data, int n)
{
    return data.data() + kGrainStart + size_t(n - 1) * FILM_GRAIN_BLOCK_SIZE;
}

// A table file whose every record is a marker table and grain block n is filled with n.
inline std::vector<uint8_t> markedData()
{
    std::vector<uint8_t> data(FILM_DATA_SIZE);
    for (int r = 0; r < FILM_TABLE_COUNT; ++r)
        markerTable(record(data, r), r);
    for (int n = 1; n <= FILM_GRAIN_BLOCK_COUNT; ++n)
        std::fill_n(grainBlock(data, n), FILM_GRAIN_BLOCK_SIZE, uint8_t(n));
    return data;
}

// Makes a crafted table file the process-wide one for a test and restores the
// embedded file afterwards.
class ScopedFilmData
{
public:
    explicit ScopedFilmData(const std::vector<uint8_t> &data)
    {
        EXPECT_EQ(film_load_data(data.data(), int(data.size())), FILM_OK);
    }
    ScopedFilmData() { film_free_data(); }
    ~ScopedFilmData() { EXPECT_EQ(IQFilmEngine::loadFilmData(), FILM_OK); }
    ScopedFilmData(const ScopedFilmData &) = delete;
    ScopedFilmData &operator=(const ScopedFilmData &) = delete;
};

// Runs f in a new thread, whose generator and Gaussian spare start fresh.
template <typename F> void inFreshThread(F &&f)
{
    std::thread t(std::forward<F>(f));
    t.join();
}

// An 8-bit BGR image with rows of `stride` bytes whose values stay within lo to hi.
inline std::vector<uint8_t> bgrPattern(int width, int height, int stride, int lo = 0, int hi = 255)
{
    std::vector<uint8_t> img(size_t(stride) * size_t(height), 0);
    const int span = hi - lo + 1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t *px = &img[size_t(y) * size_t(stride) + size_t(x) * 3];
            px[0] = uint8_t(lo + (x * 7 + y * 3) % span);
            px[1] = uint8_t(lo + (x * 13 + y * 29 + 40) % span);
            px[2] = uint8_t(lo + (x * 3 + y * 17 + 90) % span);
        }
    return img;
}

} // namespace filmtest
