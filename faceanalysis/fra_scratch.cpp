#include "fra_scratch.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Blocks below this size come from the heap's own free lists and are not kept.
constexpr size_t kKeepFrom = size_t(64) << 10;
constexpr size_t kMaxBlocks = 8;
constexpr size_t kMaxBytes = size_t(32) << 20;
// A cached block serves a request of at least a quarter of its capacity.
constexpr size_t kMaxWaste = 4;

// The header keeps the capacity in front of the caller's bytes; 64 bytes keep
// the caller's pointer aligned for any type.
constexpr size_t kHeader = 64;

struct Header
{
    size_t capacity;
};

Header *headerOf(void *block)
{
    return reinterpret_cast<Header *>(static_cast<unsigned char *>(block) - kHeader);
}

void *payloadOf(Header *h)
{
    return reinterpret_cast<unsigned char *>(h) + kHeader;
}

class Cache
{
public:
    Cache() = default;
    Cache(const Cache &) = delete;
    Cache &operator=(const Cache &) = delete;
    ~Cache() { trim(); }

    void trim()
    {
        for (size_t i = 0; i < m_count; ++i)
            std::free(m_blocks[i]);
        m_count = 0;
        m_bytes = 0;
    }

    // Smallest kept block that holds bytes without wasting most of itself.
    Header *take(size_t bytes)
    {
        size_t best = m_count;
        for (size_t i = 0; i < m_count; ++i) {
            size_t cap = m_blocks[i]->capacity;
            if (cap >= bytes && cap / kMaxWaste <= bytes &&
                (best == m_count || cap < m_blocks[best]->capacity))
                best = i;
        }
        if (best == m_count)
            return nullptr;
        Header *h = m_blocks[best];
        m_bytes -= h->capacity;
        m_blocks[best] = m_blocks[--m_count];
        return h;
    }

    // Keeps h, making room by dropping the smallest blocks; false when h alone is too large.
    bool keep(Header *h)
    {
        if (h->capacity > kMaxBytes)
            return false;
        while (m_count == kMaxBlocks || m_bytes + h->capacity > kMaxBytes) {
            size_t smallest = 0;
            for (size_t i = 1; i < m_count; ++i)
                if (m_blocks[i]->capacity < m_blocks[smallest]->capacity)
                    smallest = i;
            m_bytes -= m_blocks[smallest]->capacity;
            std::free(m_blocks[smallest]);
            m_blocks[smallest] = m_blocks[--m_count];
        }
        m_blocks[m_count++] = h;
        m_bytes += h->capacity;
        return true;
    }

    size_t count() const { return m_count; }
    size_t bytes() const { return m_bytes; }

private:
    Header *m_blocks[kMaxBlocks] = {};
    size_t m_count = 0;
    size_t m_bytes = 0;
};

Cache &cache()
{
    thread_local Cache c;
    return c;
}

void *allocate(size_t bytes, bool zero)
{
    if (bytes > SIZE_MAX - kHeader)
        return nullptr;
    size_t need = bytes > 0 ? bytes : 1;
    Header *h = need >= kKeepFrom ? cache().take(need) : nullptr;
    if (h) {
        if (zero)
            std::memset(payloadOf(h), 0, need);
        return payloadOf(h);
    }
    h = static_cast<Header *>(zero ? std::calloc(1, kHeader + need) : std::malloc(kHeader + need));
    if (!h)
        return nullptr;
    h->capacity = need;
    return payloadOf(h);
}

} // namespace

extern "C" {

void *fra_scratch_alloc(size_t bytes)
{
    return allocate(bytes, false);
}

void *fra_scratch_calloc(size_t count, size_t size)
{
    if (size != 0 && count > SIZE_MAX / size)
        return nullptr;
    return allocate(count * size, true);
}

void fra_scratch_free(void *block)
{
    if (!block)
        return;
    Header *h = headerOf(block);
    if (h->capacity < kKeepFrom || !cache().keep(h))
        std::free(h);
}

void fra_scratch_trim(void)
{
    cache().trim();
}

size_t fra_scratch_cached_blocks(void)
{
    return cache().count();
}

size_t fra_scratch_cached_bytes(void)
{
    return cache().bytes();
}

} // extern "C"
