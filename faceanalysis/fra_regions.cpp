/*
 * Labels connected regions in 32-bit images and uses the labels to reduce a face mask to the parts
 * that belong to the face. labelRegions does the labelling and measures each region;
 * keepMainRegion builds on it to keep one region by size and distance, while
 * fra_select_face_region cuts thin strands first, then keeps a main region and plausible
 * neighbours. Its position tests run on coordinates turned by fra_unrotate_rect. Labels start at 1
 * and entry i of a region list has label i + 1, which the index arithmetic relies on. The list is
 * allocated with malloc and passes to the caller, who frees it.
 */
#include "fra_regions.h"

#include "fra_morph.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

// Asks for at least one element, so that null data means a failed allocation even for n = 0. The
// contents are undefined unless cleared is set.
template <typename T> struct Array
{
    T *data = nullptr;
    explicit Array(size_t n, bool cleared = false)
        : data(static_cast<T *>(cleared ? std::calloc(n ? n : 1, sizeof(T)) : std::malloc(sizeof(T) * (n ? n : 1))))
    {
    }
    ~Array() { std::free(data); }
    Array(const Array &) = delete;
    Array &operator=(const Array &) = delete;
};

struct ImageHolder
{
    fra_image *img = nullptr;
    explicit ImageHolder(fra_image *i) : img(i) {}
    ~ImageHolder() { fra_image_free(nullptr, &img); }
    ImageHolder(const ImageHolder &) = delete;
    ImageHolder &operator=(const ImageHolder &) = delete;
};

int minOf(int a, int b)
{
    return a < b ? a : b;
}

int maxOf(int a, int b)
{
    return a > b ? a : b;
}

// The pitch counts bytes, so the row offset is added before the cast to 32-bit values; the 64-bit
// product keeps it from overflowing on large images.
int32_t &at32(const fra_image *img, int x, int y)
{
    return reinterpret_cast<int32_t *>(img->data + static_cast<int64_t>(y) * img->pitch)[x];
}

void mergeBox(fra_label_rec &into, const fra_label_rec &from)
{
    into.left = minOf(into.left, from.left);
    into.top = minOf(into.top, from.top);
    into.right = maxOf(into.right, from.right);
    into.bottom = maxOf(into.bottom, from.bottom);
}

// Relies on a parent never being larger than its record; a root is its own parent and ends the
// walk.
int rootOf(const fra_label_rec *recs, int k)
{
    while (recs[k].parent < k)
        k = recs[k].parent;
    return k;
}

// Every record on the path from k to its root points at r; the old root's box
// merges into r's.
void linkChain(fra_label_rec *recs, int k, int r)
{
    int root = rootOf(recs, k);
    // next is read before the parent is overwritten, or the rest of the path would be lost.
    // Records between k and the root keep their own boxes, which labelRegions merges during its
    // resolution.
    while (k != root) {
        const int next = recs[k].parent;
        recs[k].parent = r;
        k = next;
    }
    if (root != r) {
        mergeBox(recs[r], recs[root]);
        recs[root].parent = r;
    }
}

struct LabelOptions
{
    int64_t limitFrom;  // pixel count above which the limit is w h / 32
    bool floatCentroid; // centroids as single-precision sums of x / count
};

