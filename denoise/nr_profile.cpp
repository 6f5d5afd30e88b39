/*
 * Keeps noise profiles, sets of byte curves per plane and band, and builds them from histograms.
 * The curves live in one table block that must be allocated before a profile can be filled,
 * imported or copied into; the band records point into it. Building finds a peak in each histogram
 * row, fits smooth curves to the lower bands and scales a fitted luma curve for the rest. Finished
 * profiles can be scaled, floored, copied or exchanged as a fixed-size word block. The last two
 * functions find and smooth isolated jumps in a single curve.
 */
#include "nr_profile.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int32_t kTableBytes = NR_PROFILE_PLANES * NR_PROFILE_BANDS * NR_CURVE_LENGTH;
constexpr int32_t kBlockBytes = NR_PROFILE_WORDS * 4;

// The band curve pointers are set together with the table block, so this one test stands for all
// of them.
inline bool hasTables(const nr_profile *p)
{
    return p && p->tables;
}

// Writes 32-bit fields and curve bytes one after the other into a byte block.
struct BlockWriter
{
    // Must have room for kBlockBytes; both put functions refuse to go past that and then leave the
    // offset where it was.
    uint8_t *block;
    int32_t offset = 0;
    bool put(uint32_t v)
    {
        if (offset + 4 > kBlockBytes)
            return false;
        std::memcpy(block + offset, &v, 4);
        offset += 4;
        return true;
    }
    bool put(const uint8_t *bytes, int32_t n)
    {
        if (offset + n > kBlockBytes)
            return false;
        std::memcpy(block + offset, bytes, size_t(n));
        offset += n;
        return true;
    }
};

// Steps through the same layout as the writer. Curve bytes are skipped, not copied; the caller
// picks them up at the offset before the skip.
struct BlockReader
{
    const uint8_t *block;
    int32_t offset = 0;
    bool get(uint32_t &v)
    {
        if (offset + 4 > kBlockBytes)
            return false;
        // Copied bytewise because a curve of one or two bytes leaves the following words
        // unaligned.
        std::memcpy(&v, block + offset, 4);
        offset += 4;
        return true;
    }
    bool skip(int32_t n)
    {
        if (offset + n > kBlockBytes)
            return false;
        offset += n;
        return true;
    }
};

} // namespace

