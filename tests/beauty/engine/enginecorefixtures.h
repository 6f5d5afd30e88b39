#pragma once

#include "fb_engine.h"
#include "fb_image.h"
#include "fb_mask.h"
#include "fb_regions.h"
#include "fk_records.h"
#include "iqoffscreenimage.h"

#include <array>
#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace corefixture {

struct EngineDeleter
{
    void operator()(fb_engine *e) const { fb_destroy(e); }
};
using Engine = std::unique_ptr<fb_engine, EngineDeleter>;

// Byte offset + face of the face's parameter record in the engine.
inline const uint8_t &stateOf(const fb_engine &e, int face, int offset)
{
    return reinterpret_cast<const uint8_t *>(&e.states[face])[offset + face];
}

inline bool sameRect(const fb_rect &a, const fb_rect &b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// A memory handle that counts what is allocated through it and can refuse the n-th
// allocation from a given moment.
class CountingAllocator
{
public:
    CountingAllocator();
    ~CountingAllocator();
    CountingAllocator(const CountingAllocator &) = delete;
    CountingAllocator &operator=(const CountingAllocator &) = delete;

    void *handle() { return &m_allocator; }
    // The n-th allocation from now (1 the next) fails; 0 never.
    void failAfter(int n);
    int allocations() const { return m_allocations; }
    int live() const { return int(m_live.size()); }
    bool failed() const { return m_failed; }
    // Releases of blocks this handle never gave out.
    int foreignReleases() const { return m_foreignReleases; }

private:
    static void *alloc(void *user, size_t size);
    static void release(void *user, void *ptr);

    fb_allocator m_allocator{};
    int m_allocations = 0;
    int m_failAt = 0;
    bool m_failed = false;
    int m_foreignReleases = 0;
    std::set<void *> m_live;
};

// What the face-region double was handed in one build.
struct BuildCall
{
    int32_t format = 0;
    int32_t width = 0;
    int32_t height = 0;
    const uint8_t *plane0 = nullptr;
    int32_t pitch0 = 0;
    std::vector<std::array<int32_t, 4>> rects;
    bool hasRolls = false;
    std::vector<int32_t> rolls;
    bool hasOutlines = false;
    std::vector<int32_t> outlineCounts;
    std::vector<bool> outlinePointsNull;
    std::vector<std::vector<fk_point>> outlinePoints;
    const uint8_t *maskData = nullptr;
    int32_t maskPitch = 0, maskWidth = 0, maskHeight = 0;
    std::array<int32_t, 4> placement{};
    int status = 0;
};

// Stands in for the face-region library behind the bridge while installed. It
// checks null faces (-4003), no faces (-4005), the format (-4004) and the mask
// (-4009) in that order, clears the mask and draws, for every face, an ellipse of
// 255 inscribed in its rectangle at the mask's ratio, or what the painter draws.
class RegionDouble
{
public:
    using Painter = std::function<void(uint8_t *data, int pitch, int width, int height, int ratio)>;

    RegionDouble();
    ~RegionDouble();
    RegionDouble(const RegionDouble &) = delete;
    RegionDouble &operator=(const RegionDouble &) = delete;

    void setPainter(Painter painter) { m_painter = std::move(painter); }
    void setCreateStatus(int status) { m_createStatus = status; }

    const std::vector<BuildCall> &calls() const { return m_calls; }
    int creates() const { return m_creates; }
    int destroys() const { return m_destroys; }

private:
    static int create(void *mem, fra_context **out);
    static int build(fra_context *ctx, const fra_input *image, const fra_faces *faces, fra_mask *mask);
    static void destroy(fra_context *ctx);

    Painter m_painter;
    int m_createStatus = 0;
    std::vector<BuildCall> m_calls;
    int m_creates = 0;
    int m_destroys = 0;
    fb_regions_library m_library{};
};

// A packed YUYV picture of mid grey with its records.
class YuyvPicture
{
public:
    YuyvPicture(int width, int height);
    IQOffscreenImage *offscreen() { return &m_offscreen; }
    const fb_image_desc *desc() const { return &m_desc; }
    const fb_image *image() const { return &m_image; }
    uint8_t *data() { return m_bytes.data(); }

private:
    std::vector<uint8_t> m_bytes;
    IQOffscreenImage m_offscreen{};
    fb_image_desc m_desc{};
    fb_image m_image{};
};

// The mask's samples row by row (width bytes of each row).
std::vector<uint8_t> maskSamples(const fb_mask &mask);

} // namespace corefixture
