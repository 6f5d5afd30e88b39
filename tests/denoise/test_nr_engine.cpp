/*
 * Checks how a noise reduction context stores its settings, turns them into a run record, reports
 * tile memory and keeps a noise profile. A test creates its own context through DefaultEngine,
 * changes it with the setters, and then reads the context fields or the values a call returns.
 * Settings persist between calls, so the later expectations in a test depend on the earlier calls.
 * The image tests use synthetic offscreen images and check statuses and the profile block, not the
 * filtered pixels.
 */
#include "nr_engine.h"
#include "nr_testoffscreen.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using nrtest::Offscreen;

// Owns one context for the length of a test. A failed create is recorded but does not stop the
// test, so the pointer may still be null afterwards.
struct DefaultEngine
{
    nr_context *ctx = nullptr;
    DefaultEngine() { EXPECT_EQ(nr_create(&ctx), 0); }
    ~DefaultEngine() { nr_destroy(ctx); }
};

TEST(NoiseEngine, CreateSetsDefaults)
{
    DefaultEngine e;
    // Has to stop the test here, because the next line dereferences the pointer.
    ASSERT_NE(e.ctx, nullptr);
    const nr_context &c = *e.ctx;
    EXPECT_EQ(c.mode, 6);
    EXPECT_EQ(c.luma.threshold, 50);
    EXPECT_EQ(c.luma.strength, 80);
    EXPECT_EQ(c.luma.detail, 20);
    EXPECT_EQ(c.chroma.threshold, 50);
    EXPECT_EQ(c.chroma.strength, 90);
    EXPECT_EQ(c.chroma.detail, 20);
    // The default offset of -20 on level 3 cancels the default detail of 20, which leaves that
    // level at the neutral factor 256 in the run record.
    EXPECT_EQ(c.luma.detail_offsets[3], -20);
    EXPECT_EQ(c.chroma.detail_offsets[3], -20);
    EXPECT_EQ(c.profile.plane_count, 0);
    EXPECT_NE(c.profile.tables, nullptr);
    EXPECT_NE(c.export_block, nullptr);
    EXPECT_EQ(nr_pool_worker_count(c.pool), 4);
    EXPECT_EQ(nr_create(nullptr), NR_ERR_ARGUMENT);
    nr_destroy(nullptr);
    EXPECT_EQ(nr_init(), 0);
}

// Up to level 50 the strength grows and the threshold stays at 50; above it the strength stays at
// its maximum, 80 or 90, and the threshold follows the level. Level 25 gives 80 x 25 / 50 = 40 and
// 45, and level 1 gives 1 for both, since fractions are dropped.
TEST(NoiseEngine, LevelsMapToStrengthAndThreshold)
{
    struct Case
    {
        int level, lumaStrength, lumaThreshold, chromaStrength, chromaThreshold;
    } cases[] = {
        {0, 0, 50, 0, 50},    {25, 40, 50, 45, 50}, {50, 80, 50, 90, 50},
        {51, 80, 51, 90, 51}, {75, 80, 75, 90, 75}, {100, 80, 100, 90, 100},
        {1, 1, 50, 1, 50},    {-7, 0, 50, 0, 50},   {250, 80, 100, 90, 100}, // clamped to 0..100
    };
    DefaultEngine e;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.level);
        EXPECT_EQ(nr_set_luminance(e.ctx, c.level), 0);
        EXPECT_EQ(nr_set_chrominance(e.ctx, c.level), 0);
        EXPECT_EQ(e.ctx->luma.strength, c.lumaStrength);
        EXPECT_EQ(e.ctx->luma.threshold, c.lumaThreshold);
        EXPECT_EQ(e.ctx->chroma.strength, c.chromaStrength);
        EXPECT_EQ(e.ctx->chroma.threshold, c.chromaThreshold);
        // Resets what the two separate setters stored, so the values read next must come from the
        // combined setter.
        nr_set_level(e.ctx, 0);
        EXPECT_EQ(nr_set_level(e.ctx, c.level), 0);
        EXPECT_EQ(e.ctx->luma.strength, c.lumaStrength);
        EXPECT_EQ(e.ctx->chroma.threshold, c.chromaThreshold);
    }
    // Null contexts are accepted by every setter.
    EXPECT_EQ(nr_set_luminance(nullptr, 10), 0);
    EXPECT_EQ(nr_set_chrominance(nullptr, 10), 0);
    EXPECT_EQ(nr_set_level(nullptr, 10), 0);
    EXPECT_EQ(nr_set_detail(nullptr, 10), 0);
}

