// Full and scaled reads of a 24-megapixel HEIC through the HEIF plug-in, each against the
// read it is compared with, the two alternating within every iteration. The photo is
// building.jpg enlarged to 6000 x 4000 with a light grain, as heif-enc -q 80 codes it (a
// wavefront stream), in a file of its coded picture with its hvcC and ispe and nothing else,
// no thumbnail among it.
//
// - BM_Orientation: the full read of the file with one more property (/0 none, /1 irot 90,
//   /2 irot 180, /3 irot 270, /4 imir), against the upright file: "ratio" is the time of
//   a turned read over the upright one's, "comparedMs" the upright read.
// - BM_Cores: the upright full read with the reading thread (and so every thread it starts)
//   allowed the first four of the process's cores, against the first one alone: "ratio".
// - BM_ThumbnailRead: a 160 x 107 scaled read of the file with a 320 x 212 thumbnail turned
//   as the photo is, against the upright file's: "ratio".
// - BM_LoopFilters: libheif's decode through the plug-in's decoder with libde265's loop
//   filters off, against with them: "ratio".
// - BM_Delivered: the pass that turns and interleaves the planes, alone.
// - BM_ScaledRead: a 160 x 107 scaled read of the upright file (/0) and of the file turned
//   by irot 90 (/1, read at 107 x 160) against its full read: "ratio", and "levels", the
//   largest difference of a channel from the full read shrunk with Qt's smooth scaling.
//
// Run under taskset -c with four cores; the plug-in takes its thread count from the cores
// the reading thread may use. The iteration time is the read measured, in milliseconds.
#include "alternatedpairs.h"
#include "heiffixtures.h"
#include "heifhevcdecoder.h"
#include "heifiohandler.h"
#include "heifreference.h"
#include "standinphoto.h"
#include "picturegeometry.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>

namespace {

const QSize photoSize(6000, 4000);

QByteArray propertyBox(const char *type, char value)
{
    QByteArray box("\0\0\0\x09", 4);
    box.append(type, 4);
    box.append(value);
    return box;
}

// The photo at size, coded by heif-enc -q 80.
heiffixture::CodedPicture makePicture(QSize size)
{
    const QImage photo = grainyPhoto(size);
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("photo.png"));
    const QString heic = dir.filePath(QStringLiteral("photo.heic"));
    if (!photo.save(png) ||
        QProcess::execute(QStringLiteral("heif-enc"),
                          {QStringLiteral("-q"), QStringLiteral("80"), png, QStringLiteral("-o"), heic}) != 0)
        return {};
    QFile file(heic);
    return heiffixture::codedPicture(file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
}

// The photo's file with one more property of the item: none (0), irot 90, 180, 270, imir;
// with a 320 x 212 thumbnail turned the same way when asked.
const QByteArray &photoFile(int variant, bool withThumbnail = false)
{
    static const heiffixture::CodedPicture picture = makePicture(photoSize);
    static std::vector<QByteArray> files(10);
    QByteArray &made = files[size_t(variant + (withThumbnail ? 5 : 0))];
    if (made.isEmpty() && !picture.data.isEmpty()) {
        const QByteArray turn = variant == 0  ? QByteArray()
                                : variant < 4 ? propertyBox("irot", char(variant))
                                              : propertyBox("imir", 1);
        heiffixture::File file;
        file.properties = {heiffixture::hvcCProperty(picture.configuration),
                           heiffixture::ispeProperty(picture.size)};
        QList<int> properties{1, 2};
        if (!turn.isEmpty()) {
            file.properties.append(turn);
            properties.append(3);
        }
        file.items = {{1, "hvc1", properties, picture.data, false, {}}};
        if (withThumbnail) {
            static const heiffixture::CodedPicture thumbnail = makePicture(QSize(320, 212));
            file.properties.append(heiffixture::hvcCProperty(thumbnail.configuration));
            file.properties.append(heiffixture::ispeProperty(thumbnail.size));
            QList<int> its{int(file.properties.size()) - 1, int(file.properties.size())};
            if (!turn.isEmpty())
                its.append(3);
            file.items.append({2, "hvc1", its, thumbnail.data, false, {}});
            file.references = {{"thmb", 2, {1}}};
        }
        made = heiffixture::heicFile(file);
    }
    return made;
}

QImage readOf(const QByteArray &data, QSize scaled = QSize())
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    HeifIOHandler handler;
    handler.setDevice(&buffer);
    if (scaled.isValid())
        handler.setOption(QImageIOHandler::ScaledSize, scaled);
    QImage image;
    return handler.read(&image) ? image : QImage();
}

// The milliseconds a read takes; negative when it fails.
double timedRead(const QByteArray &data, QSize scaled = QSize())
{
    const auto start = std::chrono::steady_clock::now();
    const bool ok = !readOf(data, scaled).isNull();
    const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
    return ok ? elapsed.count() : -1;
}

// Allows the calling thread the first count cores of those the process started with.
bool useCores(int count)
{
    static const cpu_set_t all = [] {
        cpu_set_t set;
        CPU_ZERO(&set);
        sched_getaffinity(0, sizeof(set), &set);
        return set;
    }();
    cpu_set_t chosen;
    CPU_ZERO(&chosen);
    int taken = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE && taken < count; ++cpu) {
        if (CPU_ISSET(cpu, &all)) {
            CPU_SET(cpu, &chosen);
            ++taken;
        }
    }
    return taken == count && sched_setaffinity(0, sizeof(chosen), &chosen) == 0;
}

