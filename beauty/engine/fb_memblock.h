#pragma once

// A block from the engine allocator, released on scope exit; data() is null when
// the size is not in 1..INT32_MAX or the allocation failed.

#include "fb_image.h"

#include <cstdint>

namespace fb {

class MemBlock
{
public:
    MemBlock(void *mem, int64_t bytes) : m_mem(mem)
    {
        if (bytes > 0 && bytes <= INT32_MAX)
            m_data = static_cast<uint8_t *>(fb_mem_alloc(mem, int(bytes)));
    }
    ~MemBlock() { fb_mem_free(m_mem, m_data); }
    MemBlock(const MemBlock &) = delete;
    MemBlock &operator=(const MemBlock &) = delete;
    uint8_t *data() const { return m_data; }

private:
    void *m_mem;
    uint8_t *m_data = nullptr;
};

} // namespace fb