TEST(NoiseEngine, ModeDetailAndOffsets)
{
    DefaultEngine e;
    // The setter takes 0 or 1 and stores 4 or 6. Another number is refused and leaves the stored
    // mode alone.
    EXPECT_EQ(nr_set_mode(e.ctx, 0), 0);
    EXPECT_EQ(e.ctx->mode, 4);
    EXPECT_EQ(nr_set_mode(e.ctx, 2), NR_ERR_MODE);
    EXPECT_EQ(e.ctx->mode, 4);
    EXPECT_EQ(nr_set_mode(e.ctx, 1), 0);
    EXPECT_EQ(e.ctx->mode, 6);

    // Detail is level x 40 / 100 without the fraction, 37 giving 14, and a level of 300 counts as
    // 100.
    for (auto [level, detail] : {std::pair{0, 0}, {50, 20}, {100, 40}, {37, 14}, {300, 40}}) {
        nr_set_detail(e.ctx, level);
        EXPECT_EQ(e.ctx->luma.detail, detail) << level;
        EXPECT_EQ(e.ctx->chroma.detail, 20) << "the chrominance detail stays";
    }

    // Arguments are the value, the plane (0 luminance, 1 chrominance) and the level 0 to 3. The
    // return value is the offset held before the call, hence 0 and then 5.
    EXPECT_EQ(nr_set_threshold_offset(e.ctx, 5, 0, 1), 0);
    EXPECT_EQ(nr_set_threshold_offset(e.ctx, 9, 0, 1), 5);
    EXPECT_EQ(e.ctx->luma.threshold_offsets[1], 9);
    EXPECT_EQ(nr_set_strength_offset(e.ctx, -3, 1, 2), 0);
    EXPECT_EQ(e.ctx->chroma.strength_offsets[2], -3);
    EXPECT_EQ(nr_set_detail_offset(e.ctx, 0, 1, 3), -20);
    EXPECT_EQ(e.ctx->chroma.detail_offsets[3], 0);
    EXPECT_EQ(e.ctx->luma.detail_offsets[3], -20);
    EXPECT_EQ(nr_set_detail_offset(nullptr, 1, 0, 0), -1);
    EXPECT_EQ(nr_set_threshold_offset(e.ctx, 1, 0, 4), -1);
    EXPECT_EQ(nr_set_strength_offset(e.ctx, 1, 0, -1), -1);
}

TEST(NoiseEngine, RunRecordFromSettings)
{
    DefaultEngine e;
    // As the front configures it: mode 4, levels 0, detail 0.
    nr_set_mode(e.ctx, 0);
    nr_set_level(e.ctx, 0);
    nr_set_detail(e.ctx, 0);
    nr_run_record run{};
    nr_run_fill(e.ctx, &run);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(run.luma_curve[i], 256);
        EXPECT_EQ(run.luma_strength[i], 0);
        EXPECT_EQ(nr_keep_factor(run.luma_strength[i]), 256);
        // Detail 0 with offset -20 gives 256 - 51 = 205 on level 3, as 20 x 256 / 100 is 51.2.
        // Chrominance still has detail 20, so it shows 307 on levels 0 to 2 and 256 on level 3.
        EXPECT_EQ(run.luma_detail[i], i == 3 ? 205 : 256);
        EXPECT_EQ(run.chroma_detail[i], i == 3 ? 256 : 307) << "the chrominance detail stays 20";
    }

    nr_set_luminance(e.ctx, 100);
    nr_set_chrominance(e.ctx, 30);
    nr_set_detail(e.ctx, 50);
    // Affects chrominance level 0 alone, so chroma_curve[0] falls to 0 while chroma_curve[1] stays
    // at 256.
    nr_set_threshold_offset(e.ctx, -60, 1, 0);
    nr_run_fill(e.ctx, &run);
    // The curve is not linear: raising the threshold from 50 to 100 takes it from 256 to 1024.
    EXPECT_EQ(run.luma_curve[0], 1024);
    EXPECT_EQ(run.luma_strength[0], 204); // 80 x 256 / 100
    EXPECT_EQ(nr_keep_factor(run.luma_strength[0]), 52);
    EXPECT_EQ(run.luma_detail[0], 307); // 256 + 20 x 256 / 100
    EXPECT_EQ(run.luma_detail[3], 256); // detail 20, offset -20
    EXPECT_EQ(run.chroma_curve[0], 0);  // threshold 50 - 60 < 0
    EXPECT_EQ(run.chroma_curve[1], 256);
    // Level 30 gives the strength 90 x 30 / 50 = 54, then 138.24 without its fraction.
    EXPECT_EQ(run.chroma_strength[0], 138); // 54 x 256 / 100
    EXPECT_EQ(run.chroma_detail[0], 307);

    nr_set_mode(e.ctx, 1);
    nr_run_fill(e.ctx, &run);
    EXPECT_EQ(run.luma_detail[0], 256) << "mode 6 keeps level 0's detail";
    EXPECT_EQ(run.chroma_detail[0], 256);
    EXPECT_EQ(run.luma_detail[1], 307);

    // The keep factor is 256 minus the strength, held within 0 to 256.
    for (auto [strength, keep] : {std::pair{0, 256}, {204, 52}, {256, 0}, {300, 0}, {-10, 256}})
        EXPECT_EQ(nr_keep_factor(strength), keep) << strength;
}

