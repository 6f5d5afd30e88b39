// HEIC reads at camera size, side by side in one run. The photo is building.jpg enlarged to
// 6000 x 4000 with a light grain, as heif-enc -q 80 -t 320 writes it (a wavefront stream
// with a 320 x 212 thumbnail); the same file with its thumbnail reference renamed, so that
// it has none; a grid of 512 x 512 tiles of the same photo, each coded by x265 at quality
// 80; and a JPEG of the photo at quality 90.
//
// - BM_ScaledRead: a 160 x 107 scaled read through QImageReader (the HEIC with and without
//   its thumbnail, the JPEG).
// - BM_FullRead: the full read of the wavefront and the grid HEIC through QImageReader and
//   the plug-in (/1), and by libheif with its own decoder at its defaults (/0), with the
//   highest rise of the resident peak over a read ("peakRiseMiB").
// - BM_BrowseFolder: the browser page (IQThumbsViewer with FileInfoFrame) showing a folder
//   of 20 such files and then selecting each in turn: the longest time the GUI thread
//   did not return to its event loop while the thumbnails load and while rows are selected.
//   /1 with thumbnails, /0 without.
//
// Run under taskset -c 0-3 for four cores; the plug-in takes its thread count from the
// cores the process may use.
#include "benchmemory.h"
#include "heifreference.h"
#include "standinphoto.h"
#include "heiffixtures.h"
#include "heifhevcdecoder.h"
#include "iqbrowserframe.h"
#include "iqimageplugins.h"
#include "iqthumbsviewer.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QItemSelectionModel>
#include <QProcess>
#include <QStandardItem>
#include <QTemporaryDir>
#include <QTimer>

#include <libheif/heif.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>

namespace {

const QSize photoSize(6000, 4000);
const QSize scaledSize(160, 107);
constexpr int tileSide = 512;
constexpr int folderSize = 20;

QImage makePhoto()
{
    return grainyPhoto(photoSize);
}

heif_error appendTo(heif_context *, const void *data, size_t size, void *userData)
{
    static_cast<QByteArray *>(userData)->append(static_cast<const char *>(data), qsizetype(size));
    return heif_error{heif_error_Ok, heif_suberror_Unspecified, ""};
}

// One tile of the photo coded by x265 through libheif, as a file of its own.
QByteArray encodeTile(const QImage &tile)
{
    QByteArray out;
    heif_context *context = heif_context_alloc();
    heif_encoder *encoder = nullptr;
    heif_image *image = nullptr;
    bool ok =
        heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code == heif_error_Ok &&
        heif_image_create(tile.width(), tile.height(), heif_colorspace_RGB, heif_chroma_interleaved_RGB,
                          &image)
                .code == heif_error_Ok &&
        heif_image_add_plane(image, heif_channel_interleaved, tile.width(), tile.height(), 8).code ==
            heif_error_Ok;
    if (ok) {
        int stride = 0;
        uint8_t *plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
        for (int y = 0; y < tile.height(); ++y)
            std::memcpy(plane + y * stride, tile.constScanLine(y), size_t(tile.width()) * 3);
        heif_encoder_set_lossy_quality(encoder, 80);
        ok = heif_context_encode_image(context, image, encoder, nullptr, nullptr).code == heif_error_Ok;
    }
    heif_writer writer{1, &appendTo};
    if (ok)
        ok = heif_context_write(context, &writer, &out).code == heif_error_Ok;
    heif_image_release(image);
    if (encoder)
        heif_encoder_release(encoder);
    heif_context_free(context);
    return ok ? out : QByteArray();
}

// The photo as a grid of tiles, each with its own coded picture.
QByteArray makeGrid(const QImage &photo)
{
    const int columns = (photo.width() + tileSide - 1) / tileSide;
    const int rows = (photo.height() + tileSide - 1) / tileSide;
    heiffixture::File file;
    file.properties = {heiffixture::ispeProperty(QSize(tileSide, tileSide)),
                       heiffixture::ispeProperty(photo.size())};
    file.items = {{1, "grid", {2}, heiffixture::gridDescriptor(rows, columns, photo.size()), true, {}}};
    file.references = {{"dimg", 1, {}}};
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const heiffixture::CodedPicture tile = heiffixture::codedPicture(
                encodeTile(photo.copy(c * tileSide, r * tileSide, tileSide, tileSide)));
            if (tile.data.isEmpty() || tile.size != QSize(tileSide, tileSide))
                return QByteArray();
            // x265 writes the same parameter sets for every tile; one property serves all.
            int property = int(file.properties.indexOf(heiffixture::hvcCProperty(tile.configuration)));
            if (property < 0) {
                file.properties.append(heiffixture::hvcCProperty(tile.configuration));
                property = int(file.properties.size()) - 1;
            }
            const uint32_t id = uint32_t(2 + r * columns + c);
            file.items.append({id, "hvc1", {property + 1, 1}, tile.data, false, {}});
            file.references[0].to.append(id);
        }
    }
    return heiffixture::heicFile(file);
}

