/*
 * Checks integer colour means, variances and histograms over labelled or masked pixels, and the
 * removal of mask pixels whose colour lies too far from those statistics. The tests paint small
 * images whose results can be worked out by hand, then compare exact integers and negative return
 * codes. In pruning and clipping the mask has two roles: pixels at exactly 255 supply the
 * statistics, while every non-zero pixel is a candidate for being set to 0. Pixels under test
 * therefore carry other non-zero values. Both operations write into the mask, so a case that needs
 * the original mask must build a new one.
 */
#include "fra_colorstats.h"
#include "fra_math.h"
#include "fra_segfixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using fratest::Image;
using fratest::Input;

// Needs an image of three channels and a position inside it. The casts keep the low eight bits, so
// 256 would be stored as 0; callers keep their sums within 0..255.
void setPx(Image &img, int x, int y, int c0, int c1, int c2)
{
    uint8_t *p = img.px(x, y);
    p[0] = uint8_t(c0);
    p[1] = uint8_t(c1);
    p[2] = uint8_t(c2);
}

// Pass three values in each list: a shorter list leaves the remaining channels unchecked.
void expectStats(const fra_color_stats &s, std::initializer_list<int> means, std::initializer_list<int> vars)
{
    int k = 0;
    // The index advances inside the assertion, which evaluates it once; the failure message is
    // built afterwards, so k - 1 names the channel just compared.
    for (int m : means)
        EXPECT_EQ(s.mean[k++], m) << "mean " << k - 1;
    k = 0;
    for (int v : vars)
        EXPECT_EQ(s.var[k++], v) << "variance " << k - 1;
}

TEST(ColourStats, LabelStatisticsUseSixteenBitReciprocals)
{
    // Three interior pixels of 100: k = 21845 gives the mean 99, the variance 0.
    Image img(5, 3, 8, 3);
    Image labels(5, 3);
    img.fill(100);
    labels.fill(0);
    // The sum 300 * 21845 = 6,553,500 is just under 100 * 65,536, so dropping the low 16 bits
    // leaves 99. The deviations from 99 are 1, and 3 * 21845 = 65,535 likewise shifts down to 0.
    for (int x = 1; x <= 3; ++x)
        labels.at(x, 1) = 4;
    // The black pixel carries the label too; if it were counted, the mean would fall to about 75.
    setPx(img, 0, 1, 0, 0, 0); // border pixels never count
    labels.at(0, 1) = 4;
    labels.at(4, 0) = 4;
    fra_color_stats s{};
    ASSERT_EQ(fra_mask_color_stats(img.img, labels.img, 4, &s), 0);
    expectStats(s, {99, 99, 99}, {0, 0, 0});

    EXPECT_EQ(fra_mask_color_stats(img.img, labels.img, 5, &s), -4000) << "no pixel with that label";
    // With two rows there is no interior pixel at all, whatever the labels hold.
    Image two(5, 2, 8, 3), twoLabels(5, 2);
    EXPECT_EQ(fra_mask_color_stats(two.img, twoLabels.img, 0, &s), -4000) << "fewer than three rows";
    // A null image and a null result are both reported with the same code, distinct from the -4000
    // for an empty selection.
    EXPECT_EQ(fra_mask_color_stats(nullptr, labels.img, 4, &s), -4003);
    EXPECT_EQ(fra_mask_color_stats(img.img, labels.img, 4, nullptr), -4003);
}

TEST(ColourStats, LabelStatisticsAboveSixteenBitsDivideWhole)
{
    // 258 x 258 = 66,564 interior pixels: k = 65536 / n would be 0.
    Image img(260, 260, 8, 3);
    Image labels(260, 260);
    labels.fill(1);
    for (int y = 0; y < 260; ++y)
        for (int x = 0; x < 260; ++x) {
            // A checkerboard splits the even interior count into equal halves, so the mean is
            // exactly 100 and each squared deviation is 100. The two constant channels must give
            // variance 0.
            const int v = (x + y) % 2 ? 90 : 110;
            setPx(img, x, y, v, 50, 200);
        }
    fra_color_stats s{};
    ASSERT_EQ(fra_mask_color_stats(img.img, labels.img, 1, &s), 0);
    expectStats(s, {100, 50, 200}, {100, 0, 0});
}

