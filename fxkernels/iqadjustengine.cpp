/*
 * Runs one settings record over a BGR image in place, under a mutex held for the whole run. The
 * record stored by setParams stays in force for later apply calls until it is replaced. apply
 * first prepares what the bands share, a 256-entry exposure table and the white-balance context,
 * then alternates between groups of per-pixel steps split into row bands and steps that take the
 * whole image. The static helpers touch no member, so several bands can run them at once. A failed
 * exposure table, white-balance context or blur copy drops its own step while the others still
 * run.
 */
#include "iqadjustengine.h"

#include "fx_color.h"
#include "fx_image.h"
#include "fx_radial.h"
#include "fx_rows.h"
#include "fx_rand.h"
#include "fx_tone.h"
#include "fx_whitebalance.h"

#include <QMutexLocker>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <new>

namespace {

constexpr int kReferenceTemperature = 5000;
constexpr int kReferenceTint = 10;
constexpr int kBlurStrength = 50;
// Rows of one band of the per-pixel steps.
constexpr int kBandRows = 32;

} // namespace

IQAdjustEngine::IQAdjustEngine(int width, int height) : m_width(width), m_height(height)
{
    fx_srand(unsigned(std::time(nullptr)));
}

IQAdjustEngine::~IQAdjustEngine()
{
    // Waits for a running apply before the contexts go. The locker is a local, so it unlocks
    // before m_mutex itself is destroyed.
    QMutexLocker lock(&m_mutex);
    m_scratch.reset();
    m_scratchSize = 0;
    fx_tone_destroy(m_tone);
    m_tone = nullptr;
    fx_wb_destroy(m_whiteBalance);
    m_whiteBalance = nullptr;
}

void IQAdjustEngine::setParams(const IQAdjustParams &params)
{
    // Blocks while an apply is running: that run finishes with one unchanged record, and the new
    // one counts from the next.
    QMutexLocker lock(&m_mutex);
    m_params = params;
}

// Takes no lock of its own: apply calls it with m_mutex held, and locking that non-recursive mutex
// again would deadlock.
void IQAdjustEngine::ensureToneContext()
{
    // On failure the pointer stays null and the next run tries again.
    if (!m_tone)
        fx_tone_create(&m_tone);
}

int IQAdjustEngine::prepareToneContext(uchar *bgr, int width, int height, int stride)
{
    QMutexLocker lock(&m_mutex);
    // Only the call that creates the context counts the image. If an earlier apply already made
    // one, this returns without looking at the pixels.
    if (m_tone || fx_tone_create(&m_tone) != FX_OK)
        return 0;
    if (bgr && width > 0 && height > 0) {
        const fx_image image{width, height, FX_MODE_BGR8, stride, bgr};
        fx_tone_set_image(m_tone, &image);
        fx_tone_analyse(m_tone);
    }
    return 0;
}

