/*
 * These tests check the noise filter above the kernels: how an image is divided into levels and
 * tiles, what the workspace holds, and how tiles, progress calls and stops play together in
 * nr_process. Several tests rebuild by hand the steps of a run: image record, workspace, noise
 * profile, run record, then the two tile phases, prepare and finish. The order matters because the
 * run record points to the workspace and a tile state points to one of its slots, so tiles are
 * released before the workspace is. Expected sizes are written out as arithmetic so that each term
 * can be followed.
 */
#include "nr_engine.h"
#include "nr_schedule.h"
#include "nr_testengine.h"
#include "nr_testoffscreen.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using nrtest::Engine;
using nrtest::Offscreen;

// Lowest byte first, so index k is the mode byte of level k.
std::vector<uint8_t> bytesOfWord(uint32_t w)
{
    return {uint8_t(w), uint8_t(w >> 8), uint8_t(w >> 16), uint8_t(w >> 24)};
}

TEST(NoisePipeline, ModeBytesFollowTheLevelCounts)
{
    struct Case
    {
        uint32_t word;
        int levels;
        std::vector<uint8_t> bytes; // levels 0 .. levels - 1
    } cases[] = {
        {NR_MODE4_WORD, 4, {0x22, 0x22, 0x20, 0x20}},
        {NR_MODE4_WORD, 2, {0x22, 0x20}},       // 320 x 240 luminance: the coarsest takes byte 3
        {NR_MODE4_WORD, 1, {0x20}},             // ... and its only chrominance level
        {NR_MODE6_WORD, 3, {0x26, 0x22, 0x21}}, // 500 x 400 luminance in mode 6
        {NR_MODE6_WORD, 2, {0x26, 0x21}},
        {NR_MODE6_WORD, 4, {0x26, 0x22, 0x22, 0x21}},
    };
    // Only the first c.levels bytes are compared; the bytes above them are left open. With fewer
    // levels the middle ones drop out: mode 6 goes from 26 22 22 21 to 26 22 21 and then 26 21.
    for (const Case &c : cases) {
        const std::vector<uint8_t> got = bytesOfWord(nr_mode_word_for_levels(c.word, c.levels));
        EXPECT_EQ(std::vector<uint8_t>(got.begin(), got.begin() + c.levels), c.bytes)
            << std::hex << c.word << " " << c.levels;
    }
}

// With chrominance strength 0 the chrominance count drops to 0 while luminance keeps its four
// levels. Format 0x501 gets one chrominance level fewer than luminance, while 0x401 gets the same
// number at 320 x 240.
TEST(NoisePipeline, LevelCountsOfARun)
{
    struct Case
    {
        uint32_t format;
        int w, h, chrominance, L, C;
    } cases[] = {
        {0x501, 320, 240, 50, 2, 1}, {0x501, 500, 400, 50, 3, 2}, {0x501, 640, 480, 50, 4, 3},
        {0x401, 320, 240, 50, 2, 2}, {0x501, 640, 480, 0, 4, 0},  {0x601, 322, 240, 50, 3, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.format << std::dec << " " << c.w << " x " << c.h);
        Engine e(50, c.chrominance);
        Offscreen src(c.format, c.w, c.h, nrtest::photoScene, 3.0), dst(c.format, c.w, c.h);
        ASSERT_EQ(nr_process(e.ctx, &src.rec, &dst.rec, nullptr, nullptr), 0);
        EXPECT_EQ(e.ctx->last_luma_levels, c.L);
        EXPECT_EQ(e.ctx->last_chroma_levels, c.C);
        EXPECT_EQ(e.ctx->workspace.slot_count, 0) << "the workspace lives for one call";
    }
}