TEST(ColourStats, WorkImageStatisticsUnderTheMask)
{
    // YUYV, width 5: pixel 1 at 255 counts its whole pair; the odd pixel 4 is not read.
    Input yuyv(FRA_FORMAT_YUYV, 5, 1);
    Image mask(5, 1);
    mask.fill(0);
    // Pixels 0 and 1 share their chroma, so both calls pass the same 30 and 40. Their luma gives
    // the mean (10 + 20) / 2 = 15 and the variance 25, although only pixel 1 is set in the mask.
    yuyv.setYuyv(0, 0, 10, 30, 40);
    yuyv.setYuyv(1, 0, 20, 30, 40);
    yuyv.setYuyv(2, 0, 200, 200, 200);
    yuyv.setYuyv(3, 0, 200, 200, 200);
    // Byte 8 is the luma of pixel 4, two bytes per pixel. It is selected in the mask below, so
    // reading it would disturb the mean of 15.
    yuyv.row(0)[8] = 250;
    mask.at(1, 0) = 255;
    mask.at(4, 0) = 255;
    fra_color_stats s{};
    ASSERT_EQ(fra_mask_color_stats_any(&yuyv.rec, mask.img, &s), 0);
    expectStats(s, {15, 30, 40}, {25, 0, 0});

    Image empty(5, 1);
    // Only 255 selects a pixel here, so 128 selects none. This call then succeeds with zeroed
    // statistics, where the label version returns -4000.
    empty.fill(128);
    ASSERT_EQ(fra_mask_color_stats_yuyv(&yuyv.rec, empty.img, &s), 0);
    expectStats(s, {0, 0, 0}, {0, 0, 0});

    // 3-byte pixels, every row and column included.
    for (int format : {FRA_FORMAT_BGR24, FRA_FORMAT_YCBCR24}) {
        Input img(format, 2, 2);
        Image m(2, 2);
        m.fill(255);
        // One below the selecting value, so the fourth pixel stays out and the divisor is 3.
        m.at(1, 1) = 254;
        // Channel 0 holds 0, 6, 3: mean 3, variance (9 + 9 + 0) / 3 = 6. Channel 1 gives 33 / 3 =
        // 11 and (1 + 1 + 4) / 3 = 2, channel 2 gives 66 / 3 = 22 and (4 + 4 + 16) / 3 = 8.
        const int values[3][3] = {{0, 10, 20}, {6, 10, 20}, {3, 13, 26}};
        for (int k = 0; k < 3; ++k) {
            uint8_t *p = img.px3(k % 2, k / 2);
            for (int c = 0; c < 3; ++c)
                p[c] = uint8_t(values[k][c]);
        }
        ASSERT_EQ(fra_mask_color_stats_any(&img.rec, m.img, &s), 0);
        expectStats(s, {3, 11, 22}, {6, 2, 8});
    }

    Input planar(FRA_FORMAT_I420, 4, 2);
    // For a planar format the dispatcher returns 0 without writing the result, so the preset
    // sevens must survive; a caller cannot tell this from success by the return value. The
    // format-specific functions refuse a wrong format with -4002.
    fra_color_stats untouched{{7, 7, 7}, {7, 7, 7}};
    EXPECT_EQ(fra_mask_color_stats_any(&planar.rec, mask.img, &untouched), 0);
    expectStats(untouched, {7, 7, 7}, {7, 7, 7});
    EXPECT_EQ(fra_mask_color_stats_yuyv(&planar.rec, mask.img, &s), -4002);
    EXPECT_EQ(fra_mask_color_stats_3byte(&yuyv.rec, mask.img, &s), -4002);
    EXPECT_EQ(fra_mask_color_stats_any(&yuyv.rec, nullptr, &s), -4003);
}

// 6 x 4: the 8 interior pixels at 255 have means 100 and, with deviations of
// +-10 on every channel, variances 100. Test pixels sit on the border row with a
// mask value that is neither 0 nor 255, so they do not move the statistics.
struct PruneFixture
{
    Image img{6, 4, 8, 3};
    Image mask{6, 4};