int IQAdjustEngine::apply(uchar *bgr, int width, int height, int stride)
{
    QMutexLocker lock(&m_mutex);
    if (!bgr || width <= 0 || height <= 0 || stride < 3 * width)
        return 1;
    const IQAdjustParams &p = m_params;
    const fx_image image{width, height, FX_MODE_BGR8, stride, bgr};

    // The per-pixel steps run in row bands, all steps of a group on one band before the
    // next band; sharpening, blur and vignetting work on the whole image between the
    // groups. Every step keeps its place in the order, so the bytes are those of one
    // step after the other over the whole image.
    uchar exposureTable[256];
    bool exposure = false;
    // Done once before the bands start, because it may create the context; the bands then only
    // read the table.
    if (p.exposure != 0) {
        ensureToneContext();
        exposure = makeExposureTable(p.exposure, exposureTable);
    }
    const bool whiteBalance = p.temperature != kReferenceTemperature || p.tint != kReferenceTint;
    if (whiteBalance && !m_whiteBalance)
        fx_wb_create(&m_whiteBalance);
    // Widened before multiplying, since row times stride can exceed an int on a large image.
    const auto band = [stride, bgr](int begin) { return bgr + ptrdiff_t(begin) * stride; };

    if (p.vibrance != 0 || p.contrast != 0 || p.saturation != 0 || exposure) {
        fx_parallel_rows(height, kBandRows, [&](int begin, int end) {
            uchar *rows = band(begin);
            const int count = end - begin;
            if (p.vibrance != 0)
                vibrance(rows, rows, width, count, stride, p.vibrance);
            if (p.contrast != 0 || p.saturation != 0)
                fx_contrast_saturation(rows, width, count, stride, p.contrast, p.saturation);
            if (exposure) {
                for (int y = 0; y < count; ++y) {
                    uchar *row = rows + ptrdiff_t(y) * stride;
                    for (int x = 0; x < 3 * width; ++x)
                        row[x] = exposureTable[row[x]];
                }
            }
        });
    }
    if (p.sharpness != 0) {
        ensureToneContext();
        fx_tone_sharpen(m_tone, p.sharpness, &image);
    }
    const bool balance = whiteBalance && m_whiteBalance;
    const bool filter = p.filterR != 255 || p.filterB != 255 || p.filterG != 255;
    if (p.gamma != 0 || balance || (p.mode >= 1 && p.mode <= 3) || filter) {
        const float exponent = gammaExponent(p.gamma);
        fx_parallel_rows(height, kBandRows, [&](int begin, int end) {
            uchar *rows = band(begin);
            const int count = end - begin;
            if (p.gamma != 0)
                gamma(rows, rows, width, count, stride, exponent);
            if (balance) {
                // Each band is handed over as an image of its own. That matches one whole-image
                // call because the custom mode takes temperature and tint from the record; the
                // automatic mode would estimate them anew from each band.
                const fx_image part{width, count, FX_MODE_BGR8, stride, rows};
                const fx_wb_params params{FX_WB_CUSTOM, p.temperature, p.tint};
                fx_white_balance(m_whiteBalance, &params, &part);
            }
            switch (p.mode) {
            case 1:
                fx_color_preset(rows, width, count, stride);
                break;
            case 2:
                fx_grayscale(rows, width, count, stride);
                break;
            case 3:
                sepia(rows, width, count, stride);
                break;
            default:
                break;
            }
            if (filter)
                fx_color_filter(rows, width, count, stride, uint8_t(p.filterR), uint8_t(p.filterG),
                                uint8_t(p.filterB), p.filterOpacity, p.filterFlag ? 1 : 0);
        });
    }
    if (p.blur > 0) {
        // The copy follows the image actually given, whatever size the engine was made for.
        const size_t bytes = size_t(height) * size_t(stride);
        if (m_scratchSize < bytes) {
            // At least the rows of the size the engine was made for (rounded up to 4 bytes).
            const size_t planned =
                size_t(std::max(m_height, 0)) * ((size_t(std::max(m_width, 0)) * 3 + 3) & ~size_t(3));
            // For m_width 101 a planned row is (303 + 3) & ~3 = 304 bytes. Taking the larger size
            // spares a second allocation when a small image comes before one of the planned size.
            const size_t size = std::max(bytes, planned);
            // The old buffer is freed even when the new allocation fails, so the size must drop to
            // 0 with it; the next blur then tries again.
            m_scratch.reset(new (std::nothrow) uchar[size]);
            m_scratchSize = m_scratch ? size : 0;
        }
        if (m_scratch) {
            // The copy is the blur's source and bgr its destination. Whole strides are copied, so
            // the image's buffer must span height x stride bytes, padding after the last row
            // included.
            fx_parallel_rows(height, kBandRows, [&](int begin, int end) {
                std::memcpy(m_scratch.get() + size_t(begin) * size_t(stride), band(begin),
                            size_t(end - begin) * size_t(stride));
            });
            fx_blur(m_scratch.get(), width, height, stride, bgr, blurLevels(p.blur), kBlurStrength);
        }
    }
    if (p.vignetting != 0)
        fx_vignette(bgr, width, height, stride, p.vignetting);
    return 1;
}

bool IQAdjustEngine::makeExposureTable(int amount, uchar table[256])
{
    // The tone context's exposure over every byte value: the table it applies to each
    // channel of a BGR image.
    if (!m_tone)
        return false;
    for (int i = 0; i < 256; ++i)
        table[i] = uchar(i);
    // The ramp's pixels are the table itself, so the in-place exposure leaves the new value of
    // byte i at entry i.
    const fx_image ramp{256, 1, FX_MODE_GRAY8, 256, table};
    return fx_exposure(m_tone, amount, &ramp) == FX_OK;
}