bool writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

class Samples
{
public:
    static const Samples &instance()
    {
        static const Samples samples;
        return samples;
    }

    bool ok = false;
    QString heic;     // with a thumbnail
    QString heicBare; // the same without
    QString grid;
    QString jpeg;
    QStringList folder;     // folderSize links to heic
    QStringList bareFolder; // and to heicBare

private:
    Samples()
    {
        const QImage photo = makePhoto();
        const QString png = dir.filePath(QStringLiteral("photo.png"));
        heic = dir.filePath(QStringLiteral("photo.heic"));
        heicBare = dir.filePath(QStringLiteral("bare.heic"));
        grid = dir.filePath(QStringLiteral("grid.heic"));
        jpeg = dir.filePath(QStringLiteral("photo.jpg"));
        QImageWriter writer(jpeg, "jpg");
        writer.setQuality(90);
        if (photo.isNull() || !photo.save(png) || !writer.write(photo) ||
            QProcess::execute(QStringLiteral("heif-enc"),
                              {QStringLiteral("-q"), QStringLiteral("80"), QStringLiteral("-t"),
                               QStringLiteral("320"), png, QStringLiteral("-o"), heic}) != 0)
            return;
        QFile file(heic);
        if (!file.open(QIODevice::ReadOnly))
            return;
        QByteArray bare = file.readAll();
        // The thumbnail item stays; libheif ignores a reference of an unknown type.
        const int reference = int(bare.indexOf("thmb"));
        if (reference < 0)
            return;
        bare.replace(reference, 4, "xxxx");
        const QByteArray gridData = makeGrid(photo);
        if (!writeFile(heicBare, bare) || gridData.isEmpty() || !writeFile(grid, gridData))
            return;
        QDir(dir.path()).mkdir(QStringLiteral("thumbnails"));
        QDir(dir.path()).mkdir(QStringLiteral("bare"));
        for (int i = 0; i < folderSize; ++i) {
            const QString name = QStringLiteral("IMG_%1.heic").arg(i, 4, 10, QLatin1Char('0'));
            folder.append(dir.filePath(QStringLiteral("thumbnails/") + name));
            bareFolder.append(dir.filePath(QStringLiteral("bare/") + name));
            std::filesystem::create_hard_link(heic.toStdString(), folder.last().toStdString());
            std::filesystem::create_hard_link(heicBare.toStdString(), bareFolder.last().toStdString());
        }
        ok = true;
    }

    QTemporaryDir dir;
};

double fileMiB(const QString &path)
{
    return double(QFileInfo(path).size()) / 1048576.0;
}

