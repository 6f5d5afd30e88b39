/*
 * Checks the conversion of premultiplied pixels to plain alpha, and the scaling of pictures that
 * already have plain alpha. The conversion tests sweep alpha and colour values, work out the
 * expected RGBA bytes with a plain integer formula, and compare them byte for byte with the
 * fastest and the portable code, run over the whole input and over short pieces. The 32-bit
 * conversion is also run in place and held against Qt's own. The scaling test builds a picture
 * with an alpha ramp and allows one level of difference from QImage::scaled.
 */
#include "decodedimage.h"
#include "imagefixtures.h"
#include "unpremultiply.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace plainalpha {

// The nearest level to colour * 255 / alpha, halves up, at most 255.
uint32_t nearestPlain(uint64_t colour, uint64_t alpha)
{
    // Adding half the divisor before dividing rounds halves up: colour 1 with alpha 2 gives (510 +
    // 2) / 4 = 128 for 127.5. Alpha 0 has no quotient and gives 0; a colour above alpha would pass
    // 255 and is capped.
    return alpha == 0 ? 0 : uint32_t(std::min<uint64_t>((510 * colour + alpha) / (2 * alpha), 255));
}

const UnpremultiplyCode kUnpremultiplyCodes[] = {UnpremultiplyCode::Fastest, UnpremultiplyCode::Portable};

// out for count pixels of in (of pixelBytes each) made in one call, and again in calls of 1 to
// 7 pixels in turn, so that the loops' bodies and every length of tail are taken.
template <typename Pixel, typename Convert>
void convertedBothWays(const std::vector<Pixel> &in, size_t pixelValues, Convert convert,
                       std::vector<uint8_t> *whole, std::vector<uint8_t> *pieces)
{
    // pixelValues is the number of vector elements in a pixel: 1 for packed 32-bit words, 4 for
    // 16-bit channels. The output has 4 bytes a pixel either way.
    const size_t count = in.size() / pixelValues;
    whole->assign(4 * count, 0);
    pieces->assign(4 * count, 0);
    convert(in.data(), whole->data(), qsizetype(count));
    // Pieces start at pixels 0, 1, 3, 6, 10, 15, 21, 28 and so on, so the pointers' alignment
    // varies too. The last piece is cut to what is left: of 65536 pixels, the final call gets 1
    // instead of 6.
    for (size_t at = 0, piece = 1; at < count; at += piece, piece = piece % 7 + 1) {
        const size_t n = std::min(piece, count - at);
        convert(in.data() + at * pixelValues, pieces->data() + 4 * at, qsizetype(n));
    }
}

