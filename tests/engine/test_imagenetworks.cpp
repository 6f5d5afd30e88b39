// The lowlight, dehaze and denoise runners on the stand-in networks: sizes, limits,
// borders and strides.
#include "iqdehazemodel.h"
#include "iqdenoisemodel.h"
#include "iqlowlightmodel.h"
#include "iqnetworkimage.h"
#include "iqstylemodel.h"
#include "networkfixtures.h"
#include "standinkit.h"

#include <QFile>

#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using netfix::Expectation;

struct Runner
{
    const char *name;
    const char *model;
    int64_t limit;
    Expectation expect;
    std::function<void(const QByteArray &, const cv::Mat &, cv::Mat &)> runMat;
    std::function<void(const QByteArray &, const uchar *, int, int, int, uchar *, int)> run;
    std::function<cv::Mat(const cv::Mat &)> inputBlob;
    std::function<void(const cv::Mat &, cv::Size, cv::Mat &)> outputImage;
};

template <typename Model> Runner makeRunner(const char *name, const char *model, Expectation expect)
{
    Runner r{name, model, Model::kPixelLimit, std::move(expect), {}, {}, {}, {}};
    r.runMat = [](const QByteArray &bytes, const cv::Mat &src, cv::Mat &dst) {
        Model().runMat(netfix::bytesOf(bytes), size_t(bytes.size()), src, dst);
    };
    r.run = [](const QByteArray &bytes, const uchar *src, int w, int h, int stride, uchar *dst,
               int dstStride) {
        Model().run(netfix::bytesOf(bytes), size_t(bytes.size()), src, w, h, stride, dst, w, h, dstStride);
    };
    r.inputBlob = [](const cv::Mat &src) { return Model().inputBlob(src); };
    r.outputImage = [](const cv::Mat &out, cv::Size size, cv::Mat &dst) {
        Model().outputImage(out, size, dst);
    };
    return r;
}

const Runner &lowlight()
{
    static const Runner r =
        makeRunner<IQLowlightModel>("lowlight", "lowlight_12_12_cv.onnx", [](const cv::Mat &m) {
            return standin::expectPointwise(m, standin::kLowlight, standin::kUnit);
        });
    return r;
}

const Runner &dehaze()
{
    static const Runner r =
        makeRunner<IQDehazeModel>("dehaze", "dehaze_aod_256_256_cv.onnx", [](const cv::Mat &m) {
            return standin::expectDepthwise(m, standin::kDehaze, standin::kUnit, cv::BORDER_CONSTANT);
        });
    return r;
}

const Runner &denoise()
{
    static const Runner r =
        makeRunner<IQDenoiseModel>("denoise", "denoise_dudenet_512_512_cv.onnx", [](const cv::Mat &m) {
            return standin::expectDepthwise(m, standin::kDenoise, standin::kUnit, cv::BORDER_CONSTANT);
        });
    return r;
}

std::string label(const Runner &r, cv::Size size)
{
    return std::string(r.name) + " " + std::to_string(size.width) + "x" + std::to_string(size.height);
}

TEST(ImageNetworks, FlatColourOnBothSidesOfEveryLimit)
{
    struct Case
    {
        const Runner &runner;
        cv::Size size;
        bool halved;
    };
    const Case cases[] = {
        {lowlight(), {1, 1}, false},       {lowlight(), {12, 12}, false},    {lowlight(), {13, 11}, false},
        {lowlight(), {3200, 1800}, false}, {lowlight(), {3201, 1800}, true}, {dehaze(), {1, 1}, false},
        {dehaze(), {10, 10}, false},       {dehaze(), {3200, 1800}, false},  {dehaze(), {3201, 1800}, true},
        {denoise(), {1, 1}, false},        {denoise(), {7, 5}, false},       {denoise(), {2000, 2000}, false},
        {denoise(), {2001, 2000}, true},
    };
    const cv::Vec3b colour(40, 120, 210);
    for (const Case &c : cases) {
        const QByteArray bytes = netfix::retouchModel(c.runner.model);
        ASSERT_FALSE(bytes.isEmpty()) << c.runner.name;
        const cv::Mat src = netfix::flatImage(c.size, colour);
        // The network sees the halved image; its result is enlarged back linearly.
        cv::Mat expected;
        if (c.halved)
            cv::resize(netfix::flatExpected(c.size / 2, colour, c.runner.expect), expected, c.size, 0, 0,
                       cv::INTER_LINEAR);
        else
            expected = netfix::flatExpected(c.size, colour, c.runner.expect);

        cv::Mat dst(c.size, CV_8UC3, cv::Scalar::all(3));
        const uchar *memory = dst.data;
        c.runner.runMat(bytes, src, dst);
        EXPECT_EQ(dst.data, memory) << label(c.runner, c.size);
        EXPECT_LE(netfix::maxDifference(dst, expected), 1.0) << label(c.runner, c.size);
    }
}

