#include "smoothscale.h"
#include "testutil.h"

#include <QDir>
#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace {

// Qt's layouts the scaler stands in for, and how it treats their fourth byte.
struct SmoothScaleFormat
{
    const char *name;
    QImage::Format format;
    SmoothScaleAlpha alpha;
};

const SmoothScaleFormat kSmoothScaleFormats[] = {
    {"RGB32", QImage::Format_RGB32, SmoothScaleAlpha::Opaque},
    {"RGBX8888", QImage::Format_RGBX8888, SmoothScaleAlpha::Opaque},
    {"ARGB32Premultiplied", QImage::Format_ARGB32_Premultiplied, SmoothScaleAlpha::Premultiplied},
    {"RGBA8888Premultiplied", QImage::Format_RGBA8888_Premultiplied, SmoothScaleAlpha::Premultiplied},
};

// Qt tells four cases apart, by whether each side grows (equal counts as growing) or shrinks.
struct SmoothScaleCase
{
    const char *name;
    int sourceWidth;
    int sourceHeight;
    int targetWidth;
    int targetHeight;
};

const SmoothScaleCase kSmoothScaleCases[] = {
    {"OnePixel", 1, 1, 1, 1},
    {"SameSize", 33, 17, 33, 17},
    {"OnePixelEnlarged", 1, 1, 5, 3},
    {"EnlargedBothWays", 13, 7, 37, 23},
    {"EnlargedFromTwoByTwo", 2, 2, 300, 200},
    {"AcrossEnlargedDownShrunk", 13, 23, 37, 7},
    {"AcrossShrunkDownEnlarged", 37, 7, 13, 23},
    {"ShrunkBothWays", 37, 23, 13, 7},
    {"ShrunkByOnePixel", 101, 99, 100, 98},
    {"HalfAndThird", 3, 2, 2, 3},
    {"ShrunkToOnePixel", 7, 5, 1, 1},
    {"OneRowShrunk", 500, 1, 7, 1},
    {"OneColumnShrunk", 1, 500, 1, 7},
    {"OneRowEnlarged", 3, 1, 8, 4},
    {"ColumnToRow", 1, 9, 9, 1},
    // A band of a photo shrunk across, and the tall result shrunk down.
    {"Band", 6000, 64, 160, 64},
    {"Column", 160, 4000, 160, 107},
    {"PhotoStrip", 6000, 300, 160, 8},
    // Past 16384 source pixels to one target pixel Qt's weights round to one each, and only
    // the first 16384 count.
    {"BeyondWeightResolution", 20000, 2, 1, 1},
};

// Filler for bytes outside rows, which must be neither read into pixels nor written.
constexpr uint8_t kSmoothScalePadding = 0xa7;

// Random valid pixels (premultiplied: each colour byte at most alpha; opaque: alpha 0xff) in
// rows padded with extra bytes, whose image shares the buffer.
struct PaddedPicture
{
    PaddedPicture(int width, int height, const SmoothScaleFormat &format, uint32_t seed, int padding = 20)
        : stride(4 * qsizetype(width) + padding), bytes(size_t(stride) * size_t(height), kSmoothScalePadding),
          image(bytes.data(), width, height, stride, format.format)
    {
        uint32_t state = seed * 2654435761u + 1;
        const auto next = [&] {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            return state;
        };
        const bool opaque = format.alpha == SmoothScaleAlpha::Opaque;
        // The byte that holds alpha: the top one of ARGB32's word, the last of RGBA8888's.
        const int alphaAt =
            format.format == QImage::Format_ARGB32_Premultiplied || format.format == QImage::Format_RGB32
                ? (Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? 3 : 0)
                : 3;
        for (int y = 0; y < height; ++y) {
            uint8_t *p = bytes.data() + y * stride;
            for (int x = 0; x < width; ++x, p += 4) {
                const uint32_t r = next();
                // A quarter of the pixels opaque and some transparent, as edges of real pictures.
                const int alpha = opaque || (r & 3) == 0 ? 255 : (r & 12) == 0 ? 0 : int(r >> 24);
                for (int c = 0; c < 4; ++c)
                    p[c] = uint8_t(c == alphaAt ? alpha : int(next() % uint32_t(alpha + 1)));
            }
        }
    }

    // The image shares the bytes.
    PaddedPicture(const PaddedPicture &) = delete;
    PaddedPicture &operator=(const PaddedPicture &) = delete;