// Every colour with every alpha, colours above alpha included, each channel its own.
TEST(Unpremultiply, Argb32GivesTheNearestLevelOfEveryColourAndAlpha)
{
    std::vector<uint32_t> pixels;
    // As colour runs through 0 to 255, so do 255 - colour and colour ^ 0x5a, in other orders. Each
    // channel therefore meets all 65536 pairs, while swapped channels would show as wrong bytes.
    for (uint32_t alpha = 0; alpha < 256; ++alpha)
        for (uint32_t colour = 0; colour < 256; ++colour)
            pixels.push_back(alpha << 24 | colour << 16 | (255 - colour) << 8 | (colour ^ 0x5a));
    std::vector<uint8_t> expected;
    for (const uint32_t p : pixels)
        expected.insert(expected.end(), {uint8_t(nearestPlain(p >> 16 & 0xff, p >> 24)),
                                         uint8_t(nearestPlain(p >> 8 & 0xff, p >> 24)),
                                         uint8_t(nearestPlain(p & 0xff, p >> 24)), uint8_t(p >> 24)});
    for (const UnpremultiplyCode code : kUnpremultiplyCodes) {
        SCOPED_TRACE(code == UnpremultiplyCode::Fastest ? "fastest" : "portable");
        std::vector<uint8_t> whole;
        std::vector<uint8_t> pieces;
        convertedBothWays(
            pixels, 1,
            [code](const uint32_t *in, uint8_t *out, qsizetype count) {
                unpremultiplyArgb32(reinterpret_cast<const uint8_t *>(in), out, count, code);
            },
            &whole, &pieces);
        // Comparing to a bool reports just pass or fail; the loop below names up to five wrong
        // bytes of the single call's output.
        EXPECT_TRUE(whole == expected);
        EXPECT_TRUE(pieces == expected);
        for (size_t i = 0, shown = 0; i < expected.size() && shown < 5; ++i)
            if (whole[i] != expected[i] && ++shown)
                ADD_FAILURE() << "pixel " << std::hex << pixels[i / 4] << " channel " << i % 4 << ": "
                              << int(whole[i]) << " for " << int(expected[i]);
        // Source and target may be the same buffer here, both having 4 bytes a pixel. The copy
        // keeps pixels intact for the next code's turn.
        std::vector<uint32_t> inPlace = pixels;
        unpremultiplyArgb32(reinterpret_cast<uint8_t *>(inPlace.data()),
                            reinterpret_cast<uint8_t *>(inPlace.data()), qsizetype(inPlace.size()), code);
        EXPECT_EQ(std::memcmp(inPlace.data(), expected.data(), expected.size()), 0);
    }

    // Within a level of Qt's conversion for premultiplied pixels (colours up to alpha).
    QImage premultiplied(256, 256, QImage::Format_ARGB32_Premultiplied);
    // Row a holds alpha a, and the multiplication copies one grey level into the three colour
    // bytes. Capping it at alpha keeps the pixel valid for Qt: a = 100, c = 200 stores 100 in all
    // four bytes.
    for (uint32_t a = 0; a < 256; ++a)
        for (uint32_t c = 0; c < 256; ++c)
            reinterpret_cast<uint32_t *>(premultiplied.scanLine(int(a)))[c] =
                a << 24 | std::min(c, a) * 0x10101u;
    const QImage qt = premultiplied.convertToFormat(QImage::Format_RGBA8888);
    int worst = 0;
    std::vector<uint8_t> row(4 * 256);
    for (int a = 0; a < 256; ++a) {
        unpremultiplyArgb32(premultiplied.constScanLine(a), row.data(), 256);
        for (int i = 0; i < 4 * 256; ++i)
            worst = std::max(worst, std::abs(int(row[size_t(i)]) - int(qt.constScanLine(a)[i])));
    }
    EXPECT_LE(worst, 1);
}

// Each 16-bit alpha with colours at its ends, between and above it.
TEST(Unpremultiply, Rgba64GivesTheNearestLevelOfEachColour)
{
    std::vector<uint16_t> pixels;
    for (uint32_t alpha = 0; alpha < 65536; ++alpha) {
        // Nine colours make three pixels per alpha. The guards matter at the ends: alpha - 1 would
        // wrap at alpha 0, and alpha + 1 would become 0 when narrowed to 16 bits at alpha 65535.
        // The last entry scatters values within 0 to alpha.
        const uint32_t colours[] = {0,
                                    1,
                                    alpha / 3,
                                    alpha / 2,
                                    alpha > 0 ? alpha - 1 : 0,
                                    alpha,
                                    std::min<uint32_t>(alpha + 1, 65535),
                                    65535,
                                    (alpha * 40503u) % (alpha + 1)};
        for (size_t i = 0; i + 2 < std::size(colours); i += 3)
            pixels.insert(pixels.end(), {uint16_t(colours[i]), uint16_t(colours[i + 1]),
                                         uint16_t(colours[i + 2]), uint16_t(alpha)});
    }
    std::vector<uint8_t> expected;
    // Colours are divided by the full 16-bit alpha, not by its 8-bit result: colour 1 with alpha 3
    // expects 85 although the alpha byte is 0. Since 65535 = 255 * 257, alpha is divided by 257
    // and rounded, so 128 gives 0 and 129 gives 1.
    for (size_t i = 0; i < pixels.size(); i += 4)
        expected.insert(expected.end(), {uint8_t(nearestPlain(pixels[i], pixels[i + 3])),
                                         uint8_t(nearestPlain(pixels[i + 1], pixels[i + 3])),
                                         uint8_t(nearestPlain(pixels[i + 2], pixels[i + 3])),
                                         uint8_t(std::lround(pixels[i + 3] / 257.0))});
    for (const UnpremultiplyCode code : kUnpremultiplyCodes) {
        SCOPED_TRACE(code == UnpremultiplyCode::Fastest ? "fastest" : "portable");
        std::vector<uint8_t> whole;
        std::vector<uint8_t> pieces;
        convertedBothWays(
            pixels, 4,
            [code](const uint16_t *in, uint8_t *out, qsizetype count) {
                unpremultiplyRgba64(in, out, count, code);
            },
            &whole, &pieces);
        EXPECT_TRUE(whole == expected);
        EXPECT_TRUE(pieces == expected);
        for (size_t i = 0, shown = 0; i < expected.size() && shown < 5; ++i)
            if (whole[i] != expected[i] && ++shown)
                ADD_FAILURE() << "pixel " << pixels[i / 4 * 4] << " " << pixels[i / 4 * 4 + 1] << " "
                              << pixels[i / 4 * 4 + 2] << " " << pixels[i / 4 * 4 + 3] << " channel " << i % 4
                              << ": " << int(whole[i]) << " for " << int(expected[i]);
    }
}

