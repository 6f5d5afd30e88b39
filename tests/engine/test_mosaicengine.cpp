/*
 * Tests the mosaic engine at two levels. Its static helpers for block size, pixelation and shape
 * masks are checked against hand-computed values. Then process() runs on raw padded buffers and is
 * compared with reference(), which builds the same result over the whole image from those helpers.
 * Because reference() trusts the helpers, an error in one of them shows in the helper tests and
 * not in the comparison. Each run fills a Buffer, hands over the masks with setMasks() before
 * process(), and looks at pixels, row padding and return code.
 */
#include "facemaskrecord.h"
#include "iqmosaicengine.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <vector>

using facetest::mask;

namespace {

// Gives a repeatable image without flat areas, so a pixel copied from the wrong place is likely to
// show. The uchar casts wrap modulo 256: pixel (0, 0) is (1, 40, 90), and one step in x adds 7 to
// the first channel and 13 to the second.
cv::Mat pattern(int width, int height)
{
    cv::Mat m(height, width, CV_8UC3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            m.at<cv::Vec3b>(y, x) =
                cv::Vec3b(uchar(x * 7 + y * 3 + 1), uchar(x * 13 + y * 29 + 40), uchar((x ^ y) * 5 + 90));
    return m;
}

// Packed BGR with row padding, so that stray writes show.
struct Buffer
{
    // A row takes cols * 3 + pad bytes, so a 203-wide image has a stride of 613 and four padding
    // bytes of 0xC3 after each row.
    explicit Buffer(const cv::Mat &image, int pad = 4)
        : width(image.cols), height(image.rows), stride(image.cols * 3 + pad),
          bytes(size_t(stride) * height, 0xC3)
    {
        // The view already has the size and type of a CV_8UC3 image, so copyTo writes into bytes
        // instead of allocating new memory, and leaves the padding alone.
        image.copyTo(mat());
    }
    // The returned header only points into bytes: it must not outlive the Buffer, and writes
    // through it change the buffer.
    cv::Mat mat() { return cv::Mat(height, width, CV_8UC3, bytes.data(), size_t(stride)); }
    // These must stay declared before bytes, since members are initialised in declaration order
    // and the size of bytes is computed from stride and height.
    int width, height, stride;
    std::vector<uchar> bytes;
};

// Passes one buffer as both source and destination, so a later entry reads what the earlier ones
// wrote.
int runInPlace(const QList<IQFaceMask> &masks, Buffer &image)
{
    IQMosaicEngine engine;
    engine.setMasks(masks);
    return engine.process(image.bytes.data(), image.width, image.height, image.stride, image.bytes.data(),
                          image.width, image.height, image.stride);
}

// Counts differing channel bytes, not pixels: a pixel that differs in B, G and R counts three
// times. countNonZero takes one channel only, hence the reshape.
int differing(const cv::Mat &a, const cv::Mat &b)
{
    cv::Mat diff;
    cv::absdiff(a, b, diff);
    return cv::countNonZero(diff.reshape(1));
}

TEST(MosaicEngine, BlockSizes)
{
    // Only the width varies between the rectangles, because the size follows from it. A zero marks
    // a type or strength that is not known, and reference() skips such an entry, while a known
    // pair gives at least 1 even for width 0.
    const struct
    {
        int width, type, strength, expected;
    } cases[] = {
        {160, 1, 1, 11}, // 160 / 16 = 10, made odd
        {160, 2, 2, 41}, // 160 / 4 = 40
        {100, 1, 2, 9},  // 100 / 12 = 8
        {160, 1, 0, 9},  {160, 2, 0, 11}, {160, 2, 1, 21}, {165, 1, 0, 9},
        {20, 1, 0, 1},   {20, 2, 2, 5},   {0, 1, 2, 1}, // never below 1
        {160, 0, 1, 0},  {160, 3, 1, 0},  {160, 1, 3, 0},  {160, 2, -1, 0},
    };
    for (const auto &c : cases) {
        const QRect face(37, 5, c.width, 50);
        EXPECT_EQ(IQMosaicEngine::blockSize(c.type, c.strength, face), c.expected)
            << c.width << " type " << c.type << " strength " << c.strength;
    }
    // 40 / 4 = 10 is even and goes up to 11, 45 / 5 = 9 is already odd and stays, and a negative
    // quotient is raised to 1.
    EXPECT_EQ(IQMosaicEngine::oddQuotient(40, 4), 11);
    EXPECT_EQ(IQMosaicEngine::oddQuotient(45, 5), 9);
    EXPECT_EQ(IQMosaicEngine::oddQuotient(-30, 4), 1);
}

TEST(MosaicEngine, CellsAreAlignedToTheImageCorner)
{
    // B = 11: cells of 10 x 10 centred at 5, 15, ...; a 1000-wide image is covered to 989.
    const cv::Mat src = pattern(1000, 35);
    // The fill colour marks every pixel that pixelate leaves alone.
    cv::Mat work(src.size(), CV_8UC3, cv::Scalar(1, 2, 3));
    IQMosaicEngine::pixelate(src, work, IQMosaicEngine::blockSize(1, 1, QRect(0, 0, 160, 160)));
    for (int y = 0; y < 35; ++y) {
        for (int x = 0; x < 1000; ++x) {
            // The cell 990 to 999 would end exactly at the image edge and is still left out, as
            // are rows 30 to 34, where no whole cell fits.
            const bool covered = x < 990 && y < 30;
            // The integer division finds the cell and the + 5 its centre: x = 27 gives 27 / 10 *
            // 10 + 5 = 25.
            const cv::Vec3b expected =
                covered ? src.at<cv::Vec3b>(y / 10 * 10 + 5, x / 10 * 10 + 5) : cv::Vec3b(1, 2, 3);
            ASSERT_EQ(work.at<cv::Vec3b>(y, x), expected) << x << "," << y;
        }
    }

    // B = 9 for a 100-wide face at strength 2: cells of 8 x 8.
    const cv::Mat small = pattern(50, 20);
    cv::Mat cells(small.size(), CV_8UC3, cv::Scalar::all(0));
    IQMosaicEngine::pixelate(small, cells, IQMosaicEngine::blockSize(1, 2, QRect(0, 0, 100, 100)));
    // Arguments are row, then column. Pixel (7, 7) is the last of the first cell, whose centre is
    // 4, and (8, 8) starts the next with centre 12. Column 47 ends the cell 40 to 47 with centre
    // 44, while row 16 and column 48 lie past the last whole cell.
    EXPECT_EQ(cells.at<cv::Vec3b>(7, 7), small.at<cv::Vec3b>(4, 4));
    EXPECT_EQ(cells.at<cv::Vec3b>(8, 8), small.at<cv::Vec3b>(12, 12));
    EXPECT_EQ(cells.at<cv::Vec3b>(15, 47), small.at<cv::Vec3b>(12, 44));
    EXPECT_EQ(cells.at<cv::Vec3b>(16, 0), cv::Vec3b(0, 0, 0));
    EXPECT_EQ(cells.at<cv::Vec3b>(0, 48), cv::Vec3b(0, 0, 0));

    // One-pixel cells have no grid: nothing is written and the call ends.
    cv::Mat untouched(small.size(), CV_8UC3, cv::Scalar::all(9));
    IQMosaicEngine::pixelate(small, untouched, 1);
    EXPECT_EQ(cv::countNonZero(untouched.reshape(1) != 9), 0);
}

TEST(MosaicEngine, ShapeMasks)
{
    // The pixels are never set, so the expectations rest on the image size alone.
    const cv::Mat image(200, 300, CV_8UC3);
    const cv::Mat ellipse = IQMosaicEngine::shapeMask(image, cv::Rect(100, 50, 60, 80), 1);
    ASSERT_EQ(ellipse.type(), CV_8UC1);
    ASSERT_EQ(ellipse.size(), image.size());
    // Centre (130, 90), half-axes 30 and 40.
    EXPECT_EQ(cv::boundingRect(ellipse), cv::Rect(100, 50, 61, 81));
    for (cv::Point p : {cv::Point(130, 90), cv::Point(100, 90), cv::Point(160, 90), cv::Point(130, 50),
                        cv::Point(130, 130)})
        EXPECT_EQ(ellipse.at<uchar>(p), 255) << p;
    // Row 50, column 100 is the corner of the bounding box, which the curve does not reach.
    EXPECT_EQ(ellipse.at<uchar>(50, 100), 0);
    // Comparison binds tighter than &, so this counts pixels that are neither 0 nor 255.
    EXPECT_EQ(cv::countNonZero(ellipse != 0 & ellipse != 255), 0) << "ellipse is not anti-aliased";

    const cv::Mat rounded = IQMosaicEngine::shapeMask(image, cv::Rect(20, 30, 100, 40), 0);
    EXPECT_EQ(rounded.at<uchar>(50, 60), 255);
    EXPECT_EQ(rounded.at<uchar>(30, 20), 0);  // corner cut by the radius-4 arc
    EXPECT_GT(rounded.at<uchar>(50, 20), 0);  // left edge
    EXPECT_GT(rounded.at<uchar>(50, 120), 0); // right edge at x + width
    // Rows 28 and 29 are not checked, which leaves room for a soft outline just above the
    // rectangle's top row 30.
    EXPECT_EQ(cv::countNonZero(rounded(cv::Rect(0, 0, 300, 28))), 0);

    // An unknown shape gives an all-zero mask, so copying through it changes nothing.
    EXPECT_EQ(cv::countNonZero(IQMosaicEngine::shapeMask(image, cv::Rect(20, 30, 100, 40), 2)), 0);
}

// The engine computed over the whole image as described: work starts black, every entry
// pixelates or blurs all of src and copies it into dst inside its shape.
cv::Mat reference(const cv::Mat &source, cv::Mat dst, const QList<IQFaceMask> &masks, bool inPlace)
{
    // In place, src is the same matrix as dst, so each entry sees the result of the one before.
    // dst arrives by value but shares its pixels with the argument, which is why callers pass a
    // clone.
    const cv::Mat &src = inPlace ? dst : source;
    cv::Mat work = cv::Mat::zeros(src.size(), CV_8UC3);
    for (const IQFaceMask &m : masks) {
        // The size comes from the unclipped rectangle, while the shape is drawn in the clipped
        // one. A face 70 wide at x = -30 keeps the block size for 70 although only 40 columns are
        // visible.
        const int size = IQMosaicEngine::blockSize(m.type, m.strength, m.rect);
        const cv::Rect area = cv::Rect(m.rect.x(), m.rect.y(), m.rect.width(), m.rect.height()) &
                              cv::Rect(0, 0, src.cols, src.rows);
        if (size < 1 || area.empty())
            continue;
        const cv::Mat shape = IQMosaicEngine::shapeMask(src, area, m.shape);
        if (m.type == 1) {
            // pixelate leaves the strip past the last whole cell unwritten, so without this reset
            // an earlier entry's pixels would show there. The blur needs no reset because it fills
            // all of work.
            work.setTo(cv::Scalar::all(0));
            // At least 3 gives cells of 2 x 2, as a size of 1 would write nothing.
            IQMosaicEngine::pixelate(src, work, std::max(size, 3));
        } else {
            cv::blur(src, work, cv::Size(size, size), cv::Point(-1, -1), cv::BORDER_REFLECT_101);
        }
        // Any non-zero mask value copies the full pixel, so the grey edge of a rounded rectangle
        // is not blended. dst already has the right size and type, so it is not reallocated and
        // src stays valid.
        work.copyTo(dst, shape);
    }
    return dst;
}

TEST(MosaicEngine, MatchesTheWholeImageComputation)
{
    const cv::Mat image = pattern(203, 151);
    // A QRect built from two points includes both, so 143 to 202 is 60 wide and ends on the last
    // column of the 203-wide image.
    const QList<IQFaceMask> lists[] = {
        {mask(QRect(20, 15, 80, 90), 1, 0, 0)},
        {mask(QRect(20, 15, 80, 90), 1, 2, 1)},
        {mask(QRect(50, 40, 100, 60), 2, 1, 0)},
        {mask(QRect(50, 40, 100, 60), 2, 2, 1)},
        // Touching the right and bottom edges: no whole cell covers the last pixels.
        {mask(QRect(QPoint(143, 91), QPoint(202, 150)), 1, 2, 0)},
        {mask(QRect(QPoint(143, 91), QPoint(202, 150)), 2, 2, 1)},
        // Half outside, and overlapping entries of both kinds in one call.
        {mask(QRect(-30, 100, 70, 70), 1, 1, 0), mask(QRect(30, 20, 120, 110), 2, 0, 1),
         mask(QRect(60, 60, 90, 90), 1, 0, 1)},
    };
    for (size_t i = 0; i < std::size(lists); ++i) {
        Buffer inPlace(image);
        ASSERT_EQ(runInPlace(lists[i], inPlace), 0);
        const cv::Mat expected = reference(image, image.clone(), lists[i], true);
        EXPECT_EQ(differing(inPlace.mat(), expected), 0) << "list " << i;
        // Guards against a match in which neither side did anything.
        EXPECT_GT(differing(inPlace.mat(), image), 0) << "list " << i << " changed nothing";
        EXPECT_EQ(inPlace.bytes[203 * 3], 0xC3) << "row padding written";

        // Separate buffers: every entry reads the untouched source.
        Buffer src(image);
        // The destination starts as a copy of the image, so the pixels outside the shapes are
        // comparable too.
        Buffer dst(image);
        IQMosaicEngine engine;
        engine.setMasks(lists[i]);
        ASSERT_EQ(
            engine.process(src.bytes.data(), 203, 151, src.stride, dst.bytes.data(), 203, 151, dst.stride),
            0);
        EXPECT_EQ(differing(dst.mat(), reference(image, image.clone(), lists[i], false)), 0) << "list " << i;
        EXPECT_EQ(differing(src.mat(), image), 0);
    }
}

TEST(MosaicEngine, FaceAtTheBorderShowsNoStrayPixels)
{
    // 60 wide at strength 2: cells of 4, so columns 200 to 202 and rows 148 to 150 lie
    // outside every cell; inside the shape they are black, and nothing else changes.
    const cv::Mat image = pattern(203, 151);
    Buffer buffer(image);
    ASSERT_EQ(runInPlace({mask(QRect(QPoint(143, 91), QPoint(202, 150)), 1, 2, 0)}, buffer), 0);
    const cv::Mat out = buffer.mat();
    // Rows 100 to 139 stay clear of the rounded corners at both ends of the face.
    for (int y = 100; y < 140; ++y)
        for (int x = 200; x < 203; ++x)
            ASSERT_EQ(out.at<cv::Vec3b>(y, x), cv::Vec3b(0, 0, 0)) << x << "," << y;
    // Column 199 lies in the cell 196 to 199 with centre 198, and row 120 in the cell 120 to 123
    // with centre 122.
    EXPECT_EQ(out.at<cv::Vec3b>(120, 199), image.at<cv::Vec3b>(122, 198));
    // Columns 141 and 142 and rows 89 and 90, just outside the face, are not checked.
    EXPECT_EQ(differing(out(cv::Rect(0, 0, 141, 151)), image(cv::Rect(0, 0, 141, 151))), 0);
    EXPECT_EQ(differing(out(cv::Rect(0, 0, 203, 89)), image(cv::Rect(0, 0, 203, 89))), 0);
}

TEST(MosaicEngine, EntriesThatChangeNothing)
{
    const cv::Mat image = pattern(120, 90);
    const QList<IQFaceMask> lists[] = {
        {mask(QRect(10, 10, 60, 60), 0, 2, 0), mask(QRect(30, 20, 50, 50), 0, 0, 1)},    // type off
        {mask(QRect(10, 10, 60, 60), 5, 1, 0)},                                          // unknown type
        {mask(QRect(10, 10, 60, 60), 1, 4, 0)},                                          // unknown strength
        {mask(QRect(10, 10, 60, 60), 1, 1, 3)},                                          // unknown shape
        {mask(QRect(200, 10, 60, 60), 1, 2, 0), mask(QRect(-90, -90, 60, 60), 2, 2, 1)}, // outside
        {mask(QRect(10, 10, 0, 0), 1, 2, 0)},                                            // empty
        {mask(QRect(10, 10, 20, 20), 2, 0, 0)},                                          // 1 x 1 blur
        {},
    };
    for (size_t i = 0; i < std::size(lists); ++i) {
        Buffer buffer(image);
        // The copy includes the row padding, so the comparison below covers every byte. Having
        // nothing to do still returns 0.
        const std::vector<uchar> before = buffer.bytes;
        ASSERT_EQ(runInPlace(lists[i], buffer), 0);
        EXPECT_EQ(buffer.bytes, before) << "list " << i;
    }
}

TEST(MosaicEngine, HalfOutsideIsClipped)
{
    const cv::Mat image = pattern(120, 90);
    Buffer buffer(image);
    // 80 wide, 40 of it outside on the right.
    ASSERT_EQ(runInPlace({mask(QRect(QPoint(80, 20), QPoint(159, 69)), 1, 0, 0)}, buffer), 0);
    const cv::Mat out = buffer.mat();
    EXPECT_EQ(differing(out(cv::Rect(0, 0, 79, 90)), image(cv::Rect(0, 0, 79, 90))), 0);
    EXPECT_EQ(differing(out(cv::Rect(0, 0, 120, 19)), image(cv::Rect(0, 0, 120, 19))), 0);
    EXPECT_EQ(differing(out(cv::Rect(0, 72, 120, 18)), image(cv::Rect(0, 72, 120, 18))), 0);
    // The visible part holds 40 * 50 * 3 = 6000 channel bytes, and more than 1000 of them must
    // change.
    EXPECT_GT(differing(out(cv::Rect(80, 20, 40, 50)), image(cv::Rect(80, 20, 40, 50))), 1000);
    EXPECT_EQ(buffer.bytes[120 * 3], 0xC3);
}

TEST(MosaicEngine, SmallFacesFinishAndArePixelated)
{
    const cv::Mat image = pattern(64, 64);
    for (int strength = 0; strength <= 2; ++strength) {
        Buffer buffer(image);
        // 20 wide: cell size 1 at every strength; the smallest cells (2 x 2) are used.
        ASSERT_EQ(runInPlace({mask(QRect(20, 20, 20, 20), 1, strength, 0)}, buffer), 0);
        const cv::Mat out = buffer.mat();
        // The loop stays two pixels inside the face to avoid the rounded corners. Pixels 22 and 23
        // form one cell and both show pixel 23.
        for (int y = 22; y < 38; ++y)
            for (int x = 22; x < 38; ++x)
                ASSERT_EQ(out.at<cv::Vec3b>(y, x), image.at<cv::Vec3b>(y / 2 * 2 + 1, x / 2 * 2 + 1))
                    << x << "," << y << " strength " << strength;
    }
    // Only the return code is checked for faces of one or two pixels.
    Buffer tiny(image);
    EXPECT_EQ(runInPlace({mask(QRect(5, 5, 2, 2), 1, 0, 1), mask(QRect(9, 9, 1, 1), 1, 2, 0)}, tiny), 0);
}

TEST(MosaicEngine, RefusesBuffersOfDifferentSizes)
{
    Buffer src(pattern(40, 30));
    Buffer dst(pattern(40, 29));
    const std::vector<uchar> before = dst.bytes;
    IQMosaicEngine engine;
    // A mask that would visibly blur is set, so an unchanged dst shows that the size check came
    // before any writing.
    engine.setMasks({mask(QRect(0, 0, 30, 20), 2, 2, 0)});
    EXPECT_EQ(engine.masks().size(), 1);
    EXPECT_EQ(engine.process(src.bytes.data(), 40, 30, src.stride, dst.bytes.data(), 40, 29, dst.stride), -2);
    EXPECT_EQ(dst.bytes, before);
    // Two empty images have equal sizes and count as success, although a mask is still set.
    EXPECT_EQ(engine.process(src.bytes.data(), 0, 0, 0, dst.bytes.data(), 0, 0, 0), 0);
}

} // namespace
