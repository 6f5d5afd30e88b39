// The cartoon portrait, cartoon lifestyle and style-transfer runners on the
// stand-in networks.
#include "iqcartoonmodel.h"
#include "iqcartoontfmodel.h"
#include "iqstylemodel.h"
#include "networkfixtures.h"
#include "standincipher.h"
#include "standinkit.h"
#include "testutil.h"

#include <opencv2/dnn.hpp>
#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The index selects both the file here and the formula standin::kStyles[index] in the tests, so
// the two tables must keep the same order.
QByteArray styleModel(int index)
{
    return standin::readFile(standin::plainModelPath(QLatin1String(standin::kStyleNames[index]) + ".onnx"));
}

cv::Mat portraitExpected(const cv::Mat &m, bool small)
{
    return standin::expectPointwise(m, small ? standin::kCartoon96 : standin::kCartoon512, standin::kSigned);
}

// A 1 x 3 x h x w float blob holding values[i] at pixel i of every plane, scaled per plane.
cv::Mat blobOf(const std::vector<float> &values, cv::Size size, const float planeScale[3])
{
    const int dims[4] = {1, 3, size.height, size.width};
    cv::Mat blob(4, dims, CV_32F);
    // ptr(0, p) is the start of plane p, and i runs through it row by row, so pixel (x, y) is
    // element y * width + x. Fewer values than pixels repeat in turn.
    for (int p = 0; p < 3; ++p)
        for (int i = 0; i < size.area(); ++i)
            blob.ptr<float>(0, p)[i] = values[size_t(i) % values.size()] * planeScale[p];
    return blob;
}

TEST(StyleNetworks, PortraitStretchesToItsInputSizeAndBack)
{
    // A flat image stays flat through the stretch and the bicubic enlargement, so the
    // whole result is the network's formula for the colour. The colours drive the
    // outputs past -1 and +1 in some channel.
    struct Case
    {
        bool small;
        cv::Size size;
        cv::Vec3b colour;
    };
    // The sizes are larger and smaller than the network input, equal to it, and of another aspect
    // ratio. Colours are in B, G, R order, so {255, 0, 0} is blue.
    const Case cases[] = {
        {false, {300, 200}, {200, 40, 90}}, {false, {512, 512}, {255, 0, 0}}, {false, {1, 1}, {0, 255, 255}},
        {true, {96, 64}, {10, 220, 130}},   {true, {96, 96}, {0, 0, 255}},    {true, {40, 96}, {255, 255, 0}},
    };
    const QByteArray big = netfix::cartoonModel("cartoon_portrait_fixed_512.onnx");
    const QByteArray small = netfix::cartoonModel("cartoon_portrait_fixed_96.onnx");
    for (const Case &c : cases) {
        const QByteArray &bytes = c.small ? small : big;
        const int side = c.small ? 96 : 512;
        const cv::Mat src = netfix::flatImage(c.size, c.colour);
        // The destination already has the right size, so the runner must fill this memory. The
        // pointer check below fails if it allocates a new image instead, which would leave a
        // caller's own buffer unwritten.
        cv::Mat dst(c.size, CV_8UC3, cv::Scalar::all(1));
        const uchar *memory = dst.data;
        IQCartoonModel(cv::Size(side, side)).run(netfix::bytesOf(bytes), size_t(bytes.size()), src, dst);
        EXPECT_EQ(dst.data, memory);
        EXPECT_LE(netfix::maxDifference(dst, portraitExpected(src, c.small)), 1.0)
            << side << " " << c.size << " " << cv::Mat(c.colour).t();
    }
}