TEST(NoiseEngine, TileMemoryQueries)
{
    DefaultEngine e;
    nr_set_mode(e.ctx, 0);
    nr_set_level(e.ctx, 50);
    // Worked by hand for a YUYV tile (chroma counted half) in mode 4. 64 x 64 (L 2, C 1):
    // estimation 4 bands x 65,536 bytes of 32-bit histogram counters + 96 x 96 + 48 x 48 +
    // 24 x 24 luma + (96 x 96 + 48 x 48) / 2 chroma + 24 x 80 x 80 integral bytes;
    // processing 96 x 96 + 48 x 48 luma + 96 x 96 / 2 chroma + 48 x 48 + 16,384 edge map +
    // four 40 x 40 noise maps. Each plus 8,192; 4000 x 3000 is capped.
    struct Case
    {
        int w, h;
        // -1 marks a size without a fixed number, which is compared with the formulas further down
        // and nothing else.
        int64_t estimate, process;
    } cases[] = {{64, 64, 441792, 49408},
                 {320, 240, 2520224, 302080},
                 {512, 512, -1, -1},
                 {4000, 3000, 3670016, 3670016}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        if (c.estimate >= 0) {
            EXPECT_EQ(nr_estimate_tile_memory(e.ctx, c.w, c.h), c.estimate);
            EXPECT_EQ(nr_process_tile_memory(e.ctx, c.w, c.h), c.process);
        }
        int32_t L = 0, C = 0;
        nr_profile_levels(NR_LAYOUT_YUYV, c.w, c.h, &L, &C);
        // Rebuilds the answer from the level count and byte count functions, adding the same 8,192
        // bytes and applying the same cap as the query.
        const int64_t est = nr_profile_tile_bytes(c.w, c.h, L, C, NR_LAYOUT_YUYV) + 8192;
        EXPECT_EQ(nr_estimate_tile_memory(e.ctx, c.w, c.h), std::min<int64_t>(est, 3670016));
        const uint32_t luma = nr_mode_word_for_levels(NR_MODE4_WORD, L);
        const uint32_t chroma = nr_mode_word_for_levels(NR_MODE4_WORD, C);
        // The shift needs L to be at least 1; two levels give 8 << 1 = 16.
        const int64_t proc = nr_tile_bytes(c.w, c.h, L, C, luma, chroma, 8 << (L - 1), NR_LAYOUT_YUYV) + 8192;
        EXPECT_EQ(nr_process_tile_memory(e.ctx, c.w, c.h), std::min<int64_t>(proc, 3670016));
    }
    EXPECT_EQ(nr_process_tile_memory(e.ctx, 4000, 3000), 3670016);
    EXPECT_EQ(nr_estimate_tile_memory(nullptr, 64, 64), 0);
    EXPECT_EQ(nr_process_tile_memory(e.ctx, 0, 64), 0);
}

