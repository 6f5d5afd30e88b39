#include "nr_engine.h"
#include "nr_testoffscreen.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using nrtest::Offscreen;

TEST(NoiseProcess, Smoke)
{
    nr_context *ctx = nullptr;
    ASSERT_EQ(nr_create(&ctx), 0);
    nr_set_mode(ctx, 0);
    nr_set_luminance(ctx, 50);
    nr_set_chrominance(ctx, 50);
    nr_set_detail(ctx, 0);
    Offscreen src(0x501, 1920, 1080, nrtest::photoScene, 5.0);
    Offscreen dst(0x501, 1920, 1080);
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(nr_process(ctx, &src.rec, &dst.rec, nullptr, nullptr), 0);
    auto t1 = std::chrono::steady_clock::now();
    EXPECT_EQ(nr_process(ctx, &src.rec, &dst.rec, nullptr, nullptr), 0);
    auto t2 = std::chrono::steady_clock::now();
    printf("first %.3f s, second %.3f s\n", std::chrono::duration<double>(t1 - t0).count(),
           std::chrono::duration<double>(t2 - t1).count());
    Offscreen clean(0x501, 1920, 1080, nrtest::photoScene, 0.0);
    double e0 = 0, e1 = 0;
    for (int y = 0; y < 1080; ++y)
        for (int x = 0; x < 1920; ++x) {
            double a = *clean.y(x, y), b = *src.y(x, y), c = *dst.y(x, y);
            e0 += (a - b) * (a - b);
            e1 += (a - c) * (a - c);
        }
    printf("mse before %.3f after %.3f\n", e0 / (1920 * 1080), e1 / (1920 * 1080));
    EXPECT_TRUE(dst.paddingIntact());
    nr_destroy(ctx);
}

} // namespace
