/*
 * Releases scratch blocks and watches, through the block and byte counters, which ones are kept
 * and handed out again. The kept blocks belong to the calling thread and outlive a test, so cases
 * that count on an empty cache trim it first. The checks run from reuse with zeroing, through size
 * limits and refused requests, to release on a second thread. The last case builds whole graphs on
 * reused memory, where stale contents could show up as a different cut.
 */
#include "fra_graph.h"
#include "fra_scratch.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

constexpr size_t kLarge = size_t(1) << 20;

TEST(FraScratch, ReleasedLargeBlockServesTheNextCallZeroed)
{
    fra_scratch_trim();
    auto *a = static_cast<unsigned char *>(fra_scratch_calloc(kLarge, 1));
    ASSERT_NE(a, nullptr);
    std::memset(a, 0xAB, kLarge);
    fra_scratch_free(a);
    EXPECT_GE(fra_scratch_cached_blocks(), 1u);

    // The factors differ from the first call but the product is the same 1 MiB, so the kept block
    // fits; its 0xAB bytes must be cleared again.
    auto *b = static_cast<unsigned char *>(fra_scratch_calloc(kLarge / 2, 2));
    EXPECT_EQ(b, a);
    for (size_t i = 0; i < kLarge; i += 4093)
        ASSERT_EQ(b[i], 0) << i;
    EXPECT_EQ(b[kLarge - 1], 0);
    fra_scratch_free(b);
}

// The cache keeps at most 32 MiB: a block that would pass it drops the smallest kept
// ones first, and a block above 32 MiB alone is not kept.
TEST(FraScratch, KeptBytesStayWithin32MiB)
{
    const size_t MiB = size_t(1) << 20;
    struct Case
    {
        std::vector<size_t> freed; // allocated together, freed in this order
        // Expected after the last release. In the first row 16 MiB is kept, then 16.5 more would
        // make 32.5, so the 16 goes and one block of 16.5 stays.
        size_t blocks, bytes;
    } cases[] = {{{16 * MiB, 16 * MiB + MiB / 2}, 1, 16 * MiB + MiB / 2},
                 {{32 * MiB}, 1, 32 * MiB},
                 {{32 * MiB + 1}, 0, 0}};
    for (const Case &c : cases) {
        fra_scratch_trim();
        std::vector<void *> blocks;
        for (size_t size : c.freed)
            blocks.push_back(fra_scratch_alloc(size));
        for (void *b : blocks) {
            ASSERT_NE(b, nullptr);
            fra_scratch_free(b);
        }
        EXPECT_EQ(fra_scratch_cached_blocks(), c.blocks) << c.freed.back();
        EXPECT_EQ(fra_scratch_cached_bytes(), c.bytes) << c.freed.back();
    }
    fra_scratch_trim();
}

TEST(FraScratch, SmallAndFarSmallerRequestsDoNotTakeKeptBlocks)
{
    fra_scratch_trim();
    void *big = fra_scratch_alloc(size_t(8) << 20);
    fra_scratch_free(big);
    size_t kept = fra_scratch_cached_blocks();

    void *small = fra_scratch_alloc(1000);                  // below the kept size
    void *quarterless = fra_scratch_alloc(size_t(1) << 20); // an eighth of the kept block
    EXPECT_NE(small, big);
    EXPECT_NE(quarterless, big);
    EXPECT_EQ(fra_scratch_cached_blocks(), kept);
    fra_scratch_free(small);
    fra_scratch_free(quarterless);
    fra_scratch_trim();
}

TEST(FraScratch, CacheStaysWithinItsBoundsAndRefusesOverflowingSizes)
{
    std::vector<void *> blocks;
    for (int i = 0; i < 20; ++i)
        blocks.push_back(fra_scratch_alloc(size_t(3) << 20));
    for (void *p : blocks)
        fra_scratch_free(p);
    // Ten blocks of 3 MiB would still fit into 32 MiB, so here it is the limit of 8 blocks (24
    // MiB) that bites first.
    EXPECT_LE(fra_scratch_cached_blocks(), 8u);
    EXPECT_LE(fra_scratch_cached_bytes(), size_t(32) << 20);

    void *huge = fra_scratch_alloc(size_t(40) << 20); // more than the cache holds
    ASSERT_NE(huge, nullptr);
    size_t before = fra_scratch_cached_bytes();
    fra_scratch_free(huge);
    EXPECT_EQ(fra_scratch_cached_bytes(), before);

    EXPECT_EQ(fra_scratch_calloc(SIZE_MAX / 2, 3), nullptr);
    // This size still fits size_t but leaves room for only 8 more bytes; adding anything larger
    // would wrap round to a tiny allocation.
    EXPECT_EQ(fra_scratch_alloc(SIZE_MAX - 8), nullptr);
    fra_scratch_free(nullptr);
    fra_scratch_trim();
}

TEST(FraScratch, BlockReleasedOnAnotherThreadJoinsThatThreadsCache)
{
    void *p = fra_scratch_alloc(kLarge);
    // Counted after the allocation, which may itself have taken a kept block; the release on the
    // other thread must then leave this number alone.
    size_t mine = fra_scratch_cached_blocks();
    size_t theirs = 0;
    std::thread([&] {
        fra_scratch_free(p);
        theirs = fra_scratch_cached_blocks();
    }).join(); // the thread's cache is released at its exit (LeakSanitizer checks it)
    EXPECT_EQ(theirs, 1u);
    EXPECT_EQ(fra_scratch_cached_blocks(), mine);
    fra_scratch_trim();
    EXPECT_EQ(fra_scratch_cached_blocks(), 0u);
    EXPECT_EQ(fra_scratch_cached_bytes(), 0u);
}

// A graph reused from kept blocks starts as a fresh one: nodes and arcs zeroed,
// the same cut on every run.
TEST(FraScratch, GraphsBuiltOnKeptBlocksCutAlike)
{
    auto run = [] {
        fra_graph g;
        const int n = 20000;
        EXPECT_EQ(fra_graph_init(nullptr, &g, n, 4 * n), 0);
        for (int i = 0; i < n; ++i)
            fra_graph_add_node(&g);
        for (int i = 0; i < n; ++i)
            fra_graph_add_tweights(&g, i, (i * 7919) % 13, (i * 104729) % 11);
        for (int i = 0; i + 1 < n; ++i)
            fra_graph_add_edge(&g, i, i + 1, 3 + i % 5, 2 + i % 3);
        EXPECT_EQ(fra_graph_maxflow(nullptr, &g), 0);
        std::vector<uint8_t> flags(n);
        // The flags are copied out before the graph is freed, since its node memory then goes back
        // to the cache for the next run.
        for (int i = 0; i < n; ++i)
            flags[i] = g.nodes[i].flags;
        fra_graph_free(nullptr, &g);
        return flags;
    };
    fra_scratch_trim();
    auto first = run();
    EXPECT_GE(fra_scratch_cached_blocks(), 2u);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(run(), first);
}

} // namespace
