#pragma once

#include "iqadjustparams.h"

#include <QMutex>
#include <QtGlobal>

#include <cstddef>
#include <memory>

struct fx_tone_context;
struct fx_wb_context;

// Applies an IQAdjustParams record to a packed 8-bit BGR image in place: vibrance,
// contrast and saturation, exposure, sharpening, gamma, white balance, the mode (preset,
// greyscale or sepia), the colour filter, blur and vignetting, in that order, each only
// when its parameter differs from the default. The kernels' tables are built at first
// use and kept; nothing depends on the image, so equal runs give equal results.
// setParams, apply and destruction are serialised by a (non-recursive) mutex. White
// balance runs of two engines may overlap: the kernel keeps no process-wide state.
class IQAdjustEngine
{
public:
    // The size of the images the controller will pass; seeds fx_rand with the time.
    IQAdjustEngine(int width, int height);
    ~IQAdjustEngine();

    IQAdjustEngine(const IQAdjustEngine &) = delete;
    IQAdjustEngine &operator=(const IQAdjustEngine &) = delete;

    void setParams(const IQAdjustParams &params);

    // Runs the steps on rows of width pixels stride bytes apart; the blur's scratch copy
    // grows with the image. Returns 1 whatever the kernels report.
    int apply(uchar *bgr, int width, int height, int stride);

    // Creates the tone context ahead of time and counts the image for its automatic
    // brightness, when there is no context yet. Returns 0.
    int prepareToneContext(uchar *bgr, int width, int height, int stride);

    // More (value > 0, up to 100) or less colourful: the channels below each pixel's
    // largest move away from or towards it, in proportion to how far the largest lies
    // above the luma. Does nothing unless stride / width is 3 (packed BGR).
    static void vibrance(const uchar *src, uchar *dst, int width, int height, int stride, int value);
    // Every byte through (x / 256)^exponent (a 256-entry table, saturating at 0 and 255).
    static void gamma(const uchar *src, uchar *dst, int width, int height, int stride, float exponent);
    static void sepia(uchar *bgr, int width, int height, int stride);

    // ((gamma + 20) / 120) x 4.9 + 0.1: 0.91667 at 0, 5.0 at 100, 0.1 at -20.
    static float gammaExponent(int gamma);
    // Pyramid levels of a blur value: (int)(blur x 0.07).
    static int blurLevels(int blur);
    // fx_rand() / 32767 x 0.5 + 0.5, in 0.5..1.
    static float randomFactor();
    // a x b + (1 - a) x c.
    static float blend(float a, float b, float c);

private:
    void ensureToneContext();
    // The tone context's exposure of each byte value; false without a context.
    bool makeExposureTable(int amount, uchar table[256]);

    fx_tone_context *m_tone = nullptr;
    fx_wb_context *m_whiteBalance = nullptr;
    int m_width = 0;
    int m_height = 0;
    std::unique_ptr<uchar[]> m_scratch;
    size_t m_scratchSize = 0;
    IQAdjustParams m_params;
    QMutex m_mutex;
};