TEST(NoisePipeline, TileSize)
{
    struct Case
    {
        // A tw of 0 marks a case without a fixed expectation; it is checked through the budget
        // conditions in the loop instead.
        int w, h, workers, tw, th;
    } cases[] = {
        {1000, 1000, 4, 512, 512},   // height halved first, then the width: 500 x 500, rounded up
        {1000, 1000, 1, 1000, 1000}, // one part, rounded up to 1008 and limited to the image
        {1000, 500, 4, 512, 256},    // the width, then the height: 500 x 250
        {100, 100, 4, 100, 100},     // 10,000 pixels: one part
        {6000, 4000, 4, 0, 0},       // limited by the budget
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << " / " << c.workers);
        int32_t L = 0, C = 0;
        nr_profile_levels(NR_LAYOUT_YUYV, c.w, c.h, &L, &C);
        const uint32_t lw = nr_mode_word_for_levels(NR_MODE4_WORD, L),
                       cw = nr_mode_word_for_levels(NR_MODE4_WORD, C);
        int32_t tw = 0, th = 0;
        nr_tile_size(c.w, c.h, c.workers, L, C, lw, cw, NR_LAYOUT_YUYV, &tw, &th);
        // Tile sides sit on a grid of 1 << M so that each level can halve them evenly. Four levels
        // give a grid of 16, which takes 500 to 512 and 250 to 256, and a margin of 8 << 3 = 64.
        const int M = std::max(L, C);
        const int64_t bytes = nr_tile_bytes(tw, th, L, C, lw, cw, 8 << (M - 1), NR_LAYOUT_YUYV);
        EXPECT_LE(bytes, NR_TILE_BUDGET);
        if (c.tw) {
            EXPECT_EQ(tw, c.tw);
            EXPECT_EQ(th, c.th);
        } else {
            // Both sides must have shrunk below half the image, which shows that the budget, not
            // the number of workers, set the size.
            EXPECT_LT(tw, c.w / 2);
            EXPECT_LT(th, c.h / 2);
            EXPECT_EQ(tw % (1 << M), 0);
            EXPECT_EQ(th % (1 << M), 0);
            // One grid step more on the side that shrank last would not fit.
            const int64_t larger =
                tw > th ? nr_tile_bytes(tw, th + (1 << M), L, C, lw, cw, 8 << (M - 1), NR_LAYOUT_YUYV)
                        : nr_tile_bytes(tw + (1 << M), th, L, C, lw, cw, 8 << (M - 1), NR_LAYOUT_YUYV);
            EXPECT_GT(larger, NR_TILE_BUDGET);
        }
    }
}

// Each level adds d_k, twice its margin, to both sides of the tile at that level. The terms come
// to 7680 for luminance, 3072 for chrominance, 17920 for edges and 960 for one map, so the first
// call expects 32512.
TEST(NoisePipeline, TileBytesByHand)
{
    // 64 x 32 YUYV tile, L = 2, C = 1, margin 16: d_0 = 32, d_1 = 16.
    const int64_t luma = (32 + 64) * (32 + 32) + (16 + 32) * (16 + 16);
    const int64_t chroma = (32 + 64) * (32 + 32) / 2;
    const int64_t edges = (32 + 16) * (16 + 16) + 16384;
    const int64_t map = (32 + 8) * (16 + 8); // tw / 2 + 8 by th / 2 + 8
    // Mode bytes 0x22, 0x20 for luminance, 0x20 for chrominance: three maps of each kind.
    EXPECT_EQ(nr_tile_bytes(64, 32, 2, 1, 0x2222, 0x20, 16, NR_LAYOUT_YUYV),
              luma + chroma + edges + 2 * map + 2 * map);
    // A level whose mode byte is 0 needs no map: here only luminance level 0 has one, which leaves
    // 28672 + 960 = 29632. In the 4:4:4 case below, two full-size chrominance planes of 6144
    // replace the 3072.
    EXPECT_EQ(nr_tile_bytes(64, 32, 2, 1, 0x0022, 0x00, 16, NR_LAYOUT_YUYV), luma + chroma + edges + map);
    EXPECT_EQ(nr_tile_bytes(64, 32, 2, 1, 0x0022, 0x00, 16, NR_LAYOUT_444), luma + 4 * chroma + edges + map);
}