// Two passes over 8-connected regions: the first gives each set pixel a provisional label from its
// already visited neighbours and records which labels meet, the second replaces labels by region
// numbers from 1. Returns the number of regions, 0 with a null *out when there are none or the
// records run out, or an error code. values32 is written to during the call and put back before
// returning, so nothing else may read it meanwhile.
int labelRegions(fra_image *values32, int background, fra_image *labels32, fra_region **out,
                 const LabelOptions &options)
{
    if (!values32 || !labels32 || !out || !values32->data || !labels32->data)
        return FRA_E_NULL;
    *out = nullptr;
    const int w = values32->width;
    const int h = values32->height;
    if (labels32->width != w || labels32->height != h || values32->depth != 32 || labels32->depth != 32)
        return FRA_E_ARG;
    if (w < 1 || h < 1)
        return 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            at32(labels32, x, y) = background;
    if (h < 2)
        return 0;

    // The first row and column count as background during the call.
    Array<int32_t> savedRow(static_cast<size_t>(w));
    Array<int32_t> savedCol(static_cast<size_t>(h));
    const int64_t pixels = static_cast<int64_t>(w) * h;
    // Capacity of the record table: 1024 up to the threshold, one record per 32 pixels above it. A
    // 640 x 480 image gets 307200 / 32 = 9600.
    const int64_t limit = pixels > options.limitFrom ? pixels / 32 : 1024;
    Array<fra_label_rec> recs(static_cast<size_t>(limit));
    if (!savedRow.data || !savedCol.data || !recs.data)
        return FRA_E_NOMEM;
    // With row 0 and column 0 as background the scan can start at 1 and read x - 1 and y - 1
    // without bounds tests, and a set neighbour is sure to carry a label already.
    for (int x = 0; x < w; ++x) {
        savedRow.data[x] = at32(values32, x, 0);
        at32(values32, x, 0) = background;
    }
    for (int y = 0; y < h; ++y) {
        savedCol.data[y] = at32(values32, 0, y);
        at32(values32, 0, y) = background;
    }
    // The column was saved after the row was cleared: restore it first.
    const auto restore = [&]() {
        for (int y = 0; y < h; ++y)
            at32(values32, 0, y) = savedCol.data[y];
        for (int x = 0; x < w; ++x)
            at32(values32, x, 0) = savedRow.data[x];
    };

    fra_label_rec *rec = recs.data;
    int last = 0;
    const auto isSet = [&](int x, int y) { return at32(values32, x, y) != background; };
    for (int y = 1; y < h; ++y) {
        for (int x = 1; x < w; ++x) {
            if (!isSet(x, y))
                continue;
            const bool n = isSet(x, y - 1);
            const bool ne = x + 1 < w && isSet(x + 1, y - 1);
            const bool nw = isSet(x - 1, y - 1);
            const bool west = isSet(x - 1, y);
            const auto lab = [&](int xx, int yy) { return at32(labels32, xx, yy); };
            int label;
            // A set north pixel touches the other three neighbours, so their labels have been
            // joined already and its label is enough. The box can only grow downwards. The parent
            // taken here need not be the root, as resolution merges its box later.
            if (n) {
                label = rec[lab(x, y - 1)].parent;
                rec[label].bottom = maxOf(rec[label].bottom, y);
            } else if (!ne && nw) {
                label = rec[lab(x - 1, y - 1)].parent;
                rec[label].right = maxOf(rec[label].right, x);
                rec[label].bottom = maxOf(rec[label].bottom, y);
            } else if (!ne && west) {
                label = rec[lab(x - 1, y)].parent;
                rec[label].right = maxOf(rec[label].right, x);
            } else if (!ne) {
                // No visited neighbour is set: a new record starts as its own root with a
                // one-pixel box.
                label = last + 1;
                // Gives up before the table overflows; with a limit of 1024 the highest label used
                // is 1022.
                if (label + 1 >= limit) {
                    restore();
                    return 0;
                }
                last = label;
                rec[label] = fra_label_rec{label, x, y, x, y};
            } else if (!nw && !west) {
                label = rec[lab(x + 1, y - 1)].parent;
                rec[label].left = minOf(rec[label].left, x);
                rec[label].bottom = maxOf(rec[label].bottom, y);
            } else if (!nw) {
                // North-east and west do not touch each other, so this pixel may be the one that
                // joins two regions.
                label = fra_union_bbox(rec, lab(x + 1, y - 1), lab(x - 1, y));
                rec[label].right = maxOf(rec[label].right, x);
                rec[label].left = minOf(rec[label].left, x);
                rec[label].bottom = maxOf(rec[label].bottom, y);
            } else {
                // West, if set, lies directly below north-west and shares its region, so uniting
                // these two labels covers all neighbours.
                label = fra_union_bbox(rec, lab(x + 1, y - 1), lab(x - 1, y - 1));
                rec[label].right = maxOf(rec[label].right, x);
                rec[label].bottom = maxOf(rec[label].bottom, y);
            }
            at32(labels32, x, y) = label;
        }
    }

    // Resolution: roots take final numbers; every other record takes its parent's
    // and merges its box into its region's root record.
    Array<int32_t> rootRecord(static_cast<size_t>(last) + 1);
    if (!rootRecord.data) {
        restore();
        return FRA_E_NOMEM;
    }
    int regions = 0;
    for (int k = 1; k <= last; ++k) {
        if (rec[k].parent == k) {
            ++regions;
            rec[k].parent = regions;
            rootRecord.data[regions] = k;
        } else {
            // The parent has a smaller number and was resolved earlier in this loop, so one
            // look-up is enough. Parents 1, 1, 3, 2 of records 1 to 4 become regions 1, 1, 2, 1.
            const int final = rec[rec[k].parent].parent;
            rec[k].parent = final;
            mergeBox(rec[rootRecord.data[final]], rec[k]);
        }
    }
    for (int y = 1; y < h - 1; ++y)
        for (int x = 1; x < w - 1; ++x) {
            int32_t &l = at32(labels32, x, y);
            if (l != background)
                l = rec[l].parent;
        }
    if (regions == 0) {
        restore();
        return 0;
    }
    fra_region *list = static_cast<fra_region *>(std::malloc(sizeof(fra_region) * regions));
    // Two slots a region: column sum at 2i, row sum at 2i + 1. They must start at zero, hence the
    // cleared allocation.
    Array<int64_t> sums(static_cast<size_t>(regions) * 2, true);
    Array<float> fsums(static_cast<size_t>(regions) * 2, true);
    if (!list || !sums.data || !fsums.data) {
        std::free(list);
        restore();
        return FRA_E_NOMEM;
    }
    for (int f = 1; f <= regions; ++f) {
        const fra_label_rec &r = rec[rootRecord.data[f]];
        list[f - 1] = fra_region{f, r.left, r.top, r.right, r.bottom, 0, 0, 0};
    }
    const auto counted = [&](int x, int y, int *index) {
        const int l = at32(labels32, x, y);
        if (l == background || l < 1 || l > regions)
            return false;
        *index = l - 1;
        return true;
    };
    for (int y = 1; y < h - 1; ++y)
        for (int x = 1; x < w - 1; ++x) {
            int i;
            if (!counted(x, y, &i))
                continue;
            list[i].count++;
            sums.data[2 * i] += x;
            sums.data[2 * i + 1] += y;
        }
    // Divides each coordinate by the final count, so it needs a pass after the counting one. The
    // rounding of many small quotients can make the truncated result differ from the integer
    // division used otherwise.
    if (options.floatCentroid) {
        for (int y = 1; y < h - 1; ++y)
            for (int x = 1; x < w - 1; ++x) {
                int i;
                if (!counted(x, y, &i))
                    continue;
                fsums.data[2 * i] += static_cast<float>(x) / static_cast<float>(list[i].count);
                fsums.data[2 * i + 1] += static_cast<float>(y) / static_cast<float>(list[i].count);
            }
    }
    for (int i = 0; i < regions; ++i) {
        // Only pixels off the image's edge are counted, so a region lying wholly in the last row
        // or column has a count of 0; it keeps the centre (0, 0) and the division by zero is
        // avoided.
        if (list[i].count <= 0)
            continue;
        if (options.floatCentroid) {
            list[i].cx = static_cast<int32_t>(fsums.data[2 * i]);
            list[i].cy = static_cast<int32_t>(fsums.data[2 * i + 1]);
        } else {
            list[i].cx = static_cast<int32_t>(sums.data[2 * i] / list[i].count);
            list[i].cy = static_cast<int32_t>(sums.data[2 * i + 1] / list[i].count);
        }
    }
    restore();
    *out = list;
    return regions;
}

