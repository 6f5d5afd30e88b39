// The file-path forms of the lowlight, dehaze and denoise runners, on stand-in
// networks written to a temporary folder.
#include "iqdehazemodel.h"
#include "iqdenoisemodel.h"
#include "iqlowlightmodel.h"
#include "iqnetworkrun.h"
#include "networkfixtures.h"
#include "standincipher.h"
#include "standinkit.h"

#include <QTemporaryDir>

#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Hides the model class behind plain function objects, so one loop in a test body can drive all
// three runners.
struct FileForm
{
    const char *name;
    int64_t limit;
    // Lowlight and dehaze give the network bytes; denoise keeps its 0..1.
    standin::Domain domain;
    std::function<void(const std::string &, const cv::Mat &, cv::Mat &)> runMat;
    std::function<void(const std::string &, const uchar *, int, int, int, uchar *, int)> run;
};

// The lambdas capture nothing and build a new Model for each call, so no model object carries over
// from one run to the next.
template <typename Model> FileForm makeForm(const char *name, int64_t limit, standin::Domain domain)
{
    FileForm f{name, limit, domain, {}, {}};
    f.runMat = [](const std::string &path, const cv::Mat &src, cv::Mat &dst) {
        Model().runMatFromFile(path, src, dst);
    };
    // The run method takes separate sizes for source and destination; w and h are passed for both,
    // so the result is asked for at the source's size.
    f.run = [](const std::string &path, const uchar *src, int w, int h, int stride, uchar *dst,
               int dstStride) { Model().runFromFile(path, src, w, h, stride, dst, w, h, dstStride); };
    return f;
}

const std::vector<FileForm> &forms()
{
    // Static, because HalvedOnlyPastTheLimit keeps references to the elements. That test also
    // picks by position, 0 for lowlight and 1 for dehaze, so a new entry belongs at the end.
    static const std::vector<FileForm> all = {
        makeForm<IQLowlightModel>("lowlight", 4000000, standin::kBytes),
        makeForm<IQDehazeModel>("dehaze", 1440000, standin::kBytes),
        makeForm<IQDenoiseModel>("denoise", 4000000, standin::kUnit),
    };
    return all;
}

// The stand-in networks as files; any of them serves any file form.
class FileNetworks : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(write("pointwise.onnx", netfix::retouchModel("lowlight_12_12_cv.onnx")));
        ASSERT_TRUE(write("depthwise.onnx", netfix::retouchModel("dehaze_aod_256_256_cv.onnx")));
    }

    bool write(const char *name, const QByteArray &bytes)
    {
        return !bytes.isEmpty() && standin::writeFile(m_dir.filePath(QLatin1String(name)), bytes);
    }

    std::string path(const char *name) const { return m_dir.filePath(QLatin1String(name)).toStdString(); }

    // gtest builds a new fixture for each test, so each gets its own folder, deleted with its
    // contents on destruction.
    QTemporaryDir m_dir;
};

cv::Mat expectPointwise(const cv::Mat &src, const standin::Domain &domain)
{
    return standin::expectPointwise(src, standin::kLowlight, domain);
}

cv::Mat swapRB(const cv::Mat &bgr)
{
    cv::Mat out;
    cv::cvtColor(bgr, out, cv::COLOR_BGR2RGB);
    return out;
}

TEST_F(FileNetworks, PatternsMatchTheNetworksFormula)
{
    // The 3 x 3 kernel's edges show the image reaches the network without a border.
    const cv::Mat src = netfix::randomImage({37, 23}, 4);
    for (const FileForm &f : forms()) {
        const cv::Mat pointwise = expectPointwise(src, f.domain);
        const cv::Mat depthwise =
            standin::expectDepthwise(src, standin::kDehaze, f.domain, cv::BORDER_CONSTANT);
        // The fixture tells the byte range and the channel order apart.
        const standin::Domain other = f.domain.inScale == 1.0 ? standin::kUnit : standin::kBytes;
        // These two guards give the comparisons below their worth: with the other value range, or
        // with red and blue exchanged on the way in and out, the expected picture moves by more
        // than 8 levels somewhere, well outside the tolerance of 1.
        ASSERT_GT(netfix::maxDifference(pointwise, expectPointwise(src, other)), 8.0);
        ASSERT_GT(netfix::maxDifference(pointwise, swapRB(expectPointwise(swapRB(src), f.domain))), 8.0);

        cv::Mat dst;
        f.runMat(path("pointwise.onnx"), src, dst);
        EXPECT_LE(netfix::maxDifference(dst, pointwise), 1.0) << f.name;
        f.runMat(path("depthwise.onnx"), src, dst);
        EXPECT_LE(netfix::maxDifference(dst, depthwise), 1.0) << f.name;
    }
}

