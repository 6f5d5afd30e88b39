/*
 * Heals candidate groups by cloning a nearby smooth patch of the view over them. The map is
 * scanned row by row; a group is flood-filled to get its box, the box is padded and converted to
 * view pixels, a neighbouring box is chosen on the map, and the clone writes straight into the
 * view. Two planes are kept apart: the caller's map records which pixels are still to be visited,
 * while a dilated copy decides which pixels are replaced and which boxes may serve as donors.
 * Groups are handled in scan order, and a healed box counts as free skin for the groups after it.
 */
#include "fb_blemish_repair.h"

#include "fb_blemish_fill.h"
#include "fb_blemish_records.h"
#include "fb_clone.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr int kFillCapacity = 65536;
constexpr int kLargestGroup = 65532;
constexpr int kGroupMark = 80;
constexpr int64_t kCostLimit = 65536;

// Clearing the two low bits also rounds negative values down, -2 to -4, so a box that leaves the
// map stays negative and fails the test in group().
inline int floor4(int v)
{
    return v & ~3;
}

// Owns a clone context for one group.
struct CloneContext
{
    ~CloneContext() { fb_clone_destroy(ctx); }
    fb_clone_ctx *ctx = nullptr;
};

// Owns one image block from fb_image_alloc.
struct ImageBlock
{
    explicit ImageBlock(void *m) : mem(m) {}
    ~ImageBlock() { fb_image_free(mem, &image); }
    void *mem;
    fb_image image{};
};

class Repair
{
public:
    Repair(void *mem, const fb_image &view, uint8_t *map, int mapPitch, int mw, int mh,
           const uint16_t *gradient, int gradientPitch)
        : m_mem(mem), m_view(view), m_map(map), m_mapPitch(mapPitch), m_mw(mw), m_mh(mh),
          m_gradient(gradient), m_gradientPitch(gradientPitch)
    {}

    int run()
    {
        const int vw = m_view.width, vh = m_view.height;
        // View pixels per map pixel in 16.16: a view 1000 wide over a map 400 wide gives 163840,
        // which is 2.5.
        m_lx = int64_t(vw) * 65536 / m_mw;
        m_ly = int64_t(vh) * 65536 / m_mh;
        int window = 5, pad = 2;
        fb_blemish_repair_window(int(m_lx >> 16), int(m_ly >> 16), &window, &pad);
        m_pad = pad;

        m_freePitch = fb_align4(m_mw);
        m_free.assign(size_t(m_freePitch) * size_t(m_mh), 0);
        // The copy is taken before any group is rewritten to 80, so it holds the candidates as the
        // detection left them.
        fb_copy_rows(m_free.data(), m_freePitch, m_map, m_mapPitch, m_mw, m_mh);
        int status = fb_dilate_into_free(m_mem, m_free.data(), m_freePitch, m_mw, m_mh, window, window,
                                         FB_BLEMISH_CANDIDATE);
        if (status != FB_OK)
            return status;
        m_points.resize(kFillCapacity);

        for (int y = 0; y < m_mh; ++y)
            for (int x = 0; x < m_mw; ++x) {
                // The fill in group() changes the pixels it takes to 80, so the rest of a group is
                // passed over here and is healed once.
                if (m_map[ptrdiff_t(y) * m_mapPitch + x] != FB_BLEMISH_CANDIDATE)
                    continue;
                status = group(x, y);
                if (status != FB_OK)
                    return status;
            }
        return FB_OK;
    }

private:
    uint8_t &freeAt(int x, int y) { return m_free[size_t(y) * size_t(m_freePitch) + size_t(x)]; }

    int group(int sx, int sy)
    {
        fb_rect rel{};
        const int n = fb_flood_fill(m_map, m_mapPitch, m_mw, m_mh, m_points.data(), kFillCapacity, nullptr,
                                    FB_BLEMISH_CANDIDATE, kGroupMark, &rel, sx, sy);
        // The fill stops taking pixels once processed + waiting + 3 reaches 65536, so a count of
        // 65533 or more means the group may have been cut short and its box cannot be relied on.
        if (n > kLargestGroup)
            return FB_OK;
        const int bx0 = sx + rel.left, bx1 = sx + rel.right - 1;
        const int by0 = sy + rel.top, by1 = sy + rel.bottom - 1;
        // With pad 2, columns 41 to 45 give F = floor4(39) = 36 and G = floor4(50) = 48. G and Hb
        // are one past the box.
        const int F = floor4(bx0 - m_pad), E = floor4(by0 - m_pad);
        const int G = floor4(bx1 + m_pad + 3), Hb = floor4(by1 + m_pad + 3);
        // A padded box that touches the first row or column, or reaches the map's far edge, is
        // left unhealed.
        if (!(F > 0 && E > 0 && F < G && E < Hb && G < m_mw && Hb < m_mh))
            return FB_OK;

        // View coordinates are rounded to the nearest pixel, then outwards to multiples of 4. At
        // scale 2.5, F = 36 gives 90 and X0 = 88, while G = 48 gives 120, so PW is 32.
        const int X0 = floor4(int((F * m_lx + 0x8000) >> 16));
        const int Y0 = floor4(int((E * m_ly + 0x8000) >> 16));
        const int PW = floor4(int((G * m_lx + 0x8000) >> 16) + 3) - X0;
        const int PH = floor4(int((Hb * m_ly + 0x8000) >> 16) + 3) - Y0;
        // The patch size is converted back to map pixels because the rounding can enlarge it: 32
        // view pixels at 2.5 give 13 map columns, one more than G - F = 12.
        const int pw = int((int64_t(PW) * 65536 + m_lx / 2) / m_lx);
        const int ph = int((int64_t(PH) * 65536 + m_ly / 2) / m_ly);

        int status = FB_OK;
        const int donor = chooseDonor(F, E, pw, ph);
        if (donor >= 0)
            status = clone(donor, F, E, pw, ph, X0, Y0, PW, PH);
        // This must follow the clone, which still reads the candidates of this box from the
        // dilated copy. The box becomes free whether or not a donor was found.
        for (int y = E; y < Hb; ++y)
            std::memset(&freeAt(F, y), FB_BLEMISH_FREE, size_t(G - F));
        return status;
    }

