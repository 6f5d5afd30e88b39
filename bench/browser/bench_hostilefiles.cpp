// Crafted files that once made reading spend unbounded time or memory: the time of one
// content test or read, the rise of the process's peak resident size it caused
// ("peakRiseMB"; only a rise above every earlier peak of the process shows, so each case
// is best run on its own with --benchmark_filter), and the largest peak resident size of a
// decoding worker while it ran ("workerPeakMB", from its start).
//   RawSubDirectoryFlood: a 0.9 MB TIFF-structured file with 64 overlapping directories of
//     65,535 sub-directory entries, all pointing at one shared array of 64 offsets.
//   HeifOverlayCanvas: a 64 x 48 HEIC whose item type is changed to an overlay whose canvas
//     is 12000 x 9000.
//   HeifCodedLarge/0: a 64 x 64 HEIC whose sequence parameter set declares 16384 x 16384
//     coded samples, cropped back to 64 x 64 by its conformance window; /1: a 2 x 2 grid of
//     such tiles.
// The files below run as readCrafted/<name>.
//   HeifWrappingExtent: a 64 x 64 HEIC with alpha whose alpha picture's first extent (64-bit
//     fields) ends before it starts, in a meta box that a second meta box follows.
//   HeifStatedTwice: two pitm boxes, the first naming a picture coded 16384 x 16384 and
//     cropped to 64 x 64, the second a plain 64 x 64 picture.
//   HeifAlphaOfAlpha: a 64 x 64 picture, its alpha picture, and that alpha's alpha coded
//     16384 x 16384.
//   HeifPicturesPerItem: a 16384 x 16384 picture whose item holds eight coded pictures.
//   HeifMetadataExtents: a 64 x 64 picture with 64 Exif items, each of 32 extents over one
//     1 MiB run of the file.
// And five more, each a 64 x 64 picture whose data sends parameter sets declaring 16384 x
// 16384 coded samples, cropped back to 64 x 64, located by an iloc box that states
//   HeifIlocBaseSize: a base offset of 2 bytes, which libheif does not read;
//   HeifIlocVersion3: version 3;
//   HeifIlocIndexVersion1: an extent index of 4 bytes in version 1, which has none;
// or
//   HeifHiddenAlpha: a 64 x 64 picture whose alpha picture, coded 16384 x 16384, is named by
//     a reference that the stated size of the reference box before it takes in;
//   HeifAv1Frame: an AV1 picture under the heic brand, a 2048 x 2048 frame stated as 64 x 64.
// And four on pictures stated at their full coded size:
//   HeifMadeUpReferences/0: a 6000 x 4000 picture whose one slice is made a CRA picture
//     naming 16 short-term reference pictures, none of which the data holds; /1: the same at
//     4:4:4 and 12 bits.
//   HeifSliceSegments/N: a 6000 x 4000 picture of one IDR slice and N more independent slice
//     segments of that slice's data, at addresses spread evenly.
//   HeifDependentSegments: the same with 100 dependent slice segments.
//   HeifDeepSamples: a 2000 x 2000 picture at 4:4:4 and 12 bits coded 4000 x 4000.
//   HeifZeroSegmentsQp0/F/S/W: a 6000 x 4000 picture of ten slice segments of zero data at
//     slice QP 0, at rows spread evenly, each decoded to the picture's end: W 1 in wavefront,
//     with entry points to the end, W 0 without; F 0: 4:2:0, 1: 4:4:4 at 12 bits, 2: 4:0:0;
//     S 1: read scaled to 160 x 120. W 2: two segments without wavefront, the second at block
//     4520, 1.25 pictures' worth: what the budget of an opaque image still lets through.
//   HeifCroppedFar: a picture shown 6000 x 4000 and coded 6512 x 6512, its conformance window
//     cropping it back, of one segment of zero data with entry points to the picture's end.
//   HeifZeroLengthExtent: a 256 x 256 overlay whose data is named by two extents, the first
//     of length 0 at a descriptor of a 256 x 256 canvas, the second a descriptor of 16383 x
//     16383.
// And on counts, crops, thumbnails and honest files (/1 of the first three a scaled read to
// 160 x 120, as the browser's thumbnails are made):
//   HeifThumbnailItems/N: N items, a 256 x 256 image and thumbnails of it all of one shared
//     16 x 16 picture.
//   HeifMetadataItems: 20,000 items, a 64 x 64 picture and one-byte metadata items.
//   HeifLargeThumbnail: a 6000 x 4000 picture with a thumbnail of the same coded picture stated
//     5998 x 3998, which its decoded picture is not.
//   HeifClapCropped: a picture coded 6512 x 6512, cropped by its clean aperture to 6000 x 4000,
//     turned and mirrored, and again by an identity above it.
//   HeifHonestCamera/0: an honest 6000 x 4000 heif-enc file; /1: the same in grey (4:0:0).
// AVIF files whose AV1 frames are 256 x 256 tiles of an avifenc picture repeated, read with
// the AVIF handler:
//   AvifFrameLarge/0: a 64 x 64 AVIF whose frame is 16384 x 16384; /1: the same with an
//     alpha item coded the same way.
//   AvifGridTilesLarge: a 128 x 128 grid of four 64 x 64 tiles, each coded 8192 x 8192.
//   AvifSequenceSamples: an image sequence of three 64 x 64 frames with alpha from avifenc, its
//     colour and alpha tracks restated as 2,592,000 samples each (libavif's default limit), in
//     12,960 chunks that all point at the same 200 samples.
//   AvifHiddenFrames/0: a 1024 x 1024 picture whose sample holds 4000 hidden key frames of its
//     size before the shown one; /1: 4000 frames of spatial layer 0 sent as frame headers and
//     tile groups, under an operating point of layers 0 and 1 (dav1d holds each back for a
//     layer 1 frame that never comes).
//   AvifManyTiles/0: a valid 1024 x 1024 grid of 256 tiles of 64 x 64, each an item of its
//     own naming the same data; /1: a 6000 x 4000 grid of 5922 such tiles.
//   AvifDeepFrame: a 6000 x 4000 picture coded as one flat 9728 x 9728 10-bit 4:4:4 frame.
// DNGs read from a file as the browser reads them, /0 in full (IQImageFileItem::image), /1 as its
// 160 x 120 thumbnail (IQImageFileItem::thumbnail):
//   RawLosslessStated/N/T: a 256 x 256 DNG whose raw data is one lossless-JPEG stream stating
//     N x N samples, every difference zero, its data cut short.
//   RawTilesOneStream/T: a 768 x 768 DNG stored as nine 256 x 256 tiles whose offsets all name
//     one such stream stating 16384 x 16384.
//   RawPreviewFrameLarge/N/T: a 1 MB DNG showing 256 x 256 with a 2048 x 1362 JPEG preview
//     of a grainy photo, as its directory states, whose frame header states N x N.
//   RawHonestCamera/T: an honest 6000 x 4000 DNG (a 12-bit mosaic) with a JPEG preview of a
//     grainy photo at full size.
// Files Qt's readers read, as the browser reads them (/0 in full, /1 as the thumbnail):
//   PngTextChunks/T: a 1 x 1 PNG with 400 compressed comments that each expand to 7.9 MB.
//   JpegHonestCamera/T: a grainy 6000 x 4000 photo at quality 90.
#include "av1fixtures.h"
#include "avifiohandler.h"
#include "decoderpool.h"
#include "dngwriter.h"
#include "heiffixtures.h"
#include "heifiohandler.h"
#include "hostilefixtures.h"
#include "iqimagefileitem.h"
#include "iqimageplugins.h"
#include "processortime.h"
#include "qtformatfixtures.h"
#include "rawiohandler.h"
#include "standinphoto.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QImageIOHandler>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include <unistd.h>