TEST(StyleNetworks, PortraitInputIsTheMappedImageStretched)
{
    // The same as mapping every pixel to -1..1 and resizing that linearly.
    struct Case
    {
        cv::Size src;
        int side;
    };
    // Covers enlarging, shrinking and no change of size. The 7 x 1300 image is enlarged in width
    // and shrunk in height at once.
    const Case cases[] = {{{300, 200}, 512}, {{1000, 700}, 96}, {{1024, 1024}, 512}, {{1, 1}, 96},
                          {{96, 64}, 96},    {{7, 1300}, 512},  {{512, 512}, 512}};
    int seed = 50;
    for (const Case &c : cases) {
        const cv::Mat src = netfix::randomImage(c.src, ++seed);
        cv::Mat mapped;
        // Maps 0 to -1 and 255 to +1, so a byte of 51 becomes -0.6.
        src.convertTo(mapped, CV_32F, 2.0 / 255.0, -1.0);
        // Cropping is off, so the image is stretched to the square without keeping its aspect
        // ratio.
        const cv::Mat reference =
            cv::dnn::blobFromImage(mapped, 1.0, cv::Size(c.side, c.side), cv::Scalar(), true, false, CV_32F);
        const cv::Mat blob = IQCartoonModel(cv::Size(c.side, c.side)).inputBlob(src);
        ASSERT_EQ(blob.dims, 4);
        // The element counts must agree before the flattened blobs can be compared.
        ASSERT_EQ(blob.total(), reference.total()) << c.src;
        EXPECT_LE(cv::norm(blob.reshape(1, 1), reference.reshape(1, 1), cv::NORM_INF), 1e-5) << c.src;
    }
}

TEST(StyleNetworks, PortraitAtItsOwnSizeFollowsThePattern)
{
    const QByteArray bytes = netfix::cartoonModel("cartoon_portrait_fixed_96.onnx");
    // At the network's own size no stretching mixes pixels, so even a random image can be checked
    // pixel by pixel against the formula.
    const cv::Mat src = netfix::randomImage({96, 96}, 4);
    // Starts empty, so here the runner has to allocate the result.
    cv::Mat dst;
    IQCartoonModel(cv::Size(96, 96)).run(netfix::bytesOf(bytes), size_t(bytes.size()), src, dst);
    EXPECT_LE(netfix::maxDifference(dst, portraitExpected(src, true)), 1.0);
}

TEST(StyleNetworks, LifestyleSeesReplicatedEdges)
{
    // The graph's own padding is zeros, but the runner's 32 replicated pixels hide it:
    // the result is the graph's formula over a replicated border.
    const QByteArray bytes = netfix::cartoonModel("cartoon_lifestyle.pb");
    int seed = 30;
    // The small sizes are thinner than the 32-pixel border, so the padding is built mostly or
    // wholly from repeated pixels.
    for (const cv::Size size : {cv::Size(1, 1), cv::Size(2, 5), cv::Size(40, 23), cv::Size(97, 64)}) {
        const cv::Mat src = netfix::randomImage(size, ++seed);
        cv::Mat dst(size, CV_8UC3, cv::Scalar::all(1));
        const uchar *memory = dst.data;
        IQCartoonTFModel().run(netfix::bytesOf(bytes), size_t(bytes.size()), src, dst);
        EXPECT_EQ(dst.data, memory);
        // The formula uses a replicated border here, unlike the constant border that describes the
        // bare graph. A runner without the extra padding would differ near the edges.
        EXPECT_LE(netfix::maxDifference(dst, standin::expectLifestyle(src, cv::BORDER_REPLICATE)), 1.0)
            << size;
    }
}

