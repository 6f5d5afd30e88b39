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
// - BM_WorkerProbe/<codec>/<depth>/<size>: the probe of a large opaque file, building.jpg
//   enlarged to size 0 6000 x 4000, 1 10000 x 7500 or 2 16384 x 12000 under a strong grain and
//   coded to about 0.8 bytes a pixel (heif-enc -q 90; avifenc --min 0 for 8 bits, 3 for 10, the
//   largest of these a 2 x 2 grid): about 20, 60 and 160 MB. Counters: "probeSeconds", the
//   worker's processor time; "riseMiB", its address-space rise over the probe with the file's
//   mapping; "probeBytesPerFileByte", that rise over the file's bytes; "probeHeadroom", the
//   probe's allowance (DecoderLimits::probe) over the rise: below 1 an honest file is refused.
// - BM_WorkerReadLarge/<codec>/<depth>: a full read of the 16384 x 12000 file, with the
//   counters of BM_WorkerRead.
// - BM_WorkerRawRead/<size>/<preview>: a DNG (12-bit RGGB mosaic, uncompressed, with a JPEG
//   preview as large as the sensor) of size 0 6000 x 4000 or 1 16384 x 12000, its developed
//   full read (preview 0) or its preview read (1, a 256 x 256 thumbnail), with the counters
//   of BM_WorkerRead and of BM_WorkerProbe.
#include "decoderlimits.h"
#include "decoderpool.h"
#include "decoderprotocol.h"
#include "dngwriter.h"
#include "freshworker.h"
#include "qtformatfixtures.h"
#include "standinphoto.h"
#include "workerprocess.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <tuple>