void BM_Orientation(benchmark::State &state)
{
    const QByteArray &turned = photoFile(int(state.range(0)));
    const QByteArray &upright = photoFile(0);
    if (turned.isEmpty() || upright.isEmpty()) {
        state.SkipWithError("the photo could not be encoded");
        return;
    }
    alternate(
        state, [&] { return timedRead(turned); }, [&] { return timedRead(upright); });
}
BENCHMARK(BM_Orientation)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(11);

void BM_Cores(benchmark::State &state)
{
    const QByteArray &upright = photoFile(0);
    if (upright.isEmpty()) {
        state.SkipWithError("the photo could not be encoded");
        return;
    }
    if (!useCores(4)) {
        state.SkipWithError("the process may not use four cores");
        return;
    }
    alternate(
        state, [&] { return useCores(4) ? timedRead(upright) : -1; },
        [&] { return useCores(1) ? timedRead(upright) : -1; });
    useCores(4);
}
BENCHMARK(BM_Cores)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(11);

void BM_ScaledRead(benchmark::State &state)
{
    const QByteArray &file = photoFile(state.range(0) == 0 ? 0 : 1);
    if (file.isEmpty()) {
        state.SkipWithError("the photo could not be encoded");
        return;
    }
    const QSize scaled = state.range(0) == 0 ? QSize(160, 107) : QSize(107, 160);
    const QImage full = readOf(file);
    const QImage shrunk = readOf(file, scaled);
    if (full.isNull() || shrunk.isNull()) {
        state.SkipWithError("a read failed");
        return;
    }
    const QImage reference =
        full.scaled(scaled, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(shrunk.format());
    int levels = 0;
    for (int y = 0; y < scaled.height(); ++y) {
        for (qsizetype x = 0; x < shrunk.bytesPerLine() && x < qsizetype(scaled.width()) * 3; ++x)
            levels = std::max(levels,
                              std::abs(int(shrunk.constScanLine(y)[x]) - int(reference.constScanLine(y)[x])));
    }
    alternate(
        state, [&] { return timedRead(file, scaled); }, [&] { return timedRead(file); });
    state.counters["levels"] = levels;
}
BENCHMARK(BM_ScaledRead)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(11);

// A 160 x 107 scaled read (107 x 160 for a quarter turn) of the photo with its thumbnail
// turned (/1 irot 90, /2 irot 180, /3 irot 270, /4 imir) against the upright one's.
void BM_ThumbnailRead(benchmark::State &state)
{
    const int variant = int(state.range(0));
    const QByteArray &turned = photoFile(variant, true);
    const QByteArray &upright = photoFile(0, true);
    if (turned.isEmpty() || upright.isEmpty()) {
        state.SkipWithError("the photo could not be encoded");
        return;
    }
    const QSize scaled = variant % 2 ? QSize(107, 160) : QSize(160, 107);
    alternate(
        state, [&] { return timedRead(turned, scaled); },
        [&] { return timedRead(upright, QSize(160, 107)); });
}
BENCHMARK(BM_ThumbnailRead)->DenseRange(1, 4)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(51);

// libheif's decode of the upright photo to interleaved RGB through the plug-in's decoder,
// without libde265's loop filters against with them: "ratio".
void BM_LoopFilters(benchmark::State &state)
{
    const QByteArray &upright = photoFile(0);
    if (upright.isEmpty()) {
        state.SkipWithError("the photo could not be encoded");
        return;
    }
    const auto decode = [&](bool filters) {
        const auto start = std::chrono::steady_clock::now();
        // The handler's budget for a 24-megapixel image.
        HeifHevcDecoder decoder(qint64(16) * 6000 * 4000);
        decoder.setLoopFilters(filters);
        const bool ok = decoder.context() && decodeWithContext(decoder.context(), upright, photoSize.width());
        const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
        return ok ? elapsed.count() : -1;
    };
    alternate(
        state, [&] { return decode(false); }, [&] { return decode(true); });
}
BENCHMARK(BM_LoopFilters)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(11);

// The delivering pass alone, from three 6000 x 4000 planes, on one thread (/x/1) and four
// (/x/4): /0/x upright, /1/x turned by irot 90, /2/x by 180, /3/x by 270, /4/x mirrored.
void BM_Delivered(benchmark::State &state)
{
    static const std::vector<uint8_t> planes = [] {
        std::vector<uint8_t> bytes(size_t(3) * size_t(photoSize.width()) * size_t(photoSize.height()));
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = uint8_t(i * 2654435761u >> 24);
        return bytes;
    }();
    const int variant = int(state.range(0));
    std::vector<PictureGeometry::Property> properties;
    if (variant > 0)
        properties.emplace_back(variant < 4 ? 0x69726f74u : 0x696d6972u,
                                QByteArray(1, char(variant < 4 ? variant : 1)));
    const PictureGeometry geometry = PictureGeometry::following(photoSize, properties);
    PictureGeometry::Channels channels;
    const size_t plane = size_t(photoSize.width()) * size_t(photoSize.height());
    for (int c = 0; c < 3; ++c) {
        channels.data[c] = planes.data() + size_t(c) * plane;
        channels.stride[c] = photoSize.width();
    }
    for (auto _ : state) {
        const PixelBuffer picture =
            geometry.delivered(channels, int(state.range(1)), PixelBuffer::heap(), PixelFormat::Rgb888);
        if (picture.isNull()) {
            state.SkipWithError("no picture");
            return;
        }
        benchmark::DoNotOptimize(picture.constBits());
    }
}
BENCHMARK(BM_Delivered)->ArgsProduct({{0, 1, 2, 3, 4}, {1, 4}})->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