TEST(NoiseEngine, EntryPointErrors)
{
    DefaultEngine e;
    nr_set_level(e.ctx, 50);
    // The next three images differ from this one in a single property: width, height or format. A
    // mismatch status therefore points to that property.
    Offscreen src(0x501, 64, 32, nrtest::photoScene, 4.0);
    Offscreen narrow(0x501, 62, 32, nrtest::photoScene, 0.0);
    Offscreen low(0x501, 64, 30, nrtest::photoScene, 0.0);
    Offscreen other(0x601, 64, 32, nrtest::photoScene, 0.0);
    const std::vector<uint8_t> untouched = narrow.bytes;
    EXPECT_EQ(nr_process(e.ctx, &src.rec, &narrow.rec, nullptr, nullptr), NR_ERR_MISMATCH);
    EXPECT_EQ(narrow.bytes, untouched) << "nothing written";
    EXPECT_EQ(nr_process(e.ctx, &src.rec, &low.rec, nullptr, nullptr), NR_ERR_MISMATCH);
    EXPECT_EQ(nr_process(e.ctx, &src.rec, &other.rec, nullptr, nullptr), NR_ERR_MISMATCH);
    EXPECT_EQ(nr_process(nullptr, &src.rec, &src.rec, nullptr, nullptr), NR_ERR_ARGUMENT);
    EXPECT_EQ(nr_process(e.ctx, nullptr, &src.rec, nullptr, nullptr), NR_ERR_ARGUMENT);

    // The same altered record serves as source and destination, so a mismatch between the two
    // cannot be what refuses it.
    IQOffscreenImage foreign = src.rec;
    foreign.format = 0x701;
    EXPECT_EQ(nr_process(e.ctx, &foreign, &foreign, nullptr, nullptr), NR_ERR_FORMAT);
    EXPECT_EQ(nr_estimate_profile(e.ctx, &foreign, nullptr), NR_ERR_FORMAT);
    EXPECT_EQ(nr_estimate_profile(nullptr, &src.rec, nullptr), NR_ERR_ARGUMENT);
    EXPECT_EQ(nr_restore_profile(nullptr, nullptr), NR_ERR_ARGUMENT);

    // A damaged block is refused and the kept profile stays as it was.
    std::vector<uint32_t> block(NR_PROFILE_WORDS);
    ASSERT_EQ(nr_estimate_profile(e.ctx, &src.rec, block.data()), 0);
    std::vector<uint32_t> damaged = block;
    // Word 0 holds the plane count, which is 3 after an estimate.
    damaged[0] = 7;
    EXPECT_EQ(nr_restore_profile(e.ctx, damaged.data()), NR_ERR_ARGUMENT);
    std::vector<uint32_t> again(NR_PROFILE_WORDS);
    // Exporting again shows that the refused restore did not change part of the profile before
    // giving up.
    ASSERT_EQ(nr_profile_export(&e.ctx->profile, again.data()), 0);
    EXPECT_EQ(again, block);
}

TEST(NoiseEngine, EstimateExportsTheKeptProfile)
{
    DefaultEngine e;
    // Chrominance off while estimating: its bands are estimated all the same.
    nr_set_luminance(e.ctx, 50);
    nr_set_chrominance(e.ctx, 0);
    Offscreen src(0x501, 400, 300, nrtest::photoScene, 5.0); // 120,000 pixels: L = 3, C = 2
    std::vector<uint32_t> block(NR_PROFILE_WORDS, 0xdeadbeef);
    ASSERT_EQ(nr_estimate_profile(e.ctx, &src.rec, block.data()), 0);
    EXPECT_EQ(block[0], 3u);
    EXPECT_EQ(block[1], 3u) << "luminance bands";
    // Index of plane 1's band count: one word for the plane count, one for plane 0's band count,
    // then three bands of 2 + 64 words, which makes 200.
    const size_t chroma = 1 + 1 + 3 * (2 + 64);
    EXPECT_EQ(block[chroma], 2u) << "chrominance bands of plane 1";
    EXPECT_EQ(e.ctx->profile.planes[2].band_count, 2);
    EXPECT_EQ(std::memcmp(block.data(), e.ctx->export_block, 4096), 0);
    // A null block is a valid request: it empties the kept profile, and the exported block then
    // brings it back.
    EXPECT_EQ(nr_restore_profile(e.ctx, nullptr), 0);
    EXPECT_EQ(e.ctx->profile.plane_count, 0);
    EXPECT_EQ(nr_restore_profile(e.ctx, block.data()), 0);
    EXPECT_EQ(e.ctx->profile.plane_count, 3);
    EXPECT_EQ(e.ctx->profile.planes[1].band_count, 2);
}

} // namespace