TEST(StyleNetworks, LifestyleInputRepeatsTheEdges)
{
    // One pixel with 32 on each side gives 1 + 2 * 32 = 65. Dimensions 2 and 3 of the blob are
    // height and width.
    const cv::Mat blob = IQCartoonTFModel().inputBlob(netfix::flatImage({1, 1}, {0, 51, 255}));
    ASSERT_EQ(blob.dims, 4);
    EXPECT_EQ(blob.size[2], 65);
    EXPECT_EQ(blob.size[3], 65);
    // Planes R, G, B, each one repeated value in -1..1.
    const double expected[3] = {1.0, 51 * 2.0 / 255 - 1, -1.0};
    for (int p = 0; p < 3; ++p) {
        // Wraps the plane without copying it. The const_cast is needed because this Mat
        // constructor takes a non-const pointer, and the data is only read.
        const cv::Mat plane(65, 65, CV_32F, const_cast<float *>(blob.ptr<float>(0, p)));
        double lo = 0;
        double hi = 0;
        // When minimum and maximum both equal the expected number, all 65 * 65 values do.
        cv::minMaxLoc(plane, &lo, &hi);
        EXPECT_NEAR(lo, expected[p], 1e-6) << p;
        EXPECT_NEAR(hi, expected[p], 1e-6) << p;
    }

    // Any image: the edges repeated 32 times on each side, mapped to -1..1.
    const cv::Mat src = netfix::randomImage({5, 3}, 21);
    cv::Mat padded;
    // A 5 x 3 image becomes 69 x 67.
    cv::copyMakeBorder(src, padded, 32, 32, 32, 32, cv::BORDER_REPLICATE);
    padded.convertTo(padded, CV_32F, 2.0 / 255.0, -1.0);
    const cv::Mat reference =
        cv::dnn::blobFromImage(padded, 1.0, cv::Size(), cv::Scalar(), true, false, CV_32F);
    const cv::Mat input = IQCartoonTFModel().inputBlob(src);
    ASSERT_EQ(input.total(), reference.total());
    EXPECT_LE(cv::norm(input.reshape(1, 1), reference.reshape(1, 1), cv::NORM_INF), 1e-6);
}

TEST(StyleNetworks, StyleNetworksClampAndKeepChannelOrder)
{
    // Colours that push some outputs below 0 or above 255: pointilisms gives
    // R - 40, starrys 1.25 G - 30.
    struct Case
    {
        int style;
        cv::Vec3b colour;
    };
    // With R at 10, R - 40 is -30 and clamps to 0. With G at 255, 1.25 G - 30 is 288.75 and clamps
    // to 255.
    const Case cases[] = {{2, {200, 30, 10}},   {5, {0, 255, 255}}, {0, {30, 60, 90}},
                          {1, {255, 255, 255}}, {3, {0, 0, 0}},     {4, {255, 0, 255}}};
    bool low = false;
    bool high = false;
    for (const Case &c : cases) {
        const QByteArray bytes = styleModel(c.style);
        ASSERT_FALSE(bytes.isEmpty());
        const cv::Mat src = netfix::flatImage({33, 17}, c.colour);
        const cv::Mat expected = standin::expectPointwise(src, standin::kStyles[c.style], standin::kBytes);
        cv::Mat dst(src.size(), CV_8UC3);
        const uchar *memory = dst.data;
        IQStyleModel().run(netfix::bytesOf(bytes), size_t(bytes.size()), src, dst);
        EXPECT_EQ(dst.data, memory);
        EXPECT_LE(netfix::maxDifference(dst, expected), 1.0) << standin::kStyleNames[c.style];
        // Records whether the expected colours touch 0 and 255 at all. It looks at the formula's
        // result and not at dst, so a changed colour list or formula cannot quietly drop the
        // clamping cases.
        double lo = 0;
        double hi = 0;
        cv::minMaxLoc(expected.reshape(1), &lo, &hi);
        low |= lo == 0;
        high |= hi == 255;
    }
    EXPECT_TRUE(low && high) << "the cases no longer reach both clamps";

    const QByteArray bytes = styleModel(3);
    // The flat images above cannot show a shifted or mixed-up pixel, but a random one does.
    const cv::Mat src = netfix::randomImage({45, 31}, 8);
    cv::Mat dst;
    IQStyleModel().run(netfix::bytesOf(bytes), size_t(bytes.size()), src, dst);
    EXPECT_LE(netfix::maxDifference(dst, standin::expectPointwise(src, standin::kStyles[3], standin::kBytes)),
              1.0);
}