    PruneFixture(int dev0, int dev1, int dev2)
    {
        mask.fill(0);
        img.fill(100);
        for (int y = 1; y <= 2; ++y)
            for (int x = 1; x <= 4; ++x) {
                const int d = (x + y) % 2 ? 10 : -10;
                setPx(img, x, y, 100 + d, 100 + d, 100 + d);
                mask.at(x, y) = 255;
            }
        setPx(img, 0, 0, 100, 120, 100); // s = 995 * 400 = 398,000
        setPx(img, 1, 0, 100, 100, 100); // at the means: L = 1
        setPx(img, 2, 0, 120, 100, 100); // component 0 counts a tenth: s = 39,600
        // The deviations given to the constructor affect only this pixel, which lies on the bottom
        // border and has mask value 1, so each test can place one extra colour without moving the
        // means.
        setPx(img, 3, 3, 100 + dev0, 100 + dev1, 100 + dev2);
        for (int x = 0; x < 3; ++x)
            mask.at(x, 0) = 100;
        mask.at(3, 3) = 1;
    }
};

TEST(ColourPruning, LikelihoodThresholdsByType)
{
    // w0 = 99, w1 = w2 = 995; the first test pixel has L = e^-3.98 ~ 0.0187.
    EXPECT_NEAR(fra_exp(-3.98f), 0.0187f, 0.0001f);
    // The far pixel, at about 0.0187, separates the types: 3 and 4 remove it, the others keep it.
    // The interior pixels, with s = 100 * (99 + 995 + 995) = 208,900 and a likelihood near 0.124,
    // survive under every type listed.
    struct Case
    {
        int type;
        bool farKept;
    };
    for (const Case c : {Case{1, true}, Case{2, true}, Case{3, false}, Case{4, false}, Case{5, true},
                         Case{0, true}}) {
        SCOPED_TRACE(c.type);
        // A new fixture per type is needed because the previous run may have cleared mask pixels.
        PruneFixture f(0, 0, 0);
        ASSERT_EQ(fra_mask_color_prune(f.img.img, f.mask.img, c.type), 0);
        EXPECT_EQ(f.mask.at(0, 0), c.farKept ? 100 : 0);
        EXPECT_EQ(f.mask.at(1, 0), 100);
        EXPECT_EQ(f.mask.at(2, 0), 100);
        EXPECT_EQ(f.mask.at(2, 1), 255) << "the statistics' own pixels: L = e^-2.09";
        EXPECT_EQ(f.mask.at(0, 1), 0) << "zero pixels stay zero";
    }

    // A deviation of 255 on every channel with tiny variances passes 32 bits in s.
    PruneFixture flat(0, 0, 0);
    for (int y = 1; y <= 2; ++y)
        for (int x = 1; x <= 4; ++x)
            setPx(flat.img, x, y, 0, 0, 0);
    // With variance 0 the weight of channels 1 and 2 is 200,000, so each adds 65,025 * 200,000 =
    // 13,005,000,000 to s, more than 2^32. A wrapped sum could look small and keep the pixel.
    setPx(flat.img, 3, 3, 255, 255, 255);
    ASSERT_EQ(fra_mask_color_prune(flat.img.img, flat.mask.img, 1), 0);
    EXPECT_EQ(flat.mask.at(3, 3), 0);
    EXPECT_EQ(flat.mask.at(1, 1), 255);

    // A constant third channel: variance 0, w2 = 2 / 1 * 100,000, so a deviation of 2
    // there alone gives s = 800,000 and L = e^-8 ~ 0.0003, below the lowest threshold.
    PruneFixture constant(0, 0, 2);
    for (int y = 1; y <= 2; ++y)
        for (int x = 1; x <= 4; ++x) {
            const int d = (x + y) % 2 ? 10 : -10;
            setPx(constant.img, x, y, 100 + d, 100 + d, 100);
        }
    ASSERT_EQ(fra_mask_color_prune(constant.img.img, constant.mask.img, 1), 0);
    EXPECT_EQ(constant.mask.at(3, 3), 0);
    EXPECT_EQ(constant.mask.at(1, 0), 100);

    Image img(6, 4, 8, 3), none(6, 4);
    // Non-zero candidates without a single 255 leave nothing to compute statistics from; the call
    // fails and the mask must keep its sevens.
    none.fill(7);
    EXPECT_EQ(fra_mask_color_prune(img.img, none.img, 1), -4000) << "no 255 pixel";
    EXPECT_EQ(none.at(3, 2), 7);
    EXPECT_EQ(fra_mask_color_prune(nullptr, none.img, 1), -4003);
}

