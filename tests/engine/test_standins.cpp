// The stand-in networks load through the controller's model loading and give the
// documented results in OpenCV at several sizes.
#include "iqbaseenginecontroller.h"
#include "standincipher.h"
#include "standinkit.h"
#include "testutil.h"

#include <opencv2/dnn.hpp>
#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// The same seed and size give the same bytes, so a failure can be repeated. The upper bound of
// fill is exclusive, which makes the values 0 to 255.
cv::Mat seededImage(int width, int height, int seed)
{
    cv::Mat image(height, width, CV_8UC3);
    cv::RNG rng(uint64_t(seed) + 1);
    rng.fill(image, cv::RNG::UNIFORM, 0, 256);
    return image;
}

// One forward pass the way the runners feed a network: bytes mapped by domain,
// planes R, G, B, output mapped back and returned in B, G, R.
cv::Mat forward(cv::dnn::Net &net, const cv::Mat &bgr, const standin::Domain &domain)
{
    cv::Mat values;
    bgr.convertTo(values, CV_32F, domain.inScale, domain.inOffset);
    // The empty size keeps the image's own dimensions, and the factor 1.0 leaves the values alone
    // because convertTo has already mapped them. The true argument swaps B and R.
    const cv::Mat blob = cv::dnn::blobFromImage(values, 1.0, cv::Size(), cv::Scalar(), true, false, CV_32F);
    net.setInput(blob, "", 1.0, cv::Scalar());
    const cv::Mat out = net.forward();
    std::vector<cv::Mat> images;
    // Gives one image per batch item, and the batch here holds one.
    cv::dnn::imagesFromBlob(out, images);
    cv::Mat bytes;
    // The conversion rounds and saturates, so outputs beyond the byte range clamp to 0 or 255.
    images.at(0).convertTo(bytes, CV_8UC3, domain.outScale, domain.outOffset);
    cv::cvtColor(bytes, bytes, cv::COLOR_RGB2BGR);
    return bytes;
}

// A wrong size or type returns a huge value, which fails the tolerance check with the case name
// instead of letting cv::norm throw. Otherwise the result is the largest difference in any single
// channel.
double largestDifference(const cv::Mat &a, const cv::Mat &b)
{
    if (a.size() != b.size() || a.type() != b.type())
        return 1e9;
    return cv::norm(a, b, cv::NORM_INF);
}

QByteArray loadedModel(const QString &path)
{
    IQBaseEngineController controller;
    return controller.loadModel(path, false);
}

// Pairs a model file with an independent formula for its result. The domain must be the one the
// formula assumes, since forward() maps bytes with it and expect computes in it.
struct NetCase
{
    const char *name;
    QString path;
    bool tensorflow;
    standin::Domain domain;
    std::function<cv::Mat(const cv::Mat &)> expect;
    std::vector<cv::Size> sizes;
};

std::vector<NetCase> embeddedCases()
{
    // The :/ prefix addresses Qt resources compiled into the program, so no files on disk are
    // needed.
    const QString retouch = QStringLiteral(":/ai/retouch/retouchmodels/");
    const QString cartoon = QStringLiteral(":/ai/cartoon/cartoonmodels/");
    using standin::kSigned;
    using standin::kUnit;
    // The two portrait networks list one size each because they accept no other; the rest run at
    // several sizes, including some that are not square.
    return {
        {"lowlight",
         retouch + "lowlight_12_12_cv.onnx",
         false,
         kUnit,
         [](const cv::Mat &m) { return standin::expectPointwise(m, standin::kLowlight, kUnit); },
         {{12, 12}, {36, 24}, {1212, 912}}},
        {"dehaze",
         retouch + "dehaze_aod_256_256_cv.onnx",
         false,
         kUnit,
         [](const cv::Mat &m) { return standin::expectDepthwise(m, standin::kDehaze, kUnit); },
         {{138, 138}, {31, 17}, {256, 256}}},
        {"denoise",
         retouch + "denoise_dudenet_512_512_cv.onnx",
         false,
         kUnit,
         [](const cv::Mat &m) { return standin::expectDepthwise(m, standin::kDenoise, kUnit); },
         {{1, 1}, {101, 37}, {512, 512}}},
        {"cartoon 512",
         cartoon + "cartoon_portrait_fixed_512.onnx",
         false,
         kSigned,
         [](const cv::Mat &m) { return standin::expectPointwise(m, standin::kCartoon512, kSigned); },
         {{512, 512}}},
        {"cartoon 96",
         cartoon + "cartoon_portrait_fixed_96.onnx",
         false,
         kSigned,
         [](const cv::Mat &m) { return standin::expectPointwise(m, standin::kCartoon96, kSigned); },
         {{96, 96}}},
        {"lifestyle",
         cartoon + "cartoon_lifestyle.pb",
         true,
         kSigned,
         [](const cv::Mat &m) { return standin::expectLifestyle(m, cv::BORDER_CONSTANT); },
         {{65, 65}, {40, 23}, {200, 130}}},
    };
}

cv::dnn::Net readNet(const QByteArray &bytes, bool tensorflow)
{
    // The TensorFlow graph is read without a separate text description, hence the null pointer and
    // zero length.
    return tensorflow ? cv::dnn::readNetFromTensorflow(bytes.constData(), size_t(bytes.size()), nullptr, 0)
                      : cv::dnn::readNetFromONNX(bytes.constData(), size_t(bytes.size()));
}

