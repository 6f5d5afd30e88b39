#pragma once

#include "iqdehazeparams.h"

#include <QtGlobal>

#include <opencv2/core.hpp>

// Highlight and shadow recovery (and the dark-channel haze removal) of the Adjust tool.
// The luminance masks come from the image given to setImage (the controller's source),
// built once at the first pass that needs them (about 10 bytes a pixel); every process
// call reads them at the same positions, so the image processed must have that size.
// No lock of its own: the controller serialises the calls.
class IQDehazeEngine
{
public:
    enum Status
    {
        Ok = 0,
        BadArgument = -2, // null or mismatched buffers, or masks of another size
        OutOfMemory = -201,
    };

    void setParams(const IQDehazeParams &params);

    // Keeps a header over the caller's pixels (packed BGR rows stride bytes apart) and
    // drops the masks of an earlier image; the caller keeps the pixels alive and unchanged
    // until the next setImage, since the masks are built from them when first needed. A
    // null buffer clears the image.
    void setImage(const uchar *bgr, int width, int height, int stride);

    // dst = src, haze removed when hazeRadius > 1, then highlights and shadows; src and
    // dst may be the same buffer. Returns a Status; highlights and shadows are skipped
    // with BadArgument when the image does not have the masks' size.
    int process(const uchar *src, int width, int height, int stride, uchar *dst, int dstWidth, int dstHeight,
                int dstStride);

    // Weights L^2 and (1 - L)^2 of the source's normalised luma L, their means, and the
    // masks of the pixels whose weight reaches the mean.
    void buildMasks();
    // Whether the masks of the present image are built.
    bool hasMasks() const { return m_masksBuilt; }
    // amount -100..100 in place on a CV_8UC3 image of the masks' size: the full change
    // where the mask is set, fading with the weight below its mean elsewhere. The masks
    // are built first when they are not yet.
    void applyHighlight(cv::Mat &dst, int amount);
    void applyShadow(cv::Mat &dst, int amount);

    // Patch radius of a haze amount: 25 - amount / 2, at least 1; 0 (no haze removal)
    // for amounts of 1 or less.
    static int patchRadius(int hazeRadius);

private:
    void ensureMasks();
    static void applyTone(cv::Mat &dst, int amount, const cv::Mat &mask, const cv::Mat &weight, double mean);

    cv::Mat m_source;
    cv::Mat m_highlightMask;
    cv::Mat m_highlightWeight;
    cv::Scalar m_highlightMean;
    cv::Mat m_shadowMask;
    cv::Mat m_shadowWeight;
    cv::Scalar m_shadowMean;
    int m_highlight = 0;
    int m_shadow = 0;
    int m_hazeRadius = 0;
    bool m_masksBuilt = false;
};

// Image utilities beside the engine.
// Histogram equalisation of the luma (YCrCb) of an 8-bit image of three or more
// channels (the result has three); empty for other images.
cv::Mat equalizeLuma(const cv::Mat &src);
// Histogram equalisation of each of the first three channels of an 8-bit image; empty
// for fewer channels.
cv::Mat equalizeChannels(const cv::Mat &src);
// Stretches each channel of an 8-bit three-channel image between the level below which
// low % of its pixels lie and the level above which high % lie; the six levels are
// printed (green, red, blue; low then high). Empty for other images.
cv::Mat autoLevels(const cv::Mat &src, double low, double high);
