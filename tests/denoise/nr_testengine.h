#pragma once

// A noise-reduction context at the given levels, mode 0 and no detail, destroyed
// with the holder.

#include "nr_engine.h"
#include "nr_testoffscreen.h"

#include <gtest/gtest.h>

namespace nrtest {

struct Engine
{
    nr_context *ctx = nullptr;
    Engine(int luminance, int chrominance)
    {
        EXPECT_EQ(nr_create(&ctx), 0);
        nr_set_mode(ctx, 0);
        nr_set_luminance(ctx, luminance);
        nr_set_chrominance(ctx, chrominance);
        nr_set_detail(ctx, 0);
    }
    ~Engine() { nr_destroy(ctx); }
    int run(const Offscreen &src, Offscreen &dst)
    {
        return nr_process(ctx, &src.rec, &dst.rec, nullptr, nullptr);
    }
};

} // namespace nrtest