TEST(NoisePipeline, EdgeMap)
{
    nr_plane coarse{}, edges{};
    ASSERT_EQ(nr_plane_alloc(nullptr, &coarse, 7, 6, NR_PLANE_U8), 0);
    ASSERT_EQ(nr_plane_alloc(nullptr, &edges, 7, 6, NR_PLANE_U8), 0);
    // The nonzero fill makes the border checks meaningful: the outermost rows and columns must be
    // written as 0, not just left out.
    std::memset(edges.data, 0x77, size_t(edges.pitch) * edges.height);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 7; ++x)
            coarse.data[y * coarse.pitch + x] = 10;
    coarse.data[2 * coarse.pitch + 3] = 20; // a single bright sample
    // The expected values fit second differences [1 -2 1] along one axis, smoothed by [1 2 1]
    // along the other. A sample 10 above its surroundings thus counts -4 times at the centre, -2
    // or 2 times beside it and once on the diagonal.
    nr_edge_map_fill(&coarse, &edges);
    auto at = [&](int x, int y) { return int(edges.data[y * edges.pitch + x]); };
    // Centre: Dyy = -4 x 10 ... = -40 over the flat part, |Dyy| + |Dxx| = 80.
    EXPECT_EQ(at(3, 2), 80);
    EXPECT_EQ(at(2, 2), 20 + 20); // the bright sample right of the centre: Dyy -2 x 10, Dxx 2 x 10
    EXPECT_EQ(at(3, 1), 20 + 20); // below the centre
    EXPECT_EQ(at(2, 1), 10 + 10); // diagonal
    EXPECT_EQ(at(5, 4), 0) << "flat";
    for (int x = 0; x < 7; ++x)
        EXPECT_EQ(at(x, 0) + at(x, 5), 0) << "outermost rows";
    for (int y = 0; y < 6; ++y)
        EXPECT_EQ(at(0, y) + at(6, y), 0) << "outermost columns";
    coarse.data[2 * coarse.pitch + 3] = 255;
    coarse.data[3 * coarse.pitch + 3] = 0;
    // The horizontal part alone now reaches a magnitude of 960, far beyond a byte, so the sum has
    // to saturate and not wrap.
    nr_edge_map_fill(&coarse, &edges);
    EXPECT_EQ(at(3, 2), 255) << "limited";
    nr_plane_free(nullptr, &coarse);
    nr_plane_free(nullptr, &edges);
}

TEST(NoisePipeline, NoiseMapReadsTheCurveAtTheCoarsestSample)
{
    nr_plane coarse{};
    ASSERT_EQ(nr_plane_alloc(nullptr, &coarse, 20, 18, NR_PLANE_U8), 0);
    // Borders of 8 leave a core of 4 x 2 in the 20 x 18 plane. The map has the same core with
    // borders of 4, so map sample (gx, gy) belongs to coarse sample (8 + gx, 8 + gy).
    coarse.left = coarse.top = coarse.right = coarse.bottom = 8; // core 4 x 2
    for (int y = 0; y < 18; ++y)
        for (int x = 0; x < 20; ++x)
            coarse.data[y * coarse.pitch + x] = uint8_t(16 * y + x);
    uint8_t curve[256];
    // A falling curve makes a map that merely copies the samples, without looking them up, fail.
    for (int i = 0; i < 256; ++i)
        curve[i] = uint8_t(255 - i);
    nr_noise_map map{};
    ASSERT_EQ(nr_plane_alloc(nullptr, &map.plane, 12, 10, NR_PLANE_U8), 0);
    map.plane.left = map.plane.top = map.plane.right = map.plane.bottom = 4;
    nr_band band{8, 2, curve};
    nr_noise_map_fill(&coarse, &band, &map);
    EXPECT_EQ(map.band, 2);
    // The ranges cover the map with its borders. The samples read go up to 16 * 13 + 15 = 223,
    // below the point where the pattern would wrap.
    for (int gy = -4; gy < 6; ++gy)
        for (int gx = -4; gx < 8; ++gx)
            ASSERT_EQ(map.plane.data[(4 + gy) * map.plane.pitch + 4 + gx], 255 - (16 * (8 + gy) + 8 + gx))
                << gx << ", " << gy;
    // A curve of 16 entries is read at v >> 4.
    nr_band shortBand{4, 1, curve};
    nr_noise_map_fill(&coarse, &shortBand, &map);
    // The first core sample is 16 * 8 + 8 = 136; 136 >> 4 selects entry 8, which holds 247.
    EXPECT_EQ(map.plane.data[4 * map.plane.pitch + 4], 255 - ((16 * 8 + 8) >> 4));
    nr_plane_free(nullptr, &map.plane);
    nr_plane_free(nullptr, &coarse);
}

