// Classic batch noise reduction of 20 photographs of 12 megapixels (JPEG in, JPEG out) at
// levels 50, with the noise reduction engine's four workers: files per minute, for one
// batch thread as the batch dialog runs it.
#include "iqbatchthread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>

namespace {

constexpr int FileCount = 20;
constexpr int Width = 4000;
constexpr int Height = 3000;

// Smooth colour fields with sensor-like noise, so that estimation and filtering do real work
// and the JPEG codec sees photograph-like content.
QImage noisyPhoto()
{
    QImage image(Width, Height, QImage::Format_RGB32);
    std::mt19937 random(11);
    std::normal_distribution<float> noise(0.f, 6.f);
    for (int y = 0; y < Height; ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < Width; ++x) {
            auto channel = [&](int base) { return std::clamp(int(base + noise(random)), 0, 255); };
            row[x] = qRgb(channel(60 + x / 24 % 150), channel(40 + y / 16 % 170),
                          channel(90 + (x + y) / 40 % 120));
        }
    }
    return image;
}

// One JPEG and FileCount hard links to it, made once for the program.
class Files
{
public:
    static Files &instance()
    {
        static Files files;
        return files;
    }
    const QStringList &paths() const { return m_paths; }

private:
    Files()
    {
        const QString original = m_dir.filePath(QStringLiteral("original.jpg"));
        QImageWriter writer(original, "jpg");
        writer.setQuality(90);
        writer.write(noisyPhoto());
        for (int i = 0; i < FileCount; ++i) {
            const QString path = m_dir.filePath(QStringLiteral("IMG_%1.jpg").arg(i, 2, 10, QLatin1Char('0')));
            std::filesystem::create_hard_link(original.toStdString(), path.toStdString());
            m_paths.append(path);
        }
    }
    QTemporaryDir m_dir;
    QStringList m_paths;
};

void BM_ClassicBatchTwentyPhotos12MP(benchmark::State &state)
{
    const QStringList &files = Files::instance().paths();
    IQDenoiseParams params;
    params.luminance = 50;
    params.chrominance = 50;
    int written = 0;
    for (auto _ : state) {
        QTemporaryDir output;
        IQBatchThread thread(files, params, 0, output.path());
        QObject::connect(
            &thread, &IQBatchThread::batchFinished, &thread,
            [&](const QStringList &finished, const QStringList &) { written = int(finished.size()); },
            Qt::DirectConnection);
        QElapsedTimer clock;
        clock.start();
        thread.start();
        thread.wait();
        const double seconds = clock.nsecsElapsed() / 1e9;
        state.SetIterationTime(seconds);
        state.counters["files_per_minute"] = FileCount * 60.0 / seconds;
        state.counters["seconds_per_file"] = seconds / FileCount;
    }
    state.counters["files_written"] = written;
}
BENCHMARK(BM_ClassicBatchTwentyPhotos12MP)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(2);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