    qsizetype stride;
    std::vector<uint8_t> bytes;
    QImage image;
};

// A target with padded rows, filled with the padding byte.
struct PaddedTarget
{
    PaddedTarget(int width, int height)
        : width(width), height(height), stride(4 * qsizetype(width) + 8),
          bytes(size_t(stride) * size_t(height), kSmoothScalePadding)
    {}

    const uint8_t *row(int y) const { return bytes.data() + y * stride; }

    int width;
    int height;
    qsizetype stride;
    std::vector<uint8_t> bytes;
};

bool scaledInto(const PaddedPicture &source, PaddedTarget &target, SmoothScaleAlpha alpha,
                SmoothScaleCode code = SmoothScaleCode::Fastest, int firstRow = 0,
                int endRow = std::numeric_limits<int>::max())
{
    return smoothScale32(source.bytes.data(), source.image.width(), source.image.height(), source.stride,
                         target.bytes.data(), target.width, target.height, target.stride, alpha, firstRow,
                         endRow, code);
}

// Empty when target holds expected's pixels in rows [firstRow, endRow) and the padding byte
// everywhere else; otherwise where it first does not, with both pictures written to the
// output folder under name.
std::string differenceFrom(const QImage &expected, const PaddedTarget &target, const QString &name,
                           int firstRow = 0, int endRow = -1)
{
    if (endRow < 0)
        endRow = target.height;
    if (expected.size() != QSize(target.width, target.height))
        return "Qt's result is " + std::to_string(expected.width()) + " x " +
               std::to_string(expected.height());
    std::string difference;
    for (int y = 0; y < target.height && difference.empty(); ++y) {
        const uint8_t *row = target.row(y);
        const bool written = y >= firstRow && y < endRow;
        for (int x = 0; x < target.width && difference.empty(); ++x) {
            uint32_t here = 0;
            std::memcpy(&here, row + 4 * x, 4);
            uint32_t wanted = 0x01010101u * kSmoothScalePadding;
            if (written)
                std::memcpy(&wanted, expected.constScanLine(y) + 4 * x, 4);
            if (here != wanted)
                difference = "first differing pixel (" + std::to_string(x) + ", " + std::to_string(y) +
                             "): " + QString::number(here, 16).toStdString() + ", wanted " +
                             QString::number(wanted, 16).toStdString() +
                             (written ? " from Qt" : " (untouched)");
        }
        for (qsizetype i = 4 * qsizetype(target.width); i < target.stride && difference.empty(); ++i)
            if (row[i] != kSmoothScalePadding)
                difference = "row " + std::to_string(y) + " written past its end";
    }
    if (!difference.empty()) {
        QDir().mkpath(testutil::outputPath(QString()));
        expected.save(testutil::outputPath(name + QStringLiteral("_qt.png")));
        QImage(target.bytes.data(), target.width, target.height, target.stride, expected.format())
            .save(testutil::outputPath(name + QStringLiteral("_here.png")));
    }
    return difference;
}

