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
//   against the JPEG's, DCT-scaled by libjpeg, also in the worker.
// - BM_Jpeg/<case>: the JPEG through the worker, alternating with Qt's own JPEG reader in this
//   process (loaded from Qt's plug-in folder, with the steps QImageReader takes), "ratio" as
//   BM_Read's: /0 the browser's 160 px thumbnail (IQImageFileItem::thumbnail) of a file not
//   read before, /1 the full read with autoTransform, /2 the thumbnails of a folder of
//   thumbnailFolderFiles copies of the JPEG, not read before, one after another as the
//   thumbnail list makes them on the GUI thread, /3 the editor's open of the file
//   (IQImageReadThread::run(): full read, width padded to a multiple of 4, ARGB32) after the
//   browser showed it.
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
#include "iqimagefileitem.h"
#include "iqimageplugins.h"
#include "iqimagereadthread.h"
#include "pixelbuffer.h"
#include "standinphoto.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageIOHandler>
#include <QImageIOPlugin>
#include <QImageReader>
#include <QImageWriter>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibraryInfo>
#include <QPluginLoader>
#include <QProcess>
#include <QTemporaryDir>
#include <QTransform>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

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

// A read through a worker, and one that must not reach any: -1 when the read failed or went
// the other way.
template <typename Read> double timedInWorker(const Read &read)
{
    const qint64 before = DecoderPool::instance().load().requests;
    const double ms = timed(read);
    return DecoderPool::instance().load().requests > before ? ms : -1.0;
}

template <typename Read> double timedInProcess(const Read &read)
{
    const qint64 before = DecoderPool::instance().load().requests;
    const double ms = timed(read);
    return DecoderPool::instance().load().requests == before ? ms : -1.0;
}

// A file the program has not read before: what the worker's plug-in remembers of a file is
// keyed by, among others, its modification time.
void touch(const QString &path)
{
    utimensat(AT_FDCWD, QFile::encodeName(path).constData(), nullptr, 0);
}