    // Above, left, right, below: the cheapest free box below the cost limit; -1 when
    // none qualifies.
    int chooseDonor(int F, int E, int pw, int ph)
    {
        const int bx[4] = {F, F - pw, F + pw, F};
        const int by[4] = {E - ph, E, E, E + ph};
        int64_t best = kCostLimit;
        int chosen = -1;
        for (int i = 0; i < 4; ++i) {
            if (bx[i] < 0 || by[i] < 0 || bx[i] + pw > m_mw || by[i] + ph > m_mh)
                continue;
            // A patch without rows has nothing to test or add up, so the first side inside the map
            // is taken; clone() then returns without drawing.
            if (ph < 1)
                return i;
            bool usable = true;
            for (int y = by[i]; y < by[i] + ph && usable; ++y)
                for (int x = bx[i]; x < bx[i] + pw; ++x) {
                    const uint8_t v = freeAt(x, y);
                    // One excluded or candidate pixel rules the whole box out, so blemishes and
                    // non-skin are not copied as donor texture.
                    if (v == FB_BLEMISH_EXCLUDED || v == FB_BLEMISH_CANDIDATE) {
                        usable = false;
                        break;
                    }
                }
            if (!usable)
                continue;
            int64_t cost = 0;
            // Summing stops as soon as the best cost is reached, since the box can no longer win.
            // The comparison is strict, so on a tie the earlier side stays, and a box whose
            // gradients add up to 65536 or more is not chosen.
            for (int y = by[i]; y < by[i] + ph && cost < best; ++y) {
                const uint16_t *g = m_gradient + ptrdiff_t(y) * m_gradientPitch;
                for (int x = bx[i]; x < bx[i] + pw && cost < best; ++x)
                    cost += g[x];
            }
            if (cost < best) {
                best = cost;
                chosen = i;
            }
        }
        return chosen;
    }

    int clone(int donor, int F, int E, int pw, int ph, int X0, int Y0, int PW, int PH)
    {
        static const int dirX[4] = {0, -1, 1, 0}, dirY[4] = {-1, 0, 0, 1};
        const int vw = m_view.width, vh = m_view.height;
        // Near the map's last rows and columns the rounded-up patch reaches past the
        // map and the view: both are clamped.
        PW = std::min(PW, vw - X0);
        PH = std::min(PH, vh - Y0);
        pw = std::min(pw, m_mw - F);
        ph = std::min(ph, m_mh - E);
        if (PW < 1 || PH < 1 || pw < 1 || ph < 1)
            return FB_OK;

        // Donor position, a multiple of 4 so that packed and subsampled pairs stay whole.
        int x = X0 + dirX[donor] * PW, y = Y0 + dirY[donor] * PH;
        // The upper bound is -1 when the patch spans the whole view, which is why the value is
        // raised to 0 again before rounding.
        x = x < 0 ? 0 : std::min(x, vw - PW - 1);
        y = y < 0 ? 0 : std::min(y, vh - PH - 1);
        x = floor4(std::max(x, 0));
        y = floor4(std::max(y, 0));

        std::vector<uint8_t> patch(size_t(PW) * size_t(PH), FB_BLEMISH_FREE);
        // Nearest-neighbour scaling creates no in-between values, so the comparison with the
        // candidate value below stays exact.
        fb_mask_resize_nearest(&freeAt(F, E), m_freePitch, pw, ph, patch.data(), PW, PW, PH);

        ImageBlock mask(m_mem), source(m_mem);
        int status = fb_image_alloc(m_mem, &mask.image, FB_FMT_GREY, PW, PH);
        if (status == FB_OK)
            status = fb_image_alloc(m_mem, &source.image, m_view.format, PW, PH);
        if (status != FB_OK)
            return status;
        for (int v = 0; v < PH; ++v) {
            uint8_t *row = mask.image.data + ptrdiff_t(v) * mask.image.pitch[0];
            for (int u = 0; u < PW; ++u)
                row[u] = patch[size_t(v) * size_t(PW) + size_t(u)] == FB_BLEMISH_CANDIDATE ? 128 : 0;
        }
        // The donor pixels are copied to a block of their own, so the clone's writes into the view
        // cannot alter what it reads as its source.
        fb_image from = m_view;
        status = fb_image_offset(&from, x, y);
        from.width = PW;
        from.height = PH;
        if (status == FB_OK)
            status = fb_image_copy(&from, &source.image);
        if (status != FB_OK)
            return status;

        // Declared after the image blocks, so it is destroyed before the pixels handed to it are
        // freed.
        CloneContext cc;
        status = fb_clone_create(m_mem, 1, &cc.ctx);
        if (status != FB_OK)
            return status;
        const int code = fb_clone_format_code(m_view.format);
        fb_image src = source.image, msk = mask.image, dst = m_view;
        // The clone uses its own format codes. They are set on copies of the image records, so the
        // view's own record keeps its format.
        src.format = uint32_t(code);
        msk.format = uint32_t(fb_clone_format_code(FB_FMT_GREY));
        dst.format = uint32_t(code);
        fb_clone_set_source(cc.ctx, &src);
        fb_clone_set_mask(cc.ctx, &msk);
        return fb_clone_apply(cc.ctx, &dst, X0, Y0, &dst, nullptr, nullptr);
    }

