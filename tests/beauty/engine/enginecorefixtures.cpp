/*
 * Stands in for the engine's memory handle and face-region library, and records what passes
 * through them. CountingAllocator hands itself over as the user pointer, so its static callbacks
 * find their counts; the callbacks of RegionDouble go through the global g_double instead, which
 * allows one double at a time. The double has to be installed before the region calls it should
 * see. YuyvPicture describes a single buffer through three records, and maskSamples flattens a
 * mask for comparison.
 */
#include "enginecorefixtures.h"

#include "fra.h"

#include <cstdlib>
#include <cstring>

namespace corefixture {

CountingAllocator::CountingAllocator()
{
    m_allocator.alloc = &CountingAllocator::alloc;
    m_allocator.release = &CountingAllocator::release;
    m_allocator.user = this;
}

CountingAllocator::~CountingAllocator()
{
    // Frees whatever was not released, so live() has to be asked before the handle goes.
    for (void *p : m_live)
        std::free(p);
}

void CountingAllocator::failAfter(int n)
{
    // Turns the relative n into an absolute count: after 5 allocations, failAfter(2) makes the 7th
    // fail.
    m_failAt = n > 0 ? m_allocations + n : 0;
    m_failed = false;
}

void *CountingAllocator::alloc(void *user, size_t size)
{
    auto *self = static_cast<CountingAllocator *>(user);
    ++self->m_allocations;
    // Refused attempts are counted too, so the count moves past m_failAt and exactly one
    // allocation fails for each failAfter call.
    if (self->m_failAt != 0 && self->m_allocations == self->m_failAt) {
        self->m_failed = true;
        return nullptr;
    }
    void *p = std::malloc(size);
    if (p)
        self->m_live.insert(p);
    return p;
}

void CountingAllocator::release(void *user, void *ptr)
{
    auto *self = static_cast<CountingAllocator *>(user);
    // A second release of the same block, or a null pointer, is not in the set either and counts
    // as foreign.
    if (self->m_live.erase(ptr) != 1) {
        ++self->m_foreignReleases; // not ours: leave it
        return;
    }
    std::free(ptr);
}

namespace {

RegionDouble *g_double = nullptr;
// Only its address is used, as a non-null context for create to hand out.
char g_context;

bool acceptedFormat(int format)
{
    switch (format) {
    case FRA_FORMAT_YUYV:
    case FRA_FORMAT_NV21:
    case FRA_FORMAT_NV12:
    case FRA_FORMAT_I420:
    case FRA_FORMAT_NV16:
    case FRA_FORMAT_I422:
        return true;
    default:
        return false;
    }
}

void drawEllipse(uint8_t *data, int pitch, int width, int height, const fra_rect &r, int ratio)
{
    const double l = double(r.left) / ratio, t = double(r.top) / ratio;
    const double rr = double(r.right) / ratio, b = double(r.bottom) / ratio;
    const double cx = (l + rr) / 2, cy = (t + b) / 2, ax = (rr - l) / 2, ay = (b - t) / 2;
    if (ax <= 0 || ay <= 0)
        return;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Samples are tested at their centres. A rectangle from 40 to 80 at ratio 4 spans 10
            // to 20 in the mask: sample 10 gives u = -0.9 and can be set, sample 9 gives -1.1 and
            // cannot.
            const double u = (x + 0.5 - cx) / ax, v = (y + 0.5 - cy) / ay;
            if (u * u + v * v <= 1.0)
                data[ptrdiff_t(y) * pitch + x] = 255;
        }
}

} // namespace

RegionDouble::RegionDouble()
{
    m_library = {&RegionDouble::create, &RegionDouble::build, &RegionDouble::destroy};
    // Set before the library is installed, because the callbacks use g_double without checking it;
    // the destructor undoes both in reverse.
    g_double = this;
    fb_regions_set_library(&m_library);
}

RegionDouble::~RegionDouble()
{
    fb_regions_set_library(nullptr);
    g_double = nullptr;
}

int RegionDouble::create(void *, fra_context **out)
{
    // A forced failure leaves *out untouched and is not counted as a create.
    if (g_double->m_createStatus != 0)
        return g_double->m_createStatus;
    ++g_double->m_creates;
    *out = reinterpret_cast<fra_context *>(&g_context);
    return 0;
}