void IQAdjustEngine::vibrance(const uchar *src, uchar *dst, int width, int height, int stride, int value)
{
    if (!src || !dst || width <= 0 || height <= 0 || stride / width != 3)
        return;
    const int v = std::clamp(value, -100, 100);
    // Negative for a positive value, which pushes the lower channels down, away from the largest:
    // 25 gives -32, 100 gives -128.
    const int k = int(-v * 1.28);
    for (int y = 0; y < height; ++y) {
        const uchar *s = src + ptrdiff_t(y) * stride;
        uchar *d = dst + ptrdiff_t(y) * stride;
        for (int x = 0; x < width; ++x, s += 3, d += 3) {
            // All three channels are read before any is written, so src and dst may be the same
            // rows, as in apply.
            const int b = s[0];
            const int g = s[1];
            const int r = s[2];
            const int m = std::max({b, g, r});
            // With value 25, the pixel b 50, g 100, r 200 has luma 450 >> 2 = 112, so f = -32 x 88
            // = -2816. Blue moves by (150 x -2816) >> 14 = -26 to 24, green by -18 to 82, and red
            // stays. A grey pixel has f = 0 and does not change.
            const int f = k * (m - ((b + 2 * g + r) >> 2));
            // The largest channel itself moves by 0.
            auto move = [m, f](int c) { return uchar(std::clamp(c + (((m - c) * f) >> 14), 0, 255)); };
            d[0] = move(b);
            d[1] = move(g);
            d[2] = move(r);
        }
    }
}

void IQAdjustEngine::gamma(const uchar *src, uchar *dst, int width, int height, int stride, float exponent)
{
    uchar table[256];
    for (int i = 0; i < 256; ++i) {
        // Each byte stands for the middle of its 1/256 step, so exponent 1 maps every byte to
        // itself. Exponent 5 takes 128 to about 7.66, cut to 7.
        const float base = (float(i) + 0.5f) / 256.0f;
        const float power = float(std::pow(double(base), double(exponent)));
        // Exponents of 0 or less (gamma below about -22) would give entries past 255.
        table[i] = uchar(int(std::clamp(power * 256.0f - 0.5f, 0.0f, 255.0f)));
    }
    for (int y = 0; y < height; ++y) {
        const uchar *s = src + ptrdiff_t(y) * stride;
        uchar *d = dst + ptrdiff_t(y) * stride;
        for (int x = 0; x < 3 * width; ++x)
            d[x] = table[s[x]];
    }
}

void IQAdjustEngine::sepia(uchar *bgr, int width, int height, int stride)
{
    auto toByte = [](double v) {
        const float f = float(v);
        return f < 0.0f ? uchar(0) : f > 255.0f ? uchar(255) : uchar(int(f));
    };
    for (int y = 0; y < height; ++y) {
        uchar *p = bgr + ptrdiff_t(y) * stride;
        for (int x = 0; x < width; ++x, p += 3) {
            // Copied out first, since each output needs all three old values. White comes to about
            // 238.9, 306.8 and 344.5, stored as 238, 255 and 255.
            const double b = p[0];
            const double g = p[1];
            const double r = p[2];
            p[0] = toByte(0.272 * r + 0.534 * g + 0.131 * b);
            p[1] = toByte(0.349 * r + 0.686 * g + 0.168 * b);
            p[2] = toByte(0.393 * r + 0.769 * g + 0.189 * b);
        }
    }
}

float IQAdjustEngine::gammaExponent(int gamma)
{
    // Gamma 0 gives an exponent below 1, which would brighten the image, so apply has to skip the
    // step at 0. The exponent passes 1 between gamma 2 (0.998) and gamma 3 (1.039).
    const float q = float(gamma + 20) / 120.0f;
    return float(double(q) * 4.9 + double(0.1f));
}

int IQAdjustEngine::blurLevels(int blur)
{
    // The cast truncates: 14 gives 0.98 and so 0 levels, 15 gives 1 and 100 gives 7.
    return int(float(blur) * 0.07f);
}

float IQAdjustEngine::randomFactor()
{
    return float(fx_rand()) / 32767.0f * 0.5f + 0.5f;
}

float IQAdjustEngine::blend(float a, float b, float c)
{
    // a is the weight of b: 0.25, 100 and 200 give 25 + 150 = 175.
    return a * b + (1.0f - a) * c;
}