// Qt's own JPEG plug-in, from Qt's plug-in folder: this process's JPEG reader before the
// worker's plug-in took JPEG files from QImageReader.
QImageIOPlugin *qtJpegPlugin()
{
    static QImageIOPlugin *const plugin = []() -> QImageIOPlugin * {
        const QDir folder(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/imageformats"));
        for (const QString &name : folder.entryList(QDir::Files)) {
            QPluginLoader loader(folder.filePath(name));
            const QJsonArray keys = loader.metaData().value(QStringLiteral("MetaData")).toObject().value(
                QStringLiteral("Keys")).toArray();
            if (keys.contains(QStringLiteral("jpeg")))
                return qobject_cast<QImageIOPlugin *>(loader.instance());
        }
        return nullptr;
    }();
    return plugin;
}

// What QImageReader does with a JPEG file, on Qt's own reader in this process; the part of
// QImageReader's interface the browser and the editor use.
class InProcessJpegReader
{
public:
    explicit InProcessJpegReader(const QString &path) : m_file(path)
    {
        if (qtJpegPlugin() && m_file.open(QIODevice::ReadOnly))
            m_handler.reset(qtJpegPlugin()->create(&m_file, "jpeg"));
    }
    static void setAllocationLimit(int megabytes) { QImageReader::setAllocationLimit(megabytes); }
    void setAutoTransform(bool enabled) { m_autoTransform = enabled; }
    void setScaledSize(QSize size) { m_scaled = size; }
    QSize size() const { return m_handler ? m_handler->option(QImageIOHandler::Size).toSize() : QSize(); }

    QImage read()
    {
        QImage image;
        if (!m_handler)
            return image;
        if (m_scaled.isValid())
            m_handler->setOption(QImageIOHandler::ScaledSize, m_scaled);
        m_handler->setOption(QImageIOHandler::Quality, -1);
        if (!m_handler->read(&image))
            return QImage();
        if (m_autoTransform) {
            // Mirrored first, then turned, as QImageReader does.
            const int turns = m_handler->option(QImageIOHandler::ImageTransformation).toInt();
            if (turns & (QImageIOHandler::TransformationMirror | QImageIOHandler::TransformationFlip))
                image = image.mirrored(turns & QImageIOHandler::TransformationMirror,
                                       turns & QImageIOHandler::TransformationFlip);
            if (turns & QImageIOHandler::TransformationRotate90)
                image = image.transformed(QTransform().rotate(90));
        }
        return image;
    }

private:
    QFile m_file;
    std::unique_ptr<QImageIOHandler> m_handler;
    QSize m_scaled;
    bool m_autoTransform = false;
};

const QSize thumbnailBox(160, 160);
constexpr int thumbnailFolderFiles = 200;

// IQImageFileItem::thumbnail with Reader's reads.
template <typename Reader> QImage thumbnailWith(const QString &path, QSize size)
{
    Reader reader(path);
    reader.setAutoTransform(true);
    Reader::setAllocationLimit(0);
    const QSize stored = reader.size();
    if (!stored.isValid()) {
        const QImage image = reader.read();
        return image.isNull() ? image : image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    QSize scaled = stored.scaled(size, Qt::KeepAspectRatio);
    if (!size.isEmpty())
        scaled = scaled.expandedTo(QSize(1, 1));
    reader.setScaledSize(scaled);
    return reader.read();
}

// IQImageReadThread::run's picture with Reader's reads.
template <typename Reader> QImage editorPictureWith(const QString &path)
{
    Reader reader(path);
    reader.setAutoTransform(true);
    Reader::setAllocationLimit(0);
    QImage image = reader.read();
    if (image.isNull())
        return image;
    if (image.width() % 4 != 0)
        image = image.scaled((image.width() + 3) / 4 * 4, image.height(), Qt::IgnoreAspectRatio,
                             Qt::SmoothTransformation);
    QImage mask;
    if (image.hasAlphaChannel()) {
        mask = image.createAlphaMask();
        mask.invertPixels();
    }
    if (image.format() != QImage::Format_ARGB32)
        image.convertTo(QImage::Format_ARGB32);
    return image;
}

QImage editorPicture(const QString &path)
{
    IQImageReadThread thread(path);
    QImage picture;
    QObject::connect(&thread, &IQImageReadThread::readFinished,
                     [&](const QString &, const QImage &image, const QImage &) { picture = image; });
    thread.run();
    return picture;
}

// Copies of the JPEG, each a file of its own.
class ThumbnailFolder
{
public:
    static const ThumbnailFolder &instance()
    {
        static const ThumbnailFolder folder;
        return folder;
    }
    bool ok = false;
    QStringList paths;

private:
    ThumbnailFolder()
    {
        ok = Samples::instance().ok;
        for (int i = 0; ok && i < thumbnailFolderFiles; ++i) {
            paths.append(dir.filePath(QStringLiteral("IMG_%1.jpg").arg(i, 4, 10, QLatin1Char('0'))));
            ok = QFile::copy(Samples::instance().jpeg, paths.back());
        }
    }
    QTemporaryDir dir;
};

QImage thumbnail(const QString &path)
{
    return IQImageFileItem(path).thumbnail(thumbnailBox);
}

QImage thumbnailInProcess(const QString &path)
{
    return thumbnailWith<InProcessJpegReader>(path, thumbnailBox);
}

QImage fullRead(const QString &path)
{
    return readThroughWorker(path, QSize());
}

QImage fullReadInProcess(const QString &path)
{
    InProcessJpegReader reader(path);
    reader.setAutoTransform(true);
    return reader.read();
}

void BM_Jpeg(benchmark::State &state)
{
    const Samples &samples = Samples::instance();
    const int which = int(state.range(0));
    if (!samples.ok || (which == 2 && !ThumbnailFolder::instance().ok) || !qtJpegPlugin()) {
        state.SkipWithError("the samples could not be made, or Qt's JPEG plug-in not loaded");
        return;
    }
    using Read = QImage (*)(const QString &);
    struct Case
    {
        const char *name;
        Read worker;
        Read inProcess;
        bool thumbnail; // of files not read before
    };
    static const Case cases[] = {
        {"160 px thumbnail", &thumbnail, &thumbnailInProcess, true},
        {"full read", &fullRead, &fullReadInProcess, false},
        {"folder's thumbnails", &thumbnail, &thumbnailInProcess, true},
        {"editor's open", &editorPicture, &editorPictureWith<InProcessJpegReader>, false},
    };
    const Case &of = cases[which];
    const QStringList files = which == 2 ? ThumbnailFolder::instance().paths : QStringList{samples.jpeg};
    const QSize expected = of.thumbnail ? photoSize.scaled(thumbnailBox, Qt::KeepAspectRatio) : photoSize;
    // The same pixels both ways, or the comparison is not one.
    const QImage worker = of.worker(samples.jpeg);
    if (worker.size() != expected || worker != of.inProcess(samples.jpeg)) {
        state.SkipWithError("the worker's picture is not the in-process one");
        return;
    }
    const auto readAll = [&](Read read) {
        if (of.thumbnail) {
            for (const QString &file : files)
                touch(file);
        }
        return [&files, &expected, read] {
            for (const QString &file : files) {
                if (read(file).size() != expected)
                    return false;
            }
            return true;
        };
    };
    alternate(
        state, [&] { return timedInWorker(readAll(of.worker)); },
        [&] { return timedInProcess(readAll(of.inProcess)); });
    state.SetLabel(std::string("JPEG ") + of.name + ", worker against in process");
}
BENCHMARK(BM_Jpeg)->Arg(0)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(31);
BENCHMARK(BM_Jpeg)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(15);
BENCHMARK(BM_Jpeg)->Arg(2)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_Jpeg)->Arg(3)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(15);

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
    // The plug-in that puts the worker's before Qt's own JPEG, TIFF and WebP readers is beside
    // the decoder, not beside this program.
    const QByteArray decoderFolder = qgetenv("GLOSSMERE_DECODER_DIR");
    if (!decoderFolder.isEmpty())
        QCoreApplication::addLibraryPath(QString::fromLocal8Bit(decoderFolder));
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
