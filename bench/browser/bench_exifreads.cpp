// The Properties panel's Exif read (IQDocumentInfo::exifData), which a decoding worker makes:
// Exiv2 on the file's bytes, and libheif's or libavif's Exif block for a HEIF or AVIF file in
// which Exiv2 finds none. Against it, Exiv2's read in this process, as the panel made it
// before the worker. What an honest file with large metadata costs the worker sets its limits
// (DecoderLimits::metadata).
//
// - Cost/<file>: a fresh worker's own processor time and address-space rise (the file it maps
//   included) over a metadata read of an honest file, without limits. Counters: "seconds",
//   "sPerMB" (for each MB of the metadata block, "metadataMB"), "bytesPerFileByte", and
//   "timeHeadroom", "memoryHeadroom": the file's limits over what it used (below 2 they are too
//   tight). Tiff/Iptc1M, /Iptc4M: a TIFF whose IPTC block is an agency's, of distinct keywords
//   and categories; Tiff/, Png/, Webp/Xmp1M, /Xmp4M: a Lightroom XMP packet of distinct keywords
//   and a history of edits (tag 700, iTXt, XMP chunk); Jpeg/Exif64KXmp: a 64 KB Exif segment and
//   a 256 KB XMP packet, its rest in extended segments; Camera/Phone: a phone's JPEG, a
//   thumbnail in its Exif; Camera/Dng, /Nef, /Cr2, /Cr3: files of those shapes, a maker note in
//   each raw file; Camera/Dng24M: a DNG of a 24 MB raw strip; Camera/Heic190K: a HEIC whose Exif
//   block is 190 KB.
// - Pair/<file>: the panel's read through a warm worker against the same read in this process
//   (the file's bytes, Exiv2::ImageFactory::open, readMetadata and the panel's rows:
//   MetadataReading), in alternating pairs. The iteration time is the panel's, "comparedMs" the
//   in-process read's, "extraMs" the difference of their means, "ratio" the median of their
//   ratios. Jpeg: a phone's 2000 x 1500 JPEG; Heic, Avif: heif-enc's and avifenc's of it; Cr3,
//   Tiff, Png, Webp: the camera's block in those files.
// - Attack/<file>: the crafted files of metadatafixture::metadataAttacks through the panel's
//   read, under the worker's limits, each read by a fresh worker: the call's time,
//   "workerPeakMB" (the worker's address-space rise, sampled), "allowedS" and "allowedMB" (its
//   limits) and the rows read (none). InProcess/Attack/<file>: the same files read by Exiv2 in
//   this process, but QuickTimeLoop, which does not end.
// - Jpeg/Camera, /SharedValues, Honest/Heic, /Avif, /Cr3, Read/<file>: the panel's read of a
//   16 x 8 JPEG of IFD0 with Make and Model, of one of 256 fields that each name one 60,000-byte
//   value, of a heif-enc and an avifenc picture with the camera's block as their Exif item and
//   of a CR3-shaped file, and of the crafted files of hostilefixture::exifFiles, a new copy of
//   the file for each iteration (a refusal is kept for the file). Counters: the file's size, the
//   rise of this process's resident peak ("peakRiseMB") and the rows read.
// - InProcess/<file>: Exiv2's read (ImageFactory::open on the path, readMetadata) in this
//   process, as the panel read before, of Honest/Heic and /Cr3 and of crafted files, at sizes a
//   shared machine bears (a nest of 100,000 boxes overflows the stack): NestedMoov/N: N moov
//   boxes, each holding the next; LargeTrakBox: a trak box of 32 MiB in a moov box; ManyItems:
//   65,535 items; RepeatedMeta: 10,000 meta boxes, each naming the same Exif item;
//   SharedValues/N: an Exif item of 256 fields that each name one value of N bytes; XmpLarge:
//   an XMP item of 7 MiB. Here and in InProcess/Attack, "rows" counts the Exif entries read.
#include "alternatedpairs.h"
#include "av1fixtures.h"
#include "benchmemory.h"
#include "decoderlimits.h"
#include "decoderpool.h"
#include "decoderprotocol.h"
#include "freshworker.h"
#include "heiffixtures.h"
#include "hostilefixtures.h"
#include "iqdocumentinfo.h"
#include "iqimageplugins.h"
#include "metadatafixtures.h"
#include "metadatareading.h"
#include "workerprocess.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>
#include <exiv2/exiv2.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include <signal.h>

