/*
 * Runs the picture effects of IQEffectFilter on small BGR pictures and checks the bytes that come
 * back. Most tests put a source into a padded Buffer, send it through run() into a second Buffer,
 * and compare the result with the recipe called directly, with the recipe's steps written out, or
 * with values worked out from the source. Where random numbers may be drawn, fx_srand(11) has to
 * come right before both computations, or the two sequences differ. Other tests cover the band
 * splitting of the detail enhancement, refused calls that must leave the destination alone, tiny
 * sizes, and one effect run from four threads at once.
 */
#include "cvtestutil.h"
#include "fx_rand.h"
#include "iqcvutils.h"
#include "iqeffectfilter.h"
#include "iqeffectrecipes.h"
#include "testutil.h"

#include <QDir>
#include <QImage>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>
#include <opencv2/xphoto/oilpainting.hpp>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace {

// A packed BGR buffer with row padding, every byte of which can be checked afterwards.
struct Buffer
{
    // The byte count is taken from the member stride, so stride must stay declared before bytes:
    // members are initialised in declaration order. A width of 64 with 5 bytes of padding gives a
    // stride of 197.
    Buffer(int w, int h, int pad, uchar fill)
        : width(w), height(h), stride(w * 3 + pad), bytes(size_t(stride) * h, fill)
    {}
    explicit Buffer(const cv::Mat &image, int pad = 5, uchar fill = 0x5A)
        : Buffer(image.cols, image.rows, pad, fill)
    {
        // The header from mat() already has the right size and type, so copyTo writes into bytes
        // instead of allocating, and the padding keeps its fill value.
        image.copyTo(mat());
    }
    // A header over bytes, not a copy: writes through it change the Buffer, and it must not
    // outlive the Buffer or a resize of the vector.
    cv::Mat mat() { return cv::Mat(height, width, CV_8UC3, bytes.data(), size_t(stride)); }
    int width, height, stride;
    std::vector<uchar> bytes;
};

// Applies one effect through a fresh filter, so no parameters carry over between calls, and hands
// back what apply() reports. Both buffers go in with their own size and stride, which lets a test
// pass sizes that disagree.
bool run(int effect, int value, Buffer &src, Buffer &dst)
{
    IQEffectFilter filter;
    filter.setParams({effect, value});
    // The same seed is set before a recipe is called directly, so that random draws match in both
    // runs.
    fx_srand(11);
    return filter.apply(src.bytes.data(), src.width, src.height, src.stride, dst.bytes.data(), dst.width,
                        dst.height, dst.stride);
}

// Loads the butterfly picture scaled to the given width, with the height in proportion and rounded
// down by the integer division.
cv::Mat photo(int width)
{
    const QImage read = QImage(testutil::dataPath("butterfly.jpg")).convertToFormat(QImage::Format_BGR888);
    // EXPECT rather than ASSERT, because the ASSERT macros return without a value and do not
    // compile in a function that returns a cv::Mat.
    EXPECT_FALSE(read.isNull());
    // Borrows the pixels of read, which has to stay alive while full is used. The stride comes
    // from bytesPerLine() because QImage pads its rows. The resize below allocates its own memory,
    // so the returned picture does not depend on read.
    const cv::Mat full(read.height(), read.width(), CV_8UC3, const_cast<uchar *>(read.constBits()),
                       size_t(read.bytesPerLine()));
    cv::Mat small;
    cv::resize(full, small, cv::Size(width, full.rows * width / full.cols), 0, 0, cv::INTER_AREA);
    return small;
}

TEST(EffectFilter, StartsAtEffectZeroAndKeepsItsParams)
{
    IQEffectFilter filter;
    EXPECT_EQ(filter.params(), (IQEffectParams{0, 0}));
    filter.setParams({8, 12});
    EXPECT_EQ(filter.params(), (IQEffectParams{8, 12}));
}

