// A 24-megapixel HEIC (building.jpg enlarged to 6000 x 4000, heif-enc -q 90, coded as one
// slice (/x/1) or as eight (-p x265:slices=8, /x/8)) decoded to interleaved RGB by libheif,
// with the HEIF plug-in's decoder (/1/x) and with libheif's own libde265 decoder (/0/x), in
// one run: the time of one decode and the highest rise of the
// resident peak over a decode ("peakRiseMiB"). Run with
// --benchmark_enable_random_interleaving=true --benchmark_repetitions=N to alternate them.
#include "benchmemory.h"
#include "heifreference.h"
#include "heifhevcdecoder.h"

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>

#include <libheif/heif.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

namespace {

QByteArray makePhoto(int slices)
{
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("photo.png"));
    const QString heic = dir.filePath(QStringLiteral("photo.heic"));
    QImageReader reader(QStringLiteral(GLOSSMERE_SAMPLE_PHOTOS "/building.jpg"));
    reader.setAutoTransform(true);
    const QImage photo = reader.read()
                             .scaled(QSize(6000, 4000), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                             .convertToFormat(QImage::Format_RGB888);
    if (photo.isNull() || !photo.save(png) ||
        QProcess::execute(QStringLiteral("heif-enc"),
                          {QStringLiteral("-q"), QStringLiteral("90"), QStringLiteral("-p"),
                           QStringLiteral("x265:slices=%1").arg(slices), png, QStringLiteral("-o"), heic}) !=
            0)
        return QByteArray();
    QFile file(heic);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

const QByteArray &photo(int slices)
{
    static const QByteArray single = makePhoto(1);
    if (slices == 1)
        return single;
    static const QByteArray several = makePhoto(8);
    return several;
}

// Decodes the primary image with context; false on failure.
bool decodeWith(heif_context *context, const QByteArray &file)
{
    return decodeWithContext(context, file, 6000);
}

void BM_Decode24MP(benchmark::State &state)
{
    const QByteArray &file = photo(int(state.range(1)));
    if (file.isEmpty()) {
        state.SkipWithError("the photo could not be encoded");
        return;
    }
    const bool own = state.range(0) != 0;
    double peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        resetPeak();
        const double before = residentMiB("VmRSS:");
        state.ResumeTiming();
        bool ok = false;
        if (own) {
            // The handler's budget for a 24-megapixel image.
            const HeifHevcDecoder decoder(qint64(16) * 6000 * 4000);
            ok = decoder.context() && decodeWith(decoder.context(), file);
        } else {
            heif_context *context = heif_context_alloc();
            ok = decodeWith(context, file);
            heif_context_free(context);
        }
        state.PauseTiming();
        peak = std::max(peak, residentMiB("VmHWM:") - before);
        state.ResumeTiming();
        if (!ok) {
            state.SkipWithError("decoding failed");
            return;
        }
    }
    state.counters["fileMiB"] = double(file.size()) / 1048576.0;
    state.counters["peakRiseMiB"] = peak;
}
BENCHMARK(BM_Decode24MP)
    ->ArgsProduct({{0, 1}, {1, 8}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3);

} // namespace

BENCHMARK_MAIN();