TEST_F(FileNetworks, HalvedOnlyPastTheLimit)
{
    // A single white pixel survives the pointwise network only at full size. The
    // sizes hold the limit's pixels and one more (41 x 97,561 = 4,000,001; 337 x
    // 4,273 = 1,440,001). Denoise's file form shares runMat's steps and limit.
    struct Case
    {
        const FileForm &form;
        cv::Size size;
    };
    const Case cases[] = {
        {forms()[0], {2000, 2000}},
        {forms()[0], {97561, 41}},
        {forms()[1], {1200, 1200}},
        {forms()[1], {4273, 337}},
    };
    const cv::Vec3b colour(40, 120, 210);
    const cv::Vec3b white(255, 255, 255);
    for (const Case &c : cases) {
        const FileForm &f = c.form;
        const cv::Size size = c.size;
        // The pointwise network maps a pixel without looking at its neighbours, so a 1 x 1 image
        // is enough to give the colour expected over the whole picture.
        const cv::Vec3b flat =
            expectPointwise(netfix::flatImage({1, 1}, colour), f.domain).at<cv::Vec3b>(0, 0);
        const cv::Vec3b lit = expectPointwise(netfix::flatImage({1, 1}, white), f.domain).at<cv::Vec3b>(0, 0);
        // Strictly greater: 2000 x 2000 is exactly 4,000,000 and stays whole, while 97,561 x 41 is
        // one pixel over and is halved.
        const bool halved = int64_t(size.area()) > f.limit;
        const cv::Point marker(size.width / 2, size.height / 2);
        cv::Mat src = netfix::flatImage(size, colour);
        src.at<cv::Vec3b>(marker) = white;
        cv::Mat dst(size, CV_8UC3);
        // Compared after the run to show that the result went into the caller's pixels and not
        // into a new allocation.
        const uchar *memory = dst.data;
        f.runMat(path("pointwise.onnx"), src, dst);
        const std::string label =
            std::string(f.name) + " " + std::to_string(size.width) + "x" + std::to_string(size.height);
        ASSERT_EQ(dst.size(), size) << label;
        EXPECT_EQ(dst.data, memory) << label;

        cv::Mat expected = netfix::flatImage(size, flat);
        // Seven pixels square, centred on the marker. In the flattest case, 41 rows, the marker is
        // at row 20 and the block covers rows 17 to 23, so it stays inside the image.
        const cv::Rect around(marker - cv::Point(3, 3), cv::Size(7, 7));
        if (halved) {
            // Blurred by the halving and enlarging, and the rest the flat colour.
            EXPECT_GT(cv::norm(cv::Mat(dst.at<cv::Vec3b>(marker)), cv::Mat(lit), cv::NORM_INF), 8) << label;
            // Copying the result's own block makes these 49 pixels compare equal, so the final
            // check judges the rest of the picture.
            dst(around).copyTo(expected(around));
        } else {
            expected.at<cv::Vec3b>(marker) = lit;
        }
        EXPECT_LE(netfix::maxDifference(dst, expected), 1.0) << label;
    }
}

TEST_F(FileNetworks, BuffersKeepTheirOwnStrides)
{
    const int width = 101;
    const int height = 4;
    // 101 pixels take 303 bytes, so each source row ends in 5 bytes of 0xEE. Code that took the
    // rows as packed would read those as pixels and shift the later rows.
    const int srcStride = 308;
    const cv::Mat pixels = netfix::randomImage({width, height}, 21);
    std::vector<uchar> src(size_t(srcStride) * height, 0xEE);
    for (int y = 0; y < height; ++y)
        std::memcpy(src.data() + size_t(y) * srcStride, pixels.ptr(y), size_t(width) * 3);
    for (const FileForm &f : forms()) {
        const cv::Mat expected = expectPointwise(pixels, f.domain);
        // 303 is a packed row, where the padding loop below has nothing to check; 312 leaves 9
        // bytes a row that must still hold 0x5A.
        for (const int dstStride : {303, 312}) {
            std::vector<uchar> dst(size_t(dstStride) * height, 0x5A);
            f.run(path("pointwise.onnx"), src.data(), width, height, srcStride, dst.data(), dstStride);
            const cv::Mat view(height, width, CV_8UC3, dst.data(), size_t(dstStride));
            EXPECT_LE(netfix::maxDifference(view, expected), 1.0) << f.name << " stride " << dstStride;
            for (int y = 0; y < height; ++y)
                for (int x = width * 3; x < dstStride; ++x)
                    ASSERT_EQ(dst[size_t(y) * dstStride + x], 0x5A) << f.name << " row padding written";
        }
    }
}

TEST_F(FileNetworks, UnusableFilesRaiseAndLeaveTheDestination)
{
    const QByteArray whole = netfix::retouchModel("dehaze_aod_256_256_cv.onnx");
    ASSERT_TRUE(write("garbage.onnx", QByteArray("not a network at all")));
    ASSERT_TRUE(write("truncated.onnx", whole.left(whole.size() / 2)));
    // Goes round write(), which refuses empty bytes.
    ASSERT_TRUE(standin::writeFile(m_dir.filePath(QStringLiteral("empty.onnx")), QByteArray()));
    // Only runs at 512 x 512.
    ASSERT_TRUE(write("fixed.onnx", netfix::cartoonModel("cartoon_portrait_fixed_512.onnx")));
    const cv::Mat src = netfix::randomImage({30, 20}, 5);
    // Shared by all the runs below and not refilled, so a write by one run also fails the checks
    // after it.
    std::vector<uchar> buffer(size_t(src.cols) * 3 * size_t(src.rows), 7);
    for (const FileForm &f : forms()) {
        for (const char *name :
             {"missing.onnx", "garbage.onnx", "truncated.onnx", "empty.onnx", "fixed.onnx"}) {
            cv::Mat dst(src.size(), CV_8UC3, cv::Scalar::all(7));
            EXPECT_THROW(f.runMat(path(name), src, dst), cv::Exception) << f.name << " " << name;
            // countNonZero takes a single channel, hence the reshape, which turns 30 x 20 pixels
            // into 20 rows of 90 values.
            EXPECT_EQ(cv::countNonZero(dst.reshape(1) != 7), 0) << f.name << " " << name;
            // Where a tool runs it, the failure is a code and nothing is written.
            const int code = runNetworkGuarded(f.name, [&] {
                f.run(path(name), src.data, src.cols, src.rows, int(src.step), buffer.data(), src.cols * 3);
            });
            EXPECT_EQ(code, IQNetworkFailed) << f.name << " " << name;
            EXPECT_EQ(std::count(buffer.begin(), buffer.end(), 7), std::ptrdiff_t(buffer.size()));
        }
    }
}

} // namespace