TEST(StyleNetworks, OutputValuesMapToBytes)
{
    // Cartoon outputs -1, 0, +1 give 0, 128, 255 and clamp beyond; style outputs are
    // rounded and clamped to 0..255. Planes are R, G, B: the B byte comes from plane 2.
    const float planeScale[3] = {1.f, 1.f, 1.f};
    {
        // The mapping is (v + 1) * 127.5, rounded: 0 gives 127.5 and so 128, and 0.5 gives 191.25
        // and so 191. The values -1.5 and 1.5 fall outside and clamp to 0 and 255.
        const std::vector<float> values = {-1.f, 0.f, 1.f, -1.5f, 1.5f, 0.5f};
        const cv::Mat blob = blobOf(values, {6, 1}, planeScale);
        cv::Mat dst;
        IQCartoonModel(cv::Size(6, 1)).outputImage(blob, cv::Size(6, 1), dst);
        const uchar expected[6] = {0, 128, 255, 0, 255, 191};
        for (int x = 0; x < 6; ++x)
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(dst.at<cv::Vec3b>(0, x)[c], expected[x]) << x;
    }
    {
        // The lifestyle graph's output keeps a border of 32 that is cut away.
        const std::vector<float> values = {-1.f, 0.f, 1.f, 2.f};
        // A different factor in each plane makes the channel order visible. For v = -1, R is -1
        // and gives 0, G gives 128, and B is +1 and gives 255, which is {255, 128, 0} in B, G, R
        // order.
        const float scale[3] = {1.f, 0.f, -1.f}; // R = v, G = 0, B = -v
        // 68 x 65 less 32 on each side leaves 4 x 1. The first remaining pixel has index 32 * 68 +
        // 32 = 2208, a multiple of four, so the repeating values start again there.
        const cv::Mat blob = blobOf(values, {68, 65}, scale);
        cv::Mat dst;
        IQCartoonTFModel().outputImage(blob, dst);
        ASSERT_EQ(dst.size(), cv::Size(4, 1));
        // Pixel x of the cut is blob pixel 32 * 68 + 32 + x, whose value is values[x].
        const cv::Vec3b expected[4] = {{255, 128, 0}, {128, 128, 128}, {0, 128, 255}, {0, 128, 255}};
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(dst.at<cv::Vec3b>(0, x), expected[x]) << x;
    }
    {
        // Style outputs are already on the byte scale, so 127.4 rounds to 127 and 127.6 to 128
        // without any scaling.
        const std::vector<float> values = {-20.f, 300.f, 127.4f, 127.6f, 0.f, 255.f};
        const cv::Mat blob = blobOf(values, {6, 1}, planeScale);
        cv::Mat dst;
        IQStyleModel().outputImage(blob, dst);
        const uchar expected[6] = {0, 255, 127, 128, 0, 255};
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(dst.at<cv::Vec3b>(0, x), cv::Vec3b::all(expected[x])) << x;
    }
}

TEST(StyleNetworks, PasteTileOfTheLifestyleRunner)
{
    const cv::Mat output = netfix::randomImage({5, 5}, 2);
    cv::Mat result;
    // The rectangle covers columns -1 to 1 and rows 3 to 5 of a 5 x 5 image, so only columns 0 and
    // 1 of rows 3 and 4 exist. They land one column in from the left of the 3 x 3 result, and the
    // rest is black.
    IQCartoonTFModel().pasteTile(output, result, {cv::Rect(-1, 3, 3, 3)});
    cv::Mat expected(3, 3, CV_8UC3, cv::Scalar::all(0));
    output(cv::Rect(0, 3, 2, 2)).copyTo(expected(cv::Rect(1, 0, 2, 2)));
    EXPECT_EQ(netfix::maxDifference(result, expected), 0.0);
}

TEST(StyleNetworks, EmptyCartoonNetworksLeaveTheDestination)
{
    // A network without layers is passed straight to runNet. Both runners must return without an
    // exception and without writing, so one destination serves both calls.
    cv::dnn::Net empty;
    const cv::Mat src = netfix::randomImage({20, 10}, 1);
    cv::Mat dst(src.size(), CV_8UC3, cv::Scalar::all(6));
    IQCartoonModel(cv::Size(512, 512)).runNet(empty, src, dst);
    IQCartoonTFModel().runNet(empty, src, dst);
    EXPECT_EQ(cv::countNonZero(dst.reshape(1) != 6), 0);
}