TEST(StandIns, EmbeddedNetworksGiveTheirDocumentedResults)
{
    // Counts up across all cases, so each network and size gets its own image.
    int seed = 0;
    for (const NetCase &c : embeddedCases()) {
        const QByteArray bytes = loadedModel(c.path);
        ASSERT_FALSE(bytes.isEmpty()) << c.name;
        for (const cv::Size &size : c.sizes) {
            // The network is read again for each size, so nothing from an earlier input shape can
            // carry over.
            cv::dnn::Net net = readNet(bytes, c.tensorflow);
            ASSERT_FALSE(net.empty()) << c.name;
            const cv::Mat image = seededImage(size.width, size.height, ++seed);
            // One grey level of difference is allowed for rounding.
            EXPECT_LE(largestDifference(forward(net, image, c.domain), c.expect(image)), 1.0)
                << c.name << " " << size;
        }
    }
}

TEST(StandIns, PortraitNetworksTakeOnlyTheirOwnSize)
{
    for (const char *name : {"cartoon_portrait_fixed_512.onnx", "cartoon_portrait_fixed_96.onnx"}) {
        const QByteArray bytes = loadedModel(QStringLiteral(":/ai/cartoon/cartoonmodels/") + name);
        // Loading stays outside EXPECT_THROW, so only the forward pass can satisfy it: 100 x 80
        // fits neither network.
        cv::dnn::Net net = readNet(bytes, false);
        EXPECT_THROW(forward(net, seededImage(100, 80, 1), standin::kSigned), cv::Exception) << name;
    }
}

TEST(StandIns, NetworksAreDistinguishableOnAFlatColour)
{
    // Every network changes a flat colour, and no two agree, so a test sees which
    // file a tool loaded and whether it swapped channels.
    const cv::Mat flat(4, 4, CV_8UC3, cv::Scalar(50, 100, 200));
    cv::Mat swapped;
    cv::cvtColor(flat, swapped, cv::COLOR_BGR2RGB);
    std::vector<std::pair<std::string, cv::Vec3b>> results;
    for (const NetCase &c : embeddedCases()) {
        results.emplace_back(c.name, c.expect(flat).at<cv::Vec3b>(1, 1));
        // Swaps B and R going in and again coming out. A network that treats B and R alike would
        // give the same colour both ways, and a tool that mixed up the channels would go
        // unnoticed.
        cv::Mat fromSwapped = c.expect(swapped);
        cv::cvtColor(fromSwapped, fromSwapped, cv::COLOR_RGB2BGR);
        EXPECT_NE(fromSwapped.at<cv::Vec3b>(1, 1), results.back().second)
            << c.name << " hides a channel swap";
    }
    // The style colours come from the formulas alone; no network runs in this test.
    for (int s = 0; s < 6; ++s)
        results.emplace_back(
            standin::kStyleNames[s],
            standin::expectPointwise(flat, standin::kStyles[s], standin::kBytes).at<cv::Vec3b>(0, 0));
    // Each pair is compared once: six embedded networks and six styles give 66 pairs.
    for (size_t a = 0; a < results.size(); ++a) {
        EXPECT_NE(results[a].second, cv::Vec3b(50, 100, 200)) << results[a].first;
        for (size_t b = a + 1; b < results.size(); ++b)
            EXPECT_NE(results[a].second, results[b].second) << results[a].first << " / " << results[b].first;
    }
}

TEST(StandIns, EncryptedModelsDecryptBesideTheExecutable)
{
    IQBaseEngineController controller;
    // The face model is compared byte by byte only, while the style models are also run.
    std::vector<QString> names = {QStringLiteral("/Models/Face/facev5s.onnx")};
    for (const char *style : standin::kStyleNames)
        names.push_back(QStringLiteral("/Models/Style/%1.onnx").arg(QLatin1String(style)));
    int seed = 100;
    for (const QString &name : names) {
        const QByteArray bytes = controller.loadModel(controller.modelPath(name), true);
        // section('/', -1) keeps the part after the last slash, for example facev5s.onnx, which is
        // the name of the plain copy.
        const QByteArray plain = standin::readFile(standin::plainModelPath(name.section('/', -1)));
        // Two empty arrays would compare equal, so the plain file must be shown to hold something
        // first.
        ASSERT_FALSE(plain.isEmpty()) << name.toStdString();
        // A plain boolean check keeps a failure from printing whole model files.
        EXPECT_TRUE(bytes == plain) << name.toStdString();
        for (int s = 0; s < 6; ++s) {
            // The end of the path selects the formula that belongs to the loaded style.
            if (!name.endsWith(QLatin1String(standin::kStyleNames[s]) + ".onnx"))
                continue;
            // The second size is neither square nor a multiple of the first, which shows that the
            // style networks are not tied to one input size.
            for (const cv::Size size : {cv::Size(224, 224), cv::Size(33, 50)}) {
                cv::dnn::Net net = readNet(bytes, false);
                const cv::Mat image = seededImage(size.width, size.height, ++seed);
                EXPECT_LE(
                    largestDifference(forward(net, image, standin::kBytes),
                                      standin::expectPointwise(image, standin::kStyles[s], standin::kBytes)),
                    1.0)
                    << name.toStdString() << " " << size;
            }
        }
    }
}

} // namespace