TEST(NoisePipeline, WorkspaceHoldsWhatTheRunNeeds)
{
    Offscreen src(0x501, 640, 480, nrtest::photoScene, 0.0);
    nr_image img{};
    ASSERT_EQ(nr_image_from_offscreen(&src.rec, &img), 0);
    img = nr_image_layout(&img);
    nr_workspace ws{};
    const uint32_t lw = nr_mode_word_for_levels(NR_MODE4_WORD, 4),
                   cw = nr_mode_word_for_levels(NR_MODE4_WORD, 3);
    ASSERT_EQ(nr_workspace_prepare(nullptr, &ws, &img, 4, 3, lw, cw, 1), 0);
    EXPECT_EQ(ws.slot_count, 4);
    EXPECT_EQ(ws.luma_levels, 4);
    EXPECT_EQ(ws.chroma_levels, 3);
    // With four levels the coarsest is 1/8 of the tile, rounded up. The edge map has 8 extra
    // samples on each side and the noise maps 4, matching the borders in
    // NoiseMapReadsTheCurveAtTheCoarsestSample.
    const int e = (ws.tile_width + 7) / 8, f = (ws.tile_height + 7) / 8;
    for (const nr_slot &slot : ws.slots) {
        EXPECT_EQ(slot.edges.width, e + 16);
        EXPECT_EQ(slot.edges.height, f + 16);
        for (int k = 0; k < 4; ++k) {
            EXPECT_NE(slot.maps[0][k].plane.data, nullptr);
            // The shift is the number of halvings between level k and the coarsest level, where
            // the map is sampled: 3 for the finest of four levels, 0 for the coarsest.
            EXPECT_EQ(slot.maps[0][k].shift_x, 3 - k);
        }
        for (int p = 1; p < 3; ++p) {
            for (int k = 0; k < 3; ++k) {
                EXPECT_NE(slot.maps[p][k].plane.data, nullptr);
                EXPECT_EQ(slot.maps[p][k].plane.width, e + 8);
                EXPECT_EQ(slot.maps[p][k].shift_x, 2 - k) << "chroma of YUYV sits one level down";
                EXPECT_EQ(slot.maps[p][k].shift_y, 2 - k);
            }
            // There are three chrominance levels, so the fourth entry of the array must stay
            // empty.
            EXPECT_EQ(slot.maps[p][3].plane.data, nullptr);
        }
        EXPECT_NE(slot.luma_copy, nullptr);
    }
    EXPECT_NE(ws.profile.tables, nullptr);
    // Preparing again releases the first buffers (the leak checker would see them).
    ASSERT_EQ(nr_workspace_prepare(nullptr, &ws, &img, 2, 0, 0x00000022u, 0, 0), 0);
    EXPECT_EQ(ws.slots[0].maps[0][1].plane.data, nullptr) << "mode byte 0: no map";
    EXPECT_EQ(ws.slots[0].maps[1][0].plane.data, nullptr);
    EXPECT_EQ(ws.slots[0].luma_copy, nullptr);
    nr_workspace_free(nullptr, &ws);
    EXPECT_EQ(ws.slot_count, 0);
    EXPECT_EQ(ws.profile.tables, nullptr);
    // Freeing a workspace that is already empty must be harmless.
    nr_workspace_free(nullptr, &ws);
    // A workspace takes at most four levels, the length of its map arrays.
    EXPECT_EQ(nr_workspace_prepare(nullptr, &ws, &img, 5, 0, 0, 0, 0), NR_ERR_ARGUMENT);
}

// Calls of a progress callback, and a value to return at a given call.
struct Progress
{
    std::vector<int> calls;
    // Zero-based index of the call that returns stopValue. The default -1 matches no call, because
    // at least one entry has been recorded by the time of the comparison.
    int stopAt = -1;
    int stopValue = 0;
    // Static so that it can serve as a plain function pointer; the object itself arrives through
    // the user pointer passed to nr_process.
    static int record(int percent, int reserved, void *user)
    {
        auto *p = static_cast<Progress *>(user);
        EXPECT_EQ(reserved, 0);
        p->calls.push_back(percent);
        return int(p->calls.size()) - 1 == p->stopAt ? p->stopValue : 0;
    }
};

// Tile count of a YUYV image processed with both levels on.
int64_t tileCount(int w, int h)
{
    int32_t L = 0, C = 0;
    nr_profile_levels(NR_LAYOUT_YUYV, w, h, &L, &C);
    int32_t tw = 0, th = 0;
    // The worker count of 4 has to agree with the one nr_process uses, otherwise the tile counts
    // expected by the progress tests do not apply.
    nr_tile_size(w, h, 4, L, C, nr_mode_word_for_levels(NR_MODE4_WORD, L),
                 nr_mode_word_for_levels(NR_MODE4_WORD, C), NR_LAYOUT_YUYV, &tw, &th);
    return ((w + tw - 1) / tw) * int64_t((h + th - 1) / th);
}