TEST(StyleNetworks, UnusableModelsRaiseAndLeaveTheDestination)
{
    // The length is given explicitly: two control bytes and 26 characters, without the terminating
    // zero. The g that follows ends the hex escape.
    const QByteArray garbage("\x08\x07garbage bytes, not a model", 28);
    const QByteArray big = netfix::cartoonModel("cartoon_portrait_fixed_512.onnx");
    const cv::Mat src = netfix::randomImage({30, 20}, 5);
    auto untouched = [](const cv::Mat &dst) { return cv::countNonZero(dst.reshape(1) != 7) == 0; };
    // Runs one failing call on a fresh destination filled with 7. It checks that a cv::Exception
    // comes out and that no pixel changed, so a caller can keep the old image after a failure.
    const auto run = [&](const char *what, const std::function<void(cv::Mat &)> &body) {
        cv::Mat dst(src.size(), CV_8UC3, cv::Scalar::all(7));
        EXPECT_THROW(body(dst), cv::Exception) << what;
        EXPECT_TRUE(untouched(dst)) << what;
    };
    run("portrait, garbage", [&](cv::Mat &dst) {
        IQCartoonModel(cv::Size(512, 512)).run(netfix::bytesOf(garbage), size_t(garbage.size()), src, dst);
    });
    // The file is a valid 512 network, but the runner feeds it 96 x 96, so the failure comes from
    // the mismatched input and not from unreadable bytes.
    run("portrait, wrong input size", [&](cv::Mat &dst) {
        IQCartoonModel(cv::Size(96, 96)).run(netfix::bytesOf(big), size_t(big.size()), src, dst);
    });
    run("lifestyle, garbage", [&](cv::Mat &dst) {
        IQCartoonTFModel().run(netfix::bytesOf(garbage), size_t(garbage.size()), src, dst);
    });
    run("style, garbage", [&](cv::Mat &dst) {
        IQStyleModel().run(netfix::bytesOf(garbage), size_t(garbage.size()), src, dst);
    });
    run("style, no bytes", [&](cv::Mat &dst) { IQStyleModel().run(nullptr, 0, src, dst); });
    // This network also loads, but the style runner does not fit the 30 x 20 image to the fixed
    // 512 x 512 input.
    run("style, fixed-size network",
        [&](cv::Mat &dst) { IQStyleModel().run(netfix::bytesOf(big), size_t(big.size()), src, dst); });
}

TEST(StyleNetworks, BufferFormsWriteTheCallersRows)
{
    const int width = 21;
    const int height = 4;
    const int stride = 68; // 63 bytes of pixels and 5 of padding
    const cv::Mat pixels = netfix::randomImage({width, height}, 12);
    // The source padding holds 0xEE, so a runner that took rows as tightly packed would read it as
    // pixels and miss the expected image.
    std::vector<uchar> src(size_t(stride) * height, 0xEE);
    // Rows are copied one by one because they start 68 bytes apart in the buffer, while each holds
    // only 63 bytes of pixels.
    for (int y = 0; y < height; ++y)
        std::memcpy(src.data() + size_t(y) * stride, pixels.ptr(y), size_t(width) * 3);
    const QByteArray lifestyle = netfix::cartoonModel("cartoon_lifestyle.pb");
    const QByteArray style = styleModel(4);
    for (int which = 0; which < 2; ++which) {
        // A fresh destination for each runner, filled with a value that differs from the source
        // padding, so copied padding would also be noticed.
        std::vector<uchar> dst(size_t(stride) * height, 0x5A);
        cv::Mat expected;
        if (which == 0) {
            IQCartoonTFModel().run(netfix::bytesOf(lifestyle), size_t(lifestyle.size()), src.data(), width,
                                   height, stride, dst.data(), width, height, stride);
            expected = standin::expectLifestyle(pixels, cv::BORDER_REPLICATE);
        } else {
            IQStyleModel().run(netfix::bytesOf(style), size_t(style.size()), src.data(), width, height,
                               stride, dst.data(), width, height, stride);
            expected = standin::expectPointwise(pixels, standin::kStyles[4], standin::kBytes);
        }
        // A view on the caller's rows, not a copy, so the comparison sees what was written there.
        const cv::Mat view(height, width, CV_8UC3, dst.data(), size_t(stride));
        EXPECT_LE(netfix::maxDifference(view, expected), 1.0) << which;
        // Bytes 63 to 67 of each row lie past the pixels and must keep the fill value.
        for (int y = 0; y < height; ++y)
            for (int x = width * 3; x < stride; ++x)
                ASSERT_EQ(dst[size_t(y) * stride + x], 0x5A) << which;
    }
}