// Rewrites mask32 to 255 on the selected region and to dropped elsewhere, and returns the number
// of pixels kept. On bad arguments, a failed allocation or no region it returns 0 and leaves the
// mask and outBox as they were.
int keepMainRegion(void *mem, fra_image *mask32, int background, fra_rect *outBox, const fra_rect *face,
                   const LabelOptions &options, int32_t dropped)
{
    if (!mask32 || !outBox || !face || !mask32->data || mask32->depth != 32)
        return 0;
    const int w = mask32->width;
    const int h = mask32->height;
    ImageHolder values(fra_image_create(mem, w, h, 32, 1));
    ImageHolder labels(fra_image_create(mem, w, h, 32, 1));
    if (!values.img || !labels.img)
        return 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            at32(values.img, x, y) = at32(mask32, x, y);
    fra_region *list = nullptr;
    const int n = labelRegions(values.img, background, labels.img, &list, options);
    if (n <= 0 || !list) {
        std::free(list);
        return 0;
    }
    int s = 0;
    int selected = 0;
    // Distances are squared; the start value is the squared image diagonal. With previous = 1, the
    // first region of two or more pixels wins by size alone.
    int64_t best = static_cast<int64_t>(w) * w + static_cast<int64_t>(h) * h;
    int64_t previous = 1;
    const int64_t fx = (static_cast<int64_t>(face->left) + face->right) / 2;
    const int64_t fy = (static_cast<int64_t>(face->top) + face->bottom) / 2;
    for (int i = 0; i < n; ++i) {
        // Compares with the last region chosen, not the largest seen. After one of 100 pixels, 300
        // wins outright and 150 only if nearer to the face centre. At the limits the float
        // rounding decides: 180 / 100 falls just below 1.8 and must be nearer, 80 / 100 just above
        // 0.8 and may still win by distance.
        const float ratio = static_cast<float>(static_cast<double>(list[i].count) / static_cast<double>(previous));
        const int64_t d2 = (fx - list[i].cx) * (fx - list[i].cx) + (fy - list[i].cy) * (fy - list[i].cy);
        // The single-precision ratio is compared with the double constants.
        if (static_cast<double>(ratio) >= 1.8 || (static_cast<double>(ratio) > 0.8 && d2 < best)) {
            s = i;
            selected = list[i].label;
            best = d2;
            previous = list[i].count;
        }
    }
    *outBox = fra_rect{list[s].left, list[s].top, list[s].right, list[s].bottom};
    std::free(list);
    int kept = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool keep = at32(labels.img, x, y) == selected;
            at32(mask32, x, y) = keep ? 255 : dropped;
            kept += keep;
        }
    return kept;
}

} // namespace

