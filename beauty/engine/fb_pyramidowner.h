#pragma once

// Owns a pyramid built by fb_pyramid functions; releases it on scope exit.

#include "fb_pyramid.h"

namespace fb {

class PyramidOwner
{
public:
    explicit PyramidOwner(void *mem) : m_mem(mem) {}
    ~PyramidOwner() { fb_pyramid_free(m_mem, &pyramid); }
    PyramidOwner(const PyramidOwner &) = delete;
    PyramidOwner &operator=(const PyramidOwner &) = delete;
    fb_pyramid pyramid{};

private:
    void *m_mem;
};

} // namespace fb
