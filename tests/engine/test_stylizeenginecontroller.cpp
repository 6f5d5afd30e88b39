// The Stylize controller over the stand-in networks: the model of each mode, the
// small portrait network, the size reduction and the model-file failures.
#include "iqenginedatasource.h"
#include "iqnetworkrun.h"
#include "iqstylizeenginecontroller.h"
#include "networkfixtures.h"
#include "standincipher.h"
#include "standinkit.h"
#include "testutil.h"

#include <QDir>

#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <cstring>

namespace {

using netfix::Expectation;
using netfix::holds;

// Looks for the Models folder under folder instead of beside the executable.
class ModelFolder : public IQStylizeEngineController
{
public:
    // The base class finds model files through modelPath, so overriding that one method redirects
    // the lookup to a folder the test prepares or leaves out.
    explicit ModelFolder(QString folder) : m_folder(std::move(folder)) {}
    // The two strings are joined without a separator, so relative has to begin with a slash to
    // name a file under m_folder.
    QString modelPath(const QString &relative) override { return m_folder + relative; }

private:
    QString m_folder;
};

// Serves chosen bytes in place of every model.
class ModelOverride : public IQStylizeEngineController
{
public:
    explicit ModelOverride(QByteArray bytes) : m_bytes(std::move(bytes)) {}
    // Both arguments are ignored: whichever model a mode asks for, it gets the same bytes, so one
    // object can drive the failure path of several modes.
    QByteArray loadModel(const QString &, bool) override { return m_bytes; }

private:
    QByteArray m_bytes;
};

// Builds the reference result for a mode from 1 to 8. Modes 3 to 8 index kStyles from 0 to 5, so
// mode 0 must be handled by the caller: it would read kStyles[-3]. smallPortrait matters in mode 1
// and is ignored elsewhere.
Expectation expectationOf(int mode, bool smallPortrait = false)
{
    if (mode == 1)
        return [smallPortrait](const cv::Mat &m) {
            return standin::expectPointwise(m, smallPortrait ? standin::kCartoon96 : standin::kCartoon512,
                                            standin::kSigned);
        };
    if (mode == 2)
        return [](const cv::Mat &m) { return standin::expectLifestyle(m, cv::BORDER_REPLICATE); };
    return [mode](const cv::Mat &m) {
        return standin::expectPointwise(m, standin::kStyles[mode - 3], standin::kBytes);
    };
}

// Runs controller's mode over src into a fresh destination filled with 9.
std::unique_ptr<IQBGRData> runMode(IQStylizeEngineController &controller, const cv::Mat &src, int mode,
                                   int *code = nullptr)
{
    // setData takes a bare pointer, so this local buffer has to live until process has returned.
    // Every call sets its own data and mode first, which lets one controller go through images of
    // different sizes.
    auto source = netfix::bufferOf(src);
    controller.setData(source.get(), QImage());
    controller.setMode(mode);
    auto dst = IQBGRData::create(src.cols, src.rows);
    // The fill makes an untouched destination recognisable: after a failed run the tests ask
    // holds(*dst, 9), which a partly written result would not pass.
    std::memset(dst->data, 9, dst->byteCount());
    const uchar *memory = dst->data;
    const int result = controller.process(dst.get(), nullptr);
    // The controller must write into the buffer it was given, not swap in another one, because the
    // caller goes on using that memory.
    EXPECT_EQ(dst->data, memory);
    // Without a code pointer the run itself must succeed. Tests that expect a failure pass one and
    // check the value themselves.
    if (code)
        *code = result;
    else
        EXPECT_EQ(result, 0) << "mode " << mode;
    return dst;
}

TEST(StylizeEngineController, EachModeRunsItsOwnNetwork)
{
    const cv::Vec3b colour(70, 140, 210);
    // Both sides are above 96, so mode 1 takes the 512 network here, matching the default
    // smallPortrait = false in expectationOf.
    const cv::Size size(120, 100);
    // One controller serves all eight modes in turn, so a network kept from the previous mode
    // would show up as a wrong colour.
    IQStylizeEngineController controller;
    for (int mode = 1; mode <= 8; ++mode) {
        auto dst = runMode(controller, netfix::flatImage(size, colour), mode);
        EXPECT_LE(netfix::maxDifference(netfix::viewOf(*dst),
                                        netfix::flatExpected(size, colour, expectationOf(mode))),
                  1.0)
            << "mode " << mode;
    }
}

TEST(StylizeEngineController, ModesWithoutANetwork)
{
    const cv::Mat pattern = netfix::randomImage({13, 11}, 2);
    IQStylizeEngineController controller;
    EXPECT_EQ(controller.mode(), 0);
    auto dst = runMode(controller, pattern, 0);
    EXPECT_EQ(netfix::maxDifference(netfix::viewOf(*dst), pattern), 0.0) << "mode 0 copies";
    // Modes outside 0 to 8 still return 0, which runMode checks because no code pointer is passed,
    // but unlike mode 0 they copy nothing: the fill of 9 stays.
    for (const int mode : {9, -1, 100}) {
        dst = runMode(controller, pattern, mode);
        EXPECT_TRUE(holds(*dst, 9)) << "mode " << mode << " wrote the destination";
    }
    EXPECT_TRUE(controller.modelBytes(0).isEmpty());
    EXPECT_TRUE(controller.modelBytes(9).isEmpty());
}

TEST(StylizeEngineController, SmallImagesTakeTheSmallPortraitNetwork)
{
    struct Case
    {
        cv::Size size;
        bool small;
    };
    // One side of at most 96 is enough for the small network, and the limit is inclusive: 96 x 400
    // is small although its long side is not, while 97 x 97 is already large.
    const Case cases[] = {{{96, 400}, true}, {{400, 96}, true},  {{96, 96}, true},
                          {{97, 97}, false}, {{97, 400}, false}, {{30, 20}, true}};
    const cv::Vec3b colour(20, 200, 120);
    IQStylizeEngineController controller;
    for (const Case &c : cases) {
        auto dst = runMode(controller, netfix::flatImage(c.size, colour), 1);
        const Expectation expect = expectationOf(1, c.small);
        EXPECT_LE(netfix::maxDifference(netfix::viewOf(*dst), netfix::flatExpected(c.size, colour, expect)),
                  1.0)
            << c.size << (c.small ? " wants the 96 network" : " wants the 512 network");
    }
}

TEST(StylizeEngineController, NetworkSizeShrinksLargeImages)
{
    struct Case
    {
        cv::Size size;
        cv::Size network;
    };
    // The expected sizes fit a divisor of pixels / 4,000,000 rounded up, applied to both sides
    // with truncation. 2000 x 2000 is exactly 4 million and stays; 2001 x 2000 is divided by 2 and
    // 6000 x 4000 by 6, giving 4000 / 6 = 666. In the last row 1 / 2 would be 0, so a side is kept
    // at 1 or more.
    const Case cases[] = {
        {{2000, 2000}, {2000, 2000}},
        {{2001, 2000}, {1000, 1000}},
        {{6000, 4000}, {1000, 666}},
        {{4000, 1000}, {4000, 1000}},
        {{4001, 1000}, {2000, 500}},
        {{12000, 1000}, {4000, 333}},
        {{1, 1}, {1, 1}},
        {{4000001, 1}, {2000000, 1}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IQStylizeEngineController::networkSize(c.size), c.network) << c.size;
}

TEST(StylizeEngineController, LargeImagesComeBackAtTheirSize)
{
    // One odd pixel keeps its own colour only when the network sees the full size.
    const cv::Vec3b colour(60, 130, 200);
    const cv::Vec3b odd(255, 0, 40);
    const Expectation candy = expectationOf(3);
    // The style expectation works pixel by pixel, so a 1 x 1 image is enough to learn what a
    // colour turns into.
    const cv::Vec3b flatOut = candy(netfix::flatImage({1, 1}, colour)).at<cv::Vec3b>(0, 0);
    const cv::Vec3b oddOut = candy(netfix::flatImage({1, 1}, odd)).at<cv::Vec3b>(0, 0);
    IQStylizeEngineController controller;
    // The two sizes lie on either side of the limit: the first is run as it is, the second goes
    // through the network at 1000 x 1000.
    for (const cv::Size size : {cv::Size(2000, 2000), cv::Size(2001, 2000)}) {
        cv::Mat src = netfix::flatImage(size, colour);
        src.at<cv::Vec3b>(1000, 1000) = odd;
        auto dst = runMode(controller, src, 3);
        const cv::Mat out = netfix::viewOf(*dst);
        // The infinity norm is the largest difference over the three channels. At full size the
        // odd pixel must match its own styled colour within 1; after shrinking and enlarging it
        // has blended with its neighbours and must miss by more than 20.
        const double oddError =
            cv::norm(cv::Mat(out.at<cv::Vec3b>(1000, 1000)), cv::Mat(oddOut), cv::NORM_INF);
        if (size.width == 2000)
            EXPECT_LE(oddError, 1.0) << "not run at full size";
        else
            EXPECT_GT(oddError, 20.0) << "not shrunk";
        // The enlargement spreads the odd pixel over a few neighbours. A block from 990 to 1010 in
        // both directions is painted with the flat result in a copy, so that everything outside it
        // can be compared strictly.
        cv::Mat away = out.clone();
        away(cv::Rect(990, 990, 21, 21)).setTo(cv::Scalar(flatOut[0], flatOut[1], flatOut[2]));
        EXPECT_LE(netfix::maxDifference(away, netfix::flatImage(size, flatOut)), 1.0) << size;
    }

    // 24 megapixels run at 1000 x 666 and are enlarged back.
    const cv::Size photo(6000, 4000);
    auto dst = runMode(controller, netfix::flatImage(photo, colour), 5);
    EXPECT_LE(
        netfix::maxDifference(netfix::viewOf(*dst), netfix::flatExpected(photo, colour, expectationOf(5))),
        1.0);
}

// The network input is shrunk bilinearly and its output enlarged bicubically: on noise the
// neighbouring methods give other pixels.
TEST(StylizeEngineController, ShrinkIsBilinearAndEnlargementBicubic)
{
    const cv::Size size(3000, 2700); // 8.1 megapixels: m = 3, the network sees 1000 x 900
    const cv::Size network(1000, 900);
    cv::Mat src(size, CV_8UC3);
    // The fixed seed makes the noise, and with it the differences measured below, the same on
    // every run. The upper bound 256 is exclusive.
    cv::RNG rng(7);
    rng.fill(src, cv::RNG::UNIFORM, 0, 256);
    IQStylizeEngineController controller;
    auto dst = runMode(controller, src, 3);
    const cv::Mat got = netfix::viewOf(*dst);
    const Expectation candy = expectationOf(3);
    // Rebuilds the whole path outside the controller: shrink to the network size, apply the style,
    // enlarge to the original size. The two arguments choose the interpolation of each resize.
    auto through = [&](int shrink, int enlarge) {
        cv::Mat small, out;
        cv::resize(src, small, network, 0, 0, shrink);
        cv::resize(candy(small), out, size, 0, 0, enlarge);
        return out;
    };
    EXPECT_LE(netfix::maxDifference(got, through(cv::INTER_LINEAR, cv::INTER_CUBIC)), 2.0);
    // Each row changes one of the two resizes and keeps the other. At a factor of exactly 3,
    // bilinear sampling lands on the middle pixel of each block of 3 x 3, nearest takes a corner
    // one and area averages all nine, so noise separates them. The right pair must stay within 2
    // and the others must exceed 4, which leaves a gap between the limits.
    const struct
    {
        int shrink, enlarge;
        const char *name;
    } others[] = {
        {cv::INTER_AREA, cv::INTER_CUBIC, "area shrink"},
        {cv::INTER_NEAREST, cv::INTER_CUBIC, "nearest shrink"},
        {cv::INTER_LINEAR, cv::INTER_LINEAR, "bilinear enlargement"},
        {cv::INTER_LINEAR, cv::INTER_NEAREST, "nearest enlargement"},
        {cv::INTER_LINEAR, cv::INTER_LANCZOS4, "Lanczos enlargement"},
    };
    for (const auto &o : others)
        EXPECT_GT(netfix::maxDifference(got, through(o.shrink, o.enlarge)), 4.0) << o.name;
}

TEST(StylizeEngineController, LifestyleShrinksToo)
{
    // The lifestyle graph's replicated border keeps a flat image flat at any size.
    const cv::Vec3b colour(200, 30, 100);
    IQStylizeEngineController controller;
    // 4.2 million pixels, so the network sees 1050 x 1000. The flat input passes through both
    // resizes unchanged, which leaves the network's own effect to compare.
    const cv::Size size(2100, 2000);
    auto dst = runMode(controller, netfix::flatImage(size, colour), 2);
    EXPECT_LE(
        netfix::maxDifference(netfix::viewOf(*dst), netfix::flatExpected(size, colour, expectationOf(2))),
        1.0);
}

TEST(StylizeEngineController, MissingAndDamagedModelsLeaveTheDestination)
{
    const cv::Mat pattern = netfix::randomImage({40, 24}, 6);
    int code = 0;

    // No Models folder at all.
    ModelFolder missing(testutil::outputPath(QStringLiteral("no-such-folder")));
    auto dst = runMode(missing, pattern, 3, &code);
    EXPECT_EQ(code, IQNetworkNoModel);
    EXPECT_TRUE(holds(*dst, 9));

    // A style file whose second chunk is corrupt: the loader hands out nothing of it.
    const QString folder = testutil::outputPath(QStringLiteral("damaged-models"));
    // The damaged file is made from a working model, so the flipped bit below is the one thing
    // that can make the loader refuse it.
    const QByteArray plain = standin::readFile(standin::plainModelPath(QStringLiteral("udnies.onnx")));
    ASSERT_GT(plain.size(), 100);
    // The first chunk (a full 81,920 bytes) holds half the network and zeros.
    QByteArray first = plain.left(plain.size() / 2);
    // Zeros fill the first piece up to one whole chunk. This needs half of the model to be no
    // larger than kChunkSize, or the count would be negative.
    first.append(standin::kChunkSize - first.size(), '\0');
    QByteArray file = standin::encryptChunks({{first, false}, {plain.mid(plain.size() / 2), true}});
    // Flips a single bit near the end of the file, which lies in the second chunk. The first chunk
    // stays intact, so a loader that passed on what it had read so far would not end in
    // IQNetworkNoModel.
    file[file.size() - 5] = char(file[file.size() - 5] ^ 0x40);
    ASSERT_TRUE(standin::writeFile(folder + "/Models/Style/udnies.onnx", file));
    ModelFolder damaged(folder);
    dst = runMode(damaged, pattern, 7, &code);
    EXPECT_EQ(code, IQNetworkNoModel);
    EXPECT_TRUE(holds(*dst, 9));

    // Damaged embedded models, and previews of them.
    ModelOverride garbage(QByteArray("\x0a\x05junk!", 7));
    for (const int mode : {1, 2, 4}) {
        dst = runMode(garbage, pattern, mode, &code);
        EXPECT_EQ(code, IQNetworkFailed) << mode;
        EXPECT_TRUE(holds(*dst, 9)) << mode;
        // The buffer from bufferOf is a temporary that dies at the end of this statement, so
        // copy() must take the pixels within it.
        const QImage image = borrowedImage(*netfix::bufferOf(pattern)).copy();
        // A preview has no return code; on failure it hands back the picture it was given.
        EXPECT_EQ(garbage.processImage(image), image) << "mode " << mode << " preview changed";
    }
}

TEST(StylizeEngineController, PreviewsOfEveryMode)
{
    const cv::Vec3b colour(50, 100, 220);
    const QImage image =
        QImage(netfix::flatImage({96, 96}, colour).data, 96, 96, 96 * 3, QImage::Format_BGR888).copy();
    IQStylizeEngineController controller;
    for (const int mode : {0, 1, 2, 3, 8}) {
        controller.setMode(mode);
        const QImage preview = controller.processImage(image);
        // Format and size are asserted, not just expected, because the view below reads the
        // preview as 96 rows of 96 three-byte pixels.
        ASSERT_EQ(preview.format(), QImage::Format_BGR888);
        ASSERT_EQ(preview.size(), QSize(96, 96));
        // The view borrows the preview's memory and is only read. The step comes from bytesPerLine
        // because QImage may pad its rows.
        const cv::Mat view(96, 96, CV_8UC3, const_cast<uchar *>(preview.constBits()),
                           size_t(preview.bytesPerLine()));
        // Mode 0 is compared with the input itself, as expectationOf has no entry for it. The 96 x
        // 96 picture is small enough for the small portrait network, hence the true.
        const cv::Mat expected = mode == 0
                                     ? netfix::flatImage({96, 96}, colour)
                                     : netfix::flatExpected({96, 96}, colour, expectationOf(mode, true));
        EXPECT_LE(netfix::maxDifference(view, expected), 1.0) << "mode " << mode;
    }
}

TEST(StylizeEngineController, RunsThroughTheDataSource)
{
    auto ds = std::make_shared<IQEngineDataSource>();
    ds->setImage(QStringLiteral("style.png"), testutil::patternImage(64, 48), QImage());
    std::vector<int> codes;
    // Declared after codes, so it is destroyed first and takes the connection with it: the lambda
    // cannot write to a vector that is gone.
    QObject receiver;
    QObject::connect(ds.get(), &IQEngineDataSource::runFinished, &receiver,
                     [&](QImage, int code) { codes.push_back(code); });
    // viewOf does not own the pixels, so clone() has to copy them before the temporary from
    // copyWorking is released.
    const cv::Mat original = netfix::viewOf(*ds->copyWorking()).clone();

    auto controller = std::make_shared<IQStylizeEngineController>();
    controller->setData(ds->working(), QImage());
    controller->setMode(6);
    ds->run(controller);
    // The code arrives through the signal, so the working image is read after waiting for it.
    ASSERT_TRUE(testutil::waitFor([&] { return codes.size() == 1; }));
    const cv::Mat styled = netfix::viewOf(*ds->copyWorking()).clone();
    EXPECT_LE(netfix::maxDifference(styled, expectationOf(6)(original)), 1.0);

    // A missing style file reports a code and keeps the previous result.
    auto missing = std::make_shared<ModelFolder>(testutil::outputPath(QStringLiteral("no-such-folder")));
    missing->setData(ds->working(), QImage());
    missing->setMode(8);
    ds->run(missing);
    ASSERT_TRUE(testutil::waitFor([&] { return codes.size() == 2; }));
    EXPECT_EQ(codes, (std::vector<int>{0, IQNetworkNoModel}));
    // The comparison is exact: after the failed run the working image must still be the styled
    // one, byte for byte.
    EXPECT_EQ(netfix::maxDifference(netfix::viewOf(*ds->copyWorking()), styled), 0.0);
    ds->waitForDone();
}

} // namespace