TEST(ImageNetworks, NetworkInputSizes)
{
    // Lowlight pads bottom and right to the next multiple of 12 (always at least one
    // more), dehaze adds 64 all round, denoise nothing; above the limit the image is
    // halved once.
    struct Case
    {
        const Runner &runner;
        cv::Size src;
        cv::Size input;
        cv::Point at; // where the image lies in the input
    };
    const Case cases[] = {
        {lowlight(), {1, 1}, {12, 12}, {0, 0}},           {lowlight(), {1200, 900}, {1212, 912}, {0, 0}},
        {lowlight(), {1201, 901}, {1212, 912}, {0, 0}},   {lowlight(), {1199, 899}, {1200, 900}, {0, 0}},
        {lowlight(), {3200, 1800}, {3204, 1812}, {0, 0}}, {lowlight(), {3201, 1800}, {1608, 912}, {0, 0}},
        {lowlight(), {4001, 3001}, {2004, 1512}, {0, 0}}, {lowlight(), {12000, 4000}, {6012, 2004}, {0, 0}},
        {dehaze(), {10, 10}, {138, 138}, {64, 64}},       {dehaze(), {3200, 1800}, {3328, 1928}, {64, 64}},
        {dehaze(), {3201, 1800}, {1728, 1028}, {64, 64}}, {denoise(), {1, 1}, {1, 1}, {0, 0}},
        {denoise(), {2000, 2000}, {2000, 2000}, {0, 0}},  {denoise(), {2001, 2000}, {1000, 1000}, {0, 0}},
    };
    const cv::Vec3b colour(51, 102, 204);
    for (const Case &c : cases) {
        const cv::Mat blob = c.runner.inputBlob(netfix::flatImage(c.src, colour));
        ASSERT_EQ(blob.dims, 4) << label(c.runner, c.src);
        EXPECT_EQ(blob.size[0], 1);
        EXPECT_EQ(blob.size[1], 3);
        EXPECT_EQ(cv::Size(blob.size[3], blob.size[2]), c.input) << label(c.runner, c.src);
        // Planes R, G, B in 0..1 over the image, black around it.
        const cv::Size image = c.runner.limit < int64_t(c.src.area()) ? c.src / 2 : c.src;
        for (int p = 0; p < 3; ++p) {
            const cv::Mat plane(c.input, CV_32F, const_cast<float *>(blob.ptr<float>(0, p)));
            const cv::Rect inside(c.at, image);
            EXPECT_NEAR(cv::norm(plane(inside), cv::NORM_INF), colour[2 - p] / 255.0, 1e-6);
            EXPECT_NEAR(cv::norm(plane(inside), cv::NORM_L1), colour[2 - p] / 255.0 * image.area(),
                        1e-3 * image.area());
            EXPECT_NEAR(cv::norm(plane, cv::NORM_L1), cv::norm(plane(inside), cv::NORM_L1), 1e-3)
                << "padding is not black: " << label(c.runner, c.src);
        }
    }
}

TEST(ImageNetworks, IdentityNetworkGivesTheSourceBack)
{
    // Feeding the input blob back as the network's output proves that the part kept
    // is the image's own place in the padded input.
    for (const Runner *r : {&lowlight(), &dehaze(), &denoise()}) {
        for (const cv::Size size : {cv::Size(1, 1), cv::Size(13, 7), cv::Size(24, 36), cv::Size(131, 65)}) {
            const cv::Mat src = netfix::randomImage(size, size.width);
            cv::Mat dst;
            r->outputImage(r->inputBlob(src), size, dst);
            EXPECT_EQ(netfix::maxDifference(dst, src), 0.0) << label(*r, size);
        }
    }
}