extern "C" {

int fra_label_regions(void * /*mem*/, fra_image *values32, int background, fra_image *labels32, fra_region **out)
{
    return labelRegions(values32, background, labels32, out, LabelOptions{32799, false});
}

// Joins the sets of a and b under the smaller root, which keeps the order of parents that rootOf
// depends on, and returns that root. The losing root's box goes into the winner's. With a equal to
// b only the path is shortened.
int fra_union_bbox(fra_label_rec *recs, int a, int b)
{
    if (!recs)
        return 0;
    const int ra = rootOf(recs, a);
    int r = ra;
    if (a != b) {
        const int rb = rootOf(recs, b);
        r = minOf(ra, rb);
        linkChain(recs, b, r);
    }
    linkChain(recs, a, r);
    return r;
}

// The same union on a bare parent array, without boxes. Both paths are flattened onto the smaller
// root: with parents 0, 1, 1, 3, 3 at indices 0 to 4, joining 2 and 4 gives 0, 1, 1, 1, 1 and
// returns 1.
int fra_union(int32_t *parents, int a, int b)
{
    if (!parents)
        return 0;
    const auto root = [&](int k) {
        while (parents[k] < k)
            k = parents[k];
        return k;
    };
    const int r = minOf(root(a), root(b));
    for (int k : {a, b}) {
        while (true) {
            const int next = parents[k];
            parents[k] = r;
            // An entry that does not point lower was the root; it has just been redirected to r,
            // so the walk ends.
            if (next >= k)
                break;
            k = next;
        }
    }
    return r;
}

int fra_keep_main_region(void *mem, fra_image *mask32, int background, fra_rect *outBox, const fra_rect *face)
{
    return keepMainRegion(mem, mask32, background, outBox, face, LabelOptions{32799, false}, 0);
}

// Differs from fra_keep_main_region in leaving 64 instead of 0 on dropped pixels, in the
// single-precision centroids and in a slightly lower threshold for the record table.
int fra_keep_main_region_rows(void *mem, fra_image *mask32, int background, fra_rect *outBox, const fra_rect *face)
{
    return keepMainRegion(mem, mask32, background, outBox, face, LabelOptions{32767, true}, 64);
}

// Copies src to dst unless they share data, then removes thin runs outside a box derived from the
// face. keyKind 1 reads points up to index 14 and keyKind 2 up to index 21, so the array must be
// that long; keyKind 0 needs only the rectangle, and other kinds stop after the copy.
int fra_cut_face_strands(const fra_image *src, const fra_rect *face, int keyKind, const int32_t *points,
                         fra_image *dst)
{
    if (!src || !face || !dst || !src->data || !dst->data || src->size != dst->size)
        return FRA_E_ARG;
    if ((keyKind == 1 || keyKind == 2) && !points)
        return FRA_E_ARG;
    if (src != dst && src->data != dst->data)
        std::memcpy(dst->data, src->data, static_cast<size_t>(src->size));
    fra_rect box;
    int length;
    const auto px = [&](int k) { return points[2 * k]; };
    const auto py = [&](int k) { return points[2 * k + 1]; };
    switch (keyKind) {
    case 1:
        // The top is point 14's row mirrored across point 2's: rows 180 and 100 give 2 * 100 - 180
        // = 20, and a negative result becomes 0. The bottom is 0 because fra_mask_cut_runs does
        // not use it.
        box = fra_rect{px(12), maxOf(0, 2 * py(2) - py(14)), px(13), 0};
        length = 5;
        break;
    case 2:
        box = fra_rect{px(1), maxOf(0, 2 * py(21) - py(9)), px(17), 0};
        length = 5;
        break;
    case 0:
        // Without points the box reaches a fifth of the face's height above it: top 100 and bottom
        // 200 give 80.
        box = fra_rect{face->left, maxOf(0, face->top - (face->bottom - face->top) / 5), face->right, 0};
        length = 4;
        break;
    default:
        return FRA_OK;
    }
    return fra_mask_cut_runs(dst, &box, length);
}

// Fills key points 0 to 14 by picking from the 95 through kFrom, and point 15 as the midpoint of
// points 70 and 67. The order matters to readers by index: key point 14 is point 9, the row that
// fra_cut_face_strands mirrors in both of its point layouts.
int fra_outline_landmarks(const int32_t *pts95, int32_t *key16, int width, int height)
{
    if (!pts95 || !key16)
        return FRA_E_NULL;
    static const int kFrom[15] = {39, 19, 24, 45, 51, 29, 34, 57, 75, 78, 81, 84, 3, 15, 9};
    for (int k = 0; k < 15; ++k) {
        key16[2 * k] = pts95[2 * kFrom[k]];
        key16[2 * k + 1] = pts95[2 * kFrom[k] + 1];
    }
    key16[30] = (pts95[2 * 70] + pts95[2 * 67]) / 2;
    key16[31] = (pts95[2 * 70 + 1] + pts95[2 * 67 + 1]) / 2;
    // Limits a coordinate to 0..side - 1. It runs after the midpoint is taken, so that clamping
    // does not shift the average.
    const auto clampTo = [](int32_t v, int side) { return side < 2 ? 0 : v < 0 ? 0 : v > side - 1 ? side - 1 : v; };
    for (int k = 0; k < 16; ++k) {
        key16[2 * k] = clampTo(key16[2 * k], width);
        key16[2 * k + 1] = clampTo(key16[2 * k + 1], height);
    }
    return FRA_OK;
}

// Turns a rectangle and a point, either of which may be null, by the quarter turn nearest to
// angle; width and height are those of the image before the turn. Angles up to 45 or above 315
// change nothing. With H = 480 and angle 90, the point (10, 20) becomes (459, 10). Rectangle sides
// trade places as well as values, so left stays at or below right.
void fra_unrotate_rect(unsigned angle, int width, int height, fra_rect *r, int32_t *point)
{
    const int W = width;
    const int H = height;
    if (angle >= 46 && angle <= 135) {
        if (point) {
            const int32_t x = point[0], y = point[1];
            point[0] = H - 1 - y;
            point[1] = x;
        }
        if (r)
            *r = fra_rect{H - 1 - r->bottom, r->left, H - 1 - r->top, r->right};
    } else if (angle >= 136 && angle <= 225) {
        if (point) {
            point[0] = W - 1 - point[0];
            point[1] = H - 1 - point[1];
        }
        if (r)
            *r = fra_rect{W - 1 - r->right, H - 1 - r->bottom, W - 1 - r->left, H - 1 - r->top};
    } else if (angle >= 226 && angle <= 315) {
        if (point) {
            const int32_t x = point[0], y = point[1];
            point[0] = y;
            point[1] = W - 1 - x;
        }
        if (r)
            *r = fra_rect{r->top, W - 1 - r->right, r->bottom, W - 1 - r->left};
    }
}

int fra_unrotate_points(unsigned angle, int width, int height, int32_t *points, int count)
{
    if (!points && count > 0)
        return FRA_E_NULL;
    for (int i = 0; i < count; ++i)
        fra_unrotate_rect(angle, width, height, nullptr, points + 2 * i);
    return FRA_OK;
}

// Reduces mask8 in place to the face's main region and the regions that fit it. type 1 and 2
// choose different rules for neighbours; with another type only the point outline can save more
// than the main region. When labelling finds nothing, the mask is returned with its strands cut
// but without the edge clean-up.
int fra_select_face_region(void *mem, fra_image *mask8, int type, int keyKind, const fra_face_rec *face)
{
    if (!mask8 || !face || !mask8->data)
        return FRA_E_NULL;
    const int w = mask8->width;
    const int h = mask8->height;
    ImageHolder values(fra_image_create(mem, w, h, 32, 1));
    ImageHolder labels(fra_image_create(mem, w, h, 32, 1));
    if (!values.img || !labels.img)
        return FRA_E_NOMEM;
    const fra_rect F{face->left, face->top, face->right, face->bottom};
    fra_cut_face_strands(mask8, &F, keyKind, face->points, mask8);
    fra_image_widen(mask8, values.img);
    fra_region *list = nullptr;
    const int n = fra_label_regions(mem, values.img, 0, labels.img, &list);
    if (n < 0)
        return n;
    if (n == 0 || !list)
        return FRA_OK;
    Array<uint8_t> remove(static_cast<size_t>(n));
    if (!remove.data) {
        std::free(list);
        return FRA_E_NOMEM;
    }
    // Every region starts out as removed, and the rules below only clear flags.
    std::memset(remove.data, 1, static_cast<size_t>(n));

    int slot[3] = {-1, 0, 0};
    int slotCount[3] = {0, 0, 0};
    // Keeps the three largest regions whose boxes overlap the face, largest first. Counts 50, 200,
    // 80 end as 200, 80, 50; on a tie the earlier region stays ahead.
    for (int i = 0; i < n; ++i) {
        const fra_region &g = list[i];
        if (!(g.left < F.right && F.left < g.right && g.top < F.bottom && F.top < g.bottom))
            continue;
        const int c = g.count;
        if (c > slotCount[0]) {
            slot[2] = slot[1], slotCount[2] = slotCount[1];
            slot[1] = slot[0], slotCount[1] = slotCount[0];
            slot[0] = i, slotCount[0] = c;
        } else if (c > slotCount[1]) {
            slot[2] = slot[1], slotCount[2] = slotCount[1];
            slot[1] = i, slotCount[1] = c;
        } else if (c > slotCount[2]) {
            slot[2] = i, slotCount[2] = c;
        }
    }
    // The main region is the candidate with the most pixels inside the face rectangle, not the
    // largest one overall. If no candidate scores, the first region of the list stands in.
    int main = 0;
    int bestScore = 0;
    for (int k = 0; k < 3; ++k) {
        const int i = slot[k];
        if (i < 0 || i >= n)
            continue;
        const fra_region &g = list[i];
        int score = 0;
        // The face may reach beyond the image, hence the bounds test before each label is read.
        for (int y = maxOf(g.top, F.top); y < minOf(g.bottom, F.bottom); ++y)
            for (int x = maxOf(g.left, F.left); x < minOf(g.right, F.right); ++x)
                if (x >= 0 && y >= 0 && x < w && y < h && at32(labels.img, x, y) == i + 1)
                    ++score;
        if (score > bestScore) {
            bestScore = score;
            main = i;
        }
    }

    // Face, main region and candidates are all turned by the face's roll before being compared, so
    // that above, below and beside refer to the face and not to the tilted image.
    fra_rect U = F;
    fra_unrotate_rect(static_cast<unsigned>(face->roll), w, h, &U, nullptr);
    fra_rect M{list[main].left, list[main].top, list[main].right, list[main].bottom};
    int32_t c[2] = {list[main].cx, list[main].cy};
    fra_unrotate_rect(static_cast<unsigned>(face->roll), w, h, &M, c);
    remove.data[main] = 0;
    const auto turned = [&](int i, fra_rect *B, int32_t *C) {
        *B = fra_rect{list[i].left, list[i].top, list[i].right, list[i].bottom};
        C[0] = list[i].cx;
        C[1] = list[i].cy;
        fra_unrotate_rect(static_cast<unsigned>(face->roll), w, h, B, C);
    };
    const auto absOf = [](int v) { return v < 0 ? -v : v; };
    if (type == 1 || type == 2) {
        for (int i = 0; i < n; ++i) {
            if (i == main || list[i].count < 20)
                continue;
            fra_rect B;
            int32_t C[2];
            turned(i, &B, C);
            // type 1 keeps regions centred at or below the main region's bottom, with less than a
            // tenth of the face height between them. type 2 keeps regions centred within the
            // face's width that reach down to at least 11 rows above the main region's top: with
            // M.top 100, a bottom of 89 passes and 88 does not. For a face 90 wide, the centres
            // may differ by at most 29 columns for type 1 and 44 for type 2.
            const int uw = U.right - U.left;
            bool keep;
            if (type == 1)
                keep = M.bottom <= C[1] && absOf(C[0] - c[0]) < uw / 3 && B.top - M.bottom < (U.bottom - U.top) / 10;
            else
                keep = U.left < C[0] && C[0] < U.right && absOf(C[0] - c[0]) < uw / 2 && B.bottom - M.top > -12;
            if (keep)
                remove.data[i] = 0;
        }
    }
    if ((face->count == 16 || face->count == 95) && face->points) {
        // Starts inverted, so that the first point sets all four sides.
        fra_rect O{w, h, 0, 0};
        for (int k = 0; k < face->count; ++k) {
            O.left = minOf(O.left, face->points[2 * k]);
            O.top = minOf(O.top, face->points[2 * k + 1]);
            O.right = maxOf(O.right, face->points[2 * k]);
            O.bottom = maxOf(O.bottom, face->points[2 * k + 1]);
        }
        fra_unrotate_rect(static_cast<unsigned>(face->roll), w, h, &O, nullptr);
        for (int i = 0; i < n; ++i) {
            // A second chance for regions still marked for removal, if they have more than 10
            // pixels but less than half the main region's count: with 1000 in the main region, 11
            // to 499 qualify. They must also fit the outline's box, with a small margin at the
            // sides and above.
            if (!remove.data[i] || !(list[i].count > 10 && list[i].count < list[main].count / 2))
                continue;
            fra_rect B;
            int32_t C[2];
            turned(i, &B, C);
            if (O.top - 11 <= B.bottom && B.bottom < O.bottom && B.left >= O.left - 9 && B.right <= O.right + 9 &&
                O.left < C[0] && C[0] < O.right)
                remove.data[i] = 0;
        }
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int32_t &v = at32(values.img, x, y);
            const int l = at32(labels.img, x, y);
            // The range test keeps background and any label beyond the list from indexing outside
            // remove.
            if (v == 255 && l - 1 >= 0 && l - 1 < n && remove.data[l - 1])
                v = 0;
        }
    fra_image_narrow(values.img, mask8);
    std::free(list);

    // Edge clean-up.
    const auto m = [&](int x, int y) -> uint8_t & { return mask8->data[static_cast<int64_t>(y) * mask8->pitch + x]; };
    // Clears edge pixels whose inward neighbour is not foreground. This needs a second column to
    // look at, and the row pass below works on the result of this one.
    if (w >= 2) {
        for (int y = 0; y < h; ++y) {
            if (m(0, y) == 255 && m(1, y) != 255)
                m(0, y) = 0;
            if (m(w - 1, y) == 255 && m(w - 2, y) != 255)
                m(w - 1, y) = 0;
        }
    }
    if (h >= 2) {
        for (int x = 0; x < w; ++x) {
            if (m(x, 0) == 255 && m(x, 1) != 255)
                m(x, 0) = 0;
            if (m(x, h - 1) == 255 && m(x, h - 2) != 255)
                m(x, h - 1) = 0;
        }
    }
    return FRA_OK;
}

} // extern "C"
