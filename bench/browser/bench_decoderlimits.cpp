// What an honest file costs the decoding worker, from which its limits are set: the worker's
// own processor time for each million pixels shown and its address-space rise for each pixel
// (beside the file it maps), over a full read of building.jpg enlarged to 6000 x 4000 with a
// light grain and an alpha ramp, coded at the dearest quality each encoder writes: heif-enc -q
// 100, avifenc --min 0 --max 0 (-s 8: the decoder's work hardly depends on the speed).
//
// - BM_WorkerRead/<codec>/<depth>: codec 0 HEIC, 1 AVIF; depth 0 8-bit 4:2:0, 1 10-bit 4:4:4;
//   a fresh worker for each read, as after a start. Counters: "sPerMP" and "bytesPerPixel"
//   measured, "timeHeadroom" and "memoryHeadroom" the limits the worker is given for the file
//   (DecoderLimits::read) over what it used; below 2 the limits are too tight.
#include "decoderlimits.h"
#include "decoderpool.h"
#include "decoderprotocol.h"
#include "standinphoto.h"
#include "workerprocess.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace {

const QSize photoSize(6000, 4000);

// The photo with alpha falling from opaque at the left to a quarter at the right, in 16 bits
// for the 10-bit files.
QImage photoWithAlpha(bool deep)
{
    QImage photo =
        grainyPhoto(photoSize).convertToFormat(deep ? QImage::Format_RGBA64 : QImage::Format_RGBA8888);
    for (int y = 0; y < photo.height(); ++y) {
        for (int x = 0; x < photo.width(); ++x) {
            QColor colour = photo.pixelColor(x, y);
            colour.setAlphaF(1.0f - 0.75f * float(x) / float(photo.width()));
            photo.setPixelColor(x, y, colour);
        }
    }
    return photo;
}

QString sample(int codec, int depth)
{
    static QTemporaryDir dir;
    static std::map<int, QString> made;
    const int key = codec * 2 + depth;
    if (made.count(key))
        return made[key];
    const QString png = dir.filePath(QStringLiteral("photo%1.png").arg(depth));
    if (!QFile::exists(png) && !photoWithAlpha(depth != 0).save(png))
        return QString();
    const QString out =
        dir.filePath(QStringLiteral("photo%1%2").arg(depth).arg(codec == 0 ? ".heic" : ".avif"));
    QStringList arguments;
    if (codec == 0) {
        arguments = {QStringLiteral("-q"), QStringLiteral("100")};
        if (depth != 0)
            arguments << QStringLiteral("-b") << QStringLiteral("10") << QStringLiteral("-p")
                      << QStringLiteral("chroma=444");
        arguments << png << QStringLiteral("-o") << out;
    } else {
        arguments = {QStringLiteral("-s"),
                     QStringLiteral("8"),
                     QStringLiteral("--min"),
                     QStringLiteral("0"),
                     QStringLiteral("--max"),
                     QStringLiteral("0"),
                     QStringLiteral("-y"),
                     QLatin1String(depth != 0 ? "444" : "420"),
                     QStringLiteral("-d"),
                     QLatin1String(depth != 0 ? "10" : "8"),
                     png,
                     out};
    }
    if (QProcess::execute(QLatin1String(codec == 0 ? "heif-enc" : "avifenc"), arguments) != 0)
        return QString();
    made[key] = out;
    return out;
}

struct Cost
{
    bool ok = false;
    double seconds = 0;
    qint64 bytes = 0; // address-space rise, without the file
    DecoderLimits::Allowance allowance;
};

bool ask(WorkerProcess &worker, const DecoderProtocol::Request &request, int file,
         DecoderProtocol::Answer *answer)
{
    QByteArray message;
    WorkerProcess::Descriptor pixels;
    // The worker says it took the request, then answers.
    return worker.send(DecoderProtocol::encoded(request), file) &&
           worker.receive(-1, &message, nullptr) == WorkerProcess::Received::Message &&
           DecoderProtocol::decodedTaken(message, request.kind) &&
           worker.receive(-1, &message, &pixels) == WorkerProcess::Received::Message &&
           DecoderProtocol::decoded(message, answer) && !answer->refused;
}

// A full read of the file by a fresh worker, without limits.
Cost measure(const QString &path, ImageDecoding::Codec codec)
{
    Cost cost;
    QString why;
    const std::unique_ptr<WorkerProcess> worker = WorkerProcess::start(DecoderPool::findProgram(), &why);
    QByteArray hello;
    bool sanitized = false;
    QFile file(path);
    if (!worker || worker->receive(10000, &hello, nullptr) != WorkerProcess::Received::Message ||
        !DecoderProtocol::decodedReady(hello, &sanitized) || !file.open(QIODevice::ReadOnly))
        return cost;
    DecoderProtocol::Request request;
    request.codec = codec;
    request.fileBytes = file.size();
    DecoderProtocol::Answer probe;
    if (!ask(*worker, request, file.handle(), &probe))
        return cost;
    const double secondsBefore = worker->processorSeconds();
    const qint64 held = worker->addressSpace();
    request.kind = DecoderProtocol::Kind::Read;
    DecoderProtocol::Answer read;
    if (!ask(*worker, request, file.handle(), &read))
        return cost;
    cost.seconds = worker->processorSeconds() - secondsBefore;
    cost.bytes = worker->peakAddressSpace() - held - file.size();
    cost.allowance = DecoderLimits::read(codec, probe.properties, file.size());
    cost.ok = read.size == photoSize && cost.seconds > 0 && cost.bytes > 0;
    return cost;
}

void BM_WorkerRead(benchmark::State &state)
{
    const int codec = int(state.range(0));
    const int depth = int(state.range(1));
    const QString path = sample(codec, depth);
    if (path.isEmpty()) {
        state.SkipWithError("the sample could not be made");
        return;
    }
    double seconds = 0;
    qint64 bytes = 0;
    DecoderLimits::Allowance allowance;
    for (auto _ : state) {
        const Cost cost = measure(path, codec == 0 ? ImageDecoding::Codec::Heif : ImageDecoding::Codec::Avif);
        if (!cost.ok) {
            state.SkipWithError("the worker's read failed");
            return;
        }
        seconds = std::max(seconds, cost.seconds);
        bytes = std::max(bytes, cost.bytes);
        allowance = cost.allowance;
        state.SetIterationTime(cost.seconds);
    }
    const double pixels = double(photoSize.width()) * photoSize.height();
    state.counters["sPerMP"] = seconds / (pixels / 1e6);
    state.counters["bytesPerPixel"] = double(bytes) / pixels;
    state.counters["timeHeadroom"] = allowance.seconds / seconds;
    state.counters["memoryHeadroom"] = double(allowance.bytes - QFile(path).size()) / double(bytes);
    state.counters["fileMiB"] = double(QFile(path).size()) / 1048576.0;
    state.SetLabel(std::string(codec == 0 ? "HEIC" : "AVIF") +
                   (depth == 0 ? " 8-bit 4:2:0" : " 10-bit 4:4:4") +
                   " with alpha, dearest quality (worst of the reads)");
}
BENCHMARK(BM_WorkerRead)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
