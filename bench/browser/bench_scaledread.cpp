// A 24-megapixel photo (building.jpg enlarged to 6000 x 4000) as HEIC (heif-enc -q 90, /0)
// and as AVIF (avifenc -s 10, 4:2:0, /1), read through the image plug-ins' handlers in
// full (/0) and at 160 x 107, the size of a browser thumbnail (/1): the time of one read.
// BM_ReadGrid25MP: the photo at 6144 x 4096 as an AVIF grid of 512 x 512 tiles, read in full.
// BM_Shrink24MP: the photo decoded, as 8-bit RGB (/0) or RGBA with alpha falling from left to
// right (/1), brought to 160 x 107 by Qt's smooth scaling from that layout (/0) or by the
// plug-ins' shrunkPicture (/1).
#include "avifiohandler.h"
#include "heifiohandler.h"
#include "decodedimage.h"
#include "pictureshrink.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <utility>

namespace {

QByteArray makePhoto(bool avif, bool grid = false)
{
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("photo.png"));
    const QString out = dir.filePath(avif ? QStringLiteral("photo.avif") : QStringLiteral("photo.heic"));
    QImageReader reader(QStringLiteral(GLOSSMERE_SAMPLE_PHOTOS "/building.jpg"));
    reader.setAutoTransform(true);
    const QImage photo = reader.read()
                             .scaled(grid ? QSize(6144, 4096) : QSize(6000, 4000), Qt::IgnoreAspectRatio,
                                     Qt::SmoothTransformation)
                             .convertToFormat(QImage::Format_RGB888);
    if (photo.isNull() || !photo.save(png))
        return QByteArray();
    const int status =
        avif ? QProcess::execute(QStringLiteral("avifenc"),
                                 QStringList{QStringLiteral("-s"), QStringLiteral("10"), QStringLiteral("-j"),
                                             QStringLiteral("all"), QStringLiteral("-y"), QStringLiteral("420")} +
                                     (grid ? QStringList{QStringLiteral("-g"), QStringLiteral("12x8")}
                                           : QStringList()) +
                                     QStringList{png, out})
             : QProcess::execute(QStringLiteral("heif-enc"), {QStringLiteral("-q"), QStringLiteral("90"), png,
                                                              QStringLiteral("-o"), out});
    QFile file(out);
    return status == 0 && file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

const QByteArray &photo(bool avif)
{
    static const QByteArray heic = makePhoto(false);
    static const QByteArray avifData = makePhoto(true);
    return avif ? avifData : heic;
}

void BM_Read24MP(benchmark::State &state)
{
    const bool avif = state.range(0) != 0;
    const bool scaled = state.range(1) != 0;
    const QByteArray &file = photo(avif);
    if (file.isEmpty()) {
        state.SkipWithError("the photo could not be encoded");
        return;
    }
    QSize size;
    for (auto _ : state) {
        QBuffer buffer;
        buffer.setData(file);
        buffer.open(QIODevice::ReadOnly);
        std::unique_ptr<QImageIOHandler> handler;
        if (avif)
            handler = std::make_unique<AvifIOHandler>();
        else
            handler = std::make_unique<HeifIOHandler>();
        handler->setDevice(&buffer);
        if (scaled)
            handler->setOption(QImageIOHandler::ScaledSize, QSize(160, 107));
        QImage image;
        if (!handler->read(&image)) {
            state.SkipWithError("the photo could not be read");
            return;
        }
        size = image.size();
        benchmark::DoNotOptimize(image);
    }
    state.counters["width"] = size.width();
}
BENCHMARK(BM_Read24MP)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"avif", "scaled"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A 6144 x 4096 AVIF grid of 12 x 8 tiles of 512 x 512, as phones write them, read in full:
// libavif opens a decoder for each of the 96 tiles.
void BM_ReadGrid25MP(benchmark::State &state)
{
    static const QByteArray file = makePhoto(true, true);
    if (file.isEmpty()) {
        state.SkipWithError("the photo could not be encoded");
        return;
    }
    for (auto _ : state) {
        QBuffer buffer;
        buffer.setData(file);
        buffer.open(QIODevice::ReadOnly);
        AvifIOHandler handler;
        handler.setDevice(&buffer);
        QImage image;
        if (!handler.read(&image)) {
            state.SkipWithError("the photo could not be read");
            return;
        }
        benchmark::DoNotOptimize(image);
    }
}
BENCHMARK(BM_ReadGrid25MP)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Shrink24MP(benchmark::State &state)
{
    const bool alpha = state.range(0) != 0;
    const bool own = state.range(1) != 0;
    QImageReader reader(QStringLiteral(GLOSSMERE_SAMPLE_PHOTOS "/building.jpg"));
    QImage photo = reader.read()
                       .scaled(QSize(6000, 4000), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                       .convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; alpha && y < photo.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(photo.scanLine(y));
        for (int x = 0; x < photo.width(); ++x)
            row[x] = (row[x] & 0xffffff) | uint32_t(255 - x * 255 / (photo.width() - 1)) << 24;
    }
    const QImage::Format format = alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888;
    photo = photo.convertToFormat(format);
    const PixelFormat pixelFormat = alpha ? PixelFormat::Rgba8888 : PixelFormat::Rgb888;
    for (auto _ : state) {
        // A picture of its own, as a decode hands over, touched before the timing.
        state.PauseTiming();
        QImage picture = photo.copy();
        picture.bits();
        PixelBuffer pixels(photo.size(), pixelFormat);
        if (own) {
            for (int y = 0; y < photo.height(); ++y)
                std::memcpy(pixels.scanLine(y), photo.constScanLine(y), size_t(photo.bytesPerLine()));
        }
        state.ResumeTiming();
        const QImage shrunk =
            own ? imageOf(shrunkPicture(std::move(pixels), QSize(160, 107), pixelFormat, PixelBuffer::heap()))
                : picture.scaled(QSize(160, 107), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        benchmark::DoNotOptimize(shrunk);
    }
}
BENCHMARK(BM_Shrink24MP)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"alpha", "own"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