TEST(ColourPruning, ClipByVarianceFactors)
{
    // Channel 1 deviations 10, -10, 10, -10 and four 0: V1 = 50; channels 0 and 2
    // +-20: variances 400.
    Image img(6, 4, 8, 3), mask(6, 4);
    mask.fill(0);
    img.fill(100);
    int k = 0;
    for (int y = 1; y <= 2; ++y)
        for (int x = 1; x <= 4; ++x, ++k) {
            // The squared deviations of channel 1 sum to 4 * 100 over 8 pixels, hence 50. Positive
            // and negative deviations cancel, so the mean stays exactly 100.
            const int d1 = k < 4 ? (k % 2 ? 10 : -10) : 0;
            const int d = k % 2 ? 20 : -20;
            setPx(img, x, y, 100 + d, 100 + d1, 100 - d);
            mask.at(x, y) = 255;
        }
    fra_color_stats s{};
    ASSERT_EQ(fra_mask_color_stats(img.img, mask.img, 255, &s), 0);
    expectStats(s, {100, 100, 100}, {400, 50, 400});

    // A deviation equal to the limit is removed, so a pixel stays only while its square is
    // strictly below factor times variance. For channel 0 the limit is 6 * 400 = 2,400, which
    // falls between 48 squared and 49 squared.
    setPx(img, 0, 0, 100, 110, 100); // (c1 - M1)^2 = 100 = 2 V1
    setPx(img, 1, 0, 100, 91, 100);  // 81
    setPx(img, 2, 0, 148, 100, 100); // 48^2 = 2,304 < 6 V0
    setPx(img, 3, 0, 149, 100, 100); // 2,401
    for (int x = 0; x < 4; ++x)
        mask.at(x, 0) = 60;
    ASSERT_EQ(fra_mask_color_clip(img.img, mask.img, 2), 0);
    EXPECT_EQ(mask.at(0, 0), 0);
    EXPECT_EQ(mask.at(1, 0), 60);
    EXPECT_EQ(mask.at(2, 0), 60);
    EXPECT_EQ(mask.at(3, 0), 0);

    // Type 7 has factors 0: every non-zero pixel goes.
    Image all(6, 4);
    all.fill(0);
    for (int y = 1; y <= 2; ++y)
        for (int x = 1; x <= 4; ++x)
            all.at(x, y) = 255;
    all.at(0, 0) = 3;
    ASSERT_EQ(fra_mask_color_clip(img.img, all.img, 7), 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(all.at(x, y), 0) << x << "," << y;

    Image one(6, 4, 8, 1);
    EXPECT_EQ(fra_mask_color_clip(one.img, mask.img, 2), -4002) << "three channels required";
    Image empty(6, 4);
    empty.fill(0);
    EXPECT_EQ(fra_mask_color_clip(img.img, empty.img, 2), -4000);
}

TEST(ColourStats, LabelColourHistograms)
{
    Input bgr(FRA_FORMAT_BGR24, 3, 2);
    Image labels(3, 2);
    labels.fill(0);
    uint8_t *p = bgr.px3(2, 1);
    p[0] = 255;
    p[1] = 0;
    p[2] = 128;
    labels.at(2, 1) = 9;
    labels.at(1, 0) = 9;
    // The pair starts with the bin count per channel, zero totals and null tables. The call
    // allocates both tables and the caller releases them with free.
    fra_hist_pair pair{16, 0, 0, nullptr, nullptr};
    ASSERT_EQ(fra_label_color_histograms(nullptr, &bgr.rec, labels.img, 9, 0, &pair), 0);
    // With 16 bins each value is divided by 16: 255, 0, 128 fall into bins 15, 0, 8, and 15 * 256
    // + 0 * 16 + 8 = 3848. The other foreground pixel is black and lands in cell 0.
    EXPECT_EQ(pair.fg[3848], 1);
    EXPECT_EQ(pair.fg[0], 1);
    EXPECT_EQ(pair.bg[0], 4);
    EXPECT_EQ(pair.fg_total, 2);
    EXPECT_EQ(pair.bg_total, 4);
    free(pair.fg);
    free(pair.bg);

    // A YUYV pair whose first pixel is fg and second bg: one count each, with the
    // pixel's own Y.
    Input yuyv(FRA_FORMAT_YUYV, 3, 1);
    Image yl(3, 1);
    yuyv.setYuyv(0, 0, 0, 8, 16);
    yuyv.setYuyv(1, 0, 255, 8, 16);
    yl.at(0, 0) = 1;
    yl.at(1, 0) = 2;
    yl.at(2, 0) = 1; // the odd last pixel is not counted
    fra_hist_pair yp{32, 0, 0, nullptr, nullptr};
    ASSERT_EQ(fra_label_color_histograms(nullptr, &yuyv.rec, yl.img, 1, 2, &yp), 0);
    EXPECT_EQ(yp.fg_total, 1);
    EXPECT_EQ(yp.bg_total, 1);
    // With 32 bins a bin is 8 values wide, so chroma 8 and 16 fall into bins 1 and 2, while luma 0
    // and 255 fall into bins 0 and 31.
    EXPECT_EQ(yp.fg[0 * 1024 + 1 * 32 + 2], 1);
    EXPECT_EQ(yp.bg[31 * 1024 + 1 * 32 + 2], 1);
    free(yp.fg);
    free(yp.bg);
    // Every pair of a row counts: two pairs, four foreground pixels.
    Input wide(FRA_FORMAT_YUYV, 4, 1);
    Image wl(4, 1);
    wl.fill(1);
    fra_hist_pair wp{32, 0, 0, nullptr, nullptr};
    ASSERT_EQ(fra_label_color_histograms(nullptr, &wide.rec, wl.img, 1, 2, &wp), 0);
    EXPECT_EQ(wp.fg_total, 4);
    EXPECT_EQ(wp.bg_total, 0);
    free(wp.fg);
    free(wp.bg);

    Input planar(FRA_FORMAT_NV12, 4, 2);
    // The totals of 5 and the null tables show that a refused format changes nothing, so there is
    // nothing to free afterwards.
    fra_hist_pair untouched{16, 5, 5, nullptr, nullptr};
    EXPECT_EQ(fra_label_color_histograms(nullptr, &planar.rec, labels.img, 1, 0, &untouched), -4004);
    EXPECT_EQ(untouched.fg, nullptr);
    EXPECT_EQ(untouched.fg_total, 5);
    EXPECT_EQ(fra_label_color_histograms(nullptr, &bgr.rec, nullptr, 1, 0, &untouched), -4003);
    EXPECT_EQ(fra_label_histograms_yuyv(&bgr.rec, labels.img, 1, 0, &untouched), -4002);
}

TEST(ColourStats, WholeImageRectangleAndPlainHistogram)
{
    Image img(4, 2, 8, 3), labels(4, 2);
    labels.fill(0);
    for (int x = 0; x < 4; ++x) {
        setPx(img, x, 0, 10 * x, 0, 255);
        setPx(img, x, 1, 10 * x, 100, 255);
    }
    labels.at(1, 1) = 3;
    labels.at(3, 1) = 3;
    labels.at(3, 0) = 3;
    fra_color_stats s{};
    // No label or border rule applies here: all eight pixels count. Channel 0 holds 0, 10, 20, 30
    // twice, giving the mean 15 and the variance (225 + 25 + 25 + 225) / 4 = 125.
    ASSERT_EQ(fra_image_color_stats(img.img, &s), 0);
    expectStats(s, {15, 50, 255}, {125, 2500, 0});

    // The right and bottom edges are exclusive. Of the two pixels inside, only (1, 1) carries
    // label 3, so the result is that pixel's colour with variance 0.
    const fra_rect r{1, 1, 3, 2}; // only (1, 1) and (2, 1); (3, 1) lies outside
    ASSERT_EQ(fra_rect_color_stats(img.img, labels.img, 3, &r, &s), 0);
    expectStats(s, {10, 100, 255}, {0, 0, 0});
    const fra_rect none{0, 0, 1, 1};
    EXPECT_EQ(fra_rect_color_stats(img.img, labels.img, 3, &none, &s), -4000);

    // Four bins per channel need 4 * 4 * 4 = 64 cells, supplied and zeroed by the caller. The
    // return value is the number of pixels counted, and a bin count of 0 is refused.
    int32_t cells[64] = {};
    EXPECT_EQ(fra_color_histogram(img.img, labels.img, 3, 4, cells), 3);
    EXPECT_EQ(cells[(0 * 4 + 0) * 4 + 3], 1); // (30, 0, 255), cells of 64
    EXPECT_EQ(cells[(0 * 4 + 1) * 4 + 3], 2); // (10 and 30, 100, 255)
    EXPECT_EQ(fra_color_histogram(img.img, labels.img, 3, 0, cells), -4002);
}

} // namespace
