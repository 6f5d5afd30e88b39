/*
 * Hands an image and its faces to the face-region library and lets it draw straight into the
 * caller's mask. The build function binds the planes of a local image record, duplicates the face
 * arrays through FaceCopies, translates format and pitches, then runs create, build and destroy
 * from the installed function table. The table pointer is the state that calls share; the analyser
 * and the copies last for one call. The mask's rectangle is set only after the library reports
 * success.
 */
#include "fb_regions.h"

#include "fra.h"

#include <atomic>
#include <cstring>

namespace {

const fb_regions_library kLibrary = {fra_create, fra_build_mask, fra_destroy};
// Holds the address of a table, not a copy, so an installed table must outlive its use.
std::atomic<const fb_regions_library *> g_library{&kLibrary};

// The analyser code of an image format word; 0 when the library does not take it.
int32_t analyserFormat(uint32_t format)
{
    switch (format) {
    case FB_FMT_YUYV:
        return FRA_FORMAT_YUYV;
    case FB_FMT_I422:
        return FRA_FORMAT_I422;
    case FB_FMT_NV16:
        return FRA_FORMAT_NV16;
    case FB_FMT_I420:
        return FRA_FORMAT_I420;
    case FB_FMT_NV12:
        return FRA_FORMAT_NV12;
    case FB_FMT_NV21:
        return FRA_FORMAT_NV21;
    default:
        return 0;
    }
}

// The copies handed to the library, released on every return.
class FaceCopies
{
public:
    FaceCopies(void *mem, int count) : m_mem(mem), m_count(count) {}
    // Also runs after a copy() that stopped halfway: members not yet reached are still null. The
    // points go before m_outlines because their addresses are stored in it.
    ~FaceCopies()
    {
        if (m_outlines) {
            for (int i = 0; i < m_count; ++i)
                fb_mem_free(m_mem, const_cast<int32_t *>(m_outlines[i].points));
            fb_mem_free(m_mem, m_outlines);
        }
        fb_mem_free(m_mem, m_rolls);
        fb_mem_free(m_mem, m_rects);
    }
    FaceCopies(const FaceCopies &) = delete;
    FaceCopies &operator=(const FaceCopies &) = delete;

    // false when an allocation fails.
    bool copy(const fb_rect *faces, const int32_t *rolls, const fk_outline *outlines)
    {
        // The bytes are copied unconverted, so fb_rect and fra_rect must keep the same layout and
        // size.
        m_rects = static_cast<fra_rect *>(fb_mem_alloc(m_mem, m_count * int(sizeof(fra_rect))));
        if (!m_rects)
            return false;
        if (m_count > 0)
            std::memcpy(m_rects, faces, sizeof(fra_rect) * size_t(m_count));
        if (rolls) {
            m_rolls = static_cast<int32_t *>(fb_mem_alloc(m_mem, m_count * 4));
            if (!m_rolls)
                return false;
            if (m_count > 0)
                std::memcpy(m_rolls, rolls, 4 * size_t(m_count));
        }
        if (outlines) {
            // Cleared memory matters here: if a later points allocation fails, the destructor
            // walks all m_count entries and must find null in those not filled.
            m_outlines = static_cast<fra_outline *>(fb_mem_calloc(m_mem, m_count * int(sizeof(fra_outline))));
            if (!m_outlines)
                return false;
            for (int i = 0; i < m_count; ++i) {
                const int n = outlines[i].count;
                m_outlines[i].count = n;
                if (n <= 0)
                    continue;
                // An outline record holds at most FK_OUTLINE_POINTS points of 8 bytes each, so a
                // larger count must not drive the read. The buffer still gets n points: with a
                // count two above the limit, the last 16 bytes are zeros.
                const int points = n < FK_OUTLINE_POINTS ? n : FK_OUTLINE_POINTS;
                int32_t *p = static_cast<int32_t *>(fb_mem_alloc(m_mem, n * 8));
                if (!p)
                    return false;
                std::memcpy(p, outlines[i].points, size_t(points) * 8);
                if (n > points)
                    std::memset(p + 2 * points, 0, size_t(n - points) * 8);
                m_outlines[i].points = p;
            }
        }
        return true;
    }

    // The result borrows the copies, so this object must stay alive until the library's build has
    // returned.
    fra_faces faces() const { return fra_faces{m_rects, m_rolls, m_outlines, m_count}; }

private:
    void *m_mem;
    int m_count;
    fra_rect *m_rects = nullptr;
    int32_t *m_rolls = nullptr;
    fra_outline *m_outlines = nullptr;
};

} // namespace

int fb_face_regions_build(void *mem, fra_context *, const fb_image *image, const fb_rect *faces, int count,
                          const int32_t *rolls, const fk_outline *outlines, int, int, fb_mask *mask, void *,
                          uint32_t)
{
    if (!image || !mask || (!faces && count > 0))
        return FB_ERR_NULL;
    // Binding works on a local copy, which leaves the caller's const record unchanged.
    fb_image bound = *image;
    const int bindStatus = fb_image_bind_planes(&bound);
    if (bindStatus != FB_OK)
        return bindStatus;

    fra_input input;
    std::memset(&input, 0, sizeof(input));
    input.width = bound.width;
    input.height = bound.height;

    // A negative count acts as an empty list, and must do so before it sizes the copies.
    if (count < 0)
        count = 0;
    FaceCopies copies(mem, count);
    if (!copies.copy(faces, rolls, outlines))
        return FB_ERR_MEMORY;

    input.format = analyserFormat(bound.format);
    if (input.format == 0)
        return FB_ERR_FORMAT;
    // Packed data has one plane; the other plane pointers and pitches stay zero from the memset.
    if (input.format == FRA_FORMAT_YUYV) {
        input.plane[0] = bound.data;
        input.pitch[0] = bound.pitch[0];
    } else {
        for (int p = 0; p < 4; ++p)
            input.plane[p] = bound.plane[p];
        input.pitch[0] = bound.pitch[0];
        input.pitch[1] = bound.pitch[1];
        // The pitches of planes 2 and 3 come from a separate array of the image record, pitch_hi.
        input.pitch[2] = bound.pitch_hi[0];
        input.pitch[3] = bound.pitch_hi[1];
    }

    fra_mask out;
    std::memset(&out, 0, sizeof(out));
    out.data = mask->data;
    out.pitch = mask->pitch;
    out.width = mask->width;
    out.height = mask->height;

    // Read once, so that create, build and destroy come from the same table even if another is
    // installed meanwhile.
    const fb_regions_library *library = fb_regions_current();
    fra_context *ctx = nullptr;
    const int created = library->create(mem, &ctx);
    if (created != 0)
        return created;
    const fra_faces list = copies.faces();
    const int status = library->build(ctx, &input, &list, &out);
    // Destroyed before the status is checked, so a failed build releases its analyser too.
    library->destroy(ctx);
    if (status != 0)
        return status;
    mask->left = 0;
    mask->top = 0;
    mask->right = mask->width;
    mask->bottom = mask->height;
    return FB_OK;
}

void fb_regions_set_library(const fb_regions_library *library)
{
    g_library.store(library ? library : &kLibrary);
}

const fb_regions_library *fb_regions_current(void)
{
    return g_library.load();
}