// A YUYV height whose image of width w has n tiles.
int heightWithTiles(int w, int n)
{
    // Steps by 2 and returns the first match. A result of 0 means that no height below 20000 gives
    // n tiles, which the callers assert against.
    for (int h = 16; h < 20000; h += 2)
        if (tileCount(w, h) == n)
            return h;
    return 0;
}

TEST(NoisePipeline, ProgressAfterFullBatches)
{
    struct Case
    {
        int w, h;
        int64_t tiles;
        std::vector<int> calls;
    } cases[] = {
        {64, 64, 1, {100}},        // one to three tiles: only the final 100
        {256, 256, 4, {100, 100}}, // one full batch
        {256, 0, 5, {80, 100}},    // step 80; the fifth tile runs without a call
    };
    for (Case &c : cases) {
        // The height for five tiles depends on the tile size rules, so it is searched for and not
        // written into the table.
        if (!c.h)
            c.h = heightWithTiles(c.w, int(c.tiles));
        ASSERT_GT(c.h, 0);
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        ASSERT_EQ(tileCount(c.w, c.h), c.tiles);
        Engine e(50, 50);
        // A flat image: zero noise curves, so the tiles are cheap.
        Offscreen src(0x501, c.w, c.h), dst(0x501, c.w, c.h);
        std::fill(src.bytes.begin(), src.bytes.end(), 100);
        Progress p;
        EXPECT_EQ(nr_process(e.ctx, &src.rec, &dst.rec, Progress::record, &p), 0);
        // The callback runs after each full batch of four tiles and once more at the end. Five
        // tiles give 100 * 4 / 5 = 80, then 100; four tiles report 100 twice.
        EXPECT_EQ(p.calls, c.calls);
    }
}

TEST(NoisePipeline, ProgressStopLeavesLaterTiles)
{
    const int w = 256, h = heightWithTiles(256, 5);
    ASSERT_GT(h, 0);
    Engine e(100, 100);
    Offscreen src(0x501, w, h), dst(0x501, w, h);
    cv::RNG rng(3);
    // One row at a time, 2 * w bytes of YUYV, so the row padding stays out of it. The samples are
    // at least 90, so a 0 in the destination means that a tile was not written.
    for (int y = 0; y < h; ++y)
        rng.fill(cv::Mat(1, 2 * w, CV_8U, src.rec.plane[0] + size_t(y) * src.rec.pitch[0]), cv::RNG::UNIFORM,
                 90, 110);
    std::fill(dst.bytes.begin(), dst.bytes.end(), 0);
    Progress p;
    p.stopAt = 0;
    p.stopValue = 7;
    // The callback's value becomes the return value of nr_process. The run skips the fifth tile
    // but still makes the closing call with 100.
    EXPECT_EQ(nr_process(e.ctx, &src.rec, &dst.rec, Progress::record, &p), 7);
    EXPECT_EQ(p.calls, (std::vector<int>{80, 100}));
    // Tile 4, the last, is the bottom right one: never written.
    int32_t L = 0, C = 0;
    nr_profile_levels(NR_LAYOUT_YUYV, w, h, &L, &C);
    int32_t tw = 0, th = 0;
    nr_tile_size(w, h, 4, L, C, nr_mode_word_for_levels(NR_MODE4_WORD, L),
                 nr_mode_word_for_levels(NR_MODE4_WORD, C), NR_LAYOUT_YUYV, &tw, &th);
    const int cols = (w + tw - 1) / tw;
    // Tiles are numbered row by row from the top left, so the column is the remainder and the row
    // the quotient.
    const int x4 = (4 % cols) * tw, y4 = (4 / cols) * th;
    EXPECT_EQ(*dst.y(x4, y4), 0);
    EXPECT_EQ(*dst.y(w - 1, h - 1), 0);
    EXPECT_NE(*dst.y(0, 0), 0) << "the first batch is written";
}

