#pragma once

// Owns a mask filled by the mask functions; releases it on scope exit.

#include "fb_mask.h"

namespace fb {

class MaskOwner
{
public:
    explicit MaskOwner(void *mem) : m_mem(mem) {}
    ~MaskOwner() { fb_mask_free(m_mem, &mask); }
    MaskOwner(const MaskOwner &) = delete;
    MaskOwner &operator=(const MaskOwner &) = delete;
    fb_mask mask{};

private:
    void *m_mem;
};

} // namespace fb
