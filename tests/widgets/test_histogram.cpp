#include "qhistogramwidget.h"
#include "widgettest.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

using namespace widgettest;

namespace {

const QColor ground("#222222");
const QColor bar(244, 244, 244);

QImage filledImage(int w, int h, QRgb value, QImage::Format format = QImage::Format_ARGB32)
{
    QImage image(w, h, format);
    image.fill(value);
    return image;
}

// Grey level g appears 2 (g + 1) times, so bin g is (g + 1) / 256 after normalising.
QImage staircase()
{
    QImage image(256, 257, QImage::Format_ARGB32);
    int x = 0;
    int y = 0;
    for (int g = 0; g < 256; ++g) {
        for (int n = 0; n < 2 * (g + 1); ++n) {
            image.setPixel(x, y, qRgb(g, g, g));
            if (++x == 256) {
                x = 0;
                ++y;
            }
        }
    }
    return image;
}

TEST(Histogram, BinsOfFixtureImages)
{
    struct Case
    {
        const char *name;
        std::function<QImage()> make;
        std::map<int, double> bins; // every other bin is 0
    };
    const Case cases[] = {
        {"opaque white", [] { return filledImage(10, 10, qRgb(255, 255, 255)); }, {{255, 1.0}}},
        {"black and grey halves",
         [] {
             QImage image = filledImage(256, 4, qRgb(0, 0, 0));
             QPainter(&image).fillRect(128, 0, 128, 4, QColor(128, 128, 128));
             return image;
         },
         {{0, 1.0}, {128, 1.0}}},
        {"all alpha below 128", [] { return filledImage(8, 8, qRgba(200, 200, 200, 127)); }, {}},
        {"alpha 128 counts, 127 does not",
         [] {
             QImage image = filledImage(4, 1, qRgba(200, 200, 200, 127));
             image.setPixel(0, 0, qRgba(10, 10, 10, 128));
             return image;
         },
         {{10, 1.0}}},
        {"no alpha channel",
         [] { return filledImage(5, 3, qRgb(77, 77, 77), QImage::Format_RGB32); },
         {{77, 1.0}}},
        {"channel weights 11:16:5",
         [] {
             // One red, two green and four blue pixels.
             QImage image = filledImage(7, 1, qRgb(0, 0, 255));
             image.setPixel(0, 0, qRgb(255, 0, 0));
             image.setPixel(1, 0, qRgb(0, 255, 0));
             image.setPixel(2, 0, qRgb(0, 255, 0));
             return image;
         },
         {{(11 * 255) >> 5, 0.25}, {(16 * 255) >> 5, 0.5}, {(5 * 255) >> 5, 1.0}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QList<double> bins = QHistogramWidget::computeHistogram(c.make());
        ASSERT_EQ(bins.size(), 256);
        for (int i = 0; i < 256; ++i) {
            const auto it = c.bins.find(i);
            EXPECT_DOUBLE_EQ(bins[i], it == c.bins.end() ? 0.0 : it->second) << "bin " << i;
        }
    }
}

TEST(Histogram, RowsAreWalkedByBytesPerLine)
{
    // Three black pixels a row, then a white padding pixel that is not part of the image.
    std::vector<QRgb> buffer(4 * 5, qRgb(255, 255, 255));
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 3; ++x)
            buffer[y * 4 + x] = qRgb(0, 0, 0);
    const QImage image(reinterpret_cast<const uchar *>(buffer.data()), 3, 5, 16, QImage::Format_ARGB32);
    const QList<double> bins = QHistogramWidget::computeHistogram(image);
    EXPECT_DOUBLE_EQ(bins[0], 1.0);
    EXPECT_DOUBLE_EQ(bins[255], 0.0);
}

TEST(Histogram, SetImageCountsACopy256PixelsWide)
{
    // One black column in a hundred: nearest-pixel scaling to 256 columns changes the share.
    QImage image = filledImage(100, 50, qRgb(255, 255, 255));
    QPainter(&image).fillRect(0, 0, 1, 50, Qt::black);
    const QImage reference = image.scaledToWidth(256, Qt::FastTransformation);
    ASSERT_EQ(reference.size(), QSize(256, 128));

    QHistogramWidget widget;
    widget.setImage(image);
    EXPECT_EQ(widget.bins(), QHistogramWidget::computeHistogram(reference));
    EXPECT_NE(widget.bins(), QHistogramWidget::computeHistogram(image));

    widget.setImage(QImage());
    EXPECT_TRUE(widget.bins().isEmpty());
}

class HistogramPaint : public ::testing::Test
{
protected:
    // The light rows of each column, counted from the bottom (all light rows are at the bottom).
    std::vector<int> barHeights(int width, int height, const QImage &image)
    {
        widget.resize(width, height);
        widget.setImage(image);
        const QImage shot = render(&widget);
        std::vector<int> heights(width, 0);
        for (int x = 0; x < width; ++x) {
            for (int y = 0; y < height; ++y) {
                const QRgb p = shot.pixel(x, y);
                if (near(p, bar, 0))
                    ++heights[x];
                else
                    EXPECT_TRUE(near(p, ground, 0)) << "pixel " << x << "," << y;
            }
            if (heights[x] > 0) {
                EXPECT_TRUE(near(shot.pixel(x, height - 1), bar, 0)) << "bar of column " << x << " floats";
            }
        }
        return heights;
    }
    QHistogramWidget widget;
};

TEST_F(HistogramPaint, EmptyAndTransparentImagesShowThePlainGround)
{
    for (const QImage &image : {QImage(), filledImage(8, 8, qRgba(255, 255, 255, 100))}) {
        const std::vector<int> heights = barHeights(220, 100, image);
        EXPECT_EQ(std::count(heights.begin(), heights.end(), 0), 220);
    }
}

TEST_F(HistogramPaint, WhiteImageLightsOnlyTheRightmostColumn)
{
    const std::vector<int> heights = barHeights(220, 100, filledImage(30, 30, qRgb(255, 255, 255)));
    EXPECT_EQ(heights[219], 100);
    EXPECT_EQ(std::count(heights.begin(), heights.end(), 0), 219);
}

// Two grey levels side by side, 256 × 4: `left` columns of grey a, the rest grey b.
QImage twoGreys(int a, int b, int left = 128)
{
    QImage image = filledImage(256, 4, qRgb(a, a, a));
    QPainter(&image).fillRect(left, 0, 256 - left, 4, QColor(b, b, b));
    return image;
}

// Below 256 columns some bins share a column with the next one (at 220 columns bins 0, 128
// and 200 fall in columns 0, 110 and 171, with bins 1, 129 and 201); the column shows the
// larger, so no level the photo is full of disappears. At 256 columns and more each bin
// has columns of its own.
TEST_F(HistogramPaint, EachColumnShowsTheLargestBinFallingInIt)
{
    const struct
    {
        const char *name;
        int width;
        QImage image;
        std::map<int, int> heights; // every other column is empty
    } cases[] = {
        {"grey 128 and 200 at 220", 220, twoGreys(128, 200), {{110, 50}, {171, 50}}},
        {"black and grey 128 at 220", 220, twoGreys(0, 128), {{0, 50}, {110, 50}}},
        // Bin 129 a third of bin 128 in the column they share, and the other way round.
        {"128 over 129 at 220", 220, twoGreys(128, 129, 192), {{110, 50}}},
        {"129 over 128 at 220", 220, twoGreys(128, 129, 64), {{110, 50}}},
        {"grey 129 and 201 at 220", 220, twoGreys(129, 201), {{110, 50}, {172, 50}}},
        {"grey 128 and 200 at 256", 256, twoGreys(128, 200), {{128, 50}, {200, 50}}},
        {"black and grey 128 at 256", 256, twoGreys(0, 128), {{0, 50}, {128, 50}}},
        {"128 over 129 at 256", 256, twoGreys(128, 129, 192), {{128, 50}, {129, 17}}},
        {"grey 128 and 200 at 512", 512, twoGreys(128, 200), {{256, 50}, {257, 50}, {400, 50}, {401, 50}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<int> heights = barHeights(c.width, 50, c.image);
        for (int x = 0; x < c.width; ++x) {
            const auto it = c.heights.find(x);
            EXPECT_EQ(heights[size_t(x)], it == c.heights.end() ? 0 : it->second) << "column " << x;
        }
    }
}

TEST_F(HistogramPaint, EachOf220ColumnsShowsOneBin)
{
    // Bar heights of 256 rows read back the bin index: bin g is g + 1 rows high.
    const std::vector<int> heights = barHeights(220, 256, staircase());
    const double b = 220.0 / 256;
    for (int x = 0; x < 220; ++x) {
        int expected = -1;
        for (int i = 0; i < 256; ++i)
            if (int(i * b) <= x && x < int((i + 1) * b))
                expected = i;
        EXPECT_EQ(heights[x] - 1, expected) << "column " << x;
    }
    EXPECT_EQ(heights[0] - 1, 1);
    EXPECT_EQ(heights[219] - 1, 255);
}

} // namespace