namespace {

const QSize photoSize(6000, 4000);
const QSize largeSizes[] = {QSize(6000, 4000), QSize(10000, 7500), QSize(16384, 12000)};

QTemporaryDir &samplesDir()
{
    static QTemporaryDir dir;
    return dir;
}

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

// The photo enlarged to size under a uniform grain in each sample, drawn afresh for each: +-7
// levels, or in 16 bits +-3 (+-12 of 10 bits) for the 10-bit files, which then code to about
// as many bytes.
QImage noisyPhoto(QSize size, bool deep)
{
    QImageReader reader(QStringLiteral(GLOSSMERE_SAMPLE_PHOTOS "/building.jpg"));
    reader.setAutoTransform(true);
    QImage photo = reader.read()
                       .scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                       .convertToFormat(deep ? QImage::Format_RGBX64 : QImage::Format_RGB888);
    uint64_t state = 0x9e3779b97f4a7c15u;
    const auto next = [&state] {
        uint64_t z = (state += 0x9e3779b97f4a7c15u);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
        return z ^ (z >> 31);
    };
    for (int y = 0; y < photo.height(); ++y) {
        if (deep) {
            auto *row = reinterpret_cast<uint16_t *>(photo.scanLine(y));
            for (int x = 0; x < photo.width() * 4; x += 4) {
                const uint64_t r = next();
                for (int c = 0; c < 3; ++c) {
                    const int grain = int((r >> (16 * c)) & 0xffff) % 1543 - 771;
                    row[x + c] = uint16_t(std::clamp(int(row[x + c]) + grain, 0, 65535));
                }
            }
        } else {
            uchar *row = photo.scanLine(y);
            const int samples = photo.width() * 3;
            for (int x = 0; x < samples; x += 8) {
                const uint64_t r = next();
                for (int i = 0; i < 8 && x + i < samples; ++i) {
                    const int grain = int((r >> (8 * i)) & 0xff) % 15 - 7;
                    row[x + i] = uchar(std::clamp(int(row[x + i]) + grain, 0, 255));
                }
            }
        }
    }
    return photo;
}

bool encode(int codec, bool deep, const QString &png, const QString &out, bool dearest,
            const QStringList &extra = {})
{
    QStringList arguments = extra;
    if (codec == 0) {
        arguments << QStringLiteral("-q") << QLatin1String(dearest ? "100" : "90");
        if (deep)
            arguments << QStringLiteral("-b") << QStringLiteral("10") << QStringLiteral("-p")
                      << QStringLiteral("chroma=444");
        arguments << png << QStringLiteral("-o") << out;
    } else {
        const QString quantizer = QLatin1String(dearest || !deep ? "0" : "3");
        arguments << QStringLiteral("-s") << QStringLiteral("8") << QStringLiteral("--min") << quantizer
                  << QStringLiteral("--max") << quantizer << QStringLiteral("-y")
                  << QLatin1String(deep ? "444" : "420") << QStringLiteral("-d")
                  << QLatin1String(deep ? "10" : "8") << png << out;
    }
    QProcess encoder;
    encoder.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    encoder.start(QLatin1String(codec == 0 ? "heif-enc" : "avifenc"), arguments);
    return encoder.waitForFinished(-1) && encoder.exitStatus() == QProcess::NormalExit &&
           encoder.exitCode() == 0;
}

QString sample(int codec, int depth)
{
    static std::map<int, QString> made;
    const int key = codec * 2 + depth;
    if (made.count(key))
        return made[key];
    const QString png = samplesDir().filePath(QStringLiteral("photo%1.png").arg(depth));
    if (!QFile::exists(png) && !photoWithAlpha(depth != 0).save(png))
        return QString();
    const QString out =
        samplesDir().filePath(QStringLiteral("photo%1%2").arg(depth).arg(codec == 0 ? ".heic" : ".avif"));
    if (!encode(codec, depth != 0, png, out, true))
        return QString();
    made[key] = out;
    return out;
}

// A large file, made once; its picture is kept for the other codec.
QString largeSample(int codec, int depth, int size)
{
    static std::map<std::tuple<int, int, int>, QString> made;
    const auto key = std::make_tuple(codec, depth, size);
    if (made.count(key))
        return made[key];
    const QString png = samplesDir().filePath(QStringLiteral("large%1-%2.png").arg(depth).arg(size));
    // Stored, not compressed: grain hardly compresses and zlib would take longer than the encoder.
    if (!QFile::exists(png) && !noisyPhoto(largeSizes[size], depth != 0).save(png, "PNG", 100))
        return QString();
    const QString out = samplesDir().filePath(
        QStringLiteral("large%1-%2%3").arg(depth).arg(size).arg(codec == 0 ? ".heic" : ".avif"));
    // aom allocates no 10-bit 4:4:4 frame of the largest size: it is coded as a 2 x 2 grid.
    QStringList extra;
    if (codec == 1)
        extra << QStringLiteral("-j") << QStringLiteral("8");
    if (codec == 1 && depth != 0 && size == 2)
        extra << QStringLiteral("-g") << QStringLiteral("2x2");
    if (!encode(codec, depth != 0, png, out, false, extra))
        return QString();
    made[key] = out;
    return out;
}

struct Cost
{
    bool ok = false;
    QSize size;
    double probeSeconds = 0;
    qint64 probeBytes = 0; // address-space rise over the probe, with the file's mapping
    double seconds = 0;
    qint64 bytes = 0; // address-space rise over the read, without the file
    DecoderLimits::Allowance probeAllowance;
    DecoderLimits::Allowance allowance;
};

// A probe of the file by a fresh worker, and a full read after it, without limits.
Cost measure(const QString &path, ImageDecoding::Codec codec, bool read = true, QSize scaled = QSize(-1, -1))
{
    Cost cost;
    const std::unique_ptr<WorkerProcess> worker = freshworker::started();
    QFile file(path);
    if (!worker || !file.open(QIODevice::ReadOnly))
        return cost;
    DecoderProtocol::Request request;
    request.codec = codec;
    request.fileBytes = file.size();
    const double startedSeconds = worker->processorSeconds();
    const qint64 started = worker->addressSpace();
    DecoderProtocol::Answer probe;
    if (!freshworker::ask(*worker, request, file.handle(), &probe))
        return cost;
    cost.size = probe.properties.size;
    cost.probeSeconds = worker->processorSeconds() - startedSeconds;
    cost.probeBytes = worker->peakAddressSpace() - started;
    cost.probeAllowance = DecoderLimits::probe(file.size());
    cost.allowance = DecoderLimits::read(codec, probe.properties, file.size());
    if (!read) {
        cost.ok = cost.probeBytes > 0 && cost.probeSeconds >= 0;
        return cost;
    }
    const double secondsBefore = worker->processorSeconds();
    const qint64 held = worker->addressSpace();
    request.kind = DecoderProtocol::Kind::Read;
    request.scaled = scaled;
    DecoderProtocol::Answer answer;
    if (!freshworker::ask(*worker, request, file.handle(), &answer))
        return cost;
    cost.seconds = worker->processorSeconds() - secondsBefore;
    cost.bytes = worker->peakAddressSpace() - held - file.size();
    cost.ok = (scaled.isValid() || answer.size == cost.size) && cost.seconds > 0 && cost.bytes > 0;
    return cost;
}

QString kindName(int codec, int depth)
{
    return QLatin1String(codec == 0 ? "HEIC" : "AVIF") +
           QLatin1String(depth == 0 ? " 8-bit 4:2:0" : " 10-bit 4:4:4");
}

// The worst of the state's reads of the file, a fresh worker for each.
void readWorst(benchmark::State &state, const QString &path, int codec, QSize size, const char *what)
{
    if (path.isEmpty()) {
        state.SkipWithError("the sample could not be made");
        return;
    }
    double seconds = 0;
    qint64 bytes = 0;
    DecoderLimits::Allowance allowance;
    for (auto _ : state) {
        const Cost cost = measure(path, codec == 0 ? ImageDecoding::Codec::Heif : ImageDecoding::Codec::Avif);
        if (!cost.ok || cost.size != size) {
            state.SkipWithError("the worker's read failed");
            return;
        }
        seconds = std::max(seconds, cost.seconds);
        bytes = std::max(bytes, cost.bytes);
        allowance = cost.allowance;
        state.SetIterationTime(cost.seconds);
    }
    const double pixels = double(size.width()) * size.height();
    state.counters["sPerMP"] = seconds / (pixels / 1e6);
    state.counters["bytesPerPixel"] = double(bytes) / pixels;
    state.counters["timeHeadroom"] = allowance.seconds / seconds;
    state.counters["memoryHeadroom"] = double(allowance.bytes - QFile(path).size()) / double(bytes);
    state.counters["fileMiB"] = double(QFile(path).size()) / 1048576.0;
    state.SetLabel(what);
}

void BM_WorkerRead(benchmark::State &state)
{
    const int codec = int(state.range(0));
    const int depth = int(state.range(1));
    const QString label =
        kindName(codec, depth) + QStringLiteral(" with alpha, dearest quality (worst of the reads)");
    readWorst(state, sample(codec, depth), codec, photoSize, label.toStdString().c_str());
}
BENCHMARK(BM_WorkerRead)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

void BM_WorkerProbe(benchmark::State &state)
{
    const int codec = int(state.range(0));
    const int depth = int(state.range(1));
    const int size = int(state.range(2));
    const QString path = largeSample(codec, depth, size);
    if (path.isEmpty()) {
        state.SkipWithError("the sample could not be made");
        return;
    }
    const qint64 fileBytes = QFile(path).size();
    double seconds = 0;
    qint64 bytes = 0;
    DecoderLimits::Allowance allowance;
    for (auto _ : state) {
        const Cost cost =
            measure(path, codec == 0 ? ImageDecoding::Codec::Heif : ImageDecoding::Codec::Avif, false);
        if (!cost.ok || cost.size != largeSizes[size]) {
            state.SkipWithError("the worker's probe failed");
            return;
        }
        seconds = std::max(seconds, cost.probeSeconds);
        bytes = std::max(bytes, cost.probeBytes);
        allowance = cost.probeAllowance;
        // Processor time is counted in ticks: a quick probe may show none.
        state.SetIterationTime(std::max(cost.probeSeconds, 1e-6));
    }
    state.counters["probeSeconds"] = seconds;
    state.counters["fileMiB"] = double(fileBytes) / 1048576.0;
    state.counters["riseMiB"] = double(bytes) / 1048576.0;
    state.counters["probeBytesPerFileByte"] = double(bytes) / double(fileBytes);
    state.counters["probeHeadroom"] = double(allowance.bytes) / double(bytes);
    state.SetLabel((kindName(codec, depth) + QStringLiteral(", %1 x %2 (worst of the probes)")
                                                 .arg(largeSizes[size].width())
                                                 .arg(largeSizes[size].height()))
                       .toStdString());
}
BENCHMARK(BM_WorkerProbe)
    ->ArgsProduct({{0, 1}, {0, 1}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

void BM_WorkerReadLarge(benchmark::State &state)
{
    const int codec = int(state.range(0));
    const int depth = int(state.range(1));
    const QString label = kindName(codec, depth) + QStringLiteral(", 16384 x 12000 (one read)");
    readWorst(state, largeSample(codec, depth, 2), codec, largeSizes[2], label.toStdString().c_str());
}
BENCHMARK(BM_WorkerReadLarge)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

// Each iteration a fresh worker's probe and read of the file, which must show shown; the
// worst of them as counters a megapixel and a pixel, with the allowances' headroom over them.
bool measureWorst(benchmark::State &state, const QString &path, ImageDecoding::Codec codec, QSize shown,
                  QSize scaled = QSize(-1, -1))
{
    const qint64 fileBytes = QFile(path).size();
    Cost worst;
    for (auto _ : state) {
        const Cost cost = measure(path, codec, true, scaled);
        if (!cost.ok || cost.size != shown) {
            state.SkipWithError("the worker's read failed");
            return false;
        }
        worst.seconds = std::max(worst.seconds, cost.seconds);
        worst.bytes = std::max(worst.bytes, cost.bytes);
        worst.probeSeconds = std::max(worst.probeSeconds, cost.probeSeconds);
        worst.probeBytes = std::max(worst.probeBytes, cost.probeBytes);
        worst.allowance = cost.allowance;
        worst.probeAllowance = cost.probeAllowance;
        state.SetIterationTime(cost.seconds);
    }
    const double pixels = double(shown.width()) * shown.height();
    state.counters["sPerMP"] = worst.seconds / (pixels / 1e6);
    state.counters["bytesPerPixel"] = double(worst.bytes) / pixels;
    state.counters["timeHeadroom"] = worst.allowance.seconds / worst.seconds;
    state.counters["memoryHeadroom"] = double(worst.allowance.bytes - fileBytes) / double(worst.bytes);
    state.counters["probeSeconds"] = worst.probeSeconds;
    state.counters["probeBytesPerFileByte"] = double(worst.probeBytes) / double(fileBytes);
    state.counters["probeHeadroom"] = double(worst.probeAllowance.bytes) / double(worst.probeBytes);
    state.counters["fileMiB"] = double(fileBytes) / 1048576.0;
    return true;
}

const QSize rawSizes[] = {QSize(6000, 4000), QSize(16384, 12000)};

QString rawSample(int size)
{
    const QString path = samplesDir().filePath(QStringLiteral("sensor%1.dng").arg(size));
    if (QFile::exists(path))
        return path;
    testutil::DngOptions options;
    options.sensorSize = rawSizes[size];
    options.previewSize = rawSizes[size];
    return testutil::writeDng(path, options) ? path : QString();
}

void BM_WorkerRawRead(benchmark::State &state)
{
    const int size = int(state.range(0));
    const bool preview = state.range(1) != 0;
    const QString path = rawSample(size);
    if (path.isEmpty()) {
        state.SkipWithError("the sample could not be made");
        return;
    }
    if (!measureWorst(state, path, ImageDecoding::Codec::Raw, rawSizes[size],
                      preview ? QSize(256, 256) : QSize(-1, -1)))
        return;
    state.SetLabel(QStringLiteral("DNG %1 x %2, %3")
                       .arg(rawSizes[size].width())
                       .arg(rawSizes[size].height())
                       .arg(preview ? QStringLiteral("preview read") : QStringLiteral("developed"))
                       .toStdString());
}
BENCHMARK(BM_WorkerRawRead)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(2);

// Qt's readers: the dearest honest file of each format, colour ramps under a photo's finest
// grain, at a camera's size and at the largest.
struct QtKind
{
    const char *name;
    ImageDecoding::Codec codec;
    const char *suffix;
    QByteArray (*write)(const QImage &image);
    bool alpha;
    bool deep;
};

const QtKind qtKinds[] = {
    {"JPEG 4:4:4 q100 progressive", ImageDecoding::Codec::Jpeg, "jpg",
     [](const QImage &image) { return qtformatfixture::fullColourJpeg(image, 100, true); }, false, false},
    {"JPEG q100 baseline (Qt)", ImageDecoding::Codec::Jpeg, "jpg",
     [](const QImage &image) { return qtformatfixture::written(image, "jpeg", 100); }, false, false},
    {"PNG 16-bit RGBA", ImageDecoding::Codec::Png, "png",
     [](const QImage &image) { return qtformatfixture::written(image, "png", -1, 1); }, true, true},
    {"PNG 8-bit interlaced", ImageDecoding::Codec::Png, "png",
     [](const QImage &image) { return qtformatfixture::interlacedPng(image); }, false, false},
    {"TIFF 16-bit RGBA LZW", ImageDecoding::Codec::Tiff, "tif",
     [](const QImage &image) { return qtformatfixture::written(image, "tiff", -1, 1); }, true, true},
    {"TIFF 8-bit RGBA", ImageDecoding::Codec::Tiff, "tif",
     [](const QImage &image) { return qtformatfixture::written(image, "tiff", -1, 0); }, true, false},
    {"WebP lossless RGBA", ImageDecoding::Codec::Webp, "webp",
     [](const QImage &image) { return qtformatfixture::written(image, "webp", 100); }, true, false},
    {"WebP lossy q100 RGBA", ImageDecoding::Codec::Webp, "webp",
     [](const QImage &image) { return qtformatfixture::written(image, "webp", 99); }, true, false},
    {"BMP 32-bit", ImageDecoding::Codec::Bmp, "bmp",
     [](const QImage &image) { return qtformatfixture::written(image, "bmp"); }, true, false},
};

QSize qtSize(const QtKind &kind, int size)
{
    // WebP's sides stop at 16383; a 16-bit 16384 x 12000 file would be 3 GB.
    if (size == 0)
        return QSize(6000, 4000);
    if (kind.deep)
        return QSize(9000, 6000);
    return kind.codec == ImageDecoding::Codec::Webp ? QSize(16383, 12000) : QSize(16384, 12000);
}

QString qtSample(int index, int size)
{
    const QtKind &kind = qtKinds[index];
    const QString path = samplesDir().filePath(QStringLiteral("qt%1-%2.%3").arg(index).arg(size).arg(QLatin1String(kind.suffix)));
    if (QFile::exists(path))
        return path;
    const QByteArray bytes = kind.write(qtformatfixture::noisy(qtSize(kind, size), kind.alpha, kind.deep, 48));
    QFile file(path);
    return !bytes.isEmpty() && file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() ? path : QString();
}

void BM_WorkerQtRead(benchmark::State &state)
{
    const QtKind &kind = qtKinds[state.range(0)];
    const int size = int(state.range(1));
    const QString path = qtSample(int(state.range(0)), size);
    if (path.isEmpty()) {
        state.SkipWithError("the sample could not be made");
        return;
    }
    const QSize shown = qtSize(kind, size);
    if (!measureWorst(state, path, kind.codec, shown))
        return;
    state.SetLabel(QStringLiteral("%1, %2 x %3")
                       .arg(QLatin1String(kind.name))
                       .arg(shown.width())
                       .arg(shown.height())
                       .toStdString());
}
BENCHMARK(BM_WorkerQtRead)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6, 7, 8}, {0, 1}})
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
