#pragma once

#include <opencv2/core.hpp>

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
// Contrast up, darker, brighter highlights, sharper, more saturated and cooler.
void coolContrast(const cv::Mat &src, cv::Mat &dst);
