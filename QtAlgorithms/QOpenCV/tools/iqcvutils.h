#pragma once

#include <opencv2/core.hpp>

// Image utility filters chained by the artistic effects.
//
// Unless a function says otherwise: src and dst are CV_8UC3 (B, G, R) of equal size; dst
// may be src itself; dst is created with src's size and type when it has another one, so a
// header over caller memory of the right size keeps its buffer. Amounts are in percent.
// Every function works only on its arguments and may run in several threads at once on
// different images.

// ---- tone and colour

// Towards white (amount > 0) or black (amount < 0); amounts beyond +-100 act as +-100.
void adjustBrightness(const cv::Mat &src, cv::Mat &dst, int amount);
// Contrast around 127; 100 makes every channel 0 or 255.
void adjustContrast(const cv::Mat &src, cv::Mat &dst, int amount);
// HSL saturation keeping the lightness; grey pixels stay as they are.
void adjustSaturation(const cv::Mat &src, cv::Mat &dst, int amount);
// Lifts (amount > 0) or deepens the bright areas, weighted by squared luma.
void adjustHighlight(const cv::Mat &src, cv::Mat &dst, int amount);
// Lifts (amount > 0) or deepens the dark areas, weighted by squared inverse luma.
void adjustShadow(const cv::Mat &src, cv::Mat &dst, int amount);

// a to the power b from the IEEE-754 exponent bits of a; a few per cent off, a > 0.
double fastPow(double a, double b);

// Adds amount / 100 of a 3 x 3 Laplacian (mode 1: eight neighbours, else four), whose
// 8-bit response is clipped at 0 and 255. Amount 0 gives the source.
void sharpen(const cv::Mat &src, cv::Mat &dst, int amount, int mode);
// Contrast-limited histogram equalisation of the Lab lightness.
void claheLab(const cv::Mat &src, cv::Mat &dst, double clipLimit, cv::Size tiles);
// One equalisation table built from the bytes of all three channels (rounded cdf).
void equalizeJoint(const cv::Mat &src, cv::Mat &dst);
// As equalizeJoint with the table truncated instead of rounded.
void equalizeJointInt(const cv::Mat &src, cv::Mat &dst);
// Integer luma (306 R + 601 G + 117 B) >> 10 in all three channels.
void toGrey(const cv::Mat &src, cv::Mat &dst);
// toGrey in place on a packed BGR buffer; returns 1.
int toGreyBuffer(uchar *data, int width, int height, int stride);
void sepia(const cv::Mat &src, cv::Mat &dst);
// Uniform noise of +-min(amount, 50) on every byte of dst (not src: src only gives the
// size), one fx_rand() per byte in memory order, so the calling thread's fx_srand seed
// fixes the pattern. Amounts of 0 or less leave dst unchanged.
void addNoise(const cv::Mat &src, cv::Mat &dst, int amount);
// Warmer (amount > 0: red and green up, blue down by amount / 2) or cooler.
void shiftTemperature(const cv::Mat &src, cv::Mat &dst, int amount);

// rint((x / 255)^gamma * constant * 255); dst must already have src's size.
void gammaScale(const cv::Mat &src, cv::Mat &dst, int constant, float gamma);
// Lifts pixels in dark surroundings and deepens those in bright ones.
void localExponentCorrection(const cv::Mat &src, cv::Mat &dst);
// Separable Gaussian blur with a black border; src CV_8UC1 or CV_8UC3, ksize / 2 taps
// on each side of the centre.
void separateGaussianFilter(const cv::Mat &src, cv::Mat &dst, int ksize, double sigma);
// Sharpens with the differences between three Gaussian scales (size, 2 size - 1,
// 4 size - 1), boosting light detail less than dark.
void multiScaleDetailBoost(const cv::Mat &src, cv::Mat &dst, int size);

// ---- stylised filters

// Red-channel S-curve, then a bright centre fading into a rim darkened to 0.3. Needs an
// image at least 3 pixels wide (the vignette's kernel is cols / 3 wide).
void lomo(const cv::Mat &src, cv::Mat &dst);
// Screen blend of the source with a blurred copy scaled by alpha and offset by beta.
void softLight(const cv::Mat &src, cv::Mat &dst, double alpha, double beta);
// Every value squared over 255. Asserts a non-empty source.
void darkLight(const cv::Mat &src, cv::Mat &dst);
// Each pixel taken from a random neighbour down and right by the same offset 0 to
// range - 1, edges replicated; the same pattern at every call. Range 0 copies; range must
// not be negative.
void frostedGlass(const cv::Mat &src, cv::Mat &dst, int range);
// frostedGlass from src's rect (clipped to the image) into dst's same rect; the rest of
// dst is not written.
void frostedGlassRect(const cv::Mat &src, cv::Mat &dst, cv::Rect rect, int range);
// Comic-strip black and white; raises cv::Exception unless src has three channels.
void comicStrip(const cv::Mat &src, cv::Mat &dst);
// Fills a rectangle of size with topLeft, whose corners are quarter circles of radius
// trunc(size.height * radiusRatio), kept within half the smaller side. The right and
// bottom edges lie at x + width and y + height. img may have any type fillConvexPoly takes.
void drawRoundedRect(cv::Mat &img, cv::Point topLeft, cv::Size size, cv::Scalar colour, int lineType,
                     int arcStep, float radiusRatio);

// Blocks of 2 s x 2 s pixels (s = (size - 1) / 2) take their centre pixel's colour, the
// grid starting at the top-left corner; pixels outside whole blocks are not written.
// size must be at least 3.
void pixelate(const cv::Mat &src, cv::Mat &dst, int size);
// result becomes black of rect's size holding the part of rect that lies inside src.
void pasteRect(const cv::Mat &src, cv::Mat &result, const cv::Rect &rect);
// Draws the 256-bin histogram of a CV_8UC1 src as black bars on canvas, which is filled
// white; the tallest bar reaches the top.
void drawHistogram(const cv::Mat &src, cv::Mat &canvas);
