/*
 * Loads checked-in photographs as packed BGR images and finds the first pixel where two images
 * differ, describing it as text and saving the actual image for inspection.
 */
#include "fxtest.h"

#include "testutil.h"

#include <QDir>

#include <cstring>

namespace fxtest {

Bgr photo(const QString &name)
{
    const QImage source = QImage(testutil::dataPath(name)).convertToFormat(QImage::Format_BGR888);
    Bgr img(source.width(), source.height());
    // Copied row by row because QImage pads its scan lines to a multiple of four bytes, while the
    // rows of img are exactly 3 x width.
    for (int y = 0; y < img.height; ++y)
        std::memcpy(img.at(0, y), source.constScanLine(y), size_t(img.width) * 3);
    return img;
}

std::string firstDifference(const Bgr &expected, const Bgr &actual, const QString &name)
{
    if (expected.width != actual.width || expected.height != actual.height)
        return "sizes differ";
    for (int y = 0; y < expected.height; ++y) {
        for (int x = 0; x < expected.width; ++x) {
            const uint8_t *e = expected.at(x, y);
            const uint8_t *a = actual.at(x, y);
            // Compares the three colour bytes only, so row padding and unequal strides do not
            // count as a difference.
            if (std::memcmp(e, a, 3) == 0)
                continue;
            // QImage::save does not create missing folders.
            QDir().mkpath(testutil::outputPath(QString()));
            QImage(actual.pixels.data(), actual.width, actual.height, actual.stride, QImage::Format_BGR888)
                .save(testutil::outputPath(name + QStringLiteral(".png")));
            return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + "): expected " +
                   std::to_string(e[0]) + "," + std::to_string(e[1]) + "," + std::to_string(e[2]) + " got " +
                   std::to_string(a[0]) + "," + std::to_string(a[1]) + "," + std::to_string(a[2]);
        }
    }
    return "";
}

} // namespace fxtest