TEST(ImageNetworks, PatternsThroughTheNetworksMatchTheirFormula)
{
    // dehaze and denoise are 3 x 3 kernels: the result at the edges shows that the
    // network saw black around the image (the dehaze border, the denoise network's
    // own zero padding), not replicated or reflected pixels.
    int seed = 10;
    for (const Runner *r : {&lowlight(), &dehaze(), &denoise()}) {
        const QByteArray bytes = netfix::retouchModel(r->model);
        for (const cv::Size size : {cv::Size(1, 1), cv::Size(2, 3), cv::Size(25, 13), cv::Size(150, 70)}) {
            const cv::Mat src = netfix::randomImage(size, ++seed);
            cv::Mat dst;
            r->runMat(bytes, src, dst);
            EXPECT_LE(netfix::maxDifference(dst, r->expect(src)), 1.0) << label(*r, size);
        }
    }
}

TEST(ImageNetworks, BuffersKeepTheirOwnStrides)
{
    // A source row of 1001 pixels padded to 3004 bytes (a BGR888 QImage) into a tight
    // destination, and into one with padded rows whose padding must stay untouched.
    const int width = 1001;
    const int height = 5;
    const cv::Mat pixels = netfix::randomImage({width, height}, 77);
    std::vector<uchar> src(size_t(3004) * height, 0xEE);
    for (int y = 0; y < height; ++y)
        std::memcpy(src.data() + size_t(y) * 3004, pixels.ptr(y), size_t(width) * 3);
    for (const Runner *r : {&lowlight(), &dehaze(), &denoise()}) {
        const QByteArray bytes = netfix::retouchModel(r->model);
        const cv::Mat expected = r->expect(pixels);
        for (const int dstStride : {3003, 3008}) {
            std::vector<uchar> dst(size_t(dstStride) * height, 0x5A);
            r->run(bytes, src.data(), width, height, 3004, dst.data(), dstStride);
            const cv::Mat view(height, width, CV_8UC3, dst.data(), size_t(dstStride));
            EXPECT_LE(netfix::maxDifference(view, expected), 1.0) << r->name << " stride " << dstStride;
            for (int y = 0; y < height; ++y)
                for (int x = width * 3; x < dstStride; ++x)
                    ASSERT_EQ(dst[size_t(y) * dstStride + x], 0x5A) << r->name << " row padding written";
        }
    }
}

TEST(ImageNetworks, PasteTileKeepsTheFirstRectangleAndBlackOutside)
{
    const cv::Mat output = netfix::randomImage({6, 5}, 3);
    const std::vector<std::function<void(const cv::Mat &, cv::Mat &, const std::vector<cv::Rect> &)>> pastes =
        {
            [](const cv::Mat &o, cv::Mat &res, const std::vector<cv::Rect> &r) {
                IQLowlightModel().pasteTile(o, res, r);
            },
            [](const cv::Mat &o, cv::Mat &res, const std::vector<cv::Rect> &r) {
                IQDehazeModel().pasteTile(o, res, r);
            },
        };
    for (const auto &paste : pastes) {
        cv::Mat result(2, 2, CV_8UC3, cv::Scalar::all(9));
        paste(output, result, {cv::Rect(4, 3, 4, 3), cv::Rect(0, 0, 1, 1)});
        ASSERT_EQ(result.size(), cv::Size(4, 3));
        cv::Mat expected(3, 4, CV_8UC3, cv::Scalar::all(0));
        output(cv::Rect(4, 3, 2, 2)).copyTo(expected(cv::Rect(0, 0, 2, 2)));
        EXPECT_EQ(netfix::maxDifference(result, expected), 0.0);

        paste(output, result, {cv::Rect(1, 1, 3, 2)});
        EXPECT_EQ(netfix::maxDifference(result, output(cv::Rect(1, 1, 3, 2))), 0.0);
    }
}

