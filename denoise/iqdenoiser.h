#pragma once

#include "iqoffscreenimage.h"

#include <cstdint>
#include <memory>
#include <mutex>

struct nr_context;

// The application's way into the noise reduction engine: one engine context and the
// noise profile of the first image it processed successfully. Every later process
// call reuses that profile, whatever image it is given, until clearProfile. The
// level setters take no lock and are called from the thread that then calls process;
// process, clearProfile and destruction are serialised by a mutex.
class IQDenoiser
{
public:
    // Status of process when the engine context could not be created.
    static constexpr int NoContext = -201;

    IQDenoiser();
    // A non-null profile (1024 words) is copied and used by the first process
    // without estimation.
    explicit IQDenoiser(const uint32_t *profile);
    ~IQDenoiser();

    IQDenoiser(const IQDenoiser &) = delete;
    IQDenoiser &operator=(const IQDenoiser &) = delete;

    // Levels 0..100 (clamped); nothing happens without a context.
    void setLuminance(int level);
    void setChrominance(int level);
    void setDetail(int level);
    // Luminance and chrominance together.
    void setLevel(int level);

    // The next process estimates a new profile from its own source.
    void clearProfile();

    // Noise reduction from src into dst (same format and size; may be the same
    // record). 0 or the engine's negative code; NoContext without a context.
    int process(const IQOffscreenImage *src, IQOffscreenImage *dst);

private:
    nr_context *m_context = nullptr;
    std::unique_ptr<uint32_t[]> m_profile;
    int m_luminance = 0;
    int m_chrominance = 0;
    int m_detail = 0;
    std::mutex m_lock;
};
