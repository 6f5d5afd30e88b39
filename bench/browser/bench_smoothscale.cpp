// The plug-ins' two shrinks of a 24-megapixel photo (building.jpg enlarged to 6000 x 4000, as
// RGB32) to a 160 x 107 thumbnail: a band of 64 rows across to 160 x 64 (/0), as the scaled
// reads do band by band, and the whole photo at once (/1). Each by QImage::scaled as Qt runs
// it, across its global thread pool (/0), and on one thread, inside that pool (/1), and by
// smoothScale32 on one thread (/2) and with the target's rows split across the machine's
// threads in the same pool (/3). cpu_ms: processor time of all threads per shrink.
#include "benchmemory.h"
#include "smoothscale.h"

#include <QImage>
#include <QImageReader>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>

namespace {

const QImage &photo()
{
    static const QImage picture = [] {
        QImageReader reader(QStringLiteral(GLOSSMERE_SAMPLE_PHOTOS "/building.jpg"));
        reader.setAutoTransform(true);
        return reader.read()
            .scaled(QSize(6000, 4000), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
            .convertToFormat(QImage::Format_RGB32);
    }();
    return picture;
}

// Parts of the target's rows beyond the first go to Qt's global pool, whose threads are
// already running, as Qt's own split does.
bool scaledHere(const QImage &source, QImage &target, int threads)
{
    const auto rows = [&](int first, int end) {
        return smoothScale32(source.constBits(), source.width(), source.height(), source.bytesPerLine(),
                             target.bits(), target.width(), target.height(), target.bytesPerLine(),
                             SmoothScaleAlpha::Opaque, first, end);
    };
    const int parts = std::min(threads, target.height());
    const int height = target.height();
    std::atomic<bool> ok{true};
    QSemaphore finished;
    for (int i = 1; i < parts; ++i)
        QThreadPool::globalInstance()->start([&, i] {
            if (!rows(height * i / parts, height * (i + 1) / parts))
                ok = false;
            finished.release();
        });
    if (!rows(0, height / parts))
        ok = false;
    finished.acquire(parts - 1);
    return ok;
}

// Qt shares a shrink across its global pool unless it is called from one of the pool's threads.
QImage scaledByQtOnOneThread(const QImage &source, QSize size)
{
    QImage result;
    QSemaphore finished;
    QThreadPool::globalInstance()->start([&] {
        result = source.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        finished.release();
    });
    finished.acquire();
    return result;
}

void BM_SmoothScale(benchmark::State &state)
{
    const bool whole = state.range(0) != 0;
    const int way = int(state.range(1));
    if (photo().isNull()) {
        state.SkipWithError("the photo could not be read");
        return;
    }
    const QImage source = whole ? photo() : photo().copy(0, 1984, 6000, 64);
    const QSize size(160, whole ? 107 : 64);
    const QImage expected = source.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QImage target(size, QImage::Format_RGB32);
    const int threads = std::max(1, QThread::idealThreadCount());
    const double cpuBefore = processCpuSeconds();
    for (auto _ : state) {
        if (way == 0) {
            target = source.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        } else if (way == 1) {
            target = scaledByQtOnOneThread(source, size);
        } else if (!scaledHere(source, target, way == 2 ? 1 : threads)) {
            state.SkipWithError("smoothScale32 failed");
            return;
        }
        benchmark::DoNotOptimize(target.constBits());
    }
    state.counters["cpu_ms"] =
        benchmark::Counter((processCpuSeconds() - cpuBefore) * 1000.0 / double(state.iterations()));
    if (target != expected)
        state.SkipWithError("the result differs from Qt's");
}
BENCHMARK(BM_SmoothScale)
    ->ArgsProduct({{0, 1}, {0, 1, 2, 3}})
    ->ArgNames({"whole", "way"})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