namespace {

using Clock = std::chrono::steady_clock;
using namespace metadatafixture;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A new file of data in the benchmark's folder, named after name.
QString written(const QByteArray &data, const QString &name)
{
    static QTemporaryDir dir;
    static int made = 0;
    const QString path = dir.filePath(QStringLiteral("%1-%2").arg(made++).arg(name));
    QFile file(path);
    if (data.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
        return QString();
    return path;
}

QByteArray jpegOf(const QByteArray &tiff)
{
    QImage image(16, 8, QImage::Format_RGB32);
    image.fill(Qt::gray);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return withExifSegment(jpeg, tiff);
}

QByteArray honestHeic()
{
    const heiffixture::CodedPicture picture = hostilefixture::smallPicture();
    return heicWithExif(picture, cameraTiff());
}

QByteArray honestAvif()
{
    const heiffixture::CodedPicture tile = hostilefixture::av1Tile();
    heiffixture::File file;
    file.properties = {heiffixture::av1CProperty(tile.configuration),
                       heiffixture::ispeProperty(QSize(256, 256))};
    file.items = {{1, "av01", {1, 2}, tile.data, false, {}},
                  {2, "Exif", {}, exifItem(cameraTiff()), false, {}}};
    file.references = {{"cdsc", 2, {1}}};
    return tile.data.isEmpty() ? QByteArray() : av1fixture::avifFile(file);
}

QByteArray honestCr3()
{
    return canonRawFile(canonMetadata("Canon", "EOS R5", 1, 250));
}

Camera nikon()
{
    Camera camera;
    camera.make = "NIKON CORPORATION";
    camera.model = "NIKON Z 6_2";
    return camera;
}

Camera canon()
{
    Camera camera;
    camera.make = "Canon";
    camera.model = "Canon EOS R5";
    return camera;
}

// A phone's JPEG of 2000 x 1500, its Exif of 40 KB with a thumbnail.
QByteArray phoneJpeg()
{
    static const QByteArray jpeg =
        withExifSegment(noisyJpeg(QSize(2000, 1500), 85), phoneExif(Camera(), 40000));
    return jpeg;
}

// The file an encoder makes of the phone's JPEG, which copies its Exif.
QByteArray encodedPhone(const char *program, const char *suffix)
{
    const QString source = written(phoneJpeg(), QStringLiteral("phone.jpg"));
    const QString out = source + QLatin1String(suffix);
    const QStringList arguments =
        QByteArray(program) == "heif-enc"
            ? QStringList{QStringLiteral("-q"), QStringLiteral("50"), source, QStringLiteral("-o"), out}
            : QStringList{QStringLiteral("-s"), QStringLiteral("10"), source, out};
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QLatin1String(program), arguments);
    if (!process.waitForFinished(120000) || process.exitCode() != 0)
        return QByteArray();
    QFile file(out);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// ---- What an honest file costs a worker.

struct Cost
{
    bool ok = false;
    double seconds = 0;
    qint64 rise = 0; // address space, the mapped file included
    int rows = 0;
};

// A metadata read of the file by a fresh worker, without limits.
Cost measure(const QString &path)
{
    Cost cost;
    const std::unique_ptr<WorkerProcess> worker = freshworker::started();
    QFile file(path);
    if (!worker || !file.open(QIODevice::ReadOnly))
        return cost;
    DecoderProtocol::Request request;
    request.kind = DecoderProtocol::Kind::Metadata;
    request.fileBytes = file.size();
    const double secondsBefore = worker->processorSeconds();
    const qint64 held = worker->addressSpace();
    DecoderProtocol::Answer answer;
    if (!freshworker::ask(*worker, request, file.handle(), &answer))
        return cost;
    cost.seconds = worker->processorSeconds() - secondsBefore;
    cost.rise = worker->peakAddressSpace() - held;
    cost.rows = int(answer.rows.size());
    cost.ok = cost.seconds >= 0 && cost.rise >= 0;
    return cost;
}

void BM_Cost(benchmark::State &state, const std::function<QByteArray()> &make, qint64 metadataBytes)
{
    const QByteArray data = make();
    const QString path = written(data, QStringLiteral("cost"));
    if (path.isEmpty()) {
        state.SkipWithError("the file could not be made");
        return;
    }
    Cost worst;
    for (auto _ : state) {
        const Cost cost = measure(path);
        if (!cost.ok || cost.rows == 0) {
            state.SkipWithError("the worker's read failed");
            return;
        }
        worst.seconds = std::max(worst.seconds, cost.seconds);
        worst.rise = std::max(worst.rise, cost.rise);
        worst.rows = cost.rows;
        state.SetIterationTime(cost.seconds);
    }
    const DecoderLimits::Allowance allowance = DecoderLimits::metadata(data.size());
    const double metadataMB = double(metadataBytes) / double(1 << 20);
    state.counters["fileMB"] = double(data.size()) / double(1 << 20);
    state.counters["metadataMB"] = metadataMB;
    state.counters["seconds"] = worst.seconds;
    state.counters["sPerMB"] = worst.seconds / metadataMB;
    state.counters["riseMB"] = double(worst.rise) / double(1 << 20);
    state.counters["bytesPerFileByte"] = double(worst.rise) / double(data.size());
    state.counters["timeHeadroom"] = allowance.seconds / std::max(worst.seconds, 1e-3);
    state.counters["memoryHeadroom"] = double(allowance.bytes) / double(std::max<qint64>(worst.rise, 1));
    state.counters["rows"] = worst.rows;
    state.SetLabel("worst of the reads");
}

// ---- The panel's read against the in-process one.

QMap<QString, QString> inProcessRows(const QString &path)
{
    QFile file(path);
    QMap<QString, QString> rows;
    if (!file.open(QIODevice::ReadOnly))
        return rows;
    for (const auto &[label, text] : MetadataReading::exifRows(file.readAll()))
        rows.insert(label, text);
    return rows;
}

void BM_Pair(benchmark::State &state, const std::function<QByteArray()> &make)
{
    const QString path = written(make(), QStringLiteral("pair"));
    if (path.isEmpty()) {
        state.SkipWithError("the file could not be made");
        return;
    }
    // A warm worker, and rows to compare.
    const QMap<QString, QString> rows = IQDocumentInfo(path).exifData();
    if (rows.isEmpty() || rows != inProcessRows(path)) {
        state.SkipWithError("the reads differ");
        return;
    }
    double measuredTotal = 0;
    double comparedTotal = 0;
    int pairs = 0;
    const auto panel = [&] {
        IQDocumentInfo info(path);
        const Clock::time_point start = Clock::now();
        const bool read = info.exifData() == rows;
        const double ms = millisecondsSince(start);
        measuredTotal += ms;
        return read ? ms : 0.0;
    };
    const auto inProcess = [&] {
        const Clock::time_point start = Clock::now();
        const bool read = inProcessRows(path) == rows;
        const double ms = millisecondsSince(start);
        comparedTotal += ms;
        ++pairs;
        return read ? ms : 0.0;
    };
    alternate(state, panel, inProcess);
    if (pairs > 0)
        state.counters["extraMs"] = (measuredTotal - comparedTotal) / pairs;
    state.counters["fileKB"] = double(QFile(path).size()) / 1024.0;
}

// ---- Crafted files under the worker's limits.

// The address-space rise of the workers while the flag is down: each worker's peak over what
// it held when first seen.
class WorkerPeak
{
public:
    WorkerPeak()
        : m_thread([this] {
              std::map<qint64, qint64> held;
              while (!m_done) {
                  for (const qint64 pid : DecoderPool::instance().workerPids()) {
                      const qint64 size = status(pid, "VmSize:");
                      const qint64 peak = status(pid, "VmPeak:");
                      if (size < 0 || peak < 0)
                          continue;
                      const auto known = held.emplace(pid, size).first;
                      m_rise = std::max<qint64>(m_rise, peak - known->second);
                  }
                  std::this_thread::sleep_for(std::chrono::milliseconds(2));
              }
          })
    {}
    qint64 stop()
    {
        m_done = true;
        m_thread.join();
        return m_rise;
    }

private:
    static qint64 status(qint64 pid, const char *key)
    {
        QFile file(QStringLiteral("/proc/%1/status").arg(pid));
        if (!file.open(QIODevice::ReadOnly))
            return -1;
        for (const QByteArray &line : file.readAll().split('\n'))
            if (line.startsWith(key))
                return line.mid(int(qstrlen(key))).trimmed().split(' ').value(0).toLongLong() * 1024;
        return -1;
    }

    std::atomic<bool> m_done{false};
    std::atomic<qint64> m_rise{0};
    std::thread m_thread;
};

// One fresh idle worker, whose peak is its start's and a small read's.
void freshWorker()
{
    for (const qint64 pid : DecoderPool::instance().workerPids())
        ::kill(pid_t(pid), SIGKILL);
    QThread::msleep(20);
    IQDocumentInfo(written(jpegOf(cameraTiff()), QStringLiteral("warm.jpg"))).exifData();
}

void BM_Attack(benchmark::State &state, const MetadataAttack &attack)
{
    const QByteArray data = attack.make();
    int rows = 0;
    qint64 peak = 0;
    for (auto _ : state) {
        // A new file each time: a refusal is kept for the file.
        const QString path = written(data, QLatin1String(attack.fileName));
        freshWorker();
        IQDocumentInfo info(path);
        WorkerPeak sampled;
        const Clock::time_point start = Clock::now();
        rows = int(info.exifData().size());
        state.SetIterationTime(millisecondsSince(start) / 1000.0);
        peak = std::max(peak, sampled.stop());
    }
    const DecoderLimits::Allowance allowance = DecoderLimits::metadata(data.size());
    state.counters["fileKB"] = double(data.size()) / 1024.0;
    state.counters["workerPeakMB"] = double(peak) / double(1 << 20);
    state.counters["allowedS"] = allowance.seconds;
    state.counters["allowedMB"] = double(allowance.bytes) / double(1 << 20);
    state.counters["rows"] = rows;
}

// ---- The panel's read and Exiv2's in this process, by their resident rise.

// Times the Exif read of the file made by make: read prepares a reader for a path and returns
// the read, which gives the rows; only the read is timed.
void timeReads(benchmark::State &state, const std::function<QByteArray()> &make,
               const std::function<std::function<int()>(const QString &)> &read)
{
    const QByteArray data = make();
    if (data.isEmpty()) {
        state.SkipWithError("the file could not be made");
        return;
    }
    double rise = 0;
    int rows = 0;
    for (auto _ : state) {
        const QString path = written(data, QStringLiteral("file"));
        const std::function<int()> reading = read(path);
        resetPeak();
        const double before = residentMiB("VmRSS:");
        const Clock::time_point start = Clock::now();
        rows = reading();
        state.SetIterationTime(millisecondsSince(start) / 1000.0);
        rise = std::max(rise, residentMiB("VmHWM:") - before);
        QFile::remove(path);
    }
    state.counters["fileKB"] = double(data.size()) / 1024.0;
    state.counters["peakRiseMB"] = rise;
    state.counters["rows"] = rows;
}

// The panel's object for the file, made before the read (its format detection is not timed).
std::function<int()> panelRead(const QString &path)
{
    auto info = std::make_shared<IQDocumentInfo>(path);
    return [info] { return int(info->exifData().size()); };
}

// Exiv2 as the panel called it before the worker.
std::function<int()> exiv2Read(const QString &path)
{
    return [path] {
        try {
            Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(path.toStdString());
            if (!image.get())
                return 0;
            image->readMetadata();
            return int(image->exifData().count());
        } catch (...) {
            return 0;
        }
    };
}

void registerAll()
{
    const auto timed = [](benchmark::internal::Benchmark *benchmark, int iterations) {
        benchmark->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(iterations);
    };

    const auto cost = [&](const std::string &name, std::function<QByteArray()> make, qint64 metadataBytes) {
        timed(benchmark::RegisterBenchmark(("Cost/" + name).c_str(), BM_Cost, make, metadataBytes), 3);
    };
    const Camera camera;
    for (const int mb : {1, 4}) {
        const std::string size = std::to_string(mb) + "M";
        const int bytes = mb << 20;
        cost(
            "Tiff/Iptc" + size,
            [=] { return cameraTiffFile(camera, {bytesField(kIptc, agencyIptc(bytes))}); }, bytes);
        cost(
            "Tiff/Xmp" + size,
            [=] { return cameraTiffFile(camera, {bytesField(kXmp, lightroomXmp(bytes), kByte)}); }, bytes);
        cost(
            "Png/Xmp" + size,
            [=] {
                return pngFile({pngChunk("eXIf", cameraExif(camera)),
                                pngText("XML:com.adobe.xmp", lightroomXmp(bytes))});
            },
            bytes);
        cost(
            "Webp/Xmp" + size,
            [=] {
                return webpFile({{"EXIF", cameraExif(camera)}, {"XMP ", lightroomXmp(bytes)}});
            },
            bytes);
    }
    cost(
        "Jpeg/Exif64KXmp",
        [=] {
            return jpegWithXmp(noisyJpeg(QSize(2000, 1500), 85), phoneExif(camera, 65000),
                               lightroomXmp(256 << 10));
        },
        65000 + (256 << 10));
    cost("Camera/Phone", phoneJpeg, 40000);
    cost(
        "Camera/Dng", [=] { return dngFile(camera); }, 4000);
    cost(
        "Camera/Dng24M", [=] { return dngFile(camera, {}, {}).append(QByteArray(24 << 20, '\x31')); }, 4000);
    cost(
        "Camera/Nef", [] { return nefFile(nikon(), 60000); }, 64000);
    cost(
        "Camera/Cr2", [] { return cr2File(canon(), 60000); }, 64000);
    cost(
        "Camera/Cr3", [] { return canonRawFile(canonCameraMetadata(canon(), 60000)); }, 64000);
    cost(
        "Camera/Heic190K",
        [=] { return heicWithExif(hostilefixture::smallPicture(), phoneExif(camera, 190000)); }, 190000);

    const auto pair = [&](const std::string &name, std::function<QByteArray()> make) {
        timed(benchmark::RegisterBenchmark(("Pair/" + name).c_str(), BM_Pair, make), 40);
    };
    pair("Jpeg", phoneJpeg);
    pair("Heic", [] { return encodedPhone("heif-enc", ".heic"); });
    pair("Avif", [] { return encodedPhone("avifenc", ".avif"); });
    pair("Cr3", [] { return canonRawFile(canonCameraMetadata(canon())); });
    pair("Tiff", [=] { return cameraTiffFile(camera); });
    pair("Png", [=] { return pngFile({pngChunk("eXIf", cameraExif(camera))}); });
    pair("Webp", [=] { return webpFile({{"EXIF", cameraExif(camera)}}); });

    for (const MetadataAttack &attack : metadataAttacks()) {
        timed(benchmark::RegisterBenchmark((std::string("Attack/") + attack.name).c_str(), BM_Attack, attack),
              2);
        if (std::string(attack.name) != "QuickTimeLoop")
            timed(benchmark::RegisterBenchmark(
                      (std::string("InProcess/Attack/") + attack.name).c_str(),
                      [attack](benchmark::State &state) { timeReads(state, attack.make, exiv2Read); }),
                  1);
    }

    const auto panel = [&](const std::string &name, std::function<QByteArray()> make, int iterations) {
        timed(benchmark::RegisterBenchmark(
                  name.c_str(), [make](benchmark::State &state) { timeReads(state, make, panelRead); }),
              iterations);
    };
    const QByteArray sharedValues = sharedValueTiff(256, 60000);
    panel(
        "Jpeg/Camera", [] { return jpegOf(cameraTiff()); }, 20);
    panel(
        "Jpeg/SharedValues", [sharedValues] { return jpegOf(sharedValues); }, 20);
    panel("Honest/Heic", honestHeic, 20);
    panel("Honest/Avif", honestAvif, 20);
    panel("Honest/Cr3", honestCr3, 20);
    for (const hostilefixture::ExifFile &file : hostilefixture::exifFiles())
        panel(std::string("Read/") + file.name, file.make, 3);

    const auto inProcess = [&](const std::string &name, std::function<QByteArray()> make,
                               int iterations = 1) {
        timed(benchmark::RegisterBenchmark(
                  ("InProcess/" + name).c_str(),
                  [make](benchmark::State &state) { timeReads(state, make, exiv2Read); }),
              iterations);
    };
    const auto exifFile = [](const QByteArray &tiff, int metaBoxes) {
        return itemFile("Exif", exifItem(tiff), metaBoxes);
    };
    inProcess("Honest/Heic", honestHeic, 20);
    inProcess("Honest/Cr3", honestCr3, 20);
    for (int depth : {1000, 4000})
        inProcess("NestedMoov/" + std::to_string(depth),
                  [depth] { return hostilefixture::nestedBoxes("heic", "moov", depth); });
    inProcess("LargeTrakBox", [] { return hostilefixture::largeBox("heic", "moov", "trak", 32 << 20); });
    inProcess("ManyItems", [] { return hostilefixture::manyItems(65535, cameraTiff()); });
    inProcess("RepeatedMeta", [exifFile] { return exifFile(cameraTiff(), 10000); });
    for (int bytes : {60000, 256 << 10})
        inProcess("SharedValues/" + std::to_string(bytes),
                  [exifFile, bytes] { return exifFile(sharedValueTiff(256, bytes), 1); });
    inProcess("XmpLarge", [] { return itemFile("mime", xmpPacket(1 << 20)); });
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    registerImagePlugins();
    // Exiv2 as the worker sets it up (its BMFF reader on), for the reads in this process.
    MetadataReading::setUp();
    registerAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