TEST(ImageNetworks, UnusableModelsRaiseAndLeaveTheDestination)
{
    const QByteArray garbage("not a network at all", 20);
    // The portrait stand-in only runs at 512 x 512, so it rejects these inputs.
    const QByteArray wrongNetwork = netfix::cartoonModel("cartoon_portrait_fixed_512.onnx");
    ASSERT_FALSE(wrongNetwork.isEmpty());
    const cv::Mat src = netfix::randomImage({30, 20}, 5);
    for (const Runner *r : {&lowlight(), &dehaze(), &denoise()}) {
        for (const QByteArray &bytes : {garbage, wrongNetwork}) {
            cv::Mat dst(src.size(), CV_8UC3, cv::Scalar::all(7));
            EXPECT_THROW(r->runMat(bytes, src, dst), cv::Exception) << r->name;
            EXPECT_EQ(cv::countNonZero(dst.reshape(1) != 7), 0) << r->name;
        }
    }
}

QByteArray plainModel(const char *name)
{
    QFile file(standin::plainModelPath(QString::fromLatin1(name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Networks that parse but would need far more memory than the picture (a layer of 3600
// times it, an output of 542 MB and more for this one) are refused before they run, and
// the destination stays as it was.
TEST(ImageNetworks, NetworksFarLargerThanTheirInputAreRefused)
{
    const QByteArray resize = plainModel("oversized_resize.onnx");
    const QByteArray pad = plainModel("oversized_pad.onnx");
    ASSERT_FALSE(resize.isEmpty());
    ASSERT_FALSE(pad.isEmpty());
    const cv::Mat src = netfix::randomImage({120, 120}, 9);
    struct Run
    {
        const char *name;
        std::function<void(const QByteArray &, cv::Mat &)> run;
    };
    std::vector<Run> runs;
    for (const Runner *r : {&lowlight(), &dehaze(), &denoise()})
        runs.push_back(
            {r->name, [r, &src](const QByteArray &bytes, cv::Mat &dst) { r->runMat(bytes, src, dst); }});
    runs.push_back({"style", [&src](const QByteArray &bytes, cv::Mat &dst) {
                        IQStyleModel().run(netfix::bytesOf(bytes), size_t(bytes.size()), src, dst);
                    }});
    for (const Run &r : runs) {
        for (const QByteArray *bytes : {&resize, &pad}) {
            SCOPED_TRACE(std::string(r.name) + (bytes == &resize ? ", resize" : ", pad"));
            cv::Mat dst(src.size(), CV_8UC3, cv::Scalar::all(7));
            EXPECT_THROW(r.run(*bytes, dst), cv::Exception);
            EXPECT_EQ(cv::countNonZero(dst.reshape(1) != 7), 0);
        }
    }
}

// The bounds: the default output at most 16 times the input's bytes, one layer at most
// 64 times them, and either may reach 512 MiB.
TEST(ImageNetworks, NetworkSizeBounds)
{
    const auto net = [](const char *name) {
        return cv::dnn::readNetFromONNX(standin::plainModelPath(QString::fromLatin1(name)).toStdString());
    };
    const cv::dnn::Net pad = net("oversized_pad.onnx");
    const cv::dnn::Net resize = net("oversized_resize.onnx");
    const cv::dnn::Net wide = net("wide_features.onnx");
    const auto refused = [](const cv::dnn::Net &n, int side) {
        try {
            iqnet::checkNetworkSize(n, {1, 3, side, side});
            return false;
        } catch (const cv::Exception &) {
            return true;
        }
    };
    // Padding p all round makes the output (s + 2p)^2 / s^2 times the input: more than 16
    // times below s = 2p / 3.
    const int turn = 2 * standin::kOversizePad / 3;
    EXPECT_TRUE(refused(pad, turn - 10));
    EXPECT_FALSE(refused(pad, turn + 10));
    // 12 (s + 2p)^2 bytes: within 512 MiB up to s + 2p = 6688, however many times the input.
    const int floorSide = 6688 - 2 * standin::kOversizePad;
    EXPECT_FALSE(refused(pad, floorSide));
    EXPECT_TRUE(refused(pad, floorSide + 1));
    // The enlarged layer holds 3600 times the input, within 512 MiB up to s = 111.
    EXPECT_FALSE(refused(resize, 111));
    EXPECT_TRUE(refused(resize, 112));
    EXPECT_TRUE(refused(resize, 3000));
    // 64 feature channels hold 21 times a three-channel input, at any size.
    EXPECT_EQ(standin::kWideChannels, 64);
    EXPECT_FALSE(refused(wide, 4000));
}

} // namespace