void BM_ScaledRead(benchmark::State &state)
{
    const Samples &samples = Samples::instance();
    if (!samples.ok) {
        state.SkipWithError("the samples could not be made");
        return;
    }
    const QString path = state.range(0) == 0   ? samples.heic
                         : state.range(0) == 1 ? samples.heicBare
                                               : samples.jpeg;
    for (auto _ : state) {
        QImageReader reader(path);
        reader.setAutoTransform(true);
        reader.setScaledSize(scaledSize);
        const QImage image = reader.read();
        if (image.size() != scaledSize) {
            state.SkipWithError("the scaled read failed");
            return;
        }
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["fileMiB"] = fileMiB(path);
    state.SetLabel(state.range(0) == 0   ? "HEIC with thumbnail"
                   : state.range(0) == 1 ? "HEIC without thumbnail"
                                         : "JPEG");
}
BENCHMARK(BM_ScaledRead)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

// Decodes the primary image with libheif's own decoders at their defaults.
bool decodeByLibheif(const QByteArray &file)
{
    heif_context *context = heif_context_alloc();
    const bool ok = decodeWithContext(context, file, photoSize.width());
    heif_context_free(context);
    return ok;
}

void BM_FullRead(benchmark::State &state)
{
    const Samples &samples = Samples::instance();
    if (!samples.ok) {
        state.SkipWithError("the samples could not be made");
        return;
    }
    const QString path = state.range(0) == 0 ? samples.heic : samples.grid;
    const bool own = state.range(1) != 0;
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    const QByteArray data = file.readAll();
    double peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        resetPeak();
        const double before = residentMiB("VmHWM:");
        state.ResumeTiming();
        bool ok = false;
        if (own) {
            // From the file, as the editor's reading thread reads it.
            QImageReader reader(path);
            reader.setAutoTransform(true);
            ok = reader.read().size() == photoSize;
        } else {
            ok = decodeByLibheif(data);
        }
        state.PauseTiming();
        peak = std::max(peak, residentMiB("VmHWM:") - before);
        state.ResumeTiming();
        if (!ok) {
            state.SkipWithError("decoding failed");
            return;
        }
    }
    state.counters["fileMiB"] = fileMiB(path);
    state.counters["peakRiseMiB"] = peak;
    state.counters["threads"] = own ? HeifHevcDecoder::threadCount() : 0;
    state.SetLabel(std::string(state.range(0) == 0 ? "wavefront" : "grid") +
                   (own ? ", plug-in" : ", libheif"));
}
BENCHMARK(BM_FullRead)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3);

bool allThumbnailsTried(const IQThumbsViewer &viewer)
{
    for (int row = 0; row < viewer.count(); ++row) {
        if (!viewer.standardItem(row)->data(IQThumbsViewer::ThumbLoadedRole).toBool())
            return false;
    }
    return viewer.count() > 0;
}

void BM_BrowseFolder(benchmark::State &state)
{
    const Samples &samples = Samples::instance();
    if (!samples.ok) {
        state.SkipWithError("the samples could not be made");
        return;
    }
    const QStringList &paths = state.range(0) != 0 ? samples.folder : samples.bareFolder;
    for (auto _ : state) {
        IQBrowserFrame page;
        page.resize(1200, 800);
        page.show();
        QCoreApplication::processEvents();
        IQThumbsViewer *viewer = page.thumbsViewer();

        // Runs whenever the GUI thread processes events: the longest gap between two runs
        // is the longest stall.
        qint64 longestStall = 0;
        QElapsedTimer sinceLastTurn;
        QTimer monitor;
        monitor.setTimerType(Qt::PreciseTimer);
        monitor.setInterval(1);
        QObject::connect(&monitor, &QTimer::timeout,
                         [&] { longestStall = std::max(longestStall, sinceLastTurn.restart()); });
        const auto spinUntil = [](const std::function<bool()> &done) {
            QElapsedTimer deadline;
            deadline.start();
            while (!done() && deadline.elapsed() < 600000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        };

        QElapsedTimer clock;
        clock.start();
        sinceLastTurn.start();
        monitor.start();
        QTimer::singleShot(0, &page, [&] { page.appendFiles(paths); });
        spinUntil([&] { return allThumbnailsTried(*viewer); });
        const qint64 loadedMs = clock.elapsed();
        const qint64 loadingStall = longestStall;

        longestStall = 0;
        sinceLastTurn.restart();
        for (int row = 0; row < viewer->count(); ++row) {
            bool selected = false;
            QTimer::singleShot(0, &page, [&] {
                viewer->selectionModel()->select(viewer->model()->index(row, 0),
                                                 QItemSelectionModel::ClearAndSelect);
                selected = true;
            });
            spinUntil([&] { return selected; });
        }
        // The turn after the last selection, so that its stall is seen.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        monitor.stop();
        const qint64 selectingStall = longestStall;

        state.SetIterationTime(double(clock.elapsed()) / 1000.0);
        state.counters["thumbnails_loaded_ms"] = double(loadedMs);
        state.counters["longest_stall_loading_ms"] = double(loadingStall);
        state.counters["longest_stall_selecting_ms"] = double(selectingStall);
        state.counters["rows"] = viewer->count();
        if (page.selectedFiles().size() != 1) {
            state.SkipWithError("the selection did not reach the page");
            return;
        }
    }
    state.SetLabel(state.range(0) != 0 ? "with thumbnails" : "without thumbnails");
}
BENCHMARK(BM_BrowseFolder)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    registerImagePlugins();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