// Each id runs the recipe it names, into the caller's buffer.
TEST(EffectFilter, EachIdRunsItsRecipe)
{
    using Recipe = std::function<void(const cv::Mat &, cv::Mat &)>;
    // For effects 6 and 8 the parameter stands twice, in value and inside the recipe call, and the
    // two must agree. The 1 and 10 of soft light are constants of the effect, since its value here
    // is 0.
    const struct
    {
        int id;
        int value;
        Recipe recipe;
    } cases[] = {
        {1, 0, [](auto &s, auto &d) { lomo(s, d); }},
        {2, 0, [](auto &s, auto &d) { softLight(s, d, 1, 10); }},
        {3, 0, [](auto &s, auto &d) { darkLight(s, d); }},
        {4, 0, [](auto &s, auto &d) { vivid(s, d); }},
        {5, 0, [](auto &s, auto &d) { superNature(s, d); }},
        {6, 20, [](auto &s, auto &d) { frostedGlass(s, d, 20); }},
        {7, 0, [](auto &s, auto &d) { oldPhoto(s, d); }},
        {8, 5, [](auto &s, auto &d) { cv::xphoto::oilPainting(s, d, 5, 1, cv::COLOR_BGR2Lab); }},
        {9, 0, [](auto &s, auto &d) { pencilSketch(s, d); }},
        {10, 0, [](auto &s, auto &d) { detailGrey(s, d); }},
        {11, 0, [](auto &s, auto &d) { comicStrip(s, d); }},
        {12, 0, [](auto &s, auto &d) { superBlackWhite(s, d); }},
        {13, 0, [](auto &s, auto &d) { colorSuperimpose(s, d); }},
    };
    const cv::Mat image = cvtest::pattern(64, 40);
    for (const auto &c : cases) {
        Buffer src(image);
        Buffer dst(64, 40, 5, 0);
        ASSERT_TRUE(run(c.id, c.value, src, dst)) << c.id;
        cv::Mat expected;
        fx_srand(11);
        c.recipe(image, expected);
        EXPECT_EQ(cvtest::firstDifference(dst.mat(), expected), "") << "effect " << c.id;
        // Catches a recipe that does nothing, which the comparison above would accept because both
        // sides would be the unchanged picture.
        EXPECT_GT(cvtest::differingPixels(dst.mat(), image), 0) << "effect " << c.id << " returned its input";
        // Byte 192 is the first padding byte of row 0. It starts as 0, while the source padding is
        // 0x5A, so copying whole source rows would show here.
        EXPECT_EQ(dst.bytes[64 * 3], 0) << "effect " << c.id << " wrote row padding";
    }
}