    void *m_mem;
    const fb_image &m_view;
    uint8_t *m_map;
    int m_mapPitch, m_mw, m_mh;
    const uint16_t *m_gradient;
    int m_gradientPitch;
    int64_t m_lx = 0, m_ly = 0;
    int m_pad = 2;
    std::vector<uint8_t> m_free; // the dilated map: free skin, candidates and done boxes
    int m_freePitch = 0;
    std::vector<fk_point> m_points;
};

} // namespace

void fb_blemish_repair_window(int sx, int sy, int *window, int *pad)
{
    // Both choices spread a candidate over a similar distance in the view: 2 map pixels at scale 3
    // and 1 map pixel at scale 6 are both 6 view pixels.
    const bool fine = sx < 5 || sy < 5;
    *window = fine ? 5 : 3;
    *pad = fine ? 2 : 1;
}

int fb_dilate_into_free(void *, uint8_t *plane, int pitch, int width, int height, int w, int h, int value)
{
    if (!plane)
        return FB_ERR_NULL;
    if (width < 1 || height < 1)
        return FB_OK;
    try {
        // Results go to a separate plane, because pixels already dilated in place would be read as
        // candidates and spread again. It is also allocated before any write, so a failure leaves
        // the input unchanged.
        std::vector<uint8_t> fresh(size_t(width) * size_t(height), 255);
        const int hw = w / 2, hh = h / 2;
        auto src = [&](int x, int y) { return plane[ptrdiff_t(y) * pitch + x]; };
        for (int y = hh; y < height - hh; ++y)
            for (int x = hw; x < width - hw; ++x) {
                const int v = src(x, y);
                if (v == 255)
                    continue;
                if (v != value) {
                    fresh[size_t(y) * size_t(width) + size_t(x)] = uint8_t(v);
                    continue;
                }
                for (int wy = y - hh; wy < y - hh + h; ++wy)
                    for (int wx = x - hw; wx < x - hw + w; ++wx) {
                        // The original value decides, so excluded pixels inside the window are
                        // kept whatever the scan order. Border pixels are not visited themselves,
                        // but an inner pixel's window can still reach them.
                        const int s = src(wx, wy);
                        if (s == value || s == 255)
                            fresh[size_t(wy) * size_t(width) + size_t(wx)] = uint8_t(value);
                    }
            }
        for (int y = 0; y < height; ++y)
            std::memcpy(plane + ptrdiff_t(y) * pitch, &fresh[size_t(y) * size_t(width)], size_t(width));
        return FB_OK;
    } catch (...) {
        return FB_ERR_MEMORY;
    }
}

int fb_blemish_repair(void *mem, const fb_image *view, uint8_t *map, int mapPitch, int mapWidth,
                      int mapHeight, const uint16_t *gradient, int gradientPitch)
{
    if (!view || !map || !gradient)
        return FB_ERR_NULL;
    if (mapWidth <= 0 || mapHeight <= 0)
        return FB_ERR_EMPTY_MAP;
    if (fb_clone_format_code(view->format) < 0 || view->format == FB_FMT_GREY)
        return FB_ERR_FORMAT;
    // The vectors of the repair may throw; nothing may cross the C interface. Groups healed before
    // a failure stay in the view.
    try {
        Repair repair(mem, *view, map, mapPitch, mapWidth, mapHeight, gradient, gradientPitch);
        return repair.run();
    } catch (...) {
        return FB_ERR_MEMORY;
    }
}
