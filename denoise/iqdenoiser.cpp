/*
 * Drives one engine context and manages the noise profile that filtering depends on. A process
 * call either restores the stored profile into the context or estimates one from its source and
 * stores it, and then filters. The level setters only clamp and forward.
 */
#include "iqdenoiser.h"

#include "nr_engine.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

constexpr size_t kProfileWords = NR_PROFILE_WORDS;

} // namespace

IQDenoiser::IQDenoiser() : IQDenoiser(nullptr) {}

IQDenoiser::IQDenoiser(const uint32_t *profile)
{
    // A null m_context records the failure, and the setters and process test it before they call
    // the engine.
    if (nr_create(&m_context) != NR_OK || !m_context) {
        m_context = nullptr;
        return;
    }
    nr_set_mode(m_context, 0);
    nr_set_level(m_context, 0);
    m_detail = 0;
    nr_set_detail(m_context, 0);
    if (profile) {
        // If this allocation fails, the given profile is dropped and the first process estimates
        // one instead.
        m_profile.reset(new (std::nothrow) uint32_t[kProfileWords]);
        if (m_profile)
            std::memcpy(m_profile.get(), profile, kProfileWords * sizeof(uint32_t));
    }
}

IQDenoiser::~IQDenoiser()
{
    // Waits for a process call still running in another thread before its context is destroyed.
    std::lock_guard<std::mutex> guard(m_lock);
    m_profile.reset();
    nr_destroy(m_context);
    m_context = nullptr;
}

void IQDenoiser::setLuminance(int level)
{
    if (!m_context)
        return;
    m_luminance = std::clamp(level, 0, 100);
    nr_set_luminance(m_context, m_luminance);
}

void IQDenoiser::setChrominance(int level)
{
    if (!m_context)
        return;
    m_chrominance = std::clamp(level, 0, 100);
    nr_set_chrominance(m_context, m_chrominance);
}

void IQDenoiser::setDetail(int level)
{
    if (!m_context)
        return;
    m_detail = std::clamp(level, 0, 100);
    nr_set_detail(m_context, m_detail);
}

void IQDenoiser::setLevel(int level)
{
    if (m_context)
        nr_set_level(m_context, std::clamp(level, 0, 100));
}

void IQDenoiser::clearProfile()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_profile.reset();
}

int IQDenoiser::process(const IQOffscreenImage *src, IQOffscreenImage *dst)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_context)
        return NoContext;
    if (m_profile) {
        const int status = nr_restore_profile(m_context, m_profile.get());
        if (status != NR_OK)
            return status;
    } else {
        // Without a block the estimate stays in the context only, and the next call
        // estimates again.
        std::unique_ptr<uint32_t[]> block(new (std::nothrow) uint32_t[kProfileWords]);
        const int status = nr_estimate_profile(m_context, src, block.get());
        // The new block is freed here and m_profile stays empty, so a failed estimate is not
        // reused.
        if (status != NR_OK)
            return status;
        // Stored before filtering, so the profile is kept whatever nr_process returns.
        m_profile = std::move(block);
    }
    return nr_process(m_context, src, dst, nullptr, nullptr);
}