// The recipes step by step, with their constants written here: every step after the
// first works on the result in place, and the photo-module filters read a copy of it.
TEST(EffectFilter, RecipesFollowTheirSteps)
{
    using Steps = std::function<void(const cv::Mat &, cv::Mat &)>;
    // Strength 5 for lightness and 3 for colour, comparing 7-pixel patches within a 21-pixel
    // window.
    auto denoise = [](cv::Mat &d) {
        const cv::Mat in = d.clone();
        cv::fastNlMeansDenoisingColored(in, d, 5, 3, 7, 21);
    };
    const struct
    {
        int id;
        const char *name;
        Steps steps;
    } cases[] = {
        {4, "Vivid",
         [](auto &s, auto &d) {
             adjustSaturation(s, d, 25);
             adjustBrightness(d, d, 10);
             adjustContrast(d, d, 30);
             sharpen(d, d, 30, 0);
             adjustShadow(d, d, -5);
             adjustHighlight(d, d, 15);
         }},
        {5, "Super Nature",
         [&](auto &s, auto &d) {
             claheLab(s, d, 4.0, cv::Size(8, 8));
             equalizeJoint(d, d);
             adjustSaturation(d, d, 30);
             denoise(d);
         }},
        {7, "Old Photo",
         [](auto &s, auto &d) {
             adjustBrightness(s, d, -20);
             adjustHighlight(d, d, -20);
             addNoise(d, d, 25);
             sepia(d, d);
         }},
        {9, "Pencil Sketch",
         [](auto &s, auto &d) {
             cv::Mat gray, blurred, q, a;
             cv::cvtColor(s, gray, cv::COLOR_BGR2GRAY);
             // With sigma 0 OpenCV derives it from the kernel size: 0.3 * ((15 - 1) * 0.5 - 1) +
             // 0.8 = 2.6.
             cv::GaussianBlur(gray, blurred, cv::Size(15, 15), 0, 0, cv::BORDER_DEFAULT);
             // Flat areas turn white and pixels darker than their surroundings become lines. With
             // gray 120 and blurred 200, q is 153, its inverse 102, a is 130 and the sketch 125.
             // Where gray equals blurred, q is 255 and the sketch is 255. Integer division by zero
             // gives 0 in OpenCV, so a fully black area also ends up white.
             cv::divide(gray, blurred, q, 255);
             const cv::Mat inverse = 255 - q;
             cv::divide(inverse, blurred, a, 255);
             const cv::Mat sketch = 255 - a;
             cv::cvtColor(sketch, d, cv::COLOR_GRAY2BGR);
         }},
        {10, "detail grey",
         [&](auto &s, auto &d) {
             claheLab(s, d, 2.0, cv::Size(8, 8));
             adjustHighlight(d, d, 10);
             adjustShadow(d, d, 10);
             sharpen(d, d, 10, 0);
             denoise(d);
             toGrey(d, d);
         }},
        {12, "Super B/W",
         [&](auto &s, auto &d) {
             claheLab(s, d, 3.0, cv::Size(8, 8));
             const cv::Mat in = d.clone();
             // The whole-picture call can be expected to match exactly, because a picture of 160 x
             // 96 gets a single band.
             cv::detailEnhance(in, d, 100, 0.1f);
             adjustHighlight(d, d, 30);
             adjustShadow(d, d, 10);
             sharpen(d, d, 10, 0);
             denoise(d);
             toGrey(d, d);
         }},
    };
    // Tiles of 20 x 12 pixels, so that the clip limits of the equalisation make a difference.
    const cv::Mat image = cvtest::pattern(160, 96);
    for (const auto &c : cases) {
        Buffer src(image);
        Buffer dst(160, 96, 5, 0);
        ASSERT_TRUE(run(c.id, 0, src, dst)) << c.name;
        cv::Mat expected;
        fx_srand(11);
        c.steps(image, expected);
        EXPECT_EQ(cvtest::firstDifference(dst.mat(), expected), "") << c.name;
    }

    // The recipe with no caller: contrast, darker, highlights, sharper, saturation, cooler.
    cv::Mat got, expected;
    coolContrast(image, got);
    adjustContrast(image, expected, 25);
    adjustBrightness(expected, expected, -30);
    adjustHighlight(expected, expected, 20);
    sharpen(expected, expected, 50, 0);
    adjustSaturation(expected, expected, 20);
    shiftTemperature(expected, expected, -20);
    EXPECT_EQ(cvtest::firstDifference(got, expected), "") << "cool contrast";
}

// Super B/W's detail enhancement in row bands: each band filtered with 256 rows of its
// neighbours, its own rows pasted back. A strip of a photo, stretched so that three bands
// have cut edges inside the picture, stays within one level of the whole-picture call; with
// no overlap the seams show, so the strip does reach across them.
TEST(EffectFilter, BandedDetailEnhancementStaysWithinALevel)
{
    const QImage read = QImage(testutil::dataPath("building.jpg")).convertToFormat(QImage::Format_BGR888);
    ASSERT_FALSE(read.isNull());
    const cv::Mat full(read.height(), read.width(), CV_8UC3, const_cast<uchar *>(read.constBits()),
                       size_t(read.bytesPerLine()));
    cv::Mat strip;
    // Three bands of 1300 rows are about 433 rows each. With 256 extra rows the middle one spans
    // roughly rows 177 to 1123, so both of its cut edges lie inside the picture.
    cv::resize(full(cv::Rect(300, 0, 240, full.rows)), strip, cv::Size(240, 1300), 0, 0, cv::INTER_CUBIC);

    cv::Mat whole;
    cv::detailEnhance(strip, whole, 100, 0.1f);
    cv::Mat banded = strip.clone();
    // Source and destination are the same Mat, so the check also covers bands whose neighbouring
    // rows have already been overwritten.
    enhanceDetailInBands(banded, banded, 3, kDetailOverlap); // in place
    ASSERT_EQ(banded.size(), whole.size());
    // NORM_INF is the largest difference of a single channel value, so one stray pixel is enough
    // to fail.
    EXPECT_LE(cv::norm(banded, whole, cv::NORM_INF), 1.0);

    cv::Mat seams;
    enhanceDetailInBands(strip, seams, 3, 0);
    EXPECT_GT(cv::norm(seams, whole, cv::NORM_INF), 1.0);
}