// Null arguments come back as errors, or are ignored by the release. The rest of the test follows
// who owns the tile state once phase 1 has failed.
TEST(NoisePipeline, TilePhasesOnTheirOwn)
{
    nr_tile_job job{};
    EXPECT_EQ(nr_tile_prepare(nullptr, nullptr, nullptr, 0, 0, 1, 1, 0, nullptr, nullptr), NR_ERR_ARGUMENT);
    EXPECT_EQ(nr_tile_finish(nullptr, nullptr), NR_ERR_ARGUMENT);
    nr_tile_release(nullptr);
    EXPECT_EQ(nr_tile_finish_job(&job), NR_ERR_ARGUMENT) << "no tile state";

    // A failing phase 1 still hands out its tile state; phase 2 returns the error
    // and frees it.
    Offscreen src(0x501, 64, 64, nrtest::photoScene, 2.0);
    nr_image img{};
    ASSERT_EQ(nr_image_from_offscreen(&src.rec, &img), 0);
    img = nr_image_layout(&img);
    nr_workspace ws{};
    ASSERT_EQ(nr_workspace_prepare(nullptr, &ws, &img, 2, 1, 0x2022, 0x20, 0), 0);
    nr_run_record run{};
    run.luma_levels = 2;
    run.chroma_levels = 1;
    run.workspace = &ws;
    // The left edge of -16 lies outside the image, which makes phase 1 fail.
    EXPECT_EQ(nr_tile_prepare(&job, nullptr, &img, -16, 0, 48, 64, 5, &ws.profile, &run), NR_ERR_ARGUMENT);
    ASSERT_NE(job.tile, nullptr);
    // Tiles share the four slots in turn: 5 % 4 = 1.
    EXPECT_EQ(job.tile->slot, &ws.slots[1]) << "slot of tile 5";
    EXPECT_EQ(nr_tile_finish(job.tile, &img), NR_ERR_ARGUMENT);
    // A profile without bands cannot fill the noise maps.
    job = nr_tile_job{};
    // Mode bytes other than 0 ask for noise maps, and the profile of this workspace was never
    // estimated, so it has no bands to read.
    run.luma_modes[0] = 0x22;
    run.luma_modes[1] = 0x20;
    EXPECT_EQ(nr_tile_prepare(&job, nullptr, &img, 0, 0, 64, 64, 0, &ws.profile, &run), NR_ERR_ARGUMENT);
    // Releasing is the other way to dispose of a tile state, without running phase 2. It comes
    // before the workspace is freed because the tile refers to a slot in it.
    nr_tile_release(job.tile);
    nr_workspace_free(nullptr, &ws);
}

} // namespace

namespace {

TEST(NoisePipeline, OneTileOnTheCallingThread)
{
    // A 64 x 64 image is one tile: both phases in a row give what nr_process gives.
    Engine e(60, 60);
    Offscreen src(0x501, 64, 64, nrtest::photoScene, 6.0, 4), viaProcess(0x501, 64, 64),
        viaTile(0x501, 64, 64);
    ASSERT_EQ(nr_process(e.ctx, &src.rec, &viaProcess.rec, nullptr, nullptr), 0);

    nr_image img{}, out{};
    ASSERT_EQ(nr_image_from_offscreen(&src.rec, &img), 0);
    ASSERT_EQ(nr_image_from_offscreen(&viaTile.rec, &out), 0);
    img = nr_image_layout(&img);
    out = nr_image_layout(&out);
    nr_run_record run{};
    // Takes the strengths and curves from the engine context. Levels, mode bytes and workspace are
    // not settled by this call and are set by hand below.
    nr_run_fill(e.ctx, &run);
    run.luma_levels = 2;
    run.chroma_levels = 1;
    const uint32_t lw = nr_mode_word_for_levels(NR_MODE4_WORD, 2),
                   cw = nr_mode_word_for_levels(NR_MODE4_WORD, 1);
    for (int i = 0; i < 4; ++i) {
        run.luma_modes[i] = uint8_t(lw >> (8 * i));
        run.chroma_modes[i] = uint8_t(cw >> (8 * i));
    }
    nr_workspace ws{};
    ASSERT_EQ(nr_workspace_prepare(nullptr, &ws, &img, 2, 1, lw, cw, 0), 0);
    run.workspace = &ws;
    // The profile has to be estimated before it is scaled, and both scalings must be done before
    // the tile runs, since phase 1 builds its noise maps from the profile.
    ASSERT_EQ(nr_profile_estimate_levels(nullptr, &img, 2, 1, &ws.profile), 0);
    nr_profile_scale(&ws.profile, run.luma_curve, run.chroma_curve);
    nr_profile_scale(&ws.profile, run.luma_detail, run.chroma_detail);
    EXPECT_EQ(ws.tile_width, 64);
    EXPECT_EQ(nr_tile_run(&img, &out, 0, 0, 64, 64, 0, &ws.profile, &run), 0);
    nr_workspace_free(nullptr, &ws);
    // Compares the complete buffers, so a single differing byte anywhere fails the test.
    EXPECT_TRUE(viaTile.bytes == viaProcess.bytes);

    struct Case
    {
        int tw, th, L;
        int64_t bytes;
    } cases[] = {{64, 64, 2, (32 + 16) * (32 + 16) + 16384},
                 {1000, 600, 4, (125 + 16) * (75 + 16) + 16384},
                 {1001, 601, 4, (126 + 16) * (76 + 16) + 16384}}; // rounded up
    for (const Case &c : cases)
        EXPECT_EQ(nr_tile_edge_bytes(c.tw, c.th, c.L), c.bytes) << c.tw << " x " << c.th;
}

} // namespace

