// What decoding in a worker process costs the browser and the editor, side by side with the
// same decoding in the program's own process, in one run. The photo is building.jpg enlarged
// to 6000 x 4000 with a light grain: a HEIC as heif-enc -q 80 -t 320 writes it (with a
// 320 x 212 thumbnail), an AVIF as avifenc -s 6 --min 16 --max 28 -y 420 writes it, and a JPEG at
// quality 90.
//
// - BM_Read/<file>: file 0 a 160 x 107 scaled read of the HEIC, 1 the HEIC's full read, 2 the
//   AVIF's full read, 3 a 160 x 107 scaled read of the AVIF; each through QImageReader and the
//   plug-in's worker, alternating with the same decoding in this process (as the plug-ins
//   decoded before the worker): "ratio" the worker's time over the in-process one's, the
//   median of the pairs. BM_JpegScaledRead: the HEIC's 160 x 107 read through the worker
//   against the JPEG's, DCT-scaled by libjpeg.
// - BM_RawRead/<read>: a DNG of a 6000 x 4000 12-bit mosaic with a JPEG preview of the photo at
//   full size (quality 90): /0 the browser's 160 x 107 thumbnail, which comes from the preview,
//   /1 the developed picture's full read; through QImageReader and the worker, alternating with
//   RawDecoding in this process, "ratio" as BM_Read's.
// - BM_FirstRead/<warm>: a program started afresh (this one, in a mode of its own) and its
//   first 160 x 107 read of the HEIC against its later reads ("firstMs", "laterMs", "extraMs"
//   the difference), over several starts: /0 the read starts the first worker, /1 the program
//   warms a worker up as it starts, as the application does, and reads 100 ms later (the
//   application's main window takes longer than that to show), /2 the program decodes in its
//   own process, as before the worker.
#include "alternatedpairs.h"
#include "decodedimage.h"
#include "decoderpool.h"
#include "dngwriter.h"
#include "imagedecoding.h"
#include "iqimageplugins.h"
#include "pixelbuffer.h"
#include "standinphoto.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

namespace {

const QSize photoSize(6000, 4000);
const QSize scaledSize(160, 107);

class Samples
{
public:
    static const Samples &instance()
    {
        static const Samples samples;
        return samples;
    }

    bool ok = false;
    QString heic;
    QString avif;
    QString jpeg;
    QString dng;

private:
    Samples()
    {
        const QImage photo = grainyPhoto(photoSize);
        const QString png = dir.filePath(QStringLiteral("photo.png"));
        heic = dir.filePath(QStringLiteral("photo.heic"));
        avif = dir.filePath(QStringLiteral("photo.avif"));
        jpeg = dir.filePath(QStringLiteral("photo.jpg"));
        dng = dir.filePath(QStringLiteral("photo.dng"));
        QImageWriter writer(jpeg, "jpg");
        writer.setQuality(90);
        testutil::DngOptions raw;
        raw.sensorSize = photoSize;
        raw.previewPicture = photo;
        raw.previewQuality = 90;
        ok = !photo.isNull() && photo.save(png) && writer.write(photo) && testutil::writeDng(dng, raw) &&
             QProcess::execute(QStringLiteral("heif-enc"),
                               {QStringLiteral("-q"), QStringLiteral("80"), QStringLiteral("-t"),
                                QStringLiteral("320"), png, QStringLiteral("-o"), heic}) == 0 &&
             QProcess::execute(QStringLiteral("avifenc"),
                               {QStringLiteral("-s"), QStringLiteral("6"), QStringLiteral("--min"),
                                QStringLiteral("16"), QStringLiteral("--max"), QStringLiteral("28"),
                                QStringLiteral("-y"), QStringLiteral("420"), png, avif}) == 0;
    }

    QTemporaryDir dir;
};

QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The file decoded in this process, from its bytes, as the plug-ins did before the worker.
QImage readInProcess(const QString &path, ImageDecoding::Codec codec, QSize scaled)
{
    const QByteArray file = contentsOf(path);
    const std::unique_ptr<ImageDecoding> decoding = ImageDecoding::create(codec, file);
    DecodedPicture picture;
    if (!decoding->load() ||
        !decoding->read(scaled.isValid() ? scaled : QSize(-1, -1), PixelBuffer::heap(), &picture))
        return QImage();
    return imageOf(std::move(picture));
}

QImage readThroughWorker(const QString &path, QSize scaled)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    if (scaled.isValid())
        reader.setScaledSize(scaled);
    return reader.read();
}

// The time of a read that returns whether it succeeded, in milliseconds; -1 when it failed.
template <typename Read> double timed(const Read &read)
{
    const auto start = std::chrono::steady_clock::now();
    const bool ok = read();
    const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
    return ok ? elapsed.count() : -1.0;
}