// How many bands a picture of each size gets: none up to 3 MP, one per 3 MP up to eight,
// and never a band of fewer than 256 rows.
TEST(EffectFilter, DetailBandsFollowThePictureSize)
{
    const struct
    {
        // 2000 x 1500 is exactly 3 MP and stays whole, while one more column rounds up to two
        // bands. 8000 x 6000 would need 16 and is capped at eight. 12000 x 600 would need three by
        // area, but 600 rows hold only two bands of 256; 511 rows hold one.
        int width, height, bands;
    } cases[] = {
        {160, 96, 1},    {2000, 1500, 1}, {2001, 1500, 2}, {3000, 2000, 2}, {4000, 3000, 4},
        {6000, 4000, 8}, {4000, 6000, 8}, {8000, 6000, 8}, {12000, 600, 2}, {20000, 511, 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(detailBands(c.width, c.height), c.bands) << c.width << " x " << c.height;
}

TEST(EffectFilter, OriginalCopiesRowsWithTheirPadding)
{
    Buffer src(cvtest::pattern(9, 4), 3, 0x77);
    Buffer dst(9, 4, 3, 0);
    ASSERT_TRUE(run(0, 0, src, dst));
    // Compares the whole vectors, so the 0x77 padding must have replaced the zeros of the
    // destination too.
    EXPECT_EQ(dst.bytes, src.bytes);

    // Different strides copy the pixels only.
    Buffer narrow(9, 4, 0, 0);
    // Source rows are 30 bytes apart and these 27, so copying the source as one block would shift
    // the rows after the first.
    ASSERT_TRUE(run(0, 0, src, narrow));
    EXPECT_EQ(cvtest::firstDifference(narrow.mat(), src.mat()), "");
}

TEST(EffectFilter, FrostedGlassWithValueZeroCopies)
{
    const cv::Mat image = cvtest::pattern(30, 20);
    Buffer src(image);
    Buffer dst(30, 20, 5, 0);
    // Zero is a valid range that leaves the picture as it is; a negative one is refused, as
    // RefusalsLeaveTheDestination checks.
    ASSERT_TRUE(run(6, 0, src, dst));
    EXPECT_EQ(cvtest::firstDifference(dst.mat(), image), "");
}

TEST(EffectFilter, DetailGreyGivesEqualChannels)
{
    const cv::Mat image = photo(120);
    Buffer src(image);
    Buffer dst(image.cols, image.rows, 5, 0);
    ASSERT_TRUE(run(10, 0, src, dst));
    const cv::Mat out = dst.mat();
    std::vector<cv::Mat> planes;
    cv::split(out, planes);
    EXPECT_EQ(cv::countNonZero(planes[0] != planes[1]), 0);
    EXPECT_EQ(cv::countNonZero(planes[0] != planes[2]), 0);
    // Grey of the processed image, not of the source.
    cv::Mat plainGrey;
    toGrey(image, plainGrey);
    EXPECT_GT(cvtest::differingPixels(out, plainGrey), out.total());
}

TEST(ColorSuperimpose, ShiftFollowsTheWidth)
{
    // The widths sit on both sides of each limit: below 1000 the shift is 25, from 1000 to 3000 it
    // is 55, and above that 100.
    const struct
    {
        int width;
        int shift;
    } cases[] = {{999, 25}, {1000, 55}, {3000, 55}, {3001, 100}};
    for (const auto &c : cases) {
        cv::Mat image(2, c.width, CV_8UC3);
        // The + 1 keeps source values above 0, so a 0 in the output can only mean that no source
        // pixel was there. The different periods keep the three channels from being mistaken for
        // one another across most of the row.
        for (int x = 0; x < c.width; ++x)
            image.col(x).setTo(cv::Scalar(x % 251 + 1, x % 241 + 1, x % 239 + 1));
        Buffer src(image);
        Buffer dst(c.width, 2, 5, 0);
        ASSERT_TRUE(run(13, 0, src, dst)) << c.width;
        const cv::Mat out = dst.mat();
        // Samples both sides of each border. At width 999 and shift 25, blue is 0 at x = 24 and
        // takes source column 0 at x = 25; red takes column 998 at x = 973 and is 0 from x = 974.
        for (int x :
             {0, c.shift - 1, c.shift, c.width / 2, c.width - c.shift - 1, c.width - c.shift, c.width - 1}) {
            const cv::Vec3b p = out.at<cv::Vec3b>(1, x);
            const int blue = x >= c.shift ? image.at<cv::Vec3b>(1, x - c.shift)[0] : 0;
            const int red = x + c.shift < c.width ? image.at<cv::Vec3b>(1, x + c.shift)[2] : 0;
            EXPECT_EQ(p[0], blue) << c.width << " at " << x;
            EXPECT_EQ(p[1], image.at<cv::Vec3b>(1, x)[1]) << c.width << " at " << x;
            EXPECT_EQ(p[2], red) << c.width << " at " << x;
        }
    }
}

TEST(ColorSuperimpose, NarrowerThanTheShiftLeavesOnlyGreen)
{
    // A width of 20 is less than the smallest shift of 25, so blue and red have no source pixel
    // anywhere.
    const cv::Mat image = cvtest::pattern(20, 6);
    Buffer src(image);
    Buffer dst(20, 6, 5, 0);
    ASSERT_TRUE(run(13, 0, src, dst));
    std::vector<cv::Mat> out, in;
    cv::split(dst.mat(), out);
    cv::split(image, in);
    EXPECT_EQ(cv::countNonZero(out[0]), 0);
    EXPECT_EQ(cv::countNonZero(out[2]), 0);
    EXPECT_EQ(cvtest::firstDifference(out[1], in[1]), "");
}

// Failures and unknown ids leave every byte of the destination as it was.
TEST(EffectFilter, RefusalsLeaveTheDestination)
{
    const struct
    {
        int id, value, width, height;
        const char *why;
    } cases[] = {
        {14, 0, 20, 10, "film ids go elsewhere"},
        {24, 0, 20, 10, "film ids go elsewhere"},
        {-1, 0, 20, 10, "unknown id"},
        {25, 0, 20, 10, "unknown id"},
        {8, 0, 20, 10, "oil painting needs size >= 1"},
        {6, -3, 20, 10, "negative frosted-glass range"},
        {1, 0, 2, 2, "lomo kernel narrower than a pixel"},
    };
    for (const auto &c : cases) {
        Buffer src(cvtest::pattern(c.width, c.height));
        Buffer dst(c.width, c.height, 5, 0x3C);
        // A snapshot of the whole buffer, padding included, so a partial write before the refusal
        // is noticed.
        const std::vector<uchar> before = dst.bytes;
        EXPECT_FALSE(run(c.id, c.value, src, dst)) << c.why;
        EXPECT_EQ(dst.bytes, before) << c.why;
    }

    Buffer src(cvtest::pattern(8, 8));
    // One row fewer than the source: the effect must refuse, not crop or scale.
    Buffer other(8, 7, 5, 0x3C);
    const std::vector<uchar> before = other.bytes;
    EXPECT_FALSE(run(3, 0, src, other)) << "sizes differ";
    EXPECT_EQ(other.bytes, before);
    IQEffectFilter filter;
    filter.setParams({3, 0});
    EXPECT_FALSE(filter.apply(nullptr, 8, 8, 24, other.bytes.data(), 8, 8, 24));
    EXPECT_FALSE(filter.apply(src.bytes.data(), 0, 8, 24, other.bytes.data(), 0, 8, 24));
}

// Every effect on tiny images: a result or a refusal, never an exception or a torn buffer.
TEST(EffectFilter, TinyImages)
{
    for (int size = 1; size <= 5; ++size) {
        for (int id = 0; id < IQEffectFilter::effectCount; ++id) {
            // Frosted glass gets a range that does some work, and oil painting a size of 2 because
            // it refuses 0.
            const int value = id == 6 ? 20 : id == 8 ? 2 : 0;
            Buffer src(cvtest::pattern(size, size));
            Buffer dst(size, size, 5, 0x3C);
            const std::vector<uchar> before = dst.bytes;
            bool ok = false;
            EXPECT_NO_THROW(ok = run(id, value, src, dst)) << id << " at " << size;
            // Only lomo refuses: its vignette kernel is width / 3 wide.
            const bool expectOk = !(id == 1 && size < 3);
            EXPECT_EQ(ok, expectOk) << "effect " << id << " at " << size << " x " << size;
            if (!ok)
                EXPECT_EQ(dst.bytes, before);
        }
    }
}

// Every effect on a photo, laid out for a person to look at.
TEST(EffectFilter, ContactSheetOfAPhoto)
{
    const cv::Mat image = photo(240);
    const int cellW = image.cols, cellH = image.rows + 20;
    cv::Mat sheet(cellH * 3, cellW * 5, CV_8UC3, cv::Scalar::all(40));
    // Indexed by effect id, so it needs an entry for each id below effectCount. The sheet has 3 x
    // 5 = 15 cells, which must also be enough for them.
    const char *names[] = {"Original",     "Lomo",          "Soft Light", "Dark Light",       "Vivid",
                           "Super Nature", "Frosted Glass", "Old Photo",  "Painterly",        "Pencil Sketch",
                           "Detail Grey",  "Comic B/W",     "Super B/W",  "Color Superimpose"};
    for (int id = 0; id < IQEffectFilter::effectCount; ++id) {
        Buffer src(image);
        Buffer dst(image.cols, image.rows, 5, 0);
        ASSERT_TRUE(run(id, id == 6 ? 20 : 5, src, dst)) << id;
        if (id != 0)
            EXPECT_GT(cvtest::differingPixels(dst.mat(), image), 0)
                << "effect " << id << " returned its input";
        // Cells fill row by row, five to a row: id 13 lands in column 3 of row 2. The 20 rows
        // below each picture are left for its caption.
        const cv::Rect cell((id % 5) * cellW, (id / 5) * cellH, cellW, image.rows);
        dst.mat().copyTo(sheet(cell));
        cv::putText(sheet, std::to_string(id) + " " + names[id],
                    cv::Point(cell.x + 4, cell.y + image.rows + 15), cv::FONT_HERSHEY_SIMPLEX, 0.45,
                    cv::Scalar::all(230), 1, cv::LINE_AA);
    }
    // QImage::save does not create folders, so the output folder has to exist first.
    QDir().mkpath(testutil::outputPath(QString()));
    const QString path = testutil::outputPath("effects_contact_sheet.png");
    const QImage png(sheet.data, sheet.cols, sheet.rows, int(sheet.step), QImage::Format_BGR888);
    ASSERT_TRUE(png.save(path)) << path.toStdString();
}

} // namespace

namespace {

// The process's first Lab conversions, four at once: each thread's Super Nature equals the
// one run alone afterwards (and the sanitized build finds no second set of tables).
TEST(EffectFilterThreads, FirstLabLooksInSeveralThreadsAtOnce)
{
    const cv::Mat picture = photo(96);
    constexpr int kThreads = 4;
    std::vector<Buffer> results(kThreads, Buffer(picture.cols, picture.rows, 5, 0));
    // Not std::vector<bool>, which packs its elements into shared bytes: threads writing
    // neighbouring flags would then race.
    std::vector<char> applied(kThreads, 0);
    std::atomic<int> waiting{kThreads};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop changes it while the threads run. The rest is
        // shared by reference and outlives them, as they are joined below.
        threads.emplace_back([&, t] {
            Buffer src(picture);
            --waiting;
            // Holds each thread until the last has counted down, so that the effects start
            // together. The source is built before the countdown to keep that work out of the
            // overlap.
            while (waiting.load() > 0)
                std::this_thread::yield();
            // Each thread writes just its own elements, so the results need no lock; they are read
            // after the joins.
            applied[size_t(t)] = run(5, 0, src, results[size_t(t)]);
        });
    }
    for (std::thread &thread : threads)
        thread.join();

    Buffer src(picture);
    Buffer alone(picture.cols, picture.rows, 5, 0);
    ASSERT_TRUE(run(5, 0, src, alone));
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_TRUE(applied[size_t(t)]) << t;
        EXPECT_EQ(cv::norm(results[size_t(t)].mat(), alone.mat(), cv::NORM_INF), 0) << "thread " << t;
    }
}

} // namespace