void RegionDouble::destroy(fra_context *ctx)
{
    if (ctx)
        ++g_double->m_destroys;
}

int RegionDouble::build(fra_context *, const fra_input *image, const fra_faces *faces, fra_mask *mask)
{
    BuildCall call;
    call.format = image->format;
    call.width = image->width;
    call.height = image->height;
    call.plane0 = image->plane[0];
    call.pitch0 = image->pitch[0];
    call.maskData = mask->data;
    call.maskPitch = mask->pitch;
    call.maskWidth = mask->width;
    call.maskHeight = mask->height;
    call.placement = {mask->valid_left, mask->valid_top, mask->valid_width, mask->valid_height};
    // Every exit passes through here, so refused builds are recorded as well, with the inputs
    // gathered up to that point.
    const auto finish = [&](int status) {
        call.status = status;
        g_double->m_calls.push_back(call);
        return status;
    };
    if (!faces || !faces->rects)
        return finish(FRA_E_NULL);
    for (int i = 0; i < faces->count; ++i) {
        const fra_rect &r = faces->rects[i];
        call.rects.push_back({r.left, r.top, r.right, r.bottom});
    }
    call.hasRolls = faces->rolls != nullptr;
    if (faces->rolls)
        call.rolls.assign(faces->rolls, faces->rolls + faces->count);
    call.hasOutlines = faces->outlines != nullptr;
    if (faces->outlines)
        for (int i = 0; i < faces->count; ++i) {
            const fra_outline &o = faces->outlines[i];
            call.outlineCounts.push_back(o.count);
            call.outlinePointsNull.push_back(o.points == nullptr);
            // The coordinates are copied, as the caller's arrays need not outlive the call. A null
            // array leaves an empty list beside its recorded count.
            std::vector<fk_point> points;
            for (int k = 0; o.points && k < o.count; ++k)
                points.push_back({o.points[2 * k], o.points[2 * k + 1]});
            call.outlinePoints.push_back(points);
        }
    if (faces->count == 0)
        return finish(FRA_E_NO_FACES);
    if (!acceptedFormat(image->format))
        return finish(FRA_E_FORMAT);
    // The size checks come first and keep the divisions from dividing by zero. Both directions
    // must give the same whole ratio: a 400 × 400 picture takes a 100 × 100 mask (4 and 4) but not
    // 100 × 50 (4 and 8).
    if (mask->width < 1 || mask->height < 1 || mask->pitch < mask->width ||
        image->width / mask->width != image->height / mask->height)
        return finish(FRA_E_MASK_SIZE);
    const int ratio = image->width / mask->width;
    // Clears the row padding too, and happens only after all checks, so a refused build leaves the
    // mask as it was.
    std::memset(mask->data, 0, size_t(mask->pitch) * size_t(mask->height));
    if (g_double->m_painter)
        g_double->m_painter(mask->data, mask->pitch, mask->width, mask->height, ratio);
    else
        for (int i = 0; i < faces->count; ++i)
            drawEllipse(mask->data, mask->pitch, mask->width, mask->height, faces->rects[i], ratio);
    return finish(0);
}

YuyvPicture::YuyvPicture(int width, int height) : m_bytes(size_t(2) * size_t(width) * size_t(height), 128)
{
    m_offscreen.format = IQ_OFFSCREEN_YUYV;
    m_offscreen.width = width;
    m_offscreen.height = height;
    m_offscreen.plane[0] = m_bytes.data();
    m_offscreen.pitch[0] = 2 * width;
    m_desc.width = width;
    m_desc.height = height;
    m_desc.code = 2;
    m_desc.pitch[0] = 2 * width;
    m_desc.data = m_bytes.data();
    // Wraps the description, so its fields have to be filled in by now.
    fb_image_wrap(&m_image, &m_desc);
}

std::vector<uint8_t> maskSamples(const fb_mask &mask)
{
    std::vector<uint8_t> out;
    out.reserve(size_t(mask.width) * size_t(mask.height));
    // Copies width bytes per row and skips the padding up to pitch, so masks of different pitch
    // compare equal when their samples do.
    for (int y = 0; y < mask.height; ++y)
        out.insert(out.end(), mask.data + ptrdiff_t(y) * mask.pitch,
                   mask.data + ptrdiff_t(y) * mask.pitch + mask.width);
    return out;
}

} // namespace corefixture
