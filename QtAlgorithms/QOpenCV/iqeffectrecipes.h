#pragma once

#include <opencv2/core.hpp>

#include <cstdint>

// The effects that chain several filters. src and dst are CV_8UC3 of equal size; dst may
// be src. Every step after the first works on dst in place.

// Saturation, brightness, contrast, sharpening, shadows and highlights (effect 4).
void vivid(const cv::Mat &src, cv::Mat &dst);
// Lab CLAHE, joint equalisation, saturation and colour denoising (effect 5); slow.
void superNature(const cv::Mat &src, cv::Mat &dst);
// Darker, duller highlights, noise from fx_rand() and sepia (effect 7).
void oldPhoto(const cv::Mat &src, cv::Mat &dst);
// Oil painting over a (2 size + 1) neighbourhood in Lab (effect 8); size >= 1.
void oilPaint(const cv::Mat &src, cv::Mat &dst, int size);
// Dodge-and-burn sketch of the grey image, returned as BGR (effect 9).
void pencilSketch(const cv::Mat &src, cv::Mat &dst);
// Detail-boosted grey (effect 10); slow.
void detailGrey(const cv::Mat &src, cv::Mat &dst);
// Strong detail-enhanced black and white (effect 12); slow.
void superBlackWhite(const cv::Mat &src, cv::Mat &dst);
// Blue shifted right and red shifted left by 25, 55 or 100 pixels after the width (effect 13).
void colorSuperimpose(const cv::Mat &src, cv::Mat &dst);
// The detail enhancement of effect 12: cv::detailEnhance with sigma_s 100 and sigma_r
// 0.1 from a CV_8UC3 src into dst (which may be src). The whole-picture filter needs
// about 90 bytes a pixel (2.1 GiB at 24 MP); larger pictures are filtered in row bands
// (detailBands) with kDetailOverlap rows of their neighbours above and below, and the
// bands' own rows pasted together: within one level of the whole-picture filter.
void enhanceDetail(const cv::Mat &src, cv::Mat &dst);
// The same in `bands` row bands of equal height (1: the whole picture at once), each
// filtered with `overlap` more rows on either side where the picture has them.
void enhanceDetailInBands(const cv::Mat &src, cv::Mat &dst, int bands, int overlap);
// How many bands enhanceDetail uses for a picture of that size: 1 up to
// kDetailBandPixels, then one per kDetailBandPixels, at most kDetailMaxBands and never
// fewer than kDetailMinBandRows rows in a band.
int detailBands(int width, int height);

inline constexpr float kDetailSigmaS = 100.0f;
inline constexpr float kDetailSigmaR = 0.1f;
// A bright line on flat grey changes the filtered rows up to about 240 rows away; what
// lies further changes the result by less than a level.
inline constexpr int kDetailOverlap = 256;
inline constexpr int64_t kDetailBandPixels = 3000000;
inline constexpr int kDetailMaxBands = 8;
inline constexpr int kDetailMinBandRows = 256;

// Contrast up, darker, brighter highlights, sharper, more saturated and cooler.
void coolContrast(const cv::Mat &src, cv::Mat &dst);