QImage qtScaled(const QImage &image, int width, int height)
{
    return image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

using SmoothScaleParam = std::tuple<SmoothScaleCase, SmoothScaleFormat>;

class SmoothScaleMatchesQt : public ::testing::TestWithParam<SmoothScaleParam>
{};

// Both the vector code and the plain loops give Qt's bytes, and only the target rows' bytes.
TEST_P(SmoothScaleMatchesQt, ByteForByte)
{
    const auto &[scale, format] = GetParam();
    const PaddedPicture source(scale.sourceWidth, scale.sourceHeight, format,
                               uint32_t(scale.sourceWidth * 31 + scale.targetHeight));
    const QImage expected = qtScaled(source.image, scale.targetWidth, scale.targetHeight);
    for (const SmoothScaleCode code : {SmoothScaleCode::Fastest, SmoothScaleCode::Portable}) {
        const bool portable = code == SmoothScaleCode::Portable;
        SCOPED_TRACE(portable ? "plain loops" : "fastest code");
        PaddedTarget target(scale.targetWidth, scale.targetHeight);
        ASSERT_TRUE(scaledInto(source, target, format.alpha, code));
        EXPECT_EQ(differenceFrom(expected, target,
                                 QStringLiteral("smoothscale_%1_%2%3")
                                     .arg(QLatin1String(scale.name), QLatin1String(format.name),
                                          portable ? QStringLiteral("_portable") : QString())),
                  "");
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, SmoothScaleMatchesQt,
                         ::testing::Combine(::testing::ValuesIn(kSmoothScaleCases),
                                            ::testing::ValuesIn(kSmoothScaleFormats)),
                         [](const ::testing::TestParamInfo<SmoothScaleParam> &info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::get<1>(info.param).name;
                         });

// One size for each of Qt's four cases, and equal sizes.
const SmoothScaleCase kSmoothScaleKinds[] = {
    {"EnlargedBothWays", 13, 7, 37, 23},
    {"AcrossEnlargedDownShrunk", 13, 230, 37, 7},
    {"AcrossShrunkDownEnlarged", 370, 7, 13, 23},
    {"ShrunkBothWays", 370, 230, 13, 7},
    {"SameSize", 33, 17, 33, 17},
};

// Threads writing disjoint row ranges of one target at once put together Qt's picture; a
// range writes its rows only.
TEST(SmoothScale, RowRangesMakeTheWholePicture)
{
    const SmoothScaleFormat &format = kSmoothScaleFormats[2];
    for (const SmoothScaleCase &scale : kSmoothScaleKinds) {
        SCOPED_TRACE(scale.name);
        const PaddedPicture source(scale.sourceWidth, scale.sourceHeight, format, 7);
        const QImage expected = qtScaled(source.image, scale.targetWidth, scale.targetHeight);
        PaddedTarget whole(scale.targetWidth, scale.targetHeight);
        const int ends[] = {0, 1, scale.targetHeight / 2, scale.targetHeight - 1, scale.targetHeight};
        bool done[4] = {};
        std::vector<std::thread> threads;
        for (int i = 0; i < 4; ++i)
            threads.emplace_back([&, i] {
                done[i] =
                    scaledInto(source, whole, format.alpha, SmoothScaleCode::Fastest, ends[i], ends[i + 1]);
            });
        for (std::thread &thread : threads)
            thread.join();
        for (const bool ok : done)
            EXPECT_TRUE(ok);
        EXPECT_EQ(differenceFrom(expected, whole, QStringLiteral("smoothscale_ranges_%1").arg(scale.name)),
                  "");

        for (const SmoothScaleCode code : {SmoothScaleCode::Fastest, SmoothScaleCode::Portable}) {
            PaddedTarget part(scale.targetWidth, scale.targetHeight);
            ASSERT_TRUE(scaledInto(source, part, format.alpha, code, 2, 5));
            EXPECT_EQ(
                differenceFrom(expected, part, QStringLiteral("smoothscale_range_%1").arg(scale.name), 2, 5),
                "");
        }
    }
}

// An opaque picture's alpha bytes reach none of the result's bytes: the result is Qt's for
// the same picture with alpha 0xff, though Qt itself carries stray alpha into an enlargement.
TEST(SmoothScale, OpaqueIgnoresTheSourceAlpha)
{
    const SmoothScaleFormat &opaque = kSmoothScaleFormats[0];
    for (const SmoothScaleCase &scale : kSmoothScaleKinds) {
        SCOPED_TRACE(scale.name);
        // A valid picture for Qt, then stray bytes in the source's alpha.
        PaddedPicture source(scale.sourceWidth, scale.sourceHeight, opaque, 11);
        const QImage valid = source.image.copy();
        for (int y = 0; y < valid.height(); ++y)
            for (int x = 0; x < valid.width(); ++x)
                source.bytes[size_t(y * source.stride + 4 * x + 3)] = uint8_t(x * 37 + y * 11);
        const QImage expected = qtScaled(valid, scale.targetWidth, scale.targetHeight);
        for (const SmoothScaleCode code : {SmoothScaleCode::Fastest, SmoothScaleCode::Portable}) {
            PaddedTarget target(scale.targetWidth, scale.targetHeight);
            ASSERT_TRUE(scaledInto(source, target, opaque.alpha, code));
            EXPECT_EQ(
                differenceFrom(expected, target, QStringLiteral("smoothscale_opaque_%1").arg(scale.name)),
                "");
        }
    }
}

// Sums of thousands of white pixels along either side, where a narrow running sum would wrap
// around, keep the picture white.
TEST(SmoothScale, LongSpansOfWhiteStayWhite)
{
    const SmoothScaleCase spans[] = {
        {"LongRow", 20000, 2, 1, 1},
        {"LongRowEnlargedDown", 20000, 1, 3, 2},
        {"LongColumnEnlargedAcross", 4, 20000, 5, 1},
        {"LongColumn", 8, 20000, 3, 1},
    };
    const SmoothScaleFormat &format = kSmoothScaleFormats[2];
    for (const SmoothScaleCase &scale : spans) {
        SCOPED_TRACE(scale.name);
        PaddedPicture source(scale.sourceWidth, scale.sourceHeight, format, 5);
        for (int y = 0; y < scale.sourceHeight; ++y)
            std::memset(source.bytes.data() + y * source.stride, 0xff, 4 * size_t(scale.sourceWidth));
        const QImage expected = qtScaled(source.image, scale.targetWidth, scale.targetHeight);
        ASSERT_EQ(expected.pixel(0, 0), 0xffffffffu);
        for (const SmoothScaleCode code : {SmoothScaleCode::Fastest, SmoothScaleCode::Portable}) {
            PaddedTarget target(scale.targetWidth, scale.targetHeight);
            ASSERT_TRUE(scaledInto(source, target, format.alpha, code));
            EXPECT_EQ(
                differenceFrom(expected, target, QStringLiteral("smoothscale_white_%1").arg(scale.name)), "");
        }
    }
}

// Sizes and buffers it refuses, writing nothing; row ranges outside the target write nothing
// and succeed.
TEST(SmoothScale, RefusesEmptySizesAndShortStrides)
{
    const PaddedPicture source(8, 6, kSmoothScaleFormats[2], 3, 0);
    const uint8_t *bits = source.bytes.data();
    struct Call
    {
        const char *what;
        const uint8_t *source;
        int sourceWidth;
        int sourceHeight;
        qsizetype sourceStride;
        int targetWidth;
        int targetHeight;
        qsizetype targetStride;
        bool accepted;
    };
    const Call calls[] = {
        {"no source", nullptr, 8, 6, 32, 4, 3, 16, false},
        {"empty source width", bits, 0, 6, 32, 4, 3, 16, false},
        {"negative source height", bits, 8, -6, 32, 4, 3, 16, false},
        {"empty target width", bits, 8, 6, 32, 0, 3, 16, false},
        {"empty target height", bits, 8, 6, 32, 4, 0, 16, false},
        {"short source stride", bits, 8, 6, 31, 4, 3, 16, false},
        {"short target stride", bits, 8, 6, 32, 4, 3, 15, false},
        {"negative stride", bits + 5 * 32, 8, 6, -32, 4, 3, 16, false},
        {"exact strides", bits, 8, 6, 32, 4, 3, 16, true},
    };
    for (const Call &call : calls) {
        SCOPED_TRACE(call.what);
        std::vector<uint8_t> target(64, kSmoothScalePadding);
        EXPECT_EQ(smoothScale32(call.source, call.sourceWidth, call.sourceHeight, call.sourceStride,
                                target.data(), call.targetWidth, call.targetHeight, call.targetStride,
                                SmoothScaleAlpha::Premultiplied),
                  call.accepted);
        if (!call.accepted) {
            EXPECT_EQ(target, std::vector<uint8_t>(64, kSmoothScalePadding));
        }
    }
    EXPECT_FALSE(smoothScale32(bits, 8, 6, 32, nullptr, 4, 3, 16, SmoothScaleAlpha::Premultiplied));

    const QImage expected = qtScaled(source.image, 4, 3);
    const std::pair<int, int> ranges[] = {{3, 3}, {5, 9}, {-4, 0}, {2, 1}};
    for (const auto &[firstRow, endRow] : ranges) {
        PaddedTarget target(4, 3);
        EXPECT_TRUE(scaledInto(source, target, SmoothScaleAlpha::Premultiplied, SmoothScaleCode::Fastest,
                               firstRow, endRow));
        EXPECT_EQ(differenceFrom(expected, target, QStringLiteral("smoothscale_norows"), 0, 0), "")
            << firstRow << " to " << endRow;
    }
    // A range reaching past both ends is the whole target.
    PaddedTarget target(4, 3);
    EXPECT_TRUE(scaledInto(source, target, SmoothScaleAlpha::Premultiplied, SmoothScaleCode::Fastest, -4, 9));
    EXPECT_EQ(differenceFrom(expected, target, QStringLiteral("smoothscale_clamped")), "");
}

} // namespace