void BM_Read(benchmark::State &state)
{
    const Samples &samples = Samples::instance();
    if (!samples.ok) {
        state.SkipWithError("the samples could not be made");
        return;
    }
    const int which = int(state.range(0));
    const bool heif = which < 2;
    const QString path = heif ? samples.heic : samples.avif;
    const QSize scaled = which == 0 || which == 3 ? scaledSize : QSize();
    const QSize expected = scaled.isValid() ? scaled : photoSize;
    const ImageDecoding::Codec codec = heif ? ImageDecoding::Codec::Heif : ImageDecoding::Codec::Avif;
    alternate(
        state, [&] { return timed([&] { return readThroughWorker(path, scaled).size() == expected; }); },
        [&] { return timed([&] { return readInProcess(path, codec, scaled).size() == expected; }); });
    static const char *const names[] = {"HEIC 160 px", "HEIC full", "AVIF full", "AVIF 160 px"};
    state.SetLabel(std::string(names[which]) + ", worker against in process");
}
BENCHMARK(BM_Read)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(15);

void BM_JpegScaledRead(benchmark::State &state)
{
    const Samples &samples = Samples::instance();
    if (!samples.ok) {
        state.SkipWithError("the samples could not be made");
        return;
    }
    alternate(
        state, [&] { return timed([&] { return readThroughWorker(samples.heic, scaledSize).size() == scaledSize; }); },
        [&] { return timed([&] { return readThroughWorker(samples.jpeg, scaledSize).size() == scaledSize; }); });
    state.SetLabel("HEIC 160 px through the worker against the JPEG's");
}
BENCHMARK(BM_JpegScaledRead)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(31);

void BM_RawRead(benchmark::State &state)
{
    const Samples &samples = Samples::instance();
    if (!samples.ok) {
        state.SkipWithError("the samples could not be made");
        return;
    }
    const QSize scaled = state.range(0) == 0 ? scaledSize : QSize();
    const QSize expected = scaled.isValid() ? scaled : photoSize;
    alternate(
        state, [&] { return timed([&] { return readThroughWorker(samples.dng, scaled).size() == expected; }); },
        [&] {
            return timed([&] { return readInProcess(samples.dng, ImageDecoding::Codec::Raw, scaled).size() == expected; });
        });
    state.SetLabel(scaled.isValid() ? "DNG 160 px, worker against in process" : "DNG full, worker against in process");
}
BENCHMARK(BM_RawRead)->Arg(0)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(21);
BENCHMARK(BM_RawRead)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

constexpr const char *firstReadMode = "--first-read";
constexpr const char *warmFirstReadMode = "--warm-first-read";
constexpr const char *inProcessFirstReadMode = "--in-process-first-read";
const char *const firstReadModes[] = {firstReadMode, warmFirstReadMode, inProcessFirstReadMode};
constexpr int laterReads = 5;

// The program's mode for BM_FirstRead: its first read and the median of its later ones, in
// milliseconds, on standard output.
int firstRead(const QString &path, bool warm, bool inProcess)
{
    registerImagePlugins();
    if (warm) {
        DecoderPool::instance().warmUp();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    std::vector<double> times;
    for (int i = 0; i <= laterReads; ++i) {
        QElapsedTimer timer;
        timer.start();
        const QImage image = inProcess ? readInProcess(path, ImageDecoding::Codec::Heif, scaledSize)
                                       : readThroughWorker(path, scaledSize);
        if (image.size() != scaledSize)
            return 1;
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin() + 1, times.end());
    std::printf("%.3f %.3f\n", times.front(), times[1 + laterReads / 2]);
    return 0;
}

void BM_FirstRead(benchmark::State &state)
{
    const Samples &samples = Samples::instance();
    if (!samples.ok) {
        state.SkipWithError("the samples could not be made");
        return;
    }
    std::vector<double> first;
    std::vector<double> later;
    for (auto _ : state) {
        QProcess program;
        program.start(QCoreApplication::applicationFilePath(),
                      {QString::fromLatin1(firstReadModes[state.range(0)]), samples.heic});
        if (!program.waitForFinished(60000) || program.exitCode() != 0) {
            state.SkipWithError("the program's reads failed");
            return;
        }
        const QList<QByteArray> figures = program.readAllStandardOutput().trimmed().split(' ');
        if (figures.size() != 2) {
            state.SkipWithError("the program said nothing");
            return;
        }
        first.push_back(figures[0].toDouble());
        later.push_back(figures[1].toDouble());
        state.SetIterationTime(first.back() / 1000);
    }
    std::sort(first.begin(), first.end());
    std::sort(later.begin(), later.end());
    state.counters["firstMs"] = first[first.size() / 2];
    state.counters["laterMs"] = later[later.size() / 2];
    state.counters["extraMs"] = first[first.size() / 2] - later[later.size() / 2];
}
BENCHMARK(BM_FirstRead)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(9);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    for (const char *mode : firstReadModes) {
        if (argc == 3 && std::strcmp(argv[1], mode) == 0)
            return firstRead(QString::fromLocal8Bit(argv[2]), mode == warmFirstReadMode,
                             mode == inProcessFirstReadMode);
    }
    registerImagePlugins();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
