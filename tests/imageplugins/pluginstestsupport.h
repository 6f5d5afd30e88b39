#pragma once

#include "decodedimage.h"
#include "imagedecoding.h"
#include "imagefixtures.h"
#include "iqimagefileitem.h"
#include "testutil.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QImageIOHandler>
#include <QImageReader>
#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <type_traits>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's allocation hooks; GCC ships no header that declares them.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void *, size_t),
                                                         void (*)(const volatile void *));
extern "C" size_t __sanitizer_get_allocated_size(const volatile void *pointer);
#else
#include <sys/resource.h>
#endif

namespace pluginstest {

inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// An opaque picture with smooth colour ramps, which survives chroma subsampling.
inline QImage gradientImage(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(
                x, y,
                qRgb(40 + x * 160 / width, 200 - y * 150 / height, 90 + (x + y) * 60 / (width + height)));
    return image;
}

// Reads data with a handler of the given type, with an optional scaled size; with a decoding
// (HeifDecoding, AvifDecoding) in this process, as the worker reads it, for tests that count
// what the decoders do.
template <typename Handler>
bool readWith(const QByteArray &data, QImage *image, const QSize &scaled = QSize())
{
    if constexpr (std::is_base_of_v<ImageDecoding, Handler>) {
        Handler decoding(data);
        DecodedPicture picture;
        if (!decoding.read(scaled.isValid() ? scaled : QSize(-1, -1), PixelBuffer::heap(), &picture))
            return false;
        *image = imageOf(std::move(picture));
        return !image->isNull();
    } else {
        QBuffer buffer;
        buffer.setData(data);
        buffer.open(QIODevice::ReadOnly);
        Handler handler;
        handler.setDevice(&buffer);
        if (scaled.isValid())
            handler.setOption(QImageIOHandler::ScaledSize, scaled);
        return handler.read(image);
    }
}

// The largest difference of any channel (premultiplied) between a read of data at scaled and
// the full read brought to that size with Qt's smooth scaling; -1 when either read fails,
// the two reads differ in format or the scaled one in size.
// The full read's size goes to fullSize when given.
template <typename Handler>
int scaledReadDifference(const QByteArray &data, QSize scaled, QSize *fullSize = nullptr)
{
    QImage full;
    QImage shrunk;
    if (!readWith<Handler>(data, &full) || !readWith<Handler>(data, &shrunk, scaled) ||
        full.format() != shrunk.format() || shrunk.size() != scaled)
        return -1;
    if (fullSize)
        *fullSize = full.size();
    return testutil::maxChannelDifference(
        shrunk, full.scaled(scaled, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

// building.jpg at size, with alpha falling from opaque at the left edge to transparent at
// the right when alpha is set.
inline QImage photo(QSize size, bool alpha)
{
    QImage image = QImage(testutil::dataPath(QStringLiteral("building.jpg")))
                       .scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                       .convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; alpha && y < image.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            row[x] = (row[x] & 0xffffff) | uint32_t(255 - x * 255 / std::max(1, image.width() - 1)) << 24;
    }
    return image;
}

// Reads a file through Qt's reader, with automatic orientation on or off.
inline QImage readerImage(const QString &path, bool autoTransform)
{
    QImageReader reader(path);
    reader.setAutoTransform(autoTransform);
    return reader.read();
}

// The rise of the bytes held on the heap while a function runs, at its highest.
class PeakAllocation
{
public:
    template <typename Function> static qint64 during(Function &&function)
    {
#if defined(__SANITIZE_ADDRESS__)
        static const bool installed = __sanitizer_install_malloc_and_free_hooks(&onMalloc, &onFree) != 0;
        EXPECT_TRUE(installed);
        held() = 0;
        highest() = 0;
        tracking() = true;
        function();
        tracking() = false;
        return highest();
#else
        // Without the sanitizer's hooks: the rise of the peak resident size, which shows
        // a large allocation once it is touched.
        rusage before{};
        getrusage(RUSAGE_SELF, &before);
        function();
        rusage after{};
        getrusage(RUSAGE_SELF, &after);
        return qint64(after.ru_maxrss - before.ru_maxrss) * 1024;
#endif
    }

private:
#if defined(__SANITIZE_ADDRESS__)
    static std::atomic<bool> &tracking()
    {
        static std::atomic<bool> on{false};
        return on;
    }
    static std::atomic<qint64> &held()
    {
        static std::atomic<qint64> bytes{0};
        return bytes;
    }
    static std::atomic<qint64> &highest()
    {
        static std::atomic<qint64> bytes{0};
        return bytes;
    }
    static void onMalloc(const volatile void *, size_t size)
    {
        if (!tracking())
            return;
        const qint64 now = held() += qint64(size);
        qint64 seen = highest();
        while (now > seen && !highest().compare_exchange_weak(seen, now)) {
        }
    }
    static void onFree(const volatile void *pointer)
    {
        if (tracking())
            held() -= qint64(__sanitizer_get_allocated_size(pointer));
    }
#endif
};

// How a file fares through Qt's reader (its content test and a read) and the browser's
// thumbnail, with the highest rise of the heap while it does.
struct Reading
{
    bool canRead = false;
    QSize size;      // of the image read; invalid when none was
    QSize thumbnail; // likewise
    qint64 peak = 0;
};

inline Reading readEveryWay(const QString &path)
{
    Reading reading;
    reading.peak = PeakAllocation::during([&] {
        reading.canRead = QImageReader(path).canRead();
        const QImage image = QImageReader(path).read();
        reading.size = image.isNull() ? QSize() : image.size();
        const QImage thumbnail = IQImageFileItem(path).thumbnail({120, 120});
        reading.thumbnail = thumbnail.isNull() ? QSize() : thumbnail.size();
    });
    return reading;
}

} // namespace pluginstest