// A picture of smooth colours with alpha falling from opaque at the left to transparent at
// the right.
QImage plainPicture(QSize size)
{
    QImage image(size, QImage::Format_RGBA8888);
    for (int y = 0; y < size.height(); ++y) {
        uint8_t *p = image.scanLine(y);
        for (int x = 0; x < size.width(); ++x, p += 4) {
            // The casts keep the low 8 bits, so colours jump where they pass 255: in the top row
            // red goes from 252 at x = 36 to 3 at x = 37.
            p[0] = uint8_t(x * 7 + y * 3);
            p[1] = uint8_t(x * x / 7 + y);
            p[2] = uint8_t((x ^ y) * 5);
            // Needs a width of at least 2, or the divisor is zero. With width 300, alpha is 255 at
            // x = 0, 128 at x = 150 and 0 at x = 299.
            p[3] = uint8_t(255 - x * 255 / (size.width() - 1));
        }
    }
    return image;
}

// Plain alpha finished as Qt scales it: averaged where Qt shrinks to less than half or the
// picture has 2^20 pixels or more, painted otherwise; a wrong choice differs by several levels.
TEST(Unpremultiply, FinishedImageScalesPlainAlphaWithinALevelOfQt)
{
    struct Case
    {
        const char *name;
        QSize from;
        QSize to;
    };
    // Sizes lie on both sides of each threshold: 1024 * 1024 is exactly 2^20 pixels, while 1023 *
    // 1024 is 1024 pixels short of it.
    const Case cases[] = {
        {"shrunk to a third", {300, 200}, {100, 66}},
        {"shrunk a little", {300, 200}, {200, 133}},
        {"enlarged", {300, 200}, {420, 280}},
        {"a megapixel shrunk a little", {1024, 1024}, {700, 700}},
        {"a megapixel enlarged", {1024, 1024}, {1400, 1400}},
        {"a pixel short of a megapixel enlarged", {1023, 1024}, {1400, 1400}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QImage picture = plainPicture(c.from);
        const QImage finished = finishedImage(picture, c.to, PixelFormat::Rgba8888);
        EXPECT_EQ(finished.format(), QImage::Format_RGBA8888);
        EXPECT_EQ(finished.size(), c.to);
        const int difference = testutil::maxChannelDifference(
            finished, picture.scaled(c.to, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        // A negative difference would satisfy the upper bound by itself, so it is ruled out
        // separately.
        EXPECT_GE(difference, 0);
        EXPECT_LE(difference, 1);
    }
}

} // namespace plainalpha