namespace {

// Three ways to have nothing to do: both strengths 0, an image of 2 x 1, and a single row with
// chrominance alone switched on. Each must give an exact copy, return 0 and still report a single
// 100.
TEST(NoisePipeline, NothingToFilterCopiesTheSource)
{
    struct Case
    {
        int w, h, luminance, chrominance;
    } cases[] = {{320, 240, 0, 0}, {2, 1, 50, 50}, {100, 1, 0, 80}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        Engine e(c.luminance, c.chrominance);
        Offscreen src(0x501, c.w, c.h, nrtest::photoScene, 6.0), dst(0x501, c.w, c.h);
        Progress p;
        ASSERT_EQ(nr_process(e.ctx, &src.rec, &dst.rec, Progress::record, &p), 0);
        EXPECT_TRUE(dst.bytes == src.bytes);
        EXPECT_EQ(p.calls, std::vector<int>{100});
    }
}

} // namespace

namespace {

// Phase 1 multiplies Laplacian level k - 1 by the detail scale of level k - 1.
TEST(NoisePipeline, DetailScaleOfEachLaplacianLevel)
{
    Offscreen src(0x501, 64, 64, nrtest::photoScene, 10.0, 8);
    nr_image img{};
    ASSERT_EQ(nr_image_from_offscreen(&src.rec, &img), 0);
    img = nr_image_layout(&img);
    nr_workspace ws{};
    ASSERT_EQ(nr_workspace_prepare(nullptr, &ws, &img, 3, 0, 0, 0, 0), 0); // mode bytes 0: no maps
    // Runs phase 1 alone with the given detail scales and returns the signed samples of both
    // Laplacian levels. Three pyramid levels leave two of them, since each is a difference between
    // neighbouring levels.
    auto laplacians = [&](const int32_t detail[4]) {
        nr_run_record run{};
        run.luma_levels = 3;
        run.workspace = &ws;
        std::copy(detail, detail + 4, run.luma_detail);
        nr_tile_job job{};
        EXPECT_EQ(nr_tile_prepare(&job, nullptr, &img, 0, 0, 64, 64, 0, &ws.profile, &run), 0);
        std::vector<std::vector<int>> levels;
        for (int k = 0; k < 2; ++k) {
            const nr_plane &l = job.tile->pyramid.laplace[0][k];
            std::vector<int> v;
            // Only the core is collected, without the borders around it. The samples are copied
            // out here because the pyramid belongs to the tile, which is released right after the
            // loop.
            for (int y = l.top; y < l.height - l.bottom; ++y)
                for (int x = l.left; x < l.width - l.right; ++x)
                    v.push_back(int8_t(l.data[y * l.pitch + x]));
            levels.push_back(v);
        }
        nr_tile_release(job.tile);
        return levels;
    };
    const int32_t plain[4] = {256, 256, 256, 256}, second[4] = {256, 128, 256, 256};
    const auto a = laplacians(plain), b = laplacians(second);
    EXPECT_EQ(a[0], b[0]) << "level 0 keeps its scale of 256";
    ASSERT_EQ(a[1].size(), b[1].size());
    int nonZero = 0;
    for (size_t i = 0; i < a[1].size(); ++i) {
        // The same rounding as in the scale kernel at half gain: a detail of 3 becomes 512 >> 8 =
        // 2 and -3 becomes -256 >> 8 = -1.
        ASSERT_EQ(b[1][i], (128 * a[1][i] + 128) >> 8) << i;
        nonZero += a[1][i] != 0;
    }
    // Without this check an all-zero level would pass the comparison whatever the scale did.
    EXPECT_GT(nonZero, 100);
    nr_workspace_free(nullptr, &ws);
}

} // namespace