extern "C" {

// The record must be initialised before the first call, because its tables pointer is read. A
// profile that already has tables is returned as it is, contents included.
int nr_profile_alloc_tables(void *memory, nr_profile *profile)
{
    if (!profile)
        return NR_ERR_ARGUMENT;
    if (profile->tables)
        return NR_OK;
    auto *tables = static_cast<uint8_t *>(nr_alloc_zeroed(memory, kTableBytes));
    if (!tables)
        return NR_ERR_MEMORY;
    std::memset(profile, 0, sizeof(*profile));
    profile->tables = tables;
    for (int p = 0; p < NR_PROFILE_PLANES; ++p)
        for (int b = 0; b < NR_PROFILE_BANDS; ++b) {
            nr_band &band = profile->planes[p].bands[b];
            band.log2_length = NR_CURVE_LOG2;
            band.number = b;
            // Curves lie plane by plane, then band by band, in the single block, so freeing that
            // block releases them all.
            band.curve = tables + (p * NR_PROFILE_BANDS + b) * NR_CURVE_LENGTH;
        }
    return NR_OK;
}

void nr_profile_free_tables(void *memory, nr_profile *profile)
{
    if (!profile)
        return;
    nr_free(memory, profile->tables);
    std::memset(profile, 0, sizeof(*profile));
}

int nr_profile_set_bands(nr_profile *profile, int32_t lumaBands, int32_t chromaBands)
{
    if (!hasTables(profile) || lumaBands < 0 || lumaBands > NR_PROFILE_BANDS || chromaBands < 0 ||
        chromaBands > NR_PROFILE_BANDS)
        return NR_ERR_ARGUMENT;
    profile->plane_count = NR_PROFILE_PLANES;
    for (int p = 0; p < NR_PROFILE_PLANES; ++p) {
        nr_profile_plane &plane = profile->planes[p];
        plane.band_count = p == 0 ? lumaBands : chromaBands;
        // Bands beyond the new count are cleared as well, so no old curve turns up when a later
        // call raises the count.
        for (int b = 0; b < NR_PROFILE_BANDS; ++b) {
            plane.bands[b].log2_length = NR_CURVE_LOG2;
            plane.bands[b].number = b;
            std::memset(plane.bands[b].curve, 0, NR_CURVE_LENGTH);
        }
    }
    return NR_OK;
}

// Just the count changes; tables and curve bytes stay allocated for the next use.
void nr_profile_clear(nr_profile *profile)
{
    if (profile)
        profile->plane_count = 0;
}

int nr_profile_export(const nr_profile *profile, uint32_t *block)
{
    if (!profile || !block)
        return NR_ERR_ARGUMENT;
    if (profile->plane_count != 0 && (profile->plane_count != NR_PROFILE_PLANES || !profile->tables))
        return NR_ERR_ARGUMENT;
    // The block is assembled here first. An error leaves the caller's block unchanged, and on
    // success the unused tail is zero.
    uint8_t bytes[kBlockBytes] = {};
    BlockWriter out{bytes};
    bool fits = out.put(uint32_t(profile->plane_count));
    for (int p = 0; p < profile->plane_count && fits; ++p) {
        const nr_profile_plane &plane = profile->planes[p];
        if (plane.band_count < 0 || plane.band_count > NR_PROFILE_BANDS)
            return NR_ERR_ARGUMENT;
        fits = out.put(uint32_t(plane.band_count));
        for (int b = 0; b < plane.band_count && fits; ++b) {
            const nr_band &band = plane.bands[b];
            // The length is checked before it is used as a shift count. A value of 3 stores 8
            // curve bytes after the two words, 16 bytes in all.
            if (band.log2_length < 0 || band.log2_length > NR_CURVE_LOG2)
                return NR_ERR_ARGUMENT;
            fits = out.put(uint32_t(band.log2_length)) && out.put(uint32_t(band.number)) &&
                   out.put(band.curve, 1 << band.log2_length);
        }
    }
    if (!fits)
        return NR_ERR_ARGUMENT;
    std::memcpy(block, bytes, kBlockBytes);
    return NR_OK;
}

int nr_profile_import(const uint32_t *block, nr_profile *profile)
{
    if (!block || !hasTables(profile))
        return NR_ERR_ARGUMENT;
    const auto *bytes = reinterpret_cast<const uint8_t *>(block);

    // Validate the whole block before anything is written.
    BlockReader in{bytes};
    uint32_t planes = 0;
    if (!in.get(planes) || (planes != 0 && planes != NR_PROFILE_PLANES))
        return NR_ERR_ARGUMENT;
    for (uint32_t p = 0; p < planes; ++p) {
        uint32_t count = 0;
        if (!in.get(count) || count > NR_PROFILE_BANDS)
            return NR_ERR_ARGUMENT;
        for (uint32_t b = 0; b < count; ++b) {
            uint32_t log2 = 0, number = 0;
            // The order matters: the length word must pass its limit before the skip shifts by it.
            if (!in.get(log2) || !in.get(number) || log2 > NR_CURVE_LOG2 || number >= NR_PROFILE_BANDS ||
                !in.skip(1 << log2))
                return NR_ERR_ARGUMENT;
        }
    }

    in = BlockReader{bytes};
    // The same reads succeeded in the first pass, so their results need no second check.
    in.get(planes);
    profile->plane_count = int32_t(planes);
    for (uint32_t p = 0; p < planes; ++p) {
        nr_profile_plane &plane = profile->planes[p];
        uint32_t count = 0;
        in.get(count);
        plane.band_count = int32_t(count);
        for (uint32_t b = 0; b < count; ++b) {
            nr_band &band = plane.bands[b];
            uint32_t log2 = 0, number = 0;
            in.get(log2);
            in.get(number);
            band.log2_length = int32_t(log2);
            band.number = int32_t(number);
            // A curve shorter than the full table gets a zero tail instead of leftovers from the
            // previous profile.
            std::memset(band.curve, 0, NR_CURVE_LENGTH);
            std::memcpy(band.curve, bytes + in.offset, size_t(1) << log2);
            in.skip(1 << log2);
        }
    }
    return NR_OK;
}

// The target keeps its own table block and pointers; curve bytes are copied into it. All bands are
// copied at full length, beyond the band counts too.
int nr_profile_copy(const nr_profile *src, nr_profile *dst)
{
    if (!src || !hasTables(dst) || (src->plane_count != 0 && !src->tables))
        return NR_ERR_ARGUMENT;
    // Copying a curve onto itself with memcpy would be undefined.
    if (src == dst)
        return NR_OK;
    dst->plane_count = src->plane_count;
    for (int p = 0; p < NR_PROFILE_PLANES; ++p) {
        dst->planes[p].band_count = src->planes[p].band_count;
        for (int b = 0; b < NR_PROFILE_BANDS; ++b) {
            const nr_band &from = src->planes[p].bands[b];
            nr_band &to = dst->planes[p].bands[b];
            to.log2_length = from.log2_length;
            to.number = from.number;
            // An empty source may have no tables; the target's bytes then stay, hidden behind a
            // plane count of 0.
            if (from.curve)
                std::memcpy(to.curve, from.curve, NR_CURVE_LENGTH);
        }
    }
    return NR_OK;
}

// Multiplies by d / 256 with rounding: c = 5 and d = 384 give (1920 + 128) >> 8 = 8. The result is
// held to 0 to 255, so a negative factor gives 0.
uint8_t nr_curve_scale_entry(uint8_t c, int32_t d)
{
    int64_t v;
    // A zero entry would stay zero under any product, so large factors lift it: d = 384 and d =
    // 512 both give 1, while anything below 384 still gives 0.
    if (c == 0 && d > 256)
        v = (int64_t(d) - 128) >> 8;
    else
        v = (int64_t(c) * d + 128) >> 8;
    return uint8_t(std::clamp<int64_t>(v, 0, 255));
}

// Works in place, so repeated calls compound. Each band takes the factor at its own index, and
// both chroma planes share one set.
void nr_profile_scale(nr_profile *profile, const int32_t lumaFactors[4], const int32_t chromaFactors[4])
{
    if (!hasTables(profile) || !lumaFactors || !chromaFactors)
        return;
    for (int p = 0; p < profile->plane_count && p < NR_PROFILE_PLANES; ++p) {
        const int32_t *factors = p == 0 ? lumaFactors : chromaFactors;
        nr_profile_plane &plane = profile->planes[p];
        for (int b = 0; b < plane.band_count && b < NR_PROFILE_BANDS; ++b) {
            nr_band &band = plane.bands[b];
            const int32_t n = 1 << std::clamp(band.log2_length, 0, NR_CURVE_LOG2);
            for (int32_t i = 0; i < n; ++i)
                band.curve[i] = nr_curve_scale_entry(band.curve[i], factors[b]);
        }
    }
}

// Odd sizes are rounded down before the pixels are counted, which can change the level: 321 x 240
// gives 3 levels as it stands, but 2 in a 4:2:0 layout, where it counts as 320 x 240. A negative
// size counts as zero.
void nr_profile_levels(uint32_t layout, int32_t width, int32_t height, int32_t *lumaLevels,
                       int32_t *chromaLevels)
{
    if (nr_layout_is_420(layout)) {
        width &= ~1;
        height &= ~1;
    } else if (nr_layout_is_422(layout)) {
        width &= ~1;
    }
    const int64_t pixels = int64_t(std::max(width, 0)) * std::max(height, 0);
    const int32_t L = pixels <= 76800 ? 2 : pixels <= 307199 ? 3 : 4;
    const bool subsampled = nr_layout_is_420(layout) || nr_layout_is_422(layout);
    if (lumaLevels)
        *lumaLevels = L;
    if (chromaLevels)
        *chromaLevels = subsampled ? L - 1 : L;
}

// Finds the first convincing peak of a row, which must have at least 63 entries. A maximum of the
// first eleven at index 0 to 4 wins at once; otherwise the first non-zero entry from 5 to 57 that
// no entry within five places exceeds is taken.
int32_t nr_hist_peak(const uint32_t *row, uint32_t *count)
{
    int32_t peak = -1;
    int32_t best = 0;
    for (int32_t i = 1; i <= 10; ++i)
        if (row[i] > row[best])
            best = i;
    if (best <= 4 && row[best] != 0) {
        peak = best;
    } else {
        for (int32_t s = 0; s <= 52 && peak < 0; ++s) {
            const uint32_t centre = row[s + 5];
            if (centre == 0)
                continue;
            const uint32_t top = *std::max_element(row + s, row + s + 11);
            // If entry 8 leads the first eleven but entry 12 is larger, 8 fails because its window
            // reaches 13, and 12 is taken once the window is centred on it, unless a larger entry
            // follows within five places.
            if (centre == top)
                peak = s + 5;
        }
        if (peak < 0)
            peak = 58;
    }
    // The fallback index may be empty. An all-zero row therefore ends with peak 0 and count 0,
    // which callers read as no data.
    if (row[peak] == 0)
        peak = 0;
    if (count)
        *count = row[peak];
    return peak;
}

// Fits a parabola times T(x) to the row peaks, each weighted by its count. T is zero at x = 0 and
// x = 255, which pins the fitted curve to zero there whatever the coefficients are.
void nr_curve_fit(const uint32_t *hist, uint8_t *curve)
{
    float T[NR_CURVE_LENGTH];
    int32_t q[NR_CURVE_LENGTH];
    int64_t n[NR_CURVE_LENGTH];
    for (int x = 0; x < NR_CURVE_LENGTH; ++x) {
        T[x] = float(x * (255 - x)) / 256.0f;
        uint32_t c = 0;
        q[x] = nr_hist_peak(hist + x * NR_HIST_VARIANCES, &c);
        n[x] = c;
    }
    int64_t N = 0, A = 0, B = 0;
    // Rows below 16 are left out of these totals, though their peaks still take part in the fit.
    for (int x = 16; x < NR_CURVE_LENGTH; ++x) {
        N += n[x];
        A += q[x] * n[x];
        B += int64_t(double(n[x]) * double(T[x]));
    }
    std::memset(curve, 0, NR_CURVE_LENGTH);
    // Too little data leaves the curve all zero. Past this point N is positive and can be divided
    // by.
    if (N <= 260)
        return;

    // Weighted least squares of b(x) ~ T(x) (e + f x + g x^2).
    double M[3][3] = {}, R[3] = {};
    for (int x = 0; x < NR_CURVE_LENGTH; ++x) {
        int64_t b, count;
        if (n[x] > 0) {
            b = q[x];
            count = n[x];
        } else {
            b = int64_t(int32_t(T[x])) * (A / N + 1) / (B / N + 1);
            // A small weight, so these rows steer the fit little: 2 for N = 1024, and nothing at
            // all below 512.
            count = N / 512;
        }
        const double w = double(count) / 256.0, t = T[x];
        // Powers of x up to the fourth, because entry (i, k) of the normal equations sums x to the
        // power i + k.
        const double xp[5] = {1.0, double(x), double(x) * x, double(x) * x * x, double(x) * x * x * x};
        for (int i = 0; i < 3; ++i) {
            for (int k = 0; k < 3; ++k)
                M[i][k] += w * t * t * xp[i + k];
            R[i] += w * t * double(b) * xp[i];
        }
    }
    auto det3 = [](const double m[3][3]) {
        return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
               m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
               m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    };
    const double det = det3(M);
    double coef[3] = {0.0, 0.0, 0.0};
    // A near-singular system keeps the zero coefficients and so gives a zero curve; otherwise
    // Cramer's rule swaps R into one column at a time.
    if (!(det < 1e-8)) {
        for (int c = 0; c < 3; ++c) {
            double m[3][3];
            for (int i = 0; i < 3; ++i)
                for (int k = 0; k < 3; ++k)
                    m[i][k] = k == c ? R[i] : M[i][k];
            coef[c] = det3(m) / det;
        }
    }
    for (int x = 0; x < NR_CURVE_LENGTH; ++x) {
        const double v = (coef[0] + coef[1] * x + coef[2] * double(x) * x) * double(T[x]);
        // Bounded first, since converting a double outside the integer's range is undefined.
        const int64_t iv = v > 1e9 ? int64_t(1e9) : v < -1e9 ? int64_t(-1e9) : int64_t(v);
        curve[x] = uint8_t(std::clamp<int64_t>(iv, 0, 63));
    }
}

// Scales the reference by the factor k that best matches the row peaks in the weighted least
// squares sense. Curve is cleared before the reference is read for the result, so the two must not
// overlap.
void nr_curve_derive(const uint32_t *hist, const uint8_t *reference, uint8_t *curve)
{
    int64_t N = 0;
    double A = 0.0, B = 0.0;
    for (int x = 0; x < NR_CURVE_LENGTH; ++x) {
        uint32_t c = 0;
        const int64_t q = nr_hist_peak(hist + x * NR_HIST_VARIANCES, &c);
        const int64_t r = reference[x];
        N += c;
        A += double(q * r * int64_t(c));
        B += double(r * r * int64_t(c));
    }
    std::memset(curve, 0, NR_CURVE_LENGTH);
    // Without enough samples, or with a reference that is zero wherever there is data, the curve
    // stays zero. This also keeps B from being a zero divisor.
    if (A < 1e-6 || B < 1e-6 || N < 260)
        return;
    // Peaks of 15 against a reference of 10 give k = 1.5, and a reference entry of 5 becomes 7, as
    // the fraction is dropped. A factor above 5 is discarded and the reference used unscaled.
    double k = A / B;
    if (k > 5.0)
        k = 1.0;
    for (int x = 0; x < NR_CURVE_LENGTH; ++x)
        curve[x] = uint8_t(std::clamp<int64_t>(int64_t(reference[x] * k), 0, 255));
}

// Turns 0, 0, 3, 0 into 1, 1, 3, 0: zeros after the first non-zero entry stay, and an all-zero
// curve is left as it is.
void nr_curve_lift_leading(uint8_t *curve, int32_t length)
{
    int32_t first = 0;
    while (first < length && curve[first] == 0)
        ++first;
    if (first == length)
        return;
    std::fill(curve, curve + first, uint8_t(1));
}

int nr_profile_finish_curves(const nr_hist_set *hist, int64_t pixels, nr_profile *profile)
{
    if (!hist || !hasTables(profile))
        return NR_ERR_ARGUMENT;
    const int32_t L = hist->band_count[0], C = hist->band_count[1];
    if (L < 0 || L > NR_PROFILE_BANDS || C < 0 || C > NR_PROFILE_BANDS || hist->band_count[2] != C)
        return NR_ERR_ARGUMENT;
    for (int p = 0; p < NR_PROFILE_PLANES; ++p)
        for (int b = 0; b < hist->band_count[p]; ++b)
            if (!hist->counts[p][b])
                return NR_ERR_ARGUMENT;
    // This clears every curve, so the histogram set is checked in full beforehand; a rejected call
    // leaves the profile unchanged.
    nr_profile_set_bands(profile, L, C);
    const int32_t r0 = pixels <= 614399 ? 0 : pixels <= 2457599 ? 1 : 2;
    // Larger images take their reference from a higher band, 1920 x 1080 from band 1, but not
    // beyond the last luma band.
    const int32_t r = std::min(r0, std::max(L - 1, 0));
    const uint8_t *reference = L > 0 ? profile->planes[0].bands[r].curve : nullptr;
    for (int p = 0; p < NR_PROFILE_PLANES; ++p) {
        // Offsets the limit by the difference in band counts. With L = 4, C = 3 and r = 1, chroma
        // band 0 is fitted and bands 1 and 2 are derived from luma band 1.
        const int32_t lastFitted = p == 0 ? r : std::max(0, C - L + r);
        for (int j = 0; j < hist->band_count[p]; ++j) {
            uint8_t *curve = profile->planes[p].bands[j].curve;
            // Luma runs first and fits bands up to r, so the reference is complete, lifted zeros
            // included, before anything derives from it, and it is not derived from itself.
            // Without luma bands every curve is fitted.
            if (j <= lastFitted || !reference)
                nr_curve_fit(hist->counts[p][j], curve);
            else
                nr_curve_derive(hist->counts[p][j], reference, curve);
            nr_curve_lift_leading(curve, NR_CURVE_LENGTH);
        }
    }
    return NR_OK;
}

// The record is zeroed without freeing a block it held before, so an earlier set has to be
// released first.
int nr_hist_alloc(void *memory, nr_hist_set *hist, int32_t lumaBands, int32_t chromaBands, uint32_t layout)
{
    if (!hist || lumaBands < 0 || lumaBands > NR_PROFILE_BANDS || chromaBands < 0 ||
        chromaBands > NR_PROFILE_BANDS)
        return NR_ERR_ARGUMENT;
    std::memset(hist, 0, sizeof(*hist));
    const int32_t total = lumaBands + 2 * chromaBands;
    auto *block = static_cast<uint32_t *>(
        nr_alloc_zeroed(memory, size_t(std::max(total, 1)) * NR_HIST_COUNTERS * sizeof(uint32_t)));
    if (!block)
        return NR_ERR_MEMORY;
    hist->block = block;
    hist->layout = layout;
    uint32_t *next = block;
    for (int p = 0; p < NR_PROFILE_PLANES; ++p) {
        hist->band_count[p] = p == 0 ? lumaBands : chromaBands;
        for (int b = 0; b < hist->band_count[p]; ++b) {
            hist->counts[p][b] = next;
            // With 4 luma and 3 chroma bands the block holds 10 histograms, and the first chroma
            // plane starts at the fifth.
            next += NR_HIST_COUNTERS;
        }
    }
    return NR_OK;
}

void nr_hist_free(void *memory, nr_hist_set *hist)
{
    if (!hist)
        return;
    nr_free(memory, hist->block);
    std::memset(hist, 0, sizeof(*hist));
}

void nr_profile_floor(nr_profile *profile, int32_t floor)
{
    if (!hasTables(profile))
        return;
    // The floor is brought into byte range first, so a negative one changes nothing and one above
    // 255 sets every active entry to 255.
    const uint8_t f = uint8_t(std::clamp(floor, 0, 255));
    for (int p = 0; p < profile->plane_count && p < NR_PROFILE_PLANES; ++p) {
        nr_profile_plane &plane = profile->planes[p];
        for (int b = 0; b < plane.band_count && b < NR_PROFILE_BANDS; ++b) {
            nr_band &band = plane.bands[b];
            const int32_t n = 1 << std::clamp(band.log2_length, 0, NR_CURVE_LOG2);
            for (int32_t i = 0; i < n; ++i)
                band.curve[i] = std::max(band.curve[i], f);
        }
    }
}

void nr_hist_add_band(uint32_t *dst, const uint32_t *src)
{
    if (!dst || !src)
        return;
    for (int i = 0; i < NR_HIST_COUNTERS; ++i) {
        // The sum is taken in 64 bits and held at the maximum; wrapping round would turn the
        // fullest counter into a nearly empty one.
        const uint64_t sum = uint64_t(dst[i]) + src[i];
        dst[i] = sum > UINT32_MAX ? UINT32_MAX : uint32_t(sum);
    }
}

// An inner entry is marked when it differs from both neighbours, so spikes are caught and steps
// are not: with tolerance 8, the 20 in 5, 5, 20, 6, 6 is marked, but nothing in 5, 5, 20, 20. The
// ends have one neighbour to go by.
void nr_curve_mark_jumps(const uint8_t *curve, int32_t length, int32_t tolerance, uint8_t *marks)
{
    if (!curve || !marks || length <= 0)
        return;
    auto jumps = [&](int32_t i, int32_t j) { return std::abs(int32_t(curve[i]) - curve[j]) > tolerance; };
    for (int32_t i = 0; i < length; ++i) {
        bool marked;
        // A single entry has no neighbour, and the next case would read past the end.
        if (length == 1)
            marked = false;
        else if (i == 0)
            marked = jumps(0, 1);
        else if (i == length - 1)
            marked = jumps(i, i - 1);
        else
            marked = jumps(i, i - 1) && jumps(i, i + 1);
        marks[i] = marked ? 1 : 0;
    }
}

// Replaces each run of marked entries using the unmarked entries around it. Those are not changed
// themselves, so one run's result does not influence the next.
void nr_curve_fill_marked(uint8_t *curve, int32_t length, const uint8_t *marks)
{
    if (!curve || !marks || length <= 0)
        return;
    int32_t i = 0;
    while (i < length) {
        if (!marks[i]) {
            ++i;
            continue;
        }
        const int32_t start = i;
        while (i < length && marks[i])
            ++i;
        const int32_t before = start - 1, after = i; // unmarked neighbours, or outside
        // Every entry is marked, so there is nothing to fill from and the curve stays as it is.
        if (before < 0 && after >= length)
            return;
        for (int32_t k = start; k < i; ++k) {
            if (before < 0)
                curve[k] = curve[after];
            else if (after >= length)
                curve[k] = curve[before];
            else {
                const int32_t a = curve[before], b = curve[after], span = after - before;
                // Linear interpolation with rounding: between 10 at index 2 and 16 at index 5,
                // index 3 becomes (20 + 16 + 1) / 3 = 12 and index 4 becomes (10 + 32 + 1) / 3 =
                // 14.
                curve[k] = uint8_t((a * (after - k) + b * (k - before) + span / 2) / span);
            }
        }
    }
}

} // extern "C"