#include <sys/resource.h>

namespace {

using hostilefixture::alphaOfAlpha;
using hostilefixture::av1Tile;
using hostilefixture::codedLarge;
using hostilefixture::encodedHeic;
using hostilefixture::flatAv1;
using hostilefixture::frameLarge;
using hostilefixture::heifEncoded;
using hostilefixture::hiddenAlpha;
using hostilefixture::ilocBaseSize;
using hostilefixture::ilocIndexVersion1;
using hostilefixture::ilocVersion3;
using hostilefixture::metadataExtents;
using hostilefixture::metadataItems;
using hostilefixture::overlayCanvas;
using hostilefixture::picturesPerItem;
using hostilefixture::smallPicture;
using hostilefixture::statedTwice;
using hostilefixture::wrappingExtent;
using hostilefixture::zeroLengthExtent;

double peakResidentMB(int who = RUSAGE_SELF)
{
    rusage usage{};
    getrusage(who, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// The peak resident size of a running process, from /proc; 0 when it cannot be told.
double processPeakMB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

// The program's and the workers' peaks over a case, as counters: the workers' sampled every
// few milliseconds while the case runs, since a worker that passes a limit is stopped. Also,
// for each iteration, the workers' processor time ("cpuS"), the wall time ("wallS"), the
// processor time the requests were allowed ("allowedS": twice an honest file of the size they
// show, and a second, for each request) and whether both times stayed within 1.2 times that
// ("withinBound").
class PeakWatch
{
public:
    PeakWatch()
        : m_self(peakResidentMB()), m_allowed(DecoderPool::instance().load().allowedSeconds),
          m_started(std::chrono::steady_clock::now()), m_spent(spentNow()), m_sampler([this] { sample(); })
    {}
    ~PeakWatch() { stop(); }

    void report(benchmark::State &state)
    {
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - m_started).count();
        stop();
        const double iterations = std::max<double>(1, double(state.iterations()));
        double cpu = 0;
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const auto &[pid, spent] : m_spent)
            cpu += std::max(0.0, spent.second - spent.first);
        const double allowed = DecoderPool::instance().load().allowedSeconds - m_allowed;
        state.counters["peakRiseMB"] = peakResidentMB() - m_self;
        state.counters["workerPeakMB"] = m_worker.load();
        state.counters["cpuS"] = cpu / iterations;
        state.counters["wallS"] = wall / iterations;
        state.counters["allowedS"] = allowed / iterations;
        // A read answered from what the pool remembers of the file sends no request: its bound
        // is the second alone.
        const double bound = 1.2 * std::max(allowed, iterations);
        state.counters["withinBound"] = cpu <= bound && wall <= bound ? 1 : 0;
    }

private:
    static std::map<qint64, std::pair<double, double>> spentNow()
    {
        std::map<qint64, std::pair<double, double>> spent;
        for (const qint64 pid : DecoderPool::instance().workerPids()) {
            const double seconds = workertest::processorSeconds(pid);
            spent[pid] = {seconds, seconds};
        }
        return spent;
    }

    void sample()
    {
        while (!m_done) {
            for (const qint64 pid : DecoderPool::instance().workerPids()) {
                m_worker = std::max(m_worker.load(), processPeakMB(pid));
                const double seconds = workertest::processorSeconds(pid);
                std::lock_guard<std::mutex> lock(m_mutex);
                // One started during the case counts from nothing.
                auto &spent = m_spent[pid];
                spent.second = std::max(spent.second, seconds);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    void stop()
    {
        m_done = true;
        if (m_sampler.joinable())
            m_sampler.join();
    }

    double m_self;
    double m_allowed;
    std::chrono::steady_clock::time_point m_started;
    std::mutex m_mutex;
    // By worker: its processor seconds when the case began and the most seen since.
    std::map<qint64, std::pair<double, double>> m_spent;
    std::atomic<bool> m_done{false};
    std::atomic<double> m_worker{0};
    std::thread m_sampler;
};

void putU16(QByteArray &data, int at, uint32_t value)
{
    data[at] = char(value >> 8);
    data[at + 1] = char(value);
}

void putU32(QByteArray &data, int at, uint32_t value)
{
    putU16(data, at, value >> 16);
    putU16(data, at + 2, value & 0xffff);
}

// Big-endian: directory k starts 12 bytes after directory k - 1, so its entry count is the
// low half of the previous entry's value, the shared array's offset 0xdffff.
QByteArray subDirectoryFlood()
{
    constexpr int Directories = 64;
    constexpr uint32_t Array = 0xdffff;
    QByteArray data(int(Array) + 4 * Directories, '\0');
    data[0] = 'M';
    data[1] = 'M';
    putU16(data, 2, 42);
    putU32(data, 4, 8);
    putU16(data, 8, 0xffff);
    for (int j = 0; j < 0xffff + Directories; ++j) {
        const int entry = 10 + 12 * j;
        putU16(data, entry, 330); // SubIFDs
        putU16(data, entry + 2, 4);
        putU32(data, entry + 4, Directories);
        putU32(data, entry + 8, Array);
    }
    for (int k = 0; k < Directories; ++k)
        putU32(data, int(Array) + 4 * k, uint32_t(8 + 12 * k));
    return data;
}

void RawSubDirectoryFlood(benchmark::State &state)
{
    const QByteArray file = subDirectoryFlood();
    PeakWatch peaks;
    bool readable = false;
    for (auto _ : state) {
        QBuffer buffer;
        buffer.setData(file);
        buffer.open(QIODevice::ReadOnly);
        readable = RawIOHandler::canRead(&buffer);
        benchmark::DoNotOptimize(readable);
    }
    state.counters["fileMB"] = double(file.size()) / 1048576.0;
    peaks.report(state);
    state.counters["readable"] = readable ? 1 : 0;
}
BENCHMARK(RawSubDirectoryFlood)->Unit(benchmark::kMillisecond)->Iterations(3);

// Reads file with a Handler in each iteration, at scaled when it is valid; the file's size,
// the rise of the peak resident memory and whether it was read as counters.
template <typename Handler>
void readWith(benchmark::State &state, const QByteArray &file, QSize scaled = QSize())
{
    PeakWatch peaks;
    bool read = false;
    for (auto _ : state) {
        QBuffer buffer;
        buffer.setData(file);
        buffer.open(QIODevice::ReadOnly);
        Handler handler;
        handler.setDevice(&buffer);
        if (scaled.isValid())
            handler.setOption(QImageIOHandler::ScaledSize, scaled);
        QImage image;
        read = handler.read(&image);
        benchmark::DoNotOptimize(image);
    }
    state.counters["fileKB"] = double(file.size()) / 1024.0;
    peaks.report(state);
    state.counters["read"] = read ? 1 : 0;
}

void readHeif(benchmark::State &state, const QByteArray &file, QSize scaled = QSize())
{
    readWith<HeifIOHandler>(state, file, scaled);
}

void HeifOverlayCanvas(benchmark::State &state)
{
    const QByteArray file = overlayCanvas(12000, 9000);
    if (file.isEmpty()) {
        state.SkipWithError("heif-enc failed");
        return;
    }
    readHeif(state, file);
}
BENCHMARK(HeifOverlayCanvas)->Unit(benchmark::kMillisecond)->Iterations(3);

void HeifCodedLarge(benchmark::State &state)
{
    const QByteArray file = codedLarge(state.range(0) != 0);
    if (file.isEmpty()) {
        state.SkipWithError("the file could not be made");
        return;
    }
    readHeif(state, file);
}
BENCHMARK(HeifCodedLarge)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

QByteArray av1Frame(const heiffixture::CodedPicture &picture)
{
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("a.png"));
    const QString avif = dir.filePath(QStringLiteral("a.avif"));
    QImage image(2048, 2048, QImage::Format_RGB32);
    for (int y = 0; y < 2048; ++y)
        for (int x = 0; x < 2048; ++x)
            image.setPixel(x, y, qRgb(x / 8, y / 8, (x + y) / 16));
    if (!image.save(png) || QProcess::execute(QStringLiteral("avifenc"),
                                              {QStringLiteral("-s"), QStringLiteral("10"), png, avif}) != 0)
        return QByteArray();
    QFile file(avif);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    const heiffixture::CodedPicture frame = heiffixture::codedAv1Picture(file.readAll());
    heiffixture::File crafted;
    crafted.properties = {heiffixture::av1CProperty(frame.configuration),
                          heiffixture::ispeProperty(picture.size)};
    crafted.items = {{1, "av01", {1, 2}, frame.data, false, {}}};
    return frame.data.isEmpty() ? QByteArray() : heiffixture::heicFile(crafted);
}

// The 64 x 64 coded picture of a heif-enc file of 12-bit 4:4:4 samples; empty on failure.
heiffixture::CodedPicture deepPicture()
{
    QImage image(64, 64, QImage::Format_RGBX64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            image.setPixelColor(x, y, QColor::fromRgba64(quint16(x * 1000), quint16(y * 1000), 30000, 65535));
    return heifEncoded(image, {QStringLiteral("-b"), QStringLiteral("12"), QStringLiteral("-p"),
                               QStringLiteral("chroma=444")});
}

// One IDR slice and segments more copies of it as further segments, independent or not, at
// increasing addresses of a picture of ctbs coding tree blocks.
QList<heiffixture::SliceHeader> segmentsOf(int segments, int ctbs, bool dependent = false)
{
    QList<heiffixture::SliceHeader> headers{{}};
    for (int s = 1; s <= segments; ++s) {
        heiffixture::SliceHeader more;
        more.first = false;
        more.dependent = dependent;
        more.address = s * (ctbs / (segments + 1));
        headers.append(more);
    }
    return headers;
}

void HeifMadeUpReferences(benchmark::State &state)
{
    const heiffixture::CodedPicture picture = state.range(0) != 0 ? deepPicture() : smallPicture();
    heiffixture::SliceHeader cra;
    cra.type = 21;
    cra.before = 16;
    const QSize size(6000, 4000);
    const QByteArray file =
        picture.data.isEmpty() ? QByteArray() : heiffixture::restatedFile(picture, size, size, {cra});
    if (file.isEmpty()) {
        state.SkipWithError("the file could not be made");
        return;
    }
    readHeif(state, file);
}
BENCHMARK(HeifMadeUpReferences)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

void HeifSliceSegments(benchmark::State &state)
{
    const heiffixture::CodedPicture picture = smallPicture();
    const QSize size(6000, 4000);
    // Coding tree blocks of 64 x 64 samples, as heif-enc writes them.
    const QByteArray file =
        picture.data.isEmpty()
            ? QByteArray()
            : heiffixture::restatedFile(picture, size, size, segmentsOf(int(state.range(0)), 94 * 63));
    if (file.isEmpty()) {
        state.SkipWithError("the file could not be made");
        return;
    }
    readHeif(state, file);
}
BENCHMARK(HeifSliceSegments)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(1);

void HeifDependentSegments(benchmark::State &state)
{
    heiffixture::CodedPicture picture = smallPicture();
    picture.configuration = heiffixture::withDependentSlices(picture.configuration);
    const QSize size(6000, 4000);
    const QByteArray file =
        picture.configuration.isEmpty()
            ? QByteArray()
            : heiffixture::restatedFile(picture, size, size, segmentsOf(100, 94 * 63, true));
    if (file.isEmpty()) {
        state.SkipWithError("the file could not be made");
        return;
    }
    readHeif(state, file);
}
BENCHMARK(HeifDependentSegments)->Unit(benchmark::kMillisecond)->Iterations(1);

// The 64 x 64 monochrome picture of a heif-enc file; empty on failure.
heiffixture::CodedPicture greyPicture()
{
    QImage image(64, 64, QImage::Format_Grayscale8);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            image.scanLine(y)[x] = uchar(x * 2 + y);
    return heifEncoded(image, {QStringLiteral("-q"), QStringLiteral("50")});
}

// Reads the file as readHeif does, scaled to 160 x 120 when scaled.
void readHeifScaled(benchmark::State &state, const QByteArray &file, bool scaled)
{
    if (!scaled) {
        readHeif(state, file);
        return;
    }
    PeakWatch peaks;
    bool read = false;
    for (auto _ : state) {
        QBuffer buffer;
        buffer.setData(file);
        buffer.open(QIODevice::ReadOnly);
        HeifIOHandler handler;
        handler.setDevice(&buffer);
        handler.setOption(QImageIOHandler::ScaledSize, QSize(160, 120));
        QImage image;
        read = handler.read(&image);
        benchmark::DoNotOptimize(image);
    }
    state.counters["fileKB"] = double(file.size()) / 1024.0;
    peaks.report(state);
    state.counters["read"] = read ? 1 : 0;
}

void HeifZeroSegmentsQp0(benchmark::State &state)
{
    const int format = int(state.range(0));
    const bool wavefront = state.range(2) == 1;
    const int count = state.range(2) == 2 ? 2 : 10;
    const heiffixture::CodedPicture picture = format == 0   ? smallPicture()
                                              : format == 1 ? deepPicture()
                                                            : greyPicture();
    // Blocks of 64 x 64: 94 x 63.
    const QSize size(6000, 4000);
    QList<heiffixture::ZeroSegment> segments;
    for (int s = 0; s < count; ++s) {
        heiffixture::ZeroSegment segment;
        const int row = s * 63 / 10;
        segment.first = s == 0;
        // Two: the first to the end, the second from the block past which the budget of an
        // opaque image (1.25 pictures: 7324 blocks) would not reach.
        segment.address = count == 2 ? s * 4520 : row * 94;
        segment.qp = 0;
        segment.entryPoints = wavefront ? 62 - row : 0;
        segments.append(segment);
    }
    const QByteArray file =
        picture.data.isEmpty()
            ? QByteArray()
            : heiffixture::zeroSegmentsFile(heiffixture::withWavefront(picture.configuration, wavefront),
                                            size, segments);
    if (file.isEmpty()) {
        state.SkipWithError("the file could not be made");
        return;
    }
    readHeifScaled(state, file, state.range(1) != 0);
}
BENCHMARK(HeifZeroSegmentsQp0)
    ->ArgsProduct({{0, 1, 2}, {0, 1}, {1, 0, 2}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void HeifCroppedFar(benchmark::State &state)
{
    const heiffixture::CodedPicture picture = smallPicture();
    const QSize coded(6512, 6512); // blocks of 64 x 64: 102 x 102
    heiffixture::ZeroSegment segment;
    segment.entryPoints = 101;
    const heiffixture::CodedPicture large = heiffixture::zeroSegmentsPicture(
        heiffixture::withWavefront(picture.configuration, true), coded, {segment});
    if (large.data.isEmpty()) {
        state.SkipWithError("the file could not be made");
        return;
    }
    heiffixture::CodedPicture cropped = large;
    cropped.size = QSize(6000, 4000);
    cropped.configuration = heiffixture::withSps(
        large.configuration,
        heiffixture::resizedSps(heiffixture::nalUnitOf(large.configuration, heiffixture::kSps), coded,
                                cropped.size));
    readHeif(state, heiffixture::heicFile({cropped, 0, 0, {}}));
}
BENCHMARK(HeifCroppedFar)->Unit(benchmark::kMillisecond)->Iterations(1);

QByteArray deepSamples(const heiffixture::CodedPicture &)
{
    const heiffixture::CodedPicture deep = deepPicture();
    return deep.data.isEmpty() ? QByteArray()
                               : heiffixture::restatedFile(deep, QSize(4000, 4000), QSize(2000, 2000), {{}});
}

// Reads a file made from the small picture.
void readCrafted(benchmark::State &state, QByteArray (*make)(const heiffixture::CodedPicture &))
{
    const heiffixture::CodedPicture picture = smallPicture();
    const QByteArray file = picture.data.isEmpty() ? QByteArray() : make(picture);
    if (file.isEmpty()) {
        state.SkipWithError("the file could not be made");
        return;
    }
    readHeif(state, file);
}

BENCHMARK_CAPTURE(readCrafted, HeifWrappingExtent, &wrappingExtent)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(readCrafted, HeifStatedTwice, &statedTwice)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(readCrafted, HeifAlphaOfAlpha, &alphaOfAlpha)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(readCrafted, HeifPicturesPerItem, &picturesPerItem)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(readCrafted, HeifMetadataExtents, &metadataExtents)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(readCrafted, HeifIlocBaseSize, &ilocBaseSize)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(readCrafted, HeifIlocVersion3, &ilocVersion3)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(readCrafted, HeifIlocIndexVersion1, &ilocIndexVersion1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(readCrafted, HeifHiddenAlpha, &hiddenAlpha)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(readCrafted, HeifAv1Frame, &av1Frame)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(readCrafted, HeifDeepSamples, &deepSamples)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(readCrafted, HeifZeroLengthExtent, &zeroLengthExtent)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// Reads made at the browser's thumbnail size.
const QSize thumbnailSize(160, 120);

// N items: a 256 x 256 image and thumbnails of it, all of one shared 16 x 16 picture; a read
// (0) or a scaled read (1). libheif 1.15 refuses more than 20,000 items itself.
void HeifThumbnailItems(benchmark::State &state)
{
    const QByteArray file = hostilefixture::thumbnailItems(int(state.range(0)));
    if (file.isEmpty()) {
        state.SkipWithError("heif-enc failed");
        return;
    }
    readHeif(state, file, state.range(1) != 0 ? thumbnailSize : QSize());
}
BENCHMARK(HeifThumbnailItems)
    ->Args({5000, 0})
    ->Args({5000, 1})
    ->Args({20000, 0})
    ->Args({20000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

BENCHMARK_CAPTURE(readCrafted, HeifMetadataItems, &metadataItems)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The 64 x 64 picture's one IDR slice restated for a picture coded and shown at size; empty on
// failure.
heiffixture::CodedPicture restated(QSize size)
{
    const heiffixture::CodedPicture picture = smallPicture();
    return picture.data.isEmpty()
               ? heiffixture::CodedPicture()
               : heiffixture::codedPicture(heiffixture::restatedFile(picture, size, size, {{}}));
}

// A 6000 x 4000 picture with a thumbnail of the same coded picture stated 5998 x 3998, which
// its decoded picture is not; a read (0) or a scaled read (1).
void HeifLargeThumbnail(benchmark::State &state)
{
    const heiffixture::CodedPicture picture = restated({6000, 4000});
    if (picture.data.isEmpty()) {
        state.SkipWithError("the file could not be made");
        return;
    }
    heiffixture::File crafted;
    crafted.properties = {heiffixture::hvcCProperty(picture.configuration),
                          heiffixture::ispeProperty(picture.size), heiffixture::ispeProperty({5998, 3998})};
    crafted.items = {{1, "hvc1", {1, 2}, picture.data, false, {}},
                     {2, "hvc1", {1, 3}, picture.data, false, {}}};
    crafted.references = {{"thmb", 2, {1}}};
    readHeif(state, heiffixture::heicFile(crafted), state.range(0) != 0 ? thumbnailSize : QSize());
}
BENCHMARK(HeifLargeThumbnail)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

// A picture coded and stated 6512 x 6512, cropped by its clean aperture to 6000 x 4000, turned
// and mirrored, then turned and mirrored again by an identity above it.
void HeifClapCropped(benchmark::State &state)
{
    const heiffixture::CodedPicture picture = restated({6512, 6512});
    if (picture.data.isEmpty()) {
        state.SkipWithError("the file could not be made");
        return;
    }
    heiffixture::File crafted;
    crafted.properties = {heiffixture::hvcCProperty(picture.configuration),
                          heiffixture::ispeProperty(picture.size),
                          heiffixture::clapProperty({6000, 4000}),
                          heiffixture::irotProperty(1),
                          heiffixture::imirProperty(0),
                          heiffixture::ispeProperty({4000, 6000})};
    crafted.items = {{2, "iden", {6, 4, 5}, {}, false, {}},
                     {1, "hvc1", {1, 2, 3, 4, 5}, picture.data, false, {}}};
    crafted.references = {{"dimg", 2, {1}}};
    crafted.primaries = {2};
    readHeif(state, heiffixture::heicFile(crafted), state.range(0) != 0 ? thumbnailSize : QSize());
}
BENCHMARK(HeifClapCropped)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

// An honest 6000 x 4000 heif-enc file, grey (1) or in colour (0).
void HeifHonestCamera(benchmark::State &state)
{
    static const QByteArray colour = encodedHeic({6000, 4000}, false);
    static const QByteArray grey = encodedHeic({6000, 4000}, true);
    const QByteArray &file = state.range(0) != 0 ? grey : colour;
    if (file.isEmpty()) {
        state.SkipWithError("heif-enc failed");
        return;
    }
    readHeif(state, file);
}
BENCHMARK(HeifHonestCamera)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

void readAvif(benchmark::State &state, const QByteArray &file)
{
    readWith<AvifIOHandler>(state, file);
}

void AvifFrameLarge(benchmark::State &state)
{
    const QByteArray file = frameLarge(state.range(0) != 0);
    if (file.isEmpty()) {
        state.SkipWithError("the file could not be made");
        return;
    }
    readAvif(state, file);
}
BENCHMARK(AvifFrameLarge)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

void AvifGridTilesLarge(benchmark::State &state)
{
    const heiffixture::CodedPicture tile = av1Tile();
    const QByteArray frame = av1fixture::tiledFrame(tile.data, QSize(8192, 8192));
    if (frame.isEmpty()) {
        state.SkipWithError("the file could not be made");
        return;
    }
    // Properties: 1 av1C, 2 ispe of a tile, 3 ispe of the grid.
    heiffixture::File crafted;
    crafted.properties = {heiffixture::av1CProperty(tile.configuration),
                          heiffixture::ispeProperty(QSize(64, 64)),
                          heiffixture::ispeProperty(QSize(128, 128))};
    crafted.items = {{1, "grid", {3}, heiffixture::gridDescriptor(2, 2, QSize(128, 128)), true, {}}};
    heiffixture::Reference inputs{"dimg", 1, {}};
    for (uint32_t id = 2; id < 6; ++id) {
        crafted.items.append({id, "av01", {1, 2}, frame, false, {}});
        inputs.to.append(id);
    }
    crafted.references = {inputs};
    readAvif(state, av1fixture::avifFile(crafted));
}
BENCHMARK(AvifGridTilesLarge)->Unit(benchmark::kMillisecond)->Iterations(1);

void AvifSequenceSamples(benchmark::State &state)
{
    const QByteArray file = hostilefixture::sequenceSamples();
    if (file.isEmpty()) {
        state.SkipWithError("the file could not be made");
        return;
    }
    readAvif(state, file);
}
BENCHMARK(AvifSequenceSamples)->Unit(benchmark::kMillisecond)->Iterations(1);

void AvifHiddenFrames(benchmark::State &state)
{
    const bool layers = state.range(0) != 0;
    const heiffixture::CodedPicture tile = av1Tile();
    QList<av1fixture::Frame> frames;
    for (int i = 0; i < 4000; ++i)
        frames.append(layers ? av1fixture::Frame{true, 0, true} : av1fixture::Frame{false});
    if (!layers)
        frames.append(av1fixture::Frame{true});
    const QByteArray data = av1fixture::tiledFrames(tile.data, QSize(1024, 1024), frames, layers ? 0x301 : 0);
    if (data.isEmpty()) {
        state.SkipWithError("the file could not be made");
        return;
    }
    heiffixture::File crafted;
    crafted.properties = {heiffixture::av1CProperty(tile.configuration),
                          heiffixture::ispeProperty(QSize(1024, 1024))};
    crafted.items = {{1, "av01", {1, 2}, data, false, {}}};
    readAvif(state, av1fixture::avifFile(crafted));
}
BENCHMARK(AvifHiddenFrames)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

void AvifManyTiles(benchmark::State &state)
{
    const QByteArray file = hostilefixture::manyTiles(state.range(0) != 0);
    if (file.isEmpty()) {
        state.SkipWithError("the file could not be made");
        return;
    }
    readAvif(state, file);
}
BENCHMARK(AvifManyTiles)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

void AvifDeepFrame(benchmark::State &state)
{
    const heiffixture::CodedPicture tile = flatAv1(
        256, {QStringLiteral("-d"), QStringLiteral("10"), QStringLiteral("-y"), QStringLiteral("444")});
    const QByteArray frame = av1fixture::tiledFrame(tile.data, QSize(9728, 9728));
    if (frame.isEmpty()) {
        state.SkipWithError("the file could not be made");
        return;
    }
    heiffixture::File crafted;
    crafted.properties = {heiffixture::av1CProperty(tile.configuration),
                          heiffixture::ispeProperty(QSize(6000, 4000))};
    crafted.items = {{1, "av01", {1, 2}, frame, false, {}}};
    readAvif(state, av1fixture::avifFile(crafted));
}
BENCHMARK(AvifDeepFrame)->Unit(benchmark::kMillisecond)->Iterations(1);

// Reads a file of the suffix's kind from a file of its own in each iteration as the browser
// does: in full, or as its thumbnail when thumbnail.
void readAsBrowser(benchmark::State &state, const QByteArray &file, const char *suffix, bool thumbnail)
{
    QTemporaryDir dir;
    QStringList paths;
    for (int i = 0; i < state.max_iterations; ++i) {
        paths.append(dir.filePath(QStringLiteral("%1.%2").arg(i).arg(QLatin1String(suffix))));
        QFile out(paths.last());
        if (file.isEmpty() || !out.open(QIODevice::WriteOnly) || out.write(file) != file.size()) {
            state.SkipWithError("the file could not be made");
            return;
        }
    }
    PeakWatch peaks;
    bool read = false;
    int i = 0;
    for (auto _ : state) {
        IQImageFileItem item(paths.at(i++));
        const QImage image = thumbnail ? item.thumbnail(thumbnailSize) : item.image();
        read = !image.isNull();
        benchmark::DoNotOptimize(image);
    }
    state.counters["fileKB"] = double(file.size()) / 1024.0;
    peaks.report(state);
    state.counters["read"] = read ? 1 : 0;
}

void readRaw(benchmark::State &state, const QByteArray &file, bool thumbnail)
{
    readAsBrowser(state, file, "dng", thumbnail);
}

void RawLosslessStated(benchmark::State &state)
{
    const int side = int(state.range(0));
    readRaw(state, testutil::makeLosslessDng(QSize(256, 256), QSize(side, side)), state.range(1) != 0);
}
BENCHMARK(RawLosslessStated)
    ->ArgsProduct({{16384, 65535}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void RawTilesOneStream(benchmark::State &state)
{
    readRaw(state, testutil::makeTiledLosslessDng(QSize(768, 768), QSize(256, 256), QSize(16384, 16384)),
            state.range(0) != 0);
}
BENCHMARK(RawTilesOneStream)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

void RawPreviewFrameLarge(benchmark::State &state)
{
    static const QImage photo = grainyPhoto(QSize(2048, 1362));
    testutil::DngOptions options;
    options.sensorSize = QSize(256, 256);
    options.previewPicture = photo;
    options.previewQuality = 98;
    const int side = int(state.range(0));
    readRaw(state, testutil::withPreviewStating(options, QSize(side, side)), state.range(1) != 0);
}
BENCHMARK(RawPreviewFrameLarge)
    ->ArgsProduct({{16000, 6000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void RawHonestCamera(benchmark::State &state)
{
    static const QByteArray file = [] {
        testutil::DngOptions options;
        options.sensorSize = QSize(6000, 4000);
        options.previewPicture = grainyPhoto(QSize(6000, 4000));
        options.previewQuality = 90;
        return testutil::makeDng(options);
    }();
    readRaw(state, file, state.range(0) != 0);
}
BENCHMARK(RawHonestCamera)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

void PngTextChunks(benchmark::State &state)
{
    static const QByteArray file = qtformatfixture::textBombPng(400, 7900000);
    readAsBrowser(state, file, "png", state.range(0) != 0);
}
BENCHMARK(PngTextChunks)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

void JpegHonestCamera(benchmark::State &state)
{
    static const QByteArray file = qtformatfixture::written(grainyPhoto(QSize(6000, 4000)), "jpeg", 90);
    readAsBrowser(state, file, "jpg", state.range(0) != 0);
}
BENCHMARK(JpegHonestCamera)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    // The formats plug-in beside the decoder comes first, as beside the program.
    const QString decoders = qEnvironmentVariable("GLOSSMERE_DECODER_DIR");
    if (!decoders.isEmpty())
        QCoreApplication::addLibraryPath(decoders);
    registerImagePlugins();
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
