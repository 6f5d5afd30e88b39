#include "fx_rand.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

std::vector<int> sequence(unsigned seed, int n)
{
    fx_srand(seed);
    std::vector<int> out;
    for (int i = 0; i < n; ++i)
        out.push_back(fx_rand());
    return out;
}

TEST(Rand, KnownSequenceRangeAndPerThreadState)
{
    // The first values after seeding with 1, as the C run-time gives them.
    EXPECT_EQ(sequence(1, 5), (std::vector<int>{41, 18467, 6334, 26500, 19169}));
    for (int v : sequence(12345, 1000)) {
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 32767);
    }

    // Another thread seeding differently does not disturb this thread's sequence.
    fx_srand(7);
    const int first = fx_rand();
    std::thread other([] { sequence(99, 100); });
    other.join();
    const int second = fx_rand();
    EXPECT_EQ((std::vector<int>{first, second}), std::vector<int>(sequence(7, 2)));
}

} // namespace
