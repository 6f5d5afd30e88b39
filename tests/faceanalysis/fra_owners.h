#pragma once

// Owners of the library's context, images and input records, released with the owner.

#include "fra.h"
#include "fra_image.h"
#include "fra_input.h"

#include <gtest/gtest.h>

#include <memory>

namespace fratest {

struct Context
{
    fra_context *ctx = nullptr;
    Context() { EXPECT_EQ(fra_create(nullptr, &ctx), 0); }
    ~Context() { fra_destroy(ctx); }
    fra_context *operator->() const { return ctx; }
};

struct ImageDeleter
{
    void operator()(fra_image *img) const { fra_image_free(nullptr, &img); }
};
using ImagePtr = std::unique_ptr<fra_image, ImageDeleter>;

inline ImagePtr make(int w, int h, int depth = 8, int channels = 1)
{
    return ImagePtr(fra_image_create(nullptr, w, h, depth, channels));
}

// An fra_input released with the record.
struct Record
{
    fra_input rec{};
    ~Record() { fra_input_free(nullptr, &rec); }
};

} // namespace fratest