TEST(StyleNetworks, FileForms)
{
    // The cartoon networks are embedded; copies on disk serve the file forms.
    const QString portraitPath = testutil::outputPath(QStringLiteral("portrait96.onnx"));
    const QString lifestylePath = testutil::outputPath(QStringLiteral("lifestyle.pb"));
    // The assertions stop the test if a copy cannot be written, since the calls below would then
    // fail for an unrelated reason.
    ASSERT_TRUE(standin::writeFile(portraitPath, netfix::cartoonModel("cartoon_portrait_fixed_96.onnx")));
    ASSERT_TRUE(standin::writeFile(lifestylePath, netfix::cartoonModel("cartoon_lifestyle.pb")));
    const cv::Vec3b colour(90, 160, 20);

    // The image is flat because 50 x 30 is stretched to 96 x 96 and back, which only leaves a flat
    // colour exactly predictable.
    cv::Mat src = netfix::flatImage({50, 30}, colour);
    cv::Mat dst;
    IQCartoonModel(cv::Size(96, 96)).runFromFile(portraitPath.toStdString(), src, dst);
    EXPECT_LE(netfix::maxDifference(dst, portraitExpected(src, true)), 1.0);

    src = netfix::randomImage({20, 9}, 40);
    // dst still holds the 50 x 30 portrait result here, so the runner has to replace it with a 20
    // x 9 image.
    IQCartoonTFModel().runFromFile(lifestylePath.toStdString(), src, dst);
    EXPECT_LE(netfix::maxDifference(dst, standin::expectLifestyle(src, cv::BORDER_REPLICATE)), 1.0);

    // The style file form halves images above 1,440,000 pixels and enlarges back.
    const std::string candy = standin::plainModelPath(QStringLiteral("candys.onnx")).toStdString();
    // 1200 * 1200 is exactly 1,440,000 and stays at full size, while 1201 * 1200 = 1,441,200 is
    // the first width above the limit.
    for (const cv::Size size : {cv::Size(1200, 1200), cv::Size(1201, 1200)}) {
        src = netfix::flatImage(size, colour);
        cv::Mat out(size, CV_8UC3);
        const uchar *memory = out.data;
        IQStyleModel().runFromFile(candy, src, out);
        EXPECT_EQ(out.data, memory);
        // The expectation is built from a new flat image, so it does not depend on what the call
        // does with src.
        EXPECT_LE(netfix::maxDifference(out, standin::expectPointwise(netfix::flatImage(size, colour),
                                                                      standin::kStyles[0], standin::kBytes)),
                  1.0)
            << size;
    }
    // Flat images look the same with or without halving, so this one carries a single white pixel.
    // The lambda is called on the spot, which lets the finished image be const.
    const cv::Mat marked = [&] {
        cv::Mat m = netfix::flatImage({1201, 1200}, colour);
        m.at<cv::Vec3b>(600, 600) = cv::Vec3b(255, 255, 255);
        return m;
    }();
    IQStyleModel().runFromFile(candy, marked, dst);
    const cv::Mat white = standin::expectPointwise(netfix::flatImage({1, 1}, {255, 255, 255}),
                                                   standin::kStyles[0], standin::kBytes);
    // Halving blends the white pixel with its neighbours, so at (600, 600) at least one channel
    // must be more than 8 away from the style's result for pure white. A run at full size would
    // give that result and fail here.
    EXPECT_GT(
        cv::norm(cv::Mat(dst.at<cv::Vec3b>(600, 600)), cv::Mat(white.at<cv::Vec3b>(0, 0)), cv::NORM_INF), 8)
        << "a single pixel survives only at full size";
}

} // namespace
